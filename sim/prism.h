// Bounding prisms of cars and the intersection of two placed prisms, the one
// contact generator of the prism collisions.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "core/maths.h"
#include "sim/object3d.h"

struct stCar;
struct st3DCar;

constexpr int32_t C_lNbMaxPrismContacts = 16;

// Written by the intersection: unit normal from the first box towards the second,
// and the world positions of the corners found inside the other box.
struct stPrismContact {
  stVector stNormal;
  int32_t lCount;
  stVector a_stPoint[C_lNbMaxPrismContacts];
};

// Car prism enclosing every structure of the car's model (wheel structures placed
// at the wheels' local offsets); stored in the model and returned.
st3DCar *fn_vCreateCarPrisme(stCar *p_stCar);

// How far a prism reaches from its position on any axis, whatever its orientation: its
// centre's offset and its radius.
inline int64_t fn_llPrismeReach(const stPrisme *p_stP) {
  return static_cast<int64_t>(std::abs(p_stP->stCentre.x)) + std::abs(p_stP->stCentre.y) + std::abs(p_stP->stCentre.z) +
         p_stP->rRadius;
}

// Whether two positions lie more than llReach apart on some axis.
inline bool fn_bApartBeyond(const stVector *p_stPosA, const stVector *p_stPosB, int64_t llReach) {
  const int64_t a_llD[3] = {static_cast<int64_t>(p_stPosA->x) - p_stPosB->x,
                            static_cast<int64_t>(p_stPosA->y) - p_stPosB->y,
                            static_cast<int64_t>(p_stPosA->z) - p_stPosB->z};
  for (const int64_t llD : a_llD)
    if ((llD < 0 ? -llD : llD) > llReach) return true;
  return false;
}

// Whether prisms A and B at these positions lie too far apart on some axis to touch.
inline bool fn_bPrismesApart(const stPrisme *p_stA, const stVector *p_stPosA, const stPrisme *p_stB,
                             const stVector *p_stPosB) {
  return fn_bApartBeyond(p_stPosA, p_stPosB, fn_llPrismeReach(p_stA) + fn_llPrismeReach(p_stB));
}

// Mean penetration depth of prism B in prism A (0 when they do not touch). An
// orientation takes local vectors to world vectors (columns are the axes).
tdrReal fn_lCollidePrismes(const stPrisme *p_stA, const stMatrix *p_stOrientA, const stVector *p_stPosA,
                           const stPrisme *p_stB, const stMatrix *p_stOrientB, const stVector *p_stPosB,
                           stPrismContact *p_stContact);

// Component k (0 x, 1 y, 2 z) of a vector.
inline tdrReal &fn_rComp(stVector &v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
inline tdrReal fn_rComp(const stVector &v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
void fn_vTransposeMatrix(stMatrix *p_stOut, const stMatrix *p_stM);
// The car's display matrix as a matrix record.
stMatrix fn_stDisplayMatrixOf(const stCar *p_stCar);
