// SDL2 on dlopen, by the name its headers were built against, so a headless program
// starts without it and the first window, stick or sound output loads it once.
#include "platform/plat_sdl_lib.h"
#include "platform/plat_window.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include <dlfcn.h>

namespace {

// Opens the SDL library at run time and hands out a table of its entry points. The first request
// for the table does the loading, and later ones get the same outcome. The other two functions
// only look: one at the loaded flag, the other at whether the process already holds the library.
#define PLT_SDL_STRING2(x) #x
// The extra step lets the version macro expand first, giving "libSDL2-2.0.so.0" for 2; # alone
// would quote the macro's name.
#define PLT_SDL_STRING(x) PLT_SDL_STRING2(x)
constexpr const char *C_szSdlFile = "libSDL2-" PLT_SDL_STRING(SDL_MAJOR_VERSION) ".0.so.0";

// A failed load uses this up as well, so it is not tried again.
std::once_flag g_xLoadOnce;
std::atomic<bool> g_bLoaded{false};
PLT_stSdlLibrary g_stLibrary;

void fn_vLoad() {
  dlerror();
  void *p_vHandle = dlopen(C_szSdlFile, RTLD_NOW | RTLD_LOCAL);
  if (!p_vHandle) {
    const char *szWhy = dlerror();
    std::fprintf(stderr, "sdl: cannot load %s (%s)\n", C_szSdlFile, szWhy ? szWhy : "not found");
    return;
  }
  // Filled aside, so that a missing entry point leaves g_stLibrary untouched.
  PLT_stSdlLibrary st{};
#define PLT_SDL_ENTRY_LOAD(name)                                                                                       \
  st.name = reinterpret_cast<decltype(&::name)>(dlsym(p_vHandle, #name));                                              \
  if (!st.name) {                                                                                                      \
    std::fprintf(stderr, "sdl: %s has no entry point " #name "\n", C_szSdlFile);                                       \
    dlclose(p_vHandle);                                                                                                \
    return;                                                                                                            \
  }
  PLT_SDL_ENTRIES(PLT_SDL_ENTRY_LOAD)
#undef PLT_SDL_ENTRY_LOAD
  // The library stays loaded until the program ends.
  g_stLibrary = st;
  // Set after the table is copied: with the acquire loads of the readers, whoever sees true also
  // sees the whole table.
  g_bLoaded.store(true, std::memory_order_release);
}

} // namespace

const PLT_stSdlLibrary *PLT_fn_p_stSdlLibrary() {
  std::call_once(g_xLoadOnce, fn_vLoad);
  return g_bLoaded.load(std::memory_order_acquire) ? &g_stLibrary : nullptr;
}

const PLT_stSdlLibrary *PLT_fn_p_stSdlLibraryIfLoaded() {
  return g_bLoaded.load(std::memory_order_acquire) ? &g_stLibrary : nullptr;
}

bool PLT_fn_bSdlLibraryLoaded() {
  // RTLD_NOLOAD gives a handle only when the library is already there, whoever loaded it; that
  // handle counts as a reference, so it is given back.
  void *p_v = dlopen(C_szSdlFile, RTLD_NOW | RTLD_NOLOAD);
  if (!p_v) return false;
  dlclose(p_v);
  return true;
}
