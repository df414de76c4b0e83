/*
 * Exercises the threads, mutexes, semaphores, events and instance locks of the platform layer
 * against real threads and forked processes. Worker functions get a pointer to a small struct on
 * the test's stack, so a test joins its thread before that struct goes out of scope. Outcomes that
 * could race are pinned by events, atomics or tick counts, and the short sleeps only make the
 * interesting order likely. The instance lock cases change XDG_RUNTIME_DIR and TMPDIR for the
 * whole process and put them back at their end.
 */
#include "platform/plat_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/support/test_folder.h"

namespace {

// Filled in by the thread and read by the test after the join, which is why the two sizes can be
// plain fields.
struct stStackJob {
  size_t ulBytes;
  std::atomic<unsigned> ulSum{0};
  size_t ulStackSize = 0;
};

// Touches every byte of a large local array, so the stack really is that deep.
void fn_vUseStack(void *p_vArg) {
  stStackJob *p_stJob = static_cast<stStackJob *>(p_vArg);
  pthread_attr_t xAttr;
  // Asks for the attributes of the running thread, not those requested. If the call fails,
  // ulStackSize stays 0 and the test's lower bound reports it.
  if (pthread_getattr_np(pthread_self(), &xAttr) == 0) {
    pthread_attr_getstacksize(&xAttr, &p_stJob->ulStackSize);
    // pthread_getattr_np may allocate memory inside the attribute object, so it has to be
    // destroyed after use.
    pthread_attr_destroy(&xAttr);
  }
  // The buffer takes 409600 of the 512000 bytes asked for, which leaves 102400 for everything else
  // on the stack. Volatile keeps the compiler from dropping the writes.
  volatile unsigned char a_ucBuf[400 * 1024];
  for (size_t i = 0; i < sizeof a_ucBuf; ++i) a_ucBuf[i] = static_cast<unsigned char>(i);
  unsigned ulSum = 0;
  for (size_t i = 0; i < sizeof a_ucBuf; i += 4096) ulSum += a_ucBuf[i];
  p_stJob->ulBytes = sizeof a_ucBuf;
  p_stJob->ulSum = ulSum;
}

TEST(Thread, RunsWithTheGameThreadStackSize) {
  stStackJob stJob{0};
  PLT_stThread *p_stThread = PLT_fn_p_stCreateThread(fn_vUseStack, &stJob, 512000, PLT_ePriorityBelowNormal, "game");
  ASSERT_NE(p_stThread, nullptr);
  EXPECT_TRUE(PLT_fn_bJoinThread(p_stThread, PLT_C_ulInfinite));
  PLT_fn_vDestroyThread(p_stThread);
  EXPECT_EQ(stJob.ulBytes, 400u * 1024u);
  // The requested size, rounded up to whole pages, not the default.
  EXPECT_GE(stJob.ulStackSize, 512000u);
  // 512000 is 125 pages of 4096 bytes, so nothing is added there; the margin of 65536 leaves room
  // for larger pages. The usual Linux default of 8 MiB would fail here.
  EXPECT_LT(stJob.ulStackSize, 512000u + 65536u);
  unsigned ulExpected = 0;
  for (size_t i = 0; i < 400 * 1024; i += 4096) ulExpected += static_cast<unsigned char>(i);
  EXPECT_EQ(stJob.ulSum.load(), ulExpected);
}

// Holds the event that keeps fn_vWaitGate from returning. The event has to outlive the thread, so
// it is destroyed after the join.
struct stGate {
  PLT_stEvent *p_stGo;
};

void fn_vWaitGate(void *p_vArg) {
  stGate *p_stGate = static_cast<stGate *>(p_vArg);
  PLT_fn_ulWaitEvent(p_stGate->p_stGo, PLT_C_ulInfinite);
}

TEST(Thread, JoinTimesOutWhileRunningAndSucceedsAfter) {
  // Manual reset and not set at first: the thread stays blocked until the test opens the gate, and
  // the gate then stays open even if the thread reaches it late.
  stGate stG{PLT_fn_p_stCreateEvent(nullptr, true, false)};
  PLT_stThread *p_stThread = PLT_fn_p_stCreateThread(fn_vWaitGate, &stG, 0, PLT_ePriorityTimeCritical, nullptr);
  ASSERT_NE(p_stThread, nullptr);
  // The thread cannot finish while the gate is shut, so this timeout does not depend on
  // scheduling.
  EXPECT_FALSE(PLT_fn_bJoinThread(p_stThread, 20));
  EXPECT_FALSE(PLT_fn_bIsCurrentThread(p_stThread));
  PLT_fn_vSetEvent(stG.p_stGo);
  EXPECT_TRUE(PLT_fn_bJoinThread(p_stThread, PLT_C_ulInfinite));
  EXPECT_TRUE(PLT_fn_bJoinThread(p_stThread, 0)); // joining twice is harmless
  PLT_fn_vDestroyThread(p_stThread);
  PLT_fn_vDestroyEvent(stG.p_stGo);
}

// Shared by the test and its worker while both run. p_stSelf is a plain pointer: it is written
// before bSelfSet is set and read only after that flag is seen.
struct stWorker {
  std::atomic<long> lTicks{0};
  std::atomic<bool> bIsCurrent{false};
  PLT_stThread *p_stSelf = nullptr;
  std::atomic<bool> bSelfSet{false};
};

void fn_vWorkerLoop(void *p_vArg) {
  // The thread may start before the creating call has returned its handle, so it yields until the
  // test has stored the handle.
  stWorker *p_stW = static_cast<stWorker *>(p_vArg);
  while (!p_stW->bSelfSet.load()) std::this_thread::yield();
  p_stW->bIsCurrent = PLT_fn_bIsCurrentThread(p_stW->p_stSelf);
  // The pause point blocks while a pause is requested and returns false once a stop is, which ends
  // the loop. Ticks therefore advance only while the worker is neither paused nor stopped.
  while (PLT_fn_bPausePoint()) {
    ++p_stW->lTicks;
    std::this_thread::yield();
  }
}

// Returns once the count is above lMark: with a mark of 10, at 11 ticks or more.
void fn_vWaitTicksPast(const stWorker &stW, long lMark) {
  while (stW.lTicks.load() <= lMark) std::this_thread::yield();
}

TEST(Thread, CooperativePauseStopsProgressAndStopEndsTheLoop) {
  stWorker stW;
  PLT_stThread *p_stThread = PLT_fn_p_stCreateThread(fn_vWorkerLoop, &stW, 0, PLT_ePriorityNormal, "worker");
  ASSERT_NE(p_stThread, nullptr);
  // The handle must be stored before the flag, or the worker could read a null pointer.
  stW.p_stSelf = p_stThread;
  stW.bSelfSet = true;
  // bIsCurrent is written before the first tick, so once ticks are seen its value is final.
  fn_vWaitTicksPast(stW, 10);
  EXPECT_TRUE(stW.bIsCurrent.load());

  PLT_fn_vRequestPause(p_stThread, true);
  // A request alone stops nothing at once: the worker may still count a tick on its way to the
  // pause point. Only after this wait is the tick count steady enough to compare.
  ASSERT_TRUE(PLT_fn_bWaitThreadPaused(p_stThread, PLT_C_ulInfinite));
  EXPECT_TRUE(PLT_fn_bIsPaused(p_stThread));
  long lAtPause = stW.lTicks.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(stW.lTicks.load(), lAtPause);

  PLT_fn_vRequestPause(p_stThread, false);
  // New ticks prove that the worker has left the pause point, so the check below does not race
  // with its waking. If it paused at 50, this waits for 61.
  fn_vWaitTicksPast(stW, lAtPause + 10);
  EXPECT_FALSE(PLT_fn_bIsPaused(p_stThread));

  // A stop ends a paused thread too.
  PLT_fn_vRequestPause(p_stThread, true);
  ASSERT_TRUE(PLT_fn_bWaitThreadPaused(p_stThread, PLT_C_ulInfinite));
  EXPECT_FALSE(PLT_fn_bStopRequested(p_stThread));
  PLT_fn_vRequestStop(p_stThread);
  EXPECT_TRUE(PLT_fn_bStopRequested(p_stThread));
  EXPECT_TRUE(PLT_fn_bJoinThread(p_stThread, PLT_C_ulInfinite));
  // A finished thread does not count as paused, although a pause was still requested when it was
  // stopped.
  EXPECT_FALSE(PLT_fn_bWaitThreadPaused(p_stThread, 0));
  PLT_fn_vDestroyThread(p_stThread);
}

// The test's own thread was not made by PLT_fn_p_stCreateThread, so no handle exists through which
// it could be paused or stopped; it is told to carry on.
TEST(Thread, PausePointOnAForeignThreadNeverBlocks) { EXPECT_TRUE(PLT_fn_bPausePoint()); }

TEST(Mutex, NamedMutexIsOneObjectAndRecursive) {
  PLT_stMutex *p_stA = PLT_fn_p_stCreateMutex("SHARED_LOCK");
  PLT_stMutex *p_stB = PLT_fn_p_stCreateMutex("SHARED_LOCK");
  PLT_stMutex *p_stOther = PLT_fn_p_stCreateMutex("OTHER_LOCK");
  PLT_stMutex *p_stAnon1 = PLT_fn_p_stCreateMutex(nullptr);
  PLT_stMutex *p_stAnon2 = PLT_fn_p_stCreateMutex(nullptr);
  // The same name gives the same pointer, while each null name gives a mutex of its own.
  EXPECT_EQ(p_stA, p_stB);
  EXPECT_NE(p_stA, p_stOther);
  EXPECT_NE(p_stAnon1, p_stAnon2);

  PLT_fn_vLockMutex(p_stA);
  EXPECT_TRUE(PLT_fn_bTryLockMutex(p_stB, 0)); // recursive on the owning thread
  std::atomic<int> lOtherGot{-1};
  // The refusal needs a second thread, since the owner would simply lock again. It unlocks only if
  // it got the lock, as a thread must not release what it does not own.
  std::thread xOther([&] {
    lOtherGot = PLT_fn_bTryLockMutex(p_stB, 20) ? 1 : 0;
    if (lOtherGot == 1) PLT_fn_vUnlockMutex(p_stB);
  });
  xOther.join();
  EXPECT_EQ(lOtherGot.load(), 0);
  // Two unlocks answer the lock through p_stA and the nested one through p_stB; after the first
  // the mutex is still held.
  PLT_fn_vUnlockMutex(p_stA);
  PLT_fn_vUnlockMutex(p_stA);
  std::thread xAfter([&] {
    lOtherGot = PLT_fn_bTryLockMutex(p_stB, 1000) ? 1 : 0;
    if (lOtherGot == 1) PLT_fn_vUnlockMutex(p_stB);
  });
  xAfter.join();
  EXPECT_EQ(lOtherGot.load(), 1);

  // The name lives until its last holder destroys it.
  PLT_fn_vDestroyMutex(p_stA);
  // One holder, p_stB, is left here. This call adds a second to the same object, hence the two
  // destroys of p_stB below.
  EXPECT_EQ(PLT_fn_p_stCreateMutex("SHARED_LOCK"), p_stB);
  PLT_fn_vDestroyMutex(p_stB);
  PLT_fn_vDestroyMutex(p_stB);
  PLT_fn_vDestroyMutex(p_stOther);
  PLT_fn_vDestroyMutex(p_stAnon1);
  PLT_fn_vDestroyMutex(p_stAnon2);
}

TEST(Semaphore, CountAndMaximum) {
  // A start count above the maximum and a maximum of zero are both refused with null.
  EXPECT_EQ(PLT_fn_p_stCreateSemaphore(nullptr, 2, 1), nullptr);
  EXPECT_EQ(PLT_fn_p_stCreateSemaphore(nullptr, 0, 0), nullptr);

  // The count starts at 1 of at most 2. The first wait takes it to 0, and the release of 2 brings
  // it to 2. A further release would make 3 and is refused without changing the count, as two
  // successful waits and a timeout then show.
  PLT_stSemaphore *p_stSem = PLT_fn_p_stCreateSemaphore("SEM_DISPLAY", 1, 2);
  ASSERT_NE(p_stSem, nullptr);
  EXPECT_EQ(PLT_fn_ulWaitSemaphore(p_stSem, 0), PLT_C_ulWaitObject0);
  EXPECT_EQ(PLT_fn_ulWaitSemaphore(p_stSem, 10), PLT_C_ulWaitTimeout);
  EXPECT_TRUE(PLT_fn_bReleaseSemaphore(p_stSem, 2));
  EXPECT_FALSE(PLT_fn_bReleaseSemaphore(p_stSem, 1)); // would pass the maximum
  EXPECT_FALSE(PLT_fn_bReleaseSemaphore(p_stSem, 0));
  EXPECT_EQ(PLT_fn_ulWaitSemaphore(p_stSem, 0), PLT_C_ulWaitObject0);
  EXPECT_EQ(PLT_fn_ulWaitSemaphore(p_stSem, 0), PLT_C_ulWaitObject0);
  EXPECT_EQ(PLT_fn_ulWaitSemaphore(p_stSem, 0), PLT_C_ulWaitTimeout);

  // A release from another thread wakes a waiter.
  std::thread xReleaser([&] {
    // The pause lets the main thread block first. Should it be late, the released count is kept
    // and its wait still succeeds.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PLT_fn_bReleaseSemaphore(p_stSem, 1);
  });
  EXPECT_EQ(PLT_fn_ulWaitSemaphore(p_stSem, PLT_C_ulInfinite), PLT_C_ulWaitObject0);
  // Joined before the destroy, so that the release call has returned before the semaphore goes
  // away.
  xReleaser.join();
  PLT_fn_vDestroySemaphore(p_stSem);
}

TEST(Event, AutoResetReleasesOneWaitManualStaysSet) {
  PLT_stEvent *p_stAuto = PLT_fn_p_stCreateEvent(nullptr, false, false);
  PLT_stEvent *p_stManual = PLT_fn_p_stCreateEvent(nullptr, true, false);

  EXPECT_EQ(PLT_fn_ulWaitEvent(p_stAuto, 0), PLT_C_ulWaitTimeout);
  PLT_fn_vSetEvent(p_stAuto);
  EXPECT_EQ(PLT_fn_ulWaitEvent(p_stAuto, 0), PLT_C_ulWaitObject0);
  EXPECT_EQ(PLT_fn_ulWaitEvent(p_stAuto, 0), PLT_C_ulWaitTimeout);

  PLT_fn_vSetEvent(p_stManual);
  EXPECT_EQ(PLT_fn_ulWaitEvent(p_stManual, 0), PLT_C_ulWaitObject0);
  EXPECT_EQ(PLT_fn_ulWaitEvent(p_stManual, 0), PLT_C_ulWaitObject0);
  PLT_fn_vResetEvent(p_stManual);
  EXPECT_EQ(PLT_fn_ulWaitEvent(p_stManual, 0), PLT_C_ulWaitTimeout);

  // Two waiters on one auto-reset event: one set releases exactly one of them.
  std::atomic<int> lReleased{0};
  auto fn_vWaiter = [&] {
    // The time limit lets the waiter that is not released end by itself, so that both threads can
    // be joined.
    if (PLT_fn_ulWaitEvent(p_stAuto, 300) == PLT_C_ulWaitObject0) ++lReleased;
  };
  std::thread xA(fn_vWaiter), xB(fn_vWaiter);
  // Gives both waiters time to block. If neither has yet, the event stays set until one of them
  // takes it, and the count is still 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  PLT_fn_vSetEvent(p_stAuto);
  xA.join();
  xB.join();
  EXPECT_EQ(lReleased.load(), 1);

  PLT_fn_vDestroyEvent(p_stAuto);
  PLT_fn_vDestroyEvent(p_stManual);
}

TEST(Event, WaitAnyGivesTheFirstSignalledIndex) {
  PLT_stEvent *a_p_stEv[3] = {PLT_fn_p_stCreateEvent(nullptr, false, false),
                              PLT_fn_p_stCreateEvent(nullptr, false, false),
                              PLT_fn_p_stCreateEvent("DInputKeyboard", false, false)};
  EXPECT_EQ(PLT_fn_ulWaitAnyEvent(a_p_stEv, 3, 10), PLT_C_ulWaitTimeout);
  std::thread xSetter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PLT_fn_vSetEvent(a_p_stEv[2]);
  });
  // The result is the index added to PLT_C_ulWaitObject0, so the event at index 2 gives base + 2.
  EXPECT_EQ(PLT_fn_ulWaitAnyEvent(a_p_stEv, 3, PLT_C_ulInfinite), PLT_C_ulWaitObject0 + 2);
  xSetter.join();
  EXPECT_EQ(PLT_fn_ulWaitAnyEvent(a_p_stEv, 3, 0), PLT_C_ulWaitTimeout); // auto-reset consumed it

  PLT_fn_vSetEvent(a_p_stEv[1]);
  PLT_fn_vSetEvent(a_p_stEv[2]);
  // With 1 and 2 both set, the lower index is reported and only that event is reset; the next call
  // still finds 2.
  EXPECT_EQ(PLT_fn_ulWaitAnyEvent(a_p_stEv, 3, 0), PLT_C_ulWaitObject0 + 1);
  EXPECT_EQ(PLT_fn_ulWaitAnyEvent(a_p_stEv, 3, 0), PLT_C_ulWaitObject0 + 2);
  // An empty list is an error, not a timeout.
  EXPECT_EQ(PLT_fn_ulWaitAnyEvent(a_p_stEv, 0, 0), PLT_C_ulWaitFailed);
  for (PLT_stEvent *p_stEv : a_p_stEv) PLT_fn_vDestroyEvent(p_stEv);
}

// Runs fn in a forked child; returns its exit code (or -1).
template <typename tdFn> int fn_lInChild(tdFn fn) {
  pid_t xPid = fork();
  // True becomes exit code 1 and false 0. _exit skips the exit handlers and the flushing of output
  // buffers copied from the parent, which would otherwise run or print twice.
  if (xPid == 0) _exit(fn() ? 1 : 0);
  int lStatus = 0;
  // A child ended by a signal has no exit code and gives -1, so a crash cannot pass for either
  // answer.
  if (xPid < 0 || waitpid(xPid, &lStatus, 0) != xPid || !WIFEXITED(lStatus)) return -1;
  return WEXITSTATUS(lStatus);
}

TEST(Thread, EachThreadAndAForkedChildHaveTheirOwnKernelId) {
  // Asked before the fork on purpose: an id remembered in memory would be copied into the child
  // and be wrong there.
  const uint64_t ullMain = PLT_fn_ullCurrentThreadId();
  EXPECT_EQ(ullMain, static_cast<uint64_t>(syscall(SYS_gettid)));
  EXPECT_EQ(PLT_fn_ullCurrentThreadId(), ullMain); // asked again: the same
  uint64_t ullOther = 0, ullOtherKernel = 0;
  std::thread xOther([&] {
    ullOther = PLT_fn_ullCurrentThreadId();
    ullOtherKernel = static_cast<uint64_t>(syscall(SYS_gettid));
  });
  xOther.join();
  EXPECT_EQ(ullOther, ullOtherKernel);
  EXPECT_NE(ullOther, ullMain);
  // The child's thread is not its parent's: it reports its own id (1 when right).
  EXPECT_EQ(fn_lInChild([] { return PLT_fn_ullCurrentThreadId() == static_cast<uint64_t>(syscall(SYS_gettid)); }), 1);
}

TEST(InstanceLock, SecondProcessIsRefusedUntilRelease) {
  // A private runtime folder, so the test leaves no lock file behind.
  const std::string szFolder = TST_fn_szFreshFolder("zarn_lock_");
  const char *szDir = szFolder.c_str();
  const char *szOldRuntime = getenv("XDG_RUNTIME_DIR");
  // Copied because a later setenv may invalidate the text that getenv returned. The old pointer is
  // used afterwards only to tell an unset variable from an empty one.
  std::string szOld = szOldRuntime ? szOldRuntime : "";
  setenv("XDG_RUNTIME_DIR", szDir, 1);
  std::string szName = "Z9EXE";
  ASSERT_TRUE(PLT_fn_bAcquireInstanceLock(szName.c_str()));
  EXPECT_FALSE(PLT_fn_bAcquireInstanceLock(szName.c_str())); // same name again in this process
  // Exit code 0 means that the child was refused while the parent holds the name.
  EXPECT_EQ(fn_lInChild([&] { return PLT_fn_bAcquireInstanceLock(szName.c_str()); }), 0);
  // Another name is free.
  EXPECT_EQ(fn_lInChild([&] { return PLT_fn_bAcquireInstanceLock((szName + "B").c_str()); }), 1);

  PLT_fn_vReleaseInstanceLock(szName.c_str());
  EXPECT_EQ(fn_lInChild([&] { return PLT_fn_bAcquireInstanceLock(szName.c_str()); }), 1);
  // The child's lock ended with it: the parent can take it again.
  EXPECT_TRUE(PLT_fn_bAcquireInstanceLock(szName.c_str()));
  PLT_fn_vReleaseInstanceLock(szName.c_str());
  EXPECT_FALSE(PLT_fn_bAcquireInstanceLock(""));
  EXPECT_FALSE(PLT_fn_bAcquireInstanceLock(nullptr));

  std::string szCmd = std::string("rm -rf '") + szDir + "'";
  EXPECT_EQ(system(szCmd.c_str()), 0);
  if (szOldRuntime != nullptr) setenv("XDG_RUNTIME_DIR", szOld.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

TEST(InstanceLock, PerUserInTmpWithoutRuntimeFolderAndNothingLeftBehind) {
  const char *szOldRuntime = getenv("XDG_RUNTIME_DIR");
  const std::string szOld = szOldRuntime ? szOldRuntime : "";
  unsetenv("XDG_RUNTIME_DIR");
  // The temporary folder of this test alone stands for /tmp.
  const char *szOldTmp = getenv("TMPDIR");
  const std::string szOldTmpValue = szOldTmp ? szOldTmp : "";
  const std::string szTmp = TST_fn_szFreshFolder("instance_tmp_");
  setenv("TMPDIR", szTmp.c_str(), 1);
  const std::string szName = "ZTEST" + std::to_string(getpid());
  // The name the lock file is expected to have: for user 1000 and process 4321 it ends in
  // zarn-1000-ZTEST4321.lock.
  const std::string szPath = szTmp + "/zarn-" + std::to_string(geteuid()) + "-" + szName + ".lock";
  ASSERT_TRUE(PLT_fn_bAcquireInstanceLock(szName.c_str()));
  struct stat stInfo;
  ASSERT_EQ(stat(szPath.c_str(), &stInfo), 0) << "the lock file carries the user id";
  // The mask drops the file type bits, leaving read and write for the owner alone.
  EXPECT_EQ(stInfo.st_mode & 0777, 0600u);
  EXPECT_EQ(fn_lInChild([&] { return PLT_fn_bAcquireInstanceLock(szName.c_str()); }), 0);
  PLT_fn_vReleaseInstanceLock(szName.c_str());
  EXPECT_NE(stat(szPath.c_str(), &stInfo), 0) << "a clean end removes the file";

  // A holder that dies without releasing leaves a file that blocks nobody.
  EXPECT_EQ(fn_lInChild([&] {
              if (!PLT_fn_bAcquireInstanceLock(szName.c_str())) return false;
              // Ends the child while it still holds the lock, with no release. Code 1 tells that
              // it did get the lock; a refusal would return false and give 0.
              _exit(1);
            }),
            1);
  EXPECT_EQ(stat(szPath.c_str(), &stInfo), 0);
  EXPECT_TRUE(PLT_fn_bAcquireInstanceLock(szName.c_str()));
  PLT_fn_vReleaseInstanceLock(szName.c_str());
  EXPECT_NE(stat(szPath.c_str(), &stInfo), 0);

  // Giving a file to another user normally needs root, so other users skip this part.
  if (geteuid() == 0) {
    // Another user's file or runtime folder never stops this user's copy.
    const std::string szOther = szTmp + "/zarn-" + std::to_string(geteuid()) + "-" + szName + "O.lock";
    // Creates the very file that the lock for this name would use, then hands it to another user
    // id.
    const int lFd = open(szOther.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(lFd, 0);
    ASSERT_EQ(fchown(lFd, 65534, 65534), 0);
    close(lFd);
    EXPECT_TRUE(PLT_fn_bAcquireInstanceLock((szName + "O").c_str()));
    PLT_fn_vReleaseInstanceLock((szName + "O").c_str());
    // The result is ignored, as the release may already have removed the file.
    unlink(szOther.c_str());
    const std::string szOtherFolder = TST_fn_szFreshFolder("zarn_other_");
    const char *szDir = szOtherFolder.c_str();
    ASSERT_EQ(chown(szDir, 65534, 65534), 0);
    setenv("XDG_RUNTIME_DIR", szDir, 1);
    // Root could write into this folder whatever its owner, so a successful write alone would not
    // show that the folder was passed over; the next check looks for the file in the temporary
    // folder.
    ASSERT_TRUE(PLT_fn_bAcquireInstanceLock(szName.c_str()));
    EXPECT_EQ(stat(szPath.c_str(), &stInfo), 0) << "the other user's folder is not used";
    PLT_fn_vReleaseInstanceLock(szName.c_str());
    rmdir(szDir);
  }
  if (szOldRuntime != nullptr) setenv("XDG_RUNTIME_DIR", szOld.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
  if (szOldTmp != nullptr) setenv("TMPDIR", szOldTmpValue.c_str(), 1);
  else unsetenv("TMPDIR");
}

} // namespace
