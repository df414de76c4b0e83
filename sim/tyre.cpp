// Tyre and wheel forces, wear and wheel spin.
#include "sim/tyre.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/shell_util.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/damage.h"
#include "sim/engine.h"
#include "sim/setup.h"

namespace {

// Scraping sparks at most every half second of a car's own time.
constexpr int32_t C_lScrapeSparkPeriod = 32768;
// Skid loop each car plays: 0 dry, 1 wet, 2 loose surface.
uint8_t g_aucSkidLoop[C_lNbMaxCompetitors];

stVector fn_stScale(const stVector &v, int32_t lScalar) {
  return {fn_rMul(lScalar, v.x), fn_rMul(lScalar, v.y), fn_rMul(lScalar, v.z)};
}
void fn_vAdd(stVector *p_stA, const stVector &b) {
  p_stA->x += b.x;
  p_stA->y += b.y;
  p_stA->z += b.z;
}
bool fn_bRoadKind(int32_t lKind) { return lKind == 0 || lKind == 1 || lKind == 4; }
int32_t fn_lSurfaceKind(const stWheel &w) { return w.p_stSurface ? w.p_stSurface->lKind : 0; }
stCompetitor *fn_p_stCompOf(const stCar *p_stCar) {
  const int32_t i = p_stCar->lCarIndex;
  return i >= 0 && i < C_lNbMaxCompetitors ? &g_a_stCompetitor[i] : nullptr;
}
// Damage levels of the car's records; a car without damage state is intact.
int32_t fn_lWheelLevel(int32_t lCar, int32_t lWheel) {
  const stPartDamage *p_stPart = fn_p_stWheelPart(lCar, lWheel);
  return p_stPart ? p_stPart->lLevel : 0;
}
int32_t fn_lMainBodyLevel(int32_t lCar) {
  const stPartDamage *p_stPart = fn_p_stBodyPart(lCar, 0);
  return p_stPart ? p_stPart->lLevel : 0;
}
// T / radius as an integer force, through the reciprocal table up to 32.0.
int32_t fn_lTorqueOverRadius(int32_t lTorque, tdrReal rRadius) {
  // The table has one entry per 1/256 of radius, with radius 0 at index 16384: a radius of 0.5
  // (32768) reads entry 128 + 16384 = 16512. Radius bits below 1/256 are dropped here, while
  // larger radii take the exact division.
  if (rRadius <= 32 * C_rOne && rRadius >= -32 * C_rOne)
    return static_cast<int32_t>((static_cast<int64_t>(lTorque) * g_a_lInverseTable[(rRadius >> 8) + 16384]) >> 16);
  return fn_rDiv(lTorque, rRadius);
}

} // namespace

// Cheaper forms serve small angles: the sine itself below about 0.175, then two terms of the
// arcsine series up to about 0.336. A sine of 0.25 gives 0.2526 against a true 0.2527. Input above
// 1.0 returns a right angle, since asin would give NaN. Negative input comes back as it is, so
// callers pass an absolute sine.
float fn_fSlipAngle(tdrReal rSine) {
  const float s = static_cast<float>(rSine / 65536.0);
  if (rSine < 11438) return s;
  if (rSine <= 21999) return s + s * s * s / 6.0f;
  if (rSine <= C_rOne) return std::asin(s);
  return static_cast<float>(M_PI / 2);
}

// Gives each touching record the force that would cancel its sideways contact speed within one
// time step, sharing the car's mass equally among them. Records off the ground get zero. Nothing
// is limited by grip here.
void fn_vComputeLateralHold(stMeca *p_stMeca, stVector a_stOut[5]) {
  int32_t n = 0;
  for (const stWheel &w : p_stMeca->ax_stWheel) n += w.ucInContact ? 1 : 0;
  for (int32_t i = 0; i < 5; ++i) a_stOut[i] = {0, 0, 0};
  // The outputs are already zeroed, and leaving here keeps n = 0 out of the division below.
  if (n == 0) return;
  // This is minus mass / (time step x n) in whole units. For a mass of 600.0, a step of 655 (0.01)
  // and four contacts it is about -15008, so 1.0 of side speed asks for a force of -15008.
  const int32_t k =
      -fn_lDiv(static_cast<int64_t>(p_stMeca->rMass >> 8) * 65536, static_cast<int64_t>(g_lDeltaTime) * 256 * n);
  for (int32_t i = 0; i < 5; ++i) {
    const stWheel &w = p_stMeca->ax_stWheel[i];
    if (!w.ucInContact) continue;
    stVector u1, u2;
    // Taking out the ground normal and then the wheel's forward axis leaves just the sideways
    // slip.
    fn_vRemoveVectorComponent(&w.stContactSpeed, &w.stGroundNormal, &u1);
    fn_vRemoveVectorComponent(&u1, &w.stWheelMatrix.a_stRow[0], &u2);
    a_stOut[i] = fn_stScale(u2, k);
  }
}

// Adds to the forces already in the array and applies no grip limit; fn_vComputeTyreForces caps
// the forces it is handed.
void fn_vAddWheelTorqueForces(stMeca *p_stMeca, stVector a_stForces[5], const int32_t a_lTorque[4], int32_t) {
  for (int32_t i = 0; i < 4; ++i) {
    const stWheel &w = p_stMeca->ax_stWheel[i];
    if (!w.ucInContact || a_lTorque[i] == 0) continue;
    fn_vAdd(&a_stForces[i], fn_stScale(w.stWheelMatrix.a_stRow[0], fn_lTorqueOverRadius(a_lTorque[i], w.rRadius)));
  }
}

int32_t fn_lWearTyre(stWheel *p_stWheel, float fSlipAngle) {
  if (g_bStartSettling || !p_stWheel->p_stTyreTable) return 0;
  // Wear grows with time, the compound's rate and the slip angle, so a tyre rolling straight does
  // not wear.
  int32_t lDelta =
      fn_lSaturateToLong(static_cast<double>(fn_rMul(g_lDeltaTime, p_stWheel->p_stTyreTable->rWearRate)) * fSlipAngle);
  const int32_t lKind = fn_lSurfaceKind(*p_stWheel);
  // Surface kinds 2 and 3 halve the wear and ignore wetness. Elsewhere a wet track reduces it in
  // proportion, down to half at wetness 1.0.
  if (lKind == 2 || lKind == 3) lDelta /= 2;
  else if (g_rTrackWetness > 0) lDelta = fn_rMul(lDelta, C_rOne - g_rTrackWetness / 2);
  // The factor is 100 / race length: 2 for 50, and 87381 / 65536 = 4/3 for 75. Wear per lap rises
  // as the race shortens.
  if (g_stRaceOptions.lRaceLength == 50) lDelta *= 2;
  else if (g_stRaceOptions.lRaceLength == 75) lDelta = fn_rMul(lDelta, 87381);
  p_stWheel->lTyreWear += lDelta;
  return lDelta;
}

// Grip climbs from the new value to 1.0 during run-in, stays at 1.0 until decay starts, then falls
// in a straight line to the worn value at wear 100.0. With decay from 60.0 and worn grip 0.8, wear
// 80.0 gives 0.9. Wear is held in 64 bits because its products exceed 32.
tdrReal fn_rTyreWearGrip(const stWheel *p_stWheel) {
  const stTyreCompound *t = p_stWheel->p_stTyreTable;
  if (!t) return C_rOne;
  const int64_t W = p_stWheel->lTyreWear;
  if (W < t->rRunInWear) return t->rNewGrip + fn_lDiv(W * (C_rOne - t->rNewGrip), t->rRunInWear);
  if (W < t->rDecayWear) return C_rOne;
  if (W < 100 * C_rOne)
    return C_rOne + fn_lDiv((W - t->rDecayWear) * (t->rWornGrip - C_rOne), 100 * C_rOne - t->rDecayWear);
  return t->rWornGrip;
}

// Compares ground speed along the wheel with rim speed, both without sign. A rim slower than the
// ground gives a negative ratio, a faster one a positive ratio: ground 40 with rim 30 gives -0.25,
// a locked wheel -1.0. A standing wheel returns 0 before the division.
tdrReal fn_rWheelSlipRatio(const stMeca *, const stWheel *p_stWheel) {
  const int64_t v = std::llabs(fn_rDotProduct(&p_stWheel->stContactSpeed, &p_stWheel->stWheelMatrix.a_stRow[0]));
  const int64_t s = std::llabs(fn_rMul(p_stWheel->rSpinSpeed, p_stWheel->rRadius));
  const int64_t llMax = std::max(v, s);
  if (llMax == 0) return 0;
  const tdrReal r = C_rOne - fn_lDiv(std::min(v, s) * 65536, llMax);
  return s < v ? -r : r;
}

namespace {

// A wheel that is off drags its hub on the ground; on a road it throws sparks, which a
// replay plays back from the car's effect byte.
void fn_vDragWheelHub(stCar *p_stCar, int32_t i, stVector a_stForces[5]) {
  const stWheel &w = p_stCar->stMeca_.ax_stWheel[i];
  const int32_t lCar = p_stCar->lCarIndex;
  const bool bRoad = fn_bRoadKind(fn_lSurfaceKind(w));
  const int32_t lAxle = i & 1;
  // Replaces the force computed earlier instead of adding to it: 100 units against each 1.0 of
  // contact speed, so 10.0 is resisted by 1000.
  a_stForces[i] = fn_stScale(w.stContactSpeed, -100);
  const int64_t g = std::llabs(w.stContactSpeed.x) + std::llabs(w.stContactSpeed.y);
  const uint8_t ucBit = static_cast<uint8_t>(1u << i);
  uint8_t &ucMask = g_aucSparkMask[lCar];
  const bool bWrecked = fn_lMainBodyLevel(lCar) >= 2;
  // The mask bit means this wheel is already throwing sparks. Sparks start above a speed of 2.0
  // and continue down to exactly 2.0 on a road. A rear wheel of a wrecked car starts no new ones.
  if ((ucMask & ucBit) || (lAxle == 1 && bWrecked)) {
    if (!(bRoad && g >= 2 * C_rOne) || !(ucMask & ucBit)) {
      const bool bHad = ucMask != 0;
      ucMask &= static_cast<uint8_t>(~ucBit);
      // The stop call takes a whole car, so it waits until the last sparking wheel has cleared its
      // bit.
      if (bHad && ucMask == 0) fn_vStopBodyParticles(lCar);
    }
  } else if (!g_ucReplayPlaying) {
    if (bRoad && g > 2 * C_rOne) {
      const stVector &o = p_stCar->ax_stWheelDisplay[i].stOffset;
      const stVector stAt = {o.x, o.y, o.z - w.rRadius};
      fn_lSpawnBodyParticles(lCar, 25, &stAt);
      ucMask |= ucBit;
      uint8_t &e = g_aucReplayEffects[lCar];
      // The first wheel to spark takes the low bits: bit 0 marks them used and the wheel number
      // sits above it, so wheel 2 stores 1 + 4 = 5.
      if (!(e & 1)) e = static_cast<uint8_t>(1 | (i << 1));
      else e = static_cast<uint8_t>(e | 0x20 | (i << 5));
    }
  } else {
    const uint8_t e = g_aucReplayEffects[lCar];
    if (((e & 1) && (e & 0x0E) == (i << 1)) || ((e & 0x20) && (e & 0xE0) == (i << 5))) {
      const stVector &o = p_stCar->ax_stWheelDisplay[i].stOffset;
      const stVector stAt = {o.x, o.y, o.z - w.rRadius};
      fn_lSpawnBodyParticles(lCar, 25, &stAt);
      ucMask |= ucBit;
    }
  }
}

// Wear from the slip angle; a tyre worn through punctures once (the commentary notes it
// for a human driver).
void fn_vWearTyreAndPuncture(stCar *p_stCar, stCompetitor *p_stComp, int32_t i, float fAlpha) {
  stWheel &w = p_stCar->stMeca_.ax_stWheel[i];
  const int32_t lCar = p_stCar->lCarIndex;
  const bool bCarOk = lCar >= 0 && lCar < C_lNbMaxCompetitors;
  const bool bHuman = p_stComp && fn_bIsHumanCar(p_stComp);
  const int32_t lAxle = i & 1;
  const int32_t lBefore = w.lTyreWear;
  // Odd wheels are the rear ones and wear at any slip. Front wheels wear just for the part beyond
  // 0.08727 rad (5 degrees): a slip of 0.10 counts as 0.0127.
  if (lAxle == 1) fn_lWearTyre(&w, fAlpha);
  else if (fAlpha > 0.08727f) fn_lWearTyre(&w, fAlpha - 0.08727f);
  // The tyre punctures on the step in which its wear passes 100.0. The puncture flag also blocks a
  // repeat should the wear be reset and climb again.
  if (lBefore <= 100 * C_rOne && w.lTyreWear > 100 * C_rOne && bCarOk && p_stComp && !p_stComp->aucPuncture[i]) {
    p_stComp->aucPuncture[i] = 1;
    // Lowers the radius by 0.05 (3277 / 65536). Every later use of the radius sees the smaller
    // wheel, including the rolling spin and the camber height.
    w.rRadius -= C_rPunctureRadiusLoss;
    stPartDamage *p_stPart = fn_p_stWheelPart(lCar, i);
    // Mend: only an intact wheel becomes level 1; a bent or lost wheel keeps its worse level.
    if (p_stPart && p_stPart->lLevel == 0) {
      p_stPart->lLevel = 1;
      const stOODEntry *p_stEntry = fn_p_stWheelEntry(p_stCar, i);
      // The flat-tyre shape replaces the current one if the model has a level 1 with at least one
      // item; otherwise the damage level changes and the shape stays.
      if (p_stEntry && p_stEntry->lNbLevels > 1 && p_stEntry->a_stLevel[1].lNbItems > 0)
        p_stPart->lSubObject = p_stEntry->a_stLevel[1].a_stItem[0].wStructure;
    }
    if (bHuman) {
      static constexpr int32_t C_a_lComment[4] = {41, 43, 42, 44};
      fn_bQueueComment(C_a_lComment[i], p_stComp->astPartFailures[C_lFailKind9].ucFired);
    }
  }
}

// The camber thrust of a human car's wheel (added to its lateral force), and the tyre
// heat from slip and camber.
int32_t fn_lCamberThrustAndHeat(stMeca *p_stMeca, int32_t i, float fAlpha) {
  stMeca &m = *p_stMeca;
  stWheel &w = m.ax_stWheel[i];
  const stTyreCompound *t = w.p_stTyreTable;
  const int32_t lAxle = i & 1;
  // The first player's race set-up gives the case heights of every human car.
  const stSetupPage &stPage = g_aa_stSetupPages[0][1];
  const tdrReal rCase = lAxle == 0 ? stPage.lCaseHeightFront : stPage.lCaseHeightRear;
  // The height left after body, case and wheel offset shifts the camber through the axle's gain,
  // so suspension travel changes thrust and heat.
  const tdrReal e = w.rRadius - m.rBodyHeight - rCase - w.stLocalOffset.z;
  tdrReal cb = m.a_rCamber[i] + fn_rMul(e, m.a_rCamberGain[lAxle]);
  // Past -9.0 the camber is folded back, so the thrust peaks there and then weakens: -12.0 acts
  // like -6.0. At the peak, 56 x -9 gives -504.
  if (cb < -9 * C_rOne) cb = -cb - 18 * C_rOne;
  const int32_t lThrust = fn_rMul(56, cb);
  if (t) {
    float fHeat = 0.0f;
    if (lAxle == 1) fHeat = std::fabs(fAlpha);
    else if (std::fabs(fAlpha) > 0.087266f) fHeat = std::fabs(fAlpha) - 0.08727f;
    // Slip heats both temperature entries alike. The camber part k is added to the first and taken
    // from the second; it grows with the distance of the unfolded camber from -9.0 and vanishes
    // there. A distance of 4.0 with a camber heat of 2000.0 gives 8000.
    const int64_t b = static_cast<int64_t>(fHeat * (t->rSlipHeat / 65536.0f));
    const int64_t k =
        (std::llabs(static_cast<int64_t>(m.a_rCamber[i] + fn_rMul(e, m.a_rCamberGain[lAxle])) + 9 * C_rOne) *
         t->rCamberHeat) >>
        32;
    w.ax_lTyreTemp[0] += static_cast<int32_t>(((b + k) * w.rSpinSpeed) >> 16);
    w.ax_lTyreTemp[1] += static_cast<int32_t>(((b - k) * w.rSpinSpeed) >> 16);
    // The third entry accumulates elapsed time, not heat.
    w.ax_lTyreTemp[2] += g_lDeltaTime;
  }
  // Wheels 0 and 1 are on one side and 2 and 3 on the other, so the thrust is mirrored between
  // them.
  return (i == 0 || i == 1) ? -lThrust : lThrust;
}

// Chassis scraping: a low car drags its axle along a road.
void fn_vScrapeChassis(stCar *p_stCar, stVector a_stForces[5]) {
  stMeca &m = p_stCar->stMeca_;
  const int32_t lCar = p_stCar->lCarIndex;
  const bool bCarOk = lCar >= 0 && lCar < C_lNbMaxCompetitors;
  // Needs a speed above 10.0, a main body below damage level 2 and a loaded model box, because the
  // box supplies the underside height.
  if (bCarOk && m.ax_rFreeMotion[C_lFreeSpeed] > 10 * C_rOne && fn_lMainBodyLevel(lCar) < 2 && p_stCar->p_st3DCar &&
      p_stCar->p_st3DCar->p_stPrisme) {
    const stPrisme &p = *p_stCar->p_st3DCar->p_stPrisme;
    const int64_t llBottom = static_cast<int64_t>(p.stCentre.z) - p.rHalfZ;
    const auto fn_bLow = [&](int32_t a, int32_t b) {
      const stWheel &wa = m.ax_stWheel[a], &wb = m.ax_stWheel[b];
      if (!wa.ucInContact || !wb.ucInContact || !fn_bRoadKind(fn_lSurfaceKind(m.ax_stWheel[1]))) return false;
      const int64_t llMean = ((static_cast<int64_t>(p_stCar->ax_stWheelDisplay[a].stOffset.z) - wa.rRadius) +
                              (static_cast<int64_t>(p_stCar->ax_stWheelDisplay[b].stOffset.z) - wb.rRadius)) /
                             2;
      // The axle is low when the underside lies beneath the mean of its two wheel bottoms. With
      // bottoms at -0.30 and -0.26, an underside at -0.29 is below -0.28 and scrapes.
      return llBottom - llMean < 0;
    };
    // Mend: in 64 bits: 50 x a runaway speed does not fit 32 bits.
    const int32_t lDrag = fn_lSaturateTo32(-50 * int64_t{m.ax_rFreeMotion[C_lFreeSpeed]} / C_rOne);
    const stVector stDrag = fn_stScale(m.stOrientation.a_stRow[0], lDrag);
    // Both axles can drag in the same step, each putting the full drag on both of its wheels, but
    // the rear one alone drives the timer, the sparks and the sound.
    if (fn_bLow(1, 3)) {
      fn_vAdd(&a_stForces[1], stDrag);
      fn_vAdd(&a_stForces[3], stDrag);
      p_stCar->lScrapeTimer += g_lDeltaTime;
      if (p_stCar->lScrapeTimer > C_lScrapeSparkPeriod) {
        const stVector stAt = {0, 0, static_cast<int32_t>(llBottom)};
        fn_lSpawnBodyParticlesUp(lCar, 30, &stAt);
        fn_vPlayCarSound(&m, 47, g_lImpactSoundVolume);
        p_stCar->lScrapeTimer = 0;
      }
    } else if (p_stCar->lScrapeTimer <= C_lScrapeSparkPeriod) {
      // Mend: each car counts its own time, and only until it would throw sparks at its next
      // scrape: one timer for every car grew without end and overflowed in a long race.
      p_stCar->lScrapeTimer += g_lDeltaTime;
    }
    if (fn_bLow(0, 2)) {
      fn_vAdd(&a_stForces[0], stDrag);
      fn_vAdd(&a_stForces[2], stDrag);
    }
  }
}

// Skid sounds: the loop that plays is stopped when it no longer fits the surface or the
// weather.
void fn_vUpdateSkidSound(stMeca *p_stMeca, int32_t lCar, int32_t lSkid, int32_t lSkidSurface) {
  stMeca &m = *p_stMeca;
  const bool bCarOk = lCar >= 0 && lCar < C_lNbMaxCompetitors;
  // 13107 is a wetness of 0.2.
  const bool bWet = g_rTrackWetness > 13107;
  uint8_t ucDummy = 0;
  // A car outside the table works on a throwaway value, so its loop kind reads as 0 at each call.
  uint8_t &ucLoop = bCarOk ? g_aucSkidLoop[lCar] : ucDummy;
  if (lSkid >= 0) {
    if (m.ucMecaFlags & C_ucMecaSkidLoop) {
      static constexpr int32_t C_a_lStopSlot[3] = {5, 46, 44};
      const bool bFits = ucLoop == 0 ? !(lSkidSurface == 2 || bWet)
                                     : (ucLoop == 1 ? !(lSkidSurface == 2 || !bWet) : lSkidSurface == 2);
      // A loop that no longer fits is just stopped here. With its flag cleared, the next call that
      // still skids starts the right one.
      if (!bFits) {
        fn_vPlayCarSound(&m, C_a_lStopSlot[ucLoop % 3], g_lImpactSoundVolume);
        m.ucMecaFlags &= static_cast<uint8_t>(~C_ucMecaSkidLoop);
        REPLAY_fn_vAddCarEvent(lCar, 20);
      }
    } else {
      ucLoop = lSkidSurface == 2 ? 2 : (bWet ? 1 : 0);
      // Start and stop slots pair up by loop kind: 4 with 5, 45 with 46, 43 with 44. Change both
      // tables together, and the list in the stop branch below.
      static constexpr int32_t C_a_lStartSlot[3] = {4, 45, 43};
      fn_vPlayCarSound(&m, C_a_lStartSlot[ucLoop], g_lImpactSoundVolume);
      m.ucMecaFlags |= C_ucMecaSkidLoop;
      REPLAY_fn_vAddCarEvent(lCar, 8);
    }
    m.ucSkidLevel = static_cast<uint8_t>(std::max(0, lSkid));
  } else if (m.ucMecaFlags & C_ucMecaSkidLoop) {
    // The skid is over, so all three stop slots are played, whichever loop was running.
    for (int32_t lSlot : {5, 46, 44}) fn_vPlayCarSound(&m, lSlot, g_lImpactSoundVolume);
    m.ucMecaFlags &= static_cast<uint8_t>(~C_ucMecaSkidLoop);
    REPLAY_fn_vAddCarEvent(lCar, 20);
  }
}

} // namespace

// Takes the forces wanted at each contact and cuts them, in place, to what the tyre can carry.
// Each force is split into a part along the wheel and one across it, limited separately: slip,
// surface, water and wear set the limits. Chassis drag comes after the loop and so escapes the
// grip limit, and the worst skid of the loop feeds the sound.
void fn_vComputeTyreForces(stCar *p_stCar, stVector a_stForces[5], stVector a_stLoads[5]) {
  stMeca &m = p_stCar->stMeca_;
  const int32_t lCar = p_stCar->lCarIndex;
  const bool bCarOk = lCar >= 0 && lCar < C_lNbMaxCompetitors;
  stCompetitor *p_stComp = fn_p_stCompOf(p_stCar);
  const bool bHuman = p_stComp && fn_bIsHumanCar(p_stComp);
  int32_t lSkid = -1, lSkidSurface = 0;
  for (int32_t i = 0; i < 5; ++i) {
    stWheel &w = m.ax_stWheel[i];
    if (!w.ucInContact) continue;
    const int32_t lKind = fn_lSurfaceKind(w);
    const bool bRoad = fn_bRoadKind(lKind);
    const int32_t lAxle = i & 1;
    if (i < 4 && bCarOk && fn_lWheelLevel(lCar, i) >= 3) {
      fn_vDragWheelHub(p_stCar, i, a_stForces);
      continue;
    }
    if (i < 4 && bCarOk) g_aucSparkMask[lCar] &= static_cast<uint8_t>(~(1u << i));
    // Load pressing on the ground less the wheel's own weight. At zero or below the tyre has no
    // grip and its marks are cleared.
    const int32_t lFz = fn_rDotProduct(&a_stLoads[i], &w.stGroundNormal) - (w.rWeight >> 16);
    if (lFz <= 0) {
      a_stForces[i] = {0, 0, 0};
      w.ucMarking = 0;
      w.ucFlags = 0;
      continue;
    }
    const stVector &r = w.stWheelMatrix.a_stRow[0];
    stVector a;
    // The cross product gives the sideways axis in the ground plane, used to measure y and later
    // to rebuild the force.
    fn_vCrossProduct(&a, &w.stGroundNormal, &r);
    int32_t x = fn_rDotProduct(&a_stForces[i], &r);
    int32_t y = fn_rDotProduct(&a_stForces[i], &a);
    tdrReal mu = w.p_stSurface ? w.p_stSurface->rGrip : C_rOne;
    const stTyreCompound *t = w.p_stTyreTable;
    const tdrReal rPeak = t ? t->a_rPeakGrip[lAxle] : C_rOne;
    int32_t G, c;
    tdrReal s = 0;
    float fAlpha = 0.0f;
    const tdrReal rSpeed = fn_rVectorLength(&w.stContactSpeed);
    // Near standstill the sine of the slip is noise and its divisor tends to zero, so the limit is
    // plain load times grip. Water, wear and the grip curve are skipped, and s and fAlpha stay 0
    // for the steps below.
    if (i == C_lBodyRecord || rSpeed <= C_rLowSpeedTyre) {
      c = fn_rMul(lFz, mu);
      G = fn_rMul(c, rPeak);
    } else {
      s = fn_rDiv(std::abs(fn_rDotProduct(&w.stContactSpeed, &w.stWheelMatrix.a_stRow[1])), rSpeed);
      // Rounding can push the quotient just over 1.0.
      if (s > C_rOne) s = C_rOne;
      fAlpha = fn_fSlipAngle(s);
      if (lKind != 3) {
        int32_t lLevel = -1;
        // The rear level runs from 0 at 5 degrees to 126 at 7. The front one starts at 7 degrees
        // and reaches 126 near 25.
        if (lAxle == 1 && fAlpha > 0.087266f) lLevel = static_cast<int32_t>(3609.63 * fAlpha - 315);
        if (lAxle == 0 && fAlpha > 0.122173f) lLevel = static_cast<int32_t>(401.07 * fAlpha - 49);
        lLevel = std::min(lLevel, 126);
        // The loudest wheel decides both the volume and the surface that picks the loop.
        if (lLevel > lSkid) {
          lSkid = lLevel;
          lSkidSurface = lKind;
        }
      }
      if (g_rTrackWetness > 0 && t) {
        tdrReal rWet = g_rTrackWetness;
        if (bRoad && p_stComp) {
          const tdrReal v = std::abs(p_stComp->rLateralOffset);
          // On a road, water counts half within 0.5 of the centre and grows to its full effect at
          // 1.0. With wetness 0.6 and an offset of 0.75 it counts as 0.3 + 0.5 x 0.3 = 0.45. Off
          // the road it counts in full.
          if (v < C_rOne / 2) rWet = rWet / 2;
          else if (v < C_rOne) rWet = rWet / 2 + fn_rMul(fn_rMul(v - C_rOne / 2, 2 * C_rOne), rWet - rWet / 2);
        }
        mu -= fn_rMul(rWet, t->rWetLoss);
      }
      // Human cars are spared wear in game type 0 and game mode 6. This comes before the grip
      // lookup, which therefore sees this step's wear.
      if (!(bHuman && (g_ucGameType == 0 || g_ucGameMode == 6)) && i < 4) {
        fn_vWearTyreAndPuncture(p_stCar, p_stComp, i, fAlpha);
      }
      // Human cars follow the whole wear curve; other cars keep full grip until wear passes 100.0.
      if (bHuman) mu = fn_rMul(mu, fn_rTyreWearGrip(&w));
      else if (t && w.lTyreWear > 100 * C_rOne) mu = fn_rMul(mu, t->rWornGrip);
      // 52429 is 0.8: a wheel with an active tread trail loses a fifth of its grip on a road.
      if (i < 4 && bCarOk && g_aa_lTreadTrailActive[lCar][i] && bRoad) mu = fn_rMul(mu, 52429);
      float f = 1.0f;
      if (t) {
        // Each axle has two curves, front 0 and 1, rear 2 and 3; the second of a pair takes over
        // once the slip sine reaches the axle's switch value.
        const stCurve &stCurve_ = t->a_stGripCurve[lAxle * 2 + (s >= t->a_rCurveSwitch[lAxle] ? 1 : 0)];
        const double p = 0.98461538 * ((fAlpha - stCurve_.fMin) * stCurve_.fScale);
        f = fn_fCurveAt(&stCurve_, static_cast<float>(p));
      }
      c = fn_rMul(lFz, mu);
      G = std::max(0, fn_lSaturateToLong(static_cast<double>(c) * f));
    }
    bool bRebuild = false;
    if (G < std::abs(y)) {
      // A sliding tyre marks the ground from a slip sine of about 0.175 at the rear and 0.348 at
      // the front.
      w.ucMarking = s >= (lAxle == 1 ? 11501 : 22801) ? 1 : 0;
      if (s > 25000) w.ucFlags |= 2;
      else w.ucFlags &= static_cast<uint8_t>(~2);
      y = y < 0 ? -G : G;
      bRebuild = true;
    } else {
      w.ucMarking = 0;
      w.ucFlags &= static_cast<uint8_t>(~2);
    }
    if (bHuman && i < 4) {
      // Added after the sideways cap, so camber thrust can take the force beyond G.
      y += fn_lCamberThrustAndHeat(&m, i, fAlpha);
      bRebuild = true;
    }
    // The lengthwise limit is 1.25 x peak grip x c and ignores the slip curve and the sideways
    // force: c = 4000 with a peak of 1.2 allows 6000.
    const int32_t S = fn_rMul(fn_rMul(rPeak, c), 81920);
    if (std::abs(x) > S) {
      x = x < 0 ? -S : S;
      bRebuild = true;
    }
    // An unaltered force keeps its original vector. A rebuilt one consists of the x and y parts
    // alone, losing whatever pointed along the ground normal.
    if (bRebuild) {
      a_stForces[i] = fn_stScale(m.stOrientation.a_stRow[0], x);
      fn_vAdd(&a_stForces[i], fn_stScale(a, y));
    }
  }
  fn_vScrapeChassis(p_stCar, a_stForces);
  fn_vUpdateSkidSound(&m, lCar, lSkid, lSkidSurface);
}

// A touching wheel simply rolls with the ground, so torque changes the spin of airborne wheels
// alone. Those are held to the range the engine allows through the current gear.
void fn_vUpdateWheelSpin(stMeca *p_stMeca, const int32_t a_lTorque[4], const int32_t *, const stVector *,
                         const stVector *) {
  stMeca &m = *p_stMeca;
  const tdrReal r = m.a_rGearRatio[m.ucGear < C_lNbGearSlots ? m.ucGear : 0];
  const int64_t llTop = static_cast<int64_t>(m.rMaxEngineSpeed) + 500;
  tdrReal rHigh, rLow;
  if (r == 0) {
    rHigh = 32000 * C_rOne;
    rLow = -32000 * C_rOne;
  } else if (r > 0) {
    // Top engine speed plus a margin of 500, divided by the ratio, bounds the spin; a ratio of 4.0
    // allows a quarter of it. Turning against the gear is held to 10.0, and a negative ratio swaps
    // the two ends.
    rHigh = fn_lDiv(llTop * 65536, r);
    rLow = -10 * C_rOne;
  } else {
    rHigh = 10 * C_rOne;
    rLow = fn_lDiv(llTop * 65536, r);
  }
  for (int32_t i = 0; i < 4; ++i) {
    stWheel &w = m.ax_stWheel[i];
    if (w.ucInContact) {
      tdrReal rSpin = fn_rDiv(fn_rDotProduct(&w.stContactSpeed, &w.stWheelMatrix.a_stRow[0]), w.rRadius);
      // With the car on its roof or exactly on its side, the spin is taken with the opposite sign.
      if (m.stOrientation.a_stRow[2].z <= 0) rSpin = -rSpin;
      w.rSpinSpeed = rSpin;
      w.lSpinSpare = 0;
      continue;
    }
    // Without torque an airborne wheel keeps its spin, unclamped.
    if (a_lTorque[i] == 0) continue;
    const tdrReal rOld = w.rSpinSpeed;
    tdrReal rNew =
        fn_lSaturateTo32(static_cast<int64_t>(rOld) +
                         fn_lDiv(static_cast<int64_t>(a_lTorque[i]) * g_lDeltaTime * 65536, m.rWheelInertia));
    // A torque cannot carry the spin through zero in one step.
    if ((rOld < 0 && a_lTorque[i] > 0 && rNew > 0) || (rOld >= 0 && a_lTorque[i] < 0 && rNew < 0)) rNew = 0;
    rNew = std::clamp(rNew, rLow, rHigh);
    if (r != 0 && rNew != 0) {
      const int64_t llOld = static_cast<int64_t>(fn_rMul(rOld, r)), llNew = static_cast<int64_t>(fn_rMul(rNew, r));
      const int64_t T = m.rThrottle;
      // If the step carries spin x ratio past rThrottle, the spin settles exactly on it. With
      // rThrottle 300.0 and ratio 4.0, going from 70.0 to 80.0 (280 to 320) ends at 75.0.
      if ((llOld < T && llNew > T) || (llOld > T && llNew < T)) rNew = fn_rDiv(m.rThrottle, r);
    }
    w.rSpinSpeed = rNew;
  }
  m.ax_stWheel[C_lBodyRecord].rSpinSpeed = 0;
}
