// The sample installation's menus: one page with a "Race" button, which launches the race
// (the race the menus hold), and a "Quit" button; the text
// table, the cursor and the images they show.
#pragma once
#include <cstdint>
#include <string>

// Where the buttons are on the window: the middle of "Race" and of "Quit".
constexpr int32_t C_lSampleMenuRaceX = 320, C_lSampleMenuRaceY = 210;
constexpr int32_t C_lSampleMenuQuitX = 320, C_lSampleMenuQuitY = 270;
// Writes the menus into szMenuFolder (ending with '/'); false when a file cannot be written.
bool WRT_fn_bWriteSampleOnePageMenu(const std::string &szMenuFolder);
// The pictures of a one-page menu: the background "back.img" in one colour, the button
// faces "button.img" and "pressed.img", the arrow "arrow.img" and "CURSOR/cursor.txt".
bool WRT_fn_bWriteSampleButtonPictures(const std::string &szMenuFolder, uint16_t uwBackground);
