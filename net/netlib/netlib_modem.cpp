// The modem transport (driver kind 1): a telephone line found, configured, called or
// answered through the line service, whose connected call becomes serial port record 4
// and runs the serial link with the modem's limits.
//
// Linux has no telephony interface: the line service below stands in for it. Its lines
// come from the settings (NetLib_fn_vAddModemLine: a name, the line's own number and
// whether it is a data modem). A number is the path of a Unix-domain socket: a line that
// is open listens on its own number, and dialling connects to the number dialled; the
// answering side confirms with one byte. Call-state messages wait in a queue that the
// game thread's NetLib poll delivers to the line callback. The device handle that a line
// hands out stays the same for the line's life; a connected call's socket is placed
// behind it.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "net/netlib/netlib_modem.h"
#include "net/netlib/netlib_serial.h"
#include "net/netlib/netlib_sockets.h"
#include "net/netlib/netlib_state.h"
#include "platform/plat_clock.h"
#include "platform/plat_socket.h"

namespace {

// Call states of the line service.
enum eLineCallState : uint8_t {
  eCallIdle,
  eCallOffering,
  eCallAccepted,
  eCallDialTone,
  eCallDialling,
  eCallProceeding,
  eCallRingBack,
  eCallConnected,
  eCallBusy,
  eCallDisconnected
};
// The status code the game's callback gets for each state.
constexpr uint8_t C_a_ucStatusOf[] = {0, 2, 3, 4, 5, 6, 7, 8, 1, 9};
// Call privileges the line service reports; a monitoring privilege (2) is not ours and is ignored.
constexpr uint8_t C_ucPrivilegeUnchanged = 0, C_ucPrivilegeOwner = 1;
constexpr uint8_t C_ucModemRegistered = 1, C_ucModemTapi = 2, C_ucModemLineOpen = 4;
constexpr uint32_t C_ulApiVersion = 0x00020000, C_ulHighVersion = 0x000A0000;
constexpr uint8_t C_ucAnswerByte = 'A';
// Line capabilities.
constexpr uint32_t C_ulBearerVoice = 1, C_ulMediaDataModem = 0x10, C_ulFeatureMakeCall = 8;
// Communication configuration flags (raw mode, flow control and line signals) and the
// modem's preferred options.
constexpr uint32_t C_ulDcbBinary = 1u << 0, C_ulDcbOutxCts = 1u << 2, C_ulDcbDtrEnable = 1u << 4,
                   C_ulDcbXonContinue = 1u << 7, C_ulDcbRtsHandshake = 2u << 12, C_ulDcbKeptAbove = ~0x7FFFu;
// The call parameters: 112 bytes, then the number (the displayable address).
constexpr uint32_t C_ulParamsSize = 112, C_ulParamMediaMode = 16;
constexpr uint32_t C_ulOptCompression = 0x1, C_ulOptHardFlow = 0x10, C_ulOptSoftFlow = 0x20, C_ulOptBlindDial = 0x200;

struct stLineDesc {
  std::string szName;
  std::string szNumber;
  bool bDataModem;
};

struct stLineCall {
  int iHandle;
  int lSocket;
  uint8_t ucState;
  bool bOutgoing;
};

struct stLineMessage {
  int iCall;
  uint8_t ucState;
  uint8_t ucPrivilege;
};

std::vector<stLineDesc> g_a_stLines;

} // namespace

struct stNetLibModem {
  // The transport's state.
  uint32_t ulNumLines = 0;
  int hLineApp = 0;
  int hLine = 0; // line index + 1
  int hCall = 0;
  PLT_stEvent *hHangUpEvent = nullptr;
  void *hInstance = nullptr;
  uint32_t ulLineRate = 0;
  uint64_t ulOwnerThread = 0;
  uint32_t bAutoAnswer = 0;
  tdfnNetLibModemStatus p_fn_vStatus = nullptr;
  int32_t lEnumLine = -1;
  uint8_t ucModemFlags = 0;
  stNetLibDriver *p_stDriver = nullptr;

  // The line service.
  std::vector<stLineDesc> a_stLines;
  std::vector<stModemDevConfig> a_stConfigs;
  int lListen = -1;
  int lDevice = -1; // the handle given out by lineGetID
  std::vector<stLineCall> a_stCalls;
  int iNextCall = 1;
  std::deque<stLineMessage> a_stMessages;
};

namespace {

stNetLibModem &fn_stModem() {
  stNetLib &st = *g_p_stNetLib;
  if (!st.p_stModem) st.p_stModem = new stNetLibModem();
  return *st.p_stModem;
}

stLineCall *fn_p_stCall(int iHandle) {
  for (stLineCall &st : fn_stModem().a_stCalls)
    if (st.iHandle == iHandle) return &st;
  return nullptr;
}

void fn_vPost(int iCall, uint8_t ucState) {
  stLineCall *p_st = fn_p_stCall(iCall);
  if (p_st) p_st->ucState = ucState;
  fn_stModem().a_stMessages.push_back({iCall, ucState, C_ucPrivilegeUnchanged});
}

void fn_vCloseSocket(int *p_l) {
  if (*p_l >= 0) close(*p_l);
  *p_l = -1;
}

// A number is a socket path of any length (platform/plat_socket.h); one refused as too long
// even so (its file's own name is too long) is said, not refused without a word.
void fn_vSayTooLong(const std::string &szNumber) {
  std::fprintf(stderr, "modem: the number %s is too long for a socket path\n", szNumber.c_str());
}

// ---- the line service (a stand-in for the telephony interface) ----

int32_t lineInitialize(int *p_hLineApp, void *hInstance, const char *szAppName, uint32_t *p_ulNumLines) {
  (void)hInstance;
  (void)szAppName;
  stNetLibModem &stM = fn_stModem();
  stM.a_stLines = g_a_stLines;
  stM.a_stConfigs.assign(stM.a_stLines.size(), stModemDevConfig{});
  for (stModemDevConfig &stC : stM.a_stConfigs) {
    stC.ulTotalSize = sizeof(stModemDevConfig);
    stC.stComm.ulBaudRate = 9600;
    stC.stComm.ulFlags = 0xFFFF; // as a provider leaves it: every flag set
    stC.stModem.ulPreferredOptions = C_ulOptCompression | C_ulOptSoftFlow | 0x100;
  }
  *p_ulNumLines = static_cast<uint32_t>(stM.a_stLines.size());
  *p_hLineApp = 1;
  return 0;
}

int32_t lineShutdown(int hLineApp) { return hLineApp ? 0 : -1; }

int32_t lineNegotiateAPIVersion(int hLineApp, uint32_t ulLine, uint32_t ulLow, uint32_t ulHigh, uint32_t *p_ulVersion) {
  if (!hLineApp || ulLine >= fn_stModem().a_stLines.size() || ulHigh < C_ulApiVersion || ulLow > C_ulApiVersion)
    return -1;
  *p_ulVersion = C_ulApiVersion;
  return 0;
}

// Capabilities: the name (may be empty), bearer and media modes, line features.
struct stLineCaps {
  uint32_t ulNeededSize;
  std::string szName;
  uint32_t ulBearerModes;
  uint32_t ulMediaModes;
  uint32_t ulFeatures;
};

int32_t lineGetDevCaps(int hLineApp, uint32_t ulLine, uint32_t ulVersion, uint32_t ulBufferSize, stLineCaps *p_st) {
  stNetLibModem &stM = fn_stModem();
  if (!hLineApp || ulLine >= stM.a_stLines.size() || ulVersion != C_ulApiVersion) return -1;
  const stLineDesc &stL = stM.a_stLines[ulLine];
  p_st->ulNeededSize = static_cast<uint32_t>(200 + stL.szName.size() + 1);
  if (p_st->ulNeededSize > ulBufferSize) {
    p_st->szName.clear();
    return 0; // the caller sees the size it needs
  }
  p_st->szName = stL.szName;
  p_st->ulBearerModes = C_ulBearerVoice;
  p_st->ulMediaModes = stL.bDataModem ? C_ulMediaDataModem : 0;
  p_st->ulFeatures = stL.bDataModem ? C_ulFeatureMakeCall : 0;
  return 0;
}

int32_t lineGetDevConfig(uint32_t ulLine, stModemDevConfig *p_st, const char *szClass) {
  stNetLibModem &stM = fn_stModem();
  if (ulLine >= stM.a_stConfigs.size() || std::strcmp(szClass, "comm/datamodem") != 0) return -1;
  *p_st = stM.a_stConfigs[ulLine];
  return 0;
}

int32_t lineSetDevConfig(uint32_t ulLine, const stModemDevConfig *p_st, uint32_t ulSize, const char *szClass) {
  stNetLibModem &stM = fn_stModem();
  if (ulLine >= stM.a_stConfigs.size() || ulSize != sizeof(stModemDevConfig) ||
      std::strcmp(szClass, "comm/datamodem") != 0)
    return -1;
  stM.a_stConfigs[ulLine] = *p_st;
  return 0;
}

int32_t lineOpen(int hLineApp, uint32_t ulLine, int *p_hLine, uint32_t ulVersion, uint32_t ulMediaModes) {
  stNetLibModem &stM = fn_stModem();
  if (!hLineApp || ulLine >= stM.a_stLines.size() || ulVersion != C_ulApiVersion ||
      !(ulMediaModes & C_ulMediaDataModem) || !stM.a_stLines[ulLine].bDataModem || stM.hLine)
    return -1;
  // The line answers on its own number.
  const std::string &szNumber = stM.a_stLines[ulLine].szNumber;
  if (szNumber.empty()) return -1;
  const int lListen = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (lListen < 0) return -1;
  unlink(szNumber.c_str());
  if (PLT_fn_iBindUnixSocket(lListen, szNumber.c_str()) != 0) {
    if (errno == ENAMETOOLONG) fn_vSayTooLong(szNumber);
    close(lListen);
    return -1;
  }
  if (listen(lListen, 4) != 0) {
    close(lListen);
    return -1;
  }
  stM.lListen = lListen;
  *p_hLine = static_cast<int>(ulLine) + 1;
  return 0;
}

int32_t lineClose(int hLine) {
  stNetLibModem &stM = fn_stModem();
  if (!hLine || hLine != stM.hLine) return -1;
  const std::string &szNumber = stM.a_stLines[static_cast<size_t>(hLine - 1)].szNumber;
  if (!szNumber.empty()) unlink(szNumber.c_str());
  fn_vCloseSocket(&stM.lListen);
  for (stLineCall &stC : stM.a_stCalls) fn_vCloseSocket(&stC.lSocket);
  stM.a_stCalls.clear();
  // The device handle given out stays with whoever holds it (port 4 closes it).
  stM.lDevice = -1;
  return 0;
}

int32_t lineSetStatusMessages(int hLine) { return hLine ? 0 : -1; }

// The device handle of the open line: a descriptor that a connected call's socket is put
// behind. Its string is binary: the handle, then the device name.
int32_t lineGetID(int hLine, std::vector<uint8_t> *p_aString, uint32_t *p_ulFormat) {
  stNetLibModem &stM = fn_stModem();
  if (!hLine || hLine != stM.hLine) return -1;
  if (stM.lDevice < 0) stM.lDevice = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (stM.lDevice < 0) return -1;
  const std::string &szName = stM.a_stLines[static_cast<size_t>(hLine - 1)].szName;
  p_aString->assign(4 + szName.size() + 1, 0);
  NetLib_fn_vWrite32(p_aString->data(), static_cast<uint32_t>(stM.lDevice));
  std::memcpy(p_aString->data() + 4, szName.c_str(), szName.size());
  *p_ulFormat = NetLib_C_ulStringFormatBinary;
  return 0;
}

int32_t lineMakeCall(int hLine, int *p_hCall, const char *szNumber, uint32_t ulCountry, const uint8_t *p_ucParams) {
  stNetLibModem &stM = fn_stModem();
  if (!hLine || hLine != stM.hLine || !szNumber || ulCountry != 0) return -1;
  // The parameters must ask for a data-modem call.
  if (p_ucParams && (NetLib_fn_ulRead32(p_ucParams + C_ulParamMediaMode) != C_ulMediaDataModem ||
                     NetLib_fn_ulRead32(p_ucParams) < C_ulParamsSize))
    return -1;
  if (szNumber[0] == '\0') return -1;
  const int lSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (lSocket < 0) return -1;
  const bool bRinging = PLT_fn_iConnectUnixSocket(lSocket, szNumber) == 0 || errno == EINPROGRESS || errno == EAGAIN;
  if (!bRinging && errno == ENAMETOOLONG) {
    fn_vSayTooLong(szNumber);
    close(lSocket);
    return -1;
  }
  const int iCall = stM.iNextCall++;
  stM.a_stCalls.push_back({iCall, lSocket, eCallIdle, true});
  *p_hCall = iCall;
  fn_vPost(iCall, eCallDialling);
  if (!bRinging) {
    // Nobody answers on that number: the call ends at once.
    fn_vPost(iCall, eCallDisconnected);
    fn_vPost(iCall, eCallIdle);
  } else {
    fn_vPost(iCall, eCallProceeding);
  }
  return iCall;
}

int32_t lineAnswer(int hCall) {
  stLineCall *p_st = fn_p_stCall(hCall);
  if (!p_st || p_st->bOutgoing || p_st->ucState != eCallOffering) return -1;
  const uint8_t uc = C_ucAnswerByte;
  if (send(p_st->lSocket, &uc, 1, MSG_NOSIGNAL) != 1) return -1;
  fn_vPost(hCall, eCallConnected);
  return hCall;
}

int32_t lineDrop(int hCall) {
  stLineCall *p_st = fn_p_stCall(hCall);
  if (!p_st) return -1;
  if (p_st->lSocket >= 0) shutdown(p_st->lSocket, SHUT_RDWR);
  fn_vPost(hCall, eCallIdle);
  return hCall; // answered later by the idle call state
}

int32_t lineDeallocateCall(int hCall) {
  stNetLibModem &stM = fn_stModem();
  for (size_t i = 0; i < stM.a_stCalls.size(); ++i)
    if (stM.a_stCalls[i].iHandle == hCall) {
      fn_vCloseSocket(&stM.a_stCalls[i].lSocket);
      stM.a_stCalls.erase(stM.a_stCalls.begin() + static_cast<long>(i));
      return 0;
    }
  return -1;
}

// Places a connected call's socket behind the line's device handle.
void fn_vConnectDevice(const stLineCall &stC) {
  stNetLibModem &stM = fn_stModem();
  if (stM.lDevice >= 0 && stC.lSocket >= 0) dup3(stC.lSocket, stM.lDevice, O_CLOEXEC);
}

void fn_vLineCallback(int hCall, uint8_t ucState, uint8_t ucPrivilege);

// The line service's own work, then its queued messages to the callback.
void fn_vServiceLine() {
  stNetLibModem &stM = fn_stModem();
  if (stM.lListen >= 0) {
    for (;;) {
      const int lSocket = accept4(stM.lListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (lSocket < 0) break;
      const int iCall = stM.iNextCall++;
      stM.a_stCalls.push_back({iCall, lSocket, eCallIdle, false});
      stM.a_stMessages.push_back({iCall, eCallOffering, C_ucPrivilegeOwner});
      stM.a_stCalls.back().ucState = eCallOffering;
    }
  }
  for (size_t i = 0; i < stM.a_stCalls.size(); ++i) {
    stLineCall &stC = stM.a_stCalls[i];
    if (stC.lSocket < 0) continue;
    if (stC.bOutgoing && stC.ucState == eCallProceeding) {
      uint8_t uc = 0;
      const ssize_t l = recv(stC.lSocket, &uc, 1, 0);
      if (l == 1 && uc == C_ucAnswerByte) {
        fn_vConnectDevice(stC);
        fn_vPost(stC.iHandle, eCallConnected);
      } else if (l == 0 || (l < 0 && errno != EAGAIN && errno != ENOTCONN)) {
        fn_vPost(stC.iHandle, eCallDisconnected);
        fn_vPost(stC.iHandle, eCallIdle);
      }
    } else if (stC.ucState == eCallConnected) {
      // The far end hung up: its socket reports the hang-up without anything being read.
      pollfd stFd{stC.lSocket, POLLRDHUP, 0};
      const stSerialPort *p_stPort = NetLib_fn_p_stSerialPort(NetLib_C_uwModemPort);
      if ((poll(&stFd, 1, 0) > 0 && (stFd.revents & (POLLRDHUP | POLLHUP | POLLERR))) ||
          (p_stPort && p_stPort->ucLost)) {
        fn_vPost(stC.iHandle, eCallDisconnected);
        fn_vPost(stC.iHandle, eCallIdle);
      }
    }
  }
  while (!stM.a_stMessages.empty()) {
    const stLineMessage stMsg = stM.a_stMessages.front();
    stM.a_stMessages.pop_front();
    fn_vLineCallback(stMsg.iCall, stMsg.ucState, stMsg.ucPrivilege);
  }
}

int32_t fn_lModemPollProc() {
  if (g_p_stNetLib->p_stModem) fn_vServiceLine();
  return 0;
}

// ---- the transport ----

// Closing port 4 closes the device handle the line gave out.
void fn_vClosePort4() {
  if (NetLib_fn_ucRemoveSerialPort(NetLib_C_uwModemPort) == 0) fn_stModem().lDevice = -1;
}

void fn_vStartLink() {
  stSerialPort *p_stPort = NetLib_fn_p_stSerialPort(NetLib_C_uwModemPort);
  if (!p_stPort || p_stPort->hComm < 0) return;
  // Input and output queues, time-outs and the purge have no counterpart on a socket.
  stNetLibModem &stM = fn_stModem();
  const uint8_t ucStatus =
      NetLib_fn_ucStartSerialLink(NetLib_C_uwModemPort, 20, 1000, 20, 100, stM.ulLineRate ? stM.ulLineRate : 57600);
  if (ucStatus != 0) {
    p_stPort->ucSendState = 5;
    stM.lDevice = -1; // the port closed it
  }
}

void fn_vReleaseCall(int hCall) {
  stNetLibModem &stM = fn_stModem();
  if (hCall != stM.hCall) {
    lineDeallocateCall(hCall);
    return;
  }
  fn_vClosePort4();
  if (lineDeallocateCall(hCall) == 0) {
    stM.hCall = 0;
    if (stM.hHangUpEvent) PLT_fn_vSetEvent(stM.hHangUpEvent);
  }
}

void fn_vLineCallback(int hCall, uint8_t ucState, uint8_t ucPrivilege) {
  if (ucPrivilege != C_ucPrivilegeUnchanged && ucPrivilege != C_ucPrivilegeOwner) return;
  stNetLibModem &stM = fn_stModem();
  if (ucState >= sizeof C_a_ucStatusOf) return;
  if (stM.p_fn_vStatus) stM.p_fn_vStatus(C_a_ucStatusOf[ucState], ucState == eCallDisconnected ? 1 : 0);
  switch (ucState) {
  case eCallIdle: fn_vReleaseCall(hCall); break;
  case eCallOffering:
    if (!stM.hCall && stM.bAutoAnswer && lineAnswer(hCall) >= 0) {
      stM.hCall = hCall;
      const stLineCall *p_st = fn_p_stCall(hCall);
      if (p_st) fn_vConnectDevice(*p_st);
    } else {
      lineDrop(hCall);
    }
    break;
  case eCallConnected:
    if (hCall == stM.hCall) fn_vStartLink();
    break;
  case eCallDisconnected: fn_vClosePort4(); break;
  default: break;
  }
}

bool fn_bDataModemLine(uint32_t ulLine, uint32_t *p_ulVersion, std::string *p_szName) {
  stNetLibModem &stM = fn_stModem();
  if (lineNegotiateAPIVersion(stM.hLineApp, ulLine, 0, C_ulHighVersion, p_ulVersion) != 0) return false;
  stLineCaps stCaps{};
  uint32_t ulSize = 240;
  if (lineGetDevCaps(stM.hLineApp, ulLine, *p_ulVersion, ulSize, &stCaps) != 0) return false;
  if (stCaps.ulNeededSize > ulSize) {
    ulSize = stCaps.ulNeededSize;
    if (lineGetDevCaps(stM.hLineApp, ulLine, *p_ulVersion, ulSize, &stCaps) != 0) return false;
  }
  if (p_szName) *p_szName = stCaps.szName;
  return (stCaps.ulBearerModes & C_ulBearerVoice) && (stCaps.ulMediaModes & C_ulMediaDataModem) &&
         (stCaps.ulFeatures & C_ulFeatureMakeCall);
}

uint16_t fn_uwModemPort(bool bBroadcast) {
  if (!g_p_stNetLib->p_stSerial) return NetLib_C_uwNoPort;
  const stSerialPort *p_st = NetLib_fn_p_stSerialPort(NetLib_C_uwModemPort);
  const uint8_t ucNeed = NetLib_C_ucPortOpen | NetLib_C_ucPortModem | NetLib_C_ucPortAttached |
                         (bBroadcast ? NetLib_C_ucPortBroadcast : 0);
  return (p_st->ucFlags & ucNeed) == ucNeed ? NetLib_C_uwModemPort : NetLib_C_uwNoPort;
}

} // namespace

// ---- settings ----

void NetLib_fn_vAddModemLine(const char *szName, const char *szNumber, uint8_t ucDataModem) {
  g_a_stLines.push_back({szName ? szName : "", szNumber ? szNumber : "", ucDataModem != 0});
}

void NetLib_fn_vClearModemLines() { g_a_stLines.clear(); }

void NetLib_fn_vPumpModemLine() {
  if (g_p_stNetLib->p_stModem) fn_vServiceLine();
}

// ---- interfaces ----

uint8_t NetLib_fn_ucInitModemTapi() {
  stNetLibModem &stM = fn_stModem();
  stM.hLine = stM.hCall = 0;
  stM.lEnumLine = -1;
  stM.p_fn_vStatus = nullptr;
  stM.hHangUpEvent = nullptr;
  if (lineInitialize(&stM.hLineApp, stM.hInstance, "NetLib", &stM.ulNumLines) != 0) return 72;
  stM.ucModemFlags |= C_ucModemTapi;
  return 0;
}

uint8_t NetLib_fn_ucRegisterModemDriver(void *hInstance, uint32_t ulLineRate) {
  stNetLibDriver *p_stDriver = NetLib_fn_p_stAddDriver();
  if (!p_stDriver) return NetLib_C_ucLinkNoMemory;
  stNetLibModem &stM = fn_stModem();
  stM.hInstance = hInstance;
  stM.ulLineRate = ulLineRate;
  stM.ucModemFlags = 0;
  const uint8_t ucStatus = NetLib_fn_ucInitModemTapi();
  if (ucStatus != 0) {
    NetLib_fn_vSetDefaultDriver(p_stDriver);
    return ucStatus;
  }
  stM.ulOwnerThread = PLT_fn_ullCurrentThreadId();
  p_stDriver->ucKind = eNetLibDriverModem;
  p_stDriver->p_fn_uwFirstPort = NetLib_fn_uwModemFirstPort;
  p_stDriver->p_fn_uwNextPort = NetLib_fn_uwModemNextPort;
  p_stDriver->p_fn_uwFirstBroadcastPort = NetLib_fn_uwModemFirstBroadcastPort;
  p_stDriver->p_fn_uwNextBroadcastPort = NetLib_fn_uwModemNextBroadcastPort;
  p_stDriver->p_fn_ucReceive = NetLib_fn_ucReceiveSerial;
  p_stDriver->p_fn_ucSend = NetLib_fn_ucSendSerial;
  p_stDriver->p_fn_ucPortStatus = NetLib_fn_ucSerialPortStatus;
  p_stDriver->p_fn_ucClosePort = nullptr;
  p_stDriver->p_fn_vIdle = nullptr;
  p_stDriver->p_fn_vCloseAll = NetLib_fn_vCloseModem;
  p_stDriver->p_fn_ucOpenRoute = nullptr;
  p_stDriver->ucAddressable = 0;
  stM.ucModemFlags |= C_ucModemRegistered;
  // The line service's messages reach the callback from the game thread's poll.
  NetLib_fn_ucAddPollProc(fn_lModemPollProc);
  return 0;
}

uint8_t NetLib_fn_ucGetModemName(uint8_t ucFirst, int32_t *p_lLine, char *szBuffer, uint32_t ulSize) {
  stNetLibModem &stM = fn_stModem();
  if (!(stM.ucModemFlags & C_ucModemRegistered)) return NetLib_C_ucDriverNotInitialised;
  if (szBuffer && ulSize) std::memset(szBuffer, 0, ulSize);
  *p_lLine = -1;
  const uint32_t ulStart = ucFirst || stM.lEnumLine < 0 ? 0 : static_cast<uint32_t>(stM.lEnumLine) + 1;
  for (uint32_t ulLine = ulStart; ulLine < stM.ulNumLines; ++ulLine) {
    uint32_t ulVersion = 0;
    std::string szName;
    if (!fn_bDataModemLine(ulLine, &ulVersion, &szName)) continue;
    *p_lLine = static_cast<int32_t>(ulLine);
    stM.lEnumLine = *p_lLine;
    if (szName.empty()) szName = "Unknown";
    if (szBuffer && ulSize) std::memcpy(szBuffer, szName.c_str(), std::min<size_t>(szName.size(), ulSize - 1));
    return 0;
  }
  stM.lEnumLine = -1;
  return 0;
}

uint8_t NetLib_fn_ucOpenModem(int32_t lLine) {
  stNetLibModem &stM = fn_stModem();
  uint32_t ulVersion = 0;
  if (lLine < 0 || static_cast<uint32_t>(lLine) >= stM.ulNumLines ||
      !fn_bDataModemLine(static_cast<uint32_t>(lLine), &ulVersion, nullptr))
    return NetLib_C_ucLinkBadName;
  const uint32_t ulLine = static_cast<uint32_t>(lLine);
  stM.bAutoAnswer = 0;
  stModemDevConfig stConfig{};
  if (lineGetDevConfig(ulLine, &stConfig, "comm/datamodem") != 0) return NetLib_C_ucLinkBadName;
  stConfig.stComm.ulBaudRate = stM.ulLineRate;
  stConfig.stComm.ucByteSize = 8;
  stConfig.stComm.ucParity = 0;
  stConfig.stComm.ucStopBits = 0;
  stConfig.stComm.ulFlags = (stConfig.stComm.ulFlags & (C_ulDcbXonContinue | C_ulDcbKeptAbove)) | C_ulDcbBinary |
                            C_ulDcbOutxCts | C_ulDcbDtrEnable | C_ulDcbRtsHandshake;
  stConfig.stModem.ulCallSetupFailTimer = 35;
  stConfig.stModem.ulInactivityTimeout = 0xFFFFFFFF;
  stConfig.stModem.ulSpeakerVolume = 1;
  stConfig.stModem.ulSpeakerMode = 3;
  stConfig.stModem.ulPreferredOptions =
      (stConfig.stModem.ulPreferredOptions & ~(C_ulOptCompression | C_ulOptSoftFlow)) | C_ulOptHardFlow |
      C_ulOptBlindDial;
  if (lineSetDevConfig(ulLine, &stConfig, sizeof stConfig, "comm/datamodem") != 0) return NetLib_C_ucLinkBadName;
  int hLine = 0;
  if (lineOpen(stM.hLineApp, ulLine, &hLine, ulVersion, C_ulMediaDataModem) != 0) return NetLib_C_ucLinkBadName;
  stM.hLine = hLine;
  auto fn_ucFail = [&](uint8_t ucStatus) {
    lineClose(stM.hLine);
    stM.hLine = 0;
    return ucStatus;
  };
  if (lineSetStatusMessages(stM.hLine) != 0) return fn_ucFail(NetLib_C_ucLinkBadName);
  std::vector<uint8_t> aString;
  uint32_t ulFormat = 0;
  if (lineGetID(stM.hLine, &aString, &ulFormat) != 0 || ulFormat != NetLib_C_ulStringFormatBinary || aString.size() < 4)
    return fn_ucFail(NetLib_C_ucLinkBadName);
  stSerialPort *p_stPort = NetLib_fn_p_stSerialPort(NetLib_C_uwModemPort);
  if (!p_stPort->csIo) return fn_ucFail(NetLib_C_ucDriverNotInitialised); // the serial transport is not registered
  if (p_stPort->hComm >= 0) return fn_ucFail(53);
  p_stPort->hComm = static_cast<int>(NetLib_fn_ulRead32(aString.data()));
  p_stPort->ucFlags &= static_cast<uint8_t>(~0x3C);
  p_stPort->ucFlags |= NetLib_C_ucPortBroadcast | NetLib_C_ucPortOpen | NetLib_C_ucPortModem;
  p_stPort->ucSendState = 0;
  p_stPort->ucLineState = 0;
  stM.ucModemFlags |= C_ucModemLineOpen;
  return 0;
}

uint8_t NetLib_fn_ucDialModem(const char *szNumber) {
  stNetLibModem &stM = fn_stModem();
  // The call parameters: bearer voice, data-modem media, the number as the displayable
  // address; kept only while the call is made.
  if (!szNumber) return NetLib_C_ucLinkFailure;
  const size_t ulNumber = std::strlen(szNumber) + 1;
  std::vector<uint8_t> aParams(C_ulParamsSize + ulNumber, 0);
  uint8_t *p = aParams.data();
  NetLib_fn_vWrite32(p + 0, static_cast<uint32_t>(aParams.size())); // total size
  NetLib_fn_vWrite32(p + 4, 1);                                     // bearer mode voice
  // 8 and 12: lowest and highest rate 0.
  NetLib_fn_vWrite32(p + C_ulParamMediaMode, C_ulMediaDataModem); // media mode data modem
  NetLib_fn_vWrite32(p + 20, 2);                                  // call-parameter flag idle
  NetLib_fn_vWrite32(p + 24, 1);                                  // address mode: by identifier
  NetLib_fn_vWrite32(p + 28, 0);                                  // identifier 0
  // 32-47 dial parameters, 48-55 originating address: none.
  NetLib_fn_vWrite32(p + 56, static_cast<uint32_t>(ulNumber)); // displayable address: size with the zero
  NetLib_fn_vWrite32(p + 60, C_ulParamsSize);                  // and offset
  std::memcpy(p + C_ulParamsSize, szNumber, ulNumber);
  int hCall = 0;
  if (!stM.hLine || lineMakeCall(stM.hLine, &hCall, szNumber, 0, p) < 0) return NetLib_C_ucLinkFailure;
  stM.hCall = hCall;
  return 0;
}

void NetLib_fn_vSetAutoAnswer(uint32_t ulOn) { fn_stModem().bAutoAnswer = ulOn & 0xFF; }

uint8_t NetLib_fn_ucHangUpModem() {
  stNetLibModem &stM = fn_stModem();
  fn_vClosePort4();
  if (stM.hCall) {
    stM.hHangUpEvent = PLT_fn_p_stCreateEvent(nullptr, true, false);
    const int32_t lRequest = lineDrop(stM.hCall);
    if (lRequest < 0) {
      PLT_fn_vDestroyEvent(stM.hHangUpEvent);
      stM.hHangUpEvent = nullptr;
      return 0;
    }
    if (lRequest > 0) {
      // On the registering thread the line's messages are delivered while waiting, since
      // the idle call that signals the event comes through them.
      const uint32_t ulStart = PLT_fn_ulGetMilliseconds();
      const bool bOwner = PLT_fn_ullCurrentThreadId() == stM.ulOwnerThread;
      while (PLT_fn_ulGetMilliseconds() - ulStart < 3000) {
        if (bOwner) fn_vServiceLine();
        if (PLT_fn_ulWaitEvent(stM.hHangUpEvent, bOwner ? 50 : 3000) == PLT_C_ulWaitObject0) break;
        if (!bOwner) break;
      }
    }
    PLT_fn_vDestroyEvent(stM.hHangUpEvent);
    stM.hHangUpEvent = nullptr;
  }
  if (stM.hLine) {
    if (lineClose(stM.hLine) != 0) return 0;
    stM.hLine = 0;
    stM.ucModemFlags &= static_cast<uint8_t>(~C_ucModemLineOpen);
  }
  NetLib_fn_vResetSerialEvents(NetLib_C_uwModemPort);
  return 0;
}

void NetLib_fn_vSetModemCallback(tdfnNetLibModemStatus p_fn) {
  fn_stModem().p_fn_vStatus = p_fn;
  if (p_fn) p_fn(0, 0);
}

uint16_t NetLib_fn_uwModemFirstPort() { return fn_uwModemPort(false); }
uint16_t NetLib_fn_uwModemNextPort(uint16_t uwPort) {
  return uwPort < NetLib_C_uwModemPort ? fn_uwModemPort(false) : NetLib_C_uwNoPort;
}
uint16_t NetLib_fn_uwModemFirstBroadcastPort() { return fn_uwModemPort(true); }
uint16_t NetLib_fn_uwModemNextBroadcastPort(uint16_t uwPort) {
  return uwPort < NetLib_C_uwModemPort ? fn_uwModemPort(true) : NetLib_C_uwNoPort;
}

void NetLib_fn_vCloseModem(stNetLibDriver *p_stDriver) {
  (void)p_stDriver;
  if (!g_p_stNetLib->p_stModem) return;
  stNetLibModem &stM = *g_p_stNetLib->p_stModem;
  stSerialPort *p_stPort = g_p_stNetLib->p_stSerial ? NetLib_fn_p_stSerialPort(NetLib_C_uwModemPort) : nullptr;
  if (p_stPort && (p_stPort->ucFlags & NetLib_C_ucPortOpen) && (p_stPort->ucFlags & NetLib_C_ucPortModem) &&
      p_stPort->hComm >= 0)
    NetLib_fn_ucHangUpModem();
  if (p_stPort && (p_stPort->ucFlags & NetLib_C_ucPortModem)) NetLib_fn_vReleaseSerialRecord(NetLib_C_uwModemPort);
  if (stM.hLine && lineClose(stM.hLine) == 0) stM.hLine = 0;
  if (stM.hLineApp && lineShutdown(stM.hLineApp) == 0) stM.hLineApp = 0;
}

void NetLib_fn_vFreeModemState() {
  stNetLib &st = *g_p_stNetLib;
  if (!st.p_stModem) return;
  stNetLibModem &stM = *st.p_stModem;
  if (stM.hLine) lineClose(stM.hLine);
  for (stLineCall &stC : stM.a_stCalls) fn_vCloseSocket(&stC.lSocket);
  if (stM.hHangUpEvent) PLT_fn_vDestroyEvent(stM.hHangUpEvent);
  delete st.p_stModem;
  st.p_stModem = nullptr;
}
