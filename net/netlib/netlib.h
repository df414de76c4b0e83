// NetLib: the session library of network play. It keeps a table of players, routes
// packets (a 12-byte header and the data) through transport drivers, and carries the
// game's messages and its own system messages between the machines of a session.
// Nothing moves unless NetLib_fn_vPoll runs. Every operation answers a status byte,
// 0 on success (NetLib_C_uc... below).
//
// All state of one library instance lives in one stNetLib record. The game uses the
// default instance; tests select another with NetLib_fn_vSelect, so that two machines
// run in one process. Every call works on the selected instance.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/mmg.h"

// Status bytes.
constexpr uint8_t NetLib_C_ucOk = 0;
constexpr uint8_t NetLib_C_ucNoFreeEntry = 1;
constexpr uint8_t NetLib_C_ucJoinRefused = 4;
constexpr uint8_t NetLib_C_ucJoinInconsistent = 5;
constexpr uint8_t NetLib_C_ucJoinBusy = 6;
constexpr uint8_t NetLib_C_ucNo = 7;
constexpr uint8_t NetLib_C_ucQueueEmpty = 9;
constexpr uint8_t NetLib_C_ucQueueFull = 0x0A;
constexpr uint8_t NetLib_C_ucListComplete = 0x0B;
constexpr uint8_t NetLib_C_ucCannotEjectLocal = 0x0C;
constexpr uint8_t NetLib_C_ucBadChecksum = 0x0D;
constexpr uint8_t NetLib_C_ucBufferShort = 0x0E;
constexpr uint8_t NetLib_C_ucAlone = 0x0F;
constexpr uint8_t NetLib_C_ucNoPendingJoiner = 0x10;
constexpr uint8_t NetLib_C_ucNoMemory = 0x11;
constexpr uint8_t NetLib_C_ucNotInitialised = 0x12;
constexpr uint8_t NetLib_C_ucIdListDelivered = 0x14;
constexpr uint8_t NetLib_C_ucStillWaiting = 0x15;
constexpr uint8_t NetLib_C_ucNoMemoryForCount = 0x16;
constexpr uint8_t NetLib_C_ucInSession = 0x18;
constexpr uint8_t NetLib_C_ucBadCount = 0x19;
constexpr uint8_t NetLib_C_ucListIncomplete = 0x1A;
constexpr uint8_t NetLib_C_ucTimeOut = 0x1C;
constexpr uint8_t NetLib_C_ucJoinerExpired = 0x1D;
constexpr uint8_t NetLib_C_ucJoinerInTime = 0x1E;
constexpr uint8_t NetLib_C_ucNoTickFunction = 0x1F;
constexpr uint8_t NetLib_C_ucYes = 0x20;
constexpr uint8_t NetLib_C_ucNothing = 0x21;
constexpr uint8_t NetLib_C_ucWrappedForNobody = 0x22;
constexpr uint8_t NetLib_C_ucUnknownPlayer = 0x23;
constexpr uint8_t NetLib_C_ucNoRouteToDestination = 0x24;
constexpr uint8_t NetLib_C_ucNoRoute = 0x25;
constexpr uint8_t NetLib_C_ucUnknownSession = 0x26;
constexpr uint8_t NetLib_C_ucRouteExists = 0x27;
constexpr uint8_t NetLib_C_ucNoDriver = 0x28;
constexpr uint8_t NetLib_C_ucRouteTableFull = 0x2A;
constexpr uint8_t NetLib_C_ucLearnedRoutesExist = 0x2C;
constexpr uint8_t NetLib_C_ucExchangeRunning = 0x49;
constexpr uint8_t NetLib_C_ucExchangeComplete = 0x4A;
constexpr uint8_t NetLib_C_ucExchangeUnacknowledged = 0x4B;
constexpr uint8_t NetLib_C_ucExchangeMissing = 0x4C;

// Transport statuses that NetLib reads (the full table is the transports').
constexpr uint8_t NetLib_C_ucDriverNotInitialised = 51;
constexpr uint8_t NetLib_C_ucDriverNoOpenRoute = 24;

// Player ids: 0..250; 254 every player; 255 none (also a free table entry).
constexpr uint8_t NetLib_C_ucAllPlayers = 254;
constexpr uint8_t NetLib_C_ucNoPlayer = 255;
constexpr uint8_t NetLib_C_ucNoAck = 255;
constexpr uint16_t NetLib_C_uwNoPort = 0xFFFF;
constexpr uint8_t NetLib_C_ucMaxPlayers = 16;

// System codes.
constexpr uint8_t NetLib_C_ucCodeUser = 1;
constexpr uint8_t NetLib_C_ucCodeQuery = 3;
constexpr uint8_t NetLib_C_ucCodeTurnedAround = 4;
constexpr uint8_t NetLib_C_ucCodeWrapped = 5;
constexpr uint8_t NetLib_C_ucCodeBounce = 6;
constexpr uint8_t NetLib_C_ucCodeDescription = 7;
constexpr uint8_t NetLib_C_ucCodeLeave = 16;
constexpr uint8_t NetLib_C_ucCodePlayerData = 17;
constexpr uint8_t NetLib_C_ucCodeSessionData = 18;
constexpr uint8_t NetLib_C_ucCodeTimeProbe = 19;
constexpr uint8_t NetLib_C_ucCodeTimeAnswer = 20;
constexpr uint8_t NetLib_C_ucCodeEject = 21;
constexpr uint8_t NetLib_C_ucCodeAcknowledge = 25;
constexpr uint8_t NetLib_C_ucCodeCapacity = 26;
constexpr uint8_t NetLib_C_ucCodeAnnounce = 27;
constexpr uint8_t NetLib_C_ucCodeDirect = 28;
constexpr uint8_t NetLib_C_ucCodeWithdrawal = 29;
constexpr uint8_t NetLib_C_ucCodeExchange = 30;
constexpr uint8_t NetLib_C_ucNbCodes = 31;

// Transport kinds.
enum eNetLibDriverKind : uint8_t {
  eNetLibDriverSerial = 0,
  eNetLibDriverModem = 1,
  eNetLibDriverIpx = 3,
  eNetLibDriverTcp = 4,
  eNetLibDriverNone = 255
};

// The packet header, little-endian on the wire; a packet is this header followed by
// uwLength bytes of data in one block of NetLib memory.
struct stNetLibPacketHeader {
  uint16_t uwHeaderChecksum;
  uint16_t uwDataChecksum;
  uint16_t uwLength;
  uint8_t ucSessionId;
  uint8_t ucSource;
  uint8_t ucDestination;
  uint8_t ucAckKind;
  uint16_t uwControl; // 0-3 priority, 4-7 sub-kind, 8 replaceable, 9-13 system code, 14-15 byte orders
};
constexpr size_t NetLib_C_ulHeaderSize = 12;
static_assert(sizeof(stNetLibPacketHeader) == NetLib_C_ulHeaderSize);

struct stNetLibAddress {
  uint8_t ucKind;
  uint16_t uwPort;
};

struct stNetLibRoute {
  uint8_t ucPlayerId; // 255: free
  uint8_t ucDriverKind;
  uint16_t uwPort;
};

struct stNetLibRelayList {
  uint8_t ucKey;
  uint8_t ucCount;
  uint8_t *p_ucMembers;
};

struct stNetLibQueueRecord {
  uint8_t *p_ucPacket;
  stNetLibAddress *p_stAddresses;
  uint16_t uwRemaining;
};

// One transport: its kind and operations. An empty operation is null.
struct stNetLibDriver {
  uint8_t ucKind;
  uint16_t (*p_fn_uwFirstPort)();
  uint16_t (*p_fn_uwFirstBroadcastPort)();
  uint16_t (*p_fn_uwNextPort)(uint16_t uwPort);
  uint16_t (*p_fn_uwNextBroadcastPort)(uint16_t uwPort);
  // On 0 *p_p_ucPacket is a whole packet allocated with NetLib_fn_p_vAlloc; the caller owns it.
  uint8_t (*p_fn_ucReceive)(uint16_t *p_uwPort, uint8_t **p_p_ucPacket);
  // On 0 the transport owns the packet and releases it.
  uint8_t (*p_fn_ucSend)(uint16_t uwPort, uint8_t *p_ucPacket);
  uint8_t (*p_fn_ucPortStatus)(uint16_t uwPort);
  uint8_t (*p_fn_ucClosePort)(uint16_t uwPort);
  void (*p_fn_vIdle)(stNetLibDriver *p_stDriver);
  void (*p_fn_vCloseAll)(stNetLibDriver *p_stDriver);
  uint8_t (*p_fn_ucOpenRoute)(uint16_t *p_uwPort, const void *p_vAddress, stNetLibDriver *p_stDriver);
  uint8_t ucAddressable;
};

struct stNetLibPlayer {
  uint8_t ucId; // 255: free
  uint8_t *p_ucUserData;
  uint8_t ucUserDataLength;
  uint8_t ucByteOrder;
  uint16_t uwFlags;
  char *szName;
  uint16_t uwAnnounce;
  uint8_t ucAddressable;
};

// Add-player request.
struct stNetLibPlayerDesc {
  uint8_t ucId;
  const void *p_vUserData;
  uint8_t ucUserDataLength;
  uint8_t ucDriverKind;
  const void *p_vAddress; // handed to the driver's p_fn_ucOpenRoute
  uint16_t uwLocal;
  uint16_t uwFlags;
  const char *szName;
};

typedef void (*tdfnNetLibAckCallback)(uint8_t ucPlayerId, uint8_t ucAckKind, uint8_t ucOutcome, uint32_t ulArg);
constexpr uint8_t NetLib_C_ucOutcomeGivenUp = 0;
constexpr uint8_t NetLib_C_ucOutcomeAcknowledged = 2;

struct stNetLibSendDesc {
  uint8_t ucDestination;
  uint32_t ulWait;
  const void *p_vData;
  uint16_t uwLength;
  uint16_t uwPriority;
  uint16_t uwSubKind;
  uint16_t uwReplaceable;
  uint8_t ucGuaranteed;
  uint32_t ulGiveUpSpan;
  uint32_t ulResendPeriod;
  uint8_t ucAckKind;
  uint32_t ulCallbackArg;
  tdfnNetLibAckCallback p_fnCallback;
};

struct stNetLibReadDesc {
  uint8_t ucSender;
  uint32_t ulLength;
  uint32_t ulMessageLength;
  void *p_vBuffer;
  uint32_t ulWait;
  uint8_t ucRemove;
};

struct stNetLibWaitDesc {
  uint32_t ulTimeout;
  uint8_t (*p_fnTest)(void *p_vArg);
  void *p_vArg;
  uint8_t ucWaitCode;
};

struct stNetLibPlayerWalk {
  uint8_t (*p_fnFunction)(uint8_t ucPlayerId, void *p_vArg);
  void *p_vArg;
  uint8_t ucContinue;
  uint8_t ucIncludeLocal;
};

struct stNetLibConnectionHooks {
  void (*p_fn_vOnAnnounce)(uint16_t uwCount, uint32_t ulValue);
  uint8_t (*p_fn_ucGetAnnounce)(uint16_t *p_uwCount, uint32_t *p_ulValue);
  void (*p_fn_vOnDirect)(uint16_t uwPort);
  uint16_t (*p_fn_uwPollDirect)();
};

struct stNetLibClockEntry {
  uint8_t ucPlayerId;
  double dOffset;   // ms, local - player
  uint32_t ulDelay; // ms, one way
  uint32_t ulTicksPerSecond;
  uint16_t uwReplies;
  uint16_t uwLastProbe;
};

typedef uint32_t (*tdfnNetLibTick)();
typedef uint32_t (*tdfnNetLibRandom)();
typedef void *(*tdfnNetLibCopy)(void *p_vTo, const void *p_vFrom, size_t ulSize);
typedef int32_t (*tdfnNetLibPollProc)();
typedef void (*tdfnNetLibPlayerLeft)(uint8_t ucPlayerId);
struct stNetLibSession;
typedef uint8_t (*tdfnNetLibSessionFilter)(stNetLibSession *p_stSession);
typedef uint8_t (*tdfnNetLibJoinRequest)(stNetLibPlayer *p_stJoiner, uint32_t *p_ulReason);
typedef void (*tdfnNetLibExchangeCallback)(uint8_t ucSender, uint8_t ucExchangeId, const uint8_t *p_ucData,
                                           uint32_t ulLength);

struct stNetLib; // one library instance (netlib_state.h)

// A discovered session: its players as its description lists them (entries after the
// count are free), a copy of its session data, and the query byte it answered.
struct stNetLibSession {
  uint8_t ucSessionId; // 255: empty record
  stNetLibPlayer *a_stPlayers;
  uint8_t *p_ucSessionData;
  uint16_t uwCapacity;
  uint16_t uwNbPlayers;
  uint16_t uwReserved; // always 65535
  uint8_t ucSessionDataLength;
  uint8_t ucQueryByte;
};

// The learned routes of one discovered session: through which port each of its players
// answered.
struct stNetLibLearnedRoutes {
  uint8_t ucSessionId;
  uint16_t uwNbEntries; // capacity - 1
  uint16_t uwNbPlayers;
  stNetLibRoute *a_stRoutes;
  stNetLibLearnedRoutes *p_stNext;
};

struct stNetLibJoinDesc {
  uint32_t ulTimeout;
  uint8_t ucSessionId;
  uint32_t ulReason; // out: the reason of the last refusal
};

struct stNetLibAcceptDesc {
  uint32_t ulWait;
  uint8_t ucPlayerId;       // out
  void *p_vUserData;        // in: a buffer or null; out: null when nothing was copied
  uint8_t ucUserDataLength; // out
};

// Instances. The default instance is selected at program start.
stNetLib *NetLib_fn_p_stDefault();
stNetLib *NetLib_fn_p_stCreateInstance();        // a fresh, uninitialised instance
void NetLib_fn_vDestroyInstance(stNetLib *p_st); // shuts it down first
void NetLib_fn_vSelect(stNetLib *p_st);
stNetLib *NetLib_fn_p_stSelected();

// Start-up, players and session data.
uint8_t NetLib_fn_ucInit(uint32_t ulMemorySize, uint16_t uwRoutingMode, uint16_t uwIpxBroadcast);
void NetLib_fn_vShutdown();
void NetLib_fn_vSetTickFunction(tdfnNetLibTick p_fn, uint32_t ulTicksPerSecond);
void NetLib_fn_vSetCopyFunction(tdfnNetLibCopy p_fn);
void NetLib_fn_vSetRandomFunction(tdfnNetLibRandom p_fn);
void NetLib_fn_vSetPlayerLeftCallback(tdfnNetLibPlayerLeft p_fn);
void NetLib_fn_vSetSessionFilterCallback(tdfnNetLibSessionFilter p_fn);
void NetLib_fn_vSetJoinRequestCallback(tdfnNetLibJoinRequest p_fn);
tdfnNetLibJoinRequest NetLib_fn_p_fnGetJoinRequestCallback();
uint8_t NetLib_fn_ucSetMaxPlayers(uint16_t uwCount);
uint8_t NetLib_fn_ucSetSessionData(uint8_t ucLength, const void *p_vData, uint8_t ucBroadcast);
uint8_t NetLib_fn_ucSetPlayerData(uint8_t ucPlayerId, uint8_t ucLength, const void *p_vData, uint8_t ucBroadcast);
uint8_t NetLib_fn_ucSetLocalPlayerData(uint8_t ucLength, const void *p_vData, uint8_t ucBroadcast);
void NetLib_fn_vSetSessionOpen(uint8_t ucFlag);
void NetLib_fn_vSetConnectionTimeout(uint32_t ulTicks);
uint8_t NetLib_fn_ucSetLocalPlayer(const stNetLibPlayerDesc *p_stDesc);
uint8_t NetLib_fn_ucEjectPlayer(uint8_t ucPlayerId);
uint8_t NetLib_fn_ucLeaveSession();
uint8_t NetLib_fn_ucDropAllPlayers();

// Pump and user API.
uint8_t NetLib_fn_ucSendMessage(const stNetLibSendDesc *p_stDesc);
uint8_t NetLib_fn_ucSendSystemMessage(const stNetLibSendDesc *p_stDesc, uint8_t ucCode);
uint8_t NetLib_fn_ucReadMessage(stNetLibReadDesc *p_stDesc);
void NetLib_fn_vPoll();
uint8_t NetLib_fn_ucAddPollProc(tdfnNetLibPollProc p_fn);
uint8_t NetLib_fn_ucRemovePollProc(tdfnNetLibPollProc p_fn);
uint8_t NetLib_fn_ucWaitFor(const stNetLibWaitDesc *p_stDesc);
uint8_t NetLib_fn_ucForEachPlayer(const stNetLibPlayerWalk *p_stWalk);
uint8_t NetLib_fn_ucFlushSendQueue(uint32_t ulTicks);
// The user messages of the local player still in the send queue (not yet handed to every
// transport they go to) whose data the test answers NetLib_C_ucYes to.
uint32_t NetLib_fn_ulCountQueuedMessages(uint8_t (*p_fnTest)(const uint8_t *p_ucData, uint16_t uwLength));
uint16_t NetLib_fn_uwGetNumberOfPlayers();
uint8_t NetLib_fn_ucGetLocalPlayerId();
uint8_t NetLib_fn_ucGetPlayerIdList(uint8_t *p_ucBuffer, uint16_t *p_uwCount);
uint8_t NetLib_fn_ucGetSessionData(uint8_t *p_ucLength, void *p_vBuffer);
uint8_t NetLib_fn_ucGetPlayerData(uint8_t *p_ucLength, void *p_vBuffer, uint8_t ucPlayerId);
uint8_t NetLib_fn_ucGetSessionDataLength();
uint16_t NetLib_fn_uwGetMaxPlayers();
uint8_t NetLib_fn_ucGetPlayerDataLength(uint8_t ucPlayerId);
uint8_t NetLib_fn_ucGetPlayerByteOrder(uint8_t ucPlayerId);
uint8_t NetLib_fn_ucIsPlayerAddressable(uint8_t ucPlayerId);
uint8_t NetLib_fn_ucGetSessionId();
uint16_t NetLib_fn_uwFirstOtherPlayer();
uint16_t NetLib_fn_uwNextOtherPlayer(uint16_t uwIndex);
uint8_t NetLib_fn_ucGetPlayerIdAt(uint16_t uwIndex);
uint8_t NetLib_fn_ucIsSessionOpen();
// The text between the first two single quotes after the key "name" of a description string.
void NetLib_fn_vGetDescriptionName(const char *szDescription, char *szBuffer, size_t ulSize);
uint8_t NetLib_fn_ucGetPlayerName(uint8_t ucPlayerId, char *szBuffer, size_t ulSize);

// Session discovery and joining.
uint8_t NetLib_fn_ucStartSessionDiscovery(uint16_t uwCapacity, uint32_t ulQueryPeriod, uint8_t ucQueryByte);
uint8_t NetLib_fn_ucGetSessionList(uint16_t *p_uwCount, stNetLibSession **p_p_stRecords);
uint8_t NetLib_fn_ucStopSessionDiscovery();
// Blocking search: discovery with a query period of 500 ticks until the table is full or
// the time-out passes; the list stays readable through NetLib_fn_ucGetSessionList.
uint8_t NetLib_fn_ucSearchSessions(uint16_t uwCapacity, uint32_t ulTimeout, uint8_t ucQueryByte);
uint8_t NetLib_fn_ucJoinSession(stNetLibJoinDesc *p_stDesc);
uint8_t NetLib_fn_ucAcceptNewPlayer(stNetLibAcceptDesc *p_stDesc);

// System messages.
stNetLibConnectionHooks *NetLib_fn_p_stGetConnectionHooks();
uint8_t NetLib_fn_ucSetSendDelay(uint32_t ulBase, uint32_t ulJitter);
uint8_t NetLib_fn_ucExchangeRecords(uint8_t ucExchangeId, uint32_t ulTimeout, const void *p_vData, uint32_t ulLength,
                                    tdfnNetLibExchangeCallback p_fnCallback, uint8_t ucUnguaranteed, uint8_t ucTarget);

// The socket library the IP transports bind ("libc.so.6" unless set; tests name a
// missing one to see the bind fail with 12).
void NetLib_fn_vSetSocketLibraryName(const char *szName);

// TCP transport (kind 4): a listening port of 1024 or above and up to 15 connections.
// The local address is the host's first address unless set (dotted text; tests set
// "127.0.0.1").
void NetLib_fn_vSetTcpLocalAddress(const char *szAddress);
// The send buffer of every TCP socket (666 bytes unless set).
void NetLib_fn_vSetTcpSendBuffer(uint32_t ulBytes);
uint8_t NetLib_fn_ucRegisterTCPDriver();
uint8_t NetLib_fn_ucResolveTcpHost();
uint8_t NetLib_fn_ucListenTcp(uint16_t uwPort, int64_t llConnectAddress); // -1: no connection
uint8_t NetLib_fn_ucConnectTcpHost(uint16_t uwPort, const char *szAddress);
uint8_t NetLib_fn_ucConnectTcp(uint16_t uwPort, uint32_t ulAddress, uint8_t ucMode, uint16_t *p_uwSlot);
uint8_t NetLib_fn_ucCloseTcpListener(uint16_t uwPort);
void NetLib_fn_vSetTcpCallback(void (*p_fn)(uint8_t ucResult));
int32_t NetLib_fn_lListenAndRememberTcp(uint16_t uwPort);
void NetLib_fn_vAddTcpHost(uint16_t uwPort, const char *szAddress);
void NetLib_fn_vConnectTcpHosts();
void NetLib_fn_vCloseRememberedListener();
uint8_t NetLib_fn_ucProbeTCP();
uint16_t NetLib_fn_uwTcpFirstPort();
uint16_t NetLib_fn_uwTcpNextPort(uint16_t uwPort);
uint16_t NetLib_fn_uwTcpFirstBroadcastPort();
uint16_t NetLib_fn_uwTcpNextBroadcastPort(uint16_t uwPort);
uint8_t NetLib_fn_ucReceiveTcp(uint16_t *p_uwPort, uint8_t **p_p_ucPacket);
uint8_t NetLib_fn_ucSendTcp(uint16_t uwPort, uint8_t *p_ucPacket);
uint8_t NetLib_fn_ucTcpPortStatus(uint16_t uwPort);
void NetLib_fn_vTcpIdle(stNetLibDriver *p_stDriver);
void NetLib_fn_vCloseTcp(stNetLibDriver *p_stDriver);
uint8_t NetLib_fn_ucConnectAnnouncedPeer(uint16_t uwPort, uint32_t ulAddress);
uint8_t NetLib_fn_ucGetOwnAddressTcp(uint16_t *p_uwPort, uint32_t *p_ulAddress);
void *NetLib_fn_p_stMarkAnsweredTcp(uint16_t uwPort);
uint16_t NetLib_fn_uwNextNewTcpConnection();
// The listening port (0 when not listening) and the peer address of a connection.
uint16_t NetLib_fn_uwTcpListeningPort();
uint8_t NetLib_fn_ucTcpPeer(uint16_t uwSlot, uint32_t *p_ulAddress, uint16_t *p_uwPort);

// IPX transport (kind 3). Linux has no IPX stack: it runs over UDP. A node is the IPv4
// address and UDP port of an instance; socket number s listens on every address of the
// machine at UDP port base + s, or the next free port of the range; a broadcast goes to
// every port of the range [base + s, base + s + range) at the configured address (null or
// empty: every broadcast address of the machine's interfaces, 127.0.0.1 when it has none;
// base 20000, range 8 unless set).
void NetLib_fn_vSetIpxOverUdp(const char *szAddress, uint16_t uwBasePort, uint16_t uwRange);
uint8_t NetLib_fn_ucRegisterIPXDriver();
uint8_t NetLib_fn_ucTestIpxAddress(uint16_t uwSocket);
uint8_t NetLib_fn_ucAddIPXPort(uint16_t uwSocket);
uint8_t NetLib_fn_ucRemoveIpxPort(uint16_t uwSocket);
uint8_t NetLib_fn_ucProbeIPX();
uint16_t NetLib_fn_uwIpxFirstPort();
uint16_t NetLib_fn_uwIpxNextPort(uint16_t uwPort);
uint16_t NetLib_fn_uwIpxFirstBroadcastPort();
uint16_t NetLib_fn_uwIpxNextBroadcastPort(uint16_t uwPort);
uint16_t NetLib_fn_uwReceiveIpxDatagram();
uint8_t NetLib_fn_ucReceiveIpx(uint16_t *p_uwPort, uint8_t **p_p_ucPacket);
uint8_t NetLib_fn_ucSendIpx(uint16_t uwPort, uint8_t *p_ucPacket);
uint8_t NetLib_fn_ucIpxPortStatus(uint16_t uwPort);
uint8_t NetLib_fn_ucCloseIpxPort(uint16_t uwPort);
void NetLib_fn_vIpxIdle(stNetLibDriver *p_stDriver);
void NetLib_fn_vCloseIpx(stNetLibDriver *p_stDriver);
// The UDP port the IPX socket is bound to (0 when none).
uint16_t NetLib_fn_uwIpxUdpPort();

// Serial link transport (kind 0): ports COM1 to COM5 are the devices named here (COM1-COM4
// default to /dev/ttyS0-3, COM5 has none; COM5 is shared with the modem). A port opens raw
// at the line rate with exclusive use (53 when the device cannot be had).
void NetLib_fn_vSetSerialDevice(uint16_t uwIndex, const char *szPath);
void NetLib_fn_ucRegisterSerialDriver(uint32_t ulLineRate);
uint8_t NetLib_fn_ucAddSerialPort(const char *szName);
uint8_t NetLib_fn_ucRemoveSerialPort(uint16_t uwIndex);
uint8_t NetLib_fn_ucRemoveSerialPortByName(const char *szName);
uint8_t NetLib_fn_ucProbeSerialPort(const char *szName);
// True when a port's link is lost (its device failed or its peer hung up).
bool NetLib_fn_bSerialLinkLost(uint16_t uwIndex);

// Guaranteed delivery.
uint8_t NetLib_fn_ucSendAcknowledge(const uint8_t *p_ucPacket);

// Clock and latency.
uint8_t NetLib_fn_ucMeasureLatencies(uint16_t uwReplies, uint32_t ulTimeout);
int32_t NetLib_fn_lGetPlayerLatency(uint8_t ucPlayerId, uint16_t *p_uwReplies);
uint32_t NetLib_fn_ulLocalTimeToPlayerTime(uint8_t ucPlayerId, uint32_t ulLocalTicks);
uint32_t NetLib_fn_ulTicksToMilliseconds(uint32_t ulTicks, uint32_t ulTicksPerSecond);
uint32_t NetLib_fn_ulMillisecondsToTicks(uint32_t ulMs, uint32_t ulTicksPerSecond);

// Routing layer.
uint8_t NetLib_fn_ucRoutePacket(uint8_t *p_ucPacket, uint8_t ucDriverKind, uint16_t uwPort);
// Owns the packet; 0 when it was taken (queued, relayed or forwarded), else why it was dropped.
uint8_t NetLib_fn_ucReceivePacket(uint8_t *p_ucPacket, uint8_t ucDriverKind, uint16_t uwPort);
stNetLibDriver *NetLib_fn_p_stAddDriver();
stNetLibDriver *NetLib_fn_p_stFindDriver(uint8_t ucKind);
void NetLib_fn_vSetDefaultDriver(stNetLibDriver *p_stDriver);
uint16_t NetLib_fn_uwNoPort();
uint8_t NetLib_fn_ucNotInitialised(uint16_t uwPort);
uint8_t NetLib_fn_ucSendQuery(uint8_t ucQueryByte);
void NetLib_fn_vSetQueueLimit(uint32_t ulLimit);
void NetLib_fn_vSetResendBounced(uint8_t ucFlag);
void NetLib_fn_vSetIpxBroadcast(uint16_t uwFlag);
uint16_t NetLib_fn_uwGetNumberOfRoutes();
uint16_t NetLib_fn_uwGetRouteTableSize();
uint8_t NetLib_fn_ucCheckDataChecksum(const uint8_t *p_ucPacket);
uint16_t NetLib_fn_uwHeaderChecksum(const uint8_t *p_ucPacket);
uint16_t NetLib_fn_uwDataChecksum(const uint8_t *p_ucData, uint16_t uwLength);
// Packets dropped as malformed, hostile or unusable since start-up.
uint32_t NetLib_fn_ulGetDropCount();

// Memory: every allocation of the instance comes from its one block.
void *NetLib_fn_p_vAlloc(size_t ulSize);
void NetLib_fn_vFree(void *p_v);
void *NetLib_fn_p_vRealloc(void *p_v, size_t ulSize);
void NetLib_fn_vCreateMemory(size_t ulSize);
void NetLib_fn_vReleaseMemory();
const stMemoryBlock *NetLib_fn_p_stGetMemoryBlock();
