// Input devices, player controls and typed codes.
#pragma once
#include <cstdint>

#include "core/typedcodes.h"

// Control bits of a human player's control word (the low byte).
constexpr uint32_t C_ulCtrlAccelerate = 1;
constexpr uint32_t C_ulCtrlLeft = 4;
constexpr uint32_t C_ulCtrlRight = 8;
constexpr uint32_t C_ulCtrlBrake = 16;
constexpr uint32_t C_ulCtrlShiftUp = 32;
constexpr uint32_t C_ulCtrlShiftDown = 64;

constexpr int NB_MAX_JOYSTICKS = 2;
constexpr int NB_MAX_JOYSTICK_BUTTONS = 32;
constexpr int NB_PLAYER_CONTROLS = 3;
// Record 2 is the computer drivers'.
constexpr int C_lComputerControl = 2;

struct stJoystickReading {
  int32_t lX; // 0..255
  int32_t lY;
  int32_t a_lButton[NB_MAX_JOYSTICK_BUTTONS]; // 1 while down; the first ucNbButtons written
};

struct stPlayerControl {
  int32_t lXMin;
  int32_t lYMin;
  int32_t lXMax;
  int32_t lYMax;
  int32_t lXCentre;
  int32_t lYCentre;
  int32_t lXLeft;
  int32_t lXRight;
  int32_t lYUp;
  int32_t lYDown;
  stJoystickReading *p_stReading; // none for record 2
  uint8_t ucDeviceKind;           // 0 keyboard, 1 digital, 2 analog linear, 3 analog quartic
  uint8_t bPresent;
  uint8_t ucJoystickNumber;
  uint8_t ucNbButtons; // at most NB_MAX_JOYSTICK_BUTTONS
  uint8_t ucPedalMode; // 1 brake up, 2 brake down, 4 throttle up, 8 throttle down
};

extern stJoystickReading g_a_stJoystickReading[NB_MAX_JOYSTICKS];
extern stPlayerControl g_a_stPlayerControl[NB_PLAYER_CONTROLS];
extern uint8_t g_a_bJoystickCalibrated[NB_MAX_JOYSTICKS];

// Key bindings shared by both players: [0] accelerate, [1] brake, [2] left, [3] right,
// [7] shift up, [8] shift down.
constexpr int NB_CONTROL_KEYS = 9;
extern uint8_t g_a_ucControlKeys[NB_CONTROL_KEYS];

// Joystick control masks [player][kind slot][entry]; kind slots in the order of device
// kinds 1, 3, 2; entry 2 stick up, 3 stick down, 4 + i button i.
constexpr int NB_BUTTON_MAP_KINDS = 3;
constexpr int NB_BUTTON_MAP_ENTRIES = 36;
extern int32_t g_a_lButtonMaps[2][NB_BUTTON_MAP_KINDS][NB_BUTTON_MAP_ENTRIES];
// The device chosen by each human player (0 keyboard, 1 first joystick, 2 second),
// written by the game-state machine; player 1's choice selects whose maps a record uses.
extern uint8_t g_a_ucPlayerDevice[2];
// The control choices of each human player as the control pages show them: the device
// of steering, gear change and throttle (0 KEYBOARD, 1 JOYSTICK, 2 JOYPAD, 3 WHEEL), the
// throttle and steering sensitivities, and the counter-steering and steering aids (0 or 1).
struct stPlayerDevices {
  uint8_t ucSteeringDevice;
  uint8_t ucGearDevice;
  uint8_t ucThrottleDevice;
  int32_t lThrottleSensitivity;
  int32_t lSteeringSensitivity;
  int32_t lCounterSteeringAid;
  int32_t lSteeringAid;
};
extern stPlayerDevices g_a_stPlayerDevices[2];

// Keyboard layout: the key names (writable; none where a key has no name), the scan codes
// of the keys that move between layouts (A, Q, Z, M, W, Y, full stop, second asterisk,
// question mark, exclamation mark; 255 = no such key) and the character each key types.
enum eLayoutSlot {
  eLayoutSlotA,
  eLayoutSlotQ,
  eLayoutSlotZ,
  eLayoutSlotM,
  eLayoutSlotW,
  eLayoutSlotY,
  eLayoutSlotFullStop,
  eLayoutSlotAsterisk,
  eLayoutSlotQuestion,
  eLayoutSlotExclamation,
  NB_LAYOUT_SLOTS
};
enum eKeyboardLayout { eKeyboardAzerty, eKeyboardQwertz, eKeyboardQwerty };
extern char *g_apszKeyNames[256];
extern uint8_t g_a_ucLayoutKeys[NB_LAYOUT_SLOTS];
extern uint8_t g_a_ucKeyChar[256];
extern eKeyboardLayout g_eKeyboardLayout;

void fn_vDetectKeyboardLayout();
const char *fn_szGetKeyName(long lScanCode);
bool fn_bKeyHasName(long lScanCode);
// Key waits end when the key comes. On the headless back end they follow the input
// script and give up once nothing can press a key any more (no script, or its last
// event delivered and read), so a headless run never hangs in a wait.
constexpr uint32_t C_ulLastKeyGraceMs = 20;
bool fn_bNoKeyCanCome();
uint8_t fn_ucWaitLastKey();
uint8_t fn_ucWaitKeyPress(uint8_t *p_bFound);

void fn_vDetectJoysticks(stJoystickReading *a_stReadings, stPlayerControl *a_stControls);
void fn_vCalibrateJoysticks(stJoystickReading *a_stReadings, stPlayerControl *a_stControls);
bool fn_bPollJoysticks(stJoystickReading *a_stReadings, stPlayerControl *a_stControls);
bool fn_bAnyButtonDown(const stJoystickReading *p_stReading, long lCount);
bool fn_bJoystickRight(const stPlayerControl *p_stControl);
bool fn_bJoystickLeft(const stPlayerControl *p_stControl);
bool fn_bJoystickUp(const stPlayerControl *p_stControl);
bool fn_bJoystickDown(const stPlayerControl *p_stControl);
// The control word of a human player: the first for records with fewer than 4 buttons,
// the mapped one for 4 or more.
uint32_t fn_ucReadPlayerControls(const stPlayerControl *p_stControl, const uint8_t *a_ucKeys);
uint32_t fn_ucReadPlayerControlsMapped(const stPlayerControl *p_stControl, const uint8_t *a_ucKeys);
// The control word a player's record gives now, read the way its button count asks.
uint32_t fn_ulReadPlayerControlWord(const stPlayerControl *p_stControl);
void fn_vUpdatePedalModes(stPlayerControl *a_stControls);
