// Texture projects: pages of 256 x 256 texels cut into rectangles, padded, converted,
// classified and downloaded; faces are bound to them by project, page and texels.
#pragma once
#include <cstdint>

struct stKSBFFile;

constexpr int32_t C_lNbMaxTextureProjects = 64;
constexpr int32_t C_lProjectNameSize = 12;
constexpr int32_t C_lAttributeSize = 52;
constexpr int32_t C_lPageSide = 256;
constexpr int32_t C_lNbMaxCarSprites = 22;

// Project flags of Lis_Projet_Texture.
constexpr int32_t C_lProjTransposeStrips = 1;
constexpr int32_t C_lProjCarBank = 4;

struct stTextureProject {
  char szName[C_lProjectNameSize];
  int32_t lReserved; // always 0; ends a name of exactly 12 characters
  int32_t lFirstTexture;
  int32_t lNbTextures;
  int32_t lPalette; // palette slot of the project's (first) palette, -1 without one
};

// One rectangle of a page: inclusive texel bounds (words 8 to 11 of the attribute record).
struct stTextureAttribute {
  uint32_t a_ulWords[13];
};

extern stTextureProject g_ax_stTextureProjects[C_lNbMaxTextureProjects];
extern int32_t g_lNbTextureProjects;
extern int32_t g_a_lCarSpriteTextures[C_lNbMaxCarSprites];
extern int32_t g_lNbCarSpriteTextures;
extern uint8_t g_a_ucProjectPageBuffer[65536];

// Full form. p_lPalette receives the palette slot(s): with flags 4 it is an array of
// lPaletteCapacity slots, one per palette read.
int32_t Lis_Projet_Texture(int32_t lMode, int32_t *p_lPalette, int32_t lFlags, stKSBFFile *p_stFile,
                           int32_t lPaletteCapacity = 1);
int32_t Lis_Projet_Texture_Binaire(stKSBFFile *p_stFile, const char *szProjectName, int32_t lMode);
void fn_vSkipBinaryTextureProject(stKSBFFile *p_stFile, int32_t lMode);
// Binds a face: -1 no texture holds it, -2 a uniform texture (its colour written into the
// first u), else the texture index with the coordinates rewritten into 0..255.
int32_t fn_lFindTextureInProject(const char *szProjectName, int32_t lPage, int32_t *p_lCoordinates,
                                 int32_t lNbVertices);

// Cuts a rectangle out of a page into the texture buffer, repeating it from its top-left
// over the padding. Sets *p_lFlags to 1 and *p_ulKey to the colour when all texels are equal.
void fn_vCutTextureRectangle(const uint8_t *p_ucPage, uint8_t *p_ucTexture, const stTextureAttribute *p_stAttr,
                             int32_t lWidth, int32_t lHeight, int32_t lPadWidth, int32_t lPadHeight,
                             int32_t lPaletteSlot, int32_t *p_lFlags, uint32_t *p_ulKey, int32_t lPageWidth,
                             int32_t lMode);
// Reads a rectangle's extras record (key colour, substitute colour, listed flag).
void fn_vReadTextureExtras(stKSBFFile *p_stFile, int32_t lMode, int32_t lPaletteSlot, int32_t *p_lFlags,
                           uint32_t *p_ulKey);
// Chroma key of a texture in a board palette: the index of its first magenta entry in the
// key's top byte and the chroma-key flag added; a key of 0 without any magenta entry.
void fn_vFindChromaKeyIndex(int32_t lPaletteSlot, int32_t *p_lFlags, uint32_t *p_ulKey);
// Reads the extras of rectangle lTexture of page lPage (block record or description file).
typedef void (*tdpfnReadTextureExtras)(void *p_vContext, int32_t lPage, int32_t lTexture,
                                       const stTextureAttribute *p_stAttr, int32_t lMode, int32_t lPaletteSlot,
                                       int32_t *p_lFlags, uint32_t *p_ulKey);
// Cuts, classifies and downloads every rectangle of one page, as both project forms do.
// p_lPalette holds lNbPalettes slots (car-bank projects); szFileName names the project's
// file in the fatal messages.
void fn_vProcessProjectPage(int32_t lPage, uint8_t *p_ucPage, uint8_t *p_ucTexture, const stTextureAttribute *a_stRects,
                            uint32_t ulNbRects, int32_t lMode, int32_t lFlags, const int32_t *p_lPalette,
                            int32_t lNbPalettes, tdpfnReadTextureExtras p_fnExtras, void *p_vContext,
                            const char *szFileName);
// Drops listed sprites whose texture index is lFirstDropped or beyond.
void fn_vDropCarSpritesFrom(int32_t lFirstDropped);
// Appends a project record; fatal beyond the table's room. lPalette: the project's palette
// slot, -1 without one.
int32_t fn_lAddTextureProject(const char *szName, int32_t lFirstTexture, const char *szFileName, int32_t lPalette = -1);
// The project named szName (its last path component, case ignored), -1 when none is loaded.
int32_t fn_lFindTextureProject(const char *szName);
// The 768-byte palette of a loaded project (RGB triplets); false when it has none.
bool fn_bGetProjectPalette(int32_t lProject, uint8_t *p_ucOut);
