// Two copies of the game on one machine, each with a configuration folder of its own, run
// side by side; a third copy on the first one's folder is refused.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_folder.h"

extern char **environ;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string fn_sRead(const fs::path &xPath) {
  std::ifstream xIn(xPath);
  std::stringstream xS;
  xS << xIn.rdbuf();
  return xS.str();
}

// velmo headless in its own current folder with its configuration folder and game log.
pid_t fn_iStart(const fs::path &xDir, const fs::path &xConfig, const fs::path &xRuntime) {
  std::vector<std::string> a_sEnv;
  for (char **p = environ; *p; ++p) {
    const std::string s = *p;
    if (s.rfind("ZARN_", 0) != 0 && s.rfind("XDG_RUNTIME_DIR=", 0) != 0) a_sEnv.push_back(s);
  }
  a_sEnv.push_back("XDG_RUNTIME_DIR=" + xRuntime.string()); // where the locks go
  a_sEnv.push_back("ZARN_BACKEND=headless");
  a_sEnv.push_back("ZARN_AUDIO=null");
  a_sEnv.push_back("ZARN_CONFIG_DIR=" + xConfig.string());
  a_sEnv.push_back("ZARN_GAME_LOG=" + (xDir / "game.log").string());
  std::vector<char *> a_pEnv;
  for (std::string &s : a_sEnv) a_pEnv.push_back(s.data());
  a_pEnv.push_back(nullptr);
  std::string sVelmo = std::string(ZARN_BIN_DIR) + "/velmo";
  char *a_pArgs[] = {sVelmo.data(), nullptr};
  posix_spawn_file_actions_t stActions;
  posix_spawn_file_actions_init(&stActions);
  posix_spawn_file_actions_addchdir_np(&stActions, xDir.c_str());
  posix_spawn_file_actions_addopen(&stActions, 1, (xDir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&stActions, 2, (xDir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t iPid = -1;
  if (posix_spawn(&iPid, a_pArgs[0], &stActions, nullptr, a_pArgs, a_pEnv.data()) != 0) iPid = -1;
  posix_spawn_file_actions_destroy(&stActions);
  return iPid;
}

bool fn_bWaitForText(const fs::path &xFile, const std::string &sText) {
  const auto xEnd = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < xEnd) {
    if (fn_sRead(xFile).find(sText) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

int fn_iWait(pid_t iPid) {
  const auto xEnd = std::chrono::steady_clock::now() + 60s;
  int iStatus = 0;
  while (waitpid(iPid, &iStatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > xEnd) {
      kill(iPid, SIGKILL);
      waitpid(iPid, &iStatus, 0);
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -2;
}

TEST(TwoCopies, EachWithItsOwnConfigurationFolderRunSideBySide) {
  const fs::path xRoot = TST_fn_szFreshFolder("twocopies_");
  const std::string sTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_EQ(std::system(("\"" + sTool + "\" \"" + (xRoot / "inst").string() + "\" > /dev/null").c_str()), 0);
  fs::create_directories(xRoot / "run");
  std::vector<fs::path> a_xDir;
  for (const char *sz : {"a", "b", "c"}) {
    a_xDir.push_back(xRoot / sz);
    fs::create_directories(a_xDir.back());
  }
  for (int i = 0; i < 2; ++i) fs::copy(xRoot / "inst" / "config", a_xDir[i] / "config", fs::copy_options::recursive);
  const pid_t iA = fn_iStart(a_xDir[0], a_xDir[0] / "config", xRoot / "run");
  ASSERT_GT(iA, 0);
  ASSERT_TRUE(fn_bWaitForText(a_xDir[0] / "game.log", "started")) << fn_sRead(a_xDir[0] / "err");
  const pid_t iB = fn_iStart(a_xDir[1], a_xDir[1] / "config", xRoot / "run");
  ASSERT_GT(iB, 0);
  EXPECT_TRUE(fn_bWaitForText(a_xDir[1] / "game.log", "started")) << fn_sRead(a_xDir[1] / "err");
  // A third copy on the first one's folder leaves at once.
  const pid_t iC = fn_iStart(a_xDir[2], a_xDir[0] / "config", xRoot / "run");
  ASSERT_GT(iC, 0);
  EXPECT_EQ(fn_iWait(iC), 1);
  EXPECT_NE(fn_sRead(a_xDir[2] / "err").find("another copy is already running"), std::string::npos);
  EXPECT_FALSE(fs::exists(a_xDir[2] / "game.log"));
  for (pid_t i : {iA, iB}) {
    EXPECT_EQ(waitpid(i, nullptr, WNOHANG), 0) << "still running";
    kill(i, SIGTERM);
  }
  EXPECT_EQ(fn_iWait(iA), 0) << fn_sRead(a_xDir[0] / "err");
  EXPECT_EQ(fn_iWait(iB), 0) << fn_sRead(a_xDir[1] / "err");
}

} // namespace
