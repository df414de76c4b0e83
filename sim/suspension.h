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
// Sub-steps of a step of lDeltaTime: at most 1/60 s each, and short enough for the
// stiffest wheel (damper slope over mass plus its spring's or bump stop's frequency) to
// stay stable; at most C_lMaxSuspensionSubSteps.
constexpr int32_t C_lMaxSuspensionSubSteps = 32;
int32_t fn_lSuspensionSubSteps(const stMeca *p_stMeca, int32_t lDeltaTime);
// Returns the number of wheels clamped.
int32_t fn_lLimitSuspensionTravel(stMeca *p_stMeca);
