// The car-parameter log: its toggle states, the lap events of the logged car, one line a
// frame, and the reader that gives positions and speeds back.
#include <cstring>
#include <fstream>
#include <sstream>

#include "ideal_fixture.h"
#include "overlay/print_at.h"
#include "race/competitor.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/circuit.h"

using namespace ideal_test;

namespace {

class SpeedLog : public IdealFolder {
protected:
  stCar m_stCar{};
  void SetUp() override {
    IdealFolder::SetUp();
    g_lSpeedLogState = C_lSpeedLogOff;
    g_lNbSpeedLogLines = 0;
    std::strcpy(g_szCircuitName, "Loop");
    g_a_lViewCar[0] = 3;
    g_a_stCompetitor[3].p_stCar = &m_stCar;
  }
  void TearDown() override {
    g_a_stCompetitor[3].p_stCar = nullptr;
    g_a_lViewCar[0] = 0;
    g_szCircuitName[0] = '\0';
    IdealFolder::TearDown();
  }
  std::string fn_szRead(const char *szName) const {
    std::ifstream xIn(fn_szPath(szName));
    std::stringstream xText;
    xText << xIn.rdbuf();
    return xText.str();
  }
};

TEST_F(SpeedLog, ToggleStates) {
  struct stCase {
    int32_t lFrom, lTo;
  } a_stCases[] = {{0, 1}, {1, 1}, {2, 3}, {3, 0}};
  for (const stCase &c : a_stCases) {
    g_lSpeedLogState = c.lFrom;
    EXPECT_EQ(fn_lToggleSpeedLog(), c.lFrom);
    EXPECT_EQ(g_lSpeedLogState, c.lTo) << c.lFrom;
  }
}

TEST_F(SpeedLog, OneLapOfTheLoggedCarWritesHeaderLinesAndFooter) {
  fn_lToggleSpeedLog();
  fn_vSpeedLogFrame();
  EXPECT_STREQ(g_szPrintAtText, "Player Number To Log : 3");
  // Lap events of other cars change nothing in any state.
  fn_vSpeedLogLapEvent(2);
  EXPECT_EQ(g_lSpeedLogState, C_lSpeedLogWaiting);
  fn_vSpeedLogLapEvent(3);
  ASSERT_EQ(g_lSpeedLogState, C_lSpeedLogWriting);
  for (int i = 0; i < 3; ++i) {
    m_stCar.stMeca_.stPosition = V(10.0 * i, -2.5, 0.25);
    m_stCar.stMeca_.ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(20.0 + i);
    m_stCar.stMeca_.ucGear = static_cast<uint8_t>(2 + i);
    m_stCar.stMeca_.rEngineSpeed = 1000 * C_rOne + i;
    fn_vSpeedLogFrame();
    fn_vSpeedLogLapEvent(1);
  }
  EXPECT_STREQ(g_szPrintAtText, "Player Number Logging : 3");
  EXPECT_EQ(g_lNbSpeedLogLines, 3);
  fn_vSpeedLogLapEvent(3);
  EXPECT_EQ(g_lSpeedLogState, C_lSpeedLogFinished);
  fn_vSpeedLogFrame();
  EXPECT_STREQ(g_szPrintAtText, "Stop Logging Car Parameters");
  fn_vSpeedLogLapEvent(3);
  EXPECT_EQ(g_lSpeedLogState, C_lSpeedLogFinished);
  EXPECT_EQ(fn_szRead("Loop.SPE"), "; Circuit = Loop.\n; Log File Cars parameters.\n; Number Of Line Undefined.\n"
                                   "; Line contents the following parameters (16:16).\n"
                                   "; X Y Z (Gravity Centre) Speed GearValue RevCounter.\n;\n;\n"
                                   "0 -163840 16384 1310720 2 65536000\n"
                                   "655360 -163840 16384 1376256 3 65536001\n"
                                   "1310720 -163840 16384 1441792 4 65536002\n"
                                   ";number of line = 3.\n;\n;\n; End Of File.\n");
  int32_t lCount = -1;
  ASSERT_EQ(fn_lReadSpeedLog("Loop", g_a_stSpeedLogPositions, g_a_lSpeedLogSpeeds, &lCount), 0);
  ASSERT_EQ(lCount, 3);
  EXPECT_EQ(g_a_stSpeedLogPositions[2].x, 20 * C_rOne);
  EXPECT_EQ(g_a_stSpeedLogPositions[2].z, C_rOne / 4);
  EXPECT_EQ(g_a_lSpeedLogSpeeds[1], fn_rFromFloat(21.0));
  // A toggle when finished turns the log off.
  EXPECT_EQ(fn_lToggleSpeedLog(), C_lSpeedLogFinished);
  EXPECT_EQ(g_lSpeedLogState, C_lSpeedLogOff);
}

TEST_F(SpeedLog, ALogThatCannotBeCreatedSwitchesOff) {
  std::filesystem::remove_all(m_szFolder + "/Z9DataB");
  fn_lToggleSpeedLog();
  fn_vSpeedLogLapEvent(3);
  EXPECT_EQ(g_lSpeedLogState, C_lSpeedLogOff);
  EXPECT_STREQ(g_szTraceMessage, "Error : Unable To Create \"Z9DataB\\Circuits\\Loop.SPE\" text file.");
}

TEST_F(SpeedLog, ALogLostWhileWritingStopsLogging) {
  fn_lToggleSpeedLog();
  fn_vSpeedLogLapEvent(3);
  ASSERT_EQ(g_lSpeedLogState, C_lSpeedLogWriting);
  std::filesystem::remove_all(m_szFolder + "/Z9DataB");
  fn_vSpeedLogFrame();
  EXPECT_EQ(g_lSpeedLogState, C_lSpeedLogOff);
}

TEST_F(SpeedLog, ReaderCases) {
  // Header and footer only: no sample, and still a log.
  ASSERT_TRUE(WRT_fn_bWriteSpeedLogFile(fn_szPath("Empty.SPE"), "Empty", {}));
  int32_t lCount = -1;
  EXPECT_EQ(fn_lReadSpeedLog("Empty", g_a_stSpeedLogPositions, g_a_lSpeedLogSpeeds, &lCount), 0);
  EXPECT_EQ(lCount, 0);
  EXPECT_EQ(fn_lReadSpeedLog("Missing", g_a_stSpeedLogPositions, g_a_lSpeedLogSpeeds, &lCount), -1);
  EXPECT_EQ(lCount, 0);
  // Six numbers a line: the first four are kept.
  ASSERT_TRUE(WRT_fn_bWriteSpeedLogFile(fn_szPath("Six.SPE"), "Six", {{V(1, 2, 3), 99, 5, 77}}));
  EXPECT_EQ(fn_lReadSpeedLog("Six", g_a_stSpeedLogPositions, g_a_lSpeedLogSpeeds, &lCount), 0);
  ASSERT_EQ(lCount, 1);
  EXPECT_EQ(g_a_stSpeedLogPositions[0].y, 2 * C_rOne);
  EXPECT_EQ(g_a_lSpeedLogSpeeds[0], 99);
  // More lines than the stores hold: cut after a report.
  std::vector<stWrtSpeedSample> a_st(12, stWrtSpeedSample{V(1, 1), 5, 1, 1});
  ASSERT_TRUE(WRT_fn_bWriteSpeedLogFile(fn_szPath("Long.SPE"), "Long", a_st));
  stVector a_stPositions[10];
  int32_t a_lSpeeds[10];
  EXPECT_EQ(fn_lReadSpeedLog("Long", a_stPositions, a_lSpeeds, &lCount, 10), 0);
  EXPECT_EQ(lCount, 10);
  EXPECT_NE(std::strstr(g_szTraceMessage, "Too many samples"), nullptr) << g_szTraceMessage;
}

} // namespace
