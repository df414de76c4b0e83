// Rear-view mirror: while a view is drawn, the faces of the objects and cars behind the
// camera are projected for the mirror and kept as finished polygons; at the end of the
// view the two mirror windows are cleared and the kept polygons drawn into them.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "render/polygon.h"
#include "render/viewport.h"

struct stObjet;
struct stDescText;

constexpr int32_t C_lNbVerticesToStore = 9000;
constexpr int32_t C_lMirrorViewport = 4;
// A polygon record always takes this many slots, so the window clip can grow it in place.
constexpr int32_t C_lMirrorRecordSlots = 9;
// Depth beyond which a face behind the camera is not kept (-100.0).
constexpr int32_t C_lMirrorFarBehind = -6553600;

// The store: polygon records (slot 0 carries the header: lCamZ the vertex count, lCamX
// the shading flags, lCamY the clip flag, ulDesign the colour or texture) and palette
// markers (lCamX -1, ulDesign the palette).
extern stPolyVertex g_a_stRVMVertices[C_lNbVerticesToStore];
extern int32_t RVM_g_lNextVertexToStore;

// Mirror state of the race, from the screen size.
struct stMirrorState {
  int32_t a_lLeftWindow[4]; // min x, min y, max x, max y (max exclusive)
  int32_t a_lRightWindow[4];
  double dCentreX, dCentreY;
  double dNearScaleX, dNearScaleY;
  stScreenWindow stWindow;
  float fSplit;
  float fShift;
};
extern stMirrorState g_stMirror;

void RVM_fn_vInitMirror();
void RVM_fn_vStoreObjectQuads(const stObjet *p_stObject, const int32_t *a_lIntensity, const stTransform *p_stCamera);
void RVM_fn_vStoreObjectTriangles(const stObjet *p_stObject, const int32_t *a_lIntensity,
                                  const stTransform *p_stCamera);
void RVM_fn_vStorePlacedQuads(const stObjet *p_stObject, const stDescText *p_stAppearance, const int32_t *a_lIntensity,
                              const stTransform *p_stCamera);
void RVM_fn_vStorePlacedTriangles(const stObjet *p_stObject, const stDescText *p_stAppearance,
                                  const int32_t *a_lIntensity, const stTransform *p_stCamera);
int32_t RVM_fn_lClipPolygonNearPlane(int32_t lCount, const stPolyVertex *a_stIn, stPolyVertex *a_stOut);
void RVM_fn_vStorePolygon(const stPolyVertex *a_stVertices, int32_t lCount, uint8_t ucFlags, int32_t lClip);
stPolyVertex *RVM_fn_p_stStorePalette(int32_t lPalette);
void RVM_fn_vCheckVertexStore();
void RVM_fn_vDrawStoredPolygons();
void RVM_fn_vClearMirror();
void RVM_fn_vDrawStoredPolygon();
int32_t RVM_fn_lSplitLeftMirror(const stPolyVertex *a_stIn, int32_t lCount, stPolyVertex *a_stOut);
int32_t RVM_fn_lSplitRightMirror(const stPolyVertex *a_stIn, int32_t lCount, stPolyVertex *a_stOut);
void RVM_fn_vResetVertexStore();
// Forgets the shading mode the stored-polygon drawer last set.
void RVM_fn_vForgetShadingMode();
