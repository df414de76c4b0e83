// The state the game keeps about its network session: the network state, the player id
// table with each player's last-message time and ready flag, the master, the machine
// records built from the machines' descriptions, the lobby's counters, countdown and chat
// ring, and the objects and choices of the network pages. One machine per process: the
// state is three records (session, lobby, pages) and two flags the menus read, so a test
// can keep the state of several machines and swap them in turn.
#pragma once
#include <cstddef>
#include <cstdint>

struct stMenuObject;
struct stMenuArea;
struct stGridSlot;

// ---- network states ----
constexpr uint16_t C_uwNetStateRacing = 10;
constexpr uint16_t C_uwNetStateSearching = 12;
constexpr uint16_t C_uwNetStateLobby = 13;
constexpr uint16_t C_uwNetStateNoSession = 14;

// ---- sizes ----
// One slot per possible machine of a session.
constexpr int32_t C_lMultiNbSlots = 8;
constexpr int32_t C_lMultiNbRemoteMachines = C_lMultiNbSlots - 1;
constexpr uint8_t C_ucMultiNoId = 255;
constexpr int32_t C_lMultiNbListedSessions = 8;
constexpr int32_t C_lMultiSessionEntrySize = 24;
constexpr int32_t C_lMultiNbChatLines = 8;
constexpr int32_t C_lMultiChatLineSize = 128;
constexpr int32_t C_lMultiNameSize = 20; // 19 characters and the end
constexpr const char *C_szMultiSessionTag = "Z900";
constexpr const char *C_szMultiDefaultPlayerName = "PILOTE01";
constexpr int32_t C_lMultiDescTextSize = 64;
constexpr int32_t C_lMultiPhoneNumberSize = 16;

// ---- session data: 46 bytes, published by the master as the session's data ----
struct stMultiSessionData {
  char szTag[5]; // "Z900"
  uint8_t ucMasterId;
  char szName[C_lMultiNameSize];
  uint8_t ucOpen; // 1 in every session the game creates
  uint8_t ucNbHumans;
  uint8_t ucMaxPlayers; // 0 means 8
  uint8_t ucSkill;
  uint8_t ucGameType;  // 0 easy, 1 realistic
  uint8_t ucGameMode;  // 0 training .. 6 time attack
  uint8_t ucCircuitId; // 255 no circuit selected
  // Mend: the race length (percent of the circuit's laps) rides in the first of the three
  // reserved bytes; without it every machine raced its own number of laps on the same
  // circuit. 0 (a machine that leaves the byte reserved) or above 100 leaves the receiver's own.
  uint8_t ucRaceLength;
  uint8_t a_ucReserved34[2];
  uint8_t ucWeather; // 0 sunny, 1 overcast, 2 rainy, 3 random
  uint8_t ucInjuries;
  uint8_t ucNbComputers;
  uint8_t ucCompetitorSkill;
  uint8_t ucReliability;
  uint8_t ucFurther; // carried unchanged
  // Bits 0 suspension, 1 engine failure, 2 engine explosion, 3 pipe, 4 radio, 5 gear,
  // 6 brakes overheating, 7 exhaust.
  uint8_t ucBreakdowns;
  // Bit 0 display breakdown; rules bits 1 early start, 2 speed limit, 3 trial limit,
  // 4 qualification limit, 5 car limit, 6 tyre limit; bit 7 a further flag.
  uint8_t ucRules;
  uint8_t ucDamages; // 0 indestructible, 1 semi-destructible, 2 realistic
  uint8_t ucReserved45;
};
static_assert(sizeof(stMultiSessionData) == 46);
static_assert(offsetof(stMultiSessionData, ucNbHumans) == 27);
static_assert(offsetof(stMultiSessionData, ucCircuitId) == 32);
static_assert(offsetof(stMultiSessionData, ucRaceLength) == 33);
static_assert(offsetof(stMultiSessionData, ucWeather) == 36);
static_assert(offsetof(stMultiSessionData, ucDamages) == 44);

// ---- machine description: 52 bytes, each machine's own player data (little-endian) ----
struct stMultiMachineDesc {
  uint8_t ucReserved;
  uint8_t ucExtraPlayer; // 1: two local players
  char szName1[C_lMultiNameSize];
  char szName2[C_lMultiNameSize];
  uint8_t a_ucReserved42[2];
  uint32_t ulPilot1; // pilot ids: the first field of a roster entry
  uint32_t ulPilot2;
};
static_assert(sizeof(stMultiMachineDesc) == 52);
static_assert(offsetof(stMultiMachineDesc, ulPilot1) == 44);

// A session the search found, as the lobby lists it (24 bytes): its id, its name and
// counts from its session data.
struct stMultiListedSession {
  uint8_t ucSessionId;
  char szName[C_lMultiNameSize];
  uint8_t ucNbHumans;
  uint8_t ucNbPlayers; // machines
  uint8_t ucMaxPlayers;
};
static_assert(sizeof(stMultiListedSession) == C_lMultiSessionEntrySize);

// One machine of the session: its player id, whether it has two players, and the grid
// slots of its players (the second null for a one-player machine).
struct stMultiMachine {
  uint8_t ucPlayerId;
  int32_t bTwoPlayers;
  stGridSlot *a_p_stSlot[2];
};

// ---- the session ----
struct stMultiSession {
  uint16_t uwNetworkState; // C_uwNetState*
  // Per found session id (the last entry: data that cannot be read) the reason it was
  // last refused for (0: none): the filter runs on every poll, a refusal is logged once.
  uint8_t a_ucRefusalLogged[257];
  // Player ids in ascending order, empty slots 255; per slot the last time the player was
  // heard (ms), the ready flag and the measured latency (ms).
  uint8_t a_ucPlayerIds[C_lMultiNbSlots];
  uint32_t a_ulLastMessage[C_lMultiNbSlots];
  int32_t a_lReady[C_lMultiNbSlots];
  int32_t a_lLatency[C_lMultiNbSlots];
  uint8_t ucMasterId;   // 255 none
  uint8_t ucLastJoiner; // the player last accepted as joiner, 255 none
  uint8_t bNetLibUp;    // the session library was started by the session code
  uint8_t bLinkOpen;    // the chosen link is open
  uint8_t bPlayersDispatched;
  uint8_t bFirstBuild; // the next id table build gives every player the current time
  uint8_t bSynchroReceived;
  // The last start synchronisation reached its date: the machines' session times agree
  // (to a few milliseconds), and the cars' records are aged by them.
  uint8_t bClocksAgree;
  uint8_t bListFetched;   // the session list was fetched since the discovery restart
  uint8_t bGoToLobbyPage; // a successful Connect asks the next poll to change page
  uint32_t ulLastSend;    // the last game message sent (ms)
  uint32_t ulLastCarData; // the last car-data message sent (ms)
  uint32_t ulDiscoveryRestart;
  uint32_t ulJoinTime;    // how long a cable or modem connection discovers and joins (ms)
  uint32_t ulQueryPeriod; // the discovery's query period (ms)
  uint32_t ulTimeBase;    // the session time's base (ms)
  uint16_t uwNbListedSessions;
  stMultiListedSession a_stSessionList[C_lMultiNbListedSessions];
  stMultiSessionData stSessionData; // this machine's copy of the session data
};

// ---- the lobby ----
struct stMultiLobby {
  stMultiMachine stLocal;
  int32_t lNbRemote;
  stMultiMachine a_stRemote[C_lMultiNbRemoteMachines];
  stMultiMachineDesc stLocalDesc; // the description last published
  int32_t lNbHumans;              // human players of every machine
  uint8_t ucReliability;          // the competitors' reliability the session carries
  uint32_t ulCountdownStart;      // ms; 0 not running
  uint32_t ulCountdownLength;
  char szCountdownText[16];
  char a_szChat[C_lMultiNbChatLines][C_lMultiChatLineSize];
  uint16_t uwChatCount;
  uint16_t uwChatWrite;
};

// ---- the network pages: remembered objects (null when forgotten) and choices ----
constexpr uint8_t C_ucLinkSplitScreen = 0;
constexpr uint8_t C_ucLinkSerial = 1;
constexpr uint8_t C_ucLinkModem = 2;
constexpr uint8_t C_ucLinkNetwork = 3;
constexpr uint8_t C_ucRequestNone = 0;
constexpr uint8_t C_ucRequestCreate = 1;
constexpr uint8_t C_ucRequestJoin = 2;
struct stMultiPages {
  stMenuObject *p_stGo15;     // page 15's GO button
  stMenuObject *p_stOk18;     // the network page's OK button
  stMenuObject *p_stPortList; // serial ports
  stMenuObject *p_stModemList;
  stMenuObject *p_stSessionList;
  stMenuObject *p_stPlayerList;
  stMenuObject *p_stChatButton;
  stMenuObject *p_stCountdownText;
  stMenuObject *p_stSave;
  stMenuObject *p_stLoad;
  stMenuObject *p_stDisconnect;
  stMenuArea *p_stChangeMaster;
  uint8_t ucLinkKind;   // C_ucLink*
  uint8_t bMaster;      // this machine creates the session (1 at start)
  uint8_t bSplitScreen; // two local players
  uint8_t ucRequest;    // C_ucRequest*
  uint8_t ucMaxPlayers; // 0 means 8
  char szSerialDesc[C_lMultiDescTextSize];
  char szModemDesc[C_lMultiDescTextSize];
  char szPhoneNumber[C_lMultiPhoneNumberSize]; // the number the master dials
};

extern stMultiSession g_stMultiSession;
extern stMultiLobby g_stMultiLobby;
extern stMultiPages g_stMultiPages;
// Read by the menus: in a session; the race is played over the network.
extern uint8_t g_bInNetworkSession;
extern uint8_t g_ucNetworkGame;

// Every record to its start value (state 14, empty table, master flag 1, ...).
void MULTI_fn_vResetState();

// The millisecond clock of the session code: the platform's clock unless a test sets one
// (null goes back to the platform's).
typedef uint32_t (*tdpfnMultiClock)();
void MULTI_fn_vSetClock(tdpfnMultiClock p_fnClock);
uint32_t MULTI_fn_ulNow();
// True while the session code reads the platform's clock (no test clock set).
bool MULTI_fn_bPlatformClock();

// Every line of the session code goes to this trace channel.
constexpr uint16_t C_uwMultiLogChannel = 16;

// Writes one formatted line on the session code's trace channel; a test may also have
// every line handed to a function of its own (null: none).
void MULTI_fn_vLog(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));
typedef void (*tdpfnMultiLogHook)(const char *szLine);
void MULTI_fn_vSetLogHook(tdpfnMultiLogHook p_fnHook);
