// The fuel and pit-stop page.
#include "menus/game/menu_pits.h"

#include "menus/game/menu_options.h"
#include "menus/game/menu_records.h"
#include "menus/menu_functions.h"
#include "menus/menu_kinds.h"
#include "menus/menu_remembered.h"
#include "race/game_state.h"
#include "race/player_setups.h"
#include "sim/setup.h"

namespace {

// Shows and edits the starting fuel and the planned stops of the player whose settings the pages
// show. The Gets store their object in the pointers below and display the current record; the Sets
// write the record and then call fn_vRefreshPitPage, which runs the Gets of the remembered objects
// again. That round trip is needed because one change moves other objects' bounds and values.
// g_lEditedSetup chooses which fuel is edited and whether the stop count, laps and amounts are
// shown or left empty.
stMenuObject *g_p_stFuelSlider, *g_p_stFuelText, *g_p_stFuelGauge, *g_p_stFuelAverage, *g_p_stNbStops;
stMenuObject *g_a_p_stStopLap[C_lNbPitStopsMax], *g_a_p_stStopAmount[C_lNbPitStopsMax];
stMenuObject *g_aa_p_stStopStatus[C_lNbPitStopsMax][4];

bool fn_bRaceSetupEdited() { return g_lEditedSetup == 1; }

// Mend: an edited set-up other than 0 or 1 edits the race set-up's page rather than
// reading beyond the two set-ups the pages edit.
stSetupPage &fn_stEditedPage() { return g_aa_stSetupPages[GMenu_fn_lShownPlayer()][g_lEditedSetup == 0 ? 0 : 1]; }
// Returns a reference into the set-up record, so GetFuel0 can bound the stored fuel and SetFuel0
// can write it directly.
tdrReal &fn_rFuel() { return fn_stEditedPage().rFuel; }

stPitPlan &fn_stPlan() { return g_a_stPlayerTireSets[GMenu_fn_lShownPlayer()].stPitPlan_; }

// Mend: a stop count outside 0..4 counts as the nearest of them, so no stop is read
// beyond the plan's four.
int32_t fn_lNbStops() {
  const int32_t n = fn_stPlan().lNbStops;
  return n < 0 ? 0 : (n > C_lNbPitStopsMax ? C_lNbPitStopsMax : n);
}

// The laps left after the last stop.
int32_t fn_lLapsAfterLastStop() {
  const int32_t n = fn_lNbStops();
  // Laps count from 0, so -1 for no stop leaves the whole race: 50 laps give 50 - (-1) - 1 = 50,
  // while a last stop on lap 30 leaves 19.
  const int32_t lLast = n > 0 ? fn_stPlan().a_lLap[n - 1] : -1;
  return g_lNbLaps - lLast - 1;
}

template <class T> bool fn_bIsKind(const stMenuObject *p_stObject, T eKind) {
  return p_stObject != nullptr && p_stObject->eKind == eKind;
}

void fn_vGetStopLap(stMenuObject *p_stObject, int32_t i) {
  if (!fn_bIsKind(p_stObject, eMenuKindStValue)) return;
  Menu_fn_vRememberObject(&g_a_p_stStopLap[i], p_stObject);
  const stPitPlan &stPlan = fn_stPlan();
  const int32_t n = fn_lNbStops();
  // A stop may move only between its planned neighbours, both included: with stops on laps 10, 20
  // and 30 the second gets 10..30. The last planned stop may go up to the race's last lap, because
  // the entries after it are not planned.
  const float fMax = static_cast<float>(i + 1 < n ? stPlan.a_lLap[i + 1] : g_lNbLaps - 1);
  const float fMin = static_cast<float>(i > 0 ? stPlan.a_lLap[i - 1] : 0);
  if (fn_bRaceSetupEdited() && i < n) GMenu_fn_vShowValue(p_stObject, static_cast<float>(stPlan.a_lLap[i]));
  else GMenu_fn_vShowEmptyValue(p_stObject);
  GMenu_fn_vSetValueBounds(p_stObject, fMin, fMax);
}

void fn_vGetStopAmount(stMenuObject *p_stObject, int32_t i) {
  if (!fn_bIsKind(p_stObject, eMenuKindStValue)) return;
  Menu_fn_vRememberObject(&g_a_p_stStopAmount[i], p_stObject);
  if (fn_bRaceSetupEdited() && i < fn_lNbStops())
    GMenu_fn_vShowValue(p_stObject, static_cast<float>(fn_stPlan().a_rAmount[i]));
  else GMenu_fn_vShowEmptyValue(p_stObject);
  // The amount is shown and read back as the raw 16.16 number, the same unit as these bounds, so
  // nothing is shifted here as it is in GetValueFuel.
  GMenu_fn_vSetValueBounds(p_stObject, static_cast<float>(C_rMenuFuelMin), static_cast<float>(C_rMenuFuelMax));
}

void fn_vSetStopLap(stMenuObject *p_stObject, int32_t i) {
  if (!GMenu_fn_bReadValue(p_stObject, &fn_stPlan().a_lLap[i])) return;
  // The moved lap is a bound of the stops beside it and decides how many more stops fit, so the
  // whole page is shown again.
  fn_vRefreshPitPage();
}

void fn_vSetStopAmount(stMenuObject *p_stObject, int32_t i) {
  if (!GMenu_fn_bReadValue(p_stObject, &fn_stPlan().a_rAmount[i])) return;
  fn_vRefreshPitPage();
}

void fn_vGetStopStatus(stMenuObject *p_stObject, int32_t i, int32_t lItem) {
  if (p_stObject == nullptr) return;
  Menu_fn_vRememberObject(&g_aa_p_stStopStatus[i][lItem], p_stObject);
  GMenu_fn_vShowSelectable(p_stObject, i + 1 <= fn_lNbStops());
}

} // namespace

int32_t fn_lMaxPitStops() {
  const int32_t n = fn_lNbStops();
  const int32_t lLeft = fn_lLapsAfterLastStop();
  // The plan's size and the laps left both limit the count: 2 stops with 1 lap left allow 3, and
  // with 19 laps left they allow 4.
  return lLeft > C_lNbPitStopsMax - n ? C_lNbPitStopsMax : n + lLeft;
}

void fn_vRefreshPitPage() {
  // The slider comes first because its Get bounds the stored fuel, which the text and the gauge
  // then read. Objects not remembered yet are null and are skipped.
  for (stMenuObject *p_st : {g_p_stFuelSlider, g_p_stFuelText, g_p_stFuelGauge, g_p_stFuelAverage, g_p_stNbStops})
    GMenu_fn_vRefreshObject(p_st);
  for (stMenuObject *p_st : g_a_p_stStopLap) GMenu_fn_vRefreshObject(p_st);
  for (stMenuObject *p_st : g_a_p_stStopAmount) GMenu_fn_vRefreshObject(p_st);
  for (auto &a_p_stItems : g_aa_p_stStopStatus)
    for (stMenuObject *p_st : a_p_stItems) GMenu_fn_vRefreshObject(p_st);
}

// ---- fuel ----

void GetFuel0(stMenuObject *p_stObject) {
  if (!fn_bIsKind(p_stObject, eMenuKindSlider)) return;
  Menu_fn_vRememberObject(&g_p_stFuelSlider, p_stObject);
  tdrReal &rFuel = fn_rFuel();
  // The bounded fuel is written back to the set-up, not merely shown: a stored 3 litres becomes 5.
  rFuel = rFuel < C_rMenuFuelMin ? C_rMenuFuelMin : (rFuel > C_rMenuFuelMax ? C_rMenuFuelMax : rFuel);
  GMenu_fn_vShowOnSlider(p_stObject, rFuel, static_cast<float>(C_rMenuFuelMin), static_cast<float>(C_rMenuFuelMax));
}

void SetFuel0(stMenuObject *p_stObject) {
  if (!GMenu_fn_bReadSlider(p_stObject, &fn_rFuel(), static_cast<float>(C_rMenuFuelMin),
                            static_cast<float>(C_rMenuFuelMax)))
    return;
  fn_vRefreshPitPage();
}

void GetValueFuel(stMenuObject *p_stObject) {
  if (!fn_bIsKind(p_stObject, eMenuKindStValue)) return;
  Menu_fn_vRememberObject(&g_p_stFuelText, p_stObject);
  // The shift drops the fraction, so 45.75 litres shows as 45.
  GMenu_fn_vShowValue(p_stObject, static_cast<float>(fn_rFuel() >> 16));
}

void GetFuelBarGraph(stMenuObject *p_stObject) {
  if (!fn_bIsKind(p_stObject, eMenuKindStValue)) return;
  Menu_fn_vRememberObject(&g_p_stFuelGauge, p_stObject);
  // The gauge's fraction of 5..120 litres, in the value's lower bound.
  constexpr float C_fPerFuelUnit = static_cast<float>(1.0 / (115.0 * 65536.0));
  // Worked example: 62.5 litres is 4096000, less 327680 is 3768320, and divided by 7536640 gives
  // 0.5. The result stays within 0..1 while the fuel is within its bounds.
  static_cast<stMenuStaticValueObject *>(p_stObject)->fMin =
      static_cast<float>(fn_rFuel() - C_rMenuFuelMin) * C_fPerFuelUnit;
}

void GetFuelAverage(stMenuObject *p_stObject) {
  if (!fn_bIsKind(p_stObject, eMenuKindStValue)) return;
  Menu_fn_vRememberObject(&g_p_stFuelAverage, p_stObject);
  GMenu_fn_vShowValue(p_stObject, static_cast<float>(fn_stPlan().rAverageUse >> 16));
}

// ---- number of stops ----

void GetNbPitStops(stMenuObject *p_stObject) {
  if (!fn_bIsKind(p_stObject, eMenuKindStValue)) return;
  Menu_fn_vRememberObject(&g_p_stNbStops, p_stObject);
  if (fn_bRaceSetupEdited()) GMenu_fn_vShowValue(p_stObject, static_cast<float>(fn_lNbStops()));
  else GMenu_fn_vShowEmptyValue(p_stObject);
  GMenu_fn_vSetValueBounds(p_stObject, 0.0f, static_cast<float>(fn_lMaxPitStops()));
}

void SetNbPitStops(stMenuObject *p_stObject) {
  int32_t m = 0;
  if (!fn_bIsKind(p_stObject, eMenuKindStValue)) return;
  // A count that is refused leaves the plan alone, but the refresh at the end still runs and puts
  // the planned count back on the object.
  if (fn_bRaceSetupEdited() && GMenu_fn_bReadValue(p_stObject, &m) && m >= 0 && m <= C_lNbPitStopsMax) {
    stPitPlan &stPlan = fn_stPlan();
    const int32_t n = fn_lNbStops();
    // Taken before the plan is written, because it is worked out from the stop count and laps that
    // the loops below change.
    const int32_t lLeft = fn_lLapsAfterLastStop();
    if (m > n) {
      // Mend: with a last stop on or after the race's last lap no stop is added, and the
      // count never falls below the stops planned.
      if (lLeft < m - n) m = n + (lLeft > 0 ? lLeft : 0);
      // When the limit above has brought the new count back to the old one, this loop does nothing
      // and the count is stored unchanged.
      for (int32_t i = n; i < m; ++i) {
        stPlan.a_rAmount[i] = C_rPitStopFuel;
        stPlan.a_lLap[i] = (i - n + 1) * lLeft / (m - n + 1);
      }
    } else {
      // Dropped stops are cleared, so going from 4 to 2 zeroes entries 2 and 3; an unchanged count
      // clears nothing.
      for (int32_t i = m; i < n; ++i) {
        stPlan.a_rAmount[i] = 0;
        stPlan.a_lLap[i] = 0;
      }
    }
    stPlan.lNbStops = m;
  }
  fn_vRefreshPitPage();
}

// ---- the stops ----

#define GMENU_STOP(N, I)                                                                                               \
  void GetPitStop##N##Lap(stMenuObject *p_stObject) { fn_vGetStopLap(p_stObject, I); }                                 \
  void SetPitStop##N##Lap(stMenuObject *p_stObject) { fn_vSetStopLap(p_stObject, I); }                                 \
  void GetPitStop##N##Amount(stMenuObject *p_stObject) { fn_vGetStopAmount(p_stObject, I); }                           \
  void SetPitStop##N##Amount(stMenuObject *p_stObject) { fn_vSetStopAmount(p_stObject, I); }                           \
  void GetPitStop##N##Status1(stMenuObject *p_stObject) { fn_vGetStopStatus(p_stObject, I, 0); }                       \
  void GetPitStop##N##Status2(stMenuObject *p_stObject) { fn_vGetStopStatus(p_stObject, I, 1); }                       \
  void GetPitStop##N##Status3(stMenuObject *p_stObject) { fn_vGetStopStatus(p_stObject, I, 2); }                       \
  void GetPitStop##N##Status4(stMenuObject *p_stObject) { fn_vGetStopStatus(p_stObject, I, 3); }
// The first argument is the number in the function names, the second the index in the plan, one
// lower. A mismatched pair would show and edit another stop.
GMENU_STOP(1, 0)
GMENU_STOP(2, 1)
GMENU_STOP(3, 2)
GMENU_STOP(4, 3)
#undef GMENU_STOP

// ---- page controls ----

void SetRace70(stMenuObject *p_stObject) {
  // The call returns false for a button that is not the chosen one, so the page is refreshed only
  // when the edited set-up was written.
  if (GMenu_fn_bSetRadioLong(p_stObject, &g_lEditedSetup, 1)) fn_vRefreshPitPage();
}
void SetBeforeRace70(stMenuObject *p_stObject) {
  if (GMenu_fn_bSetRadioLong(p_stObject, &g_lEditedSetup, 0)) fn_vRefreshPitPage();
}
// Copies the fuel alone: the pit plan exists once per player, not once per set-up. The page is not
// refreshed here.
void SetCopyBeforeRaceRace70(stMenuObject *) {
  auto &a_stPages = g_aa_stSetupPages[GMenu_fn_lShownPlayer()];
  a_stPages[1].rFuel = a_stPages[0].rFuel;
}
void SetCopyRaceBeforeRace70(stMenuObject *) {
  auto &a_stPages = g_aa_stSetupPages[GMenu_fn_lShownPlayer()];
  a_stPages[0].rFuel = a_stPages[1].rFuel;
}
void SetDefault70(stMenuObject *) {}
