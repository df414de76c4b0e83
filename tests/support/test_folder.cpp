/*
 * Names folders after the running test and enters each path in one process-wide set, guarded by a
 * mutex. The set's owner deletes the paths in its destructor at program exit. A path is entered
 * when it is named, whether or not anything is created there.
 */
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include <unistd.h>

namespace {

// Removes the folders handed out, at the end of the program, unless a test failed: then
// they stay for a look (a frame comparison writes its actual frame there).
struct stFolderSweeper {
  std::mutex xLock;
  std::set<std::string> a_szFolders;
  ~stFolderSweeper() {
    if (::testing::UnitTest::GetInstance()->Failed()) return;
    std::error_code xError;
    for (const std::string &sz : a_szFolders) std::filesystem::remove_all(sz, xError);
  }
};

stFolderSweeper &fn_stSweeper() {
  static stFolderSweeper s_stSweeper;
  return s_stSweeper;
}

} // namespace

std::string TST_fn_szTestFolder(const char *szPrefix) {
  const ::testing::TestInfo *p_stInfo = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string szLeaf = std::string(szPrefix) + p_stInfo->test_suite_name() + "_" + p_stInfo->name() + "_" +
                       std::to_string(static_cast<long>(getpid()));
  // Prefix "t_", suite "Maps/Load", test "Reads/0" and process 412 give "t_Maps_Load_Reads_0_412".
  for (char &c : szLeaf)
    if (c == '/') c = '_';
  const std::string szFolder = ::testing::TempDir() + szLeaf;
  TST_fn_vRemoveAtExit(szFolder);
  return szFolder;
}

std::string TST_fn_szFreshFolder(const char *szPrefix) {
  const std::string szFolder = TST_fn_szTestFolder(szPrefix);
  std::error_code xError;
  // A second call in the same test gets the same path, so it wipes what the first one left.
  std::filesystem::remove_all(szFolder, xError);
  std::filesystem::create_directories(szFolder);
  return szFolder;
}

std::string TST_fn_szShortFolder() {
  std::string szTemplate = ::testing::TempDir() + "sXXXXXX";
  // mkdtemp writes the chosen name over the X's in place. On failure the shared directory is
  // returned unregistered, so the sweep does not delete it.
  if (mkdtemp(szTemplate.data()) == nullptr) return ::testing::TempDir();
  TST_fn_vRemoveAtExit(szTemplate);
  return szTemplate;
}

void TST_fn_vRemoveAtExit(const std::string &szPath) {
  stFolderSweeper &stS = fn_stSweeper();
  std::lock_guard<std::mutex> xG(stS.xLock);
  stS.a_szFolders.insert(szPath);
}
