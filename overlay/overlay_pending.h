// Services of the overlay subsystem that the renderer calls, not built yet (stand-ins in
// overlay/overlay_pending.cpp).
#pragma once
#include <cstdint>

// Lays the HUD out for the viewport just selected; the stand-in counts the calls.
void HAB_fn_vLayoutOverlay();
extern int32_t g_lOverlayLayouts;
