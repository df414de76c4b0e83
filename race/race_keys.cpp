// Race keyboard commands, read once a frame from the key-state table.
#include "core/input.h"
#include "core/shell.h"
#include "core/debugtools.h"
#include "core/typedcodes.h"
#include "overlay/hud_flags.h"
#include "overlay/hud_request.h"
#include "platform/plat_window.h"
#include "race/competitor.h"
#include "race/race_frame.h"
#include "race/race_pending.h"
#include "race/trackcamera.h"
#include "race/classification.h"
#include "race/race_state.h"
#include "race/replay_camera_hook.h"
#include "race/views.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/damage_services.h"
#include "sim/physics_race.h"
#include "sim/sector.h"

int32_t g_bDemoArmed;

namespace {

constexpr uint8_t C_ucKeyEscape = 1, C_ucKeyEnter = 28, C_ucKeyF2 = 60, C_ucKeyInsert = 210, C_ucKeyZero = 11;
constexpr uint8_t C_ucKeyPageUp = 201, C_ucKeyPageDown = 209, C_ucKeyJ = 36, C_ucKeyLeftShift = 42,
                  C_ucKeyRightShift = 54;
constexpr uint32_t C_ulOptionTimeAttack = 1u << 2, C_ulOptionHudEscape = 1u << 9;

uint8_t g_bEnterLatch, g_bView0Latch, g_bView1Latch, g_bHudLatch;

bool fn_bDown(uint8_t ucKey) { return g_a_ucKeyState[ucKey] != 0; }

// Fires once per press: down with the latch clear; the latch clears while the key is up.
bool fn_bLatched(uint8_t ucKey, uint8_t *p_bLatch) {
  if (!fn_bDown(ucKey)) {
    *p_bLatch = 0;
    return false;
  }
  if (*p_bLatch) return false;
  *p_bLatch = 1;
  return true;
}

// The next view type of the cycle and, for one view, its sector link set (-1: none).
// While a recording plays back, the trackside type of one view first steps the replay
// camera choice 0 -> 1 -> 2 and keeps its type: false, nothing else changes.
bool fn_bNextViewType(int32_t lType, int32_t *p_lNew, int32_t *p_lLinkSet) {
  *p_lLinkSet = -1;
  if (g_bSplitScreen) {
    *p_lNew = lType == 3 ? 4 : (lType == 4 ? 5 : 3);
    return true;
  }
  switch (lType) {
  case 1: *p_lNew = 3, *p_lLinkSet = 1; break;
  case 3:
    if (g_ucReplayPlaying && REPLAY_fn_lGetCameraChoice() < 2) {
      REPLAY_fn_vSetCameraChoice(REPLAY_fn_lGetCameraChoice() + 1);
      return false;
    }
    *p_lNew = 6, *p_lLinkSet = 0;
    break;
  case 6: *p_lNew = 1, *p_lLinkSet = 0; break;
  default: *p_lNew = 3, *p_lLinkSet = 1; break;
  }
  return true;
}

// True when the camera changes: another camera set asked for, or another view type.
bool fn_bViewTypeCommand(int32_t lView) {
  const int32_t lCar = fn_lViewFollowedCar(lView);
  if (lCar >= 0 && lCar < C_lNbMaxCompetitors && g_a_stCompetitor[lCar].lState >= 3 &&
      g_a_stCompetitor[lCar].lState <= 15)
    return false;
  const int32_t lSet = fn_lCurrentCameraSet();
  if (lSet >= 0 && lSet <= 2) {
    fn_lRequestCameraSet(3);
    return true;
  }
  if (lSet != 3) return false;
  int32_t lNew = 0, lLinkSet = -1;
  if (!fn_bNextViewType(fn_lViewType(lView), &lNew, &lLinkSet)) return false;
  fn_vSetViewType(lView, lNew);
  if (lLinkSet >= 0) fn_vSetSectorLinkSet(lLinkSet);
  return true;
}

// The car at a classification position, or the next running car after it.
void fn_vFollowPosition(int32_t lPosition, int32_t lView, uint8_t ucKey) {
  fn_vFollowCar(fn_lRunningCarOrNext(fn_lCarAtPosition(lPosition)), lView, ucKey);
}

// J in time attack: both views' display words show or hide the times (bits 2 and 3).
void fn_vToggleTimeDisplay() {
  // A headless run has no hand on the keyboard to release the key: never wait there.
  if (PLT_fn_eGetBackend() != PLT_eBackendHeadless) fn_vWaitKeyRelease(C_ucKeyJ);
  g_bHudDisplayChanged = 1;
  g_stHudDisplayFlags.a_ulView[1] ^= 0x0Cu;
  g_stHudDisplayFlags.a_ulView[2] ^= 0x0Cu;
}

void fn_vDemoRule() {
  if (g_rDemoTime == 0) g_bDemoArmed = 0;
  const bool bButton = fn_bAnyButtonDown(&g_a_stJoystickReading[0], NB_MAX_JOYSTICK_BUTTONS) ||
                       fn_bAnyButtonDown(&g_a_stJoystickReading[1], NB_MAX_JOYSTICK_BUTTONS);
  const bool bAny = g_ucLastKey != 0 || bButton;
  if (bAny) g_bDemoArmed = 1;
  else if (g_bDemoArmed) g_ucRaceEndRequest.fetch_or(1);
}

} // namespace

void fn_vHandleRaceKeys() {
  if (fn_bLatched(C_ucKeyEnter, &g_bEnterLatch)) {
    for (int32_t i = 0; i < g_lNbRaceHumans && i < C_lNbMaxCompetitors; ++i) {
      stCompetitor &c = g_a_stCompetitor[i];
      if (!fn_bIsHumanCar(&c) || !c.lPitStopWord0) continue;
      c.lPitStopWord0 = 0;
      if (c.lPitStopWord2) {
        c.lPitStopWord1 = 1;
        if (c.p_stCar) fn_vFindNearestPathPoint(&c.p_stCar->stMeca_.stPosition, &c.stCursor, 0, g_lNbMainArcs);
        c.lArcSpeed = 0;
      }
    }
  }
  if (g_ucRaceMode & C_ucRaceModeDemo) {
    fn_vDemoRule();
    return;
  }
  if (fn_bDown(C_ucKeyEscape) && !(g_ulRaceOptions & C_ulOptionHudEscape)) g_bQuitRequest = 1;
  if (fn_bLatched(C_ucKeyF2, &g_bView0Latch)) {
    g_bRainRespawnRequest = 0;
    if (fn_bViewTypeCommand(0)) g_bRainRespawnRequest = 1;
  }
  if (g_bSplitScreen && fn_bLatched(C_ucKeyInsert, &g_bView1Latch)) fn_bViewTypeCommand(1);
  if (!(g_ucRaceMode & 4)) {
    const int32_t lCars = g_lNbRaceHumans + g_lNbRaceComputers;
    const int32_t lKeys = lCars < 8 ? lCars : 8;
    const bool bShift = fn_bDown(C_ucKeyLeftShift) || fn_bDown(C_ucKeyRightShift);
    for (int32_t k = 0; k < lKeys; ++k)
      if (fn_bDown(static_cast<uint8_t>(2 + k)))
        fn_vFollowPosition(k + 1, g_bSplitScreen && bShift ? 1 : 0, static_cast<uint8_t>(2 + k));
  }
  if (fn_bDown(C_ucKeyZero)) fn_vFollowCar(fn_lRunningCarOrNext(0), 0, C_ucKeyZero);
  if (fn_bDown(C_ucKeyPageUp)) fn_vFollowCar(fn_lGetPreviousTrackCar(0), 0, C_ucKeyPageUp);
  if (fn_bDown(C_ucKeyPageDown)) fn_vFollowCar(fn_lGetNextTrackCar(0), 0, C_ucKeyPageDown);
  if ((g_ulRaceOptions & C_ulOptionTimeAttack) && !(g_ulRaceOptions & C_ulOptionHudEscape) &&
      fn_bLatched(C_ucKeyJ, &g_bHudLatch))
    fn_vToggleTimeDisplay();
  if (fn_bDown(C_ucKeyEscape) && (g_ulRaceOptions & C_ulOptionHudEscape)) {
    g_ulHudRequest |= C_ulHudRequestMenu;
    g_bHudRequest = 1;
  }
}
