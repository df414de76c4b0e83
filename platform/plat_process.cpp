// Process services on Linux: the scheduler's nice value, /proc/self for the program's
// file and its mappings, the dynamic loader's map for a library's file.
#include "platform/plat_process.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/plat_dynlib.h"

namespace {

std::string g_szCommandLine;

// The high class's nice value.
constexpr int C_iHighNice = -5;

} // namespace

void PLT_fn_vSetCommandLine(int iArgc, char **a_szArgv) {
  g_szCommandLine.clear();
  for (int i = 0; i < iArgc && a_szArgv && a_szArgv[i]; ++i) {
    if (i) g_szCommandLine += ' ';
    g_szCommandLine += a_szArgv[i];
  }
}

const char *PLT_fn_szGetCommandLine() { return g_szCommandLine.c_str(); }

bool PLT_fn_bRaiseProcessPriority() {
  errno = 0;
  const int iNow = getpriority(PRIO_PROCESS, 0);
  if (errno != 0) return false;
  if (iNow <= C_iHighNice) return true;
  // A lower nice value needs the right to it; without it nothing changes.
  return setpriority(PRIO_PROCESS, 0, C_iHighNice) == 0;
}

size_t PLT_fn_ulGetModuleFileName(void *p_vModule, char *szOut, size_t ulSize) {
  if (szOut == nullptr || ulSize == 0) return 0;
  szOut[0] = '\0';
  std::string szName;
  if (p_vModule == nullptr || p_vModule == PLT_fn_p_vGetProgramModule()) {
    char szPath[4096];
    const ssize_t lLen = readlink("/proc/self/exe", szPath, sizeof szPath - 1);
    if (lLen <= 0) return 0;
    szName.assign(szPath, static_cast<size_t>(lLen));
  } else {
    struct link_map *p_stMap = nullptr;
    if (dlinfo(p_vModule, RTLD_DI_LINKMAP, &p_stMap) != 0 || p_stMap == nullptr || p_stMap->l_name == nullptr) return 0;
    szName = p_stMap->l_name;
  }
  const size_t ulLen = szName.size() < ulSize - 1 ? szName.size() : ulSize - 1;
  std::memcpy(szOut, szName.data(), ulLen);
  szOut[ulLen] = '\0';
  return ulLen;
}

bool PLT_fn_bQueryRegion(uintptr_t ulAddress, PLT_stRegion *p_stOut) {
  if (p_stOut == nullptr) return false;
  FILE *p_xMaps = std::fopen("/proc/self/maps", "r");
  if (p_xMaps == nullptr) return false;
  // The mappings come in address order; a file's contiguous mappings form one allocation.
  uintptr_t ulPrevEnd = 0, ulFileStart = 0, ulFileEnd = 0;
  std::string szFile;
  bool bFound = false;
  char szLine[4352];
  while (std::fgets(szLine, sizeof szLine, p_xMaps) != nullptr) {
    uintmax_t ulStart = 0, ulEnd = 0, ulInode = 0;
    char szPerms[8] = {};
    int iPath = 0;
    if (std::sscanf(szLine, "%jx-%jx %7s %*s %*s %ju %n", &ulStart, &ulEnd, szPerms, &ulInode, &iPath) < 4) continue;
    std::string szPath = iPath > 0 ? std::string(szLine + iPath) : std::string();
    while (!szPath.empty() && (szPath.back() == '\n' || szPath.back() == ' ')) szPath.pop_back();
    const bool bFileMapping = ulInode != 0 && !szPath.empty();
    if (bFileMapping && szPath == szFile && ulStart == ulFileEnd) ulFileEnd = ulEnd;
    else if (bFileMapping) szFile = szPath, ulFileStart = ulStart, ulFileEnd = ulEnd;
    else szFile.clear();
    if (ulAddress < ulStart) {
      // In the gap before this mapping.
      *p_stOut = {ulPrevEnd, 0, static_cast<size_t>(ulStart - ulPrevEnd), 0, true};
      bFound = true;
      break;
    }
    if (ulAddress < ulEnd) {
      uint32_t ulProtect = 0;
      if (szPerms[0] == 'r') ulProtect |= PLT_C_ulRegionRead;
      if (szPerms[1] == 'w') ulProtect |= PLT_C_ulRegionWrite;
      if (szPerms[2] == 'x') ulProtect |= PLT_C_ulRegionExecute;
      *p_stOut = {static_cast<uintptr_t>(ulStart), bFileMapping ? ulFileStart : static_cast<uintptr_t>(ulStart),
                  static_cast<size_t>(ulEnd - ulStart), ulProtect, false};
      bFound = true;
      break;
    }
    ulPrevEnd = static_cast<uintptr_t>(ulEnd);
  }
  std::fclose(p_xMaps);
  // Beyond the last mapping: the gap up to the end of the address space.
  if (!bFound) *p_stOut = {ulPrevEnd, 0, static_cast<size_t>(UINTPTR_MAX - ulPrevEnd), 0, true};
  return true;
}
