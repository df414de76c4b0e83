// Writers of 3D objects in both layouts.
#include "tools/writers/object_writer.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "core/ksbf.h"

// Writes 3D objects to a KSBF file in two layouts and builds the objects to be written. The put
// functions split values into little-endian bytes, and the two object writers chain them in the
// fixed field order of their layout. For the newer layout, the add functions append a face
// together with its own vertices; WRT_fn_vComputeVertexNormals then has to run after the last
// face, since it sizes and fills the normals from what is there. The old layout has a ready box
// maker. Coordinates are integers with 65536 to the unit.
void WRT_fn_vPutU8(stKSBFFile *p_stFile, uint8_t uc) { KSBF_fn_vWrite(&uc, 1, p_stFile); }
void WRT_fn_vPutU16(stKSBFFile *p_stFile, uint16_t uw) {
  const uint8_t a_uc[2] = {static_cast<uint8_t>(uw), static_cast<uint8_t>(uw >> 8)};
  KSBF_fn_vWrite(a_uc, 2, p_stFile);
}
void WRT_fn_vPutU32(stKSBFFile *p_stFile, uint32_t ul) {
  const uint8_t a_uc[4] = {static_cast<uint8_t>(ul), static_cast<uint8_t>(ul >> 8), static_cast<uint8_t>(ul >> 16),
                           static_cast<uint8_t>(ul >> 24)};
  KSBF_fn_vWrite(a_uc, 4, p_stFile);
}
void WRT_fn_vPutI32(stKSBFFile *p_stFile, int32_t l) { WRT_fn_vPutU32(p_stFile, static_cast<uint32_t>(l)); }
void WRT_fn_vPutFloat(stKSBFFile *p_stFile, float f) {
  uint32_t ul;
  // Copies the bit pattern, so the float goes out as its four raw bytes without any conversion to
  // an integer.
  std::memcpy(&ul, &f, 4);
  WRT_fn_vPutU32(p_stFile, ul);
}
void WRT_fn_vPutVector(stKSBFFile *p_stFile, const stVector &stV) {
  WRT_fn_vPutI32(p_stFile, stV.x);
  WRT_fn_vPutI32(p_stFile, stV.y);
  WRT_fn_vPutI32(p_stFile, stV.z);
}
void WRT_fn_vPutMatrix(stKSBFFile *p_stFile, const stMatrix &stM) {
  for (const stVector &stRow : stM.a_stRow) WRT_fn_vPutVector(p_stFile, stRow);
}
// Only a character pointer is handed on, so text after an embedded zero byte is lost.
void WRT_fn_vPutString(stKSBFFile *p_stFile, const std::string &sz) { KSBF_fn_vWriteString(sz.c_str(), p_stFile); }
void WRT_fn_vPutPrisme(stKSBFFile *p_stFile, const stPrisme &stP) {
  WRT_fn_vPutI32(p_stFile, stP.rHalfX);
  WRT_fn_vPutI32(p_stFile, stP.rHalfY);
  WRT_fn_vPutI32(p_stFile, stP.rHalfZ);
  WRT_fn_vPutI32(p_stFile, stP.rRadius);
  WRT_fn_vPutVector(p_stFile, stP.stCentre);
}
void WRT_fn_vPutContact(stKSBFFile *p_stFile, const stContact &stC) {
  WRT_fn_vPutI32(p_stFile, stC.rRadius);
  WRT_fn_vPutVector(p_stFile, stC.stLocal);
  WRT_fn_vPutVector(p_stFile, stC.stWorld);
  WRT_fn_vPutI32(p_stFile, stC.rMass);
  WRT_fn_vPutVector(p_stFile, stC.stForce);
  for (int32_t l : stC.a_lSpare) WRT_fn_vPutI32(p_stFile, l);
  WRT_fn_vPutI32(p_stFile, 0); // sector: a run-time pointer
  WRT_fn_vPutI32(p_stFile, stC.lState);
}

namespace {
// Writes the part that triangles and quads share, after their normals. Its size depends on the
// render byte: a textured triangle takes 6 + 4 + 2 + 2 + 6 = 20 bytes, an untextured one 6 + 4 + 2
// + 4 = 16. A reader therefore has to test the same flag before it can find the next face.
void fn_vPutFaceTail(stKSBFFile *p_stFile, const stWrtFace &stF, int32_t lNbVertices) {
  for (int32_t i = 0; i < lNbVertices; ++i) WRT_fn_vPutU16(p_stFile, static_cast<uint16_t>(stF.a_wVertex[i]));
  WRT_fn_vPutU8(p_stFile, stF.ucRender);
  WRT_fn_vPutU8(p_stFile, stF.ucFlags2);
  WRT_fn_vPutU8(p_stFile, stF.ucContact);
  WRT_fn_vPutU8(p_stFile, stF.ucBump);
  WRT_fn_vPutU16(p_stFile, static_cast<uint16_t>(stF.wValue));
  if (stF.ucRender & C_ucFaceTextured) {
    WRT_fn_vPutU16(p_stFile, static_cast<uint16_t>(stF.wTexture));
    KSBF_fn_vWrite(stF.a_ucUV, 2 * lNbVertices, p_stFile);
  } else {
    WRT_fn_vPutU32(p_stFile, stF.ulColour);
  }
}
} // namespace

void WRT_fn_vWriteObject(stKSBFFile *p_stFile, const stWrtObject &stObj) {
  // The three counts come first because nothing marks the end of the lists. They are stored in 16
  // bits, so each list can hold at most 65535 entries.
  WRT_fn_vPutU16(p_stFile, static_cast<uint16_t>(stObj.a_stVertices.size()));
  WRT_fn_vPutU16(p_stFile, static_cast<uint16_t>(stObj.a_stTriangles.size()));
  WRT_fn_vPutU16(p_stFile, static_cast<uint16_t>(stObj.a_stQuads.size()));
  WRT_fn_vPutU8(p_stFile, stObj.ucType);
  WRT_fn_vPutI32(p_stFile, stObj.lRadius);
  for (size_t i = 0; i < stObj.a_stVertices.size(); ++i) {
    WRT_fn_vPutVector(p_stFile, stObj.a_stVertices[i]);
    // Normals are interleaved with the vertices here, so every vertex must have one; a vertex
    // beyond the end of a_stNormals gets the unit vector along z.
    WRT_fn_vPutVector(p_stFile, i < stObj.a_stNormals.size() ? stObj.a_stNormals[i] : stVector{0, 0, C_rOne});
  }
  for (const stWrtFace &stF : stObj.a_stTriangles) {
    WRT_fn_vPutVector(p_stFile, stF.stNormal);
    fn_vPutFaceTail(p_stFile, stF, 3);
  }
  for (const stWrtFace &stF : stObj.a_stQuads) {
    WRT_fn_vPutVector(p_stFile, stF.stNormal);
    WRT_fn_vPutVector(p_stFile, stF.stNormal012);
    WRT_fn_vPutVector(p_stFile, stF.stNormal023);
    fn_vPutFaceTail(p_stFile, stF, 4);
  }
  WRT_fn_vPutI32(p_stFile, stObj.rMass);
  WRT_fn_vPutI32(p_stFile, stObj.rFriction);
  WRT_fn_vPutVector(p_stFile, stObj.stInertia);
  // The flag byte tells the reader whether the 28 bytes of the prism follow: four values and a
  // centre of three.
  WRT_fn_vPutU8(p_stFile, stObj.bPrism ? 1 : 0);
  if (stObj.bPrism) WRT_fn_vPutPrisme(p_stFile, stObj.stPrism);
  WRT_fn_vPutI32(p_stFile, static_cast<int32_t>(stObj.a_stContacts.size()));
  for (const stContact &stC : stObj.a_stContacts) WRT_fn_vPutContact(p_stFile, stC);
  WRT_fn_vPutU8(p_stFile, stObj.a_ucDesI.empty() ? 0 : 1);
  // The block goes out raw with only the flag before it and no length, so its size has to be known
  // to the reader.
  if (!stObj.a_ucDesI.empty()) KSBF_fn_vWrite(stObj.a_ucDesI.data(), stObj.a_ucDesI.size(), p_stFile);
}

void WRT_fn_vWriteOldObject(stKSBFFile *p_stFile, const stWrtOldObject &stObj, bool bFaceNames) {
  WRT_fn_vPutI32(p_stFile, static_cast<int32_t>(stObj.a_stVertices.size()));
  for (const stVector &stV : stObj.a_stVertices) WRT_fn_vPutVector(p_stFile, stV);
  int32_t lTri = 0, lQuad = 0;
  // Any face that does not have exactly 3 vertices counts as a quad.
  for (const stWrtOldFace &stF : stObj.a_stFaces) (stF.lNbVertices == 3 ? lTri : lQuad)++;
  WRT_fn_vPutI32(p_stFile, static_cast<int32_t>(stObj.a_stFaces.size()));
  // A count of 0 or more in the object replaces the counted one, so the file can state numbers
  // that differ from its faces. A negative value asks for the real count.
  WRT_fn_vPutI32(p_stFile, stObj.lTriangles >= 0 ? stObj.lTriangles : lTri);
  WRT_fn_vPutI32(p_stFile, stObj.lQuads >= 0 ? stObj.lQuads : lQuad);
  for (const stWrtOldFace &stF : stObj.a_stFaces) {
    // Nothing in the output says whether names are present, so the reader must expect the same
    // choice.
    if (bFaceNames) WRT_fn_vPutString(p_stFile, stF.szName);
    WRT_fn_vPutI32(p_stFile, stF.lNbVertices);
    // The whole index array is written for a triangle too, which keeps this part of the record the
    // same size for both shapes.
    for (int32_t l : stF.a_lIndex) WRT_fn_vPutI32(p_stFile, l);
    WRT_fn_vPutVector(p_stFile, stF.stNormal);
    WRT_fn_vPutString(p_stFile, stF.szKeyword);
    for (int32_t l : stF.a_lBlock) WRT_fn_vPutI32(p_stFile, l);
    // A face of 4 vertices carries three more integers, 12 bytes, before its attributes. They are
    // written as zeros, and leaving them out would shift all that follows.
    if (stF.lNbVertices == 4)
      for (int i = 0; i < 3; ++i) WRT_fn_vPutI32(p_stFile, 0);
    WRT_fn_vPutU32(p_stFile, stF.ulAttributes);
  }
  // Unlike the newer layout, the normals form a list of their own after the faces. It has no
  // count, so it must hold exactly one normal for each vertex.
  for (size_t i = 0; i < stObj.a_stVertices.size(); ++i)
    WRT_fn_vPutVector(p_stFile, i < stObj.a_stNormals.size() ? stObj.a_stNormals[i] : stVector{0, 0, C_rOne});
  WRT_fn_vPutI32(p_stFile, stObj.lRadius);
}

stVector WRT_fn_stNormal(const stVector &a, const stVector &b, const stVector &c) {
  // One operand is made a double before the subtraction, so corners far apart cannot overflow the
  // integer range.
  const double ax = (b.x - static_cast<double>(a.x)) / 65536, ay = (b.y - static_cast<double>(a.y)) / 65536,
               az = (b.z - static_cast<double>(a.z)) / 65536;
  const double bx = (c.x - static_cast<double>(a.x)) / 65536, by = (c.y - static_cast<double>(a.y)) / 65536,
               bz = (c.z - static_cast<double>(a.z)) / 65536;
  // Cross product of the edges a-b and a-c, which points to the side from which a, b, c run
  // counter-clockwise. With a at the origin, b one unit along x and c one unit along y, it gives
  // (0, 0, 1).
  const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
  const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
  // Corners that coincide or lie on one line have no direction. The zero vector returned is what
  // fn_stFace tests for, and it also avoids a division by zero.
  if (!(l > 0)) return {0, 0, 0};
  return {fn_rFromFloat(nx / l), fn_rFromFloat(ny / l), fn_rFromFloat(nz / l)};
}

namespace {
// Appends the face's own corners to the object and points the face at them.
void fn_vAddFaceVertices(stWrtObject &stObj, stWrtFace &stF, const stVector *a_stV, int iNbVertices) {
  // Taken before the corners are appended, so it is the index of the first one: a quad added to an
  // object of 4 vertices gets 4 to 7. Indexes are signed 16-bit, which limits an object to 32768
  // vertices.
  const int16_t wBase = static_cast<int16_t>(stObj.a_stVertices.size());
  for (int i = 0; i < iNbVertices; ++i) {
    stObj.a_stVertices.push_back(a_stV[i]);
    stF.a_wVertex[i] = static_cast<int16_t>(wBase + i);
  }
}

// A face's vertices, normal and surface bytes; a quad also keeps the normals of its two triangles
// (the face normal falls back to the second one when the first triangle is degenerate).
stWrtFace fn_stFace(stWrtObject &stObj, const stVector *a_stV, int iNbVertices, uint8_t ucContact, uint8_t ucBump) {
  stWrtFace stF;
  fn_vAddFaceVertices(stObj, stF, a_stV, iNbVertices);
  stF.stNormal = WRT_fn_stNormal(a_stV[0], a_stV[1], a_stV[2]);
  if (iNbVertices == 4) {
    // Stored before the fallback below, so stNormal012 stays zero for a degenerate first triangle
    // even when the face normal is replaced.
    stF.stNormal012 = stF.stNormal;
    stF.stNormal023 = WRT_fn_stNormal(a_stV[0], a_stV[2], a_stV[3]);
    if (stF.stNormal.x == 0 && stF.stNormal.y == 0 && stF.stNormal.z == 0) stF.stNormal = stF.stNormal023;
  }
  stF.ucContact = ucContact;
  stF.ucBump = ucBump;
  return stF;
}

std::vector<stWrtFace> &fn_a_stFacesOf(stWrtObject &stObj, int iNbVertices) {
  // The list decides the layout in which WRT_fn_vWriteObject writes the face, so the count here
  // must match the number of corners filled in. Anything but 4 goes to the triangles.
  return iNbVertices == 4 ? stObj.a_stQuads : stObj.a_stTriangles;
}

void fn_vAddGouraudFace(stWrtObject &stObj, const stVector *a_stV, int iNbVertices, uint8_t ucContact, uint8_t ucBump,
                        uint32_t ulColour) {
  stWrtFace stF = fn_stFace(stObj, a_stV, iNbVertices, ucContact, ucBump);
  stF.ucRender = C_ucFaceGouraud;
  stF.ulColour = ulColour;
  fn_a_stFacesOf(stObj, iNbVertices).push_back(stF);
}

void fn_vAddTexturedFace(stWrtObject &stObj, const stVector *a_stV, int iNbVertices, uint8_t ucContact, uint8_t ucBump,
                         int16_t wTexture, const uint8_t *a_ucUV) {
  stWrtFace stF = fn_stFace(stObj, a_stV, iNbVertices, ucContact, ucBump);
  // This flag makes fn_vPutFaceTail write the texture and the UV bytes in place of the colour.
  stF.ucRender = C_ucFaceTextured;
  stF.wTexture = wTexture;
  // Two bytes for each corner: the caller must supply 6 for a triangle and 8 for a quad.
  std::memcpy(stF.a_ucUV, a_ucUV, static_cast<size_t>(2 * iNbVertices));
  fn_a_stFacesOf(stObj, iNbVertices).push_back(stF);
}
} // namespace

void WRT_fn_vAddQuad(stWrtObject &stObj, const stVector a_stV[4], uint8_t ucContact, uint8_t ucBump,
                     uint32_t ulColour) {
  // The order of the corners sets the facing: counter-clockwise seen from outside gives an outward
  // normal. They must also run around the outline, because the quad is split along the line from
  // corner 0 to corner 2.
  fn_vAddGouraudFace(stObj, a_stV, 4, ucContact, ucBump, ulColour);
}

void WRT_fn_vAddTexturedQuad(stWrtObject &stObj, const stVector a_stV[4], uint8_t ucContact, uint8_t ucBump,
                             int16_t wTexture, const uint8_t a_ucUV[8]) {
  fn_vAddTexturedFace(stObj, a_stV, 4, ucContact, ucBump, wTexture, a_ucUV);
}

void WRT_fn_vAddTriangle(stWrtObject &stObj, const stVector a_stV[3], uint8_t ucContact, uint8_t ucBump,
                         uint32_t ulColour) {
  fn_vAddGouraudFace(stObj, a_stV, 3, ucContact, ucBump, ulColour);
}

void WRT_fn_vAddTexturedTriangle(stWrtObject &stObj, const stVector a_stV[3], uint8_t ucContact, uint8_t ucBump,
                                 int16_t wTexture, const uint8_t a_ucUV[6]) {
  fn_vAddTexturedFace(stObj, a_stV, 3, ucContact, ucBump, wTexture, a_ucUV);
}

void WRT_fn_vComputeVertexNormals(stWrtObject &stObj) {
  // Adds up the normals of the faces that use each vertex, all with equal weight, and scales the
  // sum to length one. Faces facing x and z that share a vertex give about (0.707, 0, 0.707)
  // there. Faces made by the add functions share no vertices, so their corners simply take the
  // face's own normal. Doubles keep long sums from overflowing.
  std::vector<double> a_dSum(3 * stObj.a_stVertices.size(), 0.0);
  const auto fn_vAdd = [&](int16_t w, const stVector &n) {
    // Faces can be filled in by hand, so an index outside the vertex list is skipped to keep the
    // sums within bounds.
    if (w < 0 || static_cast<size_t>(w) >= stObj.a_stVertices.size()) return;
    a_dSum[3 * w] += n.x;
    a_dSum[3 * w + 1] += n.y;
    a_dSum[3 * w + 2] += n.z;
  };
  for (const stWrtFace &stF : stObj.a_stTriangles)
    for (int i = 0; i < 3; ++i) fn_vAdd(stF.a_wVertex[i], stF.stNormal);
  for (const stWrtFace &stF : stObj.a_stQuads)
    for (int i = 0; i < 4; ++i) fn_vAdd(stF.a_wVertex[i], stF.stNormal);
  // Replaces any earlier normals. The z direction set here remains for a vertex that no face uses
  // or whose face normals cancel out.
  stObj.a_stNormals.assign(stObj.a_stVertices.size(), stVector{0, 0, C_rOne});
  for (size_t i = 0; i < stObj.a_stVertices.size(); ++i) {
    const double x = a_dSum[3 * i], y = a_dSum[3 * i + 1], z = a_dSum[3 * i + 2];
    const double l = std::sqrt(x * x + y * y + z * z);
    // The sums are still scaled by 65536, but so is l, so the factor drops out of the division.
    if (l > 0) stObj.a_stNormals[i] = {fn_rFromFloat(x / l), fn_rFromFloat(y / l), fn_rFromFloat(z / l)};
  }
}

int32_t WRT_fn_lObjectRadius(const std::vector<stVector> &a_stVertices) {
  if (a_stVertices.empty()) return 0;
  // Starting from a real vertex, not from zero, keeps the origin out of the box when the object
  // lies away from it.
  stVector stMin = a_stVertices[0], stMax = stMin;
  for (const stVector &v : a_stVertices) {
    stMin = {std::min(stMin.x, v.x), std::min(stMin.y, v.y), std::min(stMin.z, v.z)};
    stMax = {std::max(stMax.x, v.x), std::max(stMax.y, v.y), std::max(stMax.z, v.z)};
  }
  const double dx = (stMax.x - static_cast<double>(stMin.x)) / 65536,
               dy = (stMax.y - static_cast<double>(stMin.y)) / 65536,
               dz = (stMax.z - static_cast<double>(stMin.z)) / 65536;
  // Half the diagonal of the bounding box, so it is measured from the middle of the box and not
  // from the origin. A box of 2 by 2 by 1 units gives sqrt(4 + 4 + 1) / 2 = 1.5.
  return fn_rFromFloat(std::sqrt(dx * dx + dy * dy + dz * dz) / 2);
}

stWrtOldObject WRT_fn_stMakeOldBox(tdrReal rX, tdrReal rY, tdrReal rZ, uint32_t ulColour) {
  stWrtOldObject stObj;
  const tdrReal hx = rX / 2, hy = rY / 2;
  // The first pass makes corners 0 to 3 at height 0, the second 4 to 7 at height rZ, so corner i +
  // 4 stands above corner i. The face table below relies on this order. The box is centred on x
  // and y but stands on z = 0, and it gets no bottom face.
  for (int k = 0; k < 2; ++k) {
    const tdrReal z = k ? rZ : 0;
    stObj.a_stVertices.push_back({-hx, -hy, z});
    stObj.a_stVertices.push_back({hx, -hy, z});
    stObj.a_stVertices.push_back({hx, hy, z});
    stObj.a_stVertices.push_back({-hx, hy, z});
  }
  // Sides and top, counter-clockwise seen from outside.
  const int32_t a_a_lFaces[5][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
  for (const auto &a_lF : a_a_lFaces) {
    stWrtOldFace stF;
    std::memcpy(stF.a_lIndex, a_lF, sizeof a_lF);
    // The first three corners are enough because each side is flat. For face 0, 1, 5 the edges run
    // along x and then up, so the normal is (0, -1, 0), away from the box.
    stF.stNormal =
        WRT_fn_stNormal(stObj.a_stVertices[a_lF[0]], stObj.a_stVertices[a_lF[1]], stObj.a_stVertices[a_lF[2]]);
    stF.szKeyword = "GOURAUD";
    // The colour travels in the first integer of the block, as a signed value with the same bits.
    stF.a_lBlock[0] = static_cast<int32_t>(ulColour);
    stF.ulAttributes = C_ucContactNoPatch; // walls for the car's probes
    stObj.a_stFaces.push_back(stF);
  }
  for (const stVector &v : stObj.a_stVertices) {
    // Each normal points from the middle of the box, half of rZ up, through its corner, and so is
    // shared by the faces that meet there. In a cube with sides of 2 units, the corner (1, 1, 2)
    // gives (1, 1, 1) / sqrt(3), about 0.577 on each axis. Only a box of zero size reaches the
    // fallback.
    const double x = v.x, y = v.y, z = v.z - rZ / 2.0, l = std::sqrt(x * x + y * y + z * z);
    stObj.a_stNormals.push_back(l > 0 ? stVector{fn_rFromFloat(x / l), fn_rFromFloat(y / l), fn_rFromFloat(z / l)}
                                      : stVector{0, 0, C_rOne});
  }
  stObj.lRadius = WRT_fn_lObjectRadius(stObj.a_stVertices);
  return stObj;
}
