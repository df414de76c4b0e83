// Polygon drawing: face drawers that turn an object's transformed faces into polygons,
// the near-plane and screen-window clips, and the polygon-draw callbacks that set the
// board's colour state and draw each polygon as a fan of triangles.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stObjet;
struct stDescText;

// Shading keywords (bits 4-6 of the shading flags).
constexpr uint8_t C_ucShadeFlat = 16;
constexpr uint8_t C_ucShadeGouraud = 32;
constexpr uint8_t C_ucShadeTexture = 64;
constexpr uint8_t C_ucShadeTexGouraud = 96;
constexpr uint8_t C_ucShadeMask = 0x70;
// Second flag byte: two-sided face. Third flag byte: the face exists.
constexpr uint8_t C_ucFaceTwoSided = 0x04;
constexpr uint8_t C_ucFaceExists = 0x01;

constexpr int32_t C_lNbPolygonVertices = 9; // a quadrilateral after every clip
constexpr int32_t C_lNbClipScratch = 32;
constexpr int32_t C_lNbIntensities = 1024;

// A polygon vertex while a face is built and clipped. It becomes the board's vertex only
// at the draw call.
struct stPolyVertex {
  float x, y;                  // screen position, snapped
  int32_t lCamX, lCamY, lCamZ; // camera space (near-plane clip only)
  float oow;                   // near distance / depth
  float sow, tow;              // s and t times oow (plain s and t before the near-plane clip)
  int32_t lIntensity;          // index into the intensity table
  float fGrey, fAlpha;         // filled by the callbacks
  uint32_t ulDesign;           // first vertex: the face's colour or texture index
};

typedef int32_t (*tdpfnDrawPolygon)(stPolyVertex *a_stVertices, int32_t lCount, uint8_t ucFlags);
extern tdpfnDrawPolygon g_p_fn_lDrawPolygon;
extern uint8_t g_ucClipPolygon;
extern int32_t g_lNbNearClippedVertices;
extern float g_fPolygonAlpha;
extern float g_fPolygonGreyLevel;
extern uint32_t g_ulConstantColour;

struct stIntensityEntry {
  float fGrey;
  float fAlpha;
};
extern stIntensityEntry g_a_stIntensityClear[C_lNbIntensities];
extern stIntensityEntry g_a_stIntensityOvercast[C_lNbIntensities];
extern stIntensityEntry g_a_stIntensityTable[C_lNbIntensities];
extern stPolyVertex g_a_stClipScratch[C_lNbClipScratch];

void fn_vBuildIntensityTables();
// The table entry of an intensity index, clamped to the table.
const stIntensityEntry &fn_stIntensityEntry(int32_t lIndex);

// Face drawers; p_stCamera's position is the only part read.
void fn_vDrawObjectQuads(const stObjet *p_stObject, const int32_t *a_lIntensity, const stTransform *p_stCamera);
void fn_vDrawObjectTriangles(const stObjet *p_stObject, const int32_t *a_lIntensity, const stTransform *p_stCamera);
void fn_vDrawObjectQuadsAlt(const stObjet *p_stObject, const int32_t *a_lIntensity, const stTransform *p_stCamera);
void fn_vDrawPlacedQuads(const stObjet *p_stObject, const stDescText *p_stAppearance, const int32_t *a_lIntensity,
                         const stTransform *p_stCamera);
void fn_vDrawPlacedTriangles(const stObjet *p_stObject, const stDescText *p_stAppearance, const int32_t *a_lIntensity,
                             const stTransform *p_stCamera);

// Clips.
stPolyVertex *fn_lClipPolygonNearPlane(int32_t lCount, const stPolyVertex *a_stIn, stPolyVertex *a_stOut);
int32_t fn_lClipPolygonToWindow(stPolyVertex *a_stVertices, int32_t lCount);
// Screen area of (P0, P1, P2) in floats; a face is culled when it carries a minus sign.
float fn_fScreenArea(const stPolyVertex *p0, const stPolyVertex *p1, const stPolyVertex *p2);

// Callbacks.
int32_t fn_lDrawPolygon(stPolyVertex *a_stVertices, int32_t lCount, uint8_t ucFlags);
int32_t fn_lDrawDarkenPolygon(stPolyVertex *a_stVertices, int32_t lCount, uint8_t ucFlags);
int32_t fn_lDrawGreyAlphaPolygon(stPolyVertex *a_stVertices, int32_t lCount, uint8_t ucFlags);
int32_t fn_lDrawConstantAlphaPolygon(stPolyVertex *a_stVertices, int32_t lCount, uint8_t ucFlags);
int32_t fn_lDrawFaceAlphaPolygon(stPolyVertex *a_stVertices, int32_t lCount, uint8_t ucFlags);
// Switches face drawing off (returns 0: it has the callbacks' form).
int32_t fn_vDrawNothing(stPolyVertex *a_stVertices, int32_t lCount, uint8_t ucFlags);
