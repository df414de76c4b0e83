// Sample effect pictures.
#include "tools/writers/effect_pictures.h"

#include <algorithm>
#include <cmath>

namespace {

// One zeroed byte per pixel, row by row: the callers write pixel (x, y) at y * lWidth + x.
stWrtPicture fn_stIntensity(int32_t lWidth, int32_t lHeight) {
  stWrtPicture st;
  st.ucFormat = 64;
  st.lWidth = lWidth;
  st.lHeight = lHeight;
  st.a_ucPixels.assign((size_t)(lWidth * lHeight), 0);
  return st;
}

} // namespace

stWrtPicture WRT_fn_stSampleSkidPicture() {
  stWrtPicture st = fn_stIntensity(64, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      // Tread blocks: strong in the middle of the print, lighter at its edges and grooves.
      const int32_t lEdge = y < 2 || y > 13 ? 60 : y < 4 || y > 11 ? 150 : 210;
      // Two columns in every eight are darkened by 50. The weakest edge value is 60, so the result
      // stays between 10 and 210 and never wraps in the byte.
      const int32_t lGroove = (x % 8) < 2 ? 50 : 0;
      st.a_ucPixels[(size_t)(y * 64 + x)] = (uint8_t)(lEdge - lGroove);
    }
  return st;
}

stWrtPicture WRT_fn_stSampleExplosionPicture(int32_t lFrame) {
  stWrtPicture st;
  st.ucFormat = 2;
  st.lWidth = 32;
  st.lHeight = 32;
  // Radii are 8, 11.5 and 15 for frames 0 to 2. The border lies 15.5 from the centre, so even the
  // last flash leaves it black.
  const double dRadius = 8.0 + 3.5 * lFrame;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const double d = std::sqrt((x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5)) / dRadius;
      uint16_t uw = 0;
      if (d < 1.0) {
        const double f = 1.0 - d;
        const int32_t r = (int32_t)(31 * std::min(1.0, f * 2.0 + 0.2));
        // The factor falls from 1.4 to 0.6 over the frames, which turns the flash red. Near the
        // centre of frame 0 it gives 80, hence the clamp to 63 before packing.
        const int32_t g = (int32_t)(63 * std::max(0.0, f * (1.4 - 0.4 * lFrame)));
        const int32_t b = (int32_t)(31 * std::max(0.0, f - 0.6) * (lFrame == 0 ? 2.0 : 0.5));
        uw = (uint16_t)((r << 11) | (std::min(g, 63) << 5) | std::min(b, 31));
      }
      st.a_ucPixels.push_back((uint8_t)(uw & 0xFF));
      st.a_ucPixels.push_back((uint8_t)(uw >> 8));
    }
  return st;
}

stWrtPicture WRT_fn_stSampleSmokePicture() {
  stWrtPicture st = fn_stIntensity(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const double dx = (x - 31.5) / 31.5, dy = (y - 31.5) / 31.5;
      // A lumpy edge so the puffs do not look like discs.
      const double dLump = 0.85 + 0.15 * std::sin(std::atan2(dy, dx) * 5.0);
      // dLump runs from 0.7 to 1, so dividing by it only pulls the edge inwards: border pixels
      // have d of 1 or more and stay black.
      const double d = std::sqrt(dx * dx + dy * dy) / dLump;
      const double f = d < 1.0 ? (1.0 - d) * (1.0 - d) : 0.0;
      st.a_ucPixels[(size_t)(y * 64 + x)] = (uint8_t)std::lround(255.0 * f);
    }
  return st;
}
