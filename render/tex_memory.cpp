// Texture memory manager.
#include "render/tex_memory.h"

#include <cstring>

#include "core/erm.h"
#include "core/error.h"
#include "core/mmg.h"
#include "render/palette.h"
#include "render/tex_project.h"
#include "render/machines/pc/voodoo/glide_device.h"

// Keeps the table of textures on the Glide board and the state of what is selected on its first
// texture unit. fn_lDownloadTexture hands out addresses upward from g_ulNextTextureAddress, which
// fn_vSetTextureDefaults must set first. Memory is given back in bulk, by returning to the counts
// saved at a mark. fn_vSelectTexture and fn_vSelectPalette share the current texture, the current
// palette and the one palette entry a chroma key has replaced, where 256 means none.
stGlideTexture g_ax_stGlideTextures[GR_NB_MAX_TEXTURES];
int32_t g_lNbGlideTextures = 0;
uint32_t g_ulNextTextureAddress = 0;
int32_t g_lCurrentTexture = C_lNoTexture;
int32_t g_lCurrentPalette = 0;
uint16_t g_uwKeyedPaletteEntry = 256;
uint32_t g_a_ulKeyPalette[256];
stTextureMark g_stTextureMark;
stTextureTables *g_p_ucTextureTables = nullptr;

// If the allocation fails the pointer stays null, which fn_vCopyTextureRectangle tests for. The
// zero fill makes each page read as not held.
void fn_vInitTextureTables() {
  g_lNbTextureProjects = 0;
  g_p_ucTextureTables = (stTextureTables *)MEM_fn_p_vAlloc(sizeof(stTextureTables));
  if (g_p_ucTextureTables == nullptr) {
    Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow);
    return;
  }
  std::memset(g_p_ucTextureTables, 0, sizeof(stTextureTables));
}

void fn_vSetTextureDefaults() {
  GrTextureFilterMode_t eFilter = g_bBilinearFiltering ? GR_TEXTUREFILTER_BILINEAR : GR_TEXTUREFILTER_POINT_SAMPLED;
  grTexFilterMode(GR_TMU0, eFilter, eFilter);
  grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
  grTexMipMapMode(GR_TMU0, GR_MIPMAP_DISABLE, FXFALSE);
  // Downloads restart at the bottom of texture memory, so calling this after textures are loaded
  // lets new ones overwrite them.
  g_ulNextTextureAddress = grTexMinAddress(GR_TMU0);
}

int32_t fn_lDownloadTexture(int32_t lX, int32_t lY, int32_t lWidth, int32_t lHeight, int32_t lPage,
                            int32_t lPaddedWidth, int32_t lPaddedHeight, int32_t lLargeLod, int32_t lSmallLod,
                            int32_t lAspect, int32_t lFormat, int32_t lFlags, uint32_t ulKey, void *p_vPixels) {
  if (g_lNbGlideTextures >= GR_NB_MAX_TEXTURES) fn_vFatalErrorBox("Trop de textures\nAugmenter GR_NB_MAX_TEXTURES\n");
  stGlideTexture *p_st = &g_ax_stGlideTextures[g_lNbGlideTextures];
  p_st->wX = (int16_t)lX;
  p_st->wY = (int16_t)lY;
  p_st->wWidth = (int16_t)lWidth;
  p_st->wHeight = (int16_t)lHeight;
  p_st->wPage = (int16_t)lPage;
  p_st->wPaddedWidth = (int16_t)lPaddedWidth;
  p_st->wPaddedHeight = (int16_t)lPaddedHeight;
  p_st->ucFlags = (uint8_t)lFlags;
  p_st->ulKey = ulKey;
  p_st->ulStartAddress = 0;
  p_st->stInfo.smallLod = lSmallLod;
  p_st->stInfo.largeLod = lLargeLod;
  p_st->stInfo.aspectRatio = lAspect;
  p_st->stInfo.format = lFormat;
  // Keeps the caller's pointer, not a copy of the texels.
  p_st->stInfo.data = p_vPixels;
  g_lNbGlideTextures++;
  // A uniform texture is drawn as a plain colour: it takes no texture memory.
  if (lFlags == C_ucTexUniform) return g_lNbGlideTextures - 1;
  FxU32 ulSize = grTexCalcMemRequired(lSmallLod, lLargeLod, lAspect, lFormat);
  // The sum is taken in 64 bits so that address plus size can't wrap round and pass.
  if ((uint64_t)g_ulNextTextureAddress + ulSize > grTexMaxAddress(GR_TMU0))
    fn_vFatalErrorBox("On avait dit: pas trop de textures dans la mémoire de la carte...\n");
  p_st->ulStartAddress = g_ulNextTextureAddress;
  grTexDownloadMipMap(GR_TMU0, p_st->ulStartAddress, GR_MIPMAPLEVELMASK_BOTH, &p_st->stInfo);
  g_ulNextTextureAddress += ulSize;
  return g_lNbGlideTextures - 1;
}

int32_t fn_lGetGlideLod(int32_t lWidth, int32_t lHeight) {
  int32_t lSide = lWidth > lHeight ? lWidth : lHeight;
  // The longer side picks the level, 256 being 0 and 1 being 8: 128 x 32 gives 1. A side that is
  // not a power of two up to 256 ends in the box.
  for (int32_t lLod = 0; lLod <= 8; lLod++)
    if (lSide == (256 >> lLod)) return lLod;
  fn_vFatalErrorBox("LOD inconnu");
}

int32_t fn_lGetGlideAspectRatio(int32_t lWidth, int32_t lHeight) {
  // Rows: widths 4..256; columns: heights 1, 4, 8, ... 256; -1 not a board size.
  static const int8_t s_a_cAspect[7][8] = {
      {2, 3, 4, 5, 6, -1, -1, -1}, {1, 2, 3, 4, 5, 6, -1, -1},  {0, 1, 2, 3, 4, 5, 6, -1},    {-1, 0, 1, 2, 3, 4, 5, 6},
      {-1, -1, 0, 1, 2, 3, 4, 5},  {-1, -1, -1, 0, 1, 2, 3, 4}, {-1, -1, -1, -1, 0, 1, 2, 3},
  };
  int32_t lRow = -1, lCol = -1;
  // 64 x 16 gives row 4 (4 << 4) and column 3 (4 << 2, plus one for the height-1 column), so the
  // table yields 1, Glide's 4 to 1 ratio.
  for (int32_t i = 0; i < 7; i++)
    if (lWidth == (4 << i)) lRow = i;
  if (lHeight == 1) lCol = 0;
  for (int32_t i = 0; i < 7; i++)
    if (lHeight == (4 << i)) lCol = i + 1;
  if (lRow < 0 || lCol < 0 || s_a_cAspect[lRow][lCol] < 0) fn_vFatalErrorBox("Taille non reconnue");
  return s_a_cAspect[lRow][lCol];
}

void fn_vSelectTexture(int32_t lIndex) {
  if (lIndex == g_lCurrentTexture) return;
  if (lIndex < 0 || lIndex >= g_lNbGlideTextures) return;
  stGlideTexture *p_st = &g_ax_stGlideTextures[lIndex];
  grTexSource(GR_TMU0, p_st->ulStartAddress, GR_MIPMAPLEVELMASK_BOTH, &p_st->stInfo);
  if (p_st->ucFlags & C_ucTexChromaKey) {
    // The key's top byte is a palette index, the rest its colour: 0xC8FF00FF puts 0xFF00FF in
    // entry 200. Texels with that index then come out in exactly the colour the chroma-key test
    // drops.
    uint32_t k = p_st->ulKey >> 24;
    uint32_t c = p_st->ulKey & 0xFFFFFF;
    g_a_ulKeyPalette[k] = c;
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
    grChromakeyValue(c);
    grTexDownloadTablePartial(GR_TMU0, GR_TEXTABLE_PALETTE, g_a_ulKeyPalette, (int)k, (int)k);
    g_uwKeyedPaletteEntry = (uint16_t)k;
  } else if (g_uwKeyedPaletteEntry < 256) {
    // Going from a keyed texture to a plain one: the replaced entry gets its colour back from the
    // current palette, then keying is switched off.
    if (g_lCurrentPalette >= 0 && g_lCurrentPalette < GR_NB_MAX_PALETTES &&
        palGlidePalettes[g_lCurrentPalette] != nullptr)
      grTexDownloadTablePartial(GR_TMU0, GR_TEXTABLE_PALETTE, palGlidePalettes[g_lCurrentPalette],
                                g_uwKeyedPaletteEntry, g_uwKeyedPaletteEntry);
    grChromakeyMode(GR_CHROMAKEY_DISABLE);
    g_uwKeyedPaletteEntry = 256;
  }
  g_lCurrentTexture = lIndex;
}

void fn_vSelectPalette(int32_t lSlot) {
  if (lSlot < 0 || lSlot >= GR_NB_MAX_PALETTES || palGlidePalettes[lSlot] == nullptr) return;
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, palGlidePalettes[lSlot]);
  g_lCurrentPalette = lSlot;
  g_uwKeyedPaletteEntry = 256;
  // The new table has overwritten any key colour. Forgetting the texture keeps fn_vSelectTexture
  // from returning early, so a keyed one writes its entry again.
  g_lCurrentTexture = C_lNoTexture;
}

void fn_vMarkTextureMemory() {
  g_stTextureMark.lNbPalettes = g_lNextPaletteToLoad;
  g_stTextureMark.ulNextTextureAddress = g_ulNextTextureAddress;
  g_stTextureMark.lNbTextures = g_lNbGlideTextures;
  g_stTextureMark.lNbProjects = g_lNbTextureProjects;
}

// Lowers the counts to the mark without erasing entries; handles at or above the restored count
// are no longer valid. The sprites are dropped last because they need that restored count.
void fn_vReleaseTextureMemory() {
  g_lNextPaletteToLoad = g_stTextureMark.lNbPalettes;
  g_ulNextTextureAddress = g_stTextureMark.ulNextTextureAddress;
  g_lNbGlideTextures = g_stTextureMark.lNbTextures;
  g_lNbTextureProjects = g_stTextureMark.lNbProjects;
  // The race's far-car sprites go with its textures; the next car bank lists them again.
  fn_vDropCarSpritesFrom(g_lNbGlideTextures);
}

void fn_vFatalUnreachable() { fn_vFatalErrorBox("Doit pas passer par ici"); }
