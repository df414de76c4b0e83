// Wave output devices with the semantics the sound drivers rely on: headers of PCM data
// queued per device, played in order at the device's rate, returned (done bit, completion
// message or callback) when played, loop headers, pause, restart, reset, close and a byte
// position. Every open device is mixed into one audio output of the process:
//   sdl     the system's audio output through SDL (the default on the sdl back end);
//   null    paced by the clock and thrown away (the default on headless);
//   capture paced by the clock and written to a WAV file, every block of it;
//   manual  nothing moves until a test pulls frames (PLT_fn_bAudioPullManual).
// ZARN_AUDIO=sdl|null|capture|manual chooses one, ZARN_AUDIO_CAPTURE names the WAV file.
// Device 0 is the system output (also reached as PLT_C_ulWaveMapper); the hardware voices
// of the sound card stand-in (plat_card.h) follow as devices 1..n.
#pragma once
#include <cstdint>
#include <cstddef>

struct PLT_stMsgQueue;
struct PLT_stWaveOut;
typedef PLT_stWaveOut *PLT_tdhWaveOut;

struct PLT_stWaveFormat {
  uint16_t uwFormatTag; // 1 = PCM
  uint16_t uwChannels;
  uint32_t ulSamplesPerSec;
  uint32_t ulAvgBytesPerSec;
  uint16_t uwBlockAlign;
  uint16_t uwBitsPerSample;
  uint16_t uwExtraSize;
};

struct PLT_stWaveHeader {
  char *p_cData;
  uint32_t ulBufferLength;
  uint32_t ulBytesRecorded;
  uintptr_t ulUser;
  uint32_t ulFlags;
  uint32_t ulLoops;
  // Owned by the output while queued.
  PLT_stWaveHeader *p_stNext;
  uint32_t ulPlayed;
  uint32_t ulLoopsLeft;
};

constexpr uint32_t PLT_C_ulWaveMapper = 0xFFFFFFFFu;
constexpr uint16_t PLT_C_uwWaveFormatPcm = 1;

constexpr uint32_t PLT_C_ulWhdrDone = 0x01;
constexpr uint32_t PLT_C_ulWhdrPrepared = 0x02;
constexpr uint32_t PLT_C_ulWhdrBeginLoop = 0x04;
constexpr uint32_t PLT_C_ulWhdrEndLoop = 0x08;
constexpr uint32_t PLT_C_ulWhdrInQueue = 0x10;

// The done bit of a header, read on any thread without the output's lock: the output sets
// it with release order when it returns the header, this reads it with acquire order, so
// what the output did with the header before is seen after.
bool PLT_fn_bWaveHeaderDone(const PLT_stWaveHeader *p_stHeader);

// Results.
constexpr int32_t PLT_C_lWaveNoError = 0;
constexpr int32_t PLT_C_lWaveError = 1;
constexpr int32_t PLT_C_lWaveBadDevice = 2;
constexpr int32_t PLT_C_lWaveAllocated = 4;
constexpr int32_t PLT_C_lWaveInvalidHandle = 5;
constexpr int32_t PLT_C_lWaveInvalidParam = 11;
constexpr int32_t PLT_C_lWaveBadFormat = 32;
constexpr int32_t PLT_C_lWaveStillPlaying = 33;
constexpr int32_t PLT_C_lWaveUnprepared = 34;

// Completion message: to the queue as {PLT_C_ulMsgWomDone, handle, header}, or to the
// callback function with the same values. The callback runs on the output's thread and
// must not call the wave output back.
constexpr uint32_t PLT_C_ulMsgWomDone = 0x3BD;
typedef void (*PLT_tdpfnWaveCallback)(PLT_tdhWaveOut hWave, uint32_t ulMsg, uintptr_t ulInstance,
                                      PLT_stWaveHeader *p_stHeader);

uint32_t PLT_fn_ulWaveOutGetNumDevs();
// Name of a device (bounded copy); false for an unknown device.
bool PLT_fn_bWaveOutGetDevName(uint32_t ulDevice, char *szName, size_t ulSize);
// Opens a device for a PCM format (8 or 16 bits, 1 or 2 channels). Completions go to
// p_stQueue when given, else to p_fnCallback (either may be null).
int32_t PLT_fn_lWaveOutOpen(PLT_tdhWaveOut *p_hWave, uint32_t ulDevice, const PLT_stWaveFormat *p_stFormat,
                            PLT_stMsgQueue *p_stQueue, PLT_tdpfnWaveCallback p_fnCallback, uintptr_t ulInstance);
// Closing with headers still queued answers PLT_C_lWaveStillPlaying.
int32_t PLT_fn_lWaveOutClose(PLT_tdhWaveOut hWave);
int32_t PLT_fn_lWaveOutPrepareHeader(PLT_tdhWaveOut hWave, PLT_stWaveHeader *p_stHeader);
int32_t PLT_fn_lWaveOutUnprepareHeader(PLT_tdhWaveOut hWave, PLT_stWaveHeader *p_stHeader);
// Queues a prepared header. A header with both loop bits plays ulLoops times
// (0xFFFFFFFF: until a reset).
int32_t PLT_fn_lWaveOutWrite(PLT_tdhWaveOut hWave, PLT_stWaveHeader *p_stHeader);
// Returns every queued header (done) and sets the position back to 0.
int32_t PLT_fn_lWaveOutReset(PLT_tdhWaveOut hWave);
int32_t PLT_fn_lWaveOutPause(PLT_tdhWaveOut hWave);
int32_t PLT_fn_lWaveOutRestart(PLT_tdhWaveOut hWave);
// Bytes played since the open or the last reset.
int32_t PLT_fn_lWaveOutGetPosition(PLT_tdhWaveOut hWave, uint32_t *p_ulBytes);
int32_t PLT_fn_lWaveOutGetErrorText(int32_t lError, char *szText, size_t ulSize);
// Headers queued and not yet returned.
uint32_t PLT_fn_ulWaveOutQueuedHeaders(PLT_tdhWaveOut hWave);

// The audio output that every open device is mixed into: 16-bit stereo at this rate.
constexpr uint32_t PLT_C_ulAudioOutputRate = 22050;
enum PLT_eAudioOutput { PLT_eAudioSdl, PLT_eAudioNull, PLT_eAudioCapture, PLT_eAudioManual };
// Chooses the output before any device opens (tests); later calls change nothing until all
// devices are closed.
void PLT_fn_vSelectAudioOutput(PLT_eAudioOutput eOutput, const char *szCapturePath);
PLT_eAudioOutput PLT_fn_eGetAudioOutput();
// Manual output: mixes the next ulFrames output frames into p_swFrames (stereo pairs) and
// returns the headers played through. Waits up to ulTimeoutMs for the system device to hold
// enough queued data; false when it did not (the frames are still produced).
bool PLT_fn_bAudioPullManual(int16_t *p_swFrames, uint32_t ulFrames, uint32_t ulTimeoutMs);
// Output frames produced since the output started.
uint64_t PLT_fn_ullAudioFramesOut();
// Stops the output's thread and finishes the capture file (also done at process exit).
void PLT_fn_vShutAudioOutput();

// For the sound card stand-in (plat_card.cpp): the levels of one hardware voice device, as
// 0..65535 per output side, its playback rate (0 = the format's), a low-pass weight
// (65535 = none) and a master scale 0..127.
void PLT_fn_vWaveOutSetVoiceMix(uint32_t ulDevice, uint32_t ulLeft, uint32_t ulRight, uint32_t ulRate,
                                uint32_t ulFilter);
void PLT_fn_vWaveOutSetCardMaster(uint32_t ulMaster);
// For the mixer stand-in (plat_mixer.cpp): the level of the system output, 0..65535.
void PLT_fn_vWaveOutSetSystemLevel(uint32_t ulLevel);
// Adds a hardware-voice device with the given name (the card stand-in at start-up, tests);
// returns its device number.
uint32_t PLT_fn_ulWaveOutAddDevice(const char *szName);
// Removes every device after the system output (tests).
void PLT_fn_vWaveOutClearDevices();
