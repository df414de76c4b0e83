// Stand-ins for the level-of-detail counts until the simulation is built.
// Weak, so that the owner's definition, or another stand-in, takes precedence.
#include <cstdint>

__attribute__((weak)) int32_t g_lNbMechanicsCars;
__attribute__((weak)) int32_t g_lNbSimplifiedCars;
