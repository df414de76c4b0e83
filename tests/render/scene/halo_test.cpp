// Halos of the sample circuit: read off, the start-light anchor, drawing only when on and
// from the sectors the current sector sees, and the unknown kind.
#include "race_scene_fixture.h"

#include "render/halo.h"
#include "sim/circuit.h"

namespace {

int32_t fn_lFirstSectorNotSeenFrom(int32_t lSector) {
  const stSecteur &s = Liste_Secteurs[lSector];
  for (int32_t i = 0; i < g_lNbSecteurs; ++i) {
    bool bSeen = i == lSector;
    for (int32_t k = 0; k < s.Nb_Visibles; ++k) bSeen = bSeen || s.Visibles[k] == &Liste_Secteurs[i];
    if (!bSeen) return i;
  }
  return -1;
}

TEST(Halos, TheGantryIsFoundOffAndDrawnOnlyWhenOnAndSeen) {
  ASSERT_TRUE(TST_fn_bRaceOnGrid());
  ASSERT_EQ(g_lStartLightSector, 4);
  ASSERT_EQ(g_lStartLightHalo, 0);
  stSecteur &stGantry = Liste_Secteurs[g_lStartLightSector];
  ASSERT_EQ(stGantry.Nb_Halos, 10);
  for (int32_t k = 0; k < stGantry.Nb_Halos; ++k) {
    EXPECT_EQ(stGantry.Halo[k].lOn, 0);
    EXPECT_EQ(stGantry.Halo[k].ulKind, C_ulHaloStartLight);
  }
  EXPECT_EQ(Liste_Secteurs[5].Halo[0].ulKind, C_ulHaloPlain);
  EXPECT_FLOAT_EQ(Liste_Secteurs[5].Halo[0].fHalfWidth, 1.2f);

  g_lViewType = 0;
  fn_vSelectViewport(0);
  fn_vSetFieldOfView(C_lDefaultFieldOfView, 0);
  fn_vSelectViewport(0);
  const stTransform stCam = TST_fn_stCamera(100.0, 0.0, 5.0, 0.0, 0.0);
  // Off: nothing; light 0 on (its two halos): two glows of four quads.
  BRD_fn_vTraceClear();
  fn_vDrawHalos(&stGantry, &stCam);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
  stGantry.Halo[0].lOn = stGantry.Halo[1].lOn = 1;
  BRD_fn_vTraceClear();
  fn_vDrawHalos(&stGantry, &stCam);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 16u);
  // From a sector that does not see the gantry's sector, nothing.
  const int32_t lBlind = fn_lFirstSectorNotSeenFrom(g_lStartLightSector);
  ASSERT_GE(lBlind, 0);
  bool bSeesGantry = false;
  for (int32_t k = 0; k < Liste_Secteurs[lBlind].Nb_Visibles; ++k)
    bSeesGantry = bSeesGantry || Liste_Secteurs[lBlind].Visibles[k] == &stGantry;
  if (!bSeesGantry) {
    BRD_fn_vTraceClear();
    fn_vDrawHalos(&Liste_Secteurs[lBlind], &stCam);
    EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
  }
  stGantry.Halo[0].lOn = stGantry.Halo[1].lOn = 0;
}

TEST(HalosDeathTest, AnUnknownKindStopsTheProgramWhenItsSectorIsDrawnEvenIfOff) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(TST_fn_bRaceOnGrid());
  stSecteur &s = Liste_Secteurs[5];
  s.Halo[0].ulKind = 7;
  const stTransform stCam = TST_fn_stCamera(100.0, 0.0, 5.0, 0.0, 0.0);
  EXPECT_EXIT(fn_vDrawSectorHalos(&s, &stCam), ::testing::ExitedWithCode(1), "Unknown HalO type.");
  s.Halo[0].ulKind = C_ulHaloPlain;
}

} // namespace
