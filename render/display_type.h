// The screen size of each display type: the board window opens at it and the viewports
// and 2D screen layer follow it.
#pragma once
#include <cstdint>

// Set by the game flow; 1 (640x480) until then.
extern uint8_t g_ucDisplayType;

// The size of a display type; false above 9 (the size is then left as it is).
bool fn_bDisplayTypeSize(uint8_t ucType, int32_t *p_lWidth, int32_t *p_lHeight);
// Sets the screen size from the display type (reopening the board window at it when it
// differs from the open one), then the near plane 1.0 and the field of view 110000 on
// the current viewport.
void fn_vSetResolutionFromDisplayType();
