// The recorder heap: its layout with 8-byte blocks, the edge cases of first fit and
// merging, and random allocation and freeing against a reference model of the chain.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/mmg.h"
#include "replay/recorder/seq_heap.h"

namespace {

constexpr int64_t C_llWhole = static_cast<int64_t>(SEQ_C_ulHeapDefaultSize) - 16;

class SeqHeapTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (g_p_lSeqHeap == nullptr || SEQ_fn_ulHeapSize() != SEQ_C_ulHeapDefaultSize) {
      g_ulSeqHeapSize = SEQ_C_ulHeapDefaultSize;
      MEM_fn_vSelectDynamic();
      ASSERT_NE(SEQ_fn_p_stCreateHeap(), nullptr);
    }
    ASSERT_EQ(SEQ_fn_lResetHeap(), 0);
  }
  uint8_t *fn_p_ucStart() { return reinterpret_cast<uint8_t *>(g_p_lSeqHeap); }
};

TEST_F(SeqHeapTest, ANewHeapIsOneFreeBlockAndAnEndWord) {
  EXPECT_EQ(g_p_lSeqHeap[0], C_llWhole);
  EXPECT_EQ(g_p_lSeqHeapEnd[-1], 0);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), C_llWhole);
}

TEST_F(SeqHeapTest, TheFirstFitEdgeCases) {
  // One byte takes one granule behind the first size word; the rest stays free.
  void *p_v = SEQ_fn_p_vHeapAlloc(1);
  EXPECT_EQ(p_v, fn_p_ucStart() + 8);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), C_llWhole - 16);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p_v) % 8, 0u);
  ASSERT_EQ(SEQ_fn_vHeapFree(p_v), 0);
  // The whole block, then nothing more.
  p_v = SEQ_fn_p_vHeapAlloc(static_cast<size_t>(C_llWhole));
  EXPECT_EQ(p_v, fn_p_ucStart() + 8);
  EXPECT_EQ(SEQ_fn_p_vHeapAlloc(1), nullptr);
  ASSERT_EQ(SEQ_fn_vHeapFree(p_v), 0);
  // A size rounded up to the whole block takes it without a split.
  p_v = SEQ_fn_p_vHeapAlloc(static_cast<size_t>(C_llWhole - 7));
  EXPECT_EQ(g_p_lSeqHeap[0], -C_llWhole);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), 0);
  ASSERT_EQ(SEQ_fn_vHeapFree(p_v), 0);
  // A block one granule larger than asked is taken whole (a free rest of 0 bytes would end the chain).
  void *p_vA = SEQ_fn_p_vHeapAlloc(static_cast<size_t>(C_llWhole - 8));
  EXPECT_EQ(g_p_lSeqHeap[0], -C_llWhole);
  ASSERT_EQ(SEQ_fn_vHeapFree(p_vA), 0);
  EXPECT_EQ(SEQ_fn_p_vHeapAlloc(0), nullptr);
  EXPECT_EQ(SEQ_fn_p_vHeapAlloc(SIZE_MAX), nullptr);
  EXPECT_EQ(SEQ_fn_p_vHeapAlloc(SIZE_MAX - 3), nullptr);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), C_llWhole);
}

TEST_F(SeqHeapTest, FreeingMergesNeighboursBackToTheWholeHeap) {
  uint8_t *p_ucP = static_cast<uint8_t *>(SEQ_fn_p_vHeapAlloc(100));
  uint8_t *p_ucQ = static_cast<uint8_t *>(SEQ_fn_p_vHeapAlloc(200));
  uint8_t *p_ucR = static_cast<uint8_t *>(SEQ_fn_p_vHeapAlloc(300));
  ASSERT_NE(p_ucR, nullptr);
  EXPECT_EQ(p_ucQ, p_ucP + 104 + 8);
  EXPECT_EQ(SEQ_fn_vHeapFree(p_ucQ), 0);
  EXPECT_EQ(SEQ_fn_vHeapFree(p_ucP), 0);
  // P and Q are one free block of 104 + 8 + 200 bytes.
  EXPECT_EQ(reinterpret_cast<int64_t *>(p_ucP)[-1], 104 + 8 + 200);
  EXPECT_EQ(SEQ_fn_p_vHeapAlloc(312), p_ucP);
  EXPECT_EQ(SEQ_fn_vHeapFree(p_ucP), 0);
  EXPECT_EQ(SEQ_fn_vHeapFree(p_ucR), 0);
  EXPECT_EQ(g_p_lSeqHeap[0], C_llWhole);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), C_llWhole);
}

TEST_F(SeqHeapTest, APointerThatStartsNoUsedBlockChangesNothing) {
  uint8_t *p_uc = static_cast<uint8_t *>(SEQ_fn_p_vHeapAlloc(64));
  int64_t llLocal = 0;
  for (void *p_v : {static_cast<void *>(p_uc + 8), static_cast<void *>(p_uc + 4),
                    static_cast<void *>(p_uc + 64 + 8 + 8), static_cast<void *>(fn_p_ucStart()),
                    static_cast<void *>(g_p_lSeqHeapEnd), static_cast<void *>(&llLocal), static_cast<void *>(nullptr)})
    EXPECT_EQ(SEQ_fn_vHeapFree(p_v), -1);
  EXPECT_EQ(SEQ_fn_vHeapFree(p_uc), 0);
  EXPECT_EQ(SEQ_fn_vHeapFree(p_uc), -1); // already free
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), C_llWhole);
}

// The chain as a list of blocks, with the same first-fit and merge rules.
struct stModelBlock {
  int64_t llOffset; // of the size word
  int64_t llSize;
  bool bUsed;
};

int64_t fn_llModelAlloc(std::vector<stModelBlock> &a_st, size_t ulSize) {
  const int64_t llWanted = static_cast<int64_t>((ulSize + 7) & ~size_t{7});
  for (size_t i = 0; i < a_st.size(); ++i) {
    if (a_st[i].bUsed || a_st[i].llSize < llWanted) continue;
    if (a_st[i].llSize > llWanted + 8) {
      const stModelBlock stRest = {a_st[i].llOffset + 8 + llWanted, a_st[i].llSize - llWanted - 8, false};
      a_st[i].llSize = llWanted;
      a_st.insert(a_st.begin() + static_cast<ptrdiff_t>(i) + 1, stRest);
    }
    a_st[i].bUsed = true;
    return a_st[i].llOffset + 8;
  }
  return -1;
}

void fn_vModelFree(std::vector<stModelBlock> &a_st, int64_t llData) {
  for (size_t i = 0; i < a_st.size(); ++i) {
    if (a_st[i].llOffset + 8 != llData) continue;
    a_st[i].bUsed = false;
    if (i + 1 < a_st.size() && !a_st[i + 1].bUsed) {
      a_st[i].llSize += a_st[i + 1].llSize + 8;
      a_st.erase(a_st.begin() + static_cast<ptrdiff_t>(i) + 1);
    }
    if (i > 0 && !a_st[i - 1].bUsed) {
      a_st[i - 1].llSize += a_st[i].llSize + 8;
      a_st.erase(a_st.begin() + static_cast<ptrdiff_t>(i));
    }
    return;
  }
}

// A run of random allocations and releases: the chance of an allocation, the sizes (1 to
// ulSmall, 1 to ulLarge one time in ulLargeEvery).
struct stRandomRun {
  uint32_t ulSeed;
  int32_t lSteps;
  uint32_t ulAllocPercent;
  uint32_t ulSmall;
  uint32_t ulLarge;
  uint32_t ulLargeEvery;
};

const stRandomRun C_a_stRandomRuns[] = {
    {99, 4000, 55, 600, 40000, 10},
    // Thousands of small blocks live at once, many size words close together.
    {7, 6000, 70, 48, 5000, 200},
};

void fn_vRandomRun(const stRandomRun &stRun, uint8_t *p_ucStart) {
  std::mt19937 xRandom(stRun.ulSeed);
  std::vector<stModelBlock> a_stModel = {{0, C_llWhole, false}};
  struct stLive {
    uint8_t *p_uc;
    size_t ulSize;
    uint8_t ucFill;
  };
  std::vector<stLive> a_stLive;
  for (int32_t lStep = 0; lStep < stRun.lSteps; ++lStep) {
    if (a_stLive.empty() || xRandom() % 100 < stRun.ulAllocPercent) {
      const size_t ulSize = 1 + xRandom() % (xRandom() % stRun.ulLargeEvery == 0 ? stRun.ulLarge : stRun.ulSmall);
      uint8_t *p_uc = static_cast<uint8_t *>(SEQ_fn_p_vHeapAlloc(ulSize));
      const int64_t llExpected = fn_llModelAlloc(a_stModel, ulSize);
      ASSERT_EQ(p_uc == nullptr ? -1 : p_uc - p_ucStart, llExpected) << "step " << lStep;
      if (p_uc == nullptr) continue;
      const uint8_t ucFill = static_cast<uint8_t>(xRandom());
      std::memset(p_uc, ucFill, ulSize);
      a_stLive.push_back({p_uc, ulSize, ucFill});
    } else {
      const size_t ulAt = xRandom() % a_stLive.size();
      const stLive st = a_stLive[ulAt];
      for (size_t i = 0; i < st.ulSize; ++i) ASSERT_EQ(st.p_uc[i], st.ucFill) << "overwritten, step " << lStep;
      ASSERT_EQ(SEQ_fn_vHeapFree(st.p_uc), 0);
      fn_vModelFree(a_stModel, st.p_uc - p_ucStart);
      a_stLive.erase(a_stLive.begin() + static_cast<ptrdiff_t>(ulAt));
    }
    int64_t llLargest = 0;
    for (const stModelBlock &st : a_stModel)
      if (!st.bUsed && st.llSize > llLargest) llLargest = st.llSize;
    ASSERT_EQ(SEQ_fn_lLargestFreeBlock(), llLargest) << "step " << lStep;
  }
  for (const stLive &st : a_stLive) ASSERT_EQ(SEQ_fn_vHeapFree(st.p_uc), 0);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), C_llWhole);
}

TEST_F(SeqHeapTest, RandomAllocationsFollowTheReferenceModel) {
  for (const stRandomRun &stRun : C_a_stRandomRuns) {
    SCOPED_TRACE(stRun.ulSeed);
    ASSERT_EQ(SEQ_fn_lResetHeap(), 0);
    fn_vRandomRun(stRun, fn_p_ucStart());
    if (HasFatalFailure()) return;
  }
}

// Another heap made and used in between (its start and end in the globals for a time):
// this heap's blocks, holes and first fit are found again as they were.
TEST_F(SeqHeapTest, AnotherHeapInBetweenLeavesThisOneAsItWas) {
  uint8_t *p_ucA = static_cast<uint8_t *>(SEQ_fn_p_vHeapAlloc(100));
  uint8_t *p_ucB = static_cast<uint8_t *>(SEQ_fn_p_vHeapAlloc(200));
  ASSERT_EQ(SEQ_fn_vHeapFree(p_ucA), 0);
  int64_t *p_lSaved = g_p_lSeqHeap;
  int64_t *p_lSavedEnd = g_p_lSeqHeapEnd;
  // Made by hand: a heap made again by SEQ_fn_p_stCreateHeap gives the one it replaces back.
  MEM_fn_vSelectDynamic();
  int64_t *p_lOther = static_cast<int64_t *>(MEM_fn_p_vAlloc(4096));
  ASSERT_NE(p_lOther, nullptr);
  g_p_lSeqHeap = p_lOther;
  g_p_lSeqHeapEnd = p_lOther + 4096 / sizeof(int64_t);
  ASSERT_EQ(SEQ_fn_lResetHeap(), 0);
  EXPECT_EQ(SEQ_fn_p_vHeapAlloc(50), p_lOther + 1);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), 4096 - 16 - 56 - 8);
  EXPECT_EQ(SEQ_fn_vHeapFree(p_ucB), -1); // not a block of the heap in use
  g_p_lSeqHeap = p_lSaved;
  g_p_lSeqHeapEnd = p_lSavedEnd;
  MEM_fn_vFree(p_lOther);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), C_llWhole - 104 - 8 - 200 - 8);
  // The hole of A is the first fit of 96 bytes, taken whole.
  EXPECT_EQ(SEQ_fn_p_vHeapAlloc(96), p_ucA);
  EXPECT_EQ(SEQ_fn_vHeapFree(p_ucB), 0);
  EXPECT_EQ(SEQ_fn_vHeapFree(p_ucA), 0);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), C_llWhole);
  EXPECT_EQ(g_p_lSeqHeap[0], C_llWhole);
}

TEST(SeqHeap, WithoutAHeapNothingIsAllocated) {
  int64_t *p_lSaved = g_p_lSeqHeap;
  int64_t *p_lSavedEnd = g_p_lSeqHeapEnd;
  g_p_lSeqHeap = g_p_lSeqHeapEnd = nullptr;
  EXPECT_EQ(SEQ_fn_p_vHeapAlloc(8), nullptr);
  EXPECT_EQ(SEQ_fn_vHeapFree(reinterpret_cast<void *>(&p_lSaved)), -1);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), 0);
  EXPECT_EQ(SEQ_fn_lResetHeap(), -1);
  g_p_lSeqHeap = p_lSaved;
  g_p_lSeqHeapEnd = p_lSavedEnd;
}

// Made again (another size), the heap replaces the one made before, which is given back:
// the leak check of the test command finds it lost otherwise.
TEST(SeqHeap, AHeapMadeAgainReplacesTheOldOne) {
  MEM_fn_vSelectDynamic();
  for (size_t ulSize : {size_t{4096}, SEQ_C_ulHeapDefaultSize}) {
    g_ulSeqHeapSize = ulSize;
    ASSERT_NE(SEQ_fn_p_stCreateHeap(), nullptr);
    EXPECT_EQ(SEQ_fn_ulHeapSize(), ulSize);
    EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), static_cast<int64_t>(ulSize) - 16);
  }
}

} // namespace
