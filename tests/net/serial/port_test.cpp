// Serial ports on pseudo-terminals, with the I/O thread: the test holds the other end of
// the line and speaks the frame protocol by hand.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "net/netlib/netlib.h"
#include "net/netlib/netlib_serial.h"
#include "net/netlib/netlib_state.h"
#include "tools/writers/netlib_packet_writer.h"

namespace {

using tdClock = std::chrono::steady_clock;

// One pseudo-terminal: the port opens its device path; the test reads and writes the
// other side.
struct stLine {
  int lMaster = -1, lSlave = -1;
  std::string szPath;
  std::vector<uint8_t> a_ucIn;
  bool fn_bOpen() {
    char szName[256] = {};
    if (openpty(&lMaster, &lSlave, szName, nullptr, nullptr) != 0) return false;
    termios st{};
    tcgetattr(lSlave, &st);
    cfmakeraw(&st);
    tcsetattr(lSlave, TCSANOW, &st);
    // The port opens its own descriptor; the test's copy of the slave would hide a hang-up.
    close(lSlave);
    lSlave = -1;
    szPath = szName;
    fcntl(lMaster, F_SETFL, O_NONBLOCK);
    return true;
  }
  void fn_vClose() {
    if (lMaster >= 0) close(lMaster);
    lMaster = -1;
  }
  void fn_vWrite(const std::vector<uint8_t> &a) const {
    size_t ul = 0;
    while (ul < a.size()) {
      const ssize_t l = write(lMaster, a.data() + ul, a.size() - ul);
      if (l > 0) ul += static_cast<size_t>(l);
      else usleep(1000);
    }
  }
  // The next frame the port writes, within the time-out.
  bool fn_bFrame(uint8_t *p_ucFrame, uint32_t ulMs = 2000) {
    const auto stEnd = tdClock::now() + std::chrono::milliseconds(ulMs);
    for (;;) {
      uint32_t ulAt = 0;
      const bool bFound = NetLib_fn_bFindSerialFrame(a_ucIn.data(), static_cast<uint32_t>(a_ucIn.size()), &ulAt);
      a_ucIn.erase(a_ucIn.begin(), a_ucIn.begin() + ulAt);
      if (bFound) {
        std::memcpy(p_ucFrame, a_ucIn.data(), 36);
        a_ucIn.erase(a_ucIn.begin(), a_ucIn.begin() + 36);
        return true;
      }
      const auto lLeft = std::chrono::duration_cast<std::chrono::milliseconds>(stEnd - tdClock::now()).count();
      if (lLeft <= 0) return false;
      pollfd stFd{lMaster, POLLIN, 0};
      if (poll(&stFd, 1, static_cast<int>(lLeft)) <= 0) continue;
      uint8_t a[256];
      const ssize_t l = read(lMaster, a, sizeof a);
      if (l > 0) a_ucIn.insert(a_ucIn.end(), a, a + l);
    }
  }
};

std::vector<uint8_t> fn_aFrame(uint8_t ucSeq, uint8_t ucAck, const uint8_t *p_ucData = nullptr, uint8_t ucCount = 0) {
  std::vector<uint8_t> a(36);
  NetLib_fn_vBuildSerialFrame(a.data(), ucSeq, ucAck, ucCount, p_ucData);
  return a;
}

std::vector<uint8_t> fn_aConfirm(uint32_t ulNonce) {
  std::vector<uint8_t> a = fn_aFrame(255, 255);
  a[6] = NetLib_C_ucResetConfirm;
  NetLib_fn_vWrite32(a.data() + 7, ulNonce);
  NetLib_fn_vWrite16(a.data() + 1, NetLib_fn_uwSerialChecksum(a.data()));
  return a;
}

class SerialPortTest : public ::testing::Test {
protected:
  stNetLib *A = nullptr;
  stLine stLine1;
  void SetUp() override {
    A = NetLib_fn_p_stCreateInstance();
    NetLib_fn_vSelect(A);
    ASSERT_EQ(NetLib_fn_ucInit(1 << 20, 0, 0), NetLib_C_ucOk);
    ASSERT_TRUE(stLine1.fn_bOpen());
    NetLib_fn_vSetSerialDevice(0, stLine1.szPath.c_str());
    NetLib_fn_vSetSerialDevice(2, "/nonexistent/ttyS2");
  }
  void TearDown() override {
    NetLib_fn_vDestroyInstance(A);
    NetLib_fn_vSelect(nullptr);
    stLine1.fn_vClose();
  }
  static uint8_t *fn_p_ucPacket(const tdaWrtBytes &a) {
    auto *p = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(a.size()));
    std::memcpy(p, a.data(), a.size());
    return p;
  }
  static tdaWrtBytes fn_aPacket(uint16_t uwLength, uint8_t ucSeed) {
    stWrtNetPacket stP;
    stP.ucSource = 9;
    stP.a_ucData.resize(uwLength);
    for (uint16_t i = 0; i < uwLength; ++i) stP.a_ucData[i] = static_cast<uint8_t>(i * 3 + ucSeed);
    return WRT_fn_aNetPacket(stP);
  }
  // Opens COM1 and answers its reset request.
  void fn_vOpenAndConfirm() {
    NetLib_fn_ucRegisterSerialDriver(57600);
    ASSERT_EQ(NetLib_fn_ucAddSerialPort("COM1"), 0);
    uint8_t a[36];
    ASSERT_TRUE(stLine1.fn_bFrame(a));
    ASSERT_EQ(a[3], 255);
    ASSERT_EQ(a[4], 255);
    ASSERT_EQ(a[6], NetLib_C_ucResetRequest);
    stLine1.fn_vWrite(fn_aConfirm(NetLib_fn_ulRead32(a + 7)));
  }
  // Receives on port 0 until a packet comes or the time-out passes.
  static uint8_t *fn_p_ucReceive(uint32_t ulMs = 3000) {
    const auto stEnd = tdClock::now() + std::chrono::milliseconds(ulMs);
    while (tdClock::now() < stEnd) {
      uint16_t uwPort = 0;
      uint8_t *p = nullptr;
      if (NetLib_fn_ucReceiveSerial(&uwPort, &p) == 0) return p;
      usleep(2000);
    }
    return nullptr;
  }
};

TEST_F(SerialPortTest, NamesDevicesAndRegistration) {
  EXPECT_EQ(NetLib_fn_ucAddSerialPort("COM1"), NetLib_C_ucDriverNotInitialised);
  NetLib_fn_ucRegisterSerialDriver(57600);
  const struct {
    const char *szName;
    uint8_t ucAdd, ucProbe;
  } a_st[] = {{"COM9", 50, 50}, {"COM0", 50, 50}, {"LPT1", 50, 50}, {"COM12", 50, 50},
              {"COM3", 53, 7},  {"COM5", 53, 7},  {"COM1", 0, 32}};
  for (const auto &st : a_st) {
    SCOPED_TRACE(st.szName);
    EXPECT_EQ(NetLib_fn_ucProbeSerialPort(st.szName), st.ucProbe);
    EXPECT_EQ(NetLib_fn_ucAddSerialPort(st.szName), st.ucAdd);
  }
  EXPECT_EQ(NetLib_fn_uwSerialFirstPort(), 0);
  EXPECT_EQ(NetLib_fn_uwSerialNextPort(0), NetLib_C_uwNoPort);
  EXPECT_EQ(NetLib_fn_uwSerialFirstBroadcastPort(), 0);
  EXPECT_EQ(NetLib_fn_p_stSerialPort(0)->ucLineState, 0);
  EXPECT_EQ(NetLib_fn_ucSerialPortStatus(0), 0);
  EXPECT_EQ(NetLib_fn_ucSerialPortStatus(1), 49);
  EXPECT_EQ(NetLib_fn_ucSerialPortStatus(5), 50);
  EXPECT_EQ(NetLib_fn_ucAddSerialPort("COM1"), 53); // already open
  // A second library (another program) finds the device busy.
  stNetLib *B = NetLib_fn_p_stCreateInstance();
  NetLib_fn_vSelect(B);
  ASSERT_EQ(NetLib_fn_ucInit(1 << 20, 0, 0), NetLib_C_ucOk);
  NetLib_fn_vSetSerialDevice(0, stLine1.szPath.c_str());
  NetLib_fn_ucRegisterSerialDriver(57600);
  EXPECT_EQ(NetLib_fn_ucAddSerialPort("COM1"), 53);
  NetLib_fn_vDestroyInstance(B);
  NetLib_fn_vSelect(A);
}

TEST_F(SerialPortTest, OpeningAndClosingStartsAndEndsTheThread) {
  NetLib_fn_ucRegisterSerialDriver(57600);
  EXPECT_FALSE(NetLib_fn_bSerialThreadRunning());
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(NetLib_fn_ucAddSerialPort("COM1"), 0);
    EXPECT_TRUE(NetLib_fn_bSerialThreadRunning());
    EXPECT_EQ(NetLib_fn_p_stSerialPort(0)->stSendWindow.ulTimeout, 60u);
    const auto stStart = tdClock::now();
    EXPECT_EQ(NetLib_fn_ucRemoveSerialPort(0), 0); // nothing sent: the flush returns at once
    EXPECT_LT(tdClock::now() - stStart, std::chrono::milliseconds(1000));
    EXPECT_FALSE(NetLib_fn_bSerialThreadRunning());
    EXPECT_EQ(NetLib_fn_uwSerialFirstPort(), NetLib_C_uwNoPort);
  }
  EXPECT_EQ(NetLib_fn_ucRemoveSerialPort(0), 49);
  EXPECT_EQ(NetLib_fn_ucRemoveSerialPort(7), 50);
}

TEST_F(SerialPortTest, ASendWhileTheRingIsFullIsRefusedAndThePacketStaysTheCallers) {
  NetLib_fn_ucRegisterSerialDriver(57600);
  ASSERT_EQ(NetLib_fn_ucAddSerialPort("COM1"), 0);
  // The reset is not confirmed: nothing leaves the ring.
  uint8_t *p_uc1 = fn_p_ucPacket(fn_aPacket(287, 1)); // 299 bytes
  EXPECT_EQ(NetLib_fn_ucSendSerial(0, p_uc1), 0);
  uint8_t *p_uc2 = fn_p_ucPacket(fn_aPacket(10, 2));
  EXPECT_EQ(NetLib_fn_ucSendSerial(0, p_uc2), 46);
  EXPECT_EQ(NetLib_fn_uwLength(p_uc2), 10); // still whole and the caller's
  NetLib_fn_vFree(p_uc2);
  EXPECT_EQ(NetLib_fn_ucSendSerial(0, nullptr), 0);
}

TEST_F(SerialPortTest, PacketsGoOutAsFramesAndAreRepeatedUntilAcknowledged) {
  fn_vOpenAndConfirm();
  const tdaWrtBytes aP = fn_aPacket(70, 5); // 82 bytes: frames of 30, 30 and 22
  ASSERT_EQ(NetLib_fn_ucSendSerial(0, fn_p_ucPacket(aP)), 0);
  std::vector<uint8_t> aGot;
  uint8_t a[36];
  std::vector<uint32_t> a_ulSeen(3, 0);
  auto stFirst = tdClock::now();
  // Acknowledge frames 0 and 2 only after frame 1 has come twice.
  while (aGot.size() < aP.size() || a_ulSeen[1] < 2) {
    ASSERT_TRUE(stLine1.fn_bFrame(a));
    if (a[3] == 255) continue;
    ASSERT_LT(a[3], 3);
    if (a_ulSeen[a[3]]++ == 0) {
      if (a[3] == 0) stFirst = tdClock::now();
      aGot.resize(std::max<size_t>(aGot.size(), a[3] * 30u + a[5]));
      std::memcpy(aGot.data() + a[3] * 30u, a + 6, a[5]);
    }
    if (a[3] != 1) stLine1.fn_vWrite(fn_aFrame(255, a[3]));
  }
  EXPECT_EQ(aGot, aP);
  EXPECT_GE(tdClock::now() - stFirst, std::chrono::milliseconds(60)); // the resend time-out passed
  stLine1.fn_vWrite(fn_aFrame(255, 1));
  EXPECT_EQ(NetLib_fn_ucFlushSerialPort(0), 0);
  EXPECT_EQ(NetLib_fn_ulCountUnacked(&NetLib_fn_p_stSerialPort(0)->stSendWindow), 0u);
}

TEST_F(SerialPortTest, FramesFromTheLineAreReassembledAndAcknowledged) {
  fn_vOpenAndConfirm();
  const tdaWrtBytes aP1 = fn_aPacket(90, 7), aP2 = fn_aPacket(3, 8); // 117 bytes: 4 frames
  std::vector<uint8_t> aStream(aP1);
  aStream.insert(aStream.end(), aP2.begin(), aP2.end());
  // Garbage first, then frames 1, 0, 2, 3 (out of order), one of them twice.
  stLine1.fn_vWrite({0xA3, 0x10, 0x20, 0xA3, 0x00});
  std::vector<std::vector<uint8_t>> aFrames;
  for (uint8_t i = 0; i * 30u < aStream.size(); ++i)
    aFrames.push_back(fn_aFrame(i, 255, aStream.data() + i * 30,
                                static_cast<uint8_t>(std::min<size_t>(30, aStream.size() - i * 30u))));
  ASSERT_EQ(aFrames.size(), 4u);
  for (int i : {1, 0, 0, 2, 3}) stLine1.fn_vWrite(aFrames[i]);
  uint8_t *p = fn_p_ucReceive();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(tdaWrtBytes(p, p + NetLib_fn_ulPacketSize(p)), aP1);
  NetLib_fn_vFree(p);
  p = fn_p_ucReceive();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(tdaWrtBytes(p, p + NetLib_fn_ulPacketSize(p)), aP2);
  NetLib_fn_vFree(p);
  // Every frame was acknowledged.
  std::vector<bool> a_bAcked(4, false);
  uint8_t a[36];
  while (std::count(a_bAcked.begin(), a_bAcked.end(), true) < 4 && stLine1.fn_bFrame(a))
    if (a[4] < 4) a_bAcked[a[4]] = true;
  EXPECT_EQ(a_bAcked, std::vector<bool>(4, true));
}

TEST_F(SerialPortTest, APeerThatHangsUpMarksTheLinkLost) {
  fn_vOpenAndConfirm();
  EXPECT_FALSE(NetLib_fn_bSerialLinkLost(0));
  stLine1.fn_vClose();
  const auto stEnd = tdClock::now() + std::chrono::seconds(3);
  while (!NetLib_fn_bSerialLinkLost(0) && tdClock::now() < stEnd) usleep(5000);
  EXPECT_TRUE(NetLib_fn_bSerialLinkLost(0));
  EXPECT_EQ(NetLib_fn_ucSerialPortStatus(0), 33);
  uint8_t *p = fn_p_ucPacket(fn_aPacket(4, 1));
  EXPECT_EQ(NetLib_fn_ucSendSerial(0, p), 47);
  NetLib_fn_vFree(p);
  uint16_t uwPort = 0;
  EXPECT_EQ(NetLib_fn_ucReceiveSerial(&uwPort, &p), 45);
  EXPECT_EQ(NetLib_fn_ucRemoveSerialPort(0), 0); // closes without waiting on the dead line
}

TEST_F(SerialPortTest, AFrameIsBuiltWhenTheDeviceQueueTakesItAndCarriesTheAcknowledgementOwedThen) {
  // The send step driven by hand on a port without the thread: while the device queue is
  // still busy with earlier frames, nothing is built; a frame that comes in meanwhile is
  // acknowledged by the frame written once the queue is about to run dry, not by a frame
  // built before it came and left waiting.
  stSerialPort stP{};
  ASSERT_TRUE(NetLib_fn_bInitSerialLink(&stP, 4, NetLib_fn_ulSerialResendTimeout(57600), 4, 11));
  stP.hComm = open(stLine1.szPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(stP.hComm, 0);
  stP.stReadEvent.lFd = stP.stWriteEvent.lFd = -1;
  stP.ucFlags = NetLib_C_ucPortOpen;
  stP.ulRate = 57600;
  const tdaWrtBytes aP = fn_aPacket(8, 3); // 20 bytes: one frame
  uint8_t *p = fn_p_ucPacket(aP);
  ASSERT_EQ(NetLib_fn_ucRingPut(&stP.stOutRing, p, static_cast<uint32_t>(aP.size())), 0);
  NetLib_fn_vFree(p);
  auto fn_ullNowUs = [] {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(tdClock::now().time_since_epoch()).count());
  };
  // A second's worth of bytes still to go out.
  stP.ullQueueEmptyUs = fn_ullNowUs() + 1000000;
  NetLib_fn_vSerialSendStep(&stP);
  uint8_t a[36];
  EXPECT_FALSE(stLine1.fn_bFrame(a, 50));
  EXPECT_EQ(NetLib_fn_ucFindSentSlot(&stP.stSendWindow, 0), 255) << "no frame is on its way yet";
  const std::vector<uint8_t> aIn = fn_aFrame(0, 255, aP.data(), 10);
  NetLib_fn_vTakeSerialFrame(&stP, aIn.data(), 1000);
  // The queue has run dry.
  stP.ullQueueEmptyUs = 0;
  NetLib_fn_vSerialSendStep(&stP);
  ASSERT_TRUE(stLine1.fn_bFrame(a));
  EXPECT_EQ(a[3], 0); // the data frame
  EXPECT_EQ(a[4], 0); // acknowledging the frame that came while the queue was busy
  EXPECT_EQ(a[5], 20);
  EXPECT_NE(NetLib_fn_ucFindSentSlot(&stP.stSendWindow, 0), 255);
  close(stP.hComm);
  NetLib_fn_vFreeSerialLink(&stP);
}

} // namespace
