// Faces of the older object layout: one stored face appended to an object as a
// triangle or a quadrilateral, its shading chosen by keyword and its texture
// bound through the texture-project table.
#pragma once
#include <cstdint>

struct stKSBFFile;
struct stObjet;

// Shading code of a keyword (exact case): "FLAT" 16, "GOURAUD" 32, "TEXTURE" 64, "TEXGOU" 96, else 0.
uint8_t fn_ucGetShadingFlag(const char *szKeyword);

// Reads one face at the file's position. Returns 3 or 4 for the face added, 0 when
// it was dropped (zero normal). The object's triangle and quadrilateral counts are
// the next indices; a face beyond the room of its array is a fatal file error.
int32_t fn_vReadBinaryFace(stObjet *p_stObj, stKSBFFile *p_stFile, const char *szProject, int32_t lUnused,
                           int32_t lNameFlag);
