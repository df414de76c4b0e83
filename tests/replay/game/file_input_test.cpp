// What a sequence file may hold at the ends of its ranges: a car table that runs past its
// extra block, car slots that name no player, and pose and wheel keyframes at the extremes
// of their values. Each reads as "nothing there" or wraps as a 16.16 value does.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/maths.h"
#include "core/mmg.h"
#include "race/game_state.h"
#include "race/race_state.h"
#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_fs.h"
#include "replay/recorder/seq_heap.h"
#include "replay/recorder/seq_memory.h"
#include "replay/seq_game.h"
#include "replay/seq_types.h"
#include "sim/car.h"

namespace {

class ReplayFileInputTest : public ::testing::Test {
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
    m_lHumans = g_lNbRaceHumans;
    m_lComputers = g_lNbRaceComputers;
  }
  void TearDown() override {
    g_lNbRaceHumans = m_lHumans;
    g_lNbRaceComputers = m_lComputers;
    g_ax_stCars[0] = stCar{};
    SEQ_fn_lCloseGameRecorder();
    SEQ_g_p_stFileSystem = &SEQ_g_stSystemFiles;
    SEQ_fn_vClearMemoryFiles();
  }
  int32_t m_lHumans = 0, m_lComputers = 0;
};

void fn_vPut(std::vector<uint8_t> *p_a, int32_t lValue) {
  const size_t n = p_a->size();
  p_a->resize(n + 4);
  std::memcpy(p_a->data() + n, &lValue, 4);
}

// An extra block with no user area, no race channels and one car record of slot 4 ("Red",
// "Ann", no channels); the offsets of the words a case spoils.
constexpr size_t C_ulUserSizeAt = 32, C_ulNbRaceAt = 36, C_ulModelSizeAt = 48, C_ulModelAt = 52, C_ulNameSizeAt = 84,
                 C_ulChannelsAt = 152;
std::vector<uint8_t> fn_aCarBlock() {
  std::vector<uint8_t> a(C_lGameExtraHeaderSize, 0);
  fn_vPut(&a, 0); // race channels
  fn_vPut(&a, 1); // cars
  fn_vPut(&a, 4); // slot
  fn_vPut(&a, C_lGameCarModelSize);
  a.resize(a.size() + C_lGameCarModelSize, 0);
  std::memcpy(a.data() + C_ulModelAt, "Red", 3);
  fn_vPut(&a, C_lGameCarNameSize);
  a.resize(a.size() + C_lGameCarNameSize, 0);
  std::memcpy(a.data() + C_ulNameSizeAt + 4, "Ann", 3);
  fn_vPut(&a, 0); // channels
  return a;
}

} // namespace

// The car table's counts and lengths are held to the block: a record that does not fit, or
// whose texts do not end in their fields, is not there.
TEST_F(ReplayFileInputTest, ACarTableThatRunsPastItsExtraBlockHasNoRecords) {
  std::vector<uint8_t> a_ucGood = fn_aCarBlock();
  const int32_t lGood = static_cast<int32_t>(a_ucGood.size());
  EXPECT_EQ(SEQ_fn_lGetCarSlot(a_ucGood.data(), 0, lGood), 4);
  EXPECT_STREQ(SEQ_fn_szGetCarModel(a_ucGood.data(), 4, lGood), "Red");
  int32_t lPosition = -1;
  EXPECT_STREQ(SEQ_fn_szGetCarName(a_ucGood.data(), 4, &lPosition, lGood), "Ann");
  EXPECT_EQ(lPosition, 0);
  EXPECT_EQ(SEQ_fn_lGetCarSlot(a_ucGood.data(), 0, lGood - 1), -1); // the channel count cut off
  EXPECT_EQ(SEQ_fn_lGetCarSlot(a_ucGood.data(), 0, 20), -1);        // shorter than a header

  struct stCase {
    const char *szName;
    size_t ulAt;
    int32_t lValue;
  };
  const stCase a_stCases[] = {
      {"user area past the block", C_ulUserSizeAt, 0x7FFFFFF0},
      {"negative user area", C_ulUserSizeAt, -36},
      {"race channels past the block", C_ulNbRaceAt, 0x10000000},
      {"model past the block", C_ulModelSizeAt, 0x7FFFFF00},
      {"negative model", C_ulModelSizeAt, -8},
      {"name past the block", C_ulNameSizeAt, 0x40000000},
      {"channels past the block", C_ulChannelsAt, 0x0FFFFFFF},
      {"negative channels", C_ulChannelsAt, -1},
  };
  for (const stCase &st : a_stCases) {
    SCOPED_TRACE(st.szName);
    std::vector<uint8_t> a_uc = a_ucGood;
    std::memcpy(a_uc.data() + st.ulAt, &st.lValue, 4);
    EXPECT_EQ(SEQ_fn_lGetCarSlot(a_uc.data(), 0, lGood), -1);
    EXPECT_EQ(SEQ_fn_szGetCarModel(a_uc.data(), 4, lGood), nullptr);
    EXPECT_EQ(SEQ_fn_szGetCarName(a_uc.data(), 4, nullptr, lGood), nullptr);
  }
  // A model text filling its whole field has no end inside it.
  std::vector<uint8_t> a_uc = a_ucGood;
  std::memset(a_uc.data() + C_ulModelAt, 'x', C_lGameCarModelSize);
  EXPECT_EQ(SEQ_fn_szGetCarModel(a_uc.data(), 4, lGood), nullptr);
}

// A list whose car slot (as read from a file) is outside the player set-ups makes no file.
TEST_F(ReplayFileInputTest, AListWithACarSlotOutsideThePlayersMakesNoSequence) {
  for (const int32_t lSlot : {-1, C_lNbPlayerSetups, 1000000}) {
    SCOPED_TRACE(lSlot);
    SEQ_fn_lBeginGameList(3, 0);
    int32_t lParam = 2;
    ASSERT_EQ(SEQ_fn_lAddGameChannel(2, C_lTypePose, -1, &lParam), 0);
    stGameChannelList stList = {};
    ASSERT_EQ(SEQ_fn_lEndGameList(&stList), 0);
    SEQ_fn_lFreeGameListParameters();
    stList.a_lCarSlots[0] = lSlot;
    EXPECT_EQ(SEQ_fn_lCreateSequence(&stList, -1, 0, 0, g_lSeqFileDriver, "slots"), -1);
    stSeqSequence stSeq;
    SEQ_fn_lClearSequence(&stSeq);
    EXPECT_NE(SEQ_fn_lOpen(&stSeq, g_lSeqFileDriver, "slots"), 0);
    stList.a_lCarSlots[0] = 2;
    EXPECT_EQ(SEQ_fn_lCreateSequence(&stList, -1, 0, 0, g_lSeqFileDriver, "slots"), 0);
    SEQ_fn_lDeleteSequence(g_lSeqFileDriver, "slots");
    SEQ_fn_lFreeGameList(&stList);
  }
}

// Poses at opposite ends of the range interpolate with wrapping differences: the ends of
// the blend are the keyframes themselves.
TEST_F(ReplayFileInputTest, PosesAtTheEndsOfTheRangeInterpolateToTheirKeyframes) {
  const int32_t a_lA[9] = {INT32_MAX - 10, INT32_MIN + 3, INT32_MAX, INT32_MAX, INT32_MIN,
                           INT32_MAX,      INT32_MIN,     INT32_MAX, INT32_MIN};
  const int32_t a_lB[9] = {INT32_MIN + 10, INT32_MAX - 3, INT32_MIN, INT32_MIN, INT32_MAX,
                           INT32_MIN,      INT32_MAX,     INT32_MIN, INT32_MAX};
  int32_t a_lKeyA[9], a_lKeyB[9], a_lOut[9];
  std::memcpy(a_lKeyA, a_lA, sizeof a_lKeyA);
  std::memcpy(a_lKeyB, a_lB, sizeof a_lKeyB);
  const stSeqTypeExtension *p_stExt = static_cast<const stSeqTypeExtension *>(SEQ_fn_p_vGetTypeExtension(C_lTypePose));
  ASSERT_NE(p_stExt, nullptr);
  stSeqBinding stA = {SEQ_C_lSelectorCopy, nullptr, a_lKeyA}, stB = {SEQ_C_lSelectorCopy, nullptr, a_lKeyB},
               stO = {SEQ_C_lSelectorCopy, nullptr, a_lOut};
  for (const int32_t lW : {0, 16384, 32768, 65536}) {
    SCOPED_TRACE(lW);
    ASSERT_EQ(p_stExt->p_fn_lInterpolate(&stA, &stB, &stO, lW), 0);
    if (lW == 0) { EXPECT_EQ(std::vector<int32_t>(a_lOut, a_lOut + 3), std::vector<int32_t>(a_lA, a_lA + 3)); }
    if (lW == 65536) { EXPECT_EQ(std::vector<int32_t>(a_lOut, a_lOut + 3), std::vector<int32_t>(a_lB, a_lB + 3)); }
  }
}

// A computer car's wheels decoded from a keyframe whose steer is far outside [-1, 1]: the
// steer and its negation wrap, the spin and heights are taken as they stand.
TEST_F(ReplayFileInputTest, AWheelKeyframeWithAnExtremeSteerDecodesIntoAComputerCar) {
  g_lNbRaceHumans = 0;
  g_lNbRaceComputers = 1;
  SEQ_fn_lSetIndexMap(0, 0, nullptr);
  stSeqChannelType *p_stType = SEQ_fn_p_stGetType(C_lTypeWheels);
  ASSERT_NE(p_stType, nullptr);
  for (const int32_t lSteer : {INT32_MIN, INT32_MAX, 0x20000, -0x30000}) {
    SCOPED_TRACE(lSteer);
    int32_t a_lKey[6] = {INT32_MIN, lSteer, INT32_MAX, INT32_MIN, 5, -5};
    int32_t lSlot = 0;
    stSeqChannelInstance stInst = {C_lTypeWheels, -1, reinterpret_cast<uint8_t *>(a_lKey), &lSlot, 0, nullptr};
    stSeqBinding stLive = {SEQ_C_lSelectorLive, &lSlot, nullptr};
    ASSERT_EQ(p_stType->p_fn_lDecode(&stInst, &stLive), 0);
    const stMeca &m = g_ax_stCars[0].stMeca_;
    EXPECT_EQ(m.ax_stWheel[0].rSteerAngle, lSteer);
    EXPECT_EQ(m.ax_stWheel[1].rSpinAngle, INT32_MIN);
    EXPECT_EQ(m.ax_stWheel[3].stLocalOffset.z, -5);
    EXPECT_EQ(g_ax_stCars[0].ax_stWheelDisplay[0].stOrientation.a_stRow[0].y, fn_lWrapNeg(lSteer));
  }
}

// A damaged ghost file's channel list and car table, copied into a game sequence of the
// memory driver as a ghost copy would be: the copy is made or refused, and either way the
// sequences close and the recorder's heap is whole again.
TEST_F(ReplayFileInputTest, ADamagedGhostFilesListCopiesIntoMemoryAndClosesCleanly) {
  const std::string szPath =
      std::string(ZARN_SOURCE_DIR) + "/fuzz/regressions/ghostfile/crash-aa85846208686e7df065cf76b6590efc89346159";
  std::FILE *p_f = std::fopen(szPath.c_str(), "rb");
  ASSERT_NE(p_f, nullptr);
  std::vector<uint8_t> a_uc(4096);
  a_uc.resize(std::fread(a_uc.data(), 1, a_uc.size(), p_f));
  std::fclose(p_f);
  const int64_t llWhole = SEQ_fn_lLargestFreeBlock();
  ASSERT_TRUE(SEQ_fn_bPutMemoryFile("seq/damaged.seq", a_uc.data(), a_uc.size()));
  stSeqSequence stFile;
  SEQ_fn_lClearSequence(&stFile);
  ASSERT_EQ(SEQ_fn_lOpenGameSequence(&stFile, g_lSeqFileDriver, "damaged"), 0);
  stGameChannelList stList = {};
  if (SEQ_fn_lReadGameList(&stFile, &stList) >= 0) {
    if (SEQ_fn_lCreateSequence(&stList, 1, 0, 0, g_lSeqMemoryDriver, "copy") >= 0) {
      stSeqSequence stCopy;
      SEQ_fn_lClearSequence(&stCopy);
      ASSERT_EQ(SEQ_fn_lOpenGameSequence(&stCopy, g_lSeqMemoryDriver, "copy"), 0);
      EXPECT_GE(SEQ_fn_lCloseGameSequence(&stCopy), 0);
      SEQ_fn_lDeleteSequence(g_lSeqMemoryDriver, "copy");
    }
    SEQ_fn_lFreeGameList(&stList);
  }
  SEQ_fn_lCloseGameSequence(&stFile);
  SEQ_fn_lBeginChannelList(-1, 0, 0);
  EXPECT_EQ(SEQ_fn_lLargestFreeBlock(), llWhole);
  EXPECT_EQ(SEQ_fn_lOpenMemoryFiles(), 0);
}
