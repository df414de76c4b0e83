// Services of the records module that the race timing calls before it is built. The
// stand-ins in replay/replay_pending.cpp record the calls.
#pragma once
#include <cstdint>

#include "core/maths.h"

// Reads the circuit's records file (stand-in: notes the call).
void RECORDS_fn_vLoadRecordsFile(const char *szCircuit, int32_t lEnabled);
// Offers a lap to the 15-entry table; the rank 1 to 15, 0 when not entered.
int32_t RECORDS_fn_lInsertLapRecord(tdrReal rTime, const tdrReal *a_rSplits, const char *szName, void *p_vBlock,
                                    int32_t lFlag);
// The race's records setting: lap records are stored while it is above 0.
extern int32_t g_lRaceRecordsSetting;
// The records flag word: non-zero disables the records of the current race.
extern int32_t g_lRecordsDisabled;
extern int32_t g_lPendingRecordLoads;
extern int32_t g_lPendingRecordSaves;
extern int32_t g_lPendingRecordOffers;
