// Starting the game from a benchmark: velmo runs with the caller's environment less its own
// game settings (ZARN_*) and runtime folder, plus the settings given, its output thrown away.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>

extern char **environ;

// The process id of the started game, or -1 when it could not start. A non-empty
// xCurrentDir is the folder it starts in (the game reads some files from its current folder).
inline pid_t fn_iSpawnVelmo(const std::filesystem::path &xVelmo, const std::vector<std::string> &a_sSettings,
                            const std::filesystem::path &xCurrentDir = {}) {
  std::vector<std::string> a_sEnv;
  for (char **p = environ; *p; ++p) {
    const std::string s = *p;
    if (s.rfind("ZARN_", 0) != 0 && s.rfind("XDG_RUNTIME_DIR=", 0) != 0) a_sEnv.push_back(s);
  }
  a_sEnv.insert(a_sEnv.end(), a_sSettings.begin(), a_sSettings.end());
  std::vector<char *> a_pEnv;
  for (auto &s : a_sEnv) a_pEnv.push_back(s.data());
  a_pEnv.push_back(nullptr);
  std::string sProg = xVelmo.string();
  char *a_pArgs[] = {sProg.data(), nullptr};
  posix_spawn_file_actions_t stActions;
  posix_spawn_file_actions_init(&stActions);
  posix_spawn_file_actions_addopen(&stActions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&stActions, 2, "/dev/null", O_WRONLY, 0);
  const std::filesystem::path xWas = std::filesystem::current_path();
  if (!xCurrentDir.empty()) std::filesystem::current_path(xCurrentDir);
  pid_t iPid = -1;
  const int iRc = posix_spawn(&iPid, a_pArgs[0], &stActions, nullptr, a_pArgs, a_pEnv.data());
  if (!xCurrentDir.empty()) std::filesystem::current_path(xWas);
  posix_spawn_file_actions_destroy(&stActions);
  return iRc == 0 ? iPid : -1;
}
