// Stand-ins for network play until it is built: the lobby's functions of the menu
// function dictionary record that they were called.
#include "net/net_pending.h"

#include "menus/game/menu_mode.h"
#include "menus/game/menu_race_options.h"
#include "menus/menu_functions.h"
#include "race/race_pending.h"

// ---- the lobby's menu functions: each records its name and the call ----

const char *g_szPendingLobbyFunction;
// Starts at zero, and the lobby functions only ever raise it, so a test of a single call compares
// it with the value read beforehand. Until the first call the name above is a null pointer.
int32_t g_lPendingLobbyCalls;

namespace {
void fn_vPendingLobbyFunction(const char *szName) {
  // Keeps the pointer, not a copy of the text, so szName has to outlive the call. The macro below
  // passes string literals, which last for the whole run.
  g_szPendingLobbyFunction = szName;
  // Tells repeated calls apart: SetOK called twice leaves the same name but adds two here.
  ++g_lPendingLobbyCalls;
}
} // namespace

// clang-format off
#define LOBBY_PENDING_FUNCTION(NAME) void NAME(stMenuObject *) { fn_vPendingLobbyFunction(#NAME); }
// Each line defines one function with external linkage, and #NAME turns the same identifier into
// the recorded text, so SetMultiplayer records "SetMultiplayer" and the two cannot drift apart.
// The menu object parameter is unnamed and unread, so even the Get functions leave the object as
// it was, and a null one does no harm.
LOBBY_PENDING_FUNCTION(SetMultiplayer)
LOBBY_PENDING_FUNCTION(GetMultiplayer)
LOBBY_PENDING_FUNCTION(GetModeMainMenu)
LOBBY_PENDING_FUNCTION(SelectLink)
LOBBY_PENDING_FUNCTION(SelectSplitt)
LOBBY_PENDING_FUNCTION(SelectModem)
LOBBY_PENDING_FUNCTION(SelectNetwork)
LOBBY_PENDING_FUNCTION(ConnectLink)
LOBBY_PENDING_FUNCTION(GetPortListBox)
LOBBY_PENDING_FUNCTION(SetPortListBox)
LOBBY_PENDING_FUNCTION(ConnectModem)
LOBBY_PENDING_FUNCTION(GetModemListBox)
LOBBY_PENDING_FUNCTION(SetModemListBox)
LOBBY_PENDING_FUNCTION(GetPhoneNumber)
LOBBY_PENDING_FUNCTION(SetMasterNo)
LOBBY_PENDING_FUNCTION(SetSplittScreenYes)
LOBBY_PENDING_FUNCTION(SetSplittScreenNo)
LOBBY_PENDING_FUNCTION(RequestCreate)
LOBBY_PENDING_FUNCTION(RequestJoin)
LOBBY_PENDING_FUNCTION(GetSessionListbox)
LOBBY_PENDING_FUNCTION(SetSessionListbox)
LOBBY_PENDING_FUNCTION(SelectSession)
LOBBY_PENDING_FUNCTION(Connect)
LOBBY_PENDING_FUNCTION(GetPlayerListbox)
LOBBY_PENDING_FUNCTION(SetPlayerListbox)
LOBBY_PENDING_FUNCTION(GetDisconnectPlayer)
LOBBY_PENDING_FUNCTION(SetDisconnectPlayer)
LOBBY_PENDING_FUNCTION(DisconnectPlayer)
LOBBY_PENDING_FUNCTION(SetOK)
LOBBY_PENDING_FUNCTION(GetOK15GoButton)
LOBBY_PENDING_FUNCTION(SetOK15GoButton)
LOBBY_PENDING_FUNCTION(GetOK18)
LOBBY_PENDING_FUNCTION(SetOK18)
LOBBY_PENDING_FUNCTION(GoLoading)
LOBBY_PENDING_FUNCTION(GetChatButton)
LOBBY_PENDING_FUNCTION(SetChatButton)
LOBBY_PENDING_FUNCTION(GetChangeMaster)
LOBBY_PENDING_FUNCTION(SetChangeMaster)
LOBBY_PENDING_FUNCTION(GetTextChrono)
LOBBY_PENDING_FUNCTION(SetTextChrono)
LOBBY_PENDING_FUNCTION(GetSave)
LOBBY_PENDING_FUNCTION(SetSave)
LOBBY_PENDING_FUNCTION(GetLoad)
LOBBY_PENDING_FUNCTION(SetLoad)
#undef LOBBY_PENDING_FUNCTION
// clang-format on
