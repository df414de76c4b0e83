// velmo's side of the driver families: one binding entry, forwarder and default stub per
// function, all generated from snd_list_families.h.
#include "snd/src/snd_drivers.h"

#include <cstdio>

#include "platform/plat_dynlib.h"
#include "snd/src/snd_kernel.h"

// Expands the family lists into compile-time checks, tables and forwarders, so that a call by a
// family function's name reaches the loaded library. A forwarder looks up its entry by the enum
// index and calls the bound function, or the stub with a log line while the entry is still null.
// The bind functions fill each table once, and later calls change nothing until the bindings are
// reset. The checks demand four bytes for each argument: a function with two parameters must be
// listed with 8.
SND_LIST_SXD(SND_X_CHECK)
SND_LIST_MPEG(SND_X_CHECK)
SND_LIST_MIDI(SND_X_CHECK)
SND_LIST_CD(SND_X_CHECK)
static_assert(E_lSndNbMpeg == 26 && E_lSndNbSxd == 47 && E_lSndNbMidi == 21 && E_lSndNbCd == 20);

// Entries, enum values and stubs expand from the same list in the same order, so one index means
// the same function in each. The function pointer stays null until the family is bound.
stSndDriverFunctions g_a_stMpegFunctions[E_lSndNbMpeg] = {SND_LIST_MPEG(SND_X_ENTRY)};
stSndDriverFunctions g_a_stSxdFunctions[E_lSndNbSxd] = {SND_LIST_SXD(SND_X_ENTRY)};
stSndDriverFunctions g_a_stMidiFunctions[E_lSndNbMidi] = {SND_LIST_MIDI(SND_X_ENTRY)};
stSndDriverFunctions g_a_stCdFunctions[E_lSndNbCd] = {SND_LIST_CD(SND_X_ENTRY)};
const SND_tdpfnAny g_a_p_fnMpegStubs[E_lSndNbMpeg] = {SND_LIST_MPEG(SND_X_STUB)};
const SND_tdpfnAny g_a_p_fnSxdStubs[E_lSndNbSxd] = {SND_LIST_SXD(SND_X_STUB)};
const SND_tdpfnAny g_a_p_fnMidiStubs[E_lSndNbMidi] = {SND_LIST_MIDI(SND_X_STUB)};
const SND_tdpfnAny g_a_p_fnCdStubs[E_lSndNbCd] = {SND_LIST_CD(SND_X_STUB)};
int32_t g_bMpegBound;
int32_t g_bSxdBound;
int32_t g_bCdBound;

// A list hands its macro six arguments and no table, so each family needs a wrapper that adds its
// own.
#define SND_X_FORWARD_SXD(ret, name, bytes, dflt, params, args)                                                        \
  SND_X_FORWARD(g_a_stSxdFunctions, ret, name, bytes, dflt, params, args)
#define SND_X_FORWARD_MPEG(ret, name, bytes, dflt, params, args)                                                       \
  SND_X_FORWARD(g_a_stMpegFunctions, ret, name, bytes, dflt, params, args)
#define SND_X_FORWARD_MIDI(ret, name, bytes, dflt, params, args)                                                       \
  SND_X_FORWARD(g_a_stMidiFunctions, ret, name, bytes, dflt, params, args)
#define SND_X_FORWARD_CD(ret, name, bytes, dflt, params, args)                                                         \
  SND_X_FORWARD(g_a_stCdFunctions, ret, name, bytes, dflt, params, args)
extern "C" {
SND_LIST_SXD(SND_X_FORWARD_SXD)
SND_LIST_MPEG(SND_X_FORWARD_MPEG)
SND_LIST_MIDI(SND_X_FORWARD_MIDI)
SND_LIST_CD(SND_X_FORWARD_CD)
}

// A null result is passed back as it is; SND_fn_vBindList then stores the stub.
void *SND_fn_pvGetProcDriver(void *p_vModule, const char *szName) {
  void *p_vFound = PLT_fn_p_vGetProcAddress(p_vModule, szName);
  if (p_vFound == nullptr) {
    char szLine[600];
    std::snprintf(szLine, sizeof szLine, "driver library %s lacks %s: default stub bound",
                  SND_fn_szModulePath(p_vModule), szName);
    SND_fn_vLogLine(szLine);
    SND_fn_vDebugBreak();
  }
  return p_vFound;
}

namespace {
void fn_vBindOnce(int32_t *p_bBound, stSndDriverFunctions *a_stTable, const SND_tdpfnAny *a_p_fnStubs, long lCount,
                  void *p_vModule) {
  // The flag is also set after binding a null module, so a library offered later does not replace
  // the stubs.
  if (*p_bBound) return;
  SND_fn_vBindList(a_stTable, a_p_fnStubs, lCount, p_vModule, SND_fn_pvGetProcDriver);
  *p_bBound = 1;
}
} // namespace

void SND_fn_vBindMpegDriver(void *p_vModule) {
  fn_vBindOnce(&g_bMpegBound, g_a_stMpegFunctions, g_a_p_fnMpegStubs, E_lSndNbMpeg, p_vModule);
}

void SND_fn_vBindSxdDriver(void *p_vModule) {
  fn_vBindOnce(&g_bSxdBound, g_a_stSxdFunctions, g_a_p_fnSxdStubs, E_lSndNbSxd, p_vModule);
}

void SND_fn_vBindCdDriver(void *p_vModule) {
  // One flag covers both tables, which are bound together from the same module.
  if (g_bCdBound) return;
  SND_fn_vBindList(g_a_stMidiFunctions, g_a_p_fnMidiStubs, E_lSndNbMidi, p_vModule, SND_fn_pvGetProcDriver);
  SND_fn_vBindList(g_a_stCdFunctions, g_a_p_fnCdStubs, E_lSndNbCd, p_vModule, SND_fn_pvGetProcDriver);
  g_bCdBound = 1;
}

// Clears the entries as well as the flags, so a forwarder called before the next binding falls
// back to its stub instead of entering a library that may be gone.
void SND_fn_vResetDriverBindings() {
  for (auto &st : g_a_stMpegFunctions) st.p_fnFunction = nullptr;
  for (auto &st : g_a_stSxdFunctions) st.p_fnFunction = nullptr;
  for (auto &st : g_a_stMidiFunctions) st.p_fnFunction = nullptr;
  for (auto &st : g_a_stCdFunctions) st.p_fnFunction = nullptr;
  g_bMpegBound = g_bSxdBound = g_bCdBound = 0;
}
