// Keyframe index (see seq_index.h).
#include "replay/recorder/seq_index.h"

#include <cstring>

#include "replay/recorder/seq_heap.h"

namespace {

// Remembers a fixed-size entry for each stored frame number and answers which frames are held,
// either in a table addressed by frame number or in a ring whose window moves with the stores.
// Both forms keep entries and presence bits in separate arrays, and an entry means something only
// while its bit is set. Storing writes the entry, then its bit; the find functions test the bit,
// copy the entry out and return the frame. In the ring, frame modulo slot count gives the slot,
// and the base slot stays the slot of the base frame. Clearing resets bits, not entries.
bool fn_bBit(const uint8_t *p_ucPresence, int32_t lSlot) {
  return (p_ucPresence[lSlot / 8] & (0x80u >> (lSlot % 8))) != 0;
}
void fn_vSetBit(uint8_t *p_ucPresence, int32_t lSlot) {
  p_ucPresence[lSlot / 8] = static_cast<uint8_t>(p_ucPresence[lSlot / 8] | (0x80u >> (lSlot % 8)));
}
void fn_vClearBit(uint8_t *p_ucPresence, int32_t lSlot) {
  p_ucPresence[lSlot / 8] = static_cast<uint8_t>(p_ucPresence[lSlot / 8] & ~(0x80u >> (lSlot % 8)));
}

// Clears slots lFirst to lLast inclusive (lFirst > lLast wraps past the last slot);
// whole bytes inside the range at once.
void fn_vClearRange(uint8_t *p_ucPresence, int32_t lNbSlots, int32_t lFirst, int32_t lLast) {
  // A wrapped range is done as two plain ones: with 256 slots, 250 to 3 clears 250 to 255, then 0
  // to 3.
  if (lFirst > lLast) {
    fn_vClearRange(p_ucPresence, lNbSlots, lFirst, lNbSlots - 1);
    fn_vClearRange(p_ucPresence, lNbSlots, 0, lLast);
    return;
  }
  int32_t lSlot = lFirst;
  while (lSlot <= lLast) {
    // A byte is zeroed whole only when all its eight slots lie in the range; the ragged ends go
    // bit by bit, so neighbours sharing a byte keep their bits.
    if (lSlot % 8 == 0 && lSlot + 7 <= lLast) {
      p_ucPresence[lSlot / 8] = 0;
      lSlot += 8;
    } else {
      fn_vClearBit(p_ucPresence, lSlot++);
    }
  }
}

// Rounds up, so 9 slots take 2 bytes.
int32_t fn_lPresenceBytes(int32_t lNbSlots) { return (lNbSlots + 7) / 8; }

// The remainder takes the sign of the frame in C++, so a negative one is lifted into range: frame
// -1 of 256 slots gives slot 255.
int32_t fn_lSlotOf(int64_t llFrame, int32_t lNbSlots) {
  const int64_t llSlot = llFrame % lNbSlots;
  return static_cast<int32_t>(llSlot < 0 ? llSlot + lNbSlots : llSlot);
}

// Hands lFrame back so that a finder can copy and return in one statement; with a null p_vEntry it
// only reports the frame.
int32_t fn_lCopyOut(const uint8_t *p_ucEntries, int32_t lEntrySize, int32_t lSlot, void *p_vEntry, int32_t lFrame) {
  if (p_vEntry != nullptr)
    std::memcpy(p_vEntry, p_ucEntries + static_cast<size_t>(lSlot) * static_cast<size_t>(lEntrySize),
                static_cast<size_t>(lEntrySize));
  return lFrame;
}

// The bit alone does not tell which frame a slot holds, as frames 5 and 261 share slot 5 of 256;
// the window test decides that first. The sum is 64-bit because base plus slot count can pass the
// 32-bit range.
bool fn_bRingHolds(const stSeqFrameRing *p_st, int32_t lFrame) {
  return p_st->lBaseFrame >= 0 && lFrame >= p_st->lBaseFrame &&
         static_cast<int64_t>(lFrame) < static_cast<int64_t>(p_st->lBaseFrame) + p_st->lNbSlots &&
         fn_bBit(p_st->p_ucPresence, fn_lSlotOf(lFrame, p_st->lNbSlots));
}

} // namespace

// Makes four heap blocks: index, form record, entries and presence bits. The entries are left
// unset, since no bit marks them yet.
stSeqFrameIndex *SEQ_fn_p_stCreateFrameIndex(int32_t lEntrySize, int32_t lNbSlots, int32_t lForm) {
  if (lEntrySize <= 0 || lNbSlots <= 0 || (lForm != SEQ_C_lIndexRing && lForm != SEQ_C_lIndexFlat)) return nullptr;
  const size_t ulEntries = static_cast<size_t>(lEntrySize) * static_cast<size_t>(lNbSlots);
  stSeqFrameIndex *p_stIndex = static_cast<stSeqFrameIndex *>(SEQ_fn_p_vHeapAlloc(sizeof(stSeqFrameIndex)));
  void *p_vRecord = SEQ_fn_p_vHeapAlloc(lForm == SEQ_C_lIndexRing ? sizeof(stSeqFrameRing) : sizeof(stSeqFrameTable));
  uint8_t *p_ucEntries = static_cast<uint8_t *>(SEQ_fn_p_vHeapAlloc(ulEntries));
  uint8_t *p_ucPresence = static_cast<uint8_t *>(SEQ_fn_p_vHeapAlloc(static_cast<size_t>(fn_lPresenceBytes(lNbSlots))));
  // All four allocations are tried before this one test; the release calls skip the null ones.
  if (p_stIndex == nullptr || p_vRecord == nullptr || p_ucEntries == nullptr || p_ucPresence == nullptr) {
    SEQ_fn_vHeapRelease(p_ucPresence);
    SEQ_fn_vHeapRelease(p_ucEntries);
    SEQ_fn_vHeapRelease(p_vRecord);
    SEQ_fn_vHeapRelease(p_stIndex);
    return nullptr;
  }
  p_stIndex->lForm = lForm;
  p_stIndex->p_vRecord = p_vRecord;
  if (lForm == SEQ_C_lIndexRing) {
    *static_cast<stSeqFrameRing *>(p_vRecord) = {lNbSlots, lEntrySize, -1, -1, p_ucEntries, p_ucPresence};
  } else {
    *static_cast<stSeqFrameTable *>(p_vRecord) = {lNbSlots, lEntrySize, p_ucEntries, p_ucPresence};
  }
  // Heap memory comes unset, so the presence bits must be zeroed before the index is used.
  SEQ_fn_lClearFrameIndex(p_stIndex);
  return p_stIndex;
}

// Forgets every frame but keeps the memory, so the index can be filled again at once; -1 when
// there is nothing to clear.
int32_t SEQ_fn_lClearFrameIndex(stSeqFrameIndex *p_stIndex) {
  if (p_stIndex == nullptr || p_stIndex->p_vRecord == nullptr) return -1;
  if (p_stIndex->lForm == SEQ_C_lIndexRing) {
    stSeqFrameRing *p_st = static_cast<stSeqFrameRing *>(p_stIndex->p_vRecord);
    if (p_st->p_ucPresence == nullptr || p_st->p_ucEntries == nullptr) return -1;
    std::memset(p_st->p_ucPresence, 0, static_cast<size_t>(fn_lPresenceBytes(p_st->lNbSlots)));
    p_st->lBaseFrame = -1;
    p_st->lBaseSlot = -1;
    return 0;
  }
  stSeqFrameTable *p_st = static_cast<stSeqFrameTable *>(p_stIndex->p_vRecord);
  if (p_st->p_ucPresence == nullptr || p_st->p_ucEntries == nullptr) return -1;
  std::memset(p_st->p_ucPresence, 0, static_cast<size_t>(fn_lPresenceBytes(p_st->lNbSlots)));
  return 0;
}

// The arrays go first because their pointers live in the record, and the record before the index
// that points to it.
int32_t SEQ_fn_lFreeFrameIndex(stSeqFrameIndex *p_stIndex) {
  if (p_stIndex == nullptr) return -1;
  if (p_stIndex->p_vRecord != nullptr) {
    if (p_stIndex->lForm == SEQ_C_lIndexRing) {
      stSeqFrameRing *p_st = static_cast<stSeqFrameRing *>(p_stIndex->p_vRecord);
      SEQ_fn_vHeapRelease(p_st->p_ucEntries);
      SEQ_fn_vHeapRelease(p_st->p_ucPresence);
    } else {
      stSeqFrameTable *p_st = static_cast<stSeqFrameTable *>(p_stIndex->p_vRecord);
      SEQ_fn_vHeapRelease(p_st->p_ucEntries);
      SEQ_fn_vHeapRelease(p_st->p_ucPresence);
    }
    SEQ_fn_vHeapFree(p_stIndex->p_vRecord);
  }
  SEQ_fn_vHeapFree(p_stIndex);
  return 0;
}

// Returns 0, or -1 for a null argument, a negative frame or, in the flat form, a frame past the
// table. Storing a held frame again overwrites its entry.
int32_t SEQ_fn_lStoreFrame(stSeqFrameIndex *p_stIndex, int32_t lFrame, const void *p_vEntry) {
  if (p_stIndex == nullptr || p_stIndex->p_vRecord == nullptr || p_vEntry == nullptr || lFrame < 0) return -1;
  if (p_stIndex->lForm == SEQ_C_lIndexFlat) {
    stSeqFrameTable *p_st = static_cast<stSeqFrameTable *>(p_stIndex->p_vRecord);
    if (lFrame >= p_st->lNbSlots) return -1;
    std::memcpy(p_st->p_ucEntries + static_cast<size_t>(lFrame) * static_cast<size_t>(p_st->lEntrySize), p_vEntry,
                static_cast<size_t>(p_st->lEntrySize));
    fn_vSetBit(p_st->p_ucPresence, lFrame);
    return 0;
  }
  stSeqFrameRing *p_st = static_cast<stSeqFrameRing *>(p_stIndex->p_vRecord);
  const int32_t lN = p_st->lNbSlots;
  const int32_t lSlot = fn_lSlotOf(lFrame, lN);
  // The first frame stored in an empty ring becomes the oldest of the window.
  if (p_st->lBaseFrame < 0) {
    p_st->lBaseFrame = lFrame;
    p_st->lBaseSlot = lSlot;
  } else {
    const int64_t llDistance = static_cast<int64_t>(lFrame) - p_st->lBaseFrame;
    // Counts how many whole windows the frame lies from the base. Division truncates towards zero,
    // so a frame just below the base would also give 0; the decrement makes every earlier frame
    // negative.
    int64_t llWindows = llDistance / lN;
    if (llDistance < 0) --llWindows;
    if (llWindows == 1) {
      // The window slides just far enough to end at the new frame, and the slots of the frames
      // that fall out are cleared. With 256 slots and base 0, frame 300 takes slot 44: slots 0 to
      // 44 are cleared and the base becomes frame 45 in slot 45.
      fn_vClearRange(p_st->p_ucPresence, lN, p_st->lBaseSlot, lSlot);
      p_st->lBaseSlot = lSlot + 1 == lN ? 0 : lSlot + 1;
      p_st->lBaseFrame = lFrame - lN + 1;
    } else if (llWindows != 0) {
      // A frame below the window or two or more windows ahead shares no window with the old frames
      // that this scheme keeps, so the ring restarts with it as base.
      std::memset(p_st->p_ucPresence, 0, static_cast<size_t>(fn_lPresenceBytes(lN)));
      p_st->lBaseSlot = lSlot;
      p_st->lBaseFrame = lFrame;
    }
  }
  std::memcpy(p_st->p_ucEntries + static_cast<size_t>(lSlot) * static_cast<size_t>(p_st->lEntrySize), p_vEntry,
              static_cast<size_t>(p_st->lEntrySize));
  fn_vSetBit(p_st->p_ucPresence, lSlot);
  return 0;
}

// On a miss p_vEntry is left untouched.
int32_t SEQ_fn_lFindFrame(const stSeqFrameIndex *p_stIndex, int32_t lFrame, void *p_vEntry) {
  if (p_stIndex == nullptr || p_stIndex->p_vRecord == nullptr || lFrame < 0) return -1;
  if (p_stIndex->lForm == SEQ_C_lIndexFlat) {
    const stSeqFrameTable *p_st = static_cast<const stSeqFrameTable *>(p_stIndex->p_vRecord);
    if (lFrame >= p_st->lNbSlots || !fn_bBit(p_st->p_ucPresence, lFrame)) return -1;
    return fn_lCopyOut(p_st->p_ucEntries, p_st->lEntrySize, lFrame, p_vEntry, lFrame);
  }
  const stSeqFrameRing *p_st = static_cast<const stSeqFrameRing *>(p_stIndex->p_vRecord);
  if (!fn_bRingHolds(p_st, lFrame)) return -1;
  return fn_lCopyOut(p_st->p_ucEntries, p_st->lEntrySize, fn_lSlotOf(lFrame, p_st->lNbSlots), p_vEntry, lFrame);
}

int32_t SEQ_fn_lFindPreviousFrame(const stSeqFrameIndex *p_stIndex, int32_t lFrame, void *p_vEntry) {
  if (p_stIndex == nullptr || p_stIndex->p_vRecord == nullptr) return -1;
  if (p_stIndex->lForm == SEQ_C_lIndexFlat) {
    const stSeqFrameTable *p_st = static_cast<const stSeqFrameTable *>(p_stIndex->p_vRecord);
    // A frame beyond the table starts the search at the last slot.
    for (int32_t f = (lFrame > p_st->lNbSlots ? p_st->lNbSlots : lFrame) - 1; f >= 0; --f)
      if (fn_bBit(p_st->p_ucPresence, f)) return fn_lCopyOut(p_st->p_ucEntries, p_st->lEntrySize, f, p_vEntry, f);
    return -1;
  }
  const stSeqFrameRing *p_st = static_cast<const stSeqFrameRing *>(p_stIndex->p_vRecord);
  const int32_t lN = p_st->lNbSlots;
  if (p_st->lBaseFrame < 0 || lFrame <= p_st->lBaseFrame) return -1;
  int32_t lCandidate;
  int32_t lSlot;
  // Inside the window the search starts just below lFrame; beyond it, at the newest frame the
  // window can hold.
  if (static_cast<int64_t>(lFrame) < static_cast<int64_t>(p_st->lBaseFrame) + lN) {
    lCandidate = lFrame - 1;
    lSlot = fn_lSlotOf(lCandidate, lN);
  } else {
    lCandidate = p_st->lBaseFrame + lN - 1;
    lSlot = (p_st->lBaseSlot + lN - 1) % lN;
  }
  for (;;) {
    if (fn_bBit(p_st->p_ucPresence, lSlot))
      return fn_lCopyOut(p_st->p_ucEntries, p_st->lEntrySize, lSlot, p_vEntry, lCandidate);
    // The base slot is the oldest frame; going on would wrap round to the newest slots and pair
    // them with wrong frame numbers.
    if (lSlot == p_st->lBaseSlot) return -1;
    lSlot = lSlot == 0 ? lN - 1 : lSlot - 1;
    --lCandidate;
  }
}

int32_t SEQ_fn_lFindNextFrame(const stSeqFrameIndex *p_stIndex, int32_t lFrame, void *p_vEntry) {
  if (p_stIndex == nullptr || p_stIndex->p_vRecord == nullptr) return -1;
  if (p_stIndex->lForm == SEQ_C_lIndexFlat) {
    const stSeqFrameTable *p_st = static_cast<const stSeqFrameTable *>(p_stIndex->p_vRecord);
    // Any negative frame starts at 0, so frame 0 itself can be the answer.
    for (int32_t f = lFrame < 0 ? 0 : lFrame + 1; f < p_st->lNbSlots; ++f)
      if (fn_bBit(p_st->p_ucPresence, f)) return fn_lCopyOut(p_st->p_ucEntries, p_st->lEntrySize, f, p_vEntry, f);
    return -1;
  }
  const stSeqFrameRing *p_st = static_cast<const stSeqFrameRing *>(p_stIndex->p_vRecord);
  if (p_st->lBaseFrame < 0) return -1;
  const int64_t llEnd = static_cast<int64_t>(p_st->lBaseFrame) + p_st->lNbSlots;
  // Counting in 64 bits lets the loop reach a window end above the 32-bit range.
  for (int64_t f = lFrame < p_st->lBaseFrame ? p_st->lBaseFrame : static_cast<int64_t>(lFrame) + 1; f < llEnd; ++f)
    if (fn_bRingHolds(p_st, static_cast<int32_t>(f)))
      return fn_lCopyOut(p_st->p_ucEntries, p_st->lEntrySize, fn_lSlotOf(f, p_st->lNbSlots), p_vEntry,
                         static_cast<int32_t>(f));
  return -1;
}
