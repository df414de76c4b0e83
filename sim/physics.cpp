// Physics step of a car on full mechanics.
#include "sim/physics.h"

#include <cstdlib>

#include "core/debugtools.h"
#include "core/input.h"
#include "core/shell_util.h"
#include "race/race_pending.h"
#include "sim/aero.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/contact.h"
#include "sim/control.h"
#include "sim/display.h"
#include "sim/engine.h"
#include "sim/integrate.h"
#include "sim/physics_race.h"
#include "sim/physics_util.h"
#include "sim/suspension.h"
#include "sim/trigger.h"
#include "sim/tyre.h"

// Advances one car by one mechanics step, turning its control word into forces, motion and fresh
// ground contacts. The word is first amended by the pit-lane limit, the start procedure and the
// gearbox, then feeds engine, brake, aero, slope, suspension and tyre forces. Their sums move the
// body, after which the suspension sub-steps, wheel positions, contacts and wheel spin follow in
// that order. Forces are computed from the contacts the previous step left, so the contact search
// must come after the integration. The per-wheel contact counters and the airborne flag carry
// landing state from one step to the next.
uint8_t g_aa_ucWheelReverse[26][4];

namespace {

// s(x) = x (0.0142822 x + 0.4571): the braking distance from speed x.
int64_t fn_llBrakeDistance(tdrReal x) { return fn_rMul(x, fn_rSat(int64_t{fn_rMul(x, 936)} + 29959)); }

bool fn_bLimitPoint(const stArcPoint *p_stPoint) { return (p_stPoint->lValue11 & 1) != 0; }
// The limit speed of an arc (its fourth value after the group), 0 none.
tdrReal fn_rArcLimitSpeed(const stArc *p_stArc) { return p_stArc->a_lValues[3]; }

// Returns a player's car from the computer to its player once it has left the pits. Each test that
// fails leaves the computer driving, and the tests are repeated at the start of every step.
void fn_vHandBackAfterPit(stCompetitor *p_stComp) {
  stCompetitor &r = *p_stComp;
  stMeca &m = p_stComp->p_stCar->stMeca_;
  if (!fn_bIsComputerCar(p_stComp) || !p_stComp->lComputerDrivesPlayer || g_a_stPlayerDrivingOptions[0].lSelfGuiding)
    return;
  const stVector a = fn_stSub(g_stPitExitPoint, m.stPosition);
  const stVector b = fn_stSub(r.stPitTarget, m.stPosition);
  const tdrReal rA = fn_rVectorLength(&a), rB = fn_rVectorLength(&b);
  stVector stTo = a, stD = g_stPitExitDirection;
  if (!fn_bNormalizeSafe(&stTo) || !fn_bNormalizeSafe(&stD)) return;
  const stVector stSum = fn_stAdd(stTo, stD);
  // Two unit vectors at right angles sum to a length of sqrt(2), 92682 in 16.16. Only a shorter
  // sum goes on, meaning the exit point lies more than 90 degrees off the exit direction: the car
  // has passed it.
  if (fn_rVectorLength(&stSum) >= 92682 || rA == 0) return;
  // The ratio is 16.16, so 6500 is about 0.099: with the exit point 100 m behind, the pit target
  // must be within about 9.9 m.
  if ((int64_t{rB} << 16) / rA > 6500) return;
  const stArcPoint *p_stPoint = r.stCursor.p_stPoint;
  if (!p_stPoint) return;
  stVector d = fn_stSub(fn_p_stPointAfter(p_stPoint)->stPosition, fn_p_stPointBefore(p_stPoint)->stPosition);
  if (!fn_bNormalizeSafe(&d)) return;
  const stVector &f = m.stOrientation.a_stRow[0];
  // The z part of the cross product of two unit vectors is the sine of the angle between car and
  // track. The limit below, 2500 / 100000, is a sine of 0.025, about 1.4 degrees.
  const int64_t llCross = (int64_t{f.y} * d.x - int64_t{f.x} * d.y) >> 16;
  if (std::llabs(llCross * 100000 / 65536) >= 2500) return;
  fn_vInstallPlayerCallbacks(p_stComp);
  // Runs the newly installed driver at once, before the step reads ulControl.
  if (r.pfn_vDriver) r.pfn_vDriver(p_stComp);
}

} // namespace

void fn_vNoMechanics(stCompetitor *) {}

// Despite its name, this installs the human driver and replaces the two low flag bits with the
// human one.
int32_t fn_lSetComputerProfile(stCompetitor *p_stComp) {
  fn_vSetHumanDriver(p_stComp);
  p_stComp->ulFlags = (p_stComp->ulFlags & ~3u) | C_ulCompHuman;
  return 1;
}

// Returns 1 when the straight-line distance to a speed-limited run is shorter than the braking
// distance from the present speed down to the limit. At 40 m/s with a limit of 20, s(40) - s(20) =
// 41.1 - 14.9, so braking starts about 26 m before it. Below the limit the difference is negative
// and the result stays 0.
int32_t fn_bMustBrakeForLimit(stCompetitor *p_stComp) {
  const stTrackCursor &stCur = p_stComp->stCursor;
  const stArc *s = stCur.p_stArc;
  if (!s || !s->p_stLast) return 0;
  const stArc *a_p_stTest[2] = {nullptr, nullptr};
  if (fn_bLimitPoint(s->p_stLast)) {
    a_p_stTest[0] = s;
    if (s->p_stNext && s->p_stNext->p_stFirst && fn_bLimitPoint(s->p_stNext->p_stFirst)) a_p_stTest[1] = s->p_stNext;
  } else if (s->p_stLinked && s->p_stLinked->p_stLast && fn_bLimitPoint(s->p_stLinked->p_stLast)) {
    a_p_stTest[0] = s->p_stLinked;
  }
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  for (const stArc *t : a_p_stTest) {
    if (!t) continue;
    // Finds where the limited run begins. The arcs chosen above have a limit point first or last,
    // so the scan ends on one.
    const stArcPoint *p = t->p_stFirst;
    while (p < t->p_stLast && !fn_bLimitPoint(p)) ++p;
    const stVector stD = fn_stSub(p->stPosition, m.stPosition);
    const int64_t d = fn_rVectorLength(&stD);
    const tdrReal v = fn_rVectorLength(&m.stVelocity);
    const tdrReal L = fn_rArcLimitSpeed(t);
    if (L != 0 && d < fn_llBrakeDistance(v) - fn_llBrakeDistance(L)) return 1;
  }
  return 0;
}

namespace {

void fn_vStepCarMechanicsBody(stCompetitor *p_stComp) {
  stCar *p_stCar = p_stComp->p_stCar;
  stMeca &m = p_stCar->stMeca_;
  const int32_t lComp = fn_lCompetitorIndex(p_stComp);
  // An index outside the range falls back to 0, which keeps the per-car array accesses below in
  // bounds.
  const int32_t lCar = p_stCar->lCarIndex >= 0 && p_stCar->lCarIndex < C_lNbMaxCompetitors ? p_stCar->lCarIndex : 0;
  const int32_t lPlayer = p_stComp->lPlayerIndex;
  fn_vHandBackAfterPit(p_stComp);
  const bool bHuman = fn_bIsHumanCar(p_stComp);
  const int32_t lHuman = bHuman ? 1 : 0;

  // A working copy: the limiter and the aids change w, and ulControl keeps what the driver asked
  // for, except for computer cars held at the start.
  uint32_t w = p_stComp->ulControl;
  if (g_a_stPlayerControl[0].ucDeviceKind != 2) g_a_stPlayerControl[0].ucPedalMode = 0;

  // Pit-lane speed limit.
  if (bHuman && g_stRaceOptions.lSpeedLimit && p_stComp->lWrongDirection == 0) {
    const stCompetitor &r = *p_stComp;
    bool bLimit = false;
    if (r.stCursor.p_stArc && g_p_stArcs) {
      const int32_t lSection = static_cast<int32_t>(r.stCursor.p_stArc - g_p_stArcs);
      // Brakes ahead of the limited run; the test below then holds the speed once the car is on
      // it.
      bLimit = fn_bMustBrakeForLimit(p_stComp) && lSection >= g_lFirstPitSection;
      if (!bLimit && r.lInPitLane && r.stCursor.p_stPoint && fn_bLimitPoint(r.stCursor.p_stPoint)) {
        const tdrReal L = fn_rArcLimitSpeed(r.stCursor.p_stArc);
        bLimit = L != 0 && fn_rVectorLength(&m.stVelocity) > L;
      }
    }
    if (bLimit) w = (w | C_ulCtrlBrake) & ~C_ulCtrlAccelerate;
  }
  // Start procedure: everybody holds the brake.
  if (g_lRaceStartState != 0 && g_lStartProcedure == 1) {
    if (!fn_bIsComputerCar(p_stComp)) {
      w |= C_ulCtrlBrake;
    } else if (g_lRaceStartState != 5) {
      w = C_ulCtrlBrake | (255u << 8);
      p_stComp->ulControl = w;
    }
  }
  // May rewrite w, so it runs before the gear change and before the brake bits are read.
  if (m.ucGearboxMode & C_ucGearboxAutomatic) fn_vAutoGearbox(&m, &w, lComp);
  if (w & C_ulCtrlBrakeForced) w |= C_ulCtrlBrake;
  fn_vChangeGear(&m, w, lComp);
  fn_vBuildWheelFrames(p_stComp);

  // Kept from before the move: the trigger lines are tested between this point and the one the
  // step ends on.
  const stVector stSavedBody = m.ax_stWheel[C_lBodyRecord].stContactPoint;
  int32_t lNbInContact = 0;
  for (int32_t i = 0; i < 4; ++i) lNbInContact += m.ax_stWheel[i].ucInContact ? 1 : 0;

  if (bHuman && p_stComp->lFailureLevel == 3) m.rThrottle = 0;
  else fn_vApplyThrottleAndBrake(p_stComp, lPlayer, w);
  if (bHuman && p_stComp->astPartFailures[C_lFailTerminal].ucFired) {
    fn_vPlayCarSound(&m, 12, g_lEngineSoundVolume);
    fn_vPlayCarSound(&m, 10, g_lEngineSoundVolume);
    REPLAY_fn_vAddCarEvent(lCar, 18);
    REPLAY_fn_vAddCarEvent(lCar, 17);
    m.ucMecaFlags &= static_cast<uint8_t>(~(C_ucMecaEngineOnLoad | C_ucMecaEngineOffLoad));
  }

  int32_t lDrive = 0;
  fn_vUpdateEngine(&m, &lDrive, w, lHuman, lComp);
  fn_vBurnFuel(&m, lComp);
  // Drive goes to wheels 1 and 3 only, half each.
  int32_t a_lTorque[4] = {0, lDrive / 2, 0, lDrive / 2};
  int32_t a_lBrake[5] = {};
  fn_vComputeBrakeTorques(p_stComp, a_lBrake, lPlayer, w);
  stVector stAeroF{}, stAeroT{};
  fn_vComputeAeroForces(p_stCar, &stAeroF, &stAeroT);
  stVector a_stF[5];
  fn_vComputeLateralHold(&m, a_stF);
  for (int32_t i = 0; i < 4; ++i) a_lTorque[i] = fn_rSat(int64_t{a_lTorque[i]} + a_lBrake[i]);
  fn_vAddWheelTorqueForces(&m, a_stF, a_lTorque, lNbInContact);

  // Slope hold: a braked car stands on a slope, a rolling car does not slide sideways.
  if (std::abs(m.ax_rFreeMotion[C_lFreeSpeed]) < C_rSlopeHoldSpeed) {
    // g becomes the part of a quarter of the weight that lies along the ground: the weight minus
    // its component on the normal. On a 30 degree slope its length is half that quarter, and
    // subtracting it cancels the downhill pull.
    const int32_t lQuarter = m.lBodyWeight >> 2;
    for (int32_t i = 0; i < 4; ++i) {
      stWheel &wh = m.ax_stWheel[i];
      if (!wh.ucInContact) continue;
      const stVector &n = wh.stGroundNormal;
      stVector g = fn_stScale(n, -fn_rMul(lQuarter, n.z));
      g.z = fn_rSat(int64_t{g.z} + lQuarter);
      if (!((w & C_ulCtrlBrake) && m.stVelocity.z <= 6000)) {
        // Without the brake, or when rising faster than about 0.09 m/s, only the part of g across
        // the wheel's first axis is cancelled, so the car can still roll along it.
        const stVector a = fn_stCross(n, wh.stWheelMatrix.a_stRow[0]);
        g = fn_stScale(a, fn_rDot(a, g));
      }
      a_stF[i] = fn_stSub(a_stF[i], g);
    }
  }

  stVector a_stSusp[4];
  // Only the tyres and the body's integration run until the sub-steps: neither touches the
  // suspension's values, so the sub-steps can start from these forces.
  stSuspensionStart stSuspStart;
  fn_vComputeSuspensionForces(p_stComp, a_stSusp, &stSuspStart);
  stVector a_stLoad[5] = {};
  for (int32_t i = 0; i < 4; ++i) {
    const stWheel &wh = m.ax_stWheel[i];
    if (!wh.ucInContact) continue;
    // Only a suspension force pressing the wheel into the ground gives a load; a pulling one
    // leaves it zero.
    const tdrReal rPush = -fn_rDot(a_stSusp[i], wh.stGroundNormal);
    if (rPush > 0) a_stLoad[i] = fn_stScale(wh.stGroundNormal, rPush);
  }
  const stWheel &stBody = m.ax_stWheel[C_lBodyRecord];
  if (stBody.ucInContact)
    a_stLoad[4] = fn_stScale(stBody.stGroundNormal, -fn_rMul(m.lBodyWeight, stBody.stGroundNormal.z));
  fn_vComputeTyreForces(p_stCar, a_stF, a_stLoad);
  // The body's load served the tyre computation only; left in, it would be added to the totals as
  // a real force.
  a_stLoad[4] = {0, 0, 0};

  // Tyre forces fade in over the first 16 steps after a landing.
  int32_t lSum = 0;
  // Averages the counters of the four wheels, airborne ones counting as 0, to a value from 0 to
  // 16. Shifted by 12 it is a 16.16 factor: four wheels at 5 give 5 / 16, two at 16 with two in
  // the air give one half.
  for (int32_t i = 0; i < 4; ++i) lSum += m.ax_stWheel[i].lContactCounter > 0 ? m.ax_stWheel[i].lContactCounter : 0;
  const int32_t a = lSum / 4;
  stVector a_stTotal[5];
  for (int32_t i = 0; i < C_lNbContactRecords; ++i) {
    a_stTotal[i] = a_stLoad[i];
    if (i == C_lBodyRecord || a == 16) a_stTotal[i] = fn_stAdd(a_stTotal[i], a_stF[i]);
    else if (a > 0) a_stTotal[i] = fn_stAdd(a_stTotal[i], fn_stScale(a_stF[i], a << 12));
  }
  const stVector stBodyF = {stAeroF.x, stAeroF.y, fn_rSat(int64_t{stAeroF.z} + m.lBodyWeight)};
  stVector stDv{};
  fn_vIntegrateCarBody(p_stComp, &stBodyF, &stAeroT, a_stTotal, w, lHuman, &stDv);
  // Starts from the forces and state saved before the body was integrated.
  fn_vSubstepSuspension(p_stComp, a_stSusp, &stSuspStart);
  fn_vUpdateWheelPositions(&m);
  // Cleared before the contact search so that no correction from the last step is applied again.
  for (stWheel &wh : m.ax_stWheel) {
    wh.stCorrection = {0, 0, 0};
    wh.rPenetration = 0;
  }
  m.stImpulse1 = m.stImpulse2 = {0, 0, 0};
  fn_vUpdateWheelContacts(p_stCar);
  // Taken before the spin update below, so the tyre marks use the direction the wheels had until
  // then.
  for (int32_t i = 0; i < 4; ++i) g_aa_ucWheelReverse[lCar][i] = m.ax_stWheel[i].rSpinSpeed < 0 ? 1 : 0;
  const int32_t a_lBrake4[4] = {a_lBrake[0], a_lBrake[1], a_lBrake[2], a_lBrake[3]};
  fn_vUpdateWheelSpin(&m, a_lTorque, a_lBrake4, a_stTotal, &stDv);
  if (!(g_ucReplayPlaying && g_ucReplayStepBack)) fn_vEmitTyreMarks(p_stCar, g_aa_ucWheelReverse[lCar]);
  fn_lLimitSuspensionTravel(&m);
  fn_vPushOutOfGround(&m);

  bool bAnyContact = false;
  for (stWheel &wh : m.ax_stWheel) {
    if (wh.ucInContact) {
      bAnyContact = true;
      // Positive counts steps on the ground, negative steps in the air, each held at 16. A change
      // of state restarts at 1 or -1: a wheel at -7 that touches goes to 1.
      wh.lContactCounter = wh.lContactCounter <= 0 ? 1 : (wh.lContactCounter < 16 ? wh.lContactCounter + 1 : 16);
    } else {
      wh.lContactCounter = wh.lContactCounter >= 0 ? -1 : (wh.lContactCounter > -16 ? wh.lContactCounter - 1 : -16);
    }
  }
  if (!(p_stComp->ulFlags & C_ulCompRemote))
    fn_vDispatchTriggerLines(p_stCar, &stSavedBody, &m.ax_stWheel[C_lBodyRecord].stContactPoint);
  if (bAnyContact) {
    // The flag still describes the previous step here, so the landing sound can play only on the
    // step that ends a flight.
    if (m.ucMecaFlags & C_ucMecaAirborne) {
      bool bBump = false;
      for (const stWheel &wh : m.ax_stWheel) bBump = bBump || wh.rSuspensionSpeed > C_rLandingBumpSpeed;
      if (bBump) fn_vPlayCarSound(&m, 13, g_lImpactSoundVolume);
    }
    m.ucMecaFlags &= static_cast<uint8_t>(~C_ucMecaAirborne);
  } else {
    m.ucMecaFlags |= C_ucMecaAirborne;
  }
}

} // namespace

// The step is timed in its own profiler slot.
void fn_vStepCarMechanics(stCompetitor *p_stComp) {
  g_p_fnProfilerStart(C_lPhysicsProfileSlot);
  fn_vStepCarMechanicsBody(p_stComp);
  g_p_fnProfilerStop(C_lPhysicsProfileSlot);
}
