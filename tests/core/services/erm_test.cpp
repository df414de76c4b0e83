// Error manager: registration, channels, thresholds and translation.
#include <gtest/gtest.h>

#include <thread>

#include "core/erm.h"
#include "core/mmg.h"

namespace {

// A channel whose error number is 0 counts as free, so resetting to {} releases it. Only the
// calling thread's channels are touched, since errors are kept per thread.
void fn_vClearChannels() {
  for (stErmChannel &stChannel : g_a_stErmChannel) stChannel = {};
}

// Clears the channels around each test because a warning stays stored until cleared. The module
// count is not reset here, so tests that depend on particular ids set it themselves.
class ErmTest : public ::testing::Test {
protected:
  void SetUp() override { fn_vClearChannels(); }
  void TearDown() override { fn_vClearChannels(); }
};

TEST_F(ErmTest, RegistrationHandsOutIdsInOrderAndClearsChannelsFirst) {
  g_ucErmModuleCount = 0;
  // The fields are error number, module, owner. This leftover entry makes the clearing visible:
  // registering while the count is 0 must wipe it.
  g_a_stErmChannel[1] = {9, 3, 0};
  EXPECT_EQ(Erm_fn_ucRegisterModule(), 0);
  EXPECT_EQ(g_a_stErmChannel[1].uwErrorNumber, 0);
  EXPECT_EQ(Erm_fn_ucRegisterModule(), 1);
  // Ids run from 0 to 254, so with 254 modules registered one more still fits, and the next
  // registration ends the process with exit code 1.
  g_ucErmModuleCount = 254;
  EXPECT_EQ(Erm_fn_ucRegisterModule(), 254); // the 255th registration
  EXPECT_EXIT(Erm_fn_ucRegisterModule(), ::testing::ExitedWithCode(1), "");
}

TEST_F(ErmTest, InitialisingAModuleTwiceIsAWarningAndKeepsTheFirstId) {
  // A known count makes the expected id 10, whatever was registered earlier in the process.
  g_ucErmModuleCount = 10;
  uint8_t ucId = ERM_C_ucNotRegistered;
  Erm_fn_vInitModuleId(&ucId);
  EXPECT_EQ(ucId, 10);
  Erm_fn_vInitModuleId(&ucId);
  EXPECT_EQ(ucId, 10);
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucErmModuleId, 0), ERM_C_uwErrModuleInitTwice);
}

TEST_F(ErmTest, LastErrorOfAFreeChannelIsZeroWhateverTheModule) {
  for (uint8_t ucModule : {0, 1, 7, 254}) EXPECT_EQ(Erm_fn_uwGetLastError(ucModule, 0), 0);
}

TEST_F(ErmTest, ClearingMovesLaterChannelsForward) {
  Erm_fn_vClearError(0); // channel 0 free: nothing happens
  EXPECT_EQ(Erm_fn_p_stFindChannel(0), &g_a_stErmChannel[0]);

  // Owners 0, 77 and 88 hold one channel each. Clearing owner 0 shifts the other two down one
  // place and leaves the last channel free.
  g_a_stErmChannel[0] = {20, 1, 0};
  g_a_stErmChannel[1] = {5, 2, 77};
  g_a_stErmChannel[2] = {6, 3, 88};
  EXPECT_EQ(Erm_fn_uwGetLastError(4, 0), 20); // returned whatever module stored it
  Erm_fn_vClearError(0);
  EXPECT_EQ(g_a_stErmChannel[0].uwErrorNumber, 5);
  EXPECT_EQ(g_a_stErmChannel[0].ulOwner, 77u);
  EXPECT_EQ(g_a_stErmChannel[1].uwErrorNumber, 6);
  EXPECT_EQ(g_a_stErmChannel[1].ulOwner, 88u);
  EXPECT_EQ(g_a_stErmChannel[2].uwErrorNumber, 0);
  // Owner 88 now finds its channel at index 1; owner 0 the free channel 2.
  EXPECT_EQ(Erm_fn_p_stFindChannel(88), &g_a_stErmChannel[0] + 1);
  EXPECT_EQ(Erm_fn_p_stFindChannel(0), &g_a_stErmChannel[2]);
}

// Neighbouring codes pin each limit: 13 is fatal and 14 is not for memory, 5 and 6 likewise for
// the game, so changing either threshold breaks a row.
struct stRaiseCase {
  uint16_t uwFatalBelow;
  uint16_t uwCode;
  bool bFatal;
};

// Codes below the threshold are fatal; the threshold itself is a warning.
const stRaiseCase a_stRaiseCases[] = {
    {MEM_C_uwFatalBelow, MEM_C_uwErrBlockMisaligned, true},
    {MEM_C_uwFatalBelow, MEM_C_uwErrDynamicMisaligned, true},
    {MEM_C_uwFatalBelow, 13, true},
    {MEM_C_uwFatalBelow, 14, false},
    {MEM_C_uwFatalBelow, MEM_C_uwErrNoFreeSpace, false},
    {MEM_C_uwFatalBelow, MEM_C_uwErrZeroSize, false},
    {GAME_C_uwFatalBelow, 5, true},
    {GAME_C_uwFatalBelow, 6, false},
    {GAME_C_uwFatalBelow, GAME_C_uwErrAlloc, false},
    {ERM_C_uwFatalBelow, ERM_C_uwErrTooManyModules, true},
    {ERM_C_uwFatalBelow, 3, false},
    {ERM_C_uwFatalBelow, ERM_C_uwErrModuleInitTwice, false},
    {1, 2, false}, // timer services: every code is a warning
    {7, 6, true},  // sound engine
    {7, 7, false},
};

TEST_F(ErmTest, ThresholdDecidesBetweenEndingTheProcessAndAWarning) {
  for (const stRaiseCase &stCase : a_stRaiseCases) {
    SCOPED_TRACE(testing::Message() << "threshold " << stCase.uwFatalBelow << " code " << stCase.uwCode);
    EXPECT_EQ(Erm_fn_bIsFatal(stCase.uwCode, stCase.uwFatalBelow), stCase.bFatal);
    fn_vClearChannels();
    if (stCase.bFatal) {
      // The exit happens in a child process, so the loop carries on with the next row. The empty
      // pattern accepts any error output.
      EXPECT_EXIT(Erm_fn_vRaiseError(42, stCase.uwCode, stCase.uwFatalBelow, "detail"), ::testing::ExitedWithCode(1),
                  "");
    } else {
      Erm_fn_vRaiseError(42, stCase.uwCode, stCase.uwFatalBelow, "detail");
      EXPECT_EQ(g_a_stErmChannel[0].uwErrorNumber, stCase.uwCode);
      EXPECT_EQ(g_a_stErmChannel[0].ucModuleId, 42);
      EXPECT_EQ(g_a_stErmChannel[0].ulOwner, 0u);
    }
  }
}

TEST_F(ErmTest, RaiseOverAnUntreatedErrorReplacesIt) {
  // Both codes are at or above 14, hence warnings. The second raise finds the channel owner 0
  // already holds and overwrites it instead of taking channel 1.
  Erm_fn_vRaiseError(1, 20, 14);
  Erm_fn_vRaiseError(2, 23, 14);
  EXPECT_EQ(g_a_stErmChannel[0].uwErrorNumber, 23);
  EXPECT_EQ(g_a_stErmChannel[0].ucModuleId, 2);
  EXPECT_EQ(g_a_stErmChannel[1].uwErrorNumber, 0);
}

TEST_F(ErmTest, RaiseWithoutAFreeChannelEndsTheProcess) {
  // Every channel is held by an owner other than 0, so owner 0 finds neither its own nor a free
  // one.
  g_a_stErmChannel[0] = {5, 1, 11};
  g_a_stErmChannel[1] = {5, 1, 12};
  g_a_stErmChannel[2] = {5, 1, 13};
  EXPECT_EQ(Erm_fn_p_stFindChannel(0), nullptr);
  EXPECT_EQ(Erm_fn_uwGetLastError(1, 0), 0);
  // Code 20 against threshold 14 would only be a warning; the lack of a channel is what makes it
  // fatal here.
  EXPECT_EXIT(Erm_fn_vRaiseError(1, 20, 14), ::testing::ExitedWithCode(1), "");
}

TEST_F(ErmTest, MemoryWarningTranslatedByAReaderBecomesGameCode7) {
  MEM_fn_vSelectDynamic();
  EXPECT_EQ(MEM_fn_p_vAlloc(0), nullptr); // code 23, a warning
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMemModuleId, 0), MEM_C_uwErrZeroSize);
  // Translation replaces the pending memory error in the same channel and returns true. With
  // nothing pending, as after the clear below, it returns false and raises nothing.
  EXPECT_TRUE(Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow));
  EXPECT_EQ(g_a_stErmChannel[0].uwErrorNumber, GAME_C_uwErrAlloc);
  EXPECT_EQ(g_a_stErmChannel[0].ucModuleId, g_ucGameModuleId);
  Erm_fn_vClearError(0);
  EXPECT_FALSE(Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow));
  EXPECT_EQ(g_a_stErmChannel[0].uwErrorNumber, 0);
}

TEST_F(ErmTest, ErrorsStayOnTheThreadThatRaisedThem) {
  std::thread xOther([] {
    Erm_fn_vRaiseError(3, 20, 14);
    EXPECT_EQ(Erm_fn_uwGetLastError(3, 0), 20);
  });
  // Joining first guarantees the other thread has already raised its error, so the 0 read here
  // shows separation and not mere timing.
  xOther.join();
  EXPECT_EQ(Erm_fn_uwGetLastError(3, 0), 0);
}

} // namespace
