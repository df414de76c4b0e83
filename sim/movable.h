// Movable objects: decor pieces that can be knocked over and detached car parts,
// kept in one list and stepped as rigid bodies once they are in motion.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stObjet;
struct stContactSectors;
struct stTriangle;

constexpr tdrReal C_rObjectGravity = 10 * 0x10000; // per unit of mass
constexpr tdrReal C_rFallBelowSector = 8 * 0x10000;

// First vertex of the face and the face (its record begins with its unit normal).
struct stFaceHit {
  stVector stPoint;
  const stVector *p_stFace;
};

void fn_vStepMovableObject(stObjet *p_stObj);
uint8_t fn_ucFindObjectFaces(stObjet *p_stObj, const stContactSectors *p_stSectors, stFaceHit *p_stGround,
                             stFaceHit *p_stWall);
// Removes the object from the list; the later objects and their in-motion flags
// move down one place together.
void fn_vRemoveMovableObject(stObjet *p_stObj);
void fn_vMoveOriginToContactCentre(stObjet *p_stObj);
void fn_vCopyObjectShape(const stObjet *p_stSource, stObjet *p_stTarget);
// Room of the list: the placed objects and the spare records.
int32_t fn_lMovableRoom();
// Place of the object in the list (-1 when outside).
int32_t fn_lMovableIndex(const stObjet *p_stObj);
