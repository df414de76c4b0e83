// Random-access files: a change reaches the named file only when it is closed, through
// a copy renamed into place; renames never replace; copies replace whole.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/plat_file.h"
#include "tests/support/test_folder.h"

namespace {

std::string fn_szRead(const std::string &szPath) {
  std::string sz;
  FILE *p_x = std::fopen(szPath.c_str(), "rb");
  if (p_x == nullptr) return "<missing>";
  for (int c; (c = std::fgetc(p_x)) != EOF;) sz += static_cast<char>(c);
  std::fclose(p_x);
  return sz;
}

void fn_vWrite(const std::string &szPath, const std::string &sz) {
  FILE *p_x = std::fopen(szPath.c_str(), "wb");
  ASSERT_NE(p_x, nullptr);
  std::fwrite(sz.data(), 1, sz.size(), p_x);
  std::fclose(p_x);
}

// Whether the file holds exactly these bytes; else its length and the first byte that differs.
::testing::AssertionResult fn_bHolds(const std::string &szPath, const std::string &szWanted) {
  const std::string sz = fn_szRead(szPath);
  if (sz == szWanted) return ::testing::AssertionSuccess();
  size_t ul = 0;
  while (ul < sz.size() && ul < szWanted.size() && sz[ul] == szWanted[ul]) ++ul;
  return ::testing::AssertionFailure() << sz.size() << " bytes where " << szWanted.size()
                                       << " were due, the first difference at byte " << ul;
}

} // namespace

TEST(PlatFile, AnUpdateReachesTheFileOnlyWhenClosed) {
  const std::string szFolder = TST_fn_szFreshFolder("platfile");
  const std::string szPath = szFolder + "/a.seq";
  fn_vWrite(szPath, "0123456789");
  int32_t lStatus = -1;
  PLT_stFile *p_st = PLT_fn_p_stOpenFile(szPath.c_str(), PLT_C_lFileUpdate, &lStatus);
  ASSERT_NE(p_st, nullptr);
  EXPECT_EQ(lStatus, PLT_C_lFileOk);
  char a_c[4] = {};
  ASSERT_TRUE(PLT_fn_bSeekFile(p_st, 6));
  EXPECT_EQ(PLT_fn_llReadFile(p_st, a_c, 4), 4);
  EXPECT_EQ(std::string(a_c, 4), "6789");
  ASSERT_TRUE(PLT_fn_bSeekFile(p_st, 2));
  EXPECT_EQ(PLT_fn_llWriteFile(p_st, "xy", 2), 2);
  EXPECT_EQ(PLT_fn_llTellFile(p_st), 4);
  EXPECT_TRUE(PLT_fn_bTruncateFile(p_st, 8));
  EXPECT_EQ(PLT_fn_llFileLength(p_st), 8);
  EXPECT_EQ(PLT_fn_llReadFile(p_st, a_c, 4), 4);
  EXPECT_EQ(std::string(a_c, 4), "4567");
  EXPECT_EQ(PLT_fn_llReadFile(p_st, a_c, 4), 0); // at the end
  EXPECT_EQ(fn_szRead(szPath), "0123456789");    // untouched while open
  EXPECT_TRUE(PLT_fn_bCloseFile(p_st));
  EXPECT_EQ(fn_szRead(szPath), "01xy4567");
  // Only the file itself is left in the folder: the copy became it.
  size_t ulEntries = 0;
  for (const auto &xEntry : std::filesystem::directory_iterator(szFolder)) ulEntries += xEntry.is_regular_file();
  EXPECT_EQ(ulEntries, 1u);
}

TEST(PlatFile, ReadingAndCreating) {
  const std::string szFolder = TST_fn_szFreshFolder("platfile");
  int32_t lStatus = -1;
  EXPECT_EQ(PLT_fn_p_stOpenFile((szFolder + "/none").c_str(), PLT_C_lFileRead, &lStatus), nullptr);
  EXPECT_EQ(lStatus, PLT_C_lFileMissing);
  EXPECT_EQ(PLT_fn_p_stOpenFile(szFolder.c_str(), PLT_C_lFileRead, &lStatus), nullptr);
  EXPECT_EQ(lStatus, PLT_C_lFileFailed);
  EXPECT_EQ(PLT_fn_lFileStatus((szFolder + "/none").c_str()), PLT_C_lFileMissing);
  // A created file replaces the old one at its close, not before.
  const std::string szPath = szFolder + "/b.seq";
  fn_vWrite(szPath, "old");
  PLT_stFile *p_st = PLT_fn_p_stOpenFile(szPath.c_str(), PLT_C_lFileCreate, &lStatus);
  ASSERT_NE(p_st, nullptr);
  EXPECT_EQ(PLT_fn_llFileLength(p_st), 0);
  EXPECT_EQ(PLT_fn_llWriteFile(p_st, "new!", 4), 4);
  EXPECT_EQ(fn_szRead(szPath), "old");
  EXPECT_TRUE(PLT_fn_bCloseFile(p_st));
  EXPECT_EQ(fn_szRead(szPath), "new!");
  // A file only read is never rewritten.
  p_st = PLT_fn_p_stOpenFile(szPath.c_str(), PLT_C_lFileRead, &lStatus);
  ASSERT_NE(p_st, nullptr);
  EXPECT_EQ(PLT_fn_llWriteFile(p_st, "z", 1), -1);
  EXPECT_FALSE(PLT_fn_bTruncateFile(p_st, 1));
  EXPECT_TRUE(PLT_fn_bCloseFile(p_st));
  EXPECT_EQ(fn_szRead(szPath), "new!");
  EXPECT_EQ(PLT_fn_llReadFile(nullptr, nullptr, 1), -1);
  EXPECT_FALSE(PLT_fn_bCloseFile(nullptr));
}

TEST(PlatFile, RenameNeverReplacesAndCopyDoes) {
  const std::string szFolder = TST_fn_szFreshFolder("platfile");
  const std::string szA = szFolder + "/a.seq";
  const std::string szB = szFolder + "/b.seq";
  const std::string szC = szFolder + "/c.seq";
  fn_vWrite(szA, "aaa");
  fn_vWrite(szB, "bbb");
  EXPECT_EQ(PLT_fn_lRenameFile(szA.c_str(), szB.c_str()), PLT_C_lFileExists);
  EXPECT_EQ(fn_szRead(szB), "bbb");
  EXPECT_EQ(PLT_fn_lRenameFile((szFolder + "/none").c_str(), szC.c_str()), PLT_C_lFileMissing);
  EXPECT_EQ(PLT_fn_lRenameFile(szA.c_str(), szC.c_str()), PLT_C_lFileOk);
  EXPECT_EQ(fn_szRead(szA), "<missing>");
  EXPECT_EQ(fn_szRead(szC), "aaa");
  EXPECT_TRUE(PLT_fn_bCopyFile(szC.c_str(), szB.c_str()));
  EXPECT_EQ(fn_szRead(szB), "aaa");
  EXPECT_FALSE(PLT_fn_bCopyFile(szA.c_str(), szB.c_str()));
  EXPECT_EQ(fn_szRead(szB), "aaa");
}

// A replaced file's bytes and its new name reach the disk before the close returns; a
// working file is replaced by the same rename but nothing waits for the disk. Either way a
// reader by name sees the old bytes until the close and the new ones after it, and the copy
// leaves no file behind.
TEST(PlatFile, OnlyKeptFilesAreSynchronisedAndEveryReplacementIsWhole) {
  struct stCase {
    const char *szName;
    int32_t lMode;
    bool bWrite;
    uint64_t ullSyncs; // the file and its folder
  };
  const stCase a_stCases[] = {
      {"created", PLT_C_lFileCreate, true, 2},
      {"updated", PLT_C_lFileUpdate, true, 2},
      {"created, never written", PLT_C_lFileCreate, false, 2},
      {"opened for update, never written", PLT_C_lFileUpdate, false, 0},
      {"read", PLT_C_lFileRead, false, 0},
      {"working file created", PLT_C_lFileCreate | PLT_C_lFileScratch, true, 0},
      {"working file updated", PLT_C_lFileUpdate | PLT_C_lFileScratch, true, 0},
      {"working file created, never written", PLT_C_lFileCreate | PLT_C_lFileScratch, false, 0},
  };
  const std::string szFolder = TST_fn_szFreshFolder("platfile");
  const std::string szPath = szFolder + "/seg.seq";
  const std::string szOld(70000, 'o');
  for (const stCase &st : a_stCases) {
    SCOPED_TRACE(st.szName);
    fn_vWrite(szPath, szOld);
    const uint64_t ullBefore = PLT_fn_ullFileSyncs();
    int32_t lStatus = -1;
    PLT_stFile *p_st = PLT_fn_p_stOpenFile(szPath.c_str(), st.lMode, &lStatus);
    ASSERT_NE(p_st, nullptr);
    EXPECT_EQ(lStatus, PLT_C_lFileOk);
    const int32_t lKind = st.lMode & ~PLT_C_lFileScratch;
    std::string szNew = lKind == PLT_C_lFileCreate ? "" : szOld;
    if (st.bWrite) {
      // An update from byte 5 on, a created file from the start, in pieces; read back by
      // name half way: the old bytes, whole.
      const size_t ulAt = lKind == PLT_C_lFileUpdate ? 5 : 0;
      ASSERT_TRUE(PLT_fn_bSeekFile(p_st, static_cast<int64_t>(ulAt)));
      for (size_t i = 0; i < 20; ++i) {
        const std::string szPiece(5000, static_cast<char>('a' + i));
        ASSERT_EQ(PLT_fn_llWriteFile(p_st, szPiece.data(), 5000), 5000);
        const size_t ulOffset = ulAt + 5000 * i;
        if (szNew.size() < ulOffset + 5000) szNew.resize(ulOffset + 5000);
        szNew.replace(ulOffset, 5000, szPiece);
        if (i == 10) { EXPECT_TRUE(fn_bHolds(szPath, szOld)); }
      }
    }
    EXPECT_TRUE(fn_bHolds(szPath, szOld));
    EXPECT_TRUE(PLT_fn_bCloseFile(p_st));
    EXPECT_EQ(PLT_fn_ullFileSyncs() - ullBefore, st.ullSyncs);
    EXPECT_TRUE(fn_bHolds(szPath, szNew));
    size_t ulEntries = 0;
    for (const auto &xEntry : std::filesystem::directory_iterator(szFolder)) ulEntries += xEntry.is_regular_file();
    EXPECT_EQ(ulEntries, 1u);
  }
  // A copy replaces its destination through a file of its own, synchronised like a kept file.
  const uint64_t ullBefore = PLT_fn_ullFileSyncs();
  fn_vWrite(szFolder + "/other.seq", "copied");
  EXPECT_TRUE(PLT_fn_bCopyFile((szFolder + "/other.seq").c_str(), szPath.c_str()));
  EXPECT_EQ(PLT_fn_ullFileSyncs() - ullBefore, 2u);
  EXPECT_EQ(fn_szRead(szPath), "copied");
}

// A reader that opens the file by name again and again while it is replaced, kept or
// working file, created or updated, finds it every time and sees one whole version of it.
TEST(PlatFile, AReaderByNameSeesOneWholeVersionWhileTheFileIsReplaced) {
  const std::string szFolder = TST_fn_szFreshFolder("platfile");
  const std::string szPath = szFolder + "/ring.seq";
  constexpr size_t C_ulSize = 40 * 4096;
  for (const int32_t lMode :
       {PLT_C_lFileCreate, PLT_C_lFileCreate | PLT_C_lFileScratch, PLT_C_lFileUpdate | PLT_C_lFileScratch}) {
    SCOPED_TRACE(lMode);
    fn_vWrite(szPath, std::string(C_ulSize, 'A'));
    std::atomic<bool> bDone{false};
    std::atomic<int> iReads{0}, iBad{0};
    std::thread xReader([&] {
      for (bool bLast = false; !bLast;) {
        bLast = bDone.load();
        const std::string sz = fn_szRead(szPath);
        if (sz.size() != C_ulSize || sz.find_first_not_of(sz[0]) != std::string::npos) ++iBad;
        ++iReads;
      }
    });
    for (int v = 1; v <= 20; ++v) {
      PLT_stFile *p_st = PLT_fn_p_stOpenFile(szPath.c_str(), lMode, nullptr);
      ASSERT_NE(p_st, nullptr);
      const std::string szPiece(4096, static_cast<char>('A' + v));
      for (int i = 0; i < 40; ++i) ASSERT_EQ(PLT_fn_llWriteFile(p_st, szPiece.data(), 4096), 4096);
      ASSERT_TRUE(PLT_fn_bCloseFile(p_st));
    }
    bDone = true;
    xReader.join();
    EXPECT_EQ(iBad.load(), 0);
    EXPECT_GE(iReads.load(), 1);
    EXPECT_TRUE(fn_bHolds(szPath, std::string(C_ulSize, 'A' + 20)));
  }
}

// A working file takes the place of whatever stood under its name at its close: nothing, a
// file (removed), a link (replaced itself, the file it points to untouched); a folder stays
// and the close fails. The copy never stays behind.
TEST(PlatFile, AWorkingFileReplacesWhatStoodUnderItsName) {
  struct stCase {
    const char *szName;
    const char *szBefore; // "none", "file", "link" or "folder"
    bool bClosed;
    const char *szAfter; // what reading the name gives after the close
  };
  const stCase a_stCases[] = {
      {"nothing there", "none", true, "new bytes"},
      {"a file there", "file", true, "new bytes"},
      {"a link to a file there", "link", true, "new bytes"},
      {"a folder there", "folder", false, ""}, // a folder reads as nothing
  };
  for (const stCase &st : a_stCases) {
    for (const int32_t lMode : {PLT_C_lFileCreate | PLT_C_lFileScratch, PLT_C_lFileUpdate | PLT_C_lFileScratch}) {
      SCOPED_TRACE(std::string(st.szName) +
                   (lMode == (PLT_C_lFileCreate | PLT_C_lFileScratch) ? ", created" : ", updated"));
      const std::string szFolder = TST_fn_szFreshFolder("platfile");
      const std::string szPath = szFolder + "/ring.seq";
      const std::string szTarget = szFolder + "/target.seq";
      const std::string szBefore = st.szBefore;
      // An update needs a file to start from: it is opened first and the name changed after.
      fn_vWrite(szPath, "old bytes");
      PLT_stFile *p_st = PLT_fn_p_stOpenFile(szPath.c_str(), lMode, nullptr);
      ASSERT_NE(p_st, nullptr);
      ASSERT_TRUE(PLT_fn_bSeekFile(p_st, 0));
      ASSERT_EQ(PLT_fn_llWriteFile(p_st, "new bytes", 9), 9);
      std::filesystem::remove(szPath);
      if (szBefore == "file") fn_vWrite(szPath, "what stood there");
      if (szBefore == "link") {
        fn_vWrite(szTarget, "pointed to");
        std::filesystem::create_symlink(szTarget, szPath);
      }
      if (szBefore == "folder") std::filesystem::create_directory(szPath);
      EXPECT_EQ(PLT_fn_bCloseFile(p_st), st.bClosed);
      EXPECT_EQ(fn_szRead(szPath), st.szAfter);
      EXPECT_EQ(std::filesystem::is_symlink(szPath), false);
      EXPECT_EQ(std::filesystem::is_directory(szPath), szBefore == "folder");
      size_t ulEntries = 0;
      for (const auto &xEntry : std::filesystem::directory_iterator(szFolder)) {
        ++ulEntries;
        EXPECT_EQ(xEntry.path().string().find(".tmp"), std::string::npos) << xEntry.path();
      }
      EXPECT_EQ(ulEntries, szBefore == "link" ? 2u : 1u);
      if (szBefore == "link") { EXPECT_EQ(fn_szRead(szTarget), "pointed to"); }
    }
  }
}
