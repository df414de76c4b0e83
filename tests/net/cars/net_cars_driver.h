// The test driver's keys for a car of the sample circuit, as the control word a player's
// car takes from them, and the fixture of the tests that drive cars of the sample
// installation with the race's own simulation step.
#pragma once
#include <cstdint>

#include "core/input.h"
#include "core/shell.h"
#include "core/typedcodes.h"
#include "net_cars_fixture.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "race/trackcursor.h"
#include "race/views.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/physics.h"
#include "tests/support/test_driver.h"
#include "tools/drive/drive_world.h"

namespace netcars_test {

// The control word of the driver's keys for the car as it stands at ulMs.
inline uint32_t fn_ulTestDriverControl(TST_cCircuitDriver &xDriver, const stMeca &m, uint32_t ulMs) {
  TST_stCarState st;
  st.ulMs = ulMs;
  const stVector &F = m.stOrientation.a_stRow[0];
  const tdrReal a_rPos[3] = {m.stPosition.x, m.stPosition.y, m.stPosition.z};
  const tdrReal a_rVel[3] = {m.stVelocity.x, m.stVelocity.y, m.stVelocity.z};
  const tdrReal a_rFwd[3] = {F.x, F.y, F.z};
  for (int i = 0; i < 3; ++i) {
    st.a_dPosition[i] = a_rPos[i] / 65536.0;
    st.a_dVelocity[i] = a_rVel[i] / 65536.0;
    st.a_dForward[i] = a_rFwd[i] / 65536.0;
  }
  st.dSteer = m.ax_stWheel[0].rSteerAngle / 65536.0;
  uint32_t ulControl = 0;
  for (const uint8_t ucKey : xDriver.fn_a_ucKeys(st)) {
    if (ucKey == TST_C_ucAccelerate) ulControl |= C_ulCtrlAccelerate | 0xFFF00000u;
    if (ucKey == TST_C_ucBrake) ulControl |= C_ulCtrlBrake | 0xFFF00u;
    if (ucKey == TST_C_ucLeft) ulControl |= C_ulCtrlLeft;
    if (ucKey == TST_C_ucRight) ulControl |= C_ulCtrlRight;
  }
  return ulControl;
}

// The race's gentle pace for the test driver: half the speed the centre line allows, at
// most 25 m/s.
inline TST_stDriverTuning fn_stGentleTuning() {
  TST_stDriverTuning stGentle;
  stGentle.dSpeedShare = 0.5;
  stGentle.dTopSpeed = 25.0;
  stGentle.dLookAheadMin = 20.0;
  stGentle.dLookAheadTime = 1.0;
  return stGentle;
}

// Cars of the sample installation driven with the race's own simulation step: the globals
// such a test changes are given back after it.
class NetCarsDrivenTest : public NetCarsTest {
protected:
  static inline stDriveWorld s_stWorld;
  int32_t m_lSavedCollisionsOff = 0;
  uint8_t m_ucSavedRaceMode = 0;
  int32_t m_lSavedFollowed = 0;
  stPlayerControl m_stSavedComputerControl{};

  void SetUp() override {
    NetCarsTest::SetUp();
    m_lSavedCollisionsOff = g_bCollisionsOff;
    m_ucSavedRaceMode = g_ucRaceMode.load();
    m_lSavedFollowed = Table_Joueurs[0].lFollowed;
    m_stSavedComputerControl = g_a_stPlayerControl[C_lComputerControl];
  }
  void TearDown() override {
    g_bCollisionsOff = m_lSavedCollisionsOff;
    g_ucRaceMode = m_ucSavedRaceMode;
    Table_Joueurs[0].lFollowed = m_lSavedFollowed;
    g_a_stPlayerControl[C_lComputerControl] = m_stSavedComputerControl;
    for (int32_t i = 0; i < 4; ++i) g_ax_stCars[i] = stCar{};
    g_lNbRaceHumans = g_lNbRaceComputers = 0;
    fn_vResetCircuit();
    NetCarsTest::TearDown();
  }

  // The copy R stands on grid place lSlot (where its car starts in a network race's grid),
  // as another machine's computer driver.
  static void fn_vPlaceCopyOnGrid(stCompetitor &R, int32_t lSlot) {
    fn_lPlaceCarOnGrid(R.p_stCar, &g_a_stStartPositions[lSlot], 1);
    fn_vFindNearestPathPoint(&R.p_stCar->stMeca_.stPosition, &R.stCursor, 0, g_lNbMainArcs);
    fn_vUpdateCarDisplayMatrix(R.p_stCar);
    R.lPlayerIndex = 2;
  }
  // The car T and its copy R settle on their wheels, braking, for a second of steps.
  static void fn_vSettleBraking(stCompetitor &T, stCompetitor &R) {
    g_bStartSettling = 1;
    for (int32_t s = 0; s < 60; ++s)
      for (stCompetitor *p : {&T, &R}) {
        p->ulControl = C_ulCtrlBrake;
        fn_vStepCarMechanics(p);
        fn_vUpdateCarDisplayMatrix(p->p_stCar);
      }
    g_bStartSettling = 0;
  }
};

} // namespace netcars_test
