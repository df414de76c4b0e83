// Sector sprites of the sample circuit: the race load leaves them out; loaded after the
// circuit, the walls turn to the camera about the axis running up each wall.
#include "race_scene_fixture.h"

#include <cmath>
#include <vector>

#include "render/machines/pc/voodoo/glide_device.h"
#include "render/sector_sprite.h"
#include "sim/circuit.h"
#include "tools/writers/circuit_sample.h"

namespace {

int64_t fn_llSprites() {
  int64_t ll = 0;
  for (int32_t i = 0; i < g_lNbSecteurs; ++i)
    if (Liste_Secteurs[i].Route) ll += Liste_Secteurs[i].Route->lNbSprites;
  return ll;
}

TEST(SectorSprites, TheSampleWallsAreReadAndDrawnAsSprites) {
  ASSERT_TRUE(TST_fn_bRaceOnGrid());
  const std::string szFolder = TST_fn_szFreshFolder("sector_sprites_");
  EXPECT_EQ(fn_llSprites(), 0);
  TST_fn_vDrawGridView(eViewChase);
  const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  const std::vector<uint16_t> a_uwWalls(p_uw, p_uw + BRD_C_lWidth * 480);

  // The race is shared by the program's tests: the circuit's faces go back to drawing the
  // walls however this test ends (loading the sprites took one off each wall face's flags).
  struct stFaceFlags {
    std::vector<uint8_t> a_ucFlags;
    stFaceFlags() {
      for (int32_t i = 0; i < g_lNbSecteurs; ++i)
        if (const stObjet *p = Liste_Secteurs[i].Route) {
          for (int32_t q = 0; q < p->Nb_Quadrilateres; ++q) a_ucFlags.push_back(p->P_Quadrilatere[q].ucFlags2);
          for (int32_t t = 0; t < p->Nb_Triangles; ++t) a_ucFlags.push_back(p->P_Triangle[t].ucFlags2);
        }
    }
    ~stFaceFlags() {
      size_t k = 0;
      for (int32_t i = 0; i < g_lNbSecteurs; ++i)
        if (stObjet *p = Liste_Secteurs[i].Route) {
          for (int32_t q = 0; q < p->Nb_Quadrilateres; ++q) p->P_Quadrilatere[q].ucFlags2 = a_ucFlags[k++];
          for (int32_t t = 0; t < p->Nb_Triangles; ++t) p->P_Triangle[t].ucFlags2 = a_ucFlags[k++];
          p->lNbSprites = 0;
          p->p_stSprites = nullptr;
          p->p_stSpritePoints = nullptr;
        }
    }
  } stRestore;
  // The board's set-up at start-up builds the direction table the sprites turn by.
  fn_vBuildDirectionTable();
  fn_vLoadSectorSprites(C_szSampleCircuitName);
  // Every sector has its two walls, one quad a slice each; each sprite stands on its wall's
  // foot and reaches its top, as wide there as the far end's fixed half width. A wall is
  // taller on the banked outside, by twice the rise of its foot.
  const double C_dMostWallHeight =
      C_dSampleWallHeight + 2 * C_dSampleBank * (C_dSampleRoadHalfWidth + C_dSampleKerbWidth + C_dSampleVergeWidth);
  for (int32_t i = 0; i < g_lNbSecteurs; ++i) {
    const stObjet *p_stRoute = Liste_Secteurs[i].Route;
    ASSERT_NE(p_stRoute, nullptr);
    EXPECT_GT(p_stRoute->lNbSprites, 0) << i;
    EXPECT_EQ(p_stRoute->lNbSprites % 2, 0) << i;
    for (int32_t s = 0; s < p_stRoute->lNbSprites; ++s) {
      const stVector &a = p_stRoute->p_stSpritePoints[2 * s], &b = p_stRoute->p_stSpritePoints[2 * s + 1];
      const double dx = (b.x - a.x) / 65536.0, dy = (b.y - a.y) / 65536.0, dz = (b.z - a.z) / 65536.0;
      EXPECT_GE(std::fabs(dz), C_dSampleWallHeight - 0.01) << i << " " << s;
      EXPECT_LE(std::fabs(dz), C_dMostWallHeight + 0.01) << i << " " << s;
      EXPECT_LT(std::fabs(dx) + std::fabs(dy), 0.01) << i << " " << s;
      EXPECT_EQ(p_stRoute->p_stSprites[s].fHalfWidth2, C_fSpriteFarHalfWidth);
      EXPECT_GT(p_stRoute->p_stSprites[s].fHalfWidth1, 1.0f);
    }
  }
  TST_fn_vDrawGridView(eViewChase);
  // The back buffer is looked up again after the frame.
  p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  EXPECT_NE(std::vector<uint16_t>(p_uw, p_uw + BRD_C_lWidth * 480), a_uwWalls);
  EXPECT_TRUE(TST_fn_xBackBufferMatches(C_szSceneReferences + "grid_chase_sprites.png",
                                        szFolder + "/grid_chase_sprites_actual.png"));
}

} // namespace
