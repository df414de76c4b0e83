// The view-distance control: far distance against the drawing time of the frames.
#include <gtest/gtest.h>

#include "core/shell.h"
#include "core/timers.h"
#include "projection_fixture.h"

namespace {

class ViewDistance : public ::testing::Test {
protected:
  void SetUp() override {
    g_bUseCycleCounter = 0;
    g_bViewDistanceControl = 0;
    g_lFarDistance = C_lFarDistanceMax;
    g_lViewDistancePreviousTotal = 0;
    fn_vInitViewDistanceControl();
  }
  // One frame whose 3D views took lMs milliseconds.
  static void fn_vFrame(int32_t lMs) {
    g_a_stProfileClock[C_lViewDrawProfileSlot].ulAccumulated = static_cast<uint32_t>(lMs);
    fn_vAdaptViewDistance();
  }
};

TEST_F(ViewDistance, OffKeepsTheFarDistance) {
  for (int i = 0; i < 50; ++i) fn_vFrame(100);
  EXPECT_EQ(g_lFarDistance, R(1000));
}

TEST_F(ViewDistance, SlowFramesShortenTheViewTo200) {
  EXPECT_EQ(fn_lToggleViewDistanceControl(), 1);
  fn_vFrame(30); // mean with the cleared slot: 15 ms, fast, already at 1000
  EXPECT_EQ(g_lFarDistance, R(1000));
  // 30 ms = 122880 > 98304 (1.5/60 s): -8.0 a frame, 100 frames to 200.0.
  for (int i = 0; i < 100; ++i) fn_vFrame(30);
  EXPECT_EQ(g_lFarDistance, R(200));
  EXPECT_EQ(g_lViewDistanceLastMeasure, 30 << 12);
  EXPECT_EQ(fn_lGetProfileSlot(C_lViewDrawProfileSlot), 30 << 12) << "the measure is published on the clock";
  for (int i = 0; i < 10; ++i) fn_vFrame(30);
  EXPECT_EQ(g_lFarDistance, R(200));
  // Switching off restores 1000.0.
  EXPECT_EQ(fn_lToggleViewDistanceControl(), 0);
  EXPECT_EQ(g_lFarDistance, R(1000));
}

TEST_F(ViewDistance, MiddleBandChangesNothingAndFastFramesComeBack) {
  fn_lToggleViewDistanceControl();
  fn_vFrame(23);
  fn_vFrame(23); // 94208: between 91750.4 and 98304
  EXPECT_EQ(g_lFarDistance, R(1000));
  fn_vFrame(30); // mean 26.5 -> 26: 106496, slow
  EXPECT_EQ(g_lFarDistance, R(992));
  for (int i = 0; i < 4; ++i) fn_vFrame(5);
  EXPECT_EQ(g_lFarDistance, R(1000));
  fn_vFrame(5);
  EXPECT_EQ(g_lFarDistance, R(1000));
  fn_lToggleViewDistanceControl();
}

TEST_F(ViewDistance, CycleCountingProfilerUsesTheClockFactor) {
  g_bUseCycleCounter = 1;
  const int64_t llSaved = g_lCyclesToSixtieths;
  g_lCyclesToSixtieths = 65536; // one count is 1/65536 sixtieth: the total is the cost
  fn_lToggleViewDistanceControl();
  fn_vFrame(98305);
  fn_vFrame(98305);
  EXPECT_EQ(g_lFarDistance, R(992));
  fn_vFrame(91750); // mean 95027: middle band
  EXPECT_EQ(g_lFarDistance, R(992));
  fn_vFrame(91750); // 91750 < 91750.4: fast
  EXPECT_EQ(g_lFarDistance, R(994));
  fn_lToggleViewDistanceControl();
  g_lCyclesToSixtieths = llSaved;
  g_bUseCycleCounter = 0;
}

} // namespace
