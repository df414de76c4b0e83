// The sample installation's movable decor: read back from the circuit file, and a
// knocked cone comes to rest on the verge instead of falling through it.
#include <cstdlib>
#include <filesystem>

#include "core/shell_util.h"
#include "race/race_pending.h"
#include "sim/movable.h"
#include "tests/sim/circuit/circuit_fixture.h"

TEST_F(CircuitFileTest, SampleDecorHasMovableConesAndBoards) {
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_TRUE(std::filesystem::exists(szTool)) << szTool;
  const std::string szSample = m_szRoot + "/sample";
  ASSERT_EQ(std::system(("\"" + szTool + "\" \"" + szSample + "\" > /dev/null").c_str()), 0);
  ASSERT_TRUE(WRT_fn_bPrepareInstallation(szSample));
  fn_vRead("Ovalia.TR6");
  // Four tyre stacks, six cones, two boards.
  ASSERT_EQ(g_lNbObjetsCollisionnables, 12);
  const stObjet &stCone = Objets_Collisionnables[4];
  EXPECT_EQ(stCone.Masse, 4 * C_rOne);
  EXPECT_EQ(stCone.Position.x, 240 * C_rOne);
  ASSERT_EQ(stCone.Nb_Contacts, 4);
  EXPECT_NE(stCone.Contacts[0].p_stSector, nullptr);
  EXPECT_EQ(Objets_Collisionnables[10].Resistance, 10) << "boards break at the first real hit";

  // Knock the first cone along the verge and let it run for 10 s (600 steps of 1/60 s):
  // friction 0.5 takes 3.0 m/s below 0.5 in about 3.6 s.
  g_lDeltaTime = 1092;
  MEM_fn_vSelectBlock(C_ucGameBlockRace, &m_stRaceBlock);
  stObjet &o = Objets_Collisionnables[4];
  o.Vitesse = {3 * C_rOne, 0, C_rOne};
  for (int i = 0; i < 600; ++i) fn_vStepMovableObject(&o);
  MEM_fn_vSelectDynamic();
  ASSERT_EQ(g_lNbObjetsCollisionnables, 12) << "still on the circuit";
  // It slid forward and stopped (ground friction, then at rest below 0.5), resting with
  // its base contacts on the verge at z = 0 (contact radius 0.05 above it, within 0.1).
  EXPECT_GT(o.Position.x, 240 * C_rOne);
  EXPECT_EQ(o.Vitesse.x, 0);
  EXPECT_NEAR(o.Position.z / 65536.0, 0.05, 0.1);
}
