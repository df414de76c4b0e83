// Keyboard layout, key names, joysticks and the control word of a human player.
#include "core/input.h"

#include <cstring>

#include "core/shell.h"
#include "platform/plat_clock.h"
#include "platform/plat_joystick.h"
#include "platform/plat_keyname.h"
#include "platform/plat_window.h"

// Turns keyboard and joystick state into control words made of C_ulCtrl bits, and keeps the tables
// that give scan codes their names and characters. Layout detection rebuilds the names, the layout
// slots and the characters together, and the two waiting functions then use them to accept a key.
// Joysticks go through detection, calibration and polling in that order: detection fills the
// control records, calibration sets their thresholds, and polling refreshes the readings that the
// direction tests compare with them. A record whose device kind falls to 0 is read from the
// keyboard from then on. All of this state is global and shared by the functions below.
stJoystickReading g_a_stJoystickReading[NB_MAX_JOYSTICKS];
stPlayerControl g_a_stPlayerControl[NB_PLAYER_CONTROLS];
// Set to 1 only when calibration finds the stick at rest near its centre; polling drops a stick
// whose entry is 0.
uint8_t g_a_bJoystickCalibrated[NB_MAX_JOYSTICKS];
uint8_t g_a_ucControlKeys[NB_CONTROL_KEYS];
// Entries 2 and 3 of a map are the masks for stick up and stick down, and entry 4 + i is the mask
// of button i.
int32_t g_a_lButtonMaps[2][NB_BUTTON_MAP_KINDS][NB_BUTTON_MAP_ENTRIES];
uint8_t g_a_ucPlayerDevice[2];
stPlayerDevices g_a_stPlayerDevices[2];
// Indexed by scan code. Null means the key has no name, which also makes fn_ucWaitKeyPress refuse
// it.
char *g_apszKeyNames[256];
// Scan code for each layout slot, 255 when the layout has no key for it.
uint8_t g_a_ucLayoutKeys[NB_LAYOUT_SLOTS];
// Character for each scan code; 0 means none, and fn_ucWaitLastKey keeps waiting on such a key.
uint8_t g_a_ucKeyChar[256];
eKeyboardLayout g_eKeyboardLayout = eKeyboardAzerty;

namespace {

// Names of an AZERTY keyboard, the table's contents before any detection.
struct stInitialKeyName {
  uint8_t ucScanCode;
  const char *szName;
};
// Several keys share a name (42 and 54 are both "Shift"), so a name does not identify a scan code.
constexpr stInitialKeyName C_a_stInitialKeyNames[] = {
    {1, "Escape"},    {2, "1"},
    {3, "2"},         {4, "3"},
    {5, "4"},         {6, "5"},
    {7, "6"},         {8, "7"},
    {9, "8"},         {10, "9"},
    {11, "0"},        {14, "Backspace"},
    {15, "Tab"},      {16, "A"},
    {17, "Z"},        {18, "E"},
    {19, "R"},        {20, "T"},
    {21, "Y"},        {22, "U"},
    {23, "I"},        {24, "O"},
    {25, "P"},        {28, "Enter"},
    {29, "Ctrl"},     {30, "Q"},
    {31, "S"},        {32, "D"},
    {33, "F"},        {34, "G"},
    {35, "H"},        {36, "J"},
    {37, "K"},        {38, "L"},
    {39, "M"},        {42, "Shift"},
    {43, "*"},        {44, "W"},
    {45, "X"},        {46, "C"},
    {47, "V"},        {48, "B"},
    {49, "N"},        {50, "?"},
    {51, "."},        {53, "!"},
    {54, "Shift"},    {55, "*"},
    {57, "Space"},    {58, "Caps lock"},
    {59, "F1"},       {60, "F2"},
    {61, "F3"},       {62, "F4"},
    {63, "F5"},       {64, "F6"},
    {65, "F7"},       {66, "F8"},
    {67, "F9"},       {68, "F10"},
    {69, "Num Lock"}, {70, "Scroll Lock"},
    {71, "7"},        {72, "8"},
    {73, "9"},        {74, "-"},
    {75, "4"},        {76, "5"},
    {77, "6"},        {78, "+"},
    {79, "1"},        {80, "2"},
    {81, "3"},        {82, "0"},
    {83, "."},        {87, "F11"},
    {88, "F12"},      {156, "Enter"},
    {157, "Ctrl"},    {199, "Home"},
    {200, "Up"},      {201, "PgUp"},
    {203, "Left"},    {205, "Right"},
    {207, "End"},     {208, "Down"},
    {209, "PgDn"},    {210, "Insert"},
    {211, "Delete"},  {255, "Five"},
};
static_assert(sizeof(C_a_stInitialKeyNames) / sizeof(C_a_stInitialKeyNames[0]) == 90);

// Room for 15 characters and the terminator; a longer name is cut.
constexpr size_t C_ulKeyNameSize = 16;
char g_a_szKeyNameText[256][C_ulKeyNameSize];

// Copies the name into the key's own buffer, so the caller's string need not outlive the call. A
// null name removes the key's name.
void fn_vSetKeyName(uint8_t ucScanCode, const char *szName) {
  if (szName == nullptr) {
    g_apszKeyNames[ucScanCode] = nullptr;
    return;
  }
  std::strncpy(g_a_szKeyNameText[ucScanCode], szName, C_ulKeyNameSize - 1);
  // strncpy writes no terminator when the name fills the space it is given.
  g_a_szKeyNameText[ucScanCode][C_ulKeyNameSize - 1] = 0;
  g_apszKeyNames[ucScanCode] = g_a_szKeyNameText[ucScanCode];
}

// The pointers are cleared first because a layout may have named a key that the AZERTY table
// lacks, such as 52.
void fn_vResetKeyNames() {
  for (char *&szName : g_apszKeyNames) szName = nullptr;
  for (const stInitialKeyName &stKey : C_a_stInitialKeyNames) fn_vSetKeyName(stKey.ucScanCode, stKey.szName);
}

// The table holds the AZERTY names from the start, before any detection.
const bool g_bKeyNamesReady = (fn_vResetKeyNames(), true);

// The row is picked by eKeyboardLayout and the column by eLayoutSlot, so the order here must
// follow both enums.
constexpr uint8_t C_a_ucLayoutSlots[3][NB_LAYOUT_SLOTS] = {
    {16, 30, 17, 39, 44, 21, 51, 43, 50, 53},   // AZERTY
    {30, 16, 21, 50, 17, 44, 52, 255, 53, 255}, // QWERTZ
    {30, 16, 44, 50, 17, 21, 52, 255, 53, 255}, // QWERTY
};

// Reads g_a_ucLayoutKeys, which must already hold the detected layout. A slot marked 255 is
// skipped.
void fn_vSetSlotChar(eLayoutSlot eSlot, uint8_t ucChar) {
  uint8_t ucKey = g_a_ucLayoutKeys[eSlot];
  if (ucKey != 255) g_a_ucKeyChar[ucKey] = ucChar;
}

// The maps of the record for its kind: player 0's for the joystick player 1 has chosen.
const int32_t *fn_p_lButtonMap(const stPlayerControl *p_stControl) {
  // Kind 0 has no map and kinds above 3 are outside the table, so callers must rule both out
  // first. Kinds 2 and 3 take slots 2 and 1, not their own order.
  static constexpr int C_a_lKindSlot[4] = {-1, 0, 2, 1};
  int lSlot = C_a_lKindSlot[p_stControl->ucDeviceKind];
  uint8_t ucChoice = g_a_ucPlayerDevice[0];
  // The record is recognised by its address, so a copy of it would get set 1. With a choice of 2,
  // the record at index 1 uses set 0 and the others use set 1; a choice of 0 gives set 1 to every
  // record.
  bool bPlayer1 = ucChoice >= 1 && ucChoice <= NB_MAX_JOYSTICKS && p_stControl == &g_a_stPlayerControl[ucChoice - 1];
  return g_a_lButtonMaps[bPlayer1 ? 0 : 1][lSlot];
}

// The keyboard device is read directly, not through the shell's key table (which
// leaves out presses while left Alt is held).
uint32_t fn_ulReadControlKeys(const uint8_t *a_ucKeys) {
  uint8_t a_ucState[PLT_C_ulKeyboardStateSize];
  // A failed read counts as no key held.
  if (!PLT_fn_bGetKeyboardState(a_ucState)) return 0;
  uint32_t ulWord = 0;
  // The positions in a_ucKeys are fixed: 0 accelerate, 1 brake, 2 left, 3 right, 7 shift up, 8
  // shift down. Opposite keys held together set both bits.
  if (a_ucState[a_ucKeys[3]] != 0) ulWord |= C_ulCtrlRight;
  if (a_ucState[a_ucKeys[2]] != 0) ulWord |= C_ulCtrlLeft;
  if (a_ucState[a_ucKeys[0]] != 0) ulWord |= C_ulCtrlAccelerate;
  if (a_ucState[a_ucKeys[1]] != 0) ulWord |= C_ulCtrlBrake;
  if (a_ucState[a_ucKeys[7]] != 0) ulWord |= C_ulCtrlShiftUp;
  if (a_ucState[a_ucKeys[8]] != 0) ulWord |= C_ulCtrlShiftDown;
  return ulWord;
}

// Shared by both readers; lButtons is how many buttons OR their masks in.
uint32_t fn_ulReadControls(const stPlayerControl *p_stControl, const uint8_t *a_ucKeys, long lButtons) {
  // Tested before the reading pointer, since the keyboard needs no joystick reading.
  if (p_stControl->ucDeviceKind == 0) return fn_ulReadControlKeys(a_ucKeys);
  // The computer's record has a null reading and so gives an empty word here.
  if (p_stControl->ucDeviceKind > 3 || p_stControl->p_stReading == nullptr) return 0;
  const int32_t *a_lMap = fn_p_lButtonMap(p_stControl);
  uint32_t ulWord = 0;
  if (fn_bJoystickRight(p_stControl)) ulWord |= C_ulCtrlRight;
  if (fn_bJoystickLeft(p_stControl)) ulWord |= C_ulCtrlLeft;
  // Left and right have fixed bits, while up and down give whatever masks the map holds.
  if (fn_bJoystickUp(p_stControl)) ulWord |= static_cast<uint32_t>(a_lMap[2]);
  if (fn_bJoystickDown(p_stControl)) ulWord |= static_cast<uint32_t>(a_lMap[3]);
  // Keeps the loop inside both the reading's buttons and the map entries that start at 4.
  if (lButtons > NB_MAX_JOYSTICK_BUTTONS) lButtons = NB_MAX_JOYSTICK_BUTTONS;
  for (long i = 0; i < lButtons; ++i)
    if (p_stControl->p_stReading->a_lButton[i] != 0) ulWord |= static_cast<uint32_t>(a_lMap[4 + i]);
  return ulWord;
}

// The scale of the game: the device's 16-bit position >> 8.
int32_t fn_lScale(uint32_t ulValue) { return static_cast<int32_t>(ulValue >> 8); }

} // namespace

// Decides from the names the platform gives to scan codes 16 and 21: "A" on 16 means AZERTY, "Z"
// on 21 means QWERTZ, and anything else, failed lookups included, means QWERTY.
void fn_vDetectKeyboardLayout() {
  char szName[5];
  eKeyboardLayout eLayout = eKeyboardQwerty;
  if (PLT_fn_bGetKeyNameText(16, szName, sizeof(szName)) && szName[0] == 'A') {
    eLayout = eKeyboardAzerty;
  } else if (PLT_fn_bGetKeyNameText(21, szName, sizeof(szName)) && szName[0] == 'Z') {
    eLayout = eKeyboardQwertz;
  }
  g_eKeyboardLayout = eLayout;
  // Must come before the fn_vSetSlotChar calls below, which look their keys up in this table.
  std::memcpy(g_a_ucLayoutKeys, C_a_ucLayoutSlots[eLayout], NB_LAYOUT_SLOTS);

  // Start from the AZERTY names every time: the layout found may differ between runs.
  fn_vResetKeyNames();
  if (eLayout != eKeyboardAzerty) {
    fn_vSetKeyName(16, "Q");
    fn_vSetKeyName(17, "W");
    fn_vSetKeyName(30, "A");
    fn_vSetKeyName(50, "M");
    // Codes 39, 43 and 51 still carry the AZERTY names "M", "*" and ".". "M" is now on 50 and "."
    // on 52, so these three are left without a name.
    fn_vSetKeyName(39, nullptr);
    fn_vSetKeyName(43, nullptr);
    fn_vSetKeyName(51, nullptr);
    fn_vSetKeyName(52, ".");
    fn_vSetKeyName(53, "?");
    if (eLayout == eKeyboardQwertz) {
      fn_vSetKeyName(44, "Y");
      fn_vSetKeyName(21, "Z");
    } else {
      // Code 21 needs no change for QWERTY: the AZERTY table already names it "Y".
      fn_vSetKeyName(44, "Z");
    }
  }

  // Clearing removes characters left by an earlier layout, as the slots may now fall on other
  // keys.
  std::memset(g_a_ucKeyChar, 0, sizeof(g_a_ucKeyChar));
  g_a_ucKeyChar[1] = 27;
  // Codes 2 to 10 give '1' to '9' (10 gives '1' + 8); '0' comes after them on code 11.
  for (int i = 2; i <= 10; ++i) g_a_ucKeyChar[i] = static_cast<uint8_t>('1' + i - 2);
  g_a_ucKeyChar[11] = '0';
  g_a_ucKeyChar[14] = 8;
  g_a_ucKeyChar[28] = 13;
  // These keys have the same character in all three layouts; the ones that move are set through
  // the slots below. Space (57) is in neither group, so it has no character.
  static constexpr struct {
    uint8_t ucKey;
    char cChar;
  } C_a_stFixedChars[] = {
      {18, 'E'}, {19, 'R'}, {20, 'T'}, {22, 'U'}, {23, 'I'}, {24, 'O'}, {25, 'P'}, {31, 'S'},
      {32, 'D'}, {33, 'F'}, {34, 'G'}, {35, 'H'}, {36, 'J'}, {37, 'K'}, {38, 'L'}, {45, 'X'},
      {46, 'C'}, {47, 'V'}, {48, 'B'}, {49, 'N'}, {55, '*'}, {71, '7'}, {72, '8'}, {73, '9'},
      {75, '4'}, {76, '5'}, {77, '6'}, {79, '1'}, {80, '2'}, {81, '3'}, {82, '0'}, {83, '.'},
  };
  for (const auto &stChar : C_a_stFixedChars) g_a_ucKeyChar[stChar.ucKey] = static_cast<uint8_t>(stChar.cChar);
  fn_vSetSlotChar(eLayoutSlotA, 'A');
  fn_vSetSlotChar(eLayoutSlotZ, 'Z');
  fn_vSetSlotChar(eLayoutSlotY, 'Y');
  fn_vSetSlotChar(eLayoutSlotQ, 'Q');
  fn_vSetSlotChar(eLayoutSlotM, 'M');
  fn_vSetSlotChar(eLayoutSlotW, 'W');
  fn_vSetSlotChar(eLayoutSlotFullStop, '.');
  fn_vSetSlotChar(eLayoutSlotAsterisk, '*');
  fn_vSetSlotChar(eLayoutSlotExclamation, '!');
  fn_vSetSlotChar(eLayoutSlotQuestion, '?');

  // Forgets a key pressed before detection, so that it is not translated with the new table.
  g_ucLastKey = 0;
}

// Only the low byte counts: 0x11E is looked up as 0x1E, which is 30.
bool fn_bKeyHasName(long lScanCode) { return g_apszKeyNames[lScanCode & 0xFF] != nullptr; }

// The pointer leads into the shared name buffers, whose text the next layout detection may
// rewrite.
const char *fn_szGetKeyName(long lScanCode) {
  return fn_bKeyHasName(lScanCode) ? g_apszKeyNames[lScanCode & 0xFF] : nullptr;
}

// Can be true only on the headless backend with no scripted input pending; on other backends the
// waiting loops go on until a key comes.
bool fn_bNoKeyCanCome() {
  if (PLT_fn_eGetBackend() != PLT_eBackendHeadless || PLT_fn_bScriptedInputPending()) return false;
  // The script's last keys may still be between the records and the key table.
  PLT_fn_vSleep(C_ulLastKeyGraceMs);
  return !PLT_fn_bScriptedInputPending();
}

// Returns the character of the last key and consumes the key. Keys without a character, such as
// Space, do not end the wait; 0 comes back only when no key can come any more.
uint8_t fn_ucWaitLastKey() {
  uint8_t ucChar;
  // The key is loaded once per turn, so the character returned is the very one that was tested.
  while ((ucChar = g_a_ucKeyChar[g_ucLastKey.load()]) == 0) {
    if (fn_bNoKeyCanCome()) return 0;
    PLT_fn_vSleep(1);
  }
  g_ucLastKey = 0;
  return ucChar;
}

// Returns the scan code of a pressed key that has a name and sets *p_bFound to 1. Codes are
// scanned upwards, so the lowest pressed one is met first.
uint8_t fn_ucWaitKeyPress(uint8_t *p_bFound) {
  *p_bFound = 0;
  for (;;) {
    for (int i = 0; i < 256; ++i) {
      // Losing the window ends the wait with *p_bFound still 0; the value returned is then only
      // the scan position, not a key.
      if (g_bWindowActive.load() == 0) return static_cast<uint8_t>(i);
      if (g_a_ucKeyState[i].load() != 0) {
        if (!fn_bKeyHasName(i)) break;
        *p_bFound = 1;
        return static_cast<uint8_t>(i);
      }
    }
    // Headless with no script left: the 0 returned goes with *p_bFound still 0.
    if (fn_bNoKeyCanCome()) return 0;
    PLT_fn_vSleep(1);
    fn_vNextKeyPass();
  }
}

// Fills the joystick records and the computer's own, so a_stControls must reach as far as
// C_lComputerControl. A stick is present when its position can be read, and it starts as kind 1.
void fn_vDetectJoysticks(stJoystickReading *a_stReadings, stPlayerControl *a_stControls) {
  PLT_stJoystickPos stPos;
  for (int i = 0; i < NB_MAX_JOYSTICKS; ++i) {
    bool bAnswered = PLT_fn_bGetJoystickPos(static_cast<unsigned>(i), &stPos);
    a_stControls[i].ucDeviceKind = bAnswered ? 1 : 0;
    a_stControls[i].bPresent = bAnswered ? 1 : 0;
    a_stControls[i].ucJoystickNumber = static_cast<uint8_t>(i);
    // Set for absent sticks too, so the record points at its own reading whatever the answer was.
    a_stControls[i].p_stReading = &a_stReadings[i];
  }
  PLT_stJoystickCaps a_stCaps[NB_MAX_JOYSTICKS];
  bool a_bCaps[NB_MAX_JOYSTICKS];
  for (int i = 0; i < NB_MAX_JOYSTICKS; ++i) {
    a_bCaps[i] = PLT_fn_bGetJoystickCaps(static_cast<unsigned>(i), &a_stCaps[i]);
    uint32_t ulButtons = a_bCaps[i] ? (a_stCaps[i].ulNbButtons & 0xFF) : 0;
    // Mend: a reading holds 32 buttons; a device reporting more is clamped.
    if (ulButtons > NB_MAX_JOYSTICK_BUTTONS) ulButtons = NB_MAX_JOYSTICK_BUTTONS;
    a_stControls[i].ucNbButtons = static_cast<uint8_t>(ulButtons);
  }
  // Two sticks of one model: both get the smaller count.
  if (a_bCaps[0] && a_bCaps[1] && a_stCaps[0].uwManufacturerId == a_stCaps[1].uwManufacturerId &&
      a_stCaps[0].uwProductId == a_stCaps[1].uwProductId &&
      std::strncmp(a_stCaps[0].szName, a_stCaps[1].szName, PLT_C_ulJoystickNameSize) == 0) {
    // With counts of 10 and 4, both records get 4.
    uint8_t ucMin = a_stControls[0].ucNbButtons < a_stControls[1].ucNbButtons ? a_stControls[0].ucNbButtons
                                                                              : a_stControls[1].ucNbButtons;
    a_stControls[0].ucNbButtons = ucMin;
    a_stControls[1].ucNbButtons = ucMin;
  }
  stPlayerControl &stComputer = a_stControls[C_lComputerControl];
  // With no reading, fn_ulReadControls returns 0 for this record instead of reading a stick.
  stComputer.p_stReading = nullptr;
  stComputer.ucDeviceKind = 2;
  stComputer.bPresent = 0;
  stComputer.ucJoystickNumber = 2;
  stComputer.ucNbButtons = 2;
  stComputer.ucPedalMode = 6;
}

// Puts each threshold halfway between the centre and an end of the axis. A range of 0 to 65535
// scales to 0 to 255, with centre 127, left threshold 63 and right threshold 191, so positions 63
// to 191 count as neither left nor right.
void fn_vCalibrateJoysticks(stJoystickReading *a_stReadings, stPlayerControl *a_stControls) {
  for (int i = 0; i < NB_MAX_JOYSTICKS; ++i) {
    stPlayerControl &stControl = a_stControls[i];
    stJoystickReading &stReading = a_stReadings[i];
    PLT_stJoystickCaps stCaps;
    if (!PLT_fn_bGetJoystickCaps(static_cast<unsigned>(i), &stCaps)) {
      stControl.ucDeviceKind = 0;
      stControl.bPresent = 0;
      continue;
    }
    stControl.lXMin = fn_lScale(stCaps.ulXMin);
    stControl.lXMax = fn_lScale(stCaps.ulXMax);
    stControl.lXCentre = (stControl.lXMin + stControl.lXMax) / 2;
    stControl.lYMin = fn_lScale(stCaps.ulYMin);
    stControl.lYMax = fn_lScale(stCaps.ulYMax);
    stControl.lYCentre = (stControl.lYMin + stControl.lYMax) / 2;
    // The reading starts at the centre, so no direction is seen before the first poll.
    stReading.lX = stControl.lXCentre;
    stReading.lY = stControl.lYCentre;
    stControl.lXLeft = (stControl.lXMin + stControl.lXCentre) / 2;
    stControl.lXRight = (stControl.lXMax + stControl.lXCentre) / 2;
    stControl.lYUp = (stControl.lYMin + stControl.lYCentre) / 2;
    stControl.lYDown = (stControl.lYMax + stControl.lYCentre) / 2;

    PLT_stJoystickPos stPos;
    // A position that cannot be read counts as off-centre.
    bool bCentred = false;
    if (PLT_fn_bGetJoystickPos(static_cast<unsigned>(i), &stPos)) {
      // Same scale as fn_lScale, as the thresholds were computed from scaled limits.
      uint32_t ulX = stPos.ulX >> 8;
      uint32_t ulY = stPos.ulY >> 8;
      bCentred = static_cast<uint32_t>(stControl.lXLeft) < ulX && ulX < static_cast<uint32_t>(stControl.lXRight) &&
                 static_cast<uint32_t>(stControl.lYUp) < ulY && ulY < static_cast<uint32_t>(stControl.lYDown);
    }
    if (bCentred) {
      // Success does not bring back a record whose kind is already 0; fn_vDetectJoysticks sets the
      // kind.
      g_a_bJoystickCalibrated[i] = 1;
    } else {
      g_a_bJoystickCalibrated[i] = 0;
      // A stick held over during calibration is given up, and its record is read from the
      // keyboard.
      stControl.ucDeviceKind = 0;
      stControl.bPresent = 0;
    }
  }
}

// Refreshes the reading of each stick in use and returns whether a button is down on either of the
// first two.
bool fn_bPollJoysticks(stJoystickReading *a_stReadings, stPlayerControl *a_stControls) {
  for (int i = 0; i < NB_MAX_JOYSTICKS; ++i) {
    stPlayerControl &stControl = a_stControls[i];
    if (stControl.ucDeviceKind == 0 || stControl.bPresent != 1) continue;
    stJoystickReading &stReading = a_stReadings[i];
    PLT_stJoystickPos stPos;
    // One failed read is enough: the kind becomes 0, so the test above skips this stick in later
    // polls.
    if (!PLT_fn_bGetJoystickPos(static_cast<unsigned>(i), &stPos) || g_a_bJoystickCalibrated[i] == 0) {
      stControl.ucDeviceKind = 0;
      stControl.bPresent = 0;
      continue;
    }
    int lButtons = stControl.ucNbButtons < NB_MAX_JOYSTICK_BUTTONS ? stControl.ucNbButtons : NB_MAX_JOYSTICK_BUTTONS;
    if (g_bWindowActive.load() != 0) {
      stReading.lX = fn_lScale(stPos.ulX);
      stReading.lY = fn_lScale(stPos.ulY);
      // Bit b of the device's button word is button b.
      for (int b = 0; b < lButtons; ++b) stReading.a_lButton[b] = (stPos.ulButtons >> b) & 1;
    } else {
      // While the window is inactive the stick is made to look centred with its buttons released,
      // so input meant for another window has no effect here.
      stReading.lX = stControl.lXCentre;
      stReading.lY = stControl.lYCentre;
      for (int b = 0; b < lButtons; ++b) stReading.a_lButton[b] = 0;
    }
  }
  return fn_bAnyButtonDown(&a_stReadings[0], a_stControls[0].ucNbButtons) ||
         fn_bAnyButtonDown(&a_stReadings[1], a_stControls[1].ucNbButtons);
}

// A count of zero or less gives false.
bool fn_bAnyButtonDown(const stJoystickReading *p_stReading, long lCount) {
  if (lCount > NB_MAX_JOYSTICK_BUTTONS) lCount = NB_MAX_JOYSTICK_BUTTONS;
  for (long i = 0; i < lCount; ++i)
    if (p_stReading->a_lButton[i] != 0) return true;
  return false;
}

// The four direction tests are strict, so a stick exactly on a threshold gives no direction. They
// read through p_stReading, which must not be null.
bool fn_bJoystickRight(const stPlayerControl *p_stControl) {
  return p_stControl->p_stReading->lX > p_stControl->lXRight;
}

bool fn_bJoystickLeft(const stPlayerControl *p_stControl) { return p_stControl->p_stReading->lX < p_stControl->lXLeft; }

// Y grows downwards: up is the low end of the axis.
bool fn_bJoystickUp(const stPlayerControl *p_stControl) { return p_stControl->p_stReading->lY < p_stControl->lYUp; }

bool fn_bJoystickDown(const stPlayerControl *p_stControl) { return p_stControl->p_stReading->lY > p_stControl->lYDown; }

// Only buttons 0 and 1 count here, through map entries 4 and 5.
uint32_t fn_ucReadPlayerControls(const stPlayerControl *p_stControl, const uint8_t *a_ucKeys) {
  return fn_ulReadControls(p_stControl, a_ucKeys, 2);
}

// A stick with 3 buttons has only its first two read, while one with 4 has all four read. For a
// keyboard record both ways give the same word.
uint32_t fn_ulReadPlayerControlWord(const stPlayerControl *p_stControl) {
  return p_stControl->ucNbButtons < 4 ? fn_ucReadPlayerControls(p_stControl, g_a_ucControlKeys)
                                      : fn_ucReadPlayerControlsMapped(p_stControl, g_a_ucControlKeys);
}

uint32_t fn_ucReadPlayerControlsMapped(const stPlayerControl *p_stControl, const uint8_t *a_ucKeys) {
  return fn_ulReadControls(p_stControl, a_ucKeys, p_stControl->ucNbButtons);
}

// Sums up what stick up and stick down are mapped to. Mask 16 adds 1 when on up or 2 when on down,
// and mask 1 adds 4 on up or 8 on down. With up mapped to 1 and down to 16 the mode is 2 + 4 = 6;
// the other way round it is 1 + 8 = 9.
void fn_vUpdatePedalModes(stPlayerControl *a_stControls) {
  for (int i = 0; i < NB_MAX_JOYSTICKS; ++i) {
    stPlayerControl &stControl = a_stControls[i];
    // Kinds 0 and 1 keep this 0, and must leave before the map lookup, which has no slot for kind
    // 0.
    stControl.ucPedalMode = 0;
    // Kind 2 follows the kind-3 rule: with its default maps that is 6, the computer's value.
    if (stControl.ucDeviceKind != 2 && stControl.ucDeviceKind != 3) continue;
    const int32_t *a_lMap = fn_p_lButtonMap(&stControl);
    uint8_t ucMode = 0;
    // Up is tested first, so when both directions carry the same mask only up counts.
    if (a_lMap[2] == 16) ucMode = 1;
    else if (a_lMap[3] == 16) ucMode = 2;
    if (a_lMap[2] == 1) ucMode += 4;
    else if (a_lMap[3] == 1) ucMode += 8;
    stControl.ucPedalMode = ucMode;
  }
}
