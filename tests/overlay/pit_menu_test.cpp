// Pit menu: key sequences against the menu's lines, fuel and tyres; opening and closing;
// the choice the pit stop reads.
#include "screens_fixture.h"

#include "render/machines/pc/voodoo/glide_device.h"
#include "sim/setup.h"

namespace {

// Scan codes, used as indexes into g_a_ucKeyState; the arrow keys carry the extended bit 0x80.
constexpr uint8_t C_ucBack = 0x0E, C_ucUp = 0xC8, C_ucDown = 0xD0, C_ucLeft = 0xCB, C_ucRight = 0xCD;

// Each test starts with car 0's menu already open, so a test that wants a fresh one must reset
// before opening again.
class PitMenu : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    HAB_fn_vInitRaceScreens();
    // 16.16 fixed point; the litres expected in the key sequences count from this 30.
    g_aa_stSetupPages[0][1].rFuel = 30 * C_rOne;
    g_stPitMenuKeys = {1, -1, 0, 0, 0};
    // The count outlives HAB_fn_vResetPitMenus and the third opening looks different, so zeroing
    // it makes the opening below the first.
    g_lPitMenuOpenings = 0;
    g_lViewType = 1;
    ASSERT_EQ(HAB_fn_lOpenPitMenu(0), 0);
  }
  // Holds a key (0 none) for a number of frames, each a menu frame.
  void fn_vHold(uint8_t ucKey, int32_t lFrames) {
    for (int32_t i = 0; i < lFrames; ++i) {
      // Clearing the whole table first leaves at most one key down, and makes a hold of key 0 a
      // release.
      for (auto &uc : g_a_ucKeyState) uc = 0;
      if (ucKey) g_a_ucKeyState[ucKey] = 1;
      g_ucLastKey = ucKey;
      fn_vFrame();
      HAB_fn_vUpdatePitMenus(1);
    }
  }
  static int32_t fn_lLitres() { return g_a_stPitMenu[0].lFuel >> 16; }
};

TEST_F(PitMenu, KeySequences) {
  struct stPress {
    uint8_t ucKey;
    int32_t lFrames;
  };
  struct stCase {
    const char *szName;
    std::vector<stPress> a_stKeys;
    // lState 1 is the fuel line, 2 the tyre line, 3 a validated menu; lTyre 5 is no tyre. Right
    // held for 90 frames steps once to 31, waits until frame 60, then repeats 30 / 5 = 6 times by
    // 5 litres, giving 61. Left held as long would pass zero and stops at 0.
    int32_t lState, lLitres, lTyre;
  } a_stCases[] = {
      {"right once", {{C_ucRight, 1}, {0, 1}}, 1, 31, 0},
      {"right held 1 s: nothing more", {{C_ucRight, 60}}, 1, 31, 0},
      {"right held 1.5 s: +5 a repeat every 5 frames", {{C_ucRight, 90}}, 1, 31 + 5 * 6, 0},
      {"right held long: never above 120", {{C_ucRight, 60 * 15}}, 1, 120, 0},
      {"left held 1.5 s: -10 a repeat", {{C_ucLeft, 90}}, 1, 0, 0},
      {"left twice needs a release", {{C_ucLeft, 1}, {C_ucLeft, 1}, {0, 1}, {C_ucLeft, 1}}, 1, 28, 0},
      {"down, left on tyre A: no tyre", {{C_ucDown, 1}, {0, 1}, {C_ucLeft, 1}, {0, 1}}, 2, 30, 5},
      {"down, right twice", {{C_ucDown, 1}, {0, 1}, {C_ucRight, 1}, {0, 1}, {C_ucRight, 1}, {0, 1}}, 2, 30, 2},
      {"up goes to the tyres and back",
       {{C_ucUp, 1}, {0, 1}, {C_ucRight, 1}, {0, 1}, {C_ucUp, 1}, {0, 1}, {C_ucRight, 1}, {0, 1}},
       1,
       31,
       1},
      {"backspace validates; shown until faded out", {{0, 30}, {C_ucBack, 1}, {0, 1}}, 3, 30, 0},
  };
  for (const stCase &c : a_stCases) {
    // Without the reset the opening below would answer -1, as a menu is still open from before.
    HAB_fn_vResetPitMenus();
    g_stPitMenuKeys = {1, -1, 0, 0, 0};
    ASSERT_EQ(HAB_fn_lOpenPitMenu(0), 0) << c.szName;
    for (const stPress &p : c.a_stKeys) fn_vHold(p.ucKey, p.lFrames);
    EXPECT_EQ(g_a_stPitMenu[0].lState, c.lState) << c.szName;
    EXPECT_EQ(fn_lLitres(), c.lLitres) << c.szName;
    EXPECT_EQ(g_a_stPitMenu[0].lTyre, c.lTyre) << c.szName;
    if (c.lState == 1) {
      char szValue[16];
      std::snprintf(szValue, sizeof szValue, "%d", (int)c.lLitres);
      EXPECT_STREQ(fn_szText("Xst_MenuPit_PetrolValue"), szValue) << c.szName;
    }
  }
}

TEST_F(PitMenu, ValidationClearsWhatIsNotWantedAndTheMenuClosesOnceFaded) {
  struct stCase {
    // No litres means no refuelling, and tyre 4 or 5 means no tyre change, each without affecting
    // the other.
    int32_t lLitres, lTyre, lRefuel, lChange;
  } a_stCases[] = {{0, 1, 0, 1}, {20, 4, 1, 0}, {20, 5, 1, 0}, {20, 3, 1, 1}};
  for (const stCase &c : a_stCases) {
    HAB_fn_vResetPitMenus();
    ASSERT_EQ(HAB_fn_lOpenPitMenu(0), 0);
    EXPECT_EQ(g_a_lCarParamPanelOn[0], 0) << "the instrument panel hides under the menu";
    EXPECT_EQ(HAB_fn_bCanOpenPitMenu(0), 0);
    EXPECT_EQ(HAB_fn_lOpenPitMenu(0), -1) << "already open";
    g_a_stPitMenu[0].lFuel = c.lLitres * C_rOne;
    g_a_stPitMenu[0].lTyre = c.lTyre;
    // Leaves the menu in state 3, as backspace does, so the choice is read while the menu is still
    // fading out.
    HAB_fn_vClosePitMenu(0);
    stPitMenu stChoice{};
    HAB_fn_vGetPitMenuChoice(0, &stChoice);
    EXPECT_EQ(stChoice.lRefuel, c.lRefuel);
    EXPECT_EQ(stChoice.lChangeTyres, c.lChange);
    EXPECT_EQ(stChoice.lState, 3);
    fn_vHold(0, 120);
    EXPECT_EQ(g_a_stPitMenu[0].lState, 0) << "closed once faded out";
    EXPECT_EQ(g_a_lCarParamPanelOn[0], 1);
  }
}

TEST_F(PitMenu, ComputerCarsAndCarsWithoutViewport) {
  stPitMenu stChoice{};
  // Marker values: for a car without a menu the call fills in refuel, change, fuel and tyre, and
  // must leave these two fields alone.
  stChoice.lState = 7;
  stChoice.lCompetitor = 9;
  HAB_fn_vGetPitMenuChoice(3, &stChoice);
  EXPECT_EQ(stChoice.lRefuel, 1);
  EXPECT_EQ(stChoice.lChangeTyres, 1);
  EXPECT_EQ(stChoice.lFuel, 100 * C_rOne);
  EXPECT_EQ(stChoice.lTyre, 2);
  EXPECT_EQ(stChoice.lState, 7) << "left as it was";
  EXPECT_EQ(stChoice.lCompetitor, 9);
  EXPECT_EQ(HAB_fn_lOpenPitMenu(3), -1) << "no viewport follows that car";
  EXPECT_EQ(HAB_fn_bCanOpenPitMenu(3), 0);
  // The menu's texts name the car.
  EXPECT_STREQ(fn_szText("Xst_MenuPit_PiloteName"), "RACERA");
  EXPECT_STREQ(fn_szText("Xst_MenuPit_CarNumber"), "1");
  EXPECT_STREQ(fn_szText("Xst_MenuPit_PetrolValue"), "30");
}

TEST_F(PitMenu, EveryThirdOpeningWipesTheWindow) {
  const int32_t lWin = HAB_fn_lFindFade("Fad_MenuPit_Win"), lBox = HAB_fn_lFindFade("Fad_MenuPit_Box");
  std::vector<int32_t> a_lWin, a_lBox;
  // The fixture opened once; close and reopen three more times.
  for (int32_t k = 0; k < 3; ++k) {
    // Reads opening k + 1 before replacing it, so the third reading is the one where window and
    // box swap fades; the fourth opening is not read.
    a_lWin.push_back(HAB_fn_lGetFadeState(lWin, 0));
    a_lBox.push_back(HAB_fn_lGetFadeState(lBox, 0));
    HAB_fn_vResetPitMenus();
    HAB_fn_lOpenPitMenu(0);
  }
  EXPECT_EQ(a_lWin, (std::vector<int32_t>{C_lFadeHold, C_lFadeHold, C_lFadeInHold}));
  EXPECT_EQ(a_lBox, (std::vector<int32_t>{C_lFadeInHold, C_lFadeInHold, C_lFadeHold}));
}

// The menu gives the clip window back as the whole open screen, whatever its size.
TEST_F(PitMenu, TheMenuGivesTheWholeScreenBackToTheClipWindow) {
  fn_vOpenGlideWindow(GR_RESOLUTION_800x600, GR_REFRESH_60Hz);
  BRD_fn_vTraceClear();
  // One keyless frame of the menu SetUp left open; with the trace just cleared, the clip window
  // found comes from this frame.
  fn_vHold(0, 1);
  const std::vector<int64_t> a_llLarge = fn_a_llLastClipWindow();
  fn_vOpenGlideWindow(GR_RESOLUTION_640x480, GR_REFRESH_60Hz);
  EXPECT_EQ(a_llLarge, (std::vector<int64_t>{0, 0, 800, 600}));
}

} // namespace
