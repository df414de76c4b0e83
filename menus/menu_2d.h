// The records of the menus' 2D scene: 2D objects, their image, text and line records, the
// bitmap-font and GDI-font records, the weighting tables of the alpha blend; their
// creation, field setters and freeing. Everything is allocated in the dynamic mode of the
// memory manager; a failure is a warning of the engine's module.
#pragma once
#include <cstdint>

#include "menus/menu_image.h"
#include "menus/menu_scene.h"
#include "menus/menu_text.h"

// An image record with the attributes the draw passes do not read; images made here
// (the resource cache's among them) are of this record.
struct stMenuImageRecord {
  stMenuImage stImage;
  int32_t a2_lValues[2];
  uint8_t ucMode;       // two bits
  int32_t a5_lBlock[5]; // the third is read as a float
  uint8_t ucByte;
  float fFloat;
};

extern uint8_t g_a2_ucMenuBlend64[64][64];
extern uint8_t g_a2_ucMenuBlend32[64][32];

bool Menu_fn_bCreateSprite(stMenu2DObject **pp_stOut, stMenuImage *p_stImage, int16_t wLayer,
                           stMenu2DObject *p_stFirstChild, stMenu2DObject *p_stPrevious, stMenu2DObject *p_stNext,
                           stMenu2DObject *p_stParent, float fAngle, float fScaleX, float fScaleY, float fX, float fY,
                           int32_t lAreaIndex, int32_t lObjectIndex);
bool Menu_fn_bCreateLineRecord(stMenuLine **pp_stOut, int32_t lColour, int32_t lX0, int32_t lY0, int32_t lX1,
                               int32_t lY1);
void Menu_fn_vAttachLine(stMenu2DObject *p_stObject, float fX0, float fY0, float fX1, float fY1, int32_t lColour);
void Menu_fn_vAttachImageRecord(stMenu2DObject *p_stObject, float fWidth, float fHeight, int32_t lValue1,
                                int32_t lValue2, uint16_t *p_uwPixels, uint8_t ucMode, uint8_t ucHasTransparency,
                                uint8_t ucByte, const int32_t *a5_lBlock);
void Menu_fn_vAttachImage(stMenu2DObject *p_stObject, uint16_t *p_uwPixels, uint8_t ucHasTransparency);
bool Menu_fn_bCreateImageRecord(stMenuImage **pp_stOut, uint16_t *p_uwPixels, uint8_t ucHasTransparency);
void Menu_fn_vAttachTextRecord(stMenu2DObject *p_stObject, uint8_t ucFontType, void *p_vFont, int32_t lFormat);
bool Menu_fn_bCreateBitmapFontRecord(stMenuGlyphFont **pp_stOut);
bool Menu_fn_bCreateGdiFontRecord(stMenuGdiFont **pp_stOut);
void Menu_fn_vInitTransform(stMenu2DTransform *p_stTransform);
void Menu_fn_vBuildBlendTables();

void Menu_fn_vSetObjectScale(stMenu2DObject *p_stObject, float fScaleX, float fScaleY);
void Menu_fn_vSetObjectAngle(stMenu2DObject *p_stObject, float fAngle);
void Menu_fn_vSetObjectTransformPair(stMenu2DObject *p_stObject, float fA, float fB);
void Menu_fn_vSetTextString(stMenu2DObject *p_stObject, const char *szText);
void Menu_fn_vSetTextColourState(stMenu2DObject *p_stObject, uint8_t ucState);
void Menu_fn_vSetCaretPosition(stMenu2DObject *p_stObject, int32_t lPosition);
int32_t Menu_fn_lGetCaretPosition(const stMenu2DObject *p_stObject);
void Menu_fn_vSetCaretMode(stMenu2DObject *p_stObject, uint8_t ucMode);
uint8_t Menu_fn_ucGetCaretMode(const stMenu2DObject *p_stObject);
void Menu_fn_vSetTextBox(stMenuText *p_stText, float fX, float fY, float fWidth, float fHeight);
void Menu_fn_vSetClipBox(stMenuText *p_stText, float fX, float fY, float fWidth, float fHeight);
void Menu_fn_vMoveTextBox(stMenuText *p_stText, float fDx, float fDy);
void Menu_fn_vMoveClipBox(stMenuText *p_stText, float fDx, float fDy);
// The image attributes, on a sprite whose image is an stMenuImageRecord.
void Menu_fn_vSetImageMode(stMenu2DObject *p_stObject, uint8_t ucMode);
void Menu_fn_vSetImageBlockFloat(stMenu2DObject *p_stObject, float fValue);
void Menu_fn_vSetImageBlockValue(stMenu2DObject *p_stObject, int32_t lValue);
void Menu_fn_vSetImageByte(stMenu2DObject *p_stObject, uint8_t ucValue);
void Menu_fn_vSetImageFloat(stMenu2DObject *p_stObject, float fValue);
void Menu_fn_vSetImageBlockFloatTree(stMenu2DObject *p_stObject, float fValue);
void Menu_fn_vSetImageBlockValueTree(stMenu2DObject *p_stObject, int32_t lValue);
void Menu_fn_vSetImageByteTree(stMenu2DObject *p_stObject, uint8_t ucValue);
void Menu_fn_vSetImageFloatTree(stMenu2DObject *p_stObject, float fValue);

void Menu_fn_vFree2DObject(stMenu2DObject **pp_stObject);
void Menu_fn_vFree2DTree(stMenu2DObject **pp_stRoot);
void Menu_fn_vFreeTextRecord(stMenuText **pp_stText);
void Menu_fn_vFreeImageRecord(stMenuImage *p_stImage);
void Menu_fn_vFreeBitmapFontRecord(stMenuGlyphFont *p_stFont);
void Menu_fn_vFreeGdiFontRecord(stMenuGdiFont *p_stFont);
void Menu_fn_vFreeRecord(void **pp_vRecord);
