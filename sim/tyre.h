// Tyre and wheel forces: lateral holding, drive and brake forces, the tyre limit
// with slip, surface, wetness, compound and wear, punctures, camber thrust and
// temperatures, hub sparks, chassis scraping, skid sounds and the wheel spin.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCar;
struct stMeca;
struct stWheel;

constexpr tdrReal C_rLowSpeedTyre = 60000; // 0.916 m/s: below it the limit ignores the slip
constexpr tdrReal C_rPunctureRadiusLoss = 3277;

// Slip angle (radians) from the sine of the slip, 16.16.
float fn_fSlipAngle(tdrReal rSine);
void fn_vComputeLateralHold(stMeca *p_stMeca, stVector a_stOut[5]);
void fn_vAddWheelTorqueForces(stMeca *p_stMeca, stVector a_stForces[5], const int32_t a_lTorque[4],
                              int32_t lNbInContact);
void fn_vComputeTyreForces(stCar *p_stCar, stVector a_stForces[5], stVector a_stLoads[5]);
void fn_vUpdateWheelSpin(stMeca *p_stMeca, const int32_t a_lTorque[4], const int32_t a_lBrake[4],
                         const stVector a_stForces[5], const stVector *p_stVelocityChange);
int32_t fn_lWearTyre(stWheel *p_stWheel, float fSlipAngle);
tdrReal fn_rTyreWearGrip(const stWheel *p_stWheel);
tdrReal fn_rWheelSlipRatio(const stMeca *p_stMeca, const stWheel *p_stWheel);
