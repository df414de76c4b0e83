// Race display flags and blinking messages.
#include "overlay/hud_flags.h"

#include <cstdlib>

#include "core/shell_util.h"
#include "core/typedcodes.h"
#include "overlay/font.h"
#include "render/machines/pc/voodoo/glide_device.h"

stHudDisplayFlags g_stHudDisplayFlags;
stBlinkText g_a_stBlinkTexts[C_lNbBlinkTexts];

void HAB_fn_vInitDisplayFlags() {
  uint32_t ul = 0x87;
  if (g_ulRaceOptions & 0x04) {
    ul &= ~((1u << 1) | (1u << 2) | (1u << 3) | (1u << 8));
    ul |= (1u << 1) | (1u << 2) | (1u << 8);
    if (g_ulRaceOptions & 0x200) {
      ul |= (1u << 3) | (1u << 6) | (1u << 7) | (1u << 9);
      ul &= ~((1u << 1) | (1u << 2) | (1u << 8));
    }
  }
  g_stHudDisplayFlags.ulBase = ul;
  for (uint32_t &ulView : g_stHudDisplayFlags.a_ulView) ulView = ul;
}

void HAB_fn_vResetBlinkTexts(uint32_t *p_ulViewFlags) {
  if (p_ulViewFlags != nullptr) *p_ulViewFlags &= ~((1u << 4) | (1u << 5) | (1u << 14));
  for (stBlinkText &st : g_a_stBlinkTexts) st.lPhase = 0;
}

void HAB_fn_vInitBlinkText(int32_t lItem, int32_t lDuration, int32_t lOnTime, int32_t lOffTime, const char *szText,
                           const stFont *p_stFont, int32_t lSize, int32_t lPlacement, int32_t lX, int32_t lY) {
  if (lItem < 0 || lItem >= C_lNbBlinkTexts) return;
  stBlinkText &st = g_a_stBlinkTexts[lItem];
  st.lDuration = lDuration;
  st.lOnTime = lOnTime;
  st.lOffTime = lOffTime;
  st.p_stFont = p_stFont;
  st.lSize = lSize;
  st.lX = lX;
  st.lY = lY;
  HAB_fn_vSetBlinkText(lItem, szText, lPlacement, 0);
}

void HAB_fn_vSetBlinkText(int32_t lItem, const char *szText, int32_t lPlacement, int32_t lStartTime) {
  if (lItem < 0 || lItem >= C_lNbBlinkTexts) return;
  stBlinkText &st = g_a_stBlinkTexts[lItem];
  // Mend: the copy is cut one short of the field so that it always keeps its terminator.
  size_t i = 0;
  for (; szText != nullptr && i + 1 < sizeof st.szText && szText[i] != 0; ++i) st.szText[i] = szText[i];
  st.szText[i] = 0;
  int32_t lH = 0, lW = 0;
  FNT_fn_vMeasureText(st.p_stFont, st.szText, st.lSize, &lH, &lW);
  st.bVisible = 0;
  st.lPhase = 0;
  st.lStartTime = lStartTime;
  if (lPlacement == 1) st.lX = g_lScreenWidth / 2 - 2 * (lW / 4);
  else if (lPlacement == 2) st.lX -= lW;
}

int32_t HAB_fn_bUpdateBlinkText(int32_t lItem, int32_t lNow) {
  if (lItem < 0 || lItem >= C_lNbBlinkTexts) return 0;
  stBlinkText &st = g_a_stBlinkTexts[lItem];
  if (std::llabs((int64_t)lNow - st.lStartTime) >= st.lDuration) {
    st.bVisible = 0;
    st.lPhase = 0;
    return 0;
  }
  st.bVisible = 1;
  bool bDraw;
  if (st.lPhase < 0) {
    st.lPhase -= g_lDeltaTime;
    bDraw = false;
    if (st.lPhase < -st.lOffTime) {
      st.lPhase = 1;
      bDraw = true;
    }
  } else {
    st.lPhase += g_lDeltaTime;
    if (st.lPhase > st.lOnTime) {
      st.lPhase = -1;
      bDraw = false;
    } else {
      bDraw = st.lPhase > 0;
    }
  }
  if (bDraw) FNT_fn_vDrawText(st.p_stFont, st.lX, st.lY, st.szText, st.lSize);
  return 1;
}
