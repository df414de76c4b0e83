// Ideal-track construction: Bezier smoothing, ribbon edges and intensities.
#include "race/ideal_build.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "overlay/trace.h"
#include "race/ideal_geometry.h"
#include "race/ideal_speedlog.h"

// Turns a circuit's guide pairs and ideal line into a ribbon of left and right edge points with a
// brightness for both sides. fn_vDefineIdealTrack drives it: guide pairs are read and cut to the
// main loop, the ideal line is read and optionally smoothed, then a usable guide pair yields one
// edge pair where its line meets two planes beside the ideal line. If a speed log can be read,
// edge speeds, raw intensities, pit shading and averaging follow in that order. The steps hand
// their results on through global arrays, with g_lNbEdgePoints as the common length, so their
// order matters and two circuits cannot be built at once.
stVector g_a_stBezierPoints[C_lNumberOfIdealTrackPoints];
int32_t g_lNbBezierPoints = 0;
stVector g_a_stLeftEdge[C_lNumberOfEdgePoints];
stVector g_a_stRightEdge[C_lNumberOfEdgePoints];
int32_t g_lNbEdgePoints = 0;
uint8_t g_a_ucLeftIntensity[C_lNumberOfEdgePoints];
uint8_t g_a_ucRightIntensity[C_lNumberOfEdgePoints];
uint8_t g_a_ucLeftIntensitySmooth[C_lNumberOfEdgePoints];
uint8_t g_a_ucRightIntensitySmooth[C_lNumberOfEdgePoints];
int32_t g_a_lEdgeSpeed[C_lNumberOfEdgePoints + 1];

// Low is the shade where speed hardly changes; mid to high is the span covered as slowing grows
// stronger.
const float g_fIntensityLow = 32.0f;
const float g_fIntensityMid = 90.0f;
const float g_fIntensityHigh = 128.0f;
// Half-width of the averaging window: 1 averages a point with one neighbour on either side.
const int32_t g_lIntensitySmoothing = 1;

namespace {

// Added to one side of the ribbon and taken from the other along a pit branch.
constexpr int32_t C_lPitShade = 35;

stVector fn_stSub(const stVector &a, const stVector &b) {
  return {fn_lWrapSub(a.x, b.x), fn_lWrapSub(a.y, b.y), fn_lWrapSub(a.z, b.z)};
}
stVector fn_stAdd(const stVector &a, const stVector &b) {
  return {fn_lWrapAdd(a.x, b.x), fn_lWrapAdd(a.y, b.y), fn_lWrapAdd(a.z, b.z)};
}
// 2a - b: b mirrored through a.
stVector fn_stMirror(const stVector &a, const stVector &b) { return fn_stSub(fn_stAdd(a, a), b); }
// The sum is taken in 64 bits because two large coordinates can exceed 32. The shift rounds down,
// so -3 and 0 give -2.
stVector fn_stHalfSum(const stVector &a, const stVector &b) {
  return {static_cast<int32_t>((static_cast<int64_t>(a.x) + b.x) >> 1),
          static_cast<int32_t>((static_cast<int64_t>(a.y) + b.y) >> 1),
          static_cast<int32_t>((static_cast<int64_t>(a.z) + b.z) >> 1)};
}
bool fn_bSame(const stVector &a, const stVector &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool fn_bZero(const stVector &a) { return a.x == 0 && a.y == 0 && a.z == 0; }
stVector fn_stFixedUnit(const stVector &from, const stVector &to) {
  stVector v = fn_stSub(to, from);
  fn_rNormalizeVector(&v);
  return v;
}

double fn_dfFactorial(int32_t n) { return n <= 0 ? 1.0 : n * fn_dfFactorial(n - 1); }
// An exponent of 0 gives 1 even for x = 0, so at t = 0 the first control point gets the full
// weight.
double fn_dfPower(double x, int32_t n) { return n <= 0 ? 1.0 : x * fn_dfPower(x, n - 1); }

// Point of parameter t of the curve of lNb control points.
stDoubleVector fn_stBezierPoint(const stDoubleVector *a_stControl, int32_t lNb, double t) {
  stDoubleVector stSum = {0, 0, 0};
  const int32_t m = lNb - 1;
  for (int32_t i = 0; i <= m; ++i) {
    // Bernstein weight: binomial coefficient times t^i times (1-t)^(m-i). For four points at t =
    // 0.25 the weights are 0.421875, 0.421875, 0.140625 and 0.015625, which add up to 1.
    const double dfWeight =
        fn_dfFactorial(m) / (fn_dfFactorial(i) * fn_dfFactorial(m - i)) * fn_dfPower(t, i) * fn_dfPower(1.0 - t, m - i);
    stDoubleVector stTerm;
    fn_vScaleDouble(&stTerm, &a_stControl[i], dfWeight);
    fn_vAddDouble(&stSum, &stSum, &stTerm);
  }
  return stSum;
}

// Length along t of the control arm: L / (t . u).
double fn_dfArm(double dfL, const stDoubleVector &t, const stDoubleVector &u) {
  const double dfDot = fn_dfDotDouble(&t, &u);
  // Mend: a direction square to the chord (or none) keeps the arm at L instead of dividing by nothing.
  if (std::fabs(dfDot) < 0.001) return dfL;
  // Dividing by the cosine makes the arm's component along the chord equal to L: at 60 degrees to
  // the chord the arm is 2L long.
  return dfL / dfDot;
}

// The clamp runs on 32-bit values before narrowing, so the byte cannot wrap: 120 + 35 stays at 128
// and 40 - 35 stays at 32.
uint8_t fn_ucAddShade(uint8_t uc, int32_t lDelta) {
  return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(uc) + lDelta, 32, 128));
}

} // namespace

// P1 and P2 give directions only; the inner control points are placed anew along them. Returns -1
// when the list is full, also when the point just stored took the last slot, so the caller stops
// there.
int32_t fn_lCreateBezierPoints(const stVector *p_stP0, const stVector *p_stP1, const stVector *p_stP2,
                               const stVector *p_stP3) {
  stDoubleVector p0, p1, p2, p3, t1, t2, u;
  fn_vFixedToDouble(&p0, p_stP0);
  fn_vFixedToDouble(&p1, p_stP1);
  fn_vFixedToDouble(&p2, p_stP2);
  fn_vFixedToDouble(&p3, p_stP3);
  fn_vSubDouble(&t1, &p1, &p0);
  // A zero-length direction stays zero; fn_dfArm then returns L and the inner control point falls
  // on the end point itself.
  fn_dfNormeDoublePoint(&t1);
  fn_vSubDouble(&t2, &p3, &p2);
  fn_dfNormeDoublePoint(&t2);
  fn_vSubDouble(&u, &p3, &p0);
  // 15 % of the chord, so a 50 m chord gives 7.5. It must be measured before the next line scales
  // u to length 1.
  const double dfL = fn_dfLength(&u) * 15.0 * 0.01;
  fn_dfNormeDoublePoint(&u);
  const double s1 = fn_dfArm(dfL, t1, u), s2 = fn_dfArm(dfL, t2, u);
  stDoubleVector a_stControl[4];
  a_stControl[0] = p0;
  fn_vScaleDouble(&a_stControl[1], &t1, s1);
  fn_vAddDouble(&a_stControl[1], &a_stControl[1], &p0);
  // t2 points from P2 toward P3, so the minus sign puts this control point before P3 on the
  // arrival side.
  fn_vScaleDouble(&a_stControl[2], &t2, -s2);
  fn_vAddDouble(&a_stControl[2], &a_stControl[2], &p3);
  a_stControl[3] = p3;
  for (int32_t i = 0; i < 4; ++i) {
    // Mend: a full list takes no more points.
    if (g_lNbBezierPoints >= C_lNumberOfIdealTrackPoints) return -1;
    // Samples t = 0, 0.25, 0.5 and 0.75. t = 1 would be P3, which the following segment stores as
    // its own start, so leaving it out avoids a duplicate.
    const stDoubleVector stPoint = fn_stBezierPoint(a_stControl, 4, 0.25 * i);
    fn_vDoubleToFixed(&g_a_stBezierPoints[g_lNbBezierPoints], &stPoint);
    if (++g_lNbBezierPoints >= C_lNumberOfIdealTrackPoints) {
      fn_vTraceMessage("fn_lCreateBezierPoints : Maximum of Ideal Track Point : modify C_lNumberOfIdealTrackPoints");
      return -1;
    }
  }
  return 0;
}

// Walks the closed line segment by segment, writing to the Bezier list and leaving the source
// untouched, so bends are measured on unsmoothed points. A segment between two bending directions
// becomes four curve points, another keeps just its start.
int32_t fn_lBezierSmoothIdealTrack(int32_t lNb) {
  g_lNbBezierPoints = 0;
  lNb = std::min(lNb, C_lNumberOfIdealTrackPoints);
  const stVector *I = g_a_stIdealTrackPoints;
  for (int32_t k = 0; k < lNb; ++k) {
    // Previous point, next point and the one after, wrapping round the loop: with 100 points, k =
    // 99 gives p = 98, q = 0 and r = 1.
    const int32_t p = k == 0 ? lNb - 1 : k - 1, q = (k + 1) % lNb, r = (q + 1) % lNb;
    // Mend: the bend is measured on double-precision directions: the fixed-point normaliser
    // leaves long vectors short, so a straight line of 50 m steps read as a bend of 2.7 degrees.
    const stVector d1 = fn_stSub(I[k], I[p]), d2 = fn_stSub(I[r], I[q]);
    if (fn_bBendToSmooth(fn_dfDirectionAngle(&d1, &d2))) {
      // Mirroring the outer neighbours makes the curve leave I[k] in the direction p to k and
      // arrive at I[q] in the direction q to r, so it joins the adjoining segments without a kink.
      const stVector stP1 = fn_stMirror(I[k], I[p]), stP2 = fn_stMirror(I[q], I[r]);
      if (fn_lCreateBezierPoints(&I[k], &stP1, &stP2, &I[q]) == -1) return -1;
      continue;
    }
    g_a_stBezierPoints[g_lNbBezierPoints] = I[k];
    if (++g_lNbBezierPoints >= C_lNumberOfIdealTrackPoints) {
      fn_vTraceMessage(
          "fn_lBezierSmoothIdealTrack : Maximum of Ideal Track Point : modify C_lNumberOfIdealTrackPoints");
      break;
    }
  }
  return 0;
}

// Prefers the segment after k when the plane cuts it. Otherwise it takes the one before, mirrored
// through I[k], so that A to B still points forward along the line. If both are cut it reports the
// point and uses the following segment.
void fn_vDefineCloserTangent(const stVector *p_stP, const stVector *p_stN, int32_t k, int32_t lNb, stVector *p_stA,
                             stVector *p_stB) {
  const stVector *I = g_a_stIdealTrackPoints;
  const int32_t lNext = (k + 1) % lNb, lPrev = k == 0 ? lNb - 1 : k - 1;
  const int32_t b = fn_lSideOfPlane(p_stP, p_stN, &I[k], &I[lNext]);
  const int32_t c = fn_lSideOfPlane(p_stP, p_stN, &I[lPrev], &I[k]);
  if (b != 0 && c != 0)
    fn_vTraceMessage("fn_vDefineCloserTangent : Ideal Track Direction Error : Ideal Track Point = %ld",
                     static_cast<long>(k));
  *p_stA = I[k];
  *p_stB = b != 0 ? I[lNext] : fn_stMirror(I[k], I[lPrev]);
}

// Returns -1 without guide pairs, without a closed loop, without ideal points, or when a
// cross-section has no ideal point near it; edges stored up to then remain. A missing speed log is
// no failure and gives a uniform low shade.
int32_t fn_vDefineIdealTrack(const char *szCircuit, int32_t lSmooth) {
  int32_t g = fn_lReadGuidePoints(szCircuit);
  if (g <= 0) return -1;
  g = fn_lDeletePitGuidePoint(g);
  if (g <= 0) return -1;
  // Also fills the pit records that fn_vShadePitBranches uses further down.
  int32_t n = fn_lReadIdealTrackPoints(szCircuit);
  if (n <= 0) return -1;
  if (lSmooth != 0) {
    fn_lBezierSmoothIdealTrack(n);
    std::copy(g_a_stBezierPoints, g_a_stBezierPoints + g_lNbBezierPoints, g_a_stIdealTrackPoints);
    n = g_lNbBezierPoints;
  }
  stVector *L = g_a_stLeftGuidePoints, *R = g_a_stRightGuidePoints;
  g_lNbEdgePoints = 0;
  // The first usable normal decides which way round the pairs are stored; later pairs are matched
  // to it.
  bool bDecided = false, bReversed = false;
  for (int32_t i = 0; i < g; ++i) {
    const int32_t j = (i + 1) % g;
    stVector s;
    // The triangle uses two successive right points and the left one. Where the right points
    // coincide, the left ones serve in swapped order, so that the normal still comes out on the
    // same side.
    if (!fn_bSame(R[i], R[j])) {
      fn_bSafeTriangleNormal(&s, &R[i], &R[j], &L[i]);
    } else if (!fn_bSame(L[i], L[j])) {
      fn_bSafeTriangleNormal(&s, &L[j], &L[i], &R[i]);
    } else {
      fn_vTraceMessage("fn_vDefineIdealTrack : Identicals guides points found (left side) : %ld", static_cast<long>(i));
      continue;
    }
    // A skipped pair stores no edge, so edge indices can lag behind guide indices.
    if (fn_bZero(s)) {
      fn_vTraceMessage("fn_vDefineIdealTrack : Normal to the Road=Null : %ld", static_cast<long>(i));
      continue;
    }
    if (!bDecided) {
      bDecided = true;
      bReversed = s.z < 0;
    }
    // A pair whose normal has the opposite vertical sign to the first gets its sides swapped. In
    // both cases s leaves this block with z not negative: if the first pair had z < 0, a later one
    // with z < 0 keeps its sides and s is negated, while one with z > 0 is swapped and s kept.
    const stVector stUp = {fn_lWrapNeg(s.x), fn_lWrapNeg(s.y), fn_lWrapNeg(s.z)};
    if (!bReversed) {
      if (s.z < 0) {
        s = stUp;
        std::swap(L[i], R[i]);
      }
    } else if (s.z > 0) {
      std::swap(L[i], R[i]);
    } else {
      s = stUp;
    }
    const stVector M = fn_stHalfSum(R[i], L[i]);
    const int32_t k = fn_lNearestIdealPoint(&M, n);
    if (k < 0) {
      fn_vTraceMessage("fn_vDefineIdealTrack : Invalid Ideal Trajectory Point : Point must be to far from the road : "
                       "guide index = %ld",
                       static_cast<long>(i));
      return -1;
    }
    stVector Nc, A, B, T;
    // Nc runs along the road, square to the cross-section. It selects the ideal-line segment
    // crossing there, and T is then the sideways direction, square to that segment and to the road
    // normal.
    fn_bCrossSectionNormal(&Nc, &R[i], &L[i], &s);
    fn_vDefineCloserTangent(&M, &Nc, k, n, &A, &B);
    fn_bCrossSectionNormal(&T, &A, &B, &s);
    // Two units along T: the planes through A + D and A - D bound the ribbon, so its width is
    // measured square to the ideal line, not along a slanted cross-section.
    const stVector D = {fn_rMul(T.x, 2 * C_rOne), fn_rMul(T.y, 2 * C_rOne), fn_rMul(T.z, 2 * C_rOne)};
    const stVector stRightPlane = fn_stAdd(A, D), stLeftPlane = fn_stSub(A, D);
    if (g_lNbEdgePoints >= C_lNumberOfEdgePoints) break;
    // The line through R and L is unbounded, so an edge may lie beyond the road's end points. If
    // it runs parallel to the planes, both edges fall back to R[i].
    fn_lIntersectFixed(&R[i], &L[i], &stRightPlane, &T, &g_a_stRightEdge[g_lNbEdgePoints]);
    fn_lIntersectFixed(&R[i], &L[i], &stLeftPlane, &T, &g_a_stLeftEdge[g_lNbEdgePoints]);
    ++g_lNbEdgePoints;
  }
  if (lSmooth != 0) fn_vSmoothIdealTrackEdges();
  if (fn_lReadSpeedLog(szCircuit, g_a_stSpeedLogPositions, g_a_lSpeedLogSpeeds, &g_lNbSpeedLogSamples) == 0) {
    // Speeds are sampled between the final edges, so this follows edge smoothing. Pit shading
    // adjusts the raw intensities and must come before the averaging, which softens its ends too.
    fn_vComputeEdgeSpeeds();
    fn_vIntensitiesFromSpeeds();
    fn_vShadePitBranches();
    fn_vSmoothIntensities();
    fn_vCopySmoothedIntensities();
  } else {
    const uint8_t ucLow = static_cast<uint8_t>(g_fIntensityLow);
    std::fill(g_a_ucLeftIntensity, g_a_ucLeftIntensity + C_lNumberOfEdgePoints, ucLow);
    std::fill(g_a_ucRightIntensity, g_a_ucRightIntensity + C_lNumberOfEdgePoints, ucLow);
  }
  return 0;
}

// Judges bends on the right edge alone and pulls the middle point of three halfway to the chord
// joining its neighbours. Both edges move by the same vector, which keeps the ribbon's width
// there. With no edges the loop body, and its modulo by m, is not reached.
void fn_vSmoothIdealTrackEdges() {
  const int32_t m = g_lNbEdgePoints;
  stVector *L = g_a_stLeftEdge, *R = g_a_stRightEdge;
  for (int32_t k = 0; k < m;) {
    const int32_t k1 = (k + 1) % m, k2 = (k1 + 1) % m;
    const stVector d1 = fn_stSub(R[k1], R[k]), d2 = fn_stSub(R[k2], R[k1]);
    const stVector e = fn_stFixedUnit(R[k], R[k2]);
    const stVector Q = fn_stAdd(R[k], e);
    if (fn_bBendToSmooth(fn_dfDirectionAngle(&d1, &d2))) {
      stVector s, Nc, X;
      fn_bSafeTriangleNormal(&s, &R[k1], &R[k2], &L[k1]);
      fn_bCrossSectionNormal(&Nc, &R[k1], &L[k1], &s);
      // X is where the chord from k to k2 passes through the cross-section plane at k1; Q merely
      // gives the chord a second point.
      fn_lIntersectFixed(&R[k], &Q, &R[k1], &Nc, &X);
      const stVector d = fn_stSub(X, R[k1]);
      const stVector h = {d.x >> 1, d.y >> 1, d.z >> 1};
      L[k1] = fn_stAdd(L[k1], h);
      R[k1] = fn_stAdd(R[k1], h);
      // Jumps past k2, so the points just used are not the start of another correction.
      k += 3;
    } else {
      k += 1;
    }
  }
}

// Speed of the closest logged sample within 60 m on each axis; of equally close ones the first
// wins.
int32_t fn_lLogSpeedAt(const stVector *p_stP) {
  // Mend: an empty log has no sample 0; its speed is 0.
  if (g_lNbSpeedLogSamples <= 0) return 0;
  constexpr int64_t llNear = 60 * int64_t{C_rOne};
  int32_t lBest = -1;
  double dfBest = 0.0;
  const int32_t lNb = std::min(g_lNbSpeedLogSamples, C_lNumberOfSpeedLogSamples);
  for (int32_t i = 0; i < lNb; ++i) {
    const stVector &q = g_a_stSpeedLogPositions[i];
    // A cheap test that spares the square root for far samples. The differences are taken in 64
    // bits as they may not fit in 32.
    if (std::llabs(static_cast<int64_t>(q.x) - p_stP->x) > llNear ||
        std::llabs(static_cast<int64_t>(q.y) - p_stP->y) > llNear ||
        std::llabs(static_cast<int64_t>(q.z) - p_stP->z) > llNear)
      continue;
    const double dfDist = fn_dfDistance(p_stP, &q);
    if (lBest < 0 || dfDist < dfBest) {
      lBest = i;
      dfBest = dfDist;
    }
  }
  // With no sample in range, the speed of sample 0 stands in.
  return g_a_lSpeedLogSpeeds[lBest < 0 ? 0 : lBest];
}

void fn_vComputeEdgeSpeeds() {
  const int32_t m = g_lNbEdgePoints;
  for (int32_t i = 0; i < m; ++i) {
    const stVector stMid = fn_stHalfSum(g_a_stLeftEdge[i], g_a_stRightEdge[i]);
    g_a_lEdgeSpeed[i + 1] = fn_lLogSpeedAt(&stMid);
  }
  // The loop is closed: the point before the first is the last.
  g_a_lEdgeSpeed[0] = m > 0 ? g_a_lEdgeSpeed[m] : 0;
}

void fn_vIntensitiesFromSpeeds() {
  // 38 / 12, about 3.17 per m/s, so that a change of 15 lands exactly on the high value.
  const double dfStep = std::trunc(static_cast<double>(g_fIntensityHigh) - g_fIntensityMid) / 12.0;
  // The first point compares with the last (entry 0), as the loop closes there.
  for (int32_t i = 0; i < g_lNbEdgePoints; ++i) {
    const int64_t d = static_cast<int64_t>(g_a_lEdgeSpeed[i + 1]) - g_a_lEdgeSpeed[i];
    const double a = static_cast<double>(d < 0 ? -d : d) / 65536.0;
    double w = g_fIntensityLow;
    // Slowing by 9 m/s between neighbouring points gives 90 + 6 * 38 / 12 = 109; speeding up by 9
    // gives 109 * 0.3 = 32.7, stored as 32. Changes below 3 or above 30 keep the low shade.
    if (a >= 3.0 && a <= 15.0) w = (g_fIntensityMid + (a - 3.0) * dfStep) * (d > 0 ? 0.3 : 1.0);
    else if (a > 15.0 && a <= 30.0) w = g_fIntensityHigh * (d > 0 ? 0.3 : 1.0);
    const uint8_t uc = static_cast<uint8_t>(std::trunc(w));
    g_a_ucLeftIntensity[i] = g_a_ucRightIntensity[i] = uc;
  }
}

// Searches without a distance limit, so -1 comes back only when there are no edge points.
int32_t fn_lNearestLeftEdgePoint(const stVector *p_stP) {
  int32_t lBest = -1;
  double dfBest = 0.0;
  for (int32_t i = 0; i < g_lNbEdgePoints; ++i) {
    const double dfDist = fn_dfDistance(p_stP, &g_a_stLeftEdge[i]);
    if (lBest < 0 || dfDist < dfBest) {
      lBest = i;
      dfBest = dfDist;
    }
  }
  return lBest;
}

void fn_vShadePitBranches() {
  const int32_t m = g_lNbEdgePoints;
  // With at least one edge point the searches below cannot return -1, and the modulo has a
  // divisor.
  if (m <= 0) return;
  const stVector *L = g_a_stLeftEdge;
  for (int32_t r = 0; r < g_lNbPitGuidePoints && r < C_lNumberOfPitGuidePoints; ++r) {
    const stPitGuidePoint &stPit = g_a_stPitGuidePoints[r];
    const int32_t a = fn_lNearestLeftEdgePoint(&stPit.stPrevious), b = fn_lNearestLeftEdgePoint(&stPit.stBranch),
                  c = fn_lNearestLeftEdgePoint(&stPit.stNext);
    // A branch whose neighbouring marked points are 150 m or more apart is left unshaded.
    if (fn_dfDistance(&L[a], &L[c]) >= 150.0) continue;
    const tdrReal t = fn_rTurnDirection(&L[a], &L[b], &L[c]);
    // Goes forward round the loop and leaves c out: with m = 100, a = 98 and c = 1 it shades 98,
    // 99 and 0. Branches that overlap add up within the clamp.
    for (int32_t p = a; p != c; p = (p + 1) % m) {
      if (t >= 0) {
        g_a_ucRightIntensity[p] = fn_ucAddShade(g_a_ucRightIntensity[p], C_lPitShade);
        g_a_ucLeftIntensity[p] = fn_ucAddShade(g_a_ucLeftIntensity[p], -C_lPitShade);
      } else {
        g_a_ucLeftIntensity[p] = fn_ucAddShade(g_a_ucLeftIntensity[p], C_lPitShade);
        g_a_ucRightIntensity[p] = fn_ucAddShade(g_a_ucRightIntensity[p], -C_lPitShade);
      }
    }
  }
}

// Writes to separate arrays so that a neighbour is read before averaging, not after. The division
// rounds down: 128, 90 and 32 give 83.
void fn_vSmoothIntensities() {
  const int32_t m = g_lNbEdgePoints, h = g_lIntensitySmoothing, w = 2 * h + 1;
  for (int32_t i = 0; i < m; ++i) {
    int32_t lLeft = 0, lRight = 0;
    for (int32_t d = -h; d <= h; ++d) {
      // Adding m keeps the index from going negative: i = 0 and d = -1 with m = 10 give 9.
      const int32_t j = ((i + d) % m + m) % m;
      lLeft += g_a_ucLeftIntensity[j];
      lRight += g_a_ucRightIntensity[j];
    }
    g_a_ucLeftIntensitySmooth[i] = static_cast<uint8_t>(lLeft / w);
    g_a_ucRightIntensitySmooth[i] = static_cast<uint8_t>(lRight / w);
  }
}

// Run after the whole averaging pass; entries beyond the edge count are not touched.
void fn_vCopySmoothedIntensities() {
  const int32_t m = g_lNbEdgePoints;
  std::copy(g_a_ucLeftIntensitySmooth, g_a_ucLeftIntensitySmooth + m, g_a_ucLeftIntensity);
  std::copy(g_a_ucRightIntensitySmooth, g_a_ucRightIntensitySmooth + m, g_a_ucRightIntensity);
}
