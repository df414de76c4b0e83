// The start of a network race: car dispatch over the grid and start synchronisation.
#include "net/multi_start.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "net/multi_link.h"
#include "net/multi_lobby.h"
#include "net/multi_msg.h"
#include "net/multi_session.h"
#include "net/multi_state.h"
#include "net/net_cars.h"
#include "net/net_dispatch.h"
#include "net/net_trace.h"
#include "net/netlib/netlib.h"
#include "platform/plat_clock.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/network_hook.h"
#include "race/roster.h"

namespace {

constexpr int32_t C_lMultiNbLoggedCars = 26;

// Wrap-safe: the date has been reached on the session code's clock.
bool fn_bReached(uint32_t ulDate) { return static_cast<int32_t>(MULTI_fn_ulNow() - ulDate) >= 0; }
// Wrap-safe: less than ulSpan ms have passed since ulFrom.
bool fn_bWithin(uint32_t ulFrom, uint32_t ulSpan) { return MULTI_fn_ulNow() - ulFrom < ulSpan; }

// The machine record of a player id (the local one or a remote one), null when none.
stMultiMachine *fn_p_stMachineOf(uint8_t ucId) {
  stMultiLobby &l = g_stMultiLobby;
  if (l.stLocal.ucPlayerId == ucId) return &l.stLocal;
  for (int32_t i = 0; i < std::min(l.lNbRemote, C_lMultiNbRemoteMachines); ++i)
    if (l.a_stRemote[i].ucPlayerId == ucId) return &l.a_stRemote[i];
  return nullptr;
}

// Mend: the race set-up draws the computer drivers of the grid from each machine's own race
// seed, so every machine would race different drivers (and car models) in the same grid
// slots. The computer slots of the dispatched grid take instead the roster's entries in
// roster order, leaving out the pilots the grid's human players drive: every machine has
// the same roster and the same humans, so all seat the same drivers.
void fn_vSeatComputerDrivers() {
  const int32_t lRoster = std::clamp(g_lNbRosterDrivers, 0, NB_MAX_ROSTER_DRIVERS);
  const int32_t lCars = std::min(g_stNetGrid.lNbCars, static_cast<int32_t>(NB_GRID_SLOTS));
  auto fn_bHuman = [](uint8_t ucKind) { return ucKind == C_ucGridLocalHuman || ucKind == C_ucGridRemoteHuman; };
  auto fn_bDrivenByHuman = [&](const stRosterDriver *p_st) {
    for (int32_t i = 0; i < lCars; ++i)
      if (fn_bHuman(g_stNetGrid.a_ucKind[i]) && g_a_stGridSlots[i].p_stRosterDriver != nullptr &&
          g_a_stGridSlots[i].p_stRosterDriver->ulId == p_st->ulId)
        return true;
    return false;
  };
  int32_t lNext = 0;
  for (int32_t i = 0; i < lCars; ++i) {
    if (fn_bHuman(g_stNetGrid.a_ucKind[i]) || g_stNetGrid.a_ucKind[i] == 0) continue;
    while (lNext < lRoster && fn_bDrivenByHuman(&g_a_stRosterDrivers[lNext])) ++lNext;
    if (lNext >= lRoster) break;
    g_a_stGridSlots[i].p_stRosterDriver = &g_a_stRosterDrivers[lNext++];
  }
  // Mend: the menus filled the grid for one local player, so a slot past the dispatched
  // cars could stay in use and the positions they dealt differ from machine to machine
  // (a car could even get a position beyond the circuit's start places). The slots past
  // the race's cars are emptied and the positions dealt again from the dispatched grid.
  for (int32_t i = lCars; i < NB_GRID_SLOTS; ++i) {
    g_a_stGridSlots[i].ucState = C_ucGridEmpty;
    g_a_stGridSlots[i].p_stRosterDriver = nullptr;
    g_a_stGridSlots[i].lGridPosition = -1;
  }
  fn_vAssignSetupGridPositions(g_a_stGridSlots);
}

bool fn_bMasterSynchro(uint32_t ulTimeoutMs) {
  stMultiSession &s = g_stMultiSession;
  const uint8_t ucLocal = NetLib_fn_ucGetLocalPlayerId();
  const uint16_t uwPlayers = NetLib_fn_uwGetNumberOfPlayers();
  const int32_t lSlaves = uwPlayers > 0 ? uwPlayers - 1 : 0;
  stNetMsg stMsg{};
  stMsg.ucType = MSG_TIME_SYNCHRO;
  if (!MULTI_fn_bBroadcastMessage(&stMsg, 0, 0)) {
    MULTI_fn_vLog("!!!!!!!! Synchro message sent failed");
    MULTI_fn_vEnterRaceState();
    return false;
  }
  MULTI_fn_vPushOut();
  MULTI_fn_vLog("-------> Waiting for slave acknowledgements");
  // Acknowledgements are counted once per sender.
  uint8_t a_ucAcked[C_lMultiNbSlots];
  int32_t lAcks = 0;
  const uint32_t ulFrom = MULTI_fn_ulNow();
  uint32_t ulSent = ulFrom;
  while (lAcks < lSlaves && fn_bWithin(ulFrom, ulTimeoutMs)) {
    // The synchronisation goes out again until every machine has acknowledged it: one
    // lost datagram must not hold the start for the whole time-out.
    if (!fn_bWithin(ulSent, C_ulMultiSynchroRepeatMs)) {
      ulSent = MULTI_fn_ulNow();
      stMsg = stNetMsg{};
      stMsg.ucType = MSG_TIME_SYNCHRO;
      MULTI_fn_bBroadcastMessage(&stMsg, 0, 0);
      MULTI_fn_vPushOut();
    }
    uint8_t ucSender = C_ucMultiNoId;
    uint16_t uwLength = 0;
    stNetMsg stIn;
    if (MULTI_fn_bReadMessage(&ucSender, &stIn, &uwLength, 0) && stIn.ucType == MSG_TIME_SYNCHRO_ACK &&
        ucSender != ucLocal) {
      bool bSeen = false;
      for (int32_t k = 0; k < lAcks; ++k) bSeen = bSeen || a_ucAcked[k] == ucSender;
      if (!bSeen && lAcks < C_lMultiNbSlots) a_ucAcked[lAcks++] = ucSender;
    }
    // Mend: the wait goes on for seconds while the others may still be in the menus,
    // where a machine silent for 3 s is ejected: presence goes out while it lasts.
    MULTI_fn_vSendPresence();
    NetLib_fn_vPoll();
  }
  MULTI_fn_vLog("Has wait: %d", static_cast<int>(MULTI_fn_ulNow() - ulFrom));
  MULTI_fn_vLog("-------> Nombre d'accuse recu: %d", static_cast<int>(lAcks));
  if (lAcks != lSlaves) {
    MULTI_fn_vLog("!!!!!!!! Master synchro failed");
    MULTI_fn_vEnterRaceState();
    return false;
  }
  if (!MULTI_fn_bMeasureLatencies()) {
    MULTI_fn_vLog("!!!!!!!! Master synchro failed");
    return false;
  }
  MULTI_fn_vLog("Sending start date to remote players");
  const uint32_t ulStart = MULTI_fn_ulNow() + C_ulMultiStartDelayMs;
  MULTI_fn_vSetSessionTimeBase(ulStart);
  for (int32_t i = 0; i < C_lMultiNbSlots && s.a_ucPlayerIds[i] != C_ucMultiNoId; ++i) {
    const uint8_t ucId = s.a_ucPlayerIds[i];
    if (ucId == ucLocal) continue;
    const uint32_t ulTheirs = NetLib_fn_ulLocalTimeToPlayerTime(ucId, ulStart);
    stMsg = stNetMsg{};
    stMsg.ucType = MSG_START;
    std::memcpy(stMsg.a_ucData, &ulTheirs, sizeof ulTheirs);
    if (MULTI_fn_bSendUntilAcknowledged(ucId, &stMsg, sizeof ulTheirs)) MULTI_fn_vLog("Start date OK for %d", ucId);
    else MULTI_fn_vLog("!!!!!!!! Error when sending start date to %d", ucId);
    MULTI_fn_vPushOut();
  }
  MULTI_fn_vLog("-------> Master synchro OK, waiting Start date...");
  // The library goes on resending the start dates not yet acknowledged until shortly
  // before the date; the last stretch is waited for exactly.
  while (static_cast<int32_t>(ulStart - MULTI_fn_ulNow()) > static_cast<int32_t>(C_ulMultiLastStretchMs) &&
         fn_bWithin(ulFrom, ulTimeoutMs + C_ulMultiStartDelayMs)) {
    NetLib_fn_vPoll();
    if (MULTI_fn_bPlatformClock()) PLT_fn_vWaitUntilMilliseconds(MULTI_fn_ulNow() + 10);
  }
  MULTI_fn_vWaitForDate(ulStart, C_ulMultiStartDelayMs);
  MULTI_fn_vEnterRaceState();
  return true;
}

bool fn_bSlaveSynchro(uint32_t ulTimeoutMs) {
  stMultiSession &s = g_stMultiSession;
  const uint32_t ulEntry = MULTI_fn_ulNow();
  uint8_t ucSender = C_ucMultiNoId;
  uint16_t uwLength = 0;
  // Messages are read into a buffer of the synchronisation's own: nothing else that reads
  // while it waits (a clock hook, a callback) can change what it is looking at.
  stNetMsg stIn;
  if (!s.bSynchroReceived) {
    MULTI_fn_vLog("-------> Waiting for master synchro");
    bool bGot = false;
    while (!bGot && fn_bWithin(ulEntry, ulTimeoutMs)) {
      bGot = MULTI_fn_bReadMessage(&ucSender, &stIn, &uwLength, 0) && stIn.ucType == MSG_TIME_SYNCHRO;
      // Mend: presence while waiting for a master still in the menus (as on the master).
      MULTI_fn_vSendPresence();
      NetLib_fn_vPoll();
    }
    if (!bGot) {
      MULTI_fn_vLog("!!!!!!!! Slave synchro failed");
      s.bSynchroReceived = 0;
      MULTI_fn_vEnterRaceState();
      return false;
    }
  }
  s.bSynchroReceived = 0;
  stNetMsg stMsg{};
  stMsg.ucType = MSG_TIME_SYNCHRO_ACK;
  if (!MULTI_fn_bSendMessageTo(s.ucMasterId, &stMsg, 0, 0)) {
    MULTI_fn_vLog("!!!!!!!! Slave synchro failed");
    MULTI_fn_vEnterRaceState();
    return false;
  }
  MULTI_fn_vPushOut();
  MULTI_fn_vLog("Acknowledgement sent");
  MULTI_fn_vLog("-------> Waiting for Start date message");
  uint32_t ulStart = 0;
  while (s.uwNetworkState != C_uwNetStateRacing && fn_bWithin(ulEntry, ulTimeoutMs)) {
    const bool bRead = MULTI_fn_bReadMessage(&ucSender, &stIn, &uwLength, 0);
    if (bRead && stIn.ucType == MSG_START && uwLength >= C_lNetMsgHeaderSize + 4) {
      std::memcpy(&ulStart, stIn.a_ucData, sizeof ulStart);
      MULTI_fn_vSetSessionTimeBase(ulStart);
      MULTI_fn_vEnterRaceState();
    } else if (bRead && stIn.ucType == MSG_TIME_SYNCHRO && ucSender == s.ucMasterId) {
      // The master repeats it while an acknowledgement is missing: ours was lost.
      stMsg = stNetMsg{};
      stMsg.ucType = MSG_TIME_SYNCHRO_ACK;
      MULTI_fn_bSendMessageTo(s.ucMasterId, &stMsg, 0, 0);
      MULTI_fn_vPushOut();
    }
    NetLib_fn_vPoll();
  }
  if (s.uwNetworkState == C_uwNetStateRacing) {
    MULTI_fn_vLog("-------> Slave synchro OK, waiting start date...");
    // A date further away than the master ever sets is not waited for beyond that.
    MULTI_fn_vWaitForDate(ulStart, C_ulMultiStartDelayMs);
    // Mend: the last-message times are refreshed again at the start date, as the master does
    // after its own wait. Nobody sends while both wait for the start (up to 6 s), so a slave
    // that counted them from the start message took the master for silent at its first
    // race pass, when that came before the master's first cars, and left the race.
    MULTI_fn_vEnterRaceState();
    return true;
  }
  MULTI_fn_vLog("!!!!!!!! Slave synchro Failed");
  MULTI_fn_vEnterRaceState();
  return false;
}

} // namespace

void MULTI_fn_vDispatchPlayers() {
  stMultiSession &s = g_stMultiSession;
  stMultiLobby &l = g_stMultiLobby;
  const int32_t lMachines = NetLib_fn_uwGetNumberOfPlayers();
  MULTI_fn_vLog("-------> Dispatch players");
  MULTI_fn_vRebuildMachines();
  const uint8_t ucLocal = NetLib_fn_ucGetLocalPlayerId();

  // The machines in table order with their two-players flags.
  stNetMachine a_stMachines[C_lMultiNbSlots];
  int32_t n = 0;
  for (int32_t i = 0; i < C_lMultiNbSlots && n < lMachines; ++i) {
    const uint8_t ucId = s.a_ucPlayerIds[i];
    if (ucId == C_ucMultiNoId) continue;
    const stMultiMachine *p_stM = fn_p_stMachineOf(ucId);
    a_stMachines[n++] = {ucId, static_cast<uint8_t>(p_stM && p_stM->bTwoPlayers ? 1 : 0)};
  }
  const int32_t lCompetitors = std::clamp(g_lNbRosterDrivers, 0, static_cast<int32_t>(NB_GRID_SLOTS));
  NETDISP_fn_bDispatchGrid(a_stMachines, n, ucLocal, lCompetitors, &g_stNetGrid);
  g_lNbCompetitors = lCompetitors;
  g_lNbHumans = l.lNbHumans;
  g_lNbComputerDrivers = std::max(lCompetitors - l.lNbHumans, 0);

  // The slots take the kinds; each machine record points at its players' slots.
  for (int32_t i = 0; i < g_stNetGrid.lNbCars && i < NB_GRID_SLOTS; ++i) {
    g_a_stGridSlots[i].ucState = g_stNetGrid.a_ucKind[i];
    const uint8_t ucKind = g_stNetGrid.a_ucKind[i];
    if (ucKind != C_ucGridLocalHuman && ucKind != C_ucGridRemoteHuman) continue;
    stMultiMachine *p_stM = fn_p_stMachineOf(g_stNetGrid.a_ucOwner[i]);
    if (!p_stM) continue;
    const int32_t p = i > 0 && g_stNetGrid.a_ucOwner[i - 1] == g_stNetGrid.a_ucOwner[i] ? 1 : 0;
    if (p == 0) p_stM->a_p_stSlot[1] = nullptr;
    p_stM->a_p_stSlot[p] = &g_a_stGridSlots[i];
  }

  fn_vSeatComputerDrivers();

  const int32_t lLogged = std::min({g_lNbHumans + g_lNbComputerDrivers, g_stNetGrid.lNbCars, C_lMultiNbLoggedCars});
  for (int32_t i = 0; i < lLogged; ++i) {
    const stRosterDriver *p_stDriver = g_a_stGridSlots[i].p_stRosterDriver;
    const int iPilot = p_stDriver ? static_cast<int>(p_stDriver->ulId) : 0;
    switch (g_stNetGrid.a_ucKind[i]) {
    case C_ucGridLocalHuman: MULTI_fn_vLog("Pilote %d:  ID: %d , joueur local", i, iPilot); break;
    case C_ucGridLocalComputer: MULTI_fn_vLog("Pilote %d:  ID: %d , concurrent local", i, iPilot); break;
    case C_ucGridRemoteHuman: MULTI_fn_vLog("Pilote %d:  ID: %d , joueur reseau", i, iPilot); break;
    default: MULTI_fn_vLog("Pilote %d:  ID: %d , Concurrent reseau", i, iPilot); break;
    }
  }
  s.bPlayersDispatched = 1;
}

bool MULTI_fn_bMeasureLatencies() {
  stMultiSession &s = g_stMultiSession;
  if (NetLib_fn_ucMeasureLatencies(C_uwMultiLatencyReplies, C_ulMultiLatencyTimeoutMs) != NetLib_C_ucOk) {
    MULTI_fn_vLog("!!!!!!!! Can not compute latencies");
    return false;
  }
  const uint8_t ucLocal = NetLib_fn_ucGetLocalPlayerId();
  for (int32_t i = 0; i < C_lMultiNbSlots && s.a_ucPlayerIds[i] != C_ucMultiNoId; ++i) {
    if (s.a_ucPlayerIds[i] == ucLocal) continue;
    uint16_t uwReplies = 0;
    const int32_t lLatency = NetLib_fn_lGetPlayerLatency(s.a_ucPlayerIds[i], &uwReplies);
    s.a_lLatency[i] = lLatency;
    MULTI_fn_vLog("Latence du joueur %d : %ld and %d replies", s.a_ucPlayerIds[i], static_cast<long>(lLatency),
                  static_cast<int>(uwReplies));
  }
  return true;
}

void MULTI_fn_vWaitForDate(uint32_t ulDate, uint32_t ulLimit) {
  const uint32_t ulFrom = MULTI_fn_ulNow();
  if (!MULTI_fn_bPlatformClock()) {
    while (!fn_bReached(ulDate) && fn_bWithin(ulFrom, ulLimit)) {}
    return;
  }
  // Mend: a loop reading the clock until the date uses up this thread's share of a loaded
  // machine's processors and often runs again only several ms after the date, so the machines
  // started apart; asleep until the date, the thread is put back on a processor soon after it.
  const int32_t lLimit = static_cast<int32_t>(std::min<uint32_t>(ulLimit, INT32_MAX));
  const bool bDateFirst = static_cast<int32_t>(ulDate - ulFrom) < lLimit;
  PLT_fn_vWaitUntilMilliseconds(bDateFirst ? ulDate : ulFrom + static_cast<uint32_t>(lLimit));
}

bool MULTI_fn_bSynchroniseStart(uint32_t ulTimeoutMs) {
  g_stMultiSession.ulLastCarData = 0;
  const bool bReached = MULTI_fn_bIsMaster() ? fn_bMasterSynchro(ulTimeoutMs) : fn_bSlaveSynchro(ulTimeoutMs);
  g_stMultiSession.bClocksAgree = bReached ? 1 : 0;
  NETTRACE_fn_vStartInstant(bReached);
  return bReached;
}

void MULTI_fn_vDispatchPlayersForRace() {
  if (g_bNetLibUp) MULTI_fn_vDispatchPlayers();
}

void MULTI_fn_vSynchroniseStartForRace() {
  if (g_bInNetworkSession) static_cast<void>(MULTI_fn_bSynchroniseStart(C_ulMultiSynchroTimeoutMs));
}

void MULTI_fn_vInitRemoteCarsForRace() {
  if (!g_bNetLibUp || !g_bInNetworkSession) return;
  NETCAR_fn_vInitRemoteCarsForRace();
  NETTRACE_fn_vRaceStart();
}

void MULTI_fn_vUpdateRemoteCarsForRace() {
  if (!g_bNetLibUp || !g_bInNetworkSession) return;
  NETCAR_fn_vUpdateRemoteCars();
  NETTRACE_fn_vRaceFrame();
}

void MULTI_fn_vNoteRaceResultsForRace() {
  if (g_bNetLibUp && g_bInNetworkSession) NETTRACE_fn_vRaceResults();
}
