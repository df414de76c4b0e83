// The circuit lists and the bend types.
#include "menus/game/menu_circuits.h"

#include <cstdint>
#include <cstring>

#include "menus/game/menu_options.h"
#include "menus/menu_functions.h"
#include "menus/menu_kinds.h"
#include "menus/menu_ops.h"
#include "menus/menu_remembered.h"
#include "race/race_circuits.h"
#include "race/race_state.h"

namespace {

// Keeps the race circuit list (g_a_p_stRaceCircuits and its count) and the bend type in step with
// the menu's radio buttons and list boxes. A list line is turned into a circuit by comparing its
// names with the circuit table, and what is chosen is stored as a pointer into that table.
// GetSelectedCircuitsListBox remembers the selection list; until it has run, removing and
// all-or-none do nothing, and adding changes the race list alone. fn_vBuildRaceCircuitList fits
// the race list to the game mode, so it has to run after the mode is stored.
stMenuObject *g_a_p_stBendButton[C_lNbBendTypes];
stMenuObject *g_p_stSelectionList;
// Kept apart from the selection list, so fn_vMarkSelectedCircuits can be called with an object
// that is no list box and still mark the last list it was given.
stMenuObject *g_p_stMarkList;

// Folds the letters a to z only, so accented characters must match byte for byte. A null text
// equals nothing, not even another null.
bool fn_bSameTextNoCase(const char *szA, const char *szB) {
  if (szA == nullptr || szB == nullptr) return false;
  for (;; ++szA, ++szB) {
    char cA = *szA, cB = *szB;
    if (cA >= 'a' && cA <= 'z') cA = static_cast<char>(cA - 'a' + 'A');
    if (cB >= 'a' && cB <= 'z') cB = static_cast<char>(cB - 'a' + 'A');
    if (cA != cB) return false;
    // Both characters are equal here, so one terminator means both texts ended together; "SPA"
    // against "SPA2" has already failed on the '\0' against '2'.
    if (cA == '\0') return true;
  }
}

// Compares with case, unlike the line matching. AllNoneCircuitsSelect is the one that asks; a line
// naming such a circuit can still add it through the other functions.
bool fn_bIsOffered(const stCircuitDesc &stCircuit) {
  return std::strcmp(stCircuit.szKeyName, C_szCircuitNotOffered) != 0;
}

// The global count is clamped to 0..C_lNbMaxCircuits before it bounds a walk of the table: a count
// of -1 makes the loops run zero times.
int32_t fn_lNbCircuits() {
  return g_lNbCircuits < 0 ? 0 : (g_lNbCircuits > C_lNbMaxCircuits ? C_lNbMaxCircuits : g_lNbCircuits);
}
int32_t fn_lNbRaceCircuits() {
  return g_lNbRaceCircuits < 0 ? 0 : (g_lNbRaceCircuits > C_lNbMaxCircuits ? C_lNbMaxCircuits : g_lNbRaceCircuits);
}

// In other modes GetCircuitListBox and SetCircuitListBox do nothing, so a longer race circuit list
// does not get its first entry overwritten.
bool fn_bModeChoosesOneCircuit() { return g_ucGameMode == 1 || g_ucGameMode == 2 || g_ucGameMode == 6; }

// The kind is tested before the cast, since another kind of object does not have the list box
// fields.
stMenuListBoxObject *fn_p_stList(stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindListBox) return nullptr;
  return static_cast<stMenuListBoxObject *>(p_stObject);
}

// Callers pass lCurrent straight in: -1, meaning no current line, gives null like an index past
// the end.
stMenuListLine *fn_p_stLine(const stMenuListBoxObject *p_stList, int32_t lLine) {
  if (p_stList == nullptr || p_stList->a_p_stLine == nullptr || lLine < 0 || lLine >= p_stList->lNbLines)
    return nullptr;
  return p_stList->a_p_stLine[lLine];
}

// Mend: the lines these functions make show the display name and carry the key name in
// their key string; a line names a circuit when its text or its key string is the
// circuit's key name, so lines showing a display name still find their circuit.
bool fn_bLineNamesCircuit(const stMenuListLine *p_stLine, const stCircuitDesc *p_stCircuit) {
  if (p_stLine == nullptr || p_stCircuit == nullptr) return false;
  return fn_bSameTextNoCase(p_stLine->szText, p_stCircuit->szKeyName) ||
         fn_bSameTextNoCase(p_stLine->szKey, p_stCircuit->szKeyName);
}

// The table circuit a line names: from the first circuit, or from the last.
stCircuitDesc *fn_p_stCircuitOfLine(const stMenuListLine *p_stLine, bool bFromLast) {
  const int32_t lNb = fn_lNbCircuits();
  for (int32_t k = 0; k < lNb; ++k) {
    // With 5 circuits and bFromLast set, k = 0, 1, 2 reads entries 4, 3, 2. The direction changes
    // the result only when a line matches more than one circuit.
    const int32_t i = bFromLast ? lNb - 1 - k : k;
    if (fn_bLineNamesCircuit(p_stLine, &g_a_stCircuitDesc[i])) return &g_a_stCircuitDesc[i];
  }
  return nullptr;
}

// Compares table addresses rather than names, so two table entries with the same name count as two
// circuits.
bool fn_bIsRaceCircuit(const stCircuitDesc *p_stCircuit) {
  for (int32_t i = 0; i < fn_lNbRaceCircuits(); ++i)
    if (g_a_p_stRaceCircuits[i] == p_stCircuit) return true;
  return false;
}

// Appends a circuit not yet in the race circuit list; false when it is or there is no room.
bool fn_bAppendRaceCircuit(stCircuitDesc *p_stCircuit) {
  if (p_stCircuit == nullptr || fn_bIsRaceCircuit(p_stCircuit)) return false;
  // A negative stored count reads as 0 here, so the circuit goes into entry 0 and the count
  // becomes 1.
  const int32_t lNb = fn_lNbRaceCircuits();
  if (lNb >= C_lNbMaxCircuits) return false;
  g_a_p_stRaceCircuits[lNb] = p_stCircuit;
  g_lNbRaceCircuits = lNb + 1;
  return true;
}

// A line for the circuit at the end of the list: its display name in capitals, its key name.
void fn_vAppendCircuitLine(stMenuListBoxObject *p_stList, const stCircuitDesc *p_stCircuit) {
  char szText[C_lCircuitTextSize];
  GMenu_fn_vToCapitals(szText, p_stCircuit->szName, sizeof szText);
  stMenuListLine *p_stLine = nullptr;
  // The key name travels in the line's key, which is how fn_bLineNamesCircuit finds the circuit
  // again although the text shows the display name.
  Menu_fn_p_stCreateListLine(&p_stLine, p_stList, p_stCircuit->szKeyName, szText, 0);
  if (p_stLine != nullptr) Menu_fn_vInsertListLine(p_stList, p_stLine, p_stList->lNbLines);
}

void fn_vEmptyList(stMenuListBoxObject *p_stList) {
  p_stList->lNbLines = 0;
  // Without this, an old index would point at an unrelated line as soon as new lines are appended.
  p_stList->lCurrent = -1;
}

void fn_vGetBendType(stMenuObject *p_stObject, int32_t lType) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindRadio) return;
  // fn_vRefreshBendTypeButtons works from these remembered pointers; an object of another kind is
  // not stored.
  Menu_fn_vRememberObject(&g_a_p_stBendButton[lType], p_stObject);
  GMenu_fn_vShowSelected(p_stObject, g_ucBendType == lType);
}

void fn_vSetBendType(stMenuObject *p_stObject, int32_t lType) {
  if (!GMenu_fn_bIsChosenRadio(p_stObject)) return;
  // Stored before the refresh, because the buttons show themselves by comparing their type with
  // g_ucBendType. The refresh covers the whole set, so the button of the former type goes off as
  // well.
  g_ucBendType = static_cast<uint8_t>(lType);
  fn_vRefreshBendTypeButtons();
}

void fn_vShowBendGroup(stMenuObject *p_stObject, int32_t lFirst) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindRadio) return;
  // A group is three types in a row: lFirst 3 covers 3, 4 and 5, so type 5 selects this group and
  // type 6 does not. Only the group holding the type touches the areas; the others must not undo
  // that.
  if (g_ucBendType >= lFirst && g_ucBendType < lFirst + 3) {
    GMenu_fn_vShowSelected(p_stObject, true);
    Menu_fn_vSetAreaActive(Menu_fn_p_stFindArea(10231), 1);
    Menu_fn_vSetAreaActive(Menu_fn_p_stFindArea(10234), 0);
    Menu_fn_vSetAreaActive(Menu_fn_p_stFindArea(10235), 0);
  } else {
    GMenu_fn_vShowSelected(p_stObject, false);
  }
}

} // namespace

// ---- bend types ----

#define GMENU_BEND(NAME, VALUE)                                                                                        \
  void GetBendType##NAME(stMenuObject *p_stObject) { fn_vGetBendType(p_stObject, VALUE); }                             \
  void SetBendType##NAME(stMenuObject *p_stObject) { fn_vSetBendType(p_stObject, VALUE); }
// Each line makes a Get and Set pair. The value is both the type stored in g_ucBendType and the
// index in g_a_p_stBendButton, so it must stay below C_lNbBendTypes: SetBendTypeHairpin stores 4
// and GetBendTypeHairpin remembers entry 4. Renumbering would also move types between the groups
// of three.
GMENU_BEND(Wide, 0)
GMENU_BEND(Parabolic, 1)
GMENU_BEND(FastTight, 2)
GMENU_BEND(Open, 3)
GMENU_BEND(Hairpin, 4)
GMENU_BEND(SlowTight, 5)
GMENU_BEND(DoubleEdge, 6)
GMENU_BEND(FastSlow, 7)
GMENU_BEND(Inans, 8)
#undef GMENU_BEND

void fn_vRefreshBendTypeButtons() {
  // Each type must appear once; one left out would leave its button showing the old choice.
  static const int32_t a_lOrder[C_lNbBendTypes] = {0, 3, 8, 6, 7, 4, 5, 2, 1};
  for (int32_t lType : a_lOrder) GMenu_fn_vRefreshObject(g_a_p_stBendButton[lType]);
}

void fn_vShowBendGroupA(stMenuObject *p_stObject) { fn_vShowBendGroup(p_stObject, 0); }
void fn_vShowBendGroupB(stMenuObject *p_stObject) { fn_vShowBendGroup(p_stObject, 3); }
void fn_vShowBendGroupC(stMenuObject *p_stObject) { fn_vShowBendGroup(p_stObject, 6); }

// ---- circuit lists ----

void GetCircuitListBox(stMenuObject *p_stObject) {
  stMenuListBoxObject *p_stList = fn_p_stList(p_stObject);
  if (p_stList == nullptr || !fn_bModeChoosesOneCircuit() || p_stList->a_p_stLine == nullptr) return;
  for (int32_t l = 0; l < p_stList->lNbLines; ++l) {
    const stMenuListLine *p_stLine = fn_p_stLine(p_stList, l);
    if (p_stLine == nullptr) continue;
    // Each line is set to 0 first and raised to 1 when it names a table circuit, so a line without
    // a circuit cannot be chosen.
    Menu_fn_vSetListLineState(p_stList, 0, l);
    if (fn_p_stCircuitOfLine(p_stLine, false) != nullptr) Menu_fn_vSetListLineState(p_stList, 1, l);
  }
  // Stays -1, no selection, when entry 0 of the race list is null or no line names it.
  int32_t lSelected = -1;
  for (int32_t l = 0; l < p_stList->lNbLines && lSelected < 0; ++l)
    if (g_a_p_stRaceCircuits[0] != nullptr && fn_bLineNamesCircuit(fn_p_stLine(p_stList, l), g_a_p_stRaceCircuits[0]))
      lSelected = l;
  Menu_fn_vSelectListLine(p_stList, lSelected);
}

void SetCircuitListBox(stMenuObject *p_stObject) {
  stMenuListBoxObject *p_stList = fn_p_stList(p_stObject);
  // An empty table stops here, since the fallback below would otherwise store a table entry that
  // holds no circuit.
  if (p_stList == nullptr || !fn_bModeChoosesOneCircuit() || fn_lNbCircuits() == 0) return;
  stCircuitDesc *p_stCircuit = fn_p_stCircuitOfLine(fn_p_stLine(p_stList, p_stList->lCurrent), false);
  g_a_p_stRaceCircuits[0] = p_stCircuit != nullptr ? p_stCircuit : &g_a_stCircuitDesc[0];
}

void GetSelectedCircuitsListBox(stMenuObject *p_stObject) {
  stMenuListBoxObject *p_stList = fn_p_stList(p_stObject);
  if (p_stList == nullptr) return;
  Menu_fn_vRememberObject(&g_p_stSelectionList, p_stObject);
  // Emptied before filling, because a second Get of the same page would otherwise double the
  // lines.
  fn_vEmptyList(p_stList);
  for (int32_t i = 0; i < fn_lNbRaceCircuits(); ++i)
    if (g_a_p_stRaceCircuits[i] != nullptr) fn_vAppendCircuitLine(p_stList, g_a_p_stRaceCircuits[i]);
}

void EveryCircuitListBox(stMenuObject *p_stObject) {
  stMenuListBoxObject *p_stList = fn_p_stList(p_stObject);
  if (p_stList == nullptr) return;
  stCircuitDesc *p_stCircuit = fn_p_stCircuitOfLine(fn_p_stLine(p_stList, p_stList->lCurrent), true);
  if (p_stCircuit == nullptr) return;
  // The selection list gains a line only when the race list took the circuit, which keeps the two
  // the same length. A duplicate adds nothing, yet the source line is still deselected below.
  if (fn_bAppendRaceCircuit(p_stCircuit)) {
    stMenuListBoxObject *p_stSelection = fn_p_stList(g_p_stSelectionList);
    if (p_stSelection != nullptr) fn_vAppendCircuitLine(p_stSelection, p_stCircuit);
  }
  Menu_fn_vSelectListLine(p_stList, -1);
}

void RemoveSelectedCircuitsListBox(stMenuObject *) {
  stMenuListBoxObject *p_stSelection = fn_p_stList(g_p_stSelectionList);
  if (p_stSelection == nullptr) return;
  const int32_t lLine = p_stSelection->lCurrent;
  const stMenuListLine *p_stLine = fn_p_stLine(p_stSelection, lLine);
  if (p_stLine == nullptr) return;
  const int32_t lNb = fn_lNbRaceCircuits();
  for (int32_t i = lNb - 1; i >= 0; --i) {
    if (!fn_bLineNamesCircuit(p_stLine, g_a_p_stRaceCircuits[i])) continue;
    // Closes the gap to keep the race order: with 4 circuits and i = 1, entries 2 and 3 move to 1
    // and 2, entry 3 becomes null and the count 3. The list line goes only after a match.
    for (int32_t j = i; j < lNb - 1; ++j) g_a_p_stRaceCircuits[j] = g_a_p_stRaceCircuits[j + 1];
    g_a_p_stRaceCircuits[lNb - 1] = nullptr;
    g_lNbRaceCircuits = lNb - 1;
    Menu_fn_lRemoveListLine(p_stSelection, lLine);
    return;
  }
}

void AllNoneCircuitsSelect(stMenuObject *) {
  stMenuListBoxObject *p_stSelection = fn_p_stList(g_p_stSelectionList);
  if (p_stSelection == nullptr) return;
  int32_t lNbOffered = 0;
  for (int32_t i = 0; i < fn_lNbCircuits(); ++i) lNbOffered += fn_bIsOffered(g_a_stCircuitDesc[i]) ? 1 : 0;
  // Must be taken before the list is emptied. With 12 circuits offered, 5 lines shown means all
  // are put in; 12 lines shown means the list is left empty.
  const bool bAll = lNbOffered > p_stSelection->lNbLines;
  fn_vEmptyList(p_stSelection);
  for (int32_t i = 0; i < C_lNbMaxCircuits; ++i) g_a_p_stRaceCircuits[i] = nullptr;
  g_lNbRaceCircuits = 0;
  if (!bAll) return;
  for (int32_t i = 0; i < fn_lNbCircuits(); ++i)
    if (fn_bIsOffered(g_a_stCircuitDesc[i]) && fn_bAppendRaceCircuit(&g_a_stCircuitDesc[i]))
      fn_vAppendCircuitLine(p_stSelection, &g_a_stCircuitDesc[i]);
}

void fn_vAddSelectedCircuit(stMenuObject *p_stObject) {
  stMenuListBoxObject *p_stList = fn_p_stList(p_stObject);
  if (p_stList == nullptr) return;
  const int32_t lLine = p_stList->lCurrent;
  stMenuListLine *p_stLine = fn_p_stLine(p_stList, lLine);
  stCircuitDesc *p_stCircuit = fn_p_stCircuitOfLine(p_stLine, false);
  if (p_stCircuit == nullptr) return;
  // The result is not needed: a circuit already in the race list still gets its line disabled.
  fn_bAppendRaceCircuit(p_stCircuit);
  Menu_fn_vSetListLineState(p_stList, 0, lLine);
  // The line cannot be null here, because a null line names no circuit and has returned above.
  p_stLine->bSelected = 0;
}

void fn_vMarkSelectedCircuits(stMenuObject *p_stObject) {
  if (fn_p_stList(p_stObject) != nullptr) Menu_fn_vRememberObject(&g_p_stMarkList, p_stObject);
  stMenuListBoxObject *p_stList = fn_p_stList(g_p_stMarkList);
  if (p_stList == nullptr) return;
  for (int32_t i = 0; i < fn_lNbRaceCircuits(); ++i) {
    const stCircuitDesc *p_stCircuit = g_a_p_stRaceCircuits[i];
    int32_t lFound = -1;
    for (int32_t l = 0; l < p_stList->lNbLines && lFound < 0 && p_stCircuit != nullptr; ++l) {
      const stMenuListLine *p_stLine = fn_p_stLine(p_stList, l);
      // Matches the display name against the line's text alone, so a list whose lines show key
      // names finds a circuit only where both names agree.
      if (p_stLine != nullptr && fn_bSameTextNoCase(p_stLine->szText, p_stCircuit->szName)) lFound = l;
    }
    if (lFound < 0) {
      p_stList->lCurrent = -1;
      return;
    }
    Menu_fn_vSetListLineState(p_stList, 0, lFound);
  }
}

void fn_vBuildRaceCircuitList(bool bRefill) {
  const int32_t lNbCircuits = fn_lNbCircuits();
  if (bRefill) {
    g_a_p_stRaceCircuits[0] = nullptr;
    // Mend: a list longer than the table is cut to the table's circuits.
    const int32_t lNb = fn_lNbRaceCircuits() < lNbCircuits ? fn_lNbRaceCircuits() : lNbCircuits;
    // With a count of 5 and a table of 12, circuits 0 to 4 are taken. The switch below still
    // applies, so a one-circuit mode then keeps only entry 0.
    for (int32_t i = 0; i < lNb; ++i) g_a_p_stRaceCircuits[i] = &g_a_stCircuitDesc[i];
    g_lNbRaceCircuits = lNb;
    g_ucBendType = 0;
  }
  switch (g_ucGameMode) {
  case 0:
  case 1:
  case 2:
  case 6:
  case 4:
    // A circuit chosen earlier stays in entry 0; the first table circuit is only the fallback.
    // Entries after it may keep old pointers, which is harmless as long as walks stop at the
    // count. Mode 4 also starts from one circuit and grows through the selection page.
    if (g_a_p_stRaceCircuits[0] == nullptr && lNbCircuits > 0) g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[0];
    // Mend: without any circuit in the table the list stays empty rather than holding a
    // missing circuit.
    g_lNbRaceCircuits = g_a_p_stRaceCircuits[0] != nullptr ? 1 : 0;
    break;
  case 3:
  case 5:
    for (int32_t i = 0; i < lNbCircuits; ++i) g_a_p_stRaceCircuits[i] = &g_a_stCircuitDesc[i];
    // Clears what a longer list left behind, so no entry past the count keeps an old circuit.
    for (int32_t i = lNbCircuits; i < C_lNbMaxCircuits; ++i) g_a_p_stRaceCircuits[i] = nullptr;
    g_lNbRaceCircuits = lNbCircuits;
    break;
  default: break;
  }
}
