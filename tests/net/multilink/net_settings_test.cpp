// What lets two copies of the game on one machine meet: the network settings of each
// copy's ini file applied when NetLib starts, a seed of its own for the player ids, the
// single-copy lock scoped to the configuration folder, and the trace switch.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/logs.h"
#include "core/settings.h"
#include "core/shell.h"
#include "net/multi_link.h"
#include "net/netlib/netlib.h"
#include "net/netlib/netlib_state.h"
#include "platform/plat_settings.h"
#include "platform/plat_thread.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs each test on an ini file and a NetLib instance of its own. SetUp points g_szIniFile into a
// fresh folder and selects a new instance; TearDown puts the old path back. A test writes its
// settings with fn_vWriteIni, then either reads them straight into a structure or starts NetLib
// and looks at what took effect. The file must be written before the start, because the settings
// are applied then.
class NetSettingsTest : public ::testing::Test {
protected:
  std::string m_szDir;
  std::string m_szIni;
  char m_szOldIni[C_ulSettingPathSize] = {};
  stNetLib *m_p_st = nullptr;
  void SetUp() override {
    m_szDir = TST_fn_szFreshFolder("netsettings_");
    m_szIni = m_szDir + "/Orvan.ini";
    // The buffer is saved and restored whole, by size, so TearDown brings back exactly the bytes
    // that were there.
    std::memcpy(m_szOldIni, g_szIniFile, sizeof m_szOldIni);
    std::snprintf(g_szIniFile, sizeof g_szIniFile, "%s", m_szIni.c_str());
    m_p_st = NetLib_fn_p_stCreateInstance();
    NetLib_fn_vSelect(m_p_st);
  }
  void TearDown() override {
    MULTI_fn_bShutdownNetwork();
    NetLib_fn_vDestroyInstance(m_p_st);
    NetLib_fn_vSelect(nullptr);
    std::memcpy(g_szIniFile, m_szOldIni, sizeof m_szOldIni);
  }
  // Opening the stream empties the file, so each call replaces the earlier settings. The temporary
  // stream is closed at the end of the statement, and the file is complete on return.
  void fn_vWriteIni(const std::string &szLines) const { std::ofstream(m_szIni) << "[Z9]\n" << szLines; }
  // A fresh NetLib started by the game's set-up: its local player id and the next draws.
  uint32_t fn_ulStartAndDraw(uint8_t *p_ucId = nullptr) {
    // Without this shutdown the start below would find NetLib up and leave the new instance
    // without the settings.
    MULTI_fn_bShutdownNetwork();
    NetLib_fn_vDestroyInstance(m_p_st);
    m_p_st = NetLib_fn_p_stCreateInstance();
    NetLib_fn_vSelect(m_p_st);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(MULTI_fn_bInitNetLib(), 1);
    if (p_ucId) *p_ucId = NetLib_fn_ucGetLocalPlayerId();
    // Two draws are folded into one number, which serves only to compare two starts within one
    // run.
    return NetLib_fn_ulRandom() ^ (NetLib_fn_ulRandom() << 7);
  }
};

TEST_F(NetSettingsTest, TheIniGivesDevicesUdpPortsAndSeedAndRefusesBadValues) {
  struct stCase {
    const char *szLines;
    const char *szCom1, *szCom5, *szAddress;
    uint16_t uwBase, uwRange;
    // Tells a seed of 0 from no seed at all: the last row gives 0 and is valid, while the refused
    // seeds also leave ulSeed at 0.
    bool bSeed;
    uint32_t ulSeed;
  };
  // A refused value falls back to its default alone: base 0, range 8, no seed. Base 63854 is taken
  // and 63855 refused; 63854 + 1617 + 64 makes 65535, the highest UDP port. A range of 64 passes,
  // 0 and 65 do not. Seeds stop at 4294967295, so 4294967296 and -1 are refused, and "20x" is no
  // number.
  const stCase a_stCases[] = {
      {"", "", "", "", 0, 8, false, 0},
      {"Z9NET_COM1=/dev/pts/7\nZ9NET_COM5=/dev/ttyUSB0\nZ9NET_UDPADDRESS=192.168.1.255\nZ9NET_UDPBASE=31000\n"
       "Z9NET_UDPRANGE=4\nZ9NET_SEED=4294967295\n",
       "/dev/pts/7", "/dev/ttyUSB0", "192.168.1.255", 31000, 4, true, 4294967295u},
      {"Z9NET_UDPBASE=80\nZ9NET_UDPRANGE=65\nZ9NET_SEED=4294967296\n", "", "", "", 0, 8, false, 0},
      {"Z9NET_UDPBASE=63854\nZ9NET_UDPRANGE=64\nZ9NET_SEED=-1\n", "", "", "", 63854, 64, false, 0},
      {"Z9NET_UDPBASE=63855\nZ9NET_UDPRANGE=0\n", "", "", "", 0, 8, false, 0},
      {"Z9NET_UDPBASE=20x\nZ9NET_SEED=0\n", "", "", "", 0, 8, true, 0},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.szLines);
    fn_vWriteIni(c.szLines);
    stMultiNetSettings st;
    MULTI_fn_vReadNetSettings(m_szIni.c_str(), &st);
    EXPECT_STREQ(st.a_szComDevice[0], c.szCom1);
    // No row names COM2, so its device must stay empty whatever is set around it.
    EXPECT_STREQ(st.a_szComDevice[1], "");
    EXPECT_STREQ(st.a_szComDevice[4], c.szCom5);
    EXPECT_STREQ(st.szUdpAddress, c.szAddress);
    EXPECT_EQ(st.uwUdpBase, c.uwBase);
    EXPECT_EQ(st.uwUdpRange, c.uwRange);
    EXPECT_EQ(st.bSeed, c.bSeed);
    EXPECT_EQ(st.ulSeed, c.ulSeed);
  }
}

TEST_F(NetSettingsTest, TheSettingsReachNetLibWhenTheGameStartsIt) {
  int lMaster = -1, lSlave = -1;
  char szPty[256] = {};
  ASSERT_EQ(openpty(&lMaster, &lSlave, szPty, nullptr, nullptr), 0);
  close(lSlave);
  const uint16_t uwBase = static_cast<uint16_t>(30000 + getpid() % 20000);
  // COM1, COM3 and COM4 are pointed at devices that do not exist, so a serial port of the machine
  // running the test cannot add to the count of 1.
  fn_vWriteIni(std::string("Z9NET_COM2=") + szPty + "\nZ9NET_COM1=/nonexistent/tty\nZ9NET_COM3=/nonexistent/tty\n" +
               "Z9NET_COM4=/nonexistent/tty\nZ9NET_UDPBASE=" + std::to_string(uwBase) + "\nZ9NET_UDPRANGE=3\n");
  ASSERT_EQ(MULTI_fn_bInitNetLib(), 1);
  int32_t a_lPorts[4];
  MULTI_fn_ulGetComPorts(a_lPorts);
  EXPECT_EQ(a_lPorts[0], 0);
  EXPECT_EQ(a_lPorts[1], 1);
  EXPECT_EQ(a_lPorts[2], 0);
  EXPECT_EQ(g_ucNbComPorts, 1);
  ASSERT_EQ(MULTI_fn_bInitIPXPort(1617), 1);
  // Socket 1617 listens on base + 1617, or the next free port of the range.
  EXPECT_GE(NetLib_fn_uwIpxUdpPort(), uwBase + 1617);
  // With a range of 3 and a base of 30000, for example, the port is 31617, 31618 or 31619.
  EXPECT_LT(NetLib_fn_uwIpxUdpPort(), uwBase + 1617 + 3);
  // The master end is held until here, because the device behind COM2 goes away with it.
  close(lMaster);
}

TEST_F(NetSettingsTest, EachCopyDrawsFromItsOwnSeed) {
  fn_vWriteIni("Z9NET_SEED=12345\n");
  uint8_t ucIdA = 0, ucIdB = 0;
  const uint32_t ulA = fn_ulStartAndDraw(&ucIdA);
  EXPECT_EQ(fn_ulStartAndDraw(&ucIdB), ulA); // one seed, one sequence
  EXPECT_EQ(ucIdB, ucIdA);                   // and one player id
  // Seeds that differ by only one must already give another sequence and another player id.
  fn_vWriteIni("Z9NET_SEED=12346\n");
  EXPECT_NE(fn_ulStartAndDraw(&ucIdB), ulA);
  EXPECT_NE(ucIdB, ucIdA);
  // Without a seed, two starts at the same moment still draw differently.
  fn_vWriteIni("");
  EXPECT_NE(fn_ulStartAndDraw(), fn_ulStartAndDraw());
}

TEST_F(NetSettingsTest, TheSingleCopyLockBelongsToTheConfigurationFolder) {
  const char *szOld = std::getenv("ZARN_CONFIG_DIR");
  // The value is copied at once, since a later setenv may invalidate the pointer that getenv
  // returned.
  const std::string szOldDir = szOld ? szOld : "";
  const std::string szRuntime = m_szDir + "/run";
  fs::create_directories(szRuntime);
  const char *szOldRuntime = std::getenv("XDG_RUNTIME_DIR");
  const std::string szOldRuntimeDir = szOldRuntime ? szOldRuntime : "";
  // The runtime folder is turned to one inside the test's own folder, away from the user's real
  // one.
  setenv("XDG_RUNTIME_DIR", szRuntime.c_str(), 1);
  fs::create_directories(m_szDir + "/a");
  fs::create_directories(m_szDir + "/b");
  setenv("ZARN_CONFIG_DIR", (m_szDir + "/a").c_str(), 1);
  const std::string szA = fn_szInstanceName();
  setenv("ZARN_CONFIG_DIR", (m_szDir + "/b").c_str(), 1);
  const std::string szB = fn_szInstanceName();
  // A closing slash, a ".." and a "." are three spellings of folder a. All must give the same
  // name, or one configuration could be opened twice.
  for (const std::string &sz : {m_szDir + "/a/", m_szDir + "/b/../a", m_szDir + "/./a"}) {
    setenv("ZARN_CONFIG_DIR", sz.c_str(), 1);
    EXPECT_EQ(fn_szInstanceName(), szA) << sz; // the same folder
  }
  EXPECT_NE(szA, szB);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(szA.rfind("Z9EXE-", 0), 0u);
  // Both copies hold their locks at once; a second copy of one folder is refused.
  ASSERT_TRUE(fn_bCreateInstanceMutex(szA.c_str()));
  EXPECT_TRUE(fn_bCreateInstanceMutex(szB.c_str()));
  // The refusal holds even within the process that already has the lock.
  EXPECT_FALSE(fn_bCreateInstanceMutex(szA.c_str()));
  fn_vCloseInstanceMutex(szA.c_str());
  fn_vCloseInstanceMutex(szB.c_str());
  // A variable that was not set before must be removed: setting it to an empty string would leave
  // it defined.
  if (szOld) setenv("ZARN_CONFIG_DIR", szOldDir.c_str(), 1);
  else unsetenv("ZARN_CONFIG_DIR");
  if (szOldRuntime) setenv("XDG_RUNTIME_DIR", szOldRuntimeDir.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(NetSettingsTest, TheTraceSwitchTurnsOnBothNetworkChannels) {
  struct stCase {
    const char *szValue;
    bool bValid, bOn;
  };
  for (const stCase &c : {stCase{"1", true, true}, stCase{"0", true, false}, stCase{"yes", false, false}}) {
    SCOPED_TRACE(c.szValue);
    // Both channels are freed before each value, so one found enabled was turned on by this pass
    // and not by the one before.
    LOG_fn_vFreeChannel(C_uwNetLinkTraceChannel);
    LOG_fn_vFreeChannel(C_uwNetPlayTraceChannel);
    setenv("ZARN_NET_TRACE", c.szValue, 1);
    char szError[256] = {};
    EXPECT_EQ(PLT_fn_bCheckSettings(szError, sizeof szError), c.bValid) << szError;
    if (!c.bValid) {
      EXPECT_NE(std::strstr(szError, "ZARN_NET_TRACE=yes is not valid"), nullptr);
      // A refused value is never applied; the check of the message ends the pass.
      continue;
    }
    fn_vApplyNetTraceSetting();
    EXPECT_EQ(LOG_fn_bChannelEnabled(C_uwNetLinkTraceChannel), c.bOn);
    EXPECT_EQ(LOG_fn_bChannelEnabled(C_uwNetPlayTraceChannel), c.bOn);
  }
  unsetenv("ZARN_NET_TRACE");
  LOG_fn_vFreeChannel(C_uwNetLinkTraceChannel);
  LOG_fn_vFreeChannel(C_uwNetPlayTraceChannel);
}

} // namespace
