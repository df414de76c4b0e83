// Simplified car model and seating a car on the faces under it.
#include "sim/simplified.h"

#include <cmath>
#include <cstdlib>

#include "core/input.h"
#include "core/shell_util.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/contact.h"
#include "sim/display.h"
#include "sim/engine.h"
#include "sim/integrate.h"
#include "sim/physics_race.h"
#include "sim/physics_util.h"
#include "sim/sector.h"
#include "sim/trigger.h"

// Drives a car with a simplified model, in which a single speed acts along the heading, and seats
// cars on the road faces under them. A step picks a direction, turns the car, applies brake and
// drive, moves it, then handles sector, trigger lines and walls. A held car (ax_rFreeMotion[0]
// zero) takes its height from the arc points until fn_vSeatCarOnFaces finds a face and frees it.
// The ride height must be measured first, as both paths place the car with it. Prediction runs one
// long step and plays it back in equal parts.
tdrReal g_a_rRideHeight[26];
// Raised during the long step of fn_vPredictCarSteps, so that trigger lines are crossed in the
// played-back steps and not twice.
uint8_t g_bPredictingSteps;
stStepPrediction g_a_stStepPrediction[26];
stCarGroundPose g_a_stCarGroundPose[26];

namespace {

constexpr tdrReal C_rGroundLift = 0x514; // the ground pose floats 2 cm above the face

// An index out of range falls back to slot 0, so the result can index the per-car tables.
int32_t fn_lCarSlot(const stCar *p_stCar) {
  return p_stCar->lCarIndex >= 0 && p_stCar->lCarIndex < C_lNbMaxCompetitors ? p_stCar->lCarIndex : 0;
}
// fn_vSeatCarOnFaces ends this state by storing 1.
bool fn_bHeld(const stMeca &m) { return m.ax_rFreeMotion[0] == 0; }
tdrReal fn_rSpeedSquared(const stMeca &m) {
  return fn_rMul(m.ax_rFreeMotion[C_lFreeSpeed], m.ax_rFreeMotion[C_lFreeSpeed]);
}
// Sum of the terms that add grip with the square of the speed.
tdrReal fn_rS1(const stMeca &m) {
  return fn_rFromFloat(static_cast<double>(m.ax_fAero[1] + m.ax_fAero[3] + m.ax_fAero[6]));
}
// Sum of the terms that add drag with the square of the speed.
tdrReal fn_rS0(const stMeca &m) {
  return fn_rFromFloat(static_cast<double>(m.ax_fAero[0] + m.ax_fAero[2] + m.ax_fAero[5]));
}
// A fixed 5886 plus speed squared times the grip terms, added in 64 bits and saturated. At speed
// 50 with terms of 2 it is 5886 + 5000 = 10886.
tdrReal fn_rGrip(const stMeca &m) { return fn_rSat(int64_t{5886} * 65536 + fn_rMul(fn_rSpeedSquared(m), fn_rS1(m))); }

// Lateral row of a forward direction: normalise(-f.y, f.x, bank).
stVector fn_stLateralOf(const stVector &f, tdrReal rBank) {
  // The perpendicular in plan points left. A zero vector falls back to the y axis, so the result
  // has unit length.
  stVector l = {-f.y, f.x, rBank};
  if (!fn_bNormalizeSafe(&l)) l = {0, C_rOne, 0};
  return l;
}

} // namespace

// Drive force less drag, over the mass, less gravity along the slope, the whole scaled by the
// throttle. The result can be negative, which the step ignores.
tdrReal fn_rSimplifiedDriveAccel(const stMeca *p_stMeca, tdrReal rSlope, tdrReal rThrottle, int32_t lWake) {
  const stMeca &m = *p_stMeca;
  const tdrReal rValue = m.ax_rFreeMotion[C_lFreeCourse];
  const int64_t G2 = 2 * int64_t{fn_rGrip(m)};
  int64_t F = fn_rMul(rValue, 198594);
  // The force is capped at twice the grip. A negative product from a positive course value means
  // the multiplication wrapped, and it counts as the cap too.
  if (G2 > 0) {
    if (F > G2) F = G2;
    else if (F < 0 && rValue > 0) F = G2; // the product overflowed
  }
  tdrReal D = fn_rMul(fn_rSpeedSquared(m), fn_rS0(m));
  // In another car's wake the drag drops to 0xCCCC / 65536, about 0.8.
  if (lWake) D = fn_rMul(D, 0xCCCC);
  const tdrReal rAccel = fn_rDiv(fn_rSat(F - D), C_rSimplifiedMass);
  return fn_rMul(fn_rSat(int64_t{rAccel} - fn_rMul(C_rGravity, rSlope)), rThrottle);
}

// Deceleration is grip times 218 / 65536: a grip of 10886 gives about 36.2. Uphill slope adds to
// it, and the brake amount scales the sum.
tdrReal fn_rSimplifiedBrakeDecel(const stMeca *p_stMeca, tdrReal rSlope, tdrReal rBrake) {
  tdrReal B = fn_rMul(fn_rGrip(*p_stMeca), 218);
  // The cap comes before the slope, so a climb can still take the result above 40.
  if (B > 40 * C_rOne) B = 40 * C_rOne;
  if (rSlope != 0) B = fn_rSat(int64_t{B} + fn_rMul(C_rGravity, rSlope));
  return fn_rMul(B, rBrake);
}

// Drag and slope without any pedal. Downhill the slope is negative, and so may be the result,
// meaning the car gains speed.
tdrReal fn_rSimplifiedCoastDecel(const stMeca *p_stMeca, tdrReal rSlope) {
  const tdrReal rDrag = fn_rDiv(fn_rMul(fn_rSpeedSquared(*p_stMeca), fn_rS0(*p_stMeca)), C_rSimplifiedMass);
  return fn_rSat(int64_t{rDrag} + fn_rMul(C_rGravity, rSlope));
}

// Walks forward along the points until one lies at least 10 units from the car, then gives its
// unit direction and distance. Nearer points would make the direction swing sharply.
const stArcPoint *fn_p_stFindAimPoint(stTrackCursor *p_stCursor, const stCar *p_stCar, stVector *p_stDirection,
                                      tdrReal *p_rDistance) {
  // A copy, so that looking ahead does not move the car's own cursor.
  stTrackCursor c = *p_stCursor;
  const stVector &p = p_stCar->stMeca_.stPosition;
  // Bounded by the number of points; if none is far enough, the car's own heading and a distance
  // of 0 are returned.
  for (int32_t k = 0; k < g_lNbArcPoints; ++k) {
    stVector d = fn_stSub(c.p_stPoint->stPosition, p);
    const tdrReal rLength = fn_rVectorLength(&d);
    if (rLength >= 10 * C_rOne) {
      // The length was taken beforehand, since normalising makes it 1.
      fn_bNormalizeSafe(&d);
      *p_stDirection = d;
      *p_rDistance = rLength;
      return c.p_stPoint;
    }
    fn_p_stCursorStepForward(&c);
  }
  *p_stDirection = p_stCar->stMeca_.stOrientation.a_stRow[0];
  *p_rDistance = 0;
  return c.p_stPoint;
}

// Turns the car about the vertical towards the target, at a rate that grows with the angle between
// them. For a held car it also rebuilds pitch and bank, and replaces *p_stTarget by the new
// heading, so the caller then moves along it.
tdrReal fn_rTurnSimplifiedCar(stMeca *p_stMeca, stVector *p_stTarget, tdrReal *p_rCosine, tdrReal rBank) {
  stMeca &m = *p_stMeca;
  const stVector &f = m.stOrientation.a_stRow[0];
  // Cosine of the angle in plan; the heights are left out.
  const tdrReal c = fn_rSat((int64_t{f.x} * p_stTarget->x + int64_t{f.y} * p_stTarget->y) >> 16);
  *p_rCosine = c;
  int64_t w;
  // From 0xFFFA up, under about 0.8 degrees, the car does not turn. Below that the rate rises to a
  // limit of 0x10C15, about 1.05 radians per second: a cosine of 65000 gives 530 * 60 + 6000 =
  // 37800, about 0.58.
  if (c >= 0xFFFA) w = 0;
  else if (c >= 0x7530) w = std::min<int64_t>((int64_t{0xFFFA} - c) * 60 + 0x1770, 0x10C15);
  else w = 0x10C15;
  const tdrReal v = std::abs(m.ax_rFreeMotion[C_lFreeSpeed]);
  // Under 6 units per second the rate falls in proportion: half at 3, none at standstill. The
  // magnitude is used, so reversing behaves alike.
  if (v < 6 * C_rOne) w = w * v / (6 * C_rOne);
  tdrReal rAngle = fn_rMul(static_cast<tdrReal>(w), g_lDeltaTime);
  // The lateral row points left, and a left turn is a negative angle.
  if (fn_rDot(*p_stTarget, m.stOrientation.a_stRow[1]) > 0) rAngle = -rAngle;
  stTransform stT{m.stPosition, m.stOrientation};
  const stVector stZ = {0, 0, C_rOne};
  fn_vRotateTransformAboutAxis(&stT, &stZ, rAngle);
  m.stOrientation = stT.stOrientation;
  // Pitch comes from the target's height component and bank from rBank; the third row is rebuilt
  // from the other two.
  if (fn_bHeld(m)) {
    stVector fw = m.stOrientation.a_stRow[0];
    fw.z = p_stTarget->z;
    if (fn_bNormalizeSafe(&fw)) {
      const stVector l = fn_stLateralOf(fw, rBank);
      m.stOrientation.a_stRow[0] = fw;
      m.stOrientation.a_stRow[1] = l;
      m.stOrientation.a_stRow[2] = fn_stCross(fw, l);
    }
    *p_stTarget = m.stOrientation.a_stRow[0];
  }
  return rAngle;
}

// Projects the car on the line from the point before to the point after its cursor and
// interpolates the height there, plus the ride height. With ends at 10 and 12, halfway along gives
// 11.
tdrReal fn_rSimplifiedGroundHeight(const stTrackCursor *p_stCursor, const stMeca *p_stMeca, tdrReal rRideHeight) {
  const stArcPoint *P = p_stCursor->p_stPoint;
  const stArcPoint *A = fn_p_stPointBefore(P), *B = fn_p_stPointAfter(P);
  // Level ends need no projection, and the point's own height serves.
  if (B->stPosition.z == A->stPosition.z) return fn_rSat(int64_t{P->stPosition.z} + rRideHeight);
  stVector u = fn_stSub(B->stPosition, A->stPosition);
  const tdrReal L = fn_rVectorLength(&u);
  if (!fn_bNormalizeSafe(&u) || L == 0) return fn_rSat(int64_t{P->stPosition.z} + rRideHeight);
  stVector r = fn_stSub(p_stMeca->stPosition, A->stPosition);
  // Brings the car's position down to road level, where the line runs.
  r.z -= rRideHeight;
  const tdrReal t = fn_rDot(r, u);
  // The product is formed in 64 bits and divided by the length afterwards, so no precision is lost
  // in between.
  return fn_rSat(int64_t{A->stPosition.z} + rRideHeight +
                 fn_lDiv(int64_t{t} * (int64_t{B->stPosition.z} - A->stPosition.z), L));
}

// Sinks and pitches the body as the springs would under the aerodynamic load at the current speed.
// The orientation must already lie on the road, since the changes are added to it.
void fn_vRebuildSimplifiedPose(stCar *p_stCar) {
  stMeca &m = p_stCar->stMeca_;
  const double v = m.ax_rFreeMotion[C_lFreeSpeed] / 65536.0;
  // Total spring rate; the heave is the load over it, so a sum of zero leaves the body unmoved. A
  // load of 5000 on 200000 lowers it by 0.025.
  double K = 0;
  for (int32_t i = 0; i < 4; ++i) K += m.ax_stWheel[i].lSpringSteepness;
  const float *a = m.ax_fAero;
  const double H = K != 0 ? -v * v * (0.03 + a[3] + a[6]) / K : 0.0;
  const int64_t x0 = m.ax_stWheel[0].stLocalOffset.x, x1 = m.ax_stWheel[1].stLocalOffset.x;
  // Pitch stiffness: spring rates weighted by the square of each axle's distance. The same zero
  // rule holds for the pitch.
  const double J = fn_rMul(fn_rMul(static_cast<tdrReal>(x0), static_cast<tdrReal>(x0)),
                           m.ax_stWheel[0].lSpringSteepness + m.ax_stWheel[2].lSpringSteepness) +
                   static_cast<double>(fn_rMul(fn_rMul(static_cast<tdrReal>(x1), static_cast<tdrReal>(x1)),
                                               m.ax_stWheel[1].lSpringSteepness + m.ax_stWheel[3].lSpringSteepness));
  // The 16.16 products of offsets and integer spring rates give J in plain newton metres.
  const double p = J != 0 ? v * v * (a[3] * a[4] + a[6] * a[7]) / J : 0.0;
  const tdrReal rHeave = fn_rFromFloat(H);
  m.stPosition.z = fn_rSat(int64_t{m.stPosition.z} + rHeave);
  // Tilting the up axis forward lowers the nose; the forward row is then rebuilt to stay at right
  // angles.
  stVector up = fn_stAdd(m.stOrientation.a_stRow[2], fn_stScale(m.stOrientation.a_stRow[0], fn_rFromFloat(p)));
  if (fn_bNormalizeSafe(&up)) {
    m.stOrientation.a_stRow[2] = up;
    m.stOrientation.a_stRow[0] = fn_stCross(m.stOrientation.a_stRow[1], up);
  }
  const int32_t lCar = fn_lCarSlot(p_stCar);
  for (int32_t i = 0; i < 4; ++i) {
    stWheel &w = m.ax_stWheel[i];
    // Cancels the body's movement at each wheel so that the wheels stay on the road: a heave of
    // -0.025 raises the offset by 0.025, and x * p makes up for the pitch.
    w.stLocalOffset.z = fn_rSat(int64_t{w.rRadius} - g_a_rRideHeight[lCar] - rHeave +
                                fn_lSaturateToLong(static_cast<double>(w.stLocalOffset.x) * p));
  }
}

// Stores the first matching face in the probe and returns 1, trying quadrilaterals before
// triangles. Both indices must be -1 on entry, because a probe that already holds a face returns 0
// at once.
int32_t fn_lFindFaceUnderPoint(stFaceProbe *p_stProbe, const stObjet *p_stObject) {
  if (p_stProbe->lFoundQuad >= 0 || p_stProbe->lFoundTriangle >= 0 || !p_stObject) return 0;
  const stVector &P = p_stProbe->stPosition;
  const stVector *V = p_stObject->P_Sommet;
  auto fn_bInside = [&](const int16_t *a_wIdx, int32_t n) {
    // The point may be up to 10 units below the first corner, or less than 5 above it, which keeps
    // a road at another level from matching.
    const int64_t dz = int64_t{P.z} - V[a_wIdx[0]].z;
    if (!(dz < 5 * int64_t{C_rOne} && dz >= -10 * int64_t{C_rOne})) return false;
    for (int32_t k = 0; k < n; ++k) {
      const stVector &a = V[a_wIdx[k]], &b = V[a_wIdx[(k + 1) % n]];
      // Inside means not to the right of any edge, for corners running anticlockwise seen from
      // above. A point exactly on an edge gives 0 and counts as inside.
      const int64_t llCross = (int64_t{b.x} - a.x) * (int64_t{P.y} - a.y) - (int64_t{b.y} - a.y) * (int64_t{P.x} - a.x);
      if (llCross < 0) return false;
    }
    return true;
  };
  for (int32_t q = 0; q < p_stObject->Nb_Quadrilateres; ++q) {
    const stQuadrilatere &f = p_stObject->P_Quadrilatere[q];
    if (fn_bQuadTouchesSquare(C_rSquareMargin, &P, f.a_wVertex, V) && fn_bInside(f.a_wVertex, 4)) {
      p_stProbe->lFoundQuad = q;
      return 1;
    }
  }
  for (int32_t t = 0; t < p_stObject->Nb_Triangles; ++t) {
    const stTriangle &f = p_stObject->P_Triangle[t];
    if (fn_bTriangleTouchesSquare(C_rSquareMargin, &P, f.a_wVertex, V) && fn_bInside(f.a_wVertex, 3)) {
      p_stProbe->lFoundTriangle = t;
      return 1;
    }
  }
  return 0;
}

// Finds the face under the displayed position, first among the wheels' faces, then in the given
// sector's road, then in its visible sectors, and builds the ground pose from it. A simplified car
// is also moved onto that face and freed; the full model's own position is left alone. A null
// sector does nothing.
void fn_vSeatCarOnFaces(stCar *p_stCar, stSecteur *p_stSector) {
  if (!p_stSector) return;
  stMeca &m = p_stCar->stMeca_;
  const int32_t lCar = fn_lCarSlot(p_stCar);
  stCarGroundPose &g = g_a_stCarGroundPose[lCar];
  // Replaced further down if the face turns out to lie in a visible sector.
  p_stCar->p_stCurrentSector = p_stSector;
  stFaceProbe stProbe{p_stCar->stDisplayPosition, -1, -1};
  const stObjet *p_stFound = nullptr;
  // The physics callback tells which model drives the car.
  const bool bSimplified = g_a_stCompetitor[lCar].pfn_vPhysics == fn_vStepSimplifiedCar;
  // The faces under the wheels first.
  if (!bSimplified) {
    for (int32_t i = 0; i < 4 && !p_stFound; ++i) {
      const stWheel &w = m.ax_stWheel[i];
      if (!w.ucInContact || !w.p_stFaceObject) continue;
      const stObjet *p_stObj = w.p_stFaceObject;
      // A fresh probe for each wheel, because one that has found a face refuses another search.
      stFaceProbe stTry{stProbe.stPosition, -1, -1};
      // The face under the car must be the one this wheel rests on; another face of the same
      // object is not taken here.
      if (fn_lFindFaceUnderPoint(&stTry, p_stObj) &&
          (w.ucFaceIsQuad ? stTry.lFoundQuad == w.lFaceIndex : stTry.lFoundTriangle == w.lFaceIndex)) {
        stProbe = stTry;
        p_stFound = p_stObj;
      }
    }
  }
  if (!p_stFound) {
    if (fn_lFindFaceUnderPoint(&stProbe, p_stSector->Route)) {
      p_stFound = p_stSector->Route;
    } else {
      for (int32_t k = 0; k < p_stSector->Nb_Visibles && !p_stFound; ++k) {
        stSecteur *p_stS = p_stSector->Visibles[k];
        const stVector &P = stProbe.stPosition;
        // The box is tested in plan alone; the height is left to the face search.
        if (!(p_stS->Boite_Min.x < P.x && P.x < p_stS->Boite_Max.x && p_stS->Boite_Min.y < P.y &&
              P.y < p_stS->Boite_Max.y))
          continue;
        if (fn_lFindFaceUnderPoint(&stProbe, p_stS->Route)) {
          p_stFound = p_stS->Route;
          p_stCar->p_stCurrentSector = p_stS;
        }
      }
    }
  }
  // Without a face the pose keeps its last height and face and follows the car in plan and
  // orientation. A held car stays held.
  if (!p_stFound) {
    g.stPoint.x = p_stCar->stDisplayPosition.x;
    g.stPoint.y = p_stCar->stDisplayPosition.y;
    for (int32_t k = 0; k < 9; ++k) g.a_lMatrix[k] = p_stCar->stDisplayMatrix[k];
    return;
  }
  const bool bQuad = stProbe.lFoundQuad >= 0;
  const int32_t lFace = bQuad ? stProbe.lFoundQuad : stProbe.lFoundTriangle;
  // Bit 16 marks a quadrilateral: face 5 is stored as 0x10005, triangle 5 as 5.
  g.lFace = lFace | (bQuad ? 0x10000 : 0);
  g.p_stObject = const_cast<stObjet *>(p_stFound);
  const stVector n = bQuad ? p_stFound->P_Quadrilatere[lFace].stNormal : p_stFound->P_Triangle[lFace].stNormal;
  // Any corner lies in the face's plane, so the first serves as the reference for distances.
  const stVector &V0 =
      p_stFound
          ->P_Sommet[bQuad ? p_stFound->P_Quadrilatere[lFace].a_wVertex[0] : p_stFound->P_Triangle[lFace].a_wVertex[0]];
  g.stPoint = p_stCar->stDisplayPosition;
  stVector f;
  if (bSimplified) {
    // Moves the point along the normal until it floats C_rGroundLift above the plane, then
    // flattens the heading into the plane.
    const tdrReal rAbove = fn_rDot(fn_stSub(g.stPoint, V0), n);
    g.stPoint = fn_stAdd(g.stPoint, fn_stScale(n, fn_rSat(int64_t{C_rGroundLift} - rAbove)));
    f = fn_stSub(m.stOrientation.a_stRow[0], fn_stScale(n, fn_rDot(m.stOrientation.a_stRow[0], n)));
    if (!fn_bNormalizeSafe(&f)) f = m.stOrientation.a_stRow[0];
    // The simplified model has no contact per wheel, so the four wheels share the face found under
    // the car.
    for (int32_t i = 0; i < 4; ++i) {
      stWheel &w = m.ax_stWheel[i];
      w.p_stFaceObject = g.p_stObject;
      w.lFaceIndex = lFace;
      w.ucFaceIsQuad = bQuad ? 1 : 0;
      w.ucInContact = 1;
    }
  } else {
    stVector r = fn_stSub(g.stPoint, V0);
    r.z = 0;
    // Drops the point straight down on the plane. With normal (0.6, 0, 0.8) and 4 units in x from
    // the corner, the height is 2.4 / 0.8 = 3 below it. For a nearly upright face the division
    // would explode, so the corner's height is used.
    if (n.z > 0x300) g.stPoint.z = fn_rSat(int64_t{V0.z} - fn_lDiv(int64_t{fn_rDot(r, n)} * 65536, n.z));
    else g.stPoint.z = V0.z;
    g.stPoint.z += C_rGroundLift;
    f = {p_stCar->stDisplayMatrix[0], p_stCar->stDisplayMatrix[3], p_stCar->stDisplayMatrix[6]};
  }
  const stVector l = fn_stCross(n, f);
  // The axes are stored as columns: forward, lateral, normal, the layout the display matrix uses
  // above.
  for (int32_t r = 0; r < 3; ++r) {
    g.a_lMatrix[r * 3 + 0] = (&f.x)[r];
    g.a_lMatrix[r * 3 + 1] = (&l.x)[r];
    g.a_lMatrix[r * 3 + 2] = (&n.x)[r];
  }
  if (bSimplified) {
    // The lift belongs to the ground pose alone, so it is taken off before the ride height is
    // added. Position and rows must be set before the pose is rebuilt, and wheels and display
    // matrix follow from the result.
    m.stPosition.z = fn_rSat(int64_t{g.stPoint.z} + g_a_rRideHeight[lCar] - C_rGroundLift);
    m.stOrientation.a_stRow[0] = f;
    m.stOrientation.a_stRow[1] = l;
    m.stOrientation.a_stRow[2] = n;
    fn_vRebuildSimplifiedPose(p_stCar);
    fn_vUpdateWheelPositions(&m);
    fn_vUpdateCarDisplayMatrix(p_stCar);
    // Later steps no longer take the height from the arc points.
    m.ax_rFreeMotion[0] = 1;
  }
}

// Does nothing by itself; its address marks a car without a driver, which fn_vStepSimplifiedCar
// compares against.
void fn_vNoDriverCallback(stCompetitor *) {}

// Without a driver the car aims along the path and keeps its speed; with one, steering, gearbox,
// engine and pedals act. Nothing moves until g_lRaceStartState is 0.
void fn_vStepSimplifiedCar(stCompetitor *p_stComp) {
  if (g_lRaceStartState != 0) return;
  stCar *p_stCar = p_stComp->p_stCar;
  stMeca &m = p_stCar->stMeca_;
  stCompetitor &r = *p_stComp;
  const int32_t lComp = fn_lCompetitorIndex(p_stComp);
  const int32_t lCar = fn_lCarSlot(p_stCar);
  // A car without a cursor looks for the nearest path point; if there is none, the step is given
  // up.
  if (!r.stCursor.p_stPoint) fn_vFindNearestPathPoint(&m.stPosition, &r.stCursor, 0, g_lNbMainArcs);
  if (!r.stCursor.p_stPoint) return;
  // Kept from before the move, as the start of the line tested against the trigger lines.
  const stVector stSavedBody = m.ax_stWheel[C_lBodyRecord].stContactPoint;
  const bool bDriverless = r.pfn_vDriver == fn_vNoDriverCallback;
  const uint32_t w = p_stComp->ulControl;
  tdrReal &v = m.ax_rFreeMotion[C_lFreeSpeed];
  stVector d;
  if (bDriverless) {
    fn_bAdvanceTrackCursor(lComp, &r.stCursor, &m.stPosition);
    tdrReal rDistance = 0;
    fn_p_stFindAimPoint(&r.stCursor, p_stCar, &d, &rDistance);
  } else {
    // Positive steering angles turn right, towards -lateral.
    const tdrReal rSteer = r.rSteerDemand;
    const tdrReal c = fn_rCos(rSteer), s = fn_rSin(rSteer);
    d = fn_stSub(fn_stScale(m.stOrientation.a_stRow[0], c), fn_stScale(m.stOrientation.a_stRow[1], s));
    // A held car follows the slope of the path, since its own rows do not come from a face.
    if (fn_bHeld(m)) {
      d.z = r.stCursor.p_stPoint->stDirection.z;
      if (!fn_bNormalizeSafe(&d)) d = m.stOrientation.a_stRow[0];
    }
    // The gearbox works on a copy; the pedals below read the original word.
    uint32_t ulWord = w;
    // The automatic gearbox may alter the word, so it runs before the gear change, and the engine
    // comes last to use the resulting gear and throttle.
    fn_vAutoGearbox(&m, &ulWord, lComp);
    fn_vChangeGear(&m, ulWord, lComp);
    fn_vApplyThrottleAndBrake(p_stComp, p_stComp->lPlayerIndex, ulWord);
    int32_t lDrive = 0;
    fn_vUpdateEngine(&m, &lDrive, ulWord, fn_bIsHumanCar(p_stComp) ? 1 : 0, lComp);
    // Shifted to 16.16, the form fn_rSimplifiedDriveAccel reads.
    m.ax_rFreeMotion[C_lFreeCourse] = fn_lWrapShl(lDrive, 16);
  }
  const stArcPoint *P = r.stCursor.p_stPoint;
  tdrReal rCos = 0;
  fn_rTurnSimplifiedCar(&m, &d, &rCos, P->wValue10);
  if (!bDriverless) {
    const tdrReal rSlope = P->stDirection.z;
    if (w & C_ulCtrlBrake) {
      // Bits 8 to 19 of the word carry the brake amount: 0xFFF becomes 0xFFF0, just under 1.
      const tdrReal b =
          fn_rMul(fn_rSimplifiedBrakeDecel(&m, rSlope, static_cast<tdrReal>((w >> 4) & 0xFFF0)), g_lDeltaTime);
      if (m.ucGear == C_ucGearReverse && v < 0) {
        v += b;
      } else {
        v -= b;
        // Braking stops a forward-moving car at zero and does not push it backwards.
        if (v < 0) v = 0;
      }
    }
    if (w & C_ulCtrlAccelerate) {
      // The wake counts when the car ahead is less than 16 units away; a gap of 0 or less means no
      // wake.
      const int32_t lWake = p_stComp->rGapAhead > 0 && p_stComp->rGapAhead < 16 * C_rOne ? 1 : 0;
      // The throttle amount sits in bits 20 to 31, scaled like the brake.
      const tdrReal a =
          fn_rMul(fn_rSimplifiedDriveAccel(&m, rSlope, static_cast<tdrReal>((w >> 16) & 0xFFF0), lWake), g_lDeltaTime);
      // When drag and slope outweigh the drive, the speed is left as it is.
      if (a > 0) {
        if (m.ucGear == C_ucGearReverse) {
          v -= a;
        } else {
          v += a;
          // In a forward gear, a car still rolling backwards is brought to zero as soon as it
          // accelerates.
          if (v < 0) v = 0;
        }
      }
    }
  }
  m.stVelocity = fn_stScale(m.stOrientation.a_stRow[0], v);
  m.stAngularVelocity = {0, 0, 0};
  // The distance is scaled by 0xFAC8 / 65536, about 0.98: speed 50 for 0.02 s moves the car about
  // 0.98.
  m.stPosition = fn_stAdd(m.stPosition, fn_stScale(d, fn_rMul(fn_rMul(v, g_lDeltaTime), 0xFAC8)));
  if (fn_bHeld(m)) m.stPosition.z = fn_rSimplifiedGroundHeight(&r.stCursor, &m, g_a_rRideHeight[lCar]);
  // If no sector holds the point, the previous index stays.
  if (stSecteur *p_stS = fn_p_stFindSector(&m.stPosition))
    m.lSectorIndex = static_cast<int32_t>(p_stS - Liste_Secteurs);
  // The front wheel's radius sets the spin of all four wheels.
  const tdrReal rSpin = fn_rDiv(v, m.ax_stWheel[0].rRadius);
  for (int32_t i = 0; i < 4; ++i) m.ax_stWheel[i].rSpinSpeed = rSpin;
  fn_vUpdateWheelPositions(&m);
  stSecteur *p_stCurrent = Liste_Secteurs && m.lSectorIndex >= 0 && m.lSectorIndex < g_lNbSecteurs
                               ? &Liste_Secteurs[m.lSectorIndex]
                               : nullptr;
  // The old faces no longer fit the new position; fn_vSeatCarOnFaces fills them in again.
  for (stWheel &wh : m.ax_stWheel) {
    wh.p_stFaceObject = nullptr;
    wh.p_stSector = p_stCurrent;
  }
  fn_vUpdateCarDisplayMatrix(p_stCar);
  if (!g_bPredictingSteps) fn_vDispatchTriggerLines(p_stCar, &stSavedBody, &m.ax_stWheel[C_lBodyRecord].stContactPoint);
  // The path's bytes count quarter units, less a margin of 2: 40 gives a left limit of 8 and a
  // right limit of -8. Walls are probed only beyond these limits.
  const tdrReal rLeft = P->a_ucBytes[0] * (C_rOne / 4) - 2 * C_rOne,
                rRight = 2 * C_rOne - P->a_ucBytes[1] * (C_rOne / 4);
  if (p_stCurrent && (p_stComp->rLateralOffset > rLeft || p_stComp->rLateralOffset < rRight)) {
    stContactSectors stOne{};
    stOne.lCount = 1;
    stOne.a_p_stSector[0] = p_stCurrent;
    fn_lProbeBodyAgainstWalls(p_stCar, &stOne, 0);
  }
  fn_vBurnFuel(&m, lComp);
}

// Rotates about the vertical within a full frame without bank, because the rotation works on a
// whole transform.
void fn_vRotateHeading(stVector *p_stOut, const stVector *p_stHeading, tdrReal rAngle) {
  stTransform stT{};
  stT.stOrientation.a_stRow[0] = *p_stHeading;
  stT.stOrientation.a_stRow[1] = fn_stLateralOf(*p_stHeading, 0);
  stT.stOrientation.a_stRow[2] = fn_stCross(stT.stOrientation.a_stRow[0], stT.stOrientation.a_stRow[1]);
  const stVector stZ = {0, 0, C_rOne};
  fn_vRotateTransformAboutAxis(&stT, &stZ, rAngle);
  *p_stOut = stT.stOrientation.a_stRow[0];
}

// On index 0 runs the physics once over lSteps time steps and splits the result; each call then
// places the car at the next part. Input given between two long runs has no effect until the next
// one.
void fn_vPredictCarSteps(stCompetitor *p_stComp, stStepPrediction *p_stSlot, int32_t lSteps) {
  stCar *p_stCar = p_stComp->p_stCar;
  stMeca &m = p_stCar->stMeca_;
  const stVector stSavedBody = m.ax_stWheel[C_lBodyRecord].stContactPoint;
  // The upper limit keeps to the step array, the lower one avoids a division by zero.
  if (lSteps > C_lNbMaxPredictedSteps) lSteps = C_lNbMaxPredictedSteps;
  if (lSteps < 1) lSteps = 1;
  if (p_stSlot->lIndex == 0) {
    p_stSlot->lCount = lSteps;
    const stVector p0 = m.stPosition, h0 = m.stOrientation.a_stRow[0], l0 = m.stOrientation.a_stRow[1];
    const tdrReal s0 = m.ax_rFreeMotion[C_lFreeSpeed];
    const int32_t lSaved = g_lDeltaTime;
    // The physics reads the global time step, so it is stretched for this call and restored once
    // the parts are stored.
    g_lDeltaTime = fn_lSaturateTo32(int64_t{lSaved} * lSteps);
    g_bPredictingSteps = 1;
    if (tdpfnCompetitorCallback pfn = p_stComp->pfn_vPhysics) pfn(p_stComp);
    g_bPredictingSteps = 0;
    const stVector p1 = m.stPosition, h1 = m.stOrientation.a_stRow[0];
    const tdrReal s1 = m.ax_rFreeMotion[C_lFreeSpeed];
    stVector D = fn_stSub(p1, p0);
    const tdrReal L = fn_rVectorLength(&D);
    fn_bNormalizeSafe(&D);
    const double dCos = fn_rDot(h0, h1) / 65536.0;
    // Rounding can take the product of two unit vectors slightly past 1, where acos has no result,
    // so it is clamped.
    tdrReal rAngle = fn_rFromFloat(std::acos(dCos > 1.0 ? 1.0 : (dCos < -1.0 ? -1.0 : dCos)));
    // Left turns are negative, as in fn_rTurnSimplifiedCar.
    if (fn_rDot(h1, l0) > 0) rAngle = -rAngle;
    for (int32_t k = 1; k <= lSteps; ++k) {
      stPredictedStep &st = p_stSlot->a_stStep[k - 1];
      // Part k lies k / lSteps along the straight line: 8 units over 4 steps give 2, 4, 6 and 8.
      st.stPosition = fn_stAdd(p0, fn_stScale(D, fn_lDiv(int64_t{k} * L, lSteps)));
      // The last part takes the computed heading itself, so no rounding remains at the end of the
      // block.
      if (k == lSteps) st.stHeading = h1;
      else fn_vRotateHeading(&st.stHeading, &h0, fn_lDiv(int64_t{k} * rAngle, lSteps));
      st.rSpeed = fn_rSat(int64_t{s0} + (int64_t{s1} - s0) * k / lSteps);
    }
    g_lDeltaTime = lSaved;
  }
  // Also runs on the first call, which brings the car back from the end of the long step to its
  // first part.
  const stPredictedStep &st = p_stSlot->a_stStep[p_stSlot->lIndex];
  m.stPosition = st.stPosition;
  m.stOrientation.a_stRow[0] = st.stHeading;
  m.stOrientation.a_stRow[1] = fn_stLateralOf(st.stHeading, 0);
  m.stOrientation.a_stRow[2] = fn_stCross(m.stOrientation.a_stRow[0], m.stOrientation.a_stRow[1]);
  m.ax_rFreeMotion[C_lFreeSpeed] = st.rSpeed;
  m.stVelocity = fn_stScale(st.stHeading, st.rSpeed);
  fn_vUpdateWheelPositions(&m);
  // Each part tests its own short stretch, as the long step skipped the trigger lines.
  fn_vDispatchTriggerLines(p_stCar, &stSavedBody, &m.ax_stWheel[C_lBodyRecord].stContactPoint);
  // Wraps on the stored count, so a different lSteps takes effect with the next block.
  p_stSlot->lIndex = (p_stSlot->lIndex + 1) % p_stSlot->lCount;
}

// Height of the car's position over the road, taken at wheel 0: 0.10 above the wheel's point with
// a radius of 0.33 gives 0.43. fn_vRebuildSimplifiedPose uses the reverse, radius less this
// height, as the wheel's offset.
void fn_vMeasureRideHeight(stCar *p_stCar) {
  const stMeca &m = p_stCar->stMeca_;
  g_a_rRideHeight[fn_lCarSlot(p_stCar)] =
      fn_rSat(int64_t{m.stPosition.z} - m.ax_stWheel[0].stContactPoint.z + m.ax_stWheel[0].rRadius);
}
