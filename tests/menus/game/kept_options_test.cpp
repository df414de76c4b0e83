// The options a committed page keeps in the ini file and the start-up reading them back.
#include <cstdio>
#include <fstream>

#include "core/settings.h"
#include "menus/game/menu_circuits.h"
#include "menus/game/menu_options.h"
#include "platform/plat_profile.h"
#include "tests/menus/game/game_menu_fixture.h"

namespace {

class KeptOptions : public GameMenuTest {
protected:
  void SetUp() override {
    GameMenuTest::SetUp();
    std::snprintf(m_szSavedIni, sizeof m_szSavedIni, "%s", g_szIniFile);
    std::snprintf(g_szIniFile, sizeof g_szIniFile, "%sgame.ini", m_szFolder.c_str());
    std::ofstream(g_szIniFile) << "[Z9]\nConfiguration=1\n";
  }
  void TearDown() override {
    std::snprintf(g_szIniFile, sizeof g_szIniFile, "%s", m_szSavedIni);
    GameMenuTest::TearDown();
  }
  static void fn_vRestart() {
    fn_vResetRecords();
    fn_p_stAddCircuit("Oval Park", "oval");
    fn_p_stAddCircuit("Harbour", "harbour");
    fn_vReadKeptOptions();
  }
  char m_szSavedIni[C_ulSettingPathSize] = {};
};

TEST_F(KeptOptions, ChoicesCommittedOnAPageAreShownAfterARestart) {
  fn_p_stAddCircuit("Oval Park", "oval");
  fn_p_stAddCircuit("Harbour", "harbour");
  g_stDisplayOptions.lSky = 1;
  g_stDisplayOptions.lEngineSoundOn = 1;
  // The page as the user left it: sky off chosen, trajectory on chosen, the engine volume
  // at 64, the harbour chosen, throttle on the wheel.
  stMenuRadioObject *p_stSkyOn = fn_p_stRadio(0), *p_stSkyOff = fn_p_stRadio(1);
  p_stSkyOn->p_fnSet = SetSkyOn;
  p_stSkyOff->p_fnSet = SetSkyOff;
  stMenuRadioObject *p_stTrajectoryOn = fn_p_stRadio(1);
  p_stTrajectoryOn->p_fnSet = SetTrajectoryOn;
  stMenuSliderObject *p_stVolume = fn_p_stSlider();
  p_stVolume->p_fnSet = SetVolumeMotor;
  fn_vMoveKnob(p_stVolume, 64.2f, 0.0f, 127.0f);
  g_ucGameMode = 1;
  fn_vBuildRaceCircuitList(false);
  stMenuListBoxObject *p_stCircuits = fn_p_stList({"oval", "harbour"}, 1);
  p_stCircuits->p_fnSet = SetCircuitListBox;
  stMenuInstanceObject *p_stThrottle = fn_p_stInstances({"KEYBOARD", "WHEEL"}, 1);
  p_stThrottle->p_fnSet = SetAccelerationDev;
  fn_p_stAddArea(1, {p_stSkyOn, p_stSkyOff, p_stTrajectoryOn, p_stVolume, p_stCircuits, p_stThrottle});
  Menu_fn_vCommitPageValues(nullptr);
  EXPECT_EQ(m_a_lLines[1], 64);

  fn_vRestart();
  stMenuRadioObject *p_stShowOff = fn_p_stRadio(0), *p_stShowTrajectory = fn_p_stRadio(0);
  GetSkyOff(p_stShowOff);
  GetTrajectoryOn(p_stShowTrajectory);
  EXPECT_EQ(fn_lSelected(p_stShowOff), 1);
  EXPECT_EQ(fn_lSelected(p_stShowTrajectory), 1);
  stMenuSliderObject *p_stShowVolume = fn_p_stSlider();
  GetVolumeMotor(p_stShowVolume);
  EXPECT_FLOAT_EQ(Menu_fn_fGetSliderValue(p_stShowVolume, 0.0f, 127.0f), 64.0f);
  stMenuInstanceObject *p_stShowThrottle = fn_p_stInstances({"KEYBOARD", "JOYSTICK", "JOYPAD", "WHEEL"}, 0);
  GetAccelerationDev(p_stShowThrottle);
  EXPECT_EQ(p_stShowThrottle->lCurrent, 3);
  ASSERT_EQ(g_lNbRaceCircuits, 1);
  EXPECT_STREQ(g_a_p_stRaceCircuits[0]->szKeyName, "harbour");
}

TEST_F(KeptOptions, ValuesOutOfRangeGiveTheDefaultsAndTheRestIsKept) {
  std::ofstream(g_szIniFile)
      << "[Z9]\nConfiguration=1\nZ9OPT_SKY=0\nZ9OPT_MIRRORS=5\nZ9OPT_ENGINEVOLUME=300\nZ9OPT_ENGINESOUND=1\n"
         "Z9OPT_OTHERVOLUME=12\nZ9OPT_RESOLUTION=2\nZ9OPT_P2_GEARDEVICE=9\n"
         "Z9OPT_P1_STEERINGSENS=-4\nZ9OPT_TRAJECTORY=yes\nZ9TMP_CIRCUIT=nowhere.lev\n";
  g_stDisplayOptions.lTrajectory = 0;
  fn_vRestart();
  EXPECT_EQ(g_stDisplayOptions.lSky, 0);
  EXPECT_EQ(g_stDisplayOptions.lMirrors, 1);
  EXPECT_EQ(g_stDisplayOptions.lEngineVolume, 100);
  EXPECT_EQ(g_stDisplayOptions.lOtherVolume, 12);
  EXPECT_EQ(g_stDisplayOptions.ucResolution, 0);
  EXPECT_EQ(g_a_stPlayerDevices[1].ucGearDevice, 0);
  EXPECT_EQ(g_a_stPlayerDevices[0].lSteeringSensitivity, -4);
  // The kept sounds reach their lines; the commentary, with no key, keeps its line.
  EXPECT_EQ(m_a_lLines[1], 100);
  EXPECT_EQ(m_a_lLines[0], 0); // the other sounds are off (reset), at volume 12
  EXPECT_EQ(m_a_lLines[2], -1);
  // Not a number, or missing: the option stays as it was.
  EXPECT_EQ(g_stDisplayOptions.lTrajectory, 0);
  EXPECT_EQ(g_stDisplayOptions.lBackground, 0);
  // A circuit not in the table is not taken.
  EXPECT_EQ(g_lNbRaceCircuits, 0);
}

} // namespace
