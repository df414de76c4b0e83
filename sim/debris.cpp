// Crash debris: fifteen small triangles thrown out where a body piece comes off,
// and the debris shapes of detached parts.
#include "sim/debris.h"

#include <cstring>

#include "core/erm.h"
#include "core/error.h"
#include "core/mmg.h"
#include "core/shell_util.h"
#include "platform/plat_clock.h"
#include "race/driver.h"
#include "race/race_pending.h"
#include "sim/carbank.h"
#include "sim/damage_services.h"
#include "sim/physics_race.h"

// Runs one burst of fifteen loose triangles in 16.16 fixed point, and builds box-centred copies of
// a few body structures for detached parts. fn_vInitDamage wires the vertex, normal and triangle
// arrays into one stObjet and sets the vertex indices, so it has to run before a burst.
// fn_vStartDebrisBurst then draws a random launch for each triangle and raises g_bDebrisActive,
// and fn_bUpdateDebris moves the vertices on each call until the life is over and it drops the
// flag. The vertices stay in the burst's own frame, with its orientation and position held beside
// them.
stObjet g_stDebrisObject;
stDebrisParticle g_a_stDebris[C_lNbDebris];
uint8_t g_bDebrisActive;
stMatrix g_stDebrisOrientation;
stVector g_stDebrisPosition;
stDebrisShape g_a_stDebrisShapes[C_lNbDebrisShapes];
uint32_t g_ulReplayDetachWord;
uint32_t g_ulDebrisSeed;

namespace {

constexpr int32_t C_lNbDebrisVertices = 3 * C_lNbDebris;
constexpr tdrReal C_rQuarterPi = 51471;
constexpr tdrReal C_rHalfGravity = 321454; // 4.905
stVector g_a_stDebrisVertices[C_lNbDebrisVertices];
stVector g_a_stDebrisNormals[C_lNbDebrisVertices];
stTriangle g_a_stDebrisTriangles[C_lNbDebris];
uint8_t g_a_ucDebrisBytes[1440];

// Linear congruential step on the shared seed. Bits 16 to 30 are returned, so the result runs from
// 0 to 32767 and doubling it gives a fraction just under 1.0.
int32_t fn_lDraw() {
  g_ulDebrisSeed = g_ulDebrisSeed * 214013u + 2531011u;
  return static_cast<int32_t>((g_ulDebrisSeed >> 16) & 0x7FFF);
}

tdrReal fn_rNow() { return g_rRaceTime + (g_ucReplayPlaying ? g_rReplayTimeOffset : 0); }

stVector fn_stCentroid(const stTriangle &stT) {
  stVector stC;
  fn_vTriangleCentroid(&g_a_stDebrisVertices[stT.a_wVertex[0]], &g_a_stDebrisVertices[stT.a_wVertex[1]],
                       &g_a_stDebrisVertices[stT.a_wVertex[2]], &stC);
  return stC;
}

} // namespace

// The results index the a_lStructure table of fn_vCreateDebrisShapes, where 26 stands at 1, 2 at 2
// and 34 at 4, so the two must change together. Other structures get shape 0.
int32_t fn_lDebrisShapeOfPiece(int32_t lStructure) {
  switch (lStructure) {
  case 2: return 2;
  case 26: return 1;
  case 34: return 4;
  default: return 0;
  }
}

void fn_vInitDamage() {
  g_ulDebrisSeed = PLT_fn_ulGetMilliseconds();
  g_bDebrisActive = 0;
  std::memset(static_cast<void *>(&g_stDebrisObject), 0, sizeof g_stDebrisObject);
  std::memset(g_a_stDebris, 0, sizeof g_a_stDebris);
  std::memset(g_a_stDebrisVertices, 0, sizeof g_a_stDebrisVertices);
  std::memset(g_a_stDebrisTriangles, 0, sizeof g_a_stDebrisTriangles);
  std::memset(g_a_ucDebrisBytes, 0, sizeof g_a_ucDebrisBytes);
  stObjet &o = g_stDebrisObject;
  o.Nb_Sommets = C_lNbDebrisVertices;
  o.Nb_Triangles = C_lNbDebris;
  o.Type = 4;
  o.Rayon = C_rOne;
  o.P_Sommet = g_a_stDebrisVertices;
  o.P_Normale = g_a_stDebrisNormals;
  o.P_Triangle = g_a_stDebrisTriangles;
  o.Liste_Des_I = g_a_ucDebrisBytes;
  fn_vSetIdentityMatrix(&o.Matrice);
  for (stVector &n : g_a_stDebrisNormals) n = {0, 0, C_rOne};
  for (int32_t i = 0; i < C_lNbDebris; ++i) {
    stTriangle &t = g_a_stDebrisTriangles[i];
    // Each triangle owns three vertices outright (triangle 4 has 12, 13 and 14), so one can turn
    // without dragging a neighbour.
    for (int k = 0; k < 3; ++k) t.a_wVertex[k] = static_cast<int16_t>(3 * i + k);
    t.ucRenderFlags = C_ucFaceFlat;
    t.ucFlags2 = 4;
    t.ucContactFlags = 1;
    t.Des_T.ulColour = 0;
  }
}

void fn_vCreateDebrisShapes() {
  static constexpr int32_t a_lStructure[C_lNbDebrisShapes] = {46, 26, 2, 19, 34};
  const st3DCar *p_stModel = g_lNb3DCars > 0 ? g_ax_st3DCars[0].p_st3DCar : nullptr;
  for (int32_t i = 0; i < C_lNbDebrisShapes; ++i) {
    stDebrisShape &stS = g_a_stDebrisShapes[i];
    stS = {};
    const int32_t s = a_lStructure[i];
    // The slot was emptied just above, so a structure the model lacks leaves a shape with a null
    // pointer and no vertices.
    if (!p_stModel || s >= p_stModel->lNbStructures) continue;
    const stObjet *p_stObj = p_stModel->pp_stStructure[s];
    if (p_stObj->Nb_Sommets <= 0 || !p_stObj->Englobant) continue;
    stS.p_stVertices = static_cast<stVector *>(MEM_fn_p_vAlloc(sizeof(stVector) * p_stObj->Nb_Sommets));
    if (!stS.p_stVertices) {
      Erm_fn_vOutputMessage("Debris", "ALLOC");
      continue;
    }
    // The count is set only once the allocation has succeeded; loops over the shape rely on it
    // being 0 when there is no array.
    stS.lNbVertices = p_stObj->Nb_Sommets;
    stS.stPrisme_ = *p_stObj->Englobant;
    const stVector c = stS.stPrisme_.stCentre;
    for (int32_t v = 0; v < stS.lNbVertices; ++v)
      stS.p_stVertices[v] = {p_stObj->P_Sommet[v].x - c.x, p_stObj->P_Sommet[v].y - c.y, p_stObj->P_Sommet[v].z - c.z};
    // The vertices are now relative to the box centre, so the box must sit at the origin to keep
    // matching them.
    stS.stPrisme_.stCentre = {0, 0, 0};
  }
}

// Moves the vertices and the box centre by the same offset, so they stay aligned with each other.
// The offset is subtracted from the current values, so a second call shifts the shape again.
void fn_vRecentreDebrisShape(const stObjet *p_stObj, int32_t lShape) {
  if (lShape < 0 || lShape >= C_lNbDebrisShapes || !p_stObj->Englobant) return;
  stDebrisShape &stS = g_a_stDebrisShapes[lShape];
  const stVector c = p_stObj->Englobant->stCentre;
  for (int32_t v = 0; v < stS.lNbVertices; ++v)
    stS.p_stVertices[v] = {stS.p_stVertices[v].x - c.x, stS.p_stVertices[v].y - c.y, stS.p_stVertices[v].z - c.z};
  stS.stPrisme_.stCentre = {stS.stPrisme_.stCentre.x - c.x, stS.stPrisme_.stCentre.y - c.y,
                            stS.stPrisme_.stCentre.z - c.z};
}

void fn_vStartDebrisBurst(const stMatrix *p_stOrientation, tdrReal rX, tdrReal rY, tdrReal rZ, uint32_t ulColour) {
  const tdrReal rNow = fn_rNow();
  for (int32_t i = 0; i < C_lNbDebris; ++i) {
    stTriangle &t = g_a_stDebrisTriangles[i];
    stVector *v = &g_a_stDebrisVertices[3 * i];
    const tdrReal a = 2 * fn_lDraw(), b = 2 * fn_lDraw();
    v[0] = {a, b, 0};
    // Corners 1 and 2 lie 0.1875 to just under 0.25 from corner 0 in x, and corner 1 also 0.0625
    // to 0.125 in y, so the triangle cannot collapse to a line.
    const tdrReal rX1 = a + 0x3000 + fn_lDraw() / 8;
    const tdrReal rY1 = b + 0x1000 + fn_lDraw() / 8;
    const tdrReal rX2 = a + 0x3000 + fn_lDraw() / 8;
    v[1] = {rX1, rY1, 0};
    v[2] = {rX2, b, 0};
    fn_bFaceNormal(&t.stNormal, t.a_wVertex, g_a_stDebrisVertices);
    t.Des_T.ulColour = ulColour;
    stDebrisParticle &p = g_a_stDebris[i];
    p.stPosition = {a, b, 0};
    p.rAmplitude = 0x2000;
    p.rStart = p.rLast = rNow;
    // The draw gives 0 to just under a quarter turn, and the lower half is lifted by 45 degrees,
    // so every triangle leaves at 45 degrees or steeper. The product needs 64 bits before the
    // shift.
    p.rElevation = static_cast<tdrReal>((static_cast<int64_t>(2 * fn_lDraw()) * C_rHalfPi) >> 16);
    if (p.rElevation < C_rQuarterPi) p.rElevation += C_rQuarterPi;
    // One bit per corner, set while that corner rises: 5 starts corners 0 and 2 upwards and corner
    // 1 downwards.
    p.ulFlapMask = 5;
    // The draw spans 0 to just under 8.0; values below 3.0 gain 3.0, which leaves a range of 3.0
    // to 8.0.
    p.rSpeed = fn_lDraw() << 4;
    if (p.rSpeed < 3 * C_rOne) p.rSpeed += 3 * C_rOne;
    p.ulSpin = static_cast<uint32_t>(fn_lDraw()) << 16;
    p.rHeading = C_rHalfPi;
    // A single draw serves three purposes: bit 0 picks the +y or -y side, bit 1 the sign of the
    // deviation, and the whole value its size, at most about half a radian.
    const int32_t r = fn_lDraw();
    if (r & 1) p.rHeading += C_rPi;
    p.rHeading += (r & 2) ? r : -r;
  }
  g_stDebrisOrientation = *p_stOrientation;
  g_stDebrisPosition = {rX, rY, rZ};
  g_bDebrisActive = 1;
}

uint8_t fn_bUpdateDebris() {
  // All triangles start and advance on the same clock, so the first one's age stands for the whole
  // burst.
  if (g_a_stDebris[0].rLast - g_a_stDebris[0].rStart > C_rDebrisLife) {
    g_bDebrisActive = 0;
    return 0;
  }
  const bool bSlow = g_ucReplayPlaying && g_ucReplaySlowMotion;
  for (int32_t i = 0; i < C_lNbDebris; ++i) {
    stDebrisParticle &p = g_a_stDebris[i];
    const tdrReal rNow = fn_rNow();
    // Sum of the ages at the end and the start of the step. Half gravity times dt times this sum
    // is the exact fall between them: from 1.0 to 1.1 it is 0.1 * 4.905 * 2.1 = 1.03, as is 4.905
    // * (1.21 - 1.0).
    const tdrReal u = (rNow - p.rStart) + (p.rLast - p.rStart);
    tdrReal dt = rNow - p.rLast;
    // A replay steps by the frame time, or an eighth of it in slow motion, instead of by the clock
    // difference.
    if (g_ucReplayPlaying) dt = bSlow ? g_lDeltaTime / 8 : g_lDeltaTime;
    if (dt <= 0) continue;
    p.rLast = rNow;
    const tdrReal rCosE = fn_rCos(p.rElevation), rSinE = fn_rSin(p.rElevation);
    const stVector stDelta = {fn_rMul(dt, fn_rMul(p.rSpeed, fn_rMul(rCosE, fn_rCos(p.rHeading)))),
                              fn_rMul(dt, fn_rMul(p.rSpeed, fn_rMul(rCosE, fn_rSin(p.rHeading)))),
                              fn_rMul(dt, fn_rMul(p.rSpeed, rSinE) - fn_rMul(C_rHalfGravity, u))};
    tdrReal w = 2 * static_cast<tdrReal>(p.ulSpin >> 16);
    tdrReal P = fn_rMul(4 * dt, p.rAmplitude);
    if (bSlow && !g_ucReplayStepBack) {
      w = static_cast<tdrReal>(p.ulSpin >> 16) / 4;
      P = fn_rMul(dt / 2, p.rAmplitude);
    }
    stTriangle &t = g_a_stDebrisTriangles[i];
    // Taken before the corners move; the turn pivots on it, and the final shift is measured from
    // it.
    const stVector C1 = fn_stCentroid(t);
    const tdrReal c = fn_rCos(w), s = fn_rSin(w);
    for (int k = 0; k < 3; ++k) {
      stVector &v = g_a_stDebrisVertices[t.a_wVertex[k]];
      const tdrReal dx = v.x - C1.x, dy = v.y - C1.y;
      v.x = C1.x + fn_rMul(dx, c) - fn_rMul(dy, s);
      v.y = C1.y + fn_rMul(dx, s) + fn_rMul(dy, c);
      const tdrReal r = v.z - C1.z;
      const uint32_t ulBit = 1u << k;
      if (p.ulFlapMask & ulBit) {
        if (r > p.rAmplitude) {
          p.ulFlapMask &= ~ulBit;
          v.z -= P;
        } else {
          v.z += P;
        }
      } else {
        if (r < -p.rAmplitude) {
          p.ulFlapMask |= ulBit;
          v.z += P;
        }
        v.z -= P;
      }
    }
    // With all three corners rising, the recentring below would cancel the flapping, so corner 1
    // is left rising and the others are sent down.
    if (p.ulFlapMask == 7) p.ulFlapMask = 2;
    // Flapping moves the centroid too: two corners up and one down by P lift it by P / 3. Taking
    // that drift out makes the centroid travel by stDelta alone.
    const stVector C2 = fn_stCentroid(t);
    for (int k = 0; k < 3; ++k) {
      stVector &v = g_a_stDebrisVertices[t.a_wVertex[k]];
      v = {v.x + C1.x - C2.x + stDelta.x, v.y + C1.y - C2.y + stDelta.y, v.z + C1.z - C2.z + stDelta.z};
    }
    p.stPosition = {p.stPosition.x + stDelta.x, p.stPosition.y + stDelta.y, p.stPosition.z + stDelta.z};
    fn_bFaceNormal(&t.stNormal, t.a_wVertex, g_a_stDebrisVertices);
  }
  return 1;
}
