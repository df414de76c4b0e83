// The sample car's racing set-up on the sample circuit: driven head-on into the walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/sim/physics/physics_fixture.h"

namespace {

class SampleCarTest : public PhysicsWorldTest {
protected:
  static void SetUpTestSuite() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::random_device xRandom;
    fn_szInstall() = (std::filesystem::temp_directory_path() /
                      ("zarn_samplecar_" + std::to_string(xRandom()) + std::to_string(xRandom())))
                         .string();
    TST_fn_vRemoveAtExit(fn_szInstall());
    DRV_fn_vOpenBoard();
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

// A wall: a point of its foot and the direction from it into the track, or for a bend's
// outer wall its centre and radius (and the direction of the point of impact from it).
struct stWall {
  const char *szName;
  double x, y, nx, ny;
  double cx = 0, cy = 0, r = 0;
};
// How far a point lies on the track's side of the wall.
double fn_dTrackSide(const stWall &w, double x, double y) {
  if (w.r > 0) return w.r - std::hypot(x - w.cx, y - w.cy);
  return (x - w.x) * w.nx + (y - w.y) * w.ny;
}

TEST_F(SampleCarTest, ACarDrivenHeadOnIntoAWallNeverPassesOverOrThroughIt) {
  // The walls stand 15 m from the centreline (6 m of road, a 1 m kerb, 8 m of verge), 1.5 m
  // high. Each is hit head-on, full throttle held, from 12 m away, at up to the top speed.
  const stWall a_stWalls[] = {
      {"start straight, right", 300, -15, 0, 1},
      {"start straight, left", 300, 15, 0, -1},
      {"back straight, rising, right", 300, 425, 0, -1},
      {"slow bend, outside", 0, 0, std::cos(-0.6), std::sin(-0.6), 600, 40, 55},
      {"banked bend, outside", 0, 0, std::cos(0.7), std::sin(0.7), 520, 290, 135},
  };
  for (const stWall &w : a_stWalls)
    for (double v : {20.0, 50.0, 70.0, 93.0}) {
      fn_vLoadCar(eWrtWingsLowDrag);
      double x = w.x, y = w.y, nx = w.nx, ny = w.ny;
      if (w.r > 0) x = w.cx + w.r * w.nx, y = w.cy + w.r * w.ny, nx = -w.nx, ny = -w.ny;
      fn_vLaunch(x + 12 * nx, y + 12 * ny, -nx, -ny, v);
      // The body's centre stays on the track's side; a wheel may press into the wall by no
      // more than a tyre's width.
      double dBody = 1e9, dWheel = 1e9;
      fn_vRun(3, [&](int32_t) {
        g_a_stCompetitor[0].ulControl = C_ulFullThrottle;
        const stMeca &m = g_ax_stCars[0].stMeca_;
        dBody = std::min(dBody, fn_dTrackSide(w, D(m.stPosition.x), D(m.stPosition.y)));
        for (int32_t i = 0; i < 4; ++i)
          dWheel = std::min(dWheel,
                            fn_dTrackSide(w, D(m.ax_stWheel[i].stContactPoint.x), D(m.ax_stWheel[i].stContactPoint.y)));
      });
      std::printf("%s, %.0f m/s: nearest the body came %.2f m, a wheel %.2f m\n", w.szName, v, dBody, dWheel);
      EXPECT_GT(dBody, 1.0) << w.szName << " at " << v << " m/s";
      EXPECT_GT(dWheel, -0.3) << w.szName << " at " << v << " m/s";
    }
}

} // namespace
