// End-of-race result pages: the race classification, the record laps and the time-attack
// hall of fame, laid out as lines of a bitmap font with texts of the dictionary section
// "ENDRACE"; highlight bars and tints go into the 2D screen buffer. No screen of the race
// opens them; a result screen can.
#pragma once
#include <cstdint>

constexpr int32_t C_lNbMaxEndrLines = 64;
constexpr int32_t C_lEndrLineSize = 64;

// A line laid out on the last page drawn: left end (or centre / right end), bottom line.
struct stEndrLine {
  int32_t lX;
  int32_t lY;
  int32_t lAlignment; // 1 left, 2 right, 3 centred
  char szText[C_lEndrLineSize];
};
extern stEndrLine g_a_stEndrLines[C_lNbMaxEndrLines];
extern int32_t g_lNbEndrLines;
// The font of the pages (an index of the race font table) and the frame colour of bars.
extern int32_t g_lEndrFont;
extern uint16_t g_uwEndrFrameColour;

// Text of the "ENDRACE" section, formatted with the arguments.
void ENDR_fn_szGetText(const char *szKey, char *szOut, int32_t lOutSize);
void ENDR_fn_szGetTextName(const char *szKey, char *szOut, int32_t lOutSize, const char *szName);
void ENDR_fn_szGetTextNumber(const char *szKey, char *szOut, int32_t lOutSize, uint32_t ulNumber);
// Starts a page: no lines, the font measured once (line height and character width).
void ENDR_fn_vBeginPage();
// Records and draws one line at (x, bottom line y) in screen pixels.
void ENDR_fn_vPutLine(int32_t lX, int32_t lY, int32_t lAlignment, const char *szFormat, ...);
// The pages are laid out on a 640x480 screen and placed at the same fractions of the open
// screen of any display type.
void ENDR_fn_vDrawClassification();
void ENDR_fn_vDrawRecordLaps(int32_t bWithCount);
void ENDR_fn_vDrawTimeAttackHallOfFame();
void ENDR_fn_vDrawGhostPage();
void ENDR_fn_vDrawHighlightBar(int32_t lX, int32_t lY, int32_t lWidth, int32_t lHeight, uint16_t uwColour);
// Each pixel of the rectangle becomes base | (mask & colour) in 0xRRGGBB terms.
void ENDR_fn_vTintRect(int32_t lX, int32_t lY, int32_t lWidth, int32_t lHeight, uint32_t ulMask);
uint32_t ENDR_fn_ulTintBase(uint32_t ulMask);
