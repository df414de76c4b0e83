// A glyph of a bitmap font as the drawing code needs it (RGB565 pixels, 0 transparent).
#pragma once
#include <cstdint>

struct FNT_stGlyph {
  int32_t lWidth;
  int32_t lHeight;
  int32_t lPitch; // pixels per row
  const uint16_t *p_uwPixels;
};
