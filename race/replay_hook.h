// What the race flow calls in the replays: the recorder's start-up in the one-time
// initialisation and the replay preparation at every race launch.
#pragma once

// Takes the recorder's heap from the selected memory block and starts the recorder (once).
void REPLAY_fn_vStartRecorder();
void REPLAY_fn_vResetForRace();
