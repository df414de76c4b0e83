// The file driver: what versions 2 and 3 keep of the frame count, the append position,
// access modes, names, existence, rename and copy, and a table of malformed headers,
// each refused with its code.
#include "tests/replay/recorder/recorder_fixture.h"

#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "tests/support/test_folder.h"

namespace {

// One fixed channel (parameter 0), an extra block of 4 bytes and the frames given.
stWrtSeqFile fn_stFile(int32_t lVersion, int32_t lFrames) {
  stWrtSeqFile st;
  st.lVersion = lVersion;
  // For valid files the kind equals the version; the malformed table has a case where it differs.
  st.lKind = lVersion;
  st.a_stChannels.push_back({C_lTypeFixed, -1, {0, 0, 0, 0}, std::nullopt});
  st.a_ucExtra = {1, 2, 3, 4};
  // With a single channel a frame is just that channel's keyframe, 10 bytes long.
  for (int32_t f = 0; f < lFrames; ++f) st.a_aFrames.push_back(TST_fn_aKeyframe(C_lTypeFixed, 0, f));
  return st;
}

int32_t fn_lDataOffset(const tdaWrtBytes &a_uc) {
  // The word at byte 8 is the version and decides where the data offset is kept: byte 12 in
  // version 2, byte 24 otherwise.
  return WRT_fn_lSeqWordAt(a_uc, WRT_fn_lSeqWordAt(a_uc, 8) == 2 ? 12 : 24);
}

// Holds the one sequence and target set that a test works with. fn_vOpen and fn_vClose are used as
// a pair, and a test may repeat the pair because closing leaves the object ready for another open.
class SeqFileTest : public SeqRecorderTest {
protected:
  // Opens "f" and begins the access in a mode with one target set.
  void fn_vOpen(int32_t lMode) {
    // A failed ASSERT ends only this helper; the test that called it continues.
    ASSERT_GE(SEQ_fn_lOpen(&stSeq, g_lSeqFileDriver, "f"), 0);
    p_stSet = SEQ_fn_p_stCreateSequenceTargets(&stSeq, SEQ_C_lSelectorBlock);
    ASSERT_NE(p_stSet, nullptr);
    // The same set serves reading and writing, so a frame recorded by a test can be checked
    // through the set it was recorded from. It must be installed before the mode is entered, since
    // that is when the binding happens.
    SEQ_fn_lSetTargets(&stSeq, p_stSet, p_stSet);
    // Any mode other than reading is opened as read and write.
    ASSERT_EQ(lMode == SEQ_C_lAccessRead ? SEQ_fn_lEnterReadMode(&stSeq) : SEQ_fn_lEnterReadWriteMode(&stSeq), 0);
  }
  void fn_vClose(int32_t lExpected = 0) {
    EXPECT_EQ(SEQ_fn_lCloseSequence(&stSeq), lExpected);
    // Freed after the close, because the instances are bound to these targets while the sequence
    // is open.
    SEQ_fn_lFreeTargetSet(p_stSet);
    p_stSet = nullptr;
  }
  stSeqSequence stSeq = {};
  stSeqTargetSet *p_stSet = nullptr;
};

} // namespace

TEST_F(SeqFileTest, AVersion2FileCountsItsFramesFromItsLength) {
  const tdaWrtBytes a_uc = WRT_fn_aSeqFile(fn_stFile(2, 0));
  TST_fn_vPutMemoryFile("f", a_uc);
  fn_vOpen(SEQ_C_lAccessReadWrite);
  EXPECT_EQ(stSeq.lNbFrames, 0);
  // A sequence read from a version 2 file reports tag 1, and the header test below relies on the
  // same value.
  EXPECT_EQ(stSeq.lTag, 1);
  TST_fn_vRecord(&stSeq, p_stSet, 0, 3);
  fn_vClose();
  const tdaWrtBytes a_ucAfter = TST_fn_aMemoryFile("f");
  // Three frames of 10 bytes follow the data offset, and nothing else is added to the file.
  EXPECT_EQ(a_ucAfter.size(), static_cast<size_t>(fn_lDataOffset(a_uc) + 30));
  // The header and extra block are as they were.
  EXPECT_TRUE(std::equal(a_uc.begin(), a_uc.end(), a_ucAfter.begin()));
}

TEST_F(SeqFileTest, AVersion3FileKeepsItsFrameCountInItsHeader) {
  TST_fn_vPutMemoryFile("f", WRT_fn_aSeqFile(fn_stFile(3, 2)));
  fn_vOpen(SEQ_C_lAccessReadWrite);
  ASSERT_EQ(stSeq.lNbFrames, 2);
  // Frame 1 was in the file before the open, so this reads stored data before anything is
  // recorded.
  TST_fn_vCheckFrame(&stSeq, p_stSet, 1);
  // Appends frames 2 to 6 behind the two that exist, which makes seven.
  TST_fn_vRecord(&stSeq, p_stSet, 2, 7);
  fn_vClose();
  const tdaWrtBytes a_uc = TST_fn_aMemoryFile("f");
  // The count word has to be rewritten by the close: the file started with 2 in it.
  EXPECT_EQ(WRT_fn_lSeqWordAt(a_uc, SEQ_C_lFrameCountFieldV3), 7);
  // Seven frames of 10 bytes behind the header.
  EXPECT_EQ(a_uc.size(), static_cast<size_t>(fn_lDataOffset(a_uc) + 70));
}

TEST_F(SeqFileTest, TheAppendPositionIsOnePastTheLastFrame) {
  TST_fn_vPutMemoryFile("f", WRT_fn_aSeqFile(fn_stFile(2, 5)));
  fn_vOpen(SEQ_C_lAccessRead);
  // The five frames are 0 to 4; position 5 can be sought even in read mode, although it holds no
  // frame yet.
  EXPECT_EQ(SEQ_fn_lSeek(&stSeq, 5), 5);
  EXPECT_EQ(SEQ_fn_lSeek(&stSeq, 6), SEQ_C_lErrFrameRange);
  EXPECT_EQ(SEQ_fn_lSeek(&stSeq, -1), SEQ_C_lErrFrameRange);
  // Marking in read mode is refused; nothing is written.
  EXPECT_EQ(SEQ_fn_lMarkChannel(&stSeq, 0), SEQ_C_lErrAccess);
  // The sequence has only channel 0, and a channel outside the table gets another code than a
  // refused mode.
  EXPECT_EQ(SEQ_fn_lMarkChannel(&stSeq, 1), SEQ_C_lErrNotOpen);
  fn_vClose();
  // The whole file is compared, so neither the refused marks nor the close may have changed a
  // byte.
  EXPECT_EQ(TST_fn_aMemoryFile("f"), WRT_fn_aSeqFile(fn_stFile(2, 5)));
}

TEST_F(SeqFileTest, AFrameLimitBoundsTheSeek) {
  stWrtSeqFile st = fn_stFile(3, 2);
  st.lFrameLimit = 3;
  TST_fn_vPutMemoryFile("f", WRT_fn_aSeqFile(st));
  fn_vOpen(SEQ_C_lAccessReadWrite);
  // Position 2 is the append position behind two frames and still below the limit of 3.
  EXPECT_EQ(SEQ_fn_lSeek(&stSeq, 2), 2);
  EXPECT_EQ(SEQ_fn_lSeek(&stSeq, 3), SEQ_C_lErrFrameRange);
  fn_vClose();
}

TEST_F(SeqFileTest, BeginningAccessAgainStoresTheMarkedFrame) {
  TST_fn_vPutMemoryFile("f", WRT_fn_aSeqFile(fn_stFile(3, 0)));
  fn_vOpen(SEQ_C_lAccessReadWrite);
  TST_fn_vRecord(&stSeq, p_stSet, 0, 4);
  // From recording to showing: the last frame recorded is kept.
  ASSERT_EQ(SEQ_fn_lEnterReadMode(&stSeq), 0);
  // Four frames were recorded, and the last was only marked when the mode changed. A mode change
  // that dropped it would leave 3 here.
  EXPECT_EQ(stSeq.lNbFrames, 4);
  // Entering the mode does not rewind: the current frame stays the last one recorded.
  EXPECT_EQ(stSeq.lCurrentFrame, 3);
  // Comparing contents as well as the count catches a last frame that was counted but not stored.
  for (int32_t f = 0; f < 4; ++f) TST_fn_vCheckFrame(&stSeq, p_stSet, f);
  fn_vClose();
}

TEST_F(SeqFileTest, ClosingWithoutAccessFreesEverythingAndSaysTheFileWasNotOpen) {
  TST_fn_vPutMemoryFile("f", WRT_fn_aSeqFile(fn_stFile(3, 2)));
  // Taken before the open and compared at the end; a block still held after the close would
  // normally make the largest free one smaller.
  const int64_t llFree = SEQ_fn_lLargestFreeBlock();
  ASSERT_GE(SEQ_fn_lOpen(&stSeq, g_lSeqFileDriver, "f"), 0);
  // No mode was entered, so the close reports that the file was not open, yet it must still
  // release everything the open took.
  EXPECT_EQ(SEQ_fn_lCloseSequence(&stSeq), SEQ_C_lErrNotOpen);
  SEQ_fn_lBeginChannelList(-1, 0, 0);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), llFree);
  EXPECT_EQ(SEQ_fn_lOpenMemoryFiles(), 0);
}

TEST_F(SeqFileTest, NamesExistenceRenameCopyAndDelete) {
  TST_fn_vPutMemoryFile("a", WRT_fn_aSeqFile(fn_stFile(3, 2)));
  TST_fn_vPutMemoryFile("b", WRT_fn_aSeqFile(fn_stFile(2, 1)));
  EXPECT_EQ(SEQ_fn_lExists(g_lSeqFileDriver, "a"), 0);
  // A missing file is reported with the code used for a missing driver.
  EXPECT_EQ(SEQ_fn_lExists(g_lSeqFileDriver, "c"), SEQ_C_lErrNoSuchDriver);
  EXPECT_EQ(SEQ_fn_lRename(g_lSeqFileDriver, "a", "b"), SEQ_C_lErrNameTaken);
  // A refused rename must leave both files as they were, the source as well as the one whose name
  // is taken.
  EXPECT_EQ(TST_fn_aMemoryFile("a"), WRT_fn_aSeqFile(fn_stFile(3, 2)));
  EXPECT_EQ(TST_fn_aMemoryFile("b"), WRT_fn_aSeqFile(fn_stFile(2, 1)));
  EXPECT_EQ(SEQ_fn_lRename(g_lSeqFileDriver, "c", "d"), SEQ_C_lErrNoSuchDriver);
  EXPECT_EQ(SEQ_fn_lRename(g_lSeqFileDriver, "a", "c"), 0);
  // The old name is gone after the rename, so the file was moved and not copied.
  EXPECT_EQ(SEQ_fn_lExists(g_lSeqFileDriver, "a"), SEQ_C_lErrNoSuchDriver);
  // Copy on the file driver copies the file itself.
  EXPECT_EQ(SEQ_fn_lCopy(g_lSeqFileDriver, "c", g_lSeqFileDriver, "b"), SEQ_C_lErrNameTaken);
  EXPECT_EQ(SEQ_fn_lCopy(g_lSeqFileDriver, "c", g_lSeqFileDriver, "d"), 0);
  EXPECT_EQ(TST_fn_aMemoryFile("d"), WRT_fn_aSeqFile(fn_stFile(3, 2)));
  // With a null source the call answers 0 even though "d" exists, where the named source above was
  // refused for a taken name.
  EXPECT_EQ(SEQ_fn_lCopy(g_lSeqFileDriver, nullptr, g_lSeqFileDriver, "d"), 0);
  // Driver 7 is not registered; copying reports this with its own code, unlike the other
  // operations.
  EXPECT_EQ(SEQ_fn_lCopy(7, "c", g_lSeqFileDriver, "e"), SEQ_C_lErrOtherDriver);
  EXPECT_EQ(SEQ_fn_lDelete(g_lSeqFileDriver, "d"), 0);
  // Deleting a missing file gives -1, not the code that the existence check and the rename give.
  EXPECT_EQ(SEQ_fn_lDelete(g_lSeqFileDriver, "d"), -1);
  // A name is a file name: no folders, no way out of the sequence folder.
  for (const char *szName : {"../x", "a/b", "a\\b", "..", ""}) {
    SCOPED_TRACE(szName);
    EXPECT_EQ(SEQ_fn_lExists(g_lSeqFileDriver, szName), -1);
    // The existence check answers these names with -1, the open with its general open error.
    EXPECT_EQ(SEQ_fn_lOpen(&stSeq, g_lSeqFileDriver, szName), SEQ_C_lErrOpen);
  }
}

TEST_F(SeqFileTest, CreateWritesAHeaderWithoutFrames) {
  stSeqChannelList stList = {};
  // Kind 3 with the variable flag, one fixed and one variable channel.
  TST_fn_vBuildList(&stList, 3, SEQ_C_lFlagVariable, 1, 1);
  ASSERT_EQ(SEQ_fn_lCreate(&stList, 100, 6, g_lSeqFileDriver, "f"), 0);
  const tdaWrtBytes a_uc = TST_fn_aMemoryFile("f");
  stWrtSeqFile st;
  st.lFlags = SEQ_C_lFlagVariable;
  // The tag comes from the list builder, not from the create call.
  st.lTag = 77;
  st.lFrameLimit = 100;
  st.a_stChannels = {{C_lTypeFixed, -1, {0, 0, 0, 0}, std::nullopt}, {C_lTypeVariable, -1, {}, std::nullopt}};
  // A new sequence gets an extra block of the size asked, filled with zeros.
  st.a_ucExtra = tdaWrtBytes(6, 0);
  EXPECT_EQ(a_uc, WRT_fn_aSeqFile(st));
  // A version-2 list says nothing of variable keyframes: refused. An unknown kind too.
  stList.lKind = 2;
  EXPECT_EQ(SEQ_fn_lCreate(&stList, 100, 6, g_lSeqFileDriver, "g"), SEQ_C_lErrArgument);
  stList.lKind = 4;
  EXPECT_EQ(SEQ_fn_lCreate(&stList, 100, 6, g_lSeqFileDriver, "g"), SEQ_C_lErrArgument);
  // Both refusals must come before a file is made under that name.
  EXPECT_EQ(SEQ_fn_lExists(g_lSeqFileDriver, "g"), SEQ_C_lErrNoSuchDriver);
  // Creating does not take over the list; it stays usable for several calls and the caller frees
  // it.
  SEQ_fn_lFreeChannelList(&stList);
}

// A frame's keyframes reach the file gathered in runs of at most g_lSeqFrameRunBytes bytes
// (0: one write per keyframe; a keyframe larger than the run is written alone): whatever the
// run, the file holds the header, then every frame's keyframes one after the other, as the
// fixture writer lays them out.
TEST_F(SeqFileTest, AFrameIsStoredAsItsKeyframesOneAfterTheOther) {
  constexpr int32_t C_lFixed = 40, C_lVariable = 40, C_lFrames = 12;
  // Restores the global run size when the test ends, also when an ASSERT returns early, so that
  // later tests do not inherit a tiny run.
  struct stRunRestored {
    ~stRunRestored() { g_lSeqFrameRunBytes = SEQ_C_lFrameRunMax; }
  } stRestored;
  stWrtSeqFile st;
  st.lFlags = SEQ_C_lFlagVariable;
  st.lTag = 77;
  st.a_ucExtra = tdaWrtBytes(4, 0);
  // The parameter is the channel number, as in the list that the builder makes, or the channel
  // tables would not match.
  for (int32_t c = 0; c < C_lFixed; ++c)
    st.a_stChannels.push_back({C_lTypeFixed, -1, {static_cast<uint8_t>(c), 0, 0, 0}, std::nullopt});
  for (int32_t c = 0; c < C_lVariable; ++c) st.a_stChannels.push_back({C_lTypeVariable, -1, {}, std::nullopt});
  // Builds the expected frame in channel order, fixed channels first and variable ones behind
  // them, without any gap or padding.
  for (int32_t f = 0; f < C_lFrames; ++f) {
    tdaWrtBytes a_ucFrame;
    for (int32_t c = 0; c < C_lFixed + C_lVariable; ++c) {
      const tdaWrtBytes a_uc = TST_fn_aKeyframe(st.a_stChannels[static_cast<size_t>(c)].lType, c, f);
      a_ucFrame.insert(a_ucFrame.end(), a_uc.begin(), a_uc.end());
    }
    st.a_aFrames.push_back(a_ucFrame);
  }
  // Laid out once, because the bytes may not depend on the run size.
  const tdaWrtBytes a_ucExpected = WRT_fn_aSeqFile(st);
  // Besides the largest run: 64 bytes have room for six fixed keyframes of 10 bytes, 41 for four,
  // 10 for exactly one and 1 for none, while 0 turns the gathering off.
  for (const int32_t lRun : {SEQ_C_lFrameRunMax, 64, 41, 10, 1, 0}) {
    SCOPED_TRACE(lRun);
    stSeqChannelList stList = {};
    TST_fn_vBuildList(&stList, 3, SEQ_C_lFlagVariable, C_lFixed, C_lVariable);
    ASSERT_EQ(SEQ_fn_lCreate(&stList, -1, 4, g_lSeqFileDriver, "f"), 0);
    SEQ_fn_lFreeChannelList(&stList);
    // Set before the recording starts, so all frames of this round use the same run.
    g_lSeqFrameRunBytes = lRun;
    fn_vOpen(SEQ_C_lAccessReadWrite);
    TST_fn_vRecord(&stSeq, p_stSet, 0, C_lFrames);
    fn_vClose();
    EXPECT_EQ(TST_fn_aMemoryFile("f"), a_ucExpected);
    // The next round creates "f" again and should not start from an existing file.
    ASSERT_EQ(SEQ_fn_lDelete(g_lSeqFileDriver, "f"), 0);
  }
}

namespace {

// The in-memory file system with every write noted: where it began and how long it was.
std::vector<std::pair<int64_t, int64_t>> s_aWrites;
// Asks for the position before writing, since the write itself moves it. The write is then passed
// on unchanged, so the file content is the same as without the notes.
int64_t fn_llNotedWrite(void *hFile, const void *p_vSource, int64_t llCount) {
  s_aWrites.emplace_back(SEQ_g_stMemoryFiles.p_fn_llTell(hFile), llCount);
  return SEQ_g_stMemoryFiles.p_fn_llWrite(hFile, p_vSource, llCount);
}
// Copies the in-memory table and replaces the write alone; opening, reading and closing stay the
// in-memory functions.
stSeqFileSystem fn_stNotingFiles() {
  stSeqFileSystem st = SEQ_g_stMemoryFiles;
  st.p_fn_llWrite = fn_llNotedWrite;
  return st;
}
size_t fn_ulWritesBefore(int64_t llOffset) {
  size_t ul = 0;
  // The comparison adds 0 or 1. It is strict, so a write that begins exactly at the data offset
  // counts as frame data and not as header.
  for (const auto &x : s_aWrites) ul += x.first < llOffset;
  return ul;
}

// One file layout to try: the version, the numbers of fixed and variable channels and the size of
// the extra block in bytes.
struct stHeaderCase {
  int32_t lVersion, lFixed, lVariable, lExtra;
};

} // namespace

// A header, its channel table and its extra block reach the file in one write, when the
// sequence is made and when closing rewrites them (new extra block, frame count), and the
// file holds what the fixture writer lays out field by field.
TEST_F(SeqFileTest, AHeaderIsWrittenInOneGoWithTheBytesOfEveryField) {
  // The last two cases have 100 channels, while the malformed table shows 101 being refused. They
  // make the header long enough that writing it in pieces would be noticed.
  const stHeaderCase a_st[] = {{2, 1, 0, 4}, {3, 1, 1, 6}, {2, 100, 0, 9}, {3, 60, 40, 3052}};
  const stSeqFileSystem stNoting = fn_stNotingFiles();
  for (const stHeaderCase &stCase : a_st) {
    SCOPED_TRACE(testing::Message() << "version " << stCase.lVersion << ", " << stCase.lFixed << "+" << stCase.lVariable
                                    << " channels, extra " << stCase.lExtra);
    // The flag goes with variable channels only, and the version 2 cases have none.
    const int32_t lFlags = stCase.lVariable > 0 ? SEQ_C_lFlagVariable : 0;
    stWrtSeqFile st;
    st.lVersion = st.lKind = stCase.lVersion;
    st.lFlags = lFlags;
    // Version 2 reads back as tag 1, whatever the list holds; version 3 keeps the 77 of the list
    // builder.
    st.lTag = stCase.lVersion == 3 ? 77 : 1;
    for (int32_t c = 0; c < stCase.lFixed; ++c)
      st.a_stChannels.push_back({C_lTypeFixed, -1, {static_cast<uint8_t>(c), 0, 0, 0}, std::nullopt});
    for (int32_t c = 0; c < stCase.lVariable; ++c) st.a_stChannels.push_back({C_lTypeVariable, -1, {}, std::nullopt});
    st.a_ucExtra = tdaWrtBytes(static_cast<size_t>(stCase.lExtra), 0);
    stSeqChannelList stList = {};
    TST_fn_vBuildList(&stList, stCase.lVersion, lFlags, stCase.lFixed, stCase.lVariable);
    s_aWrites.clear();
    // Installed before the create so that the header's first write is noted too.
    SEQ_g_p_stFileSystem = &stNoting;
    ASSERT_EQ(SEQ_fn_lCreate(&stList, -1, stCase.lExtra, g_lSeqFileDriver, "f"), 0);
    SEQ_fn_lFreeChannelList(&stList);
    const tdaWrtBytes a_ucMade = TST_fn_aMemoryFile("f");
    EXPECT_EQ(a_ucMade, WRT_fn_aSeqFile(st));
    // Header, channel table and extra block together make a single write.
    EXPECT_EQ(s_aWrites.size(), 1u);
    // Written: a new extra block and three frames; closing rewrites the header.
    fn_vOpen(SEQ_C_lAccessReadWrite);
    int32_t lSize = 0;
    uint8_t *p_ucExtra = static_cast<uint8_t *>(SEQ_fn_p_vGetExtra(&stSeq, &lSize));
    ASSERT_NE(p_ucExtra, nullptr);
    ASSERT_EQ(lSize, stCase.lExtra);
    for (int32_t i = 0; i < lSize; ++i) {
      // The extra block is edited in place through the returned pointer, and the expected file
      // gets the same bytes. The values wrap at 256: for i = 40, 281 is stored as 25.
      p_ucExtra[i] = static_cast<uint8_t>(i * 7 + 1);
      st.a_ucExtra[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 1);
    }
    // Cleared after the open, so only the writes of recording and closing are counted below.
    s_aWrites.clear();
    TST_fn_vRecord(&stSeq, p_stSet, 0, 3);
    fn_vClose();
    // The global points at the local stNoting and has to be set back before that goes out of scope
    // at the end of the test.
    SEQ_g_p_stFileSystem = &SEQ_g_stMemoryFiles;
    for (int32_t f = 0; f < 3; ++f) {
      tdaWrtBytes a_ucFrame;
      for (int32_t c = 0; c < stCase.lFixed + stCase.lVariable; ++c) {
        const tdaWrtBytes a_uc = TST_fn_aKeyframe(st.a_stChannels[static_cast<size_t>(c)].lType, c, f);
        a_ucFrame.insert(a_ucFrame.end(), a_uc.begin(), a_uc.end());
      }
      st.a_aFrames.push_back(a_ucFrame);
    }
    const tdaWrtBytes a_ucWritten = TST_fn_aMemoryFile("f");
    EXPECT_EQ(a_ucWritten, WRT_fn_aSeqFile(st));
    // One write in front of the frames, and the comparison before it shows that it carried the new
    // extra block along with the rest of the header.
    EXPECT_EQ(fn_ulWritesBefore(fn_lDataOffset(a_ucWritten)), 1u);
    ASSERT_EQ(SEQ_fn_lDelete(g_lSeqFileDriver, "f"), 0);
  }
}

namespace {

int32_t fn_lZeroInit(stSeqChannelType *) { return 0; }
// Reports size 0 for a keyframe, so a sequence with only this channel has frames of no bytes,
// which the "zero frame size" case needs.
int32_t fn_lZeroSize(stSeqChannelInstance *, void *, int32_t *p_lMode) {
  *p_lMode = SEQ_C_lSizeLast;
  return 0;
}
int32_t fn_lZeroParameter(stSeqChannelInstance *) { return 0; }

struct stMalformed {
  const char *szName;
  // Called twice per case: first on the description before it is laid out, then on the finished
  // bytes. A case changes one of the two and ignores the other.
  void (*p_fnChange)(stWrtSeqFile &st, tdaWrtBytes &a_uc);
  int32_t lReader; // the header reader's code
  int32_t lOpen;   // the open's
};

void fn_vPatch(tdaWrtBytes &a_uc, size_t ulOffset, int32_t l) {
  // Stores the lowest byte first, so 46 becomes 2E 00 00 00. The cast to unsigned makes the shifts
  // well defined for negative values too.
  for (size_t i = 0; i < 4; ++i) a_uc[ulOffset + i] = static_cast<uint8_t>(static_cast<uint32_t>(l) >> (8 * i));
}

// Each row changes one thing in a version 3 file with one channel and two frames. The header
// reader tells the faults apart, but the open turns all of them into SEQ_C_lErrRead. The row with
// the empty extra block differs: the reader accepts the header and only the open fails. The last
// row shows that the unchanged file passes both.
const stMalformed C_a_stMalformed[] = {
    {"other magic", [](stWrtSeqFile &st, tdaWrtBytes &) { st.ulMagic2 = 0x78451237u; }, SEQ_C_lErrNotSequenceFile,
     SEQ_C_lErrRead},
    {"version 4", [](stWrtSeqFile &st, tdaWrtBytes &) { st.lVersion = 4; }, SEQ_C_lErrVersion, SEQ_C_lErrRead},
    {"short header", [](stWrtSeqFile &, tdaWrtBytes &a) { a.resize(30); }, SEQ_C_lErrRead, SEQ_C_lErrRead},
    {"101 channels", [](stWrtSeqFile &st, tdaWrtBytes &) { st.oNbChannels = 101; }, SEQ_C_lErrHeaderOffsets,
     SEQ_C_lErrRead},
    {"no channel", [](stWrtSeqFile &st, tdaWrtBytes &) { st.oNbChannels = 0; }, SEQ_C_lErrHeaderOffsets,
     SEQ_C_lErrRead},
    {"negative channels", [](stWrtSeqFile &st, tdaWrtBytes &) { st.oNbChannels = -1; }, SEQ_C_lErrHeaderOffsets,
     SEQ_C_lErrRead},
    // The second channel's type is read from the extra block's size word (4): no such type.
    {"more channels than the table", [](stWrtSeqFile &st, tdaWrtBytes &) { st.oNbChannels = 2; }, SEQ_C_lErrFailure,
     SEQ_C_lErrRead},
    {"unregistered type", [](stWrtSeqFile &st, tdaWrtBytes &) { st.a_stChannels[0].lType = 7; }, SEQ_C_lErrFailure,
     SEQ_C_lErrRead},
    {"negative type", [](stWrtSeqFile &st, tdaWrtBytes &) { st.a_stChannels[0].lType = -1; }, SEQ_C_lErrFailure,
     SEQ_C_lErrRead},
    {"parameter size of another type",
     [](stWrtSeqFile &st, tdaWrtBytes &) { st.a_stChannels[0].a_ucParameter = {0, 0, 0, 0, 0, 0, 0, 0}; },
     SEQ_C_lErrHeaderOffsets, SEQ_C_lErrRead},
    {"huge parameter size", [](stWrtSeqFile &st, tdaWrtBytes &) { st.a_stChannels[0].oParameterSize = 0x7FFFFFFF; },
     SEQ_C_lErrHeaderOffsets, SEQ_C_lErrRead},
    {"zero frame size",
     [](stWrtSeqFile &st, tdaWrtBytes &) {
       // Type 2 is the zero-size type, which the test registers right before it applies the
       // change; the number depends on that registration.
       st.a_stChannels[0] = {2, -1, {}, std::nullopt};
     },
     SEQ_C_lErrHeaderOffsets, SEQ_C_lErrRead},
    {"extra offset elsewhere", [](stWrtSeqFile &st, tdaWrtBytes &) { st.oExtraOffset = 64; }, SEQ_C_lErrHeaderOffsets,
     SEQ_C_lErrRead},
    {"extra offset inside the header", [](stWrtSeqFile &st, tdaWrtBytes &) { st.oExtraOffset = 8; },
     SEQ_C_lErrHeaderOffsets, SEQ_C_lErrRead},
    {"data offset past the end", [](stWrtSeqFile &st, tdaWrtBytes &) { st.oDataOffset = 0x7FFFFFF0; },
     SEQ_C_lErrHeaderOffsets, SEQ_C_lErrRead},
    {"data offset not behind the extra block", [](stWrtSeqFile &st, tdaWrtBytes &) { st.oDataOffset = 64; },
     SEQ_C_lErrHeaderOffsets, SEQ_C_lErrRead},
    {"extra block longer than the file", [](stWrtSeqFile &st, tdaWrtBytes &) { st.oExtraSize = 0x7FFFFFFF; },
     SEQ_C_lErrHeaderOffsets, SEQ_C_lErrRead},
    {"more frames than the data", [](stWrtSeqFile &st, tdaWrtBytes &) { st.oNbFrames = 3; }, SEQ_C_lErrHeaderOffsets,
     SEQ_C_lErrRead},
    {"negative frame count", [](stWrtSeqFile &st, tdaWrtBytes &) { st.oNbFrames = -2; }, SEQ_C_lErrHeaderOffsets,
     SEQ_C_lErrRead},
    {"another kind", [](stWrtSeqFile &st, tdaWrtBytes &) { st.lKind = 9; }, SEQ_C_lErrHeaderOffsets, SEQ_C_lErrRead},
    {"channel table cut short", [](stWrtSeqFile &, tdaWrtBytes &a) { a.resize(50); }, SEQ_C_lErrHeaderOffsets,
     SEQ_C_lErrRead},
    {"channel type cut off",
     [](stWrtSeqFile &, tdaWrtBytes &a) {
       // Cuts the file inside the channel's type and moves the words at 24 and 28 to the new end,
       // so that the offsets agree with the length and the reader gets as far as the type. In the
       // first call the array is empty and this resize enlarges it, which keeps the two patches in
       // range.
       a.resize(46);
       fn_vPatch(a, 24, 46);
       fn_vPatch(a, 28, 46);
     },
     SEQ_C_lErrRead, SEQ_C_lErrRead},
    {"empty extra block", [](stWrtSeqFile &st, tdaWrtBytes &) { st.a_ucExtra.clear(); }, 0, SEQ_C_lErrMemory},
    {"good", [](stWrtSeqFile &, tdaWrtBytes &) {}, 0, 0},
};

class SeqMalformedHeader : public SeqRecorderTest, public ::testing::WithParamInterface<stMalformed> {};

} // namespace

TEST_P(SeqMalformedHeader, IsRefusedWithItsCode) {
  // Static, so the descriptor still exists when the fixture is torn down after the test body. Only
  // the init, size and parameter hooks are set.
  static stSeqChannelType s_stZero = {fn_lZeroInit,      nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr,           nullptr, nullptr, nullptr, nullptr, fn_lZeroSize,
                                      fn_lZeroParameter, nullptr, nullptr, nullptr};
  // The index must be 2, because the table names this type by number.
  ASSERT_EQ(SEQ_fn_lRegisterChannelType(&s_stZero), 2);
  const stMalformed &stCase = GetParam();
  stWrtSeqFile st = fn_stFile(3, 2);
  tdaWrtBytes a_ucUnused;
  // Changes the description before it becomes bytes; what the case does to the empty array is
  // thrown away.
  stCase.p_fnChange(st, a_ucUnused);
  tdaWrtBytes a_uc = WRT_fn_aSeqFile(st);
  // Now the changes to the finished bytes count, and repeated changes to st no longer reach the
  // file.
  stCase.p_fnChange(st, a_uc);
  TST_fn_vPutMemoryFile("f", a_uc);
  char a_cPath[600];
  ASSERT_TRUE(SEQ_fn_bSequencePath("f", a_cPath, sizeof a_cPath));
  // Opened directly, so that the header reader's own code can be seen before the open replaces it
  // by a general one.
  void *hFile = SEQ_g_stMemoryFiles.p_fn_p_vOpen(a_cPath, SEQ_C_lFsRead, nullptr);
  ASSERT_NE(hFile, nullptr);
  stSeqHeader stHeader = {};
  // Measured with the file in place and before the reader runs, so it serves as the mark for both
  // the reader and the open.
  const int64_t llFree = SEQ_fn_lLargestFreeBlock();
  EXPECT_EQ(SEQ_fn_lReadFileHeader(&stHeader, hFile), stCase.lReader);
  // Called after a refusal as well, so it has to cope with a header that was only partly filled.
  SEQ_fn_vFreeFileHeader(&stHeader);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), llFree);
  SEQ_g_stMemoryFiles.p_fn_bClose(hFile);
  stSeqSequence stSeq = {};
  const int32_t lOpen = SEQ_fn_lOpen(&stSeq, g_lSeqFileDriver, "f");
  // A successful open may return any value from 0 up, which is reduced to 0 to match the table.
  EXPECT_EQ(lOpen < 0 ? lOpen : 0, stCase.lOpen);
  // Reached by the accepted file only; no mode was entered, hence the code for a file that is not
  // open.
  if (lOpen >= 0) { EXPECT_EQ(SEQ_fn_lCloseSequence(&stSeq), SEQ_C_lErrNotOpen); }
  // A refused open leaves nothing behind.
  SEQ_fn_lBeginChannelList(-1, 0, 0);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), llFree);
  // A refused open must also close the file it had opened.
  EXPECT_EQ(SEQ_fn_lOpenMemoryFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Headers, SeqMalformedHeader, ::testing::ValuesIn(C_a_stMalformed),
                         [](const ::testing::TestParamInfo<stMalformed> &st) {
                           // Test names may hold only letters, digits and underscores, so "101
                           // channels" becomes "101_channels". Two rows that differ only in other
                           // characters would collide.
                           std::string sz = st.param.szName;
                           for (char &c : sz)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return sz;
                         });

TEST(SeqSystemFiles, ASequenceOnlyReadIsNotRewrittenAndAWrittenOneIsReplacedWhole) {
  const std::string szFolder = TST_fn_szFreshFolder("seqsys") + "/";
  // Starts the recorder on a real folder, since this test has no fixture that would do it.
  WRT_fn_vStartSeqRecorder(C_ulTestHeap, szFolder.c_str(), false);
  // The driver adds ".seq" to the sequence name, so "f" is this file.
  const std::string szFile = szFolder + "f.seq";
  const std::string szLink = szFolder + "link";
  {
    const tdaWrtBytes a_uc = WRT_fn_aSeqFile(fn_stFile(3, 4));
    FILE *p_x = std::fopen(szFile.c_str(), "wb");
    ASSERT_NE(p_x, nullptr);
    std::fwrite(a_uc.data(), 1, a_uc.size(), p_x);
    std::fclose(p_x);
  }
  // Both names now lead to the same file. Rewriting it in place would keep them together, while
  // replacing it by a rename separates them, and this makes the difference visible.
  std::filesystem::create_hard_link(szFile, szLink);
  stSeqSequence stSeq = {};
  ASSERT_GE(SEQ_fn_lOpen(&stSeq, g_lSeqFileDriver, "f"), 0);
  stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateSequenceTargets(&stSeq, 0);
  ASSERT_EQ(SEQ_fn_lBeginReading(&stSeq, p_stSet), 0);
  // Goes backwards, so each check needs a seek to an earlier frame.
  for (int32_t f = 3; f >= 0; --f) TST_fn_vCheckFrame(&stSeq, p_stSet, f);
  ASSERT_EQ(SEQ_fn_lCloseSequence(&stSeq), 0);
  // Closing after reading alone must leave the file itself in place, not just equal bytes under
  // its name.
  EXPECT_TRUE(std::filesystem::equivalent(szFile, szLink));
  // Written: the file is a new one renamed into place; the old one is untouched beside it.
  ASSERT_GE(SEQ_fn_lOpen(&stSeq, g_lSeqFileDriver, "f"), 0);
  ASSERT_EQ(SEQ_fn_lBeginWriting(&stSeq, p_stSet), 0);
  // Appends frames 4 and 5 to the four that exist. The target set comes from the first open and
  // fits because the channels are the same.
  TST_fn_vRecord(&stSeq, p_stSet, 4, 6);
  ASSERT_EQ(SEQ_fn_lCloseSequence(&stSeq), 0);
  EXPECT_FALSE(std::filesystem::equivalent(szFile, szLink));
  // The link still leads to the file as it was first written, with four frames.
  EXPECT_EQ(std::filesystem::file_size(szLink), WRT_fn_aSeqFile(fn_stFile(3, 4)).size());
  // Two more frames of 10 bytes make the 20.
  EXPECT_EQ(std::filesystem::file_size(szFile), WRT_fn_aSeqFile(fn_stFile(3, 4)).size() + 20);
  size_t ulEntries = 0;
  // A hard link counts as a regular file, so the sequence and the link give 2, and a leftover from
  // the replacement would give 3.
  for (const auto &xEntry : std::filesystem::directory_iterator(szFolder)) ulEntries += xEntry.is_regular_file();
  EXPECT_EQ(ulEntries, 2u); // no temporary file left
  SEQ_fn_lFreeTargetSet(p_stSet);
}
