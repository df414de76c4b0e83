// The race state and the race settings.
#include "race/race_state.h"

#include "core/typedcodes.h"
#include "race/classification.h"
#include "race/competitor.h"
#include "sim/car.h"

// Holds the race state and the chosen settings with the values they start from, and folds a
// running race into one 64-bit hash. The variables are plain globals, so set-up code writes them
// before the simulation reads them. The hash walks the competing cars in index order, humans and
// computers together, after mixing in the race clock.
stCompetitor g_a_stCompetitor[C_lNbMaxCompetitors];
int32_t g_lNbCompetitors;
int32_t g_lNbRaceHumans;
int32_t g_lNbRaceComputers;
int32_t g_lRaceStartState;
int32_t g_lStartProcedure;
uint8_t g_bStartSettling;
tdrReal g_rRaceTime;
uint8_t g_ucGameType = 1;
uint8_t g_ucGameMode;
uint8_t g_ucSkillLevel;
uint8_t g_ucTimeAttackMode;
int32_t g_lRaceIndex;
int32_t g_lCurrentPlayer;
// Before the menus choose: full-length races with the automatic gearbox.
stRaceOptions g_stRaceOptions = [] {
  stRaceOptions st{};
  // A percentage of the circuit's own lap count: the race set-up multiplies by it and divides by
  // 100.
  st.lRaceLength = 100;
  return st;
}();
stPlayerDrivingOptions g_a_stPlayerDrivingOptions[2] = {{0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}};
uint8_t g_bEasyDriving;
uint8_t g_bFollowNetworkHost;
uint8_t g_bSplitScreen;
int32_t g_lRaceWeather;
int32_t g_lRaceLaps;
int32_t g_a_lModePair[2];
int32_t g_lChampionshipRace;
int32_t g_lChampionshipRaces;
int32_t g_lPlayerGridSlot[2] = {0, 1};
char g_szCircuitFile[256];
// Readers stop at the first -1, so this one entry makes the list empty even though the other 31
// start at 0.
int32_t g_a_lCustomDrivers[32] = {-1};
uint32_t g_ulRaceOptions = 1;
uint32_t g_ulRaceSeed = 1;
int32_t g_lSimplifiedBatch = 1;
tdrReal g_rTrackWetness;

uint64_t fn_ullRaceStateHash() {
  uint64_t h = 1469598103934665603ull;
  // Shifts take the bytes from lowest to highest, so the result does not depend on the machine's
  // byte order. Each byte is mixed in before the multiply, which makes the order of the values
  // count.
  auto fn_vMix = [&h](int32_t l) {
    for (int k = 0; k < 4; ++k) {
      h ^= static_cast<uint8_t>(static_cast<uint32_t>(l) >> (8 * k));
      h *= 1099511628211ull;
    }
  };
  auto fn_vVec = [&](const stVector &v) { fn_vMix(v.x), fn_vMix(v.y), fn_vMix(v.z); };
  fn_vMix(g_rRaceTime);
  for (int32_t i = 0; i < g_lNbRaceHumans + g_lNbRaceComputers && i < C_lNbMaxCompetitors; ++i) {
    const stMeca &m = g_ax_stCars[i].stMeca_;
    fn_vVec(m.stPosition);
    for (const stVector &r : m.stOrientation.a_stRow) fn_vVec(r);
    fn_vVec(m.stVelocity);
    fn_vVec(m.stAngularVelocity);
    fn_vMix(m.rEngineSpeed), fn_vMix(m.ucGear), fn_vMix(m.rFuel);
    for (const stWheel &w : m.ax_stWheel) fn_vVec(w.stContactPoint), fn_vMix(w.stLocalOffset.z);
    fn_vMix(fn_rFinishTime(i)), fn_vMix(fn_rBestLapTime(i));
  }
  return h;
}
