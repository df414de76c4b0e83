// Circuit preparation, last step, and the trajectory display: the ribbon cut into one
// object per circuit sector (each quadrilateral goes to the sector whose road face lies
// nearest its centre), the display flag with its Ctrl+I toggle, and the drawing of the
// objects of the sectors a view can see.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "sim/object3d.h"

struct stSecteur;

constexpr int32_t C_lMaxVertexBySector = 150;
constexpr int32_t C_lMaxQuadrilateralBySector = 80;
constexpr uint8_t C_ucScanI = 0x17, C_ucScanLeftCtrl = 0x1D, C_ucScanRightCtrl = 0x9D;

extern stFaceTexture g_stIdealTrackTexture;
extern int32_t g_bIdealTrackDisplay;

void fn_vDefineIdealTrackObjectBySector(const char *szCircuit);
// Vertex index, or -1 when the object is full.
int32_t fn_vInsertVertex(stObjet *p_stObject, const stVector *p_stPoint, uint8_t ucIntensity, int32_t lCapacity);
// 0, or -1 when the object is full.
int32_t fn_lInsertQuad(stObjet *p_stObject, const int16_t a_wVertex[4], stFaceTexture *p_stTexture, int32_t lCapacity);
void fn_vAllocIdealTrack(int32_t lSector);
void fn_vFreeIdealTrackObjects();
int32_t fn_lSectorOfQuad(const stVector *p_stA, const stVector *p_stB, const stVector *p_stC, const stVector *p_stD);
int32_t fn_lNearestRouteSector(const stVector *p_stP);
int32_t fn_lNearestFaceDistance(const stObjet *p_stRoute, const stVector *p_stP);
void fn_vFinishIdealTrackObject(stObjet *p_stObject);
void fn_vFinishIdealTrackObjects();
int32_t fn_lCountIdealTrackObjects();

void fn_vSetIdealTrackDisplay(int32_t lFlag);
// Flips the display on Ctrl+I (after I is released); returns the display flag.
int32_t fn_bToggleIdealTrackDisplay();
// The objects of the sector's visible sectors, then its own, culled by their spheres.
void fn_vDrawIdealTrackObjects(stSecteur *p_stSector, const stTransform *p_stCamera);
