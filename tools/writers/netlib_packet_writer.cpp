// Session-library packets, built and read byte by byte, little-endian.
#include "tools/writers/netlib_packet_writer.h"

namespace {

// Builds session packets and their message data as plain byte vectors, and reads packets and time
// messages back. The message functions give only the data part; the caller puts it into
// stWrtNetPacket, and WRT_fn_aNetPacket adds the header. Numbers go low byte first through the
// small put and get helpers, whatever the host's byte order. The checksums depend on finished
// bytes, so they are filled in last by WRT_fn_vNetFixPacket, which can also be called again after
// a packet is edited.
void fn_vPut16(tdaWrtBytes *p_a, uint16_t uw) {
  p_a->push_back(static_cast<uint8_t>(uw));
  p_a->push_back(static_cast<uint8_t>(uw >> 8));
}
void fn_vPut32(tdaWrtBytes *p_a, uint32_t ul) {
  for (int i = 0; i < 4; ++i) p_a->push_back(static_cast<uint8_t>(ul >> (8 * i)));
}
uint16_t fn_uwGet16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t fn_ulGet32(const uint8_t *p) {
  // Each byte is widened before its shift; a byte of 0x80 or more shifted by 24 as an int would
  // reach the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void fn_vSet16(uint8_t *p, uint16_t uw) {
  p[0] = static_cast<uint8_t>(uw);
  p[1] = static_cast<uint8_t>(uw >> 8);
}

// Appends the first ulCount bytes of a_uc (all of them by default) one by one: GCC 12 at -O3
// takes a vector's range insert into a small vector for a write out of bounds.
void fn_vAppendBytes(tdaWrtBytes *p_a, const std::vector<uint8_t> &a_uc, size_t ulCount = SIZE_MAX) {
  // The smaller of the two counts wins, so the default SIZE_MAX means the whole source and a large
  // count cannot read past its end.
  const size_t ulN = ulCount < a_uc.size() ? ulCount : a_uc.size();
  p_a->reserve(p_a->size() + ulN);
  for (size_t i = 0; i < ulN; ++i) p_a->push_back(a_uc[i]);
}

} // namespace

uint16_t WRT_fn_uwNetControl(const stWrtNetPacket &st) {
  // Each field is masked to its width, so an oversized value loses its high bits and cannot spill
  // into a neighbour. Code 1, sub-kind 3 and priority 2 give 0x0200 + 0x30 + 2 = 0x0232.
  return static_cast<uint16_t>((st.ucPriority & 15) | ((st.ucSubKind & 15) << 4) | ((st.ucReplaceable & 1) << 8) |
                               ((st.ucCode & 31) << 9) | ((st.ucHeaderOrder & 1) << 14) | ((st.ucDataOrder & 1) << 15));
}

uint16_t WRT_fn_uwNetHeaderChecksum(const uint8_t *p) {
  const uint16_t uwLength = fn_uwGet16(p + 4);
  const uint16_t uwControl = fn_uwGet16(p + 10);
  // The fields are summed one by one, not as words, and p[9], the acknowledge kind, is left out. A
  // default packet without data gives 255 (destination) + 1 (code) = 256. The largest sum is 1339,
  // so the cast loses nothing.
  const uint32_t ulSum = p[6] + p[7] + p[8] + (uwLength & 0xFF) + (uwLength >> 8) + ((uwControl >> 9) & 31) +
                         ((uwControl >> 14) & 1) + ((uwControl >> 15) & 1) + (uwControl & 15) +
                         ((uwControl >> 4) & 15) + ((uwControl >> 8) & 1);
  return static_cast<uint16_t>(ulSum);
}

uint16_t WRT_fn_uwNetDataChecksum(const uint8_t *p_ucData, size_t ulLength) {
  uint32_t ulSum = 0;
  // Sums whole 16-bit words, so an odd last byte does not count: 01 02 03 gives 0x0201. Testing i
  // + 1 also keeps a length of 0 from wrapping.
  for (size_t i = 0; i + 1 < ulLength; i += 2) ulSum += fn_uwGet16(p_ucData + i);
  return static_cast<uint16_t>(ulSum);
}

tdaWrtBytes WRT_fn_aNetPacket(const stWrtNetPacket &st) {
  tdaWrtBytes a;
  // Two zero words hold the places of the header and data checksums, so that the length lands at
  // offset 4, the control word at 10 and the data at 12.
  fn_vPut16(&a, 0);
  fn_vPut16(&a, 0);
  fn_vPut16(&a, static_cast<uint16_t>(st.a_ucData.size()));
  a.push_back(st.ucSession);
  a.push_back(st.ucSource);
  a.push_back(st.ucDestination);
  a.push_back(st.ucAckKind);
  fn_vPut16(&a, WRT_fn_uwNetControl(st));
  fn_vAppendBytes(&a, st.a_ucData);
  WRT_fn_vNetFixPacket(&a);
  return a;
}

void WRT_fn_vNetFixPacket(tdaWrtBytes *p_a) {
  if (p_a->size() < 12) return;
  uint8_t *p = p_a->data();
  // The length must be set before the header checksum, which adds up its two bytes.
  fn_vSet16(p + 4, static_cast<uint16_t>(p_a->size() - 12));
  fn_vSet16(p + 2, WRT_fn_uwNetDataChecksum(p + 12, p_a->size() - 12));
  fn_vSet16(p, WRT_fn_uwNetHeaderChecksum(p));
}

bool WRT_fn_bParseNetPacket(const uint8_t *p, size_t ulSize, stWrtNetPacket *p_st) {
  if (ulSize < 12) return false;
  const uint16_t uwLength = fn_uwGet16(p + 4);
  // Bytes beyond the stated length are accepted and ignored. Neither checksum is compared here,
  // and *p_st stays untouched when the size tests fail.
  if (ulSize < 12u + uwLength) return false;
  const uint16_t uwControl = fn_uwGet16(p + 10);
  p_st->ucSession = p[6];
  p_st->ucSource = p[7];
  p_st->ucDestination = p[8];
  p_st->ucAckKind = p[9];
  p_st->ucPriority = uwControl & 15;
  p_st->ucSubKind = (uwControl >> 4) & 15;
  p_st->ucReplaceable = (uwControl >> 8) & 1;
  p_st->ucCode = (uwControl >> 9) & 31;
  p_st->ucHeaderOrder = (uwControl >> 14) & 1;
  p_st->ucDataOrder = (uwControl >> 15) & 1;
  p_st->a_ucData.assign(p + 12, p + 12 + uwLength);
  return true;
}

tdaWrtBytes WRT_fn_aNetQuery(uint8_t ucQueryByte) { return {ucQueryByte}; }

tdaWrtBytes WRT_fn_aNetDescription(uint8_t ucSession, uint16_t uwCapacity, const std::vector<stWrtNetDescPlayer> &a_st,
                                   const tdaWrtBytes &a_ucSessionData, uint8_t ucQueryByte) {
  tdaWrtBytes a{ucSession};
  fn_vPut16(&a, uwCapacity);
  fn_vPut16(&a, static_cast<uint16_t>(a_st.size()));
  for (const stWrtNetDescPlayer &stP : a_st) a.push_back(stP.ucId);
  a.push_back(static_cast<uint8_t>(a_ucSessionData.size()));
  fn_vAppendBytes(&a, a_ucSessionData);
  a.push_back(ucQueryByte);
  for (const stWrtNetDescPlayer &stP : a_st) {
    a.push_back(static_cast<uint8_t>(stP.a_ucUserData.size()));
    // The size byte before this gives the full user data size, but at most ucQueryByte bytes
    // follow. With 10 bytes of user data and a query byte of 4, the output is 10 and then 4 bytes,
    // so a reader needs both numbers to find the next player.
    const size_t ulKept = stP.a_ucUserData.size() < ucQueryByte ? stP.a_ucUserData.size() : ucQueryByte;
    fn_vAppendBytes(&a, stP.a_ucUserData, ulKept);
    a.push_back(stP.ucByteOrder);
  }
  return a;
}

tdaWrtBytes WRT_fn_aNetJoinRequest(const tdaWrtBytes &a_ucUserData, uint8_t ucByteOrder, uint8_t ucAddressable) {
  tdaWrtBytes a{static_cast<uint8_t>(a_ucUserData.size())};
  fn_vAppendBytes(&a, a_ucUserData);
  a.push_back(ucByteOrder);
  a.push_back(ucAddressable);
  return a;
}

tdaWrtBytes WRT_fn_aNetByte(uint8_t uc) { return {uc}; }

tdaWrtBytes WRT_fn_aNetAccepted(const std::vector<uint8_t> &a_ucIds, int32_t lAddressable) {
  tdaWrtBytes a;
  fn_vPut16(&a, static_cast<uint16_t>(a_ucIds.size()));
  fn_vAppendBytes(&a, a_ucIds);
  // Any negative value drops the byte, not just -1.
  if (lAddressable >= 0) a.push_back(static_cast<uint8_t>(lAddressable));
  return a;
}

tdaWrtBytes WRT_fn_aNetRefused(uint32_t ulReason) {
  tdaWrtBytes a;
  fn_vPut32(&a, ulReason);
  return a;
}

tdaWrtBytes WRT_fn_aNetPlayerData(uint8_t ucPlayer, uint8_t ucLength, const tdaWrtBytes &a_ucData) {
  tdaWrtBytes a{ucPlayer, ucLength};
  fn_vAppendBytes(&a, a_ucData);
  return a;
}

tdaWrtBytes WRT_fn_aNetSessionData(uint8_t ucLength, const tdaWrtBytes &a_ucData) {
  tdaWrtBytes a{ucLength};
  fn_vAppendBytes(&a, a_ucData);
  return a;
}

tdaWrtBytes WRT_fn_aNetTime(const stWrtNetTime &st) {
  tdaWrtBytes a;
  fn_vPut32(&a, st.ulSentMs);
  fn_vPut32(&a, st.ulAnswerMs);
  fn_vPut32(&a, st.ulTicksPerSecond);
  fn_vPut16(&a, st.uwNumber);
  return a;
}

bool WRT_fn_bParseNetTime(const tdaWrtBytes &a, stWrtNetTime *p_st) {
  // Three 32-bit values and one 16-bit value make 14 bytes; extra bytes are ignored.
  if (a.size() < 14) return false;
  p_st->ulSentMs = fn_ulGet32(a.data());
  p_st->ulAnswerMs = fn_ulGet32(a.data() + 4);
  p_st->ulTicksPerSecond = fn_ulGet32(a.data() + 8);
  p_st->uwNumber = fn_uwGet16(a.data() + 12);
  return true;
}

tdaWrtBytes WRT_fn_aNetCapacity(uint16_t uwCapacity) {
  tdaWrtBytes a;
  fn_vPut16(&a, uwCapacity);
  return a;
}

tdaWrtBytes WRT_fn_aNetAnnounce(uint32_t ulValue, uint16_t uwCount) {
  tdaWrtBytes a;
  fn_vPut32(&a, ulValue);
  fn_vPut16(&a, uwCount);
  return a;
}

tdaWrtBytes WRT_fn_aNetPair(uint8_t ucFirst, uint8_t ucSecond) { return {ucFirst, ucSecond}; }

tdaWrtBytes WRT_fn_aNetExchange(uint8_t ucExchangeId, uint32_t ulLength, const tdaWrtBytes &a_ucRecord) {
  // Three zero bytes after the id put the length at offset 4 and the record at offset 8.
  tdaWrtBytes a{ucExchangeId, 0, 0, 0};
  fn_vPut32(&a, ulLength);
  fn_vAppendBytes(&a, a_ucRecord);
  return a;
}
