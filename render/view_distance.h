// Far distance and the view-distance control: a feedback loop that shortens the view
// when drawing the 3D views is slow and lengthens it again when it is fast.
#pragma once
#include <cstdint>

constexpr int32_t C_lFarDistanceMax = 1000 * 65536;
constexpr int32_t C_lFarDistanceMin = 200 * 65536;
// Profiling clock holding the drawing time of the 3D views of one frame.
constexpr long C_lViewDrawProfileSlot = 1;

extern int32_t g_lFarDistance;
extern int32_t g_bViewDistanceControl;
// The rest of the control's profiling slot: its last measure and the previous total.
extern int32_t g_lViewDistanceLastMeasure;
extern int32_t g_lViewDistancePreviousTotal;

void fn_vInitViewDistanceControl();
void fn_vAdaptViewDistance();
int32_t fn_lToggleViewDistanceControl();
