// Car against car: prism contact when the cars are tilted against each other or at
// different heights, the whole rectangles when they close fast on level ground,
// part contacts when they touch slowly side by side.
#include "race/race_pending.h"
#include "core/shell_util.h"
#include "sim/car.h"
#include "sim/collide.h"
#include "sim/damage.h"
#include "sim/display.h"
#include "sim/integrate.h"
#include "sim/physics_race.h"
#include "sim/prism.h"
#include "sim/trigger.h"

namespace {

constexpr tdrReal C_rTiltLimit = 59400;   // cos of about 25 degrees
constexpr tdrReal C_rFastClosing = 19661; // 0.300003 per step

stVector fn_stSub(const stVector &a, const stVector &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The physics orientation keeps the car's axes in its rows, so row 2 is up; the display matrices
// used below keep them in columns.
stVector fn_stUp(const stCar *p_stCar) { return p_stCar->stMeca_.stOrientation.a_stRow[2]; }

// Keeps only the turn about the up axis: (t . up) up.
stVector fn_stAboutUp(const stVector &t, const stVector &up) {
  stVector stOut;
  fn_vScaleVectorTo(&stOut, &up, fn_rDotProduct(&t, &up));
  return stOut;
}

// Returns mA * mB / (mA + mB), worked in 64 bits because the product of two masses can pass 32:
// masses 1200 and 800 give 480.
tdrReal fn_rReducedMass(tdrReal rMassA, tdrReal rMassB) {
  return fn_lDiv(static_cast<int64_t>(rMassA) * rMassB, static_cast<int64_t>(rMassA) + rMassB);
}

// Goes through fn_lWrapAdd rather than a plain +, since signed overflow is undefined in C++.
void fn_vAddTo(stVector &a, const stVector &b) {
  a.x = fn_lWrapAdd(a.x, b.x);
  a.y = fn_lWrapAdd(a.y, b.y);
  a.z = fn_lWrapAdd(a.z, b.z);
}

} // namespace

// Overwrites a_stPoint[0] with the mean, and lCount stays as it was. With fewer than two points
// there is nothing to average, so point 0 is left alone.
void fn_vAverageContactPoints(stPrismContact *p_stContact) {
  const int32_t n = p_stContact->lCount;
  if (n < 2) return;
  int64_t a_llSum[3] = {0, 0, 0};
  for (int32_t i = 0; i < n && i < C_lNbMaxPrismContacts; ++i) {
    a_llSum[0] += p_stContact->a_stPoint[i].x;
    a_llSum[1] += p_stContact->a_stPoint[i].y;
    a_llSum[2] += p_stContact->a_stPoint[i].z;
  }
  // Mend: the sum of up to 16 world positions may pass 32 bits far from the origin: scale it in 64.
  const int64_t llScale = fn_rDiv(C_rOne, n * C_rOne);
  // With 4 points the scale is 16384, a quarter in 16.16, so coordinates summing to 40.0 give
  // 10.0.
  p_stContact->a_stPoint[0] = {fn_lWrapTo32((a_llSum[0] * llScale) >> 16), fn_lWrapTo32((a_llSum[1] * llScale) >> 16),
                               fn_lWrapTo32((a_llSum[2] * llScale) >> 16)};
}

// The normal must point from A towards B, so a positive d means the cars are closing. Cars that
// are parting get no impulse and a closing speed of 0.
int32_t fn_lImpulseMagnitude(const stVector *p_stVA, tdrReal rMassA, const stVector *p_stVB, tdrReal rMassB,
                             const stVector *p_stNormal, tdrReal *p_rClosing) {
  const tdrReal rMu = fn_rReducedMass(rMassA, rMassB);
  const stVector stRel = fn_stSub(*p_stVA, *p_stVB);
  const tdrReal d = fn_rDotProduct(&stRel, p_stNormal);
  *p_rClosing = d < 0 ? 0 : d;
  if (d < 0) return 0;
  // The mass loses 9 bits and the step time gains 8, so the raw result is d * mu / (step * 2^17).
  // fn_vVelocityImpulse uses the same scaling, and the two must change together.
  return fn_lDiv(static_cast<int64_t>(d) * (rMu >> 9), static_cast<int64_t>(g_lDeltaTime) * 256);
}

// Unlike fn_lImpulseMagnitude this takes the whole velocity, with no projection on a normal and no
// test for parting cars. The factor k carries 16 extra bits, which the 16.16 scaling of the vector
// takes off again.
void fn_vVelocityImpulse(tdrReal rVX, tdrReal rVY, tdrReal rVZ, tdrReal rMassA, tdrReal rMassB, stVector *p_stOut) {
  const tdrReal rMu = fn_rReducedMass(rMassA, rMassB);
  const int32_t k = fn_lDiv(static_cast<int64_t>(rMu >> 9) * 65536, static_cast<int64_t>(g_lDeltaTime) * 256);
  const stVector stV = {rVX, rVY, rVZ};
  fn_vScaleVectorTo(p_stOut, &stV, k);
}

// Adds to the accumulators of the car without touching its velocity. The torque is r x F about the
// car's position, cut down to its part along the up axis, so a contact can yaw the car but not
// pitch or roll it.
void fn_vApplyImpulseVector(stCompetitor *p_stComp, const stVector *p_stF, const stVector *p_stP) {
  stMeca &m = p_stComp->p_stCar->stMeca_;
  fn_vAddTo(m.stImpulse1, *p_stF);
  const stVector r = fn_stSub(*p_stP, m.stPosition);
  stVector t;
  fn_vCrossProduct(&t, &r, p_stF);
  fn_vAddTo(m.stImpulse2, fn_stAboutUp(t, m.stOrientation.a_stRow[2]));
}

// Uses only a_stPoint[0], so several contact points must be averaged first. The impulse follows
// stNormal as it stands, and the caller has to flip it for the other car.
void fn_vApplyContactImpulse(stCompetitor *p_stComp, const stPrismContact *p_stContact, int32_t lMagnitude) {
  stVector F;
  fn_vScaleVectorTo(&F, &p_stContact->stNormal, lMagnitude);
  fn_vApplyImpulseVector(p_stComp, &F, &p_stContact->a_stPoint[0]);
  p_stComp->rLastImpactTime = g_rRaceTime;
}

// Does not stamp rLastImpactTime, unlike fn_vApplyContactImpulse.
void fn_vApplyImpulseAt(stCompetitor *p_stComp, int32_t lMagnitude, const stVector *p_stDir, const stVector *p_stP) {
  stVector F;
  fn_vScaleVectorTo(&F, p_stDir, lMagnitude);
  fn_vApplyImpulseVector(p_stComp, &F, p_stP);
}

void fn_vMoveCarApart(stCompetitor *p_stComp, const stVector *p_stD) {
  stCar *p_stCar = p_stComp->p_stCar;
  stMeca &m = p_stCar->stMeca_;
  // Copied before the move, because it is the start of the segment tested against the trigger
  // lines; a line crossed by the push alone is then still noticed.
  const stVector stBefore = m.ax_stWheel[C_lBodyRecord].stContactPoint;
  fn_vAddTo(m.stPosition, *p_stD);
  fn_vUpdateWheelPositions(&m);
  // Cars flagged C_ulCompRemote are moved all the same, but fire no trigger lines from here.
  if (!(p_stComp->ulFlags & C_ulCompRemote))
    fn_vDispatchTriggerLines(p_stCar, &stBefore, &m.ax_stWheel[C_lBodyRecord].stContactPoint);
}

namespace {

// Returns the closing speed along the normal, so an overlap between cars already parting gives 0
// just as a miss does, though it still pushes them apart.
tdrReal fn_lCollideByPrisms(stCompetitor *p_stA, stCompetitor *p_stB, uint8_t *p_ucKind) {
  stCar *a = p_stA->p_stCar, *b = p_stB->p_stCar;
  const stMatrix stMA = fn_stDisplayMatrixOf(a), stMB = fn_stDisplayMatrixOf(b);
  stPrismContact stC;
  const tdrReal rDepth = fn_lCollidePrismes(a->p_st3DCar->p_stPrisme, &stMA, &a->stDisplayPosition,
                                            b->p_st3DCar->p_stPrisme, &stMB, &b->stDisplayPosition, &stC);
  if (rDepth == 0) return 0;
  // Both masks are taken before the averaging below, which overwrites the first contact point.
  const int32_t lMaskA = fn_lGetContactHitParts(a, &stC), lMaskB = fn_lGetContactHitParts(b, &stC);
  *p_ucKind = (lMaskA & C_lPartWheelMask) && (lMaskB & C_lPartWheelMask) ? 1 : 0;
  fn_vAverageContactPoints(&stC);
  stVector d;
  // Each car moves by half the depth: 0.5 of overlap shifts each by 0.25. The vector is built
  // before the normal is flipped, so B takes it as it is and A takes its negative.
  fn_vScaleVectorTo(&d, &stC.stNormal, rDepth >> 1);
  tdrReal rClosing;
  const int32_t J = fn_lImpulseMagnitude(&a->stMeca_.stVelocity, a->stMeca_.rMass, &b->stMeca_.stVelocity,
                                         b->stMeca_.rMass, &stC.stNormal, &rClosing);
  // The impulse comes before this car's move, so its lever arm is measured from the position it
  // had at contact.
  fn_vApplyContactImpulse(p_stB, &stC, J);
  fn_vDamageHitParts(p_stB, lMaskB, rClosing);
  fn_vMoveCarApart(p_stB, &d);
  stC.stNormal = {-stC.stNormal.x, -stC.stNormal.y, -stC.stNormal.z};
  fn_vApplyContactImpulse(p_stA, &stC, J);
  fn_vDamageHitParts(p_stA, lMaskA, rClosing);
  const stVector stNegD = {-d.x, -d.y, -d.z};
  fn_vMoveCarApart(p_stA, &stNegD);
  fn_vUpdateCarDisplayMatrix(a);
  fn_vUpdateCarDisplayMatrix(b);
  return rClosing;
}

// Works in A's plane and ignores height. The impulse follows the whole relative velocity rather
// than a contact normal, and damage uses the full relative speed.
tdrReal fn_lCollideByRectangles(stCompetitor *p_stA, stCompetitor *p_stB, uint8_t *p_ucKind) {
  stCar *a = p_stA->p_stCar, *b = p_stB->p_stCar;
  const stMatrix stMA = fn_stDisplayMatrixOf(a), stMB = fn_stDisplayMatrixOf(b);
  const stPrisme *pA = a->p_st3DCar->p_stPrisme, *pB = b->p_st3DCar->p_stPrisme;
  stVector stBc, c;
  fn_vTransformPoint(&stBc, &stMB, &pB->stCentre, &b->stDisplayPosition);
  stBc = fn_stSub(stBc, a->stDisplayPosition);
  fn_vRotateVectorTransposed(&c, &stMA, &stBc);
  // The box test puts A's rectangle at the origin, so B's centre is made relative to the centre of
  // A's prism; stLocal adds that centre back.
  c = fn_stSub(c, pA->stCentre);
  // Columns of the display matrices are the axes.
  const stVector stAX = {stMA.a_stRow[0].x, stMA.a_stRow[1].x, stMA.a_stRow[2].x};
  const stVector stAY = {stMA.a_stRow[0].y, stMA.a_stRow[1].y, stMA.a_stRow[2].y};
  const stVector stBX = {stMB.a_stRow[0].x, stMB.a_stRow[1].x, stMB.a_stRow[2].x};
  // Cosine and sine of B's turn, from B's x axis projected on A's x and y axes. Tilt shortens the
  // projection, hence the normalizing; if it vanishes there is no direction left, and no turn is
  // assumed.
  stVector stCS = {fn_rDotProduct(&stAX, &stBX), fn_rDotProduct(&stAY, &stBX), 0};
  if (stCS.x == 0 && stCS.y == 0) stCS.x = C_rOne;
  fn_rNormalizeVector(&stCS);
  tdrReal rSX, rSY, rKX, rKY;
  if (!fn_lCollideBoxes2D(c.x, c.y, pB->rHalfX, pB->rHalfY, stCS.x, stCS.y, pA->rHalfX, pA->rHalfY, &rSX, &rSY, &rKX,
                          &rKY))
    return 0;
  const stVector stLocal = {rKX + pA->stCentre.x, rKY + pA->stCentre.y, pA->stCentre.z};
  stVector stPoint;
  fn_vTransformPoint(&stPoint, &stMA, &stLocal, &a->stDisplayPosition);
  const tdrReal rHalfMetre = 0x8000;
  const int32_t lMaskA = fn_lGetHitParts(a, &stPoint, rHalfMetre, rHalfMetre);
  const int32_t lMaskB = fn_lGetHitParts(b, &stPoint, rHalfMetre, rHalfMetre);
  *p_ucKind = (lMaskA & C_lPartWheelMask) && (lMaskB & C_lPartWheelMask) ? 1 : 0;
  const stVector stSep = {rSX, rSY, 0};
  stVector h;
  fn_vRotateVector(&h, &stMA, &stSep);
  // Half the separation for each car. It points the way A has to go, so A takes h and B takes -h.
  h = {h.x >> 1, h.y >> 1, h.z >> 1};
  const stVector stRel = fn_stSub(a->stMeca_.stVelocity, b->stMeca_.stVelocity);
  stVector P;
  fn_vVelocityImpulse(stRel.x, stRel.y, stRel.z, a->stMeca_.rMass, b->stMeca_.rMass, &P);
  const tdrReal rSpeed = fn_rFastVectorLength(&stRel);
  fn_vDamageHitParts(p_stA, lMaskA, rSpeed);
  fn_vDamageHitParts(p_stB, lMaskB, rSpeed);
  fn_vApplyImpulseVector(p_stB, &P, &stPoint);
  const stVector stNegH = {-h.x, -h.y, -h.z};
  fn_vMoveCarApart(p_stB, &stNegH);
  const stVector stNegP = {-P.x, -P.y, -P.z};
  fn_vApplyImpulseVector(p_stA, &stNegP, &stPoint);
  fn_vMoveCarApart(p_stA, &h);
  return rSpeed;
}

tdrReal fn_lCollideByParts(stCompetitor *p_stA, stCompetitor *p_stB, uint8_t *p_ucKind) {
  stCar *a = p_stA->p_stCar, *b = p_stB->p_stCar;
  stMeca &mA = a->stMeca_, &mB = b->stMeca_;
  stPartContact a_stC[C_lNbMaxPartContacts];
  const int32_t n = fn_lCollideCarParts(a, b, a_stC);
  if (n == 0) return 0;
  stVector S = {0, 0, 0};
  for (int32_t i = 0; i < n; ++i) fn_vAddTo(S, a_stC[i].stSeparation);
  // Separations that cancel exactly, such as (5, 0, 0) and (-5, 0, 0), count as no contact:
  // nothing is moved, pushed or damaged.
  if (S.x == 0 && S.y == 0 && S.z == 0) return 0;
  *p_ucKind = 0;
  stVector L = {0, 0, 0}, stOmegaA = {0, 0, 0}, stOmegaB = {0, 0, 0};
  int64_t llTotal = 0;
  const stVector stRel0 = fn_stSub(mA.stVelocity, mB.stVelocity);
  const stVector stUpA = fn_stUp(a), stUpB = fn_stUp(b);
  for (int32_t i = 0; i < n; ++i) {
    const stPartContact &stC = a_stC[i];
    if ((stC.wBitA & C_lPartWheelMask) && (stC.wBitB & C_lPartWheelMask)) {
      *p_ucKind = 1;
      stWheel &wA = mA.ax_stWheel[fn_ucWheelIndexOfPart(stC.wBitA)];
      stWheel &wB = mB.ax_stWheel[fn_ucWheelIndexOfPart(stC.wBitB)];
      // The wheel push needs cars travelling in broadly the same direction, both wheels on the
      // ground and both tyre tables present.
      if (fn_rDotProduct(&mA.stVelocity, &mB.stVelocity) > 0 && wA.ucInContact && wB.ucInContact && wA.p_stTyreTable &&
          wB.p_stTyreTable) {
        const int64_t llSpin =
            static_cast<int64_t>(fn_rMul(wA.rRadius, wA.rSpinSpeed)) + fn_rMul(wB.rRadius, wB.rSpinSpeed);
        const int64_t llGrip =
            (static_cast<int64_t>(wA.p_stTyreTable->lCompoundSpare) + wB.p_stTyreTable->lCompoundSpare) >> 1;
        const tdrReal f = fn_lDiv(llSpin * llGrip >> 16, static_cast<int64_t>(g_lDeltaTime) * 256) >> 8;
        const stVector D = fn_stSub(wB.stContactPoint, wA.stContactPoint);
        stVector V = mA.stVelocity;
        fn_vAddTo(V, mB.stVelocity);
        // D runs from A's wheel to B's, so a positive product along the joint travel puts A's
        // wheel behind. The wheel behind takes the push, along its own car's up axis.
        const bool bA = fn_rDotProduct(&D, &V) > 0;
        stWheel &w = bA ? wA : wB;
        stVector stPush;
        fn_vScaleVectorTo(&stPush, bA ? &stUpA : &stUpB, f);
        fn_vAddTo(w.stCorrection, stPush);
        w.rPenetration += 1;
        (bA ? p_stA : p_stB)->rLastImpactTime = g_rRaceTime;
      }
    }
    const stVector rA = fn_stSub(stC.stPoint, mA.stPosition), rB = fn_stSub(stC.stPoint, mB.stPosition);
    stVector t;
    stVector v = stRel0;
    fn_vCrossProduct(&t, &mA.stAngularVelocity, &rA);
    fn_vAddTo(v, t);
    fn_vCrossProduct(&t, &mB.stAngularVelocity, &rB);
    v = fn_stSub(v, t);
    // A zero separation has no direction to normalize. The test sits after the wheel push, which
    // does not need one.
    if (stC.stSeparation.x == 0 && stC.stSeparation.y == 0 && stC.stSeparation.z == 0) continue;
    stVector nn = stC.stSeparation;
    fn_rNormalizeVectorPrecise(&nn);
    const tdrReal rVn = fn_rDotProduct(&v, &nn);
    // nn points the way A is pushed, so a negative speed along it means the parts are closing
    // here. Parting contacts add no impulse and no damage.
    if (rVn >= 0) continue;
    const tdrReal j = -rVn;
    llTotal += j;
    stVector J;
    // Weighted by j squared because k later divides by the sum of all j. Two equal contacts at 2.0
    // give (4 + 4) / 4 = 2.0, the same push as one contact, so extra contacts do not multiply it.
    fn_vScaleVectorTo(&J, &nn, fn_rMul(j, j));
    fn_vAddTo(L, J);
    fn_vCrossProduct(&t, &rA, &J);
    fn_vAddTo(stOmegaA, t);
    const stVector stNegJ = {-J.x, -J.y, -J.z};
    fn_vCrossProduct(&t, &rB, &stNegJ);
    fn_vAddTo(stOmegaB, t);
    fn_vDamagePart(stC.wBitA, j, p_stA);
    fn_vDamagePart(stC.wBitB, j, p_stB);
  }
  const tdrReal rTotal = fn_lSaturateTo32(llTotal);
  tdrReal rResult = 0;
  // Without a closing contact the total is 0 and cannot be a divisor; the cars are still moved
  // apart below.
  if (rTotal > 0) {
    const int64_t llDen = (static_cast<int64_t>(rTotal) * g_lDeltaTime * 256) >> 16;
    // The sum shifted by 10 is the mean mass shifted by 9, so two cars of mass M count as M here,
    // where fn_rReducedMass would give M / 2.
    const int32_t k = fn_lDiv(static_cast<int64_t>((static_cast<int64_t>(mA.rMass) + mB.rMass) >> 10) * 65536, llDen);
    fn_vScaleVector(&L, k);
    fn_vScaleVector(&stOmegaA, k);
    fn_vScaleVector(&stOmegaB, k);
    stOmegaA = fn_stAboutUp(stOmegaA, stUpA);
    stOmegaB = fn_stAboutUp(stOmegaB, stUpB);
    fn_vAddTo(mA.stImpulse1, L);
    fn_vAddTo(mA.stImpulse2, stOmegaA);
    // L is the push on A, so B gets its opposite. stOmegaB was already built from the negated
    // impulses and is therefore added.
    mB.stImpulse1 = fn_stSub(mB.stImpulse1, L);
    fn_vAddTo(mB.stImpulse2, stOmegaB);
    rResult = rTotal;
  }
  const stVector h = {S.x >> 1, S.y >> 1, S.z >> 1};
  const stVector stNegH = {-h.x, -h.y, -h.z};
  fn_vMoveCarApart(p_stA, &h);
  fn_vMoveCarApart(p_stB, &stNegH);
  fn_vUpdateCarDisplayMatrix(a);
  fn_vUpdateCarDisplayMatrix(b);
  return rResult;
}

} // namespace

// Returns 0 unless both cars have a model with a prism. *p_ucKind is written only once a contact
// is found, and becomes 1 when wheels of both cars are hit.
tdrReal fn_lCollideCars(stCompetitor *p_stA, stCompetitor *p_stB, uint8_t *p_ucKind) {
  stCar *a = p_stA->p_stCar, *b = p_stB->p_stCar;
  if (!a->p_st3DCar || !b->p_st3DCar || !a->p_st3DCar->p_stPrisme || !b->p_st3DCar->p_stPrisme) return 0;
  const stVector stUpA = fn_stUp(a), stUpB = fn_stUp(b);
  const int64_t llDz = static_cast<int64_t>(a->stDisplayPosition.z) - b->stDisplayPosition.z;
  // The other two tests are flat, so they are used only if the cars are near level with each other
  // and at most 1.0 apart in height.
  if (fn_rDotProduct(&stUpA, &stUpB) < C_rTiltLimit || llDz > C_rOne || llDz < -C_rOne)
    return fn_lCollideByPrisms(p_stA, p_stB, p_ucKind);
  // Relative speed times step time is the distance covered in a step: with a step of 0.02, a speed
  // of 20 gives 0.4 and takes the rectangles, while 10 gives 0.2 and takes the parts.
  const stVector stRel = fn_stSub(a->stMeca_.stVelocity, b->stMeca_.stVelocity);
  if (fn_rMul(fn_rFastVectorLength(&stRel), g_lDeltaTime) > C_rFastClosing)
    return fn_lCollideByRectangles(p_stA, p_stB, p_ucKind);
  return fn_lCollideByParts(p_stA, p_stB, p_ucKind);
}
