// The custom championship's field: a source list of the roster's drivers ("P" and a driver
// number) and teams (another letter and a team number), and the list of the drivers chosen
// so far, which are the race's competitors (g_a_lCustomDrivers, g_lNbCompetitors). The
// dictionary functions are declared in menus/menu_functions.h.
#pragma once
#include <cstdint>

struct stMenuObject;
struct stMenuListBoxObject;
struct stMenuListLine;
struct stRosterDriver;
struct stRosterTeam;

constexpr int32_t C_lNbMaxChosenDrivers = 32;

// Adds the driver to the chosen drivers and a line for him to the chosen-drivers list;
// nothing when he is already chosen or 32 are.
void fn_vAddChosenPilot(const stRosterDriver *p_stDriver);
// Appends the driver, or the team's drivers, named by a source line's key to the chosen
// drivers (no list line), then shows the page again.
void fn_vAddListLineToChosen(const stMenuListLine *p_stLine);
// Marks the source list (kept as the list of teams) and fills the chosen-drivers list.
void fn_vRefreshChosenPilotPage();
// Source lines of chosen drivers and of teams whose two drivers are chosen are made not
// selectable; the list is kept as the list of teams.
void fn_vMarkChosenPilotLines(stMenuObject *p_stObject);
// The instance of an INST.ST.OBJECT named by the team's number becomes current.
void fn_vSelectTeamInstance(stMenuObject *p_stObject, const stRosterTeam *p_stTeam);
