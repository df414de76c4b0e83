// Replay control in a headless race of 8 computer cars: the race is recorded from its first
// frame; the replay key at 45 s shows it, the keyframes coming back exactly and the frames in
// between on the interpolation of their two keyframes; the time keys pause, slow down, wind
// and jump; a second press puts the race back, and it goes on as if nothing was watched.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/shell.h"
#include "core/shell_util.h"
#include "platform/plat_input.h"
#include "race/competitor.h"
#include "race/race_state.h"
#include "replay/replay_control.h"
#include "replay/replay_events.h"
#include "replay/seq_types.h"
#include "sim/car.h"
#include "tests/support/replay_race.h"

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
