// Far-car sprites: a screen-facing picture of the car's team for a car far away, tinted
// by the light of the ground under it.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCar;

// One sprite texture per competitor, chosen at race start.
extern int32_t g_a_lCarSpriteTexture[26];

void fn_vAssignCarSprites();
int32_t fn_lFindCarSprite(int32_t lCompetitor);
bool fn_bCarSeenEndOn(const stCar *p_stCar, const stTransform *p_stCamera);
// How much of the car's side is seen (0 end-on .. 1 side-on).
float fn_fCarSideView(const stCar *p_stCar, const stTransform *p_stCamera);
void fn_vDrawCarSprite(const stCar *p_stCar, const stTransform *p_stCamera, int32_t lAmbient);
void fn_vDrawScreenQuad(int32_t lVertex, float fHalfWidth, float fHalfHeight, float s0, float t0, float s1, float t1,
                        float fAlpha);
