// Car event codes and the highlight picker (see replay_events.h).
#include "replay/replay_events.h"

#include <cstring>

#include "race/classification.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/replay_camera_hook.h"
#include "race/trackcamera.h"
#include "race/views.h"
#include "race/camera.h"
#include "core/shell.h"
#include "replay/replay_control.h"
#include "replay/seq_types.h"

// Collects event codes per car while a replay is recorded, marks the ring segments worth showing
// and keeps a bounded list of them, and saves and drives the replay cameras.
// REPLAY_fn_vPickHighlights tries the kinds in rising order, a lower one being more important, and
// marks the ring's tail slot through fn_vMark. Detection compares the present relations with those
// the last pick copied, so REPLAY_fn_vResetHighlights must come before the first pick.
// REPLAY_fn_bKeepSegment files segments in g_a_stKept and drops less important groups when it is
// full.
stCarEventSlot g_a_stCarEventSlots[C_lNbEventSlots];
uint8_t g_ucHighlightKind;
uint8_t g_ucPreviousHighlightKind;
uint8_t g_ucHighlightStartPhase;
uint32_t g_a_ulPreviousRelations[26 * 2];
stKeptEntry g_a_stKept[C_lNbKeptMax];
uint8_t g_ucKeptCount;
uint8_t g_ucKeptOverflow;
namespace {
int32_t g_lKeptAppended;
}
uint32_t g_ulReplayCrashMask = 0;
uint32_t g_ulReplayScrapeMask = 0;

int32_t g_lPendingLastReplayEvent = -1;

void REPLAY_fn_vAddCarEvent(int32_t lCar, int32_t lCode) {
  // Set before the recording and range tests, so the last code is remembered even when no slot
  // takes it, and in full width rather than cut to 8 bits.
  g_lPendingLastReplayEvent = lCode;
  if (!g_ucReplayRecording || lCar < 0 || lCar >= C_lNbEventSlots) return;
  stCarEventSlot &s = g_a_stCarEventSlots[lCar];
  const uint8_t uc = static_cast<uint8_t>(lCode);
  if (s.ucCount < C_lMaxCarEvents) {
    s.a_ucCodes[s.ucCount++] = uc;
    return;
  }
  // A full slot gives up its smallest code below 25, and only to a larger one; codes from 25 up
  // are not displaced. If that smallest code is 3, a new 5 replaces it, while a new 2 is dropped.
  int32_t lSmallest = -1;
  for (int32_t i = 0; i < C_lMaxCarEvents; ++i)
    if (s.a_ucCodes[i] < 25 && (lSmallest < 0 || s.a_ucCodes[i] < s.a_ucCodes[lSmallest])) lSmallest = i;
  if (lSmallest >= 0 && uc > s.a_ucCodes[lSmallest]) s.a_ucCodes[lSmallest] = uc;
}

namespace {

constexpr int32_t C_lNbKinds = 19;
constexpr int32_t C_lHoldMs = 3000;
int64_t g_a_llDetectMs[C_lNbKinds];
int32_t g_a_lDetectCar[C_lNbKinds];

// The race clock is in 16.16 seconds, so 5 * 65536 gives 5000. Widening comes first because time *
// 1000 would overflow 32 bits after about 33 seconds.
int64_t fn_llNowMs() { return static_cast<int64_t>(g_rRaceTime) * 1000 / 65536; }

// Each car's place in the race order from 1 (99 for a car the classification does not
// hold), as the classification stands when the highlights are picked: read once from its
// entries (the first entry of a car gives its place) for all the evaluators.
int32_t g_a_lPickPosition[C_lNbMaxCompetitors];

void fn_vReadPositions() {
  for (int32_t &l : g_a_lPickPosition) l = 99;
  for (int32_t i = C_lNbClassEntries - 1; i >= 0; --i) {
    const stClassificationEntry &e = g_a_stClassificationEntry[i];
    if (e.lCompetitor >= 0 && e.lCompetitor < C_lNbMaxCompetitors) g_a_lPickPosition[e.lCompetitor] = e.lPosition + 1;
  }
}

int32_t fn_lPosition(int32_t lCar) { return g_a_lPickPosition[lCar]; }

// A car has two words of 2-bit fields: cars 0 to 15 sit in the second word, higher ones in the
// first. For d = 18 the word is a_ulTable[2 * c] and the shift is 2 * (18 % 16) = 4.
int32_t fn_lRelationOf(const uint32_t *a_ulTable, int32_t c, int32_t d) {
  const uint32_t ulWord = d < 16 ? a_ulTable[2 * c + 1] : a_ulTable[2 * c];
  return static_cast<int32_t>((ulWord >> (2 * (d % 16))) & 3);
}
int32_t fn_lRelation(int32_t c, int32_t d) {
  return fn_lRelationOf(reinterpret_cast<const uint32_t *>(g_a_ulCarRelations), c, d);
}
int32_t fn_lWas(int32_t c, int32_t d) { return fn_lRelationOf(g_a_ulPreviousRelations, c, d); }

// The slot's kind can only go down, 0 meaning none yet: a slot of kind 9 marked with 5 becomes 5.
// Without a tail slot nothing is marked and g_ucHighlightKind stays as it was.
void fn_vMark(int32_t lKind, int32_t lCar) {
  stReplaySlot *p_st = g_p_stReplayTail;
  if (p_st == nullptr) return;
  p_st->ucState = 2;
  p_st->ucCar = static_cast<uint8_t>(lCar);
  if (p_st->ucKind == 0 || p_st->ucKind > lKind) p_st->ucKind = static_cast<uint8_t>(lKind);
  g_ucHighlightKind = static_cast<uint8_t>(lKind);
}

// One evaluator: hold, else detect the first car meeting the condition; the recorded car
// is car 0 when bCarZero, else the detected car.
template <typename F> void fn_vEvaluate(int32_t lKind, bool bHold, bool bCarZero, F fn_bCondition) {
  const int64_t llNow = fn_llNowMs();
  // The hold goes on marking a kind for up to 3000 ms after its detection without testing the
  // condition, provided the previous pick ended on the same kind.
  if (bHold && g_ucPreviousHighlightKind == lKind && llNow - g_a_llDetectMs[lKind] < C_lHoldMs) {
    fn_vMark(lKind, bCarZero ? 0 : g_a_lDetectCar[lKind]);
    // For kinds 5 to 8 the hold restarts while the detected car's relation to car 0 is 2: detected
    // at 10000 ms and still 2 at 12000 ms, it runs to 14999 ms instead of 12999.
    if (lKind >= 5 && lKind <= 8 && fn_lRelation(g_a_lDetectCar[lKind], 0) == 2) g_a_llDetectMs[lKind] = llNow;
    return;
  }
  // Computer cars are numbered after the humans, so human cars are not scanned. A condition that
  // ignores c, as for kinds 3 and 9, still needs one computer car to be tested at all.
  const int32_t lFrom = g_lNbRaceHumans, lTo = g_lNbRaceHumans + g_lNbRaceComputers;
  for (int32_t c = lFrom; c < lTo && c < C_lNbMaxCompetitors; ++c) {
    if (!fn_bCondition(c)) continue;
    g_a_lDetectCar[lKind] = c;
    g_a_llDetectMs[lKind] = llNow;
    fn_vMark(lKind, bCarZero ? 0 : c);
    return;
  }
}

bool fn_bStartCondition() {
  if (g_lRaceStartState == 1 || g_rRaceTime < 5 * 65536) return true;
  for (int32_t c = g_lNbRaceHumans; c < g_lNbRaceHumans + g_lNbRaceComputers && c < C_lNbMaxCompetitors; ++c) {
    const stCarRelation &r = g_a_ulCarRelations[c];
    const uint32_t ulWord = c < 16 ? r.ulLow : r.ulHigh;
    const int32_t lFields = c < 16 ? 16 : 6;
    for (int32_t k = 0; k < lFields; ++k)
      if (((ulWord >> (2 * k)) & 3) == 2) return true;
  }
  return false;
}

bool fn_bRelationChanged(int32_t c, int32_t lNow, int32_t lWas) {
  const int32_t lFrom = g_lNbRaceHumans, lTo = g_lNbRaceHumans + g_lNbRaceComputers;
  for (int32_t d = lFrom; d < lTo && d < C_lNbMaxCompetitors; ++d)
    if (fn_lRelation(c, d) == lNow && fn_lWas(c, d) == lWas) return true;
  return false;
}

} // namespace

void REPLAY_fn_vResetHighlights() {
  g_ucKeptCount = 0;
  g_ucKeptOverflow = 0;
  g_lKeptAppended = 0;
  std::memset(g_a_stKept, 0, sizeof g_a_stKept);
  g_ucHighlightStartPhase = 1;
  std::memset(g_a_ulPreviousRelations, 0, sizeof g_a_ulPreviousRelations);
  g_ucPreviousHighlightKind = g_ucHighlightKind = 0;
  // Half of INT64_MIN is old enough to end a hold, yet subtracting it from the race time does not
  // overflow, as INT64_MIN itself would.
  for (int64_t &ll : g_a_llDetectMs) ll = INT64_MIN / 2;
  for (int32_t &l : g_a_lDetectCar) l = 0;
}

void REPLAY_fn_vPickHighlights() {
  g_ucHighlightKind = 0;
  fn_vReadPositions();
  const uint32_t ulA = g_ulReplayCrashMask, ulB = g_ulReplayScrapeMask;
  auto fn_bBit = [](uint32_t ul, int32_t c) { return c < 32 && ((ul >> c) & 1) != 0; };
  for (int32_t lKind = 1; lKind <= 18; ++lKind) {
    switch (lKind) {
    case 1:
      // The start phase ends, until the next reset, at the first pick where neither its condition
      // nor its 3000 ms hold applies.
      if (g_ucHighlightStartPhase) {
        const int64_t llNow = fn_llNowMs();
        if (fn_bStartCondition()) {
          g_a_llDetectMs[1] = llNow;
          fn_vMark(1, 0);
        } else if (g_ucPreviousHighlightKind == 1 && llNow - g_a_llDetectMs[1] < C_lHoldMs) {
          fn_vMark(1, 0);
        } else {
          g_ucHighlightStartPhase = 0;
        }
      }
      break;
    case 3: fn_vEvaluate(3, true, true, [&](int32_t) { return fn_bBit(ulB, 0); }); break;
    case 4: fn_vEvaluate(4, true, false, [&](int32_t c) { return fn_lPosition(c) <= 5 && fn_bBit(ulB, c); }); break;
    // Kinds 5 to 8 fire on a change of relation between two picks, which the following pick no
    // longer sees; the hold carries them on from there.
    case 5: fn_vEvaluate(5, true, true, [](int32_t c) { return fn_lRelation(c, 0) == 3 && fn_lWas(c, 0) == 2; }); break;
    case 6: fn_vEvaluate(6, true, true, [](int32_t c) { return fn_lRelation(c, 0) == 1 && fn_lWas(c, 0) >= 2; }); break;
    case 7: fn_vEvaluate(7, true, true, [](int32_t c) { return fn_lRelation(c, 0) == 2 && fn_lWas(c, 0) <= 1; }); break;
    case 8: fn_vEvaluate(8, true, true, [](int32_t c) { return fn_lRelation(c, 0) == 2 && fn_lWas(c, 0) == 1; }); break;
    case 9: fn_vEvaluate(9, true, true, [&](int32_t) { return fn_bBit(ulA, 0); }); break;
    case 12:
      fn_vEvaluate(12, false, false, [](int32_t c) { return fn_lPosition(c) <= 5 && fn_bRelationChanged(c, 1, 2); });
      break;
    case 13:
      fn_vEvaluate(13, false, false, [](int32_t c) { return fn_lPosition(c) <= 5 && fn_bRelationChanged(c, 3, 2); });
      break;
    case 14: fn_vEvaluate(14, true, false, [&](int32_t c) { return fn_lPosition(c) <= 5 && fn_bBit(ulA, c); }); break;
    case 17: fn_vEvaluate(17, true, false, [&](int32_t c) { return fn_lPosition(c) > 5 && fn_bBit(ulB, c); }); break;
    case 18: fn_vEvaluate(18, true, false, [&](int32_t c) { return fn_lPosition(c) > 5 && fn_bBit(ulA, c); }); break;
    default: continue; // kinds 2, 10, 11, 15 and 16 have no evaluator
    }
    // The tail's kind is tested, not the evaluator's result, so the loop ends at the kind just
    // marked or at one the segment got from an earlier pick. Less important kinds then cannot take
    // over its car.
    if (g_p_stReplayTail != nullptr && g_p_stReplayTail->ucKind == lKind) break;
  }
  g_ucPreviousHighlightKind = g_ucHighlightKind;
  // Cleared after the evaluators have read them, so an impact counts for one pick. The relations
  // are copied last, as they become the old side of the next comparison.
  g_ulReplayCrashMask = g_ulReplayScrapeMask = 0;
  std::memcpy(g_a_ulPreviousRelations, g_a_ulCarRelations, sizeof g_a_ulPreviousRelations);
}

// ---- the kept list ----

namespace {

// Drops the first group whose every kind is less important (larger) than lKind.
bool fn_bDropGroup(int32_t lKind) {
  int32_t i = 0;
  while (i < g_ucKeptCount) {
    const int32_t lRun = g_a_stKept[i].ucRun > 0 ? g_a_stKept[i].ucRun : 1;
    int32_t lLargest = 0;
    for (int32_t k = i; k < i + lRun && k < g_ucKeptCount; ++k)
      if (g_a_stKept[k].ucKind > lLargest) lLargest = g_a_stKept[k].ucKind;
    int32_t lSmallest = 99;
    for (int32_t k = i; k < i + lRun && k < g_ucKeptCount; ++k)
      if (g_a_stKept[k].ucKind < lSmallest) lSmallest = g_a_stKept[k].ucKind;
    // One important member protects its whole group: kinds 12 and 9 survive a request for kind 10
    // but go for kind 8. An equal kind survives too.
    if (lSmallest > lKind) {
      const int32_t lEnd = i + lRun < g_ucKeptCount ? i + lRun : g_ucKeptCount;
      for (int32_t k = i; k < lEnd; ++k) {
        stReplaySlot &s = g_a_stReplaySlots[g_a_stKept[k].ucSlot];
        s.ucState = 0;
        s.ucKind = 0;
      }
      const int32_t lDropped = lEnd - i;
      for (int32_t k = lEnd; k < g_ucKeptCount; ++k) g_a_stKept[k - lDropped] = g_a_stKept[k];
      for (int32_t k = g_ucKeptCount - lDropped; k < g_ucKeptCount; ++k) g_a_stKept[k] = {};
      g_ucKeptCount = static_cast<uint8_t>(g_ucKeptCount - lDropped);
      return true;
    }
    i += lRun;
  }
  return false;
}

} // namespace

bool REPLAY_fn_bKeepSegment(int32_t lSlot, int32_t lKind) {
  if (g_ucKeptCount >= C_lKeptLimit && !fn_bDropGroup(lKind)) return false;
  // Taken after fn_bDropGroup, which lowers the count and so moves the free position.
  stKeptEntry &e = g_a_stKept[g_ucKeptCount];
  e = {static_cast<uint8_t>(lSlot), 1, static_cast<uint8_t>(lKind)};
  // A segment that directly follows the previously kept one in the ring extends its group.
  if (g_ucKeptCount > 0 && !g_ucKeptOverflow) {
    // A group's first entry holds the run count and its followers hold 0, so slots 4, 5 and 6 kept
    // in ring order end with runs 3, 0 and 0. The walk back finds that first entry.
    int32_t lFirst = g_ucKeptCount - 1;
    while (lFirst > 0 && g_a_stKept[lFirst].ucRun == 0) --lFirst;
    const stReplaySlot &prev = g_a_stReplaySlots[g_a_stKept[g_ucKeptCount - 1].ucSlot];
    if (prev.p_stNext != nullptr && prev.p_stNext->ucIndex == lSlot) {
      ++g_a_stKept[lFirst].ucRun;
      e.ucRun = 0;
    }
  }
  ++g_ucKeptCount;
  // Once more than 33 entries were appended in the race, new entries start groups of their own.
  if (++g_lKeptAppended > C_lKeptLimit) g_ucKeptOverflow = 1;
  return true;
}

// ---- replay cameras ----

namespace {

struct stSavedCameras {
  bool bSaved = false;
  stPlayerView a_stViews[C_lNbPlayerViews];
  int32_t lSet = 0;
  int32_t lViewType = 0;
  int32_t lMode = 0;
};
stSavedCameras g_stSavedCameras;
int32_t g_lReplayCameraChoice;
int32_t g_lReplayCameraSet;
int32_t g_lReplayCameraMode;

} // namespace

void REPLAY_fn_vSaveCameras() {
  // A second save before the restore is ignored, so the race's cameras are not overwritten by
  // those of the replay.
  if (g_lReplayMode != 2 || g_stSavedCameras.bSaved) return;
  std::memcpy(g_stSavedCameras.a_stViews, Table_Joueurs, sizeof Table_Joueurs);
  g_stSavedCameras.lSet = g_lCurrentCameraSet;
  g_stSavedCameras.lViewType = g_lViewType;
  g_stSavedCameras.lMode = g_lCameraMode;
  g_stSavedCameras.bSaved = true;
}

void REPLAY_fn_vRestoreCameras() {
  if (g_lReplayMode != 2 || !g_stSavedCameras.bSaved) return;
  std::memcpy(Table_Joueurs, g_stSavedCameras.a_stViews, sizeof Table_Joueurs);
  fn_lRequestCameraSet(g_stSavedCameras.lSet);
  g_lCameraMode = g_stSavedCameras.lMode;
  if (g_stSavedCameras.lSet == 3) fn_vSetViewType(0, g_stSavedCameras.lViewType);
  g_lViewType = g_stSavedCameras.lViewType;
  g_stSavedCameras.bSaved = false;
}

void REPLAY_fn_vUpdateReplayCamera() {
  // While playing, the chosen set overrides g_lCurrentCameraSet before view 0 is loaded, so a set
  // written elsewhere lasts until this call.
  if (g_ucReplayPlaying && g_lReplayCameraChoice != g_lCurrentCameraSet) g_lCurrentCameraSet = g_lReplayCameraChoice;
  fn_vLoadViewCamera(0);
  fn_vUpdateViewCamera();
  fn_vStoreViewCamera(0, 0);
}

void REPLAY_fn_vSilenceCars() { SND_fn_vRaceSoundEvent(C_lSoundAllCarsStop); }

void REPLAY_fn_vSetReplayCamera(int32_t lSet, int32_t lMode) {
  g_lReplayCameraSet = lSet;
  g_lReplayCameraMode = lMode;
  g_lCurrentCameraSet = lSet;
  g_lCameraMode = lMode;
  if (lSet == 0 || lSet == 1 || (lSet == 3 && (lMode == 1 || lMode == 6))) REPLAY_fn_vUpdateReplayCamera();
}

void REPLAY_fn_vFreeCameraKeys() {
  struct stKey {
    uint8_t ucKey;
    int32_t lAxis;
    int32_t lStep;
  };
  static const stKey a_st[] = {{0x2F, 0, 6553},  {0x21, 0, -6553}, {0x22, 1, 6553},
                               {0x30, 1, -6553}, {0x20, 2, 6553},  {0x2E, 2, -6553}};
  for (const stKey &k : a_st) {
    if (!g_a_ucKeyState[k.ucKey]) continue;
    // Indexed by lAxis, so the order must match the table above. A held key adds its step at each
    // call, and the two keys of an axis cancel out when both are down.
    tdrReal *a_r[3] = {&g_rChaseDistance, &g_rChaseHeight, reinterpret_cast<tdrReal *>(&g_lCameraParam)};
    *a_r[k.lAxis] += k.lStep;
  }
  static const uint8_t a_ucModes[4] = {0x3C, 0x3D, 0x3E, 0x3F}; // F2 .. F5
  for (int32_t m = 0; m < 4; ++m)
    if (g_a_ucKeyState[a_ucModes[m]]) g_lReplayCameraMode = m;
  // The remainder wraps from the last competitor back to car 0, and the count test keeps it from
  // dividing by zero.
  if (g_a_ucKeyState[0x12] && g_lNbCompetitors > 0) // E
    fn_vFollowCar((fn_lViewFollowedCar(0) + 1) % g_lNbCompetitors, 0, 18);
}

// The race keys' replay camera choice (0, 1, 2): the camera set of the showing.
int32_t REPLAY_fn_lGetCameraChoice() { return g_lReplayCameraChoice; }
// The showing's next camera update takes it up.
void REPLAY_fn_vSetCameraChoice(int32_t lChoice) { g_lReplayCameraChoice = lChoice; }
