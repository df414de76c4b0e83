// 3D objects: the newer and older layouts, the at-rest state and the bounding prism.
#include "sim/object3d.h"

#include <cstring>

#include "core/erm.h"
#include "core/error.h"
#include "core/ksbf.h"
#include "core/mmg.h"
#include "render/object_faces.h"
#include "render/transform.h"
#include "render/tex_project.h"

// Reads 3D objects from a binary file in two layouts, and builds the bounding prism and the ground
// boxes from their geometry. Both readers check each count against the bytes left in the file
// before they allocate, take zeroed memory from fn_p_vReaderAlloc and finish with
// fn_vSetObjectAtRest. fn_vReadBinaryObject fills a record supplied by the caller, while
// Lecture_Objet allocates one and returns it. Bad data and failed allocations go to
// fn_vFatalError, and the code after those calls relies on it not returning. This switch makes the
// newer layout keep texture numbers as the file gives them.
uint8_t g_ucRawTextureSwitch = 0;
// Project in which fn_vReadNewTexture looks up texture numbers, so it must be set before a
// newer-layout object is read with the raw switch off.
char g_szCurrentTextureProject[256] = "";

// A size of 0 gives null, so empty arrays are null pointers and must be guarded by their counts.
// Other blocks come back zeroed, and the readers rely on this for fields that the file does not
// hold.
void *fn_p_vReaderAlloc(size_t ulSize, const char *szRecord, const char *szFunction) {
  if (ulSize == 0) return nullptr;
  void *p_v = MEM_fn_p_vAlloc(ulSize);
  Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow);
  if (p_v == nullptr) fn_vFatalError("MEMORY", "ALLOCIN", szRecord, szFunction);
  std::memset(p_v, 0, ulSize);
  return p_v;
}

void fn_vBadFile(stKSBFFile *p_stFile, const char *szWhat) { fn_vFatalError("BINARY", szWhat, p_stFile->szName); }

// Refuses a count that the rest of the file cannot hold, before memory is taken for it. Dividing
// the bytes left avoids an overflowing product: with 23999 bytes left and 24 per item the quotient
// is 999, so a count of 1000 is refused.
void fn_vCheckCount(int64_t llCount, size_t ulItemBytes, stKSBFFile *p_stFile, const char *szWhat) {
  if (llCount < 0) fn_vBadFile(p_stFile, szWhat);
  if (ulItemBytes == 0) ulItemBytes = 1;
  if (static_cast<uint64_t>(llCount) > KSBF_fn_ullBytesRemaining(p_stFile) / ulItemBytes) fn_vBadFile(p_stFile, szWhat);
}

int32_t fn_lReadI32(stKSBFFile *p_stFile) { return static_cast<int32_t>(KSBF_fn_ulReadU32(p_stFile)); }
int16_t fn_wReadI16(stKSBFFile *p_stFile) { return static_cast<int16_t>(KSBF_fn_uwReadU16(p_stFile)); }
void fn_vReadVector(stVector *p_stV, stKSBFFile *p_stFile) {
  p_stV->x = fn_lReadI32(p_stFile);
  p_stV->y = fn_lReadI32(p_stFile);
  p_stV->z = fn_lReadI32(p_stFile);
}
void fn_vReadMatrix(stMatrix *p_stM, stKSBFFile *p_stFile) {
  for (stVector &stRow : p_stM->a_stRow) fn_vReadVector(&stRow, p_stFile);
}
// The word's bits are taken as a float rather than converted: 0x3F800000 gives 1.0, not a large
// number.
float fn_fReadFloat(stKSBFFile *p_stFile) {
  const uint32_t ul = KSBF_fn_ulReadU32(p_stFile);
  float f;
  std::memcpy(&f, &ul, sizeof f);
  return f;
}
void fn_vReadPrisme(stPrisme *p_stPrisme, stKSBFFile *p_stFile) {
  p_stPrisme->rHalfX = fn_lReadI32(p_stFile);
  p_stPrisme->rHalfY = fn_lReadI32(p_stFile);
  p_stPrisme->rHalfZ = fn_lReadI32(p_stFile);
  p_stPrisme->rRadius = fn_lReadI32(p_stFile);
  fn_vReadVector(&p_stPrisme->stCentre, p_stFile);
}
void fn_vReadContact(stContact *p_stContact, stKSBFFile *p_stFile) {
  p_stContact->rRadius = fn_lReadI32(p_stFile);
  fn_vReadVector(&p_stContact->stLocal, p_stFile);
  fn_vReadVector(&p_stContact->stWorld, p_stFile);
  p_stContact->rMass = fn_lReadI32(p_stFile);
  fn_vReadVector(&p_stContact->stForce, p_stFile);
  for (int32_t &l : p_stContact->a_lSpare) l = fn_lReadI32(p_stFile);
  (void)fn_lReadI32(p_stFile); // the sector word is a run-time pointer
  // With no sector here, fn_vStepMovableObject has no place to start its search from until a
  // sector is stored in contact 0.
  p_stContact->p_stSector = nullptr;
  p_stContact->lState = fn_lReadI32(p_stFile);
}

// Builds one box per quad in the x-y plane, at the same index as the quad. The boxes hold copies
// of the vertex coordinates, so they must be built again if the vertices are moved afterwards.
void fn_vBuildQuadBoxes(stObjet *p_stObj) {
  const int32_t lNb = p_stObj->Nb_Quadrilateres > 0 ? p_stObj->Nb_Quadrilateres : 0;
  stQuadBoxes *p_st =
      static_cast<stQuadBoxes *>(fn_p_vReaderAlloc(sizeof(stQuadBoxes), "Quad boxes", "fn_vBuildQuadBoxes"));
  p_st->a_stBox =
      static_cast<stQuadBox *>(fn_p_vReaderAlloc(lNb * sizeof(stQuadBox), "Quad boxes", "fn_vBuildQuadBoxes"));
  for (int32_t q = 0; q < lNb; ++q) {
    const stQuadrilatere &f = p_stObj->P_Quadrilatere[q];
    stQuadBox &b = p_st->a_stBox[q];
    if (!(f.ucContactFlags & C_ucContactGround)) {
      // A quad that is not ground gets an inverted box, its low bounds above its high ones, so no
      // point can lie inside it and the indices still match the quads.
      b = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
      continue;
    }
    const stVector &v0 = p_stObj->P_Sommet[f.a_wVertex[0]];
    b = {v0.x, v0.x, v0.y, v0.y};
    // Widens the box from the first vertex: corners at x = 1, 4, 4, 1 and y = 0, 0, 2, 2 end as 1
    // to 4 and 0 to 2.
    for (int32_t i = 1; i < 4; ++i) {
      const stVector &v = p_stObj->P_Sommet[f.a_wVertex[i]];
      b.rLowX = v.x < b.rLowX ? v.x : b.rLowX;
      b.rHighX = v.x > b.rHighX ? v.x : b.rHighX;
      b.rLowY = v.y < b.rLowY ? v.y : b.rLowY;
      b.rHighY = v.y > b.rHighY ? v.y : b.rHighY;
    }
  }
  p_st->p_stObject = p_stObj;
  p_st->p_stVertices = p_stObj->P_Sommet;
  p_st->p_stQuads = p_stObj->P_Quadrilatere;
  p_st->lNbQuads = lNb;
  p_stObj->p_stQuadBoxes = p_st;
}

// Clears motion, support and run-time links but leaves geometry, mass and contacts alone. The
// readers call it last, as a record passed in by a caller may hold old values in these fields.
void fn_vSetObjectAtRest(stObjet *p_stObj) {
  p_stObj->Actions = nullptr;
  fn_vSetIdentityMatrix(&p_stObj->Matrice);
  p_stObj->Point_Appui = {0, 0, 0};
  p_stObj->Normale_Appui = nullptr;
  p_stObj->Force = {0, 0, 0};
  p_stObj->Couple = {0, 0, 0};
  p_stObj->Vitesse = {0, 0, 0};
  p_stObj->Position = {0, 0, 0};
  p_stObj->Vitesse_Angulaire = {0, 0, 0};
  p_stObj->Liste_Evenements = nullptr;
  p_stObj->lRunTimeWord = 0;
  std::memset(p_stObj->a_lRunTimeWords, 0, sizeof p_stObj->a_lRunTimeWords);
  std::memset(p_stObj->a_lDrawWords, 0, sizeof p_stObj->a_lDrawWords);
}

// Gives the object a new prism fitted to its vertices and returns the radius. An object without
// vertices still gets a prism, with all fields zero, and the result is 0.
tdrReal fn_lCreateObjectPrisme(stObjet *p_stObj) {
  stPrisme *p_stPrisme =
      static_cast<stPrisme *>(fn_p_vReaderAlloc(sizeof(stPrisme), "Englobant", "fn_lCreateObjectPrisme"));
  p_stObj->Englobant = p_stPrisme;
  if (p_stObj->Nb_Sommets <= 0 || p_stObj->P_Sommet == nullptr) return 0;
  // Both corners start from the first vertex, not from zero, so that a model lying away from the
  // origin does not get a box stretched to reach it.
  stVector stMin = p_stObj->P_Sommet[0], stMax = stMin;
  for (int32_t i = 1; i < p_stObj->Nb_Sommets; ++i) {
    const stVector &v = p_stObj->P_Sommet[i];
    if (v.x < stMin.x) stMin.x = v.x;
    if (v.y < stMin.y) stMin.y = v.y;
    if (v.z < stMin.z) stMin.z = v.z;
    if (v.x > stMax.x) stMax.x = v.x;
    if (v.y > stMax.y) stMax.y = v.y;
    if (v.z > stMax.z) stMax.z = v.z;
  }
  // Halves and centres in 64 bits: extents may span the whole range.
  p_stPrisme->rHalfX = fn_lWrapTo32((static_cast<int64_t>(stMax.x) - stMin.x) / 2);
  p_stPrisme->rHalfY = fn_lWrapTo32((static_cast<int64_t>(stMax.y) - stMin.y) / 2);
  p_stPrisme->rHalfZ = fn_lWrapTo32((static_cast<int64_t>(stMax.z) - stMin.z) / 2);
  // Example: vertices from x = 1.0 to 5.0 give a half size of 2.0 and a centre of 3.0.
  p_stPrisme->stCentre = {fn_lWrapTo32((static_cast<int64_t>(stMax.x) + stMin.x) / 2),
                          fn_lWrapTo32((static_cast<int64_t>(stMax.y) + stMin.y) / 2),
                          fn_lWrapTo32((static_cast<int64_t>(stMax.z) + stMin.z) / 2)};
  // The radius is half the box diagonal, so halves of 2.0, 3.0 and 6.0 give 7.0. It is worked out
  // in doubles because the squares of 16.16 values do not fit in 32 bits.
  const double dX = p_stPrisme->rHalfX / 65536.0, dY = p_stPrisme->rHalfY / 65536.0, dZ = p_stPrisme->rHalfZ / 65536.0;
  p_stPrisme->rRadius = fn_rFromFloat(__builtin_sqrt(dX * dX + dY * dY + dZ * dZ));
  return p_stPrisme->rRadius;
}

namespace {

constexpr const char *C_szNewReader = "fn_vReadBinaryObject";

// Faces index P_Sommet without further tests, for example in fn_vBuildQuadBoxes, so a bad index
// must stop the reading here. Nb_Sommets has to be stored before the first face is read.
void fn_vCheckVertex(int16_t wIndex, const stObjet *p_stObj, stKSBFFile *p_stFile) {
  if (wIndex < 0 || wIndex >= p_stObj->Nb_Sommets) fn_vBadFile(p_stFile, "FACEVERTEX");
}

// Texture part of a textured face of the newer layout.
void fn_vReadNewTexture(stFaceDesign *p_stDesign, uint8_t *p_ucFlags, int32_t lNbVertices, const char *szRecord,
                        stKSBFFile *p_stFile) {
  const int16_t wTexture = fn_wReadI16(p_stFile);
  int32_t a_lUV[8] = {};
  // The coordinates are read before the texture is resolved, so the file position is right even
  // when the face turns out to have no texture. The array has room for the four pairs of a quad.
  for (int32_t i = 0; i < 2 * lNbVertices; ++i) a_lUV[i] = KSBF_fn_ucReadU8(p_stFile);
  int32_t lIndex = wTexture;
  if (!g_ucRawTextureSwitch) {
    // The number -1 stands for texture 0 and skips the lookup. With the raw switch on, even -1 is
    // stored unchanged.
    if (wTexture == -1) {
      lIndex = 0;
    } else {
      lIndex = fn_lFindTextureInProject(g_szCurrentTextureProject, wTexture, a_lUV, lNbVertices);
      // A result of -1 turns the face into a flat one of colour 0. The whole flag byte is
      // replaced, so the caller's textured bit goes too and no texture record is allocated.
      if (lIndex == -1) {
        *p_ucFlags = C_ucFaceFlat;
        p_stDesign->ulColour = 0;
        return;
      }
      // A result of -2 makes it a Gouraud face whose colour is the first word of the coordinate
      // array, read after the lookup has been given that array.
      if (lIndex == -2) {
        *p_ucFlags = C_ucFaceGouraud;
        p_stDesign->ulColour = static_cast<uint32_t>(a_lUV[0]);
        return;
      }
    }
  }
  stFaceTexture *p_stTex =
      static_cast<stFaceTexture *>(fn_p_vReaderAlloc(sizeof(stFaceTexture), szRecord, C_szNewReader));
  p_stTex->wTexture = static_cast<int16_t>(lIndex);
  for (int32_t i = 0; i < lNbVertices; ++i) {
    // The coordinates are stored without scaling, so a value of 128 becomes 128.0.
    p_stTex->a_fUV[i][0] = static_cast<float>(a_lUV[2 * i]);
    p_stTex->a_fUV[i][1] = static_cast<float>(a_lUV[2 * i + 1]);
  }
  p_stDesign->T_Des = p_stTex;
}

} // namespace

void fn_vReadBinaryObject(stObjet *p_stObj, stKSBFFile *p_stFile) {
  const int16_t wNv = fn_wReadI16(p_stFile);
  const int16_t wNt = fn_wReadI16(p_stFile);
  const int16_t wNq = fn_wReadI16(p_stFile);
  p_stObj->Type = KSBF_fn_ucReadU8(p_stFile);
  p_stObj->Rayon = fn_lReadI32(p_stFile);
  // Each vertex takes 24 bytes in the file, a position and a normal of three 32-bit words each.
  fn_vCheckCount(wNv, 24, p_stFile, "NBSOMMETS");
  // Mend: the renderer's vertex work arrays take this many vertices of one object.
  if (wNv > C_lNbMaxTransformVertices) fn_vBadFile(p_stFile, "NBSOMMETS");
  fn_vCheckCount(wNt, 32, p_stFile, "NBTRIANGLES");
  fn_vCheckCount(wNq, 62, p_stFile, "NBQUADS");
  p_stObj->Nb_Sommets = wNv;
  p_stObj->Nb_Triangles = wNt;
  p_stObj->Nb_Quadrilateres = wNq;
  p_stObj->P_Sommet = nullptr;
  p_stObj->P_Normale = nullptr;
  if (wNv > 0) {
    p_stObj->P_Sommet = static_cast<stVector *>(
        fn_p_vReaderAlloc(wNv * sizeof(stVector), "_p_stObj->P_Sommet || _p_stObj->P_Normale", C_szNewReader));
    p_stObj->P_Normale = static_cast<stVector *>(
        fn_p_vReaderAlloc(wNv * sizeof(stVector), "_p_stObj->P_Sommet || _p_stObj->P_Normale", C_szNewReader));
    // Positions and normals alternate in this layout; in the older one all the normals follow the
    // faces.
    for (int32_t i = 0; i < wNv; ++i) {
      fn_vReadVector(&p_stObj->P_Sommet[i], p_stFile);
      fn_vReadVector(&p_stObj->P_Normale[i], p_stFile);
    }
  }
  p_stObj->P_Triangle = static_cast<stTriangle *>(
      fn_p_vReaderAlloc(wNt > 0 ? wNt * sizeof(stTriangle) : 0, "_p_stObj->P_Triangle", C_szNewReader));
  for (int32_t i = 0; i < wNt; ++i) {
    stTriangle *p_stTri = &p_stObj->P_Triangle[i];
    fn_vReadVector(&p_stTri->stNormal, p_stFile);
    for (int16_t &w : p_stTri->a_wVertex) {
      w = fn_wReadI16(p_stFile);
      fn_vCheckVertex(w, p_stObj, p_stFile);
    }
    p_stTri->ucRenderFlags = KSBF_fn_ucReadU8(p_stFile);
    p_stTri->ucFlags2 = KSBF_fn_ucReadU8(p_stFile);
    p_stTri->ucContactFlags = KSBF_fn_ucReadU8(p_stFile);
    p_stTri->ucBump = KSBF_fn_ucReadU8(p_stFile);
    p_stTri->wFileValue = fn_wReadI16(p_stFile);
    // fn_vReadNewTexture may rewrite ucRenderFlags, so after this the stored flags can differ from
    // those in the file.
    if (p_stTri->ucRenderFlags & C_ucFaceTextured)
      fn_vReadNewTexture(&p_stTri->Des_T, &p_stTri->ucRenderFlags, 3, "_p_stObj->P_Triangle[lI].Des_T.T_Des", p_stFile);
    else p_stTri->Des_T.ulColour = KSBF_fn_ulReadU32(p_stFile);
  }
  p_stObj->P_Quadrilatere = static_cast<stQuadrilatere *>(
      fn_p_vReaderAlloc(wNq > 0 ? wNq * sizeof(stQuadrilatere) : 0, "_p_stObj->P_Quadrilatere", C_szNewReader));
  for (int32_t i = 0; i < wNq; ++i) {
    stQuadrilatere *p_stQuad = &p_stObj->P_Quadrilatere[i];
    fn_vReadVector(&p_stQuad->stNormal, p_stFile);
    fn_vReadVector(&p_stQuad->stNormal012, p_stFile);
    fn_vReadVector(&p_stQuad->stNormal023, p_stFile);
    for (int16_t &w : p_stQuad->a_wVertex) {
      w = fn_wReadI16(p_stFile);
      fn_vCheckVertex(w, p_stObj, p_stFile);
    }
    p_stQuad->ucRenderFlags = KSBF_fn_ucReadU8(p_stFile);
    p_stQuad->ucFlags2 = KSBF_fn_ucReadU8(p_stFile);
    p_stQuad->ucContactFlags = KSBF_fn_ucReadU8(p_stFile);
    p_stQuad->ucBump = KSBF_fn_ucReadU8(p_stFile);
    p_stQuad->wFileValue = fn_wReadI16(p_stFile);
    if (p_stQuad->ucRenderFlags & C_ucFaceTextured)
      fn_vReadNewTexture(&p_stQuad->Des_T, &p_stQuad->ucRenderFlags, 4, "_p_stObj->P_Quadrilatere[lI].Des_T.T_Des",
                         p_stFile);
    else p_stQuad->Des_T.ulColour = KSBF_fn_ulReadU32(p_stFile);
    // The file has no patch for a quad, so the pointer starts out null.
    p_stQuad->Patch = nullptr;
  }
  std::memset(p_stObj->a_lDrawWords, 0, sizeof p_stObj->a_lDrawWords);
  p_stObj->Masse = fn_lReadI32(p_stFile);
  p_stObj->Frottement = fn_lReadI32(p_stFile);
  fn_vReadVector(&p_stObj->Inertie, p_stFile);
  p_stObj->Englobant = nullptr;
  // A byte tells whether a prism follows. Without one Englobant stays null, and
  // fn_ucFindObjectFaces then reports no faces for the object.
  if (KSBF_fn_ucReadU8(p_stFile) != 0) {
    p_stObj->Englobant =
        static_cast<stPrisme *>(fn_p_vReaderAlloc(sizeof(stPrisme), "_p_stObj->Englobant", C_szNewReader));
    fn_vReadPrisme(p_stObj->Englobant, p_stFile);
  }
  const int32_t lNbContacts = fn_lReadI32(p_stFile);
  fn_vCheckCount(lNbContacts, C_ulContactFileSize, p_stFile, "NBCONTACTS");
  p_stObj->Nb_Contacts = lNbContacts;
  p_stObj->Contacts =
      static_cast<stContact *>(fn_p_vReaderAlloc(lNbContacts * sizeof(stContact), "_p_stObj->Contacts", C_szNewReader));
  for (int32_t i = 0; i < lNbContacts; ++i) fn_vReadContact(&p_stObj->Contacts[i], p_stFile);
  p_stObj->Liste_Des_I = nullptr;
  // The byte must be read even for an object without vertices, or what follows would be read one
  // byte early. The list itself has one byte per vertex.
  if (KSBF_fn_ucReadU8(p_stFile) != 0 && wNv > 0) {
    p_stObj->Liste_Des_I = static_cast<uint8_t *>(fn_p_vReaderAlloc(wNv, "_p_stObj->Liste_Des_I", C_szNewReader));
    KSBF_fn_vRead(p_stObj->Liste_Des_I, wNv, p_stFile);
  }
  p_stObj->Resistance = 0;
  // The rooms record how many faces the arrays were allocated for, which here equals the counts.
  p_stObj->lTriangleRoom = wNt > 0 ? wNt : 0;
  p_stObj->lQuadRoom = wNq > 0 ? wNq : 0;
  fn_vSetObjectAtRest(p_stObj);
}

// Reads the older layout: positions, then faces of mixed kinds, then normals and the radius.
// Masse, Inertie and the contacts are not read here and keep the zeros of the allocation.
stObjet *Lecture_Objet(stKSBFFile *p_stFile, const char *szProject, int32_t lTextureSet, int32_t lFaceForm) {
  constexpr const char *C_szOldReader = "Lecture_Objet";
  stObjet *p_stObj = static_cast<stObjet *>(fn_p_vReaderAlloc(sizeof(stObjet), "Objet", C_szOldReader));
  const int32_t lNv = fn_lReadI32(p_stFile);
  // The vertex count lives in a 16-bit field.
  if (lNv > INT16_MAX) fn_vBadFile(p_stFile, "NBSOMMETS");
  if (lNv > C_lNbMaxTransformVertices) fn_vBadFile(p_stFile, "NBSOMMETS");
  // Negative counts pass the two upper limits above and are stopped by this call, before the count
  // is used as a size.
  fn_vCheckCount(lNv, 24, p_stFile, "NBSOMMETS");
  p_stObj->Nb_Sommets = static_cast<int16_t>(lNv);
  p_stObj->P_Sommet = static_cast<stVector *>(fn_p_vReaderAlloc(lNv * sizeof(stVector), "O->P_Sommet", C_szOldReader));
  p_stObj->P_Normale =
      static_cast<stVector *>(fn_p_vReaderAlloc(lNv * sizeof(stVector), "O->P_Normale", C_szOldReader));
  for (int32_t i = 0; i < lNv; ++i) fn_vReadVector(&p_stObj->P_Sommet[i], p_stFile);
  const int32_t lNbFaces = fn_lReadI32(p_stFile);
  const int32_t lNbTri = fn_lReadI32(p_stFile);
  const int32_t lNbQuad = fn_lReadI32(p_stFile);
  fn_vCheckCount(lNbFaces, 72, p_stFile, "NBFACES");
  // The face counts are kept in 16-bit fields, as the vertex count is, so larger values are
  // refused rather than cut short.
  if (lNbTri < 0 || lNbTri > INT16_MAX || lNbQuad < 0 || lNbQuad > INT16_MAX) fn_vBadFile(p_stFile, "NBFACES");
  p_stObj->P_Triangle =
      static_cast<stTriangle *>(fn_p_vReaderAlloc(lNbTri * sizeof(stTriangle), "O->P_Triangle", C_szOldReader));
  p_stObj->P_Quadrilatere = static_cast<stQuadrilatere *>(
      fn_p_vReaderAlloc(lNbQuad * sizeof(stQuadrilatere), "O->P_Quadrilatere", C_szOldReader));
  p_stObj->lTriangleRoom = lNbTri;
  p_stObj->lQuadRoom = lNbQuad;
  // The counts start at 0 while the rooms hold the allocated sizes. Nothing later in this function
  // sets them, so the final counts are what fn_vReadBinaryFace leaves.
  p_stObj->Nb_Triangles = 0;
  p_stObj->Nb_Quadrilateres = 0;
  // Just the low byte of lFaceForm is passed on: 0x102 arrives as 2.
  for (int32_t i = 0; i < lNbFaces; ++i)
    fn_vReadBinaryFace(p_stObj, p_stFile, szProject, lTextureSet, lFaceForm & 0xFF);
  for (int32_t i = 0; i < lNv; ++i) fn_vReadVector(&p_stObj->P_Normale[i], p_stFile);
  p_stObj->Rayon = fn_lReadI32(p_stFile);
  // This layout brings no prism; fn_lCreateObjectPrisme can build one from the vertices once the
  // object has been read.
  p_stObj->Englobant = nullptr;
  p_stObj->Liste_Des_I = nullptr;
  fn_vSetObjectAtRest(p_stObj);
  return p_stObj;
}
