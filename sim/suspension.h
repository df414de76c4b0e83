// Suspension: springs with bump stops, two-stage dampers, anti-roll bars, the
// sub-stepped integration of each wheel's suspension coordinate and its travel limits.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stMeca;
struct stCompetitor;

constexpr int32_t C_lSuspensionSubStep = 1092; // 1/60 s

void fn_vComputeSuspensionForces(stCompetitor *p_stComp, stVector a_stOut[4]);
void fn_vSubstepSuspension(stCompetitor *p_stComp, stVector a_stForces[4]);
// Returns the number of wheels clamped.
int32_t fn_lLimitSuspensionTravel(stMeca *p_stMeca);
