// Sky plane: view directions of the window cut by the plane's height, strips and depth
// bands drawn as screen fans, and the sun's screen position.
#include "render/sky.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/board.h"
#include "render/flare.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/lighting.h"
#include "render/tex_memory.h"
#include "render/tex_project.h"
#include "render/viewport.h"
#include "render/weather.h"
#include "sim/circuit.h"

// Draws the sky as a flat layer at a set height, working from view directions rather than from
// geometry. fn_vInitSky loads the circuit's values into these globals and has to run before a view
// is drawn. fn_vDrawSkyInView sets the board state and calls fn_vDrawSkyPlane, which splits the
// view into 16 upright strips, keeps the part of each above a minimum elevation, and gives the
// kept corners a screen position, texture coordinates, a distance and a brightness. Once all
// strips are ready, they are cut into bands by reciprocal distance and sent out as fans. The
// scroll and the distance range carry over from one call to the next.
int32_t g_lSkyFlags;
tdrReal g_lSkyHeight;
int32_t g_lSkyTextureShift;
tdrReal g_lSkyScrollSpeed;
tdrReal g_lSkyFadeSlope;
int32_t g_lSkyFadeStart;
int32_t g_lSkyTexture = -1;
tdrReal g_lSkyScroll;
// Lowest z a unit direction may have and still show sky: 1400 of 65536, a little over one degree
// above the horizon. It also keeps the divisions by a direction's z away from zero.
tdrReal g_lSkyUpLimit = 1400;
int32_t g_lSkyIntensityBase;
int32_t g_lSkyIntensityMax;
// Starts at the largest value so that the first distance met replaces it. The drawing only ever
// widens this range, across strips, views and frames.
int32_t g_lSkyMinDistance = INT32_MAX;
int32_t g_lSkyMaxDistance;
int32_t g_lSunScreenX;
int32_t g_lSunScreenY;
int32_t g_bSunInView;
uint8_t g_ucDisplayModeFlag = 1;

int32_t fn_vMinLong(int32_t a, int32_t b) { return a < b ? a : b; }

void fn_vInitSky() {
  const stCircuitSettings &stS = g_stCircuitSettings;
  g_lSkyFlags = stS.a_lSkyValues[2];
  g_lSkyHeight = stS.a_lSkyValues[3];
  // Mend: a shift outside 0..31 is no shift of a 32-bit value.
  g_lSkyTextureShift = stS.a_lSkyValues[4] & 31;
  g_lSkyFadeSlope = stS.a_lSkyValues[5];
  g_lSkyFadeStart = stS.a_lSkyValues[6];
  g_lSkyScrollSpeed = stS.a_lSkyValues[7];
  g_bSkyFadePositive = stS.ucSkyFlag;
  g_lSkyScroll = 0;
  // The slope is a global that can be written elsewhere, so fn_vDrawSkyPlane applies the same
  // limits again before using it.
  g_lSkyFadeSlope = g_lSkyFadeSlope < -7000 ? -7000 : (g_lSkyFadeSlope > 7000 ? 7000 : g_lSkyFadeSlope);
  g_bLensFlareOn = 1;
  const int32_t lProject = stS.lSkyProject;
  g_lSkyTexture =
      lProject >= 0 && lProject < g_lNbTextureProjects ? g_ax_stTextureProjects[lProject].lFirstTexture : -1;
  g_lSkyUpLimit = 1400;
  const bool bDome = (g_lSkyFlags & C_lSkyDome) != 0;
  // The flag picks one of two brightness scales. With the dome bit, base and maximum are equal in
  // both (24704 or 8192), so the final clamp gives a dome one constant brightness whatever its
  // distance.
  if (g_ucDisplayModeFlag) {
    g_lSkyIntensityMax = bDome ? 24704 : 28544;
    g_lSkyIntensityBase = 24704;
  } else {
    g_lSkyIntensityMax = bDome ? 8192 : 16384;
    g_lSkyIntensityBase = bDome ? 8192 : 128;
  }
}

namespace {

// A kept direction with its fan vertex and its 1/distance.
struct stSkyPoint {
  stVector stDir;
  stScreenFanVertex stV;
};

stVector fn_stAdd(const stVector &a, const stVector &b) {
  return {fn_lWrapAdd(a.x, b.x), fn_lWrapAdd(a.y, b.y), fn_lWrapAdd(a.z, b.z)};
}
stVector fn_stScale(const stVector &a, tdrReal r) { return {fn_rMul(a.x, r), fn_rMul(a.y, r), fn_rMul(a.z, r)}; }
stVector fn_stNormal(stVector v) {
  fn_rNormalizeVectorLarge(&v);
  return v;
}
// The products are summed in 64 bits before the shift, so three full-size 16.16 terms cannot
// overflow on the way.
int64_t fn_llDot(const stVector &a, const stVector &b) {
  return (static_cast<int64_t>(a.x) * b.x + static_cast<int64_t>(a.y) * b.y + static_cast<int64_t>(a.z) * b.z) >> 16;
}

// R and D are the camera's first two rows stretched to the half width and half height of the view,
// F is the third row, and llKx and llKy turn the ratios R/F and D/F into pixels from the centre.
struct stSkyFrame {
  stVector R, D, F;
  int64_t llKx, llKy;
  int32_t lCentreX, lCentreY;
};

// The screen position of a direction (a ratio of 16.16 dot products times the scale).
void fn_vMapDirection(const stSkyFrame &f, const stVector &d, int32_t *p_lX, int32_t *p_lY) {
  const int64_t llF = fn_llDot(f.F, d);
  // A direction at right angles to F has no finite screen position; the centre stands in and the
  // division is avoided.
  if (llF == 0) {
    *p_lX = f.lCentreX, *p_lY = f.lCentreY;
    return;
  }
  // Both values are ratios, so a vector and its opposite give the same screen point. The sun test
  // in fn_vDrawSkyPlane relies on this.
  const int64_t llRx = fn_llDot(f.R, d) * 65536 / llF, llRy = fn_llDot(f.D, d) * 65536 / llF;
  *p_lX = fn_lSaturateTo32(f.lCentreX - ((llRx * f.llKx) >> 16));
  *p_lY = fn_lSaturateTo32(f.lCentreY - ((llRy * f.llKy) >> 16));
}

// Cuts a polygon where the value v (per vertex) crosses a level, keeping the side above
// (bAbove) or below it; vertices on the cut are interpolated over every fan field.
int32_t fn_lCutPolygon(const stSkyPoint *a_stIn, int32_t lCount, stSkyPoint *a_stOut, int32_t lLevel, bool bAbove) {
  // Each input vertex yields at most two outputs, itself and a cut point, so a_stOut needs room
  // for twice lCount. The callers' arrays of 32 and 64 points follow from that.
  int32_t n = 0;
  auto fn_lValue = [](const stSkyPoint &p) { return p.stV.a_lSky[2]; };
  // The level itself counts as inside on both sides, so neighbouring bands meet on the same line
  // without a gap.
  auto fn_bIn = [&](const stSkyPoint &p) { return bAbove ? fn_lValue(p) >= lLevel : fn_lValue(p) <= lLevel; };
  for (int32_t i = 0; i < lCount; ++i) {
    const stSkyPoint &a = a_stIn[i], &b = a_stIn[(i + 1) % lCount];
    if (fn_bIn(a)) a_stOut[n++] = a;
    // The two ends can differ only if their values differ, so the division below never has a zero
    // denominator.
    if (fn_bIn(a) != fn_bIn(b)) {
      const double dT = static_cast<double>(lLevel - fn_lValue(a)) / static_cast<double>(fn_lValue(b) - fn_lValue(a));
      stSkyPoint p = a;
      auto fn_lLerp = [&](int32_t x, int32_t y) { return fn_lSaturateToLong(x + (static_cast<double>(y) - x) * dT); };
      p.stV.lX = fn_lLerp(a.stV.lX, b.stV.lX);
      p.stV.lY = fn_lLerp(a.stV.lY, b.stV.lY);
      p.stV.lS = fn_lLerp(a.stV.lS, b.stV.lS);
      p.stV.lT = fn_lLerp(a.stV.lT, b.stV.lT);
      p.stV.a_lSky[0] = fn_lLerp(a.stV.a_lSky[0], b.stV.a_lSky[0]);
      p.stV.a_lSky[1] = fn_lLerp(a.stV.a_lSky[1], b.stV.a_lSky[1]);
      // Set exactly rather than interpolated, so rounding cannot put the new vertex on the wrong
      // side of a later cut at this level. stDir stays that of a, since drawing reads only stV.
      p.stV.a_lSky[2] = lLevel;
      p.stV.lLight = p.stV.a_lSky[0];
      p.stV.lZ = p.stV.a_lSky[1];
      a_stOut[n++] = p;
    }
  }
  return n;
}

} // namespace

// Finds where the arc between two directions crosses g_lSkyUpLimit. Four halvings, each with a
// renormalised midpoint, narrow the arc to a sixteenth while a stays the higher end; a straight
// interpolation in z then finishes the job. Ends of equal z give a itself.
void fn_vClipSkyEdge(stVector *p_stResult, const stVector *p_stA, const stVector *p_stB) {
  stVector a = *p_stA, b = *p_stB;
  if (a.z < b.z) std::swap(a, b);
  for (int32_t i = 0; i < 4; ++i) {
    const stVector m = fn_stNormal(fn_stAdd(a, b));
    if (m.z > g_lSkyUpLimit) a = m;
    else b = m;
  }
  const int64_t llDen = static_cast<int64_t>(a.z) - b.z;
  const tdrReal rT = llDen != 0 ? fn_lDiv((static_cast<int64_t>(a.z) - g_lSkyUpLimit) * 65536, llDen) : 0;
  const stVector stD = {fn_lWrapSub(b.x, a.x), fn_lWrapSub(b.y, a.y), fn_lWrapSub(b.z, a.z)};
  *p_stResult = fn_stNormal(fn_stAdd(a, fn_stScale(stD, rT)));
}

void fn_vDrawSkyPlane(const stTransform *p_stCamera) {
  g_lSkyFadeSlope = g_lSkyFadeSlope < -7000 ? -7000 : (g_lSkyFadeSlope > 7000 ? 7000 : g_lSkyFadeSlope);
  const int64_t llH = static_cast<int64_t>(g_lSkyHeight) - p_stCamera->stPosition.z;
  // A camera above the layer, or 2560 units or more below it, draws no sky. This return comes
  // before the scroll and sun updates, which then keep their last values.
  if (llH < 0 || llH >= 2560 * int64_t{C_rOne}) return;
  g_lSkyScroll = fn_lWrapAdd(g_lSkyScroll, g_lSkyScrollSpeed) & 0xFFFF;
  const bool bDome = (g_lSkyFlags & C_lSkyDome) != 0;
  tdrReal rK = 0;
  if (bDome) {
    // Chosen so that the lowest visible direction lands a quarter of the texture away from the
    // centre: there the horizontal part over z is rRoot / u, and times rK that is C_rOne / 4. With
    // the quarter added later, the dome's coordinates span about 0 to one half.
    const tdrReal u = g_lSkyUpLimit;
    const tdrReal rRoot = fn_lTableSqrt(C_rOne - fn_rMul(u, u));
    rK = fn_rDiv(C_rOne / 4, fn_rDiv(rRoot, u));
  }
  // The view frame: the screen's half extents as directions.
  const stMatrix &M = p_stCamera->stOrientation;
  const int32_t lW = g_lScreenWidth > 0 ? g_lScreenWidth : 640, lHt = g_lScreenHeight > 0 ? g_lScreenHeight : 480;
  stSkyFrame f;
  f.R = fn_stScale(M.a_stRow[0], fn_lDiv(static_cast<int64_t>(lW) * 34268 * 65536, g_lProjectionScaleX));
  f.D = fn_stScale(M.a_stRow[1], fn_lDiv(static_cast<int64_t>(lHt) * 34268 * 65536, g_lProjectionScaleY));
  f.F = M.a_stRow[2];
  const stViewport &stVp = g_a_stViewports[g_lCurrentViewport];
  // The corner direction F + R - D calibrates the mapping: llKx and llKy are solved so that it
  // falls on lClipLeft and lProjBottom. Positive R is therefore left on the screen and positive D
  // is up.
  const stVector c = fn_stNormal(fn_stAdd(fn_stAdd(f.F, f.R), fn_stScale(f.D, -C_rOne)));
  const int64_t llFc = fn_llDot(f.F, c);
  const int64_t llRc = llFc != 0 ? fn_llDot(f.R, c) * 65536 / llFc : 0;
  const int64_t llDc = llFc != 0 ? fn_llDot(f.D, c) * 65536 / llFc : 0;
  f.llKx = llRc != 0 ? ((stVp.lClipRight - stVp.lClipLeft) / 2) * int64_t{65536} / llRc : 0;
  f.llKy = llDc != 0 ? -(((stVp.lProjBottom - stVp.lProjTop) / 2) * int64_t{65536} / llDc) : 0;
  f.lCentreX = (stVp.lClipLeft + stVp.lClipRight) / 2;
  f.lCentreY = (stVp.lProjTop + stVp.lProjBottom) / 2;

  g_bSunInView = 0;
  // The sun counts as in view when its vector points clearly against F, while sky directions point
  // along F. The mapping gives the same pixel for either sign.
  if (fn_llDot(f.F, g_stSunDirection) < -10000) {
    fn_vMapDirection(f, g_stSunDirection, &g_lSunScreenX, &g_lSunScreenY);
    g_bSunInView = 1;
  }

  auto fn_lClamp = [](int32_t l, int32_t lMin, int32_t lMax) { return l < lMin ? lMin : (l > lMax ? lMax : l); };
  constexpr int32_t C_lMaxPoints = 16;
  // All strips are stored before any is drawn, because the band limits depend on the distances of
  // every one. The static array is reused by each call, and only the first a_lCount[j] points of a
  // strip are valid.
  static stSkyPoint s_a_a_stStrips[16][C_lMaxPoints];
  int32_t a_lCount[16] = {};
  for (int32_t j = 0; j < 16; ++j) {
    // Strip edges go from +R to -R in steps of an eighth: strip 0 covers 1 to 7/8 and strip 15
    // ends at -1.
    const stVector stE0 = fn_stAdd(f.F, fn_stScale(f.R, C_rOne - j * (C_rOne / 8)));
    const stVector stE1 = fn_stAdd(f.F, fn_stScale(f.R, C_rOne - (j + 1) * (C_rOne / 8)));
    const stVector a_stCorner[4] = {fn_stNormal(fn_stAdd(stE0, fn_stScale(f.D, -C_rOne))),
                                    fn_stNormal(fn_stAdd(stE0, f.D)), fn_stNormal(fn_stAdd(stE1, f.D)),
                                    fn_stNormal(fn_stAdd(stE1, fn_stScale(f.D, -C_rOne)))};
    int32_t n = 0;
    for (int32_t k = 0; k < 4; ++k) {
      const stVector &a = a_stCorner[k], &b = a_stCorner[(k + 1) % 4];
      const bool bA = a.z > g_lSkyUpLimit, bB = b.z > g_lSkyUpLimit;
      // Four corners with at most one crossing per edge give no more than eight points, well
      // within C_lMaxPoints.
      if (bA) s_a_a_stStrips[j][n++].stDir = a;
      if (bA != bB) fn_vClipSkyEdge(&s_a_a_stStrips[j][n++].stDir, &a, &b);
    }
    a_lCount[j] = n;
    for (int32_t k = 0; k < n; ++k) {
      stSkyPoint &p = s_a_a_stStrips[j][k];
      const stVector &d = p.stDir;
      p.stV = stScreenFanVertex{};
      fn_vMapDirection(f, d, &p.stV.lX, &p.stV.lY);
      p.stV.lX = fn_lClamp(p.stV.lX, stVp.lClipLeft, stVp.lClipRight);
      p.stV.lY = fn_lClamp(p.stV.lY, stVp.lClipTop, stVp.lClipBottom);
      // Extends the direction until it has climbed llH, giving the horizontal offset from the
      // camera to the sky layer.
      const int64_t llPx = static_cast<int64_t>(d.x) * llH / d.z, llPy = static_cast<int64_t>(d.y) * llH / d.z;
      if (bDome) {
        // Dome coordinates depend on direction alone, so neither camera travel nor the scroll
        // moves the texture.
        p.stV.lS = fn_lWrapAdd(fn_rMul(fn_rDiv(d.x, d.z), rK), C_rOne / 4);
        p.stV.lT = fn_lWrapAdd(fn_rMul(fn_rDiv(d.y, d.z), rK), C_rOne / 4);
      } else {
        // The camera position is added so the clouds stay fixed in the world as the camera moves.
        // The same scroll goes on both axes, so they drift diagonally.
        const int64_t llX = p_stCamera->stPosition.x + llPx, llY = p_stCamera->stPosition.y + llPy;
        p.stV.lS = fn_lWrapAdd(fn_lWrapTo32(llX >> g_lSkyTextureShift), g_lSkyScroll);
        p.stV.lT = fn_lWrapAdd(fn_lWrapTo32(llY >> g_lSkyTextureShift), g_lSkyScroll);
      }
      const double dLength = std::sqrt(static_cast<double>(llPx) * llPx + static_cast<double>(llPy) * llPy +
                                       static_cast<double>(llH) * llH);
      // Counts half units: a layer 100 units straight overhead gives 200, and its reciprocal below
      // is 65536 / 200 = 327.
      int32_t lDist = fn_lSaturateToLong(dLength / 32768.0);
      if (lDist == 0) lDist = 1;
      g_lSkyMinDistance = fn_vMinLong(g_lSkyMinDistance, lDist);
      if (lDist > g_lSkyMaxDistance) g_lSkyMaxDistance = lDist;
      const int64_t v = int64_t{lDist} * 8;
      int64_t llI;
      // On this scale the base is also the lower clamp, so a negative slope leaves the brightness
      // at g_lSkyIntensityBase.
      if (g_ucDisplayModeFlag) {
        llI = v <= g_lSkyFadeStart ? g_lSkyIntensityBase
                                   : g_lSkyIntensityBase + (((v - g_lSkyFadeStart) * g_lSkyFadeSlope) >> 16);
      } else {
        // Starts at 8192 and may move either way, at twice the slope: slope 7000 and 16384 past
        // the start add 3500, giving 11692.
        llI = v <= g_lSkyFadeStart ? 8192 : 8192 + (((v - g_lSkyFadeStart) * 2 * g_lSkyFadeSlope) >> 16);
      }
      if (llI < g_lSkyIntensityBase) llI = g_lSkyIntensityBase;
      if (llI > g_lSkyIntensityMax) llI = g_lSkyIntensityMax;
      p.stV.a_lSky[0] = static_cast<int32_t>(llI);
      p.stV.a_lSky[1] = lDist;
      p.stV.a_lSky[2] = static_cast<int32_t>(65536 / lDist);
      p.stV.lLight = p.stV.a_lSky[0];
      p.stV.lZ = lDist;
    }
  }
  // Depth bands between the nearest and farthest distances met so far.
  const int32_t lInvFar = 65536 / (g_lSkyMaxDistance > 0 ? g_lSkyMaxDistance : 1);
  const int32_t lInvNear = 65536 / (g_lSkyMinDistance > 0 ? g_lSkyMinDistance : 1);
  // Equal steps in reciprocal distance make far bands deeper than near ones. Distances 200 to 2000
  // give 327 and 32, so a step of 36.
  const int32_t lStep = (lInvNear - lInvFar) / 8;
  fn_vSelectTexture(g_lSkyTexture);
  for (int32_t j = 0; j < 16; ++j) {
    if (a_lCount[j] < 3) continue;
    // A range too narrow for eight steps is drawn as whole strips.
    if (lStep <= 0) {
      stScreenFanVertex a_stFan[C_lMaxPoints];
      for (int32_t k = 0; k < a_lCount[j]; ++k) a_stFan[k] = s_a_a_stStrips[j][k].stV;
      fn_vDrawScreenFan(a_lCount[j], a_stFan);
      continue;
    }
    for (int32_t k = 1; k <= 8; ++k) {
      stSkyPoint a_stA[C_lMaxPoints * 2], a_stB[C_lMaxPoints * 4];
      // The last band has no upper limit, so what the division by 8 dropped is still drawn.
      const int32_t lLow = lInvFar + (k - 1) * lStep, lHigh = k == 8 ? INT32_MAX : lInvFar + k * lStep;
      const int32_t nA = fn_lCutPolygon(s_a_a_stStrips[j], a_lCount[j], a_stA, lLow, true);
      if (nA < 3) continue;
      const int32_t nB = fn_lCutPolygon(a_stA, nA, a_stB, lHigh, false);
      if (nB < 3) continue;
      stScreenFanVertex a_stFan[C_lMaxPoints * 4];
      for (int32_t m = 0; m < nB; ++m) a_stFan[m] = a_stB[m].stV;
      fn_vDrawScreenFan(nB, a_stFan);
    }
  }
}

void fn_vDrawSkyInView(const stTransform *p_stCamera) {
  fn_vSelectPalette(g_lWeatherPalette);
  // The fans' texture w differs from the vertex w, and Glide has to be told so. The hint is
  // cleared after the sky.
  grHints(GR_HINT_STWHINT, GR_STWHINT_W_DIFF_TMU0);
  fn_vSelectTexture(g_lSkyTexture);
  grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  // Without depth writes, whatever is drawn later covers the sky regardless of its distance.
  grDepthMask(FXFALSE);
  grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
  fn_vDrawSkyPlane(p_stCamera);
  grHints(GR_HINT_STWHINT, 0);
  grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
  grDepthMask(FXTRUE);
}
