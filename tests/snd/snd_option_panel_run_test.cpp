// velmo with the option panel, headless from an input script: the sample installation
// (the panel copied into its Qvx/dll, its page written) with a menu page of the game that
// has a "Sound" button; Sound opens the panel's page, Mono reaches the driver (its box),
// Back comes back to the game's page, Quit ends the game. The stereo state is then in the ini.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/game_log.h"
#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"
#include "tools/writers/menu_panel_sample.h"
#include "tools/writers/menu_sample_run.h"
#include "tools/writers/menu_script_writer.h"
#include "tools/writers/menu_text_table_writer.h"

namespace {

namespace fs = std::filesystem;

// The game's page: "Sound" asks for the sound options and ends the menus with code 1,
// "Quit" quits. Neither lies under a button of the panel's page, so a click repeated
// after the page changed hits nothing.
constexpr int32_t C_lSoundX = 320, C_lSoundY = 140, C_lQuitX = 320, C_lQuitY = 380;
const char *const C_szButtons = R"(AREA
RECT 0 0 240 300
ID 1
ACTIVE 1
OBJECTS 2
{
  OBJECT 1
  KIND "ACTION" "Sound"
  RECT 20 20 220 60
  LAYER 5
}
{
  PROPERTIES
  IMAGECOUNT 4
  STATEIMAGES 11 12 11 12
  STATE "NOTSELECTED"
  TEXT "<0>"
}
{
  EVENT "OnValidate"
  NBACTIONS 2
  ACTION 0 "Call" "ExtraSoundOption"
  ACTION 1 "Exit" "1"
}
{
  OBJECT 2
  KIND "ACTION" "Quit"
  RECT 20 260 220 300
  LAYER 5
}
{
  PROPERTIES
  IMAGECOUNT 4
  STATEIMAGES 11 12 11 12
  STATE "NOTSELECTED"
  TEXT "<1>"
}
{
  EVENT "OnValidate"
  NBACTIONS 1
  ACTION 0 "Exit" "3"
}
)";
const char *const C_szPage = R"(PAGE
PAGEID 1
BACKGROUND 10
PLACEMENTS 1
{
  PLACE
  AREAID 1
  POSITION 200 100
  BGLAYER 1
}
)";

// A click given iTimes, a second apart (a loaded machine may start slowly).
std::string fn_sClicks(int32_t lX, int32_t lY, uint32_t ulFirstMs, int iTimes) {
  std::string sOut;
  const std::string sXY = " mouse " + std::to_string(lX) + " " + std::to_string(lY);
  for (int i = 0; i < iTimes; ++i) {
    const uint32_t ulAt = ulFirstMs + 1000u * static_cast<uint32_t>(i);
    sOut += std::to_string(ulAt) + sXY + " move\n" + std::to_string(ulAt) + sXY + " ldown\n" +
            std::to_string(ulAt + 150) + sXY + " lup\n";
  }
  return sOut;
}

size_t fn_ulCount(const std::string &s, const std::string &sWhat) {
  size_t ulCount = 0;
  for (size_t ul = s.find(sWhat); ul != std::string::npos; ul = s.find(sWhat, ul + 1)) ++ulCount;
  return ulCount;
}

TEST(VelmoOptionPanel, SoundOpensThePanelsPageMonoReachesTheDriverAndBackReturns) {
  const fs::path xDir = TST_fn_szFreshFolder("option_panel_run_");
  const fs::path xInstall = xDir / "install";
  const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
  ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  ASSERT_TRUE(fs::exists(xInstall / "Qvx/dll/SNDPNLwm.dll"));
  for (const char *szFile : {"sndpanel.med", "P1.scp", "Buttons.scp", "CURSOR/cursor.txt"})
    EXPECT_TRUE(fs::exists(xInstall / C_szPanelMenuFolder / szFile)) << szFile;
  // The game's menus become the one-page menu, whose page then gets the Sound button.
  const std::string szMenus = (xInstall / "Z9DATA/Menus/").string();
  ASSERT_TRUE(WRT_fn_bWriteSampleOnePageMenu(szMenus));
  ASSERT_TRUE(WRT_fn_bWriteMenuTexts(szMenus, {{"Buttons.scp", C_szButtons}, {"Page1.bsp", C_szPage}}));
  ASSERT_TRUE(WRT_fn_bWriteMenuTextTable(szMenus, {{"Sound", "Quit"}, true, false}));

  const fs::path xScript = xDir / "input.txt", xLog = xDir / "game.log";
  std::ofstream(xScript) << fn_sClicks(C_lSoundX, C_lSoundY, 300, 3)
                         << fn_sClicks(C_lPanelMonoX, C_lPanelMonoY, 4000, 1)
                         << fn_sClicks(C_lPanelBackX, C_lPanelBackY, 6000, 3)
                         << fn_sClicks(C_lQuitX, C_lQuitY, 10000, 5);
  const TST_stRun stR = TST_fn_stRunProgram({"velmo"},
                                            {"ZARN_BACKEND=headless", "ZARN_INPUT_SCRIPT=" + xScript.string(),
                                             "ZARN_AUDIO=null", "ZARN_CONFIG_DIR=" + (xInstall / "config").string(),
                                             "XDG_RUNTIME_DIR=" + xDir.string(), "ZARN_GAME_LOG=" + xLog.string()},
                                            xInstall.string(), nullptr, 300);
  EXPECT_EQ(stR.iExit, 0) << stR.sErr;
  // The panel was found: no line about a missing one; Mono showed its box once.
  EXPECT_EQ(stR.sErr.find("no option panel"), std::string::npos) << stR.sErr;
  EXPECT_EQ(fn_ulCount(stR.sErr, "[box] Menu pour WinMM: SetOption2"), 1u) << stR.sErr;
  EXPECT_EQ(fn_ulCount(stR.sErr, "[box] Menu pour WinMM: "), 1u) << stR.sErr;
  EXPECT_EQ(stR.sErr.find("Problem with Menu data"), std::string::npos) << stR.sErr;
  // Back returned to the game's page, whose Quit ended the game.
  EXPECT_NE(TST_fn_sKeyLog(TST_fn_sReadFile(xLog.string())).find("quit\nended\n"), std::string::npos)
      << TST_fn_sReadFile(xLog.string());
  // The driver's stereo state after the panel's page, as the driver answers it.
  const std::string sIni = TST_fn_sReadFile((xInstall / "config/Orvane/Orvan.ini").string());
  EXPECT_NE(sIni.find("Z9OPT_STEREO="), std::string::npos) << sIni;
}

} // namespace
