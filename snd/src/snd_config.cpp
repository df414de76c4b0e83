// Sound configuration "SND_Qvx.INI" in the soft directory and the choice of one library
// per driver family, by name or by capability tests.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/plat_dynlib.h"
#include "platform/plat_profile.h"
#include "snd/src/snd_drivers.h"
#include "snd/src/snd_kernel.h"

// Finds the configuration file at start-up, reads the on/off options from it, and picks at most
// one library each for samples, CD and MPEG. Names read from the file go through a character check
// before they become a path or an export lookup. A family's library is either named outright,
// chosen by the first test function that returns non-zero, or taken from a default key.
// SND_fn_vInitDrivers must set the two path buffers first, since the later reads and loads use
// them; it then binds the function tables, also for a family without a library.
char g_szSndSoftDir[256];
char g_szSndIniFile[256];
// Sound_ON_OFF=OFF clears the four switches together, and the other options clear one each. A
// family whose switch is 0 loads no library.
int32_t g_bSoundOn = 1, g_bMpegOn = 1, g_bCdOn = 1, g_bWavOn = 1;
// Null when the family is switched off or no library could be chosen or loaded; its function table
// is then filled with default stubs.
void *g_hModuleWav, *g_hModuleCd, *g_hModuleMpeg;
int32_t g_bSndSupervisorSetting;

namespace {
// Slot 0 holds the host module, so at most nine test libraries fit, read from the keys File0 to
// File8.
constexpr long C_lNbTestModules = 10;
constexpr size_t C_ulValueSize = 256;
constexpr const char *C_szAbsent = "None";

// Paths of the libraries this module loaded, for the log lines of missing names.
struct stLoadedModule {
  // Null marks a free slot.
  void *p_vModule;
  char szPath[256];
};
// Once the sixteen slots are taken, a further module is not recorded and its path reads as "".
constexpr long C_lNbKnownModules = 16;
stLoadedModule g_a_stKnownModules[C_lNbKnownModules];

// Reads a value; false when absent (missing key or the word "None").
bool fn_bRead(const char *szSection, const char *szKey, char *szValue) {
  PLT_fn_ulGetProfileString(szSection, szKey, C_szAbsent, szValue, C_ulValueSize, g_szSndIniFile);
  return std::strcmp(szValue, C_szAbsent) != 0;
}

// The comparison is exact: a missing key, or a value such as "off" in lower case, leaves the
// option on.
bool fn_bIsOff(const char *szKey) {
  char szValue[C_ulValueSize];
  return fn_bRead("Options", szKey, szValue) && std::strcmp(szValue, "OFF") == 0;
}

// Mend: names from the configuration stay plain names in the soft directory.
bool fn_bPlainName(const char *szName, bool bExportName) {
  // Dots, slashes and backslashes are refused, so a name cannot lead out of the soft directory.
  // Export names may hold '@' for the decorated form, as in "_Name@8"; file names may hold '-'
  // instead.
  for (const char *p = szName; *p; ++p) {
    bool bOk = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_' ||
               (bExportName ? *p == '@' : *p == '-');
    if (!bOk) return false;
  }
  return true;
}

void fn_vRemember(void *p_vModule, const char *szPath) {
  for (stLoadedModule &st : g_a_stKnownModules) {
    // Slots are filled from the front and are not emptied, so a handle seen before is found ahead
    // of the first free slot and its path is simply replaced.
    if (st.p_vModule != nullptr && st.p_vModule != p_vModule) continue;
    st.p_vModule = p_vModule;
    std::snprintf(st.szPath, sizeof st.szPath, "%s", szPath);
    return;
  }
}

// Loads a base name by the file-name rule; error 14 with the path on failure.
void *fn_p_vLoad(const char *szBase) {
  char szPath[256];
  if (!SND_fn_bMakeLibraryPath(szBase, szPath, sizeof szPath)) {
    SND_fn_vDisplayError(C_uwSndErrLibraryNotLoaded, szBase);
    return nullptr;
  }
  void *p_vModule = PLT_fn_p_vLoadLibrary(szPath);
  if (p_vModule == nullptr) {
    char szLine[600];
    // The loader's message is fetched before any other call that could replace it.
    std::snprintf(szLine, sizeof szLine, "%s: %s", szPath, PLT_fn_szLibraryError());
    SND_fn_vLogLine(szLine);
    SND_fn_vDisplayError(C_uwSndErrLibraryNotLoaded, szPath);
    return nullptr;
  }
  fn_vRemember(p_vModule, szPath);
  return p_vModule;
}

// A test from the table: slot 0 is velmo itself, which offers its own service list only.
void *fn_p_vFindTest(const char *szName, void *const *a_p_vModules, long lCount) {
  // The name comes from the configuration, so it is checked before any lookup.
  if (!fn_bPlainName(szName, true)) return nullptr;
  void *p_vFound = SND_fn_pvGetExport(szName);
  // Slot 0 is skipped because the export list above already answers for it; a null slot is a test
  // library that failed to load.
  for (long l = 1; p_vFound == nullptr && l < lCount; ++l)
    if (a_p_vModules[l] != nullptr) p_vFound = PLT_fn_p_vGetProcAddress(a_p_vModules[l], szName);
  return p_vFound;
}
// Mend: a configuration with lines that cannot be read is said, with the driver chosen in
// spite of it, instead of a silent game.
void fn_vReportUnusableLines() {
  char szText[80];
  long lCount = 0;
  long lLine = PLT_fn_lFirstUnusableProfileLine(g_szSndIniFile, szText, sizeof szText, &lCount);
  // 0 means there is no unusable line to report.
  if (lLine == 0) return;
  char szLine[700];
  std::snprintf(szLine, sizeof szLine, "%s line %ld cannot be used (\"%s\")%s; sample driver: %s", g_szSndIniFile,
                lLine, szText, lCount > 1 ? ", nor some lines after it" : "",
                g_hModuleWav != nullptr ? SND_fn_szModulePath(g_hModuleWav) : "none, the game runs without sound");
  SND_fn_vLogLine(szLine);
}
} // namespace

bool SND_fn_bMakeLibraryPath(const char *szBase, char *szOut, size_t ulOutSize) {
  if (szBase == nullptr || !fn_bPlainName(szBase, false)) return false;
  int iLen = std::snprintf(szOut, ulOutSize, "%s\\%s%c%c%c.dll", g_szSndSoftDir, szBase, 'b', 'v', 'd');
  // snprintf returns the length it needed, so a path cut short is caught here. The limit of 255
  // also keeps the result within the 256-byte path buffers when a caller offers a larger one.
  return iLen >= 0 && static_cast<size_t>(iLen) < ulOutSize && iLen <= 255;
}

const char *SND_fn_szModulePath(void *p_vModule) {
  // Free slots hold null, so a null handle must not count as a match.
  for (const stLoadedModule &st : g_a_stKnownModules)
    if (st.p_vModule == p_vModule && p_vModule != nullptr) return st.szPath;
  return "";
}

// "Unconditionnal" wins over everything. Otherwise Test0, Test1 and so on run in turn, and the
// first to return non-zero selects the File key of the same number: if Test0 returns 0 and Test1
// returns 1, File1 is loaded. "Default" is read only when the tests run out. The numbers are
// hexadecimal, so Test9 is followed by Testa.
void *SND_fn_p_stDriverLoad(const char *szSection, void *const *a_p_vModules, long lCount) {
  char szValue[C_ulValueSize];
  if (fn_bRead(szSection, "Unconditionnal", szValue)) return fn_p_vLoad(szValue);
  bool bChosen = false;
  // Bounded by the keys present: the first absent Test<n> ends the search.
  for (unsigned uTest = 0;; ++uTest) {
    char szKey[32];
    std::snprintf(szKey, sizeof szKey, "Test%x", uTest);
    if (!fn_bRead(szSection, szKey, szValue)) {
      bChosen = fn_bRead(szSection, "Default", szValue);
      break;
    }
    void *p_vTest = fn_p_vFindTest(szValue, a_p_vModules, lCount);
    if (p_vTest == nullptr) {
      // A test that cannot be found is reported and counts as not passed; the search goes on with
      // the next number.
      SND_fn_vDisplayError(C_uwSndErrTestMissing, szValue);
      continue;
    }
    if (reinterpret_cast<int32_t (*)()>(p_vTest)() != 0) {
      std::snprintf(szKey, sizeof szKey, "File%x", uTest);
      bChosen = fn_bRead(szSection, szKey, szValue);
      break;
    }
  }
  return bChosen ? fn_p_vLoad(szValue) : nullptr;
}

// An absent key gives 0, but a value that is not a number leaves the caller's variable as it was,
// so both must be set beforehand.
void SND_fn_vReadDistanceSettings(tdrReal *p_rSatur, tdrReal *p_rFade) {
  const char *a_szKeys[2] = {"SXD_DIST_SATUR", "SXD_DIST_FADE"};
  tdrReal *a_p_rOut[2] = {p_rSatur, p_rFade};
  for (int i = 0; i < 2; ++i) {
    char szValue[C_ulValueSize];
    float fValue = 0.0f;
    if (!fn_bRead("Options", a_szKeys[i], szValue)) {
      *a_p_rOut[i] = 0;
      continue;
    }
    // Truncated to the 16.16 step; a value that does not fit saturates.
    if (std::sscanf(szValue, "%f", &fValue) == 1) *a_p_rOut[i] = fn_rFromFloat(fValue);
  }
}

int32_t SND_fn_bReadSupervisorSetting() {
  char szValue[C_ulValueSize];
  if (!fn_bRead("Options", "SUPERVISATER_ON_OFF", szValue)) return 0;
  if (std::strcmp(szValue, "ON") == 0) return 1;
  if (std::strcmp(szValue, "OFF") != 0) {
    char szLine[C_ulValueSize + 96];
    std::snprintf(szLine, sizeof szLine,
                  "sound ini: SUPERVISATER_ON_OFF=%s is neither ON nor OFF: the supervisor stays off", szValue);
    SND_fn_vLogLine(szLine);
  }
  return 0;
}

void SND_fn_vInitDrivers(const stSndInitRecord *p_stParam) {
  std::snprintf(g_szSndSoftDir, sizeof g_szSndSoftDir, "%s", SND_fn_szGetSoftDirectory());
  const std::string szIni = std::string(g_szSndSoftDir) + "\\" + C_szSndIniName;
  std::snprintf(g_szSndIniFile, sizeof g_szSndIniFile, "%s", szIni.c_str());
  if (!SND_fn_bTestSnd_Win32()) SND_fn_vDisplayError(C_uwSndErrNoLock, "Windows needed");

  if (fn_bIsOff("Sound_ON_OFF")) g_bSoundOn = g_bMpegOn = g_bCdOn = g_bWavOn = 0;
  if (fn_bIsOff("MPEG_ON_OFF")) g_bMpegOn = 0;
  if (fn_bIsOff("CD_ON_OFF")) g_bCdOn = 0;
  if (fn_bIsOff("WAV_ON_OFF")) g_bWavOn = 0;

  void *a_p_vModules[C_lNbTestModules] = {p_stParam != nullptr ? p_stParam->p_vHostModule : nullptr};
  long lCount = 1;
  while (lCount < C_lNbTestModules) {
    char szKey[32], szValue[C_ulValueSize];
    std::snprintf(szKey, sizeof szKey, "File%lx", lCount - 1);
    if (!fn_bRead("DLL_Test", szKey, szValue)) break;
    // A library that fails to load still takes its slot as null, and the next File number is read
    // all the same.
    a_p_vModules[lCount++] = fn_p_vLoad(szValue);
  }

  g_hModuleWav = g_bWavOn ? SND_fn_p_stDriverLoad("DLL_Sxd", a_p_vModules, lCount) : nullptr;
  g_hModuleCd = g_bCdOn ? SND_fn_p_stDriverLoad("DLL_Cd", a_p_vModules, lCount) : nullptr;
  g_hModuleMpeg = g_bMpegOn ? SND_fn_p_stDriverLoad("DLL_MPEG", a_p_vModules, lCount) : nullptr;

  // Binding runs for null modules too, since that is what puts the stubs into the tables.
  SND_fn_vBindSxdDriver(g_hModuleWav);
  SND_fn_vBindCdDriver(g_hModuleCd);
  SND_fn_vBindMpegDriver(g_hModuleMpeg);

  // The test libraries can go only now, after the three choices that call into them. Slot 0 was
  // not loaded here and is left alone.
  for (long l = 1; l < lCount; ++l)
    if (a_p_vModules[l] != nullptr) PLT_fn_vFreeLibrary(a_p_vModules[l]);

  tdrReal rSatur = 0, rFade = 0;
  SND_fn_vReadDistanceSettings(&rSatur, &rFade);
  SND_fn_vSetDistanceForVolume(&rSatur, &rFade);
  g_bSndSupervisorSetting = SND_fn_bReadSupervisorSetting();
  // Comes after the driver choice because the line it logs names the sample driver in use.
  fn_vReportUnusableLines();
}

void SND_fn_vFreeDrivers() {
  if (g_hModuleWav != nullptr) PLT_fn_vFreeLibrary(g_hModuleWav);
  if (g_hModuleCd != nullptr) PLT_fn_vFreeLibrary(g_hModuleCd);
  if (g_hModuleMpeg != nullptr) PLT_fn_vFreeLibrary(g_hModuleMpeg);
}

extern "C" void *SND_fn_vGetHModuleMpeg() { return g_hModuleMpeg; }
extern "C" void *SND_fn_vGetHModuleWav() { return g_hModuleWav; }
extern "C" void *SND_fn_vGetHModuleCd() { return g_hModuleCd; }
