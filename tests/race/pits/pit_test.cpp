// Pit rules on competitor records: the box of a team, the decision (last lap, a team-mate
// in the lane, time attack), the player's car handed to the computer at the entry and
// back at the exit with its player index, the pit order file and the file names.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "pits_fixture.h"
#include "core/shell_util.h"
#include "race/classification.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "race/failures.h"
#include "race/pit.h"
#include "race/race_frame.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/damage.h"
#include "sim/control.h"

namespace {

class PitRuleTest : public AnimTest {
protected:
  stCar m_a_stCars[4]{};
  stRosterTeam m_a_stTeams[3]{};
  stRosterDriver m_a_stDrivers[4]{};
  void SetUp() override {
    AnimTest::SetUp();
    g_lNbPitBoxes = 3;
    const char *a_szBoxes[3] = {"Team 1", "Team 2", "Falcon"};
    for (int32_t b = 0; b < 3; ++b) {
      g_a_stPitBoxes[b] = stPitBox{};
      std::snprintf(g_a_stPitBoxes[b].szTeam, sizeof g_a_stPitBoxes[b].szTeam, "%s", a_szBoxes[b]);
      g_a_stPitBoxes[b].stPosition = {(100 + 12 * b) * C_rOne, 10 * C_rOne, 0};
      g_a_stPitBoxes[b].stDirection = {C_rOne, 0, 0};
    }
    const char *a_szTeams[3] = {"Team 2", "falcon Works", "Nobody Here"};
    for (int32_t t = 0; t < 3; ++t)
      std::snprintf(m_a_stTeams[t].szName, sizeof m_a_stTeams[t].szName, "%s", a_szTeams[t]);
    g_lNbCompetitors = 4;
    g_lRaceLaps = 5;
    g_ucGameMode = 1;
    for (int32_t i = 0; i < 4; ++i) {
      stCompetitor &c = g_a_stCompetitor[i];
      c = stCompetitor{};
      c.p_stCar = &m_a_stCars[i];
      m_a_stCars[i].lCarIndex = i;
      m_a_stDrivers[i].p_stTeam = &m_a_stTeams[i < 2 ? 0 : i - 1];
      c.p_stRosterDriver = &m_a_stDrivers[i];
      c.ulFlags = C_ulCompComputer;
      c.lPlayerIndex = 2;
    }
    g_bPitBoxesReady = 1;
    // No laps done yet, whatever race ran before.
    fn_vInitClassification();
  }
  void TearDown() override {
    g_bPitBoxesReady = 0;
    g_lNbPitBoxes = 0;
    g_lNbCompetitors = 0;
    for (stCompetitor &c : g_a_stCompetitor) c = stCompetitor{};
    AnimTest::TearDown();
  }
};

} // namespace

TEST_F(PitRuleTest, TheBoxOfATeamByNameThenFirstWordElseBoxZero) {
  EXPECT_EQ(fn_lGetPitBox(&g_a_stCompetitor[0]), 1); // "Team 2": the whole name
  EXPECT_EQ(fn_lGetPitBox(&g_a_stCompetitor[2]), 2); // "falcon Works": the first word, any case
  EXPECT_EQ(fn_lGetPitBox(&g_a_stCompetitor[3]), 0); // no labelled box
  EXPECT_TRUE(fn_bTeamMates(&g_a_stCompetitor[0], &g_a_stCompetitor[1]));
  EXPECT_FALSE(fn_bTeamMates(&g_a_stCompetitor[1], &g_a_stCompetitor[2]));
}

TEST_F(PitRuleTest, DecisionsOfComputerCars) {
  stCompetitor &a = g_a_stCompetitor[0], &b = g_a_stCompetitor[1];
  // Damage makes a car want a stop; its lap counter decides whether it may.
  a.lFailureLevel = 1;
  b.lFailureLevel = 1;
  EXPECT_TRUE(fn_bWantsPitStop(&a));
  // A team-mate in the pit lane keeps the other out.
  b.lInPitLane = 1;
  b.lState = 1;
  fn_vPitDecision(&a);
  EXPECT_EQ(a.lState, 0);
  EXPECT_EQ(a.lPitRequest, 0);
  // Time attack: the request is cleared, nothing else.
  b.lInPitLane = 0;
  b.lState = 0;
  g_ucGameMode = 6;
  a.lPitRequest = 1;
  fn_vPitDecision(&a);
  EXPECT_EQ(a.lPitRequest, 0);
  EXPECT_EQ(a.lState, 0);
  // Without a pit lane nothing happens at all.
  g_ucGameMode = 1;
  g_bPitBoxesReady = 0;
  fn_vPitDecision(&a);
  fn_vPitEntry(&a);
  EXPECT_EQ(a.lState, 0);
  EXPECT_EQ(a.lInPitLane, 0);
}

// The fuel of a lap is the larger of the last two laps' (a lap through the pit lane takes
// little); the stop comes when the fuel will not last two more laps with a tenth to spare,
// never for the standing start's lap alone.
TEST_F(PitRuleTest, TheFuelOfALapIsTheLargerOfTheLastTwoAndTheStopComesWhenItMust) {
  stCompetitor &c = g_a_stCompetitor[0];
  g_lRaceLaps = 90;
  fn_vRecordPitStartFuel();
  stClassificationEntry &e = g_a_stClassificationEntry[0];
  struct stLap {
    const char *szName;
    int32_t lLaps;
    double dUsed, dFuel; // the lap's use, the fuel after it
    double dRate;
    bool bStop;
  };
  const stLap a_stLaps[] = {
      {"the standing start's lap", 1, 3.2, 46.8, 3.2, false},
      {"a racing lap", 2, 1.6, 45.2, 3.2, false},
      {"another", 3, 1.6, 43.6, 1.6, false},
      {"low in fuel", 40, 1.6, 3.6, 1.6, false}, // 3.6 > 2 x 1.6 x 1.1 = 3.52
      {"through the pit lane, slowly", 41, 0.6, 3.0, 1.6, true},
      {"fuel for two laps", 42, 1.6, 3.4, 1.6, true},
  };
  for (const stLap &k : a_stLaps) {
    SCOPED_TRACE(k.szName);
    e.lLaps = k.lLaps;
    e.rFuelUsed = fn_rFromFloat(k.dUsed);
    m_a_stCars[0].stMeca_.rFuel = fn_rFromFloat(k.dFuel);
    EXPECT_EQ(fn_rLapFuelUse(&c), fn_rFromFloat(k.dRate));
    EXPECT_EQ(fn_bWantsPitStop(&c), k.bStop);
  }
  g_lRaceLaps = 5;
}

// A car out of the race (a breakdown, heavy damage) is not brought in to be mended: it
// stays out. One that went out on its way in and is mended by its crew is counted again.
TEST_F(PitRuleTest, ACarOutOfTheRaceIsNotMendedBackIntoIt) {
  g_lNbRaceHumans = 0;
  g_lNbRaceComputers = 4;
  fn_vInitMechanicalFailures();
  for (int32_t i = 0; i < g_lNbCompetitors; ++i)
    for (stFailureRecord &f : g_a_stCompetitor[i].astPartFailures) f.lRate = 0;
  stCompetitor &c = g_a_stCompetitor[0];
  g_a_stClassificationEntry[0].lLaps = 1;
  struct stCase {
    int32_t lLevel;
    bool bWants;
  };
  for (const stCase &k : {stCase{0, false}, stCase{1, true}, stCase{2, true}, stCase{3, false}}) {
    c.lFailureLevel = k.lLevel;
    EXPECT_EQ(fn_bWantsPitStop(&c), k.bWants) << k.lLevel;
  }
  // A breakdown on lap 2 of 5 with the pit lane open: out, and the decision line leaves it out.
  c.lFailureLevel = 0;
  c.astPartFailures[C_lFailTerminal].lRate = C_lFailureCeiling;
  g_rRaceTime = g_rNextFailureRoll;
  fn_vRollMechanicalFailures();
  ASSERT_EQ(c.lFailureLevel, 3);
  EXPECT_EQ(g_a_stClassificationEntry[0].lState, C_lEntryOut);
  fn_vPitDecision(&c);
  EXPECT_EQ(c.lState, C_lPitTrack);
  EXPECT_EQ(c.lPitRequest, 0);
  // Went out in the lane, mended by its crew: running again, its laps count. (The car has
  // no damage records: the repair clears its level only.)
  g_ax_stAllCarDamage[0] = stCarDamage{};
  c.lState = 13;
  fn_vPitStopStep(&c);
  EXPECT_EQ(c.lFailureLevel, 0);
  EXPECT_EQ(g_a_stClassificationEntry[0].lState, C_lEntryRunning);
  EXPECT_EQ(g_stClassification.lNbRunning, 4);
  EXPECT_EQ(fn_lRecordTimingLine(0, 0, 100 * C_rOne), 0);
  EXPECT_EQ(g_a_stClassificationEntry[0].lLaps, 2);
  g_rRaceTime = 0;
  g_lNbRaceComputers = 0;
}

// A lane of one point beside the boxes after a circuit of one point: the decision line
// finds the lane.
TEST_F(PitRuleTest, ATeamMateOnItsWayToItsBoxKeepsTheCarOutUntilItsStopIsUnderWay) {
  stArcPoint a_stPoints[2]{};
  a_stPoints[1].stPosition = {100 * C_rOne, 7 * C_rOne, 0};
  stArc a_stArcs[2]{};
  for (int32_t k = 0; k < 2; ++k) a_stArcs[k].p_stFirst = a_stArcs[k].p_stLast = &a_stPoints[k];
  stArcPoint *p_stSavedPoints = p_stAllPoints;
  stArc *p_stSavedArcs = g_p_stArcs;
  p_stAllPoints = a_stPoints;
  g_p_stArcs = a_stArcs;
  g_lNbArcs = 2;
  g_lNbMainArcs = 1;
  g_bArcsLoaded = 1;
  struct stCase {
    const char *szName;
    int32_t lOther; // 1 the team-mate, 2 a car of another team
    int32_t lInPitLane, lState;
    uint32_t ulFlags;
    bool bEnters;
  };
  const stCase a_stCases[] = {
      {"team-mate on the circuit", 1, 0, 0, 0, true},
      {"team-mate on its way to the box", 1, 1, 1, C_ulDrvPitLimit | C_ulDrvPitCrawl, false},
      {"team-mate in its stop", 1, 1, 9, C_ulDrvPitLimit | C_ulPitBoxReached | C_ulPitInStop, true},
      {"team-mate leaving its box", 1, 1, 0, C_ulDrvPitLimit | C_ulPitBoxReached | C_ulPitAligned, true},
      {"another team's car on its way", 2, 1, 1, C_ulDrvPitLimit | C_ulDrvPitCrawl, true},
  };
  for (const stCase &k : a_stCases) {
    SCOPED_TRACE(k.szName);
    stCompetitor &a = g_a_stCompetitor[0], &o = g_a_stCompetitor[k.lOther];
    a = stCompetitor{};
    a.p_stCar = &m_a_stCars[0];
    a.p_stRosterDriver = &m_a_stDrivers[0];
    a.ulFlags = C_ulCompComputer;
    a.lFailureLevel = 1; // damage: it wants a stop
    o.lInPitLane = k.lInPitLane;
    o.lState = k.lState;
    fn_vSetDriverState(&o, k.ulFlags);
    fn_vPitDecision(&a);
    EXPECT_EQ(a.lState, k.bEnters ? C_lPitLane : C_lPitTrack);
    EXPECT_EQ(a.lInPitLane, k.bEnters ? 1 : 0);
    EXPECT_EQ(a.lPitRequest, k.bEnters ? 1 : 0);
    EXPECT_EQ(a.stCursor.p_stPoint, k.bEnters ? &a_stPoints[1] : nullptr) << "onto the lane";
    o = stCompetitor{};
    o.p_stCar = &m_a_stCars[k.lOther];
    o.p_stRosterDriver = &m_a_stDrivers[k.lOther];
    o.ulFlags = C_ulCompComputer;
  }
  g_bArcsLoaded = 0;
  g_lNbArcs = g_lNbMainArcs = 0;
  g_p_stArcs = p_stSavedArcs;
  p_stAllPoints = p_stSavedPoints;
}

// The car that came in behind its team-mate stops in the lane short of the box, its crew
// stays inside, and both go on once the crew has released the team-mate.
TEST_F(PitRuleTest, ACarWaitsShortOfItsBoxWhileItsTeamMateStandsInIt) {
  stCompetitor &c = g_a_stCompetitor[0], &o = g_a_stCompetitor[1];
  const int32_t lBox = fn_lGetPitBox(&c);
  ASSERT_EQ(fn_lGetPitBox(&o), lBox);
  stPitBox &stB = g_a_stPitBoxes[lBox];
  stArcPoint a_stPoints[2]{};
  a_stPoints[1].stPosition = {stB.stPosition.x, stB.stPosition.y - 3 * C_rOne, 0};
  a_stPoints[1].uwStamp = 500;
  a_stPoints[0].uwStamp = 512;
  stArcPoint *p_stSaved = p_stAllPoints;
  p_stAllPoints = a_stPoints;
  stB.lPitPoint = 1;
  stB.lGuide = 8 * C_rOne;
  fn_vInitPitStops();
  c.lInPitLane = o.lInPitLane = 1;
  c.lPitRequest = o.lPitRequest = 1;
  c.lState = C_lPitLane;
  c.stCursor.p_stPoint = &a_stPoints[0];
  fn_vSetDriverState(&c, C_ulDrvPitLimit);
  m_a_stCars[0].stMeca_.stPosition = {stB.stPosition.x - 12 * C_rOne, a_stPoints[1].stPosition.y, 0};
  struct stStep {
    const char *szName;
    int32_t lMateState;
    uint32_t ulMateFlags;
    bool bHeld;
    int32_t lState; // the waiting car's pit state after its step
  };
  const uint32_t ulInBox = C_ulDrvPitLimit | C_ulPitBoxReached | C_ulPitInStop;
  const stStep a_stSteps[] = {
      {"team-mate arriving at the box", 2, ulInBox & ~C_ulPitInStop, true, C_lPitLane},
      {"team-mate in its stop", 9, ulInBox, true, C_lPitLane},
      {"team-mate waiting for its release", 16, ulInBox, true, C_lPitLane},
      {"team-mate released, still in the box", C_lPitLeaving, C_ulDrvPitLimit | C_ulPitBoxReached, true, C_lPitLane},
      {"team-mate out on the lane's line", C_lPitTrack, C_ulDrvPitLimit | C_ulPitBoxReached | C_ulPitAligned, false, 2},
  };
  for (const stStep &k : a_stSteps) {
    SCOPED_TRACE(k.szName);
    o.lState = k.lMateState;
    fn_vSetDriverState(&o, k.ulMateFlags);
    stVector stAim{};
    ASSERT_TRUE(fn_bGetPitLaneTarget(&c, &stAim));
    EXPECT_EQ((fn_ulDriverState(&c) & C_ulDrvPitHold) != 0, k.bHeld);
    // Twelve metres short of the box, standing: the lane's limit, not yet the crawl.
    EXPECT_EQ(fn_ulDriverState(&c) & (C_ulDrvPitSlow | C_ulDrvPitCrawl), 0u);
    fn_vPitStopStep(&c);
    EXPECT_EQ(c.lState, k.lState);
  }
  // The hold came from the queue alone: the final approach never started.
  EXPECT_EQ(fn_ulDriverState(&c) & (C_ulPitArriving | C_ulPitBoxReached), 0u);
  EXPECT_EQ(g_a_lPitStateLogCount[0], 2) << "the crew came out once, after the team-mate's release";
  p_stAllPoints = p_stSaved;
}

TEST_F(PitRuleTest, ThePlayersCarIsDrivenFromTheEntryAndHandedBackAtTheExit) {
  stCompetitor &h = g_a_stCompetitor[0];
  h.ulFlags = C_ulCompHuman;
  h.lPlayerIndex = 1;
  // No request: the entry does not take the car.
  fn_vPitEntry(&h);
  EXPECT_EQ(h.lState, 0);
  EXPECT_TRUE(fn_bIsHumanCar(&h));
  h.lPitRequest = 1;
  fn_vPitEntry(&h);
  EXPECT_EQ(h.lState, 1);
  EXPECT_EQ(h.lInPitLane, 1);
  EXPECT_TRUE(fn_bIsComputerCar(&h));
  EXPECT_EQ(h.lComputerDrivesPlayer, 1);
  EXPECT_EQ(h.lSavedPlayerIndex, 1);
  EXPECT_EQ(h.lPlayerIndex, 2);
  EXPECT_TRUE(fn_ulDriverState(&h) & C_ulDrvPitLimit);
  EXPECT_EQ(h.lPitStopWord0, 1);
  // The exit gives the car back with its player index and clears the pit flags.
  h.lState = 16;
  fn_vPitExit(&h);
  EXPECT_EQ(h.lState, C_lPitLeaving);
  EXPECT_TRUE(fn_bIsHumanCar(&h));
  EXPECT_EQ(h.lComputerDrivesPlayer, 0);
  EXPECT_EQ(h.lPlayerIndex, 1);
  EXPECT_EQ(h.lPitRequest, 0);
  EXPECT_EQ(h.lInPitLane, 0);
  EXPECT_EQ(fn_ulDriverState(&h) & C_ulPitExitClearBits, 0u);
  // A player facing the wrong way is not handed to the computer.
  stCompetitor &w = g_a_stCompetitor[1];
  w.ulFlags = C_ulCompHuman;
  w.lPitRequest = 1;
  w.lWrongDirection = 1;
  fn_vPitEntry(&w);
  EXPECT_EQ(w.lState, 1);
  EXPECT_TRUE(fn_bIsHumanCar(&w));
  EXPECT_EQ(w.lInPitLane, 1);
}

TEST_F(PitRuleTest, TheHoldStopsACarStandingOnItsWheelsAndDropsThePushesOnIt) {
  struct stCase {
    const char *szName;
    int32_t lWheelDown; // record touching the ground, -1 none
    uint32_t ulFlags;
    bool bHeld;
  };
  const uint32_t ulInBox = C_ulDrvPitLimit | C_ulPitBoxReached;
  const stCase a_stCases[] = {
      {"upright on one wheel", 1, ulInBox | C_ulPitAligning, true},
      {"upright on its four wheels", 0, ulInBox | C_ulPitAligning, true},
      {"in the air", -1, ulInBox | C_ulPitAligning, false},
      {"not held", 1, ulInBox, false},
  };
  for (const stCase &k : a_stCases) {
    stCompetitor &c = g_a_stCompetitor[0];
    c.lInPitLane = 1;
    c.lPitStopWord0 = 1;
    fn_vSetDriverState(&c, k.ulFlags);
    stMeca &m = m_a_stCars[0].stMeca_;
    m = stMeca{};
    for (int32_t w = 0; w < 5; ++w) m.ax_stWheel[w].ucInContact = k.lWheelDown == 0 ? w < 4 : w == k.lWheelDown;
    m.stVelocity = {5 * C_rOne, C_rOne, 0};
    m.stAngularVelocity = {0, 0, C_rOne};
    for (int32_t r : {C_lFreeYawRate, C_lFreeRollRate, C_lFreePitchRate, C_lFreeHeaveRate, C_lFreeSpeed})
      m.ax_rFreeMotion[r] = C_rOne / 2;
    m.ax_rFreeMotion[C_lFreeCourse] = C_rOne / 8;
    // Another car leaning on it: its pushes wait for the next physics step.
    m.stImpulse1 = {1179436, -92985, 3};
    m.stImpulse2 = {0, 0, 40000};
    for (stWheel &w : m.ax_stWheel) w.rSpinSpeed = 3 * C_rOne;
    fn_vPitGuidance(c);
    SCOPED_TRACE(k.szName);
    const bool bStill =
        m.stVelocity.x == 0 && m.stVelocity.y == 0 && m.stAngularVelocity.z == 0 && m.ax_stWheel[2].rSpinSpeed == 0;
    EXPECT_EQ(bStill, k.bHeld);
    // The reduced body model carries its own rates and speed: they stop with the car.
    for (int32_t r : {C_lFreeYawRate, C_lFreeRollRate, C_lFreePitchRate, C_lFreeHeaveRate, C_lFreeSpeed, C_lFreeCourse})
      EXPECT_EQ(m.ax_rFreeMotion[r] == 0, k.bHeld) << "free-motion value " << r;
    EXPECT_EQ(m.stImpulse1.x == 0 && m.stImpulse1.y == 0 && m.stImpulse2.z == 0, k.bHeld);
  }
}

TEST_F(PitRuleTest, ACrawlingCarKeepsToTheLaneUntilItsBoxIsNearThenAimsPastTheBox) {
  stCompetitor &c = g_a_stCompetitor[0];
  const int32_t lBox = fn_lGetPitBox(&c);
  stPitBox &stB = g_a_stPitBoxes[lBox];
  // The lane runs 3 m right of the boxes; stamps count metres down to the end of the lap.
  stArcPoint a_stPoints[2]{};
  a_stPoints[1].stPosition = {stB.stPosition.x, stB.stPosition.y - 3 * C_rOne, 0};
  a_stPoints[1].uwStamp = 500;
  stArcPoint *p_stSaved = p_stAllPoints;
  p_stAllPoints = a_stPoints;
  stB.lPitPoint = 1;
  stB.lGuide = 20 * C_rOne;
  c.lInPitLane = 1;
  c.lPitRequest = 1;
  c.lState = C_lPitLane;
  c.stCursor.p_stPoint = &a_stPoints[0];
  struct stCase {
    int32_t lBefore;  // metres before the box
    double dSpeed;    // m/s
    tdrReal rAimY;    // the target's side: the lane's or the box's
    uint32_t ulSpeed; // the lane's limit, then the crawl: from four metres out, and before
                      // that as far as the crawl brake (8 m/s/s) takes from the car's speed
  };
  const tdrReal rLaneY = a_stPoints[1].stPosition.y, rBoxY = stB.stPosition.y;
  for (const stCase &k :
       {stCase{20, 11.1, rLaneY, 0}, stCase{12, 11.1, rLaneY, 0}, stCase{11, 11.1, rLaneY, C_ulDrvPitCrawl},
        stCase{9, 11.1, rLaneY, C_ulDrvPitCrawl}, stCase{10, 5.5, rLaneY, 0}, stCase{6, 5.5, rBoxY, 0},
        stCase{5, 5.5, rBoxY, C_ulDrvPitCrawl}, stCase{5, 0.0, rBoxY, 0}, stCase{4, 0.0, rBoxY, C_ulDrvPitCrawl},
        stCase{1, 1.4, rBoxY, C_ulDrvPitCrawl}}) {
    fn_vSetDriverState(&c, C_ulDrvPitLimit | C_ulDrvPitSlow);
    m_a_stCars[0].stMeca_.ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(k.dSpeed);
    m_a_stCars[0].stMeca_.stPosition = {stB.stPosition.x - k.lBefore * C_rOne, rLaneY, 0};
    a_stPoints[0].uwStamp = static_cast<uint16_t>(500 + k.lBefore);
    stVector stAim{};
    ASSERT_TRUE(fn_bGetPitLaneTarget(&c, &stAim)) << k.lBefore;
    EXPECT_EQ(stAim.x, stB.stPosition.x + 4 * C_rOne) << k.lBefore;
    EXPECT_EQ(stAim.y, k.rAimY) << k.lBefore << " m before the box";
    EXPECT_EQ(fn_ulDriverState(&c) & (C_ulDrvPitSlow | C_ulDrvPitCrawl), k.ulSpeed)
        << k.lBefore << " m before the box at " << k.dSpeed << " m/s";
  }
  p_stAllPoints = p_stSaved;
}

namespace {

// A car standing on its wheels at (along, aside) metres from a box's point (aside: to the
// left of the box's direction), its heading turned by a yaw (radians, anticlockwise).
void fn_vPlaceCar(stMeca &m, const stPitBox &stB, double dAlong, double dAside, double dYaw) {
  m = stMeca{};
  m.rSteerAngleMax = C_rOne / 2;
  m.stPosition = {stB.stPosition.x + fn_rFromFloat(dAlong), stB.stPosition.y + fn_rFromFloat(dAside), 0};
  const tdrReal co = fn_rFromFloat(std::cos(dYaw)), si = fn_rFromFloat(std::sin(dYaw));
  m.stOrientation.a_stRow[0] = {co, si, 0};
  m.stOrientation.a_stRow[1] = {-si, co, 0};
  m.stOrientation.a_stRow[2] = {0, 0, C_rOne};
  for (int32_t w = 0; w < 4; ++w) m.ax_stWheel[w].ucInContact = 1;
}

double fn_dYaw(const stVector &v) { return std::atan2(fn_dFromReal(v.y), fn_dFromReal(v.x)); }

} // namespace

// The steering target of the last two metres: the box's direction with the car's heading
// blended in, its share the sine of 15000 (0.2289 rad) per metre still to go; the box's
// direction itself from the box on. The guidance steers the car onto it as a driver would.
TEST_F(PitRuleTest, TheFinalApproachBlendsTheHeadingIntoTheBoxDirection) {
  const stVector f = {C_rOne, 0, 0};
  const double dHeading = -0.2;
  const stVector h = {fn_rFromFloat(std::cos(dHeading)), fn_rFromFloat(std::sin(dHeading)), 0};
  struct stCase {
    double dAlong; // metres past the box (negative: before it)
    double dShare; // the heading's share
  };
  // Two metres out and farther the share stays at sin(0.4578).
  const stCase a_stCases[] = {{-3.0, 0.44197}, {-2.0, 0.44197}, {-1.0, 0.22690}, {-0.5, 0.11419}, {0, 0}, {0.5, 0}};
  for (const stCase &k : a_stCases) {
    SCOPED_TRACE(k.dAlong);
    const stVector t = fn_stPitSteerTarget(h, f, fn_rFromFloat(k.dAlong));
    const double dWant = std::atan2(k.dShare * std::sin(dHeading), 1 - k.dShare + k.dShare * std::cos(dHeading));
    EXPECT_NEAR(fn_dYaw(t), dWant, 0.001);
    EXPECT_NEAR(std::hypot(fn_dFromReal(t.x), fn_dFromReal(t.y)), 1.0, 0.001);
    EXPECT_EQ(t.z, 0);
  }
  EXPECT_EQ(fn_stPitSteerTarget(h, f, 0).x, C_rOne) << "in the box: the box's direction exactly";
  // Steering onto a direction: tan of the turn over the lock, negative to the left.
  stCompetitor &c = g_a_stCompetitor[0];
  stMeca &m = m_a_stCars[0].stMeca_;
  const stPitBox &stB = g_a_stPitBoxes[fn_lGetPitBox(&c)];
  fn_vPlaceCar(m, stB, 0, 0, dHeading);
  EXPECT_NEAR(fn_dFromReal(fn_rPitSteerOnto(&c, f)), -std::tan(0.2) / 0.5, 0.002);
  fn_vPlaceCar(m, stB, 0, 0, 1.0);
  EXPECT_EQ(fn_rPitSteerOnto(&c, f), C_rOne) << "a turn past the lock: full lock, to the right";
  // The guidance gives the steering target within two metres of the box only.
  c.lInPitLane = 1;
  c.lState = 2;
  for (const stCase &k : a_stCases) {
    if (k.dAlong > 0) continue;
    SCOPED_TRACE(k.dAlong);
    fn_vSetDriverState(&c, C_ulDrvPitLimit);
    fn_vPlaceCar(m, stB, k.dAlong, 0, dHeading);
    ASSERT_TRUE(fn_bGuideIntoPitBox(&c));
    const bool bSteers = k.dAlong >= -2.0;
    EXPECT_EQ((fn_ulDriverState(&c) & C_ulPitSteer) != 0, bSteers);
    if (bSteers) {
      EXPECT_EQ(c.rGuidanceSteer, fn_rPitSteerOnto(&c, fn_stPitSteerTarget(h, f, fn_rFromFloat(k.dAlong))));
    }
  }
}

// In its box the car is held on the box's point; while its crew works (its physics step
// standing) the guidance turns it onto the box's direction about its own position, without
// overshoot; once its physics step runs again (state 15) it is no longer turned.
TEST_F(PitRuleTest, TheCrewHoldsTheCarOnItsPointAndTurnsItOntoTheBox) {
  stCompetitor &c = g_a_stCompetitor[0];
  const stPitBox &stB = g_a_stPitBoxes[fn_lGetPitBox(&c)];
  stMeca &m = m_a_stCars[0].stMeca_;
  g_lDeltaTime = 1092;
  c.lInPitLane = 1;
  c.lPitStopWord0 = 1;
  for (int32_t lState : {7, 15}) {
    SCOPED_TRACE(lState);
    c.lState = lState;
    fn_vSetDriverState(&c, C_ulDrvPitLimit | C_ulPitBoxReached | C_ulPitAligning | C_ulPitInStop);
    // Pushed 0.4 m along the row by a car that touched it.
    fn_vPlaceCar(m, stB, 0.4, 0, 0.25);
    double dLast = 0.25;
    for (int32_t i = 0; i < 180; ++i) {
      fn_vPitGuidance(c);
      ASSERT_EQ(m.stPosition.x, stB.stPosition.x) << "step " << i;
      ASSERT_EQ(m.stPosition.y, stB.stPosition.y) << "step " << i;
      const double dYaw = fn_dYaw(m.stOrientation.a_stRow[0]);
      ASSERT_LE(dYaw, dLast + 1e-6) << "step " << i;
      ASSERT_GE(dYaw, -1e-3) << "step " << i << ": no overshoot";
      dLast = dYaw;
    }
    if (lState == 7) EXPECT_NEAR(dLast, 0.0, 0.005);
    else EXPECT_NEAR(dLast, 0.25, 1e-4);
    EXPECT_EQ(m.stVelocity.x, 0);
  }
}

// A car that reaches its box still well aside of the point (another car kept it out) is
// not put onto it in one jump: it is held and moved a step at a time, and only the last
// few centimetres are closed at once.
TEST_F(PitRuleTest, ACarAsideOfItsPointIsMovedOntoItAStepAtATime) {
  stCompetitor &c = g_a_stCompetitor[0];
  const stPitBox &stB = g_a_stPitBoxes[fn_lGetPitBox(&c)];
  stMeca &m = m_a_stCars[0].stMeca_;
  c.lInPitLane = 1;
  c.lState = 2;
  c.lPitStopWord0 = 1;
  fn_vSetDriverState(&c, C_ulDrvPitLimit);
  fn_vPlaceCar(m, stB, 0.0, -1.2, 0);
  int32_t lSteps = 0;
  while (!(fn_ulDriverState(&c) & C_ulPitBoxReached) && lSteps < 100) {
    const stVector stWas = m.stPosition;
    fn_vPitGuidance(c);
    const double dMoved = std::hypot(fn_dFromReal(m.stPosition.x - stWas.x), fn_dFromReal(m.stPosition.y - stWas.y));
    ASSERT_LE(dMoved, fn_dFromReal(std::max(C_rPitLateralStep, C_rPitSnapSide)) + 1e-4) << "step " << lSteps;
    ++lSteps;
  }
  EXPECT_GE(lSteps, 22) << "1.2 m at 0.05 a step, the last 0.1 m at once";
  EXPECT_LE(lSteps, 24);
  fn_vPitGuidance(c);
  EXPECT_EQ(m.stPosition.x, stB.stPosition.x);
  EXPECT_EQ(m.stPosition.y, stB.stPosition.y);
}

// The crew releases a computer car only while no car comes along the lane beside its box: a
// car driving up behind it or standing beside or ahead of it keeps it in; a car waiting
// behind (as a team-mate for this box) or standing in the next box does not.
TEST_F(PitRuleTest, TheCrewReleasesACarOnlyIntoAClearLane) {
  stCompetitor &c = g_a_stCompetitor[0], &o = g_a_stCompetitor[2];
  stPitBox &stB = g_a_stPitBoxes[fn_lGetPitBox(&c)];
  ASSERT_NE(fn_lGetPitBox(&o), fn_lGetPitBox(&c));
  // The lane runs 3.5 m right of the boxes.
  stArcPoint a_stPoints[1]{};
  a_stPoints[0].stPosition = {stB.stPosition.x, stB.stPosition.y - fn_rFromFloat(3.5), 0};
  stArcPoint *p_stSaved = p_stAllPoints;
  p_stAllPoints = a_stPoints;
  stB.lPitPoint = 0;
  fn_vInitPitStops();
  c.lInPitLane = 1;
  c.lPitRequest = 1;
  fn_vSetDriverState(&c, C_ulDrvPitLimit | C_ulPitBoxReached | C_ulPitAligning | C_ulPitInStop);
  fn_vPlaceCar(m_a_stCars[0].stMeca_, stB, 0, 0, 0);
  struct stCase {
    const char *szName;
    double dAlong, dAside, dSpeed;
    bool bReleased;
  };
  const stCase a_stCases[] = {
      {"driving up the lane 15 m behind", -15, -3.5, 5, false}, {"waiting in the lane 12 m behind", -12, -3.5, 0, true},
      {"standing in the lane beside", 1, -3.5, 0, false},       {"crawling in the lane 8 m ahead", 8, -3.3, 1.3, false},
      {"in the lane 25 m behind", -25, -3.5, 11, true},         {"in the next box", 12, 0, 0, true},
  };
  for (const stCase &k : a_stCases) {
    SCOPED_TRACE(k.szName);
    o.lInPitLane = 1;
    o.lPitRequest = 1;
    o.lState = C_lPitLane;
    fn_vSetDriverState(&o, C_ulDrvPitLimit);
    fn_vPlaceCar(m_a_stCars[2].stMeca_, stB, k.dAlong, k.dAside, 0);
    m_a_stCars[2].stMeca_.ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(k.dSpeed);
    c.lState = 16;
    fn_vPitStopStep(&c);
    EXPECT_EQ(c.lState, k.bReleased ? C_lPitLeaving : 16);
  }
  p_stAllPoints = p_stSaved;
}

TEST_F(PitRuleTest, DifficultyFileNames) {
  struct stCase {
    const char *szIn;
    uint32_t ulFlags;
    const char *szOut;
  } a_stCases[] = {{"Ovalia.GUI", 4, "Ovalia_H.GUI"},
                   {"Longcircuitname.RSO", 2, "LongcirM.RSO"},
                   {"abc", 0, "abc____E"},
                   {"x.SPEXX", 1, "x______E.SPE"}};
  for (const stCase &c : a_stCases) {
    char szName[32];
    std::snprintf(szName, sizeof szName, "%s", c.szIn);
    fn_vMakeDifficultyFileName(szName, c.ulFlags);
    EXPECT_STREQ(szName, c.szOut) << c.szIn;
  }
}

TEST_F(PitRuleTest, ThePitOrderLabelsTheBoxes) {
  std::ofstream(m_szRoot + "/Z9DataB/Scripts/PitOrder.txt") << "; boxes\nBlue Comets : 2\nRed Arrows : 0\n";
  fn_vReadPitOrder();
  EXPECT_STREQ(g_a_stPitBoxes[2].szTeam, "Blue Comets");
  EXPECT_STREQ(g_a_stPitBoxes[0].szTeam, "Red Arrows");
  EXPECT_STREQ(g_a_stPitBoxes[1].szTeam, "Team 2");
}

using PitRuleDeathTest = PitRuleTest;

TEST_F(PitRuleDeathTest, APitOrderThatIsMissingOrNamesNoBoxIsAFileError) {
  EXPECT_EXIT(fn_vReadPitOrder(), ::testing::ExitedWithCode(1), "FILEIO OPEN.*PitOrder.txt");
  std::ofstream(m_szRoot + "/Z9DataB/Scripts/PitOrder.txt") << "Blue Comets : 7\n";
  EXPECT_EXIT(fn_vReadPitOrder(), ::testing::ExitedWithCode(1), "FILEIO READ.*PitOrder.txt");
}

// The work member works its own second and as long as the rig takes to put in the fuel the
// car takes: the load less what is in its tank, at 10 l/s; a load the tank already holds takes
// no fuel time.
TEST_F(PitRuleTest, TheWorkLastsAsLongAsTheFuelTheCarTakes) {
  stCompetitor &c = g_a_stCompetitor[0];
  struct stCase {
    double dTank, dLoad, dSeconds;
  };
  for (const stCase &k : {stCase{2.0, 8.4, 1.64}, stCase{0.0, 100.0, 11.0}, stCase{30.0, 20.0, 1.0},
                          stCase{5.0, 0.0, 1.0}, stCase{-0.5, 10.0, 2.0}}) {
    m_a_stCars[0].stMeca_.rFuel = fn_rFromFloat(k.dTank);
    stPitChoice stChoice{fn_rFromFloat(k.dLoad), k.dLoad > 0 ? 1 : 2, 0};
    EXPECT_NEAR(fn_dFromReal(fn_rPitWorkTime(&c, stChoice)), k.dSeconds, 0.002)
        << k.dLoad << " l into a tank holding " << k.dTank;
  }
}
