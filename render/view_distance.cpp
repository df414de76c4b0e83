// Far distance and the view-distance control.
#include "render/view_distance.h"

#include "core/shell.h"
#include "core/timers.h"

int32_t g_lFarDistance = C_lFarDistanceMax;
int32_t g_bViewDistanceControl = 0;
int32_t g_lViewDistanceLastMeasure = 0;
int32_t g_lViewDistancePreviousTotal = 0;

void fn_vInitViewDistanceControl() {
  for (long lSlot = 0; lSlot <= 7; ++lSlot) {
    g_a_stProfileClock[lSlot].ulAccumulated = 0;
    g_a_stProfileClock[lSlot].ulStart = 0;
  }
}

void fn_vAdaptViewDistance() {
  if (!g_bViewDistanceControl) return;
  // Profiling clock 1 holds the drawing time of the frame's 3D views (the race frame starts
  // and stops it around them); its last two words are the last measure and previous total.
  stProfileClock &stClock = g_a_stProfileClock[C_lViewDrawProfileSlot];
  const int64_t llMean = ((int64_t)(int32_t)stClock.ulAccumulated + g_lViewDistancePreviousTotal) / 2;
  int64_t llCost;
  if (g_bUseCycleCounter) llCost = (llMean * g_lCyclesToSixtieths) >> 16;
  else llCost = llMean << 12;
  // 1.4/60 s and 1.5/60 s as 16.16 sixtieths.
  if (llCost * 10 < 98304 * 10 - 65536) {
    if (g_lFarDistance < C_lFarDistanceMax) g_lFarDistance += 2 * 65536;
  } else if (llCost > 98304) {
    if (g_lFarDistance > C_lFarDistanceMin) g_lFarDistance -= 8 * 65536;
  }
  g_lViewDistanceLastMeasure = (int32_t)(llCost > INT32_MAX ? INT32_MAX : llCost);
  stClock.ulPublished = (uint32_t)g_lViewDistanceLastMeasure;
  g_lViewDistancePreviousTotal = (int32_t)stClock.ulAccumulated;
  stClock.ulSpare = stClock.ulAccumulated;
  stClock.ulAccumulated = 0;
}

int32_t fn_lToggleViewDistanceControl() {
  g_bViewDistanceControl = !g_bViewDistanceControl;
  if (!g_bViewDistanceControl) g_lFarDistance = C_lFarDistanceMax;
  return g_bViewDistanceControl;
}
