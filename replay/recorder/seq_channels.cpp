// Channel lists, the pending list, channel set-up, target sets and the copy of a
// sequence between storage drivers (see seq_recorder.h).
#include <cstring>

#include "replay/recorder/seq_heap.h"
#include "replay/recorder/seq_recorder.h"

namespace {

// One channel of the list under construction. The entry owns p_vParameter, a heap copy that stays
// with the slot until the slot is reused or the pending parameters are freed.
struct stPendingEntry {
  int32_t lType;
  int32_t lVariant;
  void *p_vParameter;
};

// Holds 2 or 3 after SEQ_fn_lSetListKind accepts a kind, and -1 otherwise.
int32_t s_lPendingKind = -1;
int32_t s_lPendingFlags = 0;
int32_t s_lPendingTag = 0;
// Slots 0 to count - 1 are in use, so the count is also the index the next added channel gets.
int32_t s_lPendingCount = 0;
stPendingEntry s_a_stPending[SEQ_C_lNbMaxListChannels];

// Gives zeroed memory, which the clean-up paths depend on: an array filled halfway holds nulls in
// the rest, not stale pointers that would be released. A count of 0 or less returns null, just as
// a failed allocation does, so callers that accept an empty list must test for it first.
template <typename tdT> tdT *fn_p_Alloc(int32_t lCount) {
  if (lCount <= 0) return nullptr;
  tdT *p = static_cast<tdT *>(SEQ_fn_p_vHeapAlloc(sizeof(tdT) * static_cast<size_t>(lCount)));
  if (p != nullptr) std::memset(static_cast<void *>(p), 0, sizeof(tdT) * static_cast<size_t>(lCount));
  return p;
}

// A heap copy of the parameter of a channel of that type; *p_bOk false when it could not
// be made (memory, or a missing parameter of positive size). Null for a size of 0.
void *fn_p_vCopyParameter(int32_t lType, int32_t lVariant, const void *p_vParameter, bool *p_bOk) {
  const int32_t lSize = SEQ_fn_lParameterSize(lType, lVariant);
  *p_bOk = true;
  if (lSize <= 0) return nullptr;
  // A missing parameter leaves the copy null too, so it takes the same failure path as exhausted
  // memory.
  void *p_vCopy = p_vParameter != nullptr ? SEQ_fn_p_vHeapAlloc(static_cast<size_t>(lSize)) : nullptr;
  if (p_vCopy == nullptr) {
    *p_bOk = false;
    return nullptr;
  }
  std::memcpy(p_vCopy, p_vParameter, static_cast<size_t>(lSize));
  return p_vCopy;
}

// Frees what a set holds for its first lMade channels (their targets destroyed), then the set.
int32_t fn_lFreeSet(stSeqTargetSet *p_stSet, int32_t lMade) {
  int32_t lResult = 0;
  // Channels from lMade on have no target yet, so the destroy call must not reach them. A failed
  // destroy is remembered in the result but does not stop the loop, since the memory still has to
  // be released.
  for (int32_t c = 0; c < lMade; ++c) {
    stSeqChannelType *p_stType = SEQ_fn_p_stGetType(p_stSet->a_lTypes[c]);
    stSeqBinding stBinding = {p_stSet->lSelector, nullptr, p_stSet->a_p_vTargets[c]};
    if (p_stType == nullptr || p_stType->p_fn_lDestroyTarget(&stBinding) != 0) lResult = -1;
  }
  // Parameters are released for the whole set, not just the first lMade channels, because a
  // channel's parameter is copied before its target is created. If creation fails at channel 2,
  // targets 0 and 1 are destroyed but parameters 0, 1 and 2 are released.
  if (p_stSet->a_p_vParameters != nullptr)
    for (int32_t c = 0; c < p_stSet->lNbChannels; ++c) SEQ_fn_vHeapRelease(p_stSet->a_p_vParameters[c]);
  SEQ_fn_vHeapRelease(p_stSet->a_p_vTargets);
  SEQ_fn_vHeapRelease(p_stSet->a_p_vParameters);
  SEQ_fn_vHeapRelease(p_stSet->a_lTypes);
  SEQ_fn_vHeapFree(p_stSet);
  return lResult;
}

// Each channel owns its buffer and its parameter. The keyframe and end pointers point into the
// buffer and are not released separately.
void fn_vFreeChannelArray(stSeqChannel *a_stChannels, int32_t lCount) {
  for (int32_t c = 0; c < lCount; ++c) {
    SEQ_fn_vHeapRelease(a_stChannels[c].p_ucBuffer);
    SEQ_fn_vHeapRelease(a_stChannels[c].p_vParameter);
  }
  SEQ_fn_vHeapRelease(a_stChannels);
}

// The keyframe of a channel with lSize bytes from its current position stays in its buffer.
bool fn_bKeyframeFits(const stSeqChannel &stChannel, int32_t lSize) {
  // The room is counted from the current keyframe, not from the start of the buffer: with 100
  // bytes and the keyframe at offset 80, a size of 20 fits and 21 does not. A negative size is
  // refused before the comparison.
  return lSize >= 0 && stChannel.p_ucKeyframe != nullptr && stChannel.p_ucKeyframe >= stChannel.p_ucBuffer &&
         lSize <= stChannel.p_ucBufferEnd - stChannel.p_ucKeyframe;
}

// Copies channel c's current keyframe of one sequence into the other and marks it.
int32_t fn_lCopyKeyframe(stSeqSequence *p_stSource, stSeqSequence *p_stDest, int32_t lChannel) {
  SEQ_fn_lCanReadChannel(p_stSource, lChannel);
  const stSeqChannel &stFrom = p_stSource->a_stChannels[lChannel];
  const stSeqChannel &stTo = p_stDest->a_stChannels[lChannel];
  // The size comes from the source's type, variant, parameter and current keyframe, and is then
  // applied to both channels. Both sequences must therefore already stand on the wanted frame and
  // have matching channels.
  const int32_t lSize =
      SEQ_fn_lFixedKeyframeSize(stFrom.lType, stFrom.lVariant, stFrom.p_vParameter, stFrom.p_ucKeyframe);
  // Mend: a keyframe size that would run past either channel's buffer fails the copy.
  if (!fn_bKeyframeFits(stFrom, lSize) || !fn_bKeyframeFits(stTo, lSize)) return -1;
  if (lSize > 0) std::memcpy(stTo.p_ucKeyframe, stFrom.p_ucKeyframe, static_cast<size_t>(lSize));
  // The destination channel is marked even when the keyframe has no bytes to copy.
  return SEQ_fn_lMarkChannel(p_stDest, lChannel) < 0 ? -1 : 0;
}

} // namespace

// ---- the pending list ----

int32_t SEQ_fn_lGetListKind() { return s_lPendingKind; }
// A refused kind also clears the stored one to -1, so a kind set earlier cannot linger after an
// error.
int32_t SEQ_fn_lSetListKind(int32_t lKind) {
  if (lKind == 2 || lKind == 3) {
    s_lPendingKind = lKind;
    return 0;
  }
  s_lPendingKind = -1;
  return -1;
}
int32_t SEQ_fn_lGetListFlags() { return s_lPendingFlags; }
int32_t SEQ_fn_lSetListFlags(int32_t lFlags) {
  s_lPendingFlags = lFlags;
  return 0;
}
int32_t SEQ_fn_lGetListTag() { return s_lPendingTag; }
int32_t SEQ_fn_lSetListTag(int32_t lTag) {
  s_lPendingTag = lTag;
  return 0;
}
int32_t SEQ_fn_lGetPendingCount() { return s_lPendingCount; }

// Goes through the whole array, not just the slots in use, and nulls each pointer so that a second
// call has nothing to release twice. Types and count stay as they are, so building the list after
// this fails at the first channel whose type needs a parameter.
int32_t SEQ_fn_lFreePendingParameters() {
  for (stPendingEntry &st : s_a_stPending) {
    SEQ_fn_vHeapRelease(st.p_vParameter);
    st.p_vParameter = nullptr;
  }
  return 0;
}

// Starts a new list and drops the previous one. A kind other than 2 or 3 does not make this call
// fail: it is recorded as -1 and travels into the built list.
int32_t SEQ_fn_lBeginChannelList(int32_t lKind, int32_t lFlags, int32_t lTag) {
  s_lPendingCount = 0;
  SEQ_fn_lSetListKind(lKind);
  s_lPendingFlags = lFlags;
  s_lPendingTag = lTag;
  SEQ_fn_lFreePendingParameters();
  // Type -1 marks a slot as unused.
  for (stPendingEntry &st : s_a_stPending) st.lType = -1;
  return 0;
}

// Returns the index of the new channel, 0 for the first, or -1 when the list is full, the type is
// unknown or the parameter cannot be copied. The caller keeps its own parameter, as the list
// stores a copy.
int32_t SEQ_fn_lAddChannel(int32_t lType, int32_t lVariant, const void *p_vParameter) {
  if (s_lPendingCount >= SEQ_C_lNbMaxListChannels || SEQ_fn_p_stGetType(lType) == nullptr) return -1;
  // The variant is converted before the parameter is copied, because the variant helps decide how
  // many bytes the copy takes. The entry then stores that same variant.
  lVariant = SEQ_fn_lTypeVariant(lVariant);
  bool bOk;
  void *p_vCopy = fn_p_vCopyParameter(lType, lVariant, p_vParameter, &bOk);
  if (!bOk) return -1;
  // The slot is touched only after the copy has succeeded, so a failed call leaves the list and
  // its count unchanged.
  stPendingEntry &st = s_a_stPending[s_lPendingCount];
  SEQ_fn_vHeapRelease(st.p_vParameter);
  st = {lType, lVariant, p_vCopy};
  return s_lPendingCount++;
}

// Turns the pending entries into a list with its own arrays and parameter copies. The pending list
// is left as it was, so it can be built again, and the caller releases the result with
// SEQ_fn_lFreeChannelList.
int32_t SEQ_fn_lBuildChannelList(stSeqChannelList *p_stList) {
  if (p_stList == nullptr || s_lPendingCount <= 0) return -1;
  const int32_t lCount = s_lPendingCount;
  int32_t *a_lTypes = fn_p_Alloc<int32_t>(lCount);
  int32_t *a_lVariants = fn_p_Alloc<int32_t>(lCount);
  void **a_p_vParameters = fn_p_Alloc<void *>(lCount);
  bool bOk = a_lTypes != nullptr && a_lVariants != nullptr && a_p_vParameters != nullptr;
  // bOk also receives the outcome of each parameter copy, so the first failure ends the loop.
  for (int32_t c = 0; bOk && c < lCount; ++c) {
    const stPendingEntry &st = s_a_stPending[c];
    a_lTypes[c] = st.lType;
    a_lVariants[c] = st.lVariant;
    a_p_vParameters[c] = fn_p_vCopyParameter(st.lType, st.lVariant, st.p_vParameter, &bOk);
  }
  if (!bOk) {
    // Walking all lCount entries is possible because the array began zeroed: the ones not reached
    // are still null.
    if (a_p_vParameters != nullptr)
      for (int32_t c = 0; c < lCount; ++c) SEQ_fn_vHeapRelease(a_p_vParameters[c]);
    SEQ_fn_vHeapRelease(a_p_vParameters);
    SEQ_fn_vHeapRelease(a_lVariants);
    SEQ_fn_vHeapRelease(a_lTypes);
    // The arrays are nulled so that freeing the list after a failed build does not release them
    // again. The other fields keep what the caller had in them.
    p_stList->a_lTypes = nullptr;
    p_stList->a_lVariants = nullptr;
    p_stList->a_p_vParameters = nullptr;
    return -1;
  }
  *p_stList = {s_lPendingKind, s_lPendingFlags, s_lPendingTag, lCount, a_lTypes, a_lVariants, a_p_vParameters};
  return 0;
}

// ---- channel lists ----

int32_t SEQ_fn_lFreeChannelList(stSeqChannelList *p_stList) {
  if (p_stList == nullptr) return 0;
  // The parameters must go before the array that holds their pointers.
  if (p_stList->a_p_vParameters != nullptr)
    for (int32_t c = 0; c < p_stList->lNbChannels; ++c) SEQ_fn_vHeapRelease(p_stList->a_p_vParameters[c]);
  SEQ_fn_vHeapRelease(p_stList->a_p_vParameters);
  SEQ_fn_vHeapRelease(p_stList->a_lVariants);
  SEQ_fn_vHeapRelease(p_stList->a_lTypes);
  // Nulling the arrays makes a repeated call harmless. The structure itself belongs to the caller,
  // and its channel count is kept, so the null arrays are what show that the list is empty.
  p_stList->a_p_vParameters = nullptr;
  p_stList->a_lVariants = nullptr;
  p_stList->a_lTypes = nullptr;
  return 0;
}

// Describes an existing sequence as a list that can outlive it, since the parameters are copied
// and not shared.
int32_t SEQ_fn_lGetSequenceChannelList(const stSeqSequence *p_stSeq, stSeqChannelList *p_stList) {
  if (p_stSeq == nullptr || p_stList == nullptr || p_stSeq->a_stChannels == nullptr) return -1;
  *p_stList = {p_stSeq->lKind, p_stSeq->lFlags, p_stSeq->lTag, p_stSeq->lNbChannels, nullptr, nullptr, nullptr};
  // A sequence without channels is a success with null arrays. It has to leave here, because
  // fn_p_Alloc returns null for 0 and that would look like a failure below.
  if (p_stSeq->lNbChannels <= 0) return 0;
  const int32_t lCount = p_stSeq->lNbChannels;
  p_stList->a_lTypes = fn_p_Alloc<int32_t>(lCount);
  p_stList->a_lVariants = fn_p_Alloc<int32_t>(lCount);
  p_stList->a_p_vParameters = fn_p_Alloc<void *>(lCount);
  bool bOk = p_stList->a_lTypes != nullptr && p_stList->a_lVariants != nullptr && p_stList->a_p_vParameters != nullptr;
  for (int32_t c = 0; bOk && c < lCount; ++c) {
    const stSeqChannel &st = p_stSeq->a_stChannels[c];
    p_stList->a_lTypes[c] = st.lType;
    p_stList->a_lVariants[c] = st.lVariant;
    p_stList->a_p_vParameters[c] = fn_p_vCopyParameter(st.lType, st.lVariant, st.p_vParameter, &bOk);
  }
  if (bOk) return 0;
  SEQ_fn_lFreeChannelList(p_stList);
  return -1;
}

// Returns the channel's type, or -1 for a bad list or index. Both outputs are optional and stay
// untouched when their array is absent. The parameter handed out is the list's own pointer, so it
// must not be used after the list is freed.
int32_t SEQ_fn_lGetListChannel(const stSeqChannelList *p_stList, int32_t lChannel, int32_t *p_lVariant,
                               void **pp_vParameter) {
  if (p_stList == nullptr || lChannel < 0 || lChannel >= p_stList->lNbChannels || p_stList->a_lTypes == nullptr)
    return -1;
  if (p_lVariant != nullptr && p_stList->a_lVariants != nullptr) *p_lVariant = p_stList->a_lVariants[lChannel];
  if (pp_vParameter != nullptr && p_stList->a_p_vParameters != nullptr)
    *pp_vParameter = p_stList->a_p_vParameters[lChannel];
  return p_stList->a_lTypes[lChannel];
}

int32_t SEQ_fn_lGetListCount(const stSeqChannelList *p_stList) {
  return p_stList == nullptr ? -1 : p_stList->lNbChannels;
}

// Gives all channels one variant but leaves their parameters alone. Later copies read as many
// bytes as the new variant calls for, so it must suit the parameters already held.
int32_t SEQ_fn_lSetListVariants(stSeqChannelList *p_stList, int32_t lVariant) {
  if (p_stList == nullptr) return -1;
  if (p_stList->a_lVariants != nullptr)
    for (int32_t c = 0; c < p_stList->lNbChannels; ++c) p_stList->a_lVariants[c] = lVariant;
  return 0;
}

// ---- channel set-up ----

int32_t SEQ_fn_lSetUpChannels(stSeqSequence *p_stSeq, const stSeqChannelList *p_stList, int32_t lCapacity,
                              const char *szName) {
  // Bad arguments return here with the sequence untouched, while a later failure resets its
  // fields. lCapacity is the number of keyframes each channel's buffer must hold.
  if (p_stSeq == nullptr || p_stList == nullptr || lCapacity < 0) return -1;
  const int32_t lCount = p_stList->lNbChannels;
  stSeqChannel *a_st =
      p_stList->a_lTypes != nullptr && p_stList->a_lVariants != nullptr && p_stList->a_p_vParameters != nullptr
          ? fn_p_Alloc<stSeqChannel>(lCount)
          : nullptr;
  // Counts the channels that may own heap memory, which is what fn_vFreeChannelArray must release
  // if a later step fails.
  int32_t lMade = 0;
  bool bOk = a_st != nullptr;
  for (; bOk && lMade < lCount; ++lMade) {
    stSeqChannel &st = a_st[lMade];
    st.lType = p_stList->a_lTypes[lMade];
    st.lVariant = p_stList->a_lVariants[lMade];
    st.p_vParameter = fn_p_vCopyParameter(st.lType, st.lVariant, p_stList->a_p_vParameters[lMade], &bOk);
    const int32_t lSize = SEQ_fn_lFixedKeyframeSize(st.lType, st.lVariant, st.p_vParameter, nullptr);
    // The product is taken in 64 bits: 70000 bytes times 70000 frames is 4900000000, which would
    // wrap in 32 bits and pass the limit as a small number. A capacity of 0 gives 0 bytes and so
    // fails the test below.
    const uint64_t ullBytes = static_cast<uint64_t>(lSize < 0 ? 0 : lSize) * static_cast<uint64_t>(lCapacity);
    // An empty buffer, or one beyond the heap, is a failure.
    if (!bOk || ullBytes == 0 || ullBytes > SEQ_fn_ulHeapSize()) {
      bOk = false;
      // The break skips the loop's own increment, so this channel is counted by hand, or its
      // parameter copy would leak.
      ++lMade;
      break;
    }
    st.p_ucBuffer = static_cast<uint8_t *>(SEQ_fn_p_vHeapAlloc(static_cast<size_t>(ullBytes)));
    // Zeroed: what is stored of a keyframe never depends on what the heap held before.
    if (st.p_ucBuffer != nullptr) std::memset(st.p_ucBuffer, 0, static_cast<size_t>(ullBytes));
    st.p_ucKeyframe = st.p_ucBuffer;
    // Points one past the last byte, which is the limit fn_bKeyframeFits measures against.
    st.p_ucBufferEnd = st.p_ucBuffer == nullptr ? nullptr : st.p_ucBuffer + ullBytes;
    if (st.p_ucBuffer == nullptr) bOk = false;
  }
  // The name is copied last, and a null name becomes an empty one, so a null copy can only mean
  // failure.
  char *szCopy = bOk ? SEQ_fn_szCopyName(szName != nullptr ? szName : "") : nullptr;
  if (!bOk || szCopy == nullptr) {
    if (a_st != nullptr) fn_vFreeChannelArray(a_st, lMade);
    // After a failure the sequence holds no pointers to the released memory, and its counts and
    // driver read -1.
    p_stSeq->szName = nullptr;
    p_stSeq->a_stChannels = nullptr;
    p_stSeq->p_vDriverData = nullptr;
    p_stSeq->p_stExtra = nullptr;
    p_stSeq->lNbChannels = p_stSeq->lNbFrames = p_stSeq->lFrameLimit = p_stSeq->lCurrentFrame = p_stSeq->lDriver = -1;
    return -1;
  }
  p_stSeq->lKind = p_stList->lKind;
  p_stSeq->lFlags = p_stList->lFlags;
  p_stSeq->lTag = p_stList->lTag;
  p_stSeq->lNbChannels = lCount;
  p_stSeq->szName = szCopy;
  p_stSeq->a_stChannels = a_st;
  p_stSeq->lNbFrames = 0;
  p_stSeq->lCurrentFrame = 0;
  p_stSeq->lFrameLimit = lCapacity;
  // No storage driver is attached at this stage, so the driver fields are left empty.
  p_stSeq->lDriver = -1;
  p_stSeq->p_vDriverData = nullptr;
  p_stSeq->p_stExtra = nullptr;
  return 0;
}

// Returns -1 when there are no channels to release, which includes a second call, because the
// array pointer is nulled. lNbChannels must still match the array at this point.
int32_t SEQ_fn_lTearDownChannels(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr || p_stSeq->a_stChannels == nullptr) return -1;
  fn_vFreeChannelArray(p_stSeq->a_stChannels, p_stSeq->lNbChannels);
  p_stSeq->a_stChannels = nullptr;
  SEQ_fn_lReleaseSequenceName(p_stSeq);
  return 0;
}

// ---- target sets ----

stSeqTargetSet *SEQ_fn_p_stCreateTargetSet(const stSeqChannelList *p_stList, int32_t lSelector) {
  if (p_stList == nullptr || p_stList->a_p_vParameters == nullptr || p_stList->a_lTypes == nullptr ||
      p_stList->a_lVariants == nullptr || p_stList->lNbChannels <= 0)
    return nullptr;
  stSeqTargetSet *p_stSet = fn_p_Alloc<stSeqTargetSet>(1);
  if (p_stSet == nullptr) return nullptr;
  const int32_t lCount = p_stList->lNbChannels;
  p_stSet->lSelector = lSelector;
  // The count must be set before anything can fail, because fn_lFreeSet uses it to walk the
  // parameters.
  p_stSet->lNbChannels = lCount;
  p_stSet->a_lTypes = fn_p_Alloc<int32_t>(lCount);
  p_stSet->a_p_vParameters = fn_p_Alloc<void *>(lCount);
  p_stSet->a_p_vTargets = fn_p_Alloc<void *>(lCount);
  if (p_stSet->a_lTypes == nullptr || p_stSet->a_p_vParameters == nullptr || p_stSet->a_p_vTargets == nullptr) {
    // No target exists yet, hence 0 channels to destroy.
    fn_lFreeSet(p_stSet, 0);
    return nullptr;
  }
  for (int32_t c = 0; c < lCount; ++c) {
    const int32_t lType = p_stList->a_lTypes[c];
    bool bOk;
    p_stSet->a_lTypes[c] = lType;
    p_stSet->a_p_vParameters[c] =
        fn_p_vCopyParameter(lType, p_stList->a_lVariants[c], p_stList->a_p_vParameters[c], &bOk);
    stSeqChannelType *p_stType = SEQ_fn_p_stGetType(lType);
    // Creation receives the address of the target slot so that it can fill it. Preparing and
    // destroying receive the target itself.
    stSeqBinding stBinding = {lSelector, p_stSet->a_p_vParameters[c], &p_stSet->a_p_vTargets[c]};
    if (!bOk || p_stType == nullptr || p_stType->p_fn_lCreateTarget(&stBinding) != 0) {
      // Channel c has no target of its own, so only those before it are destroyed.
      fn_lFreeSet(p_stSet, c);
      return nullptr;
    }
  }
  // Preparation starts once all the targets exist, so a failure here has to destroy all of them.
  if (SEQ_fn_lPrepareTargetSet(p_stSet) != 0) {
    fn_lFreeSet(p_stSet, lCount);
    return nullptr;
  }
  return p_stSet;
}

// Carries on after a failing channel, so the others still get their call, and reports -1 at the
// end if one of them failed.
int32_t SEQ_fn_lPrepareTargetSet(stSeqTargetSet *p_stSet) {
  if (p_stSet == nullptr || p_stSet->a_lTypes == nullptr || p_stSet->a_p_vParameters == nullptr ||
      p_stSet->a_p_vTargets == nullptr)
    return -1;
  int32_t lResult = 0;
  for (int32_t c = 0; c < p_stSet->lNbChannels; ++c) {
    stSeqChannelType *p_stType = SEQ_fn_p_stGetType(p_stSet->a_lTypes[c]);
    stSeqBinding stBinding = {p_stSet->lSelector, p_stSet->a_p_vParameters[c], p_stSet->a_p_vTargets[c]};
    if (p_stType == nullptr || p_stType->p_fn_lPrepareTarget(&stBinding) != 0) lResult = -1;
  }
  return lResult;
}

int32_t SEQ_fn_lFreeTargetSet(stSeqTargetSet *p_stSet) {
  if (p_stSet == nullptr) return -1;
  // A set that lacks one of its arrays cannot have its targets destroyed. Its memory is released
  // all the same, and the result is -1.
  const bool bWhole =
      p_stSet->a_lTypes != nullptr && p_stSet->a_p_vParameters != nullptr && p_stSet->a_p_vTargets != nullptr;
  const int32_t lResult = fn_lFreeSet(p_stSet, bWhole ? p_stSet->lNbChannels : 0);
  return bWhole ? lResult : -1;
}

stSeqTargetSet *SEQ_fn_p_stCreateSequenceTargets(const stSeqSequence *p_stSeq, int32_t lSelector) {
  stSeqChannelList stList = {};
  if (SEQ_fn_lGetSequenceChannelList(p_stSeq, &stList) != 0) return nullptr;
  stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateTargetSet(&stList, lSelector);
  // The set made its own parameter copies, so the temporary list can go whether or not the set was
  // created.
  SEQ_fn_lFreeChannelList(&stList);
  return p_stSet;
}

// ---- copy ----

int32_t SEQ_fn_lCopy(int32_t lSourceDriver, const char *szSource, int32_t lDestDriver, const char *szDest) {
  if (szSource == nullptr || szDest == nullptr) return 0;
  stSeqStorageDriver *p_stSourceDriver = SEQ_fn_p_stGetDriver(lSourceDriver);
  if (p_stSourceDriver == nullptr || SEQ_fn_p_stGetDriver(lDestDriver) == nullptr) return SEQ_C_lErrOtherDriver;
  // Within one driver its own copy is tried first. Only SEQ_C_lErrCannotCopy leads on to the
  // keyframe copy below; other results, success or error, are final.
  if (lSourceDriver == lDestDriver) {
    const int32_t lResult = p_stSourceDriver->p_fn_lCopy(szSource, szDest);
    if (lResult != SEQ_C_lErrCannotCopy) return lResult;
  }
  stSeqSequence stSource = {};
  if (SEQ_fn_lOpen(&stSource, lSourceDriver, szSource) < 0) return SEQ_C_lErrOpen;
  stSeqChannelList stList = {};
  // From here on errors are kept in lResult instead of returned, so that the single clean-up at
  // the end runs whichever step failed. Each step is skipped once lResult is no longer 0.
  stSeqTargetSet *p_stSet = nullptr;
  stSeqSequence stDest = {};
  bool bDestOpen = false;
  int32_t lResult = 0;
  if (SEQ_fn_lGetSequenceChannelList(&stSource, &stList) != 0) lResult = SEQ_C_lErrNotOpen;
  if (lResult == 0 && (p_stSet = SEQ_fn_p_stCreateTargetSet(&stList, SEQ_C_lSelectorCopy)) == nullptr) lResult = -1;
  // The same target set serves for reading the source and for writing the destination.
  if (lResult == 0 && SEQ_fn_lBeginReading(&stSource, p_stSet) != 0) lResult = SEQ_C_lErrRead;
  if (lResult == 0) {
    // The destination is created with the source's frame limit and extra size, so that frames and
    // extra block have room.
    const int32_t lExtraSize = stSource.p_stExtra != nullptr ? stSource.p_stExtra->lSize : 0;
    if (SEQ_fn_lCreate(&stList, stSource.lFrameLimit, lExtraSize, lDestDriver, szDest) < 0 ||
        SEQ_fn_lOpen(&stDest, lDestDriver, szDest) < 0)
      lResult = SEQ_C_lErrOpen;
    else bDestOpen = true;
  }
  if (lResult == 0 && SEQ_fn_lBeginWriting(&stDest, p_stSet) != 0) lResult = SEQ_C_lErrWrite;
  if (lResult == 0 && stSource.p_stExtra != nullptr && stSource.p_stExtra->lSize > 0) {
    const stSeqExtraBlock *p_stFrom = stSource.p_stExtra;
    const stSeqExtraBlock *p_stTo = stDest.p_stExtra;
    // Mend: the destination's block must be as large as the source's, not only present.
    if (p_stTo == nullptr || p_stTo->p_vData == nullptr || p_stFrom->p_vData == nullptr ||
        p_stTo->lSize != p_stFrom->lSize)
      lResult = SEQ_C_lErrWrite;
    else std::memcpy(p_stTo->p_vData, p_stFrom->p_vData, static_cast<size_t>(p_stFrom->lSize));
  }
  // Mend: the two sequences must have the same channels before keyframes move between them.
  if (lResult == 0 && stDest.lNbChannels != stSource.lNbChannels) lResult = -1;
  for (int32_t f = 0; lResult == 0 && f < stSource.lNbFrames; ++f) {
    // A seek must land exactly on frame f in both sequences, or keyframes would be copied to the
    // wrong place.
    if (SEQ_fn_lSeek(&stSource, f) != f || SEQ_fn_lSeek(&stDest, f) != f) {
      lResult = -1;
      break;
    }
    for (int32_t c = 0; lResult == 0 && c < stSource.lNbChannels; ++c)
      lResult = fn_lCopyKeyframe(&stSource, &stDest, c);
  }
  if (bDestOpen) {
    const int32_t lClose = SEQ_fn_lCloseSequence(&stDest);
    // A failed close counts as a failed copy, but it does not replace an earlier error.
    if (lResult == 0 && lClose < 0) lResult = lClose;
  }
  SEQ_fn_lFreeChannelList(&stList);
  if (p_stSet != nullptr) SEQ_fn_lFreeTargetSet(p_stSet);
  SEQ_fn_lCloseSequence(&stSource);
  return lResult;
}

// Copies keyframes between two sequences that are already open. With a null a_lChannels it takes
// all the source's channels and ignores lNbListed; otherwise it takes the listed ones, each going
// to the same index in the destination.
int32_t SEQ_fn_lCopyFrames(stSeqSequence *p_stSource, stSeqSequence *p_stDest, const int32_t *a_lChannels,
                           int32_t lNbListed) {
  if (p_stSource == nullptr || p_stDest == nullptr || p_stSource->a_stChannels == nullptr ||
      p_stDest->a_stChannels == nullptr)
    return -1;
  int32_t lFrames = p_stSource->lNbFrames;
  // The shorter length wins: 500 source frames into a limit of 300 copies 300. A negative limit
  // sets no cap.
  if (p_stDest->lFrameLimit >= 0 && p_stDest->lFrameLimit < lFrames) lFrames = p_stDest->lFrameLimit;
  const int32_t lCount = a_lChannels == nullptr ? p_stSource->lNbChannels : lNbListed;
  for (int32_t f = 0; f < lFrames; ++f) {
    if (SEQ_fn_lSeek(p_stSource, f) != f || SEQ_fn_lSeek(p_stDest, f) != f) return -1;
    for (int32_t i = 0; i < lCount; ++i) {
      const int32_t c = a_lChannels == nullptr ? i : a_lChannels[i];
      // Indices are checked as they are reached, so channels and frames copied before a bad index
      // stay in the destination.
      if (c < 0 || c >= p_stSource->lNbChannels || c >= p_stDest->lNbChannels) return -1;
      if (fn_lCopyKeyframe(p_stSource, p_stDest, c) != 0) return -1;
    }
  }
  return 0;
}
