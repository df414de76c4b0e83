// Display matrices of the body and wheels; tyre marks and smoke of the player cars.
#include <cmath>

#include "race/race_setup.h"
#include "race/roster.h"
#include "render/skidmarks.h"
#include "render/smoke.h"
#include "tests/sim/physics/physics_fixture.h"

namespace {

class DisplayTest : public PhysicsWorldTest {};

TEST_F(DisplayTest, BodyMatrixIsTheTransposeAndWheelsSpinAndWrap) {
  fn_vLoad(1);
  stCar *p_stCar = &g_ax_stCars[0];
  stMeca &m = p_stCar->stMeca_;
  const tdrReal c = fn_rCos(20000), s = fn_rSin(20000);
  m.stOrientation.a_stRow[0] = {c, s, 0};
  m.stOrientation.a_stRow[1] = {-s, c, 0};
  m.stOrientation.a_stRow[2] = {0, 0, C_rOne};
  fn_vUpdateCarDisplayMatrix(p_stCar);
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(p_stCar->stDisplayMatrix[r * 3 + k], (&m.stOrientation.a_stRow[k].x)[r]);
  // Spin of pi - 0.1 rad plus 0.2 rad: wraps to -pi + 0.1.
  struct stCase {
    tdrReal rAngle, rSpin;
    tdrReal rExpected;
  };
  const stCase a_stCases[] = {
      {205887 - 6554, 13107 * 60, 205887 - 6554 + fn_rMul(13107 * 60, 1092) - C_rTwoPi},
      {0, -65536, fn_rMul(-65536, 1092)},
  };
  for (const stCase &stC : a_stCases) {
    m.ax_stWheel[0].rSpinAngle = stC.rAngle;
    m.ax_stWheel[0].rSpinSpeed = stC.rSpin;
    m.ax_stWheel[0].rSteerAngle = 0;
    g_lDeltaTime = 1092;
    p_stCar->lDisplayLod = 0;
    fn_lBuildWheelMatrices(&m, p_stCar);
    EXPECT_EQ(m.ax_stWheel[0].rSpinAngle, stC.rExpected);
    // An unsteered wheel turns about its axle: m00 = cos, m02 = sin, m20 = -sin.
    const stMatrix &W = p_stCar->ax_stWheelDisplay[0].stOrientation;
    EXPECT_EQ(W.a_stRow[0].x, fn_rCos(stC.rExpected));
    EXPECT_EQ(W.a_stRow[2].x, -fn_rSin(stC.rExpected));
  }
  // Detail level 2: no wheel matrices.
  p_stCar->lDisplayLod = 2;
  EXPECT_EQ(fn_lBuildWheelMatrices(&m, p_stCar), 0);
}

TEST_F(DisplayTest, OnlyPlayerCarsLeaveMarksAndSmoke) {
  fn_vLoad(2);
  fn_vPlace(0, 230, 3, 1, 0, 0.3);
  fn_vPlace(1, 230, -3, 1, 0, 0.3);
  for (int32_t i = 0; i < 2; ++i) {
    stMeca &m = g_ax_stCars[i].stMeca_;
    m.stVelocity = {fn_rFromFloat(25.0), 0, 0};
    m.ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(25.0);
    m.ucGearboxMode = 0;
    m.ucGear = 0;
    g_a_stCompetitor[i].pfn_vDriver = nullptr;
  }
  // The race start gives the player's wheels their smoke emitters, the race load their skid marks.
  fn_vForgetSmokeEmitters();
  fn_vInitWheelSmoke();
  g_a_stGridSlots[0].ucState = C_ucGridHuman;
  g_a_stGridSlots[1].ucState = C_ucGridComputer;
  fn_vReserveTyreMarkStrips();
  for (int32_t w = 0; w < 4; ++w) {
    EXPECT_EQ(fn_p_stWheelSmoke(1, w)->uwSlots, 0) << w;
    EXPECT_EQ(fn_p_stSkidMark(1, w), nullptr) << w;
  }
  // Particles emitted and skid points placed by the wheels of a car.
  auto fn_lSmoke = [](int32_t lCar) {
    int32_t l = 0;
    for (int32_t w = 0; w < 4; ++w) l += fn_p_stWheelSmoke(lCar, w)->uwLive;
    return l;
  };
  auto fn_lMarks = [](int32_t lCar) {
    int32_t l = 0;
    for (int32_t w = 0; w < 4; ++w)
      if (const stSkidMark *p_st = fn_p_stSkidMark(lCar, w)) l += p_st->lPointIndex + 100 * p_st->lQuadIndex;
    return l;
  };
  // Car 1 (computer) slides too, but only car 0 (player) leaves marks and smoke.
  fn_vRun(0.6, [&](int32_t) {
    for (int32_t i = 0; i < 2; ++i) fn_vStoreSteerAngle(&g_ax_stCars[i].stMeca_, i == 0 ? 40000 : -40000);
  });
  const int32_t lSmoke = fn_lSmoke(0), lMarks = fn_lMarks(0);
  EXPECT_GT(lSmoke, 0);
  EXPECT_GT(lMarks, 0);
  g_a_stCompetitor[0].ulFlags = C_ulCompComputer;
  fn_vRun(0.3, [&](int32_t) {
    for (int32_t i = 0; i < 2; ++i) fn_vStoreSteerAngle(&g_ax_stCars[i].stMeca_, 40000);
  });
  EXPECT_EQ(fn_lSmoke(0), lSmoke);
  EXPECT_EQ(fn_lMarks(0), lMarks);
  for (int32_t k = 0; k < 4; ++k)
    EXPECT_EQ(g_ax_stCars[1].stMeca_.ax_stWheel[k].p_stPrevSector, g_ax_stCars[1].stMeca_.ax_stWheel[k].p_stSector);
}

} // namespace
