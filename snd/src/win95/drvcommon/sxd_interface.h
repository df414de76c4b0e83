// The sample-driver framework shared word for word by cardsnd and mmsnd: the records of
// the export layer, the backend operation list every driver fills, the parameter
// resolution and the disk streamer.
#pragma once
#include <cstdint>

#include "snd/src/snd_types.h"
#include "snd/src/win95/drvcommon/sxd_host.h"

constexpr int32_t C_lSxdStreamVoice = -2;
constexpr int32_t C_lSxdKindSample = 1;
constexpr int32_t C_lSxdKindMpeg = 2;

struct stSxdVoiceList;
// Voice handle handed to the engine; its key is (backend voice, kind, stream).
struct stSxdVoiceHandle {
  stSoundResource *p_stResource;
  intptr_t lVoice; // backend voice, -2 for the stream, or the MPEG driver's voice
  int32_t lKind;
  int32_t bStream;
  stSxdVoiceHandle *p_stNext, *p_stPrev;
  stSxdVoiceList *p_stList;
};
struct stSxdVoiceList {
  stSxdVoiceHandle *p_stHead, *p_stTail;
  int32_t lCount;
};

struct stSxdMicroList;
struct stSxdMicro {
  stMicroParam stParam;
  int32_t bNoParam;
  stSxdMicro *p_stNext, *p_stPrev;
  stSxdMicroList *p_stList;
};
struct stSxdMicroList {
  stSxdMicro *p_stHead, *p_stTail;
  int32_t lCount;
};

struct stSxdTransition {
  int32_t bMpeg;
  tdlSndTransition hVoice;
};

// The 39 operations of a backend, in the order of the exports that reach them.
struct stSxdBackend {
  int32_t (*p_fnPlay)(stSoundResource *, stSoundParam *, int32_t, SND_tdpfnVoiceEnd, intptr_t);
  void (*p_fnRemoveCallback)(int32_t);
  int32_t (*p_fnSetParam)(int32_t, stSoundParam *);
  int32_t (*p_fnIsPlaying)(int32_t);
  void (*p_fnStop)(int32_t);
  void (*p_fnPause)(int32_t);
  void (*p_fnResume)(int32_t);
  int32_t (*p_fnInit)(const stSndInitRecord *);
  int32_t (*p_fnTestInit)();
  void (*p_fnShutdown)();
  void (*p_fnMicroCreated)(stSxdMicro *, const stMicroParam *);
  void (*p_fnMicroMoved)(stSxdMicro *, const stMicroParam *);
  void (*p_fnMicroDestroyed)(stSxdMicro *);
  tdlSndTransition (*p_fnPlayTransition)(stSoundResource *, stSoundResource *, SND_tdpfnTransitionEnd);
  int32_t (*p_fnSetNextTransition)(tdlSndTransition, stSoundResource *);
  void (*p_fnStopTransition)(tdlSndTransition);
  void (*p_fnPauseTransition)(tdlSndTransition);
  void (*p_fnResumeTransition)(tdlSndTransition);
  void (*p_fnConvert)(const stSoundResourceDisk *, stSoundResource *, void *);
  int32_t (*p_fnLoadScript)(const stSoundResourceDisk *, stSoundResource *);
  int32_t (*p_fnLoadBinary)(const stSoundResourceDisk *, stSoundResource *, void *);
  void (*p_fnUnload)(stSoundResource *);
  int32_t (*p_fnIsLoaded)(stSoundResource *);
  tdlSndBuffer (*p_fnCreateBuffer)(uint32_t, uint32_t, uint32_t, uint32_t, stSoundParam *, SND_tdpfnBufferRefill,
                                   intptr_t);
  void (*p_fnSetBufferParam)(tdlSndBuffer, stSoundParam *);
  void (*p_fnDeleteBuffer)(tdlSndBuffer);
  void (*p_fnPauseBuffer)(tdlSndBuffer);
  void (*p_fnResumeBuffer)(tdlSndBuffer);
  void *(*p_fnBufferData)(tdlSndBuffer);
  tdrReal (*p_fnBufferPos)(tdlSndBuffer);
  void (*p_fnReleaseDevice)();
  void (*p_fnRestoreDevice)();
  tdrReal (*p_fnGetPos)(int32_t);
  tdrReal (*p_fnGetLength)(int32_t);
  void (*p_fnGetLabel)(char *, int32_t);
  void (*p_fnSetup)();
  int32_t (*p_fnCanSetup)();
  int32_t (*p_fnCanFreeData)();
  // The stereo switch (SND_fn_vSetStereoSxd): off, both sides of the output carry the same
  // signal, voices already playing included; on again, they are placed as before.
  void (*p_fnSetStereo)(int32_t bStereo);
};
// Each driver library defines its backend.
extern const stSxdBackend g_stSxdBackend;

// Export layer state (sxd_export.cpp). The stereo switch is on as the driver starts.
int32_t SND_fn_bStereoOnSxd();
extern stSxdVoiceList g_stSxdVoices;
extern stSxdMicroList g_stSxdMicros;
extern int32_t g_lSxdNbMicros;

// Turns the engine's play parameters into the resolved record, for every micro.
void SND_fn_vResolveParamSxd(const stSoundParam *p_stParam, stSxdVoiceParam *p_stOut);
// Spatialisation of one sound for one micro: volume, pan, front/back and Doppler pitch.
void SND_fn_vSpatialiseForMicroSxd(const stSoundParam *p_stParam, const stMicroParam *p_stMicro, uint8_t *p_ucVolume,
                                   uint8_t *p_ucPan, uint8_t *p_ucFrontBack, tdrReal *p_rPitch);
// The link value the param gives a micro (0 = not heard by it).
int32_t SND_fn_lMicroLinkSxd(const stSoundParam *p_stParam, const stSxdMicro *p_stMicro);
void SND_fn_vDefaultVoiceParamSxd(stSxdVoiceParam *p_stOut);

// Resource memory form shared by both backends (sxd_resource.cpp). bBaseStep: mmsnd keeps
// the base step of its mixer, cardsnd does not.
void SND_fn_vConvertSampleSxd(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData,
                              bool bBaseStep);
// Reads a sample's data (from the bank section or its own file) and converts it; false
// after a failed read (error 11 raised, no data).
bool SND_fn_bLoadSampleSxd(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vSection,
                           bool bFromSection, bool bBaseStep);
void SND_fn_vUnloadSampleSxd(stSoundResource *p_stRes);
int32_t SND_fn_bIsSampleLoadedSxd(const stSoundResource *p_stRes);

// Disk streamer (sxd_stream.cpp), one stream at a time, voice number -2.
int32_t SND_fn_lInitStreamSxd();
void SND_fn_vDesInitStreamSxd();
int32_t SND_fn_lPlayStreamSxd(stSoundResource *p_stRes, SND_tdpfnVoiceEnd p_fnEnd, intptr_t lUser);
void SND_fn_vStopStreamSxd();
int32_t SND_fn_bSetParamStreamSxd(stSoundParam *p_stParam);
int32_t SND_fn_bIsStreamPlayingSxd();
void SND_fn_vPauseStreamSxd();
void SND_fn_vResumeStreamSxd();
tdrReal SND_fn_rGetPosStreamSxd();
tdrReal SND_fn_rGetLengthStreamSxd();

// Mixer volume of the wave output (sxd_wavmx.cpp), 0..100. mmsnd opens the mixer of its
// device, cardsnd the first mixer known by name. The line of the get assertion differs.
struct PLT_stWaveOut;
int32_t SND_fn_lOpenMixerVolume(PLT_stWaveOut *hWave);
int32_t SND_fn_lOpenMixerVolumeByName();
uint32_t SND_fn_dwGetSampleMin();
uint32_t SND_fn_dwGetSampleMax();
uint32_t SND_fn_ulGetMixerVolume();
void SND_fn_vSetMixerVolume(uint32_t ulVolume);
int32_t SND_fn_bMixerVolumeAvailable();
int32_t SND_fn_lCloseMixerVolume();
extern const int32_t g_lSxdWavmxGetLine;

// The callback thread (sxd_callback.cpp): a voice's end callback is queued and runs on the
// driver's own callback thread. Started by the driver's start-up, stopped (queued ends
// dropped) by its shutdown.
constexpr int32_t C_lSxdCallbackQueueSize = 1024;
void SND_fn_vStartCallbackThreadSxd();
void SND_fn_vStopCallbackThreadSxd();
void SND_fn_vQueueEndCallbackSxd(SND_tdpfnVoiceEnd p_fnEnd, intptr_t lUser);
// Waits until every queued end has run (tests, and a driver that must see them done).
void SND_fn_vWaitCallbacksSxd();
bool SND_fn_bCallbackThreadRunningSxd();

// The 47 exports are declared with the family (snd_families.h), under their C names.
