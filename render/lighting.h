// Lighting: the draw-time vertex intensities (baked bytes, a constant level, or sun and
// ambient per vertex), the circuit's lights in camera space, the nine attenuation
// routines, and the baking of the ground objects' intensity bytes with its text cache.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/maths.h"

struct stObjet;
struct stLight;
struct stSecteur;

constexpr int32_t C_lNbVertexIntensities = 10001;
constexpr int32_t C_lLightBatch = 520;
constexpr int32_t C_lMaxIntensity = 1023;
// Object kinds that change the lighting.
constexpr uint8_t C_ucObjectDiffuseLit = 1;
constexpr uint8_t C_ucObjectMayBeConstant = 2;
constexpr uint8_t C_ucObjectNotLit = 5;
// Points of the ground objects sharing one position, beyond which the weld gives up.
constexpr int32_t C_lWeldMaxPoints = 30;

extern int32_t g_a_lVertexIntensity[C_lNbVertexIntensities];
extern int32_t g_lAmbientIntensity;
extern stVector g_stSunDirection;
extern int32_t g_lShadowIntensity;
extern int32_t g_lLitIntensity;
extern int32_t g_lConstantIntensity;

// Draw time.
void fn_vComputeObjectIntensities(const stObjet *p_stObject, const stTransform *p_stCamera);
void fn_vLightObjectVertices(const stObjet *p_stObject, int32_t *a_lOut, const stTransform *p_stCamera);
void fn_vSetConstantIntensities(const stObjet *p_stObject, int32_t *a_lOut);
// Stores the ambient term and the sun direction (normalised).
void fn_vSetSunAndAmbient(int32_t lAmbient, const stVector *p_stSun);

// Lights.
void fn_vTransformLightsToCamera(const stTransform *p_stCamera, const stSecteur *p_stCurrentSector);
void fn_vTransformLightListToCamera(const stTransform *p_stCamera, stLight *a_stLights, int32_t lCount);
void fn_vSetupLight(stLight *p_stLight);
void fn_vPrecomputeLightTerms(stLight *p_stLight);
void fn_vResetLightFrames(stLight *a_stLights, int32_t lCount);
// Adds every light's contribution at a vertex into the accumulator (lights without a
// routine are skipped).
void fn_vApplyLightList(const stLight *a_stLights, int32_t lCount, const stVector *p_stVertex, int32_t *p_lAccumulator);

int32_t fn_lAttenuateTube0(const stLight *p_stLight, const stVector *p_stVertex);
int32_t fn_lAttenuateTube1(const stLight *p_stLight, const stVector *p_stVertex);
int32_t fn_lAttenuateTube2(const stLight *p_stLight, const stVector *p_stVertex);
int32_t fn_lAttenuatePoint0(const stLight *p_stLight, const stVector *p_stVertex);
int32_t fn_lAttenuatePoint1(const stLight *p_stLight, const stVector *p_stVertex);
int32_t fn_lAttenuatePoint2(const stLight *p_stLight, const stVector *p_stVertex);
int32_t fn_lAttenuateSpot0(const stLight *p_stLight, const stVector *p_stVertex);
int32_t fn_lAttenuateSpot1(const stLight *p_stLight, const stVector *p_stVertex);
int32_t fn_lAttenuateSpot2(const stLight *p_stLight, const stVector *p_stVertex);

// Baking.
void fn_vLoadOrComputeShadows(const char *szFileName);
void fn_vComputeShadows(stSecteur *a_stSectors, int32_t lCount, const stVector *p_stSunDirection);
void fn_vWeldVertexIntensities(stSecteur *a_stSectors, int32_t lCount);
void fn_vSaveShadows(const char *szPath, const stSecteur *a_stSectors, int32_t lCount);
bool fn_vReadShadows(FILE *p_xFile);
bool fn_bRayHitsQuadrilaterals(const stVector *p_stPoint, const stVector *p_stDirection, const stObjet *p_stObject);
bool fn_bRayHitsTriangles(const stVector *p_stPoint, const stVector *p_stDirection, const stObjet *p_stObject);
