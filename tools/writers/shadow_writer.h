// Writer of a circuit's shadow file: the baked intensity byte of every vertex of each
// sector's ground object, as text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/maths.h"

struct stWrtShadowVertex {
  stVector stPosition;
  int32_t lByte;
};
// One list per sector, in sector order.
bool WRT_fn_bWriteShadowFile(const std::string &szPath, const std::vector<std::vector<stWrtShadowVertex>> &v_v_st);
