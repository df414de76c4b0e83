// The set-up defaults of the game thread's start and its one-time initialisation, and the
// time-attack counter set aside for a race and put back at its end.
#include <gtest/gtest.h>

#include <cstring>

#include "core/input.h"
#include "core/settings.h"
#include "core/shell.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/game_thread.h"
#include "race/race_end.h"
#include "race/race_state.h"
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

} // namespace
