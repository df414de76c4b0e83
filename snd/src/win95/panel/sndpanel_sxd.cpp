// The option panel's sample-driver entries, forwarders and default stubs.
#include "snd/src/win95/panel/sndpanel_sxd.h"

#include "snd/src/drvhost/snd_drvhost.h"

// Expands one function list three times: into a table of entries to bind, a table of stubs and the
// forwarders that callers reach by name. A forwarder calls its bound entry, or its stub while the
// entry is empty. SND_fn_vBindSxdSnd fills the entries from a module. All three expansions use the
// same SND_PANEL_KEEPS filter, which keeps the two tables in step.
#define SND_X_PANEL_ENTRY(ret, name, bytes, dflt, params, args)                                                        \
  SND_PANEL_IF(SND_PANEL_KEEPS(name))({nullptr, SND_DECORATED(name, bytes)}, )
#define SND_X_PANEL_STUB(ret, name, bytes, dflt, params, args)                                                         \
  SND_PANEL_IF(SND_PANEL_KEEPS(name))(reinterpret_cast<SND_tdpfnAny>(fn_p_fnSndStubFor<dflt>(&name)), )
// An empty entry is never called: the forwarder falls back on the stub (after a break
// into an attached debugger).
#define SND_X_PANEL_FORWARD(ret, name, bytes, dflt, params, args)                                                      \
  SND_PANEL_IF(SND_PANEL_KEEPS(name))                                                                                  \
  (ret name params {                                                                                                   \
    return reinterpret_cast<decltype(&name)>(SND_fn_p_fnEntryOrStub(                                                   \
        &g_a_stSndPanelSxdFunctions[E_lPanel_##name], reinterpret_cast<SND_tdpfnAny>(fn_p_fnSndStubFor<dflt>(&name)))) \
        args;                                                                                                          \
  })

stSndDriverFunctions g_a_stSndPanelSxdFunctions[E_lSndPanelNbSxd] = {SND_LIST_SXD(SND_X_PANEL_ENTRY)};
int32_t g_bSndPanelSxdBound;

// Stops the build when a change to the list or the filter alters the number of kept functions.
static_assert(E_lSndPanelNbSxd == 45, "the panel binds 45 sample-driver functions");

namespace {
const SND_tdpfnAny g_a_p_fnPanelSxdStubs[E_lSndPanelNbSxd] = {SND_LIST_SXD(SND_X_PANEL_STUB)};
} // namespace

extern "C" {
SND_LIST_SXD(SND_X_PANEL_FORWARD)
}

void SND_fn_vBindSxdSnd(void *p_vModule) {
  // Only the first call binds; later ones return at once, even with another module.
  if (g_bSndPanelSxdBound) return;
  SND_fn_vBindList(g_a_stSndPanelSxdFunctions, g_a_p_fnPanelSxdStubs, E_lSndPanelNbSxd, p_vModule, SND_fn_pvGetProcSnd);
  g_bSndPanelSxdBound = 1;
}
