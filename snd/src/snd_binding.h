// The machinery every binding layer shares (velmo's driver families, the drivers' host
// and MPEG lists, the panel): entries, forwarders and stubs are generated from the
// interface lists with the X macros below, so a name, a signature or an argument count
// cannot differ between the sides.
#pragma once
#include <cstdint>
#include <type_traits>

#include "snd/src/snd_types.h"

#define SND_STR_(x) #x
#define SND_STR(x) SND_STR_(x)
#define SND_DECORATED(name, bytes) "_" #name "@" #bytes

// Functions a driver library exports by name (the sample-driver family).
#define SND_DRIVER_EXPORT __attribute__((visibility("default")))

template <class R, class... A> constexpr long fn_lSndArgCount(R (*)(A...)) { return sizeof...(A); }

// What a default stub returns: nothing, null, or the list's default value.
template <class R> inline R fn_xSndDefault(long lDefault) {
  if constexpr (std::is_void_v<R>) return;
  else if constexpr (std::is_pointer_v<R>) return nullptr;
  else return static_cast<R>(lDefault);
}
template <long D, class R, class... A> R fn_xSndStub(A...) { return fn_xSndDefault<R>(D); }
template <long D, class R, class... A> constexpr auto fn_p_fnSndStubFor(R (*)(A...)) {
  return &fn_xSndStub<D, R, A...>;
}

// The function an entry holds, for a forwarder: the entry when bound, else (after a
// break into an attached debugger and a log line) the stub, so an empty entry is never called.
SND_tdpfnAny SND_fn_p_fnEntryOrStub(const stSndDriverFunctions *p_stEntry, SND_tdpfnAny p_fnStub);
// Stops in an attached debugger; does nothing otherwise.
void SND_fn_vDebugBreak();

// ---- generators -----------------------------------------------------------------------

// A family list entry: X(result, name, bytes, default, (params), (args)).
#define SND_X_DECLARE(ret, name, bytes, dflt, params, args) ret name params;
#define SND_X_DECLARE_EXPORT(ret, name, bytes, dflt, params, args) SND_DRIVER_EXPORT ret name params;
#define SND_X_ENUM(ret, name, bytes, dflt, params, args) E_##name,
#define SND_X_ENTRY(ret, name, bytes, dflt, params, args) {nullptr, SND_DECORATED(name, bytes)},
#define SND_X_STUB(ret, name, bytes, dflt, params, args) reinterpret_cast<SND_tdpfnAny>(fn_p_fnSndStubFor<dflt>(&name)),
#define SND_X_CHECK(ret, name, bytes, dflt, params, args)                                                              \
  static_assert(fn_lSndArgCount(&name) * 4 == (bytes), "argument bytes of " #name);
#define SND_X_FORWARD(table, ret, name, bytes, dflt, params, args)                                                     \
  ret name params {                                                                                                    \
    return reinterpret_cast<decltype(&name)>(SND_fn_p_fnEntryOrStub(                                                   \
        &table[E_##name], reinterpret_cast<SND_tdpfnAny>(fn_p_fnSndStubFor<dflt>(&name)))) args;                       \
  }

// Binds one list once: each entry gets the module's function of its name (or its stub
// when the module is null or lacks the name; p_fnLookup logs the missing name).
typedef void *(*SND_tdpfnLookup)(void *p_vModule, const char *szName);
void SND_fn_vBindList(stSndDriverFunctions *a_stEntries, const SND_tdpfnAny *a_p_fnStubs, long lCount, void *p_vModule,
                      SND_tdpfnLookup p_fnLookup);
