// Body integration: the reduced model in Euler angles used on the road, the free
// rigid body that takes over when the car is tilted, hit or airborne, and the
// world positions and velocities of the five contact records.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stMeca;
struct stCompetitor;

constexpr tdrReal C_rUprightForReduced = 42000; // up-axis z above which the reduced model runs
constexpr tdrReal C_rAngleWrap = 411774;        // 2 pi of the angle integration
constexpr tdrReal C_rMaxSpin = 2000000;         // 30.5 rad/s

// Advances the car by g_lDeltaTime; *p_stVelocityChange receives the change of the
// body velocity over the step (used by the wheel spin). The contact records' world
// positions and speeds are left as they were: the caller moves them once the suspension
// has taken its sub-steps (fn_vUpdateWheelPositions).
void fn_vIntegrateCarBody(stCompetitor *p_stComp, const stVector *p_stForce, const stVector *p_stTorque,
                          const stVector a_stRecordForce[5], uint32_t ulControl, int32_t lHuman,
                          stVector *p_stVelocityChange);
// The reduced model's free motion over g_lDeltaTime from its Euler angles and rates, then
// the contact records moved with the body.
void fn_vIntegrateCarFreeMotion(stMeca *p_stMeca, const stVector *p_stForward, const stVector *p_stLateral,
                                const stVector *p_stUp);
int32_t fn_lBuildHeadingFrame(stMeca *p_stMeca, stVector a_stAxes[3]);
void fn_vFixFreeOrientation(stMeca *p_stMeca);
void fn_vReadAnglesFromBody(stMeca *p_stMeca);
void fn_vUpdateWheelPositions(stMeca *p_stMeca);
// Wraps an angle into -pi..pi by steps of 2 pi (C_rAngleWrap here, C_rTwoPi for the wheels).
tdrReal fn_rWrapAngle(tdrReal rAngle, tdrReal rTwoPi);
