// Engine, gearbox, throttle, brakes and fuel.
#include "sim/engine.h"

#include <algorithm>
#include <cstdlib>

#include "core/input.h"
#include "core/shell_util.h"
#include "race/race_pending.h"
#include "render/backfire.h"
#include "sim/car.h"
#include "sim/damage.h"

namespace {

// Works out what drives and slows a car: gear choice, throttle, brake torques, engine torque and
// fuel use. Control bits or pedal axes become rThrottle and the brake torques; fn_vUpdateEngine
// turns rThrottle, the gear ratio and the spin of wheels 1 and 3 into engine speed and drive
// torque, and fn_vBurnFuel charges fuel for both throttle and revs. The automatic gearbox only
// edits the shift bits of the control word, so it has to run before fn_vChangeGear acts on them.
// Fired failure records alter many of the steps, and negative fuel marks a dead engine throughout.
constexpr tdrReal C_rDryCarAtRest = 0x8000; // 0.5 m/s

// A car whose engine has died where no crew can refuel it: still in the race, on the
// circuit (not in the pit lane nor in a stop).
bool fn_bDryOutsideThePitLane(const stCompetitor *p_stComp) {
  return p_stComp && p_stComp->lFailureLevel < 3 && !p_stComp->lInPitLane && p_stComp->lState == 0;
}

// A generator state of its own, so the timing of throttle cuts does not depend on random draws
// made elsewhere and repeats for the same seed.
uint32_t g_ulThrottleCutSeed = 1;
int32_t fn_lDraw() {
  g_ulThrottleCutSeed = g_ulThrottleCutSeed * 214013u + 2531011u;
  return static_cast<int32_t>((g_ulThrottleCutSeed >> 16) & 0x7FFF);
}

// Gives null for an index outside the table. The failure helpers below read that as no failure, so
// a car without a competitor runs as healthy.
stCompetitor *fn_p_stComp(int32_t lComp) {
  return lComp >= 0 && lComp < C_lNbMaxCompetitors ? &g_a_stCompetitor[lComp] : nullptr;
}
uint8_t fn_ucFailedGears(int32_t lComp) {
  const stCompetitor *p = fn_p_stComp(lComp);
  return p ? p->astPartFailures[C_lFailGears].ucFired : 0;
}
bool fn_bFired(int32_t lComp, eFailureSlot eSlot) {
  const stCompetitor *p = fn_p_stComp(lComp);
  return p && p->astPartFailures[eSlot].ucFired;
}
// Bit n - 1 of the mask stands for gear n, so mask 4 means gear 3 has failed. Neutral, gear 0,
// cannot fail.
bool fn_bGearFailed(uint8_t ucMask, int32_t lGear) { return lGear >= 1 && lGear <= 8 && ((ucMask >> (lGear - 1)) & 1); }
uint8_t fn_ucFollowUp(int32_t lComp) { return fn_bFired(lComp, C_lFailKind9) ? 1 : 0; }

stMeca *fn_p_stMecaOf(stCompetitor *p_stComp) { return &p_stComp->p_stCar->stMeca_; }

} // namespace

void fn_vSeedThrottleCut(uint32_t ulSeed) { g_ulThrottleCutSeed = ulSeed; }

void fn_vPlayCarSound(stMeca *p_stMeca, int32_t lSlot, int32_t lVolume) {
  const uint32_t ulHandle = fn_ulCarSoundHandle(p_stMeca);
  void *p_vEvent = p_stMeca->Bruit ? p_stMeca->Bruit->a_p_vEvent[lSlot] : nullptr;
  fn_bPlaySoundOnObject(p_stMeca, ulHandle, p_vEvent, lVolume, 0, 0);
}

// Decides shifts by setting or clearing bits in the caller's control word; the gear itself changes
// in fn_vChangeGear.
void fn_vAutoGearbox(stMeca *p_stMeca, uint32_t *p_ulControl, int32_t lComp) {
  stMeca &m = *p_stMeca;
  const int32_t g = m.ucGear;
  const int32_t E = m.rEngineSpeed;
  // The driver's own requests are dropped in gears 2 to 7. In neutral and first a down request
  // still passes, and in gear 8 an up request does, so reverse stays under the driver's control.
  if (g > 1 && g < 8) *p_ulControl &= ~(C_ulCtrlShiftUp | C_ulCtrlShiftDown);
  else if (g <= 1) *p_ulControl &= ~C_ulCtrlShiftUp;
  if (g == 8) *p_ulControl &= ~C_ulCtrlShiftDown;
  // A shift is still running, and its revs say nothing yet about the next one.
  if (m.rShiftTimer != 0) return;
  const uint8_t ucMask = fn_ucFailedGears(lComp);
  if (g >= 1 && g <= 6 && fn_bGearFailed(ucMask, g)) {
    // Mend: a slipping gear's revs are the free engine's, not the road's, so they neither shift
    // up nor hold the gear: the road's revs decide, and the gearbox moves towards a working gear
    // (down as the car slows, up when none is left below), so a car is never left standing at
    // full revs in a gear that cannot drive it.
    const tdrReal rSpin =
        static_cast<tdrReal>((static_cast<int64_t>(m.ax_stWheel[1].rSpinSpeed) + m.ax_stWheel[3].rSpinSpeed) / 2);
    // The revs the engine would have if the gear gripped: mean spin of wheels 1 and 3 times the
    // ratio.
    const int32_t lRoad = fn_rMul(std::abs(rSpin), m.a_rGearRatio[g]);
    bool bWorkingBelow = false;
    for (int32_t k = 1; k < g; ++k) bWorkingBelow = bWorkingBelow || !fn_bGearFailed(ucMask, k);
    const bool bNextWorks = g < m.ucNbGears && !fn_bGearFailed(ucMask, g + 1);
    if (g < m.ucNbGears && (!bWorkingBelow || (bNextWorks && m.rUpShiftSpeed < lRoad))) {
      *p_ulControl |= C_ulCtrlShiftUp;
    } else if (bWorkingBelow) {
      // Same threshold as T further down, but compared with the road's revs.
      const int32_t lDown = fn_lDiv(static_cast<int64_t>(m.rUpShiftSpeed) * m.a_rGearRatio[g],
                                    (static_cast<int64_t>(m.a_rGearRatio[g - 1]) * 68000) >> 16);
      if (lRoad < lDown) *p_ulControl |= C_ulCtrlShiftDown;
    }
    return;
  }
  // Neutral has its own, separate limit for moving into first gear.
  if ((m.rUpShiftSpeed < E && g < m.ucNbGears && g > 0) || (m.rNeutralUpSpeed < E && g == 0)) {
    *p_ulControl |= C_ulCtrlShiftUp;
    return;
  }
  // For gears 2 to 7 the threshold is the speed at which the lower gear would run about 4% under
  // the up-shift point, so a down shift is not undone at once. With an up-shift at 1000 and ratios
  // 8 and 10 below it, T is 771, and 771 becomes 964 in the lower gear.
  int32_t T;
  if (g == 0 || g == 1 || g == 8) T = m.rDownShiftSpeed;
  else
    T = fn_lDiv(static_cast<int64_t>(m.rUpShiftSpeed) * m.a_rGearRatio[g],
                (static_cast<int64_t>(m.a_rGearRatio[g - 1]) * 68000) >> 16);
  if (E < T && g > 1 && g < 8) {
    // Bit g - 2 is the gear below. While the driver accelerates, the box does not drop into a
    // failed gear; off the throttle it may.
    if (!(((ucMask >> (g - 2)) & 1) && (*p_ulControl & C_ulCtrlAccelerate))) *p_ulControl |= C_ulCtrlShiftDown;
  } else if (E < m.rLowSpeed && g == 1 && !(*p_ulControl & C_ulCtrlAccelerate)) {
    *p_ulControl |= C_ulCtrlShiftDown;
  }
}

// A shift spreads over several calls: a request sets a pending bit and starts the timer, and the
// gear number changes in the call where the timer runs out. The latch then blocks a new request
// until the controls are released.
void fn_vChangeGear(stMeca *p_stMeca, uint32_t ulControl, int32_t lComp) {
  stMeca &m = *p_stMeca;
  // During a start procedure of type 1, gears are frozen except in start states 0 and 5.
  if (g_lRaceStartState != 0 && g_lRaceStartState != 5 && g_lStartProcedure == 1) return;
  const uint8_t ucMask = fn_ucFailedGears(lComp);
  int32_t g = m.ucGear;
  // Asking for a lower gear at high revs gives a bang and a backfire, provided the gear below
  // works and the main body part is under damage level 2.
  if ((ulControl & C_ulCtrlShiftDown) && m.rEngineSpeed > C_rMissedShiftSpeed && g > 1 && g < 8 &&
      !((ucMask >> (g - 2)) & 1)) {
    // The damage records go by the car's index.
    const stCompetitor *p_stComp = fn_p_stComp(lComp);
    const stPartDamage *p_stMain =
        p_stComp && p_stComp->p_stCar ? fn_p_stBodyPart(p_stComp->p_stCar->lCarIndex, 0) : nullptr;
    const bool bWrecked = p_stMain && p_stMain->lLevel >= 2;
    if (!bWrecked) {
      fn_vPlayCarSound(p_stMeca, 39, g_lImpactSoundVolume);
      if (lComp >= 0 && lComp < C_lNbBackfireCars) g_a_ucCarBackfire[lComp] = 3;
    }
  }
  if (m.rShiftTimer > 0) {
    m.rShiftTimer -= g_lDeltaTime;
    if (m.rShiftTimer > 0) return;
    // The timer has just expired: the code falls through and completes the pending shift in this
    // same call.
    m.rShiftTimer = 0;
  }
  if (m.ucShiftSound & C_ucShiftUpPending) {
    m.ucShiftSound |= C_ucShiftLatched;
    if (g < m.ucNbGears) {
      if (g == 0) {
        g = 1;
      } else {
        // Scales the throttle by new ratio over old, as the revs change at unchanged road speed:
        // 10000 with ratios 10 and 8 becomes 8000. If the driver is accelerating, about 0.23 of
        // rThrottleRise is added on top.
        m.rThrottle = fn_lDiv(static_cast<int64_t>(m.rThrottle) * m.a_rGearRatio[g + 1], m.a_rGearRatio[g]);
        if (ulControl & C_ulCtrlAccelerate) m.rThrottle += fn_rMul(m.rThrottleRise, 15000);
        g += 1;
      }
    } else if (g == C_ucGearReverse) {
      g = 0;
    }
    m.ucShiftSound &= ~(C_ucShiftUpPending | C_ucShiftDownPending);
  }
  if (m.ucShiftSound & C_ucShiftDownPending) {
    m.ucShiftSound |= C_ucShiftLatched;
    if (g == 0) {
      // Down from neutral engages reverse. A further down request in reverse matches neither
      // branch and leaves the gear alone.
      g = C_ucGearReverse;
    } else if (g <= m.ucNbGears && g != C_ucGearReverse) {
      m.rThrottle = fn_lDiv(static_cast<int64_t>(m.rThrottle) * m.a_rGearRatio[g - 1], m.a_rGearRatio[g]);
      g -= 1;
    }
    m.ucShiftSound &= ~(C_ucShiftUpPending | C_ucShiftDownPending);
  }
  m.ucGear = static_cast<uint8_t>(g);
  // With a manual box the latch holds as long as a shift control is down, so one press moves one
  // gear. The automatic box sets its bits anew on each call and must not be held back by it.
  if (!(ulControl & (C_ulCtrlShiftUp | C_ulCtrlShiftDown)) || (m.ucGearboxMode & C_ucGearboxAutomatic))
    m.ucShiftSound &= ~C_ucShiftLatched;
  if (m.ucShiftSound & C_ucShiftLatched) return;
  if (ulControl & C_ulCtrlShiftUp) {
    m.ucShiftSound |= C_ucShiftUpPending;
    // g is the gear being left, already updated by a shift completed above. Leaving a failed gear
    // upwards takes C_rFailedShiftTime instead of the usual time.
    if (fn_bGearFailed(ucMask, g)) {
      m.rShiftTimer = C_rFailedShiftTime;
      fn_vPlayCarSound(p_stMeca, 40, g_lImpactSoundVolume);
    } else {
      m.rShiftTimer = C_rShiftTime;
      fn_vPlayCarSound(p_stMeca, 2, g_lImpactSoundVolume);
    }
  } else if (ulControl & C_ulCtrlShiftDown) {
    m.ucShiftSound |= C_ucShiftDownPending;
    m.rShiftTimer = C_rShiftTime;
    if (fn_bGearFailed(ucMask, g)) {
      fn_vPlayCarSound(p_stMeca, 40, g_lImpactSoundVolume);
    } else {
      fn_vPlayCarSound(p_stMeca, 3, g_lImpactSoundVolume);
      REPLAY_fn_vAddCarEvent(lComp, 11);
    }
  }
}

namespace {

// Axis fraction of a player's pedal: 0..1.0 (16.16), 0 when the axis is on the wrong side.
tdrReal fn_rAxisFraction(const stPlayerControl &stCtl, bool bTowardsMin) {
  // Without a reading the pedal counts as released.
  if (!stCtl.p_stReading) return 0;
  const int32_t r = stCtl.p_stReading->lY, K = stCtl.lYCentre;
  const int32_t d = bTowardsMin ? K - r : r - K;
  const int32_t lRange = bTowardsMin ? K - stCtl.lYMin : stCtl.lYMax - K;
  // A reading at the centre or on the other side gives 0, which lets one axis carry throttle and
  // brake on its two halves.
  if (d <= 0) return 0;
  const int32_t lLow = static_cast<int32_t>(static_cast<uint32_t>(d) << 8) >> 8; // low 24 bits, sign-extended
  // Equals distance over range in 16.16: 50 of 200 gives 16384, or 0.25. A reading beyond the
  // calibrated end exceeds 1.0, which is why the pedal functions clamp the result.
  return fn_lDiv(static_cast<int64_t>(lLow) << 24, static_cast<int64_t>(lRange) << 8);
}

tdrReal fn_rClampFraction(tdrReal r) { return r < 0 ? 0 : (r > C_rOne ? C_rOne : r); }

const stPlayerControl *fn_p_stControl(int32_t lPlayer) {
  return lPlayer >= 0 && lPlayer < NB_PLAYER_CONTROLS ? &g_a_stPlayerControl[lPlayer] : nullptr;
}

} // namespace

// Computer and remote cars, and players without a control record, take the amount from the control
// word; the others are read from the axis, with bit 4 of ucPedalMode choosing its direction.
tdrReal fn_rThrottlePedal(stCompetitor *p_stComp, int32_t lPlayer, uint32_t ulControl) {
  tdrReal p;
  const stPlayerControl *p_stCtl = fn_p_stControl(lPlayer);
  const bool bComputer = fn_bIsComputerCar(p_stComp) || (p_stComp->ulFlags & C_ulCompRemote);
  if (!bComputer && p_stCtl) p = fn_rAxisFraction(*p_stCtl, (p_stCtl->ucPedalMode & 4) != 0);
  else p = fn_rCtrlThrottleAmount(ulControl);
  const bool bHuman = fn_bIsHumanCar(p_stComp);
  // With easy driving the help can only hold the pedal back, never push it further than the player
  // does.
  if (g_bEasyDriving && bHuman && (ulControl & C_ulCtrlAccelerate) && !(ulControl & C_ulCtrlBrake))
    p = std::min(p, fn_rCtrlThrottleAmount(ulControl));
  p = fn_rClampFraction(p);
  // While the pit speed limit applies, the throttle is closed here and fn_rBrakePedal returns full
  // brake under the same test, so the two conditions belong together.
  if (bHuman && p_stComp->lWrongDirection == 0 && fn_bPitSpeedLimitApplies(p_stComp)) p = 0;
  return p;
}

// Counterpart of fn_rThrottlePedal. The axis direction comes from bit 2 of ucPedalMode, here with
// the clear bit meaning towards the minimum.
tdrReal fn_rBrakePedal(stCompetitor *p_stComp, int32_t lPlayer, uint32_t ulControl) {
  tdrReal p;
  const stPlayerControl *p_stCtl = fn_p_stControl(lPlayer);
  const bool bComputer = fn_bIsComputerCar(p_stComp) || (p_stComp->ulFlags & C_ulCompRemote);
  if (!bComputer && p_stCtl) p = fn_rAxisFraction(*p_stCtl, (p_stCtl->ucPedalMode & 2) == 0);
  else p = fn_rCtrlBrakeAmount(ulControl);
  p = fn_rClampFraction(p);
  if (fn_bIsHumanCar(p_stComp) && p_stComp->lWrongDirection == 0 && fn_bPitSpeedLimitApplies(p_stComp)) p = C_rOne;
  return p;
}

void fn_vApplyThrottleAndBrake(stCompetitor *p_stComp, int32_t lPlayer, uint32_t ulControl) {
  stMeca &m = *fn_p_stMecaOf(p_stComp);
  const tdrReal M = m.rMaxEngineSpeed;
  if (m.rFuel < 0) {
    m.rThrottle = 0;
    return;
  }
  stFailureRecord &stCut = p_stComp->astPartFailures[C_lFailThrottleCut];
  // The stamp is the start of the next cut. The throttle stays shut until 0.5 past it, then the
  // stamp moves on by 0.5 to 2.5. With a stamp of 10.0 and a draw of 16384, the first call after
  // 10.5 sets 11.5, and the engine pulls again until then.
  if (stCut.ucFired && p_stComp->rThrottleCutStamp < g_rRaceTime) {
    m.rThrottle = 0;
    if (p_stComp->rThrottleCutStamp + 32768 < g_rRaceTime) p_stComp->rThrottleCutStamp += fn_lDraw() * 4 + 32768;
    return;
  }
  const stPlayerControl *p_stCtl = fn_p_stControl(lPlayer);
  if (p_stCtl && (p_stCtl->ucPedalMode & 0x0C)) {
    const tdrReal p = fn_rThrottlePedal(p_stComp, lPlayer, ulControl);
    // The pedal acts by its square, which gives finer control at small openings: half pedal asks
    // for a quarter of the maximum.
    m.rThrottle = fn_rMul(fn_rMul(M, p), p < 0 ? -p : p);
  } else {
    if (ulControl & C_ulCtrlAccelerate) {
      m.rThrottle += fn_rMul(g_lDeltaTime, m.rThrottleRise);
    } else if (m.rThrottle > 0) {
      // Letting go in gear closes the throttle at once. In neutral it fades, and the shift by 17
      // makes that half of rThrottleFall per unit of time.
      if (m.ucGear != 0) m.rThrottle = 0;
      else m.rThrottle -= static_cast<int32_t>((static_cast<int64_t>(g_lDeltaTime) * m.rThrottleFall) >> 17);
    }
    if (fn_bIsHumanCar(p_stComp) && g_bEasyDriving) {
      // The cap stays 0 unless the driver accelerates without braking, so with easy driving on,
      // touching the brake closes the throttle.
      tdrReal rCap = 0;
      if ((ulControl & C_ulCtrlAccelerate) && !(ulControl & C_ulCtrlBrake)) {
        const tdrReal a = fn_rCtrlThrottleAmount(ulControl);
        rCap = fn_rMul(M, fn_rMul(a, a));
      }
      m.rThrottle = std::min(m.rThrottle, rCap);
    }
  }
  // rThrottle stays within 0 and M - 1, whichever path set it.
  if (m.rThrottle >= M) m.rThrottle = M - 1;
  if (m.rThrottle < 0) m.rThrottle = 0;
}

void fn_vComputeBrakeTorques(stCompetitor *p_stComp, int32_t a_lTorque[5], int32_t lPlayer, uint32_t ulControl) {
  stMeca &m = *fn_p_stMecaOf(p_stComp);
  tdrReal b;
  const stPlayerControl *p_stCtl = fn_p_stControl(lPlayer);
  if (p_stCtl && (p_stCtl->ucPedalMode & 0x03)) {
    b = fn_rBrakePedal(p_stComp, lPlayer, ulControl);
  } else if (ulControl & C_ulCtrlBrake) {
    // A brake key has no travel, so the pedal is ramped: the timer over rBrakeRampTime is the
    // fraction, held at 1.0 once full. Releasing the key resets the timer, and the next press
    // starts from nothing.
    m.rBrakeRampTimer += g_lDeltaTime;
    if (m.rBrakeRampTimer >= m.rBrakeRampTime) {
      m.rBrakeRampTimer = m.rBrakeRampTime;
      b = C_rOne;
    } else {
      b = fn_rDiv(m.rBrakeRampTimer, m.rBrakeRampTime);
    }
  } else {
    m.rBrakeRampTimer = 0;
    b = 0;
  }
  // Here the help may only add braking, the opposite of its effect on the throttle.
  if (g_bEasyDriving && fn_bIsHumanCar(p_stComp)) b = std::max(b, fn_rCtrlBrakeAmount(ulControl));
  for (int32_t i = 0; i < 5; ++i) a_lTorque[i] = 0;
  // The limit is one unit of 16.16, so a fraction of 0 or 1 unit counts as no braking. The torques
  // have been zeroed by then, so the caller gets valid values.
  if (b / 65536.0 <= 1.5259e-05) return;
  int32_t D;
  // Two straight lines: below the knee torque grows from zero with the low slope, above it the
  // line is measured back from the maximum, so a full pedal gives exactly lMaxBrakeTorque.
  if (b < m.rBrakeKnee) D = fn_rMul(m.rBrakeLowSlope, b);
  else if (b == C_rOne) D = m.lMaxBrakeTorque;
  else D = m.lMaxBrakeTorque - fn_rMul(m.rBrakeHighSlope, C_rOne - b);
  const tdrReal rSpeed = m.ax_rFreeMotion[C_lFreeSpeed];
  for (int32_t i = 0; i < 4; ++i) {
    // rBrakeBalance is the share of wheels 0 and 2; wheels 1 and 3 get the remainder.
    const tdrReal s = (i == 0 || i == 2) ? m.rBrakeBalance : C_rOne - m.rBrakeBalance;
    const tdrReal rSpin = m.ax_stWheel[i].rSpinSpeed;
    tdrReal g;
    if (rSpeed <= C_rOne && rSpeed >= -C_rOne) {
      // Near standstill the torque turns smoothly with the spin instead of by its sign.
      const tdrReal h = std::clamp(rSpin, -8 * C_rOne, 8 * C_rOne);
      // The factor is 1.8 / (1 + k) - 1.8 for forward spin, mirrored for backward spin. At a spin
      // of 8.0, k is 1.25 and the factor is 0.8 - 1.8 = -1.0, the full opposing torque; at no spin
      // it is 0, so a standing car is not pushed to and fro.
      const int64_t k = static_cast<int64_t>(h) * 5 / 32;
      constexpr int64_t C_ll18 = 117964;
      if (h <= 0) g = static_cast<tdrReal>(C_ll18 - (C_ll18 << 16) / (C_rOne - k));
      else g = static_cast<tdrReal>((C_ll18 << 16) / (C_rOne + k) - C_ll18);
      g = fn_rMul(g, s);
    } else {
      g = rSpin > 0 ? -s : s;
    }
    a_lTorque[i] = fn_rMul(g, D);
  }
  // Failed brakes keep 80% of their torque on each wheel.
  if (p_stComp->astPartFailures[C_lFailBrakes].ucFired)
    for (int32_t i = 0; i < 4; ++i) a_lTorque[i] = fn_rMul(a_lTorque[i], 52429);
}

// In neutral or a failed gear the engine runs free: its speed follows rThrottle and no torque
// reaches the wheels. Otherwise the wheels dictate the revs, and the throttle scales the torque
// read from the engine curve.
void fn_vUpdateEngine(stMeca *p_stMeca, int32_t *p_lDriveTorque, uint32_t, int32_t lHuman, int32_t lComp) {
  stMeca &m = *p_stMeca;
  const int32_t g = m.ucGear;
  const tdrReal M = m.rMaxEngineSpeed;
  const tdrReal rRatio = m.a_rGearRatio[g < C_lNbGearSlots ? g : 0];
  const uint8_t ucMask = fn_ucFailedGears(lComp);
  bool bOnLoad;
  int32_t E;
  const bool bSlipping = g >= 1 && g <= 6 && fn_bGearFailed(ucMask, g);
  if (bSlipping || g == 0) {
    E = std::max(m.rThrottle, C_rEngineIdle);
    *p_lDriveTorque = 0;
    bOnLoad = bSlipping;
  } else {
    tdrReal s = 0;
    if (m.lDriveType >= 1 && m.lDriveType <= 3) {
      const stWheel &w1 = m.ax_stWheel[1], &w3 = m.ax_stWheel[3];
      // With only one of the two wheels on the ground, that wheel alone sets the revs, so one
      // spinning in the air does not distort them.
      if ((w1.ucInContact != 0) == (w3.ucInContact != 0))
        s = static_cast<tdrReal>((static_cast<int64_t>(w1.rSpinSpeed) + w3.rSpinSpeed) / 2);
      else s = w1.ucInContact ? w1.rSpinSpeed : w3.rSpinSpeed;
    }
    E = fn_rMul(s, rRatio);
    if (E >= M) {
      // v is the road speed that belongs to maximum revs in this gear. If the car itself goes that
      // fast, E becomes M - 1, which cuts the drive below and leaves only friction; if the wheels
      // are merely spinning, M - 2 keeps the engine pulling.
      const tdrReal v = fn_rDiv(fn_rMul(M, m.ax_stWheel[1].rRadius), rRatio);
      const tdrReal rFree = m.ax_rFreeMotion[C_lFreeSpeed];
      E = ((v > 0 && v <= rFree) || (v <= 0 && v >= rFree)) ? M - 1 : M - 2;
    }
    // Friction uses the revs before the idle floor is applied, so it fades to nothing at
    // standstill, while the torque curve is read at idle or above.
    const int32_t e = std::max(E, 0);
    if (E < C_rEngineIdle) E = C_rEngineIdle;
    const int32_t lFriction = static_cast<int32_t>((((static_cast<int64_t>(m.lEngineFriction) * (e >> 8)) >> 16)) >> 8);
    int32_t lTau;
    if (e == M - 1) {
      lTau = -lFriction;
      bOnLoad = true;
    } else {
      const stEngineCurve *p_stCurve = m.p_curEngineCurve;
      double dTorque = 0.0;
      if (p_stCurve) {
        const double x = (E / 65536.0 - p_stCurve->fMin) * p_stCurve->fScale * 0.98461538;
        dTorque = fn_fCurveAt(p_stCurve, static_cast<float>(x));
      }
      lTau = fn_lSaturateToLong(dTorque * m.rThrottle / M) - lFriction;
      // A computer car counts as on load whenever it is in a working gear, so its sound does not
      // switch as its torque changes sign.
      bOnLoad = lTau > 0 || !lHuman;
    }
    int32_t T = fn_rMul(rRatio, lTau);
    // The reductions do not stack: kinds 3, 4 and 6 leave 80% of the torque, and the halving for
    // kind 5 applies only if none of those has fired.
    if (fn_bFired(lComp, C_lFailKind6) || fn_bFired(lComp, C_lFailKind3) || fn_bFired(lComp, C_lFailKind4))
      T = fn_rMul(T, 52429);
    else if (fn_bFired(lComp, C_lFailKind5)) T = fn_rMul(T, 32768);
    *p_lDriveTorque = T;
  }
  m.rEngineSpeed = E;
  if (E > C_lOverRevSpeed) {
    // Wear grows with the excess over the limit and with time. An excess of 100.0 gives 62600,
    // then 43819 after the factor 0.7; a step of 1311 (0.02) makes that 876, and the last shift
    // 56064, added to each of the three accumulators.
    int64_t llWear = ((static_cast<int64_t>(E) - C_lOverRevSpeed) * 626) >> 16;
    llWear = (llWear * 45875) >> 16;
    llWear = ((llWear * g_lDeltaTime) >> 16) << 6;
    if (stCompetitor *p = fn_p_stComp(lComp))
      for (eFailureSlot e : {C_lFailTerminal, C_lFailKind4, C_lFailKind5})
        p->astPartFailures[e].lAccumulator += static_cast<int32_t>(llWear);
  }
  // Once the tank is empty, fn_vBurnFuel has already stopped both engine sounds, and going on
  // would start one again.
  if (m.rFuel < 0) return;
  // Acts only when the load state changes: the sound of the old state is stopped, the other
  // started, and both are recorded for the replay. Clearing mask 0x06 first keeps the two flags
  // from being set together.
  if (bOnLoad && !(m.ucMecaFlags & C_ucMecaEngineOnLoad)) {
    if (m.ucMecaFlags & C_ucMecaEngineOffLoad) {
      fn_vPlayCarSound(p_stMeca, 12, g_lEngineSoundVolume);
      REPLAY_fn_vAddCarEvent(lComp, 18);
    }
    fn_vPlayCarSound(p_stMeca, 9, g_lEngineSoundVolume);
    m.ucMecaFlags = static_cast<uint8_t>((m.ucMecaFlags & ~0x06) | C_ucMecaEngineOnLoad);
    REPLAY_fn_vAddCarEvent(lComp, 1);
  } else if (!bOnLoad && !(m.ucMecaFlags & C_ucMecaEngineOffLoad)) {
    if (m.ucMecaFlags & C_ucMecaEngineOnLoad) {
      fn_vPlayCarSound(p_stMeca, 10, g_lEngineSoundVolume);
      REPLAY_fn_vAddCarEvent(lComp, 17);
    }
    fn_vPlayCarSound(p_stMeca, 11, g_lEngineSoundVolume);
    m.ucMecaFlags = static_cast<uint8_t>((m.ucMecaFlags & ~0x06) | C_ucMecaEngineOffLoad);
    REPLAY_fn_vAddCarEvent(lComp, 0);
  }
}

void fn_vBurnFuel(stMeca *p_stMeca, int32_t lComp) {
  stMeca &m = *p_stMeca;
  stCompetitor *p_stComp = fn_p_stComp(lComp);
  const bool bHuman = p_stComp && fn_bIsHumanCar(p_stComp);
  if (g_bStartSettling) return;
  if (m.rFuel < 0) {
    // Mend: a player's car with a dead engine may still roll into the pit lane, where the crew
    // refuels it; once it stands still outside the lane it can never move again, and the race
    // waits for its player, so it is out of the race.
    const bool bPlayers = p_stComp && (bHuman || p_stComp->lComputerDrivesPlayer);
    const stVector &v = m.stVelocity;
    // Comparing squares avoids a root; 64 bits are needed because the square of a 16.16 speed soon
    // outgrows 32.
    const int64_t llSpeed2 = int64_t{v.x} * v.x + int64_t{v.y} * v.y + int64_t{v.z} * v.z;
    if (bPlayers && fn_bDryOutsideThePitLane(p_stComp) && llSpeed2 < int64_t{C_rDryCarAtRest} * C_rDryCarAtRest)
      fn_vCarOut(p_stComp, false);
    return;
  }
  // In these game modes a human car uses no fuel, so its mass stays as it is too.
  if (bHuman && (g_ucGameType == 0 || g_ucGameMode == 6)) return;
  tdrReal r = fn_rDiv(m.rThrottle, m.rMaxEngineSpeed);
  // At least 7% throttle is charged, so an idling engine still uses fuel.
  if (r < 4588) r = 4588;
  int64_t llUse = (static_cast<int64_t>(m.rEngineSpeed) * r) >> 16;
  llUse = (llUse * m.rFuelConsumption) >> 16;
  llUse = ((llUse * g_lDeltaTime) >> 16) >> 14;
  // Shorter races burn faster in proportion: length 50 doubles the use and 75 multiplies it by
  // 4/3, so the fuel has the same weight in race strategy.
  if (g_stRaceOptions.lRaceLength == 50) llUse *= 2;
  else if (g_stRaceOptions.lRaceLength == 75) llUse = (llUse * 87381) >> 16;
  const int32_t lUse = static_cast<int32_t>(llUse);
  // Testing the level before and after the subtraction makes the low-fuel message come once, on
  // the step that crosses 5.0.
  if (bHuman && m.rFuel > 5 * C_rOne) {
    m.rFuel -= lUse;
    if (m.rFuel <= 5 * C_rOne) fn_bQueueComment(21, fn_ucFollowUp(lComp));
  } else {
    m.rFuel -= lUse;
  }
  if (bHuman) {
    // A human car gets lighter as it burns fuel, so the weight derived from its mass has to be
    // recomputed after the change.
    m.rMass = m.rDryMass + m.rFuel;
    m.rInertiaZ = m.rInertiaZDry + m.rFuel;
    fn_lComputeBodyWeight(p_stMeca);
  }
  // Reached once per tank, since later calls leave at the test near the top. Both load sounds are
  // stopped because either may be playing.
  if (m.rFuel < 0) {
    fn_vPlayCarSound(p_stMeca, 12, g_lEngineSoundVolume);
    fn_vPlayCarSound(p_stMeca, 10, g_lEngineSoundVolume);
    REPLAY_fn_vAddCarEvent(lComp, 18);
    REPLAY_fn_vAddCarEvent(lComp, 17);
    if (bHuman) fn_bQueueComment(19, fn_ucFollowUp(lComp));
    // Mend: a computer car whose engine dies outside the pit lane can never move again, so
    // it is out of the race as after a terminal failure and parks; the race can then end.
    if (fn_bDryOutsideThePitLane(p_stComp) && fn_bIsComputerCar(p_stComp) && !p_stComp->lComputerDrivesPlayer)
      fn_vCarOut(p_stComp, false);
  }
}
