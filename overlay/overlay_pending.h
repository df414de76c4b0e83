// What the race and render code use of the race overlay: the on-screen message and the HUD
// flags raised by the timing; the race screens' services (timing panels, race gaps, the
// retired list, the finished count, the pit-menu choice) through their own headers.
#pragma once
#include <cstdint>

#include "overlay/cockpit_screen.h"
#include "overlay/ending_screen.h"
#include "overlay/foca_queue.h"
#include "overlay/foca_screens.h"
#include "overlay/hud_elements.h"
#include "overlay/pit_menu.h"

// The on-screen message and the HUD flags raised by the timing.
extern char g_szHudMessage[256];
extern uint8_t g_bHudMessage;
extern uint8_t g_bHudRecord;
extern uint8_t g_bHudPositionChanged;
extern uint8_t g_bHudLostPosition;
extern uint8_t g_bHudBestLap;
