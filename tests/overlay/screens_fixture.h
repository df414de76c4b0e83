// Shared set-up of the race-screen tests: the sample HUD loaded and laid out on a 640x480
// screen, a field of competitors with roster drivers and teams, a classification built
// from the grid, view 0 following competitor 0, and a frame step of 1/60 s.
#pragma once
#include "hud_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/shell.h"
#include "core/shell_util.h"
#include "overlay/cockpit_screen.h"
#include "overlay/ending_screen.h"
#include "overlay/foca_queue.h"
#include "overlay/foca_screens.h"
#include "overlay/pit_menu.h"
#include "overlay/race_screens.h"
#include "overlay/start_sequence.h"
#include "race/camera.h"
#include "race/classification.h"
#include "race/competitor.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "race/timing.h"
#include "race/views.h"
#include "sim/car.h"
#include "tools/writers/cockpit_writer.h"
#include "tools/writers/hud_samples.h"
#include "tools/writers/roster_writer.h"

constexpr int32_t C_lTestFrame = 1092; // 1/60 s

class ScreensTest : public HudTest {
protected:
  void SetUp() override {
    HudTest::SetUp();
    // The field below takes the roster and the grid: a game started in this program keeps
    // its own, read once at its start, and gets them back.
    std::memcpy(m_a_stKeptTeams, g_a_stRosterTeams, sizeof m_a_stKeptTeams);
    std::memcpy(m_a_stKeptDrivers, g_a_stRosterDrivers, sizeof m_a_stKeptDrivers);
    std::memcpy(m_a_stKeptGrid, g_a_stGridSlots, sizeof m_a_stKeptGrid);
    m_lKeptTeams = g_lNbRosterTeams;
    m_lKeptDrivers = g_lNbRosterDrivers;
    fn_vLoadSampleFonts();
    ASSERT_TRUE(WRT_fn_bWriteSampleHud(m_szInstall));
    HAB_fn_vLoadOverlay();
    HAB_fn_vSetViewports(0, 0, 639, 479);
    HAB_fn_vPlaceAllTexts();
    g_ucGameMode = 1;
    g_ucRaceMode = 0;
    g_bSplitScreen = 0;
    g_ulRaceOptions = 0;
    g_lDeltaTime = C_lTestFrame;
    g_rRaceTime = 0;
    g_lRaceStartState = 1;
    for (auto &uc : g_a_ucKeyState) uc = 0;
    for (int32_t v = 0; v < 2; ++v) HAB_fn_vSetSpeedUnit(1, v);
    fn_vMakeField(6);
  }

  void TearDown() override {
    g_lNbCompetitors = g_lNbRaceHumans = g_lNbRaceComputers = 0;
    for (stCompetitor &c : g_a_stCompetitor) c = stCompetitor{};
    for (stGridSlot &s : g_a_stGridSlots) s = stGridSlot{};
    for (auto &uc : g_a_ucKeyState) uc = 0;
    g_lRaceStartState = 0;
    g_ucGameMode = 0;
    g_rRaceTime = 0;
    for (stPlayerView &st : Table_Joueurs) st.lFollowed = 0;
    HAB_fn_vResetWatchedCompetitors();
    std::memcpy(g_a_stRosterTeams, m_a_stKeptTeams, sizeof m_a_stKeptTeams);
    std::memcpy(g_a_stRosterDrivers, m_a_stKeptDrivers, sizeof m_a_stKeptDrivers);
    std::memcpy(g_a_stGridSlots, m_a_stKeptGrid, sizeof m_a_stKeptGrid);
    g_lNbRosterTeams = m_lKeptTeams;
    g_lNbRosterDrivers = m_lKeptDrivers;
    HudTest::TearDown();
  }

  stRosterTeam m_a_stKeptTeams[NB_MAX_ROSTER_TEAMS];
  stRosterDriver m_a_stKeptDrivers[NB_MAX_ROSTER_DRIVERS];
  stGridSlot m_a_stKeptGrid[NB_GRID_SLOTS];
  int32_t m_lKeptTeams = 0, m_lKeptDrivers = 0;

  // n competitors (the first human) on the grid in index order; teams of two drivers.
  void fn_vMakeField(int32_t n) {
    g_lNbRosterTeams = (n + 1) / 2;
    for (int32_t t = 0; t < g_lNbRosterTeams; ++t) {
      g_a_stRosterTeams[t] = stRosterTeam{};
      std::snprintf(g_a_stRosterTeams[t].szName, 32, "%s", WRT_fn_szSampleTeamName(t).c_str());
    }
    for (int32_t i = 0; i < C_lNbMaxCompetitors; ++i) {
      stCompetitor &c = g_a_stCompetitor[i];
      c = stCompetitor{};
      g_ax_stCars[i] = stCar{};
      c.p_stCar = &g_ax_stCars[i];
      g_ax_stCars[i].lCarIndex = i;
      g_ax_stCars[i].stMeca_.stOrientation.a_stRow[0] = {C_rOne, 0, 0};
      g_ax_stCars[i].stMeca_.stOrientation.a_stRow[2] = {0, 0, C_rOne};
      g_ax_stCars[i].stMeca_.rMaxEngineSpeed = 1500 * C_rOne;
      if (i >= n) continue;
      stRosterDriver &d = g_a_stRosterDrivers[i];
      d = stRosterDriver{};
      std::snprintf(d.szFirstName, 32, "Pilot%c", 'A' + i);
      std::snprintf(d.szName, 32, "Racer%c", 'a' + i);
      std::snprintf(d.szCode, 4, "N%d", (int)i % 10);
      d.p_stTeam = &g_a_stRosterTeams[i / 2];
      c.p_stRosterDriver = &d;
      c.ulFlags = i == 0 ? C_ulCompHuman : C_ulCompComputer;
      c.lPlayerIndex = i == 0 ? 0 : 2;
      g_a_stGridSlots[i].p_stRosterDriver = &d;
      g_a_stGridSlots[i].lGridPosition = i + 1;
      // Rows of two, 8 units apart, staggered by 4.
      g_ax_stCars[i].stMeca_.stPosition = {-(i * 4) * C_rOne, (i % 2 ? -3 : 3) * C_rOne, 0};
    }
    g_lNbRaceHumans = 1;
    g_lNbRaceComputers = n - 1;
    g_lNbCompetitors = n;
    g_lRaceLaps = 5;
    fn_vInitRaceTiming();
    fn_vInitClassification();
    g_stClassification.lRaceLaps = 5;
    fn_vFollow(0, 0);
  }

  static void fn_vFollow(int32_t lView, int32_t lCompetitor) { Table_Joueurs[lView].lFollowed = lCompetitor; }

  // One frame of the screens' clocks: fades, blink clocks and the sequence chrono.
  static void fn_vFrame(int32_t lViews = 1) {
    HAB_fn_vUpdateFades(lViews);
    g_rRaceTime += g_lDeltaTime;
  }

  // The last clip window the board was given, from its call trace: x0, y0, x1, y1.
  static std::vector<int64_t> fn_a_llLastClipWindow() {
    std::vector<BRD_stTraceEntry> a_st(BRD_C_ulTraceSize);
    const size_t n = BRD_fn_ulTraceCopy(a_st.data(), a_st.size());
    for (size_t i = n; i-- > 0;)
      if (std::string(a_st[i].szCall) == "grClipWindow")
        return {a_st[i].a_llArgs[0], a_st[i].a_llArgs[1], a_st[i].a_llArgs[2], a_st[i].a_llArgs[3]};
    return {};
  }

  static const char *fn_szText(const char *szName, int32_t lViewport = 0) {
    return HAB_fn_szGetTextBuffer(HAB_fn_lFindText(szName), lViewport);
  }

  // A full lap of a competitor ending at the lap line at time t (intermediates before it).
  static void fn_vLap(int32_t lComp, double dTime) {
    fn_lDispatchTimingLine(lComp, 1, fn_rFromFloat(dTime - 20));
    fn_lDispatchTimingLine(lComp, 2, fn_rFromFloat(dTime - 10));
    fn_lDispatchTimingLine(lComp, 0, fn_rFromFloat(dTime));
  }
};
