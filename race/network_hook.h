// What the main loop calls in network play: one network poll per pass, with the game
// state, once NetLib has been started (from the first network page on).
#pragma once
#include <cstdint>

void MULTI_fn_vPollFromMainLoop(uint8_t ucGameState);

// The race set-up's network steps. Creating the competitors dispatches the session's
// players over the grid while NetLib is up; preparing the race start agrees the start
// date with the other machines while a session is open (the race starts even when that
// fails).
void MULTI_fn_vDispatchPlayersForRace();
void MULTI_fn_vSynchroniseStartForRace();

// The remote cars of a network race (NetLib up and a session open): at the race start
// they take their start state, and every race frame they are driven by what their
// machines send. Nothing happens outside a network race.
void MULTI_fn_vInitRemoteCarsForRace();
void MULTI_fn_vUpdateRemoteCarsForRace();

// The end phase of a network race has made the results (the network trace notes them).
void MULTI_fn_vNoteRaceResultsForRace();
