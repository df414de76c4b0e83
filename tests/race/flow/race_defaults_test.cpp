// The set-up defaults of the game thread's start and its one-time initialisation, and the
// time-attack counter set aside for a race and put back at its end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/input.h"
#include "core/settings.h"
#include "core/shell.h"
#include "race/classification.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/game_thread.h"
#include "race/race_end.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "render/skidmarks.h"
#include "render/view_distance.h"

namespace {

class RaceDefaults : public ::testing::Test {
protected:
  char m_szLanguage[32] = {};
  void SetUp() override {
    std::memcpy(m_szLanguage, g_szLanguage, sizeof m_szLanguage);
    g_lTimeAttackCounter = 0;
    g_lSavedTimeAttackCounter = 0;
    fn_vRestoreTimeAttackCounter();
  }
  void TearDown() override {
    std::memcpy(g_szLanguage, m_szLanguage, sizeof m_szLanguage);
    fn_vRestoreTimeAttackCounter();
    g_ulRaceOptions = 0;
    g_ucRaceEndRequest = 0;
    g_lTimeAttackCounter = 0;
  }
};

TEST_F(RaceDefaults, DetailDefaultsAreReadBackAsSet) {
  g_lFarDistance = 200 * C_rOne;
  g_lProjectionConstant = 1;
  g_bSkidMarksOn = 0;
  g_a_lDetailSpare[0] = g_a_lDetailSpare[1] = -1;
  fn_vSetDetailDefaults("Detail1.Det");
  EXPECT_EQ(g_lFarDistance, 1000 * C_rOne);
  EXPECT_EQ(g_lProjectionConstant, 35000000);
  EXPECT_EQ(g_bSkidMarksOn, 1);
  EXPECT_EQ(g_a_lDetailSpare[0], 15);
  EXPECT_EQ(g_a_lDetailSpare[1], 0);
}

// The players' defaults, with the accelerate and brake keys of each language.
TEST_F(RaceDefaults, PlayerDefaultsNamesDevicesKeysAndJoystickMasks) {
  struct stCase {
    const char *szLanguage;
    eLayoutSlot eAccelerate, eBrake;
  };
  const stCase a_stCases[] = {{"French", eLayoutSlotQ, eLayoutSlotW},
                              {"German", eLayoutSlotA, eLayoutSlotY},
                              {"English", eLayoutSlotA, eLayoutSlotZ},
                              {"Italian", eLayoutSlotA, eLayoutSlotZ}};
  for (const stCase &c : a_stCases) {
    std::snprintf(g_szLanguage, sizeof g_szLanguage, "%s", c.szLanguage);
    std::memset(g_a_ucControlKeys, 0, 9);
    std::memset(g_a_lButtonMaps, 0x55, sizeof g_a_lButtonMaps);
    std::strcpy(g_a_stPlayerSetup[0].szName, "x");
    std::strcpy(g_a_stPlayerSetup[1].szName, "y");
    g_lNbHumans = 2;
    g_a_ucPlayerDevice[0] = g_a_ucPlayerDevice[1] = 0;
    g_a_ucDeviceKindChoice[0] = g_a_ucDeviceKindChoice[1] = 0;
    g_lRaceSetting = g_lTimeAttackCounter = 0;
    fn_vSetDefaultPlayerControls();
    SCOPED_TRACE(c.szLanguage);
    EXPECT_STREQ(g_a_stPlayerSetup[0].szName, "plyr 1");
    EXPECT_STREQ(g_a_stPlayerSetup[1].szName, "plyr 2");
    EXPECT_EQ(g_lNbHumans, 1);
    EXPECT_EQ(g_a_ucPlayerDevice[0], 1) << "player 1 the first joystick";
    EXPECT_EQ(g_a_ucPlayerDevice[1], 2) << "player 2 the second";
    EXPECT_EQ(g_a_ucDeviceKindChoice[0], 2);
    EXPECT_EQ(g_a_ucDeviceKindChoice[1], 2);
    EXPECT_EQ(g_lRaceSetting, 4);
    EXPECT_EQ(g_lTimeAttackCounter, 2);
    EXPECT_EQ(g_a_ucControlKeys[0], g_a_ucLayoutKeys[c.eAccelerate]);
    EXPECT_EQ(g_a_ucControlKeys[1], g_a_ucLayoutKeys[c.eBrake]);
    EXPECT_EQ(g_a_ucControlKeys[2], 51);
    EXPECT_EQ(g_a_ucControlKeys[3], 52);
    EXPECT_EQ(g_a_ucControlKeys[7], 57);
    EXPECT_EQ(g_a_ucControlKeys[8], 29);
    // Kinds 1 and 3 (slots 0 and 1): stick up/down shift, buttons 0 and 1 accelerate and
    // brake; kind 2 (slot 2) the other way round; every other entry 0.
    for (int32_t p = 0; p < 2; ++p)
      for (int32_t k = 0; k < NB_BUTTON_MAP_KINDS; ++k)
        for (int32_t e = 0; e < NB_BUTTON_MAP_ENTRIES; ++e) {
          static const int32_t a_lShiftFirst[4] = {32, 64, 1, 16}, a_lDriveFirst[4] = {1, 16, 32, 64};
          const int32_t *a_l = k == 2 ? a_lDriveFirst : a_lShiftFirst;
          const int32_t lExpected = e >= 2 && e <= 5 ? a_l[e - 2] : 0;
          EXPECT_EQ(g_a_lButtonMaps[p][k][e], lExpected) << p << " " << k << " " << e;
        }
  }
}

// The two players' devices (0 keyboard, 1 and 2 the joysticks) against the joysticks present:
// the device choices, device-kind choices, control records and the kinds written into them.
TEST_F(RaceDefaults, PlayerDevicesFollowTheJoysticksPresent) {
  struct stCase {
    const char *szName;
    bool bJoy0, bJoy1;
    uint8_t a_ucDevice[2], a_ucKind[2];
    uint8_t a_ucDeviceAfter[2], a_ucKindAfter[2];
    int32_t a_lControl[2];
    uint8_t a_ucRecordKind[2]; // ucDeviceKind of control records 0 and 1
  };
  const stCase a_stCases[] = {
      {"no joystick: both on the keyboard", false, false, {1, 2}, {2, 2}, {0, 0}, {0, 0}, {0, 1}, {0, 0}},
      {"the first only, player 1 holds one", true, false, {1, 2}, {2, 2}, {1, 0}, {2, 0}, {0, 1}, {2, 0}},
      {"the second only, player 1 holds one", false, true, {1, 2}, {2, 1}, {2, 0}, {2, 0}, {1, 0}, {0, 2}},
      {"the first only, player 2 holds one", true, false, {0, 2}, {2, 2}, {0, 1}, {0, 2}, {1, 0}, {2, 0}},
      {"the first only, nobody holds one", true, false, {0, 0}, {2, 2}, {0, 0}, {0, 0}, {0, 1}, {0, 0}},
      {"both present: as chosen", true, true, {1, 2}, {2, 1}, {1, 2}, {2, 1}, {0, 1}, {2, 1}},
      {"both present, crossed", true, true, {2, 1}, {1, 2}, {2, 1}, {1, 2}, {1, 0}, {2, 1}},
  };
  for (const stCase &c : a_stCases) {
    g_a_stPlayerControl[0].bPresent = c.bJoy0;
    g_a_stPlayerControl[1].bPresent = c.bJoy1;
    g_a_stPlayerControl[0].ucDeviceKind = g_a_stPlayerControl[1].ucDeviceKind = 9;
    for (int32_t p = 0; p < 2; ++p) {
      g_a_ucPlayerDevice[p] = c.a_ucDevice[p];
      g_a_ucDeviceKindChoice[p] = c.a_ucKind[p];
    }
    fn_vAssignPlayerDevices();
    for (int32_t p = 0; p < 2; ++p) {
      EXPECT_EQ(g_a_ucPlayerDevice[p], c.a_ucDeviceAfter[p]) << c.szName << " player " << p;
      EXPECT_EQ(g_a_ucDeviceKindChoice[p], c.a_ucKindAfter[p]) << c.szName << " player " << p;
      EXPECT_EQ(g_a_stPlayerSetup[p].lControl, c.a_lControl[p]) << c.szName << " player " << p;
      EXPECT_EQ(g_a_stPlayerControl[p].ucDeviceKind, c.a_ucRecordKind[p]) << c.szName << " record " << p;
    }
  }
  g_a_stPlayerControl[0].bPresent = g_a_stPlayerControl[1].bPresent = 0;
}

// A time attack sets the counter aside once, however many steps of the launch ask, and the
// end of the race puts it back; a race that is not a time attack leaves it.
TEST_F(RaceDefaults, TheTimeAttackCounterIsSetAsideForTheRaceAndPutBack) {
  g_lTimeAttackCounter = 2;
  fn_vSetTimeAttackCounterAside();
  fn_vSetTimeAttackCounterAside();
  EXPECT_EQ(g_lTimeAttackCounter, 0);
  EXPECT_EQ(g_lSavedTimeAttackCounter, 2);
  g_ucRaceEndRequest = 1; // no end phase: only the end's own steps
  g_ulRaceOptions = 0;
  fn_vEndRace("Test.lev");
  EXPECT_EQ(g_lTimeAttackCounter, 0) << "not a time attack: the counter stays aside";
  g_ulRaceOptions = 1u << 2;
  fn_vEndRace("Test.lev");
  EXPECT_EQ(g_lTimeAttackCounter, 2);
  EXPECT_EQ(g_bInRace.load(), 0);
  // Quitting puts it back when race option bit 8 is set.
  fn_vSetTimeAttackCounterAside();
  g_ulRaceOptions = 1u << 2;
  fn_vQuitRace();
  EXPECT_EQ(g_lTimeAttackCounter, 0);
  g_ulRaceOptions = 1u << 8;
  fn_vQuitRace();
  EXPECT_EQ(g_lTimeAttackCounter, 2);
}

// The results: the finished cars first, then the others, each group in race order; the
// cars that did not finish are left unclassified.
TEST_F(RaceDefaults, TheResultsListTheFinishedCarsFirst) {
  const int32_t lSavedHumans = g_lNbRaceHumans, lSavedComputers = g_lNbRaceComputers;
  const stClassification stSaved = g_stClassification;
  std::vector<stClassificationEntry> a_stSavedEntries(g_a_stClassificationEntry, g_a_stClassificationEntry + 5);
  std::vector<stTimingRecord> a_stSavedTiming(g_a_stTimingRecord, g_a_stTimingRecord + 5);
  std::vector<stCompetitor> a_stSavedComps(g_a_stCompetitor, g_a_stCompetitor + 5);
  g_lNbRaceHumans = 5; // no computer car to drive to the finish
  g_lNbRaceComputers = 0;
  g_stClassification.lNbEntries = 5;
  const int32_t a_lPosition[5] = {3, 0, 4, 2, 1};
  const bool a_bFinished[5] = {false, true, false, true, false};
  for (int32_t i = 0; i < 5; ++i) {
    g_a_stCompetitor[i] = stCompetitor{};
    g_a_stCompetitor[i].ulFlags = C_ulCompHuman;
    g_a_stClassificationEntry[i] = stClassificationEntry{};
    g_a_stClassificationEntry[i].lPosition = a_lPosition[i];
    g_a_stClassificationEntry[i].lState = a_bFinished[i] ? C_lEntryFinished : C_lEntryRunning;
    g_a_stTimingRecord[i].ulFlags = 0;
  }
  fn_vSortRaceResults();
  ASSERT_EQ(g_lNbRaceResults, 5);
  const int32_t a_lExpected[5] = {1, 3, 4, 0, 2};
  for (int32_t r = 0; r < 5; ++r) EXPECT_EQ(g_a_lRaceResult[r], a_lExpected[r]) << r;
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(fn_bTimingOut(i), !a_bFinished[i]) << i;
  for (int32_t i = 0; i < 5; ++i) {
    g_a_stClassificationEntry[i] = a_stSavedEntries[i];
    g_a_stTimingRecord[i] = a_stSavedTiming[i];
    g_a_stCompetitor[i] = a_stSavedComps[i];
  }
  g_stClassification = stSaved;
  g_lNbRaceHumans = lSavedHumans;
  g_lNbRaceComputers = lSavedComputers;
}

} // namespace
