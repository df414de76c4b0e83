// Threads and synchronisation objects on pthreads and the C++ library.
#include "platform/plat_thread.h"
#include "platform/plat_lasting.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using tdClock = std::chrono::steady_clock;

// Deadline of a wait; Infinite never expires.
struct stDeadline {
  bool bInfinite;
  tdClock::time_point xWhen;
};

stDeadline fn_stMakeDeadline(uint32_t ulTimeoutMs) {
  stDeadline stD{ulTimeoutMs == PLT_C_ulInfinite, tdClock::now()};
  if (!stD.bInfinite) stD.xWhen += std::chrono::milliseconds(ulTimeoutMs);
  return stD;
}

// Waits on the condition until bReady() holds or the deadline passes; true when ready.
template <typename tdPred>
bool fn_bWaitUntil(std::condition_variable &xCond, std::unique_lock<std::mutex> &xLock, const stDeadline &stD,
                   tdPred bReady) {
  if (stD.bInfinite) {
    xCond.wait(xLock, bReady);
    return true;
  }
  return xCond.wait_until(xLock, stD.xWhen, bReady);
}

// The kernel's id of the calling thread, asked once per thread: the timers and the sound lock ask for it
// several times a frame, and each ask would be a system call.
// A forked child's only thread is the one that forked: it forgets the parent's id.
thread_local uint64_t t_ullTid = 0;
const int g_iForgetTidInChild = pthread_atfork(nullptr, nullptr, [] { t_ullTid = 0; });

uint64_t fn_ullGetTid() {
  if (t_ullTid == 0) t_ullTid = static_cast<uint64_t>(syscall(SYS_gettid));
  return t_ullTid;
}

// Nice values for the hints. Raising priority usually needs privileges: best effort only.
int fn_lNiceFor(PLT_eThreadPriority ePriority) {
  switch (ePriority) {
  case PLT_ePriorityIdle: return 19;
  case PLT_ePriorityBelowNormal: return 5;
  case PLT_ePriorityNormal: return 0;
  case PLT_ePriorityAboveNormal: return -5;
  case PLT_ePriorityTimeCritical: return -10;
  }
  return 0;
}

void fn_vApplyPriority(uint64_t ullTid, PLT_eThreadPriority ePriority) {
  // On Linux the nice value is per thread when given a thread id.
  errno = 0;
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(ullTid), fn_lNiceFor(ePriority));
}

} // namespace

struct PLT_stThread {
  pthread_t xThread{};
  PLT_tdpfnThreadEntry p_fnEntry = nullptr;
  void *p_vArg = nullptr;
  PLT_eThreadPriority ePriority = PLT_ePriorityNormal;
  std::string szName;
  std::atomic<uint64_t> ullTid{0};

  std::mutex xLock;
  std::condition_variable xCond;
  bool bPauseRequested = false;
  bool bStopRequested = false;
  bool bPaused = false; // blocked in its pause point
  bool bEnded = false;
  bool bJoined = false;
  // Owner and thread each hold a reference; the last one frees the record.
  std::atomic<int> lRefs{2};
};

namespace {

thread_local PLT_stThread *g_p_stCurrentThread = nullptr;

void fn_vReleaseThreadRef(PLT_stThread *p_stThread) {
  if (p_stThread->lRefs.fetch_sub(1) == 1) delete p_stThread;
}

void *fn_p_vThreadMain(void *p_vArg) {
  PLT_stThread *p_stThread = static_cast<PLT_stThread *>(p_vArg);
  g_p_stCurrentThread = p_stThread;
  p_stThread->ullTid.store(fn_ullGetTid());
  if (!p_stThread->szName.empty()) {
    char szShort[16]; // the kernel keeps 15 characters
    std::snprintf(szShort, sizeof szShort, "%s", p_stThread->szName.c_str());
    pthread_setname_np(pthread_self(), szShort);
  }
  if (p_stThread->ePriority != PLT_ePriorityNormal) fn_vApplyPriority(p_stThread->ullTid.load(), p_stThread->ePriority);

  p_stThread->p_fnEntry(p_stThread->p_vArg);

  {
    std::lock_guard<std::mutex> xG(p_stThread->xLock);
    p_stThread->bEnded = true;
    p_stThread->bPaused = false;
  }
  p_stThread->xCond.notify_all();
  g_p_stCurrentThread = nullptr;
  fn_vReleaseThreadRef(p_stThread);
  return nullptr;
}

} // namespace

PLT_stThread *PLT_fn_p_stCreateThread(PLT_tdpfnThreadEntry p_fnEntry, void *p_vArg, size_t ulStackSize,
                                      PLT_eThreadPriority ePriority, const char *szName) {
  if (p_fnEntry == nullptr) return nullptr;
  PLT_stThread *p_stThread = new PLT_stThread;
  p_stThread->p_fnEntry = p_fnEntry;
  p_stThread->p_vArg = p_vArg;
  p_stThread->ePriority = ePriority;
  if (szName != nullptr) p_stThread->szName = szName;

  pthread_attr_t xAttr;
  if (pthread_attr_init(&xAttr) != 0) {
    delete p_stThread;
    return nullptr;
  }
  if (ulStackSize != 0) {
    // The size must be at least the minimum and a whole number of pages.
    size_t ulPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t ulSize = std::max<size_t>(ulStackSize, PTHREAD_STACK_MIN);
    ulSize = (ulSize + ulPage - 1) / ulPage * ulPage;
    if (pthread_attr_setstacksize(&xAttr, ulSize) != 0) {
      pthread_attr_destroy(&xAttr);
      delete p_stThread;
      return nullptr;
    }
  }
  int lErr = pthread_create(&p_stThread->xThread, &xAttr, fn_p_vThreadMain, p_stThread);
  pthread_attr_destroy(&xAttr);
  if (lErr != 0) {
    delete p_stThread;
    return nullptr;
  }
  return p_stThread;
}

bool PLT_fn_bJoinThread(PLT_stThread *p_stThread, uint32_t ulTimeoutMs) {
  if (p_stThread == nullptr || PLT_fn_bIsCurrentThread(p_stThread)) return false;
  std::unique_lock<std::mutex> xLock(p_stThread->xLock);
  if (p_stThread->bJoined) return true;
  if (!fn_bWaitUntil(p_stThread->xCond, xLock, fn_stMakeDeadline(ulTimeoutMs), [&] { return p_stThread->bEnded; }))
    return false;
  p_stThread->bJoined = true;
  xLock.unlock();
  pthread_join(p_stThread->xThread, nullptr);
  return true;
}

void PLT_fn_vDestroyThread(PLT_stThread *p_stThread) {
  if (p_stThread == nullptr) return;
  {
    std::lock_guard<std::mutex> xG(p_stThread->xLock);
    // A thread still running keeps its record alive; it frees it when it ends.
    if (!p_stThread->bJoined) {
      p_stThread->bJoined = true;
      pthread_detach(p_stThread->xThread);
    }
  }
  fn_vReleaseThreadRef(p_stThread);
}

bool PLT_fn_bIsCurrentThread(const PLT_stThread *p_stThread) {
  return p_stThread != nullptr && g_p_stCurrentThread == p_stThread;
}

uint64_t PLT_fn_ullCurrentThreadId() { return fn_ullGetTid(); }

void PLT_fn_vSetThreadPriority(PLT_stThread *p_stThread, PLT_eThreadPriority ePriority) {
  if (p_stThread == nullptr) return;
  p_stThread->ePriority = ePriority;
  uint64_t ullTid = p_stThread->ullTid.load();
  if (ullTid != 0) fn_vApplyPriority(ullTid, ePriority);
}

void PLT_fn_vRequestPause(PLT_stThread *p_stThread, bool bPause) {
  if (p_stThread == nullptr) return;
  {
    std::lock_guard<std::mutex> xG(p_stThread->xLock);
    p_stThread->bPauseRequested = bPause;
  }
  p_stThread->xCond.notify_all();
}

void PLT_fn_vRequestStop(PLT_stThread *p_stThread) {
  if (p_stThread == nullptr) return;
  {
    std::lock_guard<std::mutex> xG(p_stThread->xLock);
    p_stThread->bStopRequested = true;
  }
  p_stThread->xCond.notify_all();
}

bool PLT_fn_bStopRequested(const PLT_stThread *p_stThread) {
  if (p_stThread == nullptr) return false;
  PLT_stThread *p_stT = const_cast<PLT_stThread *>(p_stThread);
  std::lock_guard<std::mutex> xG(p_stT->xLock);
  return p_stT->bStopRequested;
}

bool PLT_fn_bIsPaused(const PLT_stThread *p_stThread) {
  if (p_stThread == nullptr) return false;
  PLT_stThread *p_stT = const_cast<PLT_stThread *>(p_stThread);
  std::lock_guard<std::mutex> xG(p_stT->xLock);
  return p_stT->bPaused;
}

bool PLT_fn_bPausePoint() {
  PLT_stThread *p_stThread = g_p_stCurrentThread;
  if (p_stThread == nullptr) return true; // threads we did not start are never paused
  std::unique_lock<std::mutex> xLock(p_stThread->xLock);
  if (p_stThread->bPauseRequested && !p_stThread->bStopRequested) {
    p_stThread->bPaused = true;
    p_stThread->xCond.notify_all();
    p_stThread->xCond.wait(xLock, [&] { return !p_stThread->bPauseRequested || p_stThread->bStopRequested; });
    p_stThread->bPaused = false;
    p_stThread->xCond.notify_all();
  }
  return !p_stThread->bStopRequested;
}

bool PLT_fn_bWaitThreadPaused(PLT_stThread *p_stThread, uint32_t ulTimeoutMs) {
  if (p_stThread == nullptr) return false;
  std::unique_lock<std::mutex> xLock(p_stThread->xLock);
  return fn_bWaitUntil(p_stThread->xCond, xLock, fn_stMakeDeadline(ulTimeoutMs),
                       [&] { return p_stThread->bPaused || p_stThread->bEnded; }) &&
         p_stThread->bPaused;
}

// ---------------------------------------------------------------------------
// Named objects: creating a name that exists gives the existing object, as the
// originals did. Each kind has its own table; a reference count frees it.

namespace {

template <typename tdObject> struct stNamedTable {
  std::mutex xLock;
  std::map<std::string, tdObject *> mapObjects;
};

} // namespace

struct PLT_stMutex {
  std::recursive_mutex xMutex;
  std::string szName;
  int lRefs = 1;
};

struct PLT_stSemaphore {
  std::mutex xLock;
  std::condition_variable xCond;
  long lCount = 0;
  long lMaximum = 1;
  std::string szName;
  int lRefs = 1;
};

// Every event shares one lock and one condition so a thread can wait on several.
struct PLT_stEvent {
  bool bManualReset = false;
  bool bSignalled = false;
  std::string szName;
  int lRefs = 1;
};

namespace {

stNamedTable<PLT_stMutex> g_stMutexTable;
stNamedTable<PLT_stSemaphore> g_stSemTable;
stNamedTable<PLT_stEvent> g_stEventTable;

// Never destroyed, like the output's records: threads may still wait while the process ends.
PLT_stLasting<std::mutex> g_stEventLockStore;
PLT_stLasting<std::condition_variable> g_stEventCondStore;
std::mutex &g_xEventLock = g_stEventLockStore.fn_xBuild();
std::condition_variable &g_xEventCond = g_stEventCondStore.fn_xBuild();

// Finds a named object (adding a reference) or makes and registers a new one.
template <typename tdObject, typename tdMake>
tdObject *fn_p_xOpenNamed(stNamedTable<tdObject> &stTable, const char *szName, tdMake fn_p_xMake) {
  if (szName == nullptr || szName[0] == '\0') return fn_p_xMake();
  std::lock_guard<std::mutex> xG(stTable.xLock);
  auto it = stTable.mapObjects.find(szName);
  if (it != stTable.mapObjects.end()) {
    ++it->second->lRefs;
    return it->second;
  }
  tdObject *p_xObj = fn_p_xMake();
  p_xObj->szName = szName;
  stTable.mapObjects[szName] = p_xObj;
  return p_xObj;
}

template <typename tdObject> void fn_vCloseNamed(stNamedTable<tdObject> &stTable, tdObject *p_xObj) {
  if (p_xObj == nullptr) return;
  {
    std::lock_guard<std::mutex> xG(stTable.xLock);
    if (--p_xObj->lRefs > 0) return;
    if (!p_xObj->szName.empty()) stTable.mapObjects.erase(p_xObj->szName);
  }
  delete p_xObj;
}

} // namespace

PLT_stMutex *PLT_fn_p_stCreateMutex(const char *szName) {
  return fn_p_xOpenNamed(g_stMutexTable, szName, [] { return new PLT_stMutex; });
}

void PLT_fn_vDestroyMutex(PLT_stMutex *p_stMutex) { fn_vCloseNamed(g_stMutexTable, p_stMutex); }

void PLT_fn_vLockMutex(PLT_stMutex *p_stMutex) {
  if (p_stMutex != nullptr) p_stMutex->xMutex.lock();
}

bool PLT_fn_bTryLockMutex(PLT_stMutex *p_stMutex, uint32_t ulTimeoutMs) {
  if (p_stMutex == nullptr) return false;
  if (ulTimeoutMs == PLT_C_ulInfinite) {
    p_stMutex->xMutex.lock();
    return true;
  }
  // Mend: the timed wait polls try_lock (pthread_mutex_trylock), with a short back-off,
  // instead of try_lock_for, whose pthread_mutex_clocklock the thread sanitizer of GCC 12
  // does not know: it reported every wait as a race.
  if (p_stMutex->xMutex.try_lock()) return true;
  const auto tpEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(ulTimeoutMs);
  for (int iTry = 0;; ++iTry) {
    if (iTry < 16) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::microseconds(iTry < 64 ? 50 : 500));
    if (p_stMutex->xMutex.try_lock()) return true;
    if (std::chrono::steady_clock::now() >= tpEnd) return false;
  }
}

void PLT_fn_vUnlockMutex(PLT_stMutex *p_stMutex) {
  if (p_stMutex != nullptr) p_stMutex->xMutex.unlock();
}

PLT_stSemaphore *PLT_fn_p_stCreateSemaphore(const char *szName, long lInitial, long lMaximum) {
  if (lMaximum <= 0 || lInitial < 0 || lInitial > lMaximum) return nullptr;
  return fn_p_xOpenNamed(g_stSemTable, szName, [&] {
    PLT_stSemaphore *p_stSem = new PLT_stSemaphore;
    p_stSem->lCount = lInitial;
    p_stSem->lMaximum = lMaximum;
    return p_stSem;
  });
}

void PLT_fn_vDestroySemaphore(PLT_stSemaphore *p_stSem) { fn_vCloseNamed(g_stSemTable, p_stSem); }

uint32_t PLT_fn_ulWaitSemaphore(PLT_stSemaphore *p_stSem, uint32_t ulTimeoutMs) {
  if (p_stSem == nullptr) return PLT_C_ulWaitFailed;
  std::unique_lock<std::mutex> xLock(p_stSem->xLock);
  if (!fn_bWaitUntil(p_stSem->xCond, xLock, fn_stMakeDeadline(ulTimeoutMs), [&] { return p_stSem->lCount > 0; }))
    return PLT_C_ulWaitTimeout;
  --p_stSem->lCount;
  return PLT_C_ulWaitObject0;
}

bool PLT_fn_bReleaseSemaphore(PLT_stSemaphore *p_stSem, long lCount) {
  if (p_stSem == nullptr || lCount <= 0) return false;
  {
    std::lock_guard<std::mutex> xG(p_stSem->xLock);
    // Past the maximum nothing is released, as with the originals.
    if (lCount > p_stSem->lMaximum - p_stSem->lCount) return false;
    p_stSem->lCount += lCount;
  }
  p_stSem->xCond.notify_all();
  return true;
}

PLT_stEvent *PLT_fn_p_stCreateEvent(const char *szName, bool bManualReset, bool bInitialState) {
  return fn_p_xOpenNamed(g_stEventTable, szName, [&] {
    PLT_stEvent *p_stEvent = new PLT_stEvent;
    p_stEvent->bManualReset = bManualReset;
    p_stEvent->bSignalled = bInitialState;
    return p_stEvent;
  });
}

void PLT_fn_vDestroyEvent(PLT_stEvent *p_stEvent) { fn_vCloseNamed(g_stEventTable, p_stEvent); }

void PLT_fn_vSetEvent(PLT_stEvent *p_stEvent) {
  if (p_stEvent == nullptr) return;
  {
    std::lock_guard<std::mutex> xG(g_xEventLock);
    p_stEvent->bSignalled = true;
  }
  g_xEventCond.notify_all();
}

void PLT_fn_vResetEvent(PLT_stEvent *p_stEvent) {
  if (p_stEvent == nullptr) return;
  std::lock_guard<std::mutex> xG(g_xEventLock);
  p_stEvent->bSignalled = false;
}

uint32_t PLT_fn_ulWaitEvent(PLT_stEvent *p_stEvent, uint32_t ulTimeoutMs) {
  return PLT_fn_ulWaitAnyEvent(&p_stEvent, 1, ulTimeoutMs);
}

uint32_t PLT_fn_ulWaitAnyEvent(PLT_stEvent *const *a_p_stEvents, size_t ulCount, uint32_t ulTimeoutMs) {
  if (a_p_stEvents == nullptr || ulCount == 0) return PLT_C_ulWaitFailed;
  for (size_t i = 0; i < ulCount; ++i)
    if (a_p_stEvents[i] == nullptr) return PLT_C_ulWaitFailed;
  size_t ulFound = ulCount;
  std::unique_lock<std::mutex> xLock(g_xEventLock);
  auto fn_bAnySignalled = [&] {
    for (size_t i = 0; i < ulCount; ++i)
      if (a_p_stEvents[i]->bSignalled) {
        ulFound = i;
        return true;
      }
    return false;
  };
  if (!fn_bWaitUntil(g_xEventCond, xLock, fn_stMakeDeadline(ulTimeoutMs), fn_bAnySignalled)) return PLT_C_ulWaitTimeout;
  // An auto-reset event releases one waiter and clears itself.
  if (!a_p_stEvents[ulFound]->bManualReset) a_p_stEvents[ulFound]->bSignalled = false;
  return PLT_C_ulWaitObject0 + static_cast<uint32_t>(ulFound);
}

// ---------------------------------------------------------------------------
// Single-instance lock: flock on a file in the runtime directory. The lock
// goes with the open file, so it also ends when the process dies.

namespace {

struct stInstanceLock {
  int lFd;
  pid_t xPid; // a forked child does not own its parent's locks
  std::string szPath;
};

std::mutex g_xInstanceLock;
std::map<std::string, stInstanceLock> g_mapInstanceLocks;

bool fn_bInstanceLockPath(const char *szName, std::string &szPath) {
  if (szName == nullptr || szName[0] == '\0') return false;
  // The user's runtime folder when it is really theirs; otherwise the temporary folder
  // ($TMPDIR, else /tmp) with the user id in the name, so one user's lock never stands in
  // another's way.
  const char *szDir = std::getenv("XDG_RUNTIME_DIR");
  struct stat stInfo;
  std::string szFile = "zarn-";
  if (szDir == nullptr || szDir[0] == '\0' || stat(szDir, &stInfo) != 0 || !S_ISDIR(stInfo.st_mode) ||
      stInfo.st_uid != geteuid()) {
    szDir = std::getenv("TMPDIR");
    if (szDir == nullptr || szDir[0] == '\0') szDir = "/tmp";
    szFile += std::to_string(static_cast<unsigned long>(geteuid())) + "-";
  }
  // Only plain characters go into the file name.
  for (const char *p = szName; *p != '\0' && szFile.size() < 200; ++p) {
    char c = *p;
    bool bPlain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    szFile += bPlain ? c : '_';
  }
  szFile += ".lock";
  szPath = std::string(szDir) + "/" + szFile;
  return true;
}

} // namespace

bool PLT_fn_bAcquireInstanceLock(const char *szName) {
  std::string szPath;
  if (!fn_bInstanceLockPath(szName, szPath)) return false;
  std::lock_guard<std::mutex> xG(g_xInstanceLock);
  auto it = g_mapInstanceLocks.find(szName);
  if (it != g_mapInstanceLocks.end()) {
    if (it->second.xPid == getpid()) return false; // held already: a second "instance" inside this process
    close(it->second.lFd);                         // inherited through fork; the parent keeps its own lock
    g_mapInstanceLocks.erase(it);
  }
  // The holder removes the file when it ends: a lock taken on a file that was removed
  // meanwhile is taken again on the new one.
  for (int iTry = 0; iTry < 8; ++iTry) {
    const int lFd = open(szPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat stFile;
    if (lFd < 0 || fstat(lFd, &stFile) != 0 || stFile.st_uid != geteuid()) {
      // Not a sign of another copy: run without the check rather than refuse to start.
      std::fprintf(stderr, "lock: %s cannot be used (%s); the single-copy check is off\n", szPath.c_str(),
                   lFd < 0 ? std::strerror(errno) : "owned by another user");
      if (lFd >= 0) close(lFd);
      return true;
    }
    if (flock(lFd, LOCK_EX | LOCK_NB) != 0) {
      close(lFd);
      return false;
    }
    struct stat stNow;
    if (stat(szPath.c_str(), &stNow) == 0 && stNow.st_ino == stFile.st_ino && stNow.st_dev == stFile.st_dev) {
      g_mapInstanceLocks[szName] = stInstanceLock{lFd, getpid(), szPath};
      return true;
    }
    close(lFd);
  }
  return false;
}

void PLT_fn_vReleaseInstanceLock(const char *szName) {
  if (szName == nullptr) return;
  std::lock_guard<std::mutex> xG(g_xInstanceLock);
  auto it = g_mapInstanceLocks.find(szName);
  if (it == g_mapInstanceLocks.end()) return;
  if (it->second.xPid == getpid()) {
    // Removed while still locked, so nothing is left behind by a clean run.
    unlink(it->second.szPath.c_str());
    flock(it->second.lFd, LOCK_UN);
  }
  close(it->second.lFd);
  g_mapInstanceLocks.erase(it);
}
