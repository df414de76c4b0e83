// Race display flags (the display items a race shows and the timing news pending for
// each human view) and the four blinking message items.
#pragma once
#include <cstdint>

struct stFont;

constexpr int32_t C_lNbBlinkTexts = 4;
constexpr int32_t C_lBlinkTextSize = 40;

// The base word and three working copies (copies 1 and 2 belong to human views 0 and 1).
struct stHudDisplayFlags {
  uint32_t ulBase;
  uint32_t a_ulView[3];
};
extern stHudDisplayFlags g_stHudDisplayFlags;

struct stBlinkText {
  int32_t bVisible;
  int32_t lDuration;
  int32_t lOnTime;
  int32_t lOffTime;
  int32_t lStartTime;
  int32_t lPhase; // >= 0 on (time in it), < 0 off (minus the time in it)
  char szText[C_lBlinkTextSize];
  const stFont *p_stFont;
  int32_t lSize;
  int32_t lX;
  int32_t lY; // bottom line
};
extern stBlinkText g_a_stBlinkTexts[C_lNbBlinkTexts];

void HAB_fn_vInitDisplayFlags();
void HAB_fn_vResetBlinkTexts(uint32_t *p_ulViewFlags);
void HAB_fn_vInitBlinkText(int32_t lItem, int32_t lDuration, int32_t lOnTime, int32_t lOffTime, const char *szText,
                           const stFont *p_stFont, int32_t lSize, int32_t lPlacement, int32_t lX, int32_t lY);
void HAB_fn_vSetBlinkText(int32_t lItem, const char *szText, int32_t lPlacement, int32_t lStartTime);
int32_t HAB_fn_bUpdateBlinkText(int32_t lItem, int32_t lNow);
