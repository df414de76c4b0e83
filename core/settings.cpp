// Start-up settings, language, data-file locator, processor class, vertex
// layout check and the 15-to-16-bit pixel table.
#include "core/settings.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "core/debugtools.h"
#include "core/dict.h"
#include "core/error.h"
#include "core/logs.h"
#include "core/shell.h"
#include "platform/board.h"
#include "platform/plat_cdrom.h"
#include "platform/plat_path.h"
#include "platform/plat_profile.h"
#include "platform/plat_thread.h"
#include "platform/plat_window.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define ZARN_HAS_CPUID 1
#else
#define ZARN_HAS_CPUID 0
#endif

char g_szInstallDir[C_ulSettingPathSize];
char g_szIniFile[C_ulSettingPathSize];
char g_szLanguage[32] = "English";
int32_t g_bIniConfiguration;
char g_szCdRoot[C_ulSettingPathSize] = "NULL";
int32_t g_bCdFound;
int32_t g_lCpuClass = C_lCpuClassUnknown;
uint8_t g_ucPixelFormat;
uint16_t g_a_uwPixel555To565[32768];

const char *const g_a_szLanguageName[C_lNbLanguages] = {"English", "French",  "German",
                                                        "Spanish", "Italian", "Japanese"};

namespace {

// Static initialisation runs on the main thread: after Cancel in the insert-CD box
// there, no message loop is left to end the program.
const uint64_t s_ullMainThreadId = PLT_fn_ullCurrentThreadId();

const char *const g_a_szKindFolder[C_lLastDataKind + 1] = {
    nullptr,
    "Z9DataB\\Voitures\\",
    "Z9DataB\\Circuits\\",
    "Z9DataB\\Polices\\",
    "Z9DataB\\Dicos\\",
    "Z9DataB\\MIMG\\",
    "Z9DataB\\MIMG\\",
    "Z9DataB\\Scripts\\",
    "Z9DataB\\Records\\",
    "Z9DataB\\ChShip\\",
    "Z9DataB\\Params\\",
    "Z9DataB\\Scope\\",
    "Z9DataB\\Com\\",
    "Z9DataB\\Video\\",
    "Z9DataB\\resson\\",
    "Z9DataB\\Anims\\",
};

bool fn_bIsLanguageKind(int32_t lKind) { return lKind == eDataKindDicos || lKind == eDataKindMimgLanguage; }

// Bounded concatenation; false (and szOut empty) when the parts do not fit.
bool fn_bJoin(char *szOut, size_t ulOutSize, const char *const *a_szParts, size_t ulPartCount) {
  size_t ulLen = 0;
  for (size_t i = 0; i < ulPartCount; ++i) {
    const size_t ulPart = std::strlen(a_szParts[i]);
    if (ulLen + ulPart + 1 > ulOutSize) {
      szOut[0] = '\0';
      return false;
    }
    std::memcpy(szOut + ulLen, a_szParts[i], ulPart);
    ulLen += ulPart;
  }
  szOut[ulLen] = '\0';
  return true;
}

void fn_vCopyBounded(char *szOut, size_t ulOutSize, const char *szText) {
  size_t ulLen = std::strlen(szText);
  if (ulLen >= ulOutSize) ulLen = ulOutSize - 1;
  std::memmove(szOut, szText, ulLen);
  szOut[ulLen] = '\0';
}

bool fn_bIsLanguageName(const char *szName) { return fn_lGetLanguageIndex(szName) >= 0; }

void fn_vBuildPath(const char *szRoot, const char *szName, int32_t lKind, char *szOut) {
  const char *a_szParts[5] = {szRoot, g_a_szKindFolder[lKind], "", "", szName};
  if (fn_bIsLanguageKind(lKind)) {
    a_szParts[2] = g_szLanguage;
    a_szParts[3] = "\\";
  }
  // A path longer than the game's path fields is said, not cut without a word (the file
  // would then be looked for under an empty name).
  if (!fn_bJoin(szOut, C_ulSettingPathSize, a_szParts, 5) && szRoot[0] != '\0')
    std::fprintf(stderr, "%s: the path of %s in %s is longer than the %zu characters a path can have\n",
                 program_invocation_short_name, szName, szRoot, C_ulSettingPathSize - 1);
}

// The calling thread must not run game code again once the window is gone.
// Mend: Cancel ends the program with the failure status (the data it needs is not there),
// at once: the shell does not wait for this thread.
[[noreturn]] void fn_vEndAfterCancel(const char *szInstallPath) {
  const size_t ulRoot = std::strlen(g_szInstallDir);
  const char *szRelative =
      std::strncmp(szInstallPath, g_szInstallDir, ulRoot) == 0 ? szInstallPath + ulRoot : szInstallPath;
  std::fprintf(stderr,
               "velmo: %s is neither in the installation %s nor on a game CD (ZARN_CD_DIR); run ./run.sh, or write the "
               "installation again with \"sampledata FOLDER\"\n",
               szRelative, g_szInstallDir);
  fn_vMarkFatalEnd();
  if (g_hMainWindow != nullptr) PLT_fn_lSendMessage(g_hMainWindow, WM_DESTROY, 0, 0);
  if (g_hMainWindow == nullptr || PLT_fn_ullCurrentThreadId() == s_ullMainThreadId) {
    std::fflush(nullptr);
    std::exit(C_iFatalBoxExitStatus);
  }
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

} // namespace

// ---- data files ----

struct stDataFile {
  FILE *p_xFile;
  bool bRenameAtClose;
  int iWriteError; // the system's reason for the first write that failed (0: none)
  char szFinalPath[PLT_C_ulMaxPath];
  char szTempPath[PLT_C_ulMaxPath];
};

namespace {

// Every open handle, so a fuzzing run can close what a fatal error left open.
std::mutex s_xOpenFilesLock;
std::vector<stDataFile *> s_a_p_stOpenFiles;

void fn_vTrackDataFile(stDataFile *p_stFile, bool bOpen) {
  std::lock_guard<std::mutex> xLock(s_xOpenFilesLock);
  if (bOpen) {
    s_a_p_stOpenFiles.push_back(p_stFile);
    return;
  }
  for (size_t i = 0; i < s_a_p_stOpenFiles.size(); ++i)
    if (s_a_p_stOpenFiles[i] == p_stFile) {
      s_a_p_stOpenFiles.erase(s_a_p_stOpenFiles.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

// A folder found where a data file is looked for.
bool fn_bIsFolderPath(const char *szPath) {
  char szFinal[PLT_C_ulMaxPath];
  return szPath[0] != '\0' && PLT_fn_bResolvePath(szPath, szFinal, sizeof szFinal) && PLT_fn_bDirectoryExists(szFinal);
}

} // namespace

size_t fn_ulCloseAbandonedDataFiles() {
  std::vector<stDataFile *> a_p_stFiles;
  {
    std::lock_guard<std::mutex> xLock(s_xOpenFilesLock);
    a_p_stFiles.swap(s_a_p_stOpenFiles);
  }
  for (stDataFile *p_stFile : a_p_stFiles) {
    fn_vLeaveFileRead(p_stFile);
    std::fclose(p_stFile->p_xFile);
    if (p_stFile->bRenameAtClose) std::remove(p_stFile->szTempPath);
    delete p_stFile;
  }
  return a_p_stFiles.size();
}

tdhDataFile fn_hOpenFilePath(const char *szPath, uint32_t ulAccess, uint32_t ulDisposition) {
  if (szPath == nullptr || szPath[0] == '\0') return C_hInvalidDataFile;
  stDataFile *p_stFile = new (std::nothrow) stDataFile{};
  if (p_stFile == nullptr) return C_hInvalidDataFile;
  if (!PLT_fn_bResolvePath(szPath, p_stFile->szFinalPath, sizeof p_stFile->szFinalPath) ||
      PLT_fn_bDirectoryExists(p_stFile->szFinalPath)) {
    delete p_stFile;
    return C_hInvalidDataFile;
  }
  const bool bWrite = (ulAccess & GENERIC_WRITE) != 0;
  const bool bExists = PLT_fn_bFileExists(p_stFile->szFinalPath);
  bool bReplace = false;
  switch (ulDisposition) {
  case OPEN_EXISTING: break;
  case CREATE_NEW:
    if (bExists) {
      delete p_stFile;
      return C_hInvalidDataFile;
    }
    bReplace = true;
    break;
  case CREATE_ALWAYS: bReplace = true; break;
  case OPEN_ALWAYS: bReplace = !bExists; break;
  case TRUNCATE_EXISTING:
    bReplace = bExists;
    if (!bExists) {
      delete p_stFile;
      return C_hInvalidDataFile;
    }
    break;
  default: delete p_stFile; return C_hInvalidDataFile;
  }
  if (bReplace) {
    // Mend: written beside the file and renamed into place at close, so a crash never truncates it.
    const char *a_szParts[2] = {p_stFile->szFinalPath, ".tmp~"};
    if (!fn_bJoin(p_stFile->szTempPath, sizeof p_stFile->szTempPath, a_szParts, 2)) {
      delete p_stFile;
      return C_hInvalidDataFile;
    }
    p_stFile->p_xFile = std::fopen(p_stFile->szTempPath, "w+b");
    p_stFile->bRenameAtClose = true;
  } else {
    p_stFile->p_xFile = std::fopen(p_stFile->szFinalPath, bWrite ? "r+b" : "rb");
  }
  if (p_stFile->p_xFile == nullptr) {
    delete p_stFile;
    return C_hInvalidDataFile;
  }
  fn_vTrackDataFile(p_stFile, true);
  return p_stFile;
}

bool fn_bReadDataFile(tdhDataFile hFile, void *p_vDest, size_t ulCount, size_t *p_ulRead) {
  if (p_ulRead != nullptr) *p_ulRead = 0;
  if (hFile == C_hInvalidDataFile) return false;
  const size_t ulRead = std::fread(p_vDest, 1, ulCount, hFile->p_xFile);
  if (p_ulRead != nullptr) *p_ulRead = ulRead;
  return !std::ferror(hFile->p_xFile);
}

bool fn_bWriteDataFile(tdhDataFile hFile, const void *p_vSource, size_t ulCount) {
  if (hFile == C_hInvalidDataFile) return false;
  if (std::fwrite(p_vSource, 1, ulCount, hFile->p_xFile) == ulCount) return true;
  // The file and the system's reason, for the caller's message.
  if (hFile->iWriteError == 0) hFile->iWriteError = errno != 0 ? errno : EIO;
  errno = hFile->iWriteError;
  PLT_fn_vNoteWriteFailure(hFile->szFinalPath);
  return false;
}

bool fn_bSeekDataFile(tdhDataFile hFile, int64_t llOffset, int iOrigin) {
  return hFile != C_hInvalidDataFile && std::fseek(hFile->p_xFile, static_cast<long>(llOffset), iOrigin) == 0;
}

int64_t fn_llTellDataFile(tdhDataFile hFile) {
  return hFile != C_hInvalidDataFile ? static_cast<int64_t>(std::ftell(hFile->p_xFile)) : -1;
}

int64_t fn_llDataFileSize(tdhDataFile hFile) {
  if (hFile == C_hInvalidDataFile) return -1;
  const long lHere = std::ftell(hFile->p_xFile);
  if (lHere < 0 || std::fseek(hFile->p_xFile, 0, SEEK_END) != 0) return -1;
  const long lSize = std::ftell(hFile->p_xFile);
  std::fseek(hFile->p_xFile, lHere, SEEK_SET);
  return lSize;
}

FILE *fn_p_xDataFileStream(tdhDataFile hFile) { return hFile != C_hInvalidDataFile ? hFile->p_xFile : nullptr; }

bool fn_bCloseDataFile(tdhDataFile hFile) {
  if (hFile == C_hInvalidDataFile) return false;
  fn_vTrackDataFile(hFile, false);
  fn_vLeaveFileRead(hFile);
  errno = 0;
  bool bOk = hFile->iWriteError == 0 && std::fflush(hFile->p_xFile) == 0 && !std::ferror(hFile->p_xFile);
  int iError = hFile->iWriteError != 0 ? hFile->iWriteError : errno;
  if (std::fclose(hFile->p_xFile) != 0 && bOk) {
    bOk = false;
    iError = errno;
  }
  if (hFile->bRenameAtClose) {
    if (bOk && std::rename(hFile->szTempPath, hFile->szFinalPath) != 0) {
      bOk = false;
      iError = errno;
    }
    if (!bOk) std::remove(hFile->szTempPath);
  }
  if (!bOk) {
    // A written file that could not be put in place is the one named, with the system's reason.
    errno = iError != 0 ? iError : EIO;
    PLT_fn_vNoteWriteFailure(hFile->szFinalPath);
  }
  delete hFile;
  return bOk;
}

// ---- languages and settings ----

int32_t fn_lGetLanguageIndex(const char *szName) {
  if (szName == nullptr) return -1;
  for (int32_t i = 0; i < C_lNbLanguages; ++i)
    if (std::strcmp(szName, g_a_szLanguageName[i]) == 0) return i;
  return -1;
}

bool fn_bIsKnownLanguage() { return fn_bIsLanguageName(g_szLanguage); }

void fn_vParseLanguageSwitch(char *szCommandLine) {
  if (szCommandLine == nullptr) return;
  const char *p_cText = szCommandLine;
  for (;;) {
    const char *p_cDash = std::strchr(p_cText, '-');
    if (p_cDash == nullptr) break;
    if (std::strncmp(p_cDash, "-l:", 3) == 0) {
      const char *p_cAfter = p_cDash + 3;
      for (int32_t i = 0; i < C_lNbLanguages; ++i) {
        const size_t ulLen = std::strlen(g_a_szLanguageName[i]);
        // A prefix: "-l:Germanic" selects German. The buffer holds at least
        // "-l:" plus the name, so the name fits.
        if (std::strncmp(p_cAfter, g_a_szLanguageName[i], ulLen) == 0) {
          std::memcpy(szCommandLine, g_a_szLanguageName[i], ulLen + 1);
          return;
        }
      }
      p_cText = p_cAfter;
      break;
    }
    p_cText = p_cDash + 1;
  }
  std::memmove(szCommandLine, p_cText, std::strlen(p_cText) + 1);
}

bool fn_bCheckPlayerSettings(int32_t lHumans, char *szError, size_t ulErrorSize) {
  const long lViews = PLT_fn_lGetProfileInt(C_szIniSection, "Z9TMP_NBVIEWS", 0, g_szIniFile);
  if (lViews != 0 && lViews != 1) {
    std::snprintf(szError, ulErrorSize,
                  "Z9TMP_NBVIEWS=%ld in %s is not valid: use 0 (one player view) or 1 (a split screen for two players)",
                  lViews, g_szIniFile);
    return false;
  }
  // Mend: a split screen with one human player made competitor 1 a second human car while the
  // race counted one human; the settings are refused instead.
  if (lViews == 1 && lHumans != 2) {
    std::snprintf(szError, ulErrorSize,
                  "the settings disagree: Z9TMP_NBVIEWS=1 in %s asks for a split screen for two players, but the "
                  "race has %ld human player%s; set Z9TMP_NBVIEWS=0",
                  g_szIniFile, static_cast<long>(lHumans), lHumans == 1 ? "" : "s");
    return false;
  }
  return true;
}

void fn_vApplyNetTraceSetting() {
  const char *sz = std::getenv("ZARN_NET_TRACE");
  if (sz == nullptr || std::strcmp(sz, "1") != 0) return;
  LOG_fn_vCloseChannel(C_uwNetLinkTraceChannel);
  LOG_fn_vCloseChannel(C_uwNetPlayTraceChannel);
}

void fn_vReadStartupSettings(char *szCommandLine) {
  fn_vParseLanguageSwitch(szCommandLine);

  const char *a_szIni[2] = {PLT_fn_szGetWindowsDirectory(), C_szIniSubPath};
  g_szInstallDir[0] = '\0';
  if (fn_bJoin(g_szIniFile, sizeof g_szIniFile, a_szIni, 2))
    PLT_fn_ulGetProfileString(C_szIniSection, "Directory", "", g_szInstallDir, sizeof g_szInstallDir, g_szIniFile);

  g_szLanguage[0] = '\0';
  FILE *p_xLanguage = PLT_fn_p_xOpenFile(C_szLanguageFile, "r");
  if (p_xLanguage != nullptr) {
    char a_cLine[C_ulConfigLineSize];
    if (fn_szReadConfigLine(a_cLine, p_xLanguage) != nullptr)
      fn_vCopyBounded(g_szLanguage, sizeof g_szLanguage, a_cLine);
    std::fclose(p_xLanguage);
  } else {
    fn_vCopyBounded(g_szLanguage, sizeof g_szLanguage, "English");
  }
  // The switch counts only when the language file names no known language.
  if (!fn_bIsKnownLanguage()) {
    if (szCommandLine != nullptr && fn_bIsLanguageName(szCommandLine))
      fn_vCopyBounded(g_szLanguage, sizeof g_szLanguage, szCommandLine);
    else fn_vCopyBounded(g_szLanguage, sizeof g_szLanguage, "English");
  }

  g_bIniConfiguration =
      g_szIniFile[0] != '\0' && PLT_fn_lGetProfileInt(C_szIniSection, "Configuration", -1, g_szIniFile) != -1;

  fn_vApplyNetTraceSetting();
  fn_szFindGameCdDrive();
}

bool fn_bCheckInstallation(char *szError, size_t ulErrorSize) {
  constexpr const char *C_szWhatToDo = "run ./run.sh, or write an installation with \"sampledata FOLDER\" and";
  char szIni[PLT_C_ulMaxPath];
  if (g_szIniFile[0] == '\0' || !PLT_fn_bResolvePath(g_szIniFile, szIni, sizeof szIni) || !PLT_fn_bFileExists(szIni)) {
    std::snprintf(szError, ulErrorSize,
                  "no installation: the ini file %s naming it does not exist (ZARN_CONFIG_DIR is the folder holding "
                  "Orvane/Orvan.ini); %s start with ZARN_CONFIG_DIR=FOLDER/config",
                  g_szIniFile[0] ? szIni : C_szIniSubPath + 1, C_szWhatToDo);
    return false;
  }
  if (g_szInstallDir[0] == '\0') {
    std::snprintf(szError, ulErrorSize,
                  "no installation: %s has no Directory= line in its [%s] section; %s set Directory=FOLDER/ there",
                  szIni, C_szIniSection, C_szWhatToDo);
    return false;
  }
  char szFile[C_ulSettingPathSize], szFinal[PLT_C_ulMaxPath];
  const char *a_szParts[2] = {g_szInstallDir, C_szInstallCheckFile};
  if (!fn_bJoin(szFile, sizeof szFile, a_szParts, 2) || !PLT_fn_bResolvePath(szFile, szFinal, sizeof szFinal) ||
      !PLT_fn_bFileExists(szFinal)) {
    const char *szWhy = PLT_fn_bDirectoryExists(g_szInstallDir) ? "lacks" : "does not exist, so it lacks";
    std::snprintf(szError, ulErrorSize,
                  "the installation folder %s (Directory= in %s) %s %s; %s set Directory=FOLDER/ in that file",
                  g_szInstallDir, szIni, szWhy, C_szInstallCheckFile, C_szWhatToDo);
    return false;
  }
  // Mend: an empty picture is no installation either; read before the error texts are
  // loaded, it would give a box with neither title nor text.
  if (PLT_fn_llFileSize(szFinal) <= 0) {
    std::snprintf(szError, ulErrorSize,
                  "the installation folder %s (Directory= in %s) holds an empty %s; %s start again", g_szInstallDir,
                  szIni, C_szInstallCheckFile, C_szWhatToDo);
    return false;
  }
  return true;
}

const char *fn_szFindGameCdDrive() {
  char a_cRoot[C_ulSettingPathSize];
  if (PLT_fn_bFindGameCd(C_szGameCdLabel, a_cRoot, sizeof a_cRoot)) {
    fn_vCopyBounded(g_szCdRoot, sizeof g_szCdRoot, a_cRoot);
    g_bCdFound = 1;
    return g_szCdRoot;
  }
  fn_vCopyBounded(g_szCdRoot, sizeof g_szCdRoot, "NULL");
  g_bCdFound = 0;
  return nullptr;
}

// ---- locator ----

const char *fn_szDataKindFolder(int32_t lKind) {
  if (lKind < C_lFirstDataKind || lKind > C_lLastDataKind) return nullptr;
  return g_a_szKindFolder[lKind];
}

// The kinds a copy with a records folder of its own (ZARN_RECORDS_DIR) keeps there: the
// lap records, and the ghosts and saved laps of the sequence folder.
bool fn_bOwnFolderKind(int32_t lKind) { return lKind == eDataKindRecords || lKind == eDataKindScope; }

void fn_vBuildInstallationPath(const char *szName, int32_t lKind, char *szOut) {
  szOut[0] = '\0';
  if (szName != nullptr && fn_szDataKindFolder(lKind) != nullptr) fn_vBuildPath(g_szInstallDir, szName, lKind, szOut);
}

void fn_vBuildDataPaths(const char *szName, char *szInstallPath, char *szCdPath, int32_t lKind) {
  const bool bValid = szName != nullptr && fn_szDataKindFolder(lKind) != nullptr;
  if (szInstallPath != nullptr) {
    szInstallPath[0] = '\0';
    // A copy with a records folder of its own (ZARN_RECORDS_DIR) keeps its records files,
    // ghosts and saved laps there, so copies sharing one installation never write the
    // same file.
    const char *szOwnRecords = fn_bOwnFolderKind(lKind) && bValid ? PLT_fn_szGetRecordsDirectory() : nullptr;
    if (szOwnRecords != nullptr) {
      const char *a_szParts[3] = {szOwnRecords, "/", szName};
      fn_bJoin(szInstallPath, C_ulSettingPathSize, a_szParts, 3);
    } else if (bValid) {
      fn_vBuildPath(g_szInstallDir, szName, lKind, szInstallPath);
    }
  }
  if (szCdPath != nullptr) {
    szCdPath[0] = '\0';
    if (bValid && !fn_bIsInstallOnlyKind(lKind)) fn_vBuildPath(g_szCdRoot, szName, lKind, szCdPath);
  }
}

tdhDataFile fn_hOpenDataFile(const char *szName, uint32_t ulAccess, uint32_t, void *, uint32_t ulDisposition, uint32_t,
                             void *, int32_t lKind) {
  char a_cInstallPath[C_ulSettingPathSize];
  char a_cCdPath[C_ulSettingPathSize];
  fn_vBuildDataPaths(szName, a_cInstallPath, a_cCdPath, lKind);
  // No open is tried on a path that could not be built.
  if (a_cInstallPath[0] == '\0') return C_hInvalidDataFile;
  const bool bRead = (ulAccess & GENERIC_WRITE) == 0;
  // Mend: a folder in the file's place is a damaged installation, not a file to look for on the CD.
  if (bRead && fn_bIsFolderPath(a_cInstallPath)) fn_vFatalError("FILEIO", "READ", szName);
  tdhDataFile hFile = fn_hOpenFilePath(a_cInstallPath, ulAccess, ulDisposition);
  if (hFile == C_hInvalidDataFile && bRead && fn_bOwnFolderKind(lKind) && PLT_fn_szGetRecordsDirectory() != nullptr) {
    // Until a copy with its own records folder has written a circuit's records, it reads
    // the installation's file (which it never writes), so the records made before stay.
    char a_cShared[C_ulSettingPathSize];
    fn_vBuildInstallationPath(szName, lKind, a_cShared);
    if (!fn_bIsFolderPath(a_cShared)) hFile = fn_hOpenFilePath(a_cShared, ulAccess, ulDisposition);
  }
  if (hFile != C_hInvalidDataFile) {
    if (bRead) fn_vEnterFileRead(hFile, szName);
    return hFile;
  }
  if ((ulAccess & GENERIC_WRITE) != 0) {
    char a_cTrace[C_ulSettingPathSize + 32];
    std::snprintf(a_cTrace, sizeof a_cTrace, "impossible to write file :%s", szName);
    fn_vDebugTrace(a_cTrace);
    return C_hInvalidDataFile;
  }
  if (fn_bIsInstallOnlyKind(lKind)) return C_hInvalidDataFile;
  for (;;) {
    if (g_bCdFound && (ulAccess & GENERIC_READ) != 0 && a_cCdPath[0] != '\0') {
      if (fn_bIsFolderPath(a_cCdPath)) fn_vFatalError("FILEIO", "READ", szName);
      hFile = fn_hOpenFilePath(a_cCdPath, ulAccess, ulDisposition);
      if (hFile != C_hInvalidDataFile) {
        fn_vEnterFileRead(hFile, szName);
        if (g_hMainWindow != nullptr) PLT_fn_lSendMessage(g_hMainWindow, WM_SYSCOMMAND, SC_RESTORE, 0);
        return hFile;
      }
    }
    fn_szFindGameCdDrive();
    fn_vBuildDataPaths(szName, a_cInstallPath, a_cCdPath, lKind);
    const intptr_t lAnswer =
        g_hMainWindow != nullptr ? PLT_fn_lSendMessage(g_hMainWindow, C_ulMsgAskForGameCd, 0, 0) : fn_lAskForGameCd();
    if (lAnswer != IDOK) fn_vEndAfterCancel(a_cInstallPath);
  }
}

long fn_lAskForGameCd() {
  const char *szText = "Please insert Corvanta CD-ROM.";
  const char *szCaption = " - Corvanta Warning - ";
  if (DIC_ERR.ulSectionCount != 0) {
    szText = DIC_fn_szGetText(&DIC_ERR, "WARNING", "INSCDR");
    szCaption = DIC_fn_szGetText(&DIC_ERR, "ERROR", "WARNING");
  } else if (std::strcmp(g_szLanguage, "French") == 0) {
    szText = "Veuillez insérer le Cdrom de Corvanta.";
    szCaption = " - Avertissement Corvanta - ";
  } else if (std::strcmp(g_szLanguage, "German") == 0) {
    szText = "Setzen Sie bitte die Corvanta CD-ROM ein.";
    szCaption = " - Corvanta Warnung - ";
  } else if (std::strcmp(g_szLanguage, "Italian") == 0) {
    szText = "Inserite il CD-ROM Corvanta.";
    szCaption = " - Avvertimento Corvanta - ";
  } else if (std::strcmp(g_szLanguage, "Spanish") == 0) {
    szText = "Introduzca el Cdrom Corvanta.";
    szCaption = " - Corvanta Advertenia - ";
  }
  return PLT_fn_lMessageBox(g_hMainWindow, szText, szCaption, MB_OKCANCEL);
}

// ---- processor class ----

int32_t fn_lClassifyCpu(bool bHasIdentification, const char *szVendor, uint32_t ulFamily, uint32_t ulModel,
                        bool bDivisionLeavesFlagsClear) {
  if (!bHasIdentification) return bDivisionLeavesFlagsClear ? 5 : C_lCpuClassUnknown;
  if (szVendor == nullptr) return C_lCpuClassUnknown;
  if (std::strcmp(szVendor, "GenuineIntel") == 0) {
    if (ulFamily == 5) return ulModel == 4 ? 2 : 1;
    if (ulFamily == 6) return ulModel == 3 ? 3 : 4;
  } else if (std::strcmp(szVendor, "CyrixInstead") == 0) {
    if (ulFamily == 5) return 5;
    if (ulFamily == 6) return 6;
  } else if (std::strcmp(szVendor, "AuthenticAMD") == 0) {
    if (ulFamily == 5 && (ulModel == 0 || ulModel == 1)) return 7;
    if (ulFamily == 5 && ulModel == 6) return 8;
  }
  return C_lCpuClassUnknown;
}

void fn_vDetectCpuClass() {
  int32_t lClass = C_lCpuClassUnknown;
#if ZARN_HAS_CPUID
  unsigned uEax = 0, uEbx = 0, uEcx = 0, uEdx = 0;
  if (__get_cpuid(0, &uEax, &uEbx, &uEcx, &uEdx)) {
    char a_cVendor[13];
    // Vendor string in the register order bx, dx, cx.
    std::memcpy(a_cVendor, &uEbx, 4);
    std::memcpy(a_cVendor + 4, &uEdx, 4);
    std::memcpy(a_cVendor + 8, &uEcx, 4);
    a_cVendor[12] = '\0';
    unsigned uSignature = 0;
    if (__get_cpuid(1, &uSignature, &uEbx, &uEcx, &uEdx))
      lClass = fn_lClassifyCpu(true, a_cVendor, (uSignature >> 8) & 0xF, (uSignature >> 4) & 0xF, false);
  }
#endif
  // Every processor this runs on is newer than the table; it is never refused.
  if (lClass == C_lCpuClassUnknown) lClass = C_lCpuClassBestKnown;
  g_lCpuClass = lClass;
}

// ---- vertex layout ----

namespace {
// Byte positions at which the renderer writes the fields of a vertex.
struct stVertexPosition {
  const char *szField;
  size_t ulExpected;
  size_t ulActual;
};
const stVertexPosition g_a_stVertexPositions[] = {
    {"x", 0, offsetof(GrVertex, x)},
    {"y", 4, offsetof(GrVertex, y)},
    {"z", 8, offsetof(GrVertex, z)},
    {"r", 12, offsetof(GrVertex, r)},
    {"g", 16, offsetof(GrVertex, g)},
    {"b", 20, offsetof(GrVertex, b)},
    {"ooz", 24, offsetof(GrVertex, ooz)},
    {"a", 28, offsetof(GrVertex, a)},
    {"oow", 32, offsetof(GrVertex, oow)},
    {"sow", 36, offsetof(GrVertex, tmuvtx) + offsetof(GrTmuVertex, sow)},
    {"tow", 40, offsetof(GrVertex, tmuvtx) + offsetof(GrTmuVertex, tow)},
};
} // namespace

bool fn_bGlideVertexLayoutValid() {
  for (const stVertexPosition &stPos : g_a_stVertexPositions)
    if (stPos.ulExpected != stPos.ulActual) return false;
  return true;
}

void fn_vCheckGlideVertexLayout() {
  if (!fn_bGlideVertexLayoutValid()) fn_vFatalErrorBox("GrVertex integrity is not valid.\nChange GRVPOS constants.");
}

// ---- pixel table ----

void fn_vBuildPixelConversionTable() {
  if (g_ucPixelFormat != 1) return;
  for (uint32_t v = 0; v < 32768; ++v) g_a_uwPixel555To565[v] = static_cast<uint16_t>((v & 0x1F) | ((v & 0x7FE0) << 1));
}
