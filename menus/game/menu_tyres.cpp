// The tyre page.
#include "menus/game/menu_tyres.h"

#include "menus/game/menu_options.h"
#include "menus/game/menu_records.h"
#include "menus/menu_functions.h"
#include "menus/menu_kinds.h"
#include "menus/menu_ops.h"
#include "menus/menu_remembered.h"
#include "race/player_setups.h"
#include "race/race_options.h"
#include "sim/setup.h"

namespace {

// Objects of the page, null until their Get function has run with an object; fn_vRefreshTirePage63
// skips the null ones. New sets have five entries because the wet set comes last, while used sets
// exist for the four dry types.
stMenuObject *g_a_p_stNewSet[5], *g_a_p_stUsedSet[4], *g_p_stNbNew, *g_a_p_stNbUsed[4], *g_p_stType, *g_p_stLaps;
stMenuObject *g_aa_p_stTemperature[4][3]; // front left, front right, rear left, rear right; left, middle, right
// The first array is indexed by tyre type, the second by wheel in the page's order.
stMenuObject *g_a_p_stUsedWear[4], *g_a_p_stWheelWear[4];

// The pages' wheels (front left, front right, rear left, rear right) in the sets' order.
constexpr int32_t C_a_lSetWheel[4] = {2, 0, 3, 1};
// The zones (left, middle, right) in the sets' order (right, middle, left).
constexpr int32_t C_a_lSetZone[3] = {2, 1, 0};

// This option changes the whole scheme. With the limit on, set-ups point at sets in a counted list
// and may share one. With it off, a new dry set or a copied choice is written into the set that
// the set-up already has.
bool fn_bLimitOn() { return g_stRaceOptions.lTyreLimit == 1; }
// Looked up on each call, so the page follows the shown player.
stPlayerTireSets &fn_stSets() { return g_a_stPlayerTireSets[GMenu_fn_lShownPlayer()]; }

// Mend: an edited set-up other than 0 or 1 is the race set-up rather than a record
// beyond the two the page edits.
int32_t fn_lEdited() { return g_lEditedSetup == 0 ? 0 : 1; }
// Despite its name, lTireType is used here as an index into the player's tyre sets, with -1 for
// none. The compound is the ucType of the set it points to. A reference is returned, so assigning
// to it changes the set-up page.
int32_t &fn_lIndexOf(int32_t lSetup) {
  return g_aa_stSetupPages[GMenu_fn_lShownPlayer()][lSetup == 0 ? 0 : 1].lTireType;
}

// Mend: a dry-set count outside 0..7 counts as the nearest of them.
int32_t fn_lNbDry() {
  const int32_t n = fn_stSets().lNbDrySets;
  return n < 0 ? 0 : (n > C_lNbMaxDrySets ? C_lNbMaxDrySets : n);
}

// Mend: a fitted index outside the eight sets is no set, so nothing reads beyond them.
bool fn_bIsSetIndex(int32_t l) { return l >= 0 && l < C_lNbTireSets; }

// The set fitted with the edited set-up; null while it has none.
stTireSet *fn_p_stFitted() {
  // The pointer names a slot and not a particular set: after fn_vReleaseNewTireSet has closed a
  // gap, the same slot may hold another set. Fetch it again after such a call.
  const int32_t l = fn_lIndexOf(fn_lEdited());
  return fn_bIsSetIndex(l) ? &fn_stSets().a_stSets[l] : nullptr;
}

// Covers null as well, so the Get functions below can cast or draw once it has passed.
bool fn_bIsKind(const stMenuObject *p_stObject, uint8_t ucKind) {
  return p_stObject != nullptr && p_stObject->eKind == ucKind;
}

void fn_vGetNewSet(stMenuObject *p_stObject, int32_t lType) {
  if (!fn_bIsKind(p_stObject, eMenuKindAction)) return;
  Menu_fn_vRememberObject(&g_a_p_stNewSet[lType], p_stObject);
  // Without the limit new sets never run out. The limit is tested first because
  // fn_lGetNbNewTireSetsLeft answers -1 when it is off, which would otherwise count as none left.
  GMenu_fn_vShowSelectable(p_stObject, !(fn_bLimitOn() && fn_lGetNbNewTireSetsLeft() <= 0));
}

void fn_vGetUsedSet(stMenuObject *p_stObject, int32_t lType) {
  if (!fn_bIsKind(p_stObject, eMenuKindAction)) return;
  Menu_fn_vRememberObject(&g_a_p_stUsedSet[lType], p_stObject);
  // Used sets can be chosen only under the limit, and only while the list holds one that
  // fn_bIsCandidate accepts.
  GMenu_fn_vShowSelectable(p_stObject, fn_bLimitOn() && fn_lCountUsedTireSets(lType) != 0);
}

void fn_vGetNbUsed(stMenuObject *p_stObject, int32_t lType) {
  if (!fn_bIsKind(p_stObject, eMenuKindStValue)) return;
  Menu_fn_vRememberObject(&g_a_p_stNbUsed[lType], p_stObject);
  // The page counts tyres and not sets, so 3 sets show as 12.
  GMenu_fn_vShowValue(p_stObject, 4.0f * static_cast<float>(fn_lCountUsedTireSets(lType)));
}

void fn_vGetTemperature(stMenuObject *p_stObject, int32_t lWheel, int32_t lZone) {
  if (!fn_bIsKind(p_stObject, eMenuKindStValue)) return;
  Menu_fn_vRememberObject(&g_aa_p_stTemperature[lWheel][lZone], p_stObject);
  const stTireSet *p_stSet = fn_p_stFitted();
  // With no set fitted the object keeps what it showed before.
  if (p_stSet == nullptr) return;
  // Wheel and zone are in the page's order and are translated here. The left zone of the front
  // left wheel, 0 and 0, is read from wheel 2, zone 2 of the set.
  const tdrReal r = p_stSet->a_stWheel[C_a_lSetWheel[lWheel]].a_rTemperature[C_a_lSetZone[lZone]];
  // Drops the 16 fraction bits: 5570560 shows as 85.
  GMenu_fn_vShowValue(p_stObject, static_cast<float>(r >> 16));
}

void fn_vGetUsedWear(stMenuObject *p_stObject, int32_t lType) {
  if (!fn_bIsKind(p_stObject, eMenuKindStObject)) return;
  Menu_fn_vRememberObject(&g_a_p_stUsedWear[lType], p_stObject);
  // Shows the least worn set of the type, the one fn_vTakeUsedTireSet would fit.
  Menu_fn_vSetObjectReveal(p_stObject, fn_fUsedSetGauge(lType));
}

void fn_vGetWheelWear(stMenuObject *p_stObject, int32_t lWheel) {
  if (!fn_bIsKind(p_stObject, eMenuKindStObject)) return;
  Menu_fn_vRememberObject(&g_a_p_stWheelWear[lWheel], p_stObject);
  float fFraction = 0;
  // Without a fitted set fn_bWheelGauge gives false and the gauge is left as it was.
  if (fn_bWheelGauge(lWheel, &fFraction)) Menu_fn_vSetObjectReveal(p_stObject, fFraction);
}

// Taking a set can change the counts, the gauges and which buttons can be chosen, so the whole
// page is drawn again.
void fn_vSetNewSet(int32_t lType) {
  fn_vTakeNewTireSet(lType);
  fn_vRefreshTirePage63();
}
void fn_vSetUsedSet(int32_t lType) {
  fn_vTakeUsedTireSet(lType);
  fn_vRefreshTirePage63();
}

// The tyre choice of set-up lFrom given to set-up lTo.
void fn_vCopyChoice(int32_t lFrom, int32_t lTo) {
  if (fn_bLimitOn()) {
    // An unused set of the target goes back first. That can move the later sets down and correct
    // the source's index, so the source is read afterwards. With the target on new set 2 and the
    // source on 5, the source becomes 4 and the target gets 4.
    fn_vReleaseNewTireSet(lTo, true);
    fn_lIndexOf(lTo) = fn_lIndexOf(lFrom);
  } else {
    // Without the limit each set-up keeps its own slot and the contents are copied;
    // fn_vCopyTireSet takes the destination first.
    fn_vCopyTireSet(fn_lIndexOf(lTo), fn_lIndexOf(lFrom));
  }
  fn_vRefreshTirePage63();
}

} // namespace

// ---- operations ----

float fn_fUsedSetGauge(int32_t lType) {
  // With no limit or no candidate the wear counts as 100, which gives an empty gauge. A best set
  // worn to 30 gives 0.7.
  const int32_t lBest = fn_bLimitOn() ? fn_lFindBestUsedTireSet(lType) : -1;
  const int32_t lWear = lBest >= 0 ? fn_lGetTireSetMaxUsage(&fn_stSets().a_stSets[lBest]) : 100;
  return static_cast<float>(100 - lWear) * 0.01f;
}

bool fn_bWheelGauge(int32_t lWheel, float *p_fFraction) {
  const stTireSet *p_stSet = fn_p_stFitted();
  // *p_fFraction is written only on success, so the caller's value stays when there is no fitted
  // set or the wheel is outside 0..3.
  if (p_stSet == nullptr || lWheel < 0 || lWheel > 3) return false;
  *p_fFraction = static_cast<float>(100 - p_stSet->a_stWheel[C_a_lSetWheel[lWheel]].lUsage) * 0.01f;
  return true;
}

// A set is judged by its most worn wheel: usages of 10, 40, 20 and 15 give 40.
int32_t fn_lGetTireSetMaxUsage(const stTireSet *p_stSet) {
  int32_t lMax = p_stSet->a_stWheel[0].lUsage;
  for (const stTireWheel &w : p_stSet->a_stWheel)
    if (w.lUsage > lMax) lMax = w.lUsage;
  return lMax;
}

// New means no usage on any wheel and no laps. The release, the counts and the choice of used sets
// all rest on this test.
bool fn_bIsTireSetNew(const stTireSet *p_stSet) {
  for (const stTireWheel &w : p_stSet->a_stWheel)
    if (w.lUsage != 0) return false;
  return p_stSet->lLaps == 0;
}

namespace {
bool fn_bIsCandidate(int32_t i, int32_t lType) {
  const stPlayerTireSets &st = fn_stSets();
  // The set already fitted to the edited set-up is not offered again.
  if (st.a_stSets[i].ucType != lType || i == fn_lIndexOf(fn_lEdited())) return false;
  const int32_t lOther = fn_lIndexOf(1 - fn_lEdited());
  // A new set held by the other set-up is kept back, but once worn it may be chosen here too, and
  // both set-ups then share it.
  return !(i == lOther && fn_bIsTireSetNew(&st.a_stSets[i]));
}
} // namespace

int32_t fn_lCountUsedTireSets(int32_t lType) {
  int32_t n = 0;
  // The loop stops at the dry count, so the wet set is not counted.
  for (int32_t i = 0; i < fn_lNbDry(); ++i) n += fn_bIsCandidate(i, lType) ? 1 : 0;
  return n;
}

int32_t fn_lFindBestUsedTireSet(int32_t lType) {
  int32_t lBest = -1, lBestWear = 0;
  for (int32_t i = 0; i < fn_lNbDry(); ++i) {
    if (!fn_bIsCandidate(i, lType)) continue;
    const int32_t lWear = fn_lGetTireSetMaxUsage(&fn_stSets().a_stSets[i]);
    // The comparison is strict, so the first set wins a tie: with wear 40, 25 and 25 the second
    // one is taken. The test on lBest accepts the first candidate whatever its wear.
    if (lBest < 0 || lWear < lBestWear) {
      lBest = i;
      lBestWear = lWear;
    }
  }
  return lBest;
}

void fn_vCopyTireSet(int32_t lDestination, int32_t lSource) {
  // Either index may be -1 for a set-up without tyres; nothing is copied then.
  if (!fn_bIsSetIndex(lDestination) || !fn_bIsSetIndex(lSource)) return;
  fn_stSets().a_stSets[lDestination] = fn_stSets().a_stSets[lSource];
}

int32_t fn_lGetNbNewTireSetsLeft() {
  // The value -1 means that there is no limit, not that the stock is empty, so callers test the
  // limit first.
  if (!fn_bLimitOn()) return -1;
  const stPlayerTireSets &st = fn_stSets();
  const int32_t l1 = fn_lIndexOf(1), l0 = fn_lIndexOf(0);
  // A new dry set of the list fitted with a set-up is not counted (once when both share it).
  auto fn_bNewDry = [&st](int32_t l) {
    return l >= 0 && l < fn_lNbDry() && st.a_stSets[l].ucType != C_ucTireTypeWet && fn_bIsTireSetNew(&st.a_stSets[l]);
  };
  // Fitted sets that are still new count as available, because they can be given back. With 5 sets
  // in the list, one of them new and fitted, n becomes 4 and 7 - 4 = 3 are left.
  int32_t n = fn_lNbDry();
  if (fn_bNewDry(l1)) --n;
  if (l0 != l1 && fn_bNewDry(l0)) --n;
  return C_lNbMaxDrySets - n;
}

// Takes the set of a set-up out of the list if it is still new, and closes the gap. The dry sets
// stay packed from index 0, and both set-ups' indexes are kept in step. A worn set stays in the
// list as a used one.
void fn_vReleaseNewTireSet(int32_t lSetup, bool bKeep) {
  if (!fn_bLimitOn()) return;
  stPlayerTireSets &st = fn_stSets();
  // Both are references into the set-up pages, so the changes below take effect at once. The
  // number is saved in i because lI is cleared at the end.
  int32_t &lI = fn_lIndexOf(lSetup);
  int32_t &lO = fn_lIndexOf(1 - (lSetup == 0 ? 0 : 1));
  const int32_t i = lI;
  // Mend: a set outside the list (none, the wet set, an index beyond the count) is not
  // taken out of it.
  if (i < 0 || i >= fn_lNbDry() || i == C_lWetTireSet || st.a_stSets[i].ucType == C_ucTireTypeWet) return;
  if (!fn_bIsTireSetNew(&st.a_stSets[i])) return;
  // When both set-ups share the set, bKeep decides: true leaves everything as it is, false takes
  // it from both, and both indexes end as -1.
  if (i == lO) {
    if (bKeep) return;
    lO = -1;
  }
  const int32_t n = fn_lNbDry();
  for (int32_t j = i + 1; j < n; ++j) {
    st.a_stSets[j - 1] = st.a_stSets[j];
    // The other set-up must follow its set as it moves. Taking out set 2 while the other one uses
    // 4 leaves that one on 3.
    if (lO == j) lO = j - 1;
  }
  st.lNbDrySets = n - 1;
  lI = -1;
}

void fn_vTakeNewTireSet(int32_t lType) {
  if (lType < 0 || lType > C_ucTireTypeWet) return;
  stPlayerTireSets &st = fn_stSets();
  const int32_t lEdited = fn_lEdited();
  if (lType == C_ucTireTypeWet) {
    // The wet set has its own slot outside the dry list, so an unused dry set of the edited set-up
    // can go back and its place in the list is free again.
    fn_vReleaseNewTireSet(lEdited, true);
    fn_vInitTireSet(&st.a_stSets[C_lWetTireSet], C_ucTireTypeWet);
    fn_lIndexOf(lEdited) = C_lWetTireSet;
    return;
  }
  if (!fn_bLimitOn()) {
    // Without the limit the fitted set is made new in place, and the list and its count stay as
    // they are. A set-up without a set gets none.
    if (stTireSet *p_stSet = fn_p_stFitted(); p_stSet != nullptr) fn_vInitTireSet(p_stSet, lType);
    return;
  }
  // Giving back an unused set first means that changing from one new type to another uses up no
  // extra set.
  fn_vReleaseNewTireSet(lEdited, true);
  if (fn_lNbDry() == C_lNbMaxDrySets) {
    // The list is still full, so the other set-up's new set is given up, even if the two share it.
    fn_vReleaseNewTireSet(1 - lEdited, false);
    // Points the other set-up at the slot that is about to be filled, so both end up on the same
    // new set. For example, releasing set 6 brings the count to 6; both set-ups then get 6 and the
    // count returns to 7.
    if (fn_lIndexOf(1 - lEdited) == -1) fn_lIndexOf(1 - lEdited) = fn_lNbDry();
  }
  if (fn_lNbDry() < C_lNbMaxDrySets) {
    // The sets are packed, so the count is also the index of the first free slot. If the list is
    // still full, nothing is fitted.
    const int32_t n = fn_lNbDry();
    fn_vInitTireSet(&st.a_stSets[n], lType);
    fn_lIndexOf(lEdited) = n;
    st.lNbDrySets = n + 1;
  }
}

void fn_vTakeUsedTireSet(int32_t lType) {
  if (lType < 0 || lType >= C_ucTireTypeWet || !fn_bLimitOn()) return;
  // Searched before the release, while the edited set-up's own set is still known and can be left
  // out.
  int32_t d = fn_lFindBestUsedTireSet(lType);
  if (d == -1) return;
  const int32_t lEdited = fn_lEdited();
  const int32_t lBefore = fn_lIndexOf(lEdited);
  const int32_t lCount = fn_lNbDry();
  fn_vReleaseNewTireSet(lEdited, true);
  // If the release took out a set below the chosen one, the chosen one has moved down. With the
  // old set at 2 and the best at 5, the index becomes 4. The count shows whether anything was
  // taken out.
  if (fn_lNbDry() < lCount && lBefore < d) --d;
  fn_lIndexOf(lEdited) = d;
}

// ---- dictionary functions ----

void GetNewTireSetA(stMenuObject *p_stObject) { fn_vGetNewSet(p_stObject, 0); }
// The letters A to D stand for types 0 to 3 in all the functions of this page.
void GetNewTireSetB(stMenuObject *p_stObject) { fn_vGetNewSet(p_stObject, 1); }
void GetNewTireSetC(stMenuObject *p_stObject) { fn_vGetNewSet(p_stObject, 2); }
void GetNewTireSetD(stMenuObject *p_stObject) { fn_vGetNewSet(p_stObject, 3); }
// The wet set is not taken from the counted list, so there is no state to show; the object is just
// remembered.
void GetNewTireSetW(stMenuObject *p_stObject) { Menu_fn_vRememberObject(&g_a_p_stNewSet[4], p_stObject); }
// The Set functions for new and used sets ignore their object, since the type is fixed by the
// function's name.
void SetNewTireSetA(stMenuObject *) { fn_vSetNewSet(0); }
void SetNewTireSetB(stMenuObject *) { fn_vSetNewSet(1); }
void SetNewTireSetC(stMenuObject *) { fn_vSetNewSet(2); }
void SetNewTireSetD(stMenuObject *) { fn_vSetNewSet(3); }
void SetNewTireSetW(stMenuObject *) { fn_vSetNewSet(4); }
void GetUsedTireSetA(stMenuObject *p_stObject) { fn_vGetUsedSet(p_stObject, 0); }
void GetUsedTireSetB(stMenuObject *p_stObject) { fn_vGetUsedSet(p_stObject, 1); }
void GetUsedTireSetC(stMenuObject *p_stObject) { fn_vGetUsedSet(p_stObject, 2); }
void GetUsedTireSetD(stMenuObject *p_stObject) { fn_vGetUsedSet(p_stObject, 3); }
void SetUsedTireSetA(stMenuObject *) { fn_vSetUsedSet(0); }
void SetUsedTireSetB(stMenuObject *) { fn_vSetUsedSet(1); }
void SetUsedTireSetC(stMenuObject *) { fn_vSetUsedSet(2); }
void SetUsedTireSetD(stMenuObject *) { fn_vSetUsedSet(3); }

void GetNbNewTires(stMenuObject *p_stObject) {
  if (!fn_bIsKind(p_stObject, eMenuKindStValue)) return;
  Menu_fn_vRememberObject(&g_p_stNbNew, p_stObject);
  // With the limit off the count would be -1 and show as -4, so the value is shown empty instead.
  if (fn_bLimitOn()) GMenu_fn_vShowValue(p_stObject, 4.0f * static_cast<float>(fn_lGetNbNewTireSetsLeft()));
  else GMenu_fn_vShowEmptyValue(p_stObject);
}
void GetNbUsedTiresA(stMenuObject *p_stObject) { fn_vGetNbUsed(p_stObject, 0); }
void GetNbUsedTiresB(stMenuObject *p_stObject) { fn_vGetNbUsed(p_stObject, 1); }
void GetNbUsedTiresC(stMenuObject *p_stObject) { fn_vGetNbUsed(p_stObject, 2); }
void GetNbUsedTiresD(stMenuObject *p_stObject) { fn_vGetNbUsed(p_stObject, 3); }

void GetTireType(stMenuObject *p_stObject) {
  if (!fn_bIsKind(p_stObject, eMenuKindInstStObject)) return;
  Menu_fn_vRememberObject(&g_p_stType, p_stObject);
  const stTireSet *p_stSet = fn_p_stFitted();
  // The type number picks the picture directly, so the object must have five of them, one for each
  // type. Otherwise it is left as it is.
  if (p_stSet == nullptr || static_cast<stMenuInstanceObject *>(p_stObject)->lNbInstances != 5 ||
      p_stSet->ucType > C_ucTireTypeWet)
    return;
  Menu_fn_vSelectListLine(p_stObject, p_stSet->ucType);
}

void GetTireNbLaps(stMenuObject *p_stObject) {
  if (!fn_bIsKind(p_stObject, eMenuKindStValue)) return;
  Menu_fn_vRememberObject(&g_p_stLaps, p_stObject);
  const stTireSet *p_stSet = fn_p_stFitted();
  if (p_stSet != nullptr) GMenu_fn_vShowValue(p_stObject, static_cast<float>(p_stSet->lLaps));
}

#define GMENU_TEMPERATURE(WHEEL, W, ZONE, Z)                                                                           \
  void GetTemperature##WHEEL##ZONE(stMenuObject *p_stObject) { fn_vGetTemperature(p_stObject, W, Z); }
// The numbers are the wheel and the zone in the page's order, the same as the indexes of
// g_aa_p_stTemperature. fn_vGetTemperature turns them into the sets' order.
GMENU_TEMPERATURE(FrontLeft, 0, Left, 0)
GMENU_TEMPERATURE(FrontLeft, 0, Middle, 1)
GMENU_TEMPERATURE(FrontLeft, 0, Right, 2)
GMENU_TEMPERATURE(FrontRight, 1, Left, 0)
GMENU_TEMPERATURE(FrontRight, 1, Middle, 1)
GMENU_TEMPERATURE(FrontRight, 1, Right, 2)
GMENU_TEMPERATURE(RearLeft, 2, Left, 0)
GMENU_TEMPERATURE(RearLeft, 2, Middle, 1)
GMENU_TEMPERATURE(RearLeft, 2, Right, 2)
GMENU_TEMPERATURE(RearRight, 3, Left, 0)
GMENU_TEMPERATURE(RearRight, 3, Middle, 1)
GMENU_TEMPERATURE(RearRight, 3, Right, 2)
#undef GMENU_TEMPERATURE

void GetTireUsageFrontLeft(stMenuObject *p_stObject) { fn_vGetWheelWear(p_stObject, 0); }
// These numbers are wheels in the page's order, front right being 1; fn_bWheelGauge turns them
// into the sets' order.
void GetTireUsageFrontRight(stMenuObject *p_stObject) { fn_vGetWheelWear(p_stObject, 1); }
void GetTireUsageRearLeft(stMenuObject *p_stObject) { fn_vGetWheelWear(p_stObject, 2); }
void GetTireUsageRearRight(stMenuObject *p_stObject) { fn_vGetWheelWear(p_stObject, 3); }
// In spite of the similar names, these four take a tyre type and show the best used set of it, not
// a wheel of the fitted set.
void GetTireUsageA(stMenuObject *p_stObject) { fn_vGetUsedWear(p_stObject, 0); }
void GetTireUsageB(stMenuObject *p_stObject) { fn_vGetUsedWear(p_stObject, 1); }
void GetTireUsageC(stMenuObject *p_stObject) { fn_vGetUsedWear(p_stObject, 2); }
void GetTireUsageD(stMenuObject *p_stObject) { fn_vGetUsedWear(p_stObject, 3); }

void SetRace63(stMenuObject *p_stObject) {
  // The page is redrawn only when the radio button reports true, since another edited set-up means
  // other tyres in nearly all the fields.
  if (GMenu_fn_bSetRadioLong(p_stObject, &g_lEditedSetup, 1)) fn_vRefreshTirePage63();
}
void SetBeforeRace63(stMenuObject *p_stObject) {
  if (GMenu_fn_bSetRadioLong(p_stObject, &g_lEditedSetup, 0)) fn_vRefreshTirePage63();
}
// Set-up 0 is the one before the race and 1 the race, so this copies from 0 to 1 and the next one
// the other way.
void SetCopyBeforeRaceRace63(stMenuObject *) { fn_vCopyChoice(0, 1); }
void SetCopyRaceBeforeRace63(stMenuObject *) { fn_vCopyChoice(1, 0); }
void SetDefault63(stMenuObject *) {}

// Draws the page again by running the Get functions on the objects they remembered, so each value
// is worked out from the present state.
void fn_vRefreshTirePage63() {
  using tdpfnGet = void (*)(stMenuObject *);
  // Skips objects that have not been remembered yet.
  auto fn_vRun = [](tdpfnGet p_fnGet, stMenuObject *p_stObject) {
    if (p_stObject != nullptr) p_fnGet(p_stObject);
  };
  // Each table must keep the order of the pointer array it is paired with below, or an object
  // would be drawn with another one's value.
  const tdpfnGet a_p_fnNew[5] = {GetNewTireSetA, GetNewTireSetB, GetNewTireSetC, GetNewTireSetD, GetNewTireSetW};
  const tdpfnGet a_p_fnUsed[4] = {GetUsedTireSetA, GetUsedTireSetB, GetUsedTireSetC, GetUsedTireSetD};
  const tdpfnGet a_p_fnNbUsed[4] = {GetNbUsedTiresA, GetNbUsedTiresB, GetNbUsedTiresC, GetNbUsedTiresD};
  const tdpfnGet aa_p_fnTemperature[4][3] = {
      {GetTemperatureFrontLeftLeft, GetTemperatureFrontLeftMiddle, GetTemperatureFrontLeftRight},
      {GetTemperatureFrontRightLeft, GetTemperatureFrontRightMiddle, GetTemperatureFrontRightRight},
      {GetTemperatureRearLeftLeft, GetTemperatureRearLeftMiddle, GetTemperatureRearLeftRight},
      {GetTemperatureRearRightLeft, GetTemperatureRearRightMiddle, GetTemperatureRearRightRight}};
  const tdpfnGet a_p_fnUsedWear[4] = {GetTireUsageA, GetTireUsageB, GetTireUsageC, GetTireUsageD};
  const tdpfnGet a_p_fnWheelWear[4] = {GetTireUsageFrontLeft, GetTireUsageFrontRight, GetTireUsageRearLeft,
                                       GetTireUsageRearRight};
  for (int32_t i = 0; i < 5; ++i) fn_vRun(a_p_fnNew[i], g_a_p_stNewSet[i]);
  for (int32_t i = 0; i < 4; ++i) fn_vRun(a_p_fnUsed[i], g_a_p_stUsedSet[i]);
  fn_vRun(GetNbNewTires, g_p_stNbNew);
  for (int32_t i = 0; i < 4; ++i) fn_vRun(a_p_fnNbUsed[i], g_a_p_stNbUsed[i]);
  fn_vRun(GetTireType, g_p_stType);
  fn_vRun(GetTireNbLaps, g_p_stLaps);
  // Wheels and zones run in the page's order in both tables, so no translation is needed here.
  for (int32_t w = 0; w < 4; ++w)
    for (int32_t z = 0; z < 3; ++z) fn_vRun(aa_p_fnTemperature[w][z], g_aa_p_stTemperature[w][z]);
  for (int32_t i = 0; i < 4; ++i) fn_vRun(a_p_fnUsedWear[i], g_a_p_stUsedWear[i]);
  for (int32_t i = 0; i < 4; ++i) fn_vRun(a_p_fnWheelWear[i], g_a_p_stWheelWear[i]);
}
