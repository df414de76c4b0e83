// Result pages: the classification page lists the race's classification with the winner's
// time, the gaps and the retired car's text; the highlight bar and the tint.
#include "screens_fixture.h"

#include "core/dict.h"
#include "overlay/result_pages.h"
#include "replay/replay_records.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "sim/circuit.h"
#include "tools/writers/settings_writer.h"

namespace {

class ResultPages : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // The game dictionary the pages take their words from (without it the load would ask
    // for the game CD and the test end there).
    ASSERT_TRUE(WRT_fn_bWriteGameDictionaries(m_szInstall, g_szLanguage));
    DIC_fn_vLoad(&DIC_GAM, C_szDicGamFile);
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
