// HUD fades over time as tables of alpha values, and the drawing of boxes, clips, texts,
// highlights and frame outlines.
#include "hud_fixture.h"

#include <algorithm>
#include <array>

#include "core/shell_util.h"
#include "race/race_state.h"

namespace {

constexpr int32_t S = 65536;

class HudFades : public HudTest {
protected:
  void SetUp() override {
    HudTest::SetUp();
    g_bSplitScreen = 0;
    HAB_fn_vSetViewports(0, 0, 639, 479);
  }
  // One fade of the given envelope (seconds) in both viewports, at rest.
  void fn_vOneFade(double dDuration, double dDelay, double dIn, double dOut, float fMax) {
    stWrtHudOverlay st;
    st.a_stFades = {{"Fad_Test_Fade", (uint32_t)(dDuration * S), (uint32_t)(dDelay * S), (uint32_t)(dIn * S),
                     (uint32_t)(dOut * S), fMax}};
    st.a_stFrames = {{"Frm_Test_Frame", {0, 1, 1}, {0, 1, 1}, {99, 1, 1}, {49, 1, 1}, 0, 0}};
    st.a_stClips = {{"Win_Test_Clip", 0, 0}};
    ASSERT_TRUE(WRT_fn_bWriteHudOverlay(m_szInstall, st));
    HAB_fn_vLoadOverlay();
  }
  // Steps of dt seconds; the alpha and state after each one.
  void fn_vStep(double dSeconds) {
    g_lDeltaTime = (int32_t)(dSeconds * S);
    HAB_fn_vUpdateFades(1);
  }
  float fn_fAlpha() {
    float f = -1;
    HAB_fn_lGetFadeAlpha(0, 0, &f);
    return f;
  }
};

TEST_F(HudFades, CycleFadeOverTime) {
  // Delay 0.5 s, in 0.5 s, out 0.5 s, duration 3 s, opacity 1.
  fn_vOneFade(3.0, 0.5, 0.5, 0.5, 255.0f);
  EXPECT_EQ(HAB_fn_lIsFadeOff(0, 0), -1);
  ASSERT_EQ(HAB_fn_lStartFade(0, 0, C_lFadeCycle), 0);
  struct stRow {
    double dTime;
    float fAlpha;
    int32_t lState;
  } a_stTable[] = {{0.25, 0.0f, 1},  {0.5, 0.0f, 1},    {0.75, 127.5f, 1}, {1.0, 255.0f, 1}, {2.0, 255.0f, 1},
                   {2.5, 255.0f, 1}, {2.75, 127.5f, 1}, {3.0, 0.0f, 4},    {3.25, 0.0f, 4}};
  double dNow = 0;
  for (const stRow &r : a_stTable) {
    fn_vStep(r.dTime - dNow);
    dNow = r.dTime;
    EXPECT_FLOAT_EQ(fn_fAlpha(), r.fAlpha) << "at " << r.dTime << " s";
    EXPECT_EQ(HAB_fn_lGetFadeState(0, 0), r.lState) << "at " << r.dTime << " s";
  }
  EXPECT_EQ(HAB_fn_lIsFadeOff(0, 0), -1);
  // Viewport 1 was not stepped.
  EXPECT_EQ(g_a_a_stHudFades[1][0].lState, C_lFadeOff);
}

TEST_F(HudFades, FadeInAndHoldHoldAndFadeOutFromNow) {
  fn_vOneFade(3.0, 0.5, 0.5, 0.5, 255.0f);
  // Fade in and hold: reaches the maximum and stays, the clock stopped at delay + fade-in.
  HAB_fn_lStartFade(0, 0, C_lFadeInHold);
  const double a_dSteps[] = {0.5, 0.25, 0.25, 5.0};
  const float a_fAlpha[] = {0.0f, 127.5f, 255.0f, 255.0f};
  for (int i = 0; i < 4; ++i) {
    fn_vStep(a_dSteps[i]);
    EXPECT_FLOAT_EQ(fn_fAlpha(), a_fAlpha[i]) << i;
  }
  EXPECT_EQ(g_a_a_stHudFades[0][0].lClock, S);
  // Hold: alpha 0 until the next step, then the maximum.
  HAB_fn_lStartFade(0, 0, C_lFadeHold);
  EXPECT_EQ(fn_fAlpha(), 0.0f);
  fn_vStep(0.01);
  EXPECT_EQ(fn_fAlpha(), 255.0f);
  // Fade out from half way through the fade-in continues down from half the maximum.
  HAB_fn_lStartFade(0, 0, C_lFadeCycle);
  fn_vStep(0.75);
  EXPECT_FLOAT_EQ(fn_fAlpha(), 127.5f);
  HAB_fn_lStartFade(0, 0, C_lFadeOut);
  EXPECT_EQ(g_a_a_stHudFades[0][0].lClock, (int32_t)(2.75 * S));
  fn_vStep(0.125);
  EXPECT_FLOAT_EQ(fn_fAlpha(), 63.75f);
  fn_vStep(0.125);
  EXPECT_EQ(HAB_fn_lGetFadeState(0, 0), C_lFadeOff);
  // Fade out while holding starts the fade-out window at once.
  HAB_fn_lStartFade(0, 0, C_lFadeCycle);
  fn_vStep(1.5);
  HAB_fn_lStartFade(0, 0, C_lFadeOut);
  fn_vStep(0.25);
  EXPECT_FLOAT_EQ(fn_fAlpha(), 127.5f);
  // Fade out still in the delay: off at the next step without showing.
  HAB_fn_lStartFade(0, 0, C_lFadeCycle);
  fn_vStep(0.25);
  HAB_fn_lStartFade(0, 0, C_lFadeOut);
  fn_vStep(0.01);
  EXPECT_EQ(HAB_fn_lGetFadeState(0, 0), C_lFadeOff);
  EXPECT_EQ(fn_fAlpha(), 0.0f);
  // Type 4 does nothing; negative indices answer -2.
  HAB_fn_lStartFade(0, 0, C_lFadeHold);
  HAB_fn_lStartFade(0, 0, C_lFadeOff);
  EXPECT_EQ(HAB_fn_lGetFadeState(0, 0), C_lFadeHold);
  EXPECT_EQ(HAB_fn_lStartFade(-1, 0, 0), -2);
  EXPECT_EQ(HAB_fn_lIsFadeOff(-1, 0), -2);
  float f;
  EXPECT_EQ(HAB_fn_lGetFadeAlpha(-1, 0, &f), -2);
  // A reset puts the clock at rest: an in-and-hold fade shows at the maximum, a cycle ends.
  HAB_fn_lStartFade(0, 0, C_lFadeInHold);
  HAB_fn_vResetFades();
  fn_vStep(0.01);
  EXPECT_EQ(fn_fAlpha(), 255.0f);
  HAB_fn_lStartFade(0, 0, C_lFadeCycle);
  HAB_fn_vResetFades();
  fn_vStep(0.01);
  EXPECT_EQ(HAB_fn_lGetFadeState(0, 0), C_lFadeOff);
}

TEST_F(HudFades, ClipWindowsOpenWithTheirFade) {
  fn_vOneFade(10.0, 0.0, 1.0, 1.0, 255.0f);
  HAB_fn_lStartFade(0, 0, C_lFadeCycle);
  fn_vStep(0.5); // alpha 127.5 on a frame 0..99 x 0..49
  struct stCase {
    int32_t lWipe;
    int32_t a_lWindow[4];
  } a_stCases[] = {{0, {0, 0, 49, 49}}, {1, {49, 0, 99, 49}}, {2, {24, 0, 74, 49}}, {3, {0, 12, 99, 36}},
                   {4, {0, 0, 99, 24}}, {5, {0, 24, 99, 49}}, {9, {0, 0, 99, 49}}};
  for (const stCase &c : a_stCases) {
    g_a_a_stHudClips[0][0].lWipe = c.lWipe;
    int32_t a_l[4];
    ASSERT_EQ(HAB_fn_lGetClipWindow(0, 0, &a_l[0], &a_l[1], &a_l[2], &a_l[3]), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a_l[i], c.a_lWindow[i]) << "wipe " << c.lWipe << " corner " << i;
  }
  // Wipes advance in turn except for a fade-out; set only to 0..5.
  HAB_fn_vSetClipWipe(0, 0, 5);
  HAB_fn_vNextClipWipe(0, 0, C_lFadeCycle);
  EXPECT_EQ(g_a_a_stHudClips[0][0].lWipe, 0);
  HAB_fn_vNextClipWipe(0, 0, C_lFadeOut);
  EXPECT_EQ(g_a_a_stHudClips[0][0].lWipe, 0);
  HAB_fn_vSetClipWipe(0, 0, 6);
  EXPECT_EQ(g_a_a_stHudClips[0][0].lWipe, 0);
  EXPECT_EQ(HAB_fn_vNextClipWipe(-1, 0, 0), -2);
  EXPECT_EQ(HAB_fn_vSetClipWindow(-1, 0), -2);
}

uint16_t fn_uwPixel(int x, int y) {
  BRD_fn_vFlush();
  return BRD_fn_p_uwBuffer(BRD_eBufferBack)[y * BRD_C_lWidth + x];
}

TEST_F(HudFades, BoxesTextsAndOutlinesAreDrawn) {
  fn_vLoadSampleFonts();
  stWrtHudOverlay st;
  st.a_stFades = {{"Fad_Test_Fade", 10 * S, 0, S, S, 255.0f}};
  st.a_stFrames = {{"Frm_Test_Frame", {100, 1, 1}, {100, 1, 1}, {199, 1, 1}, {149, 1, 1}, 0, 0}};
  st.a_stBoxes = {{"Box_Test_Plain", -1, 0}, {"Box_Test_Faded", 0, 0}};
  st.a_stTexts = {{"Xst_Test_Text", {300, 1, 1}, {300, 1, 1}, 1, 0, "AB", -1, -1},
                  {"Xst_Test_Faded", {300, 1, 1}, {340, 1, 1}, 1, 0, "AB", 0, -1}};
  ASSERT_TRUE(WRT_fn_bWriteHudOverlay(m_szInstall, st));
  HAB_fn_vLoadOverlay();
  // A box without fade leaves (255 - 200) / 255 of the background: white becomes about 22 %.
  grBufferClear(0xFFFFFF, 0, 0xFFFF);
  EXPECT_EQ(HAB_fn_lDrawBox(0, 0), 0);
  const uint16_t uwBox = fn_uwPixel(150, 120);
  EXPECT_NEAR(uwBox >> 11, 7, 1);
  EXPECT_NEAR((uwBox >> 5) & 63, 14, 1);
  EXPECT_EQ(fn_uwPixel(90, 120), 0xFFFF);
  // A box whose fade is off draws nothing.
  grBufferClear(0xFFFFFF, 0, 0xFFFF);
  HAB_fn_lDrawBox(1, 0);
  EXPECT_EQ(fn_uwPixel(150, 120), 0xFFFF);
  EXPECT_EQ(HAB_fn_lDrawBox(-1, 0), -2);
  // Texts: drawn at their place; one whose fade is off draws nothing.
  grBufferClear(0, 0, 0xFFFF);
  HAB_fn_vBeginHudDrawing();
  EXPECT_EQ(HAB_fn_lDrawText(0, 0), 324);
  EXPECT_EQ(HAB_fn_lDrawText(1, 0), 0);
  EXPECT_EQ(fn_uwPixel(302, 290), 0xFFFF); // left column of the A
  EXPECT_EQ(fn_uwPixel(302, 330), 0);
  EXPECT_EQ(HAB_fn_lDrawTextAt(0, 0, 400), 424);
  EXPECT_EQ(fn_uwPixel(402, 290), 0xFFFF);
  EXPECT_EQ(HAB_fn_lDrawText(-2, 0), -2);
  // Only the second character.
  grBufferClear(0, 0, 0xFFFF);
  EXPECT_EQ(HAB_fn_lDrawTextCharacter(0, 0, 1), 0);
  EXPECT_EQ(fn_uwPixel(302, 290), 0xFFFF); // B's left column at the element's x
  EXPECT_EQ(fn_uwPixel(314, 290), 0);
  // Frame outline: the four edges.
  grBufferClear(0, 0, 0xFFFF);
  EXPECT_EQ(HAB_fn_vDrawFrameOutline(0, 0, 0xFF0000), 0);
  for (auto a_l : {std::array<int, 2>{100, 100}, {150, 100}, {199, 120}, {150, 149}, {100, 120}})
    EXPECT_EQ(fn_uwPixel(a_l[0], a_l[1]), 0xF800) << a_l[0] << "," << a_l[1];
  EXPECT_EQ(fn_uwPixel(150, 120), 0);
}

TEST_F(HudFades, HighlightPulsesOnlyAtFullAlpha) {
  fn_vLoadSampleFonts();
  stWrtHudOverlay st;
  st.a_stFades = {{"Fad_Test_Fade", 10 * S, 0, S, S, 255.0f}};
  st.a_stTexts = {{"Xst_Test_Text", {300, 1, 1}, {300, 1, 1}, 1, 0, "AB", -1, -1},
                  {"Xst_Test_Faded", {300, 1, 1}, {340, 1, 1}, 1, 0, "AB", 0, -1}};
  ASSERT_TRUE(WRT_fn_bWriteHudOverlay(m_szInstall, st));
  HAB_fn_vLoadOverlay();
  g_fHighlightPulse = 0.0f;
  g_bHighlightRising = 1;
  std::vector<float> a_fPulses;
  for (int i = 0; i < 45; ++i) {
    HAB_fn_lDrawTextHighlight(0, 0, 0xFFFF00);
    a_fPulses.push_back(255.0f - g_fHighlightPulse);
  }
  EXPECT_EQ(a_fPulses[0], 245.0f);
  EXPECT_EQ(*std::min_element(a_fPulses.begin(), a_fPulses.end()), 45.0f);
  EXPECT_EQ(a_fPulses[20], 45.0f);
  EXPECT_EQ(a_fPulses[21], 55.0f);
  EXPECT_EQ(a_fPulses[41], 255.0f);
  EXPECT_EQ(a_fPulses[42], 245.0f);
  // The outline: (L - 1, T - 4) .. (R, T - 4) with L = 300, R = 324, T = 284.
  grBufferClear(0, 0, 0xFFFF);
  g_fHighlightPulse = 0.0f;
  g_bHighlightRising = 0; // the next call sets the pulse back to 0: drawn at 255
  HAB_fn_lDrawTextHighlight(0, 0, 0xFFFF00);
  EXPECT_EQ(fn_uwPixel(310, 280), 0xFFE0);
  EXPECT_EQ(fn_uwPixel(296, 290), 0xFFE0);
  EXPECT_EQ(fn_uwPixel(310, 281), 0);
  // At another alpha nothing pulses; with its fade off nothing is drawn.
  const float fPulse = g_fHighlightPulse;
  HAB_fn_lStartFade(0, 0, C_lFadeCycle);
  g_lDeltaTime = S / 2;
  HAB_fn_vUpdateFades(1);
  HAB_fn_lDrawTextHighlight(1, 0, 0xFFFF00);
  EXPECT_EQ(g_fHighlightPulse, fPulse);
  HAB_fn_lStartFade(0, 0, C_lFadeOff + 0);
  EXPECT_EQ(HAB_fn_lDrawTextHighlight(-1, 0, 0), -2);
}

} // namespace
