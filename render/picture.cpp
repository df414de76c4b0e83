// Pictures: .bmp files and picture sections of block files.
#include "render/picture.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/erm.h"
#include "core/error.h"
#include "core/ksbf.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "platform/plat_path.h"
#include "render/tex_memory.h"
#include "render/tex_names.h"
#include "render/tex_scratch.h"

// Turns .bmp images and picture sections of block files into stBitmap pixels, writes bitmaps back
// to .bmp, and hands whole pictures to the texture memory. A disk picture goes from fn_vLoadBMP to
// fn_vDecodeBMP, which checks the headers against the file size before reading pixels and converts
// them to the requested format. The decoder stores rows top first without padding, and the writer
// expects that same layout. The texture loaders at the end share one path: load, download, free. A
// format code with a pixel size of 0 here gives the decoder nothing to convert and makes the block
// reader refuse the section.
int32_t fn_lBytesPerPixel(uint8_t ucFormat) {
  switch (ucFormat) {
  case C_ucBmpPalette:
  case C_ucBmpIntensity: return 1;
  case C_ucBmp565:
  case C_ucBmp655:
  case C_ucBmp556:
  case C_ucBmp555: return 2;
  case C_ucBmp32: return 4;
  default: return 0;
  }
}

// Rounds each channel to the nearest step instead of cutting it: blue 12 gives 12 >> 3 = 1, its
// low bits are 4, so it becomes 2. Green has two low bits to drop and goes up when both are set,
// so 7 becomes 2. The limits 248 and 252 keep a full channel from carrying into its neighbour.
uint16_t fn_uw24To565(uint8_t ucRed, uint8_t ucGreen, uint8_t ucBlue) {
  uint32_t ulBlue = ucBlue >> 3;
  if ((ucBlue & 7) > 3 && ucBlue < 248) ulBlue += 1;
  uint32_t ulGreen = (uint32_t)(ucGreen >> 2) << 5;
  if ((ucGreen & 3) == 3 && ucGreen < 252) ulGreen += 0x20;
  uint32_t ulRed = (uint32_t)(ucRed & 0xF8) << 8;
  if ((ucRed & 7) > 3 && ucRed < 248) ulRed += 0x800;
  uint16_t uwPixel = (uint16_t)(ulRed | ulGreen | ulBlue);
  // 0xF81F is the chroma-key colour: a picture never produces it by accident.
  return uwPixel == 0xF81F ? 0xF820 : uwPixel;
}

// Cuts the low three bits of each channel without rounding, unlike the 565 conversion above.
uint16_t fn_uw24To555(uint8_t ucRed, uint8_t ucGreen, uint8_t ucBlue) {
  return (uint16_t)(ucBlue >> 3 | (ucGreen >> 3) << 5 | (ucRed >> 3) << 10);
}

// Red and green move up one bit and the new lowest green bit stays 0, so white 0x7FFF becomes
// 0xFFDF, not 0xFFFF.
uint16_t fn_uw555To565(uint16_t uwPixel) {
  return (uint16_t)((uwPixel & 0x1F) | (uwPixel & 0x3E0) << 1 | (uwPixel & 0x7C00) << 1);
}

// Drops the lowest green bit, so 0xFFFF becomes 0x7FFF. A pixel widened by fn_uw555To565 comes
// back unchanged, as that bit was 0.
uint16_t fn_uw565To555(uint16_t uwPixel) {
  return (uint16_t)((uwPixel & 0x1F) | (uwPixel & 0x7C0) >> 1 | (uwPixel & 0xF800) >> 1);
}

static const char *fn_szFormatName(uint8_t ucFormat) {
  switch (ucFormat) {
  case C_ucBmp565: return "565";
  case C_ucBmp655: return "655";
  case C_ucBmp556: return "556";
  case C_ucBmp555: return "555";
  case C_ucBmp32: return "32B";
  case C_ucBmpIntensity: return "Int";
  default: return "";
  }
}

// Builds the value byte by byte, lowest first, so the result depends neither on the alignment of
// the pointer nor on the byte order of the machine. The caller checks that four bytes are there.
static uint32_t fn_ulGet32(const uint8_t *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static uint16_t fn_uwGet16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

static void fn_vPut16(uint8_t *p, uint16_t uw) {
  p[0] = (uint8_t)uw;
  p[1] = (uint8_t)(uw >> 8);
}

static void fn_vPut32(uint8_t *p, uint32_t ul) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(ul >> (8 * i));
}

// Being noreturn, it lets the decoder use its header values after a failed check without a further
// test.
[[noreturn]] static void fn_vBadPictureFile(const char *szName) { fn_vFatalError("FILEIO", "READ", szName); }

// Reports a failed allocation through the error module and still returns the pointer, so the
// caller has to test it for null.
static void *fn_p_vAllocPicture(size_t ulSize) {
  void *p_v = MEM_fn_p_vAlloc(ulSize);
  if (p_v == nullptr) Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow);
  return p_v;
}

// Fills the bitmap from a file image held in memory. The image stays the caller's; the pixel and
// palette blocks belong to the bitmap and go back through fn_vFreeBitmap.
void fn_vDecodeBMP(const uint8_t *p_ucFile, size_t ulSize, const char *szName, stBitmap *p_stBitmap, uint8_t ucFormat) {
  // Mend: the conversion boxes name the picture too.
  const stFileReadScope stReading(szName);
  // Cleared first, so the addresses are null on the paths that return without pixels.
  std::memset(p_stBitmap, 0, sizeof(*p_stBitmap));
  // 26 bytes hold the file header and the oldest info header, whose last field read below ends at
  // byte 25.
  if (ulSize < 14 + 12) fn_vBadPictureFile(szName);
  uint64_t ullPixelOffset = fn_ulGet32(p_ucFile + 10);
  uint64_t ullInfoSize = fn_ulGet32(p_ucFile + 14);
  int64_t llWidth, llHeight;
  uint32_t ulBits, ulCompression = 0, ulColoursUsed = 0, ulPaletteEntry;
  if (ullInfoSize == 12) {
    // The oldest header: 16-bit sizes, palette entries of 3 bytes.
    llWidth = fn_uwGet16(p_ucFile + 18);
    llHeight = fn_uwGet16(p_ucFile + 20);
    ulBits = fn_uwGet16(p_ucFile + 24);
    ulPaletteEntry = 3;
  } else if (ullInfoSize >= 40 && 14 + ullInfoSize <= ulSize) {
    llWidth = (int32_t)fn_ulGet32(p_ucFile + 18);
    // The cast through int32_t keeps the sign: a negative height marks rows stored top first, and
    // is tested further down.
    llHeight = (int32_t)fn_ulGet32(p_ucFile + 22);
    ulBits = fn_uwGet16(p_ucFile + 28);
    ulCompression = fn_ulGet32(p_ucFile + 30);
    ulColoursUsed = fn_ulGet32(p_ucFile + 46);
    ulPaletteEntry = 4;
  } else {
    fn_vBadPictureFile(szName);
  }

  // A palette result can come from 8-bit files alone; the deeper formats have no colour table to
  // keep.
  if (ulBits == 16 && ucFormat == C_ucBmpPalette) fn_vFatalErrorBox("Gasp! La conversion en palette n'est pas gérée\n");
  if (ulBits == 24 && ucFormat == C_ucBmpPalette)
    fn_vFatalErrorBox("Outch! La conversion en palette n'est pas gérée\n");
  if (ulBits == 32 && ucFormat == C_ucBmpPalette)
    fn_vFatalErrorBox("Yargl! La conversion en palette n'est pas gérée\n");
  if (ulBits != 8 && ulBits != 16 && ulBits != 24 && ulBits != 32) {
    char szText[C_ulFatalTextSize];
    std::snprintf(szText, sizeof(szText), "%s : Format non reconnu.\nDésolé...\n", szName);
    fn_vFatalErrorBox(szText);
  }
  // Uncompressed pixels only; 16-bit pixels may name their masks (555 or 565), which
  // sit right after the 40 first bytes of the info header in every header size.
  bool b16Is565 = false;
  // Known masks set the compression back to 0 so that the file passes the next test. Other masks
  // leave it at 3 and end in the box. A 16-bit file with compression 0 is taken as 555.
  if (ulCompression == 3 && ulBits == 16) {
    if (14 + 40 + 12 > ulSize) fn_vBadPictureFile(szName);
    uint32_t ulR = fn_ulGet32(p_ucFile + 54), ulG = fn_ulGet32(p_ucFile + 58), ulB = fn_ulGet32(p_ucFile + 62);
    if (ulR == 0xF800 && ulG == 0x7E0 && ulB == 0x1F) {
      b16Is565 = true;
      ulCompression = 0;
    } else if (ulR == 0x7C00 && ulG == 0x3E0 && ulB == 0x1F) {
      ulCompression = 0;
    }
  }
  if (ulCompression != 0) {
    char szText[C_ulFatalTextSize];
    std::snprintf(szText, sizeof(szText), "%s : Format non reconnu.\nDésolé...\n", szName);
    fn_vFatalErrorBox(szText);
  }

  bool bTopDown = llHeight < 0;
  if (bTopDown) llHeight = -llHeight;
  if (llWidth <= 0 || llHeight <= 0) fn_vBadPictureFile(szName);

  uint64_t ullNbColours = 0;
  uint64_t ullPaletteOffset = 14 + ullInfoSize;
  if (ulBits == 8) {
    // A count of 0 in the header stands for the full 256 colours.
    ullNbColours = ulColoursUsed ? ulColoursUsed : 256;
    if (ullNbColours > 256 || ullPaletteOffset + ullNbColours * ulPaletteEntry > ulSize) fn_vBadPictureFile(szName);
  }
  // Rows are padded to four bytes; the pixels start where the file header says.
  uint64_t ullStride = ((uint64_t)llWidth * ulBits + 31) / 32 * 4;
  if (ullPixelOffset == 0) ullPixelOffset = ullPaletteOffset + ullNbColours * ulPaletteEntry;
  // The offset is tested first so that the subtraction cannot wrap below zero. The product fits in
  // 64 bits even for the largest width and height.
  if (ullPixelOffset > ulSize || ullStride * (uint64_t)llHeight > ulSize - ullPixelOffset) fn_vBadPictureFile(szName);

  static const char *s_a_szSource[4] = {"8B", "16B", "24B", "32B"};
  // Depths 8, 16, 24 and 32 give the indices 0 to 3, which relies on the depth test above.
  const char *szSource = s_a_szSource[ulBits / 8 - 1];
  bool bSupported;
  switch (ulBits) {
  case 8:
    bSupported =
        ucFormat == C_ucBmpPalette || ucFormat == C_ucBmp565 || ucFormat == C_ucBmp32 || ucFormat == C_ucBmpIntensity;
    break;
  case 16: bSupported = ucFormat == C_ucBmp565; break;
  case 24: bSupported = ucFormat == C_ucBmp565 || ucFormat == C_ucBmp555 || ucFormat == C_ucBmpIntensity; break;
  default: bSupported = false; break;
  }
  int32_t lBpp = fn_lBytesPerPixel(ucFormat);
  // A format without a pixel size skips this box: it asks for the dimensions alone and leaves at
  // the lBpp test below.
  if (!bSupported && lBpp != 0) {
    char szText[C_ulFatalTextSize];
    std::snprintf(szText, sizeof(szText), "Woops! Conversion type not made yet!\n%s -> %s", szSource,
                  fn_szFormatName(ucFormat));
    fn_vFatalErrorBox(szText);
  }

  p_stBitmap->lWidth = (int32_t)llWidth;
  p_stBitmap->lHeight = (int32_t)llHeight;
  p_stBitmap->ucFormat = ucFormat;
  if (ucFormat == C_ucBmpPalette) p_stBitmap->lNbColours = (int32_t)ullNbColours;
  if (lBpp == 0) return;

  // The output rows carry no padding, so the size is width by height by pixel size, worked out in
  // size_t.
  size_t ulOut = (size_t)llWidth * (size_t)llHeight * (size_t)lBpp;
  uint8_t *p_ucOut = (uint8_t *)fn_p_vAllocPicture(ulOut);
  uint8_t *p_ucPalOut = nullptr;
  if (ucFormat == C_ucBmpPalette) p_ucPalOut = (uint8_t *)fn_p_vAllocPicture(ullNbColours * 3);
  p_stBitmap->p_vAddress = p_ucOut;
  p_stBitmap->p_vPalette = p_ucPalOut;
  if (p_ucOut == nullptr) return;

  const uint8_t *p_ucPalette = p_ucFile + ullPaletteOffset;
  for (int64_t y = 0; y < llHeight; y++) {
    // The output starts with the top row. In a bottom-up file of 4 rows, output row 0 reads file
    // row 3; a top-down file is read in order.
    const uint8_t *p_ucRow = p_ucFile + ullPixelOffset + ullStride * (uint64_t)(bTopDown ? y : llHeight - 1 - y);
    uint8_t *p_ucDst = p_ucOut + (size_t)y * (size_t)llWidth * (size_t)lBpp;
    for (int64_t x = 0; x < llWidth; x++) {
      uint8_t *p_ucPix = p_ucDst + x * lBpp;
      if (ulBits == 8) {
        uint8_t ucIndex = p_ucRow[x];
        uint8_t B = 0, G = 0, R = 0;
        // An index past the colours read has no colour: black.
        if (ucIndex < ullNbColours) {
          // File entries run blue, green, red; in the 4-byte form the last byte is ignored.
          const uint8_t *p_ucEntry = p_ucPalette + (size_t)ucIndex * ulPaletteEntry;
          B = p_ucEntry[0];
          G = p_ucEntry[1];
          R = p_ucEntry[2];
        }
        if (ucFormat == C_ucBmpPalette) *p_ucPix = ucIndex;
        else if (ucFormat == C_ucBmp565) fn_vPut16(p_ucPix, (uint16_t)((R >> 3) << 11 | (G >> 2) << 5 | B >> 3));
        else if (ucFormat == C_ucBmp32) fn_vPut32(p_ucPix, (uint32_t)R << 16 | (uint32_t)G << 8 | B);
        else *p_ucPix = (uint8_t)((B + G + R) / 3);
      } else if (ulBits == 16) {
        // Both 16-bit layouts end as 565: pixels already in that form are copied, the others
        // widened.
        uint16_t uw = fn_uwGet16(p_ucRow + 2 * x);
        fn_vPut16(p_ucPix, b16Is565 ? uw : fn_uw555To565(uw));
      } else {
        const uint8_t *p = p_ucRow + 3 * x;
        uint8_t B = p[0], G = p[1], R = p[2];
        if (ucFormat == C_ucBmp565) fn_vPut16(p_ucPix, fn_uw24To565(R, G, B));
        else if (ucFormat == C_ucBmp555) fn_vPut16(p_ucPix, fn_uw24To555(R, G, B));
        else *p_ucPix = (uint8_t)((R + G + B) / 3);
      }
    }
  }
  // The palette is stored as packed red, green, blue triples, the reverse of the file's order.
  // fn_vWriteBMP turns them back.
  if (p_ucPalOut != nullptr)
    for (uint64_t i = 0; i < ullNbColours; i++) {
      const uint8_t *p_ucEntry = p_ucPalette + i * ulPaletteEntry;
      p_ucPalOut[3 * i] = p_ucEntry[2];
      p_ucPalOut[3 * i + 1] = p_ucEntry[1];
      p_ucPalOut[3 * i + 2] = p_ucEntry[0];
    }
}

void fn_vLoadBMP(const char *szFileName, stBitmap *p_stBitmap, uint8_t ucFormat) {
  unsigned char *p_ucData = nullptr;
  size_t ulSize = 0;
  // On success the buffer comes from new[] and is ours to delete, which happens once the vector
  // holds its copy.
  if (!PLT_fn_bReadWholeFile(szFileName, &p_ucData, &ulSize)) fn_vFatalError("FILEIO", "READ", szFileName);
  // The file image is freed even when a fatal box ends the process elsewhere.
  std::vector<unsigned char> a_ucImage(p_ucData, p_ucData + ulSize);
  delete[] p_ucData;
  fn_vDecodeBMP(a_ucImage.data(), a_ucImage.size(), szFileName, p_stBitmap, ucFormat);
}

// Takes a bitmap with either block missing, and clears the pointers so that a second call does
// nothing. The sizes and format stay as they were.
void fn_vFreeBitmap(stBitmap *p_stBitmap) {
  if (p_stBitmap->p_vAddress != nullptr) MEM_fn_vFree(p_stBitmap->p_vAddress);
  if (p_stBitmap->p_vPalette != nullptr) MEM_fn_vFree(p_stBitmap->p_vPalette);
  p_stBitmap->p_vAddress = nullptr;
  p_stBitmap->p_vPalette = nullptr;
}

// Returns 1 when the file is written, and 0 for a format other than palette or 565, an empty
// bitmap, a bad colour count or a failed write.
int32_t fn_vWriteBMP(const char *szFileName, const stBitmap *p_stBitmap) {
  int32_t lBits;
  if (p_stBitmap->ucFormat == C_ucBmpPalette) lBits = 8;
  else if (p_stBitmap->ucFormat == C_ucBmp565) lBits = 16;
  else return 0;
  if (p_stBitmap->p_vAddress == nullptr || p_stBitmap->lWidth <= 0 || p_stBitmap->lHeight <= 0) return 0;
  int32_t lNbColours = lBits == 8 ? p_stBitmap->lNbColours : 0;
  if (lNbColours < 0 || lNbColours > 256 || (lNbColours > 0 && p_stBitmap->p_vPalette == nullptr)) return 0;
  size_t ulW = (size_t)p_stBitmap->lWidth, ulH = (size_t)p_stBitmap->lHeight;
  size_t ulRow = ulW * (size_t)lBits / 8;
  // Rows of the file are padded to four bytes, as the format defines.
  size_t ulFileRow = (ulRow + 3) / 4 * 4;
  size_t ulPixelBytes = ulFileRow * ulH;
  // 14 bytes of file header and 40 of info header, then 4 per colour: with 256 colours the pixels
  // start at 1078.
  size_t ulOffset = 54 + 4 * (size_t)lNbColours;
  // The zero fill supplies what is not written below: compression 0, the reserved fields, the
  // fourth byte of palette entries and the row padding.
  std::vector<uint8_t> a_ucFile(ulOffset + ulPixelBytes, 0);
  uint8_t *p = a_ucFile.data();
  p[0] = 'B';
  p[1] = 'M';
  fn_vPut32(p + 2, (uint32_t)(ulOffset + ulPixelBytes));
  fn_vPut32(p + 10, (uint32_t)ulOffset);
  fn_vPut32(p + 14, 40);
  fn_vPut32(p + 18, (uint32_t)ulW);
  fn_vPut32(p + 22, (uint32_t)ulH);
  fn_vPut16(p + 26, 1);
  fn_vPut16(p + 28, (uint16_t)lBits);
  // A full table is written as 0, which fn_vDecodeBMP reads back as 256.
  fn_vPut32(p + 46, lNbColours == 256 ? 0 : (uint32_t)lNbColours);
  const uint8_t *p_ucPal = (const uint8_t *)p_stBitmap->p_vPalette;
  for (int32_t i = 0; i < lNbColours; i++) {
    p[54 + 4 * i] = p_ucPal[3 * i + 2];
    p[54 + 4 * i + 1] = p_ucPal[3 * i + 1];
    p[54 + 4 * i + 2] = p_ucPal[3 * i];
  }
  const uint8_t *p_ucSrc = (const uint8_t *)p_stBitmap->p_vAddress;
  for (size_t y = 0; y < ulH; y++) {
    // The positive height written above means bottom row first, so the source is walked from its
    // last row.
    const uint8_t *p_ucRow = p_ucSrc + (ulH - 1 - y) * ulRow;
    uint8_t *p_ucDst = p + ulOffset + y * ulFileRow;
    if (lBits == 8) std::memcpy(p_ucDst, p_ucRow, ulRow);
    else
      for (size_t x = 0; x < ulW; x++) fn_vPut16(p_ucDst + 2 * x, fn_uw565To555(fn_uwGet16(p_ucRow + 2 * x)));
  }
  return PLT_fn_bWriteFileAtomic(szFileName, a_ucFile.data(), a_ucFile.size()) ? 1 : 0;
}

// Reads a section in its stored order: tag, format, width, height, pixels, colour count, palette.
// Pixels are taken as they stand, with no flip or conversion. The memory mode is switched for the
// allocations here and put back at the end.
void fn_vReadBinaryBMP(stKSBFFile *p_stFile, stBitmap *p_stBitmap) {
  stMemMode stCaller = fn_stSaveMemMode();
  fn_vUseFreshTextureScratch();
  char szTag[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szTag, p_stFile);
  if (!fn_bSameNameNoCase(szTag, "BMP")) fn_vFatalErrorBox("I was expecting a BMP file in this binary.");
  std::memset(p_stBitmap, 0, sizeof(*p_stBitmap));
  uint8_t ucFormat = KSBF_fn_ucReadU8(p_stFile);
  uint32_t ulWidth = KSBF_fn_ulReadU32(p_stFile);
  uint32_t ulHeight = KSBF_fn_ulReadU32(p_stFile);
  int32_t lBpp = fn_lBytesPerPixel(ucFormat);
  // The pixels must be in the file: an unknown code has no pixel size to read them by.
  uint64_t ullPixels = (uint64_t)ulWidth * ulHeight * (uint64_t)lBpp;
  // The limits on width and height also protect the product: within them, even at 4 bytes a pixel,
  // it stays below 2 to the 64. Testing against the bytes left before allocating keeps a damaged
  // size from asking for a huge block.
  if (lBpp == 0 || ulWidth > INT32_MAX || ulHeight > INT32_MAX || ullPixels > KSBF_fn_ullBytesRemaining(p_stFile))
    fn_vBadPictureFile(p_stFile->szName);
  p_stBitmap->ucFormat = ucFormat;
  p_stBitmap->lWidth = (int32_t)ulWidth;
  p_stBitmap->lHeight = (int32_t)ulHeight;
  if (ullPixels > 0) {
    p_stBitmap->p_vAddress = fn_p_vAllocOrDie(ullPixels, "p_vAddress", "fn_vReadBinaryBMP");
    KSBF_fn_vRead(p_stBitmap->p_vAddress, ullPixels, p_stFile);
  }
  // The colour count follows the pixels whatever the format, so it is read even when it is 0.
  uint32_t ulNbColours = KSBF_fn_ulReadU32(p_stFile);
  if ((uint64_t)ulNbColours * 3 > KSBF_fn_ullBytesRemaining(p_stFile) || ulNbColours > INT32_MAX)
    fn_vBadPictureFile(p_stFile->szName);
  p_stBitmap->lNbColours = (int32_t)ulNbColours;
  if (ulNbColours != 0) {
    p_stBitmap->p_vPalette = fn_p_vAllocOrDie((size_t)ulNbColours * 3, "p_vPalette", "fn_vReadBinaryBMP");
    KSBF_fn_vRead(p_stBitmap->p_vPalette, (size_t)ulNbColours * 3, p_stFile);
  }
  fn_vRestoreMemMode(stCaller);
}

// A whole picture as one texture: the padded size is the picture's own.
static int32_t fn_lDownloadPicture(const char *szName, uint8_t ucCode, int32_t lFormat) {
  char szPath[PLT_C_ulMaxPath];
  std::snprintf(szPath, sizeof(szPath), "%sZ9Data\\Images\\%s", g_szInstallDir, szName);
  // Needs no initial value, as the decoder clears it before filling it.
  stBitmap stPicture;
  fn_vLoadBMP(szPath, &stPicture, ucCode);
  // Stays -1 when the picture gave no pixels; callers receive that as the texture index.
  int32_t lIndex = -1;
  if (stPicture.p_vAddress != nullptr) {
    // The same level of detail is passed twice below, so the texture has a single level, and
    // lFormat must match the pixel layout chosen by ucCode.
    int32_t lLod = fn_lGetGlideLod(stPicture.lWidth, stPicture.lHeight);
    int32_t lAspect = fn_lGetGlideAspectRatio(stPicture.lWidth, stPicture.lHeight);
    lIndex = fn_lDownloadTexture(0, 0, 0, 0, 0, stPicture.lWidth, stPicture.lHeight, lLod, lLod, lAspect, lFormat, 0, 0,
                                 stPicture.p_vAddress);
  }
  fn_vFreeBitmap(&stPicture);
  return lIndex;
}

int32_t fn_lLoadIntensityPictureTexture(const char *szName) {
  return fn_lDownloadPicture(szName, C_ucBmpIntensity, GR_TEXFMT_INTENSITY_8);
}

int32_t fn_lLoadSkidPictureTexture() {
  return fn_lDownloadPicture("Skid.bmp", C_ucBmpIntensity, GR_TEXFMT_INTENSITY_8);
}

// The caller's array needs room for three indices; an entry is -1 where its picture gave no
// pixels.
void fn_vLoadRearLightPictureTextures(int32_t *a_lTextures) {
  static const char *const s_a_szNames[3] = {"fboum1.bmp", "fboum2.bmp", "fboum3.bmp"};
  for (int i = 0; i < 3; i++) a_lTextures[i] = fn_lDownloadPicture(s_a_szNames[i], C_ucBmp565, GR_TEXFMT_RGB_565);
}

int32_t fn_lLoadTextImageTexture(const char *szName) {
  return fn_lDownloadPicture(szName, C_ucBmpIntensity, GR_TEXFMT_INTENSITY_8);
}
