// Background layers: geometry and texture coordinates of the two rings, drawing, the
// positions file and the editor.
#include "render/background.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/debugtools.h"
#include "core/error.h"
#include "core/ksbf.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "platform/board.h"
#include "platform/plat_input.h"
#include "platform/plat_path.h"
#include "race/race_state.h"
#include "render/fog.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/picture.h"
#include "render/polygon.h"
#include "render/tex_memory.h"
#include "render/transform.h"
#include "render/view_distance.h"
#include "render/viewport.h"
#include "render/weather.h"
#include "sim/circuit.h"
#include "sim/object3d.h"

// Builds two rings of 16 flat segments around the origin and draws them as the backdrop of a view.
// The height tables feed fn_vBuildBackgroundLayer, which turns them into vertices, while the alpha
// table is read afresh at each draw. The picture has to be read before fn_vInitBackground, which
// needs its size for the near ring's texture coordinates and builds both rings from the default
// heights. From then on fn_vDrawBackgroundInView sets the texture state and draws the far ring,
// then the near one. The editor changes the tables and rebuilds the near ring, and the positions
// file stores them.
stObjet *g_p_stBackgroundFar;
stObjet *g_p_stBackgroundNear;
// Heights count steps above the lowest sector box, not world units. With the factor 6.5 a step is
// 5272 / 65536 of a unit, so 100 steps are about 8 units.
int32_t g_a_lBackgroundTop[C_lNbBackgroundSegments];
int32_t g_a_lBackgroundBottom[C_lNbBackgroundSegments];
// One alpha per ring vertex, in vertex order: 2 * i is the top and 2 * i + 1 the bottom of edge i.
// Both get the same value here, and the positions file relies on that.
int32_t g_a_lBackgroundAlpha[2 * C_lNbBackgroundSegments];
// Both defaults must be set before fn_vInitBackground, which copies them over the height tables.
int32_t g_lBackgroundDefaultTop;
int32_t g_lBackgroundDefaultBottom;
int32_t g_lHorizonTexture = -1;
int32_t g_lBackgroundPalette = -1;
int32_t g_lBackgroundTexture = -1;
int32_t g_lBackgroundWidth;
int32_t g_lBackgroundHeight;
uint8_t g_ucBackgroundOn;
int32_t g_lBackgroundSegment;
// Radius used by the editor's rebuilds, in whole units. It starts at the 4800 that
// fn_vInitBackground passes, so the first rebuild does not make the ring jump.
float g_fBackgroundDistance = 4800.0f;
uint8_t g_bBackgroundEditorOn;

namespace {
// Two vertices and also two triangles for each segment, so this one count, 32, sizes the vertices,
// the triangles and their texture records.
constexpr int32_t C_lNbLayerVertices = 2 * C_lNbBackgroundSegments;
constexpr float C_fBackgroundFactor = 6.5f;
} // namespace

// Leaves the picture's size in the globals for the later ring build. An empty picture, one wider
// than 1024 or one with more than a byte a texel ends in the fatal error.
void fn_vReadBackgroundTexture(stKSBFFile *p_stFile) {
  stBitmap stPicture{};
  fn_vReadBinaryBMP(p_stFile, &stPicture);
  // The ring's texture coordinates divide by the width; the texture takes one byte a texel.
  if (stPicture.lWidth <= 0 || stPicture.lWidth > 1024 || stPicture.lHeight <= 0 ||
      fn_lBytesPerPixel(stPicture.ucFormat) != 1)
    fn_vFatalError("BINARY", "BACKGROUND", p_stFile->szName);
  g_lBackgroundWidth = stPicture.lWidth;
  g_lBackgroundHeight = stPicture.lHeight;
  const int32_t lLod = fn_lGetGlideLod(stPicture.lWidth, stPicture.lHeight);
  const int32_t lAspect = fn_lGetGlideAspectRatio(stPicture.lWidth, stPicture.lHeight);
  g_lBackgroundTexture = fn_lDownloadTexture(0, 0, 0, 0, 0, stPicture.lWidth, stPicture.lHeight, lLod, lLod, lAspect,
                                             GR_TEXFMT_INTENSITY_8, 0, 0, stPicture.p_vAddress);
}

// 512 is the top of the alpha range that the editor and the file reader keep to. Heights set here
// show only after the ring is built again.
void fn_vSetBackgroundDefaults(int32_t lTop, int32_t lBottom) {
  for (int32_t i = 0; i < C_lNbBackgroundSegments; ++i) {
    g_a_lBackgroundTop[i] = lTop;
    g_a_lBackgroundBottom[i] = lBottom;
    g_a_lBackgroundAlpha[2 * i] = g_a_lBackgroundAlpha[2 * i + 1] = 512;
  }
}

stObjet *fn_p_stAllocBackgroundObject() {
  // The zero fill matters: fn_vBuildBackgroundLayer may return before it writes any texture
  // coordinates, and the object's position is not set anywhere else here.
  auto fn_p_vAlloc = [](size_t ulSize, const char *szText) {
    void *p_v = MEM_fn_p_vAlloc(ulSize);
    if (!p_v) fn_vFatalErrorBox(szText);
    std::memset(p_v, 0, ulSize);
    return p_v;
  };
  stObjet *p_stObject =
      static_cast<stObjet *>(fn_p_vAlloc(sizeof(stObjet), "Background object couldn't be allocated."));
  p_stObject->P_Sommet = static_cast<stVector *>(
      fn_p_vAlloc(sizeof(stVector) * C_lNbLayerVertices, "Background vertices couldn't be allocated."));
  p_stObject->P_Triangle = static_cast<stTriangle *>(
      fn_p_vAlloc(sizeof(stTriangle) * C_lNbLayerVertices, "Background triangles couldn't be allocated."));
  stFaceTexture *a_stTextures = static_cast<stFaceTexture *>(
      fn_p_vAlloc(sizeof(stFaceTexture) * C_lNbLayerVertices, "Background textures couldn't be allocated."));
  p_stObject->Nb_Sommets = C_lNbLayerVertices;
  p_stObject->Nb_Triangles = C_lNbLayerVertices;
  p_stObject->Nb_Quadrilateres = 0;
  p_stObject->Type = 9;
  fn_vSetIdentityMatrix(&p_stObject->Matrice);
  // Each triangle gets its own record out of one block. The pointer is set only here, so whoever
  // resets a triangle has to carry it over.
  for (int32_t i = 0; i < C_lNbLayerVertices; ++i) p_stObject->P_Triangle[i].Des_T.T_Des = &a_stTextures[i];
  return p_stObject;
}

// Rewrites vertices, faces and texture records in place and allocates nothing, so it can be run
// again on the same object. lWidth and lHeight are the size of one band, lBands the number of
// bands stacked in the texture.
void fn_vBuildBackgroundLayer(stObjet *p_stObject, int32_t lWidth, int32_t lHeight, int32_t lBands, float fRadius,
                              float fFactor, uint8_t ucFlags) {
  // Without sectors the base height stays 0; otherwise it is the lowest box floor of the whole
  // circuit.
  tdrReal rLowest = 0;
  for (int32_t i = 0; Liste_Secteurs && i < g_lNbSecteurs; ++i)
    if (i == 0 || Liste_Secteurs[i].Boite_Min.z < rLowest) rLowest = Liste_Secteurs[i].Boite_Min.z;
  // 34268 / 6.5 gives 5272 for each height step. The product needs 64 bits: a height of 500000
  // already passes the 32-bit range, and the sum is limited only afterwards.
  const int64_t llStep = static_cast<int64_t>(34268.0f / fFactor);
  for (int32_t i = 0; i < C_lNbBackgroundSegments; ++i) {
    // Edges lie 22.5 degrees apart, with edge 0 on the positive x axis and edge 4 on the positive
    // y axis.
    const double dA = 2.0 * M_PI * i / C_lNbBackgroundSegments;
    const int32_t x = fn_lSaturateToLong(fRadius * 65536.0 * std::cos(dA));
    const int32_t y = fn_lSaturateToLong(fRadius * 65536.0 * std::sin(dA));
    p_stObject->P_Sommet[2 * i] = {x, y, fn_lSaturateTo32(rLowest + llStep * g_a_lBackgroundTop[i])};
    p_stObject->P_Sommet[2 * i + 1] = {x, y, fn_lSaturateTo32(rLowest + llStep * g_a_lBackgroundBottom[i])};
  }
  for (int32_t i = 0; i < C_lNbBackgroundSegments; ++i) {
    // The modulo closes the ring: segment 15 uses vertices 30, 31, 0 and 1.
    const int16_t a_w[4] = {static_cast<int16_t>(2 * i), static_cast<int16_t>(2 * i + 1),
                            static_cast<int16_t>((2 * i + 2) % C_lNbLayerVertices),
                            static_cast<int16_t>((2 * i + 3) % C_lNbLayerVertices)};
    const int16_t a_a_wFaces[2][3] = {{a_w[0], a_w[1], a_w[2]}, {a_w[1], a_w[3], a_w[2]}};
    for (int32_t k = 0; k < 2; ++k) {
      stTriangle &t = p_stObject->P_Triangle[2 * i + k];
      // Kept aside because the reset below would clear the only link to the triangle's texture
      // record.
      stFaceTexture *p_stTex = t.Des_T.T_Des;
      t = stTriangle{};
      t.Des_T.T_Des = p_stTex;
      std::memcpy(t.a_wVertex, a_a_wFaces[k], sizeof t.a_wVertex);
      t.ucRenderFlags = static_cast<uint8_t>(ucFlags | 0x41);
      t.ucFlags2 = 4;
      t.ucContactFlags = 1;
      t.ucBump = 0;
    }
  }
  // Mend: a picture wider than the ring (or of no width) gives no texture coordinates.
  if (lWidth <= 0 || lBands <= 0 || lWidth * lBands > 1024 || lHeight <= 0) return;
  // R is how often the picture goes round the ring, P how many segments a band covers on each
  // turn. The far ring has 1024 / (256 * 4) = 1 turn and 16 / 1 / 4 = 4 segments a band; a single
  // 256-wide picture gives 4 turns of 4 segments.
  const int32_t R = 1024 / (lWidth * lBands);
  const int32_t P = 16 / R / lBands;
  // Glide coordinates run to 256 along the longer side of a texture and to a proportional share
  // along the shorter. One band of 512 by 128 gives sMax 256 and tMax 256 / (512 / 128) = 64.
  const int32_t sMax = lHeight * lBands > lWidth ? 256 / (lHeight * lBands / lWidth) : 256;
  const int32_t tMax = lHeight * lBands < lWidth ? 256 / (lWidth / (lHeight * lBands)) : 256;
  int32_t lSegment = 0;
  for (int32_t r = 0; r < R; ++r)
    for (int32_t k = 0; k < lBands; ++k)
      for (int32_t l = 0; l < P && lSegment < C_lNbBackgroundSegments; ++l, ++lSegment) {
        const float s0 = static_cast<float>(l * sMax / P), s1 = static_cast<float>((l + 1) * sMax / P);
        // The added 1 keeps a band's upper edge off the row it shares with the band before it:
        // band 1 of the far ring runs from 65 to 128.
        const float t0 = static_cast<float>(k * tMax / lBands + 1), t1 = static_cast<float>((k + 1) * tMax / lBands);
        // The corner order must match the faces built above: top, bottom, next top, then bottom,
        // next bottom, next top.
        stFaceTexture *p_stA = p_stObject->P_Triangle[2 * lSegment].Des_T.T_Des;
        stFaceTexture *p_stB = p_stObject->P_Triangle[2 * lSegment + 1].Des_T.T_Des;
        *p_stA = stFaceTexture{static_cast<int16_t>(g_lHorizonTexture), {{s0, t0}, {s0, t1}, {s1, t0}, {0, 0}}};
        *p_stB = stFaceTexture{static_cast<int16_t>(g_lHorizonTexture), {{s0, t1}, {s1, t1}, {s1, t0}, {0, 0}}};
      }
}

void fn_vInitBackgroundViewport() {
  // Mend: the whole open screen of the display type, not 640x480 on every screen.
  const int32_t lRight = (g_lScreenWidth > 0 ? g_lScreenWidth : 640) - 1;
  // The limits name the last pixel, hence the 1 taken off: a width of 640 ends at 639.
  const int32_t lBottom = (g_lScreenHeight > 0 ? g_lScreenHeight : 480) - 1;
  fn_vSetFieldOfView(110000, 6);
  fn_vSetViewportProjection(6, 0, 0, lRight, lBottom);
  fn_vSetViewportClipping(6, 0, 0, lRight, lBottom);
}

void fn_vInitBackground() {
  g_p_stBackgroundFar = fn_p_stAllocBackgroundObject();
  g_p_stBackgroundNear = fn_p_stAllocBackgroundObject();
  fn_vSetBackgroundDefaults(g_lBackgroundDefaultTop, g_lBackgroundDefaultBottom);
  // The far ring stands at 5000 and the near one at 4800, so the near ring passes the depth test
  // in front of it.
  fn_vBuildBackgroundLayer(g_p_stBackgroundFar, 256, 64, 4, 5000.0f, C_fBackgroundFactor, 0);
  fn_vBuildBackgroundLayer(g_p_stBackgroundNear, g_lBackgroundWidth, g_lBackgroundHeight, 1, 4800.0f,
                           C_fBackgroundFactor, 32);
  fn_vInitBackgroundViewport();
}

namespace {
// The screen vertices are shared, so each ring has to be transformed just before its own faces are
// drawn.
void fn_vTransformLayer(const stObjet *p_stObject, const stTransform *p_stCamera) {
  stTransform stT;
  fn_vComputeObjectToCamera(&p_stObject->Matrice, &p_stObject->Position, p_stCamera, &stT);
  fn_vTransformObject(p_stObject->Nb_Sommets, p_stObject->P_Sommet, stT, C_lTransformAll);
}
} // namespace

void fn_vDrawBackground(const stTransform *p_stCamera) {
  if (!g_p_stBackgroundFar || !g_p_stBackgroundNear) return;
  const int32_t lSavedFar = g_lFarDistance;
  // The rings stand thousands of units out, so the far limit is raised while they are drawn. The
  // saved value must come back at the end for the rest of the view.
  g_lFarDistance = 32767 * C_rOne;
  fn_vSelectPalette(g_lBackgroundPalette);
  fn_vSelectTexture(g_lHorizonTexture);
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  fn_vTransformLayer(g_p_stBackgroundFar, p_stCamera);
  g_p_fn_lDrawPolygon = fn_lDrawDarkenPolygon;
  fn_vDrawObjectTriangles(g_p_stBackgroundFar, nullptr, p_stCamera);
  g_p_fn_lDrawPolygon = fn_vDrawNothing;
  grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  // Adds the near picture, scaled by its alpha, to the pixels already there. At alpha 0 the far
  // ring shows through unchanged, so the far ring has to be drawn first.
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO);
  fn_vSelectTexture(g_lBackgroundTexture);
  fn_vTransformLayer(g_p_stBackgroundNear, p_stCamera);
  // With additive blending, fog mixed into this layer would be added on top of the far ring's
  // colours.
  fn_vFogOff();
  g_fPolygonGreyLevel = g_fBackgroundBrightness;
  g_p_fn_lDrawPolygon = fn_lDrawGreyAlphaPolygon;
  fn_vDrawObjectTriangles(g_p_stBackgroundNear, g_a_lBackgroundAlpha, p_stCamera);
  g_p_fn_lDrawPolygon = fn_vDrawNothing;
  fn_vFogOn();
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  // The line reads the screen vertices left by the near ring's transform, so nothing else may be
  // transformed in between.
  if (g_bBackgroundEditorOn) fn_vDrawBackgroundSegmentLine();
  g_lFarDistance = lSavedFar;
}

// ---- positions file ----

namespace {
// Saving and reading share this path, which gives each circuit its own file, named after it with
// the extension BND.
void fn_vPositionsPath(char *szPath, size_t ulSize) {
  char szName[256];
  fn_vSetFileExtension(szName, g_szCircuitFile, "BND");
  std::snprintf(szPath, ulSize, "%sZ9DataB\\Circuits\\%s", g_szInstallDir, szName);
}
} // namespace

// Writes one row per segment: top, bottom and the top vertex's alpha, which the reader copies to
// both vertices. The near ring's distance is not stored.
void fn_vSaveBackgroundPositions() {
  char szPath[PLT_C_ulMaxPath];
  fn_vPositionsPath(szPath, sizeof szPath);
  FILE *p_x = PLT_fn_p_xOpenFile(szPath, "wt");
  if (!p_x) fn_vFatalErrorBox("Background positions couldn't be saved.");
  for (int32_t i = 0; i < C_lNbBackgroundSegments; ++i)
    std::fprintf(p_x, "%ld %ld %ld\n", static_cast<long>(g_a_lBackgroundTop[i]),
                 static_cast<long>(g_a_lBackgroundBottom[i]), static_cast<long>(g_a_lBackgroundAlpha[2 * i]));
  std::fclose(p_x);
}

// Returns 0 with the tables untouched when the file can't be opened, otherwise 1, even for a short
// file: rows from the first unreadable one on keep their values. New heights show only after a
// rebuild, new alphas at the next draw.
int32_t fn_bReadBackgroundPositions() {
  char szPath[PLT_C_ulMaxPath];
  fn_vPositionsPath(szPath, sizeof szPath);
  FILE *p_x = PLT_fn_p_xOpenFile(szPath, "rt");
  if (!p_x) return 0;
  for (int32_t i = 0; i < C_lNbBackgroundSegments; ++i) {
    long lTop = 0, lBottom = 0, lAlpha = 0;
    if (std::fscanf(p_x, "%ld %ld %ld\n", &lTop, &lBottom, &lAlpha) != 3) break;
    g_a_lBackgroundTop[i] = static_cast<int32_t>(lTop);
    g_a_lBackgroundBottom[i] = static_cast<int32_t>(lBottom);
    // Mend: the alpha indexes the intensity table; keep it within the editor's range.
    const int32_t lA = lAlpha < 0 ? 0 : (lAlpha > 512 ? 512 : static_cast<int32_t>(lAlpha));
    g_a_lBackgroundAlpha[2 * i] = g_a_lBackgroundAlpha[2 * i + 1] = lA;
  }
  std::fclose(p_x);
  return 1;
}

// ---- editor ----

namespace {
constexpr uint8_t C_ucKeyU = 0x16, C_ucKeyJ = 0x24, C_ucKeyR = 0x13, C_ucKeyC = 0x2E, C_ucKeyH = 0x23, C_ucKeyN = 0x31,
                  C_ucKeyK = 0x25, C_ucKeyO = 0x18, C_ucKeyL = 0x26, C_ucKeyS = 0x1F;

bool fn_bKeyDown(uint8_t ucScan) { return g_a_ucKeyState[ucScan].load() != 0; }
// Waits for the release, so a held key gives one step and not one per frame.
bool fn_bCommand(uint8_t ucScan) {
  if (!fn_bKeyDown(ucScan)) return false;
  fn_vWaitKeyRelease(ucScan);
  return true;
}
// Heights and distance are part of the vertices, so each change of them needs this rebuild. Only
// the near ring follows the edits.
void fn_vRebuildNear() {
  if (g_p_stBackgroundNear)
    fn_vBuildBackgroundLayer(g_p_stBackgroundNear, g_lBackgroundWidth, g_lBackgroundHeight, 1, g_fBackgroundDistance,
                             C_fBackgroundFactor, 32);
}
} // namespace

void fn_vBackgroundEditor() {
  if (g_lBackgroundSegment < 0 || g_lBackgroundSegment >= C_lNbBackgroundSegments) g_lBackgroundSegment = 0;
  const int32_t k = g_lBackgroundSegment;
  if (fn_bKeyDown(DIK_LCONTROL) || fn_bKeyDown(DIK_RCONTROL)) {
    const bool bShift = fn_bKeyDown(DIK_LSHIFT) || fn_bKeyDown(DIK_RSHIFT);
    const int32_t lHeight = bShift ? 1000 : 100;
    if (fn_bCommand(C_ucKeyU)) g_a_lBackgroundTop[k] += lHeight, fn_vRebuildNear();
    if (fn_bCommand(C_ucKeyJ)) g_a_lBackgroundTop[k] -= lHeight, fn_vRebuildNear();
    if (fn_bCommand(C_ucKeyR)) g_a_lBackgroundBottom[k] += lHeight, fn_vRebuildNear();
    if (fn_bCommand(C_ucKeyC)) g_a_lBackgroundBottom[k] -= lHeight, fn_vRebuildNear();
    const int32_t lAlphaStep = bShift ? 10 : 1;
    int32_t lAlpha = g_a_lBackgroundAlpha[2 * k];
    if (fn_bCommand(C_ucKeyH)) lAlpha = lAlpha + lAlphaStep > 512 ? 512 : lAlpha + lAlphaStep;
    if (fn_bCommand(C_ucKeyN)) lAlpha = lAlpha - lAlphaStep < 0 ? 0 : lAlpha - lAlphaStep;
    // No rebuild here, since the alpha table is passed to each draw.
    g_a_lBackgroundAlpha[2 * k] = g_a_lBackgroundAlpha[2 * k + 1] = lAlpha;
    if (fn_bCommand(C_ucKeyK)) {
      g_lBackgroundSegment += bShift ? 2 : 1;
      // Any step past 15 goes back to segment 0, also the double one: 15 + 2 gives 0, not 1.
      if (g_lBackgroundSegment > C_lNbBackgroundSegments - 1) g_lBackgroundSegment = 0;
    }
    if (fn_bCommand(C_ucKeyO)) g_fBackgroundDistance += bShift ? 100.0f : 10.0f, fn_vRebuildNear();
    if (fn_bCommand(C_ucKeyL)) g_fBackgroundDistance -= bShift ? 100.0f : 10.0f, fn_vRebuildNear();
    if (bShift && fn_bCommand(C_ucKeyS)) fn_vSaveBackgroundPositions();
  }
  // Read again because CTRL K may just have moved the index, and the text should show the new
  // segment.
  const int32_t j = g_lBackgroundSegment;
  char szLine[80];
  std::snprintf(szLine, sizeof szLine, "CTRL UJ HAUT: %ld", static_cast<long>(g_a_lBackgroundTop[j]));
  fn_vDrawDebugText(350, 300, szLine);
  std::snprintf(szLine, sizeof szLine, "CTRL RC BAS: %ld", static_cast<long>(g_a_lBackgroundBottom[j]));
  fn_vDrawDebugText(350, 320, szLine);
  std::snprintf(szLine, sizeof szLine, "CTRL K INDEX: %ld", static_cast<long>(j));
  fn_vDrawDebugText(350, 340, szLine);
  std::snprintf(szLine, sizeof szLine, "CTRL OL DIST: %f", static_cast<double>(g_fBackgroundDistance));
  fn_vDrawDebugText(350, 360, szLine);
  fn_vDrawDebugText(350, 380, "CTRL SHIFT S : SAVE");
  std::snprintf(szLine, sizeof szLine, "CTRL HN ALPHA: %ld", static_cast<long>(g_a_lBackgroundAlpha[2 * j]));
  fn_vDrawDebugText(350, 400, szLine);
}

// Marks the left edge of the chosen segment, from its top to its bottom vertex. It is left out
// when either end falls outside the window, since the line is not clipped here.
void fn_vDrawBackgroundSegmentLine() {
  const int32_t k =
      g_lBackgroundSegment < 0 || g_lBackgroundSegment >= C_lNbBackgroundSegments ? 0 : g_lBackgroundSegment;
  const stScreenWindow &w = g_stScreenWindow;
  const float x0 = g_a_fVertexScreenX[2 * k], y0 = g_a_fVertexScreenY[2 * k];
  const float x1 = g_a_fVertexScreenX[2 * k + 1], y1 = g_a_fVertexScreenY[2 * k + 1];
  auto fn_bInside = [&](float x, float y) { return x >= w.fLeft && x <= w.fRight && y >= w.fTop && y <= w.fBottom; };
  if (!fn_bInside(x0, y0) || !fn_bInside(x1, y1)) return;
  GrVertex a, b;
  std::memset(&a, 0, sizeof a);
  std::memset(&b, 0, sizeof b);
  a.x = x0, a.y = y0, b.x = x1, b.y = y1;
  a.oow = b.oow = 1.0f;
  // Makes the line show over the rings, whose depth is already written; the usual test is put back
  // after it.
  grDepthBufferFunction(GR_CMP_ALWAYS);
  grConstantColorValue(0x00FF0000);
  g_ulConstantColour = 0x00FF0000;
  guColorCombineFunction(GR_COLORCOMBINE_CCRGB);
  grDrawLine(&a, &b);
  grDepthBufferFunction(GR_CMP_LESS);
}

// The filter goes back to the player's setting afterwards, while clamping and depth writing stay
// on for whatever is drawn next.
void fn_vDrawBackgroundInView(const stTransform *p_stCamera) {
  grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
  grDepthMask(FXTRUE);
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
  fn_vDrawBackground(p_stCamera);
  const GrTextureFilterMode_t eFilter =
      g_bBilinearFiltering ? GR_TEXTUREFILTER_BILINEAR : GR_TEXTUREFILTER_POINT_SAMPLED;
  grTexFilterMode(GR_TMU0, eFilter, eFilter);
}
