// The game's network messages: session time, send, read and dispatch.
#include "net/multi_msg.h"

#include <cstring>

#include "menus/menu_ops.h"
#include "menus/menu_services.h"
#include "net/multi_lobby.h"
#include "net/multi_session.h"
#include "net/multi_state.h"
#include "net/net_cars.h"
#include "net/netlib/netlib.h"
#include "race/race_state.h"
#include "race/roster.h"

stNetMsg g_stNetMsgReceived;

namespace {

constexpr uint32_t C_ulPushOutMs = 50;
// The game's library runs on the millisecond clock: these are milliseconds.
constexpr uint32_t C_ulResendMs = 250;
constexpr uint32_t C_ulGiveUpMs = 20000;

// The shortest message of each type that can be acted on: a start date needs its 32-bit
// date, a pilot choice one pilot, a presence its one byte; the others need the header.
uint16_t fn_uwMinimumLength(uint8_t ucType) {
  switch (ucType) {
  case MSG_START: return C_lNetMsgHeaderSize + 4;
  case MSG_PILOT_CHOICE: return C_lNetMsgHeaderSize + 1;
  case MSG_PRESENCE: return C_lNetMsgHeaderSize + 1;
  default: return C_lNetMsgHeaderSize;
  }
}

// The message goes out stamped with the session time, or with *p_ulStamp when given.
bool fn_bSend(uint8_t ucDestination, stNetMsg *p_stMsg, uint16_t uwPayload, uint8_t ucClass,
              const uint32_t *p_ulStamp = nullptr, bool bUntilAcknowledged = false) {
  // Mend: a payload longer than a reader can take is not sent.
  if (p_stMsg == nullptr || uwPayload > C_lNetMsgMaxPayloadBytes) return false;
  p_stMsg->ulTime = p_ulStamp ? *p_ulStamp : MULTI_fn_ulGetSessionTime();
  stNetLibSendDesc stSend{};
  stSend.ucDestination = ucDestination;
  stSend.ulWait = 0;
  stSend.p_vData = p_stMsg;
  stSend.uwLength = static_cast<uint16_t>(uwPayload + C_lNetMsgHeaderSize);
  stSend.uwPriority = ucClass;
  stSend.uwSubKind = 0;
  stSend.uwReplaceable = ucClass != 0 ? 1 : 0;
  stSend.ucGuaranteed = NetLib_C_ucNoAck;
  stSend.ucAckKind = NetLib_C_ucNoAck;
  if (bUntilAcknowledged) {
    // The message's type names the acknowledgement: one of each type awaited at a time.
    stSend.ucGuaranteed = 1;
    stSend.ucAckKind = p_stMsg->ucType;
    stSend.ulResendPeriod = C_ulResendMs;
    stSend.ulGiveUpSpan = C_ulGiveUpMs;
  }
  if (NetLib_fn_ucSendMessage(&stSend) != NetLib_C_ucOk) return false;
  g_stMultiSession.ulLastSend = MULTI_fn_ulNow();
  return true;
}

// The remembered object through which a page change goes: the first one set.
stMenuObject *fn_p_stFirstSet(stMenuObject *p_stA, stMenuObject *p_stB, stMenuObject *p_stC = nullptr) {
  return p_stA ? p_stA : (p_stB ? p_stB : p_stC);
}

// True when the id is a player of the session NetLib keeps.
bool fn_bSessionPlayer(uint8_t ucId) {
  uint8_t a_ucIds[NetLib_C_ucMaxPlayers];
  uint16_t uwCount = NetLib_C_ucMaxPlayers;
  NetLib_fn_ucGetPlayerIdList(a_ucIds, &uwCount);
  for (uint16_t i = 0; i < uwCount; ++i)
    if (a_ucIds[i] == ucId) return true;
  return false;
}

bool fn_bFromMaster(uint8_t ucSender) {
  return g_stMultiSession.ucMasterId != C_ucMultiNoId && ucSender == g_stMultiSession.ucMasterId;
}

int8_t fn_cDispatchLobby(const stNetMsg *p_stMsg, uint8_t ucSender, uint16_t uwLength) {
  const bool bMaster = MULTI_fn_bIsMaster();
  switch (p_stMsg->ucType) {
  case MSG_PRESENCE:
  case MSG_NO_ACTION: return 1;
  case MSG_DISCONNECT_WARNING: {
    // Mend: only the master may tell a machine it is being put out.
    if (!fn_bFromMaster(ucSender)) return 0;
    stMenuObject *p_st = fn_p_stFirstSet(g_stMultiPages.p_stLoad, g_stMultiPages.p_stPlayerList);
    if (p_st == nullptr) {
      MULTI_fn_vLog("!!!! Can't find a valid pointer Menu_fn_vGoTo()");
      return 1;
    }
    Menu_fn_vGoTo(Menu_fn_lFindPageByName(C_szMultiNetworkPage), 0, p_st);
    return 1;
  }
  case MSG_TEXT: {
    // Mend: the text ends at the received length even when the sender did not end it.
    char szText[C_lNetMsgMaxPayloadBytes + 1];
    const uint16_t uwPayload = static_cast<uint16_t>(uwLength - C_lNetMsgHeaderSize);
    std::memcpy(szText, p_stMsg->a_ucData, uwPayload);
    szText[uwPayload] = '\0';
    if (g_stMultiPages.p_stChatButton) Menu_fn_vActivateObject(g_stMultiPages.p_stChatButton, 1);
    MULTI_fn_vAddChatLine(szText);
    return 1;
  }
  case MSG_GOTO_MAIN_PAGE:
    if (bMaster) return 0;
    MULTI_fn_vLog("-------> Goto main page");
    Menu_fn_lFindPageByName(C_szMultiLobbyPage);
    return 1;
  case MSG_TWO_MINUTES_LEFT:
    // Mend: the countdown, GO and synchronisation come from the master only.
    if (bMaster || !fn_bFromMaster(ucSender)) return 0;
    MULTI_fn_vLog("----> Two minutes left !!!!");
    MULTI_fn_vStartCountdown(C_ulMultiCountdownMs);
    return 1;
  case MSG_READY:
    // Mend: a ready from a player who is not in the table changes nothing.
    if (MULTI_fn_ucGetPlayerSlot(ucSender) == C_ucMultiNoId) return 0;
    MULTI_fn_vOnReady(ucSender);
    return 1;
  case MSG_GO:
    if (bMaster || !fn_bFromMaster(ucSender)) return 0;
    MULTI_fn_vLog("----> GOOOOOOOOO");
    MULTI_fn_vStopCountdown();
    return 1;
  case MSG_TIME_SYNCHRO:
    if (!fn_bFromMaster(ucSender)) return 0;
    g_stMultiSession.bSynchroReceived = 1;
    return 1;
  case MSG_TIME_SYNCHRO_ACK: MULTI_fn_vLog("!!!!!!!! MSG_TIME_SYNCHRO_ACK"); return 1;
  case MSG_START: MULTI_fn_vLog("!!!!!!!! MSG_START"); return 1;
  case MSG_PILOT_CHOICE: MULTI_fn_bCheckPilotChoice(p_stMsg, ucSender, uwLength); return 1;
  default: return 0; // start positions, car data, bad-pilot answers and unknown types
  }
}

int8_t fn_cDispatchRace(const stNetMsg *p_stMsg, uint8_t ucSender, uint16_t uwLength) {
  switch (p_stMsg->ucType) {
  case MSG_CAR_DATA:
    NETCAR_fn_vUnpackCarMessage(reinterpret_cast<const uint8_t *>(p_stMsg), uwLength, ucSender);
    return 1;
  case MSG_TIME_SYNCHRO:
    if (!fn_bFromMaster(ucSender)) return 0;
    g_stMultiSession.bSynchroReceived = 1;
    return 1;
  default: return 0;
  }
}

// The pilot of local player 0 or 1, false when he has none.
bool fn_bLocalPilot(int32_t lPlayer, uint32_t *p_ulPilot) {
  const int32_t lSlot = g_lPlayerGridSlot[lPlayer];
  if (lSlot < 0 || lSlot >= NB_GRID_SLOTS) return false;
  const stRosterDriver *p_st = g_a_stGridSlots[lSlot].p_stRosterDriver;
  if (p_st == nullptr) return false;
  *p_ulPilot = p_st->ulId;
  return true;
}

} // namespace

uint32_t MULTI_fn_ulGetSessionTime() { return MULTI_fn_ulNow() - g_stMultiSession.ulTimeBase; }
void MULTI_fn_vSetSessionTimeBase(uint32_t ulBase) { g_stMultiSession.ulTimeBase = ulBase; }

bool MULTI_fn_bBroadcastMessage(stNetMsg *p_stMsg, uint16_t uwPayload, uint8_t ucClass) {
  if (fn_bSend(NetLib_C_ucAllPlayers, p_stMsg, uwPayload, ucClass)) return true;
  MULTI_fn_vLog("!!! Broadcast send failed");
  return false;
}

bool MULTI_fn_bBroadcastUntilAcknowledged(stNetMsg *p_stMsg, uint16_t uwPayload) {
  if (fn_bSend(NetLib_C_ucAllPlayers, p_stMsg, uwPayload, 0, nullptr, true)) return true;
  MULTI_fn_vLog("!!! Broadcast send failed");
  return false;
}

bool MULTI_fn_bSendUntilAcknowledged(uint8_t ucPlayerId, stNetMsg *p_stMsg, uint16_t uwPayload) {
  if (fn_bSend(ucPlayerId, p_stMsg, uwPayload, 0, nullptr, true)) return true;
  MULTI_fn_vLog("!!!!!! failed sending message to %d", ucPlayerId);
  return false;
}

bool MULTI_fn_bBroadcastStampedMessage(stNetMsg *p_stMsg, uint16_t uwPayload, uint32_t ulStamp) {
  if (fn_bSend(NetLib_C_ucAllPlayers, p_stMsg, uwPayload, 0, &ulStamp)) return true;
  MULTI_fn_vLog("!!! Broadcast send failed");
  return false;
}

bool MULTI_fn_bSendMessageTo(uint8_t ucPlayerId, stNetMsg *p_stMsg, uint16_t uwPayload, uint8_t ucClass) {
  if (fn_bSend(ucPlayerId, p_stMsg, uwPayload, ucClass)) return true;
  MULTI_fn_vLog("!!!!!! failed sending message to %d", ucPlayerId);
  return false;
}

void MULTI_fn_vPushOut() {
  NetLib_fn_vPoll();
  NetLib_fn_ucFlushSendQueue(C_ulPushOutMs);
}

bool MULTI_fn_bReadMessage(uint8_t *p_ucSender, stNetMsg *p_stMsg, uint16_t *p_uwLength, uint32_t ulWait) {
  stNetLibReadDesc stRead{};
  for (;;) {
    p_stMsg->ucType = 0;
    p_stMsg->ulTime = 0xFFFFFFFFu;
    stRead = stNetLibReadDesc{};
    stRead.ucSender = NetLib_C_ucAllPlayers;
    stRead.ulLength = C_lNetMsgReadSize;
    stRead.p_vBuffer = p_stMsg;
    stRead.ulWait = ulWait;
    stRead.ucRemove = 1;
    const uint8_t ucStatus = NetLib_fn_ucReadMessage(&stRead);
    if (ucStatus != NetLib_C_ucOk) {
      if (ucStatus == NetLib_C_ucBufferShort || ucStatus == NetLib_C_ucTimeOut || ucStatus == NetLib_C_ucUnknownPlayer)
        MULTI_fn_vLog("!!!!!!!! Reading message Error n %d ", ucStatus);
      return false;
    }
    const uint8_t ucSlot = MULTI_fn_ucGetPlayerSlot(stRead.ucSender);
    if (ucSlot != C_ucMultiNoId) {
      g_stMultiSession.a_ulLastMessage[ucSlot] = MULTI_fn_ulNow();
      break;
    }
    // A message from an id outside the session is nobody's: dropped, and the next read.
    if (fn_bSessionPlayer(stRead.ucSender)) break;
  }
  *p_ucSender = stRead.ucSender;
  *p_uwLength = static_cast<uint16_t>(stRead.ulLength);
  // Mend: a message shorter than its header is nothing read (its type byte is not its own).
  return p_stMsg->ucType != 0 && stRead.ulLength >= static_cast<uint32_t>(C_lNetMsgHeaderSize);
}

int8_t MULTI_fn_cDispatchMessage(const stNetMsg *p_stMsg, uint8_t ucSender, uint16_t uwLength) {
  if (p_stMsg == nullptr) return 0;
  // Mend: a message shorter than its type needs, or longer than a read takes, is dropped.
  if (uwLength < fn_uwMinimumLength(p_stMsg->ucType) || uwLength > C_lNetMsgReadSize) return 0;
  switch (g_stMultiSession.uwNetworkState) {
  case C_uwNetStateRacing: return fn_cDispatchRace(p_stMsg, ucSender, uwLength);
  case C_uwNetStateLobby: return fn_cDispatchLobby(p_stMsg, ucSender, uwLength);
  case C_uwNetStateNoSession: MULTI_fn_vLog("!!!!!!!! Tres inquietant..."); return 0;
  default: return 0;
  }
}

bool MULTI_fn_bIsLocalPilot(uint32_t ulPilot) {
  const int32_t lPlayers = g_stMultiPages.bSplitScreen ? 2 : 1;
  for (int32_t p = 0; p < lPlayers; ++p) {
    uint32_t ulLocal;
    if (fn_bLocalPilot(p, &ulLocal) && ulLocal == ulPilot) return true;
  }
  return false;
}

bool MULTI_fn_bCheckPilotChoice(const stNetMsg *p_stMsg, uint8_t ucSender, uint16_t uwLength) {
  if (uwLength < C_lNetMsgHeaderSize + 1) return false;
  MULTI_fn_vLog("----> Player %d choice pilot %d", ucSender, p_stMsg->a_ucData[0]);
  bool bConflict = MULTI_fn_bIsLocalPilot(p_stMsg->a_ucData[0]);
  if (uwLength >= C_lNetMsgHeaderSize + 2) bConflict = bConflict || MULTI_fn_bIsLocalPilot(p_stMsg->a_ucData[1]);
  if (!bConflict) return false;
  MULTI_fn_vLog("!!!! Bad pilot selection for player %d", ucSender);
  stNetMsg stAnswer{};
  stAnswer.ucType = MSG_BAD_PILOT_SELECTION;
  MULTI_fn_bSendMessageTo(ucSender, &stAnswer, 0, 0);
  MULTI_fn_vPushOut();
  return true;
}
