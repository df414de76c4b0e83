// Diagnostics of a network race on the session code's trace channel.
#include "net/net_trace.h"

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

bool s_bGoLogged = false;
bool s_bOverLogged = false;
bool s_bPositionLogged = false;
uint32_t s_ulLastPosition = 0;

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
}

void NETTRACE_fn_vStartInstant(bool bReached) {
  NETTRACE_fn_vRaceStart();
  if (!fn_bOn()) return;
  const long long llSteady = fn_llSteadyMicroseconds();
  MULTI_fn_vLog("NETSTART %d %u %lld", bReached ? 1 : 0, static_cast<unsigned>(g_stMultiSession.ulTimeBase), llSteady);
}

void NETTRACE_fn_vRaceFrame() {
  if (!fn_bOn() || g_lRaceStartState != 0) return;
  const uint32_t ulNow = NETCAR_fn_ulSessionTime();
  if (!s_bGoLogged) {
    s_bGoLogged = true;
    MULTI_fn_vLog("NETGO %u %lld", static_cast<unsigned>(ulNow), fn_llSteadyMicroseconds());
  }
  if (!s_bOverLogged && fn_bRaceEndReached()) {
    s_bOverLogged = true;
    MULTI_fn_vLog("NETOVER %u", static_cast<unsigned>(ulNow));
  }
  if (s_bPositionLogged && ulNow - s_ulLastPosition < C_ulNetTracePositionMs) return;
  s_bPositionLogged = true;
  s_ulLastPosition = ulNow;
  const int32_t n = g_lNbCompetitors < C_lNetCarSlots ? g_lNbCompetitors : C_lNetCarSlots;
  for (int32_t i = 0; i < n; ++i) {
    const stCompetitor &c = g_a_stCompetitor[i];
    if (!c.p_stCar) continue;
    const bool bSeen = (c.ulFlags & C_ulCompRemote) != 0;
    if (!bSeen && !fn_bIsHumanCar(&c) && !c.lComputerDrivesPlayer) continue;
    const stVector &P = c.p_stCar->stMeca_.stPosition;
    MULTI_fn_vLog("NETPOS %u %d %s %.3f %.3f %.3f", static_cast<unsigned>(ulNow), static_cast<int>(i),
                  bSeen ? "seen" : "own", fn_dFromReal(P.x), fn_dFromReal(P.y), fn_dFromReal(P.z));
  }
}

void NETTRACE_fn_vRaceResults() {
  if (!fn_bOn()) return;
  for (int32_t r = 0; r < g_lNbRaceResults && r < C_lNbMaxResults; ++r) {
    const int32_t i = g_a_lRaceResult[r];
    MULTI_fn_vLog("NETRESULT %d %d %d %d %lld", static_cast<int>(r + 1), static_cast<int>(i),
                  static_cast<int>(fn_lLapsCompleted(i)), fn_bCompetitorFinished(i) ? 1 : 0,
                  static_cast<long long>(std::llround(fn_dFromReal(fn_rFinishTime(i)) * 1000)));
  }
}
