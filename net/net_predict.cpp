// Motion prediction of the remote cars: dead reckoning, the moving target, the chase
// driver with its speed controls, the curve braking and the snap to the prediction.
#include "net/net_predict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/logs.h"

#include "core/shell_util.h"
#include "net/multi_state.h"
#include "net/net_cars.h"
#include "overlay/print_at.h"
#include "race/driver.h"
#include "race/race_state.h"
#include "race/trackcursor.h"
#include "race/views.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/integrate.h"
#include "sim/lod.h"

namespace {

constexpr tdrReal C_rSpinLimit = 100000;
constexpr tdrReal C_rChaseNear = 300; // about 4.6 mm
constexpr tdrReal C_rAdvanceLimit = 20 * C_rOne;
constexpr tdrReal C_rSlow = 16000; // about 0.24 m/s
constexpr tdrReal C_rLowEngineLimit = 100 * C_rOne;

stVector fn_stAdd(const stVector &a, const stVector &b) {
  return {fn_lWrapAdd(a.x, b.x), fn_lWrapAdd(a.y, b.y), fn_lWrapAdd(a.z, b.z)};
}
stVector fn_stSubV(const stVector &a, const stVector &b) {
  return {fn_lWrapSub(a.x, b.x), fn_lWrapSub(a.y, b.y), fn_lWrapSub(a.z, b.z)};
}
stVector fn_stScaleV(const stVector &v, tdrReal r) { return {fn_rMul(v.x, r), fn_rMul(v.y, r), fn_rMul(v.z, r)}; }
double fn_dLength(const stVector &v) {
  const double x = fn_dFromReal(v.x), y = fn_dFromReal(v.y), z = fn_dFromReal(v.z);
  return std::sqrt(x * x + y * y + z * z);
}
// A vector limited to a length.
stVector fn_stLimitLength(const stVector &v, tdrReal rLimit) {
  const double d = fn_dLength(v), dLimit = fn_dFromReal(rLimit);
  if (d <= dLimit || d == 0) return v;
  const double k = dLimit / d;
  return {fn_rFromFloat(fn_dFromReal(v.x) * k), fn_rFromFloat(fn_dFromReal(v.y) * k),
          fn_rFromFloat(fn_dFromReal(v.z) * k)};
}
// Unit vector of v; a zero vector leaves the fallback.
stVector fn_stUnit(const stVector &v, const stVector &stFallback) {
  const double d = fn_dLength(v);
  if (d < 1e-9) return stFallback;
  return {fn_rFromFloat(fn_dFromReal(v.x) / d), fn_rFromFloat(fn_dFromReal(v.y) / d),
          fn_rFromFloat(fn_dFromReal(v.z) / d)};
}
stVector fn_stRotateZ(const stVector &v, tdrReal rAngle) {
  const double a = fn_dFromReal(rAngle), c = std::cos(a), s = std::sin(a);
  const double x = fn_dFromReal(v.x), y = fn_dFromReal(v.y);
  return {fn_rFromFloat(c * x - s * y), fn_rFromFloat(s * x + c * y), v.z};
}
int64_t fn_llManhattan(const stVector &d) { return std::llabs(int64_t{d.x}) + std::llabs(int64_t{d.y}); }

int32_t fn_lIndex(const stCompetitor *p_stComp) { return fn_lCompetitorIndex(p_stComp); }

// The car's yaw. The reduced body model keeps it in the first free-motion value; the
// simplified model keeps there whether the car is held on the ground (0) instead, so a
// simplified car's yaw is that of its forward axis.
tdrReal fn_rCarYaw(const stCompetitor *p_stComp) {
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  if (!fn_bIsSimplified(p_stComp)) return m.ax_rFreeMotion[C_lFreeYaw];
  const stVector &F = m.stOrientation.a_stRow[0];
  if (F.x == 0 && F.y == 0) return 0;
  return fn_rFromFloat(std::atan2(fn_dFromReal(F.y), fn_dFromReal(F.x)));
}

// A cursor's point is this far from the car (|dx| + |dy|) when the walk along the track
// has not found it: the last record's cursor is taken instead.
constexpr int64_t C_llCursorLost = 60 * int64_t{C_rOne};

int64_t fn_llCursorGap(const stTrackCursor &stCursor, const stVector &P) {
  if (!stCursor.p_stArc || !stCursor.p_stPoint) return INT64_MAX;
  return fn_llManhattan(fn_stSubV(stCursor.p_stPoint->stPosition, P));
}

// One walk of the cursor towards the car: forward, else back when the car lies more than
// 3 m behind the cursor's point along the track (the backward walk stops within 3 m of the
// car, so a car standing still does not send its cursor to and fro).
void fn_vWalkCursor(int32_t lComp, stTrackCursor *p_stCursor, const stVector &P) {
  if (fn_bAdvanceTrackCursor(lComp, p_stCursor, &P)) return;
  const stArcPoint &Q = *p_stCursor->p_stPoint;
  const int64_t llAlong = (int64_t{fn_lWrapSub(P.x, Q.stPosition.x)} * Q.stDirection.x +
                           int64_t{fn_lWrapSub(P.y, Q.stPosition.y)} * Q.stDirection.y) >>
                          16;
  if (llAlong < -3 * int64_t{C_rOne}) fn_bRetreatTrackCursor(lComp, p_stCursor, &P);
}

// Kinds of a section: its shape (flag bits 1-2) and its speed kind (bits 5-6).
int32_t fn_lShapeKind(const stArc *p_stArc) { return p_stArc ? (p_stArc->ucFlags >> 1) & 3 : 0; }
int32_t fn_lSpeedKind(const stArc *p_stArc) { return p_stArc ? (p_stArc->ucFlags >> 5) & 3 : 0; }
// The speed value of the next section, else of the section's second link (0 none).
tdrReal fn_rLookAheadSpeed(const stArc *p_stArc) {
  if (!p_stArc) return 0;
  if (p_stArc->p_stNext && p_stArc->p_stNext->a_lValues[3] > 0) return p_stArc->p_stNext->a_lValues[3];
  if (p_stArc->p_stLinked && p_stArc->p_stLinked->a_lValues[3] > 0) return p_stArc->p_stLinked->a_lValues[3];
  return 0;
}

// The signed amount of a control word: throttle positive, brake negative.
int32_t fn_lPedalOf(uint32_t ulControl) {
  if (ulControl & 1u) return fn_rCtrlThrottleAmount(ulControl);
  if (ulControl & 0x10u) return -fn_rCtrlBrakeAmount(ulControl);
  return 0;
}
int32_t fn_lAmountOf(uint32_t ulControl) { return std::abs(fn_lPedalOf(ulControl)); }

tdrReal fn_rScaledLimit(tdrReal rStored, double dFactor) {
  return std::max(fn_rFromFloat(fn_dFromReal(rStored) * dFactor), C_rLowEngineLimit);
}

// The target moves ahead of a computer-driven car along its track point's direction.
void fn_vAdvanceComputerTarget(stCompetitor *p_stComp, stNetCarShared &s) {
  if (!fn_bIsComputerCar(p_stComp) || !p_stComp->stCursor.p_stPoint) return;
  const tdrReal v = p_stComp->p_stCar->stMeca_.ax_rFreeMotion[C_lFreeSpeed];
  const tdrReal rStep = fn_rMul(v, static_cast<tdrReal>(2 * int64_t{g_lDeltaTime} / 3));
  s.stTarget = fn_stAdd(s.stTarget, fn_stScaleV(p_stComp->stCursor.p_stPoint->stDirection, rStep));
}

// Once per race, the first computer-driven network car starts with a target 10 m ahead.
void fn_vSeedFirstTarget(stCompetitor *p_stComp, stNetCarShared &s) {
  if (g_bNetFirstTargetSeeded || !fn_bIsComputerCar(p_stComp)) return;
  s.stTarget = fn_stAdd(p_stComp->p_stCar->stMeca_.stPosition, fn_stScaleV(s.stHeading, 10 * C_rOne));
  g_bNetFirstTargetSeeded = 1;
}

// The chase driver: speed control (fresh variant), spin check, curve braking, steering.
void fn_vChase(stCompetitor *p_stComp, bool bFresh) {
  stNetCarShared &s = g_a_stNetCarShared[fn_lIndex(p_stComp)];
  stMeca &m = p_stComp->p_stCar->stMeca_;
  const stVector d = fn_stSubV(s.stTarget, m.stPosition);
  const int64_t llNear = fn_llManhattan(d);
  if (bFresh) {
    tdrReal rDistance = 0, rForward = 0;
    if (llNear >= C_rChaseNear) {
      rDistance = fn_rFromFloat(fn_dLength(d));
      const stVector u = fn_stUnit(d, {0, 0, 0});
      rForward = fn_rDotProduct(&u, &m.stOrientation.a_stRow[0]);
    }
    NETCAR_fn_vControlSpeedFresh(p_stComp, rDistance, rForward);
  }
  const stVector &w = m.stAngularVelocity;
  if (std::llabs(int64_t{w.x}) + std::llabs(int64_t{w.y}) + std::llabs(int64_t{w.z}) > C_rSpinLimit &&
      fn_bIsComputerCar(p_stComp))
    p_stComp->ulControl = 0;
  // Mend: the copy of a player's car heard from within the last second brakes for the
  // curve ahead only when it runs faster than its car's last record shows. The curve
  // braking judges the speed a computer driver would take into the curve from where the
  // copy stands (down to half the section's speed when off the ideal line) and holds the
  // copy at it, where a player brakes as he likes: a copy of a player's car that sped
  // through the braking zone was held at 5-8 m/s while its car ran at 10-25 m/s, and fell
  // up to 9 m behind it; over a slow line, where records pause for half a second, the
  // stale variant held it back between them as well. A computer car's copy brakes as its
  // car does.
  const stNetCarState &r = g_a_stNetCarState[fn_lIndex(p_stComp)];
  const bool bHeard = NETCAR_fn_ulSessionTime() - s.ulLastReceive <= static_cast<uint32_t>(C_lNetMaxDelayMs);
  if (fn_bIsComputerCar(p_stComp) || !bHeard ||
      int64_t{m.ax_rFreeMotion[C_lFreeSpeed]} > int64_t{r.rSignedSpeed} + C_rOne / 2)
    NETCAR_fn_vBrakeForCurve(p_stComp, &p_stComp->ulControl);
  else p_stComp->lArcSpeed = 0;
  tdrReal rAngle;
  if (bFresh) {
    stVector stAim = s.stTarget;
    if (llNear < 4 * C_rOne) stAim = fn_stAdd(stAim, fn_stScaleV(s.stHeading, 6 * C_rOne));
    rAngle = NETCAR_fn_lSteerAngleTo(p_stComp, &stAim);
  } else {
    rAngle = s.rSearchSteer;
  }
  p_stComp->ulControl |= rAngle > 0 ? 8u : 4u;
  const tdrReal rSlowing = C_rOne + fn_lDiv(std::llabs(int64_t{m.ax_rFreeMotion[C_lFreeSpeed]}) * C_rOne, 100000);
  s.rSteerTarget = fn_rDiv(rAngle, rSlowing);
  const tdrReal rCurrent = m.ax_stWheel[0].rSteerAngle;
  const tdrReal rRate = fn_rMul(fn_rMul(fn_lWrapSub(s.rSteerTarget, rCurrent), 6 * C_rOne), g_lDeltaTime);
  m.ax_stWheel[0].rSteerAngle = fn_lWrapAdd(rCurrent, rRate);
  m.ax_stWheel[2].rSteerAngle = m.ax_stWheel[0].rSteerAngle;
  m.ax_stWheel[1].rSteerAngle = m.ax_stWheel[3].rSteerAngle = 0;
  s.ulControl = p_stComp->ulControl;
}

} // namespace

uint32_t NETCAR_fn_ulThrottleWord(int32_t lAmount) {
  return (static_cast<uint32_t>(std::clamp(lAmount, 0, 65535) & 0xFFF0) << 16) | 1u;
}
uint32_t NETCAR_fn_ulBrakeWord(int32_t lAmount) {
  return (static_cast<uint32_t>(std::clamp(lAmount, 0, 65535) & 0xFFF0) << 4) | 0x10u;
}

tdrReal NETCAR_fn_rDelayFactor(int32_t lDelayMs) { return std::clamp(lDelayMs, 0, C_lNetMaxDelayMs) * 64; }

void NETPRED_fn_vSeedDefaults(stNetCarShared *p_stShared) {
  stNetCarShared &s = *p_stShared;
  s.rHeading = 0;
  s.stHeading = s.stSeedHeading = {C_rOne, 0, 0};
  s.rSeedValue = C_rOne / 8;
  s.rPredictedDistance = s.rReachedDistance = s.rSpeedReference = 0;
  s.rSteerTarget = s.rSearchSteer = 0;
  s.ulControl = 0;
  s.rPrevDistance = 0;
}

void NETPRED_fn_vSeedCar(stCompetitor *p_stComp) {
  const int32_t i = fn_lIndex(p_stComp);
  stNetCarShared &s = g_a_stNetCarShared[i];
  const stNetCarState &r = g_a_stNetCarState[i];
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  s.rHeading = r.rHeading;
  s.stHeading = s.stSeedHeading = {r.rCos, r.rSin, 0};
  s.stBase = s.stTarget = m.stPosition;
  s.stTargetDirection = r.stTrackDirection;
  s.rEngineLimit = m.rMaxEngineSpeed;
}

tdrReal NETCAR_fn_lPathDistance(const stTrackCursor *p_stFrom, const stTrackCursor *p_stTo) {
  if (!p_stFrom || !p_stTo || !p_stFrom->p_stPoint || !p_stTo->p_stPoint || !p_stFrom->p_stArc) return 0;
  if (p_stFrom->p_stPoint == p_stTo->p_stPoint) return 0;
  // Stamps fall along the racing direction; the shorter way round the lap.
  int32_t lStamps = static_cast<int32_t>(p_stFrom->p_stPoint->uwStamp) - p_stTo->p_stPoint->uwStamp;
  const int32_t lLap = g_uwLapStamp;
  if (lLap > 0) {
    if (lStamps > lLap / 2) lStamps -= lLap;
    else if (lStamps < -lLap / 2) lStamps += lLap;
  }
  const bool bForward = lStamps >= 0;
  // Along the points, at most one lap of them, until the other cursor's point.
  stTrackCursor c = *p_stFrom;
  double dWalked = 0;
  const int32_t lLimit = std::max(g_lNbArcPoints, 1);
  for (int32_t k = 0; k < lLimit; ++k) {
    const stArcPoint *p_stBefore = c.p_stPoint;
    fn_p_stCursorStep(&c, bForward ? 1 : 0);
    if (c.p_stPoint == p_stBefore) break;
    dWalked += fn_dLength(fn_stSubV(c.p_stPoint->stPosition, p_stBefore->stPosition));
    if (c.p_stPoint == p_stTo->p_stPoint) return fn_rFromFloat(bForward ? dWalked : -dWalked);
  }
  return static_cast<tdrReal>(std::clamp<int64_t>(int64_t{lStamps} * C_rOne, INT32_MIN, INT32_MAX));
}

tdrReal NETCAR_fn_rSpeedReference(const stCompetitor *p_stComp) {
  const stArc *A = p_stComp->stCursor.p_stArc;
  const tdrReal rOwn = A ? A->a_lValues[3] : 0;
  const tdrReal rAhead = fn_rLookAheadSpeed(A);
  const int32_t lKind = fn_lSpeedKind(A);
  tdrReal r = -1;
  if (lKind == 0 && rOwn > 0) r = rOwn;
  else if (rAhead > 0 && lKind == 1 && rOwn > 0) r = static_cast<tdrReal>((int64_t{rOwn} + rAhead) / 2);
  else if (rAhead > 0 && lKind == 3) r = rAhead;
  if (r < 0) {
    // The dynamic estimate from the car's own speed.
    const double v = std::clamp(fn_dFromReal(p_stComp->p_stCar->stMeca_.ax_rFreeMotion[C_lFreeSpeed]), 0.0, 83.0);
    const double dt = fn_dFromReal(g_lDeltaTime);
    const double s = 2 * v * dt, c = (83.0 - v) / 20.0, e = (20.0 * c / 2 + v) * c;
    const double dSmall = 1024.0 / 65536.0;
    double d;
    if (e < s) {
      d = s < dSmall ? 83.0 : 83.0 - (41.5 - v / 2) * e / s;
    } else {
      const double f = e < dSmall ? 0 : s / e;
      const double g = std::clamp(v * f - 83 * f + 83.0, v, 83.0);
      d = (g + v) / 2;
    }
    r = fn_rFromFloat(d);
  }
  return std::clamp(r, 0, C_rNetTopSpeedRef);
}

void NETCAR_fn_vFindTargetPoint(stCompetitor *p_stComp) {
  stNetCarShared &s = g_a_stNetCarShared[fn_lIndex(p_stComp)];
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  p_stComp->rSteerLimitLeft = -C_rHalfPi;
  p_stComp->rSteerLimitRight = C_rHalfPi;
  const stArc *A = p_stComp->stCursor.p_stArc;
  if (!A || !p_stComp->stCursor.p_stPoint) {
    s.stTarget = m.stPosition;
    s.rSearchSteer = 0;
    return;
  }
  const double v = std::max(fn_dFromReal(m.ax_rFreeMotion[C_lFreeSpeed]), 0.0);
  const double dt = fn_dFromReal(g_lDeltaTime);
  double dLook;
  switch (fn_lShapeKind(A)) {
  case 0: dLook = v * dt / 2 + 6.0; break;
  case 1: dLook = v * dt / 2 + 3.0; break;
  case 2: dLook = v * dt / 3 + 2.0; break;
  default: dLook = 1.0; break;
  }
  const stVector &D = A->p_stFirst ? A->p_stFirst->stDirection : p_stComp->stCursor.p_stPoint->stDirection;
  const double dCross =
      fn_dFromReal(m.stPosition.x) * fn_dFromReal(D.y) - fn_dFromReal(m.stPosition.y) * fn_dFromReal(D.x);
  double dRadius2 = dLook * dLook + std::fabs(dCross);
  if (!(dRadius2 >= 0) || dRadius2 > 10000.0) dRadius2 = 10000.0;
  // Forward one point at a time, at most one lap of points.
  stTrackCursor c = p_stComp->stCursor;
  const int32_t lLimit = std::max(g_lNbArcPoints, 1);
  for (int32_t k = 0; k < lLimit; ++k) {
    const stVector d = fn_stSubV(c.p_stPoint->stPosition, m.stPosition);
    const double dx = fn_dFromReal(d.x), dy = fn_dFromReal(d.y), dz = fn_dFromReal(d.z);
    if (dx * dx + dy * dy + dz * dz >= dRadius2) break;
    const stArcPoint *p_stBefore = c.p_stPoint;
    fn_p_stCursorStepForward(&c);
    if (c.p_stPoint == p_stBefore) break;
  }
  const stArcPoint &P = *c.p_stPoint;
  s.stTargetDirection = P.stDirection;
  const stTransform stFrame = fn_stCarFrame(p_stComp->p_stCar);
  const tdrReal rSteer = fn_lSteerRatioToPoint(&P.stPosition, &stFrame, m.rSteerAngleMax, 0);
  s.rSearchSteer = std::clamp(rSteer, -C_rHalfPi, C_rHalfPi);
  const tdrReal rError = static_cast<tdrReal>(
      std::clamp<int64_t>(int64_t{s.rPredictedDistance} - s.rReachedDistance, -20 * C_rOne, 20 * C_rOne));
  const tdrReal rAlong = fn_rDotProduct(&m.stVelocity, &P.stDirection);
  s.rReachedDistance = fn_lWrapAdd(s.rReachedDistance, fn_rMul(rAlong, g_lDeltaTime));
  const stVector u = fn_stUnit(fn_stSubV(P.stPosition, m.stPosition), {0, 0, 0});
  s.stTarget = fn_stAdd(m.stPosition, fn_stScaleV(u, 8 * rError));
  stNetDebugText a_stTexts[C_lNetDebugTexts];
  const int32_t lTexts = NETPRED_fn_lDebugTexts(p_stComp, a_stTexts);
  for (int32_t k = 0; k < lTexts; ++k) HAB_fn_vPrintAt(a_stTexts[k].lX, a_stTexts[k].lY, 1, "%s", a_stTexts[k].szText);
}

int32_t NETPRED_fn_lDebugTexts(const stCompetitor *p_stComp, stNetDebugText a_stTexts[C_lNetDebugTexts]) {
  static const char *const a_szKind[4] = {"Ligne  droite", "Virage doux", "Virage normal", "Virage serre"};
  if (!LOG_fn_bChannelEnabled(C_uwMultiLogChannel)) return 0;
  const int32_t i = fn_lIndex(p_stComp);
  if (i < 0 || i >= C_lNetCarSlots || fn_lViewFollowedCar(0) != i) return 0;
  const stNetCarShared &s = g_a_stNetCarShared[i];
  const long a_lNumber[3] = {static_cast<long>(fn_lWrapSub(s.rPredictedDistance, s.rReachedDistance)),
                             static_cast<long>(s.rReachedDistance), static_cast<long>(s.rPredictedDistance)};
  a_stTexts[0] = {100, 150, {}};
  std::snprintf(a_stTexts[0].szText, sizeof a_stTexts[0].szText, "%s",
                a_szKind[fn_lShapeKind(p_stComp->stCursor.p_stArc)]);
  for (int32_t k = 0; k < 3; ++k) {
    a_stTexts[k + 1] = {100, 200 + 50 * k, {}};
    std::snprintf(a_stTexts[k + 1].szText, sizeof a_stTexts[k + 1].szText, "%ld", a_lNumber[k]);
  }
  a_stTexts[4] = {100, 350, {}};
  std::snprintf(a_stTexts[4].szText, sizeof a_stTexts[4].szText, "SpeedRef=%ld", static_cast<long>(s.rSpeedReference));
  return C_lNetDebugTexts;
}

void NETCAR_fn_vControlSpeed(stCompetitor *p_stComp, tdrReal rError, tdrReal rReference) {
  stNetCarShared &s = g_a_stNetCarShared[fn_lIndex(p_stComp)];
  stMeca &m = p_stComp->p_stCar->stMeca_;
  const tdrReal v = m.ax_rFreeMotion[C_lFreeSpeed];
  const tdrReal dt = g_lDeltaTime;
  m.rMaxEngineSpeed = s.rEngineLimit;
  if (rError > 10 * C_rOne) {
    p_stComp->ulControl = C_ulDrvFullThrottle;
    if (v > 5 * C_rOne) m.rMaxEngineSpeed = static_cast<tdrReal>(int64_t{s.rEngineLimit} * 69000 / 65536);
    return;
  }
  int64_t llTarget;
  if (rError > 0) {
    llTarget = int64_t{rReference} + fn_lDiv(int64_t{rError} * C_rOne, int64_t{5} * dt);
  } else if (rError < -10 * C_rOne && rReference > 20 * C_rOne) {
    llTarget = int64_t{rReference} - (int64_t{rReference} * 25000 / 65536 + C_rOne);
  } else {
    llTarget = int64_t{rReference} - 3 * C_rOne;
  }
  const int64_t llChange = fn_lDiv((llTarget - v) * C_rOne, dt);
  const int32_t lPedal = static_cast<int32_t>(std::clamp<int64_t>(fn_lPedalOf(s.ulControl) + llChange, -65535, 65535));
  p_stComp->ulControl = lPedal > 0 ? NETCAR_fn_ulThrottleWord(lPedal) : NETCAR_fn_ulBrakeWord(-lPedal);
}

void NETCAR_fn_vControlSpeedFresh(stCompetitor *p_stComp, tdrReal rDistance, tdrReal rForward) {
  const int32_t i = fn_lIndex(p_stComp);
  stNetCarShared &s = g_a_stNetCarShared[i];
  const stNetCarState &r = g_a_stNetCarState[i];
  stMeca &m = p_stComp->p_stCar->stMeca_;
  const tdrReal d = rDistance;
  const int64_t v = std::llabs(int64_t{m.ax_rFreeMotion[C_lFreeSpeed]});
  p_stComp->ulControl = 0;
  m.rMaxEngineSpeed = s.rEngineLimit;
  const bool bBackwards = r.ucGear == C_ucGearReverse;
  const bool bAhead = bBackwards ? rForward < 1000 : rForward >= -1000;
  const uint32_t ulPrevious = s.ulControl;
  const bool bAfterThrottle = (ulPrevious & 1u) != 0 || (ulPrevious & 0x10u) == 0;
  uint32_t &C = p_stComp->ulControl;
  // Mend: the amounts below (from 10000 of 65535 up) give a car on analogue pedals a few
  // hundredths of its power, which holds a copy on a target that moves with it but leaves
  // it behind a car that accelerates: a copy of a car setting off coasted while the car
  // pulled away, and was put back every frame or two. While its last record shows the car
  // faster than the copy by more than half a metre a second, a target ahead is chased at
  // full throttle, as a target 2 m away is.
  const bool bOutpaced = !bBackwards && int64_t{r.rSignedSpeed} - m.ax_rFreeMotion[C_lFreeSpeed] > C_rOne / 2;
  if (bAhead) {
    if (d >= 2 * C_rOne || bOutpaced) {
      C = C_ulDrvFullThrottle;
      m.rMaxEngineSpeed = static_cast<tdrReal>(int64_t{s.rEngineLimit} * 69000 / 65536);
    } else {
      int64_t p = fn_lAmountOf(ulPrevious);
      int32_t lBrakeBase = 0;
      if (bAfterThrottle) {
        const int64_t llChange = int64_t{d} - s.rPrevDistance;
        if (llChange >= 0 && d > 6000) {
          p -= 200;
          if (p < 100) {
            p = 0;
            lBrakeBase = 0x7FFF;
          }
          m.rMaxEngineSpeed = fn_rScaledLimit(s.rEngineLimit, 1.0 - static_cast<double>(llChange) / 65536.0 / 10.0);
        } else {
          p = std::max<int64_t>(p, 10000) + d / 50;
          if (v < 1500 && d > 600) p += 300;
        }
      } else if (d > C_rOne) {
        p = p >= 3000 ? p * 3 / 4 : 65535;
      } else if (d > C_rOne / 4) {
        p = std::max<int64_t>(p, 10000) + d / 50 + 20;
      } else if (v < 1000 && d > 600) {
        p = std::max<int64_t>(p, 10000) + d / 50 + 300;
      } else {
        p -= 10;
      }
      p = std::min<int64_t>(p, 65535);
      if (p > 0 && v > C_rSlow) {
        const int64_t llLeast = m.rEngineSpeed <= C_rEngineIdle ? 0x8000 : 100;
        C = NETCAR_fn_ulThrottleWord(static_cast<int32_t>(std::max(p, llLeast)));
      } else {
        if (v < C_rSlow) m.ucGear = C_ucGearNeutral;
        C = NETCAR_fn_ulBrakeWord(lBrakeBase);
      }
    }
  } else {
    const int64_t llBoth = int64_t{s.rPrevDistance} + d;
    if (bAfterThrottle && (ulPrevious & 1u) && llBoth > 0) {
      C = C_ulDrvFullBrake;
      if (v < C_rSlow) m.ucGear = C_ucGearNeutral;
      m.rMaxEngineSpeed = fn_rScaledLimit(s.rEngineLimit, 1.0 - static_cast<double>(llBoth) / 65536.0 / 10.0);
    } else if (d >= 2 * C_rOne) {
      C = C_ulDrvFullBrake;
      if (v < C_rSlow) m.ucGear = C_ucGearNeutral;
    } else {
      C = NETCAR_fn_ulBrakeWord(d / 4 + 0x7FFF);
    }
  }
  s.rPrevDistance = bAhead ? d : -d;
}

tdrReal NETCAR_fn_lSteerAngleTo(const stCompetitor *p_stComp, const stVector *p_stAim) {
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  const stVector a = fn_stSubV(*p_stAim, m.stPosition);
  const tdrReal f = fn_rDotProduct(&a, &m.stOrientation.a_stRow[0]);
  // Positive to the right, as the computer drivers steer.
  const tdrReal l = fn_lWrapNeg(fn_rDotProduct(&a, &m.stOrientation.a_stRow[1]));
  const int64_t llF = std::llabs(int64_t{f}), llL = std::llabs(int64_t{l});
  if ((2 * llF + llL) / 8 < C_rOne / 8) return m.ax_stWheel[0].rSteerAngle;
  int64_t llAngle;
  if (llL < llF) llAngle = fn_lDiv(int64_t{l} * C_rOne, f);
  else if (l > 0) llAngle = C_rHalfPi - fn_lDiv(llF * C_rOne, l);
  else llAngle = fn_lDiv(llF * C_rOne, -int64_t{l}) - C_rHalfPi;
  const tdrReal v = m.ax_rFreeMotion[C_lFreeSpeed];
  const bool bReverse = m.ucGear == C_ucGearReverse;
  if ((bReverse && v > 0) || (!bReverse && v < 0)) llAngle = -llAngle;
  const int64_t llLimit = std::llabs(int64_t{m.rSteerAngleMax});
  return static_cast<tdrReal>(std::clamp(llAngle, -llLimit, llLimit));
}

void NETCAR_fn_vBrakeForCurve(stCompetitor *p_stComp, uint32_t *p_ulControl) {
  stNetCarShared &s = g_a_stNetCarShared[fn_lIndex(p_stComp)];
  stMeca &m = p_stComp->p_stCar->stMeca_;
  const stArc *A = p_stComp->stCursor.p_stArc;
  if (!A) return;
  const tdrReal S = m.ax_rFreeMotion[C_lFreeSpeed];
  const tdrReal V = fn_rLookAheadSpeed(A);
  const bool bComputer = fn_bIsComputerCar(p_stComp);
  uint32_t &C = *p_ulControl;
  if (V <= 0) {
    // No speed ahead: the reference follows the engine's pull in the current gear.
    if (bComputer && m.p_curEngineCurve && m.ucGear < C_lNbGearSlots) {
      const stEngineCurve &E = *m.p_curEngineCurve;
      const float fTorque = fn_fCurveAt(&E, (static_cast<float>(fn_dFromReal(m.rEngineSpeed)) - E.fMin) * E.fScale);
      const double dPull = static_cast<double>(fTorque) * fn_dFromReal(m.a_rGearRatio[m.ucGear]);
      const double dRef = fn_dFromReal(s.rSpeedReference) + (std::isfinite(dPull) ? dPull : 0.0);
      s.rSpeedReference = std::clamp(fn_rFromFloat(dRef), 0, C_rNetTopSpeedRef);
    }
    return;
  }
  int32_t &T = p_stComp->lArcSpeed;
  if (T > 0 && int64_t{S} > int64_t{T} + T / 16) {
    C = C_ulDrvFullBrake;
    return;
  }
  const tdrReal rOwn = A->a_lValues[3];
  const bool bThrottling = (C & 1u) != 0;
  int64_t llTarget = -1;
  switch (fn_lSpeedKind(A)) {
  case 3:
    if (T > 0) {
      if (bThrottling && S > T) {
        const int64_t a = int64_t{fn_rCtrlThrottleAmount(C)} - fn_lDiv((int64_t{S} - T) * C_rOne, T);
        C = (C & 0xCu) | NETCAR_fn_ulThrottleWord(static_cast<int32_t>(std::max<int64_t>(a, 0)));
      }
    } else if (A->p_stLinked && A->p_stLinked->p_stFirst && A->p_stFirst) {
      const stArcPoint &P = *A->p_stLinked->p_stFirst;
      const stVector w = fn_stSubV(P.stPosition, m.stPosition);
      const stVector stAcross = {fn_lWrapNeg(P.stDirection.y), P.stDirection.x, 0};
      const double dV = fn_dFromReal(V);
      const double dM = std::min(std::fabs(fn_dFromReal(fn_rDotProduct(&w, &stAcross))) * dV / 2.9, 1.0);
      const double dU = dV - dV / 2 * dM;
      const double g = p_stComp->aucSkill[0];
      auto fn_dBraking = [g](double v) { return v * (936.0 / 65536.0) * (v + 38.0 - g); };
      const double dAlong = fn_dFromReal(fn_rDotProduct(&w, &A->p_stFirst->stDirection));
      if (fn_dBraking(fn_dFromReal(S)) - fn_dBraking(dU) > dAlong) {
        C = C_ulDrvFullBrake;
        T = std::max(fn_rFromFloat(dU), 1);
      }
    }
    break;
  case 1: {
    T = 0;
    const stArc *N = A->p_stNext ? A->p_stNext : A;
    if (!N->p_stFirst || !A->p_stFirst) break;
    const double a = fn_dLength(fn_stSubV(N->p_stFirst->stPosition, m.stPosition));
    const double b = fn_dLength(fn_stSubV(A->p_stFirst->stPosition, m.stPosition));
    if (a + b <= 0) break;
    llTarget = fn_rFromFloat(fn_dFromReal(rOwn) + (fn_dFromReal(V) - fn_dFromReal(rOwn)) * b / (a + b));
    break;
  }
  case 0: llTarget = T > 0 ? T : rOwn; break;
  default: break;
  }
  if (llTarget <= 0) return;
  if (bComputer) {
    const int64_t llStep = fn_lDiv((llTarget - s.rSpeedReference) * C_rOne, llTarget);
    s.rSpeedReference = static_cast<tdrReal>(std::clamp<int64_t>(s.rSpeedReference + llStep, 0, C_rNetTopSpeedRef));
  }
  if (llTarget < S && bThrottling) {
    const double dDrop = std::sqrt((fn_dFromReal(S) - fn_dFromReal(static_cast<tdrReal>(llTarget))) /
                                   fn_dFromReal(static_cast<tdrReal>(llTarget)));
    const int64_t a = int64_t{fn_rCtrlThrottleAmount(C)} - fn_rFromFloat(dDrop);
    C = (C & 0xCu) | NETCAR_fn_ulThrottleWord(static_cast<int32_t>(std::max<int64_t>(a, 0)));
  }
}

tdrReal NETCAR_fn_rSnapAllowance(const stCompetitor *) {
  // Mend: the car the first view follows was let stray 19 m and three frames' travel from
  // where its records put it, a car in its sector or in one seen from it 18 m and two
  // frames' travel, before it was put back. The chase cannot close such a gap while the car
  // it shows accelerates: the copy has the same engine, and it learns of every change a
  // record's age and a frame later (a car setting off from the grid was shown up to 20 m
  // behind itself, and on another line; a followed copy stood 17 m from its car). Every
  // car is put back past 2 m, as a car out of sight was.
  return 2 * C_rOne;
}

void NETCAR_fn_vKeepCursorOnCar(stCompetitor *p_stComp) {
  if (!p_stComp || !p_stComp->p_stCar || !g_bArcsLoaded) return;
  const int32_t i = fn_lIndex(p_stComp);
  if (i < 0 || i >= C_lNetCarSlots) return;
  const stVector &P = p_stComp->p_stCar->stMeca_.stPosition;
  const stTrackCursor &stReceived = g_a_stNetCarState[i].stCursor;
  stTrackCursor &stCursor = p_stComp->stCursor;
  if (!stCursor.p_stArc || !stCursor.p_stPoint) {
    if (!stReceived.p_stArc || !stReceived.p_stPoint) return;
    stCursor = stReceived;
  }
  fn_vWalkCursor(i, &stCursor, P);
  if (fn_llCursorGap(stCursor, P) <= C_llCursorLost || fn_llCursorGap(stReceived, P) == INT64_MAX) return;
  // Far from the car (a copy put back a long way, a walk stopped in a bend that turns back
  // on itself): the car's own machine said where it was on the track.
  stTrackCursor stFromRecord = stReceived;
  fn_vWalkCursor(i, &stFromRecord, P);
  if (fn_llCursorGap(stFromRecord, P) < fn_llCursorGap(stCursor, P)) stCursor = stFromRecord;
}

int32_t NETCAR_fn_bSnapToPrediction(stCompetitor *p_stComp) {
  const int32_t i = fn_lIndex(p_stComp);
  const stNetCarShared &s = g_a_stNetCarShared[i];
  const stNetCarState &r = g_a_stNetCarState[i];
  if (r.uwFramesSinceUpdate > 3) return 0;
  stMeca &m = p_stComp->p_stCar->stMeca_;
  m.stPosition = s.stBase;
  for (int32_t w = 0; w < 4; ++w) m.ax_stWheel[w].rSteerAngle = 0;
  const stVector F = fn_stUnit({s.stHeading.x, s.stHeading.y, 0}, {C_rOne, 0, 0});
  const stVector R = {fn_lWrapNeg(F.y), F.x, 0};
  m.stOrientation.a_stRow[0] = F;
  m.stOrientation.a_stRow[1] = R;
  fn_vCrossProduct(&m.stOrientation.a_stRow[2], &F, &R);
  // Mend: the simplified model reads the first free-motion value, where the reduced body
  // model keeps the yaw, as "held on the ground" (0). Writing the heading there set a
  // simplified copy free: no longer held at the track's height, with no gravity, it kept
  // the height it was put at whatever the road did under it, until the next put-back. A
  // simplified copy stays held; its yaw is read from its forward axis.
  m.ax_rFreeMotion[C_lFreeYaw] = fn_bIsSimplified(p_stComp) ? 0 : s.rHeading;
  m.ax_rFreeMotion[C_lFreeYawRate] = 0;
  m.ax_rFreeMotion[C_lFreeSpeed] = r.rSignedSpeed;
  m.stVelocity = s.stPrevReceivedSpeed;
  m.ucGear = r.ucGear;
  for (int32_t w = 0; w < 4; ++w) {
    stWheel &W = m.ax_stWheel[w];
    W.rSpinSpeed = W.rRadius > 0 ? fn_rDiv(r.rSignedSpeed, W.rRadius) : 0;
  }
  fn_vUpdateWheelPositions(&m);
  return 1;
}

void NETCAR_fn_vPredictFresh(stCompetitor *p_stComp, int32_t lDelayMs) {
  if (!p_stComp || !p_stComp->p_stCar) return;
  const int32_t i = fn_lIndex(p_stComp);
  if (i < 0 || i >= C_lNetCarSlots) return;
  stNetCarShared &s = g_a_stNetCarShared[i];
  const stNetCarState &r = g_a_stNetCarState[i];
  stMeca &m = p_stComp->p_stCar->stMeca_;
  const tdrReal dt = g_lDeltaTime;
  p_stComp->pfn_vDriver = fn_vEmptyDriverCallback;
  fn_vSeedFirstTarget(p_stComp, s);
  if (r.uwFramesSinceUpdate == 0) {
    const tdrReal D = NETCAR_fn_rDelayFactor(lDelayMs);
    m.ucGear = r.ucGear;
    s.stBase = r.stPosition;
    s.stSpeedChange = fn_stSubV(s.stPrevReceivedSpeed, r.stSpeed);
    s.stPrevReceivedSpeed = r.stSpeed;
    s.rReachedDistance = 0;
    s.rPredictedDistance =
        fn_lWrapAdd(NETCAR_fn_lPathDistance(&p_stComp->stCursor, &r.stCursor), fn_rMul(r.rSignedSpeed, D));
    s.stHeading = {r.rCos, r.rSin, 0};
    // The car's yaw taken on the received heading's side of the half turn before blending.
    int64_t llYaw = fn_rCarYaw(p_stComp);
    while (llYaw - r.rHeading > C_rPi) llYaw -= C_rTwoPi;
    while (r.rHeading - llYaw > C_rPi) llYaw += C_rTwoPi;
    const tdrReal rTurn = fn_rMul(m.ax_rFreeMotion[C_lFreeYawRate], D);
    s.rHeading = fn_lWrapAdd(static_cast<tdrReal>((2 * int64_t{r.rHeading} + llYaw) / 3), rTurn);
    s.stHeading = fn_stRotateZ(s.stHeading, rTurn);
    // Mend: the base moves on over the delay in the ground plane only. A record's vertical
    // speed (a car over a kerb or a crest, thrown by a touch) carried on for up to a second
    // put the copy metres above the track, where a copy on the simplified model, which has
    // no gravity, stayed.
    const stVector stFlat = {r.stSpeed.x, r.stSpeed.y, 0};
    s.stBase = fn_stAdd(s.stBase, fn_stLimitLength(fn_stScaleV(stFlat, D), C_rAdvanceLimit));
    s.stTarget = s.stBase;
    fn_vAdvanceComputerTarget(p_stComp, s);
    const int64_t e = fn_llManhattan(fn_stSubV(m.stPosition, s.stBase));
    const bool bClose = e < 10000 && fn_lShapeKind(p_stComp->stCursor.p_stArc) <= 1;
    if ((e > NETCAR_fn_rSnapAllowance(p_stComp) || bClose) && NETCAR_fn_bSnapToPrediction(p_stComp)) {
      s.ulControl = p_stComp->ulControl;
      return;
    }
  } else {
    s.rPredictedDistance = fn_lWrapAdd(s.rPredictedDistance, fn_rMul(s.rSpeedReference, dt));
    s.stBase = fn_stAdd(s.stBase, fn_stLimitLength(fn_stScaleV(m.stVelocity, dt), C_rAdvanceLimit));
    s.rHeading = fn_lWrapAdd(s.rHeading, fn_rMul(m.ax_rFreeMotion[C_lFreeYawRate], dt));
    const stVector stBlend = fn_stAdd(fn_stScaleV(s.stHeading, 2 * C_rOne), m.stOrientation.a_stRow[0]);
    s.stHeading = fn_stUnit(stBlend, s.stHeading);
    s.stTarget = s.stBase;
    fn_vAdvanceComputerTarget(p_stComp, s);
  }
  fn_vChase(p_stComp, true);
}

void NETCAR_fn_vPredictStale(stCompetitor *p_stComp, int32_t lDelayMs) {
  (void)lDelayMs;
  if (!p_stComp || !p_stComp->p_stCar) return;
  const int32_t i = fn_lIndex(p_stComp);
  if (i < 0 || i >= C_lNetCarSlots) return;
  stNetCarShared &s = g_a_stNetCarShared[i];
  stMeca &m = p_stComp->p_stCar->stMeca_;
  p_stComp->pfn_vDriver = fn_vEmptyDriverCallback;
  fn_vSeedFirstTarget(p_stComp, s);
  const tdrReal rRef = NETCAR_fn_rSpeedReference(p_stComp);
  s.rSpeedReference = rRef;
  s.rPredictedDistance = fn_lWrapAdd(s.rPredictedDistance, fn_rMul(rRef, g_lDeltaTime));
  NETCAR_fn_vFindTargetPoint(p_stComp);
  const stVector stTurn = fn_stScaleV(fn_stAdd(s.stTargetDirection, m.stOrientation.a_stRow[0]), C_rOne / 4);
  s.stHeading = fn_stUnit(fn_stAdd(s.stHeading, stTurn), s.stHeading);
  NETCAR_fn_vControlSpeed(p_stComp, fn_lWrapSub(s.rPredictedDistance, s.rReachedDistance), rRef);
  fn_vChase(p_stComp, false);
}
