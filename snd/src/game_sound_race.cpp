// The race's sounds on top of the event layer: each car's tyre noise following the
// surfaces under its wheels and its skidding, the commentary queue played one comment at
// a time, the crowd with its random cheers, and the race flow's sound events.
#include <cstdlib>

#include "platform/plat_clock.h"
#include "race/camera.h"
#include "race/competitor.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/views.h"
#include "sim/car.h"
#include "snd/src/game_sound.h"
#include "snd/src/snd_kernel.h"

uint8_t g_a_ucWheelSoundVariant[64];
stCommentRow g_a_stCommentQueue[C_lNbCommentRows] = {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0},
                                                     {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0},
                                                     {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}};
std::atomic<int32_t> g_bCommentPlaying{0};
std::atomic<int32_t> g_bCommentFollowUpPending{0};
int32_t g_lCommentPlayId = -1;
int32_t g_lLastCheer = 0;
int32_t g_bCrowdTimerOn = 0;

namespace {
// {start slot, stop slot, replay code (0 none)} of variants 1..5.
constexpr int32_t C_a_lVariant[6][3] = {{0, 0, 0}, {18, 19, 6}, {24, 25, 5}, {20, 21, 4}, {22, 23, 3}, {16, 17, 0}};
constexpr tdrReal C_rSkidding = 100 * C_rOne;
constexpr tdrReal C_rRolling = C_rOne;
constexpr tdrReal C_rFast = 15 * C_rOne;
// The comment played as the lights go out.
constexpr int32_t C_lRaceStartComment = 49;

std::atomic<int32_t> g_lCommentId{-1}; // the play id of the comment that plays
uint32_t g_ulCrowdSeed = 1;
uint32_t g_ulCrowdNext = 0;

int32_t fn_lCrowdRandom() {
  g_ulCrowdSeed = g_ulCrowdSeed * 214013u + 2531011u;
  return static_cast<int32_t>((g_ulCrowdSeed >> 16) & 0x7FFF);
}

void *fn_p_vCarEvent(const stMeca *p_stMeca, int32_t lSlot) {
  return p_stMeca->Bruit != nullptr ? p_stMeca->Bruit->a_p_vEvent[lSlot] : nullptr;
}

int32_t fn_lCarIndex(const stMeca *p_stMeca) {
  const uint32_t ulHandle = fn_ulCarSoundHandle(p_stMeca);
  return ulHandle == 0xFFFFFFFFu ? -1 : static_cast<int32_t>(ulHandle & C_ulSndIndexMask);
}

void fn_vSendUnplaced(const stSoundEvent *p_stEvent, int32_t lType, SND_tdpfnVoiceEnd p_fnEnd, int32_t *p_lId) {
  const int32_t lId = SND_fn_lSendSoundEvent(C_lSndObjectNotPlaced, lType, p_stEvent, 0, p_fnEnd);
  if (p_lId != nullptr) *p_lId = lId;
}

bool fn_bValidComment(int32_t lComment) { return lComment >= 1 && lComment < C_lNbCommentIds; }

// Starts a row's comment; false when one is still playing.
bool fn_bStartComment(const stCommentRow &stRow) {
  if (g_bCommentPlaying) return false;
  g_bCommentPlaying = 1;
  int32_t lId = -1;
  fn_vSendUnplaced(g_a_p_stComments[stRow.lComment - 1], g_a_lGameSoundType[2], fn_vCommentEndHandler, &lId);
  g_lCommentPlayId = lId;
  g_lCommentId = lId;
  if (stRow.ucFollowUp) {
    fn_vSendUnplaced(g_a_p_stComments[50], g_a_lGameSoundType[2], nullptr, nullptr);
    g_bCommentFollowUpPending = 1;
  }
  return true;
}

// The best row of a group: the lowest priority value, an earlier row winning a tie.
int32_t fn_lBestRow(int32_t lGroup) {
  int32_t lBest = -1;
  for (int32_t i = 0; i < C_lNbCommentRows; ++i) {
    const int32_t lComment = g_a_stCommentQueue[i].lComment;
    if (!fn_bValidComment(lComment) || g_a_stCommentInfo[lComment].lGroup != lGroup) continue;
    if (lBest < 0 ||
        g_a_stCommentInfo[lComment].lPriority < g_a_stCommentInfo[g_a_stCommentQueue[lBest].lComment].lPriority)
      lBest = i;
  }
  return lBest;
}
} // namespace

const stCommentInfo g_a_stCommentInfo[C_lNbCommentIds] = {{0, 0},                            // 0
                                                          {3, 1},  {3, 1},  {3, 1},  {3, 1}, // 1-4
                                                          {9, 1},  {9, 1},  {9, 1},  {9, 1},  {9, 1},
                                                          {9, 1},  {9, 1},                             // 5-11
                                                          {9, 1},  {9, 1},  {9, 1},                    // 12-14
                                                          {2, 1},  {1, 1},  {5, 1},  {9, 1},  {4, 1},  // 15-19
                                                          {8, 0},  {8, 0},  {10, 0}, {10, 0},          // 20-23
                                                          {7, 0},  {7, 0},  {7, 0},  {6, 0},  {6, 0},  // 24-28
                                                          {11, 0}, {8, 0},  {10, 0}, {10, 0}, {12, 0}, // 29-33
                                                          {13, 0}, {13, 0}, {13, 0},                   // 34-36
                                                          {9, 1},  {9, 1},  {3, 1},  {3, 1},           // 37-40
                                                          {9, 1},  {9, 1},  {9, 1},  {9, 1},  {2, 1},  // 41-45
                                                          {6, 0},  {13, 1}, {8, 0},  {1, 0},  {1, 0}}; // 46-50

// ---- wheel-surface sounds --------------------------------------------------------------------------

uint8_t fn_ucChooseWheelSound(const tdrReal a_rSkid[4], const int32_t a_lSurface[4], tdrReal rSpeed) {
  bool bSkid = false, bKind1 = false;
  int32_t k2 = 0, k3 = 0;
  for (int32_t i = 0; i < 4; ++i) {
    bSkid |= a_rSkid[i] >= C_rSkidding;
    bKind1 |= a_lSurface[i] == 1;
    k2 += a_lSurface[i] == 2;
    k3 += a_lSurface[i] == 3;
  }
  if (bSkid && rSpeed > C_rRolling) return 2;
  if (bKind1 && rSpeed > C_rFast) return 1;
  if (k2 + k3 == 0 || rSpeed < C_rRolling) return 5;
  return k2 < k3 ? 4 : 3;
}

uint8_t fn_ucUpdateWheelSound(stMeca *p_stMeca, int32_t lReplaySlot) {
  if (p_stMeca == nullptr) return 0;
  const int32_t lCar = fn_lCarIndex(p_stMeca);
  if (lCar < 0 || lCar >= 64) return 0;
  // A wheel's skid value is the car's skid level while the wheel touches the ground.
  tdrReal a_rSkid[4];
  int32_t a_lSurface[4];
  for (int32_t i = 0; i < 4; ++i) {
    const stWheel &st = p_stMeca->ax_stWheel[i];
    a_rSkid[i] = st.ucInContact ? static_cast<tdrReal>(p_stMeca->ucSkidLevel) * C_rOne : 0;
    a_lSurface[i] = st.ucInContact && st.p_stSurface != nullptr ? st.p_stSurface->lKind : 0;
  }
  const tdrReal rFree = p_stMeca->ax_rFreeMotion[C_lFreeSpeed];
  const uint8_t v = fn_ucChooseWheelSound(a_rSkid, a_lSurface, rFree < 0 ? -rFree : rFree);
  uint8_t &ucVariant = g_a_ucWheelSoundVariant[lCar];
  if (v == ucVariant) return ucVariant;
  const uint32_t ulHandle = fn_ulCarSoundHandle(p_stMeca);
  const int32_t lType = g_a_lGameSoundType[0];
  if (ucVariant >= 1 && ucVariant <= 5 &&
      fn_bPlaySoundOnObject(p_stMeca, ulHandle, fn_p_vCarEvent(p_stMeca, C_a_lVariant[ucVariant][1]), lType, 0,
                            nullptr))
    ucVariant = 0;
  if (ucVariant > 5) ucVariant = 0; // Mend: a variant outside the table has nothing to stop
  if (ucVariant != 0) return ucVariant;
  if (fn_bPlaySoundOnObject(p_stMeca, ulHandle, fn_p_vCarEvent(p_stMeca, C_a_lVariant[v][0]), lType, 0, nullptr)) {
    ucVariant = v;
    if (C_a_lVariant[v][2] != 0) REPLAY_fn_vAddCarEvent(lReplaySlot, C_a_lVariant[v][2]);
  }
  return ucVariant;
}

bool fn_bStopCarSounds(stCompetitor *p_stComp) {
  if (p_stComp == nullptr || p_stComp->p_stCar == nullptr) return true;
  stMeca &m = p_stComp->p_stCar->stMeca_;
  SND_fn_vStopObjectEvents(fn_ulCarSoundHandle(&m));
  m.ucMecaFlags &= static_cast<uint8_t>(~(C_ucMecaEngineOnLoad | C_ucMecaEngineOffLoad));
  return true;
}

void fn_vStopAllCarSounds() {
  for (int32_t i = 0; i < g_lNbCompetitors && i < C_lNbMaxCompetitors; ++i)
    if (g_a_stCompetitor[i].p_stCar != nullptr)
      SND_fn_vStopObjectEvents(fn_ulCarSoundHandle(&g_a_stCompetitor[i].p_stCar->stMeca_));
}

// ---- commentary ---------------------------------------------------------------------------------------

void fn_vResetCommentQueue() {
  for (stCommentRow &st : g_a_stCommentQueue) st = {-1, 0};
  g_bCommentPlaying = 0;
  g_bCommentFollowUpPending = 0;
  g_lCommentPlayId = -1;
  g_lCommentId = -1;
}

bool fn_bQueueComment(int32_t lComment, uint8_t ucFollowUp) {
  // Mend: an id outside the comment table is refused (it would read past the tables).
  if (!fn_bValidComment(lComment)) return false;
  for (stCommentRow &st : g_a_stCommentQueue)
    if (st.lComment == -1) {
      st = {lComment, ucFollowUp};
      return true;
    }
  // A full queue: the new comment takes the row of the least urgent one, when it is more
  // urgent (the latest such row); otherwise it is dropped.
  int32_t lWorst = -1;
  for (int32_t i = 0; i < C_lNbCommentRows; ++i) {
    const int32_t lQueued = g_a_stCommentQueue[i].lComment;
    if (!fn_bValidComment(lQueued)) continue;
    if (lWorst < 0 ||
        g_a_stCommentInfo[lQueued].lPriority >= g_a_stCommentInfo[g_a_stCommentQueue[lWorst].lComment].lPriority)
      lWorst = i;
  }
  if (lWorst < 0 ||
      g_a_stCommentInfo[g_a_stCommentQueue[lWorst].lComment].lPriority <= g_a_stCommentInfo[lComment].lPriority)
    return false;
  g_a_stCommentQueue[lWorst] = {lComment, ucFollowUp};
  return true;
}

bool fn_bPlayNextComment() {
  // Mend: a playing flag whose comment no longer plays (its end never reported) is cleared.
  if (g_bCommentPlaying && g_bSndEngineUp) {
    SND_LOCK();
    const bool bGone = SND_fn_rGetEventPos(g_lCommentPlayId) == -2;
    SND_UNLOCK();
    if (bGone) {
      g_bCommentPlaying = 0;
      g_lCommentId = -1;
    }
  }
  int32_t lRow = fn_lBestRow(0);
  if (lRow >= 0) {
    const stCommentRow stRow = g_a_stCommentQueue[lRow];
    if (!fn_bStartComment(stRow)) return false;
    for (stCommentRow &st : g_a_stCommentQueue)
      if (st.lComment == stRow.lComment) st = {-1, 0};
    return true;
  }
  lRow = fn_lBestRow(1);
  if (lRow < 0) return false;
  if (!fn_bStartComment(g_a_stCommentQueue[lRow])) return false;
  for (stCommentRow &st : g_a_stCommentQueue)
    if (fn_bValidComment(st.lComment) && g_a_stCommentInfo[st.lComment].lGroup == 1) st = {-1, 0};
  return true;
}

void fn_vCommentEndHandler(intptr_t lPlayId) {
  // Another comment may have started since (its playing flag is not this one's).
  if (g_lCommentId != static_cast<int32_t>(lPlayId)) return;
  const int32_t lLock = SND_fn_lEnterFromCallbackSnd();
  g_bCommentPlaying = 0;
  g_lCommentId = -1;
  if (lLock == C_lSndCallbackDown) return;
  if (g_bCommentFollowUpPending) {
    SND_fn_lSendSoundEventLocked(C_lSndObjectNotPlaced, 0, g_a_p_stComments[51], 0, nullptr);
    g_bCommentFollowUpPending = 0;
  }
  if (lLock == C_lSndCallbackEntered) SND_UNLOCK();
}

// ---- crowd ------------------------------------------------------------------------------------------------

void fn_vSeedCrowdRandom(uint32_t ulSeed) { g_ulCrowdSeed = ulSeed; }

void fn_vStartCrowdSound() {
  fn_vSendUnplaced(g_a_p_stEffects[31], 0, nullptr, nullptr);
  g_bCrowdTimerOn = 1;
  g_ulCrowdNext = PLT_fn_ulGetMilliseconds() + C_ulCrowdPeriodMs;
}

void fn_vStopCrowdSound() {
  if (g_bSndEngineUp) fn_vSendUnplaced(g_a_p_stEffects[32], 0, nullptr, nullptr);
  g_bCrowdTimerOn = 0;
}

void fn_vCrowdTimer(uint32_t ulTimerId) {
  if (ulTimerId != C_ulCrowdTimerId) return;
  const int32_t a = fn_lCrowdRandom() % 6;
  const int32_t b = fn_lCrowdRandom();
  if (b % 3 != 0 || 33 + a == g_lLastCheer) return;
  g_lLastCheer = 33 + a;
  fn_vSendUnplaced(g_a_p_stEffects[33 + a], 0, nullptr, nullptr);
}

void fn_vPollCrowdTimer() {
  if (!g_bCrowdTimerOn) return;
  const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
  // A long stall fires a few ticks, not every one it missed.
  for (int32_t i = 0; i < 4 && static_cast<int32_t>(ulNow - g_ulCrowdNext) >= 0; ++i) {
    fn_vCrowdTimer(C_ulCrowdTimerId);
    g_ulCrowdNext += C_ulCrowdPeriodMs;
  }
  if (static_cast<int32_t>(ulNow - g_ulCrowdNext) >= 0) g_ulCrowdNext = ulNow + C_ulCrowdPeriodMs;
}

// ---- the race's sound events and frame ----------------------------------------------------------------------

static_assert(C_lViewCockpit == C_lListenerOnCar && C_lViewSector == C_lListenerStill);

void fn_vUpdateRaceSound() {
  const int32_t lViews = g_bSplitScreen ? 2 : 1;
  fn_vSetSoundViews(lViews);
  for (int32_t v = 0; v < lViews; ++v) {
    const stPlayerView &stView = Table_Joueurs[v];
    // A car-bound view's type is the listener's mode: the cockpit hears from the car, the
    // sector camera stands still.
    const int32_t lMode = stView.lCameraMode == C_lCameraCarBound ? stView.lViewType : -1;
    fn_vUpdateSoundListener(v, fn_lViewFollowedCar(v), lMode, stView.stCamera);
  }
  SND_fn_vUpdateSound3D();
  fn_bPlayNextComment();
  fn_vPollCrowdTimer();
}

void SND_fn_vRaceSoundEvent(int32_t lEvent) {
  switch (lEvent) {
  case C_lSoundStartEngine: fn_vInitGameSound(); break;
  case C_lSoundCrowdStart: fn_vStartCrowdSound(); break;
  case C_lSoundCrowdStop: fn_vStopCrowdSound(); break;
  case C_lSoundAllCarsStop: fn_vStopAllCarSounds(); break;
  case C_lSoundCarLoopsStart: fn_vSetSoundViews(g_bSplitScreen ? 2 : 1); break;
  case C_lSoundLoadCarSounds: g_p_stRaceCarSound = fn_p_stLoadRaceCarSounds(); break;
  case C_lSoundRaceStart:
    // A new race: its cars sound from scratch, the crowd cheers and the commentary opens.
    for (uint8_t &uc : g_a_ucWheelSoundVariant) uc = 0;
    fn_vStartCrowdSound();
    fn_bQueueComment(C_lRaceStartComment, 0);
    break;
  case C_lSoundRaceEnd: fn_vStopCrowdSound(); break;
  case C_lSoundCarHook: fn_vCarSoundHook(0); break;
  default: break;
  }
}
