// Texture project description files (DPT) and the loose-file project form of the tools:
// attribute file (CHP), page file (PAG, PG2 or P32), palette list and palettes (IPT, PLS)
// and the description with the per-texture extras, all in the textures folder.
#pragma once
#include <cstdint>
#include <cstdio>

struct stTextureAttribute;

// Extras level of the description being read: 0 key only, 1 and substitute, 2 and listed.
extern int32_t g_lTextureExtrasLevel;
extern char g_szTextureDescriptionName[256];

// Per-texture extras as the tools keep them, at position (page x largest texture count
// of a page + texture index in its page).
struct stTextureDescription {
  int32_t lKeyFlag;
  int32_t a_lKey[3];
  int32_t lSubstitute;
  int32_t a_lSubstitute[3];
};

int32_t fn_lLoadTextureProjectFiles(const char *szName, int32_t lMode, int32_t *p_lPalette, int32_t lFlags,
                                    int32_t lPaletteCapacity = 1);
// The description's part of one texture (in place of the block file's extras record).
void fn_vReadTextureDescription(int32_t lPage, int32_t lTexture, int32_t lMode, int32_t lPaletteSlot,
                                const stTextureAttribute *p_stAttr, FILE *p_xDescription, int32_t *p_lFlags,
                                uint32_t *p_ulKey);
// Largest number of textures of one page of a loaded project (the stride of the arrays).
int32_t fn_lLargestPageTextureCount(int32_t lProject);
int32_t fn_bWriteTextureDescription(int32_t lProject, const char *szName, const stTextureDescription *a_stDesc,
                                    const int32_t *a_lListedPerPage);
int32_t fn_bReadTextureDescriptionFile(int32_t lProject, const char *szName, stTextureDescription *a_stDesc,
                                       int32_t *a_lListedPerPage);
int32_t fn_bTextureDescriptionExists(const char *szName);

// Statistics on a rectangle's 8-bit texels (width x height, rows one after another).
int32_t fn_lCountByteValue(const uint8_t *p_ucTexels, int32_t lWidth, int32_t lHeight, uint8_t ucValue);
float fn_fValuePercentage(const uint8_t *p_ucTexels, int32_t lWidth, int32_t lHeight, uint8_t ucValue,
                          int32_t *p_bPresent);
uint8_t fn_ucMostFrequentByte(const uint8_t *p_ucTexels, int32_t lWidth, int32_t lHeight);
void fn_vMeanColourExcluding(const uint8_t *p_ucTexels, int32_t lWidth, int32_t lHeight, const uint8_t *p_ucPalette,
                             const uint8_t *p_ucExcluded, uint8_t *p_ucMean);
int32_t fn_bFindExactPaletteColour(const uint8_t *p_ucPalette, uint8_t ucRed, uint8_t ucGreen, uint8_t ucBlue,
                                   uint8_t *p_ucIndex);
// Copies a texture's rectangle out of its page held in the bookkeeping buffer; 0 when the
// page is not held there.
int32_t fn_vCopyTextureRectangle(int32_t lTexture, uint8_t *p_ucOut);
