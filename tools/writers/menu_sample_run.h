// The sample installation's menus: one page with a "Race" button, whose actions choose
// the race from the ini settings and launch it, and a "Quit" button; the text table,
// the cursor and the images they show.
#pragma once
#include <string>

// The name under which the menu function dictionary holds the race choice.
constexpr const char *C_szSampleMenuRaceFunction = "ChooseIniRace";
// Writes the menus into szMenuFolder (ending with '/'); false when a file cannot be written.
bool WRT_fn_bWriteSampleOnePageMenu(const std::string &szMenuFolder);
