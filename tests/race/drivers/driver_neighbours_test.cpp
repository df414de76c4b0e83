// Steering ratios, the neighbour scan, the steering intervals and the stuck watch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/shell_util.h"
#include "race/driver.h"
#include "race/views.h"
#include "sim/car.h"
#include "sim/car.h"
#include "sim/physics.h"

namespace {

constexpr tdrReal R(double d) { return static_cast<tdrReal>(std::lround(d * 65536.0)); }

// Cars at rest on a flat world, all heading +x, lateral +y.
class NeighbourTest : public ::testing::Test {
protected:
  void SetUp() override {
    fn_vInitMathTables();
    g_lNbCompetitors = 4;
    g_lDeltaTime = 1092;
    for (int32_t i = 0; i < 4; ++i) {
      g_ax_stCars[i] = stCar{};
      g_ax_stCars[i].lCarIndex = i;
      stMeca &m = g_ax_stCars[i].stMeca_;
      m.stOrientation.a_stRow[0] = {C_rOne, 0, 0};
      m.stOrientation.a_stRow[1] = {0, C_rOne, 0};
      m.stOrientation.a_stRow[2] = {0, 0, C_rOne};
      m.rSteerAngleMax = R(0.5);
      g_a_stCompetitor[i] = stCompetitor{};
      g_a_stCompetitor[i].p_stCar = &g_ax_stCars[i];
      g_a_stCompetitor[i].ulFlags = C_ulCompComputer;
      g_a_stCompetitor[i].rGapAhead = 0x7FFFFFFF;
    }
  }
  // Places car i at (x, y, z) and tells car 0 its distance.
  void fn_vAt(int32_t i, double x, double y, double z = 0) {
    g_ax_stCars[i].stMeca_.stPosition = {R(x), R(y), R(z)};
    g_a_stCompetitor[0].ulNeighbours |= 1u << i;
    g_a_stCompetitor[0].arNeighbourDistance[i] = R(std::sqrt(x * x + y * y + z * z));
  }
  static stTransform fn_stFrame() { return fn_stCarFrame(&g_ax_stCars[0]); }
};

TEST_F(NeighbourTest, SteerRatioToPoint) {
  const stTransform F = fn_stFrame();
  struct stCase {
    double x, y;
    int32_t lReverse;
    double dExpect;
  } a_stCases[] = {
      {10, 1, 0, -0.1},  // ahead to the left: negative steers left
      {10, -2, 0, 0.2},  // to the right
      {1, 5, 0, -0.5},   // clamped to the limit
      {0, 3, 0, -0.5},   // level with the car: full limit towards its side
      {0, -3, 0, 0.5},   //
      {-10, 1, 1, -0.1}, // reversing to a point behind on the left
      {0, 3, 1, 0.5},    // level, reversing
  };
  for (const stCase &k : a_stCases) {
    const stVector Q = {R(k.x), R(k.y), 0};
    EXPECT_NEAR(fn_lSteerRatioToPoint(&Q, &F, R(0.5), k.lReverse) / 65536.0, k.dExpect, 1e-3)
        << k.x << "," << k.y << " rev " << k.lReverse;
  }
}

TEST_F(NeighbourTest, ScanFlagsAndGaps) {
  fn_vAt(1, 8, 0.5);        // close ahead
  fn_vAt(2, -1, 4);         // alongside on the left
  fn_vAt(3, -0.0001, 0, 6); // more than 5 above: never listed
  const uint32_t ulFlags = fn_vDetectNeighbourCars(&g_a_stCompetitor[0]);
  ASSERT_EQ(g_a_stNeighbours[0].p_stCompetitor, &g_a_stCompetitor[1]);
  EXPECT_EQ(g_a_stNeighbours[0].ulFlags, C_ulNbAhead | C_ulNbClose);
  EXPECT_NEAR(g_a_stNeighbours[0].rLongitudinal / 65536.0, 8, 0.01);
  EXPECT_NEAR(g_a_stNeighbours[0].rLateral / 65536.0, 0.5, 0.01);
  ASSERT_EQ(g_a_stNeighbours[1].p_stCompetitor, &g_a_stCompetitor[2]);
  EXPECT_EQ(g_a_stNeighbours[1].ulFlags, C_ulNbLeft | C_ulNbClose);
  EXPECT_EQ(g_a_stNeighbours[2].p_stCompetitor, nullptr);
  EXPECT_EQ(ulFlags, C_ulNbAhead | C_ulNbLeft | C_ulNbClose);
  // Car 0 is behind car 1 within its width: car 1's gap ahead... is car 0's to car 1 from
  // car 1's scan; here car 0 is ahead of nobody, so only car 1's own scan would set it.
  EXPECT_EQ(g_a_stCompetitor[0].rGapAhead, 0x7FFFFFFF);
}

TEST_F(NeighbourTest, CarBehindGetsItsGapAndSamePlaceIsClose) {
  fn_vAt(1, -6, 0.3);
  fn_vAt(2, 0, 0);
  g_a_stCompetitor[0].arNeighbourDistance[2] = 500; // below 1/64
  fn_vDetectNeighbourCars(&g_a_stCompetitor[0]);
  EXPECT_EQ(g_a_stNeighbours[0].ulFlags, C_ulNbBehind | C_ulNbClose);
  EXPECT_NEAR(g_a_stCompetitor[1].rGapAhead / 65536.0, 6.0, 0.02);
  EXPECT_EQ(g_a_stNeighbours[1].ulFlags, C_ulNbClose);
  EXPECT_EQ(g_a_stNeighbours[1].rLongitudinal, 0);
}

TEST_F(NeighbourTest, IntervalsSplitWeighAndRemove) {
  fn_vResetSteerIntervals(&g_ax_stCars[0]);
  ASSERT_EQ(fn_lCountSteerIntervals(), 1);
  fn_vWeighSteerRange(R(0.1), R(-0.1), -2, 0x4000, nullptr);
  ASSERT_EQ(fn_lCountSteerIntervals(), 3);
  EXPECT_EQ(g_a_stSteerIntervals[1].rLow, R(-0.1));
  EXPECT_EQ(g_a_stSteerIntervals[1].rHigh, R(0.1));
  EXPECT_EQ(g_a_stSteerIntervals[1].rWeight, C_rOne / 4);
  EXPECT_EQ(g_a_stSteerIntervals[1].lPedal, 0x4000);
  EXPECT_EQ(g_a_stSteerIntervals[0].rWeight, C_rOne);
  fn_vRemoveSteerRange(R(0.3), R(0.5));
  ASSERT_EQ(fn_lCountSteerIntervals(), 3);
  EXPECT_EQ(g_a_stSteerIntervals[2].rHigh, R(0.3));
  fn_vWeighSteerRange(R(-0.5), R(0.5), -17, 0, nullptr); // below -16 removes
  EXPECT_EQ(fn_lCountSteerIntervals(), 0);
  // The choice with no interval left brakes a fast car and keeps the previous steering.
  int32_t p = 0;
  g_ax_stCars[0].stMeca_.ax_rFreeMotion[C_lFreeSpeed] = R(20);
  EXPECT_EQ(fn_rChooseSteer(&g_a_stCompetitor[0], &p, R(0.2), R(0.05)), R(0.05));
  EXPECT_EQ(p, 0xFFFF);
}

// Mend: splits beyond the 50 intervals of the table are dropped, never written past it.
TEST_F(NeighbourTest, IntervalTableNeverOverflows) {
  fn_vResetSteerIntervals(&g_ax_stCars[0]);
  for (int32_t k = 0; k < 200; ++k) {
    const tdrReal a = R(-0.5) + k * 500;
    fn_vWeighSteerRange(a, a + 200, -1, 0, nullptr);
    ASSERT_LE(fn_lCountSteerIntervals(), C_lNbMaxSteerIntervals);
  }
  EXPECT_EQ(fn_lCountSteerIntervals(), C_lNbMaxSteerIntervals);
  for (int32_t i = 1; i < fn_lCountSteerIntervals(); ++i) {
    EXPECT_EQ(g_a_stSteerIntervals[i].rLow, g_a_stSteerIntervals[i - 1].rHigh) << i;
    EXPECT_LT(g_a_stSteerIntervals[i].rLow, g_a_stSteerIntervals[i].rHigh) << i;
  }
}

TEST_F(NeighbourTest, ChooseSteerPrefersTheHeaviestInterval) {
  fn_vResetSteerIntervals(&g_ax_stCars[0]);
  fn_vWeighSteerRange(R(-0.5), R(0.05), -3, 0, nullptr); // the left and the middle down
  int32_t p = 0;
  // The aim lies in the weak part: the choice goes to the edge of the strong one.
  EXPECT_EQ(fn_rChooseSteer(&g_a_stCompetitor[0], &p, R(-0.2), R(-0.2)), R(0.05));
  // Inside the chosen interval with the same sign as before: halfway from the previous steering.
  EXPECT_EQ(fn_rChooseSteer(&g_a_stCompetitor[0], &p, R(0.3), R(0.1)), R(0.2));
  EXPECT_EQ(p, 0);
  // A pedal in the chosen interval wins and keeps the previous steering.
  fn_vResetSteerIntervals(&g_ax_stCars[0]);
  fn_vWeighSteerRange(R(-0.5), R(0.5), 0, 0x8000, nullptr);
  EXPECT_EQ(fn_rChooseSteer(&g_a_stCompetitor[0], &p, R(0.3), R(0.1)), R(0.1));
  EXPECT_EQ(p, 0x8000);
}

// A car that has not moved 2 m for 3 s reverses out, unless a car blocks the way
// behind: then it waits one second more.
TEST_F(NeighbourTest, StuckWatchStartsReversing) {
  stCompetitor &c = g_a_stCompetitor[0];
  fn_vSetDriverState(&c, C_ulDrvDrive);
  const stVector stBody = {R(10), R(0), 0};
  c.stStuckReference = stBody;
  int32_t lSteps = 0;
  while (!(fn_ulDriverState(&c) & C_ulDrvReverse) && lSteps < 1000) {
    fn_vWatchStuckCar(&c, &stBody, &stBody);
    ++lSteps;
  }
  EXPECT_EQ(lSteps, 3 * 60 + 1); // first step beyond 3.0 s
  EXPECT_FALSE(fn_ulDriverState(&c) & C_ulDrvDrive);
  // With a car right behind the way is blocked: the timer goes back to 2 s.
  fn_vSetDriverState(&c, C_ulDrvDrive);
  c.rManoeuvreTimer = R(3.1);
  c.ulNeighbourFlags = C_ulNbBehind | C_ulNbClose;
  g_a_stNeighbours[0] = {&g_a_stCompetitor[1], C_ulNbBehind | C_ulNbClose, R(5), {-C_rOne, 0, 0}, R(-5), 0};
  g_a_stNeighbours[1] = {};
  fn_vWatchStuckCar(&c, &stBody, &stBody);
  EXPECT_EQ(c.rManoeuvreTimer, R(2.0));
  EXPECT_EQ(fn_ulDriverState(&c), C_ulDrvDrive);
  // Moving clears the timer.
  const stVector stMoved = {R(12.5), 0, 0};
  fn_vWatchStuckCar(&c, &stBody, &stMoved);
  EXPECT_EQ(c.rManoeuvreTimer, 0);
}

// Waiting with the way blocked both ahead (the road edge across the car's nose) and behind (a
// stopped car): after 30 s out of a human view the car is withdrawn, never left waiting for ever.
// A player's car that the computer drives is watched by its player's view and keeps waiting.
TEST_F(NeighbourTest, AWaitBlockedBothWaysEndsInRetirementOutOfAPlayersSight) {
  struct stCase {
    const char *szName;
    int32_t lDrivesPlayer;
    bool bWithdrawn;
  } a_stCases[] = {{"computer car", 0, true}, {"player's car driven by the computer", 1, false}};
  const int32_t lFollowedBefore = Table_Joueurs[0].lFollowed;
  Table_Joueurs[0].lFollowed = 0;
  for (const stCase &k : a_stCases) {
    SCOPED_TRACE(k.szName);
    stCompetitor &c = g_a_stCompetitor[0];
    c.pfn_vDriver = fn_vComputerDriverCallback;
    c.lComputerDrivesPlayer = k.lDrivesPlayer;
    c.rManoeuvreTimer = 0;
    fn_vSetDriverState(&c, C_ulDrvWait | C_ulDrvReverse);
    c.ulNeighbourFlags = C_ulNbBehind | C_ulNbClose;
    g_a_stNeighbours[0] = {&g_a_stCompetitor[1], C_ulNbBehind | C_ulNbClose, R(5), {-C_rOne, 0, 0}, R(-5), 0};
    g_a_stNeighbours[1] = {&g_a_stCompetitor[2], C_ulNbAhead | C_ulNbClose, R(3), {C_rOne, 0, 0}, R(3), 0};
    g_a_stNeighbours[2] = {};
    const stVector stBody = {R(10), R(0), 0};
    c.stStuckReference = stBody;
    const int32_t lRetiredBefore = g_lStuckRetirements;
    int32_t lSteps = 0;
    while (!(fn_ulDriverState(&c) & C_ulDrvRetired) && lSteps < 5000) {
      fn_vWatchStuckCar(&c, &stBody, &stBody);
      ++lSteps;
    }
    EXPECT_EQ(lSteps, k.bWithdrawn ? 30 * 60 + 1 : 5000); // first step beyond 30 s
    EXPECT_EQ(g_lStuckRetirements, lRetiredBefore + (k.bWithdrawn ? 1 : 0));
    EXPECT_EQ(c.pfn_vDriver == fn_vEmptyDriverCallback, k.bWithdrawn);
  }
  Table_Joueurs[0].lFollowed = lFollowedBefore;
}

TEST_F(NeighbourTest, RetiredCarKeepsNoCallbacks) {
  stCompetitor &c = g_a_stCompetitor[2];
  c.pfn_vDriver = fn_vComputerDriverCallback;
  c.pfn_vPhysics = fn_vStepCarMechanics;
  fn_vRetireCompetitor(&c);
  EXPECT_EQ(c.pfn_vDriver, fn_vEmptyDriverCallback);
  EXPECT_EQ(c.pfn_vPhysics, fn_vNoMechanics);
  EXPECT_EQ(fn_ulDriverState(&c), C_ulDrvRetired);
  stVector a{R(1), R(2), R(3)}, b{R(4), R(5), R(6)}, d{R(7), R(8), R(-9)}, o{};
  fn_vTriangleCentroid(&a, &b, &d, &o);
  EXPECT_EQ(o.x, R(4));
  EXPECT_EQ(o.z, 0);
}

} // namespace
