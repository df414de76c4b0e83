// Crash debris: the burst of small flat triangles thrown out where a body piece
// comes off the followed car, and the shapes of detached parts.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "sim/object3d.h"

constexpr int32_t C_lNbDebris = 15;
constexpr int32_t C_lNbDebrisShapes = 5;
constexpr tdrReal C_rDebrisLife = 0x30000;

struct stDebrisParticle {
  tdrReal rStart;
  tdrReal rLast;
  tdrReal rHeading;
  tdrReal rSpeed;
  tdrReal rElevation;
  uint32_t ulFlapMask;
  tdrReal rAmplitude;
  uint32_t ulSpin;
  stVector stPosition;
};
static_assert(sizeof(stDebrisParticle) == 44);

struct stDebrisShape {
  stVector *p_stVertices;
  int32_t lNbVertices;
  stPrisme stPrisme_;
};

extern stObjet g_stDebrisObject;
extern stDebrisParticle g_a_stDebris[C_lNbDebris];
extern uint8_t g_bDebrisActive;
extern stMatrix g_stDebrisOrientation;
extern stVector g_stDebrisPosition;
extern stDebrisShape g_a_stDebrisShapes[C_lNbDebrisShapes];
extern uint32_t g_ulReplayDetachWord;
// Standard generator of the debris (seeded at every race start).
extern uint32_t g_ulDebrisSeed;

void fn_vInitDamage();
void fn_vCreateDebrisShapes();
void fn_vStartDebrisBurst(const stMatrix *p_stOrientation, tdrReal rX, tdrReal rY, tdrReal rZ, uint32_t ulColour);
uint8_t fn_bUpdateDebris();
void fn_vRecentreDebrisShape(const stObjet *p_stObj, int32_t lShape);
// Debris shape of a detached body piece's structure.
int32_t fn_lDebrisShapeOfPiece(int32_t lStructure);
