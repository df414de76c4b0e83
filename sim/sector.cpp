// Sector queries.
#include "sim/sector.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/debugtools.h"
#include "core/error.h"
#include "sim/circuit.h"

namespace {
// Read only when the links are built, so a change has no effect until fn_vBuildVisibleSectors runs
// again.
tdrReal g_rVisibilityDistance = 300 * C_rOne;

// A negative neighbour count marks a disabled sector. Loops over Visibles then run zero times, so
// such a sector has no neighbours either.
bool fn_bEnabled(const stSecteur *p_stSector) { return p_stSector->Nb_Visibles >= 0; }

void fn_vAppend(stContactSectors *p_stOut, stSecteur *p_stSector) {
  // Checked before the write, so the fixed array is never overrun.
  if (p_stOut->lCount >= NB_MAX_SECTEURS_CONTACT) fn_vFatalError("MEMORY", "STATIC", "NB_MAX_SECTEURS_CONTACT");
  p_stOut->a_p_stSector[p_stOut->lCount++] = p_stSector;
}

// Grows the box by the radius on each side, in 64 bits so the bounds cannot overflow. It accepts a
// little more than a true sphere test near edges: with radius 2, a point 1.9 outside on two axes
// passes although it is about 2.7 away.
bool fn_bInWideBox(const stSecteur *p_stSector, const stVector *p_stP, tdrReal rRadius) {
  const int64_t r = rRadius;
  return p_stSector->Boite_Min.x - r <= p_stP->x && p_stP->x <= p_stSector->Boite_Max.x + r &&
         p_stSector->Boite_Min.y - r <= p_stP->y && p_stP->y <= p_stSector->Boite_Max.y + r &&
         p_stSector->Boite_Min.z - r <= p_stP->z && p_stP->z <= p_stSector->Boite_Max.z + r;
}
} // namespace

bool fn_bSectorContains(const stSecteur *p_stSector, const stVector *p_stP) {
  return M_bInBox(&p_stSector->Boite_Min, &p_stSector->Boite_Max, p_stP);
}

// Looks only at the given sector and its linked neighbours, with the given sector first in the
// list if it qualifies.
int32_t fn_lGetContactSectors(const stVector *p_stPoint, stSecteur *p_stSector, stContactSectors *p_stOut) {
  p_stOut->lCount = 0;
  if (fn_bEnabled(p_stSector) && M_bInBox(&p_stSector->Boite_Min, &p_stSector->Boite_Max, p_stPoint))
    fn_vAppend(p_stOut, p_stSector);
  const int32_t lNb = p_stSector->Nb_Visibles;
  for (int32_t i = 0; i < lNb; ++i) {
    stSecteur *p_stOther = p_stSector->Visibles[i];
    if (fn_bEnabled(p_stOther) && M_bInBox(&p_stOther->Boite_Min, &p_stOther->Boite_Max, p_stPoint))
      fn_vAppend(p_stOut, p_stOther);
  }
  return p_stOut->lCount;
}

// Searches the whole circuit instead of the links, so it also works when the given sector is
// disabled or the point has left its neighbourhood. The given sector is skipped in the loop
// because it was already handled.
int32_t fn_lGetContactSectorsWide(const stVector *p_stPoint, stSecteur *p_stSector, stContactSectors *p_stOut) {
  p_stOut->lCount = 0;
  if (fn_bEnabled(p_stSector) && fn_bSectorContains(p_stSector, p_stPoint)) fn_vAppend(p_stOut, p_stSector);
  for (int32_t i = 0; i < g_lNbSecteurs; ++i) {
    stSecteur *p_stOther = &Liste_Secteurs[i];
    if (p_stOther == p_stSector || !fn_bEnabled(p_stOther)) continue;
    if (fn_bSectorContains(p_stOther, p_stPoint)) fn_vAppend(p_stOut, p_stOther);
  }
  return p_stOut->lCount;
}

int32_t fn_lGetSectorsTouchingSphere(const stVector *p_stPoint, tdrReal rRadius, stSecteur *p_stSector,
                                     stContactSectors *p_stOut) {
  p_stOut->lCount = 0;
  if (fn_bEnabled(p_stSector) && fn_bInWideBox(p_stSector, p_stPoint, rRadius))
    p_stOut->a_p_stSector[p_stOut->lCount++] = p_stSector;
  const int32_t lNb = p_stSector->Nb_Visibles;
  // A full list ends the search quietly here, where the point queries raise a fatal error.
  // Neighbours are taken whether enabled or not.
  for (int32_t i = 0; i < lNb && p_stOut->lCount < NB_MAX_SECTEURS_CONTACT; ++i)
    if (fn_bInWideBox(p_stSector->Visibles[i], p_stPoint, rRadius))
      p_stOut->a_p_stSector[p_stOut->lCount++] = p_stSector->Visibles[i];
  return p_stOut->lCount;
}

// Where boxes overlap, the first sector in list order wins; a point in no enabled sector gives
// null.
stSecteur *fn_p_stFindSector(const stVector *p_stPoint) {
  for (int32_t i = 0; i < g_lNbSecteurs; ++i)
    if (fn_bEnabled(&Liste_Secteurs[i]) && fn_bSectorContains(&Liste_Secteurs[i], p_stPoint)) return &Liste_Secteurs[i];
  return nullptr;
}

stSecteur *fn_p_stFindDisabledNeighbour(stSecteur *p_stSector, const stVector *p_stPoint) {
  const int32_t lNb = p_stSector->Nb_Visibles;
  for (int32_t i = 0; i < lNb; ++i) {
    stSecteur *p_stOther = p_stSector->Visibles[i];
    if (!fn_bEnabled(p_stOther) && fn_bSectorContains(p_stOther, p_stPoint)) return p_stOther;
  }
  return nullptr;
}

void fn_vSetSectorLinkSet(int32_t lSet) {
  // The switch is a swap, so repeating it for the set already in use would bring the other one
  // back.
  if (lSet == g_lSectorLinkSet) return;
  g_lSectorLinkSet = lSet;
  for (int32_t i = 0; i < g_lNbSecteurs; ++i) {
    stSecteur *p_stS = &Liste_Secteurs[i];
    // The count and its list must move together. As the count also holds the disabled mark, a
    // sector can be enabled in one set and disabled in the other.
    std::swap(p_stS->Nb_Visibles, p_stS->Nb_Visibles_Alt);
    std::swap(p_stS->Visibles, p_stS->Visibles_Alt);
  }
}

// One face with either flag is enough to keep the sector; a route without faces gives 1. The
// sector must have a Route.
uint8_t fn_bRouteHasNoGround(const stSecteur *p_stSector) {
  const stObjet *p_stRoute = p_stSector->Route;
  for (int32_t i = 0; i < p_stRoute->Nb_Quadrilateres; ++i)
    if (p_stRoute->P_Quadrilatere[i].ucContactFlags & (C_ucContactGround | C_ucContactNoPatch)) return 0;
  for (int32_t i = 0; i < p_stRoute->Nb_Triangles; ++i)
    if (p_stRoute->P_Triangle[i].ucContactFlags & (C_ucContactGround | C_ucContactNoPatch)) return 0;
  return 1;
}

int32_t fn_lMarkInvalidSectors(stSecteur *a_stSectors, int32_t lCount) {
  int32_t lDisabled = 0;
  for (int32_t i = 0; i < lCount; ++i)
    if (fn_bEnabled(&a_stSectors[i]) && fn_bRouteHasNoGround(&a_stSectors[i])) {
      // Overwrites the neighbour count, but other sectors' lists still point here.
      a_stSectors[i].Nb_Visibles = -1;
      ++lDisabled;
    }
  if (lDisabled) fn_vDebugTrace("La visibilite n'est pas parfaite !! A revoir ...");
  return lDisabled;
}

// The middle of the vertices' bounding box, not their average: x values 0, 1 and 10 give 5.
// Without a route or vertices the result is the origin.
void fn_vGetSectorCentre(const stSecteur *p_stSector, stVector *p_stOut) {
  const stObjet *p_stRoute = p_stSector->Route;
  *p_stOut = {0, 0, 0};
  if (!p_stRoute || p_stRoute->Nb_Sommets <= 0) return;
  stVector stMin = p_stRoute->P_Sommet[0], stMax = stMin;
  for (int32_t i = 1; i < p_stRoute->Nb_Sommets; ++i) {
    const stVector &v = p_stRoute->P_Sommet[i];
    stMin = {std::min(stMin.x, v.x), std::min(stMin.y, v.y), std::min(stMin.z, v.z)};
    stMax = {std::max(stMax.x, v.x), std::max(stMax.y, v.y), std::max(stMax.z, v.z)};
  }
  *p_stOut = {fn_lWrapTo32((int64_t{stMin.x} + stMax.x) / 2), fn_lWrapTo32((int64_t{stMin.y} + stMax.y) / 2),
              fn_lWrapTo32((int64_t{stMin.z} + stMax.z) / 2)};
}

void fn_vSetVisibilityDistance(tdrReal rDistance) { g_rVisibilityDistance = rDistance; }
tdrReal fn_lGetVisibilityDistance() { return g_rVisibilityDistance; }

// Links sectors whose centres are close enough, visiting each pair once. The counts are cleared
// first because they serve as the append position; disabled sectors keep their mark.
void fn_vBuildVisibleSectors(stSecteur *a_stSectors, int32_t lCount) {
  for (int32_t i = 0; i < lCount; ++i)
    if (fn_bEnabled(&a_stSectors[i])) a_stSectors[i].Nb_Visibles = 0;
  for (int32_t i = 0; i < lCount; ++i) {
    if (!fn_bEnabled(&a_stSectors[i])) continue;
    stVector stCi;
    fn_vGetSectorCentre(&a_stSectors[i], &stCi);
    for (int32_t j = i + 1; j < lCount; ++j) {
      stVector stCj;
      fn_vGetSectorCentre(&a_stSectors[j], &stCj);
      // Sum of the x and y distances, ignoring height. Centres 200 and 150 apart give 350 and are
      // not linked at the default 300, although the straight line is 250.
      const int64_t llDist = std::llabs(int64_t{stCi.x} - stCj.x) + std::llabs(int64_t{stCi.y} - stCj.y);
      if (llDist >= g_rVisibilityDistance) continue;
      if (a_stSectors[i].Nb_Visibles >= NB_MAX_SECTEURS_VISIBLES)
        fn_vFatalError("MEMORY", "STATIC", "NB_MAX_SECTEURS_VISIBLES");
      a_stSectors[i].Visibles[a_stSectors[i].Nb_Visibles++] = &a_stSectors[j];
      // A disabled sector gets no link back, since its count is negative and would index before
      // the list. It is still listed by sector i, which lets fn_p_stFindDisabledNeighbour find it.
      if (fn_bEnabled(&a_stSectors[j])) {
        if (a_stSectors[j].Nb_Visibles >= NB_MAX_SECTEURS_VISIBLES)
          fn_vFatalError("MEMORY", "STATIC", "NB_MAX_SECTEURS_VISIBLES");
        a_stSectors[j].Visibles[a_stSectors[j].Nb_Visibles++] = &a_stSectors[i];
      }
    }
  }
  // Done last, so a sector disabled here stays in the lists just built.
  fn_lMarkInvalidSectors(a_stSectors, lCount);
}

// A point in the sector itself is visible whatever the view. Otherwise the first linked neighbour
// containing it decides, and a point in none of them is hidden.
uint8_t fn_bPointVisibleFromSector(int32_t lSector, const stVector *p_stPoint, const stViewPlane *p_stView) {
  if (lSector < 0 || lSector >= g_lNbSecteurs) return 0;
  const stSecteur *p_stSector = &Liste_Secteurs[lSector];
  if (fn_bSectorContains(p_stSector, p_stPoint)) return 1;
  for (int32_t i = 0; i < p_stSector->Nb_Visibles; ++i) {
    const stSecteur *p_stOther = p_stSector->Visibles[i];
    if (!fn_bSectorContains(p_stOther, p_stPoint)) continue;
    const stPrisme *p_stPrisme = p_stOther->Route ? p_stOther->Route->Englobant : nullptr;
    if (!p_stPrisme) return 1;
    const stVector stToCentre = {fn_lWrapSub(p_stPrisme->stCentre.x, p_stView->stPosition.x),
                                 fn_lWrapSub(p_stPrisme->stCentre.y, p_stView->stPosition.y),
                                 fn_lWrapSub(p_stPrisme->stCentre.z, p_stView->stPosition.z)};
    // Hidden only if the neighbour's bounding sphere lies wholly behind the view plane: with
    // radius 10, a centre 12 behind is hidden and one 8 behind is visible. This relies on a unit
    // view direction.
    return fn_rDotProduct(&p_stView->stDirection, &stToCentre) < -p_stPrisme->rRadius ? 0 : 1;
  }
  return 0;
}
uint8_t fn_bRecordVisibleFromSector(int32_t lSector, const stVector *p_stRecordPosition, const stViewPlane *p_stView) {
  return fn_bPointVisibleFromSector(lSector, p_stRecordPosition, p_stView);
}
// Judged by the object's position alone, so its size plays no part.
uint8_t fn_bObjectVisibleFromSector(int32_t lSector, const stObjet *p_stObj, const stViewPlane *p_stView) {
  return fn_bPointVisibleFromSector(lSector, &p_stObj->Position, p_stView);
}
