// Player views: binding the human cars, following cars past their pit boxes, the
// running-car searches, the stored chase height under a ceiling, the camera update of a
// frame, and the swap with its skip count and screenshots.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/debugtools.h"
#include "core/shell.h"
#include "platform/board.h"
#include "race/game_thread.h"
#include "race/race_pending.h"
#include "sim/physics_util.h"
#include "tests/race/views/views_fixture.h"
#include "tests/support/test_folder.h"
#include "tests/support/texture_board.h"

using namespace views_test;

namespace {

// Runs the view functions on the parked cars and checks what they leave in the view records and
// the camera globals. A record in Table_Joueurs holds a view's followed car, camera and chase
// values; loading copies it to the working globals, and storing copies back the parts its flags
// ask for. Most tests walk a table of cases in one body, so each loop first resets what the case
// before it changed. The swap tests at the end also open a texture board and work in a fresh
// folder.
TEST_F(ViewsTest, HumanCarsAreBoundToTheViewsInOrder) {
  const uint32_t H = C_ulCompHuman, C = C_ulCompComputer;
  struct stCase {
    const char *szName;
    std::vector<uint32_t> a_ulFlags;
    int32_t a_lViews[2]; // followed after the binding (view records start at 5)
  };
  // Humans are taken in competitor order: cars 1 and 3 go to views 0 and 1. A view without a human
  // of its own keeps the 5 it had before the call.
  const stCase a_stCases[] = {
      {"one human", {C, H, C, C, C, C}, {1, 5}},
      {"two humans", {C, H, C, H, C, C}, {1, 3}},
      {"a remote human is not bound", {H | C_ulCompRemote, C, H, C, C, C}, {2, 5}},
      {"no human", {C, C, C, C, C, C}, {5, 5}},
  };
  for (const stCase &c : a_stCases) {
    for (int32_t i = 0; i < C_lNbCars; ++i) g_a_stCompetitor[i].ulFlags = c.a_ulFlags[i];
    // No row makes car 5 a local human, so a 5 read back means the binding left that view alone.
    Table_Joueurs[0].lFollowed = Table_Joueurs[1].lFollowed = 5;
    fn_vAssignPlayerViews();
    EXPECT_EQ(fn_lViewFollowedCar(0), c.a_lViews[0]) << c.szName;
    EXPECT_EQ(fn_lViewFollowedCar(1), c.a_lViews[1]) << c.szName;
  }
}

TEST_F(ViewsTest, AThirdHumanIsFatal) {
  // This style starts a new process that runs the test again from its beginning, so the flags set
  // before EXPECT_EXIT are in place there too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Two humans fill both views; three is the smallest number that must fail.
  for (int32_t i = 0; i < 3; ++i) g_a_stCompetitor[i].ulFlags = C_ulCompHuman;
  EXPECT_EXIT(fn_vAssignPlayerViews(), ::testing::ExitedWithCode(1),
              "Too much human players in Table_Joueurs \\(max=2\\)");
}

TEST_F(ViewsTest, FollowingACarSkipsCarsInTheirPitBoxes) {
  struct stCase {
    const char *szName;
    std::vector<int32_t> a_lStates; // pit states of cars 0..5
    int32_t lRequested, lFollowed;
  };
  // The search starts at the requested car itself and goes up. In the third row car 2 (state 3)
  // and car 3 (state 15) are both passed over, which gives 4. In the fourth, cars 4 and 5 are in
  // their boxes and the search goes on at 0. When no car qualifies it stops after one turn at the
  // requested car, so it can't loop for ever.
  const stCase a_stCases[] = {
      {"a car on the track", {0, 0, 0, 0, 0, 0}, 2, 2},
      {"pit lane (1) and leaving (17) are not in the box", {0, 1, 17, 0, 0, 0}, 1, 1},
      {"the next car out of its box", {0, 0, 3, 15, 0, 0}, 2, 4},
      {"wrapping round the list", {0, 0, 0, 0, 9, 6}, 4, 0},
      {"every car in its box: one turn, back at the start", {3, 4, 5, 6, 7, 8}, 3, 3},
  };
  // A distance above zero is needed for the camera to stand clearly behind the car. The saved one
  // is set as well, because leaving a car in its box copies the saved values over the current
  // ones, and car 0 is in its box in the last case.
  Table_Joueurs[0].rChaseDistance = Table_Joueurs[0].rSavedDistance = C_rOne;
  for (const stCase &c : a_stCases) {
    for (int32_t i = 0; i < C_lNbCars; ++i) g_a_stCompetitor[i].lState = c.a_lStates[i];
    // Each case leaves from car 0, whatever the case before ended on.
    Table_Joueurs[0].lFollowed = 0;
    fn_vFollowCar(c.lRequested, 0, 2);
    EXPECT_EQ(fn_lViewFollowedCar(0), c.lFollowed) << c.szName;
    // The camera was rebuilt behind the new car.
    const stVector &P = fn_stMeca(c.lFollowed).stPosition;
    // The cars face +x, so behind means a smaller x with the same y.
    EXPECT_LT(Table_Joueurs[0].stCamera.stPosition.x, P.x) << c.szName;
    EXPECT_EQ(Table_Joueurs[0].stCamera.stPosition.y, P.y) << c.szName;
  }
  // A request outside the competitors changes nothing.
  fn_vFollowCar(C_lNbCars, 0, 2);
  // One past the last car and one below the first. The view must still show car 3, where the last
  // case of the table left it.
  fn_vFollowCar(-1, 0, 2);
  EXPECT_EQ(fn_lViewFollowedCar(0), 3);
}

TEST_F(ViewsTest, LeavingACarInItsPitBoxPutsBackItsChaseValues) {
  Table_Joueurs[0].lFollowed = 1;
  Table_Joueurs[0].rChaseHeight = C_rOne;
  Table_Joueurs[0].rChaseDistance = 2 * C_rOne;
  Table_Joueurs[0].rSavedHeight = 3 * C_rOne;
  Table_Joueurs[0].rSavedDistance = 4 * C_rOne;
  // State 8 counts as in the box, so leaving car 1 must replace the heights and distances 1 and 2
  // by the saved 3 and 4.
  g_a_stCompetitor[1].lState = 8;
  fn_vFollowCar(2, 0, 2);
  EXPECT_EQ(Table_Joueurs[0].rChaseHeight, 3 * C_rOne);
  EXPECT_EQ(Table_Joueurs[0].rChaseDistance, 4 * C_rOne);
  // Leaving a car on the track keeps them.
  Table_Joueurs[0].rChaseHeight = C_rOne;
  // The view now leaves car 2, which is on the track. The saved height is still 3, so a wrong
  // restore would show up as 3 instead of 1.
  fn_vFollowCar(3, 0, 2);
  EXPECT_EQ(Table_Joueurs[0].rChaseHeight, C_rOne);
}

TEST_F(ViewsTest, RunningCarSearchesSkipRetiredCars) {
  struct stCase {
    const char *szName;
    std::vector<int32_t> a_lRetired;
    int32_t lFrom, lNext, lPrevious, lOrNext, lOrPrevious;
  };
  // The plain searches begin beside the given car and return it only when no other is running. The
  // OrNext and OrPrevious forms test the given car first. With 2 and 3 retired, from 2: next is 4
  // and previous is 1, and both Or forms have to move too, to 4 and 1. With 0 and 5 retired, next
  // from 4 passes 5 and 0 and gives 1.
  const stCase a_stCases[] = {
      {"all running", {}, 2, 3, 1, 2, 2},
      {"neighbours retired", {1, 3}, 2, 4, 0, 2, 2},
      {"wrapping", {0, 5}, 4, 1, 3, 4, 4},
      {"from a retired car", {2, 3}, 2, 4, 1, 4, 1},
      {"all others retired: back at the start", {0, 1, 3, 4, 5}, 2, 2, 2, 2, 2},
  };
  for (const stCase &c : a_stCases) {
    // Retirements would otherwise pile up from case to case.
    for (int32_t i = 0; i < C_lNbCars; ++i) g_a_stCompetitor[i].aucFlags[1] = 0;
    for (int32_t i : c.a_lRetired) g_a_stCompetitor[i].aucFlags[1] = 1;
    EXPECT_EQ(fn_lNextRunningCar(c.lFrom), c.lNext) << c.szName;
    EXPECT_EQ(fn_lPreviousRunningCar(c.lFrom), c.lPrevious) << c.szName;
    EXPECT_EQ(fn_lRunningCarOrNext(c.lFrom), c.lOrNext) << c.szName;
    EXPECT_EQ(fn_lRunningCarOrPrevious(c.lFrom), c.lOrPrevious) << c.szName;
  }
}

TEST_F(ViewsTest, StoredChaseHeightStaysUnderTheCeiling) {
  struct stCase {
    const char *szName;
    tdrReal rCeiling, rHeight;
    int32_t lFlags;
    tdrReal rStored, rSaved; // stored height, saved height (start 9.0)
  };
  // The stored height is the smaller of height and ceiling: 3 under a ceiling of 2 gives 2. The
  // saved height follows only when there is no ceiling at all; in the second row 3 fits under 4,
  // yet the saved 9 stays. Flags 3 store camera and parameters, flag 1 the camera alone, which
  // leaves the 7.
  const stCase a_stCases[] = {
      {"no ceiling: stored and saved", C_rNoCeiling, 3 * C_rOne, 3, 3 * C_rOne, 3 * C_rOne},
      {"under the ceiling", 4 * C_rOne, 3 * C_rOne, 3, 3 * C_rOne, 9 * C_rOne},
      {"above the ceiling: limited", 2 * C_rOne, 3 * C_rOne, 3, 2 * C_rOne, 9 * C_rOne},
      {"camera only: parameters untouched", 2 * C_rOne, 3 * C_rOne, 1, 7 * C_rOne, 9 * C_rOne},
  };
  for (const stCase &c : a_stCases) {
    g_a_stCarEventState[0].rCeiling = c.rCeiling;
    Table_Joueurs[0] = stPlayerView{};
    // 7 and 9 differ from every height and ceiling in the table, so an untouched field can be told
    // from a written one.
    Table_Joueurs[0].rChaseHeight = 7 * C_rOne;
    Table_Joueurs[0].rSavedHeight = 9 * C_rOne;
    g_rChaseHeight = c.rHeight;
    g_lCameraState = 4;
    fn_vStoreViewCamera(0, c.lFlags);
    EXPECT_EQ(Table_Joueurs[0].rChaseHeight, c.rStored) << c.szName;
    EXPECT_EQ(Table_Joueurs[0].rSavedHeight, c.rSaved) << c.szName;
    EXPECT_EQ(Table_Joueurs[0].alCameraState[0], 4) << c.szName; // always stored
  }
}

TEST_F(ViewsTest, LoadAndStoreCarryTheCameraButNotTheLoadOnlyWords) {
  Table_Joueurs[1].lFollowed = 0x302; // the low byte is the competitor
  Table_Joueurs[1].lViewType = 6;
  Table_Joueurs[1].alLoadOnly[0] = 11;
  Table_Joueurs[1].stCamera.stPosition = V(1, 2, 3);
  fn_vLoadViewCamera(1);
  EXPECT_EQ(g_lFollowedCompetitor, 2);
  EXPECT_EQ(g_lViewType, 6);
  EXPECT_EQ(g_a_lCameraLoadOnly[0], 11);
  // The globals are changed after the load, so each store below shows which fields it copies: 12
  // must not reach the record, which keeps its 11.
  g_a_lCameraLoadOnly[0] = 12;
  g_stCamera.stPosition = V(4, 5, 6);
  g_lViewType = 1;
  fn_vStoreViewCamera(1, C_lStoreCamera);
  EXPECT_EQ(Table_Joueurs[1].stCamera.stPosition.x, V(4, 0).x);
  EXPECT_EQ(Table_Joueurs[1].lViewType, 6); // parameters not asked for
  EXPECT_EQ(Table_Joueurs[1].alLoadOnly[0], 11);
  fn_vStoreViewCamera(1, C_lStoreParameters);
  EXPECT_EQ(Table_Joueurs[1].lViewType, 1);
}

// A frame's camera update follows each view's car with its own type; the cars' views
// are started from the cars, and a car put back on the track restarts its view.
TEST_F(ViewsTest, EachViewFollowsItsCarWithItsOwnType) {
  g_bSplitScreen = 1;
  Table_Joueurs[0].lFollowed = 1;
  Table_Joueurs[1].lFollowed = 4;
  fn_vInitFirstPlayerView();
  fn_vSetViewType(0, 1);
  fn_vSetViewType(1, 3);
  // 600 frames of 1/60 s are about ten seconds, enough for a camera that moves gradually to settle
  // near its final place.
  for (int32_t f = 0; f < 600; ++f) fn_vUpdateRaceViewCameras();
  const stVector &P1 = fn_stMeca(1).stPosition, &P4 = fn_stMeca(4).stPosition;
  // 268697 / 65536 is about 4.1, so the camera of type 1 should rest near 10 + 1 - 8.2 = 2.8, some
  // 7.2 behind car 1.
  EXPECT_NEAR(D(Table_Joueurs[0].stCamera.stPosition.x), D(P1.x) + 1 - 2 * 268697 / 65536.0, 0.05);
  EXPECT_NEAR(D(Table_Joueurs[1].stCamera.stPosition.x), D(P4.x) + g_a_lCameraTuning[0] / 65536.0, 0.01);
  EXPECT_EQ(Table_Joueurs[0].lViewType, 1);
  EXPECT_EQ(Table_Joueurs[1].lViewType, 3);
  // The planes were stored with the camera: the followed car is in view.
  const stVector stAhead = fn_stSub(fn_stAdd(P4, V(20, 0, 0)), Table_Joueurs[1].stCamera.stPosition);
  // The normals point out of the view, so a negative product with all of them means inside. The
  // point lies 20 ahead of car 4 and is taken relative to the camera, as the planes pass through
  // it.
  for (const stVector &stN : Table_Joueurs[1].a_stViewPlanes) EXPECT_LT(fn_rDotProduct(&stN, &stAhead), 0);
  // Car 1 put back on the track elsewhere: view 0 starts again from it.
  fn_vPlaceCar(1, V(300, 300, 0), 0);
  // No frame is run after this call, so the new position has to be set at once. View 1 follows car
  // 4 and must not move.
  fn_vReinitCamerasOfCar(&g_ax_stCars[1]);
  EXPECT_NEAR(D(Table_Joueurs[0].stCamera.stPosition.y), 300, 0.01);
  EXPECT_NEAR(D(Table_Joueurs[1].stCamera.stPosition.y), 0, 0.01);
}

// Makes a fresh folder the current directory, because the screenshot is written there. TearDown
// returns to the old directory and clears the skip count, so that a test that stops early leaves
// no skipped swaps to the next.
class SwapTest : public ViewsTest {
protected:
  std::string m_szFolder, m_szCwd;
  void SetUp() override {
    ViewsTest::SetUp();
    TST_fn_vOpenTextureBoard();
    m_szFolder = TST_fn_szFreshFolder("zarn_views_");
    m_szCwd = std::filesystem::current_path().string();
    std::filesystem::current_path(m_szFolder);
  }
  void TearDown() override {
    std::filesystem::current_path(m_szCwd);
    g_lSwapSkipCount = 0;
    ViewsTest::TearDown();
  }
};

TEST_F(SwapTest, TheFirstThreeSwapsAreSkippedScreenshotsAreStillTaken) {
  fn_vSkipBufferSwaps(3);
  // The board's count is compared with its value at this point, not with zero.
  const uint64_t ullBefore = BRD_fn_ullFramesPresented();
  g_lScreenshotCounter = 0;
  g_bScreenshotRequest = 1;
  // This swap is one of the skipped three, yet it must serve the request and clear it. The count
  // then goes 3, 2, 1, 0, and only the fourth swap presents a frame.
  fn_vSwapFrame();
  EXPECT_EQ(g_bScreenshotRequest.load(), 0);
  EXPECT_FALSE(std::filesystem::is_empty(m_szFolder)); // the screenshot file
  fn_vSwapFrame();
  fn_vSwapFrame();
  EXPECT_EQ(BRD_fn_ullFramesPresented(), ullBefore);
  fn_vSwapFrame();
  EXPECT_EQ(BRD_fn_ullFramesPresented(), ullBefore + 1);
  EXPECT_EQ(g_lSwapSkipCount, 0);
}

} // namespace
