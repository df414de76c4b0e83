// The card backend of cardsnd.
#include "snd/src/win95/Cardx64/sndxdwav.h"
#include "platform/plat_card.h"
#include "platform/plat_thread.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

// Plays sounds through the card's wave outputs, with one voice per output, while levels, rate and
// distance go to the card through functions bound by ordinal. A play or a streaming buffer takes a
// channel, puts its voice in place, sends its levels and then writes its headers. The device
// callback changes voice state and queues end callbacks, and a timer thread refills streaming
// buffers and passes the queued ends on. The card lock guards voices between engine and timer, and
// a separate lock guards the queue. Release and restore close the devices and open them again at
// the saved positions. The table at the end hands these operations to the engine.
stCardChannel g_a_stCardChannels[C_lCardMaxChannels];
// Entry i belongs to channel i: a play or a created buffer on channel i uses voice i, and the
// channel's p_stVoice is null while it is free.
stCardVoice g_a_stCardVoices[C_lCardMaxChannels];
// Entries below this count are in use, and a voice or buffer handle is an index below it.
int32_t g_lCardNbChannels = 0;
// While this is null, a sound that is not direct is sent at zero levels.
stSxdMicro *g_p_stCardListener = nullptr;
const int32_t g_lSxdWavmxGetLine = 166;

namespace {

// Holds its own copy of the callback and its user value, so the voice can be cleared and reused
// before the callback is passed on.
struct stCardEnd {
  SND_tdpfnVoiceEnd p_fnEnd;
  intptr_t lUser;
};

// Mend: the end-callback queue is locked (the device callback and the timer both touch
// it) and refuses an entry when full instead of overwriting the last one.
std::mutex g_stQueueLock;
// Entries 0 to g_lQueueLength - 1 wait for the timer service; both variables are touched under
// g_stQueueLock.
stCardEnd g_a_stQueue[C_lCardQueueSize];
int32_t g_lQueueLength = 0;

// fn_bBind fills these six pointers. The senders below call them without a check, so channels must
// not be used before a bind has succeeded.
tdpfnCardQuery g_p_fnQuery = nullptr;
tdpfnCardSetValue g_p_fnSetValue = nullptr;
tdpfnCardPair g_p_fnRear = nullptr, g_p_fnFront = nullptr, g_p_fnVoiceValue = nullptr;
tdpfnCardRate g_p_fnRate = nullptr;

// Mend: the timer's refills and the engine's stops and deletes of buffer voices exclude
// each other, so a buffer is never refilled while it is freed.
std::recursive_mutex g_stCardLock;

// Tells the timer thread to leave its loop; it must be false again before a new thread starts.
std::atomic<bool> g_bTimerStop{false};
// Mend: a timer still running when the library's records go (a process that ends without
// closing the driver) is stopped and joined, instead of aborting the process.
struct stTimerThread {
  std::thread xThread;
  ~stTimerThread() {
    // After SND_fn_vCardStopTimer has joined the thread there is nothing left to do here.
    if (!xThread.joinable()) return;
    g_bTimerStop = true;
    xThread.join();
  }
} g_stTimer;
// Set while a service pass runs, so a second caller returns at once instead of refilling the same
// headers.
std::atomic<bool> g_bInService{false};

// The value sent under this number is kept in slot 5 of a_uwCache.
constexpr uint16_t C_uwCardValueDistance = 74;

// A null callback takes no place in the queue. The lock is held for the append alone, as this also
// runs in the device's context.
void fn_vQueueEnd(SND_tdpfnVoiceEnd p_fnEnd, intptr_t lUser) {
  if (!p_fnEnd) return;
  std::lock_guard<std::mutex> stGuard(g_stQueueLock);
  if (g_lQueueLength >= C_lCardQueueSize) {
    fprintf(stderr, "cardsnd: end-callback queue full, callback dropped\n");
    return;
  }
  g_a_stQueue[g_lQueueLength++] = {p_fnEnd, lUser};
}

PLT_stWaveFormat fn_stFormat(uint16_t uwBits, uint16_t uwChannels, uint32_t ulRate) {
  // Bytes per frame: 16 bits and 2 channels give 4, so 44100 Hz comes to 176400 bytes per second.
  uint16_t uwAlign = (uint16_t)(uwBits * uwChannels / 8);
  return {PLT_C_uwWaveFormatPcm, uwChannels, ulRate, ulRate * uwAlign, uwAlign, uwBits, 18};
}

// Leaves flags of 0, which reads as not busy. Callers copy p_fnEnd and lUser first, since they are
// lost here.
void fn_vClearVoice(stCardVoice *p_stVoice) {
  p_stVoice->lFlags = 0;
  p_stVoice->p_stResource = nullptr;
  p_stVoice->p_fnEnd = nullptr;
  p_stVoice->lUser = 0;
  p_stVoice->p_fnRefill = nullptr;
  p_stVoice->lRefillUser = 0;
}

// Runs in the wave output's context: only flags and the end queue change here.
void fn_vDeviceCallback(PLT_tdhWaveOut, uint32_t ulMsg, uintptr_t ulInstance, PLT_stWaveHeader *) {
  // ulInstance is the channel index that fn_bOpenChannel gave the device.
  if (ulMsg != PLT_C_ulMsgWomDone || ulInstance >= (uintptr_t)C_lCardMaxChannels) return;
  stCardChannel &stCh = g_a_stCardChannels[ulInstance];
  stCardVoice *p_stVoice = stCh.p_stVoice;
  // Headers that come back after the voice was detached have nothing left to end.
  if (!p_stVoice) return;
  int32_t lFlags = p_stVoice->lFlags;
  // fn_vRelease resets the device while the voice must live on for fn_vRestore, so these returned
  // headers are ignored.
  if (lFlags & C_lCardReleased) return;
  if (lFlags & C_lCardBuffer) {
    if (!(lFlags & C_lCardStopping)) return; // the timer writes the header again
    // The last queued header of a stopping buffer ends the voice; until then the device still
    // holds memory that line by line points into the data.
    if (--stCh.lQueued > 0) return;
    SND_tdpfnVoiceEnd p_fnEnd = p_stVoice->p_fnEnd;
    intptr_t lUser = p_stVoice->lUser;
    void *p_vData = stCh.p_ucStart;
    // Cleared before the free, so fn_vDeleteBuffer can tell that the data has already gone.
    stCh.p_ucStart = stCh.p_ucCurrent = stCh.p_ucEnd = nullptr;
    fn_vClearVoice(p_stVoice);
    stCh.p_stVoice = nullptr;
    if (p_vData) SND_fn_vFreeSnd(p_vData);
    fn_vQueueEnd(p_fnEnd, lUser);
  } else if (lFlags & C_lCardIntroPending) {
    // The intro header has come back and the loop header written after it is now playing, so the
    // voice becomes a looping one.
    p_stVoice->lFlags = C_lCardBusy | C_lCardLooping | C_lCardIntroDone;
  } else if (lFlags & C_lCardLooping) {
  } else if (!(lFlags & C_lCardStopping)) {
    // A one-shot played through. (One being stopped calls its callback itself.)
    SND_tdpfnVoiceEnd p_fnEnd = p_stVoice->p_fnEnd;
    intptr_t lUser = p_stVoice->lUser;
    // The callback was copied above, because the clear wipes it. Detaching the voice then makes
    // the channel free for fn_lChooseChannel.
    fn_vClearVoice(p_stVoice);
    stCh.p_stVoice = nullptr;
    fn_vQueueEnd(p_fnEnd, lUser);
  }
}

// Opens the channel's device in the given format and restarts its position fields at 0; a caller
// that still needs the old offset must save it first. On failure hDevice is null, which marks the
// channel as closed.
bool fn_bOpenChannel(stCardChannel &stCh, uint16_t uwBits, uint16_t uwChannels, uint32_t ulRate) {
  PLT_stWaveFormat stFormat = fn_stFormat(uwBits, uwChannels, ulRate);
  if (PLT_fn_lWaveOutOpen(&stCh.hDevice, stCh.ulDeviceId, &stFormat, nullptr, fn_vDeviceCallback,
                          (uintptr_t)stCh.lIndex) != PLT_C_lWaveNoError) {
    stCh.hDevice = nullptr;
    return false;
  }
  stCh.uwBits = uwBits;
  stCh.uwChannels = uwChannels;
  stCh.ulRate = ulRate;
  stCh.ulFrameBytes = (uint32_t)uwBits * uwChannels / 8;
  stCh.ulStartPos = stCh.ulSavedPos = stCh.ulOffset = 0;
  return true;
}

void fn_vCloseChannel(stCardChannel &stCh) {
  if (!stCh.hDevice) return;
  // The reset makes the device give back its queued headers, since a wave output with headers
  // still queued refuses to close. They arrive at fn_vDeviceCallback, so a live voice must be
  // flagged before this call.
  PLT_fn_lWaveOutReset(stCh.hDevice);
  PLT_fn_lWaveOutClose(stCh.hDevice);
  stCh.hDevice = nullptr;
}

void fn_vUnprepare(stCardChannel &stCh) {
  // Headers can be unprepared on an open device alone, so with a null handle the loop does
  // nothing.
  for (int32_t i = 0; i < C_lCardNbHeaders && stCh.hDevice; i++)
    if (stCh.a_stHeaders[i].ulFlags & PLT_C_ulWhdrPrepared)
      PLT_fn_lWaveOutUnprepareHeader(stCh.hDevice, &stCh.a_stHeaders[i]);
  stCh.lPrepared = 0;
}

// Position in bytes since the device was opened or last reset; a closed device reads 0.
uint32_t fn_ulDevicePos(const stCardChannel &stCh) {
  uint32_t ulBytes = 0;
  if (stCh.hDevice) PLT_fn_lWaveOutGetPosition(stCh.hDevice, &ulBytes);
  return ulBytes;
}

// A plain sound carries none of the loop, intro or buffer flags.
bool fn_bOneShot(int32_t lFlags) {
  return !(lFlags & (C_lCardLooping | C_lCardIntroPending | C_lCardIntroDone | C_lCardBuffer));
}

// Ends the voice of a channel on the caller's thread (stop, steal, inspection).
void fn_vEndOnCaller(stCardChannel &stCh) {
  stCardVoice *p_stVoice = stCh.p_stVoice;
  if (!p_stVoice) return;
  SND_tdpfnVoiceEnd p_fnEnd = p_stVoice->p_fnEnd;
  intptr_t lUser = p_stVoice->lUser;
  // Detached before the clean-up, so a late device callback finds no voice and cannot end it a
  // second time.
  stCh.p_stVoice = nullptr;
  fn_vUnprepare(stCh);
  fn_vClearVoice(p_stVoice);
  // This already runs on the caller's thread, so the callback skips the local queue and goes
  // straight on.
  SND_fn_vQueueEndCallbackSxd(p_fnEnd, lUser);
}

// Looks for a channel in three passes: a free one already open in this format, then one that can
// be opened in it, then one whose voice may be taken. The result is a channel index, or -1.
int32_t fn_lChooseChannel(uint32_t ulRate, uint16_t uwBits, uint16_t uwChannels) {
  for (int32_t i = 0; i < g_lCardNbChannels; i++) {
    stCardChannel &stCh = g_a_stCardChannels[i];
    if (!stCh.p_stVoice && stCh.hDevice && stCh.ulRate == ulRate && stCh.uwBits == uwBits &&
        stCh.uwChannels == uwChannels)
      return i;
  }
  for (int32_t i = 0; i < g_lCardNbChannels; i++) {
    stCardChannel &stCh = g_a_stCardChannels[i];
    // A channel that is playing is left to the last pass; an idle one is closed and opened again
    // in the wanted format.
    if (stCh.p_stVoice && stCh.hDevice) continue;
    fn_vCloseChannel(stCh);
    if (fn_bOpenChannel(stCh, uwBits, uwChannels, ulRate)) return i;
  }
  for (int32_t i = 0; i < g_lCardNbChannels; i++) {
    stCardChannel &stCh = g_a_stCardChannels[i];
    if (!stCh.p_stVoice || !stCh.hDevice) continue;
    int32_t lFlags = stCh.p_stVoice.load()->lFlags;
    bool bTake = !(lFlags & C_lCardBusy);
    // A one-shot may be taken once it has played up to its steal limit. Busy loops and streaming
    // buffers are not taken. The unsigned subtraction stays right when the byte counter wraps.
    if (!bTake && fn_bOneShot(lFlags)) bTake = fn_ulDevicePos(stCh) - stCh.ulStartPos >= stCh.ulStealLimit;
    if (!bTake) continue;
    // The flag must be set before the reset: the callback then leaves the one-shot alone, and
    // fn_vEndOnCaller reports its end once.
    stCh.p_stVoice.load()->lFlags |= C_lCardStopping;
    PLT_fn_lWaveOutReset(stCh.hDevice);
    fn_vEndOnCaller(stCh);
    // A stolen channel of another format is opened again for the new sound, so a stereo
    // sample is never played on a mono device.
    if (stCh.ulRate == ulRate && stCh.uwBits == uwBits && stCh.uwChannels == uwChannels) return i;
    fn_vCloseChannel(stCh);
    // If the reopening fails the old voice has already ended, and the channel stays closed until a
    // later search opens it.
    return fn_bOpenChannel(stCh, uwBits, uwChannels, ulRate) ? i : -1;
  }
  return -1;
}

// Every value sent to the card is kept, so a restore can send it again. With the stereo
// switch off each pair is sent at its mean, left and right alike; the levels as placed are
// kept too, so switching back to stereo places the voice again.
void fn_vSendLevels(stCardChannel &stCh, uint16_t uwFl, uint16_t uwFr, uint16_t uwRl, uint16_t uwRr) {
  // Order of both arrays: front left, front right, rear left, rear right.
  stCh.a_uwPlaced[0] = uwFl;
  stCh.a_uwPlaced[1] = uwFr;
  stCh.a_uwPlaced[2] = uwRl;
  stCh.a_uwPlaced[3] = uwRr;
  if (!SND_fn_bStereoOnSxd()) {
    // The sum is formed in int, so two high levels do not overflow: 60000 and 40000 give 50000.
    uwFl = uwFr = (uint16_t)((uwFl + uwFr) / 2);
    uwRl = uwRr = (uint16_t)((uwRl + uwRr) / 2);
  }
  g_p_fnFront((uint16_t)stCh.lCardVoice, uwFl, uwFr);
  g_p_fnRear((uint16_t)stCh.lCardVoice, uwRl, uwRr);
  // Slots 0 to 3 hold what was really sent, after the evening, while a_uwPlaced holds the levels
  // before it.
  stCh.a_uwCache[0] = uwFl;
  stCh.a_uwCache[1] = uwFr;
  stCh.a_uwCache[2] = uwRl;
  stCh.a_uwCache[3] = uwRr;
}
// Sends the playback rate and keeps it in slot 4; 70000, for example, goes out as 65535.
void fn_vSendRate(stCardChannel &stCh, int64_t llRate) {
  // Mend: a rate beyond the card's 16 bits is held at its top instead of wrapping to a low one.
  uint16_t uwRate = (uint16_t)(llRate < 0 ? 0 : (llRate > 0xFFFF ? 0xFFFF : llRate));
  g_p_fnRate((uint16_t)stCh.lCardVoice, uwRate);
  stCh.a_uwCache[4] = uwRate;
}

// Sends the last levels, rate and distance again without working them out anew, so no sound
// parameters are needed.
void fn_vResendCache(stCardChannel &stCh) {
  uint16_t uwVoice = (uint16_t)stCh.lCardVoice;
  g_p_fnFront(uwVoice, stCh.a_uwCache[0], stCh.a_uwCache[1]);
  g_p_fnRear(uwVoice, stCh.a_uwCache[2], stCh.a_uwCache[3]);
  g_p_fnRate(uwVoice, stCh.a_uwCache[4]);
  g_p_fnVoiceValue(uwVoice, C_uwCardValueDistance, stCh.a_uwCache[5]);
}

// Fills header i, prepares it and queues it on the device, in that order, as a wave output takes
// prepared headers only. False means that one of the two calls failed; the header may then still
// be prepared, and fn_vUnprepare undoes that.
bool fn_bWriteHeader(stCardChannel &stCh, int32_t i, uint8_t *p_ucData, uint32_t ulBytes, uint32_t ulFlags,
                     uint32_t ulLoops) {
  PLT_stWaveHeader &st = stCh.a_stHeaders[i];
  // Clears the done and prepared flags left from the header's last use.
  memset(&st, 0, sizeof st);
  st.p_cData = (char *)p_ucData;
  st.ulBufferLength = ulBytes;
  st.ulFlags = ulFlags;
  st.ulLoops = ulLoops;
  st.ulUser = (uintptr_t)i;
  if (PLT_fn_lWaveOutPrepareHeader(stCh.hDevice, &st) != PLT_C_lWaveNoError) return false;
  stCh.lPrepared++;
  return PLT_fn_lWaveOutWrite(stCh.hDevice, &st) == PLT_C_lWaveNoError;
}

// Refills the part of the ring that a returned header covers. p_ucCurrent moves on by the header's
// length each time, so it matches the header's own data as long as headers come back in the order
// they were written.
void fn_vRefillHeader(stCardChannel &stCh, PLT_stWaveHeader &stHeader) {
  stCardVoice *p_stVoice = stCh.p_stVoice;
  uint32_t n = stHeader.ulBufferLength, ulBpf = stCh.ulFrameBytes ? stCh.ulFrameBytes : 1;
  uint8_t *c = stCh.p_ucCurrent, *s = stCh.p_ucStart, *e = stCh.p_ucEnd;
  if (c + n < e) {
    // The refill callback gets its user value, the first frame, the number of frames and the place
    // to write them.
    p_stVoice->p_fnRefill(p_stVoice->lRefillUser, (uint32_t)(c - s) / ulBpf, n / ulBpf, c);
    stCh.p_ucCurrent = c + n;
  } else {
    // The piece reaches or passes the end of the ring, so it is filled in two parts. With 8000
    // bytes, the position at 7000 and a length of 1000, the second part is 0 frames and the
    // position returns to the start.
    p_stVoice->p_fnRefill(p_stVoice->lRefillUser, (uint32_t)(c - s) / ulBpf, (uint32_t)(e - c) / ulBpf, c);
    p_stVoice->p_fnRefill(p_stVoice->lRefillUser, 0, (uint32_t)(c + n - e) / ulBpf, s);
    stCh.p_ucCurrent = s + (c + n - e);
  }
}

void fn_vTimerThread() {
  while (!g_bTimerStop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(C_ulCardTimerMs));
    // The flag is tested again because a stop may have been asked for during the sleep.
    if (!g_bTimerStop) SND_fn_vCardTimerService();
  }
}

bool fn_bBind() {
  g_p_fnQuery = (tdpfnCardQuery)PLT_fn_p_vCardOrdinal(2);
  g_p_fnSetValue = (tdpfnCardSetValue)PLT_fn_p_vCardOrdinal(3);
  g_p_fnRear = (tdpfnCardPair)PLT_fn_p_vCardOrdinal(13);
  g_p_fnFront = (tdpfnCardPair)PLT_fn_p_vCardOrdinal(14);
  g_p_fnVoiceValue = (tdpfnCardPair)PLT_fn_p_vCardOrdinal(15);
  g_p_fnRate = (tdpfnCardRate)PLT_fn_p_vCardOrdinal(16);
  // One missing entry fails the whole bind, and fn_lInit then reports no channels.
  return g_p_fnQuery && g_p_fnSetValue && g_p_fnRear && g_p_fnFront && g_p_fnVoiceValue && g_p_fnRate;
}

// Turns a handle into a channel, or null when it is out of range. The channel found may still have
// no voice.
stCardChannel *fn_p_stChannel(int32_t lVoice) {
  return lVoice >= 0 && lVoice < g_lCardNbChannels ? &g_a_stCardChannels[lVoice] : nullptr;
}

// ---- the 39 backend operations ----

int32_t fn_lInit(const stSndInitRecord *) {
  {
    std::lock_guard<std::mutex> stGuard(g_stQueueLock);
    // Ends still queued from an earlier session are dropped.
    g_lQueueLength = 0;
  }
  g_lCardNbChannels = 0;
  if (!fn_bBind()) return 0;
  uint32_t ulDevices = PLT_fn_ulWaveOutGetNumDevs();
  for (uint32_t ulDev = 0; ulDev < ulDevices && g_lCardNbChannels < C_lCardMaxChannels; ulDev++) {
    char szName[64] = "";
    // Devices that cannot be named, or whose name lacks this word, are passed over without a
    // message.
    if (!PLT_fn_bWaveOutGetDevName(ulDev, szName, sizeof szName) || !strstr(szName, "Dream")) continue;
    // Mend: the voice digit (the 21st character) is checked; a name without one is skipped.
    if (strlen(szName) < 21 || szName[20] < '1' || szName[20] > '9') {
      fprintf(stderr, "cardsnd: device \"%s\" names no card voice, skipped\n", szName);
      continue;
    }
    stCardChannel &stCh = g_a_stCardChannels[g_lCardNbChannels];
    stCh.hDevice = nullptr;
    stCh.ulDeviceId = ulDev;
    // The digit counts from 1 and the card's voices from 0, so '3' gives voice 2.
    stCh.lCardVoice = szName[20] - '1';
    stCh.lIndex = g_lCardNbChannels;
    stCh.p_stVoice = nullptr;
    g_lCardNbChannels++;
  }
  uint8_t ucBuffer[1] = {0};
  g_p_fnQuery(99, ucBuffer, 1);
  // The query is made twice and the second answer decides: anything but 0 in its low 16 bits fails
  // the start.
  if (g_p_fnQuery(99, ucBuffer, 1) & 0xFFFF) return 0;
  uint8_t ucMaster = 127;
  g_p_fnSetValue(96, &ucMaster, 1, 0);
  for (stCardVoice &st : g_a_stCardVoices) fn_vClearVoice(&st);
  for (int32_t i = 0; i < g_lCardNbChannels; i++) {
    stCardChannel &stCh = g_a_stCardChannels[i];
    // A failed open is not fatal: the channel keeps a null device, and fn_lChooseChannel tries it
    // again when a sound needs it.
    fn_bOpenChannel(stCh, 16, 1, 44100);
    // The same value that a direct sound sends, so a resend before the first placed sound has
    // something defined to send.
    stCh.a_uwCache[5] = 0xFFFF;
  }
  SND_fn_lOpenMixerVolumeByName();
  // Assigning to a std::thread that is still joinable ends the process, so a running timer is
  // kept.
  if (g_lCardNbChannels > 0 && !g_stTimer.xThread.joinable()) {
    g_bTimerStop = false;
    g_stTimer.xThread = std::thread(fn_vTimerThread);
  }
  return g_lCardNbChannels > 0 ? 3 : 0;
}

int32_t fn_bTestInit() { return g_lCardNbChannels > 0; }

void fn_vShutdown() {
  // Must come before the lock is taken: the timer's pass takes the same lock, and joining it while
  // holding the lock could wait forever.
  SND_fn_vCardStopTimer();
  std::lock_guard<std::recursive_mutex> stGuard(g_stCardLock);
  for (int32_t i = 0; i < g_lCardNbChannels; i++) {
    stCardChannel &stCh = g_a_stCardChannels[i];
    // Closing resets the device, and this flag keeps the callback from treating the returned
    // headers as a sound played through.
    if (stCh.p_stVoice) stCh.p_stVoice.load()->lFlags |= C_lCardStopping;
    fn_vCloseChannel(stCh);
    if (stCh.p_stVoice) fn_vClearVoice(stCh.p_stVoice);
    stCh.p_stVoice = nullptr;
    // Frees a streaming buffer's data unless the callback already did so and cleared the pointer.
    if (stCh.p_ucStart) SND_fn_vFreeSnd(stCh.p_ucStart);
    stCh.p_ucStart = stCh.p_ucCurrent = stCh.p_ucEnd = nullptr;
  }
  g_lCardNbChannels = 0;
  // Without a bind there is no card to send the closing values to.
  if (!g_p_fnQuery) return;
  uint8_t ucBuffer[1] = {0};
  g_p_fnQuery(99, ucBuffer, 1);
  g_p_fnQuery(99, ucBuffer, 1);
  uint8_t ucMaster = 0;
  g_p_fnSetValue(96, &ucMaster, 1, 0);
}

int32_t fn_lPlay(stSoundResource *p_stRes, stSoundParam *p_stParam, int32_t, SND_tdpfnVoiceEnd p_fnEnd,
                 intptr_t lUser) {
  // Mend: a channel's voice is set under the card lock, which the timer takes too.
  std::lock_guard<std::recursive_mutex> stGuard(g_stCardLock);
  const stSndSampleMem &stMem = p_stRes->uRes.stSample;
  // Returns -1 when nothing was started; otherwise the channel index, which serves as the voice
  // handle.
  if (!stMem.bValid) return -1;
  int32_t lCh = fn_lChooseChannel(stMem.ulRate, stMem.uwBits, stMem.uwChannels);
  if (lCh < 0 || stMem.bStream || !stMem.p_vData) return -1;
  stCardChannel &stCh = g_a_stCardChannels[lCh];
  stCardVoice *p_stVoice = &g_a_stCardVoices[lCh];
  uint8_t *p_ucData = (uint8_t *)stMem.p_vData;
  // The sample's marks are in frames and the headers need bytes: 1000 frames of 16-bit stereo are
  // 4000 bytes.
  uint32_t ulBpf = stCh.ulFrameBytes, ulEnd = stMem.ulEnd * ulBpf, ulLoopStart = stMem.ulLoopStart * ulBpf;
  stCh.lPrepared = 0;
  bool bOk;
  int32_t lFlags;
  // The device stays open between sounds and keeps counting, so this voice's progress is measured
  // from here.
  stCh.ulStartPos = fn_ulDevicePos(stCh);
  // Mend: the offset a paused voice left on its channel is not counted into this one's position.
  stCh.ulOffset = stCh.ulSavedPos = 0;
  // The voice is in place before its headers go out: the device may return them at once.
  p_stVoice->p_stResource = p_stRes;
  p_stVoice->p_fnEnd = p_fnEnd;
  p_stVoice->lUser = lUser;
  // A loop that starts at or after the end has no length, so the sound is played once.
  bool bLoop = stMem.bLoop && ulLoopStart < ulEnd;
  if (!bLoop) lFlags = C_lCardBusy;
  else if (ulLoopStart == 0) lFlags = C_lCardBusy | C_lCardLooping;
  else lFlags = C_lCardBusy | C_lCardIntroPending;
  p_stVoice->lFlags = lFlags;
  stCh.p_stVoice = p_stVoice;
  // Mend: the voice's levels and rate are set before its headers go out: set after, the
  // output could mix the sound's first frames at the channel's last levels and rate.
  SND_fn_vCardApplyParam(lCh, p_stRes, p_stParam, g_p_stCardListener);
  if (!bLoop) {
    bOk = fn_bWriteHeader(stCh, 0, p_ucData, ulEnd, 0, 1);
    // Nine tenths of the data: 88200 bytes give a limit of 79380. The product is made in 64 bits
    // because a long sample times 9 can pass 32.
    stCh.ulStealLimit = (uint32_t)((uint64_t)ulEnd * 9 / 10);
  } else if (ulLoopStart == 0) {
    // One header that repeats the whole sample; the highest loop count stands for playing until
    // stopped.
    bOk = fn_bWriteHeader(stCh, 0, p_ucData, ulEnd, PLT_C_ulWhdrBeginLoop | PLT_C_ulWhdrEndLoop, 0xFFFFFFFFu);
  } else {
    // The part before the loop goes out once, with the repeating part queued right behind it so
    // that no gap falls between them.
    bOk = fn_bWriteHeader(stCh, 0, p_ucData, ulLoopStart, 0, 1) &&
          fn_bWriteHeader(stCh, 1, p_ucData + ulLoopStart, ulEnd - ulLoopStart,
                          PLT_C_ulWhdrBeginLoop | PLT_C_ulWhdrEndLoop, 0xFFFFFFFFu);
  }
  if (!bOk) {
    // With this flag set, headers returned by the reset do not queue the end callback; a failed
    // play reports itself through -1 alone.
    p_stVoice->lFlags |= C_lCardStopping;
    PLT_fn_lWaveOutReset(stCh.hDevice);
    stCh.p_stVoice = nullptr;
    fn_vUnprepare(stCh);
    fn_vClearVoice(p_stVoice);
    return -1;
  }
  return lCh;
}

void fn_vRemoveCallback(int32_t lVoice) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stCardLock);
  if (stCardChannel *p_stCh = fn_p_stChannel(lVoice))
    if (p_stCh->p_stVoice) {
      // The sound plays on, but its end is no longer reported to anyone.
      p_stCh->p_stVoice.load()->p_fnEnd = nullptr;
      p_stCh->p_stVoice.load()->lUser = 0;
    }
}

// A busy voice answers 1; an ended one is cleaned up here and its callback called.
int32_t fn_bInspect(int32_t lVoice, stSoundParam *p_stParam, bool bApply) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stCardLock);
  stCardChannel *p_stCh = fn_p_stChannel(lVoice);
  if (!p_stCh) return 0;
  // Not busy covers both a free channel and an ended voice; for a free one fn_vEndOnCaller does
  // nothing.
  if (p_stCh->p_stVoice && (p_stCh->p_stVoice.load()->lFlags & C_lCardBusy)) {
    if (bApply) SND_fn_vCardApplyParam(lVoice, p_stCh->p_stVoice.load()->p_stResource, p_stParam, g_p_stCardListener);
    return 1;
  }
  fn_vEndOnCaller(*p_stCh);
  return 0;
}
int32_t fn_bSetParam(int32_t lVoice, stSoundParam *p_stParam) { return fn_bInspect(lVoice, p_stParam, true); }
int32_t fn_bIsPlaying(int32_t lVoice) { return fn_bInspect(lVoice, nullptr, false); }

void fn_vStop(int32_t lVoice) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stCardLock);
  stCardChannel *p_stCh = fn_p_stChannel(lVoice);
  if (!p_stCh || !p_stCh->p_stVoice) return;
  // Set before the reset, so the callback knows that these headers come back because of a stop.
  p_stCh->p_stVoice.load()->lFlags |= C_lCardStopping;
  if (p_stCh->hDevice) PLT_fn_lWaveOutReset(p_stCh->hDevice);
  // If the callback has already ended a streaming buffer, the channel has no voice any more and
  // this does nothing, so the end is reported once.
  fn_vEndOnCaller(*p_stCh);
}

void fn_vPause(int32_t lVoice) {
  // A device carries a single voice, so pausing the whole output pauses just that sound.
  if (stCardChannel *p_stCh = fn_p_stChannel(lVoice))
    if (p_stCh->hDevice) PLT_fn_lWaveOutPause(p_stCh->hDevice);
}
void fn_vResume(int32_t lVoice) {
  if (stCardChannel *p_stCh = fn_p_stChannel(lVoice))
    if (p_stCh->hDevice) PLT_fn_lWaveOutRestart(p_stCh->hDevice);
}

void fn_vMicroCreated(stSxdMicro *p_stMicro, const stMicroParam *) { g_p_stCardListener = p_stMicro; }
void fn_vMicroMoved(stSxdMicro *, const stMicroParam *) {}
void fn_vMicroDestroyed(stSxdMicro *p_stMicro) {
  // Destroying some other listener leaves the current one in place.
  if (g_p_stCardListener == p_stMicro) g_p_stCardListener = nullptr;
}
// Transitions are not offered by this backend: both calls answer -1, and the empty function below
// fills three places in the table.
tdlSndTransition fn_lPlayTransition(stSoundResource *, stSoundResource *, SND_tdpfnTransitionEnd) { return -1; }
int32_t fn_bSetNextTransition(tdlSndTransition, stSoundResource *) { return -1; }
void fn_vTransition(tdlSndTransition) {}

void fn_vConvert(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData) {
  SND_fn_vConvertSampleSxd(p_stDisk, p_stRes, p_vData, false);
}
int32_t fn_bLoadScript(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes) {
  return SND_fn_bLoadSampleSxd(p_stDisk, p_stRes, nullptr, false, false) ? 1 : 0;
}
int32_t fn_bLoadBinary(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vSection) {
  return SND_fn_bLoadSampleSxd(p_stDisk, p_stRes, p_vSection, true, false) ? 1 : 0;
}
void fn_vUnload(stSoundResource *p_stRes) { SND_fn_vUnloadSampleSxd(p_stRes); }
int32_t fn_bIsLoaded(stSoundResource *p_stRes) { return SND_fn_bIsSampleLoadedSxd(p_stRes); }

tdlSndBuffer fn_hCreateBuffer(uint32_t ulFrames, uint32_t ulBits, uint32_t ulChannels, uint32_t ulRate,
                              stSoundParam *p_stParam, SND_tdpfnBufferRefill p_fnRefill, intptr_t lUser) {
  // At least one frame per header is needed, or some headers would be empty.
  if ((ulBits != 8 && ulBits != 16) || (ulChannels != 1 && ulChannels != 2) || ulFrames < (uint32_t)C_lCardNbHeaders)
    return 0;
  std::lock_guard<std::recursive_mutex> stGuard(g_stCardLock); // Mend: as for a play
  int32_t lCh = fn_lChooseChannel(ulRate, (uint16_t)ulBits, (uint16_t)ulChannels);
  if (lCh < 0) return 0;
  stCardChannel &stCh = g_a_stCardChannels[lCh];
  uint32_t ulBpf = stCh.ulFrameBytes, ulBytes = ulFrames * ulBpf;
  uint8_t *p_ucData = (uint8_t *)SND_fn_pvMallocSnd(ulBytes);
  if (!p_ucData) return 0;
  stCh.p_ucStart = stCh.p_ucCurrent = p_ucData;
  stCh.p_ucEnd = p_ucData + ulBytes;
  // The whole ring is filled before a header is written, so the first pass has sound in it.
  p_fnRefill(lUser, 0, ulFrames, p_ucData);
  stCardVoice *p_stVoice = &g_a_stCardVoices[lCh];
  fn_vClearVoice(p_stVoice);
  p_stVoice->p_fnRefill = p_fnRefill;
  p_stVoice->lRefillUser = lUser;
  p_stVoice->lFlags = C_lCardBusy | C_lCardBuffer;
  stCh.p_stVoice = p_stVoice;
  stCh.lPrepared = 0;
  // No header has been refilled yet.
  stCh.lLastRefilled = -1;
  stCh.ulStartPos = fn_ulDevicePos(stCh);
  stCh.ulOffset = stCh.ulSavedPos = 0; // Mend: as for a play
  // Divided in frames and then turned into bytes, so no header splits a frame. With 8 headers,
  // 1003 frames would give 125 each and 128 in the last.
  uint32_t ulEighth = (ulFrames / C_lCardNbHeaders) * ulBpf;
  bool bOk = true;
  stCh.lQueued = 0;
  SND_fn_vCardApplyParam(lCh, nullptr, p_stParam, nullptr); // Mend: as for a play
  for (int32_t i = 0; i < C_lCardNbHeaders && bOk; i++) {
    uint32_t ulLength = i == C_lCardNbHeaders - 1 ? ulBytes - ulEighth * i : ulEighth;
    bOk = fn_bWriteHeader(stCh, i, p_ucData + ulEighth * i, ulLength, 0, 1);
    // Counts the headers the device holds; the callback counts them down once the buffer is
    // stopping.
    if (bOk) stCh.lQueued++;
  }
  if (!bOk) {
    p_stVoice->lFlags |= C_lCardStopping;
    PLT_fn_lWaveOutReset(stCh.hDevice);
    stCh.p_stVoice = nullptr;
    fn_vUnprepare(stCh);
    fn_vClearVoice(p_stVoice);
    SND_fn_vFreeSnd(p_ucData);
    stCh.p_ucStart = stCh.p_ucCurrent = stCh.p_ucEnd = nullptr;
    return 0;
  }
  return (tdlSndBuffer)lCh;
}
void fn_vSetBufferParam(tdlSndBuffer hBuffer, stSoundParam *p_stParam) {
  // With no resource the base volume is 127 and the rate stays that of the channel, whatever pitch
  // the parameters carry.
  if (fn_p_stChannel((int32_t)hBuffer)) SND_fn_vCardApplyParam((int32_t)hBuffer, nullptr, p_stParam, nullptr);
}
void fn_vDeleteBuffer(tdlSndBuffer hBuffer) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stCardLock);
  stCardChannel *p_stCh = fn_p_stChannel((int32_t)hBuffer);
  // A handle whose voice is an ordinary sound is refused, so this cannot stop a sample.
  if (!p_stCh || !p_stCh->p_stVoice || !(p_stCh->p_stVoice.load()->lFlags & C_lCardBuffer)) return;
  // Read before the stop, because the callback may free the data and clear the pointer during it.
  // The lock is recursive, so fn_vStop can take it again.
  void *p_vData = p_stCh->p_ucStart;
  fn_vStop((int32_t)hBuffer);
  // The device callback frees the data when the last header of a stopping buffer returns.
  if (p_vData && p_stCh->p_ucStart == p_vData) SND_fn_vFreeSnd(p_vData);
  p_stCh->p_ucStart = p_stCh->p_ucCurrent = p_stCh->p_ucEnd = nullptr;
}
void fn_vPauseBuffer(tdlSndBuffer hBuffer) { fn_vPause((int32_t)hBuffer); }
void fn_vResumeBuffer(tdlSndBuffer hBuffer) { fn_vResume((int32_t)hBuffer); }
void *fn_p_vBufferData(tdlSndBuffer hBuffer) {
  stCardChannel *p_stCh = fn_p_stChannel((int32_t)hBuffer);
  // The start of the ring, not the place of the next refill.
  return p_stCh ? p_stCh->p_ucStart : nullptr;
}
tdrReal fn_rBufferPos(tdlSndBuffer) { return -1; }

void fn_vRelease() {
  for (int32_t i = 0; i < g_lCardNbChannels; i++) {
    stCardChannel &stCh = g_a_stCardChannels[i];
    stCardVoice *p_stVoice = stCh.p_stVoice;
    if (!p_stVoice || !(p_stVoice->lFlags & C_lCardBusy)) continue;
    int32_t lFlags = p_stVoice->lFlags;
    if (lFlags & C_lCardBuffer) {
      // Must be set before the reset, so the callback leaves the voice and its data alone while
      // the headers come back.
      p_stVoice->lFlags |= C_lCardReleased;
      if (lFlags & C_lCardStopping) {
        // A buffer already being stopped is not kept for the restore but deleted here.
        stCh.ulSavedPos = fn_ulDevicePos(stCh);
        fn_vDeleteBuffer(i);
      } else {
        stCh.ulSavedPos = fn_ulDevicePos(stCh);
        PLT_fn_lWaveOutReset(stCh.hDevice);
        fn_vUnprepare(stCh);
      }
    } else if (!fn_bOneShot(lFlags)) {
      p_stVoice->lFlags |= C_lCardReleased;
      // Read before the reset, which puts the device's position back to 0.
      stCh.ulSavedPos = fn_ulDevicePos(stCh);
      PLT_fn_lWaveOutReset(stCh.hDevice);
      fn_vUnprepare(stCh);
    } else {
      // A one-shot is not resumed later: it ends now and its callback is passed on.
      fn_vStop(i);
    }
    if (stCh.hDevice) PLT_fn_lWaveOutClose(stCh.hDevice);
    stCh.hDevice = nullptr;
  }
}

void fn_vRestore() {
  for (int32_t i = 0; i < g_lCardNbChannels; i++) {
    stCardChannel &stCh = g_a_stCardChannels[i];
    stCardVoice *p_stVoice = stCh.p_stVoice;
    if (!p_stVoice || !(p_stVoice->lFlags & C_lCardReleased)) continue;
    p_stVoice->lFlags &= ~C_lCardReleased;
    // Bytes played between the start and the release. This and the offset are read before
    // fn_bOpenChannel sets those fields to 0.
    uint32_t ulMoved = stCh.ulSavedPos - stCh.ulStartPos;
    uint32_t ulOffset = stCh.ulOffset;
    if (!fn_bOpenChannel(stCh, stCh.uwBits, stCh.uwChannels, stCh.ulRate)) {
      // When the device cannot be opened again the voice ends here, so its owner still gets the
      // end callback.
      if (p_stVoice->lFlags & C_lCardBuffer) fn_vDeleteBuffer(i);
      else fn_vEndOnCaller(stCh);
      continue;
    }
    stCh.ulOffset = ulOffset;
    stCh.lPrepared = 0;
    int32_t lFlags = p_stVoice->lFlags;
    if (lFlags & C_lCardBuffer) {
      // Added to the old offset, so the position reported for a buffer goes on counting across
      // several releases.
      stCh.ulOffset += ulMoved;
      uint32_t ulBytes = (uint32_t)(stCh.p_ucEnd - stCh.p_ucStart), ulEighth = ulBytes / C_lCardNbHeaders;
      // Rounded down to whole frames; the last header takes what remains.
      ulEighth -= ulEighth % (stCh.ulFrameBytes ? stCh.ulFrameBytes : 1);
      stCh.lQueued = 0;
      for (int32_t h = 0; h < C_lCardNbHeaders; h++) {
        uint32_t ulLength = h == C_lCardNbHeaders - 1 ? ulBytes - ulEighth * h : ulEighth;
        if (fn_bWriteHeader(stCh, h, stCh.p_ucStart + ulEighth * h, ulLength, 0, 1)) stCh.lQueued++;
      }
    } else {
      const stSndSampleMem &stMem = p_stVoice->p_stResource->uRes.stSample;
      uint8_t *p_ucData = (uint8_t *)stMem.p_vData;
      uint32_t ulBpf = stCh.ulFrameBytes, ulEnd = stMem.ulEnd * ulBpf, ulLoopStart = stMem.ulLoopStart * ulBpf;
      uint32_t ulLoop = ulEnd - ulLoopStart;
      constexpr uint32_t C_ulLoopBits = PLT_C_ulWhdrBeginLoop | PLT_C_ulWhdrEndLoop;
      if (!(lFlags & (C_lCardIntroPending | C_lCardIntroDone))) {
        // Place within the loop: 9000 bytes played plus an offset of 500, in a sample of 4000,
        // resumes at 1500.
        uint32_t ulAt = ulEnd ? (ulMoved + ulOffset) % ulEnd : 0;
        stCh.ulOffset = ulAt;
        uint32_t ulAligned = ulAt - ulAt % (ulBpf ? ulBpf : 1);
        // The rest of the interrupted pass goes out once, and the full loop follows it. At the
        // very start there is no rest to send.
        if (ulAligned) fn_bWriteHeader(stCh, 0, p_ucData + ulAligned, ulEnd - ulAligned, 0, 1);
        fn_bWriteHeader(stCh, 1, p_ucData, ulEnd, C_ulLoopBits, 0xFFFFFFFFu);
      } else {
        uint32_t ulAt = ulMoved + ulOffset;
        stCh.ulOffset = ulAt;
        // Still in the intro: with the loop at 3000 and the position at 1000, header 0 carries the
        // remaining 2000 bytes. Past it, the loop begins again from its start.
        if (ulAt < ulLoopStart) {
          uint32_t ulAligned = ulAt - ulAt % (ulBpf ? ulBpf : 1);
          fn_bWriteHeader(stCh, 0, p_ucData + ulAligned, ulLoopStart - ulAligned, 0, 1);
          p_stVoice->lFlags = C_lCardBusy | C_lCardIntroPending;
        } else p_stVoice->lFlags = C_lCardBusy | C_lCardLooping | C_lCardIntroDone;
        fn_bWriteHeader(stCh, 1, p_ucData + ulLoopStart, ulLoop, C_ulLoopBits, 0xFFFFFFFFu);
      }
    }
    // The reopened device counts from 0, and ulOffset carries what was played before.
    stCh.ulStartPos = 0;
    fn_vResendCache(stCh);
  }
}

tdrReal fn_rGetPos(int32_t lVoice) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stCardLock);
  stCardChannel *p_stCh = fn_p_stChannel(lVoice);
  // Mend: the device's callback may end the voice meanwhile (it clears the channel's voice
  // and the voice's resource), so both are read once and a voice ended under us has no position.
  stCardVoice *p_stVoice = p_stCh ? p_stCh->p_stVoice.load() : nullptr;
  if (!p_stVoice || !p_stCh->hDevice) return -1;
  uint32_t ulPos;
  if (PLT_fn_lWaveOutGetPosition(p_stCh->hDevice, &ulPos) != PLT_C_lWaveNoError) return -1;
  int32_t lFlags = p_stVoice->lFlags;
  uint64_t ullBytes;
  // The loop has not come round yet, so the bytes count straight on from the offset.
  if (lFlags & (C_lCardBuffer | C_lCardIntroPending))
    ullBytes = (uint64_t)p_stCh->ulOffset + ulPos - p_stCh->ulStartPos;
  else if (lFlags & C_lCardLooping) {
    const auto *p_stRes = p_stVoice->p_stResource;
    if (!p_stRes) return -1;
    uint64_t ullLoop = (uint64_t)p_stRes->uRes.stSample.ulEnd * p_stCh->ulFrameBytes;
    // A sample looping from its start reports its place within the pass: 9500 bytes into a sample
    // of 4000 give 1500.
    ullBytes = ullLoop ? ((uint64_t)ulPos + p_stCh->ulOffset - p_stCh->ulStartPos) % ullLoop : 0;
  } else ullBytes = (uint32_t)(ulPos - p_stCh->ulStartPos);
  if (!p_stCh->ulFrameBytes || !p_stCh->ulRate) return -1; // Mend: a rate of 0 never divides
  // Seconds in 16.16 fixed point: 22050 frames at 44100 Hz give 32768, which is half a second.
  return (tdrReal)(((ullBytes / p_stCh->ulFrameBytes) << 16) / p_stCh->ulRate);
}

tdrReal fn_rGetLength(int32_t lVoice) {
  std::lock_guard<std::recursive_mutex> stGuard(g_stCardLock);
  stCardChannel *p_stCh = fn_p_stChannel(lVoice);
  stCardVoice *p_stVoice = p_stCh ? p_stCh->p_stVoice.load() : nullptr; // read once, as in fn_rGetPos
  // A streaming buffer has no end of its own, so it answers -1.
  if (!p_stVoice || (p_stVoice->lFlags & C_lCardBuffer) || !p_stCh->ulRate) return -1;
  const auto *p_stRes = p_stVoice->p_stResource;
  if (!p_stRes) return -1;
  // Seconds in 16.16 at the channel's rate, with pitch left out: 88200 frames at 44100 Hz give
  // 131072, or 2 seconds.
  return (tdrReal)(((uint64_t)p_stRes->uRes.stSample.ulEnd << 16) / p_stCh->ulRate);
}

void fn_vGetLabel(char *szBuffer, int32_t lLength) {
  if (szBuffer && lLength > 0) strncpy(szBuffer, "64", (size_t)lLength);
}

// The voices playing are sent their levels again, evened or placed as the switch now says.
void fn_vSetStereo(int32_t) {
  // The argument is not used: fn_vSendLevels asks for the switch itself, so the switch must
  // already have its new value.
  std::lock_guard<std::recursive_mutex> stGuard(g_stCardLock);
  for (int32_t i = 0; i < g_lCardNbChannels; i++) {
    stCardChannel &stCh = g_a_stCardChannels[i];
    if (!stCh.p_stVoice || !stCh.hDevice) continue;
    // Starts from the placed levels, as the cached ones may already be evened and have lost left
    // and right.
    fn_vSendLevels(stCh, stCh.a_uwPlaced[0], stCh.a_uwPlaced[1], stCh.a_uwPlaced[2], stCh.a_uwPlaced[3]);
  }
}
void fn_vSetup() {}
int32_t fn_bZero() { return 0; }

} // namespace

int32_t SND_fn_lCardQueueLength() {
  std::lock_guard<std::mutex> stGuard(g_stQueueLock);
  return g_lQueueLength;
}

void SND_fn_vCardTimerService() {
  if (g_bInService.exchange(true)) return;
  std::unique_lock<std::recursive_mutex> stGuard(g_stCardLock);
  for (int32_t i = 0; i < g_lCardNbChannels; i++) {
    stCardChannel &stCh = g_a_stCardChannels[i];
    stCardVoice *p_stVoice = stCh.p_stVoice;
    if (!p_stVoice) continue;
    int32_t lFlags = p_stVoice->lFlags;
    // Released and stopping buffers are skipped, since writing their headers again would keep them
    // going.
    if (!(lFlags & C_lCardBusy) || !(lFlags & C_lCardBuffer) || (lFlags & (C_lCardReleased | C_lCardStopping)))
      continue;
    for (int32_t h = 0; h < C_lCardNbHeaders; h++) {
      PLT_stWaveHeader &stHeader = stCh.a_stHeaders[h];
      if (!PLT_fn_bWaveHeaderDone(&stHeader)) continue;
      // Drops the done mark but keeps the prepared one, so the header can be written again without
      // a new prepare.
      stHeader.ulFlags = PLT_C_ulWhdrPrepared;
      stCh.lLastRefilled = h;
      fn_vRefillHeader(stCh, stHeader);
      if (PLT_fn_lWaveOutWrite(stCh.hDevice, &stHeader) != PLT_C_lWaveNoError) {
        // A refused write turns the buffer into a stopping one: later passes skip it, and the
        // callback counts down the headers still out.
        p_stVoice->lFlags |= C_lCardStopping;
        break;
      }
    }
  }
  // The card lock is given back before the ends are passed on, so other threads can use the
  // channels meanwhile.
  stGuard.unlock();
  stCardEnd a_stDue[C_lCardQueueSize];
  int32_t lDue;
  {
    std::lock_guard<std::mutex> stGuard(g_stQueueLock);
    lDue = g_lQueueLength;
    // Copied out under the queue lock, so the device callback waits for a short copy and not for
    // the calls below.
    memcpy(a_stDue, g_a_stQueue, sizeof(stCardEnd) * (size_t)lDue);
    g_lQueueLength = 0;
  }
  for (int32_t i = 0; i < lDue; i++) SND_fn_vQueueEndCallbackSxd(a_stDue[i].p_fnEnd, a_stDue[i].lUser);
  g_bInService = false;
}

void SND_fn_vCardStopTimer() {
  // A timer that was never started or is already joined needs nothing. The caller must not hold
  // the card lock, which the thread may need to finish its pass.
  if (!g_stTimer.xThread.joinable()) return;
  g_bTimerStop = true;
  g_stTimer.xThread.join();
}

void SND_fn_vCardApplyParam(int32_t lChannel, const stSoundResource *p_stRes, const stSoundParam *p_stParam,
                            const stSxdMicro *p_stListener) {
  stCardChannel &stCh = g_a_stCardChannels[lChannel];
  // Without a resource, as for a streaming buffer, the base volume is 127.
  int32_t R = p_stRes ? p_stRes->uRes.stSample.ucVolume : 127;
  uint32_t ulResRate = p_stRes ? p_stRes->uRes.stSample.ulRate : 0;
  // Direct sounds take their volume and pan as given; the others are placed against the listener
  // further down.
  if (!p_stParam || (p_stParam->ulFlags & C_ulSndParamDirect)) {
    int32_t lPan = p_stParam ? p_stParam->ucPan : 64;
    int32_t v = p_stParam && (p_stParam->ulFlags & C_ulSndParamVolume) ? (p_stParam->ucVolume * R) >> 7 : R;
    // Pan weighs the left side and 128 minus pan the right. With v at 127 and pan at 64, both come
    // to 63, and shifted by 9 to 32256.
    uint16_t uwLeft = (uint16_t)(((v * lPan) >> 7) << 9), uwRight = (uint16_t)(((v * (128 - lPan)) >> 7) << 9);
    fn_vSendLevels(stCh, uwLeft, uwRight, uwLeft, uwRight);
    tdrReal rPitch = p_stParam ? p_stParam->rPitch : C_rOne;
    // Pitch is 16.16: 131072, or 2.0, on a 22050 Hz sample gives 44100. The product needs 64 bits.
    fn_vSendRate(stCh, p_stRes ? ((int64_t)rPitch * ulResRate) >> 16 : stCh.ulRate);
    // Mend: the card hears the distance value cleared too, so a far sound's value does not
    // dull the direct sound that follows it on the voice.
    g_p_fnVoiceValue((uint16_t)stCh.lCardVoice, C_uwCardValueDistance, 0xFFFF);
    stCh.a_uwCache[5] = 0xFFFF;
    return;
  }
  if (!p_stListener || SND_fn_lMicroLinkSxd(p_stParam, p_stListener) == 0) {
    // Without a listener linked to the sound, the voice keeps running in silence; its rate and
    // distance value stay as last sent.
    fn_vSendLevels(stCh, 0, 0, 0, 0);
    return;
  }
  uint8_t ucVol, ucPan, ucFb;
  tdrReal rDoppler;
  SND_fn_vSpatialiseForMicroSxd(p_stParam, &p_stListener->stParam, &ucVol, &ucPan, &ucFb, &rDoppler);
  // Taken before the sound's own volume is applied, so it follows the placing alone: 127 gives
  // 65279 and 0 gives 32767.
  uint16_t uwDistance = (uint16_t)(ucVol * 256 + 0x7FFF);
  g_p_fnVoiceValue((uint16_t)stCh.lCardVoice, C_uwCardValueDistance, uwDistance);
  stCh.a_uwCache[5] = uwDistance;
  // Mend: a placed sound's own volume counts too, as in the mixing driver (the card played
  // every placed sound at its full level, louder than the same race through the mixer).
  if (p_stParam->ulFlags & C_ulSndParamVolume) ucVol = (uint8_t)((ucVol * p_stParam->ucVolume) >> 7);
  int32_t w = (ucVol * R) >> 7, a = (w * ucPan) >> 7, b = (w * (128 - ucPan)) >> 7;
  // The front share is cut out of each side and the rear gets the remainder, so rounding loses
  // nothing: a side of 60 with ucFb at 32 gives 45 in front and 15 behind.
  int32_t lFl = (a * (128 - ucFb)) >> 7, lFr = (b * (128 - ucFb)) >> 7;
  fn_vSendLevels(stCh, (uint16_t)(lFl << 9), (uint16_t)(lFr << 9), (uint16_t)((a - lFl) << 9),
                 (uint16_t)((b - lFr) << 9));
  // The shift from movement and the sound's own pitch multiply, and the product then scales the
  // sample's rate.
  tdrReal rPitch = SND_fn_rMulRealRealSnd(rDoppler, p_stParam->rPitch);
  fn_vSendRate(stCh, p_stRes ? ((int64_t)rPitch * ulResRate) >> 16 : stCh.ulRate);
}

// The entries are matched to the fields by position, so a new or moved field in stSxdBackend needs
// the same change here.
const stSxdBackend g_stSxdBackend = {
    fn_lPlay,         fn_vRemoveCallback, fn_bSetParam,       fn_bIsPlaying,      fn_vStop,
    fn_vPause,        fn_vResume,         fn_lInit,           fn_bTestInit,       fn_vShutdown,
    fn_vMicroCreated, fn_vMicroMoved,     fn_vMicroDestroyed, fn_lPlayTransition, fn_bSetNextTransition,
    fn_vTransition,   fn_vTransition,     fn_vTransition,     fn_vConvert,        fn_bLoadScript,
    fn_bLoadBinary,   fn_vUnload,         fn_bIsLoaded,       fn_hCreateBuffer,   fn_vSetBufferParam,
    fn_vDeleteBuffer, fn_vPauseBuffer,    fn_vResumeBuffer,   fn_p_vBufferData,   fn_rBufferPos,
    fn_vRelease,      fn_vRestore,        fn_rGetPos,         fn_rGetLength,      fn_vGetLabel,
    fn_vSetup,        fn_bZero,           fn_bZero,           fn_vSetStereo};
