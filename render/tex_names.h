// Project names: compared on their last path component, ignoring the case of A to Z.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/shell_util.h"
#include "render/tex_project.h"

// ASCII-only case folding: names are compared the same way whatever the locale.
inline char fn_cFoldAscii(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

inline bool fn_bSameNameNoCase(const char *szA, const char *szB) {
  for (; *szA != 0 && *szB != 0; szA++, szB++)
    if (fn_cFoldAscii(*szA) != fn_cFoldAscii(*szB)) return false;
  return *szA == 0 && *szB == 0;
}

// True when the stored name (at most 12 characters) is szTail.
inline bool fn_bProjectNameIs(const stTextureProject *p_stProject, const char *szTail) {
  size_t i = 0;
  for (; i < (size_t)C_lProjectNameSize && p_stProject->szName[i] != 0; i++)
    if (szTail[i] == 0 || fn_cFoldAscii(szTail[i]) != fn_cFoldAscii(p_stProject->szName[i])) return false;
  return szTail[i] == 0;
}
