// Faces of the older object layout.
#include "render/object_faces.h"

#include <cmath>
#include <cstring>

#include "core/error.h"
#include "core/ksbf.h"
#include "render/tex_project.h"
#include "sim/object3d.h"

// Turns one face record of a binary object file into a triangle or quad at the end of an stObjet's
// arrays. fn_vReadBinaryFace reads the record in file order, maps its keyword to shading bits
// here, and then picks a colour or a texture. The bits combine, so TEXGOU's 96 is 32 + 64, and an
// unknown keyword gives 0, which leaves the slot's shading and design untouched. The object's
// vertices must be loaded first, because they bound the face's indices and supply the positions
// for a quad's half normals.
uint8_t fn_ucGetShadingFlag(const char *szKeyword) {
  if (std::strcmp(szKeyword, "FLAT") == 0) return 16;
  if (std::strcmp(szKeyword, "GOURAUD") == 0) return 32;
  if (std::strcmp(szKeyword, "TEXTURE") == 0) return 64;
  if (std::strcmp(szKeyword, "TEXGOU") == 0) return 96;
  return 0;
}

namespace {

// Unit normal of (b - a) x (c - a) in 16.16, truncated; zero for a degenerate half.
void fn_vHalfNormal(stVector *p_stOut, const stVector &a, const stVector &b, const stVector &c) {
  // Mend: converted before subtracting, so vertices at the ends of the range cannot overflow.
  auto fn_dDiff = [](int32_t lTo, int32_t lFrom) { return (static_cast<double>(lTo) - lFrom) / 65536.0; };
  const double ax = fn_dDiff(b.x, a.x), ay = fn_dDiff(b.y, a.y), az = fn_dDiff(b.z, a.z);
  const double bx = fn_dDiff(c.x, a.x), by = fn_dDiff(c.y, a.y), bz = fn_dDiff(c.z, a.z);
  const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
  const double dLen = std::sqrt(nx * nx + ny * ny + nz * nz);
  // Written as a negated test so that a length that is not a number also ends in the zero normal.
  if (!(dLen > 0.0)) {
    *p_stOut = {0, 0, 0};
    return;
  }
  p_stOut->x = fn_rFromFloat(nx / dLen);
  p_stOut->y = fn_rFromFloat(ny / dLen);
  p_stOut->z = fn_rFromFloat(nz / dLen);
}

// Attribute word bytes, from the lowest: contact flags, second flags, bump kind.
void fn_vSetAttributes(uint32_t ulWord, uint8_t *p_ucFlags2, uint8_t *p_ucContact, uint8_t *p_ucBump) {
  *p_ucFlags2 = static_cast<uint8_t>(ulWord >> 8);
  *p_ucContact = static_cast<uint8_t>(ulWord);
  *p_ucBump = static_cast<uint8_t>(ulWord >> 16);
}

} // namespace

// Returns the number of vertices added, 3 or 4, or 0 when the face is left out.
int32_t fn_vReadBinaryFace(stObjet *p_stObj, stKSBFFile *p_stFile, const char *szProject, int32_t, int32_t lNameFlag) {
  char szText[C_ulKsbfStringSize];
  // The name is not used; it is read to move the file position past it.
  if (lNameFlag) KSBF_fn_vReadString(szText, p_stFile);
  const int32_t lNbVertices = fn_lReadI32(p_stFile);
  int32_t a_lIndex[4];
  for (int32_t &lIndex : a_lIndex) lIndex = fn_lReadI32(p_stFile);
  stVector stNormal;
  fn_vReadVector(&stNormal, p_stFile);
  char szKeyword[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szKeyword, p_stFile);
  int32_t a_lBlock[10];
  for (int32_t &lWord : a_lBlock) lWord = fn_lReadI32(p_stFile);
  if (lNbVertices != 3 && lNbVertices != 4) fn_vFatalError("3D", "PTYPE", p_stFile->szName);
  // A quad's record has 12 more bytes before the attribute word, which would otherwise be read
  // from the wrong place.
  if (lNbVertices == 4) KSBF_fn_vSkip(12, p_stFile);
  const uint32_t ulAttributes = KSBF_fn_ulReadU32(p_stFile);
  // A face with a zero normal is dropped only now, when its whole record has been read, so the
  // next face starts at the right position.
  if (stNormal.x == 0 && stNormal.y == 0 && stNormal.z == 0) return 0;

  // A triangle's fourth index is read from the file but neither checked nor used.
  for (int32_t i = 0; i < lNbVertices; ++i)
    if (a_lIndex[i] < 0 || a_lIndex[i] >= p_stObj->Nb_Sommets) fn_vBadFile(p_stFile, "FACEVERTEX");
  const bool bQuad = lNbVertices == 4;
  // Room is checked before a slot is filled, against the limit for that kind of face.
  if (bQuad ? p_stObj->Nb_Quadrilateres >= p_stObj->lQuadRoom : p_stObj->Nb_Triangles >= p_stObj->lTriangleRoom)
    fn_vBadFile(p_stFile, "FACECOUNT");

  uint8_t ucFlags = 0;
  stFaceDesign stDesign{0, nullptr};
  const uint8_t ucCode = fn_ucGetShadingFlag(szKeyword);
  if (ucCode == C_ucFaceFlat || ucCode == C_ucFaceGouraud) {
    ucFlags = ucCode;
    // Word 0 is a colour here. For textured faces it goes to the texture lookup, with the next
    // eight words as four coordinate pairs.
    stDesign.ulColour = static_cast<uint32_t>(a_lBlock[0]);
  } else if (ucCode == C_ucFaceTextured || ucCode == (C_ucFaceTextured | C_ucFaceGouraud)) {
    int32_t a_lUV[8];
    // The lookup gets a copy because it can hand results back through it, as the -2 case shows.
    std::memcpy(a_lUV, a_lBlock + 1, sizeof a_lUV);
    const int32_t lTexture = fn_lFindTextureInProject(szProject, a_lBlock[0], a_lUV, lNbVertices);
    // A result of -1 turns the face flat white. With -2 it becomes a Gouraud face whose colour is
    // taken from the first coordinate word.
    if (lTexture == -1) {
      ucFlags = C_ucFaceFlat;
      stDesign.ulColour = 0xFFFFFF;
    } else if (lTexture == -2) {
      ucFlags = C_ucFaceGouraud;
      stDesign.ulColour = static_cast<uint32_t>(a_lUV[0]);
    } else {
      ucFlags = ucCode;
      // Each textured face gets its own record. For a triangle only three coordinate pairs are
      // filled in.
      stFaceTexture *p_stTex =
          static_cast<stFaceTexture *>(fn_p_vReaderAlloc(sizeof(stFaceTexture), "T_Des", "fn_vReadBinaryFace"));
      p_stTex->wTexture = static_cast<int16_t>(lTexture);
      for (int32_t i = 0; i < lNbVertices; ++i) {
        p_stTex->a_fUV[i][0] = static_cast<float>(a_lUV[2 * i]);
        p_stTex->a_fUV[i][1] = static_cast<float>(a_lUV[2 * i + 1]);
      }
      stDesign.T_Des = p_stTex;
    }
  }

  if (!bQuad) {
    stTriangle *p_stTri = &p_stObj->P_Triangle[p_stObj->Nb_Triangles];
    p_stTri->stNormal = stNormal;
    for (int32_t i = 0; i < 3; ++i) p_stTri->a_wVertex[i] = static_cast<int16_t>(a_lIndex[i]);
    if (ucCode != 0) {
      p_stTri->ucRenderFlags = ucFlags;
      p_stTri->Des_T = stDesign;
    }
    fn_vSetAttributes(ulAttributes, &p_stTri->ucFlags2, &p_stTri->ucContactFlags, &p_stTri->ucBump);
    // The count rises last, once the slot is complete.
    ++p_stObj->Nb_Triangles;
    return 3;
  }
  stQuadrilatere *p_stQuad = &p_stObj->P_Quadrilatere[p_stObj->Nb_Quadrilateres];
  p_stQuad->stNormal = stNormal;
  for (int32_t i = 0; i < 4; ++i) p_stQuad->a_wVertex[i] = static_cast<int16_t>(a_lIndex[i]);
  const stVector *a_stV = p_stObj->P_Sommet;
  // The four corners need not lie in one plane, so the quad is split along the diagonal from 0 to
  // 2. Triangles 0, 1, 2 and 0, 2, 3 each get a normal worked out from the vertices, beside the
  // one read from the file.
  fn_vHalfNormal(&p_stQuad->stNormal012, a_stV[a_lIndex[0]], a_stV[a_lIndex[1]], a_stV[a_lIndex[2]]);
  {
    // (R - P) x (S - P)
    fn_vHalfNormal(&p_stQuad->stNormal023, a_stV[a_lIndex[0]], a_stV[a_lIndex[2]], a_stV[a_lIndex[3]]);
  }
  if (ucCode != 0) {
    p_stQuad->ucRenderFlags = ucFlags;
    p_stQuad->Des_T = stDesign;
  }
  fn_vSetAttributes(ulAttributes, &p_stQuad->ucFlags2, &p_stQuad->ucContactFlags, &p_stQuad->ucBump);
  p_stQuad->Patch = nullptr;
  ++p_stObj->Nb_Quadrilateres;
  return 4;
}
