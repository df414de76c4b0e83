// NetLib's routing layer: packets and their checksums, the route and relay tables, the
// three queues, the central send, the drain and receive loops, the receive entry, the
// undeliverable rule and the driver table.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "net/netlib/netlib_state.h"

namespace {

// Port states in which the drain leaves an address queued for a later pass. A status outside this
// set, 0 included, lets the send go ahead.
constexpr uint8_t C_a_ucNotReady[] = {8, 47, 49, 50, 62, 63};

// Two addresses are the same destination when both the driver kind and the port match; port
// numbers of different drivers are unrelated.
bool fn_bSameAddress(const stNetLibAddress &stA, const stNetLibAddress &stB) {
  return stA.ucKind == stB.ucKind && stA.uwPort == stB.uwPort;
}

// Frees what the record points to but leaves the record itself in its list, so the caller must
// then overwrite it, remove it or destroy the list. The nulled packet pointer is what the
// insertion rule tests before it reads a record's packet.
void fn_vReleaseRecord(stNetLibQueueRecord *p_stRecord) {
  NetLib_fn_vFree(p_stRecord->p_ucPacket);
  NetLib_fn_vFree(p_stRecord->p_stAddresses);
  p_stRecord->p_ucPacket = nullptr;
  p_stRecord->p_stAddresses = nullptr;
}

// Every address of the queued record is one of the new record's.
bool fn_bAddressesCovered(const stNetLibQueueRecord &stOld, const stNetLibQueueRecord &stNew) {
  // This is a subset test, not equality, because the new record takes over the deliveries the old
  // one still owed. Old {A} against new {A, B} passes; old {A, B} against new {A} fails, since B
  // would otherwise receive neither packet.
  for (uint16_t i = 0; i < stOld.uwRemaining; ++i) {
    bool bFound = false;
    for (uint16_t j = 0; j < stNew.uwRemaining && !bFound; ++j)
      bFound = fn_bSameAddress(stOld.p_stAddresses[i], stNew.p_stAddresses[j]);
    if (!bFound) return false;
  }
  return true;
}

// The flag that allows replacement is read from the old packet, not the new one. A packet sent to
// an explicit address carries no player as its destination, so it can't be matched by destination
// and is not replaced.
bool fn_bReplaces(const uint8_t *p_ucOld, const uint8_t *p_ucNew) {
  return NetLib_fn_bReplaceable(p_ucOld) && p_ucOld[NetLib_C_ulOffDestination] != NetLib_C_ucNoPlayer &&
         p_ucOld[NetLib_C_ulOffSource] == p_ucNew[NetLib_C_ulOffSource] &&
         p_ucOld[NetLib_C_ulOffDestination] == p_ucNew[NetLib_C_ulOffDestination] &&
         NetLib_fn_ucCode(p_ucOld) == NetLib_fn_ucCode(p_ucNew) &&
         NetLib_fn_ucSubKind(p_ucOld) == NetLib_fn_ucSubKind(p_ucNew);
}

// The insertion rule shared by the three queues: falling priority, replacement of a
// replaceable twin, and the limit. On 0 the queue owns the record's packet and addresses.
uint8_t fn_ucInsertRecord(stNetLibList *p_stQueue, const stNetLibQueueRecord &stRecord) {
  // On a non-zero status the caller still owns both the packet and the address array of stRecord;
  // nothing of it has been kept.
  stNetLibListCursor stCursor;
  NetLib_fn_p_vListBegin(&stCursor, p_stQueue);
  const uint8_t ucPriority = NetLib_fn_ucPriority(stRecord.p_ucPacket);
  // Replacement: the first twin seen from the end takes the new record in its place.
  for (auto *p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListToLast(&stCursor)); p_st;
       p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListBack(&stCursor))) {
    if (p_st->p_ucPacket && fn_bReplaces(p_st->p_ucPacket, stRecord.p_ucPacket) &&
        fn_bAddressesCovered(*p_st, stRecord)) {
      // The old packet and addresses must be freed before the record is overwritten, or their
      // pointers would be lost. The new record keeps the old position, so the queue's length does
      // not change and the limit need not be tested.
      fn_vReleaseRecord(p_st);
      *p_st = stRecord;
      return NetLib_C_ucOk;
    }
    // Tested before stepping back, so the walk ends on the first record.
    if (NetLib_fn_bListAtStart(&stCursor)) break;
  }
  // Position: just behind the last record whose priority is at least the new one's.
  uint32_t ulPosition = 0;
  for (auto *p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListToLast(&stCursor)); p_st;
       p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListBack(&stCursor))) {
    // Equal priorities stay in order of arrival. With queued priorities 9, 5, 5, 2 and a new 5,
    // the walk passes the 2, stops at the second 5 (index 2) and gives position 3. If no record
    // stops it, the position stays 0, the front.
    if (!p_st->p_ucPacket || NetLib_fn_ucPriority(p_st->p_ucPacket) >= ucPriority) {
      ulPosition = NetLib_fn_ulListIndex(&stCursor) + 1;
      break;
    }
    if (NetLib_fn_bListAtStart(&stCursor)) break;
  }
  const uint32_t ulCount = NetLib_fn_ulListCount(p_stQueue);
  // In a full queue a newcomer that would land at the very end is refused; otherwise the last
  // record, which has the lowest priority, makes room. With 200 records and a limit of 200,
  // position 200 is refused, while position 150 evicts index 199. One insertion evicts at most one
  // record, so lowering the limit does not shorten a queue by itself.
  if (ulCount >= g_p_stNetLib->ulQueueLimit) {
    if (ulPosition >= ulCount) return NetLib_C_ucQueueFull;
    auto *p_stLast = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListToLast(&stCursor));
    fn_vReleaseRecord(p_stLast);
    NetLib_fn_p_vListRemove(&stCursor);
  }
  // The position is still valid after an eviction: it was below the old count, so it is at most
  // the new one.
  NetLib_fn_p_vListMove(&stCursor, ulPosition);
  // The list copies the record structure, not the packet or the addresses behind it; those now
  // belong to the queue.
  if (!NetLib_fn_p_vListInsertCopy(&stCursor, &stRecord, sizeof stRecord)) return NetLib_C_ucNoMemory;
  return NetLib_C_ucOk;
}

// Makes a packet ready for the wire. Bit 14 is rewritten at each stamping, while bit 15 is set
// only on packets whose source is this machine, so a relayed packet keeps the bit 15 its
// originator gave it.
void fn_vStamp(uint8_t *p_ucPacket) {
  stNetLib &st = *g_p_stNetLib;
  p_ucPacket[NetLib_C_ulOffSession] = st.ucSessionId;
  uint16_t uwControl = NetLib_fn_uwControl(p_ucPacket);
  uwControl = static_cast<uint16_t>((uwControl & ~(1u << 14)) | ((st.ucByteOrder & 1u) << 14));
  if (p_ucPacket[NetLib_C_ulOffSource] == st.ucLocalId)
    uwControl = static_cast<uint16_t>((uwControl & ~(1u << 15)) | ((st.ucByteOrder & 1u) << 15));
  NetLib_fn_vSetControl(p_ucPacket, uwControl);
  // The checksums come last: the header checksum covers the session and control word set above, so
  // a later change to either would make it stale.
  NetLib_fn_vWrite16(p_ucPacket + 2,
                     NetLib_fn_uwDataChecksum(NetLib_fn_p_ucData(p_ucPacket), NetLib_fn_uwLength(p_ucPacket)));
  NetLib_fn_vWrite16(p_ucPacket, NetLib_fn_uwHeaderChecksum(p_ucPacket));
}

// The central send. p_stArrival, when given, is where a relayed broadcast came from:
// Mend: a relayed broadcast never goes back to where it came from nor to its source.
uint8_t fn_ucRoute(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort, const stNetLibAddress *p_stArrival) {
  // On NetLib_C_ucOk the packet has been consumed, either queued or freed for want of a receiver.
  // On another status it still belongs to the caller, though its header may already have been
  // changed.
  stNetLib &st = *g_p_stNetLib;
  // A relay list holds at most 255 members, so 256 entries are enough for a broadcast and for its
  // shuffled order below.
  stNetLibAddress a_stAddresses[256];
  uint16_t uwCount = 0;
  // Giving either a kind or a port selects direct addressing. The packet's destination is then
  // overwritten, so a receiver sees no player there, whatever the caller had written.
  if (ucKind != NetLib_C_ucNoPlayer || uwPort != NetLib_C_uwNoPort) {
    p_ucPacket[NetLib_C_ulOffDestination] = NetLib_C_ucNoPlayer;
    a_stAddresses[uwCount++] = {ucKind, uwPort};
  } else if (p_ucPacket[NetLib_C_ulOffDestination] == NetLib_C_ucAllPlayers) {
    // The relay list is chosen by the packet's source, not by this machine: it names the players
    // to whom that source's broadcasts are passed on from here.
    const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
    const stNetLibRelayList *p_stList = NetLib_fn_p_stGetRelayList(ucSource);
    // Nobody to send to counts as success, so the packet must be freed here; the caller no longer
    // touches it.
    if (!p_stList || p_stList->ucCount == 0) {
      NetLib_fn_vFree(p_ucPacket);
      return NetLib_C_ucOk;
    }
    const uint8_t ucN = p_stList->ucCount;
    uint8_t a_ucOrder[256];
    for (uint16_t i = 0; i < ucN; ++i) a_ucOrder[i] = static_cast<uint8_t>(i);
    // A Fisher-Yates shuffle of indices, which leaves the relay list itself untouched. For four
    // members i runs 3, 2, 1 and j is drawn from 0 to i. The drain tries the addresses in this
    // order, so no member is favoured by its place in the list.
    for (int32_t i = ucN - 1; i > 0; --i) {
      const uint32_t j = NetLib_fn_ulRandom() % static_cast<uint32_t>(i + 1);
      const uint8_t ucSwap = a_ucOrder[i];
      a_ucOrder[i] = a_ucOrder[j];
      a_ucOrder[j] = ucSwap;
    }
    for (uint16_t i = 0; i < ucN; ++i) {
      const uint8_t ucMember = p_stList->p_ucMembers[a_ucOrder[i]];
      // The source itself is left out only for a relayed packet, that is when an arrival address
      // was given.
      if (ucMember == st.ucLocalId || (p_stArrival && ucMember == ucSource)) continue;
      const stNetLibRoute *p_stRoute = NetLib_fn_p_stFindRoute(ucMember);
      // A member without a route is passed over silently; the others still get the packet.
      if (!p_stRoute) continue;
      stNetLibAddress stAddress{p_stRoute->ucDriverKind, p_stRoute->uwPort};
      // With this option on, IPX members share the driver's first broadcast port instead of their
      // own. The duplicate test below then reduces them to a single send.
      if (st.uwIpxBroadcast && stAddress.ucKind == eNetLibDriverIpx) {
        const stNetLibDriver *p_stIpx = NetLib_fn_p_stFindDriver(eNetLibDriverIpx);
        if (p_stIpx && p_stIpx->p_fn_uwFirstBroadcastPort) stAddress.uwPort = p_stIpx->p_fn_uwFirstBroadcastPort();
      }
      if (p_stArrival && fn_bSameAddress(stAddress, *p_stArrival)) continue;
      bool bSeen = false;
      // Several players can sit behind one address, which must get the packet once. Members 3 and
      // 5 both at kind 1, port 7 produce one entry.
      for (uint16_t k = 0; k < uwCount && !bSeen; ++k) bSeen = fn_bSameAddress(a_stAddresses[k], stAddress);
      if (!bSeen) a_stAddresses[uwCount++] = stAddress;
    }
    // Everyone may have been filtered out, for instance when the sole member lies where the packet
    // came from. This too is success, with the packet consumed.
    if (uwCount == 0) {
      NetLib_fn_vFree(p_ucPacket);
      return NetLib_C_ucOk;
    }
  } else {
    const stNetLibRoute *p_stRoute = NetLib_fn_p_stFindRoute(p_ucPacket[NetLib_C_ulOffDestination]);
    // The packet is not freed on this path; the caller decides whether to drop it or report it.
    if (!p_stRoute) return NetLib_C_ucUnknownPlayer;
    a_stAddresses[uwCount++] = {p_stRoute->ucDriverKind, p_stRoute->uwPort};
  }
  // Stamping has to wait until the destination is settled, because the destination is part of the
  // header checksum.
  fn_vStamp(p_ucPacket);
  stNetLibQueueRecord stRecord{p_ucPacket, nullptr, uwCount};
  stRecord.p_stAddresses = static_cast<stNetLibAddress *>(NetLib_fn_p_vAlloc(uwCount * sizeof(stNetLibAddress)));
  if (!stRecord.p_stAddresses) return NetLib_C_ucNoMemory;
  std::memcpy(stRecord.p_stAddresses, a_stAddresses, uwCount * sizeof(stNetLibAddress));
  const uint8_t ucStatus = fn_ucInsertRecord(&st.stSendQueue, stRecord);
  // Only the address array made here is released; a refused packet goes back to the caller.
  if (ucStatus != NetLib_C_ucOk) NetLib_fn_vFree(stRecord.p_stAddresses);
  return ucStatus;
}

// Sends a notice straight back where a packet came from; a refused notice is released.
void fn_vSendBack(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  // The packet is given away in either case, so callers must not use it after this call.
  if (NetLib_fn_ucRoutePacket(p_ucPacket, ucKind, uwPort) != NetLib_C_ucOk) NetLib_fn_vFree(p_ucPacket);
}

// Mend: a notice (turned around, wrapper, bounce) is never wrapped or bounced again.
bool fn_bIsNotice(const uint8_t *p_ucPacket) {
  const uint8_t ucCode = NetLib_fn_ucCode(p_ucPacket);
  return ucCode == NetLib_C_ucCodeTurnedAround || ucCode == NetLib_C_ucCodeWrapped || ucCode == NetLib_C_ucCodeBounce;
}

// A new packet holding p_ucOld whole as its data, null when it cannot be made.
uint8_t *fn_p_ucEnclose(const uint8_t *p_ucOld, uint8_t ucCode, uint8_t ucDestination) {
  // The old packet is only read and remains the caller's. Its full size, header included, becomes
  // the new data length, so callers check it against NetLib_C_uwMaxLength first; otherwise the
  // cast to 16 bits would cut it short.
  const size_t ulOld = NetLib_fn_ulPacketSize(p_ucOld);
  uint8_t *p_uc = NetLib_fn_p_ucNewPacket(static_cast<uint16_t>(ulOld), ucCode, g_p_stNetLib->ucLocalId, ucDestination,
                                          NetLib_fn_uwMakeControl(ucCode, 0, 0, 0));
  if (p_uc) std::memcpy(NetLib_fn_p_ucData(p_uc), p_ucOld, ulOld);
  return p_uc;
}

// Takes the packet over in all cases: it ends in a queue or is dropped. The record's single
// address is where the packet came from, which the system handlers later need for their replies.
uint8_t fn_ucDeliverLocally(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  stNetLibQueueRecord stRecord{p_ucPacket, nullptr, 1};
  stRecord.p_stAddresses = static_cast<stNetLibAddress *>(NetLib_fn_p_vAlloc(sizeof(stNetLibAddress)));
  uint8_t ucStatus = NetLib_C_ucNoMemory;
  if (stRecord.p_stAddresses) {
    stRecord.p_stAddresses[0] = {ucKind, uwPort};
    const uint8_t ucCode = NetLib_fn_ucCode(p_ucPacket);
    // Codes of 2 and above go to the system queue, lower ones to the user queue. The two have
    // separate limits, so a flood of user data can't fill the system queue.
    ucStatus = fn_ucInsertRecord(ucCode >= 2 ? &st.stSystemQueue : &st.stUserQueue, stRecord);
    if (ucStatus == NetLib_C_ucOk) return NetLib_C_ucOk;
    NetLib_fn_vFree(stRecord.p_stAddresses);
  }
  // Refused: bounced back whole, once, and only while it fits a packet.
  // Mend: a bounce must not outgrow the 16-bit length nor bounce a notice.
  if (ucStatus == NetLib_C_ucQueueFull && !fn_bIsNotice(p_ucPacket) &&
      NetLib_fn_ulPacketSize(p_ucPacket) <= NetLib_C_uwMaxLength) {
    // The bounce goes to the arrival address, not to a player, so it needs no route to the sender.
    // The refused packet is copied into it and can be dropped below.
    uint8_t *p_ucBounce = fn_p_ucEnclose(p_ucPacket, NetLib_C_ucCodeBounce, NetLib_C_ucNoPlayer);
    if (p_ucBounce) fn_vSendBack(p_ucBounce, ucKind, uwPort);
  }
  NetLib_fn_vDrop(p_ucPacket);
  return ucStatus;
}

} // namespace

// The turned-around notice carries the sender's own id.
bool NetLib_fn_bAnyAddressCode(uint8_t ucCode) {
  // Packets with these codes are exempt from the source check in NetLib_fn_bSpoofedSource, so they
  // are accepted from an address other than the source's route.
  return ucCode == NetLib_C_ucCodeQuery || ucCode == NetLib_C_ucCodeTurnedAround ||
         (ucCode >= NetLib_C_ucCodeDescription && ucCode <= 15) || ucCode == NetLib_C_ucCodeDirect;
}

// ---- packets ----

uint16_t NetLib_fn_uwHeaderChecksum(const uint8_t *p_ucPacket) {
  const uint16_t uwLength = NetLib_fn_uwLength(p_ucPacket);
  const uint16_t uwControl = NetLib_fn_uwControl(p_ucPacket);
  // The length is added as two separate bytes, which gives the same sum in either byte order.
  uint32_t ulSum = p_ucPacket[NetLib_C_ulOffSession] + p_ucPacket[NetLib_C_ulOffSource] +
                   p_ucPacket[NetLib_C_ulOffDestination] + (uwLength & 0xFF) + (uwLength >> 8);
  // The control word is summed field by field. For 0x0615 the fields are 3 (bits 9-13), 5 (bits
  // 0-3) and 1 (bits 4-7), with the other bits 0, so it adds 9. The largest possible total is 5 *
  // 255 + 64 = 1339, so the cast loses nothing.
  ulSum += ((uwControl >> 9) & 31) + ((uwControl >> 14) & 1) + ((uwControl >> 15) & 1) + (uwControl & 15) +
           ((uwControl >> 4) & 15) + ((uwControl >> 8) & 1);
  return static_cast<uint16_t>(ulSum);
}

// Adds whole 16-bit words and lets the sum wrap at 65536. An odd last byte is not included: five
// bytes give the words at 0 and 2, and a one-byte query has checksum 0. Sender and receiver must
// keep to the same rule.
uint16_t NetLib_fn_uwDataChecksum(const uint8_t *p_ucData, uint16_t uwLength) {
  uint16_t uwSum = 0;
  for (uint32_t i = 0; i + 1 < uwLength; i += 2)
    uwSum = static_cast<uint16_t>(uwSum + NetLib_fn_uwRead16(p_ucData + i));
  return uwSum;
}

// A null packet gives the same answer as a mismatch.
uint8_t NetLib_fn_ucCheckDataChecksum(const uint8_t *p_ucPacket) {
  if (!p_ucPacket) return NetLib_C_ucBadChecksum;
  const uint16_t uwSum = NetLib_fn_uwDataChecksum(NetLib_fn_p_ucData(p_ucPacket), NetLib_fn_uwLength(p_ucPacket));
  return uwSum == NetLib_fn_uwRead16(p_ucPacket + 2) ? NetLib_C_ucOk : NetLib_C_ucBadChecksum;
}

// Keeps the two byte-order bits (0xC000) and replaces the rest of the control word. The header
// checksum is not recomputed here; that happens when the packet is routed and stamped.
void NetLib_fn_vSetKind(uint8_t *p_ucPacket, uint8_t ucCode, uint8_t ucPriority, uint8_t ucSubKind,
                        uint8_t ucReplaceable) {
  const uint16_t uwOrder = NetLib_fn_uwControl(p_ucPacket) & 0xC000;
  NetLib_fn_vSetControl(p_ucPacket, static_cast<uint16_t>(uwOrder | NetLib_fn_uwMakeControl(ucCode, ucPriority,
                                                                                            ucSubKind, ucReplaceable)));
}

// The caller owns the result, or gets null when memory runs out. Data bytes start as zero, and
// both checksums stay zero until the packet is stamped.
uint8_t *NetLib_fn_p_ucNewPacket(uint16_t uwLength, uint8_t ucCode, uint8_t ucSource, uint8_t ucDestination,
                                 uint16_t uwControl) {
  uint8_t *p_uc = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(NetLib_C_ulHeaderSize + uwLength));
  if (!p_uc) return nullptr;
  std::memset(p_uc, 0, NetLib_C_ulHeaderSize + uwLength);
  NetLib_fn_vWrite16(p_uc + NetLib_C_ulOffLength, uwLength);
  p_uc[NetLib_C_ulOffSession] = g_p_stNetLib->ucSessionId;
  p_uc[NetLib_C_ulOffSource] = ucSource;
  p_uc[NetLib_C_ulOffDestination] = ucDestination;
  p_uc[NetLib_C_ulOffAckKind] = NetLib_C_ucNoAck;
  // The code argument wins over any code already in uwControl, and only its low five bits are
  // kept, so 33 would be stored as 1.
  NetLib_fn_vSetControl(p_uc, static_cast<uint16_t>((uwControl & ~(31u << 9)) | ((ucCode & 31u) << 9)));
  return p_uc;
}

// The size comes from the packet's own length field, so that field must be right before copying.
// The copy is separately owned and may be null.
uint8_t *NetLib_fn_p_ucCopyPacket(const uint8_t *p_ucPacket) {
  const size_t ulSize = NetLib_fn_ulPacketSize(p_ucPacket);
  uint8_t *p_uc = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(ulSize));
  if (p_uc) std::memcpy(p_uc, p_ucPacket, ulSize);
  return p_uc;
}

// For packets lost against the sender's wish, as opposed to those used up normally, which are
// freed without being counted. The pointer is dead afterwards.
void NetLib_fn_vDrop(uint8_t *p_ucPacket) {
  ++g_p_stNetLib->ulDropped;
  NetLib_fn_vFree(p_ucPacket);
}

uint32_t NetLib_fn_ulGetDropCount() { return g_p_stNetLib->ulDropped; }

// ---- drivers ----

uint16_t NetLib_fn_uwNoPort() { return NetLib_C_uwNoPort; }
// Placeholder for a driver that has not set its own port status function.
uint8_t NetLib_fn_ucNotInitialised(uint16_t) { return NetLib_C_ucDriverNotInitialised; }

// Clearing everything makes each unset callback null, which the loops test before calling. The
// port functions that replace null here return NetLib_C_uwNoPort, so a walk over the ports of an
// unfinished driver ends at once.
void NetLib_fn_vSetDefaultDriver(stNetLibDriver *p_stDriver) {
  std::memset(static_cast<void *>(p_stDriver), 0, sizeof(stNetLibDriver));
  p_stDriver->ucKind = eNetLibDriverNone;
  p_stDriver->p_fn_uwFirstPort = NetLib_fn_uwNoPort;
  p_stDriver->p_fn_uwFirstBroadcastPort = NetLib_fn_uwNoPort;
  p_stDriver->p_fn_ucPortStatus = NetLib_fn_ucNotInitialised;
}

// Growing the table may move it, so driver pointers obtained earlier, including those from
// NetLib_fn_p_stFindDriver, must not be kept across this call. When memory runs out the old table
// stays as it was and null is returned.
stNetLibDriver *NetLib_fn_p_stAddDriver() {
  stNetLib &st = *g_p_stNetLib;
  auto *a_st = static_cast<stNetLibDriver *>(
      NetLib_fn_p_vRealloc(st.a_stDrivers, (st.uwNbDrivers + 1u) * sizeof(stNetLibDriver)));
  if (!a_st) return nullptr;
  st.a_stDrivers = a_st;
  stNetLibDriver *p_st = &a_st[st.uwNbDrivers++];
  NetLib_fn_vSetDefaultDriver(p_st);
  return p_st;
}

// Returns the first driver of that kind, so a second one registered with the same kind would not
// be reached through here.
stNetLibDriver *NetLib_fn_p_stFindDriver(uint8_t ucKind) {
  stNetLib &st = *g_p_stNetLib;
  for (uint16_t i = 0; i < st.uwNbDrivers; ++i)
    if (st.a_stDrivers[i].ucKind == ucKind) return &st.a_stDrivers[i];
  return nullptr;
}

// ---- routes ----

stNetLibRoute *NetLib_fn_p_stFindRoute(uint8_t ucPlayerId) {
  stNetLib &st = *g_p_stNetLib;
  // Free table entries carry NetLib_C_ucNoPlayer as their id, so without this test a search for
  // that id would return an empty slot as if it were a route. This machine's own id likewise never
  // yields a route.
  if (ucPlayerId == NetLib_C_ucNoPlayer || ucPlayerId == NetLib_C_ucAllPlayers || ucPlayerId == st.ucLocalId)
    return nullptr;
  for (uint16_t i = 0; i < st.uwNbRoutes; ++i)
    if (st.a_stRoutes[i].ucPlayerId == ucPlayerId) return &st.a_stRoutes[i];
  return nullptr;
}

// The table does not grow here; it must have been sized with NetLib_fn_ucResizeRoutes first. With
// size 0 the search ends at once and reports a full table.
uint8_t NetLib_fn_ucAddRoute(uint8_t ucPlayerId, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  if (NetLib_fn_p_stFindRoute(ucPlayerId)) return NetLib_C_ucRouteExists;
  if (ucPlayerId == NetLib_C_ucNoPlayer || ucPlayerId == NetLib_C_ucAllPlayers || ucPlayerId == st.ucLocalId)
    return NetLib_C_ucUnknownPlayer;
  // Free slots are taken from the end: in an empty table of four, the first route goes into slot
  // 3. The signed index lets the loop finish below 0.
  for (int32_t i = st.uwNbRoutes - 1; i >= 0; --i)
    if (st.a_stRoutes[i].ucPlayerId == NetLib_C_ucNoPlayer) {
      st.a_stRoutes[i] = {ucPlayerId, ucKind, uwPort};
      return NetLib_C_ucOk;
    }
  return NetLib_C_ucRouteTableFull;
}

// Changes the address in place. Unlike removal, it does not close the port the player used before.
uint8_t NetLib_fn_ucSetRoute(uint8_t ucPlayerId, uint8_t ucKind, uint16_t uwPort) {
  stNetLibRoute *p_st = NetLib_fn_p_stFindRoute(ucPlayerId);
  if (!p_st) return NetLib_C_ucNoRoute;
  p_st->ucDriverKind = ucKind;
  p_st->uwPort = uwPort;
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucRemoveRoute(uint8_t ucPlayerId) {
  stNetLib &st = *g_p_stNetLib;
  stNetLibRoute *p_st = NetLib_fn_p_stFindRoute(ucPlayerId);
  if (!p_st) return NetLib_C_ucUnknownPlayer;
  // The old address is saved before the entry is cleared, and the entry is cleared before the scan
  // below, which would otherwise find the route being removed and never close its port.
  const stNetLibRoute stOld = *p_st;
  *p_st = {NetLib_C_ucNoPlayer, NetLib_C_ucNoPlayer, NetLib_C_uwNoPort};
  // A port is closed only with its last user. If players 3 and 5 share kind 1, port 7, removing 3
  // leaves the port open and removing 5 afterwards closes it.
  for (uint16_t i = 0; i < st.uwNbRoutes; ++i)
    if (st.a_stRoutes[i].ucPlayerId != NetLib_C_ucNoPlayer && st.a_stRoutes[i].ucDriverKind == stOld.ucDriverKind &&
        st.a_stRoutes[i].uwPort == stOld.uwPort)
      return NetLib_C_ucOk;
  stNetLibDriver *p_stDriver = NetLib_fn_p_stFindDriver(stOld.ucDriverKind);
  if (p_stDriver && p_stDriver->p_fn_ucClosePort) p_stDriver->p_fn_ucClosePort(stOld.uwPort);
  return NetLib_C_ucOk;
}

// Refuses to shrink below the routes in use, so size 0 works only for a table without routes. The
// new table is filled before the old one is freed, so a failure leaves the routes unchanged; after
// success, earlier route pointers are dead.
uint8_t NetLib_fn_ucResizeRoutes(uint16_t uwSize) {
  stNetLib &st = *g_p_stNetLib;
  uint16_t uwUsed = NetLib_fn_uwGetNumberOfRoutes();
  if (uwUsed > uwSize) return NetLib_C_ucNoFreeEntry;
  stNetLibRoute *a_stNew = nullptr;
  if (uwSize) {
    a_stNew = static_cast<stNetLibRoute *>(NetLib_fn_p_vAlloc(uwSize * sizeof(stNetLibRoute)));
    if (!a_stNew) return NetLib_C_ucNoMemory;
    for (uint16_t i = 0; i < uwSize; ++i) a_stNew[i] = {NetLib_C_ucNoPlayer, NetLib_C_ucNoPlayer, NetLib_C_uwNoPort};
    uint16_t uwAt = 0;
    // Used entries are packed to the front of the new table, so a route's index may change while
    // its content does not.
    for (uint16_t i = 0; i < st.uwNbRoutes; ++i)
      if (st.a_stRoutes[i].ucPlayerId != NetLib_C_ucNoPlayer) a_stNew[uwAt++] = st.a_stRoutes[i];
  }
  NetLib_fn_vFree(st.a_stRoutes);
  st.a_stRoutes = a_stNew;
  st.uwNbRoutes = uwSize;
  return NetLib_C_ucOk;
}

// Counts used entries, not slots; a slot is free when its id is NetLib_C_ucNoPlayer.
uint16_t NetLib_fn_uwGetNumberOfRoutes() {
  stNetLib &st = *g_p_stNetLib;
  uint16_t uwUsed = 0;
  for (uint16_t i = 0; i < st.uwNbRoutes; ++i) uwUsed += st.a_stRoutes[i].ucPlayerId != NetLib_C_ucNoPlayer;
  return uwUsed;
}

uint16_t NetLib_fn_uwGetRouteTableSize() { return g_p_stNetLib->uwNbRoutes; }

// The one result byte carries either the unknown-player status or the driver's own ucAddressable
// value. A route whose driver is not in the table gives 0.
uint8_t NetLib_fn_ucRouteAddressable(uint8_t ucPlayerId) {
  const stNetLibRoute *p_st = NetLib_fn_p_stFindRoute(ucPlayerId);
  if (!p_st) return NetLib_C_ucUnknownPlayer;
  const stNetLibDriver *p_stDriver = NetLib_fn_p_stFindDriver(p_st->ucDriverKind);
  return p_stDriver ? p_stDriver->ucAddressable : 0;
}

// ---- relay lists ----

const stNetLibRelayList *NetLib_fn_p_stGetRelayList(uint8_t ucKey) {
  // The pointer returned leads into the relay table, so adding or deleting a list can invalidate
  // it. Null means there is no list for this key.
  stNetLib &st = *g_p_stNetLib;
  for (uint16_t i = 0; i < st.uwNbRelays; ++i)
    if (st.a_stRelays[i].ucKey == ucKey) return &st.a_stRelays[i];
  return nullptr;
}

bool NetLib_fn_bIsRelayMember(uint8_t ucKey, uint8_t ucMember) {
  const stNetLibRelayList *p_st = NetLib_fn_p_stGetRelayList(ucKey);
  if (!p_st) return false;
  for (uint8_t i = 0; i < p_st->ucCount; ++i)
    if (p_st->p_ucMembers[i] == ucMember) return true;
  return false;
}

uint8_t NetLib_fn_ucAddRelayMember(uint8_t ucKey, uint8_t ucMember) {
  stNetLib &st = *g_p_stNetLib;
  // Mend: a list never holds its own key (a relay back to the source).
  if (ucMember == ucKey || ucMember >= NetLib_C_ucAllPlayers) return NetLib_C_ucBadCount;
  // Adding a member twice succeeds without storing it again, so one removal is enough to take it
  // out.
  if (NetLib_fn_bIsRelayMember(ucKey, ucMember)) return NetLib_C_ucOk;
  auto *p_stList = const_cast<stNetLibRelayList *>(NetLib_fn_p_stGetRelayList(ucKey));
  if (!p_stList) {
    // The table grows by one list at a time and may move, which invalidates list pointers fetched
    // earlier.
    auto *a_st = static_cast<stNetLibRelayList *>(
        NetLib_fn_p_vRealloc(st.a_stRelays, (st.uwNbRelays + 1u) * sizeof(stNetLibRelayList)));
    if (!a_st) return NetLib_C_ucNoMemory;
    st.a_stRelays = a_st;
    p_stList = &a_st[st.uwNbRelays++];
    *p_stList = {ucKey, 0, nullptr};
  }
  // The count is one byte: a 256th member would wrap it to 0, and the list would look empty.
  if (p_stList->ucCount == 255) return NetLib_C_ucNoFreeEntry;
  auto *p_uc = static_cast<uint8_t *>(NetLib_fn_p_vRealloc(p_stList->p_ucMembers, p_stList->ucCount + 1u));
  if (!p_uc) {
    // A count of 0 here means the list was created just above; it is deleted so that a failed call
    // leaves no empty list behind.
    if (p_stList->ucCount == 0) NetLib_fn_vDeleteRelayList(ucKey);
    return NetLib_C_ucNoMemory;
  }
  p_stList->p_ucMembers = p_uc;
  p_uc[p_stList->ucCount++] = ucMember;
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucRemoveRelayMember(uint8_t ucKey, uint8_t ucMember) {
  auto *p_stList = const_cast<stNetLibRelayList *>(NetLib_fn_p_stGetRelayList(ucKey));
  if (!p_stList) return NetLib_C_ucNothing;
  for (uint8_t i = 0; i < p_stList->ucCount; ++i)
    if (p_stList->p_ucMembers[i] == ucMember) {
      // Closes the gap and keeps the order of the rest. With four members and i = 1, two bytes
      // move down.
      std::memmove(p_stList->p_ucMembers + i, p_stList->p_ucMembers + i + 1, p_stList->ucCount - i - 1u);
      // An empty list is removed from the table. That also makes p_stList invalid, so the function
      // returns without touching it again.
      if (--p_stList->ucCount == 0) NetLib_fn_vDeleteRelayList(ucKey);
      return NetLib_C_ucOk;
    }
  return NetLib_C_ucUnknownPlayer;
}

void NetLib_fn_vRemoveFromAllRelays(uint8_t ucMember) {
  stNetLib &st = *g_p_stNetLib;
  // Runs from the end because removing the last member deletes its list and moves the table's last
  // list into the hole. If list 1 of three vanishes, list 2 moves to slot 1, but it has already
  // been handled; a forward walk would miss it.
  for (int32_t i = st.uwNbRelays - 1; i >= 0; --i)
    if (i < st.uwNbRelays) NetLib_fn_ucRemoveRelayMember(st.a_stRelays[i].ucKey, ucMember);
}

void NetLib_fn_vDeleteRelayList(uint8_t ucKey) {
  stNetLib &st = *g_p_stNetLib;
  for (uint16_t i = 0; i < st.uwNbRelays; ++i)
    if (st.a_stRelays[i].ucKey == ucKey) {
      NetLib_fn_vFree(st.a_stRelays[i].p_ucMembers);
      // Filling the hole with the last entry avoids shifting the table, but changes the order of
      // the lists, so callers must not hold on to an index.
      st.a_stRelays[i] = st.a_stRelays[st.uwNbRelays - 1];
      if (--st.uwNbRelays == 0) {
        NetLib_fn_vFree(st.a_stRelays);
        // A null table lets the next NetLib_fn_ucAddRelayMember start afresh with a reallocation
        // from null.
        st.a_stRelays = nullptr;
      }
      return;
    }
}

// Frees the member arrays before the table that points to them. Routes are left alone.
void NetLib_fn_vReleaseRelays() {
  stNetLib &st = *g_p_stNetLib;
  for (uint16_t i = 0; i < st.uwNbRelays; ++i) NetLib_fn_vFree(st.a_stRelays[i].p_ucMembers);
  NetLib_fn_vFree(st.a_stRelays);
  st.a_stRelays = nullptr;
  st.uwNbRelays = 0;
}

// ---- queues ----

uint8_t NetLib_fn_ucTakeSystemPacket(uint8_t **p_p_ucPacket, uint8_t *p_ucKind, uint16_t *p_uwPort) {
  // Hands over the front record, which has the highest priority. The caller then owns the packet
  // and also learns the address it came from; on an empty queue the output parameters are not
  // written.
  stNetLibListCursor stCursor;
  auto *p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListBegin(&stCursor, &g_p_stNetLib->stSystemQueue));
  if (!p_st) return NetLib_C_ucQueueEmpty;
  *p_p_ucPacket = p_st->p_ucPacket;
  *p_ucKind = p_st->uwRemaining ? p_st->p_stAddresses[0].ucKind : NetLib_C_ucNoPlayer;
  *p_uwPort = p_st->uwRemaining ? p_st->p_stAddresses[0].uwPort : NetLib_C_ucNoPlayer;
  // Freed only after the arrival address has been read out of it. The packet is not freed, because
  // it now belongs to the caller.
  NetLib_fn_vFree(p_st->p_stAddresses);
  NetLib_fn_p_vListRemove(&stCursor);
  return NetLib_C_ucOk;
}

// With ucRemove 0 this is a peek: the queue still owns the packet, and the caller must neither
// free it nor keep it beyond its stay in the queue. With another value the record goes and the
// caller owns the packet.
uint8_t NetLib_fn_ucFindUserPacket(uint8_t ucSource, uint8_t ucRemove, uint8_t **p_p_ucPacket) {
  stNetLibListCursor stCursor;
  for (auto *p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListBegin(&stCursor, &g_p_stNetLib->stUserQueue));
       p_st; p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListNext(&stCursor))) {
    if (!p_st->p_ucPacket) continue;
    // NetLib_C_ucAllPlayers acts as a wildcard here and accepts the first packet from any source.
    if (ucSource != NetLib_C_ucAllPlayers && p_st->p_ucPacket[NetLib_C_ulOffSource] != ucSource) continue;
    *p_p_ucPacket = p_st->p_ucPacket;
    if (ucRemove) {
      NetLib_fn_vFree(p_st->p_stAddresses);
      NetLib_fn_p_vListRemove(&stCursor);
    }
    return NetLib_C_ucOk;
  }
  return NetLib_C_ucQueueEmpty;
}

// The test gets the whole packet, header included, and must answer exactly NetLib_C_ucYes to have
// it removed. Purged packets are not added to the drop count.
void NetLib_fn_vPurgeSendQueue(uint8_t (*p_fnTest)(const uint8_t *p_ucPacket)) {
  stNetLibListCursor stCursor;
  auto *p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListBegin(&stCursor, &g_p_stNetLib->stSendQueue));
  while (p_st) {
    if (p_fnTest(p_st->p_ucPacket) == NetLib_C_ucYes) {
      fn_vReleaseRecord(p_st);
      // Removal already returns the following record; a further step forward would skip one.
      p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListRemove(&stCursor));
    } else {
      p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListNext(&stCursor));
    }
  }
}

// Counts only user messages that started on this machine; packets being forwarded for others are
// left out. Here the test sees the data and its length, not the header.
uint32_t NetLib_fn_ulCountQueuedMessages(uint8_t (*p_fnTest)(const uint8_t *p_ucData, uint16_t uwLength)) {
  const stNetLib &st = *g_p_stNetLib;
  if (!st.ucQueuesCreated) return 0;
  uint32_t ulCount = 0;
  stNetLibListCursor stCursor;
  for (auto *p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListBegin(&stCursor, &g_p_stNetLib->stSendQueue));
       p_st; p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListNext(&stCursor))) {
    const uint8_t *p = p_st->p_ucPacket;
    if (p && NetLib_fn_ucCode(p) <= NetLib_C_ucCodeUser && p[NetLib_C_ulOffSource] == st.ucLocalId &&
        p_fnTest(NetLib_fn_p_ucData(p), NetLib_fn_uwLength(p)) == NetLib_C_ucYes)
      ++ulCount;
  }
  return ulCount;
}

// Answers yes when the send queue is empty, that is when nothing is still waiting to go out.
uint8_t NetLib_fn_ucSendQueueState() {
  return NetLib_fn_ulListCount(&g_p_stNetLib->stSendQueue) ? NetLib_C_ucNo : NetLib_C_ucYes;
}

// The same limit holds for each of the three queues separately and is looked at on the next
// insertion, so records already queued stay.
void NetLib_fn_vSetQueueLimit(uint32_t ulLimit) { g_p_stNetLib->ulQueueLimit = ulLimit; }
void NetLib_fn_vSetResendBounced(uint8_t ucFlag) { g_p_stNetLib->ucResendBounced = ucFlag; }
void NetLib_fn_vSetIpxBroadcast(uint16_t uwFlag) { g_p_stNetLib->uwIpxBroadcast = uwFlag; }

// ---- central send, drain, receive ----

uint8_t NetLib_fn_ucRoutePacket(uint8_t *p_ucPacket, uint8_t ucDriverKind, uint16_t uwPort) {
  // The packet changes hands only on NetLib_C_ucOk; after any other answer the caller must still
  // free or drop it. Passing NetLib_C_ucNoPlayer with NetLib_C_uwNoPort means that the packet's
  // own destination decides.
  if (!p_ucPacket) return NetLib_C_ucBadChecksum;
  if (!g_p_stNetLib->ucQueuesCreated) return NetLib_C_ucNotInitialised;
  return fn_ucRoute(p_ucPacket, ucDriverKind, uwPort, nullptr);
}

void NetLib_fn_vDrainSendQueue() {
  stNetLib &st = *g_p_stNetLib;
  // One flag per possible driver kind. After a failed send, that driver gets no more packets in
  // this pass, so later ones do not overtake the one that failed; other drivers carry on.
  bool a_bBlocked[256] = {};
  stNetLibListCursor stCursor;
  auto *p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListBegin(&stCursor, &st.stSendQueue));
  while (p_st) {
    uint16_t i = 0;
    while (i < p_st->uwRemaining) {
      // Taken by value, because the array entry may be overwritten when the served address is
      // removed below.
      const stNetLibAddress stAddress = p_st->p_stAddresses[i];
      if (a_bBlocked[stAddress.ucKind]) {
        ++i;
        continue;
      }
      stNetLibDriver *p_stDriver = NetLib_fn_p_stFindDriver(stAddress.ucKind);
      bool bServed = false;
      if (!p_stDriver) {
        // Mend: an address no driver serves would hold its packet for ever; it is given up.
        bServed = true;
      } else {
        // A driver without a status function counts as ready. A port that is not ready holds back
        // just this address, not the whole driver, so its other ports are still served.
        const uint8_t ucStatus = p_stDriver->p_fn_ucPortStatus ? p_stDriver->p_fn_ucPortStatus(stAddress.uwPort) : 0;
        bool bReady = true;
        for (uint8_t ucNot : C_a_ucNotReady) bReady = bReady && ucStatus != ucNot;
        if (bReady) {
          // Each address gets its own copy, since the queued packet may be needed for further
          // addresses. On 0 the driver owns the copy; on failure it is freed here. A copy that
          // can't be made is treated like a failed send.
          uint8_t *p_ucCopy = NetLib_fn_p_ucCopyPacket(p_st->p_ucPacket);
          if (p_ucCopy && p_stDriver->p_fn_ucSend && p_stDriver->p_fn_ucSend(stAddress.uwPort, p_ucCopy) == 0) {
            bServed = true;
          } else {
            NetLib_fn_vFree(p_ucCopy);
            a_bBlocked[stAddress.ucKind] = true;
          }
        }
      }
      if (bServed) {
        // The served address is cut out and i stays, since the next address has moved into its
        // place. With three left and i = 1, one entry moves down and two remain.
        std::memmove(p_st->p_stAddresses + i, p_st->p_stAddresses + i + 1,
                     (p_st->uwRemaining - i - 1u) * sizeof(stNetLibAddress));
        --p_st->uwRemaining;
      } else {
        ++i;
      }
    }
    // The packet lives until its last address has been served or given up; a partly served record
    // stays in place with just the remaining addresses.
    if (p_st->uwRemaining == 0) {
      fn_vReleaseRecord(p_st);
      p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListRemove(&stCursor));
    } else {
      p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListNext(&stCursor));
    }
  }
}

void NetLib_fn_vReceiveLoop() {
  stNetLib &st = *g_p_stNetLib;
  for (uint16_t d = 0; d < st.uwNbDrivers; ++d) {
    stNetLibDriver stDriver = st.a_stDrivers[d]; // a receive may not grow the table under us
    if (!stDriver.p_fn_ucReceive || !stDriver.p_fn_uwFirstPort) continue;
    for (uint16_t uwPort = stDriver.p_fn_uwFirstPort(); uwPort != NetLib_C_uwNoPort;
         uwPort = stDriver.p_fn_uwNextPort ? stDriver.p_fn_uwNextPort(uwPort) : NetLib_C_uwNoPort) {
      // Empties one port before going to the next; a non-zero answer ends it. A result of 0
      // without a packet does not stop the loop.
      for (;;) {
        uint16_t uwFrom = uwPort;
        uint8_t *p_ucPacket = nullptr;
        if (stDriver.p_fn_ucReceive(&uwFrom, &p_ucPacket) != 0) break;
        // The driver may change uwFrom, so that value, not uwPort, is passed on as the packet's
        // origin. The receive entry takes the packet over, so nothing is freed here.
        if (p_ucPacket) NetLib_fn_ucReceivePacket(p_ucPacket, stDriver.ucKind, uwFrom);
      }
    }
  }
}

bool NetLib_fn_bSpoofedSource(const uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  // Broadcasts reach us through relays and so may rightly arrive from an address other than their
  // source's route.
  if (p_ucPacket[NetLib_C_ulOffDestination] == NetLib_C_ucAllPlayers) return false;
  if (NetLib_fn_bAnyAddressCode(NetLib_fn_ucCode(p_ucPacket))) return false;
  const stNetLibRoute *p_stRoute = NetLib_fn_p_stFindRoute(p_ucPacket[NetLib_C_ulOffSource]);
  // A source without a route can't be compared and passes. If player 3 is known at kind 1, port 7,
  // a direct user packet naming 3 from port 9 gives true.
  return p_stRoute && (p_stRoute->ucDriverKind != ucKind || p_stRoute->uwPort != uwPort);
}

uint8_t NetLib_fn_ucReceivePacket(uint8_t *p_ucPacket, uint8_t ucDriverKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  // From here on the packet is consumed on every path: dropped, handed to the send queue or
  // delivered locally. The caller must not touch it again, whatever the status.
  if (!p_ucPacket) return NetLib_C_ucBadChecksum;
  if (!st.ucQueuesCreated || NetLib_fn_ucCheckDataChecksum(p_ucPacket) != NetLib_C_ucOk) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadChecksum;
  }
  // Mend: a packet whose sender is known on another address is not taken from this one.
  if (NetLib_fn_bSpoofedSource(p_ucPacket, ucDriverKind, uwPort)) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucNoRoute;
  }
  const uint8_t ucDestination = p_ucPacket[NetLib_C_ulOffDestination];
  const uint8_t ucCode = NetLib_fn_ucCode(p_ucPacket);
  if (ucDestination == NetLib_C_ucAllPlayers) {
    const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
    // Mend: our own broadcast come back round a relay loop is not taken again.
    if (ucSource == st.ucLocalId) {
      NetLib_fn_vDrop(p_ucPacket);
      return NetLib_C_ucBadCount;
    }
    const stNetLibRelayList *p_stList = NetLib_fn_p_stGetRelayList(ucSource);
    // Broadcasts are passed on only in routing mode 0 and only if the source has a relay list.
    if (st.uwRoutingMode == 0 && p_stList && p_stList->ucCount) {
      // Routing consumes what it is given, so a copy travels on while the original is delivered
      // here. If the copy or its routing fails, local delivery still takes place.
      uint8_t *p_ucCopy = NetLib_fn_p_ucCopyPacket(p_ucPacket);
      const stNetLibAddress stArrival{ucDriverKind, uwPort};
      if (p_ucCopy && fn_ucRoute(p_ucCopy, NetLib_C_ucNoPlayer, NetLib_C_uwNoPort, &stArrival) != NetLib_C_ucOk)
        NetLib_fn_vFree(p_ucCopy);
    }
    // Set after the copy was made: the copy must keep the all-players destination, or routing
    // would not use the relay list.
    p_ucPacket[NetLib_C_ulOffDestination] = st.ucLocalId;
  } else if (ucCode <= NetLib_C_ucCodeUser && ucDestination != st.ucLocalId) {
    // Routing is tried last because success gives the packet away; the earlier tests leave it here
    // to be dropped. System codes for other players do not come this way but go to the local
    // system queue, for handlers that decide about forwarding.
    if (ucDestination == NetLib_C_ucNoPlayer || !NetLib_fn_p_stFindRoute(ucDestination) ||
        NetLib_fn_ucRoutePacket(p_ucPacket, NetLib_C_ucNoPlayer, NetLib_C_uwNoPort) != NetLib_C_ucOk) {
      NetLib_fn_vDrop(p_ucPacket);
      return NetLib_C_ucNoRouteToDestination;
    }
    return NetLib_C_ucOk;
  }
  return fn_ucDeliverLocally(p_ucPacket, ucDriverKind, uwPort);
}

int32_t NetLib_fn_lRoutingPollProc() {
  stNetLib &st = *g_p_stNetLib;
  // Idle work comes first, then receiving, then sending, so packets relayed or bounced while
  // receiving can leave in the same pass.
  for (uint16_t d = 0; d < st.uwNbDrivers; ++d)
    if (st.a_stDrivers[d].p_fn_vIdle) st.a_stDrivers[d].p_fn_vIdle(&st.a_stDrivers[d]);
  NetLib_fn_vReceiveLoop();
  NetLib_fn_vDrainSendQueue();
  return 0;
}

uint8_t NetLib_fn_ucSendQuery(uint8_t ucQueryByte) {
  stNetLib &st = *g_p_stNetLib;
  for (uint16_t d = 0; d < st.uwNbDrivers; ++d) {
    const stNetLibDriver stDriver = st.a_stDrivers[d];
    if (!stDriver.p_fn_uwFirstBroadcastPort) continue;
    for (uint16_t uwPort = stDriver.p_fn_uwFirstBroadcastPort(); uwPort != NetLib_C_uwNoPort;
         uwPort = stDriver.p_fn_uwNextBroadcastPort ? stDriver.p_fn_uwNextBroadcastPort(uwPort) : NetLib_C_uwNoPort) {
      // Each broadcast port needs a packet of its own, because routing takes it over. If a later
      // one fails, the queries already queued are still sent.
      uint8_t *p_uc = NetLib_fn_p_ucNewPacket(1, NetLib_C_ucCodeQuery, st.ucLocalId, NetLib_C_ucNoPlayer,
                                              NetLib_fn_uwMakeControl(NetLib_C_ucCodeQuery, 0, 0, 0));
      if (!p_uc) return NetLib_C_ucQueueFull;
      NetLib_fn_p_ucData(p_uc)[0] = ucQueryByte;
      if (NetLib_fn_ucRoutePacket(p_uc, stDriver.ucKind, uwPort) != NetLib_C_ucOk) {
        NetLib_fn_vFree(p_uc);
        return NetLib_C_ucQueueFull;
      }
    }
  }
  return NetLib_C_ucOk;
}

// ---- undeliverable packets and notices ----

uint8_t NetLib_fn_ucUndeliverable(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  // The packet must not be null and is consumed on every path, so the handlers can pass it on and
  // return this status directly.
  stNetLib &st = *g_p_stNetLib;
  const uint8_t ucDestination = p_ucPacket[NetLib_C_ulOffDestination];
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  if (ucDestination == st.ucLocalId) {
    // It reached the right machine, but the sender has no route here. The packet itself, data
    // included, is turned into the notice and goes back to the arrival address; its source field
    // still names the original sender.
    if (ucSource != NetLib_C_ucNoPlayer && !NetLib_fn_p_stFindRoute(ucSource) && !fn_bIsNotice(p_ucPacket)) {
      NetLib_fn_vSetKind(p_ucPacket, NetLib_C_ucCodeTurnedAround, NetLib_fn_ucPriority(p_ucPacket),
                         NetLib_fn_ucSubKind(p_ucPacket), NetLib_fn_bReplaceable(p_ucPacket));
      p_ucPacket[NetLib_C_ulOffAckKind] = NetLib_C_ucNoAck;
      fn_vSendBack(p_ucPacket, ucKind, uwPort);
      return NetLib_C_ucOk;
    }
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  // The destination is known after all, so this is plain forwarding.
  if (NetLib_fn_p_stFindRoute(ucDestination)) {
    const uint8_t ucStatus = NetLib_fn_ucRoutePacket(p_ucPacket, NetLib_C_ucNoPlayer, NetLib_C_uwNoPort);
    if (ucStatus != NetLib_C_ucOk) NetLib_fn_vDrop(p_ucPacket);
    return ucStatus;
  }
  // Mend: the wrapper would outgrow the 16-bit length, or wrap a notice again: dropped.
  if (fn_bIsNotice(p_ucPacket) || NetLib_fn_ulPacketSize(p_ucPacket) > NetLib_C_uwMaxLength) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  // The wrapper is addressed to the original sender and carries the whole packet, from whose
  // header the sender can read which destination failed.
  uint8_t *p_ucWrapper = fn_p_ucEnclose(p_ucPacket, NetLib_C_ucCodeWrapped, ucSource);
  if (!p_ucWrapper) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucNoMemory;
  }
  // Enclosing gave the wrapper priority 0; 15 puts it ahead of lower priorities in the send queue.
  NetLib_fn_vSetKind(p_ucWrapper, NetLib_C_ucCodeWrapped, 15, 0, 0);
  NetLib_fn_vFree(p_ucPacket);
  // A known sender is reached by id over its route; otherwise the arrival address is the one way
  // back that remains.
  if (NetLib_fn_p_stFindRoute(ucSource)) {
    if (NetLib_fn_ucRoutePacket(p_ucWrapper, NetLib_C_ucNoPlayer, NetLib_C_uwNoPort) != NetLib_C_ucOk)
      NetLib_fn_vFree(p_ucWrapper);
  } else {
    fn_vSendBack(p_ucWrapper, ucKind, uwPort);
  }
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucHandleTurnedAround(uint8_t *p_ucPacket, uint8_t, uint16_t) {
  stNetLib &st = *g_p_stNetLib;
  const uint8_t ucDestination = p_ucPacket[NetLib_C_ulOffDestination];
  // A notice sent straight back has had its destination overwritten by routing, so no player means
  // here just as our own id does.
  if (ucDestination == st.ucLocalId || ucDestination == NetLib_C_ucNoPlayer) {
    // Looked up before the packet is freed. If the source is our own id, no route is ever found
    // and the answer is NetLib_C_ucNoRoute.
    const bool bRoute = NetLib_fn_p_stFindRoute(p_ucPacket[NetLib_C_ulOffSource]) != nullptr;
    NetLib_fn_vFree(p_ucPacket);
    return bRoute ? NetLib_C_ucOk : NetLib_C_ucNoRoute;
  }
  // The notice is for someone else: it goes on with priority 15, and routing renews the checksums
  // after this change.
  NetLib_fn_vSetKind(p_ucPacket, NetLib_C_ucCodeTurnedAround, 15, 0, 0);
  if (NetLib_fn_ucRoutePacket(p_ucPacket, NetLib_C_ucNoPlayer, NetLib_C_uwNoPort) != NetLib_C_ucOk) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucUnknownPlayer;
  }
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucHandleWrapped(uint8_t *p_ucPacket, uint8_t, uint16_t) {
  stNetLib &st = *g_p_stNetLib;
  const uint8_t ucDestination = p_ucPacket[NetLib_C_ulOffDestination];
  if (ucDestination == st.ucLocalId) {
    // Mend: a wrapper too short to hold a header names nobody.
    if (NetLib_fn_uwLength(p_ucPacket) < NetLib_C_ulHeaderSize) {
      NetLib_fn_vDrop(p_ucPacket);
      return NetLib_C_ucBadCount;
    }
    // The wrapped packet's header starts at the data, so the same offset gives the destination
    // that could not be reached. It must be read before the wrapper is freed.
    const uint8_t ucInner = NetLib_fn_p_ucData(p_ucPacket)[NetLib_C_ulOffDestination];
    NetLib_fn_vFree(p_ucPacket);
    return NetLib_fn_p_stFindRoute(ucInner) ? NetLib_C_ucOk : NetLib_C_ucWrappedForNobody;
  }
  // Tested before the packet is changed, so an unroutable wrapper is dropped with its own status,
  // distinct from a full queue below.
  if (ucDestination == NetLib_C_ucNoPlayer || !NetLib_fn_p_stFindRoute(ucDestination)) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucNoRouteToDestination;
  }
  NetLib_fn_vSetKind(p_ucPacket, NetLib_C_ucCodeWrapped, 15, 0, 0);
  if (NetLib_fn_ucRoutePacket(p_ucPacket, NetLib_C_ucNoPlayer, NetLib_C_uwNoPort) != NetLib_C_ucOk) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucQueueFull;
  }
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucHandleBounce(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  if (p_ucPacket[NetLib_C_ulOffDestination] != st.ucLocalId ||
      !NetLib_fn_p_stFindRoute(p_ucPacket[NetLib_C_ulOffSource]))
    return NetLib_fn_ucUndeliverable(p_ucPacket, ucKind, uwPort);
  const uint16_t uwLength = NetLib_fn_uwLength(p_ucPacket);
  // Mend: the bounced packet must be whole inside the bounce.
  if (!st.ucResendBounced || uwLength < NetLib_C_ulHeaderSize ||
      NetLib_fn_uwLength(NetLib_fn_p_ucData(p_ucPacket)) != uwLength - NetLib_C_ulHeaderSize) {
    // With resending off, discarding the bounce is normal and is not counted; with it on, getting
    // here means the bounce was malformed, which counts as a drop.
    if (st.ucResendBounced) {
      NetLib_fn_vDrop(p_ucPacket);
      return NetLib_C_ucBadCount;
    }
    NetLib_fn_vFree(p_ucPacket);
    return NetLib_C_ucOk;
  }
  // Source and target overlap within one buffer, hence memmove. The bounce's data length equals
  // the inner packet's full size, header included.
  std::memmove(p_ucPacket, NetLib_fn_p_ucData(p_ucPacket), uwLength);
  p_ucPacket[NetLib_C_ulOffDestination] = p_ucPacket[NetLib_C_ulOffSource];
  p_ucPacket[NetLib_C_ulOffSource] = st.ucLocalId;
  const uint8_t ucStatus = NetLib_fn_ucRoutePacket(p_ucPacket, NetLib_C_ucNoPlayer, NetLib_C_uwNoPort);
  if (ucStatus != NetLib_C_ucOk) NetLib_fn_vFree(p_ucPacket);
  return ucStatus;
}

// ---- start-up and shutdown ----

uint8_t NetLib_fn_ucRoutingStart(uint16_t uwRoutingMode, uint16_t uwIpxBroadcast) {
  stNetLib &st = *g_p_stNetLib;
  // Sets the tables to null without freeing them, so after a successful start
  // NetLib_fn_vRoutingShutdown must run before another one. The driver table is not touched.
  st.uwRoutingMode = uwRoutingMode;
  st.uwIpxBroadcast = uwIpxBroadcast;
  st.ucResendBounced = 0;
  st.a_stRoutes = nullptr;
  st.uwNbRoutes = 0;
  st.a_stRelays = nullptr;
  st.uwNbRelays = 0;
  st.ulQueueLimit = 200;
  st.ucByteOrder = 0;
  // Until an id is assigned this machine has none, and the route table has size 0, so routes can't
  // be added before it is resized.
  st.ucLocalId = NetLib_C_ucNoPlayer;
  if (NetLib_fn_lListCreate(&st.stSendQueue) != 0) return NetLib_C_ucNoMemory;
  // Each failure destroys the lists already created, so a failed start leaves no queue behind.
  if (NetLib_fn_lListCreate(&st.stSystemQueue) != 0) {
    NetLib_fn_vListDestroy(&st.stSendQueue);
    return NetLib_C_ucNoMemory;
  }
  if (NetLib_fn_lListCreate(&st.stUserQueue) != 0) {
    NetLib_fn_vListDestroy(&st.stSendQueue);
    NetLib_fn_vListDestroy(&st.stSystemQueue);
    return NetLib_C_ucNoMemory;
  }
  // Set only when all three queues exist. Routing, receiving, counting and shutdown test this flag
  // before they use a queue.
  st.ucQueuesCreated = 1;
  return NetLib_C_ucOk;
}

void NetLib_fn_vRoutingShutdown() {
  stNetLib &st = *g_p_stNetLib;
  NetLib_fn_vReleaseRelays();
  NetLib_fn_vFree(st.a_stRoutes);
  st.a_stRoutes = nullptr;
  st.uwNbRoutes = 0;
  st.ucLocalId = NetLib_C_ucNoPlayer;
  // Skipped after a failed start or an earlier shutdown, when there are no lists to walk.
  if (st.ucQueuesCreated) {
    for (stNetLibList *p_stQueue : {&st.stSendQueue, &st.stSystemQueue, &st.stUserQueue}) {
      stNetLibListCursor stCursor;
      // Packets and addresses hang off the records by pointer, so they are freed before the list
      // that holds the records is destroyed.
      for (auto *p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListBegin(&stCursor, p_stQueue)); p_st;
           p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListNext(&stCursor)))
        fn_vReleaseRecord(p_st);
      NetLib_fn_vListDestroy(p_stQueue);
    }
    // Cleared before the drivers are closed: should a driver still hand in a packet while closing,
    // it is dropped instead of reaching a destroyed queue.
    st.ucQueuesCreated = 0;
  }
  // Drivers get a pointer to their own table entry, so all must be closed before the table is
  // freed.
  for (uint16_t d = 0; d < st.uwNbDrivers; ++d)
    if (st.a_stDrivers[d].p_fn_vCloseAll) st.a_stDrivers[d].p_fn_vCloseAll(&st.a_stDrivers[d]);
  NetLib_fn_vFree(st.a_stDrivers);
  st.a_stDrivers = nullptr;
  st.uwNbDrivers = 0;
}
