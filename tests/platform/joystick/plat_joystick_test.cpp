// Joysticks from a headless script and through SDL's virtual devices; key names.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/plat_clock.h"
#include "platform/plat_joystick.h"
#include "platform/plat_keyname.h"
#include <filesystem>
#include "tests/support/test_folder.h"

namespace {

// Checks joystick capabilities and positions from two sources, a timed text script and a virtual
// device attached through SDL, and then key names under several keyboard layouts. The script tests
// share a fixture that makes the clock virtual, picks the headless back end and closes leftover
// sticks; a test then loads a script, steps the clock and reads the position again. The back end
// and the layout variable outlast a test, so the SDL test goes back to headless and the key name
// test unsets its variable.
std::string fn_szWriteScript(const char *szText) {
  static int s_iScript = 0;
  const std::string szFolder = TST_fn_szTestFolder("zarn_joy_");
  std::filesystem::create_directories(szFolder);
  const std::string szPath = szFolder + "/script" + std::to_string(++s_iScript) + ".txt";
  FILE *p_xFile = std::fopen(szPath.c_str(), "w");
  EXPECT_NE(p_xFile, nullptr);
  // EXPECT records the failure but carries on, so this return keeps fputs from getting a null
  // pointer.
  if (p_xFile == nullptr) return szPath;
  std::fputs(szText, p_xFile);
  std::fclose(p_xFile);
  return szPath;
}

class JoystickScript : public ::testing::Test {
protected:
  void SetUp() override {
    // The tests step time by exact amounts, so the clock must be virtual before a script is
    // loaded.
    PLT_fn_vEnableVirtualClock(true);
    PLT_fn_vSetJoystickBackend(PLT_eBackendHeadless);
    PLT_fn_vCloseJoysticks();
  }
  void TearDown() override {
    PLT_fn_vCloseJoysticks();
    if (!m_szPath.empty()) std::remove(m_szPath.c_str());
    PLT_fn_vEnableVirtualClock(false);
  }
  bool fn_bLoad(const char *szText) {
    // Holds the latest path alone: a test that loads several scripts has to remove the earlier
    // files itself.
    m_szPath = fn_szWriteScript(szText);
    return PLT_fn_bLoadJoystickScript(m_szPath.c_str());
  }
  std::string m_szPath;
};

TEST_F(JoystickScript, EventsApplyAtTheirTime) {
  ASSERT_TRUE(fn_bLoad("# two sticks\n"
                       "0 key down 30\n"
                       "0 joy 0 connect 6 1133 49685 Wheel\n"
                       "100 joy 0 axis 65535 0\n"
                       "100 joy 0 button 5 down\n"
                       "200 joy 0 button 5 up\n"
                       "300 joy 0 disconnect\n"));
  PLT_stJoystickCaps stCaps;
  ASSERT_TRUE(PLT_fn_bGetJoystickCaps(0, &stCaps));
  EXPECT_EQ(stCaps.ulNbButtons, 6u);
  EXPECT_EQ(stCaps.uwManufacturerId, 1133);
  EXPECT_EQ(stCaps.uwProductId, 49685);
  EXPECT_STREQ(stCaps.szName, "Wheel");
  EXPECT_EQ(stCaps.ulXMax, 65535u);
  EXPECT_FALSE(PLT_fn_bGetJoystickCaps(1, &stCaps));

  PLT_stJoystickPos stPos;
  ASSERT_TRUE(PLT_fn_bGetJoystickPos(0, &stPos));
  // With no axis event yet the stick rests in the middle: 65535 / 2 gives 32767.
  EXPECT_EQ(stPos.ulX, 32767u);
  EXPECT_EQ(stPos.ulButtons, 0u);
  PLT_fn_vAdvanceVirtualClock(100);
  ASSERT_TRUE(PLT_fn_bGetJoystickPos(0, &stPos));
  EXPECT_EQ(stPos.ulX, 65535u);
  EXPECT_EQ(stPos.ulY, 0u);
  // Button n is bit n of the word, so button 5 alone reads as 32.
  EXPECT_EQ(stPos.ulButtons, 1u << 5);
  PLT_fn_vAdvanceVirtualClock(100);
  ASSERT_TRUE(PLT_fn_bGetJoystickPos(0, &stPos));
  EXPECT_EQ(stPos.ulButtons, 0u);
  PLT_fn_vAdvanceVirtualClock(100);
  EXPECT_FALSE(PLT_fn_bGetJoystickPos(0, &stPos));
}

TEST_F(JoystickScript, MalformedLinesLoadNothing) {
  // The lines without a remark fail on a word other than down or up, a connect cut short, a time
  // that is not a number and an unknown action.
  const char *a_szBad[] = {
      "0 joy 2 connect 4 1 1 X\n", // only devices 0 and 1
      "0 joy 0 axis 65536 0\n",    // out of range
      "0 joy 0 button 32 down\n",  // 32 buttons in the word
      "0 joy 0 button 1 pressed\n", "0 joy 0 connect 4 1\n", "x joy 0 disconnect\n", "0 joy 0 fly\n",
  };
  for (const char *szBad : a_szBad) {
    PLT_fn_vCloseJoysticks();
    // The good connect line comes first, so a loader that applied lines as it read them would
    // leave device 0 present for the check below.
    EXPECT_FALSE(fn_bLoad((std::string("0 joy 0 connect 4 1 1 X\n") + szBad).c_str())) << szBad;
    std::remove(m_szPath.c_str());
    PLT_stJoystickPos stPos;
    EXPECT_FALSE(PLT_fn_bGetJoystickPos(0, &stPos)) << szBad;
  }
  EXPECT_FALSE(PLT_fn_bLoadJoystickScript("/nonexistent/zarn/joy.txt"));
}

TEST(JoystickSdl, VirtualDeviceIsReadThroughSdl) {
  // SDL drops joystick input while the program has no focus unless this hint is set, and the test
  // opens no window.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  PLT_fn_vSetJoystickBackend(PLT_eBackendSdl);
  int iIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 40, 0);
  ASSERT_GE(iIndex, 0) << SDL_GetError();
  // The platform serves devices 0 and 1, so a virtual stick placed higher cannot be read.
  // GTEST_SKIP returns at once, hence the clean-up before it.
  if (iIndex >= 2) {
    SDL_JoystickDetachVirtual(iIndex);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    PLT_fn_vSetJoystickBackend(PLT_eBackendHeadless);
    GTEST_SKIP() << "real joysticks hold both places";
  }
  SDL_Joystick *p_xJoy = SDL_JoystickOpen(iIndex);
  ASSERT_NE(p_xJoy, nullptr);

  PLT_stJoystickCaps stCaps;
  ASSERT_TRUE(PLT_fn_bGetJoystickCaps(static_cast<unsigned>(iIndex), &stCaps));
  // The count covers all 40 buttons, though the position word has bits for 32.
  EXPECT_EQ(stCaps.ulNbButtons, 40u);
  EXPECT_EQ(stCaps.ulXMin, 0u);
  EXPECT_EQ(stCaps.ulXMax, 65535u);

  // SDL's signed range is moved up by 32768: -32768 reads as 0 and 32767 as 65535.
  SDL_JoystickSetVirtualAxis(p_xJoy, 0, -32768);
  SDL_JoystickSetVirtualAxis(p_xJoy, 1, 32767);
  SDL_JoystickSetVirtualButton(p_xJoy, 3, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(p_xJoy, 35, SDL_PRESSED); // beyond the word: not reported
  PLT_stJoystickPos stPos;
  ASSERT_TRUE(PLT_fn_bGetJoystickPos(static_cast<unsigned>(iIndex), &stPos));
  EXPECT_EQ(stPos.ulX, 0u);
  EXPECT_EQ(stPos.ulY, 65535u);
  EXPECT_EQ(stPos.ulButtons, 1u << 3);

  SDL_JoystickClose(p_xJoy);
  SDL_JoystickDetachVirtual(iIndex);
  EXPECT_FALSE(PLT_fn_bGetJoystickPos(static_cast<unsigned>(iIndex), &stPos));
  // The platform lets go of its sticks while SDL's joystick subsystem is still running.
  PLT_fn_vCloseJoysticks();
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  PLT_fn_vSetJoystickBackend(PLT_eBackendHeadless);
}

TEST(KeyName, HeadlessLayoutSetting) {
  // An unset variable or an unknown layout such as dvorak gives the QWERTY names, and the case of
  // the layout's name does not matter.
  struct {
    const char *szLayout;
    uint8_t ucScanCode;
    const char *szName;
  } a_stCases[] = {
      {nullptr, 16, "Q"},  {nullptr, 21, "Y"},  {"qwerty", 44, "Z"}, {"azerty", 16, "A"},
      {"azerty", 21, "Y"}, {"azerty", 39, "M"}, {"qwertz", 16, "Q"}, {"qwertz", 21, "Z"},
      {"QWERTZ", 44, "Y"}, {"dvorak", 16, "Q"}, {"azerty", 2, "1"},  {"azerty", 11, "0"},
  };
  for (const auto &stCase : a_stCases) {
    if (stCase.szLayout != nullptr) setenv("ZARN_KEYBOARD_LAYOUT", stCase.szLayout, 1);
    else unsetenv("ZARN_KEYBOARD_LAYOUT");
    char szName[5] = "zzz";
    EXPECT_TRUE(PLT_fn_bGetKeyNameText(stCase.ucScanCode, szName, sizeof(szName)));
    EXPECT_STREQ(szName, stCase.szName) << (stCase.szLayout ? stCase.szLayout : "unset");
  }
  char szName[5] = "zzz";
  // A code without a name must empty the buffer, not leave the old "zzz" in it.
  EXPECT_FALSE(PLT_fn_bGetKeyNameText(0xC8, szName, sizeof(szName)));
  EXPECT_STREQ(szName, "");
  EXPECT_FALSE(PLT_fn_bGetKeyNameText(16, szName, 0));
  unsetenv("ZARN_KEYBOARD_LAYOUT");
}

} // namespace
