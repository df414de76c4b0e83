// A sample driver for the binding tests: every family function records its call; a few
// reach back into the host through the bound services, so a call crosses both ways.
#include <cstdio>
#include <cstring>

#include "snd/src/drvhost/snd_drvhost.h"

namespace {
// Calls seen by this library, newest last (read by the tests through TST_fn_p_stCalls).
struct stTestCalls {
  long lCount;
  char szLast[64];
  long a_lCalls[E_lSndNbSxd];
};
stTestCalls g_stCalls;
SND_tdpfnAny g_a_p_fnOverride[E_lSndNbSxd];

template <class R, class... A> R fn_xCall(long lIndex, const char *szName, long lDefault, A... a) {
  ++g_stCalls.lCount;
  ++g_stCalls.a_lCalls[lIndex];
  std::snprintf(g_stCalls.szLast, sizeof g_stCalls.szLast, "%s", szName);
  if (g_a_p_fnOverride[lIndex] != nullptr) return reinterpret_cast<R (*)(A...)>(g_a_p_fnOverride[lIndex])(a...);
  return fn_xSndDefault<R>(lDefault);
}

int32_t fn_iInit(const stSndInitRecord *p_stInit) {
  SND_fn_vBindHostSnd(p_stInit != nullptr ? p_stInit->p_vHostModule : nullptr);
#ifndef SND_DRVHOST_PANEL
  SND_fn_vBindMpegSnd(g_hSndModuleMpeg);
#endif
  return 3;
}

// A play takes host memory and host maths: the voice handle is the block, its first word
// the product of the resource id and 2.0 as the host computes it.
tdlSndVoice fn_lPlay(stSoundResource *p_stRes, stSoundParam *, int32_t, SND_tdpfnVoiceEnd, intptr_t) {
  int32_t *p_lBlock = static_cast<int32_t *>(SND_fn_pvMallocSnd(16));
  if (p_lBlock == nullptr) return -1;
  p_lBlock[0] = SND_fn_rMulRealRealSnd(p_stRes != nullptr ? p_stRes->lId * C_rOne : 0, 2 * C_rOne);
  return reinterpret_cast<tdlSndVoice>(p_lBlock);
}

void fn_vStop(tdlSndVoice hVoice) { SND_fn_vFreeSnd(reinterpret_cast<void *>(hVoice)); }

void fn_vLabel(char *szBuffer, int32_t lLength) {
  if (lLength > 0) std::strncpy(szBuffer, "tt", static_cast<size_t>(lLength));
}

// A label of a driver that cannot play MPEG: the MPEG stub's answer to a play.
#ifndef SND_DRVHOST_PANEL
int32_t fn_bCanSetup() { return SND_fn_lPlayMPEG(nullptr, nullptr, 0, nullptr, 0) == -1 ? 1 : 0; }
#else
int32_t fn_bCanSetup() { return 0; }
#endif

struct stOverrides {
  stOverrides() {
    g_a_p_fnOverride[E_SND_fn_iInitSxd] = reinterpret_cast<SND_tdpfnAny>(&fn_iInit);
    g_a_p_fnOverride[E_SND_fn_lPlaySxd] = reinterpret_cast<SND_tdpfnAny>(&fn_lPlay);
    g_a_p_fnOverride[E_SND_fn_vStopSxd] = reinterpret_cast<SND_tdpfnAny>(&fn_vStop);
    g_a_p_fnOverride[E_SND_fn_vGetTargetLabelSxd] = reinterpret_cast<SND_tdpfnAny>(&fn_vLabel);
    g_a_p_fnOverride[E_SND_fn_bCanSetupTargetSxd] = reinterpret_cast<SND_tdpfnAny>(&fn_bCanSetup);
  }
} g_stOverrides;
} // namespace

#define SND_UNPAREN(...) __VA_ARGS__
#define SND_TEST_CALL(ret, idx, nm, d, ...) fn_xCall<ret>(idx, nm, d __VA_OPT__(, ) __VA_ARGS__)
#define SND_TEST_CALL2(...) SND_TEST_CALL(__VA_ARGS__)
#define SND_X_TEST_DEFINE(ret, name, bytes, dflt, params, args)                                                        \
  ret name params { return SND_TEST_CALL2(ret, E_##name, #name, dflt, SND_UNPAREN args); }
extern "C" {
SND_LIST_SXD(SND_X_TEST_DEFINE)

// Capability tests a configuration can name.
SND_DRIVER_EXPORT int32_t TST_fn_bTestYes() { return 1; }
SND_DRIVER_EXPORT int32_t TST_fn_bTestNo() { return 0; }
// What the tests read back.
SND_DRIVER_EXPORT const void *TST_fn_p_vCalls() { return &g_stCalls; }
SND_DRIVER_EXPORT int32_t TST_fn_bHostBound() { return g_bSndHostBound; }
SND_DRIVER_EXPORT int32_t TST_fn_lHostEntries() { return E_lSndNbHost; }
SND_DRIVER_EXPORT void *TST_fn_p_vHostEntry(int32_t lIndex) {
  return lIndex >= 0 && lIndex < E_lSndNbHost ? reinterpret_cast<void *>(g_a_stSndHostFunctions[lIndex].p_fnFunction)
                                              : nullptr;
}
SND_DRIVER_EXPORT const char *TST_fn_szHostEntryName(int32_t lIndex) {
  return lIndex >= 0 && lIndex < E_lSndNbHost ? g_a_stSndHostFunctions[lIndex].szName : nullptr;
}
SND_DRIVER_EXPORT void *TST_fn_p_vModuleMpeg() { return g_hSndModuleMpeg; }
SND_DRIVER_EXPORT void *TST_fn_p_vModuleWav() { return g_hSndModuleWav; }
}
