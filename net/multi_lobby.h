// The lobby of a session: each machine publishes a description of its human players and
// rebuilds a record per machine from everybody's descriptions; the master publishes the
// race settings in the session data and the others adopt them; the GO button runs a
// ready protocol with a 15-second countdown; received texts fill the chat ring.
#pragma once
#include <cstdint>

#include "net/multi_state.h"

struct stMenuObject;

constexpr uint32_t C_ulMultiCountdownMs = 15000;
constexpr uint32_t C_ulMultiPilotValidationMs = 400;
// Areas and objects of the lobby page.
constexpr int32_t C_lMultiCountdownArea = 10272;
constexpr int32_t C_lMultiRealisticArea1 = 10111;
constexpr int32_t C_lMultiRealisticArea2 = 10250;
constexpr const char *C_szMultiLobbyPage = "Page25.scp";
constexpr const char *C_szMultiNetworkPage = "Page18.scp";
constexpr const char *C_szMultiConnectedPage = "Page19.scp";

// The slot of the id in the player id table, 255 when it is not there.
uint8_t MULTI_fn_ucGetPlayerSlot(uint8_t ucId);
// A player's machine description as the session library holds it.
bool MULTI_fn_bGetMachineDescription(uint8_t ucId, stMultiMachineDesc *p_stDesc);

// ---- machines and descriptions ----
void MULTI_fn_vRebuildMachines();
void MULTI_fn_vSendLocalDescription();
bool MULTI_fn_bPlayerSettingsChanged();
// The local description from the local players' grid slots and the split-screen flag.
void MULTI_fn_vFillLocalDescription(stMultiMachineDesc *p_stDesc);
// Points local player lPlayer's grid slot at the roster entry with pilot id
// (slot of the local id) + 3 + lPlayer and names it "PILOTE01".
void MULTI_fn_vSetDefaultLocalPlayers();

// ---- race settings ----
void MULTI_fn_vPackSettings(stMultiSessionData *p_stData);
void MULTI_fn_vApplySettings(const stMultiSessionData *p_stData);
bool MULTI_fn_bSettingsChanged();
void MULTI_fn_vSendSessionSettings();
void MULTI_fn_vRefreshLobbyPage();

// ---- ready protocol and countdown ----
// The GO button of the lobby page (in a session).
void MULTI_fn_vPressGo();
// A ready message from the sender.
void MULTI_fn_vOnReady(uint8_t ucSender);
bool MULTI_fn_bAllPlayersReady();
void MULTI_fn_vResetLobby();
void MULTI_fn_vStartCountdown(uint32_t ulLength);
void MULTI_fn_vUpdateCountdown();
void MULTI_fn_vStopCountdown();
// The countdown's text for a length in ms: minutes, a colon, seconds padded with a space.
void MULTI_fn_vFormatCountdown(uint32_t ulMs, char *szOut, uint32_t ulSize);

// ---- chat ----
void MULTI_fn_vAddChatLine(const char *szText);

// ---- helpers the lobby pages may use ----
// The player names of a machine from its description into two buffers of 20 bytes;
// the number of players, 0 when the description cannot be read.
int32_t MULTI_fn_lGetMachinePlayerNames(uint8_t ucId, char *szName1, char *szName2);
// The machine whose first or second player has that name, 255 when none.
uint8_t MULTI_fn_ucFindMachineByName(const char *szName);
// Logs the human players of a machine; false when its extra-player byte is neither 0 nor 1.
bool MULTI_fn_bCheckMachinePlayers(uint8_t ucId);
void MULTI_fn_vLogPilots();
// True when the list box's lines differ from the discovered sessions' names, or from the
// machines' first player names.
bool MULTI_fn_bSessionListChanged(stMenuObject *p_stList);
bool MULTI_fn_bPlayerListChanged(stMenuObject *p_stList);
// Points grid slots 0 .. n-1 at roster entries 0 .. n-1.
void MULTI_fn_vPointSlotsAtRoster(int32_t lCount);
// True when the pilot of the team list's current line belongs to another player.
bool MULTI_fn_bTeamLineTaken(stMenuObject *p_stTeamList);
bool MULTI_fn_bSendStartPositions();
bool MULTI_fn_bValidatePilotSelection();
