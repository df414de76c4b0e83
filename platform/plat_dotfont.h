// A 5 x 7 dot face for the codes 32 to 126, and text drawn with it into 32-bit pixel
// buffers (the sample fonts are cut from it; the tool panels write with it).
#pragma once
#include <cstdint>

constexpr int PLT_C_iDotFirstCode = 32, PLT_C_iDotLastCode = 126;
// A character cell: the 5 x 7 dots, one blank column right and one blank row below.
constexpr int PLT_C_iDotCellWidth = 6, PLT_C_iDotCellHeight = 8;

// True when the dot (column 0..4, row 0..6) of a code is set; false outside the face.
bool PLT_fn_bDotFontDot(int iCode, int iColumn, int iRow);
// Writes a text at (iX, iY), its cells' top left corner, in a buffer of iWidth x iHeight
// pixels; dots outside the buffer or right of iMaxX are left out. Codes outside the face
// show as blanks. Returns the x after the last character.
int PLT_fn_iDrawDotText(uint32_t *p_ulPixels, int iWidth, int iHeight, int iX, int iY, const char *szText,
                        uint32_t ulColour, int iMaxX);
