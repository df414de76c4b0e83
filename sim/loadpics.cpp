// Loading pictures, display pictures and texture banks.
#include "sim/loadpics.h"

#include <cstring>

#include "core/erm.h"
#include "core/error.h"
#include "core/ksbf.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "platform/board.h"
#include "render/palette.h"
#include "render/tex_display.h"
#include "render/tex_memory.h"
#include "render/tex_names.h"
#include "render/tex_project.h"
#include "render/tex_scratch.h"

// Reads the loading pictures, the in-game text pictures and the texture banks with their fonts,
// and remaps palette indices of textures already on the board. Each reader opens its file, takes
// the records strictly in stored order and closes it; a record that is not wanted must still be
// skipped to keep the stream aligned. Texture projects are looked up by name, so one already
// loaded is passed over. Failed opens and failed checks end in fn_vFatalError, and the code after
// it relies on that call not returning.
stBitmap g_Jauge;
// Allocated while g_stLoadingPictureBlock is the selected block, like the copies in g_Jauge. The
// next fn_vReadLoadingImage frees that block, so old pointers must not be kept.
uint16_t *g_p_wLoadingImage = nullptr;
stMemoryBlock g_stLoadingPictureBlock;
// Value of g_lNextPaletteToLoad just before the latest bank's projects are read.
int32_t g_lBankFirstPalette = 0;
int32_t g_lNbBankFonts = 0;
char g_a_szBankFontNames[C_lNbMaxBankFonts][C_lFontNameSize];
// The reader is called after the font's name and must consume the rest of the record exactly: page
// name, glyph count and 21 bytes per glyph. Otherwise the next font is read from the wrong place.
// When null, the record is skipped. The same holds for the menu reader.
void (*g_p_fnReadBankFont)(stKSBFFile *p_stFile, int32_t lFont) = nullptr;
void (*g_p_fnReadMenuBankFont)(stKSBFFile *p_stFile, int32_t lFont) = nullptr;
int32_t g_lNbMenuBankFonts = 0;
int32_t g_lFirstCircuitProject = 0;

// Copies a picture's pixels into a new buffer of width x height 16-bit pixels; a picture
// of narrower pixels fills what it has and leaves the rest black.
static uint16_t *fn_p_uwCopyPixels(const stBitmap &stPicture, const char *szBuffer) {
  // An empty picture yields null without any allocation.
  size_t ulDest = (size_t)stPicture.lWidth * (size_t)stPicture.lHeight * 2;
  if (ulDest == 0) return nullptr;
  void *p_v = MEM_fn_p_vAlloc(ulDest);
  if (p_v == nullptr) {
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    fn_vFatalError("MEMORY", "ALLOC", szBuffer);
  }
  // Bytes are copied raw, without converting pixels. An 8-bit picture of 64 x 32 has a 4096-byte
  // buffer and fills 2048 of it; wider pixels are cut off at the buffer's end.
  size_t ulSource = ulDest / 2 * (size_t)fn_lBytesPerPixel(stPicture.ucFormat);
  size_t ulCopy = ulSource < ulDest ? ulSource : ulDest;
  std::memset(p_v, 0, ulDest);
  if (stPicture.p_vAddress != nullptr) std::memcpy(p_v, stPicture.p_vAddress, ulCopy);
  return (uint16_t *)p_v;
}

void fn_vReadLoadingImage() {
  // The caller's memory mode is saved here because the loading block gets selected below; it is
  // restored once both pictures are copied.
  stMemMode stCaller = fn_stSaveMemMode();
  // A previous loading picture's block is given back before a new one is taken.
  if (g_stLoadingPictureBlock.p_ucBegin != nullptr) {
    MEM_fn_vFreeBlockStorage(&g_stLoadingPictureBlock);
    g_stLoadingPictureBlock.p_ucBegin = nullptr;
  }
  MEM_fn_vCreateBlock(&g_stLoadingPictureBlock, C_ulLoadingPictureBlockSize);
  if (g_stLoadingPictureBlock.p_ucBegin == nullptr)
    Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrCreateBlock, GAME_C_uwFatalBelow);
  MEM_fn_vSelectBlock(C_ucGameBlockLoadingPicture, &g_stLoadingPictureBlock);

  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat("TownImg.BIS", KSBF_eFormatLoadingPictures, &stFile) == -1)
    fn_vFatalError("FILEIO", "OPEN", "TownImg.BIS");
  if (KSBF_fn_ulReadU32(&stFile) != C_ulLoadingPicturesFormatWord) fn_vFatalError("BINARY", "CHEKSUM", stFile.szName);

  stBitmap stPicture;
  fn_vReadBinaryBMP(&stFile, &stPicture);
  // stPicture is reused for the second picture, so the header is copied and both pointers are then
  // replaced by buffers g_Jauge keeps for itself.
  g_Jauge = stPicture;
  g_Jauge.p_vAddress = fn_p_uwCopyPixels(stPicture, "g_Jauge.p_vAddress");
  g_Jauge.p_vPalette = nullptr;
  if (stPicture.lNbColours > 0) {
    // Three bytes per palette colour; without colours the palette pointer stays null.
    size_t ulPalette = (size_t)stPicture.lNbColours * 3;
    g_Jauge.p_vPalette = MEM_fn_p_vAlloc(ulPalette);
    if (g_Jauge.p_vPalette == nullptr) {
      Erm_fn_vClearError(ERM_C_ulOwnerGame);
      fn_vFatalError("MEMORY", "ALLOC", "g_Jauge.p_vPalette");
    }
    std::memcpy(g_Jauge.p_vPalette, stPicture.p_vPalette, ulPalette);
  }

  fn_vReadBinaryBMP(&stFile, &stPicture);
  g_p_wLoadingImage = fn_p_uwCopyPixels(stPicture, "g_p_wLoadingImage");

  fn_vRestoreMemMode(stCaller);
  KSBF_fn_vClose(&stFile);
}

void fn_vReadTextGameImages() {
  // Texture format of each picture and where its handle is kept.
  static const int32_t s_a_lFormat[C_lNbTextGamePictures] = {
      GR_TEXFMT_INTENSITY_8, GR_TEXFMT_INTENSITY_8, GR_TEXFMT_RGB_565, GR_TEXFMT_RGB_565,
      GR_TEXFMT_RGB_565,     GR_TEXFMT_INTENSITY_8, GR_TEXFMT_P_8};
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat("TextGame.BTX", KSBF_eFormatLoadingTexts, &stFile) == -1)
    fn_vFatalError("FILEIO", "OPEN", "TextGame.BTX");
  for (int32_t i = 0; i < C_lNbTextGamePictures; i++) {
    stBitmap stPicture;
    fn_vReadBinaryBMP(&stFile, &stPicture);
    // The board reads one texel per pixel of the picture: the sizes must agree.
    int32_t lTexel = s_a_lFormat[i] == GR_TEXFMT_RGB_565 ? 2 : 1;
    // Catches a picture whose pixel width does not match the table before its pixels are handed to
    // the board as texels.
    if (fn_lBytesPerPixel(stPicture.ucFormat) != lTexel || stPicture.p_vAddress == nullptr)
      fn_vFatalError("FILEIO", "READ", stFile.szName);
    int32_t lLod = fn_lGetGlideLod(stPicture.lWidth, stPicture.lHeight);
    int32_t lAspect = fn_lGetGlideAspectRatio(stPicture.lWidth, stPicture.lHeight);
    // The same level of detail is passed twice, as both ends of the range, so each picture has a
    // single size. The index in the file decides which handle is filled, so the file order must
    // match s_a_lFormat.
    g_a_lTextGameTextures[i] =
        fn_lDownloadTexture(0, 0, stPicture.lWidth, stPicture.lHeight, 0, stPicture.lWidth, stPicture.lHeight, lLod,
                            lLod, lAspect, s_a_lFormat[i], 0, 0, stPicture.p_vAddress);
  }
  KSBF_fn_vClose(&stFile);
  fn_vKeepTextGameTextures();
}

// Mode 1 selects BP5, any other mode BP3. The menu bank uses a different rule.
void fn_vMakeTexturePageFileName(char *szOut, const char *szName, int32_t lMode) {
  fn_vSetFileExtension(szOut, C_ulKsbfNameSize, szName, lMode == 1 ? "BP5" : "BP3");
}

int32_t fn_bIsTextureProjectNew(const char *szName) { return fn_lFindTextureProject(szName) < 0 ? 1 : 0; }

// Builds a 256-entry table from the project's palette to a target palette and rewrites the
// project's palette-index textures through it. With g_bPaletteRemap set the target is the palette
// in lSlot; otherwise it is project 0's palette, and only for graphics modes below 3. Without a
// usable source and target nothing changes.
void fn_vRemapTexturePages(int32_t lProject, int32_t lMode, int32_t lSlot) {
  if (lProject < 0 || lProject >= g_lNbTextureProjects || lProject >= C_lNbMaxTextureProjects) return;
  uint8_t a_ucSource[768], a_ucTarget[768], a_ucTable[256];
  bool bTable = false;
  if (g_bPaletteRemap) {
    // Mend: only the texture-set palette slots that exist.
    if (lSlot >= 0 && lSlot < C_lNbTextureSetPalettes && fn_bGetProjectPalette(lProject, a_ucSource)) {
      fn_vBuildPaletteRemap(a_ucSource, g_a_ucTextureSetPalettes[lSlot], a_ucTable);
      bTable = true;
    }
  } else if (lProject != 0 && g_ucGraphicsMode < 3 && fn_bGetProjectPalette(lProject, a_ucSource) &&
             fn_bGetProjectPalette(0, a_ucTarget)) {
    fn_vBuildPaletteRemap(a_ucSource, a_ucTarget, a_ucTable);
    bTable = true;
  }
  // The 32-bit pages of the other modes became 5-6-5 texels at their download: they hold
  // no palette index and keep no alpha, so only palette-index textures are rewritten.
  if (!bTable || lMode != 0) return;
  const stTextureProject &stP = g_ax_stTextureProjects[lProject];
  size_t ulArena = 0;
  for (int32_t t = 0; t < stP.lNbTextures; t++) {
    const int32_t lIndex = stP.lFirstTexture + t;
    if (lIndex < 0 || lIndex >= g_lNbGlideTextures) break;
    stGlideTexture &stT = g_ax_stGlideTextures[lIndex];
    // Uniform textures and other formats are left out, as the table only applies to one-byte
    // palette indices.
    if (stT.ucFlags == C_ucTexUniform || stT.stInfo.format != GR_TEXFMT_P_8) continue;
    // The board holds the project's texels: they are read back, rewritten and sent again.
    const uint8_t *p_ucArena = BRD_fn_p_ucTextureMemory(&ulArena);
    const size_t ulBytes = (size_t)stT.wPaddedWidth * (size_t)stT.wPaddedHeight;
    // Skips a texture that is empty, larger than the page buffer or reaching past the end of
    // texture memory, as the loop below would run out of bounds.
    if (ulBytes == 0 || ulBytes > sizeof(g_a_ucProjectPageBuffer) || stT.ulStartAddress + ulBytes > ulArena) continue;
    for (size_t i = 0; i < ulBytes; i++) g_a_ucProjectPageBuffer[i] = a_ucTable[p_ucArena[stT.ulStartAddress + i]];
    // The data pointer is set in a copy, so the stored texture record never points at the shared
    // page buffer. The texels go back to the address they came from.
    GrTexInfo stInfo = stT.stInfo;
    stInfo.data = g_a_ucProjectPageBuffer;
    grTexDownloadMipMap(GR_TMU0, stT.ulStartAddress, GR_MIPMAPLEVELMASK_BOTH, &stInfo);
    // Mend: the key colour's palette entry moves with the texels it keys.
    if (stT.ucFlags & C_ucTexChromaKey) stT.ulKey = (uint32_t)a_ucTable[stT.ulKey >> 24] << 24 | (stT.ulKey & 0xFFFFFF);
  }
}

// A new project is loaded into the decor palette slot; a known one has its record skipped, after a
// possible remap.
void fn_vReadDecorTextureBlock(stKSBFFile *p_stFile, const char *szModelName, int32_t lTextureMode) {
  if (fn_bIsTextureProjectNew(szModelName)) {
    Lis_Projet_Texture_Binaire(p_stFile, fn_szFindNameTail(szModelName), C_lDecorPaletteSlot);
    return;
  }
  // The loaded project is compared with palette slot 0's loaded flag: only when they agree
  // is slot 0 copied into the decor slot and the circuit's projects remapped to it.
  if (fn_lFindTextureProject(szModelName) == (int32_t)g_a_ucTextureSetPalettes[0][768]) {
    // A slot holds 768 palette bytes (256 colours of 3), followed by its loaded flag at index 768.
    std::memcpy(g_a_ucTextureSetPalettes[C_lDecorPaletteSlot], g_a_ucTextureSetPalettes[0], 768);
    g_a_ucTextureSetPalettes[C_lDecorPaletteSlot][768] = 1;
    for (int32_t p = g_lFirstCircuitProject; p < g_lNbTextureProjects; p++)
      fn_vRemapTexturePages(p, lTextureMode, C_lDecorPaletteSlot);
  }
  fn_vSkipBinaryTextureProject(p_stFile, lTextureMode);
}

// Passes over one font record: page name, glyph count, glyphs of code, texture and rectangle.
static void fn_vSkipBankFont(stKSBFFile *p_stFile) {
  char szPage[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szPage, p_stFile);
  uint32_t ulNbGlyphs = KSBF_fn_ulReadU32(p_stFile);
  // The product is formed in 64 bits: 300000000 glyphs would need 6300000000 bytes, which would
  // wrap in 32 bits and could pass the test.
  if ((uint64_t)ulNbGlyphs * 21 > KSBF_fn_ullBytesRemaining(p_stFile))
    fn_vFatalError("FILEIO", "READ", p_stFile->szName);
  KSBF_fn_vSkip((size_t)ulNbGlyphs * 21, p_stFile);
}

void fn_vReadTexturePagesAndFonts(const char *szName, int32_t lMode) {
  char szFileName[C_ulKsbfNameSize];
  fn_vMakeTexturePageFileName(szFileName, szName, lMode);
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat(szFileName, KSBF_eFormatTextureBank, &stFile) == -1)
    fn_vFatalError("FILEIO", "OPEN", szFileName);
  g_lBankFirstPalette = g_lNextPaletteToLoad;
  uint32_t ulNbProjects = KSBF_fn_ulReadU32(&stFile);
  for (uint32_t i = 0; i < ulNbProjects; i++) {
    char szProject[C_ulKsbfStringSize];
    KSBF_fn_vReadString(szProject, &stFile);
    if (fn_bIsTextureProjectNew(szProject)) Lis_Projet_Texture_Binaire(&stFile, szProject, 7);
    else fn_vSkipBinaryTextureProject(&stFile, lMode);
  }
  uint32_t ulNbFonts = KSBF_fn_ulReadU32(&stFile);
  // Compared while still unsigned, so a huge count cannot turn negative, and before the name table
  // is filled.
  if (ulNbFonts > (uint32_t)C_lNbMaxBankFonts) fn_vFatalError("FILEIO", "READ", stFile.szName);
  g_lNbBankFonts = (int32_t)ulNbFonts;
  for (int32_t i = 0; i < g_lNbBankFonts; i++) {
    KSBF_fn_vReadString(g_a_szBankFontNames[i], &stFile);
    if (g_p_fnReadBankFont != nullptr) g_p_fnReadBankFont(&stFile, i);
    else fn_vSkipBankFont(&stFile);
  }
  KSBF_fn_vClose(&stFile);
}

// Like the other bank reader, but each project carries a 768-byte palette between its name and its
// data. p_ucPalette must hold 768 bytes and ends with the last project's palette; with no projects
// it is not written.
void fn_vReadMenuTexturePagesAndFonts(const char *szName, int32_t lMode, uint8_t *p_ucPalette) {
  char szFileName[C_ulKsbfNameSize];
  // Modes 0 and 4 use BP3 and all others BP5, so modes 2 and 3 open a different file here than in
  // fn_vMakeTexturePageFileName.
  fn_vSetFileExtension(szFileName, C_ulKsbfNameSize, szName, lMode == 0 || lMode == 4 ? "BP3" : "BP5");
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat(szFileName, KSBF_eFormatTextureBank, &stFile) == -1)
    fn_vFatalError("FILEIO", "OPEN", szFileName);
  const uint32_t ulNbProjects = KSBF_fn_ulReadU32(&stFile);
  for (uint32_t i = 0; i < ulNbProjects; i++) {
    char szProject[C_ulKsbfStringSize];
    KSBF_fn_vReadString(szProject, &stFile);
    // Read even for a project already loaded, because the bytes precede the data to be skipped.
    KSBF_fn_vRead(p_ucPalette, 768, &stFile);
    if (fn_bIsTextureProjectNew(szProject)) Lis_Projet_Texture_Binaire(&stFile, szProject, C_lMenuBankPalette);
    else fn_vSkipBinaryTextureProject(&stFile, lMode);
  }
  const uint32_t ulNbFonts = KSBF_fn_ulReadU32(&stFile);
  if (ulNbFonts > (uint32_t)C_lNbMaxBankFonts) fn_vFatalError("FILEIO", "READ", stFile.szName);
  g_lNbMenuBankFonts = (int32_t)ulNbFonts;
  for (int32_t i = 0; i < g_lNbMenuBankFonts; i++) {
    char szFont[C_ulKsbfStringSize];
    // The name is read only to move past it; the menu font reader receives just the index.
    KSBF_fn_vReadString(szFont, &stFile);
    if (g_p_fnReadMenuBankFont != nullptr) g_p_fnReadMenuBankFont(&stFile, i);
    else fn_vSkipBankFont(&stFile);
  }
  KSBF_fn_vClose(&stFile);
}
