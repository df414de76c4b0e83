// Temporary minimal board: state calls accepted, nothing drawn yet.
#include "platform/board.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"

void grGlideInit() {}
void grGlideShutdown() {}
FxBool grSstQueryHardware(GrHwConfiguration *p_stConfig) { return 1;}
void grSstSelect(int iWhich) {}
FxBool grSstWinOpen(void *hWnd, GrScreenResolution_t eRes, GrScreenRefresh_t eRefresh, GrColorFormat_t eFormat, GrOriginLocation_t eOrigin, int iColourBuffers, int iAuxBuffers) { return 1;}
void grSstWinClose() {}
FxBool grSstControl(GrControl_t eCode) { return 1;}
void grGammaCorrectionValue(float fGamma) {}
void grBufferClear(GrColor_t ulColour, GrAlpha_t ucAlpha, FxU16 uwDepth) {}
void grBufferSwap(int iSwapInterval) {}
void grClipWindow(FxU32 ulMinX, FxU32 ulMinY, FxU32 ulMaxX, FxU32 ulMaxY) {}
void grDrawTriangle(const GrVertex *a, const GrVertex *b, const GrVertex *c) {}
void grDrawLine(const GrVertex *a, const GrVertex *b) {}
void grColorCombine(GrCombineFunction_t eFunction, GrCombineFactor_t eFactor, GrCombineLocal_t eLocal, GrCombineOther_t eOther, FxBool bInvert) {}
void guColorCombineFunction(GrColorCombineFnc_t eFunction) {}
void guAlphaSource(GrAlphaSource_t eSource) {}
void grConstantColorValue(GrColor_t ulColour) {}
void grAlphaBlendFunction(GrAlphaBlendFnc_t eRgbSrc, GrAlphaBlendFnc_t eRgbDst, GrAlphaBlendFnc_t eAlphaSrc, GrAlphaBlendFnc_t eAlphaDst) {}
void grChromakeyMode(GrChromakeyMode_t eMode) {}
void grChromakeyValue(GrColor_t ulColour) {}
void grCullMode(GrCullMode_t eMode) {}
void grDepthBufferMode(GrDepthBufferMode_t eMode) {}
void grDepthBufferFunction(GrCmpFnc_t eFunction) {}
void grDepthMask(FxBool bWrite) {}
void grDepthBiasLevel(FxI16 wLevel) {}
void grFogMode(GrFogMode_t eMode) {}
void grFogColorValue(GrColor_t ulColour) {}
void grFogTable(const GrFog_t a_ucTable[GR_FOG_TABLE_SIZE]) {}
void grHints(GrHint_t eType, FxU32 ulMask) {}
FxU32 grTexMinAddress(GrChipID_t eTmu) { return 0;}
FxU32 grTexMaxAddress(GrChipID_t eTmu) { return 0;}
FxU32 grTexCalcMemRequired(GrLOD_t eSmallLod, GrLOD_t eLargeLod, GrAspectRatio_t eAspect, GrTextureFormat_t eFormat) { return 0;}
void grTexDownloadMipMap(GrChipID_t eTmu, FxU32 ulStart, FxU32 ulEvenOdd, GrTexInfo *p_stInfo) {}
void grTexSource(GrChipID_t eTmu, FxU32 ulStart, FxU32 ulEvenOdd, GrTexInfo *p_stInfo) {}
void grTexDownloadTable(GrChipID_t eTmu, GrTexTable_t eType, void *p_vData) {}
void grTexDownloadTablePartial(GrChipID_t eTmu, GrTexTable_t eType, void *p_vData, int iStart, int iEnd) {}
void grTexFilterMode(GrChipID_t eTmu, GrTextureFilterMode_t eMin, GrTextureFilterMode_t eMag) {}
void grTexClampMode(GrChipID_t eTmu, GrTextureClampMode_t eS, GrTextureClampMode_t eT) {}
void grTexMipMapMode(GrChipID_t eTmu, GrMipMapMode_t eMode, FxBool bLodBlend) {}
void grTexCombine(GrChipID_t eTmu, GrCombineFunction_t eRgbFunction, GrCombineFactor_t eRgbFactor, GrCombineFunction_t eAlphaFunction, GrCombineFactor_t eAlphaFactor, FxBool bRgbInvert, FxBool bAlphaInvert) {}
void grTexCombineFunction(GrChipID_t eTmu, GrTextureCombineFnc_t eFunction) {}
FxBool grLfbLock(GrLock_t eType, GrBuffer_t eBuffer, GrLfbWriteMode_t eWriteMode, GrOriginLocation_t eOrigin, FxBool bPixelPipeline, GrLfbInfo_t *p_stInfo) { return 1;}
FxBool grLfbUnlock(GrLock_t eType, GrBuffer_t eBuffer) { return 1;}
void grLfbConstantDepth(FxU16 uwDepth) {}
FxBool grLfbWriteRegion(GrBuffer_t eBuffer, FxU32 ulDstX, FxU32 ulDstY, GrLfbSrcFmt_t eSrcFormat, FxU32 ulWidth, FxU32 ulHeight, FxI32 lSrcStride, const void *p_vSrc) { return 1;}
void BRD_fn_vSetBoardAbsent(bool bAbsent) {}
void BRD_fn_vSetWindowOpenFails(bool bFails) {}
void BRD_fn_vSetLfbLockFails(bool bFails) {}
void BRD_fn_vSetTextureMemorySize(uint32_t ulBytes) {}
void BRD_fn_vSetThreadCount(int iThreads) {}
int BRD_fn_iGetThreadCount() { return 0;}
void BRD_fn_vFlush() {}
size_t BRD_fn_ulTraceCopy(BRD_stTraceEntry *a_stOut, size_t ulMax) { return 0;}
size_t BRD_fn_ulTraceCount(const char *szCall) { return 0;}
void BRD_fn_vTraceClear() {}
const uint16_t * BRD_fn_p_uwBuffer(BRD_eBuffer eBuffer) { return nullptr;}
const uint32_t * BRD_fn_p_ulPalette() { return nullptr;}
const uint8_t * BRD_fn_p_ucTextureMemory(size_t *p_ulSize) { return nullptr;}
bool BRD_fn_bWritePng(BRD_eBuffer eBuffer, const char *szPath) { return true;}
uint64_t BRD_fn_ullHashRegion(BRD_eBuffer eBuffer, int iX, int iY, int iW, int iH) { return 0;}
uint16_t BRD_fn_uwDepthFromW(float fW) { return 0;}
uint64_t BRD_fn_ullFramesPresented() { return 0;}
void BRD_fn_vPresentPicture(const uint16_t *p_uwPixels, int iWidth, int iHeight, int iStride) {}
