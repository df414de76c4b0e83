// The steering limits' quotient bounds: deciding "the guarded quotient is at most / at least
// a bound" by one product must agree with working the quotient out, over bounds and
// quotients at and around every edge (exact multiples, one either side, signs, saturation).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "race/driver.h"

namespace {

struct stCase {
  int64_t llNum;
  int64_t llDen;
  int32_t lBound;
};

void fn_vExpectAgrees(const stCase &c) {
  const int32_t q = fn_lDiv(c.llNum, c.llDen);
  EXPECT_EQ(fn_bQuotientAtMost(c.llNum, c.llDen, c.lBound), q <= c.lBound)
      << c.llNum << " / " << c.llDen << " against " << c.lBound;
  EXPECT_EQ(fn_bQuotientAtLeast(c.llNum, c.llDen, c.lBound), q >= c.lBound)
      << c.llNum << " / " << c.llDen << " against " << c.lBound;
}

TEST(SteerLimitQuotient, EdgeCasesAgreeWithTheQuotient) {
  const std::vector<int64_t> a_llDen = {1, 2, 3, 1025, 65535, 65536, 65537, 300000, INT32_MAX};
  const std::vector<int32_t> a_lBound = {INT32_MIN, INT32_MIN + 1, -102944, -65536,        -2,       -1, 0, 1,
                                         2,         65536,         102944,  INT32_MAX - 1, INT32_MAX};
  int32_t lCount = 0;
  for (const int64_t d : a_llDen)
    for (const int32_t L : a_lBound)
      for (int64_t k : {int64_t{L} - 1, int64_t{L}, int64_t{L} + 1})
        for (int64_t r : {-d, -d + 1, int64_t{-1}, int64_t{0}, int64_t{1}, d - 1, d}) {
          // Numerators about k * d (the quotient's edges), kept within what the limits pass.
          const int64_t n = k * d + r;
          if (n > (int64_t{1} << 62) || n < -(int64_t{1} << 62)) continue;
          fn_vExpectAgrees({n, d, L});
          ++lCount;
        }
  // The saturated quotients against the extreme bounds.
  for (const int32_t L : a_lBound) {
    fn_vExpectAgrees({int64_t{INT32_MAX} * 65536, 1025, L});
    fn_vExpectAgrees({int64_t{INT32_MIN} * 65536, 1025, L});
  }
  EXPECT_GT(lCount, 2000);
}

TEST(SteerLimitQuotient, RandomSteeringQuotientsAgree) {
  // The shapes the road edges give: -b x 65536 over |a| > 1024, against limits about the lock.
  std::mt19937_64 stRng(1234567);
  std::uniform_int_distribution<int32_t> stB(INT32_MIN + 1, INT32_MAX);
  std::uniform_int_distribution<int32_t> stA(1025, INT32_MAX);
  std::uniform_int_distribution<int32_t> stSmallA(1025, 70000);
  std::uniform_int_distribution<int32_t> stL(-300000, 300000);
  for (int32_t i = 0; i < 200000; ++i) {
    const int64_t n = int64_t{stB(stRng)} * 65536;
    const int64_t d = (i & 1) ? stA(stRng) : stSmallA(stRng);
    // A third of the bounds sit at the quotient or within two of it.
    const int32_t L = (i % 3 == 0) ? fn_lSaturateTo32(int64_t{fn_lDiv(n, d)} + (i % 5) - 2) : stL(stRng);
    fn_vExpectAgrees({n, d, L});
    if (HasFailure()) break;
  }
}

} // namespace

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
