// Debug texts of the race screen: a formatted line drawn at a point in the small race font.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t C_ulPrintAtSize = 256;
// The last text drawn (cut to 255 characters).
extern char g_szPrintAtText[C_ulPrintAtSize];

// Alignment 1 left, 2 right, 3 centred; font "typo018" (font 0 when missing), half size, opaque.
void HAB_fn_vPrintAt(int32_t lX, int32_t lY, int32_t lAlignment, const char *szFormat, ...)
    __attribute__((format(printf, 4, 5)));
