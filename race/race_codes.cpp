// What the typed codes change in a race.
#include "race/race_codes.h"

#include "core/typedcodes.h"
#include "race/classification.h"
#include "race/competitor.h"
#include "race/failures.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "race/views.h"
#include "replay/replay_records.h"
#include "sim/damage.h"

// Carries out the requests left in shared variables: win at once, set up the second view, repair
// the cars. fn_vApplyTypedCodeEffects tests them in that order and resets each after acting, so a
// request acts once. Winning rewrites the ranking table and the timing records' own ranks
// together, because the two must agree.
void fn_vWinRaceAtOnce(int32_t lCar) {
  const int32_t n = fn_lNbTimedCars();
  if (lCar < 0 || lCar >= n) return;
  for (int32_t r = 1; r <= n; ++r)
    if (stTimingRecord *p_stR = g_a_p_stRanking[r]) p_stR->ulFlags = (p_stR->ulFlags & ~3u) | C_ulTimingFinished;
  g_stRaceTiming.ucNbFinished = static_cast<uint8_t>(n);
  g_stRaceTiming.lKeysWord = 1;
  g_lRecordsDisabled = 1;
  stTimingRecord *p_stChosen = &g_a_stTimingRecord[lCar];
  const uint32_t ulRank = p_stChosen->ulRank;
  // The shift below relies on the record and the ranking table agreeing; otherwise the order
  // stays, though the cars are already marked finished.
  if (ulRank < 1 || ulRank > static_cast<uint32_t>(n) || g_a_p_stRanking[ulRank] != p_stChosen) return;
  // Runs from the chosen rank upwards so no entry is overwritten before it is moved: from rank 4,
  // 3 goes to 4, 2 to 3, 1 to 2, which frees rank 1.
  for (uint32_t r = ulRank; r > 1; --r) {
    g_a_p_stRanking[r] = g_a_p_stRanking[r - 1];
    if (g_a_p_stRanking[r]) g_a_p_stRanking[r]->ulRank = r;
  }
  g_a_p_stRanking[1] = p_stChosen;
  p_stChosen->ulRank = 1;
}

void fn_vRepairAllCompetitors() {
  const int32_t n = g_lNbCompetitors < C_lNbMaxCompetitors ? g_lNbCompetitors : C_lNbMaxCompetitors;
  for (int32_t i = 0; i < n; ++i) {
    stCompetitor &c = g_a_stCompetitor[i];
    if (!c.p_stCar) continue;
    fn_vRepairCar(i, 1, 100 * C_rOne);
    fn_vInitCompetitorReliability(&c);
    fn_vReinstateInClassification(&c);
  }
}

void fn_vSetUpSecondView() {
  stPlayerView &v = Table_Joueurs[1];
  v.lFollowed = 0;
  v.lViewType = 3;
  v.rChaseDistance = -5 * C_rOne;
  v.rChaseHeight = 3 * C_rOne;
  v.lCameraParam = 3 * C_rOne;
  v.alLoadOnly[0] = v.alLoadOnly[1] = 105;
  v.alCameraState[0] = 0;
  v.alCameraState[2] = 3;
}

void fn_vApplyTypedCodeEffects() {
  // Car 0 is a valid choice, so a negative index stands for no request.
  if (g_lWinAtOnceCar >= 0) {
    fn_vWinRaceAtOnce(g_lWinAtOnceCar);
    // The championship form moves the championship on to its last race.
    if (g_bWinAtOnceChampionship) g_lChampionshipRace = g_lChampionshipRaces - 1;
    g_lWinAtOnceCar = -1;
  }
  if (g_bSecondViewRequest) {
    fn_vSetUpSecondView();
    g_bSecondViewRequest = 0;
  }
  if (g_bRepairAllCars) {
    fn_vRepairAllCompetitors();
    g_bRepairAllCars = 0;
  }
}
