// Writer of the sound bank list "z9.sbl" and of sound banks (the bank form is described in
// snd/src/snd_bank.h). Records are built here and written as they stand, so tests can
// also write malformed banks.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct stWrtSoundEvent {
  int32_t lId = 0;
  int32_t eType = 0;
  std::array<int32_t, 6> a_lWords{}; // words 2..7
};
struct stWrtSoundResource {
  int32_t lId = 0;
  int32_t eType = 0;
  std::array<uint8_t, 84> a_ucBody{}; // bytes 8..91
};
struct stWrtSoundBank {
  std::vector<stWrtSoundEvent> a_stEvents;
  std::vector<stWrtSoundResource> a_stResources;
  std::vector<uint8_t> a_ucDataArea; // lists of the composite types
  std::vector<uint8_t> a_ucMpeg, a_ucMidi, a_ucSamples;
  uint32_t ulWord0 = 0;
};

// Handle of record lIndex of bank lBank.
constexpr int32_t WRT_fn_lSoundHandle(int32_t lBank, int32_t lIndex) { return lBank * 65536 + lIndex; }

// Events.
stWrtSoundEvent WRT_fn_stPlayEvent(int32_t lId, int32_t lResource, int32_t rPitchSpread = 0, bool bUpdate = false);
stWrtSoundEvent WRT_fn_stStopEvent(int32_t lId, int32_t lEvent, bool bStopVoice = true);
// A play whose pitch (6), volume (7) or pan (8) follows the object type's coefficient c:
// k = c x rScale + rOffset (16.16); bUpdate recomputes it every frame.
stWrtSoundEvent WRT_fn_stCoefEvent(int32_t lId, int32_t eType, int32_t lResource, int32_t rScale, int32_t rOffset,
                                   int32_t rPitchSpread = 0, bool bUpdate = true);
// Stops every event of the object; stop-and-go (stop lEvent, then send lNext); effect.
stWrtSoundEvent WRT_fn_stStopAllEvent(int32_t lId);
stWrtSoundEvent WRT_fn_stStopAndGoEvent(int32_t lId, int32_t lEvent, int32_t lNext);

struct stWrtSample {
  std::vector<int16_t> a_wPcm; // 16-bit samples (interleaved when stereo)
  uint32_t ulRate = 22050;
  uint16_t uwChannels = 1;
  bool bLoop = false;
  uint32_t ulLoopStartFrame = 0, ulLoopFrames = 0; // a loop of 0 frames covers the whole sample
  uint8_t ucVolume = 127;
  int32_t lPriority = 0;
};
// A sample whose data goes into the bank's sample section.
int32_t WRT_fn_lAddSample(stWrtSoundBank &stBank, int32_t lId, const stWrtSample &stSample);
// A switch: cases {resource handle, value}; kind is handed to the object's Switch callback.
int32_t WRT_fn_lAddSwitch(stWrtSoundBank &stBank, int32_t lId, int32_t lKind, int32_t lDefault,
                          const std::vector<std::array<int32_t, 2>> &a_stCases, uint8_t ucVolume = 127);
struct stWrtSplitRange {
  int32_t lResource;
  int32_t rLow, rFadeInEnd, rFadeOutStart, rHigh, rPitchScale; // 16.16
  int32_t lVolume;
};
int32_t WRT_fn_lAddSplit(stWrtSoundBank &stBank, int32_t lId, bool bKeepAlive,
                         const std::vector<stWrtSplitRange> &a_stRanges, uint8_t ucVolume = 127);
int32_t WRT_fn_lAddSequence(stWrtSoundBank &stBank, int32_t lId, const std::vector<int32_t> &a_lElements, bool bLoop,
                            int32_t lLoopStart, int32_t lLoopEnd, int32_t lLoops, uint8_t ucVolume = 127);
struct stWrtThemePart {
  int32_t lResource;
  std::vector<std::array<int32_t, 2>> a_stTransitions; // {theme handle or -1, resource handle}
};
int32_t WRT_fn_lAddTheme(stWrtSoundBank &stBank, int32_t lId, int32_t lLoopPart, int32_t lFirst,
                         const std::vector<stWrtThemePart> &a_stParts, uint8_t ucVolume = 127);

std::vector<uint8_t> WRT_fn_a_ucBuildSoundBank(const stWrtSoundBank &stBank);
bool WRT_fn_bWriteSoundBank(const std::string &szPath, const stWrtSoundBank &stBank);
// The bank list: one 28-byte entry per name (at most 15 characters).
bool WRT_fn_bWriteBankList(const std::string &szPath, const std::vector<std::string> &a_szNames);
