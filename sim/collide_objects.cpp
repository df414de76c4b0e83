// Car against movable object and object against object: prism contacts that push
// the bodies apart and give the object a force and torque for its next step.
#include <cstdlib>

#include "race/race_pending.h"
#include "race/events.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/collide.h"
#include "sim/damage.h"
#include "sim/display.h"
#include "sim/movable.h"
#include "sim/physics_race.h"
#include "sim/prism.h"

// Resolves overlaps between bounding prisms, for a car against an object and for two objects. Each
// test gets a depth and a contact from fn_lCollidePrismes, moves the bodies apart by that depth,
// then turns the impulse magnitude into force and torque through fn_vPushMovableObject. An object
// that had no support can afterwards take one from the object it touches, and this array holds the
// normals that such supports point to. fn_vCollideAllCars runs the car tests first and uses both
// results to mark objects as in motion.
stVector g_a_stSupportNormal[42];

namespace {
constexpr tdrReal C_rShareSupport = 58000; // about 28 degrees

// Hands a's support over to b or gives b the contact normal in its own slot.
void fn_vTakeSupport(stObjet *p_stTo, const stObjet *p_stFrom, const stVector &N, const stVector &P) {
  // Reads through the giver's normal pointer, so callers check that it is set. The absolute value
  // lets a contact normal facing either way count as aligned.
  const tdrReal rDot = fn_rDotProduct(p_stFrom->Normale_Appui, &N);
  if (std::abs(rDot) > C_rShareSupport) {
    // Shares the pointer, not a copy, so both objects then refer to the same vector.
    p_stTo->Normale_Appui = p_stFrom->Normale_Appui;
  } else {
    const int32_t lSlot = fn_lMovableIndex(p_stTo);
    // With an index outside the slots the support normal stays unset, yet the support point below
    // is still written.
    if (lSlot >= 0 && lSlot < C_lNbMotionFlags) {
      g_a_stSupportNormal[lSlot] = N;
      p_stTo->Normale_Appui = &g_a_stSupportNormal[lSlot];
    }
  }
  p_stTo->Point_Appui = P;
}
} // namespace

void fn_vPushMovableObject(stObjet *p_stObj, const stPrismContact *p_stContact, int32_t lMagnitude) {
  stVector F;
  fn_vScaleVectorTo(&F, &p_stContact->stNormal, lMagnitude);
  // Added, not assigned, so several contacts before the object's next step combine.
  p_stObj->Force = {fn_lWrapAdd(p_stObj->Force.x, F.x), fn_lWrapAdd(p_stObj->Force.y, F.y),
                    fn_lWrapAdd(p_stObj->Force.z, F.z)};
  // The lever arm uses contact point 0 alone, which is why both callers average the contact points
  // first.
  const stVector r = {p_stContact->a_stPoint[0].x - p_stObj->Position.x,
                      p_stContact->a_stPoint[0].y - p_stObj->Position.y,
                      p_stContact->a_stPoint[0].z - p_stObj->Position.z};
  stVector T;
  fn_vCrossProduct(&T, &r, &F);
  p_stObj->Couple = {fn_lWrapAdd(p_stObj->Couple.x, T.x), fn_lWrapAdd(p_stObj->Couple.y, T.y),
                     fn_lWrapAdd(p_stObj->Couple.z, T.z)};
  // Half the magnitude wears the object down: a push of 1000 costs 500.
  p_stObj->Resistance = fn_lWrapSub(p_stObj->Resistance, lMagnitude / 2);
  // Used up: the object's actions run at this hit and every later one.
  if (p_stObj->Resistance < 0 && p_stObj->Actions) fn_vRunEventList(p_stObj->Actions, p_stObj);
}

uint8_t fn_bCollideCarObject(stCompetitor *p_stComp, stObjet *p_stObj) {
  stCar *p_stCar = p_stComp->p_stCar;
  if (!p_stCar->p_st3DCar || !p_stCar->p_st3DCar->p_stPrisme || !p_stObj->Englobant) return 0;
  // Most objects lie far from the car: rejected before the car's matrix is built.
  if (fn_bPrismesApart(p_stCar->p_st3DCar->p_stPrisme, &p_stCar->stDisplayPosition, p_stObj->Englobant,
                       &p_stObj->Position))
    return 0;
  const stMatrix stM = fn_stDisplayMatrixOf(p_stCar);
  stPrismContact stC;
  const tdrReal rDepth = fn_lCollidePrismes(p_stCar->p_st3DCar->p_stPrisme, &stM, &p_stCar->stDisplayPosition,
                                            p_stObj->Englobant, &p_stObj->Matrice, &p_stObj->Position, &stC);
  if (rDepth <= 0) return 0;
  // Read while the contact still has its separate points and original normal; both are changed
  // further down.
  const int32_t lMask = fn_lGetContactHitParts(p_stCar, &stC);
  stMeca &m = p_stCar->stMeca_;
  tdrReal rClosing;
  const int32_t J =
      fn_lImpulseMagnitude(&m.stVelocity, m.rMass, &p_stObj->Vitesse, p_stObj->Masse, &stC.stNormal, &rClosing) >> 1;
  stVector d;
  fn_vScaleVectorTo(&d, &stC.stNormal, rDepth >> 1);
  // The object takes the whole vertical correction because the car takes none. With a depth of
  // 0x8000 along x each body moves 0x4000; along z the object moves 0x8000.
  p_stObj->Position = {p_stObj->Position.x + d.x, p_stObj->Position.y + d.y, p_stObj->Position.z + 2 * d.z};
  fn_vAverageContactPoints(&stC);
  fn_vPushMovableObject(p_stObj, &stC, J);
  stC.stNormal = {-stC.stNormal.x, -stC.stNormal.y, -stC.stNormal.z};
  // An object never pushes the car vertically.
  const stVector stMove = {-d.x, -d.y, 0};
  fn_vMoveCarApart(p_stComp, &stMove);
  fn_vApplyContactImpulse(p_stComp, &stC, J);
  // The closing speed is scaled by the mass ratio: an object of a tenth of the car's mass passes
  // on a tenth of it.
  fn_vDamageHitParts(p_stComp, lMask, fn_lDiv(static_cast<int64_t>(rClosing) * p_stObj->Masse, m.rMass));
  fn_vUpdateCarDisplayMatrix(p_stCar);
  return 1;
}

uint8_t fn_bCollideObjects(stObjet *p_stA, stObjet *p_stB) {
  if (!p_stA->Englobant || !p_stB->Englobant) return 0;
  stPrismContact stC;
  const tdrReal rDepth = fn_lCollidePrismes(p_stA->Englobant, &p_stA->Matrice, &p_stA->Position, p_stB->Englobant,
                                            &p_stB->Matrice, &p_stB->Position, &stC);
  if (rDepth <= 0) return 0;
  tdrReal rClosing;
  const int32_t J =
      fn_lImpulseMagnitude(&p_stA->Vitesse, p_stA->Masse, &p_stB->Vitesse, p_stB->Masse, &stC.stNormal, &rClosing) >> 2;
  fn_vAverageContactPoints(&stC);
  stVector d;
  fn_vScaleVectorTo(&d, &stC.stNormal, rDepth >> 1);
  p_stB->Position = {p_stB->Position.x + d.x, p_stB->Position.y + d.y, p_stB->Position.z + d.z};
  fn_vPushMovableObject(p_stB, &stC, J);
  // Flipped so the same push routine drives the first object the opposite way with equal strength.
  stC.stNormal = {-stC.stNormal.x, -stC.stNormal.y, -stC.stNormal.z};
  p_stA->Position = {p_stA->Position.x - d.x, p_stA->Position.y - d.y, p_stA->Position.z - d.z};
  fn_vPushMovableObject(p_stA, &stC, J);
  const stVector N = stC.stNormal, P = stC.a_stPoint[0];
  // At most one of these two calls runs, since each needs exactly one supported object; with both
  // or neither supported nothing changes.
  if (!p_stA->Normale_Appui && p_stB->Normale_Appui) fn_vTakeSupport(p_stA, p_stB, N, P);
  if (!p_stB->Normale_Appui && p_stA->Normale_Appui) fn_vTakeSupport(p_stB, p_stA, N, P);
  return 1;
}
