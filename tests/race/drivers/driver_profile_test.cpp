// Computer-driver profiles and switching a car between a human and a computer driver.
#include <gtest/gtest.h>

#include <cstring>

#include "core/shell_util.h"
#include "race/driver.h"
#include "sim/car.h"
#include "race/roster.h"
#include "sim/control.h"
#include "sim/physics.h"

namespace {

class DriverProfileTest : public ::testing::Test {
protected:
  stRosterDriver m_a_stDrivers[4]{};
  stCar m_stCar{};
  void SetUp() override {
    std::memset(g_a_stComputerDriverProfile, 0, sizeof g_a_stComputerDriverProfile);
    const char *a_szNames[4] = {"ALPHA", "Beta", "beta", "GAMMA"};
    for (int32_t i = 0; i < 4; ++i) {
      stComputerDriverProfile &p = g_a_stComputerDriverProfile[i];
      std::strcpy(p.szCarModel, a_szNames[i]);
      p.lProfile0 = 10 + i;
      p.ucStyle = static_cast<uint8_t>(1 + i);
      p.ucStyle2 = static_cast<uint8_t>(20 + i);
      p.ucBrakingSkill = static_cast<uint8_t>(30 + i);
      p.ucReliability = static_cast<uint8_t>(40 + i);
      p.lProfile1 = 50 + i;
    }
    g_lNbCircuitProfiles = 4;
    g_lNbCompetitors = 4;
    g_lNbGhostCars = 0;
    g_a_stCompetitor[0] = stCompetitor{};
    g_a_stCompetitor[0].p_stCar = &m_stCar;
    g_a_stCompetitor[0].p_stRosterDriver = &m_a_stDrivers[0];
    // The car model names another profile: only the driver's second text selects one.
    std::strcpy(m_a_stDrivers[0].szCarModel, "GAMMA");
  }
  stCompetitor &c() { return g_a_stCompetitor[0]; }
  void fn_vModel(const char *sz) { std::strcpy(m_a_stDrivers[0].szName, sz); }
};

TEST_F(DriverProfileTest, LookupIgnoresCaseAndTheFirstEqualWins) {
  struct stCase {
    const char *szModel;
    int32_t lProfile;
  } a_stCases[] = {{"alpha", 0}, {"BETA", 1}, {"gamma", 3}, {"DELTA", 0}, {"", 0}};
  for (const stCase &k : a_stCases) {
    fn_vModel(k.szModel);
    EXPECT_EQ(fn_lFindDriverProfile(&c()), k.lProfile) << k.szModel;
  }
}

// Mend: the lookup never reads past the profiles the circuit loaded, even with more
// cars in the race than profiles (or stale entries beyond them).
TEST_F(DriverProfileTest, LookupStaysWithinTheLoadedProfiles) {
  fn_vModel("GAMMA");
  g_lNbCircuitProfiles = 3; // entry 3 is stale
  g_lNbCompetitors = 26;
  g_lNbGhostCars = 4;
  EXPECT_EQ(fn_lFindDriverProfile(&c()), 0);
  g_lNbCircuitProfiles = 0;
  EXPECT_EQ(fn_lFindDriverProfile(&c()), 0);
}

TEST_F(DriverProfileTest, ComputerDriverTakesTheProfileAndItsCallbacks) {
  fn_vModel("gamma");
  c().lArcSpeed = 77;
  c().aucFlags[1] = 0xFF;
  fn_vSetComputerDriver(&c());
  EXPECT_EQ(c().lProfile0, 13);
  EXPECT_EQ(c().aucSkill[0], 4);
  EXPECT_EQ(c().aucSkill[1], 23);
  EXPECT_EQ(c().aucSkill[2], 33);
  EXPECT_EQ(c().aucSkill[3], 43);
  EXPECT_EQ(c().lProfile1, 53);
  EXPECT_EQ(c().lArcSpeed, 0);
  EXPECT_EQ(c().lPlayerIndex, 2);
  EXPECT_TRUE(fn_bIsComputerCar(&c()));
  EXPECT_EQ(fn_ulDriverState(&c()), C_ulDrvDrive);
  EXPECT_EQ(c().pfn_vPhysics, fn_vStepCarMechanics);
  EXPECT_EQ(c().pfn_vDecision, fn_vDecisionCallback);
  EXPECT_EQ(c().pfn_vDriver, fn_vComputerDriverCallback);
}

// A player's car handed to the computer and back keeps skill bytes 0 to 2; only the
// reliability is set again; the player index stays.
TEST_F(DriverProfileTest, HandOverAndBack) {
  fn_vModel("beta");
  c().lPlayerIndex = 1;
  fn_vSetComputerDriver(&c());
  c().lPlayerIndex = 1;
  c().aucSkill[3] = 0;
  fn_vSetHumanDriver(&c());
  EXPECT_TRUE(fn_bIsHumanCar(&c()));
  EXPECT_EQ(c().lPlayerIndex, 1);
  EXPECT_EQ(c().aucSkill[0], 2);
  EXPECT_EQ(c().aucSkill[2], 31);
  EXPECT_EQ(c().aucSkill[3], 41);
  EXPECT_EQ(c().pfn_vDriver, fn_vHumanDriverCallback);
  EXPECT_EQ(c().pfn_vDecision, fn_vDecisionCallback);
}

// A network car gets no local driver either way, but keeps its decision callback.
TEST_F(DriverProfileTest, NetworkCarHasNoLocalDriver) {
  c().ulFlags = C_ulCompRemote;
  fn_vSetComputerDriver(&c());
  EXPECT_EQ(c().pfn_vDriver, fn_vEmptyDriverCallback);
  EXPECT_EQ(c().pfn_vDecision, fn_vDecisionCallback);
  fn_vSetHumanDriver(&c());
  EXPECT_EQ(c().pfn_vDriver, fn_vEmptyDriverCallback);
  EXPECT_EQ(c().pfn_vDecision, fn_vDecisionCallback);
}

} // namespace
