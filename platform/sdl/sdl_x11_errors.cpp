// The back end's X error handler (see sdl_x11_errors.h). Xlib is reached through the loader,
// as the video library itself reaches it: no X header or library is needed to build.
#include "platform/sdl/sdl_x11_errors.h"

#include <atomic>
#include <cstdlib>

#include <dlfcn.h>

namespace {

// Xlib's error record, as its ABI lays it out.
struct stXErrorEvent {
  int iType;
  void *p_vDisplay;
  unsigned long ulResource;
  unsigned long ulSerial;
  unsigned char ucErrorCode;
  unsigned char ucRequestCode;
  unsigned char ucMinorCode;
};
typedef int (*tdpfnXErrorHandler)(void *p_vDisplay, stXErrorEvent *p_stEvent);
typedef tdpfnXErrorHandler (*tdpfnXSetErrorHandler)(tdpfnXErrorHandler);

constexpr unsigned char C_ucBadWindow = 3;
constexpr unsigned char C_ucBadDrawable = 9;

std::atomic<bool> g_bWindowLost{false};

// Runs on the thread whose call failed, inside Xlib: it only notes, never calls Xlib, never
// ends the process. Other errors are left unsaid, as the calls that make them on purpose expect.
int fn_iOnXError(void *, stXErrorEvent *p_stEvent) {
  if (p_stEvent != nullptr && (p_stEvent->ucErrorCode == C_ucBadWindow || p_stEvent->ucErrorCode == C_ucBadDrawable))
    g_bWindowLost.store(true);
  return 0;
}

} // namespace

void PLT_fn_vCatchXErrors() {
  static bool s_bDone = false;
  if (s_bDone) return;
  const char *szDisplay = std::getenv("DISPLAY");
  if (szDisplay == nullptr || *szDisplay == '\0') return;
  // The library the video subsystem loads next (same name, same copy): kept loaded.
  void *p_vX11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (p_vX11 == nullptr) return;
  auto p_fnSet = reinterpret_cast<tdpfnXSetErrorHandler>(dlsym(p_vX11, "XSetErrorHandler"));
  if (p_fnSet == nullptr) return;
  p_fnSet(fn_iOnXError);
  s_bDone = true;
}

bool PLT_fn_bXWindowLost() { return g_bWindowLost.exchange(false); }
