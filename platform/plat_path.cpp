// Paths and files. The game speaks Windows paths; here every path is resolved
// against the real, case-sensitive file system before it is used.
#include "platform/plat_path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fn_bIsDirectory(const std::string &szPath) {
  struct stat stInfo;
  return stat(szPath.c_str(), &stInfo) == 0 && S_ISDIR(stInfo.st_mode);
}

bool fn_bEntryExists(const std::string &szPath) {
  struct stat stInfo;
  return lstat(szPath.c_str(), &stInfo) == 0;
}

// Finds the entry of szDir matching szName regardless of case. Among several
// spellings the smallest in byte order wins, so the choice never depends on
// the order of the directory.
bool fn_bFindCaseless(const std::string &szDir, const std::string &szName, std::string &szFound) {
  DIR *p_xDir = opendir(szDir.c_str());
  if (p_xDir == nullptr) return false;
  bool bFound = false;
  while (dirent *p_stEnt = readdir(p_xDir)) {
    if (strcasecmp(p_stEnt->d_name, szName.c_str()) != 0) continue;
    if (!bFound || std::strcmp(p_stEnt->d_name, szFound.c_str()) < 0) szFound = p_stEnt->d_name;
    bFound = true;
  }
  closedir(p_xDir);
  return bFound;
}

// Resolves into a string; the bounded copy is done by the callers.
std::string fn_szResolve(const char *szPath) {
  std::string szIn(szPath);
  std::replace(szIn.begin(), szIn.end(), '\\', '/');
  if (szIn.size() >= 2 && szIn[1] == ':' && ((szIn[0] >= 'A' && szIn[0] <= 'Z') || (szIn[0] >= 'a' && szIn[0] <= 'z')))
    szIn.erase(0, 2);

  bool bAbsolute = !szIn.empty() && szIn[0] == '/';
  bool bTrailingSlash = szIn.size() > 1 && szIn.back() == '/';
  std::vector<std::string> a_szParts;
  std::string szLookup = bAbsolute ? "" : ".";
  // A path found as written has every component as written: one look-up instead of one a component.
  const bool bFoundAsWritten = !szIn.empty() && fn_bEntryExists(szIn);
  bool bParentExists = true;
  size_t ulPos = 0;
  while (ulPos <= szIn.size()) {
    size_t ulEnd = szIn.find('/', ulPos);
    if (ulEnd == std::string::npos) ulEnd = szIn.size();
    std::string szComp = szIn.substr(ulPos, ulEnd - ulPos);
    ulPos = ulEnd + 1;
    if (szComp.empty()) continue;
    if (!bFoundAsWritten && bParentExists && szComp != "." && szComp != "..") {
      if (!fn_bEntryExists(szLookup + "/" + szComp)) {
        std::string szFound;
        if (fn_bFindCaseless(szLookup.empty() ? "/" : szLookup, szComp, szFound)) szComp = szFound;
        else bParentExists = false; // the rest cannot exist: keep it as written
      }
    }
    szLookup += "/" + szComp;
    a_szParts.push_back(std::move(szComp));
  }
  std::string szOut = bAbsolute ? "/" : "";
  for (size_t i = 0; i < a_szParts.size(); ++i) {
    if (i != 0) szOut += '/';
    szOut += a_szParts[i];
  }
  if (szOut.empty() && szPath[0] != '\0') szOut.assign(1, '.'); // "C:" alone
  if (bTrailingSlash && szOut != "/") szOut += "/";
  return szOut;
}

bool fn_bResolve(const char *szPath, std::string &szOut) {
  if (szPath == nullptr) return false;
  szOut = fn_szResolve(szPath);
  return szOut.size() < PLT_C_ulMaxPath;
}

bool fn_bMakeDirs(const std::string &szPath) {
  if (szPath.empty()) return false;
  size_t ulPos = 1;
  while (true) {
    size_t ulEnd = szPath.find('/', ulPos);
    std::string szPrefix = szPath.substr(0, ulEnd);
    if (!szPrefix.empty() && szPrefix != "." && szPrefix != "..") {
      if (mkdir(szPrefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
      if (!fn_bIsDirectory(szPrefix)) {
        errno = ENOTDIR; // a file stands where a folder is needed
        return false;
      }
    }
    if (ulEnd == std::string::npos) return true;
    ulPos = ulEnd + 1;
  }
}

// File mode for new files: 0666 less the process's umask, read without changing it.
mode_t fn_xNewFileMode() {
  mode_t xMask = 022;
  if (FILE *p_xStatus = std::fopen("/proc/self/status", "r")) {
    char szLine[256];
    while (std::fgets(szLine, sizeof szLine, p_xStatus) != nullptr) {
      if (std::strncmp(szLine, "Umask:", 6) == 0) {
        xMask = static_cast<mode_t>(std::strtoul(szLine + 6, nullptr, 8));
        break;
      }
    }
    std::fclose(p_xStatus);
  }
  return 0666 & ~xMask;
}

bool fn_bWriteAll(int lFd, const unsigned char *p_ucData, size_t ulSize) {
  while (ulSize > 0) {
    ssize_t lDone = write(lFd, p_ucData, ulSize);
    if (lDone < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p_ucData += lDone;
    ulSize -= static_cast<size_t>(lDone);
  }
  return true;
}

// Case-insensitive wildcard match: '*' any run, '?' one character.
bool fn_bMatchWildcard(const char *szPattern, const char *szName) {
  const char *p_cStar = nullptr;
  const char *p_cBack = nullptr;
  while (*szName != '\0') {
    char cP = *szPattern;
    if (cP == '*') {
      p_cStar = szPattern++;
      p_cBack = szName;
      continue;
    }
    auto fn_cLower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (cP != '\0' && (cP == '?' || fn_cLower(cP) == fn_cLower(*szName))) {
      ++szPattern;
      ++szName;
      continue;
    }
    if (p_cStar == nullptr) return false;
    szPattern = p_cStar + 1;
    szName = ++p_cBack;
  }
  while (*szPattern == '*') ++szPattern;
  return *szPattern == '\0';
}

} // namespace

bool PLT_fn_bResolvePath(const char *szPath, char *szOut, size_t ulOutSize) {
  if (szOut == nullptr || ulOutSize == 0) return false;
  szOut[0] = '\0';
  if (szPath == nullptr) return false;
  std::string szResolved = fn_szResolve(szPath);
  if (szResolved.size() >= ulOutSize) return false;
  std::memcpy(szOut, szResolved.c_str(), szResolved.size() + 1);
  return true;
}

FILE *PLT_fn_p_xOpenFile(const char *szPath, const char *szMode) {
  std::string szReal;
  if (szMode == nullptr || !fn_bResolve(szPath, szReal)) return nullptr;
  return std::fopen(szReal.c_str(), szMode);
}

bool PLT_fn_bFileExists(const char *szPath) {
  std::string szReal;
  struct stat stInfo;
  return fn_bResolve(szPath, szReal) && stat(szReal.c_str(), &stInfo) == 0 && !S_ISDIR(stInfo.st_mode);
}

bool PLT_fn_bDirectoryExists(const char *szPath) {
  std::string szReal;
  return fn_bResolve(szPath, szReal) && fn_bIsDirectory(szReal);
}

int64_t PLT_fn_llFileSize(const char *szPath) {
  std::string szReal;
  if (!fn_bResolve(szPath, szReal)) return -1;
  int lFd = open(szReal.c_str(), O_RDONLY | O_CLOEXEC);
  if (lFd < 0) return -1;
  struct stat stInfo;
  int64_t llSize = -1;
  if (fstat(lFd, &stInfo) == 0 && S_ISREG(stInfo.st_mode)) llSize = static_cast<int64_t>(stInfo.st_size);
  close(lFd);
  return llSize;
}

bool PLT_fn_bCreateDirectories(const char *szPath) {
  std::string szReal;
  if (!fn_bResolve(szPath, szReal)) return false;
  while (szReal.size() > 1 && szReal.back() == '/') szReal.pop_back();
  if (fn_bMakeDirs(szReal)) return true;
  PLT_fn_vNoteWriteFailure(szReal.c_str());
  return false;
}

namespace {
// Plain bytes: a writer run at the program's exit (after the thread's objects are gone) may note.
thread_local char g_szLastWriteFailure[PLT_C_ulMaxPath + 128];
} // namespace

void PLT_fn_vNoteWriteFailure(const char *szPath) {
  const int iError = errno;
  std::snprintf(g_szLastWriteFailure, sizeof g_szLastWriteFailure, "%s: %s", szPath ? szPath : "",
                iError ? std::strerror(iError) : "the system gave no reason");
  errno = iError;
}

const char *PLT_fn_szLastWriteFailure() { return g_szLastWriteFailure; }

void PLT_fn_vReportWriteFailure(const char *szPath, int iErrno) {
  static std::mutex s_xLock;
  // Never destroyed: files are still closed by handlers that run at the program's exit.
  static auto *s_p_setSaid = new std::set<std::pair<std::string, int>>;
  const std::string szFile = szPath ? szPath : "";
  const size_t ulSlash = szFile.rfind('/');
  const std::string szFolder = ulSlash == std::string::npos ? "." : szFile.substr(0, ulSlash);
  {
    std::lock_guard<std::mutex> xLock(s_xLock);
    if (!s_p_setSaid->insert({szFolder, iErrno}).second) return;
  }
  std::fprintf(stderr, "%s: cannot write %s: %s\n", program_invocation_short_name, szFile.c_str(),
               iErrno ? std::strerror(iErrno) : "the system gave no reason");
}

bool PLT_fn_bDeleteFile(const char *szPath) {
  std::string szReal;
  return fn_bResolve(szPath, szReal) && unlink(szReal.c_str()) == 0;
}

bool PLT_fn_bAppendWhole(int iFd, const void *p_vData, size_t ulSize) {
  const off_t llAt = lseek(iFd, 0, SEEK_CUR);
  const char *p_c = static_cast<const char *>(p_vData);
  size_t ulDone = 0;
  while (ulDone < ulSize) {
    const ssize_t lWritten = write(iFd, p_c + ulDone, ulSize - ulDone);
    if (lWritten < 0 && errno == EINTR) continue;
    if (lWritten <= 0) {
      const int iError = lWritten == 0 ? EIO : errno;
      if (llAt >= 0 && ftruncate(iFd, llAt) == 0) lseek(iFd, llAt, SEEK_SET);
      errno = iError;
      return false;
    }
    ulDone += static_cast<size_t>(lWritten);
  }
  return true;
}

bool PLT_fn_bWriteFileAtomic(const char *szPath, const void *p_vData, size_t ulSize) {
  std::string szReal;
  if (!fn_bResolve(szPath, szReal) || (p_vData == nullptr && ulSize != 0) || szReal.empty() || szReal.back() == '/') {
    errno = EINVAL;
    PLT_fn_vNoteWriteFailure(szPath);
    return false;
  }
  // The temporary file sits beside the target so the rename never crosses file systems.
  std::string szTemp = szReal + ".tmpXXXXXX";
  if (szTemp.size() >= PLT_C_ulMaxPath) {
    errno = ENAMETOOLONG;
    PLT_fn_vNoteWriteFailure(szReal.c_str());
    return false;
  }
  std::vector<char> a_cTemp(szTemp.begin(), szTemp.end());
  a_cTemp.push_back('\0');
  int lFd = mkostemp(a_cTemp.data(), O_CLOEXEC);
  if (lFd < 0) {
    PLT_fn_vNoteWriteFailure(szReal.c_str());
    return false;
  }

  struct stat stOld;
  mode_t xMode = stat(szReal.c_str(), &stOld) == 0 ? (stOld.st_mode & 07777) : fn_xNewFileMode();
  bool bOk = fchmod(lFd, xMode) == 0 && fn_bWriteAll(lFd, static_cast<const unsigned char *>(p_vData), ulSize) &&
             fsync(lFd) == 0;
  bOk = (close(lFd) == 0) && bOk;
  if (bOk) bOk = rename(a_cTemp.data(), szReal.c_str()) == 0;
  if (!bOk) {
    // The caller reports the system's reason: errno is the failed call's.
    const int iError = errno;
    unlink(a_cTemp.data());
    errno = iError;
    PLT_fn_vNoteWriteFailure(szReal.c_str());
    return false;
  }
  // Make the rename itself durable; a failure here leaves a whole file either way.
  size_t ulSlash = szReal.rfind('/');
  std::string szDir = ulSlash == std::string::npos ? "." : (ulSlash == 0 ? "/" : szReal.substr(0, ulSlash));
  int lDirFd = open(szDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lDirFd >= 0) {
    fsync(lDirFd);
    close(lDirFd);
  }
  return true;
}

bool PLT_fn_bReadWholeFile(const char *szPath, unsigned char **pp_ucData, size_t *p_ulSize) {
  if (pp_ucData == nullptr || p_ulSize == nullptr) return false;
  *pp_ucData = nullptr;
  *p_ulSize = 0;
  std::string szReal;
  if (!fn_bResolve(szPath, szReal)) return false;
  int lFd = open(szReal.c_str(), O_RDONLY | O_CLOEXEC);
  if (lFd < 0) return false;
  struct stat stInfo;
  if (fstat(lFd, &stInfo) != 0 || !S_ISREG(stInfo.st_mode)) {
    close(lFd);
    return false;
  }
  // Read to the end rather than trusting the size: the file may change meanwhile.
  std::vector<unsigned char> a_ucData;
  a_ucData.reserve(static_cast<size_t>(stInfo.st_size));
  unsigned char a_ucChunk[65536];
  while (true) {
    ssize_t lGot = read(lFd, a_ucChunk, sizeof a_ucChunk);
    if (lGot < 0) {
      if (errno == EINTR) continue;
      close(lFd);
      return false;
    }
    if (lGot == 0) break;
    a_ucData.insert(a_ucData.end(), a_ucChunk, a_ucChunk + lGot);
  }
  close(lFd);
  unsigned char *p_ucData = new unsigned char[a_ucData.empty() ? 1 : a_ucData.size()];
  if (!a_ucData.empty()) std::memcpy(p_ucData, a_ucData.data(), a_ucData.size());
  *pp_ucData = p_ucData;
  *p_ulSize = a_ucData.size();
  return true;
}

namespace {

// A folder a setting names, without trailing slashes, created when missing (bCreate). Every
// answer given stays valid: a changed environment adds a new string.
const char *fn_szKeepFolder(std::string szDir, bool bCreate) {
  static std::mutex s_xLock;
  static std::set<std::string> s_setAnswers;
  while (szDir.size() > 1 && szDir.back() == '/') szDir.pop_back();
  if (szDir.size() >= PLT_C_ulMaxPath) szDir = "/tmp/zarn";
  if (bCreate && !fn_bIsDirectory(szDir)) fn_bMakeDirs(szDir);
  std::lock_guard<std::mutex> xG(s_xLock);
  return s_setAnswers.insert(szDir).first->c_str();
}

} // namespace

const char *PLT_fn_szGetWindowsDirectory() {
  std::string szDir;
  const char *szEnv = std::getenv("ZARN_CONFIG_DIR");
  if (szEnv != nullptr && szEnv[0] != '\0') {
    szDir = szEnv;
  } else if ((szEnv = std::getenv("XDG_CONFIG_HOME")) != nullptr && szEnv[0] == '/') {
    szDir = std::string(szEnv) + "/zarn";
  } else {
    const char *szHome = std::getenv("HOME");
    if (szHome == nullptr || szHome[0] == '\0') {
      const passwd *p_stPw = getpwuid(getuid());
      szHome = (p_stPw != nullptr && p_stPw->pw_dir != nullptr) ? p_stPw->pw_dir : "/tmp";
    }
    szDir = std::string(szHome) + "/.config/zarn";
  }
  // Mend: not created: it holds the ini file an installation writes (without which no start
  // goes on), so a refused start leaves no empty folder behind.
  return fn_szKeepFolder(szDir, false);
}

const char *PLT_fn_szGetRecordsDirectory() {
  const char *szEnv = std::getenv("ZARN_RECORDS_DIR");
  if (szEnv == nullptr || szEnv[0] == '\0') return nullptr;
  return fn_szKeepFolder(szEnv, true);
}

bool PLT_fn_bListDirectory(const char *szDir, const char *szPattern, PLT_tdpfnDirEntry p_fnEach, void *p_vCtx) {
  std::string szReal;
  if (p_fnEach == nullptr || !fn_bResolve(szDir, szReal)) return false;
  if (szReal.empty()) szReal.assign(1, '.');
  // "*.*" means every entry, with or without an extension.
  const char *szMatch =
      (szPattern == nullptr || szPattern[0] == '\0' || std::strcmp(szPattern, "*.*") == 0) ? "*" : szPattern;
  DIR *p_xDir = opendir(szReal.c_str());
  if (p_xDir == nullptr) return false;
  std::vector<std::pair<std::string, bool>> a_stEntries;
  while (dirent *p_stEnt = readdir(p_xDir)) {
    const char *szName = p_stEnt->d_name;
    if (std::strcmp(szName, ".") == 0 || std::strcmp(szName, "..") == 0) continue;
    if (!fn_bMatchWildcard(szMatch, szName)) continue;
    bool bDir = p_stEnt->d_type == DT_DIR;
    if (p_stEnt->d_type == DT_UNKNOWN || p_stEnt->d_type == DT_LNK) bDir = fn_bIsDirectory(szReal + "/" + szName);
    a_stEntries.emplace_back(szName, bDir);
  }
  closedir(p_xDir);
  // Sorted, so the game sees the same order on every machine.
  std::sort(a_stEntries.begin(), a_stEntries.end());
  for (const auto &stEntry : a_stEntries) p_fnEach(stEntry.first.c_str(), stEntry.second, p_vCtx);
  return true;
}
