// What the race keys need of the replays: while a recording plays back, the view-type key
// steps the replay camera choice (0, 1, 2) before it leaves the trackside type. The replays
// own the choice; until they are built, replay/replay_pending.cpp keeps it.
#pragma once
#include <cstdint>

int32_t REPLAY_fn_lGetCameraChoice();
void REPLAY_fn_vSetCameraChoice(int32_t lChoice);
