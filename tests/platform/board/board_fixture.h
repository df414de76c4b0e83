// Shared set-up of the board tests: an open 640x480 window with a plain state.
#pragma once
#include "platform/board.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <limits>
#include <vector>

namespace brdtest {

// Vertex with every slot set; slots not given are filled with NaN so that a state which
// must not read them shows it.
inline GrVertex fn_stV(float x, float y, float r = 0, float g = 0, float b = 0, float a = 255, float oow = 0.5f,
                       float sow = 0, float tow = 0) {
  GrVertex v;
  const float fNan = std::numeric_limits<float>::quiet_NaN();
  v.x = x;
  v.y = y;
  v.z = fNan;
  v.r = r;
  v.g = g;
  v.b = b;
  v.ooz = fNan;
  v.a = a;
  v.oow = oow;
  // Takes sow and tow as already multiplied by oow: coordinate 8 at oow 0.5 goes in as 4. The
  // texture unit's own oow repeats the vertex's, so dividing by either gives the same coordinate.
  v.tmuvtx[0].sow = sow;
  v.tmuvtx[0].tow = tow;
  v.tmuvtx[0].oow = oow;
  v.tmuvtx[1].sow = fNan;
  v.tmuvtx[1].tow = fNan;
  v.tmuvtx[1].oow = fNan;
  return v;
}

// Two triangles covering the rectangle [x0, x1) x [y0, y1); per-corner colours equal.
inline void fn_vRect(float x0, float y0, float x1, float y1, GrVertex proto) {
  GrVertex a = proto, b = proto, c = proto, d = proto;
  a.x = x0;
  a.y = y0;
  b.x = x1;
  b.y = y0;
  c.x = x1;
  c.y = y1;
  d.x = x0;
  d.y = y1;
  grDrawTriangle(&a, &b, &c);
  grDrawTriangle(&a, &c, &d);
}

// Textured rectangle: s, t given per corner as board coordinates, multiplied by oow.
inline void fn_vTexRect(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1,
                        GrVertex proto) {
  GrVertex a = proto, b = proto, c = proto, d = proto;
  // The texture oow is kept from proto, so it has to equal proto.oow, as fn_stV makes it, for the
  // division to give s and t back. With oow 0.5, an s1 of 64 is stored as 32.
  const float q = proto.oow;
  a.x = x0;
  a.y = y0;
  a.tmuvtx[0].sow = s0 * q;
  a.tmuvtx[0].tow = t0 * q;
  b.x = x1;
  b.y = y0;
  b.tmuvtx[0].sow = s1 * q;
  b.tmuvtx[0].tow = t0 * q;
  c.x = x1;
  c.y = y1;
  c.tmuvtx[0].sow = s1 * q;
  c.tmuvtx[0].tow = t1 * q;
  d.x = x0;
  d.y = y1;
  d.tmuvtx[0].sow = s0 * q;
  d.tmuvtx[0].tow = t1 * q;
  grDrawTriangle(&a, &b, &c);
  grDrawTriangle(&a, &c, &d);
}

inline GrTexInfo fn_stLoadTexture(uint32_t ulAddr, GrLOD_t eLod, GrAspectRatio_t eAspect, GrTextureFormat_t eFormat,
                                  const void *p_vData) {
  // One LOD stands for both ends of the range, so a single level is loaded. The returned info
  // still points at the caller's data.
  GrTexInfo info{eLod, eLod, eAspect, eFormat, const_cast<void *>(p_vData)};
  grTexDownloadMipMap(GR_TMU0, ulAddr, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexSource(GR_TMU0, ulAddr, GR_MIPMAPLEVELMASK_BOTH, &info);
  return info;
}

inline uint16_t fn_uwPixel(BRD_eBuffer e, int x, int y) { return BRD_fn_p_uwBuffer(e)[y * 640 + x]; }
// Drops the low bits and masks nothing, so each channel has to lie in 0..255; a green of 256 would
// run into red. (255, 0, 0) gives 0xF800.
inline uint16_t fn_uw565(int r, int g, int b) { return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

class BoardTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Simulated failures are cleared before the open, or one left on by an earlier test would fail
    // the assertions below.
    BRD_fn_vSetBoardAbsent(false);
    BRD_fn_vSetWindowOpenFails(false);
    BRD_fn_vSetLfbLockFails(false);
    grGlideInit();
    GrHwConfiguration hw;
    ASSERT_TRUE(grSstQueryHardware(&hw));
    grSstSelect(0);
    ASSERT_TRUE(
        grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1));
    grClipWindow(0, 0, 640, 480);
    grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
    guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
    grBufferClear(0, 0, 0xFFFF);
  }
  void TearDown() override {
    grSstWinClose();
    grGlideShutdown();
  }
};

// Reads a PNG written by the board back into RGB565 / 16-bit values.
inline std::vector<uint16_t> fn_vReadPng(const std::string &szPath, bool bDepth) {
  std::ifstream f(szPath, std::ios::binary);
  std::vector<uint8_t> v((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> z;
  size_t i = 8;
  // A chunk is a big-endian length, a type, the data and a CRC, hence the step of 12 + ulLen: a
  // chunk at 8 with 13 data bytes is followed by one at 33.
  while (i + 8 <= v.size()) {
    const uint32_t ulLen = (uint32_t)v[i] << 24 | (uint32_t)v[i + 1] << 16 | (uint32_t)v[i + 2] << 8 | v[i + 3];
    const std::string szType(v.begin() + i + 4, v.begin() + i + 8);
    if (szType == "IDAT") z.insert(z.end(), v.begin() + i + 8, v.begin() + i + 8 + ulLen);
    i += 12 + ulLen;
  }
  // Each row starts with its filter byte: 1281 bytes for depth, 1921 for colour.
  const size_t ulRow = 1 + 640 * (bDepth ? 2 : 3);
  std::vector<uint8_t> raw(ulRow * 480);
  uLongf ulRaw = raw.size();
  // A file that cannot be read leaves z empty and also ends here, with an empty result.
  if (uncompress(raw.data(), &ulRaw, z.data(), z.size()) != Z_OK || ulRaw != raw.size()) return {};
  std::vector<uint16_t> out;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // Skips the filter byte without acting on it, so the values hold only for rows stored with
      // filter 0.
      const uint8_t *p = raw.data() + y * ulRow + 1 + x * (bDepth ? 2 : 3);
      out.push_back(bDepth ? (uint16_t)(p[0] << 8 | p[1]) : fn_uw565(p[0], p[1], p[2]));
    }
  return out;
}

} // namespace brdtest
