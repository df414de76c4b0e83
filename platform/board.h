// The 3D board: a software rasteriser with the board's calls, names and numbers as the
// game code uses them. One texture unit, two 640x480 RGB565 colour buffers exchanged on
// swap, one 16-bit w-depth buffer. Deterministic: the same calls give the same pixels,
// whatever the thread count. Test access (trace, buffers, switches) is at the end, BRD_.
#pragma once
#include <cstdint>
#include <cstddef>

typedef uint8_t FxU8;
typedef uint16_t FxU16;
typedef int16_t FxI16;
typedef uint32_t FxU32;
typedef int32_t FxI32;
typedef int FxBool;
typedef float FxFloat;

constexpr FxBool FXTRUE = 1;
constexpr FxBool FXFALSE = 0;

typedef FxU32 GrColor_t; // 0x00RRGGBB (alpha in the top byte where used)
typedef FxU8 GrAlpha_t;
typedef FxI32 GrChipID_t;
typedef FxI32 GrCombineFunction_t;
typedef FxI32 GrCombineFactor_t;
typedef FxI32 GrCombineLocal_t;
typedef FxI32 GrCombineOther_t;
typedef FxI32 GrAlphaBlendFnc_t;
typedef FxI32 GrAlphaSource_t;
typedef FxI32 GrColorCombineFnc_t;
typedef FxI32 GrCmpFnc_t;
typedef FxI32 GrDepthBufferMode_t;
typedef FxI32 GrChromakeyMode_t;
typedef FxI32 GrCullMode_t;
typedef FxI32 GrFogMode_t;
typedef FxU8 GrFog_t;
typedef FxI32 GrHint_t;
typedef FxI32 GrBuffer_t;
typedef FxI32 GrLock_t;
typedef FxI32 GrLfbWriteMode_t;
typedef FxI32 GrLfbSrcFmt_t;
typedef FxI32 GrOriginLocation_t;
typedef FxI32 GrColorFormat_t;
typedef FxI32 GrScreenResolution_t;
typedef FxI32 GrScreenRefresh_t;
typedef FxI32 GrLOD_t;
typedef FxI32 GrAspectRatio_t;
typedef FxI32 GrTextureFormat_t;
typedef FxI32 GrTextureFilterMode_t;
typedef FxI32 GrTextureClampMode_t;
typedef FxI32 GrMipMapMode_t;
typedef FxI32 GrTextureCombineFnc_t;
typedef FxI32 GrTexTable_t;
typedef FxI32 GrControl_t;

// Colour combine: out = f(local, other) per the function, scaled by the factor.
constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_ZERO = 0;
constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_NONE = 0;
constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_LOCAL = 1;
constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_LOCAL_ALPHA = 2;
constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_SCALE_OTHER = 3;
constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_BLEND_OTHER = 3;
constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL = 4;
constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA = 5;
constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL = 6;
constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL = 7;
constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_BLEND = 7;
constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA = 8;
constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL = 9;
constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_BLEND_LOCAL = 9;
constexpr GrCombineFunction_t GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA = 0x10;

constexpr GrCombineFactor_t GR_COMBINE_FACTOR_ZERO = 0;
constexpr GrCombineFactor_t GR_COMBINE_FACTOR_NONE = 0;
constexpr GrCombineFactor_t GR_COMBINE_FACTOR_LOCAL = 1;
constexpr GrCombineFactor_t GR_COMBINE_FACTOR_OTHER_ALPHA = 2;
constexpr GrCombineFactor_t GR_COMBINE_FACTOR_LOCAL_ALPHA = 3;
constexpr GrCombineFactor_t GR_COMBINE_FACTOR_TEXTURE_ALPHA = 4;
constexpr GrCombineFactor_t GR_COMBINE_FACTOR_ONE = 8;
constexpr GrCombineFactor_t GR_COMBINE_FACTOR_ONE_MINUS_LOCAL = 9;
constexpr GrCombineFactor_t GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA = 0xa;
constexpr GrCombineFactor_t GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA = 0xb;
constexpr GrCombineFactor_t GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA = 0xc;

constexpr GrCombineLocal_t GR_COMBINE_LOCAL_ITERATED = 0;
constexpr GrCombineLocal_t GR_COMBINE_LOCAL_CONSTANT = 1;
constexpr GrCombineLocal_t GR_COMBINE_LOCAL_NONE = 1;
constexpr GrCombineLocal_t GR_COMBINE_LOCAL_DEPTH = 2;

constexpr GrCombineOther_t GR_COMBINE_OTHER_ITERATED = 0;
constexpr GrCombineOther_t GR_COMBINE_OTHER_TEXTURE = 1;
constexpr GrCombineOther_t GR_COMBINE_OTHER_CONSTANT = 2;
constexpr GrCombineOther_t GR_COMBINE_OTHER_NONE = 2;

// Shorthand combines.
constexpr GrColorCombineFnc_t GR_COLORCOMBINE_ZERO = 0;
constexpr GrColorCombineFnc_t GR_COLORCOMBINE_CCRGB = 1;
constexpr GrColorCombineFnc_t GR_COLORCOMBINE_ITRGB = 2;
constexpr GrColorCombineFnc_t GR_COLORCOMBINE_DECAL_TEXTURE = 4;
constexpr GrColorCombineFnc_t GR_COLORCOMBINE_TEXTURE_TIMES_CCRGB = 5;
constexpr GrColorCombineFnc_t GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB = 6;

constexpr GrAlphaSource_t GR_ALPHASOURCE_CC_ALPHA = 0;
constexpr GrAlphaSource_t GR_ALPHASOURCE_ITERATED_ALPHA = 1;

constexpr GrAlphaBlendFnc_t GR_BLEND_ZERO = 0;
constexpr GrAlphaBlendFnc_t GR_BLEND_SRC_ALPHA = 1;
constexpr GrAlphaBlendFnc_t GR_BLEND_SRC_COLOR = 2;
constexpr GrAlphaBlendFnc_t GR_BLEND_DST_COLOR = 2;
constexpr GrAlphaBlendFnc_t GR_BLEND_DST_ALPHA = 3;
constexpr GrAlphaBlendFnc_t GR_BLEND_ONE = 4;
constexpr GrAlphaBlendFnc_t GR_BLEND_ONE_MINUS_SRC_ALPHA = 5;
constexpr GrAlphaBlendFnc_t GR_BLEND_ONE_MINUS_SRC_COLOR = 6;
constexpr GrAlphaBlendFnc_t GR_BLEND_ONE_MINUS_DST_COLOR = 6;
constexpr GrAlphaBlendFnc_t GR_BLEND_ONE_MINUS_DST_ALPHA = 7;

constexpr GrCmpFnc_t GR_CMP_NEVER = 0;
constexpr GrCmpFnc_t GR_CMP_LESS = 1;
constexpr GrCmpFnc_t GR_CMP_EQUAL = 2;
constexpr GrCmpFnc_t GR_CMP_LEQUAL = 3;
constexpr GrCmpFnc_t GR_CMP_GREATER = 4;
constexpr GrCmpFnc_t GR_CMP_NOTEQUAL = 5;
constexpr GrCmpFnc_t GR_CMP_GEQUAL = 6;
constexpr GrCmpFnc_t GR_CMP_ALWAYS = 7;

constexpr GrDepthBufferMode_t GR_DEPTHBUFFER_DISABLE = 0;
constexpr GrDepthBufferMode_t GR_DEPTHBUFFER_WBUFFER = 2;
constexpr GrDepthBufferMode_t GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS = 4;

constexpr GrChromakeyMode_t GR_CHROMAKEY_DISABLE = 0;
constexpr GrChromakeyMode_t GR_CHROMAKEY_ENABLE = 1;

constexpr GrCullMode_t GR_CULL_DISABLE = 0;
constexpr GrCullMode_t GR_CULL_NEGATIVE = 1;
constexpr GrCullMode_t GR_CULL_POSITIVE = 2;

constexpr GrFogMode_t GR_FOG_DISABLE = 0;
constexpr GrFogMode_t GR_FOG_WITH_TABLE = 2;
constexpr int GR_FOG_TABLE_SIZE = 64;

constexpr GrHint_t GR_HINT_STWHINT = 0;
constexpr GrHint_t GR_HINT_ALLOW_MIPMAP_DITHER = 3;
constexpr FxU32 GR_STWHINT_W_DIFF_TMU0 = 0x2;

constexpr GrBuffer_t GR_BUFFER_FRONTBUFFER = 0;
constexpr GrBuffer_t GR_BUFFER_BACKBUFFER = 1;
constexpr GrBuffer_t GR_BUFFER_AUXBUFFER = 2;

constexpr GrLock_t GR_LFB_READ_ONLY = 0;
constexpr GrLock_t GR_LFB_WRITE_ONLY = 1;
constexpr GrLock_t GR_LFB_IDLE = 0;
constexpr GrLock_t GR_LFB_NOIDLE = 0x10;

constexpr GrLfbWriteMode_t GR_LFBWRITEMODE_565 = 0;
constexpr GrLfbWriteMode_t GR_LFBWRITEMODE_888 = 4;
constexpr GrLfbWriteMode_t GR_LFBWRITEMODE_ZA16 = 0xf;
constexpr GrLfbWriteMode_t GR_LFBWRITEMODE_ANY = 0xff;

constexpr GrLfbSrcFmt_t GR_LFB_SRC_FMT_565 = 0;
constexpr GrLfbSrcFmt_t GR_LFB_SRC_FMT_888 = 4;
constexpr GrLfbSrcFmt_t GR_LFB_SRC_FMT_ZA16 = 0xf;

constexpr GrOriginLocation_t GR_ORIGIN_UPPER_LEFT = 0;
constexpr GrOriginLocation_t GR_ORIGIN_LOWER_LEFT = 1;
constexpr GrColorFormat_t GR_COLORFORMAT_ARGB = 0;
constexpr GrScreenResolution_t GR_RESOLUTION_320x200 = 0;
constexpr GrScreenResolution_t GR_RESOLUTION_320x240 = 1;
constexpr GrScreenResolution_t GR_RESOLUTION_400x256 = 2;
constexpr GrScreenResolution_t GR_RESOLUTION_512x384 = 3;
constexpr GrScreenResolution_t GR_RESOLUTION_640x200 = 4;
constexpr GrScreenResolution_t GR_RESOLUTION_640x350 = 5;
constexpr GrScreenResolution_t GR_RESOLUTION_640x400 = 6;
constexpr GrScreenResolution_t GR_RESOLUTION_640x480 = 7;
constexpr GrScreenResolution_t GR_RESOLUTION_800x600 = 8;
// A screen of the smallest display type; no board number exists for it, this one is ours.
constexpr GrScreenResolution_t GR_RESOLUTION_160x200 = 0x100;
constexpr GrScreenRefresh_t GR_REFRESH_60Hz = 0;

constexpr GrControl_t GR_CONTROL_ACTIVATE = 1;
constexpr GrControl_t GR_CONTROL_DEACTIVATE = 2;

// Texture unit. Levels of detail: 0 = 256 texels ... 8 = 1 texel (the larger side).
constexpr GrChipID_t GR_TMU0 = 0;
constexpr GrLOD_t GR_LOD_256 = 0;
constexpr GrLOD_t GR_LOD_128 = 1;
constexpr GrLOD_t GR_LOD_64 = 2;
constexpr GrLOD_t GR_LOD_32 = 3;
constexpr GrLOD_t GR_LOD_16 = 4;
constexpr GrLOD_t GR_LOD_8 = 5;
constexpr GrLOD_t GR_LOD_4 = 6;
constexpr GrLOD_t GR_LOD_2 = 7;
constexpr GrLOD_t GR_LOD_1 = 8;
// Aspect ratio width:height.
constexpr GrAspectRatio_t GR_ASPECT_8x1 = 0;
constexpr GrAspectRatio_t GR_ASPECT_4x1 = 1;
constexpr GrAspectRatio_t GR_ASPECT_2x1 = 2;
constexpr GrAspectRatio_t GR_ASPECT_1x1 = 3;
constexpr GrAspectRatio_t GR_ASPECT_1x2 = 4;
constexpr GrAspectRatio_t GR_ASPECT_1x4 = 5;
constexpr GrAspectRatio_t GR_ASPECT_1x8 = 6;
constexpr GrTextureFormat_t GR_TEXFMT_INTENSITY_8 = 3;
constexpr GrTextureFormat_t GR_TEXFMT_P_8 = 5;
constexpr GrTextureFormat_t GR_TEXFMT_RGB_565 = 0xa;
constexpr GrTextureFilterMode_t GR_TEXTUREFILTER_POINT_SAMPLED = 0;
constexpr GrTextureFilterMode_t GR_TEXTUREFILTER_BILINEAR = 1;
constexpr GrTextureClampMode_t GR_TEXTURECLAMP_WRAP = 0;
constexpr GrTextureClampMode_t GR_TEXTURECLAMP_CLAMP = 1;
constexpr GrMipMapMode_t GR_MIPMAP_DISABLE = 0;
constexpr GrTextureCombineFnc_t GR_TEXTURECOMBINE_ZERO = 0;
constexpr GrTextureCombineFnc_t GR_TEXTURECOMBINE_DECAL = 1;
constexpr GrTexTable_t GR_TEXTABLE_PALETTE = 2;
constexpr FxU32 GR_MIPMAPLEVELMASK_BOTH = 3;

// The vertex record: 60 bytes, two texture-unit slots of which the board reads the first.
struct GrTmuVertex {
  float sow; // s / w
  float tow; // t / w
  float oow; // 1 / w
};
struct GrVertex {
  float x, y;    // screen position in pixels
  float z;       // not read
  float r, g, b; // iterated colour, 0..255
  float ooz;     // not read
  float a;       // iterated alpha, 0..255
  float oow;     // 1 / w: drives depth, fog and (with the W_DIFF_TMU0 hint off) perspective
  GrTmuVertex tmuvtx[2];
};
static_assert(sizeof(GrVertex) == 60, "vertex record is 60 bytes");
static_assert(offsetof(GrVertex, a) == 28 && offsetof(GrVertex, oow) == 32, "vertex layout");
static_assert(offsetof(GrVertex, tmuvtx) == 36, "vertex layout");

struct GrTexInfo {
  GrLOD_t smallLod;
  GrLOD_t largeLod;
  GrAspectRatio_t aspectRatio;
  GrTextureFormat_t format;
  void *data;
};

struct GuTexPalette {
  FxU32 data[256]; // 0x00RRGGBB
};

struct GrLfbInfo_t {
  int size;
  void *lfbPtr;
  FxU32 strideInBytes;
  GrLfbWriteMode_t writeMode;
  GrOriginLocation_t origin;
};

struct GrSstConfig_t {
  int type;
  int fbRam;    // MiB
  int nTexelfx; // texture units
  int tmuRam;   // MiB of the first unit
};
struct GrHwConfiguration {
  int num_sst;
  GrSstConfig_t SSTs[4];
};

// Device and window.
void grGlideInit();
void grGlideShutdown();
FxBool grSstQueryHardware(GrHwConfiguration *p_stConfig);
void grSstSelect(int iWhich);
// hWnd is the main window (unused by the board itself: presentation goes through the
// platform window). Fails (0) only when the board is absent or the test switch says so.
FxBool grSstWinOpen(void *hWnd, GrScreenResolution_t eRes, GrScreenRefresh_t eRefresh, GrColorFormat_t eFormat,
                    GrOriginLocation_t eOrigin, int iColourBuffers, int iAuxBuffers);
void grSstWinClose();
FxBool grSstControl(GrControl_t eCode);
void grGammaCorrectionValue(float fGamma);

// Buffers.
void grBufferClear(GrColor_t ulColour, GrAlpha_t ucAlpha, FxU16 uwDepth);
void grBufferSwap(int iSwapInterval);
void grClipWindow(FxU32 ulMinX, FxU32 ulMinY, FxU32 ulMaxX, FxU32 ulMaxY);

// Drawing.
void grDrawTriangle(const GrVertex *a, const GrVertex *b, const GrVertex *c);
void grDrawLine(const GrVertex *a, const GrVertex *b);

// Render state.
void grColorCombine(GrCombineFunction_t eFunction, GrCombineFactor_t eFactor, GrCombineLocal_t eLocal,
                    GrCombineOther_t eOther, FxBool bInvert);
void guColorCombineFunction(GrColorCombineFnc_t eFunction);
void guAlphaSource(GrAlphaSource_t eSource);
void grConstantColorValue(GrColor_t ulColour);
void grAlphaBlendFunction(GrAlphaBlendFnc_t eRgbSrc, GrAlphaBlendFnc_t eRgbDst, GrAlphaBlendFnc_t eAlphaSrc,
                          GrAlphaBlendFnc_t eAlphaDst);
void grChromakeyMode(GrChromakeyMode_t eMode);
void grChromakeyValue(GrColor_t ulColour);
void grCullMode(GrCullMode_t eMode);
void grDepthBufferMode(GrDepthBufferMode_t eMode);
void grDepthBufferFunction(GrCmpFnc_t eFunction);
void grDepthMask(FxBool bWrite);
void grDepthBiasLevel(FxI16 wLevel);
void grFogMode(GrFogMode_t eMode);
void grFogColorValue(GrColor_t ulColour);
void grFogTable(const GrFog_t a_ucTable[GR_FOG_TABLE_SIZE]);
void grHints(GrHint_t eType, FxU32 ulMask);

// Texture unit 0.
FxU32 grTexMinAddress(GrChipID_t eTmu);
FxU32 grTexMaxAddress(GrChipID_t eTmu);
FxU32 grTexCalcMemRequired(GrLOD_t eSmallLod, GrLOD_t eLargeLod, GrAspectRatio_t eAspect, GrTextureFormat_t eFormat);
void grTexDownloadMipMap(GrChipID_t eTmu, FxU32 ulStart, FxU32 ulEvenOdd, GrTexInfo *p_stInfo);
void grTexSource(GrChipID_t eTmu, FxU32 ulStart, FxU32 ulEvenOdd, GrTexInfo *p_stInfo);
void grTexDownloadTable(GrChipID_t eTmu, GrTexTable_t eType, void *p_vData);
void grTexDownloadTablePartial(GrChipID_t eTmu, GrTexTable_t eType, void *p_vData, int iStart, int iEnd);
void grTexFilterMode(GrChipID_t eTmu, GrTextureFilterMode_t eMin, GrTextureFilterMode_t eMag);
void grTexClampMode(GrChipID_t eTmu, GrTextureClampMode_t eS, GrTextureClampMode_t eT);
void grTexMipMapMode(GrChipID_t eTmu, GrMipMapMode_t eMode, FxBool bLodBlend);
void grTexCombine(GrChipID_t eTmu, GrCombineFunction_t eRgbFunction, GrCombineFactor_t eRgbFactor,
                  GrCombineFunction_t eAlphaFunction, GrCombineFactor_t eAlphaFactor, FxBool bRgbInvert,
                  FxBool bAlphaInvert);
void grTexCombineFunction(GrChipID_t eTmu, GrTextureCombineFnc_t eFunction);

// Linear frame buffer.
FxBool grLfbLock(GrLock_t eType, GrBuffer_t eBuffer, GrLfbWriteMode_t eWriteMode, GrOriginLocation_t eOrigin,
                 FxBool bPixelPipeline, GrLfbInfo_t *p_stInfo);
FxBool grLfbUnlock(GrLock_t eType, GrBuffer_t eBuffer);
void grLfbConstantDepth(FxU16 uwDepth);
FxBool grLfbWriteRegion(GrBuffer_t eBuffer, FxU32 ulDstX, FxU32 ulDstY, GrLfbSrcFmt_t eSrcFormat, FxU32 ulWidth,
                        FxU32 ulHeight, FxI32 lSrcStride, const void *p_vSrc);

// ---- Test access and settings (not board calls) ----

// The default window; windows of every listed resolution open, up to the largest.
constexpr int BRD_C_lWidth = 640;
constexpr int BRD_C_lHeight = 480;
constexpr int BRD_C_lMaxWidth = 800;
constexpr int BRD_C_lMaxHeight = 600;
// The size a resolution opens; false for one the board does not offer.
bool BRD_fn_bResolutionSize(GrScreenResolution_t eRes, int32_t *p_lWidth, int32_t *p_lHeight);
// The open window's size (the default one before any opening).
int32_t BRD_fn_lScreenWidth();
int32_t BRD_fn_lScreenHeight();
// Stride of a locked colour or depth buffer, in bytes: deliberately not 1280.
constexpr FxU32 BRD_C_ulLfbStride = 2048;
// The pixels a caller reads through the next lock, when it reads a few: a rectangle in the
// lock's rows (its origin's). If that lock is read-only it copies only these pixels, in
// place, and shows 0 for every other pixel, rather than copying the whole buffer (a
// megabyte). The next lock of any kind, whether it succeeds or not, uses the rectangle up.
void BRD_fn_vNextLockReads(int32_t lX, int32_t lY, int32_t lWidth, int32_t lHeight);

enum BRD_eBuffer { BRD_eBufferFront, BRD_eBufferBack, BRD_eBufferDepth };

// Failure switches for tests; all off at start.
void BRD_fn_vSetBoardAbsent(bool bAbsent);
void BRD_fn_vSetWindowOpenFails(bool bFails);
void BRD_fn_vSetLfbLockFails(bool bFails);

// Texture memory size in bytes (2 MiB by default); takes effect at the next grGlideInit.
void BRD_fn_vSetTextureMemorySize(uint32_t ulBytes);
// Rasteriser threads (1 = none besides the caller). A count fixes it; 0 lets it follow
// the cores free (checked every 120 swaps). ZARN_BOARD_THREADS fixes the default.
void BRD_fn_vSetThreadCount(int iThreads);
int BRD_fn_iGetThreadCount();
// Draws everything queued.
void BRD_fn_vFlush();

// Call trace: the last calls made, oldest first.
struct BRD_stTraceEntry {
  uint64_t ullSeq;
  const char *szCall; // the call's name (static string)
  int64_t a_llArgs[4];
};
constexpr size_t BRD_C_ulTraceSize = 4096;
size_t BRD_fn_ulTraceCopy(BRD_stTraceEntry *a_stOut, size_t ulMax);
size_t BRD_fn_ulTraceCount(const char *szCall); // calls of that name still in the ring
void BRD_fn_vTraceClear();
// grDrawTriangle's first three trace arguments: each vertex's x and y as float bits, x high.
int64_t BRD_fn_llTraceXY(float x, float y);

// Direct reads (flush first). A buffer comes as the open window's size, its rows that
// width apart (640 pixels for the default window).
const uint16_t *BRD_fn_p_uwBuffer(BRD_eBuffer eBuffer);
const uint32_t *BRD_fn_p_ulPalette(); // 256 entries 0x00RRGGBB
const uint8_t *BRD_fn_p_ucTextureMemory(size_t *p_ulSize);
// Writes a buffer as a PNG (depth as 16-bit grey); false on I/O failure.
bool BRD_fn_bWritePng(BRD_eBuffer eBuffer, const char *szPath);
// Hash (FNV-1a 64) of a rectangle of a buffer.
uint64_t BRD_fn_ullHashRegion(BRD_eBuffer eBuffer, int iX, int iY, int iW, int iH);

// The 16-bit depth value of a pixel at w (see docs: 4-bit octave, 12-bit fraction).
uint16_t BRD_fn_uwDepthFromW(float fW);
// The number of frames presented since the window opened.
uint64_t BRD_fn_ullFramesPresented();
// Swaps that waited for a 60 Hz tick (interval 1); headless counts them without waiting.
uint64_t BRD_fn_ullVsyncTicks();

// Shows a 2D RGB565 picture drawn outside the board (video and loading screens).
void BRD_fn_vPresentPicture(const uint16_t *p_uwPixels, int iWidth, int iHeight, int iStride);
