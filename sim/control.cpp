// Player control and the steering models of the control word and the raw stick.
#include "sim/control.h"

#include <algorithm>
#include <cstdlib>

#include "core/input.h"
#include "core/shell_util.h"
#include "race/race_pending.h"
#include "sim/aids.h"
#include "sim/car.h"
#include "sim/physics.h"
#include "sim/physics_race.h"

// Turns a player's devices into a control word and a steer angle for the car. The driver callback
// reads the word, lets fn_vSetSteeringModel pick a model by device kind, then runs either the
// computer's pass or the neighbour scan. The digital model has no other memory of the angle than
// wheel 0's rSteerAngle, which it reads back and moves on at each step. Angles, rates and times
// are 16.16 fixed-point numbers.
uint8_t g_bSteeringAssist;

tdrReal fn_rSpeedLock(const stMeca *p_stMeca) {
  // The term k reaches 1 at about 105 m/s (65536 / 624); at half that speed it is 0.5 and three
  // quarters of the lock remain. Beyond it the result is negative, so a caller using it as a limit
  // has to clamp it.
  const tdrReal k = fn_rMul(std::abs(p_stMeca->ax_rFreeMotion[C_lFreeSpeed]), 624);
  return fn_rMul(p_stMeca->rSteerAngleMax, C_rOne - fn_rMul(k, k));
}

void fn_vStoreSteerAngle(stMeca *p_stMeca, tdrReal rAngle) {
  stMeca &m = *p_stMeca;
  m.ax_stWheel[0].rSteerAngle = m.ax_stWheel[2].rSteerAngle = rAngle;
  // The rear wheels turn against the front ones: with a ratio of 0.1, an angle of 0.2 in front
  // gives -0.02 behind.
  const tdrReal rRear = m.rRearSteerRatio == 0 ? 0 : -fn_rMul(rAngle, m.rRearSteerRatio);
  m.ax_stWheel[1].rSteerAngle = m.ax_stWheel[3].rSteerAngle = rRear;
}

namespace {

// The bits of a control word that the player's devices set.
constexpr uint32_t C_ulCtrlPlayerBits =
    C_ulCtrlAccelerate | C_ulCtrlLeft | C_ulCtrlRight | C_ulCtrlBrake | C_ulCtrlShiftUp | C_ulCtrlShiftDown;

} // namespace

void fn_vHumanDriverCallback(stCompetitor *p_stComp) {
  const int32_t lPlayer =
      p_stComp->lPlayerIndex >= 0 && p_stComp->lPlayerIndex < NB_PLAYER_CONTROLS ? p_stComp->lPlayerIndex : 0;
  const stPlayerControl *p_stP = &g_a_stPlayerControl[lPlayer];
  const uint32_t ulWord = fn_ulReadPlayerControlWord(p_stP);
  p_stComp->ulControl = ulWord;
  fn_vSetSteeringModel(p_stComp, ulWord, lPlayer);
  stMeca &m = p_stComp->p_stCar->stMeca_;
  // Taken after the steering model has run, so the value put back below holds this step's
  // steering.
  const tdrReal rSaved = m.ax_stWheel[0].rSteerAngle;
  if (g_bEasyDriving) {
    fn_vComputerDriverCallback(p_stComp);
    // Mend: the player's pedal, steering and gear bits stay; the computer's pass only gives the throttle and
    // brake amounts that the easy help caps the player's pedals with.
    p_stComp->ulControl = (ulWord & C_ulCtrlPlayerBits) | (p_stComp->ulControl & ~C_ulCtrlPlayerBits);
  } else {
    fn_vDetectNeighbourCars(p_stComp);
  }
  // The computer's pass never replaces the player's steering.
  m.ax_stWheel[0].rSteerAngle = rSaved;
}

void fn_vSetSteeringModel(stCompetitor *p_stComp, uint32_t ulControl, int32_t lPlayer) {
  const int32_t lIndex = lPlayer >= 0 && lPlayer < NB_PLAYER_CONTROLS ? lPlayer : 0;
  switch (g_a_stPlayerControl[lIndex].ucDeviceKind) {
  case 2: fn_vSteerStickCurve(p_stComp, lIndex); break;
  case 3: fn_vSteerStickQuartic(p_stComp, lIndex); break;
  default:
    if (g_bSteeringAssist) fn_vSteerDigitalAssisted(p_stComp, ulControl);
    else fn_vSteerDigital(p_stComp->p_stCar, ulControl);
  }
}

void fn_vSteerDigital(stCar *p_stCar, uint32_t ulControl) {
  stMeca &m = p_stCar->stMeca_;
  tdrReal rAngle = m.ax_stWheel[0].rSteerAngle;
  const int32_t dt = g_lDeltaTime;
  const tdrReal rRate = m.rSteerAngle2;
  // Mend: above about 105 m/s the lock formula goes negative: it stops at 0 (no steering).
  const tdrReal rLimit = std::max(fn_rSpeedLock(&m), 0);
  const bool bRight = (ulControl & C_ulCtrlRight) != 0, bLeft = (ulControl & C_ulCtrlLeft) != 0;
  if (bRight && !bLeft) {
    // Steering across the centre drops the old angle and hold time at once instead of unwinding
    // them. Hold time is positive to the right and negative to the left, like the angle.
    if (rAngle < 0) rAngle = 0, m.rSteerHoldTime = 0;
    m.rSteerHoldTime += dt;
    rAngle += fn_rMul(rRate, dt);
  } else if (bLeft && !bRight) {
    if (rAngle > 0) rAngle = 0, m.rSteerHoldTime = 0;
    m.rSteerHoldTime -= dt;
    rAngle -= fn_rMul(rRate, dt);
  } else if (!bLeft && !bRight) {
    // With no direction held the angle returns to 0 and stops there. lSteerSetup3 scales the step:
    // at 2.0 it returns twice as fast as it was steered. With both directions held, no branch
    // runs.
    const tdrReal c = fn_rMul(dt, m.lSteerSetup3);
    if (rAngle < 0) {
      m.rSteerHoldTime += c;
      rAngle += fn_rMul(rRate, c);
      if (rAngle > 0) rAngle = 0;
    } else if (rAngle > 0) {
      m.rSteerHoldTime -= c;
      rAngle -= fn_rMul(rRate, c);
      if (rAngle < 0) rAngle = 0;
    }
  }
  // Applied whatever keys are held, so gaining speed pulls in an angle that was allowed at a lower
  // speed.
  if (rAngle > rLimit) rAngle = rLimit;
  if (rAngle < -rLimit) rAngle = -rLimit;
  fn_vStoreSteerAngle(&m, rAngle);
}

void fn_vSteerRawStick(stMeca *p_stMeca, int32_t lPlayer) {
  const stPlayerControl &p = g_a_stPlayerControl[lPlayer >= 0 && lPlayer < NB_PLAYER_CONTROLS ? lPlayer : 0];
  const int32_t x = p.p_stReading ? p.p_stReading->lX : p.lXCentre;
  const tdrReal d = (x - p.lXCentre) * 256;
  const tdrReal r = std::abs(p.lXRight - p.lXCentre) * 256;
  tdrReal rAngle = 0;
  // A calibration whose right end is its centre gives no steering.
  if (d != 0 && r != 0) {
    // Fourth-power curve, lock x (d / r)^4: with a range of 100 counts, 50 counts give 1/16 of the
    // lock, which keeps the centre gentle. The even power loses the sign, so it is put back
    // afterwards.
    const tdrReal r2 = fn_rMul(r, r), r4 = fn_rMul(r2, r2);
    const tdrReal d2 = fn_rMul(d, d), d4 = fn_rMul(d2, d2);
    rAngle = fn_rMul(fn_rDiv(p_stMeca->rSteerAngleMax, r4), d4);
    if (d < 0) rAngle = -rAngle;
  }
  fn_vStoreSteerAngle(p_stMeca, rAngle);
}

void fn_vInstallPlayerCallbacks(stCompetitor *p_stComp) {
  stCompetitor &r = *p_stComp;
  r.pfn_vDriver = fn_vHumanDriverCallback;
  r.pfn_vPhysics = fn_vStepCarMechanics;
  p_stComp->ulFlags = (p_stComp->ulFlags & ~3u) | C_ulCompHuman;
  p_stComp->lComputerDrivesPlayer = 0;
  p_stComp->lPlayerIndex = r.lSavedPlayerIndex;
}

void fn_vHandPlayerCarToComputer(stCompetitor *p_stComp) {
  stCompetitor &r = *p_stComp;
  // Saved before the computer driver is installed; fn_vInstallPlayerCallbacks reads it to give the
  // car back to the same player.
  r.lSavedPlayerIndex = p_stComp->lPlayerIndex;
  fn_vSetComputerDriver(p_stComp);
  p_stComp->lComputerDrivesPlayer = 1;
}

void fn_vNeighbourScanDriverCallback(stCompetitor *p_stComp) { fn_vDetectNeighbourCars(p_stComp); }
