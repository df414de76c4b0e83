// NetLib's guaranteed delivery: kept copies resent until acknowledged or given up.
#include <cstring>

#include "net/netlib/netlib_state.h"

namespace {

// Keeps a private copy of the packet addressed to one player. Nothing is sent here, and both times
// start at now, so the first resend waits a full period.
uint8_t fn_ucAddRecord(const uint8_t *p_ucPacket, uint8_t ucDestination, const stNetLibSendDesc *p_stDesc,
                       uint32_t ulNow) {
  stNetLib &st = *g_p_stNetLib;
  stNetLibGuaranteedSend stRecord{};
  stRecord.p_ucPacket = NetLib_fn_p_ucCopyPacket(p_ucPacket);
  if (!stRecord.p_ucPacket) return NetLib_C_ucNoMemory;
  stRecord.p_ucPacket[NetLib_C_ulOffDestination] = ucDestination;
  stRecord.ulLastSend = ulNow;
  stRecord.ulFirstSend = ulNow;
  stRecord.ulGiveUpSpan = p_stDesc->ulGiveUpSpan;
  stRecord.ulResendPeriod = p_stDesc->ulResendPeriod;
  stRecord.ucAckKind = p_stDesc->ucAckKind;
  stRecord.ulCallbackArg = p_stDesc->ulCallbackArg;
  stRecord.p_fnCallback = p_stDesc->p_fnCallback;
  stNetLibListCursor stCursor;
  NetLib_fn_p_vListBegin(&stCursor, &st.stGuaranteed);
  // Records are appended, so the list runs from oldest to newest and an acknowledgement settles
  // the oldest match.
  NetLib_fn_vListToEnd(&stCursor);
  // The list stores a copy of the record, which then owns the packet copy. If the insertion fails,
  // nobody else holds the packet, so it is freed here.
  if (!NetLib_fn_p_vListInsertCopy(&stCursor, &stRecord, sizeof stRecord)) {
    NetLib_fn_vFree(stRecord.p_ucPacket);
    return NetLib_C_ucNoMemory;
  }
  return NetLib_C_ucOk;
}

} // namespace

uint8_t NetLib_fn_ucMakeGuaranteed(const uint8_t *p_ucPacket, const stNetLibSendDesc *p_stDesc) {
  stNetLib &st = *g_p_stNetLib;
  if (!p_ucPacket) return NetLib_C_ucBadChecksum;
  if (!st.ucListsCreated) return NetLib_C_ucNotInitialised;
  NetLib_fn_ucAddPollProc(NetLib_fn_lResendPollProc);
  const uint32_t ulNow = NetLib_fn_ulNow();
  const uint8_t ucDestination = p_ucPacket[NetLib_C_ulOffDestination];
  // A packet for one player needs one record. One for all players is split below into a record per
  // other player, so each is acknowledged, resent and given up separately: with 3 others, 3
  // records.
  if (ucDestination != NetLib_C_ucAllPlayers) return fn_ucAddRecord(p_ucPacket, ucDestination, p_stDesc, ulNow);
  for (uint16_t i = 0; i < st.uwCapacity; ++i) {
    const uint8_t ucId = st.a_stPlayers[i].ucId;
    if (ucId == NetLib_C_ucNoPlayer || i == st.uwLocalIndex) continue;
    const uint8_t ucStatus = fn_ucAddRecord(p_ucPacket, ucId, p_stDesc, ulNow);
    // Stops at the first failure; the records already added stay in the list and go on being
    // resent.
    if (ucStatus != NetLib_C_ucOk) return ucStatus;
  }
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucSendAcknowledge(const uint8_t *p_ucPacket) {
  stNetLib &st = *g_p_stNetLib;
  if (!p_ucPacket) return NetLib_C_ucBadChecksum;
  const uint8_t ucKind = p_ucPacket[NetLib_C_ulOffAckKind];
  // The sender asked for no acknowledgement, so there is nothing to do and this counts as success.
  if (ucKind == NetLib_C_ucNoAck) return NetLib_C_ucOk;
  uint8_t *p_ucAck =
      NetLib_fn_p_ucNewPacket(1, NetLib_C_ucCodeAcknowledge, st.ucLocalId, p_ucPacket[NetLib_C_ulOffSource],
                              NetLib_fn_uwMakeControl(NetLib_C_ucCodeAcknowledge, 15, 0, 0));
  if (!p_ucAck) return NetLib_C_ucNoMemory;
  // The single data byte repeats the kind asked for. With the acknowledging player's id as source,
  // it is what the other side uses to find its record.
  NetLib_fn_p_ucData(p_ucAck)[0] = ucKind;
  const uint8_t ucStatus = NetLib_fn_ucRoutePacket(p_ucAck, NetLib_C_ucNoPlayer, NetLib_C_uwNoPort);
  if (ucStatus != NetLib_C_ucOk) NetLib_fn_vFree(p_ucAck);
  return ucStatus;
}

int32_t NetLib_fn_lResendPollProc() {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucListsCreated) return 1;
  stNetLibListCursor stCursor;
  auto *p_st = static_cast<stNetLibGuaranteedSend *>(NetLib_fn_p_vListBegin(&stCursor, &st.stGuaranteed));
  while (p_st) {
    const uint32_t ulNow = NetLib_fn_ulNow();
    // Mend: tick comparisons through the signed difference, safe across a wrap of the tick.
    if (NetLib_fn_bBefore(p_st->ulFirstSend + p_st->ulGiveUpSpan, ulNow)) {
      // Copied before the removal, since the callback and the packet are still needed once the
      // list entry is gone. With a first send at 1000 and a span of 5000, the record is kept at
      // 6000 and given up at 6001.
      const stNetLibGuaranteedSend stGone = *p_st;
      p_st = static_cast<stNetLibGuaranteedSend *>(NetLib_fn_p_vListRemove(&stCursor));
      if (stGone.p_fnCallback)
        stGone.p_fnCallback(stGone.p_ucPacket[NetLib_C_ulOffDestination], stGone.ucAckKind, NetLib_C_ucOutcomeGivenUp,
                            stGone.ulCallbackArg);
      // Freed after the callback, whose first argument is read from this packet.
      NetLib_fn_vFree(stGone.p_ucPacket);
      continue;
    }
    // A period of 0 means no resending: the record only waits for its acknowledgement or its
    // give-up time. Otherwise, a last send at 1000 and a period of 200 make it due from 1200 on.
    if (p_st->ulResendPeriod != 0 && !NetLib_fn_bBefore(ulNow, p_st->ulLastSend + p_st->ulResendPeriod)) {
      // A copy is sent because a successful send takes the packet over, while the kept one must
      // remain for the next resend.
      uint8_t *p_ucCopy = NetLib_fn_p_ucCopyPacket(p_st->p_ucPacket);
      if (p_ucCopy) {
        p_ucCopy[NetLib_C_ulOffSource] = st.ucLocalId;
        // After a failed send the last time stays as it was, so the packet is due again on the
        // next pass.
        if (NetLib_fn_ucSendByDestination(p_ucCopy) == NetLib_C_ucOk) p_st->ulLastSend = ulNow;
        else NetLib_fn_vFree(p_ucCopy);
      }
    }
    p_st = static_cast<stNetLibGuaranteedSend *>(NetLib_fn_p_vListNext(&stCursor));
  }
  return NetLib_fn_ulListCount(&st.stGuaranteed) == 0 ? 1 : 0;
}

uint8_t NetLib_fn_ucHandleAcknowledge(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  // An acknowledgement for another player is passed on, and the local records are not searched.
  if (p_ucPacket[NetLib_C_ulOffDestination] != st.ucLocalId)
    return NetLib_fn_ucUndeliverable(p_ucPacket, ucKind, uwPort);
  // Mend: an acknowledgement must carry its kind.
  if (NetLib_fn_uwLength(p_ucPacket) < 1) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  const uint8_t ucAckKind = NetLib_fn_p_ucData(p_ucPacket)[0];
  NetLib_fn_vFree(p_ucPacket);
  stNetLibListCursor stCursor;
  for (auto *p_st = static_cast<stNetLibGuaranteedSend *>(NetLib_fn_p_vListBegin(&stCursor, &st.stGuaranteed)); p_st;
       p_st = static_cast<stNetLibGuaranteedSend *>(NetLib_fn_p_vListNext(&stCursor))) {
    // Both the kind and the player must match. The destination was set for each record when it was
    // added, so one player's answer does not settle another's copy.
    if (p_st->ucAckKind != ucAckKind || p_st->p_ucPacket[NetLib_C_ulOffDestination] != ucSource) continue;
    const stNetLibGuaranteedSend stDone = *p_st;
    NetLib_fn_p_vListRemove(&stCursor);
    if (stDone.p_fnCallback)
      stDone.p_fnCallback(ucSource, stDone.ucAckKind, NetLib_C_ucOutcomeAcknowledged, stDone.ulCallbackArg);
    NetLib_fn_vFree(stDone.p_ucPacket);
    // One acknowledgement settles one record; a later one with the same kind and player waits for
    // its own.
    break;
  }
  return NetLib_C_ucOk;
}

// Drops every record of one kind without calling its callback, so whoever waits on that callback
// hears nothing.
void NetLib_fn_vForgetGuaranteed(uint8_t ucAckKind) {
  if (!g_p_stNetLib->ucListsCreated) return;
  stNetLibListCursor stCursor;
  auto *p_st = static_cast<stNetLibGuaranteedSend *>(NetLib_fn_p_vListBegin(&stCursor, &g_p_stNetLib->stGuaranteed));
  while (p_st) {
    if (p_st->ucAckKind != ucAckKind) {
      p_st = static_cast<stNetLibGuaranteedSend *>(NetLib_fn_p_vListNext(&stCursor));
      continue;
    }
    NetLib_fn_vFree(p_st->p_ucPacket);
    // The removal returns the following record, so the cursor must not be advanced as well, or one
    // record would be skipped.
    p_st = static_cast<stNetLibGuaranteedSend *>(NetLib_fn_p_vListRemove(&stCursor));
  }
}

// Empties the whole list, again without callbacks. Each packet is freed before its record, which
// holds the only pointer to it.
void NetLib_fn_vReleaseGuaranteed() {
  stNetLibListCursor stCursor;
  auto *p_st = static_cast<stNetLibGuaranteedSend *>(NetLib_fn_p_vListBegin(&stCursor, &g_p_stNetLib->stGuaranteed));
  while (p_st) {
    NetLib_fn_vFree(p_st->p_ucPacket);
    p_st = static_cast<stNetLibGuaranteedSend *>(NetLib_fn_p_vListRemove(&stCursor));
  }
}
