// Dynamic libraries on dlopen. RTLD_LOCAL keeps every driver's symbols to itself,
// RTLD_NOW reports a missing symbol at load time rather than mid-race.
#include "platform/plat_dynlib.h"

#include "platform/plat_path.h"

#include <cstring>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

thread_local std::string g_szLastError;

void fn_vSetError(const char *szWhat, const char *szDetail) {
  g_szLastError = szWhat;
  if (szDetail != nullptr && szDetail[0] != '\0') {
    g_szLastError += ": ";
    g_szLastError += szDetail;
  }
}

// "_Name@N" gives Name; anything else stays as it is.
std::string fn_szUndecorate(const char *szName) {
  size_t ulLen = std::strlen(szName);
  const char *p_cAt = std::strrchr(szName, '@');
  if (szName[0] != '_' || p_cAt == nullptr || p_cAt == szName + 1 || p_cAt[1] == '\0') return szName;
  for (const char *p = p_cAt + 1; p < szName + ulLen; ++p)
    if (*p < '0' || *p > '9') return szName;
  return std::string(szName + 1, p_cAt);
}

} // namespace

void *PLT_fn_p_vLoadLibrary(const char *szPath) {
  if (szPath == nullptr || szPath[0] == '\0') {
    fn_vSetError("no library name", nullptr);
    return nullptr;
  }
  char szReal[PLT_C_ulMaxPath];
  if (!PLT_fn_bResolvePath(szPath, szReal, sizeof szReal)) {
    fn_vSetError("library path too long", szPath);
    return nullptr;
  }
  std::string szOpen = szReal;
  // dlopen searches the system path for a bare name; a file here wins, as it did.
  struct stat stInfo;
  if (std::strchr(szReal, '/') == nullptr && stat(szReal, &stInfo) == 0) szOpen = std::string("./") + szReal;
  dlerror();
  void *p_vLib = dlopen(szOpen.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (p_vLib == nullptr) {
    fn_vSetError("cannot load library", dlerror());
    return nullptr;
  }
  g_szLastError.clear();
  return p_vLib;
}

void *PLT_fn_p_vGetProcAddress(void *p_vLibrary, const char *szName) {
  if (p_vLibrary == nullptr || szName == nullptr) {
    fn_vSetError("no library or entry name", nullptr);
    return nullptr;
  }
  std::string szLookup = fn_szUndecorate(szName);
  dlerror();
  void *p_vSym = dlsym(p_vLibrary, szLookup.c_str());
  const char *szErr = dlerror();
  if (p_vSym == nullptr || szErr != nullptr) {
    fn_vSetError("entry point not found", szErr != nullptr ? szErr : szLookup.c_str());
    return nullptr;
  }
  g_szLastError.clear();
  return p_vSym;
}

void PLT_fn_vFreeLibrary(void *p_vLibrary) {
  if (p_vLibrary != nullptr && dlclose(p_vLibrary) != 0) fn_vSetError("cannot free library", dlerror());
}

void *PLT_fn_p_vGetProgramModule() {
  static void *s_p_vProgram = dlopen(nullptr, RTLD_NOW);
  return s_p_vProgram;
}

const char *PLT_fn_szLibraryError() { return g_szLastError.c_str(); }
