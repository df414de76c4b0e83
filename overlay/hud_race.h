// What the game flow calls of the HUD: start-up, race load and the race frame's steps.
#pragma once
#include <cstdint>

// Once at start-up: the bank's font reader and the overlay actions' handlers.
void HAB_fn_vInitHud();
// Race load: the HUD bank (page and fonts), the overlay elements, the display flags and
// the overlay actions.
void HAB_fn_vLoadRaceHud();
// Race frame, before the swap, in the HUD's render state: the race screens, the start
// lights and the pit menus of each human view, then its overlay actions (only while the
// race runs); the 3D state is put back afterwards.
void HAB_fn_vDrawRaceOverlay(int32_t lViews);
