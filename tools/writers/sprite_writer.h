// Writer of the sector sprites file ("<circuit>.SD", text): the sector count, then per
// sector its sprite counts and, when it has sprites, one record per face of its road
// object (quads, then triangles). Records are written as given, so malformed files can be
// made for tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/circuit_writer.h"

struct stWrtSpriteFace {
  int32_t lType = 0; // 0: the face stays a face
  int32_t lAxis = 0, lIndex = 0;
  std::vector<stVector> a_stCorners; // the face's corners as the file repeats them
};
struct stWrtSectorSprites {
  int32_t lQuadSprites = 0, lTriangleSprites = 0;
  std::vector<stWrtSpriteFace> a_stQuads, a_stTriangles;
};

// lDeclared < 0: the number of sectors given.
bool WRT_fn_bWriteSectorSprites(const std::string &szPath, const std::vector<stWrtSectorSprites> &a_stSectors,
                                int32_t lDeclared = -1);
// Every quad of the sector's road a sprite about its first axis, triangles left as faces.
stWrtSectorSprites WRT_fn_stSpritesOfSector(const stWrtSector &stSector);
// The upright quads of the sector's road (its walls) as sprites about the axis that runs
// up the face; everything else stays a face.
stWrtSectorSprites WRT_fn_stSpritesOfUprightQuads(const stWrtSector &stSector);
