// The player views of a race and the frame swap.
#include "race/views.h"

#include "core/debugtools.h"
#include "core/error.h"
#include "core/timers.h"
#include "core/shell.h"
#include "overlay/cockpit.h"
#include "platform/board.h"
#include "platform/plat_window.h"
#include "race/camera.h"
#include "race/competitor.h"
#include "race/events.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/trackcamera.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/scene_view.h"
#include "render/smoke.h"
#include "render/viewport.h"
#include "render/weather.h"
#include "sim/car.h"

// Keeps one camera record per player view and swaps it through a single set of current-camera
// globals. fn_vLoadViewCamera copies a record into those globals, the camera or drawing code works
// on them, and fn_vStoreViewCamera copies back the groups its flags name. The globals therefore
// belong to the view loaded last, so a view must be loaded before its camera is read or changed.
// The rest picks the car a view follows, stepping past cars in the pits or out of the running, and
// clears, draws and swaps the frame.
stPlayerView Table_Joueurs[C_lNbPlayerViews];
uint8_t g_ucCurrentView;
int32_t g_lFollowedCompetitor;
int32_t g_lSwapSkipCount;
uint8_t g_bLetterboxView;

namespace {

bool fn_bValidView(int32_t lView) { return lView >= 0 && lView < C_lNbPlayerViews; }
// Indexes the table without a range check, so callers pass an index already below the clamped
// competitor count.
bool fn_bInPitState(int32_t lComp) {
  const int32_t lState = g_a_stCompetitor[lComp].lState;
  return lState >= 3 && lState <= 15;
}
// Bit 0 of the second flag byte set means the car is not running. Like fn_bInPitState, it needs an
// index inside the table.
bool fn_bRunning(int32_t lComp) { return !(g_a_stCompetitor[lComp].aucFlags[1] & 1); }
// Clamped to the table size, so the loops and modulo walks built on it stay inside
// g_a_stCompetitor.
int32_t fn_lNbCompetitors() {
  return g_lNbCompetitors < 0 ? 0 : (g_lNbCompetitors > C_lNbMaxCompetitors ? C_lNbMaxCompetitors : g_lNbCompetitors);
}
int32_t fn_lNbRaceCars() {
  const int32_t n = g_lNbRaceHumans + g_lNbRaceComputers;
  return n < 0 ? 0 : (n > C_lNbMaxCompetitors ? C_lNbMaxCompetitors : n);
}

// The chase-camera ceiling of the competitor's car (none without a car).
tdrReal fn_rCeilingOf(int32_t lComp) {
  if (lComp < 0 || lComp >= C_lNbMaxCompetitors) return C_rNoCeiling;
  const stCar *p_stCar = g_a_stCompetitor[lComp].p_stCar;
  // The event-state table has its own size, so the car's index is checked against that rather than
  // against the competitor count.
  if (!p_stCar || p_stCar->lCarIndex < 0 || p_stCar->lCarIndex >= C_lNbCarEventStates) return C_rNoCeiling;
  return g_a_stCarEventState[p_stCar->lCarIndex].rCeiling;
}

// Null for an index outside the table or a competitor without a car; callers test for it and leave
// the camera as it is.
const stMeca *fn_p_stMecaOf(int32_t lComp) {
  if (lComp < 0 || lComp >= C_lNbMaxCompetitors || !g_a_stCompetitor[lComp].p_stCar) return nullptr;
  return &g_a_stCompetitor[lComp].p_stCar->stMeca_;
}

} // namespace

void fn_vLoadViewCamera(int32_t lView) {
  if (!fn_bValidView(lView)) return;
  const stPlayerView &stV = Table_Joueurs[lView];
  g_lFollowedCompetitor = stV.lFollowed & 0xFF;
  g_stCamera = stV.stCamera;
  g_stPrevCamera = stV.stPrevious;
  g_stCameraVector = stV.stCameraVector;
  g_stPrevCameraVector = stV.stPrevVector;
  g_lViewType = stV.lViewType;
  g_lCameraMode = stV.lCameraMode;
  g_rChaseDistance = stV.rChaseDistance;
  g_rChaseHeight = stV.rChaseHeight;
  g_lCameraParam = stV.lCameraParam;
  for (int32_t i = 0; i < 4; ++i) g_a_stViewPlanes[i] = stV.a_stViewPlanes[i];
  // These two words travel one way: fn_vStoreViewCamera never writes them back, so changes made to
  // the globals are lost at the next load.
  g_a_lCameraLoadOnly[0] = stV.alLoadOnly[0];
  g_a_lCameraLoadOnly[1] = stV.alLoadOnly[1];
  g_lCameraState = stV.alCameraState[0];
  g_lPrevCameraMode = stV.alCameraState[1];
  g_lPrevViewType = stV.alCameraState[2];
}

// The flags select only the camera and parameter groups; the previous camera and the three state
// words are stored on every call. The view must be the one loaded last, otherwise another view's
// globals land in this record.
void fn_vStoreViewCamera(int32_t lView, int32_t lFlags) {
  if (!fn_bValidView(lView)) return;
  stPlayerView &stV = Table_Joueurs[lView];
  if (lFlags & C_lStoreCamera) {
    stV.stCamera = g_stCamera;
    stV.stCameraVector = g_stCameraVector;
    for (int32_t i = 0; i < 4; ++i) stV.a_stViewPlanes[i] = g_a_stViewPlanes[i];
  }
  if (lFlags & C_lStoreParameters) {
    // The ceiling comes from the car named in the record, not from g_lFollowedCompetitor.
    const tdrReal rCeiling = fn_rCeilingOf(stV.lFollowed & 0xFF);
    stV.lViewType = g_lViewType;
    stV.lCameraMode = g_lCameraMode;
    stV.rChaseDistance = g_rChaseDistance;
    stV.rChaseHeight = g_rChaseHeight < rCeiling ? g_rChaseHeight : rCeiling;
    stV.lCameraParam = g_lCameraParam;
    // Height and distance are saved only while no ceiling applies, so the values from before a
    // ceiling survive it and fn_vFollowCar can restore them.
    if (rCeiling == C_rNoCeiling) {
      stV.rSavedHeight = g_rChaseHeight;
      stV.rSavedDistance = g_rChaseDistance;
    }
  }
  stV.stPrevious = g_stPrevCamera;
  stV.stPrevVector = g_stPrevCameraVector;
  stV.alCameraState[0] = g_lCameraState;
  stV.alCameraState[1] = g_lPrevCameraMode;
  stV.alCameraState[2] = g_lPrevViewType;
}

void fn_vAssignPlayerViews() {
  int32_t lNext = 0;
  for (int32_t i = 0; i < fn_lNbCompetitors(); ++i) {
    // The flags are compared whole: a competitor with any other bit set beside C_ulCompHuman gets
    // no view.
    if (g_a_stCompetitor[i].ulFlags != C_ulCompHuman) continue;
    if (lNext >= C_lNbPlayerViews) fn_vFatalError("MENU", "MESSAGE", "Too much human players in Table_Joueurs (max=2)");
    Table_Joueurs[lNext++].lFollowed = i;
  }
}

// Places the camera afresh from the followed car and stores only the camera group, so the record's
// view type and chase settings stay. Without a car the record is untouched, but the globals
// already hold this view.
void fn_vInitViewCamera(int32_t lView) {
  if (!fn_bValidView(lView)) return;
  fn_vLoadViewCamera(lView);
  const stMeca *p_stMeca = fn_p_stMecaOf(g_lFollowedCompetitor);
  if (!p_stMeca) return;
  fn_vInitCameraFromCar(p_stMeca);
  fn_vStoreViewCamera(lView, C_lStoreCamera);
}

// Prepares both records, split screen or not, and leaves the globals on view 1.
void fn_vInitFirstPlayerView() {
  fn_vInitViewCamera(0);
  fn_vInitViewCamera(1);
}

// Works on the loaded view only and stores nothing. The planes come last because they are computed
// from the camera placed just before.
void fn_vUpdateViewCamera() {
  const int32_t c = g_lFollowedCompetitor;
  const stMeca *p_stMeca = fn_p_stMecaOf(c);
  if (!p_stMeca) return;
  fn_vUpdateTrackCameras(&g_stCamera, c);
  fn_vPlaceViewCamera(p_stMeca, g_lCameraMode, g_lViewType, &g_stCamera, c);
  fn_vComputeViewPlanes(&g_stCamera);
}

void fn_vUpdateRaceViewCameras() {
  const int32_t lViews = g_bSplitScreen ? 2 : 1;
  for (int32_t v = 0; v < lViews; ++v) {
    fn_vLoadViewCamera(v);
    // Set before the update so that code called from it can tell which view is loaded.
    g_ucCurrentView = static_cast<uint8_t>(v);
    fn_vUpdateViewCamera();
    fn_vStoreViewCamera(v, C_lStoreCamera | C_lStoreParameters);
  }
}

// Unlike fn_vUpdateRaceViewCameras, this leaves g_ucCurrentView alone and calls neither the
// track-camera update nor the plane computation.
void fn_vPlaceRaceViews() {
  const int32_t lViews = g_bSplitScreen ? 2 : 1;
  for (int32_t v = 0; v < lViews; ++v) {
    fn_vLoadViewCamera(v);
    const stMeca *p_stMeca = fn_p_stMecaOf(g_lFollowedCompetitor);
    if (p_stMeca) fn_vPlaceViewCamera(p_stMeca, g_lCameraMode, g_lViewType, &g_stCamera, g_lFollowedCompetitor);
    fn_vStoreViewCamera(v, C_lStoreCamera | C_lStoreParameters);
  }
}

void fn_vFollowCar(int32_t lCar, int32_t lView, uint8_t ucKey) {
  // A headless run has no hand on the keyboard to release the key: never wait there.
  if (PLT_fn_eGetBackend() != PLT_eBackendHeadless) fn_vWaitKeyRelease(ucKey);
  const int32_t n = fn_lNbCompetitors();
  if (!fn_bValidView(lView) || n == 0 || lCar < 0 || lCar >= n) return;
  stPlayerView &stV = Table_Joueurs[lView];
  const int32_t lOld = stV.lFollowed & 0xFF;
  // Leaving a car in a pit state brings back the height and distance saved without a ceiling, so
  // the limited height is not carried over to the next car. This must precede fn_vInitViewCamera,
  // which loads the record.
  if (lOld < n && fn_bInPitState(lOld)) {
    stV.rChaseHeight = stV.rSavedHeight;
    stV.rChaseDistance = stV.rSavedDistance;
  }
  int32_t lFound = lCar;
  // Steps past cars in a pit state, wrapping at n: with 4 competitors, a request for 2 while 2 and
  // 3 are in the pits gives 0. If all are in the pits, n steps lead back to the requested car.
  for (int32_t k = 0; k < n && fn_bInPitState(lFound); ++k) lFound = (lFound + 1) % n;
  stV.lFollowed = lFound;
  fn_vInitViewCamera(lView);
}

// Starts at the car after lCar and wraps: with 4 competitors, 3 leads to 0. After a full turn
// without a running car it returns lCar itself, running or not. An index out of range comes back
// unchanged.
int32_t fn_lNextRunningCar(int32_t lCar) {
  const int32_t n = fn_lNbCompetitors();
  if (n == 0 || lCar < 0 || lCar >= n) return lCar;
  int32_t c = lCar;
  do c = (c + 1) % n;
  while (c != lCar && !fn_bRunning(c));
  return c;
}

int32_t fn_lPreviousRunningCar(int32_t lCar) {
  // Wraps at the number of human and computer cars, not at g_lNbCompetitors as fn_lNextRunningCar
  // does.
  const int32_t n = fn_lNbRaceCars();
  if (n == 0 || lCar < 0 || lCar >= n) return lCar;
  int32_t c = lCar;
  // Adding n before subtracting keeps the left side of the modulo from going negative: with n = 4,
  // car 0 leads to 3.
  do c = (c + n - 1) % n;
  while (c != lCar && !fn_bRunning(c));
  return c;
}

int32_t fn_lRunningCarOrNext(int32_t lCar) {
  // The range test guards the flag lookup; an index outside the table goes on to
  // fn_lNextRunningCar, which hands it back unchanged.
  if (lCar >= 0 && lCar < C_lNbMaxCompetitors && fn_bRunning(lCar)) return lCar;
  return fn_lNextRunningCar(lCar);
}

int32_t fn_lRunningCarOrPrevious(int32_t lCar) {
  if (lCar >= 0 && lCar < C_lNbMaxCompetitors && fn_bRunning(lCar)) return lCar;
  return fn_lPreviousRunningCar(lCar);
}

int32_t fn_lViewportOfView(int32_t lView) {
  // Split screen is tested first, so it wins over both the replay inset and the letterbox.
  if (g_bSplitScreen) return lView == 0 ? 1 : 2;
  if (g_ucReplayPlaying) return 3;
  return g_bLetterboxView ? 5 : 0;
}

namespace {
// The starting values match no real screen size, so the first race frame takes the full-clear path
// in fn_vClearFrame.
uint8_t g_ucClearedGraphicsMode = 0xFF;              // the graphics mode of the last clear
int32_t g_lClearedWidth = -1, g_lClearedHeight = -1; // and the screen's size

void fn_vClearWholeScreen() {
  // The clear covers the whole screen, whatever viewport the last view left selected.
  grClipWindow(0, 0, static_cast<FxU32>(g_lScreenWidth), static_cast<FxU32>(g_lScreenHeight));
  grBufferClear(g_ulClearColour, 0, 0xFFFF);
}

// The cockpit picture of the model of the car the first view follows, null when none.
const stCockpitEntry *fn_p_stFollowedCockpit() {
  const int32_t lCar = fn_lViewFollowedCar(0);
  if (lCar < 0 || lCar >= g_lNbCompetitors) return nullptr;
  const int32_t lTeam = g_a_stCompetitor[lCar].lTeamIndex;
  return lTeam >= 0 && lTeam < g_lNbCockpits ? &g_a_stCockpits[lTeam] : nullptr;
}
} // namespace

void fn_vForgetClearedGraphicsMode() { g_ucClearedGraphicsMode = 0xFF; }

void fn_vClearFrame() {
  if (!g_bDrawRaceFrames) return;
  if (!g_bInRace) {
    fn_vClearWholeScreen();
    return;
  }
  // Mend: a new screen size starts the cockpit afresh as a new graphics mode does: the new
  // screen's buffers do not hold the picture, which was kept as shown and never drawn again.
  if (g_ucGraphicsMode != g_ucClearedGraphicsMode || g_lScreenWidth != g_lClearedWidth ||
      g_lScreenHeight != g_lClearedHeight) {
    g_ucClearedGraphicsMode = g_ucGraphicsMode;
    g_lClearedWidth = g_lScreenWidth;
    g_lClearedHeight = g_lScreenHeight;
    COCK_fn_lUpdateCockpit(nullptr, 0);
    fn_vClearWholeScreen();
    return;
  }
  // Only graphics modes 4 and 8 keep a cockpit picture between frames; the others clear everything
  // each time.
  if (g_ucGraphicsMode != 4 && g_ucGraphicsMode != 8) {
    fn_vClearWholeScreen();
    return;
  }
  // The cockpit stays in both buffers: only the screen above it and the pixels it
  // leaves transparent are cleared.
  const stCockpitEntry *p_stEntry = fn_p_stFollowedCockpit();
  const int32_t lCut = p_stEntry ? static_cast<int32_t>(p_stEntry->ulCut) : 0;
  // Must run before the mask below, which needs the bottom line it returns.
  const int32_t lBottom = COCK_fn_lUpdateCockpit(p_stEntry ? &p_stEntry->stPicture : nullptr, lCut);
  if (p_stEntry && g_stCockpitState.bShown) COCK_fn_vMaskCockpitArea(p_stEntry->stPicture.lHeight, lCut, lBottom);
  else fn_vClearWholeScreen();
}

void fn_vDrawRaceViews() {
  g_p_fnProfilerStart(C_lViewsProfileSlot);
  fn_vStartProfileSlot(1);
  // The emitters move on even when no frame is drawn, so smoke stays the same either way.
  fn_vUpdateSmokeBeforeViews();
  // With drawing off the loop runs zero times, but the profiler slots are still opened and closed
  // in pairs.
  const int32_t lViews = !g_bDrawRaceFrames ? 0 : g_bSplitScreen ? 2 : 1;
  for (int32_t v = 0; v < lViews; ++v) {
    fn_vSelectViewport(fn_lViewportOfView(v));
    // The scene record below is filled from the globals, so the load must come first. Nothing is
    // stored back after drawing.
    fn_vLoadViewCamera(v);
    g_ucCurrentView = static_cast<uint8_t>(v);
    stSceneView stView{};
    stView.stCamera = g_stCamera;
    stView.lView = v;
    stView.lFollowed = g_lFollowedCompetitor;
    stView.bCockpit = g_lCameraMode == C_lCameraCarBound && g_lViewType == C_lViewCockpit ? 1 : 0;
    fn_vDrawRaceScene(&stView);
  }
  fn_lStopProfileSlot(1);
  g_p_fnProfilerStop(C_lViewsProfileSlot);
}

void fn_vSwapFrame() {
  if (!g_bDrawRaceFrames) return;
  // The exchange reads and clears the request in one step, so each request gives one screenshot.
  // It comes before the skip test, so a skipped swap does not delay it.
  if (g_bScreenshotRequest.exchange(0)) fn_vSaveScreenshot();
  // A count of 3 makes three calls return without a swap, and the fourth swaps again.
  if (g_lSwapSkipCount > 0) {
    --g_lSwapSkipCount;
    return;
  }
  // Interval 1: the platform paces the presented frames to the display.
  grBufferSwap(1);
}

void fn_vDrawViewOverlays() {
  if (g_lRaceStartState != 0) fn_vDrawStartCountdown(g_ucCurrentView);
}

// Replaces any count still running rather than adding to it.
void fn_vSkipBufferSwaps(int32_t lCount) { g_lSwapSkipCount = lCount; }

int32_t fn_lViewFollowedCar(int32_t lView) { return fn_bValidView(lView) ? Table_Joueurs[lView].lFollowed & 0xFF : -1; }

int32_t fn_lViewType(int32_t lView) { return fn_bValidView(lView) ? Table_Joueurs[lView].lViewType : 0; }

// Goes through the globals so that the parameters fn_vSetCameraView leaves there are stored with
// the ceiling applied. The camera group is not stored, and the globals stay on lView.
void fn_vSetViewType(int32_t lView, int32_t lType) {
  if (!fn_bValidView(lView)) return;
  fn_vLoadViewCamera(lView);
  fn_vSetCameraView(C_lCameraCarBound, lType);
  fn_vStoreViewCamera(lView, C_lStoreParameters);
}

void fn_vSetStartViewTypes() {
  const int32_t lType = g_bSplitScreen ? C_lViewChaseNear : C_lViewCockpit;
  for (int32_t v = 0; v < (g_bSplitScreen ? 2 : 1); ++v) fn_vSetViewType(v, lType);
}

// Looks only at the views in use: without split screen, record 1 is left alone even if it names
// this car.
void fn_vReinitCamerasOfCar(const stCar *p_stCar) {
  const int32_t c = fn_lCompetitorOfCar(p_stCar);
  if (c < 0) return;
  for (int32_t v = 0; v < (g_bSplitScreen ? 2 : 1); ++v)
    if (fn_lViewFollowedCar(v) == c) fn_vInitViewCamera(v);
}

int32_t fn_lCompetitorOfCar(const stCar *p_stCar) {
  // The pointer must lie inside the car table before the subtraction, which is only meaningful
  // within one array. The fourth car gives 3.
  if (!p_stCar || p_stCar < g_ax_stCars || p_stCar >= g_ax_stCars + C_lNbMaxCars) return -1;
  return static_cast<int32_t>(p_stCar - g_ax_stCars);
}
