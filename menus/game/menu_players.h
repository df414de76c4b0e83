// Who races, in the menus: the one-player start of a game set-up and its resets of the
// game, display and sound options, the split-screen choice, and the player's driver and
// team on the driver pages (driver and team pictures, the team list, the two drivers of
// the team, the custom championship's team page, the driver choice and the time-attack
// team and name). The players' drivers are the grid slots of race/roster.h. The dictionary
// functions are declared in menus/menu_functions.h.
#pragma once
#include <cstdint>

struct stMenuObject;
struct stMenuListBoxObject;
struct stRosterDriver;
struct stRosterTeam;

// The network game's count of remote players (0 outside a network game).
extern int32_t g_lNbRemotePlayers;

// Grid slots 1 to 31: no driver, no start position, empty, no name.
void fn_vClearGridSlots();
// REALISTIC single race, expert skill, free time attack; then the driving, breakdown, race
// condition and rule options, the race circuit list and the competitors of the mode.
void fn_vResetGameOptions();
// 640x480, every display flag on, the three sounds on at volume 100, applied to the
// sound engine's volume lines.
void fn_vResetDisplayAndSoundOptions();

// The current player's grid slot, driver and team (null when there is none).
stRosterDriver *fn_p_stPlayerDriver();
stRosterTeam *fn_p_stPlayerTeam();
// The roster team with that number, searched in roster order; null when none.
stRosterTeam *fn_p_stFindRosterTeam(int32_t lNumber);
// The team's first (0) or second (1) driver; null when the team has none there.
stRosterDriver *fn_p_stTeamDriver(const stRosterTeam *p_stTeam, int32_t lWhich);
// The key of a list's current line read as a decimal number; false when the object is
// no LISTBOX or its current line is outside its lines.
bool fn_bCurrentLineKeyNumber(const stMenuObject *p_stObject, int32_t *p_lNumber);

// The remembered list of teams (shared by the team lists of the driver pages).
stMenuListBoxObject *fn_p_stRememberedTeamList();
void fn_vRememberTeamList(stMenuObject *p_stObject);

// Page 53's objects shown again: the team list and the two team-driver buttons.
void fn_vRefreshTeamPage53();
// Page 56's team list shown again.
void fn_vRefreshTeamList56();
