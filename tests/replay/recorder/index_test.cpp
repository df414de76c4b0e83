// The keyframe index: the flat form against a map, the ring form against a map of its
// window, and the window moves and nearest-earlier lookups of the ring.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "core/mmg.h"
#include "replay/recorder/seq_heap.h"
#include "replay/recorder/seq_index.h"

namespace {

// Checks an index from frame numbers to 8-byte entries, in a flat form that refuses frames past
// its size and a ring form that moves its window to take them. Tests create an index on a freshly
// reset recorder heap, store frames, ask for a frame or its neighbours, and free the index. Fixed
// cases pin the window arithmetic; a random run then compares both forms with maps after each
// store.
class SeqIndexTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (g_p_lSeqHeap == nullptr) {
      MEM_fn_vSelectDynamic();
      ASSERT_NE(SEQ_fn_p_stCreateHeap(), nullptr);
    }
    // An index that a failed assertion leaves behind in one test takes no room from the next.
    ASSERT_EQ(SEQ_fn_lResetHeap(), 0);
  }
  // Folds a lookup into one value: the stored entry, or -1 for a miss or a negative frame. A hit
  // that wrote no entry shows up as -99.
  static int64_t fn_llFind(const stSeqFrameIndex *p_st, int32_t lFrame) {
    int64_t ll = -99;
    return lFrame >= 0 && SEQ_fn_lFindFrame(p_st, lFrame, &ll) == lFrame ? ll : -1;
  }
};

TEST_F(SeqIndexTest, CreationRefusesBadSizesAndForms) {
  EXPECT_EQ(SEQ_fn_p_stCreateFrameIndex(8, 256, 2), nullptr);
  EXPECT_EQ(SEQ_fn_p_stCreateFrameIndex(0, 256, SEQ_C_lIndexRing), nullptr);
  EXPECT_EQ(SEQ_fn_p_stCreateFrameIndex(8, 0, SEQ_C_lIndexFlat), nullptr);
  // Entries of 8 bytes for 2^30 slots need 2^33 bytes; computed in 32 bits that size would wrap to
  // 0 and look like nothing at all.
  EXPECT_EQ(SEQ_fn_p_stCreateFrameIndex(8, 1 << 30, SEQ_C_lIndexRing), nullptr); // no memory for it
  const int64_t llFree = SEQ_fn_lLargestFreeBlock();
  stSeqFrameIndex *p_st = SEQ_fn_p_stCreateFrameIndex(8, 256, SEQ_C_lIndexRing);
  ASSERT_NE(p_st, nullptr);
  EXPECT_EQ(SEQ_fn_lFreeFrameIndex(p_st), 0);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), llFree);
  EXPECT_EQ(SEQ_fn_lFreeFrameIndex(nullptr), -1);
}

TEST_F(SeqIndexTest, TheRingWindowMoves) {
  stSeqFrameIndex *p_st = SEQ_fn_p_stCreateFrameIndex(8, 256, SEQ_C_lIndexRing);
  const stSeqFrameRing *p_stRing = static_cast<const stSeqFrameRing *>(p_st->p_vRecord);
  for (int64_t f = 0; f < 256; ++f) ASSERT_EQ(SEQ_fn_lStoreFrame(p_st, static_cast<int32_t>(f), &f), 0);
  for (int32_t f = 0; f < 256; ++f) ASSERT_EQ(fn_llFind(p_st, f), f);
  // Frame 256 clears slot 0 only and moves the base to frame 1 in slot 1.
  int64_t ll = 1256;
  SEQ_fn_lStoreFrame(p_st, 256, &ll);
  EXPECT_EQ(p_stRing->lBaseFrame, 1);
  EXPECT_EQ(p_stRing->lBaseSlot, 1);
  EXPECT_EQ(p_stRing->p_ucPresence[0], 0xFF); // slot 0 holds frame 256 now
  EXPECT_EQ(fn_llFind(p_st, 0), -1);
  EXPECT_EQ(fn_llFind(p_st, 1), 1);
  EXPECT_EQ(fn_llFind(p_st, 256), 1256);
  // Far ahead: a new window.
  ll = 7;
  SEQ_fn_lStoreFrame(p_st, 1000, &ll);
  EXPECT_EQ(p_stRing->lBaseFrame, 1000);
  EXPECT_EQ(fn_llFind(p_st, 256), -1);
  EXPECT_EQ(fn_llFind(p_st, 1000), 7);
  // Less than a window behind: emptied, new window at the frame.
  SEQ_fn_lClearFrameIndex(p_st);
  SEQ_fn_lStoreFrame(p_st, 100, &ll);
  SEQ_fn_lStoreFrame(p_st, 200, &ll);
  SEQ_fn_lStoreFrame(p_st, 10, &ll);
  EXPECT_EQ(p_stRing->lBaseFrame, 10);
  EXPECT_EQ(p_stRing->lBaseSlot, 10);
  EXPECT_EQ(fn_llFind(p_st, 100), -1);
  EXPECT_EQ(fn_llFind(p_st, 200), -1);
  EXPECT_EQ(fn_llFind(p_st, 10), 7);
  SEQ_fn_lFreeFrameIndex(p_st);
}

TEST_F(SeqIndexTest, NearestEarlierFrames) {
  stSeqFrameIndex *p_st = SEQ_fn_p_stCreateFrameIndex(8, 256, SEQ_C_lIndexRing);
  int64_t ll = 100;
  SEQ_fn_lStoreFrame(p_st, 100, &ll);
  ll = 200;
  SEQ_fn_lStoreFrame(p_st, 200, &ll);
  // Only strictly earlier frames count, so 100 finds none and 200 finds 100. The window runs from
  // 100 to 100 + 256 - 1 = 355; 355 and 356 test both sides of its end, and 50 lies before its
  // base.
  struct stCase {
    int32_t lFrame;
    int32_t lExpected;
  } a_stCases[] = {{300, 200}, {201, 200}, {200, 100}, {101, 100}, {100, -1},
                   {50, -1},   {355, 200}, {356, 200}, {9999, 200}};
  for (const stCase &st : a_stCases) {
    int64_t llOut = -1;
    EXPECT_EQ(SEQ_fn_lFindPreviousFrame(p_st, st.lFrame, &llOut), st.lExpected) << st.lFrame;
    if (st.lExpected >= 0) { EXPECT_EQ(llOut, st.lExpected); }
  }
  EXPECT_EQ(SEQ_fn_lFindNextFrame(p_st, 100, &ll), 200);
  EXPECT_EQ(SEQ_fn_lFindNextFrame(p_st, 0, &ll), 100);
  EXPECT_EQ(SEQ_fn_lFindNextFrame(p_st, 200, &ll), -1);
  SEQ_fn_lFreeFrameIndex(p_st);
}

// A model of the ring's window: a map holding only frames within it.
struct stRingModel {
  int32_t lNbSlots = 0;
  // Negative until the first store, so the frames stored must be 0 or more.
  int32_t lBase = -1;
  std::map<int32_t, int64_t> mapHeld;
  void fn_vStore(int32_t lFrame, int64_t llEntry) {
    if (lBase < 0) {
      lBase = lFrame;
    } else {
      const int64_t llDistance = static_cast<int64_t>(lFrame) - lBase;
      int64_t llWindows = llDistance / lNbSlots;
      // Division truncates toward zero, so -90 / 256 is 0, the result for a frame inside the
      // window. The decrement keeps each negative distance below 0 and so leads it to the restart
      // branch.
      if (llDistance < 0) --llWindows;
      if (llWindows == 1) {
        // The window slides just far enough to end at the new frame. With 16 slots, base 100 and
        // frame 120, the distance 20 is one window, the base becomes 105 and frames 100 to 104 are
        // dropped.
        lBase = lFrame - lNbSlots + 1;
        mapHeld.erase(mapHeld.begin(), mapHeld.lower_bound(lBase));
      } else if (llWindows != 0) {
        // A restart puts the frame at the base, not at the end, so a store even one frame behind
        // it restarts again.
        lBase = lFrame;
        mapHeld.clear();
      }
    }
    mapHeld[lFrame] = llEntry;
  }
};

TEST_F(SeqIndexTest, BothFormsFollowTheirModels) {
  std::mt19937 xRandom(5);
  for (int32_t lForm : {SEQ_C_lIndexFlat, SEQ_C_lIndexRing}) {
    for (int32_t lSlots : {1, 7, 16, 256}) {
      SCOPED_TRACE(::testing::Message() << "form " << lForm << " slots " << lSlots);
      stSeqFrameIndex *p_st = SEQ_fn_p_stCreateFrameIndex(8, lSlots, lForm);
      ASSERT_NE(p_st, nullptr);
      stRingModel stRing;
      stRing.lNbSlots = lSlots;
      std::map<int32_t, int64_t> mapFlat;
      int32_t lCursor = 0;
      for (int32_t lStep = 0; lStep < 3000; ++lStep) {
        // Mostly forward steps, sometimes a jump back or far ahead, as replays seek.
        const uint32_t ulDraw = xRandom() % 100;
        if (ulDraw < 70) lCursor += 1;
        else if (ulDraw < 85) lCursor -= static_cast<int32_t>(xRandom() % (2 * lSlots + 1));
        else lCursor += static_cast<int32_t>(xRandom() % (3 * lSlots + 1));
        if (lCursor < 0) lCursor = 0;
        // A 32-bit draw widened to 64 bits is never negative, so no entry can be mistaken for the
        // -1 of a miss.
        const int64_t llEntry = static_cast<int64_t>(xRandom());
        const int32_t lResult = SEQ_fn_lStoreFrame(p_st, lCursor, &llEntry);
        if (lForm == SEQ_C_lIndexFlat) {
          ASSERT_EQ(lResult, lCursor < lSlots ? 0 : -1);
          if (lCursor < lSlots) mapFlat[lCursor] = llEntry;
        } else {
          ASSERT_EQ(lResult, 0);
          stRing.fn_vStore(lCursor, llEntry);
        }
        const std::map<int32_t, int64_t> &mapHeld = lForm == SEQ_C_lIndexFlat ? mapFlat : stRing.mapHeld;
        // Probes run from -1 to lCursor + 2 * lSlots - 1, so they can also fall before the first
        // frame and beyond the end of the window.
        const int32_t lProbe = static_cast<int32_t>(xRandom() % static_cast<uint32_t>(lCursor + 2 * lSlots + 1)) - 1;
        const auto xIt = mapHeld.find(lProbe);
        ASSERT_EQ(fn_llFind(p_st, lProbe), xIt == mapHeld.end() ? -1 : xIt->second) << "probe " << lProbe;
        auto xBelow = mapHeld.lower_bound(lProbe);
        int64_t llOut = -1;
        if (xBelow == mapHeld.begin()) {
          ASSERT_EQ(SEQ_fn_lFindPreviousFrame(p_st, lProbe, &llOut), -1) << "probe " << lProbe;
        } else {
          --xBelow;
          ASSERT_EQ(SEQ_fn_lFindPreviousFrame(p_st, lProbe, &llOut), xBelow->first) << "probe " << lProbe;
          ASSERT_EQ(llOut, xBelow->second);
        }
        const auto xAbove = mapHeld.upper_bound(lProbe);
        // A null destination asks for the frame number alone.
        ASSERT_EQ(SEQ_fn_lFindNextFrame(p_st, lProbe, nullptr), xAbove == mapHeld.end() ? -1 : xAbove->first);
      }
      SEQ_fn_lFreeFrameIndex(p_st);
    }
  }
}

} // namespace
