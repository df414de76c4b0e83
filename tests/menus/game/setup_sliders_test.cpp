// The set-up pages' slider items and their value texts.
#include "tests/menus/game/setup_menu_fixture.h"

namespace {

using SetupSliders = SetupMenuTest;
using tdpfn = void (*)(stMenuObject *);

// Each Set keeps its gear strictly between its neighbours, so a drag past one of them stops one
// short of it. Gear 4 lies between 20 and 30: dragged to 35 it is stored as 29, dragged to 10 as
// 21. Landing on a neighbour counts as passing it, so 30 also gives 29. Gear 1 is held only by
// gear 2 and gear 6 only by gear 5, which lets them reach the slider's ends, 5 and 60.
TEST_F(SetupSliders, GearsStayStrictlyIncreasing) {
  const int32_t a_lGears[6] = {10, 15, 20, 25, 30, 40};
  struct {
    int32_t lGear;
    // Ratios are stored as whole numbers: a drag to 24.5 ends as 24.
    float fDragTo;
    int32_t lStored;
  } a_stCases[] = {{4, 35, 29}, {4, 10, 21}, {4, 24.5f, 24}, {1, 60, 14}, {6, 5, 31},
                   {6, 60, 60}, {1, 5, 5},   {4, 30, 29},    {4, 20, 21}, {2, 10, 11}};
  tdpfn a_p_fnSet[6] = {SetGearBoxRatio1, SetGearBoxRatio2, SetGearBoxRatio3,
                        SetGearBoxRatio4, SetGearBoxRatio5, SetGearBoxRatio6};
  tdpfn a_p_fnText[6] = {GetValueGear1, GetValueGear2, GetValueGear3, GetValueGear4, GetValueGear5, GetValueGear6};
  g_lEditedSetup = 1;
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(testing::Message() << "gear " << c.lGear << " to " << c.fDragTo);
    // Gear n lies in field 18 + n. All six are written again for each case, because a ratio stored
    // by one case would shift the limits of the next.
    for (int32_t i = 0; i < 6; ++i) fn_lField(0, 1, 19 + i) = a_lGears[i];
    stMenuStaticValueObject *p_stText = fn_p_stValue(0, a_p_fnText[c.lGear - 1]);
    // The text has to be shown once before the Set, which refreshes the texts it knows from their
    // Get.
    a_p_fnText[c.lGear - 1](p_stText);
    stMenuSliderObject *p_stSlider = fn_p_stSlider();
    fn_vMoveKnob(p_stSlider, c.fDragTo, 5, 60);
    a_p_fnSet[c.lGear - 1](p_stSlider);
    EXPECT_EQ(fn_lField(0, 1, 18 + c.lGear), c.lStored);
    // The text and the knob show the stored value.
    EXPECT_EQ(std::string(p_stText->szText), (c.lStored < 10 ? " " : "") + std::to_string(c.lStored));
    // The knob still stood where it was dragged, for example at 35, until the Set pulled it back
    // to 29.
    EXPECT_FLOAT_EQ(Menu_fn_fGetSliderValue(p_stSlider, 5, 60), static_cast<float>(c.lStored));
    for (int32_t i = 0; i < 6; ++i)
      if (i != c.lGear - 1) { EXPECT_EQ(fn_lField(0, 1, 19 + i), a_lGears[i]); }
  }
}

// A symmetric slider pair: the moved wheel's value, and the other wheel's knob and text.
TEST_F(SetupSliders, SymmetryMovesThePartnersKnobAndText) {
  for (int32_t bSymmetry : {1, 0}) {
    SCOPED_TRACE(bSymmetry);
    // Each pass makes new objects, so those remembered from the pass before must be dropped first.
    Menu_fn_vForgetRememberedObjects();
    // Fields 7 to 10 are front right, rear right, front left and rear left, so a right wheel's
    // partner lies two fields further on.
    for (int32_t f = 7; f <= 10; ++f) fn_lField(0, 0, f) = 1500;
    g_bSetupSymmetry = static_cast<uint8_t>(bSymmetry);
    stMenuSliderObject *p_stFR = fn_p_stSlider(), *p_stFL = fn_p_stSlider(), *p_stRL = fn_p_stSlider();
    stMenuStaticValueObject *p_stFRText = fn_p_stValue(1, GetValueDamperBumpFrontRight);
    stMenuStaticValueObject *p_stFLText = fn_p_stValue(1, GetValueDamperBumpFrontLeft);
    // These Gets must run before the Set: they place each knob from its field and register the
    // objects that the Set moves later.
    GetDamperBumpFrontRight(p_stFR);
    GetDamperBumpFrontLeft(p_stFL);
    GetDamperBumpRearLeft(p_stRL);
    GetValueDamperBumpFrontRight(p_stFRText);
    GetValueDamperBumpFrontLeft(p_stFLText);
    // The text is a percentage of the maximum, not the knob's place in its range: 1500 of 3000 is
    // 50.0, although the knob stands only a quarter of the way from 1000 to 3000.
    EXPECT_STREQ(p_stFLText->szText, "50.0");
    fn_vMoveKnob(p_stFR, 3000, 1000, 3000);
    SetDamperBumpFrontRight(p_stFR);
    EXPECT_EQ(fn_lField(0, 0, 7), 3000);
    EXPECT_STREQ(p_stFRText->szText, "100.0");
    // Without symmetry the left wheel keeps its field, and its text and knob must stay as they
    // were too.
    EXPECT_EQ(fn_lField(0, 0, 9), bSymmetry ? 3000 : 1500);
    EXPECT_STREQ(p_stFLText->szText, bSymmetry ? "100.0" : "50.0");
    EXPECT_FLOAT_EQ(Menu_fn_fGetSliderValue(p_stFL, 1000, 3000), bSymmetry ? 3000.0f : 1500.0f);
    // The rear wheels are untouched.
    EXPECT_EQ(fn_lField(0, 0, 8), 1500);
    EXPECT_EQ(fn_lField(0, 0, 10), 1500);
    EXPECT_FLOAT_EQ(Menu_fn_fGetSliderValue(p_stRL, 1000, 3000), 1500.0f);
  }
}

TEST_F(SetupSliders, SymmetricPairs) {
  struct {
    tdpfn p_fnSet;
    // The partner is the same axle's other wheel. It is -1 for a setting with one value per axle,
    // which matches no field in the loop below.
    int32_t lField, lPartner;
    float fMin, fMax;
  } a_stCases[] = {
      {SetDamperSteepnessFrontRight, 1, 3, 40000, 100000},
      {SetDamperSteepnessFrontLeft, 3, 1, 40000, 100000},
      {SetDamperSteepnessRearRight, 2, 4, 40000, 100000},
      {SetDamperSteepnessRearLeft, 4, 2, 40000, 100000},
      {SetDamperBumpRearRight, 8, 10, 1000, 3000},
      {SetDamperBumpRearLeft, 10, 8, 1000, 3000},
      {SetDamperReboundFrontRight, 11, 13, 1000, 4000},
      {SetDamperReboundFrontLeft, 13, 11, 1000, 4000},
      {SetDamperReboundRearRight, 12, 14, 1000, 4000},
      {SetDamperReboundRearLeft, 14, 12, 1000, 4000},
      {SetStopLengthFrontRight, 33, 35, 0, 2621},
      {SetStopLengthFrontLeft, 35, 33, 0, 2621},
      {SetStopLengthRearRight, 34, 36, 0, 2621},
      {SetStopLengthRearLeft, 36, 34, 0, 2621},
      {SetRollSteepnessFront, 5, -1, 0, 5000},
      {SetRollSteepnessRear, 6, -1, 0, 1500},
      {SetCaseHeightFront, 31, -1, 3277, 9830},
      {SetCaseHeightRear, 32, -1, 3277, 9830},
  };
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.lField);
    // With each field holding its own index, a write to a wrong field shows up as a value that
    // differs from its index.
    fn_vNumberFields();
    stMenuSliderObject *p_st = fn_p_stSlider();
    fn_vMoveKnob(p_st, c.fMax, c.fMin, c.fMax);
    c.p_fnSet(p_st);
    const int32_t lMax = static_cast<int32_t>(c.fMax);
    for (int32_t f = 0; f < C_lNbCarSetupFields; ++f)
      EXPECT_EQ(fn_lField(0, 0, f), f == c.lField || f == c.lPartner ? lMax : f) << f;
    // Another kind of object sets nothing.
    fn_vNumberFields();
    // The Set must check the kind of object before it reads a knob, so a value object leaves the
    // field at its index.
    c.p_fnSet(fn_p_stValue());
    EXPECT_EQ(fn_lField(0, 0, c.lField), c.lField);
  }
}

TEST_F(SetupSliders, ValueTexts) {
  struct {
    tdpfn p_fnText;
    int32_t lField, lValue, lPrecision;
    // The number kept in the object can differ from the text: the brake cases keep the raw 16.16
    // number, 60.5 times 65536, while the text reads 60.5.
    float fValue;
    const char *szText;
  } a_stCases[] = {
      {GetValueSteepnessRearLeft, 4, 75000, 1, 75.0f, "75.0"},
      {GetValueRollSteepnessFront, 5, 2499, 2, 49.0f, "49.00"},
      {GetValueRollSteepnessRear, 6, 1500, 0, 100.0f, "100"},
      {GetValueDamperBumpFrontLeft, 9, 1000, 1, 33.333332f, "33.3"},
      {GetValueDamperReboundRearRight, 12, 2000, 0, 50.0f, "50"},
      {GetValueGear3, 21, 7, 5, 7.0f, " 7"},
      {GetValueBrakingDistribution, 26, 60 * 65536 + 32768, 1, 60 * 65536 + 32768, "60.5"},
      {GetValue100BrakingDistribution, 26, 60 * 65536 + 32768, 1, 39 * 65536 + 32768, "39.5"},
      {GetValueCaseHeightFront, 31, 6553, 0, 99.0f, "99"},
      {GetValueCaseHeightRear, 32, 9830, 1, 149.0f, "149.0"},
      {GetValueStopLengthFrontRight, 33, 1311, 2, 20.004272f, "20.00"},
      {GetValueEngineSpeed, 30, 16480 * 65536 + 65535, 0, 16480.0f, "16480"},
  };
  // Some values lose their fraction before the precision applies: 2499 of 5000 is 49.98 percent
  // but reads 49.00, and case height 6553 * 1000 / 65536 = 99.99 reads 99. The bump value keeps
  // its fraction, 33.3, and so does the stop length, 20.004. A gear ignores the precision and is
  // padded to two characters, " 7".
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.szText);
    fn_lField(0, 0, c.lField) = c.lValue;
    stMenuStaticValueObject *p_st = fn_p_stValue(c.lPrecision);
    c.p_fnText(p_st);
    EXPECT_FLOAT_EQ(p_st->fValue, c.fValue);
    EXPECT_STREQ(p_st->szText, c.szText);
    // An object without a text buffer gets the value alone.
    stMenuStaticValueObject *p_stBare = fn_p_stValue(c.lPrecision);
    p_stBare->szText = nullptr;
    c.p_fnText(p_stBare);
    EXPECT_FLOAT_EQ(p_stBare->fValue, c.fValue);
  }
}

// One Set has to refresh both texts, since the rear share is derived from the same field as 100
// minus the front: 58 at the front leaves 42 at the rear.
TEST_F(SetupSliders, BrakeTextsShowFrontAndRearShares) {
  stMenuSliderObject *p_stSlider = fn_p_stSlider();
  stMenuStaticValueObject *p_stFront = fn_p_stValue(0, GetValueBrakingDistribution);
  stMenuStaticValueObject *p_stRear = fn_p_stValue(0, GetValue100BrakingDistribution);
  GetBrakingDistribution(p_stSlider);
  GetValueBrakingDistribution(p_stFront);
  GetValue100BrakingDistribution(p_stRear);
  for (float fFront : {0.0f, 25.0f, 58.0f, 100.0f}) {
    // The slider works in 16.16 percent, so its upper end is 100 * 65536 = 6553600.
    fn_vMoveKnob(p_stSlider, fFront * 65536, 0, 6553600);
    SetBrakingDistribution(p_stSlider);
    const int32_t lFront = std::atoi(p_stFront->szText), lRear = std::atoi(p_stRear->szText);
    EXPECT_EQ(lFront, static_cast<int32_t>(fFront));
    EXPECT_EQ(lRear, 100 - lFront);
  }
}

// Reliability stays at 0 up to 16500 and then grows by 0.07 per unit of speed: 17000 gives 500 *
// 0.07 = 35, and 17500 gives 70.
TEST_F(SetupSliders, EngineSpeedRefreshesReliability) {
  struct {
    float fRpm;
    float fReliability;
    const char *szSpeed;
  } a_stCases[] = {{16400, 0, "16400"}, {16500, 0, "16500"}, {17000, 35, "17000"}, {17500, 70, "17500"}};
  stMenuSliderObject *p_stSlider = fn_p_stSlider();
  stMenuStaticValueObject *p_stSpeed = fn_p_stValue(0, GetValueEngineSpeed);
  stMenuStaticValueObject *p_stReliability = fn_p_stValue(0, GetEngineReliability);
  stMenuStaticValueObject *p_stPower = fn_p_stValue(2, GetEnginePower);
  GetEngineSpeed(p_stSlider);
  GetValueEngineSpeed(p_stSpeed);
  GetEngineReliability(p_stReliability);
  GetEnginePower(p_stPower);
  EXPECT_STREQ(p_stPower->szText, "0.00");
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.szSpeed);
    fn_vMoveKnob(p_stSlider, c.fRpm * 65536, 15000 * 65536.0f, 17500 * 65536.0f);
    SetEngineSpeed(p_stSlider);
    // A float near 17000 * 65536 moves in steps of 128, about 0.002 after the division, so the
    // speed is compared with a tolerance.
    EXPECT_NEAR(fn_lField(0, 0, 30) / 65536.0, c.fRpm, 0.01);
    EXPECT_STREQ(p_stSpeed->szText, c.szSpeed);
    EXPECT_NEAR(p_stReliability->fValue, c.fReliability, 0.01);
  }
  EXPECT_STREQ(p_stPower->szText, "0.00");
  // The reliability Get acts on a value object only.
  stMenuSliderObject *p_stOther = fn_p_stSlider();
  // Neither call may replace the object remembered before. The Set at 16000 proves it: the first
  // reliability object still drops from 70 to 0.
  GetEngineReliability(p_stOther);
  GetEngineReliability(nullptr);
  fn_vMoveKnob(p_stSlider, 16000 * 65536.0f, 15000 * 65536.0f, 17500 * 65536.0f);
  SetEngineSpeed(p_stSlider);
  EXPECT_FLOAT_EQ(p_stReliability->fValue, 0);
}

TEST_F(SetupSliders, SliderGetShowsTheFieldAndRemembersSlidersOnly) {
  fn_lField(0, 0, 1) = 70000;
  stMenuSliderObject *p_stSlider = fn_p_stSlider();
  GetDamperSteepnessFrontRight(p_stSlider);
  EXPECT_FLOAT_EQ(Menu_fn_fGetSliderValue(p_stSlider, 40000, 100000), 70000);
  // A value object given to the slider's Get is not remembered: the partner's Set moves
  // the slider remembered before.
  GetDamperSteepnessFrontRight(fn_p_stValue());
  stMenuSliderObject *p_stFL = fn_p_stSlider();
  // This slider never went through a Get. A Set reads the knob of the object it is given, so only
  // the partner's slider has to be remembered.
  fn_vMoveKnob(p_stFL, 40000, 40000, 100000);
  SetDamperSteepnessFrontLeft(p_stFL);
  EXPECT_FLOAT_EQ(Menu_fn_fGetSliderValue(p_stSlider, 40000, 100000), 40000);
  // The second player's set-up is edited when he is shown.
  g_lCurrentPlayer = 1;
  fn_vMoveKnob(p_stFL, 100000, 40000, 100000);
  SetDamperSteepnessFrontLeft(p_stFL);
  EXPECT_EQ(fn_lField(1, 0, 3), 100000);
  // Player 0 keeps the 40000 stored by the earlier Set, so the second Set wrote to the current
  // player's set-up alone.
  EXPECT_EQ(fn_lField(0, 0, 3), 40000);
}

} // namespace
