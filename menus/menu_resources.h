// The menus' resource cache (images, bitmap fonts, GDI fonts and whole text files, loaded
// once per kind and key) and the builders of the sprites and text graphics of objects.
#pragma once
#include <cstdint>

#include "menus/menu_kinds.h"

// Engine module warning: the cache is full and refuses another entry.
constexpr uint16_t C_uwMenuEngineErrCacheFull = 9;
constexpr int32_t C_lMenuFontBitmap = 0, C_lMenuFontGdi = 1, C_lMenuFontNone = 2;

stMenuImage *Menu_fn_p_stLoadImage(const char *szPath, int32_t lKey);
stMenuGlyphFont *Menu_fn_p_stLoadBitmapFont(const char *szPath, int32_t lKey);
stMenuGdiFont *Menu_fn_p_stLoadGdiFont(const char *szPath, int32_t lKey);
// The whole file, NUL-terminated; null when it cannot be opened or read, or is empty.
char *Menu_fn_szLoadTextFile(const char *szPath, int32_t lKey);
void Menu_fn_vReleaseImage(int32_t lKey);
void Menu_fn_vReleaseBitmapFont(int32_t lKey);
void Menu_fn_vReleaseGdiFont(int32_t lKey);
void Menu_fn_vReleaseTextFile(int32_t lKey);

// ".MBF" (any case) a bitmap font, ".MTF" a GDI font, anything else none.
int32_t Menu_fn_lFontFileKind(const char *szPath);

// A sprite on the layer at (x, y) owned by (area, object) showing the image of that path
// and key; an empty path or a failed load leaves it without image and the key -1.
void Menu_fn_vBuildImageSprite(stMenuGraphicSlot *p_stSlot, int32_t lLayer, float fX, float fY, int32_t lArea,
                               int32_t lObject, const char *szPath, int32_t lKey);

// The text graphics, from the object's description in that slot of the current page.
void Menu_fn_vBuildObjectText(stMenuObject *p_stObject, int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vBuildInstanceText(stMenuInstanceObject *p_stObject, int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vBuildScrollText(stMenuScrollTextObject *p_stObject, int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vBuildInstanceScrollText(stMenuInstanceScrollTextObject *p_stObject, int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vBuildEditText(stMenuEditBoxObject *p_stObject, int32_t lAreaSlot, int32_t lObject);
// A list line's text: from the list's description in that slot, or, with a slot of -1, in
// the text layout the list took from its first line (none while it has none).
void Menu_fn_vBuildListLineText(stMenuListLine *p_stLine, const stMenuListBoxObject *p_stList, int32_t lAreaSlot,
                                int32_t lObject);
