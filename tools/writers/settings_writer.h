// Start-up files and the installation layout: the ini file, "Langue.CFG",
// the data-kind folders and the three dictionaries.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct stWrtIniSection {
  std::string szName;
  std::vector<std::pair<std::string, std::string>> a_stKeys;
};
std::string WRT_fn_szBuildIni(const std::vector<stWrtIniSection> &a_stSections);
bool WRT_fn_bWriteIni(const std::string &szPath, const std::vector<stWrtIniSection> &a_stSections);
// "<config dir>/Orvane/Orvan.ini" with section "Z9": "Directory" (the installation
// folder, with a trailing separator) and, when asked, "Configuration".
std::string WRT_fn_szGameIniPath(const std::string &szConfigDir);
bool WRT_fn_bWriteGameIni(const std::string &szConfigDir, const std::string &szInstallDir,
                          const char *szConfiguration = nullptr);
// "Langue.CFG": the lines as given (comment lines begin with ';').
bool WRT_fn_bWriteLanguageFile(const std::string &szPath, const std::vector<std::string> &a_szLines);

// Path of a data file of a kind under an installation folder (language folders
// take szLanguage). Empty for a kind outside 1..15.
std::string WRT_fn_szDataPath(const std::string &szInstallDir, const std::string &szName, int32_t lKind,
                              const char *szLanguage = "English");
// Creates every data-kind folder (language folders for each known language) and
// makes the folder the game's installation directory for the writers that write
// through the block-file layer.
bool WRT_fn_bPrepareInstallation(const std::string &szInstallDir);
// DIC_ERR, DIC_GAM and DIC_MNU in the language's dictionary folder.
bool WRT_fn_bWriteGameDictionaries(const std::string &szInstallDir, const char *szLanguage);
