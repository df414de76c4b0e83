// The set-up pages' stepped angle items with their pictures.
#include <cmath>

#include "tests/menus/game/setup_menu_fixture.h"

namespace {

using SetupSteps = SetupMenuTest;

// The tests need only the number of pictures, so the names are just p0, p1 and so on.
std::vector<std::string> fn_a_szPictures(int32_t n) {
  std::vector<std::string> a_sz;
  for (int32_t i = 0; i < n; ++i) a_sz.push_back("p" + std::to_string(i));
  return a_sz;
}

TEST_F(SetupSteps, PictureFactors) {
  // The body angles' factor lies just above 1 / (15 x 65536), the others' just below
  // 1 / (25 x 65536); each is the float nearest to its fraction.
  EXPECT_GT(static_cast<double>(C_fBodyAnglePictureFactor), 1.0 / (15.0 * 65536.0));
  EXPECT_NEAR(static_cast<double>(C_fBodyAnglePictureFactor), 1.0172526e-06, 1e-13);
  EXPECT_LT(static_cast<double>(C_fAnglePictureFactor), 1.0 / (25.0 * 65536.0));
  EXPECT_EQ(C_fAnglePictureFactor, 6.1035155e-07f);
  // The two neighbouring floats, one step up and one step down, must not lie closer to the
  // fraction than the cast result does.
  for (double dFraction : {1.0 / (15.0 * 65536.0), 1.0 / (25.0 * 65536.0)}) {
    const float f = static_cast<float>(dFraction);
    EXPECT_LE(std::abs(static_cast<double>(f) - dFraction),
              std::abs(static_cast<double>(std::nextafter(f, 1.0f)) - dFraction));
    EXPECT_LE(std::abs(static_cast<double>(f) - dFraction),
              std::abs(static_cast<double>(std::nextafter(f, 0.0f)) - dFraction));
  }
}

// The picture is the angle times its factor times the last picture's index, cut to a whole number
// and held within the pictures. The steering factor lies just below its fraction, so 10 degrees
// gives 9.99 and picture 9, and 25 degrees gives 24. The body factor lies just above, so -5
// degrees gives exactly picture 5. Body angles count downwards from 0, hence 3 degrees shows
// picture 0.
TEST_F(SetupSteps, PictureOfAnAngle) {
  struct {
    void (*p_fnPicture)(stMenuObject *);
    // An object with 0 instances has no last picture to stop at and must still end at 0.
    int32_t lField, lInstances;
    int32_t lAngle; // 16.16 degrees
    int32_t lPicture;
  } a_stCases[] = {
      {GetSteeringAngle, 25, 26, 0, 0},
      {GetSteeringAngle, 25, 26, 10 << 16, 9},
      {GetSteeringAngle, 25, 26, 25 << 16, 24},
      {GetAileronInclineFront, 28, 26, 5 << 16, 4},
      {GetAileronInclineRear, 29, 26, 40 << 16, 25},
      {GetAileronInclineRear, 29, 26, INT32_MIN, 0},
      {GetBodyAngleFrontRight, 15, 16, -5 << 16, 5},
      {GetBodyAngleFrontLeft, 17, 16, -15 << 16, 15},
      {GetBodyAngleRearRight, 16, 16, 0, 0},
      {GetBodyAngleRearLeft, 18, 16, 3 << 16, 0},
      {GetBodyAngleRearLeft, 18, 16, INT32_MIN, 15},
      {GetBodyAngleRearLeft, 18, 16, INT32_MAX, 0},
      {GetSteeringAngle, 25, 0, 10 << 16, 0},
  };
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(testing::Message() << c.lField << " " << c.lAngle);
    fn_lField(0, 0, c.lField) = c.lAngle;
    // The start picture 7 is the result of none of the cases, so an object left unchanged fails.
    stMenuInstanceObject *p_st = fn_p_stInstances(fn_a_szPictures(c.lInstances), 7);
    c.p_fnPicture(p_st);
    EXPECT_EQ(p_st->lCurrent, c.lPicture);
  }
  // Another kind of object is left alone.
  stMenuStaticValueObject *p_stValue = fn_p_stValue();
  GetSteeringAngle(p_stValue);
  GetBodyAngleFrontRight(nullptr);
  EXPECT_STREQ(p_stValue->szText, "unset");
}

TEST_F(SetupSteps, ValueTextAndValueSet) {
  // The value is cut toward zero: -5.46 becomes -5, where rounding down would give -6.
  fn_lField(0, 0, 16) = -(5 << 16) - 30000; // -5.46 degrees from the car data
  stMenuStaticValueObject *p_st = fn_p_stValue(1);
  GetBodyAngleRearRightValue(p_st);
  EXPECT_FLOAT_EQ(p_st->fValue, -5);
  EXPECT_STREQ(p_st->szText, "-5.0");
  EXPECT_FLOAT_EQ(p_st->fMin, -15);
  EXPECT_FLOAT_EQ(p_st->fMax, 0);
  // The same object is used again, so the Get must replace the range of the body angle, -15 to 0,
  // with that of the steering, 0 to 25.
  GetSteeringAngleValue(p_st);
  EXPECT_FLOAT_EQ(p_st->fMin, 0);
  EXPECT_FLOAT_EQ(p_st->fMax, 25);
  // Set keeps the fraction that Get cuts off when showing a value: 12.5 is stored as 819200.
  p_st->fValue = 12.5f;
  SetSteeringAngleValue(p_st);
  EXPECT_EQ(fn_lField(0, 0, 25), 12.5 * 65536);
  // Without a value to read the field stays.
  SetSteeringAngleValue(fn_p_stSlider());
  SetSteeringAngleValue(nullptr);
  EXPECT_EQ(fn_lField(0, 0, 25), 12.5 * 65536);
}

// Steps at the ends of the range and the pictures that go with them.
TEST_F(SetupSteps, StepsStopAtTheRangeEnds) {
  struct {
    void (*p_fnText)(stMenuObject *), (*p_fnPicture)(stMenuObject *), (*p_fnStep)(stMenuObject *);
    // Start and end are whole degrees. A step is one degree, and a step beyond an end leaves the
    // angle there: a body angle of 0 stays 0 on plus, and -15 stays -15 on minus.
    int32_t lField, lStart, lInstances, lEnd, lPicture;
  } a_stCases[] = {
      {GetBodyAngleFrontRightValue, GetBodyAngleFrontRight, GetBodyAngleFrontRightPlus, 15, 0, 16, 0, 0},
      {GetBodyAngleFrontRightValue, GetBodyAngleFrontRight, GetBodyAngleFrontRightMinus, 15, -15, 16, -15, 15},
      {GetBodyAngleFrontRightValue, GetBodyAngleFrontRight, GetBodyAngleFrontRightMinus, 15, -4, 16, -5, 5},
      {GetSteeringAngleValue, GetSteeringAngle, GetSteeringAnglePlus, 25, 25, 26, 25, 24},
      {GetSteeringAngleValue, GetSteeringAngle, GetSteeringAngleMinus, 25, 0, 26, 0, 0},
      {GetAileronInclineRearValue, GetAileronInclineRear, GetAileronInclineRearMinus, 29, 11, 26, 10, 9},
      {GetAileronInclineFrontValue, GetAileronInclineFront, GetAileronInclineFrontPlus, 28, 9, 26, 10, 9},
  };
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(testing::Message() << c.lField << " from " << c.lStart);
    // Several cases use the same items, so objects remembered from an earlier case must not be
    // left to take the refresh.
    Menu_fn_vForgetRememberedObjects();
    fn_vNumberFields();
    // The angle under test is written after the numbering, which would otherwise overwrite it with
    // the field's index.
    fn_lField(0, 0, c.lField) = c.lStart * 65536;
    stMenuStaticValueObject *p_stText = fn_p_stValue();
    stMenuInstanceObject *p_stPicture = fn_p_stInstances(fn_a_szPictures(c.lInstances), 3);
    c.p_fnText(p_stText);
    c.p_fnPicture(p_stPicture);
    // The step needs no object of its own: it changes the field and then refreshes the text and
    // picture that the two Gets above registered.
    c.p_fnStep(nullptr);
    EXPECT_EQ(fn_lField(0, 0, c.lField), c.lEnd * 65536);
    EXPECT_EQ(std::string(p_stText->szText), std::to_string(c.lEnd));
    EXPECT_EQ(p_stPicture->lCurrent, c.lPicture);
    // No other field moves (the body angle's partner aside).
    const int32_t lPartner = c.lField == 15 ? 17 : -1;
    // Field 15 may carry its partner, field 17, along through symmetry, so that field is left out
    // here.
    for (int32_t f = 0; f < C_lNbCarSetupFields; ++f)
      if (f != c.lField && f != lPartner) { EXPECT_EQ(fn_lField(0, 0, f), f) << f; }
  }
}

TEST_F(SetupSteps, BodyAngleStepWithSymmetryMovesThePartner) {
  for (int32_t bSymmetry : {1, 0}) {
    SCOPED_TRACE(bSymmetry);
    Menu_fn_vForgetRememberedObjects();
    g_bSetupSymmetry = static_cast<uint8_t>(bSymmetry);
    fn_lField(0, 0, 16) = -(2 << 16);
    // Without its fraction the angle is -7, so one step down gives exactly -8.
    fn_lField(0, 0, 18) = -(7 << 16) - 100; // the fraction is dropped by the first step
    stMenuStaticValueObject *p_stRR = fn_p_stValue(), *p_stRL = fn_p_stValue();
    stMenuInstanceObject *p_stRRPicture = fn_p_stInstances(fn_a_szPictures(16), 0);
    stMenuInstanceObject *p_stRLPicture = fn_p_stInstances(fn_a_szPictures(16), 0);
    GetBodyAngleRearRightValue(p_stRR);
    GetBodyAngleRearRight(p_stRRPicture);
    GetBodyAngleRearLeftValue(p_stRL);
    GetBodyAngleRearLeft(p_stRLPicture);
    // Only the left wheel is stepped. With symmetry the right one takes over the result, -8, and
    // is not stepped from its own -2, which would give -3.
    GetBodyAngleRearLeftMinus(nullptr);
    EXPECT_EQ(fn_lField(0, 0, 18), -(8 << 16));
    EXPECT_EQ(p_stRLPicture->lCurrent, 8);
    EXPECT_EQ(fn_lField(0, 0, 16), bSymmetry ? -(8 << 16) : -(2 << 16));
    // The partner's text and picture must follow its field, so both were registered before the
    // step.
    EXPECT_STREQ(p_stRR->szText, bSymmetry ? "-8" : "-2");
    EXPECT_EQ(p_stRRPicture->lCurrent, bSymmetry ? 8 : 2);
    // The front wheels are untouched.
    EXPECT_EQ(fn_lField(0, 0, 15), 0);
    EXPECT_EQ(fn_lField(0, 0, 17), 0);
  }
}

// Fields 15 to 18 are front right, rear right, front left and rear left. Each copy stays on its
// axle and has a single direction.
TEST_F(SetupSteps, CopyFunctionsByDirection) {
  struct {
    void (*p_fnCopy)();
    int32_t lFrom, lTo;
  } a_stCases[] = {{fn_vCopyBodyAngleFrontRightToLeft, 15, 17},
                   {fn_vCopyBodyAngleFrontLeftToRight, 17, 15},
                   {fn_vCopyBodyAngleRearLeftToRight, 18, 16},
                   {fn_vCopyBodyAngleRearRightToLeft, 16, 18}};
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.lFrom);
    fn_vNumberFields();
    fn_lField(0, 0, c.lFrom) = -(6 << 16);
    c.p_fnCopy();
    // The source must keep its angle as well as pass it on; a copy made the wrong way round would
    // leave its index there.
    for (int32_t f = 0; f < C_lNbCarSetupFields; ++f)
      EXPECT_EQ(fn_lField(0, 0, f), f == c.lFrom || f == c.lTo ? -(6 << 16) : f) << f;
  }
}

TEST_F(SetupSteps, RefreshOfTheBodyAnglePageShowsTheEditedSetup) {
  // The two set-ups hold different angles, so the text tells which of them is shown.
  fn_lField(0, 0, 15) = -(1 << 16);
  fn_lField(0, 1, 15) = -(9 << 16);
  stMenuStaticValueObject *p_st = fn_p_stValue();
  stMenuInstanceObject *p_stPicture = fn_p_stInstances(fn_a_szPictures(16), 0);
  GetBodyAngleFrontRightValue(p_st);
  GetBodyAngleFrontRight(p_stPicture);
  // Choosing the race set-up must refresh the remembered text and picture without another Get:
  // they go from -1 to -9 and to picture 9.
  SetRace66(fn_p_stRadio(1));
  EXPECT_STREQ(p_st->szText, "-9");
  EXPECT_EQ(p_stPicture->lCurrent, 9);
  // The default body angle is 0, and it too must reach the remembered objects at once.
  SetDefault66(nullptr);
  EXPECT_STREQ(p_st->szText, "0");
  EXPECT_EQ(p_stPicture->lCurrent, 0);
}

} // namespace
