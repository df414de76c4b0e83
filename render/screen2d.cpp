// The 2D screen layer, the loading screen and the billboard.
#include "render/screen2d.h"

#include <cstring>

#include "core/erm.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "race/race_pending.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/palette.h"
#include "render/transform.h"
#include "render/view_distance.h"
#include "render/viewport.h"
#include "sim/loadpics.h"

// Keeps a 16-bit picture in memory and puts it on the board, with the loading screen built on top
// of it. Loading runs from fn_vStartLoadingScreen through fn_vDrawLoadingProgress to
// fn_vEndLoadingScreen; a progress step restores the background first, then lays the gauge over
// it, then presents the buffer. g_stLoadingScreen carries the refresh timing and the cursor state
// between these calls. Two colour tables are filled from a palette on request. The billboard goes
// another way: it sends triangles straight to Glide from the projected work vertices.
uint32_t g_a_ulColourTable16[256];
uint32_t g_ulPackedColours[C_lNbPackedColours];
// The last key and cursor start at -1 and -2. A visible selector is not -1, and -2 differs from
// the starting selector too.
stLoadingScreen g_stLoadingScreen = {0, 0, 0, 0, C_ulLoadingRefreshStart, 0, -1, -2};
int32_t g_lCursorSelector = -1;

namespace {

// Components run from 0 to 63; fn_vInitPackedColours multiplies them by 4, so 63 becomes 252.
constexpr uint8_t C_a_ucPacked[C_lNbPackedColours][3] = {
    {0, 0, 0},  {42, 42, 42}, {37, 30, 45}, {37, 35, 55}, {63, 63, 63}, {0, 0, 63},   {63, 0, 0},
    {0, 63, 0}, {63, 63, 0},  {63, 0, 63},  {0, 63, 63},  {30, 30, 63}, {30, 30, 30}, {0, 0, 30},
    {30, 0, 0}, {0, 45, 0},   {30, 30, 0},  {30, 0, 30},  {0, 30, 30}};

} // namespace

void fn_vPresentScreenBuffer() {
  // The cursor is drawn into the buffer itself, so it stays in the picture until the background is
  // copied again.
  if (!g_stLoadingScreen.bHideCursor && g_p_wScreenBuffer) fn_vDrawMouseCursor(g_p_wScreenBuffer, 0);
  grDepthBufferFunction(GR_CMP_ALWAYS);
  grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE,
                 FXFALSE);
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  // Sixteen bands of 30 lines make 480 lines. A line is 640 pixels of 2 bytes, 1280 bytes, so a
  // band starts 30 * 1280 = 38400 bytes after the one before. The buffer must hold at least 640 x
  // 480 pixels.
  if (g_p_wScreenBuffer)
    for (int32_t k = 0; k < 16; ++k)
      grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, (FxU32)(30 * k), GR_LFB_SRC_FMT_565, 640, 30, 1280,
                       reinterpret_cast<const uint8_t *>(g_p_wScreenBuffer) + 38400 * k);
  grBufferSwap(0);
}

// Returns 0 when the old picture can stay and 1 when the caller has to draw its overlay again. It
// returns 1 even if there is no image to copy.
int32_t fn_bRestoreLoadingBackground(int32_t lKey) {
  stLoadingScreen &s = g_stLoadingScreen;
  const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
  // The unsigned difference stays right when the millisecond clock wraps past zero.
  const uint32_t ulElapsed = ulNow - s.ulLastForcedCopy;
  // A requested copy waits until 40 ms after the last timed one. At 25 ms the request falls
  // through to the test below, and stays pending if that test returns 0.
  if (ulElapsed >= s.ulRefreshInterval || (s.bForceCopy && ulElapsed >= 40)) {
    s.bForceCopy = 0;
    // A skip needs a cursor on screen and the same key and cursor as last time. With the selector
    // at -1 the background is copied on every call.
    s.ulLastForcedCopy = ulNow;
  } else if (g_lCursorSelector != -1 && lKey == s.lLastKey && g_lCursorSelector == s.lLastCursor) {
    return 0;
  }
  s.lLastKey = lKey;
  s.lLastCursor = g_lCursorSelector;
  if (g_p_wLoadingImage && g_p_wScreenBuffer)
    std::memcpy(g_p_wScreenBuffer, g_p_wLoadingImage, (size_t)g_lScreenWidth * (size_t)g_lScreenHeight * 2);
  s.bForceCopy = 0;
  // Pixels saved from under the cursor belong to the overwritten picture; putting them back later
  // would spoil the new one.
  fn_vForgetCursorBackgrounds();
  return 1;
}

void fn_vStartLoadingScreen(int32_t lTotal, const char *) {
  // With no cursor selected, fn_bRestoreLoadingBackground cannot skip its copy.
  g_lCursorSelector = -1;
  g_stLoadingScreen.bHideCursor = 1;
  // The image must be read before the restore below, which copies from g_p_wLoadingImage.
  fn_vReadLoadingImage();
  fn_vClearFrame();
  fn_bRestoreLoadingBackground(0);
  fn_vSwapFrame();
  g_stLoadingScreen.lTotal = lTotal;
  g_stLoadingScreen.lStep = 0;
}

void fn_vDrawLoadingProgress(int32_t lPercent) {
  fn_vClearFrame();
  g_stLoadingScreen.lStep += 32;
  fn_bRestoreLoadingBackground(0);
  fn_vDrawProgressBar(lPercent);
  fn_vPresentScreenBuffer();
}

void fn_vDrawProgressBar(int32_t lPercent) {
  const uint16_t *p_uwGauge = static_cast<const uint16_t *>(g_Jauge.p_vAddress);
  if (!p_uwGauge || !g_p_wScreenBuffer) return;
  // Mend: the percentage and the gauge are kept inside the gauge picture and the screen.
  if (lPercent < 0) lPercent = 0;
  if (lPercent > 100) lPercent = 100;
  // The product is taken in 64 bits so a wide gauge cannot overflow. A 400-pixel gauge at 50
  // percent shows 200 pixels.
  int32_t n = (int32_t)((int64_t)g_Jauge.lWidth * lPercent / 100);
  if (n > g_lScreenWidth - C_lGaugeX) n = g_lScreenWidth - C_lGaugeX;
  // Rows step by the full gauge width in the source and the screen width in the buffer, whatever
  // part n is shown.
  for (int32_t y = 0; y < g_Jauge.lHeight && C_lGaugeY + y < g_lScreenHeight; ++y)
    if (n > 0)
      std::memcpy(g_p_wScreenBuffer + (size_t)(C_lGaugeY + y) * (size_t)g_lScreenWidth + C_lGaugeX,
                  p_uwGauge + (size_t)y * (size_t)g_Jauge.lWidth, (size_t)n * 2);
}

void fn_vEndLoadingScreen() {
  MEM_fn_vFreeBlockStorage(&g_stLoadingPictureBlock);
  g_stLoadingPictureBlock.p_ucBegin = nullptr;
  // The null pointers make a later progress bar return at once and a later background restore skip
  // its copy.
  g_p_wLoadingImage = nullptr;
  g_Jauge.p_vAddress = nullptr;
  g_Jauge.p_vPalette = nullptr;
  Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrFreeBlockStorage, GAME_C_uwFatalBelow);
  g_stLoadingScreen.lStep = 0;
  g_stLoadingScreen.bHideCursor = 0;
}

void fn_vLoadingProgressNothing() {}

void fn_vBuildShadedPalette16(const uint8_t *p_ucPalette, int32_t lRow, int32_t lRed, int32_t lGreen, int32_t lBlue) {
  // The table holds one row.
  if (lRow != 0 || !p_ucPalette) return;
  // A factor of 128 leaves the component as it is; lower values darken it, higher ones move it
  // towards 255. For 200, a factor of 64 gives 100 and 192 gives 200 + (55 * 64 >> 7) = 227.
  auto fn_lShade = [](int32_t c, int32_t k) { return k < 128 ? (c * k) >> 7 : c + (((255 - c) * (k - 128)) >> 7); };
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t r = fn_lShade(p_ucPalette[3 * i], lRed), g = fn_lShade(p_ucPalette[3 * i + 1], lGreen),
                  b = fn_lShade(p_ucPalette[3 * i + 2], lBlue);
    // Format 3 packs 5-5-5 bits, any other format 5-6-5.
    const uint32_t ul = g_ucPixelFormat == 3 ? (uint32_t)((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3))
                                             : (uint32_t)((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    // The pixel is repeated in both halves of the word, so one 32-bit write covers two pixels.
    g_a_ulColourTable16[i] = ul | ul << 16;
  }
}

void fn_vInitPackedColours(const uint8_t *p_ucPalette) {
  for (int32_t i = 0; i < C_lNbPackedColours; ++i) {
    const int32_t r = C_a_ucPacked[i][0] * 4, g = C_a_ucPacked[i][1] * 4, b = C_a_ucPacked[i][2] * 4;
    // Without a palette the entry is 0xRRGGBB: {63, 0, 0} gives 0xFC0000. Otherwise it is an index
    // into the given palette, so the table must be rebuilt when that palette changes.
    if (g_bTrueColour || !p_ucPalette) g_ulPackedColours[i] = (uint32_t)(r << 16 | g << 8 | b);
    else g_ulPackedColours[i] = fn_ucNearestPaletteIndex(p_ucPalette, r, g, b);
  }
}

// Draws four rectangles that meet at the projected vertex. The texture coordinates s1, t1 belong
// to the centre and s0, t0 to the outer corners, so one quarter picture is mirrored into a whole
// glow.
void fn_vDrawBillboard(int32_t lVertex, float fHalfWidth, float fHalfHeight, float s0, float t0, float s1, float t1,
                       float fOuterRed, float fOuterGreen, float fOuterBlue, float fCentreRed, float fCentreGreen,
                       float fCentreBlue, float fAlpha) {
  if (lVertex < 0 || lVertex >= C_lNbWorkVertices) return;
  const int32_t lZ = g_a_lVertexCamZ[lVertex];
  if (lZ < g_lNearDistance || lZ > g_lFarDistance) return;
  const float w = g_a_fVertexOow[lVertex];
  const float sx = g_a_fVertexScreenX[lVertex], sy = g_a_fVertexScreenY[lVertex];
  // One over the depth scales the half sizes, so the billboard shrinks with distance.
  const float hw = fHalfWidth * g_fScaleXPixels * w, hh = fHalfHeight * g_fScaleYPixels * w;
  const stScreenWindow &win = g_stScreenWindow;
  // Quadrants: upper-left, upper-right, lower-right, lower-left (dx, dy signs of the outer corner).
  const int a_iSign[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto &q : a_iSign) {
    // Rectangle [xl, xr] x [yt, yb]; s and t at its sides; which sides hold the centre.
    float xl = q[0] < 0 ? sx - hw : sx, xr = q[0] < 0 ? sx : sx + hw;
    float yt = q[1] < 0 ? sy - hh : sy, yb = q[1] < 0 ? sy : sy + hh;
    const bool bCentreLeft = q[0] > 0, bCentreTop = q[1] > 0;
    float sl = bCentreLeft ? s1 : s0, sr = bCentreLeft ? s0 : s1;
    float tt = bCentreTop ? t1 : t0, tb = bCentreTop ? t0 : t1;
    // This test also protects the divisions below: a rectangle that gets past it and crosses a
    // window side has a width or height above zero.
    if (xl >= win.fRight || xr < win.fLeft || yt >= win.fBottom || yb < win.fTop) continue;
    const float xl0 = xl, xr0 = xr, yt0 = yt, yb0 = yb, sl0 = sl, sr0 = sr, tt0 = tt, tb0 = tb;
    if (xl < win.fLeft) {
      // With the side at -10, the other at 30 and the window starting at 0, the texture coordinate
      // moves 10/40, a quarter of the way.
      sl = sl0 + (sr0 - sl0) * (win.fLeft - xl0) / (xr0 - xl0);
      xl = win.fLeft;
    }
    if (xr > win.fRight) {
      sr = sl0 + (sr0 - sl0) * (win.fRight - xl0) / (xr0 - xl0);
      xr = win.fRight;
    }
    if (yt < win.fTop) {
      tt = tt0 + (tb0 - tt0) * (win.fTop - yt0) / (yb0 - yt0);
      yt = win.fTop;
    }
    if (yb > win.fBottom) {
      tb = tt0 + (tb0 - tt0) * (win.fBottom - yt0) / (yb0 - yt0);
      yb = win.fBottom;
    }
    GrVertex a_stV[4];
    std::memset(a_stV, 0, sizeof a_stV);
    const float a_fX[4] = {xl, xr, xr, xl}, a_fY[4] = {yt, yt, yb, yb};
    const float a_fS[4] = {sl, sr, sr, sl}, a_fT[4] = {tt, tt, tb, tb};
    for (int k = 0; k < 4; ++k) {
      const bool bCentre = (a_fX[k] == (bCentreLeft ? xl : xr)) && (a_fY[k] == (bCentreTop ? yt : yb)) &&
                           (bCentreLeft ? xl0 : xr0) == sx && (bCentreTop ? yt0 : yb0) == sy;
      a_stV[k].x = a_fX[k];
      a_stV[k].y = a_fY[k];
      a_stV[k].r = bCentre ? fCentreRed : fOuterRed;
      a_stV[k].g = bCentre ? fCentreGreen : fOuterGreen;
      a_stV[k].b = bCentre ? fCentreBlue : fOuterBlue;
      a_stV[k].a = fAlpha;
      a_stV[k].oow = w;
      // Glide wants s and t already multiplied by one over w. All four corners share w because the
      // billboard lies at a single depth.
      a_stV[k].tmuvtx[0].sow = a_fS[k] * w;
      a_stV[k].tmuvtx[0].tow = a_fT[k] * w;
      a_stV[k].tmuvtx[0].oow = w;
    }
    grDrawTriangle(&a_stV[0], &a_stV[1], &a_stV[2]);
    grDrawTriangle(&a_stV[0], &a_stV[2], &a_stV[3]);
  }
}
