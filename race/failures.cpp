// Mechanical failures: rates from reliability and wear, the rolls every 10 seconds and
// the effects of each kind.
#include "race/failures.h"

#include <cstring>

#include "race/classification.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "sim/car.h"
#include "sim/damage.h"
#include "sim/damage_services.h"

uint8_t g_ucFailuresOption = 1;
uint8_t g_a_ucFailureKindOptions[C_lNbFailureOptions] = {1, 1, 1, 1, 1, 1, 1, 1};
int32_t g_lWearSetting = 100;
tdrReal g_rNextFailureRoll = C_rFailureRollPeriod;
uint8_t g_a_ucViewStateBytes[3];

namespace {

uint32_t g_ulFailureSeed = 1;

int32_t fn_lDraw() {
  g_ulFailureSeed = g_ulFailureSeed * 214013u + 2531011u;
  return static_cast<int32_t>((g_ulFailureSeed >> 16) & 0x7FFF);
}

// The two sound slots of the car's sound record played when the engine gives up.
constexpr int32_t C_a_lTerminalSlots[2] = {36, 50};
constexpr int32_t C_lGearFailureAccumulator = 10000000;
constexpr int32_t C_lKind3Accumulator = 20000000;
constexpr int32_t C_lKind5Accumulator = 500000000;
constexpr int32_t C_lCutOffOdds = 728; // in 32768, per roll
constexpr int32_t C_lCutOnOdds = 364;
constexpr uint8_t C_ucAllGears = 63;

void fn_vComment(stCompetitor &c, bool bHuman, int32_t lEvent) {
  if (bHuman) fn_bQueueComment(lEvent, c.astPartFailures[C_lFailKind9].ucFired);
}

void fn_vPlaySlot(stCompetitor &c, int32_t lSlot) {
  stCar *p_stCar = c.p_stCar;
  if (p_stCar && p_stCar->stMeca_.Bruit)
    fn_bPlaySoundOnObject(&p_stCar->stMeca_, fn_ulCarSoundHandle(&p_stCar->stMeca_),
                          p_stCar->stMeca_.Bruit->a_p_vEvent[lSlot], g_lImpactSoundVolume, 0, 0);
}

void fn_vRetire(stCompetitor &c) {
  c.lFailureLevel = 3;
  fn_vRetireFromClassification(&c);
}

// Grows a counter and draws against it; true when the failure fires.
bool fn_bRoll(stFailureRecord &f) {
  if (f.lAccumulator < C_lFailureCeiling) f.lAccumulator = fn_lSaturateTo32(int64_t{f.lAccumulator} + f.lRate);
  return fn_lRandom30() < f.lAccumulator;
}

void fn_vRollThrottleCut(stCompetitor &c, bool bHuman) {
  stFailureRecord &f = c.astPartFailures[C_lFailThrottleCut];
  const bool bHasFired = f.ucFired || c.rThrottleCutStamp != 0;
  if (!bHasFired) {
    if (!fn_bRoll(f)) return;
  } else if (f.ucFired) {
    if (fn_lDraw() < C_lCutOffOdds) {
      f.ucFired = 0;
      c.rThrottleCutStamp = C_rThrottleCutOff;
    }
    return;
  } else if (fn_lDraw() >= C_lCutOnOdds) {
    return;
  }
  f.ucFired = 1;
  c.rThrottleCutStamp = g_rRaceTime;
  fn_vComment(c, bHuman, 7);
}

// One more failed gear beside the failed ones: upwards when the first has failed,
// downwards when the last has, else either way at random.
int32_t fn_lNextGearItem(uint8_t ucMask) {
  int32_t lLow = 0, lHigh = 5;
  while (lLow < 6 && !(ucMask & (1u << lLow))) ++lLow;
  while (lHigh >= 0 && !(ucMask & (1u << lHigh))) --lHigh;
  bool bUp;
  if (ucMask & 1u) bUp = true;
  else if (ucMask & 0x20u) bUp = false;
  else bUp = (fn_lDraw() & 1) != 0;
  return bUp ? lHigh + 1 : lLow - 1;
}

void fn_vRollGears(stCompetitor &c, bool bHuman) {
  stFailureRecord &f = c.astPartFailures[C_lFailGears];
  if (f.ucFired == C_ucAllGears) return;
  int32_t lItem;
  if (f.ucFired == 0) {
    if (f.lAccumulator < C_lFailureCeiling) f.lAccumulator = fn_lSaturateTo32(int64_t{f.lAccumulator} + f.lRate);
    const int32_t lDraw = fn_lRandom30();
    if (lDraw >= f.lAccumulator) return;
    lItem = (lDraw / 32) % 6;
    f.lAccumulator = C_lGearFailureAccumulator;
  } else {
    if (fn_lRandom30() >= f.lAccumulator) return;
    lItem = fn_lNextGearItem(f.ucFired);
    if (lItem < 0 || lItem > 5) return;
  }
  f.ucFired = static_cast<uint8_t>(f.ucFired | (1u << lItem));
  fn_vComment(c, bHuman, 8 + lItem);
  if (f.ucFired == C_ucAllGears) fn_vRetire(c);
}

void fn_vRollCompetitor(stCompetitor &c) {
  const bool bHuman = fn_bIsHumanCar(&c);
  if (bHuman && (g_ucFailuresOption == 0 || g_ucGameMode == 6)) return;
  auto fn_bOn = [&](eFailureOption eOption) { return !bHuman || g_a_ucFailureKindOptions[eOption] != 0; };
  auto fn_bFires = [&](eFailureSlot eSlot, eFailureOption eOption) {
    stFailureRecord &f = c.astPartFailures[eSlot];
    if (!fn_bOn(eOption) || f.ucFired || !fn_bRoll(f)) return false;
    f.ucFired = 1;
    return true;
  };
  stFailureRecord &stTerminal = c.astPartFailures[C_lFailTerminal];
  if (fn_bFires(C_lFailBrakes, C_lOptionBrakes)) fn_vComment(c, bHuman, 18);
  if (fn_bFires(C_lFailTerminal, C_lOptionTerminal)) {
    fn_vRetire(c);
    fn_vComment(c, bHuman, 15);
    for (int32_t lSlot : C_a_lTerminalSlots) fn_vPlaySlot(c, lSlot);
  }
  if (fn_bFires(C_lFailKind3, C_lOptionEngineFaults)) stTerminal.lAccumulator = C_lKind3Accumulator;
  if (fn_bFires(C_lFailKind4, C_lOptionEngineFaults)) {
    stTerminal.lAccumulator = C_lKind3Accumulator;
    const int32_t lCar = c.p_stCar ? c.p_stCar->lCarIndex : -1;
    const stPartDamage *p_stMain = lCar >= 0 ? fn_p_stBodyPart(lCar, 0) : nullptr;
    if (lCar >= 0 && (!p_stMain || p_stMain->lLevel < 2)) fn_vStartDamageSmoke(lCar);
    fn_vComment(c, bHuman, 17);
  }
  if (fn_bFires(C_lFailKind5, C_lOptionEngineFaults)) {
    stTerminal.lAccumulator = C_lKind5Accumulator;
    fn_vComment(c, bHuman, 16);
  }
  if (fn_bFires(C_lFailKind6, C_lOptionKind6)) fn_vComment(c, bHuman, 14);
  if (fn_bOn(C_lOptionThrottleCut)) fn_vRollThrottleCut(c, bHuman);
  fn_bFires(C_lFailKind9, C_lOptionKind9);
  if (fn_bFires(C_lFailKind8, C_lOptionKind8)) fn_vComment(c, bHuman, 5);
  if (fn_bOn(C_lOptionGears)) fn_vRollGears(c, bHuman);
}

} // namespace

int32_t fn_lRandom30() { return fn_lDraw() * 32768 + fn_lDraw(); }

void fn_vSeedFailureRandom(uint32_t ulSeed) { g_ulFailureSeed = ulSeed; }

void fn_vInitCompetitorReliability(stCompetitor *p_stComp) {
  std::memset(p_stComp->aucPuncture, 0, sizeof p_stComp->aucPuncture);
  std::memset(p_stComp->aucWheelFlag2, 0, sizeof p_stComp->aucWheelFlag2);
  std::memset(p_stComp->aucWheelLost, 0, sizeof p_stComp->aucWheelLost);
  std::memset(p_stComp->aucWheelBroken, 0, sizeof p_stComp->aucWheelBroken);
  const int32_t r = p_stComp->aucSkill[3];
  int32_t lRate = 800;
  if (r <= 100) {
    const int32_t b = static_cast<int32_t>(int64_t{100 - r} * g_lWearSetting / 100);
    if (b == 50 || b == 75 || b == 100) lRate = b * 8;
  }
  for (stFailureRecord &f : p_stComp->astPartFailures) f = {0, lRate, 0};
  p_stComp->rThrottleCutStamp = 0;
}

void fn_vInitMechanicalFailures() {
  for (int32_t i = 0; i < g_lNbCompetitors && i < C_lNbMaxCompetitors; ++i)
    fn_vInitCompetitorReliability(&g_a_stCompetitor[i]);
  g_rNextFailureRoll = C_rFailureRollPeriod;
  // Mend: every generator of a race starts from the race seed, so a race repeats from it
  // (the game draws that seed from the clock).
  fn_vSeedFailureRandom(g_ulRaceSeed);
}

void fn_vRollMechanicalFailures() {
  if (g_rRaceTime < g_rNextFailureRoll) return;
  g_rNextFailureRoll = fn_lSaturateTo32(int64_t{g_rRaceTime} + C_rFailureRollPeriod);
  const int64_t llCars = int64_t{g_lNbRaceHumans} + g_lNbRaceComputers;
  // Mend: a car another machine drives has its failures on that machine, which sends them
  // with the car (its damage state); drawn here as well, they took it out of this machine's
  // race alone, with its laps stopped where the two machines then classified it apart.
  for (int32_t i = 0; i < llCars && i < C_lNbMaxCompetitors; ++i)
    if (!(g_a_stCompetitor[i].ulFlags & C_ulCompRemote)) fn_vRollCompetitor(g_a_stCompetitor[i]);
}

void fn_vResetViewFlagBits(uint8_t) {
  for (uint8_t &uc : g_a_ucViewStateBytes) uc = static_cast<uint8_t>(uc & ~3u);
  g_a_ucViewStateBytes[0] |= 1;
  g_a_ucViewStateBytes[1] |= 2;
}
