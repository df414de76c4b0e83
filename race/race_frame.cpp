// The race frame and the simulation steps.
#include "race/race_frame.h"
#include "replay/replay_ghost.h"

#include "core/input.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "core/typedcodes.h"
#include "overlay/hud_fade.h"
#include "overlay/hud_race.h"
#include "platform/plat_clock.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/network_hook.h"
#include "race/race_codes.h"
#include "race/race_end.h"
#include "race/pit.h"
#include "race/race_pending.h"
#include "race/failures.h"
#include "race/trackcursor.h"
#include "race/views.h"
#include "render/background.h"
#include "render/flare.h"
#include "render/fog.h"
#include "render/rain.h"
#include "render/sky.h"
#include "render/view_distance.h"
#include "render/weather.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/collide.h"
#include "sim/damage.h"
#include "sim/display.h"
#include "sim/integrate.h"
#include "sim/lod.h"
#include "sim/damage_services.h"
#include "sim/physics_race.h"
#include "sim/physics_util.h"
#include "sim/recovery.h"
#include "sim/simplified.h"

uint8_t g_ucReplayState;
uint8_t g_bFirstRaceFrame;
uint8_t g_bQuitRequest;
tdrReal g_rDemoTime;
tdrReal g_rDemoCameraTimer;
uint32_t g_lNetRaceStartTime;
uint8_t g_bRainRespawnRequest;

namespace {

constexpr tdrReal C_rDemoLength = 0x5E0000; // 94.0 s
constexpr uint8_t C_ucDemoFollowKey = 18;
uint32_t g_ulFrameSeed = 1;

int32_t fn_lNbRaceCars() {
  const int32_t n = g_lNbRaceHumans + g_lNbRaceComputers;
  return n < 0 ? 0 : (n > C_lNbMaxCompetitors ? C_lNbMaxCompetitors : n);
}

} // namespace

bool fn_bInPitStop(const stCompetitor &c) { return c.lState >= 6 && c.lState <= 14; }

// Pit guidance of the step: the car is held, moved by the guidance offset or turned
// as a free body while the pit code guides it.
void fn_vPitGuidance(stCompetitor &c) {
  if (!(c.aucFlags[1] & 0x08) || !c.lPitStopWord0 || !fn_bPitGuidanceConfirmed(&c)) return;
  stMeca &m = c.p_stCar->stMeca_;
  // Mend: a car stands on its wheels; the body record alone never touches on an upright car.
  bool bOnGround = false;
  for (const stWheel &w : m.ax_stWheel) bOnGround = bOnGround || w.ucInContact;
  if ((c.aucFlags[2] & 0x01) && bOnGround) {
    m.stVelocity = {0, 0, 0};
    m.stAngularVelocity = {0, 0, 0};
    for (int32_t w = 0; w < 4; ++w) m.ax_stWheel[w].rSpinSpeed = 0;
    for (int32_t k : {C_lFreeYawRate, C_lFreeRollRate, C_lFreeCourse, C_lFreeHeaveRate, C_lFreePitchRate, C_lFreeSpeed})
      m.ax_rFreeMotion[k] = 0;
    // Mend: pushes on a held car are dropped; the physics step that would spend them does
    // not run while the crew works, and they would all land in its first step.
    m.stImpulse1 = {0, 0, 0};
    m.stImpulse2 = {0, 0, 0};
  }
  if (c.aucFlags[2] & 0x80) {
    m.stPosition = fn_stAdd(m.stPosition, c.stGuidanceOffset);
    m.ax_stWheel[C_lBodyRecord].stContactPoint =
        fn_stAdd(m.ax_stWheel[C_lBodyRecord].stContactPoint, c.stGuidanceOffset);
  }
  // Mend: the steering target turns only a car its crew holds while its physics step stands
  // (states 6 to 14); a car whose step runs is steered by its driver, and turning its body
  // over tyres that grip the ground makes them fight it. The held car turns about its own
  // position, its front wheels at the guidance's lock.
  if ((c.aucFlags[3] & 0x01) && fn_bInPitStop(c)) {
    tdrReal rSteer = c.rGuidanceSteer;
    if (rSteer > C_rOne) rSteer = C_rOne;
    if (rSteer < -C_rOne) rSteer = -C_rOne;
    c.rGuidanceSteer = rSteer;
    const tdrReal rTurn = c.lGuidanceSign < 0 ? -fn_rMul(rSteer, m.rSteerAngleMax) : fn_rMul(rSteer, m.rSteerAngleMax);
    m.ax_stWheel[0].rSteerAngle = m.ax_stWheel[2].rSteerAngle = rTurn;
    // A left lock (negative) turns the heading anticlockwise.
    const tdrReal rYaw = -fn_rMul(fn_rMul(rTurn, C_rPitTurnRate), g_lDeltaTime);
    if (rYaw != 0) {
      fn_vRotateMatrixColumnsAboutZ(rYaw, &m.stOrientation);
      fn_vReadAnglesFromBody(&m);
      fn_vUpdateWheelPositions(&m);
    }
  }
}

// Mend: a car its crew holds gives way to no other car: what the pass between cars moved it
// by goes back, and onto the car that moved most the other way, the one that touched it.
void fn_vKeepHeldCarsInPlace(const stVector *a_stBefore, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    stCompetitor &c = g_a_stCompetitor[i];
    if (!c.p_stCar || !fn_bPitCrewHolds(&c)) continue;
    const stVector &p = c.p_stCar->stMeca_.stPosition;
    const stVector stMoved = {p.x - a_stBefore[i].x, p.y - a_stBefore[i].y, 0};
    if (stMoved.x == 0 && stMoved.y == 0) continue;
    const stVector stBack = {-stMoved.x, -stMoved.y, 0};
    int32_t lOther = -1;
    int64_t llBest = 0;
    for (int32_t j = 0; j < n; ++j) {
      stCompetitor &o = g_a_stCompetitor[j];
      if (j == i || !o.p_stCar || fn_bPitCrewHolds(&o) || fn_bIsRetired(&o)) continue;
      const stVector &q = o.p_stCar->stMeca_.stPosition;
      const int64_t ll = int64_t{q.x - a_stBefore[j].x} * stBack.x + int64_t{q.y - a_stBefore[j].y} * stBack.y;
      if (ll > llBest) llBest = ll, lOther = j;
    }
    fn_vMoveCarApart(&c, &stBack);
    fn_vUpdateCarDisplayMatrix(c.p_stCar);
    if (lOther >= 0) {
      fn_vMoveCarApart(&g_a_stCompetitor[lOther], &stBack);
      fn_vUpdateCarDisplayMatrix(g_a_stCompetitor[lOther].p_stCar);
    }
  }
}

namespace {

void fn_vDemoCameraChange() {
  const int32_t lViews = g_bSplitScreen ? 2 : 1;
  const int32_t lView = g_bSplitScreen ? fn_lRaceRandom() % 2 : 0;
  const int32_t r = fn_lRaceRandom() % 4;
  if (r == 0) {
    const int32_t lType = fn_lViewType(lView);
    int32_t lPosition = lType;
    static constexpr int32_t C_a_lSplitCycle[3] = {3, 4, 5};
    static constexpr int32_t C_a_lOneCycle[3] = {1, 3, 6};
    const int32_t *a_lCycle = g_bSplitScreen ? C_a_lSplitCycle : C_a_lOneCycle;
    for (int32_t k = 0; k < 3; ++k)
      if (a_lCycle[k] == lType) lPosition = k;
    const int32_t lNew = ((lPosition + 1 + fn_lRaceRandom() % 2) % 3 + 3) % 3;
    fn_vSetViewType(lView, a_lCycle[lNew]);
  } else if (r == 1) {
    const int32_t lFollowed = fn_lViewFollowedCar(lView);
    int32_t lCar;
    if (lViews < g_lDemoCarCount && g_lNbCompetitors > lViews)
      lCar = (lFollowed + 1 + fn_lRaceRandom() % (g_lNbCompetitors - lViews)) % g_lNbCompetitors;
    else lCar = g_lDemoCarCount > 0 ? fn_lRaceRandom() % g_lDemoCarCount : 0;
    fn_vFollowCar(lCar, lView, C_ucDemoFollowKey);
  }
  g_rDemoCameraTimer = fn_lRaceRandom() % 0x50000 + 0x50000;
}

} // namespace

void fn_vSeedRaceFrameRandom(uint32_t ulSeed) { g_ulFrameSeed = ulSeed; }

int32_t fn_lRaceRandom() {
  g_ulFrameSeed = g_ulFrameSeed * 214013u + 2531011u;
  return static_cast<int32_t>((g_ulFrameSeed >> 16) & 0x7FFF);
}

int32_t fn_lFrameStepCount(int32_t lDelta, int32_t lNominal) {
  const int64_t llTwo = 2 * static_cast<int64_t>(lNominal > 0 ? lNominal : 1);
  if (lDelta < llTwo) return 1;
  return static_cast<int32_t>((lDelta + llTwo - 1) / llTwo);
}

void fn_vReplayCarsStep() {
  for (int32_t i = 0; i < fn_lNbRaceCars(); ++i) {
    stCar *p_stCar = g_a_stCompetitor[i].p_stCar;
    const uint8_t ucEffect = g_aucReplayEffects[i];
    if (ucEffect & 1) {
      const int32_t lWheel = (ucEffect >> 1) & 3;
      stVector stAt = p_stCar->stMeca_.ax_stWheel[lWheel].stContactPoint;
      stAt.z -= p_stCar->stMeca_.ax_stWheel[lWheel].rRadius;
      fn_lSpawnBodyParticles(i, 25, &stAt);
      if (ucEffect & 0x20) {
        const int32_t lSecond = (ucEffect >> 5) & 3;
        stVector stAt2 = p_stCar->stMeca_.ax_stWheel[lSecond].stContactPoint;
        stAt2.z -= p_stCar->stMeca_.ax_stWheel[lSecond].rRadius;
        fn_lSpawnBodyParticles(i, 25, &stAt2);
      }
    } else {
      fn_vStopBodyParticles(i);
    }
    fn_vUpdateCarDisplayMatrix(p_stCar);
  }
}

void fn_vSimulationStep(int32_t lReplay, int32_t lStep, int32_t lBudget, int32_t lBatch) {
  const int32_t n = fn_lNbRaceCars();
  if (lStep == 0)
    for (int32_t i = 0; i < n; ++i) g_a_stStepPrediction[i].lCount = 0;
  if (!lReplay) fn_vSelectMechanicsLevel(lBudget);
  if (lReplay) {
    fn_vReplayCarsStep();
  } else {
    if (g_lNbRaceHumans > 0 && g_bArcsLoaded) {
      const int32_t lViews = g_bSplitScreen ? 2 : 1;
      // View k's car is competitor k; in a network race, the car view k follows.
      const bool bNetworkRace = (g_ucRaceMode & 4) != 0;
      for (int32_t v = 0; v < lViews && v < n; ++v) {
        const int32_t lCar = bNetworkRace ? fn_lViewFollowedCar(v) : v;
        if (lCar >= 0 && lCar < n) fn_vUpdateCarTracker(&g_a_stCompetitor[lCar]);
      }
    }
    for (int32_t i = 0; i < n; ++i)
      if (g_a_stCompetitor[i].pfn_vDecision) g_a_stCompetitor[i].pfn_vDecision(&g_a_stCompetitor[i]);
    for (int32_t i = 0; i < n; ++i) {
      stCompetitor &c = g_a_stCompetitor[i];
      if (g_a_stStepPrediction[i].lCount != 0 || !c.pfn_vDriver) continue;
      const int32_t lSaved = g_lDeltaTime;
      if (lBatch > 1 && fn_bIsSimplified(&c)) g_lDeltaTime = fn_rMul(g_lDeltaTime, lBatch << 16);
      c.pfn_vDriver(&c);
      g_lDeltaTime = lSaved;
    }
    for (int32_t i = 0; i < n; ++i) {
      stCompetitor &c = g_a_stCompetitor[i];
      if (!fn_bInPitStop(c)) {
        if (fn_bIsSimplified(&c) && (g_a_stStepPrediction[i].lCount > 0 || lBatch > 1)) {
          fn_vPredictCarSteps(&c, &g_a_stStepPrediction[i], lBatch);
        } else {
          if (c.pfn_vPhysics) c.pfn_vPhysics(&c);
          g_a_stStepPrediction[i].lCount = 0;
        }
      }
      fn_lUpdateCarRecoveryTimer(c.p_stCar);
      fn_vPitGuidance(c);
      fn_vUpdateCarDisplayMatrix(c.p_stCar);
    }
  }
  if (!g_ucReplayPlaying) {
    fn_vUpdateNeighbourMasks();
    if (!g_bCollisionsOff) {
      stVector a_stBefore[C_lNbMaxCompetitors] = {};
      for (int32_t i = 0; i < n; ++i)
        a_stBefore[i] = g_a_stCompetitor[i].p_stCar ? g_a_stCompetitor[i].p_stCar->stMeca_.stPosition : stVector{};
      fn_vCollideAllCars();
      if (!lReplay) fn_vKeepHeldCarsInPlace(a_stBefore, n);
    }
  }
  // Until cars are drawn, the damage update and debris run here, once per car and step.
  for (int32_t i = 0; i < n; ++i) fn_vUpdateDamageAndDebris(&g_a_stCompetitor[i]);
}

void fn_vSimulateRaceFrame(int32_t lReplay) {
  const int32_t n = fn_lNbRaceCars();
  const int32_t lFrame = g_lDeltaTime;
  const int32_t lNominal = g_lNominalStep > 0 ? g_lNominalStep : 1092;
  if (lFrame < 2 * lNominal) {
    const int32_t lBudget = g_lNbSimplifiedCars > 0 ? g_lNbSimplifiedCars - 1 : 0;
    fn_vSimulationStep(lReplay, 0, lBudget, 1);
  } else {
    const int32_t k = fn_lFrameStepCount(lFrame, lNominal);
    int32_t b = g_lNbSimplifiedCars;
    const int32_t lBefore = b;
    if (n > b && int64_t{lFrame} * 2 > int64_t{7} * lNominal) {
      ++b;
    } else if (b > 0 && int64_t{lFrame} * 2 < int64_t{5} * lNominal) {
      --b;
      if (b == 0 && g_lSimplifiedBatch > 1) --g_lSimplifiedBatch;
    }
    int32_t lBatch = k < g_lSimplifiedBatch ? k : g_lSimplifiedBatch;
    if (lBatch < 1) lBatch = 1;
    g_lDeltaTime = lFrame / k;
    for (int32_t i = 0; i < k; ++i) fn_vSimulationStep(lReplay, i, b, (k - i) < lBatch ? (k - i) : lBatch);
    g_lDeltaTime = lFrame;
    if (b > lBefore && b > g_lNbSimplifiedCars && g_lSimplifiedBatch < 1) ++g_lSimplifiedBatch;
  }
  if (!lReplay) {
    // Mend: a simplified car that a view's drawing seated on the road's faces moves freely
    // (its height and slope where it was seated) only until the next drawing. Seated once and
    // then out of sight, a car kept that height for the rest of the race: metres under the
    // road on a rising straight and over it on a falling one, it went under or over the timing
    // lines and lost laps. After the frame's steps every simplified car is held to the ideal
    // line's height again; the drawing seats again each car it shows.
    for (int32_t i = 0; i < n; ++i)
      if (g_a_stCompetitor[i].p_stCar && fn_bIsSimplified(&g_a_stCompetitor[i]))
        g_a_stCompetitor[i].p_stCar->stMeca_.ax_rFreeMotion[0] = 0;
    GHOST_fn_vRaceFrame();
  }
  for (int32_t i = 0; i < n; ++i) fn_lBuildWheelMatrices(&g_ax_stCars[i].stMeca_, &g_ax_stCars[i]);
  fn_vUpdateAudibleCars(&Table_Joueurs[0]);
  fn_vUpdateRaceViewCameras();
  if (g_bRainRespawnRequest) {
    fn_vRespawnRain(&g_stCamera);
    g_bRainRespawnRequest = 0;
  }
  fn_vRollMechanicalFailures();
}

void fn_vRaceFrame() {
  const int32_t lViews = g_bSplitScreen ? 2 : 1;
  HAB_fn_vUpdateFades(lViews);
  fn_vUpdateWeather();
  if (g_ucReplayState == 0) {
    fn_vCheckTypedCodesInRace();
    fn_vApplyTypedCodeEffects();
    if ((g_ucRaceMode & 4) && g_lNetRaceStartTime == 0 && g_lRaceStartState == 0)
      g_lNetRaceStartTime = PLT_fn_ulGetMilliseconds();
  }
  if (g_lRaceStartState != 3) {
    if (g_ucReplayState != 2) fn_vSimulateRaceFrame(g_ucReplayState);
    else fn_vUpdateAudibleCars(&Table_Joueurs[0]);
  }
  g_ucReplayState = REPLAY_fn_ucStepRecorder();
  if (g_ucReplayState == 0) g_rRaceTime += g_lDeltaTime;
  fn_vPitStopStepAll();
  MULTI_fn_vUpdateRemoteCarsForRace();
  fn_lUpdateFrameTime();
  if (!g_bFirstRaceFrame) {
    if (g_ucReplayState == 0)
      for (int32_t v = 0; v < lViews; ++v)
        if (g_lRaceStartState != 0) fn_vDrawStartCountdown(v);
    if (g_lSkyFlags) fn_vDrawLensFlare(g_lSunScreenX, g_lSunScreenY, g_bSunInView);
    if (g_ucReplayState == 0) HAB_fn_vDrawRaceOverlay(lViews);
    if (g_bFogEditorOn) fn_vFogEditor();
    if (g_bBackgroundEditorOn) fn_vBackgroundEditor();
    fn_vSwapFrame();
  }
  g_bFirstRaceFrame = 0;
  fn_vClearFrame();
  fn_vDrawRaceViews();
  fn_vUpdateRaceSound();
  if (g_ucReplayState == 0) {
    fn_vHandleRaceKeys();
    fn_bPollJoysticks(g_a_stJoystickReading, g_a_stPlayerControl);
  }
  fn_vAdaptViewDistance();
  const bool bDemo = (g_ucRaceMode & C_ucRaceModeDemo) != 0;
  if (g_bQuitRequest && !bDemo) {
    g_bQuitRequest = 0;
    SND_fn_vRaceSoundEvent(C_lSoundRaceMusicEnd);
    // Leaving once the race is over for the players ends it with its results.
    if (fn_bRaceEndReached()) g_ucGameState = C_ucStateEndRace;
    else fn_vReturnToMenu();
    return;
  }
  if (bDemo) {
    if (g_rDemoCameraTimer < 0) fn_vDemoCameraChange();
    else g_rDemoCameraTimer -= g_lDeltaTime;
    g_rDemoTime += g_lDeltaTime;
    if (g_rDemoTime > C_rDemoLength || g_ucRaceEndRequest) g_ucRaceEndRequest.fetch_or(1);
    // A demonstration leaves through the quit path once its end is requested.
    if (g_ucRaceEndRequest & 1) fn_vReturnToMenu();
    return;
  }
  // A race of computer cars ends when its end rule holds: the end phase and the results
  // follow. With players it goes on, the ending screen listing the others as they finish,
  // until a player leaves it.
  if (g_lNbRaceHumans == 0 && fn_bRaceEndReached()) g_ucGameState = C_ucStateEndRace;
}
