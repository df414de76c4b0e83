// Debug texts of the race screen.
#include "overlay/print_at.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "overlay/font.h"

// Formats a debug line into one shared buffer, which the next call overwrites, and draws it in a
// font looked up on first use.
char g_szPrintAtText[C_ulPrintAtSize];

namespace {
int32_t s_lPrintAtFont = -2; // -2: not looked up yet
}

void HAB_fn_vPrintAt(int32_t lX, int32_t lY, int32_t lAlignment, const char *szFormat, ...) {
  va_list xArgs;
  va_start(xArgs, szFormat);
  std::vsnprintf(g_szPrintAtText, sizeof g_szPrintAtText, szFormat, xArgs);
  va_end(xArgs);
  if (s_lPrintAtFont == -2) s_lPrintAtFont = FNT_fn_lFindFont("typo018");
  const float fAlpha = 255.0f;
  uint32_t ulAlphaBits;
  // The alpha argument carries the raw bits of a float, so 255.0f is copied, not converted.
  std::memcpy(&ulAlphaBits, &fAlpha, sizeof ulAlphaBits);
  FNT_fn_lDrawTextAligned(lX, lY, lAlignment, s_lPrintAtFont < 0 ? 0 : s_lPrintAtFont, g_szPrintAtText, ulAlphaBits, 1);
}
