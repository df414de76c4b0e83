// Damage model: accumulated collision damage turned into part levels and their
// consequences, detached parts, repair and the damage summaries.
#include "sim/damage.h"

#include <algorithm>
#include <cstring>

#include "core/error.h"
#include "core/mmg.h"
#include "race/classification.h"
#include "race/failures.h"
#include "race/race_pending.h"
#include "render/backfire.h"
#include "sim/carbank.h"
#include "sim/circuit.h"
#include "sim/damage_services.h"
#include "sim/debris.h"
#include "sim/movable.h"
#include "sim/physics_race.h"
#include "sim/prism.h"
#include "sim/sector.h"
#include "sim/simplified.h"

// Turns the damage that hits pile up on each car part into discrete levels, then applies what
// those levels cost. In fn_vUpdateCarDamage heavy hits first spread to neighbouring parts, then
// the main body, the other body parts and the wheels are updated in that order, because each stage
// can load parts that a later one reads. The results go to the displayed structures, the aero
// figures, the wheel geometry, the failure level and loose objects in the movable list.
// fn_vCreateAllCarDamage has to run first, on intact cars: it allocates the records and saves the
// values that fn_vRepairCar puts back.
stDetachedPart g_a_stDetachedParts[C_lNbMaxDetachedParts];
// The loose parts are the last g_lNbDetachedParts objects of the movable list, in the same order
// as their entries here. Code that adds or removes one has to change both lists together.
int32_t g_lNbDetachedParts;
stVector g_a_stDetachedPartPositions[C_lNbMaxDetachedParts];
// Set again by damage mode at each car update, and doubled for a moment while the main body is
// updated.
tdrReal g_rDamageThreshold = 10 * C_rOne;

namespace {

constexpr uint8_t C_ucParking = 0x20;
// Lengths are 16.16 fixed point: this is 0.5, and the two shifts below are about 0.76 and 0.15.
constexpr tdrReal C_rHalf = 0x8000;
constexpr tdrReal C_rRadiusLoss = 3277; // 0.05
constexpr tdrReal C_rFrontShift = 50000;
constexpr tdrReal C_rFrontWheelShiftY = 10000;

int32_t fn_lCarOf(const stCompetitor *p_stComp) { return p_stComp->p_stCar->lCarIndex; }
bool fn_bHuman(const stCompetitor *p_stComp) { return (p_stComp->ulFlags & 1u) != 0; }
uint8_t fn_ucFollowUp(const stCompetitor *p_stComp) { return p_stComp->astPartFailures[C_lFailKind9].ucFired; }
void fn_vComment(stCompetitor *p_stComp, int32_t lEvent) { fn_bQueueComment(lEvent, fn_ucFollowUp(p_stComp)); }
void fn_vPlaySlot(stCompetitor *p_stComp, int32_t lSlot) {
  stCar *p_stCar = p_stComp->p_stCar;
  // A car without a sound set stays silent.
  if (p_stCar->stMeca_.Bruit)
    fn_bPlaySoundOnObject(&p_stCar->stMeca_, fn_ulCarSoundHandle(&p_stCar->stMeca_),
                          p_stCar->stMeca_.Bruit->a_p_vEvent[lSlot], g_lImpactSoundVolume, 0, 0);
}
void fn_vRaiseFailure(stCompetitor *p_stComp, int32_t lLevel, bool bParkingRule) {
  // The level can only rise here. The parking test looks at the resulting level, not at lLevel: a
  // car already at 3 gets the parking bit even when this call asks for 1.
  if (p_stComp->lFailureLevel < lLevel) p_stComp->lFailureLevel = lLevel;
  if (bParkingRule && p_stComp->lFailureLevel >= 3) p_stComp->aucFlags[0] |= C_ucParking;
}
void fn_vAdd(stPartDamage *p_stPart, tdrReal rAmount, int32_t lState) {
  // A model may lack the part, so null is accepted and ignored. The newest hit state replaces the
  // older one, and it later selects which broken shape is shown.
  if (!p_stPart) return;
  p_stPart->rAccumulated = fn_lWrapAdd(p_stPart->rAccumulated, rAmount);
  p_stPart->lHitState = lState;
}
void fn_vSetAcc(stPartDamage *p_stPart, tdrReal rAmount) {
  // Replaces the amount and keeps the hit state, so the shape is still chosen by the last hit.
  if (p_stPart) p_stPart->rAccumulated = rAmount;
}
int16_t fn_wLow16(int32_t l) { return static_cast<int16_t>(l & 0xFFFF); }

// Display of a part from its record (step 2 of the level update).
void fn_vShowPart(stOODEntry *p_stEntry, const stPartDamage *p_stPart) {
  p_stEntry->wDisplayed = fn_wLow16(p_stPart->lSubObject);
  // Levels count from 1 and the table from 0. A damaged part shows a companion only if an item of
  // its level names the displayed structure; otherwise it stays -1. At level 0 the intact
  // companion is shown.
  if (p_stPart->lLevel > 0 && p_stPart->lLevel <= NB_MAX_OOD_LEVELS) {
    p_stEntry->wDisplayedCompanion = -1;
    const stOODLevel &stL = p_stEntry->a_stLevel[p_stPart->lLevel - 1];
    for (int32_t i = 0; i < stL.lNbItems && i < NB_MAX_OOD_ITEMS; ++i)
      if (stL.a_stItem[i].wStructure == p_stEntry->wDisplayed)
        p_stEntry->wDisplayedCompanion = fn_wLow16(stL.a_stItem[i].lCompanion);
  } else {
    p_stEntry->wDisplayedCompanion = fn_wLow16(p_stEntry->lIntactCompanion);
  }
}

stOODEntry *fn_p_stEntryOfDesc(const stCar *p_stCar, int32_t lDesc, bool bWheel, int32_t k) {
  const st3DCar *p_stModel = p_stCar->p_st3DCar;
  // Null covers a car without a model, a description the model lacks and a part number past its
  // count. Negative numbers are not tested, so callers pass 0 or more.
  if (!p_stModel || lDesc >= p_stModel->lNbDesc || !p_stModel->p_stOODDesc) return nullptr;
  const stOODDesc &stD = p_stModel->p_stOODDesc[lDesc];
  if (bWheel) return k < stD.wNbWheel ? &stD.OODWheel[k] : nullptr;
  return k < stD.wNbMainObj ? &stD.OODMainObj[k] : nullptr;
}

void fn_vLowDetail(stCar *p_stCar, bool bWheel, int32_t k, const stPartDamage *p_stPart) {
  // Description 1 holds the low-detail shapes. It is refreshed from the same damage record, and
  // just while the car is drawn at that detail.
  if (p_stCar->lDisplayLod != 1) return;
  stOODEntry *p_stEntry = fn_p_stEntryOfDesc(p_stCar, 1, bWheel, k);
  if (p_stEntry) fn_vRefreshLowDetailPart(p_stEntry, p_stPart);
}

// Makes room at the end of the movable list for a new detached part; returns its place or -1.
int32_t fn_lDetachedSlot() {
  // When the table is full the oldest loose part makes way: with 40 objects, 8 of them loose
  // parts, that is object 32 and entry 0. Both go together, or the tail of the list would no
  // longer match the table.
  if (g_lNbDetachedParts >= C_lNbMaxDetachedParts) {
    fn_vRemoveMovableObject(&Objets_Collisionnables[g_lNbObjetsCollisionnables - g_lNbDetachedParts]);
    fn_vRemoveDetachedEntry(0);
  }
  if (!Objets_Collisionnables || g_lNbObjetsCollisionnables >= fn_lMovableRoom()) return -1;
  return g_lNbObjetsCollisionnables;
}

// Contact array of a list place with room for lNeeded points: a decor record's array
// holds only its own contacts, a spare record's the spare count.
stContact *fn_p_stSlotContacts(const stObjet &stSlot, int32_t lNeeded) {
  const int32_t lRoom = stSlot.Type == C_ucObjectDecor ? stSlot.Nb_Contacts : C_lSpareMovableContacts;
  // Mend: a decor record's own array is taken only when it has the spare room: the part that takes it
  // is no decor record any more, so later parts in this place count on the spare room, and a shorter
  // array would be overrun (the memory past it then read as other records, such as sector pointers).
  if (stSlot.Contacts && lRoom >= std::max(lNeeded, C_lSpareMovableContacts)) return stSlot.Contacts;
  // The new block has the spare count whatever lNeeded is, so a caller must not ask for more than
  // that. Failure to allocate is fatal.
  void *p_v = MEM_fn_p_vAlloc(sizeof(stContact) * C_lSpareMovableContacts);
  if (!p_v) fn_vFatalError("MEMORY", "ALLOC", "Objets_Collisionnables[lI].Contact");
  return static_cast<stContact *>(p_v);
}

stSecteur *fn_p_stSectorAt(const stVector *p_stPos) {
  stSecteur *p_stSector = fn_p_stFindSector(p_stPos);
  // A part that lands outside the sectors starts in the first one, so its contacts get a null
  // sector only when the circuit has none.
  if (!p_stSector && g_lNbSecteurs > 0) p_stSector = &Liste_Secteurs[0];
  return p_stSector;
}

void fn_vAppendDetached(int32_t lCar, int32_t lStructure, uint8_t ucWheel, const stVector &stAttachPoint) {
  // Expects a free entry, which fn_lDetachedSlot provides. The 0xFF fill leaves fields that are
  // not set below at -1.
  stDetachedPart &stE = g_a_stDetachedParts[g_lNbDetachedParts];
  std::memset(&stE, 0xFF, sizeof stE);
  stE.wCar = static_cast<int16_t>(lCar);
  stE.wStructure = static_cast<int16_t>(lStructure);
  stE.rTime = g_rRaceTime;
  stE.stAttachPoint = stAttachPoint;
  stE.ucWheel = ucWheel;
  ++g_lNbDetachedParts;
}

} // namespace

void fn_vRemoveDetachedEntry(int32_t lEntry) {
  if (lEntry < 0 || lEntry >= g_lNbDetachedParts) return;
  // Closes the gap and keeps the order: removing entry 1 of 5 moves 3 entries down. The movable
  // object itself is not touched, so the caller removes that as well.
  std::memmove(&g_a_stDetachedParts[lEntry], &g_a_stDetachedParts[lEntry + 1],
               sizeof(stDetachedPart) * (g_lNbDetachedParts - 1 - lEntry));
  --g_lNbDetachedParts;
  std::memset(&g_a_stDetachedParts[g_lNbDetachedParts], 0xFF, sizeof(stDetachedPart));
}

void fn_vCreateAllCarDamage() {
  g_lNbDetachedParts = 0;
  std::memset(g_a_stDetachedParts, 0xFF, sizeof g_a_stDetachedParts);
  for (int32_t i = 0; i < g_lNbCompetitors && i < C_lNbMaxCompetitors; ++i) {
    stCompetitor &stComp = g_a_stCompetitor[i];
    stComp.lFailureLevel = 0;
    stCar *p_stCar = stComp.p_stCar;
    // Competitors without a car or a described model get no records; fn_vUpdateCarDamage and
    // fn_vRepairCar later recognise such a car by its null p_stMainObjDom.
    if (!p_stCar || !p_stCar->p_st3DCar || p_stCar->p_st3DCar->lNbDesc <= 0) continue;
    const int32_t lCar = p_stCar->lCarIndex;
    if (lCar < 0 || lCar >= C_lNbMaxCars) continue;
    st3DCar *p_stModel = p_stCar->p_st3DCar;
    const stOODDesc &stD = p_stModel->p_stOODDesc[0];
    stCarDamage &stDam = g_ax_stAllCarDamage[lCar];
    stDam.p_stMainObjDom = stD.wNbMainObj > 0
                               ? static_cast<stPartDamage *>(MEM_fn_p_vAlloc(sizeof(stPartDamage) * stD.wNbMainObj))
                               : nullptr;
    // A model that describes no body parts also ends here, since its pointer is left null; the
    // same holds for wheels below.
    if (!stDam.p_stMainObjDom) fn_vFatalError("MEMORY", "ALLOC", "g_ax_stAllCarDamage[lI].p_stMainObjDom");
    stDam.p_stWheelDom =
        stD.wNbWheel > 0 ? static_cast<stPartDamage *>(MEM_fn_p_vAlloc(sizeof(stPartDamage) * stD.wNbWheel)) : nullptr;
    if (!stDam.p_stWheelDom) fn_vFatalError("MEMORY", "ALLOC", "g_ax_stAllCarDamage[lI].p_stWheelDom");
    for (int32_t k = 0; k < stD.wNbMainObj; ++k)
      stDam.p_stMainObjDom[k] = {0, fn_wLow16(stD.OODMainObj[k].lIntact), 0, 0};
    for (int32_t k = 0; k < stD.wNbWheel; ++k) stDam.p_stWheelDom[k] = {0, fn_wLow16(stD.OODWheel[k].lIntact), 0, 0};
    stMeca &m = p_stCar->stMeca_;
    for (int32_t w = 0; w < 4; ++w) {
      // Offsets and radii are copied from the live car, because lost wheels change them in place
      // and nothing else here keeps the intact values.
      stDam.a_stSavedWheelOffset[w] = m.ax_stWheel[w].stLocalOffset;
      stDam.a_rSavedWheelRadius[w] = m.ax_stWheel[w].rRadius;
    }
    // Entries 2 and 3 are reduced by front damage, 5 and 6 by rear damage.
    stDam.a_fSavedAero[0] = m.ax_fAero[2];
    stDam.a_fSavedAero[1] = m.ax_fAero[3];
    stDam.a_fSavedAero[2] = m.ax_fAero[5];
    stDam.a_fSavedAero[3] = m.ax_fAero[6];
    // The records follow description 0, but each description, low detail included, has its own
    // displayed shapes to reset.
    for (int32_t d = 0; d < p_stModel->lNbDesc; ++d) {
      stOODDesc &stDesc = p_stModel->p_stOODDesc[d];
      for (int32_t k = 0; k < stDesc.wNbMainObj; ++k) {
        stDesc.OODMainObj[k].wDisplayed = fn_wLow16(stDesc.OODMainObj[k].lIntact);
        stDesc.OODMainObj[k].wDisplayedCompanion = fn_wLow16(stDesc.OODMainObj[k].lIntactCompanion);
      }
      for (int32_t k = 0; k < stDesc.wNbWheel; ++k) {
        stDesc.OODWheel[k].wDisplayed = fn_wLow16(stDesc.OODWheel[k].lIntact);
        stDesc.OODWheel[k].wDisplayedCompanion = fn_wLow16(stDesc.OODWheel[k].lIntactCompanion);
      }
    }
  }
  fn_vInitDamage();
  fn_vCreateDebrisShapes();
}

int32_t fn_lUpdatePartLevel(stOODEntry *p_stEntry, stPartDamage *p_stPart) {
  // Returns 0 when the level stays, otherwise the levels gained in the high 16 bits and, in the
  // low bits, 2 if the last level is reached or 1 if not.
  const tdrReal T = g_rDamageThreshold;
  int32_t lResult = 0;
  if (p_stPart->rAccumulated >= T) {
    int32_t n = 1;
    for (;;) {
      // Counts whole thresholds, at most 10: with a threshold of 10, an amount of 35 falls to 25,
      // 15 and 5, so n is 3.
      p_stPart->rAccumulated -= T;
      if (p_stPart->rAccumulated < T || n >= 10) break;
      ++n;
    }
    const int32_t lCount = p_stEntry->lNbLevels < NB_MAX_OOD_LEVELS ? p_stEntry->lNbLevels : NB_MAX_OOD_LEVELS;
    // Cuts the gain at the last level: a part at level 1 of 3 that earns 3 gains 2, and the result
    // is (2 << 16) | 2. A part already at the last level gains nothing and returns 0.
    if (p_stPart->lLevel + n >= lCount) n = lCount - p_stPart->lLevel;
    if (p_stPart->lLevel < lCount) {
      p_stPart->lLevel += n;
      const stOODLevel &stL = p_stEntry->a_stLevel[p_stPart->lLevel - 1];
      const int32_t lItems = stL.lNbItems < NB_MAX_OOD_ITEMS ? stL.lNbItems : NB_MAX_OOD_ITEMS;
      if (lItems > 0) {
        // The last item whose key matches the hit state wins; without a match item 0 is taken.
        int32_t lPick = 0;
        for (int32_t i = 0; i < lItems; ++i)
          if (stL.a_stItem[i].wHitKey == p_stPart->lHitState) lPick = i;
        p_stPart->lSubObject = stL.a_stItem[lPick].wStructure;
      }
      lResult = (n << 16) | (p_stPart->lLevel >= lCount ? 2 : 1);
    }
  }
  fn_vShowPart(p_stEntry, p_stPart);
  // The remainder is dropped, so small hits do not add up across updates: two hits of 6 in
  // separate updates never pass a threshold of 10. It also means that whatever needs the raw
  // amount must read it before this call.
  p_stPart->rAccumulated = 0;
  return lResult;
}

void fn_vRefreshLowDetailPart(stOODEntry *p_stEntry, const stPartDamage *p_stPart) {
  // Changes the shapes of the entry and leaves the damage record as it is, so the full-detail
  // update stays the one place where levels move.
  fn_vShowPart(p_stEntry, p_stPart);
}

void fn_vSpreadHeavyDamage(stCarDamage *p_stDamage, stCompetitor *p_stComp) {
  (void)p_stDamage;
  const int32_t lCar = fn_lCarOf(p_stComp);
  const tdrReal T = g_rDamageThreshold;
  // Heavy means more than four thresholds, 40 in the normal mode. The amounts must still be raw
  // here, which is why this pass runs before the level updates that clear them.
  const int64_t llHeavy = static_cast<int64_t>(T) * 4;
  stPartDamage *p_stMain = fn_p_stBodyPart(lCar, 0), *p_stFront = fn_p_stBodyPart(lCar, 1),
               *p_stRear = fn_p_stBodyPart(lCar, 2);
  stPartDamage *a_p_stW[4];
  for (int32_t w = 0; w < 4; ++w) a_p_stW[w] = fn_p_stWheelPart(lCar, w);
  auto fn_bHeavy = [&](const stPartDamage *p) { return p && p->rAccumulated > llHeavy; };
  // Puts the car out for humans and computer drivers alike, without comments or the parking bit
  // that fn_vCarOut deals with.
  auto fn_vOut = [&]() {
    p_stComp->lFailureLevel = 3;
    fn_vRetireFromClassification(p_stComp);
  };
  auto fn_vRearTrouble = [&]() {
    // Smoke starts while the main body is below level 2; reaching that level stops it again.
    if (p_stMain && p_stMain->lLevel < 2) fn_vStartDamageSmoke(lCar);
    p_stComp->astPartFailures[C_lFailKind4].ucFired = 1;
    if (fn_bHuman(p_stComp)) fn_vComment(p_stComp, 17);
  };
  if (fn_bHeavy(p_stFront)) {
    // Wheels 0 and 2 are the front pair, 1 and 3 the rear pair. Hit state 1 passes damage to wheel
    // 2 or 3, state 2 to wheel 0 or 1, and 4 to both sides.
    const int32_t s = p_stFront->lHitState;
    if (s == 1 || s == 4) fn_vAdd(a_p_stW[2], 2 * T, 4);
    if (s == 2 || s == 4) fn_vAdd(a_p_stW[0], 2 * T, 4);
    fn_vOut();
  }
  if (fn_bHeavy(p_stRear)) {
    fn_vRearTrouble();
    const int32_t s = p_stRear->lHitState;
    if (s == 1 || s == 4) fn_vAdd(a_p_stW[3], 2 * T, 4);
    if (s == 2 || s == 4) fn_vAdd(a_p_stW[1], 2 * T, 4);
    // Two thresholds are exactly what the main body needs for its first level, so a heavy rear hit
    // from these sides can break an intact body in the same update.
    if (s == 1 || s == 2 || s == 4) fn_vAdd(p_stMain, 2 * T, s);
    fn_vOut();
  }
  // The wheels are tested after the body parts, so damage just passed on counts: with a threshold
  // of 10, a wheel at 25 that received 20 is now heavy at 45. What it hands back to the front or
  // rear is not tested again, so the spread ends after one pass.
  if (fn_bHeavy(a_p_stW[0])) {
    fn_vAdd(p_stFront, T, 2);
    fn_vOut();
  }
  if (fn_bHeavy(a_p_stW[1])) {
    fn_vRearTrouble();
    fn_vAdd(p_stRear, T, 2);
    fn_vAdd(p_stMain, T, 2);
    fn_vOut();
  }
  if (fn_bHeavy(a_p_stW[2])) {
    fn_vAdd(p_stFront, T, 1);
    fn_vOut();
  }
  if (fn_bHeavy(a_p_stW[3])) {
    fn_vRearTrouble();
    fn_vAdd(p_stRear, T, 1);
    fn_vAdd(p_stMain, T, 1);
    fn_vOut();
  }
}

namespace {

void fn_vSeat(stCompetitor *p_stComp, int32_t lSeat) {
  stCar *p_stCar = p_stComp->p_stCar;
  // The search starts from the sector of wheel 1's contact; without one, or with lSeat at 0, the
  // car stays where it is.
  stSecteur *p_stSector = p_stCar->stMeca_.ax_stWheel[1].p_stSector;
  if (lSeat && p_stSector) fn_vSeatCarOnFaces(p_stCar, p_stSector);
}

} // namespace

void fn_vCarOut(stCompetitor *p_stComp, bool bComments) {
  if (fn_bHuman(p_stComp)) {
    // A human's car is stopped by the failure level alone, while a computer's car also gets the
    // parking bit. Both leave the classification.
    p_stComp->lFailureLevel = 3;
    if (bComments) {
      fn_vComment(p_stComp, 45);
      fn_vComment(p_stComp, 15);
    }
  } else {
    if (p_stComp->lFailureLevel < 3) p_stComp->lFailureLevel = 3;
    p_stComp->aucFlags[0] |= C_ucParking;
  }
  fn_vRetireFromClassification(p_stComp);
}

namespace {

void fn_vUpdateMainBody(stCompetitor *p_stComp, stOODEntry *p_stEntry, stPartDamage *p_stMain) {
  const int32_t lCar = fn_lCarOf(p_stComp);
  const tdrReal T = g_rDamageThreshold;
  // The main body takes damage once. From then on new damage is thrown away, so level 2 has to
  // come from a single update and cannot follow level 1 later.
  if (p_stMain->lLevel != 0) {
    p_stMain->rAccumulated = 0;
    fn_vShowPart(p_stEntry, p_stMain);
    return;
  }
  // Forced to one state, so the side of the hit plays no part in choosing the body's broken shape.
  p_stMain->lHitState = C_lHitBoth;
  if (g_ucReplayPlaying) {
    fn_vShowPart(p_stEntry, p_stMain);
    return;
  }
  // Kept because the level update clears it, and the failure rate below depends on it.
  const tdrReal rBefore = p_stMain->rAccumulated;
  // fn_lUpdatePartLevel reads the global, so it is doubled around the call and put back at once.
  // With a threshold of 10, an amount of 19 does nothing, 20 gives level 1 and 40 gives level 2.
  g_rDamageThreshold = 2 * T;
  fn_lUpdatePartLevel(p_stEntry, p_stMain);
  g_rDamageThreshold = T;
  stMeca &m = p_stComp->p_stCar->stMeca_;
  (void)m;
  if (p_stMain->lLevel == 0) {
    // Mend: a heavy hit quadruples the rate of failure kind 6, but never beyond the failure ceiling:
    // a rate that reaches it already makes the next roll fire for certain, and repeated hits (a long
    // race, cars pushed to the line) would otherwise overflow the 32-bit rate into a negative one.
    if (rBefore > T) {
      int32_t &lRate = p_stComp->astPartFailures[C_lFailKind6].lRate;
      lRate = static_cast<int32_t>(std::min<int64_t>(int64_t{lRate} * 4, C_lFailureCeiling));
    }
    return;
  }
  if (p_stMain->lLevel == 1) {
    fn_vCarOut(p_stComp, true);
    p_stComp->astPartFailures[C_lFailTerminal].ucFired = 1;
    fn_vPlaySlot(p_stComp, 51);
    fn_vPlaySlot(p_stComp, 49);
    // The chosen shape decides which rear side breaks: 31 spares wheel 3 and part 5, 30 spares
    // wheel 1 and part 6, and another shape takes both sides.
    const bool bW3 = p_stMain->lSubObject != 31, bW1 = p_stMain->lSubObject != 30;
    // Eight thresholds are meant for the wheel loop later in the same update, which turns them
    // into up to eight levels. The heavy-damage pass has already run, so they do not spread.
    // Wheels already lost are left alone.
    if (bW3 && !p_stComp->aucWheelLost[3]) fn_vSetAcc(fn_p_stWheelPart(lCar, 3), 8 * T);
    if (bW1 && !p_stComp->aucWheelLost[1]) fn_vSetAcc(fn_p_stWheelPart(lCar, 1), 8 * T);
    if (bW3) fn_vSetAcc(fn_p_stBodyPart(lCar, 5), T);
    if (bW1) fn_vSetAcc(fn_p_stBodyPart(lCar, 6), T);
  } else if (p_stMain->lLevel == 2) {
    fn_vCarOut(p_stComp, false);
    p_stComp->astPartFailures[C_lFailTerminal].ucFired = 0;
    // The failures and smoke that level 1 or rear damage may have started are switched off again
    // at this level.
    p_stComp->astPartFailures[C_lFailKind4].ucFired = 0;
    p_stComp->astPartFailures[C_lFailKind5].ucFired = 0;
    fn_vStopDamageSmoke(lCar);
    if (lCar >= 0 && lCar < C_lNbBackfireCars) g_a_ucCarRearLamp[lCar] = 0;
    fn_vPlaySlot(p_stComp, 50);
    stPartDamage *p_stRear = fn_p_stBodyPart(lCar, 2);
    // A negative sub-object means that the rear shows no structure, so there is nothing left to
    // break.
    if (p_stRear && p_stRear->lSubObject >= 0) p_stRear->rAccumulated = 8 * T;
    if (!p_stComp->aucWheelLost[1]) fn_vSetAcc(fn_p_stWheelPart(lCar, 1), 8 * T);
    if (!p_stComp->aucWheelLost[3]) fn_vSetAcc(fn_p_stWheelPart(lCar, 3), 8 * T);
    fn_vDetachBodyPiece(p_stComp, 34, 4);
    fn_vSetAcc(fn_p_stBodyPart(lCar, 5), T);
    fn_vSetAcc(fn_p_stBodyPart(lCar, 6), T);
  }
}

void fn_vFrontConsequences(stCompetitor *p_stComp, int32_t lLevel, int32_t lGained, bool bLast) {
  stCar *p_stCar = p_stComp->p_stCar;
  stMeca &m = p_stCar->stMeca_;
  const int32_t lCar = p_stCar->lCarIndex;
  if (bLast || lLevel > 1) {
    fn_vRaiseFailure(p_stComp, 1, true);
    if (lLevel == 2) fn_vDetachBodyPiece(p_stComp, 46, 0);
    if (lLevel == 3) {
      // A jump of two levels or more skipped the step at which piece 46 comes off, so both pieces
      // go now. Coming from level 2, 46 has already left and just 26 follows.
      if (lGained > 1) {
        fn_vDetachBodyPiece(p_stComp, 26, 2);
        fn_vDetachBodyPiece(p_stComp, 46, 3);
      } else {
        fn_vDetachBodyPiece(p_stComp, 26, 1);
      }
    }
  }
  if (lLevel == 1 && !bLast) {
    // Front aero is halved at level 1 and removed beyond it. A hit that goes straight from 0 to 2
    // skips the halving and clears it at once.
    m.ax_fAero[2] *= 0.5f;
    m.ax_fAero[3] *= 0.5f;
  } else if (lLevel == 2 || (lLevel == 3 && lGained > 1) || bLast) {
    m.ax_fAero[2] = 0;
    m.ax_fAero[3] = 0;
    for (int32_t w : {0, 2}) {
      const stPartDamage *p_stW = fn_p_stWheelPart(lCar, w);
      // Concerns front wheels at level 3. It takes back the x shift that fn_vWheelOff gives while
      // the front still stands and applies the radius loss it gives when the front is already
      // gone, so the order of the two breaks matters less.
      if (!p_stW || p_stW->lLevel != 3) continue;
      m.ax_stWheel[w].stLocalOffset.x -= C_rFrontShift;
      m.ax_stWheel[w].rRadius -= C_rRadiusLoss;
    }
  }
}

void fn_vWheelOff(stCompetitor *p_stComp, int32_t w, int32_t lGained, int32_t lSeat) {
  stCar *p_stCar = p_stComp->p_stCar;
  stWheel &stW = p_stCar->stMeca_.ax_stWheel[w];
  p_stComp->aucWheelLost[w] = 1;
  fn_vRetireFromClassification(p_stComp);
  fn_vRaiseFailure(p_stComp, 3, false);
  p_stComp->aucFlags[0] |= C_ucParking;
  // Seating comes before the geometry changes below, so it works with the wheel's offset and
  // radius as they were.
  fn_vSeat(p_stComp, lSeat);
  // Has to precede the changes to the radius: the loose wheel copies rRadius from this record for
  // its own contacts.
  fn_vDetachWheel(p_stComp, w);
  // The contact record stays in use after the wheel has gone and moves towards the centre line:
  // wheels 0 and 1 by +y, 2 and 3 by -y. Front records move about 0.15; rear ones move 0.5, and
  // 0.5 back in x.
  switch (w) {
  case 0: stW.stLocalOffset.y += C_rFrontWheelShiftY; break;
  case 1:
    stW.stLocalOffset.y += C_rHalf;
    stW.stLocalOffset.x -= C_rHalf;
    break;
  case 2: stW.stLocalOffset.y -= C_rFrontWheelShiftY; break;
  default:
    stW.stLocalOffset.y -= C_rHalf;
    stW.stLocalOffset.x -= C_rHalf;
    break;
  }
  if (w == 0 || w == 2) {
    // Example for a front wheel gaining 2 levels: with the front at level 0 the radius falls by
    // 0.05 and x grows by about 0.76; with the front at level 2 the radius falls by 0.10 and x
    // stays.
    if (lGained <= 2) stW.rRadius -= C_rRadiusLoss;
    const stPartDamage *p_stFront = fn_p_stBodyPart(p_stCar->lCarIndex, 1);
    if (!p_stFront || p_stFront->lLevel <= 1) stW.stLocalOffset.x += C_rFrontShift;
    else stW.rRadius -= C_rRadiusLoss;
  } else if (lGained == 3) {
    stW.rRadius -= C_rRadiusLoss;
  }
}

} // namespace

void fn_vUpdateCarDamage(stCompetitor *p_stComp, int32_t lSeat) {
  if (g_stRaceOptions.ucDamageMode == C_ucDamageIndestructible || g_ucGameMode == 6) return;
  // Semi damage doubles the threshold, so the same hit yields about half as many levels.
  g_rDamageThreshold = g_stRaceOptions.ucDamageMode == C_ucDamageSemi ? 20 * C_rOne : 10 * C_rOne;
  // A remote car's damage comes through fn_vApplyRemoteDamage, so none of the local rules below
  // run for it.
  if (p_stComp->ulFlags & C_ulCompRemote) {
    fn_vApplyRemoteDamage(p_stComp);
    return;
  }
  stCar *p_stCar = p_stComp->p_stCar;
  const int32_t lCar = p_stCar->lCarIndex;
  if (lCar < 0 || lCar >= C_lNbMaxCars || !g_ax_stAllCarDamage[lCar].p_stMainObjDom) return;
  // First, because the level updates below clear the raw amounts it compares.
  fn_vSpreadHeavyDamage(&g_ax_stAllCarDamage[lCar], p_stComp);
  stOODEntry *p_stMainEntry = fn_p_stBodyEntry(p_stCar, 0);
  stPartDamage *p_stMain = fn_p_stBodyPart(lCar, 0);
  // Before the other parts, since a broken body loads the wheels and parts 2, 5 and 6, which the
  // loops below turn into levels in this same update.
  if (p_stMainEntry && p_stMain) fn_vUpdateMainBody(p_stComp, p_stMainEntry, p_stMain);
  const st3DCar *p_stModel = p_stCar->p_st3DCar;
  const int32_t lNbMain = p_stModel->p_stOODDesc[0].wNbMainObj;
  // In a replay the parts are just shown at the level their records hold; no level is worked out
  // and no consequence is applied again.
  if (g_ucReplayPlaying) {
    for (int32_t k = 1; k <= 2 && k < lNbMain; ++k) {
      fn_vShowPart(fn_p_stBodyEntry(p_stCar, k), fn_p_stBodyPart(lCar, k));
      fn_vLowDetail(p_stCar, false, k, fn_p_stBodyPart(lCar, k));
    }
    for (int32_t w = 0; w < 4; ++w) {
      stPartDamage *p_stW = fn_p_stWheelPart(lCar, w);
      if (!p_stW) continue;
      fn_vShowPart(fn_p_stWheelEntry(p_stCar, w), p_stW);
      fn_vLowDetail(p_stCar, true, w, p_stW);
    }
    // Bit 0 marks a recorded detachment and bits 8 to 12 hold its car, as packed by
    // fn_vDetachBodyPiece. In a replay that call makes no object and can only start the debris
    // burst.
    if ((g_ulReplayDetachWord & 1) && static_cast<int32_t>((g_ulReplayDetachWord >> 8) & 31) == lCar)
      fn_vDetachBodyPiece(p_stComp, 26, static_cast<int32_t>(g_ulReplayDetachWord));
  } else {
    for (int32_t k = 1; k < lNbMain; ++k) {
      stOODEntry *p_stEntry = fn_p_stBodyEntry(p_stCar, k);
      stPartDamage *p_stPart = fn_p_stBodyPart(lCar, k);
      const int32_t r = fn_lUpdatePartLevel(p_stEntry, p_stPart);
      if (r != 0) {
        // Unpacks the result: (2 << 16) | 2 means two levels gained and the last one reached.
        const int32_t lGained = r >> 16;
        const bool bLast = (r & 3) == 2;
        if (bLast || (k == 1 && p_stPart->lLevel > 1)) fn_vSeat(p_stComp, lSeat);
        if (k == 1) fn_vFrontConsequences(p_stComp, p_stPart->lLevel, lGained, bLast);
        if (k == 2) {
          if (bLast) fn_vDetachBodyPiece(p_stComp, 2, 4);
          fn_vRaiseFailure(p_stComp, 2, true);
          stMeca &m = p_stCar->stMeca_;
          // Rear aero follows the front's pattern: half at level 1, nothing beyond, also when one
          // hit passes both levels.
          if (p_stPart->lLevel == 1) {
            m.ax_fAero[5] *= 0.5f;
            m.ax_fAero[6] *= 0.5f;
          } else {
            m.ax_fAero[5] = 0;
            m.ax_fAero[6] = 0;
          }
        }
      }
      fn_vLowDetail(p_stCar, false, k, p_stPart);
    }
    for (int32_t w = 0; w < 4; ++w) {
      stOODEntry *p_stEntry = fn_p_stWheelEntry(p_stCar, w);
      stPartDamage *p_stW = fn_p_stWheelPart(lCar, w);
      if (!p_stEntry || !p_stW) continue;
      const int32_t r = fn_lUpdatePartLevel(p_stEntry, p_stW);
      // The last level takes the wheel off. A lower one leaves it on, but still retires the car,
      // raises the failure level to 3 and sets the parking bit.
      if ((r & 3) == 2) {
        fn_vWheelOff(p_stComp, w, r >> 16, lSeat);
      } else if (r != 0) {
        fn_vRetireFromClassification(p_stComp);
        fn_vRaiseFailure(p_stComp, 3, false);
        p_stComp->aucFlags[0] |= C_ucParking;
      }
      fn_vLowDetail(p_stCar, true, w, p_stW);
    }
  }
  // Done last, because showing part 1 above sets its companion again at each update.
  if (p_stMain && p_stMain->lLevel == 2) {
    stOODEntry *p_stFront = fn_p_stBodyEntry(p_stCar, 1);
    if (p_stFront) p_stFront->wDisplayedCompanion = -1;
  }
}

void fn_vDetachWheel(stCompetitor *p_stComp, int32_t lWheel) {
  stCar *p_stCar = p_stComp->p_stCar;
  if (!g_ucReplayPlaying) {
    if (fn_bHuman(p_stComp)) fn_vComment(p_stComp, lWheel == 0 || lWheel == 2 ? 39 : 40);
    const stOODEntry *p_stEntry = fn_p_stWheelEntry(p_stCar, lWheel);
    const stPartDamage *p_stPart = fn_p_stWheelPart(p_stCar->lCarIndex, lWheel);
    const st3DCar *p_stModel = p_stCar->p_st3DCar;
    // Takes the shape the wheel has now, else the intact one; -1 means there is nothing to throw
    // off and no object is made.
    const int32_t s = p_stPart ? p_stPart->lSubObject : (p_stEntry ? fn_wLow16(p_stEntry->lIntact) : -1);
    const int32_t k = fn_lDetachedSlot();
    if (k >= 0 && s >= 0 && s < p_stModel->lNbStructures) {
      stObjet &stO = Objets_Collisionnables[k];
      // Fetched before the structure is copied over the slot: the copy overwrites Contacts, and
      // the place's own array would be lost.
      stContact *p_stContacts = fn_p_stSlotContacts(stO, 2);
      const stDebrisShape &stShape = g_a_stDebrisShapes[3];
      const stMatrix stM = fn_stDisplayMatrixOf(p_stCar);
      const stWheel &stW = p_stCar->stMeca_.ax_stWheel[lWheel];
      stO = *p_stModel->pp_stStructure[s];
      stO.Contacts = p_stContacts;
      stO.P_Sommet = stShape.p_stVertices;
      stO.Nb_Sommets = static_cast<int16_t>(stShape.lNbVertices);
      stO.Englobant = const_cast<stPrisme *>(&stShape.stPrisme_);
      stO.Masse = 50 * C_rOne;
      stO.Inertie = {4, 6, 4};
      stO.Resistance = 2000000;
      stO.Frottement = 10000;
      stO.Force = stO.Couple = {0, 0, 0};
      stO.Actions = nullptr;
      stO.Normale_Appui = nullptr;
      stO.Vitesse = stW.stContactSpeed;
      // The loose wheel keeps its spin, about the car's y axis, and leaves with the speed of its
      // contact point.
      fn_vScaleVectorTo(&stO.Vitesse_Angulaire, &p_stCar->stMeca_.stOrientation.a_stRow[1], stW.rSpinSpeed);
      stO.Type = C_ucObjectCarStructure;
      stVector stLocal = p_stCar->ax_stWheelDisplay[lWheel].stOffset;
      // Starts 0.5 outwards, -y for wheels 0 and 1 and +y for the others, and 0.5 higher below, so
      // that it does not begin inside the car.
      stLocal.y += lWheel <= 1 ? -C_rHalf : C_rHalf;
      fn_vTransformPoint(&stO.Position, &stM, &stLocal, &p_stCar->stDisplayPosition);
      stO.Position.z += C_rHalf;
      stO.Matrice = stM;
      stSecteur *p_stSector = fn_p_stSectorAt(&stO.Position);
      stO.Nb_Contacts = 2;
      for (int32_t c = 0; c < 2; ++c) {
        stContact &stC = stO.Contacts[c];
        stC = {};
        stC.rRadius = stW.rRadius;
        stC.rMass = 25 * C_rOne;
        stC.stLocal = stShape.stPrisme_.stCentre;
        // One contact at each end of the prism's y extent, each with half of the 50 mass, so the
        // wheel can roll or fall on its side.
        stC.stLocal.y += c == 0 ? stShape.stPrisme_.rHalfY : -stShape.stPrisme_.rHalfY;
        stC.p_stSector = p_stSector;
      }
      // The entry and the count grow in the same step, which keeps the loose parts at the tail of
      // the list in matching order. The count comes last, when the object is complete.
      fn_vAppendDetached(p_stCar->lCarIndex, s, 1, stLocal);
      if (k < C_lNbMotionFlags) g_a_ucObjectInMotion[k] = 1;
      g_lNbObjetsCollisionnables = k + 1;
    }
  }
  fn_lStartAnimsNearCar(p_stComp);
}

void fn_vDetachBodyPiece(stCompetitor *p_stComp, int32_t lStructure, int32_t lKind) {
  stCar *p_stCar = p_stComp->p_stCar;
  const int32_t lCar = p_stCar->lCarIndex;
  const int32_t a = fn_lDebrisShapeOfPiece(lStructure);
  const stMatrix stM = fn_stDisplayMatrixOf(p_stCar);
  // Tells the burst code below whether an object was really added; the slot can be refused or the
  // structure number can be out of range.
  bool bMade = false;
  if (!g_ucReplayPlaying) {
    if (fn_bHuman(p_stComp)) {
      if (lStructure == 46) fn_vComment(p_stComp, 37);
      if (lStructure == 2) fn_vComment(p_stComp, 38);
    }
    const st3DCar *p_stModel = p_stCar->p_st3DCar;
    const int32_t k = fn_lDetachedSlot();
    if (k >= 0 && lStructure >= 0 && lStructure < p_stModel->lNbStructures) {
      bMade = true;
      stObjet &stO = Objets_Collisionnables[k];
      // As for a wheel, the place's own contact array is fetched before the copy replaces the
      // pointer.
      stContact *p_stContacts = fn_p_stSlotContacts(stO, 8);
      const stDebrisShape &stShape = g_a_stDebrisShapes[a];
      const stObjet &stPiece = *p_stModel->pp_stStructure[lStructure];
      stO = stPiece;
      stO.Contacts = p_stContacts;
      stO.P_Sommet = stShape.p_stVertices;
      stO.Nb_Sommets = static_cast<int16_t>(stShape.lNbVertices);
      stO.Englobant = const_cast<stPrisme *>(&stShape.stPrisme_);
      const bool bHeavy = lStructure == 34;
      stO.Masse = (bHeavy ? 150 : 15) * C_rOne;
      stO.Inertie = bHeavy ? stVector{2000, 1000, 2000} : stVector{200, 100, 200};
      stO.Frottement = 65000;
      stO.Resistance = 2000000;
      const stVector &v = p_stCar->stMeca_.stVelocity;
      stO.Vitesse = {v.x / 2, v.y / 2, v.z / 2};
      stO.Vitesse_Angulaire = {0, 0, 0};
      stO.Force = stO.Couple = {0, 0, 0};
      stO.Actions = nullptr;
      stO.Normale_Appui = nullptr;
      stO.Type = C_ucObjectCarStructure;
      stVector stLocal = stPiece.Position;
      // Piece 2 starts 0.5 further back in x and the others 0.5 further forward, which separates
      // them from the car.
      stLocal.x += lStructure == 2 ? -C_rHalf : C_rHalf;
      fn_vTransformPoint(&stO.Position, &stM, &stLocal, &p_stCar->stDisplayPosition);
      stO.Position.z += C_rHalf;
      stO.Matrice = stM;
      stSecteur *p_stSector = fn_p_stSectorAt(&stO.Position);
      const stPrisme &stP = stShape.stPrisme_;
      const tdrReal rShrink = C_rRadiusLoss;
      stO.Nb_Contacts = 8;
      for (int32_t c = 0; c < 8; ++c) {
        stContact &stC = stO.Contacts[c];
        stC = {};
        stC.rRadius = rShrink;
        stC.rMass = stO.Masse / 8;
        // The low three bits of c choose the corner: c = 5 is +x, -y, +z. Each point lies one
        // radius inside the prism, so its sphere touches the faces: a half width of 1.0 puts it at
        // 0.95.
        stC.stLocal = {stP.stCentre.x + ((c & 1) ? stP.rHalfX - rShrink : rShrink - stP.rHalfX),
                       stP.stCentre.y + ((c & 2) ? stP.rHalfY - rShrink : rShrink - stP.rHalfY),
                       stP.stCentre.z + ((c & 4) ? stP.rHalfZ - rShrink : rShrink - stP.rHalfZ)};
        stC.p_stSector = p_stSector;
      }
      fn_vAppendDetached(lCar, lStructure, 0, stLocal);
      if (k < C_lNbMotionFlags) g_a_ucObjectInMotion[k] = 1;
      g_lNbObjetsCollisionnables = k + 1;
    }
  }
  // Debris burst for the car the first view follows.
  if (!g_bDebrisActive && fn_lViewFollowedCar(0) == lCar) {
    if (!g_ucReplayPlaying) {
      // Mend: only a piece that became an object has a place to burst from and an index to record.
      if (bMade) {
        // Bit 0 marks the event, bits 1 to 7 hold the object and the car starts at bit 8. Object
        // 40 of car 3 gives 81 + 768 = 849; kind 4 then adds bits 13 and 15. Kinds 0 and 2 add
        // nothing.
        uint32_t ulWord =
            static_cast<uint32_t>((g_lNbObjetsCollisionnables - 1) * 2 + 1) + static_cast<uint32_t>(lCar) * 256;
        if (lKind == 4) ulWord |= 1u << 13;
        if (lKind == 1) ulWord |= 1u << 14;
        if (lKind == 3 || lKind == 4) ulWord |= 1u << 15;
        g_ulReplayDetachWord = ulWord;
        const stVector &p = Objets_Collisionnables[g_lNbObjetsCollisionnables - 1].Position;
        fn_vStartDebrisBurst(&stM, p.x, p.y, p.z, 0);
      }
    } else if (static_cast<int32_t>((g_ulReplayDetachWord >> 1) & 127) < g_lNbObjetsCollisionnables) {
      const stVector &p = Objets_Collisionnables[0].Position;
      fn_vStartDebrisBurst(&stM, p.x, p.y, p.z, 0);
    }
  }
  fn_lStartAnimsNearCar(p_stComp);
}

void fn_vRepairCar(int32_t lIndex, int32_t lWheels, tdrReal rFuel) {
  // Clears the loose parts of all cars, not just the one repaired, oldest first. It happens even
  // when lIndex is out of range.
  while (g_lNbDetachedParts > 0 && g_lNbObjetsCollisionnables > 0) {
    fn_vRemoveMovableObject(&Objets_Collisionnables[g_lNbObjetsCollisionnables - g_lNbDetachedParts]);
    fn_vRemoveDetachedEntry(0);
  }
  g_lNbDetachedParts = 0;
  std::memset(g_a_stDetachedParts, 0xFF, sizeof g_a_stDetachedParts);
  if (lIndex < 0 || lIndex >= C_lNbMaxCompetitors) return;
  stCompetitor *p_stComp = &g_a_stCompetitor[lIndex];
  stCar *p_stCar = p_stComp->p_stCar;
  p_stComp->lFailureLevel = 0;
  const int32_t lCar = p_stCar->lCarIndex;
  if (lCar < 0 || lCar >= C_lNbMaxCars || !g_ax_stAllCarDamage[lCar].p_stMainObjDom) return;
  stCarDamage &stDam = g_ax_stAllCarDamage[lCar];
  st3DCar *p_stModel = p_stCar->p_st3DCar;
  const stOODDesc &stD = p_stModel->p_stOODDesc[0];
  for (int32_t k = 0; k < stD.wNbMainObj; ++k)
    stDam.p_stMainObjDom[k] = {0, fn_wLow16(stD.OODMainObj[k].lIntact), 0, 0};
  stMeca &m = p_stCar->stMeca_;
  // Body parts are restored at each repair, wheels just on request, so a car can leave with its
  // worn or damaged wheels unchanged.
  if (lWheels) {
    for (int32_t k = 0; k < stD.wNbWheel; ++k) stDam.p_stWheelDom[k] = {0, fn_wLow16(stD.OODWheel[k].lIntact), 0, 0};
    for (int32_t w = 0; w < 4; ++w) {
      // Undoes the shifts and radius losses that broken parts added in place.
      m.ax_stWheel[w].stLocalOffset = stDam.a_stSavedWheelOffset[w];
      m.ax_stWheel[w].rRadius = stDam.a_rSavedWheelRadius[w];
      m.ax_stWheel[w].lTyreWear = 0;
    }
    // Mend: new tyres are whole: a puncture flag kept after the change sent the car back to
    // its crew lap after lap, and its new tyre could never puncture.
    std::memset(p_stComp->aucPuncture, 0, sizeof p_stComp->aucPuncture);
  }
  m.ax_fAero[2] = stDam.a_fSavedAero[0];
  m.ax_fAero[3] = stDam.a_fSavedAero[1];
  m.ax_fAero[5] = stDam.a_fSavedAero[2];
  m.ax_fAero[6] = stDam.a_fSavedAero[3];
  // A fuel amount of 0 means leave the tank as it is.
  if (rFuel != 0) m.rFuel = rFuel;
  for (int32_t d = 0; d < p_stModel->lNbDesc; ++d) {
    stOODDesc &stDesc = p_stModel->p_stOODDesc[d];
    for (int32_t k = 0; k < stDesc.wNbMainObj; ++k) {
      stDesc.OODMainObj[k].wDisplayed = fn_wLow16(stDesc.OODMainObj[k].lIntact);
      stDesc.OODMainObj[k].wDisplayedCompanion = fn_wLow16(stDesc.OODMainObj[k].lIntactCompanion);
    }
    // Without a wheel change the displayed wheels must keep matching their damage records, so the
    // loop does not run.
    for (int32_t k = 0; lWheels && k < stDesc.wNbWheel; ++k) {
      stDesc.OODWheel[k].wDisplayed = fn_wLow16(stDesc.OODWheel[k].lIntact);
      stDesc.OODWheel[k].wDisplayedCompanion = fn_wLow16(stDesc.OODWheel[k].lIntactCompanion);
    }
  }
  fn_vPlaySlot(p_stComp, 50);
  fn_vStopBodyParticles(lCar);
  fn_vStopDamageSmoke(lCar);
}

void fn_vGetDamageLevels(int32_t lCar, uint8_t a_ucOut[8]) {
  // A part the car does not have reads as undamaged.
  auto fn_lLevel = [&](const stPartDamage *p) { return p ? p->lLevel : 0; };
  const int32_t lFront = fn_lLevel(fn_p_stBodyPart(lCar, 1));
  // Front damage fills two outputs: level 1 gives 1 and 0, level 2 gives 2 and 1, level 3 or more
  // gives 2 and 2. Output 2 is a plain 0 or 1 for the main body.
  a_ucOut[0] = static_cast<uint8_t>(lFront == 0 ? 0 : (lFront == 1 ? 1 : 2));
  a_ucOut[1] = static_cast<uint8_t>(lFront <= 1 ? 0 : (lFront == 2 ? 1 : 2));
  a_ucOut[2] = fn_lLevel(fn_p_stBodyPart(lCar, 0)) != 0;
  const int32_t lRear = fn_lLevel(fn_p_stBodyPart(lCar, 2));
  a_ucOut[3] = static_cast<uint8_t>(lRear > 2 ? 2 : lRear);
  // Competitor records and cars share their index.
  const stCompetitor *p_stComp = lCar >= 0 && lCar < C_lNbMaxCompetitors ? &g_a_stCompetitor[lCar] : nullptr;
  // The outputs list the front pair first, then the rear pair, while the wheel records run 0
  // front, 1 rear, 2 front, 3 rear.
  static constexpr int32_t a_lWheel[4] = {0, 2, 1, 3};
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t w = a_lWheel[i];
    const int32_t l = fn_lLevel(fn_p_stWheelPart(lCar, w));
    // A wheel marked broken reports 2 even if its damage level is 0; otherwise the level is capped
    // at 2.
    a_ucOut[4 + i] = static_cast<uint8_t>(p_stComp && p_stComp->aucWheelBroken[w] ? 2 : (l > 2 ? 2 : l));
  }
}
