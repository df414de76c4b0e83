// The sample installation's HUD: the text form of the overlay ("forgrnd.rst": the cockpit
// panels, the TV timing panels, the start-up box, the pit menu and the ending screen, in
// full-screen and split-screen sections), the overlay file built from it and the overlay
// actions of "habi.bin" for both players.
#pragma once
#include <string>
#include <vector>

#include "tools/writers/hud_writer.h"

std::string WRT_fn_szSampleHudScript();
// The race screens' lines of a section ($F the font, $S the small one).
std::vector<std::string> WRT_fn_a_szSampleScreenLines();
std::vector<stWrtHabAction> WRT_fn_a_stSampleHabiActions();
// Writes the three files into the installation folder.
bool WRT_fn_bWriteSampleHud(const std::string &szInstallDir);
