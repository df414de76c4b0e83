// Sound kernel errors and memory: report files, fatal and warning codes, the busy boxes,
// the accounting of the plain memory functions and the engine blocks.
#include <gtest/gtest.h>

#include <ctime>

#include <fstream>
#include <sstream>

#include "core/erm.h"
#include "core/mmg.h"
#include "platform/plat_window.h"
#include "snd/src/snd_kernel.h"
#include "tests/snd/snd_test_folder.h"

namespace {

class SndKernelTest : public SndFolderTest {
protected:
  void SetUp() override {
    SndFolderTest::SetUp();
    if (g_ucSndModuleId == ERM_C_ucNotRegistered) SND_fn_vInitErrorSnd();
    g_stSndAccounting = {};
  }
  static std::string fn_szRead(const char *szName) {
    std::ifstream xIn(szName, std::ios::binary);
    std::stringstream xText;
    xText << xIn.rdbuf();
    return xText.str();
  }
};

// A run's reports go into one file, the first free report name; the next start of the
// engine takes the next name. No warning stays pending.
TEST_F(SndKernelTest, EveryWarningAddsAReportToTheRunsFileAndNeverStaysPending) {
  fn_vWriteText("SNDdbg0.txt", "an earlier run");
  for (int i = 0; i < 10; ++i) SND_fn_vDisplayError(C_uwSndErrNoVoice, "");
  EXPECT_EQ(fn_lCountReports(), 2);
  EXPECT_EQ(fn_szRead("SNDdbg0.txt"), "an earlier run");
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucSndModuleId, C_ulSndErrorOwner), 0);
  const std::string szReport = fn_szRead("SNDdbg1.txt");
  EXPECT_EQ(szReport.rfind("Report file created ", 0), 0u);
  for (const char *szPiece :
       {"\n\n\nEVENTS LIST***************************\n", "\nVOICES LIST***************************\n"})
    EXPECT_NE(szReport.find(szPiece), std::string::npos) << szPiece;
  EXPECT_EQ(szReport.substr(szReport.size() - 32), "\nEND***************************\n");
  size_t ulEnds = 0, ulAdded = 0;
  for (size_t ul = szReport.find("\nEND*"); ul != std::string::npos; ul = szReport.find("\nEND*", ul + 1)) ++ulEnds;
  for (size_t ul = szReport.find("\nReport added "); ul != std::string::npos;
       ul = szReport.find("\nReport added ", ul + 1))
    ++ulAdded;
  EXPECT_EQ(ulEnds, 10u);
  EXPECT_EQ(ulAdded, 9u);
  // The engine stops and starts again: a file of its own.
  SND_fn_vDesInitErrorSnd();
  SND_fn_vInitErrorSnd();
  SND_fn_vDisplayError(C_uwSndErrNoVoice, "");
  EXPECT_EQ(fn_lCountReports(), 3);
  EXPECT_EQ(fn_szRead("SNDdbg1.txt"), szReport);
}

// However many reports a run raises, its file stays under a mebibyte and says where the
// reports stop.
TEST_F(SndKernelTest, TheRunsReportFileIsBounded) {
  std::error_code xError;
  uintmax_t ulSize = 0;
  int i = 0;
  for (; i < 100000; ++i) {
    SND_fn_vDisplayError(C_uwSndErrNoVoice, "");
    const uintmax_t ulNow = std::filesystem::file_size("SNDdbg0.txt", xError);
    if (ulNow == ulSize) break;
    ulSize = ulNow;
  }
  EXPECT_LT(i, 100000) << "the file stopped growing";
  EXPECT_LE(ulSize, 1u << 20);
  EXPECT_GT(ulSize, (1u << 20) - 1000);
  const std::string szReport = fn_szRead("SNDdbg0.txt");
  EXPECT_EQ(szReport.substr(szReport.size() - 72),
            "\nThe report file is full: the further reports of this run are left out.\n");
  EXPECT_EQ(fn_lCountReports(), 1);
  EXPECT_EQ(g_uwSndLastError, C_uwSndErrNoVoice) << "the errors are still raised";
}

TEST_F(SndKernelTest, WithAllReportNumbersTakenNothingIsWrittenAndTheErrorIsStillRaised) {
  for (int i = 0; i < 1000; ++i) fn_vWriteText("SNDdbg" + std::to_string(i) + ".txt", "old");
  SND_fn_vDisplayError(C_uwSndErrFileNotFound, "File x cannot be found in any DataDirectory");
  EXPECT_EQ(fn_lCountReports(), 1000);
  EXPECT_EQ(fn_szRead("SNDdbg0.txt"), "old");
  EXPECT_EQ(g_uwSndLastError, C_uwSndErrFileNotFound);
  EXPECT_STREQ(g_szSndLastErrorText, "File x cannot be found in any DataDirectory");
}

TEST_F(SndKernelTest, CodesUpToSixEndTheProcess) {
  for (uint16_t uwCode : {1, 6})
    EXPECT_EXIT(SND_fn_vDisplayError(uwCode, "why"), ::testing::ExitedWithCode(1), "fatal error") << uwCode;
  SND_fn_vDisplayError(7, "a warning");
  EXPECT_EQ(g_uwSndLastError, 7);
}

TEST_F(SndKernelTest, BusyBoxesAnswerIgnoreUnlessAbortOrRetry) {
  char szCaption[64];
  EXPECT_EQ(snd_erreur_init(0), 3); // the unattended box gives its default
  PLT_fn_ulGetLastMessageBox(nullptr, 0, szCaption, sizeof szCaption);
  EXPECT_STREQ(szCaption, "Sound-Driver is busy");
  EXPECT_EQ(SND_fn_iErreurInit(0), 3);
  PLT_fn_ulGetLastMessageBox(nullptr, 0, szCaption, sizeof szCaption);
  EXPECT_STREQ(szCaption, "CD-Driver is busy");
}

TEST_F(SndKernelTest, PlainAllocationsAreAccountedWithTheirPeak) {
  void *p_vA = SND_fn_pvMallocSnd(100);
  void *p_vB = SND_fn_pvMallocSnd(50);
  EXPECT_EQ(g_stSndAccounting.lLive, 2);
  EXPECT_EQ(g_stSndAccounting.ulPeak, 150u);
  EXPECT_EQ(g_stSndAccounting.lAtPeak, 2);
  SND_fn_vFreeSnd(p_vA);
  EXPECT_EQ(g_stSndAccounting.ulCurrent, 50u);
  p_vB = SND_fn_pvReAllocSnd(p_vB, 300);
  EXPECT_EQ(g_stSndAccounting.lLive, 1);
  EXPECT_EQ(g_stSndAccounting.ulPeak, 300u);
  EXPECT_EQ(g_stSndAccounting.lAtPeak, 1); // live accounted allocations when the peak was last raised
  // The block-index family, block 255 (the heap), is not accounted; freeing an unknown
  // pointer through the plain free releases it and changes no counter.
  void *p_vEx = SND_fn_pvMallocSndEx(C_ucMemDynamicMode, 64);
  ASSERT_NE(p_vEx, nullptr);
  EXPECT_EQ(g_stSndAccounting.ulCurrent, 300u);
  SND_fn_vFreeSnd(p_vEx);
  EXPECT_EQ(g_stSndAccounting.ulCurrent, 300u);
  EXPECT_EQ(g_stSndAccounting.lLive, 1);
  SND_fn_vFreeSnd(p_vB);
  const std::time_t xBefore = std::time(nullptr);
  SND_fn_vWriteMemoryReport();
  const std::time_t xAfter = std::time(nullptr);
  const std::string sReport = fn_szRead("sndmemrp.txt");
  EXPECT_NE(sReport.find("Maximum of 300 bytes segmented in 1 blocks\r\n\r\n"), std::string::npos);
  // The day, then the month, then the year of the save (either side of a midnight).
  bool bDated = false;
  for (std::time_t x : {xBefore, xAfter}) {
    std::tm stDay{};
    localtime_r(&x, &stDay);
    const std::string sDate = " saved the " + std::to_string(stDay.tm_mday) + "th of " +
                              std::to_string(stDay.tm_mon + 1) + ", " + std::to_string(stDay.tm_year + 1900) + ";";
    bDated = bDated || sReport.find(sDate) != std::string::npos;
  }
  EXPECT_TRUE(bDated) << sReport;
}

TEST_F(SndKernelTest, EngineBlocksServeTheBlockIndexFamily) {
  SND_fn_vInitMallocSnd();
  void *p_v0 = SND_fn_pvMallocSndEx(0, 1000);
  void *p_v1 = SND_fn_pvMallocSndEx(1, 20000); // larger than block 1
  EXPECT_NE(p_v0, nullptr);
  EXPECT_EQ(p_v1, nullptr);
  EXPECT_EQ(g_uwSndLastError, C_uwSndErrMemory);
  g_uwSndLastError = 0;
  EXPECT_EQ(SND_fn_pvMallocSndEx(7, 16), nullptr); // no such block
  EXPECT_EQ(g_uwSndLastError, C_uwSndErrMemory);
  p_v0 = SND_fn_pvReAllocSndEx(0, p_v0, 2000);
  EXPECT_NE(p_v0, nullptr);
  SND_fn_vFreeSndEx(0, p_v0);
  SND_fn_vResizeMemoryBlockSnd(1, 40000);
  p_v1 = SND_fn_pvMallocSndEx(1, 20000);
  EXPECT_NE(p_v1, nullptr);
  EXPECT_EQ(g_stSndAccounting.lLive, 0);
  SND_fn_vDesInitMallocSnd();
  EXPECT_TRUE(std::filesystem::exists("sndmemrp.txt"));
}

} // namespace
