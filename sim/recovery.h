// Recovery of a car lying on its roof or fallen out of the circuit.
#pragma once
#include <cstdint>

struct stCar;

constexpr int32_t C_lRecoveryDelay = 0x28000; // 2.5 s

// Advances the car's recovery timer; after more than 2.5 s on its body or upside
// down the car is put back. Returns the time counted (16.16 s).
int32_t fn_lUpdateCarRecoveryTimer(stCar *p_stCar);
// Places the car at rest on the face its body last touched, or on its track cursor's point.
void fn_vPutCarBackOnTrack(stCar *p_stCar);
