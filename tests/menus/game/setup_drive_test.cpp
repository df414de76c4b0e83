// What the player sets is what the car drives: the rear wing lowered on the wing page
// before the race gives the car a higher top speed on Korvanta's start straight than the
// sample's set-up for that circuit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "menus/game/menu_records.h"
#include "menus/game/menu_setup.h"
#include "menus/menu_functions.h"
#include "core/input.h"
#include "menus/menu_kinds.h"
#include "race/player_setups.h"
#include "sim/physics_util.h"
#include "tests/support/test_folder.h"
#include "tools/drive/drive_world.h"

namespace {

// The straight past the start, where the car is moved back whenever it leaves a 100 m pad.
constexpr double C_dPadX = 330.0, C_dPadReach = 50.0;

double fn_dSpeed() { return fn_rVectorLength(&g_ax_stCars[0].stMeca_.stVelocity) / 65536.0; }

void fn_vPlaceOnPad() {
  stStartPosition stAt{};
  stAt.stPosition = {fn_rFromFloat(C_dPadX), 0, 0};
  stAt.stDirection = {C_rOne, 0, 0};
  stCar *p_stCar = &g_ax_stCars[0];
  for (stWheel &w : p_stCar->stMeca_.ax_stWheel) w.p_stSector = nullptr, w.p_stFaceObject = nullptr;
  fn_lPlaceCarOnGrid(p_stCar, &stAt, 1);
  fn_vUpdateCarDisplayMatrix(p_stCar);
}

void fn_vPadStep(stDriveWorld *p_stW) {
  g_a_stCompetitor[0].ulControl = C_ulCtrlAccelerate | (0xFFFu << 20);
  DRV_fn_vStep(p_stW);
  stMeca &m = g_ax_stCars[0].stMeca_;
  const tdrReal dx = m.stPosition.x - fn_rFromFloat(C_dPadX), dy = m.stPosition.y;
  if (std::fabs(dx / 65536.0) < C_dPadReach && std::fabs(dy / 65536.0) < 2.0) return;
  const stVector d = {dx, dy, 0};
  m.stPosition = fn_stSub(m.stPosition, d);
  for (stWheel &w : m.ax_stWheel) {
    w.stContactPoint = fn_stSub(w.stContactPoint, d);
    w.p_stSector = nullptr;
    w.p_stFaceObject = nullptr;
  }
  fn_vUpdateCarDisplayMatrix(&g_ax_stCars[0]);
}

// The human car's top speed (km/h) after the set-up pages are read as the race preparation
// reads them, the rear wing set through the wing page when fRearWing >= 0, and the race
// set-up applied at the start.
double fn_dTopSpeed(stDriveWorld *p_stW, const std::string &szInstall, float fRearWing, int32_t *p_lPageWing) {
  DRV_fn_vLoadWorld(p_stW, szInstall, 1, 1, C_szGrandPrixCircuitName);
  g_bSplitScreen = 0;
  g_a_stGridSlots[0].p_stRosterDriver = &p_stW->a_stDrivers[0];
  g_lPlayerGridSlot[0] = 0;
  fn_vReadPlayerSetupPages(1);
  g_lCurrentPlayer = 0;
  g_lEditedSetup = 1;
  if (fRearWing >= 0) {
    stMenuStaticValueObject stValue{};
    stValue.eKind = eMenuKindStValue;
    stValue.fValue = fRearWing;
    SetAileronInclineRearValue(&stValue);
  }
  *p_lPageWing = g_a_stCarSetupValues[0][1].lAileronInclineRear;
  fn_vApplyPlayerSetups();
  fn_vPlaceOnPad();
  double t = 0, dTop = 0, dTopAt = 0;
  while (t < 90) {
    fn_vPadStep(p_stW);
    t += 1.0 / 60.0;
    const double v = fn_dSpeed();
    if (v > dTop + 0.1) dTop = v, dTopAt = t;
    if (t - dTopAt > 3) break;
  }
  return dTop * 3.6;
}

// In a child: exit 0 when the lowered wing is faster, the figures written to szReport.
[[noreturn]] void fn_vCompare(const std::string &szInstall, const std::string &szReport) {
  DRV_fn_vOpenBoard();
  if (!WRT_fn_bPrepareInstallation(szInstall)) std::_Exit(2);
  fn_vInitEventTypes();
  if (!WRT_fn_bWriteCircuit(C_szGrandPrixCircuitFile, WRT_fn_stMakeCircuit(WRT_fn_stGrandPrixLayout())) ||
      !WRT_fn_bWriteSetupFile(
          WRT_fn_szDataPath(szInstall, std::string(C_szGrandPrixCircuitName) + ".CRS", eDataKindVoitures),
          {WRT_fn_stRacingSetup("Setup 0", eWrtWingsHighDownforce)}))
    std::_Exit(2);
  static stDriveWorld s_stWorld;
  int32_t lDefaultWing = 0, lLoweredWing = 0;
  const double dDefault = fn_dTopSpeed(&s_stWorld, szInstall, -1, &lDefaultWing);
  const double dLowered = fn_dTopSpeed(&s_stWorld, szInstall, 0, &lLoweredWing);
  std::ofstream(szReport) << "default rear wing " << lDefaultWing / 65536.0 << " deg: top speed " << dDefault
                          << " km/h\nrear wing " << lLoweredWing / 65536.0 << " deg: top speed " << dLowered
                          << " km/h\n";
  std::_Exit(lLoweredWing == 0 && lDefaultWing > 0 && dLowered > dDefault + 1.0 ? 0 : 3);
}

// The figures' file of the test run by process lPid (the child writes its parent's).
std::string fn_szReport(long lPid) {
  return (std::filesystem::temp_directory_path() / ("zarn_setup_drive_" + std::to_string(lPid) + ".txt")).string();
}

TEST(SetupDrive, RearWingLoweredOnTheWingPageRaisesTheTopSpeed) {
  const std::string szInstall = TST_fn_szFreshFolder("zarn_setup_drive_") + "/install";
  EXPECT_EXIT(fn_vCompare(szInstall, fn_szReport(static_cast<long>(getppid()))), ::testing::ExitedWithCode(0), "");
  const std::string szReport = fn_szReport(static_cast<long>(getpid()));
  std::ifstream xIn(szReport);
  const std::string szFigures((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
  std::printf("%s", szFigures.c_str());
  EXPECT_FALSE(szFigures.empty());
  std::error_code xError;
  std::filesystem::remove(szReport, xError);
}

} // namespace
