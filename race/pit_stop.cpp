// The pit-stop sequence: the crew comes out, lifts the car, changes its wheels, works
// on it, repairs and refuels it, lets it down and releases it. One state machine per
// competitor in its pit state, stepped once per race frame.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/input.h"
#include "core/shell_util.h"
#include "overlay/foca_screens.h"
#include "overlay/hud_elements.h"
#include "overlay/pit_menu.h"
#include "race/anim.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "race/pit.h"
#include "race/race_frame.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "snd/src/game_sound.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/damage.h"
#include "sim/damage_services.h"
#include "sim/physics_util.h"

stPitStopRecord g_a_stPitStops[26];
int32_t g_a_a_lPitStateLog[26][64];
int32_t g_a_lPitStateLogCount[26];

namespace {

constexpr uint32_t C_ulCtrlThrottleBit = 1;
constexpr uint32_t C_ulCtrlBrakeBit = 0x10;
constexpr tdrReal C_rLift = 9830; // 0.15: the whole lift of the body
constexpr int32_t C_lReadyFlag = 4;

// Crew slots: 0..3 the wheel changers, then roles 3 to 8.
constexpr int32_t C_a_lSlotRole[C_lNbCrew] = {C_lRoleWheel,     C_lRoleWheel,    C_lRoleWheel,     C_lRoleWheel,
                                              C_lRoleJackFront, C_lRoleJackRear, C_lRoleOptional1, C_lRoleOptional2,
                                              C_lRoleWork,      C_lRoleRelease};
constexpr int32_t C_lSlotJackFront = 4, C_lSlotJackRear = 5, C_lSlotOpt1 = 6, C_lSlotOpt2 = 7, C_lSlotWork = 8,
                  C_lSlotRelease = 9;
// Where each member stands in the box's frame (forward, left) in metres; the wheel
// changers at the wheels, the jacks before and behind the car, the rest beside it.
constexpr float C_a_afPlace[C_lNbCrew][2] = {{1.4f, 1.3f},  {-1.3f, 1.3f}, {1.4f, -1.3f}, {-1.3f, -1.3f}, {2.8f, 0.0f},
                                             {-2.7f, 0.0f}, {0.0f, 2.2f},  {0.0f, -2.2f}, {-0.5f, 2.6f},  {4.0f, 1.5f}};

// Member state when no model stands for it.
stAnimPitState g_aa_stMember[26][C_lNbCrew];

stAnimPitState &fn_stMember(int32_t lComp, int32_t lSlot) {
  stAnim *p_stAnim = g_a_stPitStops[lComp].a_p_stCrew[lSlot];
  return p_stAnim ? p_stAnim->stPit : g_aa_stMember[lComp][lSlot];
}

bool fn_bMemberExists(int32_t lComp, int32_t lSlot) {
  return g_a_stPitStops[lComp].a_p_stCrew[lSlot] != nullptr || g_aa_stMember[lComp][lSlot].ucRole != 0;
}

// Frame ranges of a role's model: approach the first third, work the second (looping),
// return the last third.
void fn_vRoleRanges(const stAnim *p_stAnim, int32_t a_lApproach[2], int32_t a_lWork[2], int32_t a_lBack[2]) {
  const int32_t lFrames = p_stAnim && p_stAnim->p_stModel && p_stAnim->p_stModel->p_stTransfos
                              ? p_stAnim->p_stModel->p_stTransfos->uwNbFrames
                              : 3;
  const int32_t a = lFrames / 3, b = 2 * lFrames / 3;
  a_lApproach[0] = 0, a_lApproach[1] = a > 0 ? a - 1 : 0;
  a_lWork[0] = a, a_lWork[1] = b > a ? b - 1 : a;
  a_lBack[0] = b, a_lBack[1] = lFrames - 1;
}

// Starts a member's sequence over frames [lFirst, lLast], looping from lFirst until
// rDuration has passed.
void fn_vStartMember(int32_t lComp, int32_t lSlot, int32_t lFirst, int32_t lLast, tdrReal rDuration) {
  if (!fn_bMemberExists(lComp, lSlot)) return;
  stAnimPitState &s = fn_stMember(lComp, lSlot);
  s.lFirst = lFirst;
  s.lLast = lLast;
  s.lLoop = lFirst;
  s.ucFlags = 0x02;
  s.rStart = g_rRaceTime;
  s.rDuration = rDuration;
  if (stAnim *p_stAnim = g_a_stPitStops[lComp].a_p_stCrew[lSlot]) {
    p_stAnim->uwLastFrame = static_cast<uint16_t>(lLast);
    p_stAnim->ucFlags =
        static_cast<uint8_t>((p_stAnim->ucFlags | C_ucAnimRunning | C_ucAnimLooping) & ~C_ucAnimFinished);
    if (rDuration <= 0) p_stAnim->ucFlags = static_cast<uint8_t>(p_stAnim->ucFlags & ~C_ucAnimLooping);
    p_stAnim->uwFrame = static_cast<uint16_t>(lFirst);
    p_stAnim->rFrameTime = lFirst * C_rOne;
  }
}

// A member's sequence ends once its time has passed and its model reached the last frame.
bool fn_bMemberDone(int32_t lComp, int32_t lSlot) {
  if (!fn_bMemberExists(lComp, lSlot)) return true;
  stAnimPitState &s = fn_stMember(lComp, lSlot);
  if (!(s.ucFlags & 0x02)) return (s.ucFlags & 0x40) != 0 || s.ucFlags == 0;
  const tdrReal rElapsed = g_rRaceTime - s.rStart;
  const bool bTime = rElapsed >= s.rDuration;
  stAnim *p_stAnim = g_a_stPitStops[lComp].a_p_stCrew[lSlot];
  // Mend: the pass that reaches the member's time is its last. The loop was stopped only once
  // the time had passed, by when the model had already gone round again: every lift, wheel
  // change and lowering took a whole pass more than its time (a second lift of 1 s took 2 s).
  if (p_stAnim && p_stAnim->p_stModel && p_stAnim->p_stModel->rFrameRate > 0) {
    const tdrReal rPass = fn_rDiv((s.lLast - s.lFirst + 1) * C_rOne, p_stAnim->p_stModel->rFrameRate);
    if (int64_t{rElapsed} + rPass >= s.rDuration)
      p_stAnim->ucFlags = static_cast<uint8_t>(p_stAnim->ucFlags & ~C_ucAnimLooping);
  } else if (p_stAnim && bTime) {
    p_stAnim->ucFlags = static_cast<uint8_t>(p_stAnim->ucFlags & ~C_ucAnimLooping);
  }
  const bool bFrames = !p_stAnim || (p_stAnim->ucFlags & C_ucAnimFinished) || p_stAnim->uwFrame >= s.lLast;
  if (bTime && bFrames) {
    s.ucFlags = static_cast<uint8_t>((s.ucFlags & ~0x02) | 0x40);
    return true;
  }
  return false;
}

// Member 3's progress through its sequence, 0..1.0.
tdrReal fn_rJackProgress(int32_t lComp) {
  stAnimPitState &s = fn_stMember(lComp, C_lSlotJackFront);
  const stAnim *p_stAnim = g_a_stPitStops[lComp].a_p_stCrew[C_lSlotJackFront];
  if (p_stAnim && s.lLast > s.lFirst) {
    const int32_t f = p_stAnim->uwFrame < s.lFirst ? s.lFirst : p_stAnim->uwFrame;
    return fn_rDiv((f - s.lFirst) * C_rOne, (s.lLast - s.lFirst) * C_rOne);
  }
  if (s.rDuration <= 0) return C_rOne;
  const tdrReal t = g_rRaceTime - s.rStart;
  return t >= s.rDuration ? C_rOne : fn_rDiv(t, s.rDuration);
}

void fn_vSetLift(stCompetitor *p_stComp, tdrReal rLift) {
  stPitStopRecord &r = g_a_stPitStops[fn_lCompetitorIndex(p_stComp)];
  if (p_stComp->p_stCar) p_stComp->p_stCar->stMeca_.stPosition.z += rLift - r.rBodyLift;
  r.rBodyLift = rLift;
}

void fn_vCreateCrew(stCompetitor *p_stComp) {
  const int32_t lComp = fn_lCompetitorIndex(p_stComp);
  stPitStopRecord &r = g_a_stPitStops[lComp];
  r.lBox = fn_lGetPitBox(p_stComp);
  fn_vGetPitChoice(p_stComp, &r.stChoice);
  r.ucWheelsDone = 0;
  r.rBodyLift = 0;
  r.bMenuOpened = 0;
  // The optional members come with a damaged car.
  r.ucOptional = p_stComp->lFailureLevel > 0;
  stTransform stBox;
  fn_vPitBoxFrame(r.lBox, &stBox);
  for (int32_t k = 0; k < C_lNbCrew; ++k) {
    r.a_p_stCrew[k] = nullptr;
    g_aa_stMember[lComp][k] = stAnimPitState{};
    const int32_t lRole = C_a_lSlotRole[k];
    if (!r.ucOptional && (lRole == C_lRoleOptional1 || lRole == C_lRoleOptional2)) continue;
    stVector stAt = stBox.stPosition;
    stAt = fn_stAdd(stAt, fn_stScale(stBox.stOrientation.a_stRow[0], fn_rFromFloat(C_a_afPlace[k][0])));
    stAt = fn_stAdd(stAt, fn_stScale(stBox.stOrientation.a_stRow[1], fn_rFromFloat(C_a_afPlace[k][1])));
    if (g_bAnimsLoaded && g_ax_stAnimModels[lRole].p_stTransfos && g_lNbAnims < C_lNbMaxAnims) {
      stAnimModel *p_stModel = &g_ax_stAnimModels[lRole];
      stAnim *p_stAnim = fn_p_stCreateAnim(p_stModel, nullptr, p_stComp->lTeamIndex, 0);
      p_stAnim->cOwner = static_cast<int8_t>(lComp);
      p_stAnim->stPlace = {stAt, stBox.stOrientation};
      p_stAnim->stPit.ucRole = static_cast<uint8_t>(lRole);
      p_stAnim->stPit.ucWheel = static_cast<uint8_t>(k < 4 ? k : 0);
      r.a_p_stCrew[k] = p_stAnim;
    } else {
      g_aa_stMember[lComp][k].ucRole = static_cast<uint8_t>(lRole);
      g_aa_stMember[lComp][k].ucWheel = static_cast<uint8_t>(k < 4 ? k : 0);
    }
  }
  // The instances moved as the table was filled: find them again by owner and role.
  int32_t lNext = 0;
  for (int32_t i = 0; i < g_lNbAnims; ++i) {
    stAnim &a = g_a_stAnims[i];
    if (a.cOwner != lComp || !a.stPit.ucRole) continue;
    while (lNext < C_lNbCrew && !r.a_p_stCrew[lNext]) ++lNext;
    if (lNext < C_lNbCrew) r.a_p_stCrew[lNext++] = &a;
  }
  // Everybody walks out to the car.
  for (int32_t k = 0; k < C_lNbCrew; ++k) {
    int32_t a_lA[2], a_lW[2], a_lB[2];
    fn_vRoleRanges(r.a_p_stCrew[k], a_lA, a_lW, a_lB);
    fn_vStartMember(lComp, k, a_lA[0], a_lA[1], 0);
  }
}

void fn_vRemoveCrew(int32_t lComp) {
  for (int32_t i = g_lNbAnims - 1; i >= 0; --i)
    if (g_a_stAnims[i].cOwner == lComp && g_a_stAnims[i].stPit.ucRole) fn_vRemoveAnim(&g_a_stAnims[i]);
  for (int32_t k = 0; k < C_lNbCrew; ++k) {
    g_a_stPitStops[lComp].a_p_stCrew[k] = nullptr;
    g_aa_stMember[lComp][k] = stAnimPitState{};
  }
}

// Crew pointers follow their instances, which move when another instance is removed.
void fn_vRefindCrew(int32_t lComp) {
  stPitStopRecord &r = g_a_stPitStops[lComp];
  int32_t a_lSlotOf[C_lNbCrew];
  int32_t n = 0;
  for (int32_t k = 0; k < C_lNbCrew; ++k)
    if (r.a_p_stCrew[k]) a_lSlotOf[n++] = k;
  int32_t j = 0;
  for (int32_t i = 0; i < g_lNbAnims && j < n; ++i)
    if (g_a_stAnims[i].cOwner == lComp && g_a_stAnims[i].stPit.ucRole) r.a_p_stCrew[a_lSlotOf[j++]] = &g_a_stAnims[i];
}

void fn_vLogState(int32_t lComp, int32_t lState) {
  int32_t &n = g_a_lPitStateLogCount[lComp];
  if (n < 64) g_a_a_lPitStateLog[lComp][n++] = lState;
}

void fn_vEnter(stCompetitor *p_stComp, int32_t lState) {
  p_stComp->lState = lState;
  g_a_stPitStops[fn_lCompetitorIndex(p_stComp)].rStateTime = g_rRaceTime;
  fn_vLogState(fn_lCompetitorIndex(p_stComp), lState);
}

// A player's car, also while the computer drives it through the pit lane.
bool fn_bPlayersCar(const stCompetitor *p_stComp) {
  return fn_bIsHumanCar(p_stComp) || p_stComp->lComputerDrivesPlayer != 0;
}

void fn_vPlayWorkSound(stCompetitor *p_stComp) {
  stMeca *p_stMeca = p_stComp->p_stCar ? &p_stComp->p_stCar->stMeca_ : nullptr;
  if (!p_stMeca || !p_stMeca->Bruit) return;
  fn_bPlaySoundOnObject(p_stMeca, fn_ulCarSoundHandle(p_stMeca), p_stMeca->Bruit->a_p_vEvent[C_lPitWorkSoundSlot],
                        g_lImpactSoundVolume, 0, 0);
}

bool fn_bCarStopped(const stCompetitor *p_stComp) {
  const uint32_t S = fn_ulDriverState(p_stComp);
  if (!(S & C_ulPitBoxReached) || !p_stComp->p_stCar) return false;
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  const bool bBrake = (p_stComp->ulControl & C_ulCtrlBrakeBit) || (S & C_ulPitAligning);
  return bBrake && fn_rVectorLength(&m.stVelocity) < C_rPitStoppedSpeed;
}

} // namespace

void fn_vGetPitChoice(const stCompetitor *p_stComp, stPitChoice *p_stChoice) {
  stPitMenu stMenu{};
  HAB_fn_vGetPitMenuChoice(fn_lCompetitorIndex(p_stComp), &stMenu);
  const bool bFuel = stMenu.lRefuel && stMenu.lFuel > 0;
  const bool bWheels = stMenu.lChangeTyres != 0;
  p_stChoice->lFuel = bFuel ? stMenu.lFuel : 0;
  // Mend: a computer car takes the fuel its race needs, not a full load at every stop.
  if (bFuel && !fn_bPlayersCar(p_stComp)) p_stChoice->lFuel = fn_rPlannedPitFuel(p_stComp);
  p_stChoice->lChoice = bWheels ? 2 : (p_stChoice->lFuel > 0 ? 1 : 0);
  p_stChoice->lTyres = stMenu.lTyre;
}

tdrReal fn_rPitWorkTime(const stCompetitor *p_stComp, const stPitChoice &stChoice) {
  const tdrReal rTank = p_stComp->p_stCar ? std::max(p_stComp->p_stCar->stMeca_.rFuel, 0) : 0;
  const tdrReal rTaken = stChoice.lFuel > rTank ? stChoice.lFuel - rTank : 0;
  return C_rPitWorkTime + fn_rDiv(rTaken, C_rPitFuelRate);
}

bool fn_bPlayerMovesCar(const stCompetitor *p_stComp) {
  const int32_t lPlayer = p_stComp->lComputerDrivesPlayer ? p_stComp->lSavedPlayerIndex : p_stComp->lPlayerIndex;
  if (lPlayer < 0 || lPlayer >= NB_PLAYER_CONTROLS) return false;
  return (fn_ulReadPlayerControlWord(&g_a_stPlayerControl[lPlayer]) & C_ulCtrlThrottleBit) != 0;
}

void fn_vInitPitStops() {
  for (int32_t i = 0; i < 26; ++i) {
    g_a_stPitStops[i] = stPitStopRecord{};
    g_a_lPitStateLogCount[i] = 0;
    for (stAnimPitState &s : g_aa_stMember[i]) s = stAnimPitState{};
  }
}

void fn_vPitStopStep(stCompetitor *p_stComp) {
  const int32_t lComp = fn_lCompetitorIndex(p_stComp);
  if (lComp < 0 || lComp >= 26) return;
  stPitStopRecord &r = g_a_stPitStops[lComp];
  const bool bReplay = g_ucReplayState != 0;
  fn_vRefindCrew(lComp);
  switch (p_stComp->lState) {
  case 1:
    // A player who left the guidance by the race key gives up the stop.
    if (p_stComp->lPitStopWord1 && !p_stComp->lPitStopWord0) {
      fn_vEnter(p_stComp, C_lPitLeaving);
      break;
    }
    // The crew of a car waiting for its team-mate to leave the box comes out after it.
    if (!bReplay && fn_bPitBoxTaken(p_stComp)) break;
    fn_vLogState(lComp, 1);
    fn_vCreateCrew(p_stComp);
    fn_vEnter(p_stComp, bReplay ? 3 : 2);
    break;
  case 2:
    if (p_stComp->lPitStopWord1 && !p_stComp->lPitStopWord0) {
      fn_vEnter(p_stComp, C_lPitLeaving);
      break;
    }
    if (!bReplay && !r.bMenuOpened && fn_bPlayersCar(p_stComp) && HAB_fn_bCanOpenPitMenu(lComp))
      r.bMenuOpened = HAB_fn_lOpenPitMenu(lComp) == 0;
    if (bReplay || fn_bCarStopped(p_stComp)) fn_vEnter(p_stComp, 3);
    break;
  case 3: {
    fn_vResetPitObjects(r.lBox);
    fn_vSetDriverState(p_stComp, fn_ulDriverState(p_stComp) | C_ulPitInStop);
    bool bFollowed = false;
    for (int32_t v = 0; v < (g_bSplitScreen ? 2 : 1); ++v)
      if (fn_lViewFollowedCar(v) == lComp) {
        fn_vSetViewType(v, C_lViewPit);
        bFollowed = true;
      }
    if (bFollowed) HAB_fn_vStartPitStopDisplay(lComp);
    fn_vEnter(p_stComp, 4);
    break;
  }
  case 4: {
    bool bAll = bReplay;
    if (!bAll) {
      bAll = true;
      for (int32_t k = 0; k < C_lNbCrew; ++k) bAll = fn_bMemberDone(lComp, k) && bAll;
    }
    if (bAll) fn_vEnter(p_stComp, 5);
    break;
  }
  case 5:
    if (p_stComp->p_stCar)
      for (stWheel &w : p_stComp->p_stCar->stMeca_.ax_stWheel) w.rSpinSpeed = 0;
    HAB_fn_vStartPitStopChrono(lComp);
    if (r.ucOptional) {
      for (int32_t k : {C_lSlotOpt1, C_lSlotOpt2}) {
        int32_t a_lA[2], a_lW[2], a_lB[2];
        fn_vRoleRanges(r.a_p_stCrew[k], a_lA, a_lW, a_lB);
        fn_vStartMember(lComp, k, a_lW[0], a_lW[1], C_rPitWorkTime);
      }
      fn_vEnter(p_stComp, 6);
    } else {
      for (int32_t k : {C_lSlotJackFront, C_lSlotJackRear}) {
        int32_t a_lA[2], a_lW[2], a_lB[2];
        fn_vRoleRanges(r.a_p_stCrew[k], a_lA, a_lW, a_lB);
        fn_vStartMember(lComp, k, a_lW[0], a_lW[1], C_rOne);
      }
      if (r.a_p_stCrew[C_lSlotJackRear]) r.a_p_stCrew[C_lSlotJackRear]->uwFrame += 1;
      fn_vEnter(p_stComp, 7);
    }
    break;
  case 6: {
    // Mend: both are asked every frame (the second was asked only once the first had finished):
    // a member's last pass is chosen while it works.
    const bool bFirst = fn_bMemberDone(lComp, C_lSlotOpt1), bSecond = fn_bMemberDone(lComp, C_lSlotOpt2);
    if (bFirst && bSecond) {
      for (int32_t k : {C_lSlotJackFront, C_lSlotJackRear}) {
        int32_t a_lA[2], a_lW[2], a_lB[2];
        fn_vRoleRanges(r.a_p_stCrew[k], a_lA, a_lW, a_lB);
        fn_vStartMember(lComp, k, a_lW[0], a_lW[1], C_rOne);
      }
      fn_vEnter(p_stComp, 7);
    }
    break;
  }
  case 7: {
    fn_vSetLift(p_stComp, fn_rMul(C_rLift, fn_rJackProgress(lComp)));
    const bool bFront = fn_bMemberDone(lComp, C_lSlotJackFront), bRear = fn_bMemberDone(lComp, C_lSlotJackRear);
    if (bFront && bRear) fn_vEnter(p_stComp, 8);
    break;
  }
  case 8:
    fn_vSetLift(p_stComp, C_rLift);
    fn_vEnter(p_stComp, 9);
    // The player's menu is read now; a computer car takes the defaults.
    fn_vGetPitChoice(p_stComp, &r.stChoice);
    if (r.stChoice.lChoice == 0) {
      fn_vEnter(p_stComp, 13);
      break;
    }
    if (r.stChoice.lChoice >= 2)
      for (int32_t k = 0; k < 4; ++k) {
        int32_t a_lA[2], a_lW[2], a_lB[2];
        fn_vRoleRanges(r.a_p_stCrew[k], a_lA, a_lW, a_lB);
        fn_vStartMember(lComp, k, a_lW[0], a_lW[1], C_rPitWheelTime);
      }
    break;
  case 9: {
    bool bAll = true;
    for (int32_t k = 0; k < 4 && r.stChoice.lChoice >= 2; ++k) {
      if (!fn_bMemberDone(lComp, k)) {
        bAll = false;
        continue;
      }
      if (!(r.ucWheelsDone & (1u << k))) {
        r.ucWheelsDone = static_cast<uint8_t>(r.ucWheelsDone | (1u << k));
        std::snprintf(fn_stMember(lComp, k).szParts, sizeof fn_stMember(lComp, k).szParts, "wheel %d", k);
      }
    }
    if (bAll) {
      int32_t a_lA[2], a_lW[2], a_lB[2];
      fn_vRoleRanges(r.a_p_stCrew[C_lSlotWork], a_lA, a_lW, a_lB);
      // Mend: the work lasts as long as the fuel the car takes needs, not a fixed 6 s for any
      // load.
      fn_vStartMember(lComp, C_lSlotWork, a_lW[0], a_lW[1], fn_rPitWorkTime(p_stComp, r.stChoice));
      fn_vEnter(p_stComp, 10);
    }
    break;
  }
  case 10:
    fn_vPlayWorkSound(p_stComp);
    fn_vEnter(p_stComp, 11);
    break;
  case 11: fn_vEnter(p_stComp, 12); break;
  case 12:
    // A player may still change the fuel while the crew works.
    if (fn_bPlayersCar(p_stComp)) {
      stPitChoice stNow;
      fn_vGetPitChoice(p_stComp, &stNow);
      r.stChoice.lFuel = stNow.lFuel;
      fn_stMember(lComp, C_lSlotWork).rDuration = fn_rPitWorkTime(p_stComp, r.stChoice);
    }
    if (bReplay || fn_bMemberDone(lComp, C_lSlotWork)) fn_vEnter(p_stComp, 13);
    break;
  case 13: {
    fn_vRepairCar(lComp, r.stChoice.lChoice >= 2 ? 1 : 0, r.stChoice.lFuel);
    // Mend: a car taken out of the classification and then mended by its crew races on: it
    // is counted again.
    fn_vReinstateInClassification(p_stComp);
    for (int32_t k : {C_lSlotJackFront, C_lSlotJackRear}) {
      int32_t a_lA[2], a_lW[2], a_lB[2];
      fn_vRoleRanges(r.a_p_stCrew[k], a_lA, a_lW, a_lB);
      fn_vStartMember(lComp, k, a_lB[0], a_lB[1], C_rOne);
    }
    fn_vEnter(p_stComp, 14);
    break;
  }
  case 14:
    fn_vSetLift(p_stComp, C_rLift - fn_rMul(C_rLift, fn_rJackProgress(lComp)));
    if (fn_bMemberDone(lComp, C_lSlotJackFront)) {
      fn_vSetLift(p_stComp, 0);
      fn_vEnter(p_stComp, 15);
    }
    break;
  case 15:
    p_stComp->lFlags2 |= C_lReadyFlag;
    HAB_fn_vStopPitStopChrono(lComp);
    {
      int32_t a_lA[2], a_lW[2], a_lB[2];
      fn_vRoleRanges(r.a_p_stCrew[C_lSlotRelease], a_lA, a_lW, a_lB);
      fn_vStartMember(lComp, C_lSlotRelease, a_lW[0], a_lW[1], 0);
    }
    fn_vEnter(p_stComp, 16);
    break;
  case 16: {
    // A computer car leaves once no car comes along the lane beside its box; a player's car
    // when the player's accelerate moves it.
    const bool bGo = bReplay || (fn_bPlayersCar(p_stComp) ? fn_bPlayerMovesCar(p_stComp) : fn_bPitLaneClear(p_stComp));
    if (!bGo) break;
    p_stComp->lFlags2 &= ~C_lReadyFlag;
    // Mend: released, the car drives to the exit at the lane's limit, not at the slow speed of
    // its approach to the box.
    fn_vSetDriverState(p_stComp, fn_ulDriverState(p_stComp) & ~(C_ulPitInStop | C_ulPitAligning | C_ulPitOffset |
                                                                C_ulPitSteer | C_ulDrvPitCrawl | C_ulDrvPitSlow));
    ++r.lStops;
    fn_vEnter(p_stComp, C_lPitLeaving);
    break;
  }
  case C_lPitLeaving:
    fn_vRemoveCrew(lComp);
    fn_vResetPitObjects(r.lBox);
    if (r.rBodyLift) fn_vSetLift(p_stComp, 0);
    fn_vEnter(p_stComp, C_lPitTrack);
    break;
  default: break;
  }
}

void fn_vPitStopStepAll() {
  fn_vUpdateAnims();
  int32_t lInStop[64] = {};
  for (int32_t i = 0; i < g_lNbCompetitors; ++i) fn_vPitStopStep(&g_a_stCompetitor[i]);
  // The most cars of one team in the stop at once (tests read it).
  for (int32_t i = 0; i < g_lNbCompetitors; ++i) {
    const stCompetitor &c = g_a_stCompetitor[i];
    if (c.lState >= 3 && c.lState <= 16 && c.lTeamIndex >= 0 && c.lTeamIndex < 64) ++lInStop[c.lTeamIndex];
  }
  for (int32_t i = 0; i < g_lNbCompetitors; ++i) {
    const stCompetitor &c = g_a_stCompetitor[i];
    if (c.lTeamIndex >= 0 && c.lTeamIndex < 64 && lInStop[c.lTeamIndex] > g_a_stPitStops[i].lMaxSimultaneous)
      g_a_stPitStops[i].lMaxSimultaneous = lInStop[c.lTeamIndex];
  }
}
