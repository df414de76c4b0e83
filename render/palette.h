// Palettes: board palette slots, stored-palette expansion, colour matching,
// ramps, page alpha, power-of-two padding and strip transposition.
#pragma once
#include <cstdint>

struct stKSBFFile;

constexpr int32_t GR_NB_MAX_PALETTES = 30;
constexpr int32_t C_lNbTextureSetPalettes = 7;
constexpr int32_t C_lPaletteNameSize = 16;
// Car palette names read with the car bank: one per car of the game.
constexpr int32_t C_lNbMaxCarPaletteNames = 32;

// Board palettes: 256 entries 0x00RRGGBB; slot index = handle.
extern uint32_t *palGlidePalettes[GR_NB_MAX_PALETTES];
extern int32_t g_lNextPaletteToLoad;
// Texture-set palettes: 768 RGB bytes followed by a loaded flag byte.
extern uint8_t g_a_ucTextureSetPalettes[C_lNbTextureSetPalettes][769];
// Car palette names (16-byte strings) and their count.
extern char pp_cPLSNames[C_lNbMaxCarPaletteNames][C_lPaletteNameSize];
extern int32_t g_lNbPLSNames;
// When set, texture projects are remapped to a palette slot (the page remap of the banks).
extern uint8_t g_bPaletteRemap;
// Number of cars of the game: how many palette names a car-bank project carries.
extern int32_t g_lNbGameCars;

void fn_vExpandPalette(const uint8_t *p_ucStored, uint32_t *p_ulBoard);
// Takes the next palette slot and expands the stored palette into it; returns the slot.
// szReader names the reader in the allocation message.
int32_t fn_lAllocPaletteSlot(const uint8_t *p_ucStored, const char *szReader);
// Palette part of a full-form texture project (palette count and palettes; with flags 4
// the car palette names first). p_lPalette receives the slot(s); with flags 4 it is an
// array of lPaletteCapacity entries. Returns the number of palettes read.
int32_t fn_vReadProjectPalettes(int32_t *p_lPalette, int32_t lPaletteCapacity, int32_t lSlotMultiplier, int32_t lFlags,
                                stKSBFFile *p_stFile);
// Loose-file palettes: IPT list (flags 4) and PLS files of the textures folder.
void fn_vLoadPalette(const char *szProjectName, int32_t *p_lPalette, int32_t lPaletteCapacity, int32_t lFlags);

uint8_t fn_ucNearestPaletteIndex(const uint8_t *p_ucStored, int32_t lRed, int32_t lGreen, int32_t lBlue);
void fn_vBuildPaletteRemap(const uint8_t *p_ucSource, const uint8_t *p_ucTarget, uint8_t *p_ucTable);
void fn_vInitRampPalettes(int32_t lFlag);
// Alpha of a 256 x 256 page of 4-byte texels (blue, green, red, alpha).
void fn_vComputePageAlpha(uint8_t *p_ucPage);
void *fn_p_vNoConversion(void *p_vValue);
// Padding to the next power of two of each side; sides of 512 or more are fatal.
void fn_vGetPowerOfTwoPadding(int32_t lWidth, int32_t lHeight, int32_t *p_lPadWidth, int32_t *p_lPadHeight);
// Rearranges an n x n texture stored as four bands of columns (mode 0: bytes, mode 2: words).
void fn_vTransposeTextureStrips(int32_t lSize, uint8_t *p_ucTexture, uint8_t *p_ucScratch, int32_t lMode);
