// Scene drawing: the visible sectors of a view with their objects, the movable decor
// pieces and detached car parts, the object-drawing primitives the cars, skid marks and
// animated objects use, and the tests whether a point lies in a sector that can be seen.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stObjet;
struct stDescText;
struct stSecteur;
struct stCar;

// Draw flags of fn_vDrawObject.
constexpr int32_t C_lDrawMain = 1;
constexpr int32_t C_lDrawMirror = 2;
constexpr int32_t C_lDrawAltQuads = 4;
// Modes of fn_vDrawPlacedObject: the sphere centre from the position or the first contact.
constexpr uint8_t C_ucPlacedAtPosition = 0;
constexpr uint8_t C_ucPlacedAtContact = 1;

extern uint8_t g_bSkipSphereTest;
extern uint32_t g_bRearMirrorOn;

// A {pointer, count} list header of the sector reader.
struct stListHeader {
  void *p_vFirst;
  int32_t lCount;
};

void fn_vDrawObject(stObjet *p_stObject, const stTransform *p_stCamera, stSecteur *p_stIgnored, int32_t lFlags);
void fn_vDrawPlacedObject(stObjet *p_stObject, const stDescText *p_stAppearance, const stTransform *p_stCamera,
                          stSecteur *p_stIgnored, uint8_t ucMode);
void RVM_fn_vStorePlacedObject(stObjet *p_stObject, const stDescText *p_stAppearance, const stTransform *p_stCamera);
void fn_vDrawMesh(stObjet *p_stObject, const stTransform *p_stCamera, const int32_t *a_lIntensity);
void fn_vDrawSectorObjects(stSecteur *p_stSector, const stTransform *p_stCamera, stSecteur *p_stCurrent);
void fn_vDrawVisibleSectors(stSecteur *p_stCurrent, const stTransform *p_stCamera);
void fn_vDrawMovableObjects(const stTransform *p_stCamera);
bool fn_bCarInViewSectors(int32_t lSector, const stCar *p_stCar, const stTransform *p_stCamera);
bool fn_bPointInViewSectors(const stSecteur *p_stSector, const stVector *p_stPoint, const stTransform *p_stCamera);
void fn_vClearListHeader(stListHeader *p_stHeader);
