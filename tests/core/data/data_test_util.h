// Shared by the data tests: a temporary installation folder per test.
#pragma once
#include <gtest/gtest.h>

#include "tests/support/test_folder.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/dict.h"
#include "core/error.h"
#include "core/settings.h"
#include "tools/writers/settings_writer.h"

inline std::string fn_szMakeTempDir(const char *szTag) {
  std::random_device xRandom;
  std::filesystem::path xDir =
      std::filesystem::temp_directory_path() /
      (std::string("zarn_") + szTag + "_" + std::to_string(xRandom()) + std::to_string(xRandom()));
  std::filesystem::create_directories(xDir);
  return xDir.string();
}

inline std::vector<uint8_t> fn_aReadFile(const std::string &szPath) {
  std::ifstream xIn(szPath, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
}

inline void fn_vWriteFile(const std::string &szPath, const std::vector<uint8_t> &a_ucBytes) {
  std::filesystem::create_directories(std::filesystem::path(szPath).parent_path());
  std::ofstream xOut(szPath, std::ios::binary | std::ios::trunc);
  xOut.write(reinterpret_cast<const char *>(a_ucBytes.data()), static_cast<std::streamsize>(a_ucBytes.size()));
}

// Each test gets an installation folder of its own; no CD, English.
class DataTest : public ::testing::Test {
protected:
  std::string m_szDir;
  std::string m_szInstall;

  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    m_szDir = fn_szMakeTempDir("data");
    // Death tests end without TearDown: the folder goes at the end of the program too.
    TST_fn_vRemoveAtExit(m_szDir);
    m_szInstall = m_szDir + "/install";
    ASSERT_TRUE(WRT_fn_bPrepareInstallation(m_szInstall));
    std::strcpy(g_szLanguage, "English");
    std::strcpy(g_szCdRoot, "NULL");
    g_bCdFound = 0;
    unsetenv("ZARN_CD_DIR");
    fn_vForgetDictionaries();
  }
  void TearDown() override {
    fn_vForgetDictionaries();
    std::error_code xError;
    std::filesystem::remove_all(m_szDir, xError);
  }
  // Error boxes show "KEY DETAIL: arguments" without the dictionary.
  static void fn_vForgetDictionaries() {
    std::memset(&DIC_ERR, 0, sizeof DIC_ERR);
    std::memset(&DIC_GAM, 0, sizeof DIC_GAM);
    std::memset(&DIC_MNU, 0, sizeof DIC_MNU);
    g_p_fnErrorTextLookup.store(nullptr);
  }
  std::string fn_szPath(const std::string &szName, int32_t lKind) const {
    return WRT_fn_szDataPath(m_szInstall, szName, lKind, g_szLanguage);
  }
};
