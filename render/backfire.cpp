// Backfire flashes and rear lamps.
#include "render/backfire.h"

#include <cstring>

#include "platform/board.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "render/screen2d.h"
#include "render/tex_display.h"
#include "render/tex_memory.h"
#include "render/transform.h"
#include "render/viewport.h"
#include "sim/car.h"

// Draws the backfire flashes and rear-lamp halos of the cars from three per-car tables indexed by
// competitor. Each drawing pass works out points behind the cars in world terms, projects them in
// one batch into the shared work vertices, then draws sprites that find their point by vertex
// index. A pass must therefore finish its sprites before anything else projects into those
// vertices. The backfire counter picks the picture and is lowered by the drawing itself, so a
// flash lasts a number of draw calls, not a time.
uint8_t g_a_ucCarBackfire[C_lNbBackfireCars];
uint8_t g_a_ucCarBackfireEnabled[C_lNbBackfireCars];
uint8_t g_a_ucCarRearLamp[C_lNbBackfireCars];

namespace {

constexpr double C_dSnap = 1.5 * 1125899906842624.0; // 1.5 x 2^50: quarter pixels

// At this size a double can only step by 0.25, so the addition rounds and the subtraction leaves
// the rounded value: 10.3 becomes 10.25. Math options that let the compiler cancel the two
// constants would remove the rounding.
float fn_fSnap(float f) { return (float)(((double)f + C_dSnap) - C_dSnap); }

// position + f x forward + u x up + s x sideways, from the car's display frame.
stVector fn_stCarPoint(const stCar *p_stCar, tdrReal rForward, tdrReal rUp, tdrReal rSide) {
  const stMatrix &o = p_stCar->stMeca_.stOrientation;
  stVector st = p_stCar->stDisplayPosition;
  for (int k = 0; k < 3; ++k) {
    // Offsets are 16.16, so each product is made in 64 bits and shifted back by 16. Row 0 is
    // forward, row 2 up and row 1 sideways; indexing from x needs the three coordinates to lie
    // side by side.
    const int64_t ll = (((int64_t)(&o.a_stRow[0].x)[k] * rForward) >> 16) +
                       (((int64_t)(&o.a_stRow[2].x)[k] * rUp) >> 16) + (((int64_t)(&o.a_stRow[1].x)[k] * rSide) >> 16);
    (&st.x)[k] = fn_lWrapTo32((int64_t)(&st.x)[k] + ll);
  }
  return st;
}

void fn_vProjectWorldPoints(int32_t lCount, const stVector *a_stPoints, const stTransform *p_stCamera) {
  stMatrix stIdentity;
  // The points are already in world terms, so the object transform is the identity at the origin
  // and only the camera's part remains.
  fn_vSetIdentityMatrix(&stIdentity);
  const stVector stOrigin = {0, 0, 0};
  stTransform stT;
  fn_vComputeObjectToCamera(&stIdentity, &stOrigin, p_stCamera, &stT);
  fn_vTransformObject(lCount, a_stPoints, stT, C_lTransformAll);
}

} // namespace

int32_t fn_lNbBackfireCars() {
  // Mend: competitors plus ghosts are counted against the 22 entries of the tables.
  const int64_t ll = (int64_t)g_lNbCompetitors + g_lNbGhostCars;
  return ll < 0 ? 0 : ll > C_lNbBackfireCars ? C_lNbBackfireCars : (int32_t)ll;
}

// Clears the counters and enables every car, but leaves the rear lamps as they are.
void fn_vResetCarBackfires() {
  std::memset(g_a_ucCarBackfire, 0, sizeof g_a_ucCarBackfire);
  std::memset(g_a_ucCarBackfireEnabled, 1, sizeof g_a_ucCarBackfireEnabled);
}

void fn_vDrawFlashSprite(int32_t lVertex, float fHalfWidth, float fHalfHeight, float s0, float t0, float s1, float t1,
                         float r1, float g1, float b1, float r2, float g2, float b2, float fAlpha) {
  if (lVertex < 0 || lVertex >= C_lNbWorkVertices) return;
  // The test is on the centre alone: a flash whose centre is clipped disappears whole, even if its
  // edge would still show.
  if (g_a_ulVertexClipCode[lVertex] != C_ulClipVisible) return;
  const float X = g_a_fVertexScreenX[lVertex], Y = g_a_fVertexScreenY[lVertex], fOow = g_a_fVertexOow[lVertex];
  // Scaling by one over w shrinks the sprite with distance: a half width of 0.08 at a scale of 400
  // and fOow of 0.1 gives 3.2 pixels.
  const float w = fHalfWidth * g_fScaleXPixels * fOow, h = fHalfHeight * g_fScaleYPixels * fOow;
  // Corners P0 top left, P1 top right, P2 bottom right, P3 bottom left.
  float a_fX[4] = {X - w, X + w, X + w, X - w}, a_fY[4] = {Y - h, Y - h, Y + h, Y + h};
  float a_fS[4] = {s0, s1, s1, s0}, a_fT[4] = {t0, t0, t1, t1};
  const stScreenWindow &win = g_stScreenWindow;
  if (a_fX[1] < win.fLeft || a_fX[0] >= win.fRight || a_fY[0] >= win.fBottom || a_fY[2] < win.fTop) return;
  // Cut side by side; s (left, right) or t (top, bottom) follows the moved corners.
  auto fn_vCut = [&](const int a_iMoved[2], bool bX, float fEdge) {
    for (int k = 0; k < 2; ++k) {
      const int a = a_iMoved[k];
      // Finds the corner on the opposite side along the cut axis: 0 with 1 and 2 with 3 for x, 0
      // with 3 and 1 with 2 for y.
      const int b = bX ? (a == 0 ? 1 : a == 1 ? 0 : a == 2 ? 3 : 2) : (a == 0 ? 3 : a == 3 ? 0 : a == 1 ? 2 : 1);
      float &fA = bX ? a_fX[a] : a_fY[a];
      const float fB = bX ? a_fX[b] : a_fY[b];
      float *a_fC = bX ? a_fS : a_fT;
      // Must come before fA moves, since it measures the part cut off. With a left edge at -10, a
      // right edge at 30 and the window at 0, s from 0 to 255 becomes 63.75. The rejection test
      // above keeps the two corners apart, so the divisor is not zero.
      a_fC[a] += (a_fC[b] - a_fC[a]) * (fEdge - fA) / (fB - fA);
      fA = fEdge;
    }
  };
  static const int s_a_iLeft[2] = {0, 3}, s_a_iRight[2] = {1, 2}, s_a_iTop[2] = {0, 1}, s_a_iBottom[2] = {2, 3};
  if (a_fX[0] < win.fLeft) fn_vCut(s_a_iLeft, true, win.fLeft);
  if (a_fX[1] > win.fRight) fn_vCut(s_a_iRight, true, win.fRight);
  if (a_fY[0] < win.fTop) fn_vCut(s_a_iTop, false, win.fTop);
  if (a_fY[2] > win.fBottom) fn_vCut(s_a_iBottom, false, win.fBottom);
  GrVertex a_stV[4];
  std::memset(a_stV, 0, sizeof a_stV);
  for (int k = 0; k < 4; ++k) {
    GrVertex &v = a_stV[k];
    v.x = fn_fSnap(a_fX[k]);
    v.y = fn_fSnap(a_fY[k]);
    // Only the bottom right corner takes the second colour, so differing colours shade across the
    // sprite towards it.
    v.r = k == 2 ? r2 : r1;
    v.g = k == 2 ? g2 : g1;
    v.b = k == 2 ? b2 : b1;
    v.a = fAlpha;
    v.oow = fOow;
    v.tmuvtx[0].oow = fOow;
    // Glide expects texture coordinates already multiplied by one over w.
    v.tmuvtx[0].sow = a_fS[k] * fOow;
    v.tmuvtx[0].tow = a_fT[k] * fOow;
  }
  grDrawTriangle(&a_stV[0], &a_stV[1], &a_stV[2]);
  grDrawTriangle(&a_stV[0], &a_stV[2], &a_stV[3]);
}

void fn_vDrawCarBackfires(const stTransform *p_stCamera) {
  const int32_t lNb = fn_lNbBackfireCars();
  // Each car owns entries 2i and 2i+1 whether it flashes or not, so the vertex numbers used below
  // stay fixed. Skipped cars keep the zero point, which is projected but not drawn.
  stVector a_stPoints[2 * C_lNbBackfireCars] = {};
  for (int32_t i = 0; i < lNb; ++i) {
    const stCar *p_stCar = g_a_stCompetitor[i].p_stCar;
    if (g_a_ucCarBackfire[i] == 0 || !p_stCar) continue;
    // In 16.16 this is 1.75 behind the car, about 0.02 down and 0.18 to either side, one point for
    // each flash of the pair.
    a_stPoints[2 * i] = fn_stCarPoint(p_stCar, -114688, -1310, 11796);
    a_stPoints[2 * i + 1] = fn_stCarPoint(p_stCar, -114688, -1310, -11796);
  }
  fn_vProjectWorldPoints(2 * C_lNbBackfireCars, a_stPoints, p_stCamera);
  for (int32_t i = 0; i < lNb; ++i) {
    const uint8_t ucCounter = g_a_ucCarBackfire[i];
    // Mend: a counter above 3 would name a fourth picture; it shows nothing and runs down.
    if (ucCounter == 0 || !g_a_ucCarBackfireEnabled[i] || !g_a_stCompetitor[i].p_stCar) continue;
    if (ucCounter <= 3) {
      // A counter of 3 shows picture 0, then 2 shows picture 1 and 1 shows picture 2.
      fn_vSelectTexture(g_a_lBackfireTextures[3 - ucCounter]);
      for (int32_t k = 0; k < 2; ++k)
        fn_vDrawFlashSprite(2 * i + k, 0.08f, 0.08f, 0.0f, 0.0f, 255.0f, 255.0f, 0, 0, 0, 0, 0, 0, 100.0f);
    }
    g_a_ucCarBackfire[i] = (uint8_t)(ucCounter - 1);
  }
}

// Uses one point per car, 1.7 behind and 0.05 up, so the vertex number is the competitor index.
// Points are computed for unlit cars too; the lamp table is tested only when drawing, and nothing
// here changes it.
void fn_vDrawCarRearLightHalos(const stTransform *p_stCamera) {
  const int32_t lNb = fn_lNbBackfireCars();
  stVector a_stPoints[C_lNbBackfireCars] = {};
  for (int32_t i = 0; i < lNb; ++i)
    if (const stCar *p_stCar = g_a_stCompetitor[i].p_stCar) a_stPoints[i] = fn_stCarPoint(p_stCar, -111411, 3276, 0);
  fn_vProjectWorldPoints(C_lNbBackfireCars, a_stPoints, p_stCamera);
  for (int32_t i = 0; i < lNb; ++i)
    if (g_a_ucCarRearLamp[i] && g_a_stCompetitor[i].p_stCar)
      fn_vDrawBillboard(i, 0.15f, 0.15f, 1.0f, 1.0f, 127.0f, 127.0f, 255.0f, 0, 0, 255.0f, 0, 0, 255.0f);
}
