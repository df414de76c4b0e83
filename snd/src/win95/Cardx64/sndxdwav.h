// The card backend of cardsnd: each hardware voice of the card is a wave output device (a
// channel); samples are written straight to it, loops are the device's loop headers, and
// levels, pan, rate and distance are set per voice through the card's own library. A 10 ms
// timer refills buffer voices and delivers end callbacks.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/plat_waveout.h"
#include "snd/src/win95/drvcommon/sxd_interface.h"

constexpr int32_t C_lCardMaxChannels = 10;
constexpr int32_t C_lCardNbHeaders = 8;
constexpr int32_t C_lCardQueueSize = 512;
constexpr uint32_t C_ulCardTimerMs = 10;

constexpr int32_t C_lCardBusy = 0x01;
constexpr int32_t C_lCardLooping = 0x02;
constexpr int32_t C_lCardIntroPending = 0x04;
constexpr int32_t C_lCardIntroDone = 0x08;
constexpr int32_t C_lCardBuffer = 0x10;
constexpr int32_t C_lCardStopping = 0x20;
constexpr int32_t C_lCardReleased = 0x40;

struct stCardVoice {
  std::atomic<int32_t> lFlags;
  stSoundResource *p_stResource;
  SND_tdpfnVoiceEnd p_fnEnd;
  intptr_t lUser;
  SND_tdpfnBufferRefill p_fnRefill;
  intptr_t lRefillUser;
};

struct stCardChannel {
  PLT_tdhWaveOut hDevice; // null while closed
  uint32_t ulDeviceId;
  int32_t lCardVoice;
  int32_t lIndex;
  uint16_t uwBits, uwChannels;
  uint32_t ulRate;
  uint32_t ulFrameBytes;
  std::atomic<stCardVoice *> p_stVoice; // null = idle (the device callback clears it)
  PLT_stWaveHeader a_stHeaders[C_lCardNbHeaders];
  uint8_t *p_ucStart, *p_ucCurrent, *p_ucEnd; // buffer voices
  std::atomic<int32_t> lQueued;
  int32_t lPrepared;
  int32_t lLastRefilled;
  uint32_t ulStealLimit;
  uint32_t ulStartPos;
  uint32_t ulSavedPos;
  uint32_t ulOffset;
  uint16_t a_uwCache[6];  // front L, front R, rear L, rear R, rate, distance, as sent
  uint16_t a_uwPlaced[4]; // the four levels as placed, before a mono output evens the sides
};

extern stCardChannel g_a_stCardChannels[C_lCardMaxChannels];
extern stCardVoice g_a_stCardVoices[C_lCardMaxChannels];
extern int32_t g_lCardNbChannels;
extern stSxdMicro *g_p_stCardListener;

// The card's entry points as bound by ordinal.
typedef uint16_t (*tdpfnCardQuery)(uint16_t, uint8_t *, uint16_t);
typedef uint16_t (*tdpfnCardSetValue)(uint16_t, const uint8_t *, uint16_t, uint16_t);
typedef uint16_t (*tdpfnCardPair)(uint16_t, uint16_t, uint16_t);
typedef uint16_t (*tdpfnCardRate)(uint16_t, uint16_t);

// The end-callback queue: at most 512 waiting callbacks.
int32_t SND_fn_lCardQueueLength();
// Runs the timer's work once (tests drive it this way when the timer is stopped).
void SND_fn_vCardTimerService();
void SND_fn_vCardStopTimer();
// Applies play parameters to a channel's card voice (resource or null, param or null).
void SND_fn_vCardApplyParam(int32_t lChannel, const stSoundResource *p_stRes, const stSoundParam *p_stParam,
                            const stSxdMicro *p_stListener);
