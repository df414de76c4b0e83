// The car-parameter log: once a frame during one lap, the position, speed, gear and
// engine speed of the car that view 0 follows, as text beside the circuit (".SPE"); and
// its reader, which gives the positions and speeds back to the ribbon's intensities.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "race/ideal_files.h"

constexpr int32_t C_lNumberOfSpeedLogSamples = 2500;

// 0 off, 1 waiting for the lap event, 2 writing, 3 finished.
constexpr int32_t C_lSpeedLogOff = 0, C_lSpeedLogWaiting = 1, C_lSpeedLogWriting = 2, C_lSpeedLogFinished = 3;
extern int32_t g_lSpeedLogState;
extern int32_t g_lNbSpeedLogLines;
extern char g_szSpeedLogPath[C_ulIdealPathSize];

extern stVector g_a_stSpeedLogPositions[C_lNumberOfSpeedLogSamples];
extern int32_t g_a_lSpeedLogSpeeds[C_lNumberOfSpeedLogSamples];
extern int32_t g_lNbSpeedLogSamples;

// The state before the toggle.
int32_t fn_lToggleSpeedLog();
void fn_vOpenSpeedLog(const char *szCircuit);
void fn_vSpeedLogLapEvent(int32_t lCompetitor);
void fn_vSpeedLogFrame();
// 0, or -1 when the file does not open. At most lCapacity samples are kept.
int32_t fn_lReadSpeedLog(const char *szCircuit, stVector *a_stPositions, int32_t *a_lSpeeds, int32_t *p_lCount,
                         int32_t lCapacity = C_lNumberOfSpeedLogSamples);
// The competitor whose car is logged: the one view 0 follows.
int32_t fn_lSpeedLogCompetitor();
