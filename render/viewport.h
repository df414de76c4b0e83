// Viewports and the projection: the seven screen rectangles with their perspective
// tables, the field of view, the near distance and the projection state of the current
// viewport that the vertex kernels and polygon drawers read; the clamp tables and the
// screen-space fan of the sky; the reciprocal table of the blitters; the viewport editor.
#pragma once
#include <cstdint>

#include "core/maths.h"

constexpr int32_t C_lNbViewports = 7;
constexpr int32_t C_lProjectionTableSize = 1024;
constexpr int32_t C_lNbReciprocals = 10000;
// The tables' entries carry this added to their bit patterns (147 on the exponent).
constexpr uint32_t C_ulProjectionTableBias = 0x49800000;
constexpr int32_t C_lDefaultFieldOfView = 110000;

struct stViewport {
  int32_t lClipLeft, lClipTop, lClipRight, lClipBottom;
  int32_t lProjLeft, lProjTop, lProjRight, lProjBottom;
  float *p_fTableX;
  float *p_fTableY;
  float *p_fTableDepth;
};
extern stViewport g_a_stViewports[C_lNbViewports];

// The clipping rectangle of the current viewport as floats.
struct stScreenWindow {
  float fLeft, fRight, fTop, fBottom;
};

extern int32_t g_lCurrentViewport;
// The id of the current viewport, also while it is marked stale (id + 8); 0 when none.
int32_t fn_lCurrentViewportId();
extern int32_t g_lFieldOfView;
extern int32_t g_lNearDistance;
extern int32_t g_lProjectionScaleX;
extern int32_t g_lProjectionScaleY;
extern float g_fScaleXPixels;
extern float g_fScaleYPixels;
extern double g_dNearScaleX;
extern double g_dNearScaleY;
extern double g_dCentreX;
extern double g_dCentreY;
extern float g_fSnapBias;
extern uint8_t g_ucSubPixelSnap;
extern int32_t g_lWindowLeft, g_lWindowRight, g_lWindowTop, g_lWindowBottom;
extern int32_t g_lSkyWindowTop, g_lSkyWindowBottom;
extern stScreenWindow g_stScreenWindow;
extern int32_t g_a_lProjectionRect[4];
extern uint32_t g_ulHalfViewSize;
extern float g_a_fProjectionTableX[C_lProjectionTableSize];
extern float g_a_fProjectionTableY[C_lProjectionTableSize];
extern float g_a_fProjectionTableDepth[C_lProjectionTableSize];
extern int32_t g_lCarLodDistance[3];

// Screen mapping: a coordinate 0..1023 clamped into the clipping rectangle. The float
// copies are reached through the pointers, which have ten entries in front of them.
extern int32_t g_a_lScreenClampX[C_lProjectionTableSize];
extern int32_t g_a_lScreenClampY[C_lProjectionTableSize];
extern float *g_p_fScreenClampX;
extern float *g_p_fScreenClampY;
extern int32_t g_lScreenMargin;
extern int32_t g_lScreenMarginY;
extern int32_t g_lViewOffsetX, g_lViewOffsetY;
extern uint8_t g_bSkyFadePositive;
extern int32_t g_a_lReciprocal[C_lNbReciprocals];

// A vertex of the screen-space fan (44 bytes as the sky lays it out; the fan reads x, y,
// s, t, the light word and z).
struct stScreenFanVertex {
  int32_t lX, lY;
  int32_t lS, lT;
  int32_t a_lSky[3];
  int32_t lLight; // bits 7..14: light level + 192
  int32_t lZ;     // 16.16
  int32_t a_lSkyTail[2];
};
static_assert(sizeof(stScreenFanVertex) == 44);

// Where every viewport table is allocated, whatever block is selected (the game's static block
// 0, set by the one-time initialisation); null: the dynamic mode.
struct stMemoryBlock;
extern stMemoryBlock *g_p_stViewportBlock;

void fn_vCreateViewport(int32_t lId, const int32_t a_lClip[4], const int32_t a_lProj[4], int32_t bAllocate);
void fn_vInitViewports(int32_t lWidth, int32_t lHeight);
void fn_vResetViewports(int32_t lWidth, int32_t lHeight);
void fn_vSetViewportClipping(int32_t lId, int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom);
void fn_vSetViewportProjection(int32_t lId, int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom);
void fn_vSetFieldOfView(int32_t lFov, int32_t lId);
int32_t fn_lGetFieldOfView();
void fn_vSetNearDistance(int32_t lNear, int32_t lId);
void fn_vComputeProjectionScale(const stViewport *p_stViewport);
void fn_vBuildProjectionTables(int32_t lScaleX, int32_t lScaleY, stViewport *p_stViewport);
void fn_vSelectViewport(int32_t lId);
void fn_vComputeViewportCentre();
void fn_vViewportEditor();
void fn_vComputeScreenScaleTables();
void fn_vDrawScreenFan(int32_t lCount, const stScreenFanVertex *a_stVertices);
void fn_vInitReciprocalTable();

// The editor's state, for the tests: the edited viewport, the mode (0 clipping,
// 1 projection) and the four values.
struct stViewportEditor {
  int32_t lViewport;
  int32_t lMode;
  int32_t a_lValues[4];
};
extern stViewportEditor g_stViewportEditor;
