// The 3D event layer: micros and object types described by the game's callbacks, volume
// lines, sound events turned into active events bound to voices of the playback core,
// the per-frame update, and the engine's start-up and shutdown.
#include "snd/src/snd_event.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "snd/src/snd_drivers.h"
#include "snd/src/snd_families.h"
#include "snd/src/snd_kernel.h"
#include "snd/src/snd_play.h"
#include "snd/src/snd_play_driver.h"
#include "snd/src/snd_supervisor.h"

// Turns the game's sound events into voices and keeps them in step with moving objects and micros.
// A send resolves the event's resource, computes its parameters through the object type's
// callbacks, starts a voice and links a node for it; the frame update then refreshes, restarts or
// drops that node. The voice core is given the address of the node's bActive flag, so a node must
// be cut loose from its voice before it is freed. The node and micro lists are changed under the
// sound lock, and the functions named Locked or NoLock expect the caller to hold it.
// SND_fn_iInitSnd must run first.
stRetMicroSound g_st_pfnRetMicroSound;
stMicroList g_stSndMicros;
// Sizes the link array of each parameter block, so it must equal the number of nodes in
// g_stSndMicros; the frame update asserts this.
int32_t g_iNbActiveMicros;
stActiveEventList g_stSndActiveEvents;
// Entry 0 is the default type, which stands in for an invalid index. The array can move when a
// type is added, so keep an index rather than a pointer into it.
stSoundObjectType *g_p_stSndObjectTypes;
int32_t g_lSndNbObjectTypes;
// Values set by the game, one for each line; a new line starts at 127.
int32_t *g_p_lSndVolumeLines;
int32_t g_lSndNbVolumeLines;
// Tested by the public calls before they take the lock, which does not exist before start-up or
// after shutdown.
std::atomic<int32_t> g_bSndEngineUp{0};
int32_t g_lSndPlayId = 1;
int32_t g_lSndObjectStops;
uint32_t g_ulSndLastStoppedObject;

namespace {
constexpr const char *C_szEventFile = "snd3d";

tdrReal fn_rZero(const stMicroNode *) { return 0; }
tdrReal fn_rOne(const stMicroNode *) { return C_rOne; }
tdrReal fn_rObjectZero(int32_t) { return 0; }
uint8_t fn_ucObjectReverb(int32_t) { return 0; }
// The caller passes null for the coefficients it does not want, hence the three tests.
void fn_vObjectExtraCoef(int32_t, const stSoundEvent *, tdrReal *p_rPitch, tdrReal *p_rPan, tdrReal *p_rVolume) {
  if (p_rPitch != nullptr) *p_rPitch = C_rOne;
  if (p_rPan != nullptr) *p_rPan = C_rOne;
  if (p_rVolume != nullptr) *p_rVolume = C_rOne;
}
int32_t fn_lObjectSwitch(int32_t, int32_t) { return 0; }
int32_t fn_lObjectMicroLink(int32_t, const stMicroNode *) { return 1; }

// The playback core reads an object's switch values through the object's type.
int32_t fn_lSwitchValue(int32_t lObject, int32_t lType, int32_t lKind) {
  if (lType < 0 || lType >= g_lSndNbObjectTypes) return 0;
  return g_p_stSndObjectTypes[lType].Switch(lObject, lKind);
}

int32_t fn_lNextPlayId() {
  const int32_t lId = g_lSndPlayId;
  // The addition is unsigned because signed overflow is undefined: 2147483647 is followed by
  // -2147483648.
  g_lSndPlayId = static_cast<int32_t>(static_cast<uint32_t>(lId) + 1u); // wraps
  // -1 and -2 are results of a send, so they cannot serve as ids. After -3 the next id is 1.
  if (g_lSndPlayId == -1 || g_lSndPlayId == -2) g_lSndPlayId = 1;
  return lId;
}

// Registers a type without taking the lock (start-up holds it already).
int32_t fn_lAddType(const stSoundObjectType *p_stCallbacks, int32_t lLine) {
  // Room for one more entry. The pointer and the count change only after the allocation succeeds,
  // so a failure leaves the registered types in place and returns -1.
  const size_t ulSize = sizeof(stSoundObjectType) * static_cast<size_t>(g_lSndNbObjectTypes + 1);
  void *p_v = g_p_stSndObjectTypes == nullptr
                  ? SND_fn_pvMallocSnd(static_cast<uint32_t>(ulSize))
                  : SND_fn_pvReAllocSnd(g_p_stSndObjectTypes, static_cast<uint32_t>(ulSize));
  if (p_v == nullptr) return -1;
  g_p_stSndObjectTypes = static_cast<stSoundObjectType *>(p_v);
  stSoundObjectType &st = g_p_stSndObjectTypes[g_lSndNbObjectTypes];
  st = *p_stCallbacks;
  // Mend: the type keeps the line's index, not its address: the line array moves when it grows.
  st.lVolumeLine = lLine >= 0 && lLine < g_lSndNbVolumeLines ? lLine : -1;
  return g_lSndNbObjectTypes++;
}

bool fn_bValidType(int32_t lType) { return lType >= 0 && lType < g_lSndNbObjectTypes; }

// Stops and unlinks every active node of an object (of one event when given), as the stop
// events do.
void fn_vStopNodes(int32_t lObject, const stSoundEvent *p_stEvent, bool bAnyEvent) {
  for (stActiveEvent *p_st = g_stSndActiveEvents.p_stHead; p_st != nullptr;) {
    // Read before the node can be freed below.
    stActiveEvent *p_stNext = p_st->p_stNext;
    // Without bAnyEvent the event must be the same record, compared by address. Word 6 of the
    // node's event decides what happens to the sound: non-zero stops the voice, zero lets it play
    // on while the node goes.
    if (p_st->lObject == lObject && (bAnyEvent || p_st->p_stEvent == p_stEvent)) {
      // Mend: a node whose voice already ended does not stop the voice record's next sound.
      if (p_st->p_stEvent != nullptr && SND_fn_lEventWord(p_st->p_stEvent, 6) != 0 && p_st->bActive)
        SND_fn_vStopVoice(p_st->hVoice);
      SND_fn_vUnlinkActiveEvent(p_st);
    }
    p_st = p_stNext;
  }
}

// Inactive nodes are passed over: their voice has ended, and its handle may already serve another
// sound.
stActiveEvent *fn_p_stFindById(int32_t lPlayId) {
  for (stActiveEvent *p_st = g_stSndActiveEvents.p_stHead; p_st != nullptr; p_st = p_st->p_stNext)
    if (p_st->bActive && p_st->lPlayId == lPlayId) return p_st;
  return nullptr;
}

// The buffer must already hold a terminated string. Text that does not fit is cut, and a full
// buffer stays as it is, still terminated.
void fn_vAppend(char *szBuffer, size_t ulSize, const char *szText) {
  size_t ulUsed = std::strlen(szBuffer);
  if (ulUsed + 1 >= ulSize) return;
  std::snprintf(szBuffer + ulUsed, ulSize - ulUsed, "%s", szText);
}
} // namespace

// ---- start-up and shutdown -------------------------------------------------------------------

void SND_fn_vSetDefaultMicroCallbacks() {
  // Fills the whole set, so that the frame update can call each callback without a null test
  // before the game supplies its own.
  g_st_pfnRetMicroSound = {fn_rZero, fn_rZero, fn_rZero, fn_rZero, fn_rZero, fn_rZero, fn_rZero,
                           fn_rZero, fn_rOne,  fn_rOne,  fn_rZero, fn_rZero, fn_rZero};
}

void SND_fn_vRegisterDefaultObjectType() {
  const stSoundObjectType st = {fn_rObjectZero,
                                fn_rObjectZero,
                                fn_rObjectZero,
                                fn_rObjectZero,
                                fn_rObjectZero,
                                fn_rObjectZero,
                                fn_ucObjectReverb,
                                fn_vObjectExtraCoef,
                                fn_lObjectSwitch,
                                fn_lObjectMicroLink,
                                -1};
  // The type array was emptied just before at start-up, so this type gets index 0.
  fn_lAddType(&st, -1);
}

void SND_fn_vFreeObjectTypes() {
  if (g_p_stSndObjectTypes != nullptr) SND_fn_vFreeSnd(g_p_stSndObjectTypes);
  g_p_stSndObjectTypes = nullptr;
  g_lSndNbObjectTypes = 0;
}

void SND_fn_vFreeVolumeLines() {
  if (g_p_lSndVolumeLines != nullptr) SND_fn_vFreeSnd(g_p_lSndVolumeLines);
  g_p_lSndVolumeLines = nullptr;
  g_lSndNbVolumeLines = 0;
}

int32_t SND_fn_iInitSnd(const stSndInitRecord *p_stInit) {
  g_bSndEngineUp = 1;
  SND_fn_vInitErrorSnd();
  SND_fn_vInitMallocSnd();
  // From here until SND_fn_vQuitCriticalSectionThreadSnd start-up holds the lock, which is why the
  // default type is added without taking it.
  SND_fn_vInitThreadSnd();
  // Must come before anything that calls a driver function, and before the next line, which uses
  // the supervisor setting it reads.
  SND_fn_vInitDrivers(p_stInit);
  dbgSND_fn_vSetSupervisorOn(g_bSndSupervisorSetting);
  // Types left from an earlier start would push the default type away from index 0.
  SND_fn_vFreeObjectTypes();
  SND_fn_vRegisterDefaultObjectType();
  g_p_fnSndSwitchValue = fn_lSwitchValue;
  SND_fn_vSetDefaultMicroCallbacks();
  g_stSndMicros = {nullptr, nullptr, 0};
  g_iNbActiveMicros = 0;
  g_stSndActiveEvents = {nullptr, nullptr, 0};
  int32_t lResult = SND_fn_iInitPlay(p_stInit);
  SND_fn_vQuitCriticalSectionThreadSnd();
  // Started once the lock is released and the lists are ready.
  SND_fn_vStartSupervisor(p_stInit);
  return lResult;
}

void SND_fn_vDesInitSnd() {
  // Done even when the engine is down, and before any list it might show is torn down.
  SND_fn_vStopSupervisor();
  if (!g_bSndEngineUp) return;
  // Cleared before the lock is taken, so that new calls from the game turn back at their own test.
  g_bSndEngineUp = 0;
  SND_LOCK();
  SND_fn_vStopAllActiveEvents();
  // Mend: the micros go with the engine (their nodes and the drivers' micros were left behind).
  while (g_stSndMicros.p_stHead != nullptr) {
    stMicroNode *p_st = g_stSndMicros.p_stHead;
    // Only the head moves, since the whole list is being dropped; the tail and the count are reset
    // after the loop.
    g_stSndMicros.p_stHead = p_st->p_stNext;
    SND_fn_vDestroyMicroSxd(p_st->hDriver);
    dbgSND_fn_vDelMicro(p_st->hDriver);
    SND_fn_vFreeSnd(p_st);
  }
  g_stSndMicros = {nullptr, nullptr, 0};
  g_iNbActiveMicros = 0;
  SND_fn_vFreeObjectTypes();
  if (g_lSndNbVolumeLines > 0) SND_fn_vFreeVolumeLines();
  SND_fn_vDesInitPlay();
  SND_fn_vDesInitThreadSnd();
  SND_fn_vDesInitMallocSnd();
  SND_fn_vDesInitErrorSnd();
  // Comes last because the steps above still call into the driver libraries.
  SND_fn_vFreeDrivers();
}

// ---- micros ------------------------------------------------------------------------------------

void SND_fn_vSetMicroCallbacks(const stRetMicroSound *p_stSet) {
  SND_LOCK();
  const stRetMicroSound &st = g_st_pfnRetMicroSound;
  SND_ASSERT(st.X != NULL, C_szEventFile);
  SND_ASSERT(st.Y != NULL, C_szEventFile);
  SND_ASSERT(st.Z != NULL, C_szEventFile);
  SND_ASSERT(st.VX != NULL, C_szEventFile);
  SND_ASSERT(st.VY != NULL, C_szEventFile);
  SND_ASSERT(st.VZ != NULL, C_szEventFile);
  SND_ASSERT(st.DNX != NULL, C_szEventFile);
  SND_ASSERT(st.DNY != NULL, C_szEventFile);
  SND_ASSERT(st.DNZ != NULL, C_szEventFile);
  SND_ASSERT(st.DTX != NULL, C_szEventFile);
  SND_ASSERT(st.DTY != NULL, C_szEventFile);
  SND_ASSERT(st.DTZ != NULL, C_szEventFile);
  SND_ASSERT(st.Filtre != NULL, C_szEventFile);
  // A null set keeps the current callbacks.
  if (p_stSet != nullptr) g_st_pfnRetMicroSound = *p_stSet;
  SND_UNLOCK();
}

// Asks the game afresh on each call and stores nothing in the node. The callbacks get the node
// itself, which is how the game tells its micros apart.
void SND_fn_vReadMicroParam(const stMicroNode *p_stMicro, stMicroParam *p_stParam) {
  const stRetMicroSound &st = g_st_pfnRetMicroSound;
  p_stParam->stPos = {st.X(p_stMicro), st.Y(p_stMicro), st.Z(p_stMicro)};
  p_stParam->stSpeed = {st.VX(p_stMicro), st.VY(p_stMicro), st.VZ(p_stMicro)};
  p_stParam->stDirNor = {st.DNX(p_stMicro), st.DNY(p_stMicro), st.DNZ(p_stMicro)};
  p_stParam->stDirTan = {st.DTX(p_stMicro), st.DTY(p_stMicro), st.DTZ(p_stMicro)};
}

stMicroNode *SND_fn_p_stCreateMicro() {
  if (!g_bSndEngineUp) return nullptr;
  SND_LOCK();
  // Counted ahead of the allocation and taken back if that fails, so the count matches the list
  // again before the lock is released.
  ++g_iNbActiveMicros;
  stMicroNode *p_st = static_cast<stMicroNode *>(SND_fn_pvMallocSnd(sizeof(stMicroNode)));
  if (p_st == nullptr) {
    --g_iNbActiveMicros;
    SND_UNLOCK();
    return nullptr;
  }
  // New micros go to the tail. This order is also the order of the link entries that
  // SND_fn_vComputeSoundParam writes.
  p_st->p_stNext = nullptr;
  p_st->p_stPrev = g_stSndMicros.p_stTail;
  p_st->p_stList = &g_stSndMicros;
  if (g_stSndMicros.p_stTail != nullptr) g_stSndMicros.p_stTail->p_stNext = p_st;
  else g_stSndMicros.p_stHead = p_st;
  g_stSndMicros.p_stTail = p_st;
  ++g_stSndMicros.lCount;
  p_st->hDriver = SND_fn_lCreateMicroSxd(nullptr);
  dbgSND_fn_vAddMicro(p_st->hDriver);
  SND_UNLOCK();
  return p_st;
}

namespace {
// The caller holds the lock and has made sure that the node is in the list.
void fn_vDestroyMicroLocked(stMicroNode *p_st) {
  --g_iNbActiveMicros;
  if (p_st->p_stPrev != nullptr) p_st->p_stPrev->p_stNext = p_st->p_stNext;
  else g_stSndMicros.p_stHead = p_st->p_stNext;
  if (p_st->p_stNext != nullptr) p_st->p_stNext->p_stPrev = p_st->p_stPrev;
  else g_stSndMicros.p_stTail = p_st->p_stPrev;
  --g_stSndMicros.lCount;
  // Kept in a local because the supervisor is told after the node is freed.
  tdlSndMicro hDriver = p_st->hDriver;
  SND_fn_vDestroyMicroSxd(hDriver);
  SND_fn_vFreeSnd(p_st);
  dbgSND_fn_vDelMicro(hDriver);
}
} // namespace

void SND_fn_vDestroyMicro(stMicroNode *p_stMicro) {
  if (p_stMicro == nullptr || !g_bSndEngineUp) return;
  SND_LOCK();
  // Mend: only a micro of the list is destroyed (a stale node would corrupt the list).
  bool bListed = false;
  // Compares addresses without reading through p_stMicro, so a pointer to a node already freed
  // does no harm here.
  for (stMicroNode *p = g_stSndMicros.p_stHead; p != nullptr; p = p->p_stNext) bListed |= p == p_stMicro;
  if (bListed) fn_vDestroyMicroLocked(p_stMicro);
  SND_UNLOCK();
}

void SND_fn_vDestroyAllMicros() {
  if (!g_bSndEngineUp) return;
  SND_LOCK();
  while (g_stSndMicros.p_stHead != nullptr) fn_vDestroyMicroLocked(g_stSndMicros.p_stHead);
  g_iNbActiveMicros = 0;
  SND_UNLOCK();
}

// ---- volume lines and object types ---------------------------------------------------------------

int32_t SND_fn_lNewVolumeLine() {
  SND_LOCK();
  const uint32_t ulSize = static_cast<uint32_t>(sizeof(int32_t) * static_cast<size_t>(g_lSndNbVolumeLines + 1));
  void *p_v =
      g_p_lSndVolumeLines == nullptr ? SND_fn_pvMallocSnd(ulSize) : SND_fn_pvReAllocSnd(g_p_lSndVolumeLines, ulSize);
  int32_t lLine = -1;
  // On failure the old lines stay in use and the result is -1.
  if (p_v != nullptr) {
    g_p_lSndVolumeLines = static_cast<int32_t *>(p_v);
    g_p_lSndVolumeLines[g_lSndNbVolumeLines] = 127;
    lLine = g_lSndNbVolumeLines++;
  }
  SND_UNLOCK();
  return lLine;
}

int32_t SND_fn_lGetVolumeLine(int32_t lLine) {
  // Mend: an index outside the lines reads as none.
  if (lLine < 0 || lLine >= g_lSndNbVolumeLines) return 127;
  return g_p_lSndVolumeLines[lLine];
}

// The value is stored as given; SND_fn_vComputeSoundParam limits it to 0..127 when it is used.
void SND_fn_vSetVolumeLine(int32_t lLine, int32_t lValue) {
  if (lLine < 0 || lLine >= g_lSndNbVolumeLines) return;
  g_p_lSndVolumeLines[lLine] = lValue;
}

int32_t SND_fn_lRegisterObjectType(const stSoundObjectType *p_stCallbacks, int32_t lLine) {
  SND_LOCK();
  SND_ASSERT(p_stCallbacks->X != NULL, C_szEventFile);
  SND_ASSERT(p_stCallbacks->Y != NULL, C_szEventFile);
  SND_ASSERT(p_stCallbacks->Z != NULL, C_szEventFile);
  SND_ASSERT(p_stCallbacks->VX != NULL, C_szEventFile);
  SND_ASSERT(p_stCallbacks->VY != NULL, C_szEventFile);
  SND_ASSERT(p_stCallbacks->VZ != NULL, C_szEventFile);
  SND_ASSERT(p_stCallbacks->REVERB != NULL, C_szEventFile);
  SND_ASSERT(p_stCallbacks->ExtraCoef != NULL, C_szEventFile);
  SND_ASSERT(p_stCallbacks->Switch != NULL, C_szEventFile);
  SND_ASSERT(p_stCallbacks->MicroLink != NULL, C_szEventFile);
  // Mend: a type missing a callback is refused (the engine would call through null).
  const stSoundObjectType &st = *p_stCallbacks;
  bool bComplete =
      st.X && st.Y && st.Z && st.VX && st.VY && st.VZ && st.REVERB && st.ExtraCoef && st.Switch && st.MicroLink;
  // -1 covers both an incomplete set of callbacks and a failed allocation.
  int32_t lType = bComplete ? fn_lAddType(p_stCallbacks, lLine) : -1;
  SND_UNLOCK();
  return lType;
}

// ---- play parameters -------------------------------------------------------------------------------

tdrReal SND_fn_rRandomPitchSpread(const stSoundEvent *p_stEvent) {
  // The spread sits in word 3 of a play event and in word 5 of a pitch, volume or pan event; for
  // other events it stays 0.
  tdrReal rSpread = 0;
  if (p_stEvent->eType == EVT_SON_PLAY) rSpread = SND_fn_lEventWord(p_stEvent, 3);
  else if (p_stEvent->eType >= EVT_SON_PITCH && p_stEvent->eType <= EVT_SON_PAN)
    rSpread = SND_fn_lEventWord(p_stEvent, 5);
  if (rSpread == 0) return C_rOne;
  // Centres the random draw on 1.0. With a spread of 0.25 (16384 in 16.16), a draw of 0 gives
  // 49152, or 0.75, and a draw of 32768 gives 81920, or 1.25.
  return SND_fn_rGetRandomSnd_(2 * rSpread) - rSpread + C_rOne;
}

// Fills the block in three steps: base values from the object and its type, then the coefficient
// of a pitch, volume or pan event, then one link for each micro. rPitch is passed in rather than
// drawn here, so that a refresh keeps the pitch chosen when the sound started.
void SND_fn_vComputeSoundParam(int32_t lObject, int32_t lType, const stSoundEvent *p_stEvent, stSoundParam *p_stParam,
                               tdrReal rPitch) {
  const stSoundObjectType *p_stType = fn_bValidType(lType) ? &g_p_stSndObjectTypes[lType] : &g_p_stSndObjectTypes[0];
  p_stParam->ucFrontBack = 0;
  // A sound without a place gets full volume, the centre pan and no position, so the position,
  // speed and reverb callbacks are not asked.
  if (lObject == C_lSndObjectNotPlaced) {
    p_stParam->ucVolume = 127;
    p_stParam->ucPan = 64;
    p_stParam->rPitch = rPitch;
    p_stParam->ucReverb = 0;
    p_stParam->ulFlags = C_ulSndParamDirect | C_ulSndParamNotPlaced;
    p_stParam->stPos = {0, 0, 0};
    p_stParam->stSpeed = {0, 0, 0};
  } else {
    p_stParam->ulFlags = 0;
    p_stParam->stPos = {p_stType->X(lObject), p_stType->Y(lObject), p_stType->Z(lObject)};
    p_stParam->stSpeed = {p_stType->VX(lObject), p_stType->VY(lObject), p_stType->VZ(lObject)};
    p_stParam->ucReverb = p_stType->REVERB(lObject);
    p_stParam->rPitch = rPitch;
    if (p_stType->lVolumeLine >= 0) {
      int32_t lLine = SND_fn_lGetVolumeLine(p_stType->lVolumeLine);
      // Limited before the cast to eight bits: a line at 200 gives 127 and one at -5 gives 0,
      // where a bare cast would wrap.
      p_stParam->ucVolume = static_cast<uint8_t>(lLine < 0 ? 0 : lLine > 127 ? 127 : lLine);
      p_stParam->ulFlags |= C_ulSndParamVolume;
    } else {
      p_stParam->ucVolume = 127;
    }
    p_stParam->ucPan = 64;
  }
  const int32_t eType = p_stEvent->eType;
  if (eType >= EVT_SON_PITCH && eType <= EVT_SON_PAN) {
    // A coefficient the type leaves unwritten is neutral: pitch 1.0, volume 127.0, pan 64.0.
    tdrReal rPitchCoef = C_rOne, rPanCoef = 64 * C_rOne, rVolumeCoef = 127 * C_rOne;
    // Just the coefficient that matches the event is asked for; the other two pointers are null,
    // and a type's callback must test for that. The call is also made for an object that is not
    // placed.
    p_stType->ExtraCoef(lObject, p_stEvent, eType == EVT_SON_PITCH ? &rPitchCoef : nullptr,
                        eType == EVT_SON_PAN ? &rPanCoef : nullptr, eType == EVT_SON_VOLUME ? &rVolumeCoef : nullptr);
    const tdrReal rCoef = eType == EVT_SON_PITCH ? rPitchCoef : eType == EVT_SON_VOLUME ? rVolumeCoef : rPanCoef;
    // Coefficient times word 3 plus word 4, in 16.16. A volume coefficient of 127.0 with word 3 at
    // 0.5 and word 4 at 10.0 gives 73.5, so v is 73.
    const tdrReal k = SND_fn_rMulRealRealSnd(rCoef, SND_fn_lEventWord(p_stEvent, 3)) + SND_fn_lEventWord(p_stEvent, 4);
    const int32_t v = k >> 16;
    if (eType == EVT_SON_PITCH) {
      // Multiplies the random factor already in the block, so both effects add up.
      p_stParam->rPitch = SND_fn_rMulRealRealSnd(k, p_stParam->rPitch);
    } else if (eType == EVT_SON_VOLUME) {
      // Scales the volume in 128ths: with v at 73, a volume of 127 becomes 9271 >> 7, which is 72.
      // A v above 127 leaves the volume unchanged.
      if (v < 0) p_stParam->ucVolume = 0;
      else if (v <= 127) p_stParam->ucVolume = static_cast<uint8_t>((p_stParam->ucVolume * v) >> 7);
      p_stParam->ulFlags |= C_ulSndParamVolume;
    } else {
      // Pan replaces the centre value of 64 instead of scaling it.
      p_stParam->ucPan = static_cast<uint8_t>(v < 0 ? 0 : v > 127 ? 127 : v);
      p_stParam->ulFlags |= C_ulSndParamDirect;
    }
  }
  int32_t i = 0;
  for (const stMicroNode *p_st = g_stSndMicros.p_stHead; p_st != nullptr; p_st = p_st->p_stNext, ++i) {
    SND_ASSERT(i != p_stParam->lNbLinks, C_szEventFile);
    // Keeps the writes inside the array when the list holds more micros than the block was made
    // for.
    if (i >= p_stParam->lNbLinks) break;
    p_stParam->a_stLinks[i].hMicro = p_st->hDriver;
    p_stParam->a_stLinks[i].lLink = p_stType->MicroLink(lObject, p_st);
  }
}

// ---- active events --------------------------------------------------------------------------------------

stActiveEvent *SND_fn_p_stNewActiveEvent() {
  // Reaching the limit raises a warning and returns null, which makes the send return -2.
  if (g_stSndActiveEvents.lCount >= C_lSndMaxActiveEvents) {
    SND_fn_vDisplayError(C_uwSndErrEventListFull, "");
    return nullptr;
  }
  void *p_v = SND_fn_pvMallocSnd(sizeof(stActiveEvent));
  if (p_v == nullptr) return nullptr;
  // The memory comes from the engine's allocator, so the constructor is run in place; fn_vFreeNode
  // calls the destructor by hand to match.
  stActiveEvent *p_st = new (p_v) stActiveEvent;
  p_st->bActive = 0;
  // Until a voice is started the handle says so, because fn_vFreeNode reads it even for a node
  // that never played.
  p_st->hVoice = C_lSndPlayFailed;
  p_st->p_stNext = p_st->p_stPrev = nullptr;
  p_st->p_stList = nullptr;
  return p_st;
}

namespace {
void fn_vFreeNode(stActiveEvent *p_st) {
  // The voice may play on (a stop that leaves it): it must not report to a freed node.
  SND_fn_vForgetVoiceOwner(p_st->hVoice, &p_st->bActive);
  p_st->~stActiveEvent();
  SND_fn_vFreeSnd(p_st);
}
} // namespace

void SND_fn_vUnlinkActiveEvent(stActiveEvent *p_stNode) {
  // Told while the node can still be read.
  dbgSND_fn_vUnlinkEvent(p_stNode->lObject, p_stNode);
  stActiveEventList &stL = g_stSndActiveEvents;
  // A node that was never linked has a null list and skips the unlinking, but it is freed all the
  // same.
  if (p_stNode->p_stList == &stL) {
    if (p_stNode->p_stPrev != nullptr) p_stNode->p_stPrev->p_stNext = p_stNode->p_stNext;
    else stL.p_stHead = p_stNode->p_stNext;
    if (p_stNode->p_stNext != nullptr) p_stNode->p_stNext->p_stPrev = p_stNode->p_stPrev;
    else stL.p_stTail = p_stNode->p_stPrev;
    --stL.lCount;
  }
  fn_vFreeNode(p_stNode);
}

void SND_fn_vLinkActiveEvent(stActiveEvent *p_stNode, int32_t lObject, int32_t lType, int32_t lPriority,
                             intptr_t hVoice, const stSoundEvent *p_stEvent, stSoundResource *p_stResource,
                             stSoundResource *p_stResolved, tdrReal rPitchFactor, int32_t lPlayId) {
  for (stActiveEvent *p_st = g_stSndActiveEvents.p_stHead; p_st != nullptr;) {
    stActiveEvent *p_stNext = p_st->p_stNext;
    // Clears out ended nodes and any older node with the same voice handle. That voice now carries
    // the new sound, and a stop through the old node would cut it off. The new node is not in the
    // list yet, so it cannot be removed here.
    if (p_st->bActive == 0 || p_st->hVoice == hVoice) SND_fn_vUnlinkActiveEvent(p_st);
    p_st = p_stNext;
  }
  p_stNode->lObject = lObject;
  p_stNode->lType = lType;
  p_stNode->lPriority = lPriority;
  p_stNode->hVoice = hVoice;
  p_stNode->p_stEvent = p_stEvent;
  p_stNode->p_stResource = p_stResource;
  p_stNode->p_stResolved = p_stResolved;
  p_stNode->rPitchFactor = rPitchFactor;
  p_stNode->lPlayId = lPlayId;
  stActiveEventList &stL = g_stSndActiveEvents;
  p_stNode->p_stNext = nullptr;
  p_stNode->p_stPrev = stL.p_stTail;
  p_stNode->p_stList = &stL;
  if (stL.p_stTail != nullptr) stL.p_stTail->p_stNext = p_stNode;
  else stL.p_stHead = p_stNode;
  stL.p_stTail = p_stNode;
  ++stL.lCount;
  dbgSND_fn_vLinkEvent(lObject, p_stNode, p_stEvent);
}

// A null event matches any event of the object; the oldest matching node is returned.
stActiveEvent *SND_fn_p_stFindActiveEvent(int32_t lObject, const stSoundEvent *p_stEvent) {
  for (stActiveEvent *p_st = g_stSndActiveEvents.p_stHead; p_st != nullptr; p_st = p_st->p_stNext)
    if (p_st->bActive == 1 && p_st->lObject == lObject && (p_stEvent == nullptr || p_st->p_stEvent == p_stEvent))
      return p_st;
  return nullptr;
}

void SND_fn_vStopAllActiveEvents() {
  while (g_stSndActiveEvents.p_stHead != nullptr) {
    stActiveEvent *p_st = g_stSndActiveEvents.p_stHead;
    // Unlike the stop events, this ignores word 6 and silences each active voice.
    if (p_st->bActive) SND_fn_vStopVoice(p_st->hVoice);
    SND_fn_vUnlinkActiveEvent(p_st);
  }
}

// ---- sending ---------------------------------------------------------------------------------------------

int32_t SND_fn_lSendSoundEventLocked(int32_t lObject, int32_t lType, const stSoundEvent *p_stEvent, int32_t lPriority,
                                     SND_tdpfnVoiceEnd p_fnEnd) {
  if (p_stEvent == nullptr) return -2;
  // Mend: a type index that names no registered type is the default type.
  if (!fn_bValidType(lType)) lType = 0;
  stSoundParam *p_stParam = SND_fn_p_stNewParam(g_iNbActiveMicros);
  if (p_stParam == nullptr) return -2;
  // Drawn before the outcome is known, so failed sends leave gaps in the ids.
  const int32_t lPlayId = fn_lNextPlayId();
  int32_t lResult = -2;
  bool bTaken = false;
  stActiveEvent *p_stLinked = nullptr;
  switch (p_stEvent->eType) {
  case EVT_SON_PLAY:
  case EVT_SON_PITCH:
  case EVT_SON_VOLUME:
  case EVT_SON_PAN: {
    // Needed before the voice starts, because the core is given the address of this node's bActive
    // flag.
    stActiveEvent *p_stNode = SND_fn_p_stNewActiveEvent();
    if (p_stNode == nullptr) break;
    stSoundResource *p_stRes = p_stEvent->p_stResource;
    stSoundResource *p_stResolved = p_stRes;
    if (p_stRes != nullptr && p_stRes->eType == TYPE_SWITCH)
      p_stResolved = SND_fn_p_stResolveSwitch(p_stRes, lObject, lType);
    // A switch with no resource for its present value has nothing to play; the send ends with -2.
    if (p_stResolved == nullptr) {
      fn_vFreeNode(p_stNode);
      break;
    }
    const tdrReal rPitchFactor = SND_fn_rRandomPitchSpread(p_stEvent);
    SND_fn_vComputeSoundParam(lObject, lType, p_stEvent, p_stParam, rPitchFactor);
    intptr_t hVoice = SND_fn_lPlayResource(p_stResolved, p_stParam, lPriority, p_fnEnd, lPlayId, &p_stNode->bActive);
    if (hVoice == C_lSndPlayFailed) {
      fn_vFreeNode(p_stNode);
      break;
    }
    p_stNode->hVoice = hVoice;
    // Keeps the resource of the event beside the one it resolved to, so that the frame update can
    // resolve a switch again and notice a change.
    SND_fn_vLinkActiveEvent(p_stNode, lObject, lType, lPriority, hVoice, p_stEvent, p_stRes, p_stResolved, rPitchFactor,
                            lPlayId);
    p_stLinked = p_stNode;
    lResult = lPlayId;
    // p_fnEnd now belongs to the voice.
    bTaken = true;
    break;
  }
  case EVT_SON_STOP:
    // Counts as done even when no node matched.
    fn_vStopNodes(lObject, p_stEvent->p_stEvent, false);
    lResult = lPlayId;
    break;
  case EVT_SON_STOP_ALL:
    fn_vStopNodes(lObject, nullptr, true);
    lResult = lPlayId;
    break;
  case EVT_SON_STOP_N_GO:
    fn_vStopNodes(lObject, p_stEvent->p_stEvent, false);
    // The next event is sent with its own parameter block and play id, and its result becomes this
    // one's. A null next event gives -2, although the stop has already taken place.
    lResult = SND_fn_lSendSoundEventLocked(lObject, lType, p_stEvent->p_stNextEvent, lPriority, p_fnEnd);
    bTaken = true;
    break;
  case EVT_SON_EFFET:
    SND_fn_vSetEffectSxd(SND_fn_lEventWord(p_stEvent, 2));
    lResult = lPlayId;
    break;
  default: SND_fn_vDisplayError(C_uwSndErrEventType, ""); break;
  }
  // Recorded whatever the outcome; the node is null unless this call itself started a voice.
  dbgSND_fn_vRecordEvent(p_stEvent, lObject, p_stLinked);
  SND_fn_vFreeParam(p_stParam);
  if (lResult == -2) return -2;
  // Tells the caller not to wait for an end callback that will not come.
  if (p_fnEnd != nullptr && !bTaken) return -1;
  return lResult;
}

int32_t SND_fn_lSendSoundEvent(int32_t lObject, int32_t lType, const stSoundEvent *p_stEvent, int32_t lPriority,
                               SND_tdpfnVoiceEnd p_fnEnd) {
  if (p_stEvent == nullptr) return -2;
  // Mend: without the engine (never started, or shut down) a send does nothing.
  if (!g_bSndEngineUp) return -2;
  SND_LOCK();
  int32_t lResult = SND_fn_lSendSoundEventLocked(lObject, lType, p_stEvent, lPriority, p_fnEnd);
  SND_UNLOCK();
  return lResult;
}

void SND_fn_vStopObjectEvents(uint32_t ulObject) {
  // Noted before the engine test, so stops are counted even while the engine is down.
  ++g_lSndObjectStops;
  g_ulSndLastStoppedObject = ulObject;
  if (!g_bSndEngineUp) return;
  SND_LOCK();
  fn_vStopNodes(static_cast<int32_t>(ulObject), nullptr, true);
  SND_UNLOCK();
}

// For callers that already hold the lock.
void SND_fn_vStopObjectNoLock(int32_t lObject) { fn_vStopNodes(lObject, nullptr, true); }
void SND_fn_vStopObjectEventNoLock(int32_t lObject, const stSoundEvent *p_stEvent) {
  fn_vStopNodes(lObject, p_stEvent, false);
}
int32_t SND_fn_bEventLayerReady() { return 1; }

// ---- the frame ------------------------------------------------------------------------------------------------

void SND_fn_vUpdateSound3D() {
  if (!g_bSndEngineUp) return;
  SND_LOCK();
  int32_t i = 0;
  for (const stMicroNode *p_st = g_stSndMicros.p_stHead; p_st != nullptr; p_st = p_st->p_stNext, ++i) {
    stMicroParam stParam;
    // The micros are refreshed before the voices, so that both reach the driver with values from
    // the same frame.
    SND_fn_vReadMicroParam(p_st, &stParam);
    const stMicroParam *par = &stParam;
    SND_ASSERT((par->stDirNor.x != 0) || (par->stDirNor.y != 0) || (par->stDirNor.z != 0), C_szEventFile);
    SND_ASSERT((par->stDirTan.x != 0) || (par->stDirTan.y != 0) || (par->stDirTan.z != 0), C_szEventFile);
    SND_fn_vSetMicroParamSxd(p_st->hDriver, &stParam);
    dbgSND_fn_vSetMicroParam(p_st->hDriver, &stParam);
  }
  SND_ASSERT(g_iNbActiveMicros == i, C_szEventFile);
  // One block serves every node in turn. If it cannot be had, the loop is skipped and the nodes
  // wait for the next frame.
  stSoundParam *p_stParam = SND_fn_p_stNewParam(g_iNbActiveMicros);
  for (stActiveEvent *p_st = g_stSndActiveEvents.p_stHead; p_stParam != nullptr && p_st != nullptr;) {
    // Saved because several branches below free the node.
    stActiveEvent *p_stNext = p_st->p_stNext;
    if (p_st->bActive == 0) {
      SND_fn_vUnlinkActiveEvent(p_st);
    } else if (SND_fn_lEventWord(p_st->p_stEvent, 7) != 0) {
      // Word 7 non-zero asks for a refresh in each frame. The pitch factor kept in the node is
      // reused; a new draw would make the pitch jump from frame to frame.
      SND_fn_vComputeSoundParam(p_st->lObject, p_st->lType, p_st->p_stEvent, p_stParam, p_st->rPitchFactor);
      stSoundResource *p_stNow = p_st->p_stResolved;
      if (p_st->p_stResource != nullptr && p_st->p_stResource->eType == TYPE_SWITCH)
        p_stNow = SND_fn_p_stResolveSwitch(p_st->p_stResource, p_st->lObject, p_st->lType);
      if (p_stNow != p_st->p_stResolved) {
        // The switch now leads to another resource, so the old voice is stopped and a new one
        // started on the same node. The node keeps its play id, and lookups by that id find the
        // new voice.
        SND_fn_vStopVoice(p_st->hVoice);
        if (p_stNow != nullptr) {
          intptr_t hVoice = SND_fn_lPlayResource(p_stNow, p_stParam, p_st->lPriority, nullptr, 0, &p_st->bActive);
          if (hVoice == C_lSndPlayFailed) {
            SND_fn_vUnlinkActiveEvent(p_st);
          } else {
            p_st->hVoice = hVoice;
            p_st->p_stResolved = p_stNow;
          }
        }
      } else {
        dbgSND_fn_vSetObjectParam(p_st->lObject, p_stParam);
        // A result of 0 means the voice no longer takes parameters, so its node is dropped.
        if (SND_fn_bSetVoiceParam(p_st->hVoice, p_stParam) == 0) SND_fn_vUnlinkActiveEvent(p_st);
      }
    } else if (!SND_fn_bIsVoicePlaying(p_st->hVoice)) {
      // Events with word 7 at zero keep their starting parameters; all they need is to be removed
      // once the voice has ended.
      SND_fn_vUnlinkActiveEvent(p_st);
    }
    p_st = p_stNext;
  }
  if (p_stParam != nullptr) SND_fn_vFreeParam(p_stParam);
  SND_UNLOCK();
}

tdrReal SND_fn_rGetEventPos(int32_t lPlayId) {
  stActiveEvent *p_st = fn_p_stFindById(lPlayId);
  // An unknown or finished id gives -2 as a raw value, not -2.0 in 16.16.
  return p_st != nullptr ? SND_fn_rGetVoicePos(p_st->hVoice) : -2;
}

tdrReal SND_fn_rGetEventLength(int32_t lPlayId) {
  stActiveEvent *p_st = fn_p_stFindById(lPlayId);
  // Here an unknown or finished id gives -1, not the -2 used for the position.
  return p_st != nullptr ? SND_fn_rGetVoiceLength(p_st->hVoice) : -1;
}

// ---- devices, target and volumes ---------------------------------------------------------------------------------

void SND_fn_vReleaseDrivers() {
  if (!g_bSndEngineUp) return;
  SND_LOCK();
  SND_fn_vReleaseAllDevicesPlay();
  SND_UNLOCK();
}

void SND_fn_vRestoreDrivers() {
  if (!g_bSndEngineUp) return;
  SND_LOCK();
  SND_fn_vRestoreAllDevicesPlay();
  SND_UNLOCK();
}

void SND_fn_vGetTargetLabel(char *szBuffer, int32_t lLength) { SND_fn_vGetTargetLabelPlay(szBuffer, lLength); }
void SND_fn_vSetupTarget() { SND_fn_vSetupTargetPlay(); }
int32_t SND_fn_bCanSetupTarget() { return SND_fn_bCanSetupTargetPlay(); }
int32_t SND_fn_lGetMusicVolume() { return 0; }
int32_t SND_fn_lGetFxVolume() { return 0; }
void SND_fn_vSetMusicVolume(int32_t) {}
void SND_fn_vSetFxVolume(int32_t) {}

void SND_fn_vDumpEventList(char *szBuffer, size_t ulSize) {
  // Without room for the terminator nothing can be written.
  if (ulSize == 0) return;
  szBuffer[0] = '\0';
  if (g_stSndActiveEvents.p_stHead == nullptr) {
    fn_vAppend(szBuffer, ulSize, "Aucune association");
    return;
  }
  char szLine[128];
  for (const stActiveEvent *p_st = g_stSndActiveEvents.p_stHead; p_st != nullptr; p_st = p_st->p_stNext) {
    // Handles and addresses are cut to their low 32 bits to fit eight digits, so on a 64-bit
    // system they serve for comparing lines, not as full addresses. An Id of -1 stands for a node
    // without an event.
    std::snprintf(szLine, sizeof szLine, "(V:%8x-O:%8x-Evt:%8x(Id %d)%s)\n",
                  static_cast<unsigned>(static_cast<uintptr_t>(p_st->hVoice)), static_cast<unsigned>(p_st->lObject),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(p_st->p_stEvent)),
                  static_cast<int>(p_st->p_stEvent != nullptr ? p_st->p_stEvent->lId : -1),
                  p_st->p_stResource != nullptr && p_st->p_stResource->eType == TYPE_SWITCH ? " SWITCH" : "");
    fn_vAppend(szBuffer, ulSize, szLine);
  }
}
