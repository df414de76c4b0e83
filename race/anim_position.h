// Animation positions of the circuit (its ANC section): where animated models stand.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stKSBFFile;
struct stAnimPosition {
  int16_t wValue;
  uint8_t ucModel;
  uint8_t ucInUse;
  int32_t lTrackPoint;
  stVector stPosition;
  stMatrix stOrientation;
};
extern stAnimPosition *g_p_stAvailableAnimPositions;
extern int32_t g_lNbAnimPosition;
int32_t fn_lReadBinaryANC(stKSBFFile *p_stFile);
