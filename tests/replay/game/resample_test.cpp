// Resampling a recorded race to another time step, and sequence handles.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "race/competitor.h"
#include "race/race_state.h"
#include "replay/recorder/seq_file.h"
#include "replay/replay_control.h"
#include "replay/seq_game.h"
#include "replay/seq_types.h"
#include "sim/car.h"
#include "tests/support/replay_race.h"

namespace {

// In 16.16 fixed point 6553 is just under 0.1 s (6553 / 65536). It is odd, so halving it truncates
// to 3276, which shapes the half-step checks below.
constexpr int32_t C_lDelta = 6553;
constexpr int32_t C_lFrames = 60;

// The race clock, a clock recording the frame step, then each car's wheels and pose.
void fn_vBuildList(stGameChannelList *p_stList) {
  SEQ_fn_lBeginGameList(C_lGameKindReplay, 1);
  const stClockParameter stClock = {0x4C, 0, 0}, stStep = {0x90, 0, C_lDelta};
  // Channel numbers follow the order of adding: 0 is the race clock, 1 the step clock, then 2 + 2
  // * slot for wheels and 3 + 2 * slot for the pose. The channel map in the test relies on this
  // order.
  ASSERT_GE(SEQ_fn_lAddGameChannel(-1, C_lTypeClock, -1, &stClock), 0);
  ASSERT_GE(SEQ_fn_lAddGameChannel(-1, C_lTypeClock, -1, &stStep), 0);
  for (int32_t lSlot = 0; lSlot < g_lNbCompetitors; ++lSlot) {
    ASSERT_GE(SEQ_fn_lAddGameChannel(lSlot, C_lTypeWheels, -1, &lSlot), 0);
    ASSERT_GE(SEQ_fn_lAddGameChannel(lSlot, C_lTypePose, -1, &lSlot), 0);
  }
  ASSERT_EQ(SEQ_fn_lEndGameList(p_stList), 0);
  SEQ_fn_lFreeGameListParameters();
}

// The pose fields (position, rows 0 and 1) of every car at frame f of an open sequence.
std::vector<int32_t> fn_aPoses(stSeqHandle *p_stHandle, int32_t lFrame) {
  std::vector<int32_t> a;
  // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
  // macros.
  EXPECT_GE(SEQ_fn_lHandleSeek(p_stHandle, lFrame), 0);
  EXPECT_GE(SEQ_fn_lHandleReadFrame(p_stHandle), 0);
  for (int32_t c = 0; c < SEQ_fn_lGetChannelCount(p_stHandle->p_stSequence); ++c) {
    if (SEQ_fn_lGetChannelType(p_stHandle->p_stSequence, c) != C_lTypePose) continue;
    stSeqBinding st;
    SEQ_fn_lInitBinding(&st);
    SEQ_fn_lGetBinding(p_stHandle->p_stSequence, SEQ_C_lBindRead, c, &st);
    const int32_t *p_l = static_cast<const int32_t *>(SEQ_fn_p_vGetBindingTarget(&st));
    // Copies nine integers per pose channel, so car n starts at index 9 * n. The result owns its
    // values, so a later read through the same handle leaves it unchanged.
    a.insert(a.end(), p_l, p_l + 9);
  }
  return a;
}

// Holds a sequence open for reading into copy targets, so reading does not pose the live cars and
// two sequences can be compared side by side. Check bOpen before using the handle.
struct stOpened {
  stSeqSequence stSeq;
  stSeqTargetSet *p_stSet = nullptr;
  stSeqHandle stHandle = {};
  bool bOpen = false;
  explicit stOpened(const char *szName) {
    SEQ_fn_lClearSequence(&stSeq);
    bOpen = SEQ_fn_lOpenGameSequence(&stSeq, g_lSeqFileDriver, szName) == 0;
    if (!bOpen) return;
    p_stSet = SEQ_fn_p_stCreateSequenceTargets(&stSeq, SEQ_C_lSelectorCopy);
    stHandle = {&stSeq, p_stSet};
    EXPECT_GE(SEQ_fn_lHandleBeginReading(&stHandle), 0);
  }
  ~stOpened() {
    if (!bOpen) return;
    // The sequence is closed first, since it reads into the target set until then.
    SEQ_fn_lCloseGameSequence(&stSeq);
    SEQ_fn_lFreeTargetSet(p_stSet);
  }
};

// The progress callback gets no context pointer, so its counts per code live in a global that must
// be cleared before a counted run.
std::map<int32_t, int32_t> g_mapProgress;
void fn_vCountProgress(int32_t lCode, int32_t) { ++g_mapProgress[lCode]; }

} // namespace

TEST(ReplayResample, ARaceResampledToHalfAndDoubleStepsLiesOnItsKeyframesAndBetweenThem) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  TST_fn_vLoadReplayRace("replay_resample_");
  ASSERT_FALSE(HasFatalFailure());
  g_ucGameMode = 1;
  REPLAY_fn_vResetForRace();
  stGameChannelList stList = {};
  fn_vBuildList(&stList);
  ASSERT_FALSE(HasFatalFailure());
  // Six seconds recorded a frame time apart.
  ASSERT_EQ(SEQ_fn_lCreateSequence(&stList, -1, 0, 0, g_lSeqFileDriver, "source"), 0);
  {
    stSeqSequence stSeq;
    SEQ_fn_lClearSequence(&stSeq);
    ASSERT_EQ(SEQ_fn_lOpenGameSequence(&stSeq, g_lSeqFileDriver, "source"), 0);
    // Live targets make each written frame take its values from the cars as they stand.
    stSeqTargetSet *p_stLive = SEQ_fn_p_stCreateTargetSet(&stList.stList, SEQ_C_lSelectorLive);
    stSeqHandle stHandle = {&stSeq, p_stLive};
    ASSERT_GE(SEQ_fn_lHandleBeginWriting(&stHandle), 0);
    for (int32_t f = 0; f < C_lFrames; ++f) {
      // The race steps before the write, so frame f holds the state after f + 1 steps.
      TST_fn_vStepRace(C_lDelta);
      ASSERT_GE(SEQ_fn_lHandleWriteFrame(&stHandle), 0);
      ASSERT_EQ(SEQ_fn_lHandleCurrentFrame(&stHandle), f);
      // Moves to the frame after the last one written, which does not exist until the next write
      // fills it.
      ASSERT_EQ(SEQ_fn_lHandleSeek(&stHandle, C_lSeekNext), f + 1);
    }
    EXPECT_EQ(stSeq.lNbFrames, C_lFrames);
    EXPECT_EQ(SEQ_fn_lHandleSeek(&stHandle, C_lSeekLast), C_lFrames - 1);
    // The append position is one past the last frame: 60, where the last is 59.
    EXPECT_EQ(SEQ_fn_lHandleSeek(&stHandle, C_lSeekAppend), C_lFrames);
    // Closed here because the resampler and the readers below open the recording again by name.
    SEQ_fn_lCloseGameSequence(&stSeq);
    SEQ_fn_lFreeTargetSet(p_stLive);
  }
  std::vector<int32_t> a_lMap;
  // Indexed by destination channel, giving the source channel. The step clock, channel 1, gets -1
  // and so takes no source.
  for (int32_t c = 0; c < 2 + 2 * g_lNbCompetitors; ++c) a_lMap.push_back(c == 1 ? -1 : c);
  // 60 keyframes span 59 intervals: 59 * 6553 = 386627.
  const int32_t lTotal = (C_lFrames - 1) * C_lDelta;

  // Frame for frame: the same keyframes.
  g_mapProgress.clear();
  ASSERT_EQ(SEQ_fn_lResampleSequence("source", g_lSeqFileDriver, 1, &stList, "same", g_lSeqFileDriver, 1, a_lMap.data(),
                                     0, fn_vCountProgress),
            0);
  EXPECT_EQ(g_mapProgress[1], 1);
  EXPECT_EQ(g_mapProgress[2], 1);
  EXPECT_EQ(g_mapProgress[3], C_lFrames);
  EXPECT_EQ(g_mapProgress[6], C_lFrames);
  stOpened stSource("source"), stSame("same");
  ASSERT_TRUE(stSource.bOpen && stSame.bOpen);
  EXPECT_EQ(stSame.stSeq.lNbFrames, C_lFrames);
  for (int32_t f : {0, 1, 30, C_lFrames - 1}) {
    const std::vector<int32_t> a = fn_aPoses(&stSource.stHandle, f), b = fn_aPoses(&stSame.stHandle, f);
    ASSERT_EQ(a.size(), b.size());
    // Positions must match exactly. The rows may differ by 2 units, as pose interpolation
    // normalises and rescales them.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], i % 9 < 3 ? 0 : 2) << f << " " << i;
  }
  // The destination's header: the accumulated time and the step.
  EXPECT_EQ(SEQ_fn_p_stGetGameHeader(&stSame.stSeq)->lTotalTime, lTotal);
  EXPECT_EQ(SEQ_fn_p_stGetGameHeader(&stSame.stSeq)->lReserved, 0);

  // Half the step: every second frame a keyframe of the source, the others half way.
  const int32_t lHalf = C_lDelta / 2;
  ASSERT_EQ(SEQ_fn_lResampleSequence("source", g_lSeqFileDriver, 1, &stList, "half", g_lSeqFileDriver, 1, a_lMap.data(),
                                     lHalf, nullptr),
            0);
  stOpened stHalfSeq("half");
  ASSERT_TRUE(stHalfSeq.bOpen);
  // 386627 / 3276 gives 118 whole steps, plus frame 0 makes 119 frames.
  EXPECT_EQ(stHalfSeq.stSeq.lNbFrames, lTotal / lHalf + 1);
  EXPECT_EQ(SEQ_fn_p_stGetGameHeader(&stHalfSeq.stSeq)->lReserved, lHalf);
  for (int32_t j : {0, 1, 20, 21, 101}) {
    const int64_t t = int64_t{j} * lHalf;
    const int32_t k = static_cast<int32_t>(t / C_lDelta);
    // The 16.16 weight between keyframes k and k + 1. For j = 20, t = 65520 falls 10 units short
    // of keyframe 10, so k = 9 and w = 65435, not a clean keyframe hit.
    const int32_t w = static_cast<int32_t>((t - int64_t{k} * C_lDelta) * 65536 / C_lDelta);
    const std::vector<int32_t> a = fn_aPoses(&stSource.stHandle, k), b = fn_aPoses(&stSource.stHandle, k + 1);
    const std::vector<int32_t> o = fn_aPoses(&stHalfSeq.stHandle, j);
    ASSERT_EQ(o.size(), a.size());
    for (size_t i = 0; i < o.size(); i += 9)
      for (int32_t x = 0; x < 3; ++x) {
        // Builds the expected point as a + (b - a) * w with the integer vector helper, so the
        // comparison can be exact.
        stVector d = {b[i] - a[i], b[i + 1] - a[i + 1], b[i + 2] - a[i + 2]};
        fn_vScaleVector(&d, w);
        const int32_t a_lExpect[3] = {a[i] + d.x, a[i + 1] + d.y, a[i + 2] + d.z};
        EXPECT_EQ(o[i + x], a_lExpect[x]) << "frame " << j << " car " << i / 9;
      }
  }
  // A frame time between frames of twice the step: 30 frames.
  ASSERT_EQ(SEQ_fn_lResampleSequence("source", g_lSeqFileDriver, 1, &stList, "double", g_lSeqFileDriver, 1,
                                     a_lMap.data(), 2 * C_lDelta, nullptr),
            0);
  {
    stOpened stDouble("double");
    ASSERT_TRUE(stDouble.bOpen);
    EXPECT_EQ(stDouble.stSeq.lNbFrames, lTotal / (2 * C_lDelta) + 1);
    // Frame 10 at twice the step is at 10 * 13106 = 131060, exactly keyframe 20 of the source, so
    // no blending shows in the position.
    const std::vector<int32_t> a = fn_aPoses(&stSource.stHandle, 20), o = fn_aPoses(&stDouble.stHandle, 10);
    for (size_t i = 0; i < a.size(); i += 9) EXPECT_EQ(o[i], a[i]);
  }
  // A channel mapped onto one of another type: refused, and nothing is left behind.
  std::vector<int32_t> a_lBad = a_lMap;
  // Destination channel 2 is the first car's wheels and source channel 3 its pose, so the types
  // disagree.
  a_lBad[2] = 3; // wheels from a pose
  EXPECT_EQ(SEQ_fn_lResampleSequence("source", g_lSeqFileDriver, 1, &stList, "bad", g_lSeqFileDriver, 1, a_lBad.data(),
                                     lHalf, nullptr),
            -1);
  stSeqSequence stBad;
  SEQ_fn_lClearSequence(&stBad);
  // Opening must fail, which shows that the refused call left no sequence under that name.
  EXPECT_NE(SEQ_fn_lOpenGameSequence(&stBad, g_lSeqFileDriver, "bad"), 0);
  // The map is valid here, so the absent source alone causes the failure.
  EXPECT_EQ(SEQ_fn_lResampleSequence("missing", g_lSeqFileDriver, 1, &stList, "bad", g_lSeqFileDriver, 1, a_lMap.data(),
                                     lHalf, nullptr),
            -1);
  // The handle's seeks: last, rewind, next, previous, a frame.
  stSeqHandle *p_st = &stSource.stHandle;
  EXPECT_EQ(SEQ_fn_lHandleSeek(p_st, C_lSeekLast), C_lFrames - 1);
  EXPECT_EQ(SEQ_fn_lHandleCurrentFrame(p_st), C_lFrames - 1);
  // The result of a rewind is not compared; the current frame is checked instead.
  SEQ_fn_lHandleSeek(p_st, C_lSeekRewind);
  EXPECT_EQ(SEQ_fn_lHandleCurrentFrame(p_st), 0);
  EXPECT_EQ(SEQ_fn_lHandleSeek(p_st, C_lSeekNext), 1);
  EXPECT_EQ(SEQ_fn_lHandleSeek(p_st, C_lSeekPrevious), 0);
  EXPECT_EQ(SEQ_fn_lHandleSeek(p_st, 7), 7);
  // A negative number that is none of the named seeks is refused, and so is a null handle.
  EXPECT_EQ(SEQ_fn_lHandleSeek(p_st, -9), -1);
  EXPECT_EQ(SEQ_fn_lHandleSeek(nullptr, 0), -1);
  // Freed only now, because every resampling call above takes this list.
  SEQ_fn_lFreeGameList(&stList);
  REPLAY_fn_vCloseAll();
  std::filesystem::current_path(xHere);
}
