// The HUD's requests from the race keys: the display-changed flag set when a key changes
// what the display words show, and the request word with its flag, which asks the HUD for
// its menu (bit 2) when Escape does not leave the race.
#pragma once
#include <cstdint>

constexpr uint32_t C_ulHudRequestMenu = 1u << 2;

extern uint8_t g_bHudDisplayChanged;
extern uint32_t g_ulHudRequest;
extern uint8_t g_bHudRequest;
