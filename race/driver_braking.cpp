// Braking distances the computer drivers judge by, and the braking-table run of the
// tuning tools that measures the real distances of one car.
#include <cmath>
#include <cstdlib>

#include "race/driver.h"
#include "race/race_pending.h"
#include "race/roster.h"
#include "sim/car.h"
#include "sim/physics_util.h"
#include "sim/display.h"
#include "sim/integrate.h"
#include "sim/physics.h"

// Estimates braking distance from speed with closed formulas, and measures it by driving a car
// through repeated accelerate-and-brake runs. A run steps through states 1 (start), 2
// (accelerate), 3 (brake) and 4 (stopped), with 0 for a run that ended or failed.
// fn_vBuildBrakingTable advances the state, runs the car's callbacks and then adds up the
// distance, in that order for each step. The globals hold the mode, state, target speed and
// distance of the current run, so two tables cannot be built at once.
int32_t g_lBrakeTestState;
tdrReal g_rBrakeTestSpeed;
uint32_t g_ulBrakeTestMode;
tdrReal g_rBrakeTestDistance;
tdrReal g_rBrakeTestStep;
stVector g_stBrakeTestPosition;
tdrReal g_rBrakeTestMaxSpeed;

// In plain numbers 0.0143 * v * v + 0.457 * v: speed 40 gives about 41.1 and speed 30 about 26.6.
// fn_vAvoidCarAhead subtracts two such results to get its following gap.
tdrReal fn_rBrakingDistance(const stCompetitor *, tdrReal v) { return fn_rMul(fn_rMul(v, 936) + 29959, v); }

// The square is formed first, and above a speed of about 181 it no longer fits 16.16. Speed 10
// gives about 0.92 + 2.90 + 0.03 = 3.85.
tdrReal fn_rReverseBrakingDistance(const stCompetitor *, tdrReal v) {
  return fn_rMul(fn_rMul(v, v), 600) + fn_rMul(v, 19000) + 2000;
}

// Each point of aucSkill[2] below 38 adds 1 to one speed factor, which lengthens the distance. At
// speed 40, a value of 38 gives about 22.9 and a value of 28 about 28.6.
tdrReal fn_rSkilledBrakingDistance(const stCompetitor *p_stComp, tdrReal v) {
  const int32_t lExtra = 38 - static_cast<int32_t>(p_stComp->aucSkill[2]);
  return fn_rMul(fn_rMul(v, 936), v + lExtra * C_rOne);
}

tdrReal fn_rPitStoppingDistance(const stCompetitor *, tdrReal v) { return fn_rMul(fn_rMul(v, v), 1010); }

uint32_t fn_ulTestControlWord(int32_t lState, uint32_t ulBrake) {
  if (lState == 1) return C_ulDrvFullBrake;
  if (lState == 2) return C_ulDrvFullThrottle;
  // Moves the upper twelve bits of the brake value to bits 8 to 19 and sets bit 4; the low four
  // bits are dropped. 0xFFFF becomes 0xFFF10.
  return ((ulBrake & 0xFFF0u) << 4) | 0x10u;
}

// Returns the next state and has no memory of its own: the caller keeps the state and the highest
// speed between calls. State 1 stores the present speed so that state 2 has something to compare
// with.
int32_t fn_lBrakeTestStep(stCompetitor *p_stComp, int32_t lState, tdrReal rTarget, stVector *p_stPosition,
                          tdrReal *p_rMaxSpeed) {
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  const tdrReal v = m.ax_rFreeMotion[C_lFreeSpeed];
  switch (lState) {
  case 1: *p_rMaxSpeed = v; return 2;
  case 2:
    // Losing speed outside a gear change means the run failed.
    if (v < *p_rMaxSpeed && (m.ucShiftSound & 0xE0) == 0) return 0;
    *p_rMaxSpeed = v;
    // Braking starts at the first step at or above the target, so the real starting speed can be
    // slightly higher than the one the table entry stands for.
    if (rTarget <= v) {
      *p_stPosition = m.stPosition;
      return 3;
    }
    return 2;
  case 3: *p_stPosition = m.stPosition; return v > 0 ? 3 : 4;
  case 4:
    if (p_stPosition) *p_stPosition = m.stPosition;
    return 0;
  default: return 0;
  }
}

tdrReal fn_lBrakeTestDistance(stCompetitor *p_stComp, int32_t lState, const stVector *p_stLast, tdrReal *p_rTotal,
                              tdrReal *p_rStep) {
  if (lState == 1 || lState == 2) {
    *p_rTotal = 0;
    *p_rStep = 0;
  } else if (lState == 3 || lState == 4) {
    // Adds the straight piece since the last step, so a sliding car is charged for the path it
    // covered and not for the direct line. The caller must take p_stLast before the callbacks move
    // the car.
    const stVector d = fn_stSub(p_stComp->p_stCar->stMeca_.stPosition, *p_stLast);
    *p_rStep = fn_rVectorLength(&d);
    *p_rTotal += *p_rStep;
  } else {
    *p_rTotal = *p_rStep = -1;
  }
  return *p_rTotal;
}

void fn_vBrakeTableHook() {}

namespace {

// Settling and every run are bounded: a car that never gets going fails its run.
constexpr int32_t C_lBrakeTestMaxSteps = 60 * 120;

void fn_vRunCallbacks(stCompetitor *p_stComp) {
  // Both values are reset at each step, so neither a running manoeuvre nor a recent impact carries
  // over into the measurement.
  p_stComp->rManoeuvreTimer = 0;
  p_stComp->rLastImpactTime = -10 * C_rOne;
  if (p_stComp->pfn_vDriver) p_stComp->pfn_vDriver(p_stComp);
  if (p_stComp->pfn_vPhysics) p_stComp->pfn_vPhysics(p_stComp);
  fn_vUpdateCarDisplayMatrix(p_stComp->p_stCar);
}

} // namespace

// Fills a_lTable with one distance for each target speed in steps of 4, from slot 1 on; slot 0
// receives the index of the last usable entry. The car's callbacks, flags and player index are
// saved first and put back at the end, along with the race start state.
void fn_vBuildBrakingTable(stCompetitor *p_stComp, uint32_t ulBrake, tdrReal rTopSpeed, int32_t *a_lTable,
                           int32_t lTableSize) {
  // Slot 0 is the result index and slot 1 the first run, so a smaller table has no use. Leaving
  // here touches neither the car nor the globals.
  if (lTableSize < 2) return;
  a_lTable[0] = 0;
  stCar *p_stCar = p_stComp->p_stCar;
  stMeca &m = p_stCar->stMeca_;
  const uint32_t ulSavedFlags = p_stComp->ulFlags;
  const int32_t lSavedPlayer = p_stComp->lPlayerIndex;
  const tdpfnCompetitorCallback pfn_vPhysics = p_stComp->pfn_vPhysics, pfn_vDriver = p_stComp->pfn_vDriver,
                                pfn_vDecision = p_stComp->pfn_vDecision;
  // Read before the switch to the computer driver and set again after it, so the switch cannot
  // change the driver state.
  const uint32_t ulState = fn_ulDriverState(p_stComp);
  fn_vSetComputerDriver(p_stComp);
  fn_vSetDriverState(p_stComp, ulState);
  const int32_t lSavedStart = g_lRaceStartState;
  g_lRaceStartState = 5;
  g_ulBrakeTestMode = 0xFFFF;
  g_lBrakeTestState = 0;

  // Settle back onto the ground, then to a standstill.
  const tdrReal rStartHeight = m.stPosition.z;
  for (int32_t k = 0; k < C_lBrakeTestMaxSteps && m.stPosition.z < rStartHeight; ++k) fn_vRunCallbacks(p_stComp);
  for (int32_t k = 0; k < C_lBrakeTestMaxSteps && std::abs(m.ax_rFreeMotion[C_lFreeSpeed]) > 300; ++k)
    fn_vRunCallbacks(p_stComp);
  // Taken after the car has settled, so the runs share one starting place and heading.
  const stVector stSavedPosition = m.stPosition, stSavedBody = m.ax_stWheel[C_lBodyRecord].stContactPoint;
  const stVector stForward = m.stOrientation.a_stRow[0];
  stStartPosition stStart{};
  stStart.stPosition = stSavedPosition;
  stStart.stDirection = stForward;

  g_ulBrakeTestMode = ulBrake;
  g_rBrakeTestSpeed = 0;
  int32_t lLastUseful = -1, lLastWritten = 0;
  while (rTopSpeed >= g_rBrakeTestSpeed) {
    fn_lPlaceCarOnGrid(p_stCar, &stStart, 1);
    g_lBrakeTestState = 1;
    g_rBrakeTestDistance = 0;
    stVector stLast = m.stPosition;
    for (int32_t k = 0; k < C_lBrakeTestMaxSteps && g_lBrakeTestState != 4 && g_lBrakeTestState != 0; ++k) {
      stLast = m.stPosition;
      g_lBrakeTestState = fn_lBrakeTestStep(p_stComp, g_lBrakeTestState, g_rBrakeTestSpeed, &g_stBrakeTestPosition,
                                            &g_rBrakeTestMaxSpeed);
      if (g_lBrakeTestState == 0) break;
      fn_vRunCallbacks(p_stComp);
      fn_lBrakeTestDistance(p_stComp, g_lBrakeTestState, &stLast, &g_rBrakeTestDistance, &g_rBrakeTestStep);
    }
    // A run that failed or used up its steps is stored as -1, which readers can tell from a real
    // distance.
    if (g_lBrakeTestState != 4) g_rBrakeTestDistance = -1;
    // One step of 4 is 1 << 18 in 16.16, so the shift divides by 4: speed 0 goes to slot 1 and
    // speed 40 to slot 11.
    const int32_t i = (g_rBrakeTestSpeed >> 18) + 1;
    if (i >= lTableSize) break;
    a_lTable[i] = g_rBrakeTestDistance;
    lLastWritten = i;
    // Just the first failure sets the mark. If slot 6 fails first, slot 0 ends up as 5 even when
    // later runs succeed; with no failure it is the last slot written.
    if (g_rBrakeTestDistance < 0 && lLastUseful < 0) lLastUseful = i - 1;
    g_rBrakeTestSpeed += 4 * C_rOne;
  }
  a_lTable[0] = lLastUseful >= 0 ? lLastUseful : lLastWritten;
  g_lRaceStartState = lSavedStart;
  p_stComp->ulFlags = ulSavedFlags;
  p_stComp->lPlayerIndex = lSavedPlayer;
  p_stComp->pfn_vPhysics = pfn_vPhysics;
  p_stComp->pfn_vDriver = pfn_vDriver;
  p_stComp->pfn_vDecision = pfn_vDecision;
  if (fn_bIsHumanCar(p_stComp)) fn_lSetComputerProfile(p_stComp);
  fn_lPlaceCarOnGrid(p_stCar, &stStart, 1);
  m.ax_stWheel[C_lBodyRecord].stContactPoint = stSavedBody;
}

// Measures with fixed aero, wheel and lock values in place of the car's own, so its setup does not
// affect the table through them, and restores them afterwards.
void fn_vRunBrakingTableTest(stCompetitor *p_stComp, int32_t *a_lTable, int32_t lTableSize) {
  stMeca &m = p_stComp->p_stCar->stMeca_;
  static constexpr int32_t a_lAero[4] = {2, 3, 5, 6};
  static constexpr float a_fAero[4] = {0.1953f, 0.4199f, 0.4995f, 0.9503f};
  float a_fSaved[4];
  for (int32_t k = 0; k < 4; ++k) {
    a_fSaved[k] = m.ax_fAero[a_lAero[k]];
    m.ax_fAero[a_lAero[k]] = a_fAero[k];
  }
  const tdrReal rSavedLock = m.rSteerAngleMax;
  tdrReal a_rRadius[4], a_rTyre[4];
  for (int32_t w = 0; w < 4; ++w) {
    a_rRadius[w] = m.ax_stWheel[w].rRadius;
    a_rTyre[w] = m.ax_stWheel[w].rTyreValue;
    m.ax_stWheel[w].rRadius = 21626;
    m.ax_stWheel[w].rTyreValue = 0;
  }
  m.rSteerAngleMax = 25000;
  // The top speed is about 69.4, so the targets run from 0 to 68 and use slots 1 to 18; a table of
  // 19 entries holds them all.
  fn_vBuildBrakingTable(p_stComp, 0xFFFF, 4551111, a_lTable, lTableSize);
  for (int32_t k = 0; k < 4; ++k) m.ax_fAero[a_lAero[k]] = a_fSaved[k];
  m.rSteerAngleMax = rSavedLock;
  for (int32_t w = 0; w < 4; ++w) {
    m.ax_stWheel[w].rRadius = a_rRadius[w];
    m.ax_stWheel[w].rTyreValue = a_rTyre[w];
  }
}
