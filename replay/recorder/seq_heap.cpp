// The recorder heap (see seq_heap.h).
#include "replay/recorder/seq_heap.h"

#include "core/erm.h"
#include "core/mmg.h"

int64_t *g_p_lSeqHeap = nullptr;
int64_t *g_p_lSeqHeapEnd = nullptr;
size_t g_ulSeqHeapSize = SEQ_C_ulHeapDefaultSize;

namespace {

constexpr int64_t C_llWord = static_cast<int64_t>(sizeof(int64_t));

int64_t *fn_p_lNextBlock(int64_t *p_lBlock) {
  const int64_t llSize = *p_lBlock < 0 ? -*p_lBlock : *p_lBlock;
  return p_lBlock + 1 + llSize / C_llWord;
}

// A block header that lies wholly inside the heap.
bool fn_bInside(const int64_t *p_lBlock) { return p_lBlock >= g_p_lSeqHeap && p_lBlock < g_p_lSeqHeapEnd; }

void fn_vLayOut() {
  const int64_t llBytes = (g_p_lSeqHeapEnd - g_p_lSeqHeap) * C_llWord;
  g_p_lSeqHeap[0] = llBytes - 2 * C_llWord;
  g_p_lSeqHeapEnd[-1] = 0;
}

} // namespace

size_t SEQ_fn_ulHeapSize() {
  return g_p_lSeqHeap == nullptr ? 0 : static_cast<size_t>(g_p_lSeqHeapEnd - g_p_lSeqHeap) * sizeof(int64_t);
}

int64_t *SEQ_fn_p_stCreateHeap() {
  const size_t ulSize = g_ulSeqHeapSize / SEQ_C_ulHeapGranule * SEQ_C_ulHeapGranule;
  g_p_lSeqHeap = nullptr;
  g_p_lSeqHeapEnd = nullptr;
  // Too small for a block and the end word: no heap.
  void *p_vArea = ulSize >= 3 * SEQ_C_ulHeapGranule ? MEM_fn_p_vAlloc(ulSize) : nullptr;
  if (Erm_fn_uwGetLastError(g_ucMemModuleId, ERM_C_ulOwnerGame) != 0) {
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    Erm_fn_vRaiseError(g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow);
  }
  if (p_vArea == nullptr) return nullptr;
  g_p_lSeqHeap = static_cast<int64_t *>(p_vArea);
  g_p_lSeqHeapEnd = g_p_lSeqHeap + ulSize / sizeof(int64_t);
  fn_vLayOut();
  return g_p_lSeqHeap;
}

int32_t SEQ_fn_lResetHeap() {
  if (g_p_lSeqHeap == nullptr) return -1;
  fn_vLayOut();
  return 0;
}

void *SEQ_fn_p_vHeapAlloc(size_t ulSize) {
  if (ulSize == 0 || g_p_lSeqHeap == nullptr || g_p_lSeqHeap[0] == 0) return nullptr;
  // Mend: a size near the top of the range cannot wrap when rounded up to the granule.
  if (ulSize > SEQ_fn_ulHeapSize()) return nullptr;
  const int64_t llWanted = static_cast<int64_t>((ulSize + SEQ_C_ulHeapGranule - 1) & ~(SEQ_C_ulHeapGranule - 1));
  for (int64_t *p_lBlock = g_p_lSeqHeap; fn_bInside(p_lBlock) && *p_lBlock != 0; p_lBlock = fn_p_lNextBlock(p_lBlock)) {
    const int64_t llSize = *p_lBlock;
    if (llSize < llWanted) continue;
    if (llSize > llWanted + C_llWord) {
      p_lBlock[1 + llWanted / C_llWord] = llSize - llWanted - C_llWord;
      *p_lBlock = -llWanted;
    } else {
      *p_lBlock = -llSize;
    }
    return p_lBlock + 1;
  }
  return nullptr;
}

int32_t SEQ_fn_vHeapFree(void *p_vAddress) {
  int64_t *p_lData = static_cast<int64_t *>(p_vAddress);
  if (g_p_lSeqHeap == nullptr || p_lData <= g_p_lSeqHeap || p_lData >= g_p_lSeqHeapEnd) return -1;
  int64_t *p_lPrevious = nullptr;
  for (int64_t *p_lBlock = g_p_lSeqHeap; fn_bInside(p_lBlock) && *p_lBlock != 0 && p_lBlock + 1 <= p_lData;
       p_lBlock = fn_p_lNextBlock(p_lBlock)) {
    if (p_lBlock + 1 != p_lData) {
      p_lPrevious = p_lBlock;
      continue;
    }
    if (*p_lBlock > 0) return -1;
    int64_t *p_lFreed = p_lBlock;
    if (p_lPrevious != nullptr && *p_lPrevious > 0) {
      *p_lPrevious += -*p_lBlock + C_llWord;
      p_lFreed = p_lPrevious;
    } else {
      *p_lBlock = -*p_lBlock;
    }
    int64_t *p_lNext = fn_p_lNextBlock(p_lFreed);
    if (fn_bInside(p_lNext) && *p_lNext > 0) *p_lFreed += *p_lNext + C_llWord;
    return 0;
  }
  return -1;
}

void SEQ_fn_vHeapRelease(void *p_vAddress) {
  if (p_vAddress != nullptr) SEQ_fn_vHeapFree(p_vAddress);
}

int64_t SEQ_fn_lLargestFreeBlock() {
  if (g_p_lSeqHeap == nullptr) return 0;
  int64_t llLargest = 0;
  for (int64_t *p_lBlock = g_p_lSeqHeap; fn_bInside(p_lBlock) && *p_lBlock != 0; p_lBlock = fn_p_lNextBlock(p_lBlock))
    if (*p_lBlock > llLargest) llLargest = *p_lBlock;
  return llLargest;
}
