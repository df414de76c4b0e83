// Race screens: the parts of the HUD that show what the race is doing (cockpit
// instruments and lap panels, TV timing panels, ending screen, pit menu, start
// sequence). Their elements are bound by name once the HUD file is laid out; their state
// is reset at every launch; one update a frame per human view fills and draws them.
// Also the timing helpers they share: count-up chronos and two blink clocks.
#pragma once
#include <cstdint>

// A count-up chrono (16.16 seconds) stepped by the frame time.
struct stHudChrono {
  int32_t lRunning;
  int32_t lElapsed;
  int32_t lLimit;
};

// A clock alternating between on (phase 1) and off (phase 0).
struct stHudBlinkClock {
  int32_t lPhase;
  int32_t lClock;
  int32_t lOnTime;
  int32_t lOffTime;
};

extern int32_t g_a_lWatchedCompetitor[2];
extern int32_t g_lCockpitViewSeen;
extern int32_t g_lWatchedCarSettled;
extern int32_t g_a_lSpeedFactor[2];
extern stHudBlinkClock g_stSlowBlink;
extern stHudBlinkClock g_stFastBlink;

constexpr int32_t C_lSpeedFactorKmh = 235930; // 3.6
constexpr int32_t C_lSpeedFactorMph = 147457; // 2.25
constexpr int32_t C_lViewTypeCockpit = 3;

void HAB_fn_vInitRaceScreens();
void HAB_fn_vResetRaceScreens();
void HAB_fn_vResetWatchedCompetitors();
void HAB_fn_vUpdateRaceScreens(int32_t lViewCount);
void HAB_fn_vRaceScreensFrameHook();
void HAB_fn_vSetSpeedUnit(int32_t lMetric, int32_t lViewport);

void HAB_fn_vStartChrono(stHudChrono *p_stChrono, int32_t lLimit);
int32_t HAB_fn_lAdvanceChrono(stHudChrono *p_stChrono);
void HAB_fn_vStopChrono(stHudChrono *p_stChrono);
int32_t HAB_fn_bIsChronoStopped(const stHudChrono *p_stChrono);

void HAB_fn_vInitBlinkClock(stHudBlinkClock *p_stClock, int32_t lOnTime, int32_t lOffTime);
void HAB_fn_vInitBlinkClocks();
void HAB_fn_vUpdateBlinkClocks();

// Half-size debug text: overlay/print_at.h.
// Trace text: overlay/trace.h.

// Writes a text element of a viewport with a printf format, bounded by its buffer.
void HAB_fn_vSetText(int32_t lText, int32_t lViewport, const char *szFormat, ...);
// The text set to szText as it is: the same as HAB_fn_vSetText(lText, lViewport, "%s", szText).
void HAB_fn_vSetTextString(int32_t lText, int32_t lViewport, const char *szText);

// The view type of the camera the HUD runs under (3 cockpit).
int32_t HAB_fn_lCurrentViewType();
// Number of competitors of the race; the competitor's classification place (final place
// once finished).
int32_t HAB_fn_lNbRaceCompetitors();
