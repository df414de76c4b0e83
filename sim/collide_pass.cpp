// Neighbour masks and the collision pass run after every simulation step.
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/collide.h"
#include "sim/damage.h"
#include "sim/movable.h"
#include "sim/physics_race.h"
#include "sim/prism.h"

namespace {
constexpr tdrReal C_rCrashSpeed = 0xA0000; // 10.0
constexpr tdrReal C_rHitSpeed = 0x20000;   // 2.0
constexpr int32_t C_lSlotHit = 8, C_lSlotWheelHit = 26, C_lSlotCrash = 27, C_lSlotScrape = 36;
constexpr int32_t C_lReplayCrash = 25;

bool fn_bPlayCarSlot(stCar *p_stCar, int32_t lSlot) {
  stCarBruit *p_stSound = p_stCar->stMeca_.Bruit;
  if (!p_stSound) return false;
  return fn_bPlaySoundOnObject(&p_stCar->stMeca_, fn_ulCarSoundHandle(&p_stCar->stMeca_), p_stSound->a_p_vEvent[lSlot],
                               g_lImpactSoundVolume, 0, 0);
}

void fn_vImpactSounds(int32_t i, int32_t j, tdrReal s, uint8_t ucKind) {
  stCar *a = g_a_stCompetitor[i].p_stCar, *b = g_a_stCompetitor[j].p_stCar;
  uint8_t &ucA = a->stMeca_.ucMecaFlags, &ucB = b->stMeca_.ucMecaFlags;
  if (s > C_rCrashSpeed) {
    if ((ucA | ucB) & C_ucMecaCrashSound) return;
    if (!fn_bPlayCarSlot(a, C_lSlotCrash)) return;
    ucA |= C_ucMecaCrashSound;
    ucB |= C_ucMecaCrashSound;
    REPLAY_fn_vAddCarEvent(i, C_lReplayCrash);
    REPLAY_fn_vAddCarEvent(j, C_lReplayCrash);
  } else if (s > C_rHitSpeed) {
    if ((ucA | ucB) & C_ucMecaScrapeSound) return;
    if (!fn_bPlayCarSlot(a, ucKind == 0 ? C_lSlotHit : C_lSlotWheelHit)) return;
    if (!fn_bPlayCarSlot(a, C_lSlotScrape)) return;
    ucA |= C_ucMecaScrapeSound;
    ucB |= C_ucMecaScrapeSound;
  }
}
} // namespace

bool fn_bIsRetired(const stCompetitor *p_stComp) { return p_stComp->aucFlags[1] & 1; }

void fn_vClearNeighbourMasks() {
  for (int32_t i = 0; i < g_lNbCompetitors && i < C_lNbMaxCompetitors; ++i) g_a_stCompetitor[i].ulNeighbours = 0;
}

void fn_vUpdateNeighbourMasks() {
  const int32_t n = g_lNbCompetitors < C_lNbMaxCompetitors ? g_lNbCompetitors : C_lNbMaxCompetitors;
  // The cars still racing, their positions and masks gathered once: every pair reads them.
  int32_t a_lRacing[C_lNbMaxCompetitors];
  stVector a_stAt[C_lNbMaxCompetitors];
  uint32_t a_ulMask[C_lNbMaxCompetitors];
  int32_t lNbRacing = 0;
  for (int32_t i = 0; i < n; ++i) {
    const stCompetitor &c = g_a_stCompetitor[i];
    if (fn_bIsRetired(&c)) continue;
    a_lRacing[lNbRacing] = i;
    a_stAt[lNbRacing] = c.p_stCar->stMeca_.stPosition;
    a_ulMask[lNbRacing++] = c.ulNeighbours;
  }
  for (int32_t a = 0; a < lNbRacing; ++a) {
    const int32_t i = a_lRacing[a];
    const stVector &p = a_stAt[a];
    for (int32_t b = a + 1; b < lNbRacing; ++b) {
      const int32_t j = a_lRacing[b];
      const stVector &q = a_stAt[b];
      const stVector D = {fn_lWrapSub(p.x, q.x), fn_lWrapSub(p.y, q.y), fn_lWrapSub(p.z, q.z)};
      const int64_t llM = static_cast<int64_t>(D.x < 0 ? -static_cast<int64_t>(D.x) : D.x) +
                          (D.y < 0 ? -static_cast<int64_t>(D.y) : D.y) + (D.z < 0 ? -static_cast<int64_t>(D.z) : D.z);
      if (llM <= C_rNearManhattan) {
        a_ulMask[a] |= 1u << j;
        a_ulMask[b] |= 1u << i;
        const tdrReal L = fn_rVectorLength(&D);
        g_a_stCompetitor[i].arNeighbourDistance[j] = L;
        g_a_stCompetitor[j].arNeighbourDistance[i] = L;
      } else {
        a_ulMask[a] &= ~(1u << j);
        a_ulMask[b] &= ~(1u << i);
      }
    }
  }
  for (int32_t a = 0; a < lNbRacing; ++a) g_a_stCompetitor[a_lRacing[a]].ulNeighbours = a_ulMask[a];
}

void fn_vCollideAllCars() {
  const int32_t n = g_lNbCompetitors < C_lNbMaxCompetitors ? g_lNbCompetitors : C_lNbMaxCompetitors;
  // Phase 1: near pairs of cars.
  for (int32_t i = 0; i < n - 1; ++i) {
    stCompetitor &ci = g_a_stCompetitor[i];
    const stCompetitor &ri = g_a_stCompetitor[i];
    if (fn_bIsRetired(&ci) || ri.ulNeighbours == 0) continue;
    for (int32_t j = i + 1; j < n; ++j) {
      if (fn_bIsRetired(&g_a_stCompetitor[j])) continue;
      if (!(ri.ulNeighbours & (1u << j)) || ri.arNeighbourDistance[j] >= C_rContactDistance) continue;
      uint8_t ucKind = 0;
      tdrReal s = fn_lCollideCars(&ci, &g_a_stCompetitor[j], &ucKind);
      // Only the sound choice sees the halved speed.
      if ((ci.ulFlags & 1u) && g_stRaceOptions.ucDamageMode != C_ucDamageRealistic) s >>= 1;
      fn_vImpactSounds(i, j, s, ucKind);
    }
  }
  // Phase 2: expiry of old detached parts.
  for (int32_t k = 0; k < g_lNbObjetsCollisionnables; ++k) {
    const int32_t lFirst = g_lNbObjetsCollisionnables - g_lNbDetachedParts;
    if (k < lFirst) continue;
    if (fn_lWrapSub(g_rRaceTime, g_a_stDetachedParts[k - lFirst].rTime) <= C_rDetachedLifetime) continue;
    fn_vRemoveMovableObject(&Objets_Collisionnables[k]);
    fn_vRemoveDetachedEntry(k - lFirst);
  }
  // Phase 3: cars against movable objects.
  // The car's reach is worked out once and again after each hit (a hit may change the car);
  // an object beyond the two reaches is not tested. The objects' positions and reaches are
  // gathered once and again after each hit (a hit moves the object and may run its
  // actions); a test that does not hit changes nothing.
  struct stObjectReach {
    stVector stPosition;
    int64_t llReach; // -1 without a bounding prism
  };
  stObjectReach a_stObjects[C_lNbMotionFlags];
  const auto fn_vGatherObjects = [&a_stObjects]() {
    for (int32_t k = 0; k < g_lNbObjetsCollisionnables && k < C_lNbMotionFlags; ++k) {
      const stObjet &o = Objets_Collisionnables[k];
      a_stObjects[k] = {o.Position, o.Englobant ? fn_llPrismeReach(o.Englobant) : -1};
    }
  };
  fn_vGatherObjects();
  for (int32_t i = 0; i < n; ++i) {
    stCompetitor &c = g_a_stCompetitor[i];
    if (fn_bIsRetired(&c)) continue;
    const stCar *p_stCar = c.p_stCar;
    if (!p_stCar->p_st3DCar || !p_stCar->p_st3DCar->p_stPrisme) continue;
    int64_t llCarReach = fn_llPrismeReach(p_stCar->p_st3DCar->p_stPrisme);
    for (int32_t k = 0; k < g_lNbObjetsCollisionnables && k < C_lNbMotionFlags; ++k) {
      const stObjectReach &r = a_stObjects[k];
      if (r.llReach < 0 || fn_bApartBeyond(&p_stCar->stDisplayPosition, &r.stPosition, llCarReach + r.llReach))
        continue;
      if (!fn_bCollideCarObject(&c, &Objets_Collisionnables[k])) continue;
      g_a_ucObjectInMotion[k] |= 1;
      fn_vGatherObjects();
      if (!p_stCar->p_st3DCar || !p_stCar->p_st3DCar->p_stPrisme) break;
      llCarReach = fn_llPrismeReach(p_stCar->p_st3DCar->p_stPrisme);
    }
  }
  // Phase 4: objects in motion push the others, then take their own step.
  for (int32_t b = 0; b < g_lNbObjetsCollisionnables && b < C_lNbMotionFlags; ++b) {
    if (!g_a_ucObjectInMotion[b]) continue;
    for (int32_t s = 0; s < g_lNbObjetsCollisionnables && s < C_lNbMotionFlags; ++s) {
      if (s == b) continue;
      g_a_ucObjectInMotion[s] |= fn_bCollideObjects(&Objets_Collisionnables[b], &Objets_Collisionnables[s]);
    }
    fn_vStepMovableObject(&Objets_Collisionnables[b]);
  }
}
