// The engine lock with its dead-lock watch, the wait for a value another thread sets,
// the engine's random numbers and the capability tests.
#include <cstdio>
#include <cstring>

#include "platform/plat_clock.h"
#include "platform/plat_thread.h"
#include "platform/plat_window.h"
#include "snd/src/snd_event.h"
#include "snd/src/snd_kernel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define ZARN_SND_HAS_CPUID 1
#else
#define ZARN_SND_HAS_CPUID 0
#endif

stSndLockState g_stSndLock;
uint32_t g_ulSndDeadLockWaitMs = 10000;
uint32_t g_ulSndWaveMapperFormats = 0xFFF;
int32_t g_bSndWaveMapperPresent = 1;

namespace {
PLT_stMutex *g_p_stSndMutex;
uint32_t g_ulSndRandomSeed = 1;

void fn_vLastCallerText(char *szText, size_t ulSize) {
  std::snprintf(szText, ulSize, "Last call by thread %x (line %d of %s)",
                static_cast<unsigned>(g_stSndLock.ulLastThread), static_cast<int>(g_stSndLock.lLastLine),
                g_stSndLock.szLastFile);
}

bool fn_bWait(uint32_t ulMs) {
  g_stSndLock.bWaiter = 1;
  bool bGot = PLT_fn_bTryLockMutex(g_p_stSndMutex, ulMs);
  g_stSndLock.bWaiter = 0;
  return bGot;
}
} // namespace

extern "C" void SND_fn_vInitThreadSnd() {
  g_p_stSndMutex = PLT_fn_p_stCreateMutex(nullptr);
  if (g_p_stSndMutex != nullptr) PLT_fn_vLockMutex(g_p_stSndMutex);
  g_stSndLock.bHeld = 0;
  g_stSndLock.bWaiter = 0;
  g_stSndLock.bCreated = 1;
}

extern "C" void SND_fn_vDesInitThreadSnd() {
  if (g_p_stSndMutex != nullptr) PLT_fn_vDestroyMutex(g_p_stSndMutex);
  g_p_stSndMutex = nullptr;
}

extern "C" void SND_fn_vMouchardThreadsnd(const char *szFile, int32_t lLine) {
  std::snprintf(g_stSndLock.szLastFile, sizeof g_stSndLock.szLastFile, "%s", szFile ? szFile : "");
  g_stSndLock.lLastLine = lLine;
  g_stSndLock.ulLastThread = static_cast<uint32_t>(PLT_fn_ullCurrentThreadId());
}

extern "C" void SND_fn_vEnterCriticalSectionThreadSnd_() {
  if (!g_stSndLock.bCreated) SND_fn_vDisplayError(C_uwSndErrNoLock, "");
  if (g_p_stSndMutex == nullptr) {
    SND_fn_vDisplayError(C_uwSndErrLockMissing, "");
    return;
  }
  char szText[256];
  if (PLT_fn_bTryLockMutex(g_p_stSndMutex, 0)) {
    if (g_stSndLock.bHeld) {
      // The mutex is recursive: only its owner gets here with the held flag set.
      if (!g_stSndLock.bReentered) {
        g_stSndLock.bReentered = 1;
        fn_vLastCallerText(szText, sizeof szText);
        SND_fn_vDebugBreak();
        SND_fn_vDisplayError(C_uwSndErrReentered, szText);
      } else {
        SND_fn_vDebugBreak();
      }
    }
    g_stSndLock.bHeld = 1;
    return;
  }
  // The watch only fires when a second thread queues behind the first waiter.
  if (fn_bWait(g_stSndLock.bWaiter ? g_ulSndDeadLockWaitMs : PLT_C_ulInfinite)) {
    g_stSndLock.bHeld = 1;
    return;
  }
  if (PLT_fn_lMessageBox(nullptr, "Do you want to retry fo infinite Time ?", "Possible DeadLock", MB_YESNO) == IDYES &&
      fn_bWait(PLT_C_ulInfinite)) {
    g_stSndLock.bHeld = 1;
    return;
  }
  fn_vLastCallerText(szText, sizeof szText);
  SND_fn_vDisplayError(C_uwSndErrDeadLock, szText);
}

int32_t SND_fn_lEnterFromCallbackSnd() {
  // Waits in slices so that a handler blocked here sees the engine go down and lets the
  // driver's callback thread end (the shutdown holds the lock while it waits for it).
  while (g_bSndEngineUp && g_p_stSndMutex != nullptr) {
    if (!PLT_fn_bTryLockMutex(g_p_stSndMutex, 20)) continue;
    if (g_stSndLock.bHeld) {
      // The mutex is recursive: this very thread holds it (a handler run under the lock).
      PLT_fn_vUnlockMutex(g_p_stSndMutex);
      return C_lSndCallbackHeld;
    }
    if (!g_bSndEngineUp) {
      PLT_fn_vUnlockMutex(g_p_stSndMutex);
      return C_lSndCallbackDown;
    }
    g_stSndLock.bHeld = 1;
    SND_fn_vMouchardThreadsnd(__FILE__, __LINE__);
    return C_lSndCallbackEntered;
  }
  return C_lSndCallbackDown;
}

extern "C" void SND_fn_vQuitCriticalSectionThreadSnd() {
  g_stSndLock.bHeld = 0;
  if (g_p_stSndMutex != nullptr) PLT_fn_vUnlockMutex(g_p_stSndMutex);
}

extern "C" void SND_fn_vWaitForValueThreadSnd(const std::atomic<int32_t> *p_lValue, int32_t lExpected) {
  for (int i = 0; i < 10 && p_lValue->load() != lExpected; ++i) PLT_fn_vSleep(100);
  if (p_lValue->load() != lExpected) SND_fn_vDisplayError(C_uwSndErrDeadLock, "");
}

void SND_fn_vSeedRandomSnd(uint32_t ulSeed) { g_ulSndRandomSeed = ulSeed; }

extern "C" tdrReal SND_fn_rGetRandomSnd_(tdrReal rMax) {
  g_ulSndRandomSeed = g_ulSndRandomSeed * 214013u + 2531011u;
  tdrReal rDraw = static_cast<tdrReal>((g_ulSndRandomSeed >> 16) & 0x7FFF);
  tdrReal rF = SND_fn_rDivRealRealSnd(rDraw, 32767);
  return static_cast<tdrReal>(static_cast<uint32_t>((rF >> 8) * (rMax >> 8)));
}

extern "C" int32_t SND_fn_bTestSnd_Pentium() {
#if ZARN_SND_HAS_CPUID
  return __get_cpuid_max(0, nullptr) != 0;
#else
  return 0;
#endif
}

extern "C" int32_t SND_fn_bTestSnd_MMX() {
#if ZARN_SND_HAS_CPUID
  unsigned uEax = 0, uEbx = 0, uEcx = 0, uEdx = 0;
  if (!__get_cpuid(1, &uEax, &uEbx, &uEcx, &uEdx)) return 0;
  return (uEdx >> 23) & 1;
#else
  return 0;
#endif
}

extern "C" int32_t SND_fn_bTestSnd_WinMM(const stSndWaveFormat *p_stFormat) {
  if (!g_bSndWaveMapperPresent || p_stFormat == nullptr) return 0;
  uint32_t ulClass = p_stFormat->ulSamplesPerSec <= 11025 ? 0 : p_stFormat->ulSamplesPerSec <= 22050 ? 1 : 2;
  if ((p_stFormat->uwChannels != 1 && p_stFormat->uwChannels != 2) ||
      (p_stFormat->uwBitsPerSample != 8 && p_stFormat->uwBitsPerSample != 16))
    return 0;
  uint32_t ulBit = 4 * ulClass + (p_stFormat->uwChannels == 2 ? 1 : 0) + (p_stFormat->uwBitsPerSample == 16 ? 2 : 0);
  return (g_ulSndWaveMapperFormats >> ulBit) & 1;
}

// The platform here is never the 16-bit subsystem the test guards against.
extern "C" int32_t SND_fn_bTestSnd_Win32() { return 1; }
