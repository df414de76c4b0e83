// 16.16 fixed-point maths: tables, scalar functions, vector and matrix kernels,
// normalisations and face normals.
#include "core/maths.h"

#include <cmath>

#include "core/error.h"

// Builds the lookup tables and uses them, with 64-bit intermediate products, to get lengths, unit
// vectors, rotations and face normals out of 32-bit values. fn_vInitMathTables has to run first:
// until then the tables hold zeros and fn_rFastVectorLength would see each square as 0. The length
// functions feed the normalisers, which fall back on a coordinate axis when the length is 0. Face
// normals are cross products of normalised edges, and a quad's normal is drawn from its four
// corner triangles. Many results go through wrapping helpers, so callers must keep their values in
// range.
tdrReal g_a_lSinTable[C_ulSinTableSize];
// Entry i is the square root of the plain integer i + C_ulSqrtTableFirst, in 16.16.
int32_t g_a_lSqrtTable[C_ulSqrtTableSize];
// The entry for x = 256 * k sits at k + C_llTableHalf, so negative x has entries too. For x = 2.0,
// k is 512 and the entry is 262144, or 4.0.
int32_t g_a_lSquareTable[C_ulSquareTableSize];
// Laid out like the square table, so that fn_lTableEntry can clamp for both. For x = 2.0 the entry
// is 32768, or 0.5.
int32_t g_a_lInverseTable[C_ulSquareTableSize];

using namespace maths_detail;

[[noreturn]] void maths_detail::fn_vZeroVectorFatal() {
  // Relies on fn_vFatalError not returning; the line after it only tells the compiler so, and
  // reaching it would be undefined behaviour.
  fn_vFatalError("3D", "NORM");
  __builtin_unreachable();
}

namespace {

// Signed 64-bit on purpose: with the unsigned size, a negative index would turn into a huge one.
constexpr int64_t C_llTableHalf = static_cast<int64_t>(C_ulSquareTableSize / 2); // index of k = 0

// These two reach a component by number without treating the struct as an array. Any i other than
// 0 and 1 means z.
inline tdrReal fn_rGet(const stVector *p_stV, int i) { return i == 0 ? p_stV->x : (i == 1 ? p_stV->y : p_stV->z); }
inline tdrReal *fn_p_rAt(stVector *p_stV, int i) { return i == 0 ? &p_stV->x : (i == 1 ? &p_stV->y : &p_stV->z); }

// Entry k of a table indexed by x / 256; a value outside the stated range is
// clamped rather than read outside the table.
inline int32_t fn_lTableEntry(const int32_t *a_lTable, int64_t llIndex) {
  if (llIndex < -C_llTableHalf) llIndex = -C_llTableHalf;
  // The top index is one less than the half, because k = 0 takes a place on the upper side.
  if (llIndex > C_llTableHalf - 1) llIndex = C_llTableHalf - 1;
  return a_lTable[llIndex + C_llTableHalf];
}
inline int32_t fn_lSquareEntry(int64_t llIndex) { return fn_lTableEntry(g_a_lSquareTable, llIndex); }

// Gives a unit vector when the length came out as 0, which can happen to tiny vectors that are not
// zero. The sign is dropped: (0, 0, -1) and the zero vector both become +z, (0, 1, 0) becomes +y,
// and (0, 1, 1) becomes +x.
void fn_vAxisVector(stVector *p_stV) {
  if (p_stV->x == 0 && p_stV->y == 0) *p_stV = {0, 0, C_rOne};
  else if (p_stV->x != 0 || p_stV->z != 0) *p_stV = {C_rOne, 0, 0};
  else *p_stV = {0, C_rOne, 0};
}

inline stVector fn_stSub(const stVector *p_stA, const stVector *p_stB) {
  return {fn_lWrapSub(p_stA->x, p_stB->x), fn_lWrapSub(p_stA->y, p_stB->y), fn_lWrapSub(p_stA->z, p_stB->z)};
}

void fn_vRotatePair(tdrReal rAngle, tdrReal *p_rP, tdrReal *p_rQ) {
  const tdrReal rS = fn_rSin(rAngle), rC = fn_rCos(rAngle);
  // Both old values are needed by both formulas, so they are copied before either is overwritten.
  // At a quarter turn (1, 0) becomes (0, 1), up to rounding.
  const tdrReal rP = *p_rP, rQ = *p_rQ;
  *p_rP = fn_lWrapSub(fn_rMul(rC, rP), fn_rMul(rS, rQ));
  *p_rQ = fn_lWrapAdd(fn_rMul(rS, rP), fn_rMul(rC, rQ));
}

// Equals multiplying the matrix on the left by the rotation that fn_vRotatePair applies to a
// vector's components iP and iQ.
void fn_vRotateRows(tdrReal rAngle, stMatrix *p_stM, int iP, int iQ) {
  for (int k = 0; k < 3; ++k)
    fn_vRotatePair(rAngle, fn_p_rAt(&p_stM->a_stRow[iP], k), fn_p_rAt(&p_stM->a_stRow[iQ], k));
}

// Equals multiplying on the right by the transpose of that rotation, so the same angle turns the
// opposite way from fn_vRotateRows.
void fn_vRotateColumns(tdrReal rAngle, stMatrix *p_stM, int iP, int iQ) {
  for (int k = 0; k < 3; ++k)
    fn_vRotatePair(rAngle, fn_p_rAt(&p_stM->a_stRow[k], iP), fn_p_rAt(&p_stM->a_stRow[k], iQ));
}

} // namespace

void fn_vInitMathTables() {
  for (size_t i = 0; i < C_ulSqrtTableSize; ++i) {
    g_a_lSqrtTable[i] = static_cast<int32_t>(std::sqrt(static_cast<double>(i + C_ulSqrtTableFirst)) * 65536.0);
  }
  for (size_t i = 0; i < C_ulSinTableSize; ++i) {
    // The cast truncates, so 0.5 is added to round positive values to the nearest. Entry 1 is just
    // under 8 before that and would be stored as 7. One index step is 8 raw units of a 16.16 angle
    // in radians.
    g_a_lSinTable[i] = static_cast<int32_t>(std::sin(8.0 * static_cast<double>(i) / 65536.0) * 65536.0 + 0.5);
  }
  for (int64_t k = -C_llTableHalf; k < C_llTableHalf; ++k) {
    const int64_t llX = 256 * k;
    // 2^32 / x is the 16.16 inverse of a 16.16 x: for k = 1, x is 1/256 and the entry is 16777216,
    // or 256.0. k = 0 has no inverse and holds 0.
    g_a_lInverseTable[k + C_llTableHalf] = k == 0 ? 0 : static_cast<int32_t>((int64_t{1} << 32) / llX);
  }
  for (int64_t k = -C_llTableHalf; k < C_llTableHalf; ++k) {
    const int64_t llX = 256 * k;
    // The shift loses nothing, since (256 * k)^2 / 65536 is exactly k * k.
    g_a_lSquareTable[k + C_llTableHalf] = static_cast<int32_t>((llX * llX) >> 16);
  }
}

// ---- scalar ----

int32_t fn_lAbs(int32_t lValue) { return lValue < 0 ? fn_lWrapNeg(lValue) : lValue; }

// Computes 1 + x + x^2 / 2, which is close to the exponential only near 0. For 0.5 it gives 65536
// + 32768 + 8192 = 106496, or 1.625, against about 1.649.
tdrReal fn_rExpApprox(tdrReal rX) {
  const int64_t llSquare = (static_cast<int64_t>(rX) * rX) >> 16;
  return fn_lWrapTo32(C_rOne + static_cast<int64_t>(rX) + (llSquare >> 1));
}

int32_t fn_lTableSqrt(int32_t lX) {
  // Also keeps a negative value from becoming a huge unsigned one in the cast below.
  if (lX < 2) return 0;
  return static_cast<int32_t>(fn_llRangeSqrt(static_cast<uint64_t>(lX), 0));
}

// ---- vectors ----

void fn_vScaleVector(stVector *p_stV, tdrReal rScale) { fn_vScaleVectorTo(p_stV, p_stV, rScale); }

tdrReal fn_rFastVectorLength(const stVector *p_stV) {
  const tdrReal rLimit = 64 * C_rOne;
  const bool bSmall = p_stV->x > -rLimit && p_stV->x < rLimit && p_stV->y > -rLimit && p_stV->y < rLimit &&
                      p_stV->z > -rLimit && p_stV->z < rLimit;
  // A shift of 8 gives the table index directly; 14 first divides the components by 64, and the
  // root is multiplied back by 64 at the end. (3.0, 4.0, 0) gives indices 768 and 1024, whose
  // squares add up to 1638400, or 25.0, with root 5.0. The bits shifted out are the price of the
  // speed.
  const int iShift = bSmall ? 8 : 14;
  // Widened before adding, as three 32-bit squares can exceed 32 bits.
  const int64_t llSum = static_cast<int64_t>(fn_lSquareEntry(p_stV->x >> iShift)) +
                        fn_lSquareEntry(p_stV->y >> iShift) + fn_lSquareEntry(p_stV->z >> iShift);
  const int64_t llRoot = fn_llRangeSqrt(static_cast<uint64_t>(llSum), 0);
  return fn_lWrapTo32(bSmall ? llRoot : llRoot << 6);
}

tdrReal fn_r2DLength(tdrReal rX, tdrReal rY) {
  int64_t llX = fn_llAbs(rX), llY = fn_llAbs(rY);
  const int64_t llLimit = 100 * int64_t{C_rOne};
  // Below 100.0 on both axes the sum stays under 20000.0, which fits a signed 32-bit 16.16 value.
  if (llX < llLimit && llY < llLimit) {
    return fn_lWrapTo32(fn_llRangeSqrt(static_cast<uint64_t>(((llX * llX) >> 16) + ((llY * llY) >> 16)), 0));
  }
  // Larger inputs are divided by 256 before squaring and the root is scaled back. 300.0 and 400.0
  // become 76800 and 102400, the squares add up to 250000, the root is 128000, and shifting by 8
  // gives 500.0.
  llX >>= 8;
  llY >>= 8;
  const int64_t llRoot = fn_llRangeSqrt(static_cast<uint64_t>(((llX * llX) >> 16) + ((llY * llY) >> 16)), 0);
  return fn_lWrapTo32(llRoot << 8);
}

// Returns the length from before the change. A return of 0 means the vector was replaced by an
// axis, so it is still usable as a direction.
tdrReal fn_rNormalizeVector(stVector *p_stV) {
  const tdrReal rLength = fn_rVectorLength(p_stV);
  if (rLength == 0) {
    fn_vAxisVector(p_stV);
    return 0;
  }
  fn_vDivideByLength(p_stV, rLength);
  return rLength;
}

tdrReal fn_rNormalizeVectorLarge(stVector *p_stV) {
  const tdrReal rLength = fn_rFastVectorLength(p_stV);
  if (rLength == 0) {
    fn_vAxisVector(p_stV);
    return 0;
  }
  // Up to 32.0 one table lookup replaces three divisions, at the cost of taking the length down to
  // a multiple of 1/256. Longer vectors are divided by the exact rLength.
  if (fn_llAbs(rLength) <= 32 * int64_t{C_rOne}) {
    const int64_t llInverse = fn_lTableEntry(g_a_lInverseTable, rLength >> 8);
    p_stV->x = fn_lWrapTo32((p_stV->x * llInverse) >> 16);
    p_stV->y = fn_lWrapTo32((p_stV->y * llInverse) >> 16);
    p_stV->z = fn_lWrapTo32((p_stV->z * llInverse) >> 16);
  } else {
    p_stV->x = fn_lWrapTo32(static_cast<int64_t>(p_stV->x) * 65536 / rLength);
    p_stV->y = fn_lWrapTo32(static_cast<int64_t>(p_stV->y) * 65536 / rLength);
    p_stV->z = fn_lWrapTo32(static_cast<int64_t>(p_stV->z) * 65536 / rLength);
  }
  return rLength;
}

// ---- matrices ----

void fn_vSetIdentityMatrix(stMatrix *p_stM) {
  p_stM->a_stRow[0] = {C_rOne, 0, 0};
  p_stM->a_stRow[1] = {0, C_rOne, 0};
  p_stM->a_stRow[2] = {0, 0, C_rOne};
}

// p_stOut must be neither input: its elements are written while the inputs are still being read.
void fn_vMatrixProduct(stMatrix *p_stOut, const stMatrix *p_stA, const stMatrix *p_stB) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // The three products are added at full width and rounded once, which loses less than
      // rounding each of them.
      tdxWrap xSum = 0;
      for (int k = 0; k < 3; ++k) xSum += fn_xProd(fn_rGet(&p_stA->a_stRow[r], k), fn_rGet(&p_stB->a_stRow[k], c));
      *fn_p_rAt(&p_stOut->a_stRow[r], c) = fn_rRoundWide(xSum);
    }
  }
}

void fn_vRotateVector(stVector *p_stOut, const stMatrix *p_stM, const stVector *p_stV) {
  // The copy lets p_stOut and p_stV be the same vector.
  const stVector stV = *p_stV;
  p_stOut->x = fn_rDotProduct(&p_stM->a_stRow[0], &stV);
  p_stOut->y = fn_rDotProduct(&p_stM->a_stRow[1], &stV);
  p_stOut->z = fn_rDotProduct(&p_stM->a_stRow[2], &stV);
}

void fn_vTransformPoint(stVector *p_stOut, const stMatrix *p_stM, const stVector *p_stV, const stVector *p_stT) {
  // Copied because p_stOut may be the translation itself, which fn_vRotateVector would overwrite
  // before it is added.
  const stVector stT = *p_stT;
  fn_vRotateVector(p_stOut, p_stM, p_stV);
  p_stOut->x = fn_lWrapAdd(p_stOut->x, stT.x);
  p_stOut->y = fn_lWrapAdd(p_stOut->y, stT.y);
  p_stOut->z = fn_lWrapAdd(p_stOut->z, stT.z);
}

// Multiplies by the columns instead of the rows. For an orthonormal matrix this undoes
// fn_vRotateVector, up to rounding.
void fn_vRotateVectorTransposed(stVector *p_stOut, const stMatrix *p_stM, const stVector *p_stV) {
  const stVector stV = *p_stV;
  for (int i = 0; i < 3; ++i) {
    *fn_p_rAt(p_stOut, i) = fn_rRoundWide(fn_xProd(fn_rGet(&p_stM->a_stRow[0], i), stV.x) +
                                          fn_xProd(fn_rGet(&p_stM->a_stRow[1], i), stV.y) +
                                          fn_xProd(fn_rGet(&p_stM->a_stRow[2], i), stV.z));
  }
}

void fn_vRotateMatrixRowsAboutX(tdrReal rAngle, stMatrix *p_stM) { fn_vRotateRows(rAngle, p_stM, 1, 2); }
// With the pair x and z this turns the opposite way from fn_vRotateTransformAboutAxis's matrix for
// the +y axis; the X and Z versions turn the same way as theirs.
void fn_vRotateMatrixRowsAboutY(tdrReal rAngle, stMatrix *p_stM) { fn_vRotateRows(rAngle, p_stM, 0, 2); }
void fn_vRotateMatrixRowsAboutZ(tdrReal rAngle, stMatrix *p_stM) { fn_vRotateRows(rAngle, p_stM, 0, 1); }
void fn_vRotateMatrixColumnsAboutX(tdrReal rAngle, stMatrix *p_stM) { fn_vRotateColumns(rAngle, p_stM, 1, 2); }
void fn_vRotateMatrixColumnsAboutY(tdrReal rAngle, stMatrix *p_stM) { fn_vRotateColumns(rAngle, p_stM, 0, 2); }
void fn_vRotateMatrixColumnsAboutZ(tdrReal rAngle, stMatrix *p_stM) { fn_vRotateColumns(rAngle, p_stM, 0, 1); }

// Builds the axis-angle rotation matrix and multiplies the orientation by it on the right, so
// fn_vRotateVector applies the new turn first and the old orientation after it. The axis must have
// unit length, or the result is not a pure rotation.
void fn_vRotateTransformAboutAxis(stTransform *p_stTransform, const stVector *p_stAxis, tdrReal rAngle) {
  const tdrReal rS = fn_rSin(rAngle), rC = fn_rCos(rAngle);
  const tdrReal rT = fn_lWrapSub(C_rOne, rC);
  const tdrReal rX = p_stAxis->x, rY = p_stAxis->y, rZ = p_stAxis->z;
  auto fn_rTT = [rT](tdrReal a, tdrReal b) { return fn_rMul(fn_rMul(rT, a), b); };
  stMatrix stR;
  stR.a_stRow[0] = {fn_lWrapAdd(fn_rTT(rX, rX), rC), fn_lWrapSub(fn_rTT(rX, rY), fn_rMul(rS, rZ)),
                    fn_lWrapAdd(fn_rTT(rX, rZ), fn_rMul(rS, rY))};
  stR.a_stRow[1] = {fn_lWrapAdd(fn_rTT(rX, rY), fn_rMul(rS, rZ)), fn_lWrapAdd(fn_rTT(rY, rY), rC),
                    fn_lWrapSub(fn_rTT(rY, rZ), fn_rMul(rS, rX))};
  stR.a_stRow[2] = {fn_lWrapSub(fn_rTT(rX, rZ), fn_rMul(rS, rY)), fn_lWrapAdd(fn_rTT(rY, rZ), fn_rMul(rS, rX)),
                    fn_lWrapAdd(fn_rTT(rZ, rZ), rC)};
  // fn_vMatrixProduct cannot work in place, hence the copy.
  const stMatrix stM = p_stTransform->stOrientation;
  fn_vMatrixProduct(&p_stTransform->stOrientation, &stM, &stR);
}

// Row 2 keeps its direction. Row 0 is rebuilt at right angles to rows 1 and 2, then row 1 from row
// 2 and the new row 0, so the order matters. Scaling waits until the end because the cross
// products only need to give directions.
void fn_vOrthonormalizeMatrix(stTransform *p_stTransform) {
  stMatrix *p_stM = &p_stTransform->stOrientation;
  fn_vCrossProduct(&p_stM->a_stRow[0], &p_stM->a_stRow[1], &p_stM->a_stRow[2]);
  fn_vCrossProduct(&p_stM->a_stRow[1], &p_stM->a_stRow[2], &p_stM->a_stRow[0]);
  for (stVector &stRow : p_stM->a_stRow) fn_rNormalizeVector(&stRow);
}

// ---- geometry ----

uint8_t fn_bTriangleNormal(stVector *p_stOut, const stVector *p_stP1, const stVector *p_stP2, const stVector *p_stP3) {
  stVector stE1 = fn_stSub(p_stP2, p_stP1);
  stVector stE2 = fn_stSub(p_stP3, p_stP1);
  // With unit edges the cross product depends on the angle between them and not on the triangle's
  // size, so the test below rejects slivers, large or small.
  fn_rNormalizeVectorPrecise(&stE1);
  fn_rNormalizeVectorPrecise(&stE2);
  fn_vCrossProduct(p_stOut, &stE1, &stE2);
  // 725 is about 0.011 in 16.16. A normal with all components under it is too short to give a
  // dependable direction.
  if (fn_llAbs(p_stOut->x) < 725 && fn_llAbs(p_stOut->y) < 725 && fn_llAbs(p_stOut->z) < 725) {
    *p_stOut = {0, 0, 0};
    return 0;
  }
  fn_rNormalizeVectorPrecise(p_stOut);
  return 1;
}

uint8_t fn_bFaceNormal(stVector *p_stNormal, const int16_t a_wIndex[3], const stVector *a_stVertices) {
  return fn_bTriangleNormal(p_stNormal, &a_stVertices[a_wIndex[0]], &a_stVertices[a_wIndex[1]],
                            &a_stVertices[a_wIndex[2]]);
}

static int32_t fn_lQuadNormalOf(stVector *p_stOut, stVector *p_stHalf012, stVector *p_stHalf230,
                                const stVector *const a_p_stP[4]) {
  stVector a_stCorner[4];
  int iValid = 0;
  for (int i = 0; i < 4; ++i) {
    // The corners are the triangles 012, 123, 230 and 301, all wound the same way, so on a flat
    // convex quad their normals agree.
    iValid += fn_bTriangleNormal(&a_stCorner[i], a_p_stP[i], a_p_stP[(i + 1) % 4], a_p_stP[(i + 2) % 4]);
  }
  // The halves are stored before the validity test, so they are set even when 0 is returned; a
  // degenerate half is the zero vector.
  if (p_stHalf012) *p_stHalf012 = a_stCorner[0];
  if (p_stHalf230) *p_stHalf230 = a_stCorner[2];
  // One bad corner is tolerated: three points in a line spoil only the triangle they form.
  if (iValid < 3) {
    *p_stOut = {0, 0, 0};
    return 0;
  }
  stVector stSum = {0, 0, 0};
  for (const stVector &stCorner : a_stCorner) {
    stSum.x = fn_lWrapAdd(stSum.x, stCorner.x);
    stSum.y = fn_lWrapAdd(stSum.y, stCorner.y);
    stSum.z = fn_lWrapAdd(stSum.z, stCorner.z);
  }
  // The sum is about 4.0 long for a flat convex quad with four good corners, about 3.0 with one
  // corner missing, and shorter the more the quad is bent.
  const int32_t lLength = fn_rNormalizeVectorPrecise(&stSum);
  *p_stOut = stSum;
  return lLength;
}

int32_t fn_lQuadFaceNormal(stVector *p_stNormal, stVector *p_stHalf012, stVector *p_stHalf023,
                           const int16_t a_wIndex[4], const stVector *a_stVertices) {
  const stVector *const a_p_stP[4] = {&a_stVertices[a_wIndex[0]], &a_stVertices[a_wIndex[1]],
                                      &a_stVertices[a_wIndex[2]], &a_stVertices[a_wIndex[3]]};
  return fn_lQuadNormalOf(p_stNormal, p_stHalf012, p_stHalf023, a_p_stP);
}

int32_t fn_lQuadNormal(stVector *p_stOut, const stVector *p_stP1, const stVector *p_stP2, const stVector *p_stP3,
                       const stVector *p_stP4) {
  const stVector *const a_p_stP[4] = {p_stP1, p_stP2, p_stP3, p_stP4};
  return fn_lQuadNormalOf(p_stOut, nullptr, nullptr, a_p_stP);
}

int32_t fn_lPlaneSide(const stVector *p_stA, const stVector *p_stB, const stVector *p_stC, const stVector *p_stP) {
  // Doubles are used because products of three 32-bit values would not fit in 64 bits.
  const double dUx = static_cast<double>(p_stB->x) - p_stA->x, dUy = static_cast<double>(p_stB->y) - p_stA->y,
               dUz = static_cast<double>(p_stB->z) - p_stA->z;
  const double dVx = static_cast<double>(p_stC->x) - p_stA->x, dVy = static_cast<double>(p_stC->y) - p_stA->y,
               dVz = static_cast<double>(p_stC->z) - p_stA->z;
  const double dNx = dUy * dVz - dUz * dVy, dNy = dUz * dVx - dUx * dVz, dNz = dUx * dVy - dUy * dVx;
  const double dSide =
      static_cast<double>(p_stP->x) * dNx + static_cast<double>(p_stP->y) * dNy + static_cast<double>(p_stP->z) * dNz;
  // Only a strictly positive value gives -1; zero, as from a degenerate triangle, gives 0 like the
  // negative side.
  return dSide > 0.0 ? -1 : 0;
}

// Works as an iterator: the count and both pointers move past a box before it is tested, so after
// a return of 1 another call goes on with the next box. Extents are min, max pairs.
uint8_t fn_bNextBoxContaining(int32_t *p_lCount, const tdrReal **pp_rXExtents, const tdrReal **pp_rYExtents,
                              const stVector *p_stPoint, tdrReal rMargin) {
  while (*p_lCount > 0) {
    const tdrReal *p_rX = *pp_rXExtents, *p_rY = *pp_rYExtents;
    *pp_rXExtents += 2;
    *pp_rYExtents += 2;
    --*p_lCount;
    // Widened to 64 bits so the margin cannot wrap at the ends of the range. Edges count as
    // inside: extents 0 to 10 with margin 2 accept -2 to 12.
    if (p_stPoint->x >= static_cast<int64_t>(p_rX[0]) - rMargin &&
        p_stPoint->x <= static_cast<int64_t>(p_rX[1]) + rMargin &&
        p_stPoint->y >= static_cast<int64_t>(p_rY[0]) - rMargin &&
        p_stPoint->y <= static_cast<int64_t>(p_rY[1]) + rMargin) {
      return 1;
    }
  }
  return 0;
}

// The counter moves on even for a record with no handler, and only after the call, so during
// record i it has grown by i steps. Three records with a step of 5 add 15.
void fn_vCallEachHandler(const stHandlerList *p_stList, int32_t *p_lCounter, int32_t lStep) {
  stHandlerRecord *p_stRecord = p_stList->p_stFirst;
  for (int32_t i = 0; i < p_stList->lCount; ++i, ++p_stRecord) {
    if (p_stRecord->p_fnHandler) p_stRecord->p_fnHandler(p_stRecord);
    *p_lCounter = fn_lWrapAdd(*p_lCounter, lStep);
  }
}
