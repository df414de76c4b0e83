// The resource cache and the graphic builders of menu objects.
#include "menus/menu_resources.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "menus/menu_2d.h"
#include "menus/menu_desc_access.h"
#include "menus/menu_engine.h"
#include "menus/menu_image.h"
#include "menus/menu_module.h"
#include "platform/plat_path.h"

// ---- the cache ----

namespace {

// Keeps images, fonts and text files in one global table and builds the sprites and text graphics
// that show them. A load looks for its kind and key, checks for room, fills a new record from the
// file and appends it; on failure the record is freed and nothing is cached. The cache owns the
// data, so a returned pointer holds until the release for that kind and key. Text builders gather
// string, font and boxes into one source record, which a common routine turns into a 2D object;
// list lines may instead reuse a stored layout.
stMenuResource *fn_p_stFindResource(uint8_t ucKind, int32_t lKey) {
  // The kind is compared as well as the key, so the same number can serve an image and a font at
  // once.
  for (int32_t i = 0; i < g_lMenuNbResources; ++i)
    if (g_a_stMenuResources[i].ucKind == ucKind && g_a_stMenuResources[i].lKey == lKey) return &g_a_stMenuResources[i];
  return nullptr;
}

// A full table refuses a new entry with a warning, before anything is loaded.
bool fn_bTableFull() {
  if (g_lMenuNbResources < C_lMenuNbMaxResources) return false;
  Menu_fn_vRaiseWarning(C_uwMenuEngineErrCacheFull);
  return true;
}

// On false the data has not been taken: the caller still owns it and must free it.
bool fn_bAppendResource(uint8_t ucKind, int32_t lKey, void *p_vData) {
  if (g_lMenuNbResources >= C_lMenuNbMaxResources) return false;
  g_a_stMenuResources[g_lMenuNbResources++] = stMenuResource{ucKind, 0, lKey, p_vData};
  return true;
}

// The entry keeps its place and the count is unchanged, so pointers to other entries stay valid.
// Free the data first, as its pointer is lost here.
void fn_vClearResource(stMenuResource *p_st) { *p_st = stMenuResource{C_ucMenuResFree, 0, 0, nullptr}; }

} // namespace

// A hit returns the cached record without looking at the path, so a second path under the same key
// still gives the first image. A failed load leaves no entry, and the next call tries the file
// again.
stMenuImage *Menu_fn_p_stLoadImage(const char *szPath, int32_t lKey) {
  if (stMenuResource *p_st = fn_p_stFindResource(C_ucMenuResImage, lKey))
    return static_cast<stMenuImage *>(p_st->p_vData);
  if (fn_bTableFull()) return nullptr;
  stMenuImage *p_stImage = nullptr;
  if (!Menu_fn_bCreateImageRecord(&p_stImage, nullptr, 0) || p_stImage == nullptr) return nullptr;
  // The append runs only after a successful load. If either fails, this function still owns the
  // record and has to free it.
  if (!Menu_fn_bLoadImageFile(szPath, p_stImage) || !fn_bAppendResource(C_ucMenuResImage, lKey, p_stImage)) {
    Menu_fn_vFreeImageRecord(p_stImage);
    return nullptr;
  }
  return p_stImage;
}

stMenuGlyphFont *Menu_fn_p_stLoadBitmapFont(const char *szPath, int32_t lKey) {
  if (stMenuResource *p_st = fn_p_stFindResource(C_ucMenuResBitmapFont, lKey))
    return static_cast<stMenuGlyphFont *>(p_st->p_vData);
  if (fn_bTableFull()) return nullptr;
  stMenuGlyphFont *p_stFont = nullptr;
  if (!Menu_fn_bCreateBitmapFontRecord(&p_stFont) || p_stFont == nullptr) return nullptr;
  if (!Menu_fn_bLoadBitmapFont(szPath, p_stFont) || !fn_bAppendResource(C_ucMenuResBitmapFont, lKey, p_stFont)) {
    Menu_fn_vFreeBitmapFontRecord(p_stFont);
    return nullptr;
  }
  return p_stFont;
}

stMenuGdiFont *Menu_fn_p_stLoadGdiFont(const char *szPath, int32_t lKey) {
  if (stMenuResource *p_st = fn_p_stFindResource(C_ucMenuResGdiFont, lKey))
    return static_cast<stMenuGdiFont *>(p_st->p_vData);
  if (fn_bTableFull()) return nullptr;
  stMenuGdiFont *p_stFont = nullptr;
  if (!Menu_fn_bCreateGdiFontRecord(&p_stFont) || p_stFont == nullptr) return nullptr;
  if (!Menu_fn_bLoadGdiFont(szPath, p_stFont) || !fn_bAppendResource(C_ucMenuResGdiFont, lKey, p_stFont)) {
    Menu_fn_vFreeGdiFontRecord(p_stFont);
    return nullptr;
  }
  return p_stFont;
}

// An unknown key does nothing. No uses are counted: one release frees the record however many
// loads returned it, so no sprite may still be showing it.
void Menu_fn_vReleaseImage(int32_t lKey) {
  stMenuResource *p_st = fn_p_stFindResource(C_ucMenuResImage, lKey);
  if (p_st == nullptr) return;
  Menu_fn_vFreeImageRecord(static_cast<stMenuImage *>(p_st->p_vData));
  fn_vClearResource(p_st);
}

void Menu_fn_vReleaseBitmapFont(int32_t lKey) {
  stMenuResource *p_st = fn_p_stFindResource(C_ucMenuResBitmapFont, lKey);
  if (p_st == nullptr) return;
  Menu_fn_vFreeBitmapFontRecord(static_cast<stMenuGlyphFont *>(p_st->p_vData));
  fn_vClearResource(p_st);
}

void Menu_fn_vReleaseGdiFont(int32_t lKey) {
  stMenuResource *p_st = fn_p_stFindResource(C_ucMenuResGdiFont, lKey);
  if (p_st == nullptr) return;
  Menu_fn_vFreeGdiFontRecord(static_cast<stMenuGdiFont *>(p_st->p_vData));
  fn_vClearResource(p_st);
}

// The text is allocated in the page block and belongs to the cache; callers must not free it
// themselves.
char *Menu_fn_szLoadTextFile(const char *szPath, int32_t lKey) {
  if (stMenuResource *p_st = fn_p_stFindResource(C_ucMenuResTextFile, lKey)) return static_cast<char *>(p_st->p_vData);
  if (fn_bTableFull()) return nullptr;
  // An object without a text file names the menu folder itself: a folder gives no text,
  // though this system opens it as a file.
  if (!PLT_fn_bFileExists(szPath)) return nullptr;
  FILE *p_xFile = PLT_fn_p_xOpenFile(szPath, "rb");
  if (p_xFile == nullptr) return nullptr;
  // Stays -1 when the size cannot be found. Like the 0 of an empty file, it fails the test below,
  // so nothing is allocated.
  long lSize = -1;
  if (std::fseek(p_xFile, 0, SEEK_END) == 0) lSize = std::ftell(p_xFile);
  char *sz = nullptr;
  // One extra byte holds the terminator: a 12-byte file takes 13 bytes and the zero goes to index
  // 12.
  if (lSize > 0 && std::fseek(p_xFile, 0, SEEK_SET) == 0)
    sz = static_cast<char *>(Menu_fn_p_vBlockAlloc(C_ucMenuPageBlockId, static_cast<size_t>(lSize) + 1));
  const bool bRead =
      sz != nullptr && std::fread(sz, 1, static_cast<size_t>(lSize), p_xFile) == static_cast<size_t>(lSize);
  // Closed before the result is judged, so the failure path has only the buffer to give back.
  std::fclose(p_xFile);
  if (!bRead || !fn_bAppendResource(C_ucMenuResTextFile, lKey, sz)) {
    Menu_fn_vBlockFree(C_ucMenuPageBlockId, sz);
    return nullptr;
  }
  sz[lSize] = 0;
  return sz;
}

void Menu_fn_vReleaseTextFile(int32_t lKey) {
  stMenuResource *p_st = fn_p_stFindResource(C_ucMenuResTextFile, lKey);
  if (p_st == nullptr) return;
  // The block id must be the one the load allocated from.
  Menu_fn_vBlockFree(C_ucMenuPageBlockId, p_st->p_vData);
  fn_vClearResource(p_st);
}

// ---- the builders ----

int32_t Menu_fn_lFontFileKind(const char *szPath) {
  const size_t ulLength = szPath != nullptr ? std::strlen(szPath) : 0;
  // Guards the step back of four characters below: a shorter name would put the pointer before the
  // string.
  if (ulLength <= 3) return C_lMenuFontNone;
  // Points at the dot of a three-letter extension: "menu.mtf" has 8 characters, so this is index
  // 4, ".mtf".
  const char *szEnd = szPath + ulLength - 4;
  if (szEnd[0] != '.') return C_lMenuFontNone;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  const char c1 = static_cast<char>(std::toupper(static_cast<unsigned char>(szEnd[1])));
  const char c2 = static_cast<char>(std::toupper(static_cast<unsigned char>(szEnd[2])));
  const char c3 = static_cast<char>(std::toupper(static_cast<unsigned char>(szEnd[3])));
  if (c1 == 'M' && c2 == 'B' && c3 == 'F') return C_lMenuFontBitmap;
  if (c1 == 'M' && c2 == 'T' && c3 == 'F') return C_lMenuFontGdi;
  return C_lMenuFontNone;
}

// The slot is reset first, so it never keeps an old pointer when creation fails. Without an image
// the 2D object still exists at its position, but has no kind and no data.
void Menu_fn_vBuildImageSprite(stMenuGraphicSlot *p_stSlot, int32_t lLayer, float fX, float fY, int32_t lArea,
                               int32_t lObject, const char *szPath, int32_t lKey) {
  *p_stSlot = stMenuGraphicSlot{nullptr, -1};
  if (!Menu_fn_bCreate2DObject(&p_stSlot->p_st2D, static_cast<int16_t>(lLayer), nullptr, nullptr, nullptr, nullptr,
                               C_ucMenu2DSprite, 0.0f, 1.0f, 1.0f, fX, fY, lArea, lObject) ||
      p_stSlot->p_st2D == nullptr)
    return;
  stMenuImage *p_stImage = szPath != nullptr && szPath[0] != 0 ? Menu_fn_p_stLoadImage(szPath, lKey) : nullptr;
  if (p_stImage == nullptr) {
    p_stSlot->p_st2D->ucKind = C_ucMenu2DNone;
    p_stSlot->p_st2D->p_vData = nullptr;
    return;
  }
  p_stSlot->p_st2D->p_vData = p_stImage;
  // Set last: a key other than -1 in the slot means that the image was loaded.
  p_stSlot->lKey = lKey;
}

namespace {

// What a text graphic is built from.
struct stTextSource {
  // Borrowed, not owned: it has to stay valid until the text graphic is built.
  const char *szText;
  int32_t lFontKey;
  char szFontPath[C_ulMenuPathSize];
  int32_t lLayer;
  int32_t lFormat;
  int32_t a4_lTextBox[4]; // left, top, right, bottom
  int32_t a4_lClipBox[4];
  int32_t lMeasure; // 0 none, 1 with word wrap, 2 on one line
};

// Fills everything but the string, which the caller sets. It overwrites both boxes and the measure
// mode, so a builder that wants other values must set them after this call.
void fn_vReadObjectText(stTextSource *p_st, int32_t lAreaSlot, int32_t lObject) {
  Menu_fn_vGetFontKey(&p_st->lFontKey, lAreaSlot, lObject);
  Menu_fn_vGetFontPath(p_st->szFontPath, lAreaSlot, lObject);
  Menu_fn_vGetTextLayer(&p_st->lLayer, lAreaSlot, lObject);
  Menu_fn_vGetTextFormat(&p_st->lFormat, lAreaSlot, lObject);
  Menu_fn_vGetTextBox(p_st->a4_lTextBox, lAreaSlot, lObject);
  Menu_fn_vGetClipBox(p_st->a4_lClipBox, lAreaSlot, lObject);
  p_st->lMeasure = 0;
}

// Creates the 2D object, finds the font through the cache, then attaches and fills a text record.
// Each failure returns with the slot's key still -1; once the 2D object exists it stays in the
// slot with no kind.
void fn_vBuildText(stMenuGraphicSlot *p_stSlot, const stTextSource &st) {
  *p_stSlot = stMenuGraphicSlot{nullptr, -1};
  if (!Menu_fn_bCreate2DObject(&p_stSlot->p_st2D, static_cast<int16_t>(st.lLayer), nullptr, nullptr, nullptr, nullptr,
                               C_ucMenu2DText, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1, -1) ||
      p_stSlot->p_st2D == nullptr)
    return;
  stMenu2DObject *p_st2D = p_stSlot->p_st2D;
  // The extension decides which loader runs. An unknown one leaves the font null and ends in the
  // same branch as a failed load.
  const int32_t lKind = Menu_fn_lFontFileKind(st.szFontPath);
  void *p_vFont = nullptr;
  if (lKind == C_lMenuFontBitmap) p_vFont = Menu_fn_p_stLoadBitmapFont(st.szFontPath, st.lFontKey);
  else if (lKind == C_lMenuFontGdi) p_vFont = Menu_fn_p_stLoadGdiFont(st.szFontPath, st.lFontKey);
  if (p_vFont == nullptr) {
    p_st2D->ucKind = C_ucMenu2DNone;
    p_st2D->p_vData = nullptr;
    return;
  }
  // Only the bitmap and GDI kinds reach this line, so the kind tells the record what type the
  // untyped font pointer has.
  Menu_fn_vAttachTextRecord(p_st2D, static_cast<uint8_t>(lKind), p_vFont, st.lFormat);
  auto *p_stText = static_cast<stMenuText *>(p_st2D->p_vData);
  if (p_stText == nullptr) {
    p_st2D->ucKind = C_ucMenu2DNone;
    return;
  }
  Menu_fn_vSetTextString(p_st2D, st.szText != nullptr ? st.szText : "");
  const int32_t *a4_lT = st.a4_lTextBox, *a4_lC = st.a4_lClipBox;
  // Corners become origin and size: a box of 10, 20, 110, 50 is passed as x 10, y 20, width 100,
  // height 30.
  Menu_fn_vSetTextBox(p_stText, static_cast<float>(a4_lT[0]), static_cast<float>(a4_lT[1]),
                      static_cast<float>(a4_lT[2] - a4_lT[0]), static_cast<float>(a4_lT[3] - a4_lT[1]));
  // Measuring receives nothing but the text record, so the string and the box must already be in
  // it.
  if (st.lMeasure == 1) Menu_fn_lMeasureText(p_stText);
  else if (st.lMeasure == 2) Menu_fn_vMeasureTextWidth(p_stText);
  Menu_fn_vSetClipBox(p_stText, static_cast<float>(a4_lC[0]), static_cast<float>(a4_lC[1]),
                      static_cast<float>(a4_lC[2] - a4_lC[0]), static_cast<float>(a4_lC[3] - a4_lC[1]));
  p_stSlot->lKey = st.lFontKey;
}

bool fn_bNoText(const char *sz) { return sz == nullptr || sz[0] == 0; }

// Null means there is no current item (no array, index out of range or empty place); an item
// without text gives "". Callers build nothing for null but do build an empty text graphic for "".
const char *fn_szInstanceText(stMenuInstance **a_p_stInstance, int32_t lNbInstances, int32_t lCurrent) {
  if (a_p_stInstance == nullptr || lCurrent < 0 || lCurrent >= lNbInstances || a_p_stInstance[lCurrent] == nullptr)
    return nullptr;
  return a_p_stInstance[lCurrent]->szText != nullptr ? a_p_stInstance[lCurrent]->szText : "";
}

} // namespace

// An object with null or empty text gets an empty slot and no 2D object, so users of the slot must
// expect a null pointer.
void Menu_fn_vBuildObjectText(stMenuObject *p_stObject, int32_t lAreaSlot, int32_t lObject) {
  p_stObject->stText = stMenuGraphicSlot{nullptr, -1};
  if (fn_bNoText(p_stObject->szText)) return;
  stTextSource st{};
  fn_vReadObjectText(&st, lAreaSlot, lObject);
  st.szText = p_stObject->szText;
  fn_vBuildText(&p_stObject->stText, st);
}

void Menu_fn_vBuildInstanceText(stMenuInstanceObject *p_stObject, int32_t lAreaSlot, int32_t lObject) {
  p_stObject->stText = stMenuGraphicSlot{nullptr, -1};
  const char *szText = fn_szInstanceText(p_stObject->a_p_stInstance, p_stObject->lNbInstances, p_stObject->lCurrent);
  if (szText == nullptr) return;
  stTextSource st{};
  fn_vReadObjectText(&st, lAreaSlot, lObject);
  st.szText = szText;
  fn_vBuildText(&p_stObject->stText, st);
}

namespace {

// Replaces both boxes of the description with the object's whole screen box and turns measuring
// on. It must run after fn_vReadObjectText, which would undo all three.
void fn_vScrollBoxes(stTextSource *p_st, int32_t lAreaSlot, int32_t lObject, int32_t bWordWrap) {
  Menu_fn_vGetObjectScreenBox(p_st->a4_lTextBox, lAreaSlot, lObject);
  Menu_fn_vGetObjectScreenBox(p_st->a4_lClipBox, lAreaSlot, lObject);
  p_st->lMeasure = bWordWrap != 0 ? 1 : 2;
}

} // namespace

void Menu_fn_vBuildScrollText(stMenuScrollTextObject *p_stObject, int32_t lAreaSlot, int32_t lObject) {
  p_stObject->stText = stMenuGraphicSlot{nullptr, -1};
  if (fn_bNoText(p_stObject->szText)) return;
  stTextSource st{};
  fn_vReadObjectText(&st, lAreaSlot, lObject);
  fn_vScrollBoxes(&st, lAreaSlot, lObject, p_stObject->bWordWrap);
  st.szText = p_stObject->szText;
  fn_vBuildText(&p_stObject->stText, st);
}

// Unlike the plain scroll text, this keeps the text and clip boxes of the description and changes
// only the measure mode.
void Menu_fn_vBuildInstanceScrollText(stMenuInstanceScrollTextObject *p_stObject, int32_t lAreaSlot, int32_t lObject) {
  p_stObject->stText = stMenuGraphicSlot{nullptr, -1};
  const char *szText = fn_szInstanceText(p_stObject->a_p_stInstance, p_stObject->lNbInstances, p_stObject->lCurrent);
  if (szText == nullptr) return;
  stTextSource st{};
  fn_vReadObjectText(&st, lAreaSlot, lObject);
  st.lMeasure = p_stObject->bWordWrap != 0 ? 1 : 2;
  st.szText = szText;
  fn_vBuildText(&p_stObject->stText, st);
}

// There is no test for empty text here: an edit box without text still gets its text graphic, with
// null turned into "" by fn_vBuildText. Font, layer, format and boxes come from the edit
// accessors.
void Menu_fn_vBuildEditText(stMenuEditBoxObject *p_stObject, int32_t lAreaSlot, int32_t lObject) {
  stTextSource st{};
  Menu_fn_vGetEditFontKey(lAreaSlot, lObject, &st.lFontKey);
  Menu_fn_vGetEditFontName(lAreaSlot, lObject, st.szFontPath);
  Menu_fn_vGetEditTextLayer(lAreaSlot, lObject, &st.lLayer);
  Menu_fn_vGetEditTextFormat(lAreaSlot, lObject, &st.lFormat);
  Menu_fn_vGetEditTextBox(lAreaSlot, lObject, st.a4_lTextBox);
  Menu_fn_vGetEditClipBox(lAreaSlot, lObject, st.a4_lClipBox);
  st.szText = p_stObject->szEditText;
  fn_vBuildText(&p_stObject->stEditText, st);
}

// A slot of 0 or more takes the usual path through the description. A negative slot skips the
// accessors and the font cache and works from the layout stored in the list, so p_stList must then
// be valid.
void Menu_fn_vBuildListLineText(stMenuListLine *p_stLine, const stMenuListBoxObject *p_stList, int32_t lAreaSlot,
                                int32_t lObject) {
  p_stLine->stText = stMenuGraphicSlot{nullptr, -1};
  if (fn_bNoText(p_stLine->szText)) return;
  if (lAreaSlot >= 0) {
    stTextSource st{};
    fn_vReadObjectText(&st, lAreaSlot, lObject);
    st.szText = p_stLine->szText;
    fn_vBuildText(&p_stLine->stText, st);
    return;
  }
  const stMenuListLayout &stLayout = p_stList->stLayout;
  // No font in the layout means that there is nothing to copy yet; the line keeps an empty slot.
  if (stLayout.p_vFont == nullptr) return;
  if (!Menu_fn_bCreate2DObject(&p_stLine->stText.p_st2D, static_cast<int16_t>(stLayout.lLayer), nullptr, nullptr,
                               nullptr, nullptr, C_ucMenu2DText, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1, -1) ||
      p_stLine->stText.p_st2D == nullptr)
    return;
  stMenu2DObject *p_st2D = p_stLine->stText.p_st2D;
  Menu_fn_vAttachTextRecord(p_st2D, stLayout.ucFontKind, stLayout.p_vFont, stLayout.lFlags);
  auto *p_stText = static_cast<stMenuText *>(p_st2D->p_vData);
  if (p_stText == nullptr) {
    p_st2D->ucKind = C_ucMenu2DNone;
    return;
  }
  Menu_fn_vSetTextString(p_st2D, p_stLine->szText);
  // Extent and box are copied as finished values, so this path neither converts corners nor
  // measures.
  for (int32_t i = 0; i < 8; ++i) {
    p_stText->a8_fExtent[i] = stLayout.a8_fExtent[i];
    p_stText->a8_fBox[i] = stLayout.a8_fBox[i];
  }
  p_stLine->stText.lKey = stLayout.lFontKey;
}
