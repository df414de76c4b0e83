// NetLib's face to the game: sending and reading messages, the pump and its poll
// list, waiting while pumping, walking the players and the getters.
#include <cstring>

#include "net/netlib/netlib_state.h"

namespace {

// Supplies the test for the wait in NetLib_fn_ucSendSystemMessage. NetLib_C_ucNo is that wait's
// wait code, so pumping goes on until the queue state reads NetLib_C_ucYes, and the 0 given then
// becomes the send's own result.
uint8_t fn_ucSendQueueTest(void *) { return NetLib_fn_ucSendQueueState() == NetLib_C_ucYes ? 0 : NetLib_C_ucNo; }

// Looks with a remove argument of 0, so the read that follows the wait can still find the packet.
// Every failure is folded into NetLib_C_ucQueueEmpty, the one code NetLib_fn_ucReadMessage goes on
// waiting for.
uint8_t fn_ucUserQueueTest(void *p_vSender) {
  uint8_t *p_ucPacket = nullptr;
  return NetLib_fn_ucFindUserPacket(*static_cast<uint8_t *>(p_vSender), 0, &p_ucPacket) == NetLib_C_ucOk
             ? NetLib_C_ucOk
             : NetLib_C_ucQueueEmpty;
}

uint8_t fn_ucAnswerZero(uint8_t, void *) { return NetLib_C_ucOk; }

// Keeps the flush waiting until the queue state reads NetLib_C_ucYes. The walk then meets a
// function that agrees at once for each other player, so the flush ends with NetLib_C_ucOk, or
// with NetLib_C_ucAlone when nobody else is in the session.
uint8_t fn_ucFlushTest(void *) {
  if (NetLib_fn_ucSendQueueState() != NetLib_C_ucYes) return NetLib_C_ucStillWaiting;
  const stNetLibPlayerWalk stWalk{fn_ucAnswerZero, nullptr, NetLib_C_ucOk, 0};
  return NetLib_fn_ucForEachPlayer(&stWalk);
}

const stNetLibPlayer *fn_p_stPlayerOrNull(uint8_t ucPlayerId) { return NetLib_fn_p_stFindPlayer(ucPlayerId); }

} // namespace

// ---- send and read ----

uint8_t NetLib_fn_ucSendMessage(const stNetLibSendDesc *p_stDesc) {
  return NetLib_fn_ucSendSystemMessage(p_stDesc, NetLib_C_ucCodeUser);
}

// The packet belongs to this function until NetLib_fn_ucSendByDestination accepts it, so a failure
// before that point must free it. With a wait asked for, the function then pumps until the send
// queue test passes; a timeout there does not withdraw the message.
uint8_t NetLib_fn_ucSendSystemMessage(const stNetLibSendDesc *p_stDesc, uint8_t ucCode) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucInitialised) return NetLib_C_ucNotInitialised;
  // An empty message may carry a null pointer; a length without data is refused before anything is
  // allocated.
  if (p_stDesc->uwLength && !p_stDesc->p_vData) return NetLib_C_ucBadCount;
  // The masks keep four bits of priority and sub-kind and one of replaceable: a priority of 18
  // goes out as 2.
  const uint16_t uwControl = NetLib_fn_uwMakeControl(ucCode, static_cast<uint8_t>(p_stDesc->uwPriority & 15),
                                                     static_cast<uint8_t>(p_stDesc->uwSubKind & 15),
                                                     static_cast<uint8_t>(p_stDesc->uwReplaceable & 1));
  uint8_t *p_ucPacket =
      NetLib_fn_p_ucNewPacket(p_stDesc->uwLength, ucCode, st.ucLocalId, p_stDesc->ucDestination, uwControl);
  if (!p_ucPacket) return NetLib_C_ucNoMemory;
  if (p_stDesc->uwLength) st.p_fnCopy(NetLib_fn_p_ucData(p_ucPacket), p_stDesc->p_vData, p_stDesc->uwLength);
  if (p_stDesc->ucGuaranteed == 1) {
    p_ucPacket[NetLib_C_ulOffAckKind] = p_stDesc->ucAckKind;
    const uint8_t ucStatus = NetLib_fn_ucMakeGuaranteed(p_ucPacket, p_stDesc);
    if (ucStatus != NetLib_C_ucOk) {
      NetLib_fn_vFree(p_ucPacket);
      return ucStatus;
    }
  }
  const uint8_t ucStatus = NetLib_fn_ucSendByDestination(p_ucPacket);
  if (ucStatus != NetLib_C_ucOk) {
    NetLib_fn_vFree(p_ucPacket);
    return ucStatus;
  }
  if (p_stDesc->ulWait == 0) return NetLib_C_ucOk;
  uint8_t ucDestination = p_stDesc->ucDestination;
  const stNetLibWaitDesc stWait{p_stDesc->ulWait, fn_ucSendQueueTest, &ucDestination, NetLib_C_ucNo};
  return NetLib_fn_ucWaitFor(&stWait);
}

// The descriptor works both ways: ucSender and ulLength go in as filter and buffer room and come
// back as the real sender and the bytes delivered. When nothing is read, ulLength comes back as 0.
uint8_t NetLib_fn_ucReadMessage(stNetLibReadDesc *p_stDesc) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucInitialised) return NetLib_C_ucNotInitialised;
  if (p_stDesc->ulWait) {
    uint8_t ucSender = p_stDesc->ucSender;
    const stNetLibWaitDesc stWait{p_stDesc->ulWait, fn_ucUserQueueTest, &ucSender, NetLib_C_ucQueueEmpty};
    const uint8_t ucStatus = NetLib_fn_ucWaitFor(&stWait);
    if (ucStatus != NetLib_C_ucOk) {
      p_stDesc->ulLength = 0;
      return ucStatus;
    }
  }
  uint8_t *p_ucPacket = nullptr;
  if (NetLib_fn_ucFindUserPacket(p_stDesc->ucSender, p_stDesc->ucRemove == 1, &p_ucPacket) != NetLib_C_ucOk) {
    p_stDesc->ulLength = 0;
    return NetLib_C_ucNothing;
  }
  // This overwrites the caller's filter, so a descriptor used again must have ucSender set afresh.
  p_stDesc->ucSender = p_ucPacket[NetLib_C_ulOffSource];
  const uint16_t uwLength = NetLib_fn_uwLength(p_ucPacket);
  uint8_t ucStatus = NetLib_C_ucOk;
  // For a message of 100 bytes, room for 200 gives 100 and success, room for 40 gives 40 and
  // NetLib_C_ucBufferShort. Room for 0 copies nothing and still succeeds, which lets a caller
  // learn the size from ulMessageLength first.
  if (uwLength <= p_stDesc->ulLength) p_stDesc->ulLength = uwLength;
  else if (p_stDesc->ulLength != 0) ucStatus = NetLib_C_ucBufferShort;
  if (p_stDesc->p_vBuffer && p_stDesc->ulLength)
    std::memcpy(p_stDesc->p_vBuffer, NetLib_fn_p_ucData(p_ucPacket), p_stDesc->ulLength);
  p_stDesc->ulMessageLength = uwLength;
  // The acknowledgement is made from the packet, so it has to come before the free below.
  if (p_ucPacket[NetLib_C_ulOffAckKind] != NetLib_C_ucNoAck) NetLib_fn_ucSendAcknowledge(p_ucPacket);
  // Without removal the packet still belongs to the queue and must not be freed here.
  if (p_stDesc->ucRemove == 1) NetLib_fn_vFree(p_ucPacket);
  return ucStatus;
}

// ---- pump ----

void NetLib_fn_vPoll() {
  stNetLib &st = *g_p_stNetLib;
  // The pump works from a copy of the list, so no cursor is in use while a procedure runs. A
  // procedure added during this pump is first called by the next one.
  if (!st.ucInitialised || !st.ucPollCreated) return;
  // The procedures as they stand when the pump starts: one may add or remove others.
  tdfnNetLibPollProc a_p_fn[64];
  uint32_t ulCount = 0;
  stNetLibListCursor stCursor;
  for (auto *p_p = static_cast<tdfnNetLibPollProc *>(NetLib_fn_p_vListBegin(&stCursor, &st.stPollList));
       p_p && ulCount < 64; p_p = static_cast<tdfnNetLibPollProc *>(NetLib_fn_p_vListNext(&stCursor)))
    a_p_fn[ulCount++] = *p_p;
  for (uint32_t i = 0; i < ulCount; ++i) {
    // An earlier procedure may have removed this one since the copy was made, so the live list is
    // searched again before the call.
    bool bListed = false;
    for (auto *p_p = static_cast<tdfnNetLibPollProc *>(NetLib_fn_p_vListBegin(&stCursor, &st.stPollList));
         p_p && !bListed; p_p = static_cast<tdfnNetLibPollProc *>(NetLib_fn_p_vListNext(&stCursor)))
      bListed = *p_p == a_p_fn[i];
    if (!bListed) continue;
    // A result other than 0 means the procedure is finished and takes it off the list.
    if (a_p_fn[i]() != 0) NetLib_fn_ucRemovePollProc(a_p_fn[i]);
    // The procedure just called may have closed the poll list; another turn would walk a list that
    // is gone.
    if (!st.ucPollCreated) return;
  }
}

// Adding a procedure already listed succeeds without a second entry, so it still runs once per
// pump and one removal is enough.
uint8_t NetLib_fn_ucAddPollProc(tdfnNetLibPollProc p_fn) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucPollCreated) return NetLib_C_ucNotInitialised;
  stNetLibListCursor stCursor;
  for (auto *p_p = static_cast<tdfnNetLibPollProc *>(NetLib_fn_p_vListBegin(&stCursor, &st.stPollList)); p_p;
       p_p = static_cast<tdfnNetLibPollProc *>(NetLib_fn_p_vListNext(&stCursor)))
    if (*p_p == p_fn) return NetLib_C_ucOk;
  NetLib_fn_vListToEnd(&stCursor);
  return NetLib_fn_p_vListInsertCopy(&stCursor, &p_fn, sizeof p_fn) ? NetLib_C_ucOk : NetLib_C_ucNoMemory;
}

// Removing a procedure that is not listed, or after the list is closed, also counts as success.
uint8_t NetLib_fn_ucRemovePollProc(tdfnNetLibPollProc p_fn) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucPollCreated) return NetLib_C_ucOk;
  stNetLibListCursor stCursor;
  for (auto *p_p = static_cast<tdfnNetLibPollProc *>(NetLib_fn_p_vListBegin(&stCursor, &st.stPollList)); p_p;
       p_p = static_cast<tdfnNetLibPollProc *>(NetLib_fn_p_vListNext(&stCursor)))
    if (*p_p == p_fn) {
      NetLib_fn_p_vListRemove(&stCursor);
      break;
    }
  return NetLib_C_ucOk;
}

// Pumps and tests in turn until the test gives something other than ucWaitCode, and hands that
// value back. Since it runs the poll procedures, the caller must expect the library's state to
// change underneath it.
uint8_t NetLib_fn_ucWaitFor(const stNetLibWaitDesc *p_stDesc) {
  stNetLib &st = *g_p_stNetLib;
  const bool bTick = st.p_fnTick != nullptr;
  // A limit cannot be measured without a tick function. Without one, a timeout of 0 is accepted
  // and the wait lasts until the test ends it.
  if (!bTick && p_stDesc->ulTimeout) return NetLib_C_ucNoTickFunction;
  const uint32_t ulStart = bTick ? NetLib_fn_ulNow() : 0;
  for (;;) {
    // The pump comes first so that the test sees what has just arrived. The time check precedes
    // the test: with a start of 100 and a timeout of 50, a pump ending at 151 gives
    // NetLib_C_ucTimeOut even if the test would now pass.
    NetLib_fn_vPoll();
    // Mend: compared through the signed difference, so a wrap of the tick does not end the wait.
    if (bTick && NetLib_fn_bBefore(ulStart + p_stDesc->ulTimeout, NetLib_fn_ulNow())) return NetLib_C_ucTimeOut;
    const uint8_t ucResult = p_stDesc->p_fnTest(p_stDesc->p_vArg);
    if (ucResult != p_stDesc->ucWaitCode) return ucResult;
  }
}

// Calls the function for the players until one result differs from ucContinue, and that result is
// returned. The local player, when included, comes first.
uint8_t NetLib_fn_ucForEachPlayer(const stNetLibPlayerWalk *p_stWalk) {
  stNetLib &st = *g_p_stNetLib;
  uint8_t ucResult = p_stWalk->ucContinue;
  if (p_stWalk->ucIncludeLocal == 1) ucResult = p_stWalk->p_fnFunction(st.ucLocalId, p_stWalk->p_vArg);
  // This stands after the local call, so a lone player's function may have run although its result
  // is replaced by NetLib_C_ucAlone.
  if (st.uwNbPlayers <= 1) return NetLib_C_ucAlone;
  for (uint16_t i = 0; i < st.uwCapacity && ucResult == p_stWalk->ucContinue; ++i) {
    const uint8_t ucId = st.a_stPlayers[i].ucId;
    if (ucId != NetLib_C_ucNoPlayer && i != st.uwLocalIndex) ucResult = p_stWalk->p_fnFunction(ucId, p_stWalk->p_vArg);
  }
  return ucResult;
}

uint8_t NetLib_fn_ucFlushSendQueue(uint32_t ulTicks) {
  const stNetLibWaitDesc stWait{ulTicks, fn_ucFlushTest, nullptr, NetLib_C_ucStillWaiting};
  return NetLib_fn_ucWaitFor(&stWait);
}

// ---- getters ----

uint16_t NetLib_fn_uwGetNumberOfPlayers() { return g_p_stNetLib->uwNbPlayers; }
uint8_t NetLib_fn_ucGetLocalPlayerId() { return g_p_stNetLib->ucLocalId; }

// The count goes in as the buffer's room and comes out as the number of ids. With three players,
// room for 8 returns 3 and room for 2 returns 2, the local id being first.
uint8_t NetLib_fn_ucGetPlayerIdList(uint8_t *p_ucBuffer, uint16_t *p_uwCount) {
  stNetLib &st = *g_p_stNetLib;
  uint16_t uwAt = 0;
  if (*p_uwCount > 0) p_ucBuffer[uwAt++] = st.ucLocalId;
  for (uint16_t i = 0; i < st.uwCapacity && uwAt < *p_uwCount; ++i)
    if (i != st.uwLocalIndex && st.a_stPlayers[i].ucId != NetLib_C_ucNoPlayer)
      p_ucBuffer[uwAt++] = st.a_stPlayers[i].ucId;
  if (st.uwNbPlayers < *p_uwCount) *p_uwCount = st.uwNbPlayers;
  return NetLib_C_ucIdListDelivered;
}

// With too little room the first bytes are still copied, the length is left alone and
// NetLib_C_ucNoMemory is returned. A null buffer with enough room just fetches the length.
uint8_t NetLib_fn_ucGetSessionData(uint8_t *p_ucLength, void *p_vBuffer) {
  const stNetLib &st = *g_p_stNetLib;
  if (*p_ucLength < st.ucSessionDataLength) {
    if (p_vBuffer && *p_ucLength) std::memcpy(p_vBuffer, st.p_ucSessionData, *p_ucLength);
    return NetLib_C_ucNoMemory;
  }
  *p_ucLength = st.ucSessionDataLength;
  if (p_vBuffer && st.ucSessionDataLength) std::memcpy(p_vBuffer, st.p_ucSessionData, st.ucSessionDataLength);
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucGetPlayerData(uint8_t *p_ucLength, void *p_vBuffer, uint8_t ucPlayerId) {
  const stNetLibPlayer *p_st = fn_p_stPlayerOrNull(ucPlayerId);
  if (!p_st) return NetLib_C_ucUnknownPlayer;
  if (*p_ucLength < p_st->ucUserDataLength) {
    if (p_vBuffer && *p_ucLength) std::memcpy(p_vBuffer, p_st->p_ucUserData, *p_ucLength);
    return NetLib_C_ucNoMemory;
  }
  *p_ucLength = p_st->ucUserDataLength;
  if (p_vBuffer && p_st->ucUserDataLength) std::memcpy(p_vBuffer, p_st->p_ucUserData, p_st->ucUserDataLength);
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucGetSessionDataLength() { return g_p_stNetLib->ucSessionDataLength; }
uint16_t NetLib_fn_uwGetMaxPlayers() { return g_p_stNetLib->uwCapacity; }

// A 0 can mean an unknown player or one without data; NetLib_fn_ucGetPlayerData tells the two
// apart.
uint8_t NetLib_fn_ucGetPlayerDataLength(uint8_t ucPlayerId) {
  const stNetLibPlayer *p_st = fn_p_stPlayerOrNull(ucPlayerId);
  return p_st ? p_st->ucUserDataLength : 0;
}

// For an unknown player the library's own byte order is the answer, so the result cannot signal a
// bad id.
uint8_t NetLib_fn_ucGetPlayerByteOrder(uint8_t ucPlayerId) {
  const stNetLibPlayer *p_st = fn_p_stPlayerOrNull(ucPlayerId);
  return p_st ? p_st->ucByteOrder : g_p_stNetLib->ucByteOrder;
}

uint8_t NetLib_fn_ucIsPlayerAddressable(uint8_t ucPlayerId) {
  const stNetLib &st = *g_p_stNetLib;
  // NetLib_C_ucNoPlayer asks whether any player at all is addressable, the local one included.
  if (ucPlayerId == NetLib_C_ucNoPlayer) {
    for (uint16_t i = 0; i < st.uwCapacity; ++i)
      if (st.a_stPlayers[i].ucId != NetLib_C_ucNoPlayer && st.a_stPlayers[i].ucAddressable) return NetLib_C_ucYes;
    return NetLib_C_ucNo;
  }
  const stNetLibPlayer *p_st = fn_p_stPlayerOrNull(ucPlayerId);
  if (!p_st) return NetLib_C_ucUnknownPlayer;
  return p_st->ucAddressable ? NetLib_C_ucYes : NetLib_C_ucNo;
}

uint8_t NetLib_fn_ucGetSessionId() { return g_p_stNetLib->ucSessionId; }

uint16_t NetLib_fn_uwNextOtherPlayer(uint16_t uwIndex) {
  const stNetLib &st = *g_p_stNetLib;
  // The index is widened to 32 bits, so 65535 steps to 65536 and ends the search instead of
  // wrapping to slot 0.
  for (uint32_t i = uwIndex + 1u; i < st.uwCapacity; ++i)
    if (i != st.uwLocalIndex && st.a_stPlayers[i].ucId != NetLib_C_ucNoPlayer) return static_cast<uint16_t>(i);
  return NetLib_C_uwNoPort;
}

uint16_t NetLib_fn_uwFirstOtherPlayer() {
  const stNetLib &st = *g_p_stNetLib;
  for (uint16_t i = 0; i < st.uwCapacity; ++i)
    if (i != st.uwLocalIndex && st.a_stPlayers[i].ucId != NetLib_C_ucNoPlayer) return i;
  return NetLib_C_uwNoPort;
}

uint8_t NetLib_fn_ucGetPlayerIdAt(uint16_t uwIndex) {
  const stNetLib &st = *g_p_stNetLib;
  return uwIndex < st.uwCapacity ? st.a_stPlayers[uwIndex].ucId : NetLib_C_ucNoPlayer;
}

// Flag values other than 0 and 1 are reported as NetLib_C_ucNothing, so callers must handle three
// answers.
uint8_t NetLib_fn_ucIsSessionOpen() {
  const uint8_t ucFlag = g_p_stNetLib->ucSessionOpen;
  return ucFlag == 1 ? NetLib_C_ucYes : ucFlag == 0 ? NetLib_C_ucNo : NetLib_C_ucNothing;
}

// Takes the text between the first two quotes after the first "name": name='Bob' gives Bob, and a
// buffer of 3 gives Bo. The buffer ends up as an empty string when a part is lacking.
void NetLib_fn_vGetDescriptionName(const char *szDescription, char *szBuffer, size_t ulSize) {
  if (!szBuffer || ulSize == 0) return;
  szBuffer[0] = 0;
  if (!szDescription) return;
  const char *p_cKey = std::strstr(szDescription, "name");
  if (!p_cKey) return;
  const char *p_cOpen = std::strchr(p_cKey + 4, '\'');
  if (!p_cOpen) return;
  const char *p_cClose = std::strchr(p_cOpen + 1, '\'');
  if (!p_cClose) return;
  // The cut leaves one byte for the closing zero; ulSize is at least 1 here, so the subtraction
  // cannot wrap.
  size_t ulLength = static_cast<size_t>(p_cClose - p_cOpen - 1);
  if (ulLength > ulSize - 1) ulLength = ulSize - 1;
  std::memcpy(szBuffer, p_cOpen + 1, ulLength);
  szBuffer[ulLength] = 0;
}

uint8_t NetLib_fn_ucGetPlayerName(uint8_t ucPlayerId, char *szBuffer, size_t ulSize) {
  const stNetLibPlayer *p_st = fn_p_stPlayerOrNull(ucPlayerId);
  if (!p_st) {
    if (szBuffer && ulSize) szBuffer[0] = 0;
    return NetLib_C_ucUnknownPlayer;
  }
  NetLib_fn_vGetDescriptionName(p_st->szName, szBuffer, ulSize);
  return NetLib_C_ucOk;
}
