// Pictures that go with the videos: the picture bank (BVB, backgrounds that change with the
// video's frame number), the overlay bank (BVF, pictures wiped in and out over the video)
// and the single picture (BBM, shown for a while through the board). The pictures are packed
// DIBs; the window-drawing mode draws them into a 32-bit surface standing for the window.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t NB_MAX_PICTURE_BANK = 10;
constexpr int32_t NB_MAX_VIDEO_OVERLAYS = 10;

struct stPictureBankEntry {
  uint8_t *p_ucDib; // NULL for an entry named "NEANT"
  uint32_t ulDibSize;
  uint32_t ulLastFrame; // current while the video frame number is at most this
};
extern stPictureBankEntry g_a_stPictureBank[NB_MAX_PICTURE_BANK];
extern int32_t g_lPictureBankCount;

struct stVideoOverlay {
  uint8_t *p_ucPicture;
  uint8_t *p_ucMask;                    // NULL: no mask
  int32_t lLeft, lTop, lRight, lBottom; // in a 320x240 space
  char szMode[8];
  int32_t bShown;
  int32_t lFirstFrame;
  int32_t lLastFrame;
  int32_t lWipeProgress;
  int32_t lBandCount;
  int32_t lStep;
  uint32_t ulPictureSize;
  uint32_t ulMaskSize;
};
extern stVideoOverlay g_a_stVideoOverlays[NB_MAX_VIDEO_OVERLAYS];
extern int32_t g_lVideoOverlayCount;

struct stVideoRect {
  int32_t lLeft, lTop, lRight, lBottom;
};

// A drawing surface of 0x00RRGGBB pixels (the window, the off-screen surface).
struct stVideoDc {
  int32_t lWidth;
  int32_t lHeight;
  uint32_t *p_ulPixels;
};

// Raster operations of the stretched drawing.
constexpr uint32_t C_ulRopSrcCopy = 0x00CC0020;
constexpr uint32_t C_ulRopSrcAnd = 0x008800C6;
constexpr uint32_t C_ulRopSrcPaint = 0x00EE0086;   // source OR destination
constexpr uint32_t C_ulRopMergePaint = 0x00BB0226; // NOT source OR destination

// A checked view of a packed DIB (8 or 24 bits, rows padded to 4 bytes).
struct stDibView {
  int32_t lWidth;
  int32_t lHeight;
  bool bBottomUp;
  uint16_t uwBits;
  const uint8_t *p_ucPalette; // 4 bytes an entry (blue, green, red, 0)
  uint32_t ulColours;
  const uint8_t *p_ucBits;
  int32_t lStride;
};
// False when the DIB is not one the player draws or does not fit in ulSize bytes.
bool fn_bDibView(const uint8_t *p_ucDib, size_t ulSize, stDibView *p_stView);
// Pixel (x, y from the top) as 0x00RRGGBB.
uint32_t fn_ulDibPixel(const stDibView &stView, int32_t lX, int32_t lY);
// Draws the source rectangle of a DIB stretched into the destination rectangle (nearest
// pixel), clipped to the surface.
void fn_vStretchDib(const stVideoDc &stDc, int32_t lDx, int32_t lDy, int32_t lDw, int32_t lDh, const stDibView &stDib,
                    int32_t lSx, int32_t lSy, int32_t lSw, int32_t lSh, uint32_t ulRop);
// Fills a rectangle of the surface.
void fn_vFillVideoRect(const stVideoDc &stDc, const stVideoRect &stRect, uint32_t ulColour);

// Readers: the bank of the video's name with the extension BVB / BVF. Return 1.
int32_t VID_fn_bReadPictureBank(const char *szName);
int32_t VID_fn_bReadVideoOverlays(const char *szName);
// Frees the pictures of a bank and zeroes its count.
void VID_fn_vFreePictureBank();
void VID_fn_vFreeVideoOverlays();

// Drawing of the overlays for a frame onto the off-screen surface (frame width and height
// from the frame's DIB).
void VID_fn_vDrawVideoOverlays(const stVideoDc &stDc, const uint8_t *p_ucFrame, size_t ulFrameSize, int32_t lFrame);
void VID_fn_vScaleRect320x240(const stVideoRect &stSource, stVideoRect *p_stOut, int32_t lWidth, int32_t lHeight);
void VID_fn_vStretchPicture(const stVideoDc &stDc, const stVideoRect &stRect, const stVideoOverlay &stOverlay,
                            const char *szMode);
// One step of a wipe; 1 when it is complete. szDirMode: direction ("I" in, "O" out) then the
// overlay's mode letters.
int32_t VID_fn_lDrawOverlayWipe(const stVideoDc &stDc, const stVideoRect &stRect, int32_t lProgress,
                                const char *szDirMode, int32_t lBandCount, const stVideoOverlay &stOverlay);
void VID_fn_vDrawWipeBands(const stVideoDc &stDc, const stVideoRect &stRect, int32_t lProgress, const char *szDirMode,
                           int32_t lBandCount, const uint8_t *p_ucDib, size_t ulDibSize);

// Single pictures (BBM): through the board's frame buffer for lPasses passes, or into the
// window surface (bWholeWindow: the window rectangle, else the client one).
void VID_fn_vShowPictureGlide(const char *szName, int32_t lUnused, int32_t lPasses);
void VID_fn_vShowPictureGdi(const char *szName, int32_t bWholeWindow);
