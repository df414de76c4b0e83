// The audible-car list.
#include "race/audible.h"

#include <cstdlib>

#include "race/views.h"
#include "sim/car.h"
#include "race/race_pending.h"

// Ranks the cars by distance to the listener and keeps a packed list in the first g_lNbAudibleCars
// slots. An update first refreshes the distances of listed cars, then offers the others a slot,
// and last switches the link flags by range. That order matters: evictions must compare this
// frame's distances.
stAudibleCar g_a_stAudibleCars[C_lNbAudibleCars];
int32_t g_lNbAudibleCars;
// Indexed by competitor number. Here lLinked means the car was already in the audible list, not
// that it is in range.
stAudibleCar g_a_stCarListenerDistance[C_lNbMaxCompetitors];
int32_t g_lAudibleLimit = C_lNbAudibleCars;

int32_t fn_vResetAudibleCars() {
  g_lNbAudibleCars = 0;
  for (stAudibleCar &stA : g_a_stAudibleCars) stA = stAudibleCar{};
  return 1;
}

void fn_vUpdateAudibleCars(const stPlayerView *p_stView) {
  if (!p_stView) return;
  const stVector &L = p_stView->stCamera.stPosition;
  const int32_t f = p_stView->lFollowed & 0xFF;
  const int32_t n = g_lNbCompetitors < C_lNbMaxCompetitors ? g_lNbCompetitors : C_lNbMaxCompetitors;
  for (int32_t i = 0; i < n; ++i) {
    stCompetitor *p_stComp = &g_a_stCompetitor[i];
    if ((p_stComp->aucFlags[1] & 1) || !p_stComp->p_stCar) continue;
    // The followed car keeps distance 0, and fn_bAddAudibleCar only evicts distances above 0.
    tdrReal rDistance = 0;
    if (i != f) {
      const stVector &P = p_stComp->p_stCar->stMeca_.stPosition;
      rDistance = fn_lSaturateTo32(std::llabs(int64_t{L.x} - P.x) + std::llabs(int64_t{L.y} - P.y) +
                                   std::llabs(int64_t{L.z} - P.z));
    }
    stAudibleCar &stD = g_a_stCarListenerDistance[i];
    stD.p_stCompetitor = p_stComp;
    stD.rDistance = rDistance;
    stD.lLinked = fn_bSetAudibleCarDistance(p_stComp, rDistance) ? 1 : 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    const stCompetitor *p_stComp = &g_a_stCompetitor[i];
    // The same filter as in the first pass, so only rows filled in this update are read.
    if ((p_stComp->aucFlags[1] & 1) || !p_stComp->p_stCar) continue;
    const stAudibleCar &stD = g_a_stCarListenerDistance[i];
    if (!stD.lLinked) fn_bAddAudibleCar(stD.p_stCompetitor, stD.rDistance);
  }
  fn_vLinkAudibleCars();
}

bool fn_bSetAudibleCarDistance(stCompetitor *p_stComp, tdrReal rDistance) {
  for (int32_t i = 0; i < g_lNbAudibleCars; ++i)
    if (g_a_stAudibleCars[i].p_stCompetitor == p_stComp) {
      g_a_stAudibleCars[i].rDistance = rDistance;
      return true;
    }
  return false;
}

// With listed distances 0, 10, 40, 25 and 60, a newcomer at 30 replaces the 60, while one at 70 is
// refused with false.
bool fn_bAddAudibleCar(stCompetitor *p_stComp, tdrReal rDistance) {
  if (g_lNbAudibleCars < C_lNbAudibleCars) {
    g_a_stAudibleCars[g_lNbAudibleCars++] = {p_stComp, rDistance, 0};
    return true;
  }
  // The farthest listed car at least as far as the newcomer; the followed car (0) stays.
  int32_t lFarthest = -1;
  tdrReal rFarthest = 0;
  for (int32_t i = 0; i < g_lNbAudibleCars; ++i) {
    const tdrReal r = g_a_stAudibleCars[i].rDistance;
    if (r >= rDistance && r > rFarthest) rFarthest = r, lFarthest = i;
  }
  if (lFarthest < 0) return false;
  // The sounds stop before the slot is overwritten, while it still names the evicted car.
  fn_bStopCarSounds(g_a_stAudibleCars[lFarthest].p_stCompetitor);
  g_a_stAudibleCars[lFarthest] = {p_stComp, rDistance, 0};
  return true;
}

// Acts only on a change of state, so sounds are stopped once on leaving the range. A car exactly
// at the limit counts as inside.
void fn_vLinkAudibleCars() {
  for (int32_t i = 0; i < g_lNbAudibleCars; ++i) {
    stAudibleCar &stA = g_a_stAudibleCars[i];
    if (stA.lLinked && stA.rDistance > C_rAudibleRange) {
      fn_bStopCarSounds(stA.p_stCompetitor);
      stA.lLinked = 0;
    } else if (!stA.lLinked && stA.rDistance <= C_rAudibleRange) {
      // The sound layer's microphone link answers 1 and does nothing more.
      stA.lLinked = 1;
    }
  }
}

void fn_vRemoveAudibleCar(stCompetitor *p_stComp) {
  int32_t lAt = -1;
  for (int32_t i = 0; i < g_lNbAudibleCars && g_a_stAudibleCars[i].p_stCompetitor; ++i)
    if (g_a_stAudibleCars[i].p_stCompetitor == p_stComp) {
      lAt = i;
      break;
    }
  if (lAt < 0) return;
  // Closing the gap keeps the list packed. The last slot is cleared while the count still includes
  // it.
  for (int32_t i = lAt; i + 1 < g_lNbAudibleCars; ++i) g_a_stAudibleCars[i] = g_a_stAudibleCars[i + 1];
  g_a_stAudibleCars[g_lNbAudibleCars - 1] = stAudibleCar{};
  fn_bStopCarSounds(p_stComp);
  --g_lNbAudibleCars;
}

// The subject is matched by the address of a car's stMeca_, so a pointer to the car or competitor
// itself is not what it expects.
bool fn_bIsCarAudible(const void *p_vSubject) {
  int32_t i = 0;
  for (; i < g_lNbAudibleCars; ++i) {
    const stCompetitor *p_stComp = g_a_stAudibleCars[i].p_stCompetitor;
    if (p_stComp && p_stComp->p_stCar && &p_stComp->p_stCar->stMeca_ == p_vSubject) break;
  }
  // A car that is not found leaves i equal to the count. With a limit of 3, a car in slot 3 is
  // also refused.
  return i < g_lAudibleLimit && i < g_lNbAudibleCars;
}
