// The race state and the race settings.
#include "race/race_state.h"

#include "core/typedcodes.h"
#include "race/competitor.h"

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
int32_t g_lRaceLengthPercent = 100;
uint8_t g_bEasyDriving;
uint8_t g_bSuspensionBreaking;
uint8_t g_bFollowNetworkHost;
uint8_t g_bSplitScreen;
int32_t g_lWeatherSetting;
int32_t g_lRaceWeather;
int32_t g_lRaceLaps;
int32_t g_a_lModePair[2];
int32_t g_lChampionshipRace;
int32_t g_lChampionshipRaces;
int32_t g_lPlayerGridSlot[2] = {0, 1};
char g_szCircuitFile[256];
int32_t g_a_lCustomDrivers[32] = {-1};
uint32_t g_ulRaceOptions = 1;
uint32_t g_ulRaceSeed = 1;
int32_t g_lSimplifiedBatch = 1;
tdrReal g_rTrackWetness;
uint8_t g_bSpeedLimitOption;
uint8_t g_bSelfGuidingOption;
uint8_t g_ucDamageMode;
