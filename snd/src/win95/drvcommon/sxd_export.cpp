// The export layer of the sample drivers: handles, micros, dispatch by memory kind.
#include "platform/plat_waveout.h"
#include "snd/src/win95/drvcommon/sxd_interface.h"

#include <atomic>
#include <cstring>

// At most one handle stands here for each voice number, kind and stream flag together, because a
// play first looks for an existing one. New handles join at the tail. A handle leaves when its
// voice is stopped, when a call finds the voice over, or when the driver starts or ends.
stSxdVoiceList g_stSxdVoices = {nullptr, nullptr, 0};
stSxdMicroList g_stSxdMicros = {nullptr, nullptr, 0};
// Goes up and down together with the micro list's own count. Parameter resolution tests it for
// zero to skip the spatial work.
int32_t g_lSxdNbMicros = 0;

namespace {

// Atomic, so another thread may read the switch while it is being set.
std::atomic<int32_t> g_bStereo{1};

const stSxdBackend &B() { return g_stSxdBackend; }

// Reports a memory kind that the dispatch does not know; the caller then gives its own failure
// result.
void fn_vBadKind() { SND_fn_vDisplayError(25, ""); }

// All three keys must match, since the backend, the stream and the MPEG player each give out their
// own voice numbers: voice 3 of the backend and voice 3 of the MPEG player are different voices.
stSxdVoiceHandle *fn_p_stFindHandle(intptr_t lVoice, int32_t lKind, int32_t bStream) {
  for (stSxdVoiceHandle *p = g_stSxdVoices.p_stHead; p; p = p->p_stNext)
    if (p->lVoice == lVoice && p->lKind == lKind && p->bStream == bStream) return p;
  return nullptr;
}

// Unlinks the handle, moving the list's head or tail when it stood at an end, and frees it. The
// pointer is dead afterwards, so callers read what they need from it first.
void fn_vReleaseHandle(stSxdVoiceHandle *p_stHandle) {
  stSxdVoiceList *p_stList = p_stHandle->p_stList;
  if (p_stList) {
    if (p_stHandle->p_stPrev) p_stHandle->p_stPrev->p_stNext = p_stHandle->p_stNext;
    else p_stList->p_stHead = p_stHandle->p_stNext;
    if (p_stHandle->p_stNext) p_stHandle->p_stNext->p_stPrev = p_stHandle->p_stPrev;
    else p_stList->p_stTail = p_stHandle->p_stPrev;
    p_stList->lCount--;
  }
  SND_fn_vFreeSnd(p_stHandle);
}

// Compares addresses only and never reads through the pointer it is given, so it can be asked
// about a micro that has already been freed.
bool fn_bMicroInList(const stSxdMicro *p_stMicro) {
  for (stSxdMicro *p = g_stSxdMicros.p_stHead; p; p = p->p_stNext)
    if (p == p_stMicro) return true;
  return false;
}

// A plain cast with no look at the list: the caller must pass a handle that has not been released
// yet.
stSxdVoiceHandle *H(tdlSndVoice hVoice) { return (stSxdVoiceHandle *)hVoice; }

// The handles of voices still playing when the driver ends, or starts again without having
// ended: no call on them can come any more.
void fn_vReleaseAllHandles() {
  while (g_stSxdVoices.p_stHead) fn_vReleaseHandle(g_stSxdVoices.p_stHead);
}

} // namespace

// Pitch one, volume 127, pan 64 in the middle and no rear share: a sound heard in front at full
// level.
void SND_fn_vDefaultVoiceParamSxd(stSxdVoiceParam *p_stOut) {
  p_stOut->rPitch = C_rOne;
  p_stOut->ucVolume = 127;
  p_stOut->ucPan = 64;
  p_stOut->ucFrontBack = 0;
  p_stOut->ucSpare = 0;
}

// Gives the first non-zero link to this micro. An entry whose link is 0 is passed over, so 0 means
// both "not linked" and "linked with nothing", and callers need only test for non-zero.
int32_t SND_fn_lMicroLinkSxd(const stSoundParam *p_stParam, const stSxdMicro *p_stMicro) {
  for (int32_t i = 0; i < p_stParam->lNbLinks; i++)
    if (p_stParam->a_stLinks[i].hMicro == (tdlSndMicro)p_stMicro && p_stParam->a_stLinks[i].lLink != 0)
      return p_stParam->a_stLinks[i].lLink;
  return 0;
}

// Works out how one micro hears the sound: volume from the distance, pan and rear share from the
// source's place relative to the way the micro faces, and pitch from both positions and both
// speeds.
void SND_fn_vSpatialiseForMicroSxd(const stSoundParam *p_stParam, const stMicroParam *p_stMicro, uint8_t *p_ucVolume,
                                   uint8_t *p_ucPan, uint8_t *p_ucFrontBack, tdrReal *p_rPitch) {
  stVector stD = {p_stParam->stPos.x - p_stMicro->stPos.x, p_stParam->stPos.y - p_stMicro->stPos.y,
                  p_stParam->stPos.z - p_stMicro->stPos.z};
  tdrReal rDistance = SND_fn_rPseudoNormeVectorSnd(&stD);
  *p_ucVolume = SND_fn_ucDistanceToVolume(rDistance);
  *p_ucPan = SND_fn_ucPositionToPan(&p_stParam->stPos, &p_stMicro->stPos, &p_stMicro->stDirNor, &p_stMicro->stDirTan);
  *p_ucFrontBack = SND_fn_ucPositionToDolby(&p_stParam->stPos, &p_stMicro->stPos, &p_stMicro->stDirNor);
  *p_rPitch = SND_fn_rDopplerPitch(&p_stParam->stPos, &p_stParam->stSpeed, &p_stMicro->stPos, &p_stMicro->stSpeed);
}

// Turns play parameters into plain levels. Direct parameters are copied, no micro at all leaves
// the defaults, and otherwise every micro's hearing is worked out and several are averaged into
// one result. The MPEG player is given these levels, never positions.
void SND_fn_vResolveParamSxd(const stSoundParam *p_stParam, stSxdVoiceParam *p_stOut) {
  // Direct levels are final: neither the micros nor the volume scaling at the end touches them.
  if (p_stParam->ulFlags & C_ulSndParamDirect) {
    p_stOut->rPitch = p_stParam->rPitch;
    p_stOut->ucVolume = p_stParam->ucVolume;
    p_stOut->ucPan = p_stParam->ucPan;
    p_stOut->ucFrontBack = p_stParam->ucFrontBack;
    p_stOut->ucSpare = 0;
    return;
  }
  SND_fn_vDefaultVoiceParamSxd(p_stOut);
  // With no micro there is no place to hear from, so the default levels stay and only the pitch
  // comes from the parameters.
  if (g_lSxdNbMicros == 0) {
    p_stOut->rPitch = p_stParam->rPitch;
    return;
  }
  // The loudest volume starts at -1 so that the first micro sets the pitch even when it hears
  // nothing. On equal volumes the earlier micro keeps it.
  int32_t n = 0, lSp = 0, lSq = 0, lSf = 0, lLoudest = -1;
  int32_t lVol = 0, lPan = 64, lFb = 0;
  tdrReal rPitch = C_rOne;
  for (stSxdMicro *p_stMicro = g_stSxdMicros.p_stHead; p_stMicro; p_stMicro = p_stMicro->p_stNext) {
    n++;
    uint8_t ucVol = 0, ucPan = 64, ucFb = 0;
    tdrReal rMicroPitch = C_rOne;
    // A micro without parameters or without a link keeps volume 0 but is still counted, so it
    // pulls the average down. If one micro hears volume 100 at pan 64 in front and a second hears
    // nothing, the side sums of 50 and 50 halve to 25 and 25, giving volume 50 at pan 64.
    if (!p_stMicro->bNoParam && SND_fn_lMicroLinkSxd(p_stParam, p_stMicro) != 0)
      SND_fn_vSpatialiseForMicroSxd(p_stParam, &p_stMicro->stParam, &ucVol, &ucPan, &ucFb, &rMicroPitch);
    int32_t v = ucVol, pa = ucPan, f = ucFb;
    // Splits the volume into two front sides and a rear part, as pans of different micros cannot
    // be averaged directly. Volume 100, pan 96 and rear 32 give 75 and 25 for the sides, cut to 56
    // and 18 by the front share of 96/128, and 25 for the rear. The shifts round down, so the
    // parts add up to 99.
    lSp += (((v * pa) >> 7) * (128 - f)) >> 7;
    lSq += (((v * (128 - pa)) >> 7) * (128 - f)) >> 7;
    lSf += (v * f) >> 7;
    // With several micros the pitch is that of the loudest one that hears the sound.
    if (v > lLoudest) {
      lLoudest = v;
      rPitch = rMicroPitch;
    }
    lVol = v;
    lPan = pa;
    lFb = f;
  }
  // A single micro keeps its exact values from the loop. Going through the split would lose to
  // rounding: volume 101 at pan 64 would come back as 50 + 50 = 100.
  if (n > 1) {
    lSp /= n;
    lSq /= n;
    lSf /= n;
    lVol = lSp + lSq + lSf;
    // The test for zero also covers silence, where both sides are 0 and the division would be by
    // zero.
    lPan = lSp ? lSp * 128 / (lSp + lSq) : 0;
    lFb = (lSp + lSq) ? lSf * 128 / (lSp + lSq) : 128;
  }
  p_stOut->ucVolume = (uint8_t)lVol;
  p_stOut->ucPan = (uint8_t)lPan;
  p_stOut->ucFrontBack = (uint8_t)lFb;
  p_stOut->rPitch = SND_fn_rMulRealRealSnd(rPitch, p_stParam->rPitch);
  // Scales in 128ths: a heard volume of 100 with a parameter volume of 64 gives 50. A parameter
  // volume of 127 is thus slightly below unity, turning 127 into 126.
  if (p_stParam->ulFlags & C_ulSndParamVolume)
    p_stOut->ucVolume = (uint8_t)((p_stOut->ucVolume * p_stParam->ucVolume) >> 7);
}

// ---- voices ----

tdlSndVoice SND_fn_lPlaySxd(stSoundResource *p_stRes, stSoundParam *p_stParam, int32_t lPriority,
                            SND_tdpfnVoiceEnd p_fnEnd, intptr_t lUser) {
  // For a resource in memory this field selects the player; the load functions below fill it from
  // the disk record.
  int32_t lKind = p_stRes->uRes.stSample.eZip;
  int32_t bStream = 0;
  intptr_t lVoice;
  if (lKind == C_lSxdKindSample) {
    bStream = p_stRes->uRes.stSample.bStream ? 1 : 0;
    // The stream player takes neither play parameters nor a priority. The backend gets the
    // parameters unresolved, unlike the MPEG player.
    if (bStream) lVoice = SND_fn_lPlayStreamSxd(p_stRes, p_fnEnd, lUser);
    else lVoice = B().p_fnPlay(p_stRes, p_stParam, lPriority, p_fnEnd, lUser);
  } else if (lKind == C_lSxdKindMpeg) {
    stSxdVoiceParam stResolved;
    SND_fn_vResolveParamSxd(p_stParam, &stResolved);
    lVoice = SND_fn_lPlayMPEG(p_stRes, &stResolved, lPriority, p_fnEnd, lUser);
  } else {
    fn_vBadKind();
    return -1;
  }
  if (lVoice == -1) return -1;
  // A player may hand out a number whose old handle was never released, because nobody asked about
  // that voice after it ended. The handle is then taken over for the new sound; a second one with
  // the same keys would never be found by the search.
  stSxdVoiceHandle *p_stHandle = fn_p_stFindHandle(lVoice, lKind, bStream);
  if (p_stHandle) {
    p_stHandle->p_stResource = p_stRes;
    return (tdlSndVoice)p_stHandle;
  }
  p_stHandle = (stSxdVoiceHandle *)SND_fn_pvMallocSnd(sizeof(stSxdVoiceHandle));
  if (!p_stHandle) return -1;
  p_stHandle->p_stResource = p_stRes;
  p_stHandle->lVoice = lVoice;
  p_stHandle->lKind = lKind;
  p_stHandle->bStream = bStream;
  p_stHandle->p_stNext = nullptr;
  p_stHandle->p_stPrev = g_stSxdVoices.p_stTail;
  p_stHandle->p_stList = &g_stSxdVoices;
  if (g_stSxdVoices.p_stTail) g_stSxdVoices.p_stTail->p_stNext = p_stHandle;
  else g_stSxdVoices.p_stHead = p_stHandle;
  g_stSxdVoices.p_stTail = p_stHandle;
  g_stSxdVoices.lCount++;
  return (tdlSndVoice)p_stHandle;
}

void SND_fn_vRemoveCallbackSxd(tdlSndVoice hVoice) {
  stSxdVoiceHandle *p = H(hVoice);
  if (p->lKind == C_lSxdKindSample) {
    if (!p->bStream) B().p_fnRemoveCallback((int32_t)p->lVoice);
  } else if (p->lKind == C_lSxdKindMpeg) SND_fn_vRemoveCallbackMPEG(p->lVoice);
  else fn_vBadKind();
}

// A result of 0 means the voice is over or its kind unknown, and the handle has been freed here:
// the caller must forget it.
int32_t SND_fn_bSetParamSxd(tdlSndVoice hVoice, stSoundParam *p_stParam) {
  stSxdVoiceHandle *p = H(hVoice);
  int32_t bResult;
  if (p->lKind == C_lSxdKindSample) {
    if (p->bStream) bResult = SND_fn_bSetParamStreamSxd(p_stParam);
    else bResult = B().p_fnSetParam((int32_t)p->lVoice, p_stParam);
  } else if (p->lKind == C_lSxdKindMpeg) {
    stSxdVoiceParam stResolved;
    SND_fn_vResolveParamSxd(p_stParam, &stResolved);
    bResult = SND_fn_bSetParamMPEG(p->lVoice, &stResolved);
  } else {
    fn_vBadKind();
    bResult = 0;
  }
  if (!bResult) fn_vReleaseHandle(p);
  return bResult;
}

// As with setting parameters, an answer of 0 also frees the handle, so a caller that polls must
// stop using it after the first 0.
int32_t SND_fn_bTestIsPlayingSxd(tdlSndVoice hVoice) {
  stSxdVoiceHandle *p = H(hVoice);
  int32_t bResult;
  if (p->lKind == C_lSxdKindSample)
    bResult = p->bStream ? SND_fn_bIsStreamPlayingSxd() : B().p_fnIsPlaying((int32_t)p->lVoice);
  else if (p->lKind == C_lSxdKindMpeg) bResult = SND_fn_bTestIsPlayingMPEG(p->lVoice);
  else {
    fn_vBadKind();
    bResult = 0;
  }
  if (!bResult) fn_vReleaseHandle(p);
  return bResult;
}

// The handle is gone after this call whatever its kind, so a stop is the last call on it. The
// player is stopped first because the voice number is read from the handle.
void SND_fn_vStopSxd(tdlSndVoice hVoice) {
  stSxdVoiceHandle *p = H(hVoice);
  if (p->lKind == C_lSxdKindSample) {
    if (p->bStream) {
      if (SND_fn_bIsStreamPlayingSxd()) SND_fn_vStopStreamSxd();
    } else B().p_fnStop((int32_t)p->lVoice);
  } else if (p->lKind == C_lSxdKindMpeg) SND_fn_vStopMPEG(p->lVoice);
  else fn_vBadKind();
  fn_vReleaseHandle(p);
}

// Pausing and resuming never release the handle, even if the voice has ended meanwhile.
void SND_fn_vPauseSxd(tdlSndVoice hVoice) {
  stSxdVoiceHandle *p = H(hVoice);
  if (p->lKind == C_lSxdKindSample) {
    if (p->bStream) SND_fn_vPauseStreamSxd();
    else B().p_fnPause((int32_t)p->lVoice);
  } else if (p->lKind == C_lSxdKindMpeg) SND_fn_vPauseMPEG(p->lVoice);
  else fn_vBadKind();
}

void SND_fn_vResumeSxd(tdlSndVoice hVoice) {
  stSxdVoiceHandle *p = H(hVoice);
  if (p->lKind == C_lSxdKindSample) {
    if (p->bStream) SND_fn_vResumeStreamSxd();
    else B().p_fnResume((int32_t)p->lVoice);
  } else if (p->lKind == C_lSxdKindMpeg) SND_fn_vResumeMPEG(p->lVoice);
  else fn_vBadKind();
}

void SND_fn_vSetSoundVolumeSxd(int32_t) {}
uint8_t SND_fn_ucGetSoundVolumeSxd() { return 0; }
// Mend: the stereo switch did nothing and always answered 0 (mono) while the driver played in
// stereo, so an option page switching to mono had no effect and read back wrong. The driver
// now keeps the switch (on as it starts); off, the backend makes its output mono.
void SND_fn_vSetStereoSxd(int32_t bStereo) {
  // Stored before the backend is told, so a backend that asks for the switch while changing over
  // already reads the new value. Any non-zero argument counts as on.
  g_bStereo = bStereo != 0;
  B().p_fnSetStereo(bStereo != 0);
}
int32_t SND_fn_bGetStereoSxd() { return g_bStereo; }
int32_t SND_fn_bStereoOnSxd() { return g_bStereo; }

// The order matters. The host is bound first, since the MPEG module handle, memory release and
// error display are all host services; the players start last. The result is the backend's alone:
// the stream and MPEG starts do not affect it.
int32_t SND_fn_iInitSxd(const stSndInitRecord *p_stInit) {
  SND_fn_vBindHostSnd(p_stInit ? p_stInit->p_vHostModule : nullptr);
  SND_fn_vBindMpegSnd(SND_fn_vGetHModuleMpeg());
  g_lSxdNbMicros = 0;
  g_stSxdMicros = {nullptr, nullptr, 0};
  fn_vReleaseAllHandles();
  g_bStereo = 1;
  // Must run before any player can end a voice, because an end queued without the thread is
  // dropped.
  SND_fn_vStartCallbackThreadSxd();
  int32_t lResult = B().p_fnInit(p_stInit);
  SND_fn_lInitStreamSxd();
  SND_fn_iInitMPEG(p_stInit);
  return lResult;
}

int32_t SND_fn_bTestInitSxd() { return B().p_fnTestInit(); }

// The players go down while the callback thread still lives, so ends they queue have somewhere to
// go. The handles are freed only after that thread has been joined, when no end handler can still
// be running on it. Must not be called from an end callback: the thread would have to join itself.
void SND_fn_vDesInitSxd() {
  SND_fn_vDesInitMPEG();
  SND_fn_vDesInitStreamSxd();
  B().p_fnShutdown();
  SND_fn_vStopCallbackThreadSxd();
  fn_vReleaseAllHandles();
  // The driver's audio output ends with it (its pacing thread would outlive the driver:
  // the library may stay mapped after it is freed).
  PLT_fn_vShutAudioOutput();
}

int32_t SND_fn_iInitBnkSxd(int32_t) { return 2; }
int32_t SND_fn_bTestInitBnkSxd(int32_t) { return 0; }
void SND_fn_vDesInitBnkSxd(int32_t) {}
void SND_fn_vDesInitAllBnkSxd() {}
void SND_fn_vSetEffectSxd(int32_t) {}

// ---- micros ----

tdlSndMicro SND_fn_lCreateMicroSxd(const stMicroParam *p_stParam) {
  stSxdMicro *p_stMicro = (stSxdMicro *)SND_fn_pvMallocSnd(sizeof(stSxdMicro));
  // Failure is 0 here, not the -1 that voices and transitions use.
  if (!p_stMicro) return 0;
  memset(&p_stMicro->stParam, 0, sizeof p_stMicro->stParam);
  // A micro made without parameters exists and is counted but hears nothing until parameters are
  // first set.
  p_stMicro->bNoParam = p_stParam ? 0 : 1;
  if (p_stParam) p_stMicro->stParam = *p_stParam;
  p_stMicro->p_stNext = nullptr;
  p_stMicro->p_stPrev = g_stSxdMicros.p_stTail;
  p_stMicro->p_stList = &g_stSxdMicros;
  if (g_stSxdMicros.p_stTail) g_stSxdMicros.p_stTail->p_stNext = p_stMicro;
  else g_stSxdMicros.p_stHead = p_stMicro;
  g_stSxdMicros.p_stTail = p_stMicro;
  g_stSxdMicros.lCount++;
  g_lSxdNbMicros++;
  // The backend is told last, when the micro is already linked and filled in, so it can walk the
  // list and find it there.
  B().p_fnMicroCreated(p_stMicro, p_stParam);
  return (tdlSndMicro)p_stMicro;
}

void SND_fn_vSetMicroParamSxd(tdlSndMicro hMicro, const stMicroParam *p_stParam) {
  stSxdMicro *p_stMicro = (stSxdMicro *)hMicro;
  // The list is searched before anything is written, so a micro that was already destroyed is not
  // written to.
  if (p_stParam && fn_bMicroInList(p_stMicro)) {
    p_stMicro->bNoParam = 0;
    p_stMicro->stParam = *p_stParam;
  }
  B().p_fnMicroMoved(p_stMicro, p_stParam);
}

void SND_fn_vDestroyMicroSxd(tdlSndMicro hMicro) {
  stSxdMicro *p_stMicro = (stSxdMicro *)hMicro;
  // A micro that is no longer listed is neither unlinked, counted down nor freed again.
  if (fn_bMicroInList(p_stMicro)) {
    if (p_stMicro->p_stPrev) p_stMicro->p_stPrev->p_stNext = p_stMicro->p_stNext;
    else g_stSxdMicros.p_stHead = p_stMicro->p_stNext;
    if (p_stMicro->p_stNext) p_stMicro->p_stNext->p_stPrev = p_stMicro->p_stPrev;
    else g_stSxdMicros.p_stTail = p_stMicro->p_stPrev;
    g_stSxdMicros.lCount--;
    g_lSxdNbMicros--;
    SND_fn_vFreeSnd(p_stMicro);
  }
  B().p_fnMicroDestroyed(p_stMicro);
}

// ---- buffers ----

tdlSndBuffer SND_fn_lCreateNewBufferSxd(uint32_t ulFrames, uint32_t ulBits, uint32_t ulChannels, uint32_t ulRate,
                                        stSoundParam *p_stParam, SND_tdpfnBufferRefill p_fnRefill, intptr_t lUser) {
  // Buffers have no handle in this layer: the value returned is the backend's own and goes back to
  // it unchanged in the calls below.
  return B().p_fnCreateBuffer(ulFrames, ulBits, ulChannels, ulRate, p_stParam, p_fnRefill, lUser);
}
void SND_fn_vSetParamBufferSxd(tdlSndBuffer hBuffer, stSoundParam *p_stParam) {
  B().p_fnSetBufferParam(hBuffer, p_stParam);
}
void SND_fn_vDeleteBufferSxd(tdlSndBuffer hBuffer) { B().p_fnDeleteBuffer(hBuffer); }
void SND_fn_vPauseBufferSxd(tdlSndBuffer hBuffer) { B().p_fnPauseBuffer(hBuffer); }
void SND_fn_vResumeBufferSxd(tdlSndBuffer hBuffer) { B().p_fnResumeBuffer(hBuffer); }
void *SND_fn_pvGetPtrBufferSxd(tdlSndBuffer hBuffer) { return B().p_fnBufferData(hBuffer); }
tdrReal SND_fn_rGetPosBufferSxd(tdlSndBuffer hBuffer) { return B().p_fnBufferPos(hBuffer); }

// ---- resources ----

void SND_fn_vConvertResDiskToMemSxd(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData) {
  int32_t eZip = p_stDisk->uRes.stSample.eZip;
  if (eZip == SAMPLE_PCM || eZip == SAMPLE_AIFF) B().p_fnConvert(p_stDisk, p_stRes, p_vData);
  else if (eZip == SAMPLE_MPEG) SND_fn_vConvertResDiskToMemMPEG(p_stDisk, p_stRes, p_vData);
  else fn_vBadKind();
}

int32_t SND_fn_bLoadResScriptSxd(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes) {
  int32_t eZip = p_stDisk->uRes.stSample.eZip;
  // Set before the loader runs, so the loader already sees it in the resource.
  p_stRes->uRes.stSample.eZip = eZip;
  if (eZip == SAMPLE_PCM || eZip == SAMPLE_AIFF) return B().p_fnLoadScript(p_stDisk, p_stRes);
  if (eZip == SAMPLE_MPEG) return SND_fn_bLoadResScriptMPEG(p_stDisk, p_stRes);
  fn_vBadKind();
  return 0;
}

int32_t SND_fn_bLoadResBinarySxd(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData) {
  int32_t eZip = p_stDisk->uRes.stSample.eZip;
  p_stRes->uRes.stSample.eZip = eZip;
  // Only PCM and MPEG load from binary; AIFF is accepted by the script load and the conversion,
  // but here it ends as a bad kind.
  if (eZip == SAMPLE_PCM) return B().p_fnLoadBinary(p_stDisk, p_stRes, p_vData);
  if (eZip == SAMPLE_MPEG) return SND_fn_bLoadResBinaryMPEG(p_stDisk, p_stRes, p_vData);
  fn_vBadKind();
  return 0;
}

void SND_fn_vUnLoadResSxd(stSoundResource *p_stRes) {
  int32_t lKind = p_stRes->uRes.stSample.eZip;
  if (lKind == C_lSxdKindSample) B().p_fnUnload(p_stRes);
  else if (lKind == C_lSxdKindMpeg) SND_fn_vUnLoadResMPEG(p_stRes);
  else fn_vBadKind();
}

int32_t SND_fn_bIsResLoadedSxd(stSoundResource *p_stRes) {
  int32_t lKind = p_stRes->uRes.stSample.eZip;
  if (lKind == C_lSxdKindSample) return SND_fn_bIsSampleLoadedSxd(p_stRes);
  if (lKind == C_lSxdKindMpeg) return SND_fn_bIsResLoadedMPEG(p_stRes);
  // An unknown kind is simply not loaded; unlike the other calls, this one raises no error.
  return 0;
}

// Asking for the position or the length never releases the handle, even when the voice has ended.
tdrReal SND_fn_rGetPosSxd(tdlSndVoice hVoice) {
  stSxdVoiceHandle *p = H(hVoice);
  if (p->lKind == C_lSxdKindSample) return p->bStream ? SND_fn_rGetPosStreamSxd() : B().p_fnGetPos((int32_t)p->lVoice);
  if (p->lKind == C_lSxdKindMpeg) return SND_fn_rGetPosMPEG(p->lVoice);
  fn_vBadKind();
  return -1;
}

tdrReal SND_fn_rGetLengthSxd(tdlSndVoice hVoice) {
  stSxdVoiceHandle *p = H(hVoice);
  if (p->lKind == C_lSxdKindSample)
    return p->bStream ? SND_fn_rGetLengthStreamSxd() : B().p_fnGetLength((int32_t)p->lVoice);
  if (p->lKind == C_lSxdKindMpeg) return SND_fn_rGetLengthMPEG(p->lVoice);
  fn_vBadKind();
  return -1;
}

// ---- transitions ----

tdlSndTransition SND_fn_lPlayTransitionSxd(stSoundResource *p_stRes, stSoundResource *p_stNext,
                                           SND_tdpfnTransitionEnd p_fnEnd) {
  // Allocated before anything plays, so running out of memory cannot leave a transition sounding
  // that nobody can address.
  stSxdTransition *p_stTransition = (stSxdTransition *)SND_fn_pvMallocSnd(sizeof(stSxdTransition));
  if (!p_stTransition) return -1;
  if (p_stRes->uRes.stSample.eZip == C_lSxdKindSample) {
    p_stTransition->hVoice = B().p_fnPlayTransition(p_stRes, p_stNext, p_fnEnd);
    // Fixed for the life of the transition: each later call goes to the player that started it,
    // whatever the kind of the next resource.
    p_stTransition->bMpeg = 0;
  } else {
    p_stTransition->hVoice = SND_fn_lPlayTransitionMPEG(p_stRes, p_stNext, p_fnEnd);
    p_stTransition->bMpeg = 1;
  }
  if (p_stTransition->hVoice == -1) {
    SND_fn_vFreeSnd(p_stTransition);
    return -1;
  }
  return (tdlSndTransition)p_stTransition;
}

int32_t SND_fn_bSetNextTransitionSxd(tdlSndTransition hTransition, stSoundResource *p_stNext) {
  stSxdTransition *p = (stSxdTransition *)hTransition;
  return p->bMpeg ? SND_fn_bSetNextTransitionMPEG(p->hVoice, p_stNext) : B().p_fnSetNextTransition(p->hVoice, p_stNext);
}
void SND_fn_vStopTransitionSxd(tdlSndTransition hTransition) {
  stSxdTransition *p = (stSxdTransition *)hTransition;
  if (p->bMpeg) SND_fn_vStopTransitionMPEG(p->hVoice);
  else B().p_fnStopTransition(p->hVoice);
}
void SND_fn_vPauseTransitionSxd(tdlSndTransition hTransition) {
  stSxdTransition *p = (stSxdTransition *)hTransition;
  if (p->bMpeg) SND_fn_vPauseTransitionMPEG(p->hVoice);
  else B().p_fnPauseTransition(p->hVoice);
}
void SND_fn_vResumeTransitionSxd(tdlSndTransition hTransition) {
  stSxdTransition *p = (stSxdTransition *)hTransition;
  if (p->bMpeg) SND_fn_vResumeTransitionMPEG(p->hVoice);
  else B().p_fnResumeTransition(p->hVoice);
}

// ---- device and target ----

void SND_fn_vReleaseDriverSxd() {
  // The backend lets go of the device first and the MPEG player second; restoring runs in the
  // opposite order.
  B().p_fnReleaseDevice();
  SND_fn_vReleaseDriverMPEG();
}
void SND_fn_vRestoreDriverSxd() {
  SND_fn_vRestoreDriverMPEG();
  B().p_fnRestoreDevice();
}
void SND_fn_vGetTargetLabelSxd(char *szBuffer, int32_t lLength) { B().p_fnGetLabel(szBuffer, lLength); }
void SND_fn_vSetupTargetSxd() { B().p_fnSetup(); }
int32_t SND_fn_bCanSetupTargetSxd() { return B().p_fnCanSetup(); }
int32_t SND_fn_bCanFreeDataSample() { return B().p_fnCanFreeData(); }
