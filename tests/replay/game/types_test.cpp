// The game's channel types through memory targets, the game layer's lists, extra block
// and time text, the car event slots and the kept list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/maths.h"
#include "core/mmg.h"
#include "core/shell_util.h"
#include "race/classification.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "race/game_state.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_fs.h"
#include "replay/recorder/seq_heap.h"
#include "replay/recorder/seq_memory.h"
#include "replay/replay_control.h"
#include "replay/replay_events.h"
#include "replay/seq_game.h"
#include "replay/seq_types.h"
#include "sim/car.h"
#include "overlay/cockpit_screen.h"

namespace {

class ReplayTypesTest : public ::testing::Test {
protected:
  void SetUp() override {
    fn_vInitMathTables();
    if (g_p_lSeqHeap == nullptr) {
      g_ulSeqHeapSize = 4u << 20;
      MEM_fn_vSelectDynamic();
      SEQ_fn_p_stCreateHeap();
    } else {
      SEQ_fn_lResetHeap();
    }
    SEQ_g_p_stFileSystem = &SEQ_g_stMemoryFiles;
    SEQ_fn_vClearMemoryFiles();
    ASSERT_EQ(SEQ_fn_lInitGameRecorder(), 0);
    std::strcpy(g_szSeqFolder, "seq/");
  }
  void TearDown() override {
    SEQ_fn_lCloseGameRecorder();
    SEQ_g_p_stFileSystem = &SEQ_g_stSystemFiles;
    SEQ_fn_vClearMemoryFiles();
  }
};

int32_t fn_lSize(int32_t lType, const void *p_vKeyframe) {
  int32_t lParam = 0, lMode = 0;
  return SEQ_fn_lKeyframeSize(lType, -1, &lParam, static_cast<uint8_t *>(const_cast<void *>(p_vKeyframe)), nullptr,
                              &lMode);
}

int32_t fn_lInterpolate(int32_t lType, void *a, void *b, void *o, int32_t w) {
  stSeqBinding stA = {SEQ_C_lSelectorCopy, nullptr, a}, stB = {SEQ_C_lSelectorCopy, nullptr, b},
               stO = {SEQ_C_lSelectorCopy, nullptr, o};
  const stSeqTypeExtension *p_st = static_cast<const stSeqTypeExtension *>(SEQ_fn_p_vGetTypeExtension(lType));
  return p_st->p_fn_lInterpolate(&stA, &stB, &stO, w);
}

} // namespace

TEST_F(ReplayTypesTest, EveryTypeRegistersAtItsNumberWithItsKeyframeAndParameterSizes) {
  struct stCase {
    int32_t lType, *p_lIndex, lKeyframe, lParameter;
  };
  const stCase a_st[] = {
      {0, &g_lSeqTypeSpare, 4, 0},   {1, &g_lSeqTypeClock, 4, 12},     {2, &g_lSeqTypePose, 36, 4},
      {3, &g_lSeqTypeWheels, 24, 4}, {4, &g_lSeqTypeCarMotion, 20, 4}, {5, &g_lSeqTypeInert5, 4, 4},
      {6, &g_lSeqTypeInert6, 12, 4}, {7, &g_lSeqTypeCarState, 24, 4},  {8, &g_lSeqTypeScene, 2701, 4}};
  for (const stCase &c : a_st) {
    EXPECT_EQ(*c.p_lIndex, c.lType);
    int32_t lMode = -9;
    EXPECT_EQ(SEQ_fn_lKeyframeSize(c.lType, -1, nullptr, nullptr, nullptr, &lMode), c.lKeyframe) << c.lType;
    EXPECT_NE(lMode, SEQ_C_lSizeNone) << "type " << c.lType;
    EXPECT_EQ(SEQ_fn_lParameterSize(c.lType, -1), c.lParameter) << "type " << c.lType;
  }
}

TEST_F(ReplayTypesTest, VariantClassesAndStoredLengthsFollowTheKeyframes) {
  const int32_t a_lClass[] = {C_lClassInvalid, C_lClassPlain, C_lClassDelta,
                              C_lClassPlain,   C_lClassPlain, C_lClassDelta};
  for (int32_t v = -4; v <= 1; ++v) EXPECT_EQ(SEQ_fn_lVariantClass(v), a_lClass[v + 4]) << v;
  EXPECT_EQ(SEQ_fn_lVariantClass(2), C_lClassInvalid);
  // A car state with 3 codes is 18 bytes, with none 16; a scene with no object 13.
  uint8_t a_ucState[24] = {};
  a_ucState[1] = 3;
  EXPECT_EQ(fn_lSize(C_lTypeCarState, a_ucState), 18);
  a_ucState[1] = 0;
  EXPECT_EQ(fn_lSize(C_lTypeCarState, a_ucState), 16);
  std::vector<uint8_t> a_ucScene(C_lSceneReserved);
  EXPECT_EQ(fn_lSize(C_lTypeScene, a_ucScene.data()), 13);
  a_ucScene[0] = 0x82; // bit 7 is not part of the count
  EXPECT_EQ(fn_lSize(C_lTypeScene, a_ucScene.data()), 13 + 2 * 64);
}

TEST_F(ReplayTypesTest, InterpolationBlendsPosesWheelsAndClocksAndPicksASideForStatesAndScenes) {
  // Pose: the position on the line, rows normalised and scaled between the two lengths.
  int32_t a_lA[9] = {0, 0, 0, 65536, 0, 0, 0, 65536, 0};
  int32_t a_lB[9] = {65536 * 10, -65536 * 4, 6554, 65536, 0, 0, 0, 65536, 0};
  int32_t a_lO[9] = {};
  ASSERT_EQ(fn_lInterpolate(C_lTypePose, a_lA, a_lB, a_lO, 32768), 0);
  EXPECT_EQ(a_lO[0], 65536 * 5);
  EXPECT_EQ(a_lO[1], -65536 * 2);
  EXPECT_EQ(a_lO[2], 3277);
  EXPECT_EQ(a_lO[3], 65536);
  EXPECT_EQ(a_lO[7], 65536);
  ASSERT_EQ(fn_lInterpolate(C_lTypePose, a_lA, a_lB, a_lO, 65536), 0);
  EXPECT_EQ(a_lO[0], a_lB[0]);
  // Wheels: each field on its own, angles as plain numbers.
  int32_t a_lWA[6] = {-205887, 100, 0, 10, 20, 30}, a_lWB[6] = {205887, 300, 100, 10, 20, 30}, a_lWO[6] = {};
  ASSERT_EQ(fn_lInterpolate(C_lTypeWheels, a_lWA, a_lWB, a_lWO, 16384), 0);
  EXPECT_EQ(a_lWO[0], -205887 + 411774 / 4);
  EXPECT_EQ(a_lWO[1], 150);
  EXPECT_EQ(a_lWO[2], 25);
  // Clock.
  int32_t lA = 100, lB = 300, lO = 0;
  ASSERT_EQ(fn_lInterpolate(C_lTypeClock, &lA, &lB, &lO, 32768), 0);
  EXPECT_EQ(lO, 200);
  // Car state: A below one half, B from one half.
  uint8_t a_ucA[24] = {}, a_ucB[24] = {}, a_ucO[24] = {};
  a_ucA[4] = 1, a_ucB[4] = 2;
  fn_lInterpolate(C_lTypeCarState, a_ucA, a_ucB, a_ucO, 0x7FFF);
  EXPECT_EQ(a_ucO[4], 1);
  fn_lInterpolate(C_lTypeCarState, a_ucA, a_ucB, a_ucO, 0x8000);
  EXPECT_EQ(a_ucO[4], 2);
  // Scene: the header and record kinds from B at one half, the numbers blended.
  std::vector<uint8_t> a_ucSA(C_lSceneReserved), a_ucSB(C_lSceneReserved), a_ucSO(C_lSceneReserved);
  a_ucSA[0] = a_ucSB[0] = 1;
  a_ucSA[9] = 3, a_ucSB[9] = 4;
  const int32_t lWordA = 5, lWordB = 0x1000006, lPosA = 0, lPosB = 65536 * 8;
  std::memcpy(&a_ucSA[13], &lWordA, 4), std::memcpy(&a_ucSB[13], &lWordB, 4);
  std::memcpy(&a_ucSA[13 + 40], &lPosA, 4), std::memcpy(&a_ucSB[13 + 40], &lPosB, 4);
  fn_lInterpolate(C_lTypeScene, a_ucSA.data(), a_ucSB.data(), a_ucSO.data(), 0x8000);
  int32_t lWord = 0, lPos = 0;
  std::memcpy(&lWord, &a_ucSO[13], 4), std::memcpy(&lPos, &a_ucSO[13 + 40], 4);
  EXPECT_EQ(a_ucSO[9], 4);
  EXPECT_EQ(lWord, lWordB);
  EXPECT_EQ(lPos, 65536 * 4);
  // Car motion: whole units, the engine blended, the gear from the nearer side.
  int32_t a_lMA[5] = {10, 0, 0, 100, 2}, a_lMB[5] = {20, 0, 0, 200, 3}, a_lMO[5] = {};
  fn_lInterpolate(C_lTypeCarMotion, a_lMA, a_lMB, a_lMO, 32768);
  EXPECT_NEAR(a_lMO[0], 15, 1); // normalised and scaled back, then cut to whole units
  EXPECT_EQ(a_lMO[3], 150);
  EXPECT_EQ(a_lMO[4] & 0xFF, 3);
}

TEST_F(ReplayTypesTest, TheClockRecordsItsStartThenAddsTheFrameTimeOrTakesTheAbsoluteTime) {
  int32_t lStart = 1234;
  SEQ_fn_lSetClockStartPointer(&lStart);
  SEQ_fn_lSetClockConfig(0x0A);
  struct stCase {
    stClockParameter st;
    int32_t a_lExpected[3];
  };
  const stCase a_st[] = {{{0x4C, 0, 0}, {1234, 1234 + 700, 1234 + 1400}}, {{0x94, 0, 500}, {0, 500, 500}}};
  for (const stCase &c : a_st) {
    SEQ_fn_lBeginGameList(5, 1);
    ASSERT_EQ(SEQ_fn_lAddGameChannel(-1, C_lTypeClock, -1, &c.st), 0);
    stGameChannelList stList = {};
    ASSERT_EQ(SEQ_fn_lEndGameList(&stList), 0);
    SEQ_fn_lFreeGameListParameters();
    ASSERT_EQ(SEQ_fn_lCreateSequence(&stList, -1, 0, 0, g_lSeqFileDriver, "clock"), 0);
    stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateTargetSet(&stList.stList, SEQ_C_lSelectorLive);
    stSeqSequence stSeq;
    SEQ_fn_lClearSequence(&stSeq);
    ASSERT_EQ(SEQ_fn_lOpenGameSequence(&stSeq, g_lSeqFileDriver, "clock"), 0);
    ASSERT_GE(SEQ_fn_lBeginWriting(&stSeq, p_stSet), 0);
    g_lDeltaTime = 700;
    for (int32_t f = 0; f < 3; ++f) ASSERT_EQ(SEQ_fn_lRecordFrame(&stSeq), 0);
    for (int32_t f = 0; f < 3; ++f) {
      ASSERT_EQ(SEQ_fn_lSeek(&stSeq, f), f);
      int32_t lValue = 0;
      std::memcpy(&lValue, SEQ_fn_p_ucGetChannelKeyframe(&stSeq, 0), 4);
      EXPECT_EQ(lValue, c.a_lExpected[f]) << "bits " << c.st.ulBits << " frame " << f;
    }
    SEQ_fn_lCloseGameSequence(&stSeq);
    SEQ_fn_lFreeTargetSet(p_stSet);
    SEQ_fn_lFreeGameList(&stList);
    SEQ_fn_lDelete(g_lSeqFileDriver, "clock");
  }
}

namespace {

// The in-memory files with the openings (by mode) and the writes counted.
int32_t s_a_lOpens[4];
int32_t s_lWrites;
void *fn_p_vCountedOpen(const char *szPath, int32_t lMode, int32_t *p_lStatus) {
  if (lMode >= 0 && lMode < 4) ++s_a_lOpens[lMode];
  return SEQ_g_stMemoryFiles.p_fn_p_vOpen(szPath, lMode, p_lStatus);
}
int64_t fn_llCountedWrite(void *hFile, const void *p_vSource, int64_t llCount) {
  ++s_lWrites;
  return SEQ_g_stMemoryFiles.p_fn_llWrite(hFile, p_vSource, llCount);
}

std::vector<uint8_t> fn_aExtraOf(int32_t lDriver, const char *szName) {
  stSeqSequence stSeq;
  SEQ_fn_lClearSequence(&stSeq);
  if (SEQ_fn_lOpenGameSequence(&stSeq, lDriver, szName) != 0) return {};
  int32_t lSize = 0;
  const uint8_t *p_uc = static_cast<const uint8_t *>(SEQ_fn_p_vGetExtra(&stSeq, &lSize));
  std::vector<uint8_t> a_uc;
  if (p_uc != nullptr && lSize > 0) a_uc.assign(p_uc, p_uc + lSize);
  SEQ_fn_lCloseGameSequence(&stSeq);
  return a_uc;
}

} // namespace

// A game sequence's file is made in one opening and one write, its extra block filled in
// before (no second opening to fill it in, which would replace the file a second time);
// the memory driver is given the same block.
TEST_F(ReplayTypesTest, AGameSequenceFileIsMadeWithItsExtraBlockInOneOpeningAndOneWrite) {
  SEQ_fn_lBeginGameList(5, 1);
  const int32_t a_lSlots[] = {3, 1};
  const stClockParameter stClock = {0x4C, 0, 0};
  ASSERT_EQ(SEQ_fn_lAddGameChannel(-1, C_lTypeClock, -1, &stClock), 0);
  for (const int32_t &lSlot : a_lSlots) ASSERT_GE(SEQ_fn_lAddGameChannel(lSlot, C_lTypePose, -1, &lSlot), 0);
  stGameChannelList stList = {};
  ASSERT_EQ(SEQ_fn_lEndGameList(&stList), 0);
  SEQ_fn_lFreeGameListParameters();
  std::strcpy(g_a_stPlayerSetup[3].szCarModel, "Model3");
  std::strcpy(g_a_stPlayerSetup[1].szName, "Driver1");
  stSeqFileSystem stCounted = SEQ_g_stMemoryFiles;
  stCounted.p_fn_p_vOpen = fn_p_vCountedOpen;
  stCounted.p_fn_llWrite = fn_llCountedWrite;
  std::memset(s_a_lOpens, 0, sizeof s_a_lOpens);
  s_lWrites = 0;
  SEQ_g_p_stFileSystem = &stCounted;
  const int32_t lMade = SEQ_fn_lCreateSequence(&stList, -1, 9, 8, g_lSeqFileDriver, "once");
  SEQ_g_p_stFileSystem = &SEQ_g_stMemoryFiles;
  ASSERT_EQ(lMade, 0);
  EXPECT_EQ(s_a_lOpens[SEQ_C_lFsCreate], 1);
  EXPECT_EQ(s_a_lOpens[SEQ_C_lFsUpdate], 0);
  EXPECT_EQ(s_lWrites, 1);
  ASSERT_EQ(SEQ_fn_lCreateSequence(&stList, 4, 9, 8, g_lSeqMemoryDriver, "once"), 0);
  SEQ_fn_lFreeGameList(&stList);
  const std::vector<uint8_t> a_ucFile = fn_aExtraOf(g_lSeqFileDriver, "once");
  ASSERT_EQ(a_ucFile.size(), static_cast<size_t>(8 + 44 + 8 * 3 + 112 * 2));
  EXPECT_EQ(fn_aExtraOf(g_lSeqMemoryDriver, "once"), a_ucFile);
  const void *p_vExtra = a_ucFile.data();
  const int32_t lSize = static_cast<int32_t>(a_ucFile.size());
  int32_t lPosition = -1;
  EXPECT_STREQ(SEQ_fn_szGetCarModel(p_vExtra, 3, lSize), "Model3");
  EXPECT_STREQ(SEQ_fn_szGetCarName(p_vExtra, 1, &lPosition, lSize), "Driver1");
  EXPECT_EQ(lPosition, 1);
  stGameExtraHeader stHeader;
  std::memcpy(&stHeader, p_vExtra, sizeof stHeader);
  EXPECT_EQ(stHeader.lGameKind, 5);
  EXPECT_EQ(stHeader.lValue, 9);
  EXPECT_EQ(stHeader.lClockChannel, 0);
  EXPECT_EQ(stHeader.lUserSize, 8);
  SEQ_fn_lDelete(g_lSeqMemoryDriver, "once");
  SEQ_fn_lDelete(g_lSeqFileDriver, "once");
}

TEST_F(ReplayTypesTest, GameListsKeepTheirSlotsAndTheExtraBlockDescribesTheCars) {
  SEQ_fn_lBeginGameList(5, 1);
  const int32_t a_lSlots[] = {3, 1, 3};
  EXPECT_EQ(SEQ_fn_lAddGameChannel(26, C_lTypePose, -1, &a_lSlots[0]), -1);
  EXPECT_EQ(SEQ_fn_lAddGameChannel(-2, C_lTypePose, -1, &a_lSlots[0]), -1);
  const stClockParameter stClock = {0x4C, 0, 0};
  EXPECT_EQ(SEQ_fn_lAddGameChannel(-1, C_lTypeClock, -1, &stClock), 0);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(SEQ_fn_lAddGameChannel(a_lSlots[i], C_lTypePose, -1, &a_lSlots[i]), i + 1);
  stGameChannelList stList = {};
  ASSERT_EQ(SEQ_fn_lEndGameList(&stList), 0);
  SEQ_fn_lFreeGameListParameters();
  ASSERT_EQ(stList.lNbCars, 2);
  EXPECT_EQ(stList.a_lCarSlots[0], 3);
  EXPECT_EQ(stList.a_lCarSlots[1], 1);
  EXPECT_EQ(stList.lNbRaceChannels, 1);
  EXPECT_EQ(SEQ_fn_lGameExtraSize(&stList, 72), 72 + 44 + 8 * 4 + 112 * 2);
  std::strcpy(g_a_stPlayerSetup[3].szCarModel, "Model3");
  std::strcpy(g_a_stPlayerSetup[3].szName, "Driver3");
  ASSERT_EQ(SEQ_fn_lCreateSequence(&stList, -1, 9, 72, g_lSeqFileDriver, "cars"), 0);
  EXPECT_EQ(SEQ_fn_lFindGameChannel(&stList, C_lTypePose, 3, 2), 3);
  SEQ_fn_lFreeGameList(&stList);
  stSeqSequence stSeq;
  SEQ_fn_lClearSequence(&stSeq);
  ASSERT_EQ(SEQ_fn_lOpenGameSequence(&stSeq, g_lSeqFileDriver, "cars"), 0);
  int32_t lSize = 0;
  void *p_vExtra = SEQ_fn_p_vGetExtra(&stSeq, &lSize);
  EXPECT_EQ(lSize, 72 + 44 + 32 + 224);
  EXPECT_EQ(SEQ_fn_lGetCarSlot(p_vExtra, 1, lSize), 1);
  EXPECT_EQ(SEQ_fn_lGetCarSlot(p_vExtra, 2, lSize), -1);
  EXPECT_STREQ(SEQ_fn_szGetCarModel(p_vExtra, 3, lSize), "Model3");
  int32_t lPosition = -1;
  EXPECT_STREQ(SEQ_fn_szGetCarName(p_vExtra, 3, &lPosition, lSize), "Driver3");
  EXPECT_EQ(lPosition, 0);
  EXPECT_NE(SEQ_fn_p_vGetUser(&stSeq), nullptr); // kind 5, tag 1: a frame cursor
  stGameChannelList stRead = {};
  ASSERT_EQ(SEQ_fn_lReadGameList(&stSeq, &stRead), 0);
  EXPECT_EQ(stRead.a_lSlots[0], -1);
  EXPECT_EQ(stRead.a_lSlots[1], 3);
  EXPECT_EQ(stRead.a_lSlots[2], 1);
  EXPECT_EQ(stRead.a_lSlots[3], 3);
  EXPECT_EQ(stRead.lGameKind, 5);
  SEQ_fn_lFreeGameList(&stRead);
  // A block claiming 27 cars is refused.
  const int32_t lTooMany = 27;
  std::memcpy(static_cast<uint8_t *>(p_vExtra) + 36 + 72 + 4 + 8, &lTooMany, 4);
  EXPECT_EQ(SEQ_fn_lReadGameList(&stSeq, &stRead), -1);
  SEQ_fn_lCloseGameSequence(&stSeq);
}

TEST_F(ReplayTypesTest, RaceTimesReadAsHoursMinutesSecondsAndHundredths) {
  struct stCase {
    int32_t lTime;
    const char *szText;
  };
  const stCase a_st[] = {
      {(3723 << 16) | 0x8000, "01:02\"03'50"}, {(59 << 16) + 65470, "00:00\"59'99"}, {0, "00:00\"00'00"}};
  for (const stCase &c : a_st) {
    char szText[12];
    SEQ_fn_lFormatRaceTime(c.lTime, szText);
    EXPECT_STREQ(szText, c.szText);
  }
}

TEST_F(ReplayTypesTest, AFullEventSlotKeepsTheLargerCodes) {
  g_ucReplayRecording = 1;
  std::memset(g_a_stCarEventSlots, 0, sizeof g_a_stCarEventSlots);
  const uint8_t a_uc[10] = {3, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  for (uint8_t uc : a_uc) REPLAY_fn_vAddCarEvent(2, uc);
  REPLAY_fn_vAddCarEvent(2, 3); // not larger than the smallest: dropped
  EXPECT_EQ(g_a_stCarEventSlots[2].a_ucCodes[0], 3);
  REPLAY_fn_vAddCarEvent(2, 20); // replaces the first 3
  EXPECT_EQ(g_a_stCarEventSlots[2].a_ucCodes[0], 20);
  EXPECT_EQ(g_a_stCarEventSlots[2].a_ucCodes[1], 3);
  EXPECT_EQ(g_a_stCarEventSlots[2].ucCount, 10);
  g_ucReplayRecording = 0;
  REPLAY_fn_vAddCarEvent(4, 7);
  EXPECT_EQ(g_a_stCarEventSlots[4].ucCount, 0);
}

TEST_F(ReplayTypesTest, TheKeptListNeverHoldsMoreThan33AndDropsOnlyLessImportantGroups) {
  REPLAY_fn_vResetHighlights();
  for (int32_t i = 0; i < C_lNbReplaySlots; ++i) {
    g_a_stReplaySlots[i].ucIndex = static_cast<uint8_t>(i);
    g_a_stReplaySlots[i].p_stNext = nullptr;
  }
  for (int32_t i = 0; i < 33; ++i) EXPECT_TRUE(REPLAY_fn_bKeepSegment(i, 9));
  EXPECT_EQ(g_ucKeptCount, 33);
  EXPECT_FALSE(REPLAY_fn_bKeepSegment(40, 12)); // less important than every kept one
  EXPECT_TRUE(REPLAY_fn_bKeepSegment(41, 3));   // drops a kind-9 group
  EXPECT_EQ(g_ucKeptCount, 33);
  EXPECT_EQ(g_a_stKept[32].ucSlot, 41);
}

TEST_F(ReplayTypesTest, ACollisionAndAnOvertakeEachKeepTheirSegmentWithTheirKind) {
  const int32_t lHumans = g_lNbRaceHumans, lComputers = g_lNbRaceComputers;
  g_lNbRaceHumans = 0;
  g_lNbRaceComputers = 8;
  for (int32_t i = 0; i < C_lNbClassEntries; ++i)
    g_a_stClassificationEntry[i].lCompetitor = i, g_a_stClassificationEntry[i].lPosition = i;
  std::memset(g_a_ulCarRelations, 0, sizeof g_a_ulCarRelations);
  g_rRaceTime = 10 << 16;
  g_lRaceStartState = 0;
  for (int32_t i = 0; i < C_lNbRingSlots; ++i) {
    stReplaySlot &s = g_a_stReplaySlots[i];
    s.ucIndex = static_cast<uint8_t>(i), s.ucState = 1, s.ucKind = s.ucCar = 0;
    s.p_stNext = &g_a_stReplaySlots[(i + 1) % C_lNbRingSlots];
  }
  for (int32_t i = C_lNbRingSlots; i < C_lNbReplaySlots; ++i) g_a_stReplaySlots[i].ucState = 0;
  g_p_stReplayTail = &g_a_stReplaySlots[0];
  g_lReplaySegmentsRecorded = 0;
  REPLAY_fn_vResetHighlights();
  REPLAY_fn_vPickHighlights(); // past 5 s, nothing near: the start phase ends
  EXPECT_EQ(g_ucHighlightStartPhase, 0);
  EXPECT_EQ(g_a_stReplaySlots[0].ucState, 1);
  // A hard impact of the car in fourth place keeps the segment as kind 14 with that car.
  g_ulReplayCrashMask = 1u << 3;
  REPLAY_fn_vPickHighlights();
  EXPECT_EQ(g_ulReplayCrashMask, 0u);
  EXPECT_EQ(g_a_stReplaySlots[0].ucState, 2);
  EXPECT_EQ(g_a_stReplaySlots[0].ucKind, 14);
  EXPECT_EQ(g_a_stReplaySlots[0].ucCar, 3);
  REPLAY_fn_vAdvanceSegment(1);
  ASSERT_EQ(g_ucKeptCount, 1);
  EXPECT_EQ(g_a_stKept[0].ucSlot, 0);
  EXPECT_EQ(g_a_stKept[0].ucKind, 14);
  ASSERT_EQ(g_p_stReplayTail, &g_a_stReplaySlots[1]);
  // 3 s of race time later the hold is over; car 5 passes the player's car (relation 2 -> 3).
  g_rRaceTime += 3 << 16;
  REPLAY_fn_vPickHighlights();
  EXPECT_EQ(g_a_stReplaySlots[1].ucState, 1);
  g_a_ulCarRelations[5].ulLow = 2;
  std::memcpy(g_a_ulPreviousRelations, g_a_ulCarRelations, sizeof g_a_ulPreviousRelations);
  g_a_ulCarRelations[5].ulLow = 3;
  REPLAY_fn_vPickHighlights();
  EXPECT_EQ(g_a_stReplaySlots[1].ucState, 2);
  EXPECT_EQ(g_a_stReplaySlots[1].ucKind, 5);
  EXPECT_EQ(g_a_stReplaySlots[1].ucCar, 0);
  REPLAY_fn_vAdvanceSegment(1);
  ASSERT_EQ(g_ucKeptCount, 2);
  EXPECT_EQ(g_a_stKept[1].ucKind, 5);
  std::memset(g_a_ulCarRelations, 0, sizeof g_a_ulCarRelations);
  g_p_stReplayTail = nullptr;
  g_lNbRaceHumans = lHumans, g_lNbRaceComputers = lComputers;
  g_rRaceTime = 0;
}

// A car state taken from a live car carries the car's hub-spark byte (taken for that
// keyframe only), the rev lights of the cockpit, the last timing line the car crossed and
// the lap the player drives; put back into the car it restores the spark byte and the four
// rev lights.
TEST_F(ReplayTypesTest, TheCarStateCarriesTheSparkByteTheRevLightsAndThePlayersLap) {
  const int32_t lHumans = g_lNbRaceHumans, lComputers = g_lNbRaceComputers;
  g_lNbRaceHumans = 0;
  g_lNbRaceComputers = 4;
  stSeqChannelType *p_stType = SEQ_fn_p_stGetType(C_lTypeCarState);
  ASSERT_NE(p_stType, nullptr);
  int32_t lSlot = 2;
  uint8_t a_ucKey[C_lCarStateReserved] = {};
  stSeqChannelInstance stInst = {C_lTypeCarState, -1, a_ucKey, &lSlot, 0, nullptr};
  stSeqBinding stLive = {SEQ_C_lSelectorLive, &lSlot, nullptr};
  g_aucReplayEffects[2] = 1 | (3 << 1);
  g_ucReplayRevLeds = 0xA5;
  g_a_stTimingRecord[0].ucLapCounter = 3;
  g_a_lLastTimingLine[2] = 2;
  std::memset(g_a_stCarEventSlots, 0, sizeof g_a_stCarEventSlots);
  ASSERT_EQ(p_stType->p_fn_lEncode(&stInst, &stLive), 0);
  EXPECT_EQ(a_ucKey[14], 1 | (3 << 1));
  EXPECT_EQ(g_aucReplayEffects[2], 0);
  EXPECT_EQ(a_ucKey[15], 0xA5);
  uint32_t ulFlags;
  std::memcpy(&ulFlags, a_ucKey, 4);
  EXPECT_EQ(ulFlags >> 25, 3u);
  EXPECT_EQ((ulFlags >> 12) & 3u, 2u);
  EXPECT_EQ(fn_lSize(C_lTypeCarState, a_ucKey), 16); // no event codes
  // The next keyframe has no sparks unless the tyres start them again.
  uint8_t a_ucNext[C_lCarStateReserved] = {};
  stInst.p_ucKeyframe = a_ucNext;
  ASSERT_EQ(p_stType->p_fn_lEncode(&stInst, &stLive), 0);
  EXPECT_EQ(a_ucNext[14], 0);
  // Decoding puts the byte back and the low four rev lights.
  stInst.p_ucKeyframe = a_ucKey;
  g_ucReplayRevLeds = 0;
  ASSERT_EQ(p_stType->p_fn_lDecode(&stInst, &stLive), 0);
  EXPECT_EQ(g_aucReplayEffects[2], 1 | (3 << 1));
  EXPECT_EQ(g_ucReplayRevLeds, 0x05);
  g_aucReplayEffects[2] = 0;
  g_ucReplayRevLeds = 0;
  g_a_stTimingRecord[0].ucLapCounter = 0;
  g_a_lLastTimingLine[2] = 0;
  g_lNbRaceHumans = lHumans, g_lNbRaceComputers = lComputers;
}

namespace {

// One delta-coded channel driven through its type's entries with a frame cursor.
struct stDeltaChannel {
  int32_t lType;
  int32_t lSlot = 0;
  stGameFrameCursor stCursor = {-1, nullptr};
  stSeqChannelInstance stInst{};
  stSeqChannelType *p_stType = nullptr;
  explicit stDeltaChannel(int32_t lT, void *p_vParameter = nullptr) : lType(lT) {
    p_stType = SEQ_fn_p_stGetType(lT);
    stInst = {lT, -2, nullptr, p_vParameter != nullptr ? p_vParameter : &lSlot, 0, &stCursor};
    EXPECT_EQ(p_stType->p_fn_lOpenInstance(&stInst), 0);
    EXPECT_GT(stInst.lReserved, 0);
  }
  ~stDeltaChannel() {
    p_stType->p_fn_lCloseInstance(&stInst);
    EXPECT_EQ(stInst.lReserved, 0);
  }
  int32_t fn_lEncode(int32_t lFrame, uint8_t *p_ucKey, void *p_vSource, int32_t lSelector = SEQ_C_lSelectorCopy) {
    stCursor.lFrame = lFrame;
    stInst.p_ucKeyframe = p_ucKey;
    stSeqBinding st = {lSelector, nullptr, p_vSource};
    return p_stType->p_fn_lEncode(&stInst, &st);
  }
  int32_t fn_lDecode(int32_t lFrame, uint8_t *p_ucKey, void *p_vTarget, int32_t lSelector = SEQ_C_lSelectorCopy) {
    stCursor.lFrame = lFrame;
    stInst.p_ucKeyframe = p_ucKey;
    stSeqBinding st = {lSelector, nullptr, p_vTarget};
    return p_stType->p_fn_lDecode(&stInst, &st);
  }
  int32_t fn_lSize(uint8_t *p_ucKey, void *p_vState, int32_t *p_lMode) {
    stInst.p_ucKeyframe = p_ucKey;
    return p_stType->p_fn_lKeyframeSize(&stInst, p_vState, p_lMode);
  }
};

// The file driver's reading of a keyframe piece by piece: the sizes add up to the whole.
int32_t fn_lPiecewiseSize(stDeltaChannel &c, uint8_t *p_ucKey) {
  int32_t lError = 0;
  void *p_vCell = SEQ_fn_p_vCreateTypeState(c.lType, -2, SEQ_C_lPurposeFile, &lError);
  EXPECT_EQ(lError, 0);
  int32_t lTotal = 0, lMode = SEQ_C_lSizeMore;
  for (int32_t k = 0; k < 20 && lMode == SEQ_C_lSizeMore; ++k) lTotal += c.fn_lSize(p_ucKey, p_vCell, &lMode);
  EXPECT_EQ(lMode, SEQ_C_lSizeLast);
  SEQ_fn_lFreeTypeState(c.lType, p_vCell);
  return lTotal;
}

} // namespace

// The delta forms of the pose and the wheels: the first keyframe holds every field at full
// width, an unchanged frame only its mask; decoding forward gives exactly the values the
// encoder kept, backward takes each frame's changes off again; the sizes for memory and the
// piece-by-piece sizes for files agree with the bytes written.
TEST_F(ReplayTypesTest, DeltaPosesAndWheelsDecodeForwardAndBackToTheEncodersValues) {
  struct stCase {
    int32_t lType, lFields, lMaskBytes, lLargest;
    int32_t aa_lShifts[9][2];
  };
  const stCase a_st[] = {
      {C_lTypePose, 9, 2, 38, {{12, 8}, {12, 8}, {12, 8}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}}},
      {C_lTypeWheels, 6, 1, 25, {{10, 5}, {5, 1}, {7, 4}, {7, 4}, {7, 4}, {7, 4}}}};
  for (const stCase &c : a_st) {
    SCOPED_TRACE(c.lType);
    stDeltaChannel stEnc(c.lType), stDec(c.lType);
    // Five frames: small moves (the 1-byte form of each field), standing still, a jump
    // that needs the 2-byte form.
    int32_t aa_lFrames[5][9];
    for (int32_t f = 0; f < 5; ++f)
      for (int32_t i = 0; i < c.lFields; ++i) {
        const int32_t lSmall = 3 * (1 << c.aa_lShifts[i][0]) + 7, lJump = 3000 * (1 << c.aa_lShifts[i][1]);
        const int32_t lStep = f == 2 ? 0 : f == 4 ? lJump : lSmall;
        aa_lFrames[f][i] = (f == 0 ? 65536 * (i + 1) : aa_lFrames[f - 1][i]) + (f == 0 ? 0 : lStep);
      }
    uint8_t aa_ucKeys[5][40] = {};
    int32_t lMode = 0;
    // Largest size without a keyframe for measuring, none for other purposes.
    EXPECT_EQ(stEnc.fn_lSize(nullptr, nullptr, &lMode), c.lLargest);
    for (int32_t f = 0; f < 5; ++f) {
      ASSERT_EQ(stEnc.fn_lEncode(f, aa_ucKeys[f], aa_lFrames[f]), 0);
      // The same frame again writes nothing new.
      uint8_t a_ucAgain[40] = {};
      ASSERT_EQ(stEnc.fn_lEncode(f, a_ucAgain, aa_lFrames[f]), 0);
      EXPECT_EQ(a_ucAgain[0], 0);
      const int32_t lSize = stEnc.fn_lSize(aa_ucKeys[f], nullptr, &lMode);
      EXPECT_EQ(lMode, SEQ_C_lSizeWhole);
      EXPECT_EQ(fn_lPiecewiseSize(stEnc, aa_ucKeys[f]), lSize) << f;
      // The first holds every field at full width; nothing changed: the mask alone; small
      // changes one byte a field.
      const int32_t a_lExpected[5] = {c.lLargest, c.lMaskBytes + c.lFields, c.lMaskBytes, c.lMaskBytes + c.lFields,
                                      c.lMaskBytes + 2 * c.lFields};
      EXPECT_EQ(lSize, a_lExpected[f]) << f;
    }
    // Forward: each frame's values, within the quantisation of the smallest form.
    std::vector<std::vector<int32_t>> a_aDecoded;
    for (int32_t f = 0; f < 5; ++f) {
      int32_t a_lOut[9] = {};
      ASSERT_EQ(stDec.fn_lDecode(f, aa_ucKeys[f], a_lOut), 0);
      for (int32_t i = 0; i < c.lFields; ++i)
        EXPECT_NEAR(a_lOut[i], aa_lFrames[f][i], 1 << c.aa_lShifts[i][0]) << f << " " << i;
      a_aDecoded.emplace_back(a_lOut, a_lOut + c.lFields);
    }
    EXPECT_EQ(a_aDecoded[2], a_aDecoded[1]);
    // Backward: the cursor before the channel's frame takes that frame's changes off.
    for (int32_t f = 4; f >= 1; --f) {
      int32_t a_lOut[9] = {};
      ASSERT_EQ(stDec.fn_lDecode(f - 1, aa_ucKeys[f], a_lOut), 0);
      EXPECT_EQ(std::vector<int32_t>(a_lOut, a_lOut + c.lFields), a_aDecoded[f - 1]) << f;
    }
    // A decode at the frame already applied only writes the output.
    int32_t a_lOut[9] = {};
    ASSERT_EQ(stDec.fn_lDecode(0, aa_ucKeys[4], a_lOut), 0);
    EXPECT_EQ(std::vector<int32_t>(a_lOut, a_lOut + c.lFields), a_aDecoded[0]);
    // Selector -4 moves the state without writing; -1 does nothing; others fail.
    EXPECT_EQ(stDec.fn_lDecode(1, aa_ucKeys[1], nullptr, SEQ_C_lSelectorSkip), 0);
    EXPECT_EQ(stDec.fn_lDecode(1, aa_ucKeys[1], nullptr, SEQ_C_lSelectorNone), 0);
    EXPECT_EQ(stDec.fn_lDecode(2, aa_ucKeys[2], a_lOut, 7), -1);
    // Capture off: encoding does nothing.
    g_lSeqCaptureEnabled = 0;
    uint8_t a_ucOff[40] = {0xEE};
    EXPECT_EQ(stEnc.fn_lEncode(9, a_ucOff, aa_lFrames[0]), 0);
    EXPECT_EQ(a_ucOff[0], 0xEE);
    g_lSeqCaptureEnabled = 1;
  }
  // Into a live car through the cursor's index map: slot 0 is car 1; a slot mapped outside
  // the race changes nothing.
  {
    const int32_t lHumans = g_lNbRaceHumans, lComputers = g_lNbRaceComputers;
    g_lNbRaceHumans = 0;
    g_lNbRaceComputers = 2;
    int32_t a_lMap[SEQ_C_lIndexMapSize] = {1};
    stDeltaChannel stEnc(C_lTypePose), stLive(C_lTypePose);
    stLive.stCursor.p_a_lIndexMap = a_lMap;
    const int32_t a_lPose[9] = {10 << 16, 20 << 16, 30 << 16, 65536, 0, 0, 0, 65536, 0};
    uint8_t a_ucKey[40] = {};
    ASSERT_EQ(stEnc.fn_lEncode(0, a_ucKey, const_cast<int32_t *>(a_lPose)), 0);
    const stCar stBefore = g_ax_stCars[0];
    ASSERT_EQ(stLive.fn_lDecode(0, a_ucKey, nullptr, SEQ_C_lSelectorLive), 0);
    const stMeca &m = g_ax_stCars[1].stMeca_;
    EXPECT_EQ(m.stPosition.x, 10 << 16);
    EXPECT_EQ(m.stPosition.z, 30 << 16);
    EXPECT_EQ(m.stOrientation.a_stRow[2].z, 65536); // row 0 x row 1
    EXPECT_EQ(std::memcmp(&g_ax_stCars[0], &stBefore, sizeof stBefore), 0);
    a_lMap[0] = 5;
    EXPECT_EQ(stLive.fn_lDecode(1, a_ucKey, nullptr, SEQ_C_lSelectorLive), -1);
    g_ax_stCars[1] = stCar{};
    g_lNbRaceHumans = lHumans, g_lNbRaceComputers = lComputers;
  }
  // An invalid variant cannot open; a plain one keeps no state.
  stSeqChannelInstance stBad = {C_lTypePose, -4, nullptr, nullptr, 0, nullptr};
  EXPECT_EQ(SEQ_fn_p_stGetType(C_lTypePose)->p_fn_lOpenInstance(&stBad), -1);
  stSeqChannelInstance stPlain = {C_lTypeWheels, -1, nullptr, nullptr, 0, nullptr};
  EXPECT_EQ(SEQ_fn_p_stGetType(C_lTypeWheels)->p_fn_lOpenInstance(&stPlain), 0);
  EXPECT_EQ(stPlain.lReserved, 0);
}

// The delta clock: the first keyframe is the clock at full width, then its changes; decoded
// forward it is the recorded clock, backward the one before; a jump larger than the 2-byte
// form is written whole.
TEST_F(ReplayTypesTest, TheDeltaClockDecodesItsValuesForwardAndBack) {
  stClockParameter stParam = {0x0, 0, 0};
  const uint32_t ulConfig = g_ulClockConfig;
  g_ulClockConfig = 0x0A;
  stDeltaChannel stEnc(C_lTypeClock, &stParam), stDec(C_lTypeClock, &stParam);
  const int32_t a_lTimes[5] = {1000000, 1006553, 1013106, 1113106, 1119659};
  uint8_t aa_ucKeys[5][8] = {};
  int32_t lMode = 0;
  for (int32_t f = 0; f < 5; ++f) {
    int32_t lWord = a_lTimes[f];
    ASSERT_EQ(stEnc.fn_lEncode(f == 0 ? -1 : f, aa_ucKeys[f], &lWord), 0);
    const int32_t lSize = stEnc.fn_lSize(aa_ucKeys[f], nullptr, &lMode);
    EXPECT_EQ(lSize, f == 0 || f == 3 ? 4 : 2) << f;
    EXPECT_EQ(fn_lPiecewiseSize(stEnc, aa_ucKeys[f]), lSize) << f;
  }
  for (int32_t f = 0; f < 5; ++f) {
    int32_t lOut = 0;
    ASSERT_EQ(stDec.fn_lDecode(f == 0 ? -1 : f, aa_ucKeys[f], &lOut), 0);
    EXPECT_EQ(lOut, a_lTimes[f]) << f;
  }
  int32_t lOut = 0;
  ASSERT_EQ(stDec.fn_lDecode(3, aa_ucKeys[4], &lOut), 0);
  EXPECT_EQ(lOut, a_lTimes[3]);
  // The live clock adds the frame time to its value.
  stDeltaChannel stLive(C_lTypeClock, &stParam);
  int32_t lTarget = 0;
  uint8_t a_ucKey[8] = {};
  g_lDeltaTime = 6553;
  ASSERT_EQ(stLive.fn_lEncode(-1, a_ucKey, &lTarget, SEQ_C_lSelectorLive), 0);
  ASSERT_EQ(stLive.fn_lEncode(0, a_ucKey, &lTarget, SEQ_C_lSelectorLive), 0);
  EXPECT_EQ(lTarget, 2 * 6553);
  g_ulClockConfig = ulConfig;
}
