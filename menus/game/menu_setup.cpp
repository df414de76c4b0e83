// The car set-up pages' values, the choice of the edited set-up, symmetry and the page
// controls shared by every set-up page.
#include "menus/game/menu_setup.h"

#include "menus/game/menu_options.h"
#include "menus/game/menu_records.h"
#include "menus/menu_functions.h"
#include "menus/menu_kinds.h"
#include "race/race_state.h"

// Symmetry starts on. The two buttons compare with exactly 1 and 0, so any other value would show
// neither as selected.
uint8_t g_bSetupSymmetry = 1;
// The value 4 makes fn_bRuleA false even in a competition mode, which takes away the choice
// between the two set-ups.
uint8_t g_ucBeforeRaceState;

// Gives the set-up values one flat numbering, 0 to 36 without gaps, so pages can copy them in a
// loop. Arrays take one number per element: field 9 is a_lDamperBump[2], because 9 - 7 = 2. A null
// record or a number outside the range gives null. The page table in fn_bSetupPageFields relies on
// this numbering, so both must change together.
int32_t *fn_p_lCarSetupField(stCarSetupValues *p_stValues, int32_t lField) {
  if (p_stValues == nullptr) return nullptr;
  stCarSetupValues &s = *p_stValues;
  if (lField == 0) return &s.lTireType;
  if (lField >= 1 && lField <= 4) return &s.a_lDamperSteepness[lField - 1];
  if (lField == 5) return &s.lRollSteepnessFront;
  if (lField == 6) return &s.lRollSteepnessRear;
  if (lField >= 7 && lField <= 10) return &s.a_lDamperBump[lField - 7];
  if (lField >= 11 && lField <= 14) return &s.a_lDamperRebound[lField - 11];
  if (lField >= 15 && lField <= 18) return &s.a_rBodyAngle[lField - 15];
  if (lField >= 19 && lField <= 24) return &s.a_lGearBoxRatio[lField - 19];
  if (lField == 25) return &s.rSteeringAngle;
  if (lField == 26) return &s.lBrakingDistribution;
  if (lField == 27) return &s.rFuel;
  if (lField == 28) return &s.lAileronInclineFront;
  if (lField == 29) return &s.lAileronInclineRear;
  if (lField == 30) return &s.rEngineSpeed;
  if (lField == 31) return &s.lCaseHeightFront;
  if (lField == 32) return &s.lCaseHeightRear;
  if (lField >= 33 && lField <= 36) return &s.a_rStopLength[lField - 33];
  return nullptr;
}

stCarSetupValues &fn_stEditedCarSetup() {
  // Mend: an edited set-up other than 0 or 1 edits the race set-up rather than reading
  // beyond the two set-ups the pages edit (the defaults are never written).
  return g_a_stCarSetupValues[GMenu_fn_lShownPlayer()][g_lEditedSetup == 0 ? 0 : 1];
}

// Callers can read and write through the result without a null test. An unknown field number gets
// a shared scratch value, set to 0 on each such call, so a write to it changes no set-up.
int32_t &fn_lEditedSetupField(int32_t lField) {
  static int32_t s_lScratch;
  int32_t *p_l = fn_p_lCarSetupField(&fn_stEditedCarSetup(), lField);
  if (p_l != nullptr) return *p_l;
  s_lScratch = 0;
  return s_lScratch;
}

// Both ends of the range are inclusive. For a page that is not in the table the result is false
// and the two outputs are left untouched.
bool fn_bSetupPageFields(int32_t lPage, int32_t *p_lFirst, int32_t *p_lLast) {
  struct stPageFields {
    int32_t lPage, lFirst, lLast;
  };
  // Each row is page, first field, last field: page 65 covers 7 to 14, the four damper bumps and
  // the four rebounds. Fields 0 and 27 belong to no row, so the page copies never touch tire type
  // or fuel.
  static constexpr stPageFields a_stPages[] = {{64, 1, 6},   {65, 7, 14},  {66, 15, 18}, {67, 19, 24}, {68, 25, 25},
                                               {69, 26, 26}, {71, 28, 29}, {72, 30, 30}, {73, 31, 32}, {74, 33, 36}};
  for (const stPageFields &p : a_stPages)
    if (p.lPage == lPage) {
      *p_lFirst = p.lFirst;
      *p_lLast = p.lLast;
      return true;
    }
  return false;
}

void fn_vCopySetupPage(int32_t lPage, int32_t lFrom, int32_t lTo) {
  int32_t lFirst = 0, lLast = -1;
  // The source may be 0, 1 or 2 but the target only 0 or 1, which keeps the defaults in set-up 2
  // from being overwritten. An unknown page copies nothing.
  if (!fn_bSetupPageFields(lPage, &lFirst, &lLast) || lFrom < 0 || lFrom > 2 || lTo < 0 || lTo > 1) return;
  stCarSetupValues *a_stSetups = g_a_stCarSetupValues[GMenu_fn_lShownPlayer()];
  // The pointers are used without a null test because the page table holds only field numbers that
  // fn_p_lCarSetupField knows. On page 71 the loop copies fields 28 and 29, the front and rear
  // aileron inclines.
  for (int32_t f = lFirst; f <= lLast; ++f)
    *fn_p_lCarSetupField(&a_stSetups[lTo], f) = *fn_p_lCarSetupField(&a_stSetups[lFrom], f);
}

// ---- symmetry ----

void GetSymmetryOn(stMenuObject *p_stObject) { GMenu_fn_vShowSelected(p_stObject, g_bSetupSymmetry == 1); }
void GetSymmetryOff(stMenuObject *p_stObject) { GMenu_fn_vShowSelected(p_stObject, g_bSetupSymmetry == 0); }
// The address of the flag is handed over, so the shared helper does the writing; the result is not
// needed because nothing else is redrawn here.
void SetSymmetryOn(stMenuObject *p_stObject) { GMenu_fn_bSetRadioByte(p_stObject, &g_bSetupSymmetry, 1); }
void SetSymmetryOff(stMenuObject *p_stObject) { GMenu_fn_bSetRadioByte(p_stObject, &g_bSetupSymmetry, 0); }

// ---- the choice of the edited set-up ----

namespace {
bool fn_bCompetitionMode() { return g_ucGameMode >= 2 && g_ucGameMode <= 5; }
// The before-race set-up can be chosen: a competition mode whose race has one.
bool fn_bRuleA() { return fn_bCompetitionMode() && g_ucBeforeRaceState != 4; }
// Also false for null, so the Gets below need no separate null test.
bool fn_bIsRadio(const stMenuObject *p_stObject) {
  return p_stObject != nullptr && p_stObject->eKind == eMenuKindRadio;
}
} // namespace

void GetRace(stMenuObject *p_stObject) {
  if (!fn_bIsRadio(p_stObject)) return;
  // Both set-up buttons follow the same rule: where the before-race set-up cannot be chosen there
  // is nothing to choose between, so the race button is not selectable either. What is selected
  // still follows g_lEditedSetup.
  GMenu_fn_vShowSelectable(p_stObject, fn_bRuleA());
  GMenu_fn_vShowSelected(p_stObject, g_lEditedSetup == 1);
}
void GetBeforeRace(stMenuObject *p_stObject) {
  if (!fn_bIsRadio(p_stObject)) return;
  GMenu_fn_vShowSelectable(p_stObject, fn_bRuleA());
  GMenu_fn_vShowSelected(p_stObject, g_lEditedSetup == 0);
}
void GetCopyBeforeRaceRace(stMenuObject *p_stObject) {
  if (p_stObject != nullptr) GMenu_fn_vShowSelectable(p_stObject, fn_bCompetitionMode());
}
// Stricter than the opposite copy: a before-race state of 4 disables this button, while copying
// towards the race set-up needs only a competition mode.
void GetCopyRaceBeforeRace(stMenuObject *p_stObject) {
  if (p_stObject != nullptr) GMenu_fn_vShowSelectable(p_stObject, fn_bRuleA());
}

// ---- the page controls of pages 64-69 and 71-74 ----

#define GMENU_SETUP_PAGE(N)                                                                                            \
  void SetRace##N(stMenuObject *p_stObject) {                                                                          \
    if (GMenu_fn_bSetRadioLong(p_stObject, &g_lEditedSetup, 1)) fn_vRefreshSetupPage##N();                             \
  }                                                                                                                    \
  void SetBeforeRace##N(stMenuObject *p_stObject) {                                                                    \
    if (GMenu_fn_bSetRadioLong(p_stObject, &g_lEditedSetup, 0)) fn_vRefreshSetupPage##N();                             \
  }                                                                                                                    \
  void SetCopyBeforeRaceRace##N(stMenuObject *) {                                                                      \
    fn_vCopySetupPage(N, 0, 1);                                                                                        \
    if (g_lEditedSetup == 1) fn_vRefreshSetupPage##N();                                                                \
  }                                                                                                                    \
  void SetCopyRaceBeforeRace##N(stMenuObject *) {                                                                      \
    fn_vCopySetupPage(N, 1, 0);                                                                                        \
    if (g_lEditedSetup == 0) fn_vRefreshSetupPage##N();                                                                \
  }                                                                                                                    \
  void SetDefault##N(stMenuObject *) {                                                                                 \
    fn_vCopySetupPage(N, 2, g_lEditedSetup == 0 ? 0 : 1);                                                              \
    fn_vRefreshSetupPage##N();                                                                                         \
  }
// N is both the page's row in fn_bSetupPageFields and the suffix of its refresh function, so a new
// page needs both. A copy redraws only when its target is the set-up being edited: copying
// before-race to race on page 64 changes fields 1 to 6 of set-up 1, which is not on screen while
// g_lEditedSetup is 0. SetDefault writes the edited set-up itself and therefore redraws every
// time.
GMENU_SETUP_PAGE(64)
GMENU_SETUP_PAGE(65)
GMENU_SETUP_PAGE(66)
GMENU_SETUP_PAGE(67)
GMENU_SETUP_PAGE(68)
GMENU_SETUP_PAGE(69)
GMENU_SETUP_PAGE(71)
GMENU_SETUP_PAGE(72)
GMENU_SETUP_PAGE(73)
GMENU_SETUP_PAGE(74)
#undef GMENU_SETUP_PAGE
