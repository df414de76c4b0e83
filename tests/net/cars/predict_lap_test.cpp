// Copies of another machine's cars over a whole lap of the sample circuit, with the real
// car physics. Machine 3 shows a race of machine 7's cars: one car (the "car") is driven
// round the lap (a player's car by the test driver at the race's gentle pace, a computer
// car by the computer driver), and another (its "copy", the car machine 3 shows
// for it) stands on the same grid place and is driven by the prediction from the records
// the car sends every 50 ms. Both run in one world through the race's own simulation step
// (car collisions off: the copy drives through the car it shows), so that they are compared
// at the same instants; the copy of a computer car may be put on the simplified model.
#include <algorithm>
#include <cmath>
#include <deque>
#include <string>

#include "net_cars_driver.h"
#include "net_cars_fixture.h"
#include "core/input.h"
#include "core/shell.h"
#include "race/race_frame.h"
#include "race/views.h"
#include "sim/lod.h"
#include "tests/support/test_folder.h"
#include "tools/drive/drive_world.h"

using namespace netcars_test;

namespace {

struct stLapCase {
  const char *szName;
  int32_t lNbCars;       // 2: the copy is machine 7's player's car; 4: one of its computer cars
  int32_t lCar, lCopy;   // the car driven round the lap and its copy
  int32_t lSimplified;   // cars the race may put on the simplified model
  double dVerticalSpeed; // m/s written into the copy's records (a car over kerbs and crests)
  double dSeconds;       // of the run: time for the car to go round the lap and on
};

struct stLapResult {
  double dTravel = 0;      // m the car covered
  double dWorstGap = 0;    // m between car and copy (ground plane)
  double dWorstCursor = 0; // m from the copy to its cursor's point (ground plane)
  double dWorstAbove = 0;  // m the copy stood above the car while within 3 m of it
  int32_t lSimplified = 0; // frames the copy spent on the simplified model
};

class PredictLapTest : public NetCarsDrivenTest {
protected:
  struct stMessage {
    uint32_t ulDeliverAt;
    std::vector<uint8_t> a_ucBytes;
  };

  // Writes a vertical speed into every record of car lCar in a car-data message.
  static void fn_vSetVerticalSpeed(std::vector<uint8_t> &a, int32_t lCar, double dSpeed) {
    const int32_t lField = static_cast<int32_t>(std::lround(dSpeed * 65536.0 / 512.0));
    for (size_t o = C_lNetMsgHeader; o + C_lNetCarRecord <= a.size();) {
      const size_t lLength = (a[o + 19] & 2) ? C_lNetCarRecord + 1 : C_lNetCarRecord;
      if ((a[o + 20] & 0x1F) == lCar) {
        a[o + 10] = static_cast<uint8_t>(lField & 0xFF);
        a[o + 11] = static_cast<uint8_t>((lField >> 8) & 0xFF);
      }
      o += lLength;
    }
  }

  // Machine 3 runs 10 frames a second (6 steps of 1/60 s) and gets each record 0-100 ms
  // after machine 7 sent it.
  stLapResult fn_stRun(const stLapCase &k, double dSeconds) {
    constexpr int32_t C_lFrameSteps = 6;
    const std::string szInstall = TST_fn_szFreshFolder("lap_");
    EXPECT_TRUE(DRV_fn_bWriteData(szInstall, k.lNbCars));
    DRV_fn_vLoadWorld(&s_stWorld, szInstall, k.lNbCars, 2);
    // Machines 3 and 7 have a player each; with 4 cars each has a computer car too (2 is
    // machine 3's, 3 machine 7's).
    m_a_stMachines = {{3, 0}, {7, 0}};
    g_lNbCompetitors = k.lNbCars;
    g_lNbRaceHumans = 2;
    g_lNbRaceComputers = k.lNbCars - 2;
    fn_vBecome(3);
    g_ucRaceMode.fetch_or(4);
    g_bCollisionsOff = 1;
    Table_Joueurs[0].lFollowed = 0;
    stPlayerControl &stComputer = g_a_stPlayerControl[C_lComputerControl];
    stComputer.ucDeviceKind = 2;
    stComputer.ucPedalMode = 6;
    stCompetitor &T = g_a_stCompetitor[k.lCar], &R = g_a_stCompetitor[k.lCopy];
    fn_vPlaceCopyOnGrid(R, k.lCar);
    const bool bPlayer = k.lCar < g_lNbRaceHumans;
    T.pfn_vDriver = bPlayer ? DRV_fn_vScriptDriver : fn_vComputerDriverCallback;
    TST_cCircuitDriver xDriver(WRT_fn_stSampleLayout(), fn_stGentleTuning());
    // Any other car of machine 3 stands braking on its grid place.
    for (int32_t i = 0; i < k.lNbCars; ++i)
      if (i != k.lCar && !(g_a_stCompetitor[i].ulFlags & C_ulCompRemote))
        g_a_stCompetitor[i].pfn_vDriver = DRV_fn_vScriptDriver;
    fn_vSettleBraking(T, R);
    for (int32_t i = 0; i < k.lNbCars; ++i) g_a_stCompetitor[i].ulControl = 0;
    g_lDeltaTime = C_lDriveStep;
    NETCAR_fn_vInitRemoteCarsForRace();
    g_stMultiSession.bClocksAgree = 1;

    const stMeca &mT = T.p_stCar->stMeca_, &mR = R.p_stCar->stMeca_;
    std::deque<stMessage> a_stQueue;
    uint32_t ulSeed = 2024;
    const uint32_t ulStart = g_ulTestClock;
    uint32_t ulLastSend = ulStart - 100;
    stLapResult res;
    double dLastX = fn_dFromReal(mT.stPosition.x), dLastY = fn_dFromReal(mT.stPosition.y);
    const int32_t lSteps = static_cast<int32_t>(dSeconds * 60);
    for (int32_t n = 0; n < lSteps; ++n) {
      // Machine 3's pass begins: the race poll takes every message that has come.
      if (n % C_lFrameSteps == 0)
        while (!a_stQueue.empty() && a_stQueue.front().ulDeliverAt <= g_ulTestClock) {
          fn_vUnpack(a_stQueue.front().a_ucBytes, 7);
          a_stQueue.pop_front();
        }
      for (int32_t i = 0; i < k.lNbCars; ++i)
        if (g_a_stCompetitor[i].pfn_vDriver == DRV_fn_vScriptDriver) g_a_stCompetitor[i].ulControl = C_ulCtrlBrake;
      if (bPlayer) T.ulControl = fn_ulTestDriverControl(xDriver, mT, g_ulTestClock);
      g_lDeltaTime = C_lDriveStep;
      fn_vSimulationStep(0, 0, k.lSimplified, 1);
      g_rRaceTime += g_lDeltaTime;
      g_ulTestClock = ulStart + static_cast<uint32_t>(std::lround((n + 1) * 1000.0 / 60.0));
      // Machine 7 sends its cars every 50 ms as its frame left them.
      if (g_ulTestClock - ulLastSend >= 50) {
        fn_vBecome(7);
        stCar *p_stKept = R.p_stCar;
        const stTrackCursor stKept = R.stCursor;
        R.p_stCar = T.p_stCar;
        R.stCursor = T.stCursor;
        std::vector<uint8_t> a = fn_aPack();
        R.p_stCar = p_stKept;
        R.stCursor = stKept;
        fn_vBecome(3);
        if (k.dVerticalSpeed != 0) fn_vSetVerticalSpeed(a, k.lCopy, k.dVerticalSpeed);
        ulSeed = ulSeed * 1103515245u + 12345u;
        const uint32_t ulDeliverAt = g_ulTestClock + (ulSeed >> 16) % 101u;
        auto it = std::upper_bound(a_stQueue.begin(), a_stQueue.end(), ulDeliverAt,
                                   [](uint32_t ul, const stMessage &stM) { return ul < stM.ulDeliverAt; });
        a_stQueue.insert(it, {ulDeliverAt, a});
        ulLastSend = g_ulTestClock;
      }
      const double x = fn_dFromReal(mT.stPosition.x), y = fn_dFromReal(mT.stPosition.y);
      res.dTravel += std::hypot(x - dLastX, y - dLastY);
      dLastX = x;
      dLastY = y;
      if ((n + 1) % C_lFrameSteps != 0) continue;
      // Machine 3's frame ends with the remote cars' update.
      for (int32_t i = 0; i < k.lNbCars; ++i)
        g_ax_stCars[i].p_stCurrentSector = g_ax_stCars[i].stMeca_.ax_stWheel[0].p_stSector;
      g_lDeltaTime = C_lFrameSteps * C_lDriveStep;
      fn_vUpdateRemoteCarsAtFrameEnd(static_cast<uint32_t>(std::lround(C_lFrameSteps * 1000.0 / 60.0)));
      g_lDeltaTime = C_lDriveStep;
      if (fn_bIsSimplified(&R)) ++res.lSimplified;
      const double dGap =
          std::hypot(fn_dFromReal(mT.stPosition.x - mR.stPosition.x), fn_dFromReal(mT.stPosition.y - mR.stPosition.y));
      res.dWorstGap = std::max(res.dWorstGap, dGap);
      if (dGap < 3) res.dWorstAbove = std::max(res.dWorstAbove, fn_dFromReal(mR.stPosition.z - mT.stPosition.z));
      if (R.stCursor.p_stPoint && n >= 60) {
        const stVector &P = R.stCursor.p_stPoint->stPosition;
        res.dWorstCursor = std::max(
            res.dWorstCursor, std::hypot(fn_dFromReal(P.x - mR.stPosition.x), fn_dFromReal(P.y - mR.stPosition.y)));
      }
    }
    return res;
  }
};

// Over more than a lap, the copy's track cursor (where its target search starts and the
// section its curve braking reads) stays on the copy, for another machine's player's car
// as for its computer car, on either car model.
TEST_F(PredictLapTest, AnotherMachinesCarsKeepTheirTrackCursorOnThemRoundTheLap) {
  const stLapCase a_stCases[] = {{"a player's car", 2, 0, 1, 0, 0, 130},
                                 {"a computer car", 4, 2, 3, 0, 0, 75},
                                 {"a computer car on the simplified model", 4, 2, 3, 1, 0, 75}};
  for (const stLapCase &k : a_stCases) {
    SCOPED_TRACE(k.szName);
    const stLapResult r = fn_stRun(k, k.dSeconds);
    // Round the lap (about 2.3 km) and on.
    EXPECT_GT(r.dTravel, 2400.0);
    EXPECT_LT(r.dWorstGap, 3.0);
    if (k.lSimplified > 0) { EXPECT_GT(r.lSimplified, 100); }
    EXPECT_LT(r.dWorstCursor, 25.0);
    RecordProperty(std::string("worst_cursor_") + std::to_string(k.lCopy) + "_" + std::to_string(k.lSimplified),
                   std::to_string(r.dWorstCursor));
    TearDown();
    SetUp();
  }
}

// A car over kerbs and crests sends vertical speeds: its copy is not lifted off the track
// by them (nor left in the air, on the simplified model, which has no gravity).
TEST_F(PredictLapTest, ACopyKeepsToTheTrackWhenItsRecordsCarryAVerticalSpeed) {
  const stLapCase a_stCases[] = {{"a player's car", 2, 0, 1, 0, 3.0, 130},
                                 {"a computer car on the simplified model", 4, 2, 3, 1, 3.0, 75}};
  for (const stLapCase &k : a_stCases) {
    SCOPED_TRACE(k.szName);
    const stLapResult r = fn_stRun(k, k.dSeconds);
    EXPECT_GT(r.dTravel, 2400.0);
    if (k.lSimplified > 0) { EXPECT_GT(r.lSimplified, 100); }
    EXPECT_LT(r.dWorstAbove, 1.0);
    RecordProperty(std::string("worst_above_") + std::to_string(k.lCopy), std::to_string(r.dWorstAbove));
    TearDown();
    SetUp();
  }
}

} // namespace
