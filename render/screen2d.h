// The 2D screen layer: the 16-bit screen buffer copied to the board, the loading screen
// with its progress gauge, the 16-bit colour table of the blitters, the debug editors'
// colours, and the billboard glow drawn around one projected vertex.
#pragma once
#include <cstdint>

constexpr int32_t C_lNbPackedColours = 19;
constexpr int32_t C_lGaugeX = 103, C_lGaugeY = 360;
constexpr uint32_t C_ulLoadingRefreshStart = 100000;

extern uint32_t g_a_ulColourTable16[256];
extern uint32_t g_ulPackedColours[C_lNbPackedColours];

// Loading-screen state.
struct stLoadingScreen {
  uint8_t bHideCursor;
  int32_t lStep;
  int32_t lTotal;
  uint32_t ulLastForcedCopy; // ms
  uint32_t ulRefreshInterval;
  uint8_t bForceCopy;
  int32_t lLastKey;
  int32_t lLastCursor;
};
extern stLoadingScreen g_stLoadingScreen;
// The cursor glyph selector of the cursor drawer (-1 no cursor).
extern int32_t g_lCursorSelector;

void fn_vPresentScreenBuffer();
int32_t fn_bRestoreLoadingBackground(int32_t lKey);
void fn_vStartLoadingScreen(int32_t lTotal, const char *szPicture);
void fn_vDrawLoadingProgress(int32_t lPercent);
void fn_vDrawProgressBar(int32_t lPercent);
void fn_vEndLoadingScreen();
void fn_vLoadingProgressNothing();
void fn_vBuildShadedPalette16(const uint8_t *p_ucPalette, int32_t lRow, int32_t lRed, int32_t lGreen, int32_t lBlue);
void fn_vInitPackedColours(const uint8_t *p_ucPalette);
void fn_vDrawBillboard(int32_t lVertex, float fHalfWidth, float fHalfHeight, float s0, float t0, float s1, float t1,
                       float fOuterRed, float fOuterGreen, float fOuterBlue, float fCentreRed, float fCentreGreen,
                       float fCentreBlue, float fAlpha);
