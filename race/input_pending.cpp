// Stand-ins for the race set-up's state until the race subsystem is built: no race runs.
// Weak, so that the owner's definition, or another stand-in, takes precedence.
#include <cstdint>

__attribute__((weak)) int32_t g_lNbCompetitors;
__attribute__((weak)) uint32_t g_ulRaceOptions = 1;
__attribute__((weak)) int32_t g_lSimplifiedBatch = 1;
