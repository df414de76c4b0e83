// Running animated objects: creation, removal, restart, the per-frame advance with its
// key events, visibility and the track anims started near a damaged car; the pit-box
// objects.
#include <cstdlib>
#include <cstring>

#include "core/error.h"
#include "core/mmg.h"
#include "core/shell_util.h"
#include "race/anim.h"
#include "race/competitor.h"
#include "race/events.h"
#include "race/pit.h"
#include "race/race_frame.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/damage_services.h"

// Keeps the running animated objects of a race in a fixed table and moves each one through its
// model's keyframes. fn_vInitRaceAnims must run first, as it empties the tables and places the
// pit-box objects. fn_lStartAnimsNearCar then adds track anims around a car, and fn_vUpdateAnims
// refreshes visibility, advances the frames and drops track anims that are out of view. An
// instance points into its model's transform table, so the models must outlive it. In-use marks on
// the shared anim positions keep one place from being started twice.
stAnim g_a_stAnims[C_lNbMaxAnims];
// Live instances fill indexes 0 to g_lNbAnims - 1 without gaps: creation appends and removal
// closes the hole.
int32_t g_lNbAnims;
stPitObject g_a_stPitObjects[C_lNbMaxPitObjects];
int32_t g_lNbPitObjects;

namespace {

// Sums the distances along the axes, so it is never less than the true length: offsets 3, 4 and 0
// give 7, not 5. Widening first keeps the subtraction from overflowing.
int64_t fn_llManhattan(const stVector &a, const stVector &b) {
  return std::llabs(int64_t{a.x} - b.x) + std::llabs(int64_t{a.y} - b.y) + std::llabs(int64_t{a.z} - b.z);
}

// The objects of one keyframe lie side by side: entry 3 with 5 objects per frame starts at index
// 15. The frame table must exist, so callers make sure of it first.
void fn_vSetTransformSet(stAnim *p_stAnim) {
  const stAnimTransfos *p_stT = p_stAnim->p_stModel->p_stTransfos;
  const uint16_t uwEntry = p_stAnim->p_uwFrameTable[p_stAnim->uwFrame];
  p_stAnim->p_stTransformSet = &p_stT->p_stTransforms[static_cast<size_t>(uwEntry) * p_stT->ulObjectsPerFrame];
}

// Runs the keys passed up to the current frame, with an empty context.
void fn_vRunKeys(stAnim *p_stAnim) {
  // Keys of skipped frames run too, as the test is at or before the current frame. The list must
  // be sorted: a late key at the head would hold back the rest.
  while (p_stAnim->p_stCurrentKey && p_stAnim->p_stCurrentKey->uwFrame <= p_stAnim->uwFrame) {
    fn_vRunEventList(p_stAnim->p_stCurrentKey->p_stList, nullptr);
    p_stAnim->p_stCurrentKey = p_stAnim->p_stCurrentKey->p_stNext;
  }
}

// Frame a loop goes back to: the pit sequence's loop frame, else the first.
int32_t fn_lLoopStart(const stAnim *p_stAnim) {
  if (p_stAnim->stPit.ucRole && p_stAnim->stPit.lLoop >= 0 && p_stAnim->stPit.lLoop <= p_stAnim->uwLastFrame)
    return p_stAnim->stPit.lLoop;
  return 0;
}

// One frame on; true when the instance stopped at its last frame.
bool fn_bStepFrame(stAnim *p_stAnim) {
  if (p_stAnim->uwFrame >= p_stAnim->uwLastFrame) {
    if (p_stAnim->ucFlags & C_ucAnimLooping) {
      const int32_t lLoop = fn_lLoopStart(p_stAnim);
      const int32_t lLength = p_stAnim->uwLastFrame - lLoop + 1;
      p_stAnim->uwFrame = static_cast<uint16_t>(lLoop);
      // Takes off one pass but keeps the fraction: looping from frame 9 to 4 is a length of 6, so
      // a time of 10.25 becomes 4.25, in step with frame 4.
      p_stAnim->rFrameTime -= lLength * C_rOne;
      if (p_stAnim->rFrameTime < 0) p_stAnim->rFrameTime = lLoop * C_rOne;
      // Rewinds to the first key at or after the loop frame. Keys of the lead-in do not fire
      // again, while one on the loop frame fires at once below.
      p_stAnim->p_stCurrentKey = p_stAnim->p_stKeyEvents;
      while (p_stAnim->p_stCurrentKey && p_stAnim->p_stCurrentKey->uwFrame < lLoop)
        p_stAnim->p_stCurrentKey = p_stAnim->p_stCurrentKey->p_stNext;
      fn_vRunKeys(p_stAnim);
      return false;
    }
    p_stAnim->ucFlags = static_cast<uint8_t>((p_stAnim->ucFlags & ~C_ucAnimRunning) | C_ucAnimFinished);
    p_stAnim->rFrameTime = p_stAnim->uwLastFrame * C_rOne;
    return true;
  }
  ++p_stAnim->uwFrame;
  fn_vRunKeys(p_stAnim);
  return false;
}

// Position of a car a view follows, for the visibility test.
bool fn_bNearFollowedCar(const stAnim *p_stAnim, int32_t lView, tdrReal rRadius) {
  const int32_t lCar = fn_lViewFollowedCar(lView);
  if (lCar < 0 || lCar >= g_lNbCompetitors || !g_a_stCompetitor[lCar].p_stCar) return false;
  const stVector &p = g_a_stCompetitor[lCar].p_stCar->stMeca_.stPosition;
  return fn_llManhattan(p, p_stAnim->stPlace.stPosition) <= int64_t{C_rAnimViewDistance} + rRadius;
}

// Owner -1 means none; testing the sign keeps it from matching a view whose followed car is also
// negative.
bool fn_bOwnerFollowed(const stAnim *p_stAnim, int32_t lViews) {
  for (int32_t v = 0; v < lViews; ++v)
    if (p_stAnim->cOwner >= 0 && fn_lViewFollowedCar(v) == p_stAnim->cOwner) return true;
  return false;
}

bool fn_bNearOwner(const stAnim *p_stAnim) {
  const int32_t lOwner = p_stAnim->cOwner;
  if (lOwner < 0 || lOwner >= g_lNbCompetitors || !g_a_stCompetitor[lOwner].p_stCar) return false;
  return fn_llManhattan(g_a_stCompetitor[lOwner].p_stCar->stMeca_.stPosition, p_stAnim->stPlace.stPosition) <=
         C_rAnimNearOwner;
}

} // namespace

const stAnimTransform *fn_p_stAnimTransform(const stAnim *p_stAnim, int32_t lObject) {
  const stAnimTransfos *p_stT = p_stAnim->p_stModel ? p_stAnim->p_stModel->p_stTransfos : nullptr;
  if (!p_stT || !p_stAnim->p_stTransformSet || lObject < 0 ||
      static_cast<uint32_t>(lObject) >= p_stT->ulObjectsPerFrame)
    return nullptr;
  return &p_stAnim->p_stTransformSet[lObject];
}

void fn_vResetAnims() {
  // The blocks the instances' buffers came from have been reset with the race: nothing to free.
  for (stAnim &stA : g_a_stAnims) stA = stAnim{};
  g_lNbAnims = 0;
  g_lNbPitObjects = 0;
  fn_vResetPitTables();
}

// p_stModel must not be null; the position may be, and marking it in use is left to the caller.
// The returned pointer holds until this or an earlier instance is removed, as removal shifts the
// table.
stAnim *fn_p_stCreateAnim(stAnimModel *p_stModel, stAnimPosition *p_stPosition, int32_t, uint8_t ucFlags) {
  if (g_lNbAnims >= C_lNbMaxAnims) fn_vFatalError("MEMORY", "ALLOC", "New anim, too much alreay created");
  stAnim *p_stAnim = &g_a_stAnims[g_lNbAnims];
  *p_stAnim = stAnim{};
  p_stAnim->p_stModel = p_stModel;
  p_stAnim->p_stPosition = p_stPosition;
  p_stAnim->cOwner = -1;
  p_stAnim->ucFlags = static_cast<uint8_t>(ucFlags | C_ucAnimRunning | C_ucAnimVisible);
  if (p_stPosition) p_stAnim->stPlace = {p_stPosition->stPosition, p_stPosition->stOrientation};
  else p_stAnim->stPlace.stOrientation = {{{C_rOne, 0, 0}, {0, C_rOne, 0}, {0, 0, C_rOne}}};
  const int32_t lNbObjects = p_stModel->p_st3DModel ? p_stModel->p_st3DModel->lNbObjects : 0;
  const int32_t lNbFrames = p_stModel->p_stTransfos ? p_stModel->p_stTransfos->uwNbFrames : 0;
  p_stAnim->lNbParts = lNbObjects;
  if (lNbObjects > 0) {
    p_stAnim->p_ucPartOrder = static_cast<uint8_t *>(MEM_fn_p_vAlloc(static_cast<size_t>(lNbObjects)));
    if (!p_stAnim->p_ucPartOrder) fn_vFatalError("MEMORY", "ALLOC", "p_ucPartOrder");
    for (int32_t i = 0; i < lNbObjects; ++i) p_stAnim->p_ucPartOrder[i] = static_cast<uint8_t>(i);
  }
  // Without frames the table stays null, which is what fn_vAdvanceAnim and fn_vRestartAnim test
  // before touching transforms.
  if (lNbFrames > 0) {
    p_stAnim->p_uwFrameTable = static_cast<uint16_t *>(MEM_fn_p_vAlloc(sizeof(uint16_t) * lNbFrames));
    if (!p_stAnim->p_uwFrameTable) fn_vFatalError("MEMORY", "ALLOC", "p_uwFrameTable");
    for (int32_t i = 0; i < lNbFrames; ++i) p_stAnim->p_uwFrameTable[i] = static_cast<uint16_t>(i);
    p_stAnim->uwLastFrame = static_cast<uint16_t>(lNbFrames - 1);
    fn_vSetTransformSet(p_stAnim);
  }
  ++g_lNbAnims;
  return p_stAnim;
}

// Moves each later instance down one slot: with 5 instances, removing index 1 moves 2, 3 and 4 to
// 1, 2 and 3. Pointers held to later instances then refer to their neighbour.
void fn_vRemoveAnim(stAnim *p_stAnim) {
  const int32_t lIndex = static_cast<int32_t>(p_stAnim - g_a_stAnims);
  if (lIndex < 0 || lIndex >= g_lNbAnims) return;
  p_stAnim->stPit = stAnimPitState{};
  if (p_stAnim->p_stPosition) p_stAnim->p_stPosition->ucInUse = 0;
  MEM_fn_vFree(p_stAnim->p_ucPartOrder);
  MEM_fn_vFree(p_stAnim->p_uwFrameTable);
  for (int32_t i = lIndex; i + 1 < g_lNbAnims; ++i) g_a_stAnims[i] = g_a_stAnims[i + 1];
  // Clears the copy left in the old last slot, whose buffer pointers are now freed or owned by the
  // slot below.
  g_a_stAnims[g_lNbAnims - 1] = stAnim{};
  --g_lNbAnims;
}

// Adds flags and removes just the finished bit. A stopped instance has lost its running bit, so
// pass C_ucAnimRunning to make it play again; a pause stays in force. A key on frame 0 fires at
// the next step, not here.
void fn_vRestartAnim(stAnim *p_stAnim, uint8_t ucFlags) {
  p_stAnim->ucFlags = static_cast<uint8_t>((p_stAnim->ucFlags | ucFlags) & ~C_ucAnimFinished);
  p_stAnim->uwFrame = 0;
  p_stAnim->uwPrevFrame = 0;
  p_stAnim->rFrameTime = 0;
  p_stAnim->p_stCurrentKey = p_stAnim->p_stKeyEvents;
  if (p_stAnim->p_uwFrameTable) fn_vSetTransformSet(p_stAnim);
}

void fn_vSetAnimKeys(stAnim *p_stAnim, stAnimKey *p_stKeys) {
  p_stAnim->p_stKeyEvents = p_stKeys;
  p_stAnim->p_stCurrentKey = p_stKeys;
}

void fn_vAdvanceAnim(stAnim *p_stAnim, int32_t lReplay) {
  if (!(p_stAnim->ucFlags & C_ucAnimRunning) || (p_stAnim->ucFlags & C_ucAnimPaused) || !p_stAnim->p_uwFrameTable)
    return;
  p_stAnim->uwPrevFrame = p_stAnim->uwFrame;
  if (lReplay) {
    // Puts the time at the exact start of the next frame, so replay moves one frame per call
    // whatever the elapsed time.
    p_stAnim->rFrameTime = (p_stAnim->uwFrame + 1) * C_rOne;
    fn_bStepFrame(p_stAnim);
  } else {
    // The whole part of the 16.16 time is the frame to reach: at frame 3 with 5.5, two steps lead
    // to frame 5, and keys on frame 4 fire on the way.
    p_stAnim->rFrameTime += fn_rMul(g_lDeltaTime, p_stAnim->p_stModel->rFrameRate);
    // Bounded: at most one pass over the frames per call.
    for (int32_t k = 0; k <= p_stAnim->uwLastFrame && (p_stAnim->rFrameTime >> 16) > p_stAnim->uwFrame; ++k)
      if (fn_bStepFrame(p_stAnim)) break;
  }
  fn_vSetTransformSet(p_stAnim);
}

void fn_vUpdateAnims() {
  const int32_t lViews = g_bSplitScreen ? 2 : 1;
  const int32_t lReplay = g_ucReplayState != 0;
  for (int32_t i = 0; i < g_lNbAnims; ++i) {
    stAnim *p_stAnim = &g_a_stAnims[i];
    const tdrReal rRadius = p_stAnim->p_stModel ? p_stAnim->p_stModel->ucSize * 10 * C_rOne : 0;
    bool bSeen = false;
    for (int32_t v = 0; v < lViews; ++v) bSeen = bSeen || fn_bNearFollowedCar(p_stAnim, v, rRadius);
    if (bSeen) p_stAnim->ucFlags |= C_ucAnimVisible;
    else p_stAnim->ucFlags = static_cast<uint8_t>(p_stAnim->ucFlags & ~C_ucAnimVisible);
    // Unseen instances advance as well, so their key events keep firing.
    fn_vAdvanceAnim(p_stAnim, lReplay);
  }
  // Track anims nobody sees leave; pit anims stay.
  for (int32_t i = g_lNbAnims - 1; i >= 0; --i) {
    // Going from the end down, a removal shifts only instances already examined.
    stAnim *p_stAnim = &g_a_stAnims[i];
    if (!p_stAnim->p_stModel || p_stAnim->p_stModel->ucKind != 0) continue;
    if (p_stAnim->ucFlags & C_ucAnimVisible) continue;
    if (fn_bNearOwner(p_stAnim) || fn_bOwnerFollowed(p_stAnim, lViews)) continue;
    fn_vRemoveAnim(p_stAnim);
  }
}

int32_t fn_lStartAnimsNearCar(stCompetitor *p_stComp) {
  if (!g_bAnimsLoaded || g_lNbAnimPosition <= 0 || !p_stComp || !p_stComp->stCursor.p_stPoint) return 0;
  const int32_t lStamp = p_stComp->stCursor.p_stPoint->uwStamp;
  // Positions are sorted by stamp: the first one at or after the car and the one before.
  int32_t lAhead = -1;
  for (int32_t i = 0; i < g_lNbAnimPosition && lAhead < 0; ++i) {
    const stAnimPosition &p = g_p_stAvailableAnimPositions[i];
    if (p.lTrackPoint >= 0 && p.lTrackPoint < g_lNbArcPoints && p_stAllPoints[p.lTrackPoint].uwStamp >= lStamp)
      lAhead = i;
  }
  if (lAhead < 0) lAhead = 0;
  // Adding the count before the modulo keeps the index from going negative: with 5 positions, 0
  // ahead gives 4 behind.
  const int32_t lBehind = (lAhead + g_lNbAnimPosition - 1) % g_lNbAnimPosition;
  int32_t lStarted = 0;
  const int32_t a_lPick[2] = {lAhead, lBehind};
  for (int32_t k = 0; k < 2 && (k == 0 || lBehind != lAhead); ++k) {
    stAnimPosition *p_stPos = &g_p_stAvailableAnimPositions[a_lPick[k]];
    // Room is tested here because fn_p_stCreateAnim raises a fatal error on a full table.
    if (p_stPos->ucInUse || g_lNbAnims >= C_lNbMaxAnims) continue;
    // A position names its model; one that names a pit model gets the first track anim.
    const int32_t lModel = p_stPos->ucModel < C_lNbTrackAnimModels ? p_stPos->ucModel : 0;
    stAnim *p_stAnim = fn_p_stCreateAnim(&g_ax_stAnimModels[lModel], p_stPos, 0, 0);
    p_stAnim->cOwner = static_cast<int8_t>(fn_lCompetitorIndex(p_stComp));
    p_stPos->ucInUse = 1;
    ++lStarted;
  }
  return lStarted;
}

stPitObject *fn_p_stCreatePitObject(int32_t lModel, int32_t lBox, const stTransform *p_stPlace) {
  if (g_lNbPitObjects >= C_lNbMaxPitObjects)
    fn_vFatalError("MEMORY", "ALLOC", "New pit object, too much alreay created");
  stPitObject *p_stObj = &g_a_stPitObjects[g_lNbPitObjects++];
  p_stObj->lModel = lModel;
  p_stObj->lBox = lBox;
  p_stObj->lSet = 0;
  p_stObj->stPlace = *p_stPlace;
  return p_stObj;
}

void fn_vResetPitObjects(int32_t lBox) {
  for (int32_t i = 0; i < g_lNbPitObjects; ++i)
    if (g_a_stPitObjects[i].lBox == lBox) g_a_stPitObjects[i].lSet = 0;
}

void fn_vInitRaceAnims() {
  fn_vResetAnims();
  fn_vReinitAvailableAnimPositions();
  // fn_vResetAnims wipes instances without releasing their positions, and a mark left set would
  // keep that position from being started.
  for (int32_t i = 0; i < g_lNbAnimPosition; ++i) g_p_stAvailableAnimPositions[i].ucInUse = 0;
  fn_vPreparePitBoxes();
  if (!g_bAnimsLoaded) return;
  // Each box gets one object of the pit-box models, in turn.
  for (int32_t b = 0; b < g_lNbPitBoxes; ++b) {
    // Both choices wrap round: with 6 models and 4 sets, box 7 gets model 1 and set 3.
    const int32_t lModel = b % C_lNbPitObjectModels;
    if (!g_ax_stPitObjectModels[lModel].p_stObjet) continue;
    stTransform stPlace;
    fn_vPitBoxFrame(b, &stPlace);
    stPitObject *p_stObj = fn_p_stCreatePitObject(lModel, b, &stPlace);
    const stPitObjectModel &stM = g_ax_stPitObjectModels[lModel];
    p_stObj->lSet = stM.lNbSets > 1 ? b % stM.lNbSets : 0;
  }
}

// ---- helpers ----

void *fn_p_vAllocAnimRecords(int32_t lCount) {
  if (lCount <= 0) return nullptr;
  void *p_v = MEM_fn_p_vAlloc(static_cast<size_t>(lCount) * 16);
  if (p_v) std::memset(p_v, 0, static_cast<size_t>(lCount) * 16);
  return p_v;
}

// The last index is inclusive: first 10 with a count of 5 gives 10 to 14.
stAnimRange fn_stMakeAnimRange(int32_t lFirst, int32_t lCount, int32_t lValue0, int32_t lValue1) {
  return {lFirst, lFirst + lCount - 1, {lValue0, lValue1}};
}

// p_stFrom must point into the same table. Adding whole frames keeps the object: from index 2 with
// 5 objects per frame, 3 frames on is index 17.
const stAnimTransform *fn_p_stSkipAnimFrames(const stAnimTransfos *p_stTransfos, const stAnimTransform *p_stFrom,
                                             int32_t lFrames) {
  if (!p_stTransfos || !p_stFrom || lFrames < 0) return p_stFrom;
  const int64_t llIndex =
      (p_stFrom - p_stTransfos->p_stTransforms) + int64_t{lFrames} * p_stTransfos->ulObjectsPerFrame;
  const int64_t llTotal = int64_t{p_stTransfos->uwNbFrames} * p_stTransfos->ulObjectsPerFrame;
  // Never past the table: the last frame holds.
  if (llIndex >= llTotal) return &p_stTransfos->p_stTransforms[llTotal - p_stTransfos->ulObjectsPerFrame];
  return &p_stTransfos->p_stTransforms[llIndex];
}

void fn_vCallAnimDraw(const stAnim *p_stAnim, tdpfnAnimDraw pfn_vDraw) {
  if (!pfn_vDraw || !p_stAnim->p_stModel || !p_stAnim->p_stModel->p_stTransfos) return;
  pfn_vDraw(p_stAnim, p_stAnim->p_stTransformSet,
            static_cast<int32_t>(p_stAnim->p_stModel->p_stTransfos->ulObjectsPerFrame));
}
