// Writer of the sector sprites file.
#include "tools/writers/sprite_writer.h"

#include <fstream>

namespace {

void fn_vPutFaces(std::string *p_sz, const std::vector<stWrtSpriteFace> &a_stFaces) {
  for (const stWrtSpriteFace &stF : a_stFaces) {
    *p_sz += "Type: " + std::to_string(stF.lType) + "\n";
    if (stF.lType == 0) continue;
    *p_sz += "Axis: " + std::to_string(stF.lAxis) + " Index: " + std::to_string(stF.lIndex) + "\n";
    for (const stVector &stP : stF.a_stCorners)
      *p_sz += std::to_string(stP.x) + " " + std::to_string(stP.y) + " " + std::to_string(stP.z) + "\n";
  }
}

} // namespace

bool WRT_fn_bWriteSectorSprites(const std::string &szPath, const std::vector<stWrtSectorSprites> &a_stSectors,
                                int32_t lDeclared) {
  std::string sz =
      "Sector number: " + std::to_string(lDeclared < 0 ? static_cast<long>(a_stSectors.size()) : lDeclared) + "\n";
  for (size_t i = 0; i < a_stSectors.size(); ++i) {
    const stWrtSectorSprites &stS = a_stSectors[i];
    sz += "Sprites for sector " + std::to_string(i) + " Quads: " + std::to_string(stS.lQuadSprites) +
          " Triangles: " + std::to_string(stS.lTriangleSprites) + "\n";
    fn_vPutFaces(&sz, stS.a_stQuads);
    fn_vPutFaces(&sz, stS.a_stTriangles);
  }
  std::ofstream xOut(szPath, std::ios::binary | std::ios::trunc);
  xOut << sz;
  return static_cast<bool>(xOut.flush());
}

stWrtSectorSprites WRT_fn_stSpritesOfSector(const stWrtSector &stSector) {
  stWrtSectorSprites stS;
  const stWrtObject &stRoute = stSector.stRoute;
  for (size_t f = 0; f < stRoute.a_stQuads.size(); ++f) {
    stWrtSpriteFace stF;
    stF.lType = 1;
    stF.lIndex = static_cast<int32_t>(f);
    for (int16_t w : stRoute.a_stQuads[f].a_wVertex) stF.a_stCorners.push_back(stRoute.a_stVertices[w]);
    stS.a_stQuads.push_back(stF);
  }
  stS.a_stTriangles.resize(stRoute.a_stTriangles.size());
  stS.lQuadSprites = static_cast<int32_t>(stS.a_stQuads.size());
  return stS;
}
