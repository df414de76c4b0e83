// Scene drawing: visible sectors, their objects, movable objects and detached parts.
#include "render/scene.h"

#include <cmath>

#include "race/competitor.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "render/car_draw.h"
#include "render/lighting.h"
#include "render/mirror.h"
#include "render/polygon.h"
#include "render/sector_sprite.h"
#include "render/tex_memory.h"
#include "render/transform.h"
#include "render/view_distance.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/circuit.h"
#include "sim/damage.h"
#include "sim/movable.h"
#include "sim/object3d.h"

// Draws the circuit as seen from one sector, along with its loose objects, and offers the drawing
// steps for single objects. fn_vDrawVisibleSectors walks the current sector's visibility list,
// then the sector itself, and finishes with the detached car parts. Each object goes through the
// same chain: a sphere test for most kinds, a transform into shared vertex arrays, lighting into
// g_a_lVertexIntensity, then its faces. Those arrays hold one object at a time, so an object's
// faces must be drawn before the next transform. fn_vDrawMovableObjects also deletes parts that no
// relevant view can see.
uint8_t g_bSkipSphereTest = 0;
// C_lDrawMirror has no effect in fn_vDrawObject while this is zero.
uint32_t g_bRearMirrorOn = 0;

namespace {

stVector fn_stOffset(const stVector &a, const stVector &b) {
  return {fn_lWrapSub(a.x, b.x), fn_lWrapSub(a.y, b.y), fn_lWrapSub(a.z, b.z)};
}

// A point exactly on a face is outside, so on a border shared by two boxes it belongs to neither.
bool fn_bStrictlyInside(const stSecteur &s, const stVector &p) {
  return s.Boite_Min.x < p.x && p.x < s.Boite_Max.x && s.Boite_Min.y < p.y && p.y < s.Boite_Max.y &&
         s.Boite_Min.z < p.z && p.z < s.Boite_Max.z;
}

// Centre of a ground object's bounding prism in the world (the prism is in the object's frame).
stVector fn_stPrismCentre(const stObjet *p_stObject) {
  // Without a bounding prism the object's own position stands in for the centre.
  if (!p_stObject->Englobant) return p_stObject->Position;
  stVector stW;
  fn_vTransformPoint(&stW, &p_stObject->Matrice, &p_stObject->Englobant->stCentre, &p_stObject->Position);
  return stW;
}

// Every face of the object names one of its vertices.
bool fn_bFacesInside(const stObjet *p_stObject) {
  const int16_t n = p_stObject->Nb_Sommets;
  // An object without a vertex array passes only if it has no vertices and no faces at all.
  if (!p_stObject->P_Sommet) return n == 0 && p_stObject->Nb_Triangles == 0 && p_stObject->Nb_Quadrilateres == 0;
  for (int32_t i = 0; i < p_stObject->Nb_Triangles; ++i)
    for (int16_t w : p_stObject->P_Triangle[i].a_wVertex)
      if (w < 0 || w >= n) return false;
  for (int32_t i = 0; i < p_stObject->Nb_Quadrilateres; ++i)
    for (int16_t w : p_stObject->P_Quadrilatere[i].a_wVertex)
      if (w < 0 || w >= n) return false;
  return true;
}

// Squares are taken in double because those of 16.16 coordinates would overflow 32 bits.
double fn_dLength(const stVector &v) { return std::sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z); }

// Each sprite has two points. The transform overwrites the shared vertex arrays, so it may run
// only after the object's own faces are done.
void fn_vSpriteTransform(stObjet *p_stObject, const stTransform &stT) {
  if (p_stObject->lNbSprites <= 0 || !p_stObject->p_stSpritePoints) return;
  fn_vTransformObject(2 * p_stObject->lNbSprites, p_stObject->p_stSpritePoints, stT, C_lTransformAll);
  fn_vDrawSectorSprites(p_stObject, nullptr);
}

} // namespace

void fn_vClearListHeader(stListHeader *p_stHeader) {
  p_stHeader->p_vFirst = nullptr;
  p_stHeader->lCount = 0;
}

// Draws to the main view, the mirror store or both, as lFlags says. The sector argument is not
// used.
void fn_vDrawObject(stObjet *p_stObject, const stTransform *p_stCamera, stSecteur *, int32_t lFlags) {
  const uint8_t ucKind = p_stObject->Type;
  // These kinds skip the sphere test here. For a sector's ground, fn_vDrawSectorObjects has
  // already made one around the centre of its prism.
  if (ucKind != C_ucObjectRoute && ucKind != C_ucObjectDecor && ucKind != C_ucObjectIdealTrack && !g_bSkipSphereTest) {
    if (fn_lSphereInFrustum(fn_stOffset(p_stObject->Position, p_stCamera->stPosition), p_stObject->Rayon, p_stCamera,
                            1) == 0)
      return;
  }
  stTransform stT;
  fn_vComputeObjectToCamera(&p_stObject->Matrice, &p_stObject->Position, p_stCamera, &stT);
  const bool bMirror = (lFlags & C_lDrawMirror) && g_bRearMirrorOn;
  // The full transform of the main pass serves the mirror too. For the mirror alone, camera
  // coordinates are enough, because fn_vProjectMirrorVertices does the projection later.
  if (lFlags & C_lDrawMain) fn_vTransformObject(p_stObject->Nb_Sommets, p_stObject->P_Sommet, stT, C_lTransformAll);
  else if (bMirror) fn_vTransformObject(p_stObject->Nb_Sommets, p_stObject->P_Sommet, stT, C_lTransformCamera);
  if (lFlags & C_lDrawMain) {
    fn_vComputeObjectIntensities(p_stObject, p_stCamera);
    fn_vDrawObjectTriangles(p_stObject, g_a_lVertexIntensity, p_stCamera);
    if (lFlags & C_lDrawAltQuads) fn_vDrawObjectQuadsAlt(p_stObject, g_a_lVertexIntensity, p_stCamera);
    else fn_vDrawObjectQuads(p_stObject, g_a_lVertexIntensity, p_stCamera);
  }
  if (bMirror) {
    // The mirror faces are lit too, so a face seen only in the mirror is not left dark.
    if (!(lFlags & C_lDrawMain)) fn_vComputeObjectIntensities(p_stObject, p_stCamera);
    fn_vProjectMirrorVertices(p_stObject->Nb_Sommets);
    RVM_fn_vStoreObjectTriangles(p_stObject, g_a_lVertexIntensity, p_stCamera);
    RVM_fn_vStoreObjectQuads(p_stObject, g_a_lVertexIntensity, p_stCamera);
  }
  if (p_stObject->lNbSprites != 0) fn_vSpriteTransform(p_stObject, stT);
}

// Draws with the appearance record passed in, which is how a detached part keeps the look of its
// car.
void fn_vDrawPlacedObject(stObjet *p_stObject, const stDescText *p_stAppearance, const stTransform *p_stCamera,
                          stSecteur *, uint8_t ucMode) {
  const uint8_t ucKind = p_stObject->Type;
  if (ucKind != C_ucObjectRoute && ucKind != C_ucObjectDecor && !g_bSkipSphereTest) {
    stVector stCentre = p_stObject->Position;
    // Mode 1 during a replay uses the object's own position: the replay's part table
    // follows the detached parts, not the list slots.
    if (ucMode == C_ucPlacedAtContact && !g_ucReplayPlaying && p_stObject->Contacts && p_stObject->Nb_Contacts > 0)
      stCentre = p_stObject->Contacts[0].stWorld;
    if (fn_lSphereInFrustum(fn_stOffset(stCentre, p_stCamera->stPosition), p_stObject->Rayon, p_stCamera, 1) == 0)
      return;
  }
  stTransform stT;
  fn_vComputeObjectToCamera(&p_stObject->Matrice, &p_stObject->Position, p_stCamera, &stT);
  fn_vTransformObject(p_stObject->Nb_Sommets, p_stObject->P_Sommet, stT, C_lTransformAll);
  fn_vComputeObjectIntensities(p_stObject, p_stCamera);
  fn_vDrawPlacedTriangles(p_stObject, p_stAppearance, g_a_lVertexIntensity, p_stCamera);
  fn_vDrawPlacedQuads(p_stObject, p_stAppearance, g_a_lVertexIntensity, p_stCamera);
}

// The mirror counterpart of fn_vDrawPlacedObject: it tests against the mirror's view, always from
// the object's position, and stores the faces instead of drawing them.
void RVM_fn_vStorePlacedObject(stObjet *p_stObject, const stDescText *p_stAppearance, const stTransform *p_stCamera) {
  if (fn_lSphereInFrustum(fn_stOffset(p_stObject->Position, p_stCamera->stPosition), p_stObject->Rayon, p_stCamera,
                          2) == 0)
    return;
  stTransform stT;
  fn_vComputeObjectToCamera(&p_stObject->Matrice, &p_stObject->Position, p_stCamera, &stT);
  fn_vTransformMirrorObject(p_stObject->Nb_Sommets, p_stObject->P_Sommet, stT);
  // Lit as in the main view, so the mirror never reads another object's intensities.
  fn_vComputeObjectIntensities(p_stObject, p_stCamera);
  RVM_fn_vStorePlacedTriangles(p_stObject, p_stAppearance, g_a_lVertexIntensity, p_stCamera);
  RVM_fn_vStorePlacedQuads(p_stObject, p_stAppearance, g_a_lVertexIntensity, p_stCamera);
}

// Draws quads only, with no visibility test and no lighting of its own. With a null a_lIntensity
// it uses whatever g_a_lVertexIntensity holds, so the caller must have filled that for this
// object.
void fn_vDrawMesh(stObjet *p_stObject, const stTransform *p_stCamera, const int32_t *a_lIntensity) {
  stTransform stT;
  fn_vComputeObjectToCamera(&p_stObject->Matrice, &p_stObject->Position, p_stCamera, &stT);
  fn_vTransformObject(p_stObject->Nb_Sommets, p_stObject->P_Sommet, stT, C_lTransformAll);
  fn_vDrawObjectQuads(p_stObject, a_lIntensity ? a_lIntensity : g_a_lVertexIntensity, p_stCamera);
}

// The ground decides for the whole sector: when it is missing or out of sight, the sector's
// objects and the movable pieces resting there are not drawn either.
void fn_vDrawSectorObjects(stSecteur *p_stSector, const stTransform *p_stCamera, stSecteur *p_stCurrent) {
  stObjet *p_stGround = p_stSector->Route;
  if (!p_stGround) return;
  // Mode 3 asks about the main view and the mirror together, and the answer is passed on as draw
  // flags. A result of 3 with C_lDrawAltQuads gives 7.
  const int32_t lSeen = fn_lSphereInFrustum(fn_stOffset(fn_stPrismCentre(p_stGround), p_stCamera->stPosition),
                                            p_stGround->Rayon, p_stCamera, 3);
  if (lSeen == 0) return;
  fn_vDrawObject(p_stGround, p_stCamera, p_stCurrent, lSeen | C_lDrawAltQuads);
  for (int32_t i = 0; i < p_stSector->Nb_Objets; ++i)
    fn_vDrawObject(&p_stSector->Liste_Objets[i], p_stCamera, p_stCurrent, C_lDrawMain);
  g_p_fn_lDrawPolygon = fn_lDrawPolygon;
  // Detached parts occupy the end of the table. With 40 objects of which 3 are detached, slots 0
  // to 36 are decor and 37 to 39 are left to fn_vDrawMovableObjects.
  const int32_t lDecor = g_lNbObjetsCollisionnables - g_lNbDetachedParts;
  for (int32_t i = 0; Objets_Collisionnables && i < lDecor; ++i) {
    stObjet *p_stObject = &Objets_Collisionnables[i];
    if (p_stObject->Nb_Contacts <= 0 || !p_stObject->Contacts) continue;
    // The first contact's sector owns the piece, so it is not drawn again with a neighbour its
    // shape reaches into.
    if (p_stObject->Contacts[0].p_stSector != p_stSector) continue;
    fn_vDrawObject(p_stObject, p_stCamera, p_stCurrent, C_lDrawMain);
  }
  g_p_fn_lDrawPolygon = fn_lDrawPolygon;
}

void fn_vDrawVisibleSectors(stSecteur *p_stCurrent, const stTransform *p_stCamera) {
  for (int32_t i = 0; i < p_stCurrent->Nb_Visibles; ++i) {
    stSecteur *p_stS = p_stCurrent->Visibles[i];
    if (!p_stS) continue;
    if (g_bViewDistanceControl) {
      // The sums are made in 64 bits because two large 32-bit coordinates could overflow before
      // the halving.
      const stVector stMid = {(int32_t)(((int64_t)p_stS->Boite_Min.x + p_stS->Boite_Max.x) >> 1),
                              (int32_t)(((int64_t)p_stS->Boite_Min.y + p_stS->Boite_Max.y) >> 1),
                              (int32_t)(((int64_t)p_stS->Boite_Min.z + p_stS->Boite_Max.z) >> 1)};
      const double d1 = fn_dLength(fn_stOffset(stMid, p_stCamera->stPosition));
      const double d2 = fn_dLength(fn_stOffset(stMid, p_stS->Boite_Min));
      // d2 is half the box diagonal, so a sector is skipped only when even its enclosing sphere
      // lies beyond the far distance. With d2 at 50 and a limit of 200, a centre at 260 is skipped
      // and one at 240 is drawn.
      if (d1 - d2 > (double)g_lFarDistance) continue;
    }
    fn_vDrawSectorObjects(p_stS, p_stCamera, p_stCurrent);
  }
  // The current sector is drawn without the distance check.
  fn_vDrawSectorObjects(p_stCurrent, p_stCamera, p_stCurrent);
  fn_vDrawMovableObjects(p_stCamera);
}

void fn_vDrawMovableObjects(const stTransform *p_stCamera) {
  g_p_fn_lDrawPolygon = fn_lDrawPolygon;
  // In this mode parts are neither drawn nor removed.
  if (g_stRaceOptions.ucDamageMode == C_ucDamageIndestructible) return;
  const int32_t lNbCars = g_lNbRaceHumans + g_lNbRaceComputers;
  int32_t lHuman = 0;
  // Finds the first human competitor; with none, slot 0 is used. The same slot replaces a followed
  // car whose index is out of range.
  for (int32_t i = 0; i < lNbCars; ++i)
    if (g_a_stCompetitor[i].ulFlags == C_ulCompHuman) {
      lHuman = i;
      break;
    }
  int32_t lFollowed = fn_lViewFollowedCar(0);
  if (lFollowed < 0 || lFollowed >= C_lNbMaxCompetitors) lFollowed = lHuman;
  const stCar *p_stH = g_a_stCompetitor[lHuman].p_stCar;
  const stCar *p_stF = g_a_stCompetitor[lFollowed].p_stCar;
  // k advances only past parts that are kept. After a removal the next part is expected at the
  // same k, so the slot is worked out again from the current counts.
  for (int32_t k = 0; k < g_lNbDetachedParts;) {
    const int32_t lSlot = g_lNbObjetsCollisionnables - g_lNbDetachedParts + k;
    if (!Objets_Collisionnables || lSlot < 0) break;
    stObjet *p_stPart = &Objets_Collisionnables[lSlot];
    const stDetachedPart &d = g_a_stDetachedParts[k];
    // During a replay every part counts as visible, so none is removed. Otherwise a part without
    // contacts stays invisible and is deleted below.
    bool bVisible = g_ucReplayPlaying != 0;
    if (!bVisible && p_stH && p_stF && p_stPart->Contacts && p_stPart->Nb_Contacts > 0) {
      const stVector &P = p_stPart->Contacts[0].stWorld;
      const int32_t lHSector = p_stH->stMeca_.lSectorIndex;
      const stSecteur *p_stHS = lHSector >= 0 && lHSector < g_lNbSecteurs ? &Liste_Secteurs[lHSector] : nullptr;
      const int32_t lFSector = p_stF->stMeca_.lSectorIndex;
      const stSecteur *p_stFS = lFSector >= 0 && lFSector < g_lNbSecteurs ? &Liste_Secteurs[lFSector] : nullptr;
      if (p_stH == p_stF) {
        bVisible = p_stHS && fn_bPointInViewSectors(p_stHS, &P, p_stCamera);
      } else {
        // When the view follows another car, a part also survives if the human's car could see it,
        // so watching someone else does not delete what lies around the human.
        bVisible = p_stFS && fn_bPointInViewSectors(p_stFS, &P, p_stCamera);
        if (!bVisible && p_stHS) {
          stTransform stHView{};
          stHView.stPosition = p_stH->stDisplayPosition;
          // The car's row 0 is used as the viewing direction. Position and row 2 are all that
          // fn_bPointInViewSectors reads, so the other rows can stay zero.
          stHView.stOrientation.a_stRow[2] = p_stH->stMeca_.stOrientation.a_stRow[0];
          bVisible = fn_bPointInViewSectors(p_stHS, &P, &stHView);
        }
      }
    }
    const int32_t lCar = d.wCar;
    const stCarModelEntry *p_stModel = lCar >= 0 && lCar < C_lNbMaxCompetitors ? fn_p_stCarModelEntry(lCar) : nullptr;
    if (p_stModel) fn_vSelectPalette(fn_lCarPalette(lCar));
    if (bVisible) {
      // Mend: the part's structure must be one the car's appearance record describes.
      // Mend: a part whose faces name vertices its shape lacks is not drawn either.
      if (p_stModel && p_stModel->p_stDescText && p_stModel->p_st3DCar && d.wStructure >= 0 &&
          d.wStructure < p_stModel->p_st3DCar->lNbStructures && fn_bFacesInside(p_stPart))
        fn_vDrawPlacedObject(p_stPart, &p_stModel->p_stDescText[d.wStructure], p_stCamera, nullptr,
                             C_ucPlacedAtContact);
      // A part that counts as visible is kept even if the checks above stopped it from being
      // drawn.
      ++k;
      continue;
    }
    // Object and entry must go together, since entry k is matched to its object purely by position
    // at the end of the table.
    fn_vRemoveMovableObject(p_stPart);
    fn_vRemoveDetachedEntry(k);
  }
}

// A point in the viewer's own sector counts as visible whatever the direction. Otherwise the first
// listed sector that contains it settles the answer, and later ones are not tried.
bool fn_bPointInViewSectors(const stSecteur *p_stSector, const stVector *p_stPoint, const stTransform *p_stCamera) {
  if (fn_bStrictlyInside(*p_stSector, *p_stPoint)) return true;
  for (int32_t i = 0; i < p_stSector->Nb_Visibles; ++i) {
    const stSecteur *p_stT = p_stSector->Visibles[i];
    if (!p_stT || !fn_bStrictlyInside(*p_stT, *p_stPoint)) continue;
    if (!p_stT->Route) return true;
    const stVector c = fn_stPrismCentre(p_stT->Route);
    const stVector d = fn_stOffset(c, p_stCamera->stPosition);
    // Rejects a sector whose ground lies wholly behind the camera. With a radius of 30, a centre
    // 40 behind fails and one 20 behind passes.
    return !(fn_rDotProduct(&d, &p_stCamera->stOrientation.a_stRow[2]) < -p_stT->Route->Rayon);
  }
  return false;
}

bool fn_bCarInViewSectors(int32_t lSector, const stCar *p_stCar, const stTransform *p_stCamera) {
  // Mend: a sector index outside the circuit sees nothing.
  if (lSector < 0 || lSector >= g_lNbSecteurs) return false;
  // Tests the displayed position, a single point, so a car's size plays no part.
  return fn_bPointInViewSectors(&Liste_Secteurs[lSector], &p_stCar->stDisplayPosition, p_stCamera);
}
