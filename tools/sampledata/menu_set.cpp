// The sample installation's menus: the pages, areas and index kept as the assembler's text
// form in tools/sampledata/menus/, the texts as numbered lines, assembled and written with
// the pictures into "Z9DATA/Menus/" (over the one-page menu written before them).
#include <cstdio>
#include <string>

#include "tools/writers/menu_sample_set.h"

namespace {

// Each text file is one raw string literal, so the files stay the plain text form.
const tdaWrtMenuScriptTexts C_a_stSampleMenuScripts = {
    {
        "Z9menu.bme",
#include "menus/Z9menu.bme.txt"
    },
    {
        "Title.scp",
#include "menus/Title.scp.txt"
    },
    {
        "Page1.bsp",
#include "menus/Page1.bsp.txt"
    },
    {
        "Main.scp",
#include "menus/Main.scp.txt"
    },
    {
        "Page2.scp",
#include "menus/Page2.scp.txt"
    },
    {
        "Game.scp",
#include "menus/Game.scp.txt"
    },
    {
        "SkillHead.scp",
#include "menus/SkillHead.scp.txt"
    },
    {
        "Skill.scp",
#include "menus/Skill.scp.txt"
    },
    {
        "Page3.scp",
#include "menus/Page3.scp.txt"
    },
    {
        "Circuits.scp",
#include "menus/Circuits.scp.txt"
    },
    {
        "Page4.scp",
#include "menus/Page4.scp.txt"
    },
    {
        "RaceOptions.scp",
#include "menus/RaceOptions.scp.txt"
    },
    {
        "Page5.scp",
#include "menus/Page5.scp.txt"
    },
    {
        "Race.scp",
#include "menus/Race.scp.txt"
    },
    {
        "Page39.scp",
#include "menus/Page39.scp.txt"
    },
    {
        "Options.scp",
#include "menus/Options.scp.txt"
    },
    {
        "Page6.scp",
#include "menus/Page6.scp.txt"
    },
    {
        "Display.scp",
#include "menus/Display.scp.txt"
    },
    {
        "Page7.scp",
#include "menus/Page7.scp.txt"
    },
    {
        "Sound.scp",
#include "menus/Sound.scp.txt"
    },
    {
        "Page8.scp",
#include "menus/Page8.scp.txt"
    },
    {
        "Breakdowns.scp",
#include "menus/Breakdowns.scp.txt"
    },
    {
        "Page9.scp",
#include "menus/Page9.scp.txt"
    },
    {
        "Aids.scp",
#include "menus/Aids.scp.txt"
    },
    {
        "Page10.scp",
#include "menus/Page10.scp.txt"
    },
    {
        "Controls.scp",
#include "menus/Controls.scp.txt"
    },
    {
        "Page11.scp",
#include "menus/Page11.scp.txt"
    },
    {
        "Driver.scp",
#include "menus/Driver.scp.txt"
    },
    {
        "DriverChoice.scp",
#include "menus/DriverChoice.scp.txt"
    },
    {
        "CustomTeam.scp",
#include "menus/CustomTeam.scp.txt"
    },
    {
        "TimeAttack.scp",
#include "menus/TimeAttack.scp.txt"
    },
    {
        "Page41.scp",
#include "menus/Page41.scp.txt"
    },
    {
        "Page53.scp",
#include "menus/Page53.scp.txt"
    },
    {
        "Page55.scp",
#include "menus/Page55.scp.txt"
    },
    {
        "Page56.scp",
#include "menus/Page56.scp.txt"
    },
    {
        "Lobby.scp",
#include "menus/Lobby.scp.txt"
    },
    {
        "Serial.scp",
#include "menus/Serial.scp.txt"
    },
    {
        "SerialConnect.scp",
#include "menus/SerialConnect.scp.txt"
    },
    {
        "LobbyPlayers.scp",
#include "menus/LobbyPlayers.scp.txt"
    },
    {
        "SerialSession.scp",
#include "menus/SerialSession.scp.txt"
    },
    {
        "Modem.scp",
#include "menus/Modem.scp.txt"
    },
    {
        "ModemConnect.scp",
#include "menus/ModemConnect.scp.txt"
    },
    {
        "ModemSession.scp",
#include "menus/ModemSession.scp.txt"
    },
    {
        "Network.scp",
#include "menus/Network.scp.txt"
    },
    {
        "NetSession.scp",
#include "menus/NetSession.scp.txt"
    },
    {
        "NetLimit.scp",
#include "menus/NetLimit.scp.txt"
    },
    {
        "NetPlayers.scp",
#include "menus/NetPlayers.scp.txt"
    },
    {
        "Session.scp",
#include "menus/Session.scp.txt"
    },
    {
        "MultiSetup.scp",
#include "menus/MultiSetup.scp.txt"
    },
    {
        "GarageP2.scp",
#include "menus/GarageP2.scp.txt"
    },
    {
        "Chrono.scp",
#include "menus/Chrono.scp.txt"
    },
    {
        "Chat.scp",
#include "menus/Chat.scp.txt"
    },
    {
        "Light.scp",
#include "menus/Light.scp.txt"
    },
    {
        "ChangeMaster.scp",
#include "menus/ChangeMaster.scp.txt"
    },
    {
        "NetMode.scp",
#include "menus/NetMode.scp.txt"
    },
    {
        "NetRace.scp",
#include "menus/NetRace.scp.txt"
    },
    {
        "Page15.scp",
#include "menus/Page15.scp.txt"
    },
    {
        "Page16.scp",
#include "menus/Page16.scp.txt"
    },
    {
        "Page17.scp",
#include "menus/Page17.scp.txt"
    },
    {
        "Page18.scp",
#include "menus/Page18.scp.txt"
    },
    {
        "Page19.scp",
#include "menus/Page19.scp.txt"
    },
    {
        "Page25.scp",
#include "menus/Page25.scp.txt"
    },
    {
        "Page26.scp",
#include "menus/Page26.scp.txt"
    },
    {
        "Page27.scp",
#include "menus/Page27.scp.txt"
    },
    {
        "SetupTabs.scp",
#include "menus/SetupTabs.scp.txt"
    },
    {
        "Setup63.scp",
#include "menus/Setup63.scp.txt"
    },
    {
        "Setup64.scp",
#include "menus/Setup64.scp.txt"
    },
    {
        "Setup65.scp",
#include "menus/Setup65.scp.txt"
    },
    {
        "Setup66.scp",
#include "menus/Setup66.scp.txt"
    },
    {
        "Setup67.scp",
#include "menus/Setup67.scp.txt"
    },
    {
        "Setup68.scp",
#include "menus/Setup68.scp.txt"
    },
    {
        "Setup69.scp",
#include "menus/Setup69.scp.txt"
    },
    {
        "Setup70.scp",
#include "menus/Setup70.scp.txt"
    },
    {
        "Setup71.scp",
#include "menus/Setup71.scp.txt"
    },
    {
        "Setup72.scp",
#include "menus/Setup72.scp.txt"
    },
    {
        "Setup73.scp",
#include "menus/Setup73.scp.txt"
    },
    {
        "Setup74.scp",
#include "menus/Setup74.scp.txt"
    },
    {
        "Page63.scp",
#include "menus/Page63.scp.txt"
    },
    {
        "Page64.scp",
#include "menus/Page64.scp.txt"
    },
    {
        "Page65.scp",
#include "menus/Page65.scp.txt"
    },
    {
        "Page66.scp",
#include "menus/Page66.scp.txt"
    },
    {
        "Page67.scp",
#include "menus/Page67.scp.txt"
    },
    {
        "Page68.scp",
#include "menus/Page68.scp.txt"
    },
    {
        "Page69.scp",
#include "menus/Page69.scp.txt"
    },
    {
        "Page70.scp",
#include "menus/Page70.scp.txt"
    },
    {
        "Page71.scp",
#include "menus/Page71.scp.txt"
    },
    {
        "Page72.scp",
#include "menus/Page72.scp.txt"
    },
    {
        "Page73.scp",
#include "menus/Page73.scp.txt"
    },
    {
        "Page74.scp",
#include "menus/Page74.scp.txt"
    },
    {
        "CustomCircuits.scp",
#include "menus/CustomCircuits.scp.txt"
    },
    {
        "CustomDrivers.scp",
#include "menus/CustomDrivers.scp.txt"
    },
    {
        "Page51.scp",
#include "menus/Page51.scp.txt"
    },
    {
        "Page52.scp",
#include "menus/Page52.scp.txt"
    },
};

// The include pastes the text file in as the initialiser, so that file has to be a string literal
// and nothing more, and the semicolon waits on its own line because an include directive takes up
// the whole of its line. The text is built into the program: it is not read from the source tree
// at run time, and an edit to it shows only after a rebuild. Inside a raw literal a backslash or a
// quote stands for itself, so "\n" typed there stays two characters, and the text must not contain
// the literal's own closing sequence.
const char *const C_szSampleMenuTexts =
#include "menus/GLOBAL.txt"
    ;

} // namespace

// Hands both built-in inputs to the set writer in one call and turns its result into the bool that
// main's step table expects. It runs as the step after the one-page menu, and both steps write
// into the same folder, so swapping them would put the one-page menu over this set. A page's text
// file takes part only through its entry in the table above: a new page needs its name and its
// include there, since no folder is searched. szInstall comes without a closing slash, as main
// strips it: "/tmp/s" gives "/tmp/s/Z9DATA/Menus/".
bool fn_bWriteSampleMenuSet(const std::string &szInstall) {
  // Starts empty and is read only on the failure path, so a failure for which the writer leaves no
  // message still prints the fixed beginning of the line, with nothing after the last colon.
  std::string szError;
  // The folder keeps its closing slash, the same form the one-page menu step passes, so the two
  // steps name one and the same place. Success returns at once and prints nothing; the message
  // string is then dropped unread.
  if (WRT_fn_bWriteSampleMenuSet(szInstall + "/Z9DATA/Menus/", C_a_stSampleMenuScripts, C_szSampleMenuTexts, &szError))
    return true;
  // The writer's message is printed here because main cannot see it: main's own line takes its
  // reason from the last noted file failure, and shows "(no file named)" when there is none. A
  // failed menu set therefore gives two lines on stderr, this one with the detail and then main's
  // with the step and the folder.
  std::fprintf(stderr, "sampledata: the menu set: %s\n", szError.c_str());
  // The false ends main's loop, so the option panel and the stamp file are not written in this run
  // and the program exits with 1. What the earlier steps wrote is not taken back here.
  return false;
}
