// sampledata [--teams N] <folder>: writes a small complete installation into <folder>:
// the ini file in <folder>/config/Orvane/Orvan.ini (the configuration folder
// standing for the Windows directory), "Langue.CFG" in <folder> (the game reads
// it from its current directory), the data folders and the data files; last the
// stamp file that says the installation is complete. An existing ini file and
// language file are the user's: only the ini's installation folder is brought up to date.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "core/settings.h"
#include "platform/plat_path.h"
#include "platform/plat_profile.h"
#include "platform/plat_version.h"
#include "tools/writers/menu_sample_run.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/texture_samples.h"

namespace {

// Joined to the installation folder by the last step; the leading dot keeps it out of a plain
// directory listing.
constexpr const char *C_szStampFile = ".sampledata-complete";

// Printed with fputs, so a percent sign here would need no doubling. The limit of 11 teams is
// plain text, while the check in main uses C_iSampleNbCars: change both together.
constexpr const char *C_szUsage =
    "usage: sampledata [switches] FOLDER\n"
    "Writes a small complete sample installation into FOLDER (created when missing): the data\n"
    "files, FOLDER/Langue.CFG and the ini file FOLDER/config/Orvane/Orvan.ini. An existing ini\n"
    "file or language file is kept (only the ini's Directory is set to FOLDER). Then run the game\n"
    "from FOLDER with ZARN_CONFIG_DIR=FOLDER/config (./run.sh does this).\n"
    "  --teams N    a roster of N teams of two drivers (1 to 11; 11 when not given): a network\n"
    "               race's grid is the whole roster\n"
    "  -h, --help   this text\n"
    "  --version    the version and the kind of build\n";

// An existing ini file gets one key rewritten and keeps the rest; a missing one is written whole.
// The error_code form of exists reports trouble without throwing.
bool fn_bWriteStartupFiles(const std::string &szInstall) {
  const std::string szIni = WRT_fn_szGameIniPath(szInstall + "/config");
  std::error_code xError;
  bool bOk = std::filesystem::exists(szIni, xError)
                 ? PLT_fn_bWriteProfileString(C_szIniSection, "Directory", (szInstall + "/").c_str(), szIni.c_str())
                 : WRT_fn_bWriteGameIni(szInstall + "/config", szInstall);
  const std::string szLanguage = szInstall + "/" + C_szLanguageFile;
  // A failed ini write skips this, so the failure reaches main without a second write in between.
  // A language file already there leaves the result true.
  if (bOk && !std::filesystem::exists(szLanguage, xError))
    bOk = WRT_fn_bWriteLanguageFile(
        szLanguage, {"; Language of the game: English, French, German, Spanish, Italian, Japanese", "English"});
  return bOk;
}

bool fn_bWriteStamp(const std::string &szInstall) {
  const std::string szStamp = szInstall + "/" + C_szStampFile;
  std::ofstream xOut(szStamp, std::ios::trunc);
  xOut << "written by sampledata\n";
  // The flush pushes the buffered line out now, so a full disk shows up here and not unnoticed in
  // the destructor. A file that failed to open also lands in the failure branch, where it is noted
  // by name for main's message.
  if (xOut.flush()) return true;
  PLT_fn_vNoteWriteFailure(szStamp.c_str());
  return false;
}

bool fn_bWriteDictionaries(const std::string &szInstall) {
  // Every language folder gets the texts, so another language never asks for the CD.
  for (int32_t i = 0; i < C_lNbLanguages; ++i)
    if (!WRT_fn_bWriteGameDictionaries(szInstall, g_a_szLanguageName[i])) return false;
  return true;
}

} // namespace

// These steps share one signature so that main can hold them in a table; each is defined in
// another source file and joined at link time.
bool fn_bWriteSampleTextures(const std::string &szInstall);
bool fn_bWriteSampleCircuit(const std::string &szInstall);
bool fn_bWriteSampleCars(const std::string &szInstall);
// Set by main while it reads the switches, before the first step runs.
extern int32_t g_lSampleTeams;
bool fn_bWriteSampleIdealTrack(const std::string &szInstall);
bool fn_bWriteSampleSounds(const std::string &szInstall);
bool fn_bWriteSampleHud(const std::string &szInstall);
bool fn_bWriteSampleVideos(const std::string &szInstall);
bool fn_bWriteSampleWeather(const std::string &szInstall);
bool fn_bWriteSampleAnims(const std::string &szInstall);
bool fn_bWriteSampleMenuSet(const std::string &szInstall);
bool fn_bWriteSamplePanel(const std::string &szInstall);

// The menus: one page with a "Race" and a "Quit" button.
bool fn_bWriteSampleMenus(const std::string &szInstall) {
  return WRT_fn_bWriteSampleOnePageMenu(szInstall + "/Z9DATA/Menus/");
}

// Exit codes: 0 for success, help or version, 1 when the installation cannot be written, 2 for a
// wrong command line.
int main(int argc, char **argv) {
  const char *szFolder = nullptr;
  int iFolders = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--teams")) {
      char *p_cEnd = nullptr;
      // With no value after the switch, p_cEnd stays null, and the next test checks that first.
      // "4x" stops at the x and is refused, "4" ends at the terminator and passes, and a number
      // too large for long comes back as its limit, far out of range.
      const long lTeams = i + 1 < argc ? std::strtol(argv[i + 1], &p_cEnd, 10) : 0;
      if (p_cEnd == nullptr || p_cEnd == argv[i + 1] || *p_cEnd != 0 || lTeams < 1 || lTeams > C_iSampleNbCars) {
        std::fprintf(stderr, "sampledata: --teams takes a whole number from 1 to %d; see sampledata --help\n",
                     C_iSampleNbCars);
        return 2;
      }
      g_lSampleTeams = static_cast<int32_t>(lTeams);
      // Steps over the value; otherwise "--teams 4 out" would count as two folders.
      ++i;
      continue;
    }
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(C_szUsage, stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--version")) {
      PLT_fn_vPrintVersion("sampledata");
      return 0;
    }
    // Tested after the known switches, so a folder whose name begins with a dash has to be given
    // as "./-name".
    if (argv[i][0] == '-') {
      std::fprintf(stderr, "sampledata: unknown switch \"%s\"; see sampledata --help\n", argv[i]);
      return 2;
    }
    szFolder = argv[i];
    ++iFolders;
  }
  if (iFolders != 1) {
    std::fprintf(stderr, "sampledata: give one folder to write the installation into; see sampledata --help\n");
    return 2;
  }
  std::error_code xError;
  std::filesystem::create_directories(szFolder, xError);
  // The path goes into the ini file, so it must not depend on the current directory. From /tmp,
  // "a/../s/" becomes "/tmp/s/", and the loop below trims it to "/tmp/s"; a lone "/" is kept.
  const std::filesystem::path xInstall = std::filesystem::absolute(szFolder, xError).lexically_normal();
  std::string szInstall = xInstall.string();
  while (szInstall.size() > 1 && szInstall.back() == '/') szInstall.pop_back();
  if (xError) {
    std::fprintf(stderr, "sampledata: cannot create the installation in %s: %s\n", szFolder, xError.message().c_str());
    return 1;
  }
  if (!WRT_fn_bPrepareInstallation(szInstall)) {
    std::fprintf(stderr, "sampledata: cannot create the installation in %s: %s\n", szFolder,
                 *PLT_fn_szLastWriteFailure() ? PLT_fn_szLastWriteFailure() : "the folders could not be made");
    return 1;
  }
  // The steps run in this order, with the stamp last so that it is written only after all the
  // others succeeded.
  struct {
    const char *szWhat;
    bool (*p_fnWrite)(const std::string &);
  } a_stSteps[] = {
      {"start-up files", fn_bWriteStartupFiles},
      {"dictionaries", fn_bWriteDictionaries},
      {"textures", fn_bWriteSampleTextures},
      {"circuit", fn_bWriteSampleCircuit},
      {"cars", fn_bWriteSampleCars},
      {"ideal track", fn_bWriteSampleIdealTrack},
      {"sounds", fn_bWriteSampleSounds},
      {"HUD", fn_bWriteSampleHud},
      {"videos", fn_bWriteSampleVideos},
      {"weather", fn_bWriteSampleWeather},
      {"animations", fn_bWriteSampleAnims},
      {"menus", fn_bWriteSampleMenus},
      {"menu set", fn_bWriteSampleMenuSet},
      {"option panel", fn_bWriteSamplePanel},
      {"stamp file", fn_bWriteStamp},
  };
  for (const auto &stStep : a_stSteps)
    if (!stStep.p_fnWrite(szInstall)) {
      // Every write failure names its file and the system's reason.
      std::fprintf(stderr, "sampledata: cannot write the %s in %s: %s\n", stStep.szWhat, szInstall.c_str(),
                   *PLT_fn_szLastWriteFailure() ? PLT_fn_szLastWriteFailure() : "(no file named)");
      return 1;
    }
  return 0;
}
