// Texture memory manager: an append-only arena in texture unit 0, the table of every
// texture placed in it, texture and palette selection, marks and rewinds.
#pragma once
#include <cstdint>

#include "platform/board.h"

constexpr int32_t GR_NB_MAX_TEXTURES = 2000;
// g_lCurrentTexture when no texture is current (the pattern FFFFAAAA).
constexpr int32_t C_lNoTexture = -21846;
constexpr int32_t C_lNbMaxTexturePages = 64;
constexpr int32_t C_lNbBookkeepingPalettes = 20;

// Texture flags.
constexpr uint8_t C_ucTexUniform = 1;
constexpr uint8_t C_ucTexChromaKey = 2;
constexpr uint8_t C_ucTexSubstitute = 4;
constexpr uint8_t C_ucTexListed = 8;

struct stGlideTexture {
  int16_t wX;
  int16_t wY;
  int16_t wWidth;
  int16_t wHeight;
  int16_t wPage;
  int16_t wPaddedWidth;
  int16_t wPaddedHeight;
  uint8_t ucFlags;
  uint32_t ulKey;
  uint32_t ulStartAddress;
  GrTexInfo stInfo;
};

struct stTextureMark {
  int32_t lNbPalettes;
  uint32_t ulNextTextureAddress;
  int32_t lNbTextures;
  int32_t lNbProjects;
};

// Bookkeeping of texture pages held in main memory, shared with the texture-page code.
struct stTexturePageMaps {
  int32_t lNbMaps;
  uint8_t *p_ucMaps; // 52-byte attribute records
};
struct stTextureTables {
  uint32_t a_ulWords[2]; // word 0: number of pages
  uint8_t *a_p_ucPages[C_lNbMaxTexturePages];
  stTexturePageMaps a_stPageMaps[C_lNbMaxTexturePages];
  uint8_t a_ucPalettes[C_lNbBookkeepingPalettes][768];
};

extern stGlideTexture g_ax_stGlideTextures[GR_NB_MAX_TEXTURES];
extern int32_t g_lNbGlideTextures;
extern uint32_t g_ulNextTextureAddress;
extern int32_t g_lCurrentTexture;
extern int32_t g_lCurrentPalette;
extern uint16_t g_uwKeyedPaletteEntry;
extern uint32_t g_a_ulKeyPalette[256];
extern stTextureMark g_stTextureMark;
extern stTextureTables *g_p_ucTextureTables;

void fn_vSetTextureDefaults();
void fn_vInitTextureTables();
int32_t fn_lDownloadTexture(int32_t lX, int32_t lY, int32_t lWidth, int32_t lHeight, int32_t lPage,
                            int32_t lPaddedWidth, int32_t lPaddedHeight, int32_t lLargeLod, int32_t lSmallLod,
                            int32_t lAspect, int32_t lFormat, int32_t lFlags, uint32_t ulKey, void *p_vPixels);
int32_t fn_lGetGlideLod(int32_t lWidth, int32_t lHeight);
int32_t fn_lGetGlideAspectRatio(int32_t lWidth, int32_t lHeight);
void fn_vSelectTexture(int32_t lIndex);
void fn_vSelectPalette(int32_t lSlot);
void fn_vMarkTextureMemory();
void fn_vReleaseTextureMemory();
[[noreturn]] void fn_vFatalUnreachable();
