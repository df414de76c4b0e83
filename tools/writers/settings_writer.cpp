// Start-up files and the installation layout.
#include "tools/writers/settings_writer.h"

#include <cstring>

#include "core/dict.h"
#include "core/settings.h"
#include "platform/plat_path.h"
#include "tools/writers/dictionary_writer.h"
#include "tools/writers/ksbf_writer.h"

namespace {

// An empty folder stays empty, so a path built on it remains relative instead of starting at the
// root.
std::string fn_szWithSlash(const std::string &szDir) {
  if (szDir.empty() || szDir.back() == '/' || szDir.back() == '\\') return szDir;
  return szDir + "/";
}

// Returns an empty string for a kind without a folder, which WRT_fn_szDataPath passes on as its
// own failure value. The language or file name is appended directly, so the folder text has to end
// in a separator.
std::string fn_szKindFolder(int32_t lKind, const char *szLanguage) {
  const char *szFolder = fn_szDataKindFolder(lKind);
  if (szFolder == nullptr) return "";
  std::string szOut = szFolder;
  for (char &c : szOut)
    if (c == '\\') c = '/';
  // Only these two kinds have a folder per language; a null language falls back to English.
  if (lKind == eDataKindDicos || lKind == eDataKindMimgLanguage)
    szOut += std::string(szLanguage != nullptr ? szLanguage : "English") + "/";
  return szOut;
}

std::vector<uint8_t> fn_aBytes(const std::string &szText) { return std::vector<uint8_t>(szText.begin(), szText.end()); }

} // namespace

// Sections and keys keep the order given, and duplicates are written as they come. Nothing is
// escaped, so a line break inside a value would start a new line of the file.
std::string WRT_fn_szBuildIni(const std::vector<stWrtIniSection> &a_stSections) {
  std::string szText;
  for (const stWrtIniSection &stSection : a_stSections) {
    szText += "[" + stSection.szName + "]\n";
    for (const auto &[szKey, szValue] : stSection.a_stKeys) szText += szKey + "=" + szValue + "\n";
  }
  return szText;
}

bool WRT_fn_bWriteIni(const std::string &szPath, const std::vector<stWrtIniSection> &a_stSections) {
  return WRT_fn_bWriteFileBytes(szPath, fn_aBytes(WRT_fn_szBuildIni(a_stSections)));
}

std::string WRT_fn_szGameIniPath(const std::string &szConfigDir) {
  return fn_szWithSlash(szConfigDir) + "Orvane/Orvan.ini";
}

bool WRT_fn_bWriteGameIni(const std::string &szConfigDir, const std::string &szInstallDir,
                          const char *szConfiguration) {
  stWrtIniSection stZ9{C_szIniSection, {{"Directory", fn_szWithSlash(szInstallDir)}}};
  // A null configuration leaves the key out, while an empty string still writes "Configuration="
  // with no value.
  if (szConfiguration != nullptr) stZ9.a_stKeys.emplace_back("Configuration", szConfiguration);
  return WRT_fn_bWriteIni(WRT_fn_szGameIniPath(szConfigDir), {stZ9});
}

// Each line gets its own newline, the last one included; an empty list gives an empty file.
bool WRT_fn_bWriteLanguageFile(const std::string &szPath, const std::vector<std::string> &a_szLines) {
  std::string szText;
  for (const std::string &szLine : a_szLines) szText += szLine + "\n";
  return WRT_fn_bWriteFileBytes(szPath, fn_aBytes(szText));
}

std::string WRT_fn_szDataPath(const std::string &szInstallDir, const std::string &szName, int32_t lKind,
                              const char *szLanguage) {
  const std::string szFolder = fn_szKindFolder(lKind, szLanguage);
  // Without this test an unknown kind would yield a path directly in the installation folder.
  if (szFolder.empty()) return "";
  return fn_szWithSlash(szInstallDir) + szFolder + szName;
}

bool WRT_fn_bPrepareInstallation(const std::string &szInstallDir) {
  for (int32_t lKind = C_lFirstDataKind; lKind <= C_lLastDataKind; ++lKind)
    for (int32_t lLanguage = 0; lLanguage < C_lNbLanguages; ++lLanguage) {
      // An empty name gives the folder itself. Kinds without language folders give the same path
      // for each language, so creation is repeated and has to succeed on a folder that already
      // exists.
      const std::string szFolder = WRT_fn_szDataPath(szInstallDir, "", lKind, g_a_szLanguageName[lLanguage]);
      if (!PLT_fn_bCreateDirectories(szFolder.c_str())) return false;
    }
  const std::string szDir = fn_szWithSlash(szInstallDir);
  // The test leaves room for the terminating zero that the copy below includes. When the path is
  // too long the folders have already been created, but g_szInstallDir keeps its old value.
  if (szDir.size() >= sizeof g_szInstallDir) return false;
  std::memcpy(g_szInstallDir, szDir.c_str(), szDir.size() + 1);
  return true;
}

// Writes the three files in turn and stops at the first failure, leaving those already written in
// place.
bool WRT_fn_bWriteGameDictionaries(const std::string &szInstallDir, const char *szLanguage) {
  const std::string szBmd = ".BMD";
  return WRT_fn_bWriteDictionaryFile(
             WRT_fn_szDataPath(szInstallDir, C_szDicErrFile + szBmd, eDataKindDicos, szLanguage),
             WRT_fn_stErrorDictionary()) &&
         WRT_fn_bWriteDictionaryFile(
             WRT_fn_szDataPath(szInstallDir, C_szDicGamFile + szBmd, eDataKindDicos, szLanguage),
             WRT_fn_stGameDictionary()) &&
         WRT_fn_bWriteDictionaryFile(
             WRT_fn_szDataPath(szInstallDir, C_szDicMnuFile + szBmd, eDataKindDicos, szLanguage),
             WRT_fn_stMenuDictionary());
}
