// The board's drawing threads do not survive a fork: every death test of this program
// re-runs it instead of forking a copy that holds them.
#include <gtest/gtest.h>

namespace {
class ThreadsafeDeathTests : public ::testing::Environment {
public:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
::testing::Environment *const s_p_stEnvironment = ::testing::AddGlobalTestEnvironment(new ThreadsafeDeathTests);
} // namespace
