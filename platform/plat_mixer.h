// The system's audio mixer as the sound drivers use it: mixers with a name, a wave-output
// source line and its volume control, which scales the system wave output.
#pragma once
#include <cstdint>
#include <cstddef>

#include "platform/plat_waveout.h"

struct PLT_stMixer;
typedef PLT_stMixer *PLT_tdhMixer;

constexpr int32_t PLT_C_lMixerNoError = 0;
constexpr int32_t PLT_C_lMixerBadId = 2;
constexpr int32_t PLT_C_lMixerInvalidHandle = 5;
constexpr int32_t PLT_C_lMixerNoLine = 1024;
constexpr int32_t PLT_C_lMixerNoControl = 1025;

uint32_t PLT_fn_ulMixerGetNumDevs();
// The mixer of an open wave output device, or mixer number ulMixer.
int32_t PLT_fn_lMixerGetIdOfWave(PLT_tdhWaveOut hWave, uint32_t *p_ulId);
int32_t PLT_fn_lMixerGetId(uint32_t ulMixer, uint32_t *p_ulId);
int32_t PLT_fn_lMixerGetName(uint32_t ulId, char *szName, size_t ulSize, uint32_t *p_ulDestinations);
int32_t PLT_fn_lMixerOpen(PLT_tdhMixer *p_hMixer, uint32_t ulId);
int32_t PLT_fn_lMixerClose(PLT_tdhMixer hMixer);
// The wave-output source line and its volume control: id, minimum, maximum.
int32_t PLT_fn_lMixerGetWaveOutLine(PLT_tdhMixer hMixer, uint32_t *p_ulLine);
int32_t PLT_fn_lMixerGetVolumeControl(PLT_tdhMixer hMixer, uint32_t ulLine, uint32_t *p_ulControl, uint32_t *p_ulMin,
                                      uint32_t *p_ulMax);
int32_t PLT_fn_lMixerGetValue(PLT_tdhMixer hMixer, uint32_t ulControl, uint32_t *p_ulValue);
int32_t PLT_fn_lMixerSetValue(PLT_tdhMixer hMixer, uint32_t ulControl, uint32_t ulValue);

// Tests: the shape of the one mixer (0 mixers when bPresent is false).
void PLT_fn_vMixerSetShape(bool bPresent, bool bWaveLine, uint32_t ulMin, uint32_t ulMax, const char *szName);
