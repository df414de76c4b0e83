// Suspension forces, sub-steps and travel limits.
#include "sim/suspension.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/shell_util.h"
#include "race/classification.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/engine.h"
#include "sim/integrate.h"

namespace {
int32_t fn_lMulShift(int64_t a, int64_t b) { return static_cast<int32_t>((a * b) >> 16); }
} // namespace

namespace {
// The forces of fn_vComputeSuspensionForces along the car's up axis, inlined into the
// sub-steps that repeat them; true when a damper reached its limit.
[[gnu::always_inline]] inline bool fn_bSuspensionForcesAlongUp(stCompetitor *p_stComp, int32_t a_lQ[4]) {
  stMeca &m = p_stComp->p_stCar->stMeca_;
  bool bAnyClamped = false;
  for (int32_t i = 0; i < 4; ++i) {
    stWheel &w = m.ax_stWheel[i];
    const int64_t z = w.stLocalOffset.z, R = w.rRestPosition;
    const int64_t S = static_cast<int64_t>(w.rTravelHigh) - w.rStopLength;
    int32_t lFs;
    if (z < S) lFs = -fn_lMulShift(z - R, w.lSpringSteepness);
    else lFs = -fn_lMulShift(S, w.lSpringSteepness) - fn_lMulShift((z - R) - S, w.lStopSteepness);
    const int32_t *d = w.a_lDamper;
    const int64_t v = w.rSuspensionSpeed;
    int32_t lFd;
    bool bClamped = false;
    if (v > 0) {
      if (v < d[C_lDamperBumpKnee]) {
        lFd = -fn_lMulShift(v, d[C_lDamperBump1]);
      } else {
        int64_t vc = v;
        if (vc > d[C_lDamperBumpLimit]) {
          vc = d[C_lDamperBumpLimit];
          bClamped = true;
        }
        lFd = -fn_lMulShift(d[C_lDamperBumpKnee], d[C_lDamperBump1]) -
              fn_lMulShift(vc - d[C_lDamperBumpKnee], d[C_lDamperBump2]);
      }
    } else {
      if (v > d[C_lDamperReboundKnee]) {
        lFd = -fn_lMulShift(v, d[C_lDamperRebound1]);
      } else {
        int64_t vc = v;
        if (vc < d[C_lDamperReboundLimit]) {
          vc = d[C_lDamperReboundLimit];
          bClamped = true;
        }
        lFd = -fn_lMulShift(d[C_lDamperReboundKnee], d[C_lDamperRebound1]) -
              fn_lMulShift(vc - d[C_lDamperReboundKnee], d[C_lDamperRebound2]);
      }
    }
    bAnyClamped = bAnyClamped || bClamped;
    const bool bHuman = fn_bIsHumanCar(p_stComp);
    if (bClamped && !g_bStartSettling && (!bHuman || g_stRaceOptions.lSuspensionBreaking)) {
      p_stComp->aucWheelBroken[i] = 1;
      fn_vRetireFromClassification(p_stComp);
      p_stComp->lFailureLevel = 3;
      if (bHuman) {
        static constexpr int32_t C_a_lComment[4] = {3, 4, 1, 2};
        fn_bQueueComment(C_a_lComment[i], p_stComp->astPartFailures[C_lFailKind9].ucFired);
        fn_vPlayCarSound(&m, 48, g_lImpactSoundVolume);
      } else {
        p_stComp->aucFlags[0] |= 0x20;
      }
    }
    a_lQ[i] = lFs + lFd;
  }
  const stWheel *w = m.ax_stWheel;
  const int32_t lFront = fn_lMulShift(
      fn_lMulShift(fn_lMulShift(static_cast<int64_t>(w[0].stLocalOffset.z) - w[2].stLocalOffset.z, m.rInvFrontTrack),
                   m.lRollSteepnessFront),
      m.rInvFrontTrack);
  a_lQ[0] -= lFront;
  a_lQ[2] += lFront;
  const int32_t lRear = fn_lMulShift(
      fn_lMulShift(fn_lMulShift(static_cast<int64_t>(w[1].stLocalOffset.z) - w[3].stLocalOffset.z, m.rInvRearTrack),
                   m.lRollSteepnessRear),
      m.rInvRearTrack);
  a_lQ[1] -= lRear;
  a_lQ[3] += lRear;
  return bAnyClamped;
}
// The forces along the up axis as vectors.
[[gnu::always_inline]] inline void fn_vAlongUp(const stMeca &m, const int32_t a_lQ[4], stVector a_stOut[4]) {
  const stVector &stUp = m.stOrientation.a_stRow[2];
  for (int32_t i = 0; i < 4; ++i)
    a_stOut[i] = {fn_rMul(a_lQ[i], stUp.x), fn_rMul(a_lQ[i], stUp.y), fn_rMul(a_lQ[i], stUp.z)};
}
// The wheels' positions and speeds are those the start was worked out from.
bool fn_bSameStart(const stSuspensionStart &stStart, const stMeca &m) {
  int32_t lDiff = 0;
  for (int32_t i = 0; i < 4; ++i)
    lDiff |= (stStart.a_rPosition[i] ^ m.ax_stWheel[i].stLocalOffset.z) |
             (stStart.a_rSpeed[i] ^ m.ax_stWheel[i].rSuspensionSpeed);
  return lDiff == 0;
}
} // namespace

void fn_vComputeSuspensionForces(stCompetitor *p_stComp, stVector a_stOut[4], stSuspensionStart *p_stStart) {
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  if (p_stStart) {
    for (int32_t i = 0; i < 4; ++i) {
      p_stStart->a_rPosition[i] = m.ax_stWheel[i].stLocalOffset.z;
      p_stStart->a_rSpeed[i] = m.ax_stWheel[i].rSuspensionSpeed;
    }
  }
  int32_t a_lQ[4];
  const bool bClamped = fn_bSuspensionForcesAlongUp(p_stComp, a_lQ);
  fn_vAlongUp(m, a_lQ, a_stOut);
  if (p_stStart) {
    for (int32_t i = 0; i < 4; ++i) p_stStart->a_lForce[i] = a_lQ[i];
    p_stStart->bUsable = !bClamped;
  }
}

namespace {

// The wheel values the sub-step count is worked out from.
struct stSubStepInputs {
  int32_t a_lValues[4][7];
};

// Both run only when a car's values change: kept out of the sub-steps' code.
[[gnu::noinline, gnu::cold]] stSubStepInputs fn_stSubStepInputs(const stMeca *p_stMeca) {
  stSubStepInputs st;
  for (int32_t i = 0; i < 4; ++i) {
    const stWheel &w = p_stMeca->ax_stWheel[i];
    const int32_t *d = w.a_lDamper;
    st.a_lValues[i][0] = w.rMass;
    st.a_lValues[i][1] = d[C_lDamperBump1];
    st.a_lValues[i][2] = d[C_lDamperBump2];
    st.a_lValues[i][3] = d[C_lDamperRebound1];
    st.a_lValues[i][4] = d[C_lDamperRebound2];
    st.a_lValues[i][5] = w.lSpringSteepness;
    st.a_lValues[i][6] = w.lStopSteepness;
  }
  return st;
}

// The stiffest wheel's rate (damper slope over mass plus its spring's or stop's frequency).
[[gnu::noinline, gnu::cold]] double fn_dSubStepRate(const stMeca *p_stMeca) {
  double dRate = 0.0;
  for (int32_t i = 0; i < 4; ++i) {
    const stWheel &w = p_stMeca->ax_stWheel[i];
    const double dMass = w.rMass / 65536.0;
    if (!(dMass > 0.0)) continue;
    const int32_t *d = w.a_lDamper;
    const double dDamper = std::max(
        {std::abs(static_cast<double>(d[C_lDamperBump1])), std::abs(static_cast<double>(d[C_lDamperBump2])),
         std::abs(static_cast<double>(d[C_lDamperRebound1])), std::abs(static_cast<double>(d[C_lDamperRebound2]))});
    const double dSpring =
        std::max(std::abs(static_cast<double>(w.lSpringSteepness)), std::abs(static_cast<double>(w.lStopSteepness)));
    dRate = std::max(dRate, dDamper / dMass + std::sqrt(dSpring / dMass));
  }
  return dRate;
}

// The count for a step of lDeltaTime at that rate.
[[gnu::noinline]] int32_t fn_lSubStepsAt(double dRate, int32_t lDeltaTime) {
  const int32_t n = std::max(1, (lDeltaTime + C_lSuspensionSubStep - 1) / C_lSuspensionSubStep);
  const double dSteps = std::ceil(dRate * lDeltaTime / 65536.0);
  return std::clamp(static_cast<int32_t>(std::min(dSteps, 1e6)), n, std::max(n, C_lMaxSuspensionSubSteps));
}

// The last rate worked out for a car's values, with the counts of the last two step lengths
// (the frames alternate between two): the values change only with the set-up or damage.
struct stSubStepMemo {
  stSubStepInputs stInputs;
  double dRate;
  int32_t a_lDelta[2], a_lSteps[2];
  bool a_bHeld[2];
  int32_t lNext; // the pair a new step length replaces
  bool bSet;
};
// One for each car of the car table, then 32 for mechanics elsewhere, chosen by the top 5
// bits of a hash of their address.
constexpr int32_t C_lNbHashedSubStepMemos = 32;
thread_local stSubStepMemo g_a_stSubStepMemo[C_lNbMaxCars + C_lNbHashedSubStepMemos];

// The inputs compared in place, without gathering them first.
bool fn_bSameInputs(const stSubStepInputs &stKept, const stMeca *p_stMeca) {
  for (int32_t i = 0; i < 4; ++i) {
    const stWheel &w = p_stMeca->ax_stWheel[i];
    const int32_t *d = w.a_lDamper;
    const int32_t *k = stKept.a_lValues[i];
    if ((k[0] ^ w.rMass) | (k[1] ^ d[C_lDamperBump1]) | (k[2] ^ d[C_lDamperBump2]) | (k[3] ^ d[C_lDamperRebound1]) |
        (k[4] ^ d[C_lDamperRebound2]) | (k[5] ^ w.lSpringSteepness) | (k[6] ^ w.lStopSteepness))
      return false;
  }
  return true;
}

} // namespace

int32_t fn_lSuspensionSubSteps(const stMeca *p_stMeca, int32_t lDeltaTime) {
  // A car of the table has its own memo: shared ones were taken in turn by cars of other
  // set-ups, each working its rate out again.
  const uintptr_t ulAt = reinterpret_cast<uintptr_t>(p_stMeca);
  const uintptr_t ulFirst = reinterpret_cast<uintptr_t>(&g_ax_stCars[0].stMeca_);
  const uintptr_t ulOffset = ulAt - ulFirst;
  size_t ulSlot;
  if (ulAt >= ulFirst && ulOffset < sizeof g_ax_stCars && ulOffset % sizeof(stCar) == 0) {
    ulSlot = ulOffset / sizeof(stCar);
  } else {
    const uint64_t ullHash = static_cast<uint64_t>(ulAt) * 0x9E3779B97F4A7C15ull;
    ulSlot = C_lNbMaxCars + (ullHash >> 59);
  }
  stSubStepMemo &stMemo = g_a_stSubStepMemo[ulSlot];
  if (!stMemo.bSet || !fn_bSameInputs(stMemo.stInputs, p_stMeca)) {
    stMemo.stInputs = fn_stSubStepInputs(p_stMeca);
    stMemo.dRate = fn_dSubStepRate(p_stMeca);
    stMemo.a_bHeld[0] = stMemo.a_bHeld[1] = false;
    stMemo.lNext = 0;
    stMemo.bSet = true;
  }
  for (int32_t k = 0; k < 2; ++k)
    if (stMemo.a_bHeld[k] && stMemo.a_lDelta[k] == lDeltaTime) return stMemo.a_lSteps[k];
  const int32_t k = stMemo.lNext;
  stMemo.lNext = 1 - k;
  stMemo.a_lDelta[k] = lDeltaTime;
  stMemo.a_bHeld[k] = true;
  stMemo.a_lSteps[k] = fn_lSubStepsAt(stMemo.dRate, lDeltaTime);
  return stMemo.a_lSteps[k];
}

void fn_vSubstepSuspension(stCompetitor *p_stComp, stVector a_stForces[4], const stSuspensionStart *p_stStart) {
  stMeca &m = p_stComp->p_stCar->stMeca_;
  const int32_t lSaved = g_lDeltaTime;
  // Mend: a stiff wheel of little mass integrated over 1/60 s swings ever wider: shorter sub-steps keep it stable.
  const int32_t n = fn_lSuspensionSubSteps(&m, g_lDeltaTime);
  const int32_t lDelta = lSaved / n;
  g_lDeltaTime = lDelta;
  stWheel *w = m.ax_stWheel;
  const bool bSameMass = w[0].rMass == w[1].rMass && w[0].rMass == w[2].rMass && w[0].rMass == w[3].rMass;
  const int64_t llQ = bSameMass ? fn_lDiv((static_cast<int64_t>(lDelta) << 8) * 65536, w[0].rMass >> 8) : 0;
  const int64_t llStep = static_cast<int64_t>(lDelta) << 8;
  // The forces of each sub-step are worked out in a local array (no store of theirs can
  // reach the wheels, so the wheels' values stay in registers) and handed out after the last.
  stVector a_stF[4];
  // The first sub-step's forces along the up axis are those kept, when the wheels are where
  // they were: the same values give the same forces, and no limit reached means nothing else
  // to repeat.
  const bool bFromStart = p_stStart && p_stStart->bUsable && fn_bSameStart(*p_stStart, m);
  for (int32_t lStep = 0; lStep < n; ++lStep) {
    int32_t a_lQ[4];
    if (lStep == 0 && bFromStart) {
      for (int32_t i = 0; i < 4; ++i) a_lQ[i] = p_stStart->a_lForce[i];
    } else {
      fn_bSuspensionForcesAlongUp(p_stComp, a_lQ);
    }
    fn_vAlongUp(m, a_lQ, a_stF);
    for (int32_t i = 0; i < 4; ++i) {
      const tdrReal vs = w[i].rSuspensionSpeed;
      a_stF[i].z += w[i].rWeight >> 16;
      const int32_t a = fn_rDotProduct(&a_stF[i], &m.stOrientation.a_stRow[2]);
      if (bSameMass) w[i].rSuspensionSpeed += static_cast<int32_t>((a * llQ) >> 16);
      else w[i].rSuspensionSpeed += fn_lDiv(static_cast<int64_t>(a) * llStep, w[i].rMass >> 8);
      w[i].stLocalOffset.z +=
          static_cast<int32_t>(((static_cast<int64_t>(vs) + w[i].rSuspensionSpeed) >> 1) * lDelta >> 16);
    }
  }
  for (int32_t i = 0; i < 4; ++i) a_stForces[i] = a_stF[i];
  g_lDeltaTime = lSaved;
}

int32_t fn_lLimitSuspensionTravel(stMeca *p_stMeca) {
  stMeca &m = *p_stMeca;
  int32_t a_lExcess[4] = {};
  int32_t lClamped = 0;
  bool bMoveBody = false;
  for (int32_t i = 0; i < 4; ++i) {
    stWheel &w = m.ax_stWheel[i];
    const tdrReal z = w.stLocalOffset.z;
    if (z <= w.rTravelHigh && z >= w.rTravelLow) continue;
    const tdrReal L = z > w.rTravelHigh ? w.rTravelHigh : w.rTravelLow;
    if (w.ucInContact) {
      a_lExcess[i] = z - L;
      bMoveBody = true;
    } else {
      w.rSuspensionSpeed = 0;
    }
    w.stLocalOffset.z = L;
    ++lClamped;
  }
  if (bMoveBody) {
    const int32_t *e = a_lExcess;
    stVector &r0 = m.stOrientation.a_stRow[0], &r1 = m.stOrientation.a_stRow[1], &r2 = m.stOrientation.a_stRow[2];
    const tdrReal rLift = (e[0] + e[1] + e[2] + e[3]) >> 2;
    m.stPosition.x += fn_rMul(rLift, r2.x);
    m.stPosition.y += fn_rMul(rLift, r2.y);
    m.stPosition.z += fn_rMul(rLift, r2.z);
    // The table covers -16384..16383 in steps of 256 raw.
    const auto fn_lInverse = [](int32_t x) { return g_a_lInverseTable[std::clamp(x >> 8, -16384, 16383) + 16384]; };
    const int32_t a = fn_lInverse(m.ax_stWheel[0].stLocalOffset.x);
    const int32_t b = fn_lInverse(-m.ax_stWheel[0].stLocalOffset.y);
    const tdrReal rPitch = fn_rMul(e[0] + e[2] - e[1] - e[3], a) >> 3;
    r0 = {r0.x + fn_rMul(rPitch, r2.x), r0.y + fn_rMul(rPitch, r2.y), r0.z + fn_rMul(rPitch, r2.z)};
    fn_rNormalizeVectorPrecise(&r0);
    const tdrReal rRoll = fn_rMul(e[2] + e[3] - e[0] - e[1], b) >> 3;
    r1 = {r1.x + fn_rMul(rRoll, r2.x), r1.y + fn_rMul(rRoll, r2.y), r1.z + fn_rMul(rRoll, r2.z)};
    fn_rNormalizeVectorPrecise(&r1);
    stVector stT;
    fn_vCrossProduct(&stT, &r0, &r1);
    fn_rNormalizeVectorPrecise(&stT);
    r2 = stT;
    fn_vCrossProduct(&stT, &r2, &r0);
    fn_rNormalizeVectorPrecise(&stT);
    r1 = stT;
  }
  if (lClamped) fn_vUpdateWheelPositions(p_stMeca);
  return lClamped;
}
