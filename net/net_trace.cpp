// Diagnostics of a network race on the session code's trace channel.
#include "net/net_trace.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/logs.h"
#include "core/maths.h"
#include "net/multi_state.h"
#include "net/net_cars.h"
#include "race/classification.h"
#include "race/competitor.h"
#include "race/race_end.h"
#include "race/race_state.h"
#include "sim/car.h"

namespace {

// These latches hold for one race and are cleared together at race start. s_ulLastPosition is not
// reset, because it is only read once s_bPositionLogged is true.
bool s_bGoLogged = false;
bool s_bOverLogged = false;
bool s_bPositionLogged = false;
uint32_t s_ulLastPosition = 0;
// Each car's classification entry as last logged: state, laps, last point, failure level.
int32_t s_aa_lTiming[C_lNetCarSlots][4];
// The cars this machine's players drove: still this machine's own once a computer driver
// takes them over at the finish, so that the other machine's view of them stays compared.
bool s_a_bPlayerCar[C_lNetCarSlots];

// Compares four values per car with the row last logged and writes a line only when one differs,
// so calling it every frame stays quiet until something changes.
void fn_vLogTimingChanges(uint32_t ulNow) {
  const int32_t n = g_lNbCompetitors < C_lNetCarSlots ? g_lNbCompetitors : C_lNetCarSlots;
  for (int32_t i = 0; i < n; ++i) {
    const stClassificationEntry *p_stEntry = fn_p_stEntryOf(i);
    if (!p_stEntry) continue;
    const int32_t a_lNow[4] = {p_stEntry->lState, p_stEntry->lLaps, p_stEntry->lLastPoint,
                               g_a_stCompetitor[i].lFailureLevel};
    // Race start fills the rows with -9, so a car's first entry differs from its row and gets
    // logged.
    if (std::equal(a_lNow, a_lNow + 4, s_aa_lTiming[i])) continue;
    std::copy(a_lNow, a_lNow + 4, s_aa_lTiming[i]);
    MULTI_fn_vLog("NETTIME %u %d %d %d %d %d", static_cast<unsigned>(ulNow), static_cast<int>(i),
                  static_cast<int>(a_lNow[0]), static_cast<int>(a_lNow[1]), static_cast<int>(a_lNow[2]),
                  static_cast<int>(a_lNow[3]));
  }
}

// The steady clock never steps back, but its starting point is arbitrary: only differences between
// readings of the same clock mean anything.
long long fn_llSteadyMicroseconds() {
  return static_cast<long long>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

bool fn_bOn() { return LOG_fn_bChannelEnabled(C_uwMultiLogChannel); }

} // namespace

void NETTRACE_fn_vRaceStart() {
  s_bGoLogged = false;
  s_bOverLogged = false;
  s_bPositionLogged = false;
  for (auto &a_l : s_aa_lTiming) std::fill(a_l, a_l + 4, -9);
  std::fill(s_a_bPlayerCar, s_a_bPlayerCar + C_lNetCarSlots, false);
}

void NETTRACE_fn_vStartInstant(bool bReached) {
  // The reset comes before the channel test, so no state of the previous race survives even when
  // nothing is logged here.
  NETTRACE_fn_vRaceStart();
  if (!fn_bOn()) return;
  const long long llSteady = fn_llSteadyMicroseconds();
  MULTI_fn_vLog("NETSTART %d %u %lld", bReached ? 1 : 0, static_cast<unsigned>(g_stMultiSession.ulTimeBase), llSteady);
}

void NETTRACE_fn_vRaceFrame() {
  // While the start state is not 0 no latch is touched, so NETGO falls on the first frame that
  // finds it 0.
  if (!fn_bOn() || g_lRaceStartState != 0) return;
  const uint32_t ulNow = NETCAR_fn_ulStateTime();
  if (!s_bGoLogged) {
    s_bGoLogged = true;
    MULTI_fn_vLog("NETGO %u %lld", static_cast<unsigned>(ulNow), fn_llSteadyMicroseconds());
  }
  if (!s_bOverLogged && fn_bRaceEndReached()) {
    s_bOverLogged = true;
    MULTI_fn_vLog("NETOVER %u", static_cast<unsigned>(ulNow));
  }
  // Must stay ahead of the position interval's early return, or changes between two position
  // samples would be logged late or merged.
  fn_vLogTimingChanges(ulNow);
  // The unsigned difference stays right when the time wraps. After a sample at 1000, a frame at
  // 1049 returns here and one at 1050 logs.
  if (s_bPositionLogged && ulNow - s_ulLastPosition < C_ulNetTracePositionMs) return;
  s_bPositionLogged = true;
  // The interval restarts from this frame's time, not from a multiple of 50: with 16 ms frames,
  // samples come 64 ms apart.
  s_ulLastPosition = ulNow;
  const int32_t n = g_lNbCompetitors < C_lNetCarSlots ? g_lNbCompetitors : C_lNetCarSlots;
  for (int32_t i = 0; i < n; ++i) {
    const stCompetitor &c = g_a_stCompetitor[i];
    if (!c.p_stCar) continue;
    const bool bSeen = (c.ulFlags & C_ulCompRemote) != 0;
    // The mark is set before the next test reads it and lasts until the next race start. Local
    // cars never marked are skipped.
    if (!bSeen && (fn_bIsHumanCar(&c) || c.lComputerDrivesPlayer)) s_a_bPlayerCar[i] = true;
    if (!bSeen && !s_a_bPlayerCar[i]) continue;
    const stVector &P = c.p_stCar->stMeca_.stPosition;
    MULTI_fn_vLog("NETPOS %u %d %s %.3f %.3f %.3f", static_cast<unsigned>(ulNow), static_cast<int>(i),
                  bSeen ? "seen" : "own", fn_dFromReal(P.x), fn_dFromReal(P.y), fn_dFromReal(P.z));
  }
}

void NETTRACE_fn_vRemoteTimingLine(int32_t lCar, int32_t lPoint, int32_t lSide, bool bTaken) {
  if (!fn_bOn()) return;
  MULTI_fn_vLog("NETLINE %u %d %d %d %d", static_cast<unsigned>(NETCAR_fn_ulSessionTime()), static_cast<int>(lCar),
                static_cast<int>(lPoint), static_cast<int>(lSide), bTaken ? 1 : 0);
}

void NETTRACE_fn_vRecord(int32_t lCar, uint32_t ulStamp, bool bApplied) {
  // The range tests must come before the array access, which relies on their short circuit.
  if (!fn_bOn() || lCar < 0 || lCar >= C_lNbMaxCompetitors || !fn_bIsHumanCar(&g_a_stCompetitor[lCar])) return;
  MULTI_fn_vLog("NETREC %u %d %u %d", static_cast<unsigned>(NETCAR_fn_ulSessionTime()), static_cast<int>(lCar),
                static_cast<unsigned>(ulStamp), bApplied ? 1 : 0);
}

void NETTRACE_fn_vRaceResults() {
  if (!fn_bOn()) return;
  for (int32_t r = 0; r < g_lNbRaceResults && r < C_lNbMaxResults; ++r) {
    const int32_t i = g_a_lRaceResult[r];
    const stClassificationEntry *p_stEntry = fn_p_stEntryOf(i);
    // The finishing time goes from seconds to the nearest millisecond: 83.4567 gives 83457. A car
    // without an entry shows state 0.
    MULTI_fn_vLog("NETRESULT %d %d %d %d %lld %d %d", static_cast<int>(r + 1), static_cast<int>(i),
                  static_cast<int>(fn_lLapsCompleted(i)), fn_bCompetitorFinished(i) ? 1 : 0,
                  static_cast<long long>(std::llround(fn_dFromReal(fn_rFinishTime(i)) * 1000)),
                  static_cast<int>(p_stEntry ? p_stEntry->lState : 0),
                  static_cast<int>(g_a_stCompetitor[i].lFailureLevel));
  }
}
