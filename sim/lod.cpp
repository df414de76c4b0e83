// Simulation level of detail.
#include "sim/lod.h"

#include <algorithm>
#include <cstdlib>

#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/contact.h"
#include "sim/integrate.h"
#include "sim/physics.h"
#include "sim/physics_race.h"
#include "sim/physics_util.h"
#include "sim/simplified.h"

// Splits the computer cars between full mechanics and the simplified model, then switches those
// whose model has to change. fn_vSelectMechanicsLevel first claims full mechanics for viewed cars
// and for cars that may not be simplified, then gives the full places left over to the nearest
// cars. A car's current model is held in its physics callback, which the two switch functions
// replace. The speed crosses a switch in ax_rFreeMotion, written on the way down and read on the
// way up. The two counters hold the resulting split.
int32_t g_lNbMechanicsCars;
int32_t g_lNbSimplifiedCars;

bool fn_bIsSimplified(const stCompetitor *p_stComp) { return p_stComp->pfn_vPhysics == fn_vStepSimplifiedCar; }

// The subtraction is done in 64 bits and saturated so that its sign survives: 0x7fffffff against
// -1 gives 2^31, held at the largest positive value instead of wrapping negative.
int32_t fn_lCompareDistances(const stDistanceEntry *p_stA, const stDistanceEntry *p_stB) {
  return fn_lSaturateTo32(int64_t{p_stA->rDistance} - p_stB->rDistance);
}

int32_t fn_bCanSimplifyCar(stCompetitor *p_stComp) {
  const stCompetitor &r = *p_stComp;
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  if (!fn_bIsZero(m.stImpulse1) || !fn_bIsZero(m.stImpulse2)) return 0;
  for (int32_t i = 0; i < 4; ++i)
    if (m.ax_stWheel[i].rPenetration != 0) return 0;
  if (int64_t{g_rRaceTime} - r.rLastImpactTime < 5 * int64_t{C_rOne}) return 0;
  if (r.lFailureLevel > 2) return 0;
  // A car that is already simplified skips the human and spin tests. The spin is summed over the
  // axes in steps of 1/256, so 390 is about 1.52.
  if (!fn_bIsSimplified(p_stComp)) {
    if (fn_lCompetitorIndex(p_stComp) < g_lNbRaceHumans) return 0;
    const stVector &w = m.stAngularVelocity;
    if (std::abs(w.x >> 8) + std::abs(w.y >> 8) + std::abs(w.z >> 8) > 390) return 0;
  }
  return 1;
}

int32_t fn_bSetSimplifiedMechanics(stCompetitor *p_stComp) {
  if (!fn_bCanSimplifyCar(p_stComp)) return 0;
  stCompetitor &r = *p_stComp;
  stMeca &m = p_stComp->p_stCar->stMeca_;
  r.pfn_vDriver = fn_vComputerDriverCallback;
  r.pfn_vPhysics = fn_vStepSimplifiedCar;
  m.ax_rFreeMotion[C_lFreeSpeed] = fn_rVectorLength(&m.stVelocity);
  // While this slot is still zero, fn_vSetFullMechanics seats the car on the faces of its sector
  // before it switches back.
  m.ax_rFreeMotion[0] = 0;
  for (stWheel &w : m.ax_stWheel) {
    w.p_stFaceObject = nullptr;
    w.ucInContact = 0;
    if (&w - m.ax_stWheel < 4) w.stLocalOffset.z = w.rRestPosition;
  }
  return 1;
}

// Just the size of the speed is kept for the switch, so the velocity is rebuilt along row 0 of the
// orientation and any sideways part is dropped.
void fn_vResetFullMechanicsMotion(stMeca *p_stMeca) {
  stMeca &m = *p_stMeca;
  m.stVelocity = fn_stScale(m.stOrientation.a_stRow[0], m.ax_rFreeMotion[C_lFreeSpeed]);
  m.stAngularVelocity = {0, 0, 0};
  // The angles of the reduced model from the body, with no drive torque left in the course slot.
  fn_vReadAnglesFromBody(&m);
}

void fn_vSetFullMechanics(stCompetitor *p_stComp) {
  stCar *p_stCar = p_stComp->p_stCar;
  stMeca &m = p_stCar->stMeca_;
  stCompetitor &r = *p_stComp;
  if (m.ax_rFreeMotion[0] == 0 && Liste_Secteurs && m.lSectorIndex >= 0 && m.lSectorIndex < g_lNbSecteurs)
    fn_vSeatCarOnFaces(p_stCar, &Liste_Secteurs[m.lSectorIndex]);
  r.pfn_vPhysics = fn_vStepCarMechanics;
  r.pfn_vDriver = fn_vComputerDriverCallback;
  fn_vResetFullMechanicsMotion(&m);
  for (int32_t i = 0; i < 4; ++i) {
    stWheel &w = m.ax_stWheel[i];
    w.p_stFaceObject = nullptr;
    w.ucInContact = 0;
    w.ucFlags = w.ucMarking = 0;
    w.stLocalOffset.z = w.rRestPosition;
    w.rSuspensionSpeed = 0;
  }
  fn_vUpdateWheelPositions(&m);
  fn_vUpdateWheelContacts(p_stCar);
}

void fn_vSelectMechanicsLevel(int32_t lLimit) {
  const int32_t H = g_lNbRaceHumans, Q = g_lNbRaceComputers;
  g_lNbMechanicsCars = H;
  g_lNbSimplifiedCars = 0;
  int32_t lFull = 0;
  uint32_t ulMask = 0;
  stDistanceEntry a_stEntry[C_lNbMaxCompetitors];
  int32_t lNbEntries = 0;
  const int32_t lViews = g_bSplitScreen ? 2 : 1;
  // View k follows competitor k until the cameras exist.
  for (int32_t v = 0; v < lViews && v < H + Q; ++v) {
    stCompetitor *p_stV = &g_a_stCompetitor[v];
    if (fn_bIsSimplified(p_stV)) fn_vSetFullMechanics(p_stV);
    if (!(ulMask & (1u << v)) && fn_bIsComputerCar(p_stV)) ++lFull;
    ulMask |= 1u << v;
    const stCompetitor &rv = *p_stV;
    // Cars outside the view's neighbour mask get the largest distance and so sort last. With two
    // views a car has two entries, and the mask test in the promotion loop skips the second.
    for (int32_t j = H; j < H + Q; ++j)
      a_stEntry[lNbEntries++] = {(rv.ulNeighbours & (1u << j)) ? rv.arNeighbourDistance[j] : 0x7fffffff, j};
  }
  for (int32_t j = H; j < H + Q; ++j) {
    if (ulMask & (1u << j)) continue;
    stCompetitor *p_stC = &g_a_stCompetitor[j];
    if (!fn_bCanSimplifyCar(p_stC)) {
      if (fn_bIsSimplified(p_stC)) fn_vSetFullMechanics(p_stC);
      ulMask |= 1u << j;
      ++lFull;
    }
    // A car that may be simplified is not counted as full here, so that the counts
    // match the split actually made and the nearest cars keep full mechanics.
  }
  // Example: Q = 7, lFull = 1 and lLimit = 4 give k = 4 simplified cars and e = 2 further full
  // places for the nearest cars.
  const int32_t k = std::max(0, std::min(Q - lFull, lLimit));
  g_lNbSimplifiedCars = k;
  g_lNbMechanicsCars = H + Q - k;
  int32_t e = Q - lFull - k;
  if (e > 0) {
    std::stable_sort(a_stEntry, a_stEntry + lNbEntries, [](const stDistanceEntry &a, const stDistanceEntry &b) {
      return fn_lCompareDistances(&a, &b) < 0;
    });
    for (int32_t n = 0; n < lNbEntries && e > 0; ++n) {
      const int32_t j = a_stEntry[n].lCar;
      if (ulMask & (1u << j)) continue;
      stCompetitor *p_stC = &g_a_stCompetitor[j];
      if (fn_bIsSimplified(p_stC)) fn_vSetFullMechanics(p_stC);
      ulMask |= 1u << j;
      --e;
    }
  }
  for (int32_t j = H; j < H + Q; ++j) {
    stCompetitor *p_stC = &g_a_stCompetitor[j];
    if (!(ulMask & (1u << j)) && !fn_bIsSimplified(p_stC)) fn_bSetSimplifiedMechanics(p_stC);
  }
}
