// The memory driver: its store of 12 named sequences, the frame count, shared channels,
// rename, and seeks of fixed and variable keyframes.
#include "tests/replay/recorder/recorder_fixture.h"

namespace {

// Exercises the recorder's memory driver by sequence name: sequences are created, opened,
// recorded, read back, renamed, copied and deleted, and the tests judge by return codes, frame
// counts and checks of single frames. The helper makes a three-channel sequence and frees its
// channel list before returning, so later opens cannot lean on that list. In the tests that
// record, a target set made from an open sequence serves the writing and reading calls, outlives
// the closing and is freed by the test.
int32_t fn_lCreate(const char *szName, int32_t lCapacity, int32_t lFlags = 0, int32_t lFixed = 1,
                   int32_t lVariable = 0) {
  stSeqChannelList stList = {};
  TST_fn_vBuildList(&stList, 3, lFlags, lFixed, lVariable);
  const int32_t lResult = SEQ_fn_lCreate(&stList, lCapacity, 4, g_lSeqMemoryDriver, szName);
  SEQ_fn_lFreeChannelList(&stList);
  return lResult;
}

} // namespace

TEST_F(SeqRecorderTest, TheMemoryStoreHoldsTwelveNamedSequences) {
  char a_cName[8];
  for (int32_t i = 0; i < SEQ_C_lNbMemorySequences; ++i) {
    std::snprintf(a_cName, sizeof a_cName, "m%d", i);
    ASSERT_EQ(fn_lCreate(a_cName, 2), 0);
  }
  // The store is full at this point, yet a name already taken is reported as such and not as a
  // lack of room.
  EXPECT_EQ(fn_lCreate("m0", 2), SEQ_C_lErrNameTaken);
  EXPECT_EQ(fn_lCreate("more", 2), SEQ_C_lErrMemory);
  EXPECT_EQ(SEQ_fn_lExists(g_lSeqMemoryDriver, "m11"), 0);
  EXPECT_EQ(SEQ_fn_lExists(g_lSeqMemoryDriver, "M11"), -1); // names are compared exactly
  EXPECT_EQ(SEQ_fn_lDelete(g_lSeqMemoryDriver, "m3"), 0);
  EXPECT_EQ(SEQ_fn_lDelete(g_lSeqMemoryDriver, "m3"), SEQ_C_lErrNoSuchDriver);
  EXPECT_EQ(fn_lCreate("more", 2), 0);
  // A capacity of none is a failure, and leaves nothing stored.
  EXPECT_EQ(SEQ_fn_lDelete(g_lSeqMemoryDriver, "more"), 0);
  // The deletion just above leaves a place free, so the failure comes from the capacity and not
  // from a full store.
  EXPECT_EQ(fn_lCreate("empty", 0), -1);
  EXPECT_EQ(SEQ_fn_lExists(g_lSeqMemoryDriver, "empty"), -1);
  // Twelve were stored and m3 is gone; "more" came and went.
  EXPECT_EQ(SEQ_fn_lGetMemorySequenceCount(), 11);
}

TEST_F(SeqRecorderTest, TheFrameCountCoversTheLastFrameMarked) {
  ASSERT_EQ(fn_lCreate("m", 3), 0);
  stSeqSequence stSeq = {};
  ASSERT_GE(SEQ_fn_lOpen(&stSeq, g_lSeqMemoryDriver, "m"), 0);
  stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateSequenceTargets(&stSeq, 0);
  ASSERT_EQ(SEQ_fn_lBeginWriting(&stSeq, p_stSet), 0);
  TST_fn_vRecord(&stSeq, p_stSet, 0, 3);
  EXPECT_EQ(stSeq.lNbFrames, 3);
  EXPECT_EQ(SEQ_fn_lSeek(&stSeq, 3), SEQ_C_lErrFrameRange);
  EXPECT_EQ(SEQ_fn_lCanReadChannel(&stSeq, 0), SEQ_C_lErrAccess);
  EXPECT_EQ(SEQ_fn_lMarkChannel(&stSeq, 1), -1);
  EXPECT_EQ(SEQ_fn_lCloseSequence(&stSeq), 0);
  // Read from the store after closing, so the count must have reached the stored sequence and not
  // just the opener's stSeq.
  EXPECT_EQ(SEQ_fn_p_stFindMemorySequence("m")->lNbFrames, 3);
  SEQ_fn_lFreeTargetSet(p_stSet);
}

TEST_F(SeqRecorderTest, TwoOpenersShareTheKeyframes) {
  ASSERT_EQ(fn_lCreate("m", 4, 0, 3), 0);
  stSeqSequence stA = {};
  stSeqSequence stB = {};
  ASSERT_GE(SEQ_fn_lOpen(&stA, g_lSeqMemoryDriver, "m"), 0);
  // Opened before anything is recorded: the frames stB reads later can only come through shared
  // keyframes, not from a copy made at opening.
  ASSERT_GE(SEQ_fn_lOpen(&stB, g_lSeqMemoryDriver, "m"), 0);
  stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateSequenceTargets(&stA, 0);
  ASSERT_EQ(SEQ_fn_lBeginWriting(&stA, p_stSet), 0);
  TST_fn_vRecord(&stA, p_stSet, 0, 2);
  ASSERT_EQ(SEQ_fn_lBeginReading(&stB, p_stSet), 0);
  TST_fn_vCheckFrame(&stB, p_stSet, 1);
  TST_fn_vCheckFrame(&stB, p_stSet, 0);
  EXPECT_EQ(SEQ_fn_lCloseSequence(&stA), 0);
  EXPECT_EQ(SEQ_fn_lCloseSequence(&stB), 0);
  SEQ_fn_lFreeTargetSet(p_stSet);
}

TEST_F(SeqRecorderTest, RenamingAMemorySequence) {
  ASSERT_EQ(fn_lCreate("a", 2), 0);
  ASSERT_EQ(fn_lCreate("b", 2), 0);
  EXPECT_EQ(SEQ_fn_lRename(g_lSeqMemoryDriver, "a", "b"), SEQ_C_lErrNameTaken);
  EXPECT_EQ(SEQ_fn_lRename(g_lSeqMemoryDriver, "x", "y"), SEQ_C_lErrNoSuchDriver);
  // Succeeds only if the refused rename to "b" left "a" in place.
  EXPECT_EQ(SEQ_fn_lRename(g_lSeqMemoryDriver, "a", "c"), 0);
  stSeqSequence stSeq = {};
  EXPECT_EQ(SEQ_fn_lOpen(&stSeq, g_lSeqMemoryDriver, "a"), SEQ_C_lErrNoSuchDriver);
  EXPECT_EQ(SEQ_fn_lOpen(&stSeq, g_lSeqMemoryDriver, "c"), 0);
  EXPECT_STREQ(stSeq.szName, "c");
  EXPECT_EQ(SEQ_fn_lCloseSequence(&stSeq), 0);
}

TEST_F(SeqRecorderTest, TheMemoryDriverCannotCopyByItselfSoTheRecorderCopiesFrameByFrame) {
  ASSERT_EQ(fn_lCreate("a", 8, SEQ_C_lFlagVariable, 1, 2), 0);
  stSeqSequence stSeq = {};
  ASSERT_GE(SEQ_fn_lOpen(&stSeq, g_lSeqMemoryDriver, "a"), 0);
  stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateSequenceTargets(&stSeq, 0);
  ASSERT_EQ(SEQ_fn_lBeginWriting(&stSeq, p_stSet), 0);
  TST_fn_vRecord(&stSeq, p_stSet, 0, 8);
  EXPECT_EQ(SEQ_fn_lCloseSequence(&stSeq), 0);
  EXPECT_EQ(SEQ_fn_p_stGetDriver(g_lSeqMemoryDriver)->p_fn_lCopy("a", "b"), SEQ_C_lErrCannotCopy);
  ASSERT_EQ(SEQ_fn_lCopy(g_lSeqMemoryDriver, "a", g_lSeqMemoryDriver, "b"), 0);
  ASSERT_GE(SEQ_fn_lOpen(&stSeq, g_lSeqMemoryDriver, "b"), 0);
  // The target set made from "a" serves "b" too, as the copy has to keep the same channels.
  ASSERT_EQ(SEQ_fn_lBeginReading(&stSeq, p_stSet), 0);
  EXPECT_EQ(stSeq.lNbFrames, 8);
  for (int32_t f = 7; f >= 0; --f) TST_fn_vCheckFrame(&stSeq, p_stSet, f);
  EXPECT_EQ(SEQ_fn_lCloseSequence(&stSeq), 0);
  SEQ_fn_lFreeTargetSet(p_stSet);
}

TEST_F(SeqRecorderTest, VariableSeeksWalkFromTheNearestKnownFrame) {
  ASSERT_EQ(fn_lCreate("v", 600, SEQ_C_lFlagVariable, 0, 2), 0);
  stSeqSequence stSeq = {};
  ASSERT_GE(SEQ_fn_lOpen(&stSeq, g_lSeqMemoryDriver, "v"), 0);
  stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateSequenceTargets(&stSeq, 0);
  ASSERT_EQ(SEQ_fn_lBeginReadWrite(&stSeq, p_stSet, p_stSet), 0);
  TST_fn_vRecord(&stSeq, p_stSet, 0, 600);
  ASSERT_EQ(stSeq.lNbFrames, 600);
  // Far back: beyond the window of 256 frames the walk starts again from frame 0.
  for (int32_t f : {599, 3, 300, 299, 0, 598, 256, 255, 257}) TST_fn_vCheckFrame(&stSeq, p_stSet, f);
  // A keyframe that says it runs past its buffer stops the walk; the channels stay.
  stSeq.a_stChannels[0].p_ucBuffer[0] = 0xFF;
  // Reopening drops the frame positions learned while recording, so the seek to 5 has to walk from
  // frame 0 through the damaged keyframe. The damage outlives the close because the buffer belongs
  // to the stored sequence.
  SEQ_fn_lCloseSequence(&stSeq);
  ASSERT_GE(SEQ_fn_lOpen(&stSeq, g_lSeqMemoryDriver, "v"), 0);
  EXPECT_EQ(SEQ_fn_lSeek(&stSeq, 5), -1);
  EXPECT_EQ(stSeq.lCurrentFrame, 0);
  EXPECT_EQ(SEQ_fn_lCloseSequence(&stSeq), 0);
  SEQ_fn_lFreeTargetSet(p_stSet);
}
