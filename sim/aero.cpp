// Aerodynamic forces.
#include "sim/aero.h"

#include <cmath>

#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/carbank.h"

// Turns the car's forward speed into drag, downforce and a pitch moment, then lays them along the
// axes of its orientation matrix. The gap to the car ahead can shrink the effective speed, and the
// ride height decides whether ground effect adds to both forces. Sums run in double and are
// saturated before the fixed-point projection, which overwrites the caller's force and torque
// vectors.
double fn_dRideHeightCm(const stCar *p_stCar) {
  const st3DCar *p_stModel = p_stCar->p_st3DCar;
  if (!p_stModel || !p_stModel->p_stPrisme) return -1.0;
  const stMeca &m = p_stCar->stMeca_;
  int64_t llSum = 0;
  for (int32_t i = 0; i < 4; ++i)
    llSum += static_cast<int64_t>(p_stCar->ax_stWheelDisplay[i].stOffset.z) - m.ax_stWheel[i].rRadius;
  const int64_t llBottom = static_cast<int64_t>(p_stModel->p_stPrisme->stCentre.z) - p_stModel->p_stPrisme->rHalfZ;
  return static_cast<double>(llBottom - llSum / 4) * 0.0015258789;
}

void fn_vComputeAeroForces(stCar *p_stCar, stVector *p_stForce, stVector *p_stTorque) {
  const stMeca &m = p_stCar->stMeca_;
  const stMatrix &o = m.stOrientation;
  const tdrReal u = fn_rDotProduct(&m.stVelocity, &o.a_stRow[0]);
  tdrReal uSlip = u;
  const stAeroTable *p_stAero = m.p_stAeroTable;
  const int32_t lCar = p_stCar->lCarIndex;
  const stCompetitor *p_stComp = lCar >= 0 && lCar < C_lNbMaxCompetitors ? &g_a_stCompetitor[lCar] : nullptr;
  // Mend: a gap of 0 was never measured (a car ahead is always some way ahead): no slipstream.
  if (p_stAero && p_stComp && p_stComp->rGapAhead > 0 && p_stComp->rGapAhead < p_stAero->rSlipstreamRange) {
    const tdrReal mn = p_stAero->rSlipstreamMin;
    // The factor rises linearly from the minimum at gap 0 to 1 at full range: a minimum of 0.8 at
    // half range gives 0.9.
    const tdrReal rFactor = mn + fn_rMul(C_rOne - mn, fn_rDiv(p_stComp->rGapAhead, p_stAero->rSlipstreamRange));
    uSlip = fn_rMul(u, rFactor);
  }
  const double q = uSlip / 65536.0;
  // Keeping the sign of q makes drag oppose reverse motion too, whereas Dn below is never positive
  // in either direction.
  const double D = -q * std::fabs(q);
  const bool bHuman = p_stComp && fn_bIsHumanCar(p_stComp);
  // Only a human car loses downforce in the slipstream; the others keep the full speed here.
  const double qn = (bHuman ? uSlip : u) / 65536.0;
  const double Dn = -(qn * qn);
  const float *A = &m.ax_fAero[2];
  double dDrag = (A[0] + C_dBaseDrag) * D + A[3] * D;
  double dDown = (C_dBaseDownforce + A[1] + A[4]) * Dn;
  const double dMoment = -(static_cast<double>(A[1]) * A[2] + static_cast<double>(A[4]) * A[5]) * Dn;
  const double h = fn_dRideHeightCm(p_stCar);
  // The moment is already fixed at this point, so ground effect changes the two forces alone.
  if (p_stAero && h > 0.0 && h < 20.0) {
    const stCurve &c6 = p_stAero->a_stCurve[5], &c3 = p_stAero->a_stCurve[2];
    dDown += fn_fCurveSampleAt(&c6, static_cast<float>((h - c6.fMin) * c6.fScale)) * Dn;
    dDrag += fn_fCurveSampleAt(&c3, static_cast<float>((h - c3.fMin) * c3.fScale)) * D;
  }
  const int32_t lDrag = fn_lSaturateToLong(dDrag), lDown = fn_lSaturateToLong(dDown);
  const int32_t lMoment = fn_lSaturateToLong(dMoment);
  for (int32_t k = 0; k < 3; ++k) {
    const tdrReal *r0 = &o.a_stRow[0].x, *r1 = &o.a_stRow[1].x, *r2 = &o.a_stRow[2].x;
    (&p_stForce->x)[k] = fn_rMul(lDrag, r0[k]) + fn_rMul(lDown, r2[k]);
    (&p_stTorque->x)[k] = fn_rMul(lMoment, r1[k]);
  }
}
