// Keyboard navigation of the menu pages and the editing of an edit box's text.
#include "menus/menu_keys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "menus/menu_2d.h"
#include "menus/menu_behaviour.h"
#include "menus/menu_engine.h"
#include "menus/menu_focus.h"
#include "menus/menu_ops.h"
#include "menus/menu_pointer.h"
#include "menus/menu_action.h"

bool g_bMenuQuitAllowed;

namespace {

stMenuEditBoxObject *fn_p_stEdited() {
  stMenuObject *p_st = g_p_stMenuEditObject;
  return p_st != nullptr && p_st->eKind == eMenuKindEditBox ? static_cast<stMenuEditBoxObject *>(p_st) : nullptr;
}

// Runs an event list of the edited box; false when the page went with it.
bool fn_bRunEditList(const stMenuActionList &stList, stMenuEditBoxObject *p_st) {
  const uint32_t ulSerial = g_ulMenuPageSerial;
  Menu_fn_vRunActionList(&stList, p_st);
  if (g_ulMenuPageSerial == ulSerial) return true;
  g_p_stMenuEditObject = nullptr;
  return false;
}

// OnEndEdit, then the edit ends.
void fn_vEndEdit(stMenuEditBoxObject *p_st) {
  if (fn_bRunEditList(p_st->stOnEndEdit, p_st)) Menu_fn_vEditBoxEdit(p_st, 0);
}

// The caret within the text and its caret cell (0 .. n - 1).
int32_t fn_lCaret(const stMenuEditBoxObject *p_st, int32_t lLength) {
  return std::clamp(Menu_fn_lGetCaretPosition(p_st->stEditText.p_st2D), 0, std::max(lLength - 1, 0));
}

// Types c at the caret; false when nothing was typed.
bool fn_bType(stMenuEditBoxObject *p_st, char c) {
  char *sz = p_st->szEditText;
  const int32_t n = static_cast<int32_t>(strnlen(sz, sizeof(p_st->szEditText) - 1));
  const int32_t p = fn_lCaret(p_st, n);
  // Mend: a script's maximum above what the buffers hold is taken as the largest they do.
  const int32_t lMax = std::min(p_st->lMaxLength, C_lMenuEditMaxLength);
  if (Menu_fn_ucGetCaretMode(p_st->stEditText.p_st2D) == 2) {
    if (p < n - 1) {
      sz[p] = c;
    } else if (p < lMax) {
      sz[p] = c;
      sz[p + 1] = ' ';
      sz[p + 2] = 0;
    } else {
      return false;
    }
  } else {
    if (n > lMax) return false;
    std::memmove(sz + p + 1, sz + p, static_cast<size_t>(n - p) + 1);
    sz[p] = c;
  }
  Menu_fn_vSetCaretPosition(p_st->stEditText.p_st2D, p + 1);
  return true;
}

void fn_vEditKey(stMenuEditBoxObject *p_st, unsigned long ulKey) {
  char *sz = p_st->szEditText;
  stMenu2DObject *p_stText = p_st->stEditText.p_st2D;
  const int32_t n = static_cast<int32_t>(strnlen(sz, sizeof(p_st->szEditText) - 1));
  const int32_t p = fn_lCaret(p_st, n);
  switch (ulKey) {
  case C_ulMenuKeyEscape:
    std::snprintf(sz, sizeof(p_st->szEditText), "%.*s", static_cast<int>(sizeof(p_st->szSavedText) - 1),
                  p_st->szSavedText);
    fn_vEndEdit(p_st);
    return;
  case C_ulMenuKeyInsert: Menu_fn_vSetCaretMode(p_stText, Menu_fn_ucGetCaretMode(p_stText) == 2 ? 1 : 2); return;
  case C_ulMenuKeyLeft:
    if (p > 0) Menu_fn_vSetCaretPosition(p_stText, p - 1);
    return;
  case C_ulMenuKeyRight:
    if (p < n - 1) Menu_fn_vSetCaretPosition(p_stText, p + 1);
    return;
  case C_ulMenuKeyEnter:
    if (n > 0) sz[n - 1] = 0;
    std::snprintf(p_st->szSavedText, sizeof(p_st->szSavedText), "%.*s", static_cast<int>(sizeof(p_st->szSavedText) - 1),
                  sz);
    fn_vEndEdit(p_st);
    return;
  case C_ulMenuKeyDelete:
    if (p < n - 1) std::memmove(sz + p, sz + p + 1, static_cast<size_t>(n - p));
    return;
  case C_ulMenuKeyBackspace:
    if (p >= 1) {
      std::memmove(sz + p - 1, sz + p, static_cast<size_t>(n - p) + 1);
      Menu_fn_vSetCaretPosition(p_stText, p - 1);
    }
    return;
  default: break;
  }
  const bool bCharacter = (ulKey >= '0' && ulKey <= '9') || (ulKey >= 'A' && ulKey <= 'Z') || ulKey == ' ';
  if (bCharacter && fn_bType(p_st, static_cast<char>(ulKey))) fn_bRunEditList(p_st->stOnTextChange, p_st);
}

// The focus walks start from the focus object and the object they reach is the focus.
// The keys take the hover from a still pointer: its move is no longer met again each
// frame (that would take the focus's hover away), until the next page or pointer move.
void fn_vMoveFocus(void (*p_fnWalk)()) {
  g_bMenuRehover = false;
  if (g_p_stMenuFocusObject == nullptr) {
    Menu_fn_vFocusFirst();
  } else {
    g_p_stMenuHoverObject = g_p_stMenuFocusObject;
    p_fnWalk();
  }
  if (g_p_stMenuHoverObject != nullptr) g_p_stMenuFocusObject = g_p_stMenuHoverObject;
}

} // namespace

void Menu_fn_vKeyDown(unsigned long ulKey) {
  if (stMenuEditBoxObject *p_st = fn_p_stEdited()) {
    fn_vEditKey(p_st, ulKey);
    return;
  }
  switch (ulKey) {
  case C_ulMenuKeyLeft: fn_vMoveFocus(Menu_fn_vFocusLeft); break;
  case C_ulMenuKeyRight: fn_vMoveFocus(Menu_fn_vFocusRight); break;
  case C_ulMenuKeyUp: fn_vMoveFocus(Menu_fn_vFocusUp); break;
  case C_ulMenuKeyDown: fn_vMoveFocus(Menu_fn_vFocusDown); break;
  case C_ulMenuKeyEnter:
    if (stMenuObject *p_stFocus = g_p_stMenuFocusObject)
      Menu_fn_vCallPointHandler(p_stFocus->p_fnButtonDown, p_stFocus, 0, 0);
    break;
  default: break;
  }
}

void Menu_fn_vKeyUp(unsigned long ulKey) {
  if (ulKey != C_ulMenuKeyEnter) return;
  if (stMenuObject *p_stFocus = g_p_stMenuFocusObject)
    Menu_fn_vCallPointHandler(p_stFocus->p_fnButtonUp, p_stFocus, 0, 0);
}

void Menu_fn_vKeyUpLatch(unsigned long ulKey) {
  if (ulKey == C_ulMenuKeyEnter) g_lMenuEnterLatch = 0;
}

bool Menu_fn_bEscapeBack() {
  if (g_p_stMenuEditObject != nullptr || g_p_stMenuCurrentPage == nullptr || g_lMenuNbPageHistory <= 0) return false;
  Menu_fn_vGoBack(0, g_p_stMenuFocusObject);
  return true;
}

void Menu_fn_vQuitRequest() {
  if (g_bMenuQuitAllowed) g_ucMenuExitCode = 3;
}

uint32_t Menu_fn_ulVirtualKeyOfScanCode(uint8_t ucScanCode) {
  static const char *const C_szRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const uint8_t C_aucRowStart[] = {0x10, 0x1E, 0x2C};
  for (int32_t r = 0; r < 3; ++r) {
    const size_t ulLength = std::strlen(C_szRows[r]);
    if (ucScanCode >= C_aucRowStart[r] && ucScanCode < C_aucRowStart[r] + ulLength)
      return static_cast<uint8_t>(C_szRows[r][ucScanCode - C_aucRowStart[r]]);
  }
  if (ucScanCode >= 0x02 && ucScanCode <= 0x0A) return '1' + (ucScanCode - 0x02u);
  switch (ucScanCode) {
  case 0x0B: return '0';
  case 0x39: return C_ulMenuKeySpace;
  case 0x1C:
  case 0x9C: return C_ulMenuKeyEnter;
  case 0x01: return C_ulMenuKeyEscape;
  case 0x0E: return C_ulMenuKeyBackspace;
  case 0xCB: return C_ulMenuKeyLeft;
  case 0xCD: return C_ulMenuKeyRight;
  case 0xC8: return C_ulMenuKeyUp;
  case 0xD0: return C_ulMenuKeyDown;
  case 0xD2: return C_ulMenuKeyInsert;
  case 0xD3: return C_ulMenuKeyDelete;
  case 0x3B:
  case 0x3C:
  case 0x3D:
  case 0x3E: return C_ulMenuKeyF1 + (ucScanCode - 0x3Bu);
  default: return 0;
  }
}
