// The car sound record loaded with the race: one event per sound slot, the same for
// every car.
#pragma once
#include <cstdint>

constexpr int32_t C_lNbCarSoundSlots = 54;
struct stCarBruit {
  void *a_p_vEvent[C_lNbCarSoundSlots];
};
