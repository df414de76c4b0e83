// Two library instances in one process, each with a serial port on one end of the
// `nullmodem` cable (a line of 57,600 baud that may lose, damage or double bytes).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/netlib/netlib.h"
#include "net/netlib/netlib_serial.h"
#include "net/netlib/netlib_state.h"
#include "tools/writers/netlib_packet_writer.h"

namespace {

using tdClock = std::chrono::steady_clock;

// The cable: a nullmodem process started by the test.
struct stCable {
  pid_t iPid = -1;
  FILE *p_stOut = nullptr;
  std::string szA, szB;
  bool fn_bStart(const std::vector<std::string> &a_szOptions) {
    const char *szTmp = std::getenv("TMPDIR");
    const std::string szDir = szTmp ? szTmp : "/tmp";
    szA = szDir + "/cable-a-" + std::to_string(getpid());
    szB = szDir + "/cable-b-" + std::to_string(getpid());
    int a_iPipe[2];
    if (pipe(a_iPipe) != 0) return false;
    iPid = fork();
    if (iPid == 0) {
      dup2(a_iPipe[1], 1);
      close(a_iPipe[0]);
      close(a_iPipe[1]);
      std::vector<std::string> a_sz = {ZARN_BIN_DIR "/nullmodem", szA, szB};
      a_sz.insert(a_sz.end(), a_szOptions.begin(), a_szOptions.end());
      std::vector<char *> a_p;
      for (std::string &sz : a_sz) a_p.push_back(sz.data());
      a_p.push_back(nullptr);
      execv(a_p[0], a_p.data());
      _exit(127);
    }
    close(a_iPipe[1]);
    p_stOut = fdopen(a_iPipe[0], "r");
    char szLine[512] = {};
    return p_stOut && std::fgets(szLine, sizeof szLine, p_stOut) && std::strncmp(szLine, "ready ", 6) == 0;
  }
  // The next line the cable prints ("unplugged").
  std::string fn_szLine() {
    char szLine[512] = {};
    return std::fgets(szLine, sizeof szLine, p_stOut) ? szLine : "";
  }
  void fn_vStop() {
    if (iPid > 0) {
      kill(iPid, SIGTERM);
      int iStatus = 0;
      waitpid(iPid, &iStatus, 0);
    }
    iPid = -1;
    if (p_stOut) std::fclose(p_stOut);
    p_stOut = nullptr;
  }
};

class SerialCableTest : public ::testing::Test {
protected:
  stNetLib *A = nullptr, *B = nullptr;
  stCable stC;
  void TearDown() override {
    for (stNetLib *p : {A, B})
      if (p) NetLib_fn_vDestroyInstance(p);
    NetLib_fn_vSelect(nullptr);
    stC.fn_vStop();
  }
  void fn_vStart(const std::vector<std::string> &a_szOptions) {
    ASSERT_TRUE(stC.fn_bStart(a_szOptions));
    A = NetLib_fn_p_stCreateInstance();
    B = NetLib_fn_p_stCreateInstance();
    for (auto [p, sz] : {std::pair{A, stC.szA}, std::pair{B, stC.szB}}) {
      NetLib_fn_vSelect(p);
      ASSERT_EQ(NetLib_fn_ucInit(1 << 22, 0, 0), NetLib_C_ucOk);
      NetLib_fn_vSetSerialDevice(0, sz.c_str());
      NetLib_fn_ucRegisterSerialDriver(57600);
      ASSERT_EQ(NetLib_fn_ucAddSerialPort("COM1"), 0);
    }
  }
  static tdaWrtBytes fn_aPacket(uint32_t ulNumber, uint16_t uwLength) {
    stWrtNetPacket stP;
    stP.ucSource = 4;
    stP.a_ucData.resize(std::max<uint16_t>(uwLength, 4));
    for (size_t i = 0; i < stP.a_ucData.size(); ++i) stP.a_ucData[i] = static_cast<uint8_t>(ulNumber * 7 + i);
    NetLib_fn_vWrite32(stP.a_ucData.data(), ulNumber);
    return WRT_fn_aNetPacket(stP);
  }
  // Sends the packets each way through port 0 and collects what arrives, until all has
  // come or no packet has come for ulStallSeconds (a loaded machine slows the line's two
  // programs down, so the wait goes by progress, within an overall limit below the test's).
  // With bUntilLast, it also ends once the last packet to B has come (those missing then
  // are lost for good).
  void fn_vExchange(const std::vector<tdaWrtBytes> &aAB, const std::vector<tdaWrtBytes> &aBA,
                    std::vector<tdaWrtBytes> *p_aAtB, std::vector<tdaWrtBytes> *p_aAtA, uint32_t ulStallSeconds,
                    bool bUntilLast = false) {
    size_t a_ulNext[2] = {0, 0};
    const std::vector<tdaWrtBytes> *a_pOut[2] = {&aAB, &aBA};
    std::vector<tdaWrtBytes> *a_pIn[2] = {p_aAtA, p_aAtB};
    stNetLib *a_p[2] = {A, B};
    const auto stLimit = tdClock::now() + std::chrono::seconds(400);
    auto stStall = tdClock::now() + std::chrono::seconds(ulStallSeconds);
    size_t ulArrived = 0;
    while ((p_aAtB->size() < aAB.size() || p_aAtA->size() < aBA.size()) && tdClock::now() < stStall &&
           tdClock::now() < stLimit && !(bUntilLast && !p_aAtB->empty() && p_aAtB->back() == aAB.back())) {
      if (p_aAtA->size() + p_aAtB->size() != ulArrived) {
        ulArrived = p_aAtA->size() + p_aAtB->size();
        stStall = tdClock::now() + std::chrono::seconds(ulStallSeconds);
      }
      for (int i = 0; i < 2; ++i) {
        NetLib_fn_vSelect(a_p[i]);
        const std::vector<tdaWrtBytes> &aOut = *a_pOut[i];
        while (a_ulNext[i] < aOut.size()) {
          auto *p = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(aOut[a_ulNext[i]].size()));
          std::memcpy(p, aOut[a_ulNext[i]].data(), aOut[a_ulNext[i]].size());
          if (NetLib_fn_ucSendSerial(0, p) != 0) {
            NetLib_fn_vFree(p);
            break;
          }
          ++a_ulNext[i];
        }
        uint16_t uwPort = 0;
        uint8_t *p = nullptr;
        while (NetLib_fn_ucReceiveSerial(&uwPort, &p) == 0) {
          a_pIn[i]->emplace_back(p, p + NetLib_fn_ulPacketSize(p));
          NetLib_fn_vFree(p);
        }
      }
      usleep(1000);
    }
  }
  static testing::AssertionResult fn_bSame(const std::vector<tdaWrtBytes> &aGot,
                                           const std::vector<tdaWrtBytes> &aWant) {
    for (size_t i = 0; i < std::min(aGot.size(), aWant.size()); ++i)
      if (aGot[i] != aWant[i]) return testing::AssertionFailure() << "packet " << i << " differs";
    if (aGot.size() != aWant.size())
      return testing::AssertionFailure() << aGot.size() << " packets, " << aWant.size() << " expected";
    return testing::AssertionSuccess();
  }
};

TEST_F(SerialCableTest, PacketsCrossACableThatDamagesBytesOnceAndInOrder) {
  // One damaged byte always changes a frame's sum: every packet comes, once and in order.
  // (Two in one frame may cancel out: at this rate about one frame in a million.)
  fn_vStart({"--baud", "57600", "--corrupt", "0.001", "--seed", "7"});
  std::vector<tdaWrtBytes> aAB, aBA, aAtB, aAtA;
  for (uint32_t i = 0; i < 400; ++i) aAB.push_back(fn_aPacket(i, static_cast<uint16_t>(i % 97)));
  for (uint32_t i = 0; i < 150; ++i) aBA.push_back(fn_aPacket(5000 + i, 20));
  fn_vExchange(aAB, aBA, &aAtB, &aAtA, 30);
  EXPECT_TRUE(fn_bSame(aAtB, aAB));
  EXPECT_TRUE(fn_bSame(aAtA, aBA));
  for (stNetLib *p : {A, B}) {
    NetLib_fn_vSelect(p);
    EXPECT_FALSE(NetLib_fn_bSerialLinkLost(0));
    EXPECT_EQ(NetLib_fn_ucSerialPortStatus(0), 0);
  }
}

TEST_F(SerialCableTest, ACableThatLosesAndDoublesBytesNeverHandsUpADamagedPacket) {
  // A byte lost or doubled can leave a frame's sum unchanged; the packet that holds it is
  // dropped. What arrives is whole, in order and never twice. (Two faults in one frame can
  // cancel out in both its sum and its packet's, which are plain sums: with 0.3 % of each
  // fault and half the packets, one run in about 170 handed up such a packet. Pairs go with
  // the square of the rate: at 0.1 % they are nine times rarer a frame.)
  fn_vStart({"--baud", "57600", "--drop", "0.001", "--duplicate", "0.001", "--corrupt", "0.001", "--seed", "11"});
  std::vector<tdaWrtBytes> aAB, aBA, aAtB, aAtA;
  for (uint32_t i = 0; i < 600; ++i) aAB.push_back(fn_aPacket(i, static_cast<uint16_t>(i % 97)));
  fn_vExchange(aAB, aBA, &aAtB, &aAtA, 30, true);
  // Each packet that came is one that was sent, later than the one before it; a failure
  // tells a damaged packet (its bytes shown) from one that came twice or out of order.
  size_t ulNext = 0;
  for (size_t i = 0; i < aAtB.size(); ++i) {
    const auto p_a = std::find(aAB.begin(), aAB.end(), aAtB[i]);
    std::string sBytes;
    for (uint8_t uc : aAtB[i]) sBytes += " " + std::to_string(uc);
    ASSERT_NE(p_a, aAB.end()) << "packet " << i << " that came was never sent (damaged):" << sBytes;
    const size_t ulSent = static_cast<size_t>(p_a - aAB.begin());
    ASSERT_GE(ulSent, ulNext) << "packet " << ulSent << " came twice or out of order (as packet " << i << ")";
    ulNext = ulSent + 1;
  }
  EXPECT_GE(aAtB.size(), aAB.size() * 9 / 10);
}

TEST_F(SerialCableTest, ACableCarryingCarsBothWaysKeepsMostOfItsSpeed) {
  // Both programs offer a 254-byte packet (a message of 11 cars) every 51 ms, as a race
  // does, and take what has come every 20 ms; a packet that the port's ring refuses is
  // given up (the race builds a fresh one). The line carries about 17 of these a second
  // each way (12 to 14 while each frame was built a frame ahead of its place on the line);
  // with the window's frames repeated before their acknowledgements could be back, it
  // carried about 3.
  fn_vStart({"--baud", "57600"});
  const auto stStart = tdClock::now();
  auto fn_ulMs = [&] {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(tdClock::now() - stStart).count());
  };
  stNetLib *a_p[2] = {A, B};
  uint32_t a_ulLastSend[2] = {0, 0}, a_ulGot[2] = {0, 0};
  while (fn_ulMs() < 20000) {
    for (int i = 0; i < 2; ++i) {
      NetLib_fn_vSelect(a_p[i]);
      if (fn_ulMs() - a_ulLastSend[i] > 50) {
        const tdaWrtBytes a = fn_aPacket(fn_ulMs(), 242);
        auto *p = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(a.size()));
        std::memcpy(p, a.data(), a.size());
        if (NetLib_fn_ucSendSerial(0, p) == 0) a_ulLastSend[i] = fn_ulMs();
        else NetLib_fn_vFree(p);
      }
      uint16_t uwPort = 0;
      uint8_t *p = nullptr;
      while (NetLib_fn_ucReceiveSerial(&uwPort, &p) == 0) {
        EXPECT_EQ(NetLib_fn_ulPacketSize(p), 254u);
        NetLib_fn_vFree(p);
        ++a_ulGot[i];
      }
    }
    usleep(20000);
  }
  RecordProperty("packets_at_a", std::to_string(a_ulGot[0]));
  RecordProperty("packets_at_b", std::to_string(a_ulGot[1]));
  EXPECT_GE(a_ulGot[0], 150u);
  EXPECT_GE(a_ulGot[1], 150u);
}

TEST_F(SerialCableTest, AfterBothProgramsStoppedReadingForSecondsTheCableCarriesEverythingBothWays) {
  // A race's start: the two programs trade many small packets (the clock probes and their
  // answers), one sends the start date, and then neither reads nor sends for seconds (each
  // waits for the date) while its port's thread goes on alone; then both send car messages
  // as fast as the line takes them. What was on its way during the wait arrives, and
  // everything sent after it too, once and in order.
  fn_vStart({"--baud", "57600"});
  std::vector<tdaWrtBytes> aAB, aBA, aAtB, aAtA;
  for (uint32_t i = 0; i < 40; ++i) aAB.push_back(fn_aPacket(i, 14));
  for (uint32_t i = 0; i < 40; ++i) aBA.push_back(fn_aPacket(100 + i, 14));
  fn_vExchange(aAB, aBA, &aAtB, &aAtA, 30);
  ASSERT_TRUE(fn_bSame(aAtB, aAB));
  ASSERT_TRUE(fn_bSame(aAtA, aBA));
  // A sends the start date and the first cars of the race, more than B's port keeps for it
  // while B does not read: the frames B refuses wait in A's window.
  NetLib_fn_vSelect(A);
  const std::vector<tdaWrtBytes> aBeforeWait = {fn_aPacket(7777, 4), fn_aPacket(7778, 242), fn_aPacket(7779, 242)};
  size_t ulOffered = 0;
  for (const auto stEnd = tdClock::now() + std::chrono::seconds(30);
       ulOffered < aBeforeWait.size() && tdClock::now() < stEnd;) {
    auto *p = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(aBeforeWait[ulOffered].size()));
    std::memcpy(p, aBeforeWait[ulOffered].data(), aBeforeWait[ulOffered].size());
    if (NetLib_fn_ucSendSerial(0, p) == 0) {
      ++ulOffered;
    } else {
      NetLib_fn_vFree(p);
      usleep(1000);
    }
  }
  ASSERT_EQ(ulOffered, aBeforeWait.size());
  sleep(6);
  // What was sent before the wait is there for B once it reads again.
  NetLib_fn_vSelect(B);
  std::vector<tdaWrtBytes> aAtBAfterWait;
  for (const auto stEnd = tdClock::now() + std::chrono::seconds(30);
       aAtBAfterWait.size() < aBeforeWait.size() && tdClock::now() < stEnd;) {
    uint16_t uwPort = 0;
    uint8_t *p = nullptr;
    if (NetLib_fn_ucReceiveSerial(&uwPort, &p) == 0) {
      aAtBAfterWait.emplace_back(p, p + NetLib_fn_ulPacketSize(p));
      NetLib_fn_vFree(p);
    } else {
      usleep(1000);
    }
  }
  ASSERT_TRUE(fn_bSame(aAtBAfterWait, aBeforeWait));
  std::vector<tdaWrtBytes> aCarsAB, aCarsBA, aCarsAtB, aCarsAtA;
  for (uint32_t i = 0; i < 60; ++i) aCarsAB.push_back(fn_aPacket(1000 + i, 242));
  for (uint32_t i = 0; i < 60; ++i) aCarsBA.push_back(fn_aPacket(2000 + i, 242));
  fn_vExchange(aCarsAB, aCarsBA, &aCarsAtB, &aCarsAtA, 30);
  EXPECT_TRUE(fn_bSame(aCarsAtB, aCarsAB));
  EXPECT_TRUE(fn_bSame(aCarsAtA, aCarsBA));
  for (stNetLib *p_st : {A, B}) {
    NetLib_fn_vSelect(p_st);
    EXPECT_FALSE(NetLib_fn_bSerialLinkLost(0));
  }
}

TEST_F(SerialCableTest, APeerThatLeavesIsSeenAndARestartedPeerIsResynchronised) {
  fn_vStart({"--baud", "57600"});
  std::vector<tdaWrtBytes> aAB, aAtB, aAtA;
  for (uint32_t i = 0; i < 50; ++i) aAB.push_back(fn_aPacket(i, 30));
  fn_vExchange(aAB, {}, &aAtB, &aAtA, 30);
  ASSERT_TRUE(fn_bSame(aAtB, aAB));
  // B closes its port (its program ends): the cable is pulled out, A's line hangs up.
  NetLib_fn_vSelect(B);
  EXPECT_EQ(NetLib_fn_ucRemoveSerialPort(0), 0);
  EXPECT_EQ(stC.fn_szLine(), "unplugged\n");
  NetLib_fn_vSelect(A);
  const auto stEnd = tdClock::now() + std::chrono::seconds(5);
  while (!NetLib_fn_bSerialLinkLost(0) && tdClock::now() < stEnd) usleep(5000);
  EXPECT_TRUE(NetLib_fn_bSerialLinkLost(0));
  EXPECT_EQ(NetLib_fn_ucSerialPortStatus(0), 33);
  // Both open their ports again; the numberings start again on both sides.
  EXPECT_EQ(NetLib_fn_ucRemoveSerialPort(0), 0);
  EXPECT_EQ(NetLib_fn_ucAddSerialPort("COM1"), 0);
  NetLib_fn_vSelect(B);
  EXPECT_EQ(NetLib_fn_ucAddSerialPort("COM1"), 0);
  std::vector<tdaWrtBytes> aAB2, aBA2, aAtB2, aAtA2;
  for (uint32_t i = 0; i < 50; ++i) aAB2.push_back(fn_aPacket(100 + i, 40));
  for (uint32_t i = 0; i < 50; ++i) aBA2.push_back(fn_aPacket(200 + i, 10));
  fn_vExchange(aAB2, aBA2, &aAtB2, &aAtA2, 30);
  EXPECT_TRUE(fn_bSame(aAtB2, aAB2));
  EXPECT_TRUE(fn_bSame(aAtA2, aBA2));
}

TEST_F(SerialCableTest, APeerRestartedBehindACableThatStaysPluggedIsResynchronisedByTheReset) {
  // A plain three-wire cable: the survivor's line never hangs up and its numbering goes on,
  // so only the restarted side's reset brings the two numberings together again.
  fn_vStart({"--baud", "57600", "--unplug", "one"});
  std::vector<tdaWrtBytes> aAB, aBA, aAtB, aAtA;
  for (uint32_t i = 0; i < 60; ++i) aAB.push_back(fn_aPacket(i, 30));
  for (uint32_t i = 0; i < 60; ++i) aBA.push_back(fn_aPacket(300 + i, 30));
  fn_vExchange(aAB, aBA, &aAtB, &aAtA, 30);
  ASSERT_TRUE(fn_bSame(aAtB, aAB));
  ASSERT_TRUE(fn_bSame(aAtA, aBA));
  // Every frame of both sides acknowledged, so nothing of the first exchange is repeated.
  for (stNetLib *p : {A, B}) {
    NetLib_fn_vSelect(p);
    const auto stEnd = tdClock::now() + std::chrono::seconds(10);
    while (NetLib_fn_ulCountUnacked(&NetLib_fn_p_stSerialPort(0)->stSendWindow) > 0 && tdClock::now() < stEnd)
      usleep(5000);
    ASSERT_EQ(NetLib_fn_ulCountUnacked(&NetLib_fn_p_stSerialPort(0)->stSendWindow), 0u);
  }
  NetLib_fn_vSelect(A);
  const uint8_t ucSeqA = NetLib_fn_p_stSerialPort(0)->ucNextSeq;
  const uint32_t ulServedA = NetLib_fn_p_stSerialPort(0)->ulServedNonce;
  EXPECT_GT(ucSeqA, 60); // 60 packets of 42 bytes: 84 frames
  // B's program ends and starts again: its port closes and opens anew.
  NetLib_fn_vSelect(B);
  EXPECT_EQ(NetLib_fn_ucRemoveSerialPort(0), 0);
  EXPECT_EQ(stC.fn_szLine(), "unplugged\n");
  EXPECT_EQ(NetLib_fn_ucAddSerialPort("COM1"), 0);
  std::vector<tdaWrtBytes> aAB2, aBA2, aAtB2, aAtA2;
  for (uint32_t i = 0; i < 50; ++i) aAB2.push_back(fn_aPacket(1000 + i, 40));
  for (uint32_t i = 0; i < 50; ++i) aBA2.push_back(fn_aPacket(2000 + i, 10));
  fn_vExchange(aAB2, aBA2, &aAtB2, &aAtA2, 30);
  EXPECT_TRUE(fn_bSame(aAtB2, aAB2));
  EXPECT_TRUE(fn_bSame(aAtA2, aBA2));
  // A kept its port all along: it never saw its line lost, and served B's new reset.
  NetLib_fn_vSelect(A);
  EXPECT_FALSE(NetLib_fn_bSerialLinkLost(0));
  EXPECT_NE(NetLib_fn_p_stSerialPort(0)->ulServedNonce, ulServedA);
}

} // namespace
