// Trackside cameras, camera sets and their switching rules.
#include "race/trackcamera.h"

#include <cstring>

#include "race/camera.h"
#include "race/events.h"
#include "race/race_frame.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "race/views.h"
#include "render/viewport.h"
#include "sim/car.h"
#include "sim/physics_util.h"
#include "sim/trigger.h"

// Chooses which trackside camera shows a competitor and writes it into the views that follow him.
// The chosen entry and its camera are kept per competitor and per set, so a set that isn't on
// screen can stay up to date too. A request for another set is only noted; fn_vUpdateTrackCameras
// carries it out, saving the car's own camera on the way out and restoring it on the way back.
// Within a set the entry changes either by distance, through fn_lStepTrackCamera, or at trigger
// lines, through fn_p_stActionCameraVue. The placing functions then copy or aim the chosen camera.
int32_t g_a_lCarCameraEntry[C_lNbMaxCompetitors][C_lNbCameraSets];
stTrackCamera *g_a_p_stCarTrackCamera[C_lNbMaxCompetitors][C_lNbCameraSets];
int32_t g_lCurrentCameraSet = C_lCarBoundCameraSet;
int32_t g_lRequestedCameraSet = C_lCarBoundCameraSet;
uint8_t g_bCameraSetPending;
// Doubles as the mark that a car camera is saved: any value below 0 means there is none.
int32_t g_lSavedCameraMode = -1;
int32_t g_lSavedViewType = -1;
int32_t g_lSavedFieldOfView = C_lStandardFieldOfView;
stTransform g_stPresentationCamera;

namespace {

bool fn_bValidCompetitor(int32_t c) { return c >= 0 && c < C_lNbMaxCompetitors; }
bool fn_bValidSet(int32_t s) { return s >= 0 && s < C_lNbCameraSets; }
// Reads the set table directly, so the set number must have been checked first; the order of the
// tests in the callers matters.
bool fn_bValidEntry(int32_t s, int32_t e) { return e >= 0 && e < g_a_stCameraSets[s].wNbEntries; }

// The camera an entry names, null when the number is outside the camera table.
stTrackCamera *fn_p_stEntryCamera(int32_t s, int32_t e) {
  const int32_t lCam = g_a_stCameraSets[s].a_wCamera[e];
  return lCam >= 0 && lCam < g_lNbTrackCameras ? &g_a_stTrackCameras[lCam] : nullptr;
}

const stVector *fn_p_stCarPosition(int32_t c) {
  const stCar *p_stCar = g_a_stCompetitor[c].p_stCar;
  return p_stCar ? &p_stCar->stMeca_.stPosition : nullptr;
}

tdrReal fn_rDistanceTo(const stVector &stCar, const stTrackCamera &stCam) {
  const stVector d = fn_stSub(stCam.stPosition, stCar);
  return fn_rFastVectorLength(&d);
}

// The first 48 bytes of a trackside camera are a camera transform.
void fn_vTakeCamera(const stTrackCamera &stCam) {
  // Only position and orientation are taken; the field of view has to be set separately.
  g_stCamera.stPosition = stCam.stPosition;
  g_stCamera.stOrientation = stCam.stOrientation;
}

// The views that follow competitor c: view 0, and view 1 with split screen.
int32_t fn_lViewsOf(int32_t c, int32_t a_lViews[C_lNbPlayerViews]) {
  // Gives 0, 1 or 2 views. For a car nobody watches it gives 0, and the loops over views then do
  // nothing.
  int32_t n = 0;
  if (fn_lViewFollowedCar(0) == c) a_lViews[n++] = 0;
  if (g_bSplitScreen && fn_lViewFollowedCar(1) == c) a_lViews[n++] = 1;
  return n;
}

} // namespace

void fn_vBuildTVCameraMatrix(tdrReal rAngle1, tdrReal rAngle2, tdrReal rAngle3, int32_t lCamera) {
  // Checked against the size of the table, not the number of cameras loaded, so a camera not yet
  // counted can be set up.
  if (lCamera < 0 || lCamera >= C_lNbMaxTrackCameras) return;
  stMatrix m;
  fn_vSetIdentityMatrix(&m);
  fn_vRotateMatrixRowsAboutZ(rAngle1, &m);
  fn_vRotateMatrixColumnsAboutX(rAngle2, &m);
  fn_vRotateMatrixColumnsAboutY(rAngle3, &m);
  stMatrix &R = g_a_stTrackCameras[lCamera].stOrientation;
  // The columns of the turned matrix become the camera's rows, with y and z exchanged and y
  // negated. With the three angles at 0 the rows are (1,0,0), (0,0,1) and (0,-1,0), so the camera
  // looks along negative y with z upwards.
  R.a_stRow[0] = {m.a_stRow[0].x, m.a_stRow[1].x, m.a_stRow[2].x};
  R.a_stRow[1] = {m.a_stRow[0].z, m.a_stRow[1].z, m.a_stRow[2].z};
  R.a_stRow[2] = {fn_lWrapNeg(m.a_stRow[0].y), fn_lWrapNeg(m.a_stRow[1].y), fn_lWrapNeg(m.a_stRow[2].y)};
}

void fn_vResetCarTrackCameras() {
  const int32_t n = g_lNbRaceHumans + g_lNbRaceComputers;
  for (int32_t c = 0; c < n && c < C_lNbMaxCompetitors; ++c)
    for (int32_t s = 0; s < C_lNbCameraSets; ++s) {
      g_a_lCarCameraEntry[c][s] = 0;
      // The sets are all prepared, not just the current one, because fn_vSwitchTrackCamera and the
      // stepping work from this state. A set without entries gets a null camera.
      g_a_p_stCarTrackCamera[c][s] = fn_bValidEntry(s, 0) ? fn_p_stEntryCamera(s, 0) : nullptr;
    }
}

int32_t fn_lRequestCameraSet(int32_t lSet) {
  // The car-bound set is accepted without a look at the set table. A refused request returns -1
  // and leaves an earlier one standing.
  if (lSet != C_lCarBoundCameraSet && (!fn_bValidSet(lSet) || g_a_stCameraSets[lSet].wNbEntries < 1)) return -1;
  // Nothing changes on screen yet. If several requests arrive before the next update, the last one
  // counts.
  g_lRequestedCameraSet = lSet;
  g_bCameraSetPending = 1;
  return lSet;
}

int32_t fn_lCurrentCameraSet() { return g_lCurrentCameraSet; }

void fn_vForgetCarCamera() {
  g_lSavedCameraMode = -1;
  g_lSavedViewType = -1;
  g_lSavedFieldOfView = C_lStandardFieldOfView;
  // A request still waiting is dropped as well, but the current set stays as it is.
  g_bCameraSetPending = 0;
}

void fn_vRememberCarCamera(int32_t lMode, int32_t lType, int32_t lFieldOfView) {
  // Saves only when leaving the car-bound set with nothing saved yet. Going from set 0 to set 1
  // would otherwise replace the car's camera with a trackside one.
  if (g_lSavedCameraMode >= 0 || g_lCurrentCameraSet != C_lCarBoundCameraSet) return;
  g_lSavedCameraMode = lMode;
  g_lSavedViewType = lType;
  g_lSavedFieldOfView = lFieldOfView;
}

void fn_vRecallCarCamera(int32_t *p_lMode, int32_t *p_lType, int32_t *p_lFieldOfView) {
  if (g_lSavedCameraMode < 0) {
    *p_lMode = -1;
    *p_lType = -1;
    *p_lFieldOfView = C_lStandardFieldOfView;
    return;
  }
  *p_lMode = g_lSavedCameraMode;
  *p_lType = g_lSavedViewType;
  *p_lFieldOfView = g_lSavedFieldOfView;
  // The saved camera can be recalled once; a second call gives -1 for mode and type.
  g_lSavedCameraMode = -1;
}

void fn_vUpdateTrackCameras(const stTransform *, int32_t c) {
  if (!fn_bValidCompetitor(c)) return;
  // During the presentation a request is left pending and is carried out by a later update.
  const bool bPresentation = g_lCameraMode == C_lCameraTrackside && g_lViewType == C_lTrackPresentation;
  if (g_bCameraSetPending && !bPresentation && g_lRequestedCameraSet != g_lCurrentCameraSet) {
    int32_t a_lViews[C_lNbPlayerViews];
    const int32_t lNbViews = fn_lViewsOf(c, a_lViews);
    if (g_lRequestedCameraSet != C_lCarBoundCameraSet) {
      // Must come before the current set changes, since the camera is saved only while that set is
      // still the car-bound one.
      fn_vRememberCarCamera(g_lCameraMode, g_lViewType, fn_lGetFieldOfView());
      // Set before the switch below, because fn_vSwitchTrackCamera touches the views only when
      // given the current set.
      g_lCurrentCameraSet = g_lRequestedCameraSet;
      const int32_t s = g_lCurrentCameraSet;
      const int32_t e = fn_lNearestTrackCamera(s, c);
      fn_vSwitchTrackCamera(s, e, c);
      // Without a usable trackside camera or a car position the entry is -1. The set has then
      // changed, but the views keep their camera.
      if (e >= 0) {
        const int32_t M = g_a_stCameraSets[s].a_wMode[e], T = g_a_stCameraSets[s].a_wViewType[e];
        for (int32_t v = 0; v < lNbViews; ++v) {
          // The camera functions work on one global camera, so a view is loaded into it, changed
          // and stored back before the next view is handled.
          fn_vLoadViewCamera(a_lViews[v]);
          if (M == C_lCameraCarBound) fn_vSetFieldOfView(C_lStandardFieldOfView, 0);
          const stTrackCamera *p_stCam = g_a_p_stCarTrackCamera[c][s];
          if (M == C_lCameraTrackside && p_stCam) {
            fn_vTakeCamera(*p_stCam);
            fn_vSetFieldOfView(p_stCam->lFieldOfView, 0);
          }
          fn_vSetCameraView(M, T);
          fn_vStoreViewCamera(a_lViews[v], C_lStoreParameters);
          fn_vStoreViewCamera(a_lViews[v], C_lStoreCamera);
        }
      }
    } else {
      int32_t M, T, lFov;
      fn_vRecallCarCamera(&M, &T, &lFov);
      g_lCurrentCameraSet = C_lCarBoundCameraSet;
      // With nothing saved the views are left alone, and the field of view below goes back to the
      // standard one.
      if (M >= 0)
        for (int32_t v = 0; v < lNbViews; ++v) {
          fn_vLoadViewCamera(a_lViews[v]);
          fn_vSetCameraView(M, T);
          fn_vStoreViewCamera(a_lViews[v], C_lStoreParameters);
        }
      fn_vSetFieldOfView(lFov, 0);
    }
    g_bCameraSetPending = 0;
  }
  // Set 2 changes cameras only at its trigger lines.
  if (g_lCurrentCameraSet == 0 || g_lCurrentCameraSet == 1) fn_lStepTrackCamera(g_lCurrentCameraSet, c);
}

void fn_vSwitchTrackCamera(int32_t s, int32_t e, int32_t c) {
  // Mend: an entry outside the set (a set with no trackside entry gives -1) switches nothing.
  if (!fn_bValidSet(s) || !fn_bValidEntry(s, e) || !fn_bValidCompetitor(c)) return;
  const stCameraSet &stSet = g_a_stCameraSets[s];
  // Recorded even when the set isn't on screen; the views are changed only past the test for the
  // current set.
  g_a_lCarCameraEntry[c][s] = e;
  // An entry that isn't trackside leaves a null camera, which also keeps fn_lStepTrackCamera and
  // the placing functions from acting for this car.
  stTrackCamera *p_stCam = stSet.a_wMode[e] == C_lCameraTrackside ? fn_p_stEntryCamera(s, e) : nullptr;
  g_a_p_stCarTrackCamera[c][s] = p_stCam;
  if (s != g_lCurrentCameraSet) return;
  int32_t a_lViews[C_lNbPlayerViews];
  const int32_t lNbViews = fn_lViewsOf(c, a_lViews);
  for (int32_t v = 0; v < lNbViews; ++v) {
    fn_vLoadViewCamera(a_lViews[v]);
    if (p_stCam) fn_vTakeCamera(*p_stCam);
    fn_vSetCameraView(stSet.a_wMode[e], stSet.a_wViewType[e]);
    fn_vStoreViewCamera(a_lViews[v], C_lStoreParameters);
    fn_vStoreViewCamera(a_lViews[v], C_lStoreCamera);
  }
}

// Returns 1 for a step forwards, -1 for a step backwards and 0 when the camera stays. At most one
// entry is moved per call.
int32_t fn_lStepTrackCamera(int32_t s, int32_t c) {
  if (!fn_bValidSet(s) || !fn_bValidCompetitor(c)) return 0;
  const stCameraSet &stSet = g_a_stCameraSets[s];
  const int32_t e = g_a_lCarCameraEntry[c][s];
  const stTrackCamera *p_stCam = g_a_p_stCarTrackCamera[c][s];
  const stVector *p_stPos = fn_p_stCarPosition(c);
  if (!fn_bValidEntry(s, e) || stSet.a_wMode[e] != C_lCameraTrackside || !p_stCam || !p_stPos) return 0;
  const tdrReal D = fn_rDistanceTo(*p_stPos, *p_stCam);
  const int32_t n = stSet.wNbEntries;
  // Only a count of exactly 0 means driving forwards; any other value, -1 included, walks the set
  // backwards.
  const bool bForward = g_a_stTimingRecord[c].lWrongWayCount == 0;
  // The entries form a ring: with 4 of them, entry 3 is followed by 0 going forwards and 0 by 3
  // going backwards.
  const int32_t eNext = bForward ? (e + 1 < n ? e + 1 : 0) : (e > 0 ? e - 1 : n - 1);
  // A flag of 1 lets an entry be reached by distance in this direction. Entries flagged 0 are left
  // to the trigger lines.
  if ((bForward ? stSet.a_wForward[eNext] : stSet.a_wBackward[eNext]) != 1) return 0;
  const stTrackCamera *p_stNext = fn_p_stEntryCamera(s, eNext);
  // The next camera must be strictly nearer than the current one, so at equal distance the picture
  // doesn't change.
  if (!p_stNext || !(fn_rDistanceTo(*p_stPos, *p_stNext) < D)) return 0;
  fn_vSwitchTrackCamera(s, eNext, c);
  return bForward ? 1 : -1;
}

int32_t fn_lNearestTrackCamera(int32_t s, int32_t c) {
  if (!fn_bValidSet(s) || !fn_bValidCompetitor(c)) return -1;
  const stVector *p_stPos = fn_p_stCarPosition(c);
  if (!p_stPos) return -1;
  const stCameraSet &stSet = g_a_stCameraSets[s];
  int32_t lBest = -1;
  // Starts at the largest 32-bit value, so the first usable camera is taken unless it is that far
  // away. On a tie the earlier entry stays.
  tdrReal rBest = 0x7fffffff;
  for (int32_t e = 0; e < stSet.wNbEntries; ++e) {
    const stTrackCamera *p_stCam = fn_p_stEntryCamera(s, e);
    if (stSet.a_wMode[e] != C_lCameraTrackside || !p_stCam) continue;
    const tdrReal r = fn_rDistanceTo(*p_stPos, *p_stCam);
    if (r < rBest) rBest = r, lBest = e;
  }
  return lBest;
}

namespace {
// A null result makes the placing functions return with the transform untouched.
const stTrackCamera *fn_p_stCurrentCarCamera(int32_t c) {
  if (!fn_bValidCompetitor(c) || !fn_bValidSet(g_lCurrentCameraSet)) return nullptr;
  return g_a_p_stCarTrackCamera[c][g_lCurrentCameraSet];
}
} // namespace

void fn_vPlaceTrackCamera(const stMeca *, stTransform *p_stCamera, int32_t c) {
  const stTrackCamera *p_stCam = fn_p_stCurrentCarCamera(c);
  if (!p_stCam) return;
  p_stCamera->stPosition = p_stCam->stPosition;
  p_stCamera->stOrientation = p_stCam->stOrientation;
  if (p_stCam->lFieldOfView != fn_lGetFieldOfView()) fn_vSetFieldOfView(p_stCam->lFieldOfView, 0);
}

void fn_vPlaceZoomTrackCamera(const stMeca *p_stMeca, stTransform *p_stCamera, int32_t c) {
  const stTrackCamera *p_stCam = fn_p_stCurrentCarCamera(c);
  if (!p_stCam) return;
  const stTrackCamera &Q = *p_stCam;
  p_stCamera->stPosition = Q.stPosition;
  stVector v = fn_stSub(p_stMeca->stPosition, p_stCamera->stPosition);
  // Mend: a car standing on the camera keeps the camera as it was.
  if (fn_bIsZero(v)) return;
  // Leaves v as the unit direction from camera to car and gives the distance, both of which are
  // needed further down.
  const tdrReal L = fn_rNormalizeVectorPrecise(&v);
  stMatrix &R = p_stCamera->stOrientation;
  R.a_stRow[2] = v;
  const stVector stDown = {0, 0, -C_rOne};
  // Builds the other two axes from the viewing direction so that the picture stays level. Looking
  // along (0,-1,0) gives (1,0,0) and then (0,0,1), the same rows as fn_vBuildTVCameraMatrix with
  // angles of 0.
  fn_vCrossProduct(&R.a_stRow[0], &v, &stDown);
  if (fn_bNormalizeSafe(&R.a_stRow[0])) {
    fn_vCrossProduct(&R.a_stRow[1], &v, &R.a_stRow[0]);
    fn_bNormalizeSafe(&R.a_stRow[1]);
  }
  // The field of view grows with the distance so that the car keeps its size on screen.
  const int64_t r = fn_lDiv(int64_t{L} * 65536, Q.rZoomDistance);
  // The camera's own value applies at its zoom distance and scales in proportion: with a zoom
  // distance of 50 and the car at 100 the ratio is 2.0 and the value doubles. The result is
  // saturated so that a far car can't wrap it.
  int32_t f = fn_lSaturateTo32(int64_t{Q.lFieldOfView} * r / 65536);
  // A limit of 0 means that the value lies within the range and the camera stays on its mount.
  const int32_t lLimit =
      f > C_lZoomFieldOfViewMax ? C_lZoomFieldOfViewMax : (f < C_lZoomFieldOfViewMin ? C_lZoomFieldOfViewMin : 0);
  if (lLimit != 0) {
    // The camera leaves its mount to the distance at which the limit shows the car so.
    const int64_t llRatio = fn_lDiv(int64_t{lLimit} * 65536, Q.lFieldOfView);
    const int64_t llAt = (llRatio * Q.rZoomDistance) >> 16;
    // Positive moves the camera towards the car, negative away from it. If the limit is twice the
    // camera's own value and the zoom distance is 50, the limit belongs to a distance of 100; a
    // car at 130 pulls the camera 30 forwards.
    const tdrReal rMove = fn_lSaturateTo32(int64_t{L} - llAt);
    p_stCamera->stPosition = fn_stAdd(p_stCamera->stPosition, fn_stScale(v, rMove));
    f = lLimit;
  }
  if (f != fn_lGetFieldOfView()) fn_vSetFieldOfView(f, 0);
}

void fn_vPlacePresentationCamera(const stMeca *, stTransform *p_stCamera, int32_t) {
  *p_stCamera = g_stPresentationCamera;
}

stEventAction *fn_p_stActionCameraVue(void *, void *p_vContext, stEventAction *p_stNode) {
  stEventAction *p_stNext = p_stNode ? p_stNode->p_stNext : nullptr;
  const stTriggerContext *p_stContext = static_cast<const stTriggerContext *>(p_vContext);
  if (!p_stContext || !p_stContext->p_stCar || !p_stContext->p_stLine || !g_p_stTriggerLines) return p_stNext;
  // The line number is its place in the trigger line array, so the context's line must be an
  // element of that array.
  const int64_t llLine = p_stContext->p_stLine - g_p_stTriggerLines;
  const int32_t c = fn_lCompetitorOfCar(p_stContext->p_stCar);
  // Mend: a line beyond the per-line columns or an unknown car switches nothing.
  if (llLine < 0 || llLine >= C_lCameraColumns || !fn_bValidCompetitor(c)) return p_stNext;
  const int32_t L = static_cast<int32_t>(llLine);
  // Tested before the loop, on the mode in use as the car crosses, and raised even if no set then
  // changes its camera.
  if (fn_lViewFollowedCar(0) == c && g_lCameraMode == C_lCameraTrackside) g_bRainRespawnRequest = 1;
  // The sets are all updated, so one that isn't shown still follows the car; only the current set
  // reaches the views.
  for (int32_t s = 0; s < C_lNbCameraSets; ++s) {
    const stCameraSet &stSet = g_a_stCameraSets[s];
    // Equal signs of side and direction pick the first side's entry. Opposite signs, or a
    // direction of 0, pick the second.
    const bool bFirst = p_stContext->cSide * stSet.a_cDirection[L] > 0;
    const int32_t e = bFirst ? stSet.a_wFirstSide[L] : stSet.a_wSecondSide[L];
    // An entry number outside the set means that this line changes nothing for it.
    if (!fn_bValidEntry(s, e)) continue;
    // Only entries flagged 0 for this direction are switched by a line, the counterpart of the
    // flag 1 that fn_lStepTrackCamera asks for.
    if ((bFirst ? stSet.a_wForward[e] : stSet.a_wBackward[e]) == 0) fn_vSwitchTrackCamera(s, e, c);
  }
  return p_stNext;
}
