// Trigger lines: crossing test and dispatch of the side's action list.
#include "sim/trigger.h"

#include <cstdlib>
#include <vector>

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

// The lines sorted into square cells of the x, y plane, each cell listing in ascending order
// the lines whose near test can pass for a first point in it. The near test passes only
// when the point is within C_llQuickReject in x and in y of one end of the line, so within
// [lowest end x - C_llQuickReject, highest end x + C_llQuickReject] and likewise in y: a
// line is listed in every cell that box touches, and a point in no listed line's box (or
// outside the grid) passes no line's near test. Valid only for the line array and count it
// was built from, which the circuit keeps as read.
struct stTriggerGrid {
  const stTriggerLine *p_stLines = nullptr;
  int32_t lNbLines = 0;
  int64_t llLowX = 0, llLowY = 0;
  int32_t lShift = 0, lNbX = 0, lNbY = 0;
  std::vector<int32_t> a_lFirst; // per cell, its first entry of a_lLine; one more at the end
  std::vector<int32_t> a_lLine;
};
stTriggerGrid g_stTriggerGrid;
constexpr int32_t C_lGridFirstShift = 23;   // cells of 128 units at the finest
constexpr int64_t C_llGridMaxCells = 65536; // coarser cells beyond this many

void fn_vLineBox(const stTriggerLine &l, int64_t *p_llLowX, int64_t *p_llHighX, int64_t *p_llLowY, int64_t *p_llHighY) {
  const int32_t x0 = l.stBottom0.x, x1 = l.stBottom1.x, y0 = l.stBottom0.y, y1 = l.stBottom1.y;
  *p_llLowX = int64_t{x0 < x1 ? x0 : x1} - C_llQuickReject;
  *p_llHighX = int64_t{x0 < x1 ? x1 : x0} + C_llQuickReject;
  *p_llLowY = int64_t{y0 < y1 ? y0 : y1} - C_llQuickReject;
  *p_llHighY = int64_t{y0 < y1 ? y1 : y0} + C_llQuickReject;
}

// Near test and crossing of line i, then its side's list.
inline void fn_vTryTriggerLine(stCar *p_stCar, const stVector *p_stA, const stVector *p_stB, int32_t i) {
  stTriggerLine *p_stLine = &g_p_stTriggerLines[i];
  const int64_t llNear0 =
      std::llabs(int64_t{p_stLine->stBottom0.x} - p_stA->x) + std::llabs(int64_t{p_stLine->stBottom0.y} - p_stA->y);
  const int64_t llNear1 =
      std::llabs(int64_t{p_stLine->stBottom1.x} - p_stA->x) + std::llabs(int64_t{p_stLine->stBottom1.y} - p_stA->y);
  if (!(llNear0 < C_llQuickReject || llNear1 <= C_llQuickReject)) return;
  const int8_t cDirection = fn_lCrossTriggerLine(p_stLine, p_stA, p_stB);
  if (cDirection == 0) return;
  stTriggerContext stContext{};
  stContext.p_stLine = p_stLine;
  stContext.cSide = cDirection;
  stContext.p_stCar = p_stCar;
  stContext.ulSourceId = C_ulTriggerSourceTag | static_cast<uint32_t>(i);
  fn_vRunEventList(cDirection > 0 ? p_stLine->p_stPositive : p_stLine->p_stNegative, &stContext);
}
} // namespace

void fn_vCreateTriggerLines(int32_t lCount) {
  g_p_stTriggerLines = lCount > 0 ? static_cast<stTriggerLine *>(fn_p_vReaderAlloc(
                                        lCount * sizeof(stTriggerLine), "g_p_stTriggerLines", "fn_vCreateTriggerLines"))
                                  : nullptr;
  g_lNbTriggerLines = lCount > 0 ? lCount : 0;
  fn_vForgetTriggerLineGrid();
}

void fn_vClearTriggerLines() {
  fn_vResetEventObject(C_lPoolTriggerLines);
  g_lNbTriggerLines = 0;
  fn_vForgetTriggerLineGrid();
}

void fn_vForgetTriggerLineGrid() {
  g_stTriggerGrid.p_stLines = nullptr;
  g_stTriggerGrid.lNbLines = 0;
  g_stTriggerGrid.a_lFirst.clear();
  g_stTriggerGrid.a_lLine.clear();
}

void fn_vBuildTriggerLineGrid() {
  fn_vForgetTriggerLineGrid();
  const int32_t lNb = g_lNbTriggerLines;
  if (!g_p_stTriggerLines || lNb <= 0) return;
  stTriggerGrid &g = g_stTriggerGrid;
  int64_t llLowX = INT64_MAX, llHighX = INT64_MIN, llLowY = INT64_MAX, llHighY = INT64_MIN;
  for (int32_t i = 0; i < lNb; ++i) {
    int64_t lx, hx, ly, hy;
    fn_vLineBox(g_p_stTriggerLines[i], &lx, &hx, &ly, &hy);
    llLowX = lx < llLowX ? lx : llLowX, llHighX = hx > llHighX ? hx : llHighX;
    llLowY = ly < llLowY ? ly : llLowY, llHighY = hy > llHighY ? hy : llHighY;
  }
  g.llLowX = llLowX, g.llLowY = llLowY;
  g.lShift = C_lGridFirstShift;
  for (;; ++g.lShift) {
    g.lNbX = static_cast<int32_t>(((llHighX - llLowX) >> g.lShift) + 1);
    g.lNbY = static_cast<int32_t>(((llHighY - llLowY) >> g.lShift) + 1);
    if (int64_t{g.lNbX} * g.lNbY <= C_llGridMaxCells) break;
  }
  const int32_t lNbCells = g.lNbX * g.lNbY;
  // Counted, then filled line by line, so each cell lists its lines in ascending order.
  std::vector<int32_t> a_lCount(lNbCells + 1, 0);
  const auto fn_vVisit = [&](int32_t i, auto fn_vCell) {
    int64_t lx, hx, ly, hy;
    fn_vLineBox(g_p_stTriggerLines[i], &lx, &hx, &ly, &hy);
    for (int64_t cy = (ly - llLowY) >> g.lShift; cy <= (hy - llLowY) >> g.lShift; ++cy)
      for (int64_t cx = (lx - llLowX) >> g.lShift; cx <= (hx - llLowX) >> g.lShift; ++cx)
        fn_vCell(static_cast<int32_t>(cy * g.lNbX + cx));
  };
  for (int32_t i = 0; i < lNb; ++i) fn_vVisit(i, [&](int32_t c) { ++a_lCount[c]; });
  g.a_lFirst.assign(lNbCells + 1, 0);
  for (int32_t c = 0; c < lNbCells; ++c) g.a_lFirst[c + 1] = g.a_lFirst[c] + a_lCount[c];
  g.a_lLine.assign(g.a_lFirst[lNbCells], 0);
  std::vector<int32_t> a_lNext(g.a_lFirst.begin(), g.a_lFirst.end() - 1);
  for (int32_t i = 0; i < lNb; ++i) fn_vVisit(i, [&](int32_t c) { g.a_lLine[a_lNext[c]++] = i; });
  g.p_stLines = g_p_stTriggerLines;
  g.lNbLines = lNb;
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
  const stTriggerGrid &g = g_stTriggerGrid;
  if (g.p_stLines == g_p_stTriggerLines && g.lNbLines == g_lNbTriggerLines && g.lNbLines > 0) {
    // Only the lines of the first point's cell can pass the near test; they are tried in
    // ascending order, as the whole list would be (the actions run leave the lines as read).
    const int64_t dx = int64_t{p_stA->x} - g.llLowX, dy = int64_t{p_stA->y} - g.llLowY;
    if (dx < 0 || dy < 0) return;
    const int64_t cx = dx >> g.lShift, cy = dy >> g.lShift;
    if (cx >= g.lNbX || cy >= g.lNbY) return;
    const int32_t c = static_cast<int32_t>(cy * g.lNbX + cx);
    for (int32_t k = g.a_lFirst[c]; k < g.a_lFirst[c + 1]; ++k) fn_vTryTriggerLine(p_stCar, p_stA, p_stB, g.a_lLine[k]);
    return;
  }
  for (int32_t i = 0; i < g_lNbTriggerLines; ++i) fn_vTryTriggerLine(p_stCar, p_stA, p_stB, i);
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
