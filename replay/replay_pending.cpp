// Stand-ins for the replays until they are built: nothing plays back, and the car
// events the race would record are only noted (the last code).
#include "race/race_pending.h"
#include "replay/replay_pending.h"
#include "race/replay_camera_hook.h"
#include "sim/damage_services.h"
#include "sim/physics_race.h"

uint8_t g_ucReplayPlaying = 0;
uint8_t g_ucReplayStepBack;
tdrReal g_rReplayTimeOffset;
uint8_t g_ucReplaySlowMotion;
uint8_t g_aucReplayEffects[C_lNbMaxCompetitors];
int32_t g_lPendingLastReplayEvent = -1;
uint8_t g_a_ucDefaultRecord[C_lDefaultRecordSize];
uint32_t g_ulReplayCrashMask = 0;
uint32_t g_ulReplayScrapeMask = 0;

void REPLAY_fn_vAddCarEvent(int32_t, int32_t lCode) { g_lPendingLastReplayEvent = lCode; }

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
// The recorder leaves the race live; records and ghosts are not kept.
uint8_t REPLAY_fn_ucStepRecorder() {
  g_ulReplayCrashMask = g_ulReplayScrapeMask = 0;
  return 0;
}
// The records of a race won by a typed code are never written.
void RECORDS_fn_vSaveRecordsFile(const char *) {
  if (g_lRecordsDisabled) return;
  ++g_lPendingRecordSaves;
}
void REPLAY_fn_vSaveBestGhosts() {}

// The replay camera choice, kept for the race keys until the replay cameras use it.
namespace {
int32_t g_lReplayCameraChoice;
}
int32_t REPLAY_fn_lGetCameraChoice() { return g_lReplayCameraChoice; }
void REPLAY_fn_vSetCameraChoice(int32_t lChoice) { g_lReplayCameraChoice = lChoice; }
