// Linear frame-buffer locks and region writes. The reported stride is not 1280: a caller
// that ignores it writes the wrong rows.
#include "board_fixture.h"

#include <array>
#include <cstring>
#include <vector>

using namespace brdtest;

namespace {

struct stLfbCase {
  const char *szName;
  GrBuffer_t eBuffer;
  GrLfbWriteMode_t eMode;
  uint32_t ulBytesPerPixel;
  BRD_eBuffer eCheck;
};

const stLfbCase g_a_stLfb[] = {
    {"back_565", GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, 2, BRD_eBufferBack},
    {"back_888", GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_888, 4, BRD_eBufferBack},
    {"front_565", GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, 2, BRD_eBufferFront},
    {"depth_za16", GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ZA16, 2, BRD_eBufferDepth},
};

class LfbTest : public BoardTest, public ::testing::WithParamInterface<stLfbCase> {};

// Pixel value written at (x, y), in the mode's format, and what the buffer then holds.
uint32_t fn_ulWritten(int x, int y, bool b888) {
  return b888 ? (uint32_t)((x * 7) & 255) << 16 | (uint32_t)((y * 5) & 255) << 8 | 0x48
              : (uint32_t)((x * 37 + y * 101) & 0xFFFF);
}
uint16_t fn_uwHeld(uint32_t ul, bool b888) {
  return b888 ? fn_uw565((int)(ul >> 16) & 255, (int)(ul >> 8) & 255, (int)ul & 255) : (uint16_t)ul;
}

TEST_P(LfbTest, WriteThenReadRoundTrip) {
  const stLfbCase &c = GetParam();
  const bool b888 = c.eMode == GR_LFBWRITEMODE_888;
  grBufferClear(0x0000FF, 0, 0xFFFF);
  grBufferSwap(0);
  grBufferClear(0x0000FF, 0, 0xFFFF);
  // Render state must not touch lock writes.
  grClipWindow(0, 0, 1, 1);
  grAlphaBlendFunction(GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_NEVER);
  GrLfbInfo_t info;
  ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, c.eBuffer, c.eMode, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
  EXPECT_NE(info.strideInBytes, 1280u);
  EXPECT_GE(info.strideInBytes, 640u * c.ulBytesPerPixel);
  EXPECT_EQ(info.writeMode, c.eMode);
  uint8_t *p = static_cast<uint8_t *>(info.lfbPtr);
  for (int y = 100; y < 140; ++y)
    for (int x = 200; x < 260; ++x) {
      const uint32_t ul = fn_ulWritten(x, y, b888);
      if (b888) std::memcpy(p + y * info.strideInBytes + 4 * x, &ul, 4);
      else {
        const uint16_t uw = (uint16_t)ul;
        std::memcpy(p + y * info.strideInBytes + 2 * x, &uw, 2);
      }
    }
  ASSERT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY, c.eBuffer));
  const uint16_t uwUntouched = c.eCheck == BRD_eBufferDepth ? 0xFFFF : fn_uw565(0, 0, 255);
  for (int y = 98; y < 142; ++y)
    for (int x = 198; x < 262; ++x) {
      const bool bIn = y >= 100 && y < 140 && x >= 200 && x < 260;
      ASSERT_EQ(fn_uwPixel(c.eCheck, x, y), bIn ? fn_uwHeld(fn_ulWritten(x, y, b888), b888) : uwUntouched)
          << x << "," << y;
    }
  // A read lock gives the same values back at its own stride.
  const GrBuffer_t eRead = c.eBuffer;
  ASSERT_TRUE(grLfbLock(GR_LFB_READ_ONLY, eRead, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
  EXPECT_NE(info.strideInBytes, 1280u);
  const uint8_t *q = static_cast<const uint8_t *>(info.lfbPtr);
  for (int y = 100; y < 140; y += 7)
    for (int x = 200; x < 260; x += 9) {
      uint16_t uw;
      std::memcpy(&uw, q + y * info.strideInBytes + 2 * x, 2);
      EXPECT_EQ(uw, fn_uwHeld(fn_ulWritten(x, y, b888), b888)) << x << "," << y;
    }
  ASSERT_TRUE(grLfbUnlock(GR_LFB_READ_ONLY, eRead));
}

INSTANTIATE_TEST_SUITE_P(Table, LfbTest, ::testing::ValuesIn(g_a_stLfb),
                         [](const auto &info) { return std::string(info.param.szName); });

TEST_F(BoardTest, ReadLockSeesDrawnPixelsAndDepth) {
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthMask(FXTRUE);
  grDepthBufferFunction(GR_CMP_ALWAYS);
  fn_vRect(300, 200, 310, 210, fn_stV(0, 0, 255, 0, 0, 255, 0.25f));
  GrLfbInfo_t info;
  ASSERT_TRUE(
      grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
  uint16_t uw;
  std::memcpy(&uw, static_cast<uint8_t *>(info.lfbPtr) + 205 * info.strideInBytes + 2 * 305, 2);
  EXPECT_EQ(uw, 0x2000);
  ASSERT_TRUE(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER));
  ASSERT_TRUE(
      grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
  std::memcpy(&uw, static_cast<uint8_t *>(info.lfbPtr) + 205 * info.strideInBytes + 2 * 305, 2);
  EXPECT_EQ(uw, fn_uw565(255, 0, 0));
  EXPECT_EQ(
      grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info),
      FXFALSE); // already held
  ASSERT_TRUE(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER));
  EXPECT_EQ(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER), FXFALSE);
}

TEST_F(BoardTest, WriteRegionIgnoresRenderState) {
  // Sixteen bands of 640 x 30 at a 1280-byte source stride, as a 2D screen is shown.
  std::vector<uint16_t> v_uwScreen(640 * 480);
  for (size_t i = 0; i < v_uwScreen.size(); ++i) v_uwScreen[i] = (uint16_t)(i * 2654435761u >> 16);
  grClipWindow(10, 10, 20, 20);
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO);
  grChromakeyMode(GR_CHROMAKEY_ENABLE);
  for (int k = 0; k < 16; ++k)
    ASSERT_TRUE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 30 * k, GR_LFB_SRC_FMT_565, 640, 30, 1280,
                                 reinterpret_cast<const uint8_t *>(v_uwScreen.data()) + 38400 * k));
  EXPECT_TRUE(std::equal(v_uwScreen.begin(), v_uwScreen.end(), BRD_fn_p_uwBuffer(BRD_eBufferBack)));
  // Depth through the auxiliary buffer; a region past the edge is cut at the screen.
  std::array<uint16_t, 8> a_uwDepth{1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(grLfbWriteRegion(GR_BUFFER_AUXBUFFER, 636, 479, GR_LFB_SRC_FMT_ZA16, 8, 1, 16, a_uwDepth.data()));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferDepth, 636, 479), 1);
  EXPECT_EQ(fn_uwPixel(BRD_eBufferDepth, 639, 479), 4);
  EXPECT_EQ(grLfbWriteRegion(GR_BUFFER_AUXBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 8, 1, 16, a_uwDepth.data()), FXFALSE);
}

// A read-only lock told which pixels its caller reads copies those and shows 0 for every
// other pixel, lock after lock of the same buffer; a lock told nothing, or after another
// lock (even a failed one) used the rectangle up, shows the whole buffer.
TEST_F(BoardTest, AReadLockOfAFewPixelsShowsThoseAndZeroElsewhere) {
  // Every pixel of both buffers differs from 0 and from its neighbours.
  const auto fn_uwPattern = [](int x, int y, bool bDepth) {
    return (uint16_t)(((x * 37 + y * 101) & 0x7FFF) * 2 + 1 + (bDepth ? 0x4000 : 0));
  };
  for (const bool bDepth : {false, true}) {
    std::vector<uint16_t> v_uw(640 * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) v_uw[(size_t)y * 640 + x] = fn_uwPattern(x, y, bDepth);
    ASSERT_TRUE(grLfbWriteRegion(bDepth ? GR_BUFFER_AUXBUFFER : GR_BUFFER_BACKBUFFER, 0, 0,
                                 bDepth ? GR_LFB_SRC_FMT_ZA16 : GR_LFB_SRC_FMT_565, 640, 480, 1280, v_uw.data()));
  }
  struct stRect {
    int32_t x, y, w, h;
  };
  // Inside, over the right and bottom edges, over the left and top edges, empty; -1 for
  // none (the whole buffer).
  const stRect a_stRects[] = {{300, 200, 25, 17}, {630, 470, 20, 20}, {-5, -3, 10, 7}, {100, 100, 0, 0}, {-1, 0, 0, 0}};
  for (const bool bDepth : {false, true})
    for (const GrOriginLocation_t eOrigin : {GR_ORIGIN_UPPER_LEFT, GR_ORIGIN_LOWER_LEFT})
      for (const stRect &r : a_stRects) {
        const GrBuffer_t eBuffer = bDepth ? GR_BUFFER_AUXBUFFER : GR_BUFFER_BACKBUFFER;
        const bool bWhole = r.x == -1;
        if (!bWhole) BRD_fn_vNextLockReads(r.x, r.y, r.w, r.h);
        GrLfbInfo_t info;
        ASSERT_TRUE(grLfbLock(GR_LFB_READ_ONLY, eBuffer, GR_LFBWRITEMODE_ANY, eOrigin, FXFALSE, &info));
        const uint8_t *p = static_cast<const uint8_t *>(info.lfbPtr);
        int iWrong = 0, iCopied = 0;
        for (int y = 0; y < 480; ++y) // the lock's rows
          for (int x = 0; x < 640; ++x) {
            const bool bIn = bWhole || (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h);
            const int yBuffer = eOrigin == GR_ORIGIN_LOWER_LEFT ? 479 - y : y;
            uint16_t uw;
            std::memcpy(&uw, p + (size_t)y * info.strideInBytes + 2 * x, 2);
            iWrong += uw != (bIn ? fn_uwPattern(x, yBuffer, bDepth) : 0);
            iCopied += bIn;
          }
        EXPECT_EQ(iWrong, 0) << "depth " << bDepth << ", origin " << eOrigin << ", rectangle " << r.x << "," << r.y
                             << " " << r.w << "x" << r.h << " (" << iCopied << " pixels inside)";
        ASSERT_TRUE(grLfbUnlock(GR_LFB_READ_ONLY, eBuffer));
      }
  // Any next lock uses the rectangle up, a failed one too: the lock after it copies all.
  BRD_fn_vNextLockReads(10, 10, 1, 1);
  GrLfbInfo_t info;
  EXPECT_EQ(
      grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER + 1, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info),
      FXFALSE);
  ASSERT_TRUE(
      grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
  uint16_t uw;
  std::memcpy(&uw, static_cast<const uint8_t *>(info.lfbPtr) + 300 * info.strideInBytes + 2 * 500, 2);
  EXPECT_EQ(uw, fn_uwPattern(500, 300, false));
  ASSERT_TRUE(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER));
}

TEST_F(BoardTest, LowerLeftOriginFlipsRows) {
  GrLfbInfo_t info;
  ASSERT_TRUE(
      grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_LOWER_LEFT, FXFALSE, &info));
  const uint16_t uw = 0xABCD;
  std::memcpy(static_cast<uint8_t *>(info.lfbPtr) + 0 * info.strideInBytes + 2 * 3, &uw, 2);
  ASSERT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 3, 479), 0xABCD);
}

} // namespace
