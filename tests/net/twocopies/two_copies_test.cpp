// Two copies of the game on one machine, each with a configuration folder of its own, run
// side by side; a third copy on the first one's folder is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// velmo headless in its own current folder with its configuration folder and game log.
std::vector<std::string> fn_a_sEnv(const fs::path &xDir, const fs::path &xConfig, const fs::path &xRuntime) {
  return {"XDG_RUNTIME_DIR=" + xRuntime.string(), // where the locks go
          "ZARN_BACKEND=headless",
          "ZARN_AUDIO=null",
          "ZARN_CONFIG_DIR=" + xConfig.string(),
          "ZARN_GAME_LOG=" + (xDir / "game.log").string(),
          "ZARN_INPUT_SCRIPT",
          "ZARN_RACE_SEED"};
}
int fn_iStart(const fs::path &xDir, const fs::path &xConfig, const fs::path &xRuntime) {
  return TST_fn_iStartProgram({"velmo"}, fn_a_sEnv(xDir, xConfig, xRuntime), xDir.string(), (xDir / "out").string(),
                              (xDir / "err").string());
}

std::string fn_sErr(const fs::path &xDir) { return TST_fn_sReadFile((xDir / "err").string()); }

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
  const int iA = fn_iStart(a_xDir[0], a_xDir[0] / "config", xRoot / "run");
  ASSERT_GT(iA, 0);
  ASSERT_TRUE(TST_fn_bWaitForText((a_xDir[0] / "game.log").string(), "started")) << fn_sErr(a_xDir[0]);
  const int iB = fn_iStart(a_xDir[1], a_xDir[1] / "config", xRoot / "run");
  ASSERT_GT(iB, 0);
  EXPECT_TRUE(TST_fn_bWaitForText((a_xDir[1] / "game.log").string(), "started")) << fn_sErr(a_xDir[1]);
  // A third copy on the first one's folder leaves at once.
  const TST_stRun stC = TST_fn_stRunProgram({"velmo"}, fn_a_sEnv(a_xDir[2], a_xDir[0] / "config", xRoot / "run"),
                                            a_xDir[2].string(), nullptr, 60);
  EXPECT_EQ(stC.iExit, 1);
  EXPECT_NE(stC.sErr.find("another copy is already running"), std::string::npos);
  EXPECT_FALSE(fs::exists(a_xDir[2] / "game.log"));
  for (int i : {iA, iB}) EXPECT_EQ(waitpid(i, nullptr, WNOHANG), 0) << "still running";
  EXPECT_EQ(TST_fn_iStopProgram(iA), 0) << fn_sErr(a_xDir[0]);
  EXPECT_EQ(TST_fn_iStopProgram(iB), 0) << fn_sErr(a_xDir[1]);
}

} // namespace
