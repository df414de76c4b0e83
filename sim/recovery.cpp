// Recovery of stuck and fallen cars.
#include "sim/recovery.h"

#include "core/shell_util.h"
#include "race/race_pending.h"
#include "race/roster.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/physics_race.h"
#include "sim/physics_util.h"
#include "sim/trigger.h"

// The timer packs two times in units of 1/4096 s: the grace left in the high half, the time
// counted in the low half. Short breaks in contact therefore do not restart the count; only a
// grace that runs out clears it.
int32_t fn_lUpdateCarRecoveryTimer(stCar *p_stCar) {
  stMeca &m = p_stCar->stMeca_;
  uint32_t &t = m.ulRecoveryTimer;
  const int32_t H = static_cast<int32_t>(t >> 16), L = static_cast<int32_t>(t & 0xFFFF);
  if (m.ax_stWheel[C_lBodyRecord].ucInContact || m.stOrientation.a_stRow[2].z < -0x8000) {
    // The grace goes back to 0.6 s; the part of it that had run out counts on the body.
    // Mend: a timer at 0 had no grace running: only the step counts.
    const int32_t lGraceLeft = t == 0 ? 0x999 : H;
    // With 0.5 s of the 0.6 s grace left, the 0.1 s already spent off the body is added along with
    // the step.
    int32_t lNewL = L + ((g_lDeltaTime + 0x9999 - (lGraceLeft << 4)) >> 4);
    // Capped so that the count cannot carry into the grace half.
    if (lNewL > 0xFFFF) lNewL = 0xFFFF;
    if (lNewL < 0) lNewL = 0;
    t = static_cast<uint32_t>(lNewL) + (0x999u << 16);
  } else if (t != 0) {
    // While the grace runs down the count is kept unchanged; once it goes below zero both halves
    // are cleared.
    const int32_t d = (H << 4) - g_lDeltaTime;
    if (d < 0) t = 0;
    else t = (static_cast<uint32_t>(d >> 4) << 16) | static_cast<uint32_t>(L);
  }
  const int32_t lCounted = static_cast<int32_t>(t & 0xFFFF) << 4;
  // The reset clears the stored timer, but the value returned is still the one that caused it.
  if (lCounted > C_lRecoveryDelay) fn_vPutCarBackOnTrack(p_stCar);
  return lCounted;
}

void fn_vPutCarBackOnTrack(stCar *p_stCar) {
  stMeca &m = p_stCar->stMeca_;
  // Copied now because placing the car changes the contact point; it is the start of the movement
  // checked for trigger lines below.
  const stVector stKept = m.ax_stWheel[C_lBodyRecord].stContactPoint;
  const int32_t lCar = p_stCar->lCarIndex;
  // A car index outside the competitor table leaves both pointers null, so the cursor is not used.
  stCompetitor *p_stComp = lCar >= 0 && lCar < C_lNbMaxCompetitors ? &g_a_stCompetitor[lCar] : nullptr;
  const stTrackCursor *p_stCursor = p_stComp ? &g_a_stCompetitor[lCar].stCursor : nullptr;
  stStartPosition stAt{};
  const stWheel &b = m.ax_stWheel[C_lBodyRecord];
  if (b.p_stFaceObject) {
    const stObjet *p_stObj = b.p_stFaceObject;
    int64_t x = 0, y = 0, z = 0;
    const int16_t *a_wV =
        b.ucFaceIsQuad ? p_stObj->P_Quadrilatere[b.lFaceIndex].a_wVertex : p_stObj->P_Triangle[b.lFaceIndex].a_wVertex;
    const int32_t n = b.ucFaceIsQuad ? 4 : 3;
    // The target is the average of the face's corners, summed in 64 bits. For a triangle 0x5555 /
    // 65536 stands for one third: a sum of 9.0 gives just under 3.0.
    for (int32_t k = 0; k < n; ++k) {
      const stVector &v = p_stObj->P_Sommet[a_wV[k]];
      x += v.x, y += v.y, z += v.z;
    }
    if (n == 3)
      stAt.stPosition = {fn_rSat((x * 0x5555) >> 16), fn_rSat((y * 0x5555) >> 16), fn_rSat((z * 0x5555) >> 16)};
    else stAt.stPosition = {fn_rSat(x / 4), fn_rSat(y / 4), fn_rSat(z / 4)};
  } else if (p_stCursor && p_stCursor->p_stPoint) {
    stAt.stPosition = p_stCursor->p_stPoint->stPosition;
  } else {
    stAt.stPosition = m.stPosition;
  }
  if (g_bArcsLoaded && p_stCursor && p_stCursor->p_stPoint) stAt.stDirection = p_stCursor->p_stPoint->stDirection;
  else stAt.stDirection = m.stOrientation.a_stRow[0];
  // A direction with no horizontal part cannot be a heading.
  if (stAt.stDirection.x == 0 && stAt.stDirection.y == 0) stAt.stDirection = {C_rOne, 0, 0};
  m.ulRecoveryTimer = 0;
  fn_vResetCarDynamics(&m);
  fn_lPlaceCarOnGrid(p_stCar, &stAt, 0);
  fn_vReinitCamerasOfCar(p_stCar);
  // Runs after placement, so the segment ends at the new contact point. Remote competitors are
  // left out.
  if (!p_stComp || !(p_stComp->ulFlags & C_ulCompRemote))
    fn_vDispatchTriggerLines(p_stCar, &stKept, &m.ax_stWheel[C_lBodyRecord].stContactPoint);
}
