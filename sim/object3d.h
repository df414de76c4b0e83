// 3D objects: the one geometry record of the game (sector routes, decor, movable
// pieces, car parts), its faces, contact points and event links, and the two
// object layouts read from block files.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/maths.h"

struct stKSBFFile;
struct stSecteur;
struct stEventAction;
struct stSectorSprite;

// Render flags of a face.
constexpr uint8_t C_ucFaceFlat = 0x10;
constexpr uint8_t C_ucFaceGouraud = 0x20;
constexpr uint8_t C_ucFaceTextured = 0x40;
// Contact flags of a face.
constexpr uint8_t C_ucContactProbe = 0x02;
constexpr uint8_t C_ucContactGround = 0x08;
constexpr uint8_t C_ucContactNoPatch = 0x20; // also a wall face for the car's probes
// Bit of the second flag byte set on faces bound to an animated texture group.
constexpr uint8_t C_ucFlags2AnimatedTexture = 0x10;

// Object kinds set by the readers.
constexpr uint8_t C_ucObjectRoute = 1;
constexpr uint8_t C_ucObjectCarStructure = 2;
constexpr uint8_t C_ucObjectDecor = 4;
constexpr uint8_t C_ucObjectIdealTrack = 10;

// Bounding prism: half extents, half diagonal and centre in the object's frame (28 bytes on disk).
struct stPrisme {
  tdrReal rHalfX, rHalfY, rHalfZ;
  tdrReal rRadius;
  stVector stCentre;
};
static_assert(sizeof(stPrisme) == 28);
constexpr size_t C_ulPrismeFileSize = 28;

// Texture of a textured face: index then (u, v) per vertex in texel units.
struct stFaceTexture {
  int16_t wTexture;
  float a_fUV[4][2]; // triangles use three
};

// The face's colour, or its texture when the render flags hold the texture bit.
struct stFaceDesign {
  uint32_t ulColour;
  stFaceTexture *T_Des;
};

struct stTriangle {
  stVector stNormal;
  stFaceDesign Des_T;
  int16_t a_wVertex[3];
  uint8_t ucRenderFlags;
  uint8_t ucFlags2;
  uint8_t ucContactFlags;
  uint8_t ucBump; // surface record index and bump kind
  int16_t wFileValue;
  uint8_t a_ucRunTime[4];
};

struct stBumpPatch {
  float a_fCoef[21]; // c20 truncated holds the mode bits
};
static_assert(sizeof(stBumpPatch) == 84);

struct stQuadrilatere {
  stVector stNormal;
  stVector stNormal012; // half (V0, V1, V2)
  stVector stNormal023; // half (V0, V2, V3)
  stFaceDesign Des_T;
  int16_t a_wVertex[4];
  uint8_t ucRenderFlags;
  uint8_t ucFlags2;
  uint8_t ucContactFlags;
  uint8_t ucBump;
  uint8_t a_ucSpare[2];
  int16_t wFileValue;
  uint8_t a_ucRunTime[4];
  stBumpPatch *Patch;
};

// Contact point of an object (64 bytes on disk).
constexpr size_t C_ulContactFileSize = 64;
constexpr int32_t C_lContactTouchGround = 0x01;
constexpr int32_t C_lContactTouchWall = 0x02;
struct stContact {
  tdrReal rRadius;
  stVector stLocal;
  stVector stWorld;
  tdrReal rMass;
  stVector stForce;
  int32_t a_lSpare[3];
  stSecteur *p_stSector;
  int32_t lState;
};

// Doubly linked event link of an object.
struct stEventLink {
  int32_t lValue;
  stEventAction *p_stAction;
  stEventLink *p_stPrev;
  stEventLink *p_stNext;
};

struct stQuadBoxes;

struct stObjet {
  int16_t Nb_Sommets;
  int16_t Nb_Triangles;
  int16_t Nb_Quadrilateres;
  uint8_t Type;
  uint8_t ucSpare;
  tdrReal Rayon;
  stVector *P_Sommet;
  stVector *P_Normale;
  stTriangle *P_Triangle;
  stQuadrilatere *P_Quadrilatere;
  int32_t a_lDrawWords[3];
  tdrReal Masse;
  tdrReal Frottement;
  stVector Inertie;
  int32_t Nb_Contacts;
  stPrisme *Englobant;
  stEventAction *Actions;
  int32_t Resistance;
  stMatrix Matrice;
  stVector Point_Appui;
  const stVector *Normale_Appui;
  stVector Force;
  stVector Couple;
  stVector Vitesse;
  stVector Position;
  stVector Vitesse_Angulaire;
  stEventLink *Liste_Evenements;
  int32_t lRunTimeWord;
  stContact *Contacts;
  int32_t a_lRunTimeWords[4];
  uint8_t *Liste_Des_I;
  // Sector sprites (filled by the renderer's sprite loader): count, two endpoints each.
  int32_t lNbSprites;
  stVector *p_stSpritePoints;
  stSectorSprite *p_stSprites;
  // Room of the face arrays while the older layout's faces are appended.
  int32_t lTriangleRoom;
  int32_t lQuadRoom;
  // The x and y extents of the quads of a sector's route, built once its faces are read.
  const stQuadBoxes *p_stQuadBoxes = nullptr;
};

// The x and y extents of each quad of one object (its vertices' lowest and highest x and y),
// in the quads' order: the contact search rejects a face from them without reading the face
// or its vertices. A quad without the ground bit has the empty extents (lowest above
// highest) that no square contains. Valid only for the object, face and vertex arrays it was
// built from, which a route keeps as read.
struct stQuadBox {
  tdrReal rLowX, rHighX, rLowY, rHighY;
};
struct stQuadBoxes {
  const stObjet *p_stObject;
  const stVector *p_stVertices;
  const stQuadrilatere *p_stQuads;
  int32_t lNbQuads;
  stQuadBox *a_stBox;
};
// Builds the object's quad extents in the reader's memory.
void fn_vBuildQuadBoxes(stObjet *p_stObj);
// The quad extents of the object when they were built for it as it is now, else nullptr.
inline const stQuadBoxes *fn_p_stQuadBoxesOf(const stObjet *p_stObj) {
  const stQuadBoxes *p_st = p_stObj->p_stQuadBoxes;
  if (p_st == nullptr || p_st->p_stObject != p_stObj || p_st->p_stVertices != p_stObj->P_Sommet ||
      p_st->p_stQuads != p_stObj->P_Quadrilatere || p_st->lNbQuads != p_stObj->Nb_Quadrilateres)
    return nullptr;
  return p_st;
}

// Raw texture switch: texture numbers are kept as read (animation models).
extern uint8_t g_ucRawTextureSwitch;
// Texture project of the circuit's route faces (read at the start of the RTE section).
extern char g_szCurrentTextureProject[256];

// Newer layout into a record the caller allocated.
void fn_vReadBinaryObject(stObjet *p_stObj, stKSBFFile *p_stFile);
// Older layout: a new object; its faces are read by fn_vReadBinaryFace.
stObjet *Lecture_Objet(stKSBFFile *p_stFile, const char *szProject, int32_t lTextureSet, int32_t lFaceForm);

// The at-rest state both readers leave: identity orientation, zero motion and run-time words.
void fn_vSetObjectAtRest(stObjet *p_stObj);
// Bounding prism from the vertices (allocated in the caller's mode); returns its radius.
tdrReal fn_lCreateObjectPrisme(stObjet *p_stObj);

// Allocation for the readers: zeroed, in the caller's memory mode; NULL for size 0.
// A failure is the fatal "MEMORY" "ALLOCIN" with the record and function names.
void *fn_p_vReaderAlloc(size_t ulSize, const char *szRecord, const char *szFunction);
// A count read from a file must fit what is left of the stream at ulItemBytes each.
void fn_vCheckCount(int64_t llCount, size_t ulItemBytes, stKSBFFile *p_stFile, const char *szWhat);
// Little-endian field readers.
int32_t fn_lReadI32(stKSBFFile *p_stFile);
int16_t fn_wReadI16(stKSBFFile *p_stFile);
void fn_vReadVector(stVector *p_stV, stKSBFFile *p_stFile);
void fn_vReadMatrix(stMatrix *p_stM, stKSBFFile *p_stFile);
float fn_fReadFloat(stKSBFFile *p_stFile);
void fn_vReadPrisme(stPrisme *p_stPrisme, stKSBFFile *p_stFile);
void fn_vReadContact(stContact *p_stContact, stKSBFFile *p_stFile);
// The fatal file error of the circuit and object readers: "BINARY" with the file's name.
[[noreturn]] void fn_vBadFile(stKSBFFile *p_stFile, const char *szWhat);
