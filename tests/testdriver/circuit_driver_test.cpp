// The test driver's controller on its own, fed made-up states of the sample circuit: a car
// moving along the line is driven as before and never backs up; a stuck car backs up with
// its wheels turned the other way and drives on; a car facing the wrong way turns round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/test_driver.h"
#include "tests/support/test_folder.h"

namespace {

bool fn_bHas(const std::vector<uint8_t> &a_uc, uint8_t uc) {
  return std::find(a_uc.begin(), a_uc.end(), uc) != a_uc.end();
}

std::string fn_sKeys(const std::vector<uint8_t> &a_uc) {
  std::string s;
  for (uint8_t uc : a_uc) s += " " + std::to_string(uc);
  return s;
}

class CircuitDriverTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_sFolder = TST_fn_szFreshFolder("testdriver_");
    const auto a_aCentre = WRT_fn_a_stCrossSections(m_stLayout, 0.0);
    for (const auto &a : a_aCentre) {
      m_a_dX.push_back(a[0].x / 65536.0);
      m_a_dY.push_back(a[0].y / 65536.0);
    }
  }
  int fn_iSlices() const { return static_cast<int>(m_a_dX.size()); }
  // The line's heading at a slice (rad, counter-clockwise, so to the left above 0).
  double fn_dHeading(int i) const {
    const int n = fn_iSlices(), j = (i + 1) % n;
    return std::atan2(m_a_dY[j] - m_a_dY[i % n], m_a_dX[j] - m_a_dX[i % n]);
  }
  // A state at (x, y) facing dYaw, moving dSpeed along its forward axis (backwards below 0).
  TST_stCarState fn_stState(double x, double y, double dYaw, double dSpeed) {
    TST_stCarState st;
    st.ulMs = m_ulMs;
    st.a_dPosition[0] = x;
    st.a_dPosition[1] = y;
    st.a_dForward[0] = std::cos(dYaw);
    st.a_dForward[1] = std::sin(dYaw);
    st.a_dVelocity[0] = dSpeed * st.a_dForward[0];
    st.a_dVelocity[1] = dSpeed * st.a_dForward[1];
    return st;
  }
  // The keys for a state, then the clock moves on by a frame.
  std::vector<uint8_t> fn_a_ucStep(TST_cCircuitDriver &xDriver, const TST_stCarState &st, uint32_t ulFrameMs) {
    std::vector<uint8_t> a = xDriver.fn_a_ucKeys(st);
    m_ulMs += ulFrameMs;
    return a;
  }
  // Drives the car along the centre line at dSpeed for dSeconds, from slice iFrom; returns
  // the slice reached.
  int fn_iCruise(TST_cCircuitDriver &xDriver, int iFrom, double dSpeed, double dSeconds, uint32_t ulFrameMs,
                 std::string *p_sFault) {
    double dAlong = iFrom * C_dSampleSliceLength;
    const double dLap = fn_iSlices() * C_dSampleSliceLength;
    for (double t = 0; t < dSeconds; t += ulFrameMs / 1000.0) {
      const int i = static_cast<int>(dAlong / C_dSampleSliceLength) % fn_iSlices();
      const double f = dAlong / C_dSampleSliceLength - std::floor(dAlong / C_dSampleSliceLength);
      const int j = (i + 1) % fn_iSlices();
      const double x = m_a_dX[i] + f * (m_a_dX[j] - m_a_dX[i]), y = m_a_dY[i] + f * (m_a_dY[j] - m_a_dY[i]);
      const std::vector<uint8_t> a = fn_a_ucStep(xDriver, fn_stState(x, y, fn_dHeading(i), dSpeed), ulFrameMs);
      if (p_sFault->empty() &&
          (xDriver.fn_eMode() != TST_eDriveMode::Drive || fn_bHas(a, TST_C_ucShiftDown) || fn_bHas(a, TST_C_ucShiftUp)))
        *p_sFault = "at " + std::to_string(t) + " s, mode " + std::to_string(static_cast<int>(xDriver.fn_eMode())) +
                    ", keys" + fn_sKeys(a);
      dAlong = std::fmod(dAlong + dSpeed * ulFrameMs / 1000.0, dLap);
    }
    return static_cast<int>(dAlong / C_dSampleSliceLength) % fn_iSlices();
  }

  const stWrtTrackLayout m_stLayout = WRT_fn_stSampleLayout();
  std::vector<double> m_a_dX, m_a_dY;
  std::string m_sFolder;
  uint32_t m_ulMs = 100000;
};

// A car going along the line, fast or slow, at many or few frames a second, never backs up
// nor shifts.
TEST_F(CircuitDriverTest, MovingCarNeverBacksUp) {
  struct stCase {
    double dSpeed;
    uint32_t ulFrameMs;
  };
  for (const stCase c : {stCase{30.0, 16}, stCase{12.0, 100}, stCase{3.0, 16}, stCase{3.0, 250}, stCase{20.0, 1000}}) {
    SCOPED_TRACE(std::to_string(c.dSpeed) + " m/s, " + std::to_string(c.ulFrameMs) + " ms frames");
    TST_cCircuitDriver xDriver(m_stLayout);
    std::string sFault;
    fn_iCruise(xDriver, 0, c.dSpeed, 120.0, c.ulFrameMs, &sFault);
    EXPECT_EQ(sFault, "");
    EXPECT_EQ(xDriver.fn_iStuckCount(), 0);
  }
}

// A driver told to keep beside the centre line steers a car on the centre line towards its
// side of it, and drives a car already there on along it: on the start straight and in the
// slow bend that follows (a left one).
TEST_F(CircuitDriverTest, ADriverBesideTheCentreLineKeepsToItsSide) {
  struct stCase {
    double dOffset; // m, to the left above 0
    int iSlice;
  };
  for (const stCase c : {stCase{-4.0, 60}, stCase{4.0, 60}, stCase{-4.0, 125}, stCase{4.0, 125}}) {
    SCOPED_TRACE(std::to_string(c.dOffset) + " m beside the line at slice " + std::to_string(c.iSlice));
    TST_stDriverTuning stT;
    stT.dLineOffset = c.dOffset;
    const double dYaw = fn_dHeading(c.iSlice);
    // The left of the line's heading.
    const double dLeftX = -std::sin(dYaw), dLeftY = std::cos(dYaw);
    {
      // The car on the centre line: the wheels are wanted further to the line's side than by
      // a driver along the centre line (positive wheel angles turn to the right).
      const TST_stCarState st = fn_stState(m_a_dX[c.iSlice], m_a_dY[c.iSlice], dYaw, 12.0);
      TST_cCircuitDriver xDriver(m_stLayout, stT), xCentre(m_stLayout);
      fn_a_ucStep(xDriver, st, 0);
      fn_a_ucStep(xCentre, st, 50);
      EXPECT_NEAR(xDriver.fn_dOffCentre(), std::fabs(c.dOffset), 0.5);
      EXPECT_LT(xCentre.fn_dOffCentre(), 0.5);
      if (c.dOffset < 0) EXPECT_GT(xDriver.fn_dWantedSteer(), xCentre.fn_dWantedSteer() + 0.02);
      else EXPECT_LT(xDriver.fn_dWantedSteer(), xCentre.fn_dWantedSteer() - 0.02);
    }
    {
      TST_cCircuitDriver xDriver(m_stLayout, stT);
      const double x = m_a_dX[c.iSlice] + c.dOffset * dLeftX, y = m_a_dY[c.iSlice] + c.dOffset * dLeftY;
      fn_a_ucStep(xDriver, fn_stState(x, y, dYaw, 12.0), 50);
      EXPECT_LT(xDriver.fn_dOffCentre(), 0.5);
      // On the start straight the line runs straight on; in the bend it turns left with the
      // centre line (a tighter turn on its inside).
      if (c.iSlice == 60) EXPECT_NEAR(xDriver.fn_dWantedSteer(), 0.0, 0.01);
      else EXPECT_LT(xDriver.fn_dWantedSteer(), 0.0);
    }
  }
}

// A car on the grid, held there with the accelerator down for a minute, is not stuck: in
// the first race nor in a next one, whatever the last race left (moving, or backing up).
TEST_F(CircuitDriverTest, CarOnTheGridIsNotStuck) {
  TST_cCircuitDriver xDriver(m_stLayout);
  for (int iRace = 0; iRace < 3; ++iRace) {
    SCOPED_TRACE("race " + std::to_string(iRace));
    if (iRace > 0) {
      std::string sFault;
      fn_iCruise(xDriver, 30, 20.0, 3.0, 100, &sFault);
      ASSERT_EQ(sFault, "");
    }
    if (iRace == 2) {
      for (int k = 0; xDriver.fn_eMode() != TST_eDriveMode::Reverse; ++k) {
        ASSERT_LT(k, 200) << "never backing up";
        fn_a_ucStep(xDriver, fn_stState(m_a_dX[50], m_a_dY[50], fn_dHeading(50), 0.0), 100);
      }
    }
    if (iRace > 0) xDriver.fn_vNewRace();
    for (int k = 0; k < 1200; ++k) {
      const std::vector<uint8_t> a = fn_a_ucStep(xDriver, fn_stState(m_a_dX[3], m_a_dY[3], fn_dHeading(3), 0.0), 50);
      ASSERT_TRUE(fn_bHas(a, TST_C_ucAccelerate)) << "state " << k << ", keys" << fn_sKeys(a);
      ASSERT_EQ(xDriver.fn_eMode(), TST_eDriveMode::Drive) << "state " << k;
    }
  }
}

// A car that has been moving stops against a wall beside the line, its nose turned off the
// line: after the stuck time it brakes with shift-down (reverse), backs up with the wheels
// turned against the line's side, and once a few metres back stops with shift-up and drives
// on towards the line.
TEST_F(CircuitDriverTest, StuckCarBacksUpThenDrivesOn) {
  struct stCase {
    int iSide; // 1: off to the right of the line, nose turned right; -1: to the left
    uint32_t ulFrameMs;
  };
  for (const stCase c : {stCase{1, 100}, stCase{-1, 100}, stCase{1, 16}, stCase{-1, 500}}) {
    SCOPED_TRACE("side " + std::to_string(c.iSide) + ", " + std::to_string(c.ulFrameMs) + " ms frames");
    TST_cCircuitDriver xDriver(m_stLayout);
    std::string sFault;
    const int i = fn_iCruise(xDriver, 10, 20.0, 3.0, c.ulFrameMs, &sFault);
    ASSERT_EQ(sFault, "");
    // Against the wall: 5 m to the side, nose 60 degrees off the line, at a standstill.
    const double h = fn_dHeading(i), dYaw = h - c.iSide * M_PI / 3;
    const double x = m_a_dX[i] + 5.0 * std::sin(h) * c.iSide, y = m_a_dY[i] - 5.0 * std::cos(h) * c.iSide;
    const uint8_t ucToLine = c.iSide > 0 ? TST_C_ucLeft : TST_C_ucRight;
    const uint8_t ucAway = c.iSide > 0 ? TST_C_ucRight : TST_C_ucLeft;
    const uint32_t ulStuckAt = m_ulMs;
    std::vector<uint8_t> a;
    while (xDriver.fn_eMode() == TST_eDriveMode::Drive) {
      ASSERT_LT(m_ulMs - ulStuckAt, 60000u) << "never found stuck";
      a = fn_a_ucStep(xDriver, fn_stState(x, y, dYaw, 0.0), c.ulFrameMs);
      if (xDriver.fn_eMode() == TST_eDriveMode::Drive) {
        ASSERT_TRUE(fn_bHas(a, TST_C_ucAccelerate)) << fn_sKeys(a);
        ASSERT_TRUE(fn_bHas(a, ucToLine)) << fn_sKeys(a);
      }
    }
    // Found stuck after the stuck time and states, not long after.
    const double dFound = (m_ulMs - c.ulFrameMs - ulStuckAt) / 1000.0;
    // (The watch started at the last stretch gained while moving, up to half a second before.)
    const double dDue = std::max(4.0, 20 * c.ulFrameMs / 1000.0);
    EXPECT_GE(dFound, dDue - 0.6);
    EXPECT_LE(dFound, dDue + c.ulFrameMs / 1000.0 + 0.01);
    EXPECT_EQ(xDriver.fn_eMode(), TST_eDriveMode::StopForReverse);
    EXPECT_EQ(xDriver.fn_iStuckCount(), 1);
    // Braking with reverse selected.
    while (xDriver.fn_eMode() == TST_eDriveMode::StopForReverse) {
      ASSERT_TRUE(fn_bHas(a, TST_C_ucBrake) && fn_bHas(a, TST_C_ucShiftDown) && fn_bHas(a, ucAway) &&
                  !fn_bHas(a, TST_C_ucAccelerate) && !fn_bHas(a, ucToLine))
          << fn_sKeys(a);
      a = fn_a_ucStep(xDriver, fn_stState(x, y, dYaw, 0.0), c.ulFrameMs);
    }
    // Backing up, 2 m/s, until 6 m from where it stood.
    ASSERT_EQ(xDriver.fn_eMode(), TST_eDriveMode::Reverse);
    double dBack = 0;
    while (xDriver.fn_eMode() == TST_eDriveMode::Reverse) {
      ASSERT_TRUE(fn_bHas(a, TST_C_ucAccelerate) && fn_bHas(a, TST_C_ucShiftDown) && fn_bHas(a, ucAway) &&
                  !fn_bHas(a, TST_C_ucBrake) && !fn_bHas(a, ucToLine))
          << fn_sKeys(a) << " after " << dBack << " m back";
      ASSERT_LT(dBack, 6.0 + 2.0 * c.ulFrameMs / 1000.0 + 1e-6) << "backed up too far";
      dBack += 2.0 * c.ulFrameMs / 1000.0;
      a = fn_a_ucStep(xDriver, fn_stState(x - dBack * std::cos(dYaw), y - dBack * std::sin(dYaw), dYaw, -2.0),
                      c.ulFrameMs);
    }
    EXPECT_GE(dBack, 6.0 - 1e-6);
    // Stopping with forward gears selected, then driving on towards the line.
    ASSERT_EQ(xDriver.fn_eMode(), TST_eDriveMode::StopForForward);
    const double xB = x - dBack * std::cos(dYaw), yB = y - dBack * std::sin(dYaw);
    while (xDriver.fn_eMode() == TST_eDriveMode::StopForForward) {
      ASSERT_TRUE(fn_bHas(a, TST_C_ucBrake) && fn_bHas(a, TST_C_ucShiftUp) && !fn_bHas(a, TST_C_ucAccelerate) &&
                  !fn_bHas(a, TST_C_ucShiftDown))
          << fn_sKeys(a);
      a = fn_a_ucStep(xDriver, fn_stState(xB, yB, dYaw, 0.0), c.ulFrameMs);
    }
    ASSERT_EQ(xDriver.fn_eMode(), TST_eDriveMode::Drive);
    EXPECT_TRUE(fn_bHas(a, TST_C_ucAccelerate) && fn_bHas(a, ucToLine) && !fn_bHas(a, TST_C_ucShiftUp) &&
                !fn_bHas(a, TST_C_ucShiftDown))
        << fn_sKeys(a);
    // Clear: on the line again and moving, it stays driving.
    fn_iCruise(xDriver, i + 2, 15.0, 20.0, c.ulFrameMs, &sFault);
    EXPECT_EQ(sFault, "");
    EXPECT_EQ(xDriver.fn_iStuckCount(), 1);
  }
}

// A car that cannot back up either (boxed in) gives up backing after the reverse time and
// tries again, forwards then backwards, as long as it stays stuck.
TEST_F(CircuitDriverTest, BoxedInCarKeepsTrying) {
  TST_cCircuitDriver xDriver(m_stLayout);
  std::string sFault;
  const int i = fn_iCruise(xDriver, 40, 20.0, 3.0, 100, &sFault);
  ASSERT_EQ(sFault, "");
  std::vector<TST_eDriveMode> a_eSeen;
  for (int k = 0; k < 400; ++k) { // 40 s
    fn_a_ucStep(xDriver, fn_stState(m_a_dX[i], m_a_dY[i], fn_dHeading(i) + 0.5, 0.0), 100);
    if (a_eSeen.empty() || a_eSeen.back() != xDriver.fn_eMode()) a_eSeen.push_back(xDriver.fn_eMode());
  }
  // Each round: 4 s stuck, 1 s stopping, 3 s backing, 1 s stopping: 9 s.
  EXPECT_GE(xDriver.fn_iStuckCount(), 4);
  EXPECT_LE(xDriver.fn_iStuckCount(), 5);
  const std::vector<TST_eDriveMode> a_eRound = {TST_eDriveMode::Drive, TST_eDriveMode::StopForReverse,
                                                TST_eDriveMode::Reverse, TST_eDriveMode::StopForForward};
  for (size_t k = 0; k < a_eSeen.size(); ++k) EXPECT_EQ(a_eSeen[k], a_eRound[k % 4]) << "change " << k;
}

// A car facing away from the point it aims at turns round at full lock and slowly, whichever
// way it faces; a car facing along the line is not touched by this.
TEST_F(CircuitDriverTest, CarFacingTheWrongWayTurnsRound) {
  const TST_stDriverTuning stT;
  struct stCase {
    double dYawOff; // rad from the line's heading
    double dSpeed;
    bool bTurning;
  };
  for (const stCase c : {stCase{M_PI, 10.0, true}, stCase{M_PI - 0.3, 0.0, true}, stCase{-M_PI + 0.3, 20.0, true},
                         stCase{2.2, 5.0, true}, stCase{0.0, 10.0, false}, stCase{0.4, 10.0, false}}) {
    SCOPED_TRACE("yaw " + std::to_string(c.dYawOff) + ", " + std::to_string(c.dSpeed) + " m/s");
    TST_cCircuitDriver xDriver(m_stLayout);
    const int i = 60;
    const std::vector<uint8_t> a =
        fn_a_ucStep(xDriver, fn_stState(m_a_dX[i], m_a_dY[i], fn_dHeading(i) + c.dYawOff, c.dSpeed), 100);
    if (c.bTurning) {
      EXPECT_DOUBLE_EQ(std::fabs(xDriver.fn_dWantedSteer()), stT.dMaxSteer);
      EXPECT_LE(xDriver.fn_dAimedSpeed(), stT.dTurnSpeed);
      EXPECT_EQ(fn_bHas(a, TST_C_ucAccelerate), c.dSpeed < stT.dTurnSpeed - stT.dSpeedBand) << fn_sKeys(a);
      EXPECT_EQ(fn_bHas(a, TST_C_ucBrake), c.dSpeed > stT.dTurnSpeed + stT.dSpeedBand) << fn_sKeys(a);
      // Turning the short way round: towards the side the line's direction lies on.
      if (std::fabs(std::fabs(c.dYawOff) - M_PI) > 0.1) {
        EXPECT_TRUE(fn_bHas(a, c.dYawOff > 0 ? TST_C_ucRight : TST_C_ucLeft)) << fn_sKeys(a);
      }
    } else {
      EXPECT_LT(std::fabs(xDriver.fn_dWantedSteer()), stT.dMaxSteer);
      EXPECT_GT(xDriver.fn_dAimedSpeed(), stT.dTurnSpeed);
    }
  }
}

} // namespace
