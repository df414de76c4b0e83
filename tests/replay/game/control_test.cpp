// Replay control in a headless race of 8 computer cars: the race is recorded from its first
// frame; the replay key at 45 s shows it, the keyframes coming back exactly and the frames in
// between on the interpolation of their two keyframes; the time keys pause, slow down, wind
// and jump; a second press puts the race back, and it goes on as if nothing was watched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "core/shell.h"
#include "core/shell_util.h"
#include "platform/plat_file.h"
#include "platform/plat_input.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "race/game_state.h"
#include "race/race_state.h"
#include "replay/replay_control.h"
#include "replay/replay_events.h"
#include "replay/replay_ghost.h"
#include "replay/replay_saved.h"
#include "replay/seq_game.h"
#include "replay/seq_types.h"
#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_fs.h"
#include "race/classification.h"
#include "race/timing.h"
#include "sim/circuit.h"
#include "sim/car.h"
#include "tests/support/replay_race.h"
#include "tests/support/test_folder.h"

namespace {

constexpr int32_t C_lDelta = 6553;
constexpr int32_t C_lShowAt = 450; // frames: 45 s
constexpr int32_t C_lRaceEnd = 600;

void fn_vKeys(std::initializer_list<uint8_t> a_uc) {
  for (auto &k : g_a_ucKeyState) k = 0;
  for (uint8_t uc : a_uc) g_a_ucKeyState[uc] = 1;
}

// One race frame as the race runs it while no replay is shown.
int32_t fn_lRaceFrame() {
  TST_fn_vStepRace(C_lDelta);
  return REPLAY_fn_lUpdate(0);
}
// One frame of a showing: no simulation, the replay step only.
int32_t fn_lShowFrame(std::initializer_list<uint8_t> a_uc = {}) {
  fn_vKeys(a_uc);
  g_lDeltaTime = C_lDelta;
  const int32_t l = REPLAY_fn_lUpdate(0);
  fn_vKeys({});
  return l;
}

void fn_vStartRace(const char *szPrefix) {
  TST_fn_vLoadReplayRace(szPrefix);
  if (::testing::Test::HasFatalFailure()) return;
  fn_vKeys({});
  g_ucGameMode = 1;
  REPLAY_fn_vResetForRace();
  ASSERT_EQ(g_lReplayMode, 2);
}

::testing::AssertionResult fn_bPoseIs(const tdaFrameLog &a, const char *szWhat) {
  for (int32_t i = 0; i < static_cast<int32_t>(a.size()); ++i) {
    const stMeca &m = g_ax_stCars[i].stMeca_;
    if (std::memcmp(&m.stPosition, &a[i].stPosition, sizeof m.stPosition) != 0 ||
        std::memcmp(&m.stOrientation.a_stRow[0], &a[i].stOrientation.a_stRow[0], 24) != 0)
      return ::testing::AssertionFailure()
             << szWhat << ": car " << i << " at x " << m.stPosition.x << " not " << a[i].stPosition.x;
  }
  return ::testing::AssertionSuccess();
}

} // namespace

TEST(ReplayControl, AShowingAt45SecondsReplaysTheKeyframesAndLeavesTheRaceAsIfNothingWasWatched) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  // The race that nobody watches.
  fn_vStartRace("replay_ctl_ref_");
  ASSERT_FALSE(HasFatalFailure());
  for (int32_t f = 0; f < C_lRaceEnd; ++f) ASSERT_EQ(fn_lRaceFrame(), 0);
  const tdaFrameLog aReference = TST_fn_aLogCars();
  REPLAY_fn_vCloseAll();

  fn_vStartRace("replay_ctl_");
  ASSERT_FALSE(HasFatalFailure());
  std::vector<tdaFrameLog> a_aLog;
  for (int32_t f = 0; f < C_lShowAt; ++f) {
    ASSERT_EQ(fn_lRaceFrame(), 0);
    ASSERT_TRUE(g_ucReplayRecording);
    a_aLog.push_back(TST_fn_aLogCars());
  }
  EXPECT_EQ(g_ucReplayWriteError, 0);
  EXPECT_EQ(g_lReplaySegmentsRecorded, 1); // the second segment is being recorded
  std::vector<stCar> a_stBefore(g_ax_stCars, g_ax_stCars + C_lNbMaxCars);

  // The key starts the showing: its first frame is the first keyframe.
  ASSERT_EQ(fn_lShowFrame({g_ucReplayKey}), 1);
  ASSERT_TRUE(g_ucReplayPlaying);
  EXPECT_FALSE(g_ucReplayRecording);
  EXPECT_EQ(g_lReplayTime, 0);
  EXPECT_TRUE(fn_bPoseIs(a_aLog[0], "first keyframe"));
  // Every frame time on, the next keyframe exactly.
  for (int32_t k = 1; k < 400; ++k) {
    ASSERT_EQ(fn_lShowFrame(), 1);
    ASSERT_EQ(g_lReplayTime, k * C_lDelta);
    ASSERT_TRUE(fn_bPoseIs(a_aLog[k], "keyframe")) << k;
  }
  // Half a frame time lands half way: the position on the line between the keyframes.
  g_lDeltaTime = C_lDelta / 2;
  fn_vKeys({});
  REPLAY_fn_lUpdate(0);
  {
    const int32_t w = static_cast<int32_t>(int64_t{C_lDelta / 2} * 65536 / C_lDelta);
    const stVector &a = a_aLog[399][0].stPosition, &b = a_aLog[400][0].stPosition;
    stVector d = {b.x - a.x, b.y - a.y, b.z - a.z};
    fn_vScaleVector(&d, w);
    const stVector &p = g_ax_stCars[0].stMeca_.stPosition;
    EXPECT_EQ(p.x, a.x + d.x);
    EXPECT_EQ(p.y, a.y + d.y);
    EXPECT_EQ(p.z, a.z + d.z);
  }
  // Pause: the time stands.
  const int32_t lPaused = g_lReplayTime;
  fn_lShowFrame({DIK_LCONTROL, DIK_LSHIFT, DIK_SPACE});
  fn_lShowFrame();
  EXPECT_EQ(g_lReplaySpeedMode, 2);
  EXPECT_EQ(g_lReplayTime, lPaused);
  // Right ends the pause; Left then slows down to an eighth.
  fn_lShowFrame({DIK_LCONTROL, DIK_LSHIFT, DIK_RIGHT});
  EXPECT_EQ(g_lReplaySpeedMode, 0);
  fn_lShowFrame({DIK_LCONTROL, DIK_LSHIFT, DIK_LEFT});
  EXPECT_EQ(g_lReplaySpeedMode, 1);
  const int32_t lSlow = g_lReplayTime;
  fn_lShowFrame();
  EXPECT_EQ(g_lReplayTime, lSlow + C_lDelta / 8);
  // Held Left in slow motion winds back by a frame time.
  fn_lShowFrame({DIK_LCONTROL, DIK_LSHIFT, DIK_LEFT});
  EXPECT_EQ(g_lReplayTime, lSlow + C_lDelta / 8 - C_lDelta);
  EXPECT_TRUE(g_ucReplayRewinding);
  // Jumps to the end and to the start.
  EXPECT_EQ(fn_lShowFrame({DIK_LCONTROL, DIK_LSHIFT, DIK_UP}), 2);
  EXPECT_EQ(g_lReplayTime, g_lReplayEndTime);
  EXPECT_EQ(g_lReplayEndTime, (C_lShowAt - 1) * C_lDelta);
  EXPECT_TRUE(fn_bPoseIs(a_aLog[C_lShowAt - 1], "last keyframe"));
  // The jump to the start is followed in the same frame by that frame's (slow) step.
  fn_lShowFrame({DIK_LCONTROL, DIK_LSHIFT, DIK_DOWN});
  EXPECT_EQ(g_lReplayTime, C_lDelta / 8);

  // A second press ends the showing: every car is back as it was.
  EXPECT_EQ(fn_lShowFrame({g_ucReplayKey}), 0);
  EXPECT_FALSE(g_ucReplayPlaying);
  EXPECT_TRUE(g_ucReplayRecording);
  for (int32_t i = 0; i < C_lNbMaxCars; ++i)
    ASSERT_EQ(std::memcmp(&g_ax_stCars[i], &a_stBefore[i], sizeof(stCar)), 0) << "car " << i;
  for (int32_t f = C_lShowAt; f < C_lRaceEnd; ++f) ASSERT_EQ(fn_lRaceFrame(), 0);
  EXPECT_TRUE(fn_bPoseIs(aReference, "the race at 60 s"));
  REPLAY_fn_vCloseAll();
  std::filesystem::current_path(xHere);
}

// At the frame times of the game's clock (16 and 17 ms, 65 units a millisecond) the ring
// records ten keyframes a second of race time, not one a frame: about 300 a 30-second
// segment. A long frame writes one keyframe and leaves the clock due again at once.
TEST(ReplayControl, AtTheGamesFrameTimesTheRingRecordsTenKeyframesASecond) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  fn_vStartRace("replay_rate_");
  ASSERT_FALSE(HasFatalFailure());
  int64_t llTime = 0;
  for (int32_t f = 0; g_lReplaySegmentsRecorded < 2; ++f) {
    ASSERT_LT(f, 60 * 65) << "two segments take a minute of race time";
    const int32_t lDelta = f % 3 == 0 ? 16 * 65 : 17 * 65;
    TST_fn_vStepRace(lDelta);
    llTime += lDelta;
    ASSERT_EQ(REPLAY_fn_lUpdate(0), 0);
  }
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t lFrames = g_a_stReplaySlots[i].stSequence.lNbFrames;
    EXPECT_GE(lFrames, 298) << "segment " << i;
    EXPECT_LE(lFrames, 302) << "segment " << i;
  }
  // The last keyframe holds the race time recorded, a tenth of a second at most behind.
  EXPECT_LE(g_lReplayLastFrameTime, llTime);
  EXPECT_GT(g_lReplayLastFrameTime, llTime - C_lReplayFrameStep);

  const int32_t lFramesBefore = g_p_stReplayTail->stSequence.lNbFrames;
  g_lReplayFrameClock = -C_lReplayFrameStep;
  g_lDeltaTime = 22750; // a frame of 350 ms
  REPLAY_fn_lRecordStep();
  EXPECT_EQ(g_p_stReplayTail->stSequence.lNbFrames, lFramesBefore + 1);
  EXPECT_EQ(g_lReplayFrameClock, 3091);
  g_lDeltaTime = 16 * 65;
  REPLAY_fn_lRecordStep();
  EXPECT_EQ(g_p_stReplayTail->stSequence.lNbFrames, lFramesBefore + 2);
  EXPECT_EQ(g_lReplayFrameClock, 3091 + 16 * 65 - C_lReplayFrameStep);
  REPLAY_fn_lRecordStep();
  EXPECT_EQ(g_p_stReplayTail->stSequence.lNbFrames, lFramesBefore + 2);
  REPLAY_fn_vCloseAll();
  std::filesystem::current_path(xHere);
}

// The ring holds ten segments: the keyframe that begins the eleventh goes into the oldest
// one, cut to nothing first, and the oldest is then the second.
TEST(ReplayControl, TheEleventhSegmentRecordsOverTheOldestFromItsFirstKeyframe) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  fn_vStartRace("replay_ringfull_");
  ASSERT_FALSE(HasFatalFailure());
  g_lReplaySegmentLength = 1 << 16; // ten keyframes a segment
  for (int32_t f = 0; g_lReplaySegmentsRecorded < C_lNbRingSlots; ++f) {
    ASSERT_LT(f, 20 * C_lNbRingSlots);
    // No highlight keeps a segment out of the ring here.
    g_ucHighlightStartPhase = 0;
    ASSERT_EQ(fn_lRaceFrame(), 0);
    if (g_lReplaySegmentsRecorded < C_lNbRingSlots) { EXPECT_EQ(g_ucReplayOldest, 0); }
  }
  for (int32_t i = 0; i < C_lNbRingSlots; ++i) ASSERT_EQ(g_a_stReplaySlots[i].ucState, 1) << i;
  ASSERT_EQ(g_p_stReplayTail->ucIndex, 0);
  EXPECT_EQ(g_p_stReplayTail->stSequence.lNbFrames, 1);
  EXPECT_EQ(g_ucReplayOldest, 1);
  // The oldest keeps its keyframes: eleven steps of 6553 make the second of a segment.
  EXPECT_EQ(g_a_stReplaySlots[1].stSequence.lNbFrames, 11);
  REPLAY_fn_vCloseAll();
  std::filesystem::current_path(xHere);
}

// A keyframe whose scene carries the cut flag (the last of a piece of a saved highlights
// replay) is shown as it stands until the next keyframe: the cars do not slide from one
// piece to the next. Between two keyframes without it they move on the line between them.
TEST(ReplayControl, ACutFlagHoldsItsKeyframeUntilTheNext) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  fn_vStartRace("replay_cut_");
  ASSERT_FALSE(HasFatalFailure());
  constexpr int32_t C_lCutAt = 100;
  for (int32_t f = 0; f <= C_lCutAt + 3; ++f) {
    g_lReplayCutMarker = f == C_lCutAt ? 1 : 0;
    ASSERT_EQ(fn_lRaceFrame(), 0);
  }
  g_lReplayCutMarker = 0;
  REPLAY_fn_vCloseAll();
  ASSERT_EQ(SEQ_fn_lRename(g_lSeqFileDriver, "repl5m0", "cutpiece"), 0);
  g_lReplayMode = 3;
  std::snprintf(g_szReplayName, sizeof g_szReplayName, "cutpiece");
  g_ucReplayPlaying = 1;
  REPLAY_fn_lPlay(0, -1, nullptr, nullptr);
  ASSERT_TRUE(g_ucReplayPlaybackOpen);
  // Half way after the cut keyframe: the keyframe itself.
  // The showing's own keyframes: k at k steps.
  auto fn_stPoseAfter = [](int32_t lDelta) {
    g_lDeltaTime = lDelta;
    REPLAY_fn_lPlay(0, -1, nullptr, nullptr);
    return g_ax_stCars[0].stMeca_.stPosition;
  };
  const stVector stCut = fn_stPoseAfter(C_lCutAt * C_lDelta);
  ASSERT_EQ(g_lReplayTime, C_lCutAt * C_lDelta);
  // Half way after the cut keyframe: the keyframe itself.
  const stVector stHeld = fn_stPoseAfter(C_lDelta / 2);
  EXPECT_EQ(std::memcmp(&stHeld, &stCut, sizeof stHeld), 0) << stHeld.x << " " << stCut.x;
  const stVector stNext = fn_stPoseAfter(C_lDelta - C_lDelta / 2);
  ASSERT_NE(std::memcmp(&stNext, &stCut, sizeof stNext), 0) << "car 0 moves";
  // Half way after the next one: between the two.
  const stVector p = fn_stPoseAfter(C_lDelta / 2);
  const stVector b = fn_stPoseAfter(C_lDelta - C_lDelta / 2);
  const stVector &a = stNext;
  EXPECT_NE(std::memcmp(&p, &a, sizeof p), 0);
  EXPECT_NE(std::memcmp(&p, &b, sizeof p), 0);
  for (const auto &[lP, lA, lB] : {std::tuple{p.x, a.x, b.x}, std::tuple{p.y, a.y, b.y}, std::tuple{p.z, a.z, b.z}})
    EXPECT_TRUE(lP >= std::min(lA, lB) && lP <= std::max(lA, lB)) << lA << " " << lP << " " << lB;
  REPLAY_fn_lPlay(1, -1, nullptr, nullptr);
  g_ucReplayPlaying = 0;
  g_szReplayName[0] = 0;
  g_lReplayMode = 2;
  REPLAY_fn_vCloseAll();
  std::filesystem::current_path(xHere);
}

// At the race end (the results on the screen) the replay key shows everything the replay
// holds: the highlights kept out of the ring first, then the ring; the time jumps over the
// stretch that was recorded over. During the race the same key shows the ring alone.
TEST(ReplayControl, AtTheRaceEndTheReplayKeyShowsTheKeptHighlightsAndThenTheRing) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  fn_vStartRace("replay_end_");
  ASSERT_FALSE(HasFatalFailure());
  g_lReplaySegmentLength = 3 << 16; // a ring of 30 s
  constexpr int32_t C_lFrames = 450;
  std::vector<tdaFrameLog> a_aLog;
  for (int32_t f = 0; f < C_lFrames; ++f) {
    // The start phase ends after 4 s, as in a race whose field has spread out.
    if (f == 40) g_ucHighlightStartPhase = 0;
    ASSERT_EQ(fn_lRaceFrame(), 0);
    a_aLog.push_back(TST_fn_aLogCars());
  }
  ASSERT_GE(g_lReplaySegmentsRecorded, 14);
  // The start phase kept the first segment; the ring has gone round since.
  ASSERT_EQ(g_a_stReplaySlots[0].ucState, 2);
  ASSERT_EQ(g_a_stReplaySlots[0].ucKind, 1);
  ASSERT_GE(g_ucKeptCount, 1);

  // During the race: the ring only, from its oldest segment.
  ASSERT_EQ(fn_lShowFrame({g_ucReplayKey}), 1);
  const int32_t lRingStart = g_lReplayTime;
  EXPECT_GT(lRingStart, (C_lFrames - 1) * C_lDelta - 11 * (3 << 16));
  EXPECT_TRUE(fn_bPoseIs(a_aLog[lRingStart / C_lDelta], "ring start"));
  fn_lShowFrame();
  // The frame that ends the showing records the next keyframe, the race as it was.
  fn_lShowFrame({g_ucReplayKey});
  ASSERT_FALSE(g_ucReplayPlaying);
  a_aLog.push_back(TST_fn_aLogCars());

  // The race is over for everybody: the results are up.
  for (int32_t i = 0; i < g_lNbCompetitors; ++i) g_a_stCompetitor[i].aucFlags[1] |= 1;
  fn_lShowFrame();
  a_aLog.push_back(TST_fn_aLogCars());
  ASSERT_EQ(fn_lShowFrame({g_ucReplayKey}), 1);
  EXPECT_EQ(g_lReplayTime, 0);
  EXPECT_EQ(g_lReplayStartTime, 0);
  EXPECT_TRUE(fn_bPoseIs(a_aLog[0], "first kept keyframe"));
  // The kept segment plays keyframe by keyframe, then the time goes on at the ring.
  int32_t lLastKept = 0;
  bool bJumped = false;
  for (int32_t k = 1; k < static_cast<int32_t>(a_aLog.size()) && !bJumped; ++k) {
    ASSERT_EQ(fn_lShowFrame(), 1);
    if (g_lReplayTime != k * C_lDelta) {
      bJumped = true;
      break;
    }
    lLastKept = g_lReplayTime;
    ASSERT_TRUE(fn_bPoseIs(a_aLog[k], "kept keyframe")) << k;
  }
  ASSERT_TRUE(bJumped);
  // The first kept segment (and any kept after it) ends before the ring begins; the time
  // that was recorded over is skipped: the next frame shown is the first keyframe of a
  // later segment.
  EXPECT_LT(lLastKept, lRingStart);
  EXPECT_GT(g_lReplayTime, lLastKept + C_lDelta);
  EXPECT_EQ(g_lReplayTime % C_lDelta, 0);
  EXPECT_TRUE(fn_bPoseIs(a_aLog[g_lReplayTime / C_lDelta], "after the gap"));
  // On to the end of the ring, every keyframe exact.
  while (g_lReplayTime < g_lReplayEndTime) {
    const int32_t lStep = fn_lShowFrame();
    ASSERT_TRUE(lStep == 1 || lStep == 2);
    ASSERT_EQ(g_lReplayTime % C_lDelta, 0);
    ASSERT_TRUE(fn_bPoseIs(a_aLog[g_lReplayTime / C_lDelta], "keyframe")) << g_lReplayTime;
  }
  EXPECT_EQ(g_lReplayEndTime, static_cast<int32_t>(a_aLog.size() - 1) * C_lDelta);
  fn_lShowFrame();
  fn_lShowFrame({g_ucReplayKey});
  EXPECT_FALSE(g_ucReplayPlaying);
  EXPECT_TRUE(g_ucReplayRecording);
  REPLAY_fn_vCloseAll();
  std::filesystem::current_path(xHere);
}

// Ghost mode keeps the best lap: every segment from the one in which a lap began to the one
// in which it ended is kept while it is the best; a better lap frees the old one; a lap
// number of 0 forgets it.
TEST(ReplayControl, GhostModeKeepsTheSegmentsOfTheBestLap) {
  const int32_t lMode = g_lReplayMode;
  g_lReplayMode = 1;
  for (int32_t i = 0; i < C_lNbReplaySlots; ++i) {
    stReplaySlot &s = g_a_stReplaySlots[i];
    SEQ_fn_lClearSequence(&s.stSequence);
    s.ucIndex = static_cast<uint8_t>(i);
    s.ucState = i < C_lNbRingSlots ? 1 : 0;
    s.ucCar = s.ucKind = 0;
    s.p_stNext = i < C_lNbRingSlots ? &g_a_stReplaySlots[(i + 1) % C_lNbRingSlots] : nullptr;
  }
  g_p_stReplayTail = &g_a_stReplaySlots[0];
  g_lReplaySegmentsRecorded = 0;
  g_lReplaySegmentTime = 0;
  REPLAY_fn_vResetGhostLap();
  auto fn_vKeyframe = [](int32_t lLap, int32_t lLastLap) {
    g_a_stTimingRecord[0].ucLapCounter = static_cast<uint8_t>(lLap);
    g_stTimeTrial.rLastLap = lLastLap;
    REPLAY_fn_vKeepGhostLap();
  };
  auto fn_vNextSegment = [&](int32_t lLap) {
    g_lReplaySegmentTime = g_lReplaySegmentLength;
    fn_vKeyframe(lLap, 0);
  };
  auto fn_aStates = []() {
    std::vector<int32_t> a;
    for (const stReplaySlot &s : g_a_stReplaySlots) a.push_back(s.ucState);
    return a;
  };
  fn_vKeyframe(0, 0);
  fn_vKeyframe(1, 0); // the first lap begins in slot 0
  fn_vNextSegment(1);
  fn_vNextSegment(1);
  ASSERT_EQ(g_p_stReplayTail->ucIndex, 2);
  fn_vKeyframe(2, 90 << 16); // it ends in slot 2: 90 s, the first lap kept
  EXPECT_EQ(g_stReplayKeptLap.lNumber, 1);
  EXPECT_EQ(g_stReplayKeptLap.lFirstSegment, 0);
  EXPECT_EQ(g_stReplayKeptLap.lLastSegment, 2);
  EXPECT_EQ(g_stReplayKeptLap.lTime, 90 << 16);
  EXPECT_EQ(g_lReplayBestLapTime, 90 << 16);
  std::vector<int32_t> a = fn_aStates();
  EXPECT_EQ(std::vector<int32_t>(a.begin(), a.begin() + 4), (std::vector<int32_t>{2, 2, 2, 1}));
  fn_vNextSegment(2);
  fn_vNextSegment(2);
  fn_vKeyframe(3, 95 << 16); // slower: nothing changes
  EXPECT_EQ(g_stReplayKeptLap.lNumber, 1);
  EXPECT_EQ(g_stReplayKeptLap.lTime, 90 << 16);
  fn_vNextSegment(3);
  fn_vKeyframe(4, 85 << 16); // faster, from slot 4 to slot 5: the old lap is given back
  EXPECT_EQ(g_stReplayKeptLap.lNumber, 3);
  EXPECT_EQ(g_stReplayKeptLap.lFirstSegment, 4);
  EXPECT_EQ(g_stReplayKeptLap.lLastSegment, 5);
  EXPECT_EQ(g_lReplayBestLapTime, 85 << 16);
  a = fn_aStates();
  EXPECT_EQ(std::vector<int32_t>(a.begin(), a.begin() + 7), (std::vector<int32_t>{1, 1, 1, 1, 2, 2, 1}));
  // Round the ring: the kept slots are passed over, free ones take their places.
  for (int32_t k = 0; k < 10; ++k) fn_vNextSegment(4);
  EXPECT_EQ(g_a_stReplaySlots[4].ucState, 2);
  EXPECT_EQ(g_a_stReplaySlots[10].ucState, 1);
  EXPECT_EQ(g_a_stReplaySlots[11].ucState, 1);
  for (const stReplaySlot *p = g_p_stReplayTail, *q = nullptr; q != g_p_stReplayTail; q = p = p->p_stNext)
    ASSERT_NE(p->ucState, 2) << static_cast<int>(p->ucIndex);
  fn_vKeyframe(0, 0); // back to lap 0: the kept lap is forgotten
  EXPECT_EQ(g_stReplayKeptLap.lNumber, -1);
  EXPECT_EQ(g_stReplayKeptLap.lTime, INT32_MAX);
  g_a_stTimingRecord[0].ucLapCounter = 0;
  g_stTimeTrial.rLastLap = 0;
  g_p_stReplayTail = nullptr;
  g_lReplaySegmentsRecorded = g_lReplaySegmentTime = 0;
  g_lReplayMode = lMode;
}

// A ghost shows the circuit's first saved lap and starts it again at every new lap of the
// player; a named replay shows the sequence of that name; the circuit's placed objects come
// back with none in motion.
TEST(ReplayControl, AGhostAndANamedReplayShowTheirSingleSequence) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  fn_vStartRace("replay_single_");
  ASSERT_FALSE(HasFatalFailure());
  std::vector<tdaFrameLog> a_aLog;
  for (int32_t f = 0; f < 50; ++f) {
    ASSERT_EQ(fn_lRaceFrame(), 0);
    a_aLog.push_back(TST_fn_aLogCars());
  }
  REPLAY_fn_vCloseAll();
  char szLap[16];
  std::snprintf(szLap, sizeof szLap, "%.3s_0", g_szCircuitName);
  ASSERT_EQ(SEQ_fn_lRename(g_lSeqFileDriver, "repl5m0", szLap), 0);
  // Mode 1: the saved lap.
  g_lReplayMode = 1;
  g_ucReplayPlaying = 1;
  g_a_stTimingRecord[0].ucLapCounter = 1;
  int32_t lFrame = -1, lFrames = -1;
  REPLAY_fn_lPlay(0, -1, &lFrame, &lFrames);
  ASSERT_TRUE(g_ucReplayPlaybackOpen);
  EXPECT_EQ(lFrames, 49);
  EXPECT_EQ(g_lReplayTime, 0);
  EXPECT_TRUE(fn_bPoseIs(a_aLog[0], "the ghost's first keyframe"));
  g_lDeltaTime = C_lDelta;
  for (int32_t k = 1; k <= 10; ++k) REPLAY_fn_lPlay(0, -1, &lFrame, &lFrames);
  EXPECT_EQ(g_lReplayTime, 10 * C_lDelta);
  EXPECT_TRUE(fn_bPoseIs(a_aLog[10], "the ghost at 1 s"));
  EXPECT_EQ(REPLAY_fn_lGhostPlayStart(), 0);
  // The player's next lap starts the ghost again.
  g_a_stTimingRecord[0].ucLapCounter = 2;
  REPLAY_fn_lPlay(0, -1, &lFrame, &lFrames);
  EXPECT_EQ(g_lReplayTime, 0);
  EXPECT_TRUE(fn_bPoseIs(a_aLog[0], "the ghost again"));
  REPLAY_fn_lPlay(1, -1, nullptr, nullptr);
  EXPECT_FALSE(g_ucReplayPlaybackOpen);
  // Mode 3: the sequence named.
  g_lReplayMode = 3;
  std::snprintf(g_szReplayName, sizeof g_szReplayName, "%s", szLap);
  REPLAY_fn_lPlay(0, -1, &lFrame, &lFrames);
  ASSERT_TRUE(g_ucReplayPlaybackOpen);
  for (int32_t k = 1; k <= 20; ++k) REPLAY_fn_lPlay(0, -1, &lFrame, &lFrames);
  EXPECT_EQ(g_lReplayTime, 20 * C_lDelta);
  EXPECT_TRUE(fn_bPoseIs(a_aLog[20], "the named replay at 2 s"));
  REPLAY_fn_lPlay(1, -1, nullptr, nullptr);
  // A name that does not exist shows nothing.
  std::snprintf(g_szReplayName, sizeof g_szReplayName, "nothing");
  REPLAY_fn_lPlay(0, -1, &lFrame, &lFrames);
  EXPECT_FALSE(g_ucReplayPlaybackOpen);
  EXPECT_FALSE(g_ucReplayPlaying);
  g_szReplayName[0] = 0;
  // The movable objects back to the placed ones.
  g_lNbObjetsCollisionnables = g_lNbReinitObjets + 3;
  g_a_ucObjectInMotion[1] = 1;
  REPLAY_fn_vCopyCircuitWord();
  EXPECT_EQ(g_lNbObjetsCollisionnables, g_lNbReinitObjets);
  EXPECT_EQ(g_a_ucObjectInMotion[1], 0);
  g_a_stTimingRecord[0].ucLapCounter = 0;
  g_ucReplayPlaying = 0;
  g_lReplayMode = 2;
  REPLAY_fn_vCloseAll();
  std::filesystem::current_path(xHere);
}

// A time-trial race recorded in ghost mode: the player's first lap, which spans two
// segments, is kept when the second begins, and saving the best lap writes exactly that
// lap's keyframes into the circuit's first saved lap with its time.
TEST(ReplayControl, AGhostModeRaceKeepsItsBestLapAndSavingItWritesThatLap) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  TST_fn_vLoadReplayRace("replay_ghostlap_", "1");
  ASSERT_FALSE(HasFatalFailure());
  fn_vKeys({});
  const int32_t lMode = g_lReplayMode, lGhosts = g_lNbGhostCars;
  const uint8_t ucGameMode = g_ucGameMode;
  g_ucGameMode = 6;
  g_lReplayMode = 1;
  REPLAY_fn_vResetForRace();
  g_lNbGhostCars = lGhosts;
  ASSERT_EQ(g_lReplayMode, 1);
  g_stSavedLaps = stSavedLapList{};
  // The player's lap counter as the race's timing would give it: lap 1 from 2 s to 35 s.
  for (int32_t f = 0; f < 400; ++f) {
    TST_fn_vStepRace(C_lDelta);
    g_a_stTimingRecord[0].ucLapCounter = static_cast<uint8_t>(f < 20 ? 0 : f < 350 ? 1 : 2);
    g_stTimeTrial.rLastLap = f < 350 ? 0 : 33 << 16;
    ASSERT_EQ(REPLAY_fn_lUpdate(0), 0);
  }
  EXPECT_EQ(g_ucReplayWriteError, 0);
  EXPECT_EQ(g_stReplayKeptLap.lNumber, 1);
  EXPECT_EQ(g_stReplayKeptLap.lTime, 33 << 16);
  EXPECT_NE(g_stReplayKeptLap.lFirstSegment, g_stReplayKeptLap.lLastSegment);
  REPLAY_fn_vCloseAll();
  ASSERT_EQ(REPLAY_fn_lSaveBestLap(), 0);
  ASSERT_EQ(g_stSavedLaps.lCount, 1);
  const stSavedLap &e = g_stSavedLaps.a_stLaps[0];
  // 330 keyframes a tenth of a second apart (the keyframe clock steps 6553).
  EXPECT_EQ(e.lTime, 329 * 6553);
  char szName[16];
  std::snprintf(szName, sizeof szName, "%.*s", static_cast<int>(std::strlen(e.szName) - 4), e.szName);
  stSeqSequence stSeq;
  SEQ_fn_lClearSequence(&stSeq);
  ASSERT_EQ(SEQ_fn_lOpenGameSequence(&stSeq, g_lSeqFileDriver, szName), 0) << e.szName;
  EXPECT_EQ(stSeq.lNbFrames, 330);
  SEQ_fn_lCloseGameSequence(&stSeq);
  g_a_stTimingRecord[0].ucLapCounter = 0;
  g_stTimeTrial.rLastLap = 0;
  g_stSavedLaps = stSavedLapList{};
  g_stReplayKeptLap = {-1, 0, 0, INT32_MAX};
  g_p_stReplayTail = nullptr;
  g_lReplaySegmentsRecorded = g_lReplaySegmentTime = 0;
  g_lReplayMode = lMode;
  g_ucGameMode = ucGameMode;
  std::filesystem::current_path(xHere);
}

// The ring's segments and the showing's snapshot are working files; the player's files
// (saved laps and replays, ghosts) and names that only look alike are not.
TEST(ReplayControl, OnlyTheRingsSegmentsAndTheSnapshotAreWorkingFiles) {
  const struct {
    const char *szName;
    bool bWorking;
  } a_stCases[] = {
      {"repl5m0", true},    {"repl5m44", true},  {"Scope/repl5m12", true}, {"a\\b\\ghost_3", true},
      {"ghost_17", true},   {"seqtemp", true},   {"dir/seqtemp", true},    {"repl5m", false},
      {"ghost_", false},    {"repl5m1a", false}, {"ghost_2.seq", false},   {"xrepl5m1", false},
      {"seqtemp2", false},  {"repl5m/x", false}, {"Kor_0", false},         {"Kor1712A", false},
      {"Korvanta1", false}, {"FaJoueur", false}, {"interpol", false},      {"", false},
  };
  for (const auto &st : a_stCases) EXPECT_EQ(REPLAY_fn_bWorkingSegment(st.szName), st.bWorking) << st.szName;
}

// A race recorded on disk, the ring going round and a showing in the middle, writes every
// segment file with the bytes a race recorded in memory gives, and never waits for the
// disk; the replay saved from its highlights at the end is the player's, synchronised.
TEST(ReplayControl, ARaceOnDiskWritesTheRingsBytesWithoutASyncAndSyncsTheSavedReplay) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  constexpr int32_t C_lFrames = 450;
  auto fn_vRace = [] {
    g_lReplaySegmentLength = 3 << 16; // a ring of 30 s
    for (int32_t f = 0; f < C_lFrames; ++f) {
      if (f == 40) g_ucHighlightStartPhase = 0;
      if (f == 300) {
        ASSERT_EQ(fn_lShowFrame({g_ucReplayKey}), 1);
        for (int32_t k = 0; k < 20; ++k) ASSERT_EQ(fn_lShowFrame(), 1);
        fn_lShowFrame({g_ucReplayKey});
        ASSERT_FALSE(g_ucReplayPlaying);
      }
      ASSERT_EQ(fn_lRaceFrame(), 0);
    }
    ASSERT_GE(g_lReplaySegmentsRecorded, 14);
    ASSERT_GE(g_ucKeptCount, 1);
    EXPECT_EQ(g_ucReplayWriteError, 0);
  };
  auto fn_szSegment = [](int32_t i) { return "repl5m" + std::to_string(i); };

  // The race's first loading in a program names its drivers otherwise than the later ones,
  // which both races below must be.
  fn_vStartRace("replay_first_");
  ASSERT_FALSE(HasFatalFailure());
  REPLAY_fn_vCloseAll();
  fn_vStartRace("replay_inmemory_");
  ASSERT_FALSE(HasFatalFailure());
  fn_vRace();
  ASSERT_FALSE(HasFatalFailure());
  REPLAY_fn_vCloseAll();
  std::vector<std::vector<uint8_t>> a_aInMemory;
  for (int32_t i = 0; i < C_lNbReplaySlots; ++i) {
    a_aInMemory.push_back(TST_fn_aSeqFile(fn_szSegment(i).c_str()));
    ASSERT_FALSE(a_aInMemory.back().empty()) << i;
  }

  fn_vStartRace("replay_ondisk_");
  ASSERT_FALSE(HasFatalFailure());
  // The sequence files go to a folder of this test's own.
  char a_cFolder[sizeof g_szSeqFolder];
  std::memcpy(a_cFolder, g_szSeqFolder, sizeof a_cFolder);
  const std::string szFolder = TST_fn_szFreshFolder("replay_ondisk_files") + "/";
  ASSERT_LT(szFolder.size(), sizeof g_szSeqFolder);
  std::memcpy(g_szSeqFolder, szFolder.c_str(), szFolder.size() + 1);
  SEQ_g_p_stFileSystem = &SEQ_g_stSystemFiles;
  const uint64_t ullSyncs = PLT_fn_ullFileSyncs();
  fn_vRace();
  const bool bRaced = !HasFatalFailure();
  REPLAY_fn_vCloseAll();
  EXPECT_EQ(PLT_fn_ullFileSyncs() - ullSyncs, 0u);
  for (int32_t i = 0; bRaced && i < C_lNbReplaySlots; ++i) {
    const std::string szPath = szFolder + fn_szSegment(i) + ".seq";
    std::ifstream xIn(szPath, std::ios::binary);
    const std::vector<uint8_t> a_uc{std::istreambuf_iterator<char>(xIn), std::istreambuf_iterator<char>()};
    const std::vector<uint8_t> &a_ucWanted = a_aInMemory[static_cast<size_t>(i)];
    size_t ulSame = 0;
    while (ulSame < a_uc.size() && ulSame < a_ucWanted.size() && a_uc[ulSame] == a_ucWanted[ulSame]) ++ulSame;
    EXPECT_TRUE(a_uc == a_ucWanted) << szPath << ": " << a_uc.size() << " bytes where " << a_ucWanted.size()
                                    << " were written in memory, the first difference at byte " << ulSame;
  }
  // The race is over for everybody: its highlights are saved as a replay of the player's.
  for (int32_t i = 0; i < g_lNbCompetitors; ++i) g_a_stCompetitor[i].aucFlags[1] |= 1;
  const uint64_t ullBeforeSave = PLT_fn_ullFileSyncs();
  EXPECT_EQ(REPLAY_fn_lSaveHighlights("KorSaved", "repl5m"), 0);
  EXPECT_GE(PLT_fn_ullFileSyncs() - ullBeforeSave, 2u);
  EXPECT_EQ(SEQ_fn_lExists(g_lSeqFileDriver, "KorSaved"), 0);
  // Nothing but the segments and the saved replay is left in the folder.
  size_t ulFiles = 0;
  for (const auto &xEntry : std::filesystem::directory_iterator(szFolder)) ulFiles += xEntry.is_regular_file();
  EXPECT_EQ(ulFiles, static_cast<size_t>(C_lNbReplaySlots) + 1);
  SEQ_g_p_stFileSystem = &SEQ_g_stMemoryFiles;
  std::memcpy(g_szSeqFolder, a_cFolder, sizeof a_cFolder);
  std::filesystem::current_path(xHere);
}

// The race's play mode comes from its game mode: a time attack with the ghost option records
// in ghost mode (whatever mode the last race left), one without it leaves the mode as it was,
// a single race records the ring. Showing a ghost-mode recording shows it as a ghost car
// driven by player set-up entry 1.
TEST(ReplayControl, TheGameModeAndTheGhostOptionChooseThePlayMode) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  TST_fn_vLoadReplayRace("replay_playmode_", "1");
  ASSERT_FALSE(HasFatalFailure());
  fn_vKeys({});
  const int32_t lMode = g_lReplayMode, lGhosts = g_lNbGhostCars, lDriver = g_a_stPlayerSetup[1].lDriver;
  const uint8_t ucGameMode = g_ucGameMode;
  const uint32_t ulOptions = g_ulRaceOptions;
  struct stCase {
    uint8_t ucGameMode;
    uint32_t ulOptions;
    int32_t lModeBefore, lModeAfter;
  };
  const stCase a_stCases[] = {{6, C_ulGhostOptionGhosts, 0, 1},
                              {6, C_ulGhostOptionGhosts, 2, 1},
                              {6, 0, 0, 0},
                              {1, C_ulGhostOptionGhosts, 1, 2}};
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE("game mode " + std::to_string(c.ucGameMode) + ", options " + std::to_string(c.ulOptions));
    g_ucGameMode = c.ucGameMode;
    g_ulRaceOptions = c.ulOptions;
    g_lReplayMode = c.lModeBefore;
    g_lNbGhostCars = 0;
    REPLAY_fn_vResetForRace();
    EXPECT_EQ(g_lReplayMode, c.lModeAfter);
    EXPECT_EQ(g_lNbGhostCars, c.lModeAfter == 1 ? 1 : 0);
  }
  // Ghost mode recorded for a while, then shown.
  g_ucGameMode = 6;
  g_ulRaceOptions = C_ulGhostOptionGhosts;
  g_lReplayMode = 0;
  REPLAY_fn_vResetForRace();
  ASSERT_EQ(g_lReplayMode, 1);
  g_a_stPlayerSetup[1].lDriver = 2;
  // The player's lap 1 starts at 2 s, as the race's timing would count it.
  for (int32_t f = 0; f < 40; ++f) {
    g_a_stTimingRecord[0].ucLapCounter = static_cast<uint8_t>(f < 20 ? 0 : 1);
    ASSERT_EQ(fn_lRaceFrame(), 0);
  }
  ASSERT_TRUE(g_ucReplayRecording);
  fn_lShowFrame({g_ucReplayKey});
  EXPECT_EQ(g_lNbGhostCars, 1);
  EXPECT_EQ(g_a_stPlayerSetup[1].lDriver, 8) << "the ghost's driver kind";
  REPLAY_fn_vCloseAll();
  g_a_stTimingRecord[0].ucLapCounter = 0;
  g_stReplayKeptLap = {-1, 0, 0, INT32_MAX};
  g_p_stReplayTail = nullptr;
  g_lReplaySegmentsRecorded = g_lReplaySegmentTime = 0;
  g_lReplayMode = lMode;
  g_lNbGhostCars = lGhosts;
  g_a_stPlayerSetup[1].lDriver = lDriver;
  g_ucGameMode = ucGameMode;
  g_ulRaceOptions = ulOptions;
  std::filesystem::current_path(xHere);
}
