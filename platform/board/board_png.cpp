// PNG export of a board buffer: colour as 8-bit RGB, depth as 16-bit grey.
#include "platform/board/board_internal.h"

#include <vector>

#include "platform/plat_png.h"

namespace brd {

// Packs the rows into one tight buffer, leaving out what the stride adds beyond iW, and returns
// the PNG writer's result; null pointers or sizes below 1 give false.
bool fn_bWritePng(const char *szPath, int iW, int iH, const uint16_t *p_uwPixels, int iStride, bool bDepth) {
  if (!szPath || !p_uwPixels || iW <= 0 || iH <= 0) return false;
  std::vector<uint8_t> a_uc((size_t)iW * (size_t)iH * (bDepth ? 2 : 3));
  uint8_t *p = a_uc.data();
  for (int y = 0; y < iH; ++y) {
    // The stride counts 16-bit pixels, not bytes.
    const uint16_t *p_uwRow = p_uwPixels + (size_t)y * (size_t)iStride;
    for (int x = 0; x < iW; ++x) {
      const uint32_t q = p_uwRow[x];
      // High byte first, the order PNG uses for 16-bit samples.
      if (bDepth) {
        *p++ = (uint8_t)(q >> 8);
        *p++ = (uint8_t)q;
      } else {
        // Repeating the top bits below fills 0..255: red 31 gives 248 | 7 = 255.
        const uint32_t r = (q >> 11) & 31, g = (q >> 5) & 63, b = q & 31;
        *p++ = (uint8_t)((r << 3) | (r >> 2));
        *p++ = (uint8_t)((g << 2) | (g >> 4));
        *p++ = (uint8_t)((b << 3) | (b >> 2));
      }
    }
  }
  return PLT_fn_bWritePng(szPath, iW, iH, a_uc.data(), bDepth);
}

} // namespace brd
