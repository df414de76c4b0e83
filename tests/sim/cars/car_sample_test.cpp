// The sample installation's roster, car bank and set-ups read back, and the cars
// they make stand as a car should.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/board.h"
#include "race/race_pending.h"
#include "race/roster.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/palette.h"
#include "render/tex_memory.h"
#include "render/tex_project.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/debris.h"
#include "sim/setup.h"
#include "tests/sim/cars/cars_fixture.h"

namespace {

TEST_F(CarFilesTest, SampleCarsReadBack) {
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_TRUE(std::filesystem::exists(szTool)) << szTool;
  const std::string szSample = m_szInstall + "/sample";
  ASSERT_EQ(std::system(("\"" + szTool + "\" \"" + szSample + "\" > /dev/null").c_str()), 0);
  ASSERT_TRUE(WRT_fn_bPrepareInstallation(szSample));

  fn_vReadMenuInitBSS();
  ASSERT_EQ(g_lNbRosterTeams, 11);
  ASSERT_EQ(g_lNbRosterDrivers, 22);
  for (int32_t t = 0; t < 11; ++t) EXPECT_EQ(g_a_stRosterTeams[t].lNbDrivers, 2);

  fn_vOpenCarTextureBoard();
  g_lNbGameCars = 0;
  fn_vReadCarBank();
  // One palette name per racing team of the roster.
  EXPECT_EQ(g_lNbGameCars, 11);
  EXPECT_EQ(g_lNbPLSNames, 11);
  EXPECT_EQ(g_lNb3DCars, 1);
  EXPECT_EQ(g_lNbDescTextCars, 11);
  EXPECT_EQ(g_lNbCarModels, 22);
  const st3DCar &stModel = *g_ax_st3DCars[0].p_st3DCar;
  EXPECT_EQ(stModel.p_stOODDesc[0].wNbWheel, 4);
  EXPECT_GE(stModel.p_stOODDesc[0].wNbMainObj, 7);
  // Every structure the damage model names exists: the pieces that come off (46 front wing, 26 nose,
  // 2 rear wing, 34 engine cover), the loose wheel 19 and the damaged bodies 30 and 31.
  ASSERT_GE(stModel.lNbStructures, 47);
  for (int32_t s : {2, 19, 26, 30, 31, 34, 46}) EXPECT_GT(stModel.pp_stStructure[s]->Nb_Sommets, 0) << s;
  // The front loses its wing at level 2 and its nose at level 3, the rear its wing at its last level;
  // a wheel that comes off keeps a structure, so it becomes an object the cars can hit.
  const stOODDesc &stDesc = stModel.p_stOODDesc[0];
  EXPECT_EQ(stDesc.OODMainObj[1].lNbLevels, 3);
  EXPECT_EQ(stDesc.OODMainObj[2].lNbLevels, 2);
  EXPECT_EQ(stDesc.OODMainObj[0].lNbLevels, 2);
  for (int32_t w = 0; w < 4; ++w) {
    const stOODEntry &e = stDesc.OODWheel[w];
    EXPECT_GE(e.a_stLevel[e.lNbLevels - 1].a_stItem[0].wStructure, 0) << w;
  }
  // The five debris shapes are cut from those structures.
  fn_vInitDamage();
  fn_vCreateDebrisShapes();
  for (const stDebrisShape &stShape : g_a_stDebrisShapes) EXPECT_GT(stShape.lNbVertices, 0);

  g_lNbCompetitors = 22;
  g_lNbRaceHumans = 1;
  for (int32_t i = 0; i < 22; ++i) {
    g_ax_stCars[i] = stCar{};
    g_ax_stCars[i].lCarIndex = i;
    g_a_stCompetitor[i] = stCompetitor{};
    g_a_stCompetitor[i].p_stCar = &g_ax_stCars[i];
    g_a_stCompetitor[i].p_stRosterDriver = &g_a_stRosterDrivers[i];
    g_a_stCompetitor[i].ulFlags = i == 0 ? C_ulCompHuman : C_ulCompComputer;
  }
  fn_vReadCarSetups("Ovalia.lev");
  for (int32_t i = 0; i < 22; ++i) {
    stMeca &m = g_ax_stCars[i].stMeca_;
    fn_vInitCarMechanics(&m, &g_ax_stCars[i]);
    fn_vAdjustEngineCurve(m.p_curEngineCurve, m.lEngineFriction);
    EXPECT_NEAR(m.rDryMass / 65536.0, 600.0, 1.0) << i;
    // 490 kg sprung: about 4807 N.
    EXPECT_NEAR(-m.lBodyWeight, 4807, 2) << i;
    for (int32_t w = 0; w < 4; ++w) {
      const stWheel &stW = m.ax_stWheel[w];
      EXPECT_GT(stW.rRestPosition, stW.rTravelLow) << i << " " << w;
      EXPECT_LT(stW.rRestPosition, stW.rTravelHigh) << i << " " << w;
    }
    // The engine curve covers the engine from idle to the rev limit.
    const stEngineCurve &c = *m.p_curEngineCurve;
    EXPECT_LE(c.fMin, 158.0f);
    EXPECT_LE((m.rMaxEngineSpeed / 65536.0 - c.fMin) * c.fScale * 64 / 65, 63.0);
    for (int32_t g = 1; g < 6; ++g) EXPECT_GT(m.a_rGearRatio[g], m.a_rGearRatio[g + 1]) << g;
    EXPECT_NE(m.a_rGearRatio[8], 0);
  }
  // The grip curves cover every slip: the 'above' curves reach 90 degrees.
  const stCurve &stAbove = g_aa_stTyreCompounds[C_lTyreTableComputers][0].a_stGripCurve[1];
  EXPECT_GE(stAbove.fMin + 63.9f / stAbove.fScale, 1.5707f);
}

} // namespace
