// Sound tests work in their own folder: every raise writes a report file into the
// current folder, and the drivers are installed into a soft directory there.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/plat_path.h"
#include "tests/support/test_folder.h"

extern "C" void SND_fn_vDesInitErrorSnd();

class SndFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Reports of an earlier test's run never go on in this one's folder.
    SND_fn_vDesInitErrorSnd();
    m_szOld = std::filesystem::current_path();
    m_szFolder = TST_fn_szTestFolder("snd_");
    std::filesystem::remove_all(m_szFolder);
    std::filesystem::create_directories(m_szFolder);
    std::filesystem::current_path(m_szFolder);
  }
  void TearDown() override { std::filesystem::current_path(m_szOld); }
  static void fn_vWriteText(const std::string &szPath, const std::string &szText) {
    std::filesystem::create_directories(std::filesystem::path(szPath).parent_path().empty()
                                            ? std::filesystem::path(".")
                                            : std::filesystem::path(szPath).parent_path());
    FILE *p_xFile = std::fopen(szPath.c_str(), "wb");
    ASSERT_NE(p_xFile, nullptr);
    std::fwrite(szText.data(), 1, szText.size(), p_xFile);
    std::fclose(p_xFile);
  }
  static long fn_lCountReports() {
    long lCount = 0;
    for (const auto &stEntry : std::filesystem::directory_iterator("."))
      lCount += stEntry.path().filename().string().rfind("SNDdbg", 0) == 0;
    return lCount;
  }
  std::filesystem::path m_szOld;
  std::string m_szFolder;
};
