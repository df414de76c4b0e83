// Car mechanics against values worked out by hand from the formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>

#include "core/maths.h"
#include "core/shell_util.h"
#include "race/classification.h"
#include "race/race_pending.h"
#include "sim/aero.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/damage.h"
#include "sim/engine.h"
#include "sim/suspension.h"
#include "sim/tyre.h"

namespace {

constexpr tdrReal R(double d) { return static_cast<tdrReal>(d * 65536.0); }

class MechanicsTest : public ::testing::Test {
protected:
  stCar *m_p_stCar = &g_ax_stCars[3];
  stMeca *m = &g_ax_stCars[3].stMeca_;
  stCompetitor *c = &g_a_stCompetitor[3];
  // A car model with four wheel entries and the car's wheel damage records.
  stOODEntry a_stWheels[4] = {};
  stOODDesc stDesc{};
  st3DCar stModel{};
  stPartDamage a_stWheelDom[4] = {};

  void fn_vInstallFourWheelModel() {
    stDesc.wNbWheel = 4;
    stDesc.OODWheel = a_stWheels;
    stModel.lNbDesc = 1;
    stModel.p_stOODDesc = &stDesc;
    m_p_stCar->p_st3DCar = &stModel;
    g_ax_stAllCarDamage[3].p_stWheelDom = a_stWheelDom;
  }

  void SetUp() override {
    fn_vInitMathTables();
    *m_p_stCar = stCar{};
    m_p_stCar->lCarIndex = 3;
    *c = stCompetitor{};
    c->p_stCar = m_p_stCar;
    c->ulFlags = C_ulCompComputer;
    c->lPlayerIndex = 2;
    g_lNbRaceHumans = 1;
    g_lDeltaTime = 1092;
    g_bStartSettling = 0;
    g_stRaceOptions.lRaceLength = 100;
    g_lRaceStartState = 0;
    g_rTrackWetness = 0;
    g_ucGameType = 1;
    g_ucGameMode = 1;
    g_bEasyDriving = 0;
    g_ax_stAllCarDamage[3] = stCarDamage{};
    fn_vSetIdentityMatrix(&m->stOrientation);
    // 600 kg: wheels of 25, 25, 30 and 30 kg and a 490 kg body.
    const double a_dMass[4] = {25, 30, 25, 30};
    for (int i = 0; i < 4; ++i) {
      stWheel &w = m->ax_stWheel[i];
      w.rMass = R(a_dMass[i]);
      w.stLocalOffset = {i & 1 ? R(-1.5) : R(1.5), i < 2 ? R(-0.8) : R(0.8), 0};
      w.lSpringSteepness = 60000;
      w.rRadius = R(0.3);
    }
    m->rMass = m->rDryMass = R(600);
    m->rGravityFactor = C_rOne;
    m->rMaxEngineSpeed = 1500 << 16;
    m->ucNbGears = 6;
    for (int g = 1; g <= 6; ++g) m->a_rGearRatio[g] = (12 - 2 * (g - 1)) << 16; // 12, 10, 8, 6, 4, 2
    m->a_rGearRatio[8] = -(12 << 16);
  }
};

TEST_F(MechanicsTest, BodyWeightAndInitialState) {
  // Sprung mass 490 kg: ((490*65536 >> 8) * 642908 >> 16) >> 8 = 4806 N, downwards.
  EXPECT_EQ(fn_lComputeBodyWeight(m), -4806);
  fn_vInitCarMechanics(m, m_p_stCar);
  EXPECT_EQ(m->ucGear, 0);
  EXPECT_EQ(m->ucNbGears, 6);
  EXPECT_EQ(m->ucGearboxMode, C_ucGearboxAutomatic);
  EXPECT_EQ(m->rEngineSpeed, 0);
  // Car 3 with one human: the computer table.
  EXPECT_EQ(m->ax_stWheel[0].p_stTyreTable, &g_aa_stTyreCompounds[C_lTyreTableComputers][0]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m->ax_stWheel[i].stLocalOffset.z, m->ax_stWheel[i].rRestPosition);
  // Wheel 0: -(25 kg * 9.81) = -fn_rMul(1638400, 642908) = -16072700.
  EXPECT_EQ(m->ax_stWheel[0].rWeight, -16072700);
  // y = +-0.8 is +-52428 raw: 2^32 / 104856 = 40960.
  EXPECT_EQ(m->rInvFrontTrack, 40960);
  // Thresholds from M = 98304000.
  EXPECT_EQ(m->rUpShiftSpeed, 95559353);
  EXPECT_EQ(m->rDownShiftSpeed, 4915358);
  EXPECT_EQ(m->rLowSpeed, 4915200);
  EXPECT_EQ(m->rNeutralUpSpeed, 10813440);
}

TEST_F(MechanicsTest, CarIndexEqualToHumanCountGetsComputerTable) {
  m_p_stCar->lCarIndex = 1;
  fn_vInitCarMechanics(m, m_p_stCar);
  EXPECT_EQ(m->ax_stWheel[4].p_stTyreTable, &g_aa_stTyreCompounds[C_lTyreTableComputers][0]);
  m_p_stCar->lCarIndex = 0;
  fn_vInitCarMechanics(m, m_p_stCar);
  EXPECT_EQ(m->ax_stWheel[4].p_stTyreTable, &g_aa_stTyreCompounds[C_lTyreTablePlayers][0]);
}

TEST_F(MechanicsTest, StaticSagSharedByTheLeverRule) {
  // |W| = 4806; L = R = 120000; B = 3.0 (196608); (L*B)>>16 = 360000.
  // dF = 4806 * 98304 / 360000 = 1312; dR alike = 1312. a = b = (52429*60000)>>16 = 48000:
  // s0 = 2*1312*48000 / 96000 = 1312 on every wheel.
  int32_t a_lSag[4];
  fn_vComputeStaticWheelLoads(a_lSag, m);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a_lSag[i], 1312) << i;
}

struct KneeCase {
  tdrReal rFraction;
  int32_t lKnee, lLow, lHigh;
};
class BrakeKneeTest : public MechanicsTest, public ::testing::WithParamInterface<KneeCase> {};
TEST_P(BrakeKneeTest, KneeAndSlopes) {
  m->lMaxBrakeTorque = 3000;
  fn_vSetBrakePedalKnee(m, GetParam().rFraction);
  EXPECT_EQ(m->rBrakeKnee, GetParam().lKnee);
  EXPECT_EQ(m->rBrakeLowSlope, GetParam().lLow);
  EXPECT_EQ(m->rBrakeHighSlope, GetParam().lHigh);
}
// 50 %: k = 1 - 0.25 = 49152; low = 3000*16384/49152 = 1000; high = 3000*49152/16384 = 9000.
// 0 %: k = 65536 clamped to 65436; low = 3000*100/65436 = 4; high = 3000*65436/100 = 1963080.
// 200 % and 400 %: k = 0 or below, clamped to 100; low = 3000*65436/100; high = 3000*100/65436.
INSTANTIATE_TEST_SUITE_P(Cases, BrakeKneeTest,
                         ::testing::Values(KneeCase{32768, 49152, 1000, 9000}, KneeCase{0, 65436, 4, 1963080},
                                           KneeCase{131072, 100, 1963080, 4}, KneeCase{262144, 100, 1963080, 4}));

TEST_F(MechanicsTest, EngineCurveAdjustAndClamp) {
  stEngineCurve stCurve{};
  for (int i = 0; i < 64; ++i) stCurve.a_fSample[i] = 100.0f + 2.0f * i;
  stCurve.fMin = 200.0f;
  stCurve.fScale = 0.5f;
  stEngineCurve stSame = stCurve;
  fn_vAdjustEngineCurve(&stSame, 0);
  EXPECT_EQ(0, std::memcmp(&stSame, &stCurve, sizeof stCurve));
  // Sample 10 lies at 200 + 10 / 0.5 = 220 rad/s: + 220 * 65536 / 65536 = 220.
  fn_vAdjustEngineCurve(&stSame, 65536);
  EXPECT_FLOAT_EQ(stSame.a_fSample[10], 120.0f + 220.0f);
  // Positions outside the samples read the end samples.
  EXPECT_FLOAT_EQ(fn_fCurveAt(&stCurve, -5.0f), 100.0f);
  EXPECT_FLOAT_EQ(fn_fCurveAt(&stCurve, 1000.0f), 226.0f);
  EXPECT_FLOAT_EQ(fn_fCurveAt(&stCurve, NAN), 100.0f);
  EXPECT_FLOAT_EQ(fn_fCurveAt(&stCurve, 2.5f), 105.0f);
}

TEST_F(MechanicsTest, EngineTorqueInGear) {
  stEngineCurve stCurve{};
  for (int i = 0; i < 64; ++i) stCurve.a_fSample[i] = 100.0f + 2.0f * i;
  stCurve.fMin = 200.0f;
  stCurve.fScale = 0.1f;
  m->p_curEngineCurve = &stCurve;
  m->lDriveType = 1;
  m->ucGear = 5; // ratio 4
  m->ax_stWheel[1].rSpinSpeed = m->ax_stWheel[3].rSpinSpeed = 100 << 16;
  m->rThrottle = 750 << 16;
  int32_t T = 0;
  // E = 100 * 4 = 400 rad/s; x = (400 - 200) * 0.1 * 0.98461538 = 19.692; samples 138 and 140:
  // 139.385; tau = trunc(139.385 * 0.5) = 69; T = 4 * 69 = 276.
  fn_vUpdateEngine(m, &T, 0, 0, 3);
  EXPECT_EQ(m->rEngineSpeed, 400 << 16);
  EXPECT_EQ(T, 276);
  // Friction 1000: ((1000 * (26214400 >> 8)) >> 16) >> 8 = 6; tau = 63, T = 252.
  m->lEngineFriction = 1000;
  fn_vUpdateEngine(m, &T, 0, 0, 3);
  EXPECT_EQ(T, 252);
  // A curve that stops short of the engine's range reads its end samples.
  // 1000 rad/s: x = 800 * 0.1 * 0.9846 = 78.8, past sample 63 (226): 226 * 0.5 = 113; friction at
  // e = 65536000: ((1000 * 256000) >> 16) >> 8 = 15; tau = 113 - 15 = 98; T = 392.
  m->ax_stWheel[1].rSpinSpeed = m->ax_stWheel[3].rSpinSpeed = 250 << 16;
  fn_vUpdateEngine(m, &T, 0, 0, 3);
  EXPECT_EQ(T, 392);
  // 160 rad/s, below the curve's 200: sample 0 (100): tau = 50 - ((1000 * 40960 >> 16) >> 8 = 2) = 48; T = 192.
  m->ax_stWheel[1].rSpinSpeed = m->ax_stWheel[3].rSpinSpeed = 40 << 16;
  fn_vUpdateEngine(m, &T, 0, 0, 3);
  EXPECT_EQ(T, 192);
  // On load for a computer car: the on-load loop (slot 9) starts, replay event 1.
  EXPECT_EQ(m->ucMecaFlags & 0x06, C_ucMecaEngineOnLoad);
  EXPECT_EQ(g_lPendingLastReplayEvent, 1);
  // Neutral: no torque, the engine follows the throttle but never below 158 rad/s.
  m->ucGear = 0;
  m->rThrottle = 10;
  fn_vUpdateEngine(m, &T, 0, 0, 3);
  EXPECT_EQ(T, 0);
  EXPECT_EQ(m->rEngineSpeed, C_rEngineIdle);
  // Off load in neutral: the on-load loop stops (replay 17) and the off-load loop starts (replay 0).
  EXPECT_EQ(m->ucMecaFlags & 0x06, C_ucMecaEngineOffLoad);
  EXPECT_EQ(g_lPendingLastReplayEvent, 0);
}

struct GearCase {
  uint8_t ucGear;
  int32_t lEngine;
  uint32_t ulControlIn;
  uint32_t ulExpected;
};
class AutoGearboxTest : public MechanicsTest, public ::testing::WithParamInterface<GearCase> {};
TEST_P(AutoGearboxTest, Decision) {
  fn_vResetCarDynamics(m);
  m->ucGear = GetParam().ucGear;
  m->rEngineSpeed = GetParam().lEngine;
  uint32_t w = GetParam().ulControlIn;
  fn_vAutoGearbox(m, &w, 3);
  EXPECT_EQ(w, GetParam().ulExpected);
}
// Thresholds: up 95559353, down 4915358, low 4915200, neutral-up 10813440. Gear 4 (ratio 6,
// ratio 3 = 8): T = 95559353 * 393216 / ((524288 * 68000) >> 16) = 69072548.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoGearboxTest,
    ::testing::Values(GearCase{0, 10813441, 0, C_ulCtrlShiftUp}, GearCase{0, 10813440, 0, 0},
                      GearCase{4, 95559354, C_ulCtrlShiftDown, C_ulCtrlShiftUp}, GearCase{6, 98000000, 0, 0},
                      GearCase{4, 69072547, C_ulCtrlAccelerate, C_ulCtrlAccelerate | C_ulCtrlShiftDown},
                      GearCase{4, 69072548, 0, 0}, GearCase{1, 4915199, 0, C_ulCtrlShiftDown},
                      GearCase{1, 4915199, C_ulCtrlAccelerate, C_ulCtrlAccelerate},
                      GearCase{8, 1000, C_ulCtrlShiftDown, 0}));

// A slipping gear: the engine runs free at the throttle's revs whatever the road speed, so the
// decision goes by the road's revs in the gear (wheel spin x ratio) and heads for a working gear.
struct FailedGearCase {
  uint8_t ucMask;
  uint8_t ucGear;
  int32_t lSpin; // rad/s of the driven wheels
  uint32_t ulExpected;
};
class FailedGearboxTest : public MechanicsTest, public ::testing::WithParamInterface<FailedGearCase> {};
TEST_P(FailedGearboxTest, HeadsForAWorkingGear) {
  fn_vResetCarDynamics(m);
  c->astPartFailures[C_lFailGears].ucFired = GetParam().ucMask;
  m->ucGear = GetParam().ucGear;
  m->rEngineSpeed = 109754388; // full revs, free
  m->ax_stWheel[1].rSpinSpeed = m->ax_stWheel[3].rSpinSpeed = GetParam().lSpin << 16;
  uint32_t w = C_ulCtrlAccelerate;
  fn_vAutoGearbox(m, &w, 3);
  EXPECT_EQ(w, C_ulCtrlAccelerate | GetParam().ulExpected);
}
// Gear 5 (ratio 4) shifts down below 95559353 * 4 / (6 * 68000 / 65536) = 937 rad/s of road revs.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedGearboxTest,
    ::testing::Values(FailedGearCase{0x3C, 6, 0, C_ulCtrlShiftDown},   // standing in a failed top gear
                      FailedGearCase{0x3C, 5, 0, C_ulCtrlShiftDown},   // never up into another failed gear
                      FailedGearCase{0x30, 5, 200, C_ulCtrlShiftDown}, // 800 rad/s: down towards gear 4
                      FailedGearCase{0x30, 5, 400, 0},                 // 1600 rad/s: too fast for gear 4
                      FailedGearCase{0x10, 5, 400, C_ulCtrlShiftUp},   // fast enough for the working gear 6
                      FailedGearCase{0x01, 1, 0, C_ulCtrlShiftUp}));   // no working gear below: up

TEST_F(MechanicsTest, ManualShiftsOnceAndReverse) {
  fn_vResetCarDynamics(m);
  m->ucGearboxMode = 0;
  m->ucGear = 2;
  // A held up-shift: one change after the 15000 timer, none while the key stays down.
  for (int i = 0; i < 40; ++i) fn_vChangeGear(m, C_ulCtrlShiftUp, 3);
  EXPECT_EQ(m->ucGear, 3);
  fn_vChangeGear(m, 0, 3);
  m->ucGear = 0;
  m->rShiftTimer = 0;
  for (int i = 0; i < 20; ++i) fn_vChangeGear(m, i == 0 ? C_ulCtrlShiftDown : 0, 3);
  EXPECT_EQ(m->ucGear, C_ucGearReverse);
  for (int i = 0; i < 20; ++i) fn_vChangeGear(m, i == 0 ? C_ulCtrlShiftUp : 0, 3);
  EXPECT_EQ(m->ucGear, 0);
  m->ucGear = 6;
  for (int i = 0; i < 20; ++i) fn_vChangeGear(m, i == 0 ? C_ulCtrlShiftUp : 0, 3);
  EXPECT_EQ(m->ucGear, 6);
}

TEST_F(MechanicsTest, BrakeTorques) {
  m->lMaxBrakeTorque = 3000;
  fn_vSetBrakePedalKnee(m, 32768);
  m->rBrakeBalance = 36044; // 0.55
  m->rBrakeRampTime = 19660;
  m->ax_rFreeMotion[C_lFreeSpeed] = 20 << 16;
  for (int i = 0; i < 4; ++i) m->ax_stWheel[i].rSpinSpeed = 50 << 16;
  int32_t a_l[5];
  // Full pedal, above 1 m/s, wheels turning forwards: g = -share; D = 3000.
  // front: (-36044 * 3000) >> 16 = -1650; rear: (-29492 * 3000) >> 16 = -1351.
  m->rBrakeRampTimer = 19660 - 1092;
  fn_vComputeBrakeTorques(c, a_l, 2, C_ulCtrlBrake);
  EXPECT_EQ(a_l[0], -1650);
  EXPECT_EQ(a_l[2], -1650);
  EXPECT_EQ(a_l[1], -1351);
  EXPECT_EQ(a_l[4], 0);
  // At the knee (b = 49152 of a 1.0 s ramp) both pedal formulas give 750:
  // low 1000 * 0.75 = 750; high 3000 - 9000 * 0.25 = 750. Front: (-36044 * 750) >> 16 = -413.
  m->rBrakeRampTime = C_rOne;
  m->rBrakeRampTimer = 49152 - 1092;
  fn_vComputeBrakeTorques(c, a_l, 2, C_ulCtrlBrake);
  EXPECT_EQ(a_l[0], -413);
  // Near standstill the sign follows the spin smoothly: h = 2.0, k = 20480,
  // g = 117964 * 65536 / 86016 - 117964 = -28087; x 0.55 = -15448; x 3000 = -708.
  m->ax_rFreeMotion[C_lFreeSpeed] = C_rOne;
  m->rBrakeRampTimer = C_rOne - 1092;
  for (int i = 0; i < 4; ++i) m->ax_stWheel[i].rSpinSpeed = 2 << 16;
  fn_vComputeBrakeTorques(c, a_l, 2, C_ulCtrlBrake);
  EXPECT_EQ(a_l[0], -708);
  // A failed brake: x 0.8.  -708 * 52429 >> 16 = -567.
  c->astPartFailures[C_lFailBrakes].ucFired = 1;
  m->rBrakeRampTimer = C_rOne - 1092;
  fn_vComputeBrakeTorques(c, a_l, 2, C_ulCtrlBrake);
  EXPECT_EQ(a_l[0], -567);
  // Released: nothing.
  fn_vComputeBrakeTorques(c, a_l, 2, 0);
  EXPECT_EQ(a_l[0], 0);
  EXPECT_EQ(m->rBrakeRampTimer, 0);
}

struct FuelCase {
  int32_t lRaceLength;
  int32_t lUse;
};
class FuelTest : public MechanicsTest, public ::testing::WithParamInterface<FuelCase> {};
TEST_P(FuelTest, Use) {
  // E = 1000 rad/s, half throttle (r = 32768), consumption 1.0, dt 1092:
  // ((((65536000 * 32768) >> 16) * 65536 >> 16) * 1092 >> 16) >> 14 = 546000 >> 14 = 33.
  g_stRaceOptions.lRaceLength = GetParam().lRaceLength;
  m->rEngineSpeed = 1000 << 16;
  m->rThrottle = 750 << 16;
  m->rFuelConsumption = C_rOne;
  m->rFuel = 50 << 16;
  fn_vBurnFuel(m, 3);
  EXPECT_EQ(m->rFuel, (50 << 16) - GetParam().lUse);
}
// 50 %: doubled, 66; 75 %: 33 * 87381 >> 16 = 43.
INSTANTIATE_TEST_SUITE_P(Cases, FuelTest, ::testing::Values(FuelCase{100, 33}, FuelCase{50, 66}, FuelCase{75, 43}));

TEST_F(MechanicsTest, FuelOfAPlayerCar) {
  c->ulFlags = C_ulCompHuman;
  m->rEngineSpeed = 1000 << 16;
  m->rThrottle = 750 << 16;
  m->rFuelConsumption = C_rOne;
  m->rFuel = (5 << 16) + 10;
  m->rDryMass = R(600);
  fn_vResetCommentQueue();
  fn_vBurnFuel(m, 3);
  EXPECT_EQ(m->rFuel, (5 << 16) - 23);
  EXPECT_EQ(g_a_stCommentQueue[0].lComment, 21);
  EXPECT_EQ(m->rMass, R(600) + (5 << 16) - 23);
  // Already at 5 kg or less: no new comment.
  fn_vResetCommentQueue();
  fn_vBurnFuel(m, 3);
  EXPECT_EQ(g_a_stCommentQueue[0].lComment, -1);
  // Easy type: nothing burnt.
  g_ucGameType = 0;
  const tdrReal rBefore = m->rFuel;
  fn_vBurnFuel(m, 3);
  EXPECT_EQ(m->rFuel, rBefore);
}

// The tank runs dry: the engine dies for every car; a computer car out on the circuit can
// never move again and is out of the race, one in the pit lane or its box waits for the crew's
// fuel, a player's car waits for its player.
TEST_F(MechanicsTest, AComputerCarWhoseTankRunsDryOnTheCircuitIsOutOfTheRace) {
  struct stCase {
    const char *szName;
    uint32_t ulFlags;
    int32_t lInPitLane, lState, lDrivesPlayer;
    bool bOut;
  };
  const stCase a_stCases[] = {
      {"computer car on the circuit", C_ulCompComputer, 0, 0, 0, true},
      {"computer car in the pit lane", C_ulCompComputer, 1, 1, 0, false},
      {"computer car in its box", C_ulCompComputer, 1, 5, 0, false},
      {"player's car driven by the computer", C_ulCompComputer, 0, 0, 1, false},
      {"player's car", C_ulCompHuman, 0, 0, 0, false},
  };
  g_lNbCompetitors = 4;
  for (const stCase &k : a_stCases) {
    SCOPED_TRACE(k.szName);
    for (int32_t i = 0; i < 4; ++i) g_a_stCompetitor[i].p_stCar = &g_ax_stCars[i];
    c->ulFlags = k.ulFlags;
    c->lInPitLane = k.lInPitLane;
    c->lState = k.lState;
    c->lComputerDrivesPlayer = k.lDrivesPlayer;
    c->lFailureLevel = 0;
    c->aucFlags[0] = 1;
    fn_vInitClassification();
    m->rEngineSpeed = 1000 << 16;
    m->rThrottle = 750 << 16;
    m->rFuelConsumption = C_rOne;
    m->rFuel = 10; // less than one step takes (33)
    fn_vBurnFuel(m, 3);
    EXPECT_EQ(m->rFuel, 10 - 33);
    EXPECT_EQ(fn_bTimingOut(3), k.bOut);
    EXPECT_EQ(c->lFailureLevel, k.bOut ? 3 : 0);
    EXPECT_EQ((c->aucFlags[0] & 0x20) != 0, k.bOut) << "parks";
    // The dead engine stays dead: nothing more is burnt and nothing more happens.
    fn_vBurnFuel(m, 3);
    EXPECT_EQ(m->rFuel, 10 - 33);
  }
  g_lNbCompetitors = 0;
}

struct SpringCase {
  tdrReal z, v;
  int32_t lForce;
  bool bBroken;
};
class SuspensionForceTest : public MechanicsTest, public ::testing::WithParamInterface<SpringCase> {};
TEST_P(SuspensionForceTest, SpringAndDamper) {
  for (int i = 0; i < 4; ++i) {
    stWheel &w = m->ax_stWheel[i];
    w.rRestPosition = 0;
    w.lSpringSteepness = 60000;
    w.rTravelHigh = 6554; // 0.1; stop 0.02 long: S = 5243
    w.rStopLength = 1311;
    w.lStopSteepness = 300000;
    const int32_t d[8] = {4000, 1500, 5000, 2000, R(-8), R(8), 13107, -13107};
    std::memcpy(w.a_lDamper, d, sizeof d);
    w.stLocalOffset.z = GetParam().z;
    w.rSuspensionSpeed = GetParam().v;
  }
  stVector a_st[4];
  fn_vComputeSuspensionForces(c, a_st);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a_st[i].z, GetParam().lForce) << i;
    EXPECT_EQ(a_st[i].x, 0);
  }
  EXPECT_EQ(c->aucWheelBroken[0] != 0, GetParam().bBroken);
  EXPECT_EQ(c->lFailureLevel == 3, GetParam().bBroken);
}
// Springs (v = 0): z = 0.01: -(655*60000 >> 16) = -599; z = 0.09 on the stop:
// -(5243*60000 >> 16) - ((5898-5243)*300000 >> 16) = -4800 - 2998; z = -0.02: -(-1311*60000 >> 16) = 1201.
// Dampers (z = 0): v = 0.1: -(6554*4000 >> 16) = -400; v = 1.0: -799 - (52429*1500 >> 16) = -1999;
// v = 10 clamped to 8: -799 - (511181*1500 >> 16) = -12499 and the suspension breaks; v = 8 exactly:
// the same force without breaking; v = -0.1: -(-6554*5000 >> 16) = 501; v = -1.0: 1000 + 1601.
INSTANTIATE_TEST_SUITE_P(Cases, SuspensionForceTest,
                         ::testing::Values(SpringCase{655, 0, -599, false}, SpringCase{5898, 0, -7798, false},
                                           SpringCase{-1311, 0, 1201, false}, SpringCase{0, 6554, -400, false},
                                           SpringCase{0, R(1), -1999, false}, SpringCase{0, R(10), -12499, true},
                                           SpringCase{0, R(8), -12499, false}, SpringCase{0, -6554, 501, false},
                                           SpringCase{0, R(-1), 2601, false}));

TEST_F(MechanicsTest, NoBreakingWhileSettling) {
  g_bStartSettling = 1;
  for (int i = 0; i < 4; ++i) {
    m->ax_stWheel[i].a_lDamper[C_lDamperBumpLimit] = R(8);
    m->ax_stWheel[i].a_lDamper[C_lDamperBumpKnee] = 13107;
    m->ax_stWheel[i].rSuspensionSpeed = R(10);
  }
  stVector a_st[4];
  fn_vComputeSuspensionForces(c, a_st);
  EXPECT_EQ(c->aucWheelBroken[0], 0);
}

TEST_F(MechanicsTest, SubStepCount) {
  // 1092 is one sub-step: the speed moves by one step's force once. With the wheel at rest
  // and no damper, the force is the weight: a = -246 (rWeight >> 16 of -16072700);
  // q = (1092 << 8) * 65536 / (1638400 >> 8) = 2862612; dv = -246 * 2862612 >> 16 = -10746.
  fn_vInitCarMechanics(m, m_p_stCar);
  for (int i = 0; i < 4; ++i) {
    m->ax_stWheel[i].rMass = R(25);
    m->ax_stWheel[i].rWeight = -16072700;
    m->ax_stWheel[i].stLocalOffset.z = m->ax_stWheel[i].rRestPosition;
    m->ax_stWheel[i].rSuspensionSpeed = 0;
  }
  m->lRollSteepnessFront = m->lRollSteepnessRear = 0;
  stVector a_st[4];
  g_lDeltaTime = 1092;
  fn_vSubstepSuspension(c, a_st);
  EXPECT_EQ(m->ax_stWheel[0].rSuspensionSpeed, -10746);
  EXPECT_EQ(g_lDeltaTime, 1092);
}

// Sub-steps of at most 1/60 s, and shorter for a stiff wheel of little mass: rate = damper
// slope / mass + sqrt(spring or stop / mass), n = ceil(rate x step).
struct SubStepCase {
  int32_t lDelta, lSpring, lStop, lDamper;
  double dMass;
  int32_t lSteps;
};
class SubStepCountTest : public MechanicsTest, public ::testing::WithParamInterface<SubStepCase> {};
TEST_P(SubStepCountTest, Count) {
  const SubStepCase &k = GetParam();
  for (int i = 0; i < 4; ++i) {
    stWheel &w = m->ax_stWheel[i];
    w.rMass = R(k.dMass);
    w.lSpringSteepness = k.lSpring;
    w.lStopSteepness = k.lStop;
    for (int32_t &l : w.a_lDamper) l = 0;
    w.a_lDamper[C_lDamperRebound1] = k.lDamper;
  }
  EXPECT_EQ(fn_lSuspensionSubSteps(m, k.lDelta), k.lSteps);
}
// Soft wheel (sqrt(60000/25) = 49/s): the 1/60 s rule alone, 1092 one, 1093 two. The sample
// racing wheel (4000/25 + sqrt(200000/25) = 249.4/s): ceil(4.16) = 5 at 1/60 s, 9 at 1/30 s.
// A wheel far too stiff for any step stops at 32.
INSTANTIATE_TEST_SUITE_P(Cases, SubStepCountTest,
                         ::testing::Values(SubStepCase{1092, 60000, 0, 0, 25, 1}, SubStepCase{1093, 60000, 0, 0, 25, 2},
                                           SubStepCase{1092, 70000, 200000, 4000, 25, 5},
                                           SubStepCase{2184, 70000, 200000, 4000, 25, 9},
                                           SubStepCase{1092, 70000, 200000000, 400000, 1, 32}));

// The count is kept between calls while a car's values stay the same: a change of any one
// of them, on any wheel, gives the new count, and going back gives the old one.
TEST_F(MechanicsTest, TheSubStepCountFollowsEachWheelValue) {
  const auto fn_vSoft = [&]() {
    for (int i = 0; i < 4; ++i) {
      stWheel &w = m->ax_stWheel[i];
      w.rMass = R(25);
      w.lSpringSteepness = 60000;
      w.lStopSteepness = 0;
      for (int32_t &l : w.a_lDamper) l = 0;
    }
  };
  // Each value made stiff enough alone for the most sub-steps (a damper of 400000 on 25 kg,
  // a spring or stop of 2e8, or a wheel of 0.01 kg).
  const std::function<void(stWheel &)> a_fnStiff[7] = {[](stWheel &w) { w.rMass = R(0.01); },
                                                       [](stWheel &w) { w.a_lDamper[C_lDamperBump1] = 400000; },
                                                       [](stWheel &w) { w.a_lDamper[C_lDamperBump2] = 400000; },
                                                       [](stWheel &w) { w.a_lDamper[C_lDamperRebound1] = 400000; },
                                                       [](stWheel &w) { w.a_lDamper[C_lDamperRebound2] = 400000; },
                                                       [](stWheel &w) { w.lSpringSteepness = 200000000; },
                                                       [](stWheel &w) { w.lStopSteepness = 200000000; }};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 7; ++k) {
      fn_vSoft();
      ASSERT_EQ(fn_lSuspensionSubSteps(m, 1092), 1) << "wheel " << i << " value " << k;
      a_fnStiff[k](m->ax_stWheel[i]);
      EXPECT_EQ(fn_lSuspensionSubSteps(m, 1092), 32) << "wheel " << i << " value " << k;
    }
  }
  fn_vSoft();
  EXPECT_EQ(fn_lSuspensionSubSteps(m, 1092), 1);
  EXPECT_EQ(fn_lSuspensionSubSteps(m, 1093), 2);
}

// A light wheel on a stiff spring and dampers of 4000 N s/m above their knees, held at
// height z moving at v.
void fn_vStiffWheel(stWheel &w, tdrReal rMass, tdrReal z, tdrReal v) {
  w.rMass = rMass;
  w.rWeight = -16072700;
  w.rRestPosition = 0;
  w.rTravelHigh = R(0.07);
  w.rStopLength = R(0.02);
  w.lSpringSteepness = 70000;
  w.lStopSteepness = 200000;
  const int32_t d[8] = {6000, 4000, 8000, 4000, R(-12), R(12), R(0.15), R(-0.15)};
  std::memcpy(w.a_lDamper, d, sizeof d);
  w.stLocalOffset.z = z;
  w.rSuspensionSpeed = v;
}

TEST_F(MechanicsTest, AStiffWheelInTheAirSettlesInsteadOfSwingingWider) {
  // A stiffly damped wheel as a set-up page may make it: 70 kN/m, a 200 kN/m stop, dampers
  // of 4000 N s/m above their knees on 25 kg. Let go 4 cm up in the air, it swings back to its
  // rest less its own weight's sag (245 / 70000 m) at less than the undamped 53 rad/s x 0.04
  // = 2.1 m/s, and never reaches the 12 m/s that breaks it. In one sub-step of 1/60 s
  // (4000 / 25 x 1/60 = 2.7 per step) it swung wider every step and broke.
  for (int i = 0; i < 4; ++i) fn_vStiffWheel(m->ax_stWheel[i], R(25), R(0.04), 0);
  m->lRollSteepnessFront = m->lRollSteepnessRear = 0;
  double dPeak = 0;
  stVector a_st[4];
  for (int s = 0; s < 60; ++s) {
    fn_vSubstepSuspension(c, a_st);
    dPeak = std::max(dPeak, std::fabs(m->ax_stWheel[0].rSuspensionSpeed / 65536.0));
  }
  EXPECT_LT(dPeak, 2.2);
  EXPECT_NEAR(m->ax_stWheel[0].stLocalOffset.z / 65536.0, -245.0 / 70000, 0.002);
  EXPECT_EQ(c->aucWheelBroken[0], 0);
  EXPECT_NE(c->lFailureLevel, 3);
}

// The sub-steps that start from the forces kept at the start of the step end exactly as
// those that work the first forces out again: the same wheels, forces and breakages. Cases:
// equal and unequal wheel masses, one or several sub-steps, a wheel moved in between (the
// kept forces no longer fit), the car tilted in between (the forces along its new up axis),
// and a damper past its limit (nothing kept: the wheel breaks in both).
TEST_F(MechanicsTest, SubStepsFromTheKeptStartMatchThoseWorkedOutAgain) {
  struct stCase {
    tdrReal a_rZ[4], a_rV[4];
    tdrReal rMassFront, rMassRear;
    int32_t lDelta;
    tdrReal rMoveZ; // added to wheel 2 between the forces and the sub-steps
    tdrReal rTilt;  // a roll of the car between them
    bool bUsable;
  };
  const stCase a_stCases[] = {
      {{R(0.04), R(0.01), -R(0.02), 0}, {0, R(0.3), -R(0.5), R(1)}, R(25), R(25), 1092, 0, 0, true},
      {{R(0.04), R(0.01), -R(0.02), 0}, {0, R(0.3), -R(0.5), R(1)}, R(20), R(30), 1092, 0, 0, true},
      {{R(0.06), -R(0.01), R(0.03), R(0.055)}, {R(2), -R(3), R(0.1), 0}, R(15), R(28), 2184, 0, 0, true},
      {{R(0.04), R(0.01), -R(0.02), 0}, {0, R(0.3), -R(0.5), R(1)}, R(20), R(30), 1092, 300, 0, true},
      {{R(0.04), R(0.01), -R(0.02), 0}, {0, R(0.3), -R(0.5), R(1)}, R(20), R(30), 1092, 0, 4000, true},
      {{0, 0, 0, 0}, {0, R(14), 0, 0}, R(20), R(30), 1092, 0, 0, false},
  };
  struct stEnd {
    tdrReal a_rZ[4], a_rV[4];
    stVector a_stF[4];
    uint8_t a_ucBroken[4];
    int32_t lFailureLevel;
  };
  for (size_t k = 0; k < std::size(a_stCases); ++k) {
    SCOPED_TRACE(k);
    const stCase &stK = a_stCases[k];
    const auto fn_stRun = [&](bool bKeep) {
      *m = stMeca{};
      *c = stCompetitor{};
      c->p_stCar = m_p_stCar;
      c->ulFlags = C_ulCompComputer;
      c->lPlayerIndex = 2;
      fn_vSetIdentityMatrix(&m->stOrientation);
      for (int i = 0; i < 4; ++i)
        fn_vStiffWheel(m->ax_stWheel[i], (i & 1) ? stK.rMassRear : stK.rMassFront, stK.a_rZ[i], stK.a_rV[i]);
      m->rInvFrontTrack = m->rInvRearTrack = R(0.6);
      m->lRollSteepnessFront = 90000;
      m->lRollSteepnessRear = 50000;
      g_lDeltaTime = stK.lDelta;
      stVector a_stSusp[4];
      stSuspensionStart stStart{};
      fn_vComputeSuspensionForces(c, a_stSusp, bKeep ? &stStart : nullptr);
      if (bKeep) { EXPECT_EQ(stStart.bUsable, stK.bUsable); }
      m->ax_stWheel[2].stLocalOffset.z += stK.rMoveZ;
      if (stK.rTilt) fn_vRotateMatrixRowsAboutX(stK.rTilt, &m->stOrientation);
      fn_vSubstepSuspension(c, a_stSusp, bKeep ? &stStart : nullptr);
      stEnd stE{};
      for (int i = 0; i < 4; ++i) {
        stE.a_rZ[i] = m->ax_stWheel[i].stLocalOffset.z;
        stE.a_rV[i] = m->ax_stWheel[i].rSuspensionSpeed;
        stE.a_stF[i] = a_stSusp[i];
        stE.a_ucBroken[i] = c->aucWheelBroken[i];
      }
      stE.lFailureLevel = c->lFailureLevel;
      return stE;
    };
    const stEnd stPlain = fn_stRun(false), stKept = fn_stRun(true);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(stKept.a_rZ[i], stPlain.a_rZ[i]) << i;
      EXPECT_EQ(stKept.a_rV[i], stPlain.a_rV[i]) << i;
      EXPECT_EQ(stKept.a_stF[i].x, stPlain.a_stF[i].x) << i;
      EXPECT_EQ(stKept.a_stF[i].y, stPlain.a_stF[i].y) << i;
      EXPECT_EQ(stKept.a_stF[i].z, stPlain.a_stF[i].z) << i;
      EXPECT_EQ(stKept.a_ucBroken[i], stPlain.a_ucBroken[i]) << i;
    }
    EXPECT_EQ(stKept.lFailureLevel, stPlain.lFailureLevel);
    // The wheels moved, and the case past the limit broke its wheel.
    EXPECT_NE(stPlain.a_rV[0], stK.a_rV[0]);
    EXPECT_EQ(stPlain.a_ucBroken[1] != 0, !stK.bUsable);
  }
}

TEST_F(MechanicsTest, TravelLimitOfAWheelInTheAir) {
  for (int i = 0; i < 4; ++i) {
    m->ax_stWheel[i].rTravelLow = -1000;
    m->ax_stWheel[i].rTravelHigh = 1000;
  }
  m->ax_stWheel[2].stLocalOffset.z = -5000;
  m->ax_stWheel[2].rSuspensionSpeed = -300;
  const stVector stBefore = m->stPosition;
  EXPECT_EQ(fn_lLimitSuspensionTravel(m), 1);
  EXPECT_EQ(m->ax_stWheel[2].stLocalOffset.z, -1000);
  EXPECT_EQ(m->ax_stWheel[2].rSuspensionSpeed, 0);
  EXPECT_EQ(m->stPosition.z, stBefore.z);
}

struct SlipCase {
  tdrReal rSine;
  double dAngle;
};
class SlipAngleTest : public ::testing::TestWithParam<SlipCase> {};
TEST_P(SlipAngleTest, Angle) { EXPECT_NEAR(fn_fSlipAngle(GetParam().rSine), GetParam().dAngle, 1e-6); }
// Below 11438 the sine itself; up to 21999 s + s^3/6; up to 1.0 asin(s); above, pi/2.
INSTANTIATE_TEST_SUITE_P(Cases, SlipAngleTest,
                         ::testing::Values(SlipCase{0, 0.0}, SlipCase{11437, 11437 / 65536.0},
                                           SlipCase{11438, 0.174530029 + 0.174530029 * 0.174530029 * 0.174530029 / 6},
                                           SlipCase{21999, 0.335678101 + 0.335678101 * 0.335678101 * 0.335678101 / 6},
                                           SlipCase{22000, 0.3423412}, SlipCase{65536, M_PI / 2},
                                           SlipCase{70000, M_PI / 2}));

struct GripCase {
  int32_t lSpeedX, lSpeedY; // a right triangle, so |v| is exact
  int32_t lLength;
  double dExpected; // lateral force limit, N
  uint8_t ucMarking;
};
class GripTest : public MechanicsTest, public ::testing::WithParamInterface<GripCase> {};
TEST_P(GripTest, LateralLimit) {
  stTyreCompound &t = g_aa_stTyreCompounds[C_lTyreTableComputers][0];
  t = stTyreCompound{};
  for (int i = 0; i < 64; ++i) t.a_stGripCurve[0].a_fSample[i] = 0.02f * i;
  t.a_stGripCurve[0].fMin = 0.0f;
  t.a_stGripCurve[0].fScale = 213.0f; // 63.9 / 0.3 rad
  t.a_rCurveSwitch[0] = 2 * C_rOne;   // never above
  t.a_rPeakGrip[0] = C_rOne;
  stWheel &w = m->ax_stWheel[0];
  for (stWheel &x : m->ax_stWheel) x.ucInContact = 0;
  w.ucInContact = 1;
  w.p_stTyreTable = &t;
  w.stGroundNormal = {0, 0, C_rOne};
  fn_vSetIdentityMatrix(&w.stWheelMatrix);
  w.rWeight = -16072700; // >> 16 = -246
  w.stContactSpeed = {GetParam().lSpeedX << 16, GetParam().lSpeedY << 16, 0};
  stVector a_stF[5] = {}, a_stL[5] = {};
  a_stF[0] = {0, 5000, 0};
  a_stL[0] = {0, 0, 3000}; // Fz = 3000 + 246 = 3246
  fn_vComputeTyreForces(m_p_stCar, a_stF, a_stL);
  EXPECT_NEAR(a_stF[0].y, GetParam().dExpected, 1.0);
  EXPECT_EQ(w.ucMarking, GetParam().ucMarking);
}
// s = 7/25 = 18350 raw: alpha = s + s^3/6 = 0.283672; p = 0.98461538 * alpha * 213 = 59.494;
//   f = 0.02 p = 1.18988; G = 3246 * 1.18988 = 3862.
// s = 9/41 = 14385 raw: alpha = 0.219498 + 0.001763 = 0.221261; p = 46.404; f = 0.92808; G = 3012.
// s = 5/13 = 25206 raw: asin 0.394901 -> p = 82.8, past the end: sample 63 = 1.26; G = 4089; marks (s >= 22801).
// s = 0: sample 0 = 0: no lateral force at all.
INSTANTIATE_TEST_SUITE_P(Cases, GripTest,
                         ::testing::Values(GripCase{24, 7, 25, 3862.0, 0}, GripCase{40, 9, 41, 3012.0, 0},
                                           GripCase{12, 5, 13, 4089.0, 1}, GripCase{10, 0, 10, 0.0, 0}));

TEST_F(MechanicsTest, TyreWearGrip) {
  stTyreCompound t{};
  t.rNewGrip = R(0.9);
  t.rRunInWear = R(5);
  t.rDecayWear = R(60);
  t.rWornGrip = R(0.7);
  stWheel w{};
  w.p_stTyreTable = &t;
  // W = 2.5: 0.9 + 2.5 * 0.1 / 5 = 0.95: 58982 + (163840 * 6554) / 327680 = 58982 + 3277.
  w.lTyreWear = R(2.5);
  EXPECT_EQ(fn_rTyreWearGrip(&w), 58982 + 3277);
  w.lTyreWear = R(30);
  EXPECT_EQ(fn_rTyreWearGrip(&w), C_rOne);
  // W = 80: 1 + 20 * (-0.3) / 40 = 0.85: 65536 + (1310720 * -19661) / 2621440 = 65536 - 9830 (toward zero).
  w.lTyreWear = R(80);
  EXPECT_EQ(fn_rTyreWearGrip(&w), 65536 - 9830);
  w.lTyreWear = R(120);
  EXPECT_EQ(fn_rTyreWearGrip(&w), R(0.7));
}

class AeroTest : public MechanicsTest {
protected:
  stPrisme m_stPrisme{};
  st3DCar m_stModel{};
  void SetUp() override {
    MechanicsTest::SetUp();
    const float a_f[6] = {0.3f, 0.5f, 0.2f, 0.1f, 0.4f, 0.25f};
    for (int i = 0; i < 6; ++i) m->ax_fAero[2 + i] = a_f[i];
    g_a_stAeroTables[3] = stAeroTable{};
    m->p_stAeroTable = &g_a_stAeroTables[3];
    m->p_stAeroTable->rSlipstreamRange = R(20);
    m->p_stAeroTable->rSlipstreamMin = R(0.5);
    c->rGapAhead = R(100);
    m->stVelocity = {50 << 16, 0, 0};
  }
};

TEST_F(AeroTest, DragDownforceAndPitch) {
  // q = 50, D = Dn = -2500: drag = (0.3 + 0.21) D + 0.1 D = -1525; Fz = (0.03 + 0.5 + 0.4) Dn = -2325;
  // M = -(0.5 * 0.2 + 0.4 * 0.25) Dn = 500.
  stVector F, T;
  fn_vComputeAeroForces(m_p_stCar, &F, &T);
  EXPECT_EQ(F.x, -1525);
  EXPECT_EQ(F.z, -2325);
  EXPECT_EQ(T.y, 500);
  EXPECT_EQ(F.y, 0);
}

TEST_F(AeroTest, Slipstream) {
  // 10 m behind within 20 m, minimum 0.5: u x (0.5 + 0.5 * 0.5) = 37.5, D = -1406.25:
  // drag = 0.61 D = -857.81; a computer car's downforce keeps the plain speed: -2325.
  c->rGapAhead = R(10);
  stVector F, T;
  fn_vComputeAeroForces(m_p_stCar, &F, &T);
  EXPECT_EQ(F.x, -857);
  EXPECT_EQ(F.z, -2325);
  // A human car's downforce uses the reduced speed too: 0.93 x -1406.25 = -1307.8.
  c->ulFlags = C_ulCompHuman;
  fn_vComputeAeroForces(m_p_stCar, &F, &T);
  EXPECT_EQ(F.z, -1307);
}

struct RideCase {
  tdrReal rBottom; // prism bottom, wheels' lowest points at 0
  int32_t lDrag, lDown;
};
class RideHeightTest : public AeroTest, public ::testing::WithParamInterface<RideCase> {};
TEST_P(RideHeightTest, GroundEffect) {
  for (int i = 0; i < 64; ++i) {
    m->p_stAeroTable->a_stCurve[5].a_fSample[i] = i / 64.0f;
    m->p_stAeroTable->a_stCurve[2].a_fSample[i] = i / 128.0f;
  }
  for (int k : {2, 5}) m->p_stAeroTable->a_stCurve[k].fScale = 3.195f; // 63.9 / 20 cm
  m_stPrisme.rHalfZ = 6554;
  m_stPrisme.stCentre.z = GetParam().rBottom + 6554;
  m_stModel.p_stPrisme = &m_stPrisme;
  m_p_stCar->p_st3DCar = &m_stModel;
  for (int i = 0; i < 4; ++i) m_p_stCar->ax_stWheelDisplay[i].stOffset.z = m->ax_stWheel[i].rRadius;
  stVector F, T;
  fn_vComputeAeroForces(m_p_stCar, &F, &T);
  EXPECT_EQ(F.x, GetParam().lDrag);
  EXPECT_EQ(F.z, GetParam().lDown);
}
// 5 cm (3277 raw * 0.0015258789 = 5.0003): index trunc(5.0003 * 3.195) = 15: downforce
// -2325 - 15/64 * 2500 = -2910.94; drag -1525 - 15/128 * 2500 = -1817.97.
// 19.9 cm: index 63 (trunc 63.58): -2325 - 63/64 * 2500 = -4785.9; -1525 - 63/128 * 2500 = -2755.5.
// 25 cm and 0 cm: outside 0..20, no ground effect.
INSTANTIATE_TEST_SUITE_P(Cases, RideHeightTest,
                         ::testing::Values(RideCase{3277, -1817, -2910}, RideCase{13042, -2755, -4785},
                                           RideCase{16384, -1525, -2325}, RideCase{0, -1525, -2325}));

TEST_F(MechanicsTest, ThrottleOfTheDigitalPedal) {
  m->rThrottleRise = 3000 << 16;
  m->rThrottleFall = 800 << 16;
  m->rFuel = C_rOne;
  m->ucGear = 0;
  // Rise: 1092 x 3000.0 >> 16 = 3276000 per step.
  fn_vApplyThrottleAndBrake(c, 2, C_ulCtrlAccelerate);
  EXPECT_EQ(m->rThrottle, 3276000);
  // Released in neutral: half the fall rate, (1092 x 52428800) >> 17 = 436800.
  fn_vApplyThrottleAndBrake(c, 2, 0);
  EXPECT_EQ(m->rThrottle, 3276000 - 436800);
  // Released in gear: closed at once.
  m->ucGear = 2;
  fn_vApplyThrottleAndBrake(c, 2, 0);
  EXPECT_EQ(m->rThrottle, 0);
  // Never beyond the rev limit minus one.
  m->rThrottle = m->rMaxEngineSpeed - 100;
  fn_vApplyThrottleAndBrake(c, 2, C_ulCtrlAccelerate);
  EXPECT_EQ(m->rThrottle, m->rMaxEngineSpeed - 1);
  // An empty tank: no throttle.
  m->rFuel = -1;
  fn_vApplyThrottleAndBrake(c, 2, C_ulCtrlAccelerate);
  EXPECT_EQ(m->rThrottle, 0);
}

TEST_F(MechanicsTest, ThrottleCut) {
  m->rFuel = C_rOne;
  m->rThrottleRise = 3000 << 16;
  m->rThrottle = 5000;
  c->astPartFailures[C_lFailThrottleCut].ucFired = 1;
  c->rThrottleCutStamp = C_rOne;
  g_rRaceTime = 2 * C_rOne;
  fn_vSeedThrottleCut(1);
  // First draw of seed 1: (214013 + 2531011) >> 16 = 41; stamp 1.0 + 41 x 4 + 0.5.
  fn_vApplyThrottleAndBrake(c, 2, C_ulCtrlAccelerate);
  EXPECT_EQ(m->rThrottle, 0);
  EXPECT_EQ(c->rThrottleCutStamp, C_rOne + 164 + 32768);
  g_rRaceTime = 0;
}

TEST_F(MechanicsTest, UpShiftRescalesTheThrottle) {
  fn_vResetCarDynamics(m);
  m->ucGearboxMode = 0;
  m->ucGear = 2;
  m->rThrottle = 50 << 16;
  m->rThrottleRise = 3000 << 16;
  m->ucShiftSound = C_ucShiftUpPending;
  // Ratio 10 to 8: 3276800 x 8 / 10 = 2621440, plus (196608000 x 15000) >> 16 = 45000000.
  fn_vChangeGear(m, C_ulCtrlAccelerate, 3);
  EXPECT_EQ(m->ucGear, 3);
  EXPECT_EQ(m->rThrottle, 2621440 + 45000000);
}

TEST_F(MechanicsTest, EngineAtTheLimiterBrakes) {
  m->lDriveType = 1;
  m->ucGear = 5; // ratio 4
  m->lEngineFriction = 1000;
  for (int i : {1, 3}) m->ax_stWheel[i].rSpinSpeed = 400 << 16; // 1600 rad/s, over the 1500 limit
  m->ax_rFreeMotion[C_lFreeSpeed] = 200 << 16;                  // faster than the road speed at the limit
  int32_t T = 0;
  // e = M - 1: tau = -(((1000 x (98303999 >> 8)) >> 16) >> 8) = -22; T = 4 x -22 = -88.
  fn_vUpdateEngine(m, &T, 0, 0, 3);
  EXPECT_EQ(m->rEngineSpeed, m->rMaxEngineSpeed - 1);
  EXPECT_EQ(T, -88);
  // Over-revving in neutral wears failures 2, 4 and 5: E = 120000000:
  // ((((6761000 x 626) >> 16) x 45875 >> 16) x 1092 >> 16) << 6 = 48192.
  m->ucGear = 0;
  m->rThrottle = 120000000;
  fn_vUpdateEngine(m, &T, 0, 0, 3);
  EXPECT_EQ(c->astPartFailures[C_lFailTerminal].lAccumulator, 48192);
  EXPECT_EQ(c->astPartFailures[C_lFailKind5].lAccumulator, 48192);
  EXPECT_EQ(c->astPartFailures[C_lFailBrakes].lAccumulator, 0);
}

TEST_F(MechanicsTest, WheelSpin) {
  for (stWheel &w : m->ax_stWheel) fn_vSetIdentityMatrix(&w.stWheelMatrix);
  m->rWheelInertia = 2 << 16;
  m->ucGear = 0;
  int32_t a_lT[4] = {0, 100, 100, 100}, a_lB[4] = {};
  stVector a_stF[5] = {};
  // Rolling: 20 m/s over 0.3 (19660): 1310720 x 65536 / 19660 = 4369244.
  m->ax_stWheel[0].ucInContact = 1;
  m->ax_stWheel[0].stContactSpeed = {20 << 16, 0, 0};
  // In the air: 100 N m x 1092 x 65536 / 131072 = 54600 more each step.
  m->ax_stWheel[2].rSpinSpeed = -10000; // cannot pass through zero: stops at 0
  m->ax_stWheel[3].rSpinSpeed = 0;
  fn_vUpdateWheelSpin(m, a_lT, a_lB, a_stF, nullptr);
  EXPECT_EQ(m->ax_stWheel[0].rSpinSpeed, 4369244);
  EXPECT_EQ(m->ax_stWheel[1].rSpinSpeed, 54600);
  EXPECT_EQ(m->ax_stWheel[2].rSpinSpeed, 0);
  // Upside down the rolling wheel turns the other way.
  m->stOrientation.a_stRow[2].z = -C_rOne;
  fn_vUpdateWheelSpin(m, a_lT, a_lB, a_stF, nullptr);
  EXPECT_EQ(m->ax_stWheel[0].rSpinSpeed, -4369244);
  // In gear (ratio 4) the spin that carries the engine past the throttle stops at throttle / ratio.
  m->ucGear = 5;
  m->rThrottle = 100000;
  m->ax_stWheel[3].rSpinSpeed = 20000; // engine side 80000, then 298400
  fn_vUpdateWheelSpin(m, a_lT, a_lB, a_stF, nullptr);
  EXPECT_EQ(m->ax_stWheel[3].rSpinSpeed, 25000); // 100000 / 4
}

TEST_F(MechanicsTest, LateralHoldAndWheelTorque) {
  for (int i = 0; i < 4; ++i) {
    stWheel &w = m->ax_stWheel[i];
    w.ucInContact = 1;
    w.stGroundNormal = {0, 0, C_rOne};
    fn_vSetIdentityMatrix(&w.stWheelMatrix);
    w.stContactSpeed = {5 << 16, 2 << 16, 1 << 16};
  }
  stVector a_st[5];
  // k = -((39321600 >> 8) x 65536 / (1092 x 256 x 4)) = -9002; sideways speed 2 m/s: -18004 N.
  fn_vComputeLateralHold(m, a_st);
  EXPECT_EQ(a_st[0].y, -18004);
  EXPECT_EQ(a_st[0].x, 0);
  EXPECT_EQ(a_st[0].z, 0);
  EXPECT_EQ(a_st[4].y, 0); // the body record is in the air
  // 300 N m over 0.3 through the reciprocal table: (300 x 2^32 / (256 x 76)) >> 16 = 1010 N.
  stVector a_stF[5] = {};
  const int32_t a_lT[4] = {0, 300, 0, 0};
  fn_vAddWheelTorqueForces(m, a_stF, a_lT, 4);
  EXPECT_EQ(a_stF[1].x, 1010);
  EXPECT_EQ(a_stF[0].x, 0);
}

TEST_F(MechanicsTest, WornTyrePuncturesOnce) {
  stTyreCompound &t = g_aa_stTyreCompounds[C_lTyreTableComputers][0];
  t = stTyreCompound{};
  t.rWearRate = C_rOne;
  t.a_rPeakGrip[1] = C_rOne;
  t.a_rCurveSwitch[1] = 2 * C_rOne;
  t.a_stGripCurve[2].fScale = 1.0f;
  a_stWheels[1].lNbLevels = 2;
  a_stWheels[1].a_stLevel[1].lNbItems = 1;
  a_stWheels[1].a_stLevel[1].a_stItem[0].wStructure = 42;
  fn_vInstallFourWheelModel();
  stWheel &w = m->ax_stWheel[1];
  for (stWheel &x : m->ax_stWheel) x.ucInContact = 0;
  w.ucInContact = 1;
  w.p_stTyreTable = &t;
  w.stGroundNormal = {0, 0, C_rOne};
  fn_vSetIdentityMatrix(&w.stWheelMatrix);
  w.stContactSpeed = {24 << 16, 7 << 16, 0};
  w.lTyreWear = (100 << 16) - 1;
  stVector a_stF[5] = {}, a_stL[5] = {};
  a_stL[1] = {0, 0, 3000};
  // Rear wear: trunc(1092 x 0.28367) = 309 > 1: past 100 %, the tyre punctures.
  fn_vComputeTyreForces(m_p_stCar, a_stF, a_stL);
  EXPECT_EQ(w.lTyreWear, (100 << 16) - 1 + 309);
  EXPECT_EQ(c->aucPuncture[1], 1);
  EXPECT_EQ(w.rRadius, R(0.3) - 3277);
  EXPECT_EQ(a_stWheelDom[1].lLevel, 1);
  EXPECT_EQ(a_stWheelDom[1].lSubObject, 42);
  fn_vComputeTyreForces(m_p_stCar, a_stF, a_stL);
  EXPECT_EQ(w.rRadius, R(0.3) - 3277);
  // A bent wheel (level 2) that punctures stays bent.
  c->aucPuncture[1] = 0;
  w.lTyreWear = (100 << 16) - 1;
  w.rRadius = R(0.3);
  a_stWheelDom[1].lLevel = 2;
  a_stWheelDom[1].lSubObject = 7;
  fn_vComputeTyreForces(m_p_stCar, a_stF, a_stL);
  EXPECT_EQ(c->aucPuncture[1], 1);
  EXPECT_EQ(w.rRadius, R(0.3) - 3277);
  EXPECT_EQ(a_stWheelDom[1].lLevel, 2);
  EXPECT_EQ(a_stWheelDom[1].lSubObject, 7);
  m_p_stCar->p_st3DCar = nullptr;
  g_ax_stAllCarDamage[3] = stCarDamage{};
}

TEST_F(MechanicsTest, WheelWithNoLoadLeftGivesNoForce) {
  stWheel &w = m->ax_stWheel[0];
  for (stWheel &x : m->ax_stWheel) x.ucInContact = 0;
  w.ucInContact = 1;
  w.stGroundNormal = {0, 0, C_rOne};
  w.rWeight = -16072700; // -246 N
  w.ucFlags = 2;
  w.ucMarking = 1;
  stVector a_stF[5] = {}, a_stL[5] = {};
  a_stF[0] = {100, 200, 0};
  a_stL[0] = {0, 0, -246}; // -246 - (-246) = 0: nothing left
  fn_vComputeTyreForces(m_p_stCar, a_stF, a_stL);
  EXPECT_EQ(a_stF[0].x, 0);
  EXPECT_EQ(a_stF[0].y, 0);
  EXPECT_EQ(w.ucFlags, 0);
  EXPECT_EQ(w.ucMarking, 0);
}

TEST_F(MechanicsTest, TravelLimitLiftsTheBody) {
  for (int i = 0; i < 4; ++i) {
    m->ax_stWheel[i].rTravelLow = -1000;
    m->ax_stWheel[i].rTravelHigh = 1000;
    m->ax_stWheel[i].ucInContact = 1;
  }
  m->ax_stWheel[0].stLocalOffset.z = 1655;
  m->ax_stWheel[2].stLocalOffset.z = 1655;
  // Excess 655 on the two front wheels: the body rises by (655 + 655) >> 2 = 327 along its up axis.
  EXPECT_EQ(fn_lLimitSuspensionTravel(m), 2);
  EXPECT_EQ(m->stPosition.z, 327);
  EXPECT_EQ(m->ax_stWheel[0].stLocalOffset.z, 1000);
  // The nose pitches up: the forward axis gains an upward part.
  EXPECT_GT(m->stOrientation.a_stRow[0].z, 0);
}

TEST_F(MechanicsTest, SkidLoopStartsAndStops) {
  stCarBruit stSound{};
  int a_iEvent[C_lNbCarSoundSlots];
  for (int i = 0; i < C_lNbCarSoundSlots; ++i) stSound.a_p_vEvent[i] = &a_iEvent[i];
  m->Bruit = &stSound;
  // The car's sounds are heard (it is in the audible-car list).
  const int32_t lCompetitors = g_lNbCompetitors;
  g_lNbCompetitors = 4;
  fn_vResetAudibleCars();
  ASSERT_TRUE(fn_bAddAudibleCar(c, 0));
  g_p_vLastCarSoundEvent = nullptr;
  stTyreCompound &t = g_aa_stTyreCompounds[C_lTyreTableComputers][0];
  t = stTyreCompound{};
  t.a_stGripCurve[2].fScale = 1.0f;
  t.a_rCurveSwitch[1] = 2 * C_rOne;
  stWheel &w = m->ax_stWheel[1];
  for (stWheel &x : m->ax_stWheel) x.ucInContact = 0;
  w.ucInContact = 1;
  w.p_stTyreTable = &t;
  w.stGroundNormal = {0, 0, C_rOne};
  fn_vSetIdentityMatrix(&w.stWheelMatrix);
  w.stContactSpeed = {12 << 16, 5 << 16, 0}; // slip sine 5/13: 0.3949 rad
  stVector a_stF[5] = {}, a_stL[5] = {};
  a_stL[1] = {0, 0, 3000};
  // Rear wheel above 5 degrees: 3609.63 x 0.3949 - 315 = 1110, at most 126; dry road: loop slot 4.
  fn_vComputeTyreForces(m_p_stCar, a_stF, a_stL);
  EXPECT_EQ(m->ucSkidLevel, 126);
  EXPECT_TRUE(m->ucMecaFlags & C_ucMecaSkidLoop);
  EXPECT_EQ(g_p_vLastCarSoundEvent, &a_iEvent[4]);
  EXPECT_EQ(g_lPendingLastReplayEvent, 8);
  // Rolling straight: the loop stops (slots 5, 46, 44), replay event 20.
  w.stContactSpeed = {12 << 16, 0, 0};
  fn_vComputeTyreForces(m_p_stCar, a_stF, a_stL);
  EXPECT_FALSE(m->ucMecaFlags & C_ucMecaSkidLoop);
  EXPECT_EQ(g_p_vLastCarSoundEvent, &a_iEvent[44]);
  EXPECT_EQ(g_lPendingLastReplayEvent, 20);
  m->Bruit = nullptr;
  g_lNbCompetitors = lCompetitors;
  fn_vResetAudibleCars();
}

TEST_F(MechanicsTest, WheelOffDragsItsHubAndSparks) {
  stWheel &w = m->ax_stWheel[2];
  for (stWheel &x : m->ax_stWheel) x.ucInContact = 0;
  w.ucInContact = 1;
  w.stContactSpeed = {10 << 16, 0, 0};
  // Wheel 2's damage record at level 3 (the model has four wheel entries).
  a_stWheelDom[2].lLevel = 3;
  fn_vInstallFourWheelModel();
  g_aucSparkMask[3] = 0;
  g_aucReplayEffects[3] = 0;
  g_ucReplayPlaying = 0;
  stVector a_stF[5] = {}, a_stL[5] = {};
  // -100 x 10 m/s: -1000 N; |v.x| + |v.y| = 10 > 2 on a road: sparks, bit 2, effect 1 | (2 << 1).
  fn_vComputeTyreForces(m_p_stCar, a_stF, a_stL);
  EXPECT_EQ(a_stF[2].x, -1000);
  EXPECT_EQ(g_aucSparkMask[3], 1 << 2);
  EXPECT_EQ(g_aucReplayEffects[3], 1 | (2 << 1));
  // Slowed below 2 m/s: the bit goes.
  w.stContactSpeed = {1 << 16, 0, 0};
  fn_vComputeTyreForces(m_p_stCar, a_stF, a_stL);
  EXPECT_EQ(g_aucSparkMask[3], 0);
  m_p_stCar->p_st3DCar = nullptr;
  g_ax_stAllCarDamage[3] = stCarDamage{};
}

} // namespace
