// Driver side of the host binding: an entry, a forwarder and a stub per service of the
// host list, generated from the same lists velmo's exports are made from.
#include "snd/src/drvhost/snd_drvhost.h"

#include <cstdio>

#include "platform/plat_dynlib.h"

// The bound letter of a list entry is pasted onto SND_HOST_IN_ to choose whether its forwarder is
// emitted: A passes, N and P vanish, and D passes except in a panel build.
#define SND_HOST_IN_A(...) __VA_ARGS__
#ifdef SND_DRVHOST_PANEL
#define SND_HOST_IN_D(...)
#else
#define SND_HOST_IN_D(...) __VA_ARGS__
#endif
#define SND_HOST_IN_N(...)
#define SND_HOST_IN_P(...)

// Host services with a result default to 0 (null).
#define SND_X_HOST_FORWARD(ret, name, bytes, bound, params, args)                                                      \
  SND_HOST_IN_##bound(ret name params {                                                                                \
    return reinterpret_cast<decltype(&name)>(SND_fn_p_fnEntryOrStub(                                                   \
        &g_a_stSndHostFunctions[E_lHost_##name], reinterpret_cast<SND_tdpfnAny>(fn_p_fnSndStubFor<0>(&name)))) args;   \
  })
// The comma belongs to the kept text, so a dropped entry leaves no gap. The stub macro must keep
// the same entries, because both tables share one index.
#define SND_X_HOST_ENTRY(name, bytes, panel) SND_HOSTBIND_KEEP_##panel({nullptr, SND_DECORATED(name, bytes)}, )
#define SND_X_HOST_STUB(name, bytes, panel)                                                                            \
  SND_HOSTBIND_KEEP_##panel(reinterpret_cast<SND_tdpfnAny>(fn_p_fnSndStubFor<0>(&name)), )

// Names are fixed here and addresses start null. Forwarders index by E_lHost_ values, so that enum
// must follow the list order.
stSndDriverFunctions g_a_stSndHostFunctions[E_lSndNbHost] = {SND_LIST_HOSTBIND(SND_X_HOST_ENTRY)};
int32_t g_bSndHostBound;
void *g_hSndModuleMpeg;
void *g_hSndModuleWav;
void *g_hSndModuleCd;

extern "C" {
SND_LIST_HOST(SND_X_HOST_FORWARD)
}

namespace {
const SND_tdpfnAny g_a_p_fnHostStubs[E_lSndNbHost] = {SND_LIST_HOSTBIND(SND_X_HOST_STUB)};
} // namespace

// A missing service is reported and stops in the debugger, then null goes back to the binder,
// which holds the stub table.
void *SND_fn_pvGetProcSnd(void *p_vModule, const char *szName) {
  void *p_vFound = PLT_fn_p_vGetProcAddress(p_vModule, szName);
  if (p_vFound == nullptr) {
    std::fprintf(stderr, "sound driver: the host lacks %s: default stub bound\n", szName);
    SND_fn_vDebugBreak();
  }
  return p_vFound;
}

// Binds once; a later call with another host changes nothing. The module handles are read after
// the table is bound.
void SND_fn_vBindHostSnd(void *p_vHost) {
  if (g_bSndHostBound) return;
  SND_fn_vBindList(g_a_stSndHostFunctions, g_a_p_fnHostStubs, E_lSndNbHost, p_vHost, SND_fn_pvGetProcSnd);
  g_hSndModuleMpeg = SND_fn_vGetHModuleMpeg();
  g_hSndModuleWav = SND_fn_vGetHModuleWav();
  g_hSndModuleCd = SND_fn_vGetHModuleCd();
  g_bSndHostBound = 1;
}

#ifndef SND_DRVHOST_PANEL
stSndDriverFunctions g_a_stSndMpegFunctions[E_lSndNbMpeg] = {SND_LIST_MPEG(SND_X_ENTRY)};
int32_t g_bSndMpegBound;

namespace {
const SND_tdpfnAny g_a_p_fnMpegStubs[E_lSndNbMpeg] = {SND_LIST_MPEG(SND_X_STUB)};
}

// The list hands over six arguments, so this wrapper supplies the MPEG table as the missing first
// one.
#define SND_X_FORWARD_DRV_MPEG(ret, name, bytes, dflt, params, args)                                                   \
  SND_X_FORWARD(g_a_stSndMpegFunctions, ret, name, bytes, dflt, params, args)
extern "C" {
SND_LIST_MPEG(SND_X_FORWARD_DRV_MPEG)
}

// Follows the host binding with its own table and flag, so either can be bound without marking the
// other as done.
void SND_fn_vBindMpegSnd(void *p_vModule) {
  if (g_bSndMpegBound) return;
  SND_fn_vBindList(g_a_stSndMpegFunctions, g_a_p_fnMpegStubs, E_lSndNbMpeg, p_vModule, SND_fn_pvGetProcSnd);
  g_bSndMpegBound = 1;
}
#endif
