// The option panel library (sndpanel): its entry point, the only name it exports, and
// the five menu functions it lends the game's menus while its page runs.
#pragma once
#include <cstdint>

#include "menus/menu_dictionary.h"
#include "snd/src/snd_option_panel.h"

extern "C" __attribute__((visibility("default"))) void
MENUSON_fn_vGetMenuInfo(char *szMainFile, char *szMenuFolder, char *szStartPage, stMenuFunctionEntry *a_stTable,
                        int32_t lTableSize, void *p_vHostModule, int32_t *p_lRequest);

// A box each ("Menu pour WinMM"); the first sets the driver to stereo, the second to mono.
void Son_fn_vSetOption1(stMenuObject *p_stObject);
void Son_fn_vSetOption2(stMenuObject *p_stObject);
void Son_fn_vGetOption1(stMenuObject *p_stObject);
void Son_fn_vGetOption2(stMenuObject *p_stObject);
// Asks the game to leave the panel's page: 2 in the caller's request word.
void ExitSoundMenu(stMenuObject *p_stObject);

// Five functions and the terminator, in this order.
extern const stMenuFunctionEntry g_a_stSndPanelFunctions[C_lSndPanelNbRecords];
