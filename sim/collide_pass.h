// The distance the neighbour pass keeps for every near pair of cars.
#pragma once
#include <cmath>
#include <cstdint>

#include "core/maths.h"

// fn_rVectorLength(p_stV) with each root entry worked out as the root table is filled,
// trunc(sqrt(i) x 65536), instead of read from the table: the pass measures every near pair
// at every step, and the table's reads, spread over its 96 KB, missed the first-level cache.
inline int64_t fn_llRangeSqrtComputed(uint64_t ullX, int iShiftReduce) {
  using namespace maths_detail;
  if (ullX < 2) return 0;
  const int iJ = (fn_iHighestBit(ullX) - 1) / 2;
  const int iIndexShift = 12 - 2 * iJ;
  const uint64_t ullIndex = iIndexShift >= 0 ? ullX << iIndexShift : ullX >> -iIndexShift;
  const int64_t llEntry = static_cast<int32_t>(std::sqrt(static_cast<double>(ullIndex)) * 65536.0);
  const int iResultShift = 14 - iJ - iShiftReduce;
  return iResultShift >= 0 ? llEntry >> iResultShift
                           : static_cast<int64_t>(static_cast<uint64_t>(llEntry) << -iResultShift);
}
inline tdrReal fn_rPairDistance(const stVector *p_stV) {
  using namespace maths_detail;
  const uint64_t ullSum = fn_xProd(p_stV->x, p_stV->x) + fn_xProd(p_stV->y, p_stV->y) + fn_xProd(p_stV->z, p_stV->z);
  const int64_t llRest = static_cast<int64_t>(ullSum & 0xFFFF);
  uint64_t ullS = ullSum >> 16;
  if (llRest > 0x8000 || (llRest == 0x8000 && (ullS & 1))) ++ullS;
  if (ullS < (uint64_t{1} << 31)) return fn_lWrapTo32(fn_llRangeSqrtComputed(ullS, 0));
  uint64_t ullS2 = ullS >> 16;
  const uint64_t ullRest2 = ullS & 0xFFFF;
  if (ullRest2 > 0x8000 || (ullRest2 == 0x8000 && (ullS2 & 1))) ++ullS2;
  return fn_lWrapTo32(fn_llRangeSqrtComputed(ullS2, 8));
}
