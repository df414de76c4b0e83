// Cockpit pictures: the bank read from files the writer makes (and refused when damaged),
// the runs drawn into the colour and depth buffers, the state machine across frames and
// views, the band mask, and the authoring helpers.
#include "hud_fixture.h"

#include <vector>

#include "core/settings.h"
#include "overlay/cockpit.h"
#include "render/weather.h"
#include "overlay/race_screens.h"
#include "race/race_pending.h"
#include "race/views.h"
#include "render/car_draw.h"
#include "render/viewport.h"
#include "tools/writers/cockpit_writer.h"
#include "tools/writers/settings_writer.h"

namespace {

// Each test writes a bank into the fixture's install folder and then loads it with
// COCK_fn_vReadCockpitBank, which fills the globals g_a_stCockpits and g_lNbCockpits that the
// drawing tests use.
class Cockpit : public HudTest {
protected:
  // The reader takes no path argument, so the writer has to put the bank exactly where the game
  // looks for it under m_szInstall.
  std::string fn_szBankPath() const { return WRT_fn_szDataPath(m_szInstall, C_szCockpitBank, eDataKindVoitures); }
  // A 4 x 3 picture: row 0 transparent but its last pixel, then red to the middle of row 1
  // and blue to the end.
  static stWrtCockpit fn_stSmall(uint32_t ulCut) {
    const uint16_t T = C_uwWrtCockpitClear, R = 0xF800, B = 0x001F;
    // Runs ignore row ends: the red one covers the last pixel of row 0 and the first two of row 1.
    // ulCut is the only thing that varies between callers.
    return WRT_fn_stCockpitFromPixels("Small", ulCut, 4, 3, {T, T, T, R, R, R, B, B, B, B, B, B});
  }
  // The viewports and the cockpit state are globals, so a test that relies on them calls this
  // first to start from a full 640 x 480 view with no picture remembered.
  void fn_vOpenViewport() {
    fn_vInitViewports(640, 480);
    fn_vResetViewports(640, 480);
    fn_vSelectViewport(0);
    g_stCockpitState = {1, nullptr, -1, 0, 0};
  }
};

TEST_F(Cockpit, BankReadsEveryCockpitUntilTheEndTag) {
  ASSERT_TRUE(WRT_fn_bWriteCockpitBank(fn_szBankPath(), {fn_stSmall(2), WRT_fn_stSampleCockpit("Arvel", 0x1234)}));
  COCK_fn_vReadCockpitBank();
  ASSERT_EQ(g_lNbCockpits, 2);
  // The bank holds "Small", so this also checks that the lookup ignores case.
  const stCockpitEntry *p = COCK_fn_p_stFindCockpit("SMALL");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ulCut, 2u);
  EXPECT_EQ(p->stPicture.lWidth, 4);
  EXPECT_EQ(p->stPicture.lHeight, 3);
  // The words come in pairs, a colour and then a pixel count. The counts 3 + 3 + 6 add up to 12,
  // the whole 4 x 3 picture, and transparent pixels are a run of 0xF81F.
  const std::vector<uint16_t> a_uwRuns(p->stPicture.p_uwRuns, p->stPicture.p_uwRuns + p->stPicture.lRunWords);
  EXPECT_EQ(a_uwRuns, (std::vector<uint16_t>{0xF81F, 3, 0xF800, 3, 0x001F, 6}));
  EXPECT_EQ(COCK_fn_p_stFindCockpit("Arvel")->stPicture.lWidth, 640);
  EXPECT_EQ(COCK_fn_p_stFindCockpit("none"), nullptr);
}

TEST_F(Cockpit, DamagedBanksAreFileErrors) {
  struct stCase {
    const char *szName;
    std::vector<stWrtCockpit> a_st;
    std::string szEnd;
    const char *szError;
  };
  stWrtCockpit stWide = fn_stSmall(0);
  // One more than the 640 pixels that the sample cockpit uses.
  stWide.ulWidth = 641;
  stWrtCockpit stLongRuns = fn_stSmall(0);
  stLongRuns.a_uwRuns.push_back(0x1234);
  // The existing runs already fill all 12 pixels, so this one would bring the total to 52.
  stLongRuns.a_uwRuns.push_back(40); // past the picture's last pixel
  // A cut of 4 against a height of 3.
  stWrtCockpit stCut = fn_stSmall(4);
  const stCase a_stCases[] = {
      {"no end tag", {fn_stSmall(0)}, "ENDX", "Integrity error in binary for cockpits."},
      {"wider than the screen", {stWide}, "ENDC", "cock.b"},
      {"runs past the picture", {stLongRuns}, "ENDC", "cock.b"},
      {"cut taller than the picture", {stCut}, "ENDC", "cock.b"},
  };
  for (const stCase &c : a_stCases) {
    ASSERT_TRUE(WRT_fn_bWriteCockpitBank(fn_szBankPath(), c.a_st, c.szEnd));
    // EXPECT_DEATH runs the read in a child process, so a fatal error there leaves this process
    // alive to write and try the next bank.
    EXPECT_DEATH(COCK_fn_vReadCockpitBank(), c.szError) << c.szName;
  }
  std::vector<stWrtCockpit> a_stMany(31, fn_stSmall(0));
  ASSERT_TRUE(WRT_fn_bWriteCockpitBank(fn_szBankPath(), a_stMany));
  EXPECT_DEATH(COCK_fn_vReadCockpitBank(), "cock.b") << "at most 30 cockpits";
}

TEST_F(Cockpit, OpaquePixelsGetTheirColourAndDepthZeroTransparentOnesAreUntouched) {
  ASSERT_TRUE(WRT_fn_bWriteCockpitBank(fn_szBankPath(), {fn_stSmall(0)}));
  COCK_fn_vReadCockpitBank();
  // The depth starts at a value other than 0, so a pixel the drawing skipped can be told from one
  // it wrote.
  grBufferClear(0x00000000, 0, 0x7777);
  COCK_fn_vDrawCockpit(&g_a_stCockpits[0].stPicture, 100);
  const uint16_t *p_uwColour = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  const uint16_t *p_uwDepth = BRD_fn_p_uwBuffer(BRD_eBufferDepth);
  const uint16_t a_uwColour[3][4] = {
      {0, 0, 0, 0xF800}, {0xF800, 0xF800, 0x001F, 0x001F}, {0x001F, 0x001F, 0x001F, 0x001F}};
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      // The second argument of the draw is the bottom line, included: three rows ending at 100
      // start at 98.
      const size_t i = size_t(98 + y) * BRD_C_lWidth + size_t(x);
      EXPECT_EQ(p_uwColour[i], a_uwColour[y][x]) << x << "," << y;
      // A 0 in the expected table marks a transparent pixel, whose depth must still be the cleared
      // 0x7777.
      EXPECT_EQ(p_uwDepth[i], a_uwColour[y][x] ? 0 : 0x7777) << x << "," << y;
    }
  EXPECT_EQ(p_uwColour[size_t(101) * BRD_C_lWidth], 0) << "nothing below the bottom line";
}

TEST_F(Cockpit, StateMachineDrawsTwiceOnEnteringAndRestoresTheViewportOnLeaving) {
  ASSERT_TRUE(WRT_fn_bWriteCockpitBank(fn_szBankPath(), {fn_stSmall(2), fn_stSmall(0)}));
  COCK_fn_vReadCockpitBank();
  fn_vOpenViewport();
  const int32_t lFull = g_a_stViewports[fn_lCurrentViewportId()].lClipBottom;
  const stCockpit *p_stA = &g_a_stCockpits[0].stPicture, *p_stB = &g_a_stCockpits[1].stPicture;
  struct stStep {
    int32_t lViewType;
    const stCockpit *p_stPicture;
    bool bDraws;
    // The first picture has a cut of 2, which raises the bottom by two lines while it is shown;
    // the second has 0, so switching to it brings the full height back. The switch counts as a new
    // entry and draws twice again.
    int32_t lBottom; // viewport bottom after the call
  } a_stSteps[] = {
      {1, p_stA, false, lFull},     {3, p_stA, true, lFull - 2},  {3, p_stA, true, lFull - 2},
      {3, p_stA, false, lFull - 2}, {3, p_stA, false, lFull - 2}, {3, p_stB, true, lFull},
      {3, p_stB, true, lFull},      {1, p_stB, false, lFull},     {1, p_stB, false, lFull},
  };
  int32_t k = 0;
  for (const stStep &s : a_stSteps) {
    Table_Joueurs[0].lViewType = s.lViewType;
    // Emptied before each call so that the lock count below belongs to this step alone.
    BRD_fn_vTraceClear();
    const int32_t lSaved = COCK_fn_lUpdateCockpit(s.p_stPicture, static_cast<int32_t>(s.p_stPicture == p_stA ? 2 : 0));
    EXPECT_EQ(BRD_fn_ulTraceCount("grLfbLock") > 0, s.bDraws) << "step " << k;
    EXPECT_EQ(g_a_stViewports[fn_lCurrentViewportId()].lClipBottom, s.lBottom) << "step " << k;
    // The next selection of the viewport draws into the new window.
    fn_vSelectViewport(fn_lCurrentViewportId());
    EXPECT_EQ(g_lWindowBottom, s.lBottom) << "step " << k;
    // The saved bottom is the original one even at step 5, where the viewport was still shortened
    // by the first picture. Saving the current value there would lose two lines for good.
    if (k >= 1) { EXPECT_EQ(lSaved, lFull) << "step " << k; }
    ++k;
  }
  // Having no picture at all gives -1 and puts the state back to 1 with nothing shown.
  EXPECT_EQ(COCK_fn_lUpdateCockpit(nullptr, 0), -1);
  EXPECT_EQ(g_stCockpitState.lState, 1);
  EXPECT_EQ(g_stCockpitState.bShown, 0);
}

TEST_F(Cockpit, BandMaskKeepsThePictureAndClearsAroundIt) {
  ASSERT_TRUE(WRT_fn_bWriteCockpitBank(fn_szBankPath(), {fn_stSmall(0)}));
  COCK_fn_vReadCockpitBank();
  fn_vOpenViewport();
  // White to begin with, so a black pixel further down proves that the mask cleared it.
  grBufferClear(0x00FFFFFF, 0, 0x1000);
  COCK_fn_vDrawCockpit(&g_a_stCockpits[0].stPicture, 479);
  g_ulClearColour = 0x00000000;
  COCK_fn_vMaskCockpitArea(3, 0, 479);
  BRD_fn_vFlush();
  const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  EXPECT_EQ(p_uw[size_t(400) * BRD_C_lWidth + 10], 0) << "above the picture: cleared";
  // With the bottom line at 479 the picture's row 0 lies on 477, where only x = 3 is opaque.
  EXPECT_EQ(p_uw[size_t(477) * BRD_C_lWidth + 3], 0xF800) << "the picture stays";
  EXPECT_EQ(p_uw[size_t(477) * BRD_C_lWidth + 1], 0) << "its transparent pixels are cleared";
}

TEST_F(Cockpit, AuthoringMaskAndTopRow) {
  std::string szError;
  // A zero in the mask keeps the pixel and any other value, here 9, turns it into the transparent
  // colour.
  EXPECT_EQ(WRT_fn_aApplyCockpitMask({1, 2, 3}, {0, 9, 0}, &szError), (std::vector<uint16_t>{1, 0xF81F, 3}));
  EXPECT_TRUE(WRT_fn_aApplyCockpitMask({1, 2}, {0, 0, 0}, &szError).empty());
  EXPECT_EQ(szError, "Cockpit width != mask width");
  // A source pixel that already has the transparent colour is refused, even where the mask keeps
  // it, since it would vanish when drawn.
  EXPECT_TRUE(WRT_fn_aApplyCockpitMask({0xF81F}, {0}, &szError).empty());
  EXPECT_EQ(szError, "Purple used in this cockpit.");
  const uint8_t a_ucMask[4 * 3] = {0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0};
  // The only nonzero byte is at index 5, and 5 / 4 gives row 1.
  EXPECT_EQ(COCK_fn_lFindTopRow(a_ucMask, 4, 3), 1);
}

} // namespace
