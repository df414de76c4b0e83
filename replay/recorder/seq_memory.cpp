// The memory storage driver (see seq_memory.h).
#include "replay/recorder/seq_memory.h"

#include <cstring>

#include "replay/recorder/seq_heap.h"

// Keeps named sequences in memory and serves them through a table of driver functions. Create
// builds a sequence and puts it in the store; open fills the caller's sequence from it, sharing
// channels and extra block but with its own name and driver data. Seek then points each channel at
// its keyframe, computed for fixed sizes and walked with the help of the frame index for variable
// ones, while the access mode decides whether channels may be read or marked. Close writes the
// frame count back and delete frees the stored sequence. Registration must come first, as its
// number is stamped on each sequence and checked later.
int32_t g_lSeqMemoryDriver = -1;

namespace {

// A null entry is a free slot. The store owns what it points to until delete, and s_lStored counts
// the used entries.
stSeqSequence *s_a_p_stStore[SEQ_C_lNbMemorySequences];
int32_t s_lStored = 0;

// Names are the keys and compare exactly, case included. Returns the slot, or -1 for a null or
// unknown name.
int32_t fn_lFindSlot(const char *szName) {
  if (szName == nullptr) return -1;
  for (int32_t i = 0; i < SEQ_C_lNbMemorySequences; ++i)
    if (s_a_p_stStore[i] != nullptr && s_a_p_stStore[i]->szName != nullptr &&
        std::strcmp(s_a_p_stStore[i]->szName, szName) == 0)
      return i;
  return -1;
}

bool fn_bVariable(const stSeqSequence *p_stSeq) { return (p_stSeq->lFlags & SEQ_C_lFlagVariable) != 0; }

stSeqMemoryData *fn_p_stData(const stSeqSequence *p_stSeq) {
  return static_cast<stSeqMemoryData *>(p_stSeq->p_vDriverData);
}

// Returns 0 when the sequence belongs to this driver; the access functions pass any other answer
// straight to their caller.
int32_t fn_lCheck(const stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  return p_stSeq->lDriver != g_lSeqMemoryDriver ? SEQ_C_lErrOtherDriver : 0;
}

// Each type state is freed through its channel's type, so this must run while the channel array
// and count are still in place.
void fn_vFreeData(stSeqMemoryData *p_stData, const stSeqSequence *p_stSeq) {
  if (p_stData == nullptr) return;
  if (p_stData->p_stIndex != nullptr) SEQ_fn_lFreeFrameIndex(p_stData->p_stIndex);
  SEQ_fn_vHeapRelease(p_stData->a_p_ucPositions);
  if (p_stData->a_p_vStates != nullptr) {
    for (int32_t c = 0; c < p_stSeq->lNbChannels; ++c)
      SEQ_fn_lFreeTypeState(p_stSeq->a_stChannels != nullptr ? p_stSeq->a_stChannels[c].lType : -1,
                            p_stData->a_p_vStates[c]);
    SEQ_fn_vHeapFree(p_stData->a_p_vStates);
  }
  SEQ_fn_vHeapFree(p_stData);
}

// The bytes go first, as their pointer is in the block.
void fn_vFreeExtra(stSeqExtraBlock *p_stExtra) {
  if (p_stExtra == nullptr) return;
  SEQ_fn_vHeapRelease(p_stExtra->p_vData);
  SEQ_fn_vHeapFree(p_stExtra);
}

int32_t fn_lInit(stSeqStorageDriver *) {
  for (stSeqSequence *&p_st : s_a_p_stStore) p_st = nullptr;
  s_lStored = 0;
  return 0;
}

// The sequence is built completely before it takes a slot, so a failure leaves the store as it
// was. Returns 0 on success.
int32_t fn_lCreate(const stSeqChannelList *p_stList, int32_t lCapacity, int32_t lExtraSize, const void *p_vExtra,
                   const char *szName) {
  if (p_stList == nullptr || szName == nullptr) return SEQ_C_lErrArgument;
  if (fn_lFindSlot(szName) >= 0) return SEQ_C_lErrNameTaken;
  // A full store is reported as lack of memory, before anything is allocated.
  if (s_lStored >= SEQ_C_lNbMemorySequences) return SEQ_C_lErrMemory;
  stSeqSequence *p_stSeq = static_cast<stSeqSequence *>(SEQ_fn_p_vHeapAlloc(sizeof(stSeqSequence)));
  if (p_stSeq == nullptr) return SEQ_C_lErrMemory;
  *p_stSeq = {};
  SEQ_fn_lClearSequence(p_stSeq);
  if (SEQ_fn_lSetUpChannels(p_stSeq, p_stList, lCapacity, szName) != 0) {
    SEQ_fn_vHeapFree(p_stSeq);
    return -1;
  }
  stSeqMemoryData *p_stData = static_cast<stSeqMemoryData *>(SEQ_fn_p_vHeapAlloc(sizeof(stSeqMemoryData)));
  const bool bVariable = fn_bVariable(p_stSeq);
  // The kind is 3 for variable-size keyframes and 2 for fixed ones; open copies it.
  if (p_stData != nullptr) {
    *p_stData = {bVariable ? 3 : 2, 0, nullptr, nullptr, nullptr};
    if (bVariable) {
      // Entries here are single 64-bit values, whereas the index made by open holds one pointer
      // per channel.
      p_stData->p_stIndex = SEQ_fn_p_stCreateFrameIndex(sizeof(int64_t), SEQ_C_lIndexSlots, SEQ_C_lIndexRing);
      if (p_stData->p_stIndex == nullptr) {
        SEQ_fn_vHeapFree(p_stData);
        // Set to null so that the test below handles this failure together with a failed
        // allocation.
        p_stData = nullptr;
      }
    }
  }
  if (p_stData == nullptr) {
    SEQ_fn_lTearDownChannels(p_stSeq);
    SEQ_fn_vHeapFree(p_stSeq);
    return SEQ_C_lErrMemory;
  }
  // Every channel type is asked once for its largest keyframe (the answer is not kept).
  for (int32_t c = 0; c < p_stSeq->lNbChannels; ++c) {
    const stSeqChannel &st = p_stSeq->a_stChannels[c];
    int32_t lError = 0;
    void *p_vState = SEQ_fn_p_vCreateTypeState(st.lType, st.lVariant,
                                               bVariable ? SEQ_C_lPurposeMeasure : SEQ_C_lPurposeMemoryFixed, &lError);
    int32_t lMode = 0;
    SEQ_fn_lKeyframeSize(st.lType, st.lVariant, st.p_vParameter, nullptr, p_vState, &lMode);
    SEQ_fn_lFreeTypeState(st.lType, p_vState);
  }
  stSeqExtraBlock *p_stExtra = nullptr;
  // The extra block is optional: a size of 0 or less leaves it null.
  if (lExtraSize > 0) {
    p_stExtra = static_cast<stSeqExtraBlock *>(SEQ_fn_p_vHeapAlloc(sizeof(stSeqExtraBlock)));
    void *p_vBytes = SEQ_fn_p_vHeapAlloc(static_cast<size_t>(lExtraSize));
    if (p_stExtra == nullptr || p_vBytes == nullptr) {
      SEQ_fn_vHeapRelease(p_vBytes);
      SEQ_fn_vHeapRelease(p_stExtra);
      fn_vFreeData(p_stData, p_stSeq);
      SEQ_fn_lTearDownChannels(p_stSeq);
      SEQ_fn_vHeapFree(p_stSeq);
      return SEQ_C_lErrMemory;
    }
    // Without source bytes the block starts zeroed, as heap memory comes unset.
    if (p_vExtra != nullptr) std::memcpy(p_vBytes, p_vExtra, static_cast<size_t>(lExtraSize));
    else std::memset(p_vBytes, 0, static_cast<size_t>(lExtraSize));
    *p_stExtra = {lExtraSize, p_vBytes};
  }
  p_stSeq->lDriver = g_lSeqMemoryDriver;
  p_stSeq->p_vDriverData = p_stData;
  p_stSeq->p_stExtra = p_stExtra;
  for (stSeqSequence *&p_stSlot : s_a_p_stStore)
    if (p_stSlot == nullptr) {
      p_stSlot = p_stSeq;
      ++s_lStored;
      return 0;
    }
  // Reached only when no slot was free in spite of the count test. Everything is undone in reverse
  // order, the driver data before the channels its states depend on.
  fn_vFreeExtra(p_stExtra);
  fn_vFreeData(p_stData, p_stSeq);
  SEQ_fn_lTearDownChannels(p_stSeq);
  SEQ_fn_vHeapFree(p_stSeq);
  return -1;
}

// Declared ahead because open ends by seeking to frame 0.
int32_t fn_lSeek(stSeqSequence *p_stSeq, int32_t lFrame);

// Fills the caller's sequence as a view of the stored one. It gets its own copy of the name and
// its own driver data.
int32_t fn_lOpen(stSeqSequence *p_stSeq, const char *szName) {
  const int32_t lSlot = fn_lFindSlot(szName);
  if (lSlot < 0 || p_stSeq == nullptr) return SEQ_C_lErrNoSuchDriver;
  const stSeqSequence *p_stStored = s_a_p_stStore[lSlot];
  stSeqMemoryData *p_stData = static_cast<stSeqMemoryData *>(SEQ_fn_p_vHeapAlloc(sizeof(stSeqMemoryData)));
  if (p_stData == nullptr) return -1;
  *p_stData = {fn_p_stData(p_stStored)->lKind, 0, nullptr, nullptr, nullptr};
  char *szCopy = SEQ_fn_szCopyName(szName);
  if (szCopy == nullptr) {
    SEQ_fn_vHeapFree(p_stData);
    return -1;
  }
  p_stSeq->szName = szCopy;
  p_stSeq->lKind = p_stStored->lKind;
  p_stSeq->lFlags = p_stStored->lFlags;
  p_stSeq->lNbChannels = p_stStored->lNbChannels;
  // The array is shared, not copied, so a seek through this sequence also sets the keyframe
  // pointers seen through the stored one.
  p_stSeq->a_stChannels = p_stStored->a_stChannels;
  p_stSeq->lNbFrames = p_stStored->lNbFrames;
  p_stSeq->lFrameLimit = p_stStored->lFrameLimit;
  p_stSeq->lCurrentFrame = p_stStored->lCurrentFrame;
  p_stSeq->lTag = p_stStored->lTag;
  p_stSeq->lDriver = p_stStored->lDriver;
  p_stSeq->p_stExtra = p_stStored->p_stExtra;
  p_stSeq->ulMagic = 0;
  // Reading and marking are refused until one of the begin functions sets a mode.
  p_stSeq->lAccessMode = SEQ_C_lAccessNone;
  p_stSeq->a_stInstances = nullptr;
  p_stSeq->p_stReadTargets = p_stSeq->p_stWriteSources = nullptr;
  p_stSeq->p_vUser = nullptr;
  if (fn_bVariable(p_stSeq)) {
    const int32_t lCount = p_stSeq->lNbChannels;
    // None of the three allocations below is required. Without an index seek walks from the start
    // of the buffers, without positions it takes a temporary array, and without states it makes
    // one per channel for each walk.
    p_stData->p_stIndex = SEQ_fn_p_stCreateFrameIndex(static_cast<int32_t>(sizeof(uint8_t *)) * lCount,
                                                      SEQ_C_lIndexSlots, SEQ_C_lIndexRing);
    p_stData->a_p_ucPositions =
        static_cast<uint8_t **>(SEQ_fn_p_vHeapAlloc(sizeof(uint8_t *) * static_cast<size_t>(lCount)));
    p_stData->a_p_vStates = static_cast<void **>(SEQ_fn_p_vHeapAlloc(sizeof(void *) * static_cast<size_t>(lCount)));
    for (int32_t c = 0; p_stData->a_p_vStates != nullptr && c < lCount; ++c) {
      int32_t lError = 0;
      const stSeqChannel &st = p_stSeq->a_stChannels[c];
      p_stData->a_p_vStates[c] = SEQ_fn_p_vCreateTypeState(st.lType, st.lVariant, SEQ_C_lPurposeMemory, &lError);
      if (lError != 0) {
        // The states made before the failing one are freed, each with its own channel's type; the
        // null array then ends the loop.
        for (int32_t d = 0; d < c; ++d) SEQ_fn_lFreeTypeState(p_stSeq->a_stChannels[d].lType, p_stData->a_p_vStates[d]);
        SEQ_fn_vHeapFree(p_stData->a_p_vStates);
        p_stData->a_p_vStates = nullptr;
      }
    }
  }
  // Must be set before the seek, which refuses a sequence without driver data.
  p_stSeq->p_vDriverData = p_stData;
  fn_lSeek(p_stSeq, 0);
  return 0;
}

// The stored sequence is found by name, so it must still be in the store under the name this one
// was opened with.
int32_t fn_lClose(stSeqSequence *p_stSeq) {
  const int32_t lCheck = fn_lCheck(p_stSeq);
  if (lCheck != 0) return lCheck;
  const int32_t lSlot = fn_lFindSlot(p_stSeq->szName);
  if (lSlot < 0) return SEQ_C_lErrNoSuchDriver;
  fn_vFreeData(fn_p_stData(p_stSeq), p_stSeq);
  p_stSeq->p_vDriverData = nullptr;
  // Marking raises the count in the caller's sequence only; the next open takes it from the store.
  s_a_p_stStore[lSlot]->lNbFrames = p_stSeq->lNbFrames;
  SEQ_fn_lReleaseSequenceName(p_stSeq);
  return 0;
}

// Sequences opened from this one share the extra block freed here, so they must be closed first.
int32_t fn_lDelete(const char *szName) {
  if (szName == nullptr) return SEQ_C_lErrArgument;
  const int32_t lSlot = fn_lFindSlot(szName);
  if (lSlot < 0) return SEQ_C_lErrNoSuchDriver;
  stSeqSequence *p_stSeq = s_a_p_stStore[lSlot];
  fn_vFreeExtra(p_stSeq->p_stExtra);
  p_stSeq->p_stExtra = nullptr;
  fn_vFreeData(fn_p_stData(p_stSeq), p_stSeq);
  p_stSeq->p_vDriverData = nullptr;
  SEQ_fn_lTearDownChannels(p_stSeq);
  SEQ_fn_vHeapFree(p_stSeq);
  s_a_p_stStore[lSlot] = nullptr;
  --s_lStored;
  return 0;
}

// Returns 0 when the name exists and -1 when not, so the result must not be read as a truth value.
int32_t fn_lExists(const char *szName) { return fn_lFindSlot(szName) >= 0 ? 0 : -1; }

// Replaces the mode whatever it was; seeking does not depend on it.
int32_t fn_lBeginAccess(stSeqSequence *p_stSeq, int32_t lMode) {
  const int32_t lCheck = fn_lCheck(p_stSeq);
  if (lCheck != 0) return lCheck;
  p_stSeq->lAccessMode = lMode;
  return 0;
}

int32_t fn_lBeginWrite(stSeqSequence *p_stSeq) { return fn_lBeginAccess(p_stSeq, SEQ_C_lAccessWrite); }
int32_t fn_lBeginRead(stSeqSequence *p_stSeq) { return fn_lBeginAccess(p_stSeq, SEQ_C_lAccessRead); }
int32_t fn_lBeginReadWrite(stSeqSequence *p_stSeq) { return fn_lBeginAccess(p_stSeq, SEQ_C_lAccessReadWrite); }

// Returns lFrame on success. On failure the keyframe pointers and the current frame stay as they
// were.
int32_t fn_lSeek(stSeqSequence *p_stSeq, int32_t lFrame) {
  const int32_t lCheck = fn_lCheck(p_stSeq);
  if (lCheck != 0) return lCheck;
  // The bound is the frame limit, not the number of frames written, so a writer can move on to a
  // frame that does not exist yet.
  if (lFrame < 0 || lFrame >= p_stSeq->lFrameLimit) return SEQ_C_lErrFrameRange;
  stSeqMemoryData *p_stData = fn_p_stData(p_stSeq);
  if (p_stData == nullptr || p_stSeq->a_stChannels == nullptr) return SEQ_C_lErrNotOpen;
  const int32_t lCount = p_stSeq->lNbChannels;
  if (!fn_bVariable(p_stSeq)) {
    for (int32_t c = 0; c < lCount; ++c) {
      stSeqChannel &st = p_stSeq->a_stChannels[c];
      // Equal sizes make the position a product: with 16 bytes per keyframe, frame 3 starts 48
      // bytes into the buffer. The 64-bit size keeps the product from overflowing 32 bits.
      const int64_t llSize = SEQ_fn_lFixedKeyframeSize(st.lType, st.lVariant, st.p_vParameter, nullptr);
      st.p_ucKeyframe = st.p_ucBuffer + llSize * lFrame;
    }
    p_stSeq->lCurrentFrame = lFrame;
    return lFrame;
  }
  uint8_t **a_p_ucPositions = p_stData->a_p_ucPositions;
  const bool bTemporary = a_p_ucPositions == nullptr;
  if (bTemporary) {
    a_p_ucPositions = static_cast<uint8_t **>(SEQ_fn_p_vHeapAlloc(sizeof(uint8_t *) * static_cast<size_t>(lCount)));
    if (a_p_ucPositions == nullptr) return -1;
  }
  bool bOk = true;
  // When the index holds the frame, its entry already gives the start in every channel and no walk
  // is needed.
  if (SEQ_fn_lFindFrame(p_stData->p_stIndex, lFrame, a_p_ucPositions) != lFrame) {
    // Otherwise the walk starts at the nearest held frame below. With 32 held and 40 wanted, it
    // steps over the 8 keyframes 32 to 39.
    int32_t lFrom = SEQ_fn_lFindPreviousFrame(p_stData->p_stIndex, lFrame, a_p_ucPositions);
    // With no earlier frame known, frame 0 is used, which starts at the head of each channel's
    // buffer.
    if (lFrom < 0) {
      lFrom = 0;
      for (int32_t c = 0; c < lCount; ++c) a_p_ucPositions[c] = p_stSeq->a_stChannels[c].p_ucBuffer;
    }
    for (int32_t c = 0; bOk && c < lCount; ++c) {
      const stSeqChannel &st = p_stSeq->a_stChannels[c];
      void *p_vState = nullptr;
      bool bMade = false;
      // Kept states are reset before each walk. Without them one is made for this channel alone,
      // and bMade marks it for freeing after the walk.
      if (p_stData->a_p_vStates != nullptr) {
        p_vState = p_stData->a_p_vStates[c];
        bOk = SEQ_fn_lResetTypeState(st.lType, p_vState) == 0;
      } else {
        int32_t lError = 0;
        p_vState = SEQ_fn_p_vCreateTypeState(st.lType, st.lVariant, SEQ_C_lPurposeMemory, &lError);
        bOk = lError == 0;
        bMade = bOk;
      }
      for (int32_t f = lFrom; bOk && f < lFrame; ++f) {
        int32_t lMode = -1;
        const int32_t lSize =
            SEQ_fn_lKeyframeSize(st.lType, st.lVariant, st.p_vParameter, a_p_ucPositions[c], p_vState, &lMode);
        // Mend: a walk never leaves the channel's buffer. A keyframe answered as the last (only)
        // piece is whole too: a channel of fixed-size keyframes keeps no decoding state and
        // answers so, and a walk over it would otherwise stop at the first frame.
        bOk = (lMode == SEQ_C_lSizeWhole || lMode == SEQ_C_lSizeLast) && lSize >= 0 &&
              lSize <= st.p_ucBufferEnd - a_p_ucPositions[c];
        if (bOk) a_p_ucPositions[c] += lSize;
      }
      if (bMade) SEQ_fn_lFreeTypeState(st.lType, p_vState);
    }
    // Only a walk that succeeded in all channels is stored. A frame below the index's window
    // restarts the window and drops the other entries.
    if (bOk) SEQ_fn_lStoreFrame(p_stData->p_stIndex, lFrame, a_p_ucPositions);
  }
  // The channels are moved together once all positions are known, so they never point at different
  // frames after a failed walk.
  if (bOk) {
    for (int32_t c = 0; c < lCount; ++c) p_stSeq->a_stChannels[c].p_ucKeyframe = a_p_ucPositions[c];
    p_stSeq->lCurrentFrame = lFrame;
  }
  // The positions have been copied into the channels and the index by now, and the array is freed
  // on failure too.
  if (bTemporary) SEQ_fn_vHeapFree(a_p_ucPositions);
  return bOk ? lFrame : -1;
}

int32_t fn_lRewind(stSeqSequence *p_stSeq) { return fn_lSeek(p_stSeq, 0); }

int32_t fn_lGetFrame(stSeqSequence *p_stSeq) {
  const int32_t lCheck = fn_lCheck(p_stSeq);
  return lCheck != 0 ? lCheck : p_stSeq->lCurrentFrame;
}

// The null test is needed here because the current frame is read before seek makes its own check.
int32_t fn_lNext(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  return fn_lSeek(p_stSeq, p_stSeq->lCurrentFrame + 1);
}

// From frame 0 this asks for frame -1, which seek refuses without moving.
int32_t fn_lPrevious(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  return fn_lSeek(p_stSeq, p_stSeq->lCurrentFrame - 1);
}

// No data is moved: seek has already pointed the channel at its keyframe, so only the mode and
// channel number are checked.
int32_t fn_lReadChannel(stSeqSequence *p_stSeq, int32_t lChannel) {
  const int32_t lCheck = fn_lCheck(p_stSeq);
  if (lCheck != 0) return lCheck;
  if (p_stSeq->lAccessMode != SEQ_C_lAccessRead && p_stSeq->lAccessMode != SEQ_C_lAccessReadWrite)
    return SEQ_C_lErrAccess;
  return lChannel >= 0 && lChannel < p_stSeq->lNbChannels ? 0 : -1;
}

// Called after a keyframe has been written at the current frame; it extends the frame count and
// renews the index.
int32_t fn_lMarkChannel(stSeqSequence *p_stSeq, int32_t lChannel) {
  const int32_t lCheck = fn_lCheck(p_stSeq);
  if (lCheck != 0) return lCheck;
  if (p_stSeq->lAccessMode != SEQ_C_lAccessWrite && p_stSeq->lAccessMode != SEQ_C_lAccessReadWrite)
    return SEQ_C_lErrAccess;
  if (lChannel < 0 || lChannel >= p_stSeq->lNbChannels) return -1;
  // Mend: the count covers the marked frame itself, so the last frame written is kept.
  if (p_stSeq->lCurrentFrame >= p_stSeq->lNbFrames) p_stSeq->lNbFrames = p_stSeq->lCurrentFrame + 1;
  stSeqMemoryData *p_stData = fn_p_stData(p_stSeq);
  // The positions test also keeps out a sequence straight from create, whose index entries are too
  // small for one pointer per channel.
  if (fn_bVariable(p_stSeq) && p_stData != nullptr && p_stData->p_stIndex != nullptr &&
      p_stData->a_p_ucPositions != nullptr) {
    // Mend: a rewritten keyframe may change length: the known positions of the frames behind it are dropped.
    for (int32_t c = 0; c < p_stSeq->lNbChannels; ++c)
      p_stData->a_p_ucPositions[c] = p_stSeq->a_stChannels[c].p_ucKeyframe;
    // Clearing must come first or it would drop the new entry too. The current frame's own start
    // is still valid, so later seeks forward can walk from it.
    SEQ_fn_lClearFrameIndex(p_stData->p_stIndex);
    SEQ_fn_lStoreFrame(p_stData->p_stIndex, p_stSeq->lCurrentFrame, p_stData->a_p_ucPositions);
  }
  return 0;
}

// Only the stored sequence is renamed. An open one keeps the old name and could no longer be
// matched by close, so rename only while none is open.
int32_t fn_lRename(const char *szOld, const char *szNew) {
  if (szOld == nullptr || szNew == nullptr) return SEQ_C_lErrArgument;
  const int32_t lSlot = fn_lFindSlot(szOld);
  if (lSlot < 0) return SEQ_C_lErrNoSuchDriver;
  // Renaming a sequence to its own name is refused as taken too.
  if (fn_lFindSlot(szNew) >= 0) return SEQ_C_lErrNameTaken;
  char *szCopy = SEQ_fn_szCopyName(szNew);
  if (szCopy == nullptr) return -1;
  // The old name is freed only once the copy exists, so a failed allocation leaves the sequence
  // findable.
  SEQ_fn_vHeapFree(s_a_p_stStore[lSlot]->szName);
  s_a_p_stStore[lSlot]->szName = szCopy;
  return 0;
}

int32_t fn_lCopy(const char *, const char *) { return SEQ_C_lErrCannotCopy; }

// The entries are matched by position and must follow the member order of stSeqStorageDriver.
stSeqStorageDriver s_stMemoryDriver = {
    fn_lInit,       fn_lCreate,    fn_lOpen,           fn_lClose,       fn_lDelete,   fn_lExists,
    fn_lBeginWrite, fn_lBeginRead, fn_lBeginReadWrite, fn_lRewind,      fn_lGetFrame, fn_lSeek,
    fn_lNext,       fn_lPrevious,  fn_lReadChannel,    fn_lMarkChannel, fn_lRename,   fn_lCopy};

} // namespace

// Returns the registry's answer unchanged; a negative one leaves the driver number at -1.
int32_t SEQ_fn_lRegisterMemoryDriver() {
  const int32_t lResult = SEQ_fn_lRegisterStorageDriver(&s_stMemoryDriver);
  g_lSeqMemoryDriver = lResult >= 0 ? lResult : -1;
  return lResult;
}

// The result is the stored sequence itself, not a copy; it stays valid until delete.
stSeqSequence *SEQ_fn_p_stFindMemorySequence(const char *szName) {
  const int32_t lSlot = fn_lFindSlot(szName);
  return lSlot >= 0 ? s_a_p_stStore[lSlot] : nullptr;
}

// Counts sequences created and not yet deleted; opening and closing do not change it.
int32_t SEQ_fn_lGetMemorySequenceCount() { return s_lStored; }
