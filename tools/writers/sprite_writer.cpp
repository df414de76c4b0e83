// Writer of the sector sprites file.
#include "tools/writers/sprite_writer.h"
#include "platform/plat_path.h"

#include <cmath>
#include <fstream>

namespace {

// Appends the text record of each face in list order. Corner values go out as the raw integers of
// the vectors, not divided by 65536 as fn_stPoint does.
void fn_vPutFaces(std::string *p_sz, const std::vector<stWrtSpriteFace> &a_stFaces) {
  for (const stWrtSpriteFace &stF : a_stFaces) {
    *p_sz += "Type: " + std::to_string(stF.lType) + "\n";
    // A face of type 0 ends with its Type line, so an axis, an index or corners set on it never
    // reach the file.
    if (stF.lType == 0) continue;
    *p_sz += "Axis: " + std::to_string(stF.lAxis) + " Index: " + std::to_string(stF.lIndex) + "\n";
    for (const stVector &stP : stF.a_stCorners)
      *p_sz += std::to_string(stP.x) + " " + std::to_string(stP.y) + " " + std::to_string(stP.z) + "\n";
  }
}

struct stPoint {
  double x, y, z;
};
stPoint fn_stPoint(const stVector &st) { return {st.x / 65536.0, st.y / 65536.0, st.z / 65536.0}; }
stPoint fn_stMid(const stPoint &a, const stPoint &b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}; }
// How steeply the segment from a to b climbs: its rise over its length.
double fn_dSteepness(const stPoint &a, const stPoint &b) {
  // The result runs from 0 (level) to 1 (vertical) whichever end is higher. Two equal points have
  // no length and count as level, which avoids a division by zero.
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z, d = std::sqrt(dx * dx + dy * dy + dz * dz);
  return d > 0 ? std::fabs(dz) / d : 0;
}

} // namespace

bool WRT_fn_bWriteSectorSprites(const std::string &szPath, const std::vector<stWrtSectorSprites> &a_stSectors,
                                int32_t lDeclared) {
  std::string sz =
      "Sector number: " + std::to_string(lDeclared < 0 ? static_cast<long>(a_stSectors.size()) : lDeclared) + "\n";
  for (size_t i = 0; i < a_stSectors.size(); ++i) {
    const stWrtSectorSprites &stS = a_stSectors[i];
    // The two counts come from the fields and are not counted from the lists, so whoever fills the
    // structure keeps them in step.
    sz += "Sprites for sector " + std::to_string(i) + " Quads: " + std::to_string(stS.lQuadSprites) +
          " Triangles: " + std::to_string(stS.lTriangleSprites) + "\n";
    fn_vPutFaces(&sz, stS.a_stQuads);
    fn_vPutFaces(&sz, stS.a_stTriangles);
  }
  // Binary mode keeps "\n" as one byte on every platform.
  std::ofstream xOut(szPath, std::ios::binary | std::ios::trunc);
  xOut << sz;
  // A failed open leaves the stream in a failed state, so this one test after the flush covers
  // opening and writing.
  if (xOut.flush()) return true;
  PLT_fn_vNoteWriteFailure(szPath.c_str());
  return false;
}

stWrtSectorSprites WRT_fn_stSpritesOfSector(const stWrtSector &stSector) {
  stWrtSectorSprites stS;
  const stWrtObject &stRoute = stSector.stRoute;
  for (size_t f = 0; f < stRoute.a_stQuads.size(); ++f) {
    stWrtSpriteFace stF;
    stF.lType = 1;
    stF.lIndex = static_cast<int32_t>(f);
    // Corners are copied in the quad's own vertex order; each index must lie inside a_stVertices.
    for (int16_t w : stRoute.a_stQuads[f].a_wVertex) stF.a_stCorners.push_back(stRoute.a_stVertices[w]);
    stS.a_stQuads.push_back(stF);
  }
  // New faces have type 0, so each triangle still gets its record.
  stS.a_stTriangles.resize(stRoute.a_stTriangles.size());
  stS.lQuadSprites = static_cast<int32_t>(stS.a_stQuads.size());
  return stS;
}

stWrtSectorSprites WRT_fn_stSpritesOfUprightQuads(const stWrtSector &stSector) {
  stWrtSectorSprites stS;
  const stWrtObject &stRoute = stSector.stRoute;
  for (size_t f = 0; f < stRoute.a_stQuads.size(); ++f) {
    stWrtSpriteFace stF;
    stPoint P[4];
    for (int k = 0; k < 4; ++k) {
      const stVector &st = stRoute.a_stVertices[stRoute.a_stQuads[f].a_wVertex[k]];
      P[k] = fn_stPoint(st);
      stF.a_stCorners.push_back(st);
    }
    // Axis 0 runs from the middle of the first edge to the middle of the third, axis 1
    // across the other two; an upright face climbs steeply along one of them.
    const double d0 = fn_dSteepness(fn_stMid(P[0], P[1]), fn_stMid(P[2], P[3]));
    const double d1 = fn_dSteepness(fn_stMid(P[1], P[2]), fn_stMid(P[3], P[0]));
    // A wall (0,0,0), (4,0,0), (4,0,3), (0,0,3) has edge middles (2,0,0) and (2,0,3), so d0 is 1,
    // d1 is 0 and the axis is 0. The same wall listed from its second corner gives axis 1. The
    // limit 0.9 is about 64 degrees from the ground.
    if (d0 > 0.9 || d1 > 0.9) {
      stF.lType = 1;
      stF.lAxis = d0 >= d1 ? 0 : 1;
      stF.lIndex = static_cast<int32_t>(f);
      ++stS.lQuadSprites;
    } else {
      // The face is still pushed, with type 0, so list positions keep matching the quad numbers.
      stF.a_stCorners.clear();
    }
    stS.a_stQuads.push_back(stF);
  }
  stS.a_stTriangles.resize(stRoute.a_stTriangles.size());
  return stS;
}
