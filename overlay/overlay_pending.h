// Services of the overlay subsystem that the renderer calls, not built yet (stand-ins in
// overlay/overlay_pending.cpp).
#pragma once
#include <cstdint>

// Lays the HUD out for the viewport just selected; the stand-in counts the calls.
void HAB_fn_vLayoutOverlay();
extern int32_t g_lOverlayLayouts;

// The pit-menu choice of a competitor (the car drawing reads the tyre change).
struct stPitMenuChoice {
  int32_t lChangeTyres;
};
void HAB_fn_vGetPitMenuChoice(int32_t lCompetitor, stPitMenuChoice *p_stChoice);
