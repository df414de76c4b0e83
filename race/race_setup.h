// Race launch, loading and start: the competitor records, the settling run and the
// display parameters of a race.
#pragma once
#include <cstdint>

struct stCar;

extern int32_t g_lNominalStep; // 16.16 s of one nominal frame: 1092 (1/60 s) or 936 (1/70 s)
extern int32_t g_lDemoCarCount;
extern int32_t g_lScreenBufferSize; // bytes of the software screen buffer
extern uint8_t g_bWideScreenBuffer;
extern uint8_t g_bTrueColourBuffer;
extern uint8_t g_bSingleView;
extern int32_t g_a_lViewOffset[2]; // view 1's offset beside (x) or below (y) view 0
extern int32_t g_lSettlingSteps;   // steps the last settling run made
// Settled reference of each race car for the replay: position height less its lowest wheel.
extern int32_t g_a_lSettledReference[26];

int32_t fn_lLaunchRace(const char *szCircuitFile, int32_t lLaps, int32_t lComputers, int32_t lHumans, stCar *a_stCars,
                       int32_t lFlag);
int32_t fn_lLoadRace(const char *szCircuitFile, int32_t lLaps, int32_t lComputers, int32_t lHumans, stCar *a_stCars,
                     int32_t lFlag);
void fn_vStartRace();
void fn_vCreateCompetitors();
void fn_vPrepareRaceStart();
void fn_vSetupRaceDisplay();
void fn_vLoadRaceCars();
void fn_vInitRaceEffects();
void fn_vResetPhysicsFactors();
void fn_vSetScreenBufferSize(uint8_t ucDisplayMode);
void fn_vSetSplitScreenWindows();
void fn_vReorderGridForPlayers();
// Seeds every generator of the race from the race seed, so that a race is repeatable
// from its seed and inputs.
void fn_vSeedRaceRandom(uint32_t ulSeed);
