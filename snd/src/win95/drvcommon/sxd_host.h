// The host's services and the MPEG driver's functions as the driver libraries reach them:
// forwarders with the services' own names, bound at run time from velmo and from the MPEG
// library velmo chose (sxd_hostbind.cpp).
#pragma once
#include <cstdint>

#include "snd/src/snd_list_families.h"
#include "snd/src/snd_list_host.h"

#define SXD_DECLARE_HOST(r, n, b, k, p, a) r n p;
SND_LIST_HOST(SXD_DECLARE_HOST)
#undef SXD_DECLARE_HOST
#define SXD_DECLARE_MPEG(r, n, b, d, p, a) r n p;
SND_LIST_MPEG(SXD_DECLARE_MPEG)
#undef SXD_DECLARE_MPEG

// Binding tables, in binding order (57 host services, 26 MPEG functions).
extern stSndDriverFunctions g_a_stSndHostFunctions[];
extern const int32_t g_lSndNbHostFunctions;
extern stSndDriverFunctions g_a_stSndMpegFunctions[];
extern const int32_t g_lSndNbMpegFunctions;
extern int32_t g_bSndHostBound;
extern int32_t g_bSndMpegBound;
extern void *g_hSndModuleMpeg;
extern void *g_hSndModuleWav;
extern void *g_hSndModuleCd;

// Looks a name up in a module; a missing name is logged with the module's file name.
void *SND_fn_pvGetProcSnd(void *p_vModule, const char *szName);
// Bind once per library; later calls change nothing. A null module binds the stubs.
void SND_fn_vBindHostSnd(void *p_vHost);
void SND_fn_vBindMpegSnd(void *p_vModule);
