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
};

const char *const C_szSampleMenuTexts =
#include "menus/GLOBAL.txt"
    ;

} // namespace

bool fn_bWriteSampleMenuSet(const std::string &szInstall) {
  std::string szError;
  if (WRT_fn_bWriteSampleMenuSet(szInstall + "/Z9DATA/Menus/", C_a_stSampleMenuScripts, C_szSampleMenuTexts, &szError))
    return true;
  std::fprintf(stderr, "sampledata: the menu set: %s\n", szError.c_str());
  return false;
}
