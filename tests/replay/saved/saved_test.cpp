// Saved replays and saved laps: their names, the list of a circuit's saved laps, the kept
// best lap written as a saved lap, and the highlights of the kept segments written as one
// replay with cut flags between the pieces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <string>
#include <vector>

#include "core/maths.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "race/driver.h"
#include "race/race_state.h"
#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_fs.h"
#include "replay/recorder/seq_heap.h"
#include "replay/replay_control.h"
#include "replay/replay_events.h"
#include "replay/replay_saved.h"
#include "replay/seq_game.h"
#include "replay/seq_types.h"
#include "sim/circuit.h"
#include "tests/support/test_folder.h"
#include "tools/writers/settings_writer.h"

namespace {

constexpr int32_t C_lSecond = 65536;

struct stFrame {
  int32_t lTime;
  uint32_t ulState;     // first word of the first car's state
  uint32_t ulHighlight; // highlight word of the scene keyframe
};

class SavedTest : public ::testing::Test {
protected:
  void SetUp() override {
    fn_vInitMathTables();
    if (g_p_lSeqHeap == nullptr) {
      g_ulSeqHeapSize = 8u << 20;
      MEM_fn_vSelectDynamic();
      SEQ_fn_p_stCreateHeap();
    } else {
      SEQ_fn_lResetHeap();
    }
    SEQ_g_p_stFileSystem = &SEQ_g_stSystemFiles;
    ASSERT_EQ(SEQ_fn_lInitGameRecorder(), 0);
    const std::string szFolder = TST_fn_szFreshFolder("saved_");
    std::snprintf(g_szSeqFolder, sizeof g_szSeqFolder, "%s/", szFolder.c_str());
    std::strcpy(g_szCircuitName, "Dune");
    g_lNbRaceHumans = 0;
    g_lNbRaceComputers = 1;
    g_stSavedLaps = stSavedLapList{};
    g_stReplayKeptLap = {-1, -1, -1, 0};
    for (stReplaySlot &s : g_a_stReplaySlots) s = stReplaySlot{};
    g_ucKeptCount = 0;
  }
  void TearDown() override {
    SEQ_fn_lCloseGameRecorder();
    g_lNbRaceComputers = 0;
    g_szCircuitName[0] = '\0';
    g_stSavedLaps = stSavedLapList{};
    g_stReplayKeptLap = {-1, -1, -1, 0};
    g_ucKeptCount = 0;
    for (stReplaySlot &s : g_a_stReplaySlots) s = stReplaySlot{};
  }

  // A replay segment of the given frames.
  static void fn_vMakeSegment(const char *szName, const std::vector<stFrame> &a_stFrames) {
    stGameChannelList stList = {};
    ASSERT_EQ(REPLAY_fn_lBuildChannelList(&stList), 0);
    stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateTargetSet(&stList.stList, SEQ_C_lSelectorCopy);
    SEQ_fn_lFreeGameList(&stList);
    ASSERT_NE(p_stSet, nullptr);
    stSeqSequence stSeq;
    ASSERT_EQ(REPLAY_fn_lCreateSegment(&stSeq, g_lSeqFileDriver, szName, 1, 3, nullptr, p_stSet), 0) << szName;
    for (const stFrame &f : a_stFrames) {
      std::memcpy(p_stSet->a_p_vTargets[0], &f.lTime, 4);
      std::memcpy(static_cast<uint8_t *>(p_stSet->a_p_vTargets[1]) + 9, &f.ulHighlight, 4);
      std::memcpy(p_stSet->a_p_vTargets[C_lSavedLapStateChannel], &f.ulState, 4);
      ASSERT_EQ(SEQ_fn_lRecordFrame(&stSeq), 0);
    }
    SEQ_fn_lCloseGameSequence(&stSeq);
    SEQ_fn_lFreeTargetSet(p_stSet);
  }
  // The frames of a sequence file: time, state word and highlight word of each.
  static std::vector<stFrame> fn_aFrames(const char *szName) {
    std::vector<stFrame> a;
    stSeqSequence stSeq;
    SEQ_fn_lClearSequence(&stSeq);
    if (SEQ_fn_lOpenGameSequence(&stSeq, g_lSeqFileDriver, szName) != 0) return a;
    stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateSequenceTargets(&stSeq, SEQ_C_lSelectorCopy);
    SEQ_fn_lBeginReading(&stSeq, p_stSet);
    for (int32_t f = 0; f < stSeq.lNbFrames; ++f) {
      SEQ_fn_lSeek(&stSeq, f);
      SEQ_fn_lReadFrame(&stSeq);
      stFrame st{};
      std::memcpy(&st.lTime, SEQ_fn_p_ucGetChannelKeyframe(&stSeq, 0), 4);
      std::memcpy(&st.ulHighlight, SEQ_fn_p_ucGetChannelKeyframe(&stSeq, 1) + 9, 4);
      std::memcpy(&st.ulState, SEQ_fn_p_ucGetChannelKeyframe(&stSeq, C_lSavedLapStateChannel), 4);
      a.push_back(st);
    }
    SEQ_fn_lCloseGameSequence(&stSeq);
    SEQ_fn_lFreeTargetSet(p_stSet);
    return a;
  }
  static std::vector<int32_t> fn_aTimes(const std::vector<stFrame> &a) {
    std::vector<int32_t> a_l;
    for (const stFrame &f : a) a_l.push_back(f.lTime / (C_lSecond / 10));
    return a_l;
  }
};

// A copy with a records folder of its own (ZARN_RECORDS_DIR) keeps its saved laps in it:
// it reads the installation's saved lap of a name until it has written its own, two
// copies write two files, and the installation's file stays as it was.
TEST_F(SavedTest, EachCopyKeepsItsSavedLapsInItsOwnFolder) {
  // The records folder setting and the installation folder are put back at the end.
  struct stKeep {
    bool bHad = std::getenv("ZARN_RECORDS_DIR") != nullptr;
    std::string szHad = bHad ? std::getenv("ZARN_RECORDS_DIR") : "";
    char szInstall[sizeof g_szInstallDir] = {};
    stKeep() { std::memcpy(szInstall, g_szInstallDir, sizeof szInstall); }
    ~stKeep() {
      if (bHad) setenv("ZARN_RECORDS_DIR", szHad.c_str(), 1);
      else unsetenv("ZARN_RECORDS_DIR");
      std::memcpy(g_szInstallDir, szInstall, sizeof szInstall);
    }
  } stKept;
  const std::string szRoot = TST_fn_szFreshFolder("saved_copies_");
  ASSERT_TRUE(WRT_fn_bPrepareInstallation(szRoot + "/inst"));
  // The sequence folder as the game sets it up, with or without a folder of the copy's own.
  const auto fn_vUseFolder = [](const std::string &szOwn) {
    if (szOwn.empty()) unsetenv("ZARN_RECORDS_DIR");
    else setenv("ZARN_RECORDS_DIR", szOwn.c_str(), 1);
    SEQ_fn_lCloseGameRecorder();
    ASSERT_EQ(SEQ_fn_lInitGameRecorder(), 0);
  };
  const auto fn_a_ulStates = [](const char *szName) {
    std::vector<uint32_t> a;
    for (const stFrame &f : fn_aFrames(szName)) a.push_back(f.ulState);
    return a;
  };
  // The installation's saved lap, written by a single copy.
  fn_vUseFolder("");
  const std::string szShared = g_szSeqFolder;
  ASSERT_EQ(szShared.rfind(g_szInstallDir, 0), 0u) << szShared;
  fn_vMakeSegment("DunLap1", {{0, 1, 0}, {C_lSecond, 1, 0}});
  const std::string szSharedFile =
      (std::filesystem::path(szRoot) / "inst" / "Z9DataB" / "Scope" / "DunLap1.seq").string();
  ASSERT_TRUE(std::filesystem::exists(szSharedFile)) << szSharedFile;
  const auto xSharedTime = std::filesystem::last_write_time(szSharedFile);
  const uintmax_t ulSharedSize = std::filesystem::file_size(szSharedFile);
  for (const auto &[szCopy, ulState] :
       {std::pair<std::string, uint32_t>{"a", 2}, std::pair<std::string, uint32_t>{"b", 3}}) {
    SCOPED_TRACE(szCopy);
    const std::string szOwn = szRoot + "/" + szCopy;
    fn_vUseFolder(szOwn);
    EXPECT_EQ(std::string(g_szSeqFolder), szOwn + "/");
    EXPECT_EQ(fn_a_ulStates("DunLap1"), (std::vector<uint32_t>{1, 1})) << "the installation's until its own";
    fn_vMakeSegment("DunLap1", {{0, ulState, 0}, {C_lSecond, ulState, 0}, {2 * C_lSecond, ulState, 0}});
    EXPECT_TRUE(std::filesystem::exists(szOwn + "/DunLap1.seq"));
    EXPECT_EQ(fn_a_ulStates("DunLap1"), (std::vector<uint32_t>{ulState, ulState, ulState})) << "its own";
  }
  // Each copy reads its own file; the installation's is as it was.
  fn_vUseFolder(szRoot + "/a");
  EXPECT_EQ(fn_a_ulStates("DunLap1"), (std::vector<uint32_t>{2, 2, 2}));
  EXPECT_EQ(std::filesystem::last_write_time(szSharedFile), xSharedTime);
  EXPECT_EQ(std::filesystem::file_size(szSharedFile), ulSharedSize);
  fn_vUseFolder("");
  EXPECT_EQ(fn_a_ulStates("DunLap1"), (std::vector<uint32_t>{1, 1}));
}

TEST_F(SavedTest, SavedReplayNamesTakeTheDateAndTheFirstFreeCharacter) {
  const std::time_t xNow = std::time(nullptr);
  std::tm stNow = {};
  gmtime_r(&xNow, &stNow);
  char szDate[8];
  std::snprintf(szDate, sizeof szDate, "%02d%02d", stNow.tm_mday % 100, (stNow.tm_mon + 1) % 100);
  char szName[16];
  ASSERT_EQ(REPLAY_fn_lMakeSavedReplayName(szName), C_lSavedReplayFound);
  EXPECT_EQ(std::string(szName), "Dun" + std::string(szDate) + "0");
  const std::string szChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (size_t i = 0; i < 11; ++i) fn_vMakeSegment(("Dun" + std::string(szDate) + szChars[i]).c_str(), {{0, 0, 0}});
  ASSERT_EQ(REPLAY_fn_lMakeSavedReplayName(szName), C_lSavedReplayFound);
  EXPECT_EQ(std::string(szName), "Dun" + std::string(szDate) + "B");
  for (size_t i = 11; i < szChars.size(); ++i)
    fn_vMakeSegment(("Dun" + std::string(szDate) + szChars[i]).c_str(), {{0, 0, 0}});
  EXPECT_EQ(REPLAY_fn_lMakeSavedReplayName(szName), 0) << "all 36 taken";
  EXPECT_STREQ(szName, "");
}

TEST_F(SavedTest, SavedLapNamesTakeTheFirstFreeNumber) {
  char szName[16];
  ASSERT_EQ(REPLAY_fn_lMakeSavedLapName(szName), 1);
  EXPECT_STREQ(szName, "Dun_0");
  for (const char *sz : {"Dun_0", "Dun_1", "Dun_3"}) fn_vMakeSegment(sz, {{0, 0, 0}});
  ASSERT_EQ(REPLAY_fn_lMakeSavedLapName(szName), 1);
  EXPECT_STREQ(szName, "Dun_2");
}

// The ghost-mode ring kept lap 2 across slots 3 and 4: only its keyframes are saved, with
// its time and the offsets of its intermediate points; the list finds it again.
TEST_F(SavedTest, TheKeptLapIsSavedAndListedWithItsTimes) {
  const uint32_t ulLap1 = 1u << 25, ulLap2 = 2u << 25, ulLap3 = 3u << 25;
  fn_vMakeSegment("ghost_3", {{10, ulLap1, 0}, {11, ulLap2, 0}, {12, ulLap2 | C_ulSavedLapSplit1, 0}});
  fn_vMakeSegment("ghost_4", {{13, ulLap2, 0}, {14, ulLap2 | C_ulSavedLapSplit2, 0}, {16, ulLap2, 0}, {17, ulLap3, 0}});
  g_a_stReplaySlots[3].p_stNext = &g_a_stReplaySlots[4];
  g_stReplayKeptLap = {2, 3, 4, 5};
  stSavedLapList *p_stList = nullptr;
  EXPECT_EQ(REPLAY_fn_lChooseSavedLapEntry(&p_stList), 0);
  ASSERT_EQ(p_stList, &g_stSavedLaps);
  ASSERT_EQ(REPLAY_fn_lSaveBestLap(), 0);
  ASSERT_EQ(g_stSavedLaps.lCount, 1);
  const stSavedLap &e = g_stSavedLaps.a_stLaps[0];
  EXPECT_STREQ(e.szName, "Dun_0.seq");
  EXPECT_EQ(e.lTime, 5);
  EXPECT_EQ(e.a_lSplits[0], 1);
  EXPECT_EQ(e.a_lSplits[1], 3);
  const std::vector<stFrame> a = fn_aFrames("Dun_0");
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(a.front().lTime, 11);
  EXPECT_EQ(a.back().lTime, 16);
  // Another lap file and a file of another circuit; the list reads the files back.
  g_stReplayKeptLap = {3, 4, 4, 0};
  ASSERT_EQ(REPLAY_fn_lSaveBestLap(), 0);
  fn_vMakeSegment("Oth_0", {{0, 0, 0}, {9, 0, 0}});
  fn_vMakeSegment("Dun_long", {{0, 0, 0}, {9, 0, 0}});
  REPLAY_fn_vListSavedLaps();
  ASSERT_EQ(g_stSavedLaps.lCount, 2);
  int32_t lFound = 0;
  for (int32_t i = 0; i < 2; ++i) {
    const stSavedLap &l = g_stSavedLaps.a_stLaps[i];
    if (std::strcmp(l.szName, "Dun_0.seq") == 0) {
      EXPECT_EQ(l.lTime, 5);
      EXPECT_EQ(l.a_lSplits[0], 1);
      EXPECT_EQ(l.a_lSplits[1], 3);
      ++lFound;
    } else {
      EXPECT_STREQ(l.szName, "Dun_1.seq");
      EXPECT_EQ(l.lTime, 0) << "one keyframe";
      ++lFound;
    }
  }
  EXPECT_EQ(lFound, 2);
  // No kept lap: nothing is saved.
  g_stReplayKeptLap = {-1, -1, -1, 0};
  EXPECT_EQ(REPLAY_fn_lSaveBestLap(), -1);
}

TEST_F(SavedTest, AFullListGivesTheSlowestLapsEntry) {
  g_stSavedLaps.lCount = C_lNbSavedLaps;
  for (int32_t i = 0; i < C_lNbSavedLaps; ++i) g_stSavedLaps.a_stLaps[i].lTime = 100 + (i == 6 ? 50 : i);
  EXPECT_EQ(REPLAY_fn_lChooseSavedLapEntry(nullptr), 6);
  g_stSavedLaps.lCount = 4;
  EXPECT_EQ(REPLAY_fn_lChooseSavedLapEntry(nullptr), 4);
}

// Two kept segments of car 2 with three highlights, one near the end of the first segment:
// each piece runs from 3 s before its highlight to 3 s after, into the next segment, and
// its last frame carries the cut flag.
TEST_F(SavedTest, HighlightsAreSavedWithThreeSecondsEachSideAndCutBetweenPieces) {
  const uint32_t ulMine = 3u | (2u << 4), ulOther = 3u | (1u << 4);
  std::vector<stFrame> a_stA, a_stB;
  for (int32_t f = 0; f < 100; ++f) a_stA.push_back({f * C_lSecond / 10, 0, 0});
  for (int32_t f = 100; f < 200; ++f) a_stB.push_back({f * C_lSecond / 10, 0, 0});
  a_stA[40].ulHighlight = ulMine;  // 4.0 s
  a_stA[45].ulHighlight = ulOther; // another car's: not a highlight of this segment
  a_stA[98].ulHighlight = ulMine;  // 9.8 s: runs on into the next segment to 12.8 s
  a_stB[50].ulHighlight = ulMine;  // 15.0 s
  fn_vMakeSegment("repl5m7", a_stA);
  fn_vMakeSegment("repl5m2", a_stB);
  g_a_stReplaySlots[7].ucCar = 2;
  g_a_stReplaySlots[2].ucCar = 2;
  g_a_stKept[0] = {7, 2, 3};
  g_a_stKept[1] = {2, 0, 3};
  g_ucKeptCount = 2;
  ASSERT_EQ(REPLAY_fn_lSaveHighlights("DunSaved", "repl5m"), 0);
  const std::vector<stFrame> a = fn_aFrames("DunSaved");
  // Each piece is whole: a piece may begin before the end of the one before it.
  std::vector<int32_t> a_lExpected;
  for (int32_t t = 10; t <= 70; ++t) a_lExpected.push_back(t);   // 1.0 s to 7.0 s
  for (int32_t t = 68; t <= 128; ++t) a_lExpected.push_back(t);  // 6.8 s to 12.8 s, across the segments
  for (int32_t t = 120; t <= 180; ++t) a_lExpected.push_back(t); // 12.0 s to 18.0 s
  EXPECT_EQ(fn_aTimes(a), a_lExpected);
  std::vector<int32_t> a_lCuts;
  for (const stFrame &f : a)
    if (f.ulHighlight & C_lCutFlag) a_lCuts.push_back(f.lTime / (C_lSecond / 10));
  EXPECT_EQ(a_lCuts, (std::vector<int32_t>{70, 128, 180}));
}

} // namespace
