// Builder and parser of the session library's packets: the 12-byte header with both
// checksums, and the data of every system message. Counts and lengths are written as
// given, so a test can build a packet that lies about them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

typedef std::vector<uint8_t> tdaWrtBytes;

struct stWrtNetPacket {
  uint8_t ucSession = 0;
  uint8_t ucSource = 0;
  uint8_t ucDestination = 255;
  uint8_t ucAckKind = 255;
  uint8_t ucCode = 1;
  uint8_t ucPriority = 0;
  uint8_t ucSubKind = 0;
  uint8_t ucReplaceable = 0;
  uint8_t ucHeaderOrder = 0; // bit 14
  uint8_t ucDataOrder = 0;   // bit 15
  tdaWrtBytes a_ucData;
};

uint16_t WRT_fn_uwNetControl(const stWrtNetPacket &st);
uint16_t WRT_fn_uwNetHeaderChecksum(const uint8_t *p_ucPacket);
uint16_t WRT_fn_uwNetDataChecksum(const uint8_t *p_ucData, size_t ulLength);
// The packet as it travels; the length field is the data size, the checksums are right.
tdaWrtBytes WRT_fn_aNetPacket(const stWrtNetPacket &st);
// Sets the length field to the bytes that follow the header and recomputes both checksums.
void WRT_fn_vNetFixPacket(tdaWrtBytes *p_a);
// False when the bytes are shorter than a header or than the length the header gives.
bool WRT_fn_bParseNetPacket(const uint8_t *p_uc, size_t ulSize, stWrtNetPacket *p_st);

// Data of the system messages.
tdaWrtBytes WRT_fn_aNetQuery(uint8_t ucQueryByte); // 3
struct stWrtNetDescPlayer {
  uint8_t ucId = 0;
  tdaWrtBytes a_ucUserData;
  uint8_t ucByteOrder = 0;
};
tdaWrtBytes WRT_fn_aNetDescription(uint8_t ucSession, uint16_t uwCapacity, const std::vector<stWrtNetDescPlayer> &a_st,
                                   const tdaWrtBytes &a_ucSessionData, uint8_t ucQueryByte);                     // 7
tdaWrtBytes WRT_fn_aNetJoinRequest(const tdaWrtBytes &a_ucUserData, uint8_t ucByteOrder, uint8_t ucAddressable); // 8
tdaWrtBytes WRT_fn_aNetByte(uint8_t uc);                                                    // 10, 11, 21, 25
tdaWrtBytes WRT_fn_aNetAccepted(const std::vector<uint8_t> &a_ucIds, int32_t lAddressable); // 12; -1 leaves it out
tdaWrtBytes WRT_fn_aNetRefused(uint32_t ulReason);                                          // 13
tdaWrtBytes WRT_fn_aNetPlayerData(uint8_t ucPlayer, uint8_t ucLength, const tdaWrtBytes &a_ucData); // 17
tdaWrtBytes WRT_fn_aNetSessionData(uint8_t ucLength, const tdaWrtBytes &a_ucData);                  // 18
struct stWrtNetTime {
  uint32_t ulSentMs = 0;
  uint32_t ulAnswerMs = 0;
  uint32_t ulTicksPerSecond = 0;
  uint16_t uwNumber = 0;
};
tdaWrtBytes WRT_fn_aNetTime(const stWrtNetTime &st); // 19, 20
bool WRT_fn_bParseNetTime(const tdaWrtBytes &a_uc, stWrtNetTime *p_st);
tdaWrtBytes WRT_fn_aNetCapacity(uint16_t uwCapacity);                                                    // 26
tdaWrtBytes WRT_fn_aNetAnnounce(uint32_t ulValue, uint16_t uwCount);                                     // 27
tdaWrtBytes WRT_fn_aNetPair(uint8_t ucFirst, uint8_t ucSecond);                                          // 28, 29
tdaWrtBytes WRT_fn_aNetExchange(uint8_t ucExchangeId, uint32_t ulLength, const tdaWrtBytes &a_ucRecord); // 30
