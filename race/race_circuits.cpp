#include "race/race_circuits.h"

stCircuitDesc g_a_stCircuitDesc[C_lNbMaxCircuits];
int32_t g_lNbCircuits;
stCircuitDesc *g_a_p_stRaceCircuits[C_lNbMaxCircuits];
int32_t g_lNbRaceCircuits;
uint8_t g_ucBendType;
