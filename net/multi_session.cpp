// The game session: the player id table, the library's callbacks, creating, joining,
// leaving, ejecting, the master's election, presence and the poll.
#include "net/multi_session.h"

#include <cstddef>
#include <cstring>

#include "core/shell.h"
#include "menus/menu_object.h"
#include "menus/menu_ops.h"
#include "menus/menu_services.h"
#include "net/multi_lobby.h"
#include "net/multi_menu.h"
#include "net/multi_msg.h"
#include "net/net_cars.h"
#include "net/netlib/netlib.h"
#include "race/game_state.h"

namespace {

constexpr uint32_t C_ulDiscoveryFetchMs = 500;
constexpr uint32_t C_ulDiscoveryRestartMs = 1000;
constexpr uint32_t C_ulCarDataStallMs = 1000;

stMultiSession &S() { return g_stMultiSession; }

uint8_t fn_ucLocalId() { return NetLib_fn_ucGetLocalPlayerId(); }

void fn_vEmptyTable() {
  std::memset(S().a_ucPlayerIds, C_ucMultiNoId, sizeof S().a_ucPlayerIds);
  std::memset(S().a_ulLastMessage, 0, sizeof S().a_ulLastMessage);
  std::memset(S().a_lReady, 0, sizeof S().a_lReady);
  std::memset(S().a_lLatency, 0, sizeof S().a_lLatency);
}

// The table from the library's id list, without ucLeaving (255: nobody leaves).
void fn_vBuildTable(uint8_t ucLeaving) {
  stMultiSession &s = S();
  uint8_t a_ucIds[C_lMultiNbSlots];
  uint16_t uwCount = C_lMultiNbSlots;
  const uint8_t ucStatus = NetLib_fn_ucGetPlayerIdList(a_ucIds, &uwCount);
  if (ucStatus != NetLib_C_ucOk && ucStatus != NetLib_C_ucIdListDelivered) {
    MULTI_fn_vLog("!!!! Error while making player Id table %d", ucStatus);
    return;
  }
  if (uwCount > C_lMultiNbSlots) uwCount = C_lMultiNbSlots;
  // Mend: a player the library is about to remove no longer has a slot, so the machine
  // records and the silence check forget him at once.
  uint16_t n = 0;
  for (uint16_t i = 0; i < uwCount; ++i)
    if (a_ucIds[i] != ucLeaving && a_ucIds[i] != C_ucMultiNoId) a_ucIds[n++] = a_ucIds[i];
  for (uint16_t i = 0; i + 1 < n; ++i)
    for (uint16_t j = i + 1; j < n; ++j)
      if (a_ucIds[j] < a_ucIds[i]) {
        const uint8_t uc = a_ucIds[i];
        a_ucIds[i] = a_ucIds[j];
        a_ucIds[j] = uc;
      }
  const uint32_t ulNow = MULTI_fn_ulNow();
  uint8_t a_ucNewIds[C_lMultiNbSlots];
  uint32_t a_ulNewTimes[C_lMultiNbSlots] = {};
  int32_t a_lNewReady[C_lMultiNbSlots] = {};
  int32_t a_lNewLatency[C_lMultiNbSlots] = {};
  std::memset(a_ucNewIds, C_ucMultiNoId, sizeof a_ucNewIds);
  for (uint16_t i = 0; i < n; ++i) {
    a_ucNewIds[i] = a_ucIds[i];
    if (s.bFirstBuild) {
      a_ulNewTimes[i] = ulNow;
      continue;
    }
    const uint8_t ucOld = MULTI_fn_ucGetPlayerSlot(a_ucIds[i]);
    if (ucOld != C_ucMultiNoId) {
      a_ulNewTimes[i] = s.a_ulLastMessage[ucOld];
      a_lNewReady[i] = s.a_lReady[ucOld];
      a_lNewLatency[i] = s.a_lLatency[ucOld];
    } else if (a_ucIds[i] == s.ucLastJoiner) {
      a_ulNewTimes[i] = ulNow;
      s.ucLastJoiner = C_ucMultiNoId;
    } else {
      MULTI_fn_vLog("!!!! Bad player Id table");
      // Mend: a newcomer this machine did not accept itself (another machine let him in)
      // is heard from now on, not ejected at once for a silence that never was.
      a_ulNewTimes[i] = ulNow;
    }
  }
  s.bFirstBuild = 0;
  std::memcpy(s.a_ucPlayerIds, a_ucNewIds, sizeof a_ucNewIds);
  std::memcpy(s.a_ulLastMessage, a_ulNewTimes, sizeof a_ulNewTimes);
  std::memcpy(s.a_lReady, a_lNewReady, sizeof a_lNewReady);
  std::memcpy(s.a_lLatency, a_lNewLatency, sizeof a_lNewLatency);
  for (int32_t i = 0; i < C_lMultiNbSlots; ++i)
    MULTI_fn_vLog("Player %d, Last msg %d", s.a_ucPlayerIds[i], static_cast<int32_t>(s.a_ulLastMessage[i]));
}

// Reads the published session data into this machine's copy.
bool fn_bReadSessionData(stMultiSessionData *p_stData) {
  uint8_t a_uc[255] = {};
  uint8_t ucLength = sizeof a_uc;
  if (NetLib_fn_ucGetSessionData(&ucLength, a_uc) != NetLib_C_ucOk) return false;
  // Mend: data shorter than the session data is not the game's.
  if (ucLength < sizeof(stMultiSessionData)) return false;
  std::memcpy(p_stData, a_uc, sizeof *p_stData);
  p_stData->szName[C_lMultiNameSize - 1] = '\0';
  return true;
}

// The session joined or created: the flags every machine in a session has.
void fn_vEnterSession() {
  S().uwNetworkState = C_uwNetStateLobby;
  g_bInNetworkSession = 1;
  g_ucNetworkGame = 1;
  g_ucRaceMode.fetch_or(4);
}

} // namespace

void MULTI_fn_vInstallSessionCallbacks() {
  NetLib_fn_vSetSessionFilterCallback(MULTI_fn_ucAcceptSession);
  NetLib_fn_vSetJoinRequestCallback(MULTI_fn_ucAcceptPlayer);
  NetLib_fn_vSetPlayerLeftCallback(MULTI_fn_vOnPlayerLeft);
  NetLib_fn_vSetConnectionTimeout(C_ulMultiConnectionTimeout);
}

void MULTI_fn_vBuildPlayerIdTable() { fn_vBuildTable(C_ucMultiNoId); }

// ---- callbacks ----

namespace {
// True the first time a session (lId, or -1 when unreadable) is refused for a reason.
bool fn_bFirstRefusal(int32_t lId, uint8_t ucReason) {
  uint8_t &ucLogged = g_stMultiSession.a_ucRefusalLogged[lId < 0 ? 256 : lId & 255];
  const bool bFirst = ucLogged != ucReason;
  ucLogged = ucReason;
  return bFirst;
}
} // namespace

uint8_t MULTI_fn_ucAcceptSession(stNetLibSession *p_stSession) {
  if (p_stSession == nullptr || p_stSession->p_ucSessionData == nullptr ||
      p_stSession->ucSessionDataLength < sizeof(stMultiSessionData)) {
    if (fn_bFirstRefusal(-1, 1)) MULTI_fn_vLog("Session refused, bad session");
    return NetLib_C_ucNo;
  }
  stMultiSessionData stData;
  std::memcpy(&stData, p_stSession->p_ucSessionData, sizeof stData);
  const int32_t lId = p_stSession->ucSessionId;
  if (std::memcmp(stData.szTag, C_szMultiSessionTag, sizeof stData.szTag) != 0) {
    if (fn_bFirstRefusal(lId, 2)) MULTI_fn_vLog("Session  %d refused, not an Z9 session", lId);
    return NetLib_C_ucNo;
  }
  if (stData.ucOpen != 1) {
    if (fn_bFirstRefusal(lId, 3)) MULTI_fn_vLog("Session %d refused, session not open", lId);
    return NetLib_C_ucNo;
  }
  // Mend: room is counted as the joining machine's check counts it, against the
  // session's own limit (8 when none was chosen), so the two agree; and a session whose
  // machines already fill the player table is full.
  const int32_t lLocal = g_stMultiPages.bSplitScreen ? 2 : 1;
  const int32_t lLimit = stData.ucMaxPlayers != 0 ? stData.ucMaxPlayers : C_lMultiNbSlots;
  if (stData.ucNbHumans + lLocal > lLimit || p_stSession->uwNbPlayers >= C_lMultiNbSlots) {
    if (fn_bFirstRefusal(lId, 4)) MULTI_fn_vLog("Session %d refused, too many players", lId);
    return NetLib_C_ucNo;
  }
  bool bMaster = false;
  for (uint16_t i = 0; p_stSession->a_stPlayers != nullptr && i < p_stSession->uwNbPlayers; ++i) {
    const stNetLibPlayer &st = p_stSession->a_stPlayers[i];
    if (st.p_ucUserData != nullptr && st.ucUserDataLength > 0 && st.ucId == stData.ucMasterId) bMaster = true;
  }
  if (!bMaster) {
    if (fn_bFirstRefusal(lId, 5)) MULTI_fn_vLog("Session %d refused, no master", lId);
    return NetLib_C_ucNo;
  }
  fn_bFirstRefusal(lId, 0);
  return NetLib_C_ucYes;
}

uint8_t MULTI_fn_ucAcceptPlayer(stNetLibPlayer *p_stJoiner, uint32_t *p_ulReason) {
  stMultiSessionData stData{};
  const bool bData = fn_bReadSessionData(&stData);
  const uint8_t ucId = p_stJoiner != nullptr ? p_stJoiner->ucId : C_ucMultiNoId;
  // Mend: a description shorter than a machine description, or session data that cannot
  // be read, is refused like a missing description.
  if (p_stJoiner == nullptr || p_stJoiner->p_ucUserData == nullptr ||
      p_stJoiner->ucUserDataLength < sizeof(stMultiMachineDesc) || !bData || stData.ucOpen == 2) {
    if (p_ulReason) *p_ulReason = 1;
    MULTI_fn_vLog("Player %d refused.", ucId);
    return NetLib_C_ucNo;
  }
  const int32_t lLimit = stData.ucMaxPlayers != 0 ? stData.ucMaxPlayers : C_lMultiNbSlots;
  const uint8_t ucExtra = p_stJoiner->p_ucUserData[offsetof(stMultiMachineDesc, ucExtraPlayer)];
  // Mend: an extra-player byte other than 0 or 1 is not a machine, and a full table has
  // no slot for one more.
  if (ucExtra > 1 || ucExtra + stData.ucNbHumans + 1 > lLimit || NetLib_fn_uwGetNumberOfPlayers() >= C_lMultiNbSlots) {
    if (p_ulReason) *p_ulReason = 2;
    MULTI_fn_vLog("Player %d refused.", ucId);
    return NetLib_C_ucNo;
  }
  MULTI_fn_vLog("Player %d try to join the session", ucId);
  S().ucLastJoiner = ucId;
  return NetLib_C_ucYes;
}

void MULTI_fn_vOnPlayerLeft(uint8_t ucPlayerId) {
  MULTI_fn_vLog("----> Player %d leave the session", ucPlayerId);
  if (ucPlayerId == S().ucMasterId) MULTI_fn_vElectNewMaster();
  fn_vBuildTable(ucPlayerId);
  MULTI_fn_vRebuildMachines();
}

void MULTI_fn_vElectNewMaster() {
  stMultiSession &s = S();
  int32_t n = NetLib_fn_uwGetNumberOfPlayers();
  if (n > C_lMultiNbSlots) n = C_lMultiNbSlots;
  int32_t lOld = -1;
  for (int32_t i = 0; i < n; ++i)
    if (s.a_ucPlayerIds[i] == s.ucMasterId) lOld = i;
  if (lOld < 0) return;
  const bool bLast = lOld + 1 >= n || s.a_ucPlayerIds[lOld + 1] == C_ucMultiNoId;
  s.ucMasterId = bLast ? s.a_ucPlayerIds[0] : s.a_ucPlayerIds[lOld + 1];
  MULTI_fn_vLog("The new master is %d", s.ucMasterId);
  if (!MULTI_fn_bIsMaster()) return;
  stMultiPages &p = g_stMultiPages;
  if (p.p_stSave) Menu_fn_vActivateObject(p.p_stSave, 1);
  if (p.p_stLoad) Menu_fn_vActivateObject(p.p_stLoad, 1);
  if (p.p_stDisconnect) Menu_fn_vActivateObject(p.p_stDisconnect, 1);
  if (p.p_stChangeMaster) Menu_fn_vSetAreaActive(p.p_stChangeMaster, 1);
  // Mend: the new master names itself in the session data, or the others would take the
  // departed master back from it on their next poll.
  s.stSessionData.ucMasterId = s.ucMasterId;
  MULTI_fn_vSendSessionSettings();
}

// ---- create, list, join, leave ----

bool MULTI_fn_bCreateSession(const char *szName) {
  stMultiSession &s = S();
  const int32_t lLocal = g_stMultiPages.bSplitScreen ? 2 : 1;
  stMultiSessionData stData{};
  std::memcpy(stData.szTag, C_szMultiSessionTag, sizeof stData.szTag);
  std::snprintf(stData.szName, sizeof stData.szName, "%s", szName != nullptr ? szName : "");
  stData.ucOpen = 1;
  stData.ucNbHumans = static_cast<uint8_t>(lLocal);
  stData.ucCircuitId = C_ucMultiNoId;
  bool bOk = NetLib_fn_ucSetSessionData(sizeof stData, &stData, 1) == NetLib_C_ucOk;
  stData.ucMasterId = fn_ucLocalId();
  MULTI_fn_vPackSettings(&stData);
  stData.ucNbHumans = static_cast<uint8_t>(lLocal);
  bOk = bOk && NetLib_fn_ucSetSessionData(sizeof stData, &stData, 1) == NetLib_C_ucOk;
  stMultiMachineDesc stDesc;
  MULTI_fn_vFillLocalDescription(&stDesc);
  for (char *sz : {stDesc.szName1, stDesc.szName2})
    std::snprintf(sz, C_lMultiNameSize, "%s", C_szMultiDefaultPlayerName);
  if (lLocal == 1) stDesc.szName2[0] = '\0';
  bOk = bOk && NetLib_fn_ucSetLocalPlayerData(sizeof stDesc, &stDesc, 0) == NetLib_C_ucOk;
  if (!bOk) {
    MULTI_fn_vLog("Echec creation session");
    return false;
  }
  NetLib_fn_vSetSessionOpen(1);
  s.stSessionData = stData;
  s.ucMasterId = fn_ucLocalId();
  fn_vEmptyTable();
  s.a_ucPlayerIds[0] = fn_ucLocalId();
  s.a_ulLastMessage[0] = MULTI_fn_ulNow();
  s.bFirstBuild = 0;
  fn_vEnterSession();
  MULTI_fn_vLog("Creation session OK with ID %d", fn_ucLocalId());
  g_lNbHumans = lLocal;
  MULTI_fn_vRebuildMachines();
  MULTI_fn_vSetDefaultLocalPlayers();
  MULTI_fn_vSendLocalDescription();
  return true;
}

uint16_t MULTI_fn_uwGetSessionList() {
  stMultiSession &s = S();
  NetLib_fn_vPoll();
  uint16_t uwCount = 0;
  stNetLibSession *a_st = nullptr;
  NetLib_fn_ucGetSessionList(&uwCount, &a_st);
  s.uwNbListedSessions = 0;
  if (a_st == nullptr) return 0;
  // The sessions with an id, at most 8, each at the place its id takes among them.
  stNetLibSession *a_p_st[C_lMultiNbListedSessions];
  uint16_t n = 0;
  for (uint16_t i = 0; i < uwCount && n < C_lMultiNbListedSessions; ++i)
    if (a_st[i].ucSessionId != C_ucMultiNoId) a_p_st[n++] = &a_st[i];
  for (uint16_t i = 0; i < n; ++i) {
    uint16_t uwAt = 0;
    for (uint16_t j = 0; j < n; ++j)
      if (a_p_st[j]->ucSessionId < a_p_st[i]->ucSessionId ||
          (a_p_st[j]->ucSessionId == a_p_st[i]->ucSessionId && j < i))
        ++uwAt;
    stMultiListedSession &e = s.a_stSessionList[uwAt];
    e = stMultiListedSession{};
    e.ucSessionId = a_p_st[i]->ucSessionId;
    e.ucNbPlayers = static_cast<uint8_t>(a_p_st[i]->uwNbPlayers);
    if (a_p_st[i]->p_ucSessionData != nullptr && a_p_st[i]->ucSessionDataLength >= sizeof(stMultiSessionData)) {
      stMultiSessionData stData;
      std::memcpy(&stData, a_p_st[i]->p_ucSessionData, sizeof stData);
      std::snprintf(e.szName, sizeof e.szName, "%.*s", C_lMultiNameSize - 1, stData.szName);
      e.ucNbHumans = stData.ucNbHumans;
      e.ucMaxPlayers = stData.ucMaxPlayers;
    }
  }
  s.uwNbListedSessions = n;
  return n;
}

bool MULTI_fn_bJoinSession(uint16_t uwIndex) {
  stMultiSession &s = S();
  // Mend: an entry the list does not hold cannot be joined.
  if (uwIndex >= s.uwNbListedSessions) {
    MULTI_fn_vLog("Join session failed");
    return false;
  }
  stMultiMachineDesc stDesc;
  MULTI_fn_vFillLocalDescription(&stDesc);
  for (char *sz : {stDesc.szName1, stDesc.szName2})
    std::snprintf(sz, C_lMultiNameSize, "%s", C_szMultiDefaultPlayerName);
  if (!g_stMultiPages.bSplitScreen) stDesc.szName2[0] = '\0';
  stDesc.a_ucReserved42[0] = stDesc.a_ucReserved42[1] = 0;
  NetLib_fn_ucSetLocalPlayerData(sizeof stDesc, &stDesc, 0);
  const uint8_t ucSessionId = s.a_stSessionList[uwIndex].ucSessionId;
  stNetLibJoinDesc stJoin{C_ulMultiJoinTimeout, ucSessionId, 0};
  const uint8_t ucStatus = NetLib_fn_ucJoinSession(&stJoin);
  if (ucStatus != NetLib_C_ucOk) {
    MULTI_fn_vLog("Connexion failed error code %d", ucStatus);
    NetLib_fn_ucSetLocalPlayerData(0, nullptr, 0);
    NetLib_fn_vSetSessionOpen(1);
    MULTI_fn_vLog("Join session failed");
    return false;
  }
  stMultiSessionData stData{};
  s.ucMasterId = C_ucMultiNoId;
  if (fn_bReadSessionData(&stData)) {
    s.stSessionData = stData;
    s.ucMasterId = stData.ucMasterId;
  }
  s.bFirstBuild = 1;
  MULTI_fn_vBuildPlayerIdTable();
  fn_vEnterSession();
  MULTI_fn_vRebuildMachines();
  MULTI_fn_vSetDefaultLocalPlayers();
  MULTI_fn_vSendLocalDescription();
  s.ulLastSend = 0;
  MULTI_fn_vSendPresence();
  MULTI_fn_vLog("******** Session '%s' of ID %d: join OK with ID %d ********", stData.szName, ucSessionId,
                fn_ucLocalId());
  return true;
}

void MULTI_fn_vLeaveSession() {
  stMultiSession &s = S();
  if (s.uwNetworkState == C_uwNetStateNoSession) return;
  if (MULTI_fn_bIsMaster()) {
    NetLib_fn_ucDropAllPlayers();
    NetLib_fn_ucLeaveSession();
    NetLib_fn_ucSetSessionData(0, nullptr, 1);
  } else {
    NetLib_fn_ucLeaveSession();
  }
  g_bInNetworkSession = 0;
  g_ucNetworkGame = 0;
  // Mend: the network-race bit goes with the session, so the next race played alone is
  // not taken for a network race.
  g_ucRaceMode.fetch_and(static_cast<uint8_t>(~4u));
  s.bPlayersDispatched = 0;
  s.bSynchroReceived = 0;
  s.ucMasterId = C_ucMultiNoId;
  s.uwNetworkState = C_uwNetStateNoSession;
  fn_vEmptyTable();
  s.bFirstBuild = 1;
  s.bLinkOpen = 0;
  MULTI_fn_vLog("******** Leaving session ********");
}

// ---- eject, presence, silence ----

bool MULTI_fn_bEjectPlayer(uint8_t ucSlot, uint8_t bWarn) {
  stMultiSession &s = S();
  if (ucSlot >= C_lMultiNbSlots) return false;
  uint8_t ucId = s.a_ucPlayerIds[ucSlot];
  if (ucId == fn_ucLocalId()) ucId = ucSlot + 1 < C_lMultiNbSlots ? s.a_ucPlayerIds[ucSlot + 1] : C_ucMultiNoId;
  if (ucId == C_ucMultiNoId) return false;
  if (bWarn) {
    stNetMsg stMsg{};
    stMsg.ucType = MSG_DISCONNECT_WARNING;
    const bool bSent = MULTI_fn_bSendMessageTo(ucId, &stMsg, 0, 0);
    MULTI_fn_vPushOut();
    MULTI_fn_vLog(bSent ? "----> Disconnexion warning sent" : "!!!! Error while send disconnexion warning msg.");
  }
  if (NetLib_fn_ucEjectPlayer(ucId) != NetLib_C_ucOk) {
    MULTI_fn_vLog("!!!!!!!! Cannot eject player %d", ucId);
    return false;
  }
  MULTI_fn_vLog("-------> Eject player %d", ucId);
  if (ucId == s.ucMasterId) MULTI_fn_vElectNewMaster();
  MULTI_fn_vBuildPlayerIdTable();
  MULTI_fn_vRebuildMachines();
  return true;
}

void MULTI_fn_vSendPresence() {
  if (MULTI_fn_ulNow() - S().ulLastSend <= C_ulMultiPresenceMs) return;
  stNetMsg stMsg{};
  stMsg.ucType = MSG_PRESENCE;
  stMsg.a_ucData[0] = 0;
  if (!MULTI_fn_bBroadcastMessage(&stMsg, 1, 0)) MULTI_fn_vLog("!!!! Sending presence message failed");
}

void MULTI_fn_vCheckSilentPlayers() {
  stMultiSession &s = S();
  const uint8_t ucLocal = fn_ucLocalId();
  for (int32_t i = 0; i < C_lMultiNbSlots && s.a_ucPlayerIds[i] != C_ucMultiNoId;) {
    const uint8_t ucId = s.a_ucPlayerIds[i];
    if (ucId != ucLocal && MULTI_fn_ulNow() - s.a_ulLastMessage[i] > C_ulMultiSilenceMs) {
      MULTI_fn_vLog("Loose connexion with player %d", ucId);
      // The table was rebuilt without him: the same slot holds the next player.
      if (MULTI_fn_bEjectPlayer(static_cast<uint8_t>(i), 0) && s.a_ucPlayerIds[i] != ucId) continue;
      // Mend: a player the library no longer knows (it cannot eject him) leaves the
      // table too, rather than being tried again on every pass.
      MULTI_fn_vBuildPlayerIdTable();
      if (s.a_ucPlayerIds[i] != ucId) continue;
    }
    ++i;
  }
}

void MULTI_fn_vEnterRaceState() {
  stMultiSession &s = S();
  s.uwNetworkState = C_uwNetStateRacing;
  const uint32_t ulNow = MULTI_fn_ulNow();
  for (int32_t i = 0; i < C_lMultiNbSlots; ++i) s.a_ulLastMessage[i] = ulNow;
}

void MULTI_fn_vReturnToLobby() {
  stMultiSession &s = S();
  if (s.uwNetworkState != C_uwNetStateRacing) return;
  s.uwNetworkState = C_uwNetStateLobby;
  s.bPlayersDispatched = 0;
  s.bSynchroReceived = 0;
  std::memset(s.a_lReady, 0, sizeof s.a_lReady);
  const uint32_t ulNow = MULTI_fn_ulNow();
  for (int32_t i = 0; i < C_lMultiNbSlots; ++i) s.a_ulLastMessage[i] = ulNow;
}

// ---- the poll ----

namespace {

void fn_vReadAll() {
  uint8_t ucSender = C_ucMultiNoId;
  uint16_t uwLength = 0;
  while (MULTI_fn_bReadMessage(&ucSender, &g_stNetMsgReceived, &uwLength, 0))
    MULTI_fn_cDispatchMessage(&g_stNetMsgReceived, ucSender, uwLength);
}

void fn_vPollMenus() {
  stMultiSession &s = S();
  if (g_bInNetworkSession) {
    if (MULTI_fn_bPlayerSettingsChanged()) MULTI_fn_vSendLocalDescription();
    if (MULTI_fn_bIsMaster() && MULTI_fn_bSettingsChanged()) MULTI_fn_vSendSessionSettings();
    if (g_stMultiLobby.ulCountdownStart != 0) MULTI_fn_vUpdateCountdown();
    MULTI_fn_vSendPresence();
  }
  NetLib_fn_vPoll();
  if (!g_bInNetworkSession && s.uwNetworkState == C_uwNetStateSearching) {
    const uint32_t ulSince = MULTI_fn_ulNow() - s.ulDiscoveryRestart;
    if (ulSince > C_ulDiscoveryFetchMs && !s.bListFetched) {
      MULTI_fn_uwGetSessionList();
      s.bListFetched = 1;
    }
    if (ulSince > C_ulDiscoveryRestartMs) {
      NetLib_fn_ucStopSessionDiscovery();
      NetLib_fn_ucStartSessionDiscovery(C_lMultiNbListedSessions, s.ulQueryPeriod, C_ucMultiDiscoveryRestartQuery);
      s.ulDiscoveryRestart = MULTI_fn_ulNow();
      s.bListFetched = 0;
      MULTI_fn_vLog("open get active");
    }
  }
  if (s.bGoToLobbyPage) {
    stMultiPages &p = g_stMultiPages;
    stMenuObject *p_st = p.p_stOk18 ? p.p_stOk18 : (p.p_stSessionList ? p.p_stSessionList : p.p_stPlayerList);
    if (p_st != nullptr) Menu_fn_vGoTo(Menu_fn_lFindPageByName(C_szMultiConnectedPage), 0, p_st);
    else MULTI_fn_vLog("!!!!!!!! No valid object pointer");
    s.bGoToLobbyPage = 0;
  }
  if (g_bInNetworkSession && g_stMultiPages.p_stPlayerList != nullptr &&
      NetLib_fn_uwGetNumberOfPlayers() - 1 != g_stMultiLobby.lNbRemote) {
    MULTI_fn_vLog("----> Number of player in the session has change.");
    MULTI_fn_vBuildPlayerIdTable();
    MULTI_fn_vRebuildMachines();
    if (MULTI_fn_bIsMaster()) MULTI_fn_vSendSessionSettings();
  }
  // Mend: silent players are judged after the waiting messages are read (below), not
  // before: a machine that itself went unpolled for seconds (a page or a race loading)
  // finds the others' presence messages queued, and takes them as heard rather than
  // ejecting players who never stopped talking.
  // Mend: only a machine in a session takes the master and the settings from the session
  // data, and only a master who is in its table.
  if (!MULTI_fn_bIsMaster() && g_bInNetworkSession) {
    stMultiSessionData stData;
    if (fn_bReadSessionData(&stData)) {
      if (stData.ucMasterId != C_ucMultiNoId && MULTI_fn_ucGetPlayerSlot(stData.ucMasterId) != C_ucMultiNoId)
        s.ucMasterId = stData.ucMasterId;
      s.stSessionData = stData;
      if (MULTI_fn_bSettingsChanged()) {
        MULTI_fn_vLog("Mise a jour des settings");
        MULTI_fn_vApplySettings(&stData);
        MULTI_fn_vRefreshLobbyPage();
      }
    }
  }
  fn_vReadAll();
  MULTI_fn_vCheckSilentPlayers();
  MULTI_fn_vShowSessionsAndPlayers();
}

// A message of this machine's that carries car data.
uint8_t fn_ucIsCarData(const uint8_t *p_ucData, uint16_t uwLength) {
  const bool bCars = uwLength >= C_lNetMsgHeaderSize && p_ucData[offsetof(stNetMsg, ucType)] == MSG_CAR_DATA;
  return bCars ? NetLib_C_ucYes : NetLib_C_ucNo;
}

void fn_vPollRace() {
  stMultiSession &s = S();
  if (!g_bInNetworkSession) return;
  // Mend: a car-data message is built only once the one before it has left this machine's
  // send queue. A link slower than the cars' records (a 57,600-baud cable carries about
  // 15 messages of 11 cars a second, and the race offers up to 20) kept every message in
  // the queue: the queue grew to its limit, each record reached the other machine ever
  // later (ten seconds and more), and anything else sent had to wait behind them. Paced
  // by the link, the messages that go are whole and their records fresh; a fast link
  // empties the queue at every pump and changes nothing. A message that has waited a whole
  // second (a transport that no longer takes anything) no longer holds the next ones back.
  // The send queue is looked through only when a message is due.
  const uint32_t ulSince = MULTI_fn_ulNow() - s.ulLastCarData;
  if (ulSince > C_ulMultiCarDataMs && s.bPlayersDispatched &&
      (ulSince > C_ulCarDataStallMs || NetLib_fn_ulCountQueuedMessages(fn_ucIsCarData) == 0)) {
    stNetMsg stMsg{};
    uint16_t uwPayload = 0;
    NETCAR_fn_vPackCarMessage(reinterpret_cast<uint8_t *>(&stMsg), &uwPayload);
    // Mend: the message is stamped with the session time of the race frame that left the
    // cars where it has them (see NETCAR_fn_ulStateTime), not with the time of this pass.
    if (MULTI_fn_bBroadcastStampedMessage(&stMsg, uwPayload, NETCAR_fn_ulStateTime()))
      s.ulLastCarData = MULTI_fn_ulNow();
  }
  NetLib_fn_vPoll();
  // Mend: a race pass reads every message waiting, not one. The other machines send their
  // cars every 50 ms, so wherever a pass took longer (a loaded machine, a slow frame) one
  // read per pass left a queue that only grew, and the cars shown here ran on ever older
  // records, tens of metres behind where their machines had them.
  fn_vReadAll();
  // Mend: as in the menus, the message waiting is read before silence is judged.
  MULTI_fn_vCheckSilentPlayers();
}

} // namespace

uint8_t MULTI_fn_ucPollNetwork(uint8_t ucMode) {
  if (ucMode == C_ucMultiPollMenus) fn_vPollMenus();
  else if (ucMode == C_ucMultiPollRace) fn_vPollRace();
  return 0;
}
