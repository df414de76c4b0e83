// How a computer car treats the cars around it: it follows a car ahead or overtakes it
// on the side with room, keeps out of the path of a car alongside, and gives way to a
// faster car behind. Each rule reshapes the free steering intervals and may ask for a
// pedal; the relations found are kept for the replay cameras.
#include <algorithm>
#include <cstdlib>

#include "race/driver.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/physics_util.h"
#include "sim/physics_race.h"

stCarRelation g_a_ulCarRelations[C_lNbMaxCompetitors];

namespace {

constexpr tdrReal C_rSixty = 1024; // 1/64, the guard of every quotient here

tdrReal fn_rDotXY(const stVector &a, const stVector &b) { return fn_rMul(a.x, b.x) + fn_rMul(a.y, b.y); }

tdrReal fn_rSpeedOf(const stCompetitor *p_stComp) { return p_stComp->p_stCar->stMeca_.ax_rFreeMotion[C_lFreeSpeed]; }

// The brake demand: half throttle at low speed, full brake otherwise.
int32_t fn_lBrakeDemand(const stCompetitor *p_stComp) { return p_stComp->ucLowSpeed ? -0x8000 : 0xFFFF; }

// Extra clearance by skill value: 1 gives 0.75, 3 gives 0.25 and other values give about 0.5.
tdrReal fn_rStyleMargin(const stCompetitor *p_stComp) {
  return p_stComp->aucSkill[0] == 1 ? 0xC000 : (p_stComp->aucSkill[0] == 3 ? 0x4000 : 0x7FD8);
}

// These three readers unpack two-bit fields of ucFlags and return 0 for a null arc, so a car
// without a cursor arc needs no test of its own. Flags of 0x2A give 1 in each of the three fields.
int32_t fn_lFieldB(const stArc *p_stArc) { return p_stArc ? (p_stArc->ucFlags >> 3) & 3 : 0; }
int32_t fn_lFieldA(const stArc *p_stArc) { return p_stArc ? (p_stArc->ucFlags >> 1) & 3 : 0; }
int32_t fn_lKind(const stArc *p_stArc) { return p_stArc ? (p_stArc->ucFlags >> 5) & 3 : 0; }

void fn_vWeigh(tdrReal a, tdrReal b, int32_t k, int32_t v) { fn_vWeighSteerRange(a, b, k, v, nullptr); }

// Two bits per other car, sixteen cars to a word: car 17 lands in bits 2 and 3 of ulHigh. Codes
// are ORed in, so the row must be cleared before a pass; codes 1 and 2 written for the same car
// would read as 3.
void fn_vSetRelation(int32_t lSelf, int32_t lOther, uint32_t ulCode) {
  if (lSelf < 0 || lSelf >= C_lNbMaxCompetitors || lOther < 0 || lOther >= 32) return;
  if (lOther < 16) g_a_ulCarRelations[lSelf].ulLow |= ulCode << (2 * lOther);
  else g_a_ulCarRelations[lSelf].ulHigh |= ulCode << (2 * (lOther - 16));
}

} // namespace

// Handed over by fn_vMarkNeighbourCone when the weight is 0, the plain following case. Just a zero
// lArcSpeed changes, so a value already set survives. fn_vAvoidCarAhead tests the same field of
// the other car for zero when it decides whether to attack.
void fn_vMarkFollowing(stCompetitor *p_stComp, int32_t) {
  if (p_stComp->lArcSpeed == 0) p_stComp->lArcSpeed = -1;
}

// Half the angle the other car fills as seen from the deciding car: its extent across the line of
// sight plus clearance, divided by distance. A car seen end-on from standstill with skill 3 counts
// 1 + 1 + 0.25 = 2.25, which at distance 4.5 gives 0.5.
tdrReal fn_rNeighbourHalfAngle(const stNeighbour *e) {
  const stCompetitor *T = g_p_stDecidingCompetitor;
  const stMeca &o = e->p_stCompetitor->p_stCar->stMeca_;
  const stVector nu = {-e->stDirection.y, e->stDirection.x, 0};
  int64_t w = (2 * int64_t{std::abs(fn_rDotProduct(&nu, &o.stOrientation.a_stRow[1]))} +
               4 * int64_t{std::abs(fn_rDotProduct(&nu, &o.stOrientation.a_stRow[0]))}) /
                  2 +
              C_rOne + fn_rMul(fn_rSpeedOf(T), 164) + fn_rStyleMargin(T);
  const tdrReal L = std::abs(e->rLongitudinal);
  // Without this guard the quotient below would blow up for a car level with this one; a quarter
  // turn stands in for it.
  if (L < C_rSixty) return C_rHalfPi;
  // Beyond 8 the clearance grows with distance, up to 2 more, so the cone of a far car narrows
  // more slowly than 1/L. At distance 10 the addition is 6 * 5000 / 65536, about 0.46.
  if (L > 8 * C_rOne) w += std::min(fn_rMul(L - 4 * C_rOne, 5000), 2 * C_rOne);
  const int64_t r = w * 65536 / L;
  return static_cast<tdrReal>(std::clamp<int64_t>(r, -C_rHalfPi, C_rHalfPi));
}

// Puts the cone of one neighbour into the steering ranges and returns its centre and half width,
// which callers use to treat the ranges on either side of it. A weight below -16 removes the cone
// outright instead of weighing it.
void fn_vMarkNeighbourCone(const stNeighbour *e, int32_t v, int32_t k, tdrReal *p_rCentre, tdrReal *p_rHalfWidth) {
  const tdrReal Lg = e->rLongitudinal, Lt = e->rLateral;
  tdrReal c;
  // The centre is the steering ratio that points at the other car, negated because left is
  // positive laterally but negative in steering. Saturation is needed since a large lateral over a
  // tiny longitudinal distance does not fit 32 bits.
  if (Lg > C_rSixty) c = fn_lSaturateTo32((-int64_t{Lt} * 65536) / Lg);
  else c = Lt > 0 ? -C_rHalfPi : C_rHalfPi;
  const tdrReal h = e->rDistance < C_rSixty ? C_rHalfPi : std::min(fn_rNeighbourHalfAngle(e), C_rHalfPi);
  if (k < -16) fn_vRemoveSteerRange(c - h, c + h);
  else fn_vWeighSteerRange(c - h, c + h, k, v, k == 0 ? fn_vMarkFollowing : nullptr);
  const tdrReal rLock = g_p_stDecidingCar ? g_p_stDecidingCar->stMeca_.rSteerAngleMax : C_rHalfPi;
  // The danger count rises just for negative weights whose cone centre lies within half the
  // steering lock, so a car that is merely followed, or is far to the side, adds nothing.
  if (k < 0 && -rLock / 2 < c && c < rLock / 2) g_lDangerCount += 1 + e->p_stCompetitor->ucRecoveryCode;
  *p_rCentre = c;
  *p_rHalfWidth = h;
}

// Decides which of two cars has the better claim to the space between them. A moving car beats a
// standing one, then a centred car beats one that is not, and then distance to a shared point
// decides; ties and missing look-ahead points go to A.
int32_t fn_bReachesFirst(const stCompetitor *A, const stCompetitor *B) {
  const tdrReal vA = fn_rSpeedOf(A), vB = fn_rSpeedOf(B);
  if (vA < C_rSixty) return vB >= C_rSixty ? 0 : 1;
  if (vB < C_rSixty) return 1;
  if (A->ucCentred != B->ucCentred) return A->ucCentred;
  const stArcPoint *LA = A->stLookAhead.p_stPoint, *LB = B->stLookAhead.p_stPoint;
  if (!LA || !LB) return 1;
  // The shared point is the middle of both look-ahead points. The sum is widened to 64 bits
  // because two large coordinates can overflow before the halving.
  const stVector M = {static_cast<int32_t>((int64_t{LA->stPosition.x} + LB->stPosition.x) / 2),
                      static_cast<int32_t>((int64_t{LA->stPosition.y} + LB->stPosition.y) / 2), 0};
  auto fn_llTime = [&M](const stCompetitor *C, tdrReal v) {
    const int64_t dx = int64_t{M.x} - C->p_stCar->stMeca_.stPosition.x;
    const int64_t dy = int64_t{M.y} - C->p_stCar->stMeca_.stPosition.y;
    const int64_t llSq = ((dx * dx) >> 16) + ((dy * dy) >> 16);
    // Squared distance over speed, so distance counts for more than speed. A car 20 away at speed
    // 40 and one 10 away at speed 10 both score 400/40 = 100/10, a tie.
    return (llSq >> 8) * 65536 / (8 * int64_t{v});
  };
  return fn_llTime(A, vA) <= fn_llTime(B, vB) ? 1 : 0;
}

// Finds a steering edge s that keeps this car clear of the neighbour, then weighs down the range
// from s to the neighbour's side. It may also move the car's own steering limit and set the pedal.
void fn_vAvoidCarAlongside(stCompetitor *T, const stNeighbour *e, int32_t *p_lPedal) {
  stCompetitor *O = e->p_stCompetitor;
  const stMeca &mt = T->p_stCar->stMeca_, &mo = O->p_stCar->stMeca_;
  const tdrReal Lg = e->rLongitudinal, Lt = e->rLateral, vT = fn_rSpeedOf(T), vO = fn_rSpeedOf(O);
  const tdrReal rFF = fn_rDotXY(mt.stOrientation.a_stRow[0], mo.stOrientation.a_stRow[0]);
  // Lateral room both cars need: 2 when they point the same way, up to 3 when one stands across
  // the other.
  const tdrReal k = 3 * C_rOne - std::abs(rFF);
  if (T->stCursor.p_stPoint && O->stCursor.p_stPoint) {
    const int64_t g = fn_lStampDistance(T->stCursor.p_stPoint->uwStamp, O->stCursor.p_stPoint->uwStamp);
    // Drops cars that are near in space but far apart along the track, such as on a neighbouring
    // stretch. For level cars the bound is 16 stamps, and it widens by 4 for each unit of
    // longitudinal distance.
    if (g * C_rOne > 4 * int64_t{std::abs(Lg)} + 16 * C_rOne) return;
  }
  const int32_t lDemand = fn_lBrakeDemand(T);
  tdrReal c, h;
  if (std::abs(vO) < 5 * C_rOne) {
    fn_vMarkNeighbourCone(e, lDemand, -10, &c, &h);
    // A nearly standing car is an obstacle: besides its cone, the range beyond it on its own side
    // is weighed down, leaving the near side as the way past.
    if (Lt > 0) fn_vWeigh(-C_rHalfPi, c - h, -6, 0);
    else fn_vWeigh(c + h, C_rHalfPi, -6, 0);
    return;
  }
  const tdrReal W = k + fn_rMul(vT, 164) + fn_rStyleMargin(T);
  const tdrReal aLt = std::abs(Lt);
  tdrReal s;
  // With spare width and the other car level or behind, this car may hold its own line. Otherwise
  // the edge is the direction in which the other car moves, seen from this car, so that both run
  // parallel.
  if (aLt > k + C_rOne && Lg <= 0 &&
      (T->ucCentred || rFF > 55000 || (Lg < -6 * C_rOne && int64_t{vT} + 10 * C_rOne > vO))) {
    s = T->rLaneSteer;
  } else {
    const tdrReal a = fn_rDotProduct(&mo.stVelocity, &mt.stOrientation.a_stRow[0]);
    // The forward speed of the other car is the divisor, so a car that stands, crosses or comes
    // towards this one takes the fallback edges below, derived from the steering limits.
    if (a >= C_rSixty) s = fn_rDiv(-fn_rDotProduct(&mo.stVelocity, &mt.stOrientation.a_stRow[1]), a);
    else if (Lt > 0) s = std::max(T->rSteerLimitRight - 2000, 0);
    else s = std::min(T->rSteerLimitLeft + 2000, 0);
  }
  int32_t &p = *p_lPedal;
  if (aLt < k + 2 * C_rOne) {
    if (Lt > 0) {
      // A left limit above zero means the other car itself has to steer right, towards this one,
      // so its need is added to the edge. The same goes for its lane steering. The branch for a
      // car on the right mirrors this.
      if (O->rSteerLimitLeft > 0) s += O->rSteerLimitLeft;
      if (O->rLaneSteer > 0) s += O->rLaneSteer;
      // With less than 3 between the cars the edge may not point towards the neighbour.
      if (s < 0 && aLt < 3 * C_rOne) s = 0;
    } else {
      if (O->rSteerLimitRight < 0) s += O->rSteerLimitRight;
      if (O->rLaneSteer < 0) s += O->rLaneSteer;
      if (s > 0 && aLt < 3 * C_rOne) s = 0;
    }
    if (Lg > 50000 || (aLt < k + C_rOne && Lg > -2 * C_rOne)) {
      if (Lt > 0 && s > T->rSteerLimitRight) {
        // The car's own limit wins over the neighbour when its right margin is 30000 (about 0.46)
        // or less, it is aligned and the neighbour is not centred. Otherwise the limit itself is
        // moved to s, and neighbours handled later in the pass see the moved value.
        if (!O->ucCentred && T->rRightMargin <= 30000 && T->ucAligned) s = T->rSteerLimitRight;
        else T->rSteerLimitRight = s;
        if (O->ucCentred || Lg > -50000) p = lDemand;
      } else if (Lt < 0 && s < T->rSteerLimitLeft) {
        if (!O->ucCentred && T->rLeftMargin <= 30000 && T->ucAligned) s = T->rSteerLimitLeft;
        else T->rSteerLimitLeft = s;
        if (O->ucCentred || Lg > -50000) p = lDemand;
      }
    }
  }
  const int32_t f = T->ucLowSpeed ? 0 : 0x8000;
  if (Lt > 0 && s > T->rSteerLimitRight) {
    s = T->rSteerLimitRight;
    // The lane wish lies past the limit with a car in front, so at least half brake is asked for.
    // Taking the maximum keeps a stronger demand that was set earlier.
    if (T->rSteerLimitRight < T->rLaneSteer && Lg > 0) p = std::max(p, f);
  } else if (Lt < 0 && s < T->rSteerLimitLeft) {
    s = T->rSteerLimitLeft;
    if (T->rSteerLimitLeft > T->rLaneSteer && Lg > 0) p = std::max(p, f);
  }
  // Moves the edge 10 back towards the neighbour, so steering exactly at the computed value stays
  // outside the weighted range.
  s += Lt >= 0 ? -10 : 10;
  const bool bBeyond = (Lt > 0 && s > T->rLaneSteer) || (Lt < 0 && s < T->rLaneSteer) || Lt == 0;
  // This car gives way when its lane steering leads into the neighbour's side, the cars are within
  // k + 1.7 sideways and about 5.2 lengthwise, and the other car has the better claim. Just then
  // does the range carry a pedal demand.
  const bool g = bBeyond && aLt < k + 111411 && std::abs(Lg) <= 342144 && !fn_bReachesFirst(T, O);
  const int32_t v = g ? lDemand : 0;
  if (aLt <= W) {
    if (Lt >= 0) {
      fn_vWeigh(-C_rHalfPi, s, -5, v);
      // A lighter band 100 wide softens the step between the weighted side and the free side.
      fn_vWeigh(s, s + 100, -2, 0);
    } else {
      fn_vWeigh(s, C_rHalfPi, -5, v);
      fn_vWeigh(s - 100, s, -2, 0);
    }
    return;
  }
  const int32_t lShift0 = g ? -3 : -1;
  tdrReal rBand = 0;
  // With more than one unit to spare beyond W, the last 500 before the edge gets the light weight
  // without a pedal, so small corrections towards the neighbour do not cause braking.
  if (int64_t{aLt} > int64_t{W} + C_rOne) {
    rBand = 500;
    if (Lt >= 0) fn_vWeigh(s - 500, s, -1, 0);
    else fn_vWeigh(s, s + 500, -1, 0);
  }
  if (Lt >= 0) fn_vWeigh(-C_rHalfPi, s - rBand, lShift0, v);
  else fn_vWeigh(s + rBand, C_rHalfPi, lShift0, v);
}

// Compares the clear gap with two braking-based distances, decides between following and
// attacking, and for an attack chooses the side to pass. Weight 0 stands for following, -2 for an
// attack and -6 for an urgent one.
void fn_vAvoidCarAhead(stCompetitor *T, const stNeighbour *e, int32_t *p_lPedal) {
  stCompetitor *O = e->p_stCompetitor;
  const stMeca &mt = T->p_stCar->stMeca_, &mo = O->p_stCar->stMeca_;
  const stVector &TX = mt.stOrientation.a_stRow[0], &TY = mt.stOrientation.a_stRow[1];
  const tdrReal Lg = e->rLongitudinal, Lt = e->rLateral, vT = fn_rSpeedOf(T), vO = fn_rSpeedOf(O);
  const tdrReal vOf = fn_rDotProduct(&mo.stVelocity, &TX);
  const tdrReal dv = vT - vOf;
  // Length taken off the centre distance to get the clear gap: 4 for cars in line, down to 3 when
  // the other stands across. A negative gap means overlap, which is left to the alongside rule.
  const tdrReal a = 4 * C_rOne - std::abs(fn_rDotXY(mo.stOrientation.a_stRow[0], TY));
  const tdrReal gap = Lg - a;
  // The car ahead is pulling away and more than 14 clear, so nothing needs doing.
  if (dv < 0 && gap > 14 * C_rOne && vT > 10 * C_rOne) return;
  const tdrReal rFF = fn_rDotXY(mo.stOrientation.a_stRow[0], TX);
  const tdrReal b = 2 * C_rOne - std::abs(rFF);
  const tdrReal bw = b + C_rOne;
  if (gap < 0) {
    fn_vAvoidCarAlongside(T, e, p_lPedal);
    return;
  }
  const tdrReal relLat = fn_rDotProduct(&mo.stVelocity, &TY) - fn_rDotProduct(&mt.stVelocity, &TY);
  const tdrReal mA = T->aucSkill[0] == 1 ? 0x5555 : (T->aucSkill[0] == 3 ? 0x1C71 : 0x2AAA);
  // Gap at which firm braking starts: reaction share of the closing speed, plus the difference in
  // braking distance, plus 1. At 40 behind a car doing 30 with the middle skill share of 1/6, that
  // is 1.67 + 41.14 - 26.57 + 1, about 17.2. S2 comes to about 19.4, where gentle braking starts.
  const int64_t S1 = int64_t{fn_rMul(dv, mA)} + fn_rBrakingDistance(T, vT) - fn_rBrakingDistance(T, vOf) + C_rOne;
  const int64_t S2 = S1 + fn_rMul(dv, 1311) + 2 * C_rOne;
  const bool bClose = gap < S2;
  int64_t roomL = int64_t{O->rLeftMargin} + b, roomR = int64_t{O->rRightMargin} + b;
  int32_t B = fn_lFieldB(T->stCursor.p_stArc);
  constexpr int64_t C_llFree = 146072;
  bool bLeftFree, bRightFree;
  if (dv > C_rSixty && O->stCursor.p_stPoint) {
    // Distance this car covers until it catches the other: speed 40, 20 behind and closing at 10
    // gives 80. The mask turns a negative whole part into a large number, which the cap then
    // brings to 200.
    int64_t llLook = fn_rMul(vT, fn_rDiv(Lg, dv)) >> 16;
    llLook &= 0xFFFF;
    if (llLook > 200) llLook = 200;
    // The narrowest usable width on each side over the points within the look distance;
    // the other car's offset comes off once at the end: min(w - o) is min(w) - o.
    stTrackCursor stC = O->stCursor;
    const uint16_t uwStart = stC.p_stPoint->uwStamp;
    int32_t lMinLeft = INT32_MAX, lMinRight = INT32_MAX;
    // Bounded by the number of arc points, so a closed track cannot keep the walk going; it also
    // ends when the cursor stops moving. B keeps the highest field value met on the way.
    for (int32_t n = 0; n < g_lNbArcPoints; ++n) {
      const stArcPoint *p_stBefore = stC.p_stPoint;
      fn_p_stCursorStepForward(&stC);
      if (stC.p_stPoint == p_stBefore || fn_lStampDistance(uwStart, stC.p_stPoint->uwStamp) > llLook) break;
      B = std::max(B, fn_lFieldB(stC.p_stArc));
      lMinLeft = std::min(lMinLeft, fn_rPointWidth(stC.p_stPoint, 0));
      lMinRight = std::min(lMinRight, fn_rPointWidth(stC.p_stPoint, 1));
    }
    if (lMinLeft != INT32_MAX) {
      roomL = std::min<int64_t>(roomL, int64_t{lMinLeft} - O->rLateralOffset);
      roomR = std::min<int64_t>(roomR, int64_t{lMinRight} + O->rLateralOffset);
    }
    bLeftFree = roomL >= b + C_llFree;
    bRightFree = roomR >= b + C_llFree;
  } else {
    // When not closing in, a side counts as free just while the gap is still at least S2; a
    // closing car is judged on width alone.
    bLeftFree = !bClose && roomL >= b + C_llFree;
    bRightFree = !bClose && roomR >= b + C_llFree;
  }
  const tdrReal ptSpeed = O->stCursor.p_stPoint ? O->stCursor.p_stPoint->lValue7 : 0;
  static constexpr tdrReal a_rOff[4] = {10 * C_rOne, 20 * C_rOne, 30 * C_rOne, 10 * C_rOne};
  // Speed below which the car ahead counts as slow: the point's value less an offset chosen by B,
  // but at least 15. A value of 50 with B = 1 gives 30.
  const tdrReal thr = std::max(ptSpeed - a_rOff[B & 3], 15 * C_rOne);
  bool bAttack;
  // Order matters here. A very slow car, or a worse damaged one within 8, is attacked even with a
  // pit request pending or no free side; the vetoes on the next line apply to the remaining cases.
  if (vO <= 10 * C_rOne || (O->lFailureLevel > T->lFailureLevel && gap <= 8 * C_rOne)) bAttack = true;
  else if (T->lPitRequest != 0 || ptSpeed == 0 || (!bLeftFree && !bRightFree)) bAttack = false;
  else if (gap <= 3 * C_rOne || (O->lArcSpeed == 0 && fn_lKind(O->stCursor.p_stArc) != 0)) bAttack = true;
  else bAttack = !(thr <= vO || gap > 8 * C_rOne);
  const int32_t lMode = bAttack ? ((dv > 15 * C_rOne || gap < S1) ? -6 : -2) : 0;
  const tdrReal W = bw + fn_rMul(vT, 164) + fn_rStyleMargin(T);
  const int32_t lDemand = fn_lBrakeDemand(T);
  int32_t v;
  // Between S1 and S2 the demand is half brake, below S1 the usual demand, and under a gap of 1
  // full brake even at low speed. With the distances 17.2 and 19.4, a gap of 18 gives half brake.
  if (bClose) v = gap >= S1 ? 0x8000 : (gap >= C_rOne ? lDemand : 0xFFFF);
  else v = 0;
  tdrReal c, h;
  if (std::abs(Lt) > W) {
    // Laterally clear.
    if (gap > S2) return;
    if (gap < 2 * C_rOne || (lMode != 0 && gap < 20 * C_rOne && rFF > 55000)) {
      fn_vAvoidCarAlongside(T, e, p_lPedal);
      return;
    }
    // Protects the later division by vT. The division by vO needs no such test, because speeds
    // below 5 take the branch that returns first.
    if (vT < C_rSixty) return;
    const tdrReal pl = Lt >= 0 ? Lt - bw : Lt + bw;
    // No crossing is to be expected when the other car is slow, drifts away, barely moves sideways
    // or points the same way, so its cone and the range beyond it are enough.
    if (vO < 5 * C_rOne || (pl > 0) == (relLat > 0) || std::abs(relLat) < C_rSixty || rFF > 55000) {
      fn_vMarkNeighbourCone(e, v, lMode, &c, &h);
      if ((vO < 5 * C_rOne ? Lt : pl) > 0) fn_vWeigh(-C_rHalfPi, c - h, lMode, v);
      else fn_vWeigh(c + h, C_rHalfPi, lMode, v);
      return;
    }
    // Time until the gap closes, with the divisor held at 1/64 or more; beyond 2 the crossing is
    // too far off to matter.
    const tdrReal tc = fn_rDiv(std::abs(gap), std::max(std::abs(dv), C_rSixty));
    if (tc > 2 * C_rOne) return;
    stVector P1 = mt.stVelocity;
    fn_vScaleVector(&P1, tc);
    P1 = fn_stAdd(mt.stPosition, P1);
    stVector d = fn_stSub(P1, mo.stPosition);
    const tdrReal rD = fn_rVectorLength(&d);
    if (rD > 100 * C_rOne) {
      if (gap < S2) fn_vMarkNeighbourCone(e, v, lMode, &c, &h);
      return;
    }
    if (rD < 3 * C_rOne) return;
    const tdrReal tA = fn_rDiv(rD - 3 * C_rOne, vO);
    d = fn_stSub(P1, mt.stPosition);
    const tdrReal rD2 = fn_rVectorLength(&d);
    if (rD2 > 100 * C_rOne) {
      if (gap < S2) fn_vMarkNeighbourCone(e, v, lMode, &c, &h);
      return;
    }
    const tdrReal sA = fn_rDiv(rD2 - 3 * C_rOne, vT);
    const int32_t lSignRel = relLat > 0 ? 1 : -1;
    const int32_t sg = tA < sA ? lSignRel : -lSignRel;
    fn_vMarkNeighbourCone(e, v, lMode, &c, &h);
    if (sA < C_rOne && gap < S2) {
      if (sg > 0) fn_vWeigh(c + h, C_rHalfPi, lMode, v);
      else fn_vWeigh(-C_rHalfPi, c - h, lMode, v);
    }
    return;
  }
  const tdrReal t = dv > C_rOne ? fn_rDiv(gap, dv) : gap;
  // Sideways position of the other car when it is reached. With a gap of 12, closing at 4, t is 3;
  // a car 1 to the right drifting left at 0.5 is then predicted 0.5 to the left.
  const tdrReal predLat = Lt + fn_rMul(t, relLat);
  if (!bClose && vO >= 5 * C_rOne && gap >= 4 * C_rOne) return;
  if (lMode == 0) {
    fn_vMarkNeighbourCone(e, v, 0, &c, &h);
    return;
  }
  // Both sides start at weight 1 and lose some for each drawback; the larger one wins. If the
  // other car is predicted 2 to the left, wL drops to 50000, but if the left is also wider by more
  // than 1, wR drops to 40000 and left is chosen, provided no offset or arc rule applies.
  tdrReal wL = C_rOne, wR = C_rOne;
  if (std::abs(predLat) > C_rOne) {
    if (predLat < 0) wR = 50000;
    else wL = 50000;
  }
  if (t > 30000 && std::abs(O->rLateralOffset) > C_rOne) {
    if (O->rLateralOffset > 0) wL = fn_rMul(wL, 30000);
    else wR = fn_rMul(wR, 30000);
  }
  const stArc *p_stOArc = O->stCursor.p_stArc;
  const int32_t Ap = fn_lFieldA(p_stOArc), Bp = fn_lFieldB(p_stOArc);
  if (Ap > 0) {
    static constexpr tdrReal a_a_rQ[3][3] = {{40000, 60000, 50000}, {30000, 50000, 40000}, {20000, 40000, 30000}};
    const int32_t lRow = Bp == 0 ? 0 : (Bp == 2 ? 2 : 1);
    const int32_t lCol = T->aucSkill[0] == 1 ? 0 : (T->aucSkill[0] == 3 ? 1 : 2);
    const tdrReal q = a_a_rQ[lRow][lCol];
    if (p_stOArc->lGroup >= 0) wL = fn_rMul(wL, q);
    else wR = fn_rMul(wR, q);
  } else if (roomL > roomR + C_rOne) {
    wR = fn_rMul(wR, 40000);
  } else if (roomR > roomL + C_rOne) {
    wL = fn_rMul(wL, 40000);
  }
  int32_t lSide = wL > wR ? -1 : (wR > wL ? 1 : (roomL >= roomR ? -1 : 1));
  const bool bTowing = gap > 2 * C_rOne && dv < 10 * C_rOne && vO > 30 * C_rOne && (O->ulControl & 1u) && Bp < 2 &&
                       (bLeftFree || bRightFree);
  const bool bSideFree = lSide < 0 ? bLeftFree : bRightFree;
  if (!bSideFree) {
    // While towing, a blocked side means staying behind with weight 0; without a tow the attack
    // goes to the other side.
    if (bTowing) {
      fn_vMarkNeighbourCone(e, v, 0, &c, &h);
      return;
    }
    lSide = -lSide;
  }
  // Braking would lose the tow, so the demand is dropped.
  if (bTowing) v = 0;
  fn_vMarkNeighbourCone(e, v, lMode, &c, &h);
  tdrReal rEdge;
  // At low speed close behind, small steering would not clear the car, so the edge goes to within
  // 100 of the lock or limit, whichever is tighter.
  if (gap < 8 * C_rOne && vT < 20 * C_rOne) {
    rEdge = lSide > 0 ? std::min(mt.rSteerAngleMax, T->rSteerLimitRight) - 100
                      : std::max(-mt.rSteerAngleMax, T->rSteerLimitLeft) + 100;
  } else {
    // The closer the car, the wider the swing: 500 beyond a gap of 10, plus 150 for each unit
    // below it, so a gap of 4 gives 1400. The sign of the arc group can halve this to 700.
    tdrReal w = gap > 10 * C_rOne ? 500 : 500 + fn_rMul(10 * C_rOne - gap, 150);
    const int32_t lGroup = T->stCursor.p_stArc ? T->stCursor.p_stArc->lGroup : 0;
    if ((lGroup < 0 && lSide > 0) || (lGroup > 0 && lSide < 0)) w >>= 1;
    if (lSide > 0) rEdge = w <= T->rSteerLimitRight ? w : T->rSteerLimitRight - 100;
    else rEdge = -w >= T->rSteerLimitLeft ? -w : T->rSteerLimitLeft + 100;
  }
  if (lSide > 0) {
    const tdrReal lo = std::min(c + h, rEdge);
    // During a tow just the strip between the chosen edge and the cone edge is favoured, so the
    // car pulls out no farther than needed.
    if (bTowing && lo == rEdge) fn_vWeigh(lo, c + h, 2, 0);
    else fn_vWeigh(lo, C_rHalfPi, 2, 0);
    fn_vWeigh(-C_rHalfPi, c - h, -1, 0);
  } else {
    const tdrReal hi = std::max(c - h, rEdge);
    if (bTowing && hi == rEdge) fn_vWeigh(c - h, hi, 2, 0);
    else fn_vWeigh(-C_rHalfPi, hi, 2, 0);
    fn_vWeigh(c + h, C_rHalfPi, -1, 0);
  }
}

void fn_vYieldToCarBehind(stCompetitor *T, const stNeighbour *e, int32_t *p_lPedal) {
  const stCompetitor *O = e->p_stCompetitor;
  const tdrReal Lg = e->rLongitudinal, Lt = e->rLateral;
  if (Lg > -4 * C_rOne || (Lg > -5 * C_rOne && std::abs(Lt) > 2 * C_rOne)) {
    fn_vAvoidCarAlongside(T, e, p_lPedal);
    return;
  }
  const tdrReal vT = fn_rSpeedOf(T), vO = fn_rSpeedOf(O);
  if (vO < vT) return;
  const bool bYield = T->lFailureLevel > O->lFailureLevel;
  const tdrReal dvb = vO - vT;
  const tdrReal tt = dvb > C_rSixty ? fn_rDiv(-Lg, dvb) : 0x7FFFFFFF;
  const tdrReal latv = fn_rDotProduct(&O->p_stCar->stMeca_.stVelocity, &T->p_stCar->stMeca_.stOrientation.a_stRow[1]);
  const tdrReal predLat = dvb > C_rOne ? Lt + fn_rMul(latv, tt) : Lt + fn_rMul(latv, Lg);
  // A car that has no duty to yield reacts just when the pass is under about 0.92 away in time and
  // the other car will be at least 2.46 to the side.
  if (!bYield && (tt >= 60000 || std::abs(predLat) < 161072)) return;
  tdrReal a = T->rLaneSteer;
  // Yielding moves the edge 500 past the lane steering, so the present line falls in the weighted
  // range and the car moves over. Otherwise the edge stays 10 short of it, which keeps the line
  // and discourages turning into the passing car.
  if (bYield) a += predLat > 0 ? 500 : -500;
  else a += predLat > 0 ? -10 : 10;
  if (predLat > 0) fn_vWeigh(-C_rHalfPi, a, -1, 0);
  else fn_vWeigh(a, C_rHalfPi, -1, 0);
}

void fn_vAvoidNeighbours(stCompetitor *T, int32_t *p_lPedal) {
  const int32_t lSelf = fn_lCompetitorIndex(T);
  if (lSelf >= 0 && lSelf < C_lNbMaxCompetitors) g_a_ulCarRelations[lSelf] = {0, 0};
  // The list ends at an entry with a null competitor. Flags are tested ahead first, then sideways,
  // then behind. A car ahead that is not close is recorded without any steering, while one at the
  // side is still avoided.
  for (const stNeighbour *e = g_a_stNeighbours; e->p_stCompetitor; ++e) {
    const uint32_t f = e->ulFlags;
    uint32_t ulCode = 0;
    if (f & C_ulNbClose) {
      if (f & C_ulNbAhead) fn_vAvoidCarAhead(T, e, p_lPedal), ulCode = 3;
      else if (f & (C_ulNbLeft | C_ulNbRight)) fn_vAvoidCarAlongside(T, e, p_lPedal), ulCode = 2;
      else if (f & C_ulNbBehind) fn_vYieldToCarBehind(T, e, p_lPedal), ulCode = 1;
    } else if (f & C_ulNbAhead) {
      ulCode = 3;
    } else if (f & (C_ulNbLeft | C_ulNbRight)) {
      fn_vAvoidCarAlongside(T, e, p_lPedal);
      ulCode = 2;
    }
    fn_vSetRelation(lSelf, fn_lCompetitorIndex(e->p_stCompetitor), ulCode);
  }
}

// Favours the half of the steering range away from where a faster car behind will pass. If it is
// predicted within about 2.9 sideways, the favoured range starts 2000 off centre, so going
// straight on is not favoured.
void fn_vMakeRoomBehind(stCompetitor *T, const stNeighbour *e) {
  const stCompetitor *O = e->p_stCompetitor;
  const tdrReal vT = fn_rSpeedOf(T), vO = fn_rSpeedOf(O);
  if (vO <= vT) return;
  const tdrReal tt = fn_rDiv(-e->rLongitudinal, std::max(vO - vT, C_rSixty));
  const tdrReal latv = fn_rDotProduct(&O->p_stCar->stMeca_.stVelocity, &T->p_stCar->stMeca_.stOrientation.a_stRow[1]);
  const tdrReal pl = e->rLateral + fn_rMul(latv, tt);
  const tdrReal rFrom = std::abs(pl) <= 191072 ? 2000 : 0;
  if (pl > 0) fn_vWeigh(rFrom, C_rHalfPi, 2, 0);
  else fn_vWeigh(-C_rHalfPi, -rFrom, 2, 0);
}

// A milder form of the alongside rule. Cars holding or widening their distance get just a light
// weight beyond the lane steering; the full rule runs when they would meet in under about 0.92 and
// this car is not aligned.
void fn_vAvoidCarAlongside2(stCompetitor *T, const stNeighbour *e, int32_t *p_lPedal) {
  const stCompetitor *O = e->p_stCompetitor;
  const tdrReal latv = fn_rDotProduct(&O->p_stCar->stMeca_.stVelocity, &T->p_stCar->stMeca_.stOrientation.a_stRow[1]) -
                       fn_rDotProduct(&T->p_stCar->stMeca_.stVelocity, &T->p_stCar->stMeca_.stOrientation.a_stRow[1]);
  const tdrReal Lt = e->rLateral;
  const bool bAway = std::abs(latv) <= C_rSixty || (Lt > 0) == (latv > 0);
  if (bAway) {
    const tdrReal rBand = std::abs(T->rLateralOffset) > std::abs(O->rLateralOffset) ? 500 : 1000;
    if (Lt > 0) fn_vWeigh(-C_rHalfPi, T->rLaneSteer - rBand, -1, 0);
    else fn_vWeigh(T->rLaneSteer + rBand, C_rHalfPi, -1, 0);
    return;
  }
  if (fn_rDiv(std::abs(Lt), std::abs(latv)) < 60000 && !T->ucAligned) fn_vAvoidCarAlongside(T, e, p_lPedal);
}

// Steering ratio that points at the neighbour. A car level or behind has no usable quotient, so
// rLimit on its side is returned; the quotient itself is not held to rLimit.
tdrReal fn_rNeighbourSteerRatio(const stNeighbour *e, tdrReal rLimit) {
  if (e->rLongitudinal <= C_rSixty) return e->rLateral > 0 ? -rLimit : rLimit;
  return fn_rDiv(-e->rLateral, e->rLongitudinal);
}
