// Joysticks, read the way the multimedia joystick functions reported them: axes
// 0..65535 with the centre near 32767, buttons as a bit word.
// sdl: SDL's joystick devices, device n being SDL's device index n.
// headless: devices described by a script of timed events (see PLT_fn_bLoadJoystickScript).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/plat_window.h"

constexpr unsigned PLT_C_uiNbJoysticks = 2;
constexpr size_t PLT_C_ulJoystickNameSize = 32;
// Buttons reported in the position's bit word; a device may have more.
constexpr unsigned PLT_C_uiNbJoystickButtonBits = 32;

struct PLT_stJoystickCaps {
  uint16_t uwManufacturerId;
  uint16_t uwProductId;
  char szName[PLT_C_ulJoystickNameSize];
  uint32_t ulXMin;
  uint32_t ulXMax;
  uint32_t ulYMin;
  uint32_t ulYMax;
  uint32_t ulNbButtons; // as the device reports it
};

struct PLT_stJoystickPos {
  uint32_t ulX;
  uint32_t ulY;
  uint32_t ulButtons; // bit i set while button i is down
};

// False when the device does not exist or cannot be read.
bool PLT_fn_bGetJoystickPos(unsigned uiDevice, PLT_stJoystickPos *p_stPos);
bool PLT_fn_bGetJoystickCaps(unsigned uiDevice, PLT_stJoystickCaps *p_stCaps);

// The devices follow the window back end; tests may pick one here.
void PLT_fn_vSetJoystickBackend(PLT_eBackend eBackend);
// Closes the open devices (sdl) and forgets the script (headless).
void PLT_fn_vCloseJoysticks();

// Headless devices. The script holds lines "<ms> joy <n> <event>", n being 0 or 1:
//   connect <buttons> <vendor> <product> <name>   the device appears, centred, no button down
//   disconnect                                    the device goes away
//   axis <x> <y>                                  stick position, 0..65535 each
//   button <i> <down|up>                          button i (0..31)
// Times are milliseconds of the clock since the script was loaded; other lines are
// skipped, '#' starts a comment. False (the line on stderr) when the file cannot be read
// or a joystick line is malformed; nothing is loaded then. In headless runs the file
// named by ZARN_JOY_SCRIPT is loaded at the first query when none was loaded.
bool PLT_fn_bLoadJoystickScript(const char *szPath);
