// Keyboard layout, key names, joystick records and the control word of a human player.
#include <gtest/gtest.h>
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "core/debugtools.h"
#include "core/input.h"
#include "core/shell.h"
#include "platform/plat_clock.h"
#include "platform/plat_input.h"
#include "platform/plat_window.h"
#include "tests/support/test_folder.h"
#include "platform/plat_joystick.h"

namespace {

// The bindings and maps the game sets by default (accelerate and brake from the layout).
void fn_vSetDefaults() {
  // Scan codes by control: 30 accelerates, 44 brakes, 51 and 52 steer left and right, 57 shifts up
  // and 29 shifts down. The zeros between are left unbound.
  const uint8_t a_ucKeys[NB_CONTROL_KEYS] = {30, 44, 51, 52, 0, 0, 0, 57, 29};
  std::memcpy(g_a_ucControlKeys, a_ucKeys, sizeof(a_ucKeys));
  std::memset(g_a_lButtonMaps, 0, sizeof(g_a_lButtonMaps));
  // The middle index is not the device kind: kind 1 uses map 0, kind 3 map 1 and kind 2 map 2.
  // Entries 2 and 3 hold the control bits for the stick pushed up and down, and entry 4 + b those
  // of button b. The bits are 1 accelerate, 16 brake, 32 shift up and 64 shift down.
  for (int p = 0; p < 2; ++p) {
    for (int k : {0, 1}) { // kinds 1 and 3
      g_a_lButtonMaps[p][k][2] = 32;
      g_a_lButtonMaps[p][k][3] = 64;
      g_a_lButtonMaps[p][k][4] = 1;
      g_a_lButtonMaps[p][k][5] = 16;
    }
    // Kind 2 swaps the roles: the stick accelerates and brakes, and buttons 0 and 1 shift up and
    // down.
    g_a_lButtonMaps[p][2][2] = 1; // kind 2
    g_a_lButtonMaps[p][2][3] = 16;
    g_a_lButtonMaps[p][2][4] = 32;
    g_a_lButtonMaps[p][2][5] = 64;
  }
  g_a_ucPlayerDevice[0] = 1;
  g_a_ucPlayerDevice[1] = 2;
  // The table is shared between threads and its elements are atomic, so they are cleared one by
  // one.
  for (auto &ucKey : g_a_ucKeyState) ucKey = 0;
}

// A calibrated record over a full-range stick: min 0, centre 127, max 255,
// dead-zone bounds 63 and 191.
void fn_vCalibratedRecord(int iRecord, uint8_t ucKind, uint8_t ucButtons) {
  stPlayerControl &stControl = g_a_stPlayerControl[iRecord];
  // Everything not set below, such as the pedal mode, goes to zero, so nothing is left over from
  // the case before.
  stControl = stPlayerControl{};
  stControl.lXMin = stControl.lYMin = 0;
  stControl.lXMax = stControl.lYMax = 255;
  stControl.lXCentre = stControl.lYCentre = 127;
  stControl.lXLeft = stControl.lYUp = 63;
  stControl.lXRight = stControl.lYDown = 191;
  stControl.p_stReading = &g_a_stJoystickReading[iRecord];
  stControl.ucDeviceKind = ucKind;
  stControl.bPresent = 1;
  stControl.ucJoystickNumber = static_cast<uint8_t>(iRecord);
  stControl.ucNbButtons = ucButtons;
  // Centres the stick and releases the buttons. A test that wants other input must write the
  // reading after this call.
  g_a_stJoystickReading[iRecord] = stJoystickReading{127, 127, {}};
}

// Below 4 buttons the plain reader applies, which looks at buttons 0 and 1. From 4 up, the mapped
// reader sends each button through its own map entry.
uint32_t fn_ulRead(const stPlayerControl &stControl) {
  return stControl.ucNbButtons < 4 ? fn_ucReadPlayerControls(&stControl, g_a_ucControlKeys)
                                   : fn_ucReadPlayerControlsMapped(&stControl, g_a_ucControlKeys);
}

TEST(KeyboardLayout, DetectionFromTheKeyNames) {
  struct {
    const char *szLayout;
    eKeyboardLayout eLayout;
    uint8_t a_ucSlots[NB_LAYOUT_SLOTS];
    const char *a_szNames[9]; // keys 16, 17, 21, 30, 39, 44, 50, 51, 52
    const char *szChars;      // characters of keys 16, 17, 21, 30, 39, 44, 50, 51, 52, 53, 43
  } a_stCases[] = {
      {"azerty",
       eKeyboardAzerty,
       {16, 30, 17, 39, 44, 21, 51, 43, 50, 53},
       {"A", "Z", "Y", "Q", "M", "W", "?", ".", nullptr},
       "AZYQMW?.\0!*"},
      {"qwertz",
       eKeyboardQwertz,
       {30, 16, 21, 50, 17, 44, 52, 255, 53, 255},
       {"Q", "W", "Z", "A", nullptr, "Y", "M", nullptr, "."},
       "QWZA\0YM\0.?\0"},
      {"qwerty",
       eKeyboardQwerty,
       {30, 16, 44, 50, 17, 21, 52, 255, 53, 255},
       {"Q", "W", "Y", "A", nullptr, "Z", "M", nullptr, "."},
       "QWYA\0ZM\0.?\0"},
  };
  // The first nine keys go with the names above, and all eleven with the characters. Those strings
  // contain zero characters for keys that have none, so they are indexed and not handled as C
  // strings.
  const uint8_t a_ucKeys[] = {16, 17, 21, 30, 39, 44, 50, 51, 52, 53, 43};
  // Each layout after every other: the names never keep a previous layout's changes.
  for (int iPass = 0; iPass < 2; ++iPass) {
    for (const auto &stCase : a_stCases) {
      // The environment variable decides the layout, so the test does not depend on the machine's
      // keyboard.
      setenv("ZARN_KEYBOARD_LAYOUT", stCase.szLayout, 1);
      // Left non-zero on purpose: detection must forget the last key, which is checked at the end
      // of the case.
      g_ucLastKey = 30;
      fn_vDetectKeyboardLayout();
      SCOPED_TRACE(stCase.szLayout);
      EXPECT_EQ(g_eKeyboardLayout, stCase.eLayout);
      EXPECT_EQ(0, std::memcmp(g_a_ucLayoutKeys, stCase.a_ucSlots, NB_LAYOUT_SLOTS));
      for (int i = 0; i < 9; ++i) {
        const char *szName = fn_szGetKeyName(a_ucKeys[i]);
        if (stCase.a_szNames[i] == nullptr) {
          // A null in the table stands for a key without a name, and fn_bKeyHasName has to agree
          // with the null pointer.
          EXPECT_EQ(szName, nullptr) << int(a_ucKeys[i]);
          EXPECT_FALSE(fn_bKeyHasName(a_ucKeys[i]));
        } else {
          ASSERT_NE(szName, nullptr) << int(a_ucKeys[i]);
          EXPECT_STREQ(szName, stCase.a_szNames[i]) << int(a_ucKeys[i]);
        }
      }
      for (int i = 0; i < 11; ++i)
        EXPECT_EQ(g_a_ucKeyChar[a_ucKeys[i]], uint8_t(stCase.szChars[i])) << int(a_ucKeys[i]);
      EXPECT_EQ(g_ucLastKey.load(), 0);
    }
  }
  // Keys every layout shares.
  EXPECT_STREQ(fn_szGetKeyName(1), "Escape");
  EXPECT_STREQ(fn_szGetKeyName(0x100 + 1), "Escape"); // low 8 bits used
  EXPECT_STREQ(fn_szGetKeyName(255), "Five");
  EXPECT_STREQ(fn_szGetKeyName(68), "F10");
  EXPECT_EQ(fn_szGetKeyName(0), nullptr);
  EXPECT_EQ(g_a_ucKeyChar[1], 27);
  EXPECT_EQ(g_a_ucKeyChar[14], 8);
  EXPECT_EQ(g_a_ucKeyChar[28], 13);
  EXPECT_EQ(g_a_ucKeyChar[11], '0');
  EXPECT_EQ(g_a_ucKeyChar[83], '.');
  EXPECT_EQ(g_a_ucKeyChar[57], 0);
  // Removed so that later tests in this process are not tied to the last layout.
  unsetenv("ZARN_KEYBOARD_LAYOUT");
}

TEST(KeyWaits, ReturnAtOnceHeadless) {
  // Nobody presses a key in a headless run: every wait gives up at once, even with the
  // keys in states that would keep a real wait going.
  for (auto &ucKey : g_a_ucKeyState) ucKey = 0;
  // With the window active and no key down, a real wait for a press would go on.
  g_bWindowActive = 1;
  g_ucLastKey = 0;
  // Neither 0 nor 1, so the test can see that the wait wrote the flag when it gave up.
  uint8_t bFound = 7;
  EXPECT_EQ(fn_ucWaitKeyPress(&bFound), 0);
  EXPECT_EQ(bFound, 0);
  EXPECT_EQ(fn_ucWaitLastKey(), 0);
  // Key 1 stays down, which would keep a wait for its release going.
  g_a_ucKeyState[1] = 1;
  fn_vWaitKeyRelease(1);
  fn_vWaitAnyKey();
  g_a_ucKeyState[1] = 0;
  g_a_ucKeyState[25] = 1;
  fn_vPauseOnKeyCombination();
  g_a_ucKeyState[25] = 0;
  g_bWindowActive = 0;
}

// The child of FollowTheInputScriptHeadless: a game thread waits while this thread
// plays the shell's part.
[[noreturn]] void fn_vRunScriptedWaits(const std::string &szPath) {
  for (auto &ucKey : g_a_ucKeyState) ucKey = 0;
  g_bWindowActive = 1;
  setenv("ZARN_BACKEND", "headless", 1);
  PLT_fn_eSelectBackend();
  PLT_fn_vAcquireKeyboard(true);
  // Code 2 tells a script that failed to load from a normal end, as the test expects code 0.
  if (!PLT_fn_bLoadInputScript(szPath.c_str())) std::_Exit(2);
  // The 9s cannot be mistaken for the zeros expected from the second wait.
  uint8_t ucPressed = 0, bFound = 0, ucAfter = 9, bFoundAfter = 9;
  bool bReleased = false;
  // The waits block, so they need a thread of their own. This one has to go on dispatching, or the
  // script's keys would not reach the key table they watch.
  std::thread xGame([&] {
    ucPressed = fn_ucWaitKeyPress(&bFound);
    fn_vWaitKeyRelease(ucPressed);
    // Checks that the release wait came back because the key is up, and did not give up early
    // while it was still down.
    bReleased = g_a_ucKeyState[ucPressed].load() == 0;
    // Script exhausted: nothing can press a key any more.
    ucAfter = fn_ucWaitKeyPress(&bFoundAfter);
    // Ends the dispatch loop of the other thread, which would otherwise go on waiting.
    PLT_fn_vPostQuitMessage(0);
  });
  // The shell's side: deliver the script and read the records into the key table.
  int iExit = 0;
  // The script's events come in as keyboard wakes, and fn_ulReadKeyboard then moves them into
  // g_a_ucKeyState. The loop ends at the quit message, which the game thread posts after its last
  // wait.
  for (PLT_eWake eWake; (eWake = PLT_fn_eWaitAndDispatch(&iExit)) != PLT_eWakeQuit;)
    if (eWake == PLT_eWakeKeyboard) fn_ulReadKeyboard();
  // The results are written by the game thread, so they may be read once it has been joined.
  xGame.join();
  std::fprintf(stderr, "pressed %d found %d released %d after %d %d\n", ucPressed, bFound, bReleased, ucAfter,
               bFoundAfter);
  // Leaves at once without running destructors or exit handlers. The line above is not lost,
  // because stderr is unbuffered.
  std::_Exit(0);
}

// A headless run with an input script: the waits end when the script's keys come, and
// give up once the script has nothing left. Run in a child: the quit message that ends
// the shell's loop stays seen for the rest of the process.
TEST(KeyWaits, FollowTheInputScriptHeadless) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string szFolder = TST_fn_szTestFolder("zarn_");
  std::filesystem::create_directories(szFolder);
  const std::string szPath = szFolder + "/keys.txt";
  FILE *p_xFile = std::fopen(szPath.c_str(), "w");
  ASSERT_NE(p_xFile, nullptr);
  // Key 0x1E goes down at 100 and up at 300. It is 30 in decimal, the number expected in the
  // child's output.
  std::fprintf(p_xFile, "100 key down 0x1E\n300 key up 0x1E\n");
  std::fclose(p_xFile);
  // The pattern is matched against the child's stderr: the first wait found key 30, its release
  // was seen, and the wait after the script's end returned 0 with nothing found.
  EXPECT_EXIT(fn_vRunScriptedWaits(szPath), ::testing::ExitedWithCode(0), "pressed 30 found 1 released 1 after 0 0");
  std::filesystem::remove_all(szFolder);
}

TEST(ControlWord, KeyboardBothPlayers) {
  fn_vSetDefaults();
  // The six bound keys together give 125: accelerate 1, brake 16, the shifts 32 and 64, and 12 for
  // left and right. Opposite controls are both reported and do not cancel out.
  struct {
    std::initializer_list<uint8_t> a_ucDown;
    uint32_t ulWord;
  } a_stCases[] = {
      {{}, 0},
      {{30}, C_ulCtrlAccelerate},
      {{30, 52}, C_ulCtrlAccelerate | C_ulCtrlRight},
      {{44, 51}, C_ulCtrlBrake | C_ulCtrlLeft},
      {{57}, C_ulCtrlShiftUp},
      {{29}, C_ulCtrlShiftDown},
      {{30, 44, 51, 52, 57, 29}, 125},
      {{16, 17, 200}, 0},                                       // keys bound to nothing
      {{DIK_LMENU, 30, 51}, C_ulCtrlAccelerate | C_ulCtrlLeft}, // left Alt held: the keys still count
  };
  // Cleared records have device kind 0, the keyboard, and so no joystick reading is needed.
  g_a_stPlayerControl[0] = stPlayerControl{};
  g_a_stPlayerControl[1] = stPlayerControl{};
  g_a_stPlayerControl[1].ucJoystickNumber = 1;
  PLT_fn_vAcquireKeyboard(true);
  for (const auto &stCase : a_stCases) {
    // The device's state is what counts, not the shell's key table.
    for (auto &ucKey : g_a_ucKeyState) ucKey = 0;
    for (uint8_t ucKey : stCase.a_ucDown) PLT_fn_vQueueKeyEvent(ucKey, true);
    // Two players on one keyboard share the bindings.
    EXPECT_EQ(fn_ucReadPlayerControls(&g_a_stPlayerControl[0], g_a_ucControlKeys), stCase.ulWord);
    EXPECT_EQ(fn_ucReadPlayerControls(&g_a_stPlayerControl[1], g_a_ucControlKeys), stCase.ulWord);
    // The mapped reader must agree with the plain one for a keyboard player, since button maps
    // play no part there.
    EXPECT_EQ(fn_ucReadPlayerControlsMapped(&g_a_stPlayerControl[0], g_a_ucControlKeys), stCase.ulWord);
    // The keys are released again, otherwise they would still be down in the next case.
    for (uint8_t ucKey : stCase.a_ucDown) PLT_fn_vQueueKeyEvent(ucKey, false);
  }
  // A keyboard that cannot be read gives an empty word.
  PLT_fn_vQueueKeyEvent(30, true);
  PLT_fn_vAcquireKeyboard(false);
  EXPECT_EQ(fn_ucReadPlayerControls(&g_a_stPlayerControl[0], g_a_ucControlKeys), 0u);
  PLT_fn_vAcquireKeyboard(true);
  PLT_fn_vQueueKeyEvent(30, false);
  // Giving the keyboard up and taking it again drops the key events queued above, so the next test
  // does not find them.
  PLT_fn_vAcquireKeyboard(false);
  PLT_fn_vAcquireKeyboard(true);
}

TEST(ControlWord, JoystickReadings) {
  struct {
    // Steering needs a value beyond the bounds: x 192 is right and 62 is left, while 191 and 63
    // are still centred. Kind 2 takes its pedals from the stick, so with x 0, y 10 and button 0
    // down it gives left, accelerate and, through map 2 entry 4, shift up. Kind 3 sends the pushed
    // stick through entry 2 of its map, which is shift up here.
    uint8_t ucKind;
    uint8_t ucButtons;
    int32_t lX, lY;
    uint32_t ulButtonsDown; // bit i: button i
    uint32_t ulWord;
  } a_stCases[] = {
      // digital steering
      {1, 2, 127, 127, 0, 0},
      {1, 2, 192, 127, 0, C_ulCtrlRight},
      {1, 2, 191, 127, 0, 0}, // on the bound: centred
      {1, 2, 62, 127, 0, C_ulCtrlLeft},
      {1, 2, 63, 127, 0, 0},
      {1, 2, 127, 62, 0, C_ulCtrlShiftUp},
      {1, 2, 127, 192, 0, C_ulCtrlShiftDown},
      {1, 2, 127, 127, 1, C_ulCtrlAccelerate},
      {1, 2, 192, 127, 3, C_ulCtrlAccelerate | C_ulCtrlBrake | C_ulCtrlRight},
      {1, 3, 127, 127, 4, 0}, // fewer than 4 buttons: only buttons 0 and 1 count
      // analog linear: the stick is the pedals
      {2, 2, 127, 10, 0, C_ulCtrlAccelerate},
      {2, 2, 127, 250, 0, C_ulCtrlBrake},
      {2, 2, 0, 10, 1, C_ulCtrlAccelerate | C_ulCtrlLeft | C_ulCtrlShiftUp},
      {2, 2, 127, 127, 2, C_ulCtrlShiftDown},
      // analog quartic uses the kind-3 maps
      {3, 2, 255, 0, 0, C_ulCtrlRight | C_ulCtrlShiftUp},
      {3, 2, 127, 127, 2, C_ulCtrlBrake},
      // 4 buttons and more: every button through its map entry
      {1, 6, 127, 127, 1u << 5, 128},
      {2, 6, 127, 127, (1u << 5) | 1u, 128 | C_ulCtrlShiftUp},
      {1, 6, 127, 127, 1u << 6, 0}, // beyond the record's count
      // device kinds that do not exist read nothing
      {4, 2, 255, 0, 3, 0},
  };
  for (const auto &stCase : a_stCases) {
    fn_vSetDefaults();
    // Button 5 gets a bit that no other entry uses, in the maps of both players and of the three
    // kinds, so it shows in the word whichever map is read.
    for (int p = 0; p < 2; ++p)
      for (int k = 0; k < 3; ++k) g_a_lButtonMaps[p][k][4 + 5] = 128; // button 5
    // Both records must give the same word, as the two players' maps are alike here.
    for (int iRecord = 0; iRecord < 2; ++iRecord) {
      fn_vCalibratedRecord(iRecord, stCase.ucKind, stCase.ucButtons);
      stJoystickReading &stReading = g_a_stJoystickReading[iRecord];
      stReading.lX = stCase.lX;
      stReading.lY = stCase.lY;
      for (int b = 0; b < NB_MAX_JOYSTICK_BUTTONS; ++b) stReading.a_lButton[b] = (stCase.ulButtonsDown >> b) & 1;
      EXPECT_EQ(fn_ulRead(g_a_stPlayerControl[iRecord]), stCase.ulWord)
          << "kind " << int(stCase.ucKind) << " buttons " << int(stCase.ucButtons) << " x " << stCase.lX << " y "
          << stCase.lY << " down " << stCase.ulButtonsDown << " record " << iRecord;
    }
  }
}

TEST(ControlWord, PlayerOneMapsGoWithTheJoystickHeChose) {
  fn_vSetDefaults();
  g_a_lButtonMaps[0][0][4] = 1;  // player 1: button 0 accelerates
  g_a_lButtonMaps[1][0][4] = 32; // player 2: button 0 shifts up
  struct {
    uint8_t ucChoice;
    uint32_t a_ulWord[2];
  } a_stCases[] = {{1, {1, 32}}, {2, {32, 1}}, {0, {32, 32}}};
  for (const auto &stCase : a_stCases) {
    g_a_ucPlayerDevice[0] = stCase.ucChoice;
    for (int iRecord = 0; iRecord < 2; ++iRecord) {
      fn_vCalibratedRecord(iRecord, 1, 2);
      // Set after fn_vCalibratedRecord, which releases the buttons.
      g_a_stJoystickReading[iRecord].a_lButton[0] = 1;
      EXPECT_EQ(fn_ucReadPlayerControls(&g_a_stPlayerControl[iRecord], g_a_ucControlKeys), stCase.a_ulWord[iRecord])
          << "choice " << int(stCase.ucChoice) << " record " << iRecord;
    }
  }
}

TEST(ControlWord, PedalModes) {
  // For kinds 2 and 3 the mode tells where the pedals are. Brake gives 1 on the up direction or 2
  // on down, and accelerate gives 4 on up or 8 on down. Up 1 and down 16 is 4 + 2 = 6. If both
  // directions hold the same control, up wins: 16 and 16 give 1, 1 and 1 give 4. Other kinds give
  // 0.
  struct {
    uint8_t ucKind;
    int32_t lUp, lDown;
    uint8_t ucMode;
  } a_stCases[] = {
      {3, 32, 64, 0}, {3, 16, 1, 1 + 8}, {3, 1, 16, 2 + 4}, {3, 16, 16, 1}, {3, 1, 1, 4},
      {2, 1, 16, 6},  {2, 16, 1, 9},     {1, 1, 16, 0},     {0, 1, 16, 0},
  };
  for (const auto &stCase : a_stCases) {
    fn_vSetDefaults();
    for (int k = 0; k < 3; ++k)
      for (int p = 0; p < 2; ++p) {
        // The three maps get the same pair, so the expected mode does not depend on which one
        // belongs to the kind.
        g_a_lButtonMaps[p][k][2] = stCase.lUp;
        g_a_lButtonMaps[p][k][3] = stCase.lDown;
      }
    fn_vCalibratedRecord(0, stCase.ucKind, 2);
    fn_vCalibratedRecord(1, stCase.ucKind, 2);
    // Preset so that an expected 0 has to be written by the update.
    g_a_stPlayerControl[0].ucPedalMode = 255;
    fn_vUpdatePedalModes(g_a_stPlayerControl);
    EXPECT_EQ(g_a_stPlayerControl[0].ucPedalMode, stCase.ucMode) << int(stCase.ucKind) << " " << stCase.lUp;
    EXPECT_EQ(g_a_stPlayerControl[1].ucPedalMode, stCase.ucMode);
  }
}

std::string fn_szWriteScript(const char *szText) {
  std::string szPath = ::testing::TempDir() + "zarn_joy_XXXXXX";
  // mkstemp replaces the six X in place, so it needs the string's own writable buffer, and it
  // creates the file, so the name is unique. Closing the stream below closes the descriptor as
  // well, and the caller removes the file.
  int iFd = mkstemp(szPath.data());
  EXPECT_GE(iFd, 0);
  FILE *p_xFile = fdopen(iFd, "w");
  std::fputs(szText, p_xFile);
  std::fclose(p_xFile);
  return szPath;
}

// Joysticks here come from a script on the virtual clock, so plugging, moving and unplugging
// happen at exact times. A test loads a script, detects, calibrates, then advances the clock and
// polls.
class JoystickRecords : public ::testing::Test {
protected:
  void SetUp() override {
    fn_vSetDefaults();
    PLT_fn_vEnableVirtualClock(true);
    // The headless backend takes its joysticks from the script, so a real one plugged into the
    // machine does not interfere.
    PLT_fn_vSetJoystickBackend(PLT_eBackendHeadless);
    PLT_fn_vCloseJoysticks();
    g_bWindowActive = 1;
    // Clears the records of both players and of the computer, so a device found by an earlier test
    // does not show up here.
    std::memset(g_a_stPlayerControl, 0, sizeof(g_a_stPlayerControl));
    std::memset(g_a_stJoystickReading, 0, sizeof(g_a_stJoystickReading));
  }
  void TearDown() override {
    PLT_fn_vCloseJoysticks();
    std::remove(m_szPath.c_str());
    PLT_fn_vEnableVirtualClock(false);
    g_bWindowActive = 0;
  }
  void fn_vLoad(const char *szText) {
    m_szPath = fn_szWriteScript(szText);
    ASSERT_TRUE(PLT_fn_bLoadJoystickScript(m_szPath.c_str()));
  }
  // The order matters: detection fills in the kind, the button count and the link to the reading,
  // and calibration then works on the records of the joysticks found.
  void fn_vDetectAndCalibrate() {
    fn_vDetectJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
    fn_vCalibrateJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
  }
  std::string m_szPath;
};

TEST_F(JoystickRecords, DetectionButtonCountsAndRecordTwo) {
  // In the script the button count follows "connect", then two numbers and a name. Two joysticks
  // count as one model when both numbers and the name agree, and then both get the smaller count,
  // 4 out of 6 and 4. The last three cases change the name, the second number and the first number
  // in turn, and the counts stay 6 and 4.
  struct {
    const char *szScript;
    uint8_t a_ucKind[2];
    uint8_t a_ucButtons[2];
  } a_stCases[] = {
      {"", {0, 0}, {0, 0}},
      {"0 joy 0 connect 4 1 2 Pad\n", {1, 0}, {4, 0}},
      {"0 joy 1 connect 3 1 2 Pad\n", {0, 1}, {0, 3}},
      // more buttons than a reading holds
      {"0 joy 0 connect 40 1 2 Pad\n", {1, 0}, {32, 0}},
      {"0 joy 0 connect 300 1 2 Pad\n", {1, 0}, {32, 0}}, // the low byte: 44
      // two of one model: the smaller count for both
      {"0 joy 0 connect 6 1 2 Pad\n0 joy 1 connect 4 1 2 Pad\n", {1, 1}, {4, 4}},
      {"0 joy 0 connect 6 1 2 Pad\n0 joy 1 connect 4 1 2 Wheel\n", {1, 1}, {6, 4}},
      {"0 joy 0 connect 6 1 2 Pad\n0 joy 1 connect 4 1 3 Pad\n", {1, 1}, {6, 4}},
      {"0 joy 0 connect 6 1 2 Pad\n0 joy 1 connect 4 5 2 Pad\n", {1, 1}, {6, 4}},
  };
  for (const auto &stCase : a_stCases) {
    // Drops the joysticks of the case before, otherwise a script with fewer of them would still
    // find the old ones.
    PLT_fn_vCloseJoysticks();
    fn_vLoad(stCase.szScript);
    fn_vDetectJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(g_a_stPlayerControl[i].ucDeviceKind, stCase.a_ucKind[i]) << stCase.szScript;
      // A joystick just detected has kind 1, so the same expected value serves for the presence
      // flag.
      EXPECT_EQ(g_a_stPlayerControl[i].bPresent, stCase.a_ucKind[i]) << stCase.szScript;
      EXPECT_EQ(g_a_stPlayerControl[i].ucNbButtons, stCase.a_ucButtons[i]) << stCase.szScript;
      EXPECT_EQ(g_a_stPlayerControl[i].ucJoystickNumber, i);
      // The link to the reading is set even when no joystick was found.
      EXPECT_EQ(g_a_stPlayerControl[i].p_stReading, &g_a_stJoystickReading[i]);
    }
    // The third record has no joystick behind it: no reading and not present, yet it carries kind
    // 2, two buttons and pedal mode 6, which is accelerate on up and brake on down.
    const stPlayerControl &stComputer = g_a_stPlayerControl[2];
    EXPECT_EQ(stComputer.p_stReading, nullptr);
    EXPECT_EQ(stComputer.ucDeviceKind, 2);
    EXPECT_EQ(stComputer.bPresent, 0);
    EXPECT_EQ(stComputer.ucJoystickNumber, 2);
    EXPECT_EQ(stComputer.ucNbButtons, 2);
    EXPECT_EQ(stComputer.ucPedalMode, 6);
    // The next load overwrites the path, and TearDown removes just the last file.
    std::remove(m_szPath.c_str());
  }
}

TEST_F(JoystickRecords, CalibrationDropsAStickHeldAway) {
  // Positions are 16 bits wide and are cut to their high byte: 0x4000 / 256 = 64 and 0xBF00 / 256
  // = 191. A stick is kept if both axes rest strictly between 63 and 191, so 64 and 190 pass while
  // 63 and 191 do not.
  struct {
    uint32_t ulX, ulY;
    uint8_t bKept;
  } a_stCases[] = {
      {32767, 32767, 1},  {0x4000, 32767, 1}, // x 64: inside
      {0x3FFF, 32767, 0},                     // x 63: on the bound drops it
      {32767, 0xBF00, 0},                     // y 191: on the bound
      {32767, 0xBEFF, 1},                     // y 190
      {65535, 32767, 0},
  };
  for (const auto &stCase : a_stCases) {
    PLT_fn_vCloseJoysticks();
    char szScript[128];
    std::snprintf(szScript, sizeof(szScript), "0 joy 0 connect 2 1 2 Pad\n0 joy 0 axis %u %u\n", stCase.ulX,
                  stCase.ulY);
    fn_vLoad(szScript);
    fn_vDetectAndCalibrate();
    const stPlayerControl &stControl = g_a_stPlayerControl[0];
    // The range and the bounds come out the same in every case, so they do not depend on where the
    // stick was held. The left bound is halfway from 0 to 127 and the right one halfway from 127
    // to 255, both rounded down.
    EXPECT_EQ(stControl.lXMin, 0);
    EXPECT_EQ(stControl.lXMax, 255);
    EXPECT_EQ(stControl.lXCentre, 127);
    EXPECT_EQ(stControl.lXLeft, 63);
    EXPECT_EQ(stControl.lXRight, 191);
    EXPECT_EQ(stControl.lYUp, 63);
    EXPECT_EQ(stControl.lYDown, 191);
    // After calibration the reading is at the centre, even when the stick was held elsewhere.
    EXPECT_EQ(g_a_stJoystickReading[0].lX, 127);
    EXPECT_EQ(g_a_bJoystickCalibrated[0], stCase.bKept) << stCase.ulX << " " << stCase.ulY;
    // A dropped stick leaves kind 0, so that player is on the keyboard.
    EXPECT_EQ(stControl.ucDeviceKind, stCase.bKept);
    EXPECT_EQ(stControl.bPresent, stCase.bKept);
    // Absent joystick 1: keyboard.
    EXPECT_EQ(g_a_stPlayerControl[1].ucDeviceKind, 0);
    std::remove(m_szPath.c_str());
  }
}

TEST_F(JoystickRecords, PollingFollowsTheScriptAndTheWindow) {
  fn_vLoad("0 joy 0 connect 3 1 2 Pad\n"
           "100 joy 0 axis 65535 0\n"
           "100 joy 0 button 0 down\n"
           "100 joy 0 button 2 down\n"
           "200 joy 0 disconnect\n");
  fn_vDetectAndCalibrate();
  stPlayerControl &stControl = g_a_stPlayerControl[0];
  ASSERT_EQ(stControl.ucDeviceKind, 1);
  // The poll returns true when a joystick shows some input. At time 0 the stick rests at its
  // centre with no button down.
  EXPECT_FALSE(fn_bPollJoysticks(g_a_stJoystickReading, g_a_stPlayerControl));
  EXPECT_EQ(fn_ucReadPlayerControls(&stControl, g_a_ucControlKeys), 0u);

  PLT_fn_vAdvanceVirtualClock(100);
  EXPECT_TRUE(fn_bPollJoysticks(g_a_stJoystickReading, g_a_stPlayerControl));
  // The full 16-bit range lands on 0 to 255: 65535 / 256 gives 255.
  EXPECT_EQ(g_a_stJoystickReading[0].lX, 255);
  EXPECT_EQ(g_a_stJoystickReading[0].lY, 0);
  // The reading holds button 2, but the control word below does not: with 3 buttons the plain
  // reader stops after button 1.
  EXPECT_EQ(g_a_stJoystickReading[0].a_lButton[2], 1);
  // x 255 is beyond 191, so right. y 0 is below 63, and for kind 1 that goes through map entry 2,
  // shift up. Button 0 accelerates.
  EXPECT_EQ(fn_ucReadPlayerControls(&stControl, g_a_ucControlKeys),
            C_ulCtrlRight | C_ulCtrlShiftUp | C_ulCtrlAccelerate);

  // The window in the background: centre, no buttons.
  g_bWindowActive = 0;
  EXPECT_FALSE(fn_bPollJoysticks(g_a_stJoystickReading, g_a_stPlayerControl));
  EXPECT_EQ(g_a_stJoystickReading[0].lX, 127);
  EXPECT_EQ(fn_ucReadPlayerControls(&stControl, g_a_ucControlKeys), 0u);
  g_bWindowActive = 1;

  // Unplugged: the player falls back to the keyboard, until the next detection.
  PLT_fn_vAdvanceVirtualClock(100);
  // The clock is now at 200, when the script disconnects the joystick.
  EXPECT_FALSE(fn_bPollJoysticks(g_a_stJoystickReading, g_a_stPlayerControl));
  EXPECT_EQ(stControl.ucDeviceKind, 0);
  EXPECT_EQ(stControl.bPresent, 0);
  PLT_fn_vAcquireKeyboard(true);
  PLT_fn_vQueueKeyEvent(30, true);
  // With kind 0 the same reader takes its word from the key bindings.
  EXPECT_EQ(fn_ucReadPlayerControls(&stControl, g_a_ucControlKeys), C_ulCtrlAccelerate);
  PLT_fn_vQueueKeyEvent(30, false);
  // No record of these presses is left for the next test.
  PLT_fn_vAcquireKeyboard(false);
  PLT_fn_vAcquireKeyboard(true);
}

// A virtual device through SDL's joystick interface: the path a real stick takes.
TEST_F(JoystickRecords, VirtualSdlJoystickChangesTheControlWord) {
  // Lets SDL report joystick input although the test has no focused window.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  PLT_fn_vSetJoystickBackend(PLT_eBackendSdl);
  // Two axes, six buttons and no hat, which is why the mapped reader is used below.
  int iIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 6, 0);
  ASSERT_GE(iIndex, 0) << SDL_GetError();
  // The checks look at record 0, the first joystick. If a real one holds that place the test
  // undoes its set-up before skipping, because GTEST_SKIP returns from the function at once.
  if (iIndex != 0) {
    SDL_JoystickDetachVirtual(iIndex);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    PLT_fn_vSetJoystickBackend(PLT_eBackendHeadless);
    GTEST_SKIP() << "a real joystick holds the first place";
  }
  // The test opens its own handle to move the device, apart from the one the joystick backend
  // uses.
  SDL_Joystick *p_xJoy = SDL_JoystickOpen(iIndex);
  ASSERT_NE(p_xJoy, nullptr);

  fn_vDetectAndCalibrate();
  stPlayerControl &stControl = g_a_stPlayerControl[0];
  ASSERT_EQ(stControl.ucDeviceKind, 1);
  EXPECT_EQ(stControl.ucNbButtons, 6);
  EXPECT_EQ(g_a_bJoystickCalibrated[0], 1);
  EXPECT_EQ(g_a_stPlayerControl[1].ucDeviceKind, 0);
  // Detection gave kind 1. Kind 2 reads the pedals from the stick's y axis and leaves the buttons
  // to the shifts.
  stControl.ucDeviceKind = 2; // the player chose analog steering
  fn_bPollJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
  EXPECT_EQ(fn_ucReadPlayerControlsMapped(&stControl, g_a_ucControlKeys), 0u);

  // SDL applies virtual values at its next joystick update, so they show up in the reading after
  // the poll. Its signed range is moved to 0 to 255: 32767 becomes 255 and -32768 becomes 0.
  SDL_JoystickSetVirtualAxis(p_xJoy, 0, 32767);  // full right
  SDL_JoystickSetVirtualAxis(p_xJoy, 1, -32768); // pushed: accelerate
  SDL_JoystickSetVirtualButton(p_xJoy, 1, SDL_PRESSED);
  EXPECT_TRUE(fn_bPollJoysticks(g_a_stJoystickReading, g_a_stPlayerControl));
  EXPECT_EQ(g_a_stJoystickReading[0].lX, 255);
  EXPECT_EQ(g_a_stJoystickReading[0].lY, 0);
  // y 0 is the stick pushed up, which accelerates for kind 2. Button 1 goes through entry 5 of map
  // 2, which holds 64, shift down.
  EXPECT_EQ(fn_ucReadPlayerControlsMapped(&stControl, g_a_ucControlKeys),
            C_ulCtrlRight | C_ulCtrlAccelerate | C_ulCtrlShiftDown);

  SDL_JoystickSetVirtualAxis(p_xJoy, 0, 0);
  SDL_JoystickSetVirtualAxis(p_xJoy, 1, 0);
  SDL_JoystickSetVirtualButton(p_xJoy, 1, SDL_RELEASED);
  EXPECT_FALSE(fn_bPollJoysticks(g_a_stJoystickReading, g_a_stPlayerControl));
  EXPECT_EQ(fn_ucReadPlayerControlsMapped(&stControl, g_a_ucControlKeys), 0u);

  SDL_JoystickClose(p_xJoy);
  SDL_JoystickDetachVirtual(iIndex);
  // The poll notices that the device is gone and puts the player back on the keyboard.
  fn_bPollJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
  EXPECT_EQ(stControl.ucDeviceKind, 0);
  // The backend closes its joysticks before SDL's joystick subsystem is shut down, and the
  // headless backend is then restored for the tests that follow.
  PLT_fn_vCloseJoysticks();
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  PLT_fn_vSetJoystickBackend(PLT_eBackendHeadless);
}

} // namespace
