// A replay watched in the window: a headless race of the sample installation (three computer
// cars) is recorded from its first frame; at 12 s the replay key shows it, and the frames of
// the showing in the cockpit view and in the chase view are compared with their references.
// A second press of the key ends the showing and the race goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>
#include <filesystem>
#include <string>

#include "core/input.h"
#include "core/shell.h"
#include "race/race_choice.h"
#include "overlay/start_sequence.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "platform/plat_profile.h"
#include "race/game_state.h"
#include "race/race_frame.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/camera.h"
#include "race/trackcamera.h"
#include "race/views.h"
#include "replay/replay_control.h"
#include "sim/car.h"
#include "tests/support/png_frame.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"

namespace {

const std::string C_szReferences = std::string(ZARN_SOURCE_DIR) + "/tests/replay/references/";

std::string fn_szStartRace() {
  const std::string szFolder = TST_fn_szFreshFolder("zarn_replay_window_");
  const std::string szSample = szFolder + "/sample";
  std::filesystem::create_directories(szSample);
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  EXPECT_EQ(std::system(("\"" + szTool + "\" \"" + szSample + "\" > /dev/null").c_str()), 0);
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  BRD_fn_vSetThreadCount(1);
  RAC_fn_vStartGame(true);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "3", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "1", g_szIniFile);
  g_ulRaceSeed = 11;
  fn_vRaceWithoutMenus(1, 0);
  fn_vStartGameLoop();
  return szFolder;
}

// One race frame at the virtual 60 frames a second, with the keys held in it; the grid
// presentation is skipped with its key.
void fn_vRaceFramePass(uint64_t *p_ullFrames, uint8_t ucKey = 0) {
  if (g_ucGameState == C_ucStateRaceFrame) {
    g_a_ucKeyState[g_a_ucLayoutKeys[eLayoutSlotM]] = g_stStartSequence.lPhase == 7 ? 1 : 0;
    g_a_ucKeyState[g_ucReplayKey] = ucKey == g_ucReplayKey ? 1 : 0;
    PLT_fn_vAdvanceVirtualClock(*p_ullFrames % 3 == 0 ? 16 : 17);
    ++*p_ullFrames;
  }
  fn_vGameStatePass();
  g_a_ucKeyState[g_ucReplayKey] = 0;
}

} // namespace

TEST(ReplayWindow, AReplayShownInTheCockpitAndTheChaseViewMatchesItsReferences) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  const std::string szFolder = fn_szStartRace();
  uint64_t ullFrames = 0;
  // Race to 12 s after the lights.
  while (g_ucGameState != C_ucStateQuit && ullFrames < 60 * 120) {
    fn_vRaceFramePass(&ullFrames);
    if (g_ucGameState == C_ucStateRaceFrame && g_lRaceStartState == 0 && g_rRaceTime > 12 * C_rOne) break;
  }
  ASSERT_EQ(g_ucGameState, C_ucStateRaceFrame);
  ASSERT_TRUE(g_ucReplayRecording);
  const tdrReal rRaceTime = g_rRaceTime;
  // The key shows the replay: the race clock stands while it plays.
  fn_vRaceFramePass(&ullFrames, g_ucReplayKey);
  ASSERT_TRUE(g_ucReplayPlaying);
  fn_vSetViewType(0, 3);
  for (int32_t k = 0; k < 6 * 60; ++k) fn_vRaceFramePass(&ullFrames);
  ASSERT_TRUE(g_ucReplayPlaying);
  EXPECT_EQ(g_rRaceTime, rRaceTime);
  EXPECT_GT(g_lReplayTime, 5 * C_rOne);
  EXPECT_TRUE(TST_fn_xBufferMatches(BRD_eBufferFront, C_szReferences + "replay_cockpit.png",
                                    szFolder + "/replay_cockpit_actual.png"));
  fn_vSetViewType(0, 1);
  fn_vFollowCar(2, 0, 0);
  for (int32_t k = 0; k < 60; ++k) fn_vRaceFramePass(&ullFrames);
  ASSERT_TRUE(g_ucReplayPlaying);
  EXPECT_TRUE(TST_fn_xBufferMatches(BRD_eBufferFront, C_szReferences + "replay_chase.png",
                                    szFolder + "/replay_chase_actual.png"));
  // A second press ends the showing and the race goes on.
  fn_vRaceFramePass(&ullFrames, g_ucReplayKey);
  EXPECT_FALSE(g_ucReplayPlaying);
  EXPECT_TRUE(g_ucReplayRecording);
  const stVector stAfter = g_ax_stCars[1].stMeca_.stPosition;
  for (int32_t k = 0; k < 60; ++k) fn_vRaceFramePass(&ullFrames);
  EXPECT_GT(g_rRaceTime, rRaceTime);
  EXPECT_NE(g_ax_stCars[1].stMeca_.stPosition.x, stAfter.x);
  if (g_ucGameState == C_ucStateRaceFrame) g_bQuitRequest = 1;
  for (int32_t k = 0; k < 600 && g_ucGameState != C_ucStateQuit; ++k) fn_vRaceFramePass(&ullFrames);
  std::filesystem::current_path(xHere);
}

namespace {

// A frame's picture as the mean brightness of cells of 8 x 8 pixels of the replay's inset
// (76..563 x 108..379); a full-screen frame is taken through the inset's projection, which has
// the same centre and scales in proportion to its width and height.
constexpr int32_t C_lCellsX = 61, C_lCellsY = 34;
typedef std::vector<float> tdaCells;

float fn_fLuminance(uint16_t uw) {
  const int32_t r = (uw >> 11) & 31, g = (uw >> 5) & 63, b = uw & 31;
  return (static_cast<float>(r) * 8.0f * 0.299f + static_cast<float>(g) * 4.0f * 0.587f +
          static_cast<float>(b) * 8.0f * 0.114f);
}

tdaCells fn_aCells(bool bFullScreen) {
  const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  tdaCells aSum(C_lCellsX * C_lCellsY, 0.0f), aCount(C_lCellsX * C_lCellsY, 0.0f);
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) {
      float fX = static_cast<float>(x), fY = static_cast<float>(y);
      if (bFullScreen) {
        fX = 319.5f + (fX - 319.5f) * 488.0f / 640.0f;
        fY = 243.5f + (fY - 239.5f) * 272.0f / 480.0f;
      }
      const int32_t cx = static_cast<int32_t>(std::floor((fX - 76.0f) / 8.0f));
      const int32_t cy = static_cast<int32_t>(std::floor((fY - 108.0f) / 8.0f));
      if (cx < 0 || cx >= C_lCellsX || cy < 0 || cy >= C_lCellsY) continue;
      aSum[cy * C_lCellsX + cx] += fn_fLuminance(p_uw[y * 640 + x]);
      aCount[cy * C_lCellsX + cx] += 1.0f;
    }
  for (size_t i = 0; i < aSum.size(); ++i) aSum[i] = aCount[i] > 0 ? aSum[i] / aCount[i] : 0.0f;
  return aSum;
}

// Over the rows below the horizon (the circuit and the cars; the sky is left out).
constexpr int32_t C_lFirstGroundRow = 7;
// A replay frame and the live frame of its time differ by at most this mean brightness
// (of 255) a cell. The bound is loose: the replay's chase camera stands higher and further
// back than the live one, so the frames of the same time are on average no nearer than
// frames two seconds apart (both about 24); a frame without the circuit (the sky alone)
// is well beyond it.
constexpr float C_fFrameBound = 45.0f;
float fn_fMeanDifference(const tdaCells &a, const tdaCells &b) {
  float f = 0.0f;
  for (size_t i = C_lFirstGroundRow * C_lCellsX; i < a.size(); ++i) f += std::fabs(a[i] - b[i]);
  return f / static_cast<float>(a.size() - C_lFirstGroundRow * C_lCellsX);
}

} // namespace

// The race's first 20 seconds replayed: the replay shows the recorded race from its start,
// moving, each of its frames drawn with the circuit around the car as the live frame of the
// same race time and camera (in the replay's inset) is; when it ends, the race goes on in the
// view the player had. The frames of the trackside cameras are counted, not compared.
TEST(ReplayWindow, TheFirst20SecondsReplayedMoveDrawTheCircuitAndGiveBackTheViewHad) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  const std::string szFolder = fn_szStartRace();
  uint64_t ullFrames = 0;
  // The live race in the chase view of car 1 from the end of the grid presentation; its frames
  // by the recording's clock.
  int32_t lChaseFrom = -1;
  std::map<int32_t, tdaCells> a_xLive;
  while (g_ucGameState != C_ucStateQuit && ullFrames < 60 * 120) {
    fn_vRaceFramePass(&ullFrames);
    if (g_ucGameState != C_ucStateRaceFrame || g_stStartSequence.lPhase == 0 || g_stStartSequence.lPhase == 7) continue;
    const int32_t lTime = g_lReplayLastFrameTime + g_lReplayFrameDelta;
    if (lChaseFrom < 0) {
      fn_vSetViewType(0, C_lViewChase);
      fn_vFollowCar(1, 0, 0);
      lChaseFrom = lTime + 65536; // the chase camera settled
      continue;
    }
    a_xLive[lTime] = fn_aCells(true);
    if (lTime > 21 * C_rOne) break;
  }
  ASSERT_EQ(g_ucGameState, C_ucStateRaceFrame);
  ASSERT_GE(lChaseFrom, 0);
  ASSERT_EQ(fn_lViewType(0), C_lViewChase);

  fn_vRaceFramePass(&ullFrames, g_ucReplayKey);
  ASSERT_TRUE(g_ucReplayPlaying);
  EXPECT_EQ(g_lReplayStartTime, 0); // the recording's first keyframe
  int32_t lCompared = 0, lMoving = 0, lTrackside = 0, lApart = 0, lGround = 0;
  float fWorst = 0.0f, fSum = 0.0f, fApartSum = 0.0f;
  stVector stPrevious{};
  uint64_t ullPrevious = 0;
  bool bPreviousCarBound = false;
  while (g_lReplayTime < 20 * C_rOne) {
    fn_vRaceFramePass(&ullFrames);
    ASSERT_TRUE(g_ucReplayPlaying);
    const bool bCarBound = g_lCameraMode != C_lCameraTrackside;
    lTrackside += bCarBound ? 0 : 1;
    const uint64_t ullHash = BRD_fn_ullHashRegion(BRD_eBufferBack, 76, 108, 488, 272);
    const stVector stCar = g_ax_stCars[1].stMeca_.stPosition;
    // Moving: while the car followed moves (5 cm or more a frame), no frame is the one before.
    const int64_t llDx = int64_t{stCar.x} - stPrevious.x, llDy = int64_t{stCar.y} - stPrevious.y;
    if (bCarBound && bPreviousCarBound && llDx * llDx + llDy * llDy >= int64_t{3277} * 3277) {
      ++lMoving;
      EXPECT_NE(ullHash, ullPrevious) << "replay time " << g_lReplayTime;
    }
    ullPrevious = ullHash;
    stPrevious = stCar;
    bPreviousCarBound = bCarBound;
    // The circuit around the car is drawn: the lower half of the inset is not the screen's
    // clear colour (the corner's), as it is when the car's sector is left behind by a jump.
    if (bCarBound) {
      const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
      int32_t lClear = 0;
      for (int32_t y = 244; y <= 379; ++y)
        for (int32_t x = 76; x <= 563; ++x) lClear += p_uw[y * 640 + x] == p_uw[0] ? 1 : 0;
      EXPECT_LT(lClear, 136 * 488 / 2) << "replay time " << g_lReplayTime;
      ++lGround;
    }
    // Matching: the live frame of the nearest time, at most a millisecond away.
    if (!bCarBound || g_lReplayTime < lChaseFrom) continue;
    auto it = a_xLive.lower_bound(g_lReplayTime - 65);
    if (it == a_xLive.end() || it->first > g_lReplayTime + 65) continue;
    const tdaCells aShown = fn_aCells(false);
    const float fDifference = fn_fMeanDifference(aShown, it->second);
    EXPECT_LE(fDifference, C_fFrameBound) << "replay time " << g_lReplayTime;
    fWorst = std::max(fWorst, fDifference);
    fSum += fDifference;
    ++lCompared;
    // The live frame two seconds on, for scale.
    auto itApart = a_xLive.lower_bound(g_lReplayTime + 2 * C_rOne);
    if (itApart != a_xLive.end()) {
      fApartSum += fn_fMeanDifference(aShown, itApart->second);
      ++lApart;
    }
  }
  std::printf("compared %d frames: worst %.2f, mean %.2f (two seconds apart: mean %.2f); moving %d; trackside %d\n",
              lCompared, fWorst, fSum / static_cast<float>(lCompared > 0 ? lCompared : 1),
              fApartSum / static_cast<float>(lApart > 0 ? lApart : 1), lMoving, lTrackside);
  EXPECT_GT(lCompared, 300);
  EXPECT_GT(lMoving, 150);
  EXPECT_GT(lGround, 1000);
  // Ends: the race goes on in the view it had.
  fn_vRaceFramePass(&ullFrames, g_ucReplayKey);
  EXPECT_FALSE(g_ucReplayPlaying);
  EXPECT_EQ(fn_lViewType(0), C_lViewChase);
  EXPECT_EQ(fn_lViewFollowedCar(0), 1);
  if (g_ucGameState == C_ucStateRaceFrame) g_bQuitRequest = 1;
  for (int32_t k = 0; k < 600 && g_ucGameState != C_ucStateQuit; ++k) fn_vRaceFramePass(&ullFrames);
  std::filesystem::current_path(xHere);
}
