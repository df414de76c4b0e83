// The menus' GDI fonts: a table of created fonts (a font handle is its index + 1) and the
// text drawing with the flags of DrawText. Glyphs come from the game's own dot face scaled
// to the font's height, so a text gives the same pixels everywhere: a weight of 600 or
// more strokes every dot twice, italic shears the rows, underline and strike-out draw
// their lines.
#pragma once
#include <cstdint>

#include "menus/menu_scene.h"

struct stMenuGdiFontDesc;

constexpr int32_t C_lMenuNbGdiFonts = 64;
// DrawText flags of the menu texts (left and top are 0).
constexpr int32_t C_lDtCenter = 0x01, C_lDtRight = 0x02, C_lDtVCenter = 0x04, C_lDtBottom = 0x08, C_lDtWordBreak = 0x10,
                  C_lDtSingleLine = 0x20;
// Height of a font whose description gives none.
constexpr int32_t C_lMenuGdiDefaultHeight = 16;

// A new font from its description; 0 when the table is full.
int32_t Menu_fn_hCreateFont(const stMenuGdiFontDesc *p_stDesc);
void Menu_fn_vDeleteFont(int32_t hFont);
// The description of a font, null for a handle that names none.
const stMenuGdiFontDesc *Menu_fn_p_stGetFontDesc(int32_t hFont);
// Size of one character cell of a font: the advance and the line height in pixels.
void Menu_fn_vGetFontCell(int32_t hFont, int32_t *p_lAdvance, int32_t *p_lLineHeight);
// Draws a text into the rectangle (left, top, right, bottom; right and bottom excluded),
// clipped to it, in a colour 0x00BBGGRR.
void Menu_fn_vDrawTextInRect(stMenuSurface *p_stContext, int32_t hFont, uint32_t ulColour, const char *szText,
                             const int32_t *a4_lRect, int32_t lFlags);
