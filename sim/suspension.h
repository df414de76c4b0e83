// Suspension: springs with bump stops, two-stage dampers, anti-roll bars, the
// sub-stepped integration of each wheel's suspension coordinate and its travel limits.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stMeca;
struct stCompetitor;

constexpr int32_t C_lSuspensionSubStep = 1092; // 1/60 s

// What the forces of a step start from: each wheel's force along the car's up axis and
// the positions and speeds it came from. Usable when no damper reached its limit (a
// limit breaks the wheel, which the forces then do not repeat).
struct stSuspensionStart {
  int32_t a_lForce[4];
  tdrReal a_rPosition[4], a_rSpeed[4];
  bool bUsable;
};
// p_stStart, when given, receives what the forces came from.
void fn_vComputeSuspensionForces(stCompetitor *p_stComp, stVector a_stOut[4], stSuspensionStart *p_stStart = nullptr);
// p_stStart, when given, is what fn_vComputeSuspensionForces kept for the car earlier in
// the same step, nothing the forces read having changed since but the wheels' positions
// and speeds: the first sub-step takes its forces along the up axis from it when those are
// still the same.
void fn_vSubstepSuspension(stCompetitor *p_stComp, stVector a_stForces[4],
                           const stSuspensionStart *p_stStart = nullptr);
// Sub-steps of a step of lDeltaTime: at most 1/60 s each, and short enough for the
// stiffest wheel (damper slope over mass plus its spring's or bump stop's frequency) to
// stay stable; at most C_lMaxSuspensionSubSteps.
constexpr int32_t C_lMaxSuspensionSubSteps = 32;
int32_t fn_lSuspensionSubSteps(const stMeca *p_stMeca, int32_t lDeltaTime);
// Returns the number of wheels clamped.
int32_t fn_lLimitSuspensionTravel(stMeca *p_stMeca);
