// The modem transport (driver kind 1) and the line service that stands in for the
// telephony interface. Only net/netlib/ and its tests include this header.
#pragma once
#include <cstdint>

#include "net/netlib/netlib.h"

// The game's status callback: a call-state code and 1 for "disconnected".
typedef void (*tdfnNetLibModemStatus)(uint8_t ucCode, uint8_t ucDisconnected);

constexpr uint32_t NetLib_C_ulStringFormatBinary = 4;

// A line's device configuration: a 12-byte header, the communication configuration and
// the modem settings.
struct stModemDevConfig {
  uint32_t ulTotalSize;
  uint32_t ulVersion;
  uint32_t ulProviderSize;
  struct {
    uint32_t ulBaudRate;
    uint32_t ulFlags; // bit 0 raw, 2 CTS output flow, 4-5 DTR, 7 XON-continue, 12-13 RTS
    uint8_t ucByteSize;
    uint8_t ucParity;
    uint8_t ucStopBits;
  } stComm;
  struct {
    uint32_t ulCallSetupFailTimer;
    uint32_t ulInactivityTimeout;
    uint32_t ulSpeakerVolume;
    uint32_t ulSpeakerMode;
    uint32_t ulPreferredOptions;
  } stModem;
};

// Settings of the line service: the lines it offers, in order. A number is the path of a
// Unix-domain socket: the line answers there while it is open.
void NetLib_fn_vAddModemLine(const char *szName, const char *szNumber, uint8_t ucDataModem);
void NetLib_fn_vClearModemLines();
// Delivers the line service's waiting messages (NetLib's poll does it too).
void NetLib_fn_vPumpModemLine();

uint8_t NetLib_fn_ucRegisterModemDriver(void *hInstance, uint32_t ulLineRate);
uint8_t NetLib_fn_ucInitModemTapi();
uint8_t NetLib_fn_ucGetModemName(uint8_t ucFirst, int32_t *p_lLine, char *szBuffer, uint32_t ulSize);
uint8_t NetLib_fn_ucOpenModem(int32_t lLine);
uint8_t NetLib_fn_ucDialModem(const char *szNumber);
void NetLib_fn_vSetAutoAnswer(uint32_t ulOn);
uint8_t NetLib_fn_ucHangUpModem();
void NetLib_fn_vSetModemCallback(tdfnNetLibModemStatus p_fn);
uint16_t NetLib_fn_uwModemFirstPort();
uint16_t NetLib_fn_uwModemNextPort(uint16_t uwPort);
uint16_t NetLib_fn_uwModemFirstBroadcastPort();
uint16_t NetLib_fn_uwModemNextBroadcastPort(uint16_t uwPort);
void NetLib_fn_vCloseModem(stNetLibDriver *p_stDriver);
void NetLib_fn_vFreeModemState();
