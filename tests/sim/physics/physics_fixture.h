// Shared by the physics tests: the sample circuit and the driving set-ups written
// into a temporary installation once, the world loaded again for every test.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>

#include "sim/physics_util.h"
#include "sim/raytest.h"
#include "tests/support/test_folder.h"
#include "tools/drive/drive_world.h"

class PhysicsWorldTest : public ::testing::Test {
protected:
  static std::string &fn_szInstall() {
    static std::string s_sz;
    return s_sz;
  }
  // A fresh installation folder for the suite, removed at exit, and the board opened.
  static void fn_vNewInstallFolder(const std::string &szPrefix) {
    std::random_device xRandom;
    fn_szInstall() =
        (std::filesystem::temp_directory_path() / (szPrefix + std::to_string(xRandom()) + std::to_string(xRandom())))
            .string();
    TST_fn_vRemoveAtExit(fn_szInstall());
    DRV_fn_vOpenBoard();
  }
  static void SetUpTestSuite() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!fn_szInstall().empty()) return;
    fn_vNewInstallFolder("zarn_physics_");
    ASSERT_TRUE(DRV_fn_bWriteData(fn_szInstall(), 22));
  }

  static stDriveWorld &fn_stWorld() {
    static stDriveWorld s_stWorld;
    return s_stWorld;
  }

  void fn_vLoad(int32_t lNbCars, int32_t lNbHumans = 1) {
    DRV_fn_vLoadWorld(&fn_stWorld(), fn_szInstall(), lNbCars, lNbHumans);
  }

  // Puts car i at rest at (x, y) on the ground, heading (dx, dy), and lets it settle 1 s.
  void fn_vPlace(int32_t i, double x, double y, double dx, double dy, double dSettle = 1.0) {
    stStartPosition stAt{};
    stAt.stPosition = {fn_rFromFloat(x), fn_rFromFloat(y), fn_fGroundZ(x, y)};
    stAt.stDirection = {fn_rFromFloat(dx), fn_rFromFloat(dy), 0};
    stCar *p_stCar = &g_ax_stCars[i];
    for (stWheel &w : p_stCar->stMeca_.ax_stWheel)
      w.p_stSector = nullptr, w.p_stFaceObject = nullptr, w.lContactCounter = 0;
    fn_lPlaceCarOnGrid(p_stCar, &stAt, 1);
    fn_vFindNearestPathPoint(&p_stCar->stMeca_.stPosition, &g_a_stCompetitor[i].stCursor, 0, g_lNbMainArcs);
    fn_vUpdateCarDisplayMatrix(p_stCar);
    g_a_stCompetitor[i].ulControl = C_ulCtrlBrake;
    fn_vRun(dSettle);
    g_a_stCompetitor[i].ulControl = 0;
  }

  // Car i rolling at v m/s along its heading in the gear that holds it.
  static void fn_vRoll(int32_t i, double v) {
    stMeca &m = g_ax_stCars[i].stMeca_;
    const tdrReal rV = fn_rFromFloat(v);
    m.stVelocity = fn_stScale(m.stOrientation.a_stRow[0], rV);
    m.ax_rFreeMotion[C_lFreeSpeed] = rV;
    m.ax_rFreeMotion[C_lFreeCourse] = 0;
    for (int32_t k = 0; k < 4; ++k) m.ax_stWheel[k].rSpinSpeed = fn_rDiv(rV, m.ax_stWheel[k].rRadius);
    m.ucGear = 1;
    while (m.ucGear < m.ucNbGears && fn_rMul(m.ax_stWheel[1].rSpinSpeed, m.a_rGearRatio[m.ucGear]) > m.rUpShiftSpeed)
      ++m.ucGear;
    m.rEngineSpeed = m.rThrottle = fn_rMul(m.ax_stWheel[1].rSpinSpeed, m.a_rGearRatio[m.ucGear]);
  }

  // Height of the ground under a point (0 when no ground face is found).
  static tdrReal fn_fGroundZ(double x, double y) {
    stVector stP = {fn_rFromFloat(x), fn_rFromFloat(y), fn_rFromFloat(10.0)};
    for (int32_t s = 0; s < g_lNbSecteurs; ++s) {
      const stObjet *p_stRoute = Liste_Secteurs[s].Route;
      for (int32_t q = 0; q < p_stRoute->Nb_Quadrilateres; ++q) {
        const stQuadrilatere &f = p_stRoute->P_Quadrilatere[q];
        if (!(f.ucContactFlags & C_ucContactGround)) continue;
        const int32_t h = fn_bRayHitsQuad(&stP, 20 * C_rOne, &f, p_stRoute->P_Sommet);
        if (h > 0) return stP.z - (20 * C_rOne - h);
      }
    }
    return 0;
  }

  // Runs every car for the given simulated time; the callback runs after each step.
  template <class F> void fn_vRun(double dSeconds, F fn_vAfter) {
    const int32_t n = static_cast<int32_t>(std::lround(dSeconds * 60.0));
    for (int32_t s = 0; s < n; ++s) {
      DRV_fn_vStep(&fn_stWorld());
      fn_vAfter(s);
    }
  }
  void fn_vRun(double dSeconds) {
    fn_vRun(dSeconds, [](int32_t) {});
  }

  static double fn_dSpeed(int32_t i) { return fn_rVectorLength(&g_ax_stCars[i].stMeca_.stVelocity) / 65536.0; }
  static double D(tdrReal r) { return r / 65536.0; }
};

constexpr uint32_t C_ulFullThrottle = C_ulCtrlAccelerate | (0xFFFu << 20);
constexpr uint32_t C_ulFullBrake = C_ulCtrlBrake | (0xFFFu << 8);
