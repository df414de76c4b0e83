// Loading pictures ("TownImg.BIS"), display pictures ("TextGame.BTX") and the texture
// banks with fonts ("BP3"/"BP5"); a texture project already loaded is never loaded twice.
#pragma once
#include <cstdint>

#include "core/mmg.h"
#include "render/picture.h"

struct stKSBFFile;

constexpr uint32_t C_ulLoadingPicturesFormatWord = 231;
constexpr uint32_t C_ulLoadingPictureBlockSize = 800016;
constexpr int32_t C_lNbMaxBankFonts = 50;
constexpr int32_t C_lFontNameSize = 256;

// The progress gauge and the loading picture, in memory block 2.
extern stBitmap g_Jauge;
extern uint16_t *g_p_wLoadingImage;
extern stMemoryBlock g_stLoadingPictureBlock;
// Index of the first palette slot of the last texture bank read.
extern int32_t g_lBankFirstPalette;
// Fonts of the last bank read: their count and names, in bank order.
extern int32_t g_lNbBankFonts;
extern char g_a_szBankFontNames[C_lNbMaxBankFonts][C_lFontNameSize];
// The font reader of the overlay: reads font lFont of the bank at the file's position.
// While it is not installed the fonts' records are passed over.
extern void (*g_p_fnReadBankFont)(stKSBFFile *p_stFile, int32_t lFont);

// Number of loaded texture projects when the circuit's decor section began: the decor
// models remap the projects from this one on.
extern int32_t g_lFirstCircuitProject;
// Palette slots of the decor models and of the menu bank's projects.
constexpr int32_t C_lDecorPaletteSlot = 5;
constexpr int32_t C_lMenuBankPalette = 8;
// The menu form's font reader: reads font lFont into the menus' fixed font table; while it
// is not installed the fonts' records are passed over.
extern void (*g_p_fnReadMenuBankFont)(stKSBFFile *p_stFile, int32_t lFont);
extern int32_t g_lNbMenuBankFonts;

void fn_vReadLoadingImage();
void fn_vReadTextGameImages();
void fn_vReadTexturePagesAndFonts(const char *szName, int32_t lMode);
void fn_vMakeTexturePageFileName(char *szOut, const char *szName, int32_t lMode);
int32_t fn_bIsTextureProjectNew(const char *szName);
// Rewrites the texels of one loaded project through a palette remap table (to palette slot
// lSlot, or to project 0's palette in the palette modes); lMode is the project's texture mode.
void fn_vRemapTexturePages(int32_t lProject, int32_t lMode, int32_t lSlot);
// The texture block of a decor model: loaded when its project is new, else skipped (after
// the remap of the circuit's projects to the decor palette slot when that slot is due).
void fn_vReadDecorTextureBlock(stKSBFFile *p_stFile, const char *szModelName, int32_t lTextureMode);
// The menu form of a texture bank: each project's palette is read into p_ucPalette (768
// bytes, the last one stays), new projects take the menu bank's palette argument and the
// fonts go into the menu bank's font table.
void fn_vReadMenuTexturePagesAndFonts(const char *szName, int32_t lMode, uint8_t *p_ucPalette);
