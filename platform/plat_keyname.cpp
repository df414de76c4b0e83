// Key names: SDL's keyboard map on the sdl back end, a named layout otherwise.
#include "platform/plat_keyname.h"

#include "platform/plat_sdl_lib.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Set-1 scan code -> physical key of the main block (0 = not mapped).
constexpr SDL_Scancode fn_eSdlScancode(uint8_t ucScanCode) {
  // Keys outside a regular run are listed singly; digits, F1 to F10 and letters are computed after
  // the switch. Extended codes (0x80 set) match nothing and end as SDL_SCANCODE_UNKNOWN.
  switch (ucScanCode) {
  case 0x01: return SDL_SCANCODE_ESCAPE;
  case 0x0C: return SDL_SCANCODE_MINUS;
  case 0x0D: return SDL_SCANCODE_EQUALS;
  case 0x0E: return SDL_SCANCODE_BACKSPACE;
  case 0x0F: return SDL_SCANCODE_TAB;
  case 0x1A: return SDL_SCANCODE_LEFTBRACKET;
  case 0x1B: return SDL_SCANCODE_RIGHTBRACKET;
  case 0x1C: return SDL_SCANCODE_RETURN;
  case 0x1D: return SDL_SCANCODE_LCTRL;
  case 0x27: return SDL_SCANCODE_SEMICOLON;
  case 0x28: return SDL_SCANCODE_APOSTROPHE;
  case 0x29: return SDL_SCANCODE_GRAVE;
  case 0x2A: return SDL_SCANCODE_LSHIFT;
  case 0x2B: return SDL_SCANCODE_BACKSLASH;
  case 0x33: return SDL_SCANCODE_COMMA;
  case 0x34: return SDL_SCANCODE_PERIOD;
  case 0x35: return SDL_SCANCODE_SLASH;
  case 0x36: return SDL_SCANCODE_RSHIFT;
  case 0x37: return SDL_SCANCODE_KP_MULTIPLY;
  case 0x38: return SDL_SCANCODE_LALT;
  case 0x39: return SDL_SCANCODE_SPACE;
  case 0x3A: return SDL_SCANCODE_CAPSLOCK;
  case 0x57: return SDL_SCANCODE_F11;
  case 0x58: return SDL_SCANCODE_F12;
  default: break;
  }
  // SDL numbers 1 to 9 in a row with 0 after them, as the scan codes do, so 0x04 becomes
  // SDL_SCANCODE_1 + 2, the 3 key.
  if (ucScanCode >= 0x02 && ucScanCode <= 0x0A) return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (ucScanCode - 0x02));
  if (ucScanCode == 0x0B) return SDL_SCANCODE_0;
  if (ucScanCode >= 0x3B && ucScanCode <= 0x44) return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (ucScanCode - 0x3B));
  // Letter rows by their positions on a US board.
  constexpr const char *szRow1 = "QWERTYUIOP";
  constexpr const char *szRow2 = "ASDFGHJKL";
  constexpr const char *szRow3 = "ZXCVBNM";
  char cLetter = 0;
  // The letter only names a position: 0x10 gives 'Q' and so SDL_SCANCODE_Q, whatever is printed on
  // the key. The user's keyboard map comes in later, through SDL_GetKeyFromScancode.
  if (ucScanCode >= 0x10 && ucScanCode <= 0x19) cLetter = szRow1[ucScanCode - 0x10];
  if (ucScanCode >= 0x1E && ucScanCode <= 0x26) cLetter = szRow2[ucScanCode - 0x1E];
  if (ucScanCode >= 0x2C && ucScanCode <= 0x32) cLetter = szRow3[ucScanCode - 0x2C];
  if (cLetter != 0) return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (cLetter - 'A'));
  return SDL_SCANCODE_UNKNOWN;
}

enum eLayout { eLayoutQwerty, eLayoutAzerty, eLayoutQwertz };

// Case is ignored, and an unknown layout name counts as qwerty, just like an unset variable.
eLayout fn_eConfiguredLayout() {
  const char *szLayout = std::getenv("ZARN_KEYBOARD_LAYOUT");
  if (szLayout == nullptr) return eLayoutQwerty;
  if (strcasecmp(szLayout, "azerty") == 0) return eLayoutAzerty;
  if (strcasecmp(szLayout, "qwertz") == 0) return eLayoutQwertz;
  return eLayoutQwerty;
}

// The key names of the letter and digit keys of a layout; nullptr for other keys.
const char *fn_szLayoutKeyName(eLayout eKind, uint8_t ucScanCode, char *szOne) {
  // The first index is the eLayout value, so the order must match that enum. Rows differ in
  // length: the AZERTY middle row has a tenth letter, so 0x27 is "M" there and has no name in the
  // other two layouts.
  static const char *const a_szRows[3][3] = {
      {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"},
      {"AZERTYUIOP", "QSDFGHJKLM", "WXCVBN"},
      {"QWERTZUIOP", "ASDFGHJKL", "YXCVBNM"},
  };
  static const uint8_t a_ucRowStart[3] = {0x10, 0x1E, 0x2C};
  // Digits are the same in all three layouts: 0x05 gives '1' + 3, that is "4". The text goes into
  // the caller's szOne, which needs room for two characters.
  if (ucScanCode >= 0x02 && ucScanCode <= 0x0B) {
    szOne[0] = ucScanCode == 0x0B ? '0' : static_cast<char>('1' + ucScanCode - 0x02);
    szOne[1] = 0;
    return szOne;
  }
  for (int iRow = 0; iRow < 3; ++iRow) {
    const char *szRow = a_szRows[eKind][iRow];
    size_t ulLen = std::strlen(szRow);
    // Bounding by the row's own length keeps a code just past a short row from reading beyond its
    // letters.
    if (ucScanCode >= a_ucRowStart[iRow] && ucScanCode < a_ucRowStart[iRow] + ulLen) {
      szOne[0] = szRow[ucScanCode - a_ucRowStart[iRow]];
      szOne[1] = 0;
      return szOne;
    }
  }
  return nullptr;
}

} // namespace

bool PLT_fn_bGetKeyNameText(uint8_t ucScanCode, char *szOut, size_t ulSize) {
  if (szOut == nullptr || ulSize == 0) return false;
  szOut[0] = 0;
  const char *szName = nullptr;
  // szName may point into this buffer, so it has to live until the copy at the end.
  char szOne[2];
  // SDL knows the keyboard once a window loaded it.
  const PLT_stSdlLibrary *p_stSdl = PLT_fn_p_stSdlLibraryIfLoaded();
  // Once SDL video is up, its answer is final: a key without a name there gives false and does not
  // fall back to the layout table.
  if (p_stSdl && p_stSdl->SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    SDL_Scancode eCode = fn_eSdlScancode(ucScanCode);
    if (eCode != SDL_SCANCODE_UNKNOWN) {
      SDL_Keycode lKey = p_stSdl->SDL_GetKeyFromScancode(eCode);
      if (lKey != SDLK_UNKNOWN) szName = p_stSdl->SDL_GetKeyName(lKey);
    }
    // SDL_GetKeyName returns an empty text for a key without a name; turning it into null makes
    // both cases fail alike.
    if (szName != nullptr && szName[0] == 0) szName = nullptr;
  } else {
    szName = fn_szLayoutKeyName(fn_eConfiguredLayout(), ucScanCode, szOne);
  }
  if (szName == nullptr) return false;
  size_t ulLen = std::strlen(szName);
  // ulSize is at least 1 here, so the subtraction cannot wrap. With ulSize 4, "Escape" is cut to
  // "Esc".
  if (ulLen > ulSize - 1) ulLen = ulSize - 1;
  std::memcpy(szOut, szName, ulLen);
  szOut[ulLen] = 0;
  return true;
}
