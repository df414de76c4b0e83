// The car sound record loaded with the race: the bank holding the car sounds and one
// event per sound slot (slot 0 unused), the same record for every car.
#pragma once
#include <cstdint>

constexpr int32_t C_lNbCarSoundSlots = 54;
struct stCarBruit {
  void *a_p_vEvent[C_lNbCarSoundSlots];
  int32_t lBank;
};
