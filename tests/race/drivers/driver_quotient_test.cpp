// The neighbour directions' quotient through a reciprocal must be the guarded quotient
// fn_lDiv to the bit: at, above and below the divisor's multiples, both signs, and random.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "race/driver.h"

namespace {

void fn_vExpectReciprocalQuotient(int64_t llNum, int64_t llDen) {
  ASSERT_EQ(fn_lDivByReciprocal(llNum, llDen, 1.0 / static_cast<double>(llDen)), fn_lDiv(llNum, llDen))
      << llNum << " / " << llDen;
}

TEST(NeighbourDirectionQuotient, ReciprocalQuotientIsTheGuardedQuotient) {
  // Numerators at, one above and one below the multiples of the divisor, both signs, over
  // divisors from the smallest distance divided to the largest; then random components.
  const int64_t a_llDen[] = {1024, 1025, 3000, 65535, 65536, 65537, 99991, 1 << 20, 7414552, INT32_MAX - 1, INT32_MAX};
  const int64_t a_llQuotient[] = {0, 1, 2, 3, 65535, 65536, 65537, 1 << 20, INT32_MAX, int64_t{1} << 36};
  for (const int64_t d : a_llDen)
    for (const int64_t q : a_llQuotient)
      for (const int64_t r : {int64_t{-1}, int64_t{0}, int64_t{1}, d - 1, d / 2})
        for (const int64_t s : {int64_t{1}, int64_t{-1}}) {
          if (q > (int64_t{1} << 47) / d) continue;
          const int64_t n = s * (q * d + r);
          if (n > (int64_t{1} << 47) || n < -(int64_t{1} << 47)) continue;
          fn_vExpectReciprocalQuotient(n, d);
        }
  std::mt19937_64 stRng(42);
  std::uniform_int_distribution<int32_t> stComponent(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int32_t> stDen(1024, INT32_MAX);
  std::uniform_int_distribution<int32_t> stNearDen(1024, 30 * 65536);
  for (int32_t i = 0; i < 300000 && !HasFailure(); ++i) {
    const int32_t lC = stComponent(stRng);
    const int64_t d = (i & 1) ? stDen(stRng) : stNearDen(stRng);
    // Half the components no longer than the distance, as a direction's are.
    const int64_t n = int64_t{(i & 2) ? lC : static_cast<int32_t>(lC % d)} * 65536;
    fn_vExpectReciprocalQuotient(n, d);
  }
}

} // namespace
