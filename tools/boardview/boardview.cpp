// boardview: draws a small test scene through the 3D board and shows it in the main
// window (or headless). See C_szUsage for the switches.
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/board.h"
#include "platform/plat_input.h"
#include "platform/plat_settings.h"
#include "platform/plat_version.h"
#include "platform/plat_window.h"

namespace {

intptr_t fn_lViewProc(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam) {
  (void)hWnd;
  (void)wParam;
  (void)lParam;
  if (ulMsg == WM_CLOSE || ulMsg == WM_DESTROY) PLT_fn_vPostQuitMessage(0);
  return 0;
}

GrVertex fn_stV(float x, float y, float r, float g, float b, float a, float oow, float s, float t) {
  GrVertex v{};
  v.x = x;
  v.y = y;
  v.r = r;
  v.g = g;
  v.b = b;
  v.a = a;
  v.oow = oow;
  v.tmuvtx[0].sow = s * oow;
  v.tmuvtx[0].tow = t * oow;
  v.tmuvtx[0].oow = oow;
  return v;
}

// A textured, fogged floor in perspective, Gouraud triangles, a blended pane and lines.
void fn_vDrawScene() {
  std::array<uint8_t, 64 * 64> a_ucTex;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) a_ucTex[(size_t)(y * 64 + x)] = (uint8_t)((((x >> 3) ^ (y >> 3)) & 1) ? 200 : 40 + x);
  std::array<uint32_t, 256> a_ulPal;
  for (int i = 0; i < 256; ++i) a_ulPal[(size_t)i] = (uint32_t)(i << 16 | (255 - i) << 8 | (i * 3 & 255));
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, a_ulPal.data());
  GrTexInfo info{GR_LOD_64, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_P_8, a_ucTex.data()};
  grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  std::array<GrFog_t, 64> a_ucFog;
  for (int i = 0; i < 64; ++i) a_ucFog[(size_t)i] = (GrFog_t)(i < 20 ? 0 : std::min(255, (i - 20) * 9));
  grFogTable(a_ucFog.data());
  grFogColorValue(0x6080A0);

  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_LESS);
  grDepthMask(FXTRUE);
  grClipWindow(0, 0, 640, 480);
  grBufferClear(0x6080A0, 0, 0xFFFF);
  grFogMode(GR_FOG_WITH_TABLE);
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
  grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  // Floor: near edge at the bottom (w 1.2), far edge at the horizon (w 400).
  GrVertex a = fn_stV(-200, 479, 20, 20, 20, 230, 1 / 1.2f, 0, 0),
           b = fn_stV(840, 479, 20, 20, 20, 230, 1 / 1.2f, 1024, 0);
  GrVertex c = fn_stV(340, 200, 20, 20, 20, 230, 1 / 400.0f, 1024, 8192),
           d = fn_stV(300, 200, 20, 20, 20, 230, 1 / 400.0f, 0, 8192);
  grDrawTriangle(&a, &b, &c);
  grDrawTriangle(&a, &c, &d);
  grFogMode(GR_FOG_DISABLE);
  guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
  for (int i = 0; i < 6; ++i) {
    const float cx = 90.0f + 90.0f * (float)i, cy = 120.0f + 20.0f * std::sin((float)i);
    GrVertex p = fn_stV(cx, cy - 50, 255, 40, 40, 255, 1 / 3.0f, 0, 0);
    GrVertex q = fn_stV(cx + 45, cy + 40, 40, 255, 40, 255, 1 / 3.0f, 0, 0);
    GrVertex r = fn_stV(cx - 40, cy + 35, 40, 40, 255, 255, 1 / 3.0f, 0, 0);
    grDrawTriangle(&p, &q, &r);
  }
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
  GrVertex e = fn_stV(200, 60, 255, 255, 0, 120, 1 / 2.0f, 0, 0), f = fn_stV(460, 60, 255, 255, 0, 120, 1 / 2.0f, 0, 0);
  GrVertex g = fn_stV(460, 300, 255, 255, 255, 40, 1 / 2.0f, 0, 0),
           h = fn_stV(200, 300, 255, 255, 255, 40, 1 / 2.0f, 0, 0);
  grDrawTriangle(&e, &f, &g);
  grDrawTriangle(&e, &g, &h);
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  grDepthBufferFunction(GR_CMP_ALWAYS);
  guColorCombineFunction(GR_COLORCOMBINE_CCRGB);
  grConstantColorValue(0xFFFFFF);
  for (int i = 0; i < 8; ++i) {
    GrVertex l0 = fn_stV(20, 20.0f + 8 * (float)i, 0, 0, 0, 255, 1, 0, 0),
             l1 = fn_stV(620, 40.0f + 8 * (float)i, 0, 0, 0, 255, 1, 0, 0);
    grDrawLine(&l0, &l1);
  }
  grDepthBufferFunction(GR_CMP_LESS);
}

// Keys are read as they come (records left waiting would wake the loop at once, over
// and over); Escape ends the program.
bool fn_bEscapeRead() {
  PLT_stKeyRecord a_stKeys[32];
  bool bEscape = false;
  while (const size_t ulCount = PLT_fn_ulReadKeyRecords(a_stKeys, 32)) {
    for (size_t i = 0; i < ulCount; ++i)
      if ((a_stKeys[i].ulOffset & 0xFF) == 0x01 && a_stKeys[i].ulData) bEscape = true;
    if (ulCount < 32) break;
  }
  return bEscape;
}

constexpr const char *C_szUsage =
    "usage: boardview [--frame FILE.png] [--hold-ms N]\n"
    "Draws a test scene through the 3D board and shows it in a window (or headless).\n"
    "  --frame FILE.png  once the scene is on screen, write the shown frame there as a PNG image\n"
    "  --hold-ms N       quit after N milliseconds (default: when the window is closed, on Escape,\n"
    "                    Ctrl-C or SIGTERM)\n"
    "  -h, --help        this text\n"
    "  --version         the version and the kind of build\n"
    "Settings (environment):\n";

bool fn_bNumber(const char *sz, long *p_l) {
  char *p_cEnd = nullptr;
  *p_l = std::strtol(sz, &p_cEnd, 10);
  return p_cEnd != sz && *p_cEnd == '\0' && *p_l >= 0;
}

// The ticker that wakes the main loop. Mend: it is stopped and joined before the window's
// queue goes, also when the process ends from inside the window system (a lost X server
// connection ends it with exit() while the ticker still posts).
std::atomic<bool> g_bTickerRun{false};
std::thread *g_p_thTicker = nullptr;
void fn_vStopTicker() {
  g_bTickerRun.store(false);
  if (g_p_thTicker && g_p_thTicker->joinable()) g_p_thTicker->join();
}

} // namespace

int main(int argc, char **argv) {
  const char *szFrame = nullptr;
  long lHoldMs = -1;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(C_szUsage, stdout);
      std::fputs(PLT_g_szSettingsHelp, stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--version")) {
      PLT_fn_vPrintVersion("boardview");
      return 0;
    }
    if (!std::strcmp(argv[i], "--frame") && i + 1 < argc) szFrame = argv[++i];
    else if (!std::strcmp(argv[i], "--hold-ms") && i + 1 < argc) {
      if (!fn_bNumber(argv[++i], &lHoldMs)) {
        std::fprintf(stderr, "boardview: --hold-ms takes a number of milliseconds, not \"%s\"\n", argv[i]);
        return 2;
      }
    } else {
      std::fprintf(stderr, "boardview: unknown switch \"%s\"; see boardview --help\n", argv[i]);
      return 2;
    }
  }
  char szError[512];
  if (!PLT_fn_bCheckSettings(szError, sizeof szError)) {
    std::fprintf(stderr, "boardview: %s\n", szError);
    return 2;
  }
  // Mend: a frame that cannot be written is said before the scene is drawn, not lost silently.
  if (const char *szWhy = nullptr; szFrame && !PLT_fn_bIsOutputFile(szFrame, &szWhy)) {
    std::fprintf(stderr, "boardview: --frame %s cannot be written: %s\n", szFrame, szWhy);
    return 2;
  }
  PLT_fn_eSelectBackend();
  PLT_tdhWindow hWnd = PLT_fn_hCreateMainWindow("boardview", "boardview", 640, 480, &fn_lViewProc);
  if (!hWnd) {
    std::fprintf(stderr, "boardview: the window could not be opened (see the line above); try ZARN_BACKEND=headless\n");
    return 1;
  }
  grGlideInit();
  GrHwConfiguration hw;
  if (!grSstQueryHardware(&hw) ||
      !grSstWinOpen(hWnd, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1)) {
    std::fprintf(stderr, "boardview: no board\n");
    return 1;
  }
  // The scene goes into both buffers, so every later swap shows it again.
  for (int i = 0; i < 2; ++i) {
    fn_vDrawScene();
    grBufferSwap(0);
  }
  if (lHoldMs < 0)
    std::fprintf(stderr, "boardview: showing the scene until the window is closed, Escape, Ctrl-C or SIGTERM\n");
  // A ticker wakes the main loop; between wakes the loop shows the latest frame.
  g_bTickerRun.store(true);
  static std::thread thTicker([hWnd] {
    while (g_bTickerRun.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      PLT_fn_bPostMessage(hWnd, WM_USER, 0, 0);
    }
  });
  g_p_thTicker = &thTicker;
  std::atexit(fn_vStopTicker); // runs before the queue, made earlier, is destroyed
  const auto tStart = std::chrono::steady_clock::now();
  bool bWritten = false;
  int iExit = 0;
  for (;;) {
    const PLT_eWake eWake = PLT_fn_eWaitAndDispatch(&iExit);
    if (eWake == PLT_eWakeQuit) break;
    if (eWake == PLT_eWakeKeyboard && fn_bEscapeRead()) break;
    const long lElapsed =
        (long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
    grBufferSwap(0); // both buffers hold the scene: keeps the picture up
    if (szFrame && !bWritten && lElapsed >= 300) {
      errno = 0;
      bWritten = BRD_fn_bWritePng(BRD_eBufferFront, szFrame);
      // Mend: a failed write is said once, with the system's reason, and ends with status 1.
      if (!bWritten) {
        std::fprintf(stderr, "boardview: cannot write %s: %s\n", szFrame,
                     errno ? std::strerror(errno) : "the image could not be made");
        iExit = 1;
        break;
      }
    }
    if (lHoldMs >= 0 && lElapsed >= lHoldMs) break;
  }
  fn_vStopTicker();
  grSstWinClose();
  grGlideShutdown();
  PLT_fn_vDestroyWindow(hWnd);
  return iExit;
}
