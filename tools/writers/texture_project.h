// Writers of texture projects: the full form (inside circuit, car-bank and anim files),
// the packed form and the texture banks ("BP3"/"BP5") that hold packed projects and fonts.
// They write whatever they are given, so malformed projects can be made for tests.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct stKSBFFile;

struct stWrtTextureRect {
  uint32_t ulX0 = 0, ulY0 = 0, ulX1 = 0, ulY1 = 0; // inclusive texel bounds
  // Extras record (written when the project has extras).
  int32_t lKeyId = 0; // 0 or 2 none, 1 key colour follows
  std::array<uint8_t, 3> a_ucKey = {0, 0, 0};
  bool bSubstitute = false;
  std::array<uint8_t, 3> a_ucSubstitute = {0, 0, 0};
  bool bListed = false;
};

struct stWrtTexturePage {
  std::vector<stWrtTextureRect> a_stRects;
  // Mode 0: 65536 palette indices; mode 2: 262144 bytes (blue, green, red, unused).
  std::vector<uint8_t> a_ucTexels;
};

using tdaWrtPalette = std::array<uint8_t, 768>; // 256 triplets red, green, blue

struct stWrtTextureProject {
  std::string szName;
  int32_t lMode = 0; // 0: 8-bit pages, 2: 32-bit pages (full form)
  bool bExtras = false;
  // Car-bank projects (flags 4) carry one palette name per car before the palettes.
  bool bCarBank = false;
  std::vector<std::string> a_szCarPaletteNames;
  std::vector<tdaWrtPalette> a_aPalettes;
  std::vector<stWrtTexturePage> a_stPages;
};

// The full form at the file's position ("PROJTEX", name, pages, palettes, texels).
void WRT_fn_vWriteTextureProject(stKSBFFile *p_stFile, const stWrtTextureProject &stProject);
// The packed form (after the name the bank writes): mode-0 pages and the first palette
// (a zero palette when there is none).
void WRT_fn_vWritePackedTextureProject(stKSBFFile *p_stFile, const stWrtTextureProject &stProject);

// One font of a bank: its name, the page holding its glyphs and the glyphs (code, texture
// number in the page's project, inclusive texel rectangle).
struct stWrtBankGlyph {
  uint8_t ucCode = 0;
  uint32_t ulTexture = 0;
  uint32_t ulX0 = 0, ulY0 = 0, ulX1 = 0, ulY1 = 0;
};
struct stWrtBankFont {
  std::string szName;
  std::string szPage = "habiz9.PAG";
  std::vector<stWrtBankGlyph> a_stGlyphs;
};
// A texture bank in the fonts folder: project count, each name and packed project, then
// the font count and the fonts. szFileName includes its extension ("Habilage.BP3").
// bMenuForm: the menus' form, each project's name followed by its first palette.
bool WRT_fn_bWriteTextureBank(const char *szFileName, const std::vector<stWrtTextureProject> &a_stProjects,
                              const std::vector<stWrtBankFont> &a_stFonts, bool bMenuForm = false);

// Helpers to build pages.
stWrtTexturePage WRT_fn_stMakePage8(uint8_t ucFill);
stWrtTexturePage WRT_fn_stMakePage32(uint8_t ucRed, uint8_t ucGreen, uint8_t ucBlue);
void WRT_fn_vSetTexel8(stWrtTexturePage &stPage, int iX, int iY, uint8_t ucIndex);
void WRT_fn_vSetTexel32(stWrtTexturePage &stPage, int iX, int iY, uint8_t ucRed, uint8_t ucGreen, uint8_t ucBlue);
// A palette whose entry i is (i, 255 - i, i / 2), with any entries overridden after.
tdaWrtPalette WRT_fn_aMakeRampPalette();

// The loose-file form in szFolder: the attribute file (CHP), the pages (PAG, PG2 for a
// car bank, or P32), the palettes (PLS; a car bank also the list IPT naming one palette
// file per car palette name). The description (DPT) is written by the game's tool side.
bool WRT_fn_bWriteLooseTextureProject(const std::string &szFolder, const stWrtTextureProject &stProject);
