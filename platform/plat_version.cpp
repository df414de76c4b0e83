#include "platform/plat_version.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/plat_path.h"

#ifndef ZARN_VERSION
#error "ZARN_VERSION is set by CMakeLists.txt for this file"
#endif

namespace {

// The mark a library carries: its kind follows the prefix, up to the terminating zero. Also
// compiled into each sound driver; kept even though nothing reads it in the library.
constexpr char C_szMarkPrefix[] = "zarn-build-kind:";
[[gnu::used]] const char g_szBuildMark[] = "zarn-build-kind:" ZARN_BUILD_KIND;

} // namespace

const char *PLT_fn_szVersion() { return ZARN_VERSION; }

const char *PLT_fn_szBuildKind() { return g_szBuildMark + sizeof C_szMarkPrefix - 1; }

void PLT_fn_vPrintVersion(const char *szProgram) {
  std::printf("%s %s (%s build)\n", szProgram, PLT_fn_szVersion(), PLT_fn_szBuildKind());
}

bool PLT_fn_bLibraryBuildKind(const char *szPath, char *szKind, size_t ulKindSize) {
  unsigned char *p_ucData = nullptr;
  size_t ulSize = 0;
  if (ulKindSize == 0 || !PLT_fn_bReadWholeFile(szPath, &p_ucData, &ulSize)) return false;
  const std::string sData(reinterpret_cast<const char *>(p_ucData), ulSize);
  delete[] p_ucData;
  // The reader's own prefix is in the file too: the mark is the one with a kind after it.
  for (size_t ulAt = sData.find(C_szMarkPrefix); ulAt != std::string::npos;
       ulAt = sData.find(C_szMarkPrefix, ulAt + 1)) {
    const size_t ulFrom = ulAt + sizeof C_szMarkPrefix - 1;
    const size_t ulEnd = sData.find('\0', ulFrom);
    if (ulEnd == std::string::npos || ulEnd == ulFrom || ulEnd - ulFrom >= ulKindSize || ulEnd - ulFrom > 64) continue;
    std::memcpy(szKind, sData.data() + ulFrom, ulEnd - ulFrom);
    szKind[ulEnd - ulFrom] = '\0';
    return true;
  }
  return false;
}
