// Sound playback core: 64 voices of any resource type dispatched through per-type
// operations, switches resolved by the object's value, splits cross-faded by pitch ranges.
#include "snd/src/snd_play.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "snd/src/snd_bank.h"
#include "snd/src/snd_families.h"
#include "snd/src/snd_kernel.h"

// Plays sounds of several resource types behind one kind of handle, the address of a record in
// this table. SND_fn_lPlayResource reserves a record, starts the sound through the function of its
// type and copies that type's operations into the record. Later calls find the record from the
// handle and pass its hFamily to those operations. A split is a voice whose hFamily points into
// the split table, and its nodes are voices started through the same function. Ended sounds are
// reported through alive flags, which tie a record to its owner. SND_fn_iInitPlay must run first,
// since it marks the records free and fills the operations.
stSndVoice g_a_stSndVoices[C_lSndNbVoices];
stSndSplit g_a_stSndSplits[C_lSndNbSplits];

namespace {
int32_t fn_lDefaultSwitch(int32_t, int32_t, int32_t) { return 0; }

// One type's operations, kept together so that a started voice can be steered without a switch on
// its type. The argument they take is the family's own handle, not the voice handle.
struct stTypeOps {
  SND_tdpfnFamilyVoice p_fnPause, p_fnResume;
  SND_tdpfnFamilySetParam p_fnSetParam;
  SND_tdpfnFamilyVoice p_fnStop;
  SND_tdpfnFamilyGetPos p_fnGetPos;
};
// Indexed by resource type. The switch type gets no entry, so its pointers stay null: a switch
// must be resolved before it is played, and pause and resume refuse that type before they call
// through a pointer.
stTypeOps g_a_stTypeOps[8];
// Indexed by resource type as well. An answer of 3 means the family started, and
// SND_fn_vDesInitPlay shuts down just the families that gave it.
int32_t g_a_lFamilyInit[4]; // sample, MIDI, CD answers

void fn_vNothing(intptr_t) {}
tdrReal fn_rNoPos(intptr_t) { return -1; }
void fn_vSplitStop(intptr_t hSplit);
int32_t fn_bSplitSetParam(intptr_t hSplit, stSoundParam *p_stParam);
void fn_vThemeStop(intptr_t h) { SND_fn_vStopTheme(h); }

// Compares addresses before anything is dereferenced, so an arbitrary number yields null. A free
// record is still returned, so callers that use the sound must test bFree themselves.
stSndVoice *fn_p_stVoice(intptr_t hVoice) {
  for (stSndVoice &st : g_a_stSndVoices)
    if (reinterpret_cast<intptr_t>(&st) == hVoice) return &st;
  return nullptr; // Mend: a handle that is no voice record is refused
}

bool fn_bTaken(const stSndVoice &st) { return !st.bFree; }

// Indexed by resource type, and each text ends the voice's line in the dump. Themes have no entry,
// so the dump checks the index against 0 to 6 first.
const char *C_a_szTypeText[7] = {"INVALID !!!!!)\n", "wav)\n", "midi)\n", "cdA)\n", "seq)\n", "switch)\n", "split)\n"};

// Needs a terminated buffer, as it finds the end with strlen. Text that does not fit is cut and
// the result stays terminated: with a size of 16 and 15 characters used, nothing more is added.
void fn_vAppend(char *szBuffer, size_t ulSize, const char *szText) {
  size_t ulUsed = std::strlen(szBuffer);
  if (ulUsed + 1 >= ulSize) return;
  std::snprintf(szBuffer + ulUsed, ulSize - ulUsed, "%s", szText);
}
} // namespace

// Asked for the value that picks a switch's case. Until another function is set the answer is 0,
// which selects the case whose value is 0, or else the default case.
SND_tdpfnSwitchValue g_p_fnSndSwitchValue = fn_lDefaultSwitch;

// The links are a tail array of which one element is counted even when there are none: 0 links and
// 1 link give the same size, 3 links add three elements.
size_t SND_fn_ulParamSize(int32_t lNbLinks) {
  return offsetof(stSoundParam, a_stLinks) + sizeof(stSndMicroLink) * static_cast<size_t>(lNbLinks > 0 ? lNbLinks : 1);
}

// Returns a zeroed block, or null when memory runs out. A negative count is taken as 0. The stored
// lNbLinks also tells SND_fn_vCopyParam how many links fit, and the caller gives the block back
// with SND_fn_vFreeParam.
stSoundParam *SND_fn_p_stNewParam(int32_t lNbLinks) {
  if (lNbLinks < 0) lNbLinks = 0;
  stSoundParam *p_st =
      static_cast<stSoundParam *>(SND_fn_pvMallocSnd(static_cast<uint32_t>(SND_fn_ulParamSize(lNbLinks))));
  if (p_st == nullptr) return nullptr;
  std::memset(static_cast<void *>(p_st), 0, SND_fn_ulParamSize(lNbLinks));
  p_st->lNbLinks = lNbLinks;
  return p_st;
}

void SND_fn_vCopyParam(stSoundParam *p_stTo, const stSoundParam *p_stFrom) {
  // The destination keeps its own slot count: only as many links as both hold.
  int32_t lSlots = p_stTo->lNbLinks;
  // Both counts must be read before the header is copied, because that copy overwrites the
  // destination's count with the source's. With 5 links in the source and room for 2, two are
  // copied and the count is set back to 2.
  int32_t lLinks = p_stFrom->lNbLinks < lSlots ? p_stFrom->lNbLinks : lSlots;
  std::memcpy(static_cast<void *>(p_stTo), p_stFrom, offsetof(stSoundParam, a_stLinks));
  std::memcpy(static_cast<void *>(p_stTo->a_stLinks), p_stFrom->a_stLinks, sizeof(stSndMicroLink) * lLinks);
  p_stTo->lNbLinks = lLinks;
}

void SND_fn_vFreeParam(stSoundParam *p_stParam) { SND_fn_vFreeSnd(p_stParam); }

// The tables are reset before the families start. The result is 3 whatever the families answer: a
// family that failed is remembered in g_a_lFamilyInit and does not stop the others.
int32_t SND_fn_iInitPlay(const stSndInitRecord *p_stInit) {
  for (stSndVoice &st : g_a_stSndVoices) {
    st.bFree = 1;
    st.bFilling = 0;
    st.bAlive = 0;
    st.p_bOwnerAlive = nullptr;
  }
  for (stSndSplit &st : g_a_stSndSplits) {
    st.bFree = 1;
    st.lNbNodes = 0;
  }
  g_a_stTypeOps[TYPE_SAMPLE] = {SND_fn_vPauseSxd, SND_fn_vResumeSxd, SND_fn_bSetParamSxd, SND_fn_vStopSxd,
                                SND_fn_rGetPosSxd};
  g_a_stTypeOps[TYPE_MIDI] = {SND_fn_vPauseMidi, SND_fn_vResumeMidi, SND_fn_bSetParamMidi, SND_fn_vStopMidi,
                              SND_fn_rGetPosMidi};
  g_a_stTypeOps[TYPE_CD] = {SND_fn_vPauseCD, SND_fn_vResumeCD, SND_fn_bSetParamCD, SND_fn_vStopCD, SND_fn_rGetPosCD};
  g_a_stTypeOps[TYPE_SEQUENCE] = {SND_fn_vPauseSequence, SND_fn_vResumeSequence, SND_fn_bSetParamSequence,
                                  SND_fn_vStopSequence, fn_rNoPos};
  g_a_stTypeOps[TYPE_SPLIT] = {fn_vNothing, fn_vNothing, fn_bSplitSetParam, fn_vSplitStop, fn_rNoPos};
  g_a_stTypeOps[TYPE_THEME] = {SND_fn_vPauseTheme, SND_fn_vResumeTheme, SND_fn_bSetParamTheme, fn_vThemeStop,
                               fn_rNoPos};
  g_a_lFamilyInit[TYPE_SAMPLE] = SND_fn_iInitSxd(p_stInit);
  g_a_lFamilyInit[TYPE_MIDI] = SND_fn_iInitMidi(p_stInit);
  g_a_lFamilyInit[TYPE_CD] = SND_fn_iInitCD(p_stInit);
  SND_fn_vInitSequences();
  return 3;
}

// Sequences are shut down without a test, as no answer is kept for them. The sample family goes
// last.
void SND_fn_vDesInitPlay() {
  if (g_a_lFamilyInit[TYPE_CD] == 3) SND_fn_vDesInitCD();
  if (g_a_lFamilyInit[TYPE_MIDI] == 3) SND_fn_vDesInitMidi();
  SND_fn_vDesInitSequences();
  if (g_a_lFamilyInit[TYPE_SAMPLE] == 3) SND_fn_vDesInitSxd();
}

// Does not silence the sound: callers stop the family first, or know that it has ended. The
// owner's flag is cleared while the link still exists, then the link is cut so that the record's
// next user cannot write to it.
void SND_fn_vReleaseVoice(stSndVoice *p_stVoice) {
  if (p_stVoice->p_bOwnerAlive != nullptr) *p_stVoice->p_bOwnerAlive = 0;
  p_stVoice->p_bOwnerAlive = nullptr;
  p_stVoice->bFree = 1;
}

// For an owner whose flag is about to go away: afterwards a release no longer writes to it. The
// comparison leaves the record alone when it has since been taken for another owner.
void SND_fn_vForgetVoiceOwner(intptr_t hVoice, const std::atomic<int32_t> *p_bOwner) {
  stSndVoice *p_st = fn_p_stVoice(hVoice);
  if (p_st != nullptr && p_st->p_bOwnerAlive == p_bOwner) p_st->p_bOwnerAlive = nullptr;
}

// Works in three steps: reserve a record, start the family, then sweep stale records and fill in
// the reserved one. It can be re-entered, since a split starts its nodes through this same
// function while the outer record is still being filled. A null resource or a switch is reported
// as a wrong type and fails.
intptr_t SND_fn_lPlayResource(stSoundResource *p_stRes, stSoundParam *p_stParam, int32_t lPriority,
                              SND_tdpfnVoiceEnd p_fnEnd, intptr_t lId, std::atomic<int32_t> *p_bOwnerAlive) {
  stSndVoice *p_stVoice = nullptr;
  for (stSndVoice &st : g_a_stSndVoices)
    if (st.bFree) {
      p_stVoice = &st;
      break;
    }
  // Mend: samples that the driver ended give their records back before the table is full
  // (nothing else frees them until their driver handle comes round again).
  for (stSndVoice &st : g_a_stSndVoices) {
    if (p_stVoice != nullptr) break;
    // The question has a side effect: when the sample has ended, SND_fn_bIsVoicePlaying releases
    // the record and clears its owner's flag, so it can be reused at once. Records being filled
    // are skipped, as their resource may still be that of an earlier sound.
    if (!st.bFree && !st.bFilling && st.p_stResource != nullptr && st.p_stResource->eType == TYPE_SAMPLE &&
        !SND_fn_bIsVoicePlaying(reinterpret_cast<intptr_t>(&st)))
      p_stVoice = &st;
  }
  if (p_stVoice == nullptr) {
    SND_fn_vDisplayError(C_uwSndErrNoVoice, "");
    return C_lSndPlayFailed;
  }
  p_stVoice->bFree = 0;
  p_stVoice->hFamily = -1;
  // Protects the record during nested plays. Their sweep would otherwise see a taken record with
  // hFamily -1 and release it as left unfilled.
  p_stVoice->bFilling = 1;
  p_stVoice->bAlive = 1;
  // The owner is linked after a successful start, not here, so a failed play leaves the caller's
  // flag untouched.
  p_stVoice->p_bOwnerAlive = nullptr;
  int32_t eType = p_stRes != nullptr ? p_stRes->eType : TYPE_INVALID;
  intptr_t hFamily = C_lSndPlayFailed;
  switch (eType) {
  case TYPE_SAMPLE: hFamily = SND_fn_lPlaySxd(p_stRes, p_stParam, lPriority, p_fnEnd, lId); break;
  case TYPE_MIDI: hFamily = SND_fn_lPlayMidi(p_stRes, p_stParam, lPriority, p_fnEnd, lId); break;
  case TYPE_CD: hFamily = SND_fn_lPlayCD(p_stRes, p_stParam, lPriority, p_fnEnd, lId); break;
  case TYPE_SEQUENCE:
    hFamily = SND_fn_lStartSequence(p_stRes, p_stParam, lPriority, p_fnEnd, lId, &p_stVoice->bAlive);
    break;
  // The split gets this record's bAlive as its owner flag. When the split frees itself the flag
  // drops to 0, and the sweep of a later play releases the record.
  case TYPE_SPLIT: hFamily = SND_fn_lPlaySplit(p_stRes, p_stParam, lPriority, &p_stVoice->bAlive); break;
  case TYPE_THEME:
    hFamily = SND_fn_lPlayTheme(C_lSndPlayFailed, p_stRes, p_stParam, lPriority, p_fnEnd, lId, &p_stVoice->bAlive);
    break;
  default: SND_fn_vDisplayError(C_uwSndErrResourceType, ""); break;
  }
  // Stale voices: left unfilled, reusing the family's handle, or ended.
  for (stSndVoice &st : g_a_stSndVoices) {
    if (&st == p_stVoice || !fn_bTaken(st)) continue;
    // When a family hands out a handle that an older record of the same type still holds, the
    // older sound is over. Keeping that record would let two voice handles steer one sound. The
    // type is compared too, because handles of different families may have equal values.
    bool bStale = (st.hFamily == -1 && !st.bFilling) ||
                  (hFamily != C_lSndPlayFailed && st.hFamily == hFamily && st.p_stResource != nullptr &&
                   st.p_stResource->eType == eType) ||
                  st.bAlive == 0;
    if (bStale) SND_fn_vReleaseVoice(&st);
  }
  if (hFamily == C_lSndPlayFailed) {
    p_stVoice->bFree = 1;
    p_stVoice->bFilling = 0;
    return C_lSndPlayFailed;
  }
  // The index is valid here: a type without a start function left hFamily at the failure value and
  // has already returned.
  const stTypeOps &stOps = g_a_stTypeOps[eType];
  // A composite's start may have released this record as stale while it was filled.
  p_stVoice->bFree = 0;
  p_stVoice->bAlive = 1;
  p_stVoice->hFamily = hFamily;
  p_stVoice->p_stResource = p_stRes;
  p_stVoice->lPriority = lPriority;
  p_stVoice->bFilling = 0;
  // From here on a release clears the caller's flag. It is set to 1 just below, so a flag of 1
  // means the play succeeded and the record has not been released since.
  p_stVoice->p_bOwnerAlive = p_bOwnerAlive;
  if (p_bOwnerAlive != nullptr) *p_bOwnerAlive = 1;
  p_stVoice->p_fnPause = stOps.p_fnPause;
  p_stVoice->p_fnResume = stOps.p_fnResume;
  p_stVoice->p_fnSetParam = stOps.p_fnSetParam;
  p_stVoice->p_fnStop = stOps.p_fnStop;
  p_stVoice->p_fnGetPos = stOps.p_fnGetPos;
  return reinterpret_cast<intptr_t>(p_stVoice);
}

// Returns the family's answer. Zero means the family no longer has the sound, so the record is
// released, its owner's flag drops to 0 and the caller should forget the handle.
int32_t SND_fn_bSetVoiceParam(intptr_t hVoice, stSoundParam *p_stParam) {
  stSndVoice *p_st = fn_p_stVoice(hVoice);
  if (p_st == nullptr || p_st->bFree) return 0;
  int32_t lResult = p_st->p_fnSetParam(p_st->hFamily, p_stParam);
  if (lResult != 0) return lResult;
  SND_fn_vReleaseVoice(p_st);
  return 0;
}

// The family is stopped while the record still holds its handle, then the record is released. For
// a split, p_fnStop also stops the voices of its nodes.
void SND_fn_vStopVoice(intptr_t hVoice) {
  stSndVoice *p_st = fn_p_stVoice(hVoice);
  if (p_st == nullptr || p_st->bFree) return;
  p_st->p_fnStop(p_st->hFamily);
  SND_fn_vReleaseVoice(p_st);
}

// Not a pure query: for samples, MIDI and CD a negative answer releases the record. The composite
// types just report their state and leave the record as it is.
int32_t SND_fn_bIsVoicePlaying(intptr_t hVoice) {
  stSndVoice *p_st = fn_p_stVoice(hVoice);
  if (p_st == nullptr || p_st->bFree || p_st->p_stResource == nullptr) return 0;
  int32_t bPlaying = 0;
  switch (p_st->p_stResource->eType) {
  case TYPE_SAMPLE:
  case TYPE_MIDI:
  case TYPE_CD:
    bPlaying = p_st->p_stResource->eType == TYPE_SAMPLE ? SND_fn_bTestIsPlayingSxd(p_st->hFamily)
               : p_st->p_stResource->eType == TYPE_MIDI ? SND_fn_bTestIsPlayingMidi(p_st->hFamily)
                                                        : SND_fn_bTestIsPlayingCD(p_st->hFamily);
    // Mend: a family that answers no has let its handle go; the record goes with it, so the
    // handle is never used again.
    if (!bPlaying) SND_fn_vReleaseVoice(p_st);
    return bPlaying;
  case TYPE_SEQUENCE: return SND_fn_bIsSequencePlaying(p_st->hFamily);
  // The voice's hFamily is the address of the split record. A split kept alive counts as playing
  // even with no node, since a later pitch may enter one of its ranges.
  case TYPE_SPLIT: {
    const stSndSplit *p_stSplit = reinterpret_cast<const stSndSplit *>(p_st->hFamily);
    return p_stSplit->lNbNodes > 0 || p_st->p_stResource->uRes.stSplit.bKeepAlive;
  }
  // There is a single theme state, so the voice's own handle plays no part in the answer.
  case TYPE_THEME: return g_stSndTheme.bActive;
  default: SND_fn_vDisplayError(C_uwSndErrResourceType, ""); return 0;
  }
}

// Returns -2 when there is no live voice, which differs from the -1 that fn_rNoPos gives for
// sequences, splits and themes.
tdrReal SND_fn_rGetVoicePos(intptr_t hVoice) {
  stSndVoice *p_st = fn_p_stVoice(hVoice);
  if (p_st == nullptr || p_st->bFree || p_st->bAlive == 0) return -2;
  return p_st->p_fnGetPos(p_st->hFamily);
}

tdrReal SND_fn_rGetVoiceLength(intptr_t hVoice) {
  stSndVoice *p_st = fn_p_stVoice(hVoice);
  if (p_st == nullptr || p_st->bFree || p_st->bAlive == 0) return -1;
  switch (p_st->p_stResource->eType) {
  case TYPE_SAMPLE: return SND_fn_rGetLengthSxd(p_st->hFamily);
  case TYPE_MIDI: return SND_fn_rGetLengthMidi(p_st->hFamily);
  case TYPE_CD: return SND_fn_rGetLengthCD(p_st->hFamily);
  case TYPE_SEQUENCE:
  case TYPE_SPLIT:
  case TYPE_THEME: return -1;
  default: SND_fn_vDisplayError(C_uwSndErrResourceType, ""); return -1;
  }
}

// A split's own pause does nothing. Its nodes have voice records of their own, so they are paused
// by their own handles or by SND_fn_vPauseAllVoices.
void SND_fn_vPauseVoice(intptr_t hVoice) {
  stSndVoice *p_st = fn_p_stVoice(hVoice);
  if (p_st == nullptr || p_st->bFree) return;
  int32_t eType = p_st->p_stResource->eType;
  if (eType < TYPE_SAMPLE || eType > TYPE_THEME || eType == TYPE_SWITCH)
    SND_fn_vDisplayError(C_uwSndErrResourceType, "");
  else p_st->p_fnPause(p_st->hFamily);
}

void SND_fn_vResumeVoice(intptr_t hVoice) {
  stSndVoice *p_st = fn_p_stVoice(hVoice);
  if (p_st == nullptr || p_st->bFree) return;
  int32_t eType = p_st->p_stResource->eType;
  if (eType < TYPE_SAMPLE || eType > TYPE_THEME || eType == TYPE_SWITCH)
    SND_fn_vDisplayError(C_uwSndErrResourceType, "");
  else p_st->p_fnResume(p_st->hFamily);
}

// Splits and themes fall to the default and are left unchanged. A split takes no end callback and
// starts its nodes without one.
void SND_fn_vRemoveVoiceCallback(intptr_t hVoice) {
  stSndVoice *p_st = fn_p_stVoice(hVoice);
  if (p_st == nullptr || p_st->bFree) return;
  switch (p_st->p_stResource->eType) {
  case TYPE_SAMPLE: SND_fn_vRemoveCallbackSxd(p_st->hFamily); break;
  case TYPE_MIDI: SND_fn_vRemoveCallbackMidi(p_st->hFamily); break;
  case TYPE_CD: SND_fn_vRemoveCallbackCD(p_st->hFamily); break;
  case TYPE_SEQUENCE: SND_fn_vRemoveSequenceCallback(p_st->hFamily); break;
  default: break;
  }
}

// Walks composites and their component voices alike, since both occupy records. This is what
// reaches the nodes of a split.
void SND_fn_vPauseAllVoices() {
  for (stSndVoice &st : g_a_stSndVoices)
    if (fn_bTaken(st) && st.bAlive) SND_fn_vPauseVoice(reinterpret_cast<intptr_t>(&st));
}

void SND_fn_vResumeAllVoices() {
  for (stSndVoice &st : g_a_stSndVoices)
    if (fn_bTaken(st) && st.bAlive) SND_fn_vResumeVoice(reinterpret_cast<intptr_t>(&st));
}

// A resource that is not a switch comes back unchanged. The result is null when no case fits, when
// the chosen case has no resource or when the nesting is too deep, so callers must test it.
stSoundResource *SND_fn_p_stResolveSwitch(stSoundResource *p_stRes, int32_t lObject, int32_t lType) {
  // Mend: nesting is bounded, so switches that name each other cannot loop.
  for (int32_t lDepth = 0; p_stRes != nullptr && p_stRes->eType == TYPE_SWITCH; ++lDepth) {
    if (lDepth >= C_lSndMaxSwitchDepth) return nullptr;
    const stSndSwitchMem &st = p_stRes->uRes.stSwitch;
    // Asked again at each level with that switch's own kind, so nested switches can depend on
    // different values of the same object.
    int32_t lValue = g_p_fnSndSwitchValue(lObject, lType, st.lKind);
    stSoundResource *p_stNext = nullptr;
    bool bFound = false;
    for (int32_t l = 0; l < st.lNbCases && !bFound; ++l)
      if (st.p_stCases[l].lValue == lValue) p_stNext = st.p_stCases[l].p_stResource, bFound = true;
    // The default is the value of a case, not an index, and -1 means there is none. With cases 1
    // and 2, a default of 2 and a value of 3, the case of value 2 is taken.
    for (int32_t l = 0; l < st.lNbCases && !bFound && st.lDefault != -1; ++l)
      if (st.p_stCases[l].lValue == st.lDefault) p_stNext = st.p_stCases[l].p_stResource, bFound = true;
    p_stRes = p_stNext;
  }
  return p_stRes;
}

// ---- splits -----------------------------------------------------------------------------

void SND_fn_vRangeParam(const stSndSplitRange *p_stR, const stSoundParam *p_stIn, stSoundParam *p_stOut) {
  // The whole input is copied first, so fields not changed below reach the range's voice as they
  // came.
  SND_fn_vCopyParam(p_stOut, p_stIn);
  p_stOut->ulFlags |= C_ulSndParamSplit;
  p_stOut->rPitch = SND_fn_rMulRealRealSnd(p_stIn->rPitch, p_stR->rPitchScale);
  tdrReal rP = p_stIn->rPitch;
  // At exactly rLow or rHigh a range still applies in SND_fn_lEvaluateSplit but is silent, so its
  // voice exists before the fade-in begins. Between the fades the volumes are multiplied and
  // divided by 128: 100 with a range volume of 127 gives 12700 >> 7 = 99.
  if (rP <= p_stR->rLow || rP >= p_stR->rHigh) p_stOut->ucVolume = 0;
  else if (rP >= p_stR->rFadeInEnd && rP <= p_stR->rFadeOutStart)
    p_stOut->ucVolume = static_cast<uint8_t>((p_stIn->ucVolume * p_stR->lVolume) >> 7);
  else if (rP < p_stR->rFadeInEnd)
    p_stOut->ucVolume = static_cast<uint8_t>(SND_fn_rMulRealRealSnd(rP - p_stR->rLow, p_stR->rSlopeIn) & 0xFF);
  else p_stOut->ucVolume = static_cast<uint8_t>(SND_fn_rMulRealRealSnd(rP - p_stR->rHigh, p_stR->rSlopeOut) & 0xFF);
}

namespace {
// Closes the gap and keeps the order, but stops nothing: the node must already be dead or stopped.
// Dropping node 1 of three moves node 2 into its place and leaves two. The fields are copied one
// by one because an atomic flag cannot be assigned from another atomic.
void fn_vDropNode(stSndSplit *p_stSplit, int32_t l) {
  for (int32_t k = l; k + 1 < p_stSplit->lNbNodes; ++k) {
    p_stSplit->a_stNodes[k].hVoice = p_stSplit->a_stNodes[k + 1].hVoice;
    p_stSplit->a_stNodes[k].p_stRange = p_stSplit->a_stNodes[k + 1].p_stRange;
    p_stSplit->a_stNodes[k].bAlive = p_stSplit->a_stNodes[k + 1].bAlive.load();
    // The voice of a moved node reports to its new place.
    stSndVoice *p_stVoice = fn_p_stVoice(p_stSplit->a_stNodes[k].hVoice);
    if (p_stVoice != nullptr && p_stVoice->p_bOwnerAlive == &p_stSplit->a_stNodes[k + 1].bAlive)
      p_stVoice->p_bOwnerAlive = &p_stSplit->a_stNodes[k].bAlive;
  }
  --p_stSplit->lNbNodes;
}

// A dead node's handle must not be used, because its voice record may already serve another sound.
// The record is freed directly here, as the node's flag is already cleared.
void fn_vStopNode(stSndSplitNode &st) {
  if (!st.bAlive) return;
  st.bAlive = 0;
  stSndVoice *p_stVoice = fn_p_stVoice(st.hVoice);
  if (p_stVoice == nullptr || p_stVoice->bFree) return;
  p_stVoice->p_fnStop(p_stVoice->hFamily);
  p_stVoice->p_bOwnerAlive = nullptr;
  p_stVoice->bFree = 1;
}

// Stops the nodes before giving up the record, then tells the owner. For a split started by
// SND_fn_lPlayResource that owner flag is the voice's bAlive.
void fn_vFreeSplit(stSndSplit *p_stSplit) {
  for (int32_t l = 0; l < p_stSplit->lNbNodes; ++l) fn_vStopNode(p_stSplit->a_stNodes[l]);
  p_stSplit->lNbNodes = 0;
  p_stSplit->bFree = 1;
  if (p_stSplit->p_bOwnerAlive != nullptr) *p_stSplit->p_bOwnerAlive = 0;
}

// Unlike the voice lookup, this refuses free records, so stopping a split twice does nothing the
// second time.
stSndSplit *fn_p_stSplit(intptr_t hSplit) {
  for (stSndSplit &st : g_a_stSndSplits)
    if (reinterpret_cast<intptr_t>(&st) == hSplit && !st.bFree) return &st;
  return nullptr;
}

void fn_vSplitStop(intptr_t hSplit) {
  if (stSndSplit *p_st = fn_p_stSplit(hSplit)) fn_vFreeSplit(p_st);
}

int32_t fn_bSplitSetParam(intptr_t hSplit, stSoundParam *p_stParam) {
  stSndSplit *p_st = fn_p_stSplit(hSplit);
  if (p_st == nullptr) return 0;
  // With no range at the new pitch the split ends, and the 0 returned makes SND_fn_bSetVoiceParam
  // release the voice. A split marked to be kept alive stays and can start nodes at a later pitch.
  if (SND_fn_lEvaluateSplit(p_st, p_stParam) == 0 && !p_st->p_stResource->uRes.stSplit.bKeepAlive) {
    fn_vFreeSplit(p_st);
    return 0;
  }
  // Reduced to 1 rather than cast: a 64-bit address cut to 32 bits could come out as 0 and read as
  // an ended voice.
  return static_cast<int32_t>(hSplit != 0);
}
} // namespace

// Brings the nodes in line with the pitch: collect the ranges that contain it, end nodes outside
// them, then update or start one node per range. Returns the number of ranges that apply, not of
// voices that sound. A failed allocation also gives 0, which callers treat as no range.
int32_t SND_fn_lEvaluateSplit(stSndSplit *p_stSplit, const stSoundParam *p_stParam) {
  const stSndSplitMem &stBody = p_stSplit->p_stResource->uRes.stSplit;
  stSoundParam *p_stOut = SND_fn_p_stNewParam(p_stParam->lNbLinks);
  if (p_stOut == nullptr) return 0;
  const stSndSplitRange *a_p_stApply[C_lSndSplitWorkingRanges];
  int32_t lNbApply = 0;
  // Beyond the working set of ten, the first ten ranges in table order take part.
  for (int32_t l = 0; l < stBody.lNbRanges && lNbApply < C_lSndSplitWorkingRanges; ++l) {
    const stSndSplitRange &stR = stBody.p_stRanges[l];
    if (stR.rLow <= p_stParam->rPitch && p_stParam->rPitch <= stR.rHigh) a_p_stApply[lNbApply++] = &stR;
  }
  // Nodes whose range no longer applies end.
  for (int32_t l = 0; l < p_stSplit->lNbNodes;) {
    bool bKeep = false;
    // Ranges are recognised by address, so the resource's range table must stay in place as long
    // as the split is in use.
    for (int32_t k = 0; k < lNbApply; ++k) bKeep |= a_p_stApply[k] == p_stSplit->a_stNodes[l].p_stRange;
    if (bKeep) {
      ++l;
      continue;
    }
    fn_vStopNode(p_stSplit->a_stNodes[l]);
    // The index is not advanced after a drop, because the next node has just moved into this
    // place.
    fn_vDropNode(p_stSplit, l);
  }
  for (int32_t k = 0; k < lNbApply; ++k) {
    SND_fn_vRangeParam(a_p_stApply[k], p_stParam, p_stOut);
    int32_t lNode = -1;
    for (int32_t l = 0; l < p_stSplit->lNbNodes; ++l)
      if (p_stSplit->a_stNodes[l].p_stRange == a_p_stApply[k]) lNode = l;
    if (lNode >= 0) {
      stSndSplitNode &st = p_stSplit->a_stNodes[lNode];
      // A range whose sound has ended loses its node in this pass and gets a new voice on a later
      // evaluation, if the range still applies then.
      if (st.bAlive) st.bAlive = SND_fn_bSetVoiceParam(st.hVoice, p_stOut) != 0;
      else fn_vDropNode(p_stSplit, lNode);
      continue;
    }
    if (p_stSplit->lNbNodes >= C_lSndSplitWorkingRanges) continue;
    stSndSplitNode &st = p_stSplit->a_stNodes[p_stSplit->lNbNodes++];
    st.p_stRange = a_p_stApply[k];
    // Starts at 0 because SND_fn_lPlayResource sets the flag just on success. After a failed start
    // the node therefore counts as dead and is dropped later.
    st.bAlive = 0;
    st.hVoice =
        SND_fn_lPlayResource(a_p_stApply[k]->p_stResource, p_stOut, p_stSplit->lPriority, nullptr, 0, &st.bAlive);
  }
  SND_fn_vFreeParam(p_stOut);
  return lNbApply;
}

// Returns the address of the split record as the family handle. When no range applies and the
// split is not kept alive, the record is given back and the play fails.
intptr_t SND_fn_lPlaySplit(stSoundResource *p_stRes, stSoundParam *p_stParam, int32_t lPriority,
                           std::atomic<int32_t> *p_bOwnerAlive) {
  SND_ASSERT(p_stRes != nullptr && p_stRes->eType == TYPE_SPLIT, "sndplay");
  if (p_stRes == nullptr || p_stRes->eType != TYPE_SPLIT) return C_lSndPlayFailed;
  // Clears out nodes whose voices have ended in the splits in use. The index moves on just when
  // nothing was dropped, since a drop shifts the next node down.
  for (stSndSplit &st : g_a_stSndSplits)
    for (int32_t l = 0; !st.bFree && l < st.lNbNodes;)
      if (!st.a_stNodes[l].bAlive) fn_vDropNode(&st, l);
      else ++l;
  stSndSplit *p_stSplit = nullptr;
  for (stSndSplit &st : g_a_stSndSplits)
    if (st.bFree) {
      p_stSplit = &st;
      break;
    }
  if (p_stSplit == nullptr) {
    SND_fn_vDisplayError(C_uwSndErrNoSplit, "");
    return C_lSndPlayFailed;
  }
  p_stSplit->bFree = 0;
  p_stSplit->p_stResource = p_stRes;
  p_stSplit->lPriority = lPriority;
  p_stSplit->p_bOwnerAlive = p_bOwnerAlive;
  p_stSplit->lNbNodes = 0;
  if (SND_fn_lEvaluateSplit(p_stSplit, p_stParam) == 0 && !p_stRes->uRes.stSplit.bKeepAlive) {
    fn_vFreeSplit(p_stSplit);
    return C_lSndPlayFailed;
  }
  return reinterpret_cast<intptr_t>(p_stSplit);
}

// ---- resources ----------------------------------------------------------------------------

namespace {
// Each case takes 8 bytes in the bank, the resource word and then the value: case 2 is read at
// bytes 16 and 20. A refused list fails the load with a count of 0. When memory runs out the
// switch loads without cases, so the count never exceeds the table.
int32_t fn_bConvertSwitch(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes) {
  const uint32_t *w = p_stDisk->uRes.a_ulWords;
  stSndSwitchMem &st = p_stRes->uRes.stSwitch;
  st.ucVolume = static_cast<uint8_t>(w[3]);
  st.bLoaded = 1;
  st.lNbCases = static_cast<int32_t>(w[6]);
  st.lKind = static_cast<int32_t>(w[7]);
  st.lDefault = static_cast<int32_t>(w[8]);
  st.p_stCases = nullptr;
  const uint8_t *p_uc = SND_fn_p_ucBankList(w[2], w[6], 8, C_lSndMaxCases);
  if (p_uc == nullptr) {
    st.lNbCases = 0;
    return 0;
  }
  if (st.lNbCases > 0)
    st.p_stCases = static_cast<stSndSwitchCase *>(SND_fn_p_vNewBankList(sizeof(stSndSwitchCase) * st.lNbCases));
  if (st.lNbCases > 0 && st.p_stCases == nullptr) st.lNbCases = 0;
  for (int32_t l = 0; l < st.lNbCases; ++l) {
    st.p_stCases[l].p_stResource = SND_fn_p_stBankResource(SND_fn_lBankWord(p_uc + 8 * l));
    st.p_stCases[l].lValue = SND_fn_lBankWord(p_uc + 8 * l + 4);
  }
  return 1;
}

// The span between two of a range's pitches, held to what a 16.16 value can carry: the
// bank's words may lie anywhere in their range.
tdrReal fn_rPitchSpan(tdrReal rTo, tdrReal rFrom) { return fn_lSaturateTo32(int64_t{rTo} - rFrom); }

// A zero span has no fade, so the slope goes unused by SND_fn_vRangeParam. The constant just
// avoids a division by zero.
tdrReal fn_rSlope(int32_t lVolume, tdrReal rSpan) {
  return rSpan == 0 ? C_rOne : SND_fn_rDivRealRealSnd(lVolume, rSpan);
}

// Reads 36-byte range records, taking seven words from each and computing the two slopes here so
// that a pitch change needs just a multiplication. As with switches, the count is set to 0
// whenever there is no table.
int32_t fn_bConvertSplit(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes) {
  const uint32_t *w = p_stDisk->uRes.a_ulWords;
  stSndSplitMem &st = p_stRes->uRes.stSplit;
  st.ucVolume = static_cast<uint8_t>(w[3]);
  st.bLoaded = 1;
  st.lNbRanges = static_cast<int32_t>(w[4]);
  st.bKeepAlive = static_cast<int32_t>(w[5]);
  st.p_stRanges = nullptr;
  const uint8_t *p_uc = SND_fn_p_ucBankList(w[2], w[4], 36, C_lSndMaxRanges);
  if (p_uc == nullptr) {
    st.lNbRanges = 0;
    return 0;
  }
  if (st.lNbRanges > 0)
    st.p_stRanges = static_cast<stSndSplitRange *>(SND_fn_p_vNewBankList(sizeof(stSndSplitRange) * st.lNbRanges));
  if (st.lNbRanges > 0 && st.p_stRanges == nullptr) st.lNbRanges = 0;
  for (int32_t l = 0; l < st.lNbRanges; ++l) {
    const uint8_t *p = p_uc + 36 * l;
    stSndSplitRange &stR = st.p_stRanges[l];
    stR.p_stResource = SND_fn_p_stBankResource(SND_fn_lBankWord(p));
    stR.rLow = SND_fn_lBankWord(p + 4);
    stR.rFadeInEnd = SND_fn_lBankWord(p + 8);
    stR.rFadeOutStart = SND_fn_lBankWord(p + 12);
    stR.rHigh = SND_fn_lBankWord(p + 16);
    stR.rPitchScale = SND_fn_lBankWord(p + 20);
    stR.lVolume = SND_fn_lBankWord(p + 24);
    // Mend: pitches at the ends of their range made the spans overflow.
    stR.rSlopeIn = fn_rSlope(stR.lVolume, fn_rPitchSpan(stR.rFadeInEnd, stR.rLow));
    // The span is negative when rHigh lies above rFadeOutStart, and so is the slope. Multiplied by
    // the equally negative distance to rHigh it gives a positive volume. With volume 127, fade-out
    // start 1.5 and high 2.0, the slope is -254 in raw 16.16, and pitch 1.75 gives about 63.
    stR.rSlopeOut = fn_rSlope(stR.lVolume, fn_rPitchSpan(stR.rFadeOutStart, stR.rHigh));
  }
  return 1;
}
} // namespace

int32_t SND_fn_bLoadResBinary(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData) {
  p_stRes->lId = p_stDisk->lId;
  p_stRes->eType = p_stDisk->eType;
  switch (p_stDisk->eType) {
  case TYPE_SAMPLE: return SND_fn_bLoadResBinarySxd(p_stDisk, p_stRes, p_vData);
  case TYPE_MIDI: return SND_fn_bLoadResBinaryMidi(p_stDisk, p_stRes, p_vData);
  case TYPE_CD: return SND_fn_bLoadResBinaryCd(p_stDisk, p_stRes, p_vData);
  case TYPE_SEQUENCE: return SND_fn_bConvertSequence(p_stDisk, p_stRes, p_vData);
  case TYPE_SWITCH: return fn_bConvertSwitch(p_stDisk, p_stRes);
  case TYPE_SPLIT: return fn_bConvertSplit(p_stDisk, p_stRes);
  case TYPE_THEME: return SND_fn_bConvertTheme(p_stDisk, p_stRes, p_vData);
  default: SND_fn_vDisplayError(C_uwSndErrResourceType, ""); return 0;
  }
}

// The composite types have no script form of their own and go through the binary conversion,
// without a data block.
int32_t SND_fn_bLoadResScript(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes) {
  p_stRes->lId = p_stDisk->lId;
  p_stRes->eType = p_stDisk->eType;
  switch (p_stDisk->eType) {
  case TYPE_SAMPLE: return SND_fn_bLoadResScriptSxd(p_stDisk, p_stRes);
  case TYPE_MIDI: return SND_fn_bLoadResScriptMidi(p_stDisk, p_stRes);
  case TYPE_CD: return SND_fn_bLoadResScriptCd(p_stDisk, p_stRes);
  case TYPE_SEQUENCE:
  case TYPE_SWITCH:
  case TYPE_SPLIT:
  case TYPE_THEME: return SND_fn_bLoadResBinary(p_stDisk, p_stRes, nullptr);
  default: SND_fn_vDisplayError(C_uwSndErrResourceType, ""); return 0;
  }
}

// The result of the default path is dropped, so a caller learns nothing here of a refused switch
// or split list.
void SND_fn_vConvertResDiskToMem(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData) {
  switch (p_stDisk->eType) {
  case TYPE_SAMPLE: SND_fn_vConvertResDiskToMemSxd(p_stDisk, p_stRes, p_vData); break;
  case TYPE_MIDI: SND_fn_vConvertResDiskToMemMidi(p_stDisk, p_stRes, p_vData); break;
  case TYPE_CD: SND_fn_vConvertResDiskToMemCD(p_stDisk, p_stRes, p_vData); break;
  default: SND_fn_bLoadResBinary(p_stDisk, p_stRes, p_vData); break;
  }
}

// Just samples and MIDI have something to unload here; other types are left as they are.
void SND_fn_vUnLoadRes(stSoundResource *p_stRes) {
  if (p_stRes->eType == TYPE_SAMPLE) SND_fn_vUnLoadResSxd(p_stRes);
  if (p_stRes->eType == TYPE_MIDI) SND_fn_vUnLoadResMidi(p_stRes);
}

// A size of 0 leaves the buffer untouched, otherwise the old text is replaced. A list too long for
// the buffer is cut by fn_vAppend.
void SND_fn_vDumpVoiceList(char *szBuffer, size_t ulSize) {
  if (ulSize == 0) return;
  szBuffer[0] = '\0';
  char szLine[96];
  bool bAny = false;
  for (const stSndVoice &st : g_a_stSndVoices) {
    if (st.bFree) continue;
    bAny = true;
    std::snprintf(szLine, sizeof szLine, "Vsnd %lX (Vsxd:%lX-",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&st)), static_cast<unsigned long>(st.hFamily));
    fn_vAppend(szBuffer, ulSize, szLine);
    if (st.p_stResource == nullptr) {
      fn_vAppend(szBuffer, ulSize, "NULL)\n");
      continue;
    }
    std::snprintf(szLine, sizeof szLine, "res:%d-", static_cast<int>(st.p_stResource->lId));
    fn_vAppend(szBuffer, ulSize, szLine);
    int32_t eType = st.p_stResource->eType;
    fn_vAppend(szBuffer, ulSize, eType >= 0 && eType <= 6 ? C_a_szTypeText[eType] : "]\n");
  }
  if (!bAny) fn_vAppend(szBuffer, ulSize, "Aucune voie active\n");
  bool bFirst = true;
  for (const stSndSplit &st : g_a_stSndSplits) {
    if (st.bFree) continue;
    if (bFirst) fn_vAppend(szBuffer, ulSize, "Splits:\n");
    bFirst = false;
    std::snprintf(szLine, sizeof szLine, "V %lX (", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&st)));
    fn_vAppend(szBuffer, ulSize, szLine);
    for (int32_t l = 0; l < st.lNbNodes; ++l) {
      // A range may have no resource, in which case 0 is printed as its number.
      std::snprintf(szLine, sizeof szLine, "V%lX (res %X)-", static_cast<unsigned long>(st.a_stNodes[l].hVoice),
                    static_cast<unsigned>(st.a_stNodes[l].p_stRange->p_stResource != nullptr
                                              ? st.a_stNodes[l].p_stRange->p_stResource->lId
                                              : 0));
      fn_vAppend(szBuffer, ulSize, szLine);
    }
    if (st.lNbNodes == 0) fn_vAppend(szBuffer, ulSize, "no range");
    fn_vAppend(szBuffer, ulSize, ")\n");
  }
  if (bFirst) fn_vAppend(szBuffer, ulSize, "Aucun split actif");
}
