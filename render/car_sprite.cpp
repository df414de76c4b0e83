// Far-car sprites.
#include "render/car_sprite.h"

#include <cstring>

#include "platform/board.h"
#include "race/competitor.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "render/car_draw.h"
#include "render/palette.h"
#include "render/tex_memory.h"
#include "render/tex_project.h"
#include "render/transform.h"
#include "render/view_distance.h"
#include "render/viewport.h"
#include "sim/car.h"

// Draws a far car as one flat picture on the screen. fn_vAssignCarSprites matches each racing
// car's model to a palette name and stores the texture found in this table, indexed by competitor.
// fn_vDrawCarSprite then puts the car's centre in work vertex 0 and sets palette, texture and
// tint, and fn_vDrawScreenQuad builds a clipped rectangle around that vertex. The two view tests
// compare the car's axes with the camera's third row.
int32_t g_a_lCarSpriteTexture[26];

namespace {

char fn_cUpper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 32) : c; }

// The snap of the screen corners.
float fn_fSnap(float f) {
  // At this size a double moves in steps of 0.25, so adding and removing the bias rounds to a
  // quarter: 10.3 gives 10.25. The factor 1.5 keeps negative input in the same range.
  const double dBias = 1.5 * 1125899906842624.0; // 1.5 x 2^50
  return (float)(((double)f + dBias) - dBias);
}

} // namespace

// Compares the model name up to its first space, ignoring case, and the palette name must end
// there too: "AB 2" matches "ab" but not "abc". 0 also stands for a bad index, no driver or no
// match, so a caller can't tell these from a match on the first name.
int32_t fn_lFindCarSprite(int32_t lCompetitor) {
  if (lCompetitor < 0 || lCompetitor >= C_lNbMaxCompetitors) return 0;
  const stRosterDriver *p_stDriver = g_a_stCompetitor[lCompetitor].p_stRosterDriver;
  if (!p_stDriver) return 0;
  const char *szName = p_stDriver->szCarModel;
  int32_t lLength = -1;
  for (int32_t i = 0; i < 32 && i < (int32_t)sizeof p_stDriver->szCarModel; ++i)
    if (szName[i] == ' ' || szName[i] == '\0') {
      lLength = i;
      break;
    }
  if (lLength < 0) return 0;
  // Mend: the search runs over the palette names read, not the teams, so it never reads
  // past the names.
  int32_t lNames = g_lNbPLSNames;
  if (lNames > C_lNbMaxCarPaletteNames) lNames = C_lNbMaxCarPaletteNames;
  for (int32_t p = 0; p < lNames; ++p) {
    const char *szPal = pp_cPLSNames[p];
    int32_t i = 0;
    while (i < lLength && i < C_lPaletteNameSize && szPal[i] && fn_cUpper(szPal[i]) == fn_cUpper(szName[i])) ++i;
    if (i == lLength && (i >= C_lPaletteNameSize || szPal[i] == '\0')) return p;
  }
  return 0;
}

void fn_vAssignCarSprites() {
  for (int32_t i = 0; i < g_lNbRaceHumans + g_lNbRaceComputers && i < 26; ++i) {
    const int32_t s = fn_lFindCarSprite(i);
    // The index found among the palette names picks the texture too, so both lists must keep the
    // same order.
    if (s >= 0 && s < g_lNbCarSpriteTextures && s < C_lNbMaxCarSprites)
      g_a_lCarSpriteTexture[i] = g_a_lCarSpriteTextures[s];
  }
}

bool fn_bCarSeenEndOn(const stCar *p_stCar, const stTransform *p_stCamera) {
  if (g_lCurrentViewType == 1) return false;
  const stVector stAxis = {p_stCar->stDisplayMatrix[0], p_stCar->stDisplayMatrix[3], p_stCar->stDisplayMatrix[6]};
  // 58982 is about 0.9 in 16.16, an angle of some 26 degrees. The sign counts: a car turned the
  // other way gives a negative product and false.
  return fn_rDotProduct(&stAxis, &p_stCamera->stOrientation.a_stRow[2]) > 58982;
}

float fn_fCarSideView(const stCar *p_stCar, const stTransform *p_stCamera) {
  const stVector stSide = {p_stCar->stDisplayMatrix[1], p_stCar->stDisplayMatrix[4], p_stCar->stDisplayMatrix[7]};
  const tdrReal r = fn_rDotProduct(&stSide, &p_stCamera->stOrientation.a_stRow[2]);
  return (float)(r < 0 ? -(int64_t)r : r) / 65536.0f;
}

void fn_vDrawCarSprite(const stCar *p_stCar, const stTransform *p_stCamera, int32_t lAmbient) {
  // 4096 is full light and 2048 gives 127; the 64-bit product can't overflow before the clamp.
  int64_t llGrey = (int64_t)lAmbient * 255 / 4096;
  if (llGrey > 255) llGrey = 255;
  if (llGrey < 0) llGrey = 0;
  const uint32_t ulGrey = (uint32_t)llGrey;
  const stVector stCentre = {p_stCar->stDisplayPosition.x, p_stCar->stDisplayPosition.y,
                             fn_lWrapAdd(p_stCar->stDisplayPosition.z, 20000)};
  stMatrix stIdentity;
  fn_vSetIdentityMatrix(&stIdentity);
  const stVector stOrigin = {0, 0, 0};
  stTransform stT;
  // The centre is already in world coordinates, so an identity object at the origin leaves just
  // the camera's transform.
  fn_vComputeObjectToCamera(&stIdentity, &stOrigin, p_stCamera, &stT);
  fn_vTransformObject(1, &stCentre, stT, C_lTransformAll);
  const int32_t lCar = p_stCar->lCarIndex;
  fn_vSelectPalette(fn_lCarPalette(lCar));
  if (lCar >= 0 && lCar < 26) fn_vSelectTexture(g_a_lCarSpriteTexture[lCar]);
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  grConstantColorValue(ulGrey << 16 | ulGrey << 8 | ulGrey);
  guColorCombineFunction(GR_COLORCOMBINE_TEXTURE_TIMES_CCRGB);
  grDepthMask(FXTRUE);
  fn_vDrawScreenQuad(0, 5.0f * 0.25f, 5.0f * 0.1f, 0.0f, 0.0f, 255.0f, 127.0f, 255.0f);
}

void fn_vDrawScreenQuad(int32_t i, float a, float b, float s0, float t0, float s1, float t1, float fAlpha) {
  if (i < 0 || i >= C_lNbWorkVertices) return;
  const int32_t lZ = g_a_lVertexCamZ[i];
  if (lZ < g_lNearDistance || lZ > g_lFarDistance) return;
  const float x = g_a_fVertexScreenX[i], y = g_a_fVertexScreenY[i], q = g_a_fVertexOow[i];
  const float W = a * g_fScaleXPixels * q, H = b * g_fScaleYPixels * q;
  float fL = x - W, fR = x + W, fT = y - H, fB = y + H;
  float fS0 = s0, fS1 = s1, fT0 = t0, fT1 = t1;
  const stScreenWindow &w = g_stScreenWindow;
  if (fL >= w.fRight || fR < w.fLeft || fT >= w.fBottom || fB < w.fTop) return;
  // Edges crossing the window move onto it, the texture following linearly.
  if (fL < w.fLeft) {
    fS0 = s0 + (s1 - s0) * (w.fLeft - fL) / (fR - fL);
    fL = w.fLeft;
  }
  if (fR > w.fRight) {
    // Measured from x - W, since fL may already have moved onto the window. With edges 0 and 100,
    // a window ending at 75 and s from 0 to 255, fS1 becomes 191.25.
    fS1 = s0 + (s1 - s0) * (w.fRight - (x - W)) / (fR - (x - W));
    fR = w.fRight;
  }
  if (fT < w.fTop) {
    fT0 = t0 + (t1 - t0) * (w.fTop - fT) / (fB - fT);
    fT = w.fTop;
  }
  if (fB > w.fBottom) {
    fT1 = t0 + (t1 - t0) * (w.fBottom - (y - H)) / (fB - (y - H));
    fB = w.fBottom;
  }
  GrVertex a_stV[4];
  std::memset(a_stV, 0, sizeof a_stV);
  const float a_fX[4] = {fL, fL, fR, fR}, a_fY[4] = {fT, fB, fT, fB};
  const float a_fS[4] = {fS0, fS0, fS1, fS1}, a_fT[4] = {fT0, fT1, fT0, fT1};
  for (int k = 0; k < 4; ++k) {
    a_stV[k].x = fn_fSnap(a_fX[k]);
    a_stV[k].y = fn_fSnap(a_fY[k]);
    a_stV[k].oow = q;
    a_stV[k].a = fAlpha;
    // The board takes s and t multiplied by 1/w; one q for all corners keeps the picture flat.
    a_stV[k].tmuvtx[0].sow = a_fS[k] * q;
    a_stV[k].tmuvtx[0].tow = a_fT[k] * q;
    a_stV[k].tmuvtx[0].oow = q;
  }
  grDrawTriangle(&a_stV[0], &a_stV[1], &a_stV[2]);
  grDrawTriangle(&a_stV[1], &a_stV[2], &a_stV[3]);
}
