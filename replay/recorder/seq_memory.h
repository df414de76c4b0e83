// The memory storage driver: sequences kept in the recorder heap, at most 12 at a time,
// found by name. A memory sequence has a fixed capacity of frames given at creation;
// every channel has a buffer for that many keyframes, written and read in place, so a
// seek only moves pointers. Every open of a stored sequence shares its channels.
#pragma once
#include <cstdint>

#include "replay/recorder/seq_index.h"
#include "replay/recorder/seq_recorder.h"

constexpr int32_t SEQ_C_lNbMemorySequences = 12;

// The driver's record of a memory sequence.
struct stSeqMemoryData {
  int32_t lKind; // 3 variable size, 2 fixed size
  int32_t lUnused;
  stSeqFrameIndex *p_stIndex; // keyframe positions of every channel (variable size)
  uint8_t **a_p_ucPositions;  // positions of the frame being reached (variable size)
  void **a_p_vStates;         // one decoding state per channel (variable size), or null
};

// The registration index of the memory driver, -1 when it failed.
extern int32_t g_lSeqMemoryDriver;

int32_t SEQ_fn_lRegisterMemoryDriver();
// The stored sequence of that name (the shared object), null when none.
stSeqSequence *SEQ_fn_p_stFindMemorySequence(const char *szName);
int32_t SEQ_fn_lGetMemorySequenceCount();
