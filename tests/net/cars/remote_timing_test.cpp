// A car another machine drives is timed here too: the timing lines its body crosses
// between two race frames feed the classification as a local car's crossings do, and
// nothing else on the lines runs for it; a crossing the simulation already dispatched is
// not counted twice.
#include <gtest/gtest.h>

#include <cmath>

#include "core/shell.h"
#include "core/shell_util.h"
#include "core/typedcodes.h"
#include "net/net_cars.h"
#include "race/classification.h"
#include "race/driver.h"
#include "race/events.h"
#include "race/race_end.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "sim/trigger.h"
#include "tests/race/order/order_fixture.h"

namespace {

using order_test::V;

int g_iOtherActions = 0;

// A finish run's physics step that notes who drives the car and whether it is still moved
// over the network, and brings the car over the line at its third step.
int g_iFinishSteps = 0;
tdpfnCompetitorCallback g_pfnFinishDriver = nullptr;
uint32_t g_ulFinishFlags = 0;
void fn_vFinishRunStep(stCompetitor *p_stComp) {
  ++g_iFinishSteps;
  g_pfnFinishDriver = p_stComp->pfn_vDriver;
  g_ulFinishFlags = p_stComp->ulFlags;
  if (g_iFinishSteps == 3) g_a_stTimingRecord[1].ulFlags |= C_ulTimingFinished;
}
stEventAction *fn_p_stOtherAction(void *, void *, stEventAction *p_stNode) {
  ++g_iOtherActions;
  return p_stNode->p_stNext;
}

class RemoteTimingTest : public order_test::RaceOrderTest {
protected:
  stTriggerLine m_a_stLines[3]{};
  stTimingPoint m_a_stPoints[3]{};
  stEventAction m_a_stTiming[3]{};
  stEventAction m_a_stOther[3]{};
  int32_t m_lSavedDelta = 0;

  // A ring of radius 100 m driven anticlockwise; the lap line at 0 degrees and two
  // intermediate lines at 120 and 240, 20 m wide across the track. Each line's crossing
  // side holds its timing action and another action; human car 0 and computer car 1.
  void SetUp() override {
    m_lSavedDelta = g_lDeltaTime;
    g_lDeltaTime = 16 * 65;
    order_test::fn_vMakeRing(&m_stNet, 72, 100, {24, 24, 24});
    for (int32_t k = 0; k < 3; ++k) {
      const double a = 2 * M_PI * k / 3;
      stTriggerLine &L = m_a_stLines[k];
      L.stBottom0 = V(90 * std::cos(a), 90 * std::sin(a), -1);
      L.stBottom1 = V(110 * std::cos(a), 110 * std::sin(a), -1);
      L.stTop1 = V(110 * std::cos(a), 110 * std::sin(a), 3);
      L.stTop0 = V(90 * std::cos(a), 90 * std::sin(a), 3);
      L.stNormal = V(-std::sin(a), std::cos(a));
      m_a_stOther[k] = {fn_p_stOtherAction, nullptr, nullptr};
      m_a_stTiming[k] = {k == 0 ? fn_p_stActionChronoLap : fn_p_stActionChronoInter, nullptr, &m_a_stOther[k]};
      L.p_stPositive = &m_a_stTiming[k];
      m_a_stPoints[k].p_stLine = &L;
    }
    g_p_stTriggerLines = m_a_stLines;
    g_lNbTriggerLines = 3;
    g_p_stTimingPoints = m_a_stPoints;
    g_lNbTimingPoints = 3;
    g_ucGameMode = 1;
    g_iOtherActions = 0;
    fn_vMakeField(1, 1);
    fn_vInitMathTables();
    for (stCar &car : s_a_stCars) {
      car.stMeca_.stOrientation.a_stRow[1] = {0, C_rOne, 0};
      car.stMeca_.stOrientation.a_stRow[2] = {0, 0, C_rOne};
    }
    g_lRaceStartState = 0;
  }
  void TearDown() override {
    g_p_stTriggerLines = nullptr;
    g_lNbTriggerLines = 0;
    g_p_stTimingPoints = nullptr;
    g_lNbTimingPoints = 0;
    g_lDeltaTime = m_lSavedDelta;
    std::memset(g_a_stNetCarState, 0, sizeof g_a_stNetCarState);
    std::memset(g_a_stNetCarShared, 0, sizeof g_a_stNetCarShared);
    RaceOrderTest::TearDown();
  }
  // Car lComp's body at the angle (degrees) of the ring.
  void fn_vAt(int32_t lComp, double dDegrees) {
    const double a = dDegrees * M_PI / 180;
    fn_vPlace(lComp, V(100 * std::cos(a), 100 * std::sin(a)));
    s_a_stCars[lComp].stMeca_.ax_stWheel[C_lBodyRecord].stContactPoint = s_a_stCars[lComp].stMeca_.stPosition;
  }
};

TEST_F(RemoteTimingTest, ACarOfAnotherMachineCrossingTheTimingLinesCompletesItsLaps) {
  // Car 1 is driven by the other machine; car 0 is this machine's player.
  g_a_stCompetitor[1].ulFlags = C_ulCompComputer | C_ulCompRemote;
  fn_vAt(0, -10);
  fn_vAt(1, -10);
  NETCAR_fn_vInitRemoteCarsForRace();
  const stClassificationEntry &e0 = g_a_stClassificationEntry[0], &e1 = g_a_stClassificationEntry[1];
  ASSERT_EQ(e1.lLaps, -1);
  // Two laps and a bit in steps of 5 degrees, one frame each.
  for (double d = -5; d <= 725; d += 5) {
    fn_vAt(0, d);
    fn_vAt(1, d);
    // Halfway, the simulation itself dispatches a lap-line crossing (as a simplified car's
    // step would) before the frame's update: it is not counted twice.
    if (d == 365) {
      const stVector stBefore = V(100 * std::cos(360 * M_PI / 180), 100 * std::sin(360 * M_PI / 180));
      fn_vDispatchTriggerLines(&s_a_stCars[1], &stBefore, &s_a_stCars[1].stMeca_.stPosition);
    }
    NETCAR_fn_vUpdateRemoteCars();
  }
  EXPECT_EQ(e1.lLaps, 2);
  EXPECT_EQ(e1.lLastPoint, 0);
  EXPECT_EQ(fn_lLapsCompleted(1), 2);
  EXPECT_EQ(g_a_lLastTimingLine[1], 2) << "the last intermediate line";
  // Only the timing actions ran for it (the one other action came from the simulation's
  // own dispatch); this machine's car is timed by its own simulation step, not here.
  EXPECT_EQ(g_iOtherActions, 1);
  EXPECT_EQ(e0.lLaps, -1);
}

// When the race ends here, the finish run drives the computer cars still running to the
// line; a car the other machine drives is among them, with this machine's computer driver
// (it had none here), and is then classified like this machine's own.
TEST_F(RemoteTimingTest, TheFinishRunDrivesACarOfAnotherMachineWithThisMachinesComputerDriver) {
  stCompetitor &c = g_a_stCompetitor[1];
  c.ulFlags = C_ulCompComputer | C_ulCompRemote;
  fn_vAt(0, 10);
  fn_vAt(1, -10);
  NETCAR_fn_vInitRemoteCarsForRace();
  ASSERT_EQ(c.pfn_vDriver, fn_vEmptyDriverCallback);
  c.pfn_vPhysics = fn_vFinishRunStep;
  c.pfn_vDecision = nullptr;
  const uint8_t ucSavedMode = g_ucRaceMode;
  const int32_t bSavedCollisions = g_bCollisionsOff;
  g_ucRaceMode = static_cast<uint8_t>(ucSavedMode | 4);
  g_bCollisionsOff = 1;
  g_iFinishSteps = 0;
  g_pfnFinishDriver = nullptr;
  g_ulFinishFlags = 0;
  fn_vFinishRemainingCars();
  g_ucRaceMode = ucSavedMode;
  g_bCollisionsOff = bSavedCollisions;
  EXPECT_EQ(g_iFinishSteps, 3);
  EXPECT_EQ(g_pfnFinishDriver, fn_vComputerDriverCallback);
  EXPECT_EQ(g_ulFinishFlags & C_ulCompRemote, 0u) << "timed here from now on";
  EXPECT_TRUE(fn_bTimingFinished(1));
  EXPECT_FALSE(fn_bTimingOut(1));
}

} // namespace
