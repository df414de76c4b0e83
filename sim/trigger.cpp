// Trigger lines: crossing test and dispatch of the side's action list.
#include "sim/trigger.h"

#include <cstdlib>

#include "race/events.h"
#include "race/race_pending.h"
#include "sim/object3d.h"

stTriggerLine *g_p_stTriggerLines = nullptr;
int32_t g_lNbTriggerLines = 0;

namespace {
constexpr int64_t C_llQuickReject = 100 * int64_t{C_rOne};
constexpr int32_t C_lExtentSlack = 32;
// Longest list walked by the finder; the reader rejects cyclic lists.
constexpr int32_t C_lMaxListWalk = 65536;

inline int64_t fn_llDotDiff(const stVector &n, const stVector &p0, const stVector *p_stA) {
  return (static_cast<__int128>(n.x) * (int64_t{p0.x} - p_stA->x) +
          static_cast<__int128>(n.y) * (int64_t{p0.y} - p_stA->y) +
          static_cast<__int128>(n.z) * (int64_t{p0.z} - p_stA->z)) >>
         16;
}

// The crossing coordinate lies within the gate's ends (with slack); an end pair
// closer than the slack does not limit it.
inline bool fn_bWithin(int64_t q, int32_t e0, int32_t e1) {
  const int64_t e = int64_t{e1} - e0;
  if (e > C_lExtentSlack) return e0 - C_lExtentSlack <= q && q <= int64_t{e1} + C_lExtentSlack;
  if (e < -C_lExtentSlack) return e1 - C_lExtentSlack <= q && q <= int64_t{e0} + C_lExtentSlack;
  return true;
}
} // namespace

void fn_vCreateTriggerLines(int32_t lCount) {
  g_p_stTriggerLines = lCount > 0 ? static_cast<stTriggerLine *>(fn_p_vReaderAlloc(
                                        lCount * sizeof(stTriggerLine), "g_p_stTriggerLines", "fn_vCreateTriggerLines"))
                                  : nullptr;
  g_lNbTriggerLines = lCount > 0 ? lCount : 0;
}

void fn_vClearTriggerLines() {
  fn_vResetEventObject(C_lPoolTriggerLines);
  g_lNbTriggerLines = 0;
}

int8_t fn_lCrossTriggerLine(const stTriggerLine *p_stLine, const stVector *p_stA, const stVector *p_stB) {
  const stVector &n = p_stLine->stNormal, &p0 = p_stLine->stBottom0;
  const int64_t dA = fn_llDotDiff(n, p0, p_stA), dB = fn_llDotDiff(n, p0, p_stB);
  int8_t cDirection;
  if (dA >= 0 && dB < 0) cDirection = 1;
  else if (dA < 0 && dB > 0) cDirection = -1;
  else return 0;
  // t = dA / (dA - dB) in [0, 1]; the crossing point Q = A + t (B - A).
  const int64_t t = static_cast<int64_t>((static_cast<__int128>(dA) << 16) / (dA - dB));
  const int64_t qx = p_stA->x + ((t * (int64_t{p_stB->x} - p_stA->x)) >> 16);
  const int64_t qy = p_stA->y + ((t * (int64_t{p_stB->y} - p_stA->y)) >> 16);
  const int64_t qz = p_stA->z + ((t * (int64_t{p_stB->z} - p_stA->z)) >> 16);
  if (!fn_bWithin(qx, p0.x, p_stLine->stBottom1.x) || !fn_bWithin(qy, p0.y, p_stLine->stBottom1.y)) return 0;
  if (qz < p0.z || qz > p_stLine->stTop1.z) return 0;
  return cDirection;
}

void fn_vDispatchTriggerLines(stCar *p_stCar, const stVector *p_stA, const stVector *p_stB) {
  for (int32_t i = 0; i < g_lNbTriggerLines; ++i) {
    stTriggerLine *p_stLine = &g_p_stTriggerLines[i];
    const int64_t llNear0 =
        std::llabs(int64_t{p_stLine->stBottom0.x} - p_stA->x) + std::llabs(int64_t{p_stLine->stBottom0.y} - p_stA->y);
    const int64_t llNear1 =
        std::llabs(int64_t{p_stLine->stBottom1.x} - p_stA->x) + std::llabs(int64_t{p_stLine->stBottom1.y} - p_stA->y);
    if (!(llNear0 < C_llQuickReject || llNear1 <= C_llQuickReject)) continue;
    const int8_t cDirection = fn_lCrossTriggerLine(p_stLine, p_stA, p_stB);
    if (cDirection == 0) continue;
    stTriggerContext stContext{};
    stContext.p_stLine = p_stLine;
    stContext.cSide = cDirection;
    stContext.p_stCar = p_stCar;
    stContext.ulSourceId = C_ulTriggerSourceTag | static_cast<uint32_t>(i);
    fn_vRunEventList(cDirection > 0 ? p_stLine->p_stPositive : p_stLine->p_stNegative, &stContext);
  }
}

int32_t fn_lFindTriggerLineAction(const stTriggerLine *p_stLine,
                                  stEventAction *(*p_fnAction)(void *, void *, stEventAction *),
                                  stEventAction **p_p_stNode, int32_t lSide) {
  *p_p_stNode = nullptr;
  const auto fn_p_stFind = [p_fnAction](stEventAction *p_stNode) -> stEventAction * {
    for (int32_t lSteps = 0; p_stNode && lSteps < C_lMaxListWalk; p_stNode = p_stNode->p_stNext, ++lSteps)
      if (p_stNode->p_fnAction == p_fnAction) return p_stNode;
    return nullptr;
  };
  if (lSide >= 0 && (*p_p_stNode = fn_p_stFind(p_stLine->p_stPositive))) return 1;
  if (lSide <= 0 && (*p_p_stNode = fn_p_stFind(p_stLine->p_stNegative))) return -1;
  return 0;
}
