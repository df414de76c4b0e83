// The sample car's racing set-up on the sample circuit: driven into the walls and onto the banking.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "sim/control.h"
#include "sim/integrate.h"
#include "tests/sim/physics/physics_fixture.h"

namespace {

class SampleCarTest : public PhysicsWorldTest {
protected:
  static void SetUpTestSuite() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fn_vNewInstallFolder("zarn_samplecar_");
    ASSERT_TRUE(WRT_fn_bPrepareInstallation(fn_szInstall()));
    fn_vInitEventTypes();
    ASSERT_TRUE(WRT_fn_bWriteCircuit(C_szSampleCircuitFile, WRT_fn_stMakeSampleCircuit()));
  }

  // Car 0, human, with the racing set-up at a wing level, on the grid and settled.
  void fn_vLoadCar(eWrtWingLevel eWings) {
    std::string szSetup = C_szSampleCircuitFile;
    szSetup = szSetup.substr(0, szSetup.rfind('.')) + ".CRS";
    ASSERT_TRUE(WRT_fn_bWriteSetupFile(WRT_fn_szDataPath(fn_szInstall(), szSetup, eDataKindVoitures),
                                       {WRT_fn_stRacingSetup("Setup 0", eWings)}));
    fn_vLoad(1, 1);
  }

  // Car 0 settled at (x, y) heading (dx, dy), then rolling at v m/s.
  void fn_vLaunch(double x, double y, double dx, double dy, double v) {
    fn_vPlace(0, x, y, dx, dy, 1.5);
    fn_vRoll(0, v);
  }
};

// A wall: a point of its foot, the direction from it into the track and the racing
// direction along it, or for a bend's outer wall its centre and radius (and the direction
// of the point of impact from the centre).
struct stWall {
  const char *szName;
  double x, y, nx, ny, tx = 0, ty = 0;
  double cx = 0, cy = 0, r = 0;
};
// How far a point lies on the track's side of the nearest wall: the walls stand at the
// same offset from the centreline all round.
double fn_dTrackSide(double x, double y) {
  static const std::vector<std::array<stVector, 2>> s_a_aCentre = WRT_fn_a_stSampleCrossSections(0.0),
                                                    s_a_aLeft = WRT_fn_a_stSampleCrossSections(1.0);
  size_t iNearest = 0;
  double dNearest = 1e18;
  for (size_t k = 0; k < s_a_aCentre.size(); ++k) {
    const double d = std::hypot(x - s_a_aCentre[k][0].x / 65536.0, y - s_a_aCentre[k][0].y / 65536.0);
    if (d < dNearest) dNearest = d, iNearest = k;
  }
  const stVector &c = s_a_aCentre[iNearest][0], &l = s_a_aLeft[iNearest][0];
  const double lx = (l.x - c.x) / 65536.0, ly = (l.y - c.y) / 65536.0;
  const double dOffset = (x - c.x / 65536.0) * lx + (y - c.y / 65536.0) * ly;
  return C_dSampleRoadHalfWidth + C_dSampleKerbWidth + C_dSampleVergeWidth - std::fabs(dOffset);
}

TEST_F(SampleCarTest, ACarDrivenIntoAWallHeadOnOrGlancingNeverPassesOverOrThroughIt) {
  // The walls stand 15 m from the centreline (6 m of road, a 1 m kerb, 8 m of verge), 1.5 m
  // high (3.3 m along the banked bend's outside). Each is hit, full throttle held, from 12 m
  // away (10 m when glancing, along the racing direction) at up to the top speed: head-on, at
  // 45 degrees and at 20 degrees. Glancing at the top speed up the banking, the car climbs
  // off it, rolls onto its side and tumbles against the wall: its floor and its wheels meet
  // the wall there.
  const stWall a_stWalls[] = {
      {"start straight, right", 300, -15, 0, 1, 1, 0},
      {"start straight, left", 300, 15, 0, -1, 1, 0},
      {"back straight, rising, right", 300, 425, 0, -1, -1, 0},
      {"slow bend, outside", 0, 0, std::cos(-0.6), std::sin(-0.6), 0, 0, 600, 40, 55},
      {"banked bend, outside", 0, 0, std::cos(0.7), std::sin(0.7), 0, 0, 520, 290, 135},
  };
  for (const stWall &w : a_stWalls)
    for (double dAngle : {90.0, 45.0, 20.0})
      for (double v : {20.0, 50.0, 70.0, 93.0}) {
        fn_vLoadCar(eWrtWingsLowDrag);
        double x = w.x, y = w.y, nx = w.nx, ny = w.ny, tx = w.tx, ty = w.ty;
        // A bend's outer wall: the inward normal and the anticlockwise tangent at the point.
        if (w.r > 0) x = w.cx + w.r * w.nx, y = w.cy + w.r * w.ny, nx = -w.nx, ny = -w.ny, tx = -w.ny, ty = w.nx;
        const double a = dAngle * 3.14159265358979 / 180, dFrom = dAngle == 90 ? 12 : 10;
        const double dBack = dFrom * std::cos(a) / std::sin(a);
        const double dx = -nx * std::sin(a) + tx * std::cos(a), dy = -ny * std::sin(a) + ty * std::cos(a);
        fn_vLaunch(x + dFrom * nx - dBack * tx, y + dFrom * ny - dBack * ty, dx, dy, v);
        // The body's centre stays on the track's side by half the car's width (a car thrown
        // sideways against the wall, or sliding along it, lies 0.9 m from it); a wheel may
        // press into the wall by no more than a tyre's width.
        double dBody = 1e9, dWheel = 1e9;
        fn_vRun(3, [&](int32_t) {
          g_a_stCompetitor[0].ulControl = C_ulFullThrottle;
          const stMeca &m = g_ax_stCars[0].stMeca_;
          dBody = std::min(dBody, fn_dTrackSide(D(m.stPosition.x), D(m.stPosition.y)));
          for (int32_t i = 0; i < 4; ++i)
            dWheel = std::min(dWheel,
                              fn_dTrackSide(D(m.ax_stWheel[i].stContactPoint.x), D(m.ax_stWheel[i].stContactPoint.y)));
        });
        std::printf("%s, %.0f degrees, %.0f m/s: nearest the body came %.2f m, a wheel %.2f m\n", w.szName, dAngle, v,
                    dBody, dWheel);
        EXPECT_GT(dBody, 0.5) << w.szName << ", " << dAngle << " degrees, " << v << " m/s";
        EXPECT_GT(dWheel, -0.3) << w.szName << ", " << dAngle << " degrees, " << v << " m/s";
      }
}

TEST_F(SampleCarTest, ACarDrivenOntoTheBankedBendKeepsAllFourWheelsOnTheGround) {
  // The banked bend starts at (640, 290) heading along y and ends at (520, 410) heading
  // back along x; its end is driven backwards from the back straight. The car runs
  // straight on at full throttle from 40 m before, at three offsets across the road; from
  // 10 m before the banking to 20 m into it (before it drifts onto the kerb) no wheel
  // leaves the ground.
  struct stApproach {
    const char *szName;
    double x, y, dx, dy, dEdge;
  };
  const stApproach a_stRuns[] = {{"entry", 640, 250, 0, 1, 290}, {"end, driven backwards", 480, 410, 1, 0, 520}};
  for (const stApproach &r : a_stRuns)
    for (double o : {-3.0, 0.0, 3.0})
      for (double v : {20.0, 40.0, 60.0}) {
        fn_vLoadCar(eWrtWingsLowDrag);
        fn_vLaunch(r.x - o * r.dy, r.y + o * r.dx, r.dx, r.dy, v);
        int iStepsOff = 0, iStepsIn = 0;
        fn_vRun(1.5, [&](int32_t) {
          g_a_stCompetitor[0].ulControl = C_ulFullThrottle;
          const stMeca &m = g_ax_stCars[0].stMeca_;
          const double p = D(m.stPosition.x) * r.dx + D(m.stPosition.y) * r.dy - r.dEdge;
          if (p < -10 || p > 20) return;
          ++iStepsIn;
          bool bOff = false;
          for (int32_t i = 0; i < 4; ++i) bOff = bOff || !m.ax_stWheel[i].ucInContact;
          iStepsOff += bOff ? 1 : 0;
        });
        EXPECT_GT(iStepsIn, 0) << r.szName << ", offset " << o << ", " << v << " m/s";
        EXPECT_EQ(iStepsOff, 0) << r.szName << ", offset " << o << ", " << v << " m/s: steps with a wheel off";
      }
}

TEST_F(SampleCarTest, ACarSlidingOnItsSideFloorFirstIntoAWallStaysOnTheTrackSide) {
  // The car lies on its left side, its floor toward the start straight's right wall
  // (y = -15), and slides sideways into it. Its corner probes lie in the floor's plane and
  // the roof probe points away: only the floor's probe faces the wall.
  for (double v : {5.0, 15.0, 30.0}) {
    fn_vLoadCar(eWrtWingsLowDrag);
    fn_vPlace(0, 300, -13.5, 1, 0, 1.5);
    g_a_stCompetitor[0].pfn_vDriver = nullptr;
    stMeca &m = g_ax_stCars[0].stMeca_;
    const tdrReal rHalfY = g_ax_stCars[0].p_st3DCar->p_stPrisme[0].rHalfY;
    m.stOrientation.a_stRow[0] = {C_rOne, 0, 0};
    m.stOrientation.a_stRow[1] = {0, 0, -C_rOne};
    m.stOrientation.a_stRow[2] = {0, C_rOne, 0};
    m.stPosition.z = rHalfY + C_rOne / 10;
    m.stVelocity = {0, fn_rFromFloat(-v), 0};
    m.stAngularVelocity = {0, 0, 0};
    for (stWheel &w : m.ax_stWheel) w.p_stFaceObject = nullptr, w.rSuspensionSpeed = 0;
    fn_vUpdateWheelPositions(&m);
    fn_vUpdateCarDisplayMatrix(&g_ax_stCars[0]);
    double dBody = 1e9;
    fn_vRun(2, [&](int32_t) {
      g_a_stCompetitor[0].ulControl = 0;
      dBody = std::min(dBody, fn_dTrackSide(D(m.stPosition.x), D(m.stPosition.y)));
    });
    std::printf("on its side at %.0f m/s: nearest the body came %.2f m\n", v, dBody);
    EXPECT_GT(dBody, 0.3) << v << " m/s";
  }
}

TEST_F(SampleCarTest, TheBumpPatchAtSpeedLiftsNoWheelForLongerThanATenthOfASecond) {
  // The hump over x = 200..230 of the start straight, taken at full throttle (at the top
  // speed, held there) at three offsets across the road: from 5 m before it to 20 m after
  // it, no wheel stays off the ground for more than 6 steps (0.1 s) in a row.
  for (double o : {-3.0, 0.0, 3.0})
    for (double v : {30.0, 55.6, 93.0}) {
      fn_vLoadCar(eWrtWingsLowDrag);
      fn_vLaunch(150, o, 1, 0, v);
      int iStepsIn = 0, iLongest = 0;
      std::array<int, 4> a_iOff{};
      fn_vRun(2.5, [&](int32_t) {
        g_a_stCompetitor[0].ulControl = C_ulFullThrottle;
        const stMeca &m = g_ax_stCars[0].stMeca_;
        const double x = D(m.stPosition.x);
        if (x < C_dSamplePatchX0 - 5 || x > C_dSamplePatchX0 + C_iSamplePatchSlices * C_dSampleSliceLength + 20) return;
        ++iStepsIn;
        for (int32_t i = 0; i < 4; ++i) {
          a_iOff[i] = m.ax_stWheel[i].ucInContact ? 0 : a_iOff[i] + 1;
          iLongest = std::max(iLongest, a_iOff[i]);
        }
      });
      std::printf("bump patch, offset %.0f, %.1f m/s: a wheel off for at most %d steps in a row\n", o, v, iLongest);
      EXPECT_GT(iStepsIn, 0) << "offset " << o << ", " << v << " m/s";
      EXPECT_LE(iLongest, 6) << "offset " << o << ", " << v << " m/s: steps a wheel stayed off";
    }
}

TEST_F(SampleCarTest, TheBankedBendDrivenRoundAtAnySpeedItsGripHoldsKeepsAllFourWheelsDown) {
  // The banked bend (centre (520, 290), radius 120, a quarter turn to the left from
  // (640, 290)) driven round in a lane at a held speed, steered by a driver that follows
  // the lane: from 30 m before the bend to its end the car keeps within 2.5 m of its lane
  // (the grip holds it) and no wheel leaves the ground. At 50 m/s the car corners at 2.1 g;
  // from 55 m/s it drifts out of the outer lane onto the verge (the grip's limit, near the
  // 55 m/s that 13 m/s2 of grip and the downforce give on this radius).
  for (double o : {-3.0, 0.0, 3.0})
    for (double v : {20.0, 30.0, 40.0, 45.0, 50.0}) {
      fn_vLoadCar(eWrtWingsLowDrag);
      const double r0 = 120 - o;
      fn_vLaunch(520 + r0, 200, 0, 1, v);
      g_a_stCompetitor[0].pfn_vDriver = nullptr;
      stMeca &m = g_ax_stCars[0].stMeca_;
      int iStepsIn = 0, iStepsOff = 0;
      double dWorst = 0, dTurned = 0;
      fn_vRun((90 + r0 * 3.14159 / 2) / v + 1.5, [&](int32_t) {
        const double x = D(m.stPosition.x) - 520, y = D(m.stPosition.y) - 290;
        // The lane's point nearest the car, its direction and how far out the car lies.
        double tx = 0, ty = 1, e = x - r0;
        const double dAngle = std::atan2(y, x);
        if (y > 0) tx = -std::sin(dAngle), ty = std::cos(dAngle), e = std::hypot(x, y) - r0;
        const double fx = D(m.stOrientation.a_stRow[0].x), fy = D(m.stOrientation.a_stRow[0].y);
        // Steering: the lane's own curvature, and back onto it (right positive).
        const double dSteer = (y > 0 ? -std::atan(3.0 / r0) : 0) - 0.05 * e - 1.5 * (fx * ty - fy * tx);
        fn_vStoreSteerAngle(&m, fn_rFromFloat(std::clamp(dSteer, -0.3, 0.3)));
        const double dSpeed = fn_dSpeed(0);
        g_a_stCompetitor[0].ulControl = dSpeed < v ? C_ulFullThrottle : (dSpeed > v + 1 ? C_ulFullBrake : 0);
        if (y < -30 || dAngle > 3.14159 / 2) return;
        dTurned = std::max(dTurned, dAngle);
        ++iStepsIn;
        dWorst = std::max(dWorst, std::fabs(e));
        bool bOff = false;
        for (int32_t i = 0; i < 4; ++i) bOff = bOff || !m.ax_stWheel[i].ucInContact;
        iStepsOff += bOff ? 1 : 0;
      });
      std::printf("banked bend, lane %.0f, %.0f m/s: %d steps in, %d with a wheel off, %.2f m off the lane, "
                  "turned %.2f\n",
                  o, v, iStepsIn, iStepsOff, dWorst, dTurned);
      EXPECT_GT(dTurned, 1.5) << "lane " << o << ", " << v << " m/s";
      EXPECT_LT(dWorst, 2.5) << "lane " << o << ", " << v << " m/s";
      EXPECT_EQ(iStepsOff, 0) << "lane " << o << ", " << v << " m/s: steps with a wheel off";
    }
}

} // namespace
