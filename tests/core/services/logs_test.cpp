// Configuration lines and logs: line format, enabled and disabled channels,
// held files, folder creation, and one lock per channel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/logs.h"
#include "platform/plat_clock.h"

namespace {

namespace fs = std::filesystem;

// Makes exactly iCalls calls on a temporary file holding szContent. A call counts as a line only
// if it returns the buffer it was given; any other return is stored as nullopt, so callers can
// compare both the lines and the point where the stream ends.
std::vector<std::optional<std::string>> fn_aReadAll(const std::string &szContent, int iCalls) {
  FILE *p_xFile = tmpfile();
  fwrite(szContent.data(), 1, szContent.size(), p_xFile);
  // The stream was just written, and C requires a reposition or flush before reading it; without
  // this the reads would also start at the end.
  rewind(p_xFile);
  std::vector<std::optional<std::string>> aLines;
  char szLine[C_ulConfigLineSize];
  for (int i = 0; i < iCalls; ++i) {
    if (fn_szReadConfigLine(szLine, p_xFile) == szLine) aLines.emplace_back(szLine);
    else aLines.emplace_back(std::nullopt);
  }
  fclose(p_xFile);
  return aLines;
}

TEST(ConfigLineTest, CommentsAreSkippedAndLinesComeBackWithoutNewline) {
  // Longer than one piece: 300 characters come back as 255 and then 45.
  const std::string szLong(300, 'a');
  // The 255 'b' fill the first piece exactly, so ';' becomes the first character of the second
  // piece and ";tail" is skipped like a comment line.
  const std::string szLongComment = std::string(255, 'b') + ";tail";
  const struct {
    const char *szName;
    std::string szContent;
    std::vector<std::optional<std::string>> aExpected;
  } a_stCases[] = {
      {"only comments", ";a\n;b\n", {std::nullopt}},
      {"empty file", "", {std::nullopt}},
      {"empty line kept", "\n;c\nx\n", {"", "x", std::nullopt}},
      {"comment then values", "; header\n12 34\n;mid\n56\n", {"12 34", "56", std::nullopt}},
      {"last line without newline", "a\nlast", {"a", "last", std::nullopt}},
      {"windows line ends", "one\r\ntwo\r\n", {"one", "two", std::nullopt}},
      {"long line in pieces", szLong + "\nz\n", {std::string(255, 'a'), std::string(45, 'a'), "z", std::nullopt}},
      {"a piece starting with ';' is a comment", szLongComment + "\nz\n", {std::string(255, 'b'), "z", std::nullopt}},
      {"semicolon later in the line", "a;b\n", {"a;b", std::nullopt}},
  };
  for (const auto &stC : a_stCases) {
    // The expected list sets the number of calls, so its closing nullopt is one call past the last
    // line.
    EXPECT_EQ(fn_aReadAll(stC.szContent, static_cast<int>(stC.aExpected.size())), stC.aExpected) << stC.szName;
  }
}

TEST(ConfigLineTest, EndOfStreamLeavesTheBufferAsItWas) {
  FILE *p_xFile = tmpfile();
  fputs("7\n;trailing comment\n", p_xFile);
  rewind(p_xFile);
  char szLine[C_ulConfigLineSize];
  ASSERT_NE(fn_szReadConfigLine(szLine, p_xFile), nullptr);
  // This call reads past the comment before it meets the end, and even so the comment's text must
  // not reach the buffer.
  EXPECT_EQ(fn_szReadConfigLine(szLine, p_xFile), nullptr);
  EXPECT_STREQ(szLine, "7"); // readers repeat the last value for missing lines
  fclose(p_xFile);
}

TEST(ConfigLineTest, ReadIntoCopiesShortLinesAndEndsAtTheEndOfTheStream) {
  FILE *p_xFile = tmpfile();
  fputs(";c\nfirst\r\nsecond", p_xFile);
  rewind(p_xFile);
  char szDest[128];
  EXPECT_EQ(fn_vReadConfigLineInto(szDest, p_xFile), 0);
  EXPECT_STREQ(szDest, "first");
  // The last line has no newline and is still delivered; only the next read finds the stream at
  // its end.
  fn_vReadConfigLineInto(szDest, p_xFile);
  EXPECT_STREQ(szDest, "second");
  // Unlike fn_szReadConfigLine, this reader ends the process when no line is left. The exit
  // happens in the death test's child, so the parent still has the file to close.
  EXPECT_EXIT(fn_vReadConfigLineInto(szDest, p_xFile), ::testing::ExitedWithCode(1), "3D TEXTURE");
  fclose(p_xFile);
}

// A file that cannot be opened gives an empty list, just as an empty file does.
std::vector<std::string> fn_aFileLines(const fs::path &xPath) {
  std::ifstream xIn(xPath);
  std::vector<std::string> aLines;
  for (std::string szLine; std::getline(xIn, szLine);) aLines.push_back(szLine);
  return aLines;
}

// Each test runs in a fresh current directory, where the folder "Log" lives.
class LogTest : public ::testing::Test {
protected:
  fs::path m_xOldDir, m_xDir;
  void SetUp() override {
    m_xOldDir = fs::current_path();
    // Process id and test name together keep test processes running side by side out of each
    // other's folder.
    m_xDir = fs::temp_directory_path() / ("zarn_logs_" + std::to_string(getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_xDir);
    fs::create_directories(m_xDir);
    fs::current_path(m_xDir);
    // Virtual time moves only when a test advances it, so the tick in a log line can be predicted
    // exactly.
    PLT_fn_vEnableVirtualClock(true);
  }
  void TearDown() override {
    PLT_fn_vEnableVirtualClock(false);
    // Step out of the folder before deleting it, so the process is not left in a current directory
    // that no longer exists.
    fs::current_path(m_xOldDir);
    fs::remove_all(m_xDir);
  }
};

TEST_F(LogTest, LinesCarryTheCounterAndTheTickAndCreateTheFolder) {
  ASSERT_FALSE(fs::exists("Log"));
  // Expected numbers are relative to this start value, because the counter is not tied to the file
  // and need not begin at zero.
  const int32_t lFirst = LOG_fn_lChannelLineCount(17);
  const uint32_t ulTick = PLT_fn_ulGetMilliseconds();
  LOG_fn_vWrite(17, "hello"); // channel 17 is enabled from the start
  LOG_fn_vPrintf(17, "%s=%d", "value", 42);
  const std::vector<std::string> aLines = fn_aFileLines("Log/User 3.log");
  ASSERT_EQ(aLines.size(), 2u);
  EXPECT_EQ(aLines[0], std::to_string(lFirst) + "," + std::to_string(ulTick) + ">hello");
  EXPECT_EQ(aLines[1], std::to_string(lFirst + 1) + "," + std::to_string(ulTick) + ">value=42");
  PLT_fn_vAdvanceVirtualClock(5);
  LOG_fn_vWriteValue(17, "speed", -3);
  EXPECT_EQ(fn_aFileLines("Log/User 3.log").back(),
            std::to_string(lFirst + 2) + "," + std::to_string(ulTick + 5) + ">speed : -3");
}

TEST_F(LogTest, DisabledChannelsDropFormattedLinesButWriteLineWrites) {
  ASSERT_FALSE(LOG_fn_bChannelEnabled(15));
  const int32_t lCount = LOG_fn_lChannelLineCount(15);
  LOG_fn_vPrintf(15, "dropped %d", 1);
  LOG_fn_vWrite(15, "dropped");
  // None of the three dropped calls may create the file or use up a line number.
  LOG_fn_vWrite2Values(15, "a", 1, "b", 2);
  EXPECT_FALSE(fs::exists("Log/User 1.log"));
  EXPECT_EQ(LOG_fn_lChannelLineCount(15), lCount);
  // This writer skips the enabled check, and its line takes the next number as usual.
  LOG_fn_vWriteLine(15, "kept");
  const std::vector<std::string> aLines = fn_aFileLines("Log/User 1.log");
  ASSERT_EQ(aLines.size(), 1u);
  EXPECT_NE(aLines[0].find(">kept"), std::string::npos);
  EXPECT_EQ(LOG_fn_lChannelLineCount(15), lCount + 1);
}

TEST_F(LogTest, FormattedWritersAndTheirLimits) {
  LOG_fn_vCloseChannel(16); // enables it; lines open, append and close the file
  ASSERT_TRUE(LOG_fn_bChannelEnabled(16));
  LOG_fn_vWrite4Values(16, "a", 1, "b", -2, "c", 3, "d", 4);
  LOG_fn_vWrite3Texts(16, "x", "y", "z");
  LOG_fn_vWriteTextValue(16, "lap", "time", 95);
  LOG_fn_vWriteValueText(16, "car", 7, "out");
  const uint8_t a_ucBytes[] = {0x0a, 0xff, 0x00};
  LOG_fn_vWriteHex(16, "packet", a_ucBytes, 3);
  // A formatted line is cut to 199 characters of text, here from 500.
  LOG_fn_vPrintf(16, "%s", std::string(500, 'q').c_str());
  std::vector<uint8_t> aMany(1000, 0xab);
  LOG_fn_vWriteHex(16, "big", aMany.data(), aMany.size());
  const std::vector<std::string> aLines = fn_aFileLines("Log/User 2.log");
  ASSERT_EQ(aLines.size(), 7u);
  // Strips the "counter,tick>" prefix by cutting after the first '>', so a later '>' in the text
  // would survive.
  auto fn_szText = [](const std::string &szLine) { return szLine.substr(szLine.find('>') + 1); };
  EXPECT_EQ(fn_szText(aLines[0]), "a : 1  b : -2  c : 3  d : 4");
  EXPECT_EQ(fn_szText(aLines[1]), "xyz");
  EXPECT_EQ(fn_szText(aLines[2]), "laptime : 95");
  EXPECT_EQ(fn_szText(aLines[3]), "car : 7  out");
  EXPECT_EQ(fn_szText(aLines[4]), "packet : 0aff00");
  EXPECT_EQ(fn_szText(aLines[5]), std::string(199, 'q'));
  const std::string szHex = fn_szText(aLines[6]);
  // 1000 bytes would need 2000 digits. After the 6 characters of "big : " a limit of 599 leaves
  // 593, so at most 296 whole bytes fit, giving 598 characters.
  EXPECT_LE(szHex.size(), 599u);
  EXPECT_EQ(szHex.substr(0, 10), "big : abab");
  EXPECT_EQ(szHex.size() % 2, 0u); // whole bytes only ("big : " is 6)
  LOG_fn_vFreeChannel(16);
  EXPECT_FALSE(LOG_fn_bChannelEnabled(16));
}

TEST_F(LogTest, HeldChannelKeepsItsFileAndResetEmptiesIt) {
  LOG_fn_vOpenChannel(3);
  EXPECT_TRUE(LOG_fn_bChannelEnabled(3));
  LOG_fn_vWrite(3, "one");
  LOG_fn_vWrite(3, "two");
  LOG_fn_vCloseChannel(3); // closes the held file: everything is on disk
  ASSERT_EQ(fn_aFileLines("Log/L0TCP.log").size(), 2u);
  const int32_t lCount = LOG_fn_lChannelLineCount(3);
  LOG_fn_vResetChannel(3);
  EXPECT_TRUE(fn_aFileLines("Log/L0TCP.log").empty());
  // The channel is still enabled after the close and reset but no longer holds its file, so this
  // line can be read back without another close.
  LOG_fn_vWrite(3, "three");
  const std::vector<std::string> aLines = fn_aFileLines("Log/L0TCP.log");
  ASSERT_EQ(aLines.size(), 1u);
  EXPECT_EQ(aLines[0].substr(0, aLines[0].find(',')), std::to_string(lCount)); // the counter goes on
  LOG_fn_vFreeChannel(3);
}

TEST_F(LogTest, TwoThreadsNeverInterleaveOrShareALineNumber) {
  for (const bool bHeld : {false, true}) {
    SCOPED_TRACE(bHeld ? "held file" : "file opened per line");
    // Clears the lines of the previous pass. It must come before the channel is opened, or the
    // held file would be the one deleted.
    fs::remove_all("Log");
    if (bHeld) LOG_fn_vOpenChannel(9);
    else LOG_fn_vCloseChannel(9);
    const int32_t lFirst = LOG_fn_lChannelLineCount(9);
    constexpr int C_iPerThread = 1500;
    auto fn_vWriter = [](char cTag) {
      // Each thread writes 60 copies of its own letter, so a line mixed from both threads cannot
      // match the pattern below.
      const std::string szText(60, cTag);
      for (int i = 0; i < C_iPerThread; ++i) LOG_fn_vWrite(9, szText.c_str());
    };
    std::thread xA(fn_vWriter, 'A'), xB(fn_vWriter, 'B');
    xA.join();
    xB.join();
    // Closes the held file before it is read, so that no line is still waiting in a buffer.
    LOG_fn_vCloseChannel(9);
    const std::vector<std::string> aLines = fn_aFileLines("Log/L0Link.log");
    // Two threads of 1500 lines each: all 3000 must be there, none lost or split.
    ASSERT_EQ(aLines.size(), 2u * C_iPerThread);
    const std::regex xLine("(-?[0-9]+),[0-9]+>(A{60}|B{60})");
    for (size_t i = 0; i < aLines.size(); ++i) {
      std::smatch xMatch;
      ASSERT_TRUE(std::regex_match(aLines[i], xMatch, xLine)) << aLines[i];
      // Numbers follow file order: each line was numbered and written under one lock.
      ASSERT_EQ(std::stol(xMatch[1].str()), lFirst + static_cast<long>(i));
    }
  }
  LOG_fn_vFreeChannel(9);
}

TEST_F(LogTest, DebugAndGameLogs) {
  fn_vDebugLogText("start");
  fn_vDebugLog2Values("x", 1, "y", 2);
  std::vector<std::string> aLines = fn_aFileLines("Log/log.txt");
  ASSERT_EQ(aLines.size(), 2u);
  EXPECT_NE(aLines[0].find(">start"), std::string::npos);
  EXPECT_NE(aLines[1].find(">x : 1  y : 2"), std::string::npos);
  fn_vResetDebugLog();
  EXPECT_TRUE(fn_aFileLines("Log/log.txt").empty());
  fn_vAppendGameLog("race 1\n");
  // The text is written as it stands: "%s" and "%n" must reach the file unconverted, since no
  // arguments are passed for them.
  fn_vAppendGameLog("%s%n\n");
  EXPECT_EQ(fn_aFileLines("Zarn.log"), (std::vector<std::string>{"race 1", "%s%n"}));
  fn_vSetGameLogFile();
  EXPECT_EQ(g_p_xGameLog, stderr);
}

} // namespace
