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

void fn_vReadLoadingImage();
void fn_vReadTextGameImages();
void fn_vReadTexturePagesAndFonts(const char *szName, int32_t lMode);
void fn_vMakeTexturePageFileName(char *szOut, const char *szName, int32_t lMode);
int32_t fn_bIsTextureProjectNew(const char *szName);
