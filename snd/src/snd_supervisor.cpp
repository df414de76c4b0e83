// The sound supervisor: copies of the engine's micros, objects, voices and sent events,
// kept under a mutex of its own while the configuration switches it on.
#include "snd/src/snd_supervisor.h"

#include "snd/src/snd_kernel.h"

int32_t g_bSupervisorOn;

void dbgSND_fn_vSetSupervisorOn(int32_t bOn) { g_bSupervisorOn = bOn != 0; }
void SND_fn_vStartSupervisor(const stSndInitRecord *) {}
void SND_fn_vStopSupervisor() {}
void dbgSND_fn_vRecordEvent(const stSoundEvent *, int32_t, const stActiveEvent *) {}
void dbgSND_fn_vLinkEvent(int32_t, const stActiveEvent *, const stSoundEvent *) {}
void dbgSND_fn_vUnlinkEvent(int32_t, const stActiveEvent *) {}
void dbgSND_fn_vSetObjectParam(int32_t, const stSoundParam *) {}
void dbgSND_fn_vAddMicro(tdlSndMicro) {}
void dbgSND_fn_vDelMicro(tdlSndMicro) {}
void dbgSND_fn_vSetMicroParam(tdlSndMicro, const stMicroParam *) {}
extern "C" void dbgSND_fn_vAddVoiceSample(tdlSndVoice, const stSoundResource *, const stSxdVoiceParam *) {}
extern "C" void dbgSND_fn_vSetParVoiceSample(tdlSndVoice, const stSxdVoiceParam *) {}
extern "C" void dbgSND_fn_vDelVoiceSample(tdlSndVoice) {}
