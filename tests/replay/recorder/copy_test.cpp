// Channel lists, target sets and copies between the drivers: memory to file to memory
// is frame-exact, and a file made from a memory sequence has its channel table, frame
// count and extra bytes.
#include "tests/replay/recorder/recorder_fixture.h"

#include <cstring>

// Works on the one pending list that Begin opens and Build turns into a stSeqChannelList. Flags 1
// and tag 9 given to Begin must come out of Build unchanged, while the kind is replaced on the
// way.
TEST_F(SeqRecorderTest, ThePendingListAndChannelLists) {
  SEQ_fn_lBeginChannelList(3, 1, 9);
  EXPECT_EQ(SEQ_fn_lGetListKind(), 3);
  // A refused kind does not leave the old one standing: the kind drops from 3 to -1, so a valid
  // one has to be set again before the list is built.
  EXPECT_EQ(SEQ_fn_lSetListKind(5), -1);
  EXPECT_EQ(SEQ_fn_lGetListKind(), -1);
  SEQ_fn_lSetListKind(2);
  const int32_t lParameter = 42;
  EXPECT_EQ(SEQ_fn_lAddChannel(C_lTypeFixed, -7, &lParameter), 0);
  EXPECT_EQ(SEQ_fn_lAddChannel(C_lTypeVariable, -2, nullptr), 1);
  EXPECT_EQ(SEQ_fn_lAddChannel(5, -1, nullptr), -1);
  EXPECT_EQ(SEQ_fn_lAddChannel(C_lTypeFixed, -1, nullptr), -1); // a parameter is needed
  // Starts at 2 because the two accepted channels took indices 0 and 1, and the two refused ones
  // used up no slot.
  for (int32_t i = 2; i < SEQ_C_lNbMaxListChannels; ++i) ASSERT_EQ(SEQ_fn_lAddChannel(C_lTypeVariable, -1, nullptr), i);
  EXPECT_EQ(SEQ_fn_lAddChannel(C_lTypeVariable, -1, nullptr), -1);
  EXPECT_EQ(SEQ_fn_lGetPendingCount(), SEQ_C_lNbMaxListChannels);
  stSeqChannelList stList = {};
  ASSERT_EQ(SEQ_fn_lBuildChannelList(&stList), 0);
  EXPECT_EQ(stList.lKind, 2);
  EXPECT_EQ(stList.lFlags, 1);
  EXPECT_EQ(stList.lTag, 9);
  EXPECT_EQ(SEQ_fn_lGetListCount(&stList), SEQ_C_lNbMaxListChannels);
  int32_t lVariant = 0;
  void *p_vParameter = nullptr;
  EXPECT_EQ(SEQ_fn_lGetListChannel(&stList, 0, &lVariant, &p_vParameter), C_lTypeFixed);
  // The variant given was -7 and -3 is stored, whereas the -2 of channel 1 is kept as it is.
  EXPECT_EQ(lVariant, -3);
  EXPECT_EQ(*static_cast<int32_t *>(p_vParameter), 42);
  // The list holds its own copy of the parameter, so the caller's variable need not outlive the
  // call that added the channel.
  EXPECT_NE(p_vParameter, static_cast<const void *>(&lParameter));
  EXPECT_EQ(SEQ_fn_lGetListChannel(&stList, 1, &lVariant, &p_vParameter), C_lTypeVariable);
  EXPECT_EQ(lVariant, -2);
  EXPECT_EQ(p_vParameter, nullptr); // a type without parameter keeps no copy
  EXPECT_EQ(SEQ_fn_lGetListChannel(&stList, 100, nullptr, nullptr), -1);
  EXPECT_EQ(SEQ_fn_lSetListVariants(&stList, 4), 0);
  // lVariant still holds -2 from channel 1, so reading 4 proves that the new variant reached
  // channel 50.
  SEQ_fn_lGetListChannel(&stList, 50, &lVariant, nullptr);
  EXPECT_EQ(lVariant, 4);
  // A target set has a block per channel and no parameter copy where the type has none.
  stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateTargetSet(&stList, 0);
  ASSERT_NE(p_stSet, nullptr);
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lTargets, SEQ_C_lNbMaxListChannels);
  EXPECT_EQ(p_stSet->a_p_vParameters[1], nullptr);
  EXPECT_EQ(*static_cast<int32_t *>(p_stSet->a_p_vParameters[0]), 42);
  EXPECT_EQ(SEQ_fn_lFreeTargetSet(p_stSet), 0);
  // The counter rose by one per channel when the set was made; back at 0, it shows that freeing
  // the set released each block.
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lTargets, 0);
  // Selector -4: no blocks.
  p_stSet = SEQ_fn_p_stCreateTargetSet(&stList, SEQ_C_lSelectorSkip);
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lTargets, 0);
  EXPECT_EQ(SEQ_fn_lFreeTargetSet(p_stSet), 0);
  EXPECT_EQ(SEQ_fn_lFreeChannelList(&stList), 0);
  EXPECT_EQ(stList.a_lTypes, nullptr);
  EXPECT_EQ(SEQ_fn_lFreeChannelList(nullptr), 0);
  SEQ_fn_lBeginChannelList(3, 0, 0);
  EXPECT_EQ(SEQ_fn_lBuildChannelList(&stList), -1); // nothing pending
  EXPECT_EQ(SEQ_fn_lBuildChannelList(nullptr), -1);
}

// Keyframes here are 10 bytes, so C_ulTestHeap / 10 / 2 + 10 frames need just over half the heap
// per channel: two such buffers can never fit together.
TEST_F(SeqRecorderTest, AFailedSetUpLeavesNothingMade) {
  stSeqChannelList stList = {};
  TST_fn_vBuildList(&stList, 3, 0, 2, 0);
  // Measured once the list exists and before the set-up, so that an equal value afterwards speaks
  // for the set-up alone.
  const int64_t llFree = SEQ_fn_lLargestFreeBlock();
  stSeqSequence stSeq = {};
  // A capacity beyond the heap: the second buffer cannot be made.
  EXPECT_EQ(SEQ_fn_lSetUpChannels(&stSeq, &stList, static_cast<int32_t>(C_ulTestHeap / 10 / 2 + 10), "x"), -1);
  EXPECT_EQ(stSeq.a_stChannels, nullptr);
  EXPECT_EQ(stSeq.szName, nullptr);
  EXPECT_EQ(stSeq.lNbChannels, -1);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), llFree);
  EXPECT_EQ(SEQ_fn_lSetUpChannels(&stSeq, &stList, -1, "x"), -1);
  EXPECT_EQ(SEQ_fn_lTearDownChannels(&stSeq), -1);
  // The list stays the caller's after a failed set-up and is still freed here.
  SEQ_fn_lFreeChannelList(&stList);
}

// The parameter is the list's flags word: 0 gives two fixed channels, SEQ_C_lFlagVariable adds two
// variable ones, hence the 4 or 2 channels expected in the file's header.
class SeqCopyTest : public SeqRecorderTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(SeqCopyTest, MemoryToFileToMemoryIsFrameExact) {
  const int32_t lFlags = GetParam();
  stSeqChannelList stList = {};
  TST_fn_vBuildList(&stList, 3, lFlags, 2, lFlags != 0 ? 2 : 0);
  ASSERT_EQ(SEQ_fn_lCreate(&stList, 30, 10, g_lSeqMemoryDriver, "mem"), 0);
  // The list can go as soon as the sequence is created; opening and recording no longer need it.
  SEQ_fn_lFreeChannelList(&stList);
  stSeqSequence stSeq = {};
  ASSERT_GE(SEQ_fn_lOpen(&stSeq, g_lSeqMemoryDriver, "mem"), 0);
  stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateSequenceTargets(&stSeq, 0);
  ASSERT_EQ(SEQ_fn_lBeginReadWrite(&stSeq, p_stSet, p_stSet), 0);
  // 25 frames in a sequence made for 30, so the frame count and the frame limit cannot be mistaken
  // for each other in the checks below.
  TST_fn_vRecord(&stSeq, p_stSet, 0, 25);
  std::memcpy(SEQ_fn_p_vGetExtra(&stSeq, nullptr), "0123456789", 10);
  ASSERT_EQ(SEQ_fn_lCloseSequence(&stSeq), 0);

  ASSERT_EQ(SEQ_fn_lCopy(g_lSeqMemoryDriver, "mem", g_lSeqFileDriver, "file"), 0);
  const tdaWrtBytes a_ucFile = TST_fn_aMemoryFile("file");
  EXPECT_EQ(WRT_fn_lSeqWordAt(a_ucFile, SEQ_C_lFrameCountFieldV3), 25);
  EXPECT_EQ(WRT_fn_lSeqWordAt(a_ucFile, 16), lFlags);
  EXPECT_EQ(WRT_fn_lSeqWordAt(a_ucFile, 32), lFlags != 0 ? 4 : 2);
  EXPECT_EQ(WRT_fn_lSeqWordAt(a_ucFile, 36), 30);
  // Word 28 holds the offset of the extra bytes: a 4-byte length, here 10, then the bytes
  // themselves, at lExtra + 4 up to lExtra + 14.
  const int32_t lExtra = WRT_fn_lSeqWordAt(a_ucFile, 28);
  EXPECT_EQ(WRT_fn_lSeqWordAt(a_ucFile, static_cast<size_t>(lExtra)), 10);
  EXPECT_EQ(std::string(a_ucFile.begin() + lExtra + 4, a_ucFile.begin() + lExtra + 14), "0123456789");

  ASSERT_EQ(SEQ_fn_lCopy(g_lSeqFileDriver, "file", g_lSeqMemoryDriver, "back"), 0);
  ASSERT_GE(SEQ_fn_lOpen(&stSeq, g_lSeqMemoryDriver, "back"), 0);
  // The target set made from "mem" serves "back" too, since both copies keep the same channels in
  // the same order.
  ASSERT_EQ(SEQ_fn_lBeginReading(&stSeq, p_stSet), 0);
  EXPECT_EQ(stSeq.lNbFrames, 25);
  EXPECT_EQ(stSeq.lFrameLimit, 30);
  EXPECT_EQ(std::memcmp(SEQ_fn_p_vGetExtra(&stSeq, nullptr), "0123456789", 10), 0);
  for (int32_t f = 0; f < 25; ++f) TST_fn_vCheckFrame(&stSeq, p_stSet, f);
  // The keyframe bytes of both memory sequences are the same.
  const stSeqSequence *p_stMem = SEQ_fn_p_stFindMemorySequence("mem");
  for (int32_t c = 0; c < stSeq.lNbChannels; ++c)
    EXPECT_EQ(std::memcmp(p_stMem->a_stChannels[c].p_ucBuffer, stSeq.a_stChannels[c].p_ucBuffer,
                          static_cast<size_t>(stSeq.a_stChannels[c].p_ucBufferEnd - stSeq.a_stChannels[c].p_ucBuffer)),
              0);
  ASSERT_EQ(SEQ_fn_lCloseSequence(&stSeq), 0);
  // Copying onto an existing memory name fails at its creation.
  EXPECT_EQ(SEQ_fn_lCopy(g_lSeqFileDriver, "file", g_lSeqMemoryDriver, "back"), SEQ_C_lErrOpen);
  // A missing source gives the same error as a destination name already taken, so the code alone
  // does not tell which side failed.
  EXPECT_EQ(SEQ_fn_lCopy(g_lSeqFileDriver, "absent", g_lSeqMemoryDriver, "other"), SEQ_C_lErrOpen);
  SEQ_fn_lFreeTargetSet(p_stSet);
  // With the set freed and the sequences closed, no target block, channel state, open file or ring
  // entry may be left, even after the two failed copies.
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lTargets, 0);
  EXPECT_EQ(WRT_g_stSeqTypeCalls.lStates, 0);
  EXPECT_EQ(SEQ_fn_lOpenMemoryFiles(), 0);
  EXPECT_EQ(SEQ_fn_p_stGetRingHead(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Keyframes, SeqCopyTest, ::testing::Values(0, SEQ_C_lFlagVariable),
                         [](const ::testing::TestParamInfo<int32_t> &st) {
                           return std::string(st.param != 0 ? "Variable" : "Fixed");
                         });

// Sequence "a" has room for 10 frames and gets 8, "b" has room for 4: the copy stops at the
// smaller capacity and still reports success.
TEST_F(SeqRecorderTest, CopyFramesBetweenTwoOpenSequences) {
  stSeqChannelList stList = {};
  TST_fn_vBuildList(&stList, 3, 0, 3, 0);
  ASSERT_EQ(SEQ_fn_lCreate(&stList, 10, 4, g_lSeqMemoryDriver, "a"), 0);
  ASSERT_EQ(SEQ_fn_lCreate(&stList, 4, 4, g_lSeqMemoryDriver, "b"), 0);
  SEQ_fn_lFreeChannelList(&stList);
  stSeqSequence stA = {};
  stSeqSequence stB = {};
  ASSERT_GE(SEQ_fn_lOpen(&stA, g_lSeqMemoryDriver, "a"), 0);
  ASSERT_GE(SEQ_fn_lOpen(&stB, g_lSeqMemoryDriver, "b"), 0);
  stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateSequenceTargets(&stA, 0);
  ASSERT_EQ(SEQ_fn_lBeginReadWrite(&stA, p_stSet, p_stSet), 0);
  // One target set serves both sequences because they were created from the same list.
  ASSERT_EQ(SEQ_fn_lBeginReadWrite(&stB, p_stSet, p_stSet), 0);
  TST_fn_vRecord(&stA, p_stSet, 0, 8);
  // Channel 1 is left out on purpose, so that the check further down can show that only the listed
  // channels are copied.
  const int32_t a_lChannels[2] = {0, 2};
  ASSERT_EQ(SEQ_fn_lCopyFrames(&stA, &stB, a_lChannels, 2), 0);
  EXPECT_EQ(stB.lNbFrames, 4); // the destination's capacity
  // Frame 3 is the last of the four copied; it must equal frame 3 of "a", which shows that the
  // copy begins at the source's first frame.
  ASSERT_EQ(SEQ_fn_lSeek(&stB, 3), 3);
  EXPECT_EQ(std::memcmp(stB.a_stChannels[2].p_ucKeyframe, TST_fn_aKeyframe(C_lTypeFixed, 2, 3).data(), 10), 0);
  EXPECT_NE(std::memcmp(stB.a_stChannels[1].p_ucKeyframe, TST_fn_aKeyframe(C_lTypeFixed, 1, 3).data(), 10), 0);
  // The three channels are numbered 0 to 2, so 3 is the first index out of range.
  const int32_t a_lBad[1] = {3};
  EXPECT_EQ(SEQ_fn_lCopyFrames(&stA, &stB, a_lBad, 1), -1);
  EXPECT_EQ(SEQ_fn_lCopyFrames(&stA, nullptr, nullptr, 0), -1);
  SEQ_fn_lCloseSequence(&stA);
  SEQ_fn_lCloseSequence(&stB);
  SEQ_fn_lFreeTargetSet(p_stSet);
}
