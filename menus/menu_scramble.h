// The one-byte keys that scramble the menus' own files. The readers of the game and
// the writers of tools/writers take them from here, so both always agree.
#pragma once
#include <cstdint>

// Script files: the main file, its area and page files, the option panel's files.
constexpr uint8_t C_ucMenuScriptKey = 0x5A;
// Text files read line by line: the menu text table and the cursor description.
constexpr uint8_t C_ucMenuTextKey = 0xA7;
