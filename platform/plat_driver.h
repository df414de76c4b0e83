// The driver channel: a program outside the game (a test's driver) drives the player's
// car. Each race frame the game sends it the car's state as one line of text and waits for
// its answer, one line of key changes; the keys enter the keyboard as the input script's
// keys do, due 1 ms later (so on the virtual clock they come with the next frame, the same
// in every run). The channel is opened by the input script's line "<ms> drive <path>": a
// Unix stream socket the driver listens on.
//
// The game's line:
//   "state <ms> <x> <y> <z> <vx> <vy> <vz> <fx> <fy> <fz> <steer> <laps> <results>"
//   ms: the millisecond clock; x y z: the car's position (m); vx vy vz: its velocity (m/s);
//   fx fy fz: its forward axis (unit length); steer: the front wheels' angle (rad, to the
//   right above 0); laps: laps completed; results: 1 once the results board shows, else 0.
// The driver's line: words "+<scan>" (press) and "-<scan>" (release), scan codes decimal or
//   0x hexadecimal, in order; an empty line changes nothing; the word "end" closes the
//   channel after the keys before it.
// A channel that cannot be opened, a malformed answer, or no answer within 60 s closes the
// channel with a line on stderr; the game goes on without it. The keys the answers left
// pressed are released when the race is over.
#pragma once
#include <cstdint>

struct PLT_stDriverState {
  uint32_t ulMs;
  double a_dPosition[3];
  double a_dVelocity[3];
  double a_dForward[3];
  double dSteer;
  int32_t lLaps;
  bool bResults;
};

// The input script's drive line (main thread): the channel opens at the next exchange.
void PLT_fn_vRequestDriver(const char *szPath);
// Whether a channel is open or asked for.
bool PLT_fn_bDriverWanted();
// One exchange (game thread, once a race frame): sends the state and queues the answer's
// keys. Nothing without a channel.
void PLT_fn_vExchangeDriverState(const PLT_stDriverState &stState);
// The race is over (game thread, outside race frames): the keys the driver's answers left
// pressed are released, due 1 ms later; a driver cannot release them itself once no race
// frame asks it (its Escape, say, ends the race).
void PLT_fn_vReleaseDriverKeys();
// Closes the channel and forgets a request.
void PLT_fn_vCloseDriver();
// Inside the platform layer (plat_input.cpp): an answer's key, delivered with the input
// script's events once ulDueMs has come.
void PLT_fn_vQueueDriverKey(uint8_t ucScanCode, bool bDown, uint32_t ulDueMs);
