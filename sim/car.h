// Car record: the simulated body with its four wheels and body contact record,
// engine, gearbox, brakes, fuel and display state; the curves, tyre compounds and
// aerodynamic records read from the set-up file; initialisation and reset.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/input.h"
#include "core/maths.h"
#include "sim/carbank.h" // the car model: its prism and wheel parts are read through the car

struct stSecteur;
struct stObjet;
struct stCarBruit;
struct stSurface;

constexpr int32_t C_lNbMaxCars = 26;
constexpr int32_t C_lNbContactRecords = 5; // four wheels, then the body record
constexpr int32_t C_lBodyRecord = 4;
constexpr int32_t C_lNbGearSlots = 9; // 0 neutral, 1..6 forward, 8 reverse
constexpr uint8_t C_ucGearNeutral = 0;
constexpr uint8_t C_ucGearReverse = 8;
constexpr uint8_t C_ucNbForwardGears = 6;

constexpr tdrReal C_rGravity = 642908;       // 9.81
constexpr tdrReal C_rEngineIdle = 158 << 16; // lowest engine speed of a running car, rad/s

// Gearbox mode and gear-change state bits.
constexpr uint8_t C_ucGearboxAutomatic = 0x04;
constexpr uint8_t C_ucShiftUpPending = 0x20;
constexpr uint8_t C_ucShiftDownPending = 0x40;
constexpr uint8_t C_ucShiftLatched = 0x80;

// Control word of a competitor: the player bits of core/input.h, and bit 1 that forces the brake.
constexpr uint32_t C_ulCtrlBrakeForced = 0x02;
// Brake amount (bits 8..19) and throttle amount (bits 20..31) as 16.16 fractions.
constexpr tdrReal fn_rCtrlBrakeAmount(uint32_t ulControl) {
  return static_cast<tdrReal>(((ulControl >> 8) & 0xFFF) << 4);
}
constexpr tdrReal fn_rCtrlThrottleAmount(uint32_t ulControl) {
  return static_cast<tdrReal>(((ulControl >> 20) & 0xFFF) << 4);
}

// A sampled curve (264 bytes in the set-up file): 64 samples, the x of sample 0 and
// samples per unit of x, so sample i lies at x = fMin + i / fScale.
constexpr int32_t C_lNbCurveSamples = 64;
struct stCurve {
  float a_fSample[C_lNbCurveSamples];
  float fMin;
  float fScale;
};
constexpr size_t C_ulCurveFileSize = 264;
typedef stCurve stEngineCurve; // fMin rad/s, fScale samples per rad/s

// Value at sample position p, interpolated between trunc(p) and trunc(p) + 1;
// positions outside the curve give its end samples (a NaN the first sample). Inline: the
// tyre, engine and aerodynamic steps read curves several times per car and sub-step.
inline float fn_fCurveAt(const stCurve *p_stCurve, float fPosition) {
  // Mend: positions outside the samples (NaN too) read the end samples, never out of the array.
  if (!(fPosition > 0.0f)) return p_stCurve->a_fSample[0];
  if (fPosition >= static_cast<float>(C_lNbCurveSamples - 1)) return p_stCurve->a_fSample[C_lNbCurveSamples - 1];
  const int32_t i = static_cast<int32_t>(fPosition);
  const float f = fPosition - static_cast<float>(i);
  return (1.0f - f) * p_stCurve->a_fSample[i] + f * p_stCurve->a_fSample[i + 1];
}
// Sample trunc(p), without interpolation, clamped the same way.
inline float fn_fCurveSampleAt(const stCurve *p_stCurve, float fPosition) {
  if (!(fPosition > 0.0f)) return p_stCurve->a_fSample[0];
  if (fPosition >= static_cast<float>(C_lNbCurveSamples - 1)) return p_stCurve->a_fSample[C_lNbCurveSamples - 1];
  return p_stCurve->a_fSample[static_cast<int32_t>(fPosition)];
}

// One tyre compound (Part of the set-up file's tyre section).
struct stTyreCompound {
  tdrReal rWearRate;
  tdrReal rNewGrip;
  tdrReal rRunInWear;
  tdrReal rDecayWear;
  tdrReal rWornGrip;
  int32_t lCompoundSpare;
  tdrReal rWetLoss;
  int32_t a_lWetSpare[2];
  tdrReal rCompoundValue;
  tdrReal rCamberHeat;
  tdrReal rSlipHeat;
  int32_t lHeatSpare;
  stCurve a_stGripCurve[4]; // front below, front above, rear below, rear above (x in radians)
  tdrReal a_rCurveSwitch[2];
  tdrReal a_rPeakGrip[2];
};
constexpr int32_t C_lNbTyreCompounds = 5;
constexpr int32_t C_lTyreTablePlayers = 0;
constexpr int32_t C_lTyreTableComputers = 1;
extern stTyreCompound g_aa_stTyreCompounds[2][C_lNbTyreCompounds];
// Marks both tables as not loaded, so the next race reads its own compounds.
void fn_vResetTyreTables();

// Aerodynamic record of a car: the set-up's wing scales, slipstream values and six curves.
struct stAeroTable {
  int32_t a_lUnset[9];
  int32_t lScale1, lScale2, lScale3;
  tdrReal rSlipstreamMin;   // 16.16 fraction
  tdrReal rSlipstreamRange; // 16.16 metres
  int32_t lY7;
  stCurve a_stCurve[6]; // 2: ground-effect drag, 5: ground-effect downforce against ride height (cm)
};
// One record per car, so each car keeps the aerodynamics of its own set-up.
extern stAeroTable g_a_stAeroTables[C_lNbMaxCars];

struct stWheel {
  stVector stContactPoint;
  stVector stContactSpeed;
  stSurface *p_stSurface;
  stSecteur *p_stSector;
  stSecteur *p_stPrevSector;
  stVector stGroundNormal;
  stObjet *p_stFaceObject;
  int32_t lFaceIndex;
  uint8_t ucFlags; // bit 1: sliding
  uint8_t ucMarking;
  uint8_t ucInContact;
  uint8_t ucFaceIsQuad;
  tdrReal rMass;
  tdrReal rWeight;
  stVector stLocalOffset; // z: the suspension position
  tdrReal rRadius;
  tdrReal rSteerAngle;
  tdrReal rSpinAngle;
  stMatrix stWheelMatrix;
  tdrReal rInertia;
  tdrReal rSpinSpeed;
  int32_t lSpinSpare;
  tdrReal rSuspensionSpeed;
  stVector stCorrection;
  tdrReal rPenetration;
  stVector stPushDirection;
  int32_t lPenetrationKind;
  int32_t lContactCounter;
  int32_t lSpringSteepness;
  tdrReal rRestPosition;
  tdrReal rTravelLow, rTravelHigh;
  tdrReal rStopLength;
  int32_t lStopSteepness;
  int32_t a_lDamper[8];
  stTyreCompound *p_stTyreTable;
  int32_t lTyreWear;
  tdrReal rTyreValue;
  int32_t ax_lTyreTemp[3];
};
// Damper curve entries.
enum eDamper : int32_t {
  C_lDamperBump1,
  C_lDamperBump2,
  C_lDamperRebound1,
  C_lDamperRebound2,
  C_lDamperReboundLimit,
  C_lDamperBumpLimit,
  C_lDamperBumpKnee,
  C_lDamperReboundKnee
};

// Free-motion values of the reduced body model.
enum eFreeMotion : int32_t {
  C_lFreeYaw,
  C_lFreeYawRate,
  C_lFreeRoll,
  C_lFreeRollRate,
  C_lFreeCourse,
  C_lFreeSpare,
  C_lFreeHeave,
  C_lFreeHeaveRate,
  C_lFreePitch,
  C_lFreePitchRate,
  C_lFreeSpeed,
  C_lNbFreeMotion
};

struct stMeca {
  stWheel ax_stWheel[C_lNbContactRecords];
  int32_t lSectorIndex;
  stEngineCurve *p_curEngineCurve;
  tdrReal rThrottle;
  tdrReal rEngineSpeed;
  uint8_t ucGearboxMode;
  uint8_t ucShiftSound;
  uint8_t ucGear;
  uint8_t ucNbGears;
  tdrReal a_rGearRatio[C_lNbGearSlots];
  tdrReal rRatioTerm7, rFinalDrive, rRatioTerm9;
  tdrReal rShiftTimer;
  int32_t rDownShiftSpeed, rUpShiftSpeed, rLowSpeed, rNeutralUpSpeed;
  tdrReal rSteerAngleMax;
  tdrReal rSteerAngle2;
  int32_t lSteerSetup3;
  tdrReal rRearSteerRatio;
  stVector stPosition;
  stMatrix stOrientation;
  stVector stVelocity;
  stVector stImpulse1, stImpulse2;
  tdrReal rSteerHoldTime;
  uint32_t ulRecoveryTimer;
  stCarBruit *Bruit;
  uint8_t ucSkidLevel;
  uint8_t ucMecaFlags;
  stVector stAngularVelocity;
  tdrReal rInertiaX, rInertiaY, rInertiaZ;
  tdrReal rInertiaZDry;
  int32_t rInertiaXZ;
  tdrReal rWheelInertia;
  tdrReal rMaxEngineSpeed;
  int32_t lEngineSetup1, lEngineSetup2;
  tdrReal rThrottleRise;
  tdrReal rThrottleFall;
  tdrReal rDryMass;
  tdrReal rMass;
  int32_t lBodyWeight;
  tdrReal rGravityFactor;
  int32_t lSetupSpare;
  tdrReal a_rCamberGain[2];
  tdrReal a_rCamber[4];
  int32_t rBrakeLowSlope, rBrakeHighSlope;
  tdrReal rBrakeRampTimer;
  tdrReal rBrakeKnee;
  int32_t lMaxBrakeTorque;
  tdrReal rBrakeRampTime;
  tdrReal rBrakeBalance;
  int32_t lDriveType;
  tdrReal rFuel;
  tdrReal rFuelConsumption;
  tdrReal rBodyHeight;
  int32_t lEngineFriction;
  tdrReal ax_rFreeMotion[C_lNbFreeMotion];
  stMatrix stFreeOrientation;
  float ax_fAero[8];
  int32_t lFreeAngleSpare;
  tdrReal rInvFrontTrack;
  int32_t lRollSteepnessFront;
  tdrReal rInvRearTrack;
  int32_t lRollSteepnessRear;
  stAeroTable *p_stAeroTable;
};
// ucMecaFlags bits.
constexpr uint8_t C_ucMecaSkidLoop = 0x01;
constexpr uint8_t C_ucMecaEngineOnLoad = 0x02;
constexpr uint8_t C_ucMecaEngineOffLoad = 0x04;
constexpr uint8_t C_ucMecaAirborne = 0x08;

struct stWheelDisplay {
  stMatrix stOrientation;
  stVector stOffset;
};

struct stCar {
  st3DCar *p_st3DCar;
  stMeca stMeca_;
  int32_t lDisplayLod;
  int32_t stDisplayMatrix[9];
  stVector stDisplayPosition;
  stWheelDisplay ax_stWheelDisplay[4];
  int32_t lCarIndex;
  stSecteur *p_stCurrentSector;
  int32_t lScrapeTimer; // time since the chassis last threw scraping sparks (g_lDeltaTime units)
};

extern stCar g_ax_stCars[C_lNbMaxCars];

void fn_vInitCarMechanics(stMeca *p_stMeca, stCar *p_stCar);
void fn_vAdjustEngineCurve(stEngineCurve *p_stCurve, int32_t lFriction);
void fn_vResetCarDynamics(stMeca *p_stMeca);
void fn_vResetGearbox(stMeca *p_stMeca);
int32_t fn_lComputeBodyWeight(stMeca *p_stMeca);
void fn_vComputeStaticWheelLoads(int32_t a_lSag[4], const stMeca *p_stMeca);
void fn_vSetBrakePedalKnee(stMeca *p_stMeca, tdrReal rFraction);
