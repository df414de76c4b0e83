// The driver libraries' binding of velmo's services (and of the MPEG driver velmo chose).
// Compiled into each driver library (and, with SND_DRVHOST_PANEL defined, into the option
// panel, which binds neither the block-index memory services nor MPEG). Everything here
// is hidden in the library: its forwarders carry the same C names as velmo's exports and
// must bind to the library's own copies.
#pragma once
#include <cstdint>

#include "snd/src/snd_families.h"
#include "snd/src/snd_kernel.h"

// The panel's list leaves out the block-index memory services (panel flag 0).
#define SND_HOSTBIND_KEEP_1(...) __VA_ARGS__
#ifdef SND_DRVHOST_PANEL
#define SND_HOSTBIND_KEEP_0(...)
#else
#define SND_HOSTBIND_KEEP_0(...) __VA_ARGS__
#endif
#define SND_X_DRVHOST_ENUM(name, bytes, panel) SND_HOSTBIND_KEEP_##panel(E_lHost_##name, )
enum eSndHostIndex { SND_LIST_HOSTBIND(SND_X_DRVHOST_ENUM) E_lSndNbHost };

extern stSndDriverFunctions g_a_stSndHostFunctions[E_lSndNbHost];
extern int32_t g_bSndHostBound;
extern void *g_hSndModuleMpeg;
extern void *g_hSndModuleWav;
extern void *g_hSndModuleCd;

// GetProcAddress; a missing name is logged (and stops in an attached debugger); the
// binder then takes the default stub.
void *SND_fn_pvGetProcSnd(void *p_vModule, const char *szName);
// Binds the host list once from velmo's module (null: every service is its stub), then
// reads the three module handles through the bound services.
void SND_fn_vBindHostSnd(void *p_vHost);

#ifndef SND_DRVHOST_PANEL
extern stSndDriverFunctions g_a_stSndMpegFunctions[E_lSndNbMpeg];
extern int32_t g_bSndMpegBound;
// Binds the MPEG list once (null: every MPEG function is its stub, plays give -1).
void SND_fn_vBindMpegSnd(void *p_vModule);
#endif
