// Disk streaming of long samples: one stream at a time, played through a buffer voice of
// the driver's own exports and refilled from its file half a staging buffer at a time.
#include "snd/src/win95/drvcommon/sxd_interface.h"

#include <cstring>

namespace {

// Plays one sample from disk through a staging block of two halves. Play opens the file, fills the
// whole block and creates a buffer voice with fn_vRefill as its callback; each request then copies
// frames out of the block, and one that completes a half makes fn_ulFill read more of the file
// over it. Everything shares g_stStream, so a new play first stops the old one. When the file runs
// out, halves of silence are counted down before the end callback is queued. Init must come before
// play, since it allocates the block.
constexpr uint32_t C_ulStaging = 100000;
constexpr uint32_t C_ulHalf = C_ulStaging / 2;

struct stSxdStream {
  uint8_t *p_ucStaging;
  uint8_t *a_p_ucHalf[2];
  tdlSndBuffer hBuffer;
  uint32_t ulShift;      // bytes per frame of the file = 1 << shift
  uint32_t ulFramesHalf; // frames per half
  bool bWiden;           // 8-bit file, 16-bit buffer
  // bRunning holds from play until stop; bPlaying drops earlier, once the end of the data has been
  // counted out. A stream that ended by itself therefore still needs a stop to delete its buffer,
  // which the next play also does.
  int32_t bRunning, bPlaying, bFileOpen, bFirstFill, bWrapped, bEndReached;
  int32_t lRemainingHalves;
  tdhSndFile hFile;
  uint32_t ulFilePos; // file offset of the next byte to read
  int32_t lCurrentHalf;
  stSoundResource *p_stRes;
  int32_t bLoop;
  uint32_t ulLoopStart, ulLoopEnd;
  SND_tdpfnVoiceEnd p_fnEnd;
  intptr_t lUser;
  int32_t bCallbackPending;
  int32_t bRefilling;
};

stSxdStream g_stStream = {};

void fn_vCloseFile() {
  if (g_stStream.bFileOpen) SND_fn_vCloseFileSnd(g_stStream.hFile);
  g_stStream.bFileOpen = 0;
}

uint32_t fn_ulRead(uint8_t *p_ucTo, uint32_t ulWant) {
  if (!g_stStream.bFileOpen || ulWant == 0) return 0;
  return SND_fn_dwReadFileSnd(g_stStream.hFile, ulWant, p_ucTo);
}

// Reads ulWant bytes at p_ucTo from the file position, going back to the loop start as
// often as needed when the stream loops; returns the bytes placed.
uint32_t fn_ulFill(uint8_t *p_ucTo, uint32_t ulWant) {
  // Mend: a read never goes past the loop end (or the end of the data).
  uint32_t ulLeft = g_stStream.ulLoopEnd > g_stStream.ulFilePos ? g_stStream.ulLoopEnd - g_stStream.ulFilePos : 0;
  uint32_t ulGot = fn_ulRead(p_ucTo, ulWant < ulLeft ? ulWant : ulLeft);
  if (ulGot == ulWant) {
    g_stStream.ulFilePos += ulGot;
    return ulGot;
  }
  if (!g_stStream.bLoop) {
    g_stStream.ulFilePos += ulGot;
    return ulGot;
  }
  uint32_t ulPlaced = ulGot;
  uint32_t ulLoopLength =
      g_stStream.ulLoopEnd > g_stStream.ulLoopStart ? g_stStream.ulLoopEnd - g_stStream.ulLoopStart : 0;
  // Each lap asks for one loop length at most. With a loop from 1000 to 5000 and the position at
  // 1000, a want of 50000 takes 4000 first, then eleven laps of 4000 and one of 2000, leaving
  // ulFilePos at 3000.
  while (ulPlaced < ulWant) {
    // Mend: an empty loop (or one that reads nothing) ends the stream instead of spinning.
    if (ulLoopLength == 0) break;
    SND_fn_dwSeekFileSnd(g_stStream.hFile, (int32_t)g_stStream.ulLoopStart, 0);
    uint32_t ulAsk = ulWant - ulPlaced < ulLoopLength ? ulWant - ulPlaced : ulLoopLength;
    uint32_t ulLast = fn_ulRead(p_ucTo + ulPlaced, ulAsk);
    g_stStream.bWrapped = 1;
    g_stStream.ulFilePos = g_stStream.ulLoopStart + ulLast;
    if (ulLast == 0) break;
    ulPlaced += ulLast;
  }
  // The short count tells the caller that the stream has ended, so no later fill may wrap again.
  if (ulPlaced < ulWant) g_stStream.bLoop = 0;
  return ulPlaced;
}

// Takes frames but works in file bytes, and cuts a request that would run past the block. Each
// byte of an 8-bit file becomes a 16-bit sample, so the destination needs twice the bytes: 0 gives
// -32768, 128 gives 0, 255 gives 32512.
void fn_vCopyFrames(uint32_t ulFirst, uint32_t ulCount, void *p_vTo) {
  uint32_t ulBytesFrame = 1u << g_stStream.ulShift;
  uint64_t ullFrom = (uint64_t)ulFirst * ulBytesFrame;
  uint64_t ullBytes = (uint64_t)ulCount * ulBytesFrame;
  if (ullFrom >= C_ulStaging) return;
  if (ullFrom + ullBytes > C_ulStaging) ullBytes = C_ulStaging - ullFrom;
  const uint8_t *p_ucFrom = g_stStream.p_ucStaging + ullFrom;
  if (!g_stStream.bWiden) {
    memcpy(p_vTo, p_ucFrom, ullBytes);
    return;
  }
  int16_t *p_sw = (int16_t *)p_vTo;
  for (uint64_t i = 0; i < ullBytes; i++) p_sw[i] = (int16_t)(((int32_t)p_ucFrom[i] - 128) * 256);
}

void fn_vRefill(intptr_t, uint32_t a, uint32_t b, void *p_vDestination) {
  if (b == 0 || g_stStream.bRefilling) return;
  g_stStream.bRefilling = 1;
  // The copy comes before any refill, because the refill overwrites the same part of the block.
  if (g_stStream.bPlaying) fn_vCopyFrames(a, b, p_vDestination);
  uint32_t ulFph = g_stStream.ulFramesHalf;
  // For 16-bit stereo a half is 50000 >> 2 = 12500 frames: half 0 is done when a request reaches
  // frame 12500 or beyond, half 1 only when it ends exactly at 25000.
  bool bBoundary =
      (g_stStream.lCurrentHalf == 0 && a + b >= ulFph) || (g_stStream.lCurrentHalf == 1 && a + b == 2 * ulFph);
  if (bBoundary) {
    if (g_stStream.bEndReached) {
      if (g_stStream.lRemainingHalves <= 0) {
        if (g_stStream.bCallbackPending) {
          g_stStream.bCallbackPending = 0;
          SND_fn_vQueueEndCallbackSxd(g_stStream.p_fnEnd, g_stStream.lUser);
        }
        g_stStream.bPlaying = 0;
      }
      g_stStream.lRemainingHalves -= g_stStream.bFirstFill ? 2 : 1;
      if (g_stStream.bFirstFill) memset(g_stStream.p_ucStaging, 0, C_ulStaging);
      else memset(g_stStream.a_p_ucHalf[g_stStream.lCurrentHalf], 0, C_ulHalf);
      g_stStream.lCurrentHalf ^= 1;
      g_stStream.bFirstFill = 0;
    } else {
      // The first boundary replaces the whole block and leaves lCurrentHalf at 0, so it relies on
      // the first request having taken both halves.
      uint32_t ulWant = g_stStream.bFirstFill ? C_ulStaging : C_ulHalf;
      uint8_t *p_ucTo = g_stStream.bFirstFill ? g_stStream.p_ucStaging : g_stStream.a_p_ucHalf[g_stStream.lCurrentHalf];
      uint32_t ulGot = fn_ulFill(p_ucTo, ulWant);
      if (ulGot < ulWant) {
        memset(p_ucTo + ulGot, 0, ulWant - ulGot);
        g_stStream.bEndReached = 1;
        // After the first fill at most one half can be lacking, so the count is 3: three
        // boundaries take it to 0 and the fourth queues the callback.
        g_stStream.lRemainingHalves = ulWant - ulGot > C_ulHalf ? 2 : 3;
        fn_vCloseFile();
      }
      if (g_stStream.bFirstFill) g_stStream.bFirstFill = 0;
      else g_stStream.lCurrentHalf ^= 1;
    }
  }
  g_stStream.bRefilling = 0;
}

} // namespace

int32_t SND_fn_lInitStreamSxd() {
  if (!g_stStream.p_ucStaging) g_stStream.p_ucStaging = (uint8_t *)SND_fn_pvMallocSnd(C_ulStaging);
  g_stStream.a_p_ucHalf[0] = g_stStream.p_ucStaging;
  g_stStream.a_p_ucHalf[1] = g_stStream.p_ucStaging ? g_stStream.p_ucStaging + C_ulHalf : nullptr;
  g_stStream.bPlaying = 0;
  g_stStream.bRunning = 0;
  g_stStream.bFileOpen = 0;
  // The result is 2 whatever the allocation gave; play checks the block itself and returns -1
  // without one.
  return 2;
}

void SND_fn_vDesInitStreamSxd() {
  SND_fn_vStopStreamSxd();
  if (g_stStream.p_ucStaging) SND_fn_vFreeSnd(g_stStream.p_ucStaging);
  g_stStream.p_ucStaging = nullptr;
  g_stStream.a_p_ucHalf[0] = g_stStream.a_p_ucHalf[1] = nullptr;
}

int32_t SND_fn_lPlayStreamSxd(stSoundResource *p_stRes, SND_tdpfnVoiceEnd p_fnEnd, intptr_t lUser) {
  if (g_stStream.bRunning) SND_fn_vStopStreamSxd();
  const stSndSampleMem &stMem = p_stRes->uRes.stSample;
  if (!g_stStream.p_ucStaging || !stMem.bValid) return -1;
  char szName[sizeof stMem.szFileName + 1];
  memcpy(szName, stMem.szFileName, sizeof stMem.szFileName);
  szName[sizeof stMem.szFileName] = 0;
  char szPath[256];
  SND_fn_vResolveFileName(szName, szPath);
  szPath[sizeof szPath - 1] = 0;
  tdhSndFile hFile = SND_fn_hOpenFileReadSnd(szPath);
  if (hFile == C_hSndInvalidFile) {
    SND_fn_vDisplayError(10, szPath);
    return -1;
  }
  g_stStream.hFile = hFile;
  g_stStream.bFileOpen = 1;
  // 8-bit mono gives 1 + 1 - 2 = 0, 16-bit stereo 2 + 2 - 2 = 2, that is 4 bytes per frame.
  g_stStream.ulShift = (stMem.uwBits / 8) + stMem.uwChannels - 2;
  g_stStream.bWiden = stMem.uwBits == 8;
  g_stStream.ulFramesHalf = C_ulHalf >> g_stStream.ulShift;
  g_stStream.p_stRes = p_stRes;
  g_stStream.bLoop = stMem.bLoop;
  g_stStream.ulLoopStart = stMem.ulFileLoopStart;
  g_stStream.ulLoopEnd = stMem.ulFileLoopEnd;
  g_stStream.ulFilePos = stMem.ulFileOffset;
  g_stStream.bFirstFill = 1;
  g_stStream.bWrapped = 0;
  g_stStream.bEndReached = 0;
  g_stStream.lCurrentHalf = 0;
  SND_fn_dwSeekFileSnd(hFile, (int32_t)stMem.ulFileOffset, 0);
  uint32_t ulGot = fn_ulFill(g_stStream.p_ucStaging, C_ulStaging);
  if (ulGot < C_ulStaging) {
    fn_vCloseFile();
    memset(g_stStream.p_ucStaging + ulGot, 0, C_ulStaging - ulGot);
    g_stStream.bEndReached = 1;
    // The first boundary takes 2 off, so either count is used up by the second one.
    g_stStream.lRemainingHalves = C_ulStaging - ulGot > C_ulHalf ? 1 : 2;
  }
  g_stStream.bCallbackPending = 0;
  if (p_fnEnd) {
    g_stStream.p_fnEnd = p_fnEnd;
    g_stStream.lUser = lUser;
    g_stStream.bCallbackPending = 1;
  }
  g_stStream.bRunning = 1;
  // Set before the buffer is created: a refill arriving during the creation would otherwise copy
  // nothing.
  g_stStream.bPlaying = 1;
  g_stStream.lCurrentHalf = 0;
  g_stStream.hBuffer = SND_fn_lCreateNewBufferSxd(2 * g_stStream.ulFramesHalf, g_stStream.bWiden ? 16 : stMem.uwBits,
                                                  stMem.uwChannels, stMem.ulRate, nullptr, fn_vRefill, 0);
  return C_lSxdStreamVoice;
}

void SND_fn_vStopStreamSxd() {
  if (!g_stStream.bRunning) return;
  SND_fn_vDeleteBufferSxd(g_stStream.hBuffer);
  g_stStream.bRunning = 0;
  g_stStream.bPlaying = 0;
  fn_vCloseFile();
  // Still pending only if the stream was cut short; a stream that played out has already queued
  // its callback.
  if (g_stStream.bCallbackPending) {
    g_stStream.bCallbackPending = 0;
    SND_fn_vQueueEndCallbackSxd(g_stStream.p_fnEnd, g_stStream.lUser);
  }
}

int32_t SND_fn_bSetParamStreamSxd(stSoundParam *p_stParam) {
  if (!g_stStream.bPlaying) return 0;
  SND_fn_vSetParamBufferSxd(g_stStream.hBuffer, p_stParam);
  return 1;
}

int32_t SND_fn_bIsStreamPlayingSxd() { return g_stStream.bPlaying; }
void SND_fn_vPauseStreamSxd() {
  if (g_stStream.bRunning) SND_fn_vPauseBufferSxd(g_stStream.hBuffer);
}
void SND_fn_vResumeStreamSxd() {
  if (g_stStream.bRunning) SND_fn_vResumeBufferSxd(g_stStream.hBuffer);
}

tdrReal SND_fn_rGetPosStreamSxd() {
  if (!g_stStream.bPlaying) return -2;
  uint32_t ulRate = g_stStream.p_stRes->uRes.stSample.ulRate;
  if (ulRate == 0) return 0; // Mend: a rate of 0 never divides
  // Adding lCurrentHalf keeps the base steady while the buffer position moves through one lap: 4
  // halves read with half 0 current give 2, and 5 read with half 1 current give 2 again. The sum
  // is signed because it can fall below zero.
  int64_t llFrames =
      (int64_t)((g_stStream.ulFilePos - g_stStream.p_stRes->uRes.stSample.ulFileOffset) >> g_stStream.ulShift) -
      (int64_t)(g_stStream.lCurrentHalf + 2) * g_stStream.ulFramesHalf;
  tdrReal rPos =
      SND_fn_rDivRealRealSnd((tdrReal)llFrames, (tdrReal)ulRate) + SND_fn_rGetPosBufferSxd(g_stStream.hBuffer);
  // Anything under one second is reported as 0.
  return rPos < 1 ? 0 : rPos;
}

// Counts from the data offset to the loop end, or to the data end without a loop: 882000 bytes of
// 16-bit stereo at 22050 are 220500 frames, so 10 seconds.
tdrReal SND_fn_rGetLengthStreamSxd() {
  if (!g_stStream.bPlaying) return -1;
  const stSndSampleMem &stMem = g_stStream.p_stRes->uRes.stSample;
  if (stMem.ulRate == 0) return -1;
  return SND_fn_rDivRealRealSnd((tdrReal)((stMem.ulFileLoopEnd - stMem.ulFileOffset) >> g_stStream.ulShift),
                                (tdrReal)stMem.ulRate);
}
