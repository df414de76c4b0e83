// The recorder heap a full field needs: 22 computer cars (the sample roster's whole grid)
// race ten minutes with replay recording on and the race is then shown; the peak heap use
// and the peak use of the cell pool are measured and must leave the default heap a margin.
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

} // namespace

TEST(ReplayHeap, AFullFieldOfTenMinutesAndItsShowingFitTheHeapWithAMargin) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  g_ulSeqHeapSize = 2u << 20; // room to measure
  TST_fn_vLoadReplayRace("replay_heap_", "22");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(g_lNbCompetitors, 22);
  g_ucGameMode = 1;
  REPLAY_fn_vResetForRace();
  int64_t llPeak = 0;
  int32_t lPeakCells = 0;
  const int32_t lFrames = 10 * 60 * 10;
  for (int32_t f = 0; f < lFrames; ++f) {
    TST_fn_vStepRace(6553);
    ASSERT_EQ(REPLAY_fn_lUpdate(0), 0);
    if (f % 50 == 0) {
      llPeak = std::max(llPeak, fn_llHeapUsed());
      lPeakCells = std::max(lPeakCells, fn_lCellsUsed());
    }
  }
  EXPECT_EQ(g_ucReplayWriteError, 0);
  EXPECT_GE(g_lReplaySegmentsRecorded, 19);
  for (auto &k : g_a_ucKeyState) k = 0;
  g_a_ucKeyState[g_ucReplayKey] = 1;
  EXPECT_EQ(REPLAY_fn_lUpdate(0), 1);
  g_a_ucKeyState[g_ucReplayKey] = 0;
  EXPECT_TRUE(g_ucReplayPlaybackOpen);
  for (int32_t f = 0; f < 20; ++f) REPLAY_fn_lUpdate(0);
  llPeak = std::max(llPeak, fn_llHeapUsed());
  lPeakCells = std::max(lPeakCells, fn_lCellsUsed());
  g_a_ucKeyState[g_ucReplayKey] = 1;
  REPLAY_fn_lUpdate(0);
  g_a_ucKeyState[g_ucReplayKey] = 0;
  REPLAY_fn_vCloseAll();
  std::printf("recorder heap: peak %lld bytes, cells %d of %d\n", static_cast<long long>(llPeak), lPeakCells,
              SEQ_C_lNbCells);
  RecordProperty("peak_heap_bytes", static_cast<int>(llPeak));
  RecordProperty("peak_cells", lPeakCells);
  // The default heap keeps a quarter above the peak, scaled from 22 to 26 cars (68 and 80 channels).
  EXPECT_LE((llPeak + llPeak / 4) * 80 / 68, static_cast<int64_t>(SEQ_C_ulHeapDefaultSize));
  EXPECT_LT(lPeakCells, SEQ_C_lNbCells);
  std::filesystem::current_path(xHere);
}
