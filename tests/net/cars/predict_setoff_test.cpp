// Motion prediction of a remote car with the real car physics: on the sample circuit, car 0
// is a player's car that machine 7 drives (the test driver holds the accelerator from a
// standstill on the grid, then follows the centre line at a gentle pace), and car 1 is
// machine 3's copy of it, standing on the same grid place, driven by the prediction from
// the records car 0 sends. Both cars run in one world, through the race's own simulation
// step (car collisions off: the copy drives through the car it shows), so that both are
// compared at the same instants.
#include <algorithm>
#include <cmath>
#include <deque>
#include <string>

#include "net_cars_driver.h"
#include "net_cars_fixture.h"
#include "core/input.h"
#include "core/shell.h"
#include "core/typedcodes.h"
#include "race/race_frame.h"
#include "race/views.h"
#include "tests/support/test_driver.h"
#include "tests/support/test_folder.h"
#include "tools/drive/drive_world.h"

using namespace netcars_test;

namespace {

struct stSetoffCase {
  const char *szName;
  int32_t lFrameSteps;              // machine 3's frame, in 1/60 s steps of the simulation
  int32_t lMinDelayMs, lMaxDelayMs; // a record reaches machine 3 this many ms after it left
  bool bFollowCopy;                 // machine 3's view follows the copy (else its own car 0)
  // Machine 7 sends every lMinSendMs-lMaxSendMs ms, its messages arriving in the order they
  // left, as over a serial cable (0: every 50 ms, each message on its own delay).
  int32_t lMinSendMs = 0, lMaxSendMs = 0;
};

struct stSetoffResult {
  double dWorstGap = 0; // m, from the start of the run
  double dWorstAt = 0;  // s
  double dSpeedAt = 0;  // m/s of car 0 then
  double dTopSpeed = 0; // m/s of car 0
  double dTravel = 0;   // m car 0 covered
  double dTimeTo20 = 0; // s from the set-off until car 0 ran at 20 m/s
  int32_t lPutBack = 0; // frames whose update put the copy back by more than 0.5 m
};

class PredictSetoffTest : public NetCarsDrivenTest {
protected:
  struct stNetCarMessage {
    uint32_t ulDeliverAt;
    std::vector<uint8_t> a_ucBytes;
  };

  static double fn_dSpeed(const stMeca &m) { return fn_rVectorLength(&m.stVelocity) / 65536.0; }
  static double fn_dGap(const stVector &a, const stVector &b) {
    return std::hypot(fn_dFromReal(a.x - b.x), fn_dFromReal(a.y - b.y));
  }

  // Both cars on the first grid place; car 0 stands dStand seconds, then the driver takes
  // it for the rest of dSeconds.
  stSetoffResult fn_stRun(const stSetoffCase &k, double dStand, double dSeconds) {
    const std::string szInstall = TST_fn_szFreshFolder("setoff_");
    EXPECT_TRUE(DRV_fn_bWriteData(szInstall, 2));
    DRV_fn_vLoadWorld(&s_stWorld, szInstall, 2, 2);
    // Machine 3's view of the race: its player's car is 0 (here the car machine 7 drives,
    // whose records it does not read), car 1 comes from machine 7.
    m_a_stMachines = {{3, 0}, {7, 0}};
    g_lNbCompetitors = 2;
    g_lNbRaceHumans = 2;
    g_lNbRaceComputers = 0;
    fn_vBecome(3);
    g_ucRaceMode.fetch_or(4);
    g_bCollisionsOff = 1;
    Table_Joueurs[0].lFollowed = k.bFollowCopy ? 1 : 0;
    // The computer drivers' control record, which a remote car's pedals go through, as the
    // game sets it up: pedals that take the control word's amounts.
    stPlayerControl &stComputer = g_a_stPlayerControl[C_lComputerControl];
    stComputer.ucDeviceKind = 2;
    stComputer.ucPedalMode = 6;
    stCompetitor &T = g_a_stCompetitor[0], &R = g_a_stCompetitor[1];
    // The copy starts where the car does, as a network race's grid has it.
    fn_vPlaceCopyOnGrid(R, 0);
    T.pfn_vDriver = DRV_fn_vScriptDriver;
    fn_vSettleBraking(T, R);
    T.ulControl = R.ulControl = 0;
    g_lDeltaTime = C_lDriveStep;
    NETCAR_fn_vInitRemoteCarsForRace();
    g_stMultiSession.bClocksAgree = 1;

    TST_cCircuitDriver xDriver(WRT_fn_stSampleLayout(), fn_stGentleTuning());
    const stMeca &mT = g_ax_stCars[0].stMeca_, &mR = g_ax_stCars[1].stMeca_;
    std::deque<stNetCarMessage> a_stQueue;
    uint32_t ulSeed = 2024;
    const uint32_t ulStart = g_ulTestClock;
    uint32_t ulLastSend = ulStart - 100;
    uint32_t ulSendGap = 50;
    stSetoffResult res;
    const int32_t lSteps = static_cast<int32_t>(dSeconds * 60);
    double dLastX = fn_dFromReal(mT.stPosition.x), dLastY = fn_dFromReal(mT.stPosition.y);
    for (int32_t n = 0; n < lSteps; ++n) {
      const double t = n / 60.0;
      // Machine 3's pass begins: the race poll takes every message that has come.
      if (n % k.lFrameSteps == 0) {
        g_lDeltaTime = k.lFrameSteps * C_lDriveStep;
        while (!a_stQueue.empty() && a_stQueue.front().ulDeliverAt <= g_ulTestClock) {
          fn_vUnpack(a_stQueue.front().a_ucBytes, 7);
          a_stQueue.pop_front();
        }
      }
      g_lDeltaTime = C_lDriveStep;
      T.ulControl = t < dStand ? C_ulCtrlBrake : fn_ulTestDriverControl(xDriver, g_ax_stCars[0].stMeca_, g_ulTestClock);
      fn_vSimulationStep(0, 0, 0, 1);
      g_rRaceTime += g_lDeltaTime;
      g_ulTestClock = ulStart + static_cast<uint32_t>(std::lround((n + 1) * 1000.0 / 60.0));
      // Machine 7 sends its car as its frame left it.
      if (g_ulTestClock - ulLastSend >= ulSendGap) {
        fn_vBecome(7);
        R.p_stCar = &g_ax_stCars[0];
        const stTrackCursor stKept = R.stCursor;
        R.stCursor = T.stCursor;
        std::vector<uint8_t> a = fn_aPack();
        R.p_stCar = &g_ax_stCars[1];
        R.stCursor = stKept;
        fn_vBecome(3);
        ulSeed = ulSeed * 1103515245u + 12345u;
        const uint32_t ulDelay =
            k.lMinDelayMs + (ulSeed >> 16) % static_cast<uint32_t>(k.lMaxDelayMs - k.lMinDelayMs + 1);
        uint32_t ulDeliverAt = g_ulTestClock + ulDelay;
        if (k.lMaxSendMs > 0) {
          if (!a_stQueue.empty()) ulDeliverAt = std::max(ulDeliverAt, a_stQueue.back().ulDeliverAt);
          ulSeed = ulSeed * 1103515245u + 12345u;
          ulSendGap = k.lMinSendMs + (ulSeed >> 16) % static_cast<uint32_t>(k.lMaxSendMs - k.lMinSendMs + 1);
        }
        auto it = std::upper_bound(a_stQueue.begin(), a_stQueue.end(), ulDeliverAt,
                                   [](uint32_t ul, const stNetCarMessage &stM) { return ul < stM.ulDeliverAt; });
        a_stQueue.insert(it, {ulDeliverAt, a});
        ulLastSend = g_ulTestClock;
      }
      // Machine 3's frame ends with the remote cars' update (after drawing the frame before,
      // which notes each car's sector).
      if ((n + 1) % k.lFrameSteps == 0) {
        for (stCar *p_stCar : {T.p_stCar, R.p_stCar})
          p_stCar->p_stCurrentSector = p_stCar->stMeca_.ax_stWheel[0].p_stSector;
        g_lDeltaTime = k.lFrameSteps * C_lDriveStep;
        const stVector stBefore = mR.stPosition;
        fn_vUpdateRemoteCarsAtFrameEnd(static_cast<uint32_t>(std::lround(k.lFrameSteps * 1000.0 / 60.0)));
        if (fn_dGap(stBefore, mR.stPosition) > 0.5) ++res.lPutBack;
        g_lDeltaTime = C_lDriveStep;
        const double dGap = fn_dGap(mT.stPosition, mR.stPosition);
        if (dGap > res.dWorstGap) {
          res.dWorstGap = dGap;
          res.dWorstAt = (n + 1) / 60.0;
          res.dSpeedAt = fn_dSpeed(mT);
        }
      }
      const double v = fn_dSpeed(mT);
      res.dTopSpeed = std::max(res.dTopSpeed, v);
      if (res.dTimeTo20 == 0 && v >= 20) res.dTimeTo20 = (n + 1) / 60.0 - dStand;
      const double x = fn_dFromReal(mT.stPosition.x), y = fn_dFromReal(mT.stPosition.y);
      res.dTravel += std::hypot(x - dLastX, y - dLastY);
      dLastX = x;
      dLastY = y;
    }
    return res;
  }
};

// The copy keeps within 3 m of the car it shows while the car sets off under full throttle
// (0 to 20 m/s in a few seconds), along the start straight and through the slow bend after
// it, at 60, 10 and 5 frames a second, when the view follows the copy (as it follows
// another car once its own player is done), and over a line as slow as a serial cable.
TEST_F(PredictSetoffTest, TheCopyOfACarSettingOffKeepsWithinThreeMetresOfIt) {
  const stSetoffCase a_stCases[] = {
      {"60 frames a second, records 0-50 ms late", 1, 0, 50, false},
      {"10 frames a second, records 0-100 ms late", 6, 0, 100, false},
      {"5 frames a second, records 100-300 ms late", 12, 100, 300, false},
      {"10 frames a second, the view following the copy", 6, 0, 100, true},
      {"15 frames a second, records every 65-130 ms 100-400 ms late, in order", 4, 100, 400, false, 65, 130}};
  for (const stSetoffCase &k : a_stCases) {
    SCOPED_TRACE(k.szName);
    const stSetoffResult r = fn_stRun(k, 2.0, 45.0);
    // The car did set off hard and went beyond the 600 m start straight.
    EXPECT_GT(r.dTopSpeed, 20.0);
    EXPECT_LT(r.dTimeTo20, 6.0);
    EXPECT_GT(r.dTravel, 650.0);
    EXPECT_LT(r.dWorstGap, 3.0) << "at " << r.dWorstAt << " s, the car at " << r.dSpeedAt << " m/s; the copy put back "
                                << r.lPutBack << " times";
    RecordProperty(std::string("worst_gap_") + std::to_string(k.lFrameSteps), std::to_string(r.dWorstGap));
    TearDown();
    SetUp();
  }
}

// The chase near its target: a copy slower than its car's last record by more than half a
// metre a second takes full throttle towards a target ahead however near (a copy standing
// on the grid as well); otherwise the fine control near the target stands as it was.
TEST_F(PredictSetoffTest, ACopyOutpacedByItsCarChasesATargetAheadAtFullThrottle) {
  struct stCase {
    const char *szName;
    double dCopy, dRecord, dDistance, dForward;
    bool bFull;      // full throttle
    bool bHeldStill; // neutral, braking
  };
  const stCase a_stCases[] = {
      {"slower by 5 m/s, 1 m behind", 5, 10, 1, 1, true, false},
      {"standing, the car setting off", 0, 3, 0.5, 1, true, false},
      {"slower by 0.2 m/s, 1 m behind", 5, 5.2, 1, 0.9, false, false},
      {"standing, the car standing", 0, 0, 0.5, 1, false, true},
      {"slower, the target behind", 5, 10, 1, -1, false, false},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
    NETCAR_fn_vInitRemoteCarsForRace();
    stCompetitor &R = g_a_stCompetitor[1];
    M(1).ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(c.dCopy);
    g_a_stNetCarState[1].rSignedSpeed = fn_rFromFloat(c.dRecord);
    g_a_stNetCarState[1].ucGear = 1;
    g_a_stNetCarShared[1].ulControl = 0;
    g_a_stNetCarShared[1].rPrevDistance = fn_rFromFloat(c.dDistance);
    NETCAR_fn_vControlSpeedFresh(&R, fn_rFromFloat(c.dDistance), fn_rFromFloat(c.dForward));
    EXPECT_EQ(R.ulControl == C_ulDrvFullThrottle, c.bFull) << std::hex << R.ulControl;
    EXPECT_EQ((R.ulControl & 0x11u) == 0x10u && M(1).ucGear == C_ucGearNeutral, c.bHeldStill)
        << std::hex << R.ulControl << " gear " << int{M(1).ucGear};
    if (c.dForward < 0) { EXPECT_TRUE(R.ulControl & 0x10u) << "a target behind brakes"; }
    TearDown();
    SetUp();
  }
}

} // namespace
