// The board's calls: device and window, render state, textures, linear frame buffer,
// buffer swap and presentation, and the test access.
#include "platform/board/board_internal.h"
#include "platform/plat_window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brd {
namespace {

struct stLock {
  bool bHeld = false;
  bool bWrite = false;
  GrBuffer_t eBuffer = 0;
  GrLfbWriteMode_t eMode = GR_LFBWRITEMODE_565;
  GrOriginLocation_t eOrigin = GR_ORIGIN_UPPER_LEFT;
  std::vector<uint8_t> v_ucStaging;
  // A read-only lock of a few pixels (BRD_fn_vNextLockReads) copies only those into a
  // staging buffer of zeros, and clears them again at the unlock: the staging holds
  // nothing but zeros between such locks (bZeros).
  bool bZeros = false;
  bool bFew = false;                          // the lock held copies a few pixels
  int32_t lX0 = 0, lY0 = 0, lX1 = 0, lY1 = 0; // those pixels, in the lock's rows
};

// The rectangle the next lock's caller reads (BRD_fn_vNextLockReads), past-last bounds.
struct stLockReads {
  bool bSet = false;
  int32_t lX0 = 0, lY0 = 0, lX1 = 0, lY1 = 0;
};

// Texture memory from calloc: large blocks come as untouched zero pages, so start-up
// does not fault in memory that no texture uses yet.
struct stArena {
  struct stFree {
    void operator()(void *p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, stFree> p_uc;
  size_t ulBytes = 0;
  uint8_t *data() const { return p_uc.get(); }
  size_t size() const { return ulBytes; }
  void fn_vZeroed(size_t ulSize) {
    p_uc.reset(static_cast<uint8_t *>(std::calloc(ulSize ? ulSize : 1, 1)));
    if (!p_uc) throw std::bad_alloc();
    ulBytes = ulSize;
  }
};

// A pixel buffer from zeroed pages: pages never drawn are never touched, which keeps
// the start-up from faulting in buffers the size of the largest screen.
struct stBuffer {
  std::unique_ptr<uint16_t, stArena::stFree> p_uw;
  size_t ulCount = 0;
  uint16_t *data() const { return p_uw.get(); }
  size_t size() const { return ulCount; }
  uint16_t *begin() const { return p_uw.get(); }
  uint16_t *end() const { return p_uw.get() + ulCount; }
  void fn_vZeroed(size_t ulPixels) {
    p_uw.reset(static_cast<uint16_t *>(std::calloc(ulPixels, sizeof(uint16_t))));
    if (!p_uw) throw std::bad_alloc();
    ulCount = ulPixels;
  }
};

struct stBoard {
  // Settings and test switches.
  uint32_t ulTexMemSize = 2u << 20;
  bool bAbsent = false, bOpenFails = false, bLockFails = false;
  // Device. The buffers have room for the largest screen; the open window uses
  // lWidth x lHeight of them, rows C_lW pixels apart.
  bool bInit = false, bOpen = false;
  int32_t lWidth = BRD_C_lWidth, lHeight = BRD_C_lHeight;
  // Counts the changes to the buffers, so compact copies for the tests are made again.
  uint64_t ullMutations = 0;
  std::vector<uint16_t> a_v_uwCompact[3];
  uint64_t a_ullCompactAt[3] = {~0ull, ~0ull, ~0ull};
  std::atomic<bool> bActive{true};
  std::atomic<float> fGamma{1.0f};
  stArena v_ucArena;
  stBuffer a_v_uwColour[2];
  stBuffer v_uwDepth;
  int iFront = 0; // index of the front buffer; the other is drawn into
  // Render state and its compiled copy in the store.
  stState st;
  // The palette of the texture unit, and its record in the store once a state used it
  // (null until then, and after every change).
  std::array<uint32_t, 256> a_ulPalette{};
  const stPalette *p_stPalette = nullptr;
  // The fog table, and the record of the table the last state that fogs by the table
  // used (null until then and after every drain); a state whose table differs makes a
  // new one.
  std::array<uint8_t, 64> a_ucFog{};
  const stFogSteps *p_stFog = nullptr;
  bool bDirty = true;
  uint32_t ulCurState = 0;
  uint16_t uwLfbConstDepth = 0;
  stStore store;
  stLock a_stLocks[6];
  stLockReads stNextReads;
  // Presentation.
  uint64_t ullFrames = 0;
  uint64_t ullVsyncTicks = 0;
  std::chrono::steady_clock::time_point tpEpoch = std::chrono::steady_clock::now();
  std::string szFrameDir;
  uint64_t ullFrameEvery = 1;
  // Frames written to szFrameDir's numbering, kept across reopenings of the board.
  std::string szNumberedDir;
  uint64_t ullDumpFrames = 0;
  // Trace: the newest calls, in two rings. One thread owns the main ring and writes it
  // with plain stores: the draw path has no lock and no read-modify-write, which would
  // wait for every store still queued on the core. The thread that traces first owns it,
  // and a thread that swaps the buffers takes it over: the drawing thread, which makes
  // nearly every call, even when another thread opened the board. Calls from other
  // threads go to a second ring under a lock, each marked with the number of main-ring
  // calls made before it; a copy merges the two in call order. Fields are relaxed
  // atomics, so a reader on another thread sees each one whole.
  struct stTraceSlot {
    std::atomic<uint64_t> ullAfter{0}; // second ring: main-ring calls before this one
    std::atomic<const char *> szCall{""};
    std::atomic<int64_t> a_llArgs[4] = {};
  };
  std::unique_ptr<stTraceSlot[]> a_stTrace{new stTraceSlot[BRD_C_ulTraceSize]};
  std::unique_ptr<stTraceSlot[]> a_stTraceOther{new stTraceSlot[BRD_C_ulTraceSize]};
  std::atomic<uint64_t> ullTraceSeq{0};      // main-ring calls; written by its owner only
  std::atomic<uint64_t> ullTraceOtherSeq{0}; // second-ring calls; written under the lock
  std::atomic<uint64_t> ullTraceOwner{0};    // the main ring's owner (fn_ullTraceThread), 0 none yet
  std::mutex mxTraceOther;

  stBoard() {
    for (auto &v : a_v_uwColour) v.fn_vZeroed((size_t)C_lW * C_lH);
    v_uwDepth.fn_vZeroed((size_t)C_lW * C_lH);
    std::fill(v_uwDepth.begin(), v_uwDepth.end(), 0xFFFF);
    fn_vTarget();
  }
  void fn_vTarget() {
    store.target.p_uwColour = a_v_uwColour[1 - iFront].data();
    store.target.p_uwDepth = v_uwDepth.data();
  }
};

// The board, made at first use; after that one load, which every call inlines.
std::atomic<stBoard *> g_p_stBoard{nullptr};
__attribute__((noinline)) stBoard &fn_stMakeBoard() {
  static stBoard s_stBoard;
  g_p_stBoard.store(&s_stBoard, std::memory_order_release);
  return s_stBoard;
}
inline stBoard &fn_stB() {
  stBoard *p = g_p_stBoard.load(std::memory_order_acquire);
  return __builtin_expect(p != nullptr, 1) ? *p : fn_stMakeBoard();
}

// This thread's number in the trace, from 1 (0 until its first call).
thread_local uint64_t tl_ullTraceThread = 0;
std::atomic<uint64_t> g_ullTraceThreads{0};
inline uint64_t fn_ullTraceThread() {
  if (__builtin_expect(tl_ullTraceThread == 0, 0)) tl_ullTraceThread = g_ullTraceThreads.fetch_add(1) + 1;
  return tl_ullTraceThread;
}

void fn_vTraceSlow(const char *szCall, int64_t a, int64_t b, int64_t c, int64_t d);

inline void fn_vTraceSlot(stBoard::stTraceSlot &e, const char *szCall, int64_t a, int64_t b, int64_t c, int64_t d) {
  e.szCall.store(szCall, std::memory_order_relaxed);
  e.a_llArgs[0].store(a, std::memory_order_relaxed);
  e.a_llArgs[1].store(b, std::memory_order_relaxed);
  e.a_llArgs[2].store(c, std::memory_order_relaxed);
  e.a_llArgs[3].store(d, std::memory_order_relaxed);
}

inline void fn_vTrace(const char *szCall, int64_t a = 0, int64_t b = 0, int64_t c = 0, int64_t d = 0) {
  stBoard &B = fn_stB();
  if (__builtin_expect(B.ullTraceOwner.load(std::memory_order_relaxed) != fn_ullTraceThread(), 0))
    return fn_vTraceSlow(szCall, a, b, c, d);
  const uint64_t ullSeq = B.ullTraceSeq.load(std::memory_order_relaxed);
  fn_vTraceSlot(B.a_stTrace[ullSeq % BRD_C_ulTraceSize], szCall, a, b, c, d);
  B.ullTraceSeq.store(ullSeq + 1, std::memory_order_release);
}

void fn_vTraceSlow(const char *szCall, int64_t a, int64_t b, int64_t c, int64_t d) {
  stBoard &B = fn_stB();
  uint64_t ullFree = 0;
  if (B.ullTraceOwner.compare_exchange_strong(ullFree, fn_ullTraceThread())) return fn_vTrace(szCall, a, b, c, d);
  std::lock_guard<std::mutex> lk(B.mxTraceOther);
  const uint64_t ullSeq = B.ullTraceOtherSeq.load(std::memory_order_relaxed);
  stBoard::stTraceSlot &e = B.a_stTraceOther[ullSeq % BRD_C_ulTraceSize];
  fn_vTraceSlot(e, szCall, a, b, c, d);
  e.ullAfter.store(B.ullTraceSeq.load(std::memory_order_acquire), std::memory_order_relaxed);
  B.ullTraceOtherSeq.store(ullSeq + 1, std::memory_order_release);
}

// The newest calls of both rings merged, oldest first (at most BRD_C_ulTraceSize).
std::vector<BRD_stTraceEntry> fn_v_stTraceNewest(size_t ulMax) {
  stBoard &B = fn_stB();
  const uint64_t ullMain = B.ullTraceSeq.load(std::memory_order_acquire);
  const uint64_t ullOther = B.ullTraceOtherSeq.load(std::memory_order_acquire);
  const uint64_t ullMainHave = std::min<uint64_t>(ullMain, BRD_C_ulTraceSize);
  const uint64_t ullOtherHave = std::min<uint64_t>(ullOther, BRD_C_ulTraceSize);
  const size_t ulN = (size_t)std::min<uint64_t>({ulMax, BRD_C_ulTraceSize, ullMainHave + ullOtherHave});
  auto fn_stCopy = [](const stBoard::stTraceSlot &e) {
    BRD_stTraceEntry st;
    st.szCall = e.szCall.load(std::memory_order_relaxed);
    for (int i = 0; i < 4; ++i) st.a_llArgs[i] = e.a_llArgs[i].load(std::memory_order_relaxed);
    return st;
  };
  // From the newest back: a second-ring call made after main-ring call s comes after it.
  std::vector<BRD_stTraceEntry> v_st(ulN);
  uint64_t m = ullMain, o = ullOther;
  for (size_t i = ulN; i-- > 0;) {
    const bool bMainLeft = m > ullMain - ullMainHave, bOtherLeft = o > ullOther - ullOtherHave;
    const stBoard::stTraceSlot *p_e;
    if (bOtherLeft && (!bMainLeft || B.a_stTraceOther[(o - 1) % BRD_C_ulTraceSize].ullAfter.load() >= m))
      p_e = &B.a_stTraceOther[--o % BRD_C_ulTraceSize];
    else p_e = &B.a_stTrace[--m % BRD_C_ulTraceSize];
    v_st[i] = fn_stCopy(*p_e);
    v_st[i].ullSeq = m + o; // calls made before this one
  }
  return v_st;
}

int64_t fn_llF(float f) { // a float argument in the trace, as its bits
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

inline int64_t fn_llTraceXY(float x, float y) { return (int64_t)(((uint64_t)fn_llF(x) << 32) | (uint64_t)fn_llF(y)); }

} // namespace
} // namespace brd

int64_t BRD_fn_llTraceXY(float x, float y) { return brd::fn_llTraceXY(x, y); }

namespace brd {
namespace {

// The rows a triangle may cover, clipped: those whose centre lies within its corners'
// y range, widened by more than the 1/32 pixel that snapping may move a corner. False
// when no row is left or a y is not a number: the set-up would draw nothing either.
// The range is clamped to +-4096 rows, far outside any clip window, where the doubles
// below are exact and the conversions need no rounding call.
bool fn_bTriangleRows(const stState &st, const GrVertex *a, const GrVertex *b, const GrVertex *c, int32_t *p_lMin,
                      int32_t *p_lMax) {
  const float y0 = a->y, y1 = b->y, y2 = c->y;
  if (y0 != y0 || y1 != y1 || y2 != y2) return false;
  const double dMin = std::clamp((double)std::min(std::min(y0, y1), y2), -4096.0, 4096.0) - (0.5 + 1.0 / 16);
  const double dMax = std::clamp((double)std::max(std::max(y0, y1), y2), -4096.0, 4096.0) - (0.5 - 1.0 / 16);
  // For d above -8192, floor(d) is (int)(d + 8192) - 8192 and ceil(d) is -floor(-d).
  *p_lMin = std::max(st.lClipMinY, 8192 - (int32_t)(8192.0 - dMin));
  *p_lMax = std::min(st.lClipMaxY, (int32_t)(dMax + 8192.0) - 8192 + 1);
  return *p_lMin < *p_lMax;
}

static_assert(offsetof(GrVertex, z) == 8 && offsetof(GrVertex, ooz) == 24 && offsetof(GrVertex, oow) == 32 &&
                  offsetof(GrVertex, tmuvtx[0].oow) == 44 && sizeof(stQueuedTriangle) == 128,
              "a queued record holds the set-up's inputs, three 16-byte groups a corner");
// The floats of a record (see stQueuedTriangle) that hold the state index and the third
// corner's last group (oow, s/w, t/w, the texture unit's oow: the third lanes of slots 3,
// 4, 6 and 7).
constexpr int C_lStateFloat = 2;
// Read only where the vector instructions are not at hand.
[[maybe_unused]] constexpr int C_a_lThirdLast[4] = {14, 18, 26, 30};

// The record of a queued triangle (see stQueuedTriangle), written past the caches (the
// queue fences the stores before it publishes them).
void fn_vWriteQueued(stQueuedTriangle *p_q, const GrVertex *a, const GrVertex *b, const GrVertex *c, uint32_t ulState) {
#if defined(__SSE2__)
  const __m128i *p_a = reinterpret_cast<const __m128i *>(a), *p_b = reinterpret_cast<const __m128i *>(b),
                *p_c = reinterpret_cast<const __m128i *>(c);
  const __m128i xKeep = _mm_set_epi32(-1, 0, -1, -1), xLane2 = _mm_set_epi32(0, -1, 0, 0);
  const __m128i xLast = _mm_loadu_si128(p_c + 2); // the third corner's oow sow tow toow
  // x with its third lane replaced by lane k of the third corner's last group.
  const auto fn_xPut = [&](__m128i x, __m128i xLane) {
    return _mm_or_si128(_mm_and_si128(x, xKeep), _mm_and_si128(xLane, xLane2));
  };
  __m128i *p_x = reinterpret_cast<__m128i *>(p_q);
  _mm_stream_si128(p_x + 0, fn_xPut(_mm_loadu_si128(p_a), _mm_set1_epi32((int)ulState)));
  _mm_stream_si128(p_x + 1, _mm_loadu_si128(p_a + 1));
  _mm_stream_si128(p_x + 2, _mm_loadu_si128(p_a + 2));
  _mm_stream_si128(p_x + 3, fn_xPut(_mm_loadu_si128(p_b), _mm_shuffle_epi32(xLast, 0x00)));
  _mm_stream_si128(p_x + 4, fn_xPut(_mm_loadu_si128(p_b + 1), _mm_shuffle_epi32(xLast, 0x55)));
  _mm_stream_si128(p_x + 5, _mm_loadu_si128(p_b + 2));
  _mm_stream_si128(p_x + 6, fn_xPut(_mm_loadu_si128(p_c), _mm_shuffle_epi32(xLast, 0xAA)));
  _mm_stream_si128(p_x + 7, fn_xPut(_mm_loadu_si128(p_c + 1), _mm_shuffle_epi32(xLast, 0xFF)));
#else
  float *p_f = p_q->a_fSlot;
  std::memcpy(p_f, a, 48);
  std::memcpy(p_f + 12, b, 48);
  std::memcpy(p_f + 24, c, 32);
  std::memcpy(p_f + C_lStateFloat, &ulState, 4);
  p_f[6] = 0;
  float a_fLast[4];
  std::memcpy(a_fLast, &c->oow, 16);
  for (int i = 0; i < 4; ++i) p_f[C_a_lThirdLast[i]] = a_fLast[i];
#endif
}

// The corners of a queued triangle as far as the set-up reads them (x to the texture
// unit's oow; z, ooz and the second texture unit hold whatever the record or nothing
// put there) and its state index.
uint32_t fn_ulReadQueued(const stQueuedTriangle &q, GrVertex *a_v) {
  const float *p_f = q.a_fSlot;
  static_assert(offsetof(GrVertex, g) == 16 && sizeof(GrVertex) >= 48, "a corner's three groups lie at 0, 16, 32");
#if defined(__SSE2__)
  // Corners 0 and 1 as the record holds them, group by group; the third corner's first
  // two groups, then its last group from the third lanes of slots 3, 4, 6 and 7.
  auto fn_xSlot = [&](int i) { return _mm_load_ps(p_f + 4 * i); };
  auto fn_vPut = [](GrVertex *p_v, int iGroup, __m128 x) {
    _mm_storeu_ps(reinterpret_cast<float *>(reinterpret_cast<char *>(p_v) + 16 * iGroup), x);
  };
  for (int i = 0; i < 6; ++i) fn_vPut(&a_v[i / 3], i % 3, fn_xSlot(i));
  const __m128 x3 = fn_xSlot(3), x4 = fn_xSlot(4), x6 = fn_xSlot(6), x7 = fn_xSlot(7);
  fn_vPut(&a_v[2], 0, x6);
  fn_vPut(&a_v[2], 1, x7);
  fn_vPut(&a_v[2], 2, _mm_movelh_ps(_mm_unpackhi_ps(x3, x4), _mm_unpackhi_ps(x6, x7)));
#else
  for (int k = 0; k < 3; ++k) std::memcpy(&a_v[k], p_f + 12 * k, k < 2 ? 48 : 32);
  float a_fLast[4];
  for (int i = 0; i < 4; ++i) a_fLast[i] = p_f[C_a_lThirdLast[i]];
  std::memcpy(&a_v[2].oow, a_fLast, 16);
#endif
  uint32_t ulState;
  std::memcpy(&ulState, p_f + C_lStateFloat, 4);
  return ulState;
}

// Sets a triangle up and draws its rows in the bands given (see fn_vRunTriangle).
void fn_vSetUpAndRun(uint32_t ulState, const GrVertex *a, const GrVertex *b, const GrVertex *c, int32_t lRow0,
                     int32_t lRow1) {
  const stStore &S = fn_stB().store;
  const stCompiled &cs = S.l_stStates[ulState];
  stTriangle t;
  if (!fn_bSetupTriangle(cs, a, b, c, &t)) return;
  t.ulState = ulState;
  fn_vRunTriangle(cs, t, S.target, lRow0, lRow1);
}

// A queued triangle in the rows given. A triangle reaches every band it was queued to,
// but a half band (a shared band's upper or lower rows) may lie outside its rows: there
// a triangle whose corners all lie a row or more above or below them (it covers rows
// whose centre lies within its corners' y range, give or take the 1/16 pixel of the
// corners' snapping) is not set up.
void fn_vRunQueued(const stQueuedTriangle &q, int32_t lRow0, int32_t lRow1) {
  GrVertex a_v[3];
  const uint32_t ulState = fn_ulReadQueued(q, a_v);
  if (lRow1 - lRow0 < C_lBandRows) {
    const float fAbove = (float)(lRow0 - 1), fBelow = (float)(lRow1 + 1);
    if ((a_v[0].y < fAbove && a_v[1].y < fAbove && a_v[2].y < fAbove) ||
        (a_v[0].y > fBelow && a_v[1].y > fBelow && a_v[2].y > fBelow))
      return;
  }
  fn_vSetUpAndRun(ulState, &a_v[0], &a_v[1], &a_v[2], lRow0, lRow1);
}

// Waits for queued work and empties the store.
void fn_vDrain() {
  stBoard &B = fn_stB();
  fn_vQueueFlush();
  B.store.l_stStates.fn_vClear();
  B.store.l_stPalettes.fn_vClear();
  B.p_stPalette = nullptr;
  B.store.l_stFogs.fn_vClear();
  B.p_stFog = nullptr;
  B.store.l_stTriangles.fn_vClear();
  B.store.l_stLines.fn_vClear();
  B.store.l_stClears.fn_vClear();
  B.bDirty = true;
}

void fn_vDirty() { fn_stB().bDirty = true; }

// Room for one more record in the list and one more command in the queue, whose band
// lists hold no more than the store's records since the last drain.
template <typename T> bool fn_bStoreRoom(const stStore &S, const T &l) {
  return !l.fn_bFull() && S.l_stTriangles.ulSize + S.l_stLines.ulSize + S.l_stClears.ulSize < C_ulQueueCapacity;
}

// The compiled current state, made in place at the end of the store when it changed; a
// palette texture's state points at the palette's record, made once per palette change,
// and a state that fogs by the table at the record of its table, made once per table.
__attribute__((noinline)) uint32_t fn_ulCompileState() {
  stBoard &B = fn_stB();
  if (B.store.l_stStates.fn_bFull() || B.store.l_stPalettes.fn_bFull() || B.store.l_stFogs.fn_bFull()) fn_vDrain();
  if (B.st.eTexFormat == GR_TEXFMT_P_8 && B.p_stPalette == nullptr) {
    uint32_t ulIndex;
    stPalette &stPal = B.store.l_stPalettes.fn_rAppend(&ulIndex);
    fn_vMakePalette(&stPal, B.a_ulPalette);
    B.p_stPalette = &stPal;
  }
  if (B.st.eFogMode == GR_FOG_WITH_TABLE && (B.p_stFog == nullptr || B.p_stFog->a_ucTable != B.a_ucFog)) {
    uint32_t ulIndex;
    stFogSteps &stFog = B.store.l_stFogs.fn_rAppend(&ulIndex);
    fn_vMakeFogSteps(&stFog, B.a_ucFog);
    B.p_stFog = &stFog;
  }
  stCompiled &c = B.store.l_stStates.fn_rAppend(&B.ulCurState);
  c.st = B.st;
  fn_vCompile(&c, B.v_ucArena.data(), B.v_ucArena.size(), B.p_stPalette, B.p_stFog);
  B.bDirty = false;
  return B.ulCurState;
}
inline uint32_t fn_ulState(const stBoard &B) {
  return __builtin_expect(!B.bDirty, 1) ? B.ulCurState : fn_ulCompileState();
}

int fn_iTexW(GrLOD_t eLod, GrAspectRatio_t eAspect) {
  const int L = 256 >> eLod;
  return eAspect <= GR_ASPECT_1x1 ? L : std::max(1, L >> (eAspect - GR_ASPECT_1x1));
}
int fn_iTexH(GrLOD_t eLod, GrAspectRatio_t eAspect) {
  const int L = 256 >> eLod;
  return eAspect >= GR_ASPECT_1x1 ? L : std::max(1, L >> (GR_ASPECT_1x1 - eAspect));
}
bool fn_bTexInfoValid(const GrTexInfo *p) {
  return p && p->largeLod >= GR_LOD_256 && p->largeLod <= GR_LOD_1 && p->smallLod >= p->largeLod &&
         p->smallLod <= GR_LOD_1 && p->aspectRatio >= GR_ASPECT_8x1 && p->aspectRatio <= GR_ASPECT_1x8 &&
         (p->format == GR_TEXFMT_P_8 || p->format == GR_TEXFMT_INTENSITY_8 || p->format == GR_TEXFMT_RGB_565);
}
uint32_t fn_ulTexBytes(GrLOD_t eSmall, GrLOD_t eLarge, GrAspectRatio_t eAspect, GrTextureFormat_t eFormat) {
  uint32_t ulBytes = 0;
  const uint32_t ulBpp = eFormat == GR_TEXFMT_RGB_565 ? 2 : 1;
  for (GrLOD_t l = eLarge; l <= eSmall; ++l) ulBytes += (uint32_t)(fn_iTexW(l, eAspect) * fn_iTexH(l, eAspect)) * ulBpp;
  return ulBytes;
}

uint16_t *fn_p_uwBufferFor(GrBuffer_t eBuffer) {
  stBoard &B = fn_stB();
  switch (eBuffer) {
  case GR_BUFFER_FRONTBUFFER: return B.a_v_uwColour[B.iFront].data();
  case GR_BUFFER_BACKBUFFER: return B.a_v_uwColour[1 - B.iFront].data();
  case GR_BUFFER_AUXBUFFER: return B.v_uwDepth.data();
  default: return nullptr;
  }
}

void fn_vPresent() {
  stBoard &B = fn_stB();
  const uint16_t *p = B.a_v_uwColour[B.iFront].data();
  ++B.ullFrames;
  const float fGamma = B.fGamma.load();
  if (fGamma != 1.0f && fGamma > 0.0f) {
    // Gamma applies to what is shown, not to the board's buffers.
    static std::vector<uint16_t> s_v_uwShown;
    static uint8_t s_a_ucLut5[32], s_a_ucLut6[64];
    static float s_fLutGamma = 0.0f;
    if (s_fLutGamma != fGamma) {
      for (int i = 0; i < 32; ++i) s_a_ucLut5[i] = (uint8_t)std::lround(31.0 * std::pow(i / 31.0, 1.0 / fGamma));
      for (int i = 0; i < 64; ++i) s_a_ucLut6[i] = (uint8_t)std::lround(63.0 * std::pow(i / 63.0, 1.0 / fGamma));
      s_fLutGamma = fGamma;
    }
    s_v_uwShown.resize((size_t)B.lWidth * B.lHeight);
    for (int32_t y = 0; y < B.lHeight; ++y)
      for (int32_t x = 0; x < B.lWidth; ++x) {
        const uint16_t q = p[(size_t)y * C_lW + x];
        s_v_uwShown[(size_t)y * B.lWidth + x] =
            (uint16_t)((s_a_ucLut5[q >> 11] << 11) | (s_a_ucLut6[(q >> 5) & 63] << 5) | s_a_ucLut5[q & 31]);
      }
    PLT_fn_vPresentFrame(s_v_uwShown.data(), B.lWidth, B.lHeight, B.lWidth);
  } else {
    // The front buffer stays as it is until the next swap (writes to it let go of it first).
    PLT_fn_vPresentKeptFrame(p, B.lWidth, B.lHeight, C_lW);
  }
  if (!B.szFrameDir.empty() && B.ullDumpFrames++ % B.ullFrameEvery == 0) {
    char szName[64];
    std::snprintf(szName, sizeof szName, "/frame_%06llu.png", (unsigned long long)(B.ullDumpFrames - 1));
    fn_bWritePng((B.szFrameDir + szName).c_str(), B.lWidth, B.lHeight, p, C_lW, false);
  }
}

// Waits for the next 60 Hz tick on the real back end; headless only counts ticks.
void fn_vWaitVsync() {
  stBoard &B = fn_stB();
  ++B.ullVsyncTicks;
  if (PLT_fn_eGetBackend() != PLT_eBackendSdl) return;
  using namespace std::chrono;
  const auto tTick = duration_cast<steady_clock::duration>(duration<double>(1.0 / 60.0));
  const auto tNow = steady_clock::now();
  const auto lTicks = (tNow - B.tpEpoch) / tTick + 1;
  std::this_thread::sleep_until(B.tpEpoch + tTick * lTicks);
}

void fn_vResetRenderState() {
  stBoard &B = fn_stB();
  stState fresh;
  fresh.lClipMaxX = B.lWidth;
  fresh.lClipMaxY = B.lHeight;
  B.st = fresh;
  B.a_ucFog = {};
  fn_vDirty();
}

} // namespace

stStore &fn_stStore() { return fn_stB().store; }

void fn_vPrefetch(stCommand cmd) {
  if (cmd.eKind() != eCmdTriangle) return;
  const char *p_c = reinterpret_cast<const char *>(&fn_stB().store.l_stTriangles[cmd.ulIndex()]);
  for (size_t ul = 0; ul < sizeof(stQueuedTriangle); ul += 64) __builtin_prefetch(p_c + ul);
}

void fn_vExecute(stCommand cmd, int32_t lRow0, int32_t lRow1) {
  stStore &S = fn_stB().store;
  switch (cmd.eKind()) {
  case eCmdTriangle: {
    fn_vRunQueued(S.l_stTriangles[cmd.ulIndex()], lRow0, lRow1);
    break;
  }
  case eCmdLine: {
    const stLine &l = S.l_stLines[cmd.ulIndex()];
    fn_vRunLine(S.l_stStates[l.ulState], l, S.target, lRow0, lRow1);
    break;
  }
  case eCmdClear: fn_vRunClear(S.l_stClears[cmd.ulIndex()], S.target, lRow0, lRow1); break;
  }
}

} // namespace brd

using namespace brd;

// ---- Device and window ----

void grGlideInit() {
  stBoard &B = fn_stB();
  fn_vTrace("grGlideInit");
  fn_vDrain();
  if (!B.bInit || B.v_ucArena.size() != B.ulTexMemSize) B.v_ucArena.fn_vZeroed(B.ulTexMemSize);
  B.bInit = true;
  fn_vDirty();
}

void grGlideShutdown() {
  stBoard &B = fn_stB();
  fn_vTrace("grGlideShutdown");
  fn_vDrain();
  B.bOpen = false;
  B.bInit = false;
}

FxBool grSstQueryHardware(GrHwConfiguration *p_stConfig) {
  stBoard &B = fn_stB();
  fn_vTrace("grSstQueryHardware", B.bAbsent ? 0 : 1);
  if (B.bAbsent) {
    if (p_stConfig) p_stConfig->num_sst = 0;
    return FXFALSE;
  }
  if (p_stConfig) {
    std::memset(p_stConfig, 0, sizeof *p_stConfig);
    p_stConfig->num_sst = 1;
    p_stConfig->SSTs[0].fbRam = 2;
    p_stConfig->SSTs[0].nTexelfx = 1;
    p_stConfig->SSTs[0].tmuRam = (int)(B.ulTexMemSize >> 20);
  }
  return FXTRUE;
}

void grSstSelect(int iWhich) { fn_vTrace("grSstSelect", iWhich); }

FxBool grSstWinOpen(void *hWnd, GrScreenResolution_t eRes, GrScreenRefresh_t eRefresh, GrColorFormat_t eFormat,
                    GrOriginLocation_t eOrigin, int iColourBuffers, int iAuxBuffers) {
  stBoard &B = fn_stB();
  (void)hWnd;
  (void)eFormat;
  (void)eOrigin;
  fn_vTrace("grSstWinOpen", eRes, eRefresh, iColourBuffers, iAuxBuffers);
  if (B.bAbsent || B.bOpenFails || !B.bInit) return FXFALSE;
  int32_t lWidth = 0, lHeight = 0;
  if (!BRD_fn_bResolutionSize(eRes, &lWidth, &lHeight) || iColourBuffers != 2 || iAuxBuffers > 1) return FXFALSE;
  fn_vDrain();
  B.lWidth = lWidth;
  B.lHeight = lHeight;
  // Buffers nothing has changed since they were made are as the opening leaves them.
  if (B.ullMutations++ != 0) {
    PLT_fn_vReleaseKeptFrame(B.a_v_uwColour[B.iFront].data());
    for (auto &v : B.a_v_uwColour) std::fill(v.begin(), v.end(), 0);
    std::fill(B.v_uwDepth.begin(), B.v_uwDepth.end(), 0xFFFF);
  }
  B.iFront = 0;
  B.fn_vTarget();
  B.bOpen = true;
  B.ullFrames = 0;
  // Frame files on request: ZARN_FRAME_DIR names the folder, ZARN_FRAME_EVERY the interval.
  const char *szDir = std::getenv("ZARN_FRAME_DIR");
  B.szFrameDir = szDir ? szDir : "";
  // Mend: one numbering per folder for the whole run, so the frames after a reopening (the
  // race after the video) do not overwrite the earlier ones.
  if (B.szFrameDir != B.szNumberedDir) {
    B.szNumberedDir = B.szFrameDir;
    B.ullDumpFrames = 0;
  }
  const char *szEvery = std::getenv("ZARN_FRAME_EVERY");
  const long lEvery = szEvery ? std::strtol(szEvery, nullptr, 10) : 1;
  B.ullFrameEvery = lEvery > 0 ? (uint64_t)lEvery : 1;
  fn_vResetRenderState();
  return FXTRUE;
}

void grSstWinClose() {
  stBoard &B = fn_stB();
  fn_vTrace("grSstWinClose");
  fn_vDrain();
  for (auto &l : B.a_stLocks) l.bHeld = false;
  B.bOpen = false;
}

FxBool grSstControl(GrControl_t eCode) {
  fn_vTrace("grSstControl", eCode);
  if (eCode == GR_CONTROL_ACTIVATE) fn_stB().bActive = true;
  else if (eCode == GR_CONTROL_DEACTIVATE) fn_stB().bActive = false;
  return FXTRUE;
}

void grGammaCorrectionValue(float fGamma) {
  fn_vTrace("grGammaCorrectionValue", fn_llF(fGamma));
  if (fGamma > 0.0f && std::isfinite(fGamma)) fn_stB().fGamma = fGamma;
}

// ---- Buffers ----

void grBufferClear(GrColor_t ulColour, GrAlpha_t ucAlpha, FxU16 uwDepth) {
  stBoard &B = fn_stB();
  fn_vTrace("grBufferClear", ulColour, ucAlpha, uwDepth);
  if (!B.bOpen) return;
  ++B.ullMutations;
  stClear cl;
  cl.lMinX = B.st.lClipMinX;
  cl.lMaxX = B.st.lClipMaxX;
  cl.lMinY = B.st.lClipMinY;
  cl.lMaxY = B.st.lClipMaxY;
  if (cl.lMinX >= cl.lMaxX || cl.lMinY >= cl.lMaxY) return;
  cl.uwColour = fn_uw565(ulColour);
  cl.uwDepth = uwDepth;
  cl.bDepth = B.st.bDepthMask && B.st.eDepthMode != GR_DEPTHBUFFER_DISABLE;
  if (!fn_bStoreRoom(B.store, B.store.l_stClears)) fn_vDrain();
  fn_vQueueSubmit({eCmdClear, B.store.l_stClears.fn_ulPush(cl)}, cl.lMinY / C_lBandRows, (cl.lMaxY - 1) / C_lBandRows);
}

// The calling thread becomes the main ring's owner. Its calls are in call order with the
// other ring's through the lock: the last one of the old owner may land after it.
static void fn_vTakeTraceRing() {
  stBoard &B = fn_stB();
  if (B.ullTraceOwner.load(std::memory_order_relaxed) == fn_ullTraceThread()) return;
  std::lock_guard<std::mutex> lk(B.mxTraceOther);
  B.ullTraceOwner.store(fn_ullTraceThread(), std::memory_order_relaxed);
}

void grBufferSwap(int iSwapInterval) {
  stBoard &B = fn_stB();
  fn_vTakeTraceRing();
  fn_vTrace("grBufferSwap", iSwapInterval);
  if (!B.bOpen) return;
  fn_vDrain();
  if (B.ullFrames % 120 == 119) fn_vQueueFollowFreeCores(false); // the queue is empty now
  if (iSwapInterval > 0) fn_vWaitVsync();
  B.iFront = 1 - B.iFront; // exchanged, not copied
  ++B.ullMutations;
  B.fn_vTarget();
  fn_vPresent();
}

void grClipWindow(FxU32 ulMinX, FxU32 ulMinY, FxU32 ulMaxX, FxU32 ulMaxY) {
  stBoard &B = fn_stB();
  fn_vTrace("grClipWindow", ulMinX, ulMinY, ulMaxX, ulMaxY);
  // Never beyond the open screen: nothing is drawn outside it, whatever the window size.
  B.st.lClipMinX = (int32_t)std::min<FxU32>(ulMinX, (FxU32)B.lWidth);
  B.st.lClipMinY = (int32_t)std::min<FxU32>(ulMinY, (FxU32)B.lHeight);
  B.st.lClipMaxX = (int32_t)std::min<FxU32>(ulMaxX, (FxU32)B.lWidth);
  B.st.lClipMaxY = (int32_t)std::min<FxU32>(ulMaxY, (FxU32)B.lHeight);
  fn_vDirty();
}

// ---- Drawing ----

void grDrawTriangle(const GrVertex *a, const GrVertex *b, const GrVertex *c) {
  stBoard &B = fn_stB();
  if (!a || !b || !c) {
    fn_vTrace("grDrawTriangle");
    return;
  }
  // Each vertex's x and y bits, so tests can follow fans and clips in the trace.
  fn_vTrace("grDrawTriangle", fn_llTraceXY(a->x, a->y), fn_llTraceXY(b->x, b->y), fn_llTraceXY(c->x, c->y));
  if (!B.bOpen) return;
  ++B.ullMutations;
  if (fn_iQueueThreads() == 1) { // drawn at once
    fn_vSetUpAndRun(fn_ulState(B), a, b, c, 0, C_lH);
    return;
  }
  // Queued as drawn: the workers set it up, so the drawing thread never waits on that.
  int32_t lMinY, lMaxY;
  if (!fn_bTriangleRows(B.st, a, b, c, &lMinY, &lMaxY)) return;
  if (!fn_bStoreRoom(B.store, B.store.l_stTriangles)) fn_vDrain();
  const uint32_t ulState = fn_ulState(B);
  uint32_t ulIndex;
  const int32_t lBand0 = lMinY / C_lBandRows, lBand1 = (lMaxY - 1) / C_lBandRows;
  fn_vWriteQueued(&B.store.l_stTriangles.fn_rAppend(&ulIndex), a, b, c, ulState);
  fn_vQueueSubmitToWorkers({eCmdTriangle, ulIndex}, lBand0, lBand1); // workers run (more than one thread)
}

void grDrawLine(const GrVertex *a, const GrVertex *b) {
  stBoard &B = fn_stB();
  fn_vTrace("grDrawLine");
  ++B.ullMutations;
  if (!B.bOpen || !a || !b) return;
  if (!fn_bStoreRoom(B.store, B.store.l_stLines)) fn_vDrain();
  const uint32_t ulState = fn_ulState(B);
  stLine l;
  if (!fn_bSetupLine(B.store.l_stStates[ulState], a, b, &l)) return;
  l.ulState = ulState;
  // Lines are few: every worker takes them and keeps its own rows.
  fn_vQueueSubmit({eCmdLine, B.store.l_stLines.fn_ulPush(l)}, 0, (C_lH - 1) / C_lBandRows);
}

// ---- Render state ----

// The colour combine as grColorCombine and its shorthands set it.
static void fn_vSetColourCombine(GrCombineFunction_t eFunction, GrCombineFactor_t eFactor, GrCombineLocal_t eLocal,
                                 GrCombineOther_t eOther, bool bInvert) {
  stState &st = fn_stB().st;
  st.eCcFunction = eFunction;
  st.eCcFactor = eFactor;
  st.eCcLocal = eLocal;
  st.eCcOther = eOther;
  st.bCcInvert = bInvert;
  fn_vDirty();
}

void grColorCombine(GrCombineFunction_t eFunction, GrCombineFactor_t eFactor, GrCombineLocal_t eLocal,
                    GrCombineOther_t eOther, FxBool bInvert) {
  fn_vTrace("grColorCombine", eFunction, eFactor, eLocal, eOther);
  fn_vSetColourCombine(eFunction, eFactor, eLocal, eOther, bInvert != 0);
}

void guColorCombineFunction(GrColorCombineFnc_t eFunction) {
  fn_vTrace("guColorCombineFunction", eFunction);
  switch (eFunction) {
  case GR_COLORCOMBINE_ZERO:
    fn_vSetColourCombine(GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_NONE,
                         false);
    break;
  case GR_COLORCOMBINE_CCRGB:
    fn_vSetColourCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                         GR_COMBINE_OTHER_NONE, false);
    break;
  case GR_COLORCOMBINE_ITRGB:
    fn_vSetColourCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                         GR_COMBINE_OTHER_NONE, false);
    break;
  case GR_COLORCOMBINE_DECAL_TEXTURE:
    fn_vSetColourCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                         GR_COMBINE_OTHER_TEXTURE, false);
    break;
  case GR_COLORCOMBINE_TEXTURE_TIMES_CCRGB:
    fn_vSetColourCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_CONSTANT,
                         GR_COMBINE_OTHER_TEXTURE, false);
    break;
  case GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB:
    fn_vSetColourCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                         GR_COMBINE_OTHER_TEXTURE, false);
    break;
  default: break; // shorthands the game does not use
  }
}

void guAlphaSource(GrAlphaSource_t eSource) {
  fn_vTrace("guAlphaSource", eSource);
  fn_stB().st.eAlphaSource =
      eSource == GR_ALPHASOURCE_CC_ALPHA ? GR_ALPHASOURCE_CC_ALPHA : GR_ALPHASOURCE_ITERATED_ALPHA;
  fn_vDirty();
}

void grConstantColorValue(GrColor_t ulColour) {
  fn_vTrace("grConstantColorValue", ulColour);
  fn_stB().st.ulConstant = ulColour;
  fn_vDirty();
}

void grAlphaBlendFunction(GrAlphaBlendFnc_t eRgbSrc, GrAlphaBlendFnc_t eRgbDst, GrAlphaBlendFnc_t eAlphaSrc,
                          GrAlphaBlendFnc_t eAlphaDst) {
  fn_vTrace("grAlphaBlendFunction", eRgbSrc, eRgbDst, eAlphaSrc, eAlphaDst);
  fn_stB().st.eBlendSrc = eRgbSrc;
  fn_stB().st.eBlendDst = eRgbDst;
  fn_vDirty();
}

void grChromakeyMode(GrChromakeyMode_t eMode) {
  fn_vTrace("grChromakeyMode", eMode);
  fn_stB().st.bChroma = eMode == GR_CHROMAKEY_ENABLE;
  fn_vDirty();
}

void grChromakeyValue(GrColor_t ulColour) {
  fn_vTrace("grChromakeyValue", ulColour);
  fn_stB().st.ulChromaKey = ulColour & 0xFFFFFFu;
  fn_vDirty();
}

void grCullMode(GrCullMode_t eMode) { fn_vTrace("grCullMode", eMode); } // the board never culls

void grDepthBufferMode(GrDepthBufferMode_t eMode) {
  fn_vTrace("grDepthBufferMode", eMode);
  fn_stB().st.eDepthMode = (eMode == GR_DEPTHBUFFER_WBUFFER || eMode == GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS)
                               ? eMode
                               : GR_DEPTHBUFFER_DISABLE;
  fn_vDirty();
}

void grDepthBufferFunction(GrCmpFnc_t eFunction) {
  fn_vTrace("grDepthBufferFunction", eFunction);
  fn_stB().st.eDepthFunc = eFunction;
  fn_vDirty();
}

void grDepthMask(FxBool bWrite) {
  fn_vTrace("grDepthMask", bWrite);
  fn_stB().st.bDepthMask = bWrite != 0;
  fn_vDirty();
}

void grDepthBiasLevel(FxI16 wLevel) {
  fn_vTrace("grDepthBiasLevel", wLevel);
  fn_stB().st.lBias = wLevel;
  fn_vDirty();
}

void grFogMode(GrFogMode_t eMode) {
  fn_vTrace("grFogMode", eMode);
  fn_stB().st.eFogMode = eMode == GR_FOG_WITH_TABLE ? GR_FOG_WITH_TABLE : GR_FOG_DISABLE;
  fn_vDirty();
}

void grFogColorValue(GrColor_t ulColour) {
  fn_vTrace("grFogColorValue", ulColour);
  fn_stB().st.ulFogColour = ulColour & 0xFFFFFFu;
  fn_vDirty();
}

void grFogTable(const GrFog_t a_ucTable[GR_FOG_TABLE_SIZE]) {
  fn_vTrace("grFogTable");
  if (!a_ucTable) return;
  std::memcpy(fn_stB().a_ucFog.data(), a_ucTable, GR_FOG_TABLE_SIZE);
  fn_vDirty();
}

void grHints(GrHint_t eType, FxU32 ulMask) {
  fn_vTrace("grHints", eType, ulMask);
  if (eType == GR_HINT_STWHINT) {
    fn_stB().st.ulStwHint = ulMask;
    fn_vDirty();
  }
}

// ---- Texture unit ----

FxU32 grTexMinAddress(GrChipID_t eTmu) {
  fn_vTrace("grTexMinAddress", eTmu);
  return 0;
}

FxU32 grTexMaxAddress(GrChipID_t eTmu) {
  fn_vTrace("grTexMaxAddress", eTmu);
  return fn_stB().ulTexMemSize;
}

FxU32 grTexCalcMemRequired(GrLOD_t eSmallLod, GrLOD_t eLargeLod, GrAspectRatio_t eAspect, GrTextureFormat_t eFormat) {
  fn_vTrace("grTexCalcMemRequired", eSmallLod, eLargeLod, eAspect, eFormat);
  GrTexInfo info{eSmallLod, eLargeLod, eAspect, eFormat, nullptr};
  if (!fn_bTexInfoValid(&info)) return 0;
  return fn_ulTexBytes(eSmallLod, eLargeLod, eAspect, eFormat);
}

void grTexDownloadMipMap(GrChipID_t eTmu, FxU32 ulStart, FxU32 ulEvenOdd, GrTexInfo *p_stInfo) {
  stBoard &B = fn_stB();
  fn_vTrace("grTexDownloadMipMap", eTmu, ulStart, ulEvenOdd);
  if (eTmu != GR_TMU0 || !fn_bTexInfoValid(p_stInfo) || !p_stInfo->data || !B.bInit) return;
  const uint32_t ulBytes =
      fn_ulTexBytes(p_stInfo->smallLod, p_stInfo->largeLod, p_stInfo->aspectRatio, p_stInfo->format);
  if ((uint64_t)ulStart + ulBytes > B.v_ucArena.size()) return; // outside the unit's memory
  fn_vQueueFlush();                                             // queued draws sample the arena as it was
  std::memcpy(B.v_ucArena.data() + ulStart, p_stInfo->data, ulBytes);
}

void grTexSource(GrChipID_t eTmu, FxU32 ulStart, FxU32 ulEvenOdd, GrTexInfo *p_stInfo) {
  stBoard &B = fn_stB();
  fn_vTrace("grTexSource", eTmu, ulStart, ulEvenOdd);
  if (eTmu != GR_TMU0) return;
  stState &st = B.st;
  st.bTexValid = false;
  if (fn_bTexInfoValid(p_stInfo)) {
    const uint32_t ulBytes =
        fn_ulTexBytes(p_stInfo->largeLod, p_stInfo->largeLod, p_stInfo->aspectRatio, p_stInfo->format);
    st.ulTexStart = ulStart;
    st.eTexFormat = p_stInfo->format;
    st.lTexW = fn_iTexW(p_stInfo->largeLod, p_stInfo->aspectRatio);
    st.lTexH = fn_iTexH(p_stInfo->largeLod, p_stInfo->aspectRatio);
    st.lTexLarge = 256 >> p_stInfo->largeLod;
    st.bTexValid = (uint64_t)ulStart + ulBytes <= B.ulTexMemSize;
  }
  fn_vDirty();
}

void grTexDownloadTable(GrChipID_t eTmu, GrTexTable_t eType, void *p_vData) {
  fn_vTrace("grTexDownloadTable", eTmu, eType);
  if (eTmu != GR_TMU0 || eType != GR_TEXTABLE_PALETTE || !p_vData) return;
  stBoard &B = fn_stB();
  std::memcpy(B.a_ulPalette.data(), p_vData, 256 * sizeof(uint32_t));
  for (auto &e : B.a_ulPalette) e &= 0xFFFFFFu;
  B.p_stPalette = nullptr;
  fn_vDirty();
}

void grTexDownloadTablePartial(GrChipID_t eTmu, GrTexTable_t eType, void *p_vData, int iStart, int iEnd) {
  fn_vTrace("grTexDownloadTablePartial", eTmu, eType, iStart, iEnd);
  if (eTmu != GR_TMU0 || eType != GR_TEXTABLE_PALETTE || !p_vData) return;
  if (iStart < 0 || iEnd > 255 || iStart > iEnd) return;
  // The data is a whole palette; entries start..end are taken from it.
  const uint32_t *p_ul = static_cast<const uint32_t *>(p_vData);
  stBoard &B = fn_stB();
  for (int i = iStart; i <= iEnd; ++i) B.a_ulPalette[(size_t)i] = p_ul[i] & 0xFFFFFFu;
  B.p_stPalette = nullptr;
  fn_vDirty();
}

void grTexFilterMode(GrChipID_t eTmu, GrTextureFilterMode_t eMin, GrTextureFilterMode_t eMag) {
  fn_vTrace("grTexFilterMode", eTmu, eMin, eMag);
  if (eTmu != GR_TMU0) return;
  // No mipmapping: every pixel magnifies or minifies one level; the magnification filter decides.
  (void)eMin;
  fn_stB().st.eFilter = eMag == GR_TEXTUREFILTER_BILINEAR ? GR_TEXTUREFILTER_BILINEAR : GR_TEXTUREFILTER_POINT_SAMPLED;
  fn_vDirty();
}

void grTexClampMode(GrChipID_t eTmu, GrTextureClampMode_t eS, GrTextureClampMode_t eT) {
  fn_vTrace("grTexClampMode", eTmu, eS, eT);
  if (eTmu != GR_TMU0) return;
  fn_stB().st.eClampS = eS == GR_TEXTURECLAMP_CLAMP ? GR_TEXTURECLAMP_CLAMP : GR_TEXTURECLAMP_WRAP;
  fn_stB().st.eClampT = eT == GR_TEXTURECLAMP_CLAMP ? GR_TEXTURECLAMP_CLAMP : GR_TEXTURECLAMP_WRAP;
  fn_vDirty();
}

void grTexMipMapMode(GrChipID_t eTmu, GrMipMapMode_t eMode, FxBool bLodBlend) {
  fn_vTrace("grTexMipMapMode", eTmu, eMode, bLodBlend); // one level only: nothing to select
}

void grTexCombine(GrChipID_t eTmu, GrCombineFunction_t eRgbFunction, GrCombineFactor_t eRgbFactor,
                  GrCombineFunction_t eAlphaFunction, GrCombineFactor_t eAlphaFactor, FxBool bRgbInvert,
                  FxBool bAlphaInvert) {
  fn_vTrace("grTexCombine", eTmu, eRgbFunction, eRgbFactor, eAlphaFunction);
  (void)eAlphaFactor;
  (void)bRgbInvert;
  (void)bAlphaInvert;
  if (eTmu != GR_TMU0) return;
  // A single unit has no upstream texel: its output is its own texel, or zero.
  fn_stB().st.eTexCombine =
      eRgbFunction == GR_COMBINE_FUNCTION_ZERO ? GR_COMBINE_FUNCTION_ZERO : GR_COMBINE_FUNCTION_LOCAL;
  fn_vDirty();
}

void grTexCombineFunction(GrChipID_t eTmu, GrTextureCombineFnc_t eFunction) {
  fn_vTrace("grTexCombineFunction", eTmu, eFunction);
  if (eTmu != GR_TMU0) return;
  fn_stB().st.eTexCombine = eFunction == GR_TEXTURECOMBINE_ZERO ? GR_COMBINE_FUNCTION_ZERO : GR_COMBINE_FUNCTION_LOCAL;
  fn_vDirty();
}

// ---- Linear frame buffer ----

namespace {
uint32_t fn_ulLockBpp(GrLfbWriteMode_t eMode) { return eMode == GR_LFBWRITEMODE_888 ? 4 : 2; }
int fn_iLockSlot(GrLock_t eType, GrBuffer_t eBuffer) { return eBuffer * 2 + ((eType & 1) ? 1 : 0); }
} // namespace

FxBool grLfbLock(GrLock_t eType, GrBuffer_t eBuffer, GrLfbWriteMode_t eWriteMode, GrOriginLocation_t eOrigin,
                 FxBool bPixelPipeline, GrLfbInfo_t *p_stInfo) {
  stBoard &B = fn_stB();
  fn_vTrace("grLfbLock", eType, eBuffer, eWriteMode, bPixelPipeline);
  const stLockReads stReads = B.stNextReads;
  B.stNextReads = stLockReads{};
  const bool bWrite = (eType & 1) != 0;
  if (!B.bOpen || B.bLockFails || !p_stInfo || eBuffer < GR_BUFFER_FRONTBUFFER || eBuffer > GR_BUFFER_AUXBUFFER)
    return FXFALSE;
  GrLfbWriteMode_t eMode = eWriteMode;
  if (eBuffer == GR_BUFFER_AUXBUFFER) {
    if (bWrite && eMode != GR_LFBWRITEMODE_ZA16 && eMode != GR_LFBWRITEMODE_ANY) return FXFALSE;
    eMode = GR_LFBWRITEMODE_ZA16;
  } else if (!bWrite || eMode == GR_LFBWRITEMODE_ANY) {
    eMode = GR_LFBWRITEMODE_565;
  } else if (eMode != GR_LFBWRITEMODE_565 && eMode != GR_LFBWRITEMODE_888) {
    return FXFALSE;
  }
  stLock &L = B.a_stLocks[fn_iLockSlot(eType, eBuffer)];
  if (L.bHeld) return FXFALSE;
  fn_vQueueFlush();
  const uint32_t ulBpp = fn_ulLockBpp(eMode);
  const uint32_t ulStride = BRD_C_ulLfbStride * (ulBpp / 2);
  const int32_t lW = B.lWidth, lH = B.lHeight;
  const size_t ulSize = (size_t)ulStride * lH;
  // The pixels copied: all, or those the caller said it reads (within the screen).
  int32_t lX0 = 0, lY0 = 0, lX1 = lW, lY1 = lH;
  if (stReads.bSet && !bWrite) {
    lX0 = std::clamp(stReads.lX0, 0, lW), lX1 = std::clamp(stReads.lX1, lX0, lW);
    lY0 = std::clamp(stReads.lY0, 0, lH), lY1 = std::clamp(stReads.lY1, lY0, lH);
    if (!L.bZeros || L.v_ucStaging.size() != ulSize) L.v_ucStaging.assign(ulSize, 0);
    L.lX0 = lX0, L.lY0 = lY0, L.lX1 = lX1, L.lY1 = lY1;
  } else {
    L.v_ucStaging.assign(ulSize, 0);
  }
  L.bZeros = false;
  L.bFew = stReads.bSet && !bWrite;
  // The lock shows the buffer's contents in the mode's format; rows beyond the screen's width are padding.
  const uint16_t *p_uwSrc = fn_p_uwBufferFor(eBuffer);
  for (int y = lY0; y < lY1; ++y) {
    const int ys = eOrigin == GR_ORIGIN_LOWER_LEFT ? lH - 1 - y : y;
    uint8_t *p_ucRow = L.v_ucStaging.data() + (size_t)y * ulStride;
    const uint16_t *p_uwRow = p_uwSrc + (size_t)ys * C_lW;
    if (ulBpp == 2) {
      std::memcpy(p_ucRow + 2 * lX0, p_uwRow + lX0, (size_t)(lX1 - lX0) * 2);
    } else {
      for (int x = lX0; x < lX1; ++x) {
        const uint32_t p = p_uwRow[x];
        const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
        const uint32_t ul = (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
        std::memcpy(p_ucRow + 4 * x, &ul, 4);
      }
    }
  }
  L.bHeld = true;
  L.bWrite = bWrite;
  L.eBuffer = eBuffer;
  L.eMode = eMode;
  L.eOrigin = eOrigin;
  p_stInfo->size = (int)sizeof(GrLfbInfo_t);
  p_stInfo->lfbPtr = L.v_ucStaging.data();
  p_stInfo->strideInBytes = ulStride;
  p_stInfo->writeMode = eMode;
  p_stInfo->origin = eOrigin;
  return FXTRUE;
}

FxBool grLfbUnlock(GrLock_t eType, GrBuffer_t eBuffer) {
  stBoard &B = fn_stB();
  fn_vTrace("grLfbUnlock", eType, eBuffer);
  if (eBuffer < GR_BUFFER_FRONTBUFFER || eBuffer > GR_BUFFER_AUXBUFFER) return FXFALSE;
  stLock &L = B.a_stLocks[fn_iLockSlot(eType, eBuffer)];
  if (!L.bHeld) return FXFALSE;
  L.bHeld = false;
  if (L.bFew) { // a copy of a few pixels: cleared for the next
    const size_t ulBpp = fn_ulLockBpp(L.eMode), ulStride = BRD_C_ulLfbStride * (ulBpp / 2);
    for (int32_t y = L.lY0; y < L.lY1; ++y)
      std::memset(L.v_ucStaging.data() + (size_t)y * ulStride + ulBpp * (size_t)L.lX0, 0,
                  ulBpp * (size_t)(L.lX1 - L.lX0));
    L.bZeros = true;
  }
  if (!L.bWrite || !B.bOpen) return FXTRUE;
  // Written pixels go straight to the buffer: no render state applies.
  const uint32_t ulBpp = fn_ulLockBpp(L.eMode);
  const uint32_t ulStride = BRD_C_ulLfbStride * (ulBpp / 2);
  uint16_t *p_uwDst = fn_p_uwBufferFor(L.eBuffer);
  PLT_fn_vReleaseKeptFrame(p_uwDst);
  const int32_t lW = B.lWidth, lH = B.lHeight;
  ++B.ullMutations;
  for (int y = 0; y < lH; ++y) {
    const int yd = L.eOrigin == GR_ORIGIN_LOWER_LEFT ? lH - 1 - y : y;
    const uint8_t *p_ucRow = L.v_ucStaging.data() + (size_t)y * ulStride;
    uint16_t *p_uwRow = p_uwDst + (size_t)yd * C_lW;
    if (ulBpp == 2) {
      std::memcpy(p_uwRow, p_ucRow, (size_t)lW * 2);
    } else {
      for (int x = 0; x < lW; ++x) {
        uint32_t ul;
        std::memcpy(&ul, p_ucRow + 4 * x, 4);
        p_uwRow[x] = fn_uw565(ul);
      }
    }
  }
  return FXTRUE;
}

void grLfbConstantDepth(FxU16 uwDepth) {
  fn_vTrace("grLfbConstantDepth", uwDepth);
  fn_stB().uwLfbConstDepth = uwDepth;
}

FxBool grLfbWriteRegion(GrBuffer_t eBuffer, FxU32 ulDstX, FxU32 ulDstY, GrLfbSrcFmt_t eSrcFormat, FxU32 ulWidth,
                        FxU32 ulHeight, FxI32 lSrcStride, const void *p_vSrc) {
  stBoard &B = fn_stB();
  fn_vTrace("grLfbWriteRegion", eBuffer, eSrcFormat, ((int64_t)ulDstX << 32) | ulDstY,
            ((int64_t)ulWidth << 32) | ulHeight);
  if (!B.bOpen || !p_vSrc) return FXFALSE;
  uint16_t *p_uwDst = fn_p_uwBufferFor(eBuffer);
  if (!p_uwDst) return FXFALSE;
  const bool bDepth = eBuffer == GR_BUFFER_AUXBUFFER;
  if (bDepth ? eSrcFormat != GR_LFB_SRC_FMT_ZA16
             : (eSrcFormat != GR_LFB_SRC_FMT_565 && eSrcFormat != GR_LFB_SRC_FMT_888))
    return FXFALSE;
  fn_vQueueFlush();
  const uint32_t ulBpp = eSrcFormat == GR_LFB_SRC_FMT_888 ? 4 : 2;
  // Clipped to the screen, never to the clip window.
  const FxU32 ulScreenW = (FxU32)B.lWidth, ulScreenH = (FxU32)B.lHeight;
  const uint32_t ulW = ulDstX >= ulScreenW ? 0 : std::min<FxU32>(ulWidth, ulScreenW - ulDstX);
  const uint32_t ulH = ulDstY >= ulScreenH ? 0 : std::min<FxU32>(ulHeight, ulScreenH - ulDstY);
  ++B.ullMutations;
  PLT_fn_vReleaseKeptFrame(p_uwDst);
  const uint8_t *p_ucSrc = static_cast<const uint8_t *>(p_vSrc);
  for (uint32_t y = 0; y < ulH; ++y) {
    const uint8_t *p_ucRow = p_ucSrc + (ptrdiff_t)y * lSrcStride;
    uint16_t *p_uwRow = p_uwDst + (size_t)(ulDstY + y) * C_lW + ulDstX;
    if (ulBpp == 2) {
      std::memcpy(p_uwRow, p_ucRow, (size_t)ulW * 2);
    } else {
      for (uint32_t x = 0; x < ulW; ++x) {
        uint32_t ul;
        std::memcpy(&ul, p_ucRow + 4 * x, 4);
        p_uwRow[x] = fn_uw565(ul);
      }
    }
  }
  return FXTRUE;
}

// ---- Test access and settings ----

void BRD_fn_vSetBoardAbsent(bool bAbsent) { fn_stB().bAbsent = bAbsent; }
void BRD_fn_vSetWindowOpenFails(bool bFails) { fn_stB().bOpenFails = bFails; }
void BRD_fn_vSetLfbLockFails(bool bFails) { fn_stB().bLockFails = bFails; }

void BRD_fn_vNextLockReads(int32_t lX, int32_t lY, int32_t lWidth, int32_t lHeight) {
  // Bounds kept far inside int32_t; a rectangle without pixels copies none.
  constexpr int32_t C_lFar = 1 << 20;
  const int32_t lX0 = std::clamp(lX, -C_lFar, C_lFar), lY0 = std::clamp(lY, -C_lFar, C_lFar);
  fn_stB().stNextReads = {true, lX0, lY0, lX0 + std::clamp(lWidth, 0, C_lFar), lY0 + std::clamp(lHeight, 0, C_lFar)};
}

void BRD_fn_vSetTextureMemorySize(uint32_t ulBytes) {
  fn_stB().ulTexMemSize = std::clamp<uint32_t>(ulBytes, 65536u, 64u << 20);
}

void BRD_fn_vSetThreadCount(int iThreads) {
  fn_vDrain();
  fn_vQueueFixThreads(iThreads > 0);
  if (iThreads > 0) fn_vQueueSetThreads(iThreads);
  else fn_vQueueFollowFreeCores(true);
}

int BRD_fn_iGetThreadCount() { return fn_iQueueThreads(); }

void BRD_fn_vFlush() { fn_vDrain(); }

size_t BRD_fn_ulTraceCopy(BRD_stTraceEntry *a_stOut, size_t ulMax) {
  const std::vector<BRD_stTraceEntry> v_st = fn_v_stTraceNewest(ulMax); // the newest, oldest first
  std::copy(v_st.begin(), v_st.end(), a_stOut);
  return v_st.size();
}

size_t BRD_fn_ulTraceCount(const char *szCall) {
  size_t ulCount = 0;
  for (const BRD_stTraceEntry &st : fn_v_stTraceNewest(BRD_C_ulTraceSize))
    if (std::strcmp(st.szCall, szCall) == 0) ++ulCount;
  return ulCount;
}

void BRD_fn_vTraceClear() {
  stBoard &B = fn_stB();
  std::lock_guard<std::mutex> lk(B.mxTraceOther);
  B.ullTraceSeq.store(0, std::memory_order_release);
  B.ullTraceOtherSeq.store(0, std::memory_order_release);
}

const uint16_t *BRD_fn_p_uwBuffer(BRD_eBuffer eBuffer) {
  stBoard &B = fn_stB();
  fn_vDrain();
  const int iKind = eBuffer == BRD_eBufferFront ? 0 : (eBuffer == BRD_eBufferBack ? 1 : 2);
  const uint16_t *p = iKind == 0 ? B.a_v_uwColour[B.iFront].data()
                                 : (iKind == 1 ? B.a_v_uwColour[1 - B.iFront].data() : B.v_uwDepth.data());
  // Rows the open width apart: a compact copy, made again only after the buffers changed.
  std::vector<uint16_t> &v = B.a_v_uwCompact[iKind];
  if (B.a_ullCompactAt[iKind] != B.ullMutations || v.size() != (size_t)B.lWidth * B.lHeight) {
    v.resize((size_t)B.lWidth * B.lHeight);
    for (int32_t y = 0; y < B.lHeight; ++y)
      std::memcpy(&v[(size_t)y * B.lWidth], p + (size_t)y * C_lW, (size_t)B.lWidth * 2);
    B.a_ullCompactAt[iKind] = B.ullMutations;
  }
  return v.data();
}

bool BRD_fn_bResolutionSize(GrScreenResolution_t eRes, int32_t *p_lWidth, int32_t *p_lHeight) {
  static const struct {
    GrScreenResolution_t eRes;
    int32_t lWidth, lHeight;
  } a_stSizes[] = {{GR_RESOLUTION_320x200, 320, 200}, {GR_RESOLUTION_320x240, 320, 240},
                   {GR_RESOLUTION_400x256, 400, 256}, {GR_RESOLUTION_512x384, 512, 384},
                   {GR_RESOLUTION_640x200, 640, 200}, {GR_RESOLUTION_640x350, 640, 350},
                   {GR_RESOLUTION_640x400, 640, 400}, {GR_RESOLUTION_640x480, 640, 480},
                   {GR_RESOLUTION_800x600, 800, 600}, {GR_RESOLUTION_160x200, 160, 200}};
  for (const auto &st : a_stSizes)
    if (st.eRes == eRes) {
      *p_lWidth = st.lWidth;
      *p_lHeight = st.lHeight;
      return true;
    }
  return false;
}

int32_t BRD_fn_lScreenWidth() { return fn_stB().lWidth; }
int32_t BRD_fn_lScreenHeight() { return fn_stB().lHeight; }

const uint32_t *BRD_fn_p_ulPalette() { return fn_stB().a_ulPalette.data(); }

const uint8_t *BRD_fn_p_ucTextureMemory(size_t *p_ulSize) {
  stBoard &B = fn_stB();
  fn_vQueueFlush();
  if (p_ulSize) *p_ulSize = B.v_ucArena.size();
  return B.v_ucArena.data();
}

bool BRD_fn_bWritePng(BRD_eBuffer eBuffer, const char *szPath) {
  const uint16_t *p = BRD_fn_p_uwBuffer(eBuffer);
  const stBoard &B = fn_stB();
  return fn_bWritePng(szPath, B.lWidth, B.lHeight, p, B.lWidth, eBuffer == BRD_eBufferDepth);
}

uint64_t BRD_fn_ullHashRegion(BRD_eBuffer eBuffer, int iX, int iY, int iW, int iH) {
  const uint16_t *p = BRD_fn_p_uwBuffer(eBuffer);
  const int lW = fn_stB().lWidth, lH = fn_stB().lHeight;
  uint64_t h = 1469598103934665603ull;
  const int x0 = std::clamp(iX, 0, lW), x1 = std::clamp(iX + iW, 0, lW);
  const int y0 = std::clamp(iY, 0, lH), y1 = std::clamp(iY + iH, 0, lH);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint16_t v = p[(size_t)y * lW + x];
      h = (h ^ (v & 0xFF)) * 1099511628211ull;
      h = (h ^ (v >> 8)) * 1099511628211ull;
    }
  return h;
}

uint16_t BRD_fn_uwDepthFromW(float fW) { return fn_uwDepthFromW(fW); }

uint64_t BRD_fn_ullFramesPresented() { return fn_stB().ullFrames; }

uint64_t BRD_fn_ullVsyncTicks() { return fn_stB().ullVsyncTicks; }

void BRD_fn_vPresentPicture(const uint16_t *p_uwPixels, int iWidth, int iHeight, int iStride) {
  fn_vTrace("BRD_fn_vPresentPicture", iWidth, iHeight, iStride);
  if (!p_uwPixels || iWidth <= 0 || iHeight <= 0 || iStride < iWidth) return;
  PLT_fn_vPresentFrame(p_uwPixels, iWidth, iHeight, iStride);
}
