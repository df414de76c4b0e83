// The race's snapshot around a showing (see replay_snapshot.h).
#include "replay/replay_snapshot.h"

#include <cstring>
#include <vector>

#include "race/competitor.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "render/smoke.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/damage.h"
#include "sim/debris.h"
#include "sim/movable.h"
#include "sim/object3d.h"

namespace {

// Copies the cars, competitors, damage parts, movable objects, detached parts, smoke and effect
// flags and the race time out of the globals, and puts them back later. One static record holds it
// all, so a second take overwrites the first. The restore does nothing unless a take came before
// it, and it clears bTaken at its end, so a snapshot is put back once at most. Both functions go
// through the same fields, and a field added to one must be added to the other.
struct stSnapshot {
  bool bTaken = false;
  std::vector<stCar> a_stCars;
  std::vector<stCompetitor> a_stCompetitors;
  std::vector<stPartDamage> a_stParts;
  std::vector<stObjet> a_stObjects;
  int32_t lNbObjects = 0;
  int32_t lNbDetached = 0;
  stDetachedPart a_stDetached[C_lNbMaxDetachedParts];
  uint8_t a_ucSmoke[C_lNbSmokeCars];
  uint8_t a_ucEffects[C_lNbMaxCompetitors];
  uint32_t ulDetachWord = 0;
  uint8_t bDebrisActive = 0;
  tdrReal rRaceTime = 0;
};
stSnapshot g_stSnapshot;

// Part records of car i: 3 main parts, then 4 wheel parts.
template <typename F> void fn_vEachPart(F f) {
  // A missing array is passed as null instead of being left out, so a car gives seven calls in a
  // fixed order. The first wheel part of car 2 is call 2 * 7 + 3 = 17, counted from 0, whichever
  // arrays exist.
  for (int32_t i = 0; i < C_lNbMaxCars; ++i) {
    stCarDamage &d = g_ax_stAllCarDamage[i];
    for (int32_t k = 0; k < 3; ++k) f(d.p_stMainObjDom != nullptr ? &d.p_stMainObjDom[k] : nullptr);
    for (int32_t k = 0; k < 4; ++k) f(d.p_stWheelDom != nullptr ? &d.p_stWheelDom[k] : nullptr);
  }
}

} // namespace

void REPLAY_fn_vTakeSnapshot() {
  stSnapshot &s = g_stSnapshot;
  s.bTaken = true;
  s.a_stCars.assign(g_ax_stCars, g_ax_stCars + C_lNbMaxCars);
  s.a_stCompetitors.assign(g_a_stCompetitor, g_a_stCompetitor + C_lNbMaxCompetitors);
  s.a_stParts.clear();
  fn_vEachPart([&](stPartDamage *p) { s.a_stParts.push_back(p != nullptr ? *p : stPartDamage{}); });
  s.a_stObjects.clear();
  // Copies the whole room, not just the objects in use. Without an array the copy stays empty and
  // the restore leaves the objects alone.
  if (Objets_Collisionnables != nullptr)
    s.a_stObjects.assign(Objets_Collisionnables, Objets_Collisionnables + fn_lMovableRoom());
  s.lNbObjects = g_lNbObjetsCollisionnables;
  s.lNbDetached = g_lNbDetachedParts;
  std::memcpy(s.a_stDetached, g_a_stDetachedParts, sizeof s.a_stDetached);
  std::memcpy(s.a_ucSmoke, g_a_ucDamageSmokeOn, sizeof s.a_ucSmoke);
  std::memcpy(s.a_ucEffects, g_aucReplayEffects, sizeof s.a_ucEffects);
  s.ulDetachWord = g_ulReplayDetachWord;
  s.bDebrisActive = g_bDebrisActive;
  s.rRaceTime = g_rRaceTime;
}

void REPLAY_fn_vRestoreSnapshot() {
  stSnapshot &s = g_stSnapshot;
  if (!s.bTaken) return;
  std::copy(s.a_stCars.begin(), s.a_stCars.end(), g_ax_stCars);
  std::copy(s.a_stCompetitors.begin(), s.a_stCompetitors.end(), g_a_stCompetitor);
  size_t i = 0;
  fn_vEachPart([&](stPartDamage *p) {
    if (p != nullptr) *p = s.a_stParts[i];
    // Counts null parts too, to stay in step with the placeholders stored by the take.
    ++i;
  });
  if (Objets_Collisionnables != nullptr && !s.a_stObjects.empty())
    std::copy(s.a_stObjects.begin(), s.a_stObjects.end(), Objets_Collisionnables);
  g_lNbObjetsCollisionnables = s.lNbObjects;
  g_lNbDetachedParts = s.lNbDetached;
  std::memcpy(g_a_stDetachedParts, s.a_stDetached, sizeof s.a_stDetached);
  std::memcpy(g_a_ucDamageSmokeOn, s.a_ucSmoke, sizeof s.a_ucSmoke);
  std::memcpy(g_aucReplayEffects, s.a_ucEffects, sizeof s.a_ucEffects);
  g_ulReplayDetachWord = s.ulDetachWord;
  g_bDebrisActive = s.bDebrisActive;
  g_rRaceTime = s.rRaceTime;
  s.bTaken = false;
}
