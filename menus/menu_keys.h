// Keyboard entry points of the menus: the arrow keys move the focus between the objects
// of the page, Enter presses (and its release releases) the focus object, and while an
// EDITBOX is being edited the keys edit its text. Keys are virtual-key codes; letters
// arrive as capitals.
#pragma once
#include <cstdint>

constexpr uint32_t C_ulMenuKeyBackspace = 8, C_ulMenuKeyEnter = 13, C_ulMenuKeyEscape = 27, C_ulMenuKeySpace = 32,
                   C_ulMenuKeyLeft = 37, C_ulMenuKeyUp = 38, C_ulMenuKeyRight = 39, C_ulMenuKeyDown = 40,
                   C_ulMenuKeyInsert = 45, C_ulMenuKeyDelete = 46, C_ulMenuKeyF1 = 112, C_ulMenuKeyF4 = 115;
// The longest text an edit box takes, whatever its script asks: the edit buffer keeps room
// for it, its caret cell and the end of the string, and the saved copy for it.
constexpr int32_t C_lMenuEditMaxLength = 98;

// Lets Menu_fn_vQuitRequest end the menus (nothing in the game sets it).
extern bool g_bMenuQuitAllowed;

void Menu_fn_vKeyDown(unsigned long ulKey);
// Enter with a focus object: its button-up handler at (0, 0); other keys do nothing.
void Menu_fn_vKeyUp(unsigned long ulKey);
// Enter clears the enter-key latch.
void Menu_fn_vKeyUpLatch(unsigned long ulKey);
// Exit code 3 when quitting is allowed.
void Menu_fn_vQuitRequest();

// Escape outside an edit, as the game's menus take it: back to the page before (nothing
// while an edit box is edited or the page history is empty). True when it went back.
bool Menu_fn_bEscapeBack();

// The virtual key of a keyboard scan code (set 1, extended keys with 0x80) for the keys
// the menus know: letters, digits, space, Enter (both), Escape, Backspace, the arrows,
// Insert, Delete and F1 to F4; 0 for the others.
uint32_t Menu_fn_ulVirtualKeyOfScanCode(uint8_t ucScanCode);
