// HUD overlay elements: texts, frames, boxes, fades and clips, defined in the overlay file
// "forgrnd.rsb" (made from its text form "forgrnd.rst"), copied into the two HUD
// viewports and placed there; looked up by name, used by index.
#pragma once
#include <cstdint>

constexpr int32_t C_lNbHudViewports = 2;
constexpr int32_t C_lHudNameSize = 32;
constexpr int32_t C_lHudTextSize = 32;
constexpr int32_t C_lHudScratchSize = 256;
constexpr int32_t C_lNbMaxHudTexts = 600;
constexpr int32_t C_lNbMaxHudFrames = 80;
constexpr int32_t C_lNbMaxHudBoxes = 32;
constexpr int32_t C_lNbMaxHudFades = 140;
constexpr int32_t C_lNbMaxHudClips = 32;
// Fade index of a text whose definition named a fade that does not exist.
constexpr int32_t C_lHudFadeUnknown = -2;
// Fade states.
constexpr int32_t C_lFadeInHold = 0, C_lFadeCycle = 1, C_lFadeHold = 2, C_lFadeOut = 3, C_lFadeOff = 4;
// Clock of a fade at rest: 3600 s.
constexpr int32_t C_lFadeRestClock = 3600 * 65536;

struct stHudViewport {
  int32_t lLeft, lTop, lRight, lBottom, lWidth, lHeight;
};

struct stHudCoord {
  int32_t lPixel;
  float fValue;
  int32_t bIsPixels;
  int32_t lSign;
};

struct stHudText {
  stHudCoord stX;
  stHudCoord stY;
  int32_t lAlignment; // 1 left, 2 right, 3 centre
  int32_t lFont;
  char szText[C_lHudTextSize];
  int32_t lFade;
  int32_t lFrame;
};

struct stHudFrame {
  stHudCoord stX0, stY0, stX1, stY1;
  int32_t lWidth;
  int32_t lHeight;
  int32_t bX1Relative;
  int32_t bY1Relative;
};

struct stHudBox {
  int32_t lFade;
  int32_t lFrame;
};

struct stHudFade {
  int32_t lState;
  int32_t lDelay;
  int32_t lFadeIn;
  int32_t lFadeOut;
  float fMaxAlpha;
  float fAlpha;
  int32_t lClock;
  int32_t lDuration;
};

struct stHudClip {
  int32_t lFade;
  int32_t lFrame;
  int32_t lWipe;
};

extern stHudViewport g_a_stHudViewports[C_lNbHudViewports];
extern char g_a_szHudTextNames[C_lNbMaxHudTexts][C_lHudNameSize];
extern char g_a_szHudFrameNames[C_lNbMaxHudFrames][C_lHudNameSize];
extern char g_a_szHudBoxNames[C_lNbMaxHudBoxes][C_lHudNameSize];
extern char g_a_szHudFadeNames[C_lNbMaxHudFades][C_lHudNameSize];
extern char g_a_szHudClipNames[C_lNbMaxHudClips][C_lHudNameSize];
extern int32_t g_lNbHudTexts, g_lNbHudFrames, g_lNbHudBoxes, g_lNbHudFades, g_lNbHudClips;
extern stHudText g_a_a_stHudTexts[C_lNbHudViewports][C_lNbMaxHudTexts];
extern stHudFrame g_a_a_stHudFrames[C_lNbHudViewports][C_lNbMaxHudFrames];
extern stHudBox g_a_a_stHudBoxes[C_lNbHudViewports][C_lNbMaxHudBoxes];
extern stHudFade g_a_a_stHudFades[C_lNbHudViewports][C_lNbMaxHudFades];
extern stHudClip g_a_a_stHudClips[C_lNbHudViewports][C_lNbMaxHudClips];
extern char g_szHudScratchText[C_lHudScratchSize];

// Loading and layout.
void HAB_fn_vLoadOverlay();
void HAB_fn_vReadOverlayBinary();
// The five tables in file order, each reader filling its kind in both viewports.
struct stKSBFFile;
void HAB_fn_vReadFadesBinary(stKSBFFile *p_stFile);
void HAB_fn_vReadFramesBinary(stKSBFFile *p_stFile);
void HAB_fn_vReadBoxesBinary(stKSBFFile *p_stFile);
void HAB_fn_vReadClipsBinary(stKSBFFile *p_stFile);
void HAB_fn_vReadTextsBinary(stKSBFFile *p_stFile);
void HAB_fn_vReadTextRecord(stKSBFFile *p_stFile, stHudText *p_stText);
void HAB_fn_vLayoutOverlay();
void HAB_fn_vSetViewports(int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom);
void HAB_fn_vSetViewportRect(int32_t lViewport, int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom);
void HAB_fn_vPlaceAllTexts();
void HAB_fn_vPlaceAllFrames();
void HAB_fn_vPlaceFrame(int32_t lFrame, int32_t lViewport);
void HAB_fn_vPlaceText(stHudCoord *p_stX, stHudCoord *p_stY, int32_t lViewport);
void HAB_fn_vPlaceTextInFrame(stHudCoord *p_stX, stHudCoord *p_stY, int32_t lFrame, int32_t lViewport);
void HAB_fn_vPlaceTextInViewport(int32_t lText, int32_t lViewport);
void HAB_fn_vClearTexts();
void HAB_fn_vClearFrames();
void HAB_fn_vClearBoxes();
void HAB_fn_vClearFades();
void HAB_fn_vClearClips();

// Lookups: first element of that name (case ignored), -1 when missing.
int32_t HAB_fn_lFindText(const char *szName);
int32_t HAB_fn_lFindFrame(const char *szName);
int32_t HAB_fn_lFindBox(const char *szName);
int32_t HAB_fn_lFindFade(const char *szName);
int32_t HAB_fn_lFindClip(const char *szName);
// The text element "Xst_<screen>_<item>" of a screen; -1 when missing or when the name
// would not fit an element name.
int32_t HAB_fn_lFindTextByScreen(const char *szScreen, const char *szItem);

// Access by index and viewport; -2 for a negative index.
char *HAB_fn_szGetTextBuffer(int32_t lText, int32_t lViewport);
int32_t HAB_fn_lGetTextPosition(int32_t lText, int32_t lViewport, int32_t *p_lX, int32_t *p_lY);
void HAB_fn_vSetTextFrame(int32_t lText, int32_t lFrame, int32_t lViewport);
void HAB_fn_vSetBoxFrame(int32_t lBox, int32_t lFrame, int32_t lViewport);
int32_t HAB_fn_vGetFrameRect(int32_t lFrame, int32_t lViewport, int32_t *p_lX0, int32_t *p_lY0, int32_t *p_lX1,
                             int32_t *p_lY1);
int32_t HAB_fn_lGetViewportOfCompetitor(int32_t lCompetitor);

// Text form (authoring path).
constexpr int32_t C_lHudScriptLineSize = 160;
void HAB_fn_vMakeScriptPath(char *szOut, int32_t lSize, const char *szScript, bool bBinary);
int32_t HAB_fn_lReadScriptText(const char *szScript, int32_t lRegion, int32_t lMode);
int32_t HAB_fn_lReadScriptLine(char *szBuffer, void *p_xFile);
int32_t HAB_fn_lParseScriptLine(const char *szLine);
int32_t HAB_fn_lCheckElementName(const char *szName);
int32_t HAB_fn_lParseCoord(const char *szWord, stHudCoord *p_stCoord);
int32_t HAB_fn_lReadTextFields(const char *szLine, stHudText *p_stText);
int32_t HAB_fn_lReadTextText(const char *szName, const char *szLine);
int32_t HAB_fn_lReadFrameText(const char *szName, const char *szLine);
int32_t HAB_fn_lReadBoxText(const char *szName, const char *szLine);
int32_t HAB_fn_lReadFadeText(const char *szName, const char *szLine);
int32_t HAB_fn_vReadClipText(const char *szName, const char *szLine);
int32_t HAB_fn_lProtectQuotedText(char *szLine);
int32_t HAB_fn_lStripBrackets(char *szWord);
void HAB_fn_vReplaceChar(char *szText, char cFrom, char cTo);
int32_t HAB_fn_lCollectFontNames(const char *szScript);
void HAB_fn_vWriteFadesBinary(stKSBFFile *p_stFile);
