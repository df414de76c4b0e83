// The functions of the network pages in the menu function dictionary (declared with the
// others in menus/menu_functions.h): the link kind and the page it leads to, the port,
// modem, session and player lists, master or slave, split screen, create or join, the
// connection, the lobby page's buttons, the chat and the countdown. Here the few helpers
// they share.
#pragma once
#include <cstdint>

struct stMenuObject;

// Area and object ids of the network pages.
constexpr int32_t C_lMultiSerialArea = 10119;
constexpr int32_t C_lMultiSerialDescObject = 1002153;
constexpr int32_t C_lMultiSerialStateObject = 1002152;
constexpr int32_t C_lMultiModemArea = 10132;
constexpr int32_t C_lMultiModemDescObject = 1002155;
constexpr int32_t C_lMultiConnectedArea = 10221;
constexpr int32_t C_lMultiSerialConnectArea = 10220;
constexpr int32_t C_lMultiModemConnectArea = 10222;
constexpr int32_t C_lMultiRemoteTwoPlayersObject1 = 1002111;
constexpr int32_t C_lMultiRemoteTwoPlayersObject2 = 1002112;
constexpr int32_t C_lMultiSessionNameArea = 10134;
constexpr int32_t C_lMultiSessionNameObject = 1002116;
constexpr int32_t C_lMultiEightPlayersArea = 10224;
constexpr int32_t C_lMultiEightPlayersObject = 1002133;
constexpr int32_t C_lMultiMaxPlayersArea = 10282;
constexpr int32_t C_lMultiMaxPlayersFirstObject = 1002286; // 2 players; up to 1002292, 8 players
constexpr int32_t C_lMultiChatArea = 10273;
constexpr int32_t C_lMultiChangeMasterArea = 10280;
constexpr uint16_t C_uwMultiNbSessionsSearched = 8;

// The session description the serial and modem pages show: "<n> JOUEURS LINK" (or
// "<n> JOUEUR ..." for one human or none; "MODEM" for any other link than the serial
// one), written into the serial text for the serial link, else into the modem text.
void MULTI_fn_vWriteSessionDescription();
// A list box's current line text, an instance object's current instance text, or another
// object's text becomes szText (kept, not copied) and is drawn again; nothing for null.
void MULTI_fn_vSetSelectedLineText(stMenuObject *p_stObject, char *szText);
// The current line's text of a list box, null when it has no current line.
const char *MULTI_fn_szCurrentLineText(const stMenuObject *p_stObject);
// Mend: the network page's session list and the players page's list show what the session
// code knows. While the network page searches, the session list holds the sessions found
// (key: the session id, text: its name), in the order of the lobby's session list, so the
// chosen line is the session joined; in a session, the player list holds one line per
// machine of the player id table (key: its player id, text: its first player's name), so
// the chosen line is the player that Disconnect ejects. A list is filled again only when
// its lines differ; the chosen line stays on its key. Each filling writes a trace line
// naming the lines the list then holds ("Session list: <id> <name>, ..." or
// "Player list: ...").
void MULTI_fn_vShowSessionsAndPlayers();
