// Car record: curves, tyre and aerodynamic tables, initialisation and reset.
#include "sim/car.h"

#include <cstdlib>
#include <cstring>

#include "race/race_pending.h"

// Brings a car's mechanical record from its set-up values to a standing start, and shapes its
// engine and brake curves. fn_vInitCarMechanics is the main path: it picks the tyre table, works
// out weight and static spring sag, lowers the rest positions by that sag, then calls
// fn_vResetCarDynamics, which puts the suspension there. Masses and lengths are 16.16 fixed point,
// but the body weight is a whole number.
stCar g_ax_stCars[C_lNbMaxCars];
stTyreCompound g_aa_stTyreCompounds[2][C_lNbTyreCompounds];
stAeroTable g_a_stAeroTables[C_lNbMaxCars];

void fn_vResetTyreTables() {
  for (auto &a_stTable : g_aa_stTyreCompounds) a_stTable[0].a_rCurveSwitch[0] = 0;
}

namespace {

// |weight| of a sprung mass m (16.16 kg) under the car's gravity factor, integer newtons.
int32_t fn_lSprungWeight(tdrReal rSprungMass, tdrReal rGravityFactor) {
  const int64_t llG = fn_rMul(C_rGravity, rGravityFactor);
  // The two shifts by 8 drop the fraction in steps, and the result is negative. 600 kg at factor
  // 1.0: 153600 * 642908 >> 16 = 1506815, >> 8 = 5885, returned as -5885.
  return -static_cast<int32_t>((((static_cast<int64_t>(rSprungMass >> 8) * llG) >> 16)) >> 8);
}

tdrReal fn_rWheelMasses(const stMeca *p_stMeca) {
  tdrReal r = 0;
  for (int32_t i = 0; i < 4; ++i) r += p_stMeca->ax_stWheel[i].rMass;
  return r;
}

} // namespace

int32_t fn_lComputeBodyWeight(stMeca *p_stMeca) {
  p_stMeca->lBodyWeight = fn_lSprungWeight(p_stMeca->rMass - fn_rWheelMasses(p_stMeca), p_stMeca->rGravityFactor);
  return p_stMeca->lBodyWeight;
}

// Fills a_lSag with 16.16 spring deflections, not forces. The lever rule gives each axle its share
// of the dry sprung weight. With 6000 N, axles at +1.5 and -1.5 m and four springs of 100000, llDF
// is 6000 * 98304 / 600000 = 983, about 0.015 m.
void fn_vComputeStaticWheelLoads(int32_t a_lSag[4], const stMeca *p_stMeca) {
  const stWheel *a_stW = p_stMeca->ax_stWheel;
  const int64_t llW =
      std::llabs(fn_lSprungWeight(p_stMeca->rDryMass - fn_rWheelMasses(p_stMeca), p_stMeca->rGravityFactor));
  const int64_t llL = static_cast<int64_t>(a_stW[0].lSpringSteepness) + a_stW[2].lSpringSteepness;
  const int64_t llR = static_cast<int64_t>(a_stW[1].lSpringSteepness) + a_stW[3].lSpringSteepness;
  const int64_t llB = static_cast<int64_t>(a_stW[0].stLocalOffset.x) - a_stW[1].stLocalOffset.x;
  // The set-up reader refuses zero springs and wheelbases; the guarded quotient keeps any rest safe.
  const int64_t llDF = fn_lDiv(llW * std::llabs(a_stW[1].stLocalOffset.x), (llL * llB) >> 16);
  const int64_t llDR = fn_lDiv(llW * std::llabs(a_stW[0].stLocalOffset.x), (llR * llB) >> 16);
  const int64_t a = (static_cast<int64_t>(a_stW[2].stLocalOffset.y) * a_stW[2].lSpringSteepness) >> 16;
  const int64_t b = (-static_cast<int64_t>(a_stW[0].stLocalOffset.y) * a_stW[0].lSpringSteepness) >> 16;
  // Each wheel is scaled by its partner's offset times steepness, which balances the roll moments;
  // when a equals b both wheels get llDF.
  a_lSag[0] = fn_lDiv(2 * llDF * a, a + b);
  a_lSag[2] = fn_lDiv(2 * llDF * b, a + b);
  const int64_t c = (static_cast<int64_t>(a_stW[3].stLocalOffset.y) * a_stW[3].lSpringSteepness) >> 16;
  const int64_t d = (-static_cast<int64_t>(a_stW[1].stLocalOffset.y) * a_stW[1].lSpringSteepness) >> 16;
  a_lSag[1] = fn_lDiv(2 * llDR * c, c + d);
  a_lSag[3] = fn_lDiv(2 * llDR * d, c + d);
}

void fn_vResetGearbox(stMeca *p_stMeca) {
  p_stMeca->ucGear = C_ucGearNeutral;
  p_stMeca->ucGearboxMode = C_ucGearboxAutomatic;
  p_stMeca->ucShiftSound = 0;
  p_stMeca->rEngineSpeed = C_rEngineIdle;
}

// Sets the engine speed to zero, not to idle as fn_vResetGearbox does, so whichever runs last
// decides it.
void fn_vResetCarDynamics(stMeca *p_stMeca) {
  stMeca &m = *p_stMeca;
  m.stVelocity = {0, 0, 0};
  m.stAngularVelocity = {0, 0, 0};
  m.stImpulse1 = {0, 0, 0};
  m.stImpulse2 = {0, 0, 0};
  m.rBrakeRampTimer = 0;
  m.rThrottle = 0;
  m.rEngineSpeed = 0;
  m.rShiftTimer = 0;
  m.ucGear = 0;
  m.ucShiftSound = 0;
  m.rSteerHoldTime = 0;
  m.lFreeAngleSpare = 0;
  // Starts after C_lFreeYaw, so the yaw angle survives the reset.
  for (int32_t i = C_lFreeYawRate; i < C_lNbFreeMotion; ++i) m.ax_rFreeMotion[i] = 0;
  m.ax_rFreeMotion[C_lFreeHeave] = C_rOne;
  m.ucNbGears = C_ucNbForwardGears;
  fn_vSetIdentityMatrix(&m.stFreeOrientation);
  const stWheel *a_stW = m.ax_stWheel;
  // 1 << 32 over a 16.16 length gives a 16.16 inverse: a track of 2.0 m (131072) yields 32768, or
  // 0.5.
  m.rInvFrontTrack =
      fn_lDiv(INT64_C(1) << 32, static_cast<int64_t>(a_stW[2].stLocalOffset.y) - a_stW[0].stLocalOffset.y);
  m.rInvRearTrack =
      fn_lDiv(INT64_C(1) << 32, static_cast<int64_t>(a_stW[3].stLocalOffset.y) - a_stW[1].stLocalOffset.y);
  for (int32_t i = 0; i < C_lNbContactRecords; ++i) {
    stWheel &w = m.ax_stWheel[i];
    w.ucFlags = 0;
    w.ucMarking = 0;
    w.rSteerAngle = 0;
    w.rSpinAngle = 0;
    w.stContactSpeed = {0, 0, 0};
    w.stCorrection = {0, 0, 0};
    w.rPenetration = 0;
    w.rSpinSpeed = 0;
    std::memset(w.ax_lTyreTemp, 0, sizeof w.ax_lTyreTemp);
    w.ucInContact = 0;
    w.ucFaceIsQuad = 1;
    w.lFaceIndex = 0;
    w.p_stFaceObject = nullptr;
    if (i < 4) w.stLocalOffset.z = w.rRestPosition;
    w.rTyreValue = w.p_stTyreTable ? w.p_stTyreTable->rCompoundValue : 50 * C_rOne;
  }
  const int64_t M = m.rMaxEngineSpeed;
  m.rUpShiftSpeed = static_cast<int32_t>(M - 2744647);
  m.rDownShiftSpeed = static_cast<int32_t>(M * 5 / 100 + 158);
  m.rLowSpeed = static_cast<int32_t>(M * 5 / 100);
  m.rNeutralUpSpeed = static_cast<int32_t>(M * 11 / 100);
}

void fn_vInitCarMechanics(stMeca *p_stMeca, stCar *p_stCar) {
  const int32_t lTable = p_stCar->lCarIndex < g_lNbRaceHumans ? C_lTyreTablePlayers : C_lTyreTableComputers;
  for (stWheel &w : p_stMeca->ax_stWheel) w.p_stTyreTable = &g_aa_stTyreCompounds[lTable][0];
  fn_vResetGearbox(p_stMeca);
  fn_lComputeBodyWeight(p_stMeca);
  int32_t a_lSag[4];
  fn_vComputeStaticWheelLoads(a_lSag, p_stMeca);
  // Changes the set-up value in place: a second call without a fresh set-up would take the sag off
  // twice.
  for (int32_t i = 0; i < 4; ++i) p_stMeca->ax_stWheel[i].rRestPosition -= a_lSag[i];
  const tdrReal rG = fn_rMul(C_rGravity, p_stMeca->rGravityFactor);
  for (stWheel &w : p_stMeca->ax_stWheel) w.rWeight = -fn_rMul(w.rMass, rG);
  fn_vResetCarDynamics(p_stMeca);
}

// Adds friction times engine speed to each sample. The effect accumulates, so run it once per
// loaded curve, with fScale non-zero. With fMin 100 and fScale 0.1, sample 10 lies at 200 rad/s,
// and a friction of 6554 (0.1) adds about 20.
void fn_vAdjustEngineCurve(stEngineCurve *p_stCurve, int32_t lFriction) {
  for (int32_t i = 0; i < C_lNbCurveSamples; ++i)
    p_stCurve->a_fSample[i] +=
        (static_cast<float>(i) / p_stCurve->fScale + p_stCurve->fMin) * static_cast<float>(lFriction) / 65536.0f;
}

void fn_vSetBrakePedalKnee(stMeca *p_stMeca, tdrReal rFraction) {
  int32_t k = C_rOne - fn_rMul(rFraction, 0x8000);
  // Staying clear of 0 and 1.0 keeps both divisors below non-zero.
  if (k < 100) k = 100;
  if (k > 65436) k = 65436;
  p_stMeca->rBrakeKnee = k;
  const int64_t llMax = p_stMeca->lMaxBrakeTorque;
  // The slopes make the torque reach its maximum at full pedal. A fraction of 0.5 puts the knee at
  // 0.75; a maximum of 3000 then gives slopes 1000 and 9000, so 750 up to the knee and 2250 beyond
  // it.
  p_stMeca->rBrakeLowSlope = fn_lDiv(llMax * (C_rOne - k), k);
  p_stMeca->rBrakeHighSlope = fn_lDiv(llMax * k, C_rOne - k);
}
