// Sequence recorder core: registries, the sequence object and the ring of open
// sequences, the operations on a sequence and the channel-type calls (see seq_recorder.h).
#include <cstring>

#include "core/settings.h"
#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_heap.h"
#include "replay/recorder/seq_memory.h"
#include "replay/recorder/seq_recorder.h"

namespace {

// Routes calls on recorded sequences to two tables, storage drivers and channel types, whose
// indexes serve as driver and type numbers. Opening a sequence lets its driver fill the object,
// links it into a ring that hands out ids, and builds one instance per channel; closing undoes
// this in turn. Navigation goes to the driver, which moves the channels' keyframe pointers, and
// the instances then copy them so that the types encode or decode the right bytes. Target sets
// kept on the sequence say where each channel's values come from or go. The tables and the ring
// are shared, unlocked state, so initialisation must come first.
const SEQ_tdpfnRegister s_a_p_fnNoTypes[] = {nullptr};

int32_t s_lNbDrivers = 0;
stSeqStorageDriver *s_a_p_stDrivers[SEQ_C_lNbMaxDrivers];
int32_t s_lNbTypes = 0;
stSeqChannelType *s_a_p_stTypes[SEQ_C_lNbMaxTypes];
// The sequence linked last, or the predecessor of the one unlinked last; null when the ring is
// empty. The search for a free id starts here.
stSeqSequence *s_p_stRingHead = nullptr;

bool fn_bDriverOk(int32_t lDriver) { return lDriver >= 0 && lDriver < s_lNbDrivers; }
bool fn_bTypeOk(int32_t lType) { return lType >= 0 && lType < s_lNbTypes; }
// A cleared sequence has lNbChannels at -1, so this refuses every channel number until a driver
// has filled the object in.
bool fn_bChannelOk(const stSeqSequence *p_stSeq, int32_t lChannel) {
  return p_stSeq != nullptr && lChannel >= 0 && lChannel < p_stSeq->lNbChannels;
}

// Every instance follows its channel's current keyframe.
void fn_vCopyKeyframePointers(stSeqSequence *p_stSeq) {
  for (int32_t c = 0; c < p_stSeq->lNbChannels; ++c)
    p_stSeq->a_stInstances[c].p_ucKeyframe = p_stSeq->a_stChannels[c].p_ucKeyframe;
}

// The driver of an open sequence, or the error code.
int32_t fn_lDriverOf(const stSeqSequence *p_stSeq, stSeqStorageDriver **pp_stDriver) {
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  if (!fn_bDriverOk(p_stSeq->lDriver)) return SEQ_C_lErrNoSuchDriver;
  *pp_stDriver = s_a_p_stDrivers[p_stSeq->lDriver];
  return 0;
}

// Navigation: the driver's call, then the instances follow the channels whatever it said.
template <typename tdFn> int32_t fn_lNavigate(stSeqSequence *p_stSeq, tdFn fnCall) {
  stSeqStorageDriver *p_stDriver = nullptr;
  const int32_t lCheck = fn_lDriverOf(p_stSeq, &p_stDriver);
  if (lCheck != 0) return lCheck;
  // Checked before the driver is called, so a sequence without its arrays is refused with its
  // position unchanged.
  if (p_stSeq->a_stChannels == nullptr || p_stSeq->a_stInstances == nullptr) return SEQ_C_lErrNotOpen;
  const int32_t lResult = fnCall(p_stDriver);
  fn_vCopyKeyframePointers(p_stSeq);
  return lResult;
}

// Builds a throwaway instance for the size calls, which work without an open sequence. Its lType
// stays -1, so a type's size function cannot learn its own number from it.
stSeqChannelInstance fn_stSizeInstance(int32_t lVariant, void *p_vParameter, uint8_t *p_ucKeyframe) {
  stSeqChannelInstance st;
  SEQ_fn_lInitInstance(&st);
  st.lType = -1;
  st.lVariant = SEQ_fn_lTypeVariant(lVariant);
  st.p_ucKeyframe = p_ucKeyframe;
  st.p_vParameter = p_vParameter;
  return st;
}

// The binding of channel c in a set, false when the set cannot give one.
bool fn_bSetBinding(const stSeqTargetSet *p_stSet, int32_t lChannel, stSeqBinding *p_stBinding) {
  if (p_stSet == nullptr || p_stSet->a_p_vParameters == nullptr || p_stSet->a_p_vTargets == nullptr ||
      p_stSet->a_lTypes == nullptr || lChannel < 0 || lChannel >= p_stSet->lNbChannels)
    return false;
  p_stBinding->lSelector = p_stSet->lSelector;
  p_stBinding->p_vParameter = p_stSet->a_p_vParameters[lChannel];
  p_stBinding->p_vTarget = p_stSet->a_p_vTargets[lChannel];
  return true;
}

void fn_vUnlink(stSeqSequence *p_stSeq) {
  // Null links mean the sequence is not in the ring, as after a failed search for an id in
  // fn_vLink; its neighbours must not be touched then.
  if (p_stSeq->p_stNext == nullptr || p_stSeq->p_stPrev == nullptr) return;
  if (p_stSeq->p_stNext == p_stSeq) {
    if (s_p_stRingHead == p_stSeq) s_p_stRingHead = nullptr;
  } else {
    p_stSeq->p_stPrev->p_stNext = p_stSeq->p_stNext;
    p_stSeq->p_stNext->p_stPrev = p_stSeq->p_stPrev;
    // The head steps back to the predecessor, so the id just freed is the first one tried next.
    // With ids 0, 1 and 2, removing 1 makes 0 the head; the next fn_vLink tries 1, sees that the
    // neighbour is 2, and gives out 1 again.
    s_p_stRingHead = p_stSeq->p_stPrev;
  }
  p_stSeq->p_stNext = p_stSeq->p_stPrev = nullptr;
  p_stSeq->lId = -1;
}

// Keeps the ring in ascending id order, with one wrap from the highest to the lowest. That order
// lets a single comparison with the next neighbour tell whether an id is free, so inserting
// anywhere else would allow duplicates.
void fn_vLink(stSeqSequence *p_stSeq) {
  if (s_p_stRingHead == nullptr) {
    p_stSeq->lId = 0;
    p_stSeq->p_stNext = p_stSeq->p_stPrev = p_stSeq;
    s_p_stRingHead = p_stSeq;
    return;
  }
  stSeqSequence *p_stAt = s_p_stRingHead;
  // Ids stay within 0 to INT32_MAX: the step after the largest goes back to 0 instead of
  // overflowing the signed integer.
  int32_t lCandidate = p_stAt->lId == INT32_MAX ? 0 : p_stAt->lId + 1;
  // Walks over a run of consecutive ids until a gap appears. With ids 0, 1 and 2 and the head at
  // 0, candidates 1 and 2 are taken; at 2 the candidate is 3 and the next neighbour is 0, so 3 is
  // free. The second test ends the walk after one full turn.
  while (p_stAt->p_stNext->lId == lCandidate && p_stAt->p_stNext != s_p_stRingHead) {
    p_stAt = p_stAt->p_stNext;
    lCandidate = lCandidate == INT32_MAX ? 0 : lCandidate + 1;
  }
  if (p_stAt->p_stNext->lId == lCandidate) {
    // The links stay null here, so the sequence is left out of the ring and fn_vUnlink later
    // passes over it.
    p_stSeq->lId = -1; // every id is taken
    return;
  }
  p_stSeq->lId = lCandidate;
  p_stSeq->p_stPrev = p_stAt;
  p_stSeq->p_stNext = p_stAt->p_stNext;
  // The old successor has to be reached through p_stAt->p_stNext before the next line overwrites
  // that link.
  p_stAt->p_stNext->p_stPrev = p_stSeq;
  p_stAt->p_stNext = p_stSeq;
  s_p_stRingHead = p_stSeq;
}

} // namespace

// Ends with a null entry, which is what stops the loop in SEQ_fn_lInit. The order matters, because
// driver numbers are given out in order of registration.
const SEQ_tdpfnRegister SEQ_g_a_p_fnDriverInits[] = {SEQ_fn_lRegisterFileDriver, SEQ_fn_lRegisterMemoryDriver, nullptr};
// Points at an empty list until the program supplies its own null-terminated one. It has to be set
// before SEQ_fn_lInit, since the list is walked only while the channel layer is being initialised.
const SEQ_tdpfnRegister *SEQ_g_p_a_p_fnTypeInits = s_a_p_fnNoTypes;
char g_szSeqFolder[SEQ_C_ulNameSize];

// ---- set-up ----

int32_t SEQ_fn_lInit() {
  char a_cFolder[C_ulSettingPathSize];
  fn_vBuildDataPaths("", a_cFolder, nullptr, eDataKindScope);
  // Mend: a folder path longer than the recorder's buffer is dropped rather than cut.
  if (std::strlen(a_cFolder) >= sizeof g_szSeqFolder) a_cFolder[0] = '\0';
  // The extra byte copies the terminator. The check above uses >= so that there is room for it: a
  // path exactly as long as the buffer is already too long.
  std::memcpy(g_szSeqFolder, a_cFolder, std::strlen(a_cFolder) + 1);
  SEQ_fn_lSetIndexMap(0, 0, nullptr);
  // The counts and the ring restart from nothing, so numbers obtained before a repeated call no
  // longer apply, and sequences still open are forgotten without being closed.
  s_lNbDrivers = 0;
  s_p_stRingHead = nullptr;
  const int32_t lResult = SEQ_fn_lInitChannelLayer() < 0 ? -1 : 0;
  // The results of the registrations are not looked at. A driver that fails to register leaves no
  // gap, so the ones after it get lower numbers; SEQ_fn_lGetDriverCount tells how many are
  // present.
  for (const SEQ_tdpfnRegister *p_fn = SEQ_g_a_p_fnDriverInits; *p_fn != nullptr; ++p_fn) (*p_fn)();
  return lResult;
}

// The type count is reset before the list is walked, so a second call numbers the types from 0
// again. A null list pointer is accepted and registers nothing.
int32_t SEQ_fn_lInitChannelLayer() {
  s_lNbTypes = 0;
  if (SEQ_g_p_a_p_fnTypeInits != nullptr)
    for (const SEQ_tdpfnRegister *p_fn = SEQ_g_p_a_p_fnTypeInits; *p_fn != nullptr; ++p_fn) (*p_fn)();
  SEQ_fn_vInitCellPool();
  SEQ_fn_lBeginChannelList(-1, 0, 0);
  return 0;
}

int32_t SEQ_fn_lCloseLayer() {
  // Types are closed in the order they were registered. The table and its count stay as they are,
  // so the type numbers still resolve afterwards.
  for (int32_t t = 0; t < s_lNbTypes; ++t) s_a_p_stTypes[t]->p_fn_lClose();
  return 0;
}

// Closes the channel types only; open sequences have to be closed beforehand through
// SEQ_fn_lCloseSequence, which still calls into those types.
int32_t SEQ_fn_lClose() { return SEQ_fn_lCloseLayer(); }

int32_t SEQ_fn_lRegisterStorageDriver(stSeqStorageDriver *p_stDriver) {
  if (s_lNbDrivers >= SEQ_C_lNbMaxDrivers) return SEQ_C_lErrMemory;
  if (p_stDriver == nullptr) return SEQ_C_lErrArgument;
  // The driver's own set-up runs before it enters the table, so a driver that fails takes no slot
  // and no number.
  if (p_stDriver->p_fn_lInit(p_stDriver) < 0) return SEQ_C_lErrDriverInit;
  s_a_p_stDrivers[s_lNbDrivers] = p_stDriver;
  // Returns the slot just filled and then raises the count: the first driver gets 0 and the second
  // 1. The table keeps the pointer itself, so the driver object must outlive its use here.
  return s_lNbDrivers++;
}

// Works like the driver registration, but every failure gives -1, so a full table, a null type and
// a failed set-up look the same to the caller.
int32_t SEQ_fn_lRegisterChannelType(stSeqChannelType *p_stType) {
  if (s_lNbTypes >= SEQ_C_lNbMaxTypes || p_stType == nullptr) return -1;
  if (p_stType->p_fn_lInit(p_stType) < 0) return -1;
  s_a_p_stTypes[s_lNbTypes] = p_stType;
  return s_lNbTypes++;
}

int32_t SEQ_fn_lGetDriverCount() { return s_lNbDrivers; }
stSeqStorageDriver *SEQ_fn_p_stGetDriver(int32_t lDriver) {
  return fn_bDriverOk(lDriver) ? s_a_p_stDrivers[lDriver] : nullptr;
}
int32_t SEQ_fn_lGetTypeCount() { return s_lNbTypes; }
stSeqChannelType *SEQ_fn_p_stGetType(int32_t lType) { return fn_bTypeOk(lType) ? s_a_p_stTypes[lType] : nullptr; }

// ---- records ----

int32_t SEQ_fn_lInitInstance(stSeqChannelInstance *p_stInstance) {
  if (p_stInstance == nullptr) return -1;
  *p_stInstance = {-1, -4, nullptr, nullptr, 0, nullptr};
  return 0;
}

int32_t SEQ_fn_lInitBinding(stSeqBinding *p_stBinding) {
  if (p_stBinding == nullptr) return -1;
  *p_stBinding = {SEQ_C_lSelectorNone, nullptr, nullptr};
  return 0;
}

// Resets the fields without freeing anything they point to, so owned memory has to be released
// first. The counts and numbers become -1 rather than 0, because 0 is a valid driver, frame or id.
int32_t SEQ_fn_lClearSequence(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr) return -1;
  // The mark and the access mode are saved across the wipe: the caller may set the access mode
  // before opening, and the driver must still find it there.
  const uint32_t ulMagic = p_stSeq->ulMagic;
  const int32_t lAccess = p_stSeq->lAccessMode;
  *p_stSeq = {};
  p_stSeq->ulMagic = ulMagic;
  p_stSeq->lAccessMode = lAccess;
  p_stSeq->lId = p_stSeq->lKind = p_stSeq->lNbChannels = p_stSeq->lNbFrames = -1;
  p_stSeq->lFrameLimit = p_stSeq->lCurrentFrame = p_stSeq->lTag = p_stSeq->lDriver = -1;
  return 0;
}

int32_t SEQ_fn_lReleaseSequenceName(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr) return -1;
  // The name has to go before the clearing, which would wipe the only pointer to it.
  SEQ_fn_vHeapRelease(p_stSeq->szName);
  return SEQ_fn_lClearSequence(p_stSeq);
}

// The caller owns the copy, which comes from the recorder's heap. A long name is cut rather than
// refused, so two names that differ only beyond SEQ_C_ulNameSize - 1 characters end up with equal
// copies.
char *SEQ_fn_szCopyName(const char *szName) {
  if (szName == nullptr) return nullptr;
  size_t ulLength = std::strlen(szName);
  if (ulLength >= SEQ_C_ulNameSize) ulLength = SEQ_C_ulNameSize - 1;
  char *szCopy = static_cast<char *>(SEQ_fn_p_vHeapAlloc(ulLength + 1));
  if (szCopy == nullptr) return nullptr;
  std::memcpy(szCopy, szName, ulLength);
  szCopy[ulLength] = '\0';
  return szCopy;
}

// ---- by storage driver ----

int32_t SEQ_fn_lCreate(const stSeqChannelList *p_stList, int32_t lFrameLimit, int32_t lExtraSize, int32_t lDriver,
                       const char *szName) {
  return SEQ_fn_lCreateWithExtra(p_stList, lFrameLimit, lExtraSize, nullptr, lDriver, szName);
}

int32_t SEQ_fn_lCreateWithExtra(const stSeqChannelList *p_stList, int32_t lFrameLimit, int32_t lExtraSize,
                                const void *p_vExtra, int32_t lDriver, const char *szName) {
  if (!fn_bDriverOk(lDriver)) return SEQ_C_lErrNoSuchDriver;
  if (szName == nullptr) return SEQ_C_lErrArgument;
  return s_a_p_stDrivers[lDriver]->p_fn_lCreate(p_stList, lFrameLimit, lExtraSize, p_vExtra, szName);
}

int32_t SEQ_fn_lDelete(int32_t lDriver, const char *szName) {
  if (!fn_bDriverOk(lDriver)) return SEQ_C_lErrNoSuchDriver;
  if (szName == nullptr) return SEQ_C_lErrArgument;
  return s_a_p_stDrivers[lDriver]->p_fn_lDelete(szName);
}

// A bad driver number or a null name gives a nonzero error code, so a nonzero result must not be
// read as "it exists" without looking at its value.
int32_t SEQ_fn_lExists(int32_t lDriver, const char *szName) {
  if (!fn_bDriverOk(lDriver)) return SEQ_C_lErrNoSuchDriver;
  if (szName == nullptr) return SEQ_C_lErrArgument;
  return s_a_p_stDrivers[lDriver]->p_fn_lExists(szName);
}

int32_t SEQ_fn_lRename(int32_t lDriver, const char *szOld, const char *szNew) {
  if (!fn_bDriverOk(lDriver)) return SEQ_C_lErrNoSuchDriver;
  if (szOld == nullptr || szNew == nullptr) return SEQ_C_lErrArgument;
  return s_a_p_stDrivers[lDriver]->p_fn_lRename(szOld, szNew);
}

// Builds the instance array from the channels the driver filled in. The new array replaces
// a_stInstances without freeing an earlier one, so call it only when there is none.
int32_t SEQ_fn_lOpenInstances(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr || p_stSeq->lNbChannels <= 0 || p_stSeq->a_stChannels == nullptr) return -1;
  stSeqChannelInstance *a_st = static_cast<stSeqChannelInstance *>(
      SEQ_fn_p_vHeapAlloc(sizeof(stSeqChannelInstance) * static_cast<size_t>(p_stSeq->lNbChannels)));
  if (a_st == nullptr) return -1;
  int32_t lResult = 0;
  for (int32_t c = 0; c < p_stSeq->lNbChannels; ++c) {
    const stSeqChannel &stChannel = p_stSeq->a_stChannels[c];
    SEQ_fn_lInitInstance(&a_st[c]);
    a_st[c].lType = stChannel.lType;
    a_st[c].lVariant = SEQ_fn_lTypeVariant(stChannel.lVariant);
    a_st[c].p_ucKeyframe = stChannel.p_ucKeyframe;
    a_st[c].p_vParameter = stChannel.p_vParameter;
    // The number is tested first because it indexes the type table. A failure is noted but the
    // loop goes on, so the array is always completely initialised and closing can walk all of it.
    if (!fn_bTypeOk(stChannel.lType) || s_a_p_stTypes[stChannel.lType]->p_fn_lOpenInstance(&a_st[c]) < 0) lResult = -1;
  }
  p_stSeq->a_stInstances = a_st;
  return lResult;
}

int32_t SEQ_fn_lOpen(stSeqSequence *p_stSeq, int32_t lDriver, const char *szName) {
  if (!fn_bDriverOk(lDriver)) return SEQ_C_lErrNoSuchDriver;
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  // Wipes the object before the driver sees it, which also nulls the ring links. An object that is
  // still open must be closed first, or its arrays and its place in the ring are lost.
  SEQ_fn_lClearSequence(p_stSeq);
  const int32_t lResult = s_a_p_stDrivers[lDriver]->p_fn_lOpen(p_stSeq, szName);
  if (lResult < 0) {
    // Clearing kept the old mark, so it is removed here; otherwise SEQ_fn_lCloseSequence would
    // accept an object that never opened.
    p_stSeq->ulMagic = 0;
    return lResult;
  }
  fn_vLink(p_stSeq);
  // The result returned to the caller is the driver's, not this one. That is why later operations
  // test a_stInstances and the instance's type number for themselves.
  SEQ_fn_lOpenInstances(p_stSeq);
  p_stSeq->ulMagic = SEQ_C_ulOpenMagic;
  return lResult;
}

int32_t SEQ_fn_lCloseSequence(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  // The mark is set at the end of opening and removed at the end of closing, so a second close
  // stops here with -1 and frees nothing twice.
  if (p_stSeq->ulMagic != SEQ_C_ulOpenMagic) return -1;
  if (p_stSeq->a_stInstances != nullptr) {
    for (int32_t c = 0; c < p_stSeq->lNbChannels; ++c) {
      const int32_t lType = p_stSeq->a_stInstances[c].lType;
      // Called also for an instance whose opening failed, so a type's close function has to accept
      // one.
      if (fn_bTypeOk(lType)) s_a_p_stTypes[lType]->p_fn_lCloseInstance(&p_stSeq->a_stInstances[c]);
    }
    SEQ_fn_vHeapFree(p_stSeq->a_stInstances);
    p_stSeq->a_stInstances = nullptr;
  }
  fn_vUnlink(p_stSeq);
  int32_t lResult = SEQ_C_lErrNoSuchDriver;
  // The driver comes last, after the instances and the ring links are gone: the instances hold
  // keyframe pointers copied from the channels, and the loop above needs lNbChannels.
  if (fn_bDriverOk(p_stSeq->lDriver)) lResult = s_a_p_stDrivers[p_stSeq->lDriver]->p_fn_lClose(p_stSeq);
  p_stSeq->ulMagic = 0;
  return lResult;
}

stSeqSequence *SEQ_fn_p_stGetRingHead() { return s_p_stRingHead; }

// ---- on an open sequence ----

int32_t SEQ_fn_lBindChannels(stSeqSequence *p_stSeq, stSeqTargetSet *p_stSet, int32_t lMode) {
  if (p_stSeq == nullptr || p_stSeq->a_stChannels == nullptr || p_stSeq->a_stInstances == nullptr) return -1;
  if (p_stSet == nullptr) return 0;
  int32_t lResult = 0;
  for (int32_t c = 0; c < p_stSeq->lNbChannels; ++c) {
    stSeqBinding stBinding;
    // Mend: a set with fewer channels than the sequence fails for the missing ones instead of reading past it.
    if (!fn_bSetBinding(p_stSet, c, &stBinding) || !fn_bTypeOk(p_stSet->a_lTypes[c])) {
      lResult = -1;
      continue;
    }
    // The type is chosen by the set's own a_lTypes, whereas encoding and decoding go by the type
    // stored in the instance.
    if (s_a_p_stTypes[p_stSet->a_lTypes[c]]->p_fn_lBind(&p_stSeq->a_stInstances[c], lMode, &stBinding) != 0)
      lResult = -1;
  }
  return lResult;
}

int32_t SEQ_fn_lEnterWriteMode(stSeqSequence *p_stSeq) {
  stSeqStorageDriver *p_stDriver = nullptr;
  const int32_t lCheck = fn_lDriverOf(p_stSeq, &p_stDriver);
  if (lCheck != 0) return lCheck;
  const int32_t lResult = p_stDriver->p_fn_lBeginWrite(p_stSeq);
  // Anything other than 0 from the driver, positive values included, ends the call before a
  // channel is bound.
  if (lResult != 0) return lResult;
  return SEQ_fn_lBindChannels(p_stSeq, p_stSeq->p_stWriteSources, SEQ_C_lBindWrite);
}

int32_t SEQ_fn_lEnterReadMode(stSeqSequence *p_stSeq) {
  stSeqStorageDriver *p_stDriver = nullptr;
  const int32_t lCheck = fn_lDriverOf(p_stSeq, &p_stDriver);
  if (lCheck != 0) return lCheck;
  const int32_t lResult = p_stDriver->p_fn_lBeginRead(p_stSeq);
  if (lResult != 0) return lResult;
  return SEQ_fn_lBindChannels(p_stSeq, p_stSeq->p_stReadTargets, SEQ_C_lBindRead);
}

int32_t SEQ_fn_lEnterReadWriteMode(stSeqSequence *p_stSeq) {
  stSeqStorageDriver *p_stDriver = nullptr;
  const int32_t lCheck = fn_lDriverOf(p_stSeq, &p_stDriver);
  if (lCheck != 0) return lCheck;
  const int32_t lResult = p_stDriver->p_fn_lBeginReadWrite(p_stSeq);
  if (lResult != 0) return lResult;
  // When one set serves both directions, each channel is bound once in the combined mode. Two null
  // pointers also compare equal and give 0, as there is nothing to bind.
  if (p_stSeq->p_stReadTargets == p_stSeq->p_stWriteSources)
    return SEQ_fn_lBindChannels(p_stSeq, p_stSeq->p_stReadTargets, SEQ_C_lBindBoth);
  const int32_t lRead = SEQ_fn_lBindChannels(p_stSeq, p_stSeq->p_stReadTargets, SEQ_C_lBindRead);
  const int32_t lWrite = SEQ_fn_lBindChannels(p_stSeq, p_stSeq->p_stWriteSources, SEQ_C_lBindWrite);
  // Both bindings have run by now, so a failure on the read side does not keep the write side from
  // being bound.
  return (lRead != 0 || lWrite != 0) ? -1 : 0;
}

int32_t SEQ_fn_lBeginWriting(stSeqSequence *p_stSeq, stSeqTargetSet *p_stWriteSources) {
  if (SEQ_fn_lEnterWriteMode(p_stSeq) != 0) return SEQ_C_lErrArgument;
  p_stSeq->p_stWriteSources = p_stWriteSources;
  return 0;
}

int32_t SEQ_fn_lBeginReading(stSeqSequence *p_stSeq, stSeqTargetSet *p_stReadTargets) {
  if (SEQ_fn_lEnterReadMode(p_stSeq) != 0) return SEQ_C_lErrArgument;
  p_stSeq->p_stReadTargets = p_stReadTargets;
  return 0;
}

int32_t SEQ_fn_lBeginReadWrite(stSeqSequence *p_stSeq, stSeqTargetSet *p_stRead, stSeqTargetSet *p_stWrite) {
  if (SEQ_fn_lEnterReadWriteMode(p_stSeq) != 0) return SEQ_C_lErrArgument;
  p_stSeq->p_stReadTargets = p_stRead;
  p_stSeq->p_stWriteSources = p_stWrite;
  return 0;
}

// Stores the pointer and binds nothing; SEQ_fn_lBindChannels does that, directly or through the
// SEQ_fn_lEnter calls. The set is not copied, so it must live as long as the sequence uses it.
int32_t SEQ_fn_lSetWriteSources(stSeqSequence *p_stSeq, stSeqTargetSet *p_stSet) {
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  p_stSeq->p_stWriteSources = p_stSet;
  return 0;
}

int32_t SEQ_fn_lSetReadTargets(stSeqSequence *p_stSeq, stSeqTargetSet *p_stSet) {
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  p_stSeq->p_stReadTargets = p_stSet;
  return 0;
}

int32_t SEQ_fn_lSetTargets(stSeqSequence *p_stSeq, stSeqTargetSet *p_stRead, stSeqTargetSet *p_stWrite) {
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  p_stSeq->p_stReadTargets = p_stRead;
  p_stSeq->p_stWriteSources = p_stWrite;
  return 0;
}

int32_t SEQ_fn_lRewind(stSeqSequence *p_stSeq) {
  // The lambda captures by reference, which is fine because fn_lNavigate calls it before returning
  // and does not keep it.
  return fn_lNavigate(p_stSeq, [&](stSeqStorageDriver *p_st) { return p_st->p_fn_lRewind(p_stSeq); });
}

int32_t SEQ_fn_lSeek(stSeqSequence *p_stSeq, int32_t lFrame) {
  return fn_lNavigate(p_stSeq, [&](stSeqStorageDriver *p_st) { return p_st->p_fn_lSeek(p_stSeq, lFrame); });
}

int32_t SEQ_fn_lNextFrame(stSeqSequence *p_stSeq) {
  return fn_lNavigate(p_stSeq, [&](stSeqStorageDriver *p_st) { return p_st->p_fn_lNext(p_stSeq); });
}

int32_t SEQ_fn_lPreviousFrame(stSeqSequence *p_stSeq) {
  return fn_lNavigate(p_stSeq, [&](stSeqStorageDriver *p_st) { return p_st->p_fn_lPrevious(p_stSeq); });
}

int32_t SEQ_fn_lGetCurrentFrame(stSeqSequence *p_stSeq) {
  stSeqStorageDriver *p_stDriver = nullptr;
  const int32_t lCheck = fn_lDriverOf(p_stSeq, &p_stDriver);
  return lCheck != 0 ? lCheck : p_stDriver->p_fn_lGetFrame(p_stSeq);
}

int32_t SEQ_fn_lCanReadChannel(stSeqSequence *p_stSeq, int32_t lChannel) {
  stSeqStorageDriver *p_stDriver = nullptr;
  const int32_t lCheck = fn_lDriverOf(p_stSeq, &p_stDriver);
  return lCheck != 0 ? lCheck : p_stDriver->p_fn_lReadChannel(p_stSeq, lChannel);
}

int32_t SEQ_fn_lMarkChannel(stSeqSequence *p_stSeq, int32_t lChannel) {
  stSeqStorageDriver *p_stDriver = nullptr;
  const int32_t lCheck = fn_lDriverOf(p_stSeq, &p_stDriver);
  return lCheck != 0 ? lCheck : p_stDriver->p_fn_lMarkChannel(p_stSeq, lChannel);
}

// Decodes from wherever the instance's keyframe pointer stands and does not ask the driver first;
// SEQ_fn_lReadChannel adds that question. Any nonzero result from the type becomes -1.
int32_t SEQ_fn_lDecodeChannel(stSeqSequence *p_stSeq, int32_t lChannel) {
  stSeqBinding stBinding;
  if (!fn_bChannelOk(p_stSeq, lChannel) || p_stSeq->a_stInstances == nullptr ||
      !fn_bSetBinding(p_stSeq->p_stReadTargets, lChannel, &stBinding))
    return -1;
  stSeqChannelInstance *p_stInstance = &p_stSeq->a_stInstances[lChannel];
  if (!fn_bTypeOk(p_stInstance->lType)) return -1;
  return s_a_p_stTypes[p_stInstance->lType]->p_fn_lDecode(p_stInstance, &stBinding) == 0 ? 0 : -1;
}

int32_t SEQ_fn_lReadChannel(stSeqSequence *p_stSeq, int32_t lChannel) {
  const int32_t lResult = SEQ_fn_lCanReadChannel(p_stSeq, lChannel);
  // Only a negative answer stops the read; 0 and positive values both go on to decoding.
  if (lResult < 0) return lResult;
  return SEQ_fn_lDecodeChannel(p_stSeq, lChannel);
}

int32_t SEQ_fn_lSkipChannel(stSeqSequence *p_stSeq, int32_t lChannel) {
  const int32_t lResult = SEQ_fn_lCanReadChannel(p_stSeq, lChannel);
  if (lResult < 0) return lResult;
  stSeqBinding stBinding;
  if (!fn_bChannelOk(p_stSeq, lChannel) || p_stSeq->a_stInstances == nullptr ||
      !fn_bSetBinding(p_stSeq->p_stReadTargets, lChannel, &stBinding))
    return -1;
  stSeqChannelInstance *p_stInstance = &p_stSeq->a_stInstances[lChannel];
  if (!fn_bTypeOk(p_stInstance->lType)) return -1;
  // The binding just fetched served only as a check and is replaced by one with no target. The
  // type's decode function still runs, which gives a type that stores changes the chance to follow
  // the keyframe it passes over.
  stBinding = {SEQ_C_lSelectorSkip, nullptr, nullptr};
  return s_a_p_stTypes[p_stInstance->lType]->p_fn_lDecode(p_stInstance, &stBinding) == 0 ? 0 : -1;
}

int32_t SEQ_fn_lEncodeChannel(stSeqSequence *p_stSeq, int32_t lChannel) {
  stSeqBinding stBinding;
  if (!fn_bChannelOk(p_stSeq, lChannel) || p_stSeq->a_stInstances == nullptr ||
      !fn_bSetBinding(p_stSeq->p_stWriteSources, lChannel, &stBinding))
    return -1;
  stSeqChannelInstance *p_stInstance = &p_stSeq->a_stInstances[lChannel];
  if (!fn_bTypeOk(p_stInstance->lType)) return -1;
  return s_a_p_stTypes[p_stInstance->lType]->p_fn_lEncode(p_stInstance, &stBinding) == 0 ? 0 : -1;
}

int32_t SEQ_fn_lWriteChannel(stSeqSequence *p_stSeq, int32_t lChannel) {
  // The channel is marked with the driver only after its keyframe has been encoded, so a failed
  // encoding is never marked.
  if (SEQ_fn_lEncodeChannel(p_stSeq, lChannel) != 0) return -1;
  return SEQ_fn_lMarkChannel(p_stSeq, lChannel) == 0 ? 0 : -1;
}

int32_t SEQ_fn_lReadFrame(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr || p_stSeq->a_stInstances == nullptr) return -1;
  // The result of each channel is dropped, so one bad channel does not hold up the rest and 0 does
  // not mean that all were read. Call SEQ_fn_lReadChannel per channel when that matters; writing
  // and skipping a frame work the same way.
  for (int32_t c = 0; c < p_stSeq->lNbChannels; ++c) SEQ_fn_lReadChannel(p_stSeq, c);
  return 0;
}

int32_t SEQ_fn_lWriteFrame(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr || p_stSeq->a_stInstances == nullptr) return -1;
  for (int32_t c = 0; c < p_stSeq->lNbChannels; ++c) SEQ_fn_lWriteChannel(p_stSeq, c);
  return 0;
}

int32_t SEQ_fn_lSkipFrame(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr || p_stSeq->a_stInstances == nullptr) return -1;
  for (int32_t c = 0; c < p_stSeq->lNbChannels; ++c) SEQ_fn_lSkipChannel(p_stSeq, c);
  return 0;
}

int32_t SEQ_fn_lCut(stSeqSequence *p_stSeq, int32_t lFrame) {
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  if (lFrame > p_stSeq->lNbFrames) return SEQ_C_lErrFrameRange;
  // With 20 frames, the current one 15 and lFrame 10, lKept is 9: the sequence seeks to 9 and
  // lNbFrames becomes 9. With the current frame at 3, the next line lowers lKept to 3. An lFrame
  // of 0 or 1 gives 0.
  int32_t lKept = lFrame - 1 < 0 ? 0 : lFrame - 1;
  if (lKept > p_stSeq->lCurrentFrame) lKept = p_stSeq->lCurrentFrame;
  SEQ_fn_lSeek(p_stSeq, lKept);
  p_stSeq->lNbFrames = lKept;
  return lKept;
}

// ---- accessors ----

int32_t SEQ_fn_lGetChannelCount(const stSeqSequence *p_stSeq) { return p_stSeq == nullptr ? -1 : p_stSeq->lNbChannels; }

int32_t SEQ_fn_lGetChannelType(const stSeqSequence *p_stSeq, int32_t lChannel) {
  return fn_bChannelOk(p_stSeq, lChannel) && p_stSeq->a_stChannels != nullptr ? p_stSeq->a_stChannels[lChannel].lType
                                                                              : -1;
}

int32_t SEQ_fn_lGetChannelVariant(const stSeqSequence *p_stSeq, int32_t lChannel) {
  return fn_bChannelOk(p_stSeq, lChannel) && p_stSeq->a_stChannels != nullptr ? p_stSeq->a_stChannels[lChannel].lVariant
                                                                              : -1;
}

void *SEQ_fn_p_vGetChannelParameter(const stSeqSequence *p_stSeq, int32_t lChannel) {
  return fn_bChannelOk(p_stSeq, lChannel) && p_stSeq->a_stChannels != nullptr
             ? p_stSeq->a_stChannels[lChannel].p_vParameter
             : nullptr;
}

uint8_t *SEQ_fn_p_ucGetChannelKeyframe(const stSeqSequence *p_stSeq, int32_t lChannel) {
  return fn_bChannelOk(p_stSeq, lChannel) && p_stSeq->a_stChannels != nullptr
             ? p_stSeq->a_stChannels[lChannel].p_ucKeyframe
             : nullptr;
}

// Hands out a pointer into the instance array, which SEQ_fn_lCloseSequence frees, so it must not
// be kept past closing.
stSeqChannelInstance *SEQ_fn_p_stGetInstance(const stSeqSequence *p_stSeq, int32_t lChannel) {
  return fn_bChannelOk(p_stSeq, lChannel) && p_stSeq->a_stInstances != nullptr ? &p_stSeq->a_stInstances[lChannel]
                                                                               : nullptr;
}

int32_t SEQ_fn_lSetInstanceUser(stSeqSequence *p_stSeq, int32_t lChannel, void *p_vUser) {
  stSeqChannelInstance *p_st = SEQ_fn_p_stGetInstance(p_stSeq, lChannel);
  if (p_st == nullptr) return -1;
  p_st->p_vUser = p_vUser;
  return 0;
}

void *SEQ_fn_p_vGetInstanceUser(const stSeqSequence *p_stSeq, int32_t lChannel) {
  const stSeqChannelInstance *p_st = SEQ_fn_p_stGetInstance(p_stSeq, lChannel);
  return p_st == nullptr ? nullptr : p_st->p_vUser;
}

int32_t SEQ_fn_lGetInstanceReserved(const stSeqSequence *p_stSeq, int32_t lChannel) {
  const stSeqChannelInstance *p_st = SEQ_fn_p_stGetInstance(p_stSeq, lChannel);
  return p_st == nullptr ? -1 : p_st->lReserved;
}

int32_t SEQ_fn_lGetTag(const stSeqSequence *p_stSeq) { return p_stSeq == nullptr ? -1 : p_stSeq->lTag; }

// *p_lSize is written only when there is an extra block; on a null result the caller's variable
// keeps its old value.
void *SEQ_fn_p_vGetExtra(const stSeqSequence *p_stSeq, int32_t *p_lSize) {
  if (p_stSeq == nullptr || p_stSeq->p_stExtra == nullptr) return nullptr;
  if (p_lSize != nullptr) *p_lSize = p_stSeq->p_stExtra->lSize;
  return p_stSeq->p_stExtra->p_vData;
}

int32_t SEQ_fn_lSetUser(stSeqSequence *p_stSeq, void *p_vUser) {
  if (p_stSeq == nullptr) return -1;
  p_stSeq->p_vUser = p_vUser;
  return 0;
}

void *SEQ_fn_p_vGetUser(const stSeqSequence *p_stSeq) { return p_stSeq == nullptr ? nullptr : p_stSeq->p_vUser; }

stSeqTargetSet *SEQ_fn_p_stGetTargetSet(const stSeqSequence *p_stSeq, int32_t lMode) {
  if (p_stSeq == nullptr) return nullptr;
  switch (lMode) {
  case SEQ_C_lBindWrite: return p_stSeq->p_stWriteSources;
  case SEQ_C_lBindRead: return p_stSeq->p_stReadTargets;
  case SEQ_C_lBindBoth:
    // The combined mode has an answer only when both directions share one set; with two different
    // sets the caller has to ask for one direction.
    return p_stSeq->p_stReadTargets == p_stSeq->p_stWriteSources ? p_stSeq->p_stReadTargets : nullptr;
  default: return nullptr;
  }
}

int32_t SEQ_fn_lGetBinding(const stSeqSequence *p_stSeq, int32_t lMode, int32_t lChannel, stSeqBinding *p_stBinding) {
  if (p_stBinding == nullptr || !fn_bChannelOk(p_stSeq, lChannel)) return -1;
  return fn_bSetBinding(SEQ_fn_p_stGetTargetSet(p_stSeq, lMode), lChannel, p_stBinding) ? 0 : -1;
}

void *SEQ_fn_p_vGetBindingTarget(const stSeqBinding *p_stBinding) {
  return p_stBinding == nullptr ? nullptr : p_stBinding->p_vTarget;
}

void *SEQ_fn_p_vGetTypeExtension(int32_t lType) {
  return fn_bTypeOk(lType) ? s_a_p_stTypes[lType]->p_stExtension : nullptr;
}

int32_t SEQ_fn_lGetAccessMode(const stSeqSequence *p_stSeq) { return p_stSeq == nullptr ? -1 : p_stSeq->lAccessMode; }

// ---- channel-type calls ----

int32_t SEQ_fn_lTypeVariant(int32_t lVariant) { return lVariant < -4 ? -3 : lVariant; }

int32_t SEQ_fn_lParameterSize(int32_t lType, int32_t lVariant) {
  if (!fn_bTypeOk(lType)) return 0;
  stSeqChannelInstance stInstance;
  SEQ_fn_lInitInstance(&stInstance);
  stInstance.lVariant = SEQ_fn_lTypeVariant(lVariant);
  return s_a_p_stTypes[lType]->p_fn_lParameterSize(&stInstance);
}

// An unknown type gives 0 and not a negative code, so a caller adding up sizes cannot tell it from
// an empty keyframe.
int32_t SEQ_fn_lKeyframeSize(int32_t lType, int32_t lVariant, void *p_vParameter, uint8_t *p_ucKeyframe, void *p_vState,
                             int32_t *p_lMode) {
  if (!fn_bTypeOk(lType)) return 0;
  int32_t lMode = 0;
  stSeqChannelInstance stInstance = fn_stSizeInstance(lVariant, p_vParameter, p_ucKeyframe);
  // The type is given a valid mode pointer in either case, so its size function can write through
  // it without a test.
  return s_a_p_stTypes[lType]->p_fn_lKeyframeSize(&stInstance, p_vState, p_lMode != nullptr ? p_lMode : &lMode);
}

int32_t SEQ_fn_lFixedKeyframeSize(int32_t lType, int32_t lVariant, void *p_vParameter, uint8_t *p_ucKeyframe) {
  int32_t lMode = 0;
  return SEQ_fn_lKeyframeSize(lType, lVariant, p_vParameter, p_ucKeyframe, nullptr, &lMode);
}

void *SEQ_fn_p_vCreateTypeState(int32_t lType, int32_t lVariant, int32_t lPurpose, int32_t *p_lError) {
  int32_t lError = 0;
  // Redirects a missing error pointer to a local, so both this function and the type can write the
  // error unconditionally.
  if (p_lError == nullptr) p_lError = &lError;
  if (!fn_bTypeOk(lType)) {
    *p_lError = -1;
    return nullptr;
  }
  *p_lError = 0;
  return s_a_p_stTypes[lType]->p_fn_p_vCreateState(SEQ_fn_lTypeVariant(lVariant), lPurpose, p_lError);
}

int32_t SEQ_fn_lResetTypeState(int32_t lType, void *p_vState) {
  if (!fn_bTypeOk(lType)) return -1;
  // Mend: a channel whose type keeps no decoding state (a plain keyframe) has nothing to reset.
  if (p_vState == nullptr) return 0;
  return s_a_p_stTypes[lType]->p_fn_lResetState(p_vState);
}

// The type number must be the one the state was created with, since the pointer itself carries
// nothing that is checked here. A null state counts as already freed and gives 0.
int32_t SEQ_fn_lFreeTypeState(int32_t lType, void *p_vState) {
  if (!fn_bTypeOk(lType)) return -1;
  if (p_vState == nullptr) return 0;
  return s_a_p_stTypes[lType]->p_fn_lFreeState(p_vState);
}
