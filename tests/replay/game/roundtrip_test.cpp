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

// Races 60 s (in memory 6 s) writing every frame of the replay list into the named
// sequence; a memory sequence is left open in *p_stSeq, for it lives only while open. With
// a variant other than -1 every channel of the list takes it.
stRecording fn_stRecord(const char *szPrefix, bool bMemory, const char *szName, stSeqSequence *p_stSeq = nullptr,
                        int32_t lVariant = -1) {
  stRecording st;
  TST_fn_vLoadReplayRace(szPrefix);
  if (::testing::Test::HasFatalFailure()) return st;
  const int32_t lDriver = bMemory ? g_lSeqMemoryDriver : g_lSeqFileDriver;
  stGameChannelList stList = {};
  EXPECT_EQ(REPLAY_fn_lBuildChannelList(&stList), 0);
  EXPECT_EQ(stList.lNbCars, g_lNbCompetitors);
  if (lVariant != -1) SEQ_fn_lSetListVariants(&stList.stList, lVariant);
  const int32_t lFrames = bMemory ? C_lMemoryFrames : C_lFrames;
  const int32_t lLimit = bMemory ? lFrames : -1;
  EXPECT_EQ(SEQ_fn_lCreateSequence(&stList, lLimit, 7, 0, lDriver, szName), 0);
  SEQ_fn_lFreeGameList(&stList);
  stSeqSequence stLocal;
  stSeqSequence &stSeq = p_stSeq != nullptr ? *p_stSeq : stLocal;
  SEQ_fn_lClearSequence(&stSeq);
  EXPECT_EQ(SEQ_fn_lOpenGameSequence(&stSeq, lDriver, szName), 0);
  stSeqTargetSet *p_stLive = g_p_stReplayLive;
  if (lVariant != -1) {
    stGameChannelList stRead = {};
    EXPECT_EQ(SEQ_fn_lReadGameList(&stSeq, &stRead), 0);
    p_stLive = SEQ_fn_p_stCreateTargetSet(&stRead.stList, SEQ_C_lSelectorLive);
    SEQ_fn_lFreeGameList(&stRead);
  }
  EXPECT_GE(SEQ_fn_lBeginWriting(&stSeq, p_stLive), 0);
  g_lReplayLastFrameTime = 0;
  for (int32_t f = 0; f < lFrames; ++f) {
    TST_fn_vStepRace(C_lDelta);
    st.a_aLog.push_back(TST_fn_aLogCars());
    EXPECT_EQ(SEQ_fn_lRecordFrame(&stSeq), 0) << "frame " << f;
  }
  EXPECT_EQ(stSeq.lNbFrames, lFrames);
  if (bMemory) return st; // read back while the memory sequence is open
  EXPECT_GE(SEQ_fn_lCloseGameSequence(&stSeq), 0);
  if (p_stLive != g_p_stReplayLive) SEQ_fn_lFreeTargetSet(p_stLive);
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

// The same race in the memory storage driver: six seconds, read back exactly while the
// sequence is open.
TEST(ReplayRoundTrip, ARaceRecordedInMemoryReadsBackIntoTheCarsExactly) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  stSeqSequence stSeq;
  const stRecording st = fn_stRecord("replay_rtm_", true, "racemem", &stSeq);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(st.a_aLog.size(), static_cast<size_t>(C_lMemoryFrames));
  ASSERT_GE(SEQ_fn_lBeginReading(&stSeq, g_p_stReplayLive), 0);
  fn_vReadBack(&stSeq, st);
  SEQ_fn_lCloseGameSequence(&stSeq);
  std::filesystem::current_path(xHere);
}

// A race recorded with the delta-coded forms of the clock, the poses and the wheels: read
// back frame by frame it follows the log within the coding steps; stepping back and forward
// again gives the very same values; in files and in memory.
TEST(ReplayRoundTrip, ARaceRecordedWithDeltaFormsStepsForwardAndBackToTheSameValues) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  for (bool bMemory : {false, true}) {
    SCOPED_TRACE(bMemory ? "memory" : "file");
    stSeqSequence stSeq;
    const stRecording st = fn_stRecord(bMemory ? "replay_rtdm_" : "replay_rtd_", bMemory, "racedelta", &stSeq, -2);
    ASSERT_FALSE(HasFatalFailure());
    if (!bMemory) {
      SEQ_fn_lClearSequence(&stSeq);
      ASSERT_EQ(SEQ_fn_lOpenGameSequence(&stSeq, g_lSeqFileDriver, "racedelta"), 0);
    }
    stGameChannelList stList = {};
    ASSERT_EQ(SEQ_fn_lReadGameList(&stSeq, &stList), 0);
    for (int32_t c = 0; c < SEQ_fn_lGetChannelCount(&stSeq); ++c) EXPECT_EQ(SEQ_fn_lGetChannelVariant(&stSeq, c), -2);
    stSeqTargetSet *p_stRead = SEQ_fn_p_stCreateTargetSet(&stList.stList, SEQ_C_lSelectorCopy);
    SEQ_fn_lFreeGameList(&stList);
    ASSERT_NE(p_stRead, nullptr);
    ASSERT_GE(SEQ_fn_lBeginReading(&stSeq, p_stRead), 0);
    // The memory sequence is still the one just written: reading starts from its first frame.
    SEQ_fn_lRewindGameSequence(&stSeq);
    // The values of frame f: the clock, then each car's wheels and pose fields.
    auto fn_aFrame = [&](int32_t f) {
      std::vector<int32_t> a;
      EXPECT_GE(SEQ_fn_lSeekGameFrame(&stSeq, f), 0) << f;
      EXPECT_GE(SEQ_fn_lReadFrame(&stSeq), 0) << f;
      for (int32_t c = 0; c < SEQ_fn_lGetChannelCount(&stSeq); ++c) {
        const int32_t lType = SEQ_fn_lGetChannelType(&stSeq, c);
        if (lType != C_lTypeClock && lType != C_lTypePose && lType != C_lTypeWheels) continue;
        stSeqBinding stB;
        SEQ_fn_lInitBinding(&stB);
        SEQ_fn_lGetBinding(&stSeq, SEQ_C_lBindRead, c, &stB);
        const int32_t *p_l = static_cast<const int32_t *>(SEQ_fn_p_vGetBindingTarget(&stB));
        const int32_t n = lType == C_lTypeClock ? 1 : lType == C_lTypePose ? 9 : 6;
        a.insert(a.end(), p_l, p_l + n);
      }
      return a;
    };
    const int32_t lFrames = static_cast<int32_t>(st.a_aLog.size());
    std::vector<std::vector<int32_t>> a_aForward;
    for (int32_t f = 0; f < lFrames; ++f) {
      a_aForward.push_back(fn_aFrame(f));
      const std::vector<int32_t> &a = a_aForward.back();
      ASSERT_EQ(a.size(), static_cast<size_t>(1 + 15 * g_lNbCompetitors));
      EXPECT_EQ(a[0], C_lDelta * (f + 1)) << "the clock of frame " << f;
      for (int32_t i = 0; i < g_lNbCompetitors; ++i) {
        const stCarLog &l = st.a_aLog[f][i];
        const int32_t *w = &a[1 + 15 * i], *p = w + 6;
        EXPECT_NEAR(w[0], l.a_lWheels[0], 1 << 10) << f;
        for (int32_t k = 0; k < 4; ++k) EXPECT_NEAR(w[2 + k], l.a_lWheels[2 + k], 1 << 7) << f;
        EXPECT_NEAR(p[0], l.stPosition.x, 1 << 12) << f;
        EXPECT_NEAR(p[1], l.stPosition.y, 1 << 12) << f;
        EXPECT_NEAR(p[3], l.stOrientation.a_stRow[0].x, 1 << 5) << f;
        EXPECT_NEAR(p[8], l.stOrientation.a_stRow[1].z, 1 << 5) << f;
      }
      if (HasFailure()) break;
    }
    ASSERT_EQ(a_aForward.size(), static_cast<size_t>(lFrames));
    // Back one frame at a time from the end, then forward again.
    for (int32_t f = lFrames - 2; f >= lFrames - 40 && f >= 0; --f) ASSERT_EQ(fn_aFrame(f), a_aForward[f]) << f;
    for (int32_t f = std::max(lFrames - 39, 1); f < lFrames; ++f) ASSERT_EQ(fn_aFrame(f), a_aForward[f]) << f;
    SEQ_fn_lCloseGameSequence(&stSeq);
    SEQ_fn_lFreeTargetSet(p_stRead);
    std::filesystem::current_path(xHere);
  }
}
