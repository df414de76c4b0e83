// Writers of pictures and picture files.
#include "tools/writers/picture_files.h"

#include <cstdio>

#include "core/ksbf.h"
#include "platform/plat_path.h"

// Serialises pictures in two forms: tagged sections inside a block file, and complete .bmp files
// built in memory. The section writer sends tag, format byte, sizes, pixels and palette out in a
// fixed order, with this helper making every 32-bit word little-endian. The two writers with fixed
// file names create a block file, chain sections into it and close it. The .bmp path builds the
// full byte vector first and then hands it to a single atomic write. Declared sizes go out as
// given, without being compared with the amount of pixel data.
static void fn_vPutU32(stKSBFFile *p_stFile, uint32_t ulValue) {
  uint8_t a_uc[4] = {(uint8_t)ulValue, (uint8_t)(ulValue >> 8), (uint8_t)(ulValue >> 16), (uint8_t)(ulValue >> 24)};
  KSBF_fn_vWrite(a_uc, 4, p_stFile);
}

void WRT_fn_vWriteBinaryBMP(stKSBFFile *p_stFile, const stWrtPicture &stPicture) {
  KSBF_fn_vWriteString(stPicture.szTag.c_str(), p_stFile);
  KSBF_fn_vWrite(&stPicture.ucFormat, 1, p_stFile);
  fn_vPutU32(p_stFile, (uint32_t)stPicture.lWidth);
  fn_vPutU32(p_stFile, (uint32_t)stPicture.lHeight);
  if (!stPicture.a_ucPixels.empty()) KSBF_fn_vWrite(stPicture.a_ucPixels.data(), stPicture.a_ucPixels.size(), p_stFile);
  // The count rounds down and the write below uses the same rounding, so count and data agree: a
  // palette of 8 bytes gives a count of 2 and 6 bytes written.
  fn_vPutU32(p_stFile, (uint32_t)(stPicture.a_ucPalette.size() / 3));
  if (!stPicture.a_ucPalette.empty())
    KSBF_fn_vWrite(stPicture.a_ucPalette.data(), stPicture.a_ucPalette.size() / 3 * 3, p_stFile);
}

stWrtPicture WRT_fn_stMakePicture565(int32_t lWidth, int32_t lHeight, uint16_t (*p_fnPixel)(int32_t, int32_t)) {
  stWrtPicture stPicture;
  stPicture.ucFormat = 2;
  stPicture.lWidth = lWidth;
  stPicture.lHeight = lHeight;
  stPicture.a_ucPixels.resize((size_t)lWidth * lHeight * 2);
  for (int32_t y = 0; y < lHeight; y++)
    for (int32_t x = 0; x < lWidth; x++) {
      uint16_t uw = p_fnPixel(x, y);
      // In a picture 4 wide, pixel (1, 2) has index 9 and fills bytes 18 and 19, low byte first.
      size_t i = ((size_t)y * lWidth + x) * 2;
      stPicture.a_ucPixels[i] = (uint8_t)uw;
      stPicture.a_ucPixels[i + 1] = (uint8_t)(uw >> 8);
    }
  return stPicture;
}

static void fn_vAppend16(std::vector<uint8_t> &a_uc, uint32_t ul) {
  a_uc.push_back((uint8_t)ul);
  a_uc.push_back((uint8_t)(ul >> 8));
}

static void fn_vAppend32(std::vector<uint8_t> &a_uc, uint32_t ul) {
  for (int i = 0; i < 4; i++) a_uc.push_back((uint8_t)(ul >> (8 * i)));
}

std::vector<uint8_t> WRT_fn_aBuildBmpFile(const stWrtBmpFile &stBmp) {
  bool bCore = stBmp.ulInfoHeaderSize == 12;
  uint32_t ulEntry = bCore ? 3 : 4;
  uint32_t ulNbColours = 0;
  if (stBmp.lBits == 8) ulNbColours = stBmp.ulColoursUsed ? stBmp.ulColoursUsed : 256;
  size_t ulRowBytes = (size_t)stBmp.lWidth * stBmp.lBits / 8;
  // Rows round up to a multiple of four: 5 pixels of 24 bits take 15 bytes, stored as 16.
  size_t ulFileRow = stBmp.bPadRows ? (ulRowBytes + 3) / 4 * 4 : ulRowBytes;
  // Pixels follow the 14-byte file header, the info header and the colour table. A 40-byte header
  // with 256 colours gives 14 + 40 + 1024 = 1078.
  uint32_t ulOffset = 14 + stBmp.ulInfoHeaderSize + ulNbColours * ulEntry;
  uint32_t ulFileSize = ulOffset + (uint32_t)(ulFileRow * stBmp.lHeight);

  std::vector<uint8_t> a_uc;
  a_uc.push_back('B');
  a_uc.push_back('M');
  fn_vAppend32(a_uc, ulFileSize);
  fn_vAppend32(a_uc, 0);
  fn_vAppend32(a_uc, ulOffset);
  fn_vAppend32(a_uc, stBmp.ulInfoHeaderSize);
  if (bCore) {
    fn_vAppend16(a_uc, (uint32_t)stBmp.lWidth);
    fn_vAppend16(a_uc, (uint32_t)stBmp.lHeight);
    fn_vAppend16(a_uc, 1);
    fn_vAppend16(a_uc, (uint32_t)stBmp.lBits);
  } else {
    fn_vAppend32(a_uc, (uint32_t)stBmp.lWidth);
    fn_vAppend32(a_uc, (uint32_t)(stBmp.bTopDown ? -stBmp.lHeight : stBmp.lHeight));
    fn_vAppend16(a_uc, 1);
    fn_vAppend16(a_uc, (uint32_t)stBmp.lBits);
    fn_vAppend32(a_uc, 0); // no compression
    fn_vAppend32(a_uc, (uint32_t)(ulFileRow * stBmp.lHeight));
    fn_vAppend32(a_uc, 2835);
    fn_vAppend32(a_uc, 2835);
    // A zero stays zero here although 256 entries are written, because the format reads zero as a
    // full table.
    fn_vAppend32(a_uc, stBmp.lBits == 8 ? stBmp.ulColoursUsed : 0);
    // This completes the 40-byte header; the loop below zero-fills larger ones so that the palette
    // starts where ulOffset assumed.
    fn_vAppend32(a_uc, 0);
    while (a_uc.size() < 14 + stBmp.ulInfoHeaderSize) a_uc.push_back(0);
  }
  for (uint32_t i = 0; i < ulNbColours; i++) {
    uint8_t r = 0, g = 0, b = 0;
    // Entries missing from the given palette become black, which keeps the table at the length
    // counted in ulOffset.
    if (3 * i + 2 < stBmp.a_ucPalette.size()) {
      r = stBmp.a_ucPalette[3 * i];
      g = stBmp.a_ucPalette[3 * i + 1];
      b = stBmp.a_ucPalette[3 * i + 2];
    }
    a_uc.push_back(b);
    a_uc.push_back(g);
    a_uc.push_back(r);
    if (!bCore) a_uc.push_back(0);
  }
  for (int32_t r = 0; r < stBmp.lHeight; r++) {
    // Bottom-up files start with the last source row: with three rows, r = 0 takes row 2.
    int32_t lRow = stBmp.bTopDown ? r : stBmp.lHeight - 1 - r;
    // The source has no padding, so its stride is ulRowBytes; padding and absent pixels are
    // written as zero.
    size_t ulStart = (size_t)lRow * ulRowBytes;
    for (size_t i = 0; i < ulFileRow; i++)
      a_uc.push_back(i < ulRowBytes && ulStart + i < stBmp.a_ucPixels.size() ? stBmp.a_ucPixels[ulStart + i] : 0);
  }
  // Cutting comes last, so the headers still declare the full size.
  if (stBmp.ulTruncateTo != 0 && stBmp.ulTruncateTo < a_uc.size()) a_uc.resize(stBmp.ulTruncateTo);
  return a_uc;
}

bool WRT_fn_bWriteBmpFile(const char *szPath, const stWrtBmpFile &stBmp) {
  std::vector<uint8_t> a_uc = WRT_fn_aBuildBmpFile(stBmp);
  return PLT_fn_bWriteFileAtomic(szPath, a_uc.data(), a_uc.size());
}

bool WRT_fn_bWriteLoadingPictures(const stWrtPicture &stGauge, const stWrtPicture &stLoading, uint32_t ulFormatWord) {
  stKSBFFile stFile;
  if (!KSBF_fn_bCreateFormat("TownImg.BIS", KSBF_eFormatLoadingPictures, 1, &stFile)) return false;
  fn_vPutU32(&stFile, ulFormatWord);
  WRT_fn_vWriteBinaryBMP(&stFile, stGauge);
  WRT_fn_vWriteBinaryBMP(&stFile, stLoading);
  KSBF_fn_vClose(&stFile);
  return true;
}

bool WRT_fn_bWriteTextGameImages(const std::vector<stWrtPicture> &a_stPictures) {
  stKSBFFile stFile;
  if (!KSBF_fn_bCreateFormat("TextGame.BTX", KSBF_eFormatLoadingTexts, 1, &stFile)) return false;
  for (const stWrtPicture &stPicture : a_stPictures) WRT_fn_vWriteBinaryBMP(&stFile, stPicture);
  KSBF_fn_vClose(&stFile);
  return true;
}
