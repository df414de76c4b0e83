// A headless sample race of computer cars loaded as the game runs it, with the recorder's
// files kept in memory, and helpers that step it with a fixed frame time and log the cars.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/maths.h"

struct stCarLog {
  stVector stPosition;
  stMatrix stOrientation;
  int32_t a_lWheels[6]; // rotation, steering value, four heights
  uint32_t ulRetired;
};
typedef std::vector<stCarLog> tdaFrameLog; // one entry per car

// Loads the sample race (8 computer cars) and leaves it at its first race frame.
void TST_fn_vLoadReplayRace(const char *szPrefix, const char *szComputers = "8");
// One race frame of the simulation with the fixed frame time (no drawing).
void TST_fn_vStepRace(int32_t lDelta);
tdaFrameLog TST_fn_aLogCars();
std::vector<uint8_t> TST_fn_aSeqFile(const char *szName);
