// Picture banks, overlay banks and single pictures of the videos: readers, checks and drawing.
#include "tests/overlay/video_fixture.h"

#include "core/error.h"
#include "platform/plat_thread.h"

namespace {

// Writes small picture banks, overlay banks and single pictures into the videos folder, reads them
// back through the video code and checks the tables and the pixels drawn. The bank readers fill
// global tables, so a test that loads a bank in its own process frees it before it ends. Overlay
// drawing goes to this one shared surface, while single pictures are checked on the board and in
// the window. The last test damages picture bytes in memory to check the bounds tests of the DIB
// view.
std::vector<uint32_t> g_a_ulSurface;

// The returned context points into the shared vector and owns nothing. Another call refills that
// vector and may move it, so only the context returned last may be used.
stVideoDc fn_stSurface(int32_t lW, int32_t lH, uint32_t ulFill) {
  g_a_ulSurface.assign(size_t(lW) * lH, ulFill);
  return {lW, lH, g_a_ulSurface.data()};
}

} // namespace

TEST_F(VideoTest, PictureBankReadsEntriesAndNoPictures) {
  // The bank is written as .BVB but asked for by the name of its video, so the reader has to
  // change the extension itself. The entry named "NEANT" has no picture: it keeps its place and
  // its last frame, with a null DIB pointer, so the entries after it do not shift.
  ASSERT_TRUE(WRT_fn_bWritePictureBank(m_szVideos + "show.BVB", {{"one", WRT_fn_aDibFlat(4, 4, 0x123456, 8), 100},
                                                                 {"NEANT", {}, 200},
                                                                 {"three", WRT_fn_aDibFlat(6, 2, 0xABCDEF, 24), 300}}));
  EXPECT_EQ(VID_fn_bReadPictureBank("show.avi"), 1);
  ASSERT_EQ(g_lPictureBankCount, 3);
  EXPECT_EQ(g_a_stPictureBank[0].ulLastFrame, 100u);
  EXPECT_EQ(g_a_stPictureBank[1].p_ucDib, nullptr);
  EXPECT_EQ(g_a_stPictureBank[1].ulLastFrame, 200u);
  stDibView stView;
  ASSERT_TRUE(fn_bDibView(g_a_stPictureBank[2].p_ucDib, g_a_stPictureBank[2].ulDibSize, &stView));
  EXPECT_EQ(stView.lWidth, 6);
  EXPECT_EQ(fn_ulDibPixel(stView, 5, 1), 0xABCDEFu);
  ASSERT_TRUE(fn_bDibView(g_a_stPictureBank[0].p_ucDib, g_a_stPictureBank[0].ulDibSize, &stView));
  // An 8-bit picture stores indices, so this colour has to come through the picture's colour
  // table.
  EXPECT_EQ(fn_ulDibPixel(stView, 3, 3), 0x123456u);
  VID_fn_vFreePictureBank();
  EXPECT_EQ(g_lPictureBankCount, 0);
  EXPECT_EQ(g_a_stPictureBank[0].p_ucDib, nullptr);
}

TEST_F(VideoTest, BankCountsAboveTheTablesAreFileErrors) {
  std::vector<stWrtBankPicture> a_stPictures(11, {"p", WRT_fn_aDibFlat(2, 2, 0, 8), 1});
  ASSERT_TRUE(WRT_fn_bWritePictureBank(m_szVideos + "many.BVB", a_stPictures));
  // The reader ends the program on this error. EXPECT_EXIT runs it in a child process, so the test
  // goes on and its own tables stay untouched.
  EXPECT_EXIT(VID_fn_bReadPictureBank("many.AVI"), ::testing::ExitedWithCode(1), "BINARY PICTURECOUNT");
  std::vector<stWrtVideoOverlay> a_stOverlays(1);
  a_stOverlays[0].a_ucPicture = WRT_fn_aDibFlat(2, 2, 0, 8);
  // Just one overlay is supplied, with the count 11 passed beside it: the count alone must be
  // enough to stop the reader.
  ASSERT_TRUE(WRT_fn_bWriteVideoOverlays(m_szVideos + "many.BVF", a_stOverlays, 11));
  EXPECT_EXIT(VID_fn_bReadVideoOverlays("many.AVI"), ::testing::ExitedWithCode(1), "BINARY OVERLAYCOUNT");
  // Ten fit.
  a_stPictures.resize(10);
  ASSERT_TRUE(WRT_fn_bWritePictureBank(m_szVideos + "ten.BVB", a_stPictures));
  VID_fn_bReadPictureBank("ten.AVI");
  EXPECT_EQ(g_lPictureBankCount, 10);
  VID_fn_vFreePictureBank();
}

TEST_F(VideoTest, OverlayBankFieldsInTheirOrder) {
  stWrtVideoOverlay stO;
  stO.a_ucPicture = WRT_fn_aDibFlat(8, 8, 0xFFFFFF, 8);
  stO.szMask = "mask";
  stO.a_ucMask = WRT_fn_aDibFlat(8, 8, 0x000000, 8);
  stO.lLeft = 10;
  stO.lRight = 50;
  stO.lTop = 20;
  stO.lBottom = 60;
  stO.szMode = "NWXYZABCDEF"; // longer than the field
  stO.ulFirstFrame = 10;
  stO.ulLastFrame = 20;
  stO.ulBandCount = 4;
  stO.ulStep = 16;
  stWrtVideoOverlay stPlain = stO;
  // The copied mask bytes are still set here; the name "NEANT" is what makes the overlay come back
  // without a mask.
  stPlain.szMask = "NEANT";
  stPlain.szMode = "B";
  ASSERT_TRUE(WRT_fn_bWriteVideoOverlays(m_szVideos + "over.BVF", {stO, stPlain}));
  VID_fn_bReadVideoOverlays("over.avi");
  ASSERT_EQ(g_lVideoOverlayCount, 2);
  const stVideoOverlay &st = g_a_stVideoOverlays[0];
  EXPECT_EQ(st.lLeft, 10);
  EXPECT_EQ(st.lRight, 50);
  EXPECT_EQ(st.lTop, 20);
  EXPECT_EQ(st.lBottom, 60);
  // Seven of the eleven letters are kept.
  EXPECT_STREQ(st.szMode, "NWXYZAB");
  EXPECT_EQ(st.lFirstFrame, 10);
  EXPECT_EQ(st.lLastFrame, 20);
  EXPECT_EQ(st.lBandCount, 4);
  EXPECT_EQ(st.lStep, 16);
  EXPECT_NE(st.p_ucMask, nullptr);
  EXPECT_EQ(g_a_stVideoOverlays[1].p_ucMask, nullptr);
  EXPECT_EQ(st.bShown, 0);
  EXPECT_EQ(st.lWipeProgress, 0);
  VID_fn_vFreeVideoOverlays();
  EXPECT_EQ(g_lVideoOverlayCount, 0);
}

TEST_F(VideoTest, OverlaysWipeInInsideTheirRangeAndOutAfterIt) {
  stWrtVideoOverlay stO{};
  stO.a_ucPicture = WRT_fn_aDibFlat(32, 24, 0x00FF00, 8);
  stO.szMask = "NEANT";
  // Overlay rectangles are in 320x240 units whatever the size of the target, so this one covers
  // the whole 64x48 surface.
  stO.lLeft = 0;
  stO.lRight = 320;
  stO.lTop = 0;
  stO.lBottom = 240;
  stO.szMode = "BB";
  stO.ulFirstFrame = 10;
  stO.ulLastFrame = 20;
  stO.ulBandCount = 4;
  stO.ulStep = 40;
  ASSERT_TRUE(WRT_fn_bWriteVideoOverlays(m_szVideos + "w.BVF", {stO}));
  VID_fn_bReadVideoOverlays("w.avi");
  // The frame is black and as large as the surface, so green pixels can come only from the
  // overlay.
  const std::vector<uint8_t> a_ucFrame = WRT_fn_aDibFlat(64, 48, 0, 24);
  stVideoOverlay &st = g_a_stVideoOverlays[0];
  // Frame 10 is outside the range: nothing.
  stVideoDc stDc = fn_stSurface(64, 48, 0);
  VID_fn_vDrawVideoOverlays(stDc, a_ucFrame.data(), a_ucFrame.size(), 10);
  EXPECT_EQ(std::count(g_a_ulSurface.begin(), g_a_ulSurface.end(), 0u), 64 * 48);
  EXPECT_EQ(st.lWipeProgress, 0);
  // Frame 11: the wipe starts; its progress grows by the step until it passes the width.
  int32_t lSteps = 0;
  // The limit of ten draws keeps the loop from running forever if the wipe never completes.
  while (!st.bShown && lSteps < 10) {
    VID_fn_vDrawVideoOverlays(stDc, a_ucFrame.data(), a_ucFrame.size(), 11);
    ++lSteps;
  }
  EXPECT_EQ(lSteps, 3); // progress 0, 40, 80 > 64
  EXPECT_EQ(st.lWipeProgress, 0);
  // Half-way through a wipe the bands cover part of the area, from both sides in turn.
  stDc = fn_stSurface(64, 48, 0);
  // Four bands over 48 rows are 12 rows each: rows 36 to 47 fill from the left, rows 24 to 35 from
  // the right. At progress 32 each row is half covered, giving 32 * 48 green pixels. This direct
  // call must leave the overlay marked as shown, since the draw at frame 19 relies on it.
  VID_fn_lDrawOverlayWipe(stDc, {0, 0, 64, 48}, 32, "IBB", 4, st);
  const size_t ulGreen = size_t(std::count(g_a_ulSurface.begin(), g_a_ulSurface.end(), 0x00FF00u));
  EXPECT_EQ(ulGreen, size_t(32 * 48));
  EXPECT_EQ(g_a_ulSurface[47 * 64 + 0], 0x00FF00u); // bottom band from the left
  EXPECT_EQ(g_a_ulSurface[47 * 64 + 63], 0u);
  EXPECT_EQ(g_a_ulSurface[35 * 64 + 63], 0x00FF00u); // the next band from the right
  // Shown: drawn still inside the range; frame 20 starts the wipe out.
  stDc = fn_stSurface(64, 48, 0);
  VID_fn_vDrawVideoOverlays(stDc, a_ucFrame.data(), a_ucFrame.size(), 19);
  EXPECT_EQ(std::count(g_a_ulSurface.begin(), g_a_ulSurface.end(), 0x00FF00u), 64 * 48);
  VID_fn_vDrawVideoOverlays(stDc, a_ucFrame.data(), a_ucFrame.size(), 20);
  EXPECT_EQ(st.bShown, 1);
  EXPECT_EQ(st.lWipeProgress, 40);
  VID_fn_vDrawVideoOverlays(stDc, a_ucFrame.data(), a_ucFrame.size(), 21);
  VID_fn_vDrawVideoOverlays(stDc, a_ucFrame.data(), a_ucFrame.size(), 22);
  // The way out takes three draws like the way in: progress 40, then 80, then past the width of 64
  // and hidden.
  EXPECT_EQ(st.bShown, 0);
  VID_fn_vFreeVideoOverlays();
}

// A first letter N brings in the mask, while the pairs starting with B give results that ignore it
// although one is set. The second letter chooses how the picture is combined: B by OR, W by AND.
// The grey target tells the two apart: 0x808080 OR 0x00FF00 is 0x80FF80, AND is 0x008000.
TEST_F(VideoTest, MasksAndKeysCombineByTheModeLetters) {
  stVideoOverlay stO{};
  std::vector<uint8_t> a_ucPicture = WRT_fn_aDibFlat(4, 4, 0x00FF00, 24);
  std::vector<uint8_t> a_ucMask = WRT_fn_aDibFlat(4, 4, 0x000000, 24);
  // The overlay only borrows the memory of the two vectors, so they must outlive the draws.
  stO.p_ucPicture = a_ucPicture.data();
  stO.ulPictureSize = uint32_t(a_ucPicture.size());
  stO.p_ucMask = a_ucMask.data();
  stO.ulMaskSize = uint32_t(a_ucMask.size());
  struct {
    const char *szMode;
    uint32_t ulResult;
  } a_stCases[] = {
      {"NB", 0x00FF00}, // black mask AND, then picture OR
      {"NW", 0x00FF00}, // NOT mask OR dest = white, then picture AND
      {"BB", 0x80FF80}, // picture OR dest
      {"BW", 0x008000}, // picture AND dest
  };
  for (const auto &c : a_stCases) {
    stVideoDc stDc = fn_stSurface(4, 4, 0x808080);
    VID_fn_vStretchPicture(stDc, {0, 0, 4, 4}, stO, c.szMode);
    EXPECT_EQ(g_a_ulSurface[5], c.ulResult) << c.szMode;
  }
  stVideoRect stOut;
  // Each edge is scaled by itself and truncated: 319 * 160 / 320 = 159.5 gives 159, and 239 * 100
  // / 240 = 99.6 gives 99.
  VID_fn_vScaleRect320x240({32, 24, 319, 239}, &stOut, 160, 100);
  EXPECT_EQ(stOut.lLeft, 16);
  EXPECT_EQ(stOut.lTop, 10);
  EXPECT_EQ(stOut.lRight, 159);
  EXPECT_EQ(stOut.lBottom, 99);
}

TEST_F(VideoTest, SinglePicturesThroughTheBoard) {
  g_hDisplaySemaphore = PLT_fn_p_stCreateSemaphore("SEM_AFFICHAGE", 1, 1);
  PLT_fn_vEnableVirtualClock(true);
  // Green and red arrive as 5-6-5 board pixels, and background 1 turns the rest of the screen
  // white. The 16-bit picture is not drawn: its corner stays black instead of blue, but its 250 ms
  // still pass.
  struct {
    int32_t lBits;
    uint32_t ulColour;
    uint8_t ucBackground;
    uint16_t uwPixel;   // at (0, 0)
    uint16_t uwOutside; // past the picture
  } a_stCases[] = {{24, 0x00FF00, 0, 0x07E0, 0x0000}, {8, 0xFF0000, 1, 0xF800, 0xFFFF}, {16, 0x0000FF, 0, 0, 0}};
  for (const auto &c : a_stCases) {
    ASSERT_TRUE(WRT_fn_bWriteSinglePicture(m_szVideos + "pic.Bbm", 250, c.ucBackground,
                                           WRT_fn_aDibFlat(4, 4, c.ulColour, c.lBits)));
    const uint32_t ulBefore = PLT_fn_ulGetMilliseconds();
    VID_fn_vShowPictureGlide("pic.Bbm", 0, 1);
    EXPECT_GE(PLT_fn_ulGetMilliseconds() - ulBefore, 250u) << c.lBits;
    BRD_fn_vFlush();
    const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferFront);
    EXPECT_EQ(p_uw[0], c.uwPixel) << c.lBits;
    EXPECT_EQ(p_uw[10], c.uwOutside) << c.lBits;
    // The display semaphore is free again.
    ASSERT_EQ(PLT_fn_ulWaitSemaphore(g_hDisplaySemaphore, 0), PLT_C_ulWaitObject0) << c.lBits;
    // The wait with timeout 0 took the semaphore it was testing, so it is given back before the
    // next picture is shown.
    PLT_fn_bReleaseSemaphore(g_hDisplaySemaphore, 1);
  }
  // Duration 0: drawn and released at once.
  ASSERT_TRUE(WRT_fn_bWriteSinglePicture(m_szVideos + "pic.Bbm", 0, 0, WRT_fn_aDibFlat(4, 4, 0xFFFFFF, 24)));
  const uint32_t ulBefore = PLT_fn_ulGetMilliseconds();
  VID_fn_vShowPictureGlide("pic.Bbm", 0, 2);
  // Exact equality can be asked for because the virtual clock is on.
  EXPECT_EQ(PLT_fn_ulGetMilliseconds(), ulBefore);
  PLT_fn_vDestroySemaphore(g_hDisplaySemaphore);
  // The global is cleared so that no later code finds the destroyed semaphore.
  g_hDisplaySemaphore = nullptr;
}

TEST_F(VideoTest, SinglePictureIntoTheWindowIsCentred) {
  PLT_fn_vEnableVirtualClock(true);
  ASSERT_TRUE(WRT_fn_bWriteSinglePicture(m_szVideos + "pic.Bbm", 20, 1, WRT_fn_aDibFlat(40, 20, 0x0000FF, 24)));
  VID_fn_vShowPictureGdi("pic.Bbm", 1);
  const stVideoDc stDc = VID_fn_stWindowDc();
  EXPECT_EQ(stDc.p_ulPixels[0], 0xFFFFFFu);
  EXPECT_EQ(stDc.p_ulPixels[240 * 640 + 320], 0x0000FFu);
  EXPECT_EQ(stDc.p_ulPixels[(240 - 11) * 640 + 320], 0xFFFFFFu);
  // Centred in 640x480, the 40x20 picture covers columns 300 to 339 and rows 230 to 249. This is
  // its first pixel, and the check before it reads row 229, just above.
  EXPECT_EQ(stDc.p_ulPixels[(240 - 10) * 640 + 300], 0x0000FFu);
}

TEST_F(VideoTest, DamagedDibsAreNotDrawn) {
  std::vector<uint8_t> a_uc = WRT_fn_aDibFlat(4, 4, 0xFFFFFF, 8);
  stDibView stView;
  ASSERT_TRUE(fn_bDibView(a_uc.data(), a_uc.size(), &stView));
  EXPECT_FALSE(fn_bDibView(a_uc.data(), a_uc.size() - 1, &stView)); // rows past the blob
  // Each kind of damage is done to a new copy of the good picture, so a refusal can have only that
  // one cause.
  std::vector<uint8_t> a_ucWide = a_uc;
  a_ucWide[4] = 0xFF; // width 255: rows past the blob
  EXPECT_FALSE(fn_bDibView(a_ucWide.data(), a_ucWide.size(), &stView));
  std::vector<uint8_t> a_ucColours = a_uc;
  // Byte 33 is the second byte of the little-endian colour count, so 0x10 there means 0x1000.
  // Unlike the other damage, this is corrected and the view is still given.
  a_ucColours[33] = 0x10; // 4096 colours: cut to 256
  ASSERT_TRUE(fn_bDibView(a_ucColours.data(), a_ucColours.size(), &stView));
  EXPECT_EQ(stView.ulColours, 256u);
  std::vector<uint8_t> a_ucHeader = a_uc;
  a_ucHeader[0] = 0xF0;
  a_ucHeader[1] = 0xFF; // header beyond the blob
  EXPECT_FALSE(fn_bDibView(a_ucHeader.data(), a_ucHeader.size(), &stView));
}
