// The computer driver: speed control along the ideal line's arcs, the decision's
// steering and pedals, the manoeuvres that get a stuck car going again, parking and
// the pit lane, a throttle cut for failing cars and a rate-limited steering output.
#include "race/driver.h"

#include <algorithm>
#include <cstdlib>

#include "core/shell_util.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/physics_util.h"
#include "sim/physics.h"
#include "sim/physics_race.h"

uint8_t g_bCounterSteerDrift;

namespace {

// How fast the wheels follow the steering chosen: the share of the gap closed per second.
constexpr tdrReal C_rSteerRate = 20 * C_rOne;

constexpr uint32_t C_ulClearManoeuvre = C_ulDrvDrive | C_ulDrvReverse | C_ulDrvWait | C_ulDrvStop | C_ulDrvAimOffset;

uint32_t fn_ulThrottleWord(int64_t p) {
  if (p < 0) p = 0;
  if (p > 0xFFFF) p = 0xFFFF;
  return (static_cast<uint32_t>(p & 0xFFF0) << 16) + 1u;
}

int64_t fn_llLengthQuarter(const stVector &a, const stVector &b) {
  stVector d = {(a.x - b.x) / 4, (a.y - b.y) / 4, (a.z - b.z) / 4};
  return fn_rVectorLength(&d);
}

// Throttle towards a target speed V from the previous pedal p0.
uint32_t fn_ulTowardsSpeed(tdrReal v, tdrReal V, int64_t p0) {
  // A zero target leaves the car at full throttle.
  if (V <= 0) return C_ulDrvFullThrottle;
  int64_t p;
  if (v > V) p = p0 - fn_lTableSqrt(fn_rDiv(v - V, V));
  else p = p0 + fn_lTableSqrt(fn_rDiv(V - v, V));
  return fn_ulThrottleWord(p);
}

} // namespace

const stArc *fn_p_stBrakingTarget(const stArc *p_stZone) {
  const stArc *p_stTarget = p_stZone->p_stLinked;
  // Mend: a braking zone is judged to the arc its entry arcs lead to, not to the first
  // entry arc. The skilled braking distance fits the car's own braking (the sample car
  // brakes from 310 to 63 km/h in about 105 m, at 3.3 g; the latest braker's formula
  // gives 111 m), so a car braking for the entry arc had the corner's speed where the
  // entry began and crawled through it at that speed (7.5 s of a 93 s lap on the Grand
  // Prix circuit). The entry arcs hold the braking a weaker car needs beyond the
  // formula; the step that brakes while the car is over its latched speed goes on
  // braking in them.
  for (int32_t k = 0; k < g_lNbArcs && p_stTarget && ((p_stTarget->ucFlags >> 5) & 3) == 1; ++k) {
    const stArc *p_stNext = p_stTarget->p_stLinked;
    if (!p_stNext || p_stNext == p_stTarget || !p_stNext->p_stFirst) break;
    p_stTarget = p_stNext;
  }
  return p_stTarget;
}

tdrReal fn_rSwerveLimit(const stCompetitor *p_stComp) {
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  const int64_t v = std::abs(m.ax_rFreeMotion[C_lFreeSpeed]);
  const int64_t L = std::abs(int64_t{m.ax_stWheel[0].stLocalOffset.x} - m.ax_stWheel[1].stLocalOffset.x);
  const int64_t v2 = (v * v) >> 16;
  if (L == 0 || v2 == 0) return m.rSteerAngleMax;
  const int64_t d = (L * C_rSwerveAccel / v2);
  return static_cast<tdrReal>(std::min<int64_t>(d, m.rSteerAngleMax));
}

void fn_vEmptyDriverCallback(stCompetitor *) {}

void fn_vDriverStartHook(stCompetitor *p_stComp) {
  // Start state 5 belongs to the braking-table run: the run's pedals drive the car.
  if (g_lRaceStartState == 5) p_stComp->ulControl = fn_ulTestControlWord(g_lBrakeTestState, g_ulBrakeTestMode);
}

tdrReal fn_rArcSpeed(const stCompetitor *p_stComp, const stArc *p_stArc) {
  if (!p_stArc) return 0;
  tdrReal s = fn_rMul(p_stArc->a_lValues[3], 65536 - fn_rMul(g_rTrackWetness, 6554));
  if (p_stComp->lFailureLevel == 1) s >>= 1;
  else if (p_stComp->lFailureLevel >= 2) s = fn_rMul(s, 21626);
  return s;
}

tdrReal fn_rCornerSpeed(const stCompetitor *p_stComp, tdrReal s) {
  tdrReal r = s - fn_rMul(s, p_stComp->rLaneSteer);
  if (r < 5 * C_rOne) r = 5 * C_rOne;
  if (r > s) r = s;
  return r;
}

uint32_t fn_ulSpeedControl(stCompetitor *p_stComp, uint32_t W) {
  const stArc *A = p_stComp->stCursor.p_stArc;
  if (!A || !p_stComp->stCursor.p_stPoint) return C_ulDrvFullThrottle;
  const tdrReal T = fn_rArcSpeed(p_stComp, A->p_stLinked);
  if (T == 0) return C_ulDrvFullThrottle;
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  const tdrReal v = m.ax_rFreeMotion[C_lFreeSpeed];
  int32_t &M = p_stComp->lArcSpeed;
  const int64_t p0 = (W >> 16) & 0xFFF0;
  if (M > 0 && v > M + (M >> 4)) return C_ulDrvFullBrake;
  switch ((A->ucFlags >> 5) & 3) {
  case 3:
    if (M > 0) return fn_ulThrottleWord(p0 + fn_rDiv(M - v, M));
    {
      const stArc *p_stTarget = fn_p_stBrakingTarget(A);
      const tdrReal rTarget = p_stTarget == A->p_stLinked ? T : fn_rArcSpeed(p_stComp, p_stTarget);
      const stArcPoint *p_stAfter = fn_p_stPointAfter(p_stComp->stCursor.p_stPoint);
      const int32_t s = fn_lStampDistance(p_stTarget->p_stFirst->uwStamp, p_stAfter->uwStamp);
      const stVector d = fn_stSub(p_stAfter->stPosition, m.stPosition);
      const stVector &dir = p_stComp->stCursor.p_stPoint->stDirection;
      const int64_t llD = int64_t{s} * C_rOne + fn_rMul(d.x, dir.x) + fn_rMul(d.y, dir.y) + fn_rMul(d.z, dir.z);
      int64_t B = int64_t{fn_rSkilledBrakingDistance(p_stComp, v)} - fn_rSkilledBrakingDistance(p_stComp, rTarget);
      if (p_stComp->lFailureLevel > 1) B *= 2;
      if (B <= llD) return C_ulDrvFullThrottle;
      M = rTarget;
      return C_ulDrvFullBrake;
    }
  case 1: {
    M = 0;
    const stArc *p_stNext = A->p_stNext ? A->p_stNext : A;
    const int64_t a = fn_llLengthQuarter(p_stNext->p_stFirst->stPosition, m.stPosition);
    const int64_t b = fn_llLengthQuarter(A->p_stFirst->stPosition, m.stPosition);
    // Two coinciding first points leave the car at full throttle.
    if (a + b == 0) return C_ulDrvFullThrottle;
    const tdrReal S1 = fn_rArcSpeed(p_stComp, A);
    const tdrReal V = static_cast<tdrReal>(S1 + (int64_t{T} - S1) * b / (a + b));
    return fn_ulTowardsSpeed(v, V, p0);
  }
  case 0: {
    const tdrReal M1 = M > 0 ? M : fn_rArcSpeed(p_stComp, A);
    return fn_ulTowardsSpeed(v, fn_rCornerSpeed(p_stComp, M1), p0);
  }
  default: return C_ulDrvFullThrottle;
  }
}

void fn_vCheckWheelSlide(const stCompetitor *p_stComp, uint32_t *p_ulControl) {
  if (std::abs(p_stComp->rWheelSideSpeed) > 500000) *p_ulControl = C_ulDrvFullBrake;
}

void fn_vDriveToStopPoint(stCompetitor *p_stComp) {
  uint32_t S = fn_ulDriverState(p_stComp);
  if (!(S & C_ulDrvStopAtPoint)) {
    fn_vSetDriverState(p_stComp, S & ~C_ulDrvArrived);
    return;
  }
  stMeca &m = p_stComp->p_stCar->stMeca_;
  const stVector d = fn_stSub(p_stComp->stGuidanceOffset, m.stPosition);
  const tdrReal rDist = fn_rFastVectorLength(&d);
  if (fn_rBrakingDistance(p_stComp, std::abs(m.ax_rFreeMotion[C_lFreeSpeed])) >= rDist)
    p_stComp->ulControl = C_ulDrvFullBrake;
  if (rDist < C_rOne) {
    p_stComp->ulControl = C_ulDrvFullBrake;
    m.ucGear = C_ucGearNeutral;
    S &= ~(C_ulDrvDrive | C_ulDrvReverse | C_ulDrvWait | C_ulDrvStop | C_ulDrvArrived | C_ulDrvAgainstLine |
           C_ulDrvAimOffset);
    S |= C_ulDrvDrive | C_ulDrvArrived;
  } else {
    S &= ~C_ulDrvArrived;
  }
  fn_vSetDriverState(p_stComp, S);
}

void fn_vPitLaneSpeedControl(stCompetitor *p_stComp, tdrReal *p_rSteer, uint32_t W) {
  const uint32_t S = fn_ulDriverState(p_stComp);
  const tdrReal v = p_stComp->p_stCar->stMeca_.ax_rFreeMotion[C_lFreeSpeed];
  int64_t p = (W >> 16) & 0xFFF0;
  constexpr tdrReal K5 = 91022, K20 = 364088, K40 = 728177;
  if (S & C_ulDrvPitHold) {
    p_stComp->ulControl = C_ulDrvFullBrake;
    *p_rSteer = 0;
  } else if (S & C_ulDrvPitCrawl) {
    if (v >= K5) p_stComp->ulControl = C_ulDrvPitCrawlBrake;
    else p_stComp->ulControl = fn_ulThrottleWord(std::min<int64_t>(p + fn_rDiv(K5 - v, K5), 0xFFFF));
  } else if (v < K20) {
    p_stComp->ulControl = fn_ulThrottleWord(std::min<int64_t>(p + fn_rDiv(K20 - v, K20), 0xFFFF));
  } else if (S & C_ulDrvPitSlow) {
    p_stComp->ulControl = C_ulDrvPitLightBrake;
  } else if (v > K40 && !(S & C_ulDrvPitLimitReached)) {
    p_stComp->ulControl = C_ulDrvFullBrake;
  } else {
    fn_vSetDriverState(p_stComp, S | C_ulDrvPitLimitReached);
    if (v > K40) p -= fn_rDiv(v - K40, K40);
    // Mend: below the limit the pedal rises as above it it falls: the car held whatever pedal
    // it had when it passed 20 km/h and drove the lane at 20 to 25 km/h, not at the limit.
    else p += fn_rDiv(K40 - v, K40);
    p_stComp->ulControl = fn_ulThrottleWord(std::clamp<int64_t>(p, 0, 0xFFFF));
  }
}

int32_t fn_rLimitLowGearThrottle(const stCompetitor *p_stComp, int32_t t) {
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  const uint8_t ucGear = m.ucGear;
  if (ucGear != 1 && ucGear != C_ucGearReverse) return t;
  const tdrReal h = std::max(p_stComp->rHeadingCos, 0);
  // Mend: the pedal is scaled by the heading, and held below full, only once the gear turns
  // the engine above its idle speed. Below that road speed the engine gives its idle torque,
  // a small share of its peak that cannot spin the wheels, and a car stopped across the road
  // (on a verge after a push) pulled away at a tenth of it and crawled until the stuck watch
  // sent it backwards; both limits come in between the idle road speed and twice it.
  const tdrReal rRatio = std::abs(m.a_rGearRatio[ucGear < C_lNbGearSlots ? ucGear : 0]);
  const tdrReal rIdle = rRatio > 0 ? fn_rDiv(fn_rMul(C_rEngineIdle, m.ax_stWheel[1].rRadius), rRatio) : 0;
  const tdrReal v = std::abs(m.ax_rFreeMotion[C_lFreeSpeed]);
  tdrReal f = 0; // 1.0 at or below the idle road speed, 0 from twice it
  if (rIdle > 0 && v < 2 * rIdle) f = fn_rDiv(2 * rIdle - std::max(v, rIdle), rIdle);
  const tdrReal k = h + fn_rMul(C_rOne - h, f);
  const int32_t lHigh = 56000 + fn_rMul(0xFFF0 - 56000, f);
  return std::clamp(fn_rMul(t, k), 20000, lHigh);
}

tdrReal fn_rCounterSteer(const stCompetitor *p_stComp, tdrReal rSteer, int32_t *p_lFlag) {
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  tdrReal q[2];
  bool bHave[2] = {false, false};
  for (int32_t k = 0; k < 2; ++k) {
    const stWheel &w = m.ax_stWheel[k];
    const tdrReal rRoll = fn_rDotProduct(&w.stContactSpeed, &w.stWheelMatrix.a_stRow[0]);
    if (std::abs(rRoll) > C_rOne) {
      q[k] = fn_rDiv(fn_rDotProduct(&w.stContactSpeed, &w.stWheelMatrix.a_stRow[1]), rRoll);
      bHave[k] = true;
    }
  }
  if (bHave[0] && bHave[1]) {
    const tdrReal rDiff = q[0] - q[1];
    rSteer -= rDiff;
    g_bCounterSteerDrift = std::abs(rDiff) > 5000;
    if (std::abs(rDiff) > 20000) *p_lFlag = 1;
  }
  return std::clamp(rSteer, -m.rSteerAngleMax, m.rSteerAngleMax);
}

namespace {

// Step 13a: a reversing car stops reversing once the aim lies ahead or its wheels grip.
void fn_vReverseCheck(stCompetitor *p_stComp, uint32_t &S, tdrReal &) {
  stMeca &m = p_stComp->p_stCar->stMeca_;
  const stWheel &w0 = m.ax_stWheel[0];
  if (!(S & C_ulDrvParking) && (S & C_ulDrvOffLineStart) && p_stComp->rLeftMargin >= 0 && p_stComp->rRightMargin >= 0)
    S &= ~C_ulDrvOffLineStart;
  if (S & C_ulDrvAgainstLine) return;
  if (w0.ucMarking == 0) {
    m.ucGear = C_ucGearReverse;
  } else {
    stVector w = {-(p_stComp->stAimPoint.y - m.stPosition.y), p_stComp->stAimPoint.x - m.stPosition.x, 0};
    fn_rNormalizeVectorLarge(&w);
    const stVector &axle = w0.stWheelMatrix.a_stRow[1];
    const tdrReal k = fn_rMul(fn_rDotProduct(&w, &axle), fn_rDotProduct(&axle, &w0.stContactSpeed));
    const stTransform stFrame = fn_stCarFrame(p_stComp->p_stCar);
    const tdrReal r = std::abs(fn_lSteerRatioToPoint(&p_stComp->stAimPoint, &stFrame, 5 * C_rOne, 0));
    if (r < 5 * C_rOne && int64_t{r} - fn_rMul(10000, std::abs(k)) < 0) {
      m.ucGear = C_ucGearNeutral;
      p_stComp->rManoeuvreTimer = 0;
      S |= C_ulDrvStop;
    } else {
      m.ucGear = C_ucGearReverse;
    }
  }
  if (m.ucGear == C_ucGearReverse) p_stComp->ulControl = C_ulDrvReverseThrottle;
}

// Step 13b: a car that would drift off the road while stopping changes direction now.
void fn_vDriftCheck(stCompetitor *p_stComp, uint32_t &S, tdrReal rSteer) {
  stMeca &m = p_stComp->p_stCar->stMeca_;
  const stArcPoint *P = p_stComp->stCursor.p_stPoint;
  if (!P) return;
  const tdrReal v = m.ax_rFreeMotion[C_lFreeSpeed];
  const stVector &d = P->stDirection;
  const stVector n = {-d.y, d.x, 0};
  stVector u = m.stVelocity;
  fn_rNormalizeVectorLarge(&u);
  const tdrReal lat = fn_rDotProduct(&n, &u);
  const tdrReal h = fn_rMul(d.x, m.stOrientation.a_stRow[0].x) + fn_rMul(d.y, m.stOrientation.a_stRow[0].y);
  int32_t s;
  if (h >= 0) s = rSteer < 0 ? -1 : 1;
  else s = rSteer < 0 ? 1 : -1;
  const bool bForward = v >= 0;
  tdrReal D;
  if (bForward) {
    if (!(S & C_ulDrvDrive)) return;
    D = fn_rBrakingDistance(p_stComp, v);
  } else {
    if (!(S & C_ulDrvReverse)) return;
    D = fn_rReverseBrakingDistance(p_stComp, std::abs(v));
  }
  int64_t x = fn_rMul(lat, D);
  const int64_t a = fn_rMul(90000, std::abs(rSteer));
  bool bStop;
  if (lat >= 0) {
    if ((bForward && s < 0) || (!bForward && s >= 0)) x -= a;
    bStop = x > p_stComp->rLeftMargin;
  } else {
    if ((bForward && s >= 0) || (!bForward && s < 0)) x += a;
    bStop = -x > p_stComp->rRightMargin;
  }
  if (bStop) {
    m.ucGear = C_ucGearNeutral;
    p_stComp->rManoeuvreTimer = 0;
    S |= C_ulDrvStop;
  }
}

} // namespace

void fn_vComputerDriverCallback(stCompetitor *p_stComp) {
  if (g_lRaceStartState != 0) {
    fn_vDriverStartHook(p_stComp);
    return;
  }
  stCar *p_stCar = p_stComp->p_stCar;
  stMeca &m = p_stCar->stMeca_;
  uint32_t P = 0;
  tdrReal rSteer = fn_rDecideSteerAndPedals(p_stComp, &P);
  if ((p_stComp->ulFlags & 0xFFu) == C_ulCompComputer) {
    fn_vWatchStuckCar(p_stComp, &p_stComp->stPrevBodyPosition, &m.ax_stWheel[C_lBodyRecord].stContactPoint);
    p_stComp->stPrevBodyPosition = m.ax_stWheel[C_lBodyRecord].stContactPoint;
  }
  uint32_t S = fn_ulDriverState(p_stComp);
  const stWheel &w0 = m.ax_stWheel[0];
  // Mend: on the road the steering chosen among the neighbours' intervals stays within the
  // swerve limit of the aim point's steering. An interval's edge is a direction to a car
  // 15-20 m ahead, so it can be 0.13 rad from the aim at 330 km/h, where 0.008 rad already
  // turns the car at 1.6 g; the choice then flipped from side to side until the car spun
  // (two cars of 22 lost 5-7 s a lap behind another car on the straights and in the braking
  // zones). The limit is the wheel angle of a 1.5 g swerve, the whole lock below ~40 km/h.
  if (!(S & (C_ulDrvReverse | C_ulDrvAgainstLine | C_ulDrvParking | C_ulDrvPitBits)) && p_stComp->lState == 0 &&
      !p_stComp->lInPitLane && w0.rSpinSpeed >= 0) {
    const tdrReal d = fn_rSwerveLimit(p_stComp);
    rSteer = std::clamp(rSteer, p_stComp->rAimSteer - d, p_stComp->rAimSteer + d);
  }
  if (S & C_ulDrvAgainstLine) {
    if (w0.rSpinSpeed >= 0) rSteer = -rSteer;
  } else if (w0.rSpinSpeed < 0) {
    rSteer = -rSteer;
  }
  const uint32_t W0 = p_stComp->ulControl;
  const stVector &om = m.stAngularVelocity;
  if (int64_t{std::abs(om.x)} + std::abs(om.y) + std::abs(om.z) <= 100000)
    p_stComp->ulControl = fn_ulSpeedControl(p_stComp, W0);
  else p_stComp->ulControl = 0;
  if (p_stComp->pfn_vPhysics == fn_vStepCarMechanics && !(S & C_ulDrvParking))
    fn_vCheckWheelSlide(p_stComp, &p_stComp->ulControl);
  if (S & C_ulDrvParking) fn_vDriveToStopPoint(p_stComp);
  S = fn_ulDriverState(p_stComp);
  if (S & C_ulDrvPitLimit) fn_vPitLaneSpeedControl(p_stComp, &rSteer, W0);
  S = fn_ulDriverState(p_stComp);
  const tdrReal v = m.ax_rFreeMotion[C_lFreeSpeed];
  uint32_t W = p_stComp->ulControl;
  if ((W & 1u) && p_stComp->lFailureLevel > 0) {
    const double dLimit = p_stComp->lFailureLevel == 1 ? 69.444 : (p_stComp->lFailureLevel == 2 ? 16.667 : 8.333);
    if (std::abs(static_cast<double>(v)) > dLimit * 65536.0) W = 0;
  }
  // Merge the decision's pedals with the speed control's.
  const uint32_t F = (P & 0xFFu) | (W & 0xFFu);
  if ((F & 0x10u) && !(P & 1u)) {
    const uint32_t ulBrake = std::max((P >> 4) & 0xFFF0u, (W >> 4) & 0xFFF0u);
    W = (ulBrake << 4) + 0x10u;
  } else {
    int32_t t = 0;
    if ((P & 1u) && (W & 1u)) t = static_cast<int32_t>(std::min((P >> 16) & 0xFFF0u, (W >> 16) & 0xFFF0u));
    else if (P & 1u) t = static_cast<int32_t>((P >> 16) & 0xFFF0u);
    else if (W & 1u) t = static_cast<int32_t>((W >> 16) & 0xFFF0u);
    if ((S & C_ulDrvPitCap) && !(S & C_ulDrvPitCapOff)) t = std::min(t, 30000);
    t = fn_rLimitLowGearThrottle(p_stComp, t);
    W = ((static_cast<uint32_t>(t) & 0xFFF0u) << 16) + F;
  }
  p_stComp->ulControl = W;

  // Manoeuvres.
  uint8_t &ucGear = m.ucGear;
  tdrReal &t = p_stComp->rManoeuvreTimer;
  constexpr tdrReal C_rSteerShare = 40000;
  const int64_t llSteerLimit = fn_rMul(C_rSteerShare, m.rSteerAngleMax);
  auto fn_vStop = [&]() {
    ucGear = C_ucGearNeutral;
    t = 0;
    S |= C_ulDrvStop;
  };
  if ((S & C_ulDrvStop) && (S & C_ulDrvReverse)) {
    if (v >= -700) {
      S = (S & ~C_ulClearManoeuvre) | C_ulDrvDrive;
      t = 0;
      ucGear = 1;
    }
  } else if (S & C_ulDrvStop) {
    if (v <= 700) {
      S = (S & ~C_ulClearManoeuvre) | C_ulDrvReverse;
      t = 0;
      ucGear = C_ucGearReverse;
    }
  } else if ((S & C_ulDrvWait) && (S & C_ulDrvReverse)) {
    if (fn_bIsWayAheadClear(p_stComp, 0x58000)) {
      fn_vStop();
    } else {
      const uint8_t ucBehind = fn_ucCheckWayBehind(p_stComp);
      if (ucBehind == 2) rSteer = 0;
      if (ucBehind != 0) {
        ucGear = C_ucGearReverse;
        t = 0;
        S &= ~C_ulDrvWait;
      } else if (w0.rSpinSpeed < 0) {
        ucGear = C_ucGearNeutral;
      }
    }
  } else if (!(S & C_ulDrvWait) && (S & C_ulDrvReverse)) {
    const uint8_t ucBehind = fn_ucCheckWayBehind(p_stComp);
    if (ucBehind == 0) {
      ucGear = C_ucGearNeutral;
      t = 0;
      S |= C_ulDrvWait;
    } else if (ucBehind == 1) {
      ucGear = C_ucGearReverse;
    } else {
      rSteer = 0;
    }
    if (!(S & C_ulDrvParking) && fn_bIsWayAheadClear(p_stComp, 10 * C_rOne) && std::abs(rSteer) < llSteerLimit)
      fn_vStop();
  } else if (!(S & C_ulDrvWait) && (S & C_ulDrvAgainstLine)) {
    if (std::abs(rSteer) < llSteerLimit) fn_vStop();
  }
  // Holding still.
  if (((S & C_ulDrvWait) && !(S & C_ulDrvStop)) || ((S & C_ulDrvStop) && !(S & C_ulDrvReverse) && v > 700) ||
      ((S & C_ulDrvStop) && (S & C_ulDrvReverse) && v < -700)) {
    p_stComp->ulControl = C_ulDrvFullBrake;
    ucGear = C_ucGearNeutral;
  } else if (!(S & (C_ulDrvStop | C_ulDrvWait))) {
    if (S & C_ulDrvReverse) fn_vReverseCheck(p_stComp, S, rSteer);
    const bool bReverse = (S & C_ulDrvReverse) != 0, bAgainst = (S & C_ulDrvAgainstLine) != 0;
    if (bReverse != bAgainst && !(S & C_ulDrvStop)) fn_vDriftCheck(p_stComp, S, rSteer);
  }
  fn_vSetDriverState(p_stComp, S);

  // Steering output, rate-limited; at walking pace only while the throttle is on.
  if (v > 30000 || (p_stComp->ulControl & 1u)) {
    const tdrReal rCurrent = m.ax_stWheel[0].rSteerAngle;
    // Mend: at 10 a second the wheels lag so far behind that the car weaves at speed: a lone
    // car on the sample oval ran 150 m of its 6489 beyond the kerbs (none at 20), and the
    // same car with each of the 22 drivers alone lapped the Grand Prix circuit 12 % apart
    // (3 % at 20).
    const tdrReal rStep = fn_rMul(rSteer - rCurrent, fn_rMul(C_rSteerRate, g_lDeltaTime));
    const tdrReal rNew = std::abs(rStep) >= std::abs(rSteer - rCurrent) ? rSteer : rCurrent + rStep;
    m.ax_stWheel[0].rSteerAngle = m.ax_stWheel[2].rSteerAngle = rNew;
    m.ax_stWheel[1].rSteerAngle = m.ax_stWheel[3].rSteerAngle = 0;
  }
}
