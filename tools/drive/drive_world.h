// A small driving world shared by the driving program, the physics tests and the
// benchmark: the sample circuit and car set-ups read into the game's records, cars
// on the grid, settled, and a simulation step that runs each car's driver and
// physics callbacks, its recovery timer and display matrix.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/maths.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "core/shell_util.h"
#include "platform/board.h"
#include "race/race_pending.h"
#include "race/events.h"
#include "race/roster.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/palette.h"
#include "render/tex_memory.h"
#include "render/tex_project.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/circuit.h"
#include "sim/contact.h"
#include "sim/damage.h"
#include "sim/control.h"
#include "sim/display.h"
#include "sim/integrate.h"
#include "tools/writers/texture_samples.h"
#include "sim/lod.h"
#include "sim/physics.h"
#include "sim/physics_race.h"
#include "sim/recovery.h"
#include "sim/setup.h"
#include "sim/simplified.h"
#include "tools/writers/circuit_sample.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/setup_writer.h"

constexpr int32_t C_lDriveStep = 1092; // 1/60 s

// The sample set-up with the gearbox the physics tests work their values from: final
// drive 30, gears 1.05 to 2.8, so sixth gear is 30 / 2.8 and the rev-limited top speed
// 49.85 m/s.
inline stWrtSetup DRV_fn_stDriveSetup(const std::string &szName) {
  stWrtSetup s = WRT_fn_stSampleSetup(szName);
  s.a_fGear = {1.05f, 1.2f, 1.4f, 1.7f, 2.1f, 2.8f, -3.0f, 0.0f, 30.0f, 0.0f};
  return s;
}

struct stDriveWorld {
  stMemoryBlock stRaceBlock{};
  std::vector<stRosterDriver> a_stDrivers;
  st3DCar st3DModel{};
  stPrisme stPrism{};
  int32_t lNbCars = 0;
};

// The scripted driver: the control word as the script left it, steered digitally.
inline void DRV_fn_vScriptDriver(stCompetitor *p_stComp) { fn_vSteerDigital(p_stComp->p_stCar, p_stComp->ulControl); }

// Opens the board (the circuit's textures are loaded into it) once per process.
inline void DRV_fn_vOpenBoard() {
  static bool s_bOpen = false;
  if (s_bOpen) return;
  s_bOpen = true;
  MEM_fn_vInitModule();
  fn_vInitMathTables();
  BRD_fn_vSetBoardAbsent(false);
  BRD_fn_vSetWindowOpenFails(false);
  grGlideInit();
  g_bBilinearFiltering = 0;
  g_bGlideFirstOpen = 1;
  fn_vOpenDefaultGlideWindow();
}

// Writes the sample circuit and the driving set-ups into the installation.
inline bool DRV_fn_bWriteData(const std::string &szInstall, int32_t lNbCars) {
  if (!WRT_fn_bPrepareInstallation(szInstall)) return false;
  fn_vInitEventTypes();
  if (!WRT_fn_bWriteCircuit(C_szSampleCircuitFile, WRT_fn_stMakeSampleCircuit())) return false;
  std::vector<stWrtSetup> a_stSetups;
  for (int32_t i = 0; i < lNbCars; ++i) a_stSetups.push_back(DRV_fn_stDriveSetup("Setup " + std::to_string(i)));
  std::string szSetup = C_szSampleCircuitFile;
  szSetup = szSetup.substr(0, szSetup.rfind('.')) + ".CRS";
  return WRT_fn_bWriteSetupFile(WRT_fn_szDataPath(szInstall, szSetup, eDataKindVoitures), a_stSetups);
}

// Reads the circuit (the sample oval unless named) and the set-ups, places lNbCars cars
// on the grid (the first lNbHumans human, driven by the script) and lets them settle for 2 s.
inline void DRV_fn_vLoadWorld(stDriveWorld *p_stW, const std::string &szInstall, int32_t lNbCars, int32_t lNbHumans,
                              const char *szCircuit = C_szSampleCircuitName) {
  DRV_fn_vOpenBoard();
  std::strcpy(g_szLanguage, "English");
  std::strcpy(g_szCdRoot, "NULL");
  g_bCdFound = 0;
  WRT_fn_bPrepareInstallation(szInstall);
  fn_vInitEventTypes();
  fn_vSetTextureDefaults();
  WRT_fn_vForgetLoadedTextures();
  fn_vResetCircuit();
  if (!p_stW->stRaceBlock.p_ucBegin) MEM_fn_vCreateBlock(&p_stW->stRaceBlock, C_a_ulGameBlockSize[C_ucGameBlockRace]);
  else MEM_fn_vResetBlock(&p_stW->stRaceBlock);
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &p_stW->stRaceBlock);
  fn_vReadBinaryCircuit((std::string(szCircuit) + ".TR6").c_str(), 0);
  std::snprintf(g_szCircuitFile, sizeof g_szCircuitFile, "%s.lev", szCircuit);
  g_lNbCompetitors = lNbCars;
  g_lNbRaceHumans = lNbHumans;
  g_lNbRaceComputers = lNbCars - lNbHumans;
  p_stW->lNbCars = lNbCars;
  p_stW->a_stDrivers.assign(static_cast<size_t>(lNbCars), stRosterDriver{});
  // A car model standing for the bank's: its bounding prism is what the physics reads.
  p_stW->stPrism = {147456, 62259, 32768, 164000, {0, 0, 13107}};
  p_stW->st3DModel = st3DCar{};
  p_stW->st3DModel.p_stPrisme = &p_stW->stPrism;
  fn_vResetSurfaceTable();
  // An installation of the sample-data builder has a roster and a car bank: its drivers
  // name the set-ups and the bank's models give the cars' bounding prisms.
  const bool bRoster = std::filesystem::exists(WRT_fn_szDataPath(szInstall, C_szRosterFile, eDataKindScripts));
  if (bRoster) {
    fn_vReadMenuInitBSS();
    fn_vReadCarBank();
  }
  for (int32_t i = 0; i < lNbCars; ++i) {
    if (bRoster && i < g_lNbRosterDrivers) p_stW->a_stDrivers[i] = g_a_stRosterDrivers[i];
    else {
      std::snprintf(p_stW->a_stDrivers[i].szCarModel, sizeof p_stW->a_stDrivers[i].szCarModel, "CAR%d", i);
      std::snprintf(p_stW->a_stDrivers[i].szText3, sizeof p_stW->a_stDrivers[i].szText3, "Setup %d", i);
    }
    g_ax_stCars[i] = stCar{};
    g_ax_stCars[i].lCarIndex = i;
    g_ax_stCars[i].p_st3DCar = &p_stW->st3DModel;
    if (bRoster && i < g_lNbCarModels && g_ax_stCarModels[i].p_st3DCar && g_ax_stCarModels[i].p_st3DCar->p_stPrisme)
      g_ax_stCars[i].p_st3DCar = g_ax_stCarModels[i].p_st3DCar;
    g_a_stCompetitor[i] = stCompetitor{};
    g_a_stCompetitor[i].p_stCar = &g_ax_stCars[i];
    g_a_stCompetitor[i].p_stRosterDriver = &p_stW->a_stDrivers[i];
    g_a_stCompetitor[i].ulFlags = i < lNbHumans ? C_ulCompHuman : C_ulCompComputer;
    g_a_stCompetitor[i].lPlayerIndex = i < lNbHumans ? i : 2;
    g_a_stCompetitor[i].rGapAhead = 0x7fffffff;
    g_a_stCompetitor[i].rLastImpactTime = -10 * C_rOne;
    g_a_lContactStepCounter[i] = 0;
  }
  // Damage states of an earlier world pointed into the race block, now reset.
  std::memset(g_ax_stAllCarDamage, 0, sizeof g_ax_stAllCarDamage);
  fn_vReadCarSetups(g_szCircuitFile);
  MEM_fn_vSelectDynamic();
  for (int32_t i = 0; i < lNbCars; ++i) {
    stCar *p_stCar = &g_ax_stCars[i];
    stMeca &m = p_stCar->stMeca_;
    fn_vInitCarMechanics(&m, p_stCar);
    fn_vAdjustEngineCurve(m.p_curEngineCurve, m.lEngineFriction);
    fn_lPlaceCarOnGrid(p_stCar, &g_a_stStartPositions[i % g_lNbStartPositions], 1);
    stCompetitor &r = g_a_stCompetitor[i];
    r.pfn_vPhysics = fn_vStepCarMechanics;
    r.pfn_vDriver = i < lNbHumans ? DRV_fn_vScriptDriver : fn_vComputerDriverCallback;
    r.pfn_vDecision = fn_vDecisionCallback;
    fn_vFindNearestPathPoint(&m.stPosition, &r.stCursor, 0, g_lNbMainArcs);
    fn_vUpdateCarDisplayMatrix(p_stCar);
  }
  // The race start's damage states, in the race block (cars whose model has part entries).
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &p_stW->stRaceBlock);
  fn_vCreateAllCarDamage();
  MEM_fn_vSelectDynamic();
  // The settling run of the race start: two nominal frames a step, brakes on.
  g_bStartSettling = 1;
  g_lRaceStartState = 0;
  g_rRaceTime = 0;
  g_lDeltaTime = 2 * C_lDriveStep;
  for (int32_t t = 0; t < 0x20000; t += g_lDeltaTime)
    for (int32_t i = 0; i < lNbCars; ++i) {
      g_a_stCompetitor[i].ulControl = C_ulCtrlBrake;
      fn_vStepCarMechanics(&g_a_stCompetitor[i]);
      fn_vUpdateCarDisplayMatrix(&g_ax_stCars[i]);
    }
  g_bStartSettling = 0;
  for (int32_t i = 0; i < lNbCars; ++i) {
    fn_vMeasureRideHeight(&g_ax_stCars[i]);
    g_a_stCompetitor[i].ulControl = 0;
  }
  g_lDeltaTime = C_lDriveStep;
}

// One simulation step of every car.
inline void DRV_fn_vStep(stDriveWorld *p_stW) {
  // The car tracker follows the human cars (the computer drivers move their own cursors).
  for (int32_t i = 0; i < g_lNbRaceHumans && i < p_stW->lNbCars; ++i) fn_vUpdateCarTracker(&g_a_stCompetitor[i]);
  for (int32_t i = 0; i < p_stW->lNbCars; ++i)
    if (tdpfnCompetitorCallback pfn = g_a_stCompetitor[i].pfn_vDecision) pfn(&g_a_stCompetitor[i]);
  for (int32_t i = 0; i < p_stW->lNbCars; ++i) {
    stCompetitor *p_stComp = &g_a_stCompetitor[i];
    if (tdpfnCompetitorCallback pfn = g_a_stCompetitor[i].pfn_vDriver) pfn(p_stComp);
  }
  for (int32_t i = 0; i < p_stW->lNbCars; ++i) {
    stCompetitor *p_stComp = &g_a_stCompetitor[i];
    if (tdpfnCompetitorCallback pfn = g_a_stCompetitor[i].pfn_vPhysics) pfn(p_stComp);
    fn_lUpdateCarRecoveryTimer(p_stComp->p_stCar);
    fn_vUpdateCarDisplayMatrix(p_stComp->p_stCar);
  }
  for (int32_t i = 0; i < p_stW->lNbCars; ++i) fn_lBuildWheelMatrices(&g_ax_stCars[i].stMeca_, &g_ax_stCars[i]);
  g_rRaceTime += g_lDeltaTime;
}

// FNV-1a over the simulated values of a car (no pointers).
inline uint64_t DRV_fn_ullHashCar(const stCar &stC, uint64_t h = 1469598103934665603ull) {
  auto fn_vMix = [&h](int32_t l) {
    for (int k = 0; k < 4; ++k) {
      h ^= static_cast<uint8_t>(static_cast<uint32_t>(l) >> (8 * k));
      h *= 1099511628211ull;
    }
  };
  auto fn_vVec = [&](const stVector &v) { fn_vMix(v.x), fn_vMix(v.y), fn_vMix(v.z); };
  const stMeca &m = stC.stMeca_;
  fn_vVec(m.stPosition);
  for (const stVector &r : m.stOrientation.a_stRow) fn_vVec(r);
  fn_vVec(m.stVelocity);
  fn_vVec(m.stAngularVelocity);
  for (tdrReal r : m.ax_rFreeMotion) fn_vMix(r);
  fn_vMix(m.rEngineSpeed), fn_vMix(m.rThrottle), fn_vMix(m.ucGear), fn_vMix(m.rFuel);
  for (const stWheel &w : m.ax_stWheel) {
    fn_vVec(w.stContactPoint);
    fn_vVec(w.stContactSpeed);
    fn_vMix(w.stLocalOffset.z), fn_vMix(w.rSuspensionSpeed), fn_vMix(w.rSpinSpeed), fn_vMix(w.rSteerAngle);
    fn_vMix(w.ucInContact), fn_vMix(w.lTyreWear);
  }
  return h;
}
