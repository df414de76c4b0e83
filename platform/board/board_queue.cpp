// Rasteriser threads. The drawing thread appends each command to the list of every
// band of rows it may touch. A worker takes a band that has work and nobody holding it,
// runs its new commands in submission order and lets it go: every pixel sees the same
// operations in the same order as with one thread, so the result is identical, pixel for
// pixel, whoever runs a band. A worker tries its own bands first (b % n == w) and then
// any other, so a worker held up by the system delays nobody else. Idle workers sleep on
// a futex; nobody spins.
#include "platform/board/board_internal.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brd {
namespace {

constexpr int C_iMaxThreads = 64;
constexpr int C_iBands = C_iQueueBands;
static_assert(stBlockList<stCommand, 10>::C_ulBlock * stBlockList<stCommand, 10>::C_ulMaxBlocks >= C_ulQueueCapacity,
              "a band's list holds the queue's capacity");
// Commands a band gathers before workers see them: four at a frame's start, so that the
// workers start at once, then half the band's published count, at most 64. Each
// publishing fences the records written past the caches and takes the published count's
// line from the workers that read it: at 16 a time that was a fifth of the drawing
// thread's time per small triangle.
constexpr uint32_t C_ulPublishFirst = 4, C_ulPublishMost = 64;
inline uint32_t fn_ulPublishBatch(uint32_t ulTold) {
  return std::min(C_ulPublishMost, std::max(C_ulPublishFirst, ulTold / 2));
}
// Commands published before the drawing thread wakes a worker when all sleep (a flush
// wakes them at once): a wake is a system call.
constexpr uint32_t C_ulWakeBatch = 512;
constexpr uint32_t C_ulPrefetch = 4; // commands whose records a worker fetches ahead
// An idle worker's naps: the first this long, each next one twice as long, this many
// before it sleeps until woken (about 2 ms of naps in all).
constexpr long C_lFirstNapNanoseconds = 16000;
constexpr int C_iNaps = 7;

// Waits while the word holds ulExpected, at most lNanoseconds when that is above 0.
void fn_vFutexWait(std::atomic<uint32_t> *p_ul, uint32_t ulExpected, long lNanoseconds = 0) {
  timespec ts{lNanoseconds / 1000000000, lNanoseconds % 1000000000};
  syscall(SYS_futex, reinterpret_cast<uint32_t *>(p_ul), FUTEX_WAIT_PRIVATE, ulExpected,
          lNanoseconds > 0 ? &ts : nullptr, nullptr, 0);
}
void fn_vFutexWake(std::atomic<uint32_t> *p_ul, int iCount) {
  syscall(SYS_futex, reinterpret_cast<uint32_t *>(p_ul), FUTEX_WAKE_PRIVATE, iCount, nullptr, nullptr, 0);
}

// A sleeper waits for the word to change after finding nothing to do; the other side
// makes work visible, then changes the word and wakes it only when someone sleeps (the
// fences make one of the two see the other). A napper sleeps the same way for a short
// while only and then looks again by itself: nobody has to wake it, so a waker never
// counts it (a wake is a system call, and on the drawing thread it holds up the queue),
// except where waking it early saves time (fn_vRaise with bNappers).
struct alignas(64) stSignal {
  std::atomic<uint32_t> ulWord{0};
  std::atomic<int> iSleepers{0};
  std::atomic<int> iNappers{0};
  int fn_iSleepers() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return iSleepers.load(std::memory_order_relaxed);
  }
  bool fn_bSleepers() { return fn_iSleepers() > 0; }
  void fn_vRaise(int iCount = 0x7FFFFFFF, bool bNappers = false) {
    if (!fn_bSleepers() && !(bNappers && iNappers.load(std::memory_order_relaxed) > 0)) return;
    ulWord.fetch_add(1);
    fn_vFutexWake(&ulWord, iCount);
  }
  // Sleeps unless fn_bReady (checked after announcing the sleep) says there is work;
  // with lNapNanoseconds, at most that long and without counting as a sleeper.
  template <typename F> void fn_vSleepUnless(F fn_bReady, long lNapNanoseconds = 0) {
    std::atomic<int> &iCount = lNapNanoseconds > 0 ? iNappers : iSleepers;
    const uint32_t ulSeen = ulWord.load();
    iCount.fetch_add(1);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!fn_bReady()) fn_vFutexWait(&ulWord, ulSeen, lNapNanoseconds);
    iCount.fetch_sub(1);
  }
};

// Counts carry the queue's generation in their high 32 bits: a band's list starts again
// from the top after every flush, and a count of an older generation counts as none.
inline uint64_t fn_ullCount(uint32_t ulGen, uint32_t ulCount) { return (uint64_t)ulGen << 32 | ulCount; }

struct alignas(64) stBand {
  typedef stBlockList<stCommand, 10> tdList;
  tdList l_stCmds; // written by the drawing thread only
  // The drawing thread's, beside the list's size: the count last published, and the
  // list's current block, which starts at command ulBase (the band's cursor says where
  // the next command goes in it).
  uint32_t ulTold = 0;
  uint32_t ulBase = 0;
  stCommand *p_Base = nullptr;
  // The list's size brought up to date with the commands stored since.
  uint32_t fn_ulSync(const stBandCursor &cu) {
    l_stCmds.ulSize = ulBase + (uint32_t)(cu.p_Next - p_Base);
    return l_stCmds.ulSize;
  }
  void fn_vClear(stBandCursor *p_cu) {
    l_stCmds.fn_vClear();
    ulTold = ulBase = 0;
    p_Base = nullptr;
    *p_cu = stBandCursor{};
  }
  alignas(64) std::atomic<uint64_t> ullPublished{0};
  // Written by the worker holding the band.
  alignas(64) std::atomic<uint64_t> ullDone{0};
  std::atomic<bool> bHeld{false};
  // A band with a backlog can be drawn by two workers side by side (see fn_bHelpBand):
  // the share's state (C_ulShare...) and the commands the holder hands over.
  std::atomic<uint32_t> ulShare{0};
  uint32_t ulShareFrom = 0, ulShareEnd = 0;

  // Commands published and not yet run, as a worker sees them now.
  uint32_t fn_ulWaiting() const {
    const uint64_t ullPub = ullPublished.load(std::memory_order_acquire);
    const uint64_t ullDn = ullDone.load(std::memory_order_acquire);
    const uint32_t ulDone = (ullDn >> 32) == (ullPub >> 32) ? (uint32_t)ullDn : 0;
    return (uint32_t)ullPub - ulDone;
  }
};

// A band's share: a helper asks; the holder, while it holds the band, names the commands
// it has left in its batch and takes the ask up, which gives them; the helper
// draws their lower half rows while the holder draws the upper half, and says when it
// is done; the holder goes on only then, so every row still sees the commands in order.
// Closed while the holder lets the band go.
constexpr uint32_t C_ulShareNone = 0, C_ulShareAsked = 1, C_ulShareGiven = 2, C_ulShareDone = 3, C_ulShareClosed = 4;
// Commands a held band must have waiting before an idle worker asks for a share.
std::atomic<uint32_t> g_ulShareBacklog{C_ulShareBacklog};
std::atomic<uint64_t> g_ullShares{0}; // shares with commands in them, for tests

// Waits until fn_bDone, which another thread makes true within a few commands.
template <typename F> void fn_vSpinUntil(F fn_bDone) {
  for (int i = 0; !fn_bDone(); ++i) {
    if (i < 256) {
#if defined(__SSE2__)
      _mm_pause();
#endif
    } else sched_yield();
  }
}

// Which of a band's rows a run draws.
enum eRows { eRowsAll, eRowsUpper, eRowsLower };

// Records written past the caches (stQueuedTriangle) reach memory before what follows.
inline void fn_vFenceRecords() {
#if defined(__SSE2__)
  _mm_sfence();
#else
  std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}

struct stPool;
inline stPool &fn_stPool();

struct alignas(64) stPool {
  // Read by the workers, written only while they are stopped.
  std::unique_ptr<stBand[]> a_stBands{new stBand[C_iBands]};
  int iThreads = 1;
  std::atomic<bool> bStop{false};
  // The drawing thread's own, on a line of their own: the workers never read them, so
  // its writes never take the line from under them.
  alignas(64) std::vector<std::thread> v_thWorkers;
  uint32_t ulGeneration = 0;
  bool bSubmitted = false; // a command since the last flush
  uint32_t ulUnwoken = 0;  // commands published since sleepers were last woken
  bool bFixed = false;
  stSignal sigWork; // raised by the drawing thread when work is published
  stSignal sigDone; // raised by a worker that has emptied a band

  ~stPool() { fn_vStopAll(); }

  // A forked child (a death test, say) has copies of the bands but not the workers: it
  // runs what they still held on its own thread, leaves the thread handles unjoined and
  // from then on draws alone.
  void fn_vForgetThreadsAfterFork() {
    if (v_thWorkers.empty()) return;
    fn_vFenceRecords();
    for (int b = 0; b < C_iBands; ++b) {
      stBand &B = a_stBands[(size_t)b];
      const uint32_t ulWaiting = B.fn_ulWaiting();
      const uint32_t ulSize = B.fn_ulSync(g_a_stBandCursors[b]);
      fn_vRunRange(b, B.ulTold - ulWaiting, ulSize, eRowsAll, false);
      B.bHeld.store(false); // by a worker the child does not have
      B.ulShare.store(C_ulShareNone);
    }
    static std::vector<std::thread> *s_p_vOrphans = nullptr; // never joined, never destroyed
    if (!s_p_vOrphans) s_p_vOrphans = new std::vector<std::thread>;
    for (auto &t : v_thWorkers) s_p_vOrphans->push_back(std::move(t));
    v_thWorkers.clear();
    iThreads = 1;
    g_iQueueThreads = 1;
    fn_vResetBands();
  }

  void fn_vResetBands() {
    ++ulGeneration;
    bSubmitted = false;
    ulUnwoken = 0;
    for (int b = 0; b < C_iBands; ++b) {
      stBand &B = a_stBands[(size_t)b];
      B.fn_vClear(&g_a_stBandCursors[b]);
      B.ullPublished.store(fn_ullCount(ulGeneration, 0), std::memory_order_release);
    }
  }

  // Runs the band's waiting commands if no other worker holds it; false if it had none
  // or was held.
  bool fn_bRunBand(int b) {
    stBand &B = a_stBands[(size_t)b];
    if (B.fn_ulWaiting() == 0 || B.bHeld.load(std::memory_order_relaxed) ||
        B.bHeld.exchange(true, std::memory_order_acquire))
      return false;
    bool bRan = false;
    for (;;) {
      // More work than this worker takes: one sleeper more, woken here rather than by
      // the drawing thread, whose time bounds the rate.
      if (sigWork.fn_bSleepers() && fn_bWorkFree()) sigWork.fn_vRaise(1);
      const uint64_t ullPub = B.ullPublished.load(std::memory_order_acquire);
      const uint64_t ullDn = B.ullDone.load(std::memory_order_relaxed);
      uint32_t ul = (ullDn >> 32) == (ullPub >> 32) ? (uint32_t)ullDn : 0;
      const uint32_t ulEnd = (uint32_t)ullPub;
      if (ul >= ulEnd) break;
      fn_vRunRange(b, ul, ulEnd, eRowsAll, true);
      B.ullDone.store(ullPub, std::memory_order_release);
      bRan = true;
    }
    // An ask that came after the last command is answered with nothing to draw.
    for (uint32_t ulState = C_ulShareNone; !B.ulShare.compare_exchange_weak(ulState, C_ulShareClosed);
         ulState = C_ulShareNone)
      if (ulState == C_ulShareAsked) fn_bShare(b, 0, 0);
    B.bHeld.store(false, std::memory_order_release);
    B.ulShare.store(C_ulShareNone, std::memory_order_release);
    // The drawing thread waits for the last band only.
    if (bRan && sigDone.fn_bSleepers() && fn_bAllDone()) sigDone.fn_vRaise();
    return bRan;
  }

  // The holder takes up an ask and hands over commands ul..ulEnd: it draws their upper
  // half rows and waits for the helper's lower half. False when the helper had already
  // withdrawn its ask.
  bool fn_bShare(int b, uint32_t ul, uint32_t ulEnd) {
    stBand &B = a_stBands[(size_t)b];
    // Only a helper that sees the share given reads these, and the last one has finished.
    B.ulShareFrom = ul;
    B.ulShareEnd = ulEnd;
    uint32_t ulState = C_ulShareAsked;
    if (!B.ulShare.compare_exchange_strong(ulState, C_ulShareGiven, std::memory_order_acq_rel)) return false;
    fn_vRunRange(b, ul, ulEnd, eRowsUpper, false);
    fn_vSpinUntil([&] { return B.ulShare.load(std::memory_order_acquire) == C_ulShareDone; });
    B.ulShare.store(C_ulShareNone, std::memory_order_release);
    return true;
  }

  // Runs the band's commands ul..ulEnd over the rows given. The holder of the whole band
  // (bHolder) hands what is left to a helper that asks, at any command.
  void fn_vRunRange(int b, uint32_t ul, uint32_t ulEnd, eRows eWhich, bool bHolder) {
    stBand &B = a_stBands[(size_t)b];
    const int32_t lRow0 = b * C_lBandRows + (eWhich == eRowsLower ? C_lBandRows / 2 : 0);
    const int32_t lRow1 = lRow0 + (eWhich == eRowsAll ? C_lBandRows : C_lBandRows / 2);
    // The records a few commands ahead are fetched while this one is drawn.
    for (uint32_t k = ul; k < std::min(ul + C_ulPrefetch, ulEnd); ++k) fn_vPrefetch(B.l_stCmds[k]);
    for (; ul < ulEnd; ++ul) {
      if (bHolder && B.ulShare.load(std::memory_order_relaxed) == C_ulShareAsked && fn_bShare(b, ul, ulEnd)) return;
      if (ul + C_ulPrefetch < ulEnd) fn_vPrefetch(B.l_stCmds[ul + C_ulPrefetch]);
      fn_vExecute(B.l_stCmds[ul], lRow0, lRow1);
    }
  }

  // Asks the holder of a band with a backlog for a share and draws the lower half rows
  // of the commands it hands over: a band's backlog, which one worker draws in order,
  // otherwise keeps the other workers idle where few bands have work (a frame's start
  // and end). False when there was nothing to share.
  bool fn_bHelpBand(int b) {
    stBand &B = a_stBands[(size_t)b];
    if (!B.bHeld.load(std::memory_order_relaxed) || B.fn_ulWaiting() < g_ulShareBacklog.load(std::memory_order_relaxed))
      return false;
    uint32_t ulState = C_ulShareNone;
    if (!B.ulShare.compare_exchange_strong(ulState, C_ulShareAsked, std::memory_order_relaxed)) return false;
    // The holder answers within a command; a band that nobody holds any more has nobody
    // to answer, and the ask is withdrawn unless somebody took it up meanwhile.
    bool bWithdrawn = false;
    fn_vSpinUntil([&] {
      ulState = B.ulShare.load(std::memory_order_acquire);
      bWithdrawn = ulState == C_ulShareAsked && !B.bHeld.load(std::memory_order_acquire) &&
                   B.ulShare.compare_exchange_strong(ulState, C_ulShareNone, std::memory_order_relaxed);
      return bWithdrawn || ulState == C_ulShareGiven;
    });
    if (bWithdrawn) return false;
    const uint32_t ulFrom = B.ulShareFrom, ulEnd = B.ulShareEnd;
    fn_vRunRange(b, ulFrom, ulEnd, eRowsLower, false);
    B.ulShare.store(C_ulShareDone, std::memory_order_release);
    if (ulFrom < ulEnd) g_ullShares.fetch_add(1, std::memory_order_relaxed);
    return ulFrom < ulEnd;
  }

  // A band with work that nobody holds.
  bool fn_bWorkFree() const {
    for (int b = 0; b < C_iBands; ++b) {
      const stBand &B = a_stBands[(size_t)b];
      if (B.fn_ulWaiting() != 0 && !B.bHeld.load(std::memory_order_relaxed)) return true;
    }
    return false;
  }

  void fn_vWorker(int iWorker, int iWorkers) {
    // Its own bands first, then the others from the next one on.
    std::vector<int> v_iOrder;
    for (int b = iWorker; b < C_iBands; b += iWorkers) v_iOrder.push_back(b);
    for (int k = 1; k < C_iBands; ++k) {
      const int b = (iWorker + k) % C_iBands;
      if (b % iWorkers != iWorker) v_iOrder.push_back(b);
    }
    // Without work it naps, longer each time it finds none, and sleeps only once the
    // naps have found nothing for a while: within a frame the drawing thread never has
    // to wake it.
    int iNaps = 0;
    for (;;) {
      bool bRan = false;
      for (int b : v_iOrder) bRan |= fn_bRunBand(b);
      for (int k = 0; k < C_iBands && !bRan; ++k) bRan = fn_bHelpBand(v_iOrder[(size_t)k]);
      if (bRan) {
        iNaps = 0;
        continue;
      }
      if (bStop.load(std::memory_order_acquire)) return;
      const auto fn_bReady = [&] { return fn_bWorkFree() || bStop.load(); };
      if (iNaps < C_iNaps) sigWork.fn_vSleepUnless(fn_bReady, C_lFirstNapNanoseconds << iNaps++);
      else sigWork.fn_vSleepUnless(fn_bReady);
    }
  }

  void fn_vStopAll() {
    bStop.store(true);
    sigWork.fn_vRaise(0x7FFFFFFF, true);
    for (auto &t : v_thWorkers) t.join();
    v_thWorkers.clear();
    bStop.store(false);
  }

  void fn_vPublish(int b) {
    stBand &B = a_stBands[(size_t)b];
    const uint32_t ulSize = B.fn_ulSync(g_a_stBandCursors[b]);
    fn_vFenceRecords();
    ulUnwoken += ulSize - B.ulTold;
    B.ulTold = ulSize;
    B.ullPublished.store(fn_ullCount(ulGeneration, B.ulTold), std::memory_order_release);
    // A worker that is awake finds the new work by itself and wakes others while there
    // is more than it takes; only when all sleep does this thread wake one, once enough
    // has gathered (a wake is a system call).
    if (ulUnwoken >= C_ulWakeBatch) {
      ulUnwoken = 0;
      if (sigWork.fn_iSleepers() >= iThreads) sigWork.fn_vRaise(1);
    }
  }

  // The band's cursor has reached its mark: publishes what has gathered, moves to the
  // next block when this one is full and sets the next mark.
  void fn_vAdvance(int b) {
    stBand &B = a_stBands[(size_t)b];
    stBandCursor &cu = g_a_stBandCursors[b];
    bSubmitted = true; // the first command of each band after a flush comes here
    const uint32_t ulCount = B.fn_ulSync(cu);
    if (ulCount - B.ulTold >= fn_ulPublishBatch(B.ulTold)) fn_vPublish(b);
    if (B.p_Base == nullptr || ulCount == B.ulBase + stBand::tdList::C_ulBlock) {
      uint32_t ulIndex;
      B.p_Base = cu.p_Next = &B.l_stCmds.fn_rAppend(&ulIndex); // makes the block if need be
      B.ulBase = ulCount;
      B.l_stCmds.ulSize = ulCount;
    }
    const uint32_t ulMark = std::min(B.ulTold + fn_ulPublishBatch(B.ulTold), B.ulBase + stBand::tdList::C_ulBlock);
    cu.p_Mark = B.p_Base + (ulMark - B.ulBase);
  }

  bool fn_bAllDone() const {
    for (int b = 0; b < C_iBands; ++b)
      if (a_stBands[(size_t)b].fn_ulWaiting() != 0) return false;
    return true;
  }

  void fn_vFlush() {
    if (v_thWorkers.empty() || !bSubmitted) return;
    for (int b = 0; b < C_iBands; ++b)
      if (a_stBands[(size_t)b].fn_ulSync(g_a_stBandCursors[b]) != a_stBands[(size_t)b].ulTold) fn_vPublish(b);
    sigWork.fn_vRaise(0x7FFFFFFF, true);
    // The drawing thread runs bands nobody holds, the last first (the workers start from
    // the top), and sleeps only while none is free.
    while (!fn_bAllDone()) {
      bool bRan = false;
      for (int b = C_iBands; b-- > 0;) bRan |= fn_bRunBand(b);
      for (int b = C_iBands; b-- > 0 && !bRan;) bRan = fn_bHelpBand(b);
      if (!bRan) sigDone.fn_vSleepUnless([&] { return fn_bAllDone() || fn_bWorkFree(); });
    }
    fn_vResetBands(); // every band has caught up
  }

  void fn_vSetThreads(int iCount) {
    fn_vFlush();
    fn_vStopAll();
    iThreads = std::clamp(iCount, 1, C_iMaxThreads);
    g_iQueueThreads = iThreads;
    static const bool s_bAtFork =
        pthread_atfork(nullptr, nullptr, [] { fn_stPool().fn_vForgetThreadsAfterFork(); }) == 0;
    (void)s_bAtFork;
    if (iThreads > 1)
      for (int i = 0; i < iThreads; ++i) v_thWorkers.emplace_back([this, i, n = iThreads] { fn_vWorker(i, n); });
  }
};

// Cores this process may run on, less those busy with other work now (the running
// count of /proc/loadavg, which includes the calling thread).
int fn_iFreeCores() {
  cpu_set_t set;
  int iCores = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) iCores = CPU_COUNT(&set);
  if (iCores <= 0) iCores = (int)std::max(1u, std::thread::hardware_concurrency());
  int iRunning = 1;
  if (FILE *f = std::fopen("/proc/loadavg", "r")) {
    double d1, d5, d15;
    int iRun = 0, iTotal = 0;
    if (std::fscanf(f, "%lf %lf %lf %d/%d", &d1, &d5, &d15, &iRun, &iTotal) == 5 && iRun >= 1) iRunning = iRun;
    std::fclose(f);
  }
  return std::max(1, iCores - (iRunning - 1));
}

// One core is left to the drawing thread, which queues the work.
int fn_iThreadsForFreeCores() {
  const int iFree = fn_iFreeCores();
  return iFree <= 2 ? 1 : std::min(iFree - 1, 16);
}

stPool *g_p_stPool = nullptr; // once started

stPool &fn_stStartPool() {
  static stPool s_stPool;
  if (!g_p_stPool) {
    g_p_stPool = &s_stPool;
    int iThreads = 0;
    if (const char *sz = std::getenv("ZARN_BOARD_THREADS")) {
      const long l = std::strtol(sz, nullptr, 10);
      if (l >= 1) iThreads = (int)std::min<long>(l, C_iMaxThreads);
    }
    s_stPool.bFixed = iThreads > 0;
    s_stPool.fn_vSetThreads(iThreads > 0 ? iThreads : fn_iThreadsForFreeCores());
  }
  return s_stPool;
}

inline stPool &fn_stPool() { return __builtin_expect(g_p_stPool != nullptr, 1) ? *g_p_stPool : fn_stStartPool(); }

} // namespace

void fn_vQueueSetThreads(int iThreads) { fn_stPool().fn_vSetThreads(iThreads); }

int g_iQueueThreads = 0;

int fn_iQueueStart() { return fn_stPool().iThreads; }

void fn_vQueueFixThreads(bool bFixed) { fn_stPool().bFixed = bFixed; }

void fn_vQueueFollowFreeCores(bool bNow) {
  stPool &P = fn_stPool();
  if (P.bFixed) return;
  const int iWanted = fn_iThreadsForFreeCores();
  // The running count moves from one moment to the next: between frames only a clear
  // change restarts the threads.
  if (iWanted == P.iThreads) return;
  if (bNow || iWanted >= P.iThreads + 2 || iWanted <= P.iThreads - 2 || iWanted == 1 || P.iThreads == 1)
    P.fn_vSetThreads(iWanted);
}

alignas(64) stBandCursor g_a_stBandCursors[C_iQueueBands];

void fn_vQueueAdvance(int b) { fn_stPool().fn_vAdvance(b); }

void fn_vQueueSubmit(stCommand cmd, int32_t lBand0, int32_t lBand1) {
  stPool &P = fn_stPool();
  if (P.v_thWorkers.empty()) {
    fn_vExecute(cmd, 0, C_lH);
    return;
  }
  if (lBand0 > lBand1) return; // no rows
  fn_vQueueSubmitToWorkers(cmd, lBand0, lBand1);
}

void fn_vQueueFlush() { fn_stPool().fn_vFlush(); }

void fn_vQueueSetShareBacklog(uint32_t ulCommands) { g_ulShareBacklog.store(std::max(1u, ulCommands)); }
uint64_t fn_ullQueueShares() { return g_ullShares.load(); }

} // namespace brd
