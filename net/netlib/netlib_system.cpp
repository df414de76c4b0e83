// NetLib's system messages: the handler tables and their dispatch, the byte-order
// conversions, the connection hooks, the artificial send delay and the record exchange.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "net/netlib/netlib_state.h"

namespace {

// Exchanges bytes from both ends towards the middle: for width 4, byte 0 with 3 and 1 with 2. A
// second call restores the original order.
void fn_vSwap(uint8_t *p_uc, size_t ulWidth) {
  for (size_t i = 0; i < ulWidth / 2; ++i) {
    const uint8_t uc = p_uc[i];
    p_uc[i] = p_uc[ulWidth - 1 - i];
    p_uc[ulWidth - 1 - i] = uc;
  }
}

// Reverses the fields at the given data offsets, those that lie inside the data.
void fn_vConvert(uint8_t *p_ucPacket, std::initializer_list<std::pair<size_t, size_t>> a_stFields) {
  // The length comes from the header, which must already be in local order. A field that passes
  // the end is skipped without an error, so with 6 data bytes {0, 4} is reversed and {4, 4} is
  // not; checking for a short packet is left to the handler.
  const uint16_t uwLength = NetLib_fn_uwLength(p_ucPacket);
  for (const auto &stField : a_stFields)
    if (stField.first + stField.second <= uwLength)
      fn_vSwap(NetLib_fn_p_ucData(p_ucPacket) + stField.first, stField.second);
}

uint8_t fn_ucConvertDescription(uint8_t *p, uint8_t, uint16_t) {
  fn_vConvert(p, {{1, 2}, {3, 2}});
  return 0;
}
uint8_t fn_ucConvertCount(uint8_t *p, uint8_t, uint16_t) {
  fn_vConvert(p, {{0, 2}});
  return 0;
}
uint8_t fn_ucConvertReason(uint8_t *p, uint8_t, uint16_t) {
  fn_vConvert(p, {{0, 4}});
  return 0;
}
// Has the same effect as an empty converter entry: the packet reaches its handler as it came.
uint8_t fn_ucConvertNothing(uint8_t *, uint8_t, uint16_t) { return 0; }
uint8_t fn_ucConvertTime(uint8_t *p, uint8_t, uint16_t) {
  fn_vConvert(p, {{0, 4}, {4, 4}, {8, 4}});
  return 0;
}
// Only the record's length is reversed. The record itself is opaque here, so the programs that
// exchange it must agree on the byte order of its contents.
uint8_t fn_ucConvertExchange(uint8_t *p, uint8_t, uint16_t) {
  fn_vConvert(p, {{4, 4}});
  return 0;
}

// Builds a packet from the local player with priority 15, sub-kind 0 and not replaceable. It
// returns null when there is no memory, and the caller fills in the data and then owns the packet
// until it is sent.
uint8_t *fn_p_ucHookPacket(uint8_t ucCode, uint16_t uwLength, uint8_t ucDestination) {
  return NetLib_fn_p_ucNewPacket(uwLength, ucCode, g_p_stNetLib->ucLocalId, ucDestination,
                                 NetLib_fn_uwMakeControl(ucCode, 15, 0, 0));
}

// Routing takes the packet over only when it returns NetLib_C_ucOk; on any other status it still
// belongs to this function and is freed. A null packet is accepted, so a failed allocation needs
// no separate test.
void fn_vSendOrRelease(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  if (p_ucPacket && NetLib_fn_ucRoutePacket(p_ucPacket, ucKind, uwPort) != NetLib_C_ucOk) NetLib_fn_vFree(p_ucPacket);
}

// Sends the notice that fn_ucHandleDirect reads: byte 0 is the local id, byte 1 is 1 to ask for a
// notice in return and 0 for the closing one. It goes out on the given driver kind and port
// instead of by player id.
void fn_vSendDirect(uint8_t ucAnswer, uint8_t ucKind, uint16_t uwPort) {
  uint8_t *p_uc = fn_p_ucHookPacket(NetLib_C_ucCodeDirect, 2, NetLib_C_ucNoPlayer);
  if (!p_uc) return;
  NetLib_fn_p_ucData(p_uc)[0] = g_p_stNetLib->ucLocalId;
  NetLib_fn_p_ucData(p_uc)[1] = ucAnswer;
  fn_vSendOrRelease(p_uc, ucKind, uwPort);
}

uint8_t fn_ucHandleAnnounce(uint8_t *p_ucPacket, uint8_t, uint16_t) {
  stNetLib &st = *g_p_stNetLib;
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  // Mend: the announce must hold its value and count.
  if (NetLib_fn_uwLength(p_ucPacket) < 6) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  // A source already in the relay list kept under the local id is not reported again;
  // fn_ucHandleDirect puts it there. The value is at offset 0 and the count at offset 4, as
  // NetLib_fn_vAnnounceConnection writes them.
  if (st.stHooks.p_fn_vOnAnnounce && !NetLib_fn_bIsRelayMember(st.ucLocalId, ucSource)) {
    const uint8_t *p_ucData = NetLib_fn_p_ucData(p_ucPacket);
    st.stHooks.p_fn_vOnAnnounce(NetLib_fn_uwRead16(p_ucData + 4), NetLib_fn_ulRead32(p_ucData));
  }
  NetLib_fn_vFree(p_ucPacket);
  return NetLib_C_ucOk;
}

uint8_t fn_ucHandleDirect(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  // Mend: the notice must hold its two bytes.
  if (NetLib_fn_uwLength(p_ucPacket) < 2) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  // The answer byte is read before the packet is freed. Freeing it here means that none of the
  // returns below has to release it.
  const uint8_t ucAnswer = NetLib_fn_p_ucData(p_ucPacket)[1];
  NetLib_fn_vFree(p_ucPacket);
  if (!st.stHooks.p_fn_vOnDirect) return NetLib_C_ucOk;
  // Mend: only a player of the session is moved to a direct connection.
  if (ucSource == st.ucLocalId || !NetLib_fn_p_stFindPlayer(ucSource)) return NetLib_C_ucUnknownPlayer;
  // Only an existing route is moved to the address the notice came on; a player without a route
  // does not gain one.
  if (NetLib_fn_p_stFindRoute(ucSource)) NetLib_fn_ucSetRoute(ucSource, ucKind, uwPort);
  NetLib_fn_ucAddRelayMember(st.ucLocalId, ucSource);
  // Tells all players to take ucSource out of the relay list they keep under the local id. Byte 0
  // must be the sender's own id, because fn_ucHandleWithdrawal drops the packet otherwise.
  uint8_t *p_uc = fn_p_ucHookPacket(NetLib_C_ucCodeWithdrawal, 2, NetLib_C_ucAllPlayers);
  if (p_uc) {
    NetLib_fn_p_ucData(p_uc)[0] = st.ucLocalId;
    NetLib_fn_p_ucData(p_uc)[1] = ucSource;
    fn_vSendOrRelease(p_uc, NetLib_C_ucNoPlayer, NetLib_C_uwNoPort);
  }
  // Replying with 0 ends the handshake after one notice each way: A sends 1, B moves its route and
  // replies 0, then A moves its route and sends nothing more.
  if (ucAnswer != 0) fn_vSendDirect(0, ucKind, uwPort);
  if (st.uwRoutingMode == 2) st.stHooks.p_fn_vOnDirect(uwPort);
  return NetLib_C_ucOk;
}

uint8_t fn_ucHandleWithdrawal(uint8_t *p_ucPacket, uint8_t, uint16_t) {
  // Mend: only the announcer withdraws a relay of its own.
  if (NetLib_fn_uwLength(p_ucPacket) < 2 || NetLib_fn_p_ucData(p_ucPacket)[0] != p_ucPacket[NetLib_C_ulOffSource]) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  NetLib_fn_ucRemoveRelayMember(NetLib_fn_p_ucData(p_ucPacket)[0], NetLib_fn_p_ucData(p_ucPacket)[1]);
  NetLib_fn_vFree(p_ucPacket);
  return NetLib_C_ucOk;
}

// ---- record exchange ----

void fn_vForgetStored(int32_t lExchangeId, uint8_t ucSender) {
  stNetLibListCursor stCursor;
  auto *p_st = static_cast<stNetLibStoredRecord *>(NetLib_fn_p_vListBegin(&stCursor, &g_p_stNetLib->stStoredRecords));
  while (p_st) {
    // A negative id matches every record. The parameter is wider than a byte so that -1 cannot
    // collide with a real exchange id of 0 to 255.
    if (lExchangeId < 0 || (p_st->ucExchangeId == lExchangeId && p_st->ucSender == ucSender)) {
      // The list entry holds the only pointer to the bytes, so they are freed before the entry is
      // removed. The removal returns the following entry, so this branch must not also step the
      // cursor.
      NetLib_fn_vFree(p_st->p_ucBytes);
      p_st = static_cast<stNetLibStoredRecord *>(NetLib_fn_p_vListRemove(&stCursor));
    } else {
      p_st = static_cast<stNetLibStoredRecord *>(NetLib_fn_p_vListNext(&stCursor));
    }
  }
}

bool fn_bHasStored(uint8_t ucExchangeId, uint8_t ucSender) {
  stNetLibListCursor stCursor;
  for (auto *p_st =
           static_cast<stNetLibStoredRecord *>(NetLib_fn_p_vListBegin(&stCursor, &g_p_stNetLib->stStoredRecords));
       p_st; p_st = static_cast<stNetLibStoredRecord *>(NetLib_fn_p_vListNext(&stCursor)))
    if (p_st->ucExchangeId == ucExchangeId && p_st->ucSender == ucSender) return true;
  return false;
}

uint8_t fn_ucHandleExchange(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  // A packet for somebody else, from an unknown player or from the local one is handed on with its
  // ownership, so it must not be freed here.
  if (p_ucPacket[NetLib_C_ulOffDestination] != st.ucLocalId || !NetLib_fn_p_stFindPlayer(ucSource) ||
      ucSource == st.ucLocalId)
    return NetLib_fn_ucUndeliverable(p_ucPacket, ucKind, uwPort);
  // An 8-byte head, with the id at 0 and the length at 4, precedes the record, so 20 data bytes
  // leave room for a record of at most 12. The test for fewer than 8 must come first, because
  // uwLength - 8u would wrap to a huge limit.
  const uint16_t uwLength = NetLib_fn_uwLength(p_ucPacket);
  const uint8_t *p_ucData = NetLib_fn_p_ucData(p_ucPacket);
  // Mend: the record's length must fit the packet.
  if (uwLength < 8 || NetLib_fn_ulRead32(p_ucData + 4) > uwLength - 8u) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  // Each accepted copy is acknowledged, repeats included, so a sender whose first acknowledgement
  // was lost gets another one.
  if (p_ucPacket[NetLib_C_ulOffAckKind] != NetLib_C_ucNoAck) NetLib_fn_ucSendAcknowledge(p_ucPacket);
  const uint8_t ucId = p_ucData[0];
  const uint32_t ulLength = NetLib_fn_ulRead32(p_ucData + 4);
  // Keeps at most one record per exchange id and sender: a repeated packet replaces the earlier
  // record, and the callback does not see the same sender twice.
  fn_vForgetStored(ucId, ucSource);
  stNetLibStoredRecord stRecord{ucSource, ucId, ulLength, nullptr};
  uint8_t ucStatus = NetLib_C_ucOk;
  // An empty record is stored with a null pointer and length 0. It still needs its entry, since
  // fn_bHasStored counts the sender as arrived by that alone.
  if (ulLength) {
    stRecord.p_ucBytes = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(ulLength));
    if (stRecord.p_ucBytes) std::memcpy(stRecord.p_ucBytes, p_ucData + 8, ulLength);
  }
  if (ulLength && !stRecord.p_ucBytes) {
    ucStatus = NetLib_C_ucNoMemory;
  } else {
    // Appends, so records are later delivered in order of arrival. The entry takes over p_ucBytes;
    // if the insertion fails, the bytes still belong here and are freed.
    stNetLibListCursor stCursor;
    NetLib_fn_p_vListBegin(&stCursor, &st.stStoredRecords);
    NetLib_fn_vListToEnd(&stCursor);
    if (!NetLib_fn_p_vListInsertCopy(&stCursor, &stRecord, sizeof stRecord)) {
      NetLib_fn_vFree(stRecord.p_ucBytes);
      ucStatus = NetLib_C_ucNoMemory;
    }
  }
  NetLib_fn_vFree(p_ucPacket);
  return ucStatus;
}

// The answer slots take the players that acknowledged the local record; the slots of
// the other players at the start follow them, so both tests read one array.
void fn_vExchangeAcknowledged(uint8_t ucPlayerId, uint8_t, uint8_t ucOutcome, uint32_t) {
  stNetLib &st = *g_p_stNetLib;
  // The slots are null once the exchange has been released, so an acknowledgement that comes in
  // afterwards is ignored.
  if (ucOutcome != NetLib_C_ucOutcomeAcknowledged || !st.a_ucAnswerSlots) return;
  // Only the first half of the array is searched, and the first free slot is taken, so the order
  // in which players answer does not matter.
  for (uint16_t i = 0; i < st.uwNbAnswerSlots; ++i)
    if (st.a_ucAnswerSlots[i] == NetLib_C_ucNoPlayer) {
      st.a_ucAnswerSlots[i] = ucPlayerId;
      return;
    }
}

int32_t fn_lDelayPollProc() {
  stNetLib &st = *g_p_stNetLib;
  const uint32_t ulNow = NetLib_fn_ulNow();
  stNetLibListCursor stCursor;
  auto *p_st = static_cast<stNetLibDelayed *>(NetLib_fn_p_vListBegin(&stCursor, &st.stDelayList));
  while (p_st) {
    // A packet is sent as soon as its due time is reached, equality included. The comparison also
    // holds when the tick counter wraps.
    if (!NetLib_fn_bBefore(ulNow, p_st->ulDue)) {
      // The packet pointer is saved because the entry is removed before routing. If routing
      // refuses the packet, no list refers to it any longer and it is freed here.
      uint8_t *p_ucPacket = p_st->p_ucPacket;
      p_st = static_cast<stNetLibDelayed *>(NetLib_fn_p_vListRemove(&stCursor));
      if (NetLib_fn_ucRoutePacket(p_ucPacket, NetLib_C_ucNoPlayer, NetLib_C_uwNoPort) != NetLib_C_ucOk)
        NetLib_fn_vFree(p_ucPacket);
    } else {
      p_st = static_cast<stNetLibDelayed *>(NetLib_fn_p_vListNext(&stCursor));
    }
  }
  return 0;
}

} // namespace

uint8_t NetLib_fn_ucBuildHandlerTables() {
  stNetLib &st = *g_p_stNetLib;
  const size_t ulSize = NetLib_C_ucNbCodes * sizeof(tdfnNetLibHandler);
  st.a_p_fnHandlers = static_cast<tdfnNetLibHandler *>(NetLib_fn_p_vAlloc(ulSize));
  st.a_p_fnConverters = static_cast<tdfnNetLibHandler *>(NetLib_fn_p_vAlloc(ulSize));
  // A table that was allocated stays in the instance on failure; it is not freed here.
  if (!st.a_p_fnHandlers || !st.a_p_fnConverters) return NetLib_C_ucNoMemory;
  // Null entries have a meaning in both tables: without a handler the packet is dropped, and
  // without a converter it is dispatched unchanged.
  std::memset(st.a_p_fnHandlers, 0, ulSize);
  std::memset(st.a_p_fnConverters, 0, ulSize);
  tdfnNetLibHandler *a_p_fnH = st.a_p_fnHandlers;
  tdfnNetLibHandler *a_p_fnC = st.a_p_fnConverters;
  a_p_fnH[NetLib_C_ucCodeQuery] = NetLib_fn_ucHandleQuery;
  a_p_fnH[NetLib_C_ucCodeDescription] = NetLib_fn_ucHandleDescription;
  a_p_fnH[8] = NetLib_fn_ucHandleJoinRequest;
  a_p_fnH[9] = NetLib_fn_ucHandleJoinCancelled;
  a_p_fnH[10] = NetLib_fn_ucHandleJoinConfirmation;
  a_p_fnH[11] = NetLib_fn_ucHandleYouAreIn;
  a_p_fnH[12] = NetLib_fn_ucHandleAccepted;
  a_p_fnH[13] = NetLib_fn_ucHandleRefused;
  a_p_fnH[14] = NetLib_fn_ucHandleNotForMe;
  a_p_fnH[15] = NetLib_fn_ucHandleBusy;
  a_p_fnH[NetLib_C_ucCodeTurnedAround] = NetLib_fn_ucHandleTurnedAround;
  a_p_fnH[NetLib_C_ucCodeWrapped] = NetLib_fn_ucHandleWrapped;
  a_p_fnH[NetLib_C_ucCodeBounce] = NetLib_fn_ucHandleBounce;
  a_p_fnH[NetLib_C_ucCodeLeave] = NetLib_fn_ucHandleLeave;
  a_p_fnH[NetLib_C_ucCodePlayerData] = NetLib_fn_ucHandlePlayerData;
  a_p_fnH[NetLib_C_ucCodeSessionData] = NetLib_fn_ucHandleSessionData;
  a_p_fnH[NetLib_C_ucCodeTimeProbe] = NetLib_fn_ucHandleTimeProbe;
  a_p_fnH[NetLib_C_ucCodeTimeAnswer] = NetLib_fn_ucHandleTimeAnswer;
  a_p_fnH[NetLib_C_ucCodeEject] = NetLib_fn_ucHandleEject;
  a_p_fnH[NetLib_C_ucCodeAcknowledge] = NetLib_fn_ucHandleAcknowledge;
  a_p_fnH[NetLib_C_ucCodeCapacity] = NetLib_fn_ucHandleCapacity;
  a_p_fnH[NetLib_C_ucCodeAnnounce] = fn_ucHandleAnnounce;
  a_p_fnH[NetLib_C_ucCodeDirect] = fn_ucHandleDirect;
  a_p_fnH[NetLib_C_ucCodeWithdrawal] = fn_ucHandleWithdrawal;
  a_p_fnH[NetLib_C_ucCodeExchange] = fn_ucHandleExchange;
  // A converter is needed for a code whose data holds multi-byte fields to be put into local
  // order. Its offsets must match what the handler of the same code reads, so the two have to be
  // changed together.
  a_p_fnC[NetLib_C_ucCodeDescription] = fn_ucConvertDescription;
  a_p_fnC[12] = fn_ucConvertCount;
  a_p_fnC[13] = fn_ucConvertReason;
  a_p_fnC[NetLib_C_ucCodePlayerData] = fn_ucConvertNothing;
  a_p_fnC[NetLib_C_ucCodeTimeProbe] = fn_ucConvertTime;
  a_p_fnC[NetLib_C_ucCodeTimeAnswer] = fn_ucConvertTime;
  a_p_fnC[NetLib_C_ucCodeEject] = fn_ucConvertNothing;
  a_p_fnC[NetLib_C_ucCodeCapacity] = fn_ucConvertCount;
  a_p_fnC[NetLib_C_ucCodeExchange] = fn_ucConvertExchange;
  return NetLib_C_ucOk;
}

void NetLib_fn_vReleaseHandlerTables() {
  stNetLib &st = *g_p_stNetLib;
  NetLib_fn_vFree(st.a_p_fnHandlers);
  NetLib_fn_vFree(st.a_p_fnConverters);
  // NetLib_fn_lSystemPollProc indexes the handler table without testing the pointer, so it must
  // not process packets after this until the tables are built again.
  st.a_p_fnHandlers = st.a_p_fnConverters = nullptr;
}

int32_t NetLib_fn_lSystemPollProc() {
  stNetLib &st = *g_p_stNetLib;
  uint8_t *p_ucPacket = nullptr;
  uint8_t ucKind = 0;
  uint16_t uwPort = 0;
  // The flag is tested again before every packet, so the loop ends if a handler takes the queues
  // down.
  while (st.ucQueuesCreated && NetLib_fn_ucTakeSystemPacket(&p_ucPacket, &ucKind, &uwPort) == NetLib_C_ucOk) {
    if (!p_ucPacket) continue;
    const uint8_t ucCode = NetLib_fn_ucCode(p_ucPacket);
    // Codes 3 to 30 can have a handler. The range is checked before the table is indexed, and
    // anything else is counted and released by the drop.
    if (ucCode < 3 || ucCode > 30 || !st.a_p_fnHandlers[ucCode]) {
      NetLib_fn_vDrop(p_ucPacket);
      continue;
    }
    // Bit 15 of the control word gives the byte order of the sender's data. Conversion happens
    // only when it differs from the local order, and before the handler, which can then read the
    // fields directly.
    if (((NetLib_fn_uwControl(p_ucPacket) >> 15) & 1) != st.ucByteOrder && st.a_p_fnConverters[ucCode])
      st.a_p_fnConverters[ucCode](p_ucPacket, ucKind, uwPort);
    // The handler owns the packet from here on and must free it or pass it on; the loop does not
    // touch it again.
    st.a_p_fnHandlers[ucCode](p_ucPacket, ucKind, uwPort);
  }
  // Runs after the dispatch, so packets that the handlers have queued can leave during the same
  // poll.
  NetLib_fn_vDrainSendQueue();
  return 0;
}

// ---- connection hooks ----

stNetLibConnectionHooks *NetLib_fn_p_stGetConnectionHooks() { return &g_p_stNetLib->stHooks; }

void NetLib_fn_vAnnounceConnection() {
  stNetLib &st = *g_p_stNetLib;
  uint16_t uwCount = 0;
  uint32_t ulValue = 0;
  // The hook returns 0 when it has filled in both values. Any other result, or a count of 0, means
  // there is nothing to announce.
  if (!st.stHooks.p_fn_ucGetAnnounce || st.stHooks.p_fn_ucGetAnnounce(&uwCount, &ulValue) != 0 || uwCount == 0) return;
  uint8_t *p_uc = fn_p_ucHookPacket(NetLib_C_ucCodeAnnounce, 6, NetLib_C_ucAllPlayers);
  if (!p_uc) return;
  NetLib_fn_vWrite32(NetLib_fn_p_ucData(p_uc), ulValue);
  NetLib_fn_vWrite16(NetLib_fn_p_ucData(p_uc) + 4, uwCount);
  fn_vSendOrRelease(p_uc, NetLib_C_ucNoPlayer, NetLib_C_uwNoPort);
}

int32_t NetLib_fn_lHookPollProc() {
  stNetLib &st = *g_p_stNetLib;
  if (!st.stHooks.p_fn_uwPollDirect) return 0;
  const uint16_t uwPort = st.stHooks.p_fn_uwPollDirect();
  // A port other than NetLib_C_uwNoPort starts the handshake over TCP: the 1 asks the other side
  // to answer with its own notice, which fn_ucHandleDirect then handles here.
  if (uwPort != NetLib_C_uwNoPort) fn_vSendDirect(1, eNetLibDriverTcp, uwPort);
  return 0;
}

// ---- artificial delay ----

uint8_t NetLib_fn_ucSetSendDelay(uint32_t ulBase, uint32_t ulJitter) {
  stNetLib &st = *g_p_stNetLib;
  st.ulDelayBase = ulBase;
  st.ulDelayJitter = ulJitter;
  // Either part alone turns the delay on; both at zero turn it off and remove the poll procedure.
  st.ucDelayOn = ulBase || ulJitter;
  if (st.ucDelayOn) NetLib_fn_ucAddPollProc(fn_lDelayPollProc);
  else NetLib_fn_ucRemovePollProc(fn_lDelayPollProc);
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucDelaySend(uint8_t *p_ucPacket, uint8_t ucDestination) {
  stNetLib &st = *g_p_stNetLib;
  // The jitter is drawn from 0 to ulDelayJitter inclusive: with base 100 and jitter 20, a random
  // 47 gives 47 % 21 = 5 and the packet is due 105 ticks from now. UINT32_MAX is handled apart
  // because adding 1 would make the divisor 0.
  const uint32_t ulJitter =
      st.ulDelayJitter == UINT32_MAX ? NetLib_fn_ulRandom() : NetLib_fn_ulRandom() % (st.ulDelayJitter + 1);
  const stNetLibDelayed stRecord{NetLib_fn_ulNow() + st.ulDelayBase + ulJitter, p_ucPacket, ucDestination};
  stNetLibListCursor stCursor;
  NetLib_fn_p_vListBegin(&stCursor, &st.stDelayList);
  NetLib_fn_vListToEnd(&stCursor);
  // On success the delay list owns the packet; when there is no memory it remains the caller's, as
  // with a failed NetLib_fn_ucRoutePacket.
  return NetLib_fn_p_vListInsertCopy(&stCursor, &stRecord, sizeof stRecord) ? NetLib_C_ucOk : NetLib_C_ucNoMemory;
}

void NetLib_fn_vReleaseDelayList() {
  stNetLibListCursor stCursor;
  auto *p_st = static_cast<stNetLibDelayed *>(NetLib_fn_p_vListBegin(&stCursor, &g_p_stNetLib->stDelayList));
  while (p_st) {
    // Packets still waiting are discarded, not sent. Each is freed before its entry, which holds
    // the pointer to it, is removed.
    NetLib_fn_vFree(p_st->p_ucPacket);
    p_st = static_cast<stNetLibDelayed *>(NetLib_fn_p_vListRemove(&stCursor));
  }
}

uint8_t NetLib_fn_ucSendByDestination(uint8_t *p_ucPacket) {
  if (g_p_stNetLib->ucDelayOn) return NetLib_fn_ucDelaySend(p_ucPacket, p_ucPacket[NetLib_C_ulOffDestination]);
  return NetLib_fn_ucRoutePacket(p_ucPacket, NetLib_C_ucNoPlayer, NetLib_C_uwNoPort);
}

// ---- record exchange ----

void NetLib_fn_vReleaseExchange() {
  stNetLib &st = *g_p_stNetLib;
  // Without this flag the stored list does not exist yet and must not be walked.
  if (st.ucStoredCreated) fn_vForgetStored(-1, 0);
  NetLib_fn_vFree(st.a_ucAnswerSlots);
  st.a_ucAnswerSlots = nullptr;
  st.uwNbAnswerSlots = 0;
  st.ucExchangeRunning = 0;
}

uint8_t NetLib_fn_ucExchangeRecords(uint8_t ucExchangeId, uint32_t ulTimeout, const void *p_vData, uint32_t ulLength,
                                    tdfnNetLibExchangeCallback p_fnCallback, uint8_t ucUnguaranteed, uint8_t ucTarget) {
  stNetLib &st = *g_p_stNetLib;
  // Meant to be called repeatedly with the same id: the first call sends the local record, and
  // each call polls and returns NetLib_C_ucExchangeRunning until the exchange completes or times
  // out. The final call delivers the records and clears the state, so another call with that id
  // starts a new exchange.
  if (!st.ucInitialised) return NetLib_C_ucNotInitialised;
  // Mend: the local id and 255 stand for every player, as 254 does.
  if (ucTarget == st.ucLocalId || ucTarget == NetLib_C_ucNoPlayer) ucTarget = NetLib_C_ucAllPlayers;
  if (!st.ucExchangeRunning || st.ucExchangeId != ucExchangeId) {
    // Head and record share a 16-bit length, so a record can hold at most 65527 bytes. The check
    // precedes the release, so an oversized request leaves an exchange that is already running
    // untouched.
    if (ulLength > NetLib_C_uwMaxLength - 8u) return NetLib_C_ucBadCount;
    NetLib_fn_vReleaseExchange();
    // uwNbPlayers includes the local player and must be at least 1. With four players there are
    // three others and six slots: 0 to 2 for acknowledgements, 3 to 5 for the expected ids.
    const uint16_t uwOthers = static_cast<uint16_t>(st.uwNbPlayers - 1);
    // Slots: [0, others) the acknowledging players, [others, 2 others) the players expected.
    if (uwOthers) {
      st.a_ucAnswerSlots = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(2u * uwOthers));
      if (!st.a_ucAnswerSlots) return NetLib_C_ucNoMemory;
      std::memset(st.a_ucAnswerSlots, NetLib_C_ucNoPlayer, 2u * uwOthers);
      // Fills the second half with the players present now; anyone who joins later is not waited
      // for. The number of occupied entries besides the local one must equal uwOthers, or this
      // would write past the array.
      uint16_t uwAt = uwOthers;
      for (uint16_t i = 0; i < st.uwCapacity; ++i)
        if (i != st.uwLocalIndex && st.a_stPlayers[i].ucId != NetLib_C_ucNoPlayer)
          st.a_ucAnswerSlots[uwAt++] = st.a_stPlayers[i].ucId;
    }
    st.uwNbAnswerSlots = uwOthers;
    st.ucExchangeRunning = 1;
    st.ucExchangeId = ucExchangeId;
    st.ucExchangeTarget = ucTarget;
    st.ucExchangeUnguaranteed = ucUnguaranteed != 0;
    // The later test takes any NetLib_C_ucNoPlayer in the first half as an acknowledgement still
    // owed. Clearing all but slot 0 makes it wait for one only: with three others the half becomes
    // 255, 0, 0.
    if (ucTarget != NetLib_C_ucAllPlayers) {
      // A named target answers in the first slot alone.
      for (uint16_t i = 1; i < uwOthers; ++i) st.a_ucAnswerSlots[i] = 0;
    }
    // The same layout that fn_ucHandleExchange reads: id at 0, three zero bytes, length at 4.
    uint8_t a_ucHead[8] = {ucExchangeId, 0, 0, 0, 0, 0, 0, 0};
    NetLib_fn_vWrite32(a_ucHead + 4, ulLength);
    auto *p_ucData = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(8 + ulLength));
    if (!p_ucData) return NetLib_C_ucNoMemory;
    std::memcpy(p_ucData, a_ucHead, 8);
    if (ulLength) std::memcpy(p_ucData + 8, p_vData, ulLength);
    stNetLibSendDesc stDesc{};
    stDesc.ucDestination = ucTarget;
    stDesc.p_vData = p_ucData;
    stDesc.uwLength = static_cast<uint16_t>(8 + ulLength);
    stDesc.ucGuaranteed = ucUnguaranteed ? 0 : 1;
    stDesc.ulGiveUpSpan = ulTimeout;
    stDesc.ulResendPeriod = 250;
    stDesc.ucAckKind = ucExchangeId;
    stDesc.p_fnCallback = fn_vExchangeAcknowledged;
    NetLib_fn_ucSendSystemMessage(&stDesc, NetLib_C_ucCodeExchange);
    NetLib_fn_vFree(p_ucData);
    // The deadline is in system milliseconds, while the artificial delay counts in ticks; the two
    // must not be mixed.
    st.ulExchangeDue = NetLib_fn_ulSystemMs() + ulTimeout;
  }
  // Polling before the tests lets this call count acknowledgements and records that have just come
  // in.
  NetLib_fn_vPoll();
  uint8_t ucResult = NetLib_C_ucExchangeComplete;
  // An unguaranteed exchange asks for no acknowledgements, so its slots would stay empty and only
  // the records are tested.
  if (!st.ucExchangeUnguaranteed)
    for (uint16_t i = 0; i < st.uwNbAnswerSlots; ++i)
      if (st.a_ucAnswerSlots[i] == NetLib_C_ucNoPlayer) ucResult = NetLib_C_ucExchangeUnacknowledged;
  // Records are looked for only once no acknowledgement is owed, so when both are lacking the
  // result is NetLib_C_ucExchangeUnacknowledged.
  if (ucResult == NetLib_C_ucExchangeComplete) {
    if (st.ucExchangeTarget == NetLib_C_ucAllPlayers) {
      // Slot i of the second half holds an expected id: with three others, slots 3, 4 and 5 are
      // checked.
      for (uint16_t i = 0; i < st.uwNbAnswerSlots; ++i)
        if (!fn_bHasStored(ucExchangeId, st.a_ucAnswerSlots[st.uwNbAnswerSlots + i]))
          ucResult = NetLib_C_ucExchangeMissing;
    } else if (!fn_bHasStored(ucExchangeId, st.ucExchangeTarget)) {
      ucResult = NetLib_C_ucExchangeMissing;
    }
  }
  // Before the deadline a gap only means that the caller should call again; from the deadline on,
  // the gap itself becomes the final result.
  if (ucResult != NetLib_C_ucExchangeComplete && NetLib_fn_bBefore(NetLib_fn_ulSystemMs(), st.ulExchangeDue))
    return NetLib_C_ucExchangeRunning;
  // Also runs after a timeout, with whatever records did arrive. The bytes are freed by the
  // release below, so the callback must copy what it wants to keep, and it gets a null pointer for
  // an empty record.
  if (p_fnCallback) {
    stNetLibListCursor stCursor;
    for (auto *p_st = static_cast<stNetLibStoredRecord *>(NetLib_fn_p_vListBegin(&stCursor, &st.stStoredRecords)); p_st;
         p_st = static_cast<stNetLibStoredRecord *>(NetLib_fn_p_vListNext(&stCursor)))
      if (p_st->ucExchangeId == ucExchangeId)
        p_fnCallback(p_st->ucSender, ucExchangeId, p_st->p_ucBytes, p_st->ulLength);
  }
  NetLib_fn_vReleaseExchange();
  return ucResult;
}
