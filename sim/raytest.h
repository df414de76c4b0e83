// Ray tests and surface height: whether a point stands on or against one face
// and how deep. Ground faces are probed vertically (with road bumps and bump
// patches), other faces along their normal.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "sim/object3d.h"

// Lower probe bound (about 2.2888).
constexpr tdrReal C_rProbeBelow = 150000;
constexpr int32_t C_lBumpFactorLight = 3932;
constexpr int32_t C_lBumpFactorStrong = 8519;

int32_t fn_bRayHitsTriangle(const stVector *p_stPoint, tdrReal rDepth, const stTriangle *p_stFace,
                            const stVector *a_stVertices);
int32_t fn_bRayHitsQuad(const stVector *p_stPoint, tdrReal rDepth, const stQuadrilatere *p_stFace,
                        const stVector *a_stVertices);
tdrReal fn_lRoadBumpHeight(const stVector *p_stPoint);
bool fn_bFaceHasBumpPatch(const stQuadrilatere *p_stFace);
tdrReal fn_lBumpPatchHeight(const stVector *a_stVertices, const stQuadrilatere *p_stFace, tdrReal rX, tdrReal rY);
int32_t fn_lQuadDistanceAlongNormal(const stVector *p_stPoint, tdrReal rDepth, const stQuadrilatere *p_stFace,
                                    const stVector *a_stVertices);
int32_t fn_lTriangleDistanceAlongNormal(const stVector *p_stPoint, tdrReal rDepth, const stTriangle *p_stFace,
                                        const stVector *a_stVertices);
