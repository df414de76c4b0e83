// velmo's binding of the driver families (one table per family, bound once per process).
#pragma once
#include <cstdint>

#include "snd/src/snd_families.h"

extern stSndDriverFunctions g_a_stMpegFunctions[E_lSndNbMpeg];
extern stSndDriverFunctions g_a_stSxdFunctions[E_lSndNbSxd];
extern stSndDriverFunctions g_a_stMidiFunctions[E_lSndNbMidi];
extern stSndDriverFunctions g_a_stCdFunctions[E_lSndNbCd];
extern const SND_tdpfnAny g_a_p_fnMpegStubs[E_lSndNbMpeg];
extern const SND_tdpfnAny g_a_p_fnSxdStubs[E_lSndNbSxd];
extern const SND_tdpfnAny g_a_p_fnMidiStubs[E_lSndNbMidi];
extern const SND_tdpfnAny g_a_p_fnCdStubs[E_lSndNbCd];
extern int32_t g_bMpegBound;
extern int32_t g_bSxdBound;
extern int32_t g_bCdBound;

// GetProcAddress of a family name; a missing name breaks into an attached debugger and
// is logged with the library's path (the binder then takes the stub).
void *SND_fn_pvGetProcDriver(void *p_vModule, const char *szName);
void SND_fn_vBindMpegDriver(void *p_vModule);
void SND_fn_vBindSxdDriver(void *p_vModule);
void SND_fn_vBindCdDriver(void *p_vModule); // MIDI and CD tables from one module
// Forgets the bindings (tests only: the engine binds once per process).
void SND_fn_vResetDriverBindings();

// ---- configuration and driver selection --------------------------------------------------
constexpr const char *C_szSndIniName = "SND_Qvx.INI";
extern char g_szSndSoftDir[256];
extern char g_szSndIniFile[256];
extern int32_t g_bSoundOn, g_bMpegOn, g_bCdOn, g_bWavOn;
extern void *g_hModuleWav, *g_hModuleCd, *g_hModuleMpeg;
// The supervisor switch read from the configuration (handed to the supervisor).
extern int32_t g_bSndSupervisorSetting;

void SND_fn_vInitDrivers(const stSndInitRecord *p_stParam);
void SND_fn_vFreeDrivers();
void *SND_fn_p_stDriverLoad(const char *szSection, void *const *a_p_vModules, long lCount);
void SND_fn_vReadDistanceSettings(tdrReal *p_rSatur, tdrReal *p_rFade);
int32_t SND_fn_bReadSupervisorSetting();
// Library path of a base name: "<soft directory>\<base>bvd.dll"; false when the name is
// not a plain name or the path is too long.
bool SND_fn_bMakeLibraryPath(const char *szBase, char *szOut, size_t ulOutSize);
// The library a module handle was loaded from ("" when unknown).
const char *SND_fn_szModulePath(void *p_vModule);

// ---- velmo's exports -----------------------------------------------------------------------
struct stSndExport {
  const char *szName; // decorated (plain for SND_fn_rGetRandomSnd_)
  SND_tdpfnAny p_fnFunction;
  char cBound; // 'A' drivers and panel, 'D' drivers only, 'N' and 'P' nobody
};
constexpr long C_lSndNbExports = 63;
extern const stSndExport g_a_stSndExports[C_lSndNbExports];
// A function of velmo's service list by export name; null when not on it.
void *SND_fn_pvGetExport(const char *szName);
