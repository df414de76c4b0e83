// The lobby's functions of the menu function dictionary.
#include "net/multi_menu.h"

#include <cstdio>
#include <cstring>

#include "menus/game/menu_circuits.h"
#include "menus/menu_2d.h"
#include "menus/menu_functions.h"
#include "menus/menu_kinds.h"
#include "menus/menu_object.h"
#include "menus/menu_ops.h"
#include "menus/menu_remembered.h"
#include "menus/menu_services.h"
#include "net/multi_link.h"
#include "net/multi_lobby.h"
#include "net/multi_session.h"
#include "net/multi_state.h"
#include "net/netlib/netlib.h"
#include "race/race_circuits.h"
#include "race/roster.h"

namespace {

// File-scope storage, so the name is still there after SelectSession has handed its address to the
// text object.
char s_szSessionName[C_lMultiNameSize + 4];
// One row for the serial link and one for the modem. The rows must outlive the handlers, because
// MULTI_fn_vSetSelectedLineText stores the pointer it is given in the line or instance instead of
// copying the characters.
char s_szConnectedText[2][128];

// A checked downcast: null comes back for a null object and for an object of another kind, so
// callers test the result once and need no kind check of their own.
stMenuListBoxObject *fn_p_stList(stMenuObject *p_stObject) {
  return p_stObject != nullptr && p_stObject->eKind == eMenuKindListBox ? static_cast<stMenuListBoxObject *>(p_stObject)
                                                                        : nullptr;
}

void fn_vRemember(stMenuObject **pp_stSlot, stMenuObject *p_stObject) {
  Menu_fn_vRememberObject(pp_stSlot, p_stObject);
}

// Leaves the list empty with no chosen line.
void fn_vClearLines(stMenuObject *p_stObject) {
  stMenuListBoxObject *p_stList = fn_p_stList(p_stObject);
  if (p_stList == nullptr) return;
  // Lines go from the last to the first. A negative result from the removal ends the loop, since
  // the count might then not fall and the loop would not end.
  while (p_stList->lNbLines > 0 && Menu_fn_lRemoveListLine(p_stList, p_stList->lNbLines - 1) >= 0) {}
  p_stList->lCurrent = -1;
  Menu_fn_vUpdateListShownCount(p_stList);
}

void fn_vAddLine(stMenuObject *p_stObject, const char *szKey, const char *szText) {
  stMenuListBoxObject *p_stList = fn_p_stList(p_stObject);
  if (p_stList == nullptr) return;
  stMenuListLine *p_stLine = Menu_fn_p_stCreateListLine(nullptr, p_stList, szKey, szText, 0);
  // The current line count as the position puts the new line at the end, so lines appear in the
  // order of the calls.
  Menu_fn_vInsertListLine(p_stList, p_stLine, p_stList->lNbLines);
  Menu_fn_vUpdateListShownCount(p_stList);
}

// The value an object holds: a value object's value, an instance object's current
// instance, a toggle's chosen state; 0 for the others.
int32_t fn_lObjectValue(const stMenuObject *p_stObject) {
  // The object is read without a null check, so callers test it first. Connect uses the result
  // just as zero or not zero.
  switch (p_stObject->eKind) {
  case eMenuKindStValue: return static_cast<int32_t>(static_cast<const stMenuStaticValueObject *>(p_stObject)->fValue);
  case eMenuKindInstStObject:
  case eMenuKindInstStValue: return static_cast<const stMenuInstanceObject *>(p_stObject)->lCurrent;
  case eMenuKindRadio: return static_cast<const stMenuRadioObject *>(p_stObject)->bValidated;
  case eMenuKindTab: return static_cast<const stMenuTabObject *>(p_stObject)->bValidated;
  case eMenuKindCheck: return static_cast<const stMenuCheckObject *>(p_stObject)->bValidated;
  default: return 0;
  }
}

bool fn_bOnPage(const char *szPage) {
  if (g_p_stMenuCurrentPage == nullptr) return false;
  const int32_t lPage = Menu_fn_lFindPageByName(szPage);
  // The -1 test keeps a failed name lookup from matching a current page whose id happens to be -1.
  return lPage != -1 && g_p_stMenuCurrentPage->lPageId == lPage;
}

void fn_vSelectLink(uint8_t ucKind, const char *szPage) {
  // The GO button of page 15 must have been remembered by GetOK15GoButton. Without it neither the
  // link kind nor the target changes, so the two cannot disagree.
  if (g_stMultiPages.p_stGo15 == nullptr) return;
  g_stMultiPages.ucLinkKind = ucKind;
  Menu_fn_vSetGoToTarget(g_stMultiPages.p_stGo15, Menu_fn_lFindPageByName(szPage));
}

void fn_vStopSearch() {
  MULTI_fn_vInitNetwork();
  NetLib_fn_ucStopSessionDiscovery();
  MULTI_fn_vLog("Stop get active session.");
}

// The remote split-screen buttons of the serial and modem pages show the first remote
// machine's choice and cannot be changed.
void fn_vShowRemoteTwoPlayers() {
  // Both objects get the same state from remote record 0. One that is absent from the area is
  // skipped and the other is still set.
  for (int32_t lId : {C_lMultiRemoteTwoPlayersObject1, C_lMultiRemoteTwoPlayersObject2}) {
    stMenuObject *p_st = Menu_fn_p_stFindObject(lId, C_lMultiConnectedArea);
    if (p_st == nullptr) continue;
    Menu_fn_vActivateObject(p_st, 0);
    Menu_fn_vValidateObject(p_st, g_stMultiLobby.a_stRemote[0].bTwoPlayers ? 1 : 0);
  }
}

void fn_vShowDescription(int32_t lObjectId, int32_t lAreaId, char *szText) {
  // The text is written before the line is pointed at it. Which buffer gets written depends on
  // ucLinkKind, not on szText, so the caller's buffer has to be the one of the current link kind.
  MULTI_fn_vWriteSessionDescription();
  MULTI_fn_vSetSelectedLineText(Menu_fn_p_stFindObject(lObjectId, lAreaId), szText);
}

// After a cable or modem connection: the list's chosen line with MASTER or SLAVE.
void fn_vShowConnected(stMenuObject *p_stList, int32_t lObjectId, const char *szFormat, char *szBuffer,
                       int32_t lShowArea, int32_t lHideArea) {
  // With no chosen line the state text stays as it was, but the two areas are still switched
  // below.
  const char *szLine = MULTI_fn_szCurrentLineText(p_stList);
  if (szLine != nullptr) {
    // The limit is the size of one s_szConnectedText row, so szBuffer must have at least that much
    // room. With the format "%s  %s", the line "COM2" on the master gives "COM2  MASTER".
    std::snprintf(szBuffer, sizeof s_szConnectedText[0], szFormat, szLine, g_stMultiPages.bMaster ? "MASTER" : "SLAVE");
    MULTI_fn_vSetSelectedLineText(Menu_fn_p_stFindObject(lObjectId, C_lMultiSerialArea), szBuffer);
  }
  Menu_fn_vSetAreaActive(Menu_fn_p_stFindArea(lShowArea), 1);
  Menu_fn_vSetAreaActive(Menu_fn_p_stFindArea(lHideArea), 0);
}

void fn_vSplitScreen(uint8_t bOn) {
  // The flag comes first because the local description is made from it. The session text comes
  // last because it reads the lobby's count of humans, which should be the one left by the
  // rebuild.
  g_stMultiPages.bSplitScreen = bOn;
  MULTI_fn_vRebuildMachines();
  MULTI_fn_vSendLocalDescription();
  MULTI_fn_vWriteSessionDescription();
}

void fn_vMasterOnly(stMenuObject *p_stObject) {
  // This can deactivate an object but does not activate one again, so a machine that becomes
  // master later needs another step to get the object back.
  if (!MULTI_fn_bIsMaster()) Menu_fn_vActivateObject(p_stObject, 0);
}

// A line a list should hold.
struct stShownLine {
  // Twelve bytes hold any 32-bit number in decimal: "-2147483648" is 11 characters plus the
  // terminator.
  char szKey[12];
  char szText[C_lMultiNameSize];
};

bool fn_bListHolds(const stMenuListBoxObject *p_stList, const stShownLine *a_st, int32_t lCount) {
  // A list without a line array counts as empty, so it matches a wanted count of 0 and is not
  // rebuilt.
  const int32_t lHeld = p_stList->a_p_stLine != nullptr ? p_stList->lNbLines : 0;
  if (lHeld != lCount) return false;
  for (int32_t i = 0; i < lCount; ++i) {
    const stMenuListLine *p_st = p_stList->a_p_stLine[i];
    // Order counts as well as content, because line i is compared with entry i. A missing line or
    // a line without text counts as a difference and leads to a refill.
    if (p_st == nullptr || p_st->szText == nullptr || std::strcmp(p_st->szKey, a_st[i].szKey) != 0 ||
        std::strcmp(p_st->szText, a_st[i].szText) != 0)
      return false;
  }
  return true;
}

// Fills the list with the lines unless it holds them already; the chosen line stays on its
// key (none when its key is gone). The trace names the lines the list holds afterwards.
void fn_vShowLines(stMenuObject *p_stObject, const char *szWhat, const stShownLine *a_st, int32_t lCount) {
  stMenuListBoxObject *p_stList = fn_p_stList(p_stObject);
  // Returning when nothing changed keeps repeated calls from rebuilding the list and from writing
  // the same trace again.
  if (p_stList == nullptr || fn_bListHolds(p_stList, a_st, lCount)) return;
  char szChosen[sizeof a_st[0].szKey] = {};
  const bool bChosen = p_stList->lCurrent >= 0 && p_stList->lCurrent < p_stList->lNbLines &&
                       p_stList->a_p_stLine != nullptr && p_stList->a_p_stLine[p_stList->lCurrent] != nullptr;
  // The key is copied out before the lines are cleared, since the line that holds it is removed
  // with them. The precision keeps at most 11 characters, which leaves room for the terminator.
  if (bChosen)
    std::snprintf(szChosen, sizeof szChosen, "%.*s", static_cast<int>(sizeof szChosen - 1),
                  p_stList->a_p_stLine[p_stList->lCurrent]->szKey);
  fn_vClearLines(p_stObject);
  int32_t lChosen = -1;
  for (int32_t i = 0; i < lCount; ++i) {
    fn_vAddLine(p_stObject, a_st[i].szKey, a_st[i].szText);
    if (bChosen && std::strcmp(a_st[i].szKey, szChosen) == 0) lChosen = i;
  }
  Menu_fn_vSelectListLine(p_stList, lChosen);
  // Each line needs its key, its text and up to three separator characters; the extra 32 bytes are
  // for the heading.
  char szTrace[C_lMultiNbSlots * (sizeof(stShownLine) + 3) + 32];
  int32_t lAt = std::snprintf(szTrace, sizeof szTrace, "%s list:", szWhat);
  // snprintf returns the length it wanted to write, so after a cut text lAt can lie beyond the
  // buffer. The test on lAt stops the loop before the remaining size is computed as a wrapped,
  // huge number.
  for (int32_t i = 0; i < p_stList->lNbLines && lAt > 0 && lAt < static_cast<int32_t>(sizeof szTrace); ++i) {
    const stMenuListLine *p_st = p_stList->a_p_stLine[i];
    lAt += std::snprintf(szTrace + lAt, sizeof szTrace - static_cast<size_t>(lAt), "%s %.*s %.*s", i > 0 ? "," : "",
                         static_cast<int>(sizeof p_st->szKey), p_st->szKey, C_lMultiNameSize - 1,
                         p_st->szText != nullptr ? p_st->szText : "");
  }
  MULTI_fn_vLog("%s", szTrace);
}

} // namespace

// ---- helpers ----

void MULTI_fn_vShowSessionsAndPlayers() {
  const stMultiSession &s = g_stMultiSession;
  // One array serves both lists, so it has the larger of the two limits. The two blocks below ask
  // for opposite values of g_bInNetworkSession, so a call fills one list at most.
  stShownLine a_st[C_lMultiNbSlots > C_lMultiNbListedSessions ? C_lMultiNbSlots : C_lMultiNbListedSessions] = {};
  // Sessions are listed just while the state is searching. RequestJoin sets that state and
  // RequestCreate takes it away, which freezes the list as it is.
  if (g_stMultiPages.p_stSessionList != nullptr && !g_bInNetworkSession && s.uwNetworkState == C_uwNetStateSearching) {
    const int32_t lCount =
        s.uwNbListedSessions < C_lMultiNbListedSessions ? s.uwNbListedSessions : C_lMultiNbListedSessions;
    for (int32_t i = 0; i < lCount; ++i) {
      // The session id is the key, so a chosen session stays chosen when others appear or vanish
      // before it.
      std::snprintf(a_st[i].szKey, sizeof a_st[i].szKey, "%d", static_cast<int>(s.a_stSessionList[i].ucSessionId));
      std::snprintf(a_st[i].szText, sizeof a_st[i].szText, "%.*s", C_lMultiNameSize - 1, s.a_stSessionList[i].szName);
    }
    fn_vShowLines(g_stMultiPages.p_stSessionList, "Session", a_st, lCount);
  }
  if (g_stMultiPages.p_stPlayerList != nullptr && g_bInNetworkSession) {
    int32_t lCount = 0;
    // The id table is read up to the first free entry, so line i of the list stands for slot i.
    // DisconnectPlayer depends on this when it passes the line number on.
    for (; lCount < C_lMultiNbSlots && s.a_ucPlayerIds[lCount] != C_ucMultiNoId; ++lCount) {
      const uint8_t ucId = s.a_ucPlayerIds[lCount];
      stShownLine &st = a_st[lCount];
      std::snprintf(st.szKey, sizeof st.szKey, "%d", static_cast<int>(ucId));
      // Receives the second name because the call wants a buffer for it. It is not shown: a
      // split-screen machine has one line, under its first player's name.
      char szSecond[C_lMultiNameSize];
      // The local name comes straight from the lobby's own description. For another machine whose
      // description cannot be read the text is emptied, but the line stays, so that lines and
      // slots keep matching.
      if (ucId == NetLib_fn_ucGetLocalPlayerId())
        std::snprintf(st.szText, sizeof st.szText, "%.*s", C_lMultiNameSize - 1, g_stMultiLobby.stLocalDesc.szName1);
      else if (MULTI_fn_lGetMachinePlayerNames(ucId, st.szText, szSecond) == 0) st.szText[0] = '\0';
    }
    fn_vShowLines(g_stMultiPages.p_stPlayerList, "Player", a_st, lCount);
  }
}

void MULTI_fn_vWriteSessionDescription() {
  const int32_t lHumans = g_stMultiLobby.lNbHumans;
  const bool bSerial = g_stMultiPages.ucLinkKind == C_ucLinkSerial;
  // Any link kind other than serial writes the modem text.
  char *szOut = bSerial ? g_stMultiPages.szSerialDesc : g_stMultiPages.szModemDesc;
  // Zero and one take the singular: 1 human on a modem gives "1 JOUEUR MODEM", 3 on the serial
  // link give "3 JOUEURS LINK".
  std::snprintf(szOut, C_lMultiDescTextSize, lHumans <= 1 ? "%d JOUEUR %s" : "%d JOUEURS %s", static_cast<int>(lHumans),
                bSerial ? "LINK" : "MODEM");
}

void MULTI_fn_vSetSelectedLineText(stMenuObject *p_stObject, char *szText) {
  // szText is kept by address, so it must stay valid for as long as the object may show it. A list
  // without a chosen line is left untouched.
  if (p_stObject == nullptr) return;
  if (stMenuListBoxObject *p_stList = fn_p_stList(p_stObject)) {
    if (p_stList->lCurrent < 0 || p_stList->lCurrent >= p_stList->lNbLines) return;
    stMenuListLine *p_stLine = p_stList->a_p_stLine[p_stList->lCurrent];
    if (p_stLine == nullptr) return;
    p_stLine->szText = szText;
    // The line's 2D text holds its own string, so it is set along with szText; otherwise the two
    // could differ.
    if (p_stLine->stText.p_st2D != nullptr) Menu_fn_vSetTextString(p_stLine->stText.p_st2D, szText);
    return;
  }
  if (p_stObject->eKind == eMenuKindInstStObject || p_stObject->eKind == eMenuKindInstStValue) {
    auto *p_st = static_cast<stMenuInstanceObject *>(p_stObject);
    // An instance object gets the text in its current instance and then, by falling through, in
    // the object itself as well. An index out of range skips just the first of these.
    if (p_st->lCurrent >= 0 && p_st->lCurrent < p_st->lNbInstances && p_st->a_p_stInstance[p_st->lCurrent] != nullptr)
      p_st->a_p_stInstance[p_st->lCurrent]->szText = szText;
  }
  Menu_fn_szSetObjectText(p_stObject, szText);
}

const char *MULTI_fn_szCurrentLineText(const stMenuObject *p_stObject) {
  // The result points into the line itself, so it is to be used or copied before the list is
  // changed. Null covers a missing object, another kind, no chosen line and a line without text.
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindListBox) return nullptr;
  const auto *p_stList = static_cast<const stMenuListBoxObject *>(p_stObject);
  if (p_stList->lCurrent < 0 || p_stList->lCurrent >= p_stList->lNbLines) return nullptr;
  const stMenuListLine *p_stLine = p_stList->a_p_stLine[p_stList->lCurrent];
  return p_stLine != nullptr && p_stLine->szText != nullptr ? p_stLine->szText : nullptr;
}

// ---- the main menu and page 15 (the link kind) ----

void GetMultiplayer(stMenuObject *p_stObject) { Menu_fn_vActivateObject(p_stObject, 0); }
void SetMultiplayer(stMenuObject *) {}

void SelectLink(stMenuObject *) { fn_vSelectLink(C_ucLinkSerial, "Page16.scp"); }
// Split screen leads straight to the lobby page, while the other three kinds lead to a page for
// their link first.
void SelectSplitt(stMenuObject *) { fn_vSelectLink(C_ucLinkSplitScreen, C_szMultiLobbyPage); }
void SelectModem(stMenuObject *) { fn_vSelectLink(C_ucLinkModem, "Page17.scp"); }
void SelectNetwork(stMenuObject *) { fn_vSelectLink(C_ucLinkNetwork, C_szMultiNetworkPage); }

void GetOK15GoButton(stMenuObject *p_stObject) {
  fn_vRemember(&g_stMultiPages.p_stGo15, p_stObject);
  // Coming back to the link choice ends a running session, so a new link kind is not picked while
  // the old session is still up.
  if (g_bInNetworkSession) MULTI_fn_vLeaveSession();
}
// From here on fn_vSelectLink does nothing until the button is remembered again.
void SetOK15GoButton(stMenuObject *) { g_stMultiPages.p_stGo15 = nullptr; }

void GetModeMainMenu(stMenuObject *p_stObject) {
  if (g_bInNetworkSession) fn_vMasterOnly(p_stObject);
}

// ---- the serial and modem pages ----

void GetPortListBox(stMenuObject *p_stObject) {
  fn_vRemember(&g_stMultiPages.p_stPortList, p_stObject);
  // Emptied first, so that calling this again does not list the ports twice.
  fn_vClearLines(p_stObject);
  MULTI_fn_vInitNetwork();
  // Zeroed, so an entry the query does not fill in reads as an absent port.
  int32_t a_lPorts[MULTI_C_ucNbComPorts] = {};
  MULTI_fn_ulGetComPorts(a_lPorts);
  for (int32_t i = 0; i < MULTI_C_ucNbComPorts; ++i) {
    // Index i is port i + 1: a nonzero a_lPorts[1] adds the text "COM2" with the key "2". Absent
    // ports leave gaps in the keys, so a line's position is not its port number.
    if (!a_lPorts[i]) continue;
    MULTI_fn_vLog("COM %d Ok", static_cast<int>(i + 1));
    // The text names the port; the key is its number (1 is COM1).
    char szText[16], szKey[8];
    std::snprintf(szText, sizeof szText, "COM%d", static_cast<int>(i + 1));
    std::snprintf(szKey, sizeof szKey, "%d", static_cast<int>(i + 1));
    fn_vAddLine(p_stObject, szKey, szText);
  }
  fn_vShowDescription(C_lMultiSerialDescObject, C_lMultiSerialArea, g_stMultiPages.szSerialDesc);
  fn_vShowRemoteTwoPlayers();
}
void SetPortListBox(stMenuObject *) { g_stMultiPages.p_stPortList = nullptr; }

void GetModemListBox(stMenuObject *p_stObject) {
  fn_vRemember(&g_stMultiPages.p_stModemList, p_stObject);
  fn_vClearLines(p_stObject);
  MULTI_fn_vInitNetwork();
  constexpr uint8_t C_ucNbShownModems = 8;
  // One byte longer than a name field and zeroed, so a name that fills its whole field is still
  // terminated after the copy.
  char a_cNames[C_ucNbShownModems][MULTI_C_ulModemNameSize + 1] = {};
  char a_cBuffer[C_ucNbShownModems * MULTI_C_ulModemNameSize];
  const uint8_t ucCount = MULTI_fn_ucGetModemNames(a_cBuffer, MULTI_C_ulModemNameSize, C_ucNbShownModems);
  for (uint8_t i = 0; i < ucCount; ++i) {
    // The names come back as fixed-width fields placed end to end, so name i starts at i times the
    // field size.
    std::memcpy(a_cNames[i], a_cBuffer + i * MULTI_C_ulModemNameSize, MULTI_C_ulModemNameSize);
    char szKey[8];
    // The key is the modem's index counted from 0, unlike the port list, whose keys start at 1.
    std::snprintf(szKey, sizeof szKey, "%d", static_cast<int>(i));
    fn_vAddLine(p_stObject, szKey, a_cNames[i]);
  }
  fn_vShowDescription(C_lMultiModemDescObject, C_lMultiModemArea, g_stMultiPages.szModemDesc);
  fn_vShowRemoteTwoPlayers();
}
void SetModemListBox(stMenuObject *) { g_stMultiPages.p_stModemList = nullptr; }

// Reads no number: it marks this machine as master. ConnectLink and ConnectModem take the role
// from bMaster, so whichever of this and SetMasterNo ran last decides it.
void GetPhoneNumber(stMenuObject *) { g_stMultiPages.bMaster = 1; }
void SetMasterNo(stMenuObject *) { g_stMultiPages.bMaster = 0; }

void ConnectLink(stMenuObject *) {
  // A failed connection leaves the areas and the state text as they were, so the connect area can
  // be used again.
  if (!MULTI_fn_bConnect(g_stMultiPages.bMaster)) return;
  fn_vShowConnected(g_stMultiPages.p_stPortList, C_lMultiSerialStateObject, "%s  %s", s_szConnectedText[0],
                    C_lMultiConnectedArea, C_lMultiSerialConnectArea);
}

void ConnectModem(stMenuObject *) {
  if (!MULTI_fn_bConnect(g_stMultiPages.bMaster)) return;
  fn_vShowConnected(g_stMultiPages.p_stModemList, C_lMultiSerialStateObject, "%s : %s", s_szConnectedText[1],
                    C_lMultiConnectedArea, C_lMultiModemConnectArea);
}

void SetSplittScreenYes(stMenuObject *) { fn_vSplitScreen(1); }
void SetSplittScreenNo(stMenuObject *) { fn_vSplitScreen(0); }

// ---- the network page ----

void RequestCreate(stMenuObject *) {
  // This just notes the wish; the session itself is created in Connect.
  g_stMultiPages.ucRequest = C_ucRequestCreate;
  g_stMultiSession.uwNetworkState = C_uwNetStateNoSession;
  fn_vStopSearch();
}

void RequestJoin(stMenuObject *) {
  g_stMultiPages.ucRequest = C_ucRequestJoin;
  // The searching state is what lets MULTI_fn_vShowSessionsAndPlayers fill the session list.
  g_stMultiSession.uwNetworkState = C_uwNetStateSearching;
  MULTI_fn_bInitTransport();
  NetLib_fn_ucStartSessionDiscovery(C_uwMultiNbSessionsSearched, g_stMultiSession.ulQueryPeriod,
                                    C_ucMultiDiscoveryQuery);
  MULTI_fn_vLog("Start get active session.");
}

void GetSessionListbox(stMenuObject *p_stObject) { fn_vRemember(&g_stMultiPages.p_stSessionList, p_stObject); }
void SetSessionListbox(stMenuObject *) { g_stMultiPages.p_stSessionList = nullptr; }

void SelectSession(stMenuObject *) {
  if (g_stMultiPages.p_stSessionList == nullptr) return;
  stMenuObject *p_stName = Menu_fn_p_stFindObject(C_lMultiSessionNameObject, C_lMultiSessionNameArea);
  if (p_stName == nullptr) return;
  const char *szLine = MULTI_fn_szCurrentLineText(g_stMultiPages.p_stSessionList);
  // With no chosen session the name is set to an empty text, so an earlier choice does not stay on
  // show.
  std::snprintf(s_szSessionName, sizeof s_szSessionName, "%s", szLine != nullptr ? szLine : "");
  Menu_fn_szSetObjectText(p_stName, s_szSessionName);
}

void Connect(stMenuObject *) {
  if (!fn_bOnPage(C_szMultiNetworkPage)) return;
  if (g_stMultiPages.ucRequest == C_ucRequestCreate) {
    // The limit is stored before the session is created, so that the session data the
    // creation publishes carries it (a joiner checks its room against it).
    stMenuObject *p_stEight = Menu_fn_p_stFindObject(C_lMultiEightPlayersObject, C_lMultiEightPlayersArea);
    // Stays 0 when no limit object is set, or when the eight-players object exists with value 0,
    // which skips the search.
    uint8_t ucMax = 0;
    if (p_stEight == nullptr || fn_lObjectValue(p_stEight) != 0) {
      // Seven consecutive objects stand for limits of 2 to 8 players, and the first one set wins:
      // i = 3 gives 5.
      for (int32_t i = 0; i < 7; ++i) {
        stMenuObject *p_st = Menu_fn_p_stFindObject(C_lMultiMaxPlayersFirstObject + i, C_lMultiMaxPlayersArea);
        if (p_st != nullptr && fn_lObjectValue(p_st) != 0) {
          ucMax = static_cast<uint8_t>(2 + i);
          break;
        }
      }
    }
    g_stMultiPages.ucMaxPlayers = ucMax;
    if (!MULTI_fn_bConnect(1)) return;
  } else if (g_stMultiPages.ucRequest == C_ucRequestJoin) {
    // A failure returns before the search is stopped and the request cleared, so discovery goes on
    // and the player can try another session.
    if (!MULTI_fn_bConnect(0)) return;
  }
  fn_vStopSearch();
  g_stMultiPages.ucRequest = C_ucRequestNone;
  // Raises a flag and changes no page itself.
  g_stMultiSession.bGoToLobbyPage = 1;
}

void GetOK18(stMenuObject *p_stObject) {
  if (!fn_bOnPage(C_szMultiNetworkPage)) return;
  fn_vRemember(&g_stMultiPages.p_stOk18, p_stObject);
  // A request left from an earlier visit is dropped, so Connect does not act on it before the
  // player has chosen again.
  g_stMultiPages.ucRequest = C_ucRequestNone;
  if (g_bInNetworkSession) MULTI_fn_vLeaveSession();
}

void SetOK18(stMenuObject *) {
  if (!fn_bOnPage(C_szMultiNetworkPage)) return;
  // Leaving the page must end a discovery that RequestJoin started and that no successful Connect
  // has stopped.
  fn_vStopSearch();
  g_stMultiPages.p_stOk18 = nullptr;
  g_stMultiPages.p_stSessionList = nullptr;
  g_stMultiPages.ucRequest = C_ucRequestNone;
}

// ---- the lobby page ----

void GetPlayerListbox(stMenuObject *p_stObject) { fn_vRemember(&g_stMultiPages.p_stPlayerList, p_stObject); }
void SetPlayerListbox(stMenuObject *) { g_stMultiPages.p_stPlayerList = nullptr; }

void GetDisconnectPlayer(stMenuObject *p_stObject) {
  fn_vRemember(&g_stMultiPages.p_stDisconnect, p_stObject);
  fn_vMasterOnly(p_stObject);
}
void SetDisconnectPlayer(stMenuObject *) { g_stMultiPages.p_stDisconnect = nullptr; }

void DisconnectPlayer(stMenuObject *) {
  const stMenuListBoxObject *p_stList = fn_p_stList(g_stMultiPages.p_stPlayerList);
  if (p_stList == nullptr || p_stList->lNbLines <= 0) return;
  // A list without a chosen line names no player.
  if (p_stList->lCurrent < 0 || p_stList->lCurrent >= C_lMultiNbSlots) return;
  // Passes the line's position and not the id in its key, which works because the player list is
  // filled in slot order.
  MULTI_fn_bEjectPlayer(static_cast<uint8_t>(p_stList->lCurrent), 1);
}

void SetOK(stMenuObject *) {
  // Mend: a session whose race has no circuit yet (one set up in training, where the master
  // never chose a circuit) takes the mode's default circuit, as the lobby page's refresh
  // does, before the grid is built; the race set-up had read the set-up file of a circuit
  // with an empty name and stopped the game. The master's next poll publishes the circuit.
  if (g_lNbRaceCircuits <= 0 || g_a_p_stRaceCircuits[0] == nullptr) fn_vBuildRaceCircuitList(false);
  fn_vBuildStartingGrid();
}

void GoLoading(stMenuObject *) {
  // In a session the press goes into the ready protocol; outside one it does nothing here.
  if (g_bInNetworkSession) MULTI_fn_vPressGo();
}

void GetChatButton(stMenuObject *p_stObject) {
  fn_vRemember(&g_stMultiPages.p_stChatButton, p_stObject);
  // Chat needs other machines, so its area is switched off outside a session.
  if (!g_bInNetworkSession) Menu_fn_vSetAreaActive(Menu_fn_p_stFindArea(C_lMultiChatArea), 0);
}
void SetChatButton(stMenuObject *) { g_stMultiPages.p_stChatButton = nullptr; }

void GetChangeMaster(stMenuObject *) {
  // The area is forgotten with the page like the remembered objects (the slot holds a
  // pointer all the same).
  Menu_fn_vRememberObject(reinterpret_cast<stMenuObject **>(&g_stMultiPages.p_stChangeMaster), nullptr);
  // Stored after the slot has been registered with null; the other way round, the registration
  // could wipe the area just found.
  g_stMultiPages.p_stChangeMaster = Menu_fn_p_stFindArea(C_lMultiChangeMasterArea);
  if (!g_bInNetworkSession || !MULTI_fn_bIsMaster()) Menu_fn_vSetAreaActive(g_stMultiPages.p_stChangeMaster, 0);
}
void SetChangeMaster(stMenuObject *) { g_stMultiPages.p_stChangeMaster = nullptr; }

void GetTextChrono(stMenuObject *p_stObject) {
  // Hidden at first, so the page does not open with a countdown on show.
  Menu_fn_vSetAreaActive(Menu_fn_p_stFindArea(C_lMultiCountdownArea), 0);
  fn_vRemember(&g_stMultiPages.p_stCountdownText, p_stObject);
}
void SetTextChrono(stMenuObject *) { g_stMultiPages.p_stCountdownText = nullptr; }

void GetSave(stMenuObject *p_stObject) {
  fn_vRemember(&g_stMultiPages.p_stSave, p_stObject);
  fn_vMasterOnly(p_stObject);
}
void SetSave(stMenuObject *) { g_stMultiPages.p_stSave = nullptr; }
void GetLoad(stMenuObject *p_stObject) {
  fn_vRemember(&g_stMultiPages.p_stLoad, p_stObject);
  // Like saving, loading is left to the master, whose race settings the other machines adopt.
  fn_vMasterOnly(p_stObject);
}
void SetLoad(stMenuObject *) { g_stMultiPages.p_stLoad = nullptr; }
