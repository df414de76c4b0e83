// Car drawing.
#include "render/car_draw.h"

#include <cmath>
#include <cstring>

#include "core/shell_util.h"
#include "overlay/overlay_pending.h"
#include "platform/board.h"
#include "race/competitor.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "render/car_sprite.h"
#include "render/lighting.h"
#include "render/mirror.h"
#include "render/machines/pc/voodoo/device_links.h"
#include "render/object_prep.h"
#include "render/polygon.h"
#include "render/fog.h"
#include "render/weather.h"
#include "render/scene.h"
#include "render/tex_project.h"
#include "render/transform.h"
#include "render/viewport.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/circuit.h"
#include "sim/damage.h"
#include "sim/debris.h"
#include "sim/lod.h"
#include "sim/simplified.h"

// Draws one car into the main view, the cockpit view or the mirror. The main path tests
// visibility, then uses the distance to choose between a flat sprite and one of three detail
// levels; a level's descriptor lists which model structures to draw and which serve as their
// shadows. Shadows go first, then the body, the rolling part and the wheels, each as a placed copy
// of a shared structure. The ambient intensity is a global that the main path changes for the car
// and puts back before it returns. The roll table below carries each car's swing from one frame to
// the next.
tdrReal g_a_rCarBodyRoll[26];
// While this is not 0, fn_vDrawCockpitCar draws nothing.
uint8_t g_ucReplayViewMode = 0;

namespace {

// Compares without regard to ASCII case. Both names must end together, so a name that is only the
// start of the other does not match.
bool fn_bSameName(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b) {
    char ca = *a, cb = *b;
    if (ca >= 'a' && ca <= 'z') ca = (char)(ca - 32);
    if (cb >= 'a' && cb <= 'z') cb = (char)(cb - 32);
    if (ca != cb) return false;
  }
  return *a == *b;
}

stMatrix fn_stDisplayMatrix(const stCar *p_stCar) {
  stMatrix m;
  for (int r = 0; r < 3; ++r)
    m.a_stRow[r] = {p_stCar->stDisplayMatrix[3 * r], p_stCar->stDisplayMatrix[3 * r + 1],
                    p_stCar->stDisplayMatrix[3 * r + 2]};
  return m;
}

stMatrix fn_stFromWords(const int32_t a_l[9]) {
  stMatrix m;
  for (int r = 0; r < 3; ++r) m.a_stRow[r] = {a_l[3 * r], a_l[3 * r + 1], a_l[3 * r + 2]};
  return m;
}

// What each part of one drawing needs. p_stEntry may be null, and then no part is drawn, since
// parts need an appearance record.
struct stCarContext {
  stCar *p_stCar;
  const st3DCar *p_stModel;
  const stCarModelEntry *p_stEntry;
  const stTransform *p_stCamera;
};

// The model's structure k (checked against the model) and its appearance record.
stObjet *fn_p_stStructure(const stCarContext &c, int32_t k) {
  // Mend: a part, structure or shadow index outside the model draws nothing.
  if (k < 0 || k >= c.p_stModel->lNbStructures || !c.p_stModel->pp_stStructure) return nullptr;
  return c.p_stModel->pp_stStructure[k];
}
// Appearance records use the same index as the structures. k is not checked here: fn_vDrawPart
// relies on the structure lookup to refuse a bad one before the record is used.
const stDescText *fn_p_stAppearance(const stCarContext &c, int32_t k) {
  if (!c.p_stEntry || !c.p_stEntry->p_stDescText) return nullptr;
  return &c.p_stEntry->p_stDescText[k];
}

// Draws (or stores for the mirror) a stack copy of structure k placed by matrix and position.
void fn_vDrawPart(const stCarContext &c, int32_t k, const stMatrix &m, const stVector &p, bool bMirror) {
  const stObjet *p_stS = fn_p_stStructure(c, k);
  const stDescText *p_stA = fn_p_stAppearance(c, k);
  if (!p_stS || !p_stA) return;
  // The structure belongs to the model, which other cars may share, so only the copy gets this
  // car's placement. Its vertex and face arrays are still the model's own.
  stObjet stCopy = *p_stS;
  stCopy.Matrice = m;
  stCopy.Position = p;
  if (bMirror) RVM_fn_vStorePlacedObject(&stCopy, p_stA, c.p_stCamera);
  else fn_vDrawPlacedObject(&stCopy, p_stA, c.p_stCamera, nullptr, C_ucPlacedAtPosition);
}

// Matrix and position of wheel i.
void fn_vWheelPlace(const stCar *p_stCar, int32_t i, stMatrix *p_stM, stVector *p_stP) {
  const stMatrix stD = fn_stDisplayMatrix(p_stCar);
  // The wheel's own orientation and offset are relative to the car, so both go through the car's
  // display matrix.
  fn_vMatrixProduct(p_stM, &stD, &p_stCar->ax_stWheelDisplay[i].stOrientation);
  fn_vTransformPoint(p_stP, &stD, &p_stCar->ax_stWheelDisplay[i].stOffset, &p_stCar->stDisplayPosition);
}

// Level 0 is the nearest. Only the upper end is limited, so lLevel must not be negative; with two
// descriptors, level 2 gives descriptor 1.
const stOODDesc *fn_p_stLevel(const st3DCar *p_stModel, int32_t lLevel) {
  if (!p_stModel->p_stOODDesc || p_stModel->lNbDesc <= 0) return nullptr;
  // Mend: a model with fewer descriptors uses its last one for the farther levels.
  if (lLevel >= p_stModel->lNbDesc) lLevel = p_stModel->lNbDesc - 1;
  return &p_stModel->p_stOODDesc[lLevel];
}

int32_t fn_lEntries(int16_t wCount) { return wCount < 0 ? 0 : wCount; }

} // namespace

// Finds the model by the name in the driver's roster entry. A car without a driver or with an
// unknown name gets model 0; null comes back only for a bad index or when there are no models.
const stCarModelEntry *fn_p_stCarModelEntry(int32_t lCar) {
  if (lCar < 0 || lCar >= C_lNbMaxCompetitors || g_lNbCarModels <= 0) return nullptr;
  const stRosterDriver *p_stDriver = g_a_stCompetitor[lCar].p_stRosterDriver;
  if (p_stDriver)
    for (int32_t m = 0; m < g_lNbCarModels; ++m)
      if (fn_bSameName(g_ax_stCarModels[m].szName, p_stDriver->szCarModel)) return &g_ax_stCarModels[m];
  return &g_ax_stCarModels[0];
}

// An entry whose set lies outside the table falls back to the first palette; without an entry the
// result is 0.
int32_t fn_lCarPalette(int32_t lCar) {
  const stCarModelEntry *p_stEntry = fn_p_stCarModelEntry(lCar);
  if (!p_stEntry) return 0;
  const int32_t lSet = p_stEntry->lDescText;
  return lSet >= 0 && lSet < NB_MAX_MODEL_TABLE ? g_a_lCarPalettes[lSet] : g_a_lCarPalettes[0];
}

// Sets g_lAmbientIntensity from the vertex intensities of the ground face under the car. The
// global keeps its value when the ground pose belongs to another object than the current sector's
// road, or when there is no face or no intensity list. Callers save the old value first and
// restore it.
void fn_vSetCarAmbientFromGround(stCar *p_stCar) {
  const int32_t lCar = p_stCar->lCarIndex;
  if (lCar < 0 || lCar >= 26) return;
  const stCarGroundPose &g = g_a_stCarGroundPose[lCar];
  const stSecteur *p_stSector = p_stCar->p_stCurrentSector;
  const stObjet *p_stGround = p_stSector ? p_stSector->Route : nullptr;
  if (!p_stGround || g.p_stObject != p_stGround || !p_stGround->Liste_Des_I || g.lFace < 0) return;
  // Bit 16 marks a quadrilateral and the low 16 bits hold the index: 0x10005 is quadrilateral 5, 5
  // alone is triangle 5.
  const bool bQuad = (g.lFace & 0x10000) != 0;
  const int32_t lFace = g.lFace & 0xFFFF;
  const int16_t *a_w;
  stVector stNormal;
  if (bQuad) {
    if (lFace >= p_stGround->Nb_Quadrilateres) return;
    a_w = p_stGround->P_Quadrilatere[lFace].a_wVertex;
    stNormal = p_stGround->P_Quadrilatere[lFace].stNormal;
  } else {
    if (lFace >= p_stGround->Nb_Triangles) return;
    a_w = p_stGround->P_Triangle[lFace].a_wVertex;
    stNormal = p_stGround->P_Triangle[lFace].stNormal;
  }
  const stVector *a_stV = p_stGround->P_Sommet;
  const stVector &P = g.stPoint;
  int16_t a_wTri[3] = {a_w[0], a_w[1], a_w[2]};
  // A quadrilateral is split along the diagonal from corner 0 to corner 2. The cross product of
  // diagonal and point, set against the face normal, tells the side: 0 or more takes corners 0, 2,
  // 3, otherwise 0, 1, 2 stay.
  if (bQuad) {
    const stVector e = {fn_lWrapSub(a_stV[a_w[2]].x, a_stV[a_w[0]].x), fn_lWrapSub(a_stV[a_w[2]].y, a_stV[a_w[0]].y),
                        fn_lWrapSub(a_stV[a_w[2]].z, a_stV[a_w[0]].z)};
    const stVector p = {fn_lWrapSub(P.x, a_stV[a_w[0]].x), fn_lWrapSub(P.y, a_stV[a_w[0]].y),
                        fn_lWrapSub(P.z, a_stV[a_w[0]].z)};
    stVector x;
    fn_vCrossProduct(&x, &e, &p);
    if (fn_rDotProduct(&x, &stNormal) >= 0) {
      a_wTri[1] = a_w[2];
      a_wTri[2] = a_w[3];
    }
  }
  const stVector &V0 = a_stV[a_wTri[0]], &V1 = a_stV[a_wTri[1]], &V2 = a_stV[a_wTri[2]];
  const int32_t b0 = p_stGround->Liste_Des_I[a_wTri[0]], b1 = p_stGround->Liste_Des_I[a_wTri[1]],
                b2 = p_stGround->Liste_Des_I[a_wTri[2]];
  // Only x and y place the point on the face. Doubles are used because differences of 32-bit
  // coordinates can need 33 bits, and their products would overflow 64.
  const double e1x = (double)V1.x - V0.x, e1y = (double)V1.y - V0.y;
  const double e2x = (double)V2.x - V0.x, e2y = (double)V2.y - V0.y;
  const double px = (double)P.x - V0.x, py = (double)P.y - V0.y;
  const double D = e1y * e2x - e1x * e2y;
  // Mend: a face with no horizontal extent gives the face's first intensity, not a division by zero.
  int32_t lIntensity = b0;
  if (D != 0.0) {
    const double u = std::trunc((py * e2x - px * e2y) / D), v = std::trunc((e1y * px - e1x * py) / D);
    lIntensity = fn_lSaturateToLong(b0 + u * (b1 - b0) + v * (b2 - b0));
  }
  g_lAmbientIntensity = fn_lSaturateToLong((double)lIntensity * 64.0);
}

// Returns 0 when the car is invalid or out of view. It returns 1 in the other cases, also for a
// sprite and for a model without descriptors, where nothing is drawn.
int32_t fn_vDrawCar(int32_t lSector, stCar *p_stCar, const stTransform *p_stCamera) {
  const int32_t lCar = p_stCar->lCarIndex;
  if (lCar < 0 || lCar >= C_lNbMaxCompetitors || !p_stCar->p_st3DCar) return 0;
  stCompetitor *p_stComp = &g_a_stCompetitor[lCar];
  const int32_t lSavedAmbient = g_lAmbientIntensity;
  if (fn_bIsSimplified(p_stComp)) p_stCar->stMeca_.ax_rFreeMotion[C_lFreeYawRate] = 0;
  fn_vUpdateCarDamage(p_stComp, 0);
  p_stCar->lDisplayLod = 0;
  const stCarContext c{p_stCar, p_stCar->p_st3DCar, fn_p_stCarModelEntry(lCar), p_stCamera};
  const stVector d = {fn_lWrapSub(p_stCar->stDisplayPosition.x, p_stCamera->stPosition.x),
                      fn_lWrapSub(p_stCar->stDisplayPosition.y, p_stCamera->stPosition.y),
                      fn_lWrapSub(p_stCar->stDisplayPosition.z, p_stCamera->stPosition.z)};
  // Without a bounding prism the radius stays 0, so the frustum test sees only the car's centre.
  tdrReal rRadius = 0;
  if (c.p_stModel->p_stPrisme) rRadius = c.p_stModel->p_stPrisme->rRadius;
  if (!fn_bCarInViewSectors(lSector, p_stCar, p_stCamera) || fn_lSphereInFrustum(d, rRadius, p_stCamera, 1) == 0) {
    // A car out of view still has its current sector moved on to that of wheel 0.
    if (p_stCar->stMeca_.ax_stWheel[0].p_stSector)
      p_stCar->p_stCurrentSector = p_stCar->stMeca_.ax_stWheel[0].p_stSector;
    g_lAmbientIntensity = lSavedAmbient;
    return 0;
  }
  // Sum of the three axis distances, in 64 bits because it can exceed 32. It is never shorter than
  // the straight distance: offsets of 3, 4 and 0 give 7, not 5, and the detail limits are compared
  // with this measure.
  const int64_t m = (int64_t)std::abs((int64_t)d.x) + std::abs((int64_t)d.y) + std::abs((int64_t)d.z);
  // Past the last limit the car is always a sprite. Seen end on, it becomes one past
  // C_rCarSpriteSwitchDistance, provided the count of sprite textures is exactly 11.
  if (m > g_lCarLodDistance[2] ||
      (m > C_rCarSpriteSwitchDistance && fn_bCarSeenEndOn(p_stCar, p_stCamera) && g_lNbCarSpriteTextures == 11)) {
    // Must come before the sprite call, which takes the ambient intensity as an argument.
    fn_vSetCarAmbientFromGround(p_stCar);
    fn_vDrawCarSprite(p_stCar, p_stCamera, g_lAmbientIntensity);
    g_lAmbientIntensity = lSavedAmbient;
    return 1;
  }
  const stPartDamage *p_stMain = fn_p_stBodyPart(lCar, 0);
  int32_t lLevel = 0;
  // A main body part at damage level 2 keeps the car at full detail whatever its distance.
  // Otherwise each limit passed adds one level.
  if (!p_stMain || p_stMain->lLevel != 2) lLevel = m > g_lCarLodDistance[1] ? 2 : (m > g_lCarLodDistance[0] ? 1 : 0);
  p_stCar->lDisplayLod = lLevel;
  const stOODDesc *p_stD = fn_p_stLevel(c.p_stModel, lLevel);
  if (!p_stD) {
    g_lAmbientIntensity = lSavedAmbient;
    return 1;
  }
  const int32_t lSectorOfCar = p_stCar->stMeca_.lSectorIndex;
  if (lSectorOfCar >= 0 && lSectorOfCar < g_lNbSecteurs) fn_vSeatCarOnFaces(p_stCar, &Liste_Secteurs[lSectorOfCar]);
  if (p_stCar->p_stCurrentSector) fn_vSetCarAmbientFromGround(p_stCar);

  // Hides of this drawing only: the shared entries are never written.
  const int32_t lNbMain = fn_lEntries(p_stD->wNbMainObj), lNbWheel = fn_lEntries(p_stD->wNbWheel);
  bool bWheelShadows = true, bWheels = true, a_bBodyHidden[3] = {false, false, false};
  if (g_stRaceOptions.ucDamageMode != C_ucDamageIndestructible) {
    // In a replay only the car named in bits 8 to 12 of the detach word brings the debris along:
    // 0x0500 names car 5. The update stands last in the condition, so it does not run for the
    // others.
    if (g_bDebrisActive && (!g_ucReplayPlaying || (int32_t)((g_ulReplayDetachWord >> 8) & 31) == lCar) &&
        fn_bUpdateDebris())
      fn_vDrawObject(&g_stDebrisObject, p_stCamera, nullptr, C_lDrawMain);
    const int32_t lState = p_stComp->lState;
    const bool bFollowed = fn_lViewFollowedCar(0) == lCar || fn_lViewFollowedCar(1) == lCar;
    if (lState >= C_lPitFirstShadowless && lState <= C_lPitLastShadowless) bWheelShadows = false;
    stPitMenu stChoice{};
    HAB_fn_vGetPitMenuChoice(lCar, &stChoice);
    // Hiding the wheels also drops their shadows, as the shadow loop tests the same flag.
    if (lState >= 10 && lState <= 12 && bFollowed && stChoice.lChangeTyres) bWheels = false;
    if (lState == 6 && bFollowed) {
      // Only parts 1 and 2 can be hidden, and only when damaged; part 0 always stays.
      for (int32_t k = 1; k <= 2; ++k) {
        const stPartDamage *p_stP = fn_p_stBodyPart(lCar, k);
        a_bBodyHidden[k] = p_stP && p_stP->lLevel > 0;
      }
    }
  }
  const stMatrix stDisplay = fn_stDisplayMatrix(p_stCar);
  const stCarGroundPose &g = g_a_stCarGroundPose[lCar];
  const stMatrix stShadow = fn_stFromWords(g.a_lMatrix);

  // Shadows darken what lies under them.
  g_p_fn_lDrawPolygon = fn_lDrawFaceAlphaPolygon;
  g_fPolygonAlpha = g_fCarShadowAlpha;
  grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  // Each pixel keeps one minus the shadow's colour, which is the texel times the shadow alpha. A
  // full texel at alpha 0.4 leaves 60 percent of the road's brightness, and a black texel changes
  // nothing.
  grAlphaBlendFunction(GR_BLEND_ZERO, GR_BLEND_ONE_MINUS_SRC_COLOR, GR_BLEND_ZERO, GR_BLEND_ZERO);
  RVM_fn_vForgetShadingMode();
  // Shadows write no depth, so they can't hide the parts drawn after them. The negative bias
  // brings them in front of the road they lie on, which would otherwise win the depth test in
  // places.
  grDepthMask(FXFALSE);
  grDepthBiasLevel(-256);
  for (int32_t k = 0; k < lNbMain; ++k) {
    const stOODEntry &e = p_stD->OODMainObj[k];
    // The value -2 marks an entry that casts a shadow but has no part of its own; any other
    // negative value casts none.
    if ((e.wDisplayed >= 0 || e.wDisplayed == -2) && e.wDisplayedCompanion >= 0 && !(k < 3 && a_bBodyHidden[k]))
      fn_vDrawPart(c, e.wDisplayedCompanion, stShadow, g.stPoint, false);
  }
  for (int32_t i = 0; bWheelShadows && i < lNbWheel && i < 4; ++i) {
    const stOODEntry &e = p_stD->OODWheel[i];
    if (!bWheels || e.wDisplayed < 0 || e.wDisplayedCompanion < 0) continue;
    stMatrix stM = stShadow;
    // With this flag set, the shadow keeps the plain ground orientation and ignores damage and
    // steering.
    if (!p_stComp->aucWheelFlag2[i]) {
      const stPartDamage *p_stW = fn_p_stWheelPart(lCar, i);
      const tdrReal rSteer = p_stCar->stMeca_.ax_stWheel[i].rSteerAngle;
      stMatrix stTurn{};
      bool bTurn = false;
      if (p_stW && p_stW->lLevel == 2) {
        // 60547 and 25080 over 65536 are the cosine and sine of 22.5 degrees: a wheel at damage
        // level 2 casts a shadow at that fixed angle, wheels 1 and 2 one way, 0 and 3 the other.
        const tdrReal s = (i == 1 || i == 2) ? 25080 : -25080;
        stTurn.a_stRow[0] = {60547, s, 0};
        stTurn.a_stRow[1] = {-s, 60547, 0};
        bTurn = true;
      } else if (rSteer != 0) {
        const tdrReal co = fn_rCos(rSteer), si = fn_rSin(rSteer);
        stTurn.a_stRow[0] = {co, si, 0};
        stTurn.a_stRow[1] = {-si, co, 0};
        bTurn = true;
      }
      stTurn.a_stRow[2] = {0, 0, C_rOne};
      if (bTurn) fn_vMatrixProduct(&stM, &stShadow, &stTurn);
    }
    stVector stP;
    fn_vTransformPoint(&stP, &stDisplay, &p_stCar->ax_stWheelDisplay[i].stOffset, &p_stCar->stDisplayPosition);
    // Takes the height of the ground point, so the shadow stays on the road when the wheel moves
    // up or down.
    stP.z = g.stPoint.z;
    fn_vDrawPart(c, e.wDisplayedCompanion, stM, stP, false);
  }

  g_p_fn_lDrawPolygon = fn_lDrawPolygon;
  // Back to opaque drawing with depth written; without this the body would be blended like a
  // shadow.
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  grDepthMask(FXTRUE);
  grDepthBiasLevel(0);
  for (int32_t k = 0; k < lNbMain; ++k) {
    const stOODEntry &e = p_stD->OODMainObj[k];
    if (e.wDisplayed >= 0 && !(k < 3 && a_bBodyHidden[k]))
      fn_vDrawPart(c, e.wDisplayed, stDisplay, p_stCar->stDisplayPosition, false);
  }
  // The rolling part follows the lateral acceleration, its swing rate limited.
  const int32_t lRolling = (int32_t)p_stD->ulValue;
  if (p_stD->ulValue != 0xFFFFFFFFu && lRolling >= 0 && lRolling < c.p_stModel->lNbStructures && lCar < 26) {
    const stMeca &stM = p_stCar->stMeca_;
    // Speed times yaw rate, divided by 64, gives the wanted swing, limited to 17157 either way.
    const tdrReal rSpeed = fn_rVectorLength(&stM.stVelocity);
    tdrReal a = fn_rMul(rSpeed, stM.stAngularVelocity.z) >> 6;
    if (a > 17157) a = 17157;
    if (a < -17157) a = -17157;
    // The step grows with the frame time, so the swing does not depend on the frame rate. A frame
    // time of 6554, a tenth of 65536, allows 6873 a frame: from 0 the full swing is reached
    // through 6873, 13746 and 17157.
    const tdrReal rStep = fn_rMul(g_lDeltaTime, 68730);
    tdrReal &rRoll = g_a_rCarBodyRoll[lCar];
    if (a > rRoll + rStep) a = rRoll + rStep;
    if (a < rRoll - rStep) a = rRoll - rStep;
    rRoll = a;
    const stVector stFirst = stM.stOrientation.a_stRow[0];
    // The part is left out when it is nearly level and the car's first axis lies within about 17.5
    // degrees of the camera's third, 62500 / 65536 being the cosine. A swing of 1144 or less is
    // drawn without rotation.
    if (std::abs(a) > 2288 || fn_rDotProduct(&stFirst, &p_stCamera->stOrientation.a_stRow[2]) < 62500) {
      stMatrix stR = stDisplay;
      if (std::abs(a) > 1144) fn_vRotateMatrixColumnsAboutX(a, &stR);
      fn_vDrawPart(c, lRolling, stR, p_stCar->stDisplayPosition, false);
    }
  }
  for (int32_t i = 0; bWheels && i < lNbWheel && i < 4; ++i) {
    const stOODEntry &e = p_stD->OODWheel[i];
    if (e.wDisplayed < 0) continue;
    stMatrix stM;
    stVector stP;
    fn_vWheelPlace(p_stCar, i, &stM, &stP);
    fn_vDrawPart(c, e.wDisplayed, stM, stP, false);
  }
  g_lAmbientIntensity = lSavedAmbient;
  return 1;
}

// Draws only wheels 0 and 2, at the nearest detail level and with no visibility test, plus any
// active debris. It returns 1 in every case, also when it draws nothing.
int32_t fn_vDrawCockpitCar(int32_t, stCar *p_stCar, const stTransform *p_stCamera) {
  if (g_ucReplayViewMode != 0 || !p_stCar->p_st3DCar) return 1;
  const int32_t lCar = p_stCar->lCarIndex;
  if (lCar < 0 || lCar >= C_lNbMaxCompetitors) return 1;
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
  const int32_t lSector = p_stCar->stMeca_.lSectorIndex;
  if (lSector >= 0 && lSector < g_lNbSecteurs) fn_vSeatCarOnFaces(p_stCar, &Liste_Secteurs[lSector]);
  fn_vUpdateCarDamage(&g_a_stCompetitor[lCar], 1);
  if (g_bDebrisActive && fn_bUpdateDebris()) fn_vDrawObject(&g_stDebrisObject, p_stCamera, nullptr, C_lDrawMain);
  p_stCar->lDisplayLod = 0;
  const stCarContext c{p_stCar, p_stCar->p_st3DCar, fn_p_stCarModelEntry(lCar), p_stCamera};
  const stOODDesc *p_stD = fn_p_stLevel(c.p_stModel, 0);
  for (int32_t i = 0; p_stD && i < 4 && i < fn_lEntries(p_stD->wNbWheel); i += 2) {
    const stOODEntry &e = p_stD->OODWheel[i];
    if (e.wDisplayed < 0) continue;
    stMatrix stM;
    stVector stP;
    fn_vWheelPlace(p_stCar, i, &stM, &stP);
    fn_vDrawPart(c, e.wDisplayed, stM, stP, false);
  }
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
  return 1;
}

// Stores the parts for the mirror instead of drawing them, without shadows, rolling part or hidden
// parts. The caller chooses the detail level; 0 means the car is invalid or outside the mirror's
// view.
int32_t fn_lDrawCarInMirror(int32_t, stCar *p_stCar, const stTransform *p_stCamera, int32_t lLevel) {
  if (!p_stCar->p_st3DCar) return 0;
  const int32_t lCar = p_stCar->lCarIndex;
  if (lCar < 0 || lCar >= C_lNbMaxCompetitors) return 0;
  const int32_t lSavedAmbient = g_lAmbientIntensity;
  p_stCar->lDisplayLod = lLevel;
  const stCarContext c{p_stCar, p_stCar->p_st3DCar, fn_p_stCarModelEntry(lCar), p_stCamera};
  const stVector d = {fn_lWrapSub(p_stCar->stDisplayPosition.x, p_stCamera->stPosition.x),
                      fn_lWrapSub(p_stCar->stDisplayPosition.y, p_stCamera->stPosition.y),
                      fn_lWrapSub(p_stCar->stDisplayPosition.z, p_stCamera->stPosition.z)};
  const tdrReal rRadius = c.p_stModel->p_stPrisme ? c.p_stModel->p_stPrisme->rRadius : 0;
  if (fn_lSphereInFrustum(d, rRadius, p_stCamera, 2) == 0) return 0;
  const int64_t m = (int64_t)std::abs((int64_t)d.x) + std::abs((int64_t)d.y) + std::abs((int64_t)d.z);
  if (m > g_lCarLodDistance[1]) {
    // Level 3 marks a car too far for its model. Nothing is stored for it here; only the shared
    // far sprite is placed, and the next far car will move it again.
    p_stCar->lDisplayLod = 3;
    if (g_p_stFarSpriteObject) {
      // The camera's third, first and second rows become the sprite's first, second and third
      // columns, which turns it to face the camera.
      stMatrix &stF = g_p_stFarSpriteObject->Matrice;
      for (int r = 0; r < 3; ++r) {
        (&stF.a_stRow[r].x)[0] = (&p_stCamera->stOrientation.a_stRow[2].x)[r];
        (&stF.a_stRow[r].x)[1] = (&p_stCamera->stOrientation.a_stRow[0].x)[r];
        (&stF.a_stRow[r].x)[2] = (&p_stCamera->stOrientation.a_stRow[1].x)[r];
      }
      g_p_stFarSpriteObject->Position = p_stCar->stDisplayPosition;
    }
    return 1;
  }
  const stOODDesc *p_stD = fn_p_stLevel(c.p_stModel, lLevel);
  const stMatrix stDisplay = fn_stDisplayMatrix(p_stCar);
  for (int32_t k = 0; p_stD && k < fn_lEntries(p_stD->wNbMainObj); ++k)
    if (p_stD->OODMainObj[k].wDisplayed >= 0)
      fn_vDrawPart(c, p_stD->OODMainObj[k].wDisplayed, stDisplay, p_stCar->stDisplayPosition, true);
  for (int32_t i = 0; p_stD && i < 4 && i < fn_lEntries(p_stD->wNbWheel); ++i) {
    if (p_stD->OODWheel[i].wDisplayed < 0) continue;
    stMatrix stM;
    stVector stP;
    fn_vWheelPlace(p_stCar, i, &stM, &stP);
    fn_vDrawPart(c, p_stD->OODWheel[i].wDisplayed, stM, stP, true);
  }
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  grDepthMask(FXTRUE);
  g_lAmbientIntensity = lSavedAmbient;
  return 1;
}
