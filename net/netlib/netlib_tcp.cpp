// The TCP transport (driver kind 4): one listening socket and up to 15 stream
// connections, each a NetLib port. Packets travel whole on the stream; a receive peeks
// at the 12-byte header, then reads the packet when all of it has come. Every socket is
// non-blocking with no delay; select runs with a zero time-out once per pump.
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/netlib/netlib_sockets.h"
#include "net/netlib/netlib_state.h"

namespace {

// The slot index is the NetLib port number, so valid ports run from 0 to 14.
constexpr uint16_t C_uwNbSlots = 15;
// Flags of one slot. In use is set as soon as a slot is taken, connected only once the stream is
// up. New marks a mode 1 connection not yet reported by NetLib_fn_uwNextNewTcpConnection;
// broadcast puts the slot in the broadcast enumeration.
constexpr uint8_t C_ucBroadcast = 1, C_ucNew = 2, C_ucInUse = 4, C_ucConnected = 8;
// Flags of the transport as a whole, kept in ucTcpState.
constexpr uint8_t C_ucRegistered = 1, C_ucHostKnown = 2, C_ucListening = 4;

// Dotted address to bind to; when empty, the address is looked up from the host name.
std::string g_szLocalAddress;
// Read when a socket is set up, so a change reaches sockets made afterwards and leaves open ones
// as they are.
uint32_t g_ulSendBuffer = 666;

} // namespace

// One slot. It holds both directions of a half-done transfer, because a non-blocking socket may
// stop in the middle of a packet and the next call has to go on from there.
struct stTcpConnection {
  uint8_t ucSendState;
  int lSocket;
  // Kept in network byte order; the address is all ones while the slot is free.
  sockaddr_in stPeer;
  // Packet being assembled, owned by the slot until the receive hands it over; null means the next
  // bytes of the stream are a header.
  uint8_t *p_stReading;
  // While a packet is being assembled, ulRead plus ulToRead equals its full size, header included.
  uint32_t ulRead;
  uint32_t ulToRead;
  uint8_t ucTcpFlags;
  // Mend: the rest of a packet the socket took only in part, sent by the transport itself.
  std::vector<uint8_t> a_ucOut;
  // Offset in a_ucOut of the first byte not yet sent.
  size_t ulOutDone;
  // Bytes of a packet that could not be allocated, still to be read and discarded.
  uint32_t ulDiscard;
};

// One peer of a group connect, filled by NetLib_fn_vAddTcpHost. lSlot stays -1 until a connect to
// it has been started.
struct stTcpHost {
  uint16_t uwPort;
  uint32_t ulAddress; // host order
  int32_t lSlot;
  uint8_t ucAnswered;
};

// State shared by the whole transport, hung on the global NetLib state. p_stWs is the table of
// socket calls and is null whenever the socket library is not loaded, so entry points test it
// before use.
struct stNetLibTcp {
  stTcpConnection a_stSlots[C_uwNbSlots];
  int lListen = -1;
  uint32_t ulLocalAddress = 0; // host order
  uint8_t ucTcpState = 0;
  stNetLibWinsock *p_stWs = nullptr;
  uint8_t ucLoaded = 0;
  std::vector<stTcpHost> a_stHosts;
  uint32_t ulConnectStart = 0;
  // Port of the last successful NetLib_fn_lListenAndRememberTcp, used when a group connect has to
  // be undone.
  uint16_t uwRememberedPort = 0;
  // Set while a group connect runs; it freezes a_stHosts and makes the idle operation watch the
  // outcome.
  uint8_t ucConnecting = 0;
  void (*p_fnCallback)(uint8_t) = nullptr;
};

namespace {

// Creates the state on first use, so callers need no set-up call, but g_p_stNetLib must already
// exist. Code that must not create it reads p_stTcp directly.
stNetLibTcp &fn_stTcp() {
  stNetLib &st = *g_p_stNetLib;
  if (!st.p_stTcp) {
    st.p_stTcp = new stNetLibTcp();
    for (stTcpConnection &stC : st.p_stTcp->a_stSlots) {
      // Zero is a valid descriptor, so a free slot is marked with -1.
      stC.lSocket = -1;
      stC.stPeer = {};
      stC.stPeer.sin_family = AF_INET;
      stC.stPeer.sin_addr.s_addr = 0xFFFFFFFF;
      stC.p_stReading = nullptr;
      stC.ucTcpFlags = 0;
      stC.ulOutDone = 0;
      stC.ulDiscard = 0;
    }
  }
  return *st.p_stTcp;
}

bool fn_bInUse(const stTcpConnection &stC) { return stC.ucTcpFlags & C_ucInUse; }
// A slot whose connect is still under way is in use but not ready; sending and receiving need both
// flags.
bool fn_bReady(const stTcpConnection &stC) {
  return (stC.ucTcpFlags & (C_ucInUse | C_ucConnected)) == (C_ucInUse | C_ucConnected);
}

// Gives a slot back: closes its socket, frees the half-read packet and drops output not yet sent.
// A free slot is left alone, so calling it twice does no harm.
void fn_vRelease(uint16_t uwSlot) {
  stNetLibTcp &stT = fn_stTcp();
  stTcpConnection &stC = stT.a_stSlots[uwSlot];
  if (!fn_bInUse(stC)) return;
  stC.ucTcpFlags = 0;
  if (stC.lSocket >= 0 && stT.p_stWs) stT.p_stWs->p_fnCloseSocket(stC.lSocket);
  stC.lSocket = -1;
  stC.stPeer.sin_addr.s_addr = 0xFFFFFFFF;
  stC.stPeer.sin_port = 0;
  NetLib_fn_vFree(stC.p_stReading);
  stC.p_stReading = nullptr;
  stC.ulRead = stC.ulToRead = 0;
  stC.a_ucOut.clear();
  stC.ulOutDone = 0;
  stC.ulDiscard = 0;
}

// Non-blocking, no delay, the send buffer; false when one of them fails.
bool fn_bOptions(int lSocket) {
  const stNetLibWinsock &stWs = *fn_stTcp().p_stWs;
  int iOn = 1;
  const int iBuffer = static_cast<int>(g_ulSendBuffer);
  // The chain stops at the first call that fails; the caller then has to close the socket.
  return stWs.p_fnIoctlSocket(lSocket, FIONBIO, &iOn) == 0 &&
         stWs.p_fnSetSockOpt(lSocket, IPPROTO_TCP, TCP_NODELAY, &iOn, sizeof iOn) == 0 &&
         stWs.p_fnSetSockOpt(lSocket, SOL_SOCKET, SO_SNDBUF, &iBuffer, sizeof iBuffer) == 0;
}

// Returns a configured socket or -1, closing it itself when an option fails. The table p_stWs must
// be loaded, as it is dereferenced untested.
int fn_lNewSocket() {
  const stNetLibWinsock &stWs = *fn_stTcp().p_stWs;
  const int lSocket = stWs.p_fnSocket(AF_INET, SOCK_STREAM, 0);
  if (lSocket < 0) return -1;
  // Keeps the descriptor from being inherited by a program started with exec.
  fcntl(lSocket, F_SETFD, FD_CLOEXEC);
  if (!fn_bOptions(lSocket)) {
    stWs.p_fnCloseSocket(lSocket);
    return -1;
  }
  return lSocket;
}

// Sends what is left of the output buffer: 0 when it is empty now, 8 when some stays,
// 47 when the connection is gone (released), 62 on another error.
uint8_t fn_ucFlush(uint16_t uwSlot) {
  stNetLibTcp &stT = fn_stTcp();
  stTcpConnection &stC = stT.a_stSlots[uwSlot];
  // With 100 bytes waiting, a send that takes 60 moves ulOutDone to 60; if the next one would
  // block, the following call resumes at byte 60 with 40 to go.
  while (stC.ulOutDone < stC.a_ucOut.size()) {
    // MSG_NOSIGNAL makes a closed peer show up as an error instead of a SIGPIPE that would end the
    // process.
    const ssize_t lSent = stT.p_stWs->p_fnSend(stC.lSocket, stC.a_ucOut.data() + stC.ulOutDone,
                                               stC.a_ucOut.size() - stC.ulOutDone, MSG_NOSIGNAL);
    if (lSent < 0) {
      const int iError = stT.p_stWs->p_fnGetLastError();
      if (iError == NetLib_C_iWouldBlock) return NetLib_C_ucLinkBusy;
      if (iError == NetLib_C_iConnectionReset) {
        fn_vRelease(uwSlot);
        return NetLib_C_ucLinkLost;
      }
      return NetLib_C_ucLinkNetworkDown;
    }
    stC.ulOutDone += static_cast<size_t>(lSent);
  }
  // Emptied only when all of it is out, because the other methods take a non-empty a_ucOut as the
  // sign that output is pending.
  stC.a_ucOut.clear();
  stC.ulOutDone = 0;
  return 0;
}

// Finds the highest slot at or below lFrom that has all the flags in ucNeed. It reads the state
// directly, so enumerating ports does not create it.
uint16_t fn_uwScan(int32_t lFrom, uint8_t ucNeed) {
  if (!g_p_stNetLib->p_stTcp) return NetLib_C_uwNoPort;
  const stNetLibTcp &stT = *g_p_stNetLib->p_stTcp;
  // The counter is signed so that it can step below slot 0 and end the loop.
  for (int32_t i = lFrom; i >= 0; --i)
    if ((stT.a_stSlots[i].ucTcpFlags & ucNeed) == ucNeed) return static_cast<uint16_t>(i);
  return NetLib_C_uwNoPort;
}

// Ends a group connect once each host is connected and has answered, or when the time is up. A
// host whose connect could not be started keeps lSlot at -1, so such a round runs to the time-out.
void fn_vCheckStartConnection() {
  stNetLibTcp &stT = fn_stTcp();
  if (!stT.ucConnecting) return;
  bool bComplete = true;
  for (const stTcpHost &stH : stT.a_stHosts)
    bComplete = bComplete && stH.lSlot >= 0 && fn_bReady(stT.a_stSlots[stH.lSlot]) && stH.ucAnswered;
  // At exactly 5000 ms the wait still goes on; from 5001 ms an incomplete round is given up.
  if (!bComplete && NetLib_fn_ulSystemMs() - stT.ulConnectStart <= 5000) return;
  // A group counts as a whole: one missing host undoes the connections to the others and closes
  // the remembered listener.
  if (!bComplete) {
    for (const stTcpHost &stH : stT.a_stHosts)
      if (stH.lSlot >= 0) fn_vRelease(static_cast<uint16_t>(stH.lSlot));
    NetLib_fn_vCloseRememberedListener();
  }
  // List and flag are cleared before the callback runs, so the callback can already add hosts for
  // another round.
  stT.a_stHosts.clear();
  stT.ucConnecting = 0;
  if (stT.p_fnCallback) stT.p_fnCallback(1);
}

// The hooks' adapters: NetLib's announcement carries the port as its count and the
// address as its value.
void fn_vOnAnnounce(uint16_t uwPort, uint32_t ulAddress) { NetLib_fn_ucConnectAnnouncedPeer(uwPort, ulAddress); }
void fn_vOnDirect(uint16_t uwPort) { NetLib_fn_p_stMarkAnsweredTcp(uwPort); }

} // namespace

// Null is taken as empty. The address is used at the next resolve, and a listen skips resolving
// while the host is marked as known.
void NetLib_fn_vSetTcpLocalAddress(const char *szAddress) { g_szLocalAddress = szAddress ? szAddress : ""; }
void NetLib_fn_vSetTcpSendBuffer(uint32_t ulBytes) { g_ulSendBuffer = ulBytes; }

// Installs the connection hooks, fills a driver entry with the operations below and brings the
// slots to a free state. Listening and connecting come later, through their own calls.
uint8_t NetLib_fn_ucRegisterTCPDriver() {
  stNetLibConnectionHooks *p_stHooks = NetLib_fn_p_stGetConnectionHooks();
  p_stHooks->p_fn_vOnAnnounce = fn_vOnAnnounce;
  p_stHooks->p_fn_ucGetAnnounce = NetLib_fn_ucGetOwnAddressTcp;
  p_stHooks->p_fn_vOnDirect = fn_vOnDirect;
  p_stHooks->p_fn_uwPollDirect = NetLib_fn_uwNextNewTcpConnection;
  stNetLibDriver *p_stDriver = NetLib_fn_p_stAddDriver();
  if (!p_stDriver) return NetLib_C_ucNoMemory;
  stNetLibTcp &stT = fn_stTcp();
  stT.ucTcpState = 0;
  // The table may already have been loaded by the probe or an earlier registration; it is then
  // kept.
  if (!stT.ucLoaded) {
    const uint8_t ucStatus = NetLib_fn_ucLoadWinsock(&stT.p_stWs);
    if (ucStatus != 0) return ucStatus;
  }
  stT.ucLoaded = 1;
  p_stDriver->ucKind = eNetLibDriverTcp;
  p_stDriver->p_fn_uwFirstPort = NetLib_fn_uwTcpFirstPort;
  p_stDriver->p_fn_uwNextPort = NetLib_fn_uwTcpNextPort;
  p_stDriver->p_fn_uwFirstBroadcastPort = NetLib_fn_uwTcpFirstBroadcastPort;
  p_stDriver->p_fn_uwNextBroadcastPort = NetLib_fn_uwTcpNextBroadcastPort;
  p_stDriver->p_fn_ucReceive = NetLib_fn_ucReceiveTcp;
  p_stDriver->p_fn_ucSend = NetLib_fn_ucSendTcp;
  p_stDriver->p_fn_ucPortStatus = NetLib_fn_ucTcpPortStatus;
  p_stDriver->p_fn_ucClosePort = nullptr;
  p_stDriver->p_fn_vIdle = NetLib_fn_vTcpIdle;
  p_stDriver->p_fn_vCloseAll = NetLib_fn_vCloseTcp;
  p_stDriver->ucAddressable = 1;
  // Drops connections left from an earlier registration; this comes after loading because closing
  // a socket goes through the table.
  for (uint16_t i = 0; i < C_uwNbSlots; ++i) {
    fn_vRelease(i);
    stT.a_stSlots[i].ucTcpFlags = 0;
    stT.a_stSlots[i].ucSendState = 0;
  }
  stT.p_fnCallback = nullptr;
  // Only the registered flag is set, so the first listen after this resolves the local address
  // again.
  stT.ucTcpState = C_ucRegistered;
  return 0;
}

// Finds the address the listener binds to, from the configured string if there is one, otherwise
// from the first IPv4 address of the host name.
uint8_t NetLib_fn_ucResolveTcpHost() {
  stNetLibTcp &stT = fn_stTcp();
  if (!(stT.ucTcpState & C_ucRegistered) || !stT.p_stWs) return NetLib_C_ucDriverNotInitialised;
  const stNetLibWinsock &stWs = *stT.p_stWs;
  stWs.p_fnStartup(0x0101);
  if (!g_szLocalAddress.empty()) {
    const in_addr_t ulAddress = stWs.p_fnInetAddr(g_szLocalAddress.c_str());
    if (ulAddress == INADDR_NONE) return NetLib_C_ucLinkSocketError;
    stT.ulLocalAddress = stWs.p_fnNtohl(ulAddress);
  } else {
    char a_cName[80] = {};
    // One byte less than the array is offered, so the zero at its end stays as terminator even if
    // the name is cut short.
    if (stWs.p_fnGetHostName(a_cName, sizeof a_cName - 1) != 0) return NetLib_C_ucLinkSocketError;
    const hostent *p_stHost = stWs.p_fnGetHostByName(a_cName);
    if (!p_stHost || p_stHost->h_addrtype != AF_INET || !p_stHost->h_addr_list || !p_stHost->h_addr_list[0])
      return NetLib_C_ucLinkSocketError;
    uint32_t ulNet = 0;
    // Copied bytewise because the list holds char pointers, which promise no alignment for a
    // 32-bit read.
    std::memcpy(&ulNet, p_stHost->h_addr_list[0], 4);
    stT.ulLocalAddress = stWs.p_fnNtohl(ulNet);
  }
  // Set only on success, so after a failure the next listen tries to resolve again.
  stT.ucTcpState |= C_ucHostKnown;
  return 0;
}

// Opens the listener and, when llConnectAddress is not negative, also connects to that address on
// the same port number. The 64-bit type leaves room for "no address": even 0xFFFFFFFF arrives as
// 4294967295, while -1 means listen only.
uint8_t NetLib_fn_ucListenTcp(uint16_t uwPort, int64_t llConnectAddress) {
  if (uwPort < 1024) return NetLib_C_ucLinkBadName;
  stNetLibTcp &stT = fn_stTcp();
  if (!(stT.ucTcpState & C_ucRegistered)) return NetLib_C_ucDriverNotInitialised;
  if (!(stT.ucTcpState & C_ucHostKnown) && NetLib_fn_ucResolveTcpHost() != 0) return NetLib_C_ucLinkSocketError;
  const stNetLibWinsock &stWs = *stT.p_stWs;
  const int lSocket = fn_lNewSocket();
  if (lSocket < 0) return NetLib_C_ucLinkSocketError;
  int iOn = 1;
  // Must come before the bind; it lets the port be bound again while old connections on it are
  // still in TIME_WAIT.
  stWs.p_fnSetSockOpt(lSocket, SOL_SOCKET, SO_REUSEADDR, &iOn, sizeof iOn);
  sockaddr_in stAddress{};
  stAddress.sin_family = AF_INET;
  stAddress.sin_port = stWs.p_fnHtons(uwPort);
  stAddress.sin_addr.s_addr = stWs.p_fnHtonl(stT.ulLocalAddress);
  if (stWs.p_fnBind(lSocket, reinterpret_cast<sockaddr *>(&stAddress), sizeof stAddress) != 0 ||
      stWs.p_fnListen(lSocket, 5) != 0) {
    stWs.p_fnCloseSocket(lSocket);
    return NetLib_C_ucLinkSocketError;
  }
  // The old listener is closed only once the new one listens, so a failure up to here leaves the
  // old one working.
  if (stT.lListen >= 0) stWs.p_fnCloseSocket(stT.lListen);
  stT.lListen = lSocket;
  if (llConnectAddress >= 0) {
    uint16_t uwSlot = 0;
    const uint8_t ucStatus = NetLib_fn_ucConnectTcp(uwPort, static_cast<uint32_t>(llConnectAddress), 0, &uwSlot);
    // A connect that fails at once takes the new listener down too, so the caller does not end up
    // with half of the pair.
    if (ucStatus != 0) {
      stWs.p_fnCloseSocket(stT.lListen);
      stT.lListen = -1;
      return ucStatus;
    }
  }
  stT.ucTcpState |= C_ucListening;
  return 0;
}

uint8_t NetLib_fn_ucConnectTcpHost(uint16_t uwPort, const char *szAddress) {
  stNetLibTcp &stT = fn_stTcp();
  if (!stT.p_stWs) return NetLib_C_ucDriverNotInitialised;
  const in_addr_t ulAddress = stT.p_stWs->p_fnInetAddr(szAddress);
  if (ulAddress == INADDR_NONE) return NetLib_C_ucLinkSocketError;
  // The parsed address is unsigned and widens to a non-negative value, so the connect part of the
  // listen is always tried.
  return NetLib_fn_ucListenTcp(uwPort, stT.p_stWs->p_fnNtohl(ulAddress));
}

// Starts a connect and returns without waiting for it: 0 means under way or done.
// NetLib_fn_vTcpIdle sets the connected flag later, so the port is not ready right after this
// call.
uint8_t NetLib_fn_ucConnectTcp(uint16_t uwPort, uint32_t ulAddress, uint8_t ucMode, uint16_t *p_uwSlot) {
  stNetLibTcp &stT = fn_stTcp();
  if (!stT.p_stWs) return NetLib_C_ucLinkSocketError;
  const stNetLibWinsock &stWs = *stT.p_stWs;
  const int lSocket = fn_lNewSocket();
  if (lSocket < 0) return NetLib_C_ucLinkSocketError;
  int32_t lSlot = -1;
  // Takes the lowest free slot; the test on lSlot ends the search at the first hit.
  for (uint16_t i = 0; i < C_uwNbSlots && lSlot < 0; ++i)
    if (!fn_bInUse(stT.a_stSlots[i])) lSlot = i;
  if (lSlot < 0) {
    stWs.p_fnCloseSocket(lSocket);
    return NetLib_C_ucLinkSocketError;
  }
  stTcpConnection &stC = stT.a_stSlots[lSlot];
  stC.ucTcpFlags = C_ucInUse | C_ucBroadcast;
  stC.lSocket = lSocket;
  *p_uwSlot = static_cast<uint16_t>(lSlot);
  // The peer is kept in the slot because the idle operation may connect to it again and announced
  // peers are compared with it.
  stC.stPeer = {};
  stC.stPeer.sin_family = AF_INET;
  stC.stPeer.sin_port = stWs.p_fnHtons(uwPort);
  stC.stPeer.sin_addr.s_addr = stWs.p_fnHtonl(ulAddress);
  // Would-block is the normal answer of a non-blocking connect; any other error gives the slot and
  // its socket back.
  if (stWs.p_fnConnect(lSocket, reinterpret_cast<sockaddr *>(&stC.stPeer), sizeof stC.stPeer) != 0 &&
      stWs.p_fnGetLastError() != NetLib_C_iWouldBlock) {
    fn_vRelease(static_cast<uint16_t>(lSlot));
    return NetLib_C_ucLinkSocketError;
  }
  // Mode 1 is used for group hosts and announced peers: the port stays out of the broadcast
  // enumeration and is reported once as new.
  if (ucMode == 1) stC.ucTcpFlags = static_cast<uint8_t>((stC.ucTcpFlags & ~C_ucBroadcast) | C_ucNew);
  stC.ucSendState = 0;
  return 0;
}

// Closes the listener only if it is bound to uwPort; otherwise it does nothing and still returns
// 0. Closing it also releases every slot, connections made outward included.
uint8_t NetLib_fn_ucCloseTcpListener(uint16_t uwPort) {
  stNetLibTcp &stT = fn_stTcp();
  if (!(stT.ucTcpState & C_ucListening) || stT.lListen < 0 || NetLib_fn_uwTcpListeningPort() != uwPort) return 0;
  stT.p_stWs->p_fnCloseSocket(stT.lListen);
  stT.lListen = -1;
  for (uint16_t i = 0; i < C_uwNbSlots; ++i) fn_vRelease(i);
  stT.ucTcpState = static_cast<uint8_t>(stT.ucTcpState & ~C_ucListening);
  return 0;
}

void NetLib_fn_vSetTcpCallback(void (*p_fn)(uint8_t)) { fn_stTcp().p_fnCallback = p_fn; }

int32_t NetLib_fn_lListenAndRememberTcp(uint16_t uwPort) {
  const uint8_t ucStatus = NetLib_fn_ucListenTcp(uwPort, -1);
  // A failed listen leaves the previously remembered port in place.
  if (ucStatus == 0) fn_stTcp().uwRememberedPort = uwPort;
  return ucStatus;
}

// Queues a host for NetLib_fn_vConnectTcpHosts. While a round is running, or when the address does
// not parse, the call has no effect.
void NetLib_fn_vAddTcpHost(uint16_t uwPort, const char *szAddress) {
  stNetLibTcp &stT = fn_stTcp();
  if (stT.ucConnecting || !stT.p_stWs) return;
  const in_addr_t ulAddress = stT.p_stWs->p_fnInetAddr(szAddress);
  if (ulAddress == INADDR_NONE) return;
  stT.a_stHosts.push_back({uwPort, stT.p_stWs->p_fnNtohl(ulAddress), -1, 0});
}

// Starts a connect to each queued host and leaves the rest to the idle operation. With no host
// queued, the next check finds the round complete at once.
void NetLib_fn_vConnectTcpHosts() {
  stNetLibTcp &stT = fn_stTcp();
  stT.ulConnectStart = NetLib_fn_ulSystemMs();
  for (stTcpHost &stH : stT.a_stHosts) {
    uint16_t uwSlot = 0;
    if (NetLib_fn_ucConnectTcp(stH.uwPort, stH.ulAddress, 1, &uwSlot) == 0) stH.lSlot = uwSlot;
  }
  stT.ucConnecting = 1;
}

void NetLib_fn_vCloseRememberedListener() { NetLib_fn_ucCloseTcpListener(fn_stTcp().uwRememberedPort); }

// Tests whether TCP can be used by making and configuring a socket, then closing it. The loaded
// table stays in place for a later registration.
uint8_t NetLib_fn_ucProbeTCP() {
  stNetLibTcp &stT = fn_stTcp();
  if (!stT.ucLoaded) {
    if (NetLib_fn_ucLoadWinsock(&stT.p_stWs) != 0) return NetLib_C_ucLinkSocketError;
    stT.ucLoaded = 1;
  }
  const stNetLibWinsock &stWs = *stT.p_stWs;
  stWs.p_fnStartup(0x0101);
  const int lSocket = stWs.p_fnSocket(AF_INET, SOCK_STREAM, 0);
  if (lSocket < 0) return NetLib_C_ucLinkSocketError;
  if (!fn_bOptions(lSocket)) {
    stWs.p_fnCloseSocket(lSocket);
    return NetLib_C_ucLinkSocketError;
  }
  sockaddr_in stAddress{};
  stAddress.sin_family = AF_INET;
  stAddress.sin_port = stWs.p_fnHtons(2024);
  stAddress.sin_addr.s_addr = stWs.p_fnHtonl(stT.ulLocalAddress);
  stWs.p_fnBind(lSocket, reinterpret_cast<sockaddr *>(&stAddress), sizeof stAddress);
  stWs.p_fnCloseSocket(lSocket);
  // Balances the startup call made above.
  stWs.p_fnCleanup();
  return NetLib_C_ucLinkAvailable;
}

// ---- driver operations ----

uint16_t NetLib_fn_uwTcpFirstPort() { return fn_uwScan(C_uwNbSlots - 1, C_ucInUse); }
uint16_t NetLib_fn_uwTcpNextPort(uint16_t uwPort) {
  // Ports are walked downwards: after 14 the scan goes on from 13, and after 0 there is nothing
  // left. The upper limit keeps the scan inside the slot array.
  return uwPort == 0 || uwPort > C_uwNbSlots ? NetLib_C_uwNoPort : fn_uwScan(uwPort - 1, C_ucInUse);
}
// Connected is not asked for, so a port whose connect is still pending is listed too; a send to it
// returns NetLib_C_ucLinkNotOpen.
uint16_t NetLib_fn_uwTcpFirstBroadcastPort() { return fn_uwScan(C_uwNbSlots - 1, C_ucInUse | C_ucBroadcast); }
uint16_t NetLib_fn_uwTcpNextBroadcastPort(uint16_t uwPort) {
  return uwPort == 0 || uwPort > C_uwNbSlots ? NetLib_C_uwNoPort : fn_uwScan(uwPort - 1, C_ucInUse | C_ucBroadcast);
}

// Delivers at most one whole packet from the port given in p_uwPort. An unfinished packet stays in
// the slot and later calls complete it; on 0 the packet belongs to the caller.
uint8_t NetLib_fn_ucReceiveTcp(uint16_t *p_uwPort, uint8_t **p_p_ucPacket) {
  const uint16_t uwSlot = *p_uwPort;
  if (uwSlot >= C_uwNbSlots) return NetLib_C_ucLinkBadPort;
  stNetLibTcp &stT = fn_stTcp();
  stTcpConnection &stC = stT.a_stSlots[uwSlot];
  if (!fn_bReady(stC)) return NetLib_C_ucLinkNotOpen;
  const stNetLibWinsock &stWs = *stT.p_stWs;
  // Has to be called straight after the failing socket call, since it reads the last error.
  auto fn_ucError = [&]() -> uint8_t {
    const int iError = stWs.p_fnGetLastError();
    if (iError == NetLib_C_iWouldBlock) return NetLib_C_ucLinkNothing;
    if (iError == NetLib_C_iConnectionReset) {
      fn_vRelease(uwSlot);
      return NetLib_C_ucLinkLost;
    }
    return NetLib_C_ucLinkFailure;
  };
  // A packet that could not be allocated is read and thrown away, across calls.
  while (stC.ulDiscard) {
    uint8_t a_uc[4096];
    // Capped at what is left, so that no byte of the following packet is eaten: 5000 bytes to
    // discard are read as 4096 and then at most 904.
    const ssize_t lGot = stWs.p_fnRecv(stC.lSocket, a_uc, stC.ulDiscard < sizeof a_uc ? stC.ulDiscard : sizeof a_uc, 0);
    if (lGot == 0) {
      fn_vRelease(uwSlot);
      return NetLib_C_ucLinkLost;
    }
    if (lGot < 0) return fn_ucError();
    stC.ulDiscard -= static_cast<uint32_t>(lGot);
  }
  if (!stC.p_stReading) {
    uint8_t a_ucHeader[NetLib_C_ulHeaderSize];
    // Peeking leaves the header in the stream, so if fewer than 12 bytes have come nothing has to
    // be stored and the next call simply looks again.
    const ssize_t lGot = stWs.p_fnRecv(stC.lSocket, a_ucHeader, sizeof a_ucHeader, MSG_PEEK);
    if (lGot < 0) return fn_ucError();
    if (lGot == 0) {
      fn_vRelease(uwSlot);
      return NetLib_C_ucLinkLost;
    }
    if (lGot < static_cast<ssize_t>(sizeof a_ucHeader)) return NetLib_C_ucLinkNothing;
    // Mend: a stream whose header fails the check cannot be followed further: released.
    if (!NetLib_fn_bTakeHeader(a_ucHeader)) {
      ++g_p_stNetLib->ulDropped;
      fn_vRelease(uwSlot);
      return NetLib_C_ucLinkFailure;
    }
    // The length field does not count the header: a length of 100 gives 112 bytes. It is read only
    // after the check above has converted the header.
    const uint32_t ulSize = NetLib_C_ulHeaderSize + NetLib_fn_uwLength(a_ucHeader);
    stC.p_stReading = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(ulSize));
    if (!stC.p_stReading) {
      // The full size, header included, because the header was only peeked at and is still in the
      // stream. Without this the next call would take packet data for a header.
      stC.ulDiscard = ulSize;
      ++g_p_stNetLib->ulDropped;
      return NetLib_C_ucLinkNoMemory;
    }
    stC.ulRead = 0;
    stC.ulToRead = ulSize;
  }
  while (stC.ulToRead) {
    // For a packet of 112 bytes, a first read of 60 leaves ulRead at 60 and ulToRead at 52; the
    // next read goes to offset 60.
    const ssize_t lGot = stWs.p_fnRecv(stC.lSocket, stC.p_stReading + stC.ulRead, stC.ulToRead, 0);
    if (lGot == 0) {
      fn_vRelease(uwSlot);
      return NetLib_C_ucLinkLost;
    }
    if (lGot < 0) {
      const int iError = stWs.p_fnGetLastError();
      // The slot keeps the buffer and both counters, so the next call carries on here without
      // looking at a header.
      if (iError == NetLib_C_iWouldBlock) return NetLib_C_ucLinkNothing;
      return fn_ucError();
    }
    stC.ulRead += static_cast<uint32_t>(lGot);
    stC.ulToRead -= static_cast<uint32_t>(lGot);
  }
  // The header as read again: converted the same way as the peeked copy.
  NetLib_fn_bTakeHeader(stC.p_stReading);
  *p_p_ucPacket = stC.p_stReading;
  // Ownership has passed to the caller; clearing the pointer keeps a release from freeing the
  // packet and sends the next call back to the header.
  stC.p_stReading = nullptr;
  stC.ulRead = 0;
  return 0;
}

// On 0 the packet has been freed here, even if part of it is still waiting in a_ucOut. On any
// other result it is not freed and remains the caller's.
uint8_t NetLib_fn_ucSendTcp(uint16_t uwPort, uint8_t *p_ucPacket) {
  if (uwPort >= C_uwNbSlots) return NetLib_C_ucLinkBadPort;
  stNetLibTcp &stT = fn_stTcp();
  stTcpConnection &stC = stT.a_stSlots[uwPort];
  if (!fn_bReady(stC)) return NetLib_C_ucLinkNotOpen;
  // The rest of the previous packet must go out first, otherwise the bytes of two packets would
  // mix on the stream.
  if (!stC.a_ucOut.empty()) {
    const uint8_t ucFlush = fn_ucFlush(uwPort);
    // Busy from the flush becomes refused, as it concerns the earlier packet; nothing of this one
    // was sent.
    if (ucFlush != 0) return ucFlush == NetLib_C_ucLinkBusy ? NetLib_C_ucLinkRefused : ucFlush;
  }
  const size_t ulSize = NetLib_fn_ulPacketSize(p_ucPacket);
  const ssize_t lSent = stT.p_stWs->p_fnSend(stC.lSocket, p_ucPacket, ulSize, MSG_NOSIGNAL);
  if (lSent < 0) {
    const int iError = stT.p_stWs->p_fnGetLastError();
    if (iError == NetLib_C_iConnectionReset) {
      fn_vRelease(uwPort);
      return NetLib_C_ucLinkLost;
    }
    return iError == NetLib_C_iWouldBlock ? NetLib_C_ucLinkBusy : NetLib_C_ucLinkNetworkDown;
  }
  // The unsent tail is copied before the packet is freed: if 40 of 112 bytes were taken, 72 go to
  // a_ucOut and the packet counts as sent.
  if (static_cast<size_t>(lSent) < ulSize) {
    stC.a_ucOut.assign(p_ucPacket + lSent, p_ucPacket + ulSize);
    stC.ulOutDone = 0;
  }
  NetLib_fn_vFree(p_ucPacket);
  return 0;
}

// Returns 0 only when no output is waiting and the socket reports no error, so it also pushes
// pending output along.
uint8_t NetLib_fn_ucTcpPortStatus(uint16_t uwPort) {
  if (uwPort >= C_uwNbSlots) return NetLib_C_ucLinkBadPort;
  stNetLibTcp &stT = fn_stTcp();
  stTcpConnection &stC = stT.a_stSlots[uwPort];
  if (!fn_bReady(stC)) return NetLib_C_ucLinkNotOpen;
  if (!stC.a_ucOut.empty()) {
    const uint8_t ucFlush = fn_ucFlush(uwPort);
    if (ucFlush != 0) return ucFlush;
  }
  int iError = 0;
  socklen_t ulLength = sizeof iError;
  // Reading SO_ERROR clears it, so a pending error is seen here once.
  if (stT.p_stWs->p_fnGetSockOpt(stC.lSocket, SOL_SOCKET, SO_ERROR, &iError, &ulLength) != 0)
    return NetLib_C_ucLinkFailure;
  if (iError == 0) return 0;
  if (iError == ECONNRESET || iError == EPIPE) {
    fn_vRelease(uwPort);
    return NetLib_C_ucLinkLost;
  }
  return NetLib_C_ucLinkFailure;
}

// The pump: accepts newcomers, completes pending connects, sends leftover output and then checks
// the group connect. Without regular calls no connect is ever marked as connected.
void NetLib_fn_vTcpIdle(stNetLibDriver *) {
  stNetLibTcp &stT = fn_stTcp();
  if (!stT.p_stWs) return;
  const stNetLibWinsock &stWs = *stT.p_stWs;
  fd_set stRead, stWrite, stExcept;
  FD_ZERO(&stRead);
  FD_ZERO(&stWrite);
  FD_ZERO(&stExcept);
  int iMax = -1;
  if (stT.lListen >= 0) {
    FD_SET(stT.lListen, &stRead);
    iMax = stT.lListen;
  }
  for (const stTcpConnection &stC : stT.a_stSlots) {
    // An fd_set has room only for descriptors below FD_SETSIZE; setting a higher one would write
    // outside it.
    if (!fn_bInUse(stC) || stC.lSocket < 0 || stC.lSocket >= FD_SETSIZE) continue;
    // Writability signals the end of a connect. Connected sockets are left out, as they are
    // writable most of the time and would tell nothing.
    if (!(stC.ucTcpFlags & C_ucConnected)) FD_SET(stC.lSocket, &stWrite);
    FD_SET(stC.lSocket, &stExcept);
    if (stC.lSocket > iMax) iMax = stC.lSocket;
  }
  if (iMax >= 0) {
    timeval stZero{0, 0};
    if (stWs.p_fnSelect(iMax + 1, &stRead, &stWrite, &stExcept, &stZero) < 0) return;
    if (stT.lListen >= 0 && stWs.p_fnFdIsSet(stT.lListen, &stRead)) {
      // Takes all waiting connections in one pass; the listener is non-blocking, so accept fails
      // once none is left and ends the loop.
      for (;;) {
        sockaddr_in stPeer{};
        socklen_t ulLength = sizeof stPeer;
        const int lSocket = stWs.p_fnAccept(stT.lListen, reinterpret_cast<sockaddr *>(&stPeer), &ulLength);
        if (lSocket < 0) break;
        fcntl(lSocket, F_SETFD, FD_CLOEXEC);
        int32_t lSlot = -1;
        for (uint16_t i = 0; i < C_uwNbSlots && lSlot < 0; ++i)
          if (!fn_bInUse(stT.a_stSlots[i])) lSlot = i;
        // With all slots taken or options failing, this connection is closed and any others wait
        // for the next pump.
        if (lSlot < 0 || !fn_bOptions(lSocket)) {
          stWs.p_fnCloseSocket(lSocket);
          break;
        }
        stTcpConnection &stC = stT.a_stSlots[lSlot];
        stC.lSocket = lSocket;
        // An accepted stream is up already, so it skips the pending stage; without the new flag,
        // the poll for new connections does not report it.
        stC.ucTcpFlags = C_ucInUse | C_ucConnected | C_ucBroadcast;
        stC.ucSendState = 0;
        ulLength = sizeof stC.stPeer;
        if (stWs.p_fnGetPeerName(lSocket, reinterpret_cast<sockaddr *>(&stC.stPeer), &ulLength) != 0)
          fn_vRelease(static_cast<uint16_t>(lSlot));
      }
    }
    // Slots filled by the accept loop come through here too, but their descriptors were not given
    // to select, so neither test is true for them.
    for (uint16_t i = 0; i < C_uwNbSlots; ++i) {
      stTcpConnection &stC = stT.a_stSlots[i];
      if (!fn_bInUse(stC) || stC.lSocket < 0 || stC.lSocket >= FD_SETSIZE) continue;
      const bool bWritable = stWs.p_fnFdIsSet(stC.lSocket, &stWrite);
      const bool bException = stWs.p_fnFdIsSet(stC.lSocket, &stExcept);
      if (!(stC.ucTcpFlags & C_ucConnected) && bWritable) {
        int iError = 0;
        socklen_t ulLength = sizeof iError;
        stWs.p_fnGetSockOpt(stC.lSocket, SOL_SOCKET, SO_ERROR, &iError, &ulLength);
        // Mend: a connect that failed is writable too on this platform: released, not connected.
        if (iError != 0) {
          fn_vRelease(i);
          continue;
        }
        stC.ucTcpFlags |= C_ucConnected;
      }
      if (bException) {
        int iError = 0;
        socklen_t ulLength = sizeof iError;
        stWs.p_fnGetSockOpt(stC.lSocket, SOL_SOCKET, SO_ERROR, &iError, &ulLength);
        // The outcome of connecting again decides: success, still under way or already connected
        // keeps the slot, anything else releases it.
        if (stWs.p_fnConnect(stC.lSocket, reinterpret_cast<sockaddr *>(&stC.stPeer), sizeof stC.stPeer) != 0 &&
            stWs.p_fnGetLastError() != NetLib_C_iWouldBlock && errno != EISCONN)
          fn_vRelease(i);
      }
    }
  }
  // Sends the tails left by partial sends even if nobody sends on the port again; a lost
  // connection is released inside the flush.
  for (uint16_t i = 0; i < C_uwNbSlots; ++i)
    if (fn_bReady(stT.a_stSlots[i]) && !stT.a_stSlots[i].a_ucOut.empty()) fn_ucFlush(i);
  // Comes last so that connects completed in this pass already count.
  fn_vCheckStartConnection();
}

// Closes the sockets, unloads the library and clears the registration, but keeps the state object,
// so the driver can be registered again.
void NetLib_fn_vCloseTcp(stNetLibDriver *) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.p_stTcp) return;
  stNetLibTcp &stT = *st.p_stTcp;
  if (stT.p_stWs) {
    if (stT.lListen >= 0) stT.p_stWs->p_fnCloseSocket(stT.lListen);
    stT.lListen = -1;
    // Must come before p_stWs is cleared, because a release closes the socket only through that
    // table.
    for (uint16_t i = 0; i < C_uwNbSlots; ++i) fn_vRelease(i);
    stT.p_stWs->p_fnCleanup();
  }
  if (stT.ucLoaded) NetLib_fn_vUnloadWinsock();
  stT.ucLoaded = 0;
  stT.p_stWs = nullptr;
  stT.ucTcpState = 0;
  stT.a_stHosts.clear();
  stT.ucConnecting = 0;
}

// ---- connection hooks ----

uint8_t NetLib_fn_ucConnectAnnouncedPeer(uint16_t uwPort, uint32_t ulAddress) {
  stNetLibTcp &stT = fn_stTcp();
  if (!stT.p_stWs) return NetLib_C_ucDriverNotInitialised;
  // The same peer may be announced repeatedly; a slot already in use for that address and port,
  // pending or connected, makes this a success with no second connect.
  for (const stTcpConnection &stC : stT.a_stSlots)
    if (fn_bInUse(stC) && stT.p_stWs->p_fnNtohl(stC.stPeer.sin_addr.s_addr) == ulAddress &&
        stT.p_stWs->p_fnNtohs(stC.stPeer.sin_port) == uwPort)
      return 0;
  uint16_t uwSlot = 0;
  return NetLib_fn_ucConnectTcp(uwPort, ulAddress, 1, &uwSlot);
}

// Gives the address and port to announce to others, resolving the address if that has not been
// done. The port is 0 while nothing is listening.
uint8_t NetLib_fn_ucGetOwnAddressTcp(uint16_t *p_uwPort, uint32_t *p_ulAddress) {
  stNetLibTcp &stT = fn_stTcp();
  if (!(stT.ucTcpState & C_ucRegistered)) return NetLib_C_ucDriverNotInitialised;
  if (!(stT.ucTcpState & C_ucHostKnown) && NetLib_fn_ucResolveTcpHost() != 0) return NetLib_C_ucLinkSocketError;
  *p_uwPort = NetLib_fn_uwTcpListeningPort();
  *p_ulAddress = stT.ulLocalAddress;
  return 0;
}

// Records that the host on this port has answered, which the group connect waits for. The returned
// entry lives in a_stHosts, so it is valid only until that list changes; null means the port
// belongs to no queued host.
void *NetLib_fn_p_stMarkAnsweredTcp(uint16_t uwPort) {
  stNetLibTcp &stT = fn_stTcp();
  for (stTcpHost &stH : stT.a_stHosts)
    if (stH.lSlot == uwPort) {
      stH.ucAnswered = 1;
      return &stH;
    }
  return nullptr;
}

// Returns one new, completed connection per call, highest slot first, and clears its flag so that
// it is reported once. A connect still pending keeps the flag and turns up after it completes.
uint16_t NetLib_fn_uwNextNewTcpConnection() {
  stNetLibTcp &stT = fn_stTcp();
  for (int32_t i = C_uwNbSlots - 1; i >= 0; --i) {
    stTcpConnection &stC = stT.a_stSlots[i];
    if ((stC.ucTcpFlags & (C_ucInUse | C_ucConnected | C_ucNew)) == (C_ucInUse | C_ucConnected | C_ucNew)) {
      stC.ucTcpFlags = static_cast<uint8_t>(stC.ucTcpFlags & ~C_ucNew);
      return static_cast<uint16_t>(i);
    }
  }
  return NetLib_C_uwNoPort;
}

// Asks the socket itself for its port, so the answer follows the listener; 0 stands for no
// listener or a failed query.
uint16_t NetLib_fn_uwTcpListeningPort() {
  stNetLibTcp &stT = fn_stTcp();
  if (stT.lListen < 0 || !stT.p_stWs) return 0;
  sockaddr_in stAddress{};
  socklen_t ulLength = sizeof stAddress;
  if (stT.p_stWs->p_fnGetSockName(stT.lListen, reinterpret_cast<sockaddr *>(&stAddress), &ulLength) != 0) return 0;
  return stT.p_stWs->p_fnNtohs(stAddress.sin_port);
}

// Gives the peer in host byte order. The slot only has to be in use, so this also works while its
// connect is pending.
uint8_t NetLib_fn_ucTcpPeer(uint16_t uwSlot, uint32_t *p_ulAddress, uint16_t *p_uwPort) {
  if (uwSlot >= C_uwNbSlots) return NetLib_C_ucLinkBadPort;
  stNetLibTcp &stT = fn_stTcp();
  const stTcpConnection &stC = stT.a_stSlots[uwSlot];
  if (!fn_bInUse(stC)) return NetLib_C_ucLinkNotOpen;
  *p_ulAddress = ntohl(stC.stPeer.sin_addr.s_addr);
  *p_uwPort = ntohs(stC.stPeer.sin_port);
  return 0;
}

void NetLib_fn_vFreeTcpState() {
  stNetLib &st = *g_p_stNetLib;
  if (!st.p_stTcp) return;
  // Closing comes first, as it needs the state for the sockets and the library; a later fn_stTcp
  // would build a fresh one.
  NetLib_fn_vCloseTcp(nullptr);
  delete st.p_stTcp;
  st.p_stTcp = nullptr;
}
