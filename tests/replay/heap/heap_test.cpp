// The recorder heap a full field needs: 22 computer cars (the sample roster's whole grid)
// race ten minutes with replay recording on and the race is then shown; the peak heap use
// and the peak use of the cell pool are measured and must leave the default heap and the
// pool a margin. A field of 26 is measured too: the sample grid holds 22 cars, so four more
// stand still beside them and are recorded with the others (every channel of the replay
// has a keyframe of a fixed size, so a standing car costs the recorder what a racing one
// does).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "core/shell.h"
#include "core/shell_util.h"
#include "race/competitor.h"
#include "race/race_state.h"
#include "replay/recorder/seq_heap.h"
#include "replay/recorder/seq_recorder.h"
#include "replay/replay_control.h"
#include "replay/replay_events.h"
#include "tests/support/replay_race.h"

namespace {

// Bytes of the heap's used blocks with their size words.
int64_t fn_llHeapUsed() {
  int64_t llUsed = 0;
  for (int64_t *p = g_p_lSeqHeap; p != nullptr && p < g_p_lSeqHeapEnd && *p != 0;) {
    const int64_t llSize = *p < 0 ? -*p : *p;
    if (*p < 0) llUsed += llSize + 8;
    p += 1 + llSize / 8;
  }
  return llUsed;
}

// Cells taken from the pool: allocate every free cell, count, give them back.
int32_t fn_lCellsUsed() {
  std::vector<void *> a_p;
  for (void *p = SEQ_fn_p_stAllocCell(); p != nullptr; p = SEQ_fn_p_stAllocCell()) a_p.push_back(p);
  for (void *p : a_p) SEQ_fn_lFreeCell(p);
  return SEQ_C_lNbCells - static_cast<int32_t>(a_p.size());
}

struct stHeapUse {
  int64_t llPeak = 0;
  int32_t lPeakCells = 0;
};

void fn_vPressReplayKey() {
  for (auto &k : g_a_ucKeyState) k = 0;
  g_a_ucKeyState[g_ucReplayKey] = 1;
  REPLAY_fn_lUpdate(0);
  g_a_ucKeyState[g_ucReplayKey] = 0;
}

// A showing of 20 frames, measured; the time it starts at.
int32_t fn_lShow(stHeapUse *p_st) {
  fn_vPressReplayKey();
  EXPECT_TRUE(g_ucReplayPlaybackOpen);
  const int32_t lStart = g_lReplayStartTime;
  for (int32_t f = 0; f < 20; ++f) EXPECT_EQ(REPLAY_fn_lUpdate(0), 1);
  p_st->llPeak = std::max(p_st->llPeak, fn_llHeapUsed());
  p_st->lPeakCells = std::max(p_st->lPeakCells, fn_lCellsUsed());
  REPLAY_fn_lUpdate(0);
  fn_vPressReplayKey();
  EXPECT_FALSE(g_ucReplayPlaying);
  return lStart;
}

// lMinutes of racing recorded with lRecorded cars, then a showing during the race and, when
// bResults, one at the race end. With bKeepAll every segment is marked as a highlight, so
// the kept list fills to its limit and the results showing plays the most segments.
stHeapUse fn_stMeasure(const char *szPrefix, int32_t lRecorded, int32_t lMinutes, bool bKeepAll) {
  stHeapUse st;
  g_ulSeqHeapSize = 2u << 20; // room to measure
  TST_fn_vLoadReplayRace(szPrefix, "22");
  if (::testing::Test::HasFatalFailure()) return st;
  EXPECT_EQ(g_lNbCompetitors, 22);
  const int32_t lRacing = g_lNbRaceComputers;
  g_ucGameMode = 1;
  // The recorder sees lRecorded cars; the simulation steps the 22 of the grid.
  g_lNbRaceComputers = lRecorded;
  REPLAY_fn_vResetForRace();
  const int32_t lFrames = lMinutes * 60 * 10;
  for (int32_t f = 0; f < lFrames; ++f) {
    g_lNbRaceComputers = lRacing;
    TST_fn_vStepRace(6553);
    g_lNbRaceComputers = lRecorded;
    if (bKeepAll && g_p_stReplayTail != nullptr) {
      g_p_stReplayTail->ucState = 2;
      g_p_stReplayTail->ucKind = 3;
    }
    EXPECT_EQ(REPLAY_fn_lUpdate(0), 0);
    if (f % 50 == 0) {
      st.llPeak = std::max(st.llPeak, fn_llHeapUsed());
      st.lPeakCells = std::max(st.lPeakCells, fn_lCellsUsed());
    }
  }
  EXPECT_EQ(g_ucReplayWriteError, 0);
  EXPECT_GE(g_lReplaySegmentsRecorded, 2 * lMinutes - 1);
  const int32_t lRingStart = fn_lShow(&st);
  if (bKeepAll) {
    EXPECT_EQ(g_ucKeptCount, 33);
    for (int32_t i = 0; i < lRecorded; ++i) g_a_stCompetitor[i].aucFlags[1] |= 1;
    REPLAY_fn_lUpdate(0);
    // The results showing also holds the 33 kept segments, the first from the race start.
    EXPECT_LT(fn_lShow(&st), lRingStart);
    EXPECT_EQ(g_lReplayStartTime, 0);
  }
  EXPECT_EQ(g_ucReplayWriteError, 0);
  REPLAY_fn_vCloseAll();
  g_lNbRaceComputers = lRacing;
  std::printf("recorder heap, %d cars, %d min%s: peak %lld bytes, cells %d of %d\n", lRecorded, lMinutes,
              bKeepAll ? ", every segment kept, results showing" : "", static_cast<long long>(st.llPeak), st.lPeakCells,
              SEQ_C_lNbCells);
  return st;
}

} // namespace

TEST(ReplayHeap, AFullFieldOfTenMinutesAndItsShowingFitTheHeapAndTheCellPoolWithAMargin) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  const stHeapUse st22 = fn_stMeasure("replay_heap22_", 22, 10, false);
  ASSERT_FALSE(HasFatalFailure());
  std::filesystem::current_path(xHere);
  const stHeapUse st26 = fn_stMeasure("replay_heap26_", 26, 22, true);
  ASSERT_FALSE(HasFatalFailure());
  RecordProperty("peak_heap_bytes_22", static_cast<int>(st22.llPeak));
  RecordProperty("peak_cells_22", st22.lPeakCells);
  RecordProperty("peak_heap_bytes_26", static_cast<int>(st26.llPeak));
  RecordProperty("peak_cells_26", st26.lPeakCells);
  // Four more cars cost the recorder more.
  EXPECT_GT(st26.llPeak, st22.llPeak);
  EXPECT_GT(st26.lPeakCells, st22.lPeakCells);
  // The default heap and the pool keep a fifth above the full field's peaks.
  EXPECT_LE(st26.llPeak + st26.llPeak / 5, static_cast<int64_t>(SEQ_C_ulHeapDefaultSize));
  EXPECT_LE(st26.lPeakCells + st26.lPeakCells / 5, SEQ_C_lNbCells);
  std::filesystem::current_path(xHere);
}
