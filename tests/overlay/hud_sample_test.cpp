// The sample installation's HUD: every line of its text form becomes an element, every
// text can be printed with its font, and the overlay actions load for one and two players.
#include "hud_fixture.h"

#include <sstream>
#include <vector>

#include "core/shell.h"
#include "core/typedcodes.h"
#include "tools/writers/hud_samples.h"
#include "tools/writers/roster_writer.h"

namespace {

using HudSample = HudTest;

TEST_F(HudSample, EveryScriptLineIsAnElementWithPrintableText) {
  fn_vLoadSampleFonts();
  ASSERT_TRUE(WRT_fn_bWriteSampleHud(m_szInstall));
  // Lines of each kind in the full-screen section.
  std::istringstream xIn(WRT_fn_szSampleHudScript());
  std::string szLine;
  int32_t a_lLines[5] = {};
  const char *a_szKeywords[5] = {"fade ", "frame ", "focabox ", "winclip ", "xstring "};
  while (std::getline(xIn, szLine) && szLine != "[stop]")
    for (int k = 0; k < 5; ++k) a_lLines[k] += szLine.rfind(a_szKeywords[k], 0) == 0 ? 1 : 0;
  HAB_fn_vLoadOverlay();
  HAB_fn_vSetViewports(0, 0, 639, 479);
  HAB_fn_vPlaceAllTexts();
  EXPECT_EQ(g_lNbHudFades, a_lLines[0]);
  EXPECT_EQ(g_lNbHudFrames, a_lLines[1]);
  EXPECT_EQ(g_lNbHudBoxes, a_lLines[2]);
  EXPECT_EQ(g_lNbHudClips, a_lLines[3]);
  EXPECT_EQ(g_lNbHudTexts, a_lLines[4]);
  EXPECT_GE(g_lNbHudTexts, 40);
  EXPECT_GE(HAB_fn_lFindBox("Box_StartUp_Box"), 0);
  EXPECT_GE(HAB_fn_lFindText("Xst_Cockpit_RmLapTime"), 0);
  EXPECT_GE(HAB_fn_lFindText("Xst_Foca_Name1"), 0);
  EXPECT_STREQ(HAB_fn_szGetTextBuffer(HAB_fn_lFindText("Xst_StartUp_StartingGrid"), 0), "STARTING GRID");
  // Every character the screens print has a glyph in every font: texts, and the formats.
  std::string szPrinted = "0123456789:.'\"+-()/ hmnsKmHMpLAPSapMiles Img/Sec=Frames=Corvanta";
  for (int32_t i = 0; i < g_lNbHudTexts; ++i) szPrinted += g_a_a_stHudTexts[0][i].szText;
  for (int32_t f = 0; f < g_lFontCount; ++f)
    for (char c : szPrinted)
      EXPECT_NE(FNT_fn_p_stGetFontGlyph(&g_p_stFonts[f], (uint8_t)c), nullptr)
          << g_a_szFontNames[f] << " '" << c << "'";
  // Texts lie inside the screen.
  for (int32_t i = 0; i < g_lNbHudTexts; ++i) {
    int32_t lX, lY;
    HAB_fn_lGetTextPosition(i, 0, &lX, &lY);
    EXPECT_TRUE(lX >= 0 && lX < 640 && lY >= 0 && lY < 480) << g_a_szHudTextNames[i] << " " << lX << "," << lY;
  }
}

TEST_F(HudSample, OverlayActionsForOneAndTwoPlayers) {
  fn_vLoadSampleFonts();
  ASSERT_TRUE(WRT_fn_bWriteSampleHud(m_szInstall));
  HAB_fn_vInitOverlayActions();
  g_ulRaceOptions = 0;
  for (uint8_t ucMode : {0, 1}) {
    g_ucRaceMode = ucMode;
    HAB_fn_vLoadOverlayActions();
    EXPECT_EQ(g_lNbActionPlayers, ucMode + 1);
    EXPECT_EQ(g_lHighestOverlayAction, 4);
    for (int a = 0; a <= 4; ++a) EXPECT_TRUE(g_a_bActionPresent[a]) << a;
    EXPECT_EQ(g_a_lNbKeyGroups[0], 3);
    EXPECT_EQ(g_a_lNbKeyGroups[1], ucMode == 1 ? 3 : 0);
    EXPECT_EQ(g_a_lActionX[0], 556);
    EXPECT_EQ(g_a_lActionY[0], 472);
    EXPECT_EQ(g_a_stHabActions[0].lSize, 0);
    EXPECT_EQ(g_lFrameRateCaptionY, 470);
  }
  g_ucRaceMode = 0;
}

// The lap count and the place share the first line of the cockpit box: at their widest
// (two-figure laps of a long race, a full grid of 22) each stays in its half of the box.
TEST_F(HudSample, LapsAndPlaceStayApartInTheCockpitBox) {
  fn_vLoadSampleFonts();
  ASSERT_TRUE(WRT_fn_bWriteSampleHud(m_szInstall));
  HAB_fn_vLoadOverlay();
  HAB_fn_vSetViewports(0, 0, 639, 479);
  HAB_fn_vPlaceAllTexts();
  const int32_t lLaps = HAB_fn_lFindText("Xst_Cockpit_RmLapNum"), lPlace = HAB_fn_lFindText("Xst_Cockpit_RmPosition");
  ASSERT_GE(lLaps, 0);
  ASSERT_GE(lPlace, 0);
  const stHudText &stLaps = g_a_a_stHudTexts[0][lLaps], &stPlace = g_a_a_stHudTexts[0][lPlace];
  ASSERT_EQ(stLaps.lAlignment, 1);
  ASSERT_EQ(stPlace.lAlignment, 2);
  ASSERT_EQ(stLaps.lFrame, stPlace.lFrame);
  auto fn_lWidth = [](const stHudText &st, const char *sz) {
    int32_t lH = 0, lW = 0;
    FNT_fn_vMeasureText(&g_p_stFonts[st.lFont], sz, 0, &lH, &lW);
    return lW;
  };
  int32_t lLapsX = 0, lPlaceX = 0, x0 = 0, x1 = 0;
  HAB_fn_lGetTextPosition(lLaps, 0, &lLapsX, nullptr);
  HAB_fn_lGetTextPosition(lPlace, 0, &lPlaceX, nullptr);
  HAB_fn_vGetFrameRect(stLaps.lFrame, 0, &x0, nullptr, &x1, nullptr);
  const int32_t lLapsEnd = lLapsX + fn_lWidth(stLaps, "99/99 Laps");
  const int32_t lPlaceStart = lPlaceX - fn_lWidth(stPlace, "POS 22/22");
  EXPECT_LT(lLapsEnd, lPlaceStart) << "the two texts overlap";
  EXPECT_GE(lLapsX, x0);
  EXPECT_LE(lPlaceX, x1);
}

// The cockpit instruments sit on the dials of the cockpit picture, which grows with a
// screen wider than 640 pixels: on an 800x600 screen (the view above the cut 550 rows
// high) every instrument is where it is on a 640x480 one (440 rows), scaled.
TEST_F(HudSample, CockpitInstrumentsFollowTheScreenSize) {
  fn_vLoadSampleFonts();
  ASSERT_TRUE(WRT_fn_bWriteSampleHud(m_szInstall));
  HAB_fn_vLoadOverlay();
  const std::string szPrefix = "Xst_" + WRT_fn_szSampleTeamName(0).substr(0, 5) + "_";
  std::vector<int32_t> a_lTexts;
  for (int32_t i = 0; i < g_lNbHudTexts; ++i)
    if (std::string(g_a_szHudTextNames[i]).rfind(szPrefix, 0) == 0) a_lTexts.push_back(i);
  ASSERT_GE(a_lTexts.size(), 20u);
  auto fn_vPlaces = [&](int32_t lRight, int32_t lBottom) {
    HAB_fn_vSetViewports(0, 0, lRight, lBottom);
    HAB_fn_vPlaceAllTexts();
    std::vector<std::pair<int32_t, int32_t>> a;
    for (int32_t i : a_lTexts) {
      int32_t x = 0, y = 0;
      HAB_fn_lGetTextPosition(i, 0, &x, &y);
      a.emplace_back(x, y);
    }
    return a;
  };
  const auto a_stSmall = fn_vPlaces(639, 439), a_stLarge = fn_vPlaces(799, 549);
  for (size_t k = 0; k < a_lTexts.size(); ++k) {
    SCOPED_TRACE(g_a_szHudTextNames[a_lTexts[k]]);
    EXPECT_NEAR(a_stLarge[k].first, a_stSmall[k].first * 799.0 / 639.0, 1.0);
    EXPECT_NEAR(549 - a_stLarge[k].second, (439 - a_stSmall[k].second) * 549.0 / 439.0, 1.0);
  }
  // On the 640x480 screen the speed sits over the left dial, 26 pixels above the cut.
  EXPECT_EQ(a_stSmall[0].first, 200);
  EXPECT_EQ(a_stSmall[0].second, 439 - 26);
}

} // namespace
