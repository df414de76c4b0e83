// The sample installation's sound-option page of the option panel: "Stereo", "Mono" and
// "Back" buttons bound to the panel's Son_fn_vSetOption1, Son_fn_vSetOption2 and
// ExitSoundMenu, with the text table, the cursor and the images the page shows.
#pragma once
#include <cstdint>
#include <string>

// Where the buttons are on the window: the middle of each.
constexpr int32_t C_lPanelStereoX = 320, C_lPanelStereoY = 190;
constexpr int32_t C_lPanelMonoX = 320, C_lPanelMonoY = 250;
constexpr int32_t C_lPanelBackX = 320, C_lPanelBackY = 310;
// The page's files as the panel names them, below the installation.
constexpr const char *C_szPanelMenuFolder = "Z9Data/menuson/sndpanel/";
// Writes the page into szMenuFolder (ending with '/'); false when a file cannot be written.
bool WRT_fn_bWriteSamplePanelMenu(const std::string &szMenuFolder);
