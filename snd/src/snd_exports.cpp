// velmo's service list as a table: the configuration looks its own capability tests up
// here (a test named in the configuration can only be one of velmo's services), and the
// tests compare it with what the program really exports.
#include <cstring>

#include "snd/src/snd_drivers.h"
#include "snd/src/snd_kernel.h"

#define SND_EXPORT_NAME_A(name, bytes) SND_DECORATED(name, bytes)
#define SND_EXPORT_NAME_D(name, bytes) SND_DECORATED(name, bytes)
#define SND_EXPORT_NAME_N(name, bytes) SND_DECORATED(name, bytes)
#define SND_EXPORT_NAME_P(name, bytes) #name
#define SND_X_EXPORT(ret, name, bytes, bound, params, args)                                                            \
  {SND_EXPORT_NAME_##bound(name, bytes), reinterpret_cast<SND_tdpfnAny>(&name), SND_STR(bound)[0]},
#define SND_X_CHECK_HOST(ret, name, bytes, bound, params, args)                                                        \
  static_assert(fn_lSndArgCount(&name) * 4 == (bytes), "argument bytes of " #name);                                    \
  enum : long { C_lSndBytes_##name = bytes };
#define SND_X_CHECK_HOSTBIND(name, bytes, panel)                                                                       \
  static_assert(C_lSndBytes_##name == (bytes), "host list entry " #name " differs from the export list");

SND_LIST_HOST(SND_X_CHECK_HOST)
SND_LIST_HOSTBIND(SND_X_CHECK_HOSTBIND)

const stSndExport g_a_stSndExports[C_lSndNbExports] = {SND_LIST_HOST(SND_X_EXPORT)};

void *SND_fn_pvGetExport(const char *szName) {
  if (szName == nullptr) return nullptr;
  for (const stSndExport &st : g_a_stSndExports)
    if (std::strcmp(st.szName, szName) == 0) return reinterpret_cast<void *>(st.p_fnFunction);
  return nullptr;
}
