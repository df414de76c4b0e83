// Two machines of a session in one process race each other: each has its own
// competitors, cars and car-exchange tables, swapped in with its session state; the
// race runs on a straight of 400 m.
#pragma once
#include <cmath>
#include <cstring>
#include <vector>

#include "net/multi_link.h"
#include "net/net_cars.h"
#include "net/net_dispatch.h"
#include "race/competitor.h"
#include "core/shell.h"
#include "race/driver.h"
#include "race/game_state.h"
#include "race/network_hook.h"
#include "race/race_setup.h"
#include "race/race_end.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "race/views.h"
#include "sim/control.h"
#include "tests/net/cars/net_cars_fixture.h"
#include "tests/net/lobby/lobby_fixture.h"

using netcars_test::V;

// The cars of the fixture's races: four unless a test gives more positions.
constexpr int32_t C_lCars = 4;
constexpr int32_t C_lMaxRaceCars = 22;

// What one machine's race owns besides its session state.
struct stMachineRace {
  stCompetitor a_stComp[C_lMaxRaceCars];
  stCar a_stCars[C_lMaxRaceCars];
  stNetGrid stGrid;
  stNetCarState a_stState[C_lNetCarSlots];
  stNetCarShared a_stShared[C_lNetCarSlots];
  stNetDelayStats stDelays;
  int32_t lRoundRobin, lSendCursor;
  uint8_t bFirstTarget;
  uint32_t ulStateTime;
  uint8_t bStateTimeSet;
  uint32_t ulLastUpdate;
};
inline stMachineRace g_a_stRace[2];

class NetRaceCarsTest : public LobbyTest {
protected:
  int m_iRace = -1;
  netcars_test::stTrack m_stTrack;
  int32_t m_lSavedDelta = 0;

  void SetUp() override {
    LobbyTest::SetUp();
    fn_vInitMathTables();
    m_lSavedDelta = g_lDeltaTime;
    g_lDeltaTime = 16 * 65;
    for (stMachineRace &r : g_a_stRace) {
      std::memset(&r, 0, sizeof r);
      r.stDelays = {C_lNetStartSmallestAge, {}, 0, 0, 0};
    }
    // A straight of 400 points 1 m apart along x, in four sections.
    m_stTrack.fn_vMakeStraight(400, 0, 1, {100, 100, 100, 100}, 0, 50);
  }
  void TearDown() override {
    m_iRace = -1;
    for (stCompetitor &c : g_a_stCompetitor) c = stCompetitor{};
    g_lNbCompetitors = 0;
    g_stNetGrid = stNetGrid{};
    std::memset(g_a_stNetCarState, 0, sizeof g_a_stNetCarState);
    std::memset(g_a_stNetCarShared, 0, sizeof g_a_stNetCarShared);
    g_stNetDelayStats = {C_lNetStartSmallestAge, {}, 0, 0, 0};
    g_lNetDamageRoundRobin = 0;
    g_lNetSendCursor = 0;
    g_bNetFirstTargetSeeded = 0;
    g_ulNetStateTime = 0;
    g_bNetStateTimeSet = 0;
    g_ulNetLastUpdateTime = 0;
    g_bNetLibUp = 0;
    g_lRaceStartState = 0;
    g_lDeltaTime = m_lSavedDelta;
    for (stPlayerView &v : Table_Joueurs) v.lFollowed = 0;
    LobbyTest::TearDown();
  }

  // Machine i's session and race in place.
  void fn_vOn(int i) {
    if (m_iRace >= 0) {
      stMachineRace &r = g_a_stRace[m_iRace];
      std::memcpy(r.a_stComp, g_a_stCompetitor, sizeof r.a_stComp);
      r.stGrid = g_stNetGrid;
      std::memcpy(r.a_stState, g_a_stNetCarState, sizeof r.a_stState);
      std::memcpy(r.a_stShared, g_a_stNetCarShared, sizeof r.a_stShared);
      r.stDelays = g_stNetDelayStats;
      r.lRoundRobin = g_lNetDamageRoundRobin;
      r.lSendCursor = g_lNetSendCursor;
      r.bFirstTarget = g_bNetFirstTargetSeeded;
      r.ulStateTime = g_ulNetStateTime;
      r.bStateTimeSet = g_bNetStateTimeSet;
      r.ulLastUpdate = g_ulNetLastUpdateTime;
    }
    fn_vUse(i);
    const stMachineRace &r = g_a_stRace[i];
    std::memcpy(g_a_stCompetitor, r.a_stComp, sizeof r.a_stComp);
    g_stNetGrid = r.stGrid;
    std::memcpy(g_a_stNetCarState, r.a_stState, sizeof r.a_stState);
    std::memcpy(g_a_stNetCarShared, r.a_stShared, sizeof r.a_stShared);
    g_stNetDelayStats = r.stDelays;
    g_lNetDamageRoundRobin = r.lRoundRobin;
    g_lNetSendCursor = r.lSendCursor;
    g_bNetFirstTargetSeeded = r.bFirstTarget;
    g_ulNetStateTime = r.ulStateTime;
    g_bNetStateTimeSet = r.bStateTimeSet;
    g_ulNetLastUpdateTime = r.ulLastUpdate;
    m_iRace = i;
  }

  // A creates a session, B finds and joins it; both build the player table [10, 20].
  void fn_vMeet() {
    fn_vSetClock(5000);
    fn_vStartMachine(0);
    fn_vStartMachine(1);
    LOOP_fn_vLink(A, 0, B, 0);
    fn_vOn(0);
    g_stMultiPages.p_stPlayerList = &m_a_stLists[0];
    ASSERT_TRUE(MULTI_fn_bConnect(1));
    fn_vOn(1);
    g_stMultiPages.p_stSessionList = &m_a_stLists[1];
    g_stMultiPages.p_stPlayerList = &m_a_stLists[2];
    g_stMultiSession.uwNetworkState = C_uwNetStateSearching;
    ASSERT_EQ(NetLib_fn_ucStartSessionDiscovery(8, 400, C_ucMultiDiscoveryQuery), NetLib_C_ucOk);
    for (int k = 0; k < 20 && MULTI_fn_uwGetSessionList() == 0; ++k) {
      fn_vPumpAll(1);
      fn_vOn(1);
    }
    ASSERT_EQ(g_stMultiSession.uwNbListedSessions, 1);
    LOOP_fn_vPumpPeers(true);
    ASSERT_TRUE(MULTI_fn_bConnect(0));
    LOOP_fn_vPumpPeers(false);
    for (int k = 0; k < 3; ++k)
      for (int i : {0, 1}) {
        fn_vOn(i);
        MULTI_fn_ucPollNetwork(C_ucMultiPollMenus);
      }
  }

  // Machine i's race set-up: the grid dispatch of the competitor creation, each car's
  // driver from its slot, every car standing at the given x facing +x (one car for each
  // position, at most C_lMaxRaceCars), then the remote cars' race start; the race is under
  // way.
  void fn_vStartRace(int i, const std::vector<double> &a_dX) {
    ASSERT_LE(a_dX.size(), static_cast<size_t>(C_lMaxRaceCars));
    const int32_t lCars = static_cast<int32_t>(a_dX.size());
    fn_vOn(i);
    g_bNetLibUp = 1;
    g_lNbRosterDrivers = lCars;
    MULTI_fn_vDispatchPlayersForRace();
    g_lNbCompetitors = lCars;
    for (int32_t k = 0; k < lCars; ++k) {
      stCar &car = g_a_stRace[i].a_stCars[k];
      netcars_test::fn_vStandCar(car, k, V(a_dX[static_cast<size_t>(k)], 0));
      stCompetitor &c = g_a_stCompetitor[k];
      c = stCompetitor{};
      c.p_stCar = &car;
      c.p_stRosterDriver = g_a_stGridSlots[k].p_stRosterDriver;
      fn_ucSetCompetitorDriver(k, 0, (g_ucRaceMode & 4) != 0);
      c.stCursor = netcars_test::fn_stNearestCursor(car.stMeca_.stPosition);
      c.stLookAhead = c.stCursor;
    }
    g_lRaceStartState = 1;
    MULTI_fn_vInitRemoteCarsForRace();
    g_lRaceStartState = 0;
    MULTI_fn_vEnterRaceState();
    g_stMultiSession.ulLastCarData = 0;
  }

  static double X(int32_t k) { return fn_dFromReal(g_a_stCompetitor[k].p_stCar->stMeca_.stPosition.x); }
};
