#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

std::string TST_fn_szTestFolder(const char *szPrefix) {
  const ::testing::TestInfo *p_stInfo = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string szLeaf = std::string(szPrefix) + p_stInfo->test_suite_name() + "_" + p_stInfo->name();
  for (char &c : szLeaf)
    if (c == '/') c = '_';
  return ::testing::TempDir() + szLeaf;
}
