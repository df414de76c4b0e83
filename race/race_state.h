// The state of the race being run and the race settings chosen in the menus, read by
// the simulation and the race services.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "race/race_options.h"

extern int32_t g_lNbRaceHumans; // copies of the menu counts taken at race start
extern int32_t g_lNbRaceComputers;
extern int32_t g_lRaceStartState; // 1 start sequence, 0 under way, 3 cars frozen
extern int32_t g_lStartProcedure;
extern uint8_t g_bStartSettling; // the cars settle on their suspensions before the start
extern tdrReal g_rRaceTime;
extern uint8_t g_ucGameType;       // 0 EASY, 1 REALISTIC
extern uint8_t g_ucGameMode;       // 0 TRAINING .. 6 TIMEATTACK
extern uint8_t g_ucSkillLevel;     // 0 amateur, 1 professional, 2 expert
extern uint8_t g_ucTimeAttackMode; // 0 free run, 1 ghost
extern int32_t g_lRaceIndex;       // the current race's entry in the race circuit list
extern int32_t g_lCurrentPlayer;   // the human player whose settings the menu pages show
extern uint8_t g_bEasyDriving;
extern uint8_t g_bFollowNetworkHost;
extern uint8_t g_bSplitScreen;
extern int32_t g_lRaceWeather; // 0..2
extern int32_t g_lRaceLaps;
extern int32_t g_a_lModePair[2]; // the mode-dependent settings pair
// The championship's race counter and its number of races.
extern int32_t g_lChampionshipRace;
extern int32_t g_lChampionshipRaces;
extern int32_t g_lPlayerGridSlot[2]; // grid slot of each human player
extern char g_szCircuitFile[256];
extern int32_t g_a_lCustomDrivers[32]; // custom championship's driver ids, -1 ends
extern tdrReal g_rTrackWetness;
extern uint32_t g_ulRaceSeed; // every generator of a race starts from it
// FNV-1a over the simulated values of every race car (no pointers), their finishing and
// best-lap times, and the race clock: two runs of a race are the same when it is.
uint64_t fn_ullRaceStateHash();
extern int32_t g_lSimplifiedBatch; // steps predicted at once for simplified cars
