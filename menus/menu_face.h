// The game's own 5 x 7 dot face for the codes 32 to 126: the GDI font texts of the menus
// are drawn from it, and the data tools build the sample fonts from it.
#pragma once

constexpr int C_iMenuFaceFirst = 32, C_iMenuFaceLast = 126;
constexpr int C_iMenuFaceColumns = 5, C_iMenuFaceRows = 7;

// True when the dot (column 0..4, row 0..6 from the top) of a code is set.
bool Menu_fn_bFaceDot(int iCode, int iColumn, int iRow);
