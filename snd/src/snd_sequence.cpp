// Sequences (resources played one after the other, with an optional loop) and the theme
// player (music parts chained through the sample driver's transitions).
#include <cstring>

#include "snd/src/snd_bank.h"
#include "snd/src/snd_event.h"
#include "snd/src/snd_families.h"
#include "snd/src/snd_kernel.h"
#include "snd/src/snd_play.h"

// Plays chains of sounds in two ways. A sequence takes a slot, starts its first element through
// the playback core, and is carried on by the end callback, which picks the next element, loops
// back or ends the chain. Stop, pause, resume and parameter calls first wait for bBusy to drop, so
// they do not meet a handler halfway through a slot. The single theme instead keeps one driver
// transition running: a resource plays while the next is queued, and the transition callback moves
// the state on. The converters build both kinds of resource from bank data before they can be
// played.
stSndSequenceSlot g_a_stSndSequences[C_lSndNbSequences];
// There is one theme player, and the address of this record serves as its channel handle.
stSndThemeState g_stSndTheme;

namespace {
constexpr const char *C_szSequenceFile = "sndseq";

stSndSequenceSlot *fn_p_stSlot(intptr_t lSlot) {
  // A slot number outside the table, such as the -1 of a failed start, gives null. A slot that is
  // not active is still returned, so callers test bActive themselves.
  return lSlot >= 0 && lSlot < C_lSndNbSequences ? &g_a_stSndSequences[lSlot] : nullptr;
}

void fn_vElementEnd(stSndSequenceSlot *p_st, intptr_t lSlot);

// Game-thread operations wait for a running element-end handler.
void fn_vWaitHandler(stSndSequenceSlot *p_st) { SND_fn_vWaitForValueThreadSnd(&p_st->bBusy, 0); }

intptr_t fn_lPlayElement(stSndSequenceSlot *p_st, intptr_t lSlot) {
  // The slot number travels as the callback value and brings the element's end back to the right
  // slot. The element gets bElementAlive as its owner flag, not the sequence owner's, so the owner
  // does not see a gap between two elements.
  return SND_fn_lPlayResource(p_st->p_stElement->p_stResource, p_st->p_stParam, p_st->lPriority,
                              SND_fn_vSequenceElementEnd, lSlot, &p_st->bElementAlive);
}
} // namespace

void SND_fn_vInitSequences() {
  for (stSndSequenceSlot &st : g_a_stSndSequences) {
    st.bActive = 0;
    st.bBusy = 0;
    // The pointer is dropped without freeing, so this must run while no slot holds a parameter
    // copy.
    st.p_stParam = nullptr;
  }
}

void SND_fn_vDesInitSequences() {
  for (stSndSequenceSlot &st : g_a_stSndSequences) {
    // Gives back the parameter copies and marks the slots free. Voices are not stopped and end
    // callbacks are not called from here.
    if (st.bActive && st.p_stParam != nullptr) SND_fn_vFreeParam(st.p_stParam);
    st.p_stParam = nullptr;
    st.bActive = 0;
  }
}

// Returns the slot number, not a record address as for voices; the other sequence functions take
// that number.
intptr_t SND_fn_lStartSequence(stSoundResource *p_stRes, stSoundParam *p_stParam, int32_t lPriority,
                               SND_tdpfnVoiceEnd p_fnEnd, intptr_t lId, std::atomic<int32_t> *p_bOwnerAlive) {
  // Cleared first, so each failing return below leaves the owner marked as not playing. It becomes
  // 1 only after the slot is filled.
  if (p_bOwnerAlive != nullptr) *p_bOwnerAlive = 0;
  intptr_t lSlot = -1;
  for (intptr_t l = 0; l < C_lSndNbSequences && lSlot < 0; ++l)
    if (!g_a_stSndSequences[l].bActive) lSlot = l;
  if (lSlot < 0) {
    SND_fn_vDisplayError(C_uwSndErrNoSequence, "");
    return C_lSndPlayFailed;
  }
  const stSndSequenceMem &stBody = p_stRes->uRes.stSequence;
  if (stBody.lNbElements <= 0 || stBody.p_stElements == nullptr) return C_lSndPlayFailed;
  // Both loop bounds are element indices, the end included: with 4 elements, 0 to 3 are accepted.
  // The test also runs for a sequence without loop, where the converter has stored 0 for both.
  if (stBody.lLoopStart < 0 || stBody.lLoopStart >= stBody.lNbElements || stBody.lLoopEnd < 0 ||
      stBody.lLoopEnd >= stBody.lNbElements) {
    SND_fn_vDisplayError(C_uwSndErrBadData, "");
    return C_lSndPlayFailed;
  }
  stSndSequenceSlot *p_st = &g_a_stSndSequences[lSlot];
  // The slot needs its own copy because later elements start with it long after this call has
  // returned. Without caller parameters the record is made with 0 link slots.
  stSoundParam *p_stCopy = SND_fn_p_stNewParam(p_stParam != nullptr ? p_stParam->lNbLinks : 0);
  if (p_stCopy == nullptr) return C_lSndPlayFailed;
  if (p_stParam != nullptr) SND_fn_vCopyParam(p_stCopy, p_stParam);
  // fn_lPlayElement reads the parameters, element and priority from the slot, so these have to be
  // in place before the first element starts.
  p_st->p_stParam = p_stCopy;
  p_st->p_stResource = p_stRes;
  p_st->p_stElement = &stBody.p_stElements[0];
  p_st->lPriority = lPriority;
  p_st->bElementAlive = 0;
  intptr_t hVoice = fn_lPlayElement(p_st, lSlot);
  // bActive has not been set yet, so giving back the copy is enough to leave the slot free for the
  // next start.
  if (hVoice == C_lSndPlayFailed) {
    SND_fn_vFreeParam(p_stCopy);
    p_st->p_stParam = nullptr;
    return C_lSndPlayFailed;
  }
  p_st->lLoops = stBody.lNbLoops;
  p_st->lLoopStart = stBody.lLoopStart;
  p_st->lLoopEnd = stBody.lLoopEnd;
  p_st->p_bOwnerAlive = p_bOwnerAlive;
  p_st->p_fnEnd = p_fnEnd;
  p_st->lValue = lId;
  p_st->lCleared = 0;
  p_st->bActive = 1;
  p_st->bPaused = 0;
  p_st->lIndex = 0;
  p_st->hVoice = hVoice;
  if (p_bOwnerAlive != nullptr) *p_bOwnerAlive = 1;
  return lSlot;
}

void SND_fn_vSequenceElementEnd(intptr_t lSlot) {
  stSndSequenceSlot *p_st = fn_p_stSlot(lSlot);
  if (p_st == nullptr) return;
  // The handler runs on a driver's callback thread: it works under the engine lock.
  const int32_t lLock = g_bSndEngineUp ? SND_fn_lEnterFromCallbackSnd() : C_lSndCallbackHeld;
  // When the callback may not enter, the slot is left untouched.
  if (lLock == C_lSndCallbackDown) return;
  fn_vElementEnd(p_st, lSlot);
  // Only a lock taken by this call is released. If it was already held, or the engine is not up,
  // there is nothing here to give back.
  if (lLock == C_lSndCallbackEntered) SND_fn_vQuitCriticalSectionThreadSnd();
}

namespace {
void fn_vElementEnd(stSndSequenceSlot *p_st, intptr_t lSlot) {
  // Makes the game-thread calls wait in fn_vWaitHandler until the slot is consistent again.
  p_st->bBusy = 1;
  const stSndSequenceMem &stBody = p_st->p_stResource->uRes.stSequence;
  bool bEnded = false, bPlayed = false;
  // Each turn advances one element, so the walk ends within the element count.
  for (int32_t lTries = 0; p_st->bActive && !bPlayed && lTries <= stBody.lNbElements; ++lTries) {
    // With a loop, the walk turns at lLoopEnd and elements behind it are not reached. For 3
    // elements with loop start 1, loop end 2 and lLoops 2, the order is 0, 1, 2, 1, 2, 1, 2, then
    // the end.
    int32_t lLast = stBody.bLoop ? p_st->lLoopEnd : stBody.lNbElements - 1;
    if (p_st->lIndex < lLast) {
      ++p_st->lIndex;
    } else if (stBody.bLoop && p_st->lLoops-- != 0) {
      p_st->lIndex = p_st->lLoopStart;
    } else {
      p_st->bActive = 0;
      bEnded = true;
      // The callback runs while bBusy is still 1, so it must not call a function that waits for
      // the handler of this same slot.
      if (p_st->p_fnEnd != nullptr) p_st->p_fnEnd(p_st->lValue);
      break;
    }
    p_st->p_stElement = &stBody.p_stElements[p_st->lIndex];
    p_st->hVoice = fn_lPlayElement(p_st, lSlot);
    // An element that fails to start leaves bPlayed at 0, and the next turn tries the one after
    // it. One unplayable element is thus skipped instead of ending the sequence.
    bPlayed = p_st->hVoice != C_lSndPlayFailed;
  }
  // While a further element plays the owner's flag stays 1, so the owner sees one unbroken sound.
  if ((bEnded || !bPlayed) && p_st->p_bOwnerAlive != nullptr) *p_st->p_bOwnerAlive = 0;
  if (!bPlayed) {
    p_st->bActive = 0;
    // Mend: an ended sequence gives its copy of the parameters back (it was never freed).
    SND_fn_vFreeParam(p_st->p_stParam);
    p_st->p_stParam = nullptr;
  }
  // Cleared last, after the copy is gone, so a waiting call finds either a running element or an
  // inactive slot.
  p_st->bBusy = 0;
}
} // namespace

void SND_fn_vStopSequence(intptr_t lSlot) {
  stSndSequenceSlot *p_st = fn_p_stSlot(lSlot);
  if (p_st == nullptr) return;
  // The sequence may end by itself during this wait, which is why bActive is read only afterwards.
  fn_vWaitHandler(p_st);
  if (!p_st->bActive) return;
  // Cleared before the voice is stopped, so an element-end handler that comes in because of the
  // stop starts no further element.
  p_st->bActive = 0;
  if (p_st->hVoice != C_lSndPlayFailed) SND_fn_vStopVoice(p_st->hVoice);
  // A stop reports to the owner as a natural end does: first the callback, then the flag.
  if (p_st->p_fnEnd != nullptr) p_st->p_fnEnd(p_st->lValue);
  if (p_st->p_bOwnerAlive != nullptr) *p_st->p_bOwnerAlive = 0;
  p_st->lIndex = -1;
  p_st->hVoice = C_lSndPlayFailed;
  SND_fn_vFreeParam(p_st->p_stParam); // Mend: the copy of the parameters is not kept after a stop
  p_st->p_stParam = nullptr;
}

void SND_fn_vPauseSequence(intptr_t lSlot) {
  stSndSequenceSlot *p_st = fn_p_stSlot(lSlot);
  if (p_st == nullptr) return;
  fn_vWaitHandler(p_st);
  // Pauses are not counted: a second one does nothing, and a single resume undoes them.
  if (!p_st->bActive || p_st->bPaused) return;
  SND_fn_vPauseVoice(p_st->hVoice);
  p_st->bPaused = 1;
}

void SND_fn_vResumeSequence(intptr_t lSlot) {
  stSndSequenceSlot *p_st = fn_p_stSlot(lSlot);
  if (p_st == nullptr) return;
  fn_vWaitHandler(p_st);
  if (!p_st->bActive || !p_st->bPaused) return;
  SND_fn_vResumeVoice(p_st->hVoice);
  p_st->bPaused = 0;
}

int32_t SND_fn_bSetParamSequence(intptr_t lSlot, stSoundParam *p_stParam) {
  stSndSequenceSlot *p_st = fn_p_stSlot(lSlot);
  if (p_st == nullptr) return 0;
  fn_vWaitHandler(p_st);
  if (!p_st->bActive || p_stParam == nullptr) return 0;
  // The new record is filled before the old one is freed. The link count may differ, so the old
  // record cannot simply be overwritten, and if no new one can be had the old one stays in use.
  stSoundParam *p_stCopy = SND_fn_p_stNewParam(p_stParam->lNbLinks);
  if (p_stCopy == nullptr) return 1;
  SND_fn_vCopyParam(p_stCopy, p_stParam);
  SND_fn_vFreeParam(p_st->p_stParam);
  // The playing voice is not touched here; the new values are used from the next element on.
  p_st->p_stParam = p_stCopy;
  return 1;
}

int32_t SND_fn_bIsSequencePlaying(intptr_t lSlot) {
  stSndSequenceSlot *p_st = fn_p_stSlot(lSlot);
  // A paused sequence still counts as playing. This query does not wait for the handler.
  return p_st != nullptr && p_st->bActive;
}

void SND_fn_vRemoveSequenceCallback(intptr_t lSlot) {
  stSndSequenceSlot *p_st = fn_p_stSlot(lSlot);
  if (p_st == nullptr) return;
  fn_vWaitHandler(p_st);
  if (!p_st->bActive) return;
  // Only the callback is removed; p_bOwnerAlive is still cleared when the sequence ends.
  p_st->p_fnEnd = nullptr;
  p_st->lValue = 0;
}

int32_t SND_fn_bConvertSequence(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *) {
  const uint32_t *w = p_stDisk->uRes.a_ulWords;
  stSndSequenceMem &st = p_stRes->uRes.stSequence;
  st.ucVolume = static_cast<uint8_t>(w[3]);
  st.bLoaded = 1;
  st.bLoop = static_cast<int32_t>(w[4]);
  // Without a loop the three loop fields become 0 whatever the bank holds, which lets a sequence
  // with elements pass the range test in SND_fn_lStartSequence. The loop start uses only the low
  // 16 bits of its word.
  st.lLoopStart = st.bLoop ? static_cast<int32_t>(w[5] & 0xFFFF) : 0;
  st.lLoopEnd = st.bLoop ? static_cast<int32_t>(w[6]) : 0;
  st.lNbLoops = st.bLoop ? static_cast<int32_t>(w[7]) : 0;
  st.lNbElements = static_cast<int32_t>(w[8]);
  st.p_stElements = nullptr;
  const uint8_t *p_uc = SND_fn_p_ucBankList(w[2], w[8], 16, C_lSndMaxElements);
  if (p_uc == nullptr) {
    // With a count of 0 the resource is an empty sequence, which SND_fn_lStartSequence refuses.
    st.lNbElements = 0;
    return 0;
  }
  if (st.lNbElements > 0)
    st.p_stElements =
        static_cast<stSndSequenceElement *>(SND_fn_p_vNewBankList(sizeof(stSndSequenceElement) * st.lNbElements));
  // Without memory the sequence also becomes empty, but the conversion still reports success.
  if (st.lNbElements > 0 && st.p_stElements == nullptr) st.lNbElements = 0;
  for (int32_t l = 0; l < st.lNbElements; ++l) {
    for (int i = 0; i < 3; ++i) st.p_stElements[l].a_lUnused[i] = SND_fn_lBankWord(p_uc + 16 * l + 4 * i);
    // Records are 16 bytes: three words kept as they are, then the resource handle at byte 12. For
    // element 2 the record starts at byte 32 and its handle is at 44.
    st.p_stElements[l].p_stResource = SND_fn_p_stBankResource(SND_fn_lBankWord(p_uc + 16 * l + 12));
  }
  (void)C_szSequenceFile;
  return 1;
}

// ---- themes -------------------------------------------------------------------------------

namespace {
// The resource after the current part, by the next-part rule.
void fn_vWorkOutNext() {
  stSndThemeState &st = g_stSndTheme;
  // During a change the next resource is part 0 of the target theme; its p_stFirst is not used. A
  // missing or empty target gives no next resource.
  if (st.bChanging) {
    const stSndThemeMem *p_stT = st.p_stTarget != nullptr ? &st.p_stTarget->uRes.stTheme : nullptr;
    st.lNextPart = 0;
    st.p_stNext = p_stT != nullptr && p_stT->lNbParts > 0 ? p_stT->p_stParts[0].p_stResource : nullptr;
    return;
  }
  const stSndThemeMem &stT = st.p_stTheme->uRes.stTheme;
  int32_t lNext = st.lPart + 1;
  // With 3 parts and loop part 1, part 2 is followed by 1. A loop part outside 0 to 2 gives -1 and
  // no next resource. From the first resource, lPart -1 leads to part 0.
  if (lNext >= stT.lNbParts) lNext = stT.lLoopPart >= 0 && stT.lLoopPart < stT.lNbParts ? stT.lLoopPart : -1;
  st.lNextPart = lNext;
  st.p_stNext = lNext >= 0 ? stT.p_stParts[lNext].p_stResource : nullptr;
}

// The transition entry of a part for a requested theme: the first naming it, else the
// last with no theme.
const stSndThemeTransition *fn_p_stFindTransition(const stSndThemePart *p_stPart, const stSoundResource *p_stTheme) {
  const stSndThemeTransition *p_stAny = nullptr;
  for (int32_t l = 0; l < p_stPart->lNbTransitions; ++l) {
    const stSndThemeTransition &stE = p_stPart->p_stTransitions[l];
    if (stE.p_stTheme == p_stTheme) return &stE;
    // Only remembered, because an entry further on may still name the theme and takes precedence.
    if (stE.p_stTheme == nullptr) p_stAny = &stE;
  }
  return p_stAny;
}

void fn_vThemeEnds() {
  stSndThemeState &st = g_stSndTheme;
  // The state is marked free before the callback runs, so a callback that starts a theme gets a
  // fresh start and not a change request.
  st.bActive = 0;
  if (st.p_bOwnerAlive != nullptr) *st.p_bOwnerAlive = 0;
  if (st.p_fnEnd != nullptr) st.p_fnEnd(st.lValue);
}
} // namespace

intptr_t SND_fn_lPlayTheme(intptr_t lChannel, stSoundResource *p_stRes, stSoundParam *, int32_t,
                           SND_tdpfnVoiceEnd p_fnEnd, intptr_t lValue, std::atomic<int32_t> *p_bOwnerAlive) {
  SND_ASSERT(lChannel == C_lSndPlayFailed, "sndtheme");
  stSndThemeState &st = g_stSndTheme;
  // SND_fn_vThemeTransitionEnd returns at once while this is 1, so it cannot advance a
  // half-written state.
  st.bBusy = 1;
  if (!st.bActive) {
    const stSndThemeMem &stT = p_stRes->uRes.stTheme;
    st.p_stTheme = p_stRes;
    st.bChangeRequested = st.bChanging = 0;
    st.p_stTarget = st.p_stRequested = nullptr;
    st.p_stTable = nullptr;
    st.p_bOwnerAlive = p_bOwnerAlive;
    st.p_fnEnd = p_fnEnd;
    st.lValue = lValue;
    if (stT.p_stFirst != nullptr) {
      st.lPart = -1;
      st.p_stCurrent = stT.p_stFirst;
    } else {
      st.lPart = 0;
      st.p_stCurrent = stT.lNbParts > 0 ? stT.p_stParts[0].p_stResource : nullptr;
    }
    // Preset to failure, so a theme without a resource, or with one that is not a sample, takes
    // the same way out as a refused transition.
    st.hTransition = C_lSndPlayFailed;
    if (st.p_stCurrent != nullptr) {
      // Has to come before the transition starts, because the driver is given the current and the
      // next resource together.
      fn_vWorkOutNext();
      if (st.p_stCurrent->eType == TYPE_SAMPLE)
        st.hTransition = SND_fn_lPlayTransitionSxd(st.p_stCurrent, st.p_stNext, SND_fn_vThemeTransitionEnd);
      else SND_fn_vDisplayError(C_uwSndErrResourceType, "");
    }
    if (st.hTransition == C_lSndPlayFailed) {
      if (p_bOwnerAlive != nullptr) *p_bOwnerAlive = 0;
    } else {
      st.bActive = 1;
      if (p_bOwnerAlive != nullptr) *p_bOwnerAlive = 1;
    }
  } else {
    // A theme is already running, so the request is only noted and is taken up at the next
    // transition end. A later request before then replaces it.
    st.bChangeRequested = 1;
    st.p_stRequested = p_stRes;
    const stSndThemeMem &stCur = st.p_stTheme->uRes.stTheme;
    // Null while the first resource plays, since lPart is -1; no transition piece can then be
    // chosen.
    const stSndThemePart *p_stPart = st.lPart >= 0 && st.lPart < stCur.lNbParts ? &stCur.p_stParts[st.lPart] : nullptr;
    if (!st.bChanging && p_stPart != nullptr && p_stPart->lNbTransitions > 0) {
      if (const stSndThemeTransition *p_stE = fn_p_stFindTransition(p_stPart, p_stRes)) {
        // The transition piece takes the place of the queued part. Without a matching entry the
        // normal next part plays before the new theme begins.
        st.p_stNext = p_stE->p_stResource;
        st.p_stTable = p_stPart;
        SND_fn_bSetNextTransitionSxd(st.hTransition, st.p_stNext);
      }
    } else if (st.bChanging && st.p_stTable != nullptr) {
      const stSndThemeTransition *p_stE = fn_p_stFindTransition(st.p_stTable, p_stRes);
      if (p_stE != nullptr && p_stE->p_stResource == st.p_stNext) st.p_stTarget = p_stRes;
    }
  }
  st.bBusy = 0;
  return st.bActive ? reinterpret_cast<intptr_t>(&g_stSndTheme) : C_lSndPlayFailed;
}

void SND_fn_vThemeTransitionEnd(tdlSndTransition) {
  stSndThemeState &st = g_stSndTheme;
  if (st.bBusy || !st.bActive) return;
  // Advance: the next part becomes the current one.
  if (st.bChanging) {
    // The part 0 queued by fn_vWorkOutNext has now been reached, so the target becomes the current
    // theme.
    st.p_stTheme = st.p_stTarget;
    st.bChanging = 0;
    st.p_stTarget = nullptr;
    st.lPart = 0;
    if (st.p_stTheme == nullptr) {
      fn_vThemeEnds();
      return;
    }
  } else {
    st.lPart = st.lNextPart;
  }
  st.p_stCurrent = st.p_stNext;
  // A request needs two transition ends. At the first, the queued piece becomes current and the
  // change starts, which makes fn_vWorkOutNext queue part 0 of the target; at the second, the
  // target theme takes over.
  if (st.bChangeRequested) {
    st.bChangeRequested = 0;
    st.bChanging = 1;
    st.p_stTarget = st.p_stRequested;
  }
  if (st.p_stCurrent == nullptr || st.lPart < 0) {
    fn_vThemeEnds();
    return;
  }
  fn_vWorkOutNext();
  if (st.p_stNext != nullptr) SND_fn_bSetNextTransitionSxd(st.hTransition, st.p_stNext);
  else fn_vThemeEnds();
}

void SND_fn_vStopTheme(intptr_t lChannel) {
  SND_ASSERT(lChannel == reinterpret_cast<intptr_t>(&g_stSndTheme), "sndtheme");
  // hTransition keeps its old value after a theme has ended, so the driver is called only while
  // bActive is set.
  if (g_stSndTheme.bActive) SND_fn_vStopTransitionSxd(g_stSndTheme.hTransition);
  g_stSndTheme.bActive = 0;
}

void SND_fn_vPauseTheme(intptr_t) {
  if (g_stSndTheme.bActive) SND_fn_vPauseTransitionSxd(g_stSndTheme.hTransition);
}

void SND_fn_vResumeTheme(intptr_t) {
  if (g_stSndTheme.bActive) SND_fn_vResumeTransitionSxd(g_stSndTheme.hTransition);
}

// The parameters are ignored; the result only tells whether a theme is active.
int32_t SND_fn_bSetParamTheme(intptr_t, stSoundParam *) { return g_stSndTheme.bActive; }

int32_t SND_fn_bConvertTheme(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *) {
  const uint32_t *w = p_stDisk->uRes.a_ulWords;
  stSndThemeMem &st = p_stRes->uRes.stTheme;
  st.ucVolume = static_cast<uint8_t>(w[3]);
  st.bLoaded = 1;
  // Stored unchecked, because fn_vWorkOutNext treats a value outside the parts as no loop.
  st.lLoopPart = static_cast<int32_t>(w[4]);
  st.lNbParts = static_cast<int32_t>(w[5]);
  st.p_stFirst = SND_fn_p_stBankResource(static_cast<int32_t>(w[6]));
  st.p_stParts = nullptr;
  const uint8_t *p_uc = SND_fn_p_ucBankList(w[2], w[5], 12, C_lSndMaxParts);
  if (p_uc == nullptr) {
    st.lNbParts = 0;
    return 0;
  }
  if (st.lNbParts > 0)
    st.p_stParts = static_cast<stSndThemePart *>(SND_fn_p_vNewBankList(sizeof(stSndThemePart) * st.lNbParts));
  if (st.lNbParts > 0 && st.p_stParts == nullptr) st.lNbParts = 0;
  for (int32_t l = 0; l < st.lNbParts; ++l) {
    const uint8_t *p = p_uc + 12 * l;
    stSndThemePart &stP = st.p_stParts[l];
    // Part records are 12 bytes: resource handle, then offset and count of the transition list.
    // Part 2 starts at byte 24, with its offset at 28 and its count at 32.
    stP.p_stResource = SND_fn_p_stBankResource(SND_fn_lBankWord(p));
    uint32_t ulCount = static_cast<uint32_t>(SND_fn_lBankWord(p + 8));
    const uint8_t *p_ucT =
        SND_fn_p_ucBankList(static_cast<uint32_t>(SND_fn_lBankWord(p + 4)), ulCount, 8, C_lSndMaxTransitions);
    // Set before the list is checked, so this part has no transitions if the check fails.
    stP.lNbTransitions = 0;
    stP.p_stTransitions = nullptr;
    if (p_ucT == nullptr) return 0;
    if (ulCount > 0)
      stP.p_stTransitions =
          static_cast<stSndThemeTransition *>(SND_fn_p_vNewBankList(sizeof(stSndThemeTransition) * ulCount));
    // Reached with an empty list or without memory; the part stays usable, just without
    // transitions.
    if (stP.p_stTransitions == nullptr) continue;
    stP.lNbTransitions = static_cast<int32_t>(ulCount);
    for (uint32_t k = 0; k < ulCount; ++k) {
      // Entries are 8 bytes, theme handle first. A theme handle of -1 names no theme and makes the
      // entry the fallback in fn_p_stFindTransition.
      stP.p_stTransitions[k].p_stTheme = SND_fn_p_stBankResource(SND_fn_lBankWord(p_ucT + 8 * k));
      stP.p_stTransitions[k].p_stResource = SND_fn_p_stBankResource(SND_fn_lBankWord(p_ucT + 8 * k + 4));
    }
  }
  return 1;
}
