// The replay's own skid-mark states: four wheels of each human player's car, set up when
// a showing opens and again at every jump to the replay's start.
#pragma once

// Creates the states the replay lacks and resets the others; nothing with the marks off.
void REPLAY_fn_vResetSkidMarks();
// Forgets the states at the race launch: they lay in the race block the load has reset.
void REPLAY_fn_vForgetSkidMarks();
