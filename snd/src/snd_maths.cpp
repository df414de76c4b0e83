// Sound fixed point (16.16) and spatialisation. The exact rounding of the fast paths is
// part of the behaviour; overflow wraps in 32 bits (done in unsigned arithmetic).
#include <cstdint>

#include "snd/src/snd_kernel.h"

// Multiplies, divides and combines 16.16 numbers and vectors, then builds volume, pitch, pan and
// front/back values for a sound relative to a microphone. The vector functions rest on the two
// multiplications, one finer and one quicker, and the spatial functions rest on the vector ones.
// Pan and front/back share one projection step and differ in the axis and the output scale. The
// two distances here are the state kept between calls: SND_fn_vSetDistanceForVolume writes them
// and SND_fn_ucDistanceToVolume reads them.
tdrReal g_rSndSaturationDistance = 3 * C_rOne;
// Length of the ramp that starts at the saturation distance, not the distance where it ends. With
// the initial values the volume starts to fall at 3.0 and reaches 0 at 11.0.
tdrReal g_rSndFadeLength = 8 * C_rOne;

namespace {
// Labels given to _snd_assert in place of a source path, next to the line number.
constexpr const char *C_szMathFile = "sndmath";
constexpr const char *C_szSpaceFile = "sndspace";

// Keeps the bit pattern, so 0xFFFFFFFF comes back as -1. The helpers compute in unsigned and end
// here because signed overflow is undefined in C++.
inline tdrReal fn_rWrap(uint32_t ul) { return static_cast<tdrReal>(ul); }
// The magnitude is unsigned so that the most negative value has one: 0x80000000 stays 0x80000000,
// where a signed negation would overflow.
inline uint32_t fn_ulAbs(tdrReal r) { return r < 0 ? 0u - static_cast<uint32_t>(r) : static_cast<uint32_t>(r); }
inline tdrReal fn_rAdd(tdrReal a, tdrReal b) { return fn_rWrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline tdrReal fn_rSub(tdrReal a, tdrReal b) { return fn_rWrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
// Keeps the low 32 bits of the product. The operands passed in this file fit in 32 bits, so the
// 64-bit product itself cannot overflow.
inline tdrReal fn_rMul32(int64_t a, int64_t b) { return fn_rWrap(static_cast<uint32_t>(static_cast<uint64_t>(a * b))); }
// Signed 32-bit division rounding towards zero; the one overflowing case wraps.
inline tdrReal fn_rDiv32(tdrReal a, tdrReal b) { return fn_rWrap(static_cast<uint32_t>(static_cast<int64_t>(a) / b)); }

// Approximates the length of a two-component vector without a square root: the larger magnitude
// plus half the smaller. For 3.0 and 4.0 it gives 4.0 + 1.5 = 5.5, where the true length is 5.0.
// The estimate runs up to about 12% high.
tdrReal fn_rPseudo(uint32_t a, uint32_t b) { return a < b ? fn_rWrap(b + (a >> 1)) : fn_rWrap(a + (b >> 1)); }

// Callers pass the sound first and the microphone second, so the result points from the microphone
// to the sound. The signs of pan, front/back and pitch depend on that order.
stVector fn_stDiff(const stVector *p_stA, const stVector *p_stB) {
  return {fn_rSub(p_stA->x, p_stB->x), fn_rSub(p_stA->y, p_stB->y), fn_rSub(p_stA->z, p_stB->z)};
}
} // namespace

// Picks one of several routes by the magnitudes of the operands, and the routes round differently.
// The order of the tests is part of the result, so merging them into one 64-bit product would
// change low bits.
extern "C" tdrReal SND_fn_rMulRealRealSnd(tdrReal rA, tdrReal rB) {
  uint32_t ulA = fn_ulAbs(rA), ulB = fn_ulAbs(rB);
  // Both magnitudes lie between 1/256 and just under 1/32. Dropping 8 bits from each operand
  // leaves the product already in 16.16, but coarsely: 1000 by 1000 gives 3 * 3 = 9, where the
  // full product would give 15. Negative operands round down first, so -1000 counts as -4.
  if (ulA >= 256 && ulA < 2048 && ulB >= 256 && ulB < 2048) return (rA >> 8) * (rB >> 8);
  // A tiny first operand keeps its bits and the other one loses 8: 100 by 2.0 gives (512 * 100) >>
  // 8 = 200. The final shift rounds down, so a small negative product ends at -1 rather than 0.
  if (ulA < 127) return static_cast<tdrReal>((static_cast<int64_t>(rB >> 8) * rA) >> 8);
  // Reached when the first operand is not tiny. If both are tiny the line above decides, so
  // swapping the operands can change the result: 100 by -1 gives -1, while -1 by 100 gives 0.
  if (ulB < 127) return static_cast<tdrReal>((static_cast<int64_t>(rA >> 8) * rB) >> 8);
  // Splits each magnitude into its 16-bit fraction and its integer part, so the product can be
  // built from 32-bit pieces.
  uint32_t ulAl = ulA & 0xFFFF, ulAh = ulA >> 16, ulBl = ulB & 0xFFFF, ulBh = ulB >> 16;
  // The fraction product gives its upper half, the cross products count in full and the integer
  // product moves up 16 bits; what passes 32 bits is lost. For 1.5 by 2.5 the terms are 0x4000 +
  // 0x10000 + 0x8000 + 0x20000 = 0x3C000, which is 3.75.
  uint32_t ulR = ((ulAl * ulBl) >> 16) + ulAl * ulBh + ulAh * ulBl + ((ulAh * ulBh) << 16);
  // The sign returns after the magnitudes are multiplied, so this route cuts towards zero, unlike
  // the shifted routes above, which round down.
  return (rA < 0) != (rB < 0) ? fn_rWrap(0u - ulR) : fn_rWrap(ulR);
}

// Drops the low 8 bits of both operands before multiplying, so the product needs no further shift.
// An operand from 0 to 255 counts as 0, and one from -255 to -1 counts as -1.
extern "C" tdrReal SND_fn_rMulRealRealQuickSnd(tdrReal rA, tdrReal rB) { return fn_rMul32(rA >> 8, rB >> 8); }

// The quotient needs 16 extra bits of scale, and the size of the dividend decides where they come
// from: all on the dividend, half on the dividend and half taken off the divisor, or applied after
// the division. The larger the dividend, the coarser the result.
extern "C" tdrReal SND_fn_rDivRealRealSnd(tdrReal rA, tdrReal rB) {
  uint32_t ulA = fn_ulAbs(rA);
  // Mend: a zero divisor gives 0 after the assertion instead of ending in a division fault.
  if (ulA < 0x8000) {
    if (rB == 0) {
      _snd_assert("r2", C_szMathFile, __LINE__);
      return 0;
    }
    // For 0.25 by 0.5 this is 16384 * 65536 / 32768 = 32768, which is 0.5.
    return fn_rDiv32(rA * 65536, rB);
  }
  // Below 128.0 the dividend has room for a factor of 256; the other 8 bits come off the divisor.
  if (ulA < 0x800000) {
    // The test is on the shifted divisor because that is what divides: values from 1 to 255 are
    // not zero but shift to zero.
    if ((rB >> 8) == 0) {
      _snd_assert("r2>>8", C_szMathFile, __LINE__);
      return 0;
    }
    // For 3.0 by 2.0 this is 196608 * 256 / 512 = 98304, which is 1.5.
    return fn_rDiv32(rA * 256, rB >> 8);
  }
  // The dividend is at least 128.0 and cannot be scaled up first, so the quotient is scaled
  // afterwards and moves in steps of 1/256. For 200.0 by 3.0, 13107200 / 768 gives 17066, or about
  // 66.664. A divisor above 0.5 in magnitude cannot shift to zero, so no zero test is needed
  // before it.
  if (fn_ulAbs(rB) > 0x8000) return fn_rMul32(fn_rDiv32(rA, rB >> 8), 256);
  if (rB == 0) {
    _snd_assert("r2", C_szMathFile, __LINE__);
    return 0;
  }
  // With a divisor of 0.5 or less in magnitude the quotient is a whole number before scaling:
  // 200.0 by 0.5 gives 400, then 400.0. Whole quotients past the 16.16 range wrap, as 200.0 by
  // 1/256 does.
  return fn_rMul32(fn_rDiv32(rA, rB), 65536);
}

// The most negative value has no positive counterpart and comes back unchanged, still negative.
extern "C" tdrReal SND_fn_rAbsRealSnd(tdrReal rA) { return fn_rWrap(fn_ulAbs(rA)); }

// Returns the squared length, with no root taken: (3.0, 4.0, 0) gives 9.0 + 16.0 = 25.0. The
// square soon leaves the 16.16 range; a single component of 182.0 already wraps to a negative
// number.
extern "C" tdrReal SND_fn_rNormeVectorSnd(const stVector *p_stV) {
  return fn_rAdd(fn_rAdd(fn_rMul32(p_stV->x >> 8, p_stV->x >> 8), fn_rMul32(p_stV->y >> 8, p_stV->y >> 8)),
                 fn_rMul32(p_stV->z >> 8, p_stV->z >> 8));
}

// Folds x and y into one length, then folds z into that: (3.0, 4.0, 2.0) gives 5.5, then 6.5. The
// folding order shows in the result, since (2.0, 3.0, 4.0) gives 6.0. Large vectors can pass the
// signed range, which is why callers here read the result as unsigned.
extern "C" tdrReal SND_fn_rPseudoNormeVectorSnd(const stVector *p_stV) {
  return fn_rPseudo(static_cast<uint32_t>(fn_rPseudo(fn_ulAbs(p_stV->x), fn_ulAbs(p_stV->y))), fn_ulAbs(p_stV->z));
}

// Dot product through the finer multiplication, so small components keep more of their value than
// in SND_fn_rPseudoScalaireNormeVectorSnd. The sum wraps like its terms.
extern "C" tdrReal SND_fn_rScalaireVectorSnd(const stVector *p_stU, const stVector *p_stV) {
  return fn_rAdd(fn_rAdd(SND_fn_rMulRealRealSnd(p_stU->x, p_stV->x), SND_fn_rMulRealRealSnd(p_stU->y, p_stV->y)),
                 SND_fn_rMulRealRealSnd(p_stU->z, p_stV->z));
}

// Dot product through the quick multiplication. Nothing is normalised here: the result is a
// projected length when one of the vectors has length 1.0.
extern "C" tdrReal SND_fn_rPseudoScalaireNormeVectorSnd(const stVector *p_stU, const stVector *p_stV) {
  return fn_rAdd(
      fn_rAdd(SND_fn_rMulRealRealQuickSnd(p_stU->x, p_stV->x), SND_fn_rMulRealRealQuickSnd(p_stU->y, p_stV->y)),
      SND_fn_rMulRealRealQuickSnd(p_stU->z, p_stV->z));
}

// Cross product U x V, so the order of the inputs sets the sign: the x axis by the y axis gives
// plus z, and the reverse gives minus z.
extern "C" void SND_fn_vProduitVectorSnd(const stVector *p_stU, const stVector *p_stV, stVector *p_stOut) {
  stVector st;
  st.x = fn_rSub(SND_fn_rMulRealRealSnd(p_stU->y, p_stV->z), SND_fn_rMulRealRealSnd(p_stU->z, p_stV->y));
  st.y = fn_rSub(SND_fn_rMulRealRealSnd(p_stU->z, p_stV->x), SND_fn_rMulRealRealSnd(p_stU->x, p_stV->z));
  st.z = fn_rSub(SND_fn_rMulRealRealSnd(p_stU->x, p_stV->y), SND_fn_rMulRealRealSnd(p_stU->y, p_stV->x));
  *p_stOut = st; // the output may be one of the inputs
}

extern "C" void SND_fn_vSetDistanceForVolume(const tdrReal *p_rSatur, const tdrReal *p_rFade) {
  // A null pointer or a zero fade leaves both stored distances as they were, so a call cannot
  // change just one of them.
  if (p_rSatur == nullptr || p_rFade == nullptr || *p_rFade == 0) return;
  g_rSndSaturationDistance = *p_rSatur;
  g_rSndFadeLength = *p_rFade;
  // A fade not longer than the saturation distance is replaced by that distance plus the smallest
  // step. For a saturation of 5.0 and a fade of 2.0, the fade becomes 327681, just above 5.0, and
  // the volume reaches 0 near 10.0.
  if (g_rSndFadeLength <= g_rSndSaturationDistance) g_rSndFadeLength = fn_rAdd(g_rSndSaturationDistance, 1);
}

extern "C" uint8_t SND_fn_ucDistanceToVolume(tdrReal rDistance) {
  // Uses 64 bits because the sum of two 16.16 distances can pass 32 bits, and a wrapped end would
  // misplace the ramp.
  int64_t llSat = g_rSndSaturationDistance, llEnd = llSat + g_rSndFadeLength;
  if (rDistance < llSat) return 127;
  if (rDistance > llEnd) return 0;
  int64_t llDiv = g_rSndFadeLength >> 8;
  // Mend: a fade shorter than 1/256 has no ramp (the division would be by zero).
  if (llDiv == 0) return 127;
  // Both lengths lose 8 bits, so their ratio is kept. With the initial distances a sound at 7.0
  // has 4.0 of 8.0 left: 1024 * 127 / 2048 = 63.
  int64_t llV = ((llEnd - rDistance) >> 8) * 127 / llDiv;
  return static_cast<uint8_t>(llV < 0 ? 0 : llV > 127 ? 127 : llV);
}

// Compares the speeds of sound and microphone along the line joining them and returns a factor
// where 1.0 means no change. A microphone moving towards the sound lowers the divisor and raises
// the pitch; a sound moving away lowers the dividend and the pitch.
extern "C" tdrReal SND_fn_rDopplerPitch(const stVector *p_stSndPos, const stVector *p_stSndSpeed,
                                        const stVector *p_stMicPos, const stVector *p_stMicSpeed) {
  stVector stD = fn_stDiff(p_stSndPos, p_stMicPos);
  // The separation is scaled down by 256 so that the products below fit. Both sides of the final
  // ratio use this same scaled vector, so the scale cancels out.
  stD = {stD.x >> 8, stD.y >> 8, stD.z >> 8};
  tdrReal rN = SND_fn_rPseudoNormeVectorSnd(&stD);
  // Without a direction, or past the limit, the pitch stays unchanged. The limit keeps the next
  // product in 32 bits: 0x400000 * 300 is 1258291200, below 2^31. It matches an estimated
  // separation of 16384.0 before scaling.
  if (rN == 0 || static_cast<uint32_t>(rN) > 0x400000) return C_rOne;
  // The direction was never brought to length 1.0, so the constant is multiplied by its length
  // instead. That puts it on the same scale as the two dot products and saves a division.
  tdrReal rK = rN * 300;
  tdrReal rS = SND_fn_rScalaireVectorSnd(p_stSndSpeed, &stD);
  tdrReal rM = SND_fn_rScalaireVectorSnd(p_stMicSpeed, &stD);
  // Take a sound 256.0 away along x, receding at 30.0, and a still microphone: the scaled length
  // is 1.0, so this divides 270.0 by 300.0 and gets 58880, about 0.898. When the microphone term
  // cancels the divisor exactly, the division asserts and returns 0.
  return SND_fn_rDivRealRealSnd(fn_rSub(rK, rS), fn_rSub(rK, rM));
}

namespace {
bool fn_bZero(const stVector *p_st) { return p_st->x == 0 && p_st->y == 0 && p_st->z == 0; }

// Shared by pan and front/back: -1 below, +1 above the ends, 0 inside with the value.
int fn_iProject(const stVector *p_stSndPos, const stVector *p_stMicPos, const stVector *p_stAxis, int64_t *p_llQ,
                int64_t *p_llP) {
  // Besides -1, 0 and 1 this returns 2 when the points are too close to give a direction. Callers
  // must handle that case before dividing by *p_llQ.
  stVector stD = fn_stDiff(p_stSndPos, p_stMicPos);
  // Passing through unsigned keeps a length of 2^31 or more positive in 64 bits; a direct
  // conversion would make it negative and upset the end tests.
  int64_t llN = static_cast<uint32_t>(SND_fn_rPseudoNormeVectorSnd(&stD));
  // Comparing this projection with the length presumes an axis of length 1.0. A longer axis pushes
  // sounds to the ends sooner, and a shorter one draws them to the middle.
  int64_t llP = SND_fn_rPseudoScalaireNormeVectorSnd(&stD, p_stAxis);
  *p_llQ = 2 * llN / 256;
  *p_llP = llP;
  // *p_llQ is twice the length with 8 bits dropped, so it is 0 for lengths under 128, which is
  // 1/512.
  if (*p_llQ == 0) return 2;
  // The estimated length can exceed the true one, so a sound lying along a slanted axis may miss
  // the ends. For a separation of (3.0, 4.0, 0) and an axis of (0.6, 0.8, 0) the length is 5.5 and
  // the projection just under 5.0, which gives a pan of 121, not 128.
  if (llP <= -llN) return -1;
  if (llP >= llN) return 1;
  return 0;
}
} // namespace

// Returns 0 to 128 with 64 as the centre, rising towards the side the tangent points to. The
// normal is checked but takes no part in the value.
extern "C" uint8_t SND_fn_ucPositionToPan(const stVector *p_stSndPos, const stVector *p_stMicPos,
                                          const stVector *p_stMicNor, const stVector *p_stMicTan) {
  if (fn_bZero(p_stMicNor)) _snd_assert("(mic_nor->x!=0)||(mic_nor->y!=0)||(mic_nor->z!=0)", C_szSpaceFile, __LINE__);
  if (fn_bZero(p_stMicTan)) _snd_assert("(mic_tan->x!=0)||(mic_tan->y!=0)||(mic_tan->z!=0)", C_szSpaceFile, __LINE__);
  int64_t llQ, llP;
  switch (fn_iProject(p_stSndPos, p_stMicPos, p_stMicTan, &llQ, &llP)) {
  // A sound at the microphone has no side, so it goes to the centre.
  case 2: return 64;
  case -1: return 0;
  case 1: return 128;
  default: break;
  }
  // The divisor stands for twice the length, so the ratio runs from -1/2 to 1/2 and the product
  // from -64 to 64. For a separation of (3.0, 4.0, 0) and a tangent along x, 768 * 128 / 2816 =
  // 34, and the pan is 98.
  int64_t llPan = (llP / 256) * 128 / llQ + 64;
  return static_cast<uint8_t>(llPan < 0 ? 0 : llPan > 128 ? 128 : llPan);
}

// Returns 0 for a sound along the microphone's normal, 127 for one directly opposite and 63 for
// one level with the microphone. It is the pan calculation with another axis, a reversed sign and
// a range of 127.
extern "C" uint8_t SND_fn_ucPositionToDolby(const stVector *p_stSndPos, const stVector *p_stMicPos,
                                            const stVector *p_stMicNor) {
  if (fn_bZero(p_stMicNor)) _snd_assert("(mic_nor->x!=0)||(mic_nor->y!=0)||(mic_nor->z!=0)", C_szSpaceFile, __LINE__);
  int64_t llQ, llP;
  switch (fn_iProject(p_stSndPos, p_stMicPos, p_stMicNor, &llQ, &llP)) {
  case 2: return 63;
  // The ramp below ends at 126 because its division cuts towards zero, so 127 comes from this
  // case.
  case -1: return 127;
  case 1: return 0;
  default: break;
  }
  // The negative factor makes sounds ahead count down. For a separation of (3.0, 4.0, 0) and a
  // normal along y, 1024 * -127 / 2816 = -46, and the result is 17.
  int64_t llV = (llP / 256) * -127 / llQ + 63;
  return static_cast<uint8_t>(llV < 0 ? 0 : llV > 127 ? 127 : llV);
}
