// What the device needs of the renderer's viewports and of the video player.
#pragma once
#include <cstdint>

// Id of the current viewport; adding 8 marks it stale so the next selection rebuilds it.
extern int32_t g_lCurrentViewport;
// Installed by the video player: clears its held-frame flag when the window is reopened.
extern void (*g_p_fnClearVideoHeldFrame)();
