// The driver function families: the one list per family from which velmo's binding
// tables, forwarders and default stubs, the drivers' own declarations and their MPEG
// binding are made.
//
// X(result, name, argument bytes, default result, (parameters), (arguments))
// Table order is the order below; the decorated export name is "_" name "@" bytes and
// bytes is 4 x the parameter count (checked at compile time). The default result is
// what the stub returns (ignored for void functions).
#pragma once
#include <cstdint>

#include "snd/src/snd_types.h"

// Sample driver (cardsnd, mmsnd): 47 functions.
#define SND_LIST_SXD(X)                                                                                                \
  X(tdlSndVoice, SND_fn_lPlaySxd, 20, -1,                                                                              \
    (stSoundResource * p_stRes, stSoundParam * p_stParam, int32_t lPriority, SND_tdpfnVoiceEnd p_fnEnd,                \
     intptr_t lUser),                                                                                                  \
    (p_stRes, p_stParam, lPriority, p_fnEnd, lUser))                                                                   \
  X(void, SND_fn_vRemoveCallbackSxd, 4, 0, (tdlSndVoice hVoice), (hVoice))                                             \
  X(int32_t, SND_fn_bSetParamSxd, 8, 0, (tdlSndVoice hVoice, stSoundParam * p_stParam), (hVoice, p_stParam))           \
  X(int32_t, SND_fn_bTestIsPlayingSxd, 4, 0, (tdlSndVoice hVoice), (hVoice))                                           \
  X(void, SND_fn_vStopSxd, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                       \
  X(void, SND_fn_vPauseSxd, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                      \
  X(void, SND_fn_vResumeSxd, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                     \
  X(void, SND_fn_vSetSoundVolumeSxd, 4, 0, (int32_t lVolume), (lVolume))                                               \
  X(uint8_t, SND_fn_ucGetSoundVolumeSxd, 0, 0, (), ())                                                                 \
  X(void, SND_fn_vSetStereoSxd, 4, 0, (int32_t bStereo), (bStereo))                                                    \
  X(int32_t, SND_fn_bGetStereoSxd, 0, 0, (), ())                                                                       \
  X(int32_t, SND_fn_iInitSxd, 4, 0, (const stSndInitRecord *p_stInit), (p_stInit))                                     \
  X(int32_t, SND_fn_bTestInitSxd, 0, 0, (), ())                                                                        \
  X(void, SND_fn_vDesInitSxd, 0, 0, (), ())                                                                            \
  X(int32_t, SND_fn_iInitBnkSxd, 4, 0, (int32_t lBank), (lBank))                                                       \
  X(int32_t, SND_fn_bTestInitBnkSxd, 4, 0, (int32_t lBank), (lBank))                                                   \
  X(void, SND_fn_vDesInitBnkSxd, 4, 0, (int32_t lBank), (lBank))                                                       \
  X(void, SND_fn_vDesInitAllBnkSxd, 0, 0, (), ())                                                                      \
  X(void, SND_fn_vSetEffectSxd, 4, 0, (int32_t lEffect), (lEffect))                                                    \
  X(tdlSndMicro, SND_fn_lCreateMicroSxd, 4, 0, (const stMicroParam *p_stParam), (p_stParam))                           \
  X(void, SND_fn_vSetMicroParamSxd, 8, 0, (tdlSndMicro hMicro, const stMicroParam *p_stParam), (hMicro, p_stParam))    \
  X(void, SND_fn_vDestroyMicroSxd, 4, 0, (tdlSndMicro hMicro), (hMicro))                                               \
  X(tdlSndBuffer, SND_fn_lCreateNewBufferSxd, 28, 0,                                                                   \
    (uint32_t ulFrames, uint32_t ulBits, uint32_t ulChannels, uint32_t ulRate, stSoundParam * p_stParam,               \
     SND_tdpfnBufferRefill p_fnRefill, intptr_t lUser),                                                                \
    (ulFrames, ulBits, ulChannels, ulRate, p_stParam, p_fnRefill, lUser))                                              \
  X(void, SND_fn_vSetParamBufferSxd, 8, 0, (tdlSndBuffer hBuffer, stSoundParam * p_stParam), (hBuffer, p_stParam))     \
  X(void, SND_fn_vDeleteBufferSxd, 4, 0, (tdlSndBuffer hBuffer), (hBuffer))                                            \
  X(void, SND_fn_vPauseBufferSxd, 4, 0, (tdlSndBuffer hBuffer), (hBuffer))                                             \
  X(void, SND_fn_vResumeBufferSxd, 4, 0, (tdlSndBuffer hBuffer), (hBuffer))                                            \
  X(void *, SND_fn_pvGetPtrBufferSxd, 4, 0, (tdlSndBuffer hBuffer), (hBuffer))                                         \
  X(tdrReal, SND_fn_rGetPosBufferSxd, 4, 0, (tdlSndBuffer hBuffer), (hBuffer))                                         \
  X(void, SND_fn_vConvertResDiskToMemSxd, 12, 0,                                                                       \
    (const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData), (p_stDisk, p_stRes, p_vData))      \
  X(int32_t, SND_fn_bLoadResScriptSxd, 8, 0, (const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes),          \
    (p_stDisk, p_stRes))                                                                                               \
  X(int32_t, SND_fn_bLoadResBinarySxd, 12, 0,                                                                          \
    (const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData), (p_stDisk, p_stRes, p_vData))      \
  X(void, SND_fn_vUnLoadResSxd, 4, 0, (stSoundResource * p_stRes), (p_stRes))                                          \
  X(int32_t, SND_fn_bIsResLoadedSxd, 4, 0, (stSoundResource * p_stRes), (p_stRes))                                     \
  X(tdrReal, SND_fn_rGetPosSxd, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                  \
  X(tdrReal, SND_fn_rGetLengthSxd, 4, 0, (tdlSndVoice hVoice), (hVoice))                                               \
  X(tdlSndTransition, SND_fn_lPlayTransitionSxd, 12, 0,                                                                \
    (stSoundResource * p_stRes, stSoundResource * p_stNext, SND_tdpfnTransitionEnd p_fnEnd),                           \
    (p_stRes, p_stNext, p_fnEnd))                                                                                      \
  X(int32_t, SND_fn_bSetNextTransitionSxd, 8, 0, (tdlSndTransition hTransition, stSoundResource * p_stNext),           \
    (hTransition, p_stNext))                                                                                           \
  X(void, SND_fn_vStopTransitionSxd, 4, 0, (tdlSndTransition hTransition), (hTransition))                              \
  X(void, SND_fn_vPauseTransitionSxd, 4, 0, (tdlSndTransition hTransition), (hTransition))                             \
  X(void, SND_fn_vResumeTransitionSxd, 4, 0, (tdlSndTransition hTransition), (hTransition))                            \
  X(void, SND_fn_vReleaseDriverSxd, 0, 0, (), ())                                                                      \
  X(void, SND_fn_vRestoreDriverSxd, 0, 0, (), ())                                                                      \
  X(void, SND_fn_vGetTargetLabelSxd, 8, 0, (char *szBuffer, int32_t lLength), (szBuffer, lLength))                     \
  X(void, SND_fn_vSetupTargetSxd, 0, 0, (), ())                                                                        \
  X(int32_t, SND_fn_bCanSetupTargetSxd, 0, 0, (), ())                                                                  \
  X(int32_t, SND_fn_bCanFreeDataSample, 0, 0, (), ())

// MPEG: 26 functions (an outside library; the sample drivers bind them again for
// resources of their MPEG memory kind).
#define SND_LIST_MPEG(X)                                                                                               \
  X(tdlSndVoice, SND_fn_lPlayMPEG, 20, -1,                                                                             \
    (stSoundResource * p_stRes, const stSxdVoiceParam *p_stParam, int32_t lPriority, SND_tdpfnVoiceEnd p_fnEnd,        \
     intptr_t lUser),                                                                                                  \
    (p_stRes, p_stParam, lPriority, p_fnEnd, lUser))                                                                   \
  X(void, SND_fn_vRemoveCallbackMPEG, 4, 0, (tdlSndVoice hVoice), (hVoice))                                            \
  X(int32_t, SND_fn_bSetParamMPEG, 8, 0, (tdlSndVoice hVoice, const stSxdVoiceParam *p_stParam), (hVoice, p_stParam))  \
  X(int32_t, SND_fn_bTestIsPlayingMPEG, 4, 0, (tdlSndVoice hVoice), (hVoice))                                          \
  X(void, SND_fn_vStopMPEG, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                      \
  X(void, SND_fn_vPauseMPEG, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                     \
  X(void, SND_fn_vResumeMPEG, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                    \
  X(int32_t, SND_fn_iInitMPEG, 4, 0, (const stSndInitRecord *p_stInit), (p_stInit))                                    \
  X(int32_t, SND_fn_bTestInitMPEG, 0, 0, (), ())                                                                       \
  X(void, SND_fn_vDesInitMPEG, 0, 0, (), ())                                                                           \
  X(tdxSndMpegRes, SND_fn_tdGetResForVoiceMPEG, 4, 0, (tdlSndVoice hVoice), (hVoice))                                  \
  X(void, SND_fn_vConvertResDiskToMemMPEG, 12, 0,                                                                      \
    (const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData), (p_stDisk, p_stRes, p_vData))      \
  X(int32_t, SND_fn_bLoadResScriptMPEG, 8, 0, (const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes),         \
    (p_stDisk, p_stRes))                                                                                               \
  X(int32_t, SND_fn_bLoadResBinaryMPEG, 12, 0,                                                                         \
    (const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData), (p_stDisk, p_stRes, p_vData))      \
  X(void, SND_fn_vUnLoadResMPEG, 4, 0, (stSoundResource * p_stRes), (p_stRes))                                         \
  X(int32_t, SND_fn_bIsResLoadedMPEG, 4, 0, (stSoundResource * p_stRes), (p_stRes))                                    \
  X(tdrReal, SND_fn_rGetPosMPEG, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                 \
  X(tdrReal, SND_fn_rGetLengthMPEG, 4, 0, (tdlSndVoice hVoice), (hVoice))                                              \
  X(tdlSndTransition, SND_fn_lPlayTransitionMPEG, 12, 0,                                                               \
    (stSoundResource * p_stRes, stSoundResource * p_stNext, SND_tdpfnTransitionEnd p_fnEnd),                           \
    (p_stRes, p_stNext, p_fnEnd))                                                                                      \
  X(int32_t, SND_fn_bSetNextTransitionMPEG, 8, 0, (tdlSndTransition hTransition, stSoundResource * p_stNext),          \
    (hTransition, p_stNext))                                                                                           \
  X(void, SND_fn_vStopTransitionMPEG, 4, 0, (tdlSndTransition hTransition), (hTransition))                             \
  X(void, SND_fn_vPauseTransitionMPEG, 4, 0, (tdlSndTransition hTransition), (hTransition))                            \
  X(void, SND_fn_vResumeTransitionMPEG, 4, 0, (tdlSndTransition hTransition), (hTransition))                           \
  X(void, SND_fn_vReleaseDriverMPEG, 0, 0, (), ())                                                                     \
  X(void, SND_fn_vRestoreDriverMPEG, 0, 0, (), ())                                                                     \
  X(int32_t, SND_fn_bCanFreeDataMPEG, 0, 0, (), ())

// MIDI: 21 functions, bound with the CD-audio ones from the library of "DLL_Cd".
#define SND_LIST_MIDI(X)                                                                                               \
  X(int32_t, SND_fn_bLoadResScriptMidi, 8, 0, (const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes),         \
    (p_stDisk, p_stRes))                                                                                               \
  X(int32_t, SND_fn_bLoadResBinaryMidi, 12, 0,                                                                         \
    (const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData), (p_stDisk, p_stRes, p_vData))      \
  X(int32_t, SND_fn_bIsResLoadedMidi, 4, 0, (stSoundResource * p_stRes), (p_stRes))                                    \
  X(int32_t, SND_fn_bSetParamMidi, 8, 0, (tdlSndVoice hVoice, stSoundParam * p_stParam), (hVoice, p_stParam))          \
  X(int32_t, SND_fn_bTestInitMidi, 0, 0, (), ())                                                                       \
  X(int32_t, SND_fn_bTestIsPlayingMidi, 4, 0, (tdlSndVoice hVoice), (hVoice))                                          \
  X(int32_t, SND_fn_iInitMidi, 4, 0, (const stSndInitRecord *p_stInit), (p_stInit))                                    \
  X(tdlSndVoice, SND_fn_lPlayMidi, 20, -1,                                                                             \
    (stSoundResource * p_stRes, stSoundParam * p_stParam, int32_t lPriority, SND_tdpfnVoiceEnd p_fnEnd,                \
     intptr_t lUser),                                                                                                  \
    (p_stRes, p_stParam, lPriority, p_fnEnd, lUser))                                                                   \
  X(tdlSndVoice, SND_fn_lPlayMidiWithFade, 28, 0,                                                                      \
    (stSoundResource * p_stRes, stSoundParam * p_stParam, int32_t lPriority, SND_tdpfnVoiceEnd p_fnEnd,                \
     intptr_t lUser, int32_t lFadeA, int32_t lFadeB),                                                                  \
    (p_stRes, p_stParam, lPriority, p_fnEnd, lUser, lFadeA, lFadeB))                                                   \
  X(void, SND_fn_vConvertResDiskToMemMidi, 12, 0,                                                                      \
    (const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData), (p_stDisk, p_stRes, p_vData))      \
  X(void, SND_fn_vDesInitMidi, 0, 0, (), ())                                                                           \
  X(void, SND_fn_vPauseMidi, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                     \
  X(void, SND_fn_vResumeMidi, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                    \
  X(void, SND_fn_vRemoveCallbackMidi, 4, 0, (tdlSndVoice hVoice), (hVoice))                                            \
  X(void, SND_fn_vStopMidi, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                      \
  X(void, SND_fn_vUnLoadResMidi, 4, 0, (stSoundResource * p_stRes), (p_stRes))                                         \
  X(void, SND_fn_vReleaseDriverMidi, 0, 0, (), ())                                                                     \
  X(void, SND_fn_vRestoreDriverMidi, 0, 0, (), ())                                                                     \
  X(tdrReal, SND_fn_rGetPosMidi, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                 \
  X(tdrReal, SND_fn_rGetLengthMidi, 4, 0, (tdlSndVoice hVoice), (hVoice))                                              \
  X(int32_t, SND_fn_bCanFreeDataMidi, 0, 0, (), ())

// CD audio: 20 functions (the mixed "Cd"/"CD" endings are part of the interface).
#define SND_LIST_CD(X)                                                                                                 \
  X(int32_t, SND_fn_bLoadResScriptCd, 8, 0, (const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes),           \
    (p_stDisk, p_stRes))                                                                                               \
  X(int32_t, SND_fn_bLoadResBinaryCd, 12, 0,                                                                           \
    (const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData), (p_stDisk, p_stRes, p_vData))      \
  X(int32_t, SND_fn_bSetParamCD, 8, 0, (tdlSndVoice hVoice, stSoundParam * p_stParam), (hVoice, p_stParam))            \
  X(int32_t, SND_fn_bTestInitCD, 0, 0, (), ())                                                                         \
  X(int32_t, SND_fn_bTestIsPlayingCD, 4, 0, (tdlSndVoice hVoice), (hVoice))                                            \
  X(int32_t, SND_fn_iInitCD, 4, 0, (const stSndInitRecord *p_stInit), (p_stInit))                                      \
  X(int32_t, SND_fn_lNextCDTrack, 0, 0, (), ())                                                                        \
  X(tdlSndVoice, SND_fn_lPlayCD, 20, -1,                                                                               \
    (stSoundResource * p_stRes, stSoundParam * p_stParam, int32_t lPriority, SND_tdpfnVoiceEnd p_fnEnd,                \
     intptr_t lUser),                                                                                                  \
    (p_stRes, p_stParam, lPriority, p_fnEnd, lUser))                                                                   \
  X(tdlSndVoice, SND_fn_lPlayCDWithFade, 28, 0,                                                                        \
    (stSoundResource * p_stRes, stSoundParam * p_stParam, int32_t lPriority, SND_tdpfnVoiceEnd p_fnEnd,                \
     intptr_t lUser, int32_t lFadeA, int32_t lFadeB),                                                                  \
    (p_stRes, p_stParam, lPriority, p_fnEnd, lUser, lFadeA, lFadeB))                                                   \
  X(void, SND_fn_vConvertResDiskToMemCD, 12, 0,                                                                        \
    (const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData), (p_stDisk, p_stRes, p_vData))      \
  X(void, SND_fn_vDesInitCD, 0, 0, (), ())                                                                             \
  X(void, SND_fn_vPauseCD, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                       \
  X(void, SND_fn_vRemoveCallbackCD, 4, 0, (tdlSndVoice hVoice), (hVoice))                                              \
  X(void, SND_fn_vResumeCD, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                      \
  X(void, SND_fn_vStopCD, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                        \
  X(void, SND_fn_vStopCDWithFade, 8, 0, (tdlSndVoice hVoice, int32_t lFade), (hVoice, lFade))                          \
  X(void, SND_fn_vReleaseDriverCD, 0, 0, (), ())                                                                       \
  X(void, SND_fn_vRestoreDriverCD, 0, 0, (), ())                                                                       \
  X(tdrReal, SND_fn_rGetPosCD, 4, 0, (tdlSndVoice hVoice), (hVoice))                                                   \
  X(tdrReal, SND_fn_rGetLengthCD, 4, 0, (tdlSndVoice hVoice), (hVoice))
