// The main loop's network poll: once NetLib has been started (from the first network page
// on), every pass of the game-state machine serves the session with the game state.
#include "net/multi_link.h"
#include "net/multi_session.h"
#include "race/network_hook.h"

void MULTI_fn_vPollFromMainLoop(uint8_t ucGameState) {
  if (!g_bNetLibUp) return;
  // Back in the menus after a network race, the session is in the lobby again, so that a
  // second race of the same session can start.
  if (ucGameState == C_ucMultiPollMenus) MULTI_fn_vReturnToLobby();
  MULTI_fn_ucPollNetwork(ucGameState);
}
