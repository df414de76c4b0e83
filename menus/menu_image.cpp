// Menu images, bitmap fonts, GDI font files and the cursor animation file.
#include "menus/menu_image.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/error.h"
#include "core/mmg.h"
#include "menus/menu_gdi.h"
#include "menus/menu_module.h"
#include "menus/menu_scramble.h"
#include "platform/plat_path.h"

namespace {

// The three outcomes keep a failed allocation apart from a damaged file: only eImageReadShort
// makes the loaders name the path through Menu_fn_vNoteDamagedFile.
enum eImageRead { eImageReadOk, eImageReadAlloc, eImageReadShort };

// A failure has already raised its warning by the time null is returned, either through
// Menu_fn_bTranslateMemoryError or directly here, so callers only release what they hold and pass
// the failure on.
void *fn_p_vAllocDynamic(size_t ulSize) {
  MEM_fn_vSelectDynamic();
  void *p_v = MEM_fn_p_vAlloc(ulSize);
  // The pointer decides: a warning still pending from elsewhere is no failure of this call.
  if (!p_v && !Menu_fn_bTranslateMemoryError(C_uwMenuEngineErrAlloc)) Menu_fn_vRaiseWarning(C_uwMenuEngineErrAlloc);
  return p_v;
}

// Null is accepted, so cleanup code can pass pixels that were never allocated. The dynamic mode is
// selected again because other code may have changed it since the allocation.
void fn_vFreeDynamic(void *p_v) {
  if (!p_v) return;
  MEM_fn_vSelectDynamic();
  MEM_fn_vFree(p_v);
  Menu_fn_bTranslateMemoryError(C_uwMenuEngineErrFree);
}

// Low byte first, whatever the machine's own order: the bytes 34 12 give 0x1234. On a short read
// *p_uw keeps its old value.
bool fn_bReadU16(FILE *p_xFile, uint16_t *p_uw) {
  uint8_t a_uc[2];
  if (std::fread(a_uc, 1, 2, p_xFile) != 2) return false;
  *p_uw = static_cast<uint16_t>(a_uc[0] | a_uc[1] << 8);
  return true;
}

// Measures by seeking to the end and back, so the caller's read position is unchanged. The -1 for
// an unknown size fails the size tests of both callers.
int64_t fn_llBytesLeft(FILE *p_xFile) {
  const long lHere = std::ftell(p_xFile);
  if (lHere < 0 || std::fseek(p_xFile, 0, SEEK_END) != 0) return -1;
  const long lEnd = std::ftell(p_xFile);
  std::fseek(p_xFile, lHere, SEEK_SET);
  return lEnd < lHere ? -1 : static_cast<int64_t>(lEnd - lHere);
}

// A side outside the limits counts as a damaged (short) file.
eImageRead fn_eReadImage(FILE *p_xFile, stMenuImage *p_stImage) {
  // The record is written only after everything has succeeded, so a failure at any step leaves
  // *p_stImage as it was.
  uint16_t uwWidth, uwHeight, uwKey;
  if (!fn_bReadU16(p_xFile, &uwWidth) || !fn_bReadU16(p_xFile, &uwHeight) || !fn_bReadU16(p_xFile, &uwKey)) {
    Menu_fn_vRaiseWarning(C_uwMenuEngineErrRead);
    return eImageReadShort;
  }
  // Mend: sides outside 1 to 2048, or pixels the file does not hold, are a damaged file.
  const size_t ulCount = static_cast<size_t>(uwWidth) * uwHeight;
  // Tested before allocating, so a damaged header cannot ask for more than 2048 x 2048 x 2 bytes
  // (8 MB) per buffer. A 64 x 32 image needs 4096 bytes to follow; more is accepted, since in a
  // font file other glyphs come after this one.
  if (uwWidth < C_lMenuImageMinSide || uwWidth > C_lMenuImageMaxSide || uwHeight < C_lMenuImageMinSide ||
      uwHeight > C_lMenuImageMaxSide || fn_llBytesLeft(p_xFile) < static_cast<int64_t>(2 * ulCount)) {
    Menu_fn_vRaiseWarning(C_uwMenuEngineErrRead);
    return eImageReadShort;
  }
  uint16_t *p_uwPixels = static_cast<uint16_t *>(fn_p_vAllocDynamic(2 * ulCount));
  if (!p_uwPixels) return eImageReadAlloc;
  // The raw bytes need their own buffer because the rows change order while they are converted.
  uint8_t *p_ucWork = static_cast<uint8_t *>(fn_p_vAllocDynamic(2 * ulCount));
  if (!p_ucWork) {
    fn_vFreeDynamic(p_uwPixels);
    return eImageReadAlloc;
  }
  // The size test does not rule out a read error, so a short read is still handled, and both
  // buffers go back.
  if (std::fread(p_ucWork, 1, 2 * ulCount, p_xFile) != 2 * ulCount) {
    Menu_fn_vRaiseWarning(C_uwMenuEngineErrRead);
    fn_vFreeDynamic(p_ucWork);
    fn_vFreeDynamic(p_uwPixels);
    return eImageReadShort;
  }
  // Converted by the same function as the pixels, so the key can be compared directly with the
  // stored 5-6-5 values.
  const uint16_t uwKey565 = Menu_fn_uw555To565(uwKey);
  uint8_t bTransparent = 0;
  // Rows are stored bottom row first.
  for (size_t r = 0; r < uwHeight; ++r) {
    // With a height of 3, output row 0 comes from file row 2, row 1 from row 1 and row 2 from row
    // 0.
    const uint8_t *p_ucRow = p_ucWork + 2 * (uwHeight - 1 - r) * static_cast<size_t>(uwWidth);
    uint16_t *p_uwOut = p_uwPixels + r * uwWidth;
    for (size_t x = 0; x < uwWidth; ++x) {
      const uint16_t uw = static_cast<uint16_t>(p_ucRow[2 * x] | p_ucRow[2 * x + 1] << 8);
      // Transparency is decided on the raw value, before conversion: only 0 becomes the key
      // colour. A raw 0x8000 also has no colour bits but is not 0, so it is converted to plain
      // black and does not set the flag.
      if (uw == 0) bTransparent = 1;
      p_uwOut[x] = uw == 0 ? uwKey565 : Menu_fn_uw555To565(uw);
    }
  }
  fn_vFreeDynamic(p_ucWork);
  p_stImage->fWidth = static_cast<float>(uwWidth);
  p_stImage->fHeight = static_cast<float>(uwHeight);
  p_stImage->uwColourKey = uwKey565;
  // From here the record owns the pixels. Its old pointer is overwritten, not freed, so pixels it
  // held before must be released by the caller first.
  p_stImage->p_uwPixels = p_uwPixels;
  p_stImage->bHasTransparency = bTransparent;
  return eImageReadOk;
}

// A null path, a folder and a file that will not open all give the same warning and null. The
// caller closes the file it gets.
FILE *fn_p_xOpen(const char *szPath) {
  // A folder is no file: opening one fails as on the original system.
  FILE *p_xFile = szPath && !PLT_fn_bDirectoryExists(szPath) ? PLT_fn_p_xOpenFile(szPath, "rb") : nullptr;
  if (!p_xFile) Menu_fn_vRaiseWarning(C_uwMenuEngineErrOpen);
  return p_xFile;
}

// The image is reached through the glyph, so the glyph itself goes last. This also serves a glyph
// whose image has no pixels yet.
void fn_vFreeGlyph(stMenuGlyph *p_stGlyph) {
  if (!p_stGlyph) return;
  if (stMenuImage *p_stImage = static_cast<stMenuImage *>(p_stGlyph->stSprite.p_vData)) {
    fn_vFreeDynamic(p_stImage->p_uwPixels);
    fn_vFreeDynamic(p_stImage);
  }
  fn_vFreeDynamic(p_stGlyph);
}

// The text of the cursor file, given back on every way out (a fatal error included).
struct stTextBuffer {
  uint8_t *p_uc = nullptr;
  ~stTextBuffer() { fn_vFreeDynamic(p_uc); }
};

} // namespace

uint8_t Menu_fn_bReadImage(FILE *p_xFile, stMenuImage *p_stImage) {
  return fn_eReadImage(p_xFile, p_stImage) == eImageReadOk ? 1 : 0;
}

bool Menu_fn_bLoadImageFile(const char *szPath, stMenuImage *p_stImage) {
  FILE *p_xFile = fn_p_xOpen(szPath);
  if (!p_xFile) return false;
  const eImageRead eRead = fn_eReadImage(p_xFile, p_stImage);
  std::fclose(p_xFile);
  // Reported only after the file is closed, because the fatal error may not return here.
  if (eRead == eImageReadShort) Menu_fn_vNoteDamagedFile(szPath);
  return eRead == eImageReadOk;
}

void Menu_fn_vFreeImagePixels(stMenuImage *p_stImage) {
  if (!p_stImage) return;
  fn_vFreeDynamic(p_stImage->p_uwPixels);
  // Cleared so that a second call finds nothing to free.
  p_stImage->p_uwPixels = nullptr;
}

void Menu_fn_vFreeFontGlyphs(stMenuGlyphFont *p_stFont) {
  if (!p_stFont) return;
  // Taken by reference so the table entry itself is cleared, which makes a repeated call harmless.
  for (stMenuGlyph *&p_stGlyph : p_stFont->a_p_stGlyphs) {
    fn_vFreeGlyph(p_stGlyph);
    p_stGlyph = nullptr;
  }
}

stMenuGlyph *Menu_fn_p_stGetGlyph(const stMenuGlyphFont *p_stFont, uint8_t ucChar) {
  if (!p_stFont || ucChar < C_lMenuFontFirstChar) return nullptr;
  // No upper test is needed: the largest uint8_t, 255, gives index 223, the last of the 224
  // entries. 'A' (65) gives index 33.
  return p_stFont->a_p_stGlyphs[ucChar - C_lMenuFontFirstChar];
}

bool Menu_fn_bLoadBitmapFont(const char *szPath, stMenuGlyphFont *p_stFont) {
  // Cleared before anything can fail, so that fn_bFail meets only null entries and glyphs made by
  // this load. Glyphs the font held before are not freed here.
  for (stMenuGlyph *&p_stGlyph : p_stFont->a_p_stGlyphs) p_stGlyph = nullptr;
  p_stFont->uwAscent = p_stFont->uwDescent = 0;
  FILE *p_xFile = fn_p_xOpen(szPath);
  if (!p_xFile) return false;
  // A font owns its glyphs: a failed load gives back all it made.
  auto fn_bFail = [&](bool bDamaged) -> bool {
    Menu_fn_vFreeFontGlyphs(p_stFont);
    std::fclose(p_xFile);
    if (bDamaged) Menu_fn_vNoteDamagedFile(szPath);
    return false;
  };
  // The entries have no index of their own: each is an offset followed at once by its image, or
  // C_uwMenuNoGlyph alone. One misread length would shift all the entries after it.
  for (int32_t c = 0; c < C_lMenuFontNbGlyphs; ++c) {
    uint16_t uwOffset;
    if (!fn_bReadU16(p_xFile, &uwOffset)) {
      Menu_fn_vRaiseWarning(C_uwMenuEngineErrRead);
      return fn_bFail(true);
    }
    if (uwOffset == C_uwMenuNoGlyph) continue;
    stMenuGlyph *p_stGlyph = static_cast<stMenuGlyph *>(fn_p_vAllocDynamic(sizeof(stMenuGlyph)));
    if (!p_stGlyph) return fn_bFail(false);
    *p_stGlyph = stMenuGlyph{};
    stMenu2DObject &stSprite = p_stGlyph->stSprite;
    stSprite.wLayer = 40;
    stSprite.ucKind = C_ucMenu2DSprite;
    stSprite.lOwnerArea = stSprite.lOwnerObject = -1;
    p_stGlyph->lOffset = uwOffset;
    stMenuImage *p_stImage = static_cast<stMenuImage *>(fn_p_vAllocDynamic(sizeof(stMenuImage)));
    if (!p_stImage) {
      fn_vFreeGlyph(p_stGlyph);
      return fn_bFail(false);
    }
    *p_stImage = stMenuImage{};
    // Attached before the read, so fn_vFreeGlyph releases the image record too if the read fails.
    stSprite.p_vData = p_stImage;
    const eImageRead eRead = fn_eReadImage(p_xFile, p_stImage);
    if (eRead != eImageReadOk) {
      // The glyph is not in the font's table yet, so fn_bFail would not reach it.
      fn_vFreeGlyph(p_stGlyph);
      return fn_bFail(eRead == eImageReadShort);
    }
    p_stFont->a_p_stGlyphs[c] = p_stGlyph;
    // Mend: a glyph whose offset passes its height adds no ascent (no wrapped 16-bit value).
    const int32_t lAbove = static_cast<int32_t>(p_stImage->fHeight) - uwOffset;
    // A glyph 20 high with offset 5 has 15 rows above the base line and 5 below. One 10 high with
    // offset 12 gives -2, which leaves the ascent alone, while its 12 still counts for the
    // descent.
    if (lAbove > p_stFont->uwAscent) p_stFont->uwAscent = static_cast<uint16_t>(lAbove);
    if (uwOffset > p_stFont->uwDescent) p_stFont->uwDescent = uwOffset;
  }
  // The spacings are optional: a file that ends after the glyphs still loads, and each missing
  // value takes the default on its own.
  if (!fn_bReadU16(p_xFile, &p_stFont->uwCharSpacing)) p_stFont->uwCharSpacing = C_uwMenuDefaultSpacing;
  if (!fn_bReadU16(p_xFile, &p_stFont->uwLineSpacing)) p_stFont->uwLineSpacing = C_uwMenuDefaultSpacing;
  std::fclose(p_xFile);
  return true;
}

bool Menu_fn_bLoadGdiFont(const char *szPath, stMenuGdiFont *p_stFont) {
  FILE *p_xFile = fn_p_xOpen(szPath);
  if (!p_xFile) return false;
  uint8_t a_uc[C_ulGdiFontFileSize];
  const size_t ulRead = std::fread(a_uc, 1, sizeof a_uc, p_xFile);
  std::fclose(p_xFile);
  if (ulRead != sizeof a_uc) {
    Menu_fn_vRaiseWarning(C_uwMenuEngineErrRead);
    Menu_fn_vNoteDamagedFile(szPath);
    return false;
  }
  // Reads 32 bits, low byte first. Each byte is widened to unsigned before the shift, as a top
  // byte of 128 or more would reach the sign bit of an int. F0 FF FF FF gives -16.
  auto fn_lAt = [&](size_t ul) {
    return static_cast<int32_t>(static_cast<uint32_t>(a_uc[ul]) | static_cast<uint32_t>(a_uc[ul + 1]) << 8 |
                                static_cast<uint32_t>(a_uc[ul + 2]) << 16 | static_cast<uint32_t>(a_uc[ul + 3]) << 24);
  };
  stMenuGdiFontDesc stDesc{};
  stDesc.lHeight = fn_lAt(0);
  stDesc.lWidth = fn_lAt(4);
  stDesc.lEscapement = fn_lAt(8);
  stDesc.lOrientation = fn_lAt(12);
  stDesc.lWeight = fn_lAt(16);
  stDesc.ucItalic = a_uc[20];
  stDesc.ucUnderline = a_uc[21];
  stDesc.ucStrikeOut = a_uc[22];
  stDesc.ucCharSet = a_uc[23];
  stDesc.ucOutPrecision = a_uc[24];
  stDesc.ucClipPrecision = a_uc[25];
  stDesc.ucQuality = a_uc[26];
  stDesc.ucPitchAndFamily = a_uc[27];
  // The face name is copied bounded and always ends.
  std::memcpy(stDesc.szFace, a_uc + 28, C_ulGdiFaceSize - 1);
  stDesc.szFace[C_ulGdiFaceSize - 1] = 0;
  const int32_t hFont = Menu_fn_hCreateFont(&stDesc);
  // *p_stFont is written only once the font exists, so a failure leaves it unchanged.
  if (hFont == 0) return false;
  p_stFont->hFont = hFont;
  p_stFont->ulColour = static_cast<uint32_t>(fn_lAt(C_ulGdiFontRecordSize));
  return true;
}

bool Menu_fn_bLoadAnimationFile(const char *szFolder, const char *szName, stMenuCursorFrame *p_stFirst) {
  const std::string szFolderText = szFolder ? szFolder : "";
  const std::string szPath = szFolderText + (szName ? szName : "");
  FILE *p_xFile = fn_p_xOpen(szPath.c_str());
  if (!p_xFile) return false;
  const int64_t llSize = fn_llBytesLeft(p_xFile);
  if (llSize <= 0) {
    std::fclose(p_xFile);
    return false;
  }
  stTextBuffer stText;
  // One byte more than the file, for the closing zero.
  stText.p_uc = static_cast<uint8_t *>(fn_p_vAllocDynamic(static_cast<size_t>(llSize) + 1));
  if (!stText.p_uc) {
    std::fclose(p_xFile);
    return false;
  }
  const size_t ulRead = std::fread(stText.p_uc, 1, static_cast<size_t>(llSize), p_xFile);
  std::fclose(p_xFile);
  // Text mode: a raw carriage return and line feed read as the line feed alone.
  size_t ulLength = 0;
  for (size_t i = 0; i < ulRead; ++i) {
    // Works on the raw bytes, before the key is applied, and in place: the write index never
    // passes the read index. 61 0D 0A 62 becomes 61 0A 62, and a carriage return without a line
    // feed after it is kept.
    if (stText.p_uc[i] == '\r' && i + 1 < ulRead && stText.p_uc[i + 1] == '\n') continue;
    stText.p_uc[ulLength++] = stText.p_uc[i];
  }
  stText.p_uc[ulLength] = 0;
  // The text ends at the first raw zero byte, even when the file goes on after it.
  ulLength = std::strlen(reinterpret_cast<const char *>(stText.p_uc));

  stMenuCursorFrame *p_stLast = p_stFirst;
  std::string szLine;
  int32_t lLine = 0;
  for (size_t i = 0; i < ulLength; ++i) {
    // Line ends are looked for in the decoded character, not in the raw byte.
    const char c = static_cast<char>(stText.p_uc[i] ^ C_ucMenuTextKey);
    if (c != '\n') {
      szLine += c;
      continue;
    }
    // Reached only at a line feed, so characters after the last one have no effect.
    ++lLine;
    if (lLine == 1) {
      (void)std::strtol(szLine.c_str(), nullptr, 10);
    } else if (lLine == 2) {
      p_stFirst->fHotSpotX = static_cast<float>(std::strtod(szLine.c_str(), nullptr));
    } else if (lLine == 3) {
      p_stFirst->fHotSpotY = static_cast<float>(std::strtod(szLine.c_str(), nullptr));
      p_stFirst->stImage.p_uwPixels = nullptr;
    } else if (lLine == 4) {
      if (!Menu_fn_bLoadImageFile((szFolderText + szLine).c_str(), &p_stFirst->stImage)) return false;
    } else {
      stMenuCursorFrame *p_stFrame = static_cast<stMenuCursorFrame *>(fn_p_vAllocDynamic(sizeof(stMenuCursorFrame)));
      if (!p_stFrame) return false;
      *p_stFrame = stMenuCursorFrame{};
      // Linked before its image is loaded, so that Menu_fn_vFreeAnimation also finds this frame,
      // with null pixels, if the load fails.
      p_stLast->p_stNext = p_stFrame;
      p_stLast = p_stFrame;
      if (!Menu_fn_bLoadImageFile((szFolderText + szLine).c_str(), &p_stFrame->stImage)) return false;
    }
    szLine.clear();
  }
  return true;
}

void Menu_fn_vFreeAnimation(stMenuCursorFrame *p_stFirst) {
  if (!p_stFirst) return;
  // From the last frame back to the second, then the first frame's pixels.
  while (p_stFirst->p_stNext) {
    // Finds the frame before the last. With frames A, B and C the first pass stops at B and frees
    // C, the second stops at A and frees B, and then only A is left.
    stMenuCursorFrame *p_stBefore = p_stFirst;
    while (p_stBefore->p_stNext->p_stNext) p_stBefore = p_stBefore->p_stNext;
    stMenuCursorFrame *p_stFrame = p_stBefore->p_stNext;
    fn_vFreeDynamic(p_stFrame->stImage.p_uwPixels);
    fn_vFreeDynamic(p_stFrame);
    p_stBefore->p_stNext = nullptr;
  }
  // The first frame's record belongs to the caller, so only its pixels are freed.
  Menu_fn_vFreeImagePixels(&p_stFirst->stImage);
}
