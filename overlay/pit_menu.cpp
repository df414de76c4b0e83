// Pit menu: fuel and tyre choice of a player's pit stop.
#include "overlay/pit_menu.h"

#include <cstdio>

#include "core/shell.h"
#include "overlay/foca_screens.h"
#include "overlay/hud_elements.h"
#include "overlay/hud_fade.h"
#include "overlay/hud_format.h"
#include "overlay/race_screens.h"
#include "platform/board.h"
#include "race/competitor.h"
#include "race/race_state.h"
#include "sim/damage_services.h"
#include "sim/setup.h"

// Runs the pit stop menu for up to two viewports. Opening fills the viewport's menu from the
// player's set-up page, the per-frame update draws it, reads the keys and edits fuel or tyres, and
// validating starts a fade whose end closes the menu. lState drives all of it: 0 to 1 on opening,
// 1 and 2 swapped by the line keys, 3 after validation, then 0 again once the drawing reports a
// fade as off. The element numbers must be bound before a menu is filled or drawn. Both viewports
// share one key reader state and one opening counter.
stPitMenu g_a_stPitMenu[2];
stPitMenuKeys g_stPitMenuKeys = {1, -1, 0, 0, 0};
int32_t g_lPitMenuOpenings;

namespace {

constexpr int32_t C_lLitre = 65536;
// Fuel is held in 16.16 litres, so the ceiling is 120 * 65536 = 7864320, well inside an int32_t.
constexpr int32_t C_lMaxFuel = 120 * C_lLitre;
constexpr uint8_t C_ucKeyBackspace = 0x0E, C_ucKeyUp = 0xC8, C_ucKeyDown = 0xD0, C_ucKeyLeft = 0xCB,
                  C_ucKeyRight = 0xCD;

// Element numbers looked up once by name; the same numbers serve both viewports, which are told
// apart by the viewport argument of each call.
struct stPitMenuElements {
  int32_t lBoxFade, lGlobalFade, lWinFade, lBox, lClip;
  int32_t lPitStopWord, lPiloteName, lElipse, lCarNumber, lTeamName, lPitLed, lPetrolWord, lPetrolValue, lPetrolPlus,
      lPetrolMinus, lTyreWord;
  int32_t a_lTyres[6];
};
stPitMenuElements g_stPM;
constexpr const char *C_a_szTyres[6] = {"TyreA", "TyreB", "TyreC", "TyreD", "TyreW", "NoTyre"};

// Mend: a held key is any non-zero entry (the shell stores 1), not the high bit.
bool fn_bDown(uint8_t ucKey) { return g_a_ucKeyState[ucKey] != 0; }

// Shows whole litres only: the shift drops the 16.16 fraction, so 55.9 litres reads as 55. Must be
// called after each change of lFuel, as nothing else refreshes this text.
void fn_vWritePetrol(const stPitMenu &m, int32_t lViewport) {
  if (char *sz = HAB_fn_szGetTextBuffer(g_stPM.lPetrolValue, lViewport))
    std::snprintf(sz, C_lHudTextSize, "%ld", (long)(m.lFuel >> 16));
}

int32_t fn_lDrawAll(int32_t v) {
  const stPitMenuElements &e = g_stPM;
  // The clip window has to be set before the box and the texts and put back afterwards, or later
  // drawing would stay cut to the menu's area.
  HAB_fn_vSetClipWindow(e.lClip, v);
  HAB_fn_lDrawBox(e.lBox, v);
  for (int32_t t : {e.lPitStopWord, e.lPiloteName, e.lElipse, e.lCarNumber, e.lTeamName, e.lPitLed, e.lPetrolWord,
                    e.lPetrolValue, e.lPetrolPlus, e.lPetrolMinus, e.lTyreWord})
    HAB_fn_lDrawText(t, v);
  for (int32_t t : e.a_lTyres) HAB_fn_lDrawText(t, v);
  // Mend: back to the whole open screen, whatever its size.
  grClipWindow(0, 0, (FxU32)BRD_fn_lScreenWidth(), (FxU32)BRD_fn_lScreenHeight());
  // Returns -1 as soon as either fade is off. Both are tested because closing fades out only one
  // of the two, the window or the box.
  return HAB_fn_lIsFadeOff(e.lWinFade, v) != 0 || HAB_fn_lIsFadeOff(e.lBoxFade, v) != 0 ? -1 : 0;
}

} // namespace

void HAB_fn_vBindPitMenu() {
  stPitMenuElements &e = g_stPM;
  e.lBoxFade = HAB_fn_lFindFade("Fad_MenuPit_Box");
  e.lGlobalFade = HAB_fn_lFindFade("Fad_MenuPit_Global");
  e.lWinFade = HAB_fn_lFindFade("Fad_MenuPit_Win");
  e.lBox = HAB_fn_lFindBox("Box_MenuPit_Main");
  e.lClip = HAB_fn_lFindClip("Win_MenuPit_Clip");
  e.lPitStopWord = HAB_fn_lFindText("Xst_MenuPit_PitStopWord");
  e.lPiloteName = HAB_fn_lFindText("Xst_MenuPit_PiloteName");
  e.lElipse = HAB_fn_lFindText("Xst_MenuPit_Elipse");
  e.lCarNumber = HAB_fn_lFindText("Xst_MenuPit_CarNumber");
  e.lTeamName = HAB_fn_lFindText("Xst_MenuPit_TeamName");
  e.lPitLed = HAB_fn_lFindText("Xst_MenuPit_PitLed");
  e.lPetrolWord = HAB_fn_lFindText("Xst_MenuPit_PetrolWord");
  e.lPetrolValue = HAB_fn_lFindText("Xst_MenuPit_PetrolValue");
  e.lPetrolPlus = HAB_fn_lFindText("Xst_MenuPit_PetrolPlus");
  e.lPetrolMinus = HAB_fn_lFindText("Xst_MenuPit_PetrolMinus");
  e.lTyreWord = HAB_fn_lFindText("Xst_MenuPit_TyreWord");
  char szName[C_lHudNameSize];
  // The order of the name table fixes the meaning of lTyre: a_lTyres[k] is the element highlighted
  // when lTyre is k, so both must change together.
  for (int32_t k = 0; k < 6; ++k) {
    std::snprintf(szName, sizeof szName, "Xst_MenuPit_%s", C_a_szTyres[k]);
    e.a_lTyres[k] = HAB_fn_lFindText(szName);
  }
}

void HAB_fn_vResetPitMenus() {
  // Clearing lState is enough to close a menu; the other fields are written again by the next
  // opening.
  for (stPitMenu &m : g_a_stPitMenu) m.lState = 0;
}

int32_t HAB_fn_bCanOpenPitMenu(int32_t lCompetitor) {
  const int32_t v = HAB_fn_lGetViewportOfCompetitor(lCompetitor);
  // A menu still fading out is in state 3 and refuses a new opening until it is back at 0.
  return v >= 0 && g_a_stPitMenu[v].lState == 0 ? 1 : 0;
}

// Returns -1 and changes nothing when the competitor has no viewport or its menu is not closed.
// The car parameter panel is set to 0 here and back to 1 on closing.
int32_t HAB_fn_lOpenPitMenu(int32_t lCompetitor) {
  const int32_t v = HAB_fn_lGetViewportOfCompetitor(lCompetitor);
  if (v < 0 || g_a_stPitMenu[v].lState != 0) return -1;
  HAB_fn_vFillPitMenu(lCompetitor, v);
  HAB_fn_vStartPitMenuFades(1, v);
  HAB_fn_vSetCarParamPanel(0, v);
  return 0;
}

void HAB_fn_vFillPitMenu(int32_t lCompetitor, int32_t lViewport) {
  stPitMenu &m = g_a_stPitMenu[lViewport];
  m.lState = 1;
  // Both work flags start at 1; closing the menu can only clear them.
  m.lRefuel = 1;
  m.lChangeTyres = 1;
  m.lCompetitor = lCompetitor;
  // The race page of the player's set-up.
  const int32_t lPlayer =
      lCompetitor >= 0 && lCompetitor < C_lNbMaxCompetitors && g_a_stCompetitor[lCompetitor].lPlayerIndex == 1 ? 1 : 0;
  // The set-up's fuel is brought into 0..120 litres, the range the menu's own editing keeps.
  m.lFuel = g_aa_stSetupPages[lPlayer][1].rFuel;
  if (m.lFuel < 0) m.lFuel = 0;
  if (m.lFuel > C_lMaxFuel) m.lFuel = C_lMaxFuel;
  m.lTyre = 0;
  if (char *sz = HAB_fn_szGetTextBuffer(g_stPM.lTeamName, lViewport))
    std::snprintf(sz, C_lHudTextSize, "%s", HAB_fn_szUpperName(HAB_fn_szTeamName(lCompetitor)));
  if (char *sz = HAB_fn_szGetTextBuffer(g_stPM.lCarNumber, lViewport))
    std::snprintf(sz, C_lHudTextSize, "%ld", (long)HAB_fn_lCarNumber(lCompetitor));
  if (char *sz = HAB_fn_szGetTextBuffer(g_stPM.lPiloteName, lViewport))
    std::snprintf(sz, C_lHudTextSize, "%s", HAB_fn_szUpperName(HAB_fn_szLastName(lCompetitor)));
  fn_vWritePetrol(m, lViewport);
}

// Opening and closing animate either the window or the content. A state left at C_lFadeOff means
// that this side is not touched.
void HAB_fn_vStartPitMenuFades(int32_t bOpening, int32_t lViewport) {
  int32_t lWindow, lContent;
  if (bOpening) {
    ++g_lPitMenuOpenings;
    // Openings run in a cycle of three shared by both viewports: the first two fade the content in
    // with the window held, the third fades the window in with the content held and restarts the
    // count.
    if (g_lPitMenuOpenings <= 2) {
      lWindow = C_lFadeHold;
      lContent = C_lFadeInHold;
    } else {
      g_lPitMenuOpenings = 0;
      lWindow = C_lFadeInHold;
      lContent = C_lFadeHold;
    }
  } else if (HAB_fn_lGetFadeState(g_stPM.lBoxFade, lViewport) == C_lFadeHold) {
    // With the box at hold only the window fades out; otherwise the box and global fades go out
    // and the window is left alone.
    lWindow = C_lFadeOut;
    lContent = C_lFadeOff;
  } else {
    lWindow = C_lFadeOff;
    lContent = C_lFadeOut;
  }
  if (lWindow != C_lFadeOff) {
    HAB_fn_vNextClipWipe(g_stPM.lClip, lViewport, lWindow);
    HAB_fn_lStartFade(g_stPM.lWinFade, lViewport, lWindow);
  }
  if (lContent != C_lFadeOff) {
    HAB_fn_lStartFade(g_stPM.lBoxFade, lViewport, lContent);
    HAB_fn_lStartFade(g_stPM.lGlobalFade, lViewport, lContent);
  }
}

int32_t HAB_fn_lReadPitMenuKeys(int32_t lLine, int32_t *p_bFast) {
  stPitMenuKeys &k = g_stPitMenuKeys;
  *p_bFast = 0;
  if (!k.bReady && g_ucLastKey == 0) k.bReady = 1;
  if (k.bReady) {
    // Forgets the previous fuel key, so that it cannot repeat after another key has been pressed.
    k.lRepeatCommand = -1;
    int32_t lCommand = C_lPitNone;
    if (fn_bDown(C_ucKeyBackspace)) lCommand = C_lPitValidate, k.bReady = 0;
    if (fn_bDown(C_ucKeyUp)) lCommand = C_lPitLineUp, k.bReady = 0;
    if (fn_bDown(C_ucKeyDown)) lCommand = C_lPitLineDown, k.bReady = 0;
    if (lLine == 1) {
      for (auto [ucKey, lCmd] :
           {std::pair<uint8_t, int32_t>{C_ucKeyLeft, C_lPitFuelDown}, {C_ucKeyRight, C_lPitFuelUp}})
        if (fn_bDown(ucKey)) {
          lCommand = lCmd;
          k.lPressTime = g_rRaceTime;
          k.bRepeating = 0;
          k.lRepeatCommand = lCmd;
          k.bReady = 0;
        }
    } else if (lLine == 2) {
      if (fn_bDown(C_ucKeyLeft)) lCommand = C_lPitTyrePrevious, k.bReady = 0;
      if (fn_bDown(C_ucKeyRight)) lCommand = C_lPitTyreNext, k.bReady = 0;
    }
    return lCommand;
  }
  // Only a fuel key repeats, once it has been held for more than 65536, which is 1.0 in 16.16.
  if (lLine == 1 && k.lRepeatCommand != -1 && g_rRaceTime - k.lPressTime > 65536) {
    if (!k.bRepeating) {
      *p_bFast = 1;
      k.lRepeatTime = g_rRaceTime;
      k.bRepeating = 1;
      return k.lRepeatCommand;
    }
    // A repeat blocks the next one until more than 3276 (about 0.05) has passed. The call that
    // sees this only clears the flag; the following call sends the command.
    if (g_rRaceTime - k.lRepeatTime > 3276) k.bRepeating = 0;
  }
  return C_lPitNone;
}

void HAB_fn_vUpdatePitMenu(stPitMenu *p_stMenu, int32_t lViewport) {
  stPitMenu &m = *p_stMenu;
  int32_t bFast = 0;
  const int32_t lCommand = HAB_fn_lReadPitMenuKeys(m.lState, &bFast);
  if (m.lState == 1) {
    HAB_fn_lDrawTextHighlight(g_stPM.lPetrolValue, lViewport, C_ulPitHighlight);
    switch (lCommand) {
    case C_lPitValidate: HAB_fn_vClosePitMenu(lViewport); break;
    // There are just two lines, so up and down both switch to the other one.
    case C_lPitLineDown:
    case C_lPitLineUp: m.lState = 2; break;
    case C_lPitFuelUp:
      // A repeated key adds 5 litres instead of 1, cut at the ceiling: 118 + 5 becomes 120.
      m.lFuel += bFast ? 5 * C_lLitre : C_lLitre;
      if (m.lFuel > C_lMaxFuel) m.lFuel = C_lMaxFuel;
      fn_vWritePetrol(m, lViewport);
      break;
    case C_lPitFuelDown:
      // A repeated key takes off 10 litres instead of 1, stopping at zero: 8 - 10 becomes 0.
      m.lFuel -= bFast ? 10 * C_lLitre : C_lLitre;
      if (m.lFuel < 0) m.lFuel = 0;
      fn_vWritePetrol(m, lViewport);
      break;
    default: break;
    }
  } else if (m.lState == 2) {
    switch (lCommand) {
    case C_lPitValidate: HAB_fn_vClosePitMenu(lViewport); break;
    case C_lPitLineDown:
    case C_lPitLineUp: m.lState = 1; break;
    // The choice wraps round in both directions, from 0 to 5 here and from 5 to 0 below.
    case C_lPitTyrePrevious: m.lTyre = m.lTyre <= 0 ? 5 : m.lTyre - 1; break;
    case C_lPitTyreNext: m.lTyre = m.lTyre >= 5 ? 0 : m.lTyre + 1; break;
    default: break;
    }
    // The state is tested again because the command just handled may have closed the menu or gone
    // back to the fuel line.
    if (m.lState == 2 && m.lTyre >= 0 && m.lTyre < 6)
      HAB_fn_lDrawTextHighlight(g_stPM.a_lTyres[m.lTyre], lViewport, C_ulPitHighlight);
  }
}

void HAB_fn_vClosePitMenu(int32_t lViewport) {
  stPitMenu &m = g_a_stPitMenu[lViewport];
  // State 3 keeps the menu drawn while it fades but accepts no further edits.
  m.lState = 3;
  if (m.lTyre == 4 || m.lTyre == 5) m.lChangeTyres = 0;
  if (m.lFuel == 0) m.lRefuel = 0;
  HAB_fn_vSetCarParamPanel(1, lViewport);
  HAB_fn_vStartPitMenuFades(0, lViewport);
}

int32_t HAB_fn_lDrawPitMenu(int32_t lViewport) { return fn_lDrawAll(lViewport); }

void HAB_fn_vUpdatePitMenus(int32_t lViewCount) {
  // In the cockpit view the menus are neither drawn nor read, and they keep their state.
  if (HAB_fn_lCurrentViewType() == C_lViewTypeCockpit) return;
  for (int32_t v = 0; v < lViewCount && v < 2; ++v) {
    stPitMenu &m = g_a_stPitMenu[v];
    if (m.lState == 0) continue;
    // The menu is drawn before the update so that the highlighted text lands on top of it. The
    // result is applied last, so a fade that is off closes the menu whatever the keys did.
    const int32_t lDrawn = HAB_fn_lDrawPitMenu(v);
    HAB_fn_vUpdatePitMenu(&m, v);
    if (lDrawn == -1) {
      m.lState = 0;
      HAB_fn_vSetCarParamPanel(1, v);
    }
  }
}

// A human's choice stays readable after the menu has closed, because closing resets only lState. A
// human without a viewport gets menu 0. Other competitors get 100 litres and tyre 2, with lState
// and lCompetitor left as the caller had them.
void HAB_fn_vGetPitMenuChoice(int32_t lCompetitor, stPitMenu *p_stChoice) {
  if (lCompetitor >= 0 && lCompetitor < g_lNbRaceHumans) {
    int32_t v = HAB_fn_lGetViewportOfCompetitor(lCompetitor);
    if (v < 0) v = 0;
    *p_stChoice = g_a_stPitMenu[v];
    return;
  }
  p_stChoice->lRefuel = 1;
  p_stChoice->lChangeTyres = 1;
  p_stChoice->lFuel = 100 * C_lLitre;
  p_stChoice->lTyre = 2;
}
