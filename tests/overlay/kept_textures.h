// The palette slots, their colours, the texture counters and the board's filtering a test
// finds, given back when it ends (the texture board opens with point sampling, a program
// starts with bilinear filtering): the overlay tests start from empty texture tables, and a game started earlier in
// the same program keeps the weather palette it took at its start.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>

#include "render/machines/pc/voodoo/glide_device.h"
#include "render/palette.h"
#include "render/tex_memory.h"
#include "render/tex_project.h"

struct stKeptTextures {
  uint32_t *a_p_ulSlot[GR_NB_MAX_PALETTES] = {};
  std::array<std::array<uint32_t, 256>, GR_NB_MAX_PALETTES> a_aColours{};
  int32_t lNextPalette = 0, lTextures = 0, lProjects = 0, lCarSprites = 0, lCurrentTexture = 0, lCurrentPalette = 0;
  uint32_t ulNextAddress = 0;
  uint16_t uwKeyed = 256;
  int32_t bBilinear = 1, bFirstOpen = 1;

  void fn_vKeep() {
    std::memcpy(a_p_ulSlot, palGlidePalettes, sizeof a_p_ulSlot);
    for (int32_t s = 0; s < GR_NB_MAX_PALETTES; ++s)
      if (a_p_ulSlot[s]) std::memcpy(a_aColours[s].data(), a_p_ulSlot[s], sizeof a_aColours[s]);
    lNextPalette = g_lNextPaletteToLoad;
    lTextures = g_lNbGlideTextures;
    lProjects = g_lNbTextureProjects;
    lCarSprites = g_lNbCarSpriteTextures;
    lCurrentTexture = g_lCurrentTexture;
    lCurrentPalette = g_lCurrentPalette;
    ulNextAddress = g_ulNextTextureAddress;
    uwKeyed = g_uwKeyedPaletteEntry;
    bBilinear = g_bBilinearFiltering;
    bFirstOpen = g_bGlideFirstOpen;
  }
  void fn_vGiveBack() const {
    std::memcpy(palGlidePalettes, a_p_ulSlot, sizeof a_p_ulSlot);
    for (int32_t s = 0; s < GR_NB_MAX_PALETTES; ++s)
      if (a_p_ulSlot[s]) std::memcpy(a_p_ulSlot[s], a_aColours[s].data(), sizeof a_aColours[s]);
    g_lNextPaletteToLoad = lNextPalette;
    g_lNbGlideTextures = lTextures;
    g_lNbTextureProjects = lProjects;
    g_lNbCarSpriteTextures = lCarSprites;
    g_lCurrentTexture = lCurrentTexture;
    g_lCurrentPalette = lCurrentPalette;
    g_ulNextTextureAddress = ulNextAddress;
    g_uwKeyedPaletteEntry = uwKeyed;
    g_bBilinearFiltering = bBilinear;
    g_bGlideFirstOpen = bFirstOpen;
  }
};
