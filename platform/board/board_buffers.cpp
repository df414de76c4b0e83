// Buffers: clears of the clip window, and the colour and depth encodings the buffers hold.
#include "platform/board/board_internal.h"

#include <algorithm>
#include <cstring>

namespace brd {

uint16_t fn_uwDepthFromW(float fW) {
  if (!(fW > 1.0f)) return 0; // also NaN
  uint32_t ulBits;
  std::memcpy(&ulBits, &fW, 4);
  const int32_t e = (int32_t)(ulBits >> 23) - 127;
  if (e >= 16) return 0xFFFF;
  return (uint16_t)((e << 12) | ((ulBits >> 11) & 0xFFF));
}

uint16_t fn_uw565(uint32_t ulRgb) {
  return (uint16_t)((((ulRgb >> 19) & 31) << 11) | (((ulRgb >> 10) & 63) << 5) | ((ulRgb >> 3) & 31));
}

void fn_vRunClear(const stClear &cl, const stTarget &tg, int32_t lRow0, int32_t lRow1) {
  for (int32_t y = std::max(cl.lMinY, lRow0), lEnd = std::min(cl.lMaxY, lRow1); y < lEnd; ++y) {
    std::fill(tg.p_uwColour + (size_t)y * C_lW + cl.lMinX, tg.p_uwColour + (size_t)y * C_lW + cl.lMaxX, cl.uwColour);
    if (cl.bDepth)
      std::fill(tg.p_uwDepth + (size_t)y * C_lW + cl.lMinX, tg.p_uwDepth + (size_t)y * C_lW + cl.lMaxX, cl.uwDepth);
  }
}

} // namespace brd
