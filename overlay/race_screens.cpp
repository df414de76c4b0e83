// Race screens: binding, reset, the per-frame update and the shared timing helpers.
#include "overlay/race_screens.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/shell_util.h"
#include "overlay/cockpit_screen.h"
#include "overlay/ending_screen.h"
#include "overlay/foca_queue.h"
#include "overlay/foca_screens.h"
#include "overlay/font.h"
#include "overlay/hud_elements.h"
#include "overlay/hud_fade.h"
#include "overlay/pit_menu.h"
#include "overlay/start_sequence.h"
#include "race/camera.h"
#include "race/classification.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "sim/damage_services.h"

// Binds, resets and updates the screens shown during a race. Each frame, for each view, the update
// compares the followed car with the remembered one, queues panels when it has changed, then shows
// the next panel, the lap panel and the instruments. Binding must come before the first update. A
// reset sets the remembered cars to -1, so the first frame adopts a car without queuing panels.
// The chronos and blink clocks advance by g_lDeltaTime.
int32_t g_a_lWatchedCompetitor[2] = {-1, -1};
int32_t g_lCockpitViewSeen;
int32_t g_lWatchedCarSettled = 1;
int32_t g_a_lSpeedFactor[2] = {C_lSpeedFactorKmh, C_lSpeedFactorKmh};
stHudBlinkClock g_stSlowBlink;
stHudBlinkClock g_stFastBlink;

int32_t HAB_fn_lCurrentViewType() { return g_lViewType; }

int32_t HAB_fn_lNbRaceCompetitors() {
  const int32_t n = g_lNbRaceHumans + g_lNbRaceComputers;
  // Kept within 0..C_lNbClassEntries whatever the two counts add up to.
  return n < 0 ? 0 : (n > C_lNbClassEntries ? C_lNbClassEntries : n);
}

void HAB_fn_vInitRaceScreens() {
  HAB_fn_vBindCockpitScreen();
  HAB_fn_vBindFocaScreens();
  HAB_fn_vBindEndingScreen();
  HAB_fn_vBindPitMenu();
  HAB_fn_vBindStartUpScreen();
  // The reset comes after all the binding; it can be run again alone, without new lookups.
  HAB_fn_vResetRaceScreens();
}

void HAB_fn_vResetWatchedCompetitors() { g_a_lWatchedCompetitor[0] = g_a_lWatchedCompetitor[1] = -1; }

void HAB_fn_vResetRaceScreens() {
  HAB_fn_vResetWatchedCompetitors();
  HAB_fn_vResetFades();
  HAB_fn_vResetPanelQueues();
  fn_vInitClassification();
  fn_vResetSplitRecords();
  HAB_fn_vResetStartSequence();
  HAB_fn_vResetEndingPages();
  HAB_fn_vResetEndingCameras();
  HAB_fn_vResetPitMenus();
  g_lCockpitViewSeen = 0;
  HAB_fn_vResetPitStopChronos();
  HAB_fn_vResetCarParamPanels();
  HAB_fn_vResetRaceModePanels();
}

void HAB_fn_vRaceScreensFrameHook() {}

void HAB_fn_vUpdateRaceScreens(int32_t lViewCount) {
  // The arrays indexed by view have two entries.
  if (lViewCount > 2) lViewCount = 2;
  const bool bCockpit = HAB_fn_lCurrentViewType() == C_lViewTypeCockpit;
  for (int32_t v = 0; v < lViewCount; ++v) {
    const int32_t lFollowed = fn_lViewFollowedCar(v);
    if (g_a_lWatchedCompetitor[v] == -1) {
      g_a_lWatchedCompetitor[v] = lFollowed;
    } else if (lFollowed != g_a_lWatchedCompetitor[v]) {
      HAB_fn_vQueueWatchedCarPanels(lFollowed, v);
      // Holds back the cockpit instruments for the rest of this frame; the flag is set to 1 again
      // at the end of the update.
      g_lWatchedCarSettled = 0;
      g_a_lWatchedCompetitor[v] = lFollowed;
    }
    HAB_fn_vQueueRaceLeaderPanels(v);
    HAB_fn_vRaceScreensFrameHook();
    HAB_fn_lShowNextFocaPanel(v);
    HAB_fn_vDrawLapPanel(lFollowed, v);
    if (bCockpit) {
      // g_lCockpitViewSeen is updated after the loop, so the first frame in the cockpit view draws
      // no instruments.
      if (g_lCockpitViewSeen == 1 && g_lWatchedCarSettled == 1) HAB_fn_vDrawCockpitInstruments(lFollowed, v);
    } else {
      HAB_fn_vDrawInstrumentPanel(lFollowed, v);
    }
  }
  g_lCockpitViewSeen = bCockpit ? 1 : 0;
  g_lWatchedCarSettled = 1;
}

void HAB_fn_vSetSpeedUnit(int32_t lMetric, int32_t lViewport) {
  if (lViewport < 0 || lViewport > 1) return;
  // The factor and the unit number passed on must agree: 3.6 with unit 1, 2.25 with unit 2.
  g_a_lSpeedFactor[lViewport] = lMetric ? C_lSpeedFactorKmh : C_lSpeedFactorMph;
  HAB_fn_vSetInstrumentUnits(lMetric ? 1 : 2, lViewport);
  HAB_fn_vSetSpeedUnitTexts(lMetric ? 1 : 2, lViewport);
}

// ---- chronos ----

void HAB_fn_vStartChrono(stHudChrono *p_stChrono, int32_t lLimit) {
  p_stChrono->lElapsed = 0;
  p_stChrono->lRunning = 1;
  p_stChrono->lLimit = lLimit;
}

int32_t HAB_fn_lAdvanceChrono(stHudChrono *p_stChrono) {
  // The limit is tested before the step is added, so the time can pass it by one frame. With a
  // limit of 65536, 65000 + 1092 gives 66092 and still returns 0; the next call stops the chrono
  // and returns -1.
  if (p_stChrono->lRunning && p_stChrono->lElapsed < p_stChrono->lLimit) {
    p_stChrono->lElapsed += g_lDeltaTime;
    return 0;
  }
  p_stChrono->lRunning = 0;
  return -1;
}

void HAB_fn_vStopChrono(stHudChrono *p_stChrono) { p_stChrono->lRunning = 0; }

int32_t HAB_fn_bIsChronoStopped(const stHudChrono *p_stChrono) { return p_stChrono->lRunning ? 0 : 1; }

// ---- blink clocks ----

void HAB_fn_vInitBlinkClock(stHudBlinkClock *p_stClock, int32_t lOnTime, int32_t lOffTime) {
  p_stClock->lPhase = 1;
  p_stClock->lClock = 0;
  p_stClock->lOnTime = lOnTime;
  p_stClock->lOffTime = lOffTime;
}

void HAB_fn_vInitBlinkClocks() {
  // In 16.16 seconds the slow clock spends 0.5 in each phase and the fast one 0.125.
  HAB_fn_vInitBlinkClock(&g_stSlowBlink, 32768, 32768);
  HAB_fn_vInitBlinkClock(&g_stFastBlink, 8192, 8192);
}

void HAB_fn_vUpdateBlinkClocks() {
  for (stHudBlinkClock *p_st : {&g_stSlowBlink, &g_stFastBlink}) {
    // The clock restarts from 0 at a change of phase and drops any excess, so one call changes the
    // phase at most once, even after a long frame.
    p_st->lClock += g_lDeltaTime;
    if (p_st->lPhase == 1) {
      if (p_st->lClock >= p_st->lOnTime) p_st->lPhase = 0, p_st->lClock = 0;
    } else if (p_st->lClock >= p_st->lOffTime) {
      p_st->lPhase = 1;
      p_st->lClock = 0;
    }
  }
}

// ---- texts ----

void HAB_fn_vSetText(int32_t lText, int32_t lViewport, const char *szFormat, ...) {
  char *sz = HAB_fn_szGetTextBuffer(lText, lViewport);
  va_list xArgs;
  va_start(xArgs, szFormat);
  std::vsnprintf(sz, C_lHudTextSize, szFormat, xArgs);
  va_end(xArgs);
}

void HAB_fn_vSetTextString(int32_t lText, int32_t lViewport, const char *szText) {
  char *sz = HAB_fn_szGetTextBuffer(lText, lViewport);
  // At most C_lHudTextSize - 1 characters are taken, leaving room for the final zero. The memmove
  // also allows szText to lie inside the element's own buffer.
  const size_t ulLen = strnlen(szText, C_lHudTextSize - 1);
  std::memmove(sz, szText, ulLen);
  sz[ulLen] = '\0';
}
