// NetLib's clock measurement: time probes and answers, the clock table, latencies and
// the conversion of a local time into a player's clock.
#include <cstring>

#include "net/netlib/netlib_state.h"

namespace {

// A peer's clock faster than a microsecond counter is not believed.
constexpr uint32_t C_ulMaxPeerTicksPerSecond = 1000000;
constexpr uint32_t C_ulProbePeriodMs = 50;
// Four bytes each for the send time, the answerer's time and its tick rate, then two for the probe
// number: 4 + 4 + 4 + 2 = 14.
constexpr uint16_t C_uwProbeLength = 14;

// Stands in for the game's join callback while NetLib_fn_ucMeasureLatencies pumps, because the
// clock table is filled once at the start.
uint8_t fn_ucRefuseJoiner(stNetLibPlayer *, uint32_t *p_ulReason) {
  *p_ulReason = 0xFFFFFFFFu;
  return NetLib_C_ucNo;
}

uint32_t fn_ulNowMs() {
  const stNetLib &st = *g_p_stNetLib;
  return NetLib_fn_ulTicksToMilliseconds(NetLib_fn_ulNow(), st.ulTicksPerSecond);
}

stNetLibClockEntry *fn_p_stEntry(uint8_t ucPlayerId) {
  stNetLib &st = *g_p_stNetLib;
  for (uint16_t i = 0; st.a_stClock && i < st.uwNbClock; ++i)
    if (st.a_stClock[i].ucPlayerId == ucPlayerId) return &st.a_stClock[i];
  return nullptr;
}

// The local entry is skipped because no answer is counted for it. With no other player the result
// is true at once.
bool fn_bAllAnswered(uint16_t uwReplies) {
  const stNetLib &st = *g_p_stNetLib;
  for (uint16_t i = 0; i < st.uwNbClock; ++i)
    if (st.a_stClock[i].ucPlayerId != st.ucLocalId && st.a_stClock[i].uwReplies < uwReplies) return false;
  return true;
}

// Bytes 4 to 11 are left for the answerer to fill. The number and send time are also kept locally,
// because the answer is timed by that record and not by the time it carries back.
void fn_vSendProbe(uint16_t uwNumber, uint32_t ulMs) {
  stNetLib &st = *g_p_stNetLib;
  uint8_t *p_uc =
      NetLib_fn_p_ucNewPacket(C_uwProbeLength, NetLib_C_ucCodeTimeProbe, st.ucLocalId, NetLib_C_ucAllPlayers,
                              NetLib_fn_uwMakeControl(NetLib_C_ucCodeTimeProbe, 15, 0, 1));
  if (!p_uc) return;
  NetLib_fn_vWrite32(NetLib_fn_p_ucData(p_uc), ulMs);
  NetLib_fn_vWrite16(NetLib_fn_p_ucData(p_uc) + 12, uwNumber);
  st.a_stProbes[st.ulNbProbes % NetLib_C_ulNbProbesKept] = {uwNumber, ulMs};
  ++st.ulNbProbes;
  if (NetLib_fn_ucSendByDestination(p_uc) != NetLib_C_ucOk) NetLib_fn_vFree(p_uc);
}

// The local send time of a probe still kept, false for an unknown or forgotten one.
bool fn_bProbeSent(uint16_t uwNumber, uint32_t *p_ulSentMs) {
  const stNetLib &st = *g_p_stNetLib;
  // The probes lie in a ring searched from the newest back. With N slots and N + 2 probes sent,
  // the search starts at slot 1, then 0, then N - 1; before the ring is full, unwritten slots are
  // left out.
  const uint32_t ulKept = st.ulNbProbes < NetLib_C_ulNbProbesKept ? st.ulNbProbes : NetLib_C_ulNbProbesKept;
  for (uint32_t i = 0; i < ulKept; ++i) {
    const uint32_t ulAt = (st.ulNbProbes - 1 - i) % NetLib_C_ulNbProbesKept;
    if (st.a_stProbes[ulAt].uwNumber == uwNumber) {
      *p_ulSentMs = st.a_stProbes[ulAt].ulSentMs;
      return true;
    }
  }
  return false;
}

} // namespace

// The product needs 64 bits: 5,000,000 ticks times 1000 is past 32 bits, yet at 1,000,000 ticks a
// second the result is just 5000. A rate of 0 gives 0 instead of a division by zero.
uint32_t NetLib_fn_ulTicksToMilliseconds(uint32_t ulTicks, uint32_t ulTicksPerSecond) {
  if (ulTicksPerSecond == 0) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(ulTicks) * 1000u / ulTicksPerSecond);
}

// Fractions are dropped: at 60 ticks a second, 1 ms becomes 0 ticks.
uint32_t NetLib_fn_ulMillisecondsToTicks(uint32_t ulMs, uint32_t ulTicksPerSecond) {
  return static_cast<uint32_t>(static_cast<uint64_t>(ulMs) * ulTicksPerSecond / 1000u);
}

void NetLib_fn_vReleaseClock() {
  stNetLib &st = *g_p_stNetLib;
  NetLib_fn_vFree(st.a_stClock);
  st.a_stClock = nullptr;
  st.uwNbClock = 0;
  st.ucMeasuring = 0;
}

// Blocks while it sends probes and pumps; NetLib_fn_ucHandleTimeAnswer adds up the answers in the
// table, and the sums become averages at the end. Running out of time still returns NetLib_C_ucOk,
// so callers should check the reply count from NetLib_fn_lGetPlayerLatency.
uint8_t NetLib_fn_ucMeasureLatencies(uint16_t uwReplies, uint32_t ulTimeout) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucInitialised) return NetLib_C_ucNotInitialised;
  if (!st.p_fnTick) return NetLib_C_ucNoTickFunction;
  const uint32_t ulEnd = NetLib_fn_ulNow() + ulTimeout;
  NetLib_fn_vReleaseClock();
  st.a_stClock = static_cast<stNetLibClockEntry *>(NetLib_fn_p_vAlloc(st.uwCapacity * sizeof(stNetLibClockEntry)));
  if (!st.a_stClock) return NetLib_C_ucNoMemory;
  const tdfnNetLibJoinRequest p_fnSaved = st.p_fnJoinRequest;
  st.p_fnJoinRequest = fn_ucRefuseJoiner;
  st.a_stClock[st.uwNbClock++] = {st.ucLocalId, 0.0, 0, st.ulTicksPerSecond, 0, 0};
  for (uint16_t i = 0; i < st.uwCapacity; ++i)
    if (i != st.uwLocalIndex && st.a_stPlayers[i].ucId != NetLib_C_ucNoPlayer)
      st.a_stClock[st.uwNbClock++] = {st.a_stPlayers[i].ucId, 0.0, 0, 0, 0, 0};
  // Must be set before the first pump, as answers are refused while it is 0.
  st.ucMeasuring = 1;
  // Numbering restarts at 0, so records of an earlier measurement must not be matched.
  st.ulNbProbes = 0;
  uint16_t uwNumber = 0;
  bool bFirst = true;
  uint32_t ulLastMs = 0;
  for (;;) {
    const uint32_t ulMs = NetLib_fn_ulSystemMs();
    // The unsigned difference survives a wrap: from 0xFFFFFFF0 to 0x30 is 64 ms, which is over the
    // period, so a probe goes out.
    if (bFirst || ulMs - ulLastMs > C_ulProbePeriodMs) {
      fn_vSendProbe(uwNumber++, fn_ulNowMs());
      ulLastMs = ulMs;
      bFirst = false;
    }
    NetLib_fn_vPoll();
    if (fn_bAllAnswered(uwReplies) || !NetLib_fn_bBefore(NetLib_fn_ulNow(), ulEnd)) break;
  }
  // From here on the game's own callback decides about joiners again.
  st.p_fnJoinRequest = p_fnSaved;
  st.ucMeasuring = 0;
  for (uint16_t i = 0; i < st.uwNbClock; ++i) {
    stNetLibClockEntry &stE = st.a_stClock[i];
    // Players who did not answer keep their zeros, and the divisions below are spared a zero
    // divisor.
    if (stE.uwReplies == 0) continue;
    stE.dOffset /= stE.uwReplies;
    stE.ulDelay /= stE.uwReplies;
  }
  return NetLib_C_ucOk;
}

// Answers in the same packet: the sender's time and the probe number stay where they are, the
// local time and rate are filled in, and source and destination change places. The packet is
// passed on or freed on every path.
uint8_t NetLib_fn_ucHandleTimeProbe(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  if (ucSource == st.ucLocalId || !NetLib_fn_p_stFindPlayer(ucSource) ||
      p_ucPacket[NetLib_C_ulOffDestination] != st.ucLocalId)
    return NetLib_fn_ucUndeliverable(p_ucPacket, ucKind, uwPort);
  // Mend: a probe too short for its three times is not answered.
  if (NetLib_fn_uwLength(p_ucPacket) < C_uwProbeLength) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  uint8_t *p_ucData = NetLib_fn_p_ucData(p_ucPacket);
  NetLib_fn_vWrite32(p_ucData + 4, fn_ulNowMs());
  NetLib_fn_vWrite32(p_ucData + 8, st.ulTicksPerSecond);
  NetLib_fn_vSetKind(p_ucPacket, NetLib_C_ucCodeTimeAnswer, 15, 0, 1);
  p_ucPacket[NetLib_C_ulOffDestination] = ucSource;
  p_ucPacket[NetLib_C_ulOffSource] = st.ucLocalId;
  p_ucPacket[NetLib_C_ulOffAckKind] = NetLib_C_ucNoAck;
  const uint8_t ucStatus = NetLib_fn_ucSendByDestination(p_ucPacket);
  if (ucStatus != NetLib_C_ucOk) NetLib_fn_vFree(p_ucPacket);
  return ucStatus;
}

uint8_t NetLib_fn_ucHandleTimeAnswer(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  if (ucSource == st.ucLocalId || !NetLib_fn_p_stFindPlayer(ucSource) ||
      p_ucPacket[NetLib_C_ulOffDestination] != st.ucLocalId)
    return NetLib_fn_ucUndeliverable(p_ucPacket, ucKind, uwPort);
  // An answer that comes in after the measurement has ended would spoil the averages, so it is
  // discarded.
  if (!st.a_stClock || !st.ucMeasuring) {
    NetLib_fn_vFree(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  const uint8_t *p_ucData = NetLib_fn_p_ucData(p_ucPacket);
  const uint16_t uwLength = NetLib_fn_uwLength(p_ucPacket);
  // The three reads fall back to 0 for a short packet, so nothing past its data is read before the
  // check below refuses it.
  const uint32_t ulAnswerMs = uwLength >= C_uwProbeLength ? NetLib_fn_ulRead32(p_ucData + 4) : 0;
  const uint32_t ulRate = uwLength >= C_uwProbeLength ? NetLib_fn_ulRead32(p_ucData + 8) : 0;
  const uint16_t uwNumber = uwLength >= C_uwProbeLength ? NetLib_fn_uwRead16(p_ucData + 12) : 0;
  stNetLibClockEntry *p_stEntry = fn_p_stEntry(ucSource);
  // The number must be later than the last one counted, as a signed 16-bit step: after 65535,
  // number 2 is a step of 3 and passes, while 4 after 5 is refused.
  uint32_t ulSentMs = 0;
  // Mend: an answer counts only for a probe this machine sent and kept, once per probe,
  // timed by the local send time; a clock rate of 0 or beyond belief is refused.
  if (uwLength < C_uwProbeLength || ulRate == 0 || ulRate > C_ulMaxPeerTicksPerSecond ||
      !fn_bProbeSent(uwNumber, &ulSentMs) ||
      (p_stEntry && p_stEntry->uwReplies && static_cast<int16_t>(uwNumber - p_stEntry->uwLastProbe) <= 0)) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  NetLib_fn_vFree(p_ucPacket);
  if (!p_stEntry) return NetLib_C_ucOk;
  // Half the round trip stands for the one-way delay. Sent at 1000 and back at 1040 gives 20; if
  // the peer's clock read 5000, the offset is 1000 + 20 - 5000 = -3980, local minus peer.
  const uint32_t ulHalf = (fn_ulNowMs() - ulSentMs) >> 1;
  p_stEntry->ulDelay += ulHalf;
  ++p_stEntry->uwReplies;
  // Mend: the clocks' difference as a signed 32-bit value, so a wrap between them is no jump.
  p_stEntry->dOffset += static_cast<double>(static_cast<int32_t>(ulSentMs + ulHalf - ulAnswerMs));
  p_stEntry->ulTicksPerSecond = ulRate;
  p_stEntry->uwLastProbe = uwNumber;
  return NetLib_C_ucOk;
}

// Gives the average one-way delay in local ticks. During a measurement ulDelay is still a sum, so
// 0 is returned, though the reply count is already reported.
int32_t NetLib_fn_lGetPlayerLatency(uint8_t ucPlayerId, uint16_t *p_uwReplies) {
  const stNetLib &st = *g_p_stNetLib;
  const stNetLibClockEntry *p_st = ucPlayerId == st.ucLocalId ? nullptr : fn_p_stEntry(ucPlayerId);
  if (p_uwReplies) *p_uwReplies = p_st ? p_st->uwReplies : 0;
  if (!p_st || st.ucMeasuring) return 0;
  return static_cast<int32_t>(NetLib_fn_ulMillisecondsToTicks(p_st->ulDelay, st.ulTicksPerSecond));
}

// Goes through milliseconds because the two machines may tick at different rates. A result of 0
// also stands for a player whose clock has not been measured.
uint32_t NetLib_fn_ulLocalTimeToPlayerTime(uint8_t ucPlayerId, uint32_t ulLocalTicks) {
  const stNetLib &st = *g_p_stNetLib;
  if (ucPlayerId == st.ucLocalId) return ulLocalTicks;
  const stNetLibClockEntry *p_st = fn_p_stEntry(ucPlayerId);
  if (!p_st || p_st->uwReplies == 0 || st.ulTicksPerSecond == 0) return 0;
  uint32_t ulMs = NetLib_fn_ulTicksToMilliseconds(ulLocalTicks, st.ulTicksPerSecond);
  // The offset is local minus peer, so it is subtracted: local 2000 ms with an offset of -3980
  // gives 5980 on the peer's clock.
  ulMs -= static_cast<uint32_t>(static_cast<int32_t>(p_st->dOffset));
  return NetLib_fn_ulMillisecondsToTicks(ulMs, p_st->ulTicksPerSecond);
}
