// Stand-ins for the sound engine until it is built: nothing was started, so the
// shutdown has nothing to stop (with ZARN_GAME_LOG set it notes the shutdown there, so
// a run shows that the game thread ended first). Car sounds, commentary and the stop
// of an object's events only record the call.
#include <cstdio>
#include <cstdlib>

#include "core/shell.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "snd/src/snd_kernel.h"

void fn_vDesInitGameSound() {
  const char *szLog = std::getenv("ZARN_GAME_LOG");
  if (!szLog || !*szLog) return;
  if (FILE *p_xLog = std::fopen(szLog, "a")) {
    std::fputs("sound shut down\n", p_xLog);
    std::fclose(p_xLog);
  }
}

stCarBruit *g_p_stRaceCarSound;
int32_t g_lImpactSoundVolume = 100;
int32_t g_lEngineSoundVolume = 100;
void *g_p_vPendingLastSound;
int32_t g_lPendingSoundCount;
int32_t g_lPendingLastComment = -1;
int32_t g_lPendingStopSoundCalls = 0;
uint32_t g_ulPendingLastStoppedObject = 0;

bool fn_bPlaySoundOnObject(void *, uint32_t, void *p_vEvent, int32_t, int32_t, int32_t) {
  g_p_vPendingLastSound = p_vEvent;
  ++g_lPendingSoundCount;
  return true;
}

bool fn_bQueueComment(int32_t lEvent, uint8_t) {
  g_lPendingLastComment = lEvent;
  return true;
}

void SND_fn_vStopObjectEvents(uint32_t ulObjectId) {
  ++g_lPendingStopSoundCalls;
  g_ulPendingLastStoppedObject = ulObjectId;
}

// The race's sound events, counted by kind.
int32_t g_a_lPendingRaceSounds[C_lNbRaceSounds];
void SND_fn_vRaceSoundEvent(int32_t lEvent) {
  if (lEvent >= 0 && lEvent < C_lNbRaceSounds) ++g_a_lPendingRaceSounds[lEvent];
}

// Until the 3D event layer exists there are no active events to report.
void SND_fn_vDumpEventList(char *szBuffer, size_t ulSize) {
  if (ulSize > 0) szBuffer[0] = '\0';
}

// The supervisor's voice reports: counted until the supervisor exists.
int32_t g_lPendingSupervisorVoiceReports;
extern "C" void dbgSND_fn_vAddVoiceSample(tdlSndVoice, const stSoundResource *, const stSxdVoiceParam *) {
  ++g_lPendingSupervisorVoiceReports;
}
extern "C" void dbgSND_fn_vSetParVoiceSample(tdlSndVoice, const stSxdVoiceParam *) {
  ++g_lPendingSupervisorVoiceReports;
}
extern "C" void dbgSND_fn_vDelVoiceSample(tdlSndVoice) { ++g_lPendingSupervisorVoiceReports; }

// Stops every sound of the car and clears its engine-loop bits, so the engine sound
// starts again when the car may sound once more.
bool fn_bStopCarSounds(stCompetitor *p_stComp) {
  if (!p_stComp || !p_stComp->p_stCar) return true;
  SND_fn_vStopObjectEvents(static_cast<uint32_t>(p_stComp->p_stCar->lCarIndex));
  p_stComp->p_stCar->stMeca_.ucMecaFlags &= static_cast<uint8_t>(~(C_ucMecaEngineOnLoad | C_ucMecaEngineOffLoad));
  return true;
}
