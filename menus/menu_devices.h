// Menu input from the keyboard, the two joysticks and the left mouse button.
//
// Two layers: the menu joystick (one of six states of the joystick that serves the menus)
// and twelve menu actions sampled once per pass by fn_vPollMenuInput from the key-state
// table and the menu joystick, with edge detection and an optional auto-repeat. A keyboard-
// or joystick-driven menu loop polls once per pass, then reads the accessors.
#pragma once
#include <cstdint>

// Menu joystick states.
constexpr uint8_t C_ucMenuInputUp = 0, C_ucMenuInputDown = 1, C_ucMenuInputLeft = 2, C_ucMenuInputRight = 3,
                  C_ucMenuInputButton1 = 4, C_ucMenuInputButton2 = 5;

// The twelve menu actions, in the order of their records.
enum eMenuInputAction : int32_t {
  eMenuActionHome = 0,
  eMenuActionBack = 1,
  eMenuActionNext = 2,
  eMenuActionPrevious = 3,
  eMenuActionUp = 4,
  eMenuActionDown = 5,
  eMenuActionLeft = 6,
  eMenuActionRight = 7,
  eMenuActionValidate = 8,
  eMenuActionEscape = 9,
  eMenuActionFunctionKey = 10,
  eMenuActionSpace = 11,
  NB_MENU_INPUT_ACTIONS = 12
};

// One menu action: raw state (non-zero while held), fire flag (1 when it fires in this
// pass), latch bits (bit 0 seen or consumed since the input went down, bit 1 repeating),
// hold timer (16.16 seconds while latched).
struct stMenuInputAction {
  int32_t lRaw;
  int32_t lFire;
  int32_t lLatch;
  int32_t lTimer;
};
extern stMenuInputAction g_a_stMenuInputActions[NB_MENU_INPUT_ACTIONS];

constexpr int32_t C_lMenuRepeatDelay = 65536; // one second
constexpr int32_t C_lMenuRepeatPeriod = 1024; // 1/64 second
// The 2D screen's refresh period while a validation input is held, and otherwise (ms).
constexpr uint32_t C_ulMenuRefreshHeldMs = 40;
constexpr uint32_t C_ulMenuRefreshIdleMs = 100000;

// 0 fire until consumed, 1 auto-repeat.
extern uint8_t g_ucMenuInputRepeat;
// 16.16 seconds before the first repeat, and between later repeats.
extern int32_t g_lMenuRepeatDelay;
extern int32_t g_lMenuRepeatPeriod;
// 0 no validation input, 1 Return, keypad Enter or joystick button 1 held, 2 left mouse
// button held.
extern uint8_t g_ucMenuValidateState;
// The last joystick detection attempt (ms; made once at most every second while no
// joystick is present), whether one was made, and the time of the current pass.
extern uint32_t g_ulMenuJoystickDetectMs;
extern bool g_bMenuJoystickDetectTried;
extern uint32_t g_ulMenuInputPassMs;
// The threshold points of each joystick of mode 2: on x, then on y, the points a quarter
// and three quarters of the way from the minimum to the centre, then from the centre to
// the maximum.
extern int32_t g_a8_lMenuJoystickZones[2][8];

// Non-zero when that state is active on the menu joystick; 0 for any other state.
uint8_t fn_ucGetMenuInput(uint8_t ucState);
// One sampling pass: frame time, the twelve actions, the fire flags, the joysticks kept alive.
void fn_vPollMenuInput();

// The actions: latch the action when it fires; return the low byte of its fire flag
// (Validate: of its raw state, the validation state).
uint8_t fn_ucMenuActionHome();
uint8_t fn_ucMenuActionBack();
uint8_t fn_ucMenuActionNext();
uint8_t fn_ucMenuActionPrevious();
uint8_t fn_ucMenuActionUp();
uint8_t fn_ucMenuActionDown();
uint8_t fn_ucMenuActionLeft();
uint8_t fn_ucMenuActionRight();
uint8_t fn_ucMenuActionValidate();
uint8_t fn_ucMenuActionEscape();
uint8_t fn_ucMenuActionFunctionKey();
uint8_t fn_ucMenuActionSpace();

// Clears the actions; delay one second, period 1/64 second, repeat mode 0.
void fn_vInitMenuInput();
void fn_vSetMenuInputRepeatOn();
void fn_vSetMenuInputRepeatOff();
uint8_t fn_ucGetMenuInputRepeat();
// True when a last key is recorded, a menu key is down or a menu joystick state is active.
bool fn_bAnyMenuInput();
// Waits for a menu key or joystick state; for their release; for the letter and digit
// keys' release. They sleep between polls, return at a pause or stop request, and at once
// on the headless back end.
void fn_vWaitMenuInput();
void fn_vWaitMenuInputRelease();
void fn_vWaitLetterKeysRelease();
// Runs the keyboard-layout detection again.
void fn_vRedetectKeyboardLayout();
// The character a scan code types in the detected layout (0 for none).
uint8_t fn_ucScanCodeToChar(uint8_t ucScan);
// The scan code of the last key pressed.
uint8_t fn_ucGetLastKey();
// Repeat mode 0, then the eight threshold points of every joystick of mode 2; returns the
// number of joysticks whose points were stored.
uint8_t fn_ucComputeMenuJoystickZones();
