// Round trips through both storage drivers: versions 2 and 3 of the file, fixed and
// variable keyframes, on the in-memory and the system's file system; frames read forward,
// backward and at random, then appended to and cut.
#include "tests/replay/recorder/recorder_fixture.h"

#include <random>

#include "tests/support/test_folder.h"

namespace {

// Runs one long scenario over a table of stores, where a row picks the driver, the file system,
// the kind and the flags. The fixture starts the recorder for the row, and its open and close
// helpers bracket each access. The scenario records 40 frames, reads them in several orders,
// appends 10, cuts, records frames of other lengths and ends by checking that targets, states and
// heap are given back. Each stage depends on the frames left by the one before.
struct stStore {
  const char *szName;
  bool bFile;
  bool bSystemFiles;
  int32_t lKind;
  int32_t lFlags;
};

const stStore C_a_stStores[] = {
    {"FileV2", true, false, 2, 0},
    {"FileV3Fixed", true, false, 3, 0},
    {"FileV3Variable", true, false, 3, SEQ_C_lFlagVariable},
    {"SystemFileV2", true, true, 2, 0},
    {"SystemFileV3Variable", true, true, 3, SEQ_C_lFlagVariable},
    {"MemoryFixed", false, false, 3, 0},
    {"MemoryVariable", false, false, 3, SEQ_C_lFlagVariable},
};

class SeqRoundTrip : public ::testing::TestWithParam<stStore> {
protected:
  void SetUp() override {
    const stStore &st = GetParam();
    std::string szFolder = "seq/";
    if (st.bSystemFiles) szFolder = TST_fn_szFreshFolder("seq") + "/";
    TST_g_lKeyframeSalt = 0;
    WRT_fn_vStartSeqRecorder(C_ulTestHeap, szFolder.c_str(), !st.bSystemFiles);
    lDriver = st.bFile ? g_lSeqFileDriver : g_lSeqMemoryDriver;
  }
  void TearDown() override {
    // The file system pointer is global, so it goes back to the system's files for the tests that
    // follow.
    SEQ_g_p_stFileSystem = &SEQ_g_stSystemFiles;
    SEQ_fn_vClearMemoryFiles();
  }
  // Opens the sequence, begins the access with one target set for both directions.
  void fn_vOpen(stSeqSequence *p_stSeq, stSeqTargetSet **pp_stSet, bool bWrite) {
    ASSERT_GE(SEQ_fn_lOpen(p_stSeq, lDriver, "race"), 0);
    *pp_stSet = SEQ_fn_p_stCreateSequenceTargets(p_stSeq, SEQ_C_lSelectorBlock);
    ASSERT_NE(*pp_stSet, nullptr);
    // One set serves as source and target, so the buffers read into still hold what was recorded
    // last.
    ASSERT_EQ(bWrite ? SEQ_fn_lBeginReadWrite(p_stSeq, *pp_stSet, *pp_stSet) : SEQ_fn_lBeginReading(p_stSeq, *pp_stSet),
              0);
  }
  void fn_vClose(stSeqSequence *p_stSeq, stSeqTargetSet *p_stSet) {
    // The sequence is closed before its set is freed; EXPECT lets the freeing run even when the
    // close fails.
    EXPECT_EQ(SEQ_fn_lCloseSequence(p_stSeq), 0);
    EXPECT_EQ(SEQ_fn_lFreeTargetSet(p_stSet), 0);
  }
  int32_t lDriver = -1;
};

TEST_P(SeqRoundTrip, FramesComeBackForwardBackwardAndAtRandom) {
  const stStore &st = GetParam();
  const bool bVariable = st.lFlags != 0;
  stSeqChannelList stList = {};
  TST_fn_vBuildList(&stList, st.lKind, st.lFlags, bVariable ? 2 : 3, bVariable ? 2 : 0);
  // The 64 given to the memory driver lies above 50, the most frames the scenario reaches; 12 is
  // the size of the extra data checked below.
  ASSERT_EQ(SEQ_fn_lCreate(&stList, st.bFile ? -1 : 64, 12, lDriver, "race"), 0);
  // The list can go before the open, which finds the sequence by its name alone.
  SEQ_fn_lFreeChannelList(&stList);

  stSeqSequence stSeq = {};
  stSeqTargetSet *p_stSet = nullptr;
  fn_vOpen(&stSeq, &p_stSet, true);
  EXPECT_EQ(stSeq.lNbFrames, 0);
  TST_fn_vRecord(&stSeq, p_stSet, 0, 40);
  int32_t lExtra = 0;
  uint8_t *p_ucExtra = static_cast<uint8_t *>(SEQ_fn_p_vGetExtra(&stSeq, &lExtra));
  ASSERT_EQ(lExtra, 12);
  // The extra data is written straight into the sequence's own area, so it has to be filled before
  // the close that stores it.
  for (int32_t i = 0; i < 12; ++i) p_ucExtra[i] = static_cast<uint8_t>(0xA0 + i);
  fn_vClose(&stSeq, p_stSet);

  fn_vOpen(&stSeq, &p_stSet, false);
  ASSERT_EQ(stSeq.lNbFrames, 40);
  EXPECT_EQ(stSeq.lKind, st.lKind);
  p_ucExtra = static_cast<uint8_t *>(SEQ_fn_p_vGetExtra(&stSeq, &lExtra));
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(p_ucExtra[i], 0xA0 + i);
  for (int32_t f = 0; f < 40; ++f) TST_fn_vCheckFrame(&stSeq, p_stSet, f);
  for (int32_t f = 39; f >= 0; --f) TST_fn_vCheckFrame(&stSeq, p_stSet, f);
  // The fixed seed gives the same 100 frames on every run.
  std::mt19937 xRandom(3);
  for (int32_t i = 0; i < 100; ++i) TST_fn_vCheckFrame(&stSeq, p_stSet, static_cast<int32_t>(xRandom() % 40));
  // Stepping with next and previous.
  ASSERT_EQ(SEQ_fn_lRewind(&stSeq), 0);
  EXPECT_EQ(SEQ_fn_lNextFrame(&stSeq), 1);
  EXPECT_EQ(SEQ_fn_lNextFrame(&stSeq), 2);
  EXPECT_EQ(SEQ_fn_lPreviousFrame(&stSeq), 1);
  EXPECT_EQ(SEQ_fn_lGetCurrentFrame(&stSeq), 1);
  fn_vClose(&stSeq, p_stSet);

  // Appended to, then cut.
  fn_vOpen(&stSeq, &p_stSet, true);
  // Frame 40 is one past the last, so this appends.
  TST_fn_vRecord(&stSeq, p_stSet, 40, 50);
  fn_vClose(&stSeq, p_stSet);
  fn_vOpen(&stSeq, &p_stSet, true);
  ASSERT_EQ(stSeq.lNbFrames, 50);
  // Visits 49, 42, 35 and so on down to 0, on both sides of the border at 40 between the two
  // recordings.
  for (int32_t f = 49; f >= 0; f -= 7) TST_fn_vCheckFrame(&stSeq, p_stSet, f);
  ASSERT_EQ(SEQ_fn_lSeek(&stSeq, 30), 30);
  // The sequence stands at 30, beyond the cut; the answer 20 is where the recording resumes.
  EXPECT_EQ(SEQ_fn_lCut(&stSeq, 21), 20);
  // Frames of other lengths in place of the cut ones, read back before and after a close.
  TST_g_lKeyframeSalt = 5;
  // In the variable rows, channel 2 at frame 20 had the length value 146 % 41 = 23 and now has 151
  // % 41 = 28, so offsets kept from before the cut would show.
  TST_fn_vRecord(&stSeq, p_stSet, 20, 25);
  for (int32_t f = 24; f >= 20; --f) TST_fn_vCheckFrame(&stSeq, p_stSet, f);
  TST_fn_vCheckFrame(&stSeq, p_stSet, 22);
  fn_vClose(&stSeq, p_stSet);
  fn_vOpen(&stSeq, &p_stSet, false);
  ASSERT_EQ(stSeq.lNbFrames, 25);
  for (int32_t f = 24; f >= 20; --f) TST_fn_vCheckFrame(&stSeq, p_stSet, f);
  // Frames 0 to 19 were recorded with salt 0 and can only be checked with it.
  TST_g_lKeyframeSalt = 0;
  for (int32_t f = 0; f < 20; ++f) TST_fn_vCheckFrame(&stSeq, p_stSet, f);
  fn_vClose(&stSeq, p_stSet);
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lStates, 0);
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lTargets, 0);
  // Everything the sequences took from the heap is back.
  EXPECT_EQ(SEQ_fn_lDelete(lDriver, "race"), 0);
  SEQ_fn_lBeginChannelList(-1, 0, 0);
  // A single free block of 8,388,608 - 16 = 8,388,592 bytes: an allocation left anywhere in the
  // heap would make the largest block smaller.
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), static_cast<int64_t>(C_ulTestHeap) - 16);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Stores, SeqRoundTrip, ::testing::ValuesIn(C_a_stStores),
                         [](const ::testing::TestParamInfo<stStore> &st) { return std::string(st.param.szName); });

} // namespace
