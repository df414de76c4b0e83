// The sample installation's HUD: the overlay's text form and file, and the overlay actions.
#include <string>

#include "tools/writers/hud_samples.h"

bool fn_bWriteSampleHud(const std::string &szInstall) { return WRT_fn_bWriteSampleHud(szInstall); }
