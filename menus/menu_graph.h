// The GRAPH object: one record the engine keeps, bound by every GRAPH of a page, with a
// grid and up to four zones (polylines clipped to the current zone's window) drawn as lines.
#pragma once
#include <cstdint>

#include "menus/menu_kinds.h"

constexpr int32_t C_lMenuGraphNbZones = 4;

struct stMenuGraphZone {
  int32_t lNbPoints;
  float *p_fPoints; // lNbPoints pairs (x, y)
  uint16_t wColour;
  float fWindowMinX, fWindowMaxX;
  float fWindowMinY, fWindowMaxY;
  float fDataMinY, fDataMaxY;
};

struct stMenuGraphObject : stMenuObject {
  int32_t lNbZones;
  int32_t lCurrent;
  stMenuGraphZone **a_p_stZone;
  stMenu2DObject **a_p_stLine;
  int32_t lNbLines; // slots of a_p_stLine
  stMenuGraphicSlot stBackground;
  int32_t lNbColumns, lNbRows;
  uint16_t wGridColour;
};

extern stMenuGraphObject *g_p_stMenuGraph;
extern bool g_bMenuGraphWindowX, g_bMenuGraphWindowY;

// Resets the engine's graph pointer and window flags at the menus' start; the record (with
// its four zones) is made in the page block by the first GRAPH a page binds.
void *Menu_fn_p_stCreateGraphObject();
// Empties the record: zones, line array, background sprite.
void Menu_fn_vFreeGraphRecord();
// The destruction of a page's GRAPH: the record emptied, every slot that holds it cleared.
void Menu_fn_vDestroyGraph(stMenuObject *p_stObject);
void Menu_fn_vSetGraphZone(stMenuGraphZone *p_stZone, const float *a_fPoints, int32_t lNbPoints, uint16_t wColour,
                           float fWindowMinX, float fWindowMaxX, float fWindowMinY, float fWindowMaxY, float fDataMinY,
                           float fDataMaxY);
bool Menu_fn_bCreateGraphObject(int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vFillGraphZones(int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vNormaliseGraphZones(stMenuGraphObject *p_stGraph);
bool Menu_fn_bCreateGraphGridColumn(stMenuGraphObject *p_stGraph, float fWidth, float fHeight, int32_t lColumn,
                                    int32_t lSlot);
bool Menu_fn_bCreateGraphGridRow(stMenuGraphObject *p_stGraph, float fWidth, float fHeight, int32_t lRow,
                                 int32_t lSlot);
bool Menu_fn_bCreateGraphSegment(stMenuGraphObject *p_stGraph, int32_t lZone, int32_t lPoint, int32_t lSlot);
bool Menu_fn_bCreateGraphLine(stMenuGraphObject *p_stGraph, float fX0, float fY0, float fX1, float fY1, int32_t lSlot,
                              uint16_t wColour);
bool Menu_fn_bIsBetween(float fV, float fA, float fB);
bool Menu_fn_bPointsApart(const float *a2_fP, const float *a2_fQ);
bool Menu_fn_bIsPointInWindow(const stMenuGraphZone *p_stZone, const float *a2_fPoint);
void Menu_fn_vScaleValue(float *p_fV, float fA, float fB, float fC);
bool Menu_fn_bClipSegmentEnd(const stMenuGraphZone *p_stZone, const float *a2_fP, const float *a2_fQ, float *a2_fOut);
bool Menu_fn_bClipSegment(const stMenuGraphZone *p_stZone, const float *a2_fP, const float *a2_fQ, float *a2_fOut1,
                          float *a2_fOut2);
// The graph's line nodes of this frame (grid, then segments), chained through their first
// children; the first, or null when none was made.
stMenu2DObject *Menu_fn_p_stGraphSceneNode(int32_t lAreaSlot, int32_t lObject);
// Forgets a line node freed by the scene unlinking.
void Menu_fn_vForgetGraphLine(const stMenu2DObject *p_stLine);
