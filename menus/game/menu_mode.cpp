// Game type and mode, skill level, time attack, race page 39 and the mode texts; and the
// conventions the game's menu functions share.
#include "menus/game/menu_mode.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "core/timers.h"
#include "menus/game/menu_race_options.h"
#include "menus/menu_engine.h"
#include "menus/menu_functions.h"
#include "menus/menu_kinds.h"
#include "menus/menu_ops.h"
#include "platform/plat_profile.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/race_options.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "render/weather.h"

// Connects the game type, game mode, skill level and time attack settings to their menu objects. A
// Get function shows a setting and often remembers its object; a Set function changes the setting,
// rebuilds what depends on it and runs the remembered Gets again. The pointers must be dropped
// with fn_vForgetGameModeObjects before the pages go away. The blinking area is split between two
// threads: the timer counts flips and fn_vApplyLightBlinks applies them. The choices are also
// written to the ini file and read back with range checks.
stMenuArea *g_p_stLightArea;
// TMR_C_uwFailure stands for no timer, so GetLight and SetLight know whether there is a slot to
// free.
uint16_t g_uwLightTimer = TMR_C_uwFailure;
std::atomic<int32_t> g_lLightBlinks;

namespace {
// One buffer serves page 39's title, the circuit name and the time attack text, so each of them
// overwrites what the one before wrote.
char g_szCircuitText[40];
char g_szDriverText[72];
char g_szCountryText[40];

// Null until the matching Get has run; refreshing a null object does nothing.
stMenuObject *g_p_stCircuitNameObject, *g_p_stPilotNameObject, *g_p_stModeTextObject;
// The game-mode buttons of modes 1 to 4 (single race, grand prix, championship, custom
// championship), which the lobby page's refresh selects by the session's mode.
stMenuObject *g_a4_p_stModeButton[4];
// Time attack: mode text, circuit-or-ghost text, its title, its instance object, the
// hall-of-fame text, its GO button.
stMenuObject *g_a6_p_stTimeAttack[6];
stMenuObject *g_p_stSkillList;

// Runs parallel to g_a_ucSkillCodes: code 2 is at position 2, which is "EXPERT". A new level needs
// an entry at the same position in both tables, before the end marks. The names are compared
// exactly with the list's texts.
const char *const g_a_szSkillNames[] = {"AMATEUR", "PREFESSIONAL", "EXPERT", ""};
const uint8_t g_a_ucSkillCodes[] = {0, 1, 2, 0xFF};

constexpr int32_t C_lLightArea = 10275;

// The position of the code in a code table closed by 0xFF; -1 when absent.
int32_t fn_lCodePosition(const uint8_t *a_ucCodes, uint8_t ucCode) {
  // The end mark is tested first, so 0xFF can never be found as a code and must not be used as
  // one.
  for (int32_t i = 0; a_ucCodes[i] != 0xFF; ++i)
    if (a_ucCodes[i] == ucCode) return i;
  return -1;
}
// The position of the name in a name table closed by an empty name; -1 when absent.
int32_t fn_lNamePosition(const char *const *a_szNames, const char *szName) {
  if (szName == nullptr) return -1;
  // The compare is exact, case included. An empty name is the end mark and is therefore never
  // found.
  for (int32_t i = 0; a_szNames[i][0] != '\0'; ++i)
    if (std::strcmp(a_szNames[i], szName) == 0) return i;
  return -1;
}

void fn_vSetText(stMenuObject *p_stObject, char *szText) {
  if (p_stObject != nullptr) Menu_fn_szSetObjectText(p_stObject, szText);
}
void fn_vSetMenuText(stMenuObject *p_stObject, int32_t lEntry) { fn_vSetText(p_stObject, Menu_fn_szMenuText(lEntry)); }

// The circuit of an entry of the race circuit list; null outside the list.
const stCircuitDesc *fn_p_stRaceCircuit(int32_t lIndex) {
  // Mend: an index outside the race circuit list reads no circuit.
  if (lIndex < 0 || lIndex >= g_lNbRaceCircuits || lIndex >= C_lNbMaxCircuits) return nullptr;
  // An entry within the count may itself be null, so callers test the result in either case.
  return g_a_p_stRaceCircuits[lIndex];
}
// The circuit text buffer: the circuit's display name in capitals (empty without one).
char *fn_szCircuitText(const stCircuitDesc *p_st) {
  GM_fn_vCopyUpper(g_szCircuitText, sizeof g_szCircuitText, p_st != nullptr ? p_st->szName : "");
  return g_szCircuitText;
}

// Neither text may be null. Taking 32 from a lower-case letter gives its capital: 'a' is 97, 'A'
// is 65.
bool fn_bCaselessEqual(const char *a, const char *b) {
  for (;; ++a, ++b) {
    const char ca = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
    const char cb = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
    if (ca != cb) return false;
    if (ca == '\0') return true;
  }
}

void fn_vResetRaceOptions() {
  fn_vResetDrivingOptions();
  fn_vResetBreakdownOptions();
  fn_vResetRaceConditions();
  fn_vResetRaceRules();
}

void fn_vSetGameType(stMenuObject *p_stObject, uint8_t ucType) {
  // Choosing the type already set stops here; otherwise it would reset the player's race options
  // for no change.
  if (!GM_fn_bChosenRadio(p_stObject) || g_ucGameType == ucType) return;
  g_ucGameType = ucType;
  fn_vApplyGameType();
}
void fn_vSetGameMode(stMenuObject *p_stObject, uint8_t ucMode) {
  if (!GM_fn_bChosenRadio(p_stObject) || g_ucGameMode == ucMode) return;
  // The mode is stored first, because the circuit list is built from it, and the texts are
  // refreshed once the list fits. The choices are written last, so the ini file gets the values as
  // they stand after the resets.
  g_ucGameMode = ucMode;
  fn_vBuildRaceCircuitList(false);
  fn_vResetCompetitorsForGameMode(false);
  fn_vRefreshGameModeTexts();
  GM_fn_vKeepRaceChoices();
}
// The game type and mode pages show a fixed choice: locked first, then the state.
void fn_vShowLockedChoice(stMenuObject *p_stObject, int32_t lShown) {
  // GM_fn_vShowFixedChoice makes the same two calls the other way round, so the two are not
  // interchangeable if locking affects the state.
  Menu_fn_vActivateObject(p_stObject, 0);
  Menu_fn_vValidateObject(p_stObject, lShown);
}

void fn_vSetTimeAttackMode(stMenuObject *p_stObject, uint8_t ucMode) {
  if (!GM_fn_bChosenRadio(p_stObject)) return;
  // Stored before the refresh, because the remembered objects choose their texts and states by it.
  g_ucTimeAttackMode = ucMode;
  fn_vRefreshTimeAttack();
}
} // namespace

// ---- conventions ----

bool GM_fn_bChosenRadio(const stMenuObject *p_stObject) {
  // Tests that the radio is validated, so a Set called for a button that is off changes nothing.
  return p_stObject != nullptr && p_stObject->eKind == eMenuKindRadio &&
         static_cast<const stMenuRadioObject *>(p_stObject)->bValidated != 0;
}
void GM_fn_vShowRadio(stMenuObject *p_stObject, bool bSelected) {
  Menu_fn_vValidateObject(p_stObject, bSelected ? 1 : 0);
}
void GM_fn_vShowFixedChoice(stMenuObject *p_stObject, int32_t lShown) {
  Menu_fn_vValidateObject(p_stObject, lShown);
  Menu_fn_vActivateObject(p_stObject, 0);
}

void GM_fn_vSetFromInstanceName(stMenuObject *p_stObject, const char *const *a_szNames, const uint8_t *a_ucCodes,
                                uint8_t *p_ucSetting) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindInstStObject) return;
  auto *p_st = static_cast<stMenuInstanceObject *>(p_stObject);
  // Mend: a current instance outside the instances names nothing.
  if (p_st->lCurrent < 0 || p_st->lCurrent >= p_st->lNbInstances || p_st->a_p_stInstance == nullptr) return;
  const stMenuInstance *p_stInstance = p_st->a_p_stInstance[p_st->lCurrent];
  if (p_stInstance == nullptr) return;
  // An instance text that is null or not in the table gives -1, and the setting then keeps its
  // value.
  const int32_t lName = fn_lNamePosition(a_szNames, p_stInstance->szText);
  if (lName >= 0) *p_ucSetting = a_ucCodes[lName];
}

void GM_fn_vShowInstanceName(stMenuObject *p_stObject, const char *const *a_szNames, const uint8_t *a_ucCodes,
                             uint8_t ucSetting) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindInstStObject) return;
  auto *p_st = static_cast<stMenuInstanceObject *>(p_stObject);
  const int32_t lCode = fn_lCodePosition(a_ucCodes, ucSetting);
  // The code's position picks the name, so the two tables must have the same order. A code without
  // a name leaves the current instance as it was.
  if (lCode < 0 || a_szNames[lCode][0] == '\0') return;
  for (int32_t i = 0; i < p_st->lNbInstances && p_st->a_p_stInstance != nullptr; ++i) {
    const stMenuInstance *p_stInstance = p_st->a_p_stInstance[i];
    if (p_stInstance != nullptr && p_stInstance->szText != nullptr &&
        std::strcmp(p_stInstance->szText, a_szNames[lCode]) == 0) {
      // The first instance with that text wins; if none has it, the current one stays.
      p_st->lCurrent = i;
      return;
    }
  }
}

void GM_fn_vRefreshObject(stMenuObject *p_stObject) {
  // Running the object's own Get brings it up to date from the settings, so a Get must be able to
  // run many times.
  if (p_stObject != nullptr && p_stObject->p_fnGet != nullptr) p_stObject->p_fnGet(p_stObject);
}

void GM_fn_vCopyUpper(char *szOut, size_t ulSize, const char *szIn) {
  // With no room at all, not even the terminator could be written.
  if (ulSize == 0) return;
  size_t i = 0;
  // Keeps one place for the terminator: with a size of 4, "monza" becomes "MON". A null text gives
  // an empty one, and only the letters a to z are raised.
  for (; szIn != nullptr && szIn[i] != '\0' && i + 1 < ulSize; ++i)
    szOut[i] = (szIn[i] >= 'a' && szIn[i] <= 'z') ? static_cast<char>(szIn[i] - 'a' + 'A') : szIn[i];
  szOut[i] = '\0';
}

// ---- game type and mode ----

void SetGameTypeEASY(stMenuObject *p_stObject) { fn_vSetGameType(p_stObject, 0); }
// The value shown by the type and mode Gets is a constant, not a comparison with g_ucGameType or
// g_ucGameMode: REALISTIC and SINGLERACE are on, the others off.
void GetGameTypeEASY(stMenuObject *p_stObject) { fn_vShowLockedChoice(p_stObject, 0); }
void SetGameTypeREALISTIC(stMenuObject *p_stObject) { fn_vSetGameType(p_stObject, 1); }
void GetGameTypeREALISTIC(stMenuObject *p_stObject) { fn_vShowLockedChoice(p_stObject, 1); }
void SetGameModeTRAINING(stMenuObject *p_stObject) { fn_vSetGameMode(p_stObject, 0); }
void GetGameModeTRAINING(stMenuObject *p_stObject) { fn_vShowLockedChoice(p_stObject, 0); }
void SetGameModeSINGLERACE(stMenuObject *p_stObject) { fn_vSetGameMode(p_stObject, 1); }
void GetGameModeSINGLERACE(stMenuObject *p_stObject) {
  // The entry is the mode less one: mode 1 is entry 0, mode 4 is entry 3.
  // fn_vSelectGameModeButtons relies on this.
  g_a4_p_stModeButton[0] = p_stObject;
  fn_vShowLockedChoice(p_stObject, 1);
}
void SetGameModeGRANDPRIX(stMenuObject *p_stObject) { fn_vSetGameMode(p_stObject, 2); }
void GetGameModeGRANDPRIX(stMenuObject *p_stObject) {
  g_a4_p_stModeButton[1] = p_stObject;
  fn_vShowLockedChoice(p_stObject, 0);
}
void SetGameModeCHAMPIONSHIP(stMenuObject *p_stObject) { fn_vSetGameMode(p_stObject, 3); }
void GetGameModeCHAMPIONSHIP(stMenuObject *p_stObject) {
  g_a4_p_stModeButton[2] = p_stObject;
  fn_vShowLockedChoice(p_stObject, 0);
}
void SetGameModeCUSTOMCHAMPIONSHIP(stMenuObject *p_stObject) { fn_vSetGameMode(p_stObject, 4); }
void GetGameModeCUSTOMCHAMPIONSHIP(stMenuObject *p_stObject) {
  g_a4_p_stModeButton[3] = p_stObject;
  fn_vShowLockedChoice(p_stObject, 0);
}
void SetGameModeCHALLENGE(stMenuObject *p_stObject) { fn_vSetGameMode(p_stObject, 5); }
void GetGameModeCHALLENGE(stMenuObject *p_stObject) { fn_vShowLockedChoice(p_stObject, 0); }
void SetGameModeTIMEATTACK(stMenuObject *p_stObject) { fn_vSetGameMode(p_stObject, 6); }
void GetGameModeTIMEATTACK(stMenuObject *p_stObject) { fn_vShowLockedChoice(p_stObject, 0); }

void fn_vApplyGameType() {
  // Modes 0 and 5 are not kept with game type 0: both become mode 1, and the circuits and
  // competitors are rebuilt for it. Other modes stay, but the race options are reset in either
  // case.
  if (g_ucGameType == 0 && (g_ucGameMode == 0 || g_ucGameMode == 5)) {
    g_ucGameMode = 1;
    fn_vBuildRaceCircuitList(false);
    fn_vResetCompetitorsForGameMode(false);
  }
  fn_vResetRaceOptions();
  fn_vRefreshGameModeTexts();
}

// ---- skill level ----

void GetSkillLevel(stMenuObject *p_stObject) {
  g_p_stSkillList = p_stObject;
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindListBox) return;
  auto *p_st = static_cast<stMenuListBoxObject *>(p_stObject);
  // A level missing from the table selects no line, yet the areas and the lock below are still
  // set.
  const int32_t lCode = fn_lCodePosition(g_a_ucSkillCodes, g_ucSkillLevel);
  if (lCode >= 0) {
    for (int32_t i = 0; i < p_st->lNbLines && p_st->a_p_stLine != nullptr; ++i) {
      const stMenuListLine *p_stLine = p_st->a_p_stLine[i];
      if (p_stLine != nullptr && p_stLine->szText != nullptr &&
          std::strcmp(p_stLine->szText, g_a_szSkillNames[lCode]) == 0) {
        Menu_fn_vSelectListLine(p_stObject, i);
        break;
      }
    }
  }
  // Type 1 opens both areas and the list, type 0 closes them, and any other type leaves them as
  // they are.
  const int32_t lOn = g_ucGameType == 1 ? 1 : 0;
  if (g_ucGameType == 1 || g_ucGameType == 0) {
    Menu_fn_vSetAreaActive(Menu_fn_p_stFindArea(10250), lOn);
    Menu_fn_vSetAreaActive(Menu_fn_p_stFindArea(10111), lOn);
    Menu_fn_vActivateObject(p_stObject, lOn);
  }
  // Comes after the type's own setting in order to override it: in a network session only the
  // master can change the level, even with type 1.
  if (g_bInNetworkSession && !MULTI_fn_bIsMaster()) Menu_fn_vActivateObject(p_stObject, 0);
}

void SetSkillLevel(stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindListBox) return;
  auto *p_st = static_cast<stMenuListBoxObject *>(p_stObject);
  if (p_st->lCurrent < 0 || p_st->lCurrent >= p_st->lNbLines || p_st->a_p_stLine == nullptr) return;
  const stMenuListLine *p_stLine = p_st->a_p_stLine[p_st->lCurrent];
  if (p_stLine == nullptr) return;
  const int32_t lName = fn_lNamePosition(g_a_szSkillNames, p_stLine->szText);
  // An unknown text leaves the level alone.
  if (lName < 0) return;
  const uint8_t ucOld = g_ucSkillLevel;
  g_ucSkillLevel = g_a_ucSkillCodes[lName];
  // Choosing the same level again keeps the options the player has set; only a real change resets
  // them.
  if (g_ucSkillLevel != ucOld) fn_vResetRaceOptions();
}

// ---- time attack ----

void fn_vRefreshTimeAttack() {
  // Objects whose Get has not run are null and skipped.
  for (stMenuObject *p_st : g_a6_p_stTimeAttack) GM_fn_vRefreshObject(p_st);
}

void GetTimeAttackModeFREERUN(stMenuObject *p_stObject) { GM_fn_vShowRadio(p_stObject, g_ucTimeAttackMode == 0); }
void GetTimeAttackModeGHOST(stMenuObject *p_stObject) { GM_fn_vShowRadio(p_stObject, g_ucTimeAttackMode == 1); }
void SetTimeAttackModeFREERUN(stMenuObject *p_stObject) { fn_vSetTimeAttackMode(p_stObject, 0); }
void SetTimeAttackModeGHOST(stMenuObject *p_stObject) { fn_vSetTimeAttackMode(p_stObject, 1); }

void GetTimeAttackModeText(stMenuObject *p_stObject) {
  g_a6_p_stTimeAttack[0] = p_stObject;
  // A mode above 1 matches neither branch, and the text stays as it was.
  if (g_ucTimeAttackMode == 0) fn_vSetMenuText(p_stObject, 393);
  else if (g_ucTimeAttackMode == 1) fn_vSetMenuText(p_stObject, 44);
}
void GetTimeAttackCGText(stMenuObject *p_stObject) {
  g_a6_p_stTimeAttack[1] = p_stObject;
  if (g_ucTimeAttackMode == 0) {
    // Time attack races on a single circuit, which is entry 0 of the race list.
    fn_vSetText(p_stObject, fn_szCircuitText(fn_p_stRaceCircuit(0)));
  } else if (g_ucTimeAttackMode == 1) {
    // Ghost mode shows an empty text, which also empties the buffer shared with the other circuit
    // texts.
    g_szCircuitText[0] = '\0';
    fn_vSetText(p_stObject, g_szCircuitText);
  }
}
void GetTimeAttackCGTitle(stMenuObject *p_stObject) {
  g_a6_p_stTimeAttack[2] = p_stObject;
  if (g_ucTimeAttackMode == 0) fn_vSetMenuText(p_stObject, 29);
  else if (g_ucTimeAttackMode == 1) fn_vSetMenuText(p_stObject, 44);
}
void GetTimeAttackCGInstance(stMenuObject *p_stObject) {
  g_a6_p_stTimeAttack[3] = p_stObject;
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindInstStObject || g_ucTimeAttackMode > 1) return;
  // The mode doubles as the instance index: 0 for free run, 1 for ghost.
  static_cast<stMenuInstanceObject *>(p_stObject)->lCurrent = g_ucTimeAttackMode;
}
void GetTimeAttackHOFText(stMenuObject *p_stObject) { g_a6_p_stTimeAttack[4] = p_stObject; }
void GetTimeAttackCGGo(stMenuObject *p_stObject) {
  g_a6_p_stTimeAttack[5] = p_stObject;
  // Mend: the target is written only into a GO button, the one kind that has one.
  if (p_stObject != nullptr && p_stObject->eKind == eMenuKindGo) Menu_fn_vSetGoToTarget(p_stObject, 63);
  // The button works in ghost mode only; in free run it stays inactive.
  Menu_fn_vActivateObject(p_stObject, g_ucTimeAttackMode == 1 ? 1 : 0);
}

// ---- race page 39 and the garages ----

void GetTitle39(stMenuObject *p_stObject) {
  // Follows g_lRaceIndex, so the title changes from race to race. An index outside the list gives
  // an empty title.
  fn_vSetText(p_stObject, fn_szCircuitText(fn_p_stRaceCircuit(g_lRaceIndex)));
}

void GetCountry(stMenuObject *p_stObject) {
  const stCircuitDesc *p_st = fn_p_stRaceCircuit(g_lRaceIndex);
  GM_fn_vCopyUpper(g_szCountryText, sizeof g_szCountryText, p_st != nullptr ? p_st->szCountry : "");
  fn_vSetText(p_stObject, g_szCountryText);
}

void GetCircuit39(stMenuObject *p_stObject) {
  // With an empty race list the object is left as it is, while a circuit without a matching
  // instance falls back to instance 0 at the end.
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindInstStObject || g_lNbRaceCircuits <= 0) return;
  auto *p_st = static_cast<stMenuInstanceObject *>(p_stObject);
  const stCircuitDesc *p_stCircuit = fn_p_stRaceCircuit(g_lRaceIndex);
  for (int32_t i = 0; p_stCircuit != nullptr && i < p_st->lNbInstances && p_st->a_p_stInstance != nullptr; ++i) {
    const stMenuInstance *p_stInstance = p_st->a_p_stInstance[i];
    // Instances are matched by the circuit's key name without regard to case, not by the display
    // name shown in the title.
    if (p_stInstance != nullptr && p_stInstance->szText != nullptr &&
        fn_bCaselessEqual(p_stInstance->szText, p_stCircuit->szKeyName)) {
      Menu_fn_vSelectListLine(p_stObject, i);
      return;
    }
  }
  p_st->lCurrent = 0;
}

void GetCurrentWeather(stMenuObject *p_stObject) {
  static const int32_t a_lEntry[3] = {429, 461, 462};
  // The test keeps the index inside the three entries; any other weather leaves the text
  // unchanged.
  if (g_ucCurrentWeather <= 2) fn_vSetMenuText(p_stObject, a_lEntry[g_ucCurrentWeather]);
}

void GetOK39(stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindGo) return;
  // Remains -1 for a mode above 6, and that value is then passed on as the target.
  int32_t lPage = -1;
  switch (g_ucGameMode) {
  case 0: lPage = 48; break;
  case 1: lPage = 50; break;
  case 2:
  case 3:
  case 4:
  case 5: lPage = 114; break;
  case 6: lPage = 59; break;
  default: break;
  }
  Menu_fn_vSetGoToTarget(p_stObject, lPage);
}

void SetOK39(stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindGo) return;
  fn_vFinishRaceSetup();
}

// The garage can be entered unless the game type is 0.
void GetGarageP1(stMenuObject *p_stObject) { Menu_fn_vActivateObject(p_stObject, g_ucGameType != 0 ? 1 : 0); }
void GetGarageP2(stMenuObject *p_stObject) {
  Menu_fn_vActivateObject(p_stObject, g_ucGameType != 0 ? 1 : 0);
  // The area depends on split screen alone, whatever the game type.
  Menu_fn_vSetAreaActive(Menu_fn_p_stFindArea(10218), g_bSplitScreen ? 1 : 0);
}
// Player numbers start at 0, so garage P1 makes player 0 current and P2 player 1.
void SetGarageP1(stMenuObject *) { g_lCurrentPlayer = 0; }
void SetGarageP2(stMenuObject *) { g_lCurrentPlayer = 1; }

// ---- mode texts ----

void GetCircuitName(stMenuObject *p_stObject) {
  g_p_stCircuitNameObject = p_stObject;
  // Follows the rule of fn_vBuildRaceCircuitList: modes 0, 1, 2 and 6 race on one circuit and show
  // its name, modes 3 and 5 take every circuit and show a fixed text. Mode 4's list is the
  // player's own, with a text of its own.
  switch (g_ucGameMode) {
  case 0:
  case 1:
  case 2:
  case 6: fn_vSetText(p_stObject, fn_szCircuitText(fn_p_stRaceCircuit(0))); break;
  case 3:
  case 5: fn_vSetMenuText(p_stObject, 175); break;
  case 4: fn_vSetMenuText(p_stObject, 403); break;
  default: break;
  }
}

void GetPilotName(stMenuObject *p_stObject) {
  g_p_stPilotNameObject = p_stObject;
  // Mode 5 is tested before split screen, so its text wins when both hold.
  if (g_ucGameMode == 5) {
    fn_vSetMenuText(p_stObject, 405);
  } else if (g_bSplitScreen) {
    fn_vSetMenuText(p_stObject, 406);
  } else {
    const int32_t lSlot = g_lPlayerGridSlot[0];
    // Mend: without a grid slot or a driver for player 1 the name is empty.
    const stRosterDriver *p_st =
        lSlot >= 0 && lSlot < NB_GRID_SLOTS ? g_a_stGridSlots[lSlot].p_stRosterDriver : nullptr;
    char szName[72];
    // Each name is cut to 31 characters: 31, a space, 31 and the terminator make 64, which fits in
    // the 72.
    std::snprintf(szName, sizeof szName, "%.31s %.31s", p_st != nullptr ? p_st->szFirstName : "",
                  p_st != nullptr ? p_st->szName : "");
    // Two empty names would still leave the space between them, so the text is cleared.
    if (p_st == nullptr) szName[0] = '\0';
    GM_fn_vCopyUpper(g_szDriverText, sizeof g_szDriverText, szName);
    fn_vSetText(p_stObject, g_szDriverText);
  }
}

void GetModeText(stMenuObject *p_stObject) {
  g_p_stModeTextObject = p_stObject;
  // Indexed by the game mode, so the order must follow the mode numbers: mode 3 takes 391 and mode
  // 6 takes 45.
  static const int32_t a_lEntry[7] = {346, 341, 342, 391, 392, 345, 45};
  if (g_ucGameMode <= 6) fn_vSetMenuText(p_stObject, a_lEntry[g_ucGameMode]);
}

void fn_vSelectGameModeButtons(int32_t lMode) {
  // Mode 3 turns on entry 2 and turns the others off. Mode 0, 5 or 6 turns all four off, as none
  // of them has a button here.
  for (int32_t i = 0; i < 4; ++i)
    if (g_a4_p_stModeButton[i] != nullptr) Menu_fn_vValidateObject(g_a4_p_stModeButton[i], lMode == i + 1 ? 1 : 0);
}

void fn_vRefreshGameModeTexts() {
  // Runs the remembered Gets, so it must come after the mode and the circuit list have been
  // changed.
  GM_fn_vRefreshObject(g_p_stCircuitNameObject);
  GM_fn_vRefreshObject(g_p_stPilotNameObject);
  GM_fn_vRefreshObject(g_p_stModeTextObject);
}

// ---- the blinking area ----

void GetLight(stMenuObject *) {
  // At most one blinking timer: a second Get replaces the first.
  if (g_uwLightTimer != TMR_C_uwFailure) TMR_fn_uwFreeSlot(g_uwLightTimer);
  // The area and the count are set before the new timer starts, so its first tick already counts
  // from zero for the right area. A flip each 500 ms makes one full on-and-off cycle a second.
  g_p_stLightArea = Menu_fn_p_stFindArea(C_lLightArea);
  g_lLightBlinks.store(0);
  g_uwLightTimer = TMR_fn_uwCreatePeriodicTimer(500, fn_vBlinkLightArea, TMR_C_uwClockMilliseconds, TIME_PERIODIC);
}

void SetLight(stMenuObject *) {
  // The timer is freed before the area and the count are cleared, so that it does not go on
  // counting for an area that is no longer wanted.
  if (g_uwLightTimer != TMR_C_uwFailure) TMR_fn_uwFreeSlot(g_uwLightTimer);
  g_uwLightTimer = TMR_C_uwFailure;
  g_p_stLightArea = nullptr;
  g_lLightBlinks.store(0);
}

// The timer thread only counts the flips: the menus' state belongs to the game thread.
void fn_vBlinkLightArea() { g_lLightBlinks.fetch_add(1); }

void fn_vApplyLightBlinks() {
  // Reads and clears in one atomic step: a flip counted by the timer thread at that moment is
  // either taken now or left for the next call, never lost.
  const int32_t lBlinks = g_lLightBlinks.exchange(0);
  stMenuArea *p_st = g_p_stLightArea;
  // The count has already been cleared, so flips made without an area do not pile up.
  if (p_st == nullptr) return;
  // Three flips from 0 give 1, 0, 1; an even number leaves an area at 0 or 1 unchanged. Any value
  // other than 0 counts as active and goes to 0.
  for (int32_t i = 0; i < lBlinks; ++i) p_st->lActive = p_st->lActive == 0 ? 1 : 0;
}

void fn_vForgetGameModeObjects() {
  // Stops the timer first, then the pointers go. A refresh after this finds only nulls and does
  // nothing, instead of calling a Get on an object of a page that is gone.
  SetLight(nullptr);
  g_p_stCircuitNameObject = g_p_stPilotNameObject = g_p_stModeTextObject = nullptr;
  for (stMenuObject *&p_st : g_a4_p_stModeButton) p_st = nullptr;
  for (stMenuObject *&p_st : g_a6_p_stTimeAttack) p_st = nullptr;
  g_p_stSkillList = nullptr;
  fn_vForgetRaceOptionObjects();
}

// ---- kept choices ----

namespace {
void fn_vWriteKept(const char *szKey, long lValue) {
  // Without an ini file name nothing is kept, and the settings last only for this run.
  if (g_szIniFile[0] == '\0') return;
  char szText[24];
  std::snprintf(szText, sizeof szText, "%ld", lValue);
  PLT_fn_bWriteProfileString(C_szIniSection, szKey, szText, g_szIniFile);
}
// The key's value when it lies in lMin..lMax, else the default.
long fn_lReadKept(const char *szKey, long lDefault, long lMin, long lMax) {
  const long l = PLT_fn_lGetProfileInt(C_szIniSection, szKey, lDefault, g_szIniFile);
  // A value out of range is replaced by the default, not moved to the nearest limit: a kept race
  // length of 250 gives the length already set, not 100.
  return l >= lMin && l <= lMax ? l : lDefault;
}
void fn_vDrivingKey(char *szOut, size_t ulSize, const char *szName, int32_t lPlayer) {
  // Players are counted from 1 in the keys: player 0 and "Z9_GEARMODE" give "Z9_GEARMODE1".
  std::snprintf(szOut, ulSize, "%s%ld", szName, static_cast<long>(lPlayer + 1));
}
} // namespace

void GM_fn_vKeepRaceChoices() {
  // The keys must be spelled as in GM_fn_vReadKeptChoices; one changed on a single side would be
  // written but never read back.
  fn_vWriteKept("Z9_GAMEMODE", g_ucGameMode);
  fn_vWriteKept("Z9_OPPONENTS", g_lNbComputerDrivers);
  fn_vWriteKept("Z9_RACELENGTH", g_stRaceOptions.lRaceLength);
  fn_vWriteKept("Z9_WEATHER", g_stRaceOptions.ucWeatherOption);
}

void GM_fn_vKeepDrivingOptions() {
  for (int32_t p = 0; p < 2; ++p) {
    const stPlayerDrivingOptions &st = g_a_stPlayerDrivingOptions[p];
    // The longest key, "Z9_SELFGUIDING" with its digit and terminator, takes 16 of the 32
    // characters.
    char szKey[32];
    fn_vDrivingKey(szKey, sizeof szKey, "Z9_SPEEDUNIT", p), fn_vWriteKept(szKey, st.ucSpeedUnit);
    fn_vDrivingKey(szKey, sizeof szKey, "Z9_GEARMODE", p), fn_vWriteKept(szKey, st.ucGearMode);
    fn_vDrivingKey(szKey, sizeof szKey, "Z9_ANTISKATING", p), fn_vWriteKept(szKey, st.lAntiSkating);
    fn_vDrivingKey(szKey, sizeof szKey, "Z9_AUTOBRAKES", p), fn_vWriteKept(szKey, st.lAutoBrakes);
    fn_vDrivingKey(szKey, sizeof szKey, "Z9_SELFGUIDING", p), fn_vWriteKept(szKey, st.lSelfGuiding);
  }
}

void GM_fn_vReadKeptChoices() {
  if (g_szIniFile[0] == '\0') return;
  // The present value is the default, so a missing key changes nothing. Only the mode is stored
  // here; the circuit list is not rebuilt for it.
  g_ucGameMode = static_cast<uint8_t>(fn_lReadKept("Z9_GAMEMODE", g_ucGameMode, 0, 6));
  // The upper limit is one less than the grid slots, so computer drivers can never fill the whole
  // grid.
  g_lNbComputerDrivers = static_cast<int32_t>(fn_lReadKept("Z9_OPPONENTS", g_lNbComputerDrivers, 0, NB_GRID_SLOTS - 1));
  g_stRaceOptions.lRaceLength =
      static_cast<int32_t>(fn_lReadKept("Z9_RACELENGTH", g_stRaceOptions.lRaceLength, 1, 100));
  g_stRaceOptions.ucWeatherOption =
      static_cast<uint8_t>(fn_lReadKept("Z9_WEATHER", g_stRaceOptions.ucWeatherOption, 0, 3));
  for (int32_t p = 0; p < 2; ++p) {
    stPlayerDrivingOptions &st = g_a_stPlayerDrivingOptions[p];
    char szKey[32];
    fn_vDrivingKey(szKey, sizeof szKey, "Z9_SPEEDUNIT", p);
    // The range is checked while the value is still a long, before the cast: a kept 256 is refused
    // rather than wrapping to 0. The other narrow settings rely on the same order.
    st.ucSpeedUnit = static_cast<uint8_t>(fn_lReadKept(szKey, st.ucSpeedUnit, 0, 1));
    fn_vDrivingKey(szKey, sizeof szKey, "Z9_GEARMODE", p);
    st.ucGearMode = static_cast<uint8_t>(fn_lReadKept(szKey, st.ucGearMode, 0, 1));
    fn_vDrivingKey(szKey, sizeof szKey, "Z9_ANTISKATING", p);
    st.lAntiSkating = static_cast<int32_t>(fn_lReadKept(szKey, st.lAntiSkating, 0, 1));
    fn_vDrivingKey(szKey, sizeof szKey, "Z9_AUTOBRAKES", p);
    st.lAutoBrakes = static_cast<int32_t>(fn_lReadKept(szKey, st.lAutoBrakes, 0, 1));
    fn_vDrivingKey(szKey, sizeof szKey, "Z9_SELFGUIDING", p);
    st.lSelfGuiding = static_cast<int32_t>(fn_lReadKept(szKey, st.lSelfGuiding, 0, 1));
  }
}
