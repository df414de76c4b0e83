// The socket library of the IP transports: one table of its entry points, bound by name
// from the system's C library once for the whole program and shared by the IPX and TCP
// transports, with the load count beside it. Only net/netlib/ includes this header.
#pragma once
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>

#include <cstdint>

// Status of the transports (the full table is in netlib.h's comments).
constexpr uint8_t NetLib_C_ucLinkUnavailable = 7;
constexpr uint8_t NetLib_C_ucLinkBusy = 8;
constexpr uint8_t NetLib_C_ucLinkNothing = 9;
constexpr uint8_t NetLib_C_ucLinkLibraryMissing = 12;
constexpr uint8_t NetLib_C_ucLinkNoMemory = 17;
constexpr uint8_t NetLib_C_ucLinkQueueEmpty = 25;
constexpr uint8_t NetLib_C_ucLinkAvailable = 32;
constexpr uint8_t NetLib_C_ucLinkFailure = 33;
constexpr uint8_t NetLib_C_ucLinkRefused = 46;
constexpr uint8_t NetLib_C_ucLinkLost = 47;
constexpr uint8_t NetLib_C_ucLinkNotOpen = 49;
constexpr uint8_t NetLib_C_ucLinkBadPort = 50;
constexpr uint8_t NetLib_C_ucLinkBadName = 52;
constexpr uint8_t NetLib_C_ucLinkSocketError = 58;
constexpr uint8_t NetLib_C_ucLinkAddressInUse = 60;
constexpr uint8_t NetLib_C_ucLinkSelectFailed = 61;
constexpr uint8_t NetLib_C_ucLinkNetworkDown = 62;
constexpr uint8_t NetLib_C_ucLinkPartial = 63;

// The socket library's errors as the transports read them.
constexpr int NetLib_C_iWouldBlock = 10035;
constexpr int NetLib_C_iAddressInUse = 10048;
constexpr int NetLib_C_iNetworkDown = 10050;
constexpr int NetLib_C_iConnectionReset = 10054;

struct stNetLibWinsock {
  int (*p_fnAccept)(int, sockaddr *, socklen_t *);
  int (*p_fnBind)(int, const sockaddr *, socklen_t);
  int (*p_fnCloseSocket)(int);
  int (*p_fnConnect)(int, const sockaddr *, socklen_t);
  int (*p_fnIoctlSocket)(int, unsigned long, ...);
  int (*p_fnGetPeerName)(int, sockaddr *, socklen_t *);
  int (*p_fnGetSockName)(int, sockaddr *, socklen_t *);
  int (*p_fnGetSockOpt)(int, int, int, void *, socklen_t *);
  uint32_t (*p_fnHtonl)(uint32_t);
  uint16_t (*p_fnHtons)(uint16_t);
  in_addr_t (*p_fnInetAddr)(const char *);
  char *(*p_fnInetNtoa)(in_addr);
  int (*p_fnListen)(int, int);
  uint32_t (*p_fnNtohl)(uint32_t);
  uint16_t (*p_fnNtohs)(uint16_t);
  ssize_t (*p_fnRecv)(int, void *, size_t, int);
  ssize_t (*p_fnRecvFrom)(int, void *, size_t, int, sockaddr *, socklen_t *);
  int (*p_fnSelect)(int, fd_set *, fd_set *, fd_set *, timeval *);
  ssize_t (*p_fnSend)(int, const void *, size_t, int);
  ssize_t (*p_fnSendTo)(int, const void *, size_t, int, const sockaddr *, socklen_t);
  int (*p_fnSetSockOpt)(int, int, int, const void *, socklen_t);
  int (*p_fnShutdown)(int, int);
  int (*p_fnSocket)(int, int, int);
  hostent *(*p_fnGetHostByAddr)(const void *, socklen_t, int);
  hostent *(*p_fnGetHostByName)(const char *);
  int (*p_fnGetHostName)(char *, size_t);
  // The library's start and clean-up, its last error (translated to the codes above)
  // and the member test of a select set.
  int (*p_fnStartup)(uint16_t uwVersion);
  int (*p_fnCleanup)();
  void (*p_fnSetLastError)(int);
  int (*p_fnGetLastError)();
  int (*p_fnFdIsSet)(int, fd_set *);
};

// Binds the one table (the first bind loads the library, later ones count); on success
// *p_p_stTable is the table and 0 is returned, on failure null and the status.
uint8_t NetLib_fn_ucLoadWinsock(stNetLibWinsock **p_p_stTable);
uint8_t NetLib_fn_ucBindWinsock(stNetLibWinsock *p_stTable);
uint8_t NetLib_fn_vUnloadWinsock();
stNetLibWinsock *NetLib_fn_p_stWinsockTable();
uint32_t NetLib_fn_ulWinsockLoadCount();

// The transports' shared header rules: converts a header written in the other byte
// order, then checks it (checksum, a system code other than 0 and all ones).
bool NetLib_fn_bTakeHeader(uint8_t *p_ucHeader);

// Per-instance transport state (netlib_tcp.cpp, netlib_ipx.cpp), released at shutdown.
void NetLib_fn_vFreeTransports();
void NetLib_fn_vFreeTcpState();
void NetLib_fn_vFreeIpxState();
