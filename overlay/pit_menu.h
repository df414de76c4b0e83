// Pit menu: opened in a player's viewport when the car stops in its box; one line sets
// the fuel to put in, the other the tyres to fit; Backspace validates. The pit stop reads
// the choice.
#pragma once
#include <cstdint>

struct stPitMenu {
  int32_t lState; // 0 closed, 1 fuel line, 2 tyre line, 3 validated
  int32_t lRefuel;
  int32_t lChangeTyres;
  int32_t lFuel; // litres, 16.16, 0..120
  int32_t lTyre; // 0..3 sets A-D, 4 W, 5 none
  int32_t lCompetitor;
};
extern stPitMenu g_a_stPitMenu[2];

// The key reader's shared state.
struct stPitMenuKeys {
  int32_t bReady;
  int32_t lRepeatCommand;
  int32_t lPressTime;
  int32_t lRepeatTime;
  int32_t bRepeating;
};
extern stPitMenuKeys g_stPitMenuKeys;
extern int32_t g_lPitMenuOpenings;

enum ePitMenuCommand : int32_t {
  C_lPitNone = -1,
  C_lPitFuelUp = 1,
  C_lPitFuelDown = 2,
  C_lPitLineDown = 3,
  C_lPitLineUp = 4,
  C_lPitTyrePrevious = 5,
  C_lPitTyreNext = 6,
  C_lPitValidate = 7
};
constexpr uint32_t C_ulPitHighlight = 0xB9B923;

void HAB_fn_vBindPitMenu();
void HAB_fn_vResetPitMenus();
int32_t HAB_fn_bCanOpenPitMenu(int32_t lCompetitor);
int32_t HAB_fn_lOpenPitMenu(int32_t lCompetitor);
void HAB_fn_vFillPitMenu(int32_t lCompetitor, int32_t lViewport);
void HAB_fn_vStartPitMenuFades(int32_t bOpening, int32_t lViewport);
int32_t HAB_fn_lReadPitMenuKeys(int32_t lLine, int32_t *p_bFast);
void HAB_fn_vUpdatePitMenu(stPitMenu *p_stMenu, int32_t lViewport);
void HAB_fn_vClosePitMenu(int32_t lViewport);
int32_t HAB_fn_lDrawPitMenu(int32_t lViewport);
void HAB_fn_vUpdatePitMenus(int32_t lViewCount);
void HAB_fn_vGetPitMenuChoice(int32_t lCompetitor, stPitMenu *p_stChoice);
