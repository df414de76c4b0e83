// The race as it stood when a showing began: every car with its velocities, engine speed
// and gear, the competitors, the damage records and the movable objects, so that the race
// goes on exactly as it was once the showing ends.
#pragma once

void REPLAY_fn_vTakeSnapshot();
void REPLAY_fn_vRestoreSnapshot();
