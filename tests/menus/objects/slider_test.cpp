// The knob of a SLIDER read and set as a position and as a value.
#include <gtest/gtest.h>

#include "menus/menu_kinds.h"

namespace {

// Checks the conversion between a slider's knob coordinates, its position from 0 to 1 and a value
// in a range, without a page or a script. Each test starts from this slider, whose track runs from
// 10 to 110 in x and from 20 to 220 in y, and changes what it needs. The kind is set because the
// functions treat any other kind as having no knob.
stMenuSliderObject fn_stSlider(bool bVertical) {
  stMenuSliderObject st{};
  st.eKind = eMenuKindSlider;
  st.bVertical = bVertical ? 1 : 0;
  st.fTrackStartX = 10.0f;
  st.fTrackEndX = 110.0f;
  st.fTrackStartY = 20.0f;
  st.fTrackEndY = 220.0f;
  st.fKnobX = 10.0f;
  st.fKnobY = 20.0f;
  return st;
}

TEST(SliderTest, HorizontalKnobReadsAsPositionAndValue) {
  stMenuSliderObject st = fn_stSlider(false);
  st.fKnobX = 60.0f;
  // (60 - 10) / (110 - 10) = 0.5, and half of the range 0 to 127 is 63.5.
  EXPECT_FLOAT_EQ(Menu_fn_fGetSliderPosition(&st), 0.5f);
  EXPECT_FLOAT_EQ(Menu_fn_fGetSliderValue(&st, 0.0f, 127.0f), 63.5f);
}

TEST(SliderTest, VerticalKnobIsZeroAtTheBottomAndOneAtTheTop) {
  stMenuSliderObject st = fn_stSlider(true);
  st.fKnobY = 220.0f;
  EXPECT_FLOAT_EQ(Menu_fn_fGetSliderPosition(&st), 0.0f);
  st.fKnobY = 20.0f;
  EXPECT_FLOAT_EQ(Menu_fn_fGetSliderPosition(&st), 1.0f);
  Menu_fn_vSetSliderPosition(&st, 0.25f);
  // Upwards is towards smaller y: 220 - 0.25 * 200 = 170.
  EXPECT_FLOAT_EQ(st.fKnobY, 170.0f);
  EXPECT_FLOAT_EQ(st.fKnobX, 10.0f);
}

TEST(SliderTest, SettingValuesLimitsThePosition) {
  struct stCase {
    bool bVertical;
    float fValue, fMin, fMax;
    float fKnobX, fKnobY, fPosition;
  };
  // Values outside the range stop at the track's ends. The range 5 to 5 has no width and gives
  // position 0 instead of a division by zero.
  const stCase a_st[] = {
      {false, 200.0f, 0.0f, 127.0f, 110.0f, 20.0f, 1.0f}, {false, -5.0f, 0.0f, 127.0f, 10.0f, 20.0f, 0.0f},
      {false, 9.0f, 5.0f, 5.0f, 10.0f, 20.0f, 0.0f},      {false, 63.5f, 0.0f, 127.0f, 60.0f, 20.0f, 0.5f},
      {true, 200.0f, 0.0f, 127.0f, 10.0f, 20.0f, 1.0f},   {true, -5.0f, 0.0f, 127.0f, 10.0f, 220.0f, 0.0f},
  };
  for (const stCase &c : a_st) {
    stMenuSliderObject st = fn_stSlider(c.bVertical);
    // 77 is an expected result on neither axis, so the checks show that both coordinates are
    // written: the one across the track goes back to the track's start.
    st.fKnobX = 77.0f;
    st.fKnobY = 77.0f;
    Menu_fn_vSetSliderValue(&st, c.fValue, c.fMin, c.fMax);
    EXPECT_FLOAT_EQ(st.fKnobX, c.fKnobX) << c.fValue;
    EXPECT_FLOAT_EQ(st.fKnobY, c.fKnobY) << c.fValue;
    EXPECT_FLOAT_EQ(Menu_fn_fGetSliderPosition(&st), c.fPosition) << c.fValue;
  }
}

TEST(SliderTest, ZeroLengthTrackReadsZero) {
  stMenuSliderObject st = fn_stSlider(false);
  st.fTrackEndX = st.fTrackStartX;
  st.fKnobX = 50.0f;
  EXPECT_EQ(Menu_fn_fGetSliderPosition(&st), 0.0f);
  stMenuSliderObject stV = fn_stSlider(true);
  // Negative zero at both ends still makes a track of length zero.
  stV.fTrackEndY = stV.fTrackStartY = -0.0f;
  stV.fKnobY = 3.0f;
  EXPECT_EQ(Menu_fn_fGetSliderPosition(&stV), 0.0f);
}

TEST(SliderTest, AnotherKindIsUnchangedAndReadsZero) {
  stMenuSliderObject st = fn_stSlider(false);
  st.eKind = eMenuKindGo;
  st.fKnobX = 60.0f;
  const stMenuSliderObject stBefore = st;
  EXPECT_EQ(Menu_fn_fGetSliderPosition(&st), 0.0f);
  // Position 0 maps to the lower end of the range, here 3.
  EXPECT_EQ(Menu_fn_fGetSliderValue(&st, 3.0f, 9.0f), 3.0f);
  Menu_fn_vSetSliderPosition(&st, 0.7f);
  Menu_fn_vSetSliderValue(&st, 5.0f, 0.0f, 10.0f);
  EXPECT_EQ(st.fKnobX, stBefore.fKnobX);
  EXPECT_EQ(st.fKnobY, stBefore.fKnobY);
  EXPECT_EQ(Menu_fn_fGetSliderPosition(nullptr), 0.0f);
}

} // namespace
