// Keyframe index: for the frames a storage driver has reached in a sequence of
// variable-size keyframes, where each frame starts (a file offset, or the keyframe
// positions of every channel). The ring form holds a window of the last N frame numbers,
// the flat form frames 0 to N - 1; one presence bit per slot, slot 0 in the most
// significant bit of the first byte.
#pragma once
#include <cstdint>

constexpr int32_t SEQ_C_lIndexRing = 8;
constexpr int32_t SEQ_C_lIndexFlat = 4;
// The slot count both storage drivers give their ring.
constexpr int32_t SEQ_C_lIndexSlots = 256;

struct stSeqFrameRing {
  int32_t lNbSlots;
  int32_t lEntrySize;
  int32_t lBaseFrame; // oldest frame of the window, -1 while empty
  int32_t lBaseSlot;  // its slot, -1 while empty
  uint8_t *p_ucEntries;
  uint8_t *p_ucPresence;
};

struct stSeqFrameTable {
  int32_t lNbSlots;
  int32_t lEntrySize;
  uint8_t *p_ucEntries;
  uint8_t *p_ucPresence;
};

struct stSeqFrameIndex {
  int32_t lForm;   // SEQ_C_lIndexRing or SEQ_C_lIndexFlat
  void *p_vRecord; // stSeqFrameRing or stSeqFrameTable
};

// A cleared index in the recorder heap; null for a size or count not positive, another
// form, or when memory runs out.
stSeqFrameIndex *SEQ_fn_p_stCreateFrameIndex(int32_t lEntrySize, int32_t lNbSlots, int32_t lForm);
int32_t SEQ_fn_lClearFrameIndex(stSeqFrameIndex *p_stIndex);
int32_t SEQ_fn_lFreeFrameIndex(stSeqFrameIndex *p_stIndex);
// Copies the entry into the frame's slot (the ring's window moves to hold it).
int32_t SEQ_fn_lStoreFrame(stSeqFrameIndex *p_stIndex, int32_t lFrame, const void *p_vEntry);
// The frame when held (its entry copied out when p_vEntry is given), else -1.
int32_t SEQ_fn_lFindFrame(const stSeqFrameIndex *p_stIndex, int32_t lFrame, void *p_vEntry);
// The largest held frame below lFrame, with its entry; -1 when none.
int32_t SEQ_fn_lFindPreviousFrame(const stSeqFrameIndex *p_stIndex, int32_t lFrame, void *p_vEntry);
// The smallest held frame above lFrame, with its entry; -1 when none.
int32_t SEQ_fn_lFindNextFrame(const stSeqFrameIndex *p_stIndex, int32_t lFrame, void *p_vEntry);
