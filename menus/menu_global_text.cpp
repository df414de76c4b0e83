// The menu text table: "DATA\GLOBAL.TXT" under the menu folder, one text per line, each
// byte scrambled; and the texts that objects, lines and instances take from it or from a
// text file of the resource cache.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/error.h"
#include "menus/menu_desc_access.h"
#include "menus/menu_engine.h"
#include "menus/menu_kinds.h"
#include "menus/menu_resources.h"
#include "menus/menu_scramble.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"
#include "platform/plat_path.h"

namespace {
// Reads the whole text file into memory, unscrambles it byte by byte and keeps each line as its
// own string in a fixed array. Menu_fn_bLoadTextTable fills the array and g_lMenuNbTexts; the
// setters further down then look a text up by index or load it from a file. They record the choice
// in lTextSource: 1 for the table, 0 for a file. Table texts are handed out as pointers into the
// array, so they last only until Menu_fn_vFreeTextTable; edit boxes alone take copies. Until a
// load succeeds in storing a line, lookups give the shared empty text.
char *a_szTexts[C_lMenuNbMaxTexts];
char s_szEmpty[1];

// Mend: a text file that gives nothing shows the one shared empty text; a new empty string
// for each object would never be freed and would fill the page block page after page.
char *fn_szNewEmptyText() { return s_szEmpty; }

// Stores one line of the table; false when the table is full.
void fn_vStoreLine(const char *szLine, size_t ulLength) {
  char *sz = static_cast<char *>(Menu_fn_p_vBlockAlloc(C_ucMenuFrameBlockId, ulLength + 1));
  if (sz != nullptr) std::memcpy(sz, szLine, ulLength);
  // The index is used up even when the allocation failed: the texts are found by line number, so
  // the lines after this one must keep theirs. Menu_fn_szMenuText turns the null entry into the
  // empty text.
  a_szTexts[g_lMenuNbTexts++] = sz;
}
} // namespace

char **g_a_szMenuTexts = a_szTexts;
int32_t g_lMenuNbTexts;

bool Menu_fn_bLoadTextTable() {
  char szPath[C_ulMenuPathSize + 32];
  std::snprintf(szPath, sizeof szPath, "%s%s", g_szMenuFolder, C_szMenuTextFile);
  FILE *p_xFile = PLT_fn_p_xOpenFile(szPath, "rb");
  if (p_xFile == nullptr) return false;
  long lSize = -1;
  if (std::fseek(p_xFile, 0, SEEK_END) == 0) lSize = std::ftell(p_xFile);
  // An empty file counts as a failed load, like a missing one, and not as a damaged one. A failed
  // seek leaves lSize at -1 and ends here too.
  if (lSize <= 0 || std::fseek(p_xFile, 0, SEEK_SET) != 0) {
    std::fclose(p_xFile);
    return false;
  }
  auto *p_ucBuffer = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(lSize) + 1));
  if (p_ucBuffer == nullptr) {
    std::fclose(p_xFile);
    return false;
  }
  const size_t ulRead = std::fread(p_ucBuffer, 1, static_cast<size_t>(lSize), p_xFile);
  std::fclose(p_xFile);
  if (ulRead != static_cast<size_t>(lSize)) {
    std::free(p_ucBuffer);
    return false;
  }
  p_ucBuffer[lSize] = 0;
  g_lMenuNbTexts = 0;
  char szLine[C_lMenuTextMaxLength + 1];
  size_t ulLength = 0;
  bool bDamaged = false;
  for (long i = 0; i < lSize && p_ucBuffer[i] != 0; ++i) {
    // A stored CR LF pair reads as one line feed, as the text-mode read of the file does.
    if (p_ucBuffer[i] == '\r' && i + 1 < lSize && p_ucBuffer[i + 1] == '\n') continue;
    // Line ends are scrambled like the rest, so the test for a stored CR LF pair looks at the raw
    // byte and the line feed test below at the decoded one.
    const char c = static_cast<char>(p_ucBuffer[i] ^ C_ucMenuTextKey);
    if (c == '\n') {
      // Tested only when a line is complete: a file of exactly C_lMenuNbMaxTexts lines passes, and
      // one more line feed marks it damaged.
      if (g_lMenuNbTexts >= C_lMenuNbMaxTexts) {
        bDamaged = true;
        break;
      }
      fn_vStoreLine(szLine, ulLength);
      ulLength = 0;
    } else if (ulLength >= static_cast<size_t>(C_lMenuTextMaxLength)) {
      bDamaged = true;
      break;
    } else {
      szLine[ulLength++] = c;
    }
  }
  std::free(p_ucBuffer);
  if (bDamaged) {
    // The lines stored before the damage was found are given back before the error is raised.
    Menu_fn_vFreeTextTable();
    // The file is there but fails its checks: damaged, named as it is on disk.
    char szOnDisk[PLT_C_ulMaxPath];
    if (!PLT_fn_bResolvePath(szPath, szOnDisk, sizeof szOnDisk)) std::snprintf(szOnDisk, sizeof szOnDisk, "%s", szPath);
    fn_vFatalError("BINARY", "READBUF", static_cast<const char *>(szOnDisk));
  }
  return true;
}

// The count keeps its value, but the entries become null, so Menu_fn_szMenuText answers with the
// empty text for each of them afterwards.
void Menu_fn_vFreeTextTable() {
  for (int32_t i = 0; i < g_lMenuNbTexts && i < C_lMenuNbMaxTexts; ++i) {
    Menu_fn_vBlockFree(C_ucMenuFrameBlockId, a_szTexts[i]);
    a_szTexts[i] = nullptr;
  }
}

// The result is never null: an index out of range and a line that could not be stored both give
// the shared empty text.
char *Menu_fn_szMenuText(int32_t lIndex) {
  if (lIndex < 0 || lIndex >= g_lMenuNbTexts || a_szTexts[lIndex] == nullptr) return s_szEmpty;
  return a_szTexts[lIndex];
}

void Menu_fn_szGetObjectText(stMenuObject *p_stObject, int32_t lAreaSlot, int32_t lObject) {
  if (Menu_fn_bTextFromFile(lAreaSlot, lObject)) {
    char szPath[C_ulMenuPathSize];
    Menu_fn_vGetTextFilePath(szPath, lAreaSlot, lObject);
    char *sz = Menu_fn_szLoadTextFile(szPath, Menu_fn_lGetTextFileKey(lAreaSlot, lObject));
    p_stObject->szText = sz != nullptr ? sz : fn_szNewEmptyText();
    // Source 0 also goes with the shared empty text when the file gave nothing.
    p_stObject->lTextSource = 0;
  } else {
    p_stObject->szText = Menu_fn_szMenuText(Menu_fn_lGetTextIndex(lAreaSlot, lObject));
    p_stObject->lTextSource = 1;
  }
}

// Makes the same choice as Menu_fn_szGetObjectText, but for one line, instance or item of an
// object, and returns the text so that the caller can store it where it belongs. p_lTextSource is
// written on both paths and must not be null.
char *Menu_fn_szGetInstanceText(int32_t lAreaSlot, int32_t lObject, int32_t lInstance, int32_t *p_lTextSource) {
  if (Menu_fn_bInstanceTextFromFile(lAreaSlot, lObject, lInstance)) {
    char szPath[C_ulMenuPathSize] = "";
    Menu_fn_vGetInstanceTextFile(lAreaSlot, lObject, lInstance, szPath);
    char *sz = Menu_fn_szLoadTextFile(szPath, Menu_fn_lGetInstanceTextKey(lAreaSlot, lObject, lInstance));
    *p_lTextSource = 0;
    return sz != nullptr ? sz : fn_szNewEmptyText();
  }
  *p_lTextSource = 1;
  return Menu_fn_szMenuText(Menu_fn_lGetInstanceTextIndex(lAreaSlot, lObject, lInstance));
}

void Menu_fn_vSetEditText(stMenuObject *p_stObject, int32_t lAreaSlot, int32_t lObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindEditBox) return;
  auto *p_st = static_cast<stMenuEditBoxObject *>(p_stObject);
  const char *szText = Menu_fn_szMenuText(Menu_fn_lGetEditBoxTextIndex(lAreaSlot, lObject));
  // The edit box gets two copies of its own, cut to the buffer size if need be. The second is made
  // from the first, so both start from the same saved text.
  std::snprintf(p_st->szSavedText, sizeof p_st->szSavedText, "%s", szText);
  std::snprintf(p_st->szEditText, sizeof p_st->szEditText, "%s", p_st->szSavedText);
}

// The kind is checked before the cast, since only a list box has the line array. The line number
// doubles as the instance number of the text lookup.
void Menu_fn_vSetListLineText(stMenuObject *p_stObject, int32_t lAreaSlot, int32_t lObject, int32_t lLine) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindListBox) return;
  auto *p_stList = static_cast<stMenuListBoxObject *>(p_stObject);
  if (p_stList->a_p_stLine == nullptr || lLine < 0 || lLine >= p_stList->lNbLines) return;
  stMenuListLine *p_stLine = p_stList->a_p_stLine[lLine];
  if (p_stLine != nullptr)
    p_stLine->szText = Menu_fn_szGetInstanceText(lAreaSlot, lObject, lLine, &p_stLine->lTextSource);
}

namespace {
// Takes the array and its count instead of the object, because the two callers below keep them in
// different types. An index out of range or an empty slot changes nothing.
void fn_vSetInstanceText(stMenuInstance **a_p_stInstance, int32_t lNbInstances, int32_t lAreaSlot, int32_t lObject,
                         int32_t lInstance) {
  if (a_p_stInstance == nullptr || lInstance < 0 || lInstance >= lNbInstances) return;
  stMenuInstance *p_st = a_p_stInstance[lInstance];
  if (p_st != nullptr) p_st->szText = Menu_fn_szGetInstanceText(lAreaSlot, lObject, lInstance, &p_st->lTextSource);
}
} // namespace

void Menu_fn_vSetInstObjectText(stMenuObject *p_stObject, int32_t lAreaSlot, int32_t lObject, int32_t lInstance) {
  if (p_stObject == nullptr ||
      (p_stObject->eKind != eMenuKindInstStObject && p_stObject->eKind != eMenuKindInstStValue))
    return;
  const auto *p_st = static_cast<stMenuInstanceObject *>(p_stObject);
  fn_vSetInstanceText(p_st->a_p_stInstance, p_st->lNbInstances, lAreaSlot, lObject, lInstance);
}

void Menu_fn_vSetInstScrollText(stMenuObject *p_stObject, int32_t lAreaSlot, int32_t lObject, int32_t lInstance) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindInstScrollText) return;
  const auto *p_st = static_cast<stMenuInstanceScrollTextObject *>(p_stObject);
  fn_vSetInstanceText(p_st->a_p_stInstance, p_st->lNbInstances, lAreaSlot, lObject, lInstance);
}

// The text goes to the object itself; lItem only selects which of its texts to show. The object
// must not be null.
void Menu_fn_vSetItemText(stMenuObject *p_stObject, int32_t lAreaSlot, int32_t lObject, int32_t lItem) {
  int32_t lSource = 1;
  p_stObject->szText = Menu_fn_szGetInstanceText(lAreaSlot, lObject, lItem, &lSource);
  p_stObject->lTextSource = lSource;
}
