// The recorder heap (see seq_heap.h).
#include "replay/recorder/seq_heap.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "core/erm.h"
#include "core/mmg.h"

int64_t *g_p_lSeqHeap = nullptr;
int64_t *g_p_lSeqHeapEnd = nullptr;
size_t g_ulSeqHeapSize = SEQ_C_ulHeapDefaultSize;

namespace {

// The heap last taken in the dynamic mode. Made again while it is still the heap, it is
// given back first; one taken from a static block goes with its block.
void *g_p_vDynamicHeap = nullptr;

constexpr int64_t C_llWord = static_cast<int64_t>(sizeof(int64_t));

int64_t *fn_p_lNextBlock(int64_t *p_lBlock) {
  const int64_t llSize = *p_lBlock < 0 ? -*p_lBlock : *p_lBlock;
  return p_lBlock + 1 + llSize / C_llWord;
}

// A block header that lies wholly inside the heap.
bool fn_bInside(const int64_t *p_lBlock) { return p_lBlock >= g_p_lSeqHeap && p_lBlock < g_p_lSeqHeapEnd; }

// The index of the chain, beside the heap, so that allocation and freeing never walk it:
// - one bit per heap word, set where a block's size word stands (a_ullStarts), and one bit
//   per word of those bits that is not 0 (a_ullFilled), to find the block before another;
// - the heap cut into pieces of 64 words, one per word of a_ullStarts, and a tree of the
//   largest free block whose size word stands in each piece (a_llLargest: node n holds the
//   larger of nodes 2n and 2n + 1, the pieces are the leaves from ulLeaves on), so that the
//   first free block large enough is the first one of the leftmost piece that holds one.
// The index describes the heap between p_lBase and p_lEnd; another heap is indexed anew.
struct stChainIndex {
  int64_t *p_lBase = nullptr;
  int64_t *p_lEnd = nullptr;
  std::vector<uint64_t> a_ullStarts;
  std::vector<uint64_t> a_ullFilled;
  std::vector<int64_t> a_llLargest;
  size_t ulLeaves = 0;
};

stChainIndex g_stIndex;

size_t fn_ulWordOf(const int64_t *p_lBlock) { return static_cast<size_t>(p_lBlock - g_stIndex.p_lBase); }

void fn_vMarkStart(const int64_t *p_lBlock, bool bStart) {
  const size_t ulWord = fn_ulWordOf(p_lBlock);
  const size_t ulPiece = ulWord / 64;
  uint64_t &ullBits = g_stIndex.a_ullStarts[ulPiece];
  if (bStart) ullBits |= uint64_t{1} << (ulWord % 64);
  else ullBits &= ~(uint64_t{1} << (ulWord % 64));
  const uint64_t ullFilled = uint64_t{1} << (ulPiece % 64);
  if (ullBits != 0) g_stIndex.a_ullFilled[ulPiece / 64] |= ullFilled;
  else g_stIndex.a_ullFilled[ulPiece / 64] &= ~ullFilled;
}

bool fn_bIsStart(const int64_t *p_lBlock) {
  const size_t ulWord = fn_ulWordOf(p_lBlock);
  return ((g_stIndex.a_ullStarts[ulWord / 64] >> (ulWord % 64)) & 1) != 0;
}

// The largest free block of the piece of the size word at p_lBlock, set again in the tree.
void fn_vUpdatePiece(const int64_t *p_lBlock) {
  const size_t ulPiece = fn_ulWordOf(p_lBlock) / 64;
  int64_t llLargest = 0;
  for (uint64_t ullBits = g_stIndex.a_ullStarts[ulPiece]; ullBits != 0; ullBits &= ullBits - 1) {
    const int64_t llSize = g_stIndex.p_lBase[ulPiece * 64 + static_cast<size_t>(std::countr_zero(ullBits))];
    if (llSize > llLargest) llLargest = llSize;
  }
  std::vector<int64_t> &a_ll = g_stIndex.a_llLargest;
  size_t ulNode = g_stIndex.ulLeaves + ulPiece;
  a_ll[ulNode] = llLargest;
  for (ulNode /= 2; ulNode >= 1; ulNode /= 2) {
    const int64_t llMax = a_ll[2 * ulNode] > a_ll[2 * ulNode + 1] ? a_ll[2 * ulNode] : a_ll[2 * ulNode + 1];
    if (a_ll[ulNode] == llMax) break;
    a_ll[ulNode] = llMax;
  }
}

bool fn_bSamePiece(const int64_t *p_lA, const int64_t *p_lB) {
  return fn_ulWordOf(p_lA) / 64 == fn_ulWordOf(p_lB) / 64;
}

// The index of the heap as its chain stands.
void fn_vBuildIndex() {
  stChainIndex &st = g_stIndex;
  st.p_lBase = g_p_lSeqHeap;
  st.p_lEnd = g_p_lSeqHeapEnd;
  const size_t ulWords = static_cast<size_t>(g_p_lSeqHeapEnd - g_p_lSeqHeap);
  const size_t ulPieces = (ulWords + 63) / 64;
  st.a_ullStarts.assign(ulPieces, 0);
  st.a_ullFilled.assign((ulPieces + 63) / 64, 0);
  st.ulLeaves = std::bit_ceil(ulPieces);
  st.a_llLargest.assign(2 * st.ulLeaves, 0);
  for (int64_t *p_lBlock = g_p_lSeqHeap; fn_bInside(p_lBlock) && *p_lBlock != 0; p_lBlock = fn_p_lNextBlock(p_lBlock)) {
    fn_vMarkStart(p_lBlock, true);
    const size_t ulLeaf = st.ulLeaves + fn_ulWordOf(p_lBlock) / 64;
    if (*p_lBlock > st.a_llLargest[ulLeaf]) st.a_llLargest[ulLeaf] = *p_lBlock;
  }
  for (size_t ulNode = st.ulLeaves - 1; ulNode >= 1; --ulNode)
    st.a_llLargest[ulNode] = std::max(st.a_llLargest[2 * ulNode], st.a_llLargest[2 * ulNode + 1]);
}

// The index, made anew when the heap is another than the one it describes.
void fn_vEnsureIndex() {
  if (g_stIndex.p_lBase != g_p_lSeqHeap || g_stIndex.p_lEnd != g_p_lSeqHeapEnd) fn_vBuildIndex();
}

// The block before the one at p_lBlock, null for the first.
int64_t *fn_p_lPreviousBlock(const int64_t *p_lBlock) {
  const size_t ulWord = fn_ulWordOf(p_lBlock);
  size_t ulPiece = ulWord / 64;
  uint64_t ullBits = g_stIndex.a_ullStarts[ulPiece] & ((uint64_t{1} << (ulWord % 64)) - 1);
  if (ullBits == 0) {
    // The last piece before this one that holds a size word.
    size_t ulGroup = ulPiece / 64;
    uint64_t ullFilled = g_stIndex.a_ullFilled[ulGroup] & ((uint64_t{1} << (ulPiece % 64)) - 1);
    while (ullFilled == 0) {
      if (ulGroup == 0) return nullptr;
      ullFilled = g_stIndex.a_ullFilled[--ulGroup];
    }
    ulPiece = ulGroup * 64 + 63 - static_cast<size_t>(std::countl_zero(ullFilled));
    ullBits = g_stIndex.a_ullStarts[ulPiece];
  }
  return g_stIndex.p_lBase + ulPiece * 64 + 63 - static_cast<size_t>(std::countl_zero(ullBits));
}

// The first free block of at least llWanted bytes, null when none.
int64_t *fn_p_lFirstFit(int64_t llWanted) {
  const std::vector<int64_t> &a_ll = g_stIndex.a_llLargest;
  if (a_ll[1] < llWanted) return nullptr;
  size_t ulNode = 1;
  while (ulNode < g_stIndex.ulLeaves) ulNode = a_ll[2 * ulNode] >= llWanted ? 2 * ulNode : 2 * ulNode + 1;
  const size_t ulPiece = ulNode - g_stIndex.ulLeaves;
  for (uint64_t ullBits = g_stIndex.a_ullStarts[ulPiece]; ullBits != 0; ullBits &= ullBits - 1) {
    int64_t *p_lBlock = g_stIndex.p_lBase + ulPiece * 64 + static_cast<size_t>(std::countr_zero(ullBits));
    if (*p_lBlock >= llWanted) return p_lBlock;
  }
  return nullptr;
}

void fn_vLayOut() {
  const int64_t llBytes = (g_p_lSeqHeapEnd - g_p_lSeqHeap) * C_llWord;
  g_p_lSeqHeap[0] = llBytes - 2 * C_llWord;
  g_p_lSeqHeapEnd[-1] = 0;
  fn_vBuildIndex();
}

} // namespace

size_t SEQ_fn_ulHeapSize() {
  return g_p_lSeqHeap == nullptr ? 0 : static_cast<size_t>(g_p_lSeqHeapEnd - g_p_lSeqHeap) * sizeof(int64_t);
}

int64_t *SEQ_fn_p_stCreateHeap() {
  const size_t ulSize = g_ulSeqHeapSize / SEQ_C_ulHeapGranule * SEQ_C_ulHeapGranule;
  if (g_p_vDynamicHeap != nullptr && g_p_vDynamicHeap == g_p_lSeqHeap) MEM_fn_vFreeRaw(g_p_vDynamicHeap);
  g_p_vDynamicHeap = nullptr;
  g_p_lSeqHeap = nullptr;
  g_p_lSeqHeapEnd = nullptr;
  // Too small for a block and the end word: no heap.
  void *p_vArea = ulSize >= 3 * SEQ_C_ulHeapGranule ? MEM_fn_p_vAlloc(ulSize) : nullptr;
  if (Erm_fn_uwGetLastError(g_ucMemModuleId, ERM_C_ulOwnerGame) != 0) {
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    Erm_fn_vRaiseError(g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow);
  }
  if (p_vArea == nullptr) return nullptr;
  if (g_ucMemBlockId == C_ucMemDynamicMode) g_p_vDynamicHeap = p_vArea;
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
  fn_vEnsureIndex();
  int64_t *p_lBlock = fn_p_lFirstFit(llWanted);
  if (p_lBlock == nullptr) return nullptr;
  const int64_t llSize = *p_lBlock;
  if (llSize > llWanted + C_llWord) {
    int64_t *p_lRest = p_lBlock + 1 + llWanted / C_llWord;
    *p_lRest = llSize - llWanted - C_llWord;
    *p_lBlock = -llWanted;
    fn_vMarkStart(p_lRest, true);
    // Once the chain is changed: a piece set again gives what it gave the first time.
    if (!fn_bSamePiece(p_lRest, p_lBlock)) fn_vUpdatePiece(p_lRest);
  } else {
    *p_lBlock = -llSize;
  }
  fn_vUpdatePiece(p_lBlock);
  return p_lBlock + 1;
}

int32_t SEQ_fn_vHeapFree(void *p_vAddress) {
  const uintptr_t ulAddress = reinterpret_cast<uintptr_t>(p_vAddress);
  const uintptr_t ulStart = reinterpret_cast<uintptr_t>(g_p_lSeqHeap);
  if (g_p_lSeqHeap == nullptr || ulAddress <= ulStart || ulAddress >= reinterpret_cast<uintptr_t>(g_p_lSeqHeapEnd) ||
      (ulAddress - ulStart) % sizeof(int64_t) != 0)
    return -1;
  fn_vEnsureIndex();
  int64_t *p_lBlock = static_cast<int64_t *>(p_vAddress) - 1;
  // Only the data of a used block of the chain is freed.
  if (!fn_bIsStart(p_lBlock) || *p_lBlock >= 0) return -1;
  int64_t *p_lFreed = p_lBlock;
  int64_t *p_lPrevious = fn_p_lPreviousBlock(p_lBlock);
  if (p_lPrevious != nullptr && *p_lPrevious > 0) {
    *p_lPrevious += -*p_lBlock + C_llWord;
    fn_vMarkStart(p_lBlock, false);
    p_lFreed = p_lPrevious;
  } else {
    *p_lBlock = -*p_lBlock;
  }
  int64_t *p_lNext = fn_p_lNextBlock(p_lFreed);
  const bool bMergeNext = fn_bInside(p_lNext) && *p_lNext > 0;
  if (bMergeNext) {
    *p_lFreed += *p_lNext + C_llWord;
    fn_vMarkStart(p_lNext, false);
  }
  // Each piece that changed is set once the chain is changed (a piece set again would give
  // what it gave the first time).
  fn_vUpdatePiece(p_lBlock);
  if (bMergeNext && !fn_bSamePiece(p_lNext, p_lBlock)) fn_vUpdatePiece(p_lNext);
  if (!fn_bSamePiece(p_lFreed, p_lBlock) && !(bMergeNext && fn_bSamePiece(p_lFreed, p_lNext)))
    fn_vUpdatePiece(p_lFreed);
  return 0;
}

void SEQ_fn_vHeapRelease(void *p_vAddress) {
  if (p_vAddress != nullptr) SEQ_fn_vHeapFree(p_vAddress);
}

int64_t SEQ_fn_lLargestFreeBlock() {
  if (g_p_lSeqHeap == nullptr) return 0;
  fn_vEnsureIndex();
  return g_stIndex.a_llLargest[1];
}
