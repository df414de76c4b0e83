// sampledata <folder>: writes a small complete installation into <folder>:
// the ini file in <folder>/config/Orvane/Orvan.ini (the configuration folder
// standing for the Windows directory), "Langue.CFG" in <folder> (the game reads
// it from its current directory), the data folders and the data files.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/settings.h"
#include "tools/writers/settings_writer.h"

namespace {

bool fn_bWriteStartupFiles(const std::string &szInstall) {
  return WRT_fn_bWriteGameIni(szInstall + "/config", szInstall) &&
         WRT_fn_bWriteLanguageFile(
             szInstall + "/" + C_szLanguageFile,
             {"; Language of the game: English, French, German, Spanish, Italian, Japanese", "English"});
}

bool fn_bWriteDictionaries(const std::string &szInstall) {
  // Every language folder gets the texts, so another language never asks for the CD.
  for (int32_t i = 0; i < C_lNbLanguages; ++i)
    if (!WRT_fn_bWriteGameDictionaries(szInstall, g_a_szLanguageName[i])) return false;
  return true;
}

} // namespace

bool fn_bWriteSampleTextures(const std::string &szInstall);
bool fn_bWriteSampleCircuit(const std::string &szInstall);
bool fn_bWriteSampleCars(const std::string &szInstall);
bool fn_bWriteSampleSounds(const std::string &szInstall);

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sampledata <folder>\n");
    return 2;
  }
  std::error_code xError;
  std::filesystem::create_directories(argv[1], xError);
  const std::filesystem::path xInstall = std::filesystem::absolute(argv[1], xError).lexically_normal();
  std::string szInstall = xInstall.string();
  while (szInstall.size() > 1 && szInstall.back() == '/') szInstall.pop_back();
  if (xError || !WRT_fn_bPrepareInstallation(szInstall)) {
    std::fprintf(stderr, "sampledata: cannot create the installation in %s\n", argv[1]);
    return 1;
  }
  struct {
    const char *szWhat;
    bool (*p_fnWrite)(const std::string &);
  } a_stSteps[] = {
      {"start-up files", fn_bWriteStartupFiles},
      {"dictionaries", fn_bWriteDictionaries},
      {"textures", fn_bWriteSampleTextures},
      {"circuit", fn_bWriteSampleCircuit},
      {"cars", fn_bWriteSampleCars},
      {"sounds", fn_bWriteSampleSounds},
  };
  for (const auto &stStep : a_stSteps)
    if (!stStep.p_fnWrite(szInstall)) {
      std::fprintf(stderr, "sampledata: cannot write the %s in %s\n", stStep.szWhat, szInstall.c_str());
      return 1;
    }
  return 0;
}
