// A headless race of 8 computer cars recorded keyframe by keyframe through the replay
// channel list: the file is the same on a second run, and reading it back into the cars
// reproduces what was logged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/shell_util.h"
#include "race/competitor.h"
#include "race/race_state.h"
#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_memory.h"
#include "replay/replay_control.h"
#include "replay/seq_game.h"
#include "replay/seq_types.h"
#include "sim/car.h"
#include "tests/support/replay_race.h"

namespace {

constexpr int32_t C_lDelta = 6553;      // 0.1 s
constexpr int32_t C_lFrames = 600;      // 60 s
constexpr int32_t C_lMemoryFrames = 60; // what the recorder heap holds in memory

struct stRecording {
  std::vector<tdaFrameLog> a_aLog;
  std::vector<uint8_t> a_ucFile;
};

void fn_vExpectPose(const stCarLog &a, const stCar &c, int32_t f, int32_t i) {
  const stMeca &m = c.stMeca_;
  ASSERT_EQ(std::memcmp(&a.stPosition, &m.stPosition, sizeof a.stPosition), 0) << "frame " << f << " car " << i;
  ASSERT_EQ(std::memcmp(&a.stOrientation.a_stRow[0], &m.stOrientation.a_stRow[0], 24), 0) << "frame " << f;
  stVector stRow2;
  fn_vCrossProduct(&stRow2, &a.stOrientation.a_stRow[0], &a.stOrientation.a_stRow[1]);
  ASSERT_EQ(std::memcmp(&stRow2, &m.stOrientation.a_stRow[2], sizeof stRow2), 0) << "frame " << f;
}

void fn_vExpectWheels(const stCarLog &a, const stCar &c, int32_t f, int32_t i) {
  for (int32_t w = 0; w < 4; ++w) {
    ASSERT_EQ(c.stMeca_.ax_stWheel[w].rSpinAngle, a.a_lWheels[0]) << "frame " << f;
    ASSERT_EQ(c.stMeca_.ax_stWheel[w].stLocalOffset.z, a.a_lWheels[2 + w])
        << "frame " << f << " car " << i << " wheel " << w;
  }
  ASSERT_EQ(c.stMeca_.ax_stWheel[0].rSteerAngle, a.a_lWheels[1]) << "frame " << f;
}

// Races 60 s writing every frame of the replay list into the named sequence.
stRecording fn_stRecord(const char *szPrefix, bool bMemory, const char *szName) {
  stRecording st;
  TST_fn_vLoadReplayRace(szPrefix);
  if (::testing::Test::HasFatalFailure()) return st;
  const int32_t lDriver = bMemory ? g_lSeqMemoryDriver : g_lSeqFileDriver;
  stGameChannelList stList = {};
  EXPECT_EQ(REPLAY_fn_lBuildChannelList(&stList), 0);
  EXPECT_EQ(stList.lNbCars, g_lNbCompetitors);
  const int32_t lFrames = bMemory ? C_lMemoryFrames : C_lFrames;
  const int32_t lLimit = bMemory ? lFrames : -1;
  EXPECT_EQ(SEQ_fn_lCreateSequence(&stList, lLimit, 7, 0, lDriver, szName), 0);
  SEQ_fn_lFreeGameList(&stList);
  stSeqSequence stSeq;
  SEQ_fn_lClearSequence(&stSeq);
  EXPECT_EQ(SEQ_fn_lOpenGameSequence(&stSeq, lDriver, szName), 0);
  EXPECT_GE(SEQ_fn_lBeginWriting(&stSeq, g_p_stReplayLive), 0);
  g_lReplayLastFrameTime = 0;
  for (int32_t f = 0; f < lFrames; ++f) {
    TST_fn_vStepRace(C_lDelta);
    st.a_aLog.push_back(TST_fn_aLogCars());
    EXPECT_EQ(SEQ_fn_lRecordFrame(&stSeq), 0) << "frame " << f;
  }
  EXPECT_EQ(stSeq.lNbFrames, lFrames);
  if (bMemory) return st; // read back while the memory sequence is open
  EXPECT_GE(SEQ_fn_lCloseGameSequence(&stSeq), 0);
  st.a_ucFile = TST_fn_aSeqFile(szName);
  return st;
}

void fn_vReadBack(stSeqSequence *p_stSeq, const stRecording &st) {
  const int32_t lClock = 0;
  for (int32_t f = 0; f < static_cast<int32_t>(st.a_aLog.size()); ++f) {
    ASSERT_GE(SEQ_fn_lSeekGameFrame(p_stSeq, f), 0) << "frame " << f;
    ASSERT_GE(SEQ_fn_lReadFrame(p_stSeq), 0) << "frame " << f;
    int32_t lTime = 0;
    std::memcpy(&lTime, SEQ_fn_p_ucGetChannelKeyframe(p_stSeq, lClock), 4);
    ASSERT_EQ(lTime, C_lDelta * f) << "the clock of frame " << f;
    for (int32_t i = 0; i < g_lNbCompetitors; ++i) {
      fn_vExpectPose(st.a_aLog[f][i], g_ax_stCars[i], f, i);
      fn_vExpectWheels(st.a_aLog[f][i], g_ax_stCars[i], f, i);
      ASSERT_EQ(g_a_stCompetitor[i].aucFlags[1] & 1u, st.a_aLog[f][i].ulRetired);
    }
  }
}

} // namespace

TEST(ReplayRoundTrip, ARecordedRaceIsTheSameFileTwiceAndReadsBackIntoTheCarsExactly) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  const stRecording stFirst = fn_stRecord("replay_rt1_", false, "race60");
  ASSERT_FALSE(HasFatalFailure());
  const stRecording stSecond = fn_stRecord("replay_rt2_", false, "race60");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_GT(stFirst.a_ucFile.size(), 1000u);
  // The frames and the header are the same bytes; the car records of the extra block carry
  // the player-setup names, which the game's first start in a process fills differently.
  int32_t lData = 0;
  std::memcpy(&lData, &stFirst.a_ucFile[0] + 24, 4);
  ASSERT_GT(lData, 0);
  EXPECT_TRUE(std::equal(stFirst.a_ucFile.begin() + lData, stFirst.a_ucFile.end(), stSecond.a_ucFile.begin() + lData,
                         stSecond.a_ucFile.end()));
  int32_t lExtra = 0;
  std::memcpy(&lExtra, &stFirst.a_ucFile[0] + 28, 4);
  ASSERT_GT(lExtra, 0);
  EXPECT_TRUE(
      std::equal(stFirst.a_ucFile.begin(), stFirst.a_ucFile.begin() + lExtra + 4 + 36, stSecond.a_ucFile.begin()));
  // The race has moved on; reading puts every car back where it was at each keyframe.
  stSeqSequence stSeq;
  SEQ_fn_lClearSequence(&stSeq);
  ASSERT_EQ(SEQ_fn_lOpenGameSequence(&stSeq, g_lSeqFileDriver, "race60"), 0);
  ASSERT_GE(SEQ_fn_lBeginReading(&stSeq, g_p_stReplayLive), 0);
  const stGameExtraHeader *p_stHeader = SEQ_fn_p_stGetGameHeader(&stSeq);
  ASSERT_NE(p_stHeader, nullptr);
  EXPECT_EQ(p_stHeader->lGameKind, 5);
  EXPECT_EQ(p_stHeader->lValue, 7);
  EXPECT_EQ(p_stHeader->lClockChannel, 0);
  EXPECT_EQ(p_stHeader->lNbCars, g_lNbCompetitors);
  fn_vReadBack(&stSeq, stSecond);
  SEQ_fn_lCloseGameSequence(&stSeq);
  std::filesystem::current_path(xHere);
}
