// Device, window, buffers, swap, presentation, trace and the failure switches.
#include "board_fixture.h"
#include "platform/plat_window.h"

#include <zlib.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace brdtest;

namespace {

// The vertex is fifteen four-byte slots. The offsets are listed in memory order, so entry i must
// lie at 4 * i; the second texture unit starts in slot 12, at byte 48, and its three values end
// the vertex at 60.
TEST(BoardVertex, LayoutIsTheBoardsSixtyBytes) {
  EXPECT_EQ(sizeof(GrVertex), 60u);
  const size_t a_ulOffsets[] = {offsetof(GrVertex, x),
                                offsetof(GrVertex, y),
                                offsetof(GrVertex, z),
                                offsetof(GrVertex, r),
                                offsetof(GrVertex, g),
                                offsetof(GrVertex, b),
                                offsetof(GrVertex, ooz),
                                offsetof(GrVertex, a),
                                offsetof(GrVertex, oow),
                                offsetof(GrVertex, tmuvtx[0].sow),
                                offsetof(GrVertex, tmuvtx[0].tow),
                                offsetof(GrVertex, tmuvtx[0].oow),
                                offsetof(GrVertex, tmuvtx[1].sow)};
  for (size_t i = 0; i < std::size(a_ulOffsets); ++i) EXPECT_EQ(a_ulOffsets[i], 4 * i) << "slot " << i;
}

TEST(BoardSwitches, AbsentBoardIsNotFound) {
  BRD_fn_vSetBoardAbsent(true);
  grGlideInit();
  GrHwConfiguration hw;
  // A start value that is neither 0 nor 1 shows that the query writes the count itself, even when
  // it returns FXFALSE.
  hw.num_sst = 7;
  EXPECT_EQ(grSstQueryHardware(&hw), FXFALSE);
  EXPECT_EQ(hw.num_sst, 0);
  EXPECT_EQ(
      grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1),
      FXFALSE);
  // The switch holds until it is turned back. The same query then succeeds without another
  // grGlideInit, so the board's presence is looked up at each query and not fixed at start-up.
  BRD_fn_vSetBoardAbsent(false);
  EXPECT_EQ(grSstQueryHardware(&hw), FXTRUE);
  EXPECT_EQ(hw.num_sst, 1);
  grGlideShutdown();
}

TEST(BoardSwitches, WindowOpenFails) {
  grGlideInit();
  BRD_fn_vSetWindowOpenFails(true);
  EXPECT_EQ(
      grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1),
      FXFALSE);
  BRD_fn_vSetWindowOpenFails(false);
  // The arguments are those of the refused call, so the switch alone decides the result. The
  // failed open needs no close; this one is closed before the shutdown.
  EXPECT_EQ(
      grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1),
      FXTRUE);
  grSstWinClose();
  grGlideShutdown();
}

TEST_F(BoardTest, LockFailsOnRequest) {
  GrLfbInfo_t info;
  BRD_fn_vSetLfbLockFails(true);
  EXPECT_EQ(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info),
            FXFALSE);
  BRD_fn_vSetLfbLockFails(false);
  // The refused lock left nothing held: the same lock can be taken straight away, and only this
  // successful one is paired with an unlock.
  EXPECT_EQ(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info),
            FXTRUE);
  EXPECT_EQ(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER), FXTRUE);
}

TEST_F(BoardTest, ClearIsLimitedToTheClipWindow) {
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthMask(FXTRUE);
  // The window takes its left and top edges in and leaves its right and bottom edges out: columns
  // 100 to 199 and rows 50 to 149. The points below sit on both sides of each edge, and one clear
  // must keep to it in colour and depth alike.
  grClipWindow(100, 50, 200, 150);
  grBufferClear(0xFF8000, 0, 0x4321);
  struct {
    int x, y;
    bool bIn;
  } a_st[] = {{100, 50, true},   {199, 149, true}, {150, 100, true}, {99, 50, false},
              {200, 149, false}, {100, 49, false}, {199, 150, false}};
  for (auto &c : a_st) {
    EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, c.x, c.y), c.bIn ? fn_uw565(255, 128, 0) : 0) << c.x << "," << c.y;
    EXPECT_EQ(fn_uwPixel(BRD_eBufferDepth, c.x, c.y), c.bIn ? 0x4321 : 0xFFFF) << c.x << "," << c.y;
  }
}

TEST_F(BoardTest, SwapExchangesBuffersAndPresentsTheFront) {
  grBufferClear(0xFF0000, 0, 0xFFFF); // buffer A red
  grBufferSwap(0);
  EXPECT_EQ(fn_uwPixel(BRD_eBufferFront, 5, 5), fn_uw565(255, 0, 0));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 5, 5), 0); // B, never drawn
  grBufferClear(0x00FF00, 0, 0xFFFF);              // B green
  grBufferSwap(0);
  // Exchanged, not copied: A comes back with its red.
  EXPECT_EQ(fn_uwPixel(BRD_eBufferFront, 5, 5), fn_uw565(0, 255, 0));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 5, 5), fn_uw565(255, 0, 0));
  int iW = 0, iH = 0;
  const uint16_t *p = PLT_fn_p_uwLastFrame(&iW, &iH);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(iW, 640);
  ASSERT_EQ(iH, 480);
  // The shown frame is packed in rows of exactly its width, so pixel (x, y) is at y * 640 + x. It
  // matches the front buffer after the second swap, green, and not the red one that went to the
  // back.
  EXPECT_EQ(p[5 * 640 + 5], fn_uw565(0, 255, 0));
  EXPECT_EQ(BRD_fn_ullFramesPresented(), 2u);
}

// The shown frame is the front buffer as it was presented: pixels written into the front
// buffer afterwards (a region, a write lock) reach it only with the next swap, whether or
// not the frame was read before.
TEST_F(BoardTest, TheShownFrameStaysAsPresentedWhenTheFrontBufferIsWrittenAfterTheSwap) {
  struct stCase {
    const char *szName;
    bool bLock, bReadFirst;
  };
  const uint16_t uwRed = fn_uw565(255, 0, 0), uwGreen = fn_uw565(0, 255, 0);
  // The cases share one board. Each pass clears the back buffer to red and swaps it to the front,
  // so the green left by the pass before cannot be taken for this pass's result.
  for (const stCase &c : {stCase{"region", false, false}, stCase{"lock", true, false},
                          stCase{"region, read first", false, true}, stCase{"lock, read first", true, true}}) {
    SCOPED_TRACE(c.szName);
    grBufferClear(0xFF0000, 0, 0xFFFF);
    grBufferSwap(0);
    // Reading here, before the front buffer is written, covers a frame already fetched once; the
    // later read must still give the red picture.
    if (c.bReadFirst) { ASSERT_NE(PLT_fn_p_uwLastFrame(nullptr, nullptr), nullptr); }
    if (c.bLock) {
      GrLfbInfo_t info;
      ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT,
                            FXFALSE, &info));
      uint8_t *p_uc = static_cast<uint8_t *>(info.lfbPtr);
      // Rows are stepped by the stride that the lock reports, in bytes, which need not equal 640 *
      // 2. The region write below instead states the stride of its own source, 1280 bytes for 640
      // packed pixels.
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) std::memcpy(p_uc + y * info.strideInBytes + 2 * x, &uwGreen, 2);
      ASSERT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_FRONTBUFFER));
    } else {
      const std::vector<uint16_t> a_uw(640 * 480, uwGreen);
      ASSERT_TRUE(grLfbWriteRegion(GR_BUFFER_FRONTBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 640, 480, 1280, a_uw.data()));
    }
    // This proves that the write did reach the front buffer; without it, a write that did nothing
    // would also leave the shown frame red.
    EXPECT_EQ(fn_uwPixel(BRD_eBufferFront, 5, 5), uwGreen);
    int iW = 0, iH = 0;
    const uint16_t *p = PLT_fn_p_uwLastFrame(&iW, &iH);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(iW * iH, 640 * 480);
    EXPECT_EQ(p[5 * 640 + 5], uwRed);
    EXPECT_EQ(p[479 * 640 + 639], uwRed);
  }
}

TEST_F(BoardTest, GammaAppliesToTheShownFrameOnly) {
  grBufferClear(0x808080, 0, 0xFFFF);
  grGammaCorrectionValue(2.0f);
  grBufferSwap(0);
  // Gamma goes back to 1 before the frame is read, so the result depends on the value in force at
  // the swap and not on the one at the time of reading.
  grGammaCorrectionValue(1.0f);
  const uint16_t *p = PLT_fn_p_uwLastFrame(nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  // Grey 128 is 565 (16, 32, 16); shown as 31 (16/31)^(1/2) -> 22 and 63 (32/63)^(1/2) -> 45.
  EXPECT_EQ(p[100], (uint16_t)(22 << 11 | 45 << 5 | 22));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferFront, 100, 0), fn_uw565(128, 128, 128));
}

TEST_F(BoardTest, PicturesDrawnOutsideTheBoardAreShown) {
  std::vector<uint16_t> v_uw(320 * 200);
  // Seven is odd and there are fewer than 65536 pixels, so no two values coincide even after the
  // cut to 16 bits. A pixel taken from a wrong row or column therefore cannot match by chance.
  for (size_t i = 0; i < v_uw.size(); ++i) v_uw[i] = (uint16_t)(i * 7);
  BRD_fn_vPresentPicture(v_uw.data(), 300, 200, 320); // a 300-pixel window of 320-pixel rows
  int iW = 0, iH = 0;
  const uint16_t *p = PLT_fn_p_uwLastFrame(&iW, &iH);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(iW, 300);
  ASSERT_EQ(iH, 200);
  EXPECT_EQ(p[0], v_uw[0]);
  // The shown frame drops the 20 unused pixels of each source row: the last pixel of row 5 is at
  // 1899 in the source but at 1799 in the frame.
  EXPECT_EQ(p[300 * 5 + 299], v_uw[320 * 5 + 299]);
}

TEST_F(BoardTest, SwapIntervalOneWaitsForATick) {
  const uint64_t ullBefore = BRD_fn_ullVsyncTicks();
  grBufferSwap(0);
  EXPECT_EQ(BRD_fn_ullVsyncTicks(), ullBefore);
  grBufferSwap(1);
  grBufferSwap(1);
  // Interval 0 returned without a tick, and each swap with interval 1 took exactly one, so the
  // count rises by two.
  EXPECT_EQ(BRD_fn_ullVsyncTicks(), ullBefore + 2);
}

TEST_F(BoardTest, TraceKeepsTheLatestCalls) {
  // Opening the board in the fixture may leave calls in the trace, so it is emptied first to make
  // the three entries below exactly the calls made here.
  BRD_fn_vTraceClear();
  grSstControl(GR_CONTROL_DEACTIVATE);
  grSstControl(GR_CONTROL_ACTIVATE);
  grConstantColorValue(0x123456);
  BRD_stTraceEntry a_st[3];
  // The copy gives the newest entries, but oldest first: entry 0 is the deactivate call and entry
  // 2 the colour call, with sequence numbers rising in that order.
  ASSERT_EQ(BRD_fn_ulTraceCopy(a_st, 3), 3u);
  EXPECT_STREQ(a_st[0].szCall, "grSstControl");
  EXPECT_EQ(a_st[0].a_llArgs[0], GR_CONTROL_DEACTIVATE);
  EXPECT_EQ(a_st[1].a_llArgs[0], GR_CONTROL_ACTIVATE);
  EXPECT_STREQ(a_st[2].szCall, "grConstantColorValue");
  EXPECT_EQ(a_st[2].a_llArgs[0], 0x123456);
  EXPECT_LT(a_st[0].ullSeq, a_st[2].ullSeq);
  // The ring keeps the newest entries.
  for (int i = 0; i < 5000; ++i) grDepthBiasLevel((FxI16)(i % 1000));
  EXPECT_EQ(BRD_fn_ulTraceCount("grSstControl"), 0u);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDepthBiasLevel"), BRD_C_ulTraceSize);
  BRD_stTraceEntry stLast;
  ASSERT_EQ(BRD_fn_ulTraceCopy(&stLast, 1), 1u);
  EXPECT_EQ(stLast.a_llArgs[0], 4999 % 1000);
}

// The thread that traced first (here the test's) writes the main ring; calls from any
// other thread are kept among its calls in the order they were made, and the newest
// calls of both make up the ring.
TEST_F(BoardTest, TraceKeepsOtherThreadsCallsInCallOrder) {
  BRD_fn_vTraceClear();
  grDepthBiasLevel(1);
  // Joining at once fixes the order between the threads: call 2 is finished before call 3 starts,
  // so the expected sequence does not depend on scheduling.
  std::thread([] { grDepthBiasLevel(2); }).join();
  grDepthBiasLevel(3);
  std::thread([] {
    grDepthBiasLevel(4);
    grDepthBiasLevel(5);
  }).join();
  BRD_stTraceEntry a_st[6];
  // Asking for more than there is returns the number present, five. Numbering restarts at 0 after
  // a clear and runs across threads, so call i + 1 carries sequence number i.
  ASSERT_EQ(BRD_fn_ulTraceCopy(a_st, 6), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(a_st[i].szCall, "grDepthBiasLevel");
    EXPECT_EQ(a_st[i].a_llArgs[0], i + 1);
    EXPECT_EQ(a_st[i].ullSeq, (uint64_t)i);
  }
  ASSERT_EQ(BRD_fn_ulTraceCopy(a_st, 2), 2u); // the newest two, oldest first
  EXPECT_EQ(a_st[0].a_llArgs[0], 4);
  EXPECT_EQ(a_st[1].a_llArgs[0], 5);
  // Older calls of either thread drop out as newer ones come.
  std::thread([] { grSstControl(GR_CONTROL_ACTIVATE); }).join();
  // The other thread's call and these size - 1 calls fill the ring exactly. The five earlier calls
  // are out and grSstControl is the oldest kept, so the single call further down must push it out.
  for (int i = 0; i < (int)BRD_C_ulTraceSize - 1; ++i) grConstantColorValue(7);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDepthBiasLevel"), 0u);
  EXPECT_EQ(BRD_fn_ulTraceCount("grSstControl"), 1u);
  grConstantColorValue(7);
  EXPECT_EQ(BRD_fn_ulTraceCount("grSstControl"), 0u);
  EXPECT_EQ(BRD_fn_ulTraceCount("grConstantColorValue"), BRD_C_ulTraceSize);
}

TEST_F(BoardTest, PngExportMatchesTheBuffers) {
  fn_vRect(10, 10, 300, 200, fn_stV(0, 0, 255, 128, 64));
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthMask(FXTRUE);
  grDepthBufferFunction(GR_CMP_ALWAYS);
  // Writing depth in a small square of its own makes the depth picture differ from place to place,
  // so the comparison below tests more than a uniform buffer.
  fn_vRect(50, 60, 70, 80, fn_stV(0, 0, 1, 2, 3, 255, 1.0f / 300));
  const std::string szDir = ::testing::TempDir();
  ASSERT_TRUE(BRD_fn_bWritePng(BRD_eBufferBack, (szDir + "board_back.png").c_str()));
  ASSERT_TRUE(BRD_fn_bWritePng(BRD_eBufferDepth, (szDir + "board_depth.png").c_str()));
  const std::vector<uint16_t> v_uwBack = fn_vReadPng(szDir + "board_back.png", false);
  const std::vector<uint16_t> v_uwDepth = fn_vReadPng(szDir + "board_depth.png", true);
  ASSERT_EQ(v_uwBack.size(), 640u * 480u);
  ASSERT_EQ(v_uwDepth.size(), 640u * 480u);
  // Every pixel read back is compared with the live buffer, so the export must keep the full 565
  // colour and all 16 bits of depth.
  EXPECT_TRUE(std::equal(v_uwBack.begin(), v_uwBack.end(), BRD_fn_p_uwBuffer(BRD_eBufferBack)));
  EXPECT_TRUE(std::equal(v_uwDepth.begin(), v_uwDepth.end(), BRD_fn_p_uwBuffer(BRD_eBufferDepth)));
  // A path that cannot be opened is reported by the return value.
  EXPECT_FALSE(BRD_fn_bWritePng(BRD_eBufferBack, "/nonexistent-dir/x.png"));
}

// Frame files keep one numbering across reopenings of the board (the video's frames, then
// the race's), so no frame overwrites an earlier one.
TEST(BoardFrames, NumberingGoesOnWhenTheBoardIsReopened) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "board_frames_reopen";
  // Files left by an earlier run would satisfy the checks below, or break the one for a missing
  // frame, so the directory starts empty.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The directory is set before the board starts and stays set through both openings. The interval
  // is unset so that a value from the caller's environment cannot thin out the frames.
  setenv("ZARN_FRAME_DIR", dir.c_str(), 1);
  unsetenv("ZARN_FRAME_EVERY");
  grGlideInit();
  const uint32_t a_ulColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  for (int iOpen = 0; iOpen < 2; ++iOpen) {
    ASSERT_TRUE(
        grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1));
    for (int k = 0; k < 2; ++k) {
      // The first opening shows colours 0 and 1, the second 2 and 3, so file number k must hold
      // colour k. If numbering began again, files 0 and 1 would hold blue and white.
      grBufferClear(a_ulColours[2 * iOpen + k], 0, 0xFFFF);
      grBufferSwap(0);
    }
    grSstWinClose();
  }
  unsetenv("ZARN_FRAME_DIR");
  grGlideShutdown();
  for (int k = 0; k < 4; ++k) {
    char szName[32];
    std::snprintf(szName, sizeof szName, "frame_%06d.png", k);
    const std::vector<uint16_t> v_uw = fn_vReadPng((dir / szName).string(), false);
    ASSERT_EQ(v_uw.size(), 640u * 480u) << szName;
    const uint32_t ul = a_ulColours[k];
    // The top 5, 6 and 5 bits of each 8-bit channel are packed into 565: 0x00FF00 gives 63 << 5 =
    // 0x07E0.
    const uint16_t uwWant = (uint16_t)(((ul >> 19) & 31) << 11 | ((ul >> 10) & 63) << 5 | ((ul >> 3) & 31));
    EXPECT_EQ(v_uw[0], uwWant) << szName;
  }
  // Four swaps give exactly four files; closing and shutting down add none.
  EXPECT_FALSE(std::filesystem::exists(dir / "frame_000004.png"));
  std::filesystem::remove_all(dir);
}

TEST(BoardFrames, HeadlessWritesEveryNthFrame) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "board_frames";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("ZARN_FRAME_DIR", dir.c_str(), 1);
  // With an interval of 2, frames 0, 2 and 4 of the five are written. A file is named by the
  // number of its frame and not by how many were written, so 1 is a gap.
  setenv("ZARN_FRAME_EVERY", "2", 1);
  grGlideInit();
  ASSERT_TRUE(
      grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1));
  const uint32_t a_ulColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080};
  for (uint32_t ul : a_ulColours) {
    grBufferClear(ul, 0, 0xFFFF);
    grBufferSwap(0);
  }
  unsetenv("ZARN_FRAME_DIR");
  unsetenv("ZARN_FRAME_EVERY");
  grSstWinClose();
  grGlideShutdown();
  EXPECT_TRUE(std::filesystem::exists(dir / "frame_000000.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "frame_000001.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "frame_000004.png"));
  const std::vector<uint16_t> v = fn_vReadPng((dir / "frame_000002.png").string(), false);
  ASSERT_EQ(v.size(), 640u * 480u);
  // Frame 2 is the third colour, blue, which confirms that the number in the name is that of the
  // swap, counted from 0.
  EXPECT_EQ(v[1234], fn_uw565(0, 0, 255));
}

} // namespace
