/*
 * Checks that the program's main function returns 0 without arguments.
 */
#include <gtest/gtest.h>
#include "core/shell.h"

TEST(Skeleton, Builds) { EXPECT_EQ(fn_iVelmoMain(0, nullptr), 0); }
