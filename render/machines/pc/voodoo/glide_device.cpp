// The game side of the 3D board: device start-up, window, default render state.
#include "render/machines/pc/voodoo/glide_device.h"

#include <cmath>
#include <cstdlib>

#include "core/error.h"
#include "core/shell.h"
#include "core/timers.h"
#include "render/machines/pc/voodoo/device_links.h"
#include "render/tex_memory.h"

// Brings up the Glide board, opens and reopens its window, and keeps the screen-size globals used
// for 2D blitting and the viewports. Start-up runs through fn_vInitGlide, which needs the board
// query to succeed before it opens a window. Every opening goes through fn_vOpenGlideWindow, which
// sets the depth, texture and alpha state again for the new window. The screen size changes in
// fn_vSetScreenSize, which also marks the current viewport stale.
int32_t g_lScreenWidth = 0;
int32_t g_lScreenHeight = 0;
int32_t g_lBlitPitch = 0;
uint16_t *g_p_wScreenBuffer = nullptr;
int32_t g_bBilinearFiltering = 1;
int32_t g_bGlideFirstOpen = 1;
std::atomic<uint8_t> g_bGlideReopening{0};
uint8_t g_bTrueColour = 0;
uint8_t g_bTrueColourTextures = 0;
GrHwConfiguration g_stGlideHwConfig;
float g_a_fDirectionTable[C_lNbDirectionEntries][2];
float (*g_a_p_fDirectionRows[C_lNbDirectionRows])[2];
void (*g_p_fnClearVideoHeldFrame)() = nullptr;

void fn_vInitGlide() {
  grGlideInit();
  if (!grSstQueryHardware(&g_stGlideHwConfig)) fn_vFatalError("HARD", "INIT", "Voodoo");
  grSstSelect(0);
  fn_vOpenDefaultGlideWindow();
  // During the first opening the pitch is still 0 and fn_vSetScreenSize leaves it alone, so it
  // gets its first value here: 640 pixels of 16 bits make 1280 bytes.
  g_lBlitPitch = 2 * g_lScreenWidth;
  g_ucGraphicsMode = 4;
  fn_vCalibrateCpuClock();
  fn_vSetTextureDefaults();
  // A buffer that already exists is kept, so calling this again neither leaks nor clears it.
  if (g_p_wScreenBuffer == nullptr) {
    // Mend: room for the largest screen a display type opens, not only 640x480.
    g_p_wScreenBuffer = (uint16_t *)std::calloc((size_t)BRD_C_lMaxWidth * BRD_C_lMaxHeight, sizeof(uint16_t));
    if (g_p_wScreenBuffer == nullptr) fn_vFatalError("MEMORY", "ALLOC", "g_p_wScreenBuffer");
  }
  fn_vBuildDirectionTable();
}

void fn_vOpenDefaultGlideWindow() {
  fn_vOpenGlideWindow(GR_RESOLUTION_640x480, GR_REFRESH_60Hz);
  fn_vSetScreenSize(640, 480);
}

void fn_vOpenGlideWindow(GrScreenResolution_t eResolution, GrScreenRefresh_t eRefresh) {
  if (g_bGlideFirstOpen) {
    if (!grSstWinOpen(g_hMainWindow, eResolution, eRefresh, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1))
      fn_vFatalError("HARD", "GLIDE");
  } else {
    g_bGlideReopening = 1;
    grSstWinClose();
    // A failed reopening leaves no window to draw into: as fatal as the first opening.
    if (!grSstWinOpen(g_hMainWindow, eResolution, eRefresh, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1))
      fn_vFatalError("HARD", "GLIDE");
    g_bGlideReopening = 0;
  }
  g_bGlideFirstOpen = 0;
  g_bGlideReopening = 0;
  // Texture state belonged to the closed window, so no texture may count as current.
  g_lCurrentTexture = C_lNoTexture;
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_LESS);
  grDepthMask(FXTRUE);
  grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL,
               GR_COMBINE_FACTOR_NONE, FXFALSE, FXFALSE);
  GrTextureFilterMode_t eFilter = g_bBilinearFiltering ? GR_TEXTUREFILTER_BILINEAR : GR_TEXTUREFILTER_POINT_SAMPLED;
  grTexFilterMode(GR_TMU0, eFilter, eFilter);
  grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
  grTexMipMapMode(GR_TMU0, GR_MIPMAP_DISABLE, FXFALSE);
  guAlphaSource(GR_ALPHASOURCE_ITERATED_ALPHA);
}

// The hook stays null until a video player installs it, hence the test. The window comes back at
// 640x480, whatever size it had.
void fn_vReopenGlideWindow() {
  if (g_p_fnClearVideoHeldFrame != nullptr) g_p_fnClearVideoHeldFrame();
  fn_vOpenDefaultGlideWindow();
}

void fn_vSetScreenSize(int32_t lWidth, int32_t lHeight) {
  g_lScreenWidth = lWidth;
  g_lScreenHeight = lHeight;
  // Mend: the blitters' rows follow the screen's width, so no display type writes past a row.
  if (g_lBlitPitch != 0) g_lBlitPitch = 2 * lWidth;
  g_lCurrentViewport += 8;
}

// Repeats the depth, filter and alpha settings of an opening and adds clip, chroma key, depth
// bias, hints and culling, without touching the window.
void fn_vSetDefaultRenderState() {
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_LESS);
  grDepthMask(FXTRUE);
  grTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_DECAL);
  GrTextureFilterMode_t eFilter = g_bBilinearFiltering ? GR_TEXTUREFILTER_BILINEAR : GR_TEXTUREFILTER_POINT_SAMPLED;
  grTexFilterMode(GR_TMU0, eFilter, eFilter);
  grClipWindow(0, 0, 640, 480);
  guAlphaSource(GR_ALPHASOURCE_ITERATED_ALPHA);
  grChromakeyValue(0);
  grChromakeyMode(GR_CHROMAKEY_DISABLE);
  grDepthBiasLevel(0);
  grHints(GR_HINT_STWHINT, 0);
  grHints(GR_HINT_ALLOW_MIPMAP_DITHER, 0);
  grCullMode(GR_CULL_DISABLE);
}

// Flips the flag only. fn_vOpenGlideWindow and fn_vSetDefaultRenderState turn it into a filter
// mode when they next run.
void fn_vToggleBilinearFiltering() {
  if (g_bBilinearFiltering == 0) g_bBilinearFiltering = 1;
  else if (g_bBilinearFiltering == 1) g_bBilinearFiltering = 0;
}

// Packs a triangle of entries: row i has i + 1 of them and starts at i * (i + 1) / 2, so row 3
// starts at entry 6. Row 4, entry 3 has length 5 and holds (-0.6, 0.8). The row pointers spare
// callers that sum, but j must not exceed i.
void fn_vBuildDirectionTable() {
  int32_t lNext = 0;
  for (int32_t i = 0; i < C_lNbDirectionRows; i++) {
    g_a_p_fDirectionRows[i] = &g_a_fDirectionTable[lNext];
    for (int32_t j = 0; j <= i; j++) {
      double dLength = std::sqrt((double)i * i + (double)j * j);
      // Entry (0, 0) has no direction: it holds the row's common direction (0, 1).
      g_a_fDirectionTable[lNext][0] = dLength > 0 ? (float)(-j / dLength) : 0.0f;
      g_a_fDirectionTable[lNext][1] = dLength > 0 ? (float)(i / dLength) : 1.0f;
      lNext++;
    }
  }
}
