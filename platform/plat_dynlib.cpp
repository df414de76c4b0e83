// Dynamic libraries on dlopen. RTLD_LOCAL keeps every driver's symbols to itself,
// RTLD_NOW reports a missing symbol at load time rather than mid-race.
#include "platform/plat_dynlib.h"

#include "platform/plat_path.h"
#include "platform/plat_version.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The folder of the running program ("" when unknown).
std::string fn_szProgramFolder() {
  char szExe[PATH_MAX];
  const ssize_t lLen = readlink("/proc/self/exe", szExe, sizeof szExe - 1);
  if (lLen <= 0) return "";
  szExe[lLen] = '\0';
  const char *p_cSlash = std::strrchr(szExe, '/');
  return p_cSlash ? std::string(szExe, static_cast<size_t>(p_cSlash - szExe)) : std::string();
}

bool fn_bSameFile(const std::string &szA, const std::string &szB) {
  struct stat stA, stB;
  return stat(szA.c_str(), &stA) == 0 && stat(szB.c_str(), &stB) == 0 && stA.st_dev == stB.st_dev &&
         stA.st_ino == stB.st_ino;
}

// Mend: a library of another kind of build (a sanitizer build's in a release program, or the
// reverse) stops the program at load: it is never loaded. The library of the same name beside
// the program is taken instead when it is of the program's own build (one line says so);
// else the load fails naming both kinds. szOpen becomes the file to load.
// Mend: only the sanitizers part two builds: a plain, a debug and a profile-guided build
// (the same code laid out otherwise) load each other's libraries.
bool fn_bLoadableKinds(const char *szA, const char *szB) {
  return (std::strstr(szA, "sanitizers") != nullptr) == (std::strstr(szB, "sanitizers") != nullptr);
}

bool fn_bTakeOwnBuild(std::string *p_szOpen, const std::string &szOwnFolder) {
  char szKind[80];
  const char *szOwnKind = PLT_fn_szBuildKind();
  if (!PLT_fn_bLibraryBuildKind(p_szOpen->c_str(), szKind, sizeof szKind) || fn_bLoadableKinds(szKind, szOwnKind))
    return true;
  const size_t ulSlash = p_szOpen->rfind('/');
  const std::string szOwn =
      szOwnFolder + "/" + (ulSlash == std::string::npos ? *p_szOpen : p_szOpen->substr(ulSlash + 1));
  char szBesideKind[80];
  if (!szOwnFolder.empty() && !fn_bSameFile(szOwn, *p_szOpen) &&
      PLT_fn_bLibraryBuildKind(szOwn.c_str(), szBesideKind, sizeof szBesideKind) &&
      fn_bLoadableKinds(szBesideKind, szOwnKind)) {
    std::fprintf(stderr,
                 "%s: %s is of the %s build and this program of the %s build: %s is loaded instead (./run.sh, "
                 "or this build's sampledata, renews the installation's copy)\n",
                 program_invocation_short_name, p_szOpen->c_str(), szKind, szOwnKind, szOwn.c_str());
    *p_szOpen = szOwn;
    return true;
  }
  fn_vSetError(("the library is of the " + std::string(szKind) + " build and this program of the " + szOwnKind +
                " build; write the installation again with this build's sampledata (./run.sh does)")
                   .c_str(),
               nullptr);
  return false;
}

void *fn_p_vLoad(const char *szPath, const std::string &szOwnFolder) {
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
  if (!fn_bTakeOwnBuild(&szOpen, szOwnFolder)) return nullptr;
  dlerror();
  void *p_vLib = dlopen(szOpen.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (p_vLib == nullptr) {
    fn_vSetError("cannot load library", dlerror());
    return nullptr;
  }
  g_szLastError.clear();
  return p_vLib;
}

} // namespace

void *PLT_fn_p_vLoadLibrary(const char *szPath) { return fn_p_vLoad(szPath, fn_szProgramFolder()); }

void *PLT_fn_p_vLoadLibraryWithOwnFolder(const char *szPath, const char *szOwnFolder) {
  return fn_p_vLoad(szPath, szOwnFolder ? szOwnFolder : "");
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
