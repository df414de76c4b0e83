// Shared set-up of the view and camera tests: the projection of a 640x480 screen, a few
// cars standing on flat ground (competitor i drives car i), empty views and camera sets,
// no ceilings; everything put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/shell_util.h"
#include "race/audible.h"
#include "race/camera.h"
#include "race/events.h"
#include "race/timing.h"
#include "race/trackcamera.h"
#include "race/views.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "tests/render/projection/projection_fixture.h"

namespace views_test {

// Puts the race globals into one known state before a test, six level cars in a row on the x axis
// with car 0 the human, and clears the cars, competitors and camera sets afterwards. V and D
// convert between doubles and 16.16 fixed point, so tests can write positions in plain units. A
// test derives from ViewsTest, moves cars with fn_vPlaceCar and reads their state through
// fn_stMeca.
inline stVector V(double x, double y, double z = 0) { return {fn_rFromFloat(x), fn_rFromFloat(y), fn_rFromFloat(z)}; }
inline double D(tdrReal r) { return r / 65536.0; }
// The coordinates become doubles before the subtraction, so far apart points can't overflow the
// fixed-point range; z is ignored.
inline double fn_dHorizontal(const stVector &a, const stVector &b) {
  return std::hypot(D(a.x) - D(b.x), D(a.y) - D(b.y));
}

class ViewsTest : public ::testing::Test {
protected:
  static constexpr int32_t C_lNbCars = 6;

  void SetUp() override {
    TST_fn_vSetUpProjection();
    g_lDeltaTime = 1092; // 1/60 s
    g_bSplitScreen = 0;
    g_lNbCompetitors = C_lNbCars;
    g_lNbRaceHumans = 1;
    g_lNbRaceComputers = C_lNbCars - 1;
    for (int32_t i = 0; i < C_lNbCars; ++i) {
      g_ax_stCars[i] = stCar{};
      g_ax_stCars[i].lCarIndex = i;
      g_a_stCompetitor[i] = stCompetitor{};
      g_a_stCompetitor[i].p_stCar = &g_ax_stCars[i];
      g_a_stCompetitor[i].ulFlags = i == 0 ? C_ulCompHuman : C_ulCompComputer;
      // Must follow the stCar{} reset above, which would wipe the position. Car i stands at x = 10
      // * i, facing +x.
      fn_vPlaceCar(i, V(10.0 * i, 0, 0), 0);
      g_a_stTimingRecord[i].lWrongWayCount = 0;
    }
    fn_vResetCarEventStates();
    for (stPlayerView &stV : Table_Joueurs) stV = stPlayerView{};
    for (stCameraSet &stS : g_a_stCameraSets) stS = stCameraSet{};
    g_lNbTrackCameras = 0;
    g_lCurrentCameraSet = C_lCarBoundCameraSet;
    fn_vForgetCarCamera();
    g_lCameraMode = 0;
    g_lViewType = 0;
    g_ucCockpitLook = 0;
    g_ucPitSide = 0;
    fn_vResetAudibleCars();
  }
  void TearDown() override {
    for (int32_t i = 0; i < C_lNbCars; ++i) {
      g_a_stCompetitor[i] = stCompetitor{};
      g_ax_stCars[i] = stCar{};
    }
    for (stCameraSet &stS : g_a_stCameraSets) stS = stCameraSet{};
    g_lNbTrackCameras = 0;
    g_lNbCompetitors = 0;
    g_lNbRaceHumans = g_lNbRaceComputers = 0;
    g_bSplitScreen = 0;
    g_lCurrentCameraSet = C_lCarBoundCameraSet;
    fn_vForgetCarCamera();
    fn_vResetAudibleCars();
  }

  // Car i at p, heading h (radians about z, level).
  static void fn_vPlaceCar(int32_t i, const stVector &p, double h) {
    stMeca &m = g_ax_stCars[i].stMeca_;
    m.stPosition = p;
    // Row 0 points forward, row 1 a quarter turn to its left, row 2 up: h = pi/2 gives (0, 1, 0)
    // and (-1, 0, 0).
    m.stOrientation.a_stRow[0] = V(std::cos(h), std::sin(h));
    m.stOrientation.a_stRow[1] = V(-std::sin(h), std::cos(h));
    m.stOrientation.a_stRow[2] = V(0, 0, 1);
  }
  static stMeca &fn_stMeca(int32_t i) { return g_ax_stCars[i].stMeca_; }
};

} // namespace views_test
