// The wave-output backend of mmsnd: the driver thread, the block ring, voices, resources
// and buffer voices.
#include "snd/src/win95/winmm/sndwave.h"
#include "platform/plat_msgqueue.h"
#include "platform/plat_thread.h"
#include "platform/plat_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Plays voices through a wave-output device from one driver thread fed by a message queue. Other
// threads change voices directly under the voice mutex, but opening, releasing, retaking and
// closing the device are posted as messages and awaited. When the device returns a block, the
// thread chooses voices, mixes blocks ahead, lets buffer voices refill what was played and writes
// the blocks back. The voice mutex is taken again by a thread that already holds it, so it must
// allow that; where both are held, it is taken before the host's device mutex. Start must come
// before other operations, and shutdown ends the thread before it destroys what the thread uses.
std::atomic<int32_t> g_bWavThreadStarted{0};
std::atomic<int32_t> g_bWavDeviceOpen{0};
// Cleared when the user gives up on the device; fn_vOpenDevice then no longer tries to open it
// until the next init sets it again.
int32_t g_bWavSoundWanted = 0;
int32_t g_bWavStereoOutput = 0;
int32_t g_bWavSwapStereo = 0;
PLT_tdhWaveOut g_hWavDevice = nullptr;
PLT_stMutex *g_p_stWavVoiceMutex = nullptr;
// Counts blocks, not slots: the slot is this number modulo C_ulWavNbBlocks.
uint32_t g_ulWavNextBlock = 0;
stWavBufferList g_stWavBuffers = {nullptr, nullptr, 0};

namespace {

// Travels by address in a message's lParam, so it has to stay alive until the driver thread has
// answered.
struct stWavRequest {
  const stSndInitRecord *p_stInit;
  int32_t lResult;
};

stSndInitRecord g_stInit = {};
PLT_stWaveFormat g_stFormat = {};
// One allocation cut into C_ulWavNbBlocks pieces; the headers point into it, so the device must be
// closed before it is freed.
uint8_t *g_p_ucBlocks = nullptr;
PLT_stWaveHeader g_a_stHeaders[C_ulWavNbBlocks];
// 1 once the device has handed the slot back, 0 while it is queued. Only a free slot may be mixed
// into.
int32_t g_a_bBlockFree[C_ulWavNbBlocks];
PLT_stThread *g_p_stThread = nullptr;
PLT_stMsgQueue *g_p_stQueue = nullptr;
PLT_stEvent *g_p_stStartEvent = nullptr;
// Registered at run time, so the driver thread compares them in an if chain; they cannot be case
// labels.
uint32_t g_ulMsgInit = 0, g_ulMsgDesInit = 0, g_ulMsgRelease = 0, g_ulMsgTake = 0;
char g_szLastWaveError[256];

// Does nothing while there is no mutex, that is before the first init and after shutdown. A wait
// longer than C_ulWavWaitMs is reported by the assert.
void fn_vLockVoices() {
  if (g_p_stWavVoiceMutex && !PLT_fn_bTryLockMutex(g_p_stWavVoiceMutex, C_ulWavWaitMs))
    _snd_assert("voice mutex wait", "sndwave", __LINE__);
}
void fn_vUnlockVoices() {
  if (g_p_stWavVoiceMutex) PLT_fn_vUnlockMutex(g_p_stWavVoiceMutex);
}
// The host's mutex is optional: without one in the init record, device calls go unguarded.
void fn_vLockHost() {
  if (g_stInit.p_vDeviceMutex) PLT_fn_vLockMutex((PLT_stMutex *)g_stInit.p_vDeviceMutex);
}
void fn_vUnlockHost() {
  if (g_stInit.p_vDeviceMutex) PLT_fn_vUnlockMutex((PLT_stMutex *)g_stInit.p_vDeviceMutex);
}

// 88,200 bytes a second is 22,050 frames of 4 bytes (two 16-bit channels). It is a literal, so it
// has to be changed together with C_ulWavRate.
void fn_vFillFormat() {
  g_stFormat.uwFormatTag = PLT_C_uwWaveFormatPcm;
  g_stFormat.uwChannels = 2;
  g_stFormat.ulSamplesPerSec = C_ulWavRate;
  g_stFormat.uwBitsPerSample = 16;
  g_stFormat.ulAvgBytesPerSec = 88200;
  g_stFormat.uwBlockAlign = 4;
  g_stFormat.uwExtraSize = 0;
}

// Called with the voice mutex held and the device closed. Failure shows only in g_bWavDeviceOpen,
// which the callers test, and in the stored error text.
void fn_vOpenDevice() {
  fn_vLockHost();
  fn_vFillFormat();
  if (g_bWavSoundWanted) {
    int32_t lResult = PLT_fn_lWaveOutOpen(&g_hWavDevice, PLT_C_ulWaveMapper, &g_stFormat, g_p_stQueue, nullptr, 0);
    if (lResult != PLT_C_lWaveNoError) {
      PLT_fn_lWaveOutGetErrorText(lResult, g_szLastWaveError, sizeof g_szLastWaveError);
      g_bWavDeviceOpen = 0;
    } else g_bWavDeviceOpen = 1;
  }
  if (g_bWavDeviceOpen) {
    // The ring starts with one second of silence queued.
    for (uint32_t i = 0; i < C_ulWavNbBlocks; i++) {
      PLT_stWaveHeader &st = g_a_stHeaders[i];
      memset(&st, 0, sizeof st);
      st.p_cData = (char *)g_p_ucBlocks + i * C_ulWavBlockBytes;
      st.ulBufferLength = C_ulWavBlockBytes;
      st.ulUser = i;
      PLT_fn_lWaveOutPrepareHeader(g_hWavDevice, &st);
      int32_t lResult = PLT_fn_lWaveOutWrite(g_hWavDevice, &st);
      if (lResult != PLT_C_lWaveNoError)
        PLT_fn_lWaveOutGetErrorText(lResult, g_szLastWaveError, sizeof g_szLastWaveError);
      g_a_bBlockFree[i] = 0;
    }
    // Slots 0 to C_ulWavNbBlocks - 1 are all queued, so the next block to mix is the one numbered
    // C_ulWavNbBlocks, which falls on slot 0 again.
    g_ulWavNextBlock = C_ulWavNbBlocks;
  }
  SND_fn_lOpenMixerVolume(g_bWavDeviceOpen ? g_hWavDevice : nullptr);
  fn_vUnlockHost();
}

// Needs g_bWavThreadStarted still set, or it returns without closing. bHostMutex tells whether to
// take the host's mutex; the thread's own shutdown passes false.
void fn_vCloseDevice(bool bHostMutex) {
  if (!g_bWavThreadStarted || !g_bWavDeviceOpen) return;
  if (bHostMutex) fn_vLockHost();
  SND_fn_lCloseMixerVolume();
  // Cleared before the reset, because the reset returns the queued blocks: fn_vBlockDone then only
  // marks their slots free and mixes nothing.
  g_bWavDeviceOpen = 0;
  PLT_fn_lWaveOutReset(g_hWavDevice);
  PLT_fn_lWaveOutClose(g_hWavDevice);
  g_hWavDevice = nullptr;
  if (bHostMutex) fn_vUnlockHost();
}

// Asks the owners of buffer voices to rewrite what has been played since the last call. Counts are
// in frames, and ulShift turns them into bytes. The callbacks run on the driver thread with the
// voice mutex held, so a slow one holds up mixing and calls from other threads.
void fn_vRefillBuffers() {
  for (stWavBuffer *p = g_stWavBuffers.p_stHead; p; p = p->p_stNext) {
    if (p->bPaused) continue;
    uint32_t ulCur = g_a_stWavVoices[p->lVoice].ulPosition / 256;
    // The position can step past the end before the mixer wraps it, so it is held to the buffer's
    // length.
    if (ulCur > p->ulLength) ulCur = p->ulLength;
    uint8_t *p_ucData = (uint8_t *)p->stResource.uRes.stSample.p_vData;
    // Position behind ulLast means the voice has looped, and two pieces are refilled: with length
    // 1,000, ulLast 900 and the voice at 100, frames 900 to 999 and then 0 to 99.
    if (ulCur >= p->ulLast) {
      p->p_fnRefill(p->lUser, p->ulLast, ulCur - p->ulLast, p_ucData + ((size_t)p->ulLast << p->ulShift));
    } else {
      p->p_fnRefill(p->lUser, p->ulLast, p->ulLength - p->ulLast, p_ucData + ((size_t)p->ulLast << p->ulShift));
      p->p_fnRefill(p->lUser, 0, ulCur, p_ucData);
    }
    // The end counts as the start, so the next refill never begins past the last frame.
    p->ulLast = ulCur == p->ulLength ? 0 : ulCur;
  }
}

// Entered with the voice mutex held and left without it.
void fn_vMixBlock(uint32_t n) {
  uint32_t ulSlot = n % C_ulWavNbBlocks;
  PLT_stWaveHeader &st = g_a_stHeaders[ulSlot];
  // The block number comes back with the header when the device is done with it.
  st.ulUser = n;
  st.ulFlags |= PLT_C_ulWhdrDone;
  SND_fn_vMixKernelWav((uint8_t *)st.p_cData, C_ulWavBlockBytes);
  // After the mix, since only then have the positions moved over the frames that may be
  // overwritten.
  fn_vRefillBuffers();
  // Released before the host's mutex is taken, so a device write that waits does not keep other
  // threads from the voices.
  fn_vUnlockVoices();
  fn_vLockHost();
  int32_t lResult = PLT_fn_lWaveOutWrite(g_hWavDevice, &st);
  if (lResult != PLT_C_lWaveNoError) PLT_fn_lWaveOutGetErrorText(lResult, g_szLastWaveError, sizeof g_szLastWaveError);
  fn_vUnlockHost();
}

// Frees the slot, then mixes as many blocks as the lead allows. Voices are chosen once per
// returned block, not once per mixed block.
void fn_vBlockDone(PLT_stWaveHeader *p_stHeader) {
  uint32_t k = (uint32_t)p_stHeader->ulUser;
  g_a_bBlockFree[k % C_ulWavNbBlocks] = 1;
  if (!g_bWavDeviceOpen) return;
  fn_vLockVoices();
  SND_fn_vChooseVoicesWav();
  fn_vUnlockVoices();
  // The signed difference limits the lead over the returned block: with k = 40 and a C_lWavAhead
  // of 4, blocks up to 43 may be queued. The slot must also have come back from the device.
  while ((int32_t)(g_ulWavNextBlock - k) < C_lWavAhead && g_a_bBlockFree[g_ulWavNextBlock % C_ulWavNbBlocks]) {
    fn_vLockVoices();
    // Looked at again under the mutex, because another thread can clear the flag between two
    // blocks.
    if (!g_bWavDeviceOpen) {
      fn_vUnlockVoices();
      break;
    }
    fn_vMixBlock(g_ulWavNextBlock); // leaves the voice mutex
    // Marking the slot after the write is early enough: the done message is handled by this same
    // thread, so it cannot come in between.
    g_a_bBlockFree[g_ulWavNextBlock % C_ulWavNbBlocks] = 0;
    g_ulWavNextBlock++;
  }
}

// Runs on the driver thread. Gives 3 with an open device and 2 without, but the thread answers 3
// to its client either way, so a start without sound still counts as started.
int32_t fn_lBackendInit(const stSndInitRecord *p_stInit) {
  if (!SND_fn_bTestSnd_Pentium()) {
    SND_fn_vDisplayError(5, "Pentium or compatible");
    return 2;
  }
  fn_vFillFormat();
  stSndWaveFormat stTest = {g_stFormat.uwFormatTag,      g_stFormat.uwChannels,   g_stFormat.ulSamplesPerSec,
                            g_stFormat.ulAvgBytesPerSec, g_stFormat.uwBlockAlign, g_stFormat.uwBitsPerSample};
  if (!SND_fn_bTestSnd_WinMM(&stTest)) {
    char szText[64];
    snprintf(szText, sizeof szText, "%d bits,%d Hz,%s SoundDriver", (int)stTest.uwBitsPerSample,
             (int)stTest.ulSamplesPerSec, stTest.uwChannels == 2 ? "stereo" : "mono");
    SND_fn_vDisplayError(5, szText);
    return 2;
  }
  if (p_stInit) g_stInit = *p_stInit;
  g_bWavDeviceOpen = 1;
  g_bWavSoundWanted = 1;
  if (!g_p_stWavVoiceMutex) g_p_stWavVoiceMutex = PLT_fn_p_stCreateMutex(nullptr);
  PLT_fn_vLockMutex(g_p_stWavVoiceMutex);
  g_p_ucBlocks = (uint8_t *)SND_fn_pvMallocSnd(C_ulWavNbBlocks * C_ulWavBlockBytes + 8);
  if (g_p_ucBlocks) memset(g_p_ucBlocks, 0, C_ulWavNbBlocks * C_ulWavBlockBytes + 8);
  SND_fn_bAllocMixRingWav();
  SND_fn_vLayoutSelfTestWav();
  g_bWavDeviceOpen = 0;
  // Asks the user until the device opens or sound is given up. Without block memory no open is
  // tried, so the question comes up at once.
  do {
    if (g_p_ucBlocks) fn_vOpenDevice();
    if (g_bWavDeviceOpen) break;
    int32_t lAnswer = snd_erreur_init(31);
    // 2 means try again: continue jumps to the loop's condition, which still holds. 4 ends the
    // process, 3 goes on silently without sound, and other answers do so after a message.
    if (lAnswer == 2) continue;
    g_bWavSoundWanted = 0;
    if (lAnswer == 4) exit(0);
    if (lAnswer != 3) SND_fn_vDisplayError(15, "");
  } while (!g_bWavDeviceOpen && g_bWavSoundWanted);
  g_bWavStereoOutput = 1;
  PLT_fn_vUnlockMutex(g_p_stWavVoiceMutex);
  // Mend: no handler at process exit (it could run once the library is unloaded): the
  // driver's own close (SND_fn_vShutdownWav) cleans up.
  return g_bWavDeviceOpen ? 3 : 2;
}

// Order matters: the device is closed while g_bWavThreadStarted is still set, and before the
// blocks its headers point to are freed. Stopping the voices queues their pending end callbacks,
// which SND_fn_vShutdownWav waits for later.
void fn_vThreadShutdown() {
  if (!g_bWavThreadStarted) return;
  g_bWavSoundWanted = 0;
  fn_vCloseDevice(false);
  g_bWavThreadStarted = 0;
  fn_vLockVoices();
  for (int32_t i = 0; i < C_lWavNbVoices; i++) SND_fn_vStopVoiceWav(i);
  if (g_p_ucBlocks) SND_fn_vFreeSnd(g_p_ucBlocks);
  g_p_ucBlocks = nullptr;
  SND_fn_vFreeMixRingWav();
  fn_vUnlockVoices();
}

void fn_vDriverThread(void *) {
  PLT_fn_vSetEvent(g_p_stStartEvent);
  for (;;) {
    PLT_stQueueMessage stMsg;
    // A failed read is simply tried again; the thread leaves only through the shutdown branch
    // below.
    if (!PLT_fn_bGetQueueMessage(g_p_stQueue, &stMsg, PLT_C_ulInfinite)) continue;
    if (stMsg.ulMsg == PLT_C_ulMsgWomDone) fn_vBlockDone((PLT_stWaveHeader *)stMsg.lParam);
    else if (stMsg.ulMsg == g_ulMsgInit) {
      stWavRequest *p_stRequest = (stWavRequest *)stMsg.lParam;
      fn_lBackendInit(p_stRequest->p_stInit);
      p_stRequest->lResult = 3; // the thread runs, whatever the device
      PLT_fn_vSetEvent((PLT_stEvent *)stMsg.wParam);
    } else if (stMsg.ulMsg == g_ulMsgRelease) {
      fn_vLockVoices();
      fn_vCloseDevice(true);
      fn_vUnlockVoices();
      PLT_fn_vSetEvent((PLT_stEvent *)stMsg.wParam);
    } else if (stMsg.ulMsg == g_ulMsgTake) {
      fn_vLockVoices();
      // The request is answered even if the open fails; the client looks at g_bWavDeviceOpen. A
      // device already open is left alone.
      if (!g_bWavDeviceOpen && g_p_ucBlocks) fn_vOpenDevice();
      fn_vUnlockVoices();
      PLT_fn_vSetEvent((PLT_stEvent *)stMsg.wParam);
    } else if (stMsg.ulMsg == g_ulMsgDesInit || stMsg.ulMsg == WM_QUIT) {
      fn_vThreadShutdown();
      // Only the posted request carries an event in wParam; with WM_QUIT it is an exit code and
      // must not be signalled.
      if (stMsg.wParam && stMsg.ulMsg == g_ulMsgDesInit) PLT_fn_vSetEvent((PLT_stEvent *)stMsg.wParam);
      return;
    }
  }
}

// Posts a request to the driver thread and waits for its answer.
void fn_vAsk(uint32_t ulMsg, intptr_t lParam, const char *szOperation) {
  // Never call this on the driver thread, which would wait for itself, nor with the voice mutex
  // held, which the release, take and shutdown handlers need before they answer.
  PLT_stEvent *p_stDone = PLT_fn_p_stCreateEvent(nullptr, false, false);
  if (!PLT_fn_bPostQueueMessage(g_p_stQueue, ulMsg, (uintptr_t)p_stDone, lParam))
    PLT_fn_lMessageBox(nullptr, "erreur", szOperation, MB_OK);
  if (PLT_fn_ulWaitEvent(p_stDone, C_ulWavWaitMs) != PLT_C_ulWaitObject0)
    _snd_assert("driver thread answer", "sndwave", __LINE__);
  PLT_fn_vDestroyEvent(p_stDone);
}

// Null for a number outside the table, including the -1 of a failed play, so callers can pass such
// numbers on.
stWavVoice *fn_p_stVoice(int32_t lVoice) {
  return lVoice >= 0 && lVoice < C_lWavNbVoices ? &g_a_stWavVoices[lVoice] : nullptr;
}

// The floor of 1 keeps a voice moving, so it still reaches its end at pitch 0. A base step of 256
// at pitch 1.5 gives 384.
uint32_t fn_ulStep(uint32_t ulBaseStep, tdrReal rPitch) {
  if (rPitch == 0) return 1;
  tdrReal r = SND_fn_rMulRealRealSnd((tdrReal)ulBaseStep, rPitch);
  return r < 1 ? 1 : (uint32_t)r;
}

// Mono output places voices in the middle (64). Otherwise pan is held to 0 to 128 and mirrored
// when the sides are swapped: 32 becomes 96.
int32_t fn_lPan(const stSxdVoiceParam *p_stParam) {
  if (!g_bWavStereoOutput) return 64;
  int32_t lPan = p_stParam->ucPan > 128 ? 128 : p_stParam->ucPan;
  return g_bWavSwapStereo ? 128 - lPan : lPan;
}

} // namespace

// Gives 3 when the driver thread has answered the init request and 2 when it could not be created
// or did not answer.
int32_t SND_fn_bStartDriverThreadWav(const stSndInitRecord *p_stInit) {
  g_ulMsgInit = PLT_fn_ulRegisterMessage("MSG_InitSnd");
  g_ulMsgDesInit = PLT_fn_ulRegisterMessage("MSG_DesInitSnd");
  g_ulMsgRelease = PLT_fn_ulRegisterMessage("MSG_LibereDriver");
  g_ulMsgTake = PLT_fn_ulRegisterMessage("MSG_PrendDriver");
  // Must exist before the thread, which reads from it at once. A queue left from a failed start is
  // used again.
  if (!g_p_stQueue) g_p_stQueue = PLT_fn_p_stCreateMsgQueue();
  g_p_stStartEvent = PLT_fn_p_stCreateEvent(nullptr, false, false);
  g_p_stThread = PLT_fn_p_stCreateThread(fn_vDriverThread, nullptr, 0, PLT_ePriorityAboveNormal, "mmsnd driver");
  if (!g_p_stThread) {
    SND_fn_vDisplayError(28, "");
    PLT_fn_vDestroyEvent(g_p_stStartEvent);
    g_p_stStartEvent = nullptr;
    return 2;
  }
  PLT_fn_ulWaitEvent(g_p_stStartEvent, C_ulWavWaitMs);
  stWavRequest *p_stRequest = (stWavRequest *)SND_fn_pvMallocSndEx(255, sizeof(stWavRequest));
  stWavRequest stLocal = {p_stInit, 2};
  // If the allocation failed, the request lives on this stack instead; that works because fn_vAsk
  // waits for the answer before the function returns.
  stWavRequest *p_st = p_stRequest ? p_stRequest : &stLocal;
  p_st->p_stInit = p_stInit;
  p_st->lResult = 2;
  fn_vAsk(g_ulMsgInit, (intptr_t)p_st, "InitSndThread");
  int32_t lResult = p_st->lResult;
  if (p_stRequest) SND_fn_vFreeSndEx(255, p_stRequest);
  g_bWavThreadStarted = 1;
  return lResult;
}

// Takes things down in the order of their use: the thread first, then the callbacks it queued, and
// only then the mutex and the queue. Handles are set to null, so a second call does no harm.
void SND_fn_vShutdownWav() {
  if (g_bWavThreadStarted && g_p_stThread) {
    fn_vAsk(g_ulMsgDesInit, 0, "DesInitSnd");
    // The thread object is destroyed only after a successful join; otherwise the thread may still
    // be running.
    if (!PLT_fn_bJoinThread(g_p_stThread, C_ulWavWaitMs)) _snd_assert("driver thread end", "sndwave", __LINE__);
    else PLT_fn_vDestroyThread(g_p_stThread);
    g_p_stThread = nullptr;
  }
  SND_fn_vWaitCallbackThreadsWav();
  if (g_p_stStartEvent) PLT_fn_vDestroyEvent(g_p_stStartEvent);
  g_p_stStartEvent = nullptr;
  if (g_p_stWavVoiceMutex) PLT_fn_vDestroyMutex(g_p_stWavVoiceMutex);
  g_p_stWavVoiceMutex = nullptr;
  if (g_p_stQueue) PLT_fn_vDestroyMsgQueue(g_p_stQueue);
  g_p_stQueue = nullptr;
}

// Returns the slot number, or -1 for an invalid or non-16-bit sample or when no slot is free. The
// voice keeps a pointer to the resource and its data, so both must outlive it.
int32_t SND_fn_lPlayVoiceWav(stSoundResource *p_stRes, const stSxdVoiceParam *p_stParam, int32_t lPriority,
                             SND_tdpfnVoiceEnd p_fnEnd, intptr_t lUser) {
  if (p_stRes->eType != TYPE_SAMPLE) _snd_assert("(res.pstPtr->eType)==TYPE_SAMPLE", "sndwave", 1193);
  const stSndSampleMem &stMem = p_stRes->uRes.stSample;
  if (!stMem.bValid) return -1;
  // The mixer reads 16-bit data only (8-bit samples were widened when loaded).
  if (!stMem.p_vData || stMem.uwBits != 16) return -1;
  // Mend: the voice is taken and set up under the voice mutex, which the mixer holds while
  // it chooses and mixes, so a new voice is never half set up when the mixer sees it.
  fn_vLockVoices();
  int32_t lVoice = -1;
  for (int32_t i = 0; i < C_lWavNbVoices; i++)
    if (!g_a_stWavVoices[i].bActive.load(std::memory_order_acquire)) {
      lVoice = i;
      break;
    }
  if (lVoice < 0) {
    fn_vUnlockVoices();
    SND_fn_vDisplayError(21, "");
    return -1;
  }
  stWavVoice &st = g_a_stWavVoices[lVoice];
  st.lPriority = lPriority;
  st.p_swData = (const int16_t *)stMem.p_vData;
  st.ulPosition = 0;
  // Frames become 1/256 frames: 1,000 gives 256,000. In 32 bits this holds for samples of up to
  // 16,777,215 frames.
  st.ulEnd = stMem.ulEnd * 256;
  st.ulLoopStart = stMem.ulLoopStart * 256;
  st.p_stResource = p_stRes;
  // Mend: an empty loop (start at or past the end) plays once instead of reading past the data.
  st.bLoop = stMem.bLoop && stMem.ulLoopStart < stMem.ulEnd;
  st.bLoopNoCallback = 0;
  st.bCallbackPending = 0;
  st.lStepChange = 0;
  st.lBlocksMixed = 0;
  st.lStepRemaining = 0;
  st.lSpare = 0;
  st.lResPriority = stMem.a_lCarried[0];
  // The volumes are multiplied and divided by 128: 100 with a sample volume of 127 gives 99.
  st.lVolume = (p_stParam->ucVolume * stMem.ucVolume) >> 7;
  // Lets the voice be heard from the next mix, before SND_fn_vChooseVoicesWav has ruled on it.
  st.bSelected = st.lVolume > 2;
  st.ulStep = fn_ulStep(stMem.ulBaseStep, p_stParam->rPitch);
  st.bEightBit = stMem.uwBits != 16;
  st.bStereo = stMem.uwChannels == 2;
  st.lPan = fn_lPan(p_stParam);
  st.ucFrontBack = p_stParam->ucFrontBack;
  st.bPaused = 0;
  st.p_fnEnd = nullptr;
  st.lUser = 0;
  // A looping voice with a callback reports its end only when it is stopped, as the mixer never
  // ends it by itself.
  if (p_fnEnd) {
    st.bCallbackPending = 1;
    st.p_fnEnd = p_fnEnd;
    st.lUser = lUser;
  } else if (stMem.bLoop) st.bLoopNoCallback = 1;
  SND_fn_vComputeGainWav(&st);
  // Set last and with release, so fn_bIsPlaying, which reads it without the mutex, cannot find a
  // voice half set up.
  st.bActive.store(1, std::memory_order_release);
  fn_vUnlockVoices();
  dbgSND_fn_vAddVoiceSample(lVoice, p_stRes, p_stParam);
  return lVoice;
}

// Volume and pan change at once, while pitch glides if the voice has been mixed since its last
// change. Gives 0 for a bad number or a voice that has ended.
int32_t SND_fn_bSetVoiceParamWav(int32_t lVoice, const stSxdVoiceParam *p_stParam) {
  dbgSND_fn_vSetParVoiceSample(lVoice, p_stParam);
  stWavVoice *p_st = fn_p_stVoice(lVoice);
  // Mend: the voice changes under the voice mutex, as the mixer reads it.
  fn_vLockVoices();
  if (!p_st || !p_st->bActive.load(std::memory_order_acquire)) {
    fn_vUnlockVoices();
    dbgSND_fn_vDelVoiceSample(lVoice);
    return 0;
  }
  // The resource is read only after the active test, since the resource of an ended voice may
  // already be gone.
  const stSndSampleMem &stMem = p_st->p_stResource->uRes.stSample;
  p_st->lVolume = (p_stParam->ucVolume * stMem.ucVolume) >> 7;
  uint32_t ulNew = fn_ulStep(stMem.ulBaseStep, p_stParam->rPitch);
  p_st->lStepChange = 0;
  // The glide is spread over as many blocks as passed since the last change. From step 256 to 356
  // after 8 blocks, the difference is 100, the change per block is 100 / 8 rounded up = 13, and
  // the counter is 100 / 13 = 7. A voice not mixed since then takes the new step directly.
  if (p_st->lBlocksMixed != 0) {
    uint32_t ulDiff = ulNew > p_st->ulStep ? ulNew - p_st->ulStep : p_st->ulStep - ulNew;
    uint32_t ulBlocks = (uint32_t)p_st->lBlocksMixed;
    uint32_t ulGlide = (ulDiff + ulBlocks - 1) / ulBlocks;
    if (ulGlide != 0) {
      p_st->lStepRemaining = (int32_t)(ulDiff / ulGlide);
      p_st->lStepChange = ulNew > p_st->ulStep ? (int32_t)ulGlide : -(int32_t)ulGlide;
    }
  } else p_st->ulStep = ulNew;
  p_st->lBlocksMixed = 0;
  p_st->lPan = fn_lPan(p_stParam);
  p_st->ucFrontBack = p_stParam->ucFrontBack;
  SND_fn_vComputeGainWav(p_st);
  fn_vUnlockVoices();
  return 1;
}

// Also used by the thread's shutdown and fn_vDeleteBuffer with the voice mutex already held.
void SND_fn_vStopVoiceWav(int32_t lVoice) {
  stWavVoice *p_st = fn_p_stVoice(lVoice);
  if (!p_st) return;
  fn_vLockVoices();
  p_st->bActive.store(0, std::memory_order_release);
  p_st->bLoopNoCallback = 0;
  dbgSND_fn_vDelVoiceSample(lVoice);
  SND_tdpfnVoiceEnd p_fnEnd = nullptr;
  intptr_t lUser = 0;
  // Taken over and cleared under the mutex, so the mixer's own ending of the voice and this stop
  // cannot both report it. The callback is queued after the mutex is left.
  if (p_st->bCallbackPending) {
    p_st->bCallbackPending = 0;
    p_fnEnd = p_st->p_fnEnd;
    lUser = p_st->lUser;
  }
  fn_vUnlockVoices();
  SND_fn_vQueueEndCallbackSxd(p_fnEnd, lUser);
}

void SND_fn_vSetSwapStereoWav(int32_t bSwap) {
  fn_vLockVoices();
  // Pans are mirrored only on a real change; repeating the same setting would otherwise turn them
  // back. Free slots are mirrored too, which is harmless as a new voice sets its own pan.
  if ((bSwap != 0) != (g_bWavSwapStereo != 0))
    for (stWavVoice &st : g_a_stWavVoices) {
      st.lPan = 128 - st.lPan;
      SND_fn_vComputeGainWav(&st);
    }
  g_bWavSwapStereo = bSwap != 0;
  fn_vUnlockVoices();
}
int32_t SND_fn_bGetSwapStereoWav() { return g_bWavSwapStereo; }
// The mixer follows from its next block, but running voices keep their pan until their parameters
// are set again.
void SND_fn_vSetStereoOutputWav(int32_t bStereo) {
  fn_vLockVoices();
  g_bWavStereoOutput = bStereo != 0;
  fn_vUnlockVoices();
}
int32_t SND_fn_bGetStereoOutputWav() { return g_bWavStereoOutput; }

// ---- the 39 backend operations ----

namespace {

// Without parameters the default ones are used, so the play call gets a resolved set either way.
int32_t fn_lPlay(stSoundResource *p_stRes, stSoundParam *p_stParam, int32_t lPriority, SND_tdpfnVoiceEnd p_fnEnd,
                 intptr_t lUser) {
  stSxdVoiceParam stResolved;
  if (p_stParam) SND_fn_vResolveParamSxd(p_stParam, &stResolved);
  else SND_fn_vDefaultVoiceParamSxd(&stResolved);
  return SND_fn_lPlayVoiceWav(p_stRes, &stResolved, lPriority, p_fnEnd, lUser);
}
void fn_vRemoveCallback(int32_t) {}
int32_t fn_bSetParam(int32_t lVoice, stSoundParam *p_stParam) {
  stSxdVoiceParam stResolved;
  if (p_stParam) SND_fn_vResolveParamSxd(p_stParam, &stResolved);
  else SND_fn_vDefaultVoiceParamSxd(&stResolved);
  return SND_fn_bSetVoiceParamWav(lVoice, &stResolved);
}
// Reads the flag without the mutex. A paused voice still counts as playing, since pausing leaves
// it active.
int32_t fn_bIsPlaying(int32_t lVoice) {
  stWavVoice *p_st = fn_p_stVoice(lVoice);
  if (p_st && p_st->bActive.load(std::memory_order_acquire)) return 1;
  dbgSND_fn_vDelVoiceSample(lVoice);
  return 0;
}
// Clearing the block count has a second effect: a pitch set during the pause is taken at once
// instead of gliding, because the mixer does not count paused voices.
void fn_vPause(int32_t lVoice) {
  if (stWavVoice *p_st = fn_p_stVoice(lVoice)) {
    fn_vLockVoices();
    p_st->bPaused = 1;
    p_st->lStepChange = 0;
    p_st->lBlocksMixed = 0;
    fn_vUnlockVoices();
  }
}
void fn_vResume(int32_t lVoice) {
  if (stWavVoice *p_st = fn_p_stVoice(lVoice)) {
    fn_vLockVoices();
    p_st->bPaused = 0;
    p_st->lStepChange = 0;
    p_st->lBlocksMixed = 0;
    fn_vUnlockVoices();
  }
}
int32_t fn_bTestInit() { return g_bWavThreadStarted; }
void fn_vMicro(stSxdMicro *, const stMicroParam *) {}
void fn_vMicroDestroyed(stSxdMicro *) {}
// Transitions are not played by this backend: starting one gives -1, and the functions for the
// next, pause, resume and stop do nothing.
tdlSndTransition fn_lPlayTransition(stSoundResource *, stSoundResource *, SND_tdpfnTransitionEnd) { return -1; }
int32_t fn_bSetNextTransition(tdlSndTransition, stSoundResource *) { return 0; }
void fn_vTransition(tdlSndTransition) {}
void fn_vConvert(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData) {
  SND_fn_vConvertSampleSxd(p_stDisk, p_stRes, p_vData, true);
}
// A sample described by a script asserts on AIFF only when it is streamed; fn_bLoadBinary asserts
// on AIFF in both cases.
int32_t fn_bLoadScript(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes) {
  if (p_stDisk->uRes.stSample.bStream && p_stDisk->uRes.stSample.eZip == SAMPLE_AIFF)
    _snd_assert("disk->uRes.stSample.eZip!=SAMPLE_AIFF", "sndwave", 1670);
  SND_fn_bLoadSampleSxd(p_stDisk, p_stRes, nullptr, false, true);
  return 0;
}
int32_t fn_bLoadBinary(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vSection) {
  if (p_stDisk->uRes.stSample.eZip == SAMPLE_AIFF)
    _snd_assert("_pBRDisk->uRes.stSample.eZip!=SAMPLE_AIFF", "sndwave", 1688);
  SND_fn_bLoadSampleSxd(p_stDisk, p_stRes, p_vSection, true, true);
  return 0;
}
void fn_vUnload(stSoundResource *p_stRes) { SND_fn_vUnloadSampleSxd(p_stRes); }
int32_t fn_bIsLoaded(stSoundResource *p_stRes) { return SND_fn_bIsSampleLoadedSxd(p_stRes); }

// Builds a looping sample inside the buffer object and plays it as an ordinary voice, which
// fn_vRefillBuffers then keeps supplied. Returns 0 for an unsupported format, no frames, no memory
// or no voice, with what was allocated freed again.
tdlSndBuffer fn_hCreateBuffer(uint32_t ulFrames, uint32_t ulBits, uint32_t ulChannels, uint32_t ulRate, stSoundParam *,
                              SND_tdpfnBufferRefill p_fnRefill, intptr_t lUser) {
  if ((ulBits != 16 && ulBits != 8) || (ulChannels != 1 && ulChannels != 2) || ulFrames == 0) return 0;
  stWavBuffer *p_st = (stWavBuffer *)SND_fn_pvMallocSnd(sizeof(stWavBuffer));
  if (!p_st) return 0;
  memset(p_st, 0, sizeof *p_st);
  // Log2 of the bytes per frame: 16-bit stereo gives 2, so 1,000 frames take 4,000 bytes.
  p_st->ulShift = (ulBits != 8 ? 1 : 0) + (ulChannels != 1 ? 1 : 0);
  uint32_t ulBytes = ulFrames << p_st->ulShift;
  void *p_vData = SND_fn_pvMallocSnd(ulBytes);
  if (!p_vData) {
    SND_fn_vFreeSnd(p_st);
    return 0;
  }
  memset(p_vData, 0, ulBytes);
  p_st->p_stResource = &p_st->stResource;
  stSoundResource &stRes = p_st->stResource;
  stRes.lId = -1;
  stRes.eType = TYPE_SAMPLE;
  stSndSampleMem &stMem = stRes.uRes.stSample;
  stMem.lStorage = 0;
  stMem.ucVolume = 127;
  stMem.bValid = 1;
  for (int32_t &l : stMem.a_lCarried) l = 1;
  stMem.bStream = 0;
  stMem.bLoop = 1;
  stMem.p_vData = p_vData;
  stMem.ulLoopStart = 0;
  stMem.ulEnd = ulFrames;
  // A rate equal to C_ulWavRate gives 256 and twice that rate 512. The product is made in 64 bits
  // so that high rates do not overflow.
  stMem.ulBaseStep = (uint32_t)((uint64_t)ulRate * 256 / C_ulWavRate);
  stMem.ulRate = ulRate;
  stMem.uwBits = (uint16_t)ulBits;
  stMem.uwChannels = (uint16_t)ulChannels;
  stMem.eZip = C_lSxdKindSample;
  p_st->ulLength = ulFrames;
  p_st->p_fnRefill = p_fnRefill;
  p_st->lUser = lUser;
  // The first fill runs on the caller's thread and before the voice starts, so the mixer finds
  // data from the first frame.
  p_fnRefill(lUser, 0, ulFrames, p_vData);
  stSxdVoiceParam stDefault;
  SND_fn_vDefaultVoiceParamSxd(&stDefault);
  p_st->lVoice = SND_fn_lPlayVoiceWav(&stRes, &stDefault, 0, nullptr, 0);
  if (p_st->lVoice < 0) {
    SND_fn_vFreeSnd(p_vData);
    SND_fn_vFreeSnd(p_st);
    return 0;
  }
  // Linked under the mutex because the driver thread walks this list after mixing. Only from here
  // on is the buffer refilled.
  if (g_p_stWavVoiceMutex) PLT_fn_vLockMutex(g_p_stWavVoiceMutex);
  p_st->p_stPrev = g_stWavBuffers.p_stTail;
  p_st->p_stList = &g_stWavBuffers;
  if (g_stWavBuffers.p_stTail) g_stWavBuffers.p_stTail->p_stNext = p_st;
  else g_stWavBuffers.p_stHead = p_st;
  g_stWavBuffers.p_stTail = p_st;
  g_stWavBuffers.lCount++;
  if (g_p_stWavVoiceMutex) PLT_fn_vUnlockMutex(g_p_stWavVoiceMutex);
  return (tdlSndBuffer)p_st;
}
void fn_vSetBufferParam(tdlSndBuffer hBuffer, stSoundParam *p_stParam) {
  if (!hBuffer) return;
  fn_bSetParam(((stWavBuffer *)hBuffer)->lVoice, p_stParam);
}
// The voice is stopped and the buffer unlinked in one hold of the mutex, so the driver thread can
// neither mix from it nor refill it when the memory is freed. The handle is dead afterwards.
void fn_vDeleteBuffer(tdlSndBuffer hBuffer) {
  if (!hBuffer) return;
  stWavBuffer *p_st = (stWavBuffer *)hBuffer;
  if (g_p_stWavVoiceMutex) PLT_fn_vLockMutex(g_p_stWavVoiceMutex);
  SND_fn_vStopVoiceWav(p_st->lVoice);
  if (p_st->p_stPrev) p_st->p_stPrev->p_stNext = p_st->p_stNext;
  else g_stWavBuffers.p_stHead = p_st->p_stNext;
  if (p_st->p_stNext) p_st->p_stNext->p_stPrev = p_st->p_stPrev;
  else g_stWavBuffers.p_stTail = p_st->p_stPrev;
  g_stWavBuffers.lCount--;
  if (g_p_stWavVoiceMutex) PLT_fn_vUnlockMutex(g_p_stWavVoiceMutex);
  SND_fn_vFreeSnd(p_st->stResource.uRes.stSample.p_vData);
  SND_fn_vFreeSnd(p_st);
}
// The flag stops the refills and fn_vPause stops the voice, so neither gets ahead of the other.
void fn_vPauseBuffer(tdlSndBuffer hBuffer) {
  if (!hBuffer) return;
  ((stWavBuffer *)hBuffer)->bPaused = 1;
  fn_vPause(((stWavBuffer *)hBuffer)->lVoice);
}
void fn_vResumeBuffer(tdlSndBuffer hBuffer) {
  if (!hBuffer) return;
  ((stWavBuffer *)hBuffer)->bPaused = 0;
  fn_vResume(((stWavBuffer *)hBuffer)->lVoice);
}
void *fn_p_vBufferData(tdlSndBuffer hBuffer) {
  return hBuffer ? ((stWavBuffer *)hBuffer)->stResource.uRes.stSample.p_vData : nullptr;
}
// Gives seconds into the sample, or -2 for a bad number or an ended voice. With bLatency the
// frames still waiting in the device are taken off, never going below 0. At a rate of 22,050,
// position 5,644,800 is 22,050 frames, or 1 second before that deduction.
tdrReal fn_rVoicePosition(int32_t lVoice, bool bLatency) {
  stWavVoice *p_st = fn_p_stVoice(lVoice);
  if (!p_st) return -2;
  // Mend: the position is read under the voice mutex, as the mixer moves it.
  fn_vLockVoices();
  const bool bActive = p_st->bActive.load(std::memory_order_acquire);
  // The resource is touched only while the voice is active: a deleted buffer takes its resource
  // with it.
  const uint32_t ulRate = bActive ? p_st->p_stResource->uRes.stSample.ulRate : 0;
  uint32_t ulFrames = p_st->ulPosition / 256;
  fn_vUnlockVoices();
  if (!bActive) return -2;
  if (ulRate == 0) return 0; // Mend: a rate of 0 never divides
  if (bLatency) {
    if (ulFrames <= C_ulWavLatencyFrames) return 0;
    ulFrames -= C_ulWavLatencyFrames;
  }
  return SND_fn_rDivRealRealSnd((tdrReal)ulFrames, (tdrReal)ulRate);
}
tdrReal fn_rBufferPos(tdlSndBuffer hBuffer) {
  return hBuffer ? fn_rVoicePosition(((stWavBuffer *)hBuffer)->lVoice, false) : 0;
}
void fn_vRelease() {
  if (g_bWavThreadStarted && g_bWavDeviceOpen) {
    fn_vAsk(g_ulMsgRelease, 0, "LibereDriver");
    g_bWavDeviceOpen = 0;
  }
}
// Repeats the request until the device is back or the user gives up. Answer 2 tries again and 4
// ends the process; others go on without sound.
void fn_vRestore() {
  if (!g_bWavThreadStarted) return;
  do {
    fn_vAsk(g_ulMsgTake, 0, "PrendDriver");
    if (g_bWavDeviceOpen) break;
    int32_t lAnswer = snd_erreur_init(31);
    if (lAnswer == 2) continue;
    g_bWavSoundWanted = 0;
    if (lAnswer == 4) exit(0);
  } while (!g_bWavDeviceOpen && g_bWavSoundWanted);
}
tdrReal fn_rGetPos(int32_t lVoice) { return fn_rVoicePosition(lVoice, true); }
// Full length in seconds at the sample's own rate, regardless of the voice's pitch; -1 for an
// ended voice or an unknown rate.
tdrReal fn_rGetLength(int32_t lVoice) {
  stWavVoice *p_st = fn_p_stVoice(lVoice);
  if (!p_st) return -1;
  fn_vLockVoices();
  const bool bActive = p_st->bActive.load(std::memory_order_acquire);
  const uint32_t ulRate = bActive ? p_st->p_stResource->uRes.stSample.ulRate : 0, ulEnd = p_st->ulEnd;
  fn_vUnlockVoices();
  if (!bActive || ulRate == 0) return -1;
  return SND_fn_rDivRealRealSnd((tdrReal)(ulEnd / 256), (tdrReal)ulRate);
}
// strncpy ends the text only if there is room, so lLength has to be at least 3 for a terminated
// label.
void fn_vGetLabel(char *szBuffer, int32_t lLength) {
  if (szBuffer && lLength > 0) strncpy(szBuffer, "wm", (size_t)lLength);
}
void fn_vSetup() {}
int32_t fn_bZero() { return 0; }

} // namespace

// Filled by position, so the order must match the fields of stSxdBackend. Operations without an
// effect here share a stub, which is why some names appear more than once.
const stSxdBackend g_stSxdBackend = {fn_lPlay,
                                     fn_vRemoveCallback,
                                     fn_bSetParam,
                                     fn_bIsPlaying,
                                     SND_fn_vStopVoiceWav,
                                     fn_vPause,
                                     fn_vResume,
                                     SND_fn_bStartDriverThreadWav,
                                     fn_bTestInit,
                                     SND_fn_vShutdownWav,
                                     fn_vMicro,
                                     fn_vMicro,
                                     fn_vMicroDestroyed,
                                     fn_lPlayTransition,
                                     fn_bSetNextTransition,
                                     fn_vTransition,
                                     fn_vTransition,
                                     fn_vTransition,
                                     fn_vConvert,
                                     fn_bLoadScript,
                                     fn_bLoadBinary,
                                     fn_vUnload,
                                     fn_bIsLoaded,
                                     fn_hCreateBuffer,
                                     fn_vSetBufferParam,
                                     fn_vDeleteBuffer,
                                     fn_vPauseBuffer,
                                     fn_vResumeBuffer,
                                     fn_p_vBufferData,
                                     fn_rBufferPos,
                                     fn_vRelease,
                                     fn_vRestore,
                                     fn_rGetPos,
                                     fn_rGetLength,
                                     fn_vGetLabel,
                                     fn_vSetup,
                                     fn_bZero,
                                     fn_bZero,
                                     SND_fn_vSetStereoOutputWav};
const int32_t g_lSxdWavmxGetLine = 163;
