// Menu input devices on the virtual clock: the menu joystick, the twelve actions with
// their edge detection and auto-repeat, the validation state, the joystick keep-alive,
// the waits and the keyboard accessors.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/input.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "menus/menu_devices.h"
#include "platform/plat_clock.h"
#include "platform/plat_joystick.h"
#include "race/game_state.h"
#include "render/screen2d.h"
#include "tests/support/test_folder.h"

namespace {

// Drives the menu input layer without real devices: a test writes raw state into global key, mouse
// and joystick variables, a poll turns it into action records, and the test reads those records or
// their accessors. In a record, lRaw is the sampled level, lFire the event waiting to be read, and
// lLatch and lTimer are bookkeeping that a release clears. This state is global, so the fixture
// resets it around each test and several case loops reset it again. Time moves when a test
// advances the virtual clock, which must happen before the poll that should see it.
constexpr uint8_t C_ucUp = 200, C_ucDown = 208, C_ucTab = 15, C_ucRightShift = 54, C_ucLeftShift = 42, C_ucReturn = 28,
                  C_ucEscape = 1, C_ucKeyA = 30;

class MenuDevices : public ::testing::Test {
protected:
  // The clock turns virtual before fn_lUpdateFrameTime takes its starting point. In the other
  // order the first pass would measure its step between a real and a virtual time, and the exact
  // deltas expected below would not hold.
  void SetUp() override {
    m_szFolder = TST_fn_szFreshFolder("menudev_");
    PLT_fn_vEnableVirtualClock(true);
    PLT_fn_vSetJoystickBackend(PLT_eBackendHeadless);
    fn_vClearInputs();
    fn_lUpdateFrameTime(); // the frame clock starts here
  }
  // Inputs are cleared here too, so a key or button left down at the end of a test cannot act in
  // whatever runs next in the process.
  void TearDown() override {
    fn_vClearInputs();
    PLT_fn_vEnableVirtualClock(false);
  }
  // Static and callable at any moment: loops use it between cases so that neither a held key nor a
  // latched action carries over from one case to the next.
  static void fn_vClearInputs() {
    for (auto &uc : g_a_ucKeyState) uc = 0;
    g_ucLastKey = 0;
    g_ucMouseButtons = 0;
    for (int i = 0; i < NB_MAX_JOYSTICKS; ++i) {
      g_a_stPlayerControl[i] = stPlayerControl{};
      g_a_stJoystickReading[i] = stJoystickReading{};
      g_a_ucPlayerDevice[i] = 0;
      g_a_ucDeviceKindChoice[i] = 0;
    }
    // Resets the action records and the repeat settings. The validation state, the detection stamp
    // and the refresh fields are set by hand below, so every test starts from the same values for
    // them.
    fn_vInitMenuInput();
    g_ucMenuValidateState = 0;
    // With the flag false the next poll without a joystick tries detection at once instead of
    // waiting out the one-second gap.
    g_bMenuJoystickDetectTried = false;
    g_ulMenuJoystickDetectMs = 0;
    g_stLoadingScreen.ulRefreshInterval = 0;
    g_stLoadingScreen.bForceCopy = 0;
  }
  // One frame of the menu: time first, then the poll, which also updates g_lDeltaTime. With the
  // default of 10 ms that delta is 700.
  static void fn_vPass(uint32_t ulMs = 10) {
    PLT_fn_vAdvanceVirtualClock(ulMs);
    fn_vPollMenuInput();
  }
  // Joystick i present with its reading record, in mode ucMode, centred with the usual bounds.
  static void fn_vJoystick(int i, uint8_t ucMode) {
    stPlayerControl &st = g_a_stPlayerControl[i];
    st.bPresent = 1;
    st.ucDeviceKind = ucMode;
    // The control record points into the global reading array, so a test can change lX, lY or a
    // button after this call and the next read sees it.
    st.p_stReading = &g_a_stJoystickReading[i];
    // The bounds leave a neutral band around 128: a value such as 10 lies beyond the left or up
    // bound of 64, and 250 lies beyond the right or down bound of 192.
    st.lXLeft = st.lYUp = 64;
    st.lXRight = st.lYDown = 192;
    g_a_stJoystickReading[i].lX = g_a_stJoystickReading[i].lY = 128;
  }
  std::string m_szFolder;
};

// Without repeat, a press stays pending until its accessor takes it. Unread passes leave lFire at
// 1; after the read the held key gives 0 until a pass has seen it up.
TEST_F(MenuDevices, WithoutRepeatAnActionFiresUntilReadThenWaitsForARelease) {
  g_a_ucKeyState[C_ucUp] = 0x80;
  for (int i = 0; i < 5; ++i) {
    fn_vPass();
    EXPECT_EQ(g_a_stMenuInputActions[eMenuActionUp].lFire, 1) << "pass " << i;
  }
  EXPECT_EQ(fn_ucMenuActionUp(), 1);
  for (int i = 0; i < 5; ++i) {
    fn_vPass();
    EXPECT_EQ(fn_ucMenuActionUp(), 0) << "pass " << i;
  }
  EXPECT_EQ(fn_ucMenuActionDown(), 0);
  g_a_ucKeyState[C_ucUp] = 0;
  // This pass is what notices the release. Setting the key to 0 and back to 0x80 with no poll
  // between would look like one long press.
  fn_vPass();
  EXPECT_EQ(fn_ucMenuActionUp(), 0);
  g_a_ucKeyState[C_ucUp] = 0x80;
  fn_vPass();
  EXPECT_EQ(fn_ucMenuActionUp(), 1) << "a new press fires again";
}

// Two keys, 28 and 156, lead to the same Validate action, so the table has one row more than it
// has distinct actions.
TEST_F(MenuDevices, EveryActionComesFromItsKeyAndIsHandedOutOnceByItsAccessor) {
  struct stCase {
    uint8_t ucKey;
    int32_t lAction;
    uint8_t (*p_fnAccessor)();
  };
  const stCase a_stCases[] = {
      {199, eMenuActionHome, fn_ucMenuActionHome},
      {14, eMenuActionBack, fn_ucMenuActionBack},
      {C_ucTab, eMenuActionNext, fn_ucMenuActionNext},
      {C_ucUp, eMenuActionUp, fn_ucMenuActionUp},
      {C_ucDown, eMenuActionDown, fn_ucMenuActionDown},
      {203, eMenuActionLeft, fn_ucMenuActionLeft},
      {205, eMenuActionRight, fn_ucMenuActionRight},
      {C_ucReturn, eMenuActionValidate, fn_ucMenuActionValidate},
      {156, eMenuActionValidate, fn_ucMenuActionValidate},
      {C_ucEscape, eMenuActionEscape, fn_ucMenuActionEscape},
      {59, eMenuActionFunctionKey, fn_ucMenuActionFunctionKey},
      {57, eMenuActionSpace, fn_ucMenuActionSpace},
  };
  for (const stCase &c : a_stCases) {
    fn_vClearInputs();
    g_a_ucKeyState[c.ucKey] = 0x80;
    fn_vPass();
    // Checks all the actions and not just the expected one, so a key that also triggered a
    // neighbour would be caught.
    for (int32_t l = 0; l < NB_MENU_INPUT_ACTIONS; ++l)
      EXPECT_EQ(g_a_stMenuInputActions[l].lFire, l == c.lAction ? 1 : 0) << "key " << int(c.ucKey) << " action " << l;
    EXPECT_EQ(c.p_fnAccessor(), 1) << "key " << int(c.ucKey);
    fn_vPass();
    EXPECT_EQ(g_a_stMenuInputActions[c.lAction].lFire, 0) << "key " << int(c.ucKey) << ": consumed";
    // Validate is the exception to reading once: its lFire is consumed like the others, but its
    // accessor returns g_ucMenuValidateState, which stays 1 while the key is down.
    if (c.lAction != eMenuActionValidate) EXPECT_EQ(c.p_fnAccessor(), 0) << "key " << int(c.ucKey);
    else EXPECT_EQ(c.p_fnAccessor(), 1) << "Validate hands out the validation state while it is held";
  }
}

// Times are 16.16 fixed point, so 65536 is one second and 1024 is a 64th of it. The test reads
// lFire directly and never calls the accessor, which shows that repeat mode lowers lFire by itself
// between two firings.
TEST_F(MenuDevices, WithRepeatAHeldActionFiresAtOnceAfterOneSecondThenEvery64thOfASecond) {
  fn_vSetMenuInputRepeatOn();
  EXPECT_EQ(fn_ucGetMenuInputRepeat(), 1);
  g_a_ucKeyState[C_ucDown] = 0x80;
  std::vector<int> a_iFires;
  // Pass 0 is the press itself, so pass 94 comes 94 steps later: 93 x 700 = 65100 is still short
  // of the delay, 94 x 700 = 65800 is past it. 101 passes are needed to reach index 100.
  for (int i = 0; i < 101; ++i) {
    fn_vPass(10); // 650 in 16.16 seconds, taken as the minimum step 700
    ASSERT_EQ(g_lDeltaTime, 700);
    if (g_a_stMenuInputActions[eMenuActionDown].lFire != 0) a_iFires.push_back(i);
  }
  // 94 x 700 is the first held time over 65536; then 2 x 700 is the first over 1024.
  EXPECT_EQ(a_iFires, (std::vector<int>{0, 94, 96, 98, 100}));
  // A release clears latch and timer as well, so the next press starts again with the immediate
  // firing and the full delay.
  g_a_ucKeyState[C_ucDown] = 0;
  fn_vPass();
  EXPECT_EQ(g_a_stMenuInputActions[eMenuActionDown].lFire, 0);
  EXPECT_EQ(g_a_stMenuInputActions[eMenuActionDown].lLatch, 0);
  EXPECT_EQ(g_a_stMenuInputActions[eMenuActionDown].lTimer, 0);
  fn_vSetMenuInputRepeatOff();
  EXPECT_EQ(fn_ucGetMenuInputRepeat(), 0);
}

// Tab feeds two actions and Shift decides which one fires. Both accessors are read after the same
// pass, so a Tab reported as both Next and Previous would fail.
TEST_F(MenuDevices, TabIsNextAloneAndPreviousWithEitherShift) {
  struct stCase {
    uint8_t ucShift;
    uint8_t ucNext, ucPrevious;
  };
  for (const stCase &c : {stCase{0, 1, 0}, stCase{C_ucRightShift, 0, 1}, stCase{C_ucLeftShift, 0, 1}}) {
    fn_vClearInputs();
    g_a_ucKeyState[C_ucTab] = 0x80;
    if (c.ucShift != 0) g_a_ucKeyState[c.ucShift] = 0x80;
    fn_vPass();
    EXPECT_EQ(fn_ucMenuActionNext(), c.ucNext) << int(c.ucShift);
    EXPECT_EQ(fn_ucMenuActionPrevious(), c.ucPrevious) << int(c.ucShift);
  }
}

// The validation state is 0 for none, 1 for a key or joystick button and 2 for the mouse.
// Whichever source set it keeps it until that source is released, and entering or leaving state 2
// also changes the loading screen's refresh.
TEST_F(MenuDevices, TheLeftButtonValidatesWithAShortRefreshUntilItIsReleased) {
  g_ucMouseButtons = C_ucMouseLeftDown;
  fn_vPass();
  EXPECT_EQ(g_ucMenuValidateState, 2);
  EXPECT_EQ(g_stLoadingScreen.ulRefreshInterval, 40u);
  EXPECT_EQ(g_stLoadingScreen.bForceCopy, 1);
  EXPECT_EQ(fn_ucMenuActionValidate(), 2);
  // Cleared by hand so that the next pass can show that staying in state 2 does not request
  // another copy.
  g_stLoadingScreen.bForceCopy = 0;
  g_a_ucKeyState[C_ucReturn] = 0x80; // Return does not change a mouse validation
  fn_vPass();
  EXPECT_EQ(g_ucMenuValidateState, 2);
  EXPECT_EQ(g_stLoadingScreen.bForceCopy, 0);
  g_a_ucKeyState[C_ucReturn] = 0;
  g_ucMouseButtons = 0;
  fn_vPass();
  EXPECT_EQ(g_ucMenuValidateState, 0);
  EXPECT_EQ(g_stLoadingScreen.ulRefreshInterval, 100000u);
  EXPECT_EQ(g_stLoadingScreen.bForceCopy, 1);
  EXPECT_EQ(fn_ucMenuActionValidate(), 0);

  // The reverse order: Return sets state 1 first, then the mouse button goes down in the same pass
  // in which Return goes up. The held mouse button does not keep the state alive, so it drops to
  // 0.
  g_a_ucKeyState[C_ucReturn] = 0x80;
  fn_vPass();
  EXPECT_EQ(g_ucMenuValidateState, 1);
  g_ucMouseButtons = C_ucMouseLeftDown;
  g_a_ucKeyState[C_ucReturn] = 0;
  fn_vPass();
  EXPECT_EQ(g_ucMenuValidateState, 0) << "from 1 only the keys and the button count";
}

// A device value of 1 or 2 selects the first or second joystick and 0 assigns none. Player 1's
// assignment is tried before player 2's, and one whose mode choice is 2 is passed over. With no
// usable assignment the joysticks themselves decide: a single present one is taken even in mode 2,
// but with both present a first joystick in mode 2 gives nothing.
TEST_F(MenuDevices, TheMenuJoystickIsChosenFromThePlayersAssignmentsAndModes) {
  struct stCase {
    bool bFirst, bSecond;
    uint8_t ucMode0;
    uint8_t a_ucDevice[2], a_ucChoice[2];
    uint8_t ucButton1, ucButton2;
  };
  const stCase a_stCases[] = {
      {true, true, 2, {0, 0}, {0, 0}, 0, 0}, // no assignment and the first in mode 2: nothing
      {true, true, 1, {0, 0}, {0, 0}, 1, 0}, // the first joystick
      {true, true, 2, {2, 0}, {1, 0}, 0, 1}, // player 1's second joystick, mode 1
      {true, true, 2, {2, 1}, {2, 3}, 1, 0}, // player 1 in mode 2: player 2's first joystick
      {true, true, 1, {0, 2}, {0, 3}, 0, 1}, // player 2's second joystick
      {false, true, 2, {0, 0}, {0, 0}, 0, 1},  {true, false, 2, {0, 0}, {0, 0}, 1, 0},
      {false, false, 1, {1, 2}, {1, 1}, 0, 0},
  };
  for (const stCase &c : a_stCases) {
    fn_vClearInputs();
    fn_vJoystick(0, c.ucMode0);
    fn_vJoystick(1, 1);
    g_a_stPlayerControl[0].bPresent = c.bFirst ? 1 : 0;
    g_a_stPlayerControl[1].bPresent = c.bSecond ? 1 : 0;
    // Each joystick holds a different button, so the pair of answers tells which one was chosen:
    // 1,0 is the first, 0,1 the second and 0,0 none.
    g_a_stJoystickReading[0].a_lButton[0] = 1; // the first joystick's button 1
    g_a_stJoystickReading[1].a_lButton[1] = 1; // the second joystick's button 2
    for (int p = 0; p < 2; ++p) {
      g_a_ucPlayerDevice[p] = c.a_ucDevice[p];
      g_a_ucDeviceKindChoice[p] = c.a_ucChoice[p];
    }
    const int iCase = static_cast<int>(&c - a_stCases);
    EXPECT_EQ(fn_ucGetMenuInput(C_ucMenuInputButton1), c.ucButton1) << "case " << iCase;
    EXPECT_EQ(fn_ucGetMenuInput(C_ucMenuInputButton2), c.ucButton2) << "case " << iCase;
    EXPECT_EQ(fn_ucGetMenuInput(6), 0) << "case " << iCase;
  }
}

// Inputs 0 to 3 are up, down, left and right, in the order of the expected array. A small Y is up
// and a small X is left.
TEST_F(MenuDevices, TheMenuJoystickReadsItsDirectionsAndAMissingReadingRecordReadsNothing) {
  fn_vJoystick(0, 1);
  struct stCase {
    int32_t lX, lY;
    uint8_t a4_ucExpected[4];
  };
  for (const stCase &c : {stCase{128, 10, {1, 0, 0, 0}}, stCase{128, 250, {0, 1, 0, 0}}, stCase{10, 128, {0, 0, 1, 0}},
                          stCase{250, 128, {0, 0, 0, 1}}, stCase{128, 128, {0, 0, 0, 0}}}) {
    g_a_stJoystickReading[0].lX = c.lX;
    g_a_stJoystickReading[0].lY = c.lY;
    for (uint8_t ucState = 0; ucState < 4; ++ucState)
      EXPECT_EQ(fn_ucGetMenuInput(ucState), c.a4_ucExpected[ucState])
          << c.lX << "," << c.lY << " state " << int(ucState);
  }
  // The stick is pushed up before the pointer is cleared, so the 0 for up comes from the missing
  // record and not from a centred stick.
  g_a_stJoystickReading[0].lY = 10;
  g_a_stPlayerControl[0].p_stReading = nullptr;
  EXPECT_EQ(fn_ucGetMenuInput(C_ucMenuInputUp), 0);
  EXPECT_EQ(fn_ucGetMenuInput(C_ucMenuInputButton1), 0);
}

TEST_F(MenuDevices, JoystickInputsDriveTheActions) {
  fn_vJoystick(0, 1);
  g_a_stJoystickReading[0].lX = 250;
  g_a_stJoystickReading[0].a_lButton[1] = 1;
  g_a_stJoystickReading[0].a_lButton[0] = 1;
  // The keep-alive poll reads the headless devices, of which there are none: read the
  // state the pass samples before it.
  g_a_stPlayerControl[1].bPresent = 0;
  // Polls directly, without moving the clock. Button 2 arrives as Back, while button 1 is seen
  // through the validation state.
  fn_vPollMenuInput();
  EXPECT_EQ(g_a_stMenuInputActions[eMenuActionRight].lRaw, 1);
  EXPECT_EQ(g_a_stMenuInputActions[eMenuActionBack].lRaw, 1);
  EXPECT_EQ(g_a_stMenuInputActions[eMenuActionLeft].lRaw, 0);
  EXPECT_EQ(g_ucMenuValidateState, 1) << "joystick button 1 validates";
}

// The stamp must be more than 1000 ms old before another try. In steps of 100 ms the try at 100 is
// exactly 1000 old at 1100, so the next comes at 1200, then 2300 and 3400.
TEST_F(MenuDevices, WithoutAJoystickDetectionIsTriedAtMostOncePerSecond) {
  std::set<uint32_t> a_ulAttempts;
  const uint32_t ulStart = PLT_fn_ulGetMilliseconds();
  for (int i = 0; i < 35; ++i) {
    fn_vPass(100);
    ASSERT_TRUE(g_bMenuJoystickDetectTried);
    // The stamp is recorded on every pass, but the set keeps one copy of each value, leaving just
    // the moments at which it changed.
    a_ulAttempts.insert(g_ulMenuJoystickDetectMs - ulStart);
  }
  EXPECT_EQ(a_ulAttempts, (std::set<uint32_t>{100, 1200, 2300, 3400}));
  EXPECT_EQ(g_a_stPlayerControl[0].bPresent, 0);
  EXPECT_EQ(g_a_stPlayerControl[1].bPresent, 0);
}

TEST_F(MenuDevices, ZonesAreStoredForJoysticksOfModeTwoAndRepeatIsTurnedOff) {
  fn_vSetMenuInputRepeatOn();
  stPlayerControl &st = g_a_stPlayerControl[0];
  st.ucDeviceKind = 2;
  st.lXMin = 0;
  st.lXCentre = 128;
  st.lXMax = 255;
  st.lYMin = -101;
  st.lYCentre = 0;
  st.lYMax = 101;
  g_a_stPlayerControl[1].ucDeviceKind = 1;
  // A marker value: finding 7 again afterwards proves that the row of the mode 1 joystick was not
  // written.
  for (int32_t &l : g_a8_lMenuJoystickZones[1]) l = 7;
  EXPECT_EQ(fn_ucComputeMenuJoystickZones(), 1);
  EXPECT_EQ(fn_ucGetMenuInputRepeat(), 0);
  // The points lie a quarter and three quarters of the way from the centre to each end, with
  // fractions dropped: above 128 the span is 127, giving 128 + 31 = 159 and 128 + 95 = 223. The
  // negative side drops them towards zero, so -75.75 becomes -75.
  const int32_t a8_lExpected[8] = {32, 96, 159, 223, -75, -25, 25, 75};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g_a8_lMenuJoystickZones[0][i], a8_lExpected[i]) << "point " << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g_a8_lMenuJoystickZones[1][i], 7) << "a joystick of mode 1 keeps its points";
}

TEST_F(MenuDevices, ARepeatModeOtherThanZeroOrOneEndsTheProcess) {
  g_ucMenuInputRepeat = 2;
  // The statement runs in a child process, so the exit does not end the test program and the
  // parent still holds the bad mode, which the next line removes.
  EXPECT_EXIT(fn_vPollMenuInput(), ::testing::ExitedWithCode(1), "");
  g_ucMenuInputRepeat = 0;
}

// Sources are switched on one at a time, with the previous one cleared first, so each positive
// answer has a single cause. The last key counts even for a letter, whereas a letter's held state
// does not.
TEST_F(MenuDevices, AnyInputCountsTheLastKeyTheMenuKeysAndTheJoystick) {
  EXPECT_FALSE(fn_bAnyMenuInput());
  g_ucLastKey = C_ucKeyA;
  EXPECT_TRUE(fn_bAnyMenuInput());
  EXPECT_EQ(fn_ucGetLastKey(), C_ucKeyA);
  g_ucLastKey = 0;
  g_a_ucKeyState[C_ucKeyA] = 0x80;
  EXPECT_FALSE(fn_bAnyMenuInput()) << "a letter is not a menu key";
  g_a_ucKeyState[C_ucEscape] = 0x80;
  EXPECT_TRUE(fn_bAnyMenuInput());
  g_a_ucKeyState[C_ucEscape] = 0;
  fn_vJoystick(0, 1);
  g_a_stJoystickReading[0].a_lButton[1] = 1;
  EXPECT_TRUE(fn_bAnyMenuInput());
}

// lRaw serves as a trace of polling: it stays 0 until some call polls with the Up key held.
TEST_F(MenuDevices, HeadlessWaitsReturnAtOnceAndTheLetterWaitPollsFirst) {
  g_a_ucKeyState[C_ucUp] = 0x80;
  g_a_ucKeyState[C_ucKeyA] = 0x80;
  fn_vWaitMenuInputRelease(); // would never end with the key held on a window back end
  fn_vWaitMenuInput();
  EXPECT_EQ(g_a_stMenuInputActions[eMenuActionUp].lRaw, 0) << "input is there: no poll";
  fn_vWaitLetterKeysRelease();
  EXPECT_EQ(g_a_stMenuInputActions[eMenuActionUp].lRaw, 1) << "the letter wait polls before it tests";
  g_a_ucKeyState[C_ucUp] = 0;
  g_a_ucKeyState[C_ucKeyA] = 0;
  fn_vWaitMenuInput(); // nothing held: one test, then the headless back end ends it
  SUCCEED();
}

TEST_F(MenuDevices, ScanCodesGiveTheDetectedLayoutsCharacters) {
  fn_vRedetectKeyboardLayout();
  const uint8_t ucA = fn_ucScanCodeToChar(C_ucKeyA);
  EXPECT_NE(ucA, 0);
  EXPECT_EQ(ucA, g_a_ucKeyChar[C_ucKeyA]);
  EXPECT_EQ(fn_ucScanCodeToChar(C_ucUp), 0) << "an arrow types nothing";
  // The entry is wiped so that getting the same character back can only come from the second
  // detection.
  g_a_ucKeyChar[C_ucKeyA] = 0;
  fn_vRedetectKeyboardLayout();
  EXPECT_EQ(fn_ucScanCodeToChar(C_ucKeyA), ucA) << "the detection fills the table again";
}

// The settings are made non-default and one pass runs with Up held, so the zeros and defaults
// found after the init are its own work and not leftovers from SetUp.
TEST_F(MenuDevices, InitClearsTheActionsAndTheRepeatSettings) {
  g_a_ucKeyState[C_ucUp] = 0x80;
  fn_vSetMenuInputRepeatOn();
  g_lMenuRepeatDelay = 5;
  g_lMenuRepeatPeriod = 6;
  fn_vPass();
  fn_vInitMenuInput();
  for (const stMenuInputAction &st : g_a_stMenuInputActions) {
    EXPECT_EQ(st.lRaw, 0);
    EXPECT_EQ(st.lFire, 0);
    EXPECT_EQ(st.lLatch, 0);
    EXPECT_EQ(st.lTimer, 0);
  }
  EXPECT_EQ(g_lMenuRepeatDelay, 65536);
  EXPECT_EQ(g_lMenuRepeatPeriod, 1024);
  EXPECT_EQ(fn_ucGetMenuInputRepeat(), 0);
}

} // namespace
