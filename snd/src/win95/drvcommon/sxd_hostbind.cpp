/*
 * Lets the driver call the host's services and the MPEG library's functions by their own names,
 * although their addresses are found only at run time. Each list macro is expanded several times:
 * into indices, a table of export names, and forwarders that call through the table. Binding fills
 * every slot with the address found or, when the module or the name is missing, with a stub giving
 * a default result. The host must be bound before the MPEG library, whose module handle comes from
 * a host service.
 */
#include "snd/src/win95/drvcommon/sxd_host.h"
#include "platform/plat_dynlib.h"

#include <cstdio>
#include <type_traits>

namespace {

// The default stub of an entry: ignores its arguments and gives its default result.
template <class F> struct stStub;
// Takes the entry's own signature apart, so the stub has the same parameters and result as the
// function it stands in for.
template <class R, class... A> struct stStub<R (*)(A...)> {
  static R fn_Zero(A...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
};
template <class F, intptr_t llDefault> struct stMpegStub;
// The listed default is used for integer results only; an entry returning a pointer gives null
// whatever default is listed.
template <class R, class... A, intptr_t llDefault> struct stMpegStub<R (*)(A...), llDefault> {
  static R fn_Default(A...) {
    if constexpr (std::is_void_v<R>) return;
    else if constexpr (std::is_integral_v<R>) return (R)llDefault;
    else return R{};
  }
};

void fn_vEmptyEntry(const char *szName) {
  // A forwarder called before its entry was bound: a deployment fault, never a crash.
  fprintf(stderr, "sound driver: %s called before it was bound\n", szName);
}

} // namespace

// Host list: the drivers' 57 services in binding order.
#define SXD_HOST_INDEX(n, b, panel) e_##n,
// Built from the same list as the table below, so an index and its row cannot drift apart; the
// last name is the count.
enum eSndHostIndex { SND_LIST_HOSTBIND(SXD_HOST_INDEX) e_SndNbHost };
#undef SXD_HOST_INDEX
// The name is in the decorated form of a Win32 stdcall export: a service X listed with 4 becomes
// _X@4. A wrong number in the list means the lookup fails and the stub is bound.
#define SXD_HOST_ENTRY(n, b, panel) {nullptr, "_" #n "@" #b},
stSndDriverFunctions g_a_stSndHostFunctions[] = {SND_LIST_HOSTBIND(SXD_HOST_ENTRY)};
#undef SXD_HOST_ENTRY
const int32_t g_lSndNbHostFunctions = e_SndNbHost;
// Stops the build when a service is added or removed without this count being changed too.
static_assert(e_SndNbHost == 57);

#define SXD_MPEG_INDEX(r, n, b, d, p, a) e_##n,
enum eSndMpegIndex { SND_LIST_MPEG(SXD_MPEG_INDEX) e_SndNbMpeg };
#undef SXD_MPEG_INDEX
#define SXD_MPEG_ENTRY(r, n, b, d, p, a) {nullptr, "_" #n "@" #b},
stSndDriverFunctions g_a_stSndMpegFunctions[] = {SND_LIST_MPEG(SXD_MPEG_ENTRY)};
#undef SXD_MPEG_ENTRY
const int32_t g_lSndNbMpegFunctions = e_SndNbMpeg;
static_assert(e_SndNbMpeg == 26);

int32_t g_bSndHostBound = 0;
int32_t g_bSndMpegBound = 0;
// Filled once the host is bound; a handle stays null when its service is missing, because the stub
// returns zero.
void *g_hSndModuleMpeg = nullptr;
void *g_hSndModuleWav = nullptr;
void *g_hSndModuleCd = nullptr;

// Forwarders: only the services the drivers bind (A and D), each through its entry.
#define SXD_FORWARD_A(r, n, b, p, a)                                                                                   \
  r n p {                                                                                                              \
    auto p_fn = (decltype(&n))g_a_stSndHostFunctions[e_##n].p_fnFunction;                                              \
    if (!p_fn) {                                                                                                       \
      fn_vEmptyEntry(#n);                                                                                              \
      return stStub<decltype(&n)>::fn_Zero a;                                                                          \
    }                                                                                                                  \
    return p_fn a;                                                                                                     \
  }
#define SXD_FORWARD_D SXD_FORWARD_A
// Services of these two kinds expand to nothing and get no forwarder here.
#define SXD_FORWARD_N(r, n, b, p, a)
#define SXD_FORWARD_P(r, n, b, p, a)
// The kind letter is pasted into the macro name to pick the expansion. A service of kind A or D
// must also stand in the binding list, or its index does not exist and the build fails.
#define SXD_FORWARD(r, n, b, k, p, a) SXD_FORWARD_##k(r, n, b, p, a)
SND_LIST_HOST(SXD_FORWARD)
#undef SXD_FORWARD

#define SXD_FORWARD_MPEG(r, n, b, d, p, a)                                                                             \
  r n p {                                                                                                              \
    auto p_fn = (decltype(&n))g_a_stSndMpegFunctions[e_##n].p_fnFunction;                                              \
    if (!p_fn) {                                                                                                       \
      fn_vEmptyEntry(#n);                                                                                              \
      return stMpegStub<decltype(&n), (d)>::fn_Default a;                                                              \
    }                                                                                                                  \
    return p_fn a;                                                                                                     \
  }
SND_LIST_MPEG(SXD_FORWARD_MPEG)
#undef SXD_FORWARD_MPEG

void *SND_fn_pvGetProcSnd(void *p_vModule, const char *szName) {
  // A missing name is only reported; the null result makes the binding choose the stub.
  void *p_v = PLT_fn_p_vGetProcAddress(p_vModule, szName);
  if (!p_v) fprintf(stderr, "sound driver: the host module lacks %s\n", szName);
  return p_v;
}

// The first call decides: even a null host fills the table with stubs and sets the flag, so later
// calls change nothing.
void SND_fn_vBindHostSnd(void *p_vHost) {
  if (g_bSndHostBound) return;
#define SXD_BIND_HOST(n, b, panel)                                                                                     \
  {                                                                                                                    \
    void *p_v = p_vHost ? SND_fn_pvGetProcSnd(p_vHost, "_" #n "@" #b) : nullptr;                                       \
    g_a_stSndHostFunctions[e_##n].p_fnFunction =                                                                       \
        p_v ? (SND_tdpfnAny)p_v : (SND_tdpfnAny)&stStub<decltype(&n)>::fn_Zero;                                        \
  }
  // From here on no host slot is null, so the null test in the forwarders matters only for calls
  // made before binding.
  SND_LIST_HOSTBIND(SXD_BIND_HOST)
#undef SXD_BIND_HOST
  // The module handles are read right after their entries (they are the first three).
  g_hSndModuleMpeg = SND_fn_vGetHModuleMpeg();
  g_hSndModuleWav = SND_fn_vGetHModuleWav();
  g_hSndModuleCd = SND_fn_vGetHModuleCd();
  g_bSndHostBound = 1;
}

void SND_fn_vBindMpegSnd(void *p_vModule) {
  if (g_bSndMpegBound) return;
#define SXD_BIND_MPEG(r, n, b, d, p, a)                                                                                \
  {                                                                                                                    \
    void *p_v = p_vModule ? SND_fn_pvGetProcSnd(p_vModule, "_" #n "@" #b) : nullptr;                                   \
    g_a_stSndMpegFunctions[e_##n].p_fnFunction =                                                                       \
        p_v ? (SND_tdpfnAny)p_v : (SND_tdpfnAny)&stMpegStub<decltype(&n), (d)>::fn_Default;                            \
  }
  // Without an MPEG library each function answers with its listed default, so the export layer can
  // call the MPEG player without testing for it.
  SND_LIST_MPEG(SXD_BIND_MPEG)
#undef SXD_BIND_MPEG
  g_bSndMpegBound = 1;
}
