// The playback core's thin operations onto the driver families (volume, stereo, bank
// hooks, effect, micros, label and set-up, theme transitions, release and restore of
// every device) and its small operations that nothing calls yet.
#include <cstring>

#include "snd/src/snd_families.h"
#include "snd/src/snd_kernel.h"
#include "snd/src/snd_play.h"
#include "snd/src/snd_play_driver.h"

// Passes playback-core calls on to the driver families and keeps no state of its own. Volume,
// stereo, banks, effects, micros and transitions go straight to the sample family, while device
// release, restore and the start-up test span the CD, MIDI and sample families. The last functions
// work on the shared voice table or on resource bodies instead of a driver.
void SND_fn_vSetMasterVolumePlay(int32_t lVolume) { SND_fn_vSetSoundVolumeSxd(lVolume); }
uint8_t SND_fn_ucGetMasterVolumePlay() { return SND_fn_ucGetSoundVolumeSxd(); }
void SND_fn_vSetStereoPlay(int32_t bStereo) { SND_fn_vSetStereoSxd(bStereo); }
int32_t SND_fn_bGetStereoPlay() { return SND_fn_bGetStereoSxd(); }
int32_t SND_fn_iInitBankPlay(int32_t lBank) { return SND_fn_iInitBnkSxd(lBank); }
int32_t SND_fn_bTestInitBankPlay(int32_t lBank) { return SND_fn_bTestInitBnkSxd(lBank); }
void SND_fn_vDesInitBankPlay(int32_t lBank) { SND_fn_vDesInitBnkSxd(lBank); }
void SND_fn_vDesInitAllBanksPlay() { SND_fn_vDesInitAllBnkSxd(); }
void SND_fn_vSetEffectPlay(int32_t lEffect) { SND_fn_vSetEffectSxd(lEffect); }
tdlSndMicro SND_fn_lCreateMicroPlay(const stMicroParam *p_stParam) { return SND_fn_lCreateMicroSxd(p_stParam); }
void SND_fn_vDestroyMicroPlay(tdlSndMicro hMicro) { SND_fn_vDestroyMicroSxd(hMicro); }
void SND_fn_vSetMicroParamPlay(tdlSndMicro hMicro, const stMicroParam *p_stParam) {
  SND_fn_vSetMicroParamSxd(hMicro, p_stParam);
}
void SND_fn_vGetTargetLabelPlay(char *szBuffer, int32_t lLength) { SND_fn_vGetTargetLabelSxd(szBuffer, lLength); }
void SND_fn_vSetupTargetPlay() { SND_fn_vSetupTargetSxd(); }
int32_t SND_fn_bCanSetupTargetPlay() { return SND_fn_bCanSetupTargetSxd(); }

tdlSndTransition SND_fn_lPlayTransitionPlay(stSoundResource *p_stRes, stSoundResource *p_stNext,
                                            SND_tdpfnTransitionEnd p_fnEnd) {
  // The theme player in snd_sequence.cpp makes its own type check and calls the sample driver
  // directly, so a change to this test does not reach it.
  if (p_stRes == nullptr || p_stRes->eType != TYPE_SAMPLE) {
    SND_fn_vDisplayError(C_uwSndErrResourceType, "");
    return C_lSndPlayFailed;
  }
  return SND_fn_lPlayTransitionSxd(p_stRes, p_stNext, p_fnEnd);
}
int32_t SND_fn_bSetNextTransitionPlay(tdlSndTransition hTransition, stSoundResource *p_stNext) {
  return SND_fn_bSetNextTransitionSxd(hTransition, p_stNext);
}
void SND_fn_vStopTransitionPlay(tdlSndTransition hTransition) { SND_fn_vStopTransitionSxd(hTransition); }
void SND_fn_vPauseTransitionPlay(tdlSndTransition hTransition) { SND_fn_vPauseTransitionSxd(hTransition); }
void SND_fn_vResumeTransitionPlay(tdlSndTransition hTransition) { SND_fn_vResumeTransitionSxd(hTransition); }

void SND_fn_vReleaseAllDevicesPlay() {
  SND_fn_vReleaseDriverCD();
  SND_fn_vReleaseDriverMidi();
  SND_fn_vReleaseDriverSxd();
}

void SND_fn_vRestoreAllDevicesPlay() {
  // Exact reverse of the release order: the family released last is the first to come back.
  SND_fn_vRestoreDriverSxd();
  SND_fn_vRestoreDriverMidi();
  SND_fn_vRestoreDriverCD();
}

// The test stops at the first family that is not up, so the later ones are then not asked.
int32_t SND_fn_bTestInitAllPlay() { return SND_fn_bTestInitSxd() && SND_fn_bTestInitCD() && SND_fn_bTestInitMidi(); }

// ---- without caller ----------------------------------------------------------------------

void SND_fn_vFreeVoicePlay(intptr_t hVoice) {
  // The handle is compared with the record addresses and not dereferenced, so -1 or a foreign
  // value matches nothing. The bFree test keeps a free record from being released again.
  for (stSndVoice &st : g_a_stSndVoices)
    if (reinterpret_cast<intptr_t>(&st) == hVoice && !st.bFree) SND_fn_vReleaseVoice(&st);
}

void SND_fn_vFreeAllVoicesPlay() {
  for (stSndVoice &st : g_a_stSndVoices)
    if (!st.bFree) SND_fn_vReleaseVoice(&st);
}

int32_t SND_fn_bIsSplitPlaying(intptr_t hVoice) { return SND_fn_bIsVoicePlaying(hVoice); }

int32_t SND_fn_lGetSwitchKind(const stSoundResource *p_stRes) {
  SND_ASSERT(p_stRes != nullptr && p_stRes->eType == TYPE_SWITCH, "sndplay");
  // The type is tested again after the assert, so where the assert does not stop the program the
  // caller gets -1 and stSwitch is not read from another type.
  return p_stRes != nullptr && p_stRes->eType == TYPE_SWITCH ? p_stRes->uRes.stSwitch.lKind : -1;
}

void SND_fn_vCopySwitchBody(stSoundResource *p_stTo, const stSoundResource *p_stFrom) {
  // Only the body is assigned. eType and the other fields of p_stTo stay as they were, so the
  // caller has to make them agree with a switch.
  p_stTo->uRes.stSwitch = p_stFrom->uRes.stSwitch;
}

void SND_fn_vCopySplitBody(stSoundResource *p_stTo, const stSoundResource *p_stFrom) {
  // As for switches, the target's eType is left alone and must already say split.
  p_stTo->uRes.stSplit = p_stFrom->uRes.stSplit;
}

void SND_fn_vNothingPlay() {}
int32_t SND_fn_lFailedPlay() { return -1; }
