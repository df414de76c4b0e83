// Driving aids on the ideal line.
#include "sim/aids.h"

#include <algorithm>
#include <cstdlib>

#include "core/input.h"
#include "core/shell_util.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/control.h"
#include "sim/physics_race.h"
#include "sim/physics_util.h"

// Turns stick or key input into a steering angle, helped by the track's guide line. Each steering
// call first looks for the guide point nearest the car, which yields an arc class, the bend and
// whether the car faces the wrong way; offset and heading error against the line are then derived
// from that point where a rule needs them. Flagged points on pit arcs switch to separate pit rules
// and temporary car settings, while elsewhere the angle follows speed, bend and slide. Positive
// angles steer right and negative ones left. The limits and the aid value here persist between
// calls and are not kept per car, unlike the saved pit settings, which live in the competitor.
tdrReal g_rQuarticRightLimit = -1, g_rQuarticLeftLimit = 1;
tdrReal g_rCurveRightLimit = -1, g_rCurveLeftLimit = 1;
tdrReal g_rDigitalRightLimit = -1, g_rDigitalLeftLimit = 1;
uint8_t g_ucAidArcClass;
// Written by the counter-steer rules and read back in later calls, at points whose flag bit 1 is
// set.
int32_t g_lAidValue;
uint8_t g_bRecordAidValue;

namespace {

// These markers cannot be mistaken for limits set by the pit or counter-steer rules, since a right
// limit from them is at least 0 and a left one at most 0.
constexpr tdrReal C_rNoRightLimit = -1, C_rNoLeftLimit = 1;
// The square root of 2 in 16.16. Two unit vectors whose sum is no longer than this are at least 90
// degrees apart.
constexpr tdrReal C_rSqrt2 = 92682;

bool fn_bLimitPoint(const stArcPoint *p) { return (p->lValue11 & 1) != 0; }
// Pit arcs are stored behind the main ones, so the index alone tells them apart.
bool fn_bPitArc(const stArc *a) { return g_p_stArcs && a - g_p_stArcs >= g_lNbMainArcs; }
int32_t fn_lBend(const stArc *a) { return a ? a->lGroup : 0; }
// Used on divisors, so that a division can weaken a value but not enlarge it.
tdrReal fn_rMax1(tdrReal x) { return x > C_rOne ? x : C_rOne; }

// The points around a guide point; the ends of the pit lane stand for themselves.
void fn_vAround(const stTrackCursor &c, const stArcPoint **pp_stA, const stArcPoint **pp_stB) {
  *pp_stA = fn_p_stPointBefore(c.p_stPoint);
  *pp_stB = fn_p_stPointAfter(c.p_stPoint);
  // At the first pit point the chord therefore runs from the point itself to its successor, and at
  // the last one from its predecessor to itself.
  if (g_lNbArcs > g_lNbMainArcs && g_p_stArcs) {
    const stArc &stFirst = g_p_stArcs[g_lNbMainArcs], &stLast = g_p_stArcs[g_lNbArcs - 1];
    if (c.p_stPoint == stFirst.p_stFirst) *pp_stA = c.p_stPoint;
    if (c.p_stPoint == stLast.p_stLast) *pp_stB = c.p_stPoint;
  }
}

// The direction is the unit chord between the two neighbours, which smooths the corner at the
// point itself. The wrong-way flip leaves z alone.
stVector fn_stLineDirection(const stTrackCursor &c, int32_t lWrong) {
  const stArcPoint *A, *B;
  fn_vAround(c, &A, &B);
  stVector d = fn_stSub(B->stPosition, A->stPosition);
  fn_bNormalizeSafe(&d);
  if (lWrong) d.x = -d.x, d.y = -d.y;
  return d;
}

// |normalise(v) + d| in x and y.
tdrReal fn_rBackwardMeasure(const stVector &v, const stVector &d) {
  stVector n = v;
  // A standing car has no direction; 2.0 is the value for motion exactly along d, so it does not
  // count as moving backward.
  if (!fn_bNormalizeSafe(&n)) return 2 * C_rOne;
  return fn_r2DLength(n.x + d.x, n.y + d.y);
}

// For unit vectors this is the sine of the angle between them, positive when f is turned
// counterclockwise from t. The products need 64 bits before the shift back to 16.16.
tdrReal fn_rHeadingCross(const stVector &f, const stVector &t) {
  return fn_rSat((int64_t{f.y} * t.x - int64_t{f.x} * t.y) >> 16);
}

// The right-stick rules of the pit zone; the left stick runs them mirrored.
int32_t fn_lPitStickRight(int32_t l, tdrReal e, tdrReal O, uint8_t s, int32_t b, bool bBack, tdrReal u, tdrReal maxA,
                          int32_t lClass, tdrReal *p_rLimit) {
  // Rolling backward reverses the meaning of the heading error, so the rules below can assume
  // forward motion.
  if (bBack) e = -e;
  // Shifts the angle left by up to 3500, less near the line: O = 0 gives a divisor of 5 and a
  // shift of 700, O = 180000 gives 2 and 1750, and from 240000 the full shift applies.
  auto fn_lClassCorrection = [&](int32_t x) {
    if (O < 300000) {
      const tdrReal S3 = fn_rDiv(300000 - O, 60000);
      return x - (S3 > C_rOne ? fn_rDiv(3500, S3) : 3500);
    }
    return x - 3500;
  };
  // Tests the heading error itself but scales the term passed in, so large errors do not produce
  // an equally large correction.
  auto fn_lHeadingTerm = [&](tdrReal x) {
    if (e < -50000) return x / 4;
    if (e < -30000) return x / 2;
    return x;
  };
  // The car already points to the right of the line and no strong right bend asks for more, so the
  // request is capped before being weakened.
  if (b <= 2500 && e < 0) {
    l = std::min(l, 3500);
    if (bBack) l = std::min(l, 1000);
    if (s == 1) {
      // The divisor is 2.5 plus O / 100000. With l = 3500, O = 100000 and e = -10000 it is 3.5,
      // giving 1000; the heading term adds about -1111, so a right press ends slightly left, near
      // -111.
      tdrReal S = fn_rSat(int64_t{fn_rDiv(O, 100000)} + 163840);
      if (e < -25000) S *= 2;
      else if (e < -15000) S = S * 3 / 2;
      S = fn_rMax1(S);
      if (O <= 300000) {
        const tdrReal S2 = fn_rMax1(fn_rDiv(250000 - O, 8333));
        l = fn_rSat(int64_t{fn_rDiv(l, S)} + 2 * int64_t{fn_lHeadingTerm(fn_rDiv(e, S2))});
      } else {
        // The extra pull to the left grows with distance: 150 just above O = 300000, 300 at 400000
        // and 1500 from 480000 on.
        const tdrReal rCut = O >= 500000 ? 1500 : fn_rDiv(1500, fn_rMax1(fn_rDiv(500000 - O, 20000)));
        l = fn_rSat(int64_t{fn_rDiv(l, 2 * S)} + 2 * int64_t{e} - rCut);
      }
      if (lClass == 2) l = fn_lClassCorrection(l);
    } else {
      // On the other side the divisor shrinks with distance, from 2.5 on the line to 1 at 150000.
      // From 250000 on, only the caps above apply.
      tdrReal U = fn_rMax1(fn_rDiv(250000 - O, 100000));
      if (u > 55000 && e < -25000) U *= 2;
      else if (u > 55000 && e < -15000) U = U * 3 / 2;
      if (O < 250000) {
        const tdrReal U2 = fn_rMax1(fn_rSat(int64_t{fn_rDiv(O, 8333)} + 30 * C_rOne));
        l = fn_rSat(int64_t{fn_rDiv(l, U)} + 2 * int64_t{fn_lHeadingTerm(fn_rDiv(e, U2))});
      }
    }
  } else {
    // In a strong right bend the heading error is expected, so it must not hold the steering back.
    if (b > 2500) e = 0;
    if (b < 2500) {
      if (bBack) {
        // Small heading errors get a low cap, while one above 30000 guarantees a minimum share of
        // the lock. Low speed then doubles the result.
        if (l > 1000 && e < 10000) l = 1000;
        else if (l > 2000 && e < 20000) l = 2000;
        else if (e > 30000) l = std::max(l, maxA / 3);
        if (u < 35000) l *= 2;
      } else {
        if (l > 3500 && e < 20000) l = 3500;
        else if (e > 30000) l = std::max(l, maxA / 2);
        if (u < 50000) l *= 2;
      }
    }
    if (s == 1) {
      if (b > 2500) l = fn_rDiv(l, O > 299999 ? 5 * C_rOne : fn_rMax1(fn_rDiv(O, 60000)));
      // Too far out on side 1, the right press is replaced by a left angle that leads back towards
      // the line.
      if (O > 300000) l = -(O > 499999 ? 1500 : fn_rDiv(1500, fn_rMax1(fn_rDiv(500000 - O, 20000))));
      if (lClass == 2 && b < 2500) l = fn_lClassCorrection(l);
    } else if (u < 55000) {
      l *= 2;
    }
  }
  // Flooring at 0 keeps the limit clear of the -1 that means no limit.
  tdrReal rLimit = std::max(l, 0);
  if (b <= 2499) {
    // An almost aligned car gets only small angles: up to 1500 for an error below 3000, a sine of
    // 0.03, and up to 4000 below 15000 when it is also far from the line.
    if (std::abs(e) <= 2999) {
      if (l > 1500) l = rLimit = 1500;
      else if (l < -1500) l = -1500, rLimit = 0;
    } else if (std::abs(e) <= 14999 && O > 200000) {
      if (l > 4000) l = rLimit = 4000;
      else if (l < -4000) l = -4000, rLimit = 0;
    }
  }
  *p_rLimit = rLimit;
  return l;
}

int32_t fn_lPitStick(uint8_t ucDir, int32_t l, tdrReal e, tdrReal O, uint8_t s, int32_t b, bool bBack, tdrReal u,
                     tdrReal maxA, int32_t lClass, tdrReal *p_rRightLimit, tdrReal *p_rLeftLimit) {
  if (ucDir == C_ulCtrlRight) return fn_lPitStickRight(l, e, O, s, b, bBack, u, maxA, lClass, p_rRightLimit);
  // A left press is solved as a right press in a mirrored world: angle, heading error, bend and
  // side all change sign or swap. Only the limit of the pressed direction is written.
  const uint8_t sMirror = s == 1 ? 2 : (s == 2 ? 1 : s);
  tdrReal rLimit = 0;
  const int32_t r = fn_lPitStickRight(-l, -e, O, sMirror, -b, bBack, u, maxA, lClass, &rLimit);
  *p_rLeftLimit = -rLimit;
  return -r;
}

// The centred-stick rules of the pit zone; *p_bFastRate when the rate is doubled.
int32_t fn_lPitCentre(const stMeca &m, const stTrackCursor &c, int32_t lWrong, tdrReal e, tdrReal O, uint8_t s,
                      bool bBack, bool *p_bFastRate) {
  stVector d = fn_stLineDirection(c, 0);
  tdrReal h = fn_rHeadingCross(m.stOrientation.a_stRow[0], d);
  // Direction and cross product must flip together, since the velocity test below compares against
  // the flipped direction.
  if (lWrong) d.x = -d.x, d.y = -d.y, h = -h;
  // A car rolling backward turns the other way for the same wheel angle.
  if (fn_rBackwardMeasure(m.stVelocity, d) < C_rSqrt2) h = -h;
  int32_t l = fn_rMul(m.rSteerAngleMax, h);
  if (bBack) e = -e, l /= 2;
  // Weakens the pull towards the line when near it: O = 400000 gives 5 and a pull of 1000, and
  // from 560000 the full 5000 is used.
  const tdrReal Z = fn_rMax1(fn_rDiv(600000 - O, 40000));
  // Side 1 halves steering to the right and pulls left; side 2 is its mirror. Within 200000 of the
  // line there is no pull, only a faster steering rate.
  if (s == 1) {
    if (l > 0) l /= 2;
    if (e < 0 && !bBack) l *= 2;
    if (O < 200001) {
      *p_bFastRate = true;
    } else {
      tdrReal rAdd = O > 599999 ? 5000 : fn_rDiv(5000, Z);
      if (bBack && rAdd > 2500) rAdd = 2500;
      l -= rAdd;
    }
  } else if (s == 2) {
    int32_t X = l >= 0 ? l : l / 2;
    if (e > 0 && !bBack) X *= 2;
    if (O < 200001) {
      *p_bFastRate = true;
      l = X;
    } else {
      tdrReal rAdd = O > 599999 ? 5000 : fn_rDiv(5000, Z);
      if (bBack && rAdd > 2500) rAdd = 2500;
      l = X + rAdd;
    }
  }
  return l;
}

// Pit-lane handling set-up on and off.
void fn_vPitModeOn(stCompetitor *p_stComp, bool bQuartic) {
  stCompetitor &r = *p_stComp;
  stMeca &m = p_stComp->p_stCar->stMeca_;
  // A second save while the mode is on would store the pit values as the car's own and lose the
  // originals.
  if (r.lPitMode) return;
  // These are the two drag and two downforce coefficients read by the aerodynamic forces; the
  // factors for the pitch moment, at 4 and 7, stay as they are.
  static const int32_t C_a_lAero[4] = {2, 3, 5, 6};
  static const float C_a_fAero[4] = {0.1953f, 0.4199f, 0.4995f, 0.9503f};
  for (int32_t k = 0; k < 4; ++k) {
    r.a_fSavedAero[k] = m.ax_fAero[C_a_lAero[k]];
    m.ax_fAero[C_a_lAero[k]] = C_a_fAero[k];
    r.a_rSavedRadius[k] = m.ax_stWheel[k].rRadius;
    r.a_lSavedWear[k] = m.ax_stWheel[k].lTyreWear;
    // 0.33 in 16.16, the same for all four wheels.
    m.ax_stWheel[k].rRadius = 21626;
    if (bQuartic) m.ax_stWheel[k].lTyreWear = 0;
  }
  r.rSavedLock = m.rSteerAngleMax;
  r.lPitMode = 1;
}
void fn_vPitModeOff(stCompetitor *p_stComp) {
  stCompetitor &r = *p_stComp;
  stMeca &m = p_stComp->p_stCar->stMeca_;
  // Without the flag the saved fields hold nothing valid for this car, so they must not be written
  // back.
  if (!r.lPitMode) return;
  static const int32_t C_a_lAero[4] = {2, 3, 5, 6};
  for (int32_t k = 0; k < 4; ++k) {
    m.ax_fAero[C_a_lAero[k]] = r.a_fSavedAero[k];
    m.ax_stWheel[k].rRadius = r.a_rSavedRadius[k];
    // Wear returns to its value at entry, whatever happened to it while the mode was on.
    m.ax_stWheel[k].lTyreWear = r.a_lSavedWear[k];
  }
  m.rSteerAngleMax = r.rSavedLock;
  r.lPitMode = 0;
}

void fn_vRelaxLimits(tdrReal *p_rRight, tdrReal *p_rLeft, int32_t lBend, tdrReal maxA) {
  // The step is per call and not scaled by time: on a gentle bend, ten calls lift a right limit of
  // 1500 to 2100. Once past the full lock a limit has no effect and is removed.
  const tdrReal u = std::abs(lBend) > 999 ? 160 : 60;
  if (*p_rRight != C_rNoRightLimit) {
    *p_rRight += u;
    if (*p_rRight > maxA) *p_rRight = C_rNoRightLimit;
  }
  if (*p_rLeft != C_rNoLeftLimit) {
    *p_rLeft -= u;
    if (*p_rLeft < -maxA) *p_rLeft = C_rNoLeftLimit;
  }
}

struct stStick {
  tdrReal rStick, rRange;
};
stStick fn_stReadStick(int32_t lPlayer) {
  // An invalid player number falls back to the first control set.
  const stPlayerControl &p = g_a_stPlayerControl[lPlayer >= 0 && lPlayer < NB_PLAYER_CONTROLS ? lPlayer : 0];
  const int32_t x = p.p_stReading ? p.p_stReading->lX : p.lXCentre;
  // The travel to the right serves as the range for both directions. Both values carry the same
  // factor of 256, so their ratio is unaffected.
  return {(x - p.lXCentre) * 256, std::abs(p.lXRight - p.lXCentre) * 256};
}

// The two analog models; bQuartic selects the response and the limits.
void fn_vSteerStick(stCompetitor *p_stComp, int32_t lPlayer, bool bQuartic) {
  stMeca &m = p_stComp->p_stCar->stMeca_;
  tdrReal *p_rRight = bQuartic ? &g_rQuarticRightLimit : &g_rCurveRightLimit;
  tdrReal *p_rLeft = bQuartic ? &g_rQuarticLeftLimit : &g_rCurveLeftLimit;
  const tdrReal maxA = m.rSteerAngleMax;
  const tdrReal rRate = m.rSteerAngle2;
  const tdrReal lim = bQuartic ? maxA : fn_rSpeedLock(&m);
  const stStick st = fn_stReadStick(lPlayer);
  stTrackCursor stC{};
  int32_t lWrong = 0;
  // Must run before the pit test, which relies on the point and arc filled in here.
  const int32_t lClass = fn_lFindAidTrackPoint(p_stComp, &stC, &lWrong);
  const bool bPitZone = stC.p_stPoint && fn_bPitArc(stC.p_stArc) && fn_bLimitPoint(stC.p_stPoint);
  const int32_t lBend = fn_lBend(stC.p_stArc);
  int32_t l = 0;
  const tdrReal f = st.rRange ? fn_rDiv(std::abs(st.rStick), st.rRange) : 0;
  if (bPitZone) {
    // The dead zone is 5000 / 65536, about 7.6 percent of the travel; inside it l stays 0 and the
    // centred-stick rules take over.
    if (f > 5000 && st.rRange) {
      l = fn_rMul(st.rStick, std::abs(fn_rDiv(maxA, st.rRange)));
      if (!bQuartic) l = std::clamp(l, -lim, lim);
    }
    fn_vPitModeOn(p_stComp, bQuartic);
  } else {
    fn_vRelaxLimits(p_rRight, p_rLeft, lBend, maxA);
    fn_vPitModeOff(p_stComp);
    if (bQuartic) {
      // The fourth power makes the middle of the travel gentle: half stick gives one sixteenth of
      // the lock.
      const tdrReal f2 = fn_rMul(f, f);
      l = fn_rMul(maxA, fn_rMul(f2, f2));
    } else {
      // Mend: linear response with a quadratic start that joins it with the same value.
      const tdrReal K = fn_rDiv(3431, maxA);
      tdrReal O = fn_rSat(int64_t{fn_rMul(C_rOne + K, f)} - K);
      if (O < K && K > 0) {
        // The line reaches K at f = 2K / (1 + K), and a parabola through that point needs K/4 +
        // 1/(4K) + 1/2. For K = 0.1 this is 3.025, and at f = 0.182 both pieces give 0.1.
        const tdrReal rC = fn_rSat(int64_t{K / 4} + fn_rDiv(C_rOne, 4 * K) + C_rOne / 2);
        O = fn_rMul(rC, fn_rMul(f, f));
      }
      l = fn_rMul(maxA, O);
    }
    if (st.rStick < 0) l = -l;
  }
  const uint8_t ucDir = l > 0 ? C_ulCtrlRight : (l < 0 ? C_ulCtrlLeft : 0);
  tdrReal rAngle = m.ax_stWheel[0].rSteerAngle;
  tdrReal rStepRate = rRate;
  if (bPitZone) {
    const stVector d = fn_stLineDirection(stC, lWrong);
    // The minimum speed, about 0.028, keeps the jitter of an almost standing car from being taken
    // for reversing.
    const bool bBack = fn_rVectorLength(&m.stVelocity) >= 1835 && fn_rBackwardMeasure(m.stVelocity, d) <= 92681;
    tdrReal O = 0, e = 0;
    uint8_t ucSideByte = 0;
    uint8_t s = fn_ucLineDeviation(p_stComp, &O, &e, &stC, &ucSideByte, lWrong);
    // Close to the line the side comes back only through the extra byte; the pit rules need it in
    // either case.
    if (s == 0) s = ucSideByte;
    const tdrReal u = fn_rVectorLength(&m.stVelocity);
    if (ucDir) {
      l = fn_lPitStick(ucDir, l, e, O, s, lBend, bBack, u, maxA, lClass, p_rRight, p_rLeft);
      // With the stick held the angle is taken at once; the steering rate matters only when it is
      // centred.
      rAngle = l;
    } else {
      bool bFast = false;
      l = fn_lPitCentre(m, stC, lWrong, e, O, s, bBack, &bFast);
      if (bFast) rStepRate *= 2;
      const tdrReal rStep = fn_rMul(rStepRate, g_lDeltaTime);
      // Moves towards l by one step without overshooting. An angle already beyond the target on
      // the far side snaps straight to it.
      rAngle = l < 1 ? std::max(rAngle - rStep, l) : std::min(rAngle + rStep, l);
    }
  } else {
    // Limits left behind by the pit rules still apply after the pit zone, until the relaxing above
    // has removed them.
    if (*p_rRight != C_rNoRightLimit && l > *p_rRight) l = *p_rRight;
    else if (*p_rLeft != C_rNoLeftLimit && l < *p_rLeft) l = *p_rLeft;
    rAngle = l;
  }
  fn_vStoreSteerAngle(&m, rAngle);
}

} // namespace

// Finds the guide point nearest the car in x and y, searching either the main arcs or the pit
// arcs, and returns the arc class, 1 or 2. Without a point the cursor is empty and the class is 1,
// so callers must test the point before using it.
int32_t fn_lFindAidTrackPoint(stCompetitor *p_stComp, stTrackCursor *p_stOut, int32_t *p_lWrongDirection) {
  stCompetitor &r = *p_stComp;
  if (g_lRaceStartState != 0 && g_lStartProcedure == 1) {
    r.lInPitLane = 0;
    p_stComp->lComputerDrivesPlayer = 0;
    p_stComp->lWrongDirection = 0;
    r.lPitMode = 0;
  }
  *p_lWrongDirection = 0;
  if (!g_bArcsLoaded || !g_p_stArcs || g_lNbArcs <= 0) {
    *p_stOut = {};
    return g_ucAidArcClass = 1;
  }
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  int64_t llBest = INT64_MAX;
  stTrackCursor stBest{};
  auto fn_vTry = [&](stArc *a, stArcPoint *p) {
    const int64_t d = fn_r2DLength(fn_rSat(int64_t{p->stPosition.x} - m.stPosition.x),
                                   fn_rSat(int64_t{p->stPosition.y} - m.stPosition.y));
    // The strict comparison keeps the first of several equally near points.
    if (d < llBest) llBest = d, stBest = {a, p};
  };
  if (!r.lInPitLane) {
    stArc *a = &g_p_stArcs[0];
    if (a->p_stFirst) fn_vTry(a, a->p_stFirst);
    // The walk ends on returning to arc 0, at a missing link or after the arc count, so a broken
    // chain cannot loop forever. Stepping with ++p requires the points of an arc to be contiguous.
    for (int32_t k = 0; k < g_lNbMainArcs && a; ++k) {
      for (stArcPoint *p = a->p_stFirst ? a->p_stFirst + 1 : nullptr; p && p <= a->p_stLast; ++p) fn_vTry(a, p);
      a = a->p_stNext;
      if (a == &g_p_stArcs[0]) break;
    }
  } else if (g_lNbArcs > g_lNbMainArcs) {
    stArc *a = &g_p_stArcs[g_lNbMainArcs];
    for (stArcPoint *p = a->p_stFirst; p && p <= a->p_stLast; ++p) fn_vTry(a, p);
    // Stops where the chain leaves the pit arcs, so a car in the pit lane is not matched to the
    // main track.
    for (int32_t k = 0; k < g_lNbArcs && a->p_stNext && fn_bPitArc(a->p_stNext); ++k) {
      a = a->p_stNext;
      for (stArcPoint *p = a->p_stFirst ? a->p_stFirst + 1 : nullptr; p && p <= a->p_stLast; ++p) fn_vTry(a, p);
    }
  }
  *p_stOut = stBest;
  if (!stBest.p_stPoint) return g_ucAidArcClass = 1;
  const stVector d = fn_stLineDirection(stBest, 0);
  // Judged by where the car points, not by how it moves: a car reversing while facing along the
  // track is not wrong-way.
  const stVector stSum = fn_stAdd(m.stOrientation.a_stRow[0], d);
  *p_lWrongDirection = fn_rVectorLength(&stSum) <= C_rSqrt2 ? 1 : 0;
  p_stComp->lWrongDirection = *p_lWrongDirection;
  // Class 1 means that bits 1 and 2 of the arc flags are both clear; any other combination gives
  // 2.
  g_ucAidArcClass = ((stBest.p_stArc->ucFlags >> 1) & 3) == 0 ? 1 : 2;
  return g_ucAidArcClass;
}

// Measures the distance from the line and the sine of the heading error, scaled so that 100000 is
// 1; pointing 30 degrees off gives 50000 in size. The side is returned only from an offset of
// 100000 on. Nearer than that the result is 0 and the side goes to p_ucSide, which is otherwise
// left untouched, so callers preset it.
uint8_t fn_ucLineDeviation(stCompetitor *p_stComp, tdrReal *p_rOffset, tdrReal *p_rHeadingError,
                           const stTrackCursor *p_stPoint, uint8_t *p_ucSide, int32_t lWrongDirection) {
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  const stArcPoint *A, *B;
  fn_vAround(*p_stPoint, &A, &B);
  // Swapping the ends reverses the tangent, and with it the signs of both the offset and the
  // heading error.
  if (lWrongDirection) std::swap(A, B);
  stVector t = fn_stSub(B->stPosition, A->stPosition);
  fn_bNormalizeSafe(&t);
  const stVector &f = m.stOrientation.a_stRow[0];
  *p_rHeadingError = fn_rSat(int64_t{fn_rHeadingCross(f, t)} * 100000 / 65536);
  const stVector cA = fn_stSub(m.stPosition, A->stPosition);
  // The signed distance at right angles to the chord; distance along it drops out. Negative is
  // side 1, from which the pit rules pull left.
  const tdrReal L = fn_rSat((int64_t{t.x} * cA.y - int64_t{cA.x} * t.y) >> 16);
  const uint8_t ucSide = L < 0 ? 1 : 2;
  *p_rOffset = std::abs(L);
  if (std::abs(L) >= 100000) return ucSide;
  *p_ucSide = ucSide;
  return 0;
}

namespace {
// The slide term: front wheels' slip against the rear wheels'.
int32_t fn_lSlideTerm(const stMeca *p_stMeca) {
  int64_t a_ll[4];
  for (int32_t i = 0; i < 4; ++i) {
    const stWheel &w = p_stMeca->ax_stWheel[i];
    stVector v = w.stContactSpeed;
    // The z of the cross product is the sine of the wheel's slip angle; a wheel without contact
    // speed counts as 0.
    a_ll[i] = fn_bNormalizeSafe(&v) ? fn_stCross(w.stWheelMatrix.a_stRow[0], v).z : 0;
  }
  // Half the sum difference is the difference of the two pair means: sines of 0.1 on wheels 0 and
  // 2 and none on the others give 10000.
  return fn_rSat(((a_ll[0] + a_ll[2] - a_ll[1] - a_ll[3]) * 100000 / 65536) >> 1);
}
// Grows from 1 at an offset of 180000 or less to 10 at 900000, where the callers change to other
// rules.
tdrReal fn_rG(tdrReal O) { return fn_rMax1(fn_rDiv(O - 100000, 80000)); }
} // namespace

int32_t fn_lCounterSteerRight(uint8_t ucSide, const stMeca *p_stMeca, tdrReal O, tdrReal e, int32_t b,
                              uint8_t ucSideByte, int32_t *p_lAidValue) {
  int32_t q = e >> 3;
  // The bend bounds the slide term, so on a straight, with b = 0, sliding adds nothing.
  int32_t T = std::clamp(fn_lSlideTerm(p_stMeca), -std::abs(b), std::abs(b));
  int64_t llResult = 0;
  if (ucSide == 1) {
    if (O >= 900000) {
      *p_lAidValue = b >> 2;
      return 0;
    }
    // With O = 500000, b = 2000 and e = -800, G is 5, q is -200 + 20 = -180, and the result is
    // -180 + 400 = 220. The aid value keeps the undivided bend, 1820.
    const tdrReal G = fn_rG(O);
    if (e <= 0) q = (e >> 2) - fn_rDiv(q, G);
    *p_lAidValue = b + q;
    llResult = int64_t{q} + fn_rDiv(b, G);
  } else if (ucSide == 2) {
    if (O >= 900000) {
      q = e < 0 ? 0 : e >> 2;
    } else if (e >= 0) {
      q = (e >> 2) - fn_rDiv(q, fn_rG(O));
    }
    int32_t r = std::max(b, 1000);
    // Fades the extra angle in from the edge of the near zone: nothing up to O = 100800, half at
    // 101600 and 99 percent at 180000.
    if (O < 900000) r -= fn_rDiv(r, fn_rMax1(fn_rDiv(O - 100000, 800)));
    llResult = int64_t{r} + b + T + q;
    if (T < (b >> 1)) T = b >> 1;
    *p_lAidValue = b + T;
  } else {
    // The pull towards the line is 1000 / J: 100 on the line, 200 at O = 50000 and 1000 from
    // 90000. A bend above 1000 doubles it on the side where it adds to the bend.
    tdrReal J = fn_rMax1(fn_rDiv(100000 - O, 10000));
    llResult = int64_t{b} + q + T;
    if (ucSideByte == 1) {
      llResult -= fn_rDiv(1000, J);
    } else {
      if (b > 1000) J /= 2;
      llResult += fn_rDiv(1000, J);
    }
    if (T > (b >> 2)) T = b >> 2;
    *p_lAidValue = b + T;
  }
  // A right press may fade to straight ahead but does not turn into left steering here.
  return llResult < 0 ? 0 : fn_rSat(llResult);
}

// The left counterpart, where angles and bend are negative and the two sides trade roles. The
// result is capped at 0 so that a left press does not steer right.
int32_t fn_lCounterSteerLeft(uint8_t ucSide, const stMeca *p_stMeca, tdrReal O, tdrReal e, int32_t b,
                             uint8_t ucSideByte, int32_t *p_lAidValue) {
  int32_t q = e >> 3;
  int32_t T = std::clamp(fn_lSlideTerm(p_stMeca), -std::abs(b), std::abs(b));
  int64_t llResult = 0;
  if (ucSide == 2) {
    if (O >= 900000) {
      *p_lAidValue = b >> 2;
      return 0;
    }
    const tdrReal G = fn_rG(O);
    if (e >= 0) q = (e >> 2) - fn_rDiv(q, G);
    *p_lAidValue = b + q;
    llResult = int64_t{q} + fn_rDiv(b, G);
  } else if (ucSide == 1) {
    if (O >= 900000) {
      q = e <= 0 ? e >> 2 : 0;
    } else if (e <= 0) {
      q = (e >> 2) - fn_rDiv(q, fn_rG(O));
    }
    int32_t r = std::min(b, -1000);
    if (O < 900000) r -= fn_rDiv(r, fn_rMax1(fn_rDiv(O - 100000, 800)));
    llResult = int64_t{q} + r + b + T;
    if (T < (b >> 1)) T = b >> 1;
    *p_lAidValue = b + T;
  } else {
    tdrReal J = fn_rMax1(fn_rDiv(100000 - O, 10000));
    llResult = int64_t{q} + b + T;
    if (ucSideByte == 1) {
      if (b < -1000) J /= 2;
      llResult -= fn_rDiv(1000, J);
    } else {
      llResult += fn_rDiv(1000, J);
    }
    if (T < (b >> 2)) T = b >> 2;
    *p_lAidValue = b + T;
  }
  return llResult > 0 ? 0 : fn_rSat(llResult);
}

void fn_vSteerStickQuartic(stCompetitor *p_stComp, int32_t lPlayer) { fn_vSteerStick(p_stComp, lPlayer, true); }
void fn_vSteerStickCurve(stCompetitor *p_stComp, int32_t lPlayer) { fn_vSteerStick(p_stComp, lPlayer, false); }

void fn_vSteerDigitalAssisted(stCompetitor *p_stComp, uint32_t ulControl) {
  stMeca &m = p_stComp->p_stCar->stMeca_;
  const tdrReal lim = fn_rSpeedLock(&m);
  const tdrReal V = fn_rVectorLength(&m.stVelocity);
  const tdrReal maxA = m.rSteerAngleMax;
  tdrReal rAngle = m.ax_stWheel[0].rSteerAngle;
  // Signed time: steering right adds to it and steering left subtracts.
  tdrReal &hold = m.rSteerHoldTime;
  tdrReal rRate = m.rSteerAngle2;
  const int32_t dt = g_lDeltaTime;
  tdrReal &rRight = g_rDigitalRightLimit, &rLeft = g_rDigitalLeftLimit;
  if (V >= 1000000) {
    // Limits loosen more slowly at speed: 10 per call at V = 1000000, 5 at 4000000.
    const int32_t k = (7000000 - V) / 600000;
    if (rRight != C_rNoRightLimit) rRight += k;
    if (rLeft != C_rNoLeftLimit) rLeft -= k;
  } else {
    rRight = C_rNoRightLimit;
    rLeft = C_rNoLeftLimit;
  }
  stTrackCursor stC{};
  int32_t lWrong = 0;
  const int32_t lClass = fn_lFindAidTrackPoint(p_stComp, &stC, &lWrong);
  const bool bLimitBit = stC.p_stPoint && fn_bLimitPoint(stC.p_stPoint);
  const bool bSlow = bLimitBit || V < 750000;
  const bool bPitZone = stC.p_stPoint && fn_bPitArc(stC.p_stArc) && bLimitBit;
  if (bPitZone) fn_vPitModeOn(p_stComp, false);
  else fn_vPitModeOff(p_stComp);
  // Without a guide point the car's own heading stands in for the line.
  const stVector d = stC.p_stPoint ? fn_stLineDirection(stC, lWrong) : m.stOrientation.a_stRow[0];
  const bool bBack = fn_rBackwardMeasure(m.stVelocity, d) <= 92681;
  const int32_t b = fn_lBend(stC.p_stArc);
  const bool bRight = (ulControl & C_ulCtrlRight) != 0, bLeft = (ulControl & C_ulCtrlLeft) != 0;
  auto fn_lLockAngle = [&]() {
    // The shift leaves the squared speed over 128 in 16.16, so the angle is the lock times 128 /
    // v²: at speed 16 it is half the lock. Slow cars get more than the full lock, which the final
    // clamp cuts back.
    const int64_t llDiv = (int64_t{V} * V) >> 23;
    return llDiv == 0 ? maxA : fn_lDiv(int64_t{maxA} * 65536, llDiv);
  };
  // With both keys down neither branch runs, so the angle is held and merely clamped.
  if (bRight != bLeft && stC.p_stPoint) {
    // Multiplying by s lets one comparison serve both directions, as "smaller" then means nearer
    // to straight ahead.
    const int32_t s = bRight ? 1 : -1;
    tdrReal &rOwn = bRight ? rRight : rLeft;
    const tdrReal rNone = bRight ? C_rNoRightLimit : C_rNoLeftLimit;
    int32_t l = 0;
    if (!bPitZone) {
      const uint16_t uwFlags = static_cast<uint16_t>(stC.p_stPoint->lValue11);
      if (lClass != 2 || bSlow) {
        l = s * fn_lLockAngle();
        // A limit left by the counter-steer rules holds the angle until it has loosened past the
        // wanted one, and is then dropped. This avoids a jump when the rules change.
        if (rOwn != rNone && s * rOwn < s * l) l = rOwn;
        else if (rOwn != rNone) rOwn = rNone;
      } else if ((uwFlags & 2) && s * g_lAidValue >= 0) {
        rRate /= 2;
        l = g_lAidValue;
        if (V > 5000000) l = l * 3 / 2;
        else if (V > 4000000) l = l * 5 / 4;
      } else {
        tdrReal O = 0, e = 0;
        uint8_t ucSideByte = 0;
        const uint8_t ucSide = fn_ucLineDeviation(p_stComp, &O, &e, &stC, &ucSideByte, lWrong);
        bool bTerm = true;
        // Counter-steer applies only if the bend, negated when driving the wrong way, does not
        // oppose the pressed key. Otherwise the plain speed-based angle is used.
        if (bRight && !lWrong && !(b < 0)) l = fn_lCounterSteerRight(ucSide, &m, O, e, b, ucSideByte, &g_lAidValue);
        else if (bRight && lWrong && b <= 0) l = fn_lCounterSteerRight(ucSide, &m, O, e, -b, ucSideByte, &g_lAidValue);
        else if (bLeft && !lWrong && !(b > 0)) l = fn_lCounterSteerLeft(ucSide, &m, O, e, b, ucSideByte, &g_lAidValue);
        else if (bLeft && lWrong && b >= 0) l = fn_lCounterSteerLeft(ucSide, &m, O, e, -b, ucSideByte, &g_lAidValue);
        else {
          bTerm = false;
          l = s * fn_lLockAngle();
          if (rOwn != rNone && s * rOwn < s * l) l = rOwn;
          else if (rOwn != rNone) rOwn = rNone;
        }
        if (bTerm) {
          // Remembered as the limit from which later calls continue.
          rOwn = l;
          if (g_bRecordAidValue) g_lAidValue = 2 * l;
        }
      }
    } else {
      // Against or without a strong bend the angle is four times the lock divided by the speed, so
      // half the lock at speed 8. The test on V >> 2 prevents a division by zero.
      l = s * ((s * b <= 2500 && (V >> 2) != 0) ? fn_lDiv(int64_t{maxA} * 65536, V >> 2) : maxA);
      rRate *= 4;
      tdrReal O = 0, e = 0;
      uint8_t ucSideByte = 0;
      uint8_t ucSide = fn_ucLineDeviation(p_stComp, &O, &e, &stC, &ucSideByte, lWrong);
      if (ucSide == 0) ucSide = ucSideByte;
      l = fn_lPitStick(bRight ? C_ulCtrlRight : C_ulCtrlLeft, l, e, O, ucSide, b, bBack, V, maxA, lClass, &rRight,
                       &rLeft);
    }
    // Outside the pit zone a key against the current angle starts from straight ahead instead of
    // unwinding first.
    if (!bPitZone && s * rAngle < 0) rAngle = 0, hold = 0;
    const tdrReal rStep = fn_rMul(rRate, dt);
    // There is no stop at l, so the angle can pass it by part of a step and come back on a later
    // call.
    if (l >= rAngle) hold += dt, rAngle += rStep;
    else hold -= dt, rAngle -= rStep;
  } else if (!bRight && !bLeft) {
    const stVector t0 = stC.p_stPoint ? fn_stLineDirection(stC, 0) : m.stOrientation.a_stRow[0];
    tdrReal h = fn_rHeadingCross(m.stOrientation.a_stRow[0], t0);
    // The aid lets go once the car points too far off the line, at a sine above 2/3 or about 42
    // degrees; the pit zone has no such bound.
    const bool bAid = stC.p_stPoint && ((lClass == 1 && V > 5000) || (lClass == 2 && bLimitBit)) &&
                      (std::abs(h) <= 43690 || bPitZone);
    if (bAid) {
      stVector t = t0;
      if (lWrong) t.x = -t.x, t.y = -t.y, h = -h;
      // The rate falls with speed, to a tenth at 30. Below speed 1 it is 0, which also avoids
      // dividing by a truncated speed of 0.
      if (!bPitZone) rRate = V < C_rOne ? 0 : rRate * 3 / (V >> 16);
      if (fn_rBackwardMeasure(m.stVelocity, t) < C_rSqrt2) h = -h;
      int32_t S = fn_rMul(maxA, h);
      if (!bPitZone) {
        S = lClass == 1 ? S / 2 : S * 2;
      } else {
        tdrReal O = 0, e = 0;
        uint8_t ucSideByte = 0;
        uint8_t ucSide = fn_ucLineDeviation(p_stComp, &O, &e, &stC, &ucSideByte, lWrong);
        if (ucSide == 0) ucSide = ucSideByte;
        bool bFast = false;
        S = fn_lPitCentre(m, stC, lWrong, e, O, ucSide, bBack, &bFast);
        if (bFast) rRate *= 2;
      }
      const tdrReal rStep = fn_rMul(rRate, dt);
      if (bPitZone) {
        if (rAngle < S) hold += dt, rAngle = std::min(rAngle + rStep, S);
        else if (rAngle > S) hold -= dt, rAngle = std::max(rAngle - rStep, S);
      } else if (h < 1) {
        // An angle on the wrong side is dropped at once, so the approach starts from straight
        // ahead and stops at S.
        if (rAngle > 0) rAngle = 0, hold = 0;
        hold -= dt;
        rAngle = std::max(rAngle - rStep, S);
      } else {
        if (rAngle < 0) rAngle = 0, hold = 0;
        hold += dt;
        rAngle = std::min(rAngle + rStep, S);
      }
    } else {
      // Without the aid the wheels return to centre at a rate scaled by the set-up value; the
      // bounds at 0 keep them from swinging past.
      const tdrReal c = fn_rMul(dt, m.lSteerSetup3);
      if (rAngle < 0) {
        hold += c;
        rAngle = std::min(rAngle + fn_rMul(rRate, c), 0);
      } else if (rAngle > 0) {
        hold -= c;
        rAngle = std::max(rAngle - fn_rMul(rRate, c), 0);
      }
    }
  }
  // The last word on every path above, including angles that exceeded the lock at low speed.
  rAngle = std::clamp(rAngle, -std::abs(lim), std::abs(lim));
  fn_vStoreSteerAngle(&m, rAngle);
}
