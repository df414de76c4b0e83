// The sequence-file dumper: a written file is printed field by field, with its frames
// split into keyframes; a file the recorder refuses is still printed as far as it goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"
#include "tools/writers/seq_writer.h"

namespace {

// Writes sequence files, runs the built seqdump program on them and searches its output for
// expected pieces of text. The first two tests shape a file in memory with fn_stFile, store it
// with fn_szWrite and hand the returned path to fn_szDump, which joins stdout and stderr into one
// string and drops the exit status. The last test needs that status, so it goes through
// TST_fn_stRunProgram instead, on a replay taken from a race it has just run. Because pieces are
// searched for, text around them may change without failing a test.
std::string fn_szDump(const std::string &szFile) {
  const std::string szCommand = "\"" + std::string(ZARN_BIN_DIR) + "/seqdump\" \"" + szFile + "\" 2>&1";
  std::string szOut;
  FILE *p_xPipe = popen(szCommand.c_str(), "r");
  // A pipe that cannot be opened gives an empty string, so the searches in the tests fail rather
  // than this helper.
  if (p_xPipe == nullptr) return szOut;
  char a_c[512];
  while (std::fgets(a_c, sizeof a_c, p_xPipe)) szOut += a_c;
  pclose(p_xPipe);
  return szOut;
}

std::string fn_szWrite(const stWrtSeqFile &st) {
  const std::string szFile = TST_fn_szFreshFolder("seqdump") + "/race.seq";
  const tdaWrtBytes a_uc = WRT_fn_aSeqFile(st);
  FILE *p_x = std::fopen(szFile.c_str(), "wb");
  if (p_x != nullptr) {
    std::fwrite(a_uc.data(), 1, a_uc.size(), p_x);
    std::fclose(p_x);
  }
  return szFile;
}

stWrtSeqFile fn_stFile() {
  stWrtSeqFile st;
  st.lFlags = 1;
  st.lTag = 5;
  st.a_stChannels = {{0, -1, {3, 0, 0, 0}, std::nullopt}, {1, -1, {}, std::nullopt}};
  st.a_ucExtra = {0xAB, 0xCD};
  // Bytes are appended in channel order: the fixed keyframe for channel 0, then the variable one
  // for channel 1. For f = 1 the second argument is 3, and the first test expects 4 bytes
  // beginning with 03 for channel 1.
  for (uint32_t f = 0; f < 2; ++f) {
    tdaWrtBytes a_uc = WRT_fn_aSeqFixedKeyframe(f);
    const tdaWrtBytes a_ucVariable = WRT_fn_aSeqVariableKeyframe(f, static_cast<uint8_t>(2 + f));
    a_uc.insert(a_uc.end(), a_ucVariable.begin(), a_ucVariable.end());
    st.a_aFrames.push_back(a_uc);
  }
  return st;
}

} // namespace

TEST(SeqDump, PrintsHeaderChannelsExtraBlockAndKeyframes) {
  const std::string szOut = fn_szDump(fn_szWrite(fn_stFile()));
  for (const char *szLine :
       {"version: 3\n", "flags: 0x1 (variable keyframes)\n", "tag: 5\n", "channels: 2\n", "frame count: 2\n",
        "channel 0: type 0, variant -1, parameter of 4 bytes\n  03 00 00 00 \n",
        "channel 1: type 1, variant -1, parameter of 0 bytes\n", ": 2 bytes\n  AB CD \n", "frames: 2\n",
        "frame 1\n  channel 0: 10 bytes\n", "  channel 1: 4 bytes\n    03 "})
    EXPECT_NE(szOut.find(szLine), std::string::npos) << szLine << "\nin:\n" << szOut;
}

TEST(SeqDump, AFileTheRecorderRefusesIsPrintedAsFarAsItGoes) {
  stWrtSeqFile st = fn_stFile();
  st.a_stChannels[1].lType = 9;
  const std::string szOut = fn_szDump(fn_szWrite(st));
  EXPECT_NE(szOut.find("channel 1: type 9"), std::string::npos) << szOut;
  EXPECT_NE(szOut.find("frames: not readable by the recorder (error -2)"), std::string::npos) << szOut;
  // Type 9 is still set on channel 1 here, so the version must be reported even when a channel is
  // wrong too.
  st.lVersion = 7;
  EXPECT_NE(fn_szDump(fn_szWrite(st)).find("unknown version"), std::string::npos);
}

// A segment of a race's replay, as the game leaves it, is printed frame by frame; the same
// file cut in half is short, an empty file and random bytes are named as such; each damaged
// file ends the program with status 1.
TEST(SeqDump, AGameReplayIsPrintedAndADamagedOneIsNamedWithStatus1) {
  namespace fs = std::filesystem;
  const fs::path xDir = TST_fn_szFreshFolder("seqdump_game");
  const fs::path xInstall = xDir / "install";
  ASSERT_EQ(TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string()).iExit, 0);
  const TST_stRun stRace = TST_fn_stRunProgram({"race", xInstall.string(), "--laps", "1", "--computers", "1"},
                                               {"ZARN_AUDIO=null"}, xDir.string(), nullptr, 300);
  ASSERT_EQ(stRace.iExit, 0) << stRace.sErr;
  const std::string sSegment = TST_fn_sReadFile((xInstall / "Z9DataB" / "Scope" / "repl5m0.seq").string());
  ASSERT_GT(sSegment.size(), 1000u);
  std::string sRandom(4096, '\0');
  uint32_t ul = 12345;
  // The fixed start value gives the same bytes on every run. The product wraps at 32 bits, and the
  // top byte is taken because the low bits of such a generator repeat after short periods.
  for (char &c : sRandom) c = static_cast<char>((ul = ul * 1103515245u + 12345u) >> 24);
  const struct {
    const char *szName;
    std::string sBytes;
    int iExit;
    const char *szSaid;
  } a_stCases[] = {
      {"replay.seq", sSegment, 0, "frames: 300\nframe 0\n  channel 0: 4 bytes\n    00 00 00 00 \n"},
      {"cut.seq", sSegment.substr(0, sSegment.size() / 2), 1, "short: the header counts 300 frames"},
      {"empty.seq", "", 1, "\nempty\n"},
      {"random.seq", sRandom, 1, "\nnot a sequence file\n"},
  };
  for (const auto &st : a_stCases) {
    const std::string szFile = (xDir / st.szName).string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before seqdump opens it.
    std::ofstream(szFile, std::ios::binary) << st.sBytes;
    const TST_stRun stR = TST_fn_stRunProgram({"seqdump", szFile, "--frames", "2"}, {}, xDir.string());
    EXPECT_EQ(stR.iExit, st.iExit) << st.szName << "\n" << stR.sOut;
    EXPECT_NE(stR.sOut.find(st.szSaid), std::string::npos) << st.szName << "\n" << stR.sOut;
  }
}
