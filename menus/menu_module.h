// The warnings the menu engine's module raises from the 2D scene and the picture loaders
// (every code from 2 up is a warning: the operation returns its failure value). The
// module itself and the scene's codes 7 and 8 are those of menus/menu_services.h.
#pragma once
#include <cstdint>

#include "menus/menu_services.h"

constexpr uint16_t C_uwMenuEngineErrAlloc = 3;
constexpr uint16_t C_uwMenuEngineErrRead = 4;
constexpr uint16_t C_uwMenuEngineErrOpen = 5;
constexpr uint16_t C_uwMenuEngineErrFree = 6;

// Raises a warning of the engine's module.
void Menu_fn_vRaiseWarning(uint16_t uwCode);
// After a call of the memory manager: its pending error becomes the engine's uwCode.
bool Menu_fn_bTranslateMemoryError(uint16_t uwCode);
// A damaged picture or font file is left out: one line naming the file (as it is on disk)
// goes to stderr and to the game log, so that a page drawn without it is explained; the
// same file again at once (another object of the page using it) adds no line.
void Menu_fn_vNoteDamagedFile(const char *szPath);
