// Circuit preparation, second step: the ideal line smoothed with cubic Bezier curves at
// its bends, the two edges of the trajectory ribbon 2.0 m either side of it on every
// cross-section of the road, and the ribbon's intensities from a logged lap (bright where
// the car slows, dim where it speeds up, one side brighter where the pit lane branches).
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "race/ideal_files.h"

constexpr int32_t C_lNumberOfEdgePoints = 2500;

extern stVector g_a_stBezierPoints[C_lNumberOfIdealTrackPoints];
extern int32_t g_lNbBezierPoints;
extern stVector g_a_stLeftEdge[C_lNumberOfEdgePoints];
extern stVector g_a_stRightEdge[C_lNumberOfEdgePoints];
extern int32_t g_lNbEdgePoints;
extern uint8_t g_a_ucLeftIntensity[C_lNumberOfEdgePoints];
extern uint8_t g_a_ucRightIntensity[C_lNumberOfEdgePoints];
extern uint8_t g_a_ucLeftIntensitySmooth[C_lNumberOfEdgePoints];
extern uint8_t g_a_ucRightIntensitySmooth[C_lNumberOfEdgePoints];
// Entry i + 1: the logged speed (16.16 m/s) at edge point i; entry 0 that of the last one.
extern int32_t g_a_lEdgeSpeed[C_lNumberOfEdgePoints + 1];

extern const float g_fIntensityLow;
extern const float g_fIntensityMid;
extern const float g_fIntensityHigh;
extern const int32_t g_lIntensitySmoothing;

// 0, or -1 when the ribbon cannot be built (edges and intensities are filled on 0).
int32_t fn_vDefineIdealTrack(const char *szCircuit, int32_t lSmooth);
// Appends the curve from P0 (leaving toward P1) to P3 (arriving from P2), P3 left out.
int32_t fn_lCreateBezierPoints(const stVector *p_stP0, const stVector *p_stP1, const stVector *p_stP2,
                               const stVector *p_stP3);
int32_t fn_lBezierSmoothIdealTrack(int32_t lNb);
// The segment [A, B] of the ideal line at point k that the plane (P, N) cuts.
void fn_vDefineCloserTangent(const stVector *p_stP, const stVector *p_stN, int32_t k, int32_t lNb, stVector *p_stA,
                             stVector *p_stB);
void fn_vSmoothIdealTrackEdges();

// Intensities.
int32_t fn_lLogSpeedAt(const stVector *p_stP);
void fn_vComputeEdgeSpeeds();
void fn_vIntensitiesFromSpeeds();
int32_t fn_lNearestLeftEdgePoint(const stVector *p_stP);
void fn_vShadePitBranches();
void fn_vSmoothIntensities();
void fn_vCopySmoothedIntensities();
