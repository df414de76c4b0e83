// The game's link set-up: starts NetLib with the game's limits, finds the kinds of link
// the machine offers (COM ports, data modems, IPX, TCP), keeps the lists the network
// pages show, and opens and closes the one link the player chose. Progress and failures
// go to trace channel 15.
#pragma once
#include <cstdint>

constexpr uint8_t MULTI_C_ucLinkNone = 0;
constexpr uint8_t MULTI_C_ucLinkCable = 1;
constexpr uint8_t MULTI_C_ucLinkIpx = 2;
constexpr uint8_t MULTI_C_ucLinkModemCall = 3;
constexpr uint8_t MULTI_C_ucLinkModemAnswer = 4;
constexpr uint16_t MULTI_C_uwLinkTraceChannel = 15;
constexpr uint32_t MULTI_C_ulNetLibMemory = 204800;
constexpr uint32_t MULTI_C_ulCableLineRate = 57600;
constexpr uint8_t MULTI_C_ucNbComPorts = 4;
constexpr uint8_t MULTI_C_ucNbTransportKinds = 5;
constexpr uint32_t MULTI_C_ulModemNameSize = 16;
constexpr uint32_t MULTI_C_ulPhoneNumberSize = 16;

extern int32_t g_bNetLibUp;
extern uint8_t g_ucLinkState;
extern uint8_t g_ucLinkPort; // open COM index 0-3, 255 none
extern uint8_t g_ucNbComPorts;
extern int32_t g_alComPortAvailable[MULTI_C_ucNbComPorts];
extern uint16_t g_uwIPXSocket; // 0xFFFF none
extern uint8_t g_ucModem;      // 255 none
extern uint8_t g_ucNbModems;
extern char *g_p_szModemNames;   // (count + 1) names of 16 bytes
extern int32_t *g_p_lModemLines; // (count + 1) line indexes
extern char g_szPhoneNumber[MULTI_C_ulPhoneNumberSize];
extern uint8_t g_ucNbTransports;
// In order: always 1, cable link, modem, IPX, TCP.
extern int32_t g_a_lTransportAvailable[MULTI_C_ucNbTransportKinds];
// "COM1" to "COM4".
extern const char g_a_szComPortName[MULTI_C_ucNbComPorts][5];

// The network settings of the ini file (section Z9), read when NetLib starts: the device
// of each COM port (Z9NET_COM1 to Z9NET_COM5), the IPX-over-UDP address and port range
// (Z9NET_UDPADDRESS, Z9NET_UDPBASE, Z9NET_UDPRANGE) and the seed of NetLib's random player
// ids (Z9NET_SEED; without it a new seed each run, so two copies on one machine never
// draw the same ids). Missing or invalid keys leave NetLib's defaults.
struct stMultiNetSettings {
  char a_szComDevice[5][256]; // empty: NetLib's default
  char szUdpAddress[64];      // empty: NetLib's default
  uint16_t uwUdpBase;         // 0: NetLib's default
  uint16_t uwUdpRange;
  bool bSeed;
  uint32_t ulSeed;
};
constexpr uint16_t MULTI_C_uwGameIpxSocket = 1617;
constexpr unsigned long MULTI_C_ulMaxUdpRange = 64;
constexpr unsigned long MULTI_C_ulMaxUdpBase = 65535 - MULTI_C_uwGameIpxSocket - MULTI_C_ulMaxUdpRange;
void MULTI_fn_vReadNetSettings(const char *szIniFile, stMultiNetSettings *p_stSettings);
// Reads the game's ini file and applies its network settings to the selected NetLib.
void MULTI_fn_vApplyNetSettings();

// Starts NetLib once and probes the links; answers 1.
bool MULTI_fn_bInitNetLib();
// Opens COM port index (0-3) as the cable link; an index of 4 or more, or the open one, answers 1.
bool MULTI_fn_bInitLinkPort(uint8_t ucIndex);
bool MULTI_fn_bInitIPXPort(uint16_t uwSocket);
bool MULTI_fn_bSelectModem(uint8_t ucIndex);
bool MULTI_fn_bDialModem(const char *szNumber);
bool MULTI_fn_bAnswerModem();
// Copies up to ucMax modem names, each cut to min(16, entry size) bytes; answers the count.
uint8_t MULTI_fn_ucGetModemNames(char *p_cBuffer, uint32_t ulEntrySize, uint8_t ucMax);
// Copies the four COM flags; answers 16 (their size).
uint32_t MULTI_fn_ulGetComPorts(void *p_vDestination);
void MULTI_fn_vCloseTransports();
bool MULTI_fn_bShutdownNetwork();
uint8_t MULTI_fn_ucProbeComPorts();
uint8_t MULTI_fn_ucListModems();
uint8_t MULTI_fn_ucCountModems();
uint8_t MULTI_fn_ucCountTransports();
// Queries.
uint8_t MULTI_fn_ucGetLinkPort();
uint16_t MULTI_fn_uwGetIPXSocket();
char *MULTI_fn_p_szGetPhoneNumber();
char *MULTI_fn_p_szGetSecondText();
