// Far distance and the view-distance control.
#include "render/view_distance.h"

#include "core/debugtools.h"
#include "core/timers.h"

int32_t g_lFarDistance = C_lFarDistanceMax;
int32_t g_bViewDistanceControl = 0;
int32_t g_lViewDistanceLastMeasure = 0;
int32_t g_lViewDistancePreviousTotal = 0;

void fn_vInitViewDistanceControl() {
  for (long lSlot = 0; lSlot <= 7; ++lSlot) {
    g_a_stProfileSlot[lSlot + 1].lTotal = 0;
    g_a_stProfileSlot[lSlot + 1].lStart = 0;
  }
}

void fn_vAdaptViewDistance() {
  if (!g_bViewDistanceControl) return;
  stProfileSlot &stSlot = g_a_stProfileSlot[C_lViewDrawProfileSlot + 1];
  const int64_t llMean = ((int64_t)stSlot.lTotal + g_lViewDistancePreviousTotal) / 2;
  int64_t llCost;
  if (g_p_fnProfilerStart == fn_vProfilerStartTsc) llCost = (llMean * g_lCyclesToSixtieths) >> 16;
  else llCost = llMean << 12;
  // 1.4/60 s and 1.5/60 s as 16.16 sixtieths.
  if (llCost * 10 < 98304 * 10 - 65536) {
    if (g_lFarDistance < C_lFarDistanceMax) g_lFarDistance += 2 * 65536;
  } else if (llCost > 98304) {
    if (g_lFarDistance > C_lFarDistanceMin) g_lFarDistance -= 8 * 65536;
  }
  g_lViewDistanceLastMeasure = (int32_t)(llCost > INT32_MAX ? INT32_MAX : llCost);
  g_lViewDistancePreviousTotal = stSlot.lTotal;
  stSlot.lTotal = 0;
}

int32_t fn_lToggleViewDistanceControl() {
  g_bViewDistanceControl = !g_bViewDistanceControl;
  if (!g_bViewDistanceControl) g_lFarDistance = C_lFarDistanceMax;
  return g_bViewDistanceControl;
}
