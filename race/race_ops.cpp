// Operations around a race's set-up and results.
#include "race/race_ops.h"

#include <algorithm>
#include <cstring>

#include "core/error.h"
#include "core/mmg.h"
#include "race/classification.h"
#include "race/game_thread.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "render/palette.h"
#include "render/tex_project.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/loadpics.h"

// Allocates zeroed car objects, deep-copies car mechanics, turns timing records into best laps and
// finishing orders, and ties texture-set names to loaded projects. The orders are arrays of car
// indices filled up to the returned or timed count, so the caller's array needs room for that
// many. g_stChampionship is the running total: fn_lSortChampionship and fn_vAccumulateLapTimes add
// the current timing records to it on each call, so a second call for the same race counts that
// race twice.
stChampionship g_stChampionship;
const int32_t C_a_lChampionshipPoints[6] = {10, 6, 4, 3, 2, 1};

namespace {

// Selects the race set-up block before allocating and leaves it selected, so later allocations
// that rely on the current block are affected too.
void *fn_p_vAllocObject(const char *szWhat) {
  MEM_fn_vSelectBlock(C_ucGameBlockRaceSetup, &g_a_stMemoryBlocks[C_ucGameBlockRaceSetup]);
  void *p_v = MEM_fn_p_vAlloc(C_ulCarObjectSize);
  if (!p_v) fn_vFatalError("MEMORY", "ALLOC", szWhat);
  std::memset(p_v, 0, C_ulCarObjectSize);
  return p_v;
}

} // namespace

void fn_vCreateCarObjectPoolN(stCarObjectPool *p_stPool, int32_t lCount) {
  *p_stPool = stCarObjectPool{};
  // A request of 12 gives 10 cars and -1 gives none; the unused entries stay null from the reset
  // above.
  const int32_t n = std::clamp(lCount, 0, C_lNbPoolCars);
  for (int32_t i = 0; i < n; ++i) p_stPool->a_p_vCars[i] = fn_p_vAllocObject("ObjetVoiture");
  p_stPool->lNbCars = n;
}

void fn_vCreateCarObjectPool(stCarObjectPool *p_stPool) {
  // This must come before the shadows, because it clears the whole pool, shadow entries included.
  fn_vCreateCarObjectPoolN(p_stPool, C_lNbPoolCars);
  for (int32_t i = 0; i < C_lNbPoolShadows; ++i) p_stPool->a_p_vShadows[i] = fn_p_vAllocObject("ObjetShadow");
  p_stPool->lNbShadows = C_lNbPoolShadows;
}

void fn_vCopyWheelRecord(stWheel *p_stTo, const stWheel *p_stFrom) { *p_stTo = *p_stFrom; }

void fn_vCopyCarMechanics(stMeca *p_stTo, const stMeca *p_stFrom, stCar *) {
  // Copying onto itself must stop here, or clearing the curve pointer below would lose the only
  // curve.
  if (p_stTo == p_stFrom) return;
  *p_stTo = *p_stFrom;
  for (int32_t i = 0; i < C_lNbContactRecords; ++i)
    fn_vCopyWheelRecord(&p_stTo->ax_stWheel[i], &p_stFrom->ax_stWheel[i]);
  // The structure copy left both cars pointing at one curve. Clearing the pointer first means a
  // source without a curve gives a copy without one.
  p_stTo->p_curEngineCurve = nullptr;
  if (p_stFrom->p_curEngineCurve) {
    void *p_v = MEM_fn_p_vAlloc(sizeof(stEngineCurve));
    if (!p_v) fn_vFatalError("MEMORY", "ALLOC", "EngineCurve");
    std::memcpy(p_v, p_stFrom->p_curEngineCurve, sizeof(stEngineCurve));
    p_stTo->p_curEngineCurve = static_cast<stEngineCurve *>(p_v);
  }
}

void fn_vWriteVertexList(FILE *p_xFile, const stVector *a_stVertices, int16_t wCount) {
  std::fprintf(p_xFile, "%hd \n", wCount);
  for (int16_t i = 0; i < wCount; ++i)
    std::fprintf(p_xFile, "%ld %ld %ld \n", static_cast<long>(a_stVertices[i].x), static_cast<long>(a_stVertices[i].y),
                 static_cast<long>(a_stVertices[i].z));
}

int32_t fn_lGetBestLapNumber(int32_t lComp, tdrReal *p_rBest) {
  if (lComp < 0 || lComp >= fn_lNbTimedCars()) return 0;
  const stTimingRecord &r = g_a_stTimingRecord[lComp];
  // Lap l (from 1) is complete once the counter has passed it; the table holds laps 1 on.
  const int32_t lDriven = std::min<int32_t>(r.ucLapCounter - 1, C_lNbTimingLaps - 1);
  int32_t lBest = 0;
  // Laps with a time of zero or less are skipped, and the strict comparison keeps the earlier of
  // two equal laps.
  for (int32_t l = 1; l <= lDriven; ++l)
    if (r.a_rLapTimes[l] > 0 && (lBest == 0 || r.a_rLapTimes[l] < r.a_rLapTimes[lBest])) lBest = l;
  if (lBest && p_rBest) *p_rBest = r.a_rLapTimes[lBest];
  return lBest;
}

int32_t fn_lFirstOfTwoChars(const char *szText, char cA, char cB) {
  for (const char *p = szText; p && *p; ++p) {
    if (*p == cA) return -1;
    if (*p == cB) return 1;
  }
  return 0;
}

void fn_vIdentityOrder(int32_t *a_lOrder) {
  const int32_t n = fn_lNbTimedCars();
  for (int32_t i = 0; i < n; ++i) a_lOrder[i] = i;
  // The comparison calls every pair equal, so the stable sort leaves the identity order as it is.
  std::stable_sort(a_lOrder, a_lOrder + n, [](int32_t, int32_t) { return false; });
}

int32_t fn_lCompareByTiming(int32_t lA, int32_t lB) {
  const uint32_t ulA = g_a_stTimingRecord[lA].ulRank, ulB = g_a_stTimingRecord[lB].ulRank;
  return ulA < ulB ? -1 : (ulA > ulB ? 1 : 0);
}

int32_t fn_lSortByTiming(int32_t *a_lOrder) {
  const int32_t n = fn_lNbTimedCars();
  for (int32_t i = 0; i < n; ++i) a_lOrder[i] = i;
  // Cars of equal rank keep their index order, because the sort is stable.
  std::stable_sort(a_lOrder, a_lOrder + n, [](int32_t a, int32_t b) { return fn_lCompareByTiming(a, b) < 0; });
  return n;
}

int32_t fn_lPositionOf(int32_t lCar, const int32_t *a_lOrder, int32_t lCount) {
  for (int32_t i = 0; i < lCount; ++i)
    if (a_lOrder[i] == lCar) return i + 1;
  return 0;
}

int32_t fn_lSortChampionship(int32_t *a_lOrder) {
  const int32_t n = std::min(fn_lNbTimedCars(), C_lNbChampionshipCars);
  stChampionship &c = g_stChampionship;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t lPosition = fn_lRacePosition(i);
    // A finished car in third place gets entry 2, 4 points. One that has not finished gets none,
    // but its time is still added below.
    if (fn_bTimingFinished(i) && lPosition >= 1 && lPosition <= 6)
      c.a_lPoints[i] += C_a_lChampionshipPoints[lPosition - 1];
    // Summed in 64 bits and then capped, so a huge total cannot wrap to a negative time and win
    // the tie on points.
    c.a_rTime[i] = fn_lSaturateTo32(int64_t{c.a_rTime[i]} + fn_rFinishTime(i));
    a_lOrder[i] = i;
  }
  std::stable_sort(a_lOrder, a_lOrder + n, [](int32_t a, int32_t b) {
    if (g_stChampionship.a_lPoints[a] != g_stChampionship.a_lPoints[b])
      return g_stChampionship.a_lPoints[a] > g_stChampionship.a_lPoints[b];
    return g_stChampionship.a_rTime[a] < g_stChampionship.a_rTime[b];
  });
  return n;
}

void fn_vAccumulateLapTimes() {
  const int32_t n = std::min(fn_lNbTimedCars(), C_lNbChampionshipCars);
  for (int32_t i = 0; i < n; ++i) {
    const stTimingRecord &r = g_a_stTimingRecord[i];
    // The column is the lap number, bounded by the shorter of the two tables.
    for (int32_t l = 0; l < C_lNbChampionshipLaps && l < C_lNbTimingLaps; ++l)
      g_stChampionship.aa_rLapTimes[i][l] =
          fn_lSaturateTo32(int64_t{g_stChampionship.aa_rLapTimes[i][l]} + r.a_rLapTimes[l]);
  }
}

void fn_vNoOp1() {}
void fn_vNoOp2() {}
void fn_vNoOp3() {}

int32_t fn_lFindTextureSet(const stCarModelEntry *p_stEntry) {
  // Reached with null when no car model is loaded. The 0 returned for failure is also the index of
  // the first project, so callers cannot tell the two apart.
  if (p_stEntry == nullptr || p_stEntry->lDescText < 0 || p_stEntry->lDescText >= g_lNbDescTextCars ||
      p_stEntry->lDescText >= NB_MAX_DESC_TEXT_CARS)
    return 0;
  // Sixteen characters and a terminator, which the zero fill supplies: "ABC DEF" becomes "ABC".
  char szSet[17] = {};
  const char *szName = g_ax_stDescTextCars[p_stEntry->lDescText].szName;
  for (size_t i = 0; i < 16 && szName[i] != 0 && szName[i] != ' '; ++i) szSet[i] = szName[i];
  const int32_t lProject = fn_lFindTextureProject(szSet);
  return lProject < 0 ? 0 : lProject;
}

int32_t fn_lLoadTextureSetPalette(const char *szName, int32_t lSlot) {
  const int32_t lProject = fn_lFindTextureProject(szName);
  // Mend: only the texture-set palette slots that exist.
  if (lProject < 0 || lSlot < 0 || lSlot >= C_lNbTextureSetPalettes) return 1;
  // Byte 768 is set only when the project supplies a palette; the remapping below runs either way.
  if (fn_bGetProjectPalette(lProject, g_a_ucTextureSetPalettes[lSlot])) g_a_ucTextureSetPalettes[lSlot][768] = 1;
  fn_vRemapTexturePages(lProject, 0, lSlot);
  return 0;
}

int16_t fn_hSectionOffset(int32_t lIndex) {
  for (int32_t p = 0; p < g_lNbTextureProjects && p < C_lNbMaxTextureProjects; ++p) {
    const stTextureProject &stP = g_ax_stTextureProjects[p];
    // With a first texture of 40 and 10 textures, index 43 gives 3 and index 50 belongs to a later
    // project or to none.
    if (lIndex >= stP.lFirstTexture && lIndex - stP.lFirstTexture < stP.lNbTextures)
      return static_cast<int16_t>(lIndex - stP.lFirstTexture);
  }
  return -1;
}
