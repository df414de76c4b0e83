// The modem transport over the line service: listing lines, opening one, a call from one
// library instance to another (each on a line of its own), packets over the connected
// call on port 4, and the hang-up seen at the far end.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "net/netlib/netlib.h"
#include "net/netlib/netlib_modem.h"
#include "net/netlib/netlib_serial.h"
#include "net/netlib/netlib_sockets.h"
#include "net/netlib/netlib_state.h"
#include "tools/writers/netlib_packet_writer.h"

namespace {

using tdClock = std::chrono::steady_clock;

// Plain function callbacks carry no context, so each side records its status codes in a global
// vector of its own. Order and repeats are kept, and the tests compare whole sequences.
std::vector<uint8_t> g_a_ucCodesA, g_a_ucCodesB;
void fn_vStatusA(uint8_t ucCode, uint8_t) { g_a_ucCodesA.push_back(ucCode); }
void fn_vStatusB(uint8_t ucCode, uint8_t) { g_a_ucCodesB.push_back(ucCode); }

// Library calls act on the instance last passed to NetLib_fn_vSelect, so a test playing both ends
// of a call must select the right one before each group of calls.
class ModemTest : public ::testing::Test {
protected:
  stNetLib *A = nullptr, *B = nullptr;
  std::string szDir;
  void SetUp() override {
    g_a_ucCodesA.clear();
    g_a_ucCodesB.clear();
    // Lines are added before an instance exists and outlive a destroyed one, so they are cleared
    // here and in TearDown to keep one test's lines out of the next test's listing.
    NetLib_fn_vClearModemLines();
    const char *szTmp = std::getenv("TMPDIR");
    // The process id keeps test runs going on at the same time from sharing socket paths. Tests
    // append a suffix such as "-a" to get one path per line.
    szDir = std::string(szTmp ? szTmp : "/tmp") + "/modem-" + std::to_string(getpid());
  }
  void TearDown() override {
    // A test that starts one instance, or fails early, leaves the other pointer null.
    for (stNetLib *p : {A, B})
      if (p) NetLib_fn_vDestroyInstance(p);
    NetLib_fn_vSelect(nullptr);
    NetLib_fn_vClearModemLines();
  }
  // Leaves the new instance selected, so callers can set callbacks and open lines on it straight
  // away. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
  stNetLib *fn_p_stStart() {
    stNetLib *p = NetLib_fn_p_stCreateInstance();
    NetLib_fn_vSelect(p);
    EXPECT_EQ(NetLib_fn_ucInit(1 << 21, 0, 0), NetLib_C_ucOk);
    NetLib_fn_vSetSerialDevice(4, "");
    NetLib_fn_ucRegisterSerialDriver(57600);
    EXPECT_EQ(NetLib_fn_ucRegisterModemDriver(nullptr, 28800), 0);
    return p;
  }
  // Pumps the given instances in turn on this one thread until the condition holds or ulMs has
  // passed. It does not report which of the two ended it, so callers check the outcome themselves.
  // The selected instance may have changed on return.
  static void fn_vPumpUntil(const std::function<bool()> &fn_b, uint32_t ulMs, std::vector<stNetLib *> a_p) {
    const auto stEnd = tdClock::now() + std::chrono::milliseconds(ulMs);
    while (!fn_b() && tdClock::now() < stEnd) {
      for (stNetLib *p : a_p) {
        NetLib_fn_vSelect(p);
        NetLib_fn_vPumpModemLine();
      }
      usleep(1000);
    }
  }
};

TEST_F(ModemTest, WithoutADataModemTheListingIsEmpty) {
  A = NetLib_fn_p_stCreateInstance();
  NetLib_fn_vSelect(A);
  ASSERT_EQ(NetLib_fn_ucInit(1 << 20, 0, 0), NetLib_C_ucOk);
  // The 7 and the "x" are there to be overwritten: the -1 and the empty name below then prove that
  // the call wrote both outputs.
  int32_t lLine = 7;
  char szName[32] = "x";
  EXPECT_EQ(NetLib_fn_ucGetModemName(1, &lLine, szName, sizeof szName), 51); // not registered
  NetLib_fn_vAddModemLine("Voice Only", (szDir + "-v").c_str(), 0);
  // Destroyed by hand because A is about to be overwritten, and TearDown would only see the second
  // instance.
  NetLib_fn_vDestroyInstance(A);
  A = fn_p_stStart();
  EXPECT_EQ(NetLib_fn_ucGetModemName(1, &lLine, szName, sizeof szName), 0);
  EXPECT_EQ(lLine, -1);
  EXPECT_STREQ(szName, "");
  EXPECT_EQ(NetLib_fn_ucOpenModem(0), 52);         // refused: no data modem
  EXPECT_EQ(NetLib_fn_ucDialModem("nowhere"), 33); // no line open
}

// The voice line keeps index 0 though it is not listed, so the data lines come out as 1 and 2. A
// first argument of 1 begins the listing, 0 asks for the next entry, and -1 marks the end.
TEST_F(ModemTest, LinesAreListedOneByOneAndNamelessOnesAreUnknown) {
  NetLib_fn_vAddModemLine("Voice Only", (szDir + "-0").c_str(), 0);
  NetLib_fn_vAddModemLine("", (szDir + "-1").c_str(), 1);
  NetLib_fn_vAddModemLine("Line Modem With A Long Name", (szDir + "-2").c_str(), 1);
  A = fn_p_stStart();
  int32_t lLine = 0;
  char szName[10] = {};
  ASSERT_EQ(NetLib_fn_ucGetModemName(1, &lLine, szName, sizeof szName), 0);
  EXPECT_EQ(lLine, 1);
  EXPECT_STREQ(szName, "Unknown");
  ASSERT_EQ(NetLib_fn_ucGetModemName(0, &lLine, szName, sizeof szName), 0);
  EXPECT_EQ(lLine, 2);
  EXPECT_STREQ(szName, "Line Mode"); // cut to the buffer less one
  ASSERT_EQ(NetLib_fn_ucGetModemName(0, &lLine, szName, sizeof szName), 0);
  EXPECT_EQ(lLine, -1);
  ASSERT_EQ(NetLib_fn_ucGetModemName(0, &lLine, szName, sizeof szName), 0);
  EXPECT_EQ(lLine, 1); // starts again
  // Lines run from 0 to 2, so 3 is past the end, while 0 exists but is voice only. Both give the
  // same refusal.
  EXPECT_EQ(NetLib_fn_ucOpenModem(3), 52);
  EXPECT_EQ(NetLib_fn_ucOpenModem(0), 52);
  ASSERT_EQ(NetLib_fn_ucOpenModem(1), 0);
  const stSerialPort *p_stPort = NetLib_fn_p_stSerialPort(4);
  EXPECT_GE(p_stPort->hComm, 0);
  // The mask keeps bits 2 to 5, so the comparison also fails if a bit in that range other than the
  // three named is set.
  EXPECT_EQ(p_stPort->ucFlags & 0x3C, NetLib_C_ucPortBroadcast | NetLib_C_ucPortOpen | NetLib_C_ucPortModem);
  EXPECT_EQ(NetLib_fn_uwModemFirstPort(), NetLib_C_uwNoPort);  // not connected yet
  EXPECT_EQ(NetLib_fn_uwSerialFirstPort(), NetLib_C_uwNoPort); // the modem's port is not the cable's
  EXPECT_EQ(NetLib_fn_ucHangUpModem(), 0);                     // no call: the line closes at once
  EXPECT_LT(NetLib_fn_p_stSerialPort(4)->hComm, 0);
}

TEST_F(ModemTest, APortInUseByACableRefusesTheModem) {
  NetLib_fn_vAddModemLine("Modem", (szDir + "-1").c_str(), 1);
  A = fn_p_stStart();
  int lMaster = -1, lSlave = -1;
  char szPty[256] = {};
  ASSERT_EQ(openpty(&lMaster, &lSlave, szPty, nullptr, nullptr), 0);
  // Only the slave's path is needed, for the library to open by name. The master stays open until
  // the port has been removed.
  close(lSlave);
  // Must follow fn_p_stStart, which sets port 4's device itself. COM names count from 1 and ports
  // from 0, so "COM5" below is port 4.
  NetLib_fn_vSetSerialDevice(4, szPty);
  ASSERT_EQ(NetLib_fn_ucAddSerialPort("COM5"), 0);
  EXPECT_EQ(NetLib_fn_ucOpenModem(0), 53);
  EXPECT_EQ(NetLib_fn_uwSerialFirstPort(), 4); // the cable's port is left as it was
  EXPECT_EQ(NetLib_fn_ucRemoveSerialPort(4), 0);
  close(lMaster);
}

TEST_F(ModemTest, ACallConnectsCarriesPacketsAndHangsUp) {
  NetLib_fn_vAddModemLine("Modem A", (szDir + "-a").c_str(), 1);
  NetLib_fn_vAddModemLine("Modem B", (szDir + "-b").c_str(), 1);
  A = fn_p_stStart();
  NetLib_fn_vSetModemCallback(fn_vStatusA);
  ASSERT_EQ(NetLib_fn_ucOpenModem(0), 0);
  B = fn_p_stStart();
  NetLib_fn_vSetModemCallback(fn_vStatusB);
  ASSERT_EQ(NetLib_fn_ucOpenModem(1), 0);
  NetLib_fn_vSetAutoAnswer(1);
  EXPECT_EQ(g_a_ucCodesA, std::vector<uint8_t>{0}); // the callback is called at once
  // Starting B left it selected, so without this the dial would go out from the answering side.
  NetLib_fn_vSelect(A);
  ASSERT_EQ(NetLib_fn_ucDialModem((szDir + "-b").c_str()), 0);
  fn_vPumpUntil(
      [&] {
        NetLib_fn_vSelect(A);
        const bool bA = NetLib_fn_uwModemFirstPort() == 4;
        NetLib_fn_vSelect(B);
        return bA && NetLib_fn_uwModemFirstPort() == 4;
      },
      3000, {A, B});
  EXPECT_EQ(g_a_ucCodesA, (std::vector<uint8_t>{0, 5, 6, 8}));
  EXPECT_EQ(g_a_ucCodesB, (std::vector<uint8_t>{0, 2, 8}));
  NetLib_fn_vSelect(B);
  EXPECT_EQ(NetLib_fn_uwModemFirstBroadcastPort(), 4);
  EXPECT_EQ(NetLib_fn_p_stSerialPort(4)->stSendWindow.ulCount, 20u);
  EXPECT_EQ(NetLib_fn_p_stSerialPort(4)->stSendWindow.ulTimeout, 1000u);
  EXPECT_EQ(NetLib_fn_p_stSerialPort(4)->stReceiveList.ulCount, 100u);
  // Packets from the caller reach the answering side.
  std::vector<tdaWrtBytes> aSent, aGot;
  // Packet i carries 20 + i bytes of value i, from 20 up to 59 bytes, so a lost, swapped or cut
  // packet shows in the final comparison. Forty packets are also twice the send window's count of
  // 20.
  for (uint32_t i = 0; i < 40; ++i) {
    stWrtNetPacket stP;
    stP.ucSource = 1;
    stP.a_ucData.assign(20 + i, static_cast<uint8_t>(i));
    aSent.push_back(WRT_fn_aNetPacket(stP));
  }
  size_t ulNext = 0;
  const auto stEnd = tdClock::now() + std::chrono::seconds(10);
  while (aGot.size() < aSent.size() && tdClock::now() < stEnd) {
    NetLib_fn_vSelect(A);
    while (ulNext < aSent.size()) {
      auto *p = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(aSent[ulNext].size()));
      std::memcpy(p, aSent[ulNext].data(), aSent[ulNext].size());
      // On success the library takes over the buffer. On refusal it is still ours to free, and
      // ulNext stays put so the same packet is built again next round, after B has had a chance to
      // receive.
      if (NetLib_fn_ucSendSerial(4, p) != 0) {
        NetLib_fn_vFree(p);
        break;
      }
      ++ulNext;
    }
    NetLib_fn_vSelect(B);
    uint16_t uwPort = 4;
    uint8_t *p = nullptr;
    // Drains all that is waiting. Each received packet belongs to the caller, who copies it out by
    // its own size and frees it.
    while (NetLib_fn_ucReceiveSerial(&uwPort, &p) == 0) {
      aGot.emplace_back(p, p + NetLib_fn_ulPacketSize(p));
      NetLib_fn_vFree(p);
    }
    usleep(1000);
  }
  EXPECT_EQ(aGot, aSent);
  // The caller hangs up: the far end hears it and closes its port 4 within 3 s.
  NetLib_fn_vSelect(A);
  EXPECT_EQ(NetLib_fn_ucHangUpModem(), 0);
  EXPECT_EQ(NetLib_fn_uwModemFirstPort(), NetLib_C_uwNoPort);
  EXPECT_EQ(g_a_ucCodesA.back(), 0); // the idle call released
  const auto stHangUp = tdClock::now();
  // Only B is pumped: A's side was already finished when the hang-up returned.
  fn_vPumpUntil(
      [&] {
        NetLib_fn_vSelect(B);
        return !(NetLib_fn_p_stSerialPort(4)->ucFlags & NetLib_C_ucPortOpen);
      },
      3000, {B});
  // The pump also returns when its time runs out, so this check tells a real close from a timeout.
  EXPECT_LT(tdClock::now() - stHangUp, std::chrono::milliseconds(3000));
  EXPECT_EQ(g_a_ucCodesB, (std::vector<uint8_t>{0, 2, 8, 9, 0}));
  NetLib_fn_vSelect(B);
  EXPECT_EQ(NetLib_fn_uwModemFirstPort(), NetLib_C_uwNoPort);
}

// A number is a socket path of any length: lines deep in a long folder answer and call as
// any other. A number whose own file name no socket address can hold is refused, and said.
TEST_F(ModemTest, NumbersOfAnyLengthConnectAndATooLongNameIsSaid) {
  std::string szDeep = szDir + "-deep";
  while (szDeep.size() < 180) szDeep += "/a-folder-of-a-long-path";
  std::filesystem::create_directories(szDeep);
  const std::string szTooLong = szDeep + "/" + std::string(100, 'n');
  NetLib_fn_vAddModemLine("Modem A", (szDeep + "/a").c_str(), 1);
  NetLib_fn_vAddModemLine("Modem B", (szDeep + "/b").c_str(), 1);
  NetLib_fn_vAddModemLine("Modem C", szTooLong.c_str(), 1);
  A = fn_p_stStart();
  NetLib_fn_vSetModemCallback(fn_vStatusA);
  testing::internal::CaptureStderr();
  EXPECT_EQ(NetLib_fn_ucOpenModem(2), NetLib_C_ucLinkBadName);
  // Dialing needs an open line, so a good one is opened between the two refusals. Each refusal
  // prints the message once, hence the doubled text expected below.
  ASSERT_EQ(NetLib_fn_ucOpenModem(0), 0);
  EXPECT_EQ(NetLib_fn_ucDialModem(szTooLong.c_str()), NetLib_C_ucLinkFailure);
  const std::string szSaid = testing::internal::GetCapturedStderr();
  EXPECT_EQ(szSaid, "modem: the number " + szTooLong + " is too long for a socket path\n" + "modem: the number " +
                        szTooLong + " is too long for a socket path\n");
  B = fn_p_stStart();
  NetLib_fn_vSetModemCallback(fn_vStatusB);
  ASSERT_EQ(NetLib_fn_ucOpenModem(1), 0);
  NetLib_fn_vSetAutoAnswer(1);
  NetLib_fn_vSelect(A);
  ASSERT_EQ(NetLib_fn_ucDialModem((szDeep + "/b").c_str()), 0);
  fn_vPumpUntil(
      [&] {
        NetLib_fn_vSelect(A);
        const bool bA = NetLib_fn_uwModemFirstPort() == 4;
        NetLib_fn_vSelect(B);
        return bA && NetLib_fn_uwModemFirstPort() == 4;
      },
      3000, {A, B});
  // The same codes as in an ordinary call: the refused dial left no status behind and the line
  // stayed usable.
  EXPECT_EQ(g_a_ucCodesA, (std::vector<uint8_t>{0, 5, 6, 8}));
  EXPECT_EQ(g_a_ucCodesB, (std::vector<uint8_t>{0, 2, 8}));
  // Removes from the top folder of the chain, not from szDeep, so that the whole nest goes.
  std::filesystem::remove_all(szDir + "-deep");
}

} // namespace
