// The game's link set-up over NetLib's transports.
#include "net/multi_link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <random>

#include "core/logs.h"
#include "core/settings.h"
#include "platform/plat_profile.h"
#include "net/netlib/netlib.h"
#include "net/multi_session.h"
#include "net/netlib/netlib_modem.h"

// Brings the network library up, finds out which kinds of link the machine has, and opens, uses
// and closes a link. MULTI_fn_bInitNetLib has to run first: it applies the ini settings, starts
// the library, sets the link globals to "none" and probes. The open and dial functions then record
// a success in g_ucLinkState and in the global of that kind of link, where 255 or 0xFFFF stands
// for none. MULTI_fn_vCloseTransports reads the same globals to know what to undo.
int32_t g_bNetLibUp;
uint8_t g_ucLinkState = MULTI_C_ucLinkNone;
uint8_t g_ucLinkPort = 255;
uint8_t g_ucNbComPorts;
int32_t g_alComPortAvailable[MULTI_C_ucNbComPorts];
uint16_t g_uwIPXSocket = 0xFFFF;
uint8_t g_ucModem = 255;
uint8_t g_ucNbModems;
char *g_p_szModemNames;
int32_t *g_p_lModemLines;
char g_szPhoneNumber[MULTI_C_ulPhoneNumberSize];
uint8_t g_ucNbTransports;
int32_t g_a_lTransportAvailable[MULTI_C_ucNbTransportKinds];
const char g_a_szComPortName[MULTI_C_ucNbComPorts][5] = {"COM1", "COM2", "COM3", "COM4"};

namespace {

// The text buffer kept beside the remembered number.
char s_szSecondText[MULTI_C_ulPhoneNumberSize];

// The range test doubles as the "is one open" test, because 255 is outside the table. The state is
// cleared only when it says cable, so closing an old port cannot wipe the state of another kind of
// link.
void fn_vCloseCable() {
  if (g_ucLinkPort < MULTI_C_ucNbComPorts) NetLib_fn_ucRemoveSerialPortByName(g_a_szComPortName[g_ucLinkPort]);
  g_ucLinkPort = 255;
  if (g_ucLinkState == MULTI_C_ucLinkCable) g_ucLinkState = MULTI_C_ucLinkNone;
}

// Same pattern as the cable: the socket is forgotten in any case, but g_ucLinkState changes only
// if it belongs to IPX.
void fn_vCloseIpx() {
  if (g_uwIPXSocket != 0xFFFF) NetLib_fn_ucRemoveIpxPort(g_uwIPXSocket);
  g_uwIPXSocket = 0xFFFF;
  if (g_ucLinkState == MULTI_C_ucLinkIpx) g_ucLinkState = MULTI_C_ucLinkNone;
}

// Answers -1 when there is no modem list. g_ucModem is used as an index without a test, so callers
// must first have ruled out 255, as the dial and answer functions do.
int32_t fn_lSelectedLine() { return g_p_lModemLines != nullptr ? g_p_lModemLines[g_ucModem] : -1; }

// Hangs up and opens the selected modem's line again.
bool fn_bResetModemLine() {
  const int32_t lLine = fn_lSelectedLine();
  if (lLine == -1) return 0;
  NetLib_fn_ucHangUpModem();
  return NetLib_fn_ucOpenModem(lLine) == NetLib_C_ucOk ? 1 : 0;
}

// Must be non-zero before the first draw; MULTI_fn_vApplyNetSettings sees to that before it hands
// fn_ulNetRandom to the library.
uint32_t s_ulRandomState;

// NetLib's random player ids, from the seed of the settings.
uint32_t fn_ulNetRandom() {
  // xorshift32; the state is never 0.
  uint32_t ul = s_ulRandomState;
  // Each of the three steps can be undone, so a non-zero state cannot turn into 0, while a state
  // of 0 would give 0 for good. From state 1 the steps give 8193, 8193 and 270369.
  ul ^= ul << 13;
  ul ^= ul >> 17;
  ul ^= ul << 5;
  s_ulRandomState = ul;
  return ul;
}

// A whole decimal number in [ulMin, ulMax] from the ini, or false.
bool fn_bIniNumber(const char *szIniFile, const char *szKey, unsigned long ulMin, unsigned long ulMax,
                   unsigned long *p_ulValue) {
  char szText[32];
  PLT_fn_ulGetProfileString(C_szIniSection, szKey, "", szText, sizeof szText, szIniFile);
  // strtoul would skip leading blanks and accept a sign, turning "-1" into a huge number. Asking
  // for a digit first refuses those, and an absent key too, which reads as empty text.
  if (szText[0] < '0' || szText[0] > '9') return false;
  char *p_cEnd = nullptr;
  const unsigned long ul = std::strtoul(szText, &p_cEnd, 10);
  // The number must fill the whole text, so "80x" is refused. The caller's variable is written
  // only after this test and keeps its preset value on failure.
  if (*p_cEnd != '\0' || ul < ulMin || ul > ulMax) return false;
  *p_ulValue = ul;
  return true;
}

} // namespace

// The structure is cleared before anything is read, so without an ini name the caller gets empty
// texts, base 0, range 0 and no seed.
void MULTI_fn_vReadNetSettings(const char *szIniFile, stMultiNetSettings *p_stSettings) {
  stMultiNetSettings &st = *p_stSettings;
  st = {};
  if (szIniFile == nullptr || szIniFile[0] == '\0') return;
  for (int i = 0; i < 5; ++i) {
    char szKey[16];
    // The keys count from 1 and the array from 0: Z9NET_COM1 fills entry 0.
    std::snprintf(szKey, sizeof szKey, "Z9NET_COM%d", i + 1);
    PLT_fn_ulGetProfileString(C_szIniSection, szKey, "", st.a_szComDevice[i], sizeof st.a_szComDevice[i], szIniFile);
  }
  PLT_fn_ulGetProfileString(C_szIniSection, "Z9NET_UDPADDRESS", "", st.szUdpAddress, sizeof st.szUdpAddress, szIniFile);
  // The largest base accepted is 63854, because 63854 + 1617 + 64 is 65535.
  unsigned long ulBase = 0, ulRange = 0, ulSeed = 0;
  // Socket s listens on base + s: the game's socket and the whole range stay below 65536.
  if (fn_bIniNumber(szIniFile, "Z9NET_UDPBASE", 1024, MULTI_C_ulMaxUdpBase, &ulBase))
    st.uwUdpBase = static_cast<uint16_t>(ulBase);
  // A missing range, 0 or anything above 64 becomes 8. It is stored even without a base, since an
  // address alone is enough to switch IPX over UDP on.
  if (!fn_bIniNumber(szIniFile, "Z9NET_UDPRANGE", 1, MULTI_C_ulMaxUdpRange, &ulRange)) ulRange = 8;
  st.uwUdpRange = static_cast<uint16_t>(ulRange);
  // A seed of 0 is a valid setting, so bSeed and not the value tells whether the key was there.
  st.bSeed = fn_bIniNumber(szIniFile, "Z9NET_SEED", 0, 4294967295UL, &ulSeed);
  st.ulSeed = static_cast<uint32_t>(ulSeed);
}

void MULTI_fn_vApplyNetSettings() {
  stMultiNetSettings st;
  MULTI_fn_vReadNetSettings(g_szIniFile, &st);
  for (uint16_t i = 0; i < 5; ++i)
    if (st.a_szComDevice[i][0] != '\0') NetLib_fn_vSetSerialDevice(i, st.a_szComDevice[i]);
  // Either key is enough. An address without a base uses base 20000, and a base without an address
  // passes the address on empty.
  if (st.uwUdpBase != 0 || st.szUdpAddress[0] != '\0')
    NetLib_fn_vSetIpxOverUdp(st.szUdpAddress, st.uwUdpBase != 0 ? st.uwUdpBase : 20000, st.uwUdpRange);
  uint32_t ulSeed = st.bSeed ? st.ulSeed : std::random_device{}();
  // A seed of 0 would freeze the generator, so a fixed non-zero value replaces it; a configured
  // seed of 0 therefore still gives the same ids on each run.
  s_ulRandomState = ulSeed != 0 ? ulSeed : 0x9E3779B9u;
  NetLib_fn_vSetRandomFunction(fn_ulNetRandom);
}

bool MULTI_fn_bInitNetLib() {
  if (g_bNetLibUp) return 1;
  // Before the start: the local player's id is the first draw.
  MULTI_fn_vApplyNetSettings();
  NetLib_fn_ucInit(MULTI_C_ulNetLibMemory, 0, 0);
  NetLib_fn_ucSetMaxPlayers(8);
  NetLib_fn_vSetConnectionTimeout(60000);
  g_ucLinkPort = 255;
  g_uwIPXSocket = 0xFFFF;
  g_ucModem = 255;
  g_ucLinkState = MULTI_C_ucLinkNone;
  // The probes come before the count, because MULTI_fn_ucCountTransports reads the COM port and
  // modem counts they store.
  MULTI_fn_ucProbeComPorts();
  MULTI_fn_ucListModems();
  if (MULTI_fn_ucCountTransports() == 0) return 0; // never: the first kind always counts
  // Raised last: MULTI_fn_vPollFromMainLoop does nothing while it is 0.
  g_bNetLibUp = 1;
  return 1;
}

bool MULTI_fn_bInitLinkPort(uint8_t ucIndex) {
  if (ucIndex >= MULTI_C_ucNbComPorts || ucIndex == g_ucLinkPort) return 1;
  // The old cable goes first, so if the new port cannot be added no cable is open at all and
  // g_ucLinkPort stays 255.
  fn_vCloseCable();
  NetLib_fn_ucRegisterSerialDriver(MULTI_C_ulCableLineRate);
  const char *szName = g_a_szComPortName[ucIndex];
  const uint8_t ucStatus = NetLib_fn_ucAddSerialPort(szName);
  // The codes only choose the trace text; whatever is not 0 counts as a failure below.
  switch (ucStatus) {
  case 0: LOG_fn_vPrintf(MULTI_C_uwLinkTraceChannel, "NetInit : Init Link : Add Port return No Error"); break;
  case 17: LOG_fn_vPrintf(MULTI_C_uwLinkTraceChannel, "NetInit : Init Link : Add Port return Not Enough Memory"); break;
  case 53:
    LOG_fn_vPrintf(MULTI_C_uwLinkTraceChannel, "NetInit : Init Link : Add Port return not free for %s", szName);
    break;
  case 54: LOG_fn_vPrintf(MULTI_C_uwLinkTraceChannel, "NetInit : Init Link : Add Port return Lack of Resources"); break;
  default: LOG_fn_vPrintf(MULTI_C_uwLinkTraceChannel, "NetInit : Init Link : Add Port return NON AVAILABLE"); break;
  }
  if (ucStatus != 0) return 0;
  g_ucLinkPort = ucIndex;
  g_ucLinkState = MULTI_C_ucLinkCable;
  return 1;
}

bool MULTI_fn_bInitIPXPort(uint16_t uwSocket) {
  // 0xFFFF is the "none" value, so asking for it while no socket is open also answers 1 and opens
  // nothing.
  if (uwSocket == g_uwIPXSocket) return 1;
  fn_vCloseIpx();
  NetLib_fn_ucRegisterIPXDriver();
  const uint8_t ucStatus = NetLib_fn_ucAddIPXPort(uwSocket);
  switch (ucStatus) {
  case 0: LOG_fn_vPrintf(MULTI_C_uwLinkTraceChannel, "NetInit : Init IPX : Add Port return No Error"); break;
  case 51:
    LOG_fn_vPrintf(MULTI_C_uwLinkTraceChannel, "NetInit : Init IPX : Add Port return Protocol not Initialized");
    break;
  case 58: LOG_fn_vPrintf(MULTI_C_uwLinkTraceChannel, "NetInit : Init IPX : Add Port return Socket Error"); break;
  default: LOG_fn_vPrintf(MULTI_C_uwLinkTraceChannel, "NetInit : Init IPX : Add Port return NON AVAILABLE"); break;
  }
  if (ucStatus != 0) return 0;
  g_uwIPXSocket = uwSocket;
  g_ucLinkState = MULTI_C_ucLinkIpx;
  return 1;
}

bool MULTI_fn_bSelectModem(uint8_t ucIndex) {
  if (ucIndex >= g_ucNbModems || g_p_lModemLines == nullptr) return 0;
  if (NetLib_fn_ucOpenModem(g_p_lModemLines[ucIndex]) != NetLib_C_ucOk) return 0;
  // Set only once the line is open, so a failed choice leaves the earlier selection in place.
  g_ucModem = ucIndex;
  return 1;
}

bool MULTI_fn_bDialModem(const char *szNumber) {
  if (g_ucModem == 255) return 0;
  // During a call, a further dial request does not dial: it hangs up and opens the line again.
  // While the game waits for a caller, dialling is refused.
  if (g_ucLinkState == MULTI_C_ucLinkModemCall) return fn_bResetModemLine();
  if (g_ucLinkState == MULTI_C_ucLinkModemAnswer) return 0;
  if (NetLib_fn_ucDialModem(szNumber) != NetLib_C_ucOk) return 0;
  g_ucLinkState = MULTI_C_ucLinkModemCall;
  // The number is remembered only after the library has taken it, cut to 15 characters. strncpy
  // writes no end mark when it fills its limit, hence the explicit one.
  std::strncpy(g_szPhoneNumber, szNumber, MULTI_C_ulPhoneNumberSize - 1);
  g_szPhoneNumber[MULTI_C_ulPhoneNumberSize - 1] = '\0';
  return 1;
}

bool MULTI_fn_bAnswerModem() {
  if (g_ucModem == 255) return 0;
  // When already waiting for a caller, a further request turns auto-answer off and resets the
  // line, and the result is that of the reset.
  if (g_ucLinkState == MULTI_C_ucLinkModemAnswer) {
    NetLib_fn_vSetAutoAnswer(0);
    return fn_bResetModemLine();
  }
  if (g_ucLinkState == MULTI_C_ucLinkModemCall) return 0;
  NetLib_fn_vSetAutoAnswer(1);
  g_ucLinkState = MULTI_C_ucLinkModemAnswer;
  return 1;
}

uint8_t MULTI_fn_ucGetModemNames(char *p_cBuffer, uint32_t ulEntrySize, uint8_t ucMax) {
  std::memset(p_cBuffer, 0, static_cast<size_t>(ulEntrySize) * ucMax);
  const uint8_t ucCount = ucMax < g_ucNbModems ? ucMax : g_ucNbModems;
  // With entries of 32 bytes, 16 are copied and the rest stay zero from the memset. With entries
  // of 8 bytes, a name of 8 characters or more fills its entry without an end mark.
  const uint32_t ulCut = ulEntrySize < MULTI_C_ulModemNameSize ? ulEntrySize : MULTI_C_ulModemNameSize;
  for (uint8_t i = 0; i < ucCount && g_p_szModemNames != nullptr; ++i)
    std::memcpy(p_cBuffer + static_cast<size_t>(i) * ulEntrySize, g_p_szModemNames + i * MULTI_C_ulModemNameSize,
                ulCut);
  return ucCount;
}

// The destination needs room for 16 bytes, four flags of 4 bytes.
uint32_t MULTI_fn_ulGetComPorts(void *p_vDestination) {
  std::memcpy(p_vDestination, g_alComPortAvailable, sizeof g_alComPortAvailable);
  return sizeof g_alComPortAvailable;
}

void MULTI_fn_vCloseTransports() {
  if (!g_bNetLibUp) return;
  if (g_ucLinkState == MULTI_C_ucLinkCable) fn_vCloseCable();
  std::free(g_p_szModemNames);
  std::free(g_p_lModemLines);
  // The null pointer is what makes MULTI_fn_ucListModems scan again. Until it does, the count of 0
  // makes MULTI_fn_bSelectModem refuse every index.
  g_p_szModemNames = nullptr;
  g_p_lModemLines = nullptr;
  g_ucNbModems = 0;
  if (g_ucModem != 255) {
    g_ucModem = 255;
    NetLib_fn_ucHangUpModem();
  }
  g_szPhoneNumber[0] = '\0';
  if (g_ucLinkState == MULTI_C_ucLinkIpx) fn_vCloseIpx();
  g_ucLinkState = MULTI_C_ucLinkNone;
}

bool MULTI_fn_bShutdownNetwork() {
  // Must come before the flag is cleared, because MULTI_fn_vCloseTransports returns at once when
  // the library is down. Calling shutdown again does nothing more and answers 1.
  MULTI_fn_vCloseTransports();
  if (g_bNetLibUp) {
    NetLib_fn_vShutdown();
    g_bNetLibUp = 0;
  }
  return 1;
}

uint8_t MULTI_fn_ucProbeComPorts() {
  uint8_t ucCount = 0;
  for (uint8_t i = 0; i < MULTI_C_ucNbComPorts; ++i) {
    // The flags are exactly 0 or 1, so their sum is the number of ports found.
    g_alComPortAvailable[i] = NetLib_fn_ucProbeSerialPort(g_a_szComPortName[i]) == NetLib_C_ucYes ? 1 : 0;
    ucCount = static_cast<uint8_t>(ucCount + g_alComPortAvailable[i]);
  }
  g_ucNbComPorts = ucCount;
  return ucCount;
}

uint8_t MULTI_fn_ucCountModems() {
  char szName[MULTI_C_ulModemNameSize];
  uint8_t ucCount = 0;
  // The first request passes 1 and the later ones 0, to walk on through the modems. The walk ends
  // at a failure or a line of -1, and the limit of 255 keeps the 8-bit count from wrapping.
  for (uint8_t ucFirst = 1; ucCount < 255; ucFirst = 0) {
    int32_t lLine = -1;
    if (NetLib_fn_ucGetModemName(ucFirst, &lLine, szName, sizeof szName) != NetLib_C_ucOk || lLine == -1) break;
    ++ucCount;
  }
  return ucCount;
}

uint8_t MULTI_fn_ucListModems() {
  // A list already built is returned as it is. With no modem the pointer stays null, so the next
  // call counts again.
  if (g_p_szModemNames != nullptr) return g_ucNbModems;
  const uint8_t ucCount = MULTI_fn_ucCountModems();
  if (ucCount >= 1) {
    g_p_szModemNames = static_cast<char *>(std::calloc(ucCount + 1u, MULTI_C_ulModemNameSize));
    g_p_lModemLines = static_cast<int32_t *>(std::calloc(ucCount + 1u, sizeof(int32_t)));
    if (g_p_szModemNames == nullptr || g_p_lModemLines == nullptr) {
      std::free(g_p_szModemNames);
      std::free(g_p_lModemLines);
      g_p_szModemNames = nullptr;
      g_p_lModemLines = nullptr;
      g_ucNbModems = 0;
      return 0;
    }
    for (uint32_t i = 0; i <= ucCount; ++i) {
      char *szName = g_p_szModemNames + i * MULTI_C_ulModemNameSize;
      int32_t lLine = -1;
      if (NetLib_fn_ucGetModemName(i == 0 ? 1 : 0, &lLine, szName, MULTI_C_ulModemNameSize) != NetLib_C_ucOk) {
        g_p_lModemLines[i] = 255;
        szName[0] = '\0';
      } else {
        g_p_lModemLines[i] = lLine;
      }
    }
  }
  g_ucNbModems = ucCount;
  return ucCount;
}

uint8_t MULTI_fn_ucCountTransports() {
  g_a_lTransportAvailable[0] = 1;
  // Counts kinds of link, not devices: two COM ports, no modem, IPX and TCP give 1 + 1 + 0 + 1 + 1
  // = 4.
  uint8_t ucCount = 1;
  g_a_lTransportAvailable[1] = g_ucNbComPorts != 0 ? 1 : 0;
  g_a_lTransportAvailable[2] = g_ucNbModems != 0 ? 1 : 0;
  g_a_lTransportAvailable[3] = NetLib_fn_ucProbeIPX() == NetLib_C_ucYes ? 1 : 0;
  g_a_lTransportAvailable[4] = NetLib_fn_ucProbeTCP() == NetLib_C_ucYes ? 1 : 0;
  for (uint8_t i = 1; i < MULTI_C_ucNbTransportKinds; ++i)
    ucCount = static_cast<uint8_t>(ucCount + g_a_lTransportAvailable[i]);
  g_ucNbTransports = ucCount;
  return ucCount;
}

uint8_t MULTI_fn_ucGetLinkPort() { return g_ucLinkPort; }
uint16_t MULTI_fn_uwGetIPXSocket() { return g_uwIPXSocket; }
// Hands out the remembered number's own buffer, not a copy, so its text changes with the next
// successful dial and empties when the transports close.
char *MULTI_fn_p_szGetPhoneNumber() { return g_szPhoneNumber; }
char *MULTI_fn_p_szGetSecondText() { return s_szSecondText; }
