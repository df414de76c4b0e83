// The menus' colour toolbox and PCX reader.
#include "menus/menu_palette.h"

#include <cstdio>
#include <cstring>

#include "core/erm.h"
#include "core/error.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "core/shell_util.h"
#include "overlay/font.h"
#include "platform/plat_path.h"
#include "race/game_thread.h"
#include "render/palette.h"
#include "render/screen2d.h"
#include "render/tex_project.h"
#include "sim/loadpics.h"

uint8_t g_a_ucMenuPalette[C_ulMenuPaletteSize];
uint8_t g_a_ucSavedTexturePalette[C_ulMenuPaletteSize];
uint16_t g_a_uwMenuColours[3];
uint8_t g_a_ucVgaDacColours[C_ulMenuPaletteSize];

namespace {

// Per-component masks and shifts of a pixel format (positive shifts go left).
struct stComponentForm {
  uint32_t a_ulMask[3];
  int32_t a_lShift[3];
};
constexpr stComponentForm C_a_stComponentForms[4] = {
    {{0xFC, 0xF8, 0xF8}, {8, 2, -3}},
    {{0xF8, 0xFC, 0xF8}, {8, 3, -3}},
    {{0xF8, 0xF8, 0xFC}, {8, 3, -2}},
    {{0xF8, 0xF8, 0xF8}, {7, 2, -3}},
};
// The same layouts reached from a packed 0xRRGGBB (right shifts).
struct stPackedForm {
  uint32_t a_ulMask[3];
  int32_t a_lShift[3];
};
constexpr stPackedForm C_a_stPackedForms[4] = {
    {{0xFC0000, 0xF800, 0xF8}, {8, 6, 3}},
    {{0xF80000, 0xFC00, 0xF8}, {8, 5, 3}},
    {{0xF80000, 0xF800, 0xFC}, {8, 5, 2}},
    {{0xF80000, 0xF800, 0xF8}, {9, 6, 3}},
};

// The conversion cache of fn_lConvertRGBToPixel16.
struct stConversionCache {
  stPackedForm stForm;
  uint8_t ucFormat;
  bool bRecompute;
};
stConversionCache s_stCache{{}, 0, true};

uint8_t s_ucSavedTextureModeFlag;

const stComponentForm &fn_stCurrentComponentForm() {
  if (g_ucPixelFormat > 3) fn_vFatalError("MEMORY", "BADVAL", "Couleur_Sur_6_Bits");
  return C_a_stComponentForms[g_ucPixelFormat];
}

uint16_t fn_uwComponentsToPixel(const stComponentForm &stForm, uint32_t r, uint32_t g, uint32_t b) {
  const uint32_t a_ul[3] = {r, g, b};
  uint32_t ul = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t ulMasked = a_ul[c] & stForm.a_ulMask[c];
    ul |= stForm.a_lShift[c] >= 0 ? ulMasked << stForm.a_lShift[c] : ulMasked >> -stForm.a_lShift[c];
  }
  return static_cast<uint16_t>(ul);
}

uint8_t *fn_p_ucTexturePalette() {
  return g_p_vTextureTables ? static_cast<uint8_t *>(g_p_vTextureTables) + C_ulTextureTablesPaletteOffset : nullptr;
}

uint16_t fn_uwReadLE16(const uint8_t *p_uc) { return static_cast<uint16_t>(p_uc[0] | p_uc[1] << 8); }

} // namespace

// ---- palette buffer and colours ----

void fn_vSetMenuPalette(const uint8_t *p_ucSource) { std::memcpy(g_a_ucMenuPalette, p_ucSource, C_ulMenuPaletteSize); }

int32_t fn_lCopyPalette(uint8_t *p_ucDestination, const uint8_t *p_ucSource) {
  std::memmove(p_ucDestination, p_ucSource, C_ulMenuPaletteSize);
  return static_cast<int32_t>(C_ulMenuPaletteSize);
}

int32_t fn_lGetMenuPalette(uint8_t *p_ucDestination) { return fn_lCopyPalette(p_ucDestination, g_a_ucMenuPalette); }

void fn_vBuildColourCube() {
  g_a_ucMenuPalette[0] = g_a_ucMenuPalette[1] = g_a_ucMenuPalette[2] = 0;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        uint8_t *p_uc = &g_a_ucMenuPalette[3 * (1 + 36 * r + 6 * g + b)];
        p_uc[0] = static_cast<uint8_t>(42 * r);
        p_uc[1] = static_cast<uint8_t>(42 * g);
        p_uc[2] = static_cast<uint8_t>(42 * b);
      }
}

void fn_vInstallMenuPaletteRow() {
  std::memcpy(g_a_ucTextureSetPalettes[C_lMenuPaletteRow], g_a_ucMenuPalette, C_ulMenuPaletteSize);
  fn_vBuildShadedPalette16(g_a_ucTextureSetPalettes[C_lMenuPaletteRow], C_lMenuPaletteRow, 128, 128, 128);
}

void fn_vConvertPaletteTo16(uint16_t *p_uwDestination, const uint8_t *p_ucSource) {
  const stComponentForm &stForm = fn_stCurrentComponentForm();
  for (int i = 0; i < 256; ++i)
    p_uwDestination[i] =
        fn_uwComponentsToPixel(stForm, p_ucSource[3 * i], p_ucSource[3 * i + 1], p_ucSource[3 * i + 2]);
}

int32_t fn_lConvertRGBToPixel16(uint32_t ulColour) {
  if (s_stCache.bRecompute || s_stCache.ucFormat != g_ucPixelFormat) {
    if (g_ucPixelFormat > 3) fn_vFatalError("MEMORY", "BADVAL", "Couleur_Sur_6_Bits");
    s_stCache.stForm = C_a_stPackedForms[g_ucPixelFormat];
    s_stCache.ucFormat = g_ucPixelFormat;
    s_stCache.bRecompute = false;
  }
  uint32_t ul = 0;
  for (int c = 0; c < 3; ++c) ul |= (ulColour & s_stCache.stForm.a_ulMask[c]) >> s_stCache.stForm.a_lShift[c];
  return static_cast<int32_t>(ul);
}

int32_t fn_lGetPaletteEntryRGB(int32_t lIndex, int32_t lSelector) {
  // Mend: an entry outside the 256 of a row reads nothing and gives black.
  if (lIndex < 0 || lIndex > 255) return 0;
  const int32_t lRow = lSelector == 2 ? 4 : lSelector == 4 ? 5 : 0;
  const uint8_t *p_uc = &g_a_ucTextureSetPalettes[lRow][3 * lIndex];
  return static_cast<int32_t>(p_uc[0] << 16 | p_uc[1] << 8 | p_uc[2]);
}

// ---- texture palette around the menus ----

void fn_vSaveTexturePalette() {
  // Mend: with projects counted but no bookkeeping buffer yet, the buffer is made as at start.
  if (g_lNbTextureProjects != 0 && g_p_vTextureTables) {
    std::memcpy(g_a_ucSavedTexturePalette, fn_p_ucTexturePalette(), C_ulMenuPaletteSize);
    return;
  }
  g_p_vTextureTables = fn_p_vAllocChecked(static_cast<long>(C_ulTextureTablesSize));
  if (g_p_vTextureTables) std::memset(g_p_vTextureTables, 0, C_ulTextureTablesSize);
}

void fn_vRestoreTexturePalette() {
  // Mend: without a bookkeeping buffer there is no palette to write back into.
  if (uint8_t *p_uc = fn_p_ucTexturePalette()) std::memcpy(p_uc, g_a_ucSavedTexturePalette, C_ulMenuPaletteSize);
  fn_p_vNoConversion(nullptr);
}

void fn_vApplyNoConversion() { fn_p_vNoConversion(nullptr); }

void fn_vInstallMenuPalette(long *p_lFirst, long *p_lSecond) {
  // Mend: without a bookkeeping buffer there is no palette to write into.
  if (uint8_t *p_uc = fn_p_ucTexturePalette()) std::memcpy(p_uc, g_a_ucMenuPalette, C_ulMenuPaletteSize);
  *p_lFirst = 45;
  *p_lSecond = 181;
  fn_p_vNoConversion(nullptr);
  const stComponentForm &stForm = fn_stCurrentComponentForm();
  g_a_uwMenuColours[0] = fn_uwComponentsToPixel(stForm, 255, 127, 31);
  g_a_uwMenuColours[1] = fn_uwComponentsToPixel(stForm, 189, 189, 189);
  g_a_uwMenuColours[2] = fn_uwComponentsToPixel(stForm, 63, 63, 63);
}

void fn_vSaveTextureModeFlag() { s_ucSavedTextureModeFlag = g_ucTextureModeFlag; }

void fn_vRestoreTextureModeFlag() { fn_vSetTextureModeFlag(s_ucSavedTextureModeFlag); }

void fn_vSetTextureModeFlag(uint8_t ucValue) {
  g_ucTextureModeFlag = ucValue;
  if (ucValue == 0) g_ucTextureModeFlag2 = 0;
}

// ---- other services ----

int32_t fn_lGetScreenConstOne() { return 1; }
int32_t fn_lGetScreenMaxX() { return 639; }
int32_t fn_lGetScreenWidth() { return 640; }
int32_t fn_lGetScreenMaxY() { return 479; }
int32_t fn_lGetScreenHeight() { return 480; }

void fn_vSetLevelExtension(char *szName, size_t ulSize) {
  if (!szName || ulSize == 0) return;
  char szWork[PLT_C_ulMaxPath];
  std::snprintf(szWork, sizeof szWork, "%s", szName);
  fn_vSetFileExtension(szName, ulSize, szWork, "lev");
}

void fn_vLoadMenuFonts() {
  for (stFont *&p_stFont : g_a_p_stOverlayFont) {
    p_stFont = static_cast<stFont *>(fn_p_vAllocChecked(static_cast<long>(sizeof(stFont))));
    if (p_stFont) *p_stFont = stFont{};
  }
  fn_vReadMenuTexturePagesAndFonts(C_szMenuFontFile, 0, g_a_ucMenuPalette);
  // The bank's fonts, in file order, fill the three records.
  for (int32_t i = 0; i < 3 && i < g_lNbMenuBankFonts; ++i)
    if (g_a_p_stOverlayFont[i]) *g_a_p_stOverlayFont[i] = g_a_stMenuFonts[i];
}

void *fn_p_vAllocChecked(long lSize) {
  if (lSize == 0) return nullptr;
  // Mend: a negative size allocates nothing.
  if (lSize < 0) return nullptr;
  void *p_v = MEM_fn_p_vAlloc(static_cast<size_t>(lSize));
  if (!p_v) Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow);
  return p_v;
}

void fn_vResetGameMemoryBlock() {
  MEM_fn_vResetBlock(&g_a_stMemoryBlocks[C_ucGameBlockGame]);
  Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrResetBlock, GAME_C_uwFatalBelow);
}

void fn_vRaceStartMenuStub() {}

void fn_vMenuEmptyHook() {}

void fn_vWriteVgaDacColours(const uint8_t *p_ucPalette) {
  for (size_t i = 0; i < C_ulMenuPaletteSize; ++i) g_a_ucVgaDacColours[i] = static_cast<uint8_t>(p_ucPalette[i] >> 2);
}

uint8_t *fn_p_ucReadPCX(const char *szPath, uint16_t *p_uwWidth, uint16_t *p_uwHeight) {
  // A folder is no file: opening one fails as on the original system.
  FILE *p_xFile = PLT_fn_bDirectoryExists(szPath) ? nullptr : PLT_fn_p_xOpenFile(szPath, "rb");
  if (!p_xFile) return nullptr;
  uint8_t *p_ucPixels = nullptr;
  // A damaged file: what was made is given back before the fatal error names the file.
  auto fn_vBad = [&]() {
    if (p_ucPixels) MEM_fn_vFree(p_ucPixels);
    std::fclose(p_xFile);
    // The file is there but fails its checks: damaged, named as it is on disk.
    char szOnDisk[PLT_C_ulMaxPath];
    if (!PLT_fn_bResolvePath(szPath, szOnDisk, sizeof szOnDisk)) std::snprintf(szOnDisk, sizeof szOnDisk, "%s", szPath);
    fn_vFatalError("BINARY", "READBUF", static_cast<const char *>(szOnDisk));
  };
  uint8_t a_ucHeader[C_ulPcxHeaderSize];
  if (std::fread(a_ucHeader, 1, sizeof a_ucHeader, p_xFile) != sizeof a_ucHeader) fn_vBad();
  const int32_t lWidth = fn_uwReadLE16(a_ucHeader + 8) - fn_uwReadLE16(a_ucHeader + 4) + 1;
  const int32_t lHeight = fn_uwReadLE16(a_ucHeader + 10) - fn_uwReadLE16(a_ucHeader + 6) + 1;
  const int32_t lBytesPerLine = fn_uwReadLE16(a_ucHeader + 66);
  if (lWidth <= 0 || lHeight <= 0) {
    std::fclose(p_xFile);
    return nullptr;
  }
  // Mend: sides beyond the limit, and lines shorter than the picture, are a damaged file.
  if (lWidth > C_lPcxMaxSide || lHeight > C_lPcxMaxSide || lBytesPerLine < lWidth) fn_vBad();
  *p_uwWidth = static_cast<uint16_t>(lWidth);
  *p_uwHeight = static_cast<uint16_t>(lHeight);
  p_ucPixels = static_cast<uint8_t *>(fn_p_vAllocChecked(static_cast<long>(lWidth) * lHeight));
  if (!p_ucPixels) {
    std::fclose(p_xFile);
    return nullptr;
  }
  for (int32_t y = 0; y < lHeight; ++y) {
    uint8_t *p_ucRow = p_ucPixels + static_cast<uint32_t>(y) * static_cast<uint32_t>(lWidth);
    for (int32_t x = 0; x < lBytesPerLine;) {
      int c = std::fgetc(p_xFile);
      if (c == EOF) fn_vBad();
      int32_t lRun = 1;
      if ((c & 0xC0) == 0xC0) {
        lRun = c & 0x3F;
        c = std::fgetc(p_xFile);
        if (c == EOF) fn_vBad();
      }
      // The line padding, and a run beyond the line, are dropped.
      for (; lRun > 0; --lRun, ++x)
        if (x < lWidth) p_ucRow[x] = static_cast<uint8_t>(c);
    }
  }
  // The palette is the file's last 768 bytes; the marker byte before it is not read.
  uint8_t a_ucPalette[C_ulMenuPaletteSize];
  // Mend: a file too short to hold the palette is a damaged file.
  if (std::fseek(p_xFile, -static_cast<long>(sizeof a_ucPalette), SEEK_END) != 0 ||
      std::fread(a_ucPalette, 1, sizeof a_ucPalette, p_xFile) != sizeof a_ucPalette)
    fn_vBad();
  fn_vWriteVgaDacColours(a_ucPalette);
  std::fclose(p_xFile);
  return p_ucPixels;
}
