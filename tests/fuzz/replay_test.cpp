// Replays the fuzz targets' seeds and every input that ever failed (fuzz/regressions/
// <target>/) without the fuzzing engine: each input either reads through or ends in the
// fatal file error naming the file; no sanitizer report, no other end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_harness.h"

namespace {

struct stCase {
  std::string szName;
  tdaFzBytes a_uc;
};

std::vector<stCase> fn_a_stCases(const FZ_stTarget &stTarget) {
  std::vector<stCase> a_st;
  std::vector<tdaFzBytes> a_aSeeds;
  stTarget.p_fnSeeds(&a_aSeeds);
  for (size_t i = 0; i < a_aSeeds.size(); ++i) a_st.push_back({"seed-" + std::to_string(i), a_aSeeds[i]});
  const std::filesystem::path xFolder = std::filesystem::path(ZARN_SOURCE_DIR) / "fuzz/regressions" / stTarget.szName;
  std::error_code xError;
  std::vector<std::filesystem::path> a_xFiles;
  for (const auto &xEntry : std::filesystem::directory_iterator(xFolder, xError))
    if (xEntry.is_regular_file()) a_xFiles.push_back(xEntry.path());
  std::sort(a_xFiles.begin(), a_xFiles.end());
  for (const auto &xPath : a_xFiles) a_st.push_back({xPath.filename().string(), FZ_fn_aReadBytes(xPath.string())});
  return a_st;
}

bool fn_bReadOrFileError(int iStatus) {
  return ::testing::ExitedWithCode(0)(iStatus) || ::testing::ExitedWithCode(1)(iStatus);
}

class FuzzReplay : public ::testing::TestWithParam<const FZ_stTarget *> {
protected:
  // The board's drawing threads do not survive a fork: every case re-runs the program.
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(FuzzReplay, EveryInputReadsOrNamesItsFile) {
  const FZ_stTarget *p_stTarget = GetParam();
  FZ_fn_vSetUp();
  const std::vector<stCase> a_stCases = fn_a_stCases(*p_stTarget);
  ASSERT_FALSE(a_stCases.empty());
  const std::string szExpected = std::string("(read through|") + p_stTarget->szFile + ")";
  for (const stCase &st : a_stCases) {
    SCOPED_TRACE(st.szName);
    EXPECT_EXIT(
        {
          FZ_fn_bRunInput(p_stTarget, st.a_uc.data(), st.a_uc.size());
          std::fprintf(stderr, "read through\n");
          std::exit(0);
        },
        fn_bReadOrFileError, szExpected);
  }
}

std::vector<const FZ_stTarget *> fn_a_p_stTargets() {
  std::vector<const FZ_stTarget *> a_p;
  for (size_t i = 0; i < FZ_g_ulNbTargets; ++i) a_p.push_back(&FZ_g_a_stTargets[i]);
  return a_p;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(fn_a_p_stTargets()),
                         [](const ::testing::TestParamInfo<const FZ_stTarget *> &stInfo) {
                           return std::string(stInfo.param->szName);
                         });

// The seeds themselves are good files: each reads through.
TEST_P(FuzzReplay, SeedsReadThrough) {
  const FZ_stTarget *p_stTarget = GetParam();
  FZ_fn_vSetUp();
  std::vector<tdaFzBytes> a_aSeeds;
  p_stTarget->p_fnSeeds(&a_aSeeds);
  ASSERT_FALSE(a_aSeeds.empty());
  for (size_t i = 0; i < a_aSeeds.size(); ++i) {
    SCOPED_TRACE("seed-" + std::to_string(i));
    EXPECT_EXIT(
        {
          FZ_fn_bRunInput(p_stTarget, a_aSeeds[i].data(), a_aSeeds[i].size());
          std::fprintf(stderr, "read through\n");
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "read through");
  }
}

} // namespace
