// The wave-output backend of mmsnd: 64 voices mixed in software into a ring of 10 ms
// blocks kept queued on one wave output device by a driver thread of its own.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/plat_waveout.h"
#include "snd/src/win95/drvcommon/sxd_interface.h"

struct PLT_stMutex;

constexpr int32_t C_lWavNbVoices = 64;
constexpr uint32_t C_ulWavNbBlocks = 100;
constexpr uint32_t C_ulWavBlockBytes = 880; // 220 stereo frames, 10 ms at 22,050 Hz
constexpr uint32_t C_ulWavBlockFrames = C_ulWavBlockBytes / 4;
constexpr int32_t C_lWavAhead = 25;     // blocks mixed ahead of the one just returned
constexpr uint32_t C_ulWavRate = 22050; // output rate
constexpr uint32_t C_ulWavLatencyFrames = 5512;
constexpr uint32_t C_ulWavMixRingBytes = 2 * 88000;
constexpr uint32_t C_ulWavEchoBytes = 12008;
constexpr int32_t C_lWavMaxChosen = 10;
constexpr uint32_t C_ulWavWaitMs = 50000;

struct stWavVoice {
  uint32_t ulPosition;  // frame index x 256
  uint32_t ulStep;      // frames x 256 per output frame
  uint32_t ulEnd;       // frames x 256
  uint32_t ulLoopStart; // frames x 256
  const int16_t *p_swData;
  int32_t lVolume; // 0..127
  stSoundResource *p_stResource;
  SND_tdpfnVoiceEnd p_fnEnd;
  int32_t lPan; // 0..128, 64 = centre
  uint8_t bEightBit;
  int32_t bLoop;
  std::atomic<int32_t> bActive; // written last when a voice starts: the mixer ignores it until then
  int32_t bLoopNoCallback;
  int32_t bCallbackPending;
  int32_t lResPriority;
  int32_t lSpare;
  int32_t bSelected;
  uint8_t ucFrontBack;
  intptr_t lUser;
  int32_t lPriority;
  int32_t lStepChange;
  int32_t lBlocksMixed;
  int32_t lStepRemaining;
  int32_t bPaused;
  int32_t bStereo;
  int32_t lSpare2;
  double dGain;
};

struct stWavBufferList;
struct stWavBuffer {
  stSoundResource *p_stResource;
  stSoundResource stResource;
  uint32_t ulLength; // frames
  uint32_t ulShift;
  uint32_t ulLast; // last refilled frame
  int32_t lVoice;
  SND_tdpfnBufferRefill p_fnRefill;
  intptr_t lUser;
  int32_t bPaused;
  stWavBuffer *p_stNext, *p_stPrev;
  stWavBufferList *p_stList;
};
struct stWavBufferList {
  stWavBuffer *p_stHead, *p_stTail;
  int32_t lCount;
};

// Voice table and mixer state (sndmixer.cpp).
extern stWavVoice g_a_stWavVoices[C_lWavNbVoices];
extern uint8_t *g_p_ucWavMixRing;
extern uint32_t g_ulWavMixPos;
extern int32_t g_lWavEchoMode;

// Backend state (sndwave.cpp).
extern std::atomic<int32_t> g_bWavThreadStarted;
extern std::atomic<int32_t> g_bWavDeviceOpen;
extern int32_t g_bWavSoundWanted;
extern int32_t g_bWavStereoOutput;
extern int32_t g_bWavSwapStereo;
extern PLT_tdhWaveOut g_hWavDevice;
extern PLT_stMutex *g_p_stWavVoiceMutex;
extern uint32_t g_ulWavNextBlock;
extern stWavBufferList g_stWavBuffers;

// Mixer (sndmixer.cpp).
void SND_fn_vComputeGainWav(stWavVoice *p_stVoice);
void SND_fn_vChooseVoicesWav();
void SND_fn_vMixKernelWav(uint8_t *p_ucOut, uint32_t ulLength);
bool SND_fn_bAllocMixRingWav();
void SND_fn_vFreeMixRingWav();
void SND_fn_vLayoutSelfTestWav();
void SND_fn_vSetEchoWav(int32_t lEffect);
// Ends a voice that ran out: its end callback runs on a thread of its own.
void SND_fn_vEndVoiceWav(stWavVoice *p_stVoice);
// Waits until every end-callback thread has finished (shutdown, tests).
void SND_fn_vWaitCallbackThreadsWav();

// Backend (sndwave.cpp).
int32_t SND_fn_bStartDriverThreadWav(const stSndInitRecord *p_stInit);
void SND_fn_vShutdownWav();
int32_t SND_fn_lPlayVoiceWav(stSoundResource *p_stRes, const stSxdVoiceParam *p_stParam, int32_t lPriority,
                             SND_tdpfnVoiceEnd p_fnEnd, intptr_t lUser);
int32_t SND_fn_bSetVoiceParamWav(int32_t lVoice, const stSxdVoiceParam *p_stParam);
void SND_fn_vStopVoiceWav(int32_t lVoice);
void SND_fn_vSetSwapStereoWav(int32_t bSwap);
int32_t SND_fn_bGetSwapStereoWav();
// Stereo output (on as the driver starts): off, voices started from then on are centred and
// every mixed block leaves with both sides at their mean, so nothing playing stays placed.
void SND_fn_vSetStereoOutputWav(int32_t bStereo);
int32_t SND_fn_bGetStereoOutputWav();
