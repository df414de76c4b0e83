// Starting the session library, opening the chosen link and connecting from the lobby:
// the session code's calls into the link set-up.
#include <cstdio>
#include <cstring>

#include "core/logs.h"
#include "menus/menu_kinds.h"
#include "net/multi_lobby.h"
#include "net/multi_session.h"
#include "net/netlib/netlib.h"

namespace {

constexpr uint32_t C_ulSerialJoinMs = 4000;
constexpr uint32_t C_ulModemJoinMs = 10000;
constexpr uint32_t C_ulCableQueryMs = 100;
constexpr uint32_t C_ulIpxQueryMs = 400;

// The selected line of a list box object, -1 when none.
int32_t fn_lSelectedLine(stMenuObject *p_stObject, const char **p_szText = nullptr) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindListBox) return -1;
  auto *p_st = static_cast<stMenuListBoxObject *>(p_stObject);
  if (p_st->lCurrent < 0 || p_st->lCurrent >= p_st->lNbLines || p_st->a_p_stLine == nullptr ||
      p_st->a_p_stLine[p_st->lCurrent] == nullptr)
    return -1;
  if (p_szText) *p_szText = p_st->a_p_stLine[p_st->lCurrent]->szText;
  return p_st->lCurrent;
}

// Discovers sessions over the open cable or modem link and joins the first one found,
// until the link's join time has passed.
bool fn_bDiscoverAndJoin() {
  stMultiSession &s = g_stMultiSession;
  NetLib_fn_ucStartSessionDiscovery(C_lMultiNbListedSessions, s.ulQueryPeriod, C_ucMultiDiscoveryQuery);
  MULTI_fn_vLog("Start get active session.");
  const uint32_t ulStart = MULTI_fn_ulNow();
  bool bJoined = false;
  while (!bJoined && MULTI_fn_ulNow() - ulStart < s.ulJoinTime) {
    NetLib_fn_vPoll();
    if (MULTI_fn_uwGetSessionList() > 0) bJoined = MULTI_fn_bJoinSession(0);
  }
  NetLib_fn_ucStopSessionDiscovery();
  MULTI_fn_vLog("Stop get active session.");
  return bJoined;
}

} // namespace

uint8_t MULTI_fn_ucChosenComPort() {
  const char *szText = nullptr;
  int lPort = 0;
  // Mend: the port the player chose, not always COM2.
  if (fn_lSelectedLine(g_stMultiPages.p_stPortList, &szText) >= 0 && szText != nullptr &&
      std::sscanf(szText, "COM%d", &lPort) == 1 && lPort >= 1 && lPort <= 4)
    return static_cast<uint8_t>(lPort - 1);
  return 1;
}

uint16_t MULTI_fn_uwChosenSession() {
  const int32_t lLine = fn_lSelectedLine(g_stMultiPages.p_stSessionList);
  // Mend: the session the player selected, not always the first.
  return lLine >= 0 && lLine < g_stMultiSession.uwNbListedSessions ? static_cast<uint16_t>(lLine) : 0;
}

void MULTI_fn_vInitNetwork() {
  stMultiSession &s = g_stMultiSession;
  if (s.bNetLibUp) return;
  // Mend: closing the channel's file also switches the channel on; a channel nobody
  // switched on stays off.
  if (LOG_fn_bChannelEnabled(C_uwMultiLogChannel)) LOG_fn_vCloseChannel(C_uwMultiLogChannel);
  if (!MULTI_fn_bInitNetLib()) {
    MULTI_fn_vLog("!!!! Init NetLib failed");
    return;
  }
  MULTI_fn_vLog("Init NetLib OK");
  s.bNetLibUp = 1;
  std::memset(s.a_ucPlayerIds, C_ucMultiNoId, sizeof s.a_ucPlayerIds);
  MULTI_fn_vInstallSessionCallbacks();
}

bool MULTI_fn_bInitTransport() {
  stMultiSession &s = g_stMultiSession;
  const stMultiPages &p = g_stMultiPages;
  if (s.bLinkOpen) return true;
  MULTI_fn_vInitNetwork();
  bool bOk = false;
  switch (p.ucLinkKind) {
  case C_ucLinkSerial: {
    s.ulJoinTime = C_ulSerialJoinMs;
    s.ulQueryPeriod = C_ulCableQueryMs;
    if (p.p_stPortList == nullptr) {
      MULTI_fn_vLog("Bad listbox pointer");
      return false;
    }
    const uint8_t ucPort = MULTI_fn_ucChosenComPort();
    MULTI_fn_vLog("Try link connexion on port COM %d", ucPort + 1);
    bOk = MULTI_fn_bInitLinkPort(ucPort);
    MULTI_fn_vLog(bOk ? "Init link OK" : "!!!! Init link Failed");
    break;
  }
  case C_ucLinkModem:
    s.ulJoinTime = C_ulModemJoinMs;
    s.ulQueryPeriod = C_ulCableQueryMs;
    if (p.p_stModemList == nullptr) return false;
    bOk = MULTI_fn_bSelectModem(0);
    MULTI_fn_vLog(bOk ? "Init modem OK" : "!!!! Init modem Failed");
    s.bLinkOpen = bOk ? 1 : 0;
    return true;
  case C_ucLinkNetwork:
    s.ulQueryPeriod = C_ulIpxQueryMs;
    bOk = MULTI_fn_bInitIPXPort(C_uwMultiIpxSocket);
    MULTI_fn_vLog(bOk ? "Init IPX OK" : "!!!! Init IPX Failed");
    break;
  default: return true;
  }
  s.bLinkOpen = bOk ? 1 : 0;
  return bOk;
}

bool MULTI_fn_bConnect(uint8_t bCreate) {
  stMultiSession &s = g_stMultiSession;
  stMultiPages &p = g_stMultiPages;
  if (s.uwNetworkState == C_uwNetStateLobby) return false;
  // Mend: a link that cannot be opened connects nothing.
  if (!s.bLinkOpen && !MULTI_fn_bInitTransport()) return false;
  bool bOk = false;
  switch (p.ucLinkKind) {
  case C_ucLinkSerial:
    bOk = p.bMaster ? MULTI_fn_bCreateSession(C_szMultiDefaultPlayerName) : fn_bDiscoverAndJoin();
    break;
  case C_ucLinkModem:
    if (p.bMaster) {
      if (!MULTI_fn_bDialModem(p.szPhoneNumber)) {
        MULTI_fn_vLog("!!!! Failed calling phone number %s", p.szPhoneNumber);
        return false;
      }
      bOk = MULTI_fn_bCreateSession(C_szMultiDefaultPlayerName);
    } else {
      if (!MULTI_fn_bAnswerModem()) {
        MULTI_fn_vLog("!!! Modem answer Failed.");
        return false;
      }
      bOk = fn_bDiscoverAndJoin();
    }
    break;
  case C_ucLinkNetwork:
    if (bCreate) {
      bOk = MULTI_fn_bCreateSession(C_szMultiDefaultPlayerName);
    } else if (p.p_stSessionList != nullptr) {
      MULTI_fn_vLog("Session selection: %d", fn_lSelectedLine(p.p_stSessionList));
      bOk = MULTI_fn_bJoinSession(MULTI_fn_uwChosenSession());
    } else {
      MULTI_fn_vLog("!!!! Invalid pointer to session listbox");
    }
    break;
  default: return false;
  }
  if (bOk) MULTI_fn_vResetLobby();
  return bOk;
}
