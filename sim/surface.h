// Surface record under a contact: its grip factor and kind (0, 1, 4 road; 2, 3 off-road).
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stSurface {
  tdrReal rGrip;
  int32_t lKind;
};
