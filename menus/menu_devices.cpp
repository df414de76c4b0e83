// Menu input from the keyboard, the two joysticks and the left mouse button: the menu
// joystick, the twelve menu actions with their edge detection and auto-repeat, the waits
// and the keyboard accessors.
#include "menus/menu_devices.h"

#include <atomic>

#include "core/error.h"
#include "core/input.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "platform/plat_clock.h"
#include "platform/plat_thread.h"
#include "platform/plat_window.h"
#include "race/game_state.h"
#include "render/screen2d.h"

// Indexed by eMenuInputAction. The poll writes the raw and fire fields, while the latch is set
// both by the poll, in repeat mode, and by the accessors.
stMenuInputAction g_a_stMenuInputActions[NB_MENU_INPUT_ACTIONS];
// Must be 0 or 1; any other value ends in the fatal error of fn_vDeriveFireFlags.
uint8_t g_ucMenuInputRepeat;
int32_t g_lMenuRepeatDelay = C_lMenuRepeatDelay;
int32_t g_lMenuRepeatPeriod = C_lMenuRepeatPeriod;
// Remembers which source began the hold, so that only the release of that source ends it.
uint8_t g_ucMenuValidateState;
uint32_t g_ulMenuJoystickDetectMs;
uint32_t g_ulMenuInputPassMs;
// Lets the first detection run at once; without it, a clock still under one second would hold that
// attempt back.
bool g_bMenuJoystickDetectTried;
// Columns 0 to 3 are for x and 4 to 7 for y. A row keeps its old values when its joystick is not
// of mode 2.
int32_t g_a8_lMenuJoystickZones[NB_MAX_JOYSTICKS][8];

namespace {

// Scan codes of the keys the menus read.
constexpr uint8_t C_ucScanEscape = 1, C_ucScanBackspace = 14, C_ucScanTab = 15, C_ucScanReturn = 28,
                  C_ucScanLeftShift = 42, C_ucScanRightShift = 54, C_ucScanKeypadStar = 55, C_ucScanSpace = 57,
                  C_ucScanF1 = 59, C_ucScanKeypadEnter = 156, C_ucScanHome = 199, C_ucScanUp = 200, C_ucScanLeft = 203,
                  C_ucScanRight = 205, C_ucScanDown = 208;
// The keys of fn_bAnyMenuInput and the waits.
constexpr uint8_t a_ucMenuKeys[] = {C_ucScanHome,        C_ucScanBackspace, C_ucScanTab,   C_ucScanUp,
                                    C_ucScanDown,        C_ucScanLeft,      C_ucScanRight, C_ucScanReturn,
                                    C_ucScanKeypadEnter, C_ucScanEscape,    C_ucScanF1,    C_ucScanSpace};
// The letter keys that every layout keeps in place (the others come from the detection),
// the digits 1 to 0 and the keypad digits 7 8 9 4 5 6 1 2 3 0.
constexpr uint8_t a_ucFixedLetterKeys[] = {18, 19, 20, 22, 23, 24, 25, 31, 32, 33,
                                           34, 35, 36, 37, 38, 45, 46, 47, 48, 49};
constexpr uint8_t a_ucDigitKeys[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 71, 72, 73, 75, 76, 77, 79, 80, 81, 82};

// The key state is loaded atomically on each call, so two calls in one pass may see different
// states of the same key.
bool fn_bKey(uint8_t ucScan) { return g_a_ucKeyState[ucScan].load() != 0; }

// Shift, letters and digits are not in the table, so they do not count as menu input here.
bool fn_bAnyMenuKey() {
  for (uint8_t ucScan : a_ucMenuKeys)
    if (fn_bKey(ucScan)) return true;
  return false;
}

// The loop relies on the six state constants being contiguous, from Up to Button2.
bool fn_bAnyJoystickState() {
  for (uint8_t ucState = C_ucMenuInputUp; ucState <= C_ucMenuInputButton2; ++ucState)
    if (fn_ucGetMenuInput(ucState) != 0) return true;
  return false;
}

// The record of the joystick that serves the menus; null when none (or when every state
// must read 0).
const stPlayerControl *fn_p_stMenuJoystick() {
  const bool bFirst = g_a_stPlayerControl[0].bPresent == 1, bSecond = g_a_stPlayerControl[1].bPresent == 1;
  if (bFirst && bSecond) {
    // With two joysticks present, the first player whose choice is 1 or 3 and who has a valid
    // joystick number decides. Numbers start at 1: choice 1 with device 2 gives record 1.
    for (int32_t p = 0; p < 2; ++p) {
      const uint8_t ucMode = g_a_ucDeviceKindChoice[p];
      const uint8_t ucJoystick = g_a_ucPlayerDevice[p];
      if ((ucMode == 1 || ucMode == 3) && (ucJoystick == 1 || ucJoystick == 2))
        return &g_a_stPlayerControl[ucJoystick - 1];
    }
    // Neither player points at a joystick. The first one serves, unless it is of mode 2; then null
    // makes fn_ucGetMenuInput answer 0 for every state.
    if (g_a_stPlayerControl[0].ucDeviceKind == 2) return nullptr;
    return &g_a_stPlayerControl[0];
  }
  // A lone joystick serves the menus whatever the players chose and whatever its mode.
  if (bFirst) return &g_a_stPlayerControl[0];
  if (bSecond) return &g_a_stPlayerControl[1];
  return nullptr;
}

// Raw state of an action: held or not; an input found up clears the raw state and the latch.
void fn_vSample(int32_t lAction, bool bHeld) {
  stMenuInputAction &st = g_a_stMenuInputActions[lAction];
  if (bHeld) {
    st.lRaw = 1;
  } else {
    st.lRaw = 0;
    // Clearing both latch bits re-arms the action, so the next press fires at once instead of
    // continuing an old repeat.
    st.lLatch = 0;
  }
}

void fn_vSetRefreshPeriod(uint32_t ulMs) {
  g_stLoadingScreen.ulRefreshInterval = ulMs;
  g_stLoadingScreen.bForceCopy = 1;
}

// State machine for validation. If the mouse button is held and Return is then pressed, the state
// stays 2 until the button is released. That pass gives 0 and clears the latch; the next pass
// finds Return still down, goes to 1 and fires anew.
void fn_vUpdateValidateState() {
  const bool bKeyOrButton =
      fn_bKey(C_ucScanReturn) || fn_bKey(C_ucScanKeypadEnter) || fn_ucGetMenuInput(C_ucMenuInputButton1) != 0;
  const bool bMouse = (g_ucMouseButtons.load() & C_ucMouseLeftDown) != 0;
  switch (g_ucMenuValidateState) {
  case 0:
    // The mouse is tested first, so it wins when both sources go down in the same pass.
    if (bMouse) g_ucMenuValidateState = 2;
    else if (bKeyOrButton) g_ucMenuValidateState = 1;
    // Reached only from the idle state, so the short refresh period is set once per hold and not
    // on each pass.
    if (g_ucMenuValidateState != 0) fn_vSetRefreshPeriod(C_ulMenuRefreshHeldMs);
    break;
  case 1:
    if (!bKeyOrButton) {
      g_ucMenuValidateState = 0;
      fn_vSetRefreshPeriod(C_ulMenuRefreshIdleMs);
    }
    break;
  default:
    if (!bMouse) {
      g_ucMenuValidateState = 0;
      fn_vSetRefreshPeriod(C_ulMenuRefreshIdleMs);
    }
    break;
  }
  stMenuInputAction &st = g_a_stMenuInputActions[eMenuActionValidate];
  // The raw value can be 2 as well as 1, so users of lRaw must test for non-zero. This action
  // bypasses fn_vSample and therefore has to clear its own latch.
  st.lRaw = g_ucMenuValidateState;
  if (g_ucMenuValidateState == 0) st.lLatch = 0;
}

void fn_vDeriveFireFlags() {
  // Without repeat, a held action keeps firing pass after pass until an accessor latches it, so a
  // press that is still held is not lost if one pass goes unread.
  if (g_ucMenuInputRepeat == 0) {
    for (stMenuInputAction &st : g_a_stMenuInputActions) st.lFire = st.lRaw != 0 && st.lLatch == 0 ? 1 : 0;
    return;
  }
  if (g_ucMenuInputRepeat != 1) fn_vFatalError("HARD", "MENUIN", "MENUIN");
  // Time is added before the decisions below, so the current frame counts towards the delay.
  // Actions without a latch have no running timer.
  for (stMenuInputAction &st : g_a_stMenuInputActions)
    if (st.lLatch != 0) st.lTimer += g_lDeltaTime;
  for (stMenuInputAction &st : g_a_stMenuInputActions) {
    if (st.lRaw == 0) {
      st.lTimer = 0;
      st.lFire = 0;
    } else if (st.lLatch == 0) {
      st.lTimer = 0;
      st.lFire = 1;
      // In repeat mode the poll sets the latch itself, so the first fire lasts a single pass even
      // if no accessor reads it.
      st.lLatch |= 1;
    } else if ((st.lLatch & 2) != 0) {
      // The timer restarts from zero, so a long frame gives one repeat only: 4096 units against a
      // period of 1024 fire once, not four times.
      st.lFire = st.lTimer > g_lMenuRepeatPeriod ? 1 : 0;
      if (st.lFire != 0) st.lTimer = 0;
    } else if (st.lTimer > g_lMenuRepeatDelay) {
      // With 1092 units per pass, 60 passes give 65520, still under the delay of 65536; the 61st
      // gives 66612 and fires. Bit 1 then selects the shorter period until release.
      st.lTimer = 0;
      st.lFire = 1;
      st.lLatch |= 2;
    } else {
      st.lFire = 0;
    }
  }
}

// Both records are shown to the poll as present and of mode 1, then get their own modes back.
// bPresent is not restored: it keeps the 1 set here or whatever the poll writes.
void fn_vPollBothJoysticks() {
  const uint8_t ucMode0 = g_a_stPlayerControl[0].ucDeviceKind, ucMode1 = g_a_stPlayerControl[1].ucDeviceKind;
  for (int32_t i = 0; i < NB_MAX_JOYSTICKS; ++i) {
    g_a_stPlayerControl[i].ucDeviceKind = 1;
    g_a_stPlayerControl[i].bPresent = 1;
  }
  fn_bPollJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
  g_a_stPlayerControl[0].ucDeviceKind = ucMode0;
  g_a_stPlayerControl[1].ucDeviceKind = ucMode1;
}

void fn_vKeepJoysticksAlive() {
  if (g_a_stPlayerControl[0].bPresent == 1 || g_a_stPlayerControl[1].bPresent == 1) {
    fn_vPollBothJoysticks();
    return;
  }
  g_ulMenuInputPassMs = PLT_fn_ulGetMilliseconds();
  // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFF00 to
  // 0x00000100 it gives 512. Exactly 1000 still waits.
  if (g_bMenuJoystickDetectTried && g_ulMenuInputPassMs - g_ulMenuJoystickDetectMs <= 1000) return;
  g_bMenuJoystickDetectTried = true;
  // Stamped before the calibration, so the time that takes counts towards the next second.
  g_ulMenuJoystickDetectMs = g_ulMenuInputPassMs;
  fn_vCalibrateJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
  fn_vPollBothJoysticks();
}

// lFire is left as it is, so a second call in the same pass gives the same answer. The latch takes
// effect at the next poll, which then drops the fire flag.
uint8_t fn_ucTake(int32_t lAction) {
  stMenuInputAction &st = g_a_stMenuInputActions[lAction];
  if (st.lFire != 0) st.lLatch |= 1;
  return static_cast<uint8_t>(st.lFire);
}

// One pause between two polls of a wait; false when the wait must end (headless back end,
// or the game thread asked to stop).
bool fn_bWaitGoesOn() {
  if (PLT_fn_eGetBackend() == PLT_eBackendHeadless) return false;
  if (!PLT_fn_bPausePoint()) return false;
  PLT_fn_vSleep(1);
  fn_vNextKeyPass();
  return true;
}

bool fn_bLetterOrDigitDown() {
  for (uint8_t ucScan : a_ucFixedLetterKeys)
    if (fn_bKey(ucScan)) return true;
  // An entry of 255 is passed over and not used as a scan code.
  for (uint8_t ucScan : g_a_ucLayoutKeys)
    if (ucScan != 255 && fn_bKey(ucScan)) return true;
  for (uint8_t ucScan : a_ucDigitKeys)
    if (fn_bKey(ucScan)) return true;
  return fn_bKey(C_ucScanKeypadStar);
}

} // namespace

uint8_t fn_ucGetMenuInput(uint8_t ucState) {
  const stPlayerControl *p_st = fn_p_stMenuJoystick();
  // Mend: a joystick found present before it was given its reading record (the keep-alive
  // may mark it present first) reads no state instead of reading through a null record.
  if (p_st == nullptr || p_st->p_stReading == nullptr) return 0;
  switch (ucState) {
  case C_ucMenuInputUp: return fn_bJoystickUp(p_st) ? 1 : 0;
  case C_ucMenuInputDown: return fn_bJoystickDown(p_st) ? 1 : 0;
  case C_ucMenuInputLeft: return fn_bJoystickLeft(p_st) ? 1 : 0;
  case C_ucMenuInputRight: return fn_bJoystickRight(p_st) ? 1 : 0;
  // Buttons pass on the low byte of the reading, while directions give exactly 1, so callers
  // should test for non-zero.
  case C_ucMenuInputButton1: return static_cast<uint8_t>(p_st->p_stReading->a_lButton[0]);
  case C_ucMenuInputButton2: return static_cast<uint8_t>(p_st->p_stReading->a_lButton[1]);
  default: return 0;
  }
}

// The order matters: the frame time feeds the repeat timers, and all twelve raw states must be set
// before the fire flags are derived. The joysticks are polled last, so their fresh reading serves
// the next pass.
void fn_vPollMenuInput() {
  fn_lUpdateFrameTime();
  const bool bShift = fn_bKey(C_ucScanLeftShift) || fn_bKey(C_ucScanRightShift);
  fn_vSample(eMenuActionHome, fn_bKey(C_ucScanHome));
  fn_vSample(eMenuActionBack, fn_bKey(C_ucScanBackspace) || fn_ucGetMenuInput(C_ucMenuInputButton2) != 0);
  // Tab is split by Shift into two actions. Pressing Shift while Tab stays down releases Next and
  // starts Previous as a new press.
  fn_vSample(eMenuActionNext, fn_bKey(C_ucScanTab) && !bShift);
  fn_vSample(eMenuActionPrevious, fn_bKey(C_ucScanTab) && bShift);
  fn_vSample(eMenuActionUp, fn_bKey(C_ucScanUp) || fn_ucGetMenuInput(C_ucMenuInputUp) != 0);
  fn_vSample(eMenuActionDown, fn_bKey(C_ucScanDown) || fn_ucGetMenuInput(C_ucMenuInputDown) != 0);
  fn_vSample(eMenuActionLeft, fn_bKey(C_ucScanLeft) || fn_ucGetMenuInput(C_ucMenuInputLeft) != 0);
  fn_vSample(eMenuActionRight, fn_bKey(C_ucScanRight) || fn_ucGetMenuInput(C_ucMenuInputRight) != 0);
  fn_vUpdateValidateState();
  fn_vSample(eMenuActionEscape, fn_bKey(C_ucScanEscape));
  fn_vSample(eMenuActionFunctionKey, fn_bKey(C_ucScanF1));
  fn_vSample(eMenuActionSpace, fn_bKey(C_ucScanSpace));
  fn_vDeriveFireFlags();
  fn_vKeepJoysticksAlive();
}

uint8_t fn_ucMenuActionHome() { return fn_ucTake(eMenuActionHome); }
uint8_t fn_ucMenuActionBack() { return fn_ucTake(eMenuActionBack); }
uint8_t fn_ucMenuActionNext() { return fn_ucTake(eMenuActionNext); }
uint8_t fn_ucMenuActionPrevious() { return fn_ucTake(eMenuActionPrevious); }
uint8_t fn_ucMenuActionUp() { return fn_ucTake(eMenuActionUp); }
uint8_t fn_ucMenuActionDown() { return fn_ucTake(eMenuActionDown); }
uint8_t fn_ucMenuActionLeft() { return fn_ucTake(eMenuActionLeft); }
uint8_t fn_ucMenuActionRight() { return fn_ucTake(eMenuActionRight); }
uint8_t fn_ucMenuActionEscape() { return fn_ucTake(eMenuActionEscape); }
uint8_t fn_ucMenuActionFunctionKey() { return fn_ucTake(eMenuActionFunctionKey); }
uint8_t fn_ucMenuActionSpace() { return fn_ucTake(eMenuActionSpace); }

// Returns the raw state and not the fire flag, so it stays 1 or 2 for as long as the input is
// held, even once latched. A caller that must act once per press has to wait for the release.
uint8_t fn_ucMenuActionValidate() {
  stMenuInputAction &st = g_a_stMenuInputActions[eMenuActionValidate];
  if (st.lFire != 0) st.lLatch |= 1;
  return static_cast<uint8_t>(st.lRaw);
}

// g_ucMenuValidateState is not reset. A validation input held across this call returns to lRaw at
// the next poll with a clear latch, and fires again.
void fn_vInitMenuInput() {
  for (stMenuInputAction &st : g_a_stMenuInputActions) st = stMenuInputAction{};
  g_lMenuRepeatDelay = C_lMenuRepeatDelay;
  g_lMenuRepeatPeriod = C_lMenuRepeatPeriod;
  g_ucMenuInputRepeat = 0;
}

// Latches and timers carry over, so an action already consumed and still held begins to repeat
// after the delay.
void fn_vSetMenuInputRepeatOn() { g_ucMenuInputRepeat = 1; }
void fn_vSetMenuInputRepeatOff() { g_ucMenuInputRepeat = 0; }
uint8_t fn_ucGetMenuInputRepeat() { return g_ucMenuInputRepeat; }

// g_ucLastKey is read and not cleared, so this can be true with no key down. The waits below do
// not look at it.
bool fn_bAnyMenuInput() { return g_ucLastKey.load() != 0 || fn_bAnyMenuKey() || fn_bAnyJoystickState(); }

// Returns at once if an input is already down, so wait for the release first when a new press is
// needed. Nothing tells the caller whether an input or a stop request ended the wait.
void fn_vWaitMenuInput() {
  for (;;) {
    if (fn_bAnyJoystickState() || fn_bAnyMenuKey()) return;
    if (!fn_bWaitGoesOn()) return;
    fn_vPollMenuInput();
  }
}

void fn_vWaitMenuInputRelease() {
  const uint8_t ucMode = g_bCursorKeyMode;
  for (;;) {
    const bool bKeys = fn_bAnyMenuKey(), bJoystick = fn_bAnyJoystickState();
    if (!bKeys && !bJoystick) return;
    // A change of cursor-key mode since the start, or an inactive window, ends the wait even with
    // a key still down.
    if (g_bCursorKeyMode != ucMode || g_bWindowActive.load() == 0) return;
    // With no key down, a joystick state can prolong the wait only while
    // g_a_bJoystickCalibrated[0] is set.
    if (bJoystick && !bKeys && g_a_bJoystickCalibrated[0] == 0) return;
    if (!fn_bWaitGoesOn()) return;
    fn_vPollMenuInput();
  }
}

// Polls before testing, unlike the two waits above, so at least one sampling pass runs even on the
// headless back end.
void fn_vWaitLetterKeysRelease() {
  for (;;) {
    fn_vPollMenuInput();
    if (!fn_bLetterOrDigitDown()) return;
    if (!fn_bWaitGoesOn()) return;
  }
}

void fn_vRedetectKeyboardLayout() { fn_vDetectKeyboardLayout(); }

uint8_t fn_ucScanCodeToChar(uint8_t ucScan) { return g_a_ucKeyChar[ucScan]; }

uint8_t fn_ucGetLastKey() { return g_ucLastKey.load(); }

uint8_t fn_ucComputeMenuJoystickZones() {
  // Repeat is switched off even when no joystick is of mode 2 and the result is 0.
  g_ucMenuInputRepeat = 0;
  uint8_t ucCount = 0;
  for (int32_t i = 0; i < NB_MAX_JOYSTICKS; ++i) {
    const stPlayerControl &st = g_a_stPlayerControl[i];
    if (st.ucDeviceKind != 2) continue;
    int32_t *a8_l = g_a8_lMenuJoystickZones[i];
    // Gives the point a quarter of the way from a to b. The 64-bit product keeps 3 * a from
    // overflowing, and the division truncates towards zero.
    const auto fn_lQuarter = [](int32_t a, int32_t b) {
      return static_cast<int32_t>((3 * static_cast<int64_t>(a) + b) / 4);
    };
    // With minimum 0, centre 100 and maximum 200, the four x points are 25, 75, 125 and 175. The y
    // points follow the same pattern.
    a8_l[0] = fn_lQuarter(st.lXMin, st.lXCentre);
    a8_l[1] = fn_lQuarter(st.lXCentre, st.lXMin);
    a8_l[2] = fn_lQuarter(st.lXCentre, st.lXMax);
    a8_l[3] = fn_lQuarter(st.lXMax, st.lXCentre);
    a8_l[4] = fn_lQuarter(st.lYMin, st.lYCentre);
    a8_l[5] = fn_lQuarter(st.lYCentre, st.lYMin);
    a8_l[6] = fn_lQuarter(st.lYCentre, st.lYMax);
    a8_l[7] = fn_lQuarter(st.lYMax, st.lYCentre);
    ++ucCount;
  }
  return ucCount;
}
