// A race of the sample installation with one damaged sound file at a time: each is said
// once, naming the file, no box comes up, and the race runs to its end with status 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a race that wrote no output fails the
// checks on its text below.
std::string fn_sRead(const fs::path &xPath) {
  std::ifstream xIn(xPath, std::ios::binary);
  std::stringstream xS;
  xS << xIn.rdbuf();
  return xS.str();
}

// Truncation matters for the cases that shorten a file: no tail of the old contents stays behind
// the new end.
void fn_vWrite(const fs::path &xPath, const std::string &s) {
  std::ofstream(xPath, std::ios::binary | std::ios::trunc) << s;
}

struct stDamage {
  const char *szName;
  const char *szFile; // under Z9DataB/resson/ or Qvx/dll/
  // Edits the file's whole contents in place; null means the file is removed instead.
  void (*p_fnDamage)(std::string &s);
  // Looked for as a plain substring of each output line, so a second line holding this name for
  // another reason fails the case too.
  const char *szSaid; // the file named by the message
  const char *szWhat; // and what it says is wrong
};

const stDamage C_a_stDamages[] = {
    {"truncated_bank", "Z9DataB/resson/race.bnk", [](std::string &s) { s.resize(s.size() / 2); }, "race.bnk",
     "it is cut"},
    {"huge_event_count", "Z9DataB/resson/menu.bnk", [](std::string &s) { s.replace(8, 4, "\xff\xff\xff\x7f", 4); },
     "menu.bnk", "event count 2147483647 is too large"},
    {"missing_bank", "Z9DataB/resson/comment.bnk", nullptr, "comment.bnk", "cannot be opened"},
    {"cut_bank_list", "Z9DataB/resson/z9.sbl", [](std::string &s) { s.resize(28); }, "z9.sbl",
     "holds 1 banks, bank 1 is asked for"},
    {"garbled_configuration", "Qvx/dll/SND_Qvx.INI",
     [](std::string &s) { s = std::string("\x01\x02\x03junk\n", 8) + s; }, "SND_Qvx.INI", "line 1 cannot be used"},
};

class RaceWithDamagedSound : public ::testing::TestWithParam<stDamage> {};

TEST_P(RaceWithDamagedSound, IsSaidOnceWithoutABoxAndTheRaceRuns) {
  const stDamage &st = GetParam();
  const fs::path xDir =
      fs::temp_directory_path() / ("zarn_sound_files_" + std::string(st.szName) + "_" + std::to_string(getpid()));
  // A failed ASSERT returns before the removal at the end, so an earlier run may have left this
  // folder.
  fs::remove_all(xDir);
  fs::create_directories(xDir);
  const std::string sBin = ZARN_BIN_DIR;
  ASSERT_EQ(std::system(("\"" + sBin + "/sampledata\" \"" + xDir.string() + "\" > /dev/null").c_str()), 0);
  const fs::path xFile = xDir / st.szFile;
  // Checked for the missing bank too: a wrong path would otherwise pass as a file taken away.
  ASSERT_TRUE(fs::exists(xFile)) << xFile;
  if (st.p_fnDamage) {
    std::string s = fn_sRead(xFile);
    st.p_fnDamage(s);
    fn_vWrite(xFile, s);
  } else {
    fs::remove(xFile);
  }
  const fs::path xOut = xDir / "race.txt";
  const std::string sCmd =
      "ZARN_AUDIO=null \"" + sBin + "/race\" \"" + xDir.string() + "\" --laps 1 > \"" + xOut.string() + "\" 2>&1";
  // This is a wait status, not an exit code, hence the two macros below.
  const int iStatus = std::system(sCmd.c_str());
  const std::string sOut = fn_sRead(xOut);
  EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << sOut;
  EXPECT_NE(sOut.find("race: "), std::string::npos) << "the race ran\n" << sOut;
  EXPECT_EQ(sOut.find("[box]"), std::string::npos) << "a box came up\n" << sOut;
  // One line names the file, and says what is wrong.
  std::istringstream xIn(sOut);
  std::string sLine;
  std::vector<std::string> a_sNaming;
  while (std::getline(xIn, sLine))
    if (sLine.find(st.szSaid) != std::string::npos) a_sNaming.push_back(sLine);
  // Has to stop the test here, since the next check indexes the first element.
  ASSERT_EQ(a_sNaming.size(), 1u) << sOut;
  EXPECT_NE(a_sNaming[0].find(st.szWhat), std::string::npos) << a_sNaming[0];
  fs::remove_all(xDir);
}

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Files, RaceWithDamagedSound, ::testing::ValuesIn(C_a_stDamages),
                         [](const auto &xInfo) { return std::string(xInfo.param.szName); });

} // namespace
