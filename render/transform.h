// Camera transform, frustum test and the vertex kernels: an object's vertices into
// camera space, projected with the current viewport's tables, with a clip code each.
// The results stay in the work arrays until the next object is transformed.
#pragma once
#include <cstdint>

#include "core/maths.h"

constexpr int32_t C_lNbWorkVertices = 10000;
// One call handles at most this many vertices.
constexpr int32_t C_lNbMaxTransformVertices = 9999;

// Clip-code digits.
constexpr uint32_t C_ulClipFar = 0x100000;
constexpr uint32_t C_ulClipNear = 0x010000;
constexpr uint32_t C_ulClipBottom = 0x001000;
constexpr uint32_t C_ulClipTop = 0x000100;
constexpr uint32_t C_ulClipRight = 0x000010;
constexpr uint32_t C_ulClipLeft = 0x000001;
constexpr uint32_t C_ulClipVisible = 0x111111;

// Flags of fn_vTransformObject.
constexpr int32_t C_lTransformCamera = 1;
constexpr int32_t C_lTransformProject = 2;
constexpr int32_t C_lTransformClip = 4;
constexpr int32_t C_lTransformAll = 7;
// Profiler entry of the whole transform.
constexpr long C_lTransformProfileSlot = 17;

extern int32_t g_a_lVertexCamX[C_lNbWorkVertices];
extern int32_t g_a_lVertexCamY[C_lNbWorkVertices];
extern int32_t g_a_lVertexCamZ[C_lNbWorkVertices];
extern float g_a_fVertexScreenX[C_lNbWorkVertices];
extern float g_a_fVertexScreenY[C_lNbWorkVertices];
extern float g_a_fVertexOow[C_lNbWorkVertices];
extern uint32_t g_a_ulVertexClipCode[C_lNbWorkVertices];

extern stVector g_stCameraTranslation;
// The translation pre-multiplied by 65536, as the transform kernel adds it.
extern int64_t g_a_llCameraTranslation[3];
// Side planes of the current view (unit normals pointing out), set by the cameras.
extern stVector g_a_stFrustumPlanes[4];

// The mirror's own projection (copied from viewport 4 by the mirror set-up).
extern float g_a_fMirrorTableX[1024];
extern float g_a_fMirrorTableY[1024];
extern float g_a_fMirrorTableDepth[1024];
extern double g_dMirrorCentreX;
extern double g_dMirrorCentreY;

void fn_vComputeObjectToCamera(const stMatrix *p_stObjectMatrix, const stVector *p_stObjectPosition,
                               const stTransform *p_stCamera, stTransform *p_stOut);
void fn_vTransformObject(int32_t lCount, const stVector *a_stVertices, stTransform stTransform, int32_t lFlags);
void fn_vTransformMirrorObject(int32_t lCount, const stVector *a_stVertices, stTransform stTransform);
void fn_vWorldToCamera(const stVector *p_stOrigin, const stMatrix *p_stMatrix, const stVector *p_stPoint,
                       stVector *p_stOut);
int32_t fn_lSphereInFrustum(stVector stCentreOffset, tdrReal rRadius, const stTransform *p_stCamera, int32_t lFlags);

// The kernels.
void fn_vPrepareCameraTranslation();
void fn_vTransformVertices(int32_t lCount, const stVector *a_stVertices, const stMatrix *p_stMatrix);
void fn_vProjectVertices(int32_t lCount);
void fn_vProjectMirrorVertices(int32_t lCount);
void fn_vComputeClipCodes(int32_t lCount);
void fn_vPlaneDistances(int32_t lCount, const stVector *a_stVertices, const stVector *p_stNormal, tdrReal rOffset,
                        int32_t *a_lOut);
void fn_vPlaneDistancesEven(int32_t lCount, const stVector *a_stVertices, const stVector *p_stNormal, tdrReal rOffset,
                            int32_t *a_lOut);
// Rounded 16.16 dot product through the kernels' arithmetic.
tdrReal fn_rKernelDot(const stVector *p_stA, const stVector *p_stB);
