// The custom championship's driver list.
#include "menus/game/menu_custom.h"

#include <cstdio>
#include <cstdlib>

#include "menus/game/menu_options.h"
#include "menus/game/menu_players.h"
#include "menus/menu_functions.h"
#include "menus/menu_kinds.h"
#include "menus/menu_remembered.h"
#include "race/competitor.h"
#include "race/race_state.h"
#include "race/roster.h"

namespace {

// Builds the custom championship's field from a source list of drivers and teams. A line's key
// gives a number, the number finds a roster entry, and the driver's number is appended to
// g_a_lCustomDrivers with g_lNbCompetitors as its length. The chosen list on screen is a second
// copy of those numbers, so adding and removing change both together. GetSelectedPilotsListBox
// must have remembered that list before lines can be added to it or removed from it.
stMenuObject *g_p_stChosenList; // the chosen-drivers list

// Null until the chosen list has been remembered, in which case drivers can still be chosen but
// get no line.
stMenuListBoxObject *fn_p_stChosenList() {
  return g_p_stChosenList != nullptr && g_p_stChosenList->eKind == eMenuKindListBox
             ? static_cast<stMenuListBoxObject *>(g_p_stChosenList)
             : nullptr;
}

// Mend: the competitor count is bounded by the 32 chosen entries.
int32_t fn_lNbChosen() {
  return g_lNbCompetitors < 0 ? 0
                              : (g_lNbCompetitors > C_lNbMaxChosenDrivers ? C_lNbMaxChosenDrivers : g_lNbCompetitors);
}

// Drivers are the same when their numbers are, whichever roster entry they came from.
bool fn_bAlreadyChosen(int32_t lNumber) {
  for (int32_t k = 0; k < fn_lNbChosen(); ++k)
    if (g_a_lCustomDrivers[k] == lNumber) return true;
  return false;
}

// The driver's number appended to the chosen drivers; false when he is chosen or 32 are.
bool fn_bAppendChosen(const stRosterDriver *p_stDriver) {
  if (p_stDriver == nullptr) return false;
  const int32_t lNumber = static_cast<int32_t>(p_stDriver->ulId);
  if (fn_bAlreadyChosen(lNumber) || fn_lNbChosen() >= C_lNbMaxChosenDrivers) return false;
  // The number is written at the old count before the count grows: with 3 chosen, it goes into
  // entry 3 and the count becomes 4.
  g_a_lCustomDrivers[fn_lNbChosen()] = lNumber;
  g_lNbCompetitors = fn_lNbChosen() + 1;
  return true;
}

// A line for the chosen list: key the number, text the names in capitals.
void fn_vAppendChosenLine(stMenuListBoxObject *p_stList, int32_t lNumber, const stRosterDriver *p_stDriver) {
  if (p_stList == nullptr) return;
  char szKey[16], szNames[80], szText[80];
  // Chosen keys are the bare number, while source keys have a letter in front: driver 12 is "12"
  // here and "P12" there. The two need different parsing. 16 characters hold any 32-bit number
  // with its sign.
  std::snprintf(szKey, sizeof szKey, "%ld", static_cast<long>(lNumber));
  // A number without a roster driver still gets a line, with empty text but a valid key, so it can
  // be removed.
  if (p_stDriver != nullptr)
    std::snprintf(szNames, sizeof szNames, "%s %s", p_stDriver->szFirstName, p_stDriver->szName);
  else szNames[0] = '\0';
  GMenu_fn_vToCapitals(szText, szNames, static_cast<int32_t>(sizeof szText));
  stMenuListLine *p_stLine = nullptr;
  Menu_fn_p_stCreateListLine(&p_stLine, p_stList, szKey, szText, 0);
  if (p_stLine != nullptr) Menu_fn_vInsertListLine(p_stList, p_stLine, p_stList->lNbLines);
}

// Bounds the stored count to the roster array, so a search with a negative count finds nothing.
int32_t fn_lRosterDriverCount() {
  return g_lNbRosterDrivers < 0
             ? 0
             : (g_lNbRosterDrivers > NB_MAX_ROSTER_DRIVERS ? NB_MAX_ROSTER_DRIVERS : g_lNbRosterDrivers);
}
int32_t fn_lRosterTeamCount() {
  return g_lNbRosterTeams < 0 ? 0 : (g_lNbRosterTeams > NB_MAX_ROSTER_TEAMS ? NB_MAX_ROSTER_TEAMS : g_lNbRosterTeams);
}

// The roster driver or team with that number, searched from the last to the first.
const stRosterDriver *fn_p_stFindDriverFromLast(int32_t lNumber) {
  // The search direction matters only when two entries share a number; then the later one wins
  // here and the earlier one in fn_p_stFindDriverFromFirst.
  for (int32_t i = fn_lRosterDriverCount() - 1; i >= 0; --i)
    if (static_cast<int32_t>(g_a_stRosterDrivers[i].ulId) == lNumber) return &g_a_stRosterDrivers[i];
  return nullptr;
}
const stRosterDriver *fn_p_stFindDriverFromFirst(int32_t lNumber) {
  for (int32_t i = 0; i < fn_lRosterDriverCount(); ++i)
    if (static_cast<int32_t>(g_a_stRosterDrivers[i].ulId) == lNumber) return &g_a_stRosterDrivers[i];
  return nullptr;
}
const stRosterTeam *fn_p_stFindTeamFromLast(int32_t lNumber) {
  for (int32_t i = fn_lRosterTeamCount() - 1; i >= 0; --i)
    if (static_cast<int32_t>(g_a_stRosterTeams[i].ulId) == lNumber) return &g_a_stRosterTeams[i];
  return nullptr;
}

// Skips the letter: "P12" and "T12" both give 12. The key must hold at least its letter, and a
// letter without digits gives 0.
int32_t fn_lKeyNumber(const char *szKey) { return static_cast<int32_t>(std::strtol(szKey + 1, nullptr, 10)); }

} // namespace

void fn_vAddChosenPilot(const stRosterDriver *p_stDriver) {
  // A null driver, one already chosen or a full list stops here, so no line appears without a
  // stored number.
  if (!fn_bAppendChosen(p_stDriver)) return;
  fn_vAppendChosenLine(fn_p_stChosenList(), static_cast<int32_t>(p_stDriver->ulId), p_stDriver);
}

void GetSelectedPilotsListBox(stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindListBox) return;
  Menu_fn_vRememberObject(&g_p_stChosenList, p_stObject);
  for (int32_t k = 0; k < fn_lNbChosen(); ++k)
    fn_vAppendChosenLine(static_cast<stMenuListBoxObject *>(p_stObject), g_a_lCustomDrivers[k],
                         fn_p_stFindDriverFromFirst(g_a_lCustomDrivers[k]));
}

void AddPilotIntoPersoListBox(stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindListBox) return;
  auto *p_stList = static_cast<stMenuListBoxObject *>(p_stObject);
  // Also covers an empty list and the -1 of no current line before the array is read.
  if (p_stList->lCurrent < 0 || p_stList->lCurrent >= p_stList->lNbLines) return;
  const stMenuListLine *p_stLine = p_stList->a_p_stLine[p_stList->lCurrent];
  if (p_stLine == nullptr) return;
  if (p_stLine->szKey[0] == 'P') {
    fn_vAddChosenPilot(fn_p_stFindDriverFromLast(fn_lKeyNumber(p_stLine->szKey)));
  } else {
    const stRosterTeam *p_stTeam = fn_p_stFindTeamFromLast(fn_lKeyNumber(p_stLine->szKey));
    if (p_stTeam == nullptr) return;
    // Each driver is taken or refused on his own: with 31 already chosen, the first new one gets
    // in and the next is refused. A null driver is skipped by the append.
    for (int32_t d = 0; d < NB_MAX_TEAM_DRIVERS; ++d) fn_vAddChosenPilot(fn_p_stTeamDriver(p_stTeam, d));
  }
  Menu_fn_vSelectListLine(p_stList, -1);
}

void RemoveSelectedPilotListBox(stMenuObject *) {
  stMenuListBoxObject *p_stList = fn_p_stChosenList();
  if (p_stList == nullptr || p_stList->lCurrent < 0 || p_stList->lCurrent >= p_stList->lNbLines) return;
  const stMenuListLine *p_stLine = p_stList->a_p_stLine[p_stList->lCurrent];
  if (p_stLine == nullptr) return;
  // Read from the first character, because chosen keys carry no letter; fn_lKeyNumber would drop a
  // digit.
  const int32_t lNumber = static_cast<int32_t>(std::strtol(p_stLine->szKey, nullptr, 10));
  const int32_t n = fn_lNbChosen();
  for (int32_t k = n - 1; k >= 0; --k) {
    if (g_a_lCustomDrivers[k] != lNumber) continue;
    // Keeps the order of the others: removing 12 from 7, 12, 9 leaves 7, 9, -1 and a count of 2.
    for (int32_t j = k; j + 1 < n; ++j) g_a_lCustomDrivers[j] = g_a_lCustomDrivers[j + 1];
    g_a_lCustomDrivers[n - 1] = -1; // the list of chosen drivers ends at -1
    g_lNbCompetitors = n - 1;
    // Done only once the number was found, so the list on screen and the stored numbers lose the
    // same driver.
    Menu_fn_lRemoveListLine(p_stList, p_stList->lCurrent);
    return;
  }
}

// ---- operations no page reaches ----

void fn_vAddListLineToChosen(const stMenuListLine *p_stLine) {
  if (p_stLine == nullptr) return;
  if (p_stLine->szKey[0] == 'P') {
    fn_bAppendChosen(fn_p_stFindDriverFromLast(fn_lKeyNumber(p_stLine->szKey)));
  } else {
    const stRosterTeam *p_stTeam = fn_p_stFindTeamFromLast(fn_lKeyNumber(p_stLine->szKey));
    // An unknown team adds nobody, but the page is still refreshed below.
    for (int32_t d = 0; p_stTeam != nullptr && d < NB_MAX_TEAM_DRIVERS; ++d)
      fn_bAppendChosen(fn_p_stTeamDriver(p_stTeam, d));
  }
  fn_vRefreshChosenPilotPage();
}

void fn_vRefreshChosenPilotPage() {
  stMenuListBoxObject *p_stSource = fn_p_stRememberedTeamList();
  // The source list is marked only if a team list has been remembered; the chosen list is handled
  // independently of it.
  if (p_stSource != nullptr) fn_vMarkChosenPilotLines(p_stSource);
  if (g_p_stChosenList != nullptr) GetSelectedPilotsListBox(g_p_stChosenList);
}

void fn_vMarkChosenPilotLines(stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindListBox) return;
  fn_vRememberTeamList(p_stObject);
  auto *p_stList = static_cast<stMenuListBoxObject *>(p_stObject);
  for (int32_t k = 0; k < fn_lNbChosen(); ++k) {
    int32_t lLine = -1;
    for (int32_t i = 0; i < p_stList->lNbLines && lLine < 0; ++i) {
      const stMenuListLine *p_stLine = p_stList->a_p_stLine[i];
      // The letter is tested as well as the number, since a team and a driver may share one: "T5"
      // must not count as driver 5.
      if (p_stLine != nullptr && p_stLine->szKey[0] == 'P' && fn_lKeyNumber(p_stLine->szKey) == g_a_lCustomDrivers[k])
        lLine = i;
    }
    if (lLine < 0) {
      Menu_fn_vSelectListLine(p_stList, -1);
      // Leaves the whole function, so after a driver without a line the team lines below are not
      // looked at.
      return;
    }
    Menu_fn_vSetListLineState(p_stList, 0, lLine);
  }
  for (int32_t i = 0; i < p_stList->lNbLines; ++i) {
    const stMenuListLine *p_stLine = p_stList->a_p_stLine[i];
    if (p_stLine == nullptr || p_stLine->szKey[0] != 'T') continue;
    const stRosterTeam *p_stTeam = fn_p_stFindTeamFromLast(fn_lKeyNumber(p_stLine->szKey));
    if (p_stTeam == nullptr) continue;
    const stRosterDriver *p_stD1 = fn_p_stTeamDriver(p_stTeam, 0), *p_stD2 = fn_p_stTeamDriver(p_stTeam, 1);
    // One chosen driver is not enough, because the line can still add the other. A team lacking
    // driver 0 or 1 is passed over.
    if (p_stD1 != nullptr && p_stD2 != nullptr && fn_bAlreadyChosen(static_cast<int32_t>(p_stD1->ulId)) &&
        fn_bAlreadyChosen(static_cast<int32_t>(p_stD2->ulId)))
      Menu_fn_vSetListLineState(p_stList, 0, i);
  }
}

void fn_vSelectTeamInstance(stMenuObject *p_stObject, const stRosterTeam *p_stTeam) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindInstStObject || p_stTeam == nullptr) return;
  auto *p_st = static_cast<stMenuInstanceObject *>(p_stObject);
  for (int32_t i = 0; i < p_st->lNbInstances; ++i) {
    const stMenuInstance *p_stInstance = p_st->a_p_stInstance[i];
    // The instance's name is read as a decimal number, so "7" and "07" both fit team 7. The first
    // match wins; with none the current instance stays.
    if (p_stInstance != nullptr &&
        std::strtol(p_stInstance->szName, nullptr, 10) == static_cast<long>(p_stTeam->ulId)) {
      Menu_fn_vSelectListLine(p_st, i);
      return;
    }
  }
}
