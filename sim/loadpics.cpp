// Loading pictures, display pictures and texture banks.
#include "sim/loadpics.h"

#include <cstring>

#include "core/erm.h"
#include "core/error.h"
#include "core/ksbf.h"
#include "core/shell_util.h"
#include "render/palette.h"
#include "render/tex_display.h"
#include "render/tex_memory.h"
#include "render/tex_names.h"
#include "render/tex_project.h"
#include "render/tex_scratch.h"

stBitmap g_Jauge;
uint16_t *g_p_wLoadingImage = nullptr;
stMemoryBlock g_stLoadingPictureBlock;
int32_t g_lBankFirstPalette = 0;
int32_t g_lNbBankFonts = 0;
char g_a_szBankFontNames[C_lNbMaxBankFonts][C_lFontNameSize];
void (*g_p_fnReadBankFont)(stKSBFFile *p_stFile, int32_t lFont) = nullptr;

// Copies a picture's pixels into a new buffer of width x height 16-bit pixels; a picture
// of narrower pixels fills what it has and leaves the rest black.
static uint16_t *fn_p_uwCopyPixels(const stBitmap &stPicture, const char *szBuffer) {
  size_t ulDest = (size_t)stPicture.lWidth * (size_t)stPicture.lHeight * 2;
  if (ulDest == 0) return nullptr;
  void *p_v = MEM_fn_p_vAlloc(ulDest);
  if (p_v == nullptr) {
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    fn_vFatalError("MEMORY", "ALLOC", szBuffer);
  }
  size_t ulSource = ulDest / 2 * (size_t)fn_lBytesPerPixel(stPicture.ucFormat);
  size_t ulCopy = ulSource < ulDest ? ulSource : ulDest;
  std::memset(p_v, 0, ulDest);
  if (stPicture.p_vAddress != nullptr) std::memcpy(p_v, stPicture.p_vAddress, ulCopy);
  return (uint16_t *)p_v;
}

void fn_vReadLoadingImage() {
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
  g_Jauge = stPicture;
  g_Jauge.p_vAddress = fn_p_uwCopyPixels(stPicture, "g_Jauge.p_vAddress");
  g_Jauge.p_vPalette = nullptr;
  if (stPicture.lNbColours > 0) {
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
    if (fn_lBytesPerPixel(stPicture.ucFormat) != lTexel || stPicture.p_vAddress == nullptr)
      fn_vFatalError("FILEIO", "READ", stFile.szName);
    int32_t lLod = fn_lGetGlideLod(stPicture.lWidth, stPicture.lHeight);
    int32_t lAspect = fn_lGetGlideAspectRatio(stPicture.lWidth, stPicture.lHeight);
    g_a_lTextGameTextures[i] =
        fn_lDownloadTexture(0, 0, stPicture.lWidth, stPicture.lHeight, 0, stPicture.lWidth, stPicture.lHeight, lLod,
                            lLod, lAspect, s_a_lFormat[i], 0, 0, stPicture.p_vAddress);
  }
  KSBF_fn_vClose(&stFile);
  fn_vKeepTextGameTextures();
}

void fn_vMakeTexturePageFileName(char *szOut, const char *szName, int32_t lMode) {
  fn_vSetFileExtension(szOut, C_ulKsbfNameSize, szName, lMode == 1 ? "BP5" : "BP3");
}

int32_t fn_bIsTextureProjectNew(const char *szName) {
  const char *szTail = fn_szFindNameTail(szName);
  for (int32_t i = 0; i < g_lNbTextureProjects && i < C_lNbMaxTextureProjects; i++)
    if (fn_bProjectNameIs(&g_ax_stTextureProjects[i], szTail)) return 0;
  return 1;
}

// Passes over one font record: page name, glyph count, glyphs of code, texture and rectangle.
static void fn_vSkipBankFont(stKSBFFile *p_stFile) {
  char szPage[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szPage, p_stFile);
  uint32_t ulNbGlyphs = KSBF_fn_ulReadU32(p_stFile);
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
  if (ulNbFonts > (uint32_t)C_lNbMaxBankFonts) fn_vFatalError("FILEIO", "READ", stFile.szName);
  g_lNbBankFonts = (int32_t)ulNbFonts;
  for (int32_t i = 0; i < g_lNbBankFonts; i++) {
    KSBF_fn_vReadString(g_a_szBankFontNames[i], &stFile);
    if (g_p_fnReadBankFont != nullptr) g_p_fnReadBankFont(&stFile, i);
    else fn_vSkipBankFont(&stFile);
  }
  KSBF_fn_vClose(&stFile);
}
