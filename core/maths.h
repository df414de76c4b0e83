// 16.16 fixed-point maths: reals, vectors, matrices, transforms, the lookup
// tables, and the helpers every module uses for products, quotients, wrapping
// arithmetic and float-to-integer conversions.
// Two rounding styles are part of the contract: the vector and matrix kernels
// round each result once to the nearest real (ties to even) from the exact sum;
// the scalar functions, rotations and normalisations floor their products.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

typedef int32_t tdrReal; // value x 65536

constexpr tdrReal C_rOne = 0x10000;
constexpr tdrReal C_rPi = 205887;
constexpr tdrReal C_rHalfPi = 102944; // offset from sine to cosine
constexpr tdrReal C_rTwoPi = 411775;  // not twice C_rPi

struct stVector {
  tdrReal x, y, z;
};
// Row-major; row i holds axis i of the frame. M v = the three row-by-vector dot products.
struct stMatrix {
  stVector a_stRow[3];
};
struct stTransform {
  stVector stPosition;
  stMatrix stOrientation;
};

constexpr size_t C_ulSinTableSize = 12869;
constexpr size_t C_ulSqrtTableFirst = 8192;
constexpr size_t C_ulSqrtTableSize = 24576;   // indices 8192..32767
constexpr size_t C_ulSquareTableSize = 32768; // indices -16384..16383 (x / 256)
extern tdrReal g_a_lSinTable[C_ulSinTableSize];
extern int32_t g_a_lSqrtTable[C_ulSqrtTableSize];      // entry i - 8192
extern int32_t g_a_lSquareTable[C_ulSquareTableSize];  // entry k + 16384
extern int32_t g_a_lInverseTable[C_ulSquareTableSize]; // entry k + 16384

// Builds the square-root, sine, reciprocal and square tables, in that order.
void fn_vInitMathTables();

// ---- helpers for the whole game ----

// Wrapping arithmetic, where a value is meant to wrap modulo 2^32.
constexpr int32_t fn_lWrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t fn_lWrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t fn_lWrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t fn_lWrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
constexpr int32_t fn_lWrapShl(int32_t a, unsigned uShift) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) << (uShift & 31));
}
// Low 32 bits of a 64-bit value.
constexpr int32_t fn_lWrapTo32(int64_t ll) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ll)));
}

// 16.16 product, exact in 64 bits, floored (arithmetic shift), low 32 bits kept.
constexpr tdrReal fn_rMul(tdrReal a, tdrReal b) { return fn_lWrapTo32((static_cast<int64_t>(a) * b) >> 16); }
// A 64-bit sum of exact products (scale 2^32) rounded once to the nearest real, ties to even.
constexpr tdrReal fn_rRoundProducts(int64_t llSum) {
  const int64_t llFloor = llSum >> 16;
  const int64_t llRest = llSum & 0xFFFF;
  int64_t llResult = llFloor;
  if (llRest > 0x8000 || (llRest == 0x8000 && (llFloor & 1))) llResult = llFloor + 1;
  return fn_lWrapTo32(llResult);
}
// 16.16 product rounded to the nearest real.
constexpr tdrReal fn_rMulRound(tdrReal a, tdrReal b) { return fn_rRoundProducts(static_cast<int64_t>(a) * b); }

namespace maths_detail {
// The limit a value beyond 32 bits saturates to, out of line: the callers keep one
// comparison and a branch that is taken only on saturation.
[[gnu::cold, gnu::noinline]] constexpr int32_t fn_lSaturatedLimit(int64_t ll) { return ll < 0 ? INT32_MIN : INT32_MAX; }
} // namespace maths_detail
// Saturates a 64-bit value into 32 bits.
constexpr int32_t fn_lSaturateTo32(int64_t ll) {
  // A value that fits (nearly always) costs one comparison.
  const int32_t l = static_cast<int32_t>(ll);
  if (__builtin_expect(l == ll, 1)) return l;
  return maths_detail::fn_lSaturatedLimit(ll);
}
// Guarded quotients, truncated toward zero. A zero divisor (a value from data)
// gives the saturated value of the dividend's sign (0 for 0); a quotient that
// does not fit saturates.
constexpr int32_t fn_lDiv(int64_t llNum, int64_t llDen) {
  if (llDen == 0) return llNum > 0 ? INT32_MAX : (llNum < 0 ? INT32_MIN : 0);
  if (llDen == -1) return fn_lSaturateTo32(llNum == INT64_MIN ? INT64_MAX : -llNum);
  return fn_lSaturateTo32(llNum / llDen);
}
// 16.16 quotient a / b: (a x 65536) / b truncated toward zero, guarded as fn_lDiv.
constexpr tdrReal fn_rDiv(tdrReal a, tdrReal b) { return fn_lDiv(static_cast<int64_t>(a) * 65536, b); }

// Float to integer: truncation toward zero, saturating at the type's limits, NaN gives 0.
template <class T> constexpr T fn_tSaturateCast(double d) {
  static_assert(std::is_integral_v<T>);
  if (d != d) return 0;
  if (d <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  // max() of 64-bit types is not exact as a double: compare against 2^(bits).
  constexpr double dLimit = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
  if (d >= dLimit) return std::numeric_limits<T>::max();
  return static_cast<T>(d);
}
constexpr int32_t fn_lSaturateToLong(double d) { return fn_tSaturateCast<int32_t>(d); }
// A floating value to a 16.16 real (truncated, saturated, NaN gives 0).
constexpr tdrReal fn_rFromFloat(double d) { return fn_tSaturateCast<int32_t>(d * 65536.0); }
constexpr double fn_dFromReal(tdrReal r) { return r / 65536.0; }

// ---- inline kernels ----
// The hot vector helpers are defined here so that every caller inlines them; their
// results are those of the out-of-line forms to the bit.
namespace maths_detail {
// Exact sums of up to three products can pass 2^63; they are rounded once to the
// nearest real (ties to even) and the low 32 bits kept. Those bits come from bits 0-47
// of the sum alone (the rounding reads bits 0-16, its carry only runs upwards), so the
// sums are kept modulo 2^64 (tdxWrap, unsigned: wrapping is defined) and give the
// rounded real of the exact sum to the bit.
typedef uint64_t tdxWrap;
inline tdrReal fn_rRoundWide(tdxWrap xSum) { return fn_rRoundProducts(static_cast<int64_t>(xSum)); }
inline tdxWrap fn_xProd(int32_t a, int32_t b) { return static_cast<uint64_t>(static_cast<int64_t>(a) * b); }
inline int64_t fn_llAbs(int32_t l) { return l < 0 ? -static_cast<int64_t>(l) : l; }
inline int fn_iHighestBit(uint64_t ullX) { return 63 - __builtin_clzll(ullX); }

// The range-scaled table root: ullX is shifted by an even amount into
// [8192, 32768), the entry is shifted right by half that amount plus 8, less
// iShiftReduce (a negative result shift is a shift to the left).
inline int64_t fn_llRangeSqrt(uint64_t ullX, int iShiftReduce) {
  if (ullX < 2) return 0;
  const int iJ = (fn_iHighestBit(ullX) - 1) / 2; // x in [2^(2j+1), 2^(2j+3))
  const int iIndexShift = 12 - 2 * iJ;           // left when positive
  const uint64_t ullIndex = iIndexShift >= 0 ? ullX << iIndexShift : ullX >> -iIndexShift;
  const int64_t llEntry = g_a_lSqrtTable[ullIndex - C_ulSqrtTableFirst];
  const int iResultShift = 14 - iJ - iShiftReduce;
  return iResultShift >= 0 ? llEntry >> iResultShift
                           : static_cast<int64_t>(static_cast<uint64_t>(llEntry) << -iResultShift);
}

// v = floor(v * (2^32 / L) / 65536), the final scaling of the normalisations.
inline void fn_vDivideByLength(stVector *p_stV, int32_t lLength) {
  const int64_t llInverse = (int64_t{1} << 32) / lLength;
  p_stV->x = fn_lWrapTo32((p_stV->x * llInverse) >> 16);
  p_stV->y = fn_lWrapTo32((p_stV->y * llInverse) >> 16);
  p_stV->z = fn_lWrapTo32((p_stV->z * llInverse) >> 16);
}

// The fatal error of a zero vector given to the precise normalisation (never returns).
[[noreturn]] void fn_vZeroVectorFatal();
} // namespace maths_detail

// ---- scalar operations ----
namespace maths_detail {
// The sine of an angle already reduced to (-2 pi, 2 pi) by whole turns of 411775.
inline tdrReal fn_rSinOfRemainder(int64_t llA) {
  // Folding into [-pi, pi].
  if (llA > C_rPi) llA -= C_rTwoPi;
  if (llA < -C_rPi) llA += C_rTwoPi;
  const int64_t llM = llA < 0 ? -llA : llA;
  const int32_t lValue = llM <= C_rHalfPi ? g_a_lSinTable[(llM + 4) >> 3] : g_a_lSinTable[(C_rPi - llM + 4) >> 3];
  return llA < 0 ? -lValue : lValue;
}
} // namespace maths_detail
inline tdrReal fn_rSin(tdrReal rAngle) { return maths_detail::fn_rSinOfRemainder(rAngle % C_rTwoPi); }
inline tdrReal fn_rCos(tdrReal rAngle) {
  // The sum is folded the same way, so it may pass 2^31 without harm.
  const int64_t llA = (static_cast<int64_t>(rAngle) + C_rHalfPi) % C_rTwoPi;
  return fn_rSin(static_cast<tdrReal>(llA));
}
// fn_rSin and fn_rCos of one angle, to the bit, from one remainder. With r = a % 2pi
// (truncated, so in [0, 2pi) for a >= 0 and in (-2pi, 0] for a < 0), fn_rCos's remainder of
// a + pi/2 is r + pi/2 less a turn where that passes its range: [0, 2pi) when a + pi/2 >= 0
// (where a < 0, a itself is r), (-2pi, 0] otherwise. fn_rSin's remainder of that value,
// already in (-2pi, 2pi), is the value itself.
inline void fn_vSinCos(tdrReal rAngle, tdrReal *p_rSin, tdrReal *p_rCos) {
  const int64_t llR = rAngle % C_rTwoPi;
  int64_t llC = llR + C_rHalfPi;
  if (static_cast<int64_t>(rAngle) + C_rHalfPi >= 0) {
    if (llC >= C_rTwoPi) llC -= C_rTwoPi;
  } else if (llC > 0) {
    llC -= C_rTwoPi;
  }
  *p_rSin = maths_detail::fn_rSinOfRemainder(llR);
  *p_rCos = maths_detail::fn_rSinOfRemainder(llC);
}
int32_t fn_lAbs(int32_t lValue);
// 1 + x + x^2/2, x^2 floored, the halving an arithmetic shift.
tdrReal fn_rExpApprox(tdrReal rX);
// 16.16 square root of the non-negative real x (below 2^31) through the table; 0 below 2.
int32_t fn_lTableSqrt(int32_t lX);

// ---- vector operations (the output may not be an input unless stated) ----
inline tdrReal fn_rDotProduct(const stVector *p_stA, const stVector *p_stB) {
  using namespace maths_detail;
  return fn_rRoundWide(fn_xProd(p_stA->x, p_stB->x) + fn_xProd(p_stA->y, p_stB->y) + fn_xProd(p_stA->z, p_stB->z));
}
inline void fn_vCrossProduct(stVector *p_stOut, const stVector *p_stA, const stVector *p_stB) {
  using namespace maths_detail;
  p_stOut->x = fn_rRoundWide(fn_xProd(p_stA->y, p_stB->z) - fn_xProd(p_stA->z, p_stB->y));
  p_stOut->y = fn_rRoundWide(fn_xProd(p_stA->z, p_stB->x) - fn_xProd(p_stA->x, p_stB->z));
  p_stOut->z = fn_rRoundWide(fn_xProd(p_stA->x, p_stB->y) - fn_xProd(p_stA->y, p_stB->x));
}
void fn_vScaleVector(stVector *p_stV, tdrReal rScale); // in place
inline void fn_vScaleVectorTo(stVector *p_stOut, const stVector *p_stV, tdrReal rScale) {
  using namespace maths_detail;
  const stVector stV = *p_stV;
  p_stOut->x = fn_rRoundWide(fn_xProd(stV.x, rScale));
  p_stOut->y = fn_rRoundWide(fn_xProd(stV.y, rScale));
  p_stOut->z = fn_rRoundWide(fn_xProd(stV.z, rScale));
}
inline tdrReal fn_rVectorLength(const stVector *p_stV) {
  using namespace maths_detail;
  // Each square is at most 2^62, so the sum of three (at most 3 x 2^62) is exact in 64
  // unsigned bits, and so is its rounded real.
  const uint64_t ullSum = fn_xProd(p_stV->x, p_stV->x) + fn_xProd(p_stV->y, p_stV->y) + fn_xProd(p_stV->z, p_stV->z);
  const int64_t llRest = static_cast<int64_t>(ullSum & 0xFFFF);
  uint64_t ullS = ullSum >> 16;
  if (llRest > 0x8000 || (llRest == 0x8000 && (ullS & 1))) ++ullS;
  if (ullS < (uint64_t{1} << 31)) return fn_lWrapTo32(fn_llRangeSqrt(ullS, 0));
  uint64_t ullS2 = ullS >> 16;
  const uint64_t ullRest2 = ullS & 0xFFFF;
  if (ullRest2 > 0x8000 || (ullRest2 == 0x8000 && (ullS2 & 1))) ++ullS2;
  return fn_lWrapTo32(fn_llRangeSqrt(ullS2, 8));
}
// Components strictly within +-4096.0; the low 8 (or 14) bits are ignored.
tdrReal fn_rFastVectorLength(const stVector *p_stV);
tdrReal fn_r2DLength(tdrReal rX, tdrReal rY);
// Each normalises v in place and returns the length.
tdrReal fn_rNormalizeVector(stVector *p_stV);
tdrReal fn_rNormalizeVectorLarge(stVector *p_stV);
// A zero vector is the fatal error "3D"/"NORM".
inline tdrReal fn_rNormalizeVectorPrecise(stVector *p_stV) {
  using namespace maths_detail;
  if (p_stV->x == 0 && p_stV->y == 0 && p_stV->z == 0) fn_vZeroVectorFatal();
  int iCount = 0;
  while (fn_llAbs(p_stV->x) <= 8192 && fn_llAbs(p_stV->y) <= 8192 && fn_llAbs(p_stV->z) <= 8192) {
    p_stV->x *= 256;
    p_stV->y *= 256;
    p_stV->z *= 256;
    iCount -= 8;
  }
  const int64_t llLimit = 64 * int64_t{C_rOne};
  while (fn_llAbs(p_stV->x) > llLimit || fn_llAbs(p_stV->y) > llLimit || fn_llAbs(p_stV->z) > llLimit) {
    p_stV->x >>= 8;
    p_stV->y >>= 8;
    p_stV->z >>= 8;
    iCount += 8;
  }
  const tdrReal rLength = fn_rVectorLength(p_stV);
  fn_vDivideByLength(p_stV, rLength);
  return iCount < 0 ? rLength >> -iCount : fn_lWrapShl(rLength, static_cast<unsigned>(iCount));
}
// out = v - (v.n) n for a unit vector n.
inline void fn_vRemoveVectorComponent(const stVector *p_stV, const stVector *p_stN, stVector *p_stOut) {
  const tdrReal rDot = fn_rDotProduct(p_stV, p_stN);
  stVector stScaled;
  fn_vScaleVectorTo(&stScaled, p_stN, rDot);
  *p_stOut = {fn_lWrapSub(p_stV->x, stScaled.x), fn_lWrapSub(p_stV->y, stScaled.y), fn_lWrapSub(p_stV->z, stScaled.z)};
}

// ---- matrices and transforms ----
void fn_vMatrixProduct(stMatrix *p_stOut, const stMatrix *p_stA, const stMatrix *p_stB);
void fn_vTransformPoint(stVector *p_stOut, const stMatrix *p_stM, const stVector *p_stV, const stVector *p_stT);
void fn_vRotateVector(stVector *p_stOut, const stMatrix *p_stM, const stVector *p_stV);
void fn_vRotateVectorTransposed(stVector *p_stOut, const stMatrix *p_stM, const stVector *p_stV);
// In-place plane rotations: P' = c P - s Q, Q' = s P + c Q, products floored.
void fn_vRotateMatrixRowsAboutX(tdrReal rAngle, stMatrix *p_stM);
void fn_vRotateMatrixRowsAboutY(tdrReal rAngle, stMatrix *p_stM);
void fn_vRotateMatrixRowsAboutZ(tdrReal rAngle, stMatrix *p_stM);
void fn_vRotateMatrixColumnsAboutX(tdrReal rAngle, stMatrix *p_stM);
void fn_vRotateMatrixColumnsAboutY(tdrReal rAngle, stMatrix *p_stM);
void fn_vRotateMatrixColumnsAboutZ(tdrReal rAngle, stMatrix *p_stM);
// The matrix becomes M x R(axis, angle); the position is kept.
void fn_vRotateTransformAboutAxis(stTransform *p_stTransform, const stVector *p_stAxis, tdrReal rAngle);
void fn_vOrthonormalizeMatrix(stTransform *p_stTransform);
void fn_vSetIdentityMatrix(stMatrix *p_stM);

// ---- geometry ----
// 1 when a normal was found; a degenerate face gives 0 and a zero vector.
// Two coincident vertices are the fatal error "3D"/"NORM".
uint8_t fn_bTriangleNormal(stVector *p_stOut, const stVector *p_stP1, const stVector *p_stP2, const stVector *p_stP3);
// Face normals from 16-bit vertex indices into a_stVertices. The face records
// belong to the circuit model; they pass their normal field(s) and indices.
uint8_t fn_bFaceNormal(stVector *p_stNormal, const int16_t a_wIndex[3], const stVector *a_stVertices);
// Normal of a quadrilateral (0, or the length of the sum before normalisation);
// p_stHalf012 and p_stHalf023 receive the normals of the halves (0,1,2) and (2,3,0).
int32_t fn_lQuadFaceNormal(stVector *p_stNormal, stVector *p_stHalf012, stVector *p_stHalf023,
                           const int16_t a_wIndex[4], const stVector *a_stVertices);
int32_t fn_lQuadNormal(stVector *p_stOut, const stVector *p_stP1, const stVector *p_stP2, const stVector *p_stP3,
                       const stVector *p_stP4);
// 0 when the face lies entirely outside the square centre +- half size (components 0, 1), else 1.
// Inline: the contact searches test every face of a sector with it.
namespace maths_detail {
inline uint8_t fn_bTouchesSquare(tdrReal rHalfSize, const stVector *p_stCentre, const int16_t *a_wIndex, int iCount,
                                 const stVector *a_stVertices) {
  const int64_t llMinX = static_cast<int64_t>(p_stCentre->x) - rHalfSize;
  const int64_t llMaxX = static_cast<int64_t>(p_stCentre->x) + rHalfSize;
  const int64_t llMinY = static_cast<int64_t>(p_stCentre->y) - rHalfSize;
  const int64_t llMaxY = static_cast<int64_t>(p_stCentre->y) + rHalfSize;
  // All the corners lie on one side of the square when the nearest of them does.
  tdrReal rLowX = a_stVertices[a_wIndex[0]].x, rHighX = rLowX;
  tdrReal rLowY = a_stVertices[a_wIndex[0]].y, rHighY = rLowY;
  for (int i = 1; i < iCount; ++i) {
    const stVector &stV = a_stVertices[a_wIndex[i]];
    rLowX = stV.x < rLowX ? stV.x : rLowX;
    rHighX = stV.x > rHighX ? stV.x : rHighX;
    rLowY = stV.y < rLowY ? stV.y : rLowY;
    rHighY = stV.y > rHighY ? stV.y : rHighY;
  }
  return (rLowX > llMaxX || rHighX < llMinX || rLowY > llMaxY || rHighY < llMinY) ? 0 : 1;
}
} // namespace maths_detail
inline uint8_t fn_bQuadTouchesSquare(tdrReal rHalfSize, const stVector *p_stCentre, const int16_t a_wIndex[4],
                                     const stVector *a_stVertices) {
  return maths_detail::fn_bTouchesSquare(rHalfSize, p_stCentre, a_wIndex, 4, a_stVertices);
}
inline uint8_t fn_bTriangleTouchesSquare(tdrReal rHalfSize, const stVector *p_stCentre, const int16_t a_wIndex[3],
                                         const stVector *a_stVertices) {
  return maths_detail::fn_bTouchesSquare(rHalfSize, p_stCentre, a_wIndex, 3, a_stVertices);
}
// Negative when p . ((b - a) x (c - a)) > 0 (floating point), else 0.
int32_t fn_lPlaneSide(const stVector *p_stA, const stVector *p_stB, const stVector *p_stC, const stVector *p_stP);

// Resumable scan of two parallel lists of [min, max] pairs (x and y extents of a
// row of boxes): non-zero at the first box whose extents widened by the margin
// contain the point's x and y, after moving both lists past it and storing the
// number of boxes left behind it in *p_lCount; 0 when no box is left.
uint8_t fn_bNextBoxContaining(int32_t *p_lCount, const tdrReal **pp_rXExtents, const tdrReal **pp_rYExtents,
                              const stVector *p_stPoint, tdrReal rMargin);

// A list of 64-byte records, each with its handler in its last word.
struct stHandlerRecord;
typedef void (*tdpfnRecordHandler)(stHandlerRecord *p_stRecord);
struct stHandlerRecord {
  uint8_t a_ucData[64 - sizeof(tdpfnRecordHandler)];
  tdpfnRecordHandler p_fnHandler;
};
static_assert(sizeof(stHandlerRecord) == 64);
struct stHandlerList {
  stHandlerRecord *p_stFirst;
  int32_t lCount;
};
// Calls each record's handler in order, adding lStep to *p_lCounter after each call.
void fn_vCallEachHandler(const stHandlerList *p_stList, int32_t *p_lCounter, int32_t lStep);
