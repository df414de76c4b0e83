// Car drawing: the cars of a view with their levels of detail, wheels, damaged and
// detached parts, flat shadows and liveries; far cars as sprites; cars for the mirror;
// the ambient light of the ground under a car.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCar;
struct stCarModelEntry;

constexpr tdrReal C_rCarSpriteSwitchDistance = 100 * 65536;
// Pit states of a competitor that hide wheels or body parts.
constexpr int32_t C_lPitFirstShadowless = 4, C_lPitLastShadowless = 15;

extern tdrReal g_a_rCarBodyRoll[26];
// The replay viewer's mode: the cockpit car is not drawn while it is non-zero.
extern uint8_t g_ucReplayViewMode;

// The model-table entry of a competitor's car (its model, liveries and palette): the
// entry named by its driver's car model, else the first; null without a car bank.
const stCarModelEntry *fn_p_stCarModelEntry(int32_t lCar);
// The palette slot of a competitor's livery.
int32_t fn_lCarPalette(int32_t lCar);

int32_t fn_vDrawCar(int32_t lSector, stCar *p_stCar, const stTransform *p_stCamera);
int32_t fn_vDrawCockpitCar(int32_t lSector, stCar *p_stCar, const stTransform *p_stCamera);
int32_t fn_lDrawCarInMirror(int32_t lSector, stCar *p_stCar, const stTransform *p_stCamera, int32_t lLevel);
void fn_vSetCarAmbientFromGround(stCar *p_stCar);
