// The start of a network race: the session's human players and computer drivers spread
// over the starting grid, and the start date every machine agrees on. The master asks
// every other machine to stand by, measures the latencies, sends each one the start date
// in its own clock; every machine then waits for that date, takes it as the base of the
// session time and enters the racing state.
#pragma once
#include <cstdint>

// Time-out of each phase of the start synchronisation the race launch asks for (ms).
constexpr uint32_t C_ulMultiSynchroTimeoutMs = 20000;
// The start date lies this far after the master sends it (ms).
constexpr uint32_t C_ulMultiStartDelayMs = 6000;
// The master's synchronisation goes out again this often until every machine acknowledged it.
constexpr uint32_t C_ulMultiSynchroRepeatMs = 250;
// The master keeps its library going while it waits for the start date, but for this last stretch (ms).
constexpr uint32_t C_ulMultiLastStretchMs = 100;
// Latency measurement: replies asked from every player and its time-out (ms).
constexpr uint16_t C_uwMultiLatencyReplies = 30;
constexpr uint32_t C_ulMultiLatencyTimeoutMs = 7000;

// Spreads the humans (first slots, ascending player ids, two slots for a machine with two
// players) and the computer drivers (an equal share per machine, the first ones one more)
// over the grid: writes the slots' driver kinds, the machine records' slot pointers, the
// race's human and computer counts and the grid the car exchange reads.
void MULTI_fn_vDispatchPlayers();
// Measures every other player's latency into the player id table; false when the session
// library could not measure.
bool MULTI_fn_bMeasureLatencies();
// Waits until the session code's clock reaches ulDate, at most ulLimit ms from now (dates
// compared wrap-safe: one more than 2^31 ms ahead counts as passed).
void MULTI_fn_vWaitForDate(uint32_t ulDate, uint32_t ulLimit);
// Agrees the start date with the other machines and waits for it (blocking, each phase
// at most ulTimeoutMs, then at most C_ulMultiStartDelayMs). True when the date was
// reached; the network state is racing at the end in any case, except when the master's
// latency measurement failed.
bool MULTI_fn_bSynchroniseStart(uint32_t ulTimeoutMs);
