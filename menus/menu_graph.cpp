// The GRAPH record, its zones and its line objects.
#include "menus/menu_graph.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "menus/menu_2d.h"
#include "menus/menu_desc_access.h"
#include "menus/menu_engine.h"
#include "menus/menu_module.h"
#include "menus/menu_resources.h"
#include "menus/menu_script_access.h"

// Keeps one graph record and turns its grid and curves into line nodes. Menu_fn_vFillGraphZones
// copies curve data into the zones of an existing record; Menu_fn_bCreateGraphObject binds the
// record to a page slot, sizes the line array and scales what the zones hold at that moment to
// pixels. Menu_fn_p_stGraphSceneNode then rebuilds the lines, clipping the curves to the current
// zone's window, and chains them for the scene. The record lives in the page block, while the
// points and the line array are on the heap and must be released before the record goes.
stMenuGraphObject *g_p_stMenuGraph;
// When a flag is set, lines are stretched along that axis so that the current zone's window fills
// the whole quad. When it is clear, coordinates are taken as pixels inside the quad.
bool g_bMenuGraphWindowX, g_bMenuGraphWindowY;

namespace {

// The record and its four zones in one allocation of the page block: the page destruction
// frees every object of a page, the GRAPH's record among them.
struct stGraphStorage {
  // Comes first, so the object pointer held by the page is also the address of the whole
  // allocation.
  stMenuGraphObject stGraph;
  stMenuGraphZone a_stZones[C_lMenuGraphNbZones];
  stMenuGraphZone *a_p_stZones[C_lMenuGraphNbZones];
};

// Frees the nodes but not the array, which the callers delete themselves. It needs the old
// lNbLines, so it has to run before the count is reset.
void fn_vFreeLines(stMenuGraphObject *p_st) {
  for (int32_t i = 0; p_st->a_p_stLine != nullptr && i < p_st->lNbLines; ++i) {
    stMenu2DObject *&p_stLine = p_st->a_p_stLine[i];
    if (p_stLine == nullptr) continue;
    // The line's record goes first, while the node that points to it still exists.
    if (p_stLine->p_vData != nullptr) Menu_fn_vFreeRecord(&p_stLine->p_vData);
    Menu_fn_vFree2DObject(&p_stLine);
  }
}

// Gives the zone whose window the grid, the clipping and the stretching share.
stMenuGraphZone *fn_p_stCurrentZone(const stMenuGraphObject *p_st) {
  // A zone index outside 0..3 means zone 0.
  const int32_t l = p_st->lCurrent >= 0 && p_st->lCurrent < C_lMenuGraphNbZones ? p_st->lCurrent : 0;
  return p_st->a_p_stZone[l];
}

stMenuGraphObject *fn_p_stMakeRecord() {
  auto *p_stStorage = static_cast<stGraphStorage *>(Menu_fn_p_vBlockAlloc(C_ucMenuPageBlockId, sizeof(stGraphStorage)));
  if (p_stStorage == nullptr) return nullptr;
  // These pointers aim into the same allocation, so the storage must not be copied or moved.
  for (int32_t i = 0; i < C_lMenuGraphNbZones; ++i) p_stStorage->a_p_stZones[i] = &p_stStorage->a_stZones[i];
  stMenuGraphObject *p_st = &p_stStorage->stGraph;
  p_st->a_p_stZone = p_stStorage->a_p_stZones;
  p_st->eKind = eMenuKindGraph;
  p_st->lNbZones = C_lMenuGraphNbZones;
  p_st->stBackground = stMenuGraphicSlot{nullptr, -1};
  p_st->stText = stMenuGraphicSlot{nullptr, -1};
  return p_st;
}

} // namespace

// The record itself is made by the first GRAPH a page binds.
void *Menu_fn_p_stCreateGraphObject() {
  g_p_stMenuGraph = nullptr;
  g_bMenuGraphWindowX = g_bMenuGraphWindowY = false;
  return nullptr;
}

// The record and its zones stay allocated and the global still points to them, so the same record
// can be filled again.
void Menu_fn_vFreeGraphRecord() {
  stMenuGraphObject *p_st = g_p_stMenuGraph;
  if (p_st == nullptr) return;
  // With null points the call frees the old ones and returns early; the zeros are not stored, and
  // the zone keeps its colour and limits.
  for (int32_t i = 0; i < C_lMenuGraphNbZones; ++i)
    Menu_fn_vSetGraphZone(p_st->a_p_stZone[i], nullptr, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  fn_vFreeLines(p_st);
  delete[] p_st->a_p_stLine;
  p_st->a_p_stLine = nullptr;
  p_st->lNbLines = 0;
  Menu_fn_vFree2DObject(&p_st->stBackground.p_st2D);
  p_st->stBackground = stMenuGraphicSlot{nullptr, -1};
  p_st->stText = stMenuGraphicSlot{nullptr, -1};
}

void Menu_fn_vDestroyGraph(stMenuObject *p_stObject) {
  // Since the global is cleared at the end, a second call for the same record stops here.
  if (p_stObject == nullptr || p_stObject != g_p_stMenuGraph) return;
  Menu_fn_vFreeGraphRecord();
  // Every other slot of the page that holds the record forgets it: it is freed once.
  if (stMenuPage *p_stPage = g_p_stMenuPreviousPage; p_stPage != nullptr && p_stPage->a_p_stAreas != nullptr)
    for (int32_t n = 0; n < p_stPage->lNbAreas; ++n) {
      stMenuArea *p_stArea = p_stPage->a_p_stAreas[n];
      for (int32_t k = 0; p_stArea != nullptr && p_stArea->a_p_stObjects != nullptr && k < p_stArea->lNbObjects; ++k)
        if (p_stArea->a_p_stObjects[k] == p_stObject) p_stArea->a_p_stObjects[k] = nullptr;
    }
  // The next GRAPH to be bound now makes a new record.
  g_p_stMenuGraph = nullptr;
}

// Replaces the points with a copy, so the caller keeps its own array. The old points are freed
// first, hence a_fPoints must not be the zone's own array. On null points, a count of 0 or less or
// a failed allocation, the zone ends up empty with its former colour and limits.
void Menu_fn_vSetGraphZone(stMenuGraphZone *p_stZone, const float *a_fPoints, int32_t lNbPoints, uint16_t wColour,
                           float fWindowMinX, float fWindowMaxX, float fWindowMinY, float fWindowMaxY, float fDataMinY,
                           float fDataMaxY) {
  if (p_stZone == nullptr) return;
  delete[] p_stZone->p_fPoints;
  p_stZone->p_fPoints = nullptr;
  p_stZone->lNbPoints = 0;
  if (a_fPoints == nullptr || lNbPoints <= 0) return;
  p_stZone->p_fPoints = new (std::nothrow) float[static_cast<size_t>(lNbPoints) * 2];
  if (p_stZone->p_fPoints == nullptr) {
    Menu_fn_vRaiseWarning(C_uwMenuEngineErrAlloc);
    return;
  }
  std::copy(a_fPoints, a_fPoints + static_cast<size_t>(lNbPoints) * 2, p_stZone->p_fPoints);
  *p_stZone = stMenuGraphZone{lNbPoints,   p_stZone->p_fPoints, wColour,   fWindowMinX, fWindowMaxX,
                              fWindowMinY, fWindowMaxY,         fDataMinY, fDataMaxY};
}

void Menu_fn_vFillGraphZones(int32_t lAreaSlot, int32_t lObject) {
  stMenuGraphObject *p_st = g_p_stMenuGraph;
  if (p_st == nullptr) return;
  for (int32_t z = 0; z < C_lMenuGraphNbZones; ++z) {
    const int32_t lNb = std::max(Menu_fn_lGetCurvePointCount(lAreaSlot, lObject, z), 0);
    // Zero-filled, so a value the getter leaves unset reads as 0. Two floats per point; a null
    // buffer makes the call below empty the zone.
    float *a_f = lNb > 0 ? new (std::nothrow) float[static_cast<size_t>(lNb) * 2]() : nullptr;
    if (a_f != nullptr) Menu_fn_vGetCurvePoints(a_f, lAreaSlot, lObject, z);
    Menu_fn_vSetGraphZone(
        p_st->a_p_stZone[z], a_f, a_f != nullptr ? lNb : 0, Menu_fn_uwGetCurveValue480(lAreaSlot, lObject, z),
        Menu_fn_fGetCurveValue481(lAreaSlot, lObject, z), Menu_fn_fGetCurveValue482(lAreaSlot, lObject, z),
        Menu_fn_fGetCurveValue483(lAreaSlot, lObject, z), Menu_fn_fGetCurveValue484(lAreaSlot, lObject, z),
        Menu_fn_fGetCurveValue485(lAreaSlot, lObject, z), Menu_fn_fGetCurveValue486(lAreaSlot, lObject, z));
    delete[] a_f;
  }
}

// Scales each zone in place from data units to pixels of the quad: Y by the zone's data range, X
// by its first and last point. With data 0 to 200 and a height of 100, a Y of 50 becomes 25; with
// end points at X 10 and 30 and a width of 100, an X of 15 becomes 25. The data range itself keeps
// its raw values, so a second run would scale Y again: run it once for each filling.
void Menu_fn_vNormaliseGraphZones(stMenuGraphObject *p_st) {
  const float fW = p_st->a_fQuad[2] - p_st->a_fQuad[0], fH = p_st->a_fQuad[7] - p_st->a_fQuad[1];
  for (int32_t z = 0; z < C_lMenuGraphNbZones; ++z) {
    stMenuGraphZone *p_stZone = p_st->a_p_stZone[z];
    const float fDataSpan = p_stZone->fDataMaxY - p_stZone->fDataMinY;
    // Mend: an empty data or point range maps to 0 rather than dividing by zero.
    auto fn_fY = [&](float f) { return fDataSpan != 0.0f ? (f - p_stZone->fDataMinY) * fH / fDataSpan : 0.0f; };
    p_stZone->fWindowMinY = fn_fY(p_stZone->fWindowMinY);
    p_stZone->fWindowMaxY = fn_fY(p_stZone->fWindowMaxY);
    // A zone without points has no X range to scale by, so its X window stays as it was.
    if (p_stZone->lNbPoints <= 0) continue;
    float *a_f = p_stZone->p_fPoints;
    // Read before the loop overwrites the first and last points, because the conversion of all the
    // others depends on the raw values.
    const float fX0 = a_f[0], fXN = a_f[2 * (p_stZone->lNbPoints - 1)];
    auto fn_fX = [&](float f) { return fXN != fX0 ? (f - fX0) * fW / (fXN - fX0) : 0.0f; };
    p_stZone->fWindowMinX = fn_fX(p_stZone->fWindowMinX);
    p_stZone->fWindowMaxX = fn_fX(p_stZone->fWindowMaxX);
    for (int32_t i = 0; i < p_stZone->lNbPoints; ++i) {
      a_f[2 * i] = fn_fX(a_f[2 * i]);
      a_f[2 * i + 1] = fn_fY(a_f[2 * i + 1]);
    }
  }
}

bool Menu_fn_bCreateGraphObject(int32_t lAreaSlot, int32_t lObject) {
  stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  stMenuArea *p_stArea =
      p_stPage != nullptr && p_stPage->a_p_stAreas != nullptr && lAreaSlot >= 0 && lAreaSlot < p_stPage->lNbAreas
          ? p_stPage->a_p_stAreas[lAreaSlot]
          : nullptr;
  if (p_stArea == nullptr || p_stArea->a_p_stObjects == nullptr || lObject < 0 || lObject >= p_stArea->lNbObjects)
    return false;
  // Later GRAPHs reuse the record and overwrite its contents, which is why the old sprite and
  // lines are freed further down.
  if (g_p_stMenuGraph == nullptr) g_p_stMenuGraph = fn_p_stMakeRecord();
  stMenuGraphObject *p_st = g_p_stMenuGraph;
  // Stored before the null test, so a failed allocation leaves a null slot and not an old pointer.
  p_stArea->a_p_stObjects[lObject] = p_st;
  if (p_st == nullptr) return false;
  float a8_fQuad[8];
  Menu_fn_vGetObjectQuad(a8_fQuad, lAreaSlot, lObject);
  // The object's corners are relative to the area's first corner. Even entries are X and odd ones
  // Y: for i = 6 the area's entry 0 is added, for i = 7 its entry 1.
  for (int32_t i = 0; i < 8; ++i) p_st->a_fQuad[i] = a8_fQuad[i] + p_stArea->a_fQuad[i & 1];
  p_st->lId = Menu_fn_lGetObjectId(lAreaSlot, lObject);
  p_st->a_lNeighbour[0] = Menu_fn_lGetObjectNeighbour1(lAreaSlot, lObject);
  p_st->a_lNeighbour[1] = Menu_fn_lGetObjectNeighbour2(lAreaSlot, lObject);
  p_st->a_lNeighbour[2] = Menu_fn_lGetObjectNeighbour3(lAreaSlot, lObject);
  p_st->a_lNeighbour[3] = Menu_fn_lGetObjectNeighbour4(lAreaSlot, lObject);
  p_st->p_fnGet = Menu_fn_p_fnGetObjectGet(lAreaSlot, lObject);
  p_st->p_fnSet = Menu_fn_p_fnGetObjectSet(lAreaSlot, lObject);
  Menu_fn_vGetObjectName(p_st->szName, lAreaSlot, lObject);
  p_st->lLayer = Menu_fn_lGetObjectLayer(lAreaSlot, lObject);
  p_st->lFlag = Menu_fn_lGetObjectFlag(lAreaSlot, lObject);
  Menu_fn_vGetSelectSound(&p_st->lSoundSelect, lAreaSlot, lObject);
  Menu_fn_vGetValidateSound(&p_st->lSoundValidate, lAreaSlot, lObject);
  p_st->stText = stMenuGraphicSlot{nullptr, -1};
  Menu_fn_szGetObjectText(p_st, lAreaSlot, lObject);
  Menu_fn_vFree2DObject(&p_st->stBackground.p_st2D);
  char szPath[C_ulMenuPathSize] = "";
  int32_t lKey = -1;
  Menu_fn_vGetGraphImagePath(lAreaSlot, lObject, szPath);
  Menu_fn_lGetGraphImageId(lAreaSlot, lObject, &lKey);
  float fX = 0.0f, fY = 0.0f;
  Menu_fn_vGetGraphicPlace(lAreaSlot, lObject, &fX, &fY);
  Menu_fn_vBuildImageSprite(&p_st->stBackground, p_st->lLayer, fX, fY, lAreaSlot, lObject, szPath, lKey);
  // Negative counts mean 0.
  p_st->lNbColumns = std::max(Menu_fn_lGetGraphValue468(lAreaSlot, lObject), 0);
  p_st->lNbRows = std::max(Menu_fn_lGetGraphValue469(lAreaSlot, lObject), 0);
  p_st->wGridColour = Menu_fn_uwGetGraphValue470(lAreaSlot, lObject);
  p_st->lCurrent = Menu_fn_lGetCurrentInstance(lAreaSlot, lObject);
  // Summed in 64 bits, since the counts come from the description and their sum could overflow 32.
  // A curve of n points has n - 1 segments: 5 columns, 4 rows and one curve of 10 points need 18
  // slots.
  int64_t llLines = static_cast<int64_t>(p_st->lNbColumns) + p_st->lNbRows;
  for (int32_t z = 0; z < C_lMenuGraphNbZones; ++z)
    if (p_st->a_p_stZone[z]->lNbPoints > 0) llLines += p_st->a_p_stZone[z]->lNbPoints - 1;
  fn_vFreeLines(p_st);
  delete[] p_st->a_p_stLine;
  p_st->a_p_stLine = nullptr;
  p_st->lNbLines = 0;
  // With a count of 0 or of 2^24 and more no array is made; the object is still created, but shows
  // no lines.
  if (llLines > 0 && llLines < (1 << 24)) {
    // The slots start null, which is how the freeing code recognises those never used.
    p_st->a_p_stLine = new (std::nothrow) stMenu2DObject *[static_cast<size_t>(llLines)]();
    if (p_st->a_p_stLine == nullptr) Menu_fn_vRaiseWarning(C_uwMenuEngineErrAlloc);
    else p_st->lNbLines = static_cast<int32_t>(llLines);
  }
  // Needs the a_fQuad set above, whose width and height are the target of the scaling.
  Menu_fn_vNormaliseGraphZones(p_st);
  g_bMenuGraphWindowX = g_bMenuGraphWindowY = false;
  return true;
}

// ---- lines ----

bool Menu_fn_bCreateGraphLine(stMenuGraphObject *p_st, float fX0, float fY0, float fX1, float fY1, int32_t lSlot,
                              uint16_t wColour) {
  // This also covers a graph whose line array could not be made: its count is 0, so no slot is
  // valid.
  if (p_st == nullptr || p_st->a_p_stLine == nullptr || lSlot < 0 || lSlot >= p_st->lNbLines) return false;
  stMenu2DObject *&p_stLine = p_st->a_p_stLine[lSlot];
  // A slot is reused when the lines are rebuilt, so the node it still holds is freed first.
  if (p_stLine != nullptr) {
    if (p_stLine->p_vData != nullptr) Menu_fn_vFreeRecord(&p_stLine->p_vData);
    Menu_fn_vFree2DObject(&p_stLine);
  }
  if (!Menu_fn_bCreate2DObject(&p_stLine, static_cast<int16_t>(p_st->lLayer + 1), nullptr, nullptr, nullptr, nullptr,
                               C_ucMenu2DLine, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1, -1) ||
      p_stLine == nullptr)
    return false;
  const stMenuGraphZone *p_stZone = fn_p_stCurrentZone(p_st);
  const float fW = p_st->a_fQuad[2] - p_st->a_fQuad[0], fH = p_st->a_fQuad[7] - p_st->a_fQuad[1];
  // Maps a window range onto 0 to fSpan. With a window of 20 to 60 and a span of 200, 30 becomes
  // 50. An empty window gives 0 instead of a division by zero.
  auto fn_fMap = [](float f, float fMin, float fMax, float fSpan) {
    return fMax != fMin ? (f - fMin) * fSpan / (fMax - fMin) : 0.0f;
  };
  if (g_bMenuGraphWindowX) {
    fX0 = fn_fMap(fX0, p_stZone->fWindowMinX, p_stZone->fWindowMaxX, fW);
    fX1 = fn_fMap(fX1, p_stZone->fWindowMinX, p_stZone->fWindowMaxX, fW);
  }
  if (g_bMenuGraphWindowY) {
    fY0 = fn_fMap(fY0, p_stZone->fWindowMinY, p_stZone->fWindowMaxY, fH);
    fY1 = fn_fMap(fY1, p_stZone->fWindowMinY, p_stZone->fWindowMaxY, fH);
  }
  // Graph coordinates start at the lower left corner with Y going up, while the quad's Y grows
  // downwards, so Y is subtracted. With the quad's bottom at 300, a Y of 50 lands at 251.
  const float fLeft = p_st->a_fQuad[0] + 1.0f, fBottom = p_st->a_fQuad[7] + 1.0f;
  Menu_fn_vAttachLine(p_stLine, fLeft + fX0, fBottom - fY0, fLeft + fX1, fBottom - fY1, wColour);
  // If the node did not become a line, it stays in its slot until the slot is reused or freed.
  return p_stLine->ucKind == C_ucMenu2DLine;
}

// Spreads the columns evenly from edge to edge: 5 columns over a width of 100 stand at 0, 25, 50,
// 75 and 100. When the X flag is set, fWidth is the window's width and the window's start is
// added, which Menu_fn_bCreateGraphLine takes off again. The grid therefore fills the quad
// whatever the window is.
bool Menu_fn_bCreateGraphGridColumn(stMenuGraphObject *p_st, float fWidth, float fHeight, int32_t lColumn,
                                    int32_t lSlot) {
  const stMenuGraphZone *p_stZone = fn_p_stCurrentZone(p_st);
  // A grid of one column draws its single line.
  float fX =
      p_st->lNbColumns > 1 ? static_cast<float>(lColumn) * fWidth / static_cast<float>(p_st->lNbColumns - 1) : 0.0f;
  float fY0 = 0.0f, fY1 = fHeight;
  if (g_bMenuGraphWindowX) fX += p_stZone->fWindowMinX;
  if (g_bMenuGraphWindowY) {
    fY0 = p_stZone->fWindowMinY;
    fY1 = p_stZone->fWindowMaxY;
  }
  return Menu_fn_bCreateGraphLine(p_st, fX, fY0, fX, fY1, lSlot, p_st->wGridColour);
}

// The same spacing along Y. Row 0 is the lowest, since Menu_fn_bCreateGraphLine counts Y from the
// bottom.
bool Menu_fn_bCreateGraphGridRow(stMenuGraphObject *p_st, float fWidth, float fHeight, int32_t lRow, int32_t lSlot) {
  const stMenuGraphZone *p_stZone = fn_p_stCurrentZone(p_st);
  float fY = p_st->lNbRows > 1 ? static_cast<float>(lRow) * fHeight / static_cast<float>(p_st->lNbRows - 1) : 0.0f;
  float fX0 = 0.0f, fX1 = fWidth;
  if (g_bMenuGraphWindowY) fY += p_stZone->fWindowMinY;
  if (g_bMenuGraphWindowX) {
    fX0 = p_stZone->fWindowMinX;
    fX1 = p_stZone->fWindowMaxX;
  }
  return Menu_fn_bCreateGraphLine(p_st, fX0, fY, fX1, fY, lSlot, p_st->wGridColour);
}

// Accepts the two bounds in either order, ends included, so callers need not sort the ends of a
// segment.
bool Menu_fn_bIsBetween(float fV, float fA, float fB) { return (fA <= fV && fV <= fB) || (fB <= fV && fV <= fA); }

// A gap of 2 on one axis is enough. The clipping uses this to treat crossings that nearly
// coincide, as at a window corner, as a single point.
bool Menu_fn_bPointsApart(const float *a2_fP, const float *a2_fQ) {
  return std::fabs(a2_fP[0] - a2_fQ[0]) >= 2.0f || std::fabs(a2_fP[1] - a2_fQ[1]) >= 2.0f;
}

// Points on the edge count as inside.
bool Menu_fn_bIsPointInWindow(const stMenuGraphZone *p_stZone, const float *a2_fPoint) {
  return a2_fPoint[0] >= p_stZone->fWindowMinX && a2_fPoint[0] <= p_stZone->fWindowMaxX &&
         a2_fPoint[1] >= p_stZone->fWindowMinY && a2_fPoint[1] <= p_stZone->fWindowMaxY;
}

// Maps the range fA to fB onto 0 to fC. An empty range leaves the value unchanged, unlike the
// mapping in Menu_fn_bCreateGraphLine, which gives 0.
void Menu_fn_vScaleValue(float *p_fV, float fA, float fB, float fC) {
  if (fB != fA) *p_fV = (*p_fV - fA) * fC / (fB - fA);
}

namespace {

// The crossings of the line p-q with the window's four edges, in order; each one within the
// window's other range and between p and q.
int32_t fn_lCrossings(const stMenuGraphZone *p_stZone, const float *a2_fP, const float *a2_fQ, float a4x2_f[4][2]) {
  int32_t lCount = 0;
  // A vertical line would divide by zero here; its crossings come from the Y edges below. Each
  // loop adds at most two points, so four entries are enough. A line through a corner can give the
  // same point twice.
  if (a2_fP[0] != a2_fQ[0])
    for (float fX : {p_stZone->fWindowMinX, p_stZone->fWindowMaxX}) {
      const float fY = a2_fP[1] + (fX - a2_fP[0]) * (a2_fQ[1] - a2_fP[1]) / (a2_fQ[0] - a2_fP[0]);
      if (Menu_fn_bIsBetween(fY, p_stZone->fWindowMinY, p_stZone->fWindowMaxY) &&
          Menu_fn_bIsBetween(fX, a2_fP[0], a2_fQ[0]) && Menu_fn_bIsBetween(fY, a2_fP[1], a2_fQ[1])) {
        a4x2_f[lCount][0] = fX;
        a4x2_f[lCount++][1] = fY;
      }
    }
  if (a2_fP[1] != a2_fQ[1])
    for (float fY : {p_stZone->fWindowMinY, p_stZone->fWindowMaxY}) {
      const float fX = a2_fP[0] + (fY - a2_fP[1]) * (a2_fQ[0] - a2_fP[0]) / (a2_fQ[1] - a2_fP[1]);
      if (Menu_fn_bIsBetween(fX, p_stZone->fWindowMinX, p_stZone->fWindowMaxX) &&
          Menu_fn_bIsBetween(fX, a2_fP[0], a2_fQ[0]) && Menu_fn_bIsBetween(fY, a2_fP[1], a2_fQ[1])) {
        a4x2_f[lCount][0] = fX;
        a4x2_f[lCount++][1] = fY;
      }
    }
  return lCount;
}

} // namespace

// For a segment whose end P is inside the window, finds where it leaves. A crossing close to P is
// skipped: if P lies on an edge, the first crossing may be P itself and would give a line of no
// length. With no other crossing it returns false and leaves a2_fOut untouched.
bool Menu_fn_bClipSegmentEnd(const stMenuGraphZone *p_stZone, const float *a2_fP, const float *a2_fQ, float *a2_fOut) {
  float a4x2_f[4][2];
  const int32_t lCount = fn_lCrossings(p_stZone, a2_fP, a2_fQ, a4x2_f);
  for (int32_t i = 0; i < lCount; ++i)
    if (Menu_fn_bPointsApart(a4x2_f[i], a2_fP)) {
      a2_fOut[0] = a4x2_f[i][0];
      a2_fOut[1] = a4x2_f[i][1];
      return true;
    }
  return false;
}

// For a segment with both ends outside, which may still pass through the window. It needs two
// crossings that are apart, so a segment that only touches a corner gives nothing.
bool Menu_fn_bClipSegment(const stMenuGraphZone *p_stZone, const float *a2_fP, const float *a2_fQ, float *a2_fOut1,
                          float *a2_fOut2) {
  float a4x2_f[4][2];
  const int32_t lCount = fn_lCrossings(p_stZone, a2_fP, a2_fQ, a4x2_f);
  if (lCount == 0) return false;
  for (int32_t i = 1; i < lCount; ++i)
    if (Menu_fn_bPointsApart(a4x2_f[i], a4x2_f[0])) {
      a2_fOut1[0] = a4x2_f[0][0];
      a2_fOut1[1] = a4x2_f[0][1];
      a2_fOut2[0] = a4x2_f[i][0];
      a2_fOut2[1] = a4x2_f[i][1];
      return true;
    }
  return false;
}

bool Menu_fn_bCreateGraphSegment(stMenuGraphObject *p_st, int32_t lZone, int32_t lPoint, int32_t lSlot) {
  if (p_st == nullptr || lZone < 0 || lZone >= C_lMenuGraphNbZones) return false;
  const stMenuGraphZone *p_stZone = p_st->a_p_stZone[lZone];
  // The last point starts no segment: 4 points allow lPoint 0 to 2.
  if (lPoint < 0 || lPoint + 1 >= p_stZone->lNbPoints) return false;
  // Points and colour come from lZone but the window from the current zone, so all curves are cut
  // to the same frame.
  const stMenuGraphZone *p_stWindow = fn_p_stCurrentZone(p_st);
  const float *a2_fP = &p_stZone->p_fPoints[2 * lPoint], *a2_fQ = a2_fP + 2;
  const bool bP = Menu_fn_bIsPointInWindow(p_stWindow, a2_fP), bQ = Menu_fn_bIsPointInWindow(p_stWindow, a2_fQ);
  float a2_fA[2], a2_fB[2];
  if (bP && bQ) {
    std::copy(a2_fP, a2_fP + 2, a2_fA);
    std::copy(a2_fQ, a2_fQ + 2, a2_fB);
  } else if (bP) {
    std::copy(a2_fP, a2_fP + 2, a2_fA);
    if (!Menu_fn_bClipSegmentEnd(p_stWindow, a2_fP, a2_fQ, a2_fB)) return false;
  } else if (bQ) {
    // Only Q is inside, so the line is built from Q towards P. The reversed direction makes no
    // difference to the drawn line.
    std::copy(a2_fQ, a2_fQ + 2, a2_fA);
    if (!Menu_fn_bClipSegmentEnd(p_stWindow, a2_fQ, a2_fP, a2_fB)) return false;
  } else if (!Menu_fn_bClipSegment(p_stWindow, a2_fP, a2_fQ, a2_fA, a2_fB)) {
    return false;
  }
  return Menu_fn_bCreateGraphLine(p_st, a2_fA[0], a2_fA[1], a2_fB[0], a2_fB[1], lSlot, p_stZone->wColour);
}

stMenu2DObject *Menu_fn_p_stGraphSceneNode(int32_t lAreaSlot, int32_t lObject) {
  stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  if (p_stPage == nullptr || p_stPage->a_p_stAreas == nullptr || lAreaSlot < 0 || lAreaSlot >= p_stPage->lNbAreas ||
      p_stPage->a_p_stAreas[lAreaSlot] == nullptr || lObject < 0 ||
      lObject >= p_stPage->a_p_stAreas[lAreaSlot]->lNbObjects)
    return nullptr;
  stMenuObject *p_stObject = p_stPage->a_p_stAreas[lAreaSlot]->a_p_stObjects[lObject];
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindGraph) return nullptr;
  auto *p_st = static_cast<stMenuGraphObject *>(p_stObject);
  const stMenuGraphZone *p_stWindow = fn_p_stCurrentZone(p_st);
  // The grid functions expect the size in window units on an axis whose flag is set, and in pixels
  // otherwise.
  const float fW =
      g_bMenuGraphWindowX ? p_stWindow->fWindowMaxX - p_stWindow->fWindowMinX : p_st->a_fQuad[2] - p_st->a_fQuad[0];
  const float fH =
      g_bMenuGraphWindowY ? p_stWindow->fWindowMaxY - p_stWindow->fWindowMinY : p_st->a_fQuad[7] - p_st->a_fQuad[1];
  int32_t lSlot = 0;
  stMenu2DObject *p_stFirst = nullptr, *p_stLast = nullptr;
  // Hangs each new line under the previous one as its first child. A line that was not made is
  // left out of the chain but still uses its slot, so every grid line and segment keeps a fixed
  // slot: with 5 columns and 4 rows, row 0 is slot 5 and the first segment slot 9.
  auto fn_vChain = [&](bool bMade) {
    if (bMade) {
      stMenu2DObject *p_stLine = p_st->a_p_stLine[lSlot];
      if (p_stLast != nullptr) p_stLast->p_stFirstChild = p_stLine;
      else p_stFirst = p_stLine;
      p_stLine->p_stParent = p_stLast;
      p_stLast = p_stLine;
    }
    ++lSlot;
  };
  for (int32_t c = 0; c < p_st->lNbColumns && lSlot < p_st->lNbLines; ++c)
    fn_vChain(Menu_fn_bCreateGraphGridColumn(p_st, fW, fH, c, lSlot));
  for (int32_t r = 0; r < p_st->lNbRows && lSlot < p_st->lNbLines; ++r)
    fn_vChain(Menu_fn_bCreateGraphGridRow(p_st, fW, fH, r, lSlot));
  // This order must match the count in Menu_fn_bCreateGraphObject. The slot test stops the loops
  // if the zones have since gained points, or if there is no line array.
  for (int32_t z = 0; z < C_lMenuGraphNbZones; ++z)
    for (int32_t i = 0; i + 1 < p_st->a_p_stZone[z]->lNbPoints && lSlot < p_st->lNbLines; ++i)
      fn_vChain(Menu_fn_bCreateGraphSegment(p_st, z, i, lSlot));
  return p_stFirst;
}

// The slot has to be cleared once its node is freed elsewhere, or the next rebuild would free the
// node again. The pointer is only compared, never followed, so it may already be dead.
void Menu_fn_vForgetGraphLine(const stMenu2DObject *p_stLine) {
  stMenuGraphObject *p_st = g_p_stMenuGraph;
  if (p_st == nullptr || p_st->a_p_stLine == nullptr) return;
  for (int32_t i = 0; i < p_st->lNbLines; ++i)
    if (p_st->a_p_stLine[i] == p_stLine) p_st->a_p_stLine[i] = nullptr;
}
