// Players, drivers and teams in the menus.
#include "menus/game/menu_players.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "menus/game/menu_circuits.h"
#include "menus/game/menu_options.h"
#include "menus/game/menu_race_options.h"
#include "menus/game/menu_records.h"
#include "menus/menu_functions.h"
#include "menus/menu_kinds.h"
#include "menus/menu_ops.h"
#include "menus/menu_remembered.h"
#include "race/display_options.h"
#include "race/game_state.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "snd/src/game_sound.h"

// Shows and changes which roster driver a human player drives, and sets up the grid and options of
// a new one-player game. The Gets follow one chain: shown player, grid slot, roster driver, team.
// Choosing a team or driver replaces only the driver pointer in the slot, so the team shown
// follows by itself. The team list and the two driver buttons are remembered in pointers shared by
// several pages, and the refresh functions call the Gets again with them. Tests for game modes 4
// and 6 keep the functions of those pages idle in other modes.
int32_t g_lNbRemotePlayers;

namespace {

stMenuObject *g_p_stTeamList; // the list of teams of pages 41, 53 and 56
stMenuObject *g_p_stPilotOne; // the first team-driver button
stMenuObject *g_p_stPilotTwo; // the second team-driver button
char g_szPilotName41[64];     // the driver name of page 41
char g_a_szTeamDriver[2][32]; // the two team-driver buttons' texts

// Tested before an object is cast to its derived type, since the cast itself checks nothing; null
// matches no kind.
bool fn_bIsKind(const stMenuObject *p_stObject, uint8_t ucKind) {
  return p_stObject != nullptr && p_stObject->eKind == ucKind;
}

// Reads the leading decimal number and ignores what follows it, so "12 abc" gives 12. A text
// without a leading number gives 0 and cannot be told from a real 0.
int32_t fn_lNumberOf(const char *szText) { return static_cast<int32_t>(std::strtol(szText, nullptr, 10)); }

// The grid slot of a player; null when the player's slot index names no grid slot.
stGridSlot *fn_p_stPlayerSlot(int32_t lPlayer) {
  // A player index other than 1 uses the first player's entry, so the table is never read beyond
  // its two players.
  const int32_t lSlot = g_lPlayerGridSlot[lPlayer == 1 ? 1 : 0];
  // Mend: a slot index outside the grid names no slot rather than a record beyond it.
  if (lSlot < 0 || lSlot >= NB_GRID_SLOTS) return nullptr;
  return &g_a_stGridSlots[lSlot];
}

// The current player's slot now drives that driver.
void fn_vTakeDriver(stRosterDriver *p_stDriver) {
  stGridSlot *p_stSlot = fn_p_stPlayerSlot(GMenu_fn_lShownPlayer());
  // Only the driver pointer changes; the slot keeps its name, state and grid position. Without a
  // slot or a driver nothing happens.
  if (p_stSlot != nullptr && p_stDriver != nullptr) p_stSlot->p_stRosterDriver = p_stDriver;
}

// Null counts as not free here and as not chosen in fn_bChosen, so callers can pass a team's
// missing second driver without testing it first.
bool fn_bFree(const stRosterDriver *p_stDriver) {
  return p_stDriver != nullptr && !fn_bIsDriverOnHumanSlot(static_cast<int32_t>(p_stDriver->ulId));
}
bool fn_bChosen(const stRosterDriver *p_stDriver) {
  return p_stDriver != nullptr && fn_bIsDriverChosen(static_cast<int32_t>(p_stDriver->ulId));
}
// Two nulls are not the same driver; otherwise a player without a driver would match a team's
// empty second place.
bool fn_bSameDriver(const stRosterDriver *p_stA, const stRosterDriver *p_stB) {
  return p_stA != nullptr && p_stB != nullptr && p_stA->ulId == p_stB->ulId;
}

// The button of the team's first or second driver: its last name in capitals.
void fn_vShowTeamDriverName(stMenuObject *p_stObject, int32_t lWhich) {
  const stRosterDriver *p_stDriver = fn_p_stTeamDriver(fn_p_stPlayerTeam(), lWhich);
  GMenu_fn_vToCapitals(g_a_szTeamDriver[lWhich], p_stDriver != nullptr ? p_stDriver->szName : "",
                       static_cast<int32_t>(sizeof g_a_szTeamDriver[lWhich]));
  Menu_fn_szSetObjectText(p_stObject, g_a_szTeamDriver[lWhich]);
}

// Selects the first line whose key names that number; -1 when none does.
int32_t fn_lSelectLineOfNumber(stMenuListBoxObject *p_stList, int32_t lNumber) {
  // Keys are compared as numbers, so "07" matches 7. Empty lines are skipped, and without a match
  // the current selection stays as it was.
  for (int32_t i = 0; i < p_stList->lNbLines; ++i) {
    if (p_stList->a_p_stLine[i] == nullptr) continue;
    if (fn_lNumberOf(p_stList->a_p_stLine[i]->szKey) == lNumber) {
      Menu_fn_vSelectListLine(p_stList, i);
      return i;
    }
  }
  return -1;
}

// The instance of an INST.ST.OBJECT whose name is that number becomes current; 0 when none.
void fn_vShowNumberedInstance(stMenuObject *p_stObject, const int32_t *p_lNumber) {
  if (!fn_bIsKind(p_stObject, eMenuKindInstStObject)) return;
  auto *p_st = static_cast<stMenuInstanceObject *>(p_stObject);
  int32_t lFound = 0;
  // A null number ends the loop before an instance is read, leaving instance 0. With instances
  // named "3", "7" and "12", the number 7 selects index 1.
  for (int32_t i = 0; p_lNumber != nullptr && i < p_st->lNbInstances; ++i) {
    const stMenuInstance *p_stInstance = p_st->a_p_stInstance[i];
    if (p_stInstance != nullptr && fn_lNumberOf(p_stInstance->szName) == *p_lNumber) {
      lFound = i;
      break;
    }
  }
  Menu_fn_vSelectListLine(p_st, lFound);
}

void fn_vGetPilot53(stMenuObject *p_stObject, int32_t lWhich) {
  // Outside mode 4 the button is not even remembered, so the pointer keeps whatever another page
  // stored.
  if (g_ucGameMode != 4 || p_stObject == nullptr) return;
  Menu_fn_vRememberObject(lWhich == 0 ? &g_p_stPilotOne : &g_p_stPilotTwo, p_stObject);
  fn_vShowTeamDriverName(p_stObject, lWhich);
  // A team without that driver: the button cannot be chosen and shows no one selected.
  const stRosterDriver *p_stDriver = fn_p_stTeamDriver(fn_p_stPlayerTeam(), lWhich);
  GMenu_fn_vShowSelected(p_stObject, fn_bSameDriver(p_stDriver, fn_p_stPlayerDriver()));
  // Only a driver who takes part in the championship can be picked, whether or not he is the one
  // the player has now.
  GMenu_fn_vShowSelectable(p_stObject, fn_bChosen(p_stDriver));
}

// Although reached through the Gets of the driver buttons, this changes the game: the chosen
// button puts its driver in the player's slot.
void fn_vGetPilot55(stMenuObject *p_stObject, int32_t lWhich) {
  if (!GMenu_fn_bIsChosenRadio(p_stObject)) return;
  stRosterDriver *p_stDriver = fn_p_stTeamDriver(fn_p_stPlayerTeam(), lWhich);
  if (fn_bFree(p_stDriver)) fn_vTakeDriver(p_stDriver);
  // Comes after the driver is taken, so the grid is filled from the slots as they now stand. It
  // also runs when the driver was not free and the slot was left alone.
  fn_vFillGridWithComputerDrivers();
}

} // namespace

// ---- records ----

stRosterDriver *fn_p_stPlayerDriver() {
  // Null when the player has no valid slot or the slot has no driver; fn_p_stPlayerTeam passes
  // that null on, so callers test one result.
  const stGridSlot *p_stSlot = fn_p_stPlayerSlot(GMenu_fn_lShownPlayer());
  return p_stSlot != nullptr ? p_stSlot->p_stRosterDriver : nullptr;
}

stRosterTeam *fn_p_stPlayerTeam() {
  const stRosterDriver *p_stDriver = fn_p_stPlayerDriver();
  return p_stDriver != nullptr ? p_stDriver->p_stTeam : nullptr;
}

stRosterTeam *fn_p_stFindRosterTeam(int32_t lNumber) {
  // The count is held to the table's size, so a wrong count cannot lead the search past the table.
  const int32_t n =
      g_lNbRosterTeams < 0 ? 0 : (g_lNbRosterTeams > NB_MAX_ROSTER_TEAMS ? NB_MAX_ROSTER_TEAMS : g_lNbRosterTeams);
  for (int32_t i = 0; i < n; ++i)
    if (static_cast<int32_t>(g_a_stRosterTeams[i].ulId) == lNumber) return &g_a_stRosterTeams[i];
  return nullptr;
}

stRosterDriver *fn_p_stTeamDriver(const stRosterTeam *p_stTeam, int32_t lWhich) {
  // A team with one driver has no second one: nothing reads a driver it does not hold.
  if (p_stTeam == nullptr || lWhich < 0 || lWhich >= NB_MAX_TEAM_DRIVERS || lWhich >= p_stTeam->lNbDrivers)
    return nullptr;
  return p_stTeam->a_p_stDriver[lWhich];
}

// The number is written only when the result is true. A key without digits still succeeds and
// gives 0, so the caller must check that the number names a team.
bool fn_bCurrentLineKeyNumber(const stMenuObject *p_stObject, int32_t *p_lNumber) {
  if (!fn_bIsKind(p_stObject, eMenuKindListBox)) return false;
  const auto *p_stList = static_cast<const stMenuListBoxObject *>(p_stObject);
  if (p_stList->lCurrent < 0 || p_stList->lCurrent >= p_stList->lNbLines) return false;
  const stMenuListLine *p_stLine = p_stList->a_p_stLine[p_stList->lCurrent];
  if (p_stLine == nullptr) return false;
  *p_lNumber = fn_lNumberOf(p_stLine->szKey);
  return true;
}

stMenuListBoxObject *fn_p_stRememberedTeamList() {
  return fn_bIsKind(g_p_stTeamList, eMenuKindListBox) ? static_cast<stMenuListBoxObject *>(g_p_stTeamList) : nullptr;
}

void fn_vRememberTeamList(stMenuObject *p_stObject) { Menu_fn_vRememberObject(&g_p_stTeamList, p_stObject); }

// ---- game set-up ----

void fn_vClearGridSlots() {
  // Starts at 1: slot 0 is left as it is, and SetOnePlayer then gives it a driver, a state and a
  // name.
  for (int32_t i = 1; i < NB_GRID_SLOTS; ++i) {
    stGridSlot &st = g_a_stGridSlots[i];
    st.p_stRosterDriver = nullptr;
    st.lGridPosition = -1;
    st.ucState = C_ucGridEmpty;
    st.szName[0] = '\0';
  }
}

void fn_vResetGameOptions() {
  // These four values are stored before the calls below, so a reset that depends on the mode or
  // level finds the new one.
  g_ucGameType = 1;
  g_ucGameMode = 1;
  g_ucSkillLevel = 2;
  g_ucTimeAttackMode = 0;
  fn_vResetDrivingOptions();
  fn_vResetBreakdownOptions();
  fn_vResetRaceConditions();
  fn_vResetRaceRules();
  fn_vBuildRaceCircuitList(true);
  fn_vResetCompetitorsForGameMode(true);
}

void fn_vResetDisplayAndSoundOptions() {
  stDisplayOptions &st = g_stDisplayOptions;
  st.ucResolution = 0;
  st.lSky = st.lBackground = st.lMirrors = st.lSceneryTextures = st.lRoadTextures = st.lTrajectory = 1;
  st.lEngineSoundOn = st.lCommentSoundOn = st.lOtherSoundOn = 1;
  st.lEngineVolume = st.lCommentVolume = st.lOtherVolume = 100;
  fn_vSetMotorSoundVolume(100);
  // The flags were set to 1 just above, so this and the next call both pass 100; a kind switched
  // off would pass 0.
  fn_vSetCommentSoundVolume(st.lCommentSoundOn != 0 ? st.lCommentVolume : 0);
  fn_vSetOtherSoundVolume(st.lOtherSoundOn != 0 ? st.lOtherVolume : 0);
}

void SetOnePlayer(stMenuObject *) {
  fn_vClearGridSlots();
  g_bSplitScreen = 0;
  g_ucNetworkGame = 0;
  g_lNbRemotePlayers = 0;
  g_lNbHumans = 1;
  // Player 1 is tied to slot 0 here, and the slot is filled before fn_vResetGameOptions resets the
  // competitors, so the human is already on the grid by then.
  g_lPlayerGridSlot[0] = 0;
  stGridSlot &st = g_a_stGridSlots[0];
  // The fifth roster driver; a roster of fewer drivers gives its last one (none when empty).
  const int32_t lCount = g_lNbRosterDrivers > NB_MAX_ROSTER_DRIVERS ? NB_MAX_ROSTER_DRIVERS : g_lNbRosterDrivers;
  st.p_stRosterDriver =
      lCount >= 5 ? &g_a_stRosterDrivers[4] : (lCount > 0 ? &g_a_stRosterDrivers[lCount - 1] : nullptr);
  st.ucState = C_ucGridHuman;
  std::snprintf(st.szName, sizeof st.szName, "%s", "PLAYER 1");
  g_lCurrentPlayer = 0;
  fn_vResetGameOptions();
  fn_vResetDisplayAndSoundOptions();
}

void SetSplittedScreen(stMenuObject *p_stObject) {
  if (!fn_bIsKind(p_stObject, eMenuKindListBox)) return;
  const auto *p_stList = static_cast<const stMenuListBoxObject *>(p_stObject);
  if (p_stList->lCurrent < 0 || p_stList->lCurrent >= p_stList->lNbLines) return;
  const stMenuListLine *p_stLine = p_stList->a_p_stLine[p_stList->lCurrent];
  if (p_stLine == nullptr) return;
  // The line's key decides, with exact case. A key other than "Yes" or "No" leaves the setting
  // unchanged.
  if (std::strcmp(p_stLine->szKey, "Yes") == 0) g_bSplitScreen = 1;
  else if (std::strcmp(p_stLine->szKey, "No") == 0) g_bSplitScreen = 0;
}

// ---- player buttons and texts ----

void GetPlayerOne(stMenuObject *p_stObject) {
  // The two player buttons are fixed displays: neither can be selected, and player one is shown as
  // chosen whatever the current player is.
  GMenu_fn_vShowSelectable(p_stObject, false);
  GMenu_fn_vShowSelected(p_stObject, true);
}
void GetPlayerTwo(stMenuObject *p_stObject) {
  GMenu_fn_vShowSelectable(p_stObject, false);
  GMenu_fn_vShowSelected(p_stObject, false);
}
void SetPlayerOne(stMenuObject *) {}
void SetPlayerTwo(stMenuObject *) {}
void SetPilotOne(stMenuObject *) {}
void SetPilotTwo(stMenuObject *) {}
void SetTeamListBox(stMenuObject *) {}
void SetOK55(stMenuObject *) {}

void GetPilotOne(stMenuObject *p_stObject) {
  if (p_stObject == nullptr) return;
  // GetPilotOne53 stores its button in the same pointer, so it holds the button of whichever of
  // the two ran last.
  Menu_fn_vRememberObject(&g_p_stPilotOne, p_stObject);
  fn_vShowTeamDriverName(p_stObject, 0);
  GMenu_fn_vShowSelectable(p_stObject, false);
  GMenu_fn_vShowSelected(p_stObject, true);
}
void GetPilotTwo(stMenuObject *p_stObject) {
  if (p_stObject == nullptr) return;
  Menu_fn_vRememberObject(&g_p_stPilotTwo, p_stObject);
  fn_vShowTeamDriverName(p_stObject, 1);
  GMenu_fn_vShowSelectable(p_stObject, false);
  GMenu_fn_vShowSelected(p_stObject, false);
}

void GetPilotName41(stMenuObject *p_stObject) {
  if (p_stObject == nullptr) return;
  const stRosterDriver *p_stDriver = fn_p_stPlayerDriver();
  // 64 bytes fit the longest result exactly: 31 characters, a space, 31 characters and the
  // terminating zero.
  char szName[sizeof g_szPilotName41];
  if (p_stDriver != nullptr)
    std::snprintf(szName, sizeof szName, "%.31s %.31s", p_stDriver->szFirstName, p_stDriver->szName);
  else szName[0] = '\0';
  GMenu_fn_vToCapitals(g_szPilotName41, szName, static_cast<int32_t>(sizeof g_szPilotName41));
  Menu_fn_szSetObjectText(p_stObject, g_szPilotName41);
}

void GetPilot41(stMenuObject *p_stObject) {
  const stRosterDriver *p_stDriver = fn_p_stPlayerDriver();
  const int32_t lNumber = p_stDriver != nullptr ? static_cast<int32_t>(p_stDriver->ulId) : 0;
  // Null rather than 0 stands for having no driver, because an instance whose name has no digits
  // also reads as 0 and would be matched.
  fn_vShowNumberedInstance(p_stObject, p_stDriver != nullptr ? &lNumber : nullptr);
}

void GetTeam41(stMenuObject *p_stObject) {
  const stRosterTeam *p_stTeam = fn_p_stPlayerTeam();
  const int32_t lNumber = p_stTeam != nullptr ? static_cast<int32_t>(p_stTeam->ulId) : 0;
  fn_vShowNumberedInstance(p_stObject, p_stTeam != nullptr ? &lNumber : nullptr);
}

void GetTeamListBox(stMenuObject *p_stObject) {
  if (!fn_bIsKind(p_stObject, eMenuKindListBox)) return;
  fn_vRememberTeamList(p_stObject);
  const stRosterTeam *p_stTeam = fn_p_stPlayerTeam();
  if (p_stTeam == nullptr) return;
  auto *p_stList = static_cast<stMenuListBoxObject *>(p_stObject);
  // When no line bears the team's number, the lines keep their states and the list is not switched
  // off.
  if (fn_lSelectLineOfNumber(p_stList, static_cast<int32_t>(p_stTeam->ulId)) < 0) return;
  // The list only shows the player's team.
  for (int32_t i = 0; i < p_stList->lNbLines; ++i) Menu_fn_vSetListLineState(p_stList, 0, i);
}

// ---- the custom championship's team page ----

void GetTeamListBox53(stMenuObject *p_stObject) {
  if (g_ucGameMode != 4 || !fn_bIsKind(p_stObject, eMenuKindListBox)) return;
  fn_vRememberTeamList(p_stObject);
  auto *p_stList = static_cast<stMenuListBoxObject *>(p_stObject);
  // A team can be picked when one of its drivers takes part; lines naming no team stay on.
  for (int32_t i = 0; i < p_stList->lNbLines; ++i) {
    if (p_stList->a_p_stLine[i] == nullptr) continue;
    const stRosterTeam *p_stTeam = fn_p_stFindRosterTeam(fn_lNumberOf(p_stList->a_p_stLine[i]->szKey));
    // One driver taking part is enough. A missing driver counts as not chosen, so a team with a
    // single driver depends on that one alone.
    const bool bOn =
        p_stTeam == nullptr || fn_bChosen(fn_p_stTeamDriver(p_stTeam, 0)) || fn_bChosen(fn_p_stTeamDriver(p_stTeam, 1));
    Menu_fn_vSetListLineState(p_stList, bOn ? 1 : 0, i);
  }
  const stRosterTeam *p_stTeam = fn_p_stPlayerTeam();
  // Done on every refresh, so after a refused pick the list goes back to the team the player
  // really has.
  if (p_stTeam != nullptr) fn_lSelectLineOfNumber(p_stList, static_cast<int32_t>(p_stTeam->ulId));
}

void SetTeamListBox53(stMenuObject *p_stObject) {
  if (g_ucGameMode != 4) return;
  int32_t lNumber = 0;
  if (!fn_bCurrentLineKeyNumber(p_stObject, &lNumber)) return;
  const stRosterTeam *p_stTeam = fn_p_stFindRosterTeam(lNumber);
  if (p_stTeam == nullptr) return;
  stRosterDriver *p_stD1 = fn_p_stTeamDriver(p_stTeam, 0);
  stRosterDriver *p_stD2 = fn_p_stTeamDriver(p_stTeam, 1);
  const stRosterDriver *p_stDriver = fn_p_stPlayerDriver();
  const stRosterTeam *p_stOwn = p_stDriver != nullptr ? p_stDriver->p_stTeam : nullptr;
  // Both tests are needed: the driver must take part in the championship and must not be on a
  // human player's slot already.
  auto fn_bCanTake = [](const stRosterDriver *p_st) { return fn_bFree(p_st) && fn_bChosen(p_st); };
  stRosterDriver *p_stFirst = nullptr, *p_stSecond = nullptr;
  // The player keeps his place in the team: a second driver is offered the new team's second
  // driver, then its first if that one cannot be taken. A player who holds neither place gets no
  // candidate, and his slot stays unchanged.
  if (fn_bSameDriver(p_stDriver, fn_p_stTeamDriver(p_stOwn, 0))) {
    p_stFirst = p_stD1;
    p_stSecond = p_stD2;
  } else if (fn_bSameDriver(p_stDriver, fn_p_stTeamDriver(p_stOwn, 1))) {
    p_stFirst = p_stD2;
    p_stSecond = p_stD1;
  }
  if (fn_bCanTake(p_stFirst)) fn_vTakeDriver(p_stFirst);
  else if (fn_bCanTake(p_stSecond)) fn_vTakeDriver(p_stSecond);
  // Runs even when no driver was taken, so the list and buttons again show the player's actual
  // team and driver.
  fn_vRefreshTeamPage53();
}

void GetPilotOne53(stMenuObject *p_stObject) { fn_vGetPilot53(p_stObject, 0); }
void GetPilotTwo53(stMenuObject *p_stObject) { fn_vGetPilot53(p_stObject, 1); }

void fn_vRefreshTeamPage53() {
  // The remembered objects may still be null when their page has not been shown. The Gets test the
  // mode themselves, so outside mode 4 this changes nothing.
  if (g_p_stTeamList != nullptr) GetTeamListBox53(g_p_stTeamList);
  if (g_p_stPilotOne != nullptr) GetPilotOne53(g_p_stPilotOne);
  if (g_p_stPilotTwo != nullptr) GetPilotTwo53(g_p_stPilotTwo);
}

// ---- driver choice ----

void GetPilotOne55(stMenuObject *p_stObject) { fn_vGetPilot55(p_stObject, 0); }
void GetPilotTwo55(stMenuObject *p_stObject) { fn_vGetPilot55(p_stObject, 1); }

// ---- time attack: player 1's team and name ----

void GetTeamListBox56(stMenuObject *p_stObject) {
  if (g_ucGameMode != 6 || !fn_bIsKind(p_stObject, eMenuKindListBox)) return;
  fn_vRememberTeamList(p_stObject);
  const stRosterTeam *p_stTeam = fn_p_stPlayerTeam();
  if (p_stTeam != nullptr)
    fn_lSelectLineOfNumber(static_cast<stMenuListBoxObject *>(p_stObject), static_cast<int32_t>(p_stTeam->ulId));
}

void SetTeamListBox56(stMenuObject *p_stObject) {
  if (g_ucGameMode != 6) return;
  int32_t lNumber = 0;
  if (!fn_bCurrentLineKeyNumber(p_stObject, &lNumber)) return;
  const stRosterTeam *p_stTeam = fn_p_stFindRosterTeam(lNumber);
  // An unknown team number gives a null team, which gives a null driver, so the one test below
  // covers both. Unlike page 53, the first driver is taken without asking whether he is free or
  // chosen.
  stRosterDriver *p_stDriver = fn_p_stTeamDriver(p_stTeam, 0);
  if (p_stDriver == nullptr) return;
  // The slot of player index 0 is used whichever player the pages show.
  stGridSlot *p_stSlot = fn_p_stPlayerSlot(0);
  if (p_stSlot != nullptr) p_stSlot->p_stRosterDriver = p_stDriver;
  fn_vRefreshTeamList56();
}

void fn_vRefreshTeamList56() {
  if (g_p_stTeamList != nullptr) GetTeamListBox56(g_p_stTeamList);
}

void GetNameEditBox56(stMenuObject *p_stObject) {
  if (g_ucGameMode != 6 || !fn_bIsKind(p_stObject, eMenuKindEditBox)) return;
  stGridSlot *p_stSlot = fn_p_stPlayerSlot(0);
  if (p_stSlot == nullptr) return;
  char szName[sizeof p_stSlot->szName];
  // The precision stops the read at the field's last byte but one, so the copy ends in time even
  // if the stored name has no terminating zero.
  std::snprintf(szName, sizeof szName, "%.*s", static_cast<int>(sizeof szName - 1), p_stSlot->szName);
  Menu_fn_szSetObjectText(p_stObject, szName);
  auto *p_stEdit = static_cast<stMenuEditBoxObject *>(p_stObject);
  // The name goes to both the object's text and the edit buffer; SetNameEditBox56 reads it back
  // from the buffer. A name longer than the buffer is cut.
  std::snprintf(p_stEdit->szEditText, sizeof p_stEdit->szEditText, "%s", szName);
}

void SetNameEditBox56(stMenuObject *p_stObject) {
  if (g_ucGameMode != 6 || !fn_bIsKind(p_stObject, eMenuKindEditBox)) return;
  stGridSlot *p_stSlot = fn_p_stPlayerSlot(0);
  if (p_stSlot == nullptr) return;
  // What was typed is taken as it stands, so an empty box gives the slot an empty name. The driver
  // in the slot is not touched.
  const auto *p_stEdit = static_cast<const stMenuEditBoxObject *>(p_stObject);
  // At most 34 characters and the terminating zero: the slot's name field.
  std::snprintf(p_stSlot->szName, sizeof p_stSlot->szName, "%.*s", static_cast<int>(sizeof p_stSlot->szName - 1),
                p_stEdit->szEditText);
}
