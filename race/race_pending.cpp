// Stand-ins for the race subsystem until it is built.
//
// The least of the track cursor and a computer driver that only steers towards the
// ideal line, so that cars can be driven; the event actions of timing,
// classification, cameras and the wrong-way watch (they record the call and
// pass on); the car the first view follows (car 0).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/error.h"
#include "core/input.h"
#include "core/ksbf.h"
#include "core/shell.h"
#include "race/race_pending.h"
#include "race/game_state.h"
#include "race/trackcursor.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/control.h"
#include "sim/damage_services.h"
#include "sim/object3d.h"
#include "sim/physics.h"
#include "sim/physics_race.h"
#include "sim/physics_util.h"

// ---- views ----

int32_t fn_lViewFollowedCar(int32_t lView) { return lView >= 0 && lView < 2 ? g_a_lViewCar[lView] : -1; }

// ---- computer driver ----

uint8_t g_bSkidMarksEnabled = 1;

void fn_vReinitCamerasOfCar(const stCar *) {}

// ---- services the computer drivers call ----

int32_t g_lPendingAudibleRemovals;
void fn_vRemoveAudibleCar(stCompetitor *) { ++g_lPendingAudibleRemovals; }
uint8_t g_bClassificationRefresh;

// ---- event actions, game phases, animation positions ----

int32_t g_lView0Competitor = -1;

bool fn_bIsCarAudible(const void *p_vSubject) {
  for (int32_t i = 0; i < g_lNbCompetitors && i < 5; ++i)
    if (g_a_stCompetitor[i].p_stCar != nullptr && &g_a_stCompetitor[i].p_stCar->stMeca_ == p_vSubject) return true;
  return false;
}
uint8_t g_ucView0EnvDisplay = 0;
int32_t g_lCurrentViewType = 0;
int32_t g_a_lPendingActionCalls[C_lNbPendingActions];

namespace {
stEventAction *fn_p_stRecord(ePendingAction eKind, stEventAction *p_stNode) {
  ++g_a_lPendingActionCalls[eKind];
  return p_stNode ? p_stNode->p_stNext : nullptr;
}
} // namespace

stEventAction *fn_p_stActionCameraFinish(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingCameraFinish, p_stNode);
}
stEventAction *fn_p_stActionCameraFree(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingCameraFree, p_stNode);
}
stEventAction *fn_p_stActionCameraCeiling(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingCameraCeiling, p_stNode);
}
stEventAction *fn_p_stActionCameraView(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingCameraView, p_stNode);
}

// ---- views and cameras ----

int32_t g_a_lViewCar[2] = {0, 1};
namespace {
int32_t g_a_lViewType[2] = {3, 3};
int32_t g_lCameraSet = 3;
} // namespace

void fn_vAssignPlayerViews() {
  if (g_lNbRaceHumans > 2 || g_lNbHumans > 2) fn_vFatalError("CONC", "VIEWS");
  g_a_lViewCar[0] = 0;
  g_a_lViewCar[1] = g_bSplitScreen ? 1 : 0;
}
void fn_vFollowCar(int32_t lCar, int32_t lView, uint8_t) {
  if (lView < 0 || lView > 1 || lCar < 0 || lCar >= g_lNbCompetitors) return;
  g_a_lViewCar[lView] = lCar;
}
int32_t fn_lViewType(int32_t lView) { return lView >= 0 && lView < 2 ? g_a_lViewType[lView] : 0; }
void fn_vSetViewType(int32_t lView, int32_t lType) {
  if (lView >= 0 && lView < 2) g_a_lViewType[lView] = lType;
}
void fn_vUpdateViewCamera(int32_t) {}
void fn_vSkipBufferSwaps(int32_t) {}
int32_t fn_lCurrentCameraSet() { return g_lCameraSet; }
int32_t fn_lRequestCameraSet(int32_t lSet) {
  g_lCameraSet = lSet;
  return 1;
}

// ---- computer drivers, menus ----

void fn_vPrepareComputerDriversStart() {}
