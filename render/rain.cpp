// Rain drops: placement, amount steps, motion with the camera and drawing as streaks.
#include "render/rain.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/shell_util.h"
#include "platform/board.h"
#include "race/events.h"
#include "render/transform.h"
#include "render/viewport.h"

// Keeps falling drops around the camera and draws them as short fading streaks. Drop positions are
// offsets from the camera, held per quadrant, with the previous offset of drop i stored at
// lNbDrops + i, so a change of count has to shift that second half. fn_vInitRain must fill the
// placement tables before seeding takes drops from them. From then on fn_vDrawRain drives the
// rain: on every eleventh call it steps the count towards the target, then it moves the drops,
// draws them outside tunnels, and switches the rain off once amount and target are both low.
stRain g_stRain;
stRainTables g_stRainTables;
stVector g_stRainFall = {0, 0, -16 * C_rOne};
int32_t g_lRainAmount = 10;
int32_t g_lRainTarget = 100;
int32_t g_lRainStep = 5;
int32_t g_lRainFrameCounter;

namespace {

uint32_t g_ulRainSeed = 1;

// Signs of the horizontal offsets of each quadrant.
constexpr int32_t C_a_lSignX[C_lNbRainQuadrants] = {1, 1, -1, -1};
// Together with the x signs, the quadrants run 0 (+,+), 1 (+,-), 2 (-,-), 3 (-,+), so cyclic
// neighbours share one side of the box.
constexpr int32_t C_a_lSignY[C_lNbRainQuadrants] = {1, -1, -1, 1};

// A fresh fraction (draw mod 255) / 255 in 16.16.
tdrReal fn_rRainFraction() { return static_cast<tdrReal>(((fn_lRainRandom() % 255) << 16) / 255); }

// lNbDrops is the count that will hold once the caller is done, not g_stRain.lNbDrops, because it
// decides where the previous offset goes.
void fn_vPlaceFromTables(int32_t lQuadrant, int32_t lIndex, int32_t lNbDrops) {
  stRainTables &t = g_stRainTables;
  stRainQuadrant &q = g_stRain.a_stQuadrant[lQuadrant];
  stVector &p = q.a_stPosition[lIndex];
  p = {t.a_rX[lQuadrant][t.lCursorX], t.a_rY[lQuadrant][t.lCursorY], t.a_rZ[lQuadrant][t.lCursorZ]};
  // The cursors are shared by all quadrants and wrap at 250. They start at separately drawn
  // entries, so a drop usually mixes coordinates from different rows.
  t.lCursorX = (t.lCursorX + 1) % C_lNbMaxRainDrops;
  t.lCursorY = (t.lCursorY + 1) % C_lNbMaxRainDrops;
  t.lCursorZ = (t.lCursorZ + 1) % C_lNbMaxRainDrops;
  // With the previous offset equal to the current one, a new drop has no streak until it first
  // moves.
  q.a_stPosition[lNbDrops + lIndex] = p;
  q.a_stVelocity[lIndex] = g_stRainFall;
}

} // namespace

void fn_vSeedRainRandom(uint32_t ulSeed) { g_ulRainSeed = ulSeed; }

int32_t fn_lRainRandom() {
  // The unsigned product wraps modulo 2^32, and bits 16 to 30 give a draw of 0 to 32767. Seed 1
  // becomes 2745024, whose first draw is 41.
  g_ulRainSeed = g_ulRainSeed * 214013u + 2531011u;
  return static_cast<int32_t>((g_ulRainSeed >> 16) & 0x7FFF);
}

void fn_vInitRain() {
  stRainTables &t = g_stRainTables;
  const tdrReal rHalf = 5 * C_rOne, rFull = 10 * C_rOne;
  for (int32_t q = 0; q < C_lNbRainQuadrants; ++q)
    for (int32_t i = 0; i < C_lNbMaxRainDrops; ++i) {
      // The fraction stays below 1, so x and y lie less than 5 from the camera on the quadrant's
      // side, while z covers -5 up to just under 5.
      t.a_rX[q][i] = C_a_lSignX[q] * fn_rMul(fn_rRainFraction(), rHalf);
      t.a_rY[q][i] = C_a_lSignY[q] * fn_rMul(fn_rRainFraction(), rHalf);
      t.a_rZ[q][i] = fn_rMul(fn_rRainFraction(), rFull) - rHalf;
    }
  t.lCursorX = fn_lRainRandom() % C_lNbMaxRainDrops;
  t.lCursorY = fn_lRainRandom() % C_lNbMaxRainDrops;
  t.lCursorZ = fn_lRainRandom() % C_lNbMaxRainDrops;
  g_stRain.a_rExtent[0] = g_stRain.a_rExtent[1] = g_stRain.a_rExtent[2] = rFull;
  g_stRain.a_rExtent[3] = rHalf;
  g_stRainFall = {0, 0, -16 * C_rOne};
  g_stRain.bOn = 0;
}

void fn_vSeedRain(int32_t lNbDrops, const stTransform *p_stCamera) {
  // Mend: the count indexes the drop arrays; keep it within them.
  if (lNbDrops < 0) lNbDrops = 0;
  if (lNbDrops > C_lNbMaxRainDrops) lNbDrops = C_lNbMaxRainDrops;
  g_stRain.lNbDrops = lNbDrops;
  // Taking the camera position here keeps the first move from seeing a jump from wherever the
  // camera was before.
  g_stRain.stLastCamera = p_stCamera->stPosition;
  for (int32_t q = 0; q < C_lNbRainQuadrants; ++q)
    for (int32_t i = 0; i < lNbDrops; ++i) fn_vPlaceFromTables(q, i, lNbDrops);
}

void fn_vStartRain(const stTransform *p_stCamera) {
  g_lRainTarget = 50;
  // An amount of 5 keeps fn_vDrawRain from switching off before the first adjustment; that one
  // adds a drop, and 13 of 250 reads 5 percent.
  g_lRainAmount = 5;
  fn_vSeedRain(12, p_stCamera);
  g_stRain.bOn = 1;
}

void fn_vClearRainTarget() { g_lRainTarget = 0; }

void fn_vStopRain() { g_stRain.bOn = 0; }

void fn_vRespawnRain(const stTransform *p_stCamera) { fn_vSeedRain(g_stRain.lNbDrops, p_stCamera); }

// Adds lCount drops to each quadrant. A request that would pass 250 is refused whole, not trimmed,
// so the count then stays as it was.
void fn_vAddRainDrops(int32_t lCount) {
  const int32_t n = g_stRain.lNbDrops;
  if (lCount < 0 || n + lCount > C_lNbMaxRainDrops) return;
  for (int32_t q = 0; q < C_lNbRainQuadrants; ++q) {
    stVector *a_st = g_stRain.a_stQuadrant[q].a_stPosition;
    // The previous offsets move up to make room for the new drops.
    std::memmove(&a_st[n + lCount], &a_st[n], static_cast<size_t>(n) * sizeof(stVector));
    // The move must come first, since new drops take slots that held previous offsets. Going from
    // 12 to 13 drops, the old 12..23 move to 13..24, then drop 12 fills slots 12 and 25.
    for (int32_t i = n; i < n + lCount; ++i) fn_vPlaceFromTables(q, i, n + lCount);
  }
  g_stRain.lNbDrops = n + lCount;
}

// Drops the last lCount of each quadrant by closing the gap before the surviving previous offsets.
// Velocities are indexed by drop alone and need no move.
void fn_vRemoveRainDrops(int32_t lCount) {
  const int32_t n = g_stRain.lNbDrops;
  if (lCount < 0 || n - lCount < 0) return;
  const int32_t m = n - lCount;
  for (int32_t q = 0; q < C_lNbRainQuadrants; ++q) {
    stVector *a_st = g_stRain.a_stQuadrant[q].a_stPosition;
    std::memmove(&a_st[m], &a_st[n], static_cast<size_t>(m) * sizeof(stVector));
  }
  g_stRain.lNbDrops = m;
}

namespace {
int32_t fn_lRainStepCount(int32_t lStep) {
  if (lStep < 0) lStep = 0;
  if (lStep > 100) lStep = 100;
  int32_t k = g_stRain.lNbDrops * lStep / 100;
  // Small counts would otherwise never change: 12 drops at 5 percent give 0, raised to 1, whereas
  // 60 drops give 3.
  if (k < 1 && lStep > 0) k = 1;
  return k;
}
} // namespace

void fn_vIncreaseRain(int32_t lStep) { fn_vAddRainDrops(fn_lRainStepCount(lStep)); }
void fn_vDecreaseRain(int32_t lStep) { fn_vRemoveRainDrops(fn_lRainStepCount(lStep)); }

void fn_vSeedRainPercent(int32_t lAmount, const stTransform *p_stCamera) {
  fn_vSeedRain(lAmount * C_lNbMaxRainDrops / 100, p_stCamera);
}

// Targets under 5 become 0, which lets the rain thin out and end; while the rain is off the call
// has no effect.
void fn_vSetRainTarget(int32_t lTarget) {
  if (!g_stRain.bOn) return;
  g_lRainTarget = lTarget < 5 ? 0 : lTarget;
}

// Picks the two quadrants on either side of the horizontal heading. A heading of (1, 0) gives 0
// and 1, the two with positive x; a camera looking almost straight up or down keeps the pair 0 and
// 3.
void fn_vGetRainQuadrants(const stTransform *p_stCamera, int32_t *p_lFirst, int32_t *p_lSecond) {
  stVector h = {p_stCamera->stOrientation.a_stRow[2].x, p_stCamera->stOrientation.a_stRow[2].y, 0};
  *p_lFirst = 0, *p_lSecond = 3;
  if (fn_r2DLength(h.x, h.y) <= C_rOne / 256) return;
  fn_rNormalizeVectorLarge(&h);
  const tdrReal x = h.x, y = h.y;
  // Mend: an exact diagonal keeps the quadrant it points into and a neighbour of it; a pair
  // of opposite quadrants would move and draw the rain behind the camera.
  if (y >= x && y > -x) *p_lFirst = 3, *p_lSecond = 0;
  if (y < x && y >= -x) *p_lFirst = 0, *p_lSecond = 1;
  if (y <= x && y < -x) *p_lFirst = 1, *p_lSecond = 2;
  if (y > x && y <= -x) *p_lFirst = 2, *p_lSecond = 3;
}

// Advances just the two quadrants in front of the camera; drops in the other two stay frozen until
// the view turns to them. Returns 1 when at least one drop was placed anew.
int32_t fn_bMoveRain(stRain *p_stRain, int32_t lFrameTime, const stTransform *p_stCamera) {
  const stVector &c = p_stCamera->stPosition;
  stVector d = {fn_lWrapSub(c.x, p_stRain->stLastCamera.x), fn_lWrapSub(c.y, p_stRain->stLastCamera.y),
                fn_lWrapSub(c.z, p_stRain->stLastCamera.z)};
  p_stRain->stLastCamera = c;
  const double dLength =
      std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y + static_cast<double>(d.z) * d.z);
  const bool bFast = fn_lAbs(d.x) < 4096 * C_rOne && fn_lAbs(d.y) < 4096 * C_rOne && fn_lAbs(d.z) < 4096 * C_rOne;
  // Outside the fast length's range the exact length decides.
  const tdrReal rLength = bFast ? fn_rFastVectorLength(&d) : fn_lSaturateToLong(dLength);
  // The camera's step is capped at 20 units, keeping its direction, so after a cut or jump the
  // quarter applied below shifts drops by no more than about 5.
  if (rLength > 20 * C_rOne) {
    const double dScale = 20.0 * C_rOne / (bFast ? static_cast<double>(rLength) : dLength);
    d = {fn_lSaturateToLong(d.x * dScale), fn_lSaturateToLong(d.y * dScale), fn_lSaturateToLong(d.z * dScale)};
  }
  int32_t a_lQ[2];
  fn_vGetRainQuadrants(p_stCamera, &a_lQ[0], &a_lQ[1]);
  const int32_t n = p_stRain->lNbDrops;
  const tdrReal rHalfX = p_stRain->a_rExtent[0] / 2, rHalfY = p_stRain->a_rExtent[1] / 2;
  const tdrReal rZ = p_stRain->a_rExtent[2], rHalfZ = rZ / 2;
  int32_t bRespawned = 0;
  for (int32_t lQ : a_lQ) {
    stRainQuadrant &q = p_stRain->a_stQuadrant[lQ];
    for (int32_t i = 0; i < n; ++i) {
      stVector &p = q.a_stPosition[i];
      // Only falling below the box recycles a drop. This has to precede the copy to the previous
      // offset, or the streak would stretch from the floor to the new place.
      if (p.z < -rHalfZ) {
        p.x = C_a_lSignX[lQ] * fn_rMul(fn_rRainFraction(), rHalfX);
        p.y = C_a_lSignY[lQ] * fn_rMul(fn_rRainFraction(), rHalfY);
        p.z = fn_rMul(fn_rRainFraction(), rZ) - rHalfZ;
        q.a_stVelocity[i] = g_stRainFall;
        bRespawned = 1;
      }
      q.a_stPosition[n + i] = p;
      const stVector &v = q.a_stVelocity[i];
      p.x = fn_lWrapAdd(p.x, fn_rMul(v.x, lFrameTime));
      p.y = fn_lWrapAdd(p.y, fn_rMul(v.y, lFrameTime));
      p.z = fn_lWrapAdd(p.z, fn_rMul(v.z, lFrameTime));
      // Drops lag a quarter of the camera's horizontal travel, which slants the streaks as the
      // camera moves; vertical travel is left out.
      p.x = fn_lWrapSub(p.x, fn_rMul(C_rOne / 4, d.x));
      p.y = fn_lWrapSub(p.y, fn_rMul(C_rOne / 4, d.y));
    }
  }
  return bRespawned;
}

// Transforms current and previous offsets in one batch, so drop i and its tail n + i sit n apart
// in the shared vertex arrays.
void fn_vDrawRainDrops(stRain *p_stRain, const stTransform *p_stCamera) {
  const int32_t n = p_stRain->lNbDrops;
  if (n <= 0) return;
  int32_t a_lQ[2];
  fn_vGetRainQuadrants(p_stCamera, &a_lQ[0], &a_lQ[1]);
  static const stMatrix s_stIdentity = {{{C_rOne, 0, 0}, {0, C_rOne, 0}, {0, 0, C_rOne}}};
  static const stVector s_stOrigin = {0, 0, 0};
  static stVector s_a_stWorld[2 * C_lNbMaxRainDrops];
  for (int32_t lQ : a_lQ) {
    const stVector *a_stOffset = p_stRain->a_stQuadrant[lQ].a_stPosition;
    int64_t llM = 0;
    for (int32_t i = 0; i < 2 * n; ++i) {
      const stVector &o = a_stOffset[i];
      s_a_stWorld[i] = {fn_lWrapAdd(p_stCamera->stPosition.x, o.x), fn_lWrapAdd(p_stCamera->stPosition.y, o.y),
                        fn_lWrapAdd(p_stCamera->stPosition.z, o.z)};
      const int64_t ll = static_cast<int64_t>(std::llabs(o.x)) + std::llabs(o.y);
      if (ll > llM) llM = ll;
    }
    // Guards the division below when every offset is nearly on the camera's vertical axis.
    if (llM < C_rOne / 256) llM = C_rOne;
    stTransform stT;
    fn_vComputeObjectToCamera(&s_stIdentity, &s_stOrigin, p_stCamera, &stT);
    fn_vTransformObject(2 * n, s_a_stWorld, stT, C_lTransformAll);
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
    guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
    const stScreenWindow &w = g_stScreenWindow;
    for (int32_t i = 0; i < n; ++i) {
      const float ax = g_a_fVertexScreenX[i], ay = g_a_fVertexScreenY[i];
      const float bx = g_a_fVertexScreenX[n + i], by = g_a_fVertexScreenY[n + i];
      const auto fn_bInside = [&](float x, float y) {
        return x > w.fLeft && x < w.fRight && y > w.fTop && y < w.fBottom;
      };
      // A streak with either end off the window or too near is skipped whole, not clipped.
      if (!fn_bInside(ax, ay) || !fn_bInside(bx, by)) continue;
      if (g_a_lVertexCamZ[i] <= g_lNearDistance || g_a_lVertexCamZ[n + i] <= g_lNearDistance) continue;
      const stVector &o = a_stOffset[i];
      const double dSum = static_cast<double>(std::llabs(o.x)) + static_cast<double>(std::llabs(o.y));
      // Opacity falls with horizontal distance. With a largest sum of 10, a drop at 2.5 gets 48
      // and the farthest gets 0; the maximum spans both halves, so it can't go negative.
      const float fAlpha = static_cast<float>(64.0 * (1.0 - dSum / static_cast<double>(llM)));
      const float dx = ax - bx, dy = ay - by;
      // The two-pixel base lies across the streak's longer axis, so a mostly vertical streak is
      // widened in x. It tapers to a point at the previous offset.
      const float ox = std::fabs(dx) > std::fabs(dy) ? 0.0f : 1.0f, oy = std::fabs(dx) > std::fabs(dy) ? 1.0f : 0.0f;
      GrVertex a_st[3] = {};
      a_st[0].x = ax - ox, a_st[0].y = ay - oy, a_st[0].oow = g_a_fVertexOow[i];
      a_st[1].x = ax + ox, a_st[1].y = ay + oy, a_st[1].oow = g_a_fVertexOow[i];
      a_st[2].x = bx, a_st[2].y = by, a_st[2].oow = g_a_fVertexOow[n + i];
      for (GrVertex &v : a_st) v.r = v.g = v.b = 200.0f, v.a = fAlpha;
      grDrawTriangle(&a_st[0], &a_st[1], &a_st[2]);
    }
  }
}

void fn_vDrawRain(const stTransform *p_stCamera, int32_t lFirstViewCar) {
  int32_t lDt = g_lDeltaTime;
  // In 16.16 this is about 0.05, so a slow frame moves a drop down by at most about 0.8 units.
  if (lDt > 3270) lDt = 3270;
  if (!g_stRain.bOn) return;
  if (++g_lRainFrameCounter >= 11) {
    g_lRainFrameCounter = 0;
    if (g_lRainAmount < g_lRainTarget) fn_vIncreaseRain(g_lRainStep);
    else if (g_lRainAmount > g_lRainTarget) fn_vDecreaseRain(g_lRainStep);
    // The amount is taken from the count at every adjustment: a fresh start of 12 drops
    // reads 4 percent, so a target of 5 or less ends it at once.
    g_lRainAmount = g_stRain.lNbDrops * 100 / C_lNbMaxRainDrops;
  }
  if (g_lRainAmount < 5 && g_lRainTarget <= 5) {
    g_stRain.bOn = 0;
    return;
  }
  fn_bMoveRain(&g_stRain, lDt, p_stCamera);
  const bool bTunnel = lFirstViewCar >= 0 && lFirstViewCar < C_lNbCarEventStates &&
                       (g_a_stCarEventState[lFirstViewCar].ucFlags & C_ucCarInTunnel) != 0;
  // Inside a tunnel the drops are hidden but still counted and moved, so the rain is under way at
  // the exit.
  if (!bTunnel) fn_vDrawRainDrops(&g_stRain, p_stCamera);
}
