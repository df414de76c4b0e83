// Picture banks, overlay banks and single pictures of the videos; their drawing.
#include "overlay/picture_bank.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/error.h"
#include "core/ksbf.h"
#include "core/mmg.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "overlay/video.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "platform/plat_thread.h"

// Loads the pictures that go with videos from bank files and draws them over video frames, or
// alone on the screen. The readers fill two global tables with picture blobs, each kept with its
// size, after freeing what the tables held before. Drawing first turns a blob into a checked view
// with fn_bDibView, then samples it pixel by pixel with a raster operation. Each overlay carries
// its own wipe state from frame to frame, so VID_fn_vDrawVideoOverlays must run once per frame for
// the wipes to advance. Single pictures are read, shown and freed within one call.
stPictureBankEntry g_a_stPictureBank[NB_MAX_PICTURE_BANK];
int32_t g_lPictureBankCount;
stVideoOverlay g_a_stVideoOverlays[NB_MAX_VIDEO_OVERLAYS];
int32_t g_lVideoOverlayCount;

namespace {

// An entry with this name, in any letter case, has no picture data behind it in the file, so the
// reader must not try to read a blob.
constexpr const char *C_szNoPicture = "NEANT";
// The limit on both sides keeps the stride and row arithmetic in fn_bDibView well inside 32 bits.
constexpr int32_t C_lMaxDibSide = 4096;

// Bytes are put together one by one, so the pointer needs no alignment and the result does not
// depend on the host's byte order.
uint32_t fn_ulLe32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A blob kept with its size: the drawing checks every DIB against it.
uint8_t *fn_p_ucReadDib(stKSBFFile *p_stFile, uint32_t *p_ulSize) {
  *p_ulSize = 0;
  const uint32_t ulCount = KSBF_fn_ulReadU32(p_stFile);
  if (ulCount == 0) return nullptr;
  // The length is checked against the rest of the file before it is used as an allocation size.
  if (ulCount > KSBF_fn_ullBytesRemaining(p_stFile)) fn_vFatalError("BINARY", "BLOBSIZE", p_stFile->szName);
  MEM_fn_vSelectDynamic();
  auto *p_uc = static_cast<uint8_t *>(MEM_fn_p_vAlloc(ulCount));
  if (!p_uc) {
    // Without memory the blob is still stepped over, so the next field is read from the right
    // place. The size stays 0 and the entry simply has no picture.
    KSBF_fn_vSkip(ulCount, p_stFile);
    return nullptr;
  }
  KSBF_fn_vRead(p_uc, ulCount, p_stFile);
  *p_ulSize = ulCount;
  return p_uc;
}

// Selects the same dynamic memory that fn_p_ucReadDib allocated from. The pointer is cleared
// through the reference, so freeing twice does nothing the second time.
void fn_vFreeDib(uint8_t *&p_uc) {
  if (p_uc) {
    MEM_fn_vSelectDynamic();
    MEM_fn_vFree(p_uc);
  }
  p_uc = nullptr;
}

bool fn_bIsNoPicture(const char *szName) { return !strcasecmp(szName, C_szNoPicture); }

uint32_t fn_ulApplyRop(uint32_t ulSrc, uint32_t ulDst, uint32_t ulRop) {
  switch (ulRop) {
  case C_ulRopSrcAnd: return ulSrc & ulDst;
  case C_ulRopSrcPaint: return ulSrc | ulDst;
  // The inversion also sets the top byte, which the mask removes to keep the result a plain
  // 0xRRGGBB value.
  case C_ulRopMergePaint: return (~ulSrc | ulDst) & 0xFFFFFF;
  default: return ulSrc;
  }
}

// The raster operation of a pass: a mask pass (letter "M") uses the mask's, a picture pass
// the picture's; "W" as the next letter means white-keyed.
uint32_t fn_ulPassRop(bool bMask, bool bWhite) {
  // A mask and picture pair works in two passes. Normally a black mask pixel clears the target
  // with AND and the picture is then ORed in; black picture pixels leave the target alone. When
  // white-keyed, a black mask pixel turns the target white through the inverted OR, and the
  // picture is then ANDed in, so white picture pixels leave the target alone.
  if (bMask) return bWhite ? C_ulRopMergePaint : C_ulRopSrcAnd;
  return bWhite ? C_ulRopSrcAnd : C_ulRopSrcPaint;
}

} // namespace

// Fills the view only if header, colour table and all rows fit in ulSize, which lets the pixel
// reader work without testing the blob again. The view points into the blob and owns nothing, so
// it must not outlive it.
bool fn_bDibView(const uint8_t *p_ucDib, size_t ulSize, stDibView *p_stView) {
  if (!p_ucDib || !p_stView || ulSize < 40) return false;
  const uint32_t ulHeader = fn_ulLe32(p_ucDib);
  const int32_t lWidth = int32_t(fn_ulLe32(p_ucDib + 4));
  const int32_t lHeight = int32_t(fn_ulLe32(p_ucDib + 8));
  const uint16_t uwBits = uint16_t(p_ucDib[14] | p_ucDib[15] << 8);
  const uint32_t ulCompression = fn_ulLe32(p_ucDib + 16);
  const uint32_t ulUsed = fn_ulLe32(p_ucDib + 32);
  // A longer header than 40 bytes is accepted, since the colour table is looked for after ulHeader
  // bytes. Only uncompressed pictures pass.
  if (ulHeader < 40 || ulHeader > ulSize || ulCompression != 0) return false;
  // A negative height means rows stored from the top down. The range test must come before the
  // sign is turned below, as the lowest int32_t has no positive counterpart.
  if (lWidth <= 0 || lWidth > C_lMaxDibSide || lHeight == 0 || lHeight < -C_lMaxDibSide || lHeight > C_lMaxDibSide)
    return false;
  if (uwBits != 8 && uwBits != 24) return false;
  // Mend: a colour table holds at most 256 entries, and a 24-bit picture has none.
  const uint32_t ulColours = uwBits == 8 ? (ulUsed == 0 || ulUsed > 256 ? 256 : ulUsed) : 0;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and a stride of
  // 16.
  const int32_t lStride = ((lWidth * uwBits / 8) + 3) & ~3;
  const int32_t lRows = lHeight < 0 ? -lHeight : lHeight;
  // The sum is made in 64 bits so that a huge header size cannot wrap it below ulSize.
  const uint64_t ullNeed = uint64_t(ulHeader) + uint64_t(ulColours) * 4 + uint64_t(lStride) * uint64_t(lRows);
  if (ullNeed > ulSize) return false;
  p_stView->lWidth = lWidth;
  p_stView->lHeight = lRows;
  p_stView->bBottomUp = lHeight > 0;
  p_stView->uwBits = uwBits;
  p_stView->p_ucPalette = p_ucDib + ulHeader;
  p_stView->ulColours = ulColours;
  p_stView->p_ucBits = p_ucDib + ulHeader + ulColours * 4;
  p_stView->lStride = lStride;
  return true;
}

// lX and lY count from the top left and must lie inside the picture; they are not checked here.
// The result is 0xRRGGBB for both depths.
uint32_t fn_ulDibPixel(const stDibView &stView, int32_t lX, int32_t lY) {
  const int32_t lRow = stView.bBottomUp ? stView.lHeight - 1 - lY : lY;
  const uint8_t *p_ucRow = stView.p_ucBits + size_t(lRow) * size_t(stView.lStride);
  if (stView.uwBits == 24) {
    const uint8_t *p = p_ucRow + size_t(lX) * 3;
    // Pixels and colour table entries are stored blue first, so the bytes are swapped into place.
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  const uint8_t ucIndex = p_ucRow[lX];
  // An index beyond a short colour table gives black instead of reading pixel data as a colour.
  if (ucIndex >= stView.ulColours) return 0;
  const uint8_t *p = stView.p_ucPalette + size_t(ucIndex) * 4;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

void fn_vStretchDib(const stVideoDc &stDc, int32_t lDx, int32_t lDy, int32_t lDw, int32_t lDh, const stDibView &stDib,
                    int32_t lSx, int32_t lSy, int32_t lSw, int32_t lSh, uint32_t ulRop) {
  if (!stDc.p_ulPixels || lDw <= 0 || lDh <= 0 || lSw <= 0 || lSh <= 0) return;
  // The source rectangle stays inside the picture.
  lSx = std::clamp(lSx, 0, stDib.lWidth);
  lSy = std::clamp(lSy, 0, stDib.lHeight);
  // Only the source shrinks here. The target keeps its size, so what is left of the source is
  // stretched over the whole target rectangle.
  lSw = std::min(lSw, stDib.lWidth - lSx);
  lSh = std::min(lSh, stDib.lHeight - lSy);
  if (lSw <= 0 || lSh <= 0) return;
  // The target is clipped to the surface in 64 bits, as position plus size could overflow.
  const int32_t lY0 = std::max(lDy, 0), lY1 = std::min<int64_t>(int64_t(lDy) + lDh, stDc.lHeight);
  const int32_t lX0 = std::max(lDx, 0), lX1 = std::min<int64_t>(int64_t(lDx) + lDw, stDc.lWidth);
  for (int32_t y = lY0; y < lY1; ++y) {
    const int32_t lSrcY = lSy + int32_t(int64_t(y - lDy) * lSh / lDh);
    uint32_t *p_ulRow = stDc.p_ulPixels + size_t(y) * size_t(stDc.lWidth);
    for (int32_t x = lX0; x < lX1; ++x) {
      // The offset is taken from the unclipped edge, so a picture partly off the surface keeps its
      // scale. With lDx -10, lDw 20 and lSw 40, the first visible column 0 shows source column 20.
      const int32_t lSrcX = lSx + int32_t(int64_t(x - lDx) * lSw / lDw);
      p_ulRow[x] = fn_ulApplyRop(fn_ulDibPixel(stDib, lSrcX, lSrcY), p_ulRow[x], ulRop);
    }
  }
}

// The right and bottom edges are exclusive, and an empty or reversed rectangle paints nothing.
void fn_vFillVideoRect(const stVideoDc &stDc, const stVideoRect &stRect, uint32_t ulColour) {
  if (!stDc.p_ulPixels) return;
  const int32_t lX0 = std::max(stRect.lLeft, 0), lX1 = std::min(stRect.lRight, stDc.lWidth);
  const int32_t lY0 = std::max(stRect.lTop, 0), lY1 = std::min(stRect.lBottom, stDc.lHeight);
  for (int32_t y = lY0; y < lY1; ++y)
    for (int32_t x = lX0; x < lX1; ++x) stDc.p_ulPixels[size_t(y) * size_t(stDc.lWidth) + size_t(x)] = ulColour;
}

// ---- Readers ----

namespace {
// Opens the bank of the video's name with the extension szExtension and reads its entry
// count; false when there is no such bank.
bool fn_bOpenBank(const char *szName, const char *szExtension, uint32_t ulMax, const char *szCountError,
                  stKSBFFile *p_stFile, uint32_t *p_ulCount) {
  char szFile[C_ulKsbfNameSize];
  fn_vSetFileExtension(szFile, szName ? szName : "", szExtension);
  // The file is open only when this function returns true, so callers close it only then.
  if (KSBF_fn_lOpenFormat(szFile, KSBF_eFormatPictureBank, p_stFile) != 0) return false;
  *p_ulCount = KSBF_fn_ulReadU32(p_stFile);
  // Mend: the table holds ten entries; a longer bank is a damaged file.
  if (*p_ulCount > ulMax) fn_vFatalError("BINARY", szCountError, p_stFile->szName);
  return true;
}
} // namespace

// The result is 1 even when there is no such bank; the table is then left empty with a count of 0.
int32_t VID_fn_bReadPictureBank(const char *szName) {
  VID_fn_vFreePictureBank();
  stKSBFFile stFile;
  uint32_t ulCount = 0;
  if (!fn_bOpenBank(szName, "BVB", uint32_t(NB_MAX_PICTURE_BANK), "PICTURECOUNT", &stFile, &ulCount)) return 1;
  char szEntry[C_ulKsbfStringSize];
  for (uint32_t i = 0; i < ulCount; ++i) {
    stPictureBankEntry &stE = g_a_stPictureBank[i];
    KSBF_fn_vReadString(szEntry, &stFile);
    // For an entry without a picture the size is still 0 from the free above.
    stE.p_ucDib = fn_bIsNoPicture(szEntry) ? nullptr : fn_p_ucReadDib(&stFile, &stE.ulDibSize);
    stE.ulLastFrame = KSBF_fn_ulReadU32(&stFile);
    g_lPictureBankCount = int32_t(i + 1);
  }
  KSBF_fn_vClose(&stFile);
  return 1;
}

int32_t VID_fn_bReadVideoOverlays(const char *szName) {
  VID_fn_vFreeVideoOverlays();
  stKSBFFile stFile;
  uint32_t ulCount = 0;
  if (!fn_bOpenBank(szName, "BVF", uint32_t(NB_MAX_VIDEO_OVERLAYS), "OVERLAYCOUNT", &stFile, &ulCount)) return 1;
  char szText[C_ulKsbfStringSize];
  for (uint32_t i = 0; i < ulCount; ++i) {
    stVideoOverlay &stO = g_a_stVideoOverlays[i];
    // Clearing the entry loses no memory, because both blobs were freed before the bank was
    // opened.
    std::memset(&stO, 0, sizeof stO);
    g_lVideoOverlayCount = int32_t(i + 1);
    KSBF_fn_vReadString(szText, &stFile); // the picture's name is not kept
    // The picture blob is read whatever its name says; only the mask can be left out by name.
    stO.p_ucPicture = fn_p_ucReadDib(&stFile, &stO.ulPictureSize);
    KSBF_fn_vReadString(szText, &stFile);
    if (!fn_bIsNoPicture(szText)) stO.p_ucMask = fn_p_ucReadDib(&stFile, &stO.ulMaskSize);
    // The file holds left, right, top, bottom, which differs from the left, top, right, bottom
    // order used to fill a stVideoRect.
    stO.lLeft = int32_t(KSBF_fn_ulReadU32(&stFile));
    stO.lRight = int32_t(KSBF_fn_ulReadU32(&stFile));
    stO.lTop = int32_t(KSBF_fn_ulReadU32(&stFile));
    stO.lBottom = int32_t(KSBF_fn_ulReadU32(&stFile));
    KSBF_fn_vReadString(szText, &stFile);
    // Mend: the mode field holds 7 letters; a longer text is cut.
    const size_t ulMode = std::min(std::strlen(szText), sizeof stO.szMode - 1);
    std::memcpy(stO.szMode, szText, ulMode);
    stO.szMode[ulMode] = '\0';
    stO.lFirstFrame = int32_t(KSBF_fn_ulReadU32(&stFile));
    stO.lLastFrame = int32_t(KSBF_fn_ulReadU32(&stFile));
    stO.lBandCount = int32_t(KSBF_fn_ulReadU32(&stFile));
    stO.lStep = int32_t(KSBF_fn_ulReadU32(&stFile));
    stO.bShown = 0;
    stO.lWipeProgress = 0;
  }
  KSBF_fn_vClose(&stFile);
  return 1;
}

void VID_fn_vFreePictureBank() {
  // The whole table is walked, not just the counted entries, so no slot keeps an old blob.
  for (stPictureBankEntry &stE : g_a_stPictureBank) {
    fn_vFreeDib(stE.p_ucDib);
    stE.ulDibSize = 0;
    stE.ulLastFrame = 0;
  }
  g_lPictureBankCount = 0;
}

void VID_fn_vFreeVideoOverlays() {
  for (stVideoOverlay &stO : g_a_stVideoOverlays) {
    fn_vFreeDib(stO.p_ucPicture);
    fn_vFreeDib(stO.p_ucMask);
    stO.ulPictureSize = stO.ulMaskSize = 0;
  }
  g_lVideoOverlayCount = 0;
}

// ---- Overlays ----

void VID_fn_vScaleRect320x240(const stVideoRect &stSource, stVideoRect *p_stOut, int32_t lWidth, int32_t lHeight) {
  // Overlay positions are given for a 320 by 240 picture: a left edge of 80 becomes 160 on a frame
  // 640 wide. The product is made in 64 bits because the values come from the file.
  p_stOut->lLeft = int32_t(int64_t(stSource.lLeft) * lWidth / 320);
  p_stOut->lRight = int32_t(int64_t(stSource.lRight) * lWidth / 320);
  p_stOut->lTop = int32_t(int64_t(stSource.lTop) * lHeight / 240);
  p_stOut->lBottom = int32_t(int64_t(stSource.lBottom) * lHeight / 240);
}

void VID_fn_vStretchPicture(const stVideoDc &stDc, const stVideoRect &stRect, const stVideoOverlay &stOverlay,
                            const char *szMode) {
  // The first letter is tested so that an empty mode is not read past its terminator.
  const bool bWhite = szMode[0] && szMode[1] == 'W';
  const int32_t lW = stRect.lRight - stRect.lLeft, lH = stRect.lBottom - stRect.lTop;
  stDibView stView;
  // The mask has to go down before the picture, which is combined with what the mask left. If
  // there is no usable mask, the picture pass runs alone.
  if (szMode[0] == 'N' && fn_bDibView(stOverlay.p_ucMask, stOverlay.ulMaskSize, &stView))
    fn_vStretchDib(stDc, stRect.lLeft, stRect.lTop, lW, lH, stView, 0, 0, stView.lWidth, stView.lHeight,
                   fn_ulPassRop(true, bWhite));
  if (fn_bDibView(stOverlay.p_ucPicture, stOverlay.ulPictureSize, &stView))
    fn_vStretchDib(stDc, stRect.lLeft, stRect.lTop, lW, lH, stView, 0, 0, stView.lWidth, stView.lHeight,
                   fn_ulPassRop(false, bWhite));
}

// Draws one pass of a wipe in which neighbouring bands open or close from opposite sides.
// lProgress is in target pixels, from 0 to the width of stRect.
void VID_fn_vDrawWipeBands(const stVideoDc &stDc, const stVideoRect &stRect, int32_t lProgress, const char *szDirMode,
                           int32_t lBandCount, const uint8_t *p_ucDib, size_t ulDibSize) {
  stDibView stView;
  if (!fn_bDibView(p_ucDib, ulDibSize, &stView)) return;
  const int32_t lRectW = stRect.lRight - stRect.lLeft, lRectH = stRect.lBottom - stRect.lTop;
  if (lRectW <= 0 || lRectH <= 0) return;
  // Mend: a band count of 0 (or more bands than rows) would divide by zero.
  const int32_t lRowsPerBand = std::max(1, stView.lHeight / std::max(1, lBandCount));
  // The number of bands follows from the whole rows per band and can exceed lBandCount: 100 rows
  // in 30 bands give 3 rows each and 33 bands.
  const int32_t lBands = stView.lHeight / lRowsPerBand;
  const int32_t lBandH = lRectH / lBands;
  const int32_t lShown = std::clamp(lProgress, 0, lRectW);
  // The shown width is carried over to source columns: 160 of 640 target pixels show 80 columns of
  // a picture 320 wide.
  const int32_t lSrcShown = int32_t(int64_t(stView.lWidth) * lShown / lRectW);
  const bool bIn = szDirMode[0] == 'I';
  const bool bMask = szDirMode[0] && szDirMode[1] == 'M';
  // The letters are direction, mask or picture, then key colour. Each test stops at the terminator
  // of a shorter text.
  const bool bWhite = szDirMode[0] && szDirMode[1] && szDirMode[2] == 'W';
  const uint32_t ulRop = fn_ulPassRop(bMask, bWhite);
  // Bands from the bottom up; a last partial band takes the rows left at the top.
  const int32_t lLeftRows = stView.lHeight - lBands * lRowsPerBand;
  // For 240 rows in 7 bands on a target 480 high, the bands take 34 rows and 68 lines each,
  // leaving 2 rows for the last 4 lines.
  const int32_t lLeftH = lRectH - lBands * lBandH;
  // The extra turn with b equal to lBands handles the leftover rows, and is skipped when either
  // side has none.
  for (int32_t b = 0; b <= lBands; ++b) {
    const bool bPartial = b == lBands;
    const int32_t lRows = bPartial ? lLeftRows : lRowsPerBand;
    const int32_t lH = bPartial ? lLeftH : lBandH;
    if (lRows <= 0 || lH <= 0) continue;
    const int32_t lSrcY = bPartial ? 0 : stView.lHeight - (b + 1) * lRowsPerBand;
    const int32_t lDstY = bPartial ? stRect.lTop : stRect.lBottom - (b + 1) * lBandH;
    const bool bFromLeft = (b & 1) == 0;
    int32_t lDx, lDw, lSx, lSw;
    if (bIn) { // the revealed part
      // Source and target start at matching columns, so the picture stands still while its edge
      // moves.
      lDw = lShown;
      lSw = lSrcShown;
      lDx = bFromLeft ? stRect.lLeft : stRect.lRight - lShown;
      lSx = bFromLeft ? 0 : stView.lWidth - lSrcShown;
    } else { // the part still to hide
      // An even band loses its left part first and an odd band its right part. At full progress
      // the width is 0 and nothing is drawn.
      lDw = lRectW - lShown;
      lSw = stView.lWidth - lSrcShown;
      lDx = bFromLeft ? stRect.lLeft + lShown : stRect.lLeft;
      lSx = bFromLeft ? lSrcShown : 0;
    }
    fn_vStretchDib(stDc, lDx, lDstY, lDw, lH, stView, lSx, lSrcY, lSw, lRows, ulRop);
  }
}

int32_t VID_fn_lDrawOverlayWipe(const stVideoDc &stDc, const stVideoRect &stRect, int32_t lProgress,
                                const char *szDirMode, int32_t lBandCount, const stVideoOverlay &stOverlay) {
  char szPass[10];
  std::snprintf(szPass, sizeof szPass, "%s", szDirMode);
  // In this text the mode starts at the second letter, behind the direction. An N there asks for a
  // mask pass first, made by swapping in M on the copy and putting the old letter back for the
  // picture pass.
  if (szPass[0] && szPass[1] == 'N' && stOverlay.p_ucMask) {
    szPass[1] = 'M';
    VID_fn_vDrawWipeBands(stDc, stRect, lProgress, szPass, lBandCount, stOverlay.p_ucMask, stOverlay.ulMaskSize);
    szPass[1] = szDirMode[1];
  }
  VID_fn_vDrawWipeBands(stDc, stRect, lProgress, szPass, lBandCount, stOverlay.p_ucPicture, stOverlay.ulPictureSize);
  // The end is reported only once the progress is past the width, so a step that lands exactly on
  // the width is drawn but needs one more call.
  return lProgress > stRect.lRight - stRect.lLeft ? 1 : 0;
}

namespace {
// One step of an overlay's wipe in (shown at its end) or out (hidden at its end).
void fn_vStepOverlayWipe(const stVideoDc &stDc, const stVideoRect &stRect, stVideoOverlay &stO, bool bIn) {
  char szDirMode[10];
  std::snprintf(szDirMode, sizeof szDirMode, "%c%s", bIn ? 'I' : 'O', stO.szMode);
  // Draws at the current progress and advances afterwards. With a width of 640 and a step of 160,
  // the calls draw at 0, 160, 320, 480, 640 and 800, and the sixth ends the wipe.
  if (VID_fn_lDrawOverlayWipe(stDc, stRect, stO.lWipeProgress, szDirMode, stO.lBandCount, stO)) {
    stO.bShown = bIn ? 1 : 0;
    // Back to zero so that the opposite wipe starts from its beginning.
    stO.lWipeProgress = 0;
    return;
  }
  // Mend: the step comes from the file; the progress stops at the ends of its range.
  stO.lWipeProgress = int32_t(std::clamp<int64_t>(int64_t(stO.lWipeProgress) + stO.lStep, INT32_MIN, INT32_MAX));
}
} // namespace

void VID_fn_vDrawVideoOverlays(const stVideoDc &stDc, const uint8_t *p_ucFrame, size_t ulFrameSize, int32_t lFrame) {
  stDibView stFrame;
  if (!fn_bDibView(p_ucFrame, ulFrameSize, &stFrame)) return;
  for (int32_t i = 0; i < g_lVideoOverlayCount; ++i) {
    stVideoOverlay &stO = g_a_stVideoOverlays[i];
    stVideoRect stRect;
    // Positions are scaled to the size of the frame, not of the drawing surface.
    VID_fn_vScaleRect320x240({stO.lLeft, stO.lTop, stO.lRight, stO.lBottom}, &stRect, stFrame.lWidth, stFrame.lHeight);
    // Both ends are exclusive. With first frame 10 and last frame 50, the wipe in can start at
    // frame 11, and from frame 50 on an overlay that was fully shown wipes out. One whose wipe in
    // had not ended by then is no longer drawn.
    if (stO.lFirstFrame < lFrame && lFrame < stO.lLastFrame) {
      if (stO.bShown) VID_fn_vStretchPicture(stDc, stRect, stO, stO.szMode);
      else fn_vStepOverlayWipe(stDc, stRect, stO, true);
    } else if (lFrame >= stO.lLastFrame && stO.bShown) {
      fn_vStepOverlayWipe(stDc, stRect, stO, false);
    }
  }
}

// ---- Single pictures ----

namespace {

// Whoever reads a single picture owns p_ucDib and has to release it with fn_vFreeDib. The duration
// is in milliseconds, and a nonzero background byte means white.
struct stSinglePicture {
  uint32_t ulDuration;
  uint8_t ucBackground;
  uint8_t *p_ucDib;
  uint32_t ulDibSize;
};

// True means only that the file was opened. The picture can still be absent, in which case the
// callers show the background alone.
bool fn_bReadSinglePicture(const char *szName, stSinglePicture *p_st) {
  *p_st = {};
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat(szName, KSBF_eFormatPictureBank, &stFile) != 0) return false;
  p_st->ulDuration = KSBF_fn_ulReadU32(&stFile);
  p_st->ucBackground = KSBF_fn_ucReadU8(&stFile);
  p_st->p_ucDib = fn_p_ucReadDib(&stFile, &p_st->ulDibSize);
  KSBF_fn_vClose(&stFile);
  return true;
}

// The unsigned difference stays right when the clock wraps: from 4294967290 to 10 is 16
// milliseconds.
void fn_vWaitSince(uint32_t ulStart, uint32_t ulDuration) {
  while (PLT_fn_ulGetMilliseconds() - ulStart < ulDuration) PLT_fn_vSleep(1);
}

} // namespace

void VID_fn_vShowPictureGlide(const char *szName, int32_t, int32_t lPasses) {
  stSinglePicture stPic;
  if (!fn_bReadSinglePicture(szName, &stPic)) return;
  // The display is held from here until after the wait, so the early return above must stay ahead
  // of it.
  if (g_hDisplaySemaphore) PLT_fn_ulWaitSemaphore(g_hDisplaySemaphore, PLT_C_ulInfinite);
  stDibView stView;
  const bool bView = fn_bDibView(stPic.p_ucDib, stPic.ulDibSize, &stView);
  // Each pass clears, draws and swaps once, so several passes put the picture into successive back
  // buffers.
  for (int32_t p = 0; p < lPasses; ++p) {
    grBufferClear(stPic.ucBackground ? 0xFFFFFF : 0x000000, 0, 0xFFFF);
    grDepthBufferFunction(GR_CMP_ALWAYS);
    GrLfbInfo_t stInfo{};
    stInfo.size = sizeof stInfo;
    // A 24-bit picture is written as 32-bit pixels, while an 8-bit one is reduced to 16 bits.
    const GrLfbWriteMode_t eMode = bView && stView.uwBits == 24 ? GR_LFBWRITEMODE_888 : GR_LFBWRITEMODE_565;
    if (bView && grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, eMode, GR_ORIGIN_UPPER_LEFT, FXFALSE, &stInfo)) {
      // Mend: the picture is cut to the screen.
      const int32_t lW = std::min(stView.lWidth, g_lScreenWidth), lH = std::min(stView.lHeight, g_lScreenHeight);
      auto *p_ucBase = static_cast<uint8_t *>(stInfo.lfbPtr);
      for (int32_t y = 0; y < lH; ++y)
        for (int32_t x = 0; x < lW; ++x) {
          const uint32_t ulRgb = fn_ulDibPixel(stView, x, y);
          // The stride is in bytes and may exceed the visible width, so the row is found on a byte
          // pointer before the cast to pixels.
          uint8_t *p_ucPixel = p_ucBase + size_t(y) * stInfo.strideInBytes;
          if (eMode == GR_LFBWRITEMODE_888) {
            reinterpret_cast<uint32_t *>(p_ucPixel)[x] = ulRgb;
          } else {
            // Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF8000 becomes 0xFC00.
            reinterpret_cast<uint16_t *>(p_ucPixel)[x] =
                uint16_t(((ulRgb >> 16) & 0xF8) << 8 | ((ulRgb >> 8) & 0xFC) << 3 | (ulRgb & 0xFF) >> 3);
          }
        }
      grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    }
    grBufferSwap(0);
  }
  // The time counts from the last swap, so loading and drawing do not shorten it.
  if (stPic.ulDuration > 0) fn_vWaitSince(PLT_fn_ulGetMilliseconds(), stPic.ulDuration);
  if (g_hDisplaySemaphore) PLT_fn_bReleaseSemaphore(g_hDisplaySemaphore, 1);
  fn_vFreeDib(stPic.p_ucDib);
}

void VID_fn_vShowPictureGdi(const char *szName, int32_t bWholeWindow) {
  stSinglePicture stPic;
  if (!fn_bReadSinglePicture(szName, &stPic)) return;
  if (g_hDisplaySemaphore) PLT_fn_ulWaitSemaphore(g_hDisplaySemaphore, PLT_C_ulInfinite);
  // The window and its client area are the same surface here.
  (void)bWholeWindow;
  const stVideoDc stDc = VID_fn_stWindowDc();
  fn_vFillVideoRect(stDc, {0, 0, stDc.lWidth, stDc.lHeight}, stPic.ucBackground ? 0xFFFFFF : 0x000000);
  stDibView stView;
  // With a duration of 0 or an unusable picture, only the background fill above is done.
  if (stPic.ulDuration > 0 && fn_bDibView(stPic.p_ucDib, stPic.ulDibSize, &stView)) {
    // The same size serves as source and target below, so the picture is cut to the window but not
    // scaled.
    const int32_t lW = std::min(stView.lWidth, stDc.lWidth), lH = std::min(stView.lHeight, stDc.lHeight);
    // A picture 320 wide in a window of 640 starts at column 160; one wider than the window starts
    // at 0.
    const int32_t lX = std::max((stDc.lWidth - stView.lWidth) / 2, 0);
    const int32_t lY = std::max((stDc.lHeight - stView.lHeight) / 2, 0);
    const uint32_t ulStart = PLT_fn_ulGetMilliseconds();
    // The picture is drawn and presented at least once, then again about every millisecond until
    // the duration has passed.
    do {
      fn_vStretchDib(stDc, lX, lY, lW, lH, stView, 0, 0, lW, lH, C_ulRopSrcCopy);
      VID_fn_vPresentWindow();
      PLT_fn_vSleep(1);
    } while (PLT_fn_ulGetMilliseconds() - ulStart < stPic.ulDuration);
  }
  if (g_hDisplaySemaphore) PLT_fn_bReleaseSemaphore(g_hDisplaySemaphore, 1);
  fn_vFreeDib(stPic.p_ucDib);
}
