/*
 * Fills one red rectangle and checks that its left edge is included and its right edge is not.
 */
#include "board_fixture.h"
using namespace brdtest;
TEST_F(BoardTest, Smoke) {
  fn_vRect(10, 10, 20, 20, fn_stV(0, 0, 255, 0, 0));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 10, 10), fn_uw565(255, 0, 0));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 19, 19), fn_uw565(255, 0, 0));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 20, 19), 0);
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 9, 10), 0);
}
