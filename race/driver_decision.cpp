// What a car perceives before its driver acts: its place on the road, the aim point on
// the ideal line, the steering limits of the road edges, and the steering and pedal
// choice among the free steering intervals.
#include <algorithm>
#include <cstdlib>

#include "race/driver.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/physics_util.h"
#include "sim/physics_race.h"

// Turns a car's place on the road into a steering angle and a pedal word. fn_vDecisionCallback
// resets the steering limits, moves the track cursor, measures margins and heading, then picks an
// aim point and stores the steering towards it in the competitor. fn_rDecideSteerAndPedals needs
// those fields: it rebuilds the neighbour list and the steering intervals and chooses among them.
// Distances and speeds are 16.16 fixed point, with 65536 as 1.0, and steering to the left is
// negative. The neighbour list, the interval table and the danger count are globals that serve one
// car's decision at a time.
stCompetitor *g_p_stDecidingCompetitor;
stCar *g_p_stDecidingCar;
uint8_t *g_p_ucDecidingLowSpeed;
int32_t g_lDangerCount;
tdrReal g_a_rPrevSteer[C_lNbMaxCompetitors];

// fn_rChooseSteer averages with the previous angle, so a value left from an earlier run would pull
// the first decisions. Zero has a sign of its own there, so a first nonzero demand inside the
// chosen interval passes unsmoothed.
void fn_vForgetPreviousSteering() {
  for (tdrReal &r : g_a_rPrevSteer) r = 0;
}

namespace {

// Left normal of a point's direction.
stVector fn_stLeftNormal(const stArcPoint *p_stPoint) {
  return {-p_stPoint->stDirection.y, p_stPoint->stDirection.x, 0};
}

tdrReal fn_rDot2D(const stVector &a, const stVector &b) { return fn_rMul(a.x, b.x) + fn_rMul(a.y, b.y); }

// Field A (bits 1-2), field B (bits 3-4) and the kind (bits 5-6) of an arc.
int32_t fn_lFieldA(const stArc *p_stArc) { return (p_stArc->ucFlags >> 1) & 3; }

// A positive offset lies left of the line and a negative one right; the height stays that of the
// point.
stVector fn_stOffsetPoint(const stArcPoint *p_stPoint, tdrReal rOffset) {
  const stVector n = fn_stLeftNormal(p_stPoint);
  return {p_stPoint->stPosition.x + fn_rMul(rOffset, n.x), p_stPoint->stPosition.y + fn_rMul(rOffset, n.y),
          p_stPoint->stPosition.z};
}

// Sideways over forward distance, negated because left is negative. An edge point 10.0 ahead and
// 2.0 to the left gives -0.2, or -13107. Using the absolute forward distance keeps that sign for
// points behind the car.
tdrReal fn_rEdgeRatio(const stVector &E, const stCar *p_stCar) {
  const stMeca &m = p_stCar->stMeca_;
  const stVector d = fn_stSub(E, m.stPosition);
  const tdrReal a = fn_rDotProduct(&d, &m.stOrientation.a_stRow[0]);
  const tdrReal b = fn_rDotProduct(&d, &m.stOrientation.a_stRow[1]);
  const tdrReal aa = std::abs(a);
  // Up to 1024 (1/64) of forward distance is too little to divide by, and over 100.0 sideways with
  // under 1.0 forward could overflow the quotient. Both cases give full lock towards the edge's
  // side.
  if (aa > 1024 && !(std::abs(b) > 100 * C_rOne && aa < C_rOne)) return fn_rDiv(-b, aa);
  return -b < 0 ? -m.rSteerAngleMax : m.rSteerAngleMax;
}

} // namespace

void fn_lComputeRoadMargins(const stTrackCursor *p_stCursor, const stCar *p_stCar, tdrReal *p_rLeft, tdrReal *p_rRight,
                            tdrReal *p_rLateral, tdrReal *p_rExtent) {
  const stArcPoint *P = p_stCursor->p_stPoint;
  // The four outputs stay untouched when the cursor has no point, so callers check the cursor
  // first.
  if (!P) return;
  const stMeca &m = p_stCar->stMeca_;
  const stVector n = fn_stLeftNormal(P);
  const tdrReal lat = fn_rDot2D(fn_stSub(m.stPosition, P->stPosition), n);
  tdrReal rLeft = fn_rPointWidth(P, 0) - lat, rRight = fn_rPointWidth(P, 1) + lat;
  // The width the car takes across the road: 2.0 when aligned, 4.0 when crosswise. Half comes off
  // both margins. Aligned, 1.0 left of the line with 6.0 of road on both sides, the car has 6 - 1
  // - 1 = 4.0 on the left and 6 + 1 - 1 = 6.0 on the right.
  const tdrReal rExtent =
      2 * std::abs(fn_rDot2D(m.stOrientation.a_stRow[1], n)) + 4 * std::abs(fn_rDot2D(m.stOrientation.a_stRow[0], n));
  rLeft -= rExtent >> 1;
  rRight -= rExtent >> 1;
  *p_rLeft = rLeft, *p_rRight = rRight, *p_rLateral = lat, *p_rExtent = rExtent;
}

// Steers to keep the car's present distance from the line at the look-ahead point. It reads
// rLateralOffset and the look-ahead cursor, so it comes after the margins and the aim point in
// fn_vDecisionCallback.
tdrReal fn_rLaneSteer(const stCompetitor *p_stComp) {
  const stArcPoint *L =
      p_stComp->stLookAhead.p_stPoint ? p_stComp->stLookAhead.p_stPoint : p_stComp->stCursor.p_stPoint;
  if (!L) return 0;
  const tdrReal lat = p_stComp->rLateralOffset;
  constexpr tdrReal C_rKeep = 95536;
  tdrReal x;
  // The target stays 95536 (about 1.46) inside the edge: with 5.0 of road on the left and the car
  // 4.5 out, x is about 3.54.
  if (lat > 0) x = std::min(fn_rPointWidth(L, 0) - C_rKeep, lat);
  else x = std::max(C_rKeep - fn_rPointWidth(L, 1), lat);
  const stVector stTarget = fn_stOffsetPoint(L, x);
  const stTransform stFrame = fn_stCarFrame(p_stComp->p_stCar);
  return fn_lSteerRatioToPoint(&stTarget, &stFrame, p_stComp->p_stCar->stMeca_.rSteerAngleMax, 0);
}

// The first matching test wins, so a slow car gets 5 even just after an impact. It relies on
// ucInsideRoad from the current margins.
uint8_t fn_ucRecoveryCode(const stCompetitor *p_stComp) {
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  const tdrReal v = m.ax_rFreeMotion[C_lFreeSpeed];
  if (!p_stComp->ucInsideRoad) return 0;
  if (v < 5 * C_rOne || m.ucGear == C_ucGearReverse) return 5;
  const stArcPoint *P = p_stComp->stCursor.p_stPoint;
  const tdrReal s = P ? P->lValue7 : 0;
  // A car below a quarter of the point's lValue7 counts as slow too, but not in the first 5.0 of
  // race time.
  if (s > 0 && (s >> 2) > v && g_rRaceTime > 5 * C_rOne) return 5;
  if (int64_t{g_rRaceTime} - p_stComp->rLastImpactTime < 3 * C_rOne) return 2;
  const stVector &w = m.stAngularVelocity;
  if (int64_t{std::abs(w.x)} + std::abs(w.y) + std::abs(w.z) > 100000) return 2;
  return 0;
}

// The limits can only narrow here: the left one rises by max and the right one falls by min. They
// must have been reset for this decision, as fn_vDecisionCallback does.
void fn_vRoadEdgeLimits(stCompetitor *p_stComp, const stTrackCursor *p_stCursor, int32_t lDistance) {
  if (!p_stCursor->p_stPoint) return;
  stTrackCursor stCopy = *p_stCursor;
  const uint16_t uwStart = p_stCursor->p_stPoint->uwStamp;
  const stCar *p_stCar = p_stComp->p_stCar;
  // Mend: the walk is bounded by the points of the network (a chain that ends or never
  // reaches the distance stops there).
  for (int32_t k = 0; k < g_lNbArcPoints; ++k) {
    const stArcPoint *p_stBefore = stCopy.p_stPoint;
    fn_p_stCursorStepForward(&stCopy);
    const stArcPoint *P = stCopy.p_stPoint;
    if (P == p_stBefore) break;
    const stVector EL = fn_stOffsetPoint(P, fn_rPointWidth(P, 0) - C_rOne);
    const stVector ER = fn_stOffsetPoint(P, -(fn_rPointWidth(P, 1) - C_rOne));
    p_stComp->rSteerLimitLeft = std::max(p_stComp->rSteerLimitLeft, fn_rEdgeRatio(EL, p_stCar));
    p_stComp->rSteerLimitRight = std::min(p_stComp->rSteerLimitRight, fn_rEdgeRatio(ER, p_stCar));
    // Tested after narrowing, so the point that reaches lDistance still counts.
    if (fn_lStampDistance(uwStart, P->uwStamp) >= lDistance) break;
  }
}

void fn_vLimitSteerToRoad(stCompetitor *p_stComp) {
  // The shift gives whole units, as compared with the stamp distance. The cap follows the first
  // skill, so a braking distance of 65.0 looks 40 ahead at skill 6.
  int32_t n = fn_rBrakingDistance(p_stComp, p_stComp->p_stCar->stMeca_.ax_rFreeMotion[C_lFreeSpeed]) >> 16;
  const int32_t lMax = p_stComp->aucSkill[0] == 1 ? 50 : (p_stComp->aucSkill[0] == 3 ? 30 : 40);
  if (n > lMax) n = lMax;
  fn_vRoadEdgeLimits(p_stComp, &p_stComp->stCursor, n);
  tdrReal &L = p_stComp->rSteerLimitLeft, &R = p_stComp->rSteerLimitRight;
  // Crossed limits would leave no angle between them, so a band of 20 raw units replaces them.
  // With both on the left, such as L = -1000 and R = -5000, it forms around L, from -1010 to -990;
  // with neither on the left, around R. Either way that is the limit nearest straight ahead.
  if (L >= R) {
    tdrReal m;
    if (L <= 0) m = L;
    else if (R < 0) m = L + (L - R) / 2;
    else m = R;
    L = m - 10;
    R = m + 10;
  }
}

stVector *fn_p_stChooseAimPoint(stCompetitor *p_stComp, stVector *p_stOut) {
  stMeca &m = p_stComp->p_stCar->stMeca_;
  const tdrReal v = std::max(m.ax_rFreeMotion[C_lFreeSpeed], 0);
  const tdrReal h = p_stComp->rHeadingCos;
  const uint32_t S = fn_ulDriverState(p_stComp);
  // A pit lane target returns at once, leaving the look-ahead cursor and the steering limits as
  // they were.
  if (fn_bGetPitLaneTarget(p_stComp, p_stOut)) return p_stOut;
  int64_t D;
  if ((S & C_ulDrvPitCap) && !(S & C_ulDrvPitCapOff)) {
    D = fn_rMul(v, 10000);
  } else {
    const tdrReal rBase = C_rOne << (3 - fn_lFieldA(p_stComp->stCursor.p_stArc));
    // Dividing by the heading cosine lengthens the view of a car at an angle, and the floor of
    // 10000 keeps the divisor positive for one side-on or facing back. At speed 40.0, field A 0
    // and cosine 1.0, q is 12.2 + 8.0 = 20.2 and, without lateral offset, D is about 408.
    const int64_t q = fn_lDiv((int64_t{fn_rMul(v, 20000)} + rBase) * 65536, std::max<int64_t>(h, 10000));
    const int64_t lat = p_stComp->rLateralOffset;
    D = ((q * q) >> 16) + 2 * ((lat * lat) >> 16);
    // The bound is 10000.0, which keeps the 64-bit result within the cast to tdrReal.
    if (D < 0 || D > 0x27100000) D = 0x27100000;
  }
  const stArcPoint *L = fn_p_stPlaceLookAheadCursor(p_stComp, fn_p_stCursorStepForward, static_cast<tdrReal>(D));
  if (!L) {
    *p_stOut = m.stPosition;
    return p_stOut;
  }
  // Off the road the function returns before the edges narrow the limits, so they do not hold the
  // car from steering back.
  if (!p_stComp->ucInsideRoad) {
    *p_stOut = L->stPosition;
    return p_stOut;
  }
  const tdrReal lat = p_stComp->rLateralOffset;
  if (!(S & C_ulDrvReverse)) {
    const stArcPoint *P = p_stComp->stCursor.p_stPoint;
    constexpr tdrReal C_rRoom = 80000;
    const bool bRoomy = std::abs(m.ax_rFreeMotion[C_lFreeSpeed]) <= 10 * C_rOne &&
                        int64_t{fn_rPointWidth(P, 2)} - lat >= C_rRoom &&
                        int64_t{fn_rPointWidth(P, 3)} + lat >= C_rRoom;
    if (!bRoomy) fn_vLimitSteerToRoad(p_stComp);
  }
  // A car with a failure and no pit request leaves the line for one side. The offset is 2.0 plus
  // 21000 (0.32) for each step of field A below 3, so 2.96 at 0, and is held 1.0 inside the edge.
  if (p_stComp->lFailureLevel > 0 && p_stComp->lPitRequest == 0) {
    const stArc *p_stLArc = p_stComp->stLookAhead.p_stArc;
    tdrReal off = 2 * C_rOne + (3 - (p_stLArc ? fn_lFieldA(p_stLArc) : 0)) * 21000;
    const tdrReal wl = fn_rPointWidth(L, 0), wr = fn_rPointWidth(L, 1);
    if (lat >= C_rOne || (lat > -C_rOne && wl > wr)) off = std::min(off, wl - C_rOne);
    else off = -std::min(off, wr - C_rOne);
    // The move is limited to 15000 (about 0.23) from the present offset, so the car drifts across
    // over successive decisions.
    tdrReal x = off - lat;
    if (x < -15000) x = -15000;
    if (x > 15000) x = 15000;
    *p_stOut = fn_stOffsetPoint(L, lat + x);
    p_stOut->z = L->stPosition.z;
    return p_stOut;
  }
  *p_stOut = L->stPosition;
  return p_stOut;
}

// Also rewrites the driver state and gear. C_ulDrvAimOffset and C_ulDrvStopAtPoint carry the
// choice of direction and the stop from one call to the next.
stVector *fn_p_stChooseParkingPoint(stCompetitor *p_stComp, stVector *p_stOut) {
  stMeca &m = p_stComp->p_stCar->stMeca_;
  const tdrReal v = std::max(m.ax_rFreeMotion[C_lFreeSpeed], 0);
  if (fn_bGetPitLaneTarget(p_stComp, p_stOut)) return p_stOut;
  const tdrReal D = fn_rBrakingDistance(p_stComp, v);
  uint32_t S = fn_ulDriverState(p_stComp);
  tdpfnCursorStep pfn_Step = fn_p_stCursorStepForward;
  auto fn_vDriveOn = [&]() {
    S &= ~(C_ulDrvDrive | C_ulDrvReverse | C_ulDrvAgainstLine);
    S |= C_ulDrvDrive;
    m.ucGear = 1;
  };
  if (p_stComp->rHeadingCos >= 0) {
    if (S & C_ulDrvAgainstLine) fn_vDriveOn();
  } else if (p_stComp->stCursor.p_stArc && fn_lFieldA(p_stComp->stCursor.p_stArc) >= 2) {
    S &= ~C_ulDrvAimOffset;
  } else if (S & C_ulDrvAimOffset) {
    // The direction picked on an earlier call is held, so the car does not switch when its
    // distance to the arc's start crosses 20.0.
    pfn_Step = (S & C_ulDrvAgainstLine) ? fn_p_stCursorStepForward : fn_p_stCursorStepBack;
  } else {
    const stArcPoint *F = p_stComp->stCursor.p_stArc ? p_stComp->stCursor.p_stArc->p_stFirst : nullptr;
    const int64_t lDist = F ? std::llabs(int64_t{m.stPosition.x} - F->stPosition.x) +
                                  std::llabs(int64_t{m.stPosition.y} - F->stPosition.y)
                            : 0;
    // Facing back along the line, a car at least 20.0 (x plus y) from the arc's first point drives
    // nose first with the cursor stepping back. Nearer, it reverses along the line with the cursor
    // stepping forward. An arc without a first point counts as distance 0.
    if (lDist >= 20 * C_rOne) {
      pfn_Step = fn_p_stCursorStepBack;
      if (S & C_ulDrvAgainstLine) fn_vDriveOn();
    } else if (!(S & C_ulDrvAgainstLine)) {
      S &= ~(C_ulDrvDrive | C_ulDrvReverse | C_ulDrvWait | C_ulDrvStop | C_ulDrvAgainstLine);
      S |= C_ulDrvReverse | C_ulDrvAgainstLine;
    }
    S |= C_ulDrvAimOffset;
  }
  fn_vSetDriverState(p_stComp, S);
  const stArcPoint *L = fn_p_stPlaceLookAheadCursor(p_stComp, pfn_Step, D);
  const stArcPoint *P = p_stComp->stCursor.p_stPoint;
  if (!L || !P || !p_stComp->ucInsideRoad) {
    S |= C_ulDrvStopAtPoint;
    // The stop is placed where the car is. rGuidanceSteer, lGuidanceSign and lGuidanceWord2 here
    // hold the x, y and z of the stop direction.
    p_stComp->stGuidanceOffset = m.stPosition;
    if (P)
      p_stComp->rGuidanceSteer = P->stDirection.x, p_stComp->lGuidanceSign = P->stDirection.y,
      p_stComp->lGuidanceWord2 = P->stDirection.z;
    fn_vSetDriverState(p_stComp, S);
    *p_stOut = m.stPosition;
    return p_stOut;
  }
  const tdrReal wl = fn_rPointWidth(L, 0), wr = fn_rPointWidth(L, 1);
  const stVector q = wl > wr ? fn_stOffsetPoint(L, wl - C_rOne) : fn_stOffsetPoint(L, -(wr - C_rOne));
  const stVector stStopDir = {p_stComp->rGuidanceSteer, p_stComp->lGuidanceSign, p_stComp->lGuidanceWord2};
  // 60000 is a cosine of about 0.92, so a stop is set within about 24 degrees of the line, or of
  // its reverse under C_ulDrvAgainstLine. It is dropped once the car is more than 1.0 past it.
  const tdrReal rForwardDot = fn_rDot2D(m.stOrientation.a_stRow[0], L->stDirection);
  if (S & C_ulDrvStopAtPoint) {
    const stVector d = fn_stSub(m.stPosition, p_stComp->stGuidanceOffset);
    if (fn_rDotProduct(&d, &stStopDir) > C_rOne) S &= ~C_ulDrvStopAtPoint;
  } else if (((S & C_ulDrvAgainstLine) && rForwardDot < -60000) || (!(S & C_ulDrvAgainstLine) && rForwardDot > 60000)) {
    S |= C_ulDrvStopAtPoint;
    p_stComp->stGuidanceOffset = q;
    p_stComp->rGuidanceSteer = L->stDirection.x, p_stComp->lGuidanceSign = L->stDirection.y,
    p_stComp->lGuidanceWord2 = L->stDirection.z;
  }
  fn_vSetDriverState(p_stComp, S);
  *p_stOut = q;
  return p_stOut;
}

// The order matters: margins need the moved cursor, the aim point needs the heading and
// ucInsideRoad, and the lane steering needs the look-ahead cursor.
void fn_vDecisionCallback(stCompetitor *p_stComp) {
  if (!g_bArcsLoaded) return;
  stCar *p_stCar = p_stComp->p_stCar;
  stMeca &m = p_stCar->stMeca_;
  // Starts at the largest value; fn_vDetectNeighbourCars, run for a car ahead of this one, lowers
  // it.
  p_stComp->rGapAhead = 0x7FFFFFFF;
  p_stComp->rSteerLimitLeft = -C_rHalfPi;
  p_stComp->rSteerLimitRight = C_rHalfPi;
  g_p_ucDecidingLowSpeed = &p_stComp->ucLowSpeed;
  const tdrReal v = m.ax_rFreeMotion[C_lFreeSpeed];
  // Between 2.0 and 10.0 the flag keeps its value, so it does not flicker around one threshold.
  if (v > 10 * C_rOne) p_stComp->ucLowSpeed = 0;
  else if (v < 2 * C_rOne) p_stComp->ucLowSpeed = 1;
  const int32_t lIndex = fn_lCompetitorIndex(p_stComp);
  if (!p_stComp->stCursor.p_stPoint) fn_vFindNearestPathPoint(&m.stPosition, &p_stComp->stCursor, 0, g_lNbMainArcs);
  if (!p_stComp->stCursor.p_stPoint) return;
  if (lIndex >= g_lNbRaceHumans && fn_bAdvanceTrackCursor(lIndex, &p_stComp->stCursor, &m.stPosition))
    p_stComp->lPitPathPoint = static_cast<int32_t>(p_stComp->stCursor.p_stPoint - p_stAllPoints);
  fn_lComputeRoadMargins(&p_stComp->stCursor, p_stCar, &p_stComp->rLeftMargin, &p_stComp->rRightMargin,
                         &p_stComp->rLateralOffset, &p_stComp->rCrossExtent);
  const stArcPoint *P = p_stComp->stCursor.p_stPoint;
  p_stComp->rHeadingCos = fn_rDot2D(P->stDirection, m.stOrientation.a_stRow[0]);
  p_stComp->ucAligned = p_stComp->rHeadingCos > 55000;
  p_stComp->ucMisaligned = p_stComp->rHeadingCos < 40000;
  p_stComp->ucCentred = p_stComp->ucAligned && std::abs(p_stComp->rLateralOffset) <= 80000;
  p_stComp->ucInsideRoad = p_stComp->rLeftMargin >= -2 * C_rOne && p_stComp->rRightMargin >= -2 * C_rOne;
  const uint32_t S = fn_ulDriverState(p_stComp);
  if (S & C_ulDrvParking) fn_p_stChooseParkingPoint(p_stComp, &p_stComp->stAimPoint);
  else fn_p_stChooseAimPoint(p_stComp, &p_stComp->stAimPoint);
  const stTransform stFrame = fn_stCarFrame(p_stCar);
  // The state is read again because fn_p_stChooseParkingPoint may have changed C_ulDrvAgainstLine.
  p_stComp->rAimSteer = fn_lSteerRatioToPoint(&p_stComp->stAimPoint, &stFrame, m.rSteerAngleMax,
                                              (fn_ulDriverState(p_stComp) & C_ulDrvAgainstLine) ? 1 : 0);
  p_stComp->rLaneSteer = fn_rLaneSteer(p_stComp);
  p_stComp->ucRecoveryCode = fn_ucRecoveryCode(p_stComp);
  const stWheel &w0 = m.ax_stWheel[0];
  p_stComp->rWheelSideSpeed = fn_rDotProduct(&w0.stContactSpeed, &w0.stWheelMatrix.a_stRow[1]);
}

// Reads the shared neighbour list, so it must follow fn_vDetectNeighbourCars for the same car. As
// it is called for cosines below 40000, the first branch is a car facing back, which watches both
// sides.
void fn_vBrakeWhenMisaligned(const stCompetitor *p_stComp, tdrReal h, int32_t *p_lPedal) {
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  uint32_t ulMask;
  if (std::abs(h) > 40000) {
    ulMask = C_ulNbLeft | C_ulNbRight;
  } else {
    const stArcPoint *P = p_stComp->stCursor.p_stPoint;
    const tdrReal s = P ? fn_rDot2D(P->stDirection, m.stOrientation.a_stRow[1]) : 0;
    // A car across the road watches the side from which traffic following the line comes: the
    // right when the line points to its left.
    ulMask = s >= 0 ? C_ulNbRight : C_ulNbLeft;
  }
  ulMask |= m.ucGear == C_ucGearReverse ? C_ulNbBehind : C_ulNbAhead;
  for (const stNeighbour *e = g_a_stNeighbours; e->p_stCompetitor; ++e) {
    if (!(e->ulFlags & ulMask)) continue;
    const tdrReal vO = e->p_stCompetitor->p_stCar->stMeca_.ax_rFreeMotion[C_lFreeSpeed];
    if (vO > 5 * C_rOne && e->rDistance < 50 * C_rOne) {
      *p_lPedal = 0xFFFF;
      return;
    }
  }
}

void fn_vCornerHook(stCompetitor *, int32_t) {}

// The car's speed and velocity are replaced while deciding and put back before the return. Code
// called in between sees the speed along the nose, at most 100.0, and zero for a car sliding back
// out of reverse gear.
tdrReal fn_rDecideSteerAndPedals(stCompetitor *p_stComp, uint32_t *p_ulControl) {
  stCar *p_stCar = p_stComp->p_stCar;
  stMeca &m = p_stCar->stMeca_;
  g_p_stDecidingCompetitor = p_stComp;
  g_p_stDecidingCar = p_stCar;
  const tdrReal rSavedSpeed = m.ax_rFreeMotion[C_lFreeSpeed];
  const stVector stSavedVelocity = m.stVelocity;
  tdrReal rSpeed = fn_rDotProduct(&m.stVelocity, &m.stOrientation.a_stRow[0]);
  if (rSpeed > 100 * C_rOne) rSpeed = 100 * C_rOne;
  if (rSpeed < 0 && m.ucGear != C_ucGearReverse) {
    rSpeed = 0;
    m.stVelocity = {0, 0, 0};
  }
  m.ax_rFreeMotion[C_lFreeSpeed] = rSpeed;
  p_stComp->ulNeighbourFlags = fn_vDetectNeighbourCars(p_stComp);
  int32_t p = 0;
  g_lDangerCount = 0;
  fn_vResetSteerIntervals(p_stCar);
  if (p_stComp->ucMisaligned) fn_vBrakeWhenMisaligned(p_stComp, p_stComp->rHeadingCos, &p);
  const stArc *A = p_stComp->stCursor.p_stArc;
  if (A && ((A->ucFlags >> 5) & 3) == 0) {
    if (p_stComp->ucCentred) p_stComp->lArcSpeed = 0;
    else fn_vCornerHook(p_stComp, p);
  }
  const uint32_t S = fn_ulDriverState(p_stComp);
  if (!(S & C_ulDrvArrived)) fn_vAvoidNeighbours(p_stComp, &p);
  // Road limits cut the table when avoidance has split it or the car has a failure; a single
  // interval otherwise keeps its full range. The cuts can empty the table, which fn_rChooseSteer
  // handles.
  if (fn_lCountSteerIntervals() > 1 || p_stComp->lFailureLevel > 0) {
    fn_vRemoveSteerRange(-C_rHalfPi, p_stComp->rSteerLimitLeft);
    fn_vRemoveSteerRange(p_stComp->rSteerLimitRight, C_rHalfPi);
  }
  const int32_t lIndex = fn_lCompetitorIndex(p_stComp);
  tdrReal rSteer;
  if (S & (C_ulDrvReverse | C_ulDrvAgainstLine)) rSteer = p_stComp->rAimSteer;
  else rSteer = fn_rChooseSteer(p_stComp, &p, p_stComp->rAimSteer, g_a_rPrevSteer[lIndex]);
  p_stComp->rSteerDemand = rSteer;
  if (rSpeed > 20 * C_rOne && g_lDangerCount >= 3) {
    // With ucLowSpeed set the floor is 0, which just cancels a negative pedal.
    const int32_t f = p_stComp->ucLowSpeed ? 0 : 0x8000;
    if (p == 0 || p < f) p = f;
  }
  g_a_rPrevSteer[lIndex] = rSteer;
  m.ax_rFreeMotion[C_lFreeSpeed] = rSavedSpeed;
  m.stVelocity = stSavedVelocity;
  // Twelve bits of a positive pedal go to bits 8-19 with 0x10 as marker, those of a negative one
  // to bits 20-31 with 1: 0x8000 becomes 0x80010 and -0x8000 becomes 0x80000001.
  if (p == 0) *p_ulControl = 0;
  else if (p > 0) *p_ulControl = ((static_cast<uint32_t>(p) & 0xFFF0u) << 4) + 0x10u;
  else *p_ulControl = ((static_cast<uint32_t>(-p) & 0xFFF0u) << 16) + 1u;
  return rSteer;
}

// Same rule as fn_rEdgeRatio for a given frame. rLimit serves the fallback alone; the divided
// ratio is not clamped, unlike in fn_lSteerRatioToPoint.
tdrReal fn_rLateralRatio(const stVector *p_stPoint, const stTransform *p_stFrame, tdrReal rLimit) {
  const stVector d = fn_stSub(*p_stPoint, p_stFrame->stPosition);
  const tdrReal a = fn_rDotProduct(&d, &p_stFrame->stOrientation.a_stRow[0]);
  const tdrReal b = fn_rDotProduct(&d, &p_stFrame->stOrientation.a_stRow[1]);
  if (std::abs(a) > 1024 && !(std::abs(b) > 100 * C_rOne && std::abs(a) < C_rOne)) return fn_rDiv(-b, std::abs(a));
  return -b < 0 ? -rLimit : rLimit;
}

tdrReal fn_rDistanceBetween(stVector stA, stVector stB) {
  const stVector d = fn_stSub(stA, stB);
  return fn_rVectorLength(&d);
}
