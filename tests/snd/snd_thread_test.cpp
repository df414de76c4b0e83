// The engine lock, the wait for a value, random numbers and capability tests.
#include <gtest/gtest.h>

#include <thread>

#include "core/erm.h"
#include "platform/plat_clock.h"
#include "platform/plat_window.h"
#include "snd/src/snd_kernel.h"
#include "tests/snd/snd_test_folder.h"

namespace {

// Each lock test starts with the error module registered and the lock created but free, in a
// folder that takes the reports. Fatal cases run through EXPECT_EXIT in a child process, so a lock
// left held or a changed global there never reaches the test itself. The tests after the lock's
// need no fixture: they set the globals or the clock they depend on and put them back.
class SndLockTest : public SndFolderTest {
protected:
  void SetUp() override {
    SndFolderTest::SetUp();
    if (g_ucSndModuleId == ERM_C_ucNotRegistered) SND_fn_vInitErrorSnd();
    SND_fn_vInitThreadSnd();
    SND_fn_vQuitCriticalSectionThreadSnd(); // created owned, released once at the end of start-up
  }
  void TearDown() override {
    // The reverse of the set-up: the lock goes while the test's folder is still the current one.
    SND_fn_vDesInitThreadSnd();
    SndFolderTest::TearDown();
  }
};

TEST_F(SndLockTest, EnterAndQuitFollowTheProtocol) {
  SND_fn_vEnterCriticalSectionThreadSnd_();
  // Leaves the caller's name and line in the lock; the fatal message of a re-entry is built from
  // them.
  SND_fn_vMouchardThreadsnd("sndplay", 42);
  EXPECT_EQ(g_stSndLock.bHeld.load(), 1);
  EXPECT_STREQ(g_stSndLock.szLastFile, "sndplay");
  SND_fn_vQuitCriticalSectionThreadSnd();
  EXPECT_EQ(g_stSndLock.bHeld.load(), 0);
  // Another thread gets it once this one has left.
  std::thread xOther([] {
    SND_fn_vEnterCriticalSectionThreadSnd_();
    SND_fn_vQuitCriticalSectionThreadSnd();
  });
  // The join returns only if the other thread got the lock, so a lock not given back shows as a
  // hang here.
  xOther.join();
}

TEST_F(SndLockTest, ReenteringTheLockIsFatalAndNamesTheLastCaller) {
  EXPECT_EXIT(
      {
        SND_fn_vEnterCriticalSectionThreadSnd_();
        SND_fn_vMouchardThreadsnd("sndevent", 42);
        SND_fn_vEnterCriticalSectionThreadSnd_();
      },
      ::testing::ExitedWithCode(1), "fatal error 3 Last call by thread [0-9a-f]+ \\(line 42 of sndevent\\)");
}

TEST_F(SndLockTest, TheLockUsedBeforeStartUpIsFatal) {
  EXPECT_EXIT(
      {
        g_stSndLock.bCreated = 0;
        SND_fn_vEnterCriticalSectionThreadSnd_();
      },
      ::testing::ExitedWithCode(1), "fatal error 4");
  // The child cleared its own copy of bCreated; here the flag is still set, which is why the next
  // entry only warns.
  SND_fn_vDesInitThreadSnd();
  g_uwSndLastError = 0;
  SND_fn_vEnterCriticalSectionThreadSnd_(); // created, but gone: warning 26, no lock
  EXPECT_EQ(g_uwSndLastError, C_uwSndErrLockMissing);
  // Creates the lock again, owned, hence the quit after it; the tear-down then has a lock to
  // remove.
  SND_fn_vInitThreadSnd();
  SND_fn_vQuitCriticalSectionThreadSnd();
}

TEST_F(SndLockTest, ASecondWaiterGetsTheDeadLockBoxAndWaitsOnWhenAnsweredYes) {
  g_ulSndDeadLockWaitMs = 50;
  std::atomic<int> lStage{0};
  SND_fn_vEnterCriticalSectionThreadSnd_();
  SND_fn_vMouchardThreadsnd("holder", 1);
  std::thread xFirst([&] {
    lStage = 1;
    SND_fn_vEnterCriticalSectionThreadSnd_(); // waits without limit
    SND_fn_vQuitCriticalSectionThreadSnd();
  });
  while (g_stSndLock.bWaiter.load() == 0) std::this_thread::yield();
  // Counted before the second thread starts, so that a change in the count can only be its box.
  uint32_t ulBoxes = PLT_fn_ulGetLastMessageBox(nullptr, 0, nullptr, 0);
  std::thread xSecond([&] {
    setenv("ZARN_BOX_ANSWER", "yes", 1);
    SND_fn_vEnterCriticalSectionThreadSnd_(); // times out, the box, then waits on
    lStage = 2;
    SND_fn_vQuitCriticalSectionThreadSnd();
  });
  while (PLT_fn_ulGetLastMessageBox(nullptr, 0, nullptr, 0) == ulBoxes) std::this_thread::yield();
  char szCaption[32];
  PLT_fn_ulGetLastMessageBox(nullptr, 0, szCaption, sizeof szCaption);
  EXPECT_STREQ(szCaption, "Possible DeadLock");
  // Released only once the box has been seen: any earlier and the second thread could get the lock
  // without timing out.
  SND_fn_vQuitCriticalSectionThreadSnd();
  xFirst.join();
  xSecond.join();
  unsetenv("ZARN_BOX_ANSWER");
  // The first thread stored 1 before it began to wait and the second started after that, so 2 is
  // the last value.
  EXPECT_EQ(lStage.load(), 2);
  g_ulSndDeadLockWaitMs = 10000;
}

TEST(SndWait, AValueAlreadyThereReturnsAtOnceAndOneThatNeverComesIsFatal) {
  // On the virtual clock the two readings can be compared exactly.
  PLT_fn_vEnableVirtualClock(true);
  std::atomic<int32_t> lValue{5};
  uint32_t ulStart = PLT_fn_ulGetMilliseconds();
  SND_fn_vWaitForValueThreadSnd(&lValue, 5);
  EXPECT_EQ(PLT_fn_ulGetMilliseconds(), ulStart);
  EXPECT_EXIT(SND_fn_vWaitForValueThreadSnd(&lValue, 6), ::testing::ExitedWithCode(1), "fatal error 2");
  PLT_fn_vEnableVirtualClock(false);
}

TEST(SndRandom, DrawsStayWithinTheirRange) {
  SND_fn_vSeedRandomSnd(1);
  tdrReal rMax = 0;
  for (int i = 0; i < 2000; ++i) {
    tdrReal r = SND_fn_rGetRandomSnd_(C_rOne);
    ASSERT_GE(r, 0);
    ASSERT_LE(r, C_rOne);
    rMax = std::max(rMax, r);
  }
  // Staying in range is not enough: 2000 draws must also reach the top tenth.
  EXPECT_GT(rMax, C_rOne * 9 / 10);
  EXPECT_EQ(SND_fn_rGetRandomSnd_(0), 0);
}

TEST(SndCapabilities, WaveFormatsPickTheirFlag) {
  struct {
    uint32_t ulRate;
    uint16_t uwChannels, uwBits;
    uint32_t ulFlag; // the only flag that answers for it
  } a_stCases[] = {
      {11025, 1, 8, 0x1}, {22050, 2, 8, 0x20}, {22050, 1, 16, 0x40}, {44100, 2, 16, 0x800}, {48000, 1, 8, 0x100}};
  for (const auto &st : a_stCases) {
    stSndWaveFormat stFormat{1, st.uwChannels, st.ulRate, 0, 0, st.uwBits};
    // Each format is tried twice: with its flag alone, then with all twelve but that one. For 0x20
    // the second mask is 0xFDF.
    g_ulSndWaveMapperFormats = st.ulFlag;
    EXPECT_TRUE(SND_fn_bTestSnd_WinMM(&stFormat)) << st.ulRate;
    g_ulSndWaveMapperFormats = 0xFFF & ~st.ulFlag;
    EXPECT_FALSE(SND_fn_bTestSnd_WinMM(&stFormat)) << st.ulRate;
  }
  // With every flag back, the six channels alone cause the refusal.
  g_ulSndWaveMapperFormats = 0xFFF;
  stSndWaveFormat stBad{1, 6, 44100, 0, 0, 16};
  EXPECT_FALSE(SND_fn_bTestSnd_WinMM(&stBad));
  // This format passed in the table with 0x800, so only the absent mapper can refuse it.
  g_bSndWaveMapperPresent = 0;
  stSndWaveFormat stGood{1, 2, 44100, 0, 0, 16};
  EXPECT_FALSE(SND_fn_bTestSnd_WinMM(&stGood));
  g_bSndWaveMapperPresent = 1;
  EXPECT_TRUE(SND_fn_bTestSnd_Win32());
#if defined(__x86_64__)
  // Every x86-64 processor has MMX, so both answers are certain here; other processors skip them.
  EXPECT_TRUE(SND_fn_bTestSnd_Pentium());
  EXPECT_TRUE(SND_fn_bTestSnd_MMX());
#endif
}

} // namespace
