// The menus' colour toolbox: the 256-colour menu palette with its colour cube, palettes
// and RGB colours converted to the display's 16-bit pixel formats, the renderer's
// texture palette and mode flag kept around the menus, the menu fonts, the screen
// metrics, checked allocations and 8-bit PCX pictures.
#pragma once
#include <cstddef>
#include <cstdint>

struct stFont;

constexpr size_t C_ulMenuPaletteSize = 768;
constexpr size_t C_ulTextureTablesSize = 16136;
constexpr size_t C_ulTextureTablesPaletteOffset = 776;
// Renderer palette rows: the menu palette's row and the rows the colour lookups read.
constexpr int32_t C_lMenuPaletteRow = 2;
// A PCX picture: its header, and its palette in the file's last 768 bytes.
constexpr size_t C_ulPcxHeaderSize = 128;
constexpr int32_t C_lPcxMaxSide = 2048;
constexpr const char *C_szMenuFontFile = "Fnt_Menu.Bft";

extern uint8_t g_a_ucMenuPalette[C_ulMenuPaletteSize];
extern uint8_t g_a_ucSavedTexturePalette[C_ulMenuPaletteSize];
extern uint16_t g_a_uwMenuColours[3];
// The colours last written to the display's 8-bit palette (6 bits a component).
extern uint8_t g_a_ucVgaDacColours[C_ulMenuPaletteSize];

// ---- palette buffer and colours ----
void fn_vSetMenuPalette(const uint8_t *p_ucSource);
int32_t fn_lCopyPalette(uint8_t *p_ucDestination, const uint8_t *p_ucSource);
int32_t fn_lGetMenuPalette(uint8_t *p_ucDestination);
// Entry 0 black, entries 1 to 216 the 6 x 6 x 6 cube of steps of 42; the others kept.
void fn_vBuildColourCube();
void fn_vInstallMenuPaletteRow();
// 256 triplets to 256 pixels of the current format (g_ucPixelFormat 0 to 3).
void fn_vConvertPaletteTo16(uint16_t *p_uwDestination, const uint8_t *p_ucSource);
int32_t fn_lConvertRGBToPixel16(uint32_t ulColour);
// 0xRRGGBB of an entry of a renderer palette row: selector 2 row 4, 4 row 5, else row 0.
int32_t fn_lGetPaletteEntryRGB(int32_t lIndex, int32_t lSelector);

// ---- texture palette around the menus ----
void fn_vSaveTexturePalette();
void fn_vRestoreTexturePalette();
void fn_vApplyNoConversion();
void fn_vInstallMenuPalette(long *p_lFirst, long *p_lSecond);
void fn_vSaveTextureModeFlag();
void fn_vRestoreTextureModeFlag();
void fn_vSetTextureModeFlag(uint8_t ucValue);

// ---- other services ----
int32_t fn_lGetScreenConstOne();
int32_t fn_lGetScreenMaxX();
int32_t fn_lGetScreenWidth();
int32_t fn_lGetScreenMaxY();
int32_t fn_lGetScreenHeight();
// Gives the name the extension "lev" in place, within the ulSize bytes of its buffer.
void fn_vSetLevelExtension(char *szName, size_t ulSize);
template <size_t N> void fn_vSetLevelExtension(char (&szName)[N]) { fn_vSetLevelExtension(szName, N); }
// Three font records into g_a_p_stOverlayFont, filled from the bank "Fnt_Menu.Bft".
void fn_vLoadMenuFonts();
// Allocates in the current memory mode; a failure is warning 7 of the game module.
void *fn_p_vAllocChecked(long lSize);
void fn_vResetGameMemoryBlock();
void fn_vRaceStartMenuStub();
void fn_vMenuEmptyHook();
void fn_vWriteVgaDacColours(const uint8_t *p_ucPalette);
// The 8-bit pixels of a PCX picture (top row first) in the current memory mode, its size
// in the two out-arguments; the palette goes to the display. NULL when the file is
// missing or the picture empty; a damaged file is the fatal file error.
uint8_t *fn_p_ucReadPCX(const char *szPath, uint16_t *p_uwWidth, uint16_t *p_uwHeight);

// ---- services of other subsystems ----
// The renderer's texture bookkeeping buffer (its palette lies 776 bytes in) and the two
// flag bytes of its texture mode.
extern void *g_p_vTextureTables;
extern uint8_t g_ucTextureModeFlag;
extern uint8_t g_ucTextureModeFlag2;
// The overlay's three fonts of its screens and the cursor.
extern stFont *g_a_p_stOverlayFont[3];
