// Car dispatch over the grid of a network race.
#include <gtest/gtest.h>

#include <vector>

#include "net/net_dispatch.h"

namespace {

struct stDispatchCase {
  std::vector<stNetMachine> a_stMachines;
  int32_t lCars;
  std::vector<int32_t> a_lComputersPerMachine; // in ascending id order
  std::vector<uint8_t> a_ucOwners;             // per grid slot
};

class DispatchTest : public ::testing::TestWithParam<stDispatchCase> {};

TEST_P(DispatchTest, EveryMachineComputesTheSameGrid) {
  const stDispatchCase &k = GetParam();
  const int32_t n = static_cast<int32_t>(k.a_stMachines.size());
  for (const stNetMachine &stLocal : k.a_stMachines) {
    stNetGrid g;
    ASSERT_TRUE(NETDISP_fn_bDispatchGrid(k.a_stMachines.data(), n, stLocal.ucPlayerId, k.lCars, &g));
    EXPECT_EQ(g.lNbCars, k.lCars);
    EXPECT_EQ(std::vector<int32_t>(g.a_lComputersOfMachine, g.a_lComputersOfMachine + g.lNbMachines),
              k.a_lComputersPerMachine);
    EXPECT_EQ(std::vector<uint8_t>(g.a_ucOwner, g.a_ucOwner + k.lCars), k.a_ucOwners);
    for (int32_t s = 0; s < k.lCars; ++s) {
      const bool bHuman = s < g.lNbHumans;
      const bool bMine = g.a_ucOwner[s] == stLocal.ucPlayerId;
      const uint8_t ucKind = bHuman ? (bMine ? C_ucGridLocalHuman : C_ucGridRemoteHuman)
                                    : (bMine ? C_ucGridLocalComputer : C_ucGridRemoteComputer);
      EXPECT_EQ(g.a_ucKind[s], ucKind) << "slot " << s << " seen from " << int{stLocal.ucPlayerId};
    }
    for (int32_t s = k.lCars; s < C_lNbGridSlots; ++s) EXPECT_EQ(g.a_ucKind[s], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Grids, DispatchTest,
                         ::testing::Values(
                             // 11 computers over 3 machines: 4, 4 and 3, humans first by ascending id.
                             stDispatchCase{{{40, 0}, {12, 0}, {200, 0}},
                                            14,
                                            {4, 4, 3},
                                            {12, 40, 200, 12, 12, 12, 12, 40, 40, 40, 40, 200, 200, 200}},
                             // Two machines with one human each and a roster of 8.
                             stDispatchCase{{{9, 0}, {5, 0}}, 8, {3, 3}, {5, 9, 5, 5, 5, 9, 9, 9}},
                             // A machine with two players takes two grid slots.
                             stDispatchCase{{{5, 1}, {9, 0}}, 6, {2, 1}, {5, 5, 9, 5, 5, 9}},
                             // One machine alone.
                             stDispatchCase{{{77, 0}}, 4, {3}, {77, 77, 77, 77}},
                             // Fewer cars than humans: the grid holds what fits.
                             stDispatchCase{{{1, 1}, {2, 1}}, 3, {0, 0}, {1, 1, 2}},
                             // Empty entries and a repeated id are ignored.
                             stDispatchCase{{{255, 0}, {8, 0}, {4, 0}, {8, 0}}, 5, {2, 1}, {4, 8, 4, 4, 8}}));

TEST(DispatchRefusalTest, NoMachineGivesAnEmptyGrid) {
  stNetGrid g;
  const stNetMachine stNone = {255, 0};
  EXPECT_FALSE(NETDISP_fn_bDispatchGrid(&stNone, 1, 3, 10, &g));
  EXPECT_EQ(g.lNbCars, 0);
  EXPECT_FALSE(NETDISP_fn_bDispatchGrid(nullptr, 0, 3, 10, &g));
  g_stNetGrid = g;
  EXPECT_EQ(NETDISP_fn_ucCarOwner(0), C_ucNoPlayer);
  EXPECT_EQ(NETDISP_fn_ucCarOwner(-1), C_ucNoPlayer);
}

} // namespace
