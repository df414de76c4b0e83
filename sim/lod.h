// Simulation level of detail: which computer cars run on full mechanics and which
// on the simplified model, and the switches between the two.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCompetitor;
struct stMeca;

extern int32_t g_lNbMechanicsCars;
extern int32_t g_lNbSimplifiedCars;

struct stDistanceEntry {
  tdrReal rDistance;
  int32_t lCar;
};

void fn_vSelectMechanicsLevel(int32_t lLimit);
int32_t fn_bCanSimplifyCar(stCompetitor *p_stComp);
int32_t fn_bSetSimplifiedMechanics(stCompetitor *p_stComp);
void fn_vSetFullMechanics(stCompetitor *p_stComp);
void fn_vResetFullMechanicsMotion(stMeca *p_stMeca);
int32_t fn_lCompareDistances(const stDistanceEntry *p_stA, const stDistanceEntry *p_stB);
bool fn_bIsSimplified(const stCompetitor *p_stComp);
