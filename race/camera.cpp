// Cameras of the race views and the view types of the car-bound mode.
#include "race/camera.h"

#include "core/shell_util.h"
#include "race/competitor.h"
#include "race/events.h"
#include "race/game_thread.h"
#include "race/pit.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/trackcamera.h"
#include "race/views.h"
#include "render/transform.h"
#include "render/viewport.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/object3d.h"
#include "sim/physics_util.h"

// Chooses the current camera mode and view type, and writes the camera transform for each of them
// from the car's position and orientation. In a camera matrix row 2 is the look direction, row 0
// the side and row 1 the up direction, taken from the car's rows 1 and 2 or rebuilt with cross
// products. fn_vSetCameraView sets the chase values that the placers read, so it must run before
// them. The chase also needs its own previous result, as it eases from the last frame. The event
// actions at the end lower and restore the chase height of a view.
stTransform g_stCamera;
int32_t g_lCameraMode;
int32_t g_lViewType;
// The rigid and chase placers double this value and the height. A negative distance puts the
// camera ahead of the car.
tdrReal g_rChaseDistance;
tdrReal g_rChaseHeight;
int32_t g_lCameraParam;
// For the chase this holds the previous frame's target point, from which the old camera offset is
// measured.
stVector g_stCameraVector;
// The renderer culls against these very planes.
stVector (&g_a_stViewPlanes)[4] = g_a_stFrustumPlanes;
int32_t g_lPrevCameraMode;
int32_t g_lPrevViewType;
int32_t g_lCameraState;
stTransform g_stPrevCamera;
stVector g_stPrevCameraVector;
int32_t g_a_lCameraLoadOnly[2];
uint8_t g_ucCockpitLook;

namespace {

constexpr tdrReal C_rDefaultDistance = 268691, C_rDefaultHeight = 52436;
// Chase values of each view type: distance, height (-1 keeps the current values).
struct stViewTypeRow {
  // 16.16 values: 268691 is about 4.1, which the placers double to about 8.2.
  tdrReal rDistance, rHeight;
};
constexpr stViewTypeRow C_a_stViewTypes[C_lNbViewTypes] = {
    {268691, 52436}, {268697, 151496}, {-1, -1},        {-1, -1},        {314574, 52430},
    {589800, 78654}, {235926, 59748},  {229373, 32771}, {268691, 52436},
};
// Compared with the doubled distance, so it is just under 1.0 between target and camera.
constexpr tdrReal C_rChaseMinimum = 65000;
constexpr stVector C_stDown = {0, 0, -C_rOne};

stVector fn_stScaled(const stVector &v, tdrReal r) {
  stVector stOut;
  fn_vScaleVectorTo(&stOut, &v, r);
  return stOut;
}

} // namespace

// Records the view being left, then applies the new one. Modes other than car-bound leave the
// chase values and the field of view alone.
void fn_vSetCameraView(int32_t lMode, int32_t lType) {
  g_lPrevCameraMode = g_lCameraMode;
  g_lPrevViewType = g_lViewType;
  g_lCameraMode = lMode;
  g_lViewType = lType;
  g_lCameraState = 0;
  if (lMode != C_lCameraCarBound) return;
  if (g_lPrevCameraMode != C_lCameraCarBound) fn_vSetFieldOfView(C_lStandardFieldOfView, 0);
  // An unknown type is still stored, but it gets the default chase values and skips the settings
  // tied to a type.
  if (lType < 0 || lType >= C_lNbViewTypes) {
    g_rChaseDistance = C_rDefaultDistance;
    g_rChaseHeight = C_rDefaultHeight;
    return;
  }
  const stViewTypeRow &stRow = C_a_stViewTypes[lType];
  if (stRow.rDistance >= 0) {
    g_rChaseDistance = stRow.rDistance;
    g_rChaseHeight = stRow.rHeight;
  }
  if (lType != C_lViewCockpit) g_lCameraParam = 0;
  if (lType == C_lViewChase) fn_vSetFieldOfView(C_lChaseFieldOfView, 0);
  // The front chase records itself as the previous type instead of the view just left.
  if (lType == C_lViewChaseFront) {
    g_lPrevViewType = C_lViewChaseFront;
    g_lCameraState = 0;
  }
}

void fn_vInitRaceCameras() {
  g_stCamera.stPosition = {0, 0, 0};
  // The starting camera looks along -x with z up.
  g_stCamera.stOrientation.a_stRow[0] = {0, -C_rOne, 0};
  g_stCamera.stOrientation.a_stRow[1] = {0, 0, C_rOne};
  g_stCamera.stOrientation.a_stRow[2] = {-C_rOne, 0, 0};
  fn_vForgetCarCamera();
  fn_lRequestCameraSet(3);
  fn_vSetCameraView(C_lCameraCarBound, g_bSplitScreen ? C_lViewChaseNear : C_lViewCockpit);
  fn_vResetCarTrackCameras();
}

// Puts the camera straight at its place behind and above the car, without easing. The view is set
// first because it can change the distance and height used below.
void fn_vInitCameraFromCar(const stMeca *p_stMeca) {
  fn_vSetCameraView(C_lCameraCarBound, g_bSplitScreen ? C_lViewChaseNear : C_lViewCockpit);
  const stVector &P = p_stMeca->stPosition;
  const stMatrix &O = p_stMeca->stOrientation;
  const tdrReal d2 = fn_lSaturateTo32(2 * int64_t{g_rChaseDistance}),
                h2 = fn_lSaturateTo32(2 * int64_t{g_rChaseHeight});
  g_stCamera.stPosition = fn_stAdd(fn_stSub(P, fn_stScaled(O.a_stRow[0], d2)), fn_stScaled(O.a_stRow[2], h2));
  g_stCamera.stOrientation.a_stRow[0] = O.a_stRow[1];
  g_stCamera.stOrientation.a_stRow[1] = O.a_stRow[2];
  g_stCamera.stOrientation.a_stRow[2] = O.a_stRow[0];
  // Split screen starts in a chase view, which reads this as the last target, so it is seeded with
  // the car's position.
  g_stCameraVector = g_bSplitScreen ? P : O.a_stRow[0];
  // Replaces the previous type that fn_vSetCameraView has just recorded, so it has to follow that
  // call.
  g_lPrevViewType = 0;
  g_lCameraState = 0;
  // The planes depend on the camera's rows, so they are computed after these are set.
  fn_vComputeViewPlanes(&g_stCamera);
  g_ucCockpitLook = 0;
}

// Unknown modes and types leave the camera untouched. The competitor number serves only the pit
// and trackside cameras.
void fn_vPlaceViewCamera(const stMeca *p_stMeca, int32_t lMode, int32_t lType, stTransform *p_stCamera,
                         int32_t lCompetitor) {
  if (lMode == C_lCameraCarBound) {
    switch (lType) {
    case C_lViewRigid: fn_vPlaceRigidCamera(p_stMeca, p_stCamera); break;
    case C_lViewChase:
    case C_lViewChaseNear:
    case C_lViewChaseFar:
    case C_lViewChaseLow: fn_vPlaceChaseCamera(p_stMeca, p_stCamera); break;
    case C_lViewChaseFront: {
      // The chase from in front: the same placement with the distance turned round.
      const tdrReal rSaved = g_rChaseDistance;
      // The chase placer reads the distance from the global, so the sign is turned there and must
      // be restored before anything else uses it.
      g_rChaseDistance = fn_lSaturateTo32(-int64_t{rSaved});
      fn_vPlaceChaseCamera(p_stMeca, p_stCamera);
      g_rChaseDistance = rSaved;
      break;
    }
    case C_lViewSector: fn_vPlaceSectorCamera(p_stMeca, p_stCamera); break;
    case C_lViewCockpit: fn_vPlaceCockpitCamera(p_stMeca, p_stCamera); break;
    case C_lViewPit: fn_vPlacePitCamera(p_stMeca, p_stCamera, lCompetitor); break;
    default: break;
    }
  } else if (lMode == C_lCameraTrackside) {
    switch (lType) {
    case C_lTrackFixed: fn_vPlaceTrackCamera(p_stMeca, p_stCamera, lCompetitor); break;
    case C_lTrackZoom: fn_vPlaceZoomTrackCamera(p_stMeca, p_stCamera, lCompetitor); break;
    case C_lTrackPresentation: fn_vPlacePresentationCamera(p_stMeca, p_stCamera, lCompetitor); break;
    default: break;
    }
  }
}

void fn_vPlaceRigidCamera(const stMeca *p_stMeca, stTransform *p_stCamera) {
  const stMatrix &O = p_stMeca->stOrientation;
  const tdrReal d = g_rChaseDistance;
  // With a distance of -4.1 the camera stands 8.2 ahead of the car, so the look direction is
  // reversed to face it.
  p_stCamera->stOrientation.a_stRow[2] = d < 0 ? fn_stScaled(O.a_stRow[0], -C_rOne) : O.a_stRow[0];
  p_stCamera->stOrientation.a_stRow[0] = O.a_stRow[1];
  p_stCamera->stOrientation.a_stRow[1] = O.a_stRow[2];
  const tdrReal d2 = fn_lSaturateTo32(2 * int64_t{d}), h2 = fn_lSaturateTo32(2 * int64_t{g_rChaseHeight});
  p_stCamera->stPosition =
      fn_stAdd(fn_stSub(p_stMeca->stPosition, fn_stScaled(O.a_stRow[0], d2)), fn_stScaled(O.a_stRow[2], h2));
}

// Eases the camera in two stages. The full 3D step towards the ideal place supplies only the
// horizontal direction; distance and height are then eased separately and the position is rebuilt
// around the target T, one unit ahead of the car.
void fn_vPlaceChaseCamera(const stMeca *p_stMeca, stTransform *p_stCamera) {
  const stVector &P = p_stMeca->stPosition;
  const stVector &F = p_stMeca->stOrientation.a_stRow[0];
  const stVector &Lt = p_stMeca->stOrientation.a_stRow[1];
  stVector &K = p_stCamera->stPosition;
  const stVector T = fn_stAdd(P, F);
  // The camera closes in on its ideal place by 1 - e^-dt of the way each frame.
  const tdrReal k = fn_rExpApprox(fn_rMul(g_lDeltaTime, -C_rOne));
  const tdrReal a = C_rOne - k;
  const stVector &V = g_stCameraVector;
  // K and V still hold last frame's camera and target here, so the old height and flat distance
  // must be taken before K moves.
  const tdrReal z0 = fn_lSaturateTo32(int64_t{K.z} - V.z);
  const stVector stFlat0 = {fn_lSaturateTo32(int64_t{K.x} - V.x), fn_lSaturateTo32(int64_t{K.y} - V.y), 0};
  const tdrReal D0 = fn_rVectorLength(&stFlat0);
  tdrReal s = fn_lSaturateTo32(2 * int64_t{g_rChaseDistance});
  stVector B;
  if (fn_lAbs(s) >= C_rChaseMinimum) {
    B = fn_stScaled(F, fn_lSaturateTo32(-int64_t{s}));
  } else {
    s = g_rChaseDistance > 0 ? C_rChaseMinimum : (g_rChaseDistance < 0 ? -C_rChaseMinimum : 0);
    // The added side vector keeps the offset from vanishing when the distance is 0, which would
    // leave no direction to normalise.
    B = fn_stAdd(fn_stScaled(F, -s), Lt);
  }
  const tdrReal h2 = fn_lSaturateTo32(2 * int64_t{g_rChaseHeight});
  const stVector I = fn_stAdd(fn_stAdd(T, {0, 0, h2}), B);
  stVector stStep = fn_stSub(I, K);
  fn_vScaleVector(&stStep, a);
  K = fn_stAdd(K, stStep);
  stVector u = {fn_lSaturateTo32(int64_t{K.x} - T.x), fn_lSaturateTo32(int64_t{K.y} - T.y), 0};
  fn_rNormalizeVector(&u);
  const tdrReal rAbsS = fn_lAbs(s);
  // With s = 8.2, D0 = 10 and a = 0.1 the eased distance is 9.82. The cap of |s| plus an eighth,
  // 9.225, then applies, so a fast car cannot leave the camera far behind.
  tdrReal D = fn_lSaturateTo32(int64_t{D0} + fn_rMul(a, fn_lSaturateTo32(int64_t{rAbsS} - D0)));
  const tdrReal m = fn_lAbs(fn_lSaturateTo32(int64_t{s} + (s >> 3)));
  if (m < D) D = m;
  fn_vScaleVector(&u, D);
  const tdrReal z = fn_lSaturateTo32(int64_t{z0} + fn_rMul(a, fn_lSaturateTo32(int64_t{h2} - z0)));
  K = {fn_lSaturateTo32(int64_t{T.x} + u.x), fn_lSaturateTo32(int64_t{T.y} + u.y), fn_lSaturateTo32(int64_t{T.z} + z)};
  if (K.z > C_rCameraCeiling) K.z = C_rCameraCeiling;
  // The floor is applied after the ceiling, so a target above the ceiling still has the camera at
  // least at its own height.
  if (K.z < T.z) K.z = T.z;
  // V refers to this variable, so it may change only after the old offsets have been computed.
  g_stCameraVector = T;
  // The camera looks at a point 2.0 above the car, a metre ahead.
  const stVector Q = fn_stAdd(P, {0, 0, 2 * C_rOne});
  stMatrix &R = p_stCamera->stOrientation;
  R.a_stRow[2] = fn_stSub(fn_stAdd(Q, F), K);
  fn_rNormalizeVector(&R.a_stRow[2]);
  // Crossing with the down vector gives a horizontal side row, so the camera does not roll with
  // the car.
  fn_vCrossProduct(&R.a_stRow[0], &R.a_stRow[2], &C_stDown);
  fn_rNormalizeVector(&R.a_stRow[0]);
  fn_vCrossProduct(&R.a_stRow[1], &R.a_stRow[2], &R.a_stRow[0]);
}

// Turns the camera towards the car from the place it had on entry, then moves it towards the
// middle of the car's sector.
void fn_vPlaceSectorCamera(const stMeca *p_stMeca, stTransform *p_stCamera) {
  const stVector &P = p_stMeca->stPosition;
  stMatrix &R = p_stCamera->stOrientation;
  const stVector stLook = fn_stSub(P, p_stCamera->stPosition);
  // Mend: a camera standing on the car keeps its rows instead of a fatal zero normalisation.
  if (!fn_bIsZero(stLook)) {
    R.a_stRow[2] = stLook;
    fn_rNormalizeVectorPrecise(&R.a_stRow[2]);
    fn_vCrossProduct(&R.a_stRow[0], &R.a_stRow[2], &C_stDown);
    // A vertical look gives a zero side vector, and row 1 is then left as it was.
    if (fn_bNormalizeSafe(&R.a_stRow[0])) {
      fn_vCrossProduct(&R.a_stRow[1], &R.a_stRow[2], &R.a_stRow[0]);
      fn_bNormalizeSafe(&R.a_stRow[1]);
    }
  }
  const int32_t lSector = p_stMeca->lSectorIndex;
  // Mend: a car outside the sector table, or a sector without road, leaves the camera in place.
  if (!Liste_Secteurs || lSector < 0 || lSector >= g_lNbSecteurs) return;
  const stSecteur &S = Liste_Secteurs[lSector];
  if (!S.Route || !S.Route->P_Sommet || S.Route->Nb_Sommets <= 0) return;
  // The box limits are added in 64 bits because their sum may not fit in 32. The height is 10.0
  // above the road's first vertex.
  const stVector stCentre = {static_cast<tdrReal>((int64_t{S.Boite_Min.x} + S.Boite_Max.x) / 2),
                             static_cast<tdrReal>((int64_t{S.Boite_Min.y} + S.Boite_Max.y) / 2),
                             fn_lSaturateTo32(int64_t{S.Route->P_Sommet[0].z} + 10 * C_rOne)};
  stVector w = fn_stAdd(fn_stSub(stCentre, P), {0, 0, C_rOne});
  fn_rNormalizeVector(&w);
  // The camera stands 10.0 from the car whatever the sector's size. With car and road at height 0
  // and the centre 30 away, the direction (30, 0, 11) puts it about 9.4 across and 3.4 up.
  p_stCamera->stPosition = fn_stAdd(P, fn_stScaled(w, 10 * C_rOne));
}

// Tuning entries 0 and 1 shift the eye along the look and up directions, entry 2 turns it about
// the side axis and entry 3 is the field of view, set again on every call.
void fn_vPlaceCockpitCamera(const stMeca *p_stMeca, stTransform *p_stCamera) {
  fn_vSetFieldOfView(g_a_lCameraTuning[3], 0);
  const stMatrix &O = p_stMeca->stOrientation;
  // Look value 2 reverses G, so the forward shift below also goes to the rear.
  const stVector G = g_ucCockpitLook == 2 ? fn_stScaled(O.a_stRow[0], -C_rOne) : O.a_stRow[0];
  p_stCamera->stOrientation.a_stRow[2] = G;
  p_stCamera->stOrientation.a_stRow[0] = O.a_stRow[1];
  p_stCamera->stOrientation.a_stRow[1] = O.a_stRow[2];
  p_stCamera->stPosition = fn_stAdd(fn_stAdd(p_stMeca->stPosition, fn_stScaled(O.a_stRow[2], g_a_lCameraTuning[1])),
                                    fn_stScaled(G, g_a_lCameraTuning[0]));
  // The axis is copied because the rotation modifies the transform that holds it.
  const stVector stAxis = p_stCamera->stOrientation.a_stRow[0];
  fn_vRotateTransformAboutAxis(p_stCamera, &stAxis, g_a_lCameraTuning[2]);
  fn_vOrthonormalizeMatrix(p_stCamera);
}

// The camera looks at the competitor's pit box, not at the car. The car supplies only the
// directions of the offset, 6.0 sideways and 3.0 up, about 6.7 in all.
void fn_vPlacePitCamera(const stMeca *p_stMeca, stTransform *p_stCamera, int32_t lCompetitor) {
  int32_t lBox =
      lCompetitor >= 0 && lCompetitor < C_lNbMaxCompetitors ? fn_lGetPitBox(&g_a_stCompetitor[lCompetitor]) : 0;
  // Mend: a box index outside the table shows box 0.
  if (lBox < 0 || lBox >= C_lNbMaxPitBoxes) lBox = 0;
  const stVector &X = g_a_stPitBoxes[lBox].stPosition;
  const stMatrix &O = p_stMeca->stOrientation;
  const tdrReal rSide = g_ucPitSide ? -6 * C_rOne : 6 * C_rOne;
  p_stCamera->stPosition =
      fn_stAdd(fn_stAdd(X, fn_stScaled(O.a_stRow[1], rSide)), fn_stScaled(O.a_stRow[2], 3 * C_rOne));
  stMatrix &R = p_stCamera->stOrientation;
  R.a_stRow[2] = fn_stSub(X, p_stCamera->stPosition);
  fn_rNormalizeVector(&R.a_stRow[2]);
  // This is the look direction crossed with down, written out, so the side row stays level.
  R.a_stRow[0] = {-R.a_stRow[2].y, R.a_stRow[2].x, 0};
  fn_rNormalizeVector(&R.a_stRow[0]);
  fn_vCrossProduct(&R.a_stRow[1], &R.a_stRow[2], &R.a_stRow[0]);
  fn_rNormalizeVector(&R.a_stRow[1]);
}

void fn_vComputeViewPlanes(const stTransform *p_stCamera) {
  // 34268 / 65536 is about 0.523, so the extent is slightly more than half the screen over the
  // projection scale. The product needs 64 bits even for small screens.
  const tdrReal sx = fn_lDiv(int64_t{g_lScreenWidth} * 34268 * 65536, g_lProjectionScaleX);
  const tdrReal sy = fn_lDiv(int64_t{g_lScreenHeight} * 34268 * 65536, g_lProjectionScaleY);
  const stMatrix &R = p_stCamera->stOrientation;
  stVector A, B;
  fn_vScaleVectorTo(&A, &R.a_stRow[0], sx);
  fn_vScaleVectorTo(&B, &R.a_stRow[1], sy);
  const stVector &V = R.a_stRow[2];
  // The corner rays go round the view in order, and each plane spans two neighbours. Keeping this
  // order makes the four normals face consistently in or out; changing one pair would flip its
  // plane.
  const stVector c1 = fn_stAdd(fn_stSub(V, A), B), c2 = fn_stAdd(fn_stAdd(V, A), B);
  const stVector c3 = fn_stSub(fn_stAdd(V, A), B), c4 = fn_stSub(fn_stSub(V, A), B);
  fn_vCrossProduct(&g_a_stViewPlanes[0], &c1, &c2);
  fn_vCrossProduct(&g_a_stViewPlanes[1], &c2, &c3);
  fn_vCrossProduct(&g_a_stViewPlanes[2], &c3, &c4);
  fn_vCrossProduct(&g_a_stViewPlanes[3], &c4, &c1);
  for (stVector &stPlane : g_a_stViewPlanes) fn_rNormalizeVector(&stPlane);
}

// ---- chase-camera ceilings of the event scripts ----

namespace {

// The view that follows the competitor: view 0, or view 1 with split screen; -1 none.
int32_t fn_lViewOfCompetitor(int32_t lComp) {
  if (lComp < 0) return -1;
  // Only the low byte of lFollowed is compared. View 0 wins if both views follow the same
  // competitor.
  if ((Table_Joueurs[0].lFollowed & 0xFF) == lComp) return 0;
  if (g_bSplitScreen && (Table_Joueurs[1].lFollowed & 0xFF) == lComp) return 1;
  return -1;
}

} // namespace

// Returns the next action on every path, so missing data does not end the script. The parameter is
// in whole units: 3 becomes 196608.
stEventAction *fn_p_stActionCameraPlafond(void *p_vParam, void *p_vContext, stEventAction *p_stNode) {
  stEventAction *p_stNext = p_stNode ? p_stNode->p_stNext : nullptr;
  const stTriggerContext *p_stContext = static_cast<const stTriggerContext *>(p_vContext);
  if (!p_vParam || !p_stContext || !p_stContext->p_stCar) return p_stNext;
  const stCar *p_stCar = p_stContext->p_stCar;
  const int32_t n = *static_cast<const int32_t *>(p_vParam);
  // Mend: a ceiling beyond the 16.16 range is clamped instead of wrapping.
  const tdrReal rCeiling = fn_lSaturateTo32(int64_t{n} * 65536);
  if (p_stCar->lCarIndex >= 0 && p_stCar->lCarIndex < C_lNbCarEventStates)
    g_a_stCarEventState[p_stCar->lCarIndex].rCeiling = rCeiling;
  const int32_t lView = fn_lViewOfCompetitor(fn_lCompetitorOfCar(p_stCar));
  if (lView < 0) return p_stNext;
  stPlayerView &stV = Table_Joueurs[lView];
  // Both values are saved before the height is lowered, so that fn_p_stActionCameraLibre can put
  // them back.
  stV.rSavedHeight = stV.rChaseHeight;
  stV.rSavedDistance = stV.rChaseDistance;
  if (stV.rChaseHeight > rCeiling) stV.rChaseHeight = rCeiling;
  return p_stNext;
}

// Lifts the ceiling of the car even if no view follows it. A following view also gets back the
// height and distance saved by fn_p_stActionCameraPlafond.
stEventAction *fn_p_stActionCameraLibre(void *, void *p_vContext, stEventAction *p_stNode) {
  stEventAction *p_stNext = p_stNode ? p_stNode->p_stNext : nullptr;
  const stTriggerContext *p_stContext = static_cast<const stTriggerContext *>(p_vContext);
  if (!p_stContext || !p_stContext->p_stCar) return p_stNext;
  const stCar *p_stCar = p_stContext->p_stCar;
  if (p_stCar->lCarIndex >= 0 && p_stCar->lCarIndex < C_lNbCarEventStates)
    g_a_stCarEventState[p_stCar->lCarIndex].rCeiling = C_rNoCeiling;
  const int32_t lView = fn_lViewOfCompetitor(fn_lCompetitorOfCar(p_stCar));
  if (lView < 0) return p_stNext;
  Table_Joueurs[lView].rChaseHeight = Table_Joueurs[lView].rSavedHeight;
  Table_Joueurs[lView].rChaseDistance = Table_Joueurs[lView].rSavedDistance;
  return p_stNext;
}
