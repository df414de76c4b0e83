// Small vector helpers shared by the physics modules: 16.16 products floored, sums
// kept in 64 bits and saturated so that an extreme value never wraps.
#pragma once
#include <cstdint>

#include "core/maths.h"

inline tdrReal fn_rSat(int64_t ll) { return fn_lSaturateTo32(ll); }
inline stVector fn_stAdd(const stVector &a, const stVector &b) {
  return {fn_rSat(int64_t{a.x} + b.x), fn_rSat(int64_t{a.y} + b.y), fn_rSat(int64_t{a.z} + b.z)};
}
inline stVector fn_stSub(const stVector &a, const stVector &b) {
  return {fn_rSat(int64_t{a.x} - b.x), fn_rSat(int64_t{a.y} - b.y), fn_rSat(int64_t{a.z} - b.z)};
}
// s x v as 16.16 products (s 16.16, or an integer force with v a unit vector).
inline stVector fn_stScale(const stVector &v, int32_t s) {
  return {fn_rSat((int64_t{v.x} * s) >> 16), fn_rSat((int64_t{v.y} * s) >> 16), fn_rSat((int64_t{v.z} * s) >> 16)};
}
inline tdrReal fn_rDot(const stVector &a, const stVector &b) {
  return fn_rSat((int64_t{a.x} * b.x + int64_t{a.y} * b.y + int64_t{a.z} * b.z) >> 16);
}
inline stVector fn_stCross(const stVector &a, const stVector &b) {
  return {fn_rSat((int64_t{a.y} * b.z - int64_t{a.z} * b.y) >> 16),
          fn_rSat((int64_t{a.z} * b.x - int64_t{a.x} * b.z) >> 16),
          fn_rSat((int64_t{a.x} * b.y - int64_t{a.y} * b.x) >> 16)};
}
inline bool fn_bIsZero(const stVector &v) { return v.x == 0 && v.y == 0 && v.z == 0; }
// Normalises in place unless the vector is null (which would be fatal); false then.
inline bool fn_bNormalizeSafe(stVector *p_stV) {
  if (fn_bIsZero(*p_stV)) return false;
  fn_rNormalizeVectorPrecise(p_stV);
  return true;
}
// A body-frame offset taken to world axes: l.x row0 + l.y row1 + l.z row2.
inline stVector fn_stLocalToWorld(const stMatrix &o, const stVector &l) {
  return fn_stAdd(fn_stAdd(fn_stScale(o.a_stRow[0], l.x), fn_stScale(o.a_stRow[1], l.y)),
                  fn_stScale(o.a_stRow[2], l.z));
}
