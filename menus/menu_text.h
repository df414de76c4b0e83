// Menu texts: a string in a bitmap or GDI font laid out line by line in its extent
// rectangle with the flags of DrawText, clipped to its box; edit fields show a blinking
// caret or a blinking highlighted character.
#pragma once
#include <cstdint>

#include "menus/menu_scene.h"

constexpr uint8_t C_ucMenuFontBitmap = 0, C_ucMenuFontGdi = 1;
constexpr uint8_t C_ucMenuTextPlain = 0, C_ucMenuTextCaret = 1, C_ucMenuTextHighlight = 2;

struct stMenuText {
  float *a8_fExtent; // corners top-left, top-right, bottom-right, bottom-left, each (x, y)
  float *a8_fBox;    // the same; glyphs are clipped to it
  uint8_t ucFontKind;
  void *p_vFont; // stMenuGlyphFont or stMenuGdiFont
  int32_t lFlags;
  const char *szText;
  uint8_t ucInverse;
  int32_t lCaret;
  uint8_t ucMode;
};

float Menu_fn_fFirstBaseline(const stMenuText *p_stText, int32_t *p_lLineCount);
// The x of the line that starts at lStart; *p_lEnd is where the next line starts (always
// past lStart while the text goes on).
float Menu_fn_fLayoutLine(const stMenuText *p_stText, int32_t lStart, int32_t *p_lEnd);
void Menu_fn_vDrawBitmapText(stMenuSurface *p_stSurface, stMenuText *p_stText);
// Sets the extent's bottom from the number of lines; returns that number.
int32_t Menu_fn_lMeasureText(stMenuText *p_stText);
// Sets the extent's right edge so that the text holds on one line.
void Menu_fn_vMeasureTextWidth(stMenuText *p_stText);
void Menu_fn_vDrawGdiText(stMenuSurface *p_stSurface, const stMenuText *p_stText);
// The blink phase of the caret is g_ucMenuBlink (menus/menu_services.h).
// With the flag set draws a bitmap-font text, with the flag 0 a GDI-font text.
void Menu_fn_vDrawTextObject(stMenuSurface *p_stSurface, stMenu2DObject *p_stObject, uint8_t ucFlag);
