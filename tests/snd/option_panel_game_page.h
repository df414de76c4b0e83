// The game's menu page of the option panel's run tests: the one-page menu whose page has
// "Sound" (asks for the sound options and ends the menus with code 1) and "Quit", and for
// the capture runs "Race" (starts the race the ini's race settings give). None of them lies
// under a button of the panel's page, so a click repeated after the page changed hits nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/menu_sample_run.h"
#include "tools/writers/menu_script_writer.h"
#include "tools/writers/menu_text_table_writer.h"

constexpr int32_t C_lSoundX = 320, C_lSoundY = 140, C_lQuitX = 320, C_lQuitY = 380;
constexpr int32_t C_lRaceX = 320, C_lRaceY = 420;

// One button of the game's page: its number, text number, rectangle top and actions.
inline std::string TST_fn_sPanelGameButton(int iNumber, const char *szName, int iTop, const std::string &sActions) {
  const std::string sN = std::to_string(iNumber);
  return "{\n  OBJECT " + sN + "\n  KIND \"ACTION\" \"" + szName + "\"\n  RECT 20 " + std::to_string(iTop) + " 220 " +
         std::to_string(iTop + 40) +
         "\n  LAYER 5\n}\n{\n  PROPERTIES\n  IMAGECOUNT 4\n  STATEIMAGES 11 12 11 12\n  STATE \"NOTSELECTED\"\n  TEXT "
         "\"<" +
         std::to_string(iNumber - 1) + ">\"\n}\n{\n  EVENT \"OnValidate\"\n" + sActions + "}\n";
}

// Writes the one-page menu into the installation's menu folder with the game's page.
inline bool TST_fn_bWritePanelGamePage(const std::string &szMenus, bool bRace) {
  std::string sButtons = "AREA\nRECT 0 0 240 " + std::to_string(bRace ? 340 : 300) + "\nID 1\nACTIVE 1\nOBJECTS " +
                         (bRace ? "3" : "2") + "\n";
  sButtons += TST_fn_sPanelGameButton(
      1, "Sound", 20, "  NBACTIONS 2\n  ACTION 0 \"Call\" \"ExtraSoundOption\"\n  ACTION 1 \"Exit\" \"1\"\n");
  sButtons += TST_fn_sPanelGameButton(2, "Quit", 260, "  NBACTIONS 1\n  ACTION 0 \"Exit\" \"3\"\n");
  if (bRace) sButtons += TST_fn_sPanelGameButton(3, "Race", 300, "  NBACTIONS 1\n  ACTION 0 \"GoTo\" \"-1\"\n");
  const char *const szPage = "PAGE\nPAGEID 1\nBACKGROUND 10\nPLACEMENTS 1\n{\n  PLACE\n  AREAID 1\n  POSITION 200 100\n"
                             "  BGLAYER 1\n}\n";
  std::vector<std::string> a_sTexts = {"Sound", "Quit"};
  if (bRace) a_sTexts.push_back("Race");
  return WRT_fn_bWriteSampleOnePageMenu(szMenus) &&
         WRT_fn_bWriteMenuTexts(szMenus, {{"Buttons.scp", sButtons}, {"Page1.bsp", szPage}}) &&
         WRT_fn_bWriteMenuTextTable(szMenus, {a_sTexts, true, false});
}
