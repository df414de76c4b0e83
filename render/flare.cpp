// Lens flare: its description from the weather file, the sun's occlusion read from the
// depth buffer, the glare read from the frame, and the disks and rays.
#include "render/flare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/error.h"
#include "core/ksbf.h"
#include "core/logs.h"
#include "core/settings.h"
#include "platform/board.h"
#include "platform/plat_path.h"
#include "render/picture.h"
#include "render/polygon.h"
#include "render/sky.h"
#include "render/tex_memory.h"
#include "render/viewport.h"
#include "render/weather.h"

// Draws the lens flare around the sun's screen position. The picture and the shapes come from the
// weather file, or the shapes from a text script that fills the same g_stLensFlare. Each
// fn_vDrawLensFlare call tests sample points against the depth buffer, takes the mean of the free
// ones as the flare's centre, measures the glare there in the back buffer and turns both into a
// size for the disks and rays. The scene must be drawn before that call, as both buffers are read
// back. g_stSunGlare carries over between calls and smooths the glare.
stLensFlare g_stLensFlare;
stSunGlare g_stSunGlare;
stFlareResult g_stFlareResult;
// -1 until fn_vLoadFlareTextures has downloaded the picture.
int32_t g_lFlareTexture = -1;
stFlareRect g_a_stFlareRects[4];
int32_t g_bLensFlareOn;

// Pixel offsets from the sun: the middle, then four rings of four at radii of about 5, 8, 10 and
// 12. Each ring sums to zero, so a fully free sun gives its own position as the centre. The size
// formulas divide by 17, the number of points here.
const int32_t g_a_a_lSunSamples[C_lNbSunSamples][2] = {{0, 0},   {3, 4},  {4, -3},   {-4, 3},  {-3, -4}, {8, -1},
                                                       {-8, 1},  {1, 8},  {-1, -8},  {7, 7},   {7, -7},  {-7, 7},
                                                       {-7, -7}, {12, 1}, {-12, -1}, {-1, 12}, {1, -12}};

namespace {

// Takes the 32 bits as they are, without converting the number: 0x3F800000 reads as 1.0.
float fn_fReadFloat(stKSBFFile *p_stFile) {
  const uint32_t ul = KSBF_fn_ulReadU32(p_stFile);
  float f;
  std::memcpy(&f, &ul, sizeof f);
  return f;
}

[[noreturn]] void fn_vLockFailed() { fn_vFatalErrorBox("Lock failed! Cliquez sur le mulot!"); }

} // namespace

// The order of the reads is the file's layout, so no read may move or be skipped. Counts are
// checked as unsigned before the arrays are written, so a negative one also fails the test.
void fn_vReadBinaryLensFlare(stKSBFFile *p_stFile) {
  stLensFlare &st = g_stLensFlare;
  const uint32_t ulDisks = KSBF_fn_ulReadU32(p_stFile);
  if (ulDisks > static_cast<uint32_t>(C_lNbMaxLensDisks)) fn_vFatalError("BINARY", "LENSDISKS", p_stFile->szName);
  for (uint32_t i = 0; i < ulDisks; ++i) {
    stLensDisk &d = st.a_stDisks[i];
    // The mask keeps the shape within the four entries of g_a_stFlareRects.
    d.lShape = static_cast<int32_t>(KSBF_fn_ulReadU32(p_stFile) & 3);
    d.fRadius = fn_fReadFloat(p_stFile);
    d.bProportional = static_cast<int32_t>(KSBF_fn_ulReadU32(p_stFile));
    d.fCoordinate = fn_fReadFloat(p_stFile);
    d.fAlpha = fn_fReadFloat(p_stFile);
    d.fRed = fn_fReadFloat(p_stFile);
    d.fGreen = fn_fReadFloat(p_stFile);
    d.fBlue = fn_fReadFloat(p_stFile);
  }
  st.lNbDisks = static_cast<int32_t>(ulDisks);
  const uint32_t ulRays = KSBF_fn_ulReadU32(p_stFile);
  if (ulRays > static_cast<uint32_t>(C_lNbMaxLensRays)) fn_vFatalError("BINARY", "LENSRAYS", p_stFile->szName);
  // Both alphas follow the ray count and are present even when that count is 0.
  st.fRayAlphaCentre = fn_fReadFloat(p_stFile);
  st.fRayAlphaEnd = fn_fReadFloat(p_stFile);
  for (uint32_t i = 0; i < ulRays; ++i) {
    st.a_stRays[i].fX = fn_fReadFloat(p_stFile);
    st.a_stRays[i].fY = fn_fReadFloat(p_stFile);
  }
  st.lNbRays = static_cast<int32_t>(ulRays);
}

void fn_vLoadFlareTextures() {
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat(C_szWeatherFile, KSBF_eFormatWeather, &stFile) != 0)
    fn_vFatalError("FILEIO", "READ", C_szWeatherFile);
  stBitmap stPicture{};
  // The picture comes before the flare description in the file, so it must be read first.
  fn_vReadBinaryBMP(&stFile, &stPicture);
  // The flare texture takes one byte a texel.
  if (fn_lBytesPerPixel(stPicture.ucFormat) != 1 || stPicture.lWidth <= 0 || stPicture.lHeight <= 0)
    fn_vFatalError("BINARY", "FLARE", stFile.szName);
  const int32_t lLod = fn_lGetGlideLod(stPicture.lWidth, stPicture.lHeight);
  const int32_t lAspect = fn_lGetGlideAspectRatio(stPicture.lWidth, stPicture.lHeight);
  g_lFlareTexture = fn_lDownloadTexture(0, 0, 0, 0, 0, stPicture.lWidth, stPicture.lHeight, lLod, lLod, lAspect,
                                        GR_TEXFMT_INTENSITY_8, 0, 0, stPicture.p_vAddress);
  // The four shapes are the quarters of a 256 by 256 texture space, each kept one unit inside its
  // borders so that neighbouring shapes don't bleed in.
  g_a_stFlareRects[0] = {1, 1, 127, 127};
  g_a_stFlareRects[1] = {129, 1, 255, 127};
  g_a_stFlareRects[2] = {1, 129, 127, 255};
  g_a_stFlareRects[3] = {129, 129, 255, 255};
  fn_vReadBinaryLensFlare(&stFile);
  KSBF_fn_vClose(&stFile);
}

// Expects its lines in a fixed order: disk count, four lines a disk, ray count, ray alphas, one
// line a ray. A disk or ray value that doesn't parse stays zero.
void fn_vReadLensFlareScript(const char *szName) {
  char szPath[PLT_C_ulMaxPath];
  std::snprintf(szPath, sizeof szPath, "%sZ9Data\\Scripts\\%s.LST", g_szInstallDir, szName);
  FILE *p_x = PLT_fn_p_xOpenFile(szPath, "rt");
  if (!p_x) fn_vFatalError("FILEIO", "OPEN", szPath);
  stLensFlare &st = g_stLensFlare;
  char szLine[C_ulConfigLineSize] = "";
  auto fn_bLine = [&]() { return fn_szReadConfigLine(szLine, p_x) != nullptr; };
  long lCount = 0;
  if (fn_bLine()) std::sscanf(szLine, "Number of disks: %ld", &lCount);
  if (lCount >= 20) fn_vFatalErrorBox("Too much lens disks");
  st.lNbDisks = 0;
  for (long i = 0; i < lCount && fn_bLine(); ++i) {
    stLensDisk d{};
    long lShape = 0;
    std::sscanf(szLine, "Shape: %ld", &lShape);
    d.lShape = static_cast<int32_t>(lShape & 3);
    char szWord[64] = "";
    if (fn_bLine()) std::sscanf(szLine, "Rayon: %63s %f", szWord, &d.fRadius);
    d.bProportional = std::strcmp(szWord, "PROPORTIONNAL") == 0;
    if (fn_bLine()) std::sscanf(szLine, "Coordinate: %f", &d.fCoordinate);
    if (fn_bLine())
      std::sscanf(szLine, "Alpha, Red, Green, Blue: %f %f %f %f", &d.fAlpha, &d.fRed, &d.fGreen, &d.fBlue);
    // Counts what is stored, not what was announced: if 5 disks are promised and the file ends
    // after 3, lNbDisks is 3.
    if (i < C_lNbMaxLensDisks) st.a_stDisks[st.lNbDisks++] = d;
  }
  lCount = 0;
  if (fn_bLine()) std::sscanf(szLine, "Number of rays: %ld", &lCount);
  if (lCount >= 20) fn_vFatalErrorBox("Too much lens rays");
  if (fn_bLine()) std::sscanf(szLine, "Alpha center and extremum: %f %f", &st.fRayAlphaCentre, &st.fRayAlphaEnd);
  st.lNbRays = 0;
  for (long i = 0; i < lCount && fn_bLine(); ++i) {
    stLensRay r{};
    std::sscanf(szLine, "Extremum coordinates: %f %f", &r.fX, &r.fY);
    if (i < C_lNbMaxLensRays) st.a_stRays[st.lNbRays++] = r;
  }
  std::fclose(p_x);
}

// Each call adds a sample to the running average in g_stSunGlare, so an extra call in a frame
// would change how fast the glare follows the picture.
float fn_fMeasureSunGlare(int32_t x, int32_t y) {
  GrLfbInfo_t stInfo{};
  stInfo.size = sizeof stInfo;
  const int32_t lX = g_a_lScreenClampX[x & 1023], lY = g_a_lScreenClampY[y & 1023];
  BRD_fn_vNextLockReads(lX, lY, 1, 1); // the lock copies the one pixel read
  if (!grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &stInfo))
    fn_vLockFailed();
  const uint16_t uw =
      static_cast<const uint16_t *>(stInfo.lfbPtr)[static_cast<size_t>(lY) * (stInfo.strideInBytes / 2) + lX];
  grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
  // The pixel is 5-6-5; dropping green's lowest bit puts all three channels on 0 to 31.
  const int32_t r = (uw >> 11) & 31, g = (uw >> 6) & 31, b = uw & 31;
  const int32_t m = (r + g + b) / 3;
  // Measures how far the colour is from grey: any grey gives 0, while 31, 31, 0 has mean 20 and
  // gives 11 + 11 + 20 = 42.
  const int32_t lSpread = std::abs(r - m) + std::abs(g - m) + std::abs(b - m);
  stSunGlare &s = g_stSunGlare;
  s.lTotal += lSpread;
  if (s.lCount < 16) {
    ++s.lCount;
    s.lAverage = s.lTotal / s.lCount;
  } else {
    // From the 17th sample on, the old average leaves the total in place of the oldest sample, so
    // no history is stored. With total 160 and average 10, a sample of 26 gives 186 - 10 = 176 and
    // average 11.
    s.lTotal -= s.lAverage;
    s.lAverage = s.lTotal >> 4;
  }
  const float fA = static_cast<float>(s.lAverage) / 37.0f;
  // Rises with the average but stays below 0.75; an average of 37 gives 0.375.
  return (fA * 0.75f) / (1.0f + fA);
}

void fn_vDrawFlareDisk(float x, float y, float r, float s0, float t0, float s1, float t1, float fAlpha, float fRed,
                       float fGreen, float fBlue) {
  const stScreenWindow &w = g_stScreenWindow;
  float x0 = x - r, x1 = x + r, y0 = y - r, y1 = y + r;
  // Written as a negated test so that a NaN is dropped too; it also keeps the divisions below from
  // dividing by zero.
  if (!(x1 > x0) || !(y1 > y0)) return;
  // Clip the square, carrying its texture coordinates along x and y.
  const float fS = (s1 - s0) / (x1 - x0), fT = (t1 - t0) / (y1 - y0);
  // With x from -10 to 30, s from 1 to 127 and a window starting at 0, fS is 3.15 and s0 becomes
  // 32.5.
  if (x0 < w.fLeft) s0 += (w.fLeft - x0) * fS, x0 = w.fLeft;
  if (x1 > w.fRight) s1 -= (x1 - w.fRight) * fS, x1 = w.fRight;
  if (y0 < w.fTop) t0 += (w.fTop - y0) * fT, y0 = w.fTop;
  if (y1 > w.fBottom) t1 -= (y1 - w.fBottom) * fT, y1 = w.fBottom;
  // A square wholly outside the window has its edges crossed by the clipping and ends here.
  if (!(x1 > x0) || !(y1 > y0)) return;
  const float a_fXY[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  const float a_fST[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
  GrVertex a_st[4];
  for (int i = 0; i < 4; ++i) {
    std::memset(&a_st[i], 0, sizeof a_st[i]);
    const int32_t lX = static_cast<int32_t>(a_fXY[i][0]) & 1023, lY = static_cast<int32_t>(a_fXY[i][1]) & 1023;
    a_st[i].x = static_cast<float>(g_a_lScreenClampX[lX]);
    a_st[i].y = static_cast<float>(g_a_lScreenClampY[lY]);
    // The same depth at each corner makes the texture run linearly; s and t carry the same factor
    // of 10.
    a_st[i].oow = 10.0f;
    a_st[i].tmuvtx[0].oow = 10.0f;
    a_st[i].tmuvtx[0].sow = 10.0f * a_fST[i][0];
    a_st[i].tmuvtx[0].tow = 10.0f * a_fST[i][1];
    a_st[i].r = fRed, a_st[i].g = fGreen, a_st[i].b = fBlue, a_st[i].a = fAlpha;
  }
  grDrawTriangle(&a_st[0], &a_st[1], &a_st[2]);
  grDrawTriangle(&a_st[0], &a_st[2], &a_st[3]);
}

// Only the far end B is clipped. The start A must lie inside the window, as the mean of the free
// sample points does.
void fn_vDrawFlareRay(float x, float y, float dx, float dy) {
  const stScreenWindow &w = g_stScreenWindow;
  const float fA0 = g_fSunIntensity * g_stLensFlare.fRayAlphaCentre;
  float bx = x + dx, by = y + dy, fA1 = g_fSunIntensity * g_stLensFlare.fRayAlphaEnd;
  // B moves along the line towards A into the window, its alpha following.
  auto fn_vClip = [&](float fB, float fA, float fEdge, bool bBelow) {
    if (bBelow ? fB < fEdge : fB > fEdge) {
      // The share of the line that stays: from 100 to -100 with the edge at 0 it is 0.5, and the
      // end alpha moves halfway towards fA0.
      const float f = (fEdge - fA) / (fB - fA);
      bx = x + (bx - x) * f;
      by = y + (by - y) * f;
      fA1 = fA0 + (fA1 - fA0) * f;
    }
  };
  if (bx != x) fn_vClip(bx, x, w.fLeft, true);
  if (bx != x) fn_vClip(bx, x, w.fRight, false);
  if (by != y) fn_vClip(by, y, w.fTop, true);
  if (by != y) fn_vClip(by, y, w.fBottom, false);
  auto fn_fSnap = [](float f) { return static_cast<float>((static_cast<double>(f) + 0x1.8p50) - 0x1.8p50); };
  GrVertex a, b;
  std::memset(&a, 0, sizeof a);
  std::memset(&b, 0, sizeof b);
  a.oow = b.oow = 10.0f;
  a.x = fn_fSnap(x), a.y = fn_fSnap(y), a.a = fA0;
  b.x = fn_fSnap(bx), b.y = fn_fSnap(by), b.a = fA1;
  grDrawLine(&a, &b);
}

void fn_vDrawLensFlare(int32_t lSunX, int32_t lSunY, int32_t bSunInView) {
  // Cleared before the early returns, so that a call without a flare doesn't leave the last one's
  // result.
  g_stFlareResult = stFlareResult{};
  if (!g_bLensFlareOn || !bSunInView) return;
  // The points inside the clip rectangle and the pixels they test, whose bounds are all
  // the lock has to copy.
  const stScreenWindow &w = g_stScreenWindow;
  struct stPoint {
    int32_t x, y, lX, lY;
  } a_stPoints[C_lNbSunSamples];
  int32_t lPoints = 0, lX0 = 0, lY0 = 0, lX1 = -1, lY1 = -1;
  for (const auto &a_l : g_a_a_lSunSamples) {
    const int32_t x = lSunX + a_l[0], y = lSunY + a_l[1];
    if (x < w.fLeft || x > w.fRight || y < w.fTop || y > w.fBottom) continue;
    const stPoint p{x, y, g_a_lScreenClampX[x & 1023], g_a_lScreenClampY[y & 1023]};
    if (lPoints == 0) lX0 = lX1 = p.lX, lY0 = lY1 = p.lY;
    lX0 = std::min(lX0, p.lX), lX1 = std::max(lX1, p.lX), lY0 = std::min(lY0, p.lY), lY1 = std::max(lY1, p.lY);
    a_stPoints[lPoints++] = p;
  }
  // With no point inside the window the bounds are still 0 and -1, which makes the size 0 by 0.
  BRD_fn_vNextLockReads(lX0, lY0, lX1 - lX0 + 1, lY1 - lY0 + 1);
  GrLfbInfo_t stInfo{};
  stInfo.size = sizeof stInfo;
  if (!grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &stInfo))
    fn_vLockFailed();
  const uint16_t *p_uwDepth = static_cast<const uint16_t *>(stInfo.lfbPtr);
  int32_t n = 0;
  int64_t llSumX = 0, llSumY = 0;
  for (int32_t i = 0; i < lPoints; ++i) {
    const stPoint &p = a_stPoints[i];
    // 0xFFFF is the farthest depth, so a point is free where nothing nearer has been written.
    if (p_uwDepth[static_cast<size_t>(p.lY) * (stInfo.strideInBytes / 2) + p.lX] != 0xFFFF) continue;
    ++n;
    llSumX += p.x;
    llSumY += p.y;
  }
  // Released before the glare measurement locks the back buffer and before anything is drawn.
  grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER);
  g_stFlareResult.lFreePoints = n;
  if (n == 0) return;
  // The centre moves to the visible side: if only the offsets (8,-1), (7,7), (7,-7) and (12,1) are
  // free, it lies 8 pixels right of the sun.
  const int32_t cx = static_cast<int32_t>(llSumX / n), cy = static_cast<int32_t>(llSumY / n);
  const float fGlare = fn_fMeasureSunGlare(cx, cy);
  // The later factor 4/17 cancels the point count: with all 17 free and a glare of 0.375, radii
  // are scaled by 1.5.
  const float fSize = fGlare * static_cast<float>(n);
  g_stFlareResult = {n, cx, cy, fGlare, fSize};

  const float W2 = (w.fRight - w.fLeft) * 0.5f, H2 = (w.fBottom - w.fTop) * 0.5f;
  // The combine below adds the disk's colour to each texel, so without the key the black
  // background would show as a tinted square.
  grChromakeyMode(GR_CHROMAKEY_ENABLE);
  grChromakeyValue(0);
  grDepthMask(FXFALSE);
  grDepthBufferFunction(GR_CMP_LESS);
  grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  fn_vSelectTexture(g_lFlareTexture);
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO);
  const stLensFlare &st = g_stLensFlare;
  for (int32_t i = 0; i < st.lNbDisks && i < C_lNbMaxLensDisks; ++i) {
    const stLensDisk &d = st.a_stDisks[i];
    const stFlareRect &r = g_a_stFlareRects[d.lShape & 3];
    // Coordinate -1 is the sun, 0 the middle and 1 the point opposite: with W2 = 320 and cx = 120
    // these are 120, 320 and 520.
    fn_vDrawFlareDisk(W2 + (W2 - static_cast<float>(cx)) * d.fCoordinate,
                      H2 + (H2 - static_cast<float>(cy)) * d.fCoordinate, d.fRadius * fSize * 4.0f / 17.0f, r.s0, r.t0,
                      r.s1, r.t1, g_fSunIntensity * d.fAlpha, d.fRed, d.fGreen, d.fBlue);
  }
  grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_CONSTANT, FXFALSE);
  // g_ulConstantColour mirrors the board's constant colour to save a call, so both must change
  // together.
  if (g_ulConstantColour != 0x007F7F7F) {
    grConstantColorValue(0x007F7F7F);
    g_ulConstantColour = 0x007F7F7F;
  }
  for (int32_t i = 0; i < st.lNbRays && i < C_lNbMaxLensRays; ++i)
    fn_vDrawFlareRay(static_cast<float>(cx), static_cast<float>(cy), st.a_stRays[i].fX * fSize * 4.0f / 17.0f,
                     st.a_stRays[i].fY * fSize * 4.0f / 17.0f);
  // Returns to opaque drawing with depth writes; the colour combine stays at the rays' setting.
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  grDepthBufferFunction(GR_CMP_LESS);
  grDepthMask(FXTRUE);
  grChromakeyMode(GR_CHROMAKEY_DISABLE);
}
