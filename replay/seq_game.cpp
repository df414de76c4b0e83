// The recorder's game layer (see seq_game.h).
#include "replay/seq_game.h"
#include "replay/replay_ghost.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "race/competitor.h"
#include "race/game_state.h"
#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_heap.h"
#include "replay/replay_control.h"
#include "replay/seq_types.h"

// Adds cars to the general sequence recorder: each channel belongs to the race or to one car slot,
// and that table is stored in the sequence's extra block. A list is built by a begin call, one add
// call per channel and an end call, all working on the globals below, so only one list can be
// under construction at a time. The finished list makes a sequence, whose table can be read back
// into a list or searched for a car's slot, model or name. Replay sequences also carry a cursor
// that the frame steps keep up to date. The start and stop functions use all this to record the
// running race.
char g_szRecordingName[256];
char g_szRecordingFolder[256];
// Stays -1 until SEQ_fn_lInitGameRecorder copies the file driver's number into it.
int32_t g_lGameDriver = -1;
// Null until SEQ_fn_lInitGameRecorder has run; SEQ_fn_lStartRecording reads the driver through it
// without a test.
int32_t *g_p_lGameDriver;
stGameChannelList g_stRecordingList;
stSeqSequence g_stRecordingSequence;
// Made by SEQ_fn_lStartRecording and needed while frames are written; SEQ_fn_lStopRecording frees
// it after closing the sequence.
stSeqTargetSet *g_p_stRecordingSources;

int32_t g_lGameListKind;
// The owner of each channel, by channel number: a car slot, -1 for the race, -2 for not assigned.
int32_t g_a_lGameListSlots[SEQ_C_lNbMaxListChannels];
int32_t g_lGameListCount;
// The distinct car slots in the order in which their first channel was added.
int32_t g_a_lGameListCars[C_lGameMaxSlots];
int32_t g_lGameListNbCars;
int32_t g_lGameListNbRace;

namespace {

// Words go through memcpy because the texts before them may have any length, which leaves them at
// addresses that need not be multiples of 4.
void fn_vPutWord(uint8_t *p_uc, int32_t lValue) { std::memcpy(p_uc, &lValue, 4); }
int32_t fn_lGetWord(const uint8_t *p_uc) {
  int32_t l;
  std::memcpy(&l, p_uc, 4);
  return l;
}

// Null when SEQ_fn_lOpenGameSequence attached no cursor.
stGameFrameCursor *fn_p_stCursor(const stSeqSequence *p_stSeq) {
  return static_cast<stGameFrameCursor *>(SEQ_fn_p_vGetUser(p_stSeq));
}

bool fn_bIsKind5(const stSeqSequence *p_stSeq) {
  const stGameExtraHeader *p_st = SEQ_fn_p_stGetGameHeader(p_stSeq);
  return p_st != nullptr && p_st->lGameKind == C_lGameKindReplay;
}

// Walks the car records of an extra block of lSize bytes: calls f(record pointer, index)
// until it returns true.
// Mend: every count and length of the car table is checked against the block's end, and a
// record is found only when its model and name texts end inside their fields; a table that
// runs past the block ends the walk as if it had no more records.
template <typename F> const uint8_t *fn_p_ucFindCar(const void *p_vExtra, int32_t lSize, F f) {
  if (p_vExtra == nullptr || lSize < C_lGameExtraHeaderSize) return nullptr;
  const uint8_t *p_uc = static_cast<const uint8_t *>(p_vExtra);
  const uint8_t *p_ucEnd = p_uc + lSize;
  // Compares with the bytes left instead of forming an address past the block, and takes a 64-bit
  // size so that a huge count cannot wrap. A negative size is refused as well.
  auto fn_bFits = [&](const uint8_t *p, int64_t llBytes) { return llBytes >= 0 && llBytes <= p_ucEnd - p; };
  stGameExtraHeader stHeader;
  std::memcpy(&stHeader, p_uc, sizeof stHeader);
  p_uc += C_lGameExtraHeaderSize;
  if (!fn_bFits(p_uc, stHeader.lUserSize)) return nullptr;
  p_uc += stHeader.lUserSize;
  if (!fn_bFits(p_uc, 4)) return nullptr;
  const int32_t lNbRace = fn_lGetWord(p_uc);
  // The 4 extra bytes cover the car count that follows the race table, so the read after it needs
  // no test of its own. A race count of -1 gives -4 here and is refused.
  if (!fn_bFits(p_uc + 4, 8LL * lNbRace + 4)) return nullptr;
  p_uc += 4 + 8 * lNbRace;
  const int32_t lNbCars = fn_lGetWord(p_uc);
  p_uc += 4;
  // A record is the slot, the model size, the model, the name size, the name, the channel count,
  // then that many types and as many channel numbers. With a model field of 32 bytes, a name field
  // of 64 and 2 channels it takes 16 + 32 + 64 + 16 = 128 bytes.
  for (int32_t i = 0; i < lNbCars; ++i) {
    if (!fn_bFits(p_uc, 8)) return nullptr;
    const int32_t lModel = fn_lGetWord(p_uc + 4);
    if (lModel < 1 || !fn_bFits(p_uc + 8, lModel + 4LL)) return nullptr;
    const int32_t lName = fn_lGetWord(p_uc + 8 + lModel);
    if (lName < 1 || !fn_bFits(p_uc + 12 + lModel, lName + 4LL)) return nullptr;
    const int32_t lChannels = fn_lGetWord(p_uc + 12 + lModel + lName);
    if (lChannels < 0 || !fn_bFits(p_uc + 16 + lModel + lName, 8LL * lChannels)) return nullptr;
    if (std::memchr(p_uc + 8, 0, static_cast<size_t>(lModel)) == nullptr ||
        std::memchr(p_uc + 12 + lModel, 0, static_cast<size_t>(lName)) == nullptr)
      return nullptr;
    // f sees a record only after all its sizes and texts have been checked, so the accessors below
    // read its fields without further tests.
    if (f(p_uc, i)) return p_uc;
    p_uc += 16 + lModel + lName + 8 * lChannels;
  }
  return nullptr;
}

// Clears the whole field first, so that no stale bytes stay behind the text and the last byte is 0
// even when the text is cut: a field of 64 keeps at most 63 characters.
void fn_vCopyText(char *szOut, const char *szIn, size_t ulSize) {
  std::memset(szOut, 0, ulSize);
  std::strncpy(szOut, szIn, ulSize - 1);
}

} // namespace

// ---- start-up ----

int32_t SEQ_fn_lInitGameRecorder() {
  SEQ_fn_lSetIndexMap(0, 0, nullptr);
  fn_vCopyText(g_szRecordingName, "Scope", sizeof g_szRecordingName);
  g_szRecordingFolder[0] = '\0';
  // The hook and the type table are set before SEQ_fn_lInit, so that whatever it reads from them
  // is already the game's.
  SEQ_g_p_fnWorkingName = REPLAY_fn_bWorkingSegment; // the ring's files are not synchronised with the disk
  SEQ_g_p_a_p_fnTypeInits = SEQ_g_a_p_fnGameTypeInits;
  if (SEQ_fn_lInit() < 0) return -1;
  // Taken after SEQ_fn_lInit has succeeded; on a failure the driver keeps its former number.
  g_lGameDriver = g_lSeqFileDriver;
  g_p_lGameDriver = &g_lGameDriver;
  GHOST_fn_lInit();
  return 0;
}

int32_t SEQ_fn_lCloseGameRecorder() {
  SEQ_fn_lClose();
  return 0;
}

// ---- channel lists ----

int32_t SEQ_fn_lBeginGameList(int32_t lGameKind, int32_t lTag) {
  // Drops whatever an earlier, unfinished list left in the globals.
  g_lGameListCount = g_lGameListNbCars = g_lGameListNbRace = 0;
  for (int32_t &l : g_a_lGameListSlots) l = -2;
  for (int32_t &l : g_a_lGameListCars) l = -1;
  // Kinds other than 4 and the replay get list kind 2; the replay differs from kind 4 by the
  // variable flag alone.
  int32_t lKind = 2, lFlags = 0;
  if (lGameKind == 4) lKind = 3;
  else if (lGameKind == C_lGameKindReplay) lKind = 3, lFlags = SEQ_C_lFlagVariable;
  SEQ_fn_lBeginChannelList(lKind, lFlags, lTag);
  g_lGameListKind = lGameKind;
  return 0;
}

int32_t SEQ_fn_lAddGameChannel(int32_t lSlot, int32_t lType, int32_t lVariant, const void *p_vParameter) {
  // A wrong slot is refused before the recorder is called, so it leaves no channel behind.
  if (lSlot < -1 || lSlot >= C_lGameMaxSlots) return -1;
  const int32_t lChannel = SEQ_fn_lAddChannel(lType, lVariant, p_vParameter);
  if (lChannel < 0 || lChannel >= SEQ_C_lNbMaxListChannels) return -1;
  if (lSlot == -1) {
    ++g_lGameListNbRace;
  } else {
    bool bKnown = false;
    for (int32_t i = 0; i < g_lGameListNbCars; ++i) bKnown = bKnown || g_a_lGameListCars[i] == lSlot;
    // Each slot enters once and lies below C_lGameMaxSlots, so the array, which has that many
    // entries, cannot overflow.
    if (!bKnown) g_a_lGameListCars[g_lGameListNbCars++] = lSlot;
  }
  g_a_lGameListSlots[lChannel] = lSlot;
  g_lGameListCount = lChannel + 1;
  return lChannel;
}

// Answers -1 for every type and kind; the recording passes this on as the variant of its channels.
int32_t SEQ_fn_lVariantOfChannel(int32_t, int32_t) { return -1; }

int32_t SEQ_fn_lEndGameList(stGameChannelList *p_stList) {
  // An empty list is an error, so at least one channel must have been added since
  // SEQ_fn_lBeginGameList.
  if (p_stList == nullptr || g_lGameListCount <= 0) return -1;
  int32_t *a_lSlots = static_cast<int32_t *>(SEQ_fn_p_vHeapAlloc(sizeof(int32_t) * g_lGameListCount));
  int32_t *a_lCars = g_lGameListNbCars > 0
                         ? static_cast<int32_t *>(SEQ_fn_p_vHeapAlloc(sizeof(int32_t) * g_lGameListNbCars))
                         : nullptr;
  // Both arrays are obtained before the channel list is built, so a failure at any point has only
  // these two to give back. The game fields of p_stList are filled in after the last step that can
  // fail.
  if (a_lSlots == nullptr || (g_lGameListNbCars > 0 && a_lCars == nullptr) ||
      SEQ_fn_lBuildChannelList(&p_stList->stList) < 0) {
    if (a_lSlots != nullptr) SEQ_fn_vHeapFree(a_lSlots);
    if (a_lCars != nullptr) SEQ_fn_vHeapFree(a_lCars);
    return -1;
  }
  std::memcpy(a_lSlots, g_a_lGameListSlots, sizeof(int32_t) * g_lGameListCount);
  if (a_lCars != nullptr) std::memcpy(a_lCars, g_a_lGameListCars, sizeof(int32_t) * g_lGameListNbCars);
  // The list now owns both arrays, until SEQ_fn_lFreeGameList.
  p_stList->lGameKind = g_lGameListKind;
  p_stList->a_lSlots = a_lSlots;
  p_stList->lNbCars = g_lGameListNbCars;
  p_stList->a_lCarSlots = a_lCars;
  p_stList->lNbRaceChannels = g_lGameListNbRace;
  return 0;
}

int32_t SEQ_fn_lFreeGameListParameters() {
  // Comes after SEQ_fn_lEndGameList; the recording calls it whether or not the list could be
  // ended.
  SEQ_fn_lFreePendingParameters();
  return 0;
}

int32_t SEQ_fn_lFreeGameList(stGameChannelList *p_stList) {
  if (p_stList == nullptr) return -1;
  const int32_t lResult = SEQ_fn_lFreeChannelList(&p_stList->stList);
  if (p_stList->a_lSlots != nullptr) SEQ_fn_vHeapFree(p_stList->a_lSlots);
  if (p_stList->a_lCarSlots != nullptr) SEQ_fn_vHeapFree(p_stList->a_lCarSlots);
  // Nulled so that a second call does not free them again. lNbCars keeps its value, and
  // SEQ_fn_lCreateSequence refuses a list that counts cars but has no array of them.
  p_stList->a_lSlots = p_stList->a_lCarSlots = nullptr;
  return lResult;
}

int32_t SEQ_fn_lGameExtraSize(const stGameChannelList *p_stList, int32_t lUserSize) {
  // 44 is the nine header words plus the race count and the car count. A channel takes 8 bytes,
  // its type and its number, and a car 112 bytes before its channels. One race channel and two
  // cars with two channels each, without user area, give 44 + 40 + 224 = 308. The layout written
  // by SEQ_fn_lCreateSequence must agree with this sum.
  return lUserSize + 44 + 8 * p_stList->stList.lNbChannels + 112 * p_stList->lNbCars;
}

int32_t SEQ_fn_lReadGameList(stSeqSequence *p_stSeq, stGameChannelList *p_stList) {
  if (p_stSeq == nullptr || p_stList == nullptr) return -1;
  if (SEQ_fn_lGetSequenceChannelList(p_stSeq, &p_stList->stList) < 0) return -1;
  int32_t lSize = 0;
  const uint8_t *p_uc = static_cast<const uint8_t *>(SEQ_fn_p_vGetExtra(p_stSeq, &lSize));
  const int32_t n = p_stList->stList.lNbChannels;
  if (p_uc == nullptr || lSize <= C_lGameExtraHeaderSize || n <= 0) return -1;
  const uint8_t *p_ucEnd = p_uc + lSize;
  stGameExtraHeader stHeader;
  std::memcpy(&stHeader, p_uc, sizeof stHeader);
  int32_t *a_lSlots = static_cast<int32_t *>(SEQ_fn_p_vHeapAlloc(sizeof(int32_t) * n));
  if (a_lSlots == nullptr) return -1;
  // Channels that no table of the block names keep -2, and so belong neither to the race nor to a
  // car.
  for (int32_t i = 0; i < n; ++i) a_lSlots[i] = -2;
  int32_t *a_lCars = nullptr;
  // Mend: every count and size read from the block is checked against the block's end.
  auto fn_bFits = [&](const uint8_t *p, int64_t llBytes) { return llBytes >= 0 && p + llBytes <= p_ucEnd; };
  bool bOk = stHeader.lUserSize >= 0 && stHeader.lUserSize <= lSize;
  const uint8_t *p = p_uc + C_lGameExtraHeaderSize + (bOk ? stHeader.lUserSize : 0);
  int32_t lNbRace = 0, lNbCars = 0;
  if (bOk && fn_bFits(p, 4)) {
    lNbRace = fn_lGetWord(p);
    p += 4;
    bOk = lNbRace >= 0 && fn_bFits(p, 8LL * lNbRace);
  } else bOk = false;
  if (bOk) {
    for (int32_t i = 0; i < lNbRace; ++i) {
      // The types come first and the channel numbers after them: with two race channels the
      // numbers start at p + 8. The types are skipped, as the channel list already has them, and a
      // number outside the list is ignored without failing the read.
      const int32_t c = fn_lGetWord(p + 4 * (lNbRace + i));
      if (c >= 0 && c < n) a_lSlots[c] = -1;
    }
    p += 8 * lNbRace;
    bOk = fn_bFits(p, 4);
  }
  if (bOk) {
    lNbCars = fn_lGetWord(p);
    p += 4;
    // Bounded before the count is used as an allocation size.
    bOk = lNbCars >= 0 && lNbCars <= C_lGameMaxSlots;
  }
  if (bOk && lNbCars > 0) {
    a_lCars = static_cast<int32_t *>(SEQ_fn_p_vHeapAlloc(sizeof(int32_t) * lNbCars));
    bOk = a_lCars != nullptr;
  }
  for (int32_t i = 0; bOk && i < lNbCars; ++i) {
    bOk = fn_bFits(p, 8);
    if (!bOk) break;
    const int32_t lSlot = fn_lGetWord(p);
    const int32_t lModel = fn_lGetWord(p + 4);
    // A size of 0 is accepted here, while fn_p_ucFindCar wants at least 1, because this function
    // never reads the texts.
    bOk = lModel >= 0 && fn_bFits(p + 8, lModel + 4LL);
    if (!bOk) break;
    const int32_t lName = fn_lGetWord(p + 8 + lModel);
    bOk = lName >= 0 && fn_bFits(p + 12 + lModel, lName + 4LL);
    if (!bOk) break;
    const uint8_t *p_ucChannels = p + 12 + lModel + lName;
    const int32_t k = fn_lGetWord(p_ucChannels);
    bOk = k >= 0 && fn_bFits(p_ucChannels + 4, 8LL * k);
    if (!bOk) break;
    a_lCars[i] = lSlot;
    for (int32_t j = 0; j < k; ++j) {
      const int32_t c = fn_lGetWord(p_ucChannels + 4 + 4 * (k + j));
      if (c >= 0 && c < n) a_lSlots[c] = lSlot;
    }
    p = p_ucChannels + 4 + 8 * k;
  }
  // Gives back the channel list obtained at the top too, so after this failure the caller has
  // nothing to free. The game fields of p_stList have not been touched.
  if (!bOk) {
    SEQ_fn_vHeapFree(a_lSlots);
    if (a_lCars != nullptr) SEQ_fn_vHeapFree(a_lCars);
    SEQ_fn_lFreeChannelList(&p_stList->stList);
    return -1;
  }
  p_stList->lGameKind = stHeader.lGameKind;
  p_stList->a_lSlots = a_lSlots;
  p_stList->lNbCars = lNbCars;
  p_stList->a_lCarSlots = a_lCars;
  p_stList->lNbRaceChannels = lNbRace;
  return 0;
}

int32_t SEQ_fn_lFindGameChannel(const stGameChannelList *p_stList, int32_t lType, int32_t lSlot, int32_t lStart) {
  if (p_stList == nullptr) return -1;
  // To find the next match, pass the previous result plus 1 as lStart. An lSlot of -1 looks among
  // the race's channels.
  for (int32_t c = lStart < 0 ? 0 : lStart; c < p_stList->stList.lNbChannels; ++c)
    if (p_stList->a_lSlots[c] == lSlot && p_stList->stList.a_lTypes[c] == lType) return c;
  return -1;
}

// ---- extra-block accessors ----

int32_t SEQ_fn_lGetCarSlot(const void *p_vExtra, int32_t lIndex, int32_t lExtraSize) {
  // lIndex is the place in the car table, not the slot; the result is -1 when the table has fewer
  // cars or is cut short.
  const uint8_t *p = fn_p_ucFindCar(p_vExtra, lExtraSize, [&](const uint8_t *, int32_t i) { return i == lIndex; });
  return p != nullptr ? fn_lGetWord(p) : -1;
}

const char *SEQ_fn_szGetCarModel(const void *p_vExtra, int32_t lSlot, int32_t lExtraSize) {
  const uint8_t *p =
      fn_p_ucFindCar(p_vExtra, lExtraSize, [&](const uint8_t *p_uc, int32_t) { return fn_lGetWord(p_uc) == lSlot; });
  // The text lies inside the extra block, so it lasts no longer than the block does.
  return p != nullptr ? reinterpret_cast<const char *>(p + 8) : nullptr;
}

const char *SEQ_fn_szGetCarName(const void *p_vExtra, int32_t lSlot, int32_t *p_lPosition, int32_t lExtraSize) {
  int32_t lFound = -1;
  const uint8_t *p = fn_p_ucFindCar(p_vExtra, lExtraSize, [&](const uint8_t *p_uc, int32_t i) {
    // Overwritten at each record visited; the walk stops at the match, so its index is what
    // remains. *p_lPosition is left alone when the slot is not found.
    lFound = i;
    return fn_lGetWord(p_uc) == lSlot;
  });
  if (p == nullptr) return nullptr;
  if (p_lPosition != nullptr) *p_lPosition = lFound;
  // The name follows the 12 bytes of slot and sizes and the model text, whose length is the word
  // at offset 4.
  return reinterpret_cast<const char *>(p + 12 + fn_lGetWord(p + 4));
}

void *SEQ_fn_p_vGetUserArea(const stSeqSequence *p_stSeq, int32_t *p_lSize) {
  stGameExtraHeader *p_st = SEQ_fn_p_stGetGameHeader(p_stSeq);
  if (p_st == nullptr) return nullptr;
  if (p_lSize != nullptr) *p_lSize = p_st->lUserSize;
  // The area starts right behind the header. With a user size of 0 the pointer is still not null,
  // so a caller must go by the size.
  return reinterpret_cast<uint8_t *>(p_st) + C_lGameExtraHeaderSize;
}

stSeqSequence *SEQ_fn_p_stGetRecordingSequence() { return &g_stRecordingSequence; }

stGameExtraHeader *SEQ_fn_p_stGetGameHeader(const stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr) return nullptr;
  int32_t lSize = 0;
  void *p_v = SEQ_fn_p_vGetExtra(p_stSeq, &lSize);
  if (p_v == nullptr || lSize < C_lGameExtraHeaderSize) return nullptr;
  // Points into the sequence's own block and is writable even for a const sequence;
  // SEQ_fn_lStopRecording stores the total time this way.
  return static_cast<stGameExtraHeader *>(p_v);
}

// ---- game sequences ----

int32_t SEQ_fn_lCreateSequence(const stGameChannelList *p_stList, int32_t lFrameLimit, int32_t lValue,
                               int32_t lUserSize, int32_t lDriver, const char *szName) {
  if (p_stList == nullptr || szName == nullptr) return -1;
  // Mend: a list whose car slots (read from a file) name no player set-up, or name one car
  // twice (its channels would be written twice, past the extra block), makes no sequence.
  if (p_stList->lNbCars < 0 || p_stList->lNbCars > C_lGameMaxSlots ||
      (p_stList->lNbCars > 0 && p_stList->a_lCarSlots == nullptr))
    return -1;
  for (int32_t i = 0; i < p_stList->lNbCars; ++i) {
    const int32_t lSlot = p_stList->a_lCarSlots[i];
    if (lSlot < 0 || lSlot >= C_lNbPlayerSetups) return -1;
    for (int32_t j = 0; j < i; ++j)
      if (p_stList->a_lCarSlots[j] == lSlot) return -1;
  }
  if (lUserSize < 0) return -1;
  const int32_t lExtra = SEQ_fn_lGameExtraSize(p_stList, lUserSize);
  // The extra block is built first and given to the storage driver with the header, so
  // that a file is written (and replaced) once instead of created empty and rewritten.
  std::vector<uint8_t> a_ucExtra(static_cast<size_t>(lExtra), 0);
  uint8_t *p_uc = a_ucExtra.data();
  int32_t lResult = 0;
  {
    const int32_t n = p_stList->stList.lNbChannels;
    // The -1 entries stand for no channel; the loop below fills in the spare and clock channels
    // when it meets types 0 and 1. That is why the header is copied into the block last.
    stGameExtraHeader stHeader = {p_stList->lGameKind, lValue,   0, -1, -1, -1, p_stList->lNbRaceChannels,
                                  p_stList->lNbCars,   lUserSize};
    // The user area between header and tables stays all zeros.
    uint8_t *p = p_uc + C_lGameExtraHeaderSize + lUserSize;
    int32_t lNbRace = 0;
    for (int32_t c = 0; c < n; ++c)
      if (p_stList->a_lSlots[c] == -1) ++lNbRace;
    fn_vPutWord(p, lNbRace);
    int32_t k = 0;
    for (int32_t c = 0; c < n; ++c) {
      // Types go to the first half of the table and channel numbers to the second, in the order
      // that SEQ_fn_lReadGameList expects.
      if (p_stList->a_lSlots[c] != -1) continue;
      const int32_t lType = p_stList->stList.a_lTypes[c];
      fn_vPutWord(p + 4 + 4 * k, lType);
      fn_vPutWord(p + 4 + 4 * (lNbRace + k), c);
      if (lType == 0) stHeader.lSpareChannel = c;
      if (lType == 1) stHeader.lClockChannel = c;
      ++k;
    }
    p += 4 + 8 * lNbRace;
    fn_vPutWord(p, p_stList->lNbCars);
    p += 4;
    for (int32_t i = 0; i < p_stList->lNbCars; ++i) {
      const int32_t lSlot = p_stList->a_lCarSlots[i];
      fn_vPutWord(p, lSlot);
      fn_vPutWord(p + 4, C_lGameCarModelSize);
      const stPlayerSetup &stSetup = g_a_stPlayerSetup[lSlot];
      fn_vCopyText(reinterpret_cast<char *>(p + 8), stSetup.szCarModel, C_lGameCarModelSize);
      // The fixed offsets 40, 44, 108 and 112 hold for a model field of 32 bytes and a name field
      // of 64: 8 + 32 = 40 and 44 + 64 = 108. They must move together with those sizes, and with
      // the 112 in SEQ_fn_lGameExtraSize.
      fn_vPutWord(p + 40, C_lGameCarNameSize);
      fn_vCopyText(reinterpret_cast<char *>(p + 44), stSetup.szName, C_lGameCarNameSize);
      int32_t lNb = 0;
      for (int32_t c = 0; c < n; ++c)
        if (p_stList->a_lSlots[c] == lSlot) ++lNb;
      fn_vPutWord(p + 108, lNb);
      int32_t j = 0;
      for (int32_t c = 0; c < n; ++c) {
        if (p_stList->a_lSlots[c] != lSlot) continue;
        fn_vPutWord(p + 112 + 4 * j, p_stList->stList.a_lTypes[c]);
        fn_vPutWord(p + 112 + 4 * (lNb + j), c);
        ++j;
      }
      p += 112 + 8 * lNb;
    }
    std::memcpy(p_uc, &stHeader, sizeof stHeader);
    if (lNbRace != p_stList->lNbRaceChannels) lResult = -1;
  }
  if (SEQ_fn_lCreateWithExtra(&p_stList->stList, lFrameLimit, lExtra, p_uc, lDriver, szName) < 0) return -1;
  return lResult;
}

int32_t SEQ_fn_lDeleteSequence(int32_t lDriver, const char *szName) { return SEQ_fn_lDelete(lDriver, szName); }

int32_t SEQ_fn_lOpenGameSequence(stSeqSequence *p_stSeq, int32_t lDriver, const char *szName) {
  const int32_t lResult = SEQ_fn_lOpen(p_stSeq, lDriver, szName);
  if (lResult != 0) return lResult;
  // Only replays with tag 1 get a cursor. A replay left without one still opens, but the frame
  // steps and the seek below answer -1 for it.
  if (!fn_bIsKind5(p_stSeq) || SEQ_fn_lGetTag(p_stSeq) != 1) return 0;
  stGameFrameCursor *p_st = static_cast<stGameFrameCursor *>(SEQ_fn_p_vHeapAlloc(sizeof(stGameFrameCursor)));
  if (p_st == nullptr) return 0;
  *p_st = {-1, g_a_lSeqIndexMap};
  if (SEQ_fn_lSetUser(p_stSeq, p_st) < 0) {
    SEQ_fn_vHeapFree(p_st);
    return 0;
  }
  // The sequence and its channels share one cursor, so a new frame number is seen through all of
  // them.
  for (int32_t c = 0; c < SEQ_fn_lGetChannelCount(p_stSeq); ++c) SEQ_fn_lSetInstanceUser(p_stSeq, c, p_st);
  return 0;
}

int32_t SEQ_fn_lCloseGameSequence(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr) return -1;
  // A sequence with a cursor must be closed here and not by SEQ_fn_lCloseSequence alone, since
  // this is where the cursor is freed. The channels' pointers are cleared first, so none is left
  // pointing at freed memory.
  stGameFrameCursor *p_st = fn_p_stCursor(p_stSeq);
  if (p_st != nullptr) {
    for (int32_t c = 0; c < SEQ_fn_lGetChannelCount(p_stSeq); ++c) SEQ_fn_lSetInstanceUser(p_stSeq, c, nullptr);
    SEQ_fn_lSetUser(p_stSeq, nullptr);
    SEQ_fn_vHeapFree(p_st);
  }
  return SEQ_fn_lCloseSequence(p_stSeq);
}

int32_t SEQ_fn_lRewindGameSequence(stSeqSequence *p_stSeq) {
  stGameFrameCursor *p_st = p_stSeq != nullptr ? fn_p_stCursor(p_stSeq) : nullptr;
  // Forgets the position, so the next step sets the cursor up again from the start.
  if (p_st != nullptr) p_st->lFrame = -1;
  return SEQ_fn_lRewind(p_stSeq);
}

int32_t SEQ_fn_lGetGameFrame(stSeqSequence *p_stSeq) { return SEQ_fn_lGetCurrentFrame(p_stSeq); }

int32_t SEQ_fn_lNextGameFrame(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr) return -1;
  if (!fn_bIsKind5(p_stSeq)) return SEQ_fn_lNextFrame(p_stSeq);
  stGameFrameCursor *p_st = fn_p_stCursor(p_stSeq);
  if (p_st == nullptr) return -1;
  // The target is worked out before the seek rewinds: from frame 5 it is 6, and the seek walks
  // there from the start.
  if (p_st->lFrame == -1) return SEQ_fn_lSeekGameFrame(p_stSeq, SEQ_fn_lGetCurrentFrame(p_stSeq) + 1);
  const int32_t r = SEQ_fn_lNextFrame(p_stSeq);
  if (r >= 0) {
    // Set before SEQ_fn_lSkipFrame, so that whatever reads the shared cursor during that call
    // finds the new frame number.
    p_st->lFrame = r;
    SEQ_fn_lSkipFrame(p_stSeq);
  }
  return r;
}

int32_t SEQ_fn_lPreviousGameFrame(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr) return -1;
  if (!fn_bIsKind5(p_stSeq)) return SEQ_fn_lPreviousFrame(p_stSeq);
  stGameFrameCursor *p_st = fn_p_stCursor(p_stSeq);
  if (p_st == nullptr) return -1;
  // At frame 0 the target is -1, which the seek refuses, so the result is -1 as in the plain case.
  if (p_st->lFrame == -1) return SEQ_fn_lSeekGameFrame(p_stSeq, SEQ_fn_lGetCurrentFrame(p_stSeq) - 1);
  const int32_t a = SEQ_fn_lGetCurrentFrame(p_stSeq);
  if (a <= 0) return -1;
  // The cursor moves back before the frame is passed over; if that fails, the old number is put
  // back and the sequence counts as not moved.
  p_st->lFrame = a - 1;
  if (SEQ_fn_lSkipFrame(p_stSeq) >= 0) return SEQ_fn_lPreviousFrame(p_stSeq);
  p_st->lFrame = a;
  return -1;
}

int32_t SEQ_fn_lSeekGameFrame(stSeqSequence *p_stSeq, int32_t lFrame) {
  if (p_stSeq == nullptr || lFrame < 0) return -1;
  if (!fn_bIsKind5(p_stSeq)) return SEQ_fn_lSeek(p_stSeq, lFrame);
  stGameFrameCursor *p_st = fn_p_stCursor(p_stSeq);
  if (p_st == nullptr) return -1;
  int32_t r = 0;
  // An unset cursor is first tied to a known place by rewinding and passing a frame, before the
  // loop starts to step.
  if (p_st->lFrame == -1) {
    SEQ_fn_lRewind(p_stSeq);
    r = SEQ_fn_lSkipFrame(p_stSeq);
    p_st->lFrame = SEQ_fn_lGetCurrentFrame(p_stSeq);
    if (r >= 0) r = p_st->lFrame;
  }
  // Walks one frame at a time, so the cost grows with the distance: from 10 to 7 takes three steps
  // back. A failed step ends the walk at the frame reached and gives a negative result. A seek to
  // the frame already current returns 0 when the cursor is set, so callers should test only the
  // sign.
  while (SEQ_fn_lGetCurrentFrame(p_stSeq) != lFrame) {
    r = lFrame < SEQ_fn_lGetCurrentFrame(p_stSeq) ? SEQ_fn_lPreviousGameFrame(p_stSeq) : SEQ_fn_lNextGameFrame(p_stSeq);
    if (r < 0) break;
  }
  return r;
}

// ---- the player's recording ----

int32_t SEQ_fn_lStartRecording(int32_t lGameKind, int32_t lValue, int32_t lUserSize) {
  char szFull[512];
  // 512 bytes hold both texts at their longest, 255 characters each.
  std::snprintf(szFull, sizeof szFull, "%s%s", g_szRecordingFolder, g_szRecordingName);
  // Tag 1 is what SEQ_fn_lOpenGameSequence asks for before it gives a replay its cursor.
  SEQ_fn_lBeginGameList(lGameKind, 1);
  // The clock counts from the start value on, a frame time a frame, as in the replays.
  const stClockParameter stClock = {0x4C, 0, 0};
  // The clock goes in with slot -1 as the race's channel; its type 1 is how SEQ_fn_lCreateSequence
  // finds the number to put in the header. Each car then adds two channels, so four competitors
  // make 9 in all.
  bool bOk = SEQ_fn_lAddGameChannel(-1, 1, SEQ_fn_lVariantOfChannel(1, lGameKind), &stClock) >= 0;
  for (int32_t lSlot = 0; bOk && lSlot < g_lNbCompetitors; ++lSlot) {
    bOk = SEQ_fn_lAddGameChannel(lSlot, 3, SEQ_fn_lVariantOfChannel(3, lGameKind), &lSlot) >= 0 &&
          SEQ_fn_lAddGameChannel(lSlot, 2, SEQ_fn_lVariantOfChannel(2, lGameKind), &lSlot) >= 0;
  }
  bool bEnded = false;
  if (bOk) {
    bEnded = SEQ_fn_lEndGameList(&g_stRecordingList) >= 0;
    bOk = bEnded;
  }
  SEQ_fn_lFreeGameListParameters();
  if (bOk) {
    const int32_t lDriver = *g_p_lGameDriver;
    // The order matters: the sequence must exist before it is opened, and be open before it is
    // declared and written to. The first failure skips the rest.
    bOk = SEQ_fn_lCreateSequence(&g_stRecordingList, -1, lValue, lUserSize, lDriver, szFull) >= 0 &&
          SEQ_fn_lOpenGameSequence(&g_stRecordingSequence, lDriver, szFull) == 0 &&
          SEQ_fn_lDeclareRecording(&g_stRecordingSequence, lDriver, szFull) >= 0;
    if (bOk) {
      g_p_stRecordingSources = SEQ_fn_p_stCreateTargetSet(&g_stRecordingList.stList, SEQ_C_lSelectorLive);
      bOk = g_p_stRecordingSources != nullptr &&
            SEQ_fn_lBeginWriting(&g_stRecordingSequence, g_p_stRecordingSources) >= 0 &&
            SEQ_fn_lStartDeclaredRecording() >= 0;
    }
  }
  // The list is released on success too: the sequence has its own table by now, and the sources
  // have been made from the list.
  if (bEnded) SEQ_fn_lFreeGameList(&g_stRecordingList);
  return bOk ? 0 : -1;
}

int32_t SEQ_fn_lStartRecordingPlain(int32_t lGameKind, int32_t lValue) {
  return SEQ_fn_lStartRecording(lGameKind, lValue, 0);
}

int32_t SEQ_fn_lStopRecording() {
  int32_t lResult = 0;
  stGameExtraHeader *p_stHeader = SEQ_fn_p_stGetGameHeader(&g_stRecordingSequence);
  if (p_stHeader == nullptr) {
    // The total time is read at the last frame, hence the seek. A failed seek or a header without
    // a clock channel stores 0 and reports -1.
    lResult = -1;
  } else if (SEQ_fn_lSeek(&g_stRecordingSequence, g_stRecordingSequence.lNbFrames - 1) < 0 ||
             p_stHeader->lClockChannel < 0) {
    p_stHeader->lTotalTime = 0;
    lResult = -1;
  } else {
    stSeqBinding stBinding;
    SEQ_fn_lInitBinding(&stBinding);
    const int32_t *p_l = nullptr;
    if (SEQ_fn_lGetBinding(&g_stRecordingSequence, SEQ_C_lBindWrite, p_stHeader->lClockChannel, &stBinding) >= 0)
      p_l = static_cast<const int32_t *>(SEQ_fn_p_vGetBindingTarget(&stBinding));
    // Must be written before the sequence is closed, because the header lies in its extra block.
    p_stHeader->lTotalTime = p_l != nullptr ? *p_l : 0;
  }
  if (SEQ_fn_lCloseGameSequence(&g_stRecordingSequence) < 0) lResult = -1;
  else SEQ_fn_lEndDeclaredRecording();
  // Freed after the close, since the sequence was set to write from these sources.
  SEQ_fn_lFreeTargetSet(g_p_stRecordingSources);
  g_p_stRecordingSources = nullptr;
  return lResult;
}

int32_t SEQ_fn_lRecordFrame(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr) return -1;
  const int32_t lResult = SEQ_fn_lWriteFrame(p_stSeq);
  // Moves on to the place of the next frame. The result of the step is dropped: only a failed
  // write is reported, and success is 0, not a frame number.
  SEQ_fn_lNextGameFrame(p_stSeq);
  return lResult < 0 ? lResult : 0;
}

// ---- time text ----

int32_t SEQ_fn_lFormatRaceTime(int32_t lTime, char *szText) {
  // Times are seconds in 16.16 fixed point. 4292608 is 65.5 s: 65 whole seconds, and 32768 * 100
  // >> 16 = 50 hundredths, giving 00:01"05'50. The largest value is just over nine hours, so two
  // digits are enough.
  const int64_t llSeconds = lTime >> 16;
  const int64_t llHundredths = (static_cast<int64_t>(lTime & 0xFFFF) * 100) >> 16;
  const int64_t a_ll[4] = {llSeconds / 3600, llSeconds % 3600 / 60, llSeconds % 60, llHundredths};
  const char a_cSep[4] = {':', '"', '\'', '\0'};
  char *p = szText;
  for (int32_t i = 0; i < 4; ++i) {
    const int64_t v = a_ll[i] < 0 ? -a_ll[i] : a_ll[i];
    p[0] = static_cast<char>('0' + v / 10 % 10);
    p[1] = static_cast<char>('0' + v % 10);
    // The last separator is the closing zero, so szText needs 12 bytes.
    p[2] = a_cSep[i];
    p += 3;
  }
  return 0;
}

int32_t SEQ_fn_lGetTimeText(int32_t lForce, stSeqSequence *p_stSeq, int32_t lWhich, char *szText, int32_t lLength) {
  // The last value shown for each lWhich, kept across calls and shared by all sequences. A caller
  // that switches to another sequence or another buffer should pass lForce 1, or an equal time
  // leaves its text unwritten.
  static int32_t s_a_lLast[2] = {INT32_MIN, INT32_MIN};
  const stGameExtraHeader *p_st = SEQ_fn_p_stGetGameHeader(p_stSeq);
  int32_t lValue = 0;
  bool bOk = p_st != nullptr;
  // lWhich 1 is the running clock, read from the clock channel's keyframe and refused for kinds up
  // to 2; lWhich 2 is the total that SEQ_fn_lStopRecording stored.
  if (bOk && lWhich == 1) {
    const int32_t c = p_st->lClockChannel;
    bOk = p_st->lGameKind > 2 && c >= 0 && c < SEQ_fn_lGetChannelCount(p_stSeq);
    const uint8_t *p_uc = bOk ? SEQ_fn_p_ucGetChannelKeyframe(p_stSeq, c) : nullptr;
    bOk = p_uc != nullptr;
    if (bOk) std::memcpy(&lValue, p_uc, 4);
  } else if (bOk && lWhich == 2) {
    lValue = p_st->lTotalTime;
  } else {
    bOk = false;
  }
  if (!bOk) {
    if (szText != nullptr && lLength > 0) szText[0] = '\0';
    return -1;
  }
  int32_t &lLast = s_a_lLast[lWhich - 1];
  // 0 means unchanged, with szText untouched; 1 means a new text and -1 no time to show, with the
  // text emptied.
  if (lValue == lLast && lForce != 1) return 0;
  char szTime[12];
  SEQ_fn_lFormatRaceTime(lValue, szTime);
  if (szText != nullptr && lLength > 0) {
    std::strncpy(szText, szTime, static_cast<size_t>(lLength));
    // Ends the text at the buffer's last byte or at 11 characters, whichever comes first: a length
    // of 6 leaves just hours and minutes, as in 00:01.
    szText[lLength - 1 < 11 ? lLength - 1 : 11] = '\0';
  }
  lLast = lValue;
  return 1;
}
