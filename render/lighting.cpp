// Lighting and baked vertex intensities.
#include "render/lighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/logs.h"
#include "platform/plat_path.h"
#include "render/transform.h"
#include "sim/circuit.h"
#include "sim/object3d.h"

// Produces vertex intensities in two stages joined by the bytes in Liste_Des_I. The baking sums
// sector lights and sun shadows into those bytes, averages them at shared positions and keeps them
// in a text file; at draw time they are scaled up, while objects without them are lit from the sun
// and ambient globals. The attenuation routines read a light's stRepCam frame, which must be
// filled for the space of the vertices first. fn_vSetupLight must also have chosen the light's
// routine, and the sun must be set before baking.
int32_t g_a_lVertexIntensity[C_lNbVertexIntensities];
// Held at 16 times the output scale: 1600 gives an intensity of 100.
int32_t g_lAmbientIntensity = 0;
// The direction in which the light travels, so a surface facing the sun has a negative dot product
// with it. The baking negates it to get a ray towards the sun.
stVector g_stSunDirection = {0, 0, -C_rOne};
// This and the next are baked byte levels, before the lights are added. Drawing multiplies bytes
// by 8, so 30 becomes 240 and 70 becomes 560.
int32_t g_lShadowIntensity = 30;
int32_t g_lLitIntensity = 70;
// Also at 16 times the output scale: 4096 gives 256.
int32_t g_lConstantIntensity = 4096;

// ---- draw time ----

void fn_vSetConstantIntensities(const stObjet *p_stObject, int32_t *a_lOut) {
  const int32_t lNb = std::min<int32_t>(p_stObject->Nb_Sommets, C_lNbVertexIntensities);
  for (int32_t i = 0; i < lNb; ++i) a_lOut[i] = g_lConstantIntensity >> 4;
}

// Fills g_a_lVertexIntensity for one object, overwriting the previous object's values from index
// 0. A not-lit object leaves the array as it was. The constant level needs both draw words to be
// nonzero; otherwise that kind is lit like the others.
void fn_vComputeObjectIntensities(const stObjet *p_stObject, const stTransform *p_stCamera) {
  if (p_stObject->Type == C_ucObjectNotLit) return;
  if (p_stObject->Type == C_ucObjectMayBeConstant && p_stObject->a_lDrawWords[0] != 0 &&
      p_stObject->a_lDrawWords[1] != 0) {
    fn_vSetConstantIntensities(p_stObject, g_a_lVertexIntensity);
    return;
  }
  fn_vLightObjectVertices(p_stObject, g_a_lVertexIntensity, p_stCamera);
}

// Takes the first source available: baked bytes, then ambient alone when there are no normals,
// then sun and ambient. Vertices past C_lNbVertexIntensities get no value.
void fn_vLightObjectVertices(const stObjet *p_stObject, int32_t *a_lOut, const stTransform *p_stCamera) {
  const int32_t lNb = std::min<int32_t>(p_stObject->Nb_Sommets, C_lNbVertexIntensities);
  if (p_stObject->Liste_Des_I != nullptr) {
    for (int32_t i = 0; i < lNb; ++i) a_lOut[i] = p_stObject->Liste_Des_I[i] * 8;
    return;
  }
  const int32_t lA = g_lAmbientIntensity;
  const stVector *a_stN = p_stObject->P_Normale;
  if (a_stN == nullptr) {
    for (int32_t i = 0; i < lNb; ++i) a_lOut[i] = std::clamp(lA >> 4, 0, C_lMaxIntensity);
    return;
  }
  stVector stL, stV;
  // Turning the sun and the camera's third axis into the object's own space once spares rotating
  // each normal.
  fn_vRotateVectorTransposed(&stL, &p_stObject->Matrice, &g_stSunDirection);
  fn_vRotateVectorTransposed(&stV, &p_stObject->Matrice, &p_stCamera->stOrientation.a_stRow[2]);
  const bool bDiffuse = p_stObject->Type == C_ucObjectDiffuseLit;
  // Holds the dot products of one batch, which is why the vertices are taken at most C_lLightBatch
  // at a time.
  int32_t a_lDot[C_lLightBatch];
  for (int32_t lFirst = 0; lFirst < lNb; lFirst += C_lLightBatch) {
    const int32_t lBatch = std::min(C_lLightBatch, lNb - lFirst);
    const stVector *p_stPlane = bDiffuse ? &stL : &stV;
    // The batch size is even, so an odd count can occur only in the last batch: 1041 vertices go
    // as 520, 520 and 1.
    if (lBatch & 1) fn_vPlaneDistances(lBatch, a_stN + lFirst, p_stPlane, 0, a_lDot);
    else fn_vPlaneDistancesEven(lBatch, a_stN + lFirst, p_stPlane, 0, a_lDot);
    for (int32_t j = 0; j < lBatch; ++j) {
      int64_t llValue;
      if (bDiffuse) {
        const int64_t llD = a_lDot[j];
        // A normal turned away from the sun keeps the ambient term alone. One facing it squarely
        // has a dot of -65536, which adds 8192 here and 512 after the final shift by 4.
        llValue = -llD < 0 ? lA : (-llD >> 3) + lA;
      } else {
        const stVector &n = a_stN[lFirst + j];
        // Mirrors the view axis about the normal, V - 2(V.N)N, then compares the result with the
        // sun for a view-dependent shine. The doubled dot is 64-bit because it may not fit in 32
        // bits.
        const int64_t llTwoD = 2 * (int64_t)a_lDot[j];
        const stVector stR = {fn_lSaturateTo32(stV.x - ((llTwoD * n.x) >> 16)),
                              fn_lSaturateTo32(stV.y - ((llTwoD * n.y) >> 16)),
                              fn_lSaturateTo32(stV.z - ((llTwoD * n.z) >> 16))};
        const int64_t llS = fn_rKernelDot(&stR, &stL);
        // A full match, -65536, adds 5000, or 312 after the final shift.
        llValue = -llS < 0 ? lA : ((-llS * 5000) >> 16) + lA;
      }
      a_lOut[lFirst + j] = (int32_t)std::clamp<int64_t>(llValue >> 4, 0, C_lMaxIntensity);
    }
  }
}

void fn_vSetSunAndAmbient(int32_t lAmbient, const stVector *p_stSun) {
  g_lAmbientIntensity = lAmbient;
  g_stSunDirection = *p_stSun;
  // A zero vector has no direction to normalise. Left at zero it gives zero dots, so the ambient
  // term remains.
  if (p_stSun->x || p_stSun->y || p_stSun->z) fn_rNormalizeVector(&g_stSunDirection);
}

// ---- lights ----

void fn_vTransformLightListToCamera(const stTransform *p_stCamera, stLight *a_stLights, int32_t lCount) {
  // Reads the world frame and writes stRepCam, so transforming the same light twice in a view does
  // no harm. The position is the rotated light position minus the rotated camera position; the
  // axes are rotated only.
  const stMatrix &m = p_stCamera->stOrientation;
  for (int32_t l = 0; l < lCount; ++l) {
    stLight &stL = a_stLights[l];
    int32_t *a_lO = &stL.stRepCam.stPosition.x;
    for (int k = 0; k < 3; ++k)
      a_lO[k] = fn_lWrapSub(fn_rDotProduct(&m.a_stRow[k], &stL.stPosition),
                            fn_rDotProduct(&m.a_stRow[k], &p_stCamera->stPosition));
    for (int j = 0; j < 3; ++j) {
      int32_t *a_lAxis = &stL.stRepCam.stOrientation.a_stRow[j].x;
      // Row j stays the light's axis j, now in camera coordinates. The tube and spot routines
      // depend on that layout.
      for (int k = 0; k < 3; ++k) a_lAxis[k] = fn_rDotProduct(&m.a_stRow[k], &stL.stOrientation.a_stRow[j]);
    }
  }
}

// Covers the global lights, then the current sector's, then those of the sectors it sees. Without
// a current sector only the global lights are done.
void fn_vTransformLightsToCamera(const stTransform *p_stCamera, const stSecteur *p_stCurrentSector) {
  fn_vTransformLightListToCamera(p_stCamera, g_p_stGlobalLights, g_lNbGlobalLights);
  if (p_stCurrentSector == nullptr) return;
  fn_vTransformLightListToCamera(p_stCamera, p_stCurrentSector->Lumieres, p_stCurrentSector->Nb_Lumieres);
  for (int32_t i = 0; i < p_stCurrentSector->Nb_Visibles; ++i) {
    stSecteur *p_stS = p_stCurrentSector->Visibles[i];
    if (p_stS != nullptr) fn_vTransformLightListToCamera(p_stCamera, p_stS->Lumieres, p_stS->Nb_Lumieres);
  }
}

// Makes the attenuation routines work on world-space vertices, as baking needs. It overwrites the
// camera-space frames, so the lights must be transformed again before camera-space use.
void fn_vResetLightFrames(stLight *a_stLights, int32_t lCount) {
  for (int32_t l = 0; l < lCount; ++l) {
    a_stLights[l].stRepCam.stPosition = a_stLights[l].stPosition;
    a_stLights[l].stRepCam.stOrientation = a_stLights[l].stOrientation;
  }
}

// Must be run again when the range or the cone angle changes. The angle is in 16.16 radians, so
// 65536 means one radian, while the range stays in raw units like the distances it is compared
// with.
void fn_vPrecomputeLightTerms(stLight *p_stLight) {
  const double dR = (double)p_stLight->rRange;
  const double dTan = std::tan(p_stLight->rConeAngle / 65536.0);
  p_stLight->dTanSq = dTan * dTan;
  // Mend: a zero range or cone lights nothing; keep the terms finite.
  p_stLight->dInvRangeSq = dR != 0 ? 1.0 / (dR * dR) : 0.0;
  p_stLight->dInvRangeSqTanSq = dR != 0 && p_stLight->dTanSq != 0 ? 1.0 / (dR * dR * p_stLight->dTanSq) : 0.0;
}

void fn_vSetupLight(stLight *p_stLight) {
  static const tdpfnAttenuate a_a_p_fnRoutines[3][3] = {{fn_lAttenuateTube0, fn_lAttenuateTube1, fn_lAttenuateTube2},
                                                        {fn_lAttenuatePoint0, fn_lAttenuatePoint1, fn_lAttenuatePoint2},
                                                        {fn_lAttenuateSpot0, fn_lAttenuateSpot1, fn_lAttenuateSpot2}};
  // The unsigned casts turn negative values into huge ones, so one comparison rejects both ends.
  // An unknown kind or falloff gets a null routine, which fn_vApplyLightList skips.
  const uint32_t ulKind = (uint32_t)p_stLight->lKind, ulFalloff = (uint32_t)p_stLight->lFalloff;
  p_stLight->p_fn_lAttenuate = ulKind < 3 && ulFalloff < 3 ? a_a_p_fnRoutines[ulKind][ulFalloff] : nullptr;
  fn_vPrecomputeLightTerms(p_stLight);
}

// Adds to what the accumulator already holds, so the caller zeroes it once and can pass several
// lists in turn.
void fn_vApplyLightList(const stLight *a_stLights, int32_t lCount, const stVector *p_stVertex,
                        int32_t *p_lAccumulator) {
  for (int32_t l = 0; l < lCount; ++l)
    if (a_stLights[l].p_fn_lAttenuate != nullptr)
      *p_lAccumulator = fn_lWrapAdd(*p_lAccumulator, a_stLights[l].p_fn_lAttenuate(&a_stLights[l], p_stVertex));
}

namespace {

// Offset components along the light's axes, in raw 16.16 units.
double fn_dAxis(const stVector &e, double dX, double dY, double dZ) {
  return (e.x * dX + e.y * dY + e.z * dZ) / 65536.0;
}

// A contribution rounded to the nearest integer, ties to even, saturated.
int32_t fn_lContribution(double d) { return fn_lSaturateToLong(std::nearbyint(d)); }

// s is the squared distance divided by the squared range, from 0 at the light to 1 at the edge.
// Modes 1 and 2 both fall from 1 to 0: at half the range s is 0.25, giving 0.65625 and 0.75. Mode
// 0 stays at 1 up to the edge.
double fn_dFalloff(int32_t lFalloff, double s) {
  if (lFalloff == 1) return 1.0 - 1.5 * s + 0.5 * s * s;
  if (lFalloff == 2) return 1.0 - s;
  return 1.0;
}

// Measures the distance from the light's third axis using the other two. The component along the
// axis is not looked at, so the tube has no ends.
int32_t fn_lTube(const stLight *p, const stVector *v, int32_t lFalloff) {
  const stTransform &f = p->stRepCam;
  const double dX = (double)f.stPosition.x - v->x, dY = (double)f.stPosition.y - v->y,
               dZ = (double)f.stPosition.z - v->z;
  const double u = fn_dAxis(f.stOrientation.a_stRow[0], dX, dY, dZ);
  const double w = fn_dAxis(f.stOrientation.a_stRow[1], dX, dY, dZ);
  const double dR2 = (double)p->rRange * p->rRange;
  const double dD2 = u * u + w * w;
  // A zero range fails this test at any vertex, so the inverse zeroed by fn_vPrecomputeLightTerms
  // is not reached.
  if (!(dD2 < dR2)) return 0;
  return fn_lContribution(p->lValue * fn_dFalloff(lFalloff, dD2 * p->dInvRangeSq));
}

// Depends on distance alone, so the light's orientation plays no part.
int32_t fn_lPoint(const stLight *p, const stVector *v, int32_t lFalloff) {
  const stTransform &f = p->stRepCam;
  const double dX = (double)f.stPosition.x - v->x, dY = (double)f.stPosition.y - v->y,
               dZ = (double)f.stPosition.z - v->z;
  const double dR2 = (double)p->rRange * p->rRange;
  const double dD2 = dX * dX + dY * dY + dZ * dZ;
  if (!(dD2 < dR2)) return 0;
  return fn_lContribution(p->lValue * fn_dFalloff(lFalloff, dD2 * p->dInvRangeSq));
}

int32_t fn_lSpot(const stLight *p, const stVector *v, int32_t lFalloff) {
  const stTransform &f = p->stRepCam;
  // The offset runs from the light to the vertex, opposite to the tube and point routines, because
  // the sign of w tells front from back.
  const double dX = (double)v->x - f.stPosition.x, dY = (double)v->y - f.stPosition.y,
               dZ = (double)v->z - f.stPosition.z;
  const double u = fn_dAxis(f.stOrientation.a_stRow[0], dX, dY, dZ);
  const double t = fn_dAxis(f.stOrientation.a_stRow[1], dX, dY, dZ);
  const double w = fn_dAxis(f.stOrientation.a_stRow[2], dX, dY, dZ);
  const double dR = p->rRange;
  // The squared radius of the cone at depth w; the vertex must lie strictly inside it, in front of
  // the light and nearer than the range.
  const double dCone = w * w * p->dTanSq;
  if (!(w > 0 && w < dR && u * u + t * t < dCone)) return 0;
  // Zero on the cone's surface and greatest on its axis, where it equals lValue * w * w / (dR *
  // dR). For a value of 1000 on the axis at half the range this gives 250, which falloff 1 then
  // halves to 125.
  double d = p->lValue * (dCone - u * u - t * t) * p->dInvRangeSqTanSq;
  if (lFalloff == 1) d *= 1.0 - w / dR;
  else if (lFalloff == 2) d *= 1.0 - w * w / (dR * dR);
  return fn_lContribution(d);
}

} // namespace

// These nine differ only in shape and falloff mode. They give the table in fn_vSetupLight
// functions of one signature, so no mode is tested per light there.
int32_t fn_lAttenuateTube0(const stLight *p, const stVector *v) { return fn_lTube(p, v, 0); }
int32_t fn_lAttenuateTube1(const stLight *p, const stVector *v) { return fn_lTube(p, v, 1); }
int32_t fn_lAttenuateTube2(const stLight *p, const stVector *v) { return fn_lTube(p, v, 2); }
int32_t fn_lAttenuatePoint0(const stLight *p, const stVector *v) { return fn_lPoint(p, v, 0); }
int32_t fn_lAttenuatePoint1(const stLight *p, const stVector *v) { return fn_lPoint(p, v, 1); }
int32_t fn_lAttenuatePoint2(const stLight *p, const stVector *v) { return fn_lPoint(p, v, 2); }
int32_t fn_lAttenuateSpot0(const stLight *p, const stVector *v) { return fn_lSpot(p, v, 0); }
int32_t fn_lAttenuateSpot1(const stLight *p, const stVector *v) { return fn_lSpot(p, v, 1); }
int32_t fn_lAttenuateSpot2(const stLight *p, const stVector *v) { return fn_lSpot(p, v, 2); }

// ---- baking ----

namespace {

stVector fn_stSub(const stVector &a, const stVector &b) {
  return {fn_lWrapSub(a.x, b.x), fn_lWrapSub(a.y, b.y), fn_lWrapSub(a.z, b.z)};
}

// Which faces cast shadows, and whether a face is tested from Q.
bool fn_bFaceCasts(uint8_t ucShading, uint8_t ucFlags2, const stVector &stQ, const stVector &stV0,
                   const stVector &stNormal) {
  // Bit 0x01 of the second flags is required and bit 0x40 of the shading excludes the face. Bit
  // 0x04 lets it cast whatever the side or distance of Q.
  if (!(ucFlags2 & 0x01) || (ucShading & 0x40)) return false;
  if (ucShading & 0x04) return true;
  const double dX = (double)stQ.x - stV0.x, dY = (double)stQ.y - stV0.y, dZ = (double)stQ.z - stV0.z;
  // Measured in doubles because fn_stSub wraps at 32 bits. The limit, about 152.6 units in 16.16,
  // keeps the subtraction below from wrapping.
  if (!(std::sqrt(dX * dX + dY * dY + dZ * dZ) < 10000000.0)) return false;
  const stVector stD = fn_stSub(stQ, stV0);
  return fn_rDotProduct(&stD, &stNormal) > 0;
}

// Looks along the ray and checks on which side of each edge it passes; one positive product puts
// it outside. This needs a convex face, and the sign depends on the vertex order. A product of 0,
// exactly on an edge, counts as a hit, so a ray is not lost between two neighbouring faces.
bool fn_bRayHitsFace(const stVector &stQ, const stVector &stT, const stVector *a_stVertices, const int16_t *a_wIndex,
                     int32_t lNb) {
  for (int32_t k = 0; k < lNb; ++k) {
    // The modulo closes the outline: in a quadrilateral, vertex 3 is joined back to vertex 0.
    const stVector &a = a_stVertices[a_wIndex[k]], &b = a_stVertices[a_wIndex[(k + 1) % lNb]];
    const stVector stEdge = fn_stSub(b, a), stToQ = fn_stSub(stQ, a);
    stVector stCross;
    fn_vCrossProduct(&stCross, &stEdge, &stToQ);
    if (fn_rDotProduct(&stCross, &stT) > 0) return false;
  }
  return true;
}

const char *C_szShadowFolder = "Z9DataB\\Circuits\\";

} // namespace

// Stops at the first face hit. Vertices are used as stored, without the object's matrix, so the
// point and the ray must be in that same space.
bool fn_bRayHitsQuadrilaterals(const stVector *p_stPoint, const stVector *p_stDirection, const stObjet *p_stObject) {
  for (int32_t i = 0; i < p_stObject->Nb_Quadrilateres; ++i) {
    const stQuadrilatere &q = p_stObject->P_Quadrilatere[i];
    const stVector &v0 = p_stObject->P_Sommet[q.a_wVertex[0]];
    if (!fn_bFaceCasts(q.ucRenderFlags, q.ucFlags2, *p_stPoint, v0, q.stNormal)) continue;
    if (fn_bRayHitsFace(*p_stPoint, *p_stDirection, p_stObject->P_Sommet, q.a_wVertex, 4)) return true;
  }
  return false;
}

bool fn_bRayHitsTriangles(const stVector *p_stPoint, const stVector *p_stDirection, const stObjet *p_stObject) {
  for (int32_t i = 0; i < p_stObject->Nb_Triangles; ++i) {
    const stTriangle &t = p_stObject->P_Triangle[i];
    const stVector &v0 = p_stObject->P_Sommet[t.a_wVertex[0]];
    if (!fn_bFaceCasts(t.ucRenderFlags, t.ucFlags2, *p_stPoint, v0, t.stNormal)) continue;
    if (fn_bRayHitsFace(*p_stPoint, *p_stDirection, p_stObject->P_Sommet, t.a_wVertex, 3)) return true;
  }
  return false;
}

// Bakes one byte per ground vertex from a sun level plus the lights of its own and related
// sectors; the global lights take no part. Light frames are left in world space afterwards. The
// bytes go into the existing Liste_Des_I, so a ground object without that array, or without
// normals, is passed over.
void fn_vComputeShadows(stSecteur *a_stSectors, int32_t lCount, const stVector *p_stSunDirection) {
  const stVector stT = {fn_lWrapNeg(p_stSunDirection->x), fn_lWrapNeg(p_stSunDirection->y),
                        fn_lWrapNeg(p_stSunDirection->z)};
  // Mend: every light is used in its world frame, not only the sector's own lights.
  for (int32_t s = 0; s < lCount; ++s) fn_vResetLightFrames(a_stSectors[s].Lumieres, a_stSectors[s].Nb_Lumieres);
  for (int32_t s = 0; s < lCount; ++s) {
    stSecteur &stS = a_stSectors[s];
    stObjet *p_stG = stS.Route;
    if (p_stG == nullptr || p_stG->Liste_Des_I == nullptr || p_stG->P_Normale == nullptr) continue;
    for (int32_t i = 0; i < p_stG->Nb_Sommets; ++i) {
      const stVector &stP = p_stG->P_Sommet[i], &stN = p_stG->P_Normale[i];
      int32_t lAcc = 0;
      fn_vApplyLightList(stS.Lumieres, stS.Nb_Lumieres, &stP, &lAcc);
      // With -1 the sector has no list of its own, so the sectors that list it supply their lights
      // instead. The break adds such a sector's lights once even if it lists this one twice.
      if (stS.Nb_Visibles == -1) {
        for (int32_t o = 0; o < lCount; ++o) {
          const stSecteur &stO = a_stSectors[o];
          for (int32_t v = 0; v < stO.Nb_Visibles; ++v)
            if (stO.Visibles[v] == &stS) {
              fn_vApplyLightList(stO.Lumieres, stO.Nb_Lumieres, &stP, &lAcc);
              break;
            }
        }
      } else {
        for (int32_t v = 0; v < stS.Nb_Visibles; ++v)
          if (stS.Visibles[v] != nullptr)
            fn_vApplyLightList(stS.Visibles[v]->Lumieres, stS.Visibles[v]->Nb_Lumieres, &stP, &lAcc);
      }
      // The ray starts one normal's length off the surface, so that it does not begin in the faces
      // that share the vertex.
      const stVector stQ = {fn_lWrapAdd(stP.x, stN.x), fn_lWrapAdd(stP.y, stN.y), fn_lWrapAdd(stP.z, stN.z)};
      // The sun level, to which the light sum is added divided by 128: a lit vertex at 70 with a
      // sum of 6400 ends at 120.
      int32_t lByte;
      // A normal pointing away from the sun is in shadow already, so no ray is cast.
      if (fn_rDotProduct(&stT, &stN) < 0) {
        lByte = g_lShadowIntensity;
      } else {
        lByte = g_lLitIntensity;
        if (fn_bRayHitsQuadrilaterals(&stQ, &stT, p_stG) || fn_bRayHitsTriangles(&stQ, &stT, p_stG))
          lByte = g_lShadowIntensity;
        // Tries the ground of the visible sectors after the sector's own, and ends as soon as one
        // hit has changed the level.
        for (int32_t v = 0; v < stS.Nb_Visibles && lByte == g_lLitIntensity; ++v) {
          const stSecteur *p_stV = stS.Visibles[v];
          if (p_stV == nullptr || p_stV->Route == nullptr) continue;
          if (fn_bRayHitsQuadrilaterals(&stQ, &stT, p_stV->Route) || fn_bRayHitsTriangles(&stQ, &stT, p_stV->Route))
            lByte = g_lShadowIntensity;
        }
      }
      // Mend: the sum saturates at 0..255 instead of wrapping in 8 bits.
      p_stG->Liste_Des_I[i] = (uint8_t)std::clamp<int64_t>((int64_t)lByte + (lAcc >> 7), 0, 255);
    }
  }
}

// Removes brightness seams where faces or sectors meet with separate copies of a vertex. Gathers
// the ground vertices of the given sectors with pointers to their bytes, sorts by position so that
// equal points become neighbours, then writes the means straight into the objects.
void fn_vWeldVertexIntensities(stSecteur *a_stSectors, int32_t lCount) {
  struct stPoint {
    stVector stP;
    uint8_t *p_ucByte;
  };
  std::vector<stPoint> v_stPoints;
  for (int32_t s = 0; s < lCount; ++s) {
    stObjet *p_stG = a_stSectors[s].Route;
    if (p_stG == nullptr || p_stG->Liste_Des_I == nullptr) continue;
    for (int32_t i = 0; i < p_stG->Nb_Sommets; ++i) v_stPoints.push_back({p_stG->P_Sommet[i], &p_stG->Liste_Des_I[i]});
  }
  auto fn_bLess = [](const stPoint &a, const stPoint &b) {
    if (a.stP.x != b.stP.x) return a.stP.x < b.stP.x;
    if (a.stP.y != b.stP.y) return a.stP.y < b.stP.y;
    return a.stP.z < b.stP.z;
  };
  std::stable_sort(v_stPoints.begin(), v_stPoints.end(), fn_bLess);
  // Points at one position all take the mean of their bytes.
  for (size_t ulFirst = 0; ulFirst < v_stPoints.size();) {
    // As the list is sorted, a point that is not greater than the first of the run has the same
    // position.
    size_t ulEnd = ulFirst + 1;
    while (ulEnd < v_stPoints.size() && !fn_bLess(v_stPoints[ulFirst], v_stPoints[ulEnd])) ++ulEnd;
    const size_t ulNb = ulEnd - ulFirst;
    if (ulNb > 1) {
      // Thirty points at one position are accepted; the 31st is fatal.
      if (ulNb - 1 >= (size_t)C_lWeldMaxPoints)
        fn_vFatalErrorBox("More than 30 points have the same coordinate. Amazing.");
      // The mean is rounded down: 70, 70 and 30 all become 56.
      uint32_t ulSum = 0;
      for (size_t k = ulFirst; k < ulEnd; ++k) ulSum += *v_stPoints[k].p_ucByte;
      for (size_t k = ulFirst; k < ulEnd; ++k) *v_stPoints[k].p_ucByte = (uint8_t)(ulSum / ulNb);
    }
    ulFirst = ulEnd;
  }
}

// Builds the whole text in memory and writes it in one call. A sector without a ground object
// still gets a count of 0, which keeps the reader in step with the sectors.
void fn_vSaveShadows(const char *szPath, const stSecteur *a_stSectors, int32_t lCount) {
  std::string sz;
  char szLine[128];
  std::snprintf(szLine, sizeof szLine, "Nombre de secteurs: %ld\n", (long)lCount);
  sz += szLine;
  for (int32_t s = 0; s < lCount; ++s) {
    const stObjet *p_stG = a_stSectors[s].Route;
    const int32_t lNb = p_stG != nullptr ? p_stG->Nb_Sommets : 0;
    std::snprintf(szLine, sizeof szLine, "Nombre de sommets: %ld\n", (long)lNb);
    sz += szLine;
    for (int32_t i = 0; i < lNb; ++i) {
      const stVector &p = p_stG->P_Sommet[i];
      const long lByte = p_stG->Liste_Des_I != nullptr ? p_stG->Liste_Des_I[i] : 0;
      std::snprintf(szLine, sizeof szLine, "%ld %ld %ld  %ld\n", (long)p.x, (long)p.y, (long)p.z, lByte);
      sz += szLine;
    }
  }
  if (!PLT_fn_bWriteFileAtomic(szPath, sz.data(), sz.size())) fn_vFatalErrorBox("Unable to save shadows");
}

// Accepts the file only if its sector count, vertex counts and raw coordinates equal those of the
// loaded circuit, so changed geometry forces a new bake. The sun, the lights and the two levels
// are not recorded: after changing those, delete the file to have the bytes computed again.
bool fn_vReadShadows(FILE *p_xFile) {
  char szLine[C_ulConfigLineSize];
  long lCount = 0;
  if (fn_szReadConfigLine(szLine, p_xFile) == nullptr) return false;
  if (std::sscanf(szLine, "Nombre de secteurs: %ld", &lCount) != 1 || lCount != g_lNbSecteurs) return false;
  // The bytes are applied only once the whole file matched.
  std::vector<std::pair<uint8_t *, uint8_t>> v_xBytes;
  for (int32_t s = 0; s < g_lNbSecteurs; ++s) {
    const stObjet *p_stG = Liste_Secteurs[s].Route;
    const long lNb = p_stG != nullptr ? p_stG->Nb_Sommets : 0;
    long lRead = 0;
    if (fn_szReadConfigLine(szLine, p_xFile) == nullptr) return false;
    if (std::sscanf(szLine, "Nombre de sommets: %ld", &lRead) != 1 || lRead != lNb) return false;
    for (long i = 0; i < lNb; ++i) {
      long x, y, z, lByte;
      if (fn_szReadConfigLine(szLine, p_xFile) == nullptr) return false;
      if (std::sscanf(szLine, "%ld %ld %ld %ld", &x, &y, &z, &lByte) != 4) return false;
      const stVector &p = p_stG->P_Sommet[i];
      if (x != p.x || y != p.y || z != p.z) return false;
      // Mend: a byte outside 0..255 does not match anything the baking writes.
      if (lByte < 0 || lByte > 255 || p_stG->Liste_Des_I == nullptr) return false;
      v_xBytes.push_back({&p_stG->Liste_Des_I[i], (uint8_t)lByte});
    }
  }
  for (auto &x : v_xBytes) *x.first = x.second;
  return true;
}

// A matching file already holds averaged bytes, so nothing more is done. A file that is absent or
// does not match leads to a full bake, and the order matters: the averaging needs the bytes of all
// sectors, and the save must come after it.
void fn_vLoadOrComputeShadows(const char *szFileName) {
  const std::string szPath = std::string(C_szShadowFolder) + szFileName;
  FILE *p_xFile = PLT_fn_p_xOpenFile(szPath.c_str(), "r");
  if (p_xFile != nullptr) {
    const bool bMatched = fn_vReadShadows(p_xFile);
    std::fclose(p_xFile);
    if (bMatched) return;
  }
  fn_vComputeShadows(Liste_Secteurs, g_lNbSecteurs, &g_stSunDirection);
  fn_vWeldVertexIntensities(Liste_Secteurs, g_lNbSecteurs);
  fn_vSaveShadows(szPath.c_str(), Liste_Secteurs, g_lNbSecteurs);
}
