// PNG files written from 8-bit RGB or 16-bit grey pixels (frames and panels kept for a look).
#pragma once
#include <cstdint>

// Rows of iWidth pixels, 3 bytes (RGB) or 2 bytes (grey, high byte first) each, one after
// the other. Written beside the target and renamed, so a reader never sees half a file.
bool PLT_fn_bWritePng(const char *szPath, int iWidth, int iHeight, const uint8_t *p_ucPixels, bool bGrey16);
