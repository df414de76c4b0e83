// SDL2 back end: a real window showing the 640x480 RGB565 frames (scaled, aspect kept,
// when the window is larger), keyboard as set-1 scan codes, mouse, focus, message boxes.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/plat_dotfont.h"
#include "platform/plat_input.h"
#include "platform/plat_panel.h"
#include "platform/plat_sdl_lib.h"
#include "platform/plat_window.h"
#include "platform/plat_window_internal.h"

namespace {

// Turns SDL events into the common code's queued messages and key records, and copies finished
// frames and panel pictures into window surfaces. The common code reaches it through the function
// table at the end: fn_bOpen loads the library and makes the window, fn_vPump feeds each event to
// fn_vHandle, and fn_vShowFrame and fn_vShowPanels draw what is new. Panel windows get first claim
// on an event, the game's window takes the rest. Message boxes run their own event loop and are
// painted over the game's frame. The state is plain globals used from the main thread; fn_vWake
// may come from another thread, which is why its pending flag is atomic.
const PLT_stSdlLibrary *g_p_stSdl; // set once the library is loaded
SDL_Window *g_p_xWindow;
// Kept from frame to frame and rebuilt by fn_vShowFrame only when the frame size or the window's
// format changes.
SDL_Surface *g_p_xConverted; // the frame in the window's pixel format
// The value SDL_RegisterEvents gives on failure, so it also means "not registered yet"; fn_vWake
// does nothing while it stands.
uint32_t g_ulWakeEvent = static_cast<uint32_t>(-1);
// True from the push of a wake event until fn_vHandle takes it, so repeated wakes do not fill
// SDL's queue.
std::atomic<bool> g_bWakePending{false};
int g_iLogicalW = 640, g_iLogicalH = 480;
// Number of the frame now in the window; a frame with the same number is drawn again only when
// g_bRedraw is set.
uint64_t g_ullShownSerial;
bool g_bRedraw;
// The confinement last asked for by fn_vClipCursor, remembered so that a message box can lift it
// and put it back.
bool g_bGrab;
bool g_bCloseQueued;

// Set-1 scan code (extended keys with 0x80) of an SDL scan code; 0 when the game has none.
uint8_t fn_ucScanCodeOf(SDL_Scancode eCode) {
  // Indexed by letter, as SDL numbers A to Z in a row while set 1 follows the keyboard rows: C is
  // index 2 and gives 0x2E.
  static const uint8_t a_ucLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                          0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (eCode >= SDL_SCANCODE_A && eCode <= SDL_SCANCODE_Z) return a_ucLetters[eCode - SDL_SCANCODE_A];
  // SDL places 0 after 9, as set 1 does, so one offset serves all ten: 1 gives 0x02 and 0 gives
  // 0x0B.
  if (eCode >= SDL_SCANCODE_1 && eCode <= SDL_SCANCODE_0) return static_cast<uint8_t>(0x02 + (eCode - SDL_SCANCODE_1));
  // Only F1 to F10 are contiguous in set 1 (0x3B to 0x44); F11 and F12 lie elsewhere and are in
  // the switch.
  if (eCode >= SDL_SCANCODE_F1 && eCode <= SDL_SCANCODE_F10)
    return static_cast<uint8_t>(0x3B + (eCode - SDL_SCANCODE_F1));
  switch (eCode) {
  case SDL_SCANCODE_RETURN: return 0x1C;
  case SDL_SCANCODE_ESCAPE: return 0x01;
  case SDL_SCANCODE_BACKSPACE: return 0x0E;
  case SDL_SCANCODE_TAB: return 0x0F;
  case SDL_SCANCODE_SPACE: return 0x39;
  case SDL_SCANCODE_MINUS: return 0x0C;
  case SDL_SCANCODE_EQUALS: return 0x0D;
  case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
  case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
  case SDL_SCANCODE_BACKSLASH: return 0x2B;
  case SDL_SCANCODE_NONUSHASH: return 0x2B;
  case SDL_SCANCODE_SEMICOLON: return 0x27;
  case SDL_SCANCODE_APOSTROPHE: return 0x28;
  case SDL_SCANCODE_GRAVE: return 0x29;
  case SDL_SCANCODE_COMMA: return 0x33;
  case SDL_SCANCODE_PERIOD: return 0x34;
  case SDL_SCANCODE_SLASH: return 0x35;
  case SDL_SCANCODE_CAPSLOCK: return 0x3A;
  case SDL_SCANCODE_F11: return 0x57;
  case SDL_SCANCODE_F12: return 0x58;
  // 0x37 with the extended bit, which keeps it apart from the keypad's multiply key at plain 0x37.
  case SDL_SCANCODE_PRINTSCREEN: return 0xB7;
  case SDL_SCANCODE_SCROLLLOCK: return 0x46;
  // 0x45 with the high bit set, so that it differs from Num Lock.
  case SDL_SCANCODE_PAUSE: return 0xC5;
  case SDL_SCANCODE_INSERT: return 0xD2;
  case SDL_SCANCODE_HOME: return 0xC7;
  case SDL_SCANCODE_PAGEUP: return 0xC9;
  case SDL_SCANCODE_DELETE: return 0xD3;
  case SDL_SCANCODE_END: return 0xCF;
  case SDL_SCANCODE_PAGEDOWN: return 0xD1;
  case SDL_SCANCODE_RIGHT: return 0xCD;
  case SDL_SCANCODE_LEFT: return 0xCB;
  case SDL_SCANCODE_DOWN: return 0xD0;
  case SDL_SCANCODE_UP: return 0xC8;
  case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
  case SDL_SCANCODE_KP_DIVIDE: return 0xB5;
  case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
  case SDL_SCANCODE_KP_MINUS: return 0x4A;
  case SDL_SCANCODE_KP_PLUS: return 0x4E;
  case SDL_SCANCODE_KP_ENTER: return 0x9C;
  case SDL_SCANCODE_KP_1: return 0x4F;
  case SDL_SCANCODE_KP_2: return 0x50;
  case SDL_SCANCODE_KP_3: return 0x51;
  case SDL_SCANCODE_KP_4: return 0x4B;
  case SDL_SCANCODE_KP_5: return 0x4C;
  case SDL_SCANCODE_KP_6: return 0x4D;
  case SDL_SCANCODE_KP_7: return 0x47;
  case SDL_SCANCODE_KP_8: return 0x48;
  case SDL_SCANCODE_KP_9: return 0x49;
  case SDL_SCANCODE_KP_0: return 0x52;
  case SDL_SCANCODE_KP_PERIOD: return 0x53;
  case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
  case SDL_SCANCODE_APPLICATION: return 0xDD;
  case SDL_SCANCODE_LCTRL: return 0x1D;
  case SDL_SCANCODE_LSHIFT: return 0x2A;
  case SDL_SCANCODE_LALT: return 0x38;
  case SDL_SCANCODE_LGUI: return 0xDB;
  case SDL_SCANCODE_RCTRL: return 0x9D;
  case SDL_SCANCODE_RSHIFT: return 0x36;
  case SDL_SCANCODE_RALT: return 0xB8;
  case SDL_SCANCODE_RGUI: return 0xDC;
  default: return 0;
  }
}

// Where the frame goes in the window: the largest rectangle of the frame's shape, centred.
SDL_Rect fn_stFrameRect() {
  int iW = 0, iH = 0;
  g_p_stSdl->SDL_GetWindowSize(g_p_xWindow, &iW, &iH);
  SDL_Rect stR{0, 0, iW, iH};
  // A window without area gives an empty rectangle; fn_vToClient tests for that before it divides
  // by the width or height.
  if (iW <= 0 || iH <= 0) return stR;
  // Compares the two shapes by cross multiplication, without rounding. A 1920x1080 window with a
  // 640x480 frame gives 921600 > 691200, so it is too wide: the width becomes 1080 * 640 / 480 =
  // 1440 and x becomes 240, leaving bars left and right.
  if (static_cast<long>(iW) * g_iLogicalH > static_cast<long>(iH) * g_iLogicalW) {
    stR.w = static_cast<int>(static_cast<long>(iH) * g_iLogicalW / g_iLogicalH);
    stR.x = (iW - stR.w) / 2;
  } else {
    // The window is too tall or fits exactly: 800x900 gives a height of 600 and bars of 150 above
    // and below.
    stR.h = static_cast<int>(static_cast<long>(iW) * g_iLogicalH / g_iLogicalW);
    stR.y = (iH - stR.h) / 2;
  }
  return stR;
}

// Window pixels to client (frame) coordinates.
void fn_vToClient(int iWinX, int iWinY, int *p_iX, int *p_iY) {
  const SDL_Rect stR = fn_stFrameRect();
  // Takes off the bar, then undoes the scaling: in a 1920x1080 window, x = 600 gives (600 - 240) *
  // 640 / 1440 = 160. Points on the bars fall outside the frame and are clamped to its nearest
  // edge, so the results are never negative, which the packing in fn_vQueueMouse relies on.
  long lX = stR.w > 0 ? static_cast<long>(iWinX - stR.x) * g_iLogicalW / stR.w : 0;
  long lY = stR.h > 0 ? static_cast<long>(iWinY - stR.y) * g_iLogicalH / stR.h : 0;
  *p_iX = static_cast<int>(SDL_clamp(lX, 0L, static_cast<long>(g_iLogicalW - 1)));
  *p_iY = static_cast<int>(SDL_clamp(lY, 0L, static_cast<long>(g_iLogicalH - 1)));
}

void fn_vQueueMouse(uint32_t ulMsg, int iWinX, int iWinY) {
  int iX = 0, iY = 0;
  fn_vToClient(iWinX, iWinY, &iX, &iY);
  // Recorded before the message is queued, so that whoever handles the message finds a cursor
  // position at least as new.
  PLT_fn_vSetMousePosition(iX, iY);
  // Packed as Windows does, y in the high 16 bits and x in the low: (160, 120) becomes 0x007800A0.
  const intptr_t lParam = static_cast<intptr_t>((static_cast<uint32_t>(iY) << 16) | static_cast<uint32_t>(iX));
  PLT_fn_bQueueWindowMessage(ulMsg, 0, lParam);
}

void fn_vQueueClose() {
  // SDL reports the closing of the last window both as a window event and as SDL_QUIT; the latch
  // makes one WM_CLOSE of them. It is cleared only by fn_bOpen.
  if (g_bCloseQueued) return;
  g_bCloseQueued = true;
  PLT_fn_bQueueWindowMessage(WM_CLOSE, 0, 0);
}

// ---- tool panels: one window each, shown from the main thread ----

struct stPanelWindow {
  SDL_Window *p_xWindow = nullptr;
  uint32_t ulWindowId = 0;
  // Serial of the picture now in the window; 0 means nothing valid is shown, as fn_vShowPanels
  // skips pictures numbered 0.
  uint64_t ullShown = 0;
};
stPanelWindow g_a_stPanelWindows[PLT_C_iNbPanels];

// The panel whose window an event is for; 0 for the game's window.
int fn_iPanelOfWindow(uint32_t ulWindowId) {
  // Slots count from 0 but panels from 1, which leaves 0 free to mean "not a panel".
  for (int i = 0; i < PLT_C_iNbPanels; ++i)
    if (g_a_stPanelWindows[i].p_xWindow && g_a_stPanelWindows[i].ulWindowId == ulWindowId) return i + 1;
  return 0;
}

void fn_vDestroyPanelWindow(stPanelWindow &w) {
  if (w.p_xWindow) g_p_stSdl->SDL_DestroyWindow(w.p_xWindow);
  // Clears the id and serial too, so a panel opened again gets a new window and is drawn even if
  // its picture has not changed.
  w = stPanelWindow{};
}

void fn_vShowPanels() {
  if (!g_p_xWindow) return;
  const std::vector<int> a_iOpen = PLT_fn_a_iOpenPanels();
  for (int i = 0; i < PLT_C_iNbPanels; ++i) {
    stPanelWindow &w = g_a_stPanelWindows[i];
    // The list of open panels decides which windows live: a panel missing from it loses its window
    // here, whoever closed it.
    const bool bOpen = std::find(a_iOpen.begin(), a_iOpen.end(), i + 1) != a_iOpen.end();
    if (!bOpen) {
      fn_vDestroyPanelWindow(w);
      continue;
    }
    std::vector<uint32_t> a_ulPixels;
    int iW = 0, iH = 0;
    uint64_t ullSerial = 0;
    // A panel without a picture has no window yet, because the window takes its size from the
    // first picture.
    if (!PLT_fn_bPanelPicture(i + 1, &a_ulPixels, &iW, &iH, &ullSerial) || ullSerial == 0) continue;
    if (!w.p_xWindow) {
      w.p_xWindow = g_p_stSdl->SDL_CreateWindow(PLT_fn_szPanelTitle(i + 1), SDL_WINDOWPOS_UNDEFINED,
                                                SDL_WINDOWPOS_UNDEFINED, iW, iH, SDL_WINDOW_SHOWN);
      if (!w.p_xWindow) continue;
      w.ulWindowId = g_p_stSdl->SDL_GetWindowID(w.p_xWindow);
    }
    if (ullSerial == w.ullShown) continue;
    SDL_Surface *p_xWin = g_p_stSdl->SDL_GetWindowSurface(w.p_xWindow);
    // The surface borrows the vector's memory and does not copy it, so it must be freed before
    // a_ulPixels goes out of scope. The row length is in bytes, four for each pixel.
    SDL_Surface *p_xPicture = p_xWin ? g_p_stSdl->SDL_CreateRGBSurfaceWithFormatFrom(a_ulPixels.data(), iW, iH, 32,
                                                                                     iW * 4, SDL_PIXELFORMAT_XRGB8888)
                                     : nullptr;
    if (p_xPicture) {
      g_p_stSdl->SDL_UpperBlit(p_xPicture, nullptr, p_xWin, nullptr);
      g_p_stSdl->SDL_FreeSurface(p_xPicture);
      g_p_stSdl->SDL_UpdateWindowSurface(w.p_xWindow);
      // Noted only after drawing, so a picture that could not be drawn is tried again at the next
      // call.
      w.ullShown = ullSerial;
    }
  }
}

// Input on a panel's window goes to the panel's owner; true when the event was one.
bool fn_bPanelInput(const SDL_Event &stEv) {
  switch (stEv.type) {
  case SDL_WINDOWEVENT:
    if (const int iPanel = fn_iPanelOfWindow(stEv.window.windowID)) {
      // Only tells the panel code; the window itself goes in fn_vShowPanels once the panel is no
      // longer listed as open.
      if (stEv.window.event == SDL_WINDOWEVENT_CLOSE) PLT_fn_vPanelCloseBox(iPanel);
      // Forgets the shown serial, which makes the next fn_vShowPanels paint the same picture
      // again.
      if (stEv.window.event == SDL_WINDOWEVENT_EXPOSED) g_a_stPanelWindows[iPanel - 1].ullShown = 0;
      return true;
    }
    return false;
  case SDL_MOUSEBUTTONDOWN:
    if (const int iPanel = fn_iPanelOfWindow(stEv.button.windowID)) {
      if (stEv.button.button == SDL_BUTTON_LEFT) PLT_fn_vPanelClick(iPanel, stEv.button.x, stEv.button.y);
      return true;
    }
    return false;
  case SDL_MOUSEBUTTONUP:
  case SDL_MOUSEMOTION:
    // Has no use for a panel, but is claimed all the same so that it does not reach the game as
    // mouse input in the wrong window's coordinates.
    return fn_iPanelOfWindow(stEv.type == SDL_MOUSEMOTION ? stEv.motion.windowID : stEv.button.windowID) != 0;
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    if (const int iPanel = fn_iPanelOfWindow(stEv.key.windowID)) {
      const uint8_t ucScan = fn_ucScanCodeOf(stEv.key.keysym.scancode);
      // Held keys repeat here, unlike in the game's window, where fn_vHandle drops the repeats.
      if (stEv.type == SDL_KEYDOWN && ucScan) PLT_fn_vPanelKey(iPanel, ucScan);
      return true;
    }
    return false;
  default: return false;
  }
}

void fn_vHandle(const SDL_Event &stEv) {
  if (fn_bPanelInput(stEv)) return;
  switch (stEv.type) {
  case SDL_QUIT: fn_vQueueClose(); break;
  case SDL_WINDOWEVENT:
    switch (stEv.window.event) {
    case SDL_WINDOWEVENT_CLOSE: fn_vQueueClose(); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: PLT_fn_vQueueFocusChange(true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: PLT_fn_vQueueFocusChange(false); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_EXPOSED:
    // Only marks the window; the next fn_vShowFrame then draws even if the frame number has not
    // moved.
    case SDL_WINDOWEVENT_RESTORED: g_bRedraw = true; break;
    default: break;
    }
    break;
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    // The game's key records tell of presses and releases only, so the system's auto-repeat is
    // left out.
    if (stEv.key.repeat) break;
    if (const uint8_t ucScan = fn_ucScanCodeOf(stEv.key.keysym.scancode))
      PLT_fn_vQueueKeyEvent(ucScan, stEv.type == SDL_KEYDOWN);
    break;
  case SDL_MOUSEMOTION: fn_vQueueMouse(WM_MOUSEMOVE, stEv.motion.x, stEv.motion.y); break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP: {
    const bool bDown = stEv.type == SDL_MOUSEBUTTONDOWN;
    if (stEv.button.button == SDL_BUTTON_LEFT)
      fn_vQueueMouse(bDown ? WM_LBUTTONDOWN : WM_LBUTTONUP, stEv.button.x, stEv.button.y);
    else if (stEv.button.button == SDL_BUTTON_RIGHT)
      fn_vQueueMouse(bDown ? WM_RBUTTONDOWN : WM_RBUTTONUP, stEv.button.x, stEv.button.y);
    break;
  }
  default:
    // The type is handed out at run time and so cannot be a case label. The event did its work by
    // ending the wait in fn_vPump; clearing the flag lets the next fn_vWake push again.
    if (stEv.type == g_ulWakeEvent) g_bWakePending = false;
    break;
  }
}

bool fn_bOpen(const char *szClass, const char *szTitle, int iWidth, int iHeight) {
  g_p_stSdl = PLT_fn_p_stSdlLibrary();
  if (!g_p_stSdl) return false;
  // The window class becomes the X11 class name.
  g_p_stSdl->SDL_SetHint(SDL_HINT_APP_NAME, szClass);
  // The last argument 0 keeps a value the user has already set. It has to come before the video
  // start, when SDL's X11 driver reads it.
  setenv("SDL_VIDEO_X11_WMCLASS", szClass, 0);
  // Plain window surface: a renderer behind it would recreate the window after it shows.
  g_p_stSdl->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SDL counts these starts, so each failure further down gives its own back with
  // SDL_QuitSubSystem.
  if (g_p_stSdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window: %s\n", g_p_stSdl->SDL_GetError());
    return false;
  }
  // Mend: a display that does not answer (a stale DISPLAY) is said and refused; the library
  // would fall back to an invisible off-screen window, a game nobody sees that never ends.
  const char *szDriver = g_p_stSdl->SDL_GetCurrentVideoDriver();
  const char *szAsked = getenv("SDL_VIDEODRIVER");
  // Applies only when the user named no driver: one asked for through SDL_VIDEODRIVER, such as
  // "dummy", is taken as it is.
  if ((szAsked == nullptr || *szAsked == '\0') &&
      (szDriver == nullptr || (std::strcmp(szDriver, "x11") != 0 && std::strcmp(szDriver, "wayland") != 0))) {
    const char *szX = getenv("DISPLAY"), *szWayland = getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "window: the display %s%s%s%s%s cannot be opened: no display server answers there\n",
                 szX && *szX ? "DISPLAY=" : "", szX && *szX ? szX : "",
                 szX && *szX && szWayland && *szWayland ? " or " : "",
                 szWayland && *szWayland ? "WAYLAND_DISPLAY=" : "", szWayland && *szWayland ? szWayland : "");
    g_p_stSdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  g_ulWakeEvent = g_p_stSdl->SDL_RegisterEvents(1);
  g_iLogicalW = iWidth;
  g_iLogicalH = iHeight;
  // The maximised form: a borderless window at the screen's corner, grown over it.
  g_p_xWindow = PLT_g_bOpenMaximized
                    ? g_p_stSdl->SDL_CreateWindow(szTitle, 0, 0, iWidth, iHeight,
                                                  SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_MAXIMIZED)
                    : g_p_stSdl->SDL_CreateWindow(szTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, iWidth,
                                                  iHeight, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (!g_p_xWindow) {
    std::fprintf(stderr, "window: %s\n", g_p_stSdl->SDL_GetError());
    g_p_stSdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // SDL's desktop start may switch text input on; the game reads keys by scan code and needs no
  // text events.
  g_p_stSdl->SDL_StopTextInput();
  g_p_stSdl->SDL_RaiseWindow(g_p_xWindow);
  g_ullShownSerial = 0;
  // Forces the first frame out whatever its number is.
  g_bRedraw = true;
  g_bGrab = false;
  g_bCloseQueued = false;
  g_bWakePending = false;
  return true;
}

void fn_vClose() {
  if (!g_p_stSdl) return; // never opened
  // Windows and surfaces go before the video subsystem they belong to is shut down.
  for (stPanelWindow &w : g_a_stPanelWindows) fn_vDestroyPanelWindow(w);
  if (g_p_xConverted) g_p_stSdl->SDL_FreeSurface(g_p_xConverted);
  g_p_xConverted = nullptr;
  if (g_p_xWindow) g_p_stSdl->SDL_DestroyWindow(g_p_xWindow);
  g_p_xWindow = nullptr;
  g_p_stSdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void fn_vPump(uint32_t ulTimeoutMs) {
  if (!g_p_stSdl) return; // never opened
  SDL_Event stEv;
  // False means the time ran out with no event, so there is nothing to translate.
  if (!g_p_stSdl->SDL_WaitEventTimeout(&stEv, static_cast<int>(ulTimeoutMs))) return;
  // Handled without a check for waiting messages, so each pump that receives an event makes
  // progress; what the loop below leaves stays in SDL's queue for the next pump.
  fn_vHandle(stEv);
  // Stop at the first message so it is dispatched before later events are turned into
  // key records: a focus change decides whether the next keys are read.
  while (!PLT_fn_bMessagesWaiting() && g_p_stSdl->SDL_PollEvent(&stEv)) fn_vHandle(stEv);
}

void fn_vWake() {
  // exchange sets the flag and returns its old value in one step, so of several threads waking at
  // once only one pushes an event.
  if (g_ulWakeEvent == static_cast<uint32_t>(-1) || g_bWakePending.exchange(true)) return;
  SDL_Event stEv{};
  stEv.type = g_ulWakeEvent;
  // Nothing was queued, so nothing would clear the flag later; dropping it here lets the next wake
  // try again.
  if (g_p_stSdl->SDL_PushEvent(&stEv) <= 0) g_bWakePending = false;
}

void fn_vShowFrame() {
  if (!g_p_xWindow) return;
  int iW = 0, iH = 0;
  uint64_t ullSerial = 0;
  const uint16_t *p_uwPixels = PLT_fn_p_uwFrameForShow(&iW, &iH, &ullSerial);
  // Each way out after fetching the frame must release it, also when there was no frame or it is
  // already shown.
  if (!p_uwPixels || (ullSerial == g_ullShownSerial && !g_bRedraw)) {
    PLT_fn_vReleaseFrameForShow();
    return;
  }
  // Fetched anew for each drawing, because SDL invalidates the window surface when the window is
  // resized.
  SDL_Surface *p_xWin = g_p_stSdl->SDL_GetWindowSurface(g_p_xWindow);
  // Wraps the frame's own memory, 2 bytes a pixel (1280 a row at 640 wide). The cast only
  // satisfies SDL's signature, as the blit just reads. The wrapper must be freed before the frame
  // is released.
  SDL_Surface *p_xFrame = p_xWin ? g_p_stSdl->SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint16_t *>(p_uwPixels), iW,
                                                                                 iH, 16, iW * 2, SDL_PIXELFORMAT_RGB565)
                                 : nullptr;
  if (p_xFrame) {
    if (g_p_xConverted && (g_p_xConverted->w != iW || g_p_xConverted->h != iH ||
                           g_p_xConverted->format->format != p_xWin->format->format)) {
      g_p_stSdl->SDL_FreeSurface(g_p_xConverted);
      g_p_xConverted = nullptr;
    }
    if (!g_p_xConverted)
      g_p_xConverted =
          g_p_stSdl->SDL_CreateRGBSurfaceWithFormat(0, iW, iH, p_xWin->format->BitsPerPixel, p_xWin->format->format);
    // Converts at the same size first; from here on the copy stands alone and the frame need not
    // be held during scaling and the window update.
    if (g_p_xConverted) g_p_stSdl->SDL_UpperBlit(p_xFrame, nullptr, g_p_xConverted, nullptr);
    g_p_stSdl->SDL_FreeSurface(p_xFrame);
  }
  PLT_fn_vReleaseFrameForShow();
  // Leaves the serial and g_bRedraw as they were, so the next call tries again.
  if (!p_xWin || !g_p_xConverted) return;
  SDL_Rect stDst = fn_stFrameRect();
  // Blackens the whole window, which also wipes the bars and whatever a message box left there.
  g_p_stSdl->SDL_FillRect(p_xWin, nullptr, g_p_stSdl->SDL_MapRGB(p_xWin->format, 0, 0, 0));
  g_p_stSdl->SDL_UpperBlitScaled(g_p_xConverted, nullptr, p_xWin, &stDst);
  g_p_stSdl->SDL_UpdateWindowSurface(g_p_xWindow);
  g_ullShownSerial = ullSerial;
  g_bRedraw = false;
}

// ---- message boxes, drawn by the game in its own window (or one of the box's own before
// the game's exists): the system's box depends on what else is installed ----

struct stBoxButton {
  // Must not be 0 or negative: fn_lDrawnBox uses 0 for "no answer yet" and -1 for "could not be
  // shown".
  int32_t lId;
  const char *szLabel;
  bool bEscape;
  SDL_Rect stAt; // in the box picture
};

constexpr int C_iBoxChars = 48, C_iBoxMargin = 10;
constexpr uint32_t C_ulBoxBack = 0x202C48, C_ulBoxEdge = 0xC8C8D0, C_ulBoxBar = 0x4A5C98, C_ulBoxText = 0xFFFFFF,
                   C_ulBoxFocus = 0x7890D8;

// The text in lines of at most C_iBoxChars, broken at its line ends and else at spaces.
std::vector<std::string> fn_a_sBoxLines(const char *szText) {
  std::vector<std::string> a_s;
  std::string sLine;
  // Ends inside the body, after the last line is stored, so even an empty text gives one line.
  // Empty lines at the end are dropped, down to one.
  for (const char *p = szText;; ++p) {
    if (*p == '\0' || *p == '\n') {
      a_s.push_back(sLine);
      sLine.clear();
      if (*p == '\0') break;
      continue;
    }
    sLine += *p;
    // Reached at the 49th character. With the last space at index 44 the line keeps 44 characters,
    // the space is dropped and 4 carry over; without a space it is cut after 48 and one carries
    // over. A space at index 0 does not count, as it would give an empty line.
    if (static_cast<int>(sLine.size()) > C_iBoxChars) {
      const size_t ulSpace = sLine.rfind(' ');
      const size_t ulCut = ulSpace != std::string::npos && ulSpace > 0 ? ulSpace : sLine.size() - 1;
      a_s.push_back(sLine.substr(0, ulCut));
      sLine = sLine.substr(ulSpace != std::string::npos && ulSpace > 0 ? ulCut + 1 : ulCut);
    }
  }
  while (a_s.size() > 1 && a_s.back().empty()) a_s.pop_back();
  return a_s;
}

void fn_vBoxRect(std::vector<uint32_t> &a_ul, int iW, const SDL_Rect &st, uint32_t ulColour, bool bFill) {
  // Does no clipping, so the rectangle must lie inside the picture.
  for (int y = st.y; y < st.y + st.h; ++y)
    for (int x = st.x; x < st.x + st.w; ++x)
      if (bFill || y == st.y || y == st.y + st.h - 1 || x == st.x || x == st.x + st.w - 1)
        a_ul[static_cast<size_t>(y) * iW + x] = ulColour;
}

// The box picture: caption bar, text, buttons (the focused one filled).
std::vector<uint32_t> fn_a_ulBoxPicture(int iW, int iH, const char *szCaption, const std::vector<std::string> &a_sLines,
                                        const std::vector<stBoxButton> &a_stButtons, size_t ulFocus) {
  std::vector<uint32_t> a_ul(static_cast<size_t>(iW) * iH, C_ulBoxBack);
  fn_vBoxRect(a_ul, iW, {0, 0, iW, PLT_C_iDotCellHeight + 8}, C_ulBoxBar, true);
  fn_vBoxRect(a_ul, iW, {0, 0, iW, iH}, C_ulBoxEdge, false);
  PLT_fn_iDrawDotText(a_ul.data(), iW, iH, C_iBoxMargin, 4, szCaption, C_ulBoxText, iW - C_iBoxMargin);
  // These steps must match the height worked out in fn_lDrawnBox, or the text runs into the
  // buttons.
  int iY = PLT_C_iDotCellHeight + 8 + C_iBoxMargin;
  for (const std::string &s : a_sLines) {
    PLT_fn_iDrawDotText(a_ul.data(), iW, iH, C_iBoxMargin, iY, s.c_str(), C_ulBoxText, iW - C_iBoxMargin);
    iY += PLT_C_iDotCellHeight + 2;
  }
  for (size_t i = 0; i < a_stButtons.size(); ++i) {
    const stBoxButton &st = a_stButtons[i];
    // Fill first, then edge and label, since each is painted over the one before.
    if (i == ulFocus) fn_vBoxRect(a_ul, iW, st.stAt, C_ulBoxFocus, true);
    fn_vBoxRect(a_ul, iW, st.stAt, C_ulBoxEdge, false);
    const int iText = static_cast<int>(std::strlen(st.szLabel)) * PLT_C_iDotCellWidth;
    PLT_fn_iDrawDotText(a_ul.data(), iW, iH, st.stAt.x + (st.stAt.w - iText) / 2, st.stAt.y + 4, st.szLabel,
                        C_ulBoxText, st.stAt.x + st.stAt.w);
  }
  return a_ul;
}

// Shows the box until a button is chosen (Enter or Space on the focused one, the arrows or
// Tab move the focus, Escape the escape button, a click on a button); its id. Closing the
// window answers the escape button. -1 when nothing can be shown.
int32_t fn_lDrawnBox(const char *szText, const char *szCaption, std::vector<stBoxButton> a_stButtons) {
  const std::vector<std::string> a_sLines = fn_a_sBoxLines(szText);
  size_t ulWidest = std::strlen(szCaption);
  for (const std::string &s : a_sLines) ulWidest = std::max(ulWidest, s.size());
  const int iButtonW = 60, iButtonH = PLT_C_iDotCellHeight + 8;
  // Every button brings a gap and the last one's is taken off: two buttons need 2 * 70 - 10 = 130.
  // The box is then at least 150 wide, with the buttons at x = 10 and x = 80.
  const int iButtonsW = static_cast<int>(a_stButtons.size()) * (iButtonW + C_iBoxMargin) - C_iBoxMargin;
  const int iW = std::max(static_cast<int>(ulWidest) * PLT_C_iDotCellWidth, iButtonsW) + 2 * C_iBoxMargin;
  const int iTextH = static_cast<int>(a_sLines.size()) * (PLT_C_iDotCellHeight + 2);
  const int iH = PLT_C_iDotCellHeight + 8 + C_iBoxMargin + iTextH + C_iBoxMargin + iButtonH + C_iBoxMargin;
  for (size_t i = 0; i < a_stButtons.size(); ++i)
    a_stButtons[i].stAt = {(iW - iButtonsW) / 2 + static_cast<int>(i) * (iButtonW + C_iBoxMargin),
                           iH - C_iBoxMargin - iButtonH, iButtonW, iButtonH};
  // The last button stands in when none is marked for Escape.
  int32_t lEscape = a_stButtons.back().lId;
  for (const stBoxButton &st : a_stButtons)
    if (st.bEscape) lEscape = st.lId;
  // Twice the size where the window has room for it.
  SDL_Window *p_xWindow = g_p_xWindow;
  const bool bOwn = p_xWindow == nullptr;
  int iScale = 2;
  if (bOwn) {
    p_xWindow = g_p_stSdl->SDL_CreateWindow(szCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, iW * iScale,
                                            iH * iScale, SDL_WINDOW_SHOWN);
    if (!p_xWindow) return -1;
    g_p_stSdl->SDL_RaiseWindow(p_xWindow);
  }
  size_t ulFocus = 0;
  int32_t lAnswer = 0;
  bool bDraw = true;
  SDL_Rect stAt{0, 0, 0, 0};
  while (lAnswer == 0) {
    if (bDraw) {
      // The game's frame is painted again beneath the box; g_bRedraw is needed since its number
      // may not have changed.
      if (!bOwn) {
        g_bRedraw = true;
        fn_vShowFrame();
      }
      SDL_Surface *p_xWin = g_p_stSdl->SDL_GetWindowSurface(p_xWindow);
      // Leaves with no answer chosen, which the return turns into the escape button's id.
      if (!p_xWin) break;
      // Chosen at each drawing, as the window may have been resized: a 300x100 box is doubled in a
      // 640x480 window, a 400 wide one is not.
      iScale = p_xWin->w >= 2 * iW && p_xWin->h >= 2 * iH ? 2 : 1;
      stAt = {(p_xWin->w - iW * iScale) / 2, (p_xWin->h - iH * iScale) / 2, iW * iScale, iH * iScale};
      std::vector<uint32_t> a_ul = fn_a_ulBoxPicture(iW, iH, szCaption, a_sLines, a_stButtons, ulFocus);
      if (SDL_Surface *p_xBox = g_p_stSdl->SDL_CreateRGBSurfaceWithFormatFrom(a_ul.data(), iW, iH, 32, iW * 4,
                                                                              SDL_PIXELFORMAT_XRGB8888)) {
        SDL_Rect stDst = stAt;
        g_p_stSdl->SDL_UpperBlitScaled(p_xBox, nullptr, p_xWin, &stDst);
        g_p_stSdl->SDL_FreeSurface(p_xBox);
      }
      g_p_stSdl->SDL_UpdateWindowSurface(p_xWindow);
      bDraw = false;
    }
    SDL_Event stEv;
    if (!g_p_stSdl->SDL_WaitEventTimeout(&stEv, 200)) continue;
    switch (stEv.type) {
    case SDL_QUIT: lAnswer = lEscape; break;
    case SDL_WINDOWEVENT:
      if (stEv.window.event == SDL_WINDOWEVENT_CLOSE) lAnswer = lEscape;
      else if (stEv.window.event == SDL_WINDOWEVENT_EXPOSED || stEv.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        bDraw = true;
      break;
    case SDL_KEYDOWN:
      switch (stEv.key.keysym.sym) {
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
      case SDLK_SPACE: lAnswer = a_stButtons[ulFocus].lId; break;
      case SDLK_ESCAPE: lAnswer = lEscape; break;
      case SDLK_LEFT:
      // Adds the count before taking one off, because the index is unsigned: from 0 of 2 buttons
      // it goes to (0 + 2 - 1) % 2 = 1.
      case SDLK_UP: ulFocus = (ulFocus + a_stButtons.size() - 1) % a_stButtons.size(), bDraw = true; break;
      case SDLK_RIGHT:
      case SDLK_DOWN:
      case SDLK_TAB: ulFocus = (ulFocus + 1) % a_stButtons.size(), bDraw = true; break;
      default: break;
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (stEv.button.button == SDL_BUTTON_LEFT && stAt.w > 0)
        for (const stBoxButton &st : a_stButtons) {
          // Back from window pixels to the box picture, where the button rectangles are kept. A
          // 150 wide box doubled in a 640 wide window starts at 170, so a click at x = 200 is 15
          // in the picture, inside the first of two buttons.
          const int iX = (stEv.button.x - stAt.x) / iScale, iY = (stEv.button.y - stAt.y) / iScale;
          if (iX >= st.stAt.x && iX < st.stAt.x + st.stAt.w && iY >= st.stAt.y && iY < st.stAt.y + st.stAt.h)
            lAnswer = st.lId;
        }
      break;
    default: break;
    }
  }
  if (bOwn) g_p_stSdl->SDL_DestroyWindow(p_xWindow);
  // The box's pixels are still in the game's window; this makes the next fn_vShowFrame paint over
  // them.
  g_bRedraw = true;
  return lAnswer != 0 ? lAnswer : lEscape;
}

int32_t fn_lMessageBox(const char *szText, const char *szCaption, uint32_t ulStyle) {
  g_p_stSdl = PLT_fn_p_stSdlLibrary(); // a box may come before any window
  SDL_MessageBoxButtonData a_stButtons[2];
  int iButtons = 0;
  const uint32_t ulRet = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, ulEsc = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  int32_t lDefault = IDOK;
  // The low four bits of the style choose the set of buttons; the other bits, such as the icon,
  // have no effect here.
  switch (ulStyle & 0xF) {
  case MB_OKCANCEL:
    a_stButtons[iButtons++] = {ulRet, IDOK, "OK"};
    a_stButtons[iButtons++] = {ulEsc, IDCANCEL, "Cancel"};
    // The answer when no box can be shown: the declining choice, not the focused button.
    lDefault = IDCANCEL;
    break;
  case MB_RETRYCANCEL:
    a_stButtons[iButtons++] = {ulRet, IDRETRY, "Retry"};
    a_stButtons[iButtons++] = {ulEsc, IDCANCEL, "Cancel"};
    lDefault = IDCANCEL;
    break;
  case MB_YESNO:
    a_stButtons[iButtons++] = {ulRet, IDYES, "Yes"};
    a_stButtons[iButtons++] = {ulEsc, IDNO, "No"};
    lDefault = IDNO;
    break;
  // One button serves for both Enter and Escape, so closing the box also answers IDOK.
  default: a_stButtons[iButtons++] = {ulRet | ulEsc, IDOK, "OK"}; break;
  }
  // Before the game's window a box needs the display itself.
  if (!g_p_stSdl ||
      (g_p_stSdl->SDL_WasInit(SDL_INIT_VIDEO) == 0 && g_p_stSdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)) {
    // The text still reaches the user through the error stream.
    std::fprintf(stderr, "[box] %s: %s\n", szCaption, szText);
    return lDefault;
  }
  std::vector<stBoxButton> a_stBoxButtons;
  for (int i = 0; i < iButtons; ++i)
    a_stBoxButtons.push_back(stBoxButton{a_stButtons[i].buttonid, a_stButtons[i].text,
                                         (a_stButtons[i].flags & ulEsc) != 0, SDL_Rect{0, 0, 0, 0}});
  // A confined pointer could not reach the box.
  const bool bGrab = g_bGrab;
  // g_bGrab itself is left alone, as it holds what the game asked for; the window gets it back
  // after the box.
  if (bGrab && g_p_xWindow) g_p_stSdl->SDL_SetWindowGrab(g_p_xWindow, SDL_FALSE);
  const int32_t lHit = fn_lDrawnBox(szText, szCaption, a_stBoxButtons);
  if (bGrab && g_p_xWindow) g_p_stSdl->SDL_SetWindowGrab(g_p_xWindow, SDL_TRUE);
  if (lHit < 0) {
    std::fprintf(stderr, "[box] %s: %s (%s)\n", szCaption, szText, g_p_stSdl->SDL_GetError());
    return lDefault;
  }
  return lHit;
}

void fn_vShowMinimized(bool bMinimized) {
  if (!g_p_xWindow) return;
  if (bMinimized) g_p_stSdl->SDL_MinimizeWindow(g_p_xWindow);
  else g_p_stSdl->SDL_RestoreWindow(g_p_xWindow);
}

// Only queues the message for the game; the window keeps its focus in the window system.
void fn_vDropFocus() { PLT_fn_bQueueWindowMessage(WM_KILLFOCUS, 0, 0); }

void fn_vClipCursor(bool bClip) {
  g_bGrab = bClip;
  if (g_p_xWindow) g_p_stSdl->SDL_SetWindowGrab(g_p_xWindow, bClip ? SDL_TRUE : SDL_FALSE);
}

// Answers from the recorded position, already in frame coordinates, and does not ask SDL.
bool fn_bGetCursorPos(int *p_iX, int *p_iY) { return PLT_fn_bGetMousePosition(p_iX, p_iY); }

void fn_vShowCursor(bool bShow) {
  if (g_p_stSdl) g_p_stSdl->SDL_ShowCursor(bShow ? SDL_ENABLE : SDL_DISABLE);
}

// Client (frame) coordinates to window pixels, the inverse of fn_vToClient.
void fn_vSetCursorPos(int iX, int iY) {
  if (!g_p_xWindow) return;
  const SDL_Rect stR = fn_stFrameRect();
  // With the 1920x1080 window again, x = 160 gives 240 + 160 * 1440 / 640 = 600.
  const int iWinX = stR.x + static_cast<int>(static_cast<long>(iX) * stR.w / g_iLogicalW);
  const int iWinY = stR.y + static_cast<int>(static_cast<long>(iY) * stR.h / g_iLogicalH);
  g_p_stSdl->SDL_WarpMouseInWindow(g_p_xWindow, iWinX, iWinY);
  // Recorded at once, so a query before SDL's motion event arrives already gets the new place.
  PLT_fn_vSetMousePosition(iX, iY);
}

void fn_vGetClientSize(int *p_iWidth, int *p_iHeight) {
  *p_iWidth = g_iLogicalW;
  *p_iHeight = g_iLogicalH;
}

} // namespace

// Filled by position, so the order must follow PLT_stBackendOps. Several members share a signature
// (minimise, clip and show cursor each take one bool), and swapping those would still compile.
const PLT_stBackendOps PLT_g_stSdlOps = {
    "sdl",          fn_bOpen,          fn_vClose,      fn_vPump,       fn_vWake,         fn_vShowFrame,
    fn_lMessageBox, fn_vShowMinimized, fn_vDropFocus,  fn_vClipCursor, fn_bGetCursorPos, fn_vGetClientSize,
    fn_vShowCursor, fn_vSetCursorPos,  fn_vShowPanels,
};
