// The socket library's table: bound by name from the system's C library once for the
// whole program, counted by its users; and the header rules the transports share.
#include "net/netlib/netlib_sockets.h"

#include <dlfcn.h>
#include <errno.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "net/netlib/netlib_modem.h"
#include "net/netlib/netlib_serial.h"
#include "net/netlib/netlib_state.h"

namespace {

// The one table that every user shares. g_p_vModule and g_ulLoadCount describe its state: a count
// above zero means the library is open and the entries can be called.
stNetLibWinsock g_stWinsock;
void *g_p_vModule = nullptr;
uint32_t g_ulLoadCount = 0;
std::string g_szLibrary = "libc.so.6";
// Holds what fn_vSetLastError stored; fn_iGetLastError returns it only while errno is 0.
thread_local int g_iLastError = 0;

// The C library needs no start or clean-up, so both report success and the transports can call
// them like any other entry.
int fn_iStartup(uint16_t) { return 0; }
int fn_iCleanup() { return 0; }
void fn_vSetLastError(int i) { g_iLastError = i; }
// The last error of the calling thread, in the codes the transports read.
int fn_iGetLastError() {
  switch (errno) {
  // A non-blocking connect that is still in progress reads the same as a read or write that would
  // block: try again later.
  case EWOULDBLOCK:
  case EINPROGRESS:
  case EALREADY: return NetLib_C_iWouldBlock;
  case EADDRINUSE: return NetLib_C_iAddressInUse;
  case ENETDOWN:
  case ENETUNREACH: return NetLib_C_iNetworkDown;
  case ECONNRESET:
  case EPIPE:
  case ECONNREFUSED:
  case ENOTCONN: return NetLib_C_iConnectionReset;
  // Other codes are shifted by 10000, so EINVAL, 22 on Linux, reads as 10022.
  default: return errno ? 10000 + errno : g_iLastError;
  }
}
// FD_ISSET is a macro without an address, hence this wrapper. The socket must lie in 0 to
// FD_SETSIZE - 1.
int fn_iFdIsSet(int iSocket, fd_set *p_st) { return FD_ISSET(iSocket, p_st) ? 1 : 0; }

// T is deduced from the table slot, so the looked-up address takes that slot's signature. A
// missing name leaves the slot null.
template <typename T> bool fn_bBind(T *p_p, const char *szName) {
  *p_p = reinterpret_cast<T>(dlsym(g_p_vModule, szName));
  return *p_p != nullptr;
}

} // namespace

// A new name takes effect at the next real load; while the count is above zero the open library
// stays in use.
void NetLib_fn_vSetSocketLibraryName(const char *szName) { g_szLibrary = szName ? szName : "libc.so.6"; }

uint8_t NetLib_fn_ucBindWinsock(stNetLibWinsock *p_stTable) {
  // Later binds only count and do not write to p_stTable, so the table passed to the first bind is
  // the one that gets filled.
  if (g_ulLoadCount > 0) {
    ++g_ulLoadCount;
    return 0;
  }
  g_p_vModule = dlopen(g_szLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!g_p_vModule) return NetLib_C_ucLinkLibraryMissing;
  stNetLibWinsock &st = *p_stTable;
  st = {};
  // The &= operator does not short-circuit, so each name is looked up even after one is missing.
  // inet_ntoa, shutdown and gethostbyaddr are left out of the result: they may be null after a
  // successful bind, and a caller must test them.
  bool bAll = true;
  bAll &= fn_bBind(&st.p_fnAccept, "accept");
  bAll &= fn_bBind(&st.p_fnBind, "bind");
  bAll &= fn_bBind(&st.p_fnCloseSocket, "close");
  bAll &= fn_bBind(&st.p_fnConnect, "connect");
  bAll &= fn_bBind(&st.p_fnIoctlSocket, "ioctl");
  bAll &= fn_bBind(&st.p_fnGetPeerName, "getpeername");
  bAll &= fn_bBind(&st.p_fnGetSockName, "getsockname");
  bAll &= fn_bBind(&st.p_fnGetSockOpt, "getsockopt");
  bAll &= fn_bBind(&st.p_fnHtonl, "htonl");
  bAll &= fn_bBind(&st.p_fnHtons, "htons");
  bAll &= fn_bBind(&st.p_fnInetAddr, "inet_addr");
  fn_bBind(&st.p_fnInetNtoa, "inet_ntoa");
  bAll &= fn_bBind(&st.p_fnListen, "listen");
  bAll &= fn_bBind(&st.p_fnNtohl, "ntohl");
  bAll &= fn_bBind(&st.p_fnNtohs, "ntohs");
  bAll &= fn_bBind(&st.p_fnRecv, "recv");
  bAll &= fn_bBind(&st.p_fnRecvFrom, "recvfrom");
  bAll &= fn_bBind(&st.p_fnSelect, "select");
  bAll &= fn_bBind(&st.p_fnSend, "send");
  bAll &= fn_bBind(&st.p_fnSendTo, "sendto");
  bAll &= fn_bBind(&st.p_fnSetSockOpt, "setsockopt");
  fn_bBind(&st.p_fnShutdown, "shutdown");
  bAll &= fn_bBind(&st.p_fnSocket, "socket");
  fn_bBind(&st.p_fnGetHostByAddr, "gethostbyaddr");
  bAll &= fn_bBind(&st.p_fnGetHostByName, "gethostbyname");
  bAll &= fn_bBind(&st.p_fnGetHostName, "gethostname");
  st.p_fnStartup = fn_iStartup;
  st.p_fnCleanup = fn_iCleanup;
  st.p_fnSetLastError = fn_vSetLastError;
  st.p_fnGetLastError = fn_iGetLastError;
  st.p_fnFdIsSet = fn_iFdIsSet;
  // Mend: an entry the transports call that the library lacks fails the bind.
  if (!bAll) {
    // A failed bind leaves the count at 0 and the table empty, so the next call starts over.
    dlclose(g_p_vModule);
    g_p_vModule = nullptr;
    st = {};
    return NetLib_C_ucLinkLibraryMissing;
  }
  g_ulLoadCount = 1;
  return 0;
}

uint8_t NetLib_fn_ucLoadWinsock(stNetLibWinsock **p_p_stTable) {
  const uint8_t ucStatus = NetLib_fn_ucBindWinsock(&g_stWinsock);
  *p_p_stTable = ucStatus == 0 ? &g_stWinsock : nullptr;
  return ucStatus;
}

uint8_t NetLib_fn_vUnloadWinsock() {
  // An unload without a matching load is ignored, which keeps the unsigned count from wrapping.
  // After the last unload the table still holds its old addresses, which must no longer be called.
  if (g_ulLoadCount == 0) return 0;
  if (--g_ulLoadCount == 0 && g_p_vModule) {
    dlclose(g_p_vModule);
    g_p_vModule = nullptr;
  }
  return 0;
}

stNetLibWinsock *NetLib_fn_p_stWinsockTable() { return &g_stWinsock; }
uint32_t NetLib_fn_ulWinsockLoadCount() { return g_ulLoadCount; }

// Works in place and touches bytes 0 to 11, so the whole header must be present. When bit 14 is
// set, the four 16-bit fields are swapped: a length of 300 stored as 01 2C would otherwise read as
// 11265. The single-byte fields at 6 to 9 need no change.
bool NetLib_fn_bTakeHeader(uint8_t *p_ucHeader) {
  if ((NetLib_fn_uwControl(p_ucHeader) >> 14) & 1) {
    for (size_t ulAt : {size_t{0}, size_t{2}, size_t{4}, size_t{10}}) {
      const uint8_t uc = p_ucHeader[ulAt];
      p_ucHeader[ulAt] = p_ucHeader[ulAt + 1];
      p_ucHeader[ulAt + 1] = uc;
    }
  }
  // The code sits inside the control word, so it can be read only after the swap.
  const uint8_t ucCode = NetLib_fn_ucCode(p_ucHeader);
  return ucCode != 0 && ucCode != 31 && NetLib_fn_uwHeaderChecksum(p_ucHeader) == NetLib_fn_uwRead16(p_ucHeader);
}

void NetLib_fn_vFreeTransports() {
  NetLib_fn_vFreeTcpState();
  NetLib_fn_vFreeIpxState();
  NetLib_fn_vFreeModemState();
  NetLib_fn_vFreeSerialState();
}
