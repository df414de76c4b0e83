// Effects at the back of every car: the backfire flashes of a gear-change bang (two
// explosion sprites for three drawn views) and the red rear lamp lit in rain.
#pragma once
#include <cstdint>

#include "core/maths.h"

constexpr int32_t C_lNbBackfireCars = 22;

extern uint8_t g_a_ucCarBackfire[C_lNbBackfireCars];        // 3 just started, 0 off
extern uint8_t g_a_ucCarBackfireEnabled[C_lNbBackfireCars]; // 0 once the car's effects stop
extern uint8_t g_a_ucCarRearLamp[C_lNbBackfireCars];        // 1 lit

void fn_vResetCarBackfires();
void fn_vDrawCarBackfires(const stTransform *p_stCamera);
void fn_vDrawCarRearLightHalos(const stTransform *p_stCamera);
void fn_vDrawFlashSprite(int32_t lVertex, float fHalfWidth, float fHalfHeight, float s0, float t0, float s1, float t1,
                         float r1, float g1, float b1, float r2, float g2, float b2, float fAlpha);

// Cars whose flashes and lamps are drawn: competitors plus ghost cars, within the tables.
int32_t fn_lNbBackfireCars();
