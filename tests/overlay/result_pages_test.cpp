// Result pages: the classification page lists the race's classification with the winner's
// time, the gaps and the retired car's text; the highlight bar and the tint; the page's
// frame on the whole screen of each display type.
#include "screens_fixture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/dict.h"
#include "overlay/font.h"
#include "overlay/result_pages.h"
#include "race/race_pending.h"
#include "replay/replay_records.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "sim/circuit.h"
#include "tools/writers/hud_font.h"
#include "tools/writers/settings_writer.h"
#include "tests/support/test_dictionary.h"

namespace {

class ResultPages : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // The game dictionary the pages take their words from (without it the load would ask
    // for the game CD and the test end there).
    ASSERT_TRUE(WRT_fn_bWriteGameDictionaries(m_szInstall, g_szLanguage));
    TST_fn_vLoadDictionary(&DIC_GAM, C_szDicGamFile);
  }
};

TEST_F(ResultPages, ClassificationPageListsTheRace) {
  fn_vMakeField(4);
  std::snprintf(g_szCircuitName, sizeof g_szCircuitName, "Valdrena");
  for (int32_t c = 0; c < 4; ++c) fn_lDispatchTimingLine(c, 0, fn_rFromFloat(0.1 * c));
  fn_vRetireFromClassification(&g_a_stCompetitor[3]);
  for (int32_t k = 1; k <= 5; ++k)
    for (int32_t c : {2, 0, 1}) fn_vLap(c, 60.0 * k + (c == 2 ? 0.0 : c == 0 ? 1.5 : 7.25));
  ENDR_fn_vDrawClassification();
  std::vector<std::string> a_sz;
  for (int32_t i = 0; i < g_lNbEndrLines; ++i) a_sz.push_back(g_a_stEndrLines[i].szText);
  const std::vector<std::string> a_szExpected = {"Classification",
                                                 "Track: Valdrena",
                                                 "1) Racerc",
                                                 "05.00.00",
                                                 "2) Racera",
                                                 "0'01\"500",
                                                 "3) Racerb",
                                                 "0'07\"250",
                                                 "4) Racerd",
                                                 "Retired",
                                                 "Best lap : Racerc 0:59.800",
                                                 "Your best lap : 1:00.000"};
  EXPECT_EQ(a_sz, a_szExpected);
  EXPECT_EQ(g_a_stEndrLines[0].lX, 320);
  EXPECT_EQ(g_a_stEndrLines[0].lY, 70);
  EXPECT_EQ(g_a_stEndrLines[3].lX, 560) << "times right-aligned at 560";
  EXPECT_EQ(g_a_stEndrLines[3].lAlignment, 2);
}

// A font of software glyphs: the sample 5 x 7 face doubled into 12 x 16 cells of colour 1.
struct stSoftwareFont {
  std::vector<uint8_t> a_ucPixels;
  std::vector<stGlyph> a_stGlyphs;
  std::vector<stGlyph *> a_p_stGlyphs;
  stFont stF{};
  stSoftwareFont() {
    const int n = C_iSampleLastGlyph - C_iSampleFirstGlyph + 1;
    a_ucPixels.assign((size_t)n * 16 * 256, 0);
    for (int k = 0; k < n; ++k) {
      uint8_t *p_uc = &a_ucPixels[(size_t)k * 16 * 256];
      for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c)
          if (WRT_fn_bSampleGlyphDot(C_iSampleFirstGlyph + k, c, r))
            for (int d = 0; d < 4; ++d) p_uc[(1 + 2 * r + d / 2) * 256 + 1 + 2 * c + d % 2] = 1;
      a_stGlyphs.push_back(stGlyph{12, 16, p_uc});
    }
    for (stGlyph &st : a_stGlyphs) a_p_stGlyphs.push_back(&st);
    stF = stFont{(uint8_t)C_iSampleFirstGlyph, (uint8_t)C_iSampleLastGlyph, a_p_stGlyphs.data()};
  }
};

// The classification page on the screen of each display type: the 2D layer (a grey screen
// tinted green, the player's bar and the screen's name in software glyphs at its lower right
// corner) shown whole, the page's text drawn over it. Every display type shows the page over
// its whole screen, laid out at the same fractions of it.
TEST_F(ResultPages, EveryDisplayTypeShowsTheClassificationOnItsWholeScreen) {
  std::snprintf(g_szCircuitName, sizeof g_szCircuitName, "Valdrena");
  for (int32_t c = 0; c < 6; ++c) fn_lDispatchTimingLine(c, 0, fn_rFromFloat(0.1 * c));
  fn_vRetireFromClassification(&g_a_stCompetitor[5]);
  // Five laps each, the player second.
  const double a_dBehind[5] = {0.0, 1.5, 7.25, 9.0, 12.5};
  const int32_t a_lOrder[5] = {2, 0, 1, 4, 3};
  for (int32_t k = 1; k <= 5; ++k)
    for (int32_t i = 0; i < 5; ++i) fn_vLap(a_lOrder[i], 60.0 * k + a_dBehind[i]);
  const stSoftwareFont stSoft;
  const std::string szFolder = TST_fn_szFreshFolder("zarn_result_pages_");
  std::vector<uint16_t> a_uwScreen(800 * 600);
  uint16_t *p_uwSaved = g_p_wScreenBuffer;
  const uint16_t uwInk = g_a_uwGlyphColours[1];
  g_p_wScreenBuffer = a_uwScreen.data();
  g_a_uwGlyphColours[1] = 0xFFE0;
  g_uwEndrFrameColour = 0xFFFF;
  g_lEndrFont = 0;
  struct stCase {
    const char *szName;
    GrScreenResolution_t eResolution;
    int32_t lW, lH;
  } a_stCases[] = {{"640x480", GR_RESOLUTION_640x480, 640, 480},
                   {"800x600", GR_RESOLUTION_800x600, 800, 600},
                   {"512x384", GR_RESOLUTION_512x384, 512, 384}};
  for (const stCase &c : a_stCases) {
    fn_vOpenGlideWindow(c.eResolution, GR_REFRESH_60Hz);
    fn_vSetScreenSize(c.lW, c.lH);
    ASSERT_EQ(BRD_fn_lScreenWidth(), c.lW);
    grClipWindow(0, 0, (FxU32)c.lW, (FxU32)c.lH);
    HAB_fn_vBeginHudDrawing(); // the font page's key colour
    std::fill(a_uwScreen.begin(), a_uwScreen.end(), 0x4208);
    ENDR_fn_vTintRect(0, 0, c.lW, c.lH, 0xEEFFEE);
    g_bDrawRaceFrames = 0; // the 2D layer only
    ENDR_fn_vDrawClassification();
    g_bDrawRaceFrames = 1;
    FNT_fn_vDrawText(&stSoft.stF, c.lW - 4 - 12 * (int32_t)std::strlen(c.szName), c.lH - 4, c.szName, 0);
    grBufferClear(0x000000, 0, 0xFFFF);
    grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, (FxU32)c.lW, (FxU32)c.lH, 2 * c.lW,
                     a_uwScreen.data());
    ENDR_fn_vDrawClassification();
    EXPECT_TRUE(TST_fn_xBackBufferMatches(C_szHudReferences + "result_classification_" + c.szName + ".png",
                                          szFolder + "/result_classification_" + c.szName + "_actual.png"));
    // The title is centred on the screen and the times right-aligned at 560 of 640.
    EXPECT_EQ(g_a_stEndrLines[0].lX, c.lW / 2) << c.szName;
    EXPECT_EQ(g_a_stEndrLines[3].lX, 560 * c.lW / 640) << c.szName;
  }
  fn_vOpenDefaultGlideWindow();
  g_p_wScreenBuffer = p_uwSaved;
  g_a_uwGlyphColours[1] = uwInk;
}

TEST_F(ResultPages, RecordLapsPageListsTheBestLapTable) {
  std::snprintf(g_szCircuitName, sizeof g_szCircuitName, "Valdrena");
  std::memset(&g_stRecords, 0, sizeof g_stRecords);
  g_lRecordsDisabled = 0;
  RECORDS_fn_lInsertLapRecord(fn_rFromFloat(61.25), nullptr, 0, "Ada Quill", &g_stRecords.stBestLaps, 1);
  RECORDS_fn_lInsertLapRecord(fn_rFromFloat(59.5), nullptr, 0, "Bo Renn", &g_stRecords.stBestLaps, 1);
  for (int32_t bWithCount : {0, 1}) {
    ENDR_fn_vDrawRecordLaps(bWithCount);
    std::vector<std::string> a_sz;
    for (int32_t i = 0; i < g_lNbEndrLines; ++i) a_sz.push_back(g_a_stEndrLines[i].szText);
    const std::vector<std::string> a_szExpected = {bWithCount ? "Lap records (2)" : "Lap records", "Track: Valdrena",
                                                   " 1)  0:59.500  Bo Renn", " 2)  1:01.250  Ada Quill"};
    EXPECT_EQ(a_sz, a_szExpected);
    ASSERT_EQ(g_lNbEndrLines, 4);
    EXPECT_EQ(g_a_stEndrLines[2].lX, 50);
    EXPECT_GT(g_a_stEndrLines[3].lY, g_a_stEndrLines[2].lY);
  }
  std::memset(&g_stRecords, 0, sizeof g_stRecords);
}

TEST_F(ResultPages, BarsAndTints) {
  std::vector<uint16_t> a_uwScreen(640 * 480, 0xFFFF);
  uint16_t *p_uwSaved = g_p_wScreenBuffer;
  g_p_wScreenBuffer = a_uwScreen.data();
  g_uwEndrFrameColour = 0x07E0;
  ENDR_fn_vDrawHighlightBar(50, 100, 20, 10, 0x001F);
  EXPECT_EQ(g_p_wScreenBuffer[87 * 640 + 48], 0x07E0) << "outline at (x - 2, y - h - 3)";
  EXPECT_EQ(g_p_wScreenBuffer[90 * 640 + 55], 0x001F);
  EXPECT_EQ(g_p_wScreenBuffer[90 * 640 + 70], 0xFFFF) << "width + 2 from x - 2";
  struct stCase {
    uint32_t ulMask, ulBase;
  } a_stCases[] = {{0x2222FF, 0x000066}, {0xEEFFEE, 0x007700}, {0xFF2222, 0xAA0000}, {0x123456, 0x666666}};
  for (const stCase &c : a_stCases) EXPECT_EQ(ENDR_fn_ulTintBase(c.ulMask), c.ulBase);
  g_p_wScreenBuffer[0] = 0x0000;
  ENDR_fn_vTintRect(0, 0, 1, 1, 0xFF2222);
  EXPECT_EQ(g_p_wScreenBuffer[0], 0xA800) << "black tinted red: the base alone";
  g_p_wScreenBuffer[1] = 0xFFFF;
  ENDR_fn_vTintRect(1, 0, 1, 1, 0x2222FF);
  EXPECT_EQ(g_p_wScreenBuffer[1], 0x211F) << "white: base | mask";
  g_p_wScreenBuffer = p_uwSaved;
}

} // namespace
