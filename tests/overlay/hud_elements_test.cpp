// HUD elements: coordinates and placement, viewports, lookups and access, the overlay file
// (read back from its writer, damaged copies refused) and its text form.
#include "hud_fixture.h"

#include <cmath>
#include <cstring>

#include "core/shell.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/views.h"
#include "render/machines/pc/voodoo/glide_device.h"

namespace {

// Checks the HUD element code by running small, known inputs through it and comparing the
// resulting global tables and pixel positions. The overlay tests build a description in memory,
// have the WRT_ writers store it under m_szInstall, read it back with the HAB_ functions, then
// look at arrays indexed by viewport first and element second, whereas the functions take the
// element first. Fonts, viewports, race mode and the two player views are shared globals, so SetUp
// and TearDown bring them to a known state around each test. Viewports must be set before anything
// is placed, because pixel positions derive from them.
class HudElements : public HudTest {
protected:
  void SetUp() override {
    HudTest::SetUp();
    // The element files name fonts by index or name: two fonts without glyphs will do.
    g_lFontCount = 2;
    // The order fixes the indices: the script's TYPO012 has to come back as font 1, and font 2 is
    // the first one a damaged file can name in vain.
    std::strcpy(g_a_szFontNames[0], "typo018");
    std::strcpy(g_a_szFontNames[1], "typo012");
    g_bSplitScreen = 0;
    // Bounds are inclusive, so 639 and 479 are the last column and row. The split flag is cleared
    // first because this call halves the height when it is set.
    HAB_fn_vSetViewports(0, 0, 639, 479);
    // The size is that of the copy, so exactly the first two views are saved.
    std::memcpy(m_a_stViews, Table_Joueurs, sizeof m_a_stViews);
  }
  // The views the tests point at cars go back as they were: a later race without players
  // keeps the cars its views follow.
  void TearDown() override {
    // Cleared before the viewports are set again below; otherwise the next test would inherit two
    // halves instead of the full screen.
    g_bSplitScreen = 0;
    g_ucRaceMode = 0;
    std::memcpy(Table_Joueurs, m_a_stViews, sizeof m_a_stViews);
    HAB_fn_vSetViewports(0, 0, 639, 479);
    HudTest::TearDown();
  }
  // Holds the first two entries of Table_Joueurs from SetUp until TearDown writes them back.
  stPlayerView m_a_stViews[2] = {};
};

// A pixel coordinate. The signbit test is needed because -0.0f < 0 is false, yet "-0" has to carry
// sign -1: it means the far edge, column 639 on a full screen, while "+0" means column 0.
stWrtHudCoord P(float f) { return {f, 1, f < 0 || std::signbit(f) ? -1 : 1}; }
// A fraction of the viewport or frame, marked by the 0 in the pixel flag.
stWrtHudCoord F(float f) { return {f, 0, f < 0 ? -1 : 1}; }

// A small overlay: two fades, two frames (one relative), a box, a clip and three texts.
stWrtHudOverlay fn_stSmallOverlay() {
  // Entries refer to each other by position in these lists, and the tests use the same indices, so
  // a new entry belongs at the end of its list.
  stWrtHudOverlay st;
  // Times are duration, delay, fade-in and fade-out in 1/65536 s: 3 << 16 is 3 s and 1 << 15 is
  // half a second. The last value is the highest alpha, 127.5 being half of 255.
  st.a_stFades = {{"Fad_Cockpit_RmFront", 3 << 16, 1 << 15, 1 << 15, 1 << 15, 255.0f},
                  {"Fad_StartUp_Win", 10 << 16, 0, 1 << 16, 1 << 16, 127.5f}};
  // The last two flags make the second corner relative to the first, for x and y in turn. Only the
  // first frame uses them.
  st.a_stFrames = {{"Frm_StartUp_Box", P(10), P(10), P(40), P(20), 1, 1},
                   {"Frm_Cockpit_TaUp", F(0.25f), P(-100), P(-0.0f), P(-1), 0, 0}};
  // Fade, then frame: -1 stands for no fade, and the box sits in frame 1.
  st.a_stBoxes = {{"Box_Cockpit_Rm", -1, 1}};
  st.a_stClips = {{"Win_StartUp_Clip", 1, 0}};
  // After the two coordinates come alignment (1 left, 2 right, 3 middle), font, text, fade and
  // frame. Frame -1 places the text in the viewport itself; fade -2 marks a fade that was named
  // but not found, unlike -1 for none.
  st.a_stTexts = {{"Xst_Cockpit_RmLapTime", F(0.5f), P(40), 3, 0, "1'23\"456", 0, -1},
                  {"Xst_StartUp_Lights", P(4), P(-2), 1, 1, "GO", -2, 0},
                  {"Xst_Cockpit_RmPosition", P(-12), F(0.5f), 2, 0, "P1", -1, 1}};
  return st;
}

TEST_F(HudElements, CoordinatesParseAsPixelsOrFractions) {
  // The rows fix the grammar: a sign is compulsory, leading blanks are skipped, a decimal point
  // makes the value a fraction, and a fraction may reach 1.0 but not 1.5.
  struct stCase {
    const char *szWord;
    int32_t lResult;
    float fValue;
    int32_t bIsPixels, lSign;
  } a_stCases[] = {
      {"+0", 0, 0.0f, 1, 1},   {"-0", 0, -0.0f, 1, -1},     {"+.5", 0, 0.5f, 0, 1},    {"-0.25", 0, -0.25f, 0, -1},
      {"+12", 0, 12.0f, 1, 1}, {"  -40", 0, -40.0f, 1, -1}, {"+1.5", -1, 0, 0, 0},     {"12", -1, 0, 0, 0},
      {"   ", -1, 0, 0, 0},    {"+x", -1, 0, 0, 0},         {"-1.0", 0, -1.0f, 0, -1},
  };
  for (const stCase &c : a_stCases) {
    stHudCoord st{};
    EXPECT_EQ(HAB_fn_lParseCoord(c.szWord, &st), c.lResult) << c.szWord;
    // For a refused word the remaining columns are only fillers, so nothing more is compared.
    if (c.lResult != 0) continue;
    // Float comparison treats -0 and 0 as equal; only the sign check below tells "-0" from "+0".
    EXPECT_EQ(st.fValue, c.fValue) << c.szWord;
    EXPECT_EQ(st.bIsPixels, c.bIsPixels) << c.szWord;
    EXPECT_EQ(st.lSign, c.lSign) << c.szWord;
  }
}

TEST_F(HudElements, PlacementInViewportsAndFrames) {
  // Positive values count from the left or top, negative ones from the right or bottom, and
  // fractions are taken of 639 and 479, then rounded: "+.5" gives 319.5, so 320, and "-0.25" gives
  // 639 - 159.75, so 479.
  struct stCase {
    const char *szX, *szY;
    int32_t lX, lY;
  } a_stCases[] = {
      {"+0", "+0", 0, 0},      {"-0", "-0", 639, 479},     {"+.5", "+.5", 320, 240},
      {"-12", "+40", 627, 40}, {"-0.25", "-.5", 479, 240}, {"+1.0", "+0.1", 639, 48},
  };
  for (const stCase &c : a_stCases) {
    stHudCoord stX, stY;
    // A failed parse has to end the test here, since stX and stY start uninitialised and would be
    // placed as they are.
    ASSERT_EQ(HAB_fn_lParseCoord(c.szX, &stX), 0);
    ASSERT_EQ(HAB_fn_lParseCoord(c.szY, &stY), 0);
    HAB_fn_vPlaceText(&stX, &stY, 0);
    EXPECT_EQ(stX.lPixel, c.lX) << c.szX;
    EXPECT_EQ(stY.lPixel, c.lY) << c.szY;
  }
  ASSERT_TRUE(WRT_fn_bWriteHudOverlay(m_szInstall, fn_stSmallOverlay()));
  HAB_fn_vReadOverlayBinary();
  HAB_fn_vPlaceAllTexts();
  // +10 +10 [+40] [+20]: 40 x 20 pixels counting both edges.
  int32_t x0, y0, x1, y1;
  ASSERT_EQ(HAB_fn_vGetFrameRect(0, 0, &x0, &y0, &x1, &y1), 0);
  EXPECT_EQ(x0, 10);
  EXPECT_EQ(y0, 10);
  EXPECT_EQ(x1, 49);
  EXPECT_EQ(y1, 29);
  // Width and height are differences between the edges, 49 - 10 = 39, one less than the number of
  // pixels covered.
  EXPECT_EQ(g_a_a_stHudFrames[0][0].lWidth, 39);
  EXPECT_EQ(g_a_a_stHudFrames[0][0].lHeight, 19);
  // +.25 -100 -0 -1: x0 160, x1 639; y from 379 and 478, so the reversed pair stays ordered.
  ASSERT_EQ(HAB_fn_vGetFrameRect(1, 0, &x0, &y0, &x1, &y1), 0);
  EXPECT_EQ(x0, 160);
  EXPECT_EQ(x1, 639);
  EXPECT_EQ(y0, 379);
  EXPECT_EQ(y1, 478);
  // Texts: one in the viewport, one at +4 -2 of frame 0 (from x0 and from y1), one at -12 +.5 of frame 1.
  int32_t lX, lY;
  ASSERT_EQ(HAB_fn_lGetTextPosition(0, 0, &lX, &lY), 0);
  EXPECT_EQ(lX, 320);
  EXPECT_EQ(lY, 40);
  HAB_fn_lGetTextPosition(1, 0, &lX, &lY);
  EXPECT_EQ(lX, 14);
  EXPECT_EQ(lY, 27);
  HAB_fn_lGetTextPosition(2, 0, &lX, &lY);
  EXPECT_EQ(lX, 627);
  // The frame runs from 379 to 478, a height of 99; half of that is 49.5, rounded to 50.
  EXPECT_EQ(lY, 379 + 50);
  // Moving a text into another frame places it again there.
  HAB_fn_vSetTextFrame(0, 0, 1);
  // The move concerned viewport 1 only. Half of the frame's width of 39 is 19.5, rounded to 20 and
  // added to x0 = 10.
  HAB_fn_lGetTextPosition(0, 1, &lX, &lY);
  EXPECT_EQ(lX, 10 + 20);
  EXPECT_EQ(lY, 10 + 40);
  // Viewport 0 still has the text in the middle of the screen.
  HAB_fn_lGetTextPosition(0, 0, &lX, &lY);
  EXPECT_EQ(lX, 320);
  // Negative element indices, such as a failed lookup returns, are answered with -2 and not used
  // as array positions.
  EXPECT_EQ(HAB_fn_lGetTextPosition(-1, 0, &lX, &lY), -2);
  EXPECT_EQ(HAB_fn_vGetFrameRect(-1, 0, &x0, &y0, &x1, &y1), -2);
}

TEST_F(HudElements, SplitScreenViewportsAndCompetitors) {
  // The corners are put in order before width and height are taken, giving 639 - 100 = 539 and 400
  // - 20 = 380. Without split screen both viewports receive the same rectangle.
  HAB_fn_vSetViewports(639, 400, 100, 20); // given in reverse
  EXPECT_EQ(g_a_stHudViewports[1].lLeft, 100);
  EXPECT_EQ(g_a_stHudViewports[1].lTop, 20);
  EXPECT_EQ(g_a_stHudViewports[1].lWidth, 539);
  EXPECT_EQ(g_a_stHudViewports[1].lHeight, 380);
  EXPECT_EQ(g_a_stHudViewports[0].lRight, 639);
  // The flag is read when the viewports are set, so it has to come before the call.
  g_bSplitScreen = 1;
  HAB_fn_vSetViewports(0, 0, 639, 479);
  // 479 / 2 gives 239 as the last row of the upper half; the lower one starts at 241, so row 240
  // belongs to neither.
  EXPECT_EQ(g_a_stHudViewports[0].lBottom, 239);
  EXPECT_EQ(g_a_stHudViewports[1].lTop, 241);
  EXPECT_EQ(g_a_stHudViewports[1].lBottom, 479);
  EXPECT_EQ(g_a_stHudViewports[1].lHeight, 238);
  // On an 800x600 screen the halves are that screen's.
  fn_vOpenGlideWindow(GR_RESOLUTION_800x600, GR_REFRESH_60Hz);
  // Has to run while the 800x600 window is open. The results stay in the globals after the window
  // goes back to 640x480: 599 / 2 = 299, and the lower half starts two rows on, at 301.
  HAB_fn_vSetViewports(0, 0, 799, 599);
  fn_vOpenGlideWindow(GR_RESOLUTION_640x480, GR_REFRESH_60Hz);
  EXPECT_EQ(g_a_stHudViewports[0].lRight, 799);
  EXPECT_EQ(g_a_stHudViewports[0].lBottom, 299);
  EXPECT_EQ(g_a_stHudViewports[1].lTop, 301);
  EXPECT_EQ(g_a_stHudViewports[1].lBottom, 599);
  // Viewport of a competitor: the first view's car, the second's only in split screen.
  Table_Joueurs[0].lFollowed = 3;
  Table_Joueurs[1].lFollowed = 5;
  // g_bSplitScreen is still 1 here, yet the second view's car is not found: this lookup goes by
  // g_ucRaceMode.
  g_ucRaceMode = 0;
  EXPECT_EQ(HAB_fn_lGetViewportOfCompetitor(3), 0);
  EXPECT_EQ(HAB_fn_lGetViewportOfCompetitor(5), -1);
  g_ucRaceMode = 1;
  EXPECT_EQ(HAB_fn_lGetViewportOfCompetitor(5), 1);
  EXPECT_EQ(HAB_fn_lGetViewportOfCompetitor(4), -1);
  g_ucRaceMode = 0;
}

TEST_F(HudElements, OverlayFileIsReadIntoBothViewports) {
  ASSERT_TRUE(WRT_fn_bWriteHudOverlay(m_szInstall, fn_stSmallOverlay()));
  HAB_fn_vLoadOverlay();
  EXPECT_EQ(g_lNbHudFades, 2);
  EXPECT_EQ(g_lNbHudFrames, 2);
  EXPECT_EQ(g_lNbHudBoxes, 1);
  EXPECT_EQ(g_lNbHudClips, 1);
  EXPECT_EQ(g_lNbHudTexts, 3);
  // Lookups ignore case and return the position in the file's list, or -1 when there is no such
  // name.
  EXPECT_EQ(HAB_fn_lFindText("xst_cockpit_rmposition"), 2);
  EXPECT_EQ(HAB_fn_lFindFade("FAD_STARTUP_WIN"), 1);
  EXPECT_EQ(HAB_fn_lFindFrame("Frm_Cockpit_TaUp"), 1);
  EXPECT_EQ(HAB_fn_lFindBox("Box_Cockpit_Rm"), 0);
  EXPECT_EQ(HAB_fn_lFindClip("Win_StartUp_Clip"), 0);
  EXPECT_EQ(HAB_fn_lFindText("Xst_Cockpit_Missing"), -1);
  // A screen's text by its screen and item names, as the cockpit rows bind theirs.
  const struct {
    // Screen and item must each match a whole part of the name, so "Cockpit_Rm" with "LapTime"
    // fails. The last row makes a name longer than the 31 characters a text name keeps, which must
    // not match by its beginning.
    const char *szScreen, *szItem;
    int32_t lExpected;
  } a_stByScreen[] = {{"Cockpit", "RmPosition", 2},  {"startup", "LIGHTS", 1},
                      {"Cockpit", "Lights", -1},     {"StartUp", "RmLapTime", -1},
                      {"Cockpit_Rm", "LapTime", -1}, {"Cockpit", "RmLapTime", 0},
                      {"", "RmLapTime", -1},         {"Cockpit", "RmLapTime0123456789012345", -1}};
  for (const auto &c : a_stByScreen)
    EXPECT_EQ(HAB_fn_lFindTextByScreen(c.szScreen, c.szItem), c.lExpected) << c.szScreen << " " << c.szItem;
  for (int v = 0; v < 2; ++v) {
    const stHudFade &stF = g_a_a_stHudFades[v][0];
    EXPECT_EQ(stF.lState, C_lFadeOff);
    EXPECT_EQ(stF.fAlpha, 0.0f);
    // At rest the clock stands at 3600 s, far past the 3 s duration.
    EXPECT_EQ(stF.lClock, 3600 << 16);
    EXPECT_EQ(stF.lDuration, 3 << 16);
    EXPECT_EQ(stF.lDelay, 1 << 15);
    EXPECT_EQ(g_a_a_stHudFades[v][1].fMaxAlpha, 127.5f);
    EXPECT_STREQ(HAB_fn_szGetTextBuffer(0, v), "1'23\"456");
    EXPECT_EQ(g_a_a_stHudTexts[v][0].lAlignment, 3);
    EXPECT_EQ(g_a_a_stHudTexts[v][1].lFade, C_lHudFadeUnknown);
    EXPECT_EQ(g_a_a_stHudTexts[v][1].lFont, 1);
    EXPECT_EQ(g_a_a_stHudBoxes[v][0].lFrame, 1);
    // The overlay entry for a clip gives only name, fade and frame, so the wipe is checked for its
    // range, not for one value.
    EXPECT_GE(g_a_a_stHudClips[v][0].lWipe, 0);
    EXPECT_LE(g_a_a_stHudClips[v][0].lWipe, 5);
  }
  // Each viewport keeps its own text; the scratch buffer stands in for a missing text.
  std::strcpy(HAB_fn_szGetTextBuffer(0, 1), "2'00\"000");
  EXPECT_STREQ(HAB_fn_szGetTextBuffer(0, 0), "1'23\"456");
  // One scratch buffer serves both viewports. Filling it with 255 characters and a terminator
  // shows that it takes at least 256 bytes without reaching the real texts.
  char *szScratch = HAB_fn_szGetTextBuffer(-1, 0);
  EXPECT_EQ(HAB_fn_szGetTextBuffer(-1, 1), szScratch);
  std::memset(szScratch, 'x', 255);
  szScratch[255] = 0;
  EXPECT_STREQ(HAB_fn_szGetTextBuffer(0, 0), "1'23\"456");
  // A box moved to another frame; missing indices change nothing.
  HAB_fn_vSetBoxFrame(0, 0, 1);
  EXPECT_EQ(g_a_a_stHudBoxes[1][0].lFrame, 0);
  EXPECT_EQ(g_a_a_stHudBoxes[0][0].lFrame, 1);
  HAB_fn_vSetBoxFrame(-1, 0, 1);
  // Frame 7 does not exist, as only two were loaded, so the box keeps frame 0.
  HAB_fn_vSetBoxFrame(0, 7, 1);
  EXPECT_EQ(g_a_a_stHudBoxes[1][0].lFrame, 0);
}

TEST_F(HudElements, LongNamesAndTextsAreCutToTheirFields) {
  stWrtHudOverlay st = fn_stSmallOverlay();
  // The name is 12 + 60 = 72 characters and the text 80; both come back as 31 characters.
  st.a_stTexts[0].szName = "Xst_Cockpit_" + std::string(60, 'N');
  st.a_stTexts[0].szText = std::string(80, '7');
  ASSERT_TRUE(WRT_fn_bWriteHudOverlay(m_szInstall, st));
  HAB_fn_vReadOverlayBinary();
  EXPECT_EQ(std::strlen(g_a_szHudTextNames[0]), 31u);
  EXPECT_EQ(std::string(HAB_fn_szGetTextBuffer(0, 0)), std::string(31, '7'));
  // The next record was read where it starts.
  EXPECT_STREQ(g_a_szHudTextNames[1], "Xst_StartUp_Lights");
}

TEST_F(HudElements, DamagedOverlayFilesAreFileErrors) {
  // Each case applies a single change to a fresh small overlay, so a refusal can be put down to
  // that change. Some limits differ by element: a box may do without a fade, a clip may not, and a
  // text may also carry -2.
  struct stCase {
    const char *szWhat;
    void (*p_fnDamage)(stWrtHudOverlay &);
  } a_stCases[] = {
      {"141 fades", [](stWrtHudOverlay &st) { st.a_llCounts[0] = 141; }},
      {"81 frames", [](stWrtHudOverlay &st) { st.a_llCounts[1] = 81; }},
      {"33 boxes", [](stWrtHudOverlay &st) { st.a_llCounts[2] = 33; }},
      {"33 clips", [](stWrtHudOverlay &st) { st.a_llCounts[3] = 33; }},
      {"601 texts", [](stWrtHudOverlay &st) { st.a_llCounts[4] = 0xFFFFFFFF; }},
      {"box fade past the fades", [](stWrtHudOverlay &st) { st.a_stBoxes[0].lFade = 2; }},
      {"box frame past the frames", [](stWrtHudOverlay &st) { st.a_stBoxes[0].lFrame = 2; }},
      {"clip without fade", [](stWrtHudOverlay &st) { st.a_stClips[0].lFade = -1; }},
      {"text font past the fonts", [](stWrtHudOverlay &st) { st.a_stTexts[1].lFont = 2; }},
      {"text fade below -2", [](stWrtHudOverlay &st) { st.a_stTexts[1].lFade = -3; }},
      {"text frame past the frames", [](stWrtHudOverlay &st) { st.a_stTexts[2].lFrame = 5; }},
      {"alpha not a number", [](stWrtHudOverlay &st) { st.a_stFades[0].fMaxAlpha = std::nanf(""); }},
      {"alpha above 255", [](stWrtHudOverlay &st) { st.a_stFades[0].fMaxAlpha = 256.0f; }},
      {"coordinate not a number", [](stWrtHudOverlay &st) { st.a_stFrames[0].stX0.fValue = INFINITY; }},
  };
  for (const stCase &c : a_stCases) {
    stWrtHudOverlay st = fn_stSmallOverlay();
    c.p_fnDamage(st);
    ASSERT_TRUE(WRT_fn_bWriteHudOverlay(m_szInstall, st));
    // The read ends the process, so it runs in a child; exit code 1 and the message are both
    // checked, and whatever was half read does not reach the next case.
    EXPECT_EXIT(HAB_fn_vReadOverlayBinary(), ::testing::ExitedWithCode(1), "FILEIO READ: forgrnd.rsb") << c.szWhat;
  }
}

TEST_F(HudElements, ElementNamesHaveThreeParts) {
  // A valid name is a known prefix in either case and two more parts. Runs of underscores count as
  // one separator and those at the ends are ignored, so "fad__Ending___Race" passes while
  // "Xst_a_b_c" has a part too many.
  struct stCase {
    const char *szName;
    int32_t lResult;
  } a_stCases[] = {
      {"Xst_Cockpit_RmLapTime", 0},
      {"fad__Ending___Race", 0},
      {"_Win_MenuPit_Clip_", 0},
      {"BOX_a_b", 0},
      {"Xst_Cockpit", -1},
      {"Xst_a_b_c", -1},
      {"Txt_Cockpit_Lap", -1},
      {"", -1},
      {"___", -1},
  };
  for (const stCase &c : a_stCases) EXPECT_EQ(HAB_fn_lCheckElementName(c.szName), c.lResult) << c.szName;
}

// The text form of the small overlay, with lines the reader drops.
const char *C_szScript = "; HUD of the tests\n"
                         "[europe_split]\n"
                         "fade Fad_Split_Only 1 0 0 0 1\n"
                         "[stop]\n"
                         "[Europe_Full]\n"
                         "fade Fad_Cockpit_RmFront 3 0.5 0.5 0.5 1\n"
                         "fade Fad_StartUp_Win 10 0 1 1 0.5\n"
                         "fade Fad_Bad_Duration 40 0 1 1 1\n"
                         "fade Fad_Bad_Opacity 3 0 1 1 0\n"
                         "frame Frm_StartUp_Box +10 +10 [+40] [+20]\n"
                         "frame Frm_Bad_Relative +10 +10 [+.5] +20\n"
                         "frame Frm_Bad_Fields +10 +10 +20\n"
                         "frame Frm_Cockpit_TaUp +.25 -100 -0 -1\n"
                         "\n"
                         "focabox Box_Cockpit_Rm [nofade] Frm_Cockpit_TaUp\n"
                         "focabox Box_Bad_Fade Fad_Missing Frm_Cockpit_TaUp\n"
                         "winclip Win_StartUp_Clip Fad_StartUp_Win Frm_StartUp_Box\n"
                         "xstring Xst_Cockpit_RmLapTime +.5 +40 middle typo018 \"Lap  time\" Fad_Cockpit_RmFront "
                         "[noframe]\n"
                         "xstring Xst_StartUp_Lights +4 -2 left TYPO012 GO_NOW Fad_Missing Frm_StartUp_Box\n"
                         "xstring Xst_Cockpit_RmPosition -12 +.5 right typo018 [nostring] [nofade] Frm_Cockpit_TaUp\n"
                         "xstring Xst_Bad_Quote +0 +0 left typo018 \"open [nofade] [noframe]\n"
                         "xstring Xst_Bad_Font +0 +0 left typo099 x [nofade] [noframe]\n"
                         "xstring Xst_Bad_Align +0 +0 centre typo018 x [nofade] [noframe]\n"
                         "xstring Xst_Bad_Frame +0 +0 left typo018 x [nofade] Frm_Missing\n"
                         "xstring Bad_Name +0 +0 left typo018 x [nofade] [noframe]\n"
                         "label Xst_Bad_Keyword +0 +0 left typo018 x [nofade] [noframe]\n"
                         "[stop]\n"
                         "xstring Xst_After_Stop +0 +0 left typo018 x [nofade] [noframe]\n";

TEST_F(HudElements, TextFormIsReadAndBuildsTheOverlayFile) {
  ASSERT_TRUE(WRT_fn_bWriteHudScript(m_szInstall, "forgrnd", C_szScript));
  std::snprintf(g_szInstallDir, sizeof g_szInstallDir, "%s/", m_szInstall.c_str());
  // The last argument picks the section, 0 for full and 1 for split, and section names ignore
  // case. Lines with a fault are dropped one by one without failing the read, which leaves the
  // counts checked below.
  ASSERT_EQ(HAB_fn_lReadScriptText("forgrnd", 0, 0), 0);
  EXPECT_EQ(g_lNbHudFades, 2);
  EXPECT_EQ(g_lNbHudFrames, 2);
  EXPECT_EQ(g_lNbHudBoxes, 1);
  EXPECT_EQ(g_lNbHudClips, 1);
  ASSERT_EQ(g_lNbHudTexts, 3);
  // Seconds become 1/65536 units, 0.5 giving 32768, and opacity is scaled by 255, so 0.5 gives
  // 127.5.
  EXPECT_EQ(g_a_a_stHudFades[0][0].lDelay, 32768);
  EXPECT_EQ(g_a_a_stHudFades[0][1].fMaxAlpha, 127.5f);
  EXPECT_EQ(g_a_a_stHudFrames[1][0].bX1Relative, 1);
  EXPECT_STREQ(g_a_a_stHudTexts[0][0].szText, "Lap  time"); // the quoted blanks are kept
  // In an unquoted text an underscore stands for a blank.
  EXPECT_STREQ(g_a_a_stHudTexts[0][1].szText, "GO NOW");
  // A text naming a missing fade is kept and marked, whereas the box with a missing fade was
  // dropped.
  EXPECT_EQ(g_a_a_stHudTexts[0][1].lFade, C_lHudFadeUnknown);
  EXPECT_EQ(g_a_a_stHudTexts[0][1].lFont, 1);
  EXPECT_EQ(g_a_a_stHudTexts[0][1].lFrame, 0);
  // [nostring] gives an empty text, and the element itself still counts.
  EXPECT_STREQ(g_a_a_stHudTexts[0][2].szText, "");
  EXPECT_EQ(g_a_a_stHudTexts[0][2].lAlignment, 2);
  // The same through the authoring path: the binary file carries what the text said.
  ASSERT_TRUE(WRT_fn_bBuildHudOverlayFromScript(m_szInstall, "forgrnd", 0, {"typo018", "typo012"}));
  HAB_fn_vLoadOverlay();
  EXPECT_EQ(g_lNbHudTexts, 3);
  EXPECT_EQ(HAB_fn_lFindText("Xst_StartUp_Lights"), 1);
  int32_t lX, lY;
  HAB_fn_lGetTextPosition(1, 0, &lX, &lY);
  // The same position as from the binary overlay: x0 10 + 4 and y1 29 - 2.
  EXPECT_EQ(lX, 14);
  EXPECT_EQ(lY, 27);
  // The other section; a missing section or end marker.
  EXPECT_EQ(HAB_fn_lReadScriptText("forgrnd", 0, 1), 0);
  // The split section holds one fade, and reading it replaces the earlier list instead of adding
  // to it.
  EXPECT_EQ(g_lNbHudFades, 1);
  ASSERT_TRUE(WRT_fn_bWriteHudScript(m_szInstall, "open", "[europe_full]\nfade Fad_A_B 1 0 0 0 1\n"));
  // Without a [stop] line the section counts as unfinished, so the result is -1 although its fade
  // was read.
  EXPECT_EQ(HAB_fn_lReadScriptText("open", 0, 0), -1);
  EXPECT_EQ(g_lNbHudFades, 1); // parsed so far stays
  EXPECT_EQ(HAB_fn_lReadScriptText("missing", 0, 0), -1);
  EXPECT_EQ(HAB_fn_lReadScriptText("forgrnd", 1, 0), -1);
  // Font names of a script: each word after "TYPO", at most 8 characters, not twice.
  ASSERT_TRUE(
      WRT_fn_bWriteHudScript(m_szInstall, "fonts", "TYPO typo020 x TYPO typo018 TYPO typo020 TYPO toolongname\n"));
  // The result is the total: two fonts were there already, typo020 is added once, typo018 is
  // known, "x" does not follow TYPO, and "toolongname" has 11 characters.
  EXPECT_EQ(HAB_fn_lCollectFontNames("fonts"), 3);
  EXPECT_STREQ(g_a_szFontNames[2], "typo020");
}

} // namespace
