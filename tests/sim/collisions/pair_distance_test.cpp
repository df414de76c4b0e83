// The neighbour pass's pair distance works each root entry out instead of reading the root
// table; it must give the table length fn_rVectorLength to the bit, over every entry of the
// table and over vectors of every size the pass and a wider caller can meet.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "core/maths.h"
#include "sim/collide_pass.h"

namespace {

TEST(PairDistance, EveryRootEntryIsTheTables) {
  fn_vInitMathTables();
  for (uint64_t i = C_ulSqrtTableFirst; i < C_ulSqrtTableFirst + C_ulSqrtTableSize; ++i) {
    // With the entry's own index the range root reads the entry unshifted (j = 6).
    ASSERT_EQ(fn_llRangeSqrtComputed(i, 0), maths_detail::fn_llRangeSqrt(i, 0)) << i;
    ASSERT_EQ(fn_llRangeSqrtComputed(i << 10, 3), maths_detail::fn_llRangeSqrt(i << 10, 3)) << i;
  }
}

TEST(PairDistance, AgreesWithTheTableLength) {
  fn_vInitMathTables();
  std::mt19937_64 stRng(20261218);
  // Components up to each power of two: the near pairs (within about 113 m Manhattan), the
  // whole 16.16 range (the rounding to 2^31 and the second, coarser path) and tiny ones.
  for (int32_t lBits = 0; lBits <= 31; ++lBits) {
    const int64_t llMax = (int64_t{1} << lBits) - 1;
    std::uniform_int_distribution<int64_t> stC(-llMax - (lBits == 31 ? 1 : 0), llMax);
    for (int32_t k = 0; k < 20000; ++k) {
      const stVector v = {static_cast<int32_t>(stC(stRng)), static_cast<int32_t>(stC(stRng)),
                          static_cast<int32_t>(stC(stRng))};
      ASSERT_EQ(fn_rPairDistance(&v), fn_rVectorLength(&v)) << v.x << " " << v.y << " " << v.z;
    }
  }
  const int32_t a_lEdge[] = {0, 1, -1, 2, 0xFFFF, 0x8000, 0x10000, 7414552, -7414552, INT32_MAX, INT32_MIN};
  for (const int32_t x : a_lEdge)
    for (const int32_t y : a_lEdge)
      for (const int32_t z : a_lEdge) {
        const stVector v = {x, y, z};
        ASSERT_EQ(fn_rPairDistance(&v), fn_rVectorLength(&v)) << x << " " << y << " " << z;
      }
}

} // namespace
