// Texture projects: full form (circuit, sector, car bank, anims) and packed form (banks).
#include "render/tex_project.h"

#include <cstdio>
#include <cstring>

#include "core/error.h"
#include "core/ksbf.h"
#include "render/palette.h"
#include "render/tex_memory.h"
#include "render/tex_names.h"
#include "render/tex_scratch.h"

// Turns texture projects read from a block file into textures in board memory, and later binds
// faces to them. The full form reads rectangles, palettes and pages, then cuts, classifies and
// downloads each rectangle; the packed form downloads each page as one texture. Both note
// g_lNbGlideTextures before their first download and finish with fn_lAddTextureProject, which
// records everything added since as one consecutive run. fn_lFindTextureInProject searches that
// run, so a project must be loaded before its faces are bound.
stTextureProject g_ax_stTextureProjects[C_lNbMaxTextureProjects];
int32_t g_lNbTextureProjects = 0;
int32_t g_a_lCarSpriteTextures[C_lNbMaxCarSprites];
int32_t g_lNbCarSpriteTextures = 0;
// Sized for one page of 8-bit texels; the packed form also passes its palette through it, so each
// read overwrites the one before.
uint8_t g_a_ucProjectPageBuffer[65536];

// A page holds at most one rectangle per texel.
constexpr uint32_t C_ulNbMaxRectsPerPage = 256 * 256;

// p_stRects is null when ulNbRects is 0; otherwise the list lies in the scratch block and lasts
// only until that block is reset.
struct stPageRects {
  uint32_t ulNbRects;
  stTextureAttribute *p_stRects;
};

[[noreturn]] static void fn_vBadProjectFile(stKSBFFile *p_stFile) {
  fn_vFatalError("FILEIO", "READ", p_stFile->szName);
}

// Consumes the string whether or not it matches, and ignores letter case in the comparison.
static void fn_vExpectTag(stKSBFFile *p_stFile, const char *szTag) {
  char szRead[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szRead, p_stFile);
  if (!fn_bSameNameNoCase(szRead, szTag)) fn_vFatalErrorBox("Was expecting a texture project");
}

// Thirteen 4-byte words make the 52 bytes of C_lAttributeSize, the figure the size checks and
// skips rely on; the two must change together.
static void fn_vReadAttribute(stKSBFFile *p_stFile, stTextureAttribute *p_stAttr) {
  for (int i = 0; i < 13; i++) p_stAttr->a_ulWords[i] = KSBF_fn_ulReadU32(p_stFile);
}

int32_t fn_lAddTextureProject(const char *szName, int32_t lFirstTexture, const char *szFileName, int32_t lPalette) {
  if (g_lNbTextureProjects < 0 || g_lNbTextureProjects >= C_lNbMaxTextureProjects)
    fn_vFatalError("FILEIO", "READ", szFileName);
  stTextureProject *p_st = &g_ax_stTextureProjects[g_lNbTextureProjects];
  // Clearing the record first pads short names with zeros, which is where the name comparison
  // stops.
  std::memset(p_st, 0, sizeof(*p_st));
  // 12 characters at most: a longer name is stored cut and is not found again.
  std::strncpy(p_st->szName, fn_szFindNameTail(szName), C_lProjectNameSize);
  p_st->lReserved = 0;
  p_st->lFirstTexture = lFirstTexture;
  // The count is a difference, so this must run after the project's last download: with a first
  // texture of 40 and 47 textures now in the table, the project owns 7.
  p_st->lNbTextures = g_lNbGlideTextures - lFirstTexture;
  p_st->lPalette = lPalette;
  return g_lNbTextureProjects++;
}

// The search goes in load order, so of two projects with the same name the one loaded first is
// found.
int32_t fn_lFindTextureProject(const char *szName) {
  const char *szTail = fn_szFindNameTail(szName);
  for (int32_t i = 0; i < g_lNbTextureProjects && i < C_lNbMaxTextureProjects; i++)
    if (fn_bProjectNameIs(&g_ax_stTextureProjects[i], szTail)) return i;
  return -1;
}

bool fn_bGetProjectPalette(int32_t lProject, uint8_t *p_ucOut) {
  if (lProject < 0 || lProject >= g_lNbTextureProjects || lProject >= C_lNbMaxTextureProjects) return false;
  const int32_t lSlot = g_ax_stTextureProjects[lProject].lPalette;
  if (lSlot < 0 || lSlot >= GR_NB_MAX_PALETTES || palGlidePalettes[lSlot] == nullptr) return false;
  // Palette words are laid out 0x00RRGGBB: an entry of 0xFF8000 is written as the bytes FF, 80,
  // 00. On a false return p_ucOut has not been touched.
  for (int32_t i = 0; i < 256; i++) {
    const uint32_t ul = palGlidePalettes[lSlot][i];
    p_ucOut[3 * i] = (uint8_t)(ul >> 16);
    p_ucOut[3 * i + 1] = (uint8_t)(ul >> 8);
    p_ucOut[3 * i + 2] = (uint8_t)ul;
  }
  return true;
}

// Compacts the list in place and keeps its order. lKept never passes i, so only entries already
// examined are overwritten.
void fn_vDropCarSpritesFrom(int32_t lFirstDropped) {
  int32_t lKept = 0;
  for (int32_t i = 0; i < g_lNbCarSpriteTextures && i < C_lNbMaxCarSprites; i++)
    if (g_a_lCarSpriteTextures[i] < lFirstDropped) g_a_lCarSpriteTextures[lKept++] = g_a_lCarSpriteTextures[i];
  g_lNbCarSpriteTextures = lKept;
}

void fn_vFindChromaKeyIndex(int32_t lPaletteSlot, int32_t *p_lFlags, uint32_t *p_ulKey) {
  // Without a magenta entry nothing can be keyed: the key holds no index.
  *p_ulKey = 0;
  if (lPaletteSlot < 0 || lPaletteSlot >= GR_NB_MAX_PALETTES || palGlidePalettes[lPaletteSlot] == nullptr) return;
  // The whole 32-bit word must equal 0xFF00FF, and the first match wins. Magenta at index 5 gives
  // the key 0x05000000, leaving the low 24 bits free for the colour that fn_vReadTextureExtras
  // adds.
  for (int32_t i = 0; i < 256; i++)
    if (palGlidePalettes[lPaletteSlot][i] == 0xFF00FF) {
      *p_ulKey = (uint32_t)i << 24;
      *p_lFlags |= C_ucTexChromaKey;
      return;
    }
}

void fn_vCutTextureRectangle(const uint8_t *p_ucPage, uint8_t *p_ucTexture, const stTextureAttribute *p_stAttr,
                             int32_t lWidth, int32_t lHeight, int32_t lPadWidth, int32_t lPadHeight,
                             int32_t lPaletteSlot, int32_t *p_lFlags, uint32_t *p_ulKey, int32_t lPageWidth,
                             int32_t lMode) {
  // With any other mode the texture buffer, flags and key keep what the caller put in them.
  if (lMode != 0 && lMode != 2) return;
  int32_t lX0 = (int32_t)p_stAttr->a_ulWords[8];
  int32_t lY0 = (int32_t)p_stAttr->a_ulWords[9];
  // The buffer must hold lOutW * lOutH texels, one byte each in mode 0 and two in mode 2. The
  // padding subtracts the size only once, so it must not exceed the rectangle's own width or
  // height. With width 100 and padding 28, column 100 reads source column 0 and column 127 reads
  // column 27.
  int32_t lOutW = lWidth + lPadWidth, lOutH = lHeight + lPadHeight;
  bool bUniform = true;
  uint32_t ulFirst = 0;
  for (int32_t r = 0; r < lOutH; r++) {
    // The padding repeats the rectangle from its top-left, as the wrap mode tiles it.
    int32_t lSrcRow = lY0 + (r < lHeight ? r : r - lHeight);
    for (int32_t c = 0; c < lOutW; c++) {
      int32_t lSrcCol = lX0 + (c < lWidth ? c : c - lWidth);
      size_t ulSrc = (size_t)lSrcRow * lPageWidth + lSrcCol;
      size_t ulDst = (size_t)r * lOutW + c;
      uint32_t ulTexel;
      if (lMode == 0) {
        ulTexel = p_ucPage[ulSrc];
        p_ucTexture[ulDst] = (uint8_t)ulTexel;
      } else {
        // Mode 2 pages hold four bytes a texel, blue first; the fourth byte is dropped. Blue 255,
        // green 128, red 64 become 31, 32 and 8, packed as 0x441F and stored low byte first.
        const uint8_t *p = p_ucPage + 4 * ulSrc;
        ulTexel = (uint32_t)(p[2] >> 3) << 11 | (uint32_t)(p[1] >> 2) << 5 | (uint32_t)(p[0] >> 3);
        p_ucTexture[2 * ulDst] = (uint8_t)ulTexel;
        p_ucTexture[2 * ulDst + 1] = (uint8_t)(ulTexel >> 8);
      }
      // The comparison uses the converted texel, so in mode 2 colours that differ only in the
      // dropped low bits count as equal.
      if (r == 0 && c == 0) ulFirst = ulTexel;
      else if (ulTexel != ulFirst) bUniform = false;
    }
  }
  // The key is left alone here, so the caller must have set it to 0 beforehand.
  if (!bUniform) {
    *p_lFlags = 0;
    return;
  }
  *p_lFlags = C_ucTexUniform;
  // The key of a uniform texture is its colour as 0xRRGGBB. Mode 0 takes it from the palette; mode
  // 2 widens the 565 texel with zero low bits, so 0x441F becomes 0x4080F8.
  if (lMode == 0)
    *p_ulKey = (lPaletteSlot >= 0 && lPaletteSlot < GR_NB_MAX_PALETTES && palGlidePalettes[lPaletteSlot])
                   ? palGlidePalettes[lPaletteSlot][ulFirst]
                   : 0;
  else *p_ulKey = (ulFirst >> 11 & 0x1F) << 19 | (ulFirst >> 5 & 0x3F) << 10 | (ulFirst & 0x1F) << 3;
}

// Each component takes a full word of which the low byte counts. Separate statements fix the read
// order, which a single expression would not.
static uint32_t fn_ulReadColour(stKSBFFile *p_stFile) {
  uint32_t ulRed = KSBF_fn_ulReadU32(p_stFile) & 0xFF;
  uint32_t ulGreen = KSBF_fn_ulReadU32(p_stFile) & 0xFF;
  uint32_t ulBlue = KSBF_fn_ulReadU32(p_stFile) & 0xFF;
  return ulRed << 16 | ulGreen << 8 | ulBlue;
}

[[noreturn]] static void fn_vUnknownExtrasId(int32_t lId, const char *szDescription) {
  char szText[C_ulFatalTextSize];
  std::snprintf(szText, sizeof(szText), "Unknown Id %ld into\n-> %s <-\n Check it!", (long)lId, szDescription);
  fn_vFatalErrorBox(szText);
}

// The record is an id, a colour only when the id is 1, then two switches, the first followed by a
// colour when it is not zero. Every word present must be consumed even if its value is not used,
// or the next rectangle starts at the wrong place.
void fn_vReadTextureExtras(stKSBFFile *p_stFile, int32_t lMode, int32_t lPaletteSlot, int32_t *p_lFlags,
                           uint32_t *p_ulKey) {
  int32_t lId = (int32_t)KSBF_fn_ulReadU32(p_stFile);
  if (lId != 0 && lId != 1 && lId != 2) fn_vUnknownExtrasId(lId, "");
  if (lId == 1) {
    uint32_t ulColour = fn_ulReadColour(p_stFile);
    // A uniform texture keeps its colour as key. Otherwise mode 0 puts the magenta index in the
    // top byte before the colour is added: index 5 with colour FF00FF gives 0x05FF00FF.
    if (*p_lFlags != C_ucTexUniform) {
      if (lMode == 0) fn_vFindChromaKeyIndex(lPaletteSlot, p_lFlags, p_ulKey);
      *p_ulKey |= ulColour;
    }
  }
  // A substitute colour replaces both key and flags, so an earlier uniform or chroma-key result is
  // lost.
  if (KSBF_fn_ulReadU32(p_stFile) != 0) {
    *p_ulKey = fn_ulReadColour(p_stFile);
    *p_lFlags = C_ucTexSubstitute;
  }
  // This has to follow the substitute step, whose plain assignment would erase the listed flag.
  if (KSBF_fn_ulReadU32(p_stFile) != 0) *p_lFlags |= C_ucTexListed;
}

// Adapts the extras reader to the callback type. Page and rectangle numbers are ignored because
// the records come from the stream in the order the rectangles are processed.
static void fn_vReadBlockExtras(void *p_vContext, int32_t, int32_t, const stTextureAttribute *, int32_t lMode,
                                int32_t lSlot, int32_t *p_lFlags, uint32_t *p_ulKey) {
  fn_vReadTextureExtras((stKSBFFile *)p_vContext, lMode, lSlot, p_lFlags, p_ulKey);
}

void fn_vProcessProjectPage(int32_t lPage, uint8_t *p_ucPage, uint8_t *p_ucTexture, const stTextureAttribute *a_stRects,
                            uint32_t ulNbRects, int32_t lMode, int32_t lFlags, const int32_t *p_lPalette,
                            int32_t lNbPalettes, tdpfnReadTextureExtras p_fnExtras, void *p_vContext,
                            const char *szFileName) {
  int32_t lFormat = lMode == 0 ? GR_TEXFMT_P_8 : GR_TEXFMT_RGB_565;
  for (uint32_t k = 0; k < ulNbRects; k++) {
    const stTextureAttribute *p_stAttr = &a_stRects[k];
    // Bounds are inclusive, hence the 1: columns 0 to 63 make a width of 64.
    int32_t w = (int32_t)(p_stAttr->a_ulWords[10] - p_stAttr->a_ulWords[8]) + 1;
    int32_t h = (int32_t)(p_stAttr->a_ulWords[11] - p_stAttr->a_ulWords[9]) + 1;
    int32_t pw, ph;
    fn_vGetPowerOfTwoPadding(w, h, &pw, &ph);
    int32_t lSlot;
    if (lFlags & C_lProjCarBank) {
      // Pages 0 and 1 share the first palette of the car bank.
      int32_t lIndex = lPage == 0 ? 0 : lPage - 1;
      // Page 2 takes palette 1 and page 3 palette 2, so a bank of n palettes serves pages 0 to n.
      if (lIndex >= lNbPalettes) fn_vFatalError("FILEIO", "READ", szFileName);
      lSlot = p_lPalette[lIndex];
    } else {
      // Outside car banks the palette is the one loaded last, so no other palette may be loaded
      // between the project's own and its pages.
      lSlot = g_lNextPaletteToLoad - 1;
    }
    // Only mode 0 texels are palette indices; in mode 2 the slot may be -1.
    if (lMode == 0 && (lSlot < 0 || lSlot >= g_lNextPaletteToLoad)) fn_vFatalError("FILEIO", "READ", szFileName);
    int32_t lTexFlags = 0;
    uint32_t ulKey = 0;
    fn_vCutTextureRectangle(p_ucPage, p_ucTexture, p_stAttr, w, h, pw, ph, lSlot, &lTexFlags, &ulKey, C_lPageSide,
                            lMode);
    // The extras come after the cut because their treatment depends on whether the rectangle was
    // found uniform.
    if (p_fnExtras != nullptr) p_fnExtras(p_vContext, lPage, (int32_t)k, p_stAttr, lMode, lSlot, &lTexFlags, &ulKey);
    int32_t lLod = fn_lGetGlideLod(w + pw, h + ph);
    if (lFlags & C_lProjTransposeStrips) fn_vTransposeTextureStrips(C_lPageSide, p_ucTexture, p_ucPage, lMode);
    int32_t lAspect = fn_lGetGlideAspectRatio(w + pw, h + ph);
    int32_t lIndex = fn_lDownloadTexture((int32_t)p_stAttr->a_ulWords[8], (int32_t)p_stAttr->a_ulWords[9], w, h, lPage,
                                         w + pw, h + ph, lLod, lLod, lAspect, lFormat, lTexFlags, ulKey, p_ucTexture);
    // The list keeps the table index returned by the download, which fn_vDropCarSpritesFrom later
    // compares with its limit.
    if (lTexFlags & C_ucTexListed) {
      if (g_lNbCarSpriteTextures >= C_lNbMaxCarSprites) fn_vFatalError("FILEIO", "READ", szFileName);
      g_a_lCarSpriteTextures[g_lNbCarSpriteTextures++] = lIndex;
    }
  }
}

// The stream holds the tag, the name, the page count, an ignored word, the rectangle lists, the
// palettes in mode 0 and the extras switch, then each page as "PAG", texels and extras. The work
// buffers and rectangle lists stay in the scratch block throughout, so nothing may reset it before
// the last page is processed.
int32_t Lis_Projet_Texture(int32_t lMode, int32_t *p_lPalette, int32_t lFlags, stKSBFFile *p_stFile,
                           int32_t lPaletteCapacity) {
  fn_vExpectTag(p_stFile, "PROJTEX");
  char szName[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szName, p_stFile);
  if (lMode != 0 && lMode != 2) fn_vFatalErrorBox("A faire");
  if (g_lNbTextureProjects >= C_lNbMaxTextureProjects) fn_vBadProjectFile(p_stFile);

  stMemMode stCaller = fn_stSaveMemMode();
  fn_vUseFreshTextureScratch();
  // 262144 bytes are 256 x 256 texels of four bytes, the larger of the two page sizes.
  uint8_t *p_cBuffer = (uint8_t *)fn_p_vAllocOrDie(262144, "p_cBuffer", "Lis_Projet_Texture");
  uint8_t *p_cBuffer2 = (uint8_t *)fn_p_vAllocOrDie(262144, "p_cBuffer2", "Lis_Projet_Texture");
  // Taken before any download, as it marks where the project's run of textures begins.
  int32_t lFirst = g_lNbGlideTextures;

  uint32_t ulNbPages = KSBF_fn_ulReadU32(p_stFile);
  KSBF_fn_ulReadU32(p_stFile);
  // Every page costs at least its "PAG" string and its texels: a larger count lies.
  size_t ulPageBytes = lMode == 0 ? 65536 : 262144;
  // The product is formed in 64 bits, so a huge count cannot wrap to a small size and pass.
  if ((uint64_t)ulNbPages * (ulPageBytes + 4) > KSBF_fn_ullBytesRemaining(p_stFile)) fn_vBadProjectFile(p_stFile);
  stPageRects *apAttributPage = nullptr;
  if (ulNbPages > 0)
    apAttributPage =
        (stPageRects *)fn_p_vAllocOrDie(sizeof(stPageRects) * ulNbPages, "apAttributPage", "Lis_Projet_Texture");
  for (uint32_t i = 0; i < ulNbPages; i++) {
    uint32_t n = KSBF_fn_ulReadU32(p_stFile);
    // Both limits apply before the allocation: 65536 rectangles, the highest count accepted, also
    // need 3407872 bytes left in the file.
    if (n > C_ulNbMaxRectsPerPage || (uint64_t)n * C_lAttributeSize > KSBF_fn_ullBytesRemaining(p_stFile))
      fn_vBadProjectFile(p_stFile);
    apAttributPage[i].ulNbRects = n;
    apAttributPage[i].p_stRects = nullptr;
    if (n > 0) {
      apAttributPage[i].p_stRects = (stTextureAttribute *)fn_p_vAllocOrDie(
          sizeof(stTextureAttribute) * n, "apAttributPage[i].mp", "Lis_Projet_Texture");
      for (uint32_t k = 0; k < n; k++) {
        stTextureAttribute *p_stAttr = &apAttributPage[i].p_stRects[k];
        fn_vReadAttribute(p_stFile, p_stAttr);
        // Inclusive bounds inside the 256 x 256 page.
        uint32_t x0 = p_stAttr->a_ulWords[8], y0 = p_stAttr->a_ulWords[9];
        uint32_t x1 = p_stAttr->a_ulWords[10], y1 = p_stAttr->a_ulWords[11];
        // This is what keeps fn_vCutTextureRectangle inside the page buffer. The words are
        // unsigned, so a negative bound appears as a huge one and fails too.
        if (x0 > x1 || y0 > y1 || x1 >= (uint32_t)C_lPageSide || y1 >= (uint32_t)C_lPageSide)
          fn_vBadProjectFile(p_stFile);
      }
    }
  }
  // Palettes and textures are handled in the caller's allocation mode, outside the scratch block,
  // whose contents do not survive its next reset.
  fn_vRestoreMemMode(stCaller);

  int32_t lNbPalettes = 0;
  if (lMode == 0) lNbPalettes = fn_vReadProjectPalettes(p_lPalette, lPaletteCapacity, 1, lFlags, p_stFile);

  // One switch for the whole project: when it is not zero, every rectangle has an extras record
  // after its page's texels.
  uint32_t ulExtras = KSBF_fn_ulReadU32(p_stFile);
  for (uint32_t i = 0; i < ulNbPages; i++) {
    fn_vExpectTag(p_stFile, "PAG");
    KSBF_fn_vRead(p_cBuffer, ulPageBytes, p_stFile);
    // The palette count is cut to the capacity so that the car-bank lookup cannot index past the
    // caller's array.
    fn_vProcessProjectPage((int32_t)i, p_cBuffer, p_cBuffer2, apAttributPage[i].p_stRects, apAttributPage[i].ulNbRects,
                           lMode, lFlags, p_lPalette, lNbPalettes < lPaletteCapacity ? lNbPalettes : lPaletteCapacity,
                           ulExtras != 0 ? fn_vReadBlockExtras : nullptr, p_stFile, p_stFile->szName);
  }
  fn_vRestoreMemMode(stCaller);
  return fn_lAddTextureProject(szName, lFirst, p_stFile->szName,
                               lNbPalettes > 0 && p_lPalette != nullptr ? p_lPalette[0] : -1);
}

// Attribute records of a packed project are not used: passed through the page buffer.
static void fn_vDiscardAttributes(stKSBFFile *p_stFile, uint32_t ulNbPages) {
  for (uint32_t i = 0; i < ulNbPages; i++) {
    uint32_t n = KSBF_fn_ulReadU32(p_stFile);
    if (n > C_ulNbMaxRectsPerPage || (uint64_t)n * C_lAttributeSize > KSBF_fn_ullBytesRemaining(p_stFile))
      fn_vBadProjectFile(p_stFile);
    size_t ulLeft = (size_t)n * C_lAttributeSize;
    while (ulLeft > 0) {
      // The records may exceed the buffer and are drained in pieces: 2000 of them are 104000
      // bytes, read as 65536 and then 38464.
      size_t ulChunk = ulLeft < sizeof(g_a_ucProjectPageBuffer) ? ulLeft : sizeof(g_a_ucProjectPageBuffer);
      KSBF_fn_vRead(g_a_ucProjectPageBuffer, ulChunk, p_stFile);
      ulLeft -= ulChunk;
    }
  }
}

int32_t Lis_Projet_Texture_Binaire(stKSBFFile *p_stFile, const char *szProjectName, int32_t lMode) {
  // Mend: the decor models and the menu bank pass their own palette argument (5 and 8) for a
  // project they meet first; it selects nothing here (the palette takes the next slot), so
  // those projects load like the overlay bank's instead of ending the game.
  if (lMode != 7 && lMode != 5 && lMode != 8) fn_vFatalErrorBox("A faire");
  if (g_lNbTextureProjects >= C_lNbMaxTextureProjects) fn_vBadProjectFile(p_stFile);
  int32_t lFirst = g_lNbGlideTextures;
  uint32_t ulNbPages = KSBF_fn_ulReadU32(p_stFile);
  KSBF_fn_ulReadU32(p_stFile);
  fn_vDiscardAttributes(p_stFile, ulNbPages);
  // Checking palette and pages together before the palette slot is taken means a truncated file
  // ends here, with nothing of the project loaded.
  if (768 + (uint64_t)ulNbPages * 65536 > KSBF_fn_ullBytesRemaining(p_stFile)) fn_vBadProjectFile(p_stFile);
  KSBF_fn_vRead(g_a_ucProjectPageBuffer, 768, p_stFile);
  // The palette must be handed over before the first page is read into the same buffer.
  const int32_t lPalette = fn_lAllocPaletteSlot(g_a_ucProjectPageBuffer, "Lis_Projet_Texture_Binaire");
  for (uint32_t i = 0; i < ulNbPages; i++) {
    KSBF_fn_vRead(g_a_ucProjectPageBuffer, 65536, p_stFile);
    // A page becomes a single unpadded texture with no flags and no key, so page i is the
    // project's texture number i.
    fn_lDownloadTexture(0, 0, 256, 256, (int32_t)i, 256, 256, GR_LOD_256, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_P_8, 0,
                        0, g_a_ucProjectPageBuffer);
  }
  return fn_lAddTextureProject(szProjectName, lFirst, p_stFile->szName, lPalette);
}

// Must step over exactly what Lis_Projet_Texture_Binaire reads, without taking a palette slot or
// adding textures; a change of layout concerns both.
void fn_vSkipBinaryTextureProject(stKSBFFile *p_stFile, int32_t) {
  uint32_t ulNbPages = KSBF_fn_ulReadU32(p_stFile);
  KSBF_fn_ulReadU32(p_stFile);
  for (uint32_t i = 0; i < ulNbPages; i++) {
    uint32_t n = KSBF_fn_ulReadU32(p_stFile);
    if (n > C_ulNbMaxRectsPerPage) fn_vBadProjectFile(p_stFile);
    KSBF_fn_vSkip((size_t)n * C_lAttributeSize, p_stFile);
  }
  KSBF_fn_vSkip(768, p_stFile);
  if ((uint64_t)ulNbPages * 65536 > KSBF_fn_ullBytesRemaining(p_stFile)) fn_vBadProjectFile(p_stFile);
  for (uint32_t i = 0; i < ulNbPages; i++) KSBF_fn_vSkip(65536, p_stFile);
}

// Coordinates are u, v pairs in page texels. The face's bounding box picks the first texture of
// the page that contains it, then each vertex is rewritten in place.
int32_t fn_lFindTextureInProject(const char *szProjectName, int32_t lPage, int32_t *p_lCoordinates,
                                 int32_t lNbVertices) {
  bool bBox = p_lCoordinates != nullptr && (lNbVertices == 3 || lNbVertices == 4);
  int32_t lMinU = 0, lMaxU = 0, lMinV = 0, lMaxV = 0;
  if (bBox) {
    lMinU = lMaxU = p_lCoordinates[0];
    lMinV = lMaxV = p_lCoordinates[1];
    for (int32_t k = 1; k < lNbVertices; k++) {
      int32_t u = p_lCoordinates[2 * k], v = p_lCoordinates[2 * k + 1];
      lMinU = u < lMinU ? u : lMinU;
      lMaxU = u > lMaxU ? u : lMaxU;
      lMinV = v < lMinV ? v : lMinV;
      lMaxV = v > lMaxV ? v : lMaxV;
    }
  }
  const char *szTail = fn_szFindNameTail(szProjectName);
  const stTextureProject *p_stProject = nullptr;
  for (int32_t i = 0; i < g_lNbTextureProjects && p_stProject == nullptr; i++)
    if (fn_bProjectNameIs(&g_ax_stTextureProjects[i], szTail)) p_stProject = &g_ax_stTextureProjects[i];
  if (p_stProject == nullptr) {
    char szText[C_ulFatalTextSize];
    std::snprintf(szText, sizeof(szText), "Projet %s non charg\xC3\xA9.", szTail);
    fn_vFatalErrorBox(szText);
  }
  // Without coordinates the caller only wants the project's first texture; the page is not looked
  // at.
  if (p_lCoordinates == nullptr) return p_stProject->lFirstTexture;
  // A face of another vertex count has no bounding box: no texture holds it.
  if (!bBox) return -1;
  for (int32_t t = 0; t < p_stProject->lNbTextures; t++) {
    int32_t lIndex = p_stProject->lFirstTexture + t;
    if (lIndex < 0 || lIndex >= g_lNbGlideTextures) break;
    const stGlideTexture *p_st = &g_ax_stGlideTextures[lIndex];
    // The far edge may lie one past the last texel: a rectangle at 0 with width 64 accepts u from
    // 0 to 64.
    if (p_st->wPage != lPage || p_st->wX > lMinU || p_st->wY > lMinV || p_st->wX + p_st->wWidth < lMaxU ||
        p_st->wY + p_st->wHeight < lMaxV)
      continue;
    // An exact comparison, not a bit test: a uniform texture carrying another flag as well is
    // bound like an ordinary one.
    if (p_st->ucFlags == C_ucTexUniform) {
      p_lCoordinates[0] = (int32_t)p_st->ulKey;
      return -2;
    }
    int32_t lPw = p_st->wPaddedWidth > 0 ? p_st->wPaddedWidth : 1;
    int32_t lPh = p_st->wPaddedHeight > 0 ? p_st->wPaddedHeight : 1;
    // The far edge is the used share of the padded size on a 0 to 255 scale: width 100 padded to
    // 128 gives 199.
    int32_t su = p_st->wWidth * 255 / lPw;
    int32_t sv = p_st->wHeight * 255 / lPh;
    // The shorter side spans proportionally less: at 128 x 32 dv is 4, so a full height of 255
    // becomes 63.
    int32_t du = lPh > lPw ? lPh / lPw : 1;
    int32_t dv = lPw > lPh ? lPw / lPh : 1;
    for (int32_t k = 0; k < lNbVertices; k++) {
      int32_t *p_lU = &p_lCoordinates[2 * k], *p_lV = &p_lCoordinates[2 * k + 1];
      // Each vertex must sit on an edge of the box, and the box is stretched over the whole
      // rectangle even when it covers only part of it. The minimum is tested first, so a face with
      // no width gets 0 throughout.
      if (*p_lU == lMinU) *p_lU = 0;
      else if (*p_lU == lMaxU) *p_lU = su / du;
      else fn_vFatalErrorBox("Ben mince alors... X");
      if (*p_lV == lMinV) *p_lV = 0;
      else if (*p_lV == lMaxV) *p_lV = sv / dv;
      else fn_vFatalErrorBox("Ben mince alors... Y");
    }
    return lIndex;
  }
  return -1;
}
