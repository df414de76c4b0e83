// One NetLib instance: every table, queue and setting of the library, and the shared
// helpers of its units. Only net/netlib/ and its tests include this header.
#pragma once
#include <cstdint>

#include "core/mmg.h"
#include "net/netlib/netlib.h"
#include "net/netlib/netlib_list.h"

typedef uint8_t (*tdfnNetLibHandler)(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);

struct stNetLibGuaranteedSend {
  uint8_t *p_ucPacket;
  uint32_t ulLastSend;
  uint32_t ulFirstSend;
  uint32_t ulGiveUpSpan;
  uint32_t ulResendPeriod;
  uint8_t ucAckKind;
  uint32_t ulCallbackArg;
  tdfnNetLibAckCallback p_fnCallback;
};

struct stNetLibDelayed {
  uint32_t ulDue;
  uint8_t *p_ucPacket;
  uint8_t ucDestination;
};

struct stNetLibStoredRecord {
  uint8_t ucSender;
  uint8_t ucExchangeId;
  uint32_t ulLength;
  uint8_t *p_ucBytes;
};

// A sent time probe, kept to match its answers.
struct stNetLibProbe {
  uint16_t uwNumber;
  uint32_t ulSentMs;
};
constexpr uint32_t NetLib_C_ulNbProbesKept = 16;

struct stNetLib {
  uint8_t ucInitialised;
  uint8_t ucMemoryCreated;
  stMemoryBlock stMemory;

  // Routing layer.
  uint8_t ucLocalId;
  uint8_t ucSessionId;
  uint16_t uwRoutingMode;
  uint16_t uwIpxBroadcast;
  uint8_t ucResendBounced;
  uint8_t ucByteOrder;
  stNetLibRoute *a_stRoutes;
  uint16_t uwNbRoutes;
  uint8_t *a_ucShuffle;
  stNetLibRelayList *a_stRelays;
  uint16_t uwNbRelays;
  stNetLibList stSendQueue;
  stNetLibList stSystemQueue;
  stNetLibList stUserQueue;
  uint8_t ucQueuesCreated;
  uint32_t ulQueueLimit;
  stNetLibDriver *a_stDrivers;
  uint16_t uwNbDrivers;
  uint32_t ulDropped;

  // Session layer.
  tdfnNetLibTick p_fnTick;
  uint32_t ulTicksPerSecond;
  tdfnNetLibRandom p_fnRandom;
  tdfnNetLibCopy p_fnCopy;
  uint32_t ulRandomState; // the default random source of this instance
  tdfnNetLibPlayerLeft p_fnPlayerLeft;
  tdfnNetLibSessionFilter p_fnSessionFilter;
  tdfnNetLibJoinRequest p_fnJoinRequest;
  stNetLibPlayer *a_stPlayers;
  uint16_t uwCapacity;
  uint16_t uwNbPlayers;
  uint16_t uwLocalIndex;
  uint8_t *p_ucSessionData;
  uint8_t ucSessionDataLength;
  uint8_t ucSessionOpen;
  uint32_t ulConnectionTimeout;

  // Discovery and joining (their operations come with the session search).
  uint8_t ucDiscoveryState; // 2 never, 1 querying, 0 query phase over
  uint8_t ucJoining;
  stNetLibPlayer *p_stPendingJoiner;
  uint8_t ucPendingFlag;
  uint32_t ulPendingTime;
  stNetLibSession *a_stSessions; // the discovery table, null when none
  uint16_t uwNbSessionSlots;
  uint16_t uwNbSessions;
  uint8_t **a_p_ucAnswered; // per record: one byte per player, 0 = answered
  uint8_t ucQueryByte;
  uint32_t ulQueryPeriod;
  uint32_t ulLastQuery;
  stNetLibLearnedRoutes *p_stLearned;
  stNetLibSession *p_stJoinRecord; // while joining
  uint8_t *a_ucJoinStates;
  uint32_t ulJoinReason;
  uint32_t ulJoinTimeout;
  uint32_t ulJoinLastSend;
  uint8_t ucJoinSent;

  // Transport state of the IP transports (netlib_tcp.cpp, netlib_ipx.cpp).
  struct stNetLibTcp *p_stTcp;
  struct stNetLibIpx *p_stIpx;
  // The serial link and modem transports (netlib_serial.cpp, netlib_modem.cpp).
  struct stNetLibSerial *p_stSerial;
  struct stNetLibModem *p_stModem;

  // System messages.
  tdfnNetLibHandler *a_p_fnHandlers;
  tdfnNetLibHandler *a_p_fnConverters;
  stNetLibList stPollList;
  uint8_t ucPollCreated;
  stNetLibConnectionHooks stHooks;
  uint8_t ucDelayOn;
  uint32_t ulDelayBase;
  uint32_t ulDelayJitter;
  stNetLibList stDelayList;
  stNetLibList stGuaranteed;
  uint8_t ucListsCreated;

  // Record exchange.
  uint8_t ucExchangeRunning;
  uint8_t ucExchangeId;
  uint8_t ucExchangeTarget;
  uint8_t ucExchangeUnguaranteed;
  uint32_t ulExchangeDue;
  uint8_t *a_ucAnswerSlots;
  uint16_t uwNbAnswerSlots;
  stNetLibList stStoredRecords;
  uint8_t ucStoredCreated;

  // Clock.
  stNetLibClockEntry *a_stClock;
  uint16_t uwNbClock;
  uint8_t ucMeasuring;
  stNetLibProbe a_stProbes[NetLib_C_ulNbProbesKept];
  uint32_t ulNbProbes;
};

extern stNetLib *g_p_stNetLib; // the selected instance

// Packet fields.
constexpr size_t NetLib_C_ulOffLength = 4;
constexpr size_t NetLib_C_ulOffSession = 6;
constexpr size_t NetLib_C_ulOffSource = 7;
constexpr size_t NetLib_C_ulOffDestination = 8;
constexpr size_t NetLib_C_ulOffAckKind = 9;
constexpr size_t NetLib_C_ulOffControl = 10;
constexpr uint16_t NetLib_C_uwMaxLength = 0xFFFF;

inline uint16_t NetLib_fn_uwRead16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void NetLib_fn_vWrite16(uint8_t *p, uint16_t uw) {
  p[0] = static_cast<uint8_t>(uw);
  p[1] = static_cast<uint8_t>(uw >> 8);
}
inline uint32_t NetLib_fn_ulRead32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void NetLib_fn_vWrite32(uint8_t *p, uint32_t ul) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(ul >> (8 * i));
}
inline uint16_t NetLib_fn_uwLength(const uint8_t *p) { return NetLib_fn_uwRead16(p + NetLib_C_ulOffLength); }
inline uint16_t NetLib_fn_uwControl(const uint8_t *p) { return NetLib_fn_uwRead16(p + NetLib_C_ulOffControl); }
inline uint8_t NetLib_fn_ucCode(const uint8_t *p) { return (NetLib_fn_uwControl(p) >> 9) & 31; }
inline uint8_t NetLib_fn_ucPriority(const uint8_t *p) { return NetLib_fn_uwControl(p) & 15; }
inline uint8_t NetLib_fn_ucSubKind(const uint8_t *p) { return (NetLib_fn_uwControl(p) >> 4) & 15; }
inline bool NetLib_fn_bReplaceable(const uint8_t *p) { return (NetLib_fn_uwControl(p) >> 8) & 1; }
inline const uint8_t *NetLib_fn_p_ucData(const uint8_t *p) { return p + NetLib_C_ulHeaderSize; }
inline uint8_t *NetLib_fn_p_ucData(uint8_t *p) { return p + NetLib_C_ulHeaderSize; }
constexpr uint16_t NetLib_fn_uwMakeControl(uint8_t ucCode, uint8_t ucPriority, uint8_t ucSubKind,
                                           uint8_t ucReplaceable) {
  return static_cast<uint16_t>((ucPriority & 15) | ((ucSubKind & 15) << 4) | ((ucReplaceable & 1) << 8) |
                               ((ucCode & 31) << 9));
}
inline void NetLib_fn_vSetControl(uint8_t *p, uint16_t uw) { NetLib_fn_vWrite16(p + NetLib_C_ulOffControl, uw); }
// Keeps the byte-order bits, sets code, priority, sub-kind and replaceable.
void NetLib_fn_vSetKind(uint8_t *p_ucPacket, uint8_t ucCode, uint8_t ucPriority, uint8_t ucSubKind,
                        uint8_t ucReplaceable);
// A zeroed packet of uwLength data bytes with the given header (session id and checksums
// are stamped by the central send); null when no memory.
uint8_t *NetLib_fn_p_ucNewPacket(uint16_t uwLength, uint8_t ucCode, uint8_t ucSource, uint8_t ucDestination,
                                 uint16_t uwControl);
uint8_t *NetLib_fn_p_ucCopyPacket(const uint8_t *p_ucPacket);
inline size_t NetLib_fn_ulPacketSize(const uint8_t *p) { return NetLib_C_ulHeaderSize + NetLib_fn_uwLength(p); }
// Counts a packet dropped as malformed or hostile and releases it.
void NetLib_fn_vDrop(uint8_t *p_ucPacket);

// Clock helpers: the tick function (0 without one), wrap-safe comparison.
uint32_t NetLib_fn_ulNow();
uint32_t NetLib_fn_ulSystemMs();
inline bool NetLib_fn_bBefore(uint32_t ulA, uint32_t ulB) { return static_cast<int32_t>(ulA - ulB) < 0; }
uint32_t NetLib_fn_ulRandom();

// Routing layer (netlib_route.cpp).
uint8_t NetLib_fn_ucRoutingStart(uint16_t uwRoutingMode, uint16_t uwIpxBroadcast);
void NetLib_fn_vRoutingShutdown();
int32_t NetLib_fn_lRoutingPollProc();
void NetLib_fn_vDrainSendQueue();
void NetLib_fn_vReceiveLoop();
uint8_t NetLib_fn_ucTakeSystemPacket(uint8_t **p_p_ucPacket, uint8_t *p_ucKind, uint16_t *p_uwPort);
uint8_t NetLib_fn_ucFindUserPacket(uint8_t ucSource, uint8_t ucRemove, uint8_t **p_p_ucPacket);
void NetLib_fn_vPurgeSendQueue(uint8_t (*p_fnTest)(const uint8_t *p_ucPacket));
uint8_t NetLib_fn_ucSendQueueState();
stNetLibRoute *NetLib_fn_p_stFindRoute(uint8_t ucPlayerId);
uint8_t NetLib_fn_ucAddRoute(uint8_t ucPlayerId, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucSetRoute(uint8_t ucPlayerId, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucRemoveRoute(uint8_t ucPlayerId);
uint8_t NetLib_fn_ucResizeRoutes(uint16_t uwSize);
uint8_t NetLib_fn_ucAddRelayMember(uint8_t ucKey, uint8_t ucMember);
uint8_t NetLib_fn_ucRemoveRelayMember(uint8_t ucKey, uint8_t ucMember);
void NetLib_fn_vRemoveFromAllRelays(uint8_t ucMember);
void NetLib_fn_vDeleteRelayList(uint8_t ucKey);
bool NetLib_fn_bIsRelayMember(uint8_t ucKey, uint8_t ucMember);
const stNetLibRelayList *NetLib_fn_p_stGetRelayList(uint8_t ucKey);
void NetLib_fn_vReleaseRelays();
uint8_t NetLib_fn_ucRouteAddressable(uint8_t ucPlayerId);
uint8_t NetLib_fn_ucUndeliverable(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleTurnedAround(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleWrapped(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleBounce(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
// True when the packet's source has a known route that is not the address it came on.
bool NetLib_fn_bSpoofedSource(const uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
// Codes whose source may arrive from anywhere: discovery, joining, the turned-around
// packet and the direct exchange.
bool NetLib_fn_bAnyAddressCode(uint8_t ucCode);

// Session layer (netlib_session.cpp).
stNetLibPlayer *NetLib_fn_p_stFindPlayer(uint8_t ucPlayerId);
uint8_t NetLib_fn_ucRemovePlayer(uint8_t ucPlayerId);
uint8_t NetLib_fn_ucResizePlayers(uint16_t uwCount);
void NetLib_fn_vDropPendingJoiner();
uint8_t NetLib_fn_ucHandleLeave(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandlePlayerData(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleSessionData(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleEject(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleCapacity(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
// A send to all through the user API's send with a guaranteed/not choice.
uint8_t NetLib_fn_ucBroadcastSystem(uint8_t ucCode, const uint8_t *p_ucData, uint16_t uwLength, uint8_t ucGuaranteed,
                                    uint8_t ucAckKind, uint32_t ulWait);

// Discovery and joining (netlib_discovery.cpp, netlib_join.cpp).
void NetLib_fn_vEndQueryPhase();
void NetLib_fn_vReleaseSessionTable();
void NetLib_fn_vReleaseSessionRecord(stNetLibSession *p_stRecord);
void NetLib_fn_vReleaseLearnedRoutes();
uint8_t NetLib_fn_ucUseLearnedRoutes(uint8_t ucSessionId);
// A record built from a description packet; null when malformed (counted) or no memory.
stNetLibSession *NetLib_fn_p_stParseDescription(const uint8_t *p_ucPacket, uint8_t *p_ucStatus);
uint8_t NetLib_fn_ucHandleQuery(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleDescription(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleJoinRequest(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleJoinCancelled(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleJoinConfirmation(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleYouAreIn(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleAccepted(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleRefused(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleNotForMe(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleBusy(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
void NetLib_fn_vReleaseJoin();
void NetLib_fn_vFreePlayerEntry(stNetLibPlayer *p_stPlayer);

// System messages (netlib_system.cpp).
uint8_t NetLib_fn_ucBuildHandlerTables();
void NetLib_fn_vReleaseHandlerTables();
int32_t NetLib_fn_lSystemPollProc();
int32_t NetLib_fn_lHookPollProc();
void NetLib_fn_vAnnounceConnection();
uint8_t NetLib_fn_ucDelaySend(uint8_t *p_ucPacket, uint8_t ucDestination);
void NetLib_fn_vReleaseDelayList();
void NetLib_fn_vReleaseExchange();
// Sends by destination, through the artificial delay when it is on.
uint8_t NetLib_fn_ucSendByDestination(uint8_t *p_ucPacket);

// Guaranteed delivery (netlib_guaranteed.cpp).
uint8_t NetLib_fn_ucMakeGuaranteed(const uint8_t *p_ucPacket, const stNetLibSendDesc *p_stDesc);
int32_t NetLib_fn_lResendPollProc();
uint8_t NetLib_fn_ucHandleAcknowledge(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
// Forgets the kept copies awaiting an acknowledgement of this kind (superseded).
void NetLib_fn_vForgetGuaranteed(uint8_t ucAckKind);
void NetLib_fn_vReleaseGuaranteed();

// Clock (netlib_clock.cpp).
uint8_t NetLib_fn_ucHandleTimeProbe(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
uint8_t NetLib_fn_ucHandleTimeAnswer(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort);
void NetLib_fn_vReleaseClock();
