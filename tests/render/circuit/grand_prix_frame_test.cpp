// The grid of the Grand Prix circuit, loaded through the game as a race on it is,
// drawn headless from the chase view behind the last car and compared with its reference.
#include "tests/render/scene/race_scene_fixture.h"

#include <cstring>

#include "sim/circuit.h"
#include "tools/writers/circuit_sample.h"

namespace {

TEST(GrandPrixFrame, TheGridFromTheChaseViewMatchesItsReference) {
  ASSERT_TRUE(TST_fn_bRaceOnGrid("Korvanta.lev"));
  ASSERT_STREQ(g_szCircuitName, C_szGrandPrixCircuitName);
  ASSERT_EQ(g_lNbRaceHumans + g_lNbRaceComputers, 22);
  const std::string szFolder = TST_fn_szFreshFolder("gp_frame_");
  BRD_fn_vTraceClear();
  TST_fn_vDrawGridView(eViewChase);
  EXPECT_GT(BRD_fn_ulTraceCount("grDrawTriangle"), 100u);
  EXPECT_TRUE(TST_fn_xBackBufferMatches(C_szSceneReferences + "korvanta_grid_chase.png",
                                        szFolder + "/korvanta_grid_chase_actual.png"));
}

} // namespace
