// Writers of 3D objects in both layouts, and builders of their usual faces.
// They write whatever they are given, so malformed objects can be made for tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/maths.h"
#include "sim/object3d.h"

struct stKSBFFile;

// Little-endian items on a block file being written.
void WRT_fn_vPutU8(stKSBFFile *p_stFile, uint8_t uc);
void WRT_fn_vPutU16(stKSBFFile *p_stFile, uint16_t uw);
void WRT_fn_vPutU32(stKSBFFile *p_stFile, uint32_t ul);
void WRT_fn_vPutI32(stKSBFFile *p_stFile, int32_t l);
void WRT_fn_vPutFloat(stKSBFFile *p_stFile, float f);
void WRT_fn_vPutVector(stKSBFFile *p_stFile, const stVector &stV);
void WRT_fn_vPutMatrix(stKSBFFile *p_stFile, const stMatrix &stM);
void WRT_fn_vPutString(stKSBFFile *p_stFile, const std::string &sz);
void WRT_fn_vPutPrisme(stKSBFFile *p_stFile, const stPrisme &stP);
void WRT_fn_vPutContact(stKSBFFile *p_stFile, const stContact &stC);

// A face of the newer layout (triangles use three vertices and the first normal).
struct stWrtFace {
  stVector stNormal{}, stNormal012{}, stNormal023{};
  int16_t a_wVertex[4] = {0, 0, 0, 0};
  uint8_t ucRender = C_ucFaceFlat, ucFlags2 = 0, ucContact = 0, ucBump = 0;
  int16_t wValue = 0;
  int16_t wTexture = -1; // textured faces (render flags 0x40)
  uint8_t a_ucUV[8] = {};
  uint32_t ulColour = 0; // other faces
};

struct stWrtObject {
  uint8_t ucType = 0;
  int32_t lRadius = 0;
  std::vector<stVector> a_stVertices, a_stNormals;
  std::vector<stWrtFace> a_stTriangles, a_stQuads;
  tdrReal rMass = 0, rFriction = 0;
  stVector stInertia{};
  bool bPrism = false;
  stPrisme stPrism{};
  std::vector<stContact> a_stContacts;
  std::vector<uint8_t> a_ucDesI; // empty: none
};
void WRT_fn_vWriteObject(stKSBFFile *p_stFile, const stWrtObject &stObj);

// A face of the older layout, as the face reader takes it.
struct stWrtOldFace {
  std::string szName; // written when the face-form flag asks for names
  int32_t lNbVertices = 4;
  int32_t a_lIndex[4] = {0, 0, 0, 0};
  stVector stNormal{0, 0, C_rOne};
  std::string szKeyword = "FLAT";
  int32_t a_lBlock[10] = {}; // colour or page, (u, v) pairs, a spare word
  uint32_t ulAttributes = 0; // bytes: contact flags, second flags, bump kind
};
struct stWrtOldObject {
  std::vector<stVector> a_stVertices, a_stNormals;
  std::vector<stWrtOldFace> a_stFaces;
  // Declared counts; negative: counted from the faces.
  int32_t lTriangles = -1, lQuads = -1;
  int32_t lRadius = 0;
};
void WRT_fn_vWriteOldObject(stKSBFFile *p_stFile, const stWrtOldObject &stObj, bool bFaceNames);

// Unit normal (16.16, truncated) of (b - a) x (c - a); zero for a degenerate triangle.
stVector WRT_fn_stNormal(const stVector &a, const stVector &b, const stVector &c);
// Appends a quadrilateral (vertices counter-clockwise from above for ground faces) with
// its face and half normals; the vertices are appended to the object.
void WRT_fn_vAddQuad(stWrtObject &stObj, const stVector a_stV[4], uint8_t ucContact, uint8_t ucBump, uint32_t ulColour);
void WRT_fn_vAddTexturedQuad(stWrtObject &stObj, const stVector a_stV[4], uint8_t ucContact, uint8_t ucBump,
                             int16_t wTexture, const uint8_t a_ucUV[8]);
void WRT_fn_vAddTriangle(stWrtObject &stObj, const stVector a_stV[3], uint8_t ucContact, uint8_t ucBump,
                         uint32_t ulColour);
void WRT_fn_vAddTexturedTriangle(stWrtObject &stObj, const stVector a_stV[3], uint8_t ucContact, uint8_t ucBump,
                                 int16_t wTexture, const uint8_t a_ucUV[6]);
// Vertex normals: the face normals averaged per vertex (up when a vertex has none).
void WRT_fn_vComputeVertexNormals(stWrtObject &stObj);
// Half the diagonal of the vertex box.
int32_t WRT_fn_lObjectRadius(const std::vector<stVector> &a_stVertices);
// A box of size (x, y, z) standing on z = 0, centred on the origin, in the older layout.
stWrtOldObject WRT_fn_stMakeOldBox(tdrReal rX, tdrReal rY, tdrReal rZ, uint32_t ulColour);
