// The video decoding libraries on dlopen, by the names their headers were built against, so
// the program starts without them and a video loads them once.
#include "platform/plat_avi_lib.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <dlfcn.h>

#include "platform/plat_avi.h"

namespace {

// The quoting takes two steps because # turns its operand into text unexpanded. PLT_AVI_STRING
// lets a version macro become its number first, and PLT_AVI_STRING2 then quotes that number, so 59
// gives "59". With one step the library file name would end in the macro's own name.
#define PLT_AVI_STRING2(x) #x
#define PLT_AVI_STRING(x) PLT_AVI_STRING2(x)

// Built from the same list as g_a_stLibrary, so one enumerator indexes both the library's names
// and its handle in fn_vLoad. The order is the load order, and the last enumerator is the count
// that sizes both arrays.
enum eAviLibrary {
#define PLT_AVI_LIBRARY_ENUM(lib, major) eAviLib_##lib,
  PLT_AVI_LIBRARIES(PLT_AVI_LIBRARY_ENUM)
#undef PLT_AVI_LIBRARY_ENUM
      C_lAviLibraries
};

struct stLibraryName {
  const char *szShort; // "avcodec"
  std::string szFile;  // "libavcodec.so.59"
};

// The major version belongs to the file name because the code reads and writes FFmpeg's structures
// directly: a library of another major version could lay them out differently from the headers
// compiled in.
stLibraryName g_a_stLibrary[C_lAviLibraries] = {
#define PLT_AVI_LIBRARY_NAME(lib, major) {#lib, "lib" #lib ".so." PLT_AVI_STRING(major)},
    PLT_AVI_LIBRARIES(PLT_AVI_LIBRARY_NAME)
#undef PLT_AVI_LIBRARY_NAME
};

// Covers failure as well as success: a load that failed is not tried again, and later callers get
// the remembered result without a second message.
std::once_flag g_xLoadOnce;
bool g_bLoaded = false;
PLT_stAviLibrary g_stLibrary;
std::string g_szError;

// Opens every library, then looks up every entry point, and publishes the table only when it is
// complete, so callers get either all entry points or none. It runs under g_xLoadOnce, which also
// orders its writes to the globals before the reads in the functions below.
void fn_vLoad() {
  void *a_p_vHandle[C_lAviLibraries] = {};
  // Keeps the reason for PLT_fn_szAviLibraryError, prints it once and gives back what was opened.
  // Closing runs in reverse load order, so a library goes before those it needs; slots not reached
  // yet are still null and are skipped.
  auto fn_bFail = [&](const std::string &szWhy) {
    g_szError = szWhy;
    std::fprintf(stderr, "video: %s; videos are not played\n", g_szError.c_str());
    for (int32_t i = C_lAviLibraries - 1; i >= 0; --i)
      if (a_p_vHandle[i]) dlclose(a_p_vHandle[i]);
    return false;
  };
  for (int32_t i = 0; i < C_lAviLibraries; ++i) {
    // Clears any older error, so that the text fetched after a failed dlopen belongs to that call.
    dlerror();
    // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not in the
    // middle of playing. RTLD_LOCAL keeps the libraries' symbols out of the global scope; they are
    // reached through dlsym.
    a_p_vHandle[i] = dlopen(g_a_stLibrary[i].szFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!a_p_vHandle[i]) {
      // dlerror may return null, and a std::string must not be built from a null pointer, hence
      // the fallback text.
      const char *szWhy = dlerror();
      fn_bFail("cannot load " + g_a_stLibrary[i].szFile + " (" + (szWhy ? szWhy : "not found") + ")");
      return;
    }
  }
  PLT_stAviLibrary st{};
// The type comes from the header's declaration; decltype does not evaluate its operand, so naming
// the function creates no link-time dependency on the library. The return inside the macro leaves
// fn_vLoad itself at the first missing entry point.
#define PLT_AVI_ENTRY_LOAD(lib, name)                                                                                  \
  st.name = reinterpret_cast<decltype(&::name)>(dlsym(a_p_vHandle[eAviLib_##lib], #name));                             \
  if (!st.name) {                                                                                                      \
    fn_bFail(g_a_stLibrary[eAviLib_##lib].szFile + " has no entry point " #name);                                      \
    return;                                                                                                            \
  }
  PLT_AVI_ENTRIES(PLT_AVI_ENTRY_LOAD)
#undef PLT_AVI_ENTRY_LOAD
  // The libraries stay loaded until the program ends.
  g_stLibrary = st;
  // Set only after every look-up has succeeded; until then PLT_fn_p_stAviLibrary hands out NULL
  // even if some libraries were opened.
  g_bLoaded = true;
}

} // namespace

// After the first call this costs little more than a flag test, so callers can fetch the table
// where they need it without passing it around.
const PLT_stAviLibrary *PLT_fn_p_stAviLibrary() {
  std::call_once(g_xLoadOnce, fn_vLoad);
  return g_bLoaded ? &g_stLibrary : nullptr;
}

// True only when all the libraries are resident, whoever loaded them. It neither starts the load
// nor looks at g_bLoaded.
bool PLT_fn_bAviLibrariesLoaded() {
  for (const stLibraryName &st : g_a_stLibrary) {
    // RTLD_NOLOAD returns a handle only for a library already in the process, but that handle
    // still counts as a reference, so it is closed again to leave the count as it was.
    void *p_v = dlopen(st.szFile.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!p_v) return false;
    dlclose(p_v);
  }
  return true;
}

// Makes sure the load has been tried before reading the reason. The pointer stays valid because
// g_szError is written only during that single attempt.
const char *PLT_fn_szAviLibraryError() {
  PLT_fn_p_stAviLibrary();
  return g_szError.c_str();
}

// The name must match szShort exactly; an unknown name or a NULL argument changes nothing. The
// file name is copied, so the caller's string need not outlive the call.
void PLT_fn_vAviSetLibraryFile(const char *szLibrary, const char *szFile) {
  for (stLibraryName &st : g_a_stLibrary)
    if (szLibrary && szFile && !std::strcmp(st.szShort, szLibrary)) st.szFile = szFile;
}
