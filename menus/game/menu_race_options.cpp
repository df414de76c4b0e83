// The race-option, driving-option, competitor and start-position functions of the menus.
#include "menus/game/menu_race_options.h"

#include <cstring>

#include "menus/game/menu_mode.h"
#include "menus/menu_functions.h"
#include "menus/menu_kinds.h"
#include "menus/menu_ops.h"
#include "menus/menu_ops_internal.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/race_options.h"
#include "race/race_state.h"
#include "race/roster.h"

namespace {
stMenuObject *g_p_stCompetitorsObject;
// Filled by GetStartPosition so that SetNbCompetitors can redraw the start-position field when the
// count changes; null until that Get has run and again after fn_vForgetRaceOptionObjects.
stMenuObject *g_p_stStartPositionObject;

// The driving options of the player the pages show.
stPlayerDrivingOptions &fn_stCurrentDriving() {
  // Mend: a current player outside the two human players reads and writes player 1.
  const int32_t l = g_lCurrentPlayer == 1 ? 1 : 0;
  // Returned by reference, so the driving Sets write straight into the player's own record.
  return g_a_stPlayerDrivingOptions[l];
}

// Human player 1's grid slot, null when the player has none.
stGridSlot *fn_p_stPlayerOneSlot() {
  // The stored slot number is checked before it is used as an index. A null result is what makes a
  // read of the start position give -1 and a write do nothing.
  const int32_t l = g_lPlayerGridSlot[0];
  return l >= 0 && l < NB_GRID_SLOTS ? &g_a_stGridSlots[l] : nullptr;
}

// A result of -1 stands both for a player without a grid slot and for a slot whose position was
// set to -1, so callers test for it before comparing positions.
int32_t fn_lStartPosition() {
  const stGridSlot *p_st = fn_p_stPlayerOneSlot();
  return p_st != nullptr ? p_st->lGridPosition : -1;
}
void fn_vSetStartPosition(int32_t l) {
  // Mend: without a grid slot for player 1 there is no start position to keep.
  if (stGridSlot *p_st = fn_p_stPlayerOneSlot()) p_st->lGridPosition = l;
}

uint32_t fn_ulDriverNumber(int32_t lRosterIndex) { return g_a_stRosterDrivers[lRosterIndex].ulId; }
int32_t fn_lRosterCount() {
  // The stored count is held between 0 and NB_MAX_ROSTER_DRIVERS, so a loop up to this result
  // stays inside the roster array even when the count is out of range.
  return g_lNbRosterDrivers < 0                       ? 0
         : g_lNbRosterDrivers > NB_MAX_ROSTER_DRIVERS ? NB_MAX_ROSTER_DRIVERS
                                                      : g_lNbRosterDrivers;
}

// The number of chosen drivers before the first free entry.
int32_t fn_lChosenCount() {
  // The list counts only up to its first -1, so it has to stay packed: {7, 12, -1, 5} counts 2 and
  // the 5 is ignored. The result is also the index where the next driver can be appended, unless
  // it is 32, when the list is full.
  int32_t l = 0;
  while (l < 32 && g_a_lCustomDrivers[l] != -1) ++l;
  return l;
}

// The cast is unchecked, so callers must first test that the object is an eMenuKindStValue. The
// text is printed last because it is built from the new value. Equal minimum and maximum leave the
// field a single possible value.
void fn_vSetValueObject(stMenuObject *p_stObject, float fValue, float fMin, float fMax) {
  auto *p_st = static_cast<stMenuStaticValueObject *>(p_stObject);
  p_st->fValue = fValue;
  p_st->fMin = fMin;
  p_st->fMax = fMax;
  Menu_fn_vPrintObjectValue(p_st->szText, p_st->fValue, p_st->lPrecision);
}

// The two tables run in step and must be changed together: REALISTIC, at index 1, goes with code
// 1, which is also the skill that fn_vResetRaceConditions stores.
const char *const g_a_szCompetitorSkillNames[] = {"IDENTICAL", "REALISTIC", "RANDOM", ""};
const uint8_t g_a_ucCompetitorSkillCodes[] = {0, 1, 2, 0xFF};
} // namespace

// When this is false, GetStartPosition blanks its field, SetStartPosition ignores input and
// fn_vResetCompetitorsForGameMode stores -1 as the position.
bool fn_bOwnStartPosition() { return g_ucGameMode == 1 && g_ucNetworkGame == 0 && g_bSplitScreen == 0; }

// From here until GetStartPosition runs again, SetNbCompetitors has no start-position field to
// redraw.
void fn_vForgetRaceOptionObjects() { g_p_stCompetitorsObject = g_p_stStartPositionObject = nullptr; }

// ---- fixed race options: a chosen button writes, the Get shows the default locked ----

#define GM_RADIO_SET(NAME, FIELD, VALUE)                                                                               \
  void NAME(stMenuObject *p_stObject) {                                                                                \
    if (GM_fn_bChosenRadio(p_stObject)) FIELD = VALUE;                                                                 \
  }
// SHOWN is a constant and is not read from the option, so it must be kept in step with the reset
// functions below. For example, damage resets to 2 and GetDamagesREALISTIC is the one damage
// button shown with 1.
#define GM_FIXED_GET(NAME, SHOWN)                                                                                      \
  void NAME(stMenuObject *p_stObject) { GM_fn_vShowFixedChoice(p_stObject, SHOWN); }

// The buttons of a group write different values to the same field. A button that is not the chosen
// one writes nothing, so it does not matter in which order the Sets of a group are called.
GM_RADIO_SET(SetRadioBreakdownOn, g_stRaceOptions.lRadioBreakdown, 1)
GM_RADIO_SET(SetRadioBreakdownOff, g_stRaceOptions.lRadioBreakdown, 0)
GM_FIXED_GET(GetRadioBreakdownOn, 0)
GM_FIXED_GET(GetRadioBreakdownOff, 1)
GM_RADIO_SET(SetGearBreakdownOn, g_stRaceOptions.lGearBreakdown, 1)
GM_RADIO_SET(SetGearBreakdownOff, g_stRaceOptions.lGearBreakdown, 0)
GM_FIXED_GET(GetGearBreakdownOn, 0)
GM_FIXED_GET(GetGearBreakdownOff, 1)
GM_RADIO_SET(SetBrakesOverheatingOn, g_stRaceOptions.lBrakesOverheating, 1)
GM_RADIO_SET(SetBrakesOverheatingOff, g_stRaceOptions.lBrakesOverheating, 0)
GM_FIXED_GET(GetBrakesOverheatingOn, 0)
GM_FIXED_GET(GetBrakesOverheatingOff, 1)
GM_RADIO_SET(SetExhaustBreakingOn, g_stRaceOptions.lExhaustBreaking, 1)
GM_RADIO_SET(SetExhaustBreakingOff, g_stRaceOptions.lExhaustBreaking, 0)
GM_FIXED_GET(GetExhaustBreakingOn, 0)
GM_FIXED_GET(GetExhaustBreakingOff, 1)
GM_RADIO_SET(SetDisplayBreakdownOn, g_stRaceOptions.lDisplayBreakdown, 1)
GM_RADIO_SET(SetDisplayBreakdownOff, g_stRaceOptions.lDisplayBreakdown, 0)
GM_FIXED_GET(GetDisplayBreakdownOn, 0)
GM_FIXED_GET(GetDisplayBreakdownOff, 1)
GM_RADIO_SET(SetSuspensionBreakingOn, g_stRaceOptions.lSuspensionBreaking, 1)
GM_RADIO_SET(SetSuspensionBreakingOff, g_stRaceOptions.lSuspensionBreaking, 0)
GM_FIXED_GET(GetSuspensionBreakingOn, 0)
GM_FIXED_GET(GetSuspensionBreakingOff, 1)
GM_RADIO_SET(SetEngineFailureOn, g_stRaceOptions.lEngineFailure, 1)
GM_RADIO_SET(SetEngineFailureOff, g_stRaceOptions.lEngineFailure, 0)
GM_FIXED_GET(GetEngineFailureOn, 0)
GM_FIXED_GET(GetEngineFailureOff, 1)
GM_RADIO_SET(SetEngineExplosionOn, g_stRaceOptions.lEngineExplosion, 1)
GM_RADIO_SET(SetEngineExplosionOff, g_stRaceOptions.lEngineExplosion, 0)
GM_FIXED_GET(GetEngineExplosionOn, 0)
GM_FIXED_GET(GetEngineExplosionOff, 1)
GM_RADIO_SET(SetPipeBreakingOn, g_stRaceOptions.lPipeBreaking, 1)
GM_RADIO_SET(SetPipeBreakingOff, g_stRaceOptions.lPipeBreaking, 0)
GM_FIXED_GET(GetPipeBreakingOn, 0)
GM_FIXED_GET(GetPipeBreakingOff, 1)
GM_RADIO_SET(SetDamagesINDESTRUCTIBLE, g_stRaceOptions.ucDamageMode, 0)
GM_RADIO_SET(SetDamagesSEMIDESTRUCTIBLE, g_stRaceOptions.ucDamageMode, 1)
GM_RADIO_SET(SetDamagesREALISTIC, g_stRaceOptions.ucDamageMode, 2)
GM_FIXED_GET(GetDamagesINDESTRUCTIBLE, 0)
GM_FIXED_GET(GetDamagesSEMIDESTRUCTIBLE, 0)
GM_FIXED_GET(GetDamagesREALISTIC, 1)
GM_FIXED_GET(GetWeatherSUNNY, 1)
GM_FIXED_GET(GetWeatherOVERCAST, 0)
GM_FIXED_GET(GetWeatherRAINY, 0)
GM_FIXED_GET(GetWeatherRANDOM, 0)
GM_RADIO_SET(SetInjuriesOn, g_stRaceOptions.lInjuries, 1)
GM_RADIO_SET(SetInjuriesOff, g_stRaceOptions.lInjuries, 0)
GM_FIXED_GET(GetInjuriesOn, 0)
GM_FIXED_GET(GetInjuriesOff, 1)
GM_RADIO_SET(SetEarlyStartOn, g_stRaceOptions.lEarlyStart, 1)
GM_RADIO_SET(SetEarlyStartOff, g_stRaceOptions.lEarlyStart, 0)
GM_FIXED_GET(GetEarlyStartOn, 0)
GM_FIXED_GET(GetEarlyStartOff, 1)
GM_RADIO_SET(SetSpeedLimitOn, g_stRaceOptions.lSpeedLimit, 1)
GM_RADIO_SET(SetSpeedLimitOff, g_stRaceOptions.lSpeedLimit, 0)
GM_FIXED_GET(GetSpeedLimitOn, 1)
GM_FIXED_GET(GetSpeedLimitOff, 0)
GM_RADIO_SET(SetTrialLimitOn, g_stRaceOptions.lTrialLimit, 1)
GM_RADIO_SET(SetTrialLimitOff, g_stRaceOptions.lTrialLimit, 0)
GM_FIXED_GET(GetTrialLimitOn, 0)
GM_FIXED_GET(GetTrialLimitOff, 0)
GM_RADIO_SET(SetQualificationLimitOn, g_stRaceOptions.lQualificationLimit, 1)
GM_RADIO_SET(SetQualificationLimitOff, g_stRaceOptions.lQualificationLimit, 0)
GM_FIXED_GET(GetQualificationLimitOn, 0)
GM_FIXED_GET(GetQualificationLimitOff, 0)
GM_RADIO_SET(SetCarLimitOn, g_stRaceOptions.lCarLimit, 1)
GM_RADIO_SET(SetCarLimitOff, g_stRaceOptions.lCarLimit, 0)
GM_FIXED_GET(GetCarLimitOn, 0)
GM_FIXED_GET(GetCarLimitOff, 0)
GM_RADIO_SET(SetTireLimitOn, g_stRaceOptions.lTyreLimit, 1)
GM_RADIO_SET(SetTireLimitOff, g_stRaceOptions.lTyreLimit, 0)
GM_FIXED_GET(GetTireLimitOn, 0)
GM_FIXED_GET(GetTireLimitOff, 0)

// The weather is one of the kept race choices: a chosen button writes it to the ini file.
#define GM_WEATHER_SET(NAME, VALUE)                                                                                    \
  void NAME(stMenuObject *p_stObject) {                                                                                \
    if (!GM_fn_bChosenRadio(p_stObject)) return;                                                                       \
    g_stRaceOptions.ucWeatherOption = VALUE;                                                                           \
    GM_fn_vKeepRaceChoices();                                                                                          \
  }
GM_WEATHER_SET(SetWeatherSUNNY, 0)
GM_WEATHER_SET(SetWeatherOVERCAST, 1)
GM_WEATHER_SET(SetWeatherRAINY, 2)
GM_WEATHER_SET(SetWeatherRANDOM, 3)
#undef GM_WEATHER_SET

// ---- driving options of the current player (kept in the ini file when chosen) ----

#define GM_DRIVING_SET(NAME, FIELD, VALUE)                                                                             \
  void NAME(stMenuObject *p_stObject) {                                                                                \
    if (!GM_fn_bChosenRadio(p_stObject)) return;                                                                       \
    fn_stCurrentDriving().FIELD = VALUE;                                                                               \
    GM_fn_vKeepDrivingOptions();                                                                                       \
  }
GM_DRIVING_SET(SetSpeedUnitKMH, ucSpeedUnit, 0)
GM_DRIVING_SET(SetSpeedUnitMPH, ucSpeedUnit, 1)
GM_DRIVING_SET(SetGearModeMANUAL, ucGearMode, 0)
GM_DRIVING_SET(SetGearModeAUTO, ucGearMode, 1)
GM_DRIVING_SET(SetAntiSkatingOn, lAntiSkating, 1)
GM_DRIVING_SET(SetAntiSkatingOff, lAntiSkating, 0)
GM_DRIVING_SET(SetAutoBrakesOn, lAutoBrakes, 1)
GM_DRIVING_SET(SetAutoBrakesOff, lAutoBrakes, 0)
GM_DRIVING_SET(SetSelfGuidingOn, lSelfGuiding, 1)
GM_DRIVING_SET(SetSelfGuidingOff, lSelfGuiding, 0)
#undef GM_DRIVING_SET

void GetSpeedUnitKMH(stMenuObject *p_stObject) { GM_fn_vShowRadio(p_stObject, fn_stCurrentDriving().ucSpeedUnit == 0); }
// The speed unit is shown from the current player's record, unlike the driving options that
// follow, whose Gets show constants.
void GetSpeedUnitMPH(stMenuObject *p_stObject) { GM_fn_vShowRadio(p_stObject, fn_stCurrentDriving().ucSpeedUnit == 1); }
// These constants repeat the defaults of fn_vResetDrivingOptions: automatic gears and self-guiding
// on, anti-skating and automatic brakes off. A change to one side needs the same change on the
// other.
GM_FIXED_GET(GetGearModeMANUAL, 0)
GM_FIXED_GET(GetGearModeAUTO, 1)
GM_FIXED_GET(GetAntiSkatingOn, 0)
GM_FIXED_GET(GetAntiSkatingOff, 1)
GM_FIXED_GET(GetAutoBrakesOn, 0)
GM_FIXED_GET(GetAutoBrakesOff, 1)
GM_FIXED_GET(GetSelfGuidingOn, 1)
GM_FIXED_GET(GetSelfGuidingOff, 0)
#undef GM_RADIO_SET
#undef GM_FIXED_GET

// ---- competitors' skill ----

void SetCompetitorSkill(stMenuObject *p_stObject) {
  // One function serves all the skill buttons: the object's instance name, looked up in the name
  // table, decides which code is stored.
  GM_fn_vSetFromInstanceName(p_stObject, g_a_szCompetitorSkillNames, g_a_ucCompetitorSkillCodes,
                             &g_stRaceOptions.ucCompetitorSkill);
}
void GetCompetitorSkill(stMenuObject *p_stObject) {
  GM_fn_vShowInstanceName(p_stObject, g_a_szCompetitorSkillNames, g_a_ucCompetitorSkillCodes,
                          g_stRaceOptions.ucCompetitorSkill);
}
// The 0 is passed whatever the game mode or the stored skill, so this state never depends on them.
void GetCompetitorSkillState(stMenuObject *p_stObject) { Menu_fn_vActivateObject(p_stObject, 0); }

// ---- competitors and start position ----

void GetNbCompetitors(stMenuObject *p_stObject) {
  // The kind is tested before anything else because fn_vSetValueObject casts the object without
  // checking it.
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindStValue) return;
  g_p_stCompetitorsObject = p_stObject;
  // Human players take up roster drivers too, so they are subtracted: 22 roster drivers and 1
  // human leave 21 for the computer.
  const float fRoster = static_cast<float>(g_lNbRosterDrivers - g_lNbHumans);
  switch (g_ucGameMode) {
  case 1:
  // Only these two modes get a real range, from no opponents up to the rest of the roster.
  case 2: fn_vSetValueObject(p_stObject, static_cast<float>(g_lNbComputerDrivers), 0.0f, fRoster); break;
  case 3:
  // Value, minimum and maximum are the same, which fixes the field on the whole remaining roster.
  case 5: fn_vSetValueObject(p_stObject, fRoster, fRoster, fRoster); break;
  case 4: {
    // The count follows from the chosen drivers: fn_vResetCompetitorsForGameMode has to have set
    // g_lNbCompetitors from that list before this page is shown.
    const float f = static_cast<float>(g_lNbCompetitors - g_lNbHumans);
    fn_vSetValueObject(p_stObject, f, f, f);
    break;
  }
  case 0:
  case 6: fn_vSetValueObject(p_stObject, 0.0f, 0.0f, 0.0f); break;
  default: break;
  }
}

void SetNbCompetitors(stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindStValue) return;
  // The other modes show a fixed count, so whatever their field holds must not reach the stored
  // counts.
  if (g_ucGameMode != 1 && g_ucGameMode != 2) return;
  // The conversion drops the fraction: 15.9 gives 15.
  g_lNbComputerDrivers = static_cast<int32_t>(static_cast<stMenuStaticValueObject *>(p_stObject)->fValue);
  // The total is recomputed at once, since the start-position limit below and fn_bIsDriverChosen
  // both depend on it. With 1 human and 15 computer drivers it is 16.
  g_lNbCompetitors = g_lNbHumans + g_lNbComputerDrivers;
  GM_fn_vKeepRaceChoices();
  if (g_ucGameMode != 1 || !fn_bOwnStartPosition()) return;
  const int32_t lStart = fn_lStartPosition();
  // A smaller field can leave the start position behind the last car: position 6 with the total
  // cut to 4 becomes 4. The value -1 means no position and is kept.
  if (lStart != -1 && lStart > g_lNbCompetitors) fn_vSetStartPosition(g_lNbCompetitors);
  // Redrawn even when the position itself did not move, because the field's maximum is the new
  // total.
  GM_fn_vRefreshObject(g_p_stStartPositionObject);
}

void GetNbCompetitorState(stMenuObject *p_stObject) { Menu_fn_vActivateObject(p_stObject, 0); }

void GetStartPosition(stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindStValue) return;
  g_p_stStartPositionObject = p_stObject;
  if (fn_bOwnStartPosition()) {
    // Positions count from 1, and the last one is the total number of competitors, humans
    // included.
    fn_vSetValueObject(p_stObject, static_cast<float>(fn_lStartPosition()), 1.0f, static_cast<float>(g_lNbCompetitors));
    return;
  }
  auto *p_st = static_cast<stMenuStaticValueObject *>(p_stObject);
  // No position can be chosen here, so the range collapses to 0 and the text is emptied by hand;
  // fn_vSetValueObject would print the value 0 instead.
  p_st->fValue = p_st->fMin = p_st->fMax = 0.0f;
  if (p_st->szText != nullptr) p_st->szText[0] = '\0';
}

void SetStartPosition(stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindStValue || !fn_bOwnStartPosition()) return;
  int32_t l = static_cast<int32_t>(static_cast<stMenuStaticValueObject *>(p_stObject)->fValue);
  // A value off either end goes to the last place, not to the nearest end: with 22 competitors,
  // both 0 and 30 become 22.
  if (l > g_lNbCompetitors || l < 1) l = g_lNbCompetitors;
  fn_vSetStartPosition(l);
}

void GetStartPositionState(stMenuObject *p_stObject) { Menu_fn_vActivateObject(p_stObject, 0); }

// ---- resets ----

void fn_vResetDrivingOptions() { g_a_stPlayerDrivingOptions[0] = stPlayerDrivingOptions{0, 1, 0, 0, 1}; }

// Writes the values that the fixed breakdown and damage Gets show. Damage mode 2 is the one stored
// by SetDamagesREALISTIC.
void fn_vResetBreakdownOptions() {
  stRaceOptions &st = g_stRaceOptions;
  st.lRadioBreakdown = st.lGearBreakdown = st.lBrakesOverheating = st.lExhaustBreaking = 0;
  st.lDisplayBreakdown = st.lSuspensionBreaking = st.lEngineFailure = st.lEngineExplosion = 0;
  st.lPipeBreaking = 0;
  st.ucDamageMode = 2;
}

// Changes the options in memory only: unlike SetWeatherSUNNY and its neighbours, it does not call
// GM_fn_vKeepRaceChoices. Weather 0 is the sunny choice and skill 1 is REALISTIC.
void fn_vResetRaceConditions() {
  g_stRaceOptions.lInjuries = 0;
  g_stRaceOptions.lFurther1 = 0;
  g_stRaceOptions.lRaceLength = 10;
  g_stRaceOptions.ucWeatherOption = 0;
  g_stRaceOptions.ucCompetitorSkill = 1;
}

void fn_vResetRaceRules() {
  g_stRaceOptions.lSpeedLimit = 1;
  g_stRaceOptions.lTrialLimit = g_stRaceOptions.lQualificationLimit = 0;
  g_stRaceOptions.lCarLimit = g_stRaceOptions.lTyreLimit = 0;
  g_stRaceOptions.lEarlyStart = 0;
}

// Works in three steps whose order matters: an optional refill of the chosen drivers, then the
// counts for the mode, then the start position. Mode 4 derives its counts from the list, so the
// refill has to come first.
void fn_vResetCompetitorsForGameMode(bool bFull) {
  if (bFull) {
    if (g_ucGameMode == 1 || g_ucGameMode == 2) g_lNbComputerDrivers = g_lNbRosterDrivers - g_lNbHumans;
    // Every entry is freed before the refill, so the -1 after the last roster driver ends the
    // list. Without this, old entries would still be counted by fn_lChosenCount when the new
    // roster is shorter.
    for (int32_t &l : g_a_lCustomDrivers) l = -1;
    // The list holds driver numbers (ulId), not roster indexes; the searches below compare against
    // the same numbers.
    for (int32_t i = 0; i < fn_lRosterCount(); ++i) g_a_lCustomDrivers[i] = static_cast<int32_t>(fn_ulDriverNumber(i));
    // A full reset discards the player's earlier position, whereas the step at the end of the
    // function only fills in a missing one.
    fn_vSetStartPosition(fn_bOwnStartPosition() ? 6 : -1);
  }
  switch (g_ucGameMode) {
  case 4:
    // Makes sure the drivers of the human slots are in the list before it is counted.
    for (const stGridSlot &st : g_a_stGridSlots) {
      if ((st.ucState & 1u) == 0 || st.p_stRosterDriver == nullptr) continue;
      const int32_t lNumber = static_cast<int32_t>(st.p_stRosterDriver->ulId);
      // Counted again for each slot, because the previous slot may have added a driver and moved
      // the free entry.
      const int32_t lCount = fn_lChosenCount();
      bool bFound = false;
      for (int32_t k = 0; k < lCount && !bFound; ++k) bFound = g_a_lCustomDrivers[k] == lNumber;
      // Appending at the count overwrites the first -1 and keeps the list packed. A driver already
      // present is not added twice, and a list of 32 takes no more.
      if (!bFound && lCount < 32) g_a_lCustomDrivers[lCount] = lNumber;
    }
    // The list decides the counts: {3, 8, 12, -1} with 1 human gives 3 competitors, 2 of them
    // computer drivers.
    g_lNbCompetitors = fn_lChosenCount();
    g_lNbComputerDrivers = g_lNbCompetitors - g_lNbHumans;
    break;
  case 1:
  case 2:
    // A count of 0 is taken as not set and becomes the full field: with 22 roster drivers and 1
    // human it turns into 21. Any other count is kept.
    if (g_lNbComputerDrivers == 0) g_lNbComputerDrivers = g_lNbRosterDrivers - g_lNbHumans;
    g_lNbCompetitors = g_lNbHumans + g_lNbComputerDrivers;
    break;
  case 3:
  case 5:
    g_lNbCompetitors = g_lNbRosterDrivers;
    g_lNbComputerDrivers = g_lNbRosterDrivers - g_lNbHumans;
    break;
  // Modes without opponents end here, 0 and 6 among them. The number of humans is forced to 1 as
  // well, so a value left by an earlier mode does not survive.
  default:
    g_lNbComputerDrivers = 0;
    g_lNbHumans = 1;
    g_lNbCompetitors = 1;
    break;
  }
  if (g_ucGameMode == 1 && fn_bOwnStartPosition()) {
    // A position already chosen is kept; only a missing one, stored as -1, becomes 6. In every
    // other case the position is set back to -1, so a leftover from a single race is not carried
    // over.
    if (fn_lStartPosition() == -1) fn_vSetStartPosition(6);
  } else {
    fn_vSetStartPosition(-1);
  }
}

// The argument is a roster number (ulId), not an index. Slots without bit 0 in ucState or without
// a driver are passed over, which also keeps the null driver pointer from being read.
bool fn_bIsDriverOnHumanSlot(int32_t lDriver) {
  for (const stGridSlot &st : g_a_stGridSlots)
    if ((st.ucState & 1u) != 0 && st.p_stRosterDriver != nullptr &&
        static_cast<int32_t>(st.p_stRosterDriver->ulId) == lDriver)
      return true;
  return false;
}

bool fn_bIsDriverChosen(int32_t lDriver) {
  // Mend: the count is bounded by the 32 entries.
  const int32_t lCount = g_lNbCompetitors < 0 ? 0 : g_lNbCompetitors > 32 ? 32 : g_lNbCompetitors;
  // The limit is the number of competitors, not the length of the list, so a filled entry beyond
  // it does not count: with 10 competitors the driver at index 10 gives false.
  for (int32_t k = 0; k < lCount; ++k)
    if (g_a_lCustomDrivers[k] == lDriver) return true;
  return false;
}
