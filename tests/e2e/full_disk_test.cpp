// A full disk under every file the game and its tools write: each writer says so in one line
// naming the program, the file and the system's reason, and leaves the file it was writing as
// it was before, or none, never cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

size_t fn_ulCount(const std::string &s, const std::string &sPart) {
  size_t ulN = 0;
  for (size_t ulAt = s.find(sPart); ulAt != std::string::npos; ulAt = s.find(sPart, ulAt + 1)) ++ulN;
  return ulN;
}

// Files left under a folder by a write that never ended (temporary copies).
std::string fn_sTemporaries(const fs::path &xRoot) {
  std::string s;
  std::error_code xError;
  for (const auto &xEntry : fs::recursive_directory_iterator(xRoot, xError))
    if (xEntry.path().filename().string().find(".tmp") != std::string::npos) s += xEntry.path().string() + " ";
  return s;
}

// A value of seqdump's header print ("frame count: 12" -> 12), -1 when missing.
long fn_lHeaderValue(const std::string &sDump, const std::string &sKey) {
  const size_t ulAt = sDump.find("\n" + sKey + ": ");
  return ulAt == std::string::npos ? -1 : std::atol(sDump.c_str() + ulAt + sKey.size() + 3);
}

struct stDiskCase {
  const char *szName;
  const char *szProgram;
  const char *szMountAt; // under the test's folder ("install/config": the installation's configuration)
  long lKilobytes, lFreeKilobytes;
  // Runs the writer with the disk mounted at xDisk.
  std::function<TST_stRun(const fs::path &xDir, const fs::path &xDisk)> fn_Run;
  int iExit;
  std::function<std::string(const fs::path &xDisk)> fn_sLine; // said exactly once
  // What the writer must have left; "" when all is as it should be.
  std::function<std::string(const std::string &sErr, const fs::path &xDisk)> fn_sLeft;
};

TEST(FullDisk, EveryWriterSaysSoAndLeavesTheOldFileOrNone) {
  const fs::path xDir = TST_fn_szFreshFolder("full_disk_");
  const fs::path xInstall = xDir / "install";
  const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
  ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  const fs::path xIni = xInstall / "config" / "Orvane" / "Orvan.ini";
  // Races on the oval as time attacks against the player's own run: a ghost is recorded.
  std::ofstream(xIni, std::ios::app) << "Z9TMP_CIRCUIT=Ovalia.lev\nZ9TMP_GHOSTS=2\n";
  const std::string sIni = TST_fn_sReadFile(xIni.string());
  std::ofstream(xDir / "close.txt") << "1500 close\n";
  const std::vector<std::string> a_sVelmoEnv = {"ZARN_BACKEND=headless", "ZARN_INPUT_SCRIPT",
                                                "XDG_RUNTIME_DIR=" + xDir.string(),
                                                "ZARN_CONFIG_DIR=" + (xInstall / "config").string()};
  auto fn_Velmo = [&](std::vector<std::string> a_sEnv) {
    a_sEnv.insert(a_sEnv.end(), a_sVelmoEnv.begin(), a_sVelmoEnv.end());
    return TST_fn_stRunProgram({"velmo", "-input:" + (xDir / "close.txt").string()}, a_sEnv, xInstall.string(), nullptr,
                               120);
  };
  const std::string sNoSpace = ": No space left on device\n";

  const stDiskCase a_stCases[] = {
      {"ghost_and_replay", "race", "disk", 2048, 140,
       [&](const fs::path &, const fs::path &xDisk) {
         return TST_fn_stRunProgram({"race", xInstall.string(), "--laps", "1", "--computers", "0", "--human"},
                                    {"ZARN_RECORDS_DIR=" + (xDisk / "rec").string()}, xDir.string(), nullptr, 600);
       },
       0,
       [&](const fs::path &xDisk) {
         return "race: cannot write " + (xDisk / "rec" / "Fantome" / "Joueur.seq").string() + sNoSpace;
       },
       [&](const std::string &sErr, const fs::path &xDisk) {
         std::string s;
         const std::string sReplays = "race: cannot write " + (xDisk / "rec").string() + "/repl5m";
         if (fn_ulCount(sErr, sReplays) != 1) s += "not one line for the replay; ";
         // The run the disk did not take is dropped, not kept without its frames.
         if (fs::exists(xDisk / "rec" / "Fantome" / "Joueur.seq")) s += "the player's ghost is kept; ";
         // Each replay segment is as the race's start made it: a header and no frame.
         for (const auto &xEntry : fs::directory_iterator(xDisk / "rec")) {
           if (xEntry.path().extension() != ".seq") continue;
           const TST_stRun stDump =
               TST_fn_stRunProgram({"seqdump", xEntry.path().string(), "--frames", "0"}, {}, xDir.string());
           const long lFrames = fn_lHeaderValue(stDump.sOut, "frame count");
           const long lData = fn_lHeaderValue(stDump.sOut, "data offset");
           if (lFrames != 0 || lData != static_cast<long>(fs::file_size(xEntry.path())))
             s += xEntry.path().filename().string() + " holds " + std::to_string(lFrames) + " frames in " +
                  std::to_string(fs::file_size(xEntry.path())) + " bytes; ";
         }
         return s;
       }},
      {"ini", "race", "install/config", 64, 0,
       [&](const fs::path &, const fs::path &) {
         return TST_fn_stRunProgram({"race", xInstall.string(), "--laps", "1", "--computers", "1"}, {}, xDir.string(),
                                    nullptr, 600);
       },
       1, [&](const fs::path &) { return "race: cannot write " + xIni.string() + sNoSpace; },
       [&](const std::string &, const fs::path &) {
         return TST_fn_sReadFile(xIni.string()) == sIni ? std::string() : "the ini file changed";
       }},
      {"game_log", "velmo", "disk", 64, 0,
       [&](const fs::path &, const fs::path &xDisk) {
         return fn_Velmo({"ZARN_AUDIO=null", "ZARN_GAME_LOG=" + (xDisk / "game.log").string()});
       },
       0, [&](const fs::path &xDisk) { return "velmo: cannot write " + (xDisk / "game.log").string() + sNoSpace; },
       [&](const std::string &, const fs::path &xDisk) {
         // The log is followed while it grows: it holds whole lines only.
         const std::string sLog = TST_fn_sReadFile((xDisk / "game.log").string());
         return sLog.empty() || sLog.back() == '\n' ? std::string() : "the log ends in part of a line";
       }},
      {"audio_capture", "velmo", "disk", 64, 0,
       [&](const fs::path &, const fs::path &xDisk) {
         return fn_Velmo({"ZARN_AUDIO=capture", "ZARN_AUDIO_CAPTURE=" + (xDisk / "capture.wav").string()});
       },
       0,
       [&](const fs::path &xDisk) {
         return "velmo: cannot write the sound capture " + (xDisk / "capture.wav").string() + sNoSpace;
       },
       [&](const std::string &, const fs::path &xDisk) {
         return fs::exists(xDisk / "capture.wav")
                    ? "a capture of " + std::to_string(fs::file_size(xDisk / "capture.wav")) + " bytes is left"
                    : std::string();
       }},
      {"sampledata", "sampledata", "disk", 2048, 1000,
       [&](const fs::path &, const fs::path &xDisk) {
         return TST_fn_stRunProgram({"sampledata", (xDisk / "install").string()}, {}, xDir.string(), nullptr, 600);
       },
       1, [&](const fs::path &xDisk) { return ": " + (xDisk / "install").string() + "/"; },
       [&](const std::string &, const fs::path &xDisk) { return fn_sTemporaries(xDisk); }},
  };
  for (const stDiskCase &stC : a_stCases) {
    SCOPED_TRACE(stC.szName);
    const fs::path xDisk = xDir / stC.szMountAt;
    fs::create_directories(xDisk);
    // The configuration is copied onto the disk mounted over it.
    const fs::path xSaved = xDir / "config_copy";
    const bool bConfig = std::string(stC.szMountAt) == "install/config";
    if (bConfig) fs::copy(xDisk, xSaved, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    TST_stSmallDisk stDisk;
    if (!stDisk.fn_bMount(xDisk.string(), stC.lKilobytes)) GTEST_SKIP() << stDisk.sWhyNot;
    if (bConfig) fs::copy(xSaved, xDisk, fs::copy_options::recursive);
    ASSERT_TRUE(stDisk.fn_bFill(stC.lFreeKilobytes));
    const TST_stRun stR = stC.fn_Run(xDir, xDisk);
    EXPECT_EQ(stR.iExit, stC.iExit) << stR.sErr;
    const std::string sLine = stC.fn_sLine(xDisk);
    EXPECT_EQ(fn_ulCount(stR.sErr, sLine), 1u) << "\"" << sLine << "\" in:\n" << stR.sErr;
    EXPECT_NE(stR.sErr.find(sNoSpace), std::string::npos) << stR.sErr;
    // The tools that stop on it say that alone.
    if (stC.iExit != 0) {
      EXPECT_EQ(std::count(stR.sErr.begin(), stR.sErr.end(), '\n'), 1) << stR.sErr;
      EXPECT_EQ(stR.sErr.rfind(std::string(stC.szProgram) + ": ", 0), 0u) << stR.sErr;
    }
    EXPECT_EQ(stC.fn_sLeft(stR.sErr, xDisk), "");
    EXPECT_EQ(fn_sTemporaries(xDisk), "");
  }
}

} // namespace
