// Memory manager: static blocks with an address-ordered first-fit free list,
// and the dynamic mode (one system allocation per request).
#include "core/mmg.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/erm.h"

// Hands out word-counted chunks, either carved from preallocated blocks or taken one by one from
// malloc. A chunk starts with its length in words, header included, and the caller's address is
// the word after it; a free chunk uses that same word as the link to the next free chunk. Within a
// block the chunks lie end to end, and the free list runs in address order, which is what lets
// neighbours merge. The selection in these thread-local variables decides mode and block at the
// time of each call, so a chunk must be freed or resized under the selection that allocated it.
thread_local uint8_t g_ucMemBlockId = C_ucMemDynamicMode;
// The block the static functions work on; they read it without a null check, so a block must be
// selected before they are called.
thread_local stMemoryBlock *g_p_stMemCurrentBlock = nullptr;
uint8_t g_ucMemModuleId = ERM_C_ucNotRegistered;

namespace {

constexpr size_t W = C_ulMemWordSize;

// Valid for allocated and free chunks alike, because both keep their length in word 0.
inline size_t fn_ulLen(const tdxMemWord *p_xChunk) { return static_cast<size_t>(p_xChunk[0]); }
inline void fn_vSetLen(tdxMemWord *p_xChunk, size_t ulWords) { p_xChunk[0] = ulWords; }
// Meaningful only while the chunk is free: once it is allocated, word 1 belongs to the caller's
// data.
inline tdxMemWord *fn_p_xNext(const tdxMemWord *p_xChunk) {
  return reinterpret_cast<tdxMemWord *>(static_cast<uintptr_t>(p_xChunk[1]));
}
inline void fn_vSetNext(tdxMemWord *p_xChunk, tdxMemWord *p_xNext) {
  p_xChunk[1] = static_cast<tdxMemWord>(reinterpret_cast<uintptr_t>(p_xNext));
}
inline tdxMemWord *fn_p_xEndOf(tdxMemWord *p_xChunk) { return p_xChunk + fn_ulLen(p_xChunk); }

// Words of a chunk for ulSize payload bytes, header included; 0 when it cannot be
// represented (checked before rounding, so a huge size never wraps to a small one).
inline size_t fn_ulChunkWords(size_t ulSize) {
  // The last word of the sum is for the header. With W = 8, 20 bytes give (20 + 7) / 8 + 1 = 4
  // words.
  if (ulSize > SIZE_MAX - 2 * W) return 0;
  return (ulSize + W - 1) / W + 1;
}

inline void fn_vRaise(uint16_t uwError, const char *szMessage = "") {
  Erm_fn_vRaiseError(g_ucMemModuleId, uwError, MEM_C_uwFatalBelow, szMessage);
}

void fn_vRaiseMisaligned(uint16_t uwError, uintptr_t ulAddress) {
  char szMessage[96];
  snprintf(szMessage, sizeof szMessage, "Because 0X%" PRIXPTR " it's not multiple of %d", ulAddress,
           static_cast<int>(W));
  fn_vRaise(uwError, szMessage);
}

void fn_vRaiseNoSpace(size_t ulWords) {
  char szMessage[160];
  // The byte count saturates, since a huge word count times W would wrap and report a small
  // request.
  const unsigned long long ullBytes =
      ulWords > SIZE_MAX / W ? static_cast<unsigned long long>(SIZE_MAX) : static_cast<unsigned long long>(ulWords * W);
  snprintf(szMessage, sizeof szMessage,
           "there is no free space enougth big (i.e. %llub)\n,even with the 'added debug information' memory\n",
           ullBytes);
  fn_vRaise(MEM_C_uwErrNoFreeSpace, szMessage);
}

inline void fn_vRaiseHighWater(stMemoryBlock *p_stBlock, tdxMemWord *p_xChunk) {
  // The mark is the address of the last byte used, not one past it, hence the - 1. Freeing never
  // lowers it.
  uint8_t *p_ucLast = reinterpret_cast<uint8_t *>(fn_p_xEndOf(p_xChunk)) - 1;
  if (p_ucLast >= p_stBlock->p_ucHighWater) p_stBlock->p_ucHighWater = p_ucLast;
}

// Replaces p_xOld (whose predecessor in the free list is p_xPrev, NULL for the head) by p_xNew.
inline void fn_vRelink(stMemoryBlock *p_stBlock, tdxMemWord *p_xPrev, tdxMemWord *p_xNew) {
  // Leaves the link inside p_xNew alone: the caller must have set it, or the tail of the list is
  // lost.
  if (p_xPrev) fn_vSetNext(p_xPrev, p_xNew);
  else p_stBlock->p_xFreeHead = p_xNew;
}

// What a grown chunk leaves of the free chunks it took, ulRest words at p_xFree: a free
// chunk between p_xPrev and p_xNext when it can hold one, else kept in the result.
inline void fn_vKeepRest(stMemoryBlock *p_stBlock, tdxMemWord *p_xPrev, tdxMemWord *p_xFree, size_t ulRest,
                         tdxMemWord *p_xNext, size_t *p_ulResultLen) {
  // A rest of 0 words also takes the else branch, which then just unlinks the consumed chunks. The
  // caller must write *p_ulResultLen to the header afterwards, or the absorbed words belong to no
  // chunk.
  if (ulRest >= C_ulMemMinChunkWords) {
    fn_vSetLen(p_xFree, ulRest);
    fn_vSetNext(p_xFree, p_xNext);
    fn_vRelink(p_stBlock, p_xPrev, p_xFree);
  } else {
    *p_ulResultLen += ulRest;
    fn_vRelink(p_stBlock, p_xPrev, p_xNext);
  }
}

// A free chunk at p_xFree of ulWords words, followed in the list by p_xNext; merged
// with p_xNext when they touch.
inline void fn_vMakeFree(tdxMemWord *p_xFree, size_t ulWords, tdxMemWord *p_xNext) {
  // Sets up the chunk but does not link it from its predecessor; that stays with the caller.
  fn_vSetLen(p_xFree, ulWords);
  // Touching free chunks become one: 5 words at offset 10 end at 15, so a free chunk of 7 words
  // there gives a single chunk of 12 that takes over its link.
  if (p_xNext && p_xFree + ulWords == p_xNext) {
    fn_vSetLen(p_xFree, ulWords + fn_ulLen(p_xNext));
    fn_vSetNext(p_xFree, fn_p_xNext(p_xNext));
  } else {
    fn_vSetNext(p_xFree, p_xNext);
  }
}

} // namespace

void MEM_fn_vInitModule() { Erm_fn_vInitModuleId(&g_ucMemModuleId); }

// The selection holds for the calling thread alone. Here the id is just compared with
// C_ucMemDynamicMode; the pointer is what picks the block.
void MEM_fn_vSelectBlock(uint8_t ucBlockId, stMemoryBlock *p_stBlock) {
  g_ucMemBlockId = ucBlockId;
  g_p_stMemCurrentBlock = p_stBlock;
}

void MEM_fn_vSelectDynamic() {
  g_ucMemBlockId = C_ucMemDynamicMode;
  g_p_stMemCurrentBlock = nullptr;
}

// ---- blocks ----

void MEM_fn_vCreateBlock(stMemoryBlock *p_stBlock, size_t ulSize) {
  // A block smaller than one free chunk could not hold its own free-list entry.
  if (ulSize < C_ulMemMinChunkWords * W || ulSize > SIZE_MAX - W) {
    fn_vRaise(MEM_C_uwErrCreateBlockFailed);
    return;
  }
  // Rounds up to whole words so that the chunk lengths can cover the block exactly: with W = 8,
  // 100 bytes become 104.
  ulSize = (ulSize + W - 1) / W * W;
  void *p_vStorage = malloc(ulSize);
  const uintptr_t ulAddress = reinterpret_cast<uintptr_t>(p_vStorage);
  // A failed malloc gives address 0, which passes this test and is caught by the null check that
  // follows.
  if (ulAddress % W != 0) fn_vRaiseMisaligned(MEM_C_uwErrBlockMisaligned, ulAddress);
  if (!p_vStorage) {
    fn_vRaise(MEM_C_uwErrCreateBlockFailed);
    return;
  }
  tdxMemWord *p_xChunk = static_cast<tdxMemWord *>(p_vStorage);
  // The new block is a single free chunk spanning the whole storage.
  fn_vSetLen(p_xChunk, ulSize / W);
  fn_vSetNext(p_xChunk, nullptr);
  p_stBlock->p_ucBegin = static_cast<uint8_t *>(p_vStorage);
  // Inclusive end: the address of the last byte. Size computations therefore add 1.
  p_stBlock->p_ucEnd = p_stBlock->p_ucBegin + ulSize - 1;
  p_stBlock->p_xFreeHead = p_xChunk;
  p_stBlock->p_ucHighWater = p_stBlock->p_ucBegin;
  // Without a hint, a free walks the list from its head.
  p_stBlock->p_xFreeHint = nullptr;
}

// Drops the block's allocations at once by writing one free chunk over its start. The storage is
// kept, and addresses handed out earlier must no longer be used.
void MEM_fn_vResetBlock(stMemoryBlock *p_stBlock) {
  tdxMemWord *p_xChunk = reinterpret_cast<tdxMemWord *>(p_stBlock->p_ucBegin);
  fn_vSetLen(p_xChunk, static_cast<size_t>(p_stBlock->p_ucEnd + 1 - p_stBlock->p_ucBegin) / W);
  fn_vSetNext(p_xChunk, nullptr);
  p_stBlock->p_xFreeHead = p_xChunk;
  p_stBlock->p_ucHighWater = p_stBlock->p_ucBegin;
  p_stBlock->p_xFreeHint = nullptr;
}

// The descriptor keeps its old pointers, so the block must be created again before further use.
void MEM_fn_vFreeBlockStorage(stMemoryBlock *p_stBlock) { free(p_stBlock->p_ucBegin); }

// ---- static mode ----

void *MEM_fn_p_vAllocStatic(size_t ulSize) {
  if (ulSize == 0) {
    fn_vRaise(MEM_C_uwErrZeroSize);
    return nullptr;
  }
  stMemoryBlock *p_stBlock = g_p_stMemCurrentBlock;
  const size_t ulNeed = fn_ulChunkWords(ulSize);
  tdxMemWord *p_xPrev = nullptr;
  // A size that cannot be represented (0 words) skips the search and ends in the no-space error.
  tdxMemWord *p_xChunk = ulNeed ? p_stBlock->p_xFreeHead : nullptr;
  // First fit: stops at the lowest chunk that is large enough and remembers its predecessor, which
  // is needed to relink the list.
  while (p_xChunk && fn_ulLen(p_xChunk) < ulNeed) {
    p_xPrev = p_xChunk;
    p_xChunk = fn_p_xNext(p_xChunk);
  }
  if (!p_xChunk) {
    fn_vRaiseNoSpace(ulNeed ? ulNeed : SIZE_MAX / W);
    return nullptr;
  }
  // The allocation takes the front and the tail stays free: from 10 free words with 4 needed,
  // words 0 to 3 are handed out and a free chunk of 6 starts at word 4. It takes the old chunk's
  // place in the list, so address order holds.
  const size_t ulRest = fn_ulLen(p_xChunk) - ulNeed;
  size_t ulTaken = ulNeed;
  if (ulRest >= C_ulMemMinChunkWords) {
    tdxMemWord *p_xFree = p_xChunk + ulNeed;
    fn_vSetLen(p_xFree, ulRest);
    fn_vSetNext(p_xFree, fn_p_xNext(p_xChunk));
    fn_vRelink(p_stBlock, p_xPrev, p_xFree);
    // The hint must name a listed free chunk, and this one is leaving the list.
    if (p_stBlock->p_xFreeHint == p_xChunk) p_stBlock->p_xFreeHint = p_xFree;
  } else {
    ulTaken += ulRest; // a rest too small for a free chunk stays with the allocation
    fn_vRelink(p_stBlock, p_xPrev, fn_p_xNext(p_xChunk));
    // The whole chunk is gone, so the hint falls back to its predecessor, or to null when it was
    // the head.
    if (p_stBlock->p_xFreeHint == p_xChunk) p_stBlock->p_xFreeHint = p_xPrev;
  }
  fn_vSetLen(p_xChunk, ulTaken);
  fn_vRaiseHighWater(p_stBlock, p_xChunk);
  return p_xChunk + 1;
}

void MEM_fn_vFreeStatic(void *p_vAddress) {
  if (!p_vAddress) return;
  stMemoryBlock *p_stBlock = g_p_stMemCurrentBlock;
  tdxMemWord *p_xChunk = static_cast<tdxMemWord *>(p_vAddress) - 1;
  // The list is in address order: a walk may start at any listed free chunk below
  // the address (the hint) and finds the same neighbours as one from the head.
  tdxMemWord *p_xBelow = nullptr;
  tdxMemWord *p_xAbove = p_stBlock->p_xFreeHead;
  // A hint at or above the chunk is useless, since the walk only moves upwards and would miss the
  // lower neighbour.
  if (p_stBlock->p_xFreeHint && p_stBlock->p_xFreeHint < p_xChunk) {
    p_xBelow = p_stBlock->p_xFreeHint;
    p_xAbove = fn_p_xNext(p_xBelow);
  }
  while (p_xAbove && p_xAbove < p_xChunk) {
    p_xBelow = p_xAbove;
    p_xAbove = fn_p_xNext(p_xAbove);
  }
  // Merges upwards first, so that the merge below takes in the combined length: 4 words below, 3
  // freed and 5 above give 8, then 12.
  fn_vMakeFree(p_xChunk, fn_ulLen(p_xChunk), p_xAbove);
  // Each branch sets the hint anew, because the chunk it named may just have been merged away.
  if (!p_xBelow) {
    p_stBlock->p_xFreeHead = p_xChunk;
    p_stBlock->p_xFreeHint = p_xChunk;
  } else if (fn_p_xEndOf(p_xBelow) == p_xChunk) {
    fn_vSetLen(p_xBelow, fn_ulLen(p_xBelow) + fn_ulLen(p_xChunk));
    fn_vSetNext(p_xBelow, fn_p_xNext(p_xChunk));
    p_stBlock->p_xFreeHint = p_xBelow;
  } else {
    fn_vSetNext(p_xBelow, p_xChunk);
    p_stBlock->p_xFreeHint = p_xChunk;
  }
}

// Resizes and also packs downwards: the data may move even when the size stays equal or shrinks.
// In order, it tries a free chunk below that holds the whole request, then the touching
// neighbours, then a new allocation. On failure it returns null and the old chunk stays valid.
void *MEM_fn_p_vReallocStatic(void *p_vAddress, size_t ulSize) {
  if (!p_vAddress) return MEM_fn_p_vAllocStatic(ulSize);
  if (ulSize == 0) {
    MEM_fn_vFreeStatic(p_vAddress);
    return nullptr;
  }
  stMemoryBlock *p_stBlock = g_p_stMemCurrentBlock;
  p_stBlock->p_xFreeHint = nullptr; // the paths below edit the list directly
  tdxMemWord *p_xChunk = static_cast<tdxMemWord *>(p_vAddress) - 1;
  const size_t ulOld = fn_ulLen(p_xChunk);
  const size_t ulNew = fn_ulChunkWords(ulSize);
  if (ulNew == 0) {
    fn_vRaiseNoSpace(SIZE_MAX / W);
    return nullptr;
  }

  // L: highest free chunk below (LL before it); R: lowest free chunk above; and
  // whether some free chunk below is large enough.
  tdxMemWord *p_xLL = nullptr, *p_xL = nullptr, *p_xR = p_stBlock->p_xFreeHead;
  bool bFitsBelow = false;
  // p_xR ends at the first free chunk above, with p_xL and p_xLL the two before it, either of
  // which may be null.
  while (p_xR && p_xR < p_xChunk) {
    if (fn_ulLen(p_xR) >= ulNew) bFitsBelow = true;
    p_xLL = p_xL;
    p_xL = p_xR;
    p_xR = fn_p_xNext(p_xR);
  }
  const bool bLAdjacent = p_xL && fn_p_xEndOf(p_xL) == p_xChunk;
  const bool bRAdjacent = p_xR && fn_p_xEndOf(p_xChunk) == p_xR;

  auto fn_p_vMoveToNew = [&](size_t ulCopyWords) -> void * {
    tdxMemWord *p_xNew = static_cast<tdxMemWord *>(MEM_fn_p_vAllocStatic(ulSize));
    if (!p_xNew) return nullptr;
    // Copies payload words without the header. The old chunk is freed only afterwards, because
    // freeing writes a link into its first payload word.
    memmove(p_xNew, p_xChunk + 1, ulCopyWords * W);
    MEM_fn_vFreeStatic(p_xChunk + 1);
    fn_vRaiseHighWater(p_stBlock, p_xNew - 1);
    return p_xNew;
  };

  // First fit then picks a chunk below this one, so the data moves down. The count is the smaller
  // payload, one word less than the chunk length.
  if (bFitsBelow) return fn_p_vMoveToNew((ulOld < ulNew ? ulOld : ulNew) - 1);

  tdxMemWord *p_xResult = p_xChunk;
  size_t ulResultLen = ulNew;
  if (ulOld == ulNew) {
    if (!bLAdjacent) return p_vAddress;
    // Must be read before the move, which overwrites this header.
    const size_t ulLLen = fn_ulLen(p_xL);
    memmove(p_xL, p_xChunk, ulOld * W);
    p_xResult = p_xL;
    // The gap passes from below the chunk to above it. With 3 free words at 10 and a chunk of 5 at
    // 13, the chunk moves to 10 and the gap to 15, still ending at 18.
    tdxMemWord *p_xFree = p_xL + ulOld;
    fn_vMakeFree(p_xFree, ulLLen, p_xR);
    fn_vRelink(p_stBlock, p_xLL, p_xFree);
  } else if (ulOld > ulNew) {
    const size_t ulD = ulOld - ulNew;
    if (bLAdjacent) {
      const size_t ulLLen = fn_ulLen(p_xL);
      // Only the words that remain are moved; the cut-off tail joins the gap in one free chunk.
      memmove(p_xL, p_xChunk, ulNew * W);
      p_xResult = p_xL;
      tdxMemWord *p_xFree = p_xL + ulNew;
      fn_vMakeFree(p_xFree, ulLLen + ulD, p_xR);
      fn_vRelink(p_stBlock, p_xLL, p_xFree);
    } else if (bRAdjacent) {
      tdxMemWord *p_xFree = p_xChunk + ulNew;
      // Length and link are read before the new header is written: when one word is released,
      // p_xFree[1] is the same word as p_xR[0].
      const size_t ulRLen = fn_ulLen(p_xR);
      tdxMemWord *p_xRNext = fn_p_xNext(p_xR);
      fn_vSetLen(p_xFree, ulD + ulRLen);
      fn_vSetNext(p_xFree, p_xRNext);
      fn_vRelink(p_stBlock, p_xL, p_xFree);
    } else if (ulD >= C_ulMemMinChunkWords) {
      tdxMemWord *p_xFree = p_xChunk + ulNew;
      fn_vSetLen(p_xFree, ulD);
      fn_vSetNext(p_xFree, p_xR);
      fn_vRelink(p_stBlock, p_xL, p_xFree);
    } else {
      return p_vAddress; // one word cannot form a free chunk: keep the old length
    }
  } else {
    // Only the extra words have to come from neighbours, since the chunk's own words are reused.
    const size_t ulE = ulNew - ulOld;
    const size_t ulLLen = bLAdjacent ? fn_ulLen(p_xL) : 0;
    const size_t ulRLen = bRAdjacent ? fn_ulLen(p_xR) : 0;
    if (bLAdjacent && ulLLen >= ulE) {
      memmove(p_xL, p_xChunk, ulOld * W);
      p_xResult = p_xL;
      // With an old length of 4, a new one of 6 and 5 free words below, 2 are used and 3 stay free
      // behind the moved chunk.
      const size_t ulRest = ulLLen - ulE;
      if (ulRest >= C_ulMemMinChunkWords) {
        tdxMemWord *p_xFree = p_xL + ulNew;
        fn_vMakeFree(p_xFree, ulRest, p_xR);
        fn_vRelink(p_stBlock, p_xLL, p_xFree);
      } else {
        ulResultLen += ulRest;
        fn_vRelink(p_stBlock, p_xLL, p_xR);
      }
    } else if (bLAdjacent && bRAdjacent && ulLLen + ulRLen >= ulE) {
      // Saved first, because the grown chunk or the new free header may cover the upper chunk's
      // link.
      tdxMemWord *p_xRNext = fn_p_xNext(p_xR);
      memmove(p_xL, p_xChunk, ulOld * W);
      p_xResult = p_xL;
      fn_vKeepRest(p_stBlock, p_xLL, p_xL + ulNew, ulLLen + ulRLen - ulE, p_xRNext, &ulResultLen);
    } else if (bRAdjacent && ulRLen >= ulE) {
      // Grows upwards without copying. This is reached only when no free chunk touches from below,
      // as otherwise the sum tested before would have sufficed.
      tdxMemWord *p_xRNext = fn_p_xNext(p_xR);
      fn_vKeepRest(p_stBlock, p_xL, p_xChunk + ulNew, ulRLen - ulE, p_xRNext, &ulResultLen);
    } else {
      return fn_p_vMoveToNew(ulOld - 1);
    }
  }
  // A move carried the old length along, and a rest too small to be free may have been added to
  // the result.
  fn_vSetLen(p_xResult, ulResultLen); // the length is written last
  fn_vRaiseHighWater(p_stBlock, p_xResult);
  return p_xResult + 1;
}

// ---- dynamic mode ----

void *MEM_fn_p_vAllocDynamic(size_t ulSize) {
  if (ulSize == 0) {
    fn_vRaise(MEM_C_uwErrZeroSize);
    return nullptr;
  }
  const size_t ulWords = fn_ulChunkWords(ulSize);
  // The second test keeps the multiplication by W in the malloc call from wrapping.
  if (ulWords == 0 || ulWords > SIZE_MAX / W) {
    fn_vRaise(MEM_C_uwErrDynamicAllocFailed);
    return nullptr;
  }
  tdxMemWord *p_xChunk = static_cast<tdxMemWord *>(malloc(ulWords * W));
  const uintptr_t ulAddress = reinterpret_cast<uintptr_t>(p_xChunk);
  if (ulAddress % W != 0) fn_vRaiseMisaligned(MEM_C_uwErrDynamicMisaligned, ulAddress);
  if (!p_xChunk) {
    fn_vRaise(MEM_C_uwErrDynamicAllocFailed);
    return nullptr;
  }
  // Dynamic chunks keep the length as well, so that a later resize knows how much to copy.
  fn_vSetLen(p_xChunk, ulWords);
  return p_xChunk + 1;
}

void MEM_fn_vFreeRaw(void *p_vAddress) {
  if (!p_vAddress) return;
  // malloc returned the header's address, one word before the caller's.
  free(static_cast<tdxMemWord *>(p_vAddress) - 1);
}

// Moves the data to a new allocation when the word count changes. If that allocation fails, the
// old chunk is left untouched.
static void *fn_p_vReallocDynamic(void *p_vAddress, size_t ulSize) {
  if (!p_vAddress) return MEM_fn_p_vAllocDynamic(ulSize);
  if (ulSize == 0) {
    MEM_fn_vFreeRaw(p_vAddress);
    return nullptr;
  }
  const size_t ulOld = fn_ulLen(static_cast<tdxMemWord *>(p_vAddress) - 1);
  const size_t ulNew = fn_ulChunkWords(ulSize);
  // Sizes that round to the same word count need no move: with W = 8, 17 and 24 bytes both take 4
  // words.
  if (ulNew == ulOld) return p_vAddress;
  void *p_vNew = MEM_fn_p_vAllocDynamic(ulSize);
  if (!p_vNew) return nullptr;
  memcpy(p_vNew, p_vAddress, ((ulOld < ulNew ? ulOld : ulNew) - 1) * W);
  MEM_fn_vFreeRaw(p_vAddress);
  return p_vNew;
}

// ---- mode dispatch ----

void *MEM_fn_p_vAlloc(size_t ulSize) {
  return g_ucMemBlockId == C_ucMemDynamicMode ? MEM_fn_p_vAllocDynamic(ulSize) : MEM_fn_p_vAllocStatic(ulSize);
}

void MEM_fn_vFree(void *p_vAddress) {
  if (g_ucMemBlockId == C_ucMemDynamicMode) MEM_fn_vFreeRaw(p_vAddress);
  else MEM_fn_vFreeStatic(p_vAddress);
}

void *MEM_fn_p_vRealloc(void *p_vAddress, size_t ulSize) {
  return g_ucMemBlockId == C_ucMemDynamicMode ? fn_p_vReallocDynamic(p_vAddress, ulSize)
                                              : MEM_fn_p_vReallocStatic(p_vAddress, ulSize);
}

// ---- maintenance ----

void MEM_fn_vCompact(void **a_p_p_vPointers, uint16_t uwCount) {
  // Exchange sort of the pointer variables by the addresses they hold.
  for (uint16_t i = 0; i < uwCount; ++i) {
    for (uint16_t j = static_cast<uint16_t>(i + 1); j < uwCount; ++j) {
      // The array holds addresses of pointer variables, so each comparison goes through two
      // levels. The array itself is left reordered.
      if (*static_cast<uint8_t **>(a_p_p_vPointers[j]) < *static_cast<uint8_t **>(a_p_p_vPointers[i])) {
        void *p_vSwap = a_p_p_vPointers[i];
        a_p_p_vPointers[i] = a_p_p_vPointers[j];
        a_p_p_vPointers[j] = p_vSwap;
      }
    }
  }
  // Resizing a chunk to its own size moves it into a gap below. Going upwards in address passes
  // the gap on to the next chunk, whereas another order could leave holes behind.
  for (uint16_t i = 0; i < uwCount; ++i) {
    void **p_p_vVariable = static_cast<void **>(a_p_p_vPointers[i]);
    tdxMemWord *p_xPayload = static_cast<tdxMemWord *>(*p_p_vVariable);
    // Read again for each pointer, since the previous move may have shifted the first free chunk.
    const tdxMemWord *p_xHead = g_p_stMemCurrentBlock->p_xFreeHead;
    // Nothing below the first free chunk can move down, and null pointers are skipped.
    if (!p_xPayload || !p_xHead || p_xPayload <= p_xHead) continue;
    *p_p_vVariable = MEM_fn_p_vRealloc(p_xPayload, (fn_ulLen(p_xPayload - 1) - 1) * W);
  }
}

stMemBlockStatistics MEM_fn_stGetBlockStatistics(const stMemoryBlock *p_stBlock) {
  stMemBlockStatistics stStats{};
  stStats.ulBlockBytes = static_cast<size_t>(p_stBlock->p_ucEnd + 1 - p_stBlock->p_ucBegin);
  // The mark is the last byte used, so 1 is added; an untouched block therefore reports 1 byte.
  stStats.ulHighWaterBytes = static_cast<size_t>(p_stBlock->p_ucHighWater - p_stBlock->p_ucBegin) + 1;
  tdxMemWord *p_xChunk = reinterpret_cast<tdxMemWord *>(p_stBlock->p_ucBegin);
  tdxMemWord *p_xEnd = reinterpret_cast<tdxMemWord *>(p_stBlock->p_ucEnd + 1);
  const tdxMemWord *p_xNextFree = p_stBlock->p_xFreeHead;
  long lFreeCount = 0;
  size_t ulFreeWords = 0, ulLastFreeWords = 0;
  // Steps from chunk to chunk by length. As the free list is in address order, a chunk is free
  // exactly when it is the next one expected from the list.
  while (p_xChunk < p_xEnd) {
    const size_t ulLen = fn_ulLen(p_xChunk);
    // A zero length would loop forever and an overlong one would leave the block; stopping short
    // of the end makes bValid false.
    if (ulLen == 0 || ulLen > static_cast<size_t>(p_xEnd - p_xChunk)) break;
    if (p_xChunk == p_xNextFree) {
      ++lFreeCount;
      ulFreeWords += ulLen;
      ulLastFreeWords = ulLen;
      p_xNextFree = fn_p_xNext(p_xChunk);
    } else {
      ++stStats.lAllocCount;
      stStats.ulAllocWords += ulLen;
    }
    p_xChunk += ulLen;
  }
  stStats.bValid = p_xChunk == p_xEnd;
  // The free chunk at the highest address counts as what remains and those before it as lost: free
  // chunks of 3, 5 and 20 words give 2 lost chunks with 8 words, and 20 remaining.
  if (lFreeCount > 0) {
    stStats.lLostCount = lFreeCount - 1;
    stStats.ulLostWords = ulFreeWords - ulLastFreeWords;
    stStats.ulRemainWords = ulLastFreeWords;
  }
  return stStats;
}

void MEM_fn_vPrintStatistics(const char *szTitle, stMemoryBlock *a_stBlocks, uint8_t ucBlockCount) {
  char szLine[256];
  snprintf(szLine, sizeof szLine, "\n===> Print the used Static memory on %s : <===\n", szTitle ? szTitle : "");
  Erm_fn_vOutputMessage(szLine, "");
  Erm_fn_vOutputMessage("===> Without __DEBUG_MALLOC_MODE__ <===\n\n", "");
  for (uint8_t i = 0; i < ucBlockCount; ++i) {
    snprintf(szLine, sizeof szLine, "\tThe block #%d:\n", i);
    Erm_fn_vOutputMessage(szLine, "");
    const stMemBlockStatistics stStats = MEM_fn_stGetBlockStatistics(&a_stBlocks[i]);
    // The figures of an incomplete walk mean nothing, so the block is reported and skipped.
    if (!stStats.bValid) {
      Erm_fn_vOutputMessage("\t\t --> not valid (should be not initialized)\n", "");
      continue;
    }
    const double dBlock = static_cast<double>(stStats.ulBlockBytes);
    auto fn_vReport = [&](const char *szWhat, size_t ulBytes) {
      snprintf(szLine, sizeof szLine, "\t\t\t -> %.2f%% %s i.e %zub (%.2fKb; %.2fMb) / %zub (%.2fKb; %.2fMb)\n",
               100.0 * static_cast<double>(ulBytes) / dBlock, szWhat, ulBytes, ulBytes / 1024.0, ulBytes / 1048576.0,
               stStats.ulBlockBytes, dBlock / 1024.0, dBlock / 1048576.0);
      Erm_fn_vOutputMessage(szLine, "");
    };
    Erm_fn_vOutputMessage("\t\t --> MaxMen status: The higher allocation\n", "");
    fn_vReport("used", stStats.ulHighWaterBytes);
    Erm_fn_vOutputMessage("\t\t --> Current status:\n", "");
    fn_vReport("used  for allocation", stStats.ulAllocWords * W);
    fn_vReport("lost for the management of free", stStats.ulLostWords * W);
    fn_vReport("remain", stStats.ulRemainWords * W);
    // Adds the highest free chunk back to the lost ones to give the full number of free chunks.
    snprintf(szLine, sizeof szLine, "\t\t\t -> There are %ld allocation(s) & %ld free(s)\n", stStats.lAllocCount,
             stStats.lLostCount + (stStats.ulRemainWords ? 1 : 0));
    Erm_fn_vOutputMessage(szLine, "");
  }
}
