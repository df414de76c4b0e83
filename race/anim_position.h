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
// 1 when the circuit holds positions, 0 otherwise; every index read is checked.
// Positions sorted by the distance stamp of their ideal-track point.
void fn_vReinitAvailableAnimPositions();
// The ideal-track point nearest a position (Manhattan distance in x, y and z), over every arc.
struct stArcPoint;
stArcPoint *fn_p_stNearestIdealPoint(const stVector *p_stPosition);
// The first sector whose box strictly holds the point; 0 when none.
int32_t fn_lSectorOfPoint(tdrReal rX, tdrReal rY, tdrReal rZ);
