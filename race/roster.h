// Roster "MenuInit.BSS" (racing teams, drivers, the menus' settings block), the
// 32-slot starting grid, its completion for a game mode and the grid placement.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCar;
struct stCompetitor;
struct stStartPosition;

constexpr const char *C_szRosterFile = "MenuInit.BSS";
constexpr uint32_t C_ulRosterFormatWord = 69;
constexpr int32_t NB_MAX_ROSTER_TEAMS = 16;
constexpr int32_t NB_MAX_ROSTER_DRIVERS = 32;
constexpr int32_t NB_MAX_TEAM_DRIVERS = 2;
constexpr int32_t NB_GRID_SLOTS = 32;
constexpr int32_t C_lMenuSettingsSize = 140;
constexpr int32_t C_lRosterFormatMode = 6;

struct stRosterDriver;
struct stRosterTeam {
  uint32_t ulId;
  char szName[32]; // names the driver's computer-driver profile
  int32_t lNbDrivers;
  uint8_t ucClass; // 2 front, 1 middle, 0 back of the grid
  stRosterDriver *a_p_stDriver[NB_MAX_TEAM_DRIVERS];
};
struct stRosterDriver {
  uint32_t ulId;
  char szFirstName[32];
  char szName[32];     // names the driver's computer-driver profile
  char szText3[64];    // names the driver's car set-up
  char szCarModel[64]; // the car model the driver drives: names its car object, grid slot and team
  char szText5[64];
  char szCode[4];
  stRosterTeam *p_stTeam;
};
extern stRosterTeam g_a_stRosterTeams[NB_MAX_ROSTER_TEAMS];
extern int32_t g_lNbRosterTeams;
extern stRosterDriver g_a_stRosterDrivers[NB_MAX_ROSTER_DRIVERS];
extern int32_t g_lNbRosterDrivers;
extern char g_szRosterCarProject[256]; // the name the car bank reads its structures with
extern uint8_t g_a_ucMenuSettings[C_lMenuSettingsSize];
extern uint8_t g_bRosterLoaded;

constexpr uint8_t C_ucGridHuman = 1;
constexpr uint8_t C_ucGridComputer = 2;
constexpr uint8_t C_ucGridEmpty = 8;
struct stGridSlot {
  stRosterDriver *p_stRosterDriver;
  int32_t lGridPosition; // 1-based, -1 not dealt yet
  uint8_t ucState;
  char szName[35]; // the player's name
};
extern stGridSlot g_a_stGridSlots[NB_GRID_SLOTS];

void fn_vReadMenuInitBSS();
void fn_vBuildStartingGrid();
void fn_vFillGridWithComputerDrivers();
void fn_vFinishRaceSetup();
void fn_vDealGridPositions();
// Gives each used slot whose position is missing, outside the grid or held by an earlier
// slot the first free position.
void fn_vResolveGridPositionClashes(stGridSlot *a_stSlots);
// Grid positions of the slots by game mode: a network client's all first (its host deals
// the grid), all eighth with every car ranked first, from the standings in a championship
// with results, else the computer cars from the front and the humans behind them.
void fn_vAssignSetupGridPositions(stGridSlot *a_stSlots);
// One start position, at the middle of the first road face whose first corner lies
// beyond x = 65000 (16.16), for a circuit without any.
void fn_vComputeDefaultStartPosition();
// The positions the game mode deals (players, classes), before the rest are filled.
void fn_vDealModeGridPositions();
void fn_vChooseWeather();
int32_t fn_lFindTeamOfCarModel(stCompetitor *p_stComp, const char *szCarModel);
int32_t fn_lPlaceCarOnGrid(stCar *p_stCar, const stStartPosition *p_stStart, int32_t lSeatFlag);
void fn_vPlaceCompetitorOnGrid(stCompetitor *p_stComp);
int32_t fn_lRandomBetween(int32_t a, int32_t b);
void fn_vSeedGridRandom(uint32_t ulSeed);
