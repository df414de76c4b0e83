// The race keys over their table: each row's key with its condition and command, the
// latches, the demonstration rule and the network race.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/input.h"
#include "core/shell.h"
#include "core/typedcodes.h"
#include "overlay/hud_flags.h"
#include "overlay/hud_request.h"
#include "race/classification.h"
#include "race/race_frame.h"
#include "race/race_pending.h"
#include "race/replay_camera_hook.h"
#include "sim/circuit.h"
#include "sim/sector.h"
#include "views_fixture.h"

namespace views_test {
namespace {

constexpr uint8_t C_ucEscape = 1, C_ucEnter = 28, C_ucF2 = 60, C_ucInsert = 210, C_ucZero = 11, C_ucJ = 36;
constexpr uint8_t C_ucLeftShift = 42, C_ucRightShift = 54, C_ucPageUp = 201, C_ucPageDown = 209;
constexpr uint32_t C_ulTimeAttack = 1u << 2, C_ulHudEscape = 1u << 9;

class RaceKeys : public ViewsTest {
protected:
  stClassification m_stSavedClassification{};
  std::vector<stClassificationEntry> m_a_stSavedEntries;

  void SetUp() override {
    ViewsTest::SetUp();
    m_stSavedClassification = g_stClassification;
    m_a_stSavedEntries.assign(g_a_stClassificationEntry, g_a_stClassificationEntry + C_lNbCars);
    g_ulRaceOptions = 0;
    g_ucRaceMode = 0;
    g_bQuitRequest = 0;
    g_ucRaceEndRequest = 0;
    g_ucLastKey = 0;
    g_ucReplayPlaying = 0;
    REPLAY_fn_vSetCameraChoice(0);
    g_lSectorLinkSet = 0;
    g_stHudDisplayFlags = {0x87, {0x87, 0x87, 0x87}};
    g_bHudDisplayChanged = 0;
    g_ulHudRequest = 0;
    g_bHudRequest = 0;
    // The race order: car 3 leads, then 1, 5, 0, 2, 4.
    fn_vSetOrder({3, 1, 5, 0, 2, 4});
    for (int32_t v = 0; v < 2; ++v) {
      Table_Joueurs[v].lFollowed = v;
      Table_Joueurs[v].lViewType = 3;
    }
    fn_vPress({}); // every latch clear
  }
  void TearDown() override {
    fn_vPress({});
    g_stClassification = m_stSavedClassification;
    for (int32_t i = 0; i < C_lNbCars; ++i) g_a_stClassificationEntry[i] = m_a_stSavedEntries[i];
    g_ulRaceOptions = 0;
    g_ucRaceMode = 0;
    g_bQuitRequest = 0;
    g_ucRaceEndRequest = 0;
    g_ucReplayPlaying = 0;
    REPLAY_fn_vSetCameraChoice(0);
    g_lSectorLinkSet = 0;
    g_stHudDisplayFlags = {};
    g_bHudDisplayChanged = 0;
    g_ulHudRequest = 0;
    g_bHudRequest = 0;
    g_rDemoTime = 0;
    g_bDemoArmed = 0;
    ViewsTest::TearDown();
  }

  // The race order, the same on the track.
  static void fn_vSetOrder(std::initializer_list<int32_t> a_lOrder) {
    g_stClassification.lNbEntries = static_cast<int32_t>(a_lOrder.size());
    stClassificationEntry *p_stPrevious = nullptr;
    int32_t k = 0;
    for (int32_t lCar : a_lOrder) {
      stClassificationEntry &e = g_a_stClassificationEntry[lCar];
      e.lCompetitor = lCar;
      e.lTrackOrder = k;
      fn_vSetTrackOrderEntry(k++, &e);
      e.p_stPrev = p_stPrevious;
      e.p_stNext = nullptr;
      if (p_stPrevious) p_stPrevious->p_stNext = &e;
      else g_stClassification.p_stHead = &e;
      p_stPrevious = &e;
    }
  }

  // One frame of the race keys with exactly these keys down, then one with every key up.
  static void fn_vPress(std::initializer_list<uint8_t> a_ucKeys) { fn_vPress(std::vector<uint8_t>(a_ucKeys)); }
  static void fn_vPress(const std::vector<uint8_t> &a_ucKeys) {
    for (auto &uc : g_a_ucKeyState) uc = 0;
    for (uint8_t uc : a_ucKeys) g_a_ucKeyState[uc] = 0x80;
    fn_vHandleRaceKeys();
    for (auto &uc : g_a_ucKeyState) uc = 0;
    fn_vHandleRaceKeys();
  }
};

// Number keys 1 to 8, key 0 and the track-order keys choose the car a view follows.
struct stFollowCase {
  const char *szName;
  std::vector<uint8_t> a_ucKeys;
  int32_t lRaceCars; // humans + computers of the race
  bool bSplit;
  bool bNetwork;
  int32_t lRetired;       // a retired car, -1 none
  int32_t lView0, lView1; // followed afterwards
};

TEST_F(RaceKeys, NumberKeysFollowTheClassificationOrTheNextRunningCar) {
  // -1: the view keeps the car it followed (view 0 car 2, view 1 car 1).
  const stFollowCase a_stCases[] = {
      {"key 1: the leader", {2}, 6, false, false, -1, 3, -1},
      {"key 3: the third", {4}, 6, false, false, -1, 5, -1},
      {"key 6: the last of six", {7}, 6, false, false, -1, 4, -1},
      {"key 7 with six cars: nothing", {8}, 6, false, false, -1, -1, -1},
      {"key 5 with four race cars: nothing", {6}, 4, false, false, -1, -1, -1},
      {"key 3 with four race cars", {4}, 4, false, false, -1, 5, -1},
      {"the third retired: the next running car", {4}, 6, false, false, 5, 0, -1},
      {"shift without split screen: view 0", {C_ucLeftShift, 2}, 6, false, false, -1, 3, -1},
      {"split screen: view 0 without shift", {3}, 6, true, false, -1, 1, -1},
      {"split screen: left shift for view 1", {C_ucLeftShift, 2}, 6, true, false, -1, -1, 3},
      {"split screen: right shift for view 1", {C_ucRightShift, 4}, 6, true, false, -1, -1, 5},
      {"network race: number keys do nothing", {2}, 6, false, true, -1, -1, -1},
      {"key 0: competitor 0", {C_ucZero}, 6, false, false, -1, 0, -1},
      {"key 0 with car 0 retired: the next running car", {C_ucZero}, 6, false, false, 0, 1, -1},
      {"key 0 in a network race", {C_ucZero}, 6, false, true, -1, 0, -1},
  };
  for (const stFollowCase &c : a_stCases) {
    Table_Joueurs[0].lFollowed = 2; // not the answer of any row
    Table_Joueurs[1].lFollowed = 1;
    g_lNbRaceHumans = 1;
    g_lNbRaceComputers = c.lRaceCars - 1;
    g_bSplitScreen = c.bSplit ? 1 : 0;
    g_ucRaceMode = c.bNetwork ? 4 : 0;
    for (int32_t i = 0; i < C_lNbCars; ++i) g_a_stCompetitor[i].aucFlags[1] = i == c.lRetired ? 1 : 0;
    fn_vPress(c.a_ucKeys);
    EXPECT_EQ(Table_Joueurs[0].lFollowed & 0xFF, c.lView0 < 0 ? 2 : c.lView0) << c.szName;
    EXPECT_EQ(Table_Joueurs[1].lFollowed & 0xFF, c.lView1 < 0 ? 1 : c.lView1) << c.szName;
  }
}

TEST_F(RaceKeys, PageKeysFollowTheTrackOrderNeighbours) {
  // Car 5 is third on the track, between cars 1 and 0.
  Table_Joueurs[0].lFollowed = 5;
  fn_vPress({C_ucPageUp});
  EXPECT_EQ(Table_Joueurs[0].lFollowed & 0xFF, 1);
  Table_Joueurs[0].lFollowed = 5;
  fn_vPress({C_ucPageDown});
  EXPECT_EQ(Table_Joueurs[0].lFollowed & 0xFF, 0);
}

// The view-type key: its cycle, the sector link set of one view, the replay camera choice,
// and the camera-set request from a trackside set.
struct stViewTypeCase {
  const char *szName;
  bool bSplit;
  bool bReplay;
  int32_t lChoice;  // replay camera choice before
  int32_t lType;    // view type before
  int32_t lNewType; // after
  int32_t lLinkSet; // after (0 before)
  int32_t lNewChoice;
};

TEST_F(RaceKeys, TheViewTypeKeyCyclesTheTypesWithTheirLinkSets) {
  const stViewTypeCase a_stCases[] = {
      {"one view: 1 to 3, link set 1", false, false, 0, 1, 3, 1, 0},
      {"one view: 3 to 6, link set 0", false, false, 0, 3, 6, 0, 0},
      {"one view: 6 to 1, link set 0", false, false, 0, 6, 1, 0, 0},
      {"one view: another type to 3, link set 1", false, false, 0, 4, 3, 1, 0},
      {"playback: 3 steps the replay camera 0 to 1", false, true, 0, 3, 3, 0, 1},
      {"playback: 3 steps the replay camera 1 to 2", false, true, 1, 3, 3, 0, 2},
      {"playback: from choice 2 on to 6", false, true, 2, 3, 6, 0, 2},
      {"playback: 1 to 3 as live", false, true, 0, 1, 3, 1, 0},
      {"split screen: 3 to 4", true, false, 0, 3, 4, 0, 0},
      {"split screen: 4 to 5", true, false, 0, 4, 5, 0, 0},
      {"split screen: 5 to 3", true, false, 0, 5, 3, 0, 0},
      {"split screen: another type to 3", true, false, 0, 1, 3, 0, 0},
  };
  for (const stViewTypeCase &c : a_stCases) {
    g_bSplitScreen = c.bSplit ? 1 : 0;
    g_ucReplayPlaying = c.bReplay ? 1 : 0;
    REPLAY_fn_vSetCameraChoice(c.lChoice);
    fn_vSetSectorLinkSet(0);
    Table_Joueurs[0].lViewType = c.lType;
    fn_vPress({C_ucF2});
    EXPECT_EQ(Table_Joueurs[0].lViewType, c.lNewType) << c.szName;
    EXPECT_EQ(g_lSectorLinkSet, c.lLinkSet) << c.szName;
    EXPECT_EQ(REPLAY_fn_lGetCameraChoice(), c.lNewChoice) << c.szName;
    EXPECT_EQ(g_bRainRespawnRequest, c.lNewType != c.lType) << c.szName;
    g_bRainRespawnRequest = 0;
  }
}

TEST_F(RaceKeys, TheViewTypeKeysLatchAndKnowTheirViews) {
  // Held, the key changes the view once; released and pressed again, once more.
  Table_Joueurs[0].lViewType = 1;
  for (int i = 0; i < 3; ++i) {
    g_a_ucKeyState[C_ucF2] = 0x80;
    fn_vHandleRaceKeys();
  }
  EXPECT_EQ(Table_Joueurs[0].lViewType, 3);
  fn_vPress({});
  fn_vPress({C_ucF2});
  EXPECT_EQ(Table_Joueurs[0].lViewType, 6);
  // Insert changes view 1 with split screen only.
  Table_Joueurs[1].lViewType = 3;
  fn_vPress({C_ucInsert});
  EXPECT_EQ(Table_Joueurs[1].lViewType, 3);
  g_bSplitScreen = 1;
  fn_vPress({C_ucInsert});
  EXPECT_EQ(Table_Joueurs[1].lViewType, 4);
  EXPECT_EQ(Table_Joueurs[0].lViewType, 6);
  // A car in its pit box keeps its view.
  g_bSplitScreen = 0;
  g_a_stCompetitor[0].lState = 5;
  fn_vPress({C_ucF2});
  EXPECT_EQ(Table_Joueurs[0].lViewType, 6);
  g_a_stCompetitor[0].lState = 0;
  // From a trackside camera set the key asks for the car-bound set and keeps the type.
  g_lCurrentCameraSet = 1;
  fn_vPress({C_ucF2});
  EXPECT_EQ(Table_Joueurs[0].lViewType, 6);
  EXPECT_EQ(g_lRequestedCameraSet, C_lCarBoundCameraSet);
}

// Escape leaves the race unless option bit 9 makes it ask for the HUD's menu; J toggles the
// times of both views' display words in time attack only.
struct stHudCase {
  const char *szName;
  uint8_t ucKey;
  uint32_t ulOptions;
  uint8_t bQuit;
  uint32_t ulRequest;
  uint32_t ulViewWords; // both view words after (0x87 before)
  uint8_t bChanged;
};

TEST_F(RaceKeys, EscapeAndJFollowTheRaceOptions) {
  const stHudCase a_stCases[] = {
      {"Escape leaves the race", C_ucEscape, 0, 1, 0, 0x87, 0},
      {"Escape with bit 9 asks for the HUD menu", C_ucEscape, C_ulHudEscape, 0, C_ulHudRequestMenu, 0x87, 0},
      {"J in time attack toggles bits 2 and 3", C_ucJ, C_ulTimeAttack, 0, 0, 0x8B, 1},
      {"J outside time attack does nothing", C_ucJ, 0, 0, 0, 0x87, 0},
      {"J with bit 9 does nothing", C_ucJ, C_ulTimeAttack | C_ulHudEscape, 0, 0, 0x87, 0},
  };
  for (const stHudCase &c : a_stCases) {
    g_ulRaceOptions = c.ulOptions;
    g_bQuitRequest = 0;
    g_ulHudRequest = 0;
    g_bHudRequest = 0;
    g_bHudDisplayChanged = 0;
    g_stHudDisplayFlags = {0x87, {0x87, 0x87, 0x87}};
    fn_vPress({c.ucKey});
    EXPECT_EQ(g_bQuitRequest, c.bQuit) << c.szName;
    EXPECT_EQ(g_ulHudRequest, c.ulRequest) << c.szName;
    EXPECT_EQ(g_bHudRequest, c.ulRequest ? 1 : 0) << c.szName;
    EXPECT_EQ(g_stHudDisplayFlags.a_ulView[1], c.ulViewWords) << c.szName;
    EXPECT_EQ(g_stHudDisplayFlags.a_ulView[2], c.ulViewWords) << c.szName;
    EXPECT_EQ(g_stHudDisplayFlags.ulBase, 0x87u) << c.szName;
    EXPECT_EQ(g_bHudDisplayChanged, c.bChanged) << c.szName;
  }
  // J latches: held it toggles once, pressed again it toggles back.
  g_ulRaceOptions = C_ulTimeAttack;
  g_stHudDisplayFlags = {0x87, {0x87, 0x87, 0x87}};
  for (int i = 0; i < 3; ++i) {
    g_a_ucKeyState[C_ucJ] = 0x80;
    fn_vHandleRaceKeys();
  }
  EXPECT_EQ(g_stHudDisplayFlags.a_ulView[1], 0x8Bu);
  fn_vPress({});
  fn_vPress({C_ucJ});
  EXPECT_EQ(g_stHudDisplayFlags.a_ulView[1], 0x87u);
}

TEST_F(RaceKeys, EnterLeavesThePitGuidanceOncePerPress) {
  stCompetitor &c = g_a_stCompetitor[0];
  c.lPitStopWord0 = 1;
  c.lPitStopWord2 = 1;
  c.lArcSpeed = 5;
  g_a_stCompetitor[1].lPitStopWord0 = 1; // a computer car keeps its guidance
  g_a_ucKeyState[C_ucEnter] = 0x80;
  fn_vHandleRaceKeys();
  EXPECT_EQ(c.lPitStopWord0, 0);
  EXPECT_EQ(c.lPitStopWord1, 1);
  EXPECT_EQ(c.lArcSpeed, 0);
  EXPECT_EQ(g_a_stCompetitor[1].lPitStopWord0, 1);
  // Held, it does not act again.
  c.lPitStopWord0 = 1;
  fn_vHandleRaceKeys();
  EXPECT_EQ(c.lPitStopWord0, 1);
  fn_vPress({});
  fn_vPress({C_ucEnter});
  EXPECT_EQ(c.lPitStopWord0, 0);
}

TEST_F(RaceKeys, TheDemonstrationEndsOnTheReleaseOfAKeyPressedDuringIt) {
  g_ucRaceMode = C_ucRaceModeDemo;
  // Only the demonstration rule runs: Escape does not leave, F2 changes nothing.
  g_rDemoTime = 0;
  g_ucLastKey = C_ucEscape;
  g_a_ucKeyState[C_ucEscape] = g_a_ucKeyState[C_ucF2] = 0x80;
  fn_vHandleRaceKeys();
  EXPECT_EQ(g_bQuitRequest, 0);
  EXPECT_EQ(Table_Joueurs[0].lViewType, 3);
  EXPECT_EQ(g_bDemoArmed, 1);
  EXPECT_EQ(g_ucRaceEndRequest.load(), 0);
  // Still held later: no end yet; released: the end is requested.
  g_rDemoTime = C_rOne;
  fn_vHandleRaceKeys();
  EXPECT_EQ(g_ucRaceEndRequest.load(), 0);
  g_ucLastKey = 0;
  g_a_ucKeyState[C_ucEscape] = g_a_ucKeyState[C_ucF2] = 0;
  fn_vHandleRaceKeys();
  EXPECT_EQ(g_ucRaceEndRequest.load() & 1, 1);
  // A key held from before the demonstration: the first frame disarms, the release ends it.
  g_ucRaceEndRequest = 0;
  g_bDemoArmed = 1;
  g_rDemoTime = 0;
  g_ucLastKey = 0;
  fn_vHandleRaceKeys();
  EXPECT_EQ(g_bDemoArmed, 0);
  EXPECT_EQ(g_ucRaceEndRequest.load(), 0);
  // Nothing pressed: the demonstration goes on.
  g_rDemoTime = 2 * C_rOne;
  for (int i = 0; i < 3; ++i) fn_vHandleRaceKeys();
  EXPECT_EQ(g_ucRaceEndRequest.load(), 0);
  // A joystick button counts as a key.
  g_a_stJoystickReading[0].a_lButton[0] = 1;
  fn_vHandleRaceKeys();
  EXPECT_EQ(g_bDemoArmed, 1);
  g_a_stJoystickReading[0].a_lButton[0] = 0;
  fn_vHandleRaceKeys();
  EXPECT_EQ(g_ucRaceEndRequest.load() & 1, 1);
}

} // namespace
} // namespace views_test
