// The software mixer of mmsnd: voice choice, gains, the mixing kernel and the echo. Runs
// on the driver thread with the voice mutex held.
#include "snd/src/win95/winmm/sndwave.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>

// Turns the active voices into blocks of 16-bit stereo sound. The choice marks the voices to be
// heard; the kernel then clears the next region of a ring, moves the active, unpaused voices on,
// adds the marked ones with saturation and copies the region out. The ring outlives the block
// because the echo reads back into it. Positions, ends and steps count 1/256 of a sample frame, so
// a step of 256 plays one sample frame per output frame. The ring must be allocated first: without
// it the kernel returns and leaves the output as it was.
stWavVoice g_a_stWavVoices[C_lWavNbVoices];
uint8_t *g_p_ucWavMixRing = nullptr;
uint32_t g_ulWavMixPos = 0;
int32_t g_lWavEchoMode = 0;

namespace {

// Set while the kernel runs, so a nested call returns at once instead of moving the ring position
// under the outer one.
int32_t g_bMixing = 0;

// Sums are built in 32 bits and clamped here: 40,000 becomes 32,767, where a plain cast would wrap
// to a negative sample.
inline int16_t fn_swSaturate(int32_t l) { return (int16_t)(l > 32767 ? 32767 : (l < -32768 ? -32768 : l)); }

// Mend: pan runs to 128, so the right side of a full-left pan is 0, never negative.
inline int32_t fn_lRightPan(int32_t lPan) { return lPan >= 127 ? 0 : 127 - lPan; }

// The contribution s x gain / 16,384, rounded to the nearest (halves up).
inline int32_t fn_lScale(int32_t lSample, int32_t lGain) { return (lSample * lGain + 8192) >> 14; }

// Position and step are worked on in locals, so the position is written back on both ways out.
// Gains are volume x pan: volume 127 and pan 64 give 8,128 left and 127 x 63 = 8,001 right, so a
// sample of 10,000 adds 4,961 and 4,883.
void fn_vMixMono(stWavVoice *p_stVoice, int16_t *p_swRegion, uint32_t ulFrames) {
  int32_t lVolume = p_stVoice->lVolume;
  int32_t lGainLeft = lVolume * p_stVoice->lPan;
  int32_t lGainRight = lVolume * fn_lRightPan(p_stVoice->lPan);
  const int16_t *p_swData = p_stVoice->p_swData;
  uint32_t ulPos = p_stVoice->ulPosition, ulStep = p_stVoice->ulStep, ulEnd = p_stVoice->ulEnd;
  for (uint32_t f = 0; f < ulFrames; f++) {
    // Tested before the read, so no sample at or past the end is fetched. A voice that reaches its
    // end exactly with the block's last frame is ended by the next block.
    if (ulPos >= ulEnd) {
      if (!p_stVoice->bLoop) {
        p_stVoice->ulPosition = ulPos;
        SND_fn_vEndVoiceWav(p_stVoice);
        return;
      }
      // The overshoot is dropped: with an end of 2,560 and a loop start of 0, position 2,600 goes
      // back to 0, not to 40.
      ulPos = p_stVoice->ulLoopStart;
    }
    // The fraction is cut, not interpolated: position 640 (2.5 frames) reads frame 2.
    int32_t s = p_swData[ulPos >> 8];
    int32_t lLeft = p_swRegion[2 * f] + fn_lScale(s, lGainLeft);
    int32_t lRight = p_swRegion[2 * f + 1] + fn_lScale(s, lGainRight);
    p_swRegion[2 * f] = fn_swSaturate(lLeft);
    p_swRegion[2 * f + 1] = fn_swSaturate(lRight);
    ulPos += ulStep;
  }
  p_stVoice->ulPosition = ulPos;
}

// Same walk as fn_vMixMono, but the data holds left and right in turn and pan plays no part.
void fn_vMixStereo(stWavVoice *p_stVoice, int16_t *p_swRegion, uint32_t ulFrames) {
  // Mend: a stereo sample follows its voice's volume (it was added at full level).
  int32_t lVolume = p_stVoice->lVolume;
  const int16_t *p_swData = p_stVoice->p_swData;
  uint32_t ulPos = p_stVoice->ulPosition, ulStep = p_stVoice->ulStep, ulEnd = p_stVoice->ulEnd;
  for (uint32_t f = 0; f < ulFrames; f++) {
    if (ulPos >= ulEnd) {
      if (!p_stVoice->bLoop) {
        p_stVoice->ulPosition = ulPos;
        SND_fn_vEndVoiceWav(p_stVoice);
        return;
      }
      ulPos = p_stVoice->ulLoopStart;
    }
    const int16_t *p_sw = p_swData + 2 * (size_t)(ulPos >> 8);
    // Volume 127 is full level; the division cuts towards zero, so 1,000 at volume 64 adds 503.
    p_swRegion[2 * f] = fn_swSaturate(p_swRegion[2 * f] + p_sw[0] * lVolume / 127);
    p_swRegion[2 * f + 1] = fn_swSaturate(p_swRegion[2 * f + 1] + p_sw[1] * lVolume / 127);
    ulPos += ulStep;
  }
  p_stVoice->ulPosition = ulPos;
}

// Adds to the region half of what the ring held C_ulWavEchoBytes earlier. The result stays in the
// ring and is echoed again later, so a peak of 8,000 returns as 4,000, then 2,000. The region must
// not run past the ring's end, which the kernel ensures.
void fn_vEcho(uint32_t ulRegion, uint32_t ulBytes) {
  int16_t *p_swRing = (int16_t *)g_p_ucWavMixRing;
  uint32_t ulRingFrames = C_ulWavMixRingBytes / 4, ulDelay = C_ulWavEchoBytes / 4;
  uint32_t ulFirst = ulRegion / 4;
  for (uint32_t f = 0; f < ulBytes / 4; f++) {
    uint32_t ulFrame = ulFirst + f;
    // The ring length is added before the delay is taken off, to keep the unsigned value from
    // going below zero. With a ring of 1,000 frames and a delay of 300, frame 100 reads frame 800.
    uint32_t ulFrom = (ulFrame + ulRingFrames - ulDelay) % ulRingFrames;
    for (int c = 0; c < 2; c++)
      p_swRing[2 * ulFrame + c] = fn_swSaturate(p_swRing[2 * ulFrame + c] + (p_swRing[2 * ulFrom + c] >> 1));
  }
}

// The fields the kernel reads, as it expects them laid out.
constexpr size_t C_a_ulProbeOffsets[14] = {offsetof(stWavVoice, ulStep),       offsetof(stWavVoice, ulEnd),
                                           offsetof(stWavVoice, ulLoopStart),  offsetof(stWavVoice, p_swData),
                                           offsetof(stWavVoice, lVolume),      offsetof(stWavVoice, p_stResource),
                                           offsetof(stWavVoice, lPan),         offsetof(stWavVoice, bLoop),
                                           offsetof(stWavVoice, bActive),      offsetof(stWavVoice, bLoopNoCallback),
                                           offsetof(stWavVoice, bSelected),    offsetof(stWavVoice, lStepChange),
                                           offsetof(stWavVoice, lBlocksMixed), offsetof(stWavVoice, dGain)};
constexpr uint32_t C_ulLayoutMarker = 0x4D495821;

} // namespace

// Packs both gains in one double: left x 2^32 + right. Volume 100 and pan 64 give 6,400 x 2^32 +
// 6,300. It has to be called again after a change of volume or pan.
void SND_fn_vComputeGainWav(stWavVoice *p_stVoice) {
  double dVolume = p_stVoice->lVolume;
  p_stVoice->dGain = dVolume * fn_lRightPan(p_stVoice->lPan) + dVolume * p_stVoice->lPan * 4294967296.0;
}

// The pending flag is cleared before the callback is queued, so the end is reported once even if
// the voice is stopped afterwards.
void SND_fn_vEndVoiceWav(stWavVoice *p_stVoice) {
  if (p_stVoice->bCallbackPending) {
    p_stVoice->bCallbackPending = 0;
    // Never on the driver thread: the callback may call the driver back.
    if (p_stVoice->p_fnEnd) SND_fn_vQueueEndCallbackSxd(p_stVoice->p_fnEnd, p_stVoice->lUser);
  }
  // Comes last: from here on SND_fn_lPlayVoiceWav may take the slot for another sound.
  p_stVoice->bActive.store(0, std::memory_order_release);
}

void SND_fn_vWaitCallbackThreadsWav() { SND_fn_vWaitCallbacksSxd(); }

// Picks at most C_lWavMaxChosen voices, filling up in slot order and then replacing. A full tie in
// priority and volume keeps the earlier voice, and a voice that was pushed out is not compared
// again.
void SND_fn_vChooseVoicesWav() {
  int32_t a_lChosen[C_lWavMaxChosen];
  int32_t n = 0;
  for (int32_t i = 0; i < C_lWavNbVoices; i++) {
    stWavVoice &st = g_a_stWavVoices[i];
    st.bSelected = 0;
    // Volumes of 3 and less are not worth a place; such voices still advance in the kernel.
    if (!(st.lVolume > 3 && st.bActive.load(std::memory_order_acquire) && !st.bPaused)) continue;
    if (n < C_lWavMaxChosen) {
      a_lChosen[n++] = i;
      continue;
    }
    // The first chosen voice that loses against it makes room, not the weakest.
    for (int32_t j = 0; j < C_lWavMaxChosen; j++) {
      const stWavVoice &stOld = g_a_stWavVoices[a_lChosen[j]];
      if (stOld.lPriority < st.lPriority || (stOld.lPriority == st.lPriority && stOld.lVolume < st.lVolume)) {
        a_lChosen[j] = i;
        break;
      }
    }
  }
  // Flags are set only now, so voices replaced on the way keep the 0 given above.
  for (int32_t j = 0; j < n; j++) g_a_stWavVoices[a_lChosen[j]].bSelected = 1;
}

void SND_fn_vMixKernelWav(uint8_t *p_ucOut, uint32_t ulLength) {
  ulLength &= ~3u;
  // p_ucOut is not written on this way out, so the caller's block keeps its old content.
  if (ulLength == 0 || !g_p_ucWavMixRing || g_bMixing) return;
  g_bMixing = 1;
  if (ulLength > C_ulWavMixRingBytes) ulLength = C_ulWavMixRingBytes;
  // A region that would cross the ring's end starts at 0 instead, so clearing, mixing and copying
  // can treat it as one piece.
  if (g_ulWavMixPos + ulLength > C_ulWavMixRingBytes) g_ulWavMixPos = 0;
  uint32_t ulRegion = g_ulWavMixPos;
  g_ulWavMixPos = ulRegion + ulLength >= C_ulWavMixRingBytes ? 0 : ulRegion + ulLength;
  int16_t *p_swRegion = (int16_t *)(g_p_ucWavMixRing + ulRegion);
  // The region still holds sound from the last round, and the voices are added to what is there.
  memset(p_swRegion, 0, ulLength);
  uint32_t ulFrames = ulLength / 4;
  for (int32_t i = 0; i < C_lWavNbVoices; i++) {
    stWavVoice *p_stVoice = &g_a_stWavVoices[i];
    if (!p_stVoice->bActive.load(std::memory_order_acquire) || p_stVoice->bPaused) continue;
    // SND_fn_bSetVoiceParamWav reads this count to spread a pitch change over as many blocks.
    p_stVoice->lBlocksMixed++;
    int64_t llStep = (int64_t)p_stVoice->ulStep + p_stVoice->lStepChange;
    // Mend: a glide that overshoots never wraps the step or stops the voice.
    p_stVoice->ulStep = (uint32_t)(llStep < 1 ? 1 : (llStep > 0x7FFFFFFF ? 0x7FFFFFFF : llStep));
    if (p_stVoice->lStepRemaining == 0) p_stVoice->lStepChange = 0;
    else p_stVoice->lStepRemaining--;
    // A voice that is not heard still moves on by a whole block, so it keeps time, loops or ends,
    // and reports its end as if it were mixed.
    if (!p_stVoice->bSelected) {
      if (p_stVoice->ulPosition < p_stVoice->ulEnd)
        p_stVoice->ulPosition += (uint32_t)((uint64_t)p_stVoice->ulStep * ulFrames);
      else if (p_stVoice->bLoop) p_stVoice->ulPosition = p_stVoice->ulLoopStart;
      else SND_fn_vEndVoiceWav(p_stVoice);
    } else if (p_stVoice->bStereo) fn_vMixStereo(p_stVoice, p_swRegion, ulFrames);
    else fn_vMixMono(p_stVoice, p_swRegion, ulFrames);
  }
  // Before the copy, so the echo is both heard and kept in the ring.
  if (g_lWavEchoMode) fn_vEcho(ulRegion, ulLength);
  memcpy(p_ucOut, p_swRegion, ulLength);
  // Mono output: both sides at their mean, so a placed voice keeps its loudness overall.
  // (The ring stays as mixed: the echo reads it.)
  if (!g_bWavStereoOutput)
    for (uint32_t f = 0; f < ulFrames; f++) {
      // The sum is made in int and cannot overflow: 1,000 and 501 give 750 on both sides.
      int16_t sw = (int16_t)((p_swRegion[2 * f] + p_swRegion[2 * f + 1]) >> 1);
      memcpy(p_ucOut + 4 * f, &sw, 2);
      memcpy(p_ucOut + 4 * f + 2, &sw, 2);
    }
  g_bMixing = 0;
}

// A ring that already exists is kept and only cleared, so repeated calls do not leak. False means
// no memory.
bool SND_fn_bAllocMixRingWav() {
  if (!g_p_ucWavMixRing) g_p_ucWavMixRing = (uint8_t *)SND_fn_pvMallocSnd(C_ulWavMixRingBytes + 8);
  if (!g_p_ucWavMixRing) return false;
  memset(g_p_ucWavMixRing, 0, C_ulWavMixRingBytes + 8);
  g_ulWavMixPos = 0;
  return true;
}

void SND_fn_vFreeMixRingWav() {
  if (g_p_ucWavMixRing) SND_fn_vFreeSnd(g_p_ucWavMixRing);
  g_p_ucWavMixRing = nullptr;
}

// The kernel only tests for nonzero, so 1 to 6 give the same echo; values outside 0 to 6 leave the
// mode unchanged.
void SND_fn_vSetEchoWav(int32_t lEffect) {
  if (lEffect >= 0 && lEffect <= 6) g_lWavEchoMode = lEffect;
}

// Works on a zeroed byte buffer, not on a live voice. Ordinals 1 to 14 are written as 4-byte
// values at the probed offsets and read back; the marker is stored only if they hold, and
// otherwise the process ends through exit(0). The count 14 has to follow C_a_ulProbeOffsets.
void SND_fn_vLayoutSelfTestWav() {
  alignas(stWavVoice) unsigned char a_ucProbe[sizeof(stWavVoice)] = {};
  uint32_t ulSize = sizeof(stWavVoice);
  memcpy(a_ucProbe, &ulSize, 4);
  for (uint32_t i = 0; i < 14; i++) {
    uint32_t ul = i + 1;
    memcpy(a_ucProbe + C_a_ulProbeOffsets[i], &ul, 4);
  }
  // The kernel's side: each probed field holds at least its ordinal.
  bool bGood = true;
  for (uint32_t i = 0; i < 14; i++) {
    uint32_t ul;
    memcpy(&ul, a_ucProbe + C_a_ulProbeOffsets[i], 4);
    if (ul < i + 1) bGood = false;
  }
  if (bGood) memcpy(a_ucProbe, &C_ulLayoutMarker, 4);
  uint32_t ulMarker;
  memcpy(&ulMarker, a_ucProbe, 4);
  if (ulMarker != C_ulLayoutMarker) exit(0);
}
