// Geometry of the circuit preparation.
#include "race/ideal_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "overlay/trace.h"
#include "race/ideal_files.h"

namespace {

// Supplies the vector arithmetic of the circuit preparation: conversion between 16.16 and double,
// line and plane intersection, normals, nearest-point searches and bend measures. Fixed-point
// inputs are mostly converted to double for lengths and intersections, and results go back to
// 16.16 where the caller stores them. The functions keep no state of their own, but the
// nearest-point searches read the global ideal and guide arrays, which must be filled first.
// Several degenerate inputs get a fallback result instead of stopping the work.
stVector fn_stSub(const stVector &a, const stVector &b) {
  return {fn_lWrapSub(a.x, b.x), fn_lWrapSub(a.y, b.y), fn_lWrapSub(a.z, b.z)};
}

bool fn_bSame(const stVector &a, const stVector &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Fixed-point unit vector of Q - P (an axis vector when they coincide).
stVector fn_stUnit(const stVector &p, const stVector &q) {
  stVector v = fn_stSub(q, p);
  fn_rNormalizeVector(&v);
  return v;
}

// Nearest of lNb points supplied by the callback, or -1 when none lies within 30 units in x and y
// and 2 in z. The tight height limit keeps out a stretch of road passing above or below. Of
// equally near points the last wins.
int32_t fn_lNearestOf(const stVector *p_stP, int32_t lNb, stVector (*p_fnPoint)(int32_t)) {
  const tdrReal rNear = 30 * C_rOne, rNearZ = 2 * C_rOne;
  int32_t lBest = -1, lBestDist = 0;
  for (int32_t i = 0; i < lNb; ++i) {
    const stVector q = p_fnPoint(i);
    if (std::llabs(static_cast<int64_t>(q.x) - p_stP->x) >= rNear ||
        std::llabs(static_cast<int64_t>(q.y) - p_stP->y) >= rNear ||
        std::llabs(static_cast<int64_t>(q.z) - p_stP->z) >= rNearZ)
      continue;
    // Inside the box the squared distance stays below 900 + 900 + 4 = 1804, which fits in 16.16.
    const int32_t lDist = fn_lSquaredDistance(p_stP, &q);
    if (lBest < 0 || lDist <= lBestDist) {
      lBest = i;
      lBestDist = lDist;
    }
  }
  return lBest;
}

stVector fn_stIdealPoint(int32_t i) { return g_a_stIdealTrackPoints[i]; }
stVector fn_stGuideMiddle(int32_t i) {
  const stVector &l = g_a_stLeftGuidePoints[i], &r = g_a_stRightGuidePoints[i];
  return {static_cast<int32_t>((static_cast<int64_t>(l.x) + r.x) >> 1),
          static_cast<int32_t>((static_cast<int64_t>(l.y) + r.y) >> 1),
          static_cast<int32_t>((static_cast<int64_t>(l.z) + r.z) >> 1)};
}

} // namespace

// 16.16 to units: 98304 becomes 1.5.
void fn_vFixedToDouble(stDoubleVector *p_stOut, const stVector *p_stIn) {
  *p_stOut = {p_stIn->x / 65536.0, p_stIn->y / 65536.0, p_stIn->z / 65536.0};
}

void fn_vDoubleToFixed(stVector *p_stOut, const stDoubleVector *p_stIn) {
  *p_stOut = {fn_rFromFloat(p_stIn->x), fn_rFromFloat(p_stIn->y), fn_rFromFloat(p_stIn->z)};
}

double fn_dfLength(const stDoubleVector *p_stV) { return std::sqrt(fn_dfDotDouble(p_stV, p_stV)); }

void fn_vSubDouble(stDoubleVector *p_stOut, const stDoubleVector *p_stA, const stDoubleVector *p_stB) {
  *p_stOut = {p_stA->x - p_stB->x, p_stA->y - p_stB->y, p_stA->z - p_stB->z};
}

// The result is built before it is assigned, so the output may be one of the inputs; callers
// accumulate sums that way.
void fn_vAddDouble(stDoubleVector *p_stOut, const stDoubleVector *p_stA, const stDoubleVector *p_stB) {
  *p_stOut = {p_stA->x + p_stB->x, p_stA->y + p_stB->y, p_stA->z + p_stB->z};
}

double fn_dfDotDouble(const stDoubleVector *p_stA, const stDoubleVector *p_stB) {
  return p_stA->x * p_stB->x + p_stA->y * p_stB->y + p_stA->z * p_stB->z;
}

void fn_vScaleDouble(stDoubleVector *p_stOut, const stDoubleVector *p_stV, double dfScale) {
  *p_stOut = {p_stV->x * dfScale, p_stV->y * dfScale, p_stV->z * dfScale};
}

// Scales the vector to length 1 and returns its former length. A zero vector is reported, left as
// it is and answered with 0.
double fn_dfNormeDoublePoint(stDoubleVector *p_stV) {
  const double dfLength = fn_dfLength(p_stV);
  if (dfLength == 0.0) {
    fn_vTraceMessage("fn_dfNormeDoublePoint : Zero Length.");
    return 0.0;
  }
  fn_vScaleDouble(p_stV, p_stV, 1.0 / dfLength);
  return dfLength;
}

// Worked out in double, since squares of long 16.16 distances would not fit in 32 bits.
double fn_dfDistance(const stVector *p_stP, const stVector *p_stQ) {
  stDoubleVector p, q, d;
  fn_vFixedToDouble(&p, p_stP);
  fn_vFixedToDouble(&q, p_stQ);
  fn_vSubDouble(&d, &q, &p);
  return fn_dfLength(&d);
}

int32_t fn_lDefineIntersection(const stDoubleVector *p_stA, const stDoubleVector *p_stB, const stDoubleVector *p_stP,
                               const stDoubleVector *p_stN, stDoubleVector *p_stOut) {
  stDoubleVector bp, pa;
  fn_vSubDouble(&bp, p_stB, p_stP);
  fn_vSubDouble(&pa, p_stP, p_stA);
  const double b = fn_dfDotDouble(&bp, p_stN), c = fn_dfDotDouble(&pa, p_stN), q = b + c;
  // q equals (B - A) . N, close to 0 when the line runs parallel to the plane or A and B nearly
  // coincide. A is then returned along with -1.
  if (std::fabs(q) > 0.001) {
    stDoubleVector ab, bc;
    fn_vScaleDouble(&ab, p_stA, b);
    fn_vScaleDouble(&bc, p_stB, c);
    fn_vAddDouble(p_stOut, &ab, &bc);
    fn_vScaleDouble(p_stOut, p_stOut, 1.0 / q);
    return 0;
  }
  fn_vTraceMessage("fn_lDefineIntersection : Intersection Plan/Line : divided by zero error : %f", q);
  *p_stOut = *p_stA;
  return -1;
}

// The output is written on failure too, where it holds A, so callers may ignore the result code.
int32_t fn_lIntersectFixed(const stVector *p_stA, const stVector *p_stB, const stVector *p_stP, const stVector *p_stN,
                           stVector *p_stOut) {
  stDoubleVector a, b, p, n, o;
  fn_vFixedToDouble(&a, p_stA);
  fn_vFixedToDouble(&b, p_stB);
  fn_vFixedToDouble(&p, p_stP);
  fn_vFixedToDouble(&n, p_stN);
  const int32_t lResult = fn_lDefineIntersection(&a, &b, &p, &n, &o);
  fn_vDoubleToFixed(p_stOut, &o);
  return lResult;
}

// Returns 0 with a zero vector when P1 coincides with P2 or P3; fn_vDefineIdealTrack tests for
// that zero to skip a guide pair.
uint8_t fn_bSafeTriangleNormal(stVector *p_stOut, const stVector *p_stP1, const stVector *p_stP2,
                               const stVector *p_stP3) {
  // Mend: coincident corners give no normal instead of ending the program.
  if (fn_bSame(*p_stP1, *p_stP2) || fn_bSame(*p_stP1, *p_stP3)) {
    *p_stOut = {0, 0, 0};
    return 0;
  }
  return fn_bTriangleNormal(p_stOut, p_stP1, p_stP2, p_stP3);
}

// Normal of the plane holding A, B and the direction N, thus square to both the segment and N. The
// third corner is A + N, so a zero N makes two corners coincide and gives a zero normal.
uint8_t fn_bCrossSectionNormal(stVector *p_stOut, const stVector *p_stA, const stVector *p_stB, const stVector *p_stN) {
  const stVector stC = {fn_lWrapAdd(p_stA->x, p_stN->x), fn_lWrapAdd(p_stA->y, p_stN->y),
                        fn_lWrapAdd(p_stA->z, p_stN->z)};
  return fn_bSafeTriangleNormal(p_stOut, p_stA, p_stB, &stC);
}

// Squared distance in 16.16, held at INT32_MAX when too large: offsets of 3 and 4 units give 25 *
// 65536 = 1638400.
int32_t fn_lSquaredDistance(const stVector *p_stP, const stVector *p_stQ) {
  constexpr int64_t llFar = 10988278;
  const int64_t dx = static_cast<int64_t>(p_stP->x) - p_stQ->x, dy = static_cast<int64_t>(p_stP->y) - p_stQ->y,
                dz = static_cast<int64_t>(p_stP->z) - p_stQ->z;
  // Tested per axis first; the sum of three squares can still exceed 32 bits and is checked again
  // below.
  if (std::llabs(dx) >= llFar || std::llabs(dy) >= llFar || std::llabs(dz) >= llFar) return INT32_MAX;
  const int64_t llSum = ((dx * dx) >> 16) + ((dy * dy) >> 16) + ((dz * dz) >> 16);
  return llSum > INT32_MAX || llSum < 0 ? INT32_MAX : static_cast<int32_t>(llSum);
}

// The count is clamped to the array size, so a wrong one cannot read past its end; 0 or less finds
// nothing.
int32_t fn_lNearestIdealPoint(const stVector *p_stP, int32_t lNb) {
  return fn_lNearestOf(p_stP, std::clamp(lNb, 0, C_lNumberOfIdealTrackPoints), fn_stIdealPoint);
}

int32_t fn_lNearestGuideMiddle(const stVector *p_stP, int32_t lNb) {
  return fn_lNearestOf(p_stP, std::clamp(lNb, 0, C_lNumberOfGuidePoints), fn_stGuideMiddle);
}

// 1 when A to B crosses the plane in the direction of N, -1 when it crosses against it, 0
// otherwise. A start on the plane counts as a forward crossing and an end on it does not, so a
// plane passing through a shared point is claimed by the segment that begins there.
int32_t fn_lSideOfPlane(const stVector *p_stP, const stVector *p_stN, const stVector *p_stA, const stVector *p_stB) {
  const stVector pa = fn_stSub(*p_stP, *p_stA), pb = fn_stSub(*p_stP, *p_stB);
  const tdrReal s1 = fn_rDotProduct(&pa, p_stN), s2 = fn_rDotProduct(&pb, p_stN);
  if (s1 >= 0 && s2 < 0) return 1;
  if (s1 < 0 && s2 > 0) return -1;
  return 0;
}

// The sign of z tells which way the path P, Q, R turns in the x-y plane; with unit directions its
// size does not depend on the distances.
tdrReal fn_rTurnDirection(const stVector *p_stP, const stVector *p_stQ, const stVector *p_stR) {
  const stVector a = fn_stUnit(*p_stP, *p_stQ), b = fn_stUnit(*p_stQ, *p_stR);
  stVector c;
  fn_vCrossProduct(&c, &a, &b);
  return c.z;
}

// The cross product of two unit vectors has the sine of their angle as its length, so this gives
// how much the path turns, not which way.
tdrReal fn_rTurnSine(const stVector *p_stP, const stVector *p_stQ, const stVector *p_stR) {
  const stVector a = fn_stUnit(*p_stP, *p_stQ), b = fn_stUnit(*p_stQ, *p_stR);
  stVector c;
  fn_vCrossProduct(&c, &a, &b);
  return fn_rVectorLength(&c);
}

// Angle in degrees between two directions. A zero-length one stays zero, so the dot product is 0
// and the angle 90, which fn_bBendToSmooth rejects.
double fn_dfDirectionAngle(const stVector *p_stA, const stVector *p_stB) {
  stDoubleVector a, b;
  fn_vFixedToDouble(&a, p_stA);
  fn_vFixedToDouble(&b, p_stB);
  fn_dfNormeDoublePoint(&a);
  fn_dfNormeDoublePoint(&b);
  // Rounding can push the dot product just past 1, where acos would return NaN.
  const double dfCos = std::clamp(fn_dfDotDouble(&a, &b), -1.0, 1.0);
  // The last factor is about 1 / pi, completing the change from radians to degrees.
  return std::acos(dfCos) * 180.0 * 0.3183098814814536;
}

// Accepts bends from 5 to 25 degrees, limits included: 3 degrees counts as straight enough and 40
// as a real corner, and both are left as they are.
bool fn_bBendToSmooth(double dfDegrees) {
  // The limits hold to the rounding of points kept in 16.16.
  constexpr double dfSlack = 0.0001;
  return dfDegrees >= 5.0 - dfSlack && dfDegrees <= 25.0 + dfSlack;
}
