// Writers of texture projects and texture banks.
#include "tools/writers/texture_project.h"

#include "core/ksbf.h"
#include "platform/plat_path.h"

// Splits the value by shifts, low byte first, so the file is little-endian whatever the host's
// byte order.
static void fn_vPutU32(stKSBFFile *p_stFile, uint32_t ulValue) {
  uint8_t a_uc[4] = {(uint8_t)ulValue, (uint8_t)(ulValue >> 8), (uint8_t)(ulValue >> 16), (uint8_t)(ulValue >> 24)};
  KSBF_fn_vWrite(a_uc, 4, p_stFile);
}

static void fn_vPutAttribute(stKSBFFile *p_stFile, const stWrtTextureRect &stRect) {
  // Words 8 to 11 are the rectangle; the others are carried and unused.
  for (uint32_t w = 0; w < 13; w++) {
    // A word outside the rectangle holds its own number (word 7 holds 7), so a reader that takes
    // the wrong word gets a recognisable value.
    uint32_t ulWord = w;
    if (w == 8) ulWord = stRect.ulX0;
    else if (w == 9) ulWord = stRect.ulY0;
    else if (w == 10) ulWord = stRect.ulX1;
    else if (w == 11) ulWord = stRect.ulY1;
    fn_vPutU32(p_stFile, ulWord);
  }
}

// Writes the page count, a zero word, then for each page its rectangle count and 52 bytes per
// rectangle. One page with two rectangles takes 4 + 4 + 4 + 104 = 116 bytes. The full and packed
// forms share this block, and the loose writer builds the same layout in memory, so a change here
// has to be made there too.
static void fn_vPutRects(stKSBFFile *p_stFile, const stWrtTextureProject &stProject) {
  fn_vPutU32(p_stFile, (uint32_t)stProject.a_stPages.size());
  fn_vPutU32(p_stFile, 0);
  for (const stWrtTexturePage &stPage : stProject.a_stPages) {
    fn_vPutU32(p_stFile, (uint32_t)stPage.a_stRects.size());
    for (const stWrtTextureRect &stRect : stPage.a_stRects) fn_vPutAttribute(p_stFile, stRect);
  }
}

// Each component is widened to a 32-bit word, so a colour takes 12 bytes rather than 3.
static void fn_vPutColour(stKSBFFile *p_stFile, const std::array<uint8_t, 3> &a_ucColour) {
  for (uint8_t uc : a_ucColour) fn_vPutU32(p_stFile, uc);
}

void WRT_fn_vWriteTextureProject(stKSBFFile *p_stFile, const stWrtTextureProject &stProject) {
  KSBF_fn_vWriteString("PROJTEX", p_stFile);
  KSBF_fn_vWriteString(stProject.szName.c_str(), p_stFile);
  fn_vPutRects(p_stFile, stProject);
  if (stProject.lMode == 0) {
    // The names stand before the palette count and have no count of their own, so a reader must
    // know their number beforehand.
    if (stProject.bCarBank)
      for (const std::string &szName : stProject.a_szCarPaletteNames) KSBF_fn_vWriteString(szName.c_str(), p_stFile);
    fn_vPutU32(p_stFile, (uint32_t)stProject.a_aPalettes.size());
    for (const tdaWrtPalette &aPalette : stProject.a_aPalettes)
      KSBF_fn_vWrite(aPalette.data(), aPalette.size(), p_stFile);
  }
  // The flag is written once, ahead of the pages, and announces the records that follow the texels
  // of each page.
  fn_vPutU32(p_stFile, stProject.bExtras ? 1 : 0);
  size_t ulPageBytes = stProject.lMode == 0 ? 65536 : 262144;
  std::vector<uint8_t> a_ucBlank(ulPageBytes, 0);
  for (const stWrtTexturePage &stPage : stProject.a_stPages) {
    KSBF_fn_vWriteString("PAG", p_stFile);
    // A page of any other size is replaced by a wholly zero page, neither padded nor cut, so texel
    // blocks keep a fixed length and what follows stays in place.
    const std::vector<uint8_t> &a_ucTexels = stPage.a_ucTexels.size() == ulPageBytes ? stPage.a_ucTexels : a_ucBlank;
    KSBF_fn_vWrite(a_ucTexels.data(), ulPageBytes, p_stFile);
    if (!stProject.bExtras) continue;
    for (const stWrtTextureRect &stRect : stPage.a_stRects) {
      fn_vPutU32(p_stFile, (uint32_t)stRect.lKeyId);
      // The colours are present only when the word before them announces them, so a record takes
      // 12 bytes with no colour, 24 with one and 36 with both.
      if (stRect.lKeyId == 1) fn_vPutColour(p_stFile, stRect.a_ucKey);
      fn_vPutU32(p_stFile, stRect.bSubstitute ? 1 : 0);
      if (stRect.bSubstitute) fn_vPutColour(p_stFile, stRect.a_ucSubstitute);
      fn_vPutU32(p_stFile, stRect.bListed ? 1 : 0);
    }
  }
}

// Leaves out the tag, the name, the palette count and the extras flag, and writes exactly one
// palette. lMode is not looked at: a 32-bit page of 262144 bytes fails the size test below and
// goes out blank.
void WRT_fn_vWritePackedTextureProject(stKSBFFile *p_stFile, const stWrtTextureProject &stProject) {
  fn_vPutRects(p_stFile, stProject);
  tdaWrtPalette aPalette{};
  if (!stProject.a_aPalettes.empty()) aPalette = stProject.a_aPalettes[0];
  KSBF_fn_vWrite(aPalette.data(), aPalette.size(), p_stFile);
  std::vector<uint8_t> a_ucBlank(65536, 0);
  for (const stWrtTexturePage &stPage : stProject.a_stPages) {
    const std::vector<uint8_t> &a_ucTexels = stPage.a_ucTexels.size() == 65536 ? stPage.a_ucTexels : a_ucBlank;
    KSBF_fn_vWrite(a_ucTexels.data(), 65536, p_stFile);
  }
}

bool WRT_fn_bWriteTextureBank(const char *szFileName, const std::vector<stWrtTextureProject> &a_stProjects,
                              const std::vector<stWrtBankFont> &a_stFonts, bool bMenuForm) {
  stKSBFFile stFile;
  if (!KSBF_fn_bCreateFormat(szFileName, KSBF_eFormatTextureBank, 1, &stFile)) return false;
  fn_vPutU32(&stFile, (uint32_t)a_stProjects.size());
  for (const stWrtTextureProject &stProject : a_stProjects) {
    KSBF_fn_vWriteString(stProject.szName.c_str(), &stFile);
    if (bMenuForm) {
      // In this form the palette appears twice per project: here after the name, and again after
      // the rectangles inside the packed project.
      const tdaWrtPalette aPalette = stProject.a_aPalettes.empty() ? tdaWrtPalette{} : stProject.a_aPalettes[0];
      KSBF_fn_vWrite(aPalette.data(), aPalette.size(), &stFile);
    }
    WRT_fn_vWritePackedTextureProject(&stFile, stProject);
  }
  fn_vPutU32(&stFile, (uint32_t)a_stFonts.size());
  for (const stWrtBankFont &stFont : a_stFonts) {
    KSBF_fn_vWriteString(stFont.szName.c_str(), &stFile);
    KSBF_fn_vWriteString(stFont.szPage.c_str(), &stFile);
    fn_vPutU32(&stFile, (uint32_t)stFont.a_stGlyphs.size());
    for (const stWrtBankGlyph &stGlyph : stFont.a_stGlyphs) {
      // The code is a single byte with no padding after it, so a glyph takes 1 + 5 x 4 = 21 bytes
      // and the words that follow are not aligned.
      KSBF_fn_vWrite(&stGlyph.ucCode, 1, &stFile);
      for (uint32_t ul : {stGlyph.ulTexture, stGlyph.ulX0, stGlyph.ulY0, stGlyph.ulX1, stGlyph.ulY1})
        fn_vPutU32(&stFile, ul);
    }
  }
  KSBF_fn_vClose(&stFile);
  return true;
}

stWrtTexturePage WRT_fn_stMakePage8(uint8_t ucFill) {
  stWrtTexturePage stPage;
  stPage.a_ucTexels.assign(65536, ucFill);
  return stPage;
}

// Bytes are stored blue, green, red, zero, the reverse of the parameter order; WRT_fn_vSetTexel32
// keeps the same layout.
stWrtTexturePage WRT_fn_stMakePage32(uint8_t ucRed, uint8_t ucGreen, uint8_t ucBlue) {
  stWrtTexturePage stPage;
  stPage.a_ucTexels.resize(262144);
  for (size_t i = 0; i < 65536; i++) {
    stPage.a_ucTexels[4 * i] = ucBlue;
    stPage.a_ucTexels[4 * i + 1] = ucGreen;
    stPage.a_ucTexels[4 * i + 2] = ucRed;
    stPage.a_ucTexels[4 * i + 3] = 0;
  }
  return stPage;
}

// Rows are 256 texels wide, so (3, 2) is byte 2 x 256 + 3 = 515. Both coordinates must be 0 to 255
// and the page must already have its texels, as WRT_fn_stMakePage8 gives it.
void WRT_fn_vSetTexel8(stWrtTexturePage &stPage, int iX, int iY, uint8_t ucIndex) {
  stPage.a_ucTexels[(size_t)iY * 256 + iX] = ucIndex;
}

void WRT_fn_vSetTexel32(stWrtTexturePage &stPage, int iX, int iY, uint8_t ucRed, uint8_t ucGreen, uint8_t ucBlue) {
  // Four bytes per texel: (3, 2) starts at byte 515 x 4 = 2060. The page must have the 32-bit
  // size.
  uint8_t *p = &stPage.a_ucTexels[((size_t)iY * 256 + iX) * 4];
  p[0] = ucBlue;
  p[1] = ucGreen;
  p[2] = ucRed;
  p[3] = 0;
}

tdaWrtPalette WRT_fn_aMakeRampPalette() {
  tdaWrtPalette aPalette;
  for (int i = 0; i < 256; i++) {
    // Entry 200, for example, is (200, 55, 100), so the three components tell entries and channels
    // apart.
    aPalette[3 * i] = (uint8_t)i;
    aPalette[3 * i + 1] = (uint8_t)(255 - i);
    aPalette[3 * i + 2] = (uint8_t)(i / 2);
  }
  return aPalette;
}

static void fn_vAppendU32(std::vector<uint8_t> &a_uc, uint32_t ul) {
  for (int i = 0; i < 4; i++) a_uc.push_back((uint8_t)(ul >> (8 * i)));
}

static bool fn_bWriteBytes(const std::string &szPath, const std::vector<uint8_t> &a_uc) {
  return PLT_fn_bWriteFileAtomic(szPath.c_str(), a_uc.data(), a_uc.size());
}

// Writes the attributes, then the pages, then the palettes, and stops at the first file that
// fails; files written before that stay in the folder. The key, substitute and listed fields of
// the rectangles have no place in this form and are not written.
bool WRT_fn_bWriteLooseTextureProject(const std::string &szFolder, const stWrtTextureProject &stProject) {
  std::string szBase = szFolder + "/" + stProject.szName;
  std::vector<uint8_t> a_ucChp;
  fn_vAppendU32(a_ucChp, (uint32_t)stProject.a_stPages.size());
  fn_vAppendU32(a_ucChp, 0);
  for (const stWrtTexturePage &stPage : stProject.a_stPages) {
    fn_vAppendU32(a_ucChp, (uint32_t)stPage.a_stRects.size());
    for (const stWrtTextureRect &stRect : stPage.a_stRects)
      for (uint32_t w = 0; w < 13; w++)
        fn_vAppendU32(a_ucChp, w == 8    ? stRect.ulX0
                               : w == 9  ? stRect.ulY0
                               : w == 10 ? stRect.ulX1
                               : w == 11 ? stRect.ulY1
                                         : w);
  }
  if (!fn_bWriteBytes(szBase + ".CHP", a_ucChp)) return false;
  size_t ulPageBytes = stProject.lMode == 0 ? 65536 : 262144;
  std::vector<uint8_t> a_ucPages;
  for (const stWrtTexturePage &stPage : stProject.a_stPages) {
    std::vector<uint8_t> a_ucPage = stPage.a_ucTexels;
    // Here a page of the wrong size is padded with zeros or cut, and keeps its first texels,
    // unlike in the full and packed forms.
    a_ucPage.resize(ulPageBytes, 0);
    a_ucPages.insert(a_ucPages.end(), a_ucPage.begin(), a_ucPage.end());
  }
  // Mode 2 is tested first, so a 32-bit car bank gets .P32 too.
  const char *szPageExt = stProject.lMode == 2 ? ".P32" : stProject.bCarBank ? ".PG2" : ".PAG";
  if (!fn_bWriteBytes(szBase + szPageExt, a_ucPages)) return false;
  // Only 8-bit pages have palettes; a 32-bit project is complete at this point.
  if (stProject.lMode != 0) return true;
  if (!stProject.bCarBank) {
    tdaWrtPalette aPalette{};
    if (!stProject.a_aPalettes.empty()) aPalette = stProject.a_aPalettes[0];
    return fn_bWriteBytes(szBase + ".PLS", std::vector<uint8_t>(aPalette.begin(), aPalette.end()));
  }
  std::string szList;
  for (size_t i = 0; i < stProject.a_szCarPaletteNames.size(); i++) {
    szList += stProject.a_szCarPaletteNames[i] + "\n";
    tdaWrtPalette aPalette{};
    // The names decide how many files are made: a name without a palette gets a zero palette, and
    // palettes beyond the last name are ignored.
    if (i < stProject.a_aPalettes.size()) aPalette = stProject.a_aPalettes[i];
    if (!fn_bWriteBytes(szFolder + "/" + stProject.a_szCarPaletteNames[i] + ".PLS",
                        std::vector<uint8_t>(aPalette.begin(), aPalette.end())))
      return false;
  }
  // The list comes last, once every palette file it names has been written.
  return fn_bWriteBytes(szBase + ".IPT", std::vector<uint8_t>(szList.begin(), szList.end()));
}
