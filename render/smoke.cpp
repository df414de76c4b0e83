// Smoke emitters: rings of particles that never move, aged once a drawn frame.
#include "render/smoke.h"

#include <cstring>

#include "core/error.h"
#include "core/mmg.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "platform/board.h"
#include "race/competitor.h"
#include "race/race_state.h"
#include "render/polygon.h"
#include "render/weather.h"
#include "render/tex_memory.h"
#include "render/transform.h"
#include "render/view_distance.h"
#include "render/viewport.h"
#include "sim/car.h"
#include "sim/collide.h"

// Leaves trails of smoke and spray behind cars as camera-facing rectangles that grow and fade in
// place. Each emitter owns a ring of particles with a parallel array of world positions;
// fn_vEmitSmoke fills the ring and fn_vUpdateSmokeEmitter ages it. The set-up functions have to
// run first, since an emitter without slots is ignored everywhere. Each frame,
// fn_vUpdateSmokeBeforeViews emits damage smoke and spray and ages the emitters once, then
// fn_vDrawSmoke runs for a camera and changes no particle, so several views can show the same
// state.
stSmokeEmitter g_ax_stWheelSmoke[C_lNbSmokeCars * 4];
stSmokeEmitter g_ax_stDamageSmoke[C_lNbSmokeCars];
stSmokeEmitter g_ax_stRainSpray[C_lNbSmokeCars];
uint8_t g_a_ucDamageSmokeOn[C_lNbSmokeCars];
uint8_t g_a_ucRainSprayOn[C_lNbSmokeCars];
// Small offsets, at most 512 of 65536 per axis, that keep successive puffs from lining up. The low
// three bits of the frame time pick one, so every emitter served in a frame gets the same offset.
const stVector g_a_stSmokeJitter[8] = {{0, 512, 0},  {0, 512, 512}, {0, -512, 0}, {-512, 512, 0},
                                       {0, 0, -512}, {-512, 0, 0},  {512, 0, 0},  {0, -512, 512}};
int32_t g_lSmokeTexture = -1;

namespace {

constexpr double C_dSnap = 1.5 * 1125899906842624.0; // 1.5 x 2^50: quarter pixels

// A double between 2^50 and 2^51 can only hold multiples of 0.25, so the addition rounds and the
// subtraction returns the rounded value: 10.3 becomes 10.25. The factor 1.5 keeps negative
// coordinates in that range too. The two operations must not be folded together by relaxed
// floating-point settings.
float fn_fSnap(float f) { return (float)(((double)f + C_dSnap) - C_dSnap); }

// Cars of the race that the per-car tables hold.
int32_t fn_lNbSmokeCars() {
  // The competitor count is forced into 0 to C_lNbSmokeCars, so loops using it stay inside the
  // per-car tables.
  const int32_t n = g_lNbCompetitors;
  return n < 0 ? 0 : n > C_lNbSmokeCars ? C_lNbSmokeCars : n;
}

bool fn_bHumanPlayerCar(int32_t i) {
  const stCompetitor &c = g_a_stCompetitor[i];
  return fn_bIsHumanCar(&c) && (c.lPlayerIndex == 0 || c.lPlayerIndex == 1);
}

stVector fn_stPlus(const stVector &a, const stVector &b) {
  return {fn_lWrapAdd(a.x, b.x), fn_lWrapAdd(a.y, b.y), fn_lWrapAdd(a.z, b.z)};
}

// Position behind the car: display position - f x first orientation row - 0.5 x third.
stVector fn_stBehindCar(const stCar *p_stCar, tdrReal rBack) {
  const stMatrix &o = p_stCar->stMeca_.stOrientation;
  stVector st = p_stCar->stDisplayPosition;
  // Steps through x, y and z by indexing from x, which relies on the three being adjacent in
  // stVector.
  for (int k = 0; k < 3; ++k) {
    const int64_t llBack = ((int64_t)(&o.a_stRow[0].x)[k] * rBack) >> 16;
    const int64_t llDown = ((int64_t)(&o.a_stRow[2].x)[k] * 32768) >> 16;
    (&st.x)[k] = fn_lWrapTo32((int64_t)(&st.x)[k] - llBack - llDown);
  }
  return st;
}

} // namespace

void fn_vInitSmokeEmitter(stSmokeEmitter *p_stEmitter, int32_t lSlots, int32_t lInterval, int32_t lMinDistance,
                          float fGrowth, float fDecay, float fLife, float fSizeX, float fSizeY, float fTargetX,
                          float fTargetY) {
  stSmokeEmitter &e = *p_stEmitter;
  // Mend: a slot count outside the ring's 16-bit indices makes an empty emitter.
  if (lSlots < 0 || lSlots > 0xFFFF) lSlots = 0;
  e.lInterval = lInterval;
  e.lAccumulator = 0;
  e.lMinDistance = lMinDistance;
  e.uwLive = e.uwTail = e.uwHead = 0;
  e.fLife = fLife;
  e.fSizeX = fSizeX;
  e.fSizeY = fSizeY;
  e.fTargetX = fTargetX;
  e.fTargetY = fTargetY;
  e.fGrowth = fGrowth;
  e.fDecay = fDecay;
  e.stLastPosition = {0, 0, 0};
  // Arrays are kept between races: an emitter set up again with its own slot count
  // reuses them.
  const bool bKeep = e.p_stParticles && e.p_stPositions && e.uwSlots == (uint16_t)lSlots;
  // Both arrays are kept or neither is, so the particle and position arrays always have the same
  // length.
  if (!bKeep) e.p_stParticles = nullptr, e.p_stPositions = nullptr;
  e.uwSlots = (uint16_t)lSlots;
  if (lSlots == 0) return;
  if (!bKeep) {
    e.p_stParticles = (stSmokeParticle *)MEM_fn_p_vAlloc(sizeof(stSmokeParticle) * (size_t)lSlots);
    e.p_stPositions = (stVector *)MEM_fn_p_vAlloc(sizeof(stVector) * (size_t)lSlots);
  }
  if (!e.p_stParticles || !e.p_stPositions) fn_vFatalError("MEMORY", "ALLOC", "Smoke");
  // A life of zero marks a slot as empty. Drawing scans slots without looking at the ring indices,
  // so this clearing is what keeps unused ones off the screen.
  std::memset(e.p_stParticles, 0, sizeof(stSmokeParticle) * (size_t)lSlots);
  std::memset(e.p_stPositions, 0, sizeof(stVector) * (size_t)lSlots);
}

// Adds one particle if the source has moved far enough or waited long enough. The low 24 bits of
// ulFlags are its colour and the flag constants choose how it is sized. p_stVelocity is read only
// for sizing and never moves the particle.
void fn_vEmitSmoke(stSmokeEmitter *p_stEmitter, const stVector *p_stPosition, const stVector *p_stVelocity,
                   uint32_t ulFlags) {
  if (!p_stEmitter || p_stEmitter->uwSlots == 0) return;
  stSmokeEmitter &e = *p_stEmitter;
  stVector stMove = {fn_lWrapSub(p_stPosition->x, e.stLastPosition.x), fn_lWrapSub(p_stPosition->y, e.stLastPosition.y),
                     fn_lWrapSub(p_stPosition->z, e.stLastPosition.z)};
  // Movement of lMinDistance emits at once and restarts the wait. Otherwise the time gathered by
  // fn_vUpdateSmokeEmitter must reach lInterval; subtracting the interval instead of zeroing
  // carries the excess over to the next puff.
  if (fn_rFastVectorLength(&stMove) >= e.lMinDistance) {
    e.lAccumulator = 0;
  } else {
    if (e.lAccumulator < e.lInterval) return;
    e.lAccumulator -= e.lInterval;
  }
  e.stLastPosition = *p_stPosition;

  stSmokeParticle &p = e.p_stParticles[e.uwHead];
  e.p_stPositions[e.uwHead] = fn_stPlus(*p_stPosition, g_a_stSmokeJitter[g_lDeltaTime & 7]);
  // Life and sizes are copied into the particle, so changing the emitter later affects only new
  // puffs.
  p.fLife = e.fLife;
  p.fSizeX = e.fSizeX;
  p.fSizeY = e.fSizeY;
  p.fTargetX = e.fTargetX;
  p.fTargetY = e.fTargetY;
  p.fRed = (float)((ulFlags >> 16) & 0xFF);
  p.fGreen = (float)((ulFlags >> 8) & 0xFF);
  p.fBlue = (float)(ulFlags & 0xFF);
  if (ulFlags & (C_ulSmokeSizeFromSpeed | C_ulSmokeSizeFromWetness)) {
    const float s = (float)(fn_rFastVectorLength(p_stVelocity) >> 16);
    if (ulFlags & C_ulSmokeSizeFromSpeed) {
      // Scales the size from one half at rest upwards: a speed of 45 gives 5 * 45 / 90 + 0.5 = 3.
      const float f = 5.0f * s * (1.0f / 90.0f) + 0.5f;
      p.fSizeX *= f;
      p.fSizeY *= f;
    }
    if (ulFlags & C_ulSmokeSizeFromWetness) {
      // Works from the emitter's sizes, so it replaces the speed scaling if both flags are set.
      // 0.0125 is 1/80: speed 80 at wetness 1 gives the emitter's own size, and a standing car or
      // zero wetness gives size zero.
      const float m = s * g_fWetness;
      p.fSizeX = e.fSizeX * m * 0.0125f;
      p.fSizeY = e.fSizeY * m * 0.0125f;
      p.fTargetX = e.fTargetX * m * 0.0125f;
      p.fTargetY = e.fTargetY * m * 0.0125f;
    }
  }
  // uwHead equals uwTail both when the ring is empty and when it is full; uwLive tells the two
  // apart.
  if (e.uwHead == e.uwTail && e.uwLive != 0) {
    // Full: the oldest particle was overwritten.
    ++e.uwHead;
    ++e.uwTail;
    // Head and tail are equal in this branch, so they reach the end together and wrap together.
    if (e.uwHead >= e.uwSlots) e.uwHead = e.uwTail = 0;
  } else {
    ++e.uwHead;
    ++e.uwLive;
    if (e.uwHead >= e.uwSlots) e.uwHead = 0;
  }
}

void fn_vUpdateSmokeEmitter(stSmokeEmitter *p_stEmitter) {
  if (!p_stEmitter || p_stEmitter->uwSlots == 0) return;
  stSmokeEmitter &e = *p_stEmitter;
  e.lAccumulator = fn_lWrapAdd(e.lAccumulator, g_lDeltaTime);
  // Goes from the oldest entry to the newest. Expired entries stay counted in uwLive until new
  // ones overwrite them, hence the skip on zero life.
  uint32_t k = e.uwTail;
  for (uint32_t n = 0; n < e.uwLive; ++n, k = k + 1 >= e.uwSlots ? 0 : k + 1) {
    stSmokeParticle &p = e.p_stParticles[k];
    if (p.fLife == 0.0f) continue;
    p.fLife -= e.fDecay;
    // Life must land on exactly zero, the value that marks a dead slot. Wheel smoke starts at 80
    // and loses 1.5 a step, so it expires on the 54th.
    if (p.fLife < 0.0f) {
      p.fLife = 0.0f;
      e.p_stPositions[k] = {0, 0, 0};
      continue;
    }
    // A negative emitter target means steady growth by fGrowth. Otherwise each step covers that
    // fraction of the remaining gap: size 1 towards 3 at 0.1 goes to 1.2, then 1.38, and never
    // overshoots.
    if (e.fTargetX < 0.0f) {
      p.fSizeX += e.fGrowth;
      p.fSizeY += e.fGrowth;
    } else {
      p.fSizeX += e.fGrowth * (p.fTargetX - p.fSizeX);
      p.fSizeY += e.fGrowth * (p.fTargetY - p.fSizeY);
    }
  }
}

// Trims an upright rectangle to the window, adjusting the texture coordinates to match. Returns 0
// if nothing is left to draw, in which case the quad is untouched.
int32_t fn_lClipSmokeQuad(stSmokeQuad *p_stQuad) {
  stSmokeQuad &q = *p_stQuad;
  const stScreenWindow &w = g_stScreenWindow;
  // BR 0, BL 1, TL 2, TR 3: left side 1-2, right side 0-3, bottom 0-1, top 2-3.
  const float x0 = q.a_fX[1], x1 = q.a_fX[0], yt = q.a_fY[2], yb = q.a_fY[0];
  // Past this test, a side that crosses an edge has its opposite side on or beyond that edge, so
  // the length fn_vMove divides by is not zero.
  if (x1 < w.fLeft || x0 >= w.fRight || yb < w.fTop || yt >= w.fBottom) return 0;
  auto fn_vMove = [&](int a, int b, bool bX, float fEdge) {
    // Corner a moves onto the edge; b is the corner opposite along the same side.
    const float fFrom = bX ? q.a_fX[a] : q.a_fY[a], fTo = bX ? q.a_fX[b] : q.a_fY[b];
    // For a left side at -10, a right side at 30 and an edge at 0, f is 0.25, so a texture
    // coordinate running from 0 to 255 starts at 63.75.
    const float f = (fEdge - fFrom) / (fTo - fFrom);
    q.a_fS[a] += (q.a_fS[b] - q.a_fS[a]) * f;
    q.a_fT[a] += (q.a_fT[b] - q.a_fT[a]) * f;
    (bX ? q.a_fX[a] : q.a_fY[a]) = fEdge;
  };
  if (x0 < w.fLeft) fn_vMove(1, 0, true, w.fLeft), fn_vMove(2, 3, true, w.fLeft);
  if (x1 > w.fRight) fn_vMove(0, 1, true, w.fRight), fn_vMove(3, 2, true, w.fRight);
  if (yt < w.fTop) fn_vMove(2, 1, false, w.fTop), fn_vMove(3, 0, false, w.fTop);
  if (yb > w.fBottom) fn_vMove(0, 3, false, w.fBottom), fn_vMove(1, 2, false, w.fBottom);
  return 1;
}

void fn_vDrawSmokeEmitter(stSmokeEmitter *p_stEmitter, const stTransform *p_stCamera) {
  if (!p_stEmitter || p_stEmitter->uwSlots == 0) return;
  const stSmokeEmitter &e = *p_stEmitter;
  // Texture corners (s, t) of BR, BL, TL, TR for the eight orientations.
  static const uint8_t s_a_ucCorner[8][4][2] = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 0}, {1, 1}, {0, 1}, {0, 0}},
                                                {{1, 1}, {0, 1}, {0, 0}, {1, 0}}, {{0, 1}, {0, 0}, {1, 0}, {1, 1}},
                                                {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {{1, 1}, {1, 0}, {0, 0}, {0, 1}},
                                                {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}};
  // Particle positions are already in world space, so the object transform is the identity and
  // only the camera's takes effect.
  stMatrix stIdentity;
  fn_vSetIdentityMatrix(&stIdentity);
  const stVector stOrigin = {0, 0, 0};
  stTransform stT;
  fn_vComputeObjectToCamera(&stIdentity, &stOrigin, p_stCamera, &stT);
  // Slots beyond the capacity of the shared vertex arrays are not drawn.
  const int32_t lNb = e.uwSlots < C_lNbMaxTransformVertices ? e.uwSlots : C_lNbMaxTransformVertices;
  // The results go to global arrays indexed by slot, so this emitter has to be drawn before
  // another is transformed.
  fn_vTransformObject(lNb, e.p_stPositions, stT, C_lTransformCamera | C_lTransformProject);
  for (int32_t i = 0; i < lNb; ++i) {
    const stSmokeParticle &p = e.p_stParticles[i];
    const int32_t lZ = g_a_lVertexCamZ[i];
    // Besides dead slots, this drops particles nearer than the near distance or at or beyond the
    // far one.
    if (!(p.fLife > 0.0f) || lZ < g_lNearDistance || lZ >= g_lFarDistance) continue;
    const float fOow = g_a_fVertexOow[i];
    const float x = g_a_fVertexScreenX[i], y = g_a_fVertexScreenY[i];
    // Size shrinks with depth through fOow. fSizeX is a half width and fSizeY half of the height,
    // and the particle's position is the middle of the bottom edge, so puffs grow upwards from it.
    const float fHalfW = p.fSizeX * g_fScaleXPixels * fOow, fH = 2.0f * p.fSizeY * g_fScaleYPixels * fOow;
    stSmokeQuad q;
    const float a_fX[4] = {x + fHalfW, x - fHalfW, x - fHalfW, x + fHalfW}, a_fY[4] = {y, y, y - fH, y - fH};
    // The slot number picks the texture's turn or mirror image, so a puff keeps its look for life
    // while its neighbours may differ. The size of stSmokeParticle enters the formula, so altering
    // that struct changes the pattern.
    const size_t ulOrientation = ((size_t)i * sizeof(stSmokeParticle) / 8) % 8;
    for (int k = 0; k < 4; ++k) {
      q.a_fX[k] = a_fX[k];
      q.a_fY[k] = a_fY[k];
      q.a_fS[k] = s_a_ucCorner[ulOrientation][k][0] ? 255.0f : 0.0f;
      q.a_fT[k] = s_a_ucCorner[ulOrientation][k][1] ? 255.0f : 0.0f;
    }
    if (!fn_lClipSmokeQuad(&q)) continue;
    GrVertex a_stV[4];
    std::memset(a_stV, 0, sizeof a_stV);
    for (int k = 0; k < 4; ++k) {
      GrVertex &v = a_stV[k];
      v.x = fn_fSnap(q.a_fX[k]);
      v.y = fn_fSnap(q.a_fY[k]);
      v.r = p.fRed;
      v.g = p.fGreen;
      v.b = p.fBlue;
      // The remaining life doubles as alpha, so a puff fades as it ages and a longer life also
      // starts brighter.
      v.a = p.fLife;
      v.oow = fOow;
      // Glide takes texture coordinates already multiplied by 1/w. All four corners share one
      // fOow, as the rectangle faces the camera.
      v.tmuvtx[0].sow = q.a_fS[k] * fOow;
      v.tmuvtx[0].tow = q.a_fT[k] * fOow;
      v.tmuvtx[0].oow = fOow;
    }
    grDrawTriangle(&a_stV[0], &a_stV[1], &a_stV[2]);
    grDrawTriangle(&a_stV[0], &a_stV[2], &a_stV[3]);
  }
}

stSmokeEmitter *fn_p_stWheelSmoke(int32_t lCar, int32_t lWheel) {
  // Mend: only the cars and wheels the table holds.
  if (lCar < 0 || lCar >= C_lNbSmokeCars || lWheel < 0 || lWheel > 3) return nullptr;
  return &g_ax_stWheelSmoke[lCar * 4 + lWheel];
}

// Drops the array pointers without freeing them, so the next set-up allocates new arrays. Until
// then the zero slot counts make the emitters inert.
void fn_vForgetSmokeEmitters() {
  std::memset(g_ax_stWheelSmoke, 0, sizeof g_ax_stWheelSmoke);
  std::memset(g_ax_stDamageSmoke, 0, sizeof g_ax_stDamageSmoke);
  std::memset(g_ax_stRainSpray, 0, sizeof g_ax_stRainSpray);
}

void fn_vInitWheelSmoke() {
  const bool bNetwork = (g_ucRaceMode & 4) != 0;
  for (int32_t i = 0; i < C_lNbSmokeCars; ++i) {
    const stCompetitor &c = g_a_stCompetitor[i];
    // Only cars of the first two human players get slots, and in a network race only those not
    // flagged remote. The rest become empty emitters.
    bool bOwn = i < fn_lNbSmokeCars() && fn_bHumanPlayerCar(i);
    if (bNetwork) bOwn = bOwn && !(c.ulFlags & C_ulCompRemote);
    for (int32_t w = 0; w < 4; ++w)
      fn_vInitSmokeEmitter(&g_ax_stWheelSmoke[i * 4 + w], bOwn ? C_lNbWheelSmokeSlots : 0, 8192, 24000, 0.01f, 1.5f,
                           80.0f, 0.3f, 0.3f, -1.0f, -1.0f);
  }
}

void fn_vInitDamageSmoke() {
  for (int32_t i = 0; i < C_lNbSmokeCars; ++i) {
    // Life 128 losing 2 a step lasts 64 steps.
    fn_vInitSmokeEmitter(&g_ax_stDamageSmoke[i], C_lNbDamageSmokeSlots, 16384, 32768, 0.1f, 2.0f, 128.0f, 1.0f, 0.5f,
                         3.0f, 1.5f);
    g_a_ucDamageSmokeOn[i] = 0;
  }
}

void fn_vInitRainSpray() {
  for (int32_t i = 0; i < C_lNbSmokeCars; ++i) {
    fn_vInitSmokeEmitter(&g_ax_stRainSpray[i], C_lNbRainSpraySlots, 16384, 32768, 0.2f, 6.25f, 80.0f, 2.0f, 1.0f, 6.0f,
                         3.0f);
    g_a_ucRainSprayOn[i] = 0;
  }
}

void fn_vStopAllDamageSmoke() { std::memset(g_a_ucDamageSmokeOn, 0, sizeof g_a_ucDamageSmokeOn); }
void fn_vStopAllRainSpray() { std::memset(g_a_ucRainSprayOn, 0, sizeof g_a_ucRainSprayOn); }

void fn_vStartDamageSmoke(int32_t lCar) {
  // Mend: only the cars the table holds.
  if (lCar < 0 || lCar >= C_lNbSmokeCars) return;
  // Puffs emitted while the switch is on start with half the usual life, so they are fainter and
  // last 32 steps instead of 64. fn_vStopDamageSmoke restores 128.
  g_ax_stDamageSmoke[lCar].fLife = 64.0f;
  g_a_ucDamageSmokeOn[lCar] = 1;
}

void fn_vStopDamageSmoke(int32_t lCar) {
  if (lCar < 0 || lCar >= C_lNbSmokeCars) return;
  g_ax_stDamageSmoke[lCar].fLife = 128.0f;
  g_a_ucDamageSmokeOn[lCar] = 0;
}

void fn_vUpdateDamageSmoke() {
  const stVector &j = g_a_stSmokeJitter[g_lDeltaTime & 7];
  const stVector stVelocity = {2 * j.x, 2 * j.y, 2 * j.z + C_rOne};
  for (int32_t i = 0; i < fn_lNbSmokeCars(); ++i) {
    const stCompetitor &c = g_a_stCompetitor[i];
    // Retired cars emit whatever their switch says, whereas fn_vDrawSmoke goes by the switch
    // alone.
    if (!c.p_stCar || !(g_a_ucDamageSmokeOn[i] || fn_bIsRetired(&c))) continue;
    const stVector stAt = fn_stBehindCar(c.p_stCar, C_rOne);
    fn_vEmitSmoke(&g_ax_stDamageSmoke[i], &stAt, &stVelocity, 0x00FFFFFF);
  }
}

void fn_vUpdateRainSpray() {
  const stVector &j = g_a_stSmokeJitter[g_lDeltaTime & 7];
  for (int32_t i = 0; i < fn_lNbSmokeCars(); ++i) {
    const stCompetitor &c = g_a_stCompetitor[i];
    if (!c.p_stCar || !(g_a_ucRainSprayOn[i] || fn_bIsRetired(&c))) continue;
    // 144179 is about 2.2 in 16.16, so spray starts further behind the car than damage smoke does.
    const stVector stAt = fn_stBehindCar(c.p_stCar, 144179);
    const stVector &v = c.p_stCar->stMeca_.stVelocity;
    const stVector stVelocity = {fn_lWrapAdd(v.x, 2 * j.x), fn_lWrapAdd(v.y, 2 * j.y), fn_lWrapAdd(v.z, 2 * j.z)};
    fn_vEmitSmoke(&g_ax_stRainSpray[i], &stAt, &stVelocity, 0x00EEEEFF | C_ulSmokeSizeFromWetness);
  }
}

void fn_vToggleAllRainSpray() {
  // The first car's switch decides for all, so a mixed table becomes uniform: if car 0 is on,
  // every car goes off.
  const uint8_t ucOn = g_a_ucRainSprayOn[0] ? 0 : 1;
  std::memset(g_a_ucRainSprayOn, ucOn, sizeof g_a_ucRainSprayOn);
}

// Meant to run once a frame, not once a view, or particles would age faster with more views.
// Damage smoke and spray are emitted before ageing, so a new puff has lost one step of life when
// first drawn.
void fn_vUpdateSmokeBeforeViews() {
  for (int32_t i = 0; i < fn_lNbSmokeCars(); ++i)
    if (fn_bHumanPlayerCar(i))
      for (int32_t w = 0; w < 4; ++w) fn_vUpdateSmokeEmitter(&g_ax_stWheelSmoke[i * 4 + w]);
  fn_vUpdateDamageSmoke();
  // Every emitter in the table is aged, even those switched off, so old puffs run out instead of
  // reappearing later.
  for (stSmokeEmitter &e : g_ax_stDamageSmoke) fn_vUpdateSmokeEmitter(&e);
  fn_vUpdateRainSpray();
  for (stSmokeEmitter &e : g_ax_stRainSpray) fn_vUpdateSmokeEmitter(&e);
}

void fn_vDrawSmoke(const stTransform *p_stCamera) {
  g_p_fn_lDrawPolygon = fn_lDrawConstantAlphaPolygon;
  if (g_lSmokeTexture >= 0) fn_vSelectTexture(g_lSmokeTexture);
  grConstantColorValue(0xFFFFFFFFu);
  g_ulConstantColour = 0xFFFFFFFFu;
  // Puffs must not hide one another through the depth buffer. As they are blended by addition,
  // their drawing order does not matter.
  grDepthMask(FXFALSE);
  guColorCombineFunction(GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO);
  for (int32_t i = 0; i < fn_lNbSmokeCars(); ++i)
    if (fn_bHumanPlayerCar(i))
      for (int32_t w = 0; w < 4; ++w) fn_vDrawSmokeEmitter(&g_ax_stWheelSmoke[i * 4 + w], p_stCamera);
  // Texture times iterated alpha, added.
  grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  // The combine has already multiplied the texture by alpha, so the source factor is one here. The
  // particle's red, green and blue take no part in this mode; only its life shows.
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO);
  for (int32_t i = 0; i < fn_lNbSmokeCars(); ++i)
    if (g_a_ucDamageSmokeOn[i]) fn_vDrawSmokeEmitter(&g_ax_stDamageSmoke[i], p_stCamera);
  for (int32_t i = 0; i < fn_lNbSmokeCars(); ++i)
    if (g_a_ucRainSprayOn[i]) fn_vDrawSmokeEmitter(&g_ax_stRainSpray[i], p_stCamera);
  // Only the depth mask is put back; the blend, combine and constant colour stay as set here for
  // whatever is drawn next.
  grDepthMask(FXTRUE);
}
