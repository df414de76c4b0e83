// The sample HUD fonts: a 5 x 7 dot face for the codes 32 to 126, drawn twice on the
// overlay page, doubled ("typo018", 12 x 16 texels a glyph) and plain ("typo012",
// 6 x 8), and the fonts of the overlay bank that cut them.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/writers/texture_project.h"

constexpr int C_iSampleFirstGlyph = 32, C_iSampleLastGlyph = 126;
// Palette entries of the overlay page: transparent (the key colour), glyph, panel.
constexpr uint8_t C_ucSampleKeyEntry = 0, C_ucSampleInkEntry = 1;

// Puts both faces into the upper half of an 8-bit page (rows 0 to 119).
void WRT_fn_vDrawSampleGlyphs(stWrtTexturePage &stPage);
// True when the dot (column 0..4, row 0..6) of a code is set.
bool WRT_fn_bSampleGlyphDot(int iCode, int iColumn, int iRow);
std::vector<stWrtBankFont> WRT_fn_a_stSampleHudFonts();
