// What the main loop calls in network play: one network poll per pass, with the game
// state, once NetLib has been started (from the first network page on).
#pragma once
#include <cstdint>

void MULTI_fn_vPollFromMainLoop(uint8_t ucGameState);
