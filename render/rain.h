// Rain: streaks in a 10 x 10 x 10 box that travels with the camera, four quadrants of up
// to 250 drops of which the two in front of the camera move and are drawn; the drop
// count follows the weather's target in small steps.
#pragma once
#include <cstdint>

#include "core/maths.h"

constexpr int32_t C_lNbMaxRainDrops = 250;
constexpr int32_t C_lNbRainQuadrants = 4;

struct stRainQuadrant {
  stVector a_stPosition[2 * C_lNbMaxRainDrops]; // 0..n-1 offsets, n..2n-1 previous offsets
  stVector a_stVelocity[C_lNbMaxRainDrops];
};

struct stRain {
  int32_t lNbDrops;
  int32_t bOn;
  stRainQuadrant a_stQuadrant[C_lNbRainQuadrants];
  stVector stLastCamera;
  tdrReal a_rExtent[4]; // x, y, z, and a fourth value beside them
};
extern stRain g_stRain;

// The placement tables and their cursors.
struct stRainTables {
  tdrReal a_rX[C_lNbRainQuadrants][C_lNbMaxRainDrops];
  tdrReal a_rY[C_lNbRainQuadrants][C_lNbMaxRainDrops];
  tdrReal a_rZ[C_lNbRainQuadrants][C_lNbMaxRainDrops];
  int32_t lCursorX, lCursorY, lCursorZ;
};
extern stRainTables g_stRainTables;

extern stVector g_stRainFall;
extern int32_t g_lRainAmount; // percent of the full count
extern int32_t g_lRainTarget; // percent
extern int32_t g_lRainStep;
extern int32_t g_lRainFrameCounter;

// The rain's own draws (the standard generator).
void fn_vSeedRainRandom(uint32_t ulSeed);
int32_t fn_lRainRandom();

void fn_vInitRain();
void fn_vStartRain(const stTransform *p_stCamera);
void fn_vClearRainTarget();
void fn_vStopRain();
void fn_vRespawnRain(const stTransform *p_stCamera);
void fn_vSeedRain(int32_t lNbDrops, const stTransform *p_stCamera);
void fn_vAddRainDrops(int32_t lCount);
void fn_vRemoveRainDrops(int32_t lCount);
void fn_vIncreaseRain(int32_t lStep);
void fn_vDecreaseRain(int32_t lStep);
// The per-view step; lFirstViewCar is the competitor the first human view follows (its
// tunnel flag hides the drops).
void fn_vDrawRain(const stTransform *p_stCamera, int32_t lFirstViewCar);
void fn_vGetRainQuadrants(const stTransform *p_stCamera, int32_t *p_lFirst, int32_t *p_lSecond);
int32_t fn_bMoveRain(stRain *p_stRain, int32_t lFrameTime, const stTransform *p_stCamera);
void fn_vDrawRainDrops(stRain *p_stRain, const stTransform *p_stCamera);
void fn_vSeedRainPercent(int32_t lAmount, const stTransform *p_stCamera);
void fn_vSetRainTarget(int32_t lTarget);
