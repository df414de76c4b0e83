// Random-access files: a change reaches the named file only when it is closed, through
// a copy renamed into place; renames never replace; copies replace whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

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
