// The audible-car list: filling, eviction of the farthest, silencing beyond 80.0 and
// relinking on return, removal keeping the order, and which cars may sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "race/race_pending.h"
#include "tests/race/views/views_fixture.h"

using namespace views_test;

namespace {

enum eOp { C_eMove, C_eFollow, C_eUpdate, C_eAdd, C_eRemove, C_eRetire, C_eSound };
struct stStep {
  eOp eKind;
  int32_t lCar;
  double dValue; // x of the car (move), distance (add)
  // Expected after the step: the listed cars in list order with their linked flags, and
  // the cars whose sounds were stopped by it.
  std::vector<std::pair<int32_t, int32_t>> a_stList;
  std::vector<int32_t> a_lStopped;
};
struct stCase {
  const char *szName;
  std::vector<stStep> a_stSteps;
};

class AudibleTest : public ViewsTest {
protected:
  // The engine-loop bits stand for a sounding car: stopping its sounds clears them.
  static void fn_vSoundAll() {
    for (int32_t i = 0; i < C_lNbCars; ++i) fn_stMeca(i).ucMecaFlags |= C_ucMecaEngineOnLoad;
  }
  static bool fn_bStopped(int32_t i) { return !(fn_stMeca(i).ucMecaFlags & C_ucMecaEngineOnLoad); }
};

TEST_F(AudibleTest, TheListKeepsTheNearCars) {
  // Listener at the origin (view 0's camera); car i stands at x = 10 (i + 1) unless moved.
  const std::vector<stCase> a_stCases = {
      {"five near cars: a farther newcomer stays out",
       {{C_eUpdate, 0, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, {}}}},
      {"a newcomer as far as the farthest replaces it",
       {{C_eUpdate, 0, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, {}},
        {C_eMove, 5, 50, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, {}},
        {C_eUpdate, 0, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 1}}, {4}}}},
      {"a nearer newcomer evicts the farthest, wherever it stands in the list",
       {{C_eUpdate, 0, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, {}},
        {C_eMove, 1, 70, {}, {}},
        {C_eMove, 5, 15, {}, {}},
        {C_eUpdate, 0, 0, {{0, 1}, {5, 1}, {2, 1}, {3, 1}, {4, 1}}, {1}}}},
      {"the followed car comes in at distance 0 in place of the farthest",
       {{C_eUpdate, 0, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, {}},
        {C_eMove, 5, 300, {}, {}},
        {C_eFollow, 5, 0, {}, {}},
        {C_eUpdate, 0, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 1}}, {4}},
        // No longer followed, car 5 is the farthest at 300: car 4 takes its place back.
        {C_eFollow, 0, 0, {}, {}},
        {C_eUpdate, 0, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, {5}}}},
      {"beyond 80.0 a listed car is silenced once and stays; it is linked again on return",
       {{C_eMove, 5, 500, {}, {}},
        {C_eMove, 1, 79, {}, {}},
        {C_eUpdate, 0, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, {}},
        {C_eMove, 1, 81, {}, {}},
        {C_eUpdate, 0, 0, {{0, 1}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}, {1}},
        {C_eSound, 0, 0, {}, {}},
        {C_eUpdate, 0, 0, {{0, 1}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}, {}},
        {C_eMove, 1, 80, {}, {}},
        {C_eUpdate, 0, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, {}}}},
      {"a far car enters the list unlinked",
       {{C_eAdd, 2, 90, {{2, 0}}, {}}, {C_eUpdate, 0, 0, {{2, 1}, {0, 1}, {1, 1}, {3, 1}, {4, 1}}, {}}}},
      {"removing the second of four keeps the order of the others",
       {{C_eAdd, 1, 10, {{1, 0}}, {}},
        {C_eAdd, 2, 20, {{1, 0}, {2, 0}}, {}},
        {C_eAdd, 3, 30, {{1, 0}, {2, 0}, {3, 0}}, {}},
        {C_eAdd, 4, 40, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, {}},
        {C_eRemove, 2, 0, {{1, 0}, {3, 0}, {4, 0}}, {2}},
        {C_eRemove, 5, 0, {{1, 0}, {3, 0}, {4, 0}}, {}},
        {C_eRemove, 4, 0, {{1, 0}, {3, 0}}, {4}}}},
      {"retired cars are passed over by the update but stay listed",
       {{C_eUpdate, 0, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, {}},
        {C_eRetire, 2, 0, {}, {}},
        {C_eMove, 2, 500, {}, {}},
        {C_eMove, 5, 5, {}, {}},
        // Car 2 keeps its old distance 30: car 5 evicts car 4 (50), not the far car 2.
        {C_eUpdate, 0, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {5, 1}}, {4}}}},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    fn_vResetAudibleCars();
    Table_Joueurs[0] = stPlayerView{};
    for (int32_t i = 0; i < C_lNbCars; ++i) {
      fn_vPlaceCar(i, V(10.0 * (i + 1), 0, 0), 0);
      g_a_stCompetitor[i].aucFlags[1] = 0;
    }
    fn_vSoundAll();
    for (size_t k = 0; k < c.a_stSteps.size(); ++k) {
      const stStep &s = c.a_stSteps[k];
      SCOPED_TRACE("step " + std::to_string(k));
      stCompetitor *p_stComp = &g_a_stCompetitor[s.lCar];
      switch (s.eKind) {
      case C_eMove: fn_vPlaceCar(s.lCar, V(s.dValue, 0, 0), 0); continue;
      case C_eFollow: Table_Joueurs[0].lFollowed = s.lCar; continue;
      case C_eRetire: p_stComp->aucFlags[1] |= 1; continue;
      case C_eSound: fn_vSoundAll(); continue;
      case C_eUpdate: fn_vUpdateAudibleCars(&Table_Joueurs[0]); break;
      case C_eAdd: EXPECT_TRUE(fn_bAddAudibleCar(p_stComp, fn_rFromFloat(s.dValue))); break;
      case C_eRemove: fn_vRemoveAudibleCar(p_stComp); break;
      }
      ASSERT_EQ(g_lNbAudibleCars, static_cast<int32_t>(s.a_stList.size()));
      for (size_t e = 0; e < s.a_stList.size(); ++e) {
        EXPECT_EQ(g_a_stAudibleCars[e].p_stCompetitor, &g_a_stCompetitor[s.a_stList[e].first]) << "entry " << e;
        EXPECT_EQ(g_a_stAudibleCars[e].lLinked, s.a_stList[e].second) << "entry " << e;
      }
      for (int32_t i = 0; i < C_lNbCars; ++i) {
        bool bExpected = false;
        for (int32_t l : s.a_lStopped) bExpected = bExpected || l == i;
        EXPECT_EQ(fn_bStopped(i), bExpected) << "car " << i;
      }
      fn_vSoundAll();
    }
  }
}

TEST_F(AudibleTest, OnlyTheFirstListedCarsWithinTheLimitMaySound) {
  Table_Joueurs[0].lFollowed = 0;
  fn_vUpdateAudibleCars(&Table_Joueurs[0]);
  ASSERT_EQ(g_lNbAudibleCars, 5);
  struct stCase {
    int32_t lLimit;
    std::vector<bool> a_bAudible; // cars 0..5
  };
  const stCase a_stCases[] = {
      {5, {true, true, true, true, true, false}},
      {2, {true, true, false, false, false, false}},
      {0, {false, false, false, false, false, false}},
  };
  for (const stCase &c : a_stCases) {
    g_lAudibleLimit = c.lLimit;
    for (int32_t i = 0; i < C_lNbCars; ++i)
      EXPECT_EQ(fn_bIsCarAudible(&fn_stMeca(i)), c.a_bAudible[i]) << "limit " << c.lLimit << " car " << i;
  }
  g_lAudibleLimit = C_lNbAudibleCars;
  // The sound object is the car's mechanics record, nothing else of it.
  EXPECT_FALSE(fn_bIsCarAudible(&g_ax_stCars[0]));
  // Emptied at the race start.
  EXPECT_EQ(fn_vResetAudibleCars(), 1);
  EXPECT_FALSE(fn_bIsCarAudible(&fn_stMeca(0)));
}

} // namespace
