// HUD fades and element drawing.
#include "overlay/hud_fade.h"

#include <cstring>

#include "core/maths.h"
#include "core/shell_util.h"
#include "overlay/font.h"
#include "overlay/hud_elements.h"
#include "overlay/race_screens.h"
#include "overlay/start_sequence.h"
#include "platform/board.h"
#include "race/race_pending.h"
#include "render/tex_memory.h"

float g_fHighlightPulse = 0.0f;
int32_t g_bHighlightRising = 1;
int32_t g_lHudPalette = 0;

namespace {

bool fn_bFade(int32_t lFade, int32_t lViewport) {
  return lFade >= 0 && lFade < g_lNbHudFades && lViewport >= 0 && lViewport < C_lNbHudViewports;
}
bool fn_bText(int32_t lText, int32_t lViewport) {
  return lText >= 0 && lText < g_lNbHudTexts && lViewport >= 0 && lViewport < C_lNbHudViewports;
}

void fn_vOff(stHudFade &st) {
  st.lState = C_lFadeOff;
  st.fAlpha = 0.0f;
}

// Alpha of a text element: 255 without fade, else its fade's.
float fn_fTextAlpha(const stHudText &st, int32_t lViewport) {
  if (!fn_bFade(st.lFade, lViewport)) return 255.0f;
  return g_a_a_stHudFades[lViewport][st.lFade].fAlpha;
}

uint32_t fn_ulBits(float f) {
  uint32_t ul;
  std::memcpy(&ul, &f, sizeof ul);
  return ul;
}

int32_t fn_lDrawTextString(const stHudText &st, int32_t lViewport, int32_t lX, const char *szText) {
  const float fAlpha = fn_fTextAlpha(st, lViewport);
  if (!(fAlpha > 0.0f)) return 0;
  return FNT_fn_lDrawTextAligned(lX, st.stY.lPixel, st.lAlignment, st.lFont, szText, fn_ulBits(fAlpha), 0);
}

GrVertex fn_stVertex(float fX, float fY, float fAlpha) {
  GrVertex st{};
  st.x = fX;
  st.y = fY;
  st.a = fAlpha;
  st.ooz = 1.0f;
  st.oow = 1.0f;
  return st;
}

void fn_vLine(float fX0, float fY0, float fX1, float fY1, float fAlpha) {
  if (!g_bDrawRaceFrames) return; // a race run without frames draws nothing
  const GrVertex stA = fn_stVertex(fX0, fY0, fAlpha), stB = fn_stVertex(fX1, fY1, fAlpha);
  grDrawLine(&stA, &stB);
}

} // namespace

void HAB_fn_vBeginHudDrawing() {
  grDepthBufferFunction(GR_CMP_ALWAYS);
  grChromakeyValue(0xFF00FF);
  grChromakeyMode(GR_CHROMAKEY_ENABLE);
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  fn_vSelectPalette(g_lHudPalette);
}

// ---- fades ----

void HAB_fn_vStepFade(int32_t lFade, int32_t lViewport, int32_t lDelta) {
  if (!fn_bFade(lFade, lViewport)) return;
  stHudFade &st = g_a_a_stHudFades[lViewport][lFade];
  if (st.lState == C_lFadeOff) return;
  if (st.lState == C_lFadeHold) {
    st.fAlpha = st.fMaxAlpha;
    return;
  }
  const double D = st.lDuration, L = st.lDelay, I = st.lFadeIn, O = st.lFadeOut, M = st.fMaxAlpha;
  switch (st.lState) {
  case C_lFadeInHold: {
    st.lClock = fn_lWrapAdd(st.lClock, lDelta);
    const double T = st.lClock;
    if (T >= 0 && T < L) st.fAlpha = 0.0f;
    else if (T >= L && T < L + I) st.fAlpha = (float)(M * (T - L) / I);
    else {
      st.fAlpha = st.fMaxAlpha;
      st.lClock = fn_lWrapAdd(st.lDelay, st.lFadeIn);
    }
    return;
  }
  case C_lFadeOut: {
    st.lClock = fn_lWrapAdd(st.lClock, lDelta);
    const double T = st.lClock;
    if (T > D) fn_vOff(st);
    else if (T >= D - O && T < D) st.fAlpha = (float)(M * (1.0 - (T - (D - O)) / O));
    else fn_vOff(st);
    return;
  }
  default: {
    st.lClock = fn_lWrapAdd(st.lClock, lDelta);
    const double T = st.lClock;
    if (T > D) fn_vOff(st);
    else if (T >= 0 && T < L) st.fAlpha = 0.0f;
    else if (T >= L && T < L + I) st.fAlpha = (float)(M * (T - L) / I);
    else if (T >= L + I && T < D - O) st.fAlpha = st.fMaxAlpha;
    else if (T >= D - O && T < D) st.fAlpha = (float)(M * (1.0 - (T - (D - O)) / O));
    else fn_vOff(st);
    return;
  }
  }
}

void HAB_fn_vUpdateFades(int32_t lViewportCount) {
  if (lViewportCount > C_lNbHudViewports) lViewportCount = C_lNbHudViewports;
  for (int32_t v = 0; v < lViewportCount; ++v)
    for (int32_t i = 0; i < g_lNbHudFades; ++i) // most fades are off and have nothing to step
      if (g_a_a_stHudFades[v][i].lState != C_lFadeOff) HAB_fn_vStepFade(i, v, g_lDeltaTime);
  // The race screens' clocks run on the same frame time.
  HAB_fn_vUpdateBlinkClocks();
  HAB_fn_vAdvanceStartChrono();
}

int32_t HAB_fn_lStartFade(int32_t lFade, int32_t lViewport, int32_t lType) {
  if (lFade < 0) return -2;
  if (!fn_bFade(lFade, lViewport)) return 0;
  stHudFade &st = g_a_a_stHudFades[lViewport][lFade];
  if (lType == C_lFadeInHold || lType == C_lFadeCycle || lType == C_lFadeHold) {
    st.lClock = 0;
    st.fAlpha = 0.0f;
    st.lState = lType;
    if (lType == C_lFadeHold) st.lClock = fn_lWrapAdd(st.lDelay, st.lFadeIn);
  } else if (lType == C_lFadeOut) {
    const int64_t T = st.lClock, L = st.lDelay, I = st.lFadeIn, O = st.lFadeOut, D = st.lDuration;
    if (T >= 0 && T < L) st.lClock = st.lDuration;
    else if (T >= L && T < L + I) st.lClock = (int32_t)((double)D - ((double)(T - L) / (double)I) * (double)O);
    else if (T >= L + I && T < D - O) st.lClock = (int32_t)(D - O);
    st.lState = C_lFadeOut;
  }
  return 0;
}

int32_t HAB_fn_lGetFadeAlpha(int32_t lFade, int32_t lViewport, float *p_fAlpha) {
  if (lFade < 0) return -2;
  if (fn_bFade(lFade, lViewport) && p_fAlpha) *p_fAlpha = g_a_a_stHudFades[lViewport][lFade].fAlpha;
  return 0;
}

int32_t HAB_fn_lIsFadeOff(int32_t lFade, int32_t lViewport) {
  if (lFade < 0) return -2;
  if (!fn_bFade(lFade, lViewport)) return 0;
  return g_a_a_stHudFades[lViewport][lFade].lState == C_lFadeOff ? -1 : 0;
}

int32_t HAB_fn_lGetFadeState(int32_t lFade, int32_t lViewport) {
  if (!fn_bFade(lFade, lViewport)) return lFade < 0 ? -2 : C_lFadeOff;
  return g_a_a_stHudFades[lViewport][lFade].lState;
}

void HAB_fn_vResetFades() {
  for (auto &a_st : g_a_a_stHudFades)
    for (int32_t i = 0; i < g_lNbHudFades; ++i) {
      a_st[i].fAlpha = 0.0f;
      a_st[i].lClock = C_lFadeRestClock;
    }
  HAB_fn_vInitBlinkClocks();
}

void HAB_fn_vRestartFadeClock(int32_t lFade, int32_t lViewport) {
  if (fn_bFade(lFade, lViewport)) g_a_a_stHudFades[lViewport][lFade].lClock = 0;
}

// ---- clips ----

int32_t HAB_fn_lGetClipWindow(int32_t lClip, int32_t lViewport, int32_t *p_lX0, int32_t *p_lY0, int32_t *p_lX1,
                              int32_t *p_lY1) {
  if (lClip < 0 || lClip >= g_lNbHudClips || lViewport < 0 || lViewport >= C_lNbHudViewports) return -2;
  const stHudClip &stC = g_a_a_stHudClips[lViewport][lClip];
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  HAB_fn_vGetFrameRect(stC.lFrame, lViewport, &x0, &y0, &x1, &y1);
  float fAlpha = 0.0f;
  HAB_fn_lGetFadeAlpha(stC.lFade, lViewport, &fAlpha);
  const double k = fAlpha / 255.0;
  int32_t a_l[4] = {x0, y0, x1, y1};
  if (k < 1.0) {
    switch (stC.lWipe) {
    case 0: a_l[2] = (int32_t)(x0 + (x1 - x0) * k); break;
    case 1: a_l[0] = (int32_t)(x1 - (x1 - x0) * k); break;
    case 2: {
      const int32_t c = (x0 + x1) / 2, t = (int32_t)((x1 - x0 + 1) * k * 0.5);
      a_l[0] = c - t;
      a_l[2] = c + t;
      break;
    }
    case 3: {
      const int32_t c = (y0 + y1) / 2, t = (int32_t)((y1 - y0 + 1) * k * 0.5);
      a_l[1] = c - t;
      a_l[3] = c + t;
      break;
    }
    case 4: a_l[3] = (int32_t)(y0 + (y1 - y0) * k); break;
    case 5: a_l[1] = (int32_t)(y1 - (y1 - y0) * k); break;
    default: break;
    }
  }
  if (p_lX0) *p_lX0 = a_l[0];
  if (p_lY0) *p_lY0 = a_l[1];
  if (p_lX1) *p_lX1 = a_l[2];
  if (p_lY1) *p_lY1 = a_l[3];
  return 0;
}

int32_t HAB_fn_vSetClipWindow(int32_t lClip, int32_t lViewport) {
  int32_t x0, y0, x1, y1;
  if (HAB_fn_lGetClipWindow(lClip, lViewport, &x0, &y0, &x1, &y1) != 0) return -2;
  // The board takes no negative corner.
  grClipWindow((FxU32)(x0 < 0 ? 0 : x0), (FxU32)(y0 < 0 ? 0 : y0), (FxU32)(x1 < 0 ? 0 : x1), (FxU32)(y1 < 0 ? 0 : y1));
  return 0;
}

int32_t HAB_fn_vNextClipWipe(int32_t lClip, int32_t lViewport, int32_t lFadeType) {
  if (lClip < 0) return -2;
  if (lClip >= g_lNbHudClips || lViewport < 0 || lViewport >= C_lNbHudViewports) return 0;
  if (lFadeType != C_lFadeOut) {
    int32_t &lWipe = g_a_a_stHudClips[lViewport][lClip].lWipe;
    lWipe = lWipe >= 5 ? 0 : lWipe + 1;
  }
  return 0;
}

void HAB_fn_vSetClipWipe(int32_t lClip, int32_t lViewport, int32_t lDirection) {
  if (lClip < 0 || lClip >= g_lNbHudClips || lViewport < 0 || lViewport >= C_lNbHudViewports) return;
  if (lDirection >= 0 && lDirection <= 5) g_a_a_stHudClips[lViewport][lClip].lWipe = lDirection;
}

// ---- drawing ----

int32_t HAB_fn_lDrawBox(int32_t lBox, int32_t lViewport) {
  if (lBox < 0) return -2;
  if (lBox >= g_lNbHudBoxes || lViewport < 0 || lViewport >= C_lNbHudViewports) return 0;
  const stHudBox &stB = g_a_a_stHudBoxes[lViewport][lBox];
  float fAlpha = 200.0f;
  if (stB.lFade >= 0) HAB_fn_lGetFadeAlpha(stB.lFade, lViewport, &fAlpha);
  if (!(fAlpha > 0.0f) || !g_bDrawRaceFrames) return 0;
  int32_t x0, y0, x1, y1;
  if (HAB_fn_vGetFrameRect(stB.lFrame, lViewport, &x0, &y0, &x1, &y1) != 0) return 0;
  const float fA = 255.0f - fAlpha;
  const GrVertex a_st[4] = {fn_stVertex((float)x0, (float)y0, fA), fn_stVertex((float)x1, (float)y0, fA),
                            fn_stVertex((float)x1, (float)y1, fA), fn_stVertex((float)x0, (float)y1, fA)};
  guColorCombineFunction(GR_COLORCOMBINE_CCRGB);
  grAlphaBlendFunction(GR_BLEND_ZERO, GR_BLEND_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
  grDrawTriangle(&a_st[0], &a_st[1], &a_st[2]);
  grDrawTriangle(&a_st[0], &a_st[2], &a_st[3]);
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
  return 0;
}

int32_t HAB_fn_lDrawText(int32_t lText, int32_t lViewport) {
  if (lText < 0) return -2;
  if (!fn_bText(lText, lViewport)) return 0;
  const stHudText &st = g_a_a_stHudTexts[lViewport][lText];
  return fn_lDrawTextString(st, lViewport, st.stX.lPixel, st.szText);
}

int32_t HAB_fn_lDrawTextAt(int32_t lText, int32_t lViewport, int32_t lX) {
  if (lText < 0) return -2;
  if (!fn_bText(lText, lViewport)) return 0;
  const stHudText &st = g_a_a_stHudTexts[lViewport][lText];
  return fn_lDrawTextString(st, lViewport, lX, st.szText);
}

int32_t HAB_fn_lDrawTextCharacter(int32_t lText, int32_t lViewport, int32_t bSecond) {
  if (lText < 0) return -2;
  if (!fn_bText(lText, lViewport)) return 0;
  const stHudText &st = g_a_a_stHudTexts[lViewport][lText];
  char szOne[2] = {0, 0};
  if (bSecond) szOne[0] = st.szText[0] != 0 ? st.szText[1] : 0;
  else szOne[0] = st.szText[0];
  fn_lDrawTextString(st, lViewport, st.stX.lPixel, szOne);
  return 0;
}

int32_t HAB_fn_lDrawTextHighlight(int32_t lText, int32_t lViewport, uint32_t ulColour) {
  if (lText < 0) return -2;
  if (!fn_bText(lText, lViewport)) return 0;
  const stHudText &st = g_a_a_stHudTexts[lViewport][lText];
  float fAlpha = fn_fTextAlpha(st, lViewport);
  if (!(fAlpha > 0.0f)) return 0;
  int32_t W = 0, H = 0;
  const stFont *p_stFont = st.lFont >= 0 && st.lFont < g_lFontCount ? &g_p_stFonts[st.lFont] : nullptr;
  FNT_fn_vMeasureText(p_stFont, st.szText, 0, &H, &W);
  const int32_t x = st.stX.lPixel, y = st.stY.lPixel;
  int32_t L = x;
  if (st.lAlignment == 2) L = x - W;
  else if (st.lAlignment == 3) L = x - W / 2;
  const int32_t R = L + W, T = y - H, B = y;
  if (fAlpha == 255.0f) {
    if (g_bHighlightRising) {
      g_fHighlightPulse += 10.0f;
      if (g_fHighlightPulse > 200.0f) g_bHighlightRising = 0;
    } else {
      g_fHighlightPulse -= 10.0f;
      if (g_fHighlightPulse < 1.0f) {
        g_fHighlightPulse = 0.0f;
        g_bHighlightRising = 1;
      }
    }
    fAlpha = 255.0f - g_fHighlightPulse;
  }
  grConstantColorValue(ulColour);
  guColorCombineFunction(GR_COLORCOMBINE_CCRGB);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
  grDepthBufferFunction(GR_CMP_ALWAYS);
  const float a_f[8][2] = {{(float)(L - 1), (float)(T - 4)},
                           {(float)R, (float)(T - 4)},
                           {(float)(R + 3), (float)(T - 1)},
                           {(float)(R + 3), (float)(B - 3)},
                           {(float)R, (float)B},
                           {(float)(L - 1), (float)B},
                           {(float)(L - 4), (float)(B - 3)},
                           {(float)(L - 4), (float)(T - 1)}};
  for (int i = 0; i < 8; ++i) fn_vLine(a_f[i][0], a_f[i][1], a_f[(i + 1) % 8][0], a_f[(i + 1) % 8][1], fAlpha);
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
  return 0;
}

int32_t HAB_fn_vDrawFrameOutline(int32_t lFrame, int32_t lViewport, uint32_t ulColour) {
  int32_t x0, y0, x1, y1;
  if (lFrame < 0) return -2;
  if (HAB_fn_vGetFrameRect(lFrame, lViewport, &x0, &y0, &x1, &y1) != 0) return 0;
  grConstantColorValue(ulColour);
  guColorCombineFunction(GR_COLORCOMBINE_CCRGB);
  grDepthBufferFunction(GR_CMP_ALWAYS);
  fn_vLine((float)(x0 - 1), (float)y0, (float)x1, (float)y0, 255.0f);
  fn_vLine((float)x1, (float)y0, (float)x1, (float)y1, 255.0f);
  fn_vLine((float)x1, (float)y1, (float)x0, (float)y1, 255.0f);
  fn_vLine((float)x0, (float)y1, (float)x0, (float)(y0 - 1), 255.0f);
  return 0;
}
