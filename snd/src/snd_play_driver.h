// Thin operations of the playback core onto the driver families.
#pragma once
#include <cstdint>

#include "snd/src/snd_types.h"

void SND_fn_vSetMasterVolumePlay(int32_t lVolume);
uint8_t SND_fn_ucGetMasterVolumePlay();
void SND_fn_vSetStereoPlay(int32_t bStereo);
int32_t SND_fn_bGetStereoPlay();
int32_t SND_fn_iInitBankPlay(int32_t lBank);
int32_t SND_fn_bTestInitBankPlay(int32_t lBank);
void SND_fn_vDesInitBankPlay(int32_t lBank);
void SND_fn_vDesInitAllBanksPlay();
void SND_fn_vSetEffectPlay(int32_t lEffect);
tdlSndMicro SND_fn_lCreateMicroPlay(const stMicroParam *p_stParam);
void SND_fn_vDestroyMicroPlay(tdlSndMicro hMicro);
void SND_fn_vSetMicroParamPlay(tdlSndMicro hMicro, const stMicroParam *p_stParam);
void SND_fn_vGetTargetLabelPlay(char *szBuffer, int32_t lLength);
void SND_fn_vSetupTargetPlay();
int32_t SND_fn_bCanSetupTargetPlay();
// Transitions of the theme player: a sample resource only (else warning 19 and -1).
tdlSndTransition SND_fn_lPlayTransitionPlay(stSoundResource *p_stRes, stSoundResource *p_stNext,
                                            SND_tdpfnTransitionEnd p_fnEnd);
int32_t SND_fn_bSetNextTransitionPlay(tdlSndTransition hTransition, stSoundResource *p_stNext);
void SND_fn_vStopTransitionPlay(tdlSndTransition hTransition);
void SND_fn_vPauseTransitionPlay(tdlSndTransition hTransition);
void SND_fn_vResumeTransitionPlay(tdlSndTransition hTransition);
// Release in the order CD, MIDI, sample; restore in the order sample, MIDI, CD.
void SND_fn_vReleaseAllDevicesPlay();
void SND_fn_vRestoreAllDevicesPlay();
int32_t SND_fn_bTestInitAllPlay();

// Without caller yet.
void SND_fn_vFreeVoicePlay(intptr_t hVoice);
void SND_fn_vFreeAllVoicesPlay();
int32_t SND_fn_bIsSplitPlaying(intptr_t hVoice);
int32_t SND_fn_lGetSwitchKind(const stSoundResource *p_stRes);
void SND_fn_vCopySwitchBody(stSoundResource *p_stTo, const stSoundResource *p_stFrom);
void SND_fn_vCopySplitBody(stSoundResource *p_stTo, const stSoundResource *p_stFrom);
void SND_fn_vNothingPlay();
int32_t SND_fn_lFailedPlay();
