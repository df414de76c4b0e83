// The game side of a network session: the session library started on the first network
// page, the chosen link opened, a session created as master or found and joined, the
// library's three callbacks (a discovered session, a joining player, a player who left),
// the player id table, the election of a new master, the presence messages, the ejection
// of silent players, leaving, and the poll the main loop calls once per pass.
#pragma once
#include <cstdint>

#include "net/multi_link.h"
#include "net/multi_state.h"

struct stNetLibSession;
struct stNetLibPlayer;

constexpr uint16_t C_uwMultiIpxSocket = 1617;
constexpr uint32_t C_ulMultiSilenceMs = 3000;  // a player silent for longer is ejected
constexpr uint32_t C_ulMultiPresenceMs = 1000; // presence when nothing was sent for longer
constexpr uint32_t C_ulMultiCarDataMs = 50;
constexpr uint32_t C_ulMultiConnectionTimeout = 15000;
constexpr uint32_t C_ulMultiJoinTimeout = 10000;
constexpr uint8_t C_ucMultiDiscoveryQuery = 52;
constexpr uint8_t C_ucMultiDiscoveryRestartQuery = 255;

// Poll modes: the game state byte the main loop passes.
constexpr uint8_t C_ucMultiPollMenus = 1;
constexpr uint8_t C_ucMultiPollRace = 2;

// ---- the session ----
// Starts the session library once and installs the callbacks.
void MULTI_fn_vInitNetwork();
// Opens the link of the chosen kind (true at once when it is open).
bool MULTI_fn_bInitTransport();
// Creates a session with this machine as master.
bool MULTI_fn_bCreateSession(const char *szName);
// Copies the discovered sessions (at most 8) into the lobby's list in ascending session
// id order; their count.
uint16_t MULTI_fn_uwGetSessionList();
// Joins the session of that entry of the lobby's list.
bool MULTI_fn_bJoinSession(uint16_t uwIndex);
void MULTI_fn_vLeaveSession();
// Creates or finds and joins a session over the chosen link.
bool MULTI_fn_bConnect(uint8_t bCreate);
bool MULTI_fn_bIsMaster();
// Ejects the player of the slot (warned first when asked).
bool MULTI_fn_bEjectPlayer(uint8_t ucSlot, uint8_t bWarn);
// The poll of the main loop: C_ucMultiPollMenus serves the lobby, C_ucMultiPollRace the
// car-state exchange; other modes do nothing.
uint8_t MULTI_fn_ucPollNetwork(uint8_t ucMode);

// ---- the session library's callbacks ----
uint8_t MULTI_fn_ucAcceptSession(stNetLibSession *p_stSession);
uint8_t MULTI_fn_ucAcceptPlayer(stNetLibPlayer *p_stJoiner, uint32_t *p_ulReason);
void MULTI_fn_vOnPlayerLeft(uint8_t ucPlayerId);

// ---- parts of the session's work ----
void MULTI_fn_vBuildPlayerIdTable();
void MULTI_fn_vElectNewMaster();
void MULTI_fn_vSendPresence();
void MULTI_fn_vCheckSilentPlayers();
// The race starts (network state 10): every player's last-message time becomes now, so
// nobody is ejected for the silence of the start synchronisation.
void MULTI_fn_vEnterRaceState();
// Back in the menus after a race: a session in the racing state returns to the lobby.
void MULTI_fn_vReturnToLobby();
// Installs the three callbacks and the connection time-out in the selected library.
void MULTI_fn_vInstallSessionCallbacks();
// The serial port the player chose in the port list (0 is COM1): the number of the
// selected line's "COMn" text; COM2 when there is no selected line.
uint8_t MULTI_fn_ucChosenComPort();
// The entry of the lobby's session list the player chose: the session list's selected
// line when the list holds it, else entry 0.
uint16_t MULTI_fn_uwChosenSession();
