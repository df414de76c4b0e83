// The circuit's anim positions (its ANC section) and the searches that place them on the
// ideal track and in the sectors.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/error.h"
#include "core/ksbf.h"
#include "core/mmg.h"
#include "race/anim.h"
#include "sim/circuit.h"
#include "sim/object3d.h"

// Loads the circuit's table of placed models, sorts it along the track and offers two linear
// searches, one over the track points and one over the sector boxes. The ideal track must be read
// before the table, because the loader checks each point index against g_lNbArcPoints. The sort
// then uses those indexes to fetch stamps.
stAnimPosition *g_p_stAvailableAnimPositions = nullptr;
int32_t g_lNbAnimPosition = 0;

namespace {
// Bytes of one position in the file.
constexpr size_t C_ulAnimPositionFileSize = 62;
} // namespace

// The first word is a presence flag: zero returns 0 with an empty table, whose pointer and count
// were reset beforehand.
int32_t fn_lReadBinaryANC(stKSBFFile *p_stFile) {
  g_p_stAvailableAnimPositions = nullptr;
  g_lNbAnimPosition = 0;
  if (KSBF_fn_ulReadU32(p_stFile) == 0) return 0;
  const int64_t llCount = KSBF_fn_ulReadU32(p_stFile);
  fn_vCheckCount(llCount, C_ulAnimPositionFileSize, p_stFile, "ANC");
  g_p_stAvailableAnimPositions = static_cast<stAnimPosition *>(fn_p_vReaderAlloc(
      static_cast<size_t>(llCount) * sizeof(stAnimPosition), "g_p_stAvailableAnimPositions", "fn_lReadBinaryANC"));
  for (int64_t i = 0; i < llCount; ++i) {
    stAnimPosition *p_stPos = &g_p_stAvailableAnimPositions[i];
    p_stPos->wValue = fn_wReadI16(p_stFile);
    const uint32_t ulModel = KSBF_fn_ulReadU32(p_stFile);
    // The test comes before the narrowing to a byte, which could turn a bad index into a valid
    // one.
    if (ulModel >= static_cast<uint32_t>(C_lNbAnimModels)) fn_vBadFile(p_stFile, "ANCMODEL");
    p_stPos->ucModel = static_cast<uint8_t>(ulModel);
    const uint32_t ulPoint = KSBF_fn_ulReadU32(p_stFile);
    // Without ideal track the point stays unknown; with one it must be one of its points.
    if (g_lNbArcPoints > 0 && ulPoint >= static_cast<uint32_t>(g_lNbArcPoints)) fn_vBadFile(p_stFile, "ANCPOINT");
    p_stPos->lTrackPoint = g_lNbArcPoints > 0 ? static_cast<int32_t>(ulPoint) : -1;
    fn_vReadVector(&p_stPos->stPosition, p_stFile);
    fn_vReadMatrix(&p_stPos->stOrientation, p_stFile);
    p_stPos->ucInUse = 0;
  }
  g_lNbAnimPosition = static_cast<int32_t>(llCount);
  return 1;
}

// Sorts a copy and writes it back, so an entry's index may change. The stable sort keeps the
// existing order among equal stamps.
void fn_vReinitAvailableAnimPositions() {
  if (g_lNbAnimPosition <= 0 || !g_p_stAvailableAnimPositions) return;
  stAnimPosition *p_stPosTmp =
      static_cast<stAnimPosition *>(MEM_fn_p_vAlloc(sizeof(stAnimPosition) * static_cast<size_t>(g_lNbAnimPosition)));
  if (!p_stPosTmp) fn_vFatalError("MEMORY", "ALLOCIN", "p_stPosTmp*g_lNbAnimPosition");
  std::memcpy(p_stPosTmp, g_p_stAvailableAnimPositions, sizeof(stAnimPosition) * g_lNbAnimPosition);
  auto fn_lStamp = [](const stAnimPosition &stP) -> int32_t {
    // A position without a usable track point gets 65536, which puts it behind every stamp below
    // that.
    if (stP.lTrackPoint < 0 || stP.lTrackPoint >= g_lNbArcPoints || !p_stAllPoints) return 0x10000;
    return p_stAllPoints[stP.lTrackPoint].uwStamp;
  };
  std::stable_sort(p_stPosTmp, p_stPosTmp + g_lNbAnimPosition,
                   [&](const stAnimPosition &a, const stAnimPosition &b) { return fn_lStamp(a) < fn_lStamp(b); });
  std::memcpy(g_p_stAvailableAnimPositions, p_stPosTmp, sizeof(stAnimPosition) * g_lNbAnimPosition);
  MEM_fn_vFree(p_stPosTmp);
}

// An offset of (3, -4, 2) counts as 9. Ties keep the lowest index, and without points the result
// is null.
stArcPoint *fn_p_stNearestIdealPoint(const stVector *p_stPosition) {
  stArcPoint *p_stBest = nullptr;
  int64_t llBest = INT64_MAX;
  for (int32_t i = 0; i < g_lNbArcPoints && p_stAllPoints; ++i) {
    const stVector &p = p_stAllPoints[i].stPosition;
    const int64_t d = std::llabs(int64_t{p.x} - p_stPosition->x) + std::llabs(int64_t{p.y} - p_stPosition->y) +
                      std::llabs(int64_t{p.z} - p_stPosition->z);
    // Three 32-bit differences can add up to more than 32 bits hold, hence the 64-bit sum.
    if (d < llBest) {
      llBest = d;
      p_stBest = &p_stAllPoints[i];
    }
  }
  return p_stBest;
}

// Sector 0 is also the answer when no box matches, so 0 alone does not prove the point is inside.
int32_t fn_lSectorOfPoint(tdrReal rX, tdrReal rY, tdrReal rZ) {
  for (int32_t i = 0; i < g_lNbSecteurs && Liste_Secteurs; ++i) {
    const stSecteur &s = Liste_Secteurs[i];
    if (rX > s.Boite_Min.x && rX < s.Boite_Max.x && rY > s.Boite_Min.y && rY < s.Boite_Max.y && rZ > s.Boite_Min.z &&
        rZ < s.Boite_Max.z)
      return i;
  }
  return 0;
}
