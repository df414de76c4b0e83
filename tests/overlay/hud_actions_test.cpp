// Overlay actions of "habi.bin": reading (which definition is taken, damaged files),
// placing, key toggles with their one-second fades, the version and frame-rate captions.
#include "hud_fixture.h"

#include "core/shell.h"
#include "core/shell_util.h"
#include "core/typedcodes.h"
#include "race/race_pending.h"
#include "render/machines/pc/voodoo/glide_device.h"

namespace {

constexpr uint8_t C_ucCtrl = 29, C_ucV = 47, C_ucB = 48;

class HudActions : public HudTest {
protected:
  void SetUp() override {
    HudTest::SetUp();
    HAB_fn_vInitOverlayActions();
    g_ucRaceMode = 0;
    g_ucGraphicsMode = 4;
    g_ulRaceOptions = 0;
    g_bShowVersionCaption = 0;
    g_bSplitScreen = 0;
    g_lNbActionPlayers = 1;
    g_lActionGraphicsMode = 4;
    Table_Joueurs[0].lFollowed = 0;
    Table_Joueurs[1].lFollowed = 1;
    for (auto &uc : g_a_ucKeyState) uc = 0;
  }
  void TearDown() override {
    for (auto &uc : g_a_ucKeyState) uc = 0;
    g_ucRaceMode = 0;
    HudTest::TearDown();
  }
  int32_t fn_lRead(const std::vector<stWrtHabAction> &a_st, bool bEnd = true) {
    const std::vector<uint8_t> a_uc = WRT_fn_aHabiLines(a_st, bEnd);
    return HAB_fn_lReadOverlayActionLines((const char *)a_uc.data(), a_uc.size());
  }
  // One frame of the view of a competitor with the given keys held.
  void fn_vFrame(int32_t lCompetitor, std::initializer_list<uint8_t> a_ucKeys, int32_t lDelta = 65536 / 4) {
    for (auto &uc : g_a_ucKeyState) uc = 0;
    for (uint8_t uc : a_ucKeys) g_a_ucKeyState[uc] = 1;
    g_lDeltaTime = lDelta;
    HAB_fn_vUpdateOverlayActions(lCompetitor);
    g_lCurrentOverlayAction = C_lNoOverlayAction;
  }
};

stWrtHabAction A(const std::string &szLine1, const std::string &szKeys = "/0 /1", const std::string &szTexts = "-",
                 const std::string &szOptions = "") {
  stWrtHabAction st;
  st.szLine1 = szLine1;
  st.szKeys = szKeys;
  st.szTexts = szTexts;
  st.szOptions = szOptions;
  return st;
}

TEST_F(HudActions, WhichDefinitionIsTaken) {
  g_ulRaceOptions = 0x1F;
  const int32_t lHighest = fn_lRead({
      A("0 0 0 typo018 4 0 -1 0 100 200", "/0 Ctrl V", "Version Version_fr"), // generic, replaced below
      A("0 0 0 typo012 0 0 4 0 30 40", "/0 Ctrl B", "Mode Mode_fr"),          // for this graphics mode: wins
      A("1 13 1 nulle 0 -1 4 0 5 6"),                                         // pixels, first one
      A("1 13 1 nulle 0 0 4 0 7 8"),                                          // pixels again: ignored
      A("2 14 2 typo012 0 0 3 0 9 9"),                                        // another graphics mode
      A("3 15 3 typo012 0 0 -1 2 9 9"),                                       // two human players only
      A("4 rasters 4 typo012 0 0 -1 1 9 9", "/0 F1"),                         // one player, per player
      A("5 0 5 typo012 0 0 -1 0 9 9", "/0 F1", "-", "3 1f"),                  // off under these race options
      A("6 16 6 typo012 0 0 -1 0 9 9", "/0", "-", "a0 beef"),
  });
  EXPECT_EQ(lHighest, 6);
  EXPECT_TRUE(g_a_bActionPresent[0]);
  EXPECT_STREQ(g_a_stHabActions[0].szFont, "typo012");
  EXPECT_EQ(g_a_lActionX[0], 30);
  EXPECT_STREQ(g_a_stHabActions[0].szText, "Mode"); // English
  EXPECT_EQ(g_a_stHabActions[0].bScreenFraction, 0);
  EXPECT_EQ(g_a_a_lActionState[0][1], -1);
  EXPECT_EQ(g_a_a_lActionState[25][1], -1);
  EXPECT_EQ(g_a_lActionX[1], 5);
  EXPECT_EQ(g_a_lActionKind[1], C_lActionCircuit);
  EXPECT_FALSE(g_a_bActionPresent[2]);
  EXPECT_FALSE(g_a_bActionPresent[3]);
  EXPECT_TRUE(g_a_bActionPresent[4]);
  EXPECT_TRUE(g_a_bActionPerPlayer[4]);
  EXPECT_EQ(g_a_lActionKind[4], C_lActionRasters);
  EXPECT_FALSE(g_a_bActionPresent[5]);
  EXPECT_TRUE(g_a_bActionPresent[6]);
  EXPECT_EQ(g_a_lActionKind[6], C_lActionRasters);
  // Key groups: Ctrl B for action 0 (its generic keys were replaced), F1 for action 4 and
  // also for action 5, read but not present.
  ASSERT_EQ(g_a_lNbKeyGroups[0], 2);
  EXPECT_EQ(g_a_a_stKeyGroups[0][0].lNbKeys, 2);
  EXPECT_EQ(g_a_a_stKeyGroups[0][0].a_ucKeys[1], C_ucB);
  EXPECT_EQ(g_a_a_stKeyGroups[0][1].lNbActions, 2);
}

TEST_F(HudActions, TheLineWalkStopsAtTheEndOfItsBuffer) {
  // No end line and no terminator on the last byte: the walk ends with the buffer.
  std::vector<uint8_t> a_uc = WRT_fn_aHabiLines({A("0 0 0 typo018 0 -1 -1 0 10 20")}, false);
  const std::string szTail = "7 0 7 typo018 0 -1 -1 0 10 20";
  a_uc.insert(a_uc.end(), szTail.begin(), szTail.end());
  EXPECT_EQ(HAB_fn_lReadOverlayActionLines((const char *)a_uc.data(), a_uc.size()), 0);
  EXPECT_FALSE(g_a_bActionPresent[7]);
  EXPECT_EQ(HAB_fn_lReadOverlayActionLines((const char *)a_uc.data(), 0), -1);
  // Lines after the end line are not read.
  std::vector<uint8_t> a_ucEnd = WRT_fn_aHabiLines({A("0 0 0 typo018 0 -1 -1 0 10 20")});
  const std::vector<uint8_t> a_ucMore = WRT_fn_aHabiLines({A("1 0 1 typo018 0 -1 -1 0 10 20")});
  a_ucEnd.insert(a_ucEnd.end(), a_ucMore.begin(), a_ucMore.end());
  EXPECT_EQ(HAB_fn_lReadOverlayActionLines((const char *)a_ucEnd.data(), a_ucEnd.size()), 0);
}

TEST_F(HudActions, DamagedDefinitionsAreFatal) {
  struct stCase {
    const char *szWhat;
    std::vector<stWrtHabAction> a_stActions;
    const char *szMessage;
  } a_stCases[] = {
      {"nine fields", {A("0 0 0 typo018 0 0 -1 0 10")}, "READLIG"},
      {"action 31", {A("31 0 0 typo018 0 0 -1 0 10 20")}, "READLIG"},
      {"kind 17", {A("0 17 0 typo018 0 0 -1 0 10 20")}, "READLIG"},
      {"reference 40", {A("0 0 40 typo018 0 0 -1 0 10 20")}, "READLIG"},
      {"option word not hexadecimal", {A("0 0 0 typo018 0 0 -1 0 10 20", "/0", "-", "12 xyz")}, "READLIG"},
      {"unknown key", {A("0 0 0 typo018 0 0 -1 0 10 20", "/0 Ctrl Zorg")}, "Touche Zorg inconnue."},
      {"five keys", {A("0 0 0 typo018 0 0 -1 0 10 20", "/0 A B C D E")}, "READLIG"},
      {"references in a cycle",
       {A("0 0 1 typo018 0 0 -1 0 10 20"), A("1 0 2 typo018 0 0 -1 0 10 20"), A("2 0 0 typo018 0 0 -1 0 1 2")},
       "reference cycle"},
  };
  for (const stCase &c : a_stCases)
    EXPECT_EXIT(fn_lRead(c.a_stActions), ::testing::ExitedWithCode(1), c.szMessage) << c.szWhat;
  // An action cut after its first line.
  const std::string sz = "0 0 0 typo018 0 0 -1 0 10 20";
  std::vector<uint8_t> a_uc(sz.begin(), sz.end());
  a_uc.push_back(0);
  a_uc.push_back('0');
  a_uc.push_back(0);
  EXPECT_EXIT(HAB_fn_lReadOverlayActionLines((const char *)a_uc.data(), a_uc.size()), ::testing::ExitedWithCode(1),
              "READLIG");
}

TEST_F(HudActions, PlacingScalesFractionsAndFollowsReferences) {
  fn_vLoadSampleFonts();
  ASSERT_EQ(g_lScreenWidth, 640);
  ASSERT_TRUE(WRT_fn_bWriteHabi(m_szInstall, WRT_fn_aHabiLines({
                                                 A("0 0 0 typo018 4 0 -1 0 5000 2500"),
                                                 A("1 0 0 typo018 3 0 -1 0 100 -100"),
                                                 A("2 0 1 typo018 0 0 4 0 7 9"),
                                                 A("3 0 9 typo018 0 0 4 0 1 1"),
                                             })));
  HAB_fn_vLoadOverlayActions();
  EXPECT_EQ(g_a_lActionX[0], 320);
  EXPECT_EQ(g_a_lActionY[0], 120);
  EXPECT_EQ(g_a_stHabActions[0].lSize, 0); // level 4 at 640 x 480: full size
  EXPECT_EQ(g_a_stHabActions[1].lSize, 1); // level 3: half
  // 1 follows 0: (6, -4) + (320, 120); 2 follows 1 and its new place.
  EXPECT_EQ(g_a_lActionX[1], 326);
  EXPECT_EQ(g_a_lActionY[1], 116); // -100 / 10000 of 480 is -4 (integer division)
  EXPECT_EQ(g_a_lActionX[2], 333);
  EXPECT_EQ(g_a_lActionY[2], 125);
  // A reference to an action that is not there places on the screen.
  EXPECT_EQ(g_a_lActionX[3], 1);
  EXPECT_EQ(g_a_p_stActionFont[0], &g_p_stFonts[0]);
  int32_t lSize = -1;
  g_lScreenWidth = 320;
  g_lScreenHeight = 200;
  HAB_fn_vComputeActionSize(&lSize, 4);
  EXPECT_EQ(lSize, 1); // s = 37, five halvings
  g_lScreenWidth = 640;
  g_lScreenHeight = 480;
}

TEST_F(HudActions, KeysToggleOnceAndFadeOverASecond) {
  fn_lRead({A("0 0 0 typo018 0 0 4 1 10 20", "/0 Ctrl V /1 Ctrl B"),
            A("1 rasters_g 1 typo018 0 0 4 1 10 20", "/0 Ctrl V /1 Ctrl B"),
            A("2 0 2 typo018 0 0 4 0 10 20", "/0 F1")});
  for (int32_t a = 0; a < 3; ++a) g_a_stActionKinds[g_a_lActionKind[a]].p_fnSetup(a);
  EXPECT_EQ(g_a_a_stKeyGroups[0][0].lNbActions, 2);
  // Holding Ctrl V for many frames toggles both actions once: shown, fading in.
  for (int i = 0; i < 6; ++i) fn_vFrame(0, {C_ucCtrl, C_ucV});
  EXPECT_EQ(g_a_a_lActionState[0][0], -1);
  EXPECT_EQ(g_bRasterGraph, 1);
  EXPECT_EQ(g_a_stOverlayActionFade[0][0].lState, 0); // the fade-in ran its second
  // Ctrl alone does nothing; pressing V again toggles again: fading out, hidden after a second.
  fn_vFrame(0, {C_ucCtrl});
  fn_vFrame(0, {C_ucCtrl, C_ucV});
  EXPECT_EQ(g_bRasterGraph, 0);
  EXPECT_EQ(g_a_stOverlayActionFade[0][0].lState, 2);
  EXPECT_EQ(g_a_a_lActionState[0][0], -1);
  fn_vFrame(0, {}); // 0.5 s
  fn_vFrame(0, {}); // 0.75 s
  EXPECT_EQ(g_a_a_lActionState[0][0], -1);
  fn_vFrame(0, {}); // 1.0 s
  fn_vFrame(0, {});
  EXPECT_EQ(g_a_a_lActionState[0][0], 0);
  // The second player's keys do nothing in the first player's view.
  fn_vFrame(0, {C_ucCtrl, C_ucB});
  EXPECT_EQ(g_a_a_lActionState[0][0], 0);
}

TEST_F(HudActions, SharedVersionCaptionToggledFromAnotherCarShowsForFourSeconds) {
  fn_lRead({A("2 0 2 typo018 0 0 4 0 10 20", "/0 F1")});
  Table_Joueurs[0].lFollowed = 3;
  fn_vFrame(3, {59}, 65536);
  // Competitor 0's state runs for 4 s from the toggle (one frame of it already counted down).
  EXPECT_EQ(g_a_a_lActionState[0][2], 0x40000 - 65536);
  EXPECT_EQ(g_a_a_lActionState[3][2], -1);
  for (int i = 0; i < 3; ++i) fn_vFrame(3, {}, 65536);
  EXPECT_EQ(g_a_a_lActionState[0][2], 0);
  // Toggled from competitor 0 it stays shown.
  Table_Joueurs[0].lFollowed = 0;
  fn_vFrame(0, {59}, 65536);
  for (int i = 0; i < 6; ++i) fn_vFrame(0, {}, 65536);
  EXPECT_EQ(g_a_a_lActionState[0][2], -1);
}

TEST_F(HudActions, FrameRateCaptions) {
  g_lFrameRateInterval = 10;
  char sz[40];
  HAB_fn_vFormatFrameRate(sz, sizeof sz, 1, 20, false, 0);
  EXPECT_EQ(std::string(sz), "Img/Sec = 50.0" + std::string(8, ' '));
  HAB_fn_vFormatFrameRate(sz, sizeof sz, 2, 20, false, 0);
  EXPECT_EQ(std::string(sz), "Frames = 1.1" + std::string(9, ' '));
  // Cycle timer at 60 * 64 * 1000 cycles a second: k = 1000; a total of 1500 is 1.5 sixtieths.
  HAB_fn_vFormatFrameRate(sz, sizeof sz, 2, 1500, true, 60 * 64 * 1000);
  EXPECT_EQ(std::string(sz), "Frames = 1.5" + std::string(9, ' '));
  HAB_fn_vFormatFrameRate(sz, sizeof sz, 1, 1500, true, 60 * 64 * 1000);
  EXPECT_EQ(std::string(sz), "Img/Sec = 40.0" + std::string(8, ' '));
  // The frame-rate action needs its caption position after "/c".
  stWrtHabAction st = A("0 14 0 typo018 0 0 4 0 1 1");
  st.szLayout = "/x 1 2";
  fn_lRead({st});
  EXPECT_EXIT(HAB_fn_vSetupFrameRateAction(0), ::testing::ExitedWithCode(1), "");
  st.szLayout = "caption /c 12 34";
  fn_lRead({st});
  HAB_fn_vSetupFrameRateAction(0);
  EXPECT_EQ(g_lFrameRateCaptionX, 12);
  EXPECT_EQ(g_lFrameRateCaptionY, 34);
  // Its toggle cycles off, images per second, frame time.
  g_lFrameRateDisplay = 0;
  for (int32_t l : {1, 2, 0}) {
    HAB_fn_vToggleFrameRate(0, 0);
    EXPECT_EQ(g_lFrameRateDisplay, l);
  }
}

TEST_F(HudActions, FontNamesOfTheDefinitionText) {
  std::snprintf(g_szInstallDir, sizeof g_szInstallDir, "%s/", m_szInstall.c_str());
  const std::string szPath = m_szInstall + "/Z9Data/Scripts/";
  ASSERT_TRUE(WRT_fn_bWriteFileBytes(szPath + "Habilage.DET", [] {
    const std::string sz = "0 0 0 typo018 0 0 -1 0 1 1\n0\n-\nx typo typo012 y typo typo018\n/0\n"
                           "1 13 1 nulle 0 0 -1 0 1 1\n0\n-\ntypo big\n/0\nFin Habillage\n";
    return std::vector<uint8_t>(sz.begin(), sz.end());
  }()));
  EXPECT_EQ(HAB_fn_lCollectDetFontNames("Habilage"), 3);
  EXPECT_STREQ(g_a_szFontNames[0], "typo018");
  EXPECT_STREQ(g_a_szFontNames[1], "typo012");
  EXPECT_STREQ(g_a_szFontNames[2], "big");
  ASSERT_TRUE(WRT_fn_bWriteFileBytes(szPath + "Cut.DET", [] {
    const std::string sz = "0 0 0 typo018 0 0 -1 0 1 1\n0\n";
    return std::vector<uint8_t>(sz.begin(), sz.end());
  }()));
  EXPECT_EXIT(HAB_fn_lCollectDetFontNames("Cut"), ::testing::ExitedWithCode(1), "FILEIO READ");
  EXPECT_EXIT(HAB_fn_lCollectDetFontNames("Missing"), ::testing::ExitedWithCode(1), "FILEIO OPEN");
}

TEST_F(HudActions, TextHelpers) {
  char sz[8];
  int32_t lLen = sizeof sz;
  EXPECT_EQ(HAB_fn_lGetWord("  ab   cdefghijkl x", 1, sz, &lLen), 7);
  EXPECT_STREQ(sz, "cdefghi");
  lLen = sizeof sz;
  EXPECT_EQ(HAB_fn_lGetWord("ab", 1, sz, &lLen), -1);
  EXPECT_EQ(HAB_fn_lFindCharFrom("aab", 'a', 0, 0), 2);
  EXPECT_EQ(HAB_fn_lFindCharFrom("aab", 'b', 0, 1), 2);
  EXPECT_EQ(HAB_fn_lFindCharFrom("aab", 'c', 0, 1), -1);
  char szNumber[16];
  EXPECT_EQ(HAB_fn_lLongToDecimal(0, szNumber), 1);
  EXPECT_STREQ(szNumber, "0");
  EXPECT_EQ(HAB_fn_lLongToDecimal(-2147483647 - 1, szNumber), 10);
  EXPECT_STREQ(szNumber, "2147483648");
  EXPECT_EQ(HAB_fn_lDoNothing(42), 42);
}

} // namespace
