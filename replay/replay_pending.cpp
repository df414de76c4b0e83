// Stand-ins for the records and ghosts until they are built, and the race's replay
// effect bytes.
#include "race/race_pending.h"
#include "replay/replay_pending.h"
#include "race/replay_camera_hook.h"
#include "sim/damage_services.h"
#include "sim/physics_race.h"

uint8_t g_aucReplayEffects[C_lNbMaxCompetitors];
uint8_t g_a_ucDefaultRecord[C_lDefaultRecordSize];

int32_t g_lRaceRecordsSetting = 1;
int32_t g_lRecordsDisabled;
int32_t g_lPendingRecordLoads;
int32_t g_lPendingRecordOffers;
int32_t g_lPendingRecordSaves;
void RECORDS_fn_vLoadRecordsFile(const char *, int32_t) { ++g_lPendingRecordLoads; }
int32_t RECORDS_fn_lInsertLapRecord(tdrReal, const tdrReal *, const char *, void *, int32_t) {
  ++g_lPendingRecordOffers;
  return 0;
}
// The records of a race won by a typed code are never written.
void RECORDS_fn_vSaveRecordsFile(const char *) {
  if (g_lRecordsDisabled) return;
  ++g_lPendingRecordSaves;
}
void REPLAY_fn_vSaveBestGhosts() {}
