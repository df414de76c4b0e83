#include "platform/plat_card.h"
#include "platform/plat_waveout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct stCardVoiceState {
  uint32_t ulDevice = 0;
  uint32_t ulFrontLeft = 0, ulFrontRight = 0, ulRearLeft = 0, ulRearRight = 0;
  uint32_t ulRate = 0;
  uint32_t ulDistance = 0xFFFF;
};

std::mutex g_stLock;
std::vector<stCardVoiceState> g_a_stVoices;
bool g_bRecord = false;
std::vector<PLT_stCardCall> g_a_stCalls;
FILE *g_p_stRecordFile = nullptr;
std::string g_szRecordPath;

void fn_vRecord(uint32_t ulOrdinal, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  if (g_bRecord) g_a_stCalls.push_back({ulOrdinal, {a, b, c, d}});
  // The file named now: a process that names another file later records there.
  const char *szPath = getenv("ZARN_CARD_RECORD");
  const std::string szNow = szPath ? szPath : "";
  if (szNow != g_szRecordPath) {
    if (g_p_stRecordFile) fclose(g_p_stRecordFile);
    g_p_stRecordFile = szNow.empty() ? nullptr : fopen(szNow.c_str(), "a");
    g_szRecordPath = szNow;
  }
  if (g_p_stRecordFile) {
    fprintf(g_p_stRecordFile, "%u %u %u %u %u\n", ulOrdinal, a, b, c, d);
    fflush(g_p_stRecordFile);
  }
}

// The four speakers folded to the two sides of the output. A placed sound (a distance
// value below 0xFFFF) is split between front and rear, and is heard at their sum; a sound
// not placed (0xFFFF) is sent at one level to front and rear alike, and is heard at that
// level. The distance value also becomes the low-pass weight. Applied after the card's
// lock is left: the wave output's lock is never taken under the card's.
uint16_t fn_uwApply(std::unique_lock<std::mutex> &stGuard, stCardVoiceState stCopy) {
  stGuard.unlock();
  const stCardVoiceState &st = stCopy;
  const bool bPlaced = st.ulDistance != 0xFFFF;
  // Mend: a sound not placed counts once, not twice, so the card is as loud as the mixer
  // for the same volumes (it played twice as loud and clipped).
  uint32_t ulLeft = bPlaced ? st.ulFrontLeft + st.ulRearLeft : std::max(st.ulFrontLeft, st.ulRearLeft);
  uint32_t ulRight = bPlaced ? st.ulFrontRight + st.ulRearRight : std::max(st.ulFrontRight, st.ulRearRight);
  PLT_fn_vWaveOutSetVoiceMix(st.ulDevice, ulLeft, ulRight, st.ulRate, bPlaced ? st.ulDistance : 65535);
  return 0;
}

stCardVoiceState *fn_p_stVoice(uint16_t uwVoice) {
  return uwVoice < g_a_stVoices.size() ? &g_a_stVoices[uwVoice] : nullptr;
}

} // namespace

// Called by the wave output under its own lock, once: the devices are added before the
// card's lock is taken, so the wave output's lock always comes first.
void PLT_fn_vCardAddDevices() {
  {
    std::lock_guard<std::mutex> stGuard(g_stLock);
    if (!g_a_stVoices.empty()) return;
  }
  const char *szCount = getenv("ZARN_CARD_VOICES");
  int iCount = szCount ? atoi(szCount) : 8;
  if (iCount < 0) iCount = 0;
  if (iCount > 9) iCount = 9; // one digit names a voice
  std::vector<stCardVoiceState> a_stNew;
  for (int i = 0; i < iCount; i++) {
    char szName[32];
    snprintf(szName, sizeof szName, "Dream Wavetable Vox %d", i + 1);
    stCardVoiceState st;
    // Mend: no wave output call under the card's lock (the two locks were taken in both orders).
    st.ulDevice = PLT_fn_ulWaveOutAddDevice(szName);
    a_stNew.push_back(st);
  }
  std::lock_guard<std::mutex> stGuard(g_stLock);
  if (g_a_stVoices.empty()) g_a_stVoices = std::move(a_stNew);
}

uint16_t PLT_fn_uwCardQuery(uint16_t uwParam, uint8_t *p_ucBuffer, uint16_t uwMode) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  fn_vRecord(2, uwParam, p_ucBuffer ? *p_ucBuffer : 0, uwMode, 0);
  return g_a_stVoices.empty() ? 1 : 0;
}

uint16_t PLT_fn_uwCardSetValue(uint16_t uwParam, const uint8_t *p_ucValue, uint16_t uwA, uint16_t uwB) {
  uint32_t ulValue = p_ucValue ? *p_ucValue : 0;
  {
    std::lock_guard<std::mutex> stGuard(g_stLock);
    fn_vRecord(3, uwParam, ulValue, uwA, uwB);
  }
  // Mend: the wave output's lock is taken after the card's is left (one order everywhere).
  if (uwParam == 96) PLT_fn_vWaveOutSetCardMaster(ulValue);
  return 0;
}

uint16_t PLT_fn_uwCardRearVolume(uint16_t uwVoice, uint16_t uwLeft, uint16_t uwRight) {
  std::unique_lock<std::mutex> stGuard(g_stLock);
  fn_vRecord(13, uwVoice, uwLeft, uwRight, 0);
  stCardVoiceState *p_st = fn_p_stVoice(uwVoice);
  if (!p_st) return 1;
  p_st->ulRearLeft = uwLeft;
  p_st->ulRearRight = uwRight;
  return fn_uwApply(stGuard, *p_st);
}

uint16_t PLT_fn_uwCardFrontVolume(uint16_t uwVoice, uint16_t uwLeft, uint16_t uwRight) {
  std::unique_lock<std::mutex> stGuard(g_stLock);
  fn_vRecord(14, uwVoice, uwLeft, uwRight, 0);
  stCardVoiceState *p_st = fn_p_stVoice(uwVoice);
  if (!p_st) return 1;
  p_st->ulFrontLeft = uwLeft;
  p_st->ulFrontRight = uwRight;
  return fn_uwApply(stGuard, *p_st);
}

uint16_t PLT_fn_uwCardVoiceValue(uint16_t uwVoice, uint16_t uwParam, uint16_t uwValue) {
  std::unique_lock<std::mutex> stGuard(g_stLock);
  fn_vRecord(15, uwVoice, uwParam, uwValue, 0);
  stCardVoiceState *p_st = fn_p_stVoice(uwVoice);
  if (!p_st) return 1;
  if (uwParam == 74) p_st->ulDistance = uwValue;
  return fn_uwApply(stGuard, *p_st);
}

uint16_t PLT_fn_uwCardPlaybackRate(uint16_t uwVoice, uint16_t uwRate) {
  std::unique_lock<std::mutex> stGuard(g_stLock);
  fn_vRecord(16, uwVoice, uwRate, 0, 0);
  stCardVoiceState *p_st = fn_p_stVoice(uwVoice);
  if (!p_st) return 1;
  p_st->ulRate = uwRate;
  return fn_uwApply(stGuard, *p_st);
}

void *PLT_fn_p_vCardOrdinal(uint32_t ulOrdinal) {
  switch (ulOrdinal) {
  case 2: return (void *)&PLT_fn_uwCardQuery;
  case 3: return (void *)&PLT_fn_uwCardSetValue;
  case 13: return (void *)&PLT_fn_uwCardRearVolume;
  case 14: return (void *)&PLT_fn_uwCardFrontVolume;
  case 15: return (void *)&PLT_fn_uwCardVoiceValue;
  case 16: return (void *)&PLT_fn_uwCardPlaybackRate;
  }
  return nullptr;
}

void PLT_fn_vCardRecord(bool bRecord) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  g_bRecord = bRecord;
}

size_t PLT_fn_ulCardCalls(PLT_stCardCall *a_stCalls, size_t ulMax) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  for (size_t i = 0; i < ulMax && i < g_a_stCalls.size(); i++) a_stCalls[i] = g_a_stCalls[i];
  return g_a_stCalls.size();
}

void PLT_fn_vCardClearCalls() {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  g_a_stCalls.clear();
}
