// The HUD's requests from the race keys.
#include "overlay/hud_request.h"

uint8_t g_bHudDisplayChanged;
uint32_t g_ulHudRequest;
uint8_t g_bHudRequest;
