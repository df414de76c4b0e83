// The IPX transport (driver kind 3), over UDP: one non-blocking datagram socket bound to
// every address of the machine, peers learned from the datagrams that arrive (each new
// sender node takes one of 15 slots, whose index is its NetLib port), one NetLib packet
// per datagram. A node is the IPv4 address and UDP port of an instance (the copies of one
// machine differ by port, and are all reached at 127.0.0.1); a broadcast goes to every
// port of the configured range at the configured address, or at every broadcast address
// of the machine's interfaces when none is configured.
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/ioctl.h>

#include <cstring>
#include <string>

#include "net/netlib/netlib_sockets.h"
#include "net/netlib/netlib_state.h"

namespace {

constexpr uint16_t C_uwNbSlots = 15;
constexpr uint8_t C_ucQueueSize = 64;
constexpr uint8_t C_ucNbAddresses = 16;
// Room for bursts: what arrives between two passes waits in the socket, not dropped by it.
constexpr int C_iReceiveBufferBytes = 1 << 20;
// At most this many datagrams read in one pass, so that a flood cannot hold the caller.
constexpr uint32_t C_ulDrainLimit = 4096;
constexpr uint8_t C_ucOwnBroadcast = 1, C_ucInUse = 2, C_ucAccepted = 4;
constexpr uint8_t C_ucRegistered = 1, C_ucStarted = 2, C_ucOpen = 4;
constexpr uint32_t C_ulBufferBytes = 1500;

std::string g_szAddress; // empty: every interface's broadcast address
uint16_t g_uwBasePort = 20000;
uint16_t g_uwRange = 8;

} // namespace

struct stIpxPeer {
  sockaddr_in stAddress; // the node: address and UDP port (network order)
  uint8_t *ap_stQueue[C_ucQueueSize];
  uint8_t a_ucNewPeers[C_ucQueueSize]; // the own broadcast slot's queue: slot indexes
  uint8_t ucQueueIn;
  uint8_t ucQueueOut;
  uint8_t ucPeerFlags;
  uint32_t ulLastHeard;
};

struct stNetLibIpx {
  stIpxPeer a_stPeers[C_uwNbSlots];
  int lSocket = -1;
  stNetLibWinsock *p_stWs = nullptr;
  uint8_t ucLoaded = 0;
  sockaddr_in stOwn{};
  uint32_t ulSends = 0;
  uint8_t ucIpxFlags = 0;
  uint16_t uwSocketNumber = 0;
  // Where broadcasts go, and this machine's own addresses (network order), as the
  // interfaces were when the socket opened.
  in_addr_t a_ulBroadcast[C_ucNbAddresses] = {};
  uint8_t ucNbBroadcast = 0;
  in_addr_t a_ulOwn[C_ucNbAddresses] = {};
  uint8_t ucNbOwn = 0;
};

namespace {

stNetLibIpx &fn_stIpx() {
  stNetLib &st = *g_p_stNetLib;
  if (!st.p_stIpx) {
    st.p_stIpx = new stNetLibIpx();
    for (stIpxPeer &stP : st.p_stIpx->a_stPeers) {
      std::memset(static_cast<void *>(&stP), 0, sizeof stP);
      stP.stAddress.sin_family = AF_INET;
    }
  }
  return *st.p_stIpx;
}

bool fn_bQueueEmpty(const stIpxPeer &stP) { return stP.ucQueueIn == stP.ucQueueOut; }
bool fn_bQueueFull(const stIpxPeer &stP) { return (stP.ucQueueIn + 1) % C_ucQueueSize == stP.ucQueueOut; }

bool fn_bSameNode(const sockaddr_in &stA, const sockaddr_in &stB) {
  return stA.sin_addr.s_addr == stB.sin_addr.s_addr && stA.sin_port == stB.sin_port;
}

uint8_t fn_ucReleaseSlot(uint16_t uwSlot) {
  if (uwSlot >= C_uwNbSlots) return NetLib_C_ucLinkBadPort;
  stIpxPeer &stP = fn_stIpx().a_stPeers[uwSlot];
  if (!(stP.ucPeerFlags & C_ucInUse)) return 0;
  if (!(stP.ucPeerFlags & C_ucOwnBroadcast))
    while (!fn_bQueueEmpty(stP)) {
      NetLib_fn_vFree(stP.ap_stQueue[stP.ucQueueOut]);
      stP.ucQueueOut = static_cast<uint8_t>((stP.ucQueueOut + 1) % C_ucQueueSize);
    }
  stP.ucQueueIn = stP.ucQueueOut = 0;
  stP.ucPeerFlags = 0;
  stP.stAddress.sin_addr.s_addr = 0;
  stP.stAddress.sin_port = 0;
  return 0;
}

// The UDP port of a socket number, 0 when it leaves the 16-bit range.
uint32_t fn_ulUdpPort(uint16_t uwSocket) {
  const uint32_t ulPort = static_cast<uint32_t>(g_uwBasePort) + uwSocket;
  return ulPort + g_uwRange <= 65535 ? ulPort : 0;
}

// The configured broadcast address (network order); false when it is not an IPv4
// address (the limited broadcast 255.255.255.255 is one).
bool fn_bConfiguredAddress(in_addr_t *p_ulAddress) {
  in_addr stAddress{};
  if (inet_aton(g_szAddress.c_str(), &stAddress) == 0) return false;
  *p_ulAddress = stAddress.s_addr;
  return true;
}

bool fn_bLoopback(in_addr_t ulAddress) { return (ntohl(ulAddress) >> 24) == 127; }

// Takes the machine's addresses and the broadcast destinations from its interfaces.
void fn_vReadInterfaces(stNetLibIpx &stX) {
  stX.ucNbBroadcast = stX.ucNbOwn = 0;
  in_addr_t ulConfigured = 0;
  const bool bConfigured = !g_szAddress.empty() && fn_bConfiguredAddress(&ulConfigured);
  if (bConfigured) stX.a_ulBroadcast[stX.ucNbBroadcast++] = ulConfigured;
  ifaddrs *p_stList = nullptr;
  if (getifaddrs(&p_stList) == 0) {
    for (const ifaddrs *p = p_stList; p; p = p->ifa_next) {
      if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET || !(p->ifa_flags & IFF_UP)) continue;
      const in_addr_t ulOwn = reinterpret_cast<const sockaddr_in *>(p->ifa_addr)->sin_addr.s_addr;
      if (stX.ucNbOwn < C_ucNbAddresses) stX.a_ulOwn[stX.ucNbOwn++] = ulOwn;
      if (bConfigured || !(p->ifa_flags & IFF_BROADCAST) || !p->ifa_broadaddr ||
          p->ifa_broadaddr->sa_family != AF_INET || stX.ucNbBroadcast >= C_ucNbAddresses)
        continue;
      const in_addr_t ulBroadcast = reinterpret_cast<const sockaddr_in *>(p->ifa_broadaddr)->sin_addr.s_addr;
      bool bKnown = false;
      for (uint8_t i = 0; i < stX.ucNbBroadcast; ++i) bKnown = bKnown || stX.a_ulBroadcast[i] == ulBroadcast;
      if (!bKnown) stX.a_ulBroadcast[stX.ucNbBroadcast++] = ulBroadcast;
    }
    freeifaddrs(p_stList);
  }
  // A machine without a broadcast interface still finds its own copies.
  if (stX.ucNbBroadcast == 0) stX.a_ulBroadcast[stX.ucNbBroadcast++] = htonl(INADDR_LOOPBACK);
}

// True when the address is this machine's.
bool fn_bOwnAddress(const stNetLibIpx &stX, in_addr_t ulAddress) {
  if (fn_bLoopback(ulAddress)) return true;
  for (uint8_t i = 0; i < stX.ucNbOwn; ++i)
    if (stX.a_ulOwn[i] == ulAddress) return true;
  return false;
}

// A datagram socket bound to every address of the machine at the first free port of the
// socket number's range: the socket, or -1 with *p_bInUse set when every port was taken.
int fn_lOpenBound(uint16_t uwSocket, bool bWholeRange, bool *p_bInUse) {
  const stNetLibWinsock &stWs = *fn_stIpx().p_stWs;
  *p_bInUse = false;
  const uint32_t ulBase = fn_ulUdpPort(uwSocket);
  in_addr_t ulConfigured = 0;
  if (!ulBase || (!g_szAddress.empty() && !fn_bConfiguredAddress(&ulConfigured))) return -1;
  const int lSocket = stWs.p_fnSocket(AF_INET, SOCK_DGRAM, 0);
  if (lSocket < 0) return -1;
  fcntl(lSocket, F_SETFD, FD_CLOEXEC);
  for (uint32_t k = 0; k < (bWholeRange ? g_uwRange : 1u); ++k) {
    sockaddr_in stAddress{};
    stAddress.sin_family = AF_INET;
    stAddress.sin_addr.s_addr = htonl(INADDR_ANY);
    stAddress.sin_port = stWs.p_fnHtons(static_cast<uint16_t>(ulBase + k));
    if (stWs.p_fnBind(lSocket, reinterpret_cast<sockaddr *>(&stAddress), sizeof stAddress) == 0) return lSocket;
    if (stWs.p_fnGetLastError() != NetLib_C_iAddressInUse) break;
    *p_bInUse = true;
  }
  stWs.p_fnCloseSocket(lSocket);
  return -1;
}

void fn_vResetSlots() {
  for (uint16_t i = 0; i < C_uwNbSlots; ++i) fn_ucReleaseSlot(i);
}

} // namespace

void NetLib_fn_vSetIpxOverUdp(const char *szAddress, uint16_t uwBasePort, uint16_t uwRange) {
  g_szAddress = szAddress ? szAddress : "";
  g_uwBasePort = uwBasePort;
  g_uwRange = uwRange ? uwRange : 1;
}

uint8_t NetLib_fn_ucRegisterIPXDriver() {
  stNetLibDriver *p_stDriver = NetLib_fn_p_stAddDriver();
  if (!p_stDriver) return NetLib_C_ucNoMemory;
  stNetLibIpx &stX = fn_stIpx();
  stX.ucIpxFlags = 0;
  if (!stX.ucLoaded) {
    const uint8_t ucStatus = NetLib_fn_ucLoadWinsock(&stX.p_stWs);
    if (ucStatus != 0) return ucStatus;
  }
  stX.ucLoaded = 1;
  if (NetLib_fn_ucTestIpxAddress(1500) != 0) {
    NetLib_fn_vSetDefaultDriver(p_stDriver);
    return NetLib_C_ucLinkSocketError;
  }
  p_stDriver->ucKind = eNetLibDriverIpx;
  p_stDriver->p_fn_uwFirstPort = NetLib_fn_uwIpxFirstPort;
  p_stDriver->p_fn_uwNextPort = NetLib_fn_uwIpxNextPort;
  p_stDriver->p_fn_uwFirstBroadcastPort = NetLib_fn_uwIpxFirstBroadcastPort;
  p_stDriver->p_fn_uwNextBroadcastPort = NetLib_fn_uwIpxNextBroadcastPort;
  p_stDriver->p_fn_ucReceive = NetLib_fn_ucReceiveIpx;
  p_stDriver->p_fn_ucSend = NetLib_fn_ucSendIpx;
  p_stDriver->p_fn_ucPortStatus = NetLib_fn_ucIpxPortStatus;
  p_stDriver->p_fn_ucClosePort = NetLib_fn_ucCloseIpxPort;
  p_stDriver->p_fn_vIdle = NetLib_fn_vIpxIdle;
  p_stDriver->p_fn_vCloseAll = NetLib_fn_vCloseIpx;
  p_stDriver->ucAddressable = 0;
  fn_vResetSlots();
  if (stX.lSocket >= 0) stX.p_stWs->p_fnCloseSocket(stX.lSocket);
  stX.lSocket = -1;
  stX.ucIpxFlags |= C_ucRegistered;
  return 0;
}

uint8_t NetLib_fn_ucTestIpxAddress(uint16_t uwSocket) {
  stNetLibIpx &stX = fn_stIpx();
  if (!stX.p_stWs) return NetLib_C_ucLinkSocketError;
  const stNetLibWinsock &stWs = *stX.p_stWs;
  if (stWs.p_fnStartup(0x0101) != 0) return NetLib_C_ucLinkSocketError;
  bool bInUse = false;
  const int lSocket = fn_lOpenBound(uwSocket, true, &bInUse);
  if (lSocket < 0) return NetLib_C_ucLinkSocketError;
  socklen_t ulLength = sizeof stX.stOwn;
  const int iName = stWs.p_fnGetSockName(lSocket, reinterpret_cast<sockaddr *>(&stX.stOwn), &ulLength);
  stWs.p_fnCloseSocket(lSocket);
  if (iName != 0) return NetLib_C_ucLinkSocketError;
  stX.ucIpxFlags |= C_ucStarted;
  return 0;
}

uint8_t NetLib_fn_ucAddIPXPort(uint16_t uwSocket) {
  stNetLibIpx &stX = fn_stIpx();
  if (!(stX.ucIpxFlags & C_ucRegistered)) return NetLib_C_ucDriverNotInitialised;
  if (!(stX.ucIpxFlags & C_ucStarted)) return NetLib_C_ucLinkSocketError;
  if (stX.lSocket >= 0) NetLib_fn_ucRemoveIpxPort(stX.uwSocketNumber);
  const stNetLibWinsock &stWs = *stX.p_stWs;
  bool bInUse = false;
  const int lSocket = fn_lOpenBound(uwSocket, true, &bInUse);
  if (lSocket < 0) return NetLib_C_ucLinkSocketError;
  int iOn = 1;
  const int iBuffer = C_ulBufferBytes;
  socklen_t ulLength = sizeof stX.stOwn;
  // The system may grant less; what it grants is used.
  stWs.p_fnSetSockOpt(lSocket, SOL_SOCKET, SO_RCVBUF, &C_iReceiveBufferBytes, sizeof C_iReceiveBufferBytes);
  if (stWs.p_fnSetSockOpt(lSocket, SOL_SOCKET, SO_BROADCAST, &iOn, sizeof iOn) != 0 ||
      stWs.p_fnIoctlSocket(lSocket, FIONBIO, &iOn) != 0 ||
      stWs.p_fnSetSockOpt(lSocket, SOL_SOCKET, SO_SNDBUF, &iBuffer, sizeof iBuffer) != 0 ||
      stWs.p_fnGetSockName(lSocket, reinterpret_cast<sockaddr *>(&stX.stOwn), &ulLength) != 0) {
    stWs.p_fnCloseSocket(lSocket);
    return NetLib_C_ucLinkSocketError;
  }
  stX.lSocket = lSocket;
  stX.uwSocketNumber = uwSocket;
  fn_vReadInterfaces(stX);
  stIpxPeer &stBroadcast = stX.a_stPeers[0];
  fn_ucReleaseSlot(0);
  stBroadcast.stAddress.sin_addr.s_addr = 0xFFFFFFFF;
  stBroadcast.stAddress.sin_port = 0xFFFF;
  stBroadcast.ucPeerFlags = C_ucOwnBroadcast | C_ucInUse | C_ucAccepted;
  stX.ucIpxFlags |= C_ucOpen;
  return 0;
}

uint8_t NetLib_fn_ucRemoveIpxPort(uint16_t uwSocket) {
  stNetLibIpx &stX = fn_stIpx();
  if (stX.lSocket < 0 || stX.uwSocketNumber != uwSocket) return 0;
  stX.p_stWs->p_fnCloseSocket(stX.lSocket);
  stX.lSocket = -1;
  fn_vResetSlots();
  stX.ucIpxFlags = static_cast<uint8_t>(stX.ucIpxFlags & ~C_ucOpen);
  return 0;
}

uint8_t NetLib_fn_ucProbeIPX() {
  stNetLibIpx &stX = fn_stIpx();
  if (!stX.ucLoaded) {
    if (NetLib_fn_ucLoadWinsock(&stX.p_stWs) != 0) return NetLib_C_ucLinkSocketError;
    stX.ucLoaded = 1;
  }
  const stNetLibWinsock &stWs = *stX.p_stWs;
  uint8_t ucAnswer = NetLib_C_ucLinkAddressInUse;
  for (uint16_t uwSocket = 1000; uwSocket <= 1100 && ucAnswer == NetLib_C_ucLinkAddressInUse; ++uwSocket) {
    stWs.p_fnStartup(0x0101);
    bool bInUse = false;
    const int lSocket = fn_lOpenBound(uwSocket, false, &bInUse);
    if (lSocket < 0) {
      ucAnswer = bInUse ? NetLib_C_ucLinkAddressInUse : NetLib_C_ucLinkUnavailable;
    } else {
      int iOn = 1;
      ucAnswer = stWs.p_fnSetSockOpt(lSocket, SOL_SOCKET, SO_BROADCAST, &iOn, sizeof iOn) == 0
                     ? NetLib_C_ucLinkAvailable
                     : NetLib_C_ucLinkUnavailable;
      stWs.p_fnCloseSocket(lSocket);
    }
    stWs.p_fnCleanup();
  }
  return ucAnswer;
}

// ---- driver operations ----

namespace {
uint16_t fn_uwScan(uint32_t ulFrom, uint8_t ucNeed) {
  if (!g_p_stNetLib->p_stIpx) return NetLib_C_uwNoPort;
  const stNetLibIpx &stX = *g_p_stNetLib->p_stIpx;
  for (uint32_t i = ulFrom; i < C_uwNbSlots; ++i)
    if ((stX.a_stPeers[i].ucPeerFlags & ucNeed) == ucNeed) return static_cast<uint16_t>(i);
  return NetLib_C_uwNoPort;
}
} // namespace

uint16_t NetLib_fn_uwIpxFirstPort() { return fn_uwScan(0, C_ucInUse | C_ucAccepted); }
uint16_t NetLib_fn_uwIpxNextPort(uint16_t uwPort) { return fn_uwScan(uwPort + 1u, C_ucInUse | C_ucAccepted); }
uint16_t NetLib_fn_uwIpxFirstBroadcastPort() { return fn_uwScan(0, C_ucOwnBroadcast | C_ucInUse | C_ucAccepted); }
uint16_t NetLib_fn_uwIpxNextBroadcastPort(uint16_t uwPort) {
  return fn_uwScan(uwPort + 1u, C_ucOwnBroadcast | C_ucInUse | C_ucAccepted);
}

namespace {

// True when some player's route leads through the slot: it belongs to the session.
bool fn_bSlotOfAPlayer(uint16_t uwSlot) {
  const stNetLib &st = *g_p_stNetLib;
  for (uint16_t i = 0; i < st.uwNbRoutes; ++i) {
    const stNetLibRoute &stR = st.a_stRoutes[i];
    if (stR.ucPlayerId != NetLib_C_ucNoPlayer && stR.ucDriverKind == eNetLibDriverIpx && stR.uwPort == uwSlot)
      return true;
  }
  return false;
}

// A slot for a new node: a free one, else the one of the node silent for longest among
// those no player's route uses; -1 when every slot leads to a player.
int32_t fn_lSlotForNewNode(stNetLibIpx &stX) {
  int32_t lOldest = -1;
  for (uint16_t i = 0; i < C_uwNbSlots; ++i) {
    const stIpxPeer &stP = stX.a_stPeers[i];
    if (!(stP.ucPeerFlags & C_ucInUse)) return i;
    if ((stP.ucPeerFlags & C_ucOwnBroadcast) || fn_bSlotOfAPlayer(i)) continue;
    if (lOldest < 0 || stP.ulLastHeard - stX.a_stPeers[lOldest].ulLastHeard > 0x80000000u) lOldest = i;
  }
  if (lOldest >= 0) fn_ucReleaseSlot(static_cast<uint16_t>(lOldest));
  return lOldest;
}

// Reads one datagram: false when the socket had none. A datagram that is taken lands in
// its node's queue, and *p_uwAnswer is its slot (0 for a new node, announced through the
// broadcast slot); one that is dropped leaves *p_uwAnswer at no port.
bool fn_bReadDatagram(stNetLibIpx &stX, uint16_t *p_uwAnswer) {
  *p_uwAnswer = NetLib_C_uwNoPort;
  if (stX.lSocket < 0 || !stX.p_stWs) return false;
  const stNetLibWinsock &stWs = *stX.p_stWs;
  fd_set stRead;
  FD_ZERO(&stRead);
  FD_SET(stX.lSocket, &stRead);
  timeval stZero{0, 0};
  if (stWs.p_fnSelect(stX.lSocket + 1, &stRead, nullptr, nullptr, &stZero) <= 0 ||
      !stWs.p_fnFdIsSet(stX.lSocket, &stRead))
    return false;
  int iSize = 0;
  if (stWs.p_fnIoctlSocket(stX.lSocket, FIONREAD, &iSize) != 0 || iSize < 0) return false;
  auto *p_uc = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(iSize ? static_cast<size_t>(iSize) : 1));
  if (!p_uc) return false;
  sockaddr_in stFrom{};
  socklen_t ulFrom = sizeof stFrom;
  const ssize_t lGot = stWs.p_fnRecvFrom(stX.lSocket, p_uc, iSize ? static_cast<size_t>(iSize) : 1, 0,
                                         reinterpret_cast<sockaddr *>(&stFrom), &ulFrom);
  if (lGot < 0) {
    NetLib_fn_vFree(p_uc);
    return false;
  }
  // Every copy on this machine is one node per port, reached at the loopback address
  // whichever of the machine's addresses it came from; our own port is our own echo.
  if (fn_bOwnAddress(stX, stFrom.sin_addr.s_addr)) {
    if (stFrom.sin_port == stX.stOwn.sin_port) {
      NetLib_fn_vFree(p_uc);
      return true;
    }
    stFrom.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  // Short or malformed datagrams, and any whose length disagrees with the bytes
  // received, are dropped.
  if (lGot < static_cast<ssize_t>(NetLib_C_ulHeaderSize) || !NetLib_fn_bTakeHeader(p_uc) ||
      NetLib_C_ulHeaderSize + NetLib_fn_uwLength(p_uc) != static_cast<size_t>(lGot)) {
    NetLib_fn_vDrop(p_uc);
    return true;
  }
  int32_t lSlot = -1;
  for (uint16_t i = 0; i < C_uwNbSlots && lSlot < 0; ++i) {
    const stIpxPeer &stP = stX.a_stPeers[i];
    if ((stP.ucPeerFlags & C_ucInUse) && !(stP.ucPeerFlags & C_ucOwnBroadcast) && fn_bSameNode(stP.stAddress, stFrom))
      lSlot = i;
  }
  uint16_t uwAnswer = 0;
  if (lSlot < 0) {
    // A new node takes a slot only with a discovery or join exchange, or a packet of a
    // player the session knows: anything else could hold slots from the players.
    stIpxPeer &stBroadcast = stX.a_stPeers[0];
    const bool bSession = NetLib_fn_bAnyAddressCode(NetLib_fn_ucCode(p_uc)) ||
                          NetLib_fn_p_stFindRoute(p_uc[NetLib_C_ulOffSource]) != nullptr;
    if (!bSession || !(stBroadcast.ucPeerFlags & C_ucOwnBroadcast) || fn_bQueueFull(stBroadcast) ||
        (lSlot = fn_lSlotForNewNode(stX)) < 0) {
      NetLib_fn_vDrop(p_uc);
      return true;
    }
    stIpxPeer &stP = stX.a_stPeers[lSlot];
    stP.stAddress.sin_family = AF_INET;
    stP.stAddress.sin_addr = stFrom.sin_addr;
    stP.stAddress.sin_port = stFrom.sin_port;
    stP.ucQueueIn = stP.ucQueueOut = 0;
    stP.ucPeerFlags = C_ucInUse;
    stBroadcast.a_ucNewPeers[stBroadcast.ucQueueIn] = static_cast<uint8_t>(lSlot);
    stBroadcast.ucQueueIn = static_cast<uint8_t>((stBroadcast.ucQueueIn + 1) % C_ucQueueSize);
  } else {
    uwAnswer = static_cast<uint16_t>(lSlot);
  }
  stIpxPeer &stP = stX.a_stPeers[lSlot];
  stP.ulLastHeard = NetLib_fn_ulNow();
  if (fn_bQueueFull(stP)) {
    NetLib_fn_vDrop(p_uc);
    return true;
  }
  stP.ap_stQueue[stP.ucQueueIn] = p_uc;
  stP.ucQueueIn = static_cast<uint8_t>((stP.ucQueueIn + 1) % C_ucQueueSize);
  *p_uwAnswer = uwAnswer;
  return true;
}

} // namespace

uint16_t NetLib_fn_uwReceiveIpxDatagram() {
  stNetLibIpx &stX = fn_stIpx();
  uint16_t uwAnswer = NetLib_C_uwNoPort;
  for (uint32_t n = 0; n < C_ulDrainLimit && fn_bReadDatagram(stX, &uwAnswer); ++n)
    if (uwAnswer != NetLib_C_uwNoPort) return uwAnswer;
  return NetLib_C_uwNoPort;
}

uint8_t NetLib_fn_ucReceiveIpx(uint16_t *p_uwPort, uint8_t **p_p_ucPacket) {
  const uint16_t uwPort = *p_uwPort;
  if (uwPort >= C_uwNbSlots) return NetLib_C_ucLinkBadPort;
  stNetLibIpx &stX = fn_stIpx();
  stIpxPeer &stSlot = stX.a_stPeers[uwPort];
  if ((stSlot.ucPeerFlags & (C_ucInUse | C_ucAccepted)) != (C_ucInUse | C_ucAccepted)) return NetLib_C_ucLinkNotOpen;
  auto fn_ucTake = [](stIpxPeer &stP, uint8_t **p_p) -> uint8_t {
    if (fn_bQueueEmpty(stP)) return NetLib_C_ucLinkQueueEmpty;
    *p_p = stP.ap_stQueue[stP.ucQueueOut];
    stP.ucQueueOut = static_cast<uint8_t>((stP.ucQueueOut + 1) % C_ucQueueSize);
    return 0;
  };
  if (stSlot.ucPeerFlags & C_ucOwnBroadcast) {
    for (;;) {
      while (fn_bQueueEmpty(stSlot)) {
        const uint16_t uwGot = NetLib_fn_uwReceiveIpxDatagram();
        if (uwGot == NetLib_C_uwNoPort) return NetLib_C_ucLinkNothing;
      }
      const uint8_t ucIndex = stSlot.a_ucNewPeers[stSlot.ucQueueOut];
      stSlot.ucQueueOut = static_cast<uint8_t>((stSlot.ucQueueOut + 1) % C_ucQueueSize);
      stIpxPeer &stP = stX.a_stPeers[ucIndex];
      // A peer released since it was announced is skipped.
      if (!(stP.ucPeerFlags & C_ucInUse)) continue;
      stP.ucPeerFlags |= C_ucAccepted;
      const uint8_t ucStatus = fn_ucTake(stP, p_p_ucPacket);
      if (ucStatus != 0) return ucStatus;
      *p_uwPort = ucIndex;
      return 0;
    }
  }
  while (fn_bQueueEmpty(stSlot)) {
    const uint16_t uwGot = NetLib_fn_uwReceiveIpxDatagram();
    if (uwGot == NetLib_C_uwNoPort) return NetLib_C_ucLinkNothing;
    if (uwGot == uwPort) break;
  }
  return fn_ucTake(stSlot, p_p_ucPacket);
}

uint8_t NetLib_fn_ucSendIpx(uint16_t uwPort, uint8_t *p_ucPacket) {
  if (uwPort >= C_uwNbSlots) return NetLib_C_ucLinkBadPort;
  stNetLibIpx &stX = fn_stIpx();
  const stIpxPeer &stP = stX.a_stPeers[uwPort];
  if ((stP.ucPeerFlags & (C_ucInUse | C_ucAccepted)) != (C_ucInUse | C_ucAccepted) || stX.lSocket < 0)
    return NetLib_C_ucLinkNotOpen;
  if (stX.ulSends++ >= 5) return NetLib_C_ucLinkRefused;
  const stNetLibWinsock &stWs = *stX.p_stWs;
  const size_t ulSize = NetLib_fn_ulPacketSize(p_ucPacket);
  auto fn_ucSendTo = [&](const sockaddr_in &stTo) -> uint8_t {
    const ssize_t lSent =
        stWs.p_fnSendTo(stX.lSocket, p_ucPacket, ulSize, 0, reinterpret_cast<const sockaddr *>(&stTo), sizeof stTo);
    if (lSent < 0) {
      const int iError = stWs.p_fnGetLastError();
      if (iError == NetLib_C_iWouldBlock) return NetLib_C_ucLinkBusy;
      if (iError == NetLib_C_iNetworkDown) return NetLib_C_ucLinkNetworkDown;
      // A port of the range where nobody listens answers with a refusal: not an error.
      if (iError == NetLib_C_iConnectionReset) return 0;
      return NetLib_C_ucLinkFailure;
    }
    return static_cast<size_t>(lSent) < ulSize ? NetLib_C_ucLinkPartial : 0;
  };
  uint8_t ucStatus = 0;
  if (stP.ucPeerFlags & C_ucOwnBroadcast) {
    // Every port of the range at every broadcast address; an address the network cannot
    // reach does not keep the packet from the others.
    const uint32_t ulBase = fn_ulUdpPort(stX.uwSocketNumber);
    bool bSent = false;
    for (uint8_t a = 0; a < stX.ucNbBroadcast && ucStatus != NetLib_C_ucLinkBusy; ++a)
      for (uint32_t k = 0; k < g_uwRange; ++k) {
        sockaddr_in stTo{};
        stTo.sin_family = AF_INET;
        stTo.sin_addr.s_addr = stX.a_ulBroadcast[a];
        stTo.sin_port = stWs.p_fnHtons(static_cast<uint16_t>(ulBase + k));
        if (stTo.sin_port == stX.stOwn.sin_port && fn_bOwnAddress(stX, stTo.sin_addr.s_addr)) continue;
        const uint8_t ucOne = fn_ucSendTo(stTo);
        bSent = bSent || ucOne == 0;
        if (ucOne != 0) ucStatus = ucOne;
        if (ucOne == NetLib_C_ucLinkBusy) break;
      }
    if (bSent && ucStatus != NetLib_C_ucLinkBusy) ucStatus = 0;
  } else {
    ucStatus = fn_ucSendTo(stP.stAddress);
  }
  if (ucStatus == 0) NetLib_fn_vFree(p_ucPacket);
  return ucStatus;
}

uint8_t NetLib_fn_ucIpxPortStatus(uint16_t uwPort) {
  if (uwPort >= C_uwNbSlots) return NetLib_C_ucLinkBadPort;
  const stIpxPeer &stP = fn_stIpx().a_stPeers[uwPort];
  return (stP.ucPeerFlags & (C_ucInUse | C_ucAccepted)) == (C_ucInUse | C_ucAccepted) ? 0 : NetLib_C_ucLinkNotOpen;
}

uint8_t NetLib_fn_ucCloseIpxPort(uint16_t uwPort) {
  if (uwPort >= C_uwNbSlots) return NetLib_C_ucLinkBadPort;
  if (fn_stIpx().a_stPeers[uwPort].ucPeerFlags & C_ucOwnBroadcast) return 0;
  return fn_ucReleaseSlot(uwPort);
}

void NetLib_fn_vIpxIdle(stNetLibDriver *) {
  stNetLibIpx &stX = fn_stIpx();
  stX.ulSends = 0;
  // The socket is emptied on every pass, so that a burst of datagrams (or a flood of
  // foreign ones) does not fill its buffer and push out the players' packets.
  uint16_t uwAnswer = NetLib_C_uwNoPort;
  for (uint32_t n = 0; n < C_ulDrainLimit && fn_bReadDatagram(stX, &uwAnswer); ++n) {}
  // Mend: a peer not heard from for the connection time-out gives its slot back, so a
  // restarted peer can come again.
  const uint32_t ulTimeout = g_p_stNetLib->ulConnectionTimeout;
  if (!ulTimeout) return;
  const uint32_t ulNow = NetLib_fn_ulNow();
  for (uint16_t i = 0; i < C_uwNbSlots; ++i) {
    const stIpxPeer &stP = stX.a_stPeers[i];
    if ((stP.ucPeerFlags & C_ucInUse) && !(stP.ucPeerFlags & C_ucOwnBroadcast) && ulNow - stP.ulLastHeard > ulTimeout)
      fn_ucReleaseSlot(i);
  }
}

void NetLib_fn_vCloseIpx(stNetLibDriver *) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.p_stIpx) return;
  stNetLibIpx &stX = *st.p_stIpx;
  if (stX.ucIpxFlags) {
    if (stX.lSocket >= 0 && stX.p_stWs) stX.p_stWs->p_fnCloseSocket(stX.lSocket);
    stX.lSocket = -1;
    fn_vResetSlots();
    stX.ucIpxFlags = 0;
    if (stX.p_stWs) stX.p_stWs->p_fnCleanup();
    if (stX.ucLoaded) NetLib_fn_vUnloadWinsock();
    stX.ucLoaded = 0;
    stX.p_stWs = nullptr;
  }
}

uint16_t NetLib_fn_uwIpxUdpPort() {
  const stNetLibIpx &stX = fn_stIpx();
  return stX.lSocket >= 0 ? ntohs(stX.stOwn.sin_port) : 0;
}

void NetLib_fn_vFreeIpxState() {
  stNetLib &st = *g_p_stNetLib;
  if (!st.p_stIpx) return;
  stNetLibIpx &stX = *st.p_stIpx;
  if (stX.lSocket >= 0 && stX.p_stWs) stX.p_stWs->p_fnCloseSocket(stX.lSocket);
  stX.lSocket = -1;
  fn_vResetSlots();
  if (stX.ucLoaded) NetLib_fn_vUnloadWinsock();
  delete st.p_stIpx;
  st.p_stIpx = nullptr;
}
