// Sector queries: which sectors' boxes hold a point, the switch between the two
// visible-list sets, and the tools that build the lists and disable sectors
// without ground.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stSecteur;
struct stObjet;

constexpr int32_t NB_MAX_SECTEURS_CONTACT = 5;
constexpr int32_t NB_MAX_SECTEURS_VISIBLES = 80;

struct stContactSectors {
  int32_t lCount;
  stSecteur *a_p_stSector[NB_MAX_SECTEURS_CONTACT];
};

// Strict box test on the box as stored.
bool fn_bSectorContains(const stSecteur *p_stSector, const stVector *p_stPoint);
// The same, inlined for the searches that run for every contact point.
#define M_bInBox(p_stMin, p_stMax, p_stP)                                                                              \
  ((p_stMin)->x < (p_stP)->x && (p_stP)->x < (p_stMax)->x && (p_stMin)->y < (p_stP)->y && (p_stP)->y < (p_stMax)->y && \
   (p_stMin)->z < (p_stP)->z && (p_stP)->z < (p_stMax)->z)

int32_t fn_lGetContactSectors(const stVector *p_stPoint, stSecteur *p_stSector, stContactSectors *p_stOut);
int32_t fn_lGetContactSectorsWide(const stVector *p_stPoint, stSecteur *p_stSector, stContactSectors *p_stOut);
int32_t fn_lGetSectorsTouchingSphere(const stVector *p_stPoint, tdrReal rRadius, stSecteur *p_stSector,
                                     stContactSectors *p_stOut);
stSecteur *fn_p_stFindSector(const stVector *p_stPoint);
stSecteur *fn_p_stFindDisabledNeighbour(stSecteur *p_stSector, const stVector *p_stPoint);
void fn_vSetSectorLinkSet(int32_t lSet);
int32_t fn_lMarkInvalidSectors(stSecteur *a_stSectors, int32_t lCount);
uint8_t fn_bRouteHasNoGround(const stSecteur *p_stSector);
// Tool: every list must already have room for NB_MAX_SECTEURS_VISIBLES entries.
void fn_vBuildVisibleSectors(stSecteur *a_stSectors, int32_t lCount);
void fn_vSetVisibilityDistance(tdrReal rDistance);
tdrReal fn_lGetVisibilityDistance();
void fn_vGetSectorCentre(const stSecteur *p_stSector, stVector *p_stOut);

// Point visibility from sector lSector for a view at p_stViewPos looking along p_stViewDir.
struct stViewPlane {
  stVector stPosition;
  stVector stDirection;
};
uint8_t fn_bPointVisibleFromSector(int32_t lSector, const stVector *p_stPoint, const stViewPlane *p_stView);
uint8_t fn_bRecordVisibleFromSector(int32_t lSector, const stVector *p_stRecordPosition, const stViewPlane *p_stView);
uint8_t fn_bObjectVisibleFromSector(int32_t lSector, const stObjet *p_stObj, const stViewPlane *p_stView);
