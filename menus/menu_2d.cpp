// The menus' 2D scene records.
#include "menus/menu_2d.h"

#include <atomic>
#include <cstring>

#include "core/mmg.h"
#include "menus/menu_gdi.h"
#include "menus/menu_module.h"

// Rows are the weight, 0 to 63, and columns the channel value; an entry is the value scaled by
// weight / 63. The table holds zeros until Menu_fn_vBuildBlendTables has run, so a blend before
// that reads 0 for any input.
uint8_t g_a2_ucMenuBlend64[64][64];
// The same weighting for channel values of 0 to 31, with the weight still running to 63.
uint8_t g_a2_ucMenuBlend32[64][32];

namespace {

// Returns zeroed memory or null. The creators lean on the zeros: a field they don't set is a null
// link, a null pointer or 0. The dynamic mode is selected on each call because the memory
// manager's mode is shared state that other code may have changed.
void *fn_p_vAlloc(size_t ulSize) {
  MEM_fn_vSelectDynamic();
  void *p_v = MEM_fn_p_vAlloc(ulSize);
  if (p_v == nullptr) {
    // The warning is raised here only if the memory manager's own error could not be translated
    // into one.
    if (!Menu_fn_bTranslateMemoryError(C_uwMenuErrNo2DObject)) Menu_fn_vRaiseWarning(C_uwMenuErrNo2DObject);
    return nullptr;
  }
  std::memset(p_v, 0, ulSize);
  return p_v;
}

// Null is accepted, so clean-up code can pass pointers that were never allocated. The block must
// come from the dynamic mode, which is selected again before the release.
void fn_vFree(void *p_v) {
  if (p_v == nullptr) return;
  MEM_fn_vSelectDynamic();
  MEM_fn_vFree(p_v);
  Menu_fn_bTranslateMemoryError(C_uwMenuEngineErrFree);
}

// Gives null for a null object or one of another kind, which makes the text setters do nothing on
// it instead of writing into a record of another type.
stMenuText *fn_p_stText(const stMenu2DObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->ucKind != C_ucMenu2DText) return nullptr;
  return static_cast<stMenuText *>(p_stObject->p_vData);
}

stMenuImageRecord *fn_p_stImageRecord(const stMenu2DObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->ucKind != C_ucMenu2DSprite) return nullptr;
  // The cast holds because stImage is the first member of stMenuImageRecord, so both share one
  // address. A sprite given a bare stMenuImage must not reach this point, as the attribute fields
  // would lie past its end.
  return static_cast<stMenuImageRecord *>(p_stObject->p_vData);
}

// Applies the setter to the object, then to each child with its own subtree.
template <class F> void fn_vTree(stMenu2DObject *p_stObject, const F &fn) {
  if (p_stObject == nullptr) return;
  fn(p_stObject);
  // Starts at the first child, so siblings of the object first passed in are not touched. The
  // recursion goes as deep as the tree.
  for (stMenu2DObject *p_st = p_stObject->p_stFirstChild; p_st != nullptr; p_st = p_st->p_stNextSibling)
    fn_vTree(p_st, fn);
}

} // namespace

// ---- creation ----

void Menu_fn_vInitTransform(stMenu2DTransform *p_stTransform) {
  std::memset(p_stTransform, 0, sizeof *p_stTransform);
  p_stTransform->fScaleX = p_stTransform->fScaleY = 1.0f;
  float a4_fRotation[4];
  Menu_fn_vMakeRotation(a4_fRotation, 0.0f);
  Menu_fn_vMakeScale(p_stTransform->a4_fScale, 1.0f, 1.0f);
  // The matrix is rotation times scale, the same order as in Menu_fn_bCreate2DObject; angle 0 and
  // scale 1 make it the identity.
  Menu_fn_vMultiplyMatrix(a4_fRotation, p_stTransform->a4_fScale, p_stTransform->a4_fMatrix);
}

// The links are stored in the new object only: the parent, the siblings and the child passed in
// are not changed to point back, so the caller has to complete the chain. On failure *pp_stOut is
// null.
bool Menu_fn_bCreate2DObject(stMenu2DObject **pp_stOut, int16_t wLayer, stMenu2DObject *p_stFirstChild,
                             stMenu2DObject *p_stPrevious, stMenu2DObject *p_stNext, stMenu2DObject *p_stParent,
                             uint8_t ucKind, float fAngle, float fScaleX, float fScaleY, float fX, float fY,
                             int32_t lAreaIndex, int32_t lObjectIndex) {
  auto *p_st = static_cast<stMenu2DObject *>(fn_p_vAlloc(sizeof(stMenu2DObject)));
  *pp_stOut = p_st;
  if (p_st == nullptr) return false;
  p_st->wLayer = wLayer;
  Menu_fn_vInitTransform(&p_st->stLocal);
  // The world transform stays at the identity here; the angle, scale and position given go into
  // the local one only.
  Menu_fn_vInitTransform(&p_st->stWorld);
  p_st->stLocal.fAngle = fAngle;
  p_st->stLocal.fScaleX = fScaleX;
  p_st->stLocal.fScaleY = fScaleY;
  p_st->stLocal.fX = fX;
  p_st->stLocal.fY = fY;
  float a4_fRotation[4];
  // Menu_fn_vInitTransform built the matrices for angle 0 and scale 1, so they are built again
  // from the real values; otherwise they would disagree with fAngle and the scale fields.
  Menu_fn_vMakeRotation(a4_fRotation, fAngle);
  Menu_fn_vMakeScale(p_st->stLocal.a4_fScale, fScaleX, fScaleY);
  Menu_fn_vMultiplyMatrix(a4_fRotation, p_st->stLocal.a4_fScale, p_st->stLocal.a4_fMatrix);
  p_st->p_stFirstChild = p_stFirstChild;
  p_st->p_stPrevSibling = p_stPrevious;
  p_st->p_stNextSibling = p_stNext;
  p_st->p_stParent = p_stParent;
  p_st->ucKind = ucKind;
  p_st->lOwnerArea = lAreaIndex;
  p_st->lOwnerObject = lObjectIndex;
  return true;
}

// The sprite keeps the image pointer without copying the image, so several sprites may show one
// image, and freeing the object does not free it. For the attribute setters the image must be the
// head of an stMenuImageRecord.
bool Menu_fn_bCreateSprite(stMenu2DObject **pp_stOut, stMenuImage *p_stImage, int16_t wLayer,
                           stMenu2DObject *p_stFirstChild, stMenu2DObject *p_stPrevious, stMenu2DObject *p_stNext,
                           stMenu2DObject *p_stParent, float fAngle, float fScaleX, float fScaleY, float fX, float fY,
                           int32_t lAreaIndex, int32_t lObjectIndex) {
  if (!Menu_fn_bCreate2DObject(pp_stOut, wLayer, p_stFirstChild, p_stPrevious, p_stNext, p_stParent, C_ucMenu2DSprite,
                               fAngle, fScaleX, fScaleY, fX, fY, lAreaIndex, lObjectIndex))
    return false;
  (*pp_stOut)->p_vData = p_stImage;
  return true;
}

bool Menu_fn_bCreateLineRecord(stMenuLine **pp_stOut, int32_t lColour, int32_t lX0, int32_t lY0, int32_t lX1,
                               int32_t lY1) {
  auto *p_st = static_cast<stMenuLine *>(fn_p_vAlloc(sizeof(stMenuLine)));
  *pp_stOut = p_st;
  if (p_st == nullptr) return false;
  *p_st = stMenuLine{lColour, static_cast<float>(lX0), static_cast<float>(lY0), static_cast<float>(lX1),
                     static_cast<float>(lY1)};
  return true;
}

// Any p_vData the object had is overwritten, not freed, so its owner must release it first.
void Menu_fn_vAttachLine(stMenu2DObject *p_stObject, float fX0, float fY0, float fX1, float fY1, int32_t lColour) {
  auto *p_st = static_cast<stMenuLine *>(fn_p_vAlloc(sizeof(stMenuLine)));
  p_stObject->p_vData = p_st;
  if (p_st == nullptr) {
    // With no record the object is turned into kind none, so that its null data is not taken for a
    // line.
    p_stObject->ucKind = C_ucMenu2DNone;
    return;
  }
  *p_st = stMenuLine{lColour, fX0, fY0, fX1, fY1};
  p_stObject->ucKind = C_ucMenu2DLine;
}

// The pixels are not copied: the record holds the caller's pointer. On success ucKind is left as
// it was, and the attribute setters find the record only if the object is a sprite.
void Menu_fn_vAttachImageRecord(stMenu2DObject *p_stObject, float fWidth, float fHeight, int32_t lValue1,
                                int32_t lValue2, uint16_t *p_uwPixels, uint8_t ucMode, uint8_t ucHasTransparency,
                                uint8_t ucByte, const int32_t *a5_lBlock) {
  auto *p_st = static_cast<stMenuImageRecord *>(fn_p_vAlloc(sizeof(stMenuImageRecord)));
  p_stObject->p_vData = p_st;
  if (p_st == nullptr) {
    p_stObject->ucKind = C_ucMenu2DNone;
    return;
  }
  p_st->stImage.fWidth = fWidth;
  p_st->stImage.fHeight = fHeight;
  p_st->stImage.p_uwPixels = p_uwPixels;
  p_st->stImage.bHasTransparency = ucHasTransparency;
  p_st->a2_lValues[0] = lValue1;
  p_st->a2_lValues[1] = lValue2;
  // Only the two low bits are kept, so a mode of 5 is stored as 1.
  p_st->ucMode = static_cast<uint8_t>(ucMode & 3);
  p_st->ucByte = ucByte;
  // Without a block the five values stay at the zeros of the allocation.
  if (a5_lBlock != nullptr) std::memcpy(p_st->a5_lBlock, a5_lBlock, sizeof p_st->a5_lBlock);
}

// Unlike Menu_fn_vAttachImageRecord this one makes the object a sprite itself, and leaves the
// width, height and attributes at 0.
void Menu_fn_vAttachImage(stMenu2DObject *p_stObject, uint16_t *p_uwPixels, uint8_t ucHasTransparency) {
  auto *p_st = static_cast<stMenuImageRecord *>(fn_p_vAlloc(sizeof(stMenuImageRecord)));
  p_stObject->p_vData = p_st;
  if (p_st == nullptr) {
    p_stObject->ucKind = C_ucMenu2DNone;
    return;
  }
  p_st->stImage.p_uwPixels = p_uwPixels;
  p_st->stImage.bHasTransparency = ucHasTransparency;
  p_stObject->ucKind = C_ucMenu2DSprite;
}

// Hands out the address of the record's first member, which is also the address of the whole
// block, so Menu_fn_vFreeImageRecord can free the record through it.
bool Menu_fn_bCreateImageRecord(stMenuImage **pp_stOut, uint16_t *p_uwPixels, uint8_t ucHasTransparency) {
  auto *p_st = static_cast<stMenuImageRecord *>(fn_p_vAlloc(sizeof(stMenuImageRecord)));
  *pp_stOut = p_st != nullptr ? &p_st->stImage : nullptr;
  if (p_st == nullptr) return false;
  p_st->stImage.p_uwPixels = p_uwPixels;
  p_st->stImage.bHasTransparency = ucHasTransparency;
  return true;
}

// A text record owns two separate arrays of eight floats, four x, y corners each: a8_fExtent for
// the text box and a8_fBox for the clip box. Both start as zeros until the box setters fill them.
void Menu_fn_vAttachTextRecord(stMenu2DObject *p_stObject, uint8_t ucFontType, void *p_vFont, int32_t lFormat) {
  auto *p_st = static_cast<stMenuText *>(fn_p_vAlloc(sizeof(stMenuText)));
  p_stObject->p_vData = p_st;
  if (p_st == nullptr) return;
  p_st->a8_fExtent = static_cast<float *>(fn_p_vAlloc(8 * sizeof(float)));
  // The second array is tried only after the first succeeded, so one shortage doesn't bring two
  // warnings.
  p_st->a8_fBox = p_st->a8_fExtent != nullptr ? static_cast<float *>(fn_p_vAlloc(8 * sizeof(float))) : nullptr;
  if (p_st->a8_fExtent == nullptr || p_st->a8_fBox == nullptr) {
    // a8_fBox is null in both cases that lead here, so only the first array and the record need
    // freeing.
    fn_vFree(p_st->a8_fExtent);
    fn_vFree(p_st);
    p_stObject->p_vData = nullptr;
    p_stObject->ucKind = C_ucMenu2DNone;
    return;
  }
  p_st->ucFontKind = ucFontType;
  // The font pointer is kept for the bitmap and GDI kinds alone; for another kind p_vFont stays
  // null whatever was passed.
  if (ucFontType == C_ucMenuFontBitmap || ucFontType == C_ucMenuFontGdi) p_st->p_vFont = p_vFont;
  p_st->lFlags = lFormat;
}

bool Menu_fn_bCreateBitmapFontRecord(stMenuGlyphFont **pp_stOut) {
  *pp_stOut = static_cast<stMenuGlyphFont *>(fn_p_vAlloc(sizeof(stMenuGlyphFont)));
  return *pp_stOut != nullptr;
}

bool Menu_fn_bCreateGdiFontRecord(stMenuGdiFont **pp_stOut) {
  *pp_stOut = static_cast<stMenuGdiFont *>(fn_p_vAlloc(sizeof(stMenuGdiFont)));
  return *pp_stOut != nullptr;
}

// Integer division truncates: weight 32 on value 31 gives 992 / 63 = 15. Weight 63 returns the
// value unchanged and weight 0 gives 0, and no product exceeds 63, so the byte can't overflow.
void Menu_fn_vBuildBlendTables() {
  for (int32_t i = 0; i < 64; ++i) {
    for (int32_t j = 0; j < 64; ++j) g_a2_ucMenuBlend64[i][j] = static_cast<uint8_t>(i * j / 63);
    for (int32_t j = 0; j < 32; ++j) g_a2_ucMenuBlend32[i][j] = static_cast<uint8_t>(i * j / 63);
  }
}

// ---- setters ----

void Menu_fn_vSetObjectPosition(stMenu2DObject *p_stObject, float fX, float fY) {
  p_stObject->stLocal.fX = fX;
  p_stObject->stLocal.fY = fY;
}

// Stores the factors only. a4_fScale and a4_fMatrix keep their former values until something
// rebuilds them, and the same goes for the angle setter.
void Menu_fn_vSetObjectScale(stMenu2DObject *p_stObject, float fScaleX, float fScaleY) {
  p_stObject->stLocal.fScaleX = fScaleX;
  p_stObject->stLocal.fScaleY = fScaleY;
}

void Menu_fn_vSetObjectAngle(stMenu2DObject *p_stObject, float fAngle) { p_stObject->stLocal.fAngle = fAngle; }

// Writes the first two entries of the scale matrix directly, leaving fScaleX, fScaleY and the
// combined matrix as they are.
void Menu_fn_vSetObjectTransformPair(stMenu2DObject *p_stObject, float fA, float fB) {
  p_stObject->stLocal.a4_fScale[0] = fA;
  p_stObject->stLocal.a4_fScale[1] = fB;
}

void Menu_fn_vSetTextString(stMenu2DObject *p_stObject, const char *szText) {
  // The pointer is stored, not the characters, so the string must live as long as the object shows
  // it.
  if (stMenuText *p_st = fn_p_stText(p_stObject)) p_st->szText = szText;
}

void Menu_fn_vSetTextColourState(stMenu2DObject *p_stObject, uint8_t ucState) {
  if (stMenuText *p_st = fn_p_stText(p_stObject)) p_st->ucInverse = ucState;
}

void Menu_fn_vSetCaretPosition(stMenu2DObject *p_stObject, int32_t lPosition) {
  if (stMenuText *p_st = fn_p_stText(p_stObject)) p_st->lCaret = lPosition;
}

int32_t Menu_fn_lGetCaretPosition(const stMenu2DObject *p_stObject) {
  const stMenuText *p_st = fn_p_stText(p_stObject);
  // 0 is also the answer for an object without a text record, so it doesn't prove that a caret
  // stands at the start.
  return p_st != nullptr ? p_st->lCaret : 0;
}

void Menu_fn_vSetCaretMode(stMenu2DObject *p_stObject, uint8_t ucMode) {
  if (stMenuText *p_st = fn_p_stText(p_stObject)) p_st->ucMode = ucMode;
}

uint8_t Menu_fn_ucGetCaretMode(const stMenu2DObject *p_stObject) {
  const stMenuText *p_st = fn_p_stText(p_stObject);
  return p_st != nullptr ? p_st->ucMode : 0;
}

void Menu_fn_vMakeRectangle(float *a8_fCorners, float fX, float fY, float fW, float fH) {
  // The far corners are the last pixels inside, hence the -1: x 10 with width 5 gives a right edge
  // of 14. The corners run top left, top right, bottom right, bottom left.
  const float fRight = fX + fW - 1.0f, fBottom = fY + fH - 1.0f;
  const float a8_f[8] = {fX, fY, fRight, fY, fRight, fBottom, fX, fBottom};
  std::memcpy(a8_fCorners, a8_f, sizeof a8_f);
}

// The text box is the a8_fExtent array, while a8_fBox belongs to Menu_fn_vSetClipBox.
void Menu_fn_vSetTextBox(stMenuText *p_stText, float fX, float fY, float fWidth, float fHeight) {
  if (p_stText != nullptr && p_stText->a8_fExtent != nullptr)
    Menu_fn_vMakeRectangle(p_stText->a8_fExtent, fX, fY, fWidth, fHeight);
}

void Menu_fn_vSetClipBox(stMenuText *p_stText, float fX, float fY, float fWidth, float fHeight) {
  if (p_stText != nullptr && p_stText->a8_fBox != nullptr)
    Menu_fn_vMakeRectangle(p_stText->a8_fBox, fX, fY, fWidth, fHeight);
}

namespace {
void fn_vMoveBox(float *a8_f, float fDx, float fDy) {
  if (a8_f == nullptr) return;
  // Even entries are x and odd ones y, so each step shifts one corner and the size is kept.
  for (int32_t i = 0; i < 8; i += 2) {
    a8_f[i] += fDx;
    a8_f[i + 1] += fDy;
  }
}
} // namespace

void Menu_fn_vMoveTextBox(stMenuText *p_stText, float fDx, float fDy) {
  if (p_stText != nullptr) fn_vMoveBox(p_stText->a8_fExtent, fDx, fDy);
}

void Menu_fn_vMoveClipBox(stMenuText *p_stText, float fDx, float fDy) {
  if (p_stText != nullptr) fn_vMoveBox(p_stText->a8_fBox, fDx, fDy);
}

void Menu_fn_vSetImageMode(stMenu2DObject *p_stObject, uint8_t ucMode) {
  if (stMenuImageRecord *p_st = fn_p_stImageRecord(p_stObject)) p_st->ucMode = static_cast<uint8_t>(ucMode & 3);
}

void Menu_fn_vSetImageBlockFloat(stMenu2DObject *p_stObject, float fValue) {
  // The float's bits are copied into the integer slot without conversion: 1.0 is stored as
  // 0x3F800000, and a reader must take it back as a float.
  if (stMenuImageRecord *p_st = fn_p_stImageRecord(p_stObject)) std::memcpy(&p_st->a5_lBlock[2], &fValue, 4);
}

void Menu_fn_vSetImageBlockValue(stMenu2DObject *p_stObject, int32_t lValue) {
  if (stMenuImageRecord *p_st = fn_p_stImageRecord(p_stObject)) p_st->a5_lBlock[3] = lValue;
}

void Menu_fn_vSetImageByte(stMenu2DObject *p_stObject, uint8_t ucValue) {
  if (stMenuImageRecord *p_st = fn_p_stImageRecord(p_stObject)) p_st->ucByte = ucValue;
}

void Menu_fn_vSetImageFloat(stMenu2DObject *p_stObject, float fValue) {
  if (stMenuImageRecord *p_st = fn_p_stImageRecord(p_stObject)) p_st->fFloat = fValue;
}

void Menu_fn_vSetImageBlockFloatTree(stMenu2DObject *p_stObject, float fValue) {
  // Objects that aren't sprites are skipped by the setter, but their children are still visited.
  // This holds for the four tree setters.
  fn_vTree(p_stObject, [fValue](stMenu2DObject *p_st) { Menu_fn_vSetImageBlockFloat(p_st, fValue); });
}

void Menu_fn_vSetImageBlockValueTree(stMenu2DObject *p_stObject, int32_t lValue) {
  fn_vTree(p_stObject, [lValue](stMenu2DObject *p_st) { Menu_fn_vSetImageBlockValue(p_st, lValue); });
}

void Menu_fn_vSetImageByteTree(stMenu2DObject *p_stObject, uint8_t ucValue) {
  fn_vTree(p_stObject, [ucValue](stMenu2DObject *p_st) { Menu_fn_vSetImageByte(p_st, ucValue); });
}

void Menu_fn_vSetImageFloatTree(stMenu2DObject *p_stObject, float fValue) {
  fn_vTree(p_stObject, [fValue](stMenu2DObject *p_st) { Menu_fn_vSetImageFloat(p_st, fValue); });
}

// ---- freeing ----

void Menu_fn_vFree2DObject(stMenu2DObject **pp_stObject) {
  if (pp_stObject == nullptr) return;
  fn_vFree(*pp_stObject);
  *pp_stObject = nullptr;
}

// Frees children before parents without recursion, cutting links as it goes. With a root and
// children A and B, A goes first, B takes its place as first child and goes next, then the root.
// Only the object records are freed, so p_vData must be released or held elsewhere beforehand.
void Menu_fn_vFree2DTree(stMenu2DObject **pp_stRoot) {
  if (pp_stRoot == nullptr) return;
  stMenu2DObject *p_st = *pp_stRoot;
  while (p_st != nullptr) {
    while (p_st->p_stFirstChild != nullptr) p_st = p_st->p_stFirstChild;
    // The root is reached here once it has no children left. The test comes before the sibling
    // step, so the root's own siblings and parent are not walked.
    if (p_st == *pp_stRoot) {
      fn_vFree(p_st);
      *pp_stRoot = nullptr;
      return;
    }
    // Both links are read before the object is freed, as they lie in the freed memory.
    stMenu2DObject *p_stNext = p_st->p_stNextSibling;
    stMenu2DObject *p_stParent = p_st->p_stParent;
    if (p_stNext != nullptr) {
      // The sibling becomes its parent's first child and takes over the parent link.
      p_stNext->p_stParent = p_stParent;
      p_stNext->p_stPrevSibling = nullptr;
      // The parent must point at the sibling before the object is freed, or the walk would later
      // go down into freed memory. As the parent link is handed along, only the first child's has
      // to be right.
      if (p_stParent != nullptr) p_stParent->p_stFirstChild = p_stNext;
      fn_vFree(p_st);
      p_st = p_stNext;
    } else if (p_stParent != nullptr) {
      // Marks the parent as a leaf, so the next turn frees it instead of going down to the freed
      // child.
      p_stParent->p_stFirstChild = nullptr;
      fn_vFree(p_st);
      p_st = p_stParent;
    } else {
      // Mend: a last child that lost its parent link ends the walk instead of looping.
      fn_vFree(p_st);
      return;
    }
  }
}

// The two arrays go before the record that holds their pointers. The string and the font are not
// owned by the record and stay.
void Menu_fn_vFreeTextRecord(stMenuText **pp_stText) {
  if (pp_stText == nullptr || *pp_stText == nullptr) return;
  fn_vFree((*pp_stText)->a8_fExtent);
  fn_vFree((*pp_stText)->a8_fBox);
  fn_vFree(*pp_stText);
  *pp_stText = nullptr;
}

void Menu_fn_vFreeImageRecord(stMenuImage *p_stImage) {
  if (p_stImage == nullptr) return;
  // The record owns its pixels here, so they must come from the dynamic mode and not be shared
  // with another record.
  fn_vFree(p_stImage->p_uwPixels);
  fn_vFree(p_stImage);
}

void Menu_fn_vFreeBitmapFontRecord(stMenuGlyphFont *p_stFont) {
  if (p_stFont == nullptr) return;
  // The glyphs are reached through the font record, so they are released while it still exists.
  Menu_fn_vFreeFontGlyphs(p_stFont);
  fn_vFree(p_stFont);
}

void Menu_fn_vFreeGdiFontRecord(stMenuGdiFont *p_stFont) {
  if (p_stFont == nullptr) return;
  // A handle of 0 means no GDI font was made for the record, as when it has just been created.
  if (p_stFont->hFont != 0) Menu_fn_vDeleteFont(p_stFont->hFont);
  fn_vFree(p_stFont);
}

// For records that own no further memory, such as a line; anything their fields point to is not
// freed.
void Menu_fn_vFreeRecord(void **pp_vRecord) {
  if (pp_vRecord == nullptr) return;
  fn_vFree(*pp_vRecord);
  *pp_vRecord = nullptr;
}
