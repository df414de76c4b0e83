// The sample HUD fonts.
#include "tools/writers/hud_font.h"

#include "menus/menu_face.h"

namespace {

// Cells: the doubled face in 16 x 16 cells (rows 0..95), the plain one in 8 x 8 cells
// (rows 96..119).
void fn_vBigCell(int iCode, int *p_iX, int *p_iY) {
  *p_iX = ((iCode - 32) % 16) * 16;
  *p_iY = ((iCode - 32) / 16) * 16;
}
void fn_vSmallCell(int iCode, int *p_iX, int *p_iY) {
  *p_iX = ((iCode - 32) % 32) * 8;
  *p_iY = 96 + ((iCode - 32) / 32) * 8;
}

stWrtBankGlyph fn_stGlyph(int iCode, int iX0, int iY0, int iW, int iH) {
  stWrtBankGlyph st;
  // The blank is stored as the at sign, so the at sign has no glyph of its own.
  st.ucCode = (uint8_t)(iCode == ' ' ? '@' : iCode);
  st.ulTexture = 0;
  st.ulX0 = (uint32_t)iX0;
  st.ulY0 = (uint32_t)iY0;
  st.ulX1 = (uint32_t)(iX0 + iW - 1);
  st.ulY1 = (uint32_t)(iY0 + iH - 1);
  return st;
}

} // namespace

bool WRT_fn_bSampleGlyphDot(int iCode, int iColumn, int iRow) { return Menu_fn_bFaceDot(iCode, iColumn, iRow); }

void WRT_fn_vDrawSampleGlyphs(stWrtTexturePage &stPage) {
  for (int iCode = C_iSampleFirstGlyph; iCode <= C_iSampleLastGlyph; ++iCode) {
    int iBx, iBy, iSx, iSy;
    fn_vBigCell(iCode, &iBx, &iBy);
    fn_vSmallCell(iCode, &iSx, &iSy);
    for (int iRow = 0; iRow < 7; ++iRow)
      for (int iCol = 0; iCol < 5; ++iCol) {
        if (!WRT_fn_bSampleGlyphDot(iCode, iCol, iRow)) continue;
        // One blank column left and one row above the dots.
        WRT_fn_vSetTexel8(stPage, iSx + 1 + iCol, iSy + 1 + iRow, C_ucSampleInkEntry);
        for (int d = 0; d < 4; ++d)
          WRT_fn_vSetTexel8(stPage, iBx + 2 + 2 * iCol + d % 2, iBy + 2 + 2 * iRow + d / 2, C_ucSampleInkEntry);
      }
  }
}

void WRT_fn_vDrawSampleInstrumentGlyphs(stWrtTexturePage &stPage) {
  for (int iCode = C_iSampleFirstGlyph; iCode <= C_iSampleLastGlyph; ++iCode) {
    int iX, iY;
    fn_vSmallCell(iCode, &iX, &iY);
    iY -= 96;
    for (int iRow = 0; iRow < 8; ++iRow)
      for (int iCol = 0; iCol < 6; ++iCol) {
        // The instruments write '!' for an unlit digit: a cell of background only.
        const bool bDot = iCode != '!' && iCol > 0 && iRow > 0 && WRT_fn_bSampleGlyphDot(iCode, iCol - 1, iRow - 1);
        WRT_fn_vSetTexel8(stPage, iX + iCol, iY + iRow, bDot ? C_ucSampleInkEntry : C_ucSampleDialEntry);
      }
  }
}

std::vector<stWrtBankFont> WRT_fn_a_stSampleHudFonts() {
  stWrtBankFont stBig, stSmall, stDial;
  stBig.szName = "typo018";
  stSmall.szName = "typo012";
  stDial.szName = C_szSampleInstrumentFont;
  for (int iCode = C_iSampleFirstGlyph; iCode <= C_iSampleLastGlyph; ++iCode) {
    if (iCode == '@') continue;
    int iX, iY;
    fn_vBigCell(iCode, &iX, &iY);
    stBig.a_stGlyphs.push_back(fn_stGlyph(iCode, iX, iY, 12, 16));
    fn_vSmallCell(iCode, &iX, &iY);
    stSmall.a_stGlyphs.push_back(fn_stGlyph(iCode, iX, iY, 6, 8));
    stDial.a_stGlyphs.push_back(fn_stGlyph(iCode, iX, iY - 96, 6, 8));
    stDial.a_stGlyphs.back().ulTexture = 1;
  }
  return {stBig, stSmall, stDial};
}
