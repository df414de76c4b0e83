// Diagnostics of a network race on the session code's trace channel (16, switched on by
// ZARN_NET_TRACE=1, file "Log/User 2.log"), so that two machines' runs can be laid side by
// side afterwards:
//   "NETSTART <reached> <session base> <steady us>" when the start synchronisation returns
//     (1 when the start date was reached), with the machine's steady clock in microseconds
//     (the same clock for every program of one computer);
//   "NETGO <session ms> <steady us>" at the first race frame after the start lights;
//   "NETPOS <session ms> <car> own|seen <x> <y> <z>" at most every 50 ms of session time
//     from then on: every human car this machine drives (own) and every car another
//     machine drives as it shows here (seen), in metres;
//   "NETTIME <session ms> <car> <state> <laps> <point> <failure level>" at a race frame
//     where a car's classification entry changed (state 3 running, 1 finished, 2 out; the
//     completed laps; the last timing point), for every car of the race;
//   "NETLINE <session ms> <car> <point> <side> <taken 0/1>" per timing line the shown body
//     of a car another machine drives has crossed, and whether the classification took it;
//   "NETREC <session ms> <car> <stamp ms> <applied 0/1>" per record of a human car received
//     from another machine (its stamp: the session time of the frame that left the car
//     there), and whether it was applied;
//   "NETOVER <session ms>" at the first frame where the race is over for every player;
//   "NETRESULT <position> <car> <laps> <finished 0/1> <finishing time ms> <state> <failure
//     level>" per car of the results, in their order, when the race's end phase has made
//     them.
// Nothing is written, and nothing is computed, while the channel is off.
#pragma once
#include <cstdint>

constexpr uint32_t C_ulNetTracePositionMs = 50;

// A network race starts: its first race frame after the lights gives NETGO again.
void NETTRACE_fn_vRaceStart();
// The start synchronisation has returned (bReached: the start date was reached).
void NETTRACE_fn_vStartInstant(bool bReached);
// Once per race frame of a network race, after the remote cars' update.
void NETTRACE_fn_vRaceFrame();
// A timing line (point 0 to 2, -1 when the line is none) crossed by the shown body of a
// car another machine drives, taken or refused by the classification.
void NETTRACE_fn_vRemoteTimingLine(int32_t lCar, int32_t lPoint, int32_t lSide, bool bTaken);
// A record of car lCar has come from another machine, stamped ulStamp (bApplied: taken as
// the car's state); noted for human cars.
void NETTRACE_fn_vRecord(int32_t lCar, uint32_t ulStamp, bool bApplied);
// The results of a network race are made.
void NETTRACE_fn_vRaceResults();
