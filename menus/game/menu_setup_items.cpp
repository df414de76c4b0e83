// The set-up pages' slider items and stepped angle items, and the page refreshes.
#include "menus/game/menu_setup_items.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "menus/game/menu_options.h"
#include "menus/game/menu_setup.h"
#include "menus/menu_functions.h"
#include "menus/menu_kinds.h"
#include "menus/menu_ops.h"
#include "menus/menu_remembered.h"

namespace {

// ---- value texts ----

// The float value, the bounds and the decimals of an ST.VALUE or INST.ST.VALUE (the value
// of its current instance); false for another kind or an INST.ST.VALUE without a current
// instance.
struct stValueParts {
  // These point into the menu object itself, so writing through them changes what the object
  // holds. They serve for one call and are not kept.
  float *p_fValue, *p_fMin, *p_fMax;
  int32_t lPrecision;
};
// The kind decides which object type the pointer is cast to, so it is tested before each cast. On
// false, *p_st is left as the caller set it, and the callers here then return without touching the
// object.
bool fn_bValueParts(stMenuObject *p_stObject, stValueParts *p_st) {
  if (p_stObject == nullptr) return false;
  if (p_stObject->eKind == eMenuKindStValue) {
    auto *p_stValue = static_cast<stMenuStaticValueObject *>(p_stObject);
    *p_st = {&p_stValue->fValue, &p_stValue->fMin, &p_stValue->fMax, p_stValue->lPrecision};
    return true;
  }
  if (p_stObject->eKind == eMenuKindInstStValue) {
    auto *p_stValue = static_cast<stMenuInstanceValueObject *>(p_stObject);
    // In the instance kind each instance has its own value, while the bounds and decimals belong
    // to the whole object. The current number is checked against both ends of the list and the
    // entry against null before it is used.
    if (p_stValue->a_p_stInstance == nullptr || p_stValue->lCurrent < 0 ||
        p_stValue->lCurrent >= p_stValue->lNbInstances || p_stValue->a_p_stInstance[p_stValue->lCurrent] == nullptr)
      return false;
    *p_st = {&p_stValue->a_p_stInstance[p_stValue->lCurrent]->fValue, &p_stValue->fMin, &p_stValue->fMax,
             p_stValue->lPrecision};
    return true;
  }
  return false;
}

// The float value, then (with a text buffer) the text: szFormat takes the decimals and dText.
void fn_vShowNumber(stMenuObject *p_stObject, float fValue, double dText, const char *szFormat = "%.*f") {
  stValueParts st{};
  // An object of another kind, or none at all, ends here, so callers can pass a remembered pointer
  // without testing its kind first.
  if (!fn_bValueParts(p_stObject, &st)) return;
  *st.p_fValue = fValue;
  // The value is already stored by now, so an object without a text buffer still gets its number.
  // The decimals are held to 0..9, and snprintf cuts the text at the buffer size.
  if (p_stObject->szText != nullptr)
    std::snprintf(p_stObject->szText, C_lMenuValueTextSize, szFormat, std::clamp(st.lPrecision, 0, 9), dText);
}
// The number is rounded to float once and the same float goes to the value and to the text, so the
// two agree.
void fn_vShowFloat(stMenuObject *p_stObject, long double ldValue) {
  const float fValue = static_cast<float>(ldValue);
  fn_vShowNumber(p_stObject, fValue, static_cast<double>(fValue));
}

// A double truncated toward zero into a long, held at the long's ends.
int32_t fn_lTruncate(double dValue) {
  // Converting a NaN or an out-of-range double to an integer is undefined in C++, so these cases
  // are settled before the cast. For example 3e9 gives INT32_MAX and -2.7 gives -2.
  if (std::isnan(dValue)) return 0;
  dValue = std::trunc(dValue);
  if (dValue >= 2147483647.0) return INT32_MAX;
  if (dValue <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(dValue);
}

// ---- slider items ----

enum eSliderText : uint8_t {
  // Picks the conversion from the stored field to the number shown, in fn_vShowSliderText.
  eTextSteepness,
  eTextRoll,
  eTextBump,
  eTextRebound,
  eTextGear,
  eTextBrakeFront,
  eTextBrakeRear,
  eTextEngine,
  eTextCaseHeight,
  eTextStopLength
};

// One row for each slider item. The row's index is the item number used by lPartner, the
// dictionary functions and the page refreshes, so a row put in the middle shifts them all.
struct stSliderItem {
  // Number of the value in the set-up record (0..36), not the item number. Two items may share one
  // field, as the two brake rows do.
  int32_t lField;
  float fMin, fMax;
  int32_t lPartner; // item written as well while symmetry is on, -1 none
  eSliderText eText;
  // Both stay null until the matching Get function has been given an object. Code that redraws a
  // partner or a whole page tests them first.
  stMenuObject *p_stSlider, *p_stText;
};

// The engine limit is kept as 16.16, so the bounds of its row are scaled the same way: 15000
// becomes 983040000, which still fits in 32 bits.
constexpr float C_fRpm = 65536.0f;
// Rows go right, left within each axle, while the record goes front right, rear right, front left,
// rear left. That is why items 0 and 1 use fields 1 and 3. Partners point at each other: item 0
// names 1 and item 1 names 0.
stSliderItem g_a_stSliders[] = {
    {1, 40000, 100000, 1, eTextSteepness, nullptr, nullptr}, // 0 steepness front right
    {3, 40000, 100000, 0, eTextSteepness, nullptr, nullptr}, // 1 front left
    {2, 40000, 100000, 3, eTextSteepness, nullptr, nullptr}, // 2 rear right
    {4, 40000, 100000, 2, eTextSteepness, nullptr, nullptr}, // 3 rear left
    {5, 0, 5000, -1, eTextRoll, nullptr, nullptr},           // 4 anti-roll front
    {6, 0, 1500, -1, eTextRoll, nullptr, nullptr},           // 5 anti-roll rear
    {7, 1000, 3000, 7, eTextBump, nullptr, nullptr},         // 6 bump front right
    {9, 1000, 3000, 6, eTextBump, nullptr, nullptr},         // 7 front left
    {8, 1000, 3000, 9, eTextBump, nullptr, nullptr},         // 8 rear right
    {10, 1000, 3000, 8, eTextBump, nullptr, nullptr},        // 9 rear left
    {11, 1000, 4000, 11, eTextRebound, nullptr, nullptr},    // 10 rebound front right
    {13, 1000, 4000, 10, eTextRebound, nullptr, nullptr},    // 11 front left
    {12, 1000, 4000, 13, eTextRebound, nullptr, nullptr},    // 12 rear right
    {14, 1000, 4000, 12, eTextRebound, nullptr, nullptr},    // 13 rear left
    {19, 5, 60, -1, eTextGear, nullptr, nullptr},            // 14..19 gears 1 to 6
    {20, 5, 60, -1, eTextGear, nullptr, nullptr},
    {21, 5, 60, -1, eTextGear, nullptr, nullptr},
    {22, 5, 60, -1, eTextGear, nullptr, nullptr},
    {23, 5, 60, -1, eTextGear, nullptr, nullptr},
    {24, 5, 60, -1, eTextGear, nullptr, nullptr},
    {26, 0, 6553600, -1, eTextBrakeFront, nullptr, nullptr},                 // 20 brakes, front share text
    {26, 0, 6553600, -1, eTextBrakeRear, nullptr, nullptr},                  // 21 rear share text
    {30, 15000 * C_fRpm, 17500 * C_fRpm, -1, eTextEngine, nullptr, nullptr}, // 22 engine speed
    {31, 3277, 9830, -1, eTextCaseHeight, nullptr, nullptr},                 // 23 ride height front
    {32, 3277, 9830, -1, eTextCaseHeight, nullptr, nullptr},                 // 24 rear
    {33, 0, 2621, 26, eTextStopLength, nullptr, nullptr},                    // 25 bump stop front right
    {35, 0, 2621, 25, eTextStopLength, nullptr, nullptr},                    // 26 front left
    {34, 0, 2621, 28, eTextStopLength, nullptr, nullptr},                    // 27 rear right
    {36, 0, 2621, 27, eTextStopLength, nullptr, nullptr},                    // 28 rear left
};
// These must match the row positions in the table above. The six gears have to stay in consecutive
// rows, since a gear's item is found as C_lGear1Item + gear - 1.
constexpr int32_t C_lGear1Item = 14, C_lBrakeItem = 20, C_lBrakeRearItem = 21, C_lEngineItem = 22;
// The reliability text is kept here so that a change of engine speed can redraw it from
// fn_vGetSliderText.
stMenuObject *g_p_stReliabilityText, *g_p_stPowerText;

// Draws the slider from the edited set-up, never the other way round. It also serves as the redraw
// after a value was changed by the partner wheel, a gear limit or a page refresh.
void fn_vGetSlider(int32_t lItem, stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindSlider) return;
  stSliderItem &it = g_a_stSliders[lItem];
  Menu_fn_vRememberObject(&it.p_stSlider, p_stObject);
  GMenu_fn_vShowOnSlider(p_stObject, fn_lEditedSetupField(it.lField), it.fMin, it.fMax);
}

// Turns the stored field into the displayed number. The field is widened to 64 bits first, so
// products such as lField * 1000 cannot overflow.
void fn_vShowSliderText(const stSliderItem &it, stMenuObject *p_stObject) {
  const int64_t lField = fn_lEditedSetupField(it.lField);
  switch (it.eText) {
  // Percentage of 100000: a field of 40000 shows 40 and the slider's top shows 100.
  case eTextSteepness: fn_vShowFloat(p_stObject, static_cast<long double>(lField) * 100 * 0.00001L); break;
  // Percentage of the row's own maximum, in integer division. At the rear 750 of 1500 gives 50,
  // and 1000 of 1500 gives 66 with the fraction dropped.
  case eTextRoll:
    fn_vShowFloat(p_stObject, static_cast<long double>(lField * 100 / static_cast<int64_t>(it.fMax)));
    break;
  // Percentage of 3000, so a field of 1500 shows 50 and the slider's lowest value, 1000, shows
  // about 33.3.
  case eTextBump: fn_vShowFloat(p_stObject, static_cast<long double>(lField) * 100 * (1.0L / 3000)); break;
  // Percentage of 4000: 1000 * 100 * 0.00025 shows 25, and 4000 shows 100.
  case eTextRebound: fn_vShowFloat(p_stObject, static_cast<long double>(lField) * 100 * 0.00025L); break;
  case eTextGear: {
    const float fValue = static_cast<float>(lField);
    fn_vShowNumber(p_stObject, fValue, static_cast<double>(fValue), "%2.0f");
    break;
  }
  // The object's value keeps the raw 16.16 share while the text shows it divided by 65536: a field
  // of 3932160 is written as 60.
  case eTextBrakeFront:
    fn_vShowNumber(p_stObject, static_cast<float>(lField), static_cast<double>(lField) / 65536);
    break;
  // The rear share is what the front leaves of 6553600, which is 100 in 16.16. With 3932160 at the
  // front, 2621440 remains and the text shows 40.
  case eTextBrakeRear:
    fn_vShowNumber(p_stObject, static_cast<float>(6553600 - lField), static_cast<double>(6553600 - lField) / 65536);
    break;
  case eTextEngine: {
    // The fraction is dropped first. The text is then a tenth of the speed followed by a literal
    // 0, so with no decimals it is rounded to tens: 16837 becomes 1683.7, then 1684, and reads
    // 16840. The object's value stays 16837.
    const int64_t lRpm = lField / 65536;
    fn_vShowNumber(p_stObject, static_cast<float>(lRpm), static_cast<double>(lRpm) * 0.1, "%.*f0");
    break;
  }
  // Thousandths of the 16.16 value, cut to a whole number. The slider's ends, 3277 and 9830, show
  // 50 and 149.
  case eTextCaseHeight: fn_vShowFloat(p_stObject, static_cast<long double>(lField * 1000 / 65536)); break;
  // The factor is 1000 / 65536, the same scale as the ride heights but with the fraction kept:
  // 2621 gives about 39.99.
  case eTextStopLength: fn_vShowFloat(p_stObject, static_cast<long double>(lField) * 0.0152587890625L); break;
  }
}

void fn_vGetSliderText(int32_t lItem, stMenuObject *p_stObject) {
  stSliderItem &it = g_a_stSliders[lItem];
  Menu_fn_vRememberObject(&it.p_stText, p_stObject);
  fn_vShowSliderText(it, p_stObject);
  // Reliability is worked out from the same field as the engine speed, so each redraw of this text
  // brings the other one up to date.
  if (it.eText == eTextEngine) GetEngineReliability(g_p_stReliabilityText);
}

// Reads the slider straight into the edited set-up through the reference, then brings the objects
// that depend on that field up to date.
void fn_vSetSlider(int32_t lItem, stMenuObject *p_stObject) {
  const stSliderItem &it = g_a_stSliders[lItem];
  int32_t &lField = fn_lEditedSetupField(it.lField);
  // Nothing else is written or redrawn when the slider gives no value.
  if (!GMenu_fn_bReadSlider(p_stObject, &lField, it.fMin, it.fMax)) return;
  // The partner's field is stored before its slider is drawn, because fn_vGetSlider takes the
  // position from the field. Going through the Get functions rather than fn_vSetSlider also keeps
  // the two wheels from setting each other in turn.
  if (it.lPartner >= 0 && g_bSetupSymmetry == 1) {
    const stSliderItem &stPartner = g_a_stSliders[it.lPartner];
    fn_lEditedSetupField(stPartner.lField) = lField;
    if (stPartner.p_stSlider != nullptr) {
      fn_vGetSlider(it.lPartner, stPartner.p_stSlider);
      if (stPartner.p_stText != nullptr) fn_vGetSliderText(it.lPartner, stPartner.p_stText);
    }
  }
  GMenu_fn_vRefreshObject(it.p_stText);
  // Both brake texts come from field 26, but the slider belongs to item 20 alone, so the rear
  // share has to be redrawn by hand.
  if (lItem == C_lBrakeItem) GMenu_fn_vRefreshObject(g_a_stSliders[C_lBrakeRearItem].p_stText);
}

// Gears do not go through fn_vSetSlider, as each is limited by its neighbours. The slider is read
// into a local, so the set-up receives the limited value and not the raw one.
void fn_vSetGear(int32_t lGear, stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindSlider) return;
  const int32_t lItem = C_lGear1Item + lGear - 1;
  const stSliderItem &it = g_a_stSliders[lItem];
  int32_t v = 0;
  GMenu_fn_bReadSlider(p_stObject, &v, it.fMin, it.fMax);
  // Mend: the neighbours' bounds are taken in 64 bits and held within the long, so gear
  // values read from the car data at the long's ends give no overflow.
  int64_t lValue = v;
  // A gear must stay below the next one: reading 30 for gear 3 while gear 4 is 28 gives 27. Gear 6
  // is left out because the field after it is the steering angle.
  if (lGear <= 5) {
    const int64_t lNext = fn_lEditedSetupField(it.lField + 1);
    if (lValue >= lNext) lValue = lNext - 1;
  }
  // A gear must stay above the one before it. This limit comes second, so it wins when the two
  // conflict. Gear 1 is left out because the field before it is a body angle.
  if (lGear >= 2) {
    const int64_t lPrevious = fn_lEditedSetupField(it.lField - 1);
    if (lValue <= lPrevious) lValue = lPrevious + 1;
  }
  fn_lEditedSetupField(it.lField) = static_cast<int32_t>(std::clamp<int64_t>(lValue, INT32_MIN, INT32_MAX));
  GMenu_fn_vRefreshObject(it.p_stText);
  // The value may have been moved by a neighbour, so the slider is set back to what was really
  // stored.
  fn_vGetSlider(lItem, p_stObject);
}

// Both ends are included. Items whose objects have not been remembered are skipped, so a page can
// be refreshed before all its objects exist.
void fn_vRefreshSliders(int32_t lFirst, int32_t lLast) {
  for (int32_t i = lFirst; i <= lLast; ++i) {
    if (g_a_stSliders[i].p_stSlider != nullptr) fn_vGetSlider(i, g_a_stSliders[i].p_stSlider);
    if (g_a_stSliders[i].p_stText != nullptr) fn_vGetSliderText(i, g_a_stSliders[i].p_stText);
  }
}

// ---- stepped angle items ----

struct stSteppedItem {
  // The field is a 16.16 angle, whereas fMin, fMax and the text object's value are in whole
  // degrees.
  int32_t lField;
  float fMin, fMax;
  // True for the body angles, which run from -15 to 0. They use the negated angle and their own
  // factor for the picture, and they follow the symmetry setting.
  bool bBody;
  // Item number of the other wheel on the axle, or -1. It is used as an index only when bBody is
  // true, so each body row needs a valid one.
  int32_t lPartner;
  stMenuObject *p_stText, *p_stPicture;
};
// As with the sliders, the index is the item number and the fields go by the record's wheel order:
// front right is 15 and front left 17.
stSteppedItem g_a_stSteps[] = {
    {15, -15, 0, true, 1, nullptr, nullptr},  // 0 body angle front right
    {17, -15, 0, true, 0, nullptr, nullptr},  // 1 front left
    {16, -15, 0, true, 3, nullptr, nullptr},  // 2 rear right
    {18, -15, 0, true, 2, nullptr, nullptr},  // 3 rear left
    {25, 0, 25, false, -1, nullptr, nullptr}, // 4 steering angle
    {28, 0, 25, false, -1, nullptr, nullptr}, // 5 front wing incline
    {29, 0, 25, false, -1, nullptr, nullptr}, // 6 rear wing incline
};
// Positions in the table above; the body angles use 0 to 3 directly.
constexpr int32_t C_lSteeringItem = 4, C_lWingFrontItem = 5, C_lWingRearItem = 6;

// Puts the row's bounds into the object along with the value, so the limits come from the table
// and not from the page's own data.
void fn_vGetStepText(int32_t lItem, stMenuObject *p_stObject) {
  stSteppedItem &it = g_a_stSteps[lItem];
  Menu_fn_vRememberObject(&it.p_stText, p_stObject);
  stValueParts st{};
  if (!fn_bValueParts(p_stObject, &st)) return;
  *st.p_fMin = it.fMin;
  *st.p_fMax = it.fMax;
  // Integer division drops the fraction toward zero before the float conversion, so -98304, which
  // is -1.5 degrees, shows as -1.
  const float fValue = static_cast<float>(fn_lEditedSetupField(it.lField) / 65536);
  fn_vShowNumber(p_stObject, fValue, static_cast<double>(fValue));
}

// The way back from the text object to the set-up: a value of -3 is stored as -196608. The product
// is made in double and held to 32 bits by fn_lTruncate.
void fn_vSetStepValue(int32_t lItem, stMenuObject *p_stObject) {
  stValueParts st{};
  // Mend: only a value object has a value to read; another kind or none leaves the field.
  if (!fn_bValueParts(p_stObject, &st)) return;
  fn_lEditedSetupField(g_a_stSteps[lItem].lField) = fn_lTruncate(static_cast<double>(*st.p_fValue) * 65536.0);
}

void fn_vGetStepPicture(int32_t lItem, stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindInstStObject) return;
  stSteppedItem &it = g_a_stSteps[lItem];
  Menu_fn_vRememberObject(&it.p_stPicture, p_stObject);
  auto *p_stInst = static_cast<stMenuInstanceObject *>(p_stObject);
  // Widened to 64 bits so that negating the lowest 32-bit value for a body angle cannot overflow.
  const int64_t lField = fn_lEditedSetupField(it.lField);
  // Body angles are negated to give a positive position. With 11 pictures, -5 degrees gives 10 * 5
  // / 15 = 3.33 and picture 3, while a wing at 12 degrees gives 10 * 12 / 25 = 4.8 and picture 4.
  p_stInst->lCurrent = it.bBody ? fn_lAnglePicture(p_stInst->lNbInstances, -lField, C_fBodyAnglePictureFactor)
                                : fn_lAnglePicture(p_stInst->lNbInstances, lField, C_fAnglePictureFactor);
}

// A body angle copied to its partner, whose objects then show it.
void fn_vCopyBodyAngle(int32_t lFrom, int32_t lTo) {
  // The field is copied first because the partner's text and picture are both drawn from it.
  fn_lEditedSetupField(g_a_stSteps[lTo].lField) = fn_lEditedSetupField(g_a_stSteps[lFrom].lField);
  stSteppedItem &stTo = g_a_stSteps[lTo];
  if (stTo.p_stText != nullptr) {
    // Showing the text cuts the angle to whole degrees and the next call writes that back. A
    // copied -98304 therefore ends as -65536 when the partner's text is remembered.
    fn_vGetStepText(lTo, stTo.p_stText);
    fn_vSetStepValue(lTo, stTo.p_stText);
  }
  // Drawn last, so that it shows the angle after the text has written it back.
  if (stTo.p_stPicture != nullptr) fn_vGetStepPicture(lTo, stTo.p_stPicture);
}

// Moves an angle by one step. The text object holds the value being stepped: the step is added
// there and the field is then set from it, so without a remembered text the angle does not change.
void fn_vStep(int32_t lItem, float fStep) {
  stSteppedItem &it = g_a_stSteps[lItem];
  if (it.p_stText != nullptr) {
    Menu_fn_vAddToObjectValue(it.p_stText, fStep);
    fn_vSetStepValue(lItem, it.p_stText);
  }
  // The picture reads the field, so it has to follow fn_vSetStepValue.
  if (it.p_stPicture != nullptr) fn_vGetStepPicture(lItem, it.p_stPicture);
  // Copied once this wheel's field is final. The bBody test also keeps the -1 partner of the other
  // items from being used as an index.
  if (it.bBody && g_bSetupSymmetry == 1) fn_vCopyBodyAngle(lItem, it.lPartner);
}

// Redraws from the set-up without changing it, unlike fn_vCopyBodyAngle, which writes the shown
// degrees back.
void fn_vRefreshStep(int32_t lItem) {
  if (g_a_stSteps[lItem].p_stPicture != nullptr) fn_vGetStepPicture(lItem, g_a_stSteps[lItem].p_stPicture);
  if (g_a_stSteps[lItem].p_stText != nullptr) fn_vGetStepText(lItem, g_a_stSteps[lItem].p_stText);
}

} // namespace

// Scales the angle so that the full range covers picture 0 to the last one. Without pictures the
// answer is 0.
int32_t fn_lAnglePicture(int32_t lNbInstances, int64_t lAngle, float fFactor) {
  if (lNbInstances <= 0) return 0;
  const double dPicture =
      static_cast<double>(lNbInstances - 1) * static_cast<double>(lAngle) * static_cast<double>(fFactor);
  // Mend: angles outside the pictures' range (a positive body angle, a wing beyond 25
  // degrees in the car data) show the first or last picture, never one beyond them.
  if (!(dPicture > 0)) return 0;
  if (dPicture >= lNbInstances - 1) return lNbInstances - 1;
  // The position lies between 0 and the last picture by now, so the cast just drops the fraction.
  return static_cast<int32_t>(dPicture);
}

// The first number is the wheel copied from, the second the one written. These four copy whether
// or not symmetry is on.
void fn_vCopyBodyAngleFrontRightToLeft() { fn_vCopyBodyAngle(0, 1); }
void fn_vCopyBodyAngleFrontLeftToRight() { fn_vCopyBodyAngle(1, 0); }
void fn_vCopyBodyAngleRearLeftToRight() { fn_vCopyBodyAngle(3, 2); }
void fn_vCopyBodyAngleRearRightToLeft() { fn_vCopyBodyAngle(2, 3); }

// ---- the slider items' dictionary functions ----

#define GMENU_SLIDER(GET, SET, TEXT, I)                                                                                \
  void GET(stMenuObject *p_stObject) { fn_vGetSlider(I, p_stObject); }                                                 \
  void SET(stMenuObject *p_stObject) { fn_vSetSlider(I, p_stObject); }                                                 \
  void TEXT(stMenuObject *p_stObject) { fn_vGetSliderText(I, p_stObject); }
// The last argument is the item's row in g_a_stSliders and has to follow that table. The rows from
// 14 to 19 are missing because gears have their own Set function, and row 21 because it has a text
// but no slider.
GMENU_SLIDER(GetDamperSteepnessFrontRight, SetDamperSteepnessFrontRight, GetValueSteepnessFrontRight, 0)
GMENU_SLIDER(GetDamperSteepnessFrontLeft, SetDamperSteepnessFrontLeft, GetValueSteepnessFrontLeft, 1)
GMENU_SLIDER(GetDamperSteepnessRearRight, SetDamperSteepnessRearRight, GetValueSteepnessRearRight, 2)
GMENU_SLIDER(GetDamperSteepnessRearLeft, SetDamperSteepnessRearLeft, GetValueSteepnessRearLeft, 3)
GMENU_SLIDER(GetRollSteepnessFront, SetRollSteepnessFront, GetValueRollSteepnessFront, 4)
GMENU_SLIDER(GetRollSteepnessRear, SetRollSteepnessRear, GetValueRollSteepnessRear, 5)
GMENU_SLIDER(GetDamperBumpFrontRight, SetDamperBumpFrontRight, GetValueDamperBumpFrontRight, 6)
GMENU_SLIDER(GetDamperBumpFrontLeft, SetDamperBumpFrontLeft, GetValueDamperBumpFrontLeft, 7)
GMENU_SLIDER(GetDamperBumpRearRight, SetDamperBumpRearRight, GetValueDamperBumpRearRight, 8)
GMENU_SLIDER(GetDamperBumpRearLeft, SetDamperBumpRearLeft, GetValueDamperBumpRearLeft, 9)
GMENU_SLIDER(GetDamperReboundFrontRight, SetDamperReboundFrontRight, GetValueDamperReboundFrontRight, 10)
GMENU_SLIDER(GetDamperReboundFrontLeft, SetDamperReboundFrontLeft, GetValueDamperReboundFrontLeft, 11)
GMENU_SLIDER(GetDamperReboundRearRight, SetDamperReboundRearRight, GetValueDamperReboundRearRight, 12)
GMENU_SLIDER(GetDamperReboundRearLeft, SetDamperReboundRearLeft, GetValueDamperReboundRearLeft, 13)
GMENU_SLIDER(GetBrakingDistribution, SetBrakingDistribution, GetValueBrakingDistribution, 20)
GMENU_SLIDER(GetEngineSpeed, SetEngineSpeed, GetValueEngineSpeed, 22)
GMENU_SLIDER(GetCaseHeightFront, SetCaseHeightFront, GetValueCaseHeightFront, 23)
GMENU_SLIDER(GetCaseHeightRear, SetCaseHeightRear, GetValueCaseHeightRear, 24)
GMENU_SLIDER(GetStopLengthFrontRight, SetStopLengthFrontRight, GetValueStopLengthFrontRight, 25)
GMENU_SLIDER(GetStopLengthFrontLeft, SetStopLengthFrontLeft, GetValueStopLengthFrontLeft, 26)
GMENU_SLIDER(GetStopLengthRearRight, SetStopLengthRearRight, GetValueStopLengthRearRight, 27)
GMENU_SLIDER(GetStopLengthRearLeft, SetStopLengthRearLeft, GetValueStopLengthRearLeft, 28)
#undef GMENU_SLIDER

void GetValue100BrakingDistribution(stMenuObject *p_stObject) { fn_vGetSliderText(C_lBrakeRearItem, p_stObject); }

// N is both pasted into the function names and used as the gear number, so it must be a plain
// digit. Drawing uses the common slider code; setting goes through fn_vSetGear for the neighbour
// limits.
#define GMENU_GEAR(N)                                                                                                  \
  void GetGearBoxRatio##N(stMenuObject *p_stObject) { fn_vGetSlider(C_lGear1Item + (N)-1, p_stObject); }               \
  void SetGearBoxRatio##N(stMenuObject *p_stObject) { fn_vSetGear(N, p_stObject); }                                    \
  void GetValueGear##N(stMenuObject *p_stObject) { fn_vGetSliderText(C_lGear1Item + (N)-1, p_stObject); }
GMENU_GEAR(1)
GMENU_GEAR(2)
GMENU_GEAR(3)
GMENU_GEAR(4)
GMENU_GEAR(5)
GMENU_GEAR(6)
#undef GMENU_GEAR

void GetEngineReliability(stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindStValue) return;
  Menu_fn_vRememberObject(&g_p_stReliabilityText, p_stObject);
  // Field 30 is the engine speed limit in 16.16, brought back to a plain speed with its fraction
  // kept.
  const double r = fn_lEditedSetupField(30) * (1.0 / 65536);
  // Zero below 16500, then 0.07 for each unit above it: 17000 gives 35 and the slider's top,
  // 17500, gives 70.
  const float fValue = r < 16500 ? 0.0f : static_cast<float>((r - 16500) * 0.07);
  fn_vShowNumber(p_stObject, fValue, static_cast<double>(fValue));
}

void GetEnginePower(stMenuObject *p_stObject) {
  Menu_fn_vRememberObject(&g_p_stPowerText, p_stObject);
  fn_vShowNumber(p_stObject, 0.0f, 0.0);
}

// ---- the stepped items' dictionary functions ----

#define GMENU_STEPPED(NAME, I)                                                                                         \
  void Get##NAME##Value(stMenuObject *p_stObject) { fn_vGetStepText(I, p_stObject); }                                  \
  void Set##NAME##Value(stMenuObject *p_stObject) { fn_vSetStepValue(I, p_stObject); }                                 \
  void Get##NAME(stMenuObject *p_stObject) { fn_vGetStepPicture(I, p_stObject); }                                      \
  void Get##NAME##Plus(stMenuObject *) { fn_vStep(I, 1.0f); }                                                          \
  void Get##NAME##Minus(stMenuObject *) { fn_vStep(I, -1.0f); }
// Each line makes five functions for one row of g_a_stSteps. The Plus and Minus functions ignore
// the object they are given and work on the remembered text and picture of that row.
GMENU_STEPPED(BodyAngleFrontRight, 0)
GMENU_STEPPED(BodyAngleFrontLeft, 1)
GMENU_STEPPED(BodyAngleRearRight, 2)
GMENU_STEPPED(BodyAngleRearLeft, 3)
GMENU_STEPPED(SteeringAngle, C_lSteeringItem)
GMENU_STEPPED(AileronInclineFront, C_lWingFrontItem)
GMENU_STEPPED(AileronInclineRear, C_lWingRearItem)
#undef GMENU_STEPPED

// ---- page refreshes ----

void fn_vRefreshSetupPage64() { fn_vRefreshSliders(0, 5); }
// The ranges in these refreshes are item numbers, so they must follow any change in the order of
// the tables.
void fn_vRefreshSetupPage65() { fn_vRefreshSliders(6, 13); }
void fn_vRefreshSetupPage66() {
  // The front wheels, then the rear ones ending with the rear right.
  for (int32_t i : {0, 1, 3, 2}) fn_vRefreshStep(i);
}
void fn_vRefreshSetupPage67() { fn_vRefreshSliders(C_lGear1Item, C_lGear1Item + 5); }
void fn_vRefreshSetupPage68() { fn_vRefreshStep(C_lSteeringItem); }
// Covers two rows for one slider: the front share with its text, and the row that holds the rear
// share text.
void fn_vRefreshSetupPage69() { fn_vRefreshSliders(C_lBrakeItem, C_lBrakeRearItem); }
void fn_vRefreshSetupPage71() {
  fn_vRefreshStep(C_lWingFrontItem);
  fn_vRefreshStep(C_lWingRearItem);
}
// A single row, but drawing its text also redraws the remembered reliability text.
void fn_vRefreshSetupPage72() { fn_vRefreshSliders(C_lEngineItem, C_lEngineItem); }
void fn_vRefreshSetupPage73() { fn_vRefreshSliders(23, 24); }
void fn_vRefreshSetupPage74() { fn_vRefreshSliders(25, 28); }
