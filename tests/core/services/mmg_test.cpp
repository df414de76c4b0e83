// Memory manager: first-fit placement, release merging, reallocation, the
// dynamic mode, failures raised through the error manager, per-thread mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "core/erm.h"
#include "core/error.h"
#include "core/logs.h"
#include "core/mmg.h"
#include "core/shell.h"

namespace {

// The tests index payloads as uint64_t, one element per word, so their offsets and pointer
// differences rely on this being 8.
constexpr size_t W = C_ulMemWordSize;

// The length word sits just before the payload and counts itself: a 1-byte request gives a chunk
// of 2 words, header plus one payload word.
size_t fn_ulChunkWords(void *p_v) { return static_cast<size_t>(static_cast<tdxMemWord *>(p_v)[-1]); }
size_t fn_ulFreeWords(const tdxMemWord *p_xChunk) { return static_cast<size_t>(p_xChunk[0]); }
// A free chunk keeps its list link in word 1, where an allocated chunk has payload. That is why a
// free chunk needs at least 2 words; null ends the list.
const tdxMemWord *fn_p_xNextFree(const tdxMemWord *p_xChunk) {
  return reinterpret_cast<const tdxMemWord *>(static_cast<uintptr_t>(p_xChunk[1]));
}

// The block invariants: chunks tile the block, the free list is in address order,
// names exactly the free chunks met on the walk, and no two free chunks touch.
void fn_vCheckBlock(const stMemoryBlock *p_stBlock) {
  const tdxMemWord *p_xChunk = reinterpret_cast<const tdxMemWord *>(p_stBlock->p_ucBegin);
  // p_ucEnd is the address of the last byte, not one past it, hence the + 1.
  const tdxMemWord *p_xEnd = reinterpret_cast<const tdxMemWord *>(p_stBlock->p_ucEnd + 1);
  const tdxMemWord *p_xNextFree = p_stBlock->p_xFreeHead;
  bool bPreviousFree = false;
  while (p_xChunk < p_xEnd) {
    const size_t ulLen = p_xChunk[0];
    // The two length checks also keep the walk finite: a zero length would loop forever, and one
    // that is too large would step past the end.
    ASSERT_GE(ulLen, C_ulMemMinChunkWords);
    ASSERT_LE(ulLen, static_cast<size_t>(p_xEnd - p_xChunk));
    // Nothing in the header is consulted to tell free from used. A chunk counts as free when the
    // walk reaches it just as it is the next list entry, so an entry that is out of address order
    // or inside another chunk is never matched and is still pending at the end.
    const bool bFree = p_xChunk == p_xNextFree;
    ASSERT_FALSE(bFree && bPreviousFree) << "two free chunks touch";
    if (bFree) p_xNextFree = fn_p_xNextFree(p_xChunk);
    bPreviousFree = bFree;
    p_xChunk += ulLen;
  }
  ASSERT_EQ(p_xChunk, p_xEnd);
  ASSERT_EQ(p_xNextFree, nullptr) << "free list names a chunk outside the walk";
  // The release hint, when set, is one of the listed free chunks.
  if (p_stBlock->p_xFreeHint) {
    // The search stops at the hint or at the null that ends the list; in the second case the
    // comparison below fails, as the hint is not null.
    const tdxMemWord *p_xFree = p_stBlock->p_xFreeHead;
    while (p_xFree && p_xFree != p_stBlock->p_xFreeHint) p_xFree = fn_p_xNextFree(p_xFree);
    ASSERT_EQ(p_xFree, p_stBlock->p_xFreeHint) << "stale release hint";
  }
}

class MemTest : public ::testing::Test {
protected:
  // A null p_ucBegin means that no storage is held. Tests that release the block themselves reset
  // the descriptor to {} so that TearDown does not release it again.
  stMemoryBlock m_stBlock{};
  // Takes words, while the manager takes bytes. The block is selected as number 0, so later
  // allocations of this thread come from it and its errors are read from channel 0.
  void fn_vCreate(size_t ulWords) {
    MEM_fn_vCreateBlock(&m_stBlock, ulWords * W);
    ASSERT_NE(m_stBlock.p_ucBegin, nullptr);
    MEM_fn_vSelectBlock(0, &m_stBlock);
  }
  tdxMemWord *fn_p_xWord(size_t ulIndex) { return reinterpret_cast<tdxMemWord *>(m_stBlock.p_ucBegin) + ulIndex; }
  // Error channels are global, so a code left by an earlier test would otherwise satisfy or spoil
  // the checks of the next one.
  void SetUp() override {
    for (stErmChannel &stChannel : g_a_stErmChannel) stChannel = {};
  }
  // The thread goes back to dynamic mode because the descriptor is a member of the fixture and
  // disappears with it, whereas the selected mode outlives the test.
  void TearDown() override {
    if (m_stBlock.p_ucBegin) MEM_fn_vFreeBlockStorage(&m_stBlock);
    MEM_fn_vSelectDynamic();
    for (stErmChannel &stChannel : g_a_stErmChannel) stChannel = {};
  }
};

// Sizes are rounded up to words and one header word is added. A rest of 2 words or more is split
// off as a free chunk; a rest of 1 word cannot hold both length and link, so it goes to the
// allocation. With 10 words, a request of 7 * W takes 8 and the rest of 2 is just large enough to
// stay free.
TEST_F(MemTest, FirstAllocationsSplitOrAbsorbTheRest) {
  struct stCase {
    size_t ulBlockWords, ulSize, ulChunkWords, ulFreeWords; // ulFreeWords 0: list empty
  };
  const stCase a_stCases[] = {
      {4, 1, 2, 2},     // 1 byte: header + 1 word, 2 words stay free
      {4, W + 1, 4, 0}, // 2 payload words + header = 3; the 1-word rest is absorbed
      {4, 3 * W, 4, 0}, // exactly the free chunk
      {10, 2 * W, 3, 7}, {10, 7 * W, 8, 2},
  };
  for (const stCase &stC : a_stCases) {
    SCOPED_TRACE(testing::Message() << stC.ulBlockWords << " words, " << stC.ulSize << " bytes");
    fn_vCreate(stC.ulBlockWords);
    void *p_v = MEM_fn_p_vAlloc(stC.ulSize);
    // The chunk starts at word 0, so the payload starts at word 1.
    ASSERT_EQ(p_v, fn_p_xWord(1));
    EXPECT_EQ(fn_ulChunkWords(p_v), stC.ulChunkWords);
    if (stC.ulFreeWords == 0) {
      EXPECT_EQ(m_stBlock.p_xFreeHead, nullptr);
    } else {
      ASSERT_EQ(m_stBlock.p_xFreeHead, fn_p_xWord(stC.ulChunkWords));
      EXPECT_EQ(fn_ulFreeWords(m_stBlock.p_xFreeHead), stC.ulFreeWords);
    }
    fn_vCheckBlock(&m_stBlock);
    MEM_fn_vFreeBlockStorage(&m_stBlock);
    m_stBlock = {};
  }
}

// Chunks fill words 0 to 15 and the tail is free from 16. Both later requests must land in a hole
// rather than in the tail, at payload index chunk start + 1: 8 + 1 = 9 and 2 + 1 = 3.
TEST_F(MemTest, FirstFitTakesTheLowestHoleThatIsLargeEnough) {
  fn_vCreate(32);
  void *p_vA = MEM_fn_p_vAlloc(W);     // 2 words at 0
  void *p_vB = MEM_fn_p_vAlloc(3 * W); // 4 words at 2
  void *p_vC = MEM_fn_p_vAlloc(W);     // 2 words at 6
  void *p_vD = MEM_fn_p_vAlloc(5 * W); // 6 words at 8
  void *p_vE = MEM_fn_p_vAlloc(W);     // 2 words at 14
  ASSERT_NE(p_vE, nullptr);
  MEM_fn_vFree(p_vB);                               // hole of 4 at 2
  MEM_fn_vFree(p_vD);                               // hole of 6 at 8
  EXPECT_EQ(MEM_fn_p_vAlloc(4 * W), fn_p_xWord(9)); // 5 words: skips the hole of 4
  EXPECT_EQ(MEM_fn_p_vAlloc(2 * W), fn_p_xWord(3)); // 3 words: first hole, 1-word rest absorbed
  EXPECT_EQ(fn_ulChunkWords(fn_p_xWord(3)), 4u);
  (void)p_vA;
  (void)p_vC;
  fn_vCheckBlock(&m_stBlock);
}

// 3 payload words and the header use up all 4 words, so the free list is empty and even 1 byte
// must fail.
TEST_F(MemTest, ExhaustedBlockRaisesCode20AndReturnsNull) {
  fn_vCreate(4);
  ASSERT_NE(MEM_fn_p_vAlloc(3 * W), nullptr);
  EXPECT_EQ(m_stBlock.p_xFreeHead, nullptr);
  EXPECT_EQ(MEM_fn_p_vAlloc(1), nullptr);
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMemModuleId, 0), MEM_C_uwErrNoFreeSpace);
  EXPECT_EQ(g_a_stErmChannel[0].ucModuleId, g_ucMemModuleId);
}

TEST_F(MemTest, ExhaustionIsReportedAsTheMemoryErrorByTheReader) {
  // The reader's pattern: allocate, translate to the game's code 7, then the
  // fatal "MEMORY"/"ALLOC" box naming the table.
  fn_vCreate(4);
  // The statement runs in a child process, so ending the process does not end the test run. If the
  // null check did not lead to the fatal box, _Exit(0) would give status 0 and the expected code 1
  // would not match.
  EXPECT_EXIT(
      {
        g_hMainWindow = nullptr;
        MEM_fn_p_vAlloc(3 * W);
        void *p_v = MEM_fn_p_vAlloc(100);
        Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow);
        if (!p_v) fn_vFatalError("MEMORY", "ALLOC", "g_a_stCars");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "MEMORY ALLOC: g_a_stCars");
}

TEST_F(MemTest, NoSpaceMessageReachesTheMemoryLogWhenItIsEnabled) {
  namespace fs = std::filesystem;
  const fs::path xOld = fs::current_path();
  // The log path is relative, so the test works in a directory of its own; the process id keeps
  // runs side by side from sharing it.
  const fs::path xDir = fs::temp_directory_path() / ("zarn_memlog_" + std::to_string(getpid()));
  fs::remove_all(xDir);
  fs::create_directories(xDir);
  fs::current_path(xDir);
  fn_vCreate(4);
  MEM_fn_p_vAlloc(1);
  EXPECT_EQ(MEM_fn_p_vAlloc(100), nullptr); // channel 14 disabled: nothing written
  EXPECT_FALSE(fs::exists("Log/Memory.log"));
  Erm_fn_vClearError(0);
  // This call is what lets the next failure reach the log: the same request just above left no
  // file.
  LOG_fn_vCloseChannel(14);
  // 100 bytes round up to 13 words (104 bytes); with the header that is 14 words, the 112b named
  // in the message. The text is compared letter for letter.
  EXPECT_EQ(MEM_fn_p_vAlloc(100), nullptr); // 13 payload words + header
  LOG_fn_vFreeChannel(14);
  std::ifstream xIn("Log/Memory.log");
  const std::string szLog((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
  EXPECT_NE(szLog.find("Warning error: there is no free space enougth big (i.e. 112b)\n,even with the 'added debug "
                       "information' memory\n"),
            std::string::npos)
      << szLog;
  // Leave the directory before deleting it. The working directory belongs to the whole process, so
  // later tests would inherit it; the checks above are EXPECTs so that this step is still reached
  // when they fail.
  fs::current_path(xOld);
  fs::remove_all(xDir);
}

TEST_F(MemTest, ZeroSizeRaisesCode23InBothModes) {
  fn_vCreate(8);
  EXPECT_EQ(MEM_fn_p_vAlloc(0), nullptr);
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMemModuleId, 0), MEM_C_uwErrZeroSize);
  // Without this, the code left by the block-mode failure could pass for the one expected from
  // dynamic mode.
  Erm_fn_vClearError(0);
  MEM_fn_vSelectDynamic();
  EXPECT_EQ(MEM_fn_p_vAlloc(0), nullptr);
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMemModuleId, 0), MEM_C_uwErrZeroSize);
}

// A null result is the normal outcome here, not a failure, so the absence of an error code is what
// tells the two apart. In block mode the 2 released words merge with the 6 above them into one
// chunk of 8.
TEST_F(MemTest, ReallocToZeroReleasesInBothModes) {
  fn_vCreate(8);
  void *p_v = MEM_fn_p_vAlloc(W);
  EXPECT_EQ(MEM_fn_p_vRealloc(p_v, 0), nullptr);
  EXPECT_EQ(m_stBlock.p_xFreeHead, fn_p_xWord(0));
  EXPECT_EQ(fn_ulFreeWords(m_stBlock.p_xFreeHead), 8u);
  MEM_fn_vSelectDynamic();
  void *p_vDyn = MEM_fn_p_vAlloc(10);
  EXPECT_EQ(MEM_fn_p_vRealloc(p_vDyn, 0), nullptr); // the sanitizer reports a leak otherwise
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMemModuleId, 0), 0);
}

TEST_F(MemTest, SizesNearTheAddressLimitFailCleanly) {
  fn_vCreate(64);
  const stMemBlockStatistics stBefore = MEM_fn_stGetBlockStatistics(&m_stBlock);
  // These sizes must not wrap into small requests that succeed. SIZE_MAX - 7 is 2^64 - 8, already
  // a multiple of 8; adding 8 header bytes would carry it to 0. The two 0xFFFFFFFx values do the
  // same for 32-bit arithmetic.
  for (size_t ulSize : {size_t{0xFFFFFFFFu}, size_t{0xFFFFFFFDu}, SIZE_MAX, SIZE_MAX - 7, SIZE_MAX - 15}) {
    SCOPED_TRACE(ulSize);
    MEM_fn_vSelectBlock(0, &m_stBlock);
    EXPECT_EQ(MEM_fn_p_vAlloc(ulSize), nullptr);
    EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMemModuleId, 0), MEM_C_uwErrNoFreeSpace);
    Erm_fn_vClearError(0);
    const stMemBlockStatistics stAfter = MEM_fn_stGetBlockStatistics(&m_stBlock);
    // A refused request must leave the bookkeeping as it was, not just return null.
    EXPECT_EQ(stAfter.lAllocCount, stBefore.lAllocCount);
    EXPECT_EQ(stAfter.ulRemainWords, stBefore.ulRemainWords);
  }
  for (size_t ulSize : {SIZE_MAX, SIZE_MAX - 7, SIZE_MAX - 2 * W + 1}) { // rounding would wrap
    SCOPED_TRACE(ulSize);
    MEM_fn_vSelectDynamic();
    EXPECT_EQ(MEM_fn_p_vAlloc(ulSize), nullptr);
    EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMemModuleId, 0), MEM_C_uwErrDynamicAllocFailed);
    Erm_fn_vClearError(0);
  }
  // A block of an impossible size is not created and its descriptor is untouched.
  stMemoryBlock stOther{};
  MEM_fn_vCreateBlock(&stOther, SIZE_MAX);
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMemModuleId, 0), MEM_C_uwErrCreateBlockFailed);
  EXPECT_EQ(stOther.p_ucBegin, nullptr);
}

// The order covers each merge: B has no free neighbour, A then joins the free chunk above it, and
// C joins the one below it. C must not reach the tail, which the guard separates.
TEST_F(MemTest, ReleasingMiddleThenLeftThenRightLeavesOneFreeChunk) {
  fn_vCreate(16);
  void *p_vA = MEM_fn_p_vAlloc(W);
  void *p_vB = MEM_fn_p_vAlloc(2 * W);
  void *p_vC = MEM_fn_p_vAlloc(W);
  void *p_vGuard = MEM_fn_p_vAlloc(W); // keeps the three apart from the free tail
  ASSERT_NE(p_vGuard, nullptr);
  MEM_fn_vFree(p_vB);
  fn_vCheckBlock(&m_stBlock);
  MEM_fn_vFree(p_vA);
  fn_vCheckBlock(&m_stBlock);
  MEM_fn_vFree(p_vC);
  fn_vCheckBlock(&m_stBlock);
  ASSERT_EQ(m_stBlock.p_xFreeHead, fn_p_xWord(0));
  EXPECT_EQ(fn_ulFreeWords(m_stBlock.p_xFreeHead), 7u); // 2 + 3 + 2
  // One allocation, the guard, is left. The merged hole is 7 words and the tail is 16 - 9 = 7
  // words, and the statistics give them as separate figures rather than as a sum of 14.
  const stMemBlockStatistics stStats = MEM_fn_stGetBlockStatistics(&m_stBlock);
  EXPECT_EQ(stStats.lAllocCount, 1);
  EXPECT_EQ(stStats.lLostCount, 1);
  EXPECT_EQ(stStats.ulLostWords, 7u);
  EXPECT_EQ(stStats.ulRemainWords, 7u);
}

// Reallocation may return another address even when the size is unchanged, so a caller must go on
// with the returned pointer. Here the data moves from word 3 to the released chunk at word 0.
TEST_F(MemTest, ReallocToTheSameSizeMovesDownIntoTheReleasedChunkBelow) {
  fn_vCreate(16);
  void *p_vA = MEM_fn_p_vAlloc(2 * W);
  uint64_t *p_ullB = static_cast<uint64_t *>(MEM_fn_p_vAlloc(2 * W));
  p_ullB[0] = 0x1122334455667788u;
  p_ullB[1] = 42;
  MEM_fn_vFree(p_vA);
  uint64_t *p_ullMoved = static_cast<uint64_t *>(MEM_fn_p_vRealloc(p_ullB, 2 * W));
  EXPECT_EQ(p_ullMoved, p_vA);
  EXPECT_NE(p_ullMoved, p_ullB);
  EXPECT_EQ(p_ullMoved[0], 0x1122334455667788u);
  EXPECT_EQ(p_ullMoved[1], 42u);
  fn_vCheckBlock(&m_stBlock);
}

TEST_F(MemTest, GrowingMovesIntoAFreeChunkFurtherBelow) {
  // A free chunk below that is not the neighbour but is large enough takes the data,
  // though the chunk could have grown into the free space above it.
  fn_vCreate(40);
  void *p_vLow = MEM_fn_p_vAlloc(5 * W); // 6 words, released below
  void *p_vKept = MEM_fn_p_vAlloc(W);    // keeps the low chunk apart
  uint64_t *p_ullChunk = static_cast<uint64_t *>(MEM_fn_p_vAlloc(2 * W));
  ASSERT_NE(p_vKept, nullptr);
  p_ullChunk[0] = 5;
  p_ullChunk[1] = 6;
  MEM_fn_vFree(p_vLow);
  // 4 words are needed. The chunk at word 8 has 29 free words above it, yet the released 6 words
  // at 0 are preferred.
  uint64_t *p_ullNew = static_cast<uint64_t *>(MEM_fn_p_vRealloc(p_ullChunk, 3 * W));
  EXPECT_EQ(p_ullNew, p_vLow);
  EXPECT_EQ(p_ullNew[0], 5u);
  EXPECT_EQ(p_ullNew[1], 6u);
  fn_vCheckBlock(&m_stBlock);
}

// Going from 3 words to 2 would leave a single word, below the minimum chunk, and there is no free
// chunk above to join it to. The chunk therefore keeps its length.
TEST_F(MemTest, ShrinkingByOneWordWithoutAFreeNeighbourKeepsTheChunk) {
  fn_vCreate(8);
  void *p_vA = MEM_fn_p_vAlloc(2 * W); // 3 words
  void *p_vB = MEM_fn_p_vAlloc(4 * W); // the remaining 5 words: nothing free above A
  ASSERT_NE(p_vB, nullptr);
  EXPECT_EQ(MEM_fn_p_vRealloc(p_vA, W), p_vA);
  EXPECT_EQ(fn_ulChunkWords(p_vA), 3u);
  fn_vCheckBlock(&m_stBlock);
}

// Table lengths include the header, hence the - 1 in each request. In the case across both
// neighbours, 2 + 3 + 2 = 7 words are available for 6, and the new chunk starts 2 words lower.
TEST_F(MemTest, ReallocationGrowsInPlaceSlidesDownOrMoves) {
  struct stCase {
    const char *szName;
    size_t ulFreeBelowWords; // a released chunk just below (0: none)
    size_t ulChunkWords;     // the chunk reallocated
    size_t ulFreeAboveWords; // a released chunk just above (0: none)
    size_t ulNewWords;
    long lExpectedOffset; // of the new chunk, in words from the old one; 99: moved to the top
  };
  const stCase a_stCases[] = {
      {"grow into the free chunk above", 0, 3, 4, 5, 0}, {"grow sliding into the free chunk below", 2, 3, 0, 4, -2},
      {"grow across both neighbours", 2, 3, 2, 6, -2},   {"shrink sliding down", 2, 4, 0, 3, -2},
      {"shrink with a free chunk above", 0, 5, 2, 3, 0}, {"shrink leaving a free tail", 0, 6, 0, 3, 0},
      {"grow with no room around", 0, 3, 0, 5, 99},
  };
  for (const stCase &stC : a_stCases) {
    SCOPED_TRACE(stC.szName);
    fn_vCreate(40);
    void *p_vBelow = stC.ulFreeBelowWords ? MEM_fn_p_vAlloc((stC.ulFreeBelowWords - 1) * W) : nullptr;
    uint64_t *p_ullChunk = static_cast<uint64_t *>(MEM_fn_p_vAlloc((stC.ulChunkWords - 1) * W));
    void *p_vAbove = stC.ulFreeAboveWords ? MEM_fn_p_vAlloc((stC.ulFreeAboveWords - 1) * W) : nullptr;
    // The guard must be allocated before the neighbours are released, otherwise first fit would
    // place it in one of their holes. It also stops the chunks below from merging with the tail.
    void *p_vGuard = MEM_fn_p_vAlloc(W); // the rest of the block stays above
    ASSERT_NE(p_vGuard, nullptr);
    for (size_t i = 0; i + 1 < stC.ulChunkWords; ++i) p_ullChunk[i] = 1000 + i;
    if (p_vBelow) MEM_fn_vFree(p_vBelow);
    if (p_vAbove) MEM_fn_vFree(p_vAbove);
    uint64_t *p_ullNew = static_cast<uint64_t *>(MEM_fn_p_vRealloc(p_ullChunk, (stC.ulNewWords - 1) * W));
    ASSERT_NE(p_ullNew, nullptr);
    if (stC.lExpectedOffset == 99) {
      EXPECT_GT(p_ullNew, static_cast<void *>(p_vGuard));
    } else {
      EXPECT_EQ(p_ullNew - p_ullChunk, stC.lExpectedOffset);
    }
    // At least, not exactly: when sliding down to grow, 2 + 3 = 5 words serve a request for 4 and
    // the single word left over stays with the chunk.
    EXPECT_GE(fn_ulChunkWords(p_ullNew), stC.ulNewWords);
    // Only the words that both lengths share are preserved; the header is not payload.
    const size_t ulKept = std::min(stC.ulChunkWords, stC.ulNewWords) - 1;
    for (size_t i = 0; i < ulKept; ++i) EXPECT_EQ(p_ullNew[i], 1000 + i);
    fn_vCheckBlock(&m_stBlock);
    MEM_fn_vFreeBlockStorage(&m_stBlock);
    m_stBlock = {};
  }
}

// 11 words can never fit in a block of 8, so no move or merge can help. As with the C library, the
// old pointer stays valid and still belongs to the caller after the null result.
TEST_F(MemTest, FailedGrowthLeavesTheOldChunkUntouched) {
  fn_vCreate(8);
  uint64_t *p_ull = static_cast<uint64_t *>(MEM_fn_p_vAlloc(2 * W));
  void *p_vRest = MEM_fn_p_vAlloc(3 * W);
  ASSERT_NE(p_vRest, nullptr);
  p_ull[0] = 7;
  EXPECT_EQ(MEM_fn_p_vRealloc(p_ull, 10 * W), nullptr);
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMemModuleId, 0), MEM_C_uwErrNoFreeSpace);
  EXPECT_EQ(p_ull[0], 7u);
  EXPECT_EQ(fn_ulChunkWords(p_ull), 3u);
  fn_vCheckBlock(&m_stBlock);
}

TEST_F(MemTest, HighWaterMarkOnlyFallsOnReset) {
  fn_vCreate(32);
  EXPECT_EQ(m_stBlock.p_ucHighWater, m_stBlock.p_ucBegin);
  void *p_vA = MEM_fn_p_vAlloc(W);
  void *p_vB = MEM_fn_p_vAlloc(5 * W);
  uint8_t *p_ucMark = m_stBlock.p_ucHighWater;
  // The mark is the address of the last byte ever used. Chunks of 2 and 6 words reach the end of
  // word 7, one byte before word 8, which the statistics report as 8 * W bytes.
  EXPECT_EQ(p_ucMark, reinterpret_cast<uint8_t *>(fn_p_xWord(8)) - 1);
  MEM_fn_vFree(p_vB);
  MEM_fn_vFree(p_vA);
  EXPECT_EQ(m_stBlock.p_ucHighWater, p_ucMark);
  MEM_fn_p_vAlloc(W);
  EXPECT_EQ(m_stBlock.p_ucHighWater, p_ucMark);
  EXPECT_EQ(MEM_fn_stGetBlockStatistics(&m_stBlock).ulHighWaterBytes, 8 * W);
  // Resetting needs no prior releases: one allocation is still live, and afterwards the whole
  // block is a single free chunk of 32 words.
  MEM_fn_vResetBlock(&m_stBlock);
  EXPECT_EQ(m_stBlock.p_ucHighWater, m_stBlock.p_ucBegin);
  EXPECT_EQ(m_stBlock.p_xFreeHead, fn_p_xWord(0));
  EXPECT_EQ(fn_ulFreeWords(m_stBlock.p_xFreeHead), 32u);
}

TEST_F(MemTest, CompactionMovesAllocationsDown) {
  fn_vCreate(32);
  void *p_vA = MEM_fn_p_vAlloc(3 * W);
  uint64_t *p_ullB = static_cast<uint64_t *>(MEM_fn_p_vAlloc(W));
  uint64_t *p_ullC = static_cast<uint64_t *>(MEM_fn_p_vAlloc(W));
  *p_ullB = 11;
  *p_ullC = 22;
  MEM_fn_vFree(p_vA);
  // The array holds the addresses of the pointer variables, not the payload addresses, because
  // compaction has to write the new positions back into them.
  void *a_p_vVars[] = {&p_ullC, &p_ullB}; // out of order on purpose
  MEM_fn_vCompact(a_p_vVars, 2);
  // The chunks keep their address order whatever the order of the array: B goes from word 4 to 0
  // and C from word 6 to 2. They use 4 words, so 32 - 4 = 28 remain.
  EXPECT_EQ(static_cast<void *>(p_ullB), fn_p_xWord(1));
  EXPECT_EQ(static_cast<void *>(p_ullC), fn_p_xWord(3));
  EXPECT_EQ(*p_ullB, 11u);
  EXPECT_EQ(*p_ullC, 22u);
  fn_vCheckBlock(&m_stBlock);
  EXPECT_EQ(MEM_fn_stGetBlockStatistics(&m_stBlock).ulRemainWords, 28u);
}

TEST_F(MemTest, RandomUseKeepsTheBlockSoundAndPayloadsAligned) {
  fn_vCreate(4096);
  std::mt19937 xRandom(12345);
  // A model of what should be live. Each payload is filled with one byte value, so overlapping
  // chunks or a bad copy show up as a wrong byte when the entry is next picked.
  std::map<uint8_t *, std::pair<size_t, uint8_t>> mapLive; // address -> (size, fill)
  for (int iStep = 0; iStep < 6000; ++iStep) {
    const int iOp = static_cast<int>(xRandom() % 3);
    // 0 allocates, 1 releases and 2 reallocates; with nothing live, allocation is the only
    // possible step.
    if (iOp == 0 || mapLive.empty()) {
      const size_t ulSize = 1 + xRandom() % (xRandom() % 8 == 0 ? 600 : 40);
      uint8_t *p_uc = static_cast<uint8_t *>(MEM_fn_p_vAlloc(ulSize));
      // Running out of space is a legitimate result in this mix, so the error is cleared and the
      // model stays as it is.
      if (!p_uc) {
        Erm_fn_vClearError(0);
        continue;
      }
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p_uc) % W, 0u);
      const uint8_t ucFill = static_cast<uint8_t>(xRandom());
      memset(p_uc, ucFill, ulSize);
      mapLive[p_uc] = {ulSize, ucFill};
    } else {
      auto itEntry = mapLive.begin();
      std::advance(itEntry, xRandom() % mapLive.size());
      uint8_t *p_uc = itEntry->first;
      // Size and fill are copied, not referenced, because the entry is erased before they are used
      // again.
      const auto [ulSize, ucFill] = itEntry->second;
      for (size_t i = 0; i < ulSize; ++i) ASSERT_EQ(p_uc[i], ucFill);
      mapLive.erase(itEntry);
      if (iOp == 1) {
        MEM_fn_vFree(p_uc);
      } else {
        const size_t ulNew = 1 + xRandom() % 200;
        uint8_t *p_ucNew = static_cast<uint8_t *>(MEM_fn_p_vRealloc(p_uc, ulNew));
        if (!p_ucNew) {
          Erm_fn_vClearError(0);
          // A failed reallocation leaves the old chunk live, so its entry goes back into the model
          // with the old size.
          mapLive[p_uc] = {ulSize, ucFill};
          continue;
        }
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p_ucNew) % W, 0u);
        for (size_t i = 0; i < std::min(ulSize, ulNew); ++i) ASSERT_EQ(p_ucNew[i], ucFill);
        // Refill the full new length, since bytes gained by growing have no known value for the
        // next check.
        memset(p_ucNew, ucFill, ulNew);
        mapLive[p_ucNew] = {ulNew, ucFill};
      }
    }
    fn_vCheckBlock(&m_stBlock);
    // The ASSERTs in the helper return only from the helper; without this the loop would go on
    // with a damaged block.
    if (HasFatalFailure()) return;
  }
  fn_vCheckBlock(&m_stBlock);
  const stMemBlockStatistics stStats = MEM_fn_stGetBlockStatistics(&m_stBlock);
  EXPECT_TRUE(stStats.bValid);
  EXPECT_EQ(static_cast<size_t>(stStats.lAllocCount), mapLive.size());
}

TEST_F(MemTest, DynamicModeKeepsDataAcrossReallocation) {
  MEM_fn_vSelectDynamic();
  char *p_c = static_cast<char *>(MEM_fn_p_vAlloc(5));
  ASSERT_NE(p_c, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p_c) % W, 0u);
  memcpy(p_c, "abcd", 5);
  // 5 and 8 bytes both round up to one 8-byte word, so the pointer must not change.
  EXPECT_EQ(MEM_fn_p_vRealloc(p_c, 8), p_c); // same rounded length
  char *p_cBig = static_cast<char *>(MEM_fn_p_vRealloc(p_c, 1000));
  ASSERT_NE(p_cBig, nullptr);
  EXPECT_STREQ(p_cBig, "abcd");
  MEM_fn_vFreeRaw(p_cBig);
  MEM_fn_vFree(nullptr); // like the C library: nothing to release
}

TEST_F(MemTest, TheModeBelongsToEachThread) {
  fn_vCreate(16);
  EXPECT_EQ(g_ucMemBlockId, 0);
  // The starting values differ from the expected ones, so a thread that never recorded anything
  // would fail the checks.
  stMemoryBlock *p_stSeen = &m_stBlock;
  uint8_t ucSeenId = 0;
  bool bDynamicAllocOk = false;
  std::thread xSound([&] {
    ucSeenId = g_ucMemBlockId;
    p_stSeen = g_p_stMemCurrentBlock;
    void *p_v = MEM_fn_p_vAlloc(64); // dynamic: a new thread starts there
    bDynamicAllocOk = p_v != nullptr;
    MEM_fn_vFree(p_v);
    // Changes the selection in this thread alone; the checks after the join show that the main
    // thread still has block 0.
    MEM_fn_vSelectBlock(1, nullptr);
  });
  // The thread writes to locals of this test by reference, so they may be read only after the
  // join.
  xSound.join();
  EXPECT_EQ(ucSeenId, C_ucMemDynamicMode);
  EXPECT_EQ(p_stSeen, nullptr);
  EXPECT_TRUE(bDynamicAllocOk);
  EXPECT_EQ(g_ucMemBlockId, 0);
  EXPECT_EQ(g_p_stMemCurrentBlock, &m_stBlock);
  // Getting the first payload address shows that the thread's 64 bytes were not taken from this
  // block.
  EXPECT_EQ(MEM_fn_p_vAlloc(W), fn_p_xWord(1));
}

} // namespace
