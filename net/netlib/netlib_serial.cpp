// The serial link transport (driver kind 0): five port records (COM1 to COM5, the fifth
// shared with the modem), each a device opened raw at the driver's line rate, and one I/O
// thread per library instance that moves frames between the devices and the protocol
// structures. The thread waits with poll() on a control event, each attached port's read
// and write events and its device; the game thread writes packets into a port's output
// ring and reads them back, reassembled, from its reorder list.
//
// Linux stands in for the communication devices: a device is a file descriptor opened
// non-blocking (a terminal, a pseudo-terminal, or for the modem a connected socket), a
// read or write that cannot finish at once is "pending" and the thread waits for the
// descriptor, and the read and write events are eventfds.
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/netlib/netlib_serial.h"
#include "net/netlib/netlib_sockets.h"
#include "net/netlib/netlib_state.h"
#include "platform/plat_clock.h"

namespace {

constexpr uint32_t C_ulNbWaitHandles = 11;
constexpr uint8_t C_ucKindRead = 1, C_ucKindWrite = 0;
constexpr uint8_t C_ucDriverRegistered = 1, C_ucDriverPortOpened = 4;
constexpr uint32_t C_ulWaitMs = 100;

struct stSerialWaitHandle {
  stSerialFdEvent *p_stEvent;
  uint16_t uwPort;
  uint8_t ucKind;
};

} // namespace

struct stSerialIoThread {
  stSerialWaitHandle a_stHandles[C_ulNbWaitHandles];
  stSerialFdEvent stControl;
  PLT_stEvent *hAck = nullptr;
  PLT_stThread *hThread = nullptr;
  uint32_t ulNbHandles = 0;
  uint64_t ullThreadId = 0;
  uint32_t ulLineRate = 0;
  std::atomic<bool> bStop{false};
  std::atomic<bool> bEnded{false};
};

struct stNetLibSerial {
  stSerialPort a_stPorts[NetLib_C_uwNbSerialPorts];
  stSerialIoThread stThread;
  uint32_t ulLineRate = 57600;
  uint8_t ucDriverFlags = 0;
  std::string a_szDevices[NetLib_C_uwNbSerialPorts] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3", ""};
};

namespace {

// ---- event descriptors ----

// Manual reset (a read takes every signal), or counting: each read takes one signal, so
// that the control event's "pause" and "go on" are never taken as one.
void fn_vCreateFdEvent(stSerialFdEvent *p_st, bool bCounting = false) {
  if (p_st->lFd < 0) p_st->lFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC | (bCounting ? EFD_SEMAPHORE : 0));
}
void fn_vCloseFdEvent(stSerialFdEvent *p_st) {
  if (p_st->lFd >= 0) close(p_st->lFd);
  p_st->lFd = -1;
}
bool fn_bSignalFdEvent(stSerialFdEvent *p_st) {
  if (p_st->lFd < 0) return false;
  const uint64_t ull = 1;
  return write(p_st->lFd, &ull, sizeof ull) == sizeof ull;
}
void fn_vResetFdEvent(stSerialFdEvent *p_st) {
  uint64_t ull;
  if (p_st->lFd >= 0) (void)!read(p_st->lFd, &ull, sizeof ull);
}

struct stLock {
  PLT_stMutex *p_st;
  explicit stLock(PLT_stMutex *p) : p_st(p) {
    if (p_st) PLT_fn_vLockMutex(p_st);
  }
  ~stLock() {
    if (p_st) PLT_fn_vUnlockMutex(p_st);
  }
  stLock(const stLock &) = delete;
  stLock &operator=(const stLock &) = delete;
};

stNetLibSerial &fn_stSerial() {
  stNetLib &st = *g_p_stNetLib;
  if (!st.p_stSerial) {
    st.p_stSerial = new stNetLibSerial();
    for (stSerialPort &stP : st.p_stSerial->a_stPorts) {
      std::memset(static_cast<void *>(&stP), 0, sizeof stP);
      stP.hComm = -1;
      stP.ucLineState = 3;
      stP.stReadEvent.lFd = stP.stWriteEvent.lFd = -1;
      stP.ulOutFrameDone = NetLib_C_ulFrameSize;
    }
  }
  return *st.p_stSerial;
}

bool fn_bOpen(const stSerialPort &stP) { return stP.ucFlags & NetLib_C_ucPortOpen; }
bool fn_bAttached(const stSerialPort &stP) { return stP.ucFlags & NetLib_C_ucPortAttached; }

// "COM" and a digit 1 to 5: the port index, or -1.
int fn_iPortFromName(const char *szName) {
  if (!szName || std::strncmp(szName, "COM", 3) != 0) return -1;
  if (szName[3] < '1' || szName[3] > '5' || szName[4] != 0) return -1;
  return szName[3] - '1';
}

uint32_t fn_ulNonce() {
  static std::atomic<uint32_t> s_ulCounter{0};
  uint32_t ul = PLT_fn_ulGetMilliseconds() * 2654435761u;
  ul ^= static_cast<uint32_t>(getpid()) << 12;
  ul ^= ++s_ulCounter * 40503u;
  return ul ? ul : 1;
}

speed_t fn_ulBaud(uint32_t ulRate) {
  switch (ulRate) {
  case 1200: return B1200;
  case 2400: return B2400;
  case 4800: return B4800;
  case 9600: return B9600;
  case 19200: return B19200;
  case 38400: return B38400;
  case 57600: return B57600;
  case 115200: return B115200;
  default: return B0;
  }
}

uint64_t fn_ullNowUs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void fn_vMarkLost(stSerialPort *p_stPort) {
  p_stPort->ucLost = 1;
  p_stPort->ucFlags &= static_cast<uint8_t>(~(NetLib_C_ucPortReadPending | NetLib_C_ucPortWritePending));
}

// ---- the I/O thread ----

// A resend is due (under csIo): the port is open and attached, no write is pending, and a
// sent frame (or the reset request) waits longer than the time-out.
bool fn_bResendDue(stSerialPort *p_stPort, uint32_t ulNow) {
  stLock stL(p_stPort->csIo);
  if (!fn_bOpen(*p_stPort) || !fn_bAttached(*p_stPort) || p_stPort->ucLost ||
      (p_stPort->ucFlags & NetLib_C_ucPortWritePending))
    return false;
  const stSerialWindow &stW = p_stPort->stSendWindow;
  if (p_stPort->ulResetNonce && NetLib_fn_bBefore(p_stPort->ulResetSent + stW.ulTimeout, ulNow)) return true;
  for (uint32_t i = 0; i < stW.ulCount; ++i)
    if (stW.a_stSlots[i].ucState == NetLib_C_ucSlotSent &&
        NetLib_fn_bBefore(stW.a_stSlots[i].ulTime + stW.ulTimeout, ulNow))
      return true;
  return false;
}

void fn_vSignalDueResends(stNetLibSerial *p_stS, int iSkip) {
  const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
  for (uint16_t i = 0; i < NetLib_C_uwNbSerialPorts; ++i) {
    if (static_cast<int>(i) == iSkip) continue;
    stSerialPort &stP = p_stS->a_stPorts[i];
    if (fn_bResendDue(&stP, ulNow)) fn_bSignalFdEvent(&stP.stWriteEvent);
  }
}

// Waits on the control descriptor without limit.
bool fn_bWaitControl(stSerialIoThread *p_stT) {
  pollfd stFd{p_stT->stControl.lFd, POLLIN, 0};
  for (;;) {
    const int i = poll(&stFd, 1, -1);
    if (i > 0) {
      fn_vResetFdEvent(&p_stT->stControl);
      return true;
    }
    if (i < 0 && errno != EINTR) return false;
  }
}

void NetLib_fn_vSerialIoThread(void *p_vArg) {
  stNetLibSerial *p_stS = static_cast<stNetLibSerial *>(p_vArg);
  stSerialIoThread &stT = p_stS->stThread;
  std::vector<pollfd> a_stFds;
  std::vector<int> a_iPortOfDevice;
  for (;;) {
    // The wait list changes only while this thread waits in the pause below.
    a_stFds.clear();
    a_iPortOfDevice.clear();
    // Ports waiting for their device queue to run low are tried again when it will have
    // (the queue drains at the line's speed; no descriptor tells when).
    bool a_bQueueWait[NetLib_C_uwNbSerialPorts] = {};
    int lQueueWaitMs = static_cast<int>(C_ulWaitMs);
    a_stFds.push_back({stT.stControl.lFd, POLLIN, 0});
    for (uint32_t i = 1; i < stT.ulNbHandles; ++i) a_stFds.push_back({stT.a_stHandles[i].p_stEvent->lFd, POLLIN, 0});
    const size_t ulFirstDevice = a_stFds.size();
    for (uint32_t i = 1; i < stT.ulNbHandles; ++i) {
      if (stT.a_stHandles[i].ucKind != C_ucKindRead) continue;
      const uint16_t uwPort = stT.a_stHandles[i].uwPort;
      stSerialPort &stP = p_stS->a_stPorts[uwPort];
      short sEvents = 0;
      {
        stLock stL(stP.csIo);
        if (!stP.ucLost && stP.hComm >= 0) {
          if (stP.ucFlags & NetLib_C_ucPortReadPending) sEvents |= POLLIN;
          if (stP.ucFlags & NetLib_C_ucPortWritePending) sEvents |= POLLOUT;
          else if (stP.ucQueueWait) {
            a_bQueueWait[uwPort] = true;
            const uint64_t ullUs = NetLib_fn_ullSerialQueueWaitUs(stP.ullQueueEmptyUs, fn_ullNowUs(), stP.ulRate);
            lQueueWaitMs = std::min(lQueueWaitMs, static_cast<int>((ullUs + 999) / 1000));
          }
        }
      }
      a_stFds.push_back({sEvents ? stP.hComm : -1, sEvents, 0});
      a_iPortOfDevice.push_back(uwPort);
    }
    const int iReady = poll(a_stFds.data(), a_stFds.size(), lQueueWaitMs);
    if (iReady < 0) {
      if (errno == EINTR) continue;
      // The wait failed: every port's link is lost and the thread alone ends.
      for (uint32_t i = 1; i < stT.ulNbHandles; ++i) {
        stSerialPort &stP = p_stS->a_stPorts[stT.a_stHandles[i].uwPort];
        stLock stL(stP.csIo);
        fn_vMarkLost(&stP);
      }
      stT.bEnded = true;
      PLT_fn_vSetEvent(stT.hAck);
      return;
    }
    for (uint16_t i = 0; i < NetLib_C_uwNbSerialPorts; ++i)
      if (a_bQueueWait[i]) NetLib_fn_vSerialSendStep(&p_stS->a_stPorts[i]);
    if (iReady == 0) {
      fn_vSignalDueResends(p_stS, -1);
      continue;
    }
    if (a_stFds[0].revents) {
      fn_vResetFdEvent(&stT.stControl);
      if (stT.bStop) break;
      PLT_fn_vSetEvent(stT.hAck);
      if (!fn_bWaitControl(&stT) || stT.bStop) break;
      continue;
    }
    bool a_bRead[NetLib_C_uwNbSerialPorts] = {}, a_bWrite[NetLib_C_uwNbSerialPorts] = {};
    for (uint32_t i = 1; i < stT.ulNbHandles; ++i) {
      if (!a_stFds[i].revents) continue;
      const stSerialWaitHandle &stH = stT.a_stHandles[i];
      (stH.ucKind == C_ucKindRead ? a_bRead : a_bWrite)[stH.uwPort] = true;
    }
    for (size_t i = 0; i < a_iPortOfDevice.size(); ++i) {
      const short sGot = a_stFds[ulFirstDevice + i].revents;
      if (sGot & (POLLIN | POLLHUP | POLLERR)) a_bRead[a_iPortOfDevice[i]] = true;
      if (sGot & (POLLOUT | POLLERR)) a_bWrite[a_iPortOfDevice[i]] = true;
    }
    for (uint16_t i = 0; i < NetLib_C_uwNbSerialPorts; ++i) {
      stSerialPort &stP = p_stS->a_stPorts[i];
      if (a_bRead[i]) NetLib_fn_vSerialReceiveStep(&stP);
      if (a_bWrite[i]) NetLib_fn_vSerialSendStep(&stP);
    }
    fn_vSignalDueResends(p_stS, -1);
  }
  stT.bEnded = true;
}

void NetLib_fn_vStartSerialThread(stNetLibSerial *p_stS) {
  stSerialIoThread &stT = p_stS->stThread;
  fn_vCreateFdEvent(&stT.stControl, true);
  stT.hAck = PLT_fn_p_stCreateEvent(nullptr, false, false);
  if (stT.stControl.lFd < 0 || !stT.hAck) {
    std::fprintf(stderr, "The serial link's I/O thread cannot be started.\n");
    std::exit(1);
  }
  stT.a_stHandles[0] = {&stT.stControl, 0xFFFF, 0};
  stT.ulNbHandles = 1;
  stT.bStop = false;
  stT.bEnded = false;
  stT.ulLineRate = p_stS->ulLineRate;
  // The thread runs at normal priority: it only waits and moves a few frames.
  stT.hThread = PLT_fn_p_stCreateThread(NetLib_fn_vSerialIoThread, p_stS, 0, PLT_ePriorityNormal, "serial-io");
  if (!stT.hThread) {
    std::fprintf(stderr, "The serial link's I/O thread cannot be started.\n");
    std::exit(1);
  }
}

// The caller's half of the pause handshake: the thread acknowledges and waits.
void fn_vPause(stSerialIoThread *p_stT) {
  fn_bSignalFdEvent(&p_stT->stControl);
  while (!p_stT->bEnded && PLT_fn_ulWaitEvent(p_stT->hAck, C_ulWaitMs) != PLT_C_ulWaitObject0) {}
}

void fn_vResume(stSerialIoThread *p_stT) { fn_bSignalFdEvent(&p_stT->stControl); }

void fn_vStopThread(stNetLibSerial *p_stS) {
  stSerialIoThread &stT = p_stS->stThread;
  if (!stT.hThread) return;
  stT.bStop = true;
  fn_bSignalFdEvent(&stT.stControl);
  PLT_fn_bJoinThread(stT.hThread, PLT_C_ulInfinite);
  PLT_fn_vDestroyThread(stT.hThread);
  stT.hThread = nullptr;
  fn_vCloseFdEvent(&stT.stControl);
  PLT_fn_vDestroyEvent(stT.hAck);
  stT.hAck = nullptr;
  stT.ulNbHandles = 0;
}

void fn_vReleasePortResources(stSerialPort *p_stPort) {
  if (p_stPort->hComm >= 0) close(p_stPort->hComm);
  p_stPort->hComm = -1;
  if (p_stPort->csOutRing) PLT_fn_vDestroyMutex(p_stPort->csOutRing);
  if (p_stPort->csReceiveList) PLT_fn_vDestroyMutex(p_stPort->csReceiveList);
  p_stPort->csOutRing = p_stPort->csReceiveList = nullptr;
  if (p_stPort->hRingDrained) PLT_fn_vDestroyEvent(p_stPort->hRingDrained);
  if (p_stPort->hAllAcked) PLT_fn_vDestroyEvent(p_stPort->hAllAcked);
  p_stPort->hRingDrained = p_stPort->hAllAcked = nullptr;
  NetLib_fn_vFree(p_stPort->p_ucStageBuffer);
  p_stPort->p_ucStageBuffer = nullptr;
  NetLib_fn_vFreeSerialLink(p_stPort);
}

uint16_t fn_uwScan(uint16_t uwFrom, bool bBroadcast) {
  if (!g_p_stNetLib->p_stSerial) return NetLib_C_uwNoPort;
  const stNetLibSerial &stS = *g_p_stNetLib->p_stSerial;
  for (uint16_t i = uwFrom; i < NetLib_C_uwNbSerialPorts; ++i) {
    const stSerialPort &stP = stS.a_stPorts[i];
    if (!fn_bOpen(stP) || (stP.ucFlags & NetLib_C_ucPortModem)) continue;
    if (bBroadcast && !(stP.ucFlags & NetLib_C_ucPortBroadcast)) continue;
    return i;
  }
  return NetLib_C_uwNoPort;
}

} // namespace

// ---- set-up and teardown ----

void NetLib_fn_vSetSerialDevice(uint16_t uwIndex, const char *szPath) {
  if (uwIndex >= NetLib_C_uwNbSerialPorts) return;
  fn_stSerial().a_szDevices[uwIndex] = szPath ? szPath : "";
}

void NetLib_fn_ucRegisterSerialDriver(uint32_t ulLineRate) {
  stNetLibDriver *p_stDriver = NetLib_fn_p_stAddDriver();
  if (!p_stDriver) return;
  p_stDriver->ucKind = eNetLibDriverSerial;
  p_stDriver->p_fn_uwFirstPort = NetLib_fn_uwSerialFirstPort;
  p_stDriver->p_fn_uwNextPort = NetLib_fn_uwSerialNextPort;
  p_stDriver->p_fn_uwFirstBroadcastPort = NetLib_fn_uwSerialFirstBroadcastPort;
  p_stDriver->p_fn_uwNextBroadcastPort = NetLib_fn_uwSerialNextBroadcastPort;
  p_stDriver->p_fn_ucReceive = NetLib_fn_ucReceiveSerial;
  p_stDriver->p_fn_ucSend = NetLib_fn_ucSendSerial;
  p_stDriver->p_fn_ucPortStatus = NetLib_fn_ucSerialPortStatus;
  p_stDriver->p_fn_ucClosePort = nullptr;
  p_stDriver->p_fn_vIdle = nullptr;
  p_stDriver->p_fn_vCloseAll = NetLib_fn_vCloseSerialPorts;
  p_stDriver->p_fn_ucOpenRoute = nullptr;
  p_stDriver->ucAddressable = 0;
  stNetLibSerial &stS = fn_stSerial();
  stS.ulLineRate = ulLineRate;
  for (stSerialPort &stP : stS.a_stPorts) {
    if (fn_bOpen(stP)) continue; // a second registration leaves open ports alone
    stP.hComm = -1;
    stP.ucFlags = 0;
    stP.ucLineState = 3;
    fn_vCreateFdEvent(&stP.stReadEvent);
    fn_vCreateFdEvent(&stP.stWriteEvent);
    fn_vResetFdEvent(&stP.stReadEvent);
    fn_vResetFdEvent(&stP.stWriteEvent);
    if (!stP.csIo) stP.csIo = PLT_fn_p_stCreateMutex(nullptr);
  }
  stS.ucDriverFlags |= C_ucDriverRegistered;
}

uint8_t NetLib_fn_ucConfigureSerialPort(uint16_t uwIndex) {
  if (uwIndex >= NetLib_C_uwNbSerialPorts) return NetLib_C_ucLinkBadPort;
  stNetLibSerial &stS = fn_stSerial();
  stSerialPort &stP = stS.a_stPorts[uwIndex];
  termios stDcb{};
  const speed_t ulBaud = fn_ulBaud(stS.ulLineRate);
  if (stP.hComm < 0 || ulBaud == B0 || tcgetattr(stP.hComm, &stDcb) != 0) {
    stP.ucLineState = 3;
    return 33;
  }
  cfmakeraw(&stDcb);
  stDcb.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  stDcb.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS;
  stDcb.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
  // One byte at least: a read of a descriptor without data then says "would block", and a
  // read that answers 0 bytes means the line hung up.
  stDcb.c_cc[VMIN] = 1;
  stDcb.c_cc[VTIME] = 0;
  cfsetispeed(&stDcb, ulBaud);
  cfsetospeed(&stDcb, ulBaud);
  if (tcsetattr(stP.hComm, TCSANOW, &stDcb) != 0) {
    stP.ucLineState = 3;
    return 33;
  }
  stP.stDcb = stDcb;
  stP.ucLineState = 0;
  return 0;
}

uint8_t NetLib_fn_ucAddSerialPort(const char *szName) {
  const int iPort = fn_iPortFromName(szName);
  if (iPort < 0) return NetLib_C_ucLinkBadPort;
  stNetLibSerial &stS = fn_stSerial();
  if (!(stS.ucDriverFlags & C_ucDriverRegistered)) return NetLib_C_ucDriverNotInitialised;
  stSerialPort &stP = stS.a_stPorts[iPort];
  // Mend: a port already open (by a cable link or the modem) is not opened over itself.
  if (fn_bOpen(stP) || stP.hComm >= 0) return 53;
  stP.ucFlags &= static_cast<uint8_t>(~NetLib_C_ucPortOpen);
  const std::string &szPath = stS.a_szDevices[iPort];
  if (!szPath.empty()) stP.hComm = open(szPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (stP.hComm < 0) return 53;
  // Exclusive use: a device another process (or port) holds is not free.
  if (flock(stP.hComm, LOCK_EX | LOCK_NB) != 0) {
    close(stP.hComm);
    stP.hComm = -1;
    return 53;
  }
  ioctl(stP.hComm, TIOCEXCL);
  stP.ucFlags |= NetLib_C_ucPortBroadcast;
  stP.ucFlags &= static_cast<uint8_t>(~NetLib_C_ucPortModem);
  termios stProps{};
  if (tcgetattr(stP.hComm, &stProps) != 0 || NetLib_fn_ucConfigureSerialPort(static_cast<uint16_t>(iPort)) != 0 ||
      tcflush(stP.hComm, TCIOFLUSH) != 0) {
    close(stP.hComm);
    stP.hComm = -1;
    return 54;
  }
  return NetLib_fn_ucStartSerialLink(static_cast<uint16_t>(iPort), 4, NetLib_fn_ulSerialResendTimeout(stS.ulLineRate),
                                     4, 11, stS.ulLineRate);
}

uint8_t NetLib_fn_ucStartSerialLink(uint16_t uwIndex, uint32_t ulWindow, uint32_t ulTimeout, uint32_t ulAcks,
                                    uint32_t ulReorder, uint32_t ulRate) {
  if (uwIndex >= NetLib_C_uwNbSerialPorts) return NetLib_C_ucLinkBadPort;
  stNetLibSerial &stS = fn_stSerial();
  stSerialPort &stP = stS.a_stPorts[uwIndex];
  const int iPort = uwIndex;
  stP.ulRate = ulRate;
  stP.ullQueueEmptyUs = 0;
  if (!NetLib_fn_bInitSerialLink(&stP, ulWindow, ulTimeout, ulAcks, ulReorder)) {
    fn_vReleasePortResources(&stP);
    stP.ucSendState = 5;
    return NetLib_C_ucLinkNoMemory;
  }
  stP.hRingDrained = PLT_fn_p_stCreateEvent(nullptr, false, true);
  stP.hAllAcked = PLT_fn_p_stCreateEvent(nullptr, false, true);
  stP.csOutRing = PLT_fn_p_stCreateMutex(nullptr);
  stP.csReceiveList = PLT_fn_p_stCreateMutex(nullptr);
  stP.ucFlags &=
      static_cast<uint8_t>(~(NetLib_C_ucPortReadPending | NetLib_C_ucPortWritePending | NetLib_C_ucPortOpen));
  stP.ucFlags |= NetLib_C_ucPortOpen;
  stP.ulStagedBytes = 0;
  stP.p_ucStageBuffer = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(NetLib_C_ulStageSize));
  if (!stP.p_ucStageBuffer) {
    fn_vReleasePortResources(&stP);
    stP.ucFlags &= static_cast<uint8_t>(~NetLib_C_ucPortOpen);
    stP.ucSendState = 5;
    return NetLib_C_ucLinkNoMemory;
  }
  stP.p_stRebuilding = stP.p_ucRebuildPos = nullptr;
  stP.ulMissingBytes = stP.ulDiscardBytes = 0;
  // The link restarts on both sides whenever a port opens.
  NetLib_fn_vStartSerialReset(&stP, fn_ulNonce());
  NetLib_fn_vAttachSerialPort(static_cast<uint16_t>(iPort));
  if (!fn_bSignalFdEvent(&stP.stReadEvent)) {
    NetLib_fn_vDetachSerialPort(static_cast<uint16_t>(iPort));
    fn_vReleasePortResources(&stP);
    stP.ucFlags &= static_cast<uint8_t>(~NetLib_C_ucPortOpen);
    stP.ucSendState = 5;
    return 54;
  }
  fn_bSignalFdEvent(&stP.stWriteEvent);
  stP.ucSendState = 0;
  stS.ucDriverFlags |= C_ucDriverPortOpened;
  stP.ucFlags |= NetLib_C_ucPortAttached;
  return 0;
}

uint8_t NetLib_fn_ucFlushSerialPort(uint16_t uwIndex) {
  if (uwIndex >= NetLib_C_uwNbSerialPorts || !g_p_stNetLib->p_stSerial) return NetLib_C_ucLinkBadPort;
  stSerialPort &stP = g_p_stNetLib->p_stSerial->a_stPorts[uwIndex];
  if (!fn_bOpen(stP) || !fn_bAttached(stP)) return 0;
  auto fn_ulHeld = [&] {
    stLock stL(stP.csOutRing);
    return NetLib_fn_ulRingUsed(&stP.stOutRing) + stP.stOutRing.ulOverflowLength - stP.stOutRing.ulOverflowMoved;
  };
  auto fn_ulUnacked = [&] {
    stLock stL(stP.csIo);
    return stP.ucLost ? 0u : NetLib_fn_ulCountUnacked(&stP.stSendWindow);
  };
  // While progress is made the flush goes on; it ends 100 ms after progress stops.
  for (uint32_t ulHeld = fn_ulHeld(); ulHeld > 0 && !stP.ucLost;) {
    fn_bSignalFdEvent(&stP.stWriteEvent);
    const bool bCame = PLT_fn_ulWaitEvent(stP.hRingDrained, C_ulWaitMs) == PLT_C_ulWaitObject0;
    const uint32_t ulNow = fn_ulHeld();
    if (!bCame && ulNow >= ulHeld) break;
    ulHeld = ulNow;
  }
  for (uint32_t ulLeft = fn_ulUnacked(); ulLeft > 0;) {
    const bool bCame = PLT_fn_ulWaitEvent(stP.hAllAcked, C_ulWaitMs) == PLT_C_ulWaitObject0;
    const uint32_t ulNow = fn_ulUnacked();
    if (!bCame && ulNow >= ulLeft) break;
    ulLeft = ulNow;
  }
  return 0;
}

uint8_t NetLib_fn_ucRemoveSerialPort(uint16_t uwIndex) {
  if (uwIndex >= NetLib_C_uwNbSerialPorts || !g_p_stNetLib->p_stSerial) return NetLib_C_ucLinkBadPort;
  stSerialPort &stP = g_p_stNetLib->p_stSerial->a_stPorts[uwIndex];
  if (!fn_bOpen(stP)) return NetLib_C_ucLinkNotOpen;
  NetLib_fn_ucFlushSerialPort(uwIndex);
  if (fn_bAttached(stP)) {
    NetLib_fn_vDetachSerialPort(uwIndex);
    stP.ucFlags &= static_cast<uint8_t>(~NetLib_C_ucPortAttached);
  }
  fn_vReleasePortResources(&stP); // a packet still being rebuilt is dropped
  fn_vResetFdEvent(&stP.stReadEvent);
  fn_vResetFdEvent(&stP.stWriteEvent);
  stP.ucFlags &= static_cast<uint8_t>(
      ~(NetLib_C_ucPortOpen | NetLib_C_ucPortReadPending | NetLib_C_ucPortWritePending | NetLib_C_ucPortModem));
  stP.ucLost = 0;
  return 0;
}

uint8_t NetLib_fn_ucRemoveSerialPortByName(const char *szName) {
  const int iPort = fn_iPortFromName(szName);
  if (iPort < 0) return NetLib_C_ucLinkBadPort;
  return NetLib_fn_ucRemoveSerialPort(static_cast<uint16_t>(iPort));
}

uint8_t NetLib_fn_ucProbeSerialPort(const char *szName) {
  const int iPort = fn_iPortFromName(szName);
  if (iPort < 0) return NetLib_C_ucLinkBadPort;
  const std::string &szPath = fn_stSerial().a_szDevices[iPort];
  const int lFd = szPath.empty() ? -1 : open(szPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (lFd < 0) return 7;
  close(lFd);
  return 32;
}

void NetLib_fn_vResetSerialEvents(uint16_t uwIndex) {
  if (uwIndex >= NetLib_C_uwNbSerialPorts) return;
  stSerialPort &stP = fn_stSerial().a_stPorts[uwIndex];
  fn_vResetFdEvent(&stP.stReadEvent);
  fn_vResetFdEvent(&stP.stWriteEvent);
}

void NetLib_fn_vReleaseSerialRecord(uint16_t uwIndex) {
  if (uwIndex >= NetLib_C_uwNbSerialPorts || !g_p_stNetLib->p_stSerial) return;
  stSerialPort &stP = g_p_stNetLib->p_stSerial->a_stPorts[uwIndex];
  if (stP.csIo) PLT_fn_vDestroyMutex(stP.csIo);
  stP.csIo = nullptr;
  fn_vCloseFdEvent(&stP.stReadEvent);
  fn_vCloseFdEvent(&stP.stWriteEvent);
}

void NetLib_fn_vCloseSerialPorts(stNetLibDriver *p_stDriver) {
  (void)p_stDriver;
  if (!g_p_stNetLib->p_stSerial) return;
  stNetLibSerial &stS = *g_p_stNetLib->p_stSerial;
  for (uint16_t i = 0; i < NetLib_C_uwNbSerialPorts; ++i) {
    stSerialPort &stP = stS.a_stPorts[i];
    if (stP.ucFlags & NetLib_C_ucPortModem) continue;
    NetLib_fn_ucRemoveSerialPort(i);
    if (stP.csIo) PLT_fn_vDestroyMutex(stP.csIo);
    stP.csIo = nullptr;
    fn_vCloseFdEvent(&stP.stReadEvent);
    fn_vCloseFdEvent(&stP.stWriteEvent);
  }
}

void NetLib_fn_vFreeSerialState() {
  stNetLib &st = *g_p_stNetLib;
  if (!st.p_stSerial) return;
  stNetLibSerial &stS = *st.p_stSerial;
  for (uint16_t i = 0; i < NetLib_C_uwNbSerialPorts; ++i) NetLib_fn_ucRemoveSerialPort(i);
  fn_vStopThread(&stS);
  for (stSerialPort &stP : stS.a_stPorts) {
    if (stP.csIo) PLT_fn_vDestroyMutex(stP.csIo);
    fn_vCloseFdEvent(&stP.stReadEvent);
    fn_vCloseFdEvent(&stP.stWriteEvent);
  }
  delete st.p_stSerial;
  st.p_stSerial = nullptr;
}

stSerialPort *NetLib_fn_p_stSerialPort(uint16_t uwIndex) {
  if (uwIndex >= NetLib_C_uwNbSerialPorts) return nullptr;
  return &fn_stSerial().a_stPorts[uwIndex];
}

bool NetLib_fn_bSerialThreadRunning() {
  return g_p_stNetLib->p_stSerial && g_p_stNetLib->p_stSerial->stThread.hThread != nullptr;
}

bool NetLib_fn_bSerialLinkLost(uint16_t uwIndex) {
  if (uwIndex >= NetLib_C_uwNbSerialPorts || !g_p_stNetLib->p_stSerial) return false;
  return g_p_stNetLib->p_stSerial->a_stPorts[uwIndex].ucLost != 0;
}

// ---- attach and detach ----

void NetLib_fn_vAttachSerialPort(uint16_t uwIndex) {
  if (uwIndex >= NetLib_C_uwNbSerialPorts) return;
  stNetLibSerial &stS = fn_stSerial();
  stSerialIoThread &stT = stS.stThread;
  if (!stT.hThread) NetLib_fn_vStartSerialThread(&stS);
  fn_vPause(&stT);
  stSerialPort &stP = stS.a_stPorts[uwIndex];
  if (stT.ulNbHandles + 2 <= C_ulNbWaitHandles) {
    stT.a_stHandles[stT.ulNbHandles++] = {&stP.stReadEvent, uwIndex, C_ucKindRead};
    stT.a_stHandles[stT.ulNbHandles++] = {&stP.stWriteEvent, uwIndex, C_ucKindWrite};
  }
  fn_vResume(&stT);
}

void NetLib_fn_vDetachSerialPort(uint16_t uwIndex) {
  stNetLibSerial &stS = fn_stSerial();
  stSerialIoThread &stT = stS.stThread;
  if (!stT.hThread) return;
  fn_vPause(&stT);
  uint32_t ulTo = 1;
  for (uint32_t i = 1; i < stT.ulNbHandles; ++i)
    if (stT.a_stHandles[i].uwPort != uwIndex) stT.a_stHandles[ulTo++] = stT.a_stHandles[i];
  stT.ulNbHandles = ulTo;
  if (stT.ulNbHandles == 1) fn_vStopThread(&stS);
  else fn_vResume(&stT);
}

// ---- receive and send steps (I/O thread) ----

uint8_t NetLib_fn_ucReadSerialFrame(stSerialPort *p_stPort, uint8_t *p_ucFrame) {
  stLock stL(p_stPort->csIo);
  fn_vResetFdEvent(&p_stPort->stReadEvent);
  if (!fn_bOpen(*p_stPort) || p_stPort->ucLost || p_stPort->hComm < 0) return 0;
  int iQueued = 0;
  if (ioctl(p_stPort->hComm, FIONREAD, &iQueued) != 0 || iQueued < 0) iQueued = 0;
  p_stPort->ucFlags &= static_cast<uint8_t>(~NetLib_C_ucPortReadPending);
  uint8_t ucResult = 0;
  uint32_t ulAt = 0;
  const bool bFound = NetLib_fn_bFindSerialFrame(p_stPort->aucInFrames, p_stPort->ulInFrameBytes, &ulAt);
  if (ulAt) {
    p_stPort->ulInFrameBytes -= ulAt;
    std::memmove(p_stPort->aucInFrames, p_stPort->aucInFrames + ulAt, p_stPort->ulInFrameBytes);
  }
  if (bFound) {
    std::memcpy(p_ucFrame, p_stPort->aucInFrames, NetLib_C_ulFrameSize);
    p_stPort->ulInFrameBytes -= NetLib_C_ulFrameSize;
    std::memmove(p_stPort->aucInFrames, p_stPort->aucInFrames + NetLib_C_ulFrameSize, p_stPort->ulInFrameBytes);
    ucResult |= NetLib_C_ucFrameDelivered;
  }
  uint32_t ulWant;
  if (bFound)
    ulWant = p_stPort->ulInFrameBytes < NetLib_C_ulFrameSize ? NetLib_C_ulFrameSize - p_stPort->ulInFrameBytes : 0;
  else ulWant = std::clamp<uint32_t>(static_cast<uint32_t>(iQueued), 1, NetLib_C_ulFrameSize);
  if (ulWant <= static_cast<uint32_t>(iQueued)) ucResult |= NetLib_C_ucMoreWaiting;
  // The staging area holds at most two frames.
  ulWant = std::min(ulWant, NetLib_C_ulInFramesSize - p_stPort->ulInFrameBytes);
  if (ulWant == 0) {
    // Mend: a whole frame is already staged; the read event brings the thread back for it
    // (the receive step stops after five frames, and no new byte may come to wake it).
    fn_bSignalFdEvent(&p_stPort->stReadEvent);
    return ucResult;
  }
  const ssize_t lGot = read(p_stPort->hComm, p_stPort->aucInFrames + p_stPort->ulInFrameBytes, ulWant);
  if (lGot > 0) {
    p_stPort->ulInFrameBytes += static_cast<uint32_t>(lGot);
    fn_bSignalFdEvent(&p_stPort->stReadEvent);
  } else if (lGot < 0 && (errno == EAGAIN || errno == EINTR)) {
    p_stPort->ucFlags |= NetLib_C_ucPortReadPending;
  } else {
    // The device failed or its peer closed it: the link is lost (the transport goes on).
    fn_vMarkLost(p_stPort);
  }
  return ucResult;
}

void NetLib_fn_vSerialReceiveStep(stSerialPort *p_stPort) {
  stLock stL(p_stPort->csIo);
  for (int i = 0; i < 5; ++i) {
    uint8_t a_ucFrame[NetLib_C_ulFrameSize];
    const uint8_t ucResult = NetLib_fn_ucReadSerialFrame(p_stPort, a_ucFrame);
    if (ucResult & NetLib_C_ucFrameDelivered) {
      NetLib_fn_vTakeSerialFrame(p_stPort, a_ucFrame, PLT_fn_ulGetMilliseconds());
      if (!(p_stPort->ucFlags & NetLib_C_ucPortWritePending)) fn_bSignalFdEvent(&p_stPort->stWriteEvent);
    }
    if (!(ucResult & NetLib_C_ucMoreWaiting)) break;
  }
}

void NetLib_fn_vWriteSerialFrame(stSerialPort *p_stPort) {
  stLock stL(p_stPort->csIo);
  if (!fn_bOpen(*p_stPort) || p_stPort->ucLost || p_stPort->hComm < 0) {
    fn_vResetFdEvent(&p_stPort->stWriteEvent);
    return;
  }
  if (!(p_stPort->ucFlags & NetLib_C_ucPortWritePending)) p_stPort->ulOutFrameDone = 0;
  if (p_stPort->ulOutFrameDone == 0) {
    const uint64_t ullNow = fn_ullNowUs();
    const uint64_t ullRate = p_stPort->ulRate ? p_stPort->ulRate : 57600;
    p_stPort->ullQueueEmptyUs =
        std::max(ullNow, p_stPort->ullQueueEmptyUs) + NetLib_C_ulFrameSize * 10000000u / ullRate;
  }
  while (p_stPort->ulOutFrameDone < NetLib_C_ulFrameSize) {
    const ssize_t l = write(p_stPort->hComm, p_stPort->aucOutFrame + p_stPort->ulOutFrameDone,
                            NetLib_C_ulFrameSize - p_stPort->ulOutFrameDone);
    if (l > 0) {
      p_stPort->ulOutFrameDone += static_cast<uint32_t>(l);
      continue;
    }
    if (l < 0 && errno == EINTR) continue;
    if (l < 0 && errno == EAGAIN) {
      p_stPort->ucFlags |= NetLib_C_ucPortWritePending;
      return;
    }
    // Mend: a write error marks the link lost instead of ending the process.
    fn_vMarkLost(p_stPort);
    return;
  }
  p_stPort->ucFlags &= static_cast<uint8_t>(~NetLib_C_ucPortWritePending);
  fn_bSignalFdEvent(&p_stPort->stWriteEvent);
}

void NetLib_fn_vSerialSendStep(stSerialPort *p_stPort) {
  stLock stL(p_stPort->csIo);
  fn_vResetFdEvent(&p_stPort->stWriteEvent);
  if (p_stPort->ucFlags & NetLib_C_ucPortWritePending) {
    NetLib_fn_vWriteSerialFrame(p_stPort); // finishes the frame begun
    if (p_stPort->ucFlags & NetLib_C_ucPortWritePending) return;
  }
  if (!fn_bOpen(*p_stPort) || p_stPort->ucLost) return;
  // Mend: the next frame is built only when the device queue is about to run dry, and
  // goes straight in. Built as soon as the last one was written, it waited for room with
  // the acknowledgement chosen then, and then behind a whole frame in the queue: a frame
  // and its acknowledgement took about 34 ms there and back at 57,600 baud, longer than
  // the window of four frames lasts on the line (25 ms). Each side stopped for
  // acknowledgements a quarter of the time and filled the line with frames carrying only
  // an acknowledgement; a cable carrying cars both ways moved 111 data frames a second
  // each way instead of about 150 (13 messages of 11 cars a second instead of 17).
  if (NetLib_fn_ullSerialQueueWaitUs(p_stPort->ullQueueEmptyUs, fn_ullNowUs(), p_stPort->ulRate)) {
    p_stPort->ucQueueWait = 1;
    return;
  }
  p_stPort->ucQueueWait = 0;
  const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
  NetLib_fn_bFillSerialSlot(p_stPort, ulNow);
  const uint8_t ucSlot = NetLib_fn_ucNextSerialFrame(p_stPort, ulNow);
  if (ucSlot == 255) return;
  NetLib_fn_vWriteSerialFrame(p_stPort);
  if (ucSlot < 254) NetLib_fn_vMarkSerialSent(p_stPort, ucSlot, PLT_fn_ulGetMilliseconds());
}

// ---- driver operations (game thread) ----

uint16_t NetLib_fn_uwSerialFirstPort() { return fn_uwScan(0, false); }
uint16_t NetLib_fn_uwSerialNextPort(uint16_t uwPort) {
  return uwPort >= NetLib_C_uwNbSerialPorts ? NetLib_C_uwNoPort : fn_uwScan(uwPort + 1, false);
}
uint16_t NetLib_fn_uwSerialFirstBroadcastPort() { return fn_uwScan(0, true); }
uint16_t NetLib_fn_uwSerialNextBroadcastPort(uint16_t uwPort) {
  return uwPort >= NetLib_C_uwNbSerialPorts ? NetLib_C_uwNoPort : fn_uwScan(uwPort + 1, true);
}

uint8_t NetLib_fn_ucReceiveSerial(uint16_t *p_uwPort, uint8_t **p_p_ucPacket) {
  if (*p_uwPort >= NetLib_C_uwNbSerialPorts) return NetLib_C_ucLinkBadPort;
  stSerialPort &stP = fn_stSerial().a_stPorts[*p_uwPort];
  if (!fn_bOpen(stP)) return NetLib_C_ucLinkNotOpen;
  return NetLib_fn_ucReassembleSerial(&stP, p_p_ucPacket);
}

uint8_t NetLib_fn_ucSendSerial(uint16_t uwPort, uint8_t *p_ucPacket) {
  if (uwPort >= NetLib_C_uwNbSerialPorts) return NetLib_C_ucLinkBadPort;
  stSerialPort &stP = fn_stSerial().a_stPorts[uwPort];
  if (!fn_bOpen(stP)) return NetLib_C_ucLinkNotOpen;
  if (p_ucPacket) {
    // The link is lost: said as the connection-lost status; the packet stays NetLib's.
    if (stP.ucLost) return 47;
    uint8_t ucPut;
    {
      stLock stL(stP.csOutRing);
      ucPut =
          NetLib_fn_ucRingPut(&stP.stOutRing, p_ucPacket, static_cast<uint32_t>(NetLib_fn_ulPacketSize(p_ucPacket)));
    }
    if (ucPut == 2) return NetLib_C_ucLinkRefused;
    if (ucPut == 0) NetLib_fn_vFree(p_ucPacket);
    fn_bSignalFdEvent(&stP.stWriteEvent);
  }
  stP.ucSendState = 0;
  return 0;
}

uint8_t NetLib_fn_ucSerialPortStatus(uint16_t uwPort) {
  if (uwPort >= NetLib_C_uwNbSerialPorts) return NetLib_C_ucLinkBadPort;
  const stSerialPort &stP = fn_stSerial().a_stPorts[uwPort];
  if (!fn_bOpen(stP)) return NetLib_C_ucLinkNotOpen;
  return stP.ucSendState == 0 && !stP.ucLost ? 0 : 33;
}
