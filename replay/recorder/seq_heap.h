// The recorder heap: one private area taken once from the memory manager, from which all
// memory of the sequence recorder and of its channel types comes. Allocation is first fit
// over a chain of blocks, each led by a signed 64-bit size word (positive: free, negative:
// used, 0: the end of the chain); freeing merges the direct neighbours. Payloads are
// 8-byte aligned and every block size is a multiple of 8.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t SEQ_C_ulHeapGranule = 8;
// The size of a new heap unless g_ulSeqHeapSize says otherwise: a full field's replay ring,
// its showing and a margin (1 046 576 bytes were measured for 26 cars over 22 minutes with
// 33 kept highlights and the results showing).
constexpr size_t SEQ_C_ulHeapDefaultSize = 1450000;

// Start and end (one past the last byte) of the heap; null before it is made.
extern int64_t *g_p_lSeqHeap;
extern int64_t *g_p_lSeqHeapEnd;
// Bytes taken by the next SEQ_fn_p_stCreateHeap (rounded down to the granule).
extern size_t g_ulSeqHeapSize;

// Takes the heap from the memory manager in its current mode; on failure the memory
// manager's error is replaced by warning 7 of the game module and the result is null.
int64_t *SEQ_fn_p_stCreateHeap();
// First fit; null for 0 bytes, without a heap, or when no block is large enough.
void *SEQ_fn_p_vHeapAlloc(size_t ulSize);
// 0, or -1 when no used block's data begins at the pointer (nothing changes).
int32_t SEQ_fn_vHeapFree(void *p_vAddress);
// The largest free block in bytes, 0 when none.
int64_t SEQ_fn_lLargestFreeBlock();
// The whole heap one free block again. 0, -1 without a heap.
int32_t SEQ_fn_lResetHeap();
// Frees p_vAddress when it is not null (the recorder's own shorthand).
void SEQ_fn_vHeapRelease(void *p_vAddress);
// Bytes of the whole heap, 0 without one.
size_t SEQ_fn_ulHeapSize();
