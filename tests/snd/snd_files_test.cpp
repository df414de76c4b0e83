// Sound data directories and the file layer.
#include <gtest/gtest.h>

#include <cstring>

#include "core/erm.h"
#include "snd/src/snd_kernel.h"
#include "tests/snd/snd_test_folder.h"

namespace {

// Exercises the sound file layer against small files written on the spot: name lookup across
// registered directories, queries on the directory list, loads with a byte swap, handle reads and
// seeks, and the soft directory. The directory list and the last error are globals, so the fixture
// empties the list before and after each test and clears the error before it. Tests add
// directories in the order that matters to them, since lookups go through the list by index.
class SndFilesTest : public SndFolderTest {
protected:
  void SetUp() override {
    SndFolderTest::SetUp();
    // The error module is registered once per process; later tests find its id already set and
    // skip this.
    if (g_ucSndModuleId == ERM_C_ucNotRegistered) SND_fn_vInitErrorSnd();
    SND_fn_vResetDataDirectories();
    g_uwSndLastError = 0;
  }
  void TearDown() override {
    SND_fn_vResetDataDirectories();
    SndFolderTest::TearDown();
  }
};

TEST_F(SndFilesTest, NamesResolveUnderTheFirstDirectoryHoldingThem) {
  fn_vWriteText("a/x.wav", "A");
  fn_vWriteText("b/x.wav", "B");
  fn_vWriteText("b/y.wav", "B");
  fn_vWriteText("cz.wav", "C");
  SND_fn_vAddDataDirectory("a/");
  SND_fn_vAddDataDirectory("b/");
  // The join adds no separator, so "c" and "z.wav" give "cz.wav", a file beside the directories.
  SND_fn_vAddDataDirectory("c"); // no separator: names join directly behind it
  struct {
    const char *szName, *szExpected;
  } a_stCases[] = {{"x.wav", "a/x.wav"}, {"y.wav", "b/y.wav"}, {"z.wav", "cz.wav"}};
  char szOut[256];
  for (const auto &st : a_stCases) {
    SND_fn_vResolveFileName(st.szName, szOut);
    EXPECT_STREQ(szOut, st.szExpected);
  }
  EXPECT_EQ(g_uwSndLastError, 0);
  // On a miss the output is still written: the bare name comes back, and only the error code and
  // text tell the failure.
  SND_fn_vResolveFileName("w.wav", szOut);
  EXPECT_STREQ(szOut, "w.wav");
  EXPECT_EQ(g_uwSndLastError, C_uwSndErrFileNotFound);
  EXPECT_STREQ(g_szSndLastErrorText, "File w.wav cannot be found in any DataDirectory");
}

TEST_F(SndFilesTest, DirectoryQueries) {
  SND_fn_vAddDataDirectory("Sound/Banks/");
  SND_fn_vAddDataDirectory("Extra/");
  // The list keeps duplicates: this entry differs from the first only by letter case, yet the
  // count becomes 3.
  SND_fn_vAddDataDirectory("sound/banks/");
  EXPECT_EQ(SND_fn_iGetNumberOfDataDirectory(), 3);
  EXPECT_EQ(SND_fn_iGetIdDataDirectory("SOUND/BANKS/"), 0); // any letter case, first index
  EXPECT_EQ(SND_fn_iGetIdDataDirectory("Other/"), -1);
  EXPECT_TRUE(SND_fn_bIsDataDirectory("extra/"));
  char szBuffer[8];
  // The fill makes it visible that a refused index leaves the buffer alone.
  std::memset(szBuffer, '#', sizeof szBuffer);
  EXPECT_FALSE(SND_fn_bGetOneDataDirectory(3, szBuffer, sizeof szBuffer));
  EXPECT_FALSE(SND_fn_bGetOneDataDirectory(-1, szBuffer, sizeof szBuffer));
  EXPECT_EQ(szBuffer[0], '#');
  EXPECT_TRUE(SND_fn_bGetOneDataDirectory(1, szBuffer, sizeof szBuffer));
  EXPECT_EQ(std::string(szBuffer, 8), std::string("Extra/\0\0", 8)); // zero-padded
  // Only "Soun" is copied; the fifth character is the "a" left at index 4 by "Extra/" from the
  // call before.
  EXPECT_TRUE(SND_fn_bGetOneDataDirectory(0, szBuffer, 4));
  EXPECT_EQ(std::string(szBuffer, 5), "Souna"); // four bytes, no terminator
}

TEST_F(SndFilesTest, LoadsSwapAndFileServices) {
  fn_vWriteText("data.bin", "XX12345");
  unsigned char a_ucBuffer[5];
  // Skips the two X, reads "12345" and swaps each pair: 12 becomes 21, 34 becomes 43, and the odd
  // 5 stays.
  EXPECT_TRUE(SND_fn_bLoadDataInMemAndSwap(a_ucBuffer, 5, "data.bin", 2, 1));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(a_ucBuffer), 5), "21435");
  EXPECT_FALSE(SND_fn_bLoadDataInMem(a_ucBuffer, 6, "data.bin", 2)); // only 5 bytes there
  EXPECT_FALSE(SND_fn_bLoadDataInMem(a_ucBuffer, 1, "none.bin", 0));

  tdhSndFile hFile = SND_fn_hOpenFileReadSnd("DATA.BIN"); // names match in any case
  ASSERT_NE(hFile, C_hSndInvalidFile);
  EXPECT_EQ(SND_fn_dwFileSndLength(hFile), 7u);
  // Origin 2 counts from the end: 7 - 3 = 4, which leaves "345" to the read below.
  EXPECT_EQ(SND_fn_dwSeekFileSnd(hFile, -3, 2), 4u);
  char szRead[4] = {};
  EXPECT_EQ(SND_fn_dwReadFileSnd(hFile, 8, szRead), 3u);
  EXPECT_STREQ(szRead, "345");
  EXPECT_EQ(SND_fn_dwWriteFileSnd(hFile, 1, "z"), 0u); // a read handle
  SND_fn_vCloseFileSnd(hFile);
  EXPECT_EQ(SND_fn_dwReadFileSnd(hFile, 1, szRead), 0u); // closed
  EXPECT_EQ(SND_fn_hOpenFileReadSnd("none.bin"), C_hSndInvalidFile);
  EXPECT_EQ(SND_fn_dwSeekFileSnd(99, 0, 0), 0xFFFFFFFFu);

  std::filesystem::create_directories("sub");
  // This moves the whole process, so relative names resolve under sub from here on.
  EXPECT_TRUE(SND_fn_bSetCurrentDirectory("SUB"));
  EXPECT_EQ(std::filesystem::current_path().filename(), "sub");
  EXPECT_FALSE(SND_fn_bSetCurrentDirectory("missing"));
  char szCurrent[512];
  EXPECT_GT(SND_fn_dwGetCurrentDirectory(szCurrent, sizeof szCurrent), 0u);
}

TEST_F(SndFilesTest, TheSoftDirectoryIsCopiedBounded) {
  std::string szLong(300, 'q');
  SND_fn_vSetSoftDirectory(szLong.c_str());
  EXPECT_EQ(std::strlen(SND_fn_szGetSoftDirectory()), 255u);
  // Replaces the 300 characters, as the setting is not local to this test.
  SND_fn_vSetSoftDirectory(".");
}

} // namespace
