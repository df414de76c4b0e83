// Body integration: reduced model in Euler angles and the free rigid body.
#include "sim/integrate.h"

#include <cmath>
#include <cstdlib>

#include "core/shell_util.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/contact.h"
#include "sim/damage.h"
#include "render/wheel_effects.h"
#include "sim/physics_util.h"

namespace {

// Half and quarter turns in 16.16 radians: 205887 / 65536 = 3.1416 and 102943 / 65536 = 1.5708.
// C_rHalfWrap is exactly half of C_rAngleWrap (411774), so two half-turn shifts the same way make
// one whole wrap.
constexpr tdrReal C_rHalfWrap = 205887;
constexpr tdrReal C_rQuarterWrap = 102943;

// Turns a 16.16 value into floating point: 98304 gives 1.5.
inline double D(tdrReal r) { return r / 65536.0; }

stVector fn_stFaceUpRow(const stWheel &w) { return w.stWheelMatrix.a_stRow[2]; }

// Rotates the pair (a, b) of unit vectors by the angle: a' = c a + s b, b' = -s a + c b.
void fn_vTurnPair(stVector *p_stA, stVector *p_stB, tdrReal rAngle) {
  tdrReal s, c;
  fn_vSinCos(rAngle, &s, &c);
  // Both inputs are copied first: the second result still needs the old first vector after *p_stA
  // has been overwritten.
  const stVector a = *p_stA, b = *p_stB;
  *p_stA = fn_stAdd(fn_stScale(a, c), fn_stScale(b, s));
  *p_stB = fn_stSub(fn_stScale(b, c), fn_stScale(a, s));
}

// Adds the ground-impact corrections of the penetrating records to the force and
// torque; the arm is point - position, less the wheel radius along its up row when
// bReducedArm, then with its row-2 part replaced by the body height.
void fn_vAddCorrections(stMeca &m, stVector *p_stF, stVector *p_stT, bool bReducedArm) {
  bool bAny = false;
  // Sum of the torque about the body's up axis from side impacts only, kept in 64 bits and
  // saturated once at the end.
  int64_t llY = 0;
  const stVector &up = m.stOrientation.a_stRow[2];
  for (int32_t i = 0; i < C_lNbContactRecords; ++i) {
    stWheel &w = m.ax_stWheel[i];
    // A record counts only with both a penetration and a non-zero correction; if none qualifies,
    // force and torque stay untouched.
    if (w.rPenetration == 0 || fn_bIsZero(w.stCorrection)) continue;
    bAny = true;
    *p_stF = fn_stAdd(*p_stF, w.stCorrection);
    stVector a = fn_stSub(w.stContactPoint, m.stPosition);
    if (bReducedArm) {
      a = fn_stSub(a, fn_stScale(fn_stFaceUpRow(w), w.rRadius));
      a = fn_stSub(a, fn_stScale(up, fn_rDot(a, up)));
      a = fn_stAdd(a, fn_stScale(up, m.rBodyHeight));
    }
    stVector t = fn_stCross(a, w.stCorrection);
    // For a unit push direction, z below 50000 (0.763) means more than about 40 degrees from the
    // vertical, which is treated as a side impact. Its torque is halved first, and the yaw share
    // is taken from the halved value.
    if (w.stPushDirection.z < 50000) {
      t = {t.x / 2, t.y / 2, t.z / 2};
      llY += fn_rDot(t, up);
    }
    *p_stT = fn_stAdd(*p_stT, t);
  }
  if (!bAny) return;
  // 93.75 % of the yaw that the side impacts give is removed.
  *p_stT = fn_stSub(*p_stT, fn_stScale(up, fn_rSat((llY * 61440) >> 16)));
}

int32_t fn_lTrunc(double d) { return fn_lSaturateToLong(d); }

} // namespace

// Angles already inside the range return unchanged, and both +half and -half count as inside, so
// the two forms of a half turn can occur. With rTwoPi = 411774, 300000 becomes -111774 and 500000
// becomes 88226. rTwoPi must not be zero, as it is the divisor for angles outside the range.
tdrReal fn_rWrapAngle(tdrReal rAngle, tdrReal rTwoPi) {
  // An odd rTwoPi rounds the half up: 411775 gives 205888.
  const tdrReal rHalf = rTwoPi / 2 + (rTwoPi & 1);
  int64_t ll = rAngle;
  if (ll > rHalf || ll < -rHalf) {
    // The remainder keeps the sign of the angle, so it can still lie up to one turn away on either
    // side; one further step brings it into range. The 64-bit type keeps these sums from
    // overflowing.
    ll %= rTwoPi;
    if (ll > rHalf) ll -= rTwoPi;
    if (ll < -rHalf) ll += rTwoPi;
  }
  return static_cast<tdrReal>(ll);
}

namespace {

// Whether -2^lBits <= l <= 2^lBits.
constexpr bool fn_bWithin(int32_t l, int32_t lBits) {
  // One unsigned comparison tests both ends: adding 2^lBits moves the valid range to
  // 0..2^(lBits+1), and anything lower wraps to a huge number. With lBits = 17, -131072 becomes 0
  // and passes, while -131073 becomes 4294967295 and fails.
  return static_cast<uint32_t>(l) + (uint32_t{1} << lBits) <= (uint32_t{2} << lBits);
}
bool fn_bWithin(const stVector &v, int32_t lBits) {
  return fn_bWithin(v.x, lBits) && fn_bWithin(v.y, lBits) && fn_bWithin(v.z, lBits);
}

} // namespace

// Each record's point is the body position plus its local offset turned into the world. Its speed
// is the body velocity plus spin x arm. It reads the orientation, spin and suspension speeds as
// they stand, so it must run after those have been advanced. The quick path and the general path
// below must be kept in step.
void fn_vUpdateWheelPositions(stMeca *p_stMeca) {
  stMeca &m = *p_stMeca;
  const stMatrix &o = m.stOrientation;
  // With rows of at most 2 (2^17), offsets of at most 16 m (2^20) and a spin of at most
  // 64 rad/s (2^22), no sum or product of the arm and of the spin's cross product reaches 31
  // bits: each term of the arm is at most 2^21 in size, the arm at most 3 x 2^21, each
  // product of the cross product at most 2^22 x 3 x 2^21 < 2^45 and their difference shifted
  // below 2^30. Their saturations then change nothing and are left out; the sums with the
  // position, the velocity and the suspension's speed keep theirs.
  const bool bSmall = fn_bWithin(o.a_stRow[0], 17) && fn_bWithin(o.a_stRow[1], 17) && fn_bWithin(o.a_stRow[2], 17) &&
                      fn_bWithin(m.stAngularVelocity, 22);
  for (int32_t i = 0; i < C_lNbContactRecords; ++i) {
    stWheel &w = m.ax_stWheel[i];
    const stVector &l = w.stLocalOffset;
    if (bSmall && fn_bWithin(l, 20)) {
      const auto fn_lTerm = [](tdrReal a, tdrReal b) { return static_cast<int32_t>((int64_t{a} * b) >> 16); };
      const stVector &r0 = o.a_stRow[0], &r1 = o.a_stRow[1], &r2 = o.a_stRow[2];
      // The orientation rows are the body axes in world space, so the arm is row 0 times local x
      // plus row 1 times local y plus row 2 times local z. Each product is shifted separately, as
      // the bounds above assume.
      const stVector stArm = {fn_lTerm(r0.x, l.x) + fn_lTerm(r1.x, l.y) + fn_lTerm(r2.x, l.z),
                              fn_lTerm(r0.y, l.x) + fn_lTerm(r1.y, l.y) + fn_lTerm(r2.y, l.z),
                              fn_lTerm(r0.z, l.x) + fn_lTerm(r1.z, l.y) + fn_lTerm(r2.z, l.z)};
      const stVector &a = m.stAngularVelocity;
      const stVector stTurn = {static_cast<int32_t>((int64_t{a.y} * stArm.z - int64_t{a.z} * stArm.y) >> 16),
                               static_cast<int32_t>((int64_t{a.z} * stArm.x - int64_t{a.x} * stArm.z) >> 16),
                               static_cast<int32_t>((int64_t{a.x} * stArm.y - int64_t{a.y} * stArm.x) >> 16)};
      w.stContactPoint = fn_stAdd(m.stPosition, stArm);
      w.stContactSpeed = fn_stAdd(stTurn, m.stVelocity);
      // Only the first four records are wheels with a suspension; the fifth moves rigidly with the
      // body. Its suspension speed acts along the body's up axis.
      if (i < 4) w.stContactSpeed = fn_stAdd(w.stContactSpeed, fn_stScale(o.a_stRow[2], w.rSuspensionSpeed));
      continue;
    }
    // General path for offsets, rows or spins beyond the bounds, through the shared vector
    // helpers.
    const stVector stArm = fn_stLocalToWorld(o, w.stLocalOffset);
    w.stContactPoint = fn_stAdd(m.stPosition, stArm);
    w.stContactSpeed = fn_stAdd(fn_stCross(m.stAngularVelocity, stArm), m.stVelocity);
    if (i < 4) w.stContactSpeed = fn_stAdd(w.stContactSpeed, fn_stScale(o.a_stRow[2], w.rSuspensionSpeed));
  }
}

// Rebuilds stFreeOrientation from the yaw alone and hands out copies of its rows: heading, lateral
// and vertical. Roll and pitch are left out, so the frame stays level; yaw 0 gives heading +x and
// lateral +y. Any earlier content of stFreeOrientation is lost.
int32_t fn_lBuildHeadingFrame(stMeca *p_stMeca, stVector a_stAxes[3]) {
  stMeca &m = *p_stMeca;
  tdrReal s, c;
  fn_vSinCos(m.ax_rFreeMotion[C_lFreeYaw], &s, &c);
  m.stFreeOrientation.a_stRow[0] = {c, s, 0};
  m.stFreeOrientation.a_stRow[1] = {-s, c, 0};
  m.stFreeOrientation.a_stRow[2] = {0, 0, C_rOne};
  for (int32_t k = 0; k < 3; ++k) a_stAxes[k] = m.stFreeOrientation.a_stRow[k];
  return 1;
}

// Orthonormalises the heading frame only when a row's length is off by more than 100 (0.0015).
// Only lengths are tested, not the angles between rows. The position merely fills the transform
// and is not written back.
void fn_vFixFreeOrientation(stMeca *p_stMeca) {
  stMatrix &o = p_stMeca->stFreeOrientation;
  bool bOff = false;
  for (const stVector &r : o.a_stRow) bOff = bOff || std::abs(fn_rVectorLength(&r) - C_rOne) > 100;
  if (!bOff) return;
  stTransform stT{p_stMeca->stPosition, o};
  fn_vOrthonormalizeMatrix(&stT);
  o = stT.stOrientation;
}

// Derives the reduced model's angles, rates, speed and course from the body's matrix and
// velocities, so that model can take over after free rigid-body steps. The body itself is not
// changed, nor is the accumulated heave.
void fn_vReadAnglesFromBody(stMeca *p_stMeca) {
  stMeca &m = *p_stMeca;
  const stMatrix &o = m.stOrientation;
  const double r0x = D(o.a_stRow[0].x), r0y = D(o.a_stRow[0].y), r0z = D(o.a_stRow[0].z);
  const double r1x = D(o.a_stRow[1].x), r1y = D(o.a_stRow[1].y), r1z = D(o.a_stRow[1].z);
  // Row 1 must not be vertical, or this divides by zero. fn_vIntegrateCarBody guarantees it by
  // calling only with the up axis z above 42000 (0.641), which leaves row 1 a horizontal length of
  // at least about 0.64.
  const double s = 1.0 / std::sqrt(r1x * r1x + r1y * r1y);
  // Row 1 points along (-sin yaw, cos yaw) horizontally, so its y gives the cosine and the sign of
  // its x gives the side. The clamp keeps a rounding excess over 1 from making acos return NaN.
  double dYaw = std::acos(std::fmax(-1.0, std::fmin(1.0, r1y * s)));
  if (o.a_stRow[1].x >= 1) dYaw = -dYaw;
  const double dPitch = -std::asin(std::fmax(-1.0, std::fmin(1.0, r0z * s)));
  const double dRoll = std::asin(std::fmax(-1.0, std::fmin(1.0, r1z * std::cos(dPitch))));
  m.ax_rFreeMotion[C_lFreeYaw] = fn_lTrunc(std::nearbyint(dYaw * 65536.0));
  m.ax_rFreeMotion[C_lFreePitch] = fn_lTrunc(std::nearbyint(dPitch * 65536.0));
  m.ax_rFreeMotion[C_lFreeRoll] = fn_lTrunc(std::nearbyint(dRoll * 65536.0));
  const stVector &w = m.stAngularVelocity;
  const tdrReal rPitchRate = fn_rDot(w, o.a_stRow[1]);
  stVector g = {o.a_stRow[0].x, o.a_stRow[0].y, 0};
  // The spin is split in steps: the part along the lateral axis is the pitch rate, then the part
  // of the remainder along the level heading is the roll rate, and the z of what is left is the
  // yaw rate.
  const stVector wp = fn_stSub(w, fn_stScale(o.a_stRow[1], rPitchRate));
  tdrReal rRollRate = 0;
  // If the heading has no usable horizontal part, the roll rate stays 0 and the content of g no
  // longer matters.
  if (fn_bNormalizeSafe(&g)) rRollRate = fn_rDot(wp, g);
  m.ax_rFreeMotion[C_lFreePitchRate] = rPitchRate;
  m.ax_rFreeMotion[C_lFreeRollRate] = rRollRate;
  m.ax_rFreeMotion[C_lFreeYawRate] = fn_stSub(wp, fn_stScale(g, rRollRate)).z;
  const stVector &v = m.stVelocity;
  m.ax_rFreeMotion[C_lFreeHeaveRate] = v.z;
  const double vx = D(v.x), vy = D(v.y);
  const double dSpeed = std::sqrt(vx * vx + vy * vy);
  m.ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(dSpeed);
  // The course is the angle from the heading to the horizontal velocity, negative when the car
  // moves towards the negative lateral side. It stays 0 at rest. It may exceed 90 degrees here,
  // since the speed is never negative; the reduced step folds it back.
  double dCourse = 0.0;
  // Mend: measured from the horizontal heading: the raw forward row of a pitched car is
  // shorter than 1 and would read as a sideways course.
  const double dHead = std::sqrt(r0x * r0x + r0y * r0y);
  if (dSpeed > 0.0 && dHead > 0.0) {
    dCourse = std::acos(std::fmax(-1.0, std::fmin(1.0, (vx * r0x + vy * r0y) / (dSpeed * dHead))));
    if (vx * r1x + vy * r1y < 0) dCourse = -dCourse;
  }
  m.ax_rFreeMotion[C_lFreeCourse] = fn_lTrunc(std::nearbyint(dCourse * 65536.0));
}

namespace {

// The free motion's step without the contact records.
void fn_vAdvanceFreeMotion(stMeca *p_stMeca, const stVector *p_stUp) {
  stMeca &m = *p_stMeca;
  tdrReal *r = m.ax_rFreeMotion;
  const int32_t dt = g_lDeltaTime;
  // The limits are in 16.16 rad/s: 411774 is one turn per second for roll, 823549 two turns per
  // second for pitch and yaw. They are applied before the angles advance, so no step can use a
  // larger rate.
  auto fn_rClamp = [](tdrReal x, tdrReal lim) { return x > lim ? lim : (x < -lim ? -lim : x); };
  r[C_lFreeRollRate] = fn_rClamp(r[C_lFreeRollRate], 411774);
  r[C_lFreePitchRate] = fn_rClamp(r[C_lFreePitchRate], 823549);
  r[C_lFreeYawRate] = fn_rClamp(r[C_lFreeYawRate], 823549);
  r[C_lFreeHeave] = fn_rSat(int64_t{r[C_lFreeHeave]} + fn_rMul(r[C_lFreeHeaveRate], dt));
  r[C_lFreeYaw] = fn_rWrapAngle(fn_rSat(int64_t{r[C_lFreeYaw]} + fn_rMul(r[C_lFreeYawRate], dt)), C_rAngleWrap);
  r[C_lFreeRoll] = fn_rWrapAngle(fn_rSat(int64_t{r[C_lFreeRoll]} + fn_rMul(r[C_lFreeRollRate], dt)), C_rAngleWrap);
  r[C_lFreePitch] = fn_rWrapAngle(fn_rSat(int64_t{r[C_lFreePitch]} + fn_rMul(r[C_lFreePitchRate], dt)), C_rAngleWrap);
  // After the shift each angle is still within the wrap range, so no second wrap is needed. A roll
  // of 110000 becomes -95886, then 95886 once negated. The roll rate changes sign because the
  // heading it turns about now points the other way.
  if (std::abs(r[C_lFreeRoll]) > C_rQuarterWrap) {
    // Past its side: the same attitude described the other way round.
    for (int32_t k : {C_lFreePitch, C_lFreeRoll, C_lFreeYaw})
      r[k] = r[k] > 0 ? r[k] - (C_rHalfWrap - 1) : r[k] + (C_rHalfWrap - 1);
    r[C_lFreeRollRate] = -r[C_lFreeRollRate];
    r[C_lFreeRoll] = -r[C_lFreeRoll];
  }
  stVector a_stH[3];
  // The heading frame's rows are of unit length to within 3 for every yaw (the sine table's
  // pairs), inside the 100 that fn_vFixFreeOrientation lets pass: it would leave them as they are.
  fn_lBuildHeadingFrame(p_stMeca, a_stH);
  // The spin is rebuilt from the rates: yaw about the vertical, roll about the level heading,
  // pitch about the rolled lateral axis. Each term must be added while its axis vector is in the
  // matching stage of the turns.
  m.stAngularVelocity = {0, 0, r[C_lFreeYawRate]};
  // The course is measured from the heading.
  const tdrReal rDir = fn_rSat(int64_t{r[C_lFreeYaw]} + r[C_lFreeCourse]);
  stVector stCourse = {0, 0, 0};
  // Sine goes to y and cosine to x, giving the level unit vector of travel; a negative speed then
  // moves the car against it.
  fn_vSinCos(rDir, &stCourse.y, &stCourse.x);
  m.stVelocity = fn_stScale(stCourse, r[C_lFreeSpeed]);
  stVector f = m.stFreeOrientation.a_stRow[0], l = m.stFreeOrientation.a_stRow[1], u = m.stFreeOrientation.a_stRow[2];
  fn_vTurnPair(&l, &u, r[C_lFreeRoll]);
  // Must come before the pitch turn, which tilts f away from the level heading.
  m.stAngularVelocity = fn_stAdd(m.stAngularVelocity, fn_stScale(f, r[C_lFreeRollRate]));
  // Pitch about the rolled lateral axis: a positive pitch lowers the nose.
  fn_vTurnPair(&u, &f, r[C_lFreePitch]);
  m.stAngularVelocity = fn_stAdd(m.stAngularVelocity, fn_stScale(l, r[C_lFreePitchRate]));
  m.stOrientation.a_stRow[0] = f;
  m.stOrientation.a_stRow[1] = l;
  m.stOrientation.a_stRow[2] = u;
  // Heave acts along the given axis, or along world z when p_stUp is null.
  const stVector stUp = p_stUp ? *p_stUp : stVector{0, 0, C_rOne};
  m.stVelocity = fn_stAdd(m.stVelocity, fn_stScale(stUp, r[C_lFreeHeaveRate]));
  m.stPosition = fn_stAdd(m.stPosition, fn_stScale(m.stVelocity, dt));
}

} // namespace

void fn_vIntegrateCarFreeMotion(stMeca *p_stMeca, const stVector *p_stForward, const stVector *p_stLateral,
                                const stVector *p_stUp) {
  (void)p_stForward;
  (void)p_stLateral;
  fn_vAdvanceFreeMotion(p_stMeca, p_stUp);
  fn_vUpdateWheelPositions(p_stMeca);
}

// Picks one of two models afresh each step. Both advance the same position, velocity, spin and
// orientation, but the reduced one rebuilds them from ax_rFreeMotion, so the free branch must
// refresh those values before the reduced one can resume.
void fn_vIntegrateCarBody(stCompetitor *p_stComp, const stVector *p_stForce, const stVector *p_stTorque,
                          const stVector a_stRecordForce[5], uint32_t ulControl, int32_t lHuman,
                          stVector *p_stVelocityChange) {
  (void)ulControl;
  stCar *p_stCar = p_stComp->p_stCar;
  stMeca &m = p_stCar->stMeca_;
  const int32_t dt = g_lDeltaTime;
  // Copied before either branch overwrites the velocity, for the change reported at the end.
  const stVector stOldVelocity = m.stVelocity;
  const stMatrix &o = m.stOrientation;
  bool bPenetration = false;
  int32_t lWheelsDown = 0, lCounterSum = 0;
  for (int32_t i = 0; i < C_lNbContactRecords; ++i) bPenetration = bPenetration || m.ax_stWheel[i].rPenetration != 0;
  for (int32_t i = 0; i < 4; ++i) {
    lWheelsDown += m.ax_stWheel[i].ucInContact ? 1 : 0;
    lCounterSum += m.ax_stWheel[i].lContactCounter;
  }
  // The reduced model needs a tilt under about 50 degrees (42000 / 65536 = 0.641), no penetration
  // and no stImpulse1. It also gives way when at most two wheels touch and the four counters sum
  // below -23: four at -6 give -24 and select the free body, while a sum of -23 does not.
  const bool bReduced = o.a_stRow[2].z > C_rUprightForReduced && !bPenetration && fn_bIsZero(m.stImpulse1) &&
                        !(lWheelsDown <= 2 && lCounterSum < -23);
  const int32_t lCar = p_stCar->lCarIndex;
  if (bReduced) {
    stVector a_stH[3];
    fn_lBuildHeadingFrame(&m, a_stH);
    stVector F = fn_stAdd(*p_stForce, m.stImpulse1);
    stVector T = fn_stAdd(*p_stTorque, m.stImpulse2);
    for (int32_t i = 0; i < C_lNbContactRecords; ++i) {
      stWheel &w = m.ax_stWheel[i];
      if (!w.ucInContact) {
        if (i < 4) fn_vStopWheelParticles(lCar, i);
        continue;
      }
      F = fn_stAdd(F, a_stRecordForce[i]);
      // A record without a surface counts as kind 0: no drag, particles or marking.
      const int32_t lKind = w.p_stSurface ? w.p_stSurface->lKind : 0;
      if (lKind == 2 || lKind == 3) {
        // Off-road drag: a share of the car's momentum per step.
        const int32_t lShift = lKind == 2 ? 17 : 15;
        // The step length cancels out when the force is integrated, so each touching record takes
        // a fixed share of the speed per step: 1/512 for kind 2 and 1/128 for kind 3. For a mass
        // of 1000, dt = 655 and speed 20, k is 195 and the force 3900, which removes about 0.039.
        const int32_t k = fn_lDiv(int64_t{m.rMass >> lShift} * 65536, int64_t{dt} * 256);
        F = fn_stSub(F, fn_stScale(m.stVelocity, k));
      }
      stVector a = fn_stSub(w.stContactPoint, m.stPosition);
      a = fn_stSub(a, fn_stScale(fn_stFaceUpRow(w), w.rRadius));
      a = fn_stAdd(a, fn_stScale(o.a_stRow[2], m.rBodyHeight));
      T = fn_stAdd(T, fn_stCross(a, a_stRecordForce[i]));
      if (i < 4) {
        const stPartDamage *p_stPart = fn_p_stWheelPart(lCar, i);
        // A wheel without a damage part counts as level 0. Every other case stops the particles,
        // so they do not outlive a change of surface.
        if (lKind == 3 && lCar >= 0 && lCar < C_lNbMaxCompetitors && (p_stPart ? p_stPart->lLevel : 0) <= 2)
          fn_lSpawnWheelParticles(lCar, i, &p_stCar->ax_stWheelDisplay[i].stOffset);
        else fn_vStopWheelParticles(lCar, i);
        fn_vSetWheelMarking(lCar, i, lKind == 2 || lKind == 3 ? 1 : 0);
      }
    }
    fn_vApplyGroundImpacts(p_stComp, lHuman);
    fn_vAddCorrections(m, &F, &T, true);

    // Reduced dynamics in the heading frame.
    const stVector &f = a_stH[0], &l = a_stH[1], &z = a_stH[2];
    const double Ff = fn_rDot(F, f), Fl = fn_rDot(F, l), Fz = fn_rDot(F, z);
    const double Tf = fn_rDot(T, f), Tl = fn_rDot(T, l), Tz = fn_rDot(T, z);
    double dWheels = 0.0;
    for (int32_t i = 0; i < 4; ++i) dWheels += D(m.ax_stWheel[i].rMass);
    tdrReal *r = m.ax_rFreeMotion;
    // ms is the mass without the four wheels, and a is its moment about the body height; a couples
    // roll and pitch with the translation below.
    const double M = D(m.rMass), ms = M - dWheels, hb = D(m.rBodyHeight), a = ms * hb;
    const double H = m.rInertiaXZ;
    const double Ix = D(m.rInertiaX), Iy = D(m.rInertiaY), Iz = D(m.rInertiaZ);
    double V = D(r[C_lFreeSpeed]);
    const double yr = D(r[C_lFreeYawRate]);
    double cR = std::cos(D(r[C_lFreeRoll])), sR = std::sin(D(r[C_lFreeRoll]));
    const double cP = std::cos(D(r[C_lFreePitch]));
    double cX = std::cos(D(r[C_lFreeCourse])), sX = std::sin(D(r[C_lFreeCourse]));
    // The equations divide by speed and by the cosine of the course. Near standstill V is replaced
    // by 1 or -1, and the course is reset because it has no meaning there. The stored speed is
    // left alone.
    if (std::fabs(V) < 1.0) {
      V = V < 0 ? -1.0 : 1.0;
      cX = 1.0;
      sX = 0.0;
      r[C_lFreeCourse] = 0;
    } else if (cX < 0.1) {
      cX = 0.1;
    }
    // Keeps the roll cosine at least 0.1 in size, with its sign, as the yaw acceleration is
    // divided by it.
    if (std::fabs(cR) < 0.1) cR = cR < 0 ? -0.1 : 0.1;
    const double Flp = Fl - M * V * cX * yr;
    const double Tfp = a * V * cX * cR * yr + Tf;
    // The coupled equations are solved by substitution, so the order is fixed: roll acceleration
    // first, then course rate and yaw acceleration from it, then pitch, then speed. The
    // denominator is the roll inertia reduced by the coupling to lateral motion and yaw.
    const double Ar =
        ((a * cR / M) * Flp + Tfp + (H / Iz) * Tz) / (Ix + ms * hb * hb - (a * cR) * (a * cR) / M - H * H / Iz);
    const double Cx = (a * cR * Ar + Flp) / (M * V * cX);
    const double Ay = (H * Ar + Tz) / (Iz * cR);
    const double Ap = (a * V * sX * Cx + a * V * sX * yr + Tl) / (Iy + ms * hb * hb) - sR * Ay;
    const double Av = V * sX * Cx + (sX * M * V * yr + Ff - (cP * Ap + sR * Ay) * a) / M;
    const double Ah = sR * Ar * hb + Fz / ms;
    const double d = dt;
    // Accelerations are in real units and d is the raw 16.16 step, so the product is already a
    // 16.16 increment: 2.0 with dt = 655 adds 1310, about 0.02.
    auto fn_vAdd = [&](int32_t k, double x) { r[k] = fn_rSat(int64_t{r[k]} + fn_lTrunc(x * d)); };
    fn_vAdd(C_lFreeRollRate, Ar);
    fn_vAdd(C_lFreeSpeed, Av);
    fn_vAdd(C_lFreeHeaveRate, Ah);
    fn_vAdd(C_lFreePitchRate, Ap);
    fn_vAdd(C_lFreeYawRate, Ay);
    fn_vAdd(C_lFreeCourse, Cx);
    r[C_lFreeCourse] = fn_rWrapAngle(r[C_lFreeCourse], C_rAngleWrap);
    // A course of 120000 becomes -85887 and the speed is negated. Direction and speed both
    // reverse, so the velocity stays the same.
    if (std::abs(r[C_lFreeCourse]) > C_rQuarterWrap) {
      // Rolling backwards: the course stays within +-90 degrees and the speed changes sign.
      r[C_lFreeCourse] += r[C_lFreeCourse] > 0 ? -C_rHalfWrap : C_rHalfWrap;
      r[C_lFreeSpeed] = -r[C_lFreeSpeed];
    }
    fn_vAdvanceFreeMotion(&m, &z);
  } else {
    stVector F = fn_stAdd(*p_stForce, m.stImpulse1);
    stVector T = {m.stImpulse2.x / 2, m.stImpulse2.y / 2, m.stImpulse2.z / 2};
    for (int32_t i = 0; i < C_lNbContactRecords; ++i) {
      stWheel &w = m.ax_stWheel[i];
      if (!w.ucInContact) continue;
      F = fn_stAdd(F, a_stRecordForce[i]);
      const stVector a = fn_stSub(fn_stSub(w.stContactPoint, m.stPosition), fn_stScale(fn_stFaceUpRow(w), w.rRadius));
      T = fn_stAdd(T, fn_stCross(a, a_stRecordForce[i]));
    }
    fn_vApplyGroundImpacts(p_stComp, lHuman);
    fn_vAddCorrections(m, &F, &T, false);
    tdrReal rSprung = m.rMass;
    for (int32_t i = 0; i < 4; ++i) rSprung -= m.ax_stWheel[i].rMass;
    // Mend: dt / sprung mass as a 16.16 quotient truncated (1.9 to 1): the product is divided once.
    const int64_t llSprung = rSprung > 0 ? rSprung : C_rOne;
    auto fn_rStep = [&](int32_t lV, int32_t lF) {
      // Forces are plain numbers and masses 16.16, hence the factor 65536: force 9000, dt 655 and
      // mass 900 add 6550, about 0.1.
      return fn_rSat(int64_t{lV} + fn_lDiv(int64_t{lF} * dt * 65536, llSprung));
    };
    m.stVelocity = {fn_rStep(m.stVelocity.x, F.x), fn_rStep(m.stVelocity.y, F.y), fn_rStep(m.stVelocity.z, F.z)};
    m.stPosition = fn_stAdd(m.stPosition, fn_stScale(m.stVelocity, dt));
    const tdrReal a_rI[3] = {m.rInertiaX, m.rInertiaY, m.rInertiaZ};
    for (int32_t k = 0; k < 3; ++k) {
      const int64_t llTau = fn_rDot(T, o.a_stRow[k]);
      // Torque about each body axis is divided by that axis's own inertia. The factor 65536 is
      // split into 256 above and a shift by 8 below, so an inertia must be at least 256 raw for a
      // non-zero divisor.
      const tdrReal dw = fn_lDiv(int64_t{dt} * 256 * llTau, a_rI[k] >> 8);
      m.stAngularVelocity = fn_stAdd(m.stAngularVelocity, fn_stScale(o.a_stRow[k], dw));
    }
    stVector &w = m.stAngularVelocity;
    // The limit applies to the largest component, not the length. A component of 4000000 gives a
    // scale of 32768, halving the whole vector.
    const int32_t lMax = std::max(std::abs(w.x), std::max(std::abs(w.y), std::abs(w.z)));
    if (lMax > C_rMaxSpin) {
      // Scaled as a vector, keeping the axis.
      const tdrReal rScale = fn_lDiv(int64_t{C_rMaxSpin} * 65536, lMax);
      w = fn_stScale(w, rScale);
    }
    stMatrix &ow = m.stOrientation;
    // A first-order turn: each row moves by spin x row x dt, which lengthens it slightly, hence
    // the normalisation. If either row cannot be normalised, the old orientation stays.
    stVector r0 = fn_stAdd(ow.a_stRow[0], fn_stScale(fn_stCross(w, ow.a_stRow[0]), dt));
    stVector r1 = fn_stAdd(ow.a_stRow[1], fn_stScale(fn_stCross(w, ow.a_stRow[1]), dt));
    if (fn_bNormalizeSafe(&r0) && fn_bNormalizeSafe(&r1)) {
      stVector r2 = fn_stCross(r0, r1);
      // Mend: rows 0 and 1 are compared (rows 1 and 2 are orthogonal by construction).
      if (std::abs(fn_rDot(r0, r1)) > 100 && fn_bNormalizeSafe(&r2)) r1 = fn_stCross(r2, r0);
      ow.a_stRow[0] = r0;
      ow.a_stRow[1] = r1;
      ow.a_stRow[2] = r2;
    }
    // Uses the same threshold as the model choice: while the car is tilted further, the angles may
    // go stale because the reduced model cannot start from them.
    if (ow.a_stRow[2].z > C_rUprightForReduced) fn_vReadAnglesFromBody(&m);
  }
  if (p_stVelocityChange) *p_stVelocityChange = fn_stSub(m.stVelocity, stOldVelocity);
}
