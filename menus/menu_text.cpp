// Layout and drawing of menu texts.
#include "menus/menu_text.h"

#include <cstring>

#include "core/maths.h"
#include "menus/menu_blitters.h"
#include "menus/menu_gdi.h"
#include "menus/menu_image.h"

// The blink timer's callback flips this between 0 and 1 on its own thread while drawing reads it,
// hence the atomic.
std::atomic<uint8_t> g_ucMenuBlink{0};

namespace {

const stMenuGlyphFont *fn_p_stFont(const stMenuText *p_stText) {
  return static_cast<const stMenuGlyphFont *>(p_stText->p_vFont);
}

// The advance of a character: its glyph's width and the spacing, nothing without a glyph.
float fn_fAdvance(const stMenuGlyphFont *p_stFont, char c) {
  const stMenuGlyph *p_stGlyph = Menu_fn_p_stGetGlyph(p_stFont, static_cast<uint8_t>(c));
  if (!p_stGlyph) return 0.0f;
  const stMenuImage *p_stImage = static_cast<const stMenuImage *>(p_stGlyph->stSprite.p_vData);
  // The spacing follows every character, the last one too, so a summed line width ends with one
  // spacing that nobody sees.
  return (p_stImage ? p_stImage->fWidth : 0.0f) + p_stFont->uwCharSpacing;
}

// Without the unsigned cast, characters from 128 up could be negative and pass for control
// characters.
bool fn_bIsBreak(char c) { return static_cast<uint8_t>(c) < 32 || c == ' ' || c == '-'; }

float fn_fLineHeight(const stMenuGlyphFont *p_stFont) {
  return static_cast<float>(p_stFont->uwAscent) + static_cast<float>(p_stFont->uwDescent);
}

float fn_fLineStep(const stMenuGlyphFont *p_stFont) { return fn_fLineHeight(p_stFont) + p_stFont->uwLineSpacing; }

// Places a glyph's sprite with its centre at x and its bottom offset pixels below the baseline.
void fn_vPlaceGlyph(stMenuGlyph *p_stGlyph, float fX, float fBaseline) {
  const stMenuImage *p_stImage = static_cast<const stMenuImage *>(p_stGlyph->stSprite.p_vData);
  p_stGlyph->stSprite.stWorld.fX = fX;
  // The sprite is placed by its centre: with baseline 100, height 20 and offset 4 the centre lies
  // at 94 and the bottom at 104.
  p_stGlyph->stSprite.stWorld.fY = fBaseline - 0.5f * p_stImage->fHeight + static_cast<float>(p_stGlyph->lOffset);
}

} // namespace

float Menu_fn_fFirstBaseline(const stMenuText *p_stText, int32_t *p_lLineCount) {
  const stMenuGlyphFont *p_stFont = fn_p_stFont(p_stText);
  const float *a8_f = p_stText->a8_fExtent;
  const float fTop = a8_f[1], fBottom = a8_f[5], fHeight = fBottom - fTop;
  const float fLineHeight = fn_fLineHeight(p_stFont);
  // The negated test also rejects a height that is not a number. A box lower than one line gets no
  // lines at all.
  if (!(fHeight >= fLineHeight)) {
    *p_lLineCount = 0;
    return 0.0f;
  }
  *p_lLineCount = 1;
  // Vertical centring comes before bottom alignment, and both keep the count at one line. In a box
  // from 0 to 100 with line height 20 the baseline is 0.5 * (100 + 10) = 55.
  if (p_stText->lFlags & C_lDtVCenter) return 0.5f * (fTop + fBottom + 0.5f * fLineHeight);
  if (p_stText->lFlags & C_lDtBottom) return fBottom - p_stFont->uwDescent;
  if (!(p_stText->lFlags & C_lDtSingleLine)) {
    // Mend: a font of no line height shows one line (no division by zero).
    *p_lLineCount = fLineHeight > 0.0f ? fn_tSaturateCast<int32_t>(fHeight / fLineHeight) : 1;
  }
  return fTop + p_stFont->uwAscent;
}

// Adds up advances until the text, a carriage return or the width ends the line, then moves the
// end back to a word break if asked. The alignment flags turn the remaining width into the
// starting x.
float Menu_fn_fLayoutLine(const stMenuText *p_stText, int32_t lStart, int32_t *p_lEnd) {
  const stMenuGlyphFont *p_stFont = fn_p_stFont(p_stText);
  const char *sz = p_stText->szText;
  const float fLeft = p_stText->a8_fExtent[0], fRight = p_stText->a8_fExtent[2];
  const float fSpacing = p_stFont->uwCharSpacing;
  // One spacing is added to make up for the unseen one after the last character: five glyphs of 18
  // with spacing 2 advance 100 but show 98, and so fit a box of 98.
  const float fAvail = fRight - fLeft + fSpacing;
  float w = 0.0f;
  int32_t i = lStart;
  // The loop stops only after the width is reached, so the last character taken may stick out.
  while (sz[i] && sz[i] != '\r' && w < fAvail) {
    w += fn_fAdvance(p_stFont, sz[i]);
    ++i;
  }
  bool bCarriageReturn = false;
  // Takes back the character that stuck out, unless it is the only one on the line.
  if (w > fAvail && i > lStart + 1) {
    --i;
    w -= fn_fAdvance(p_stFont, sz[i]);
  } else if (sz[i] == '\r' && sz[i + 1] == '\n') {
    // The line ends at the carriage return; the line feed begins the next line, unseen.
    ++i;
    // Keeps the word wrapping below from shortening a line that already ended at its carriage
    // return.
    bCarriageReturn = true;
  }
  if ((p_stText->lFlags & C_lDtWordBreak) && !bCarriageReturn) {
    bool bBreak = false;
    // A line without any break is cut at the box edge, since there is no earlier place to end it.
    for (int32_t k = lStart; k < i && !bBreak; ++k) bBreak = fn_bIsBreak(sz[k]);
    if (bBreak && sz[i]) {
      // Back to the last break of the line; the walk never passes the line start.
      while (i > lStart && !fn_bIsBreak(sz[i])) {
        // The break character itself is left off the line. With "ab cd" and room for four
        // characters, the end goes from 4 back to 2, and skipping the space starts the next line
        // at 3. A hyphen is not skipped and starts the next line.
        --i;
        w -= fn_fAdvance(p_stFont, sz[i]);
      }
      // Spaces before the end must not count in the width, or right-aligned and centred lines
      // would sit too far left.
      if (Menu_fn_p_stGetGlyph(p_stFont, ' '))
        for (int32_t k = i - 1; k >= lStart && sz[k] == ' '; --k) w -= fn_fAdvance(p_stFont, sz[k]);
    }
    while (sz[i] == ' ') ++i;
  }
  // Mend: every line takes at least one character (a lone carriage return, a glyph wider than the box).
  if (i == lStart && sz[i]) ++i;
  *p_lEnd = i;
  // The unseen last spacing is given back: right edge 100, width 42 and spacing 2 start the line
  // at 60, and its 40 visible pixels end at 100.
  if (p_stText->lFlags & C_lDtRight) return fRight - w + fSpacing;
  if (p_stText->lFlags & C_lDtCenter) return fLeft + 0.5f * (fAvail - w);
  return fLeft;
}

void Menu_fn_vDrawBitmapText(stMenuSurface *p_stSurface, stMenuText *p_stText) {
  if (!p_stText || !p_stText->szText || !p_stText->p_vFont) return;
  const stMenuGlyphFont *p_stFont = fn_p_stFont(p_stText);
  int32_t lLines = 0;
  float fY = Menu_fn_fFirstBaseline(p_stText, &lLines);
  // A mode past the highlight mode draws nothing.
  if (lLines == 0 || p_stText->ucMode > C_ucMenuTextHighlight) return;
  const float *a8_fBox = p_stText->a8_fBox;
  // Read once, so that a timer tick during the drawing cannot mix two blink phases in one text.
  const bool bBlink = g_ucMenuBlink.load() != 0;
  const char *sz = p_stText->szText;
  stMenuGlyph *p_stCaret = Menu_fn_p_stGetGlyph(p_stFont, C_ucMenuCaretChar);
  int32_t lStart = 0;
  for (; lLines > 0 && sz[lStart]; --lLines) {
    int32_t lEnd = lStart;
    float fX = Menu_fn_fLayoutLine(p_stText, lStart, &lEnd);
    for (int32_t k = lStart; k < lEnd; ++k) {
      stMenuGlyph *p_stGlyph = Menu_fn_p_stGetGlyph(p_stFont, static_cast<uint8_t>(sz[k]));
      // Skipping without moving fX agrees with the layout, where a character without a glyph has
      // no advance.
      if (!p_stGlyph) continue;
      stMenuImage *p_stImage = static_cast<stMenuImage *>(p_stGlyph->stSprite.p_vData);
      const float fLeftEdge = fX;
      // fX is a left edge between glyphs; half the width leads to the centre for placing, and the
      // other half is added after drawing.
      fX += 0.5f * p_stImage->fWidth;
      fn_vPlaceGlyph(p_stGlyph, fX, fY);
      const bool bAtCaret = k == p_stText->lCaret && bBlink;
      if (p_stText->ucMode == C_ucMenuTextHighlight && bAtCaret) {
        // The highlighted character: inverted, its key-coloured background written too.
        const uint8_t bTransparent = p_stImage->bHasTransparency;
        p_stImage->bHasTransparency = 0;
        Menu_fn_vDrawSpriteInverted(p_stSurface, &p_stGlyph->stSprite, a8_fBox);
        // The image belongs to the font's glyph, so the flag must be back before that character is
        // drawn again.
        p_stImage->bHasTransparency = bTransparent;
      } else if (p_stText->ucMode == C_ucMenuTextHighlight && k == p_stText->lCaret) {
        // In the other blink phase the character is drawn plain even in an inverse text.
        Menu_fn_vDrawSprite(p_stSurface, &p_stGlyph->stSprite, a8_fBox);
      } else if (p_stText->ucInverse) {
        Menu_fn_vDrawSpriteInverted(p_stSurface, &p_stGlyph->stSprite, a8_fBox);
      } else {
        Menu_fn_vDrawSprite(p_stSurface, &p_stGlyph->stSprite, a8_fBox);
      }
      if (p_stText->ucMode == C_ucMenuTextCaret && bAtCaret && p_stCaret) {
        // The caret is centred on the character's left edge and drawn after it, so it lies on top.
        fn_vPlaceGlyph(p_stCaret, fLeftEdge, fY);
        Menu_fn_vDrawSprite(p_stSurface, &p_stCaret->stSprite, a8_fBox);
      }
      fX += 0.5f * p_stImage->fWidth + p_stFont->uwCharSpacing;
    }
    fY += fn_fLineStep(p_stFont);
    lStart = lEnd;
  }
}

int32_t Menu_fn_lMeasureText(stMenuText *p_stText) {
  if (!p_stText || !p_stText->szText || !p_stText->szText[0] || !p_stText->p_vFont) return 0;
  const int32_t lLength = static_cast<int32_t>(std::strlen(p_stText->szText));
  int32_t lLines = 0;
  // The start is passed by value and then overwritten with the next line's start. The loop ends
  // because each layout call moves on by at least one character.
  for (int32_t lStart = 0; lStart < lLength; ++lLines) Menu_fn_fLayoutLine(p_stText, lStart, &lStart);
  // Each line counts with its line spacing, the last one too: three lines of 20 with spacing 2
  // from top 10 reach 76.
  const float fBottom = p_stText->a8_fExtent[1] + static_cast<float>(lLines) * fn_fLineStep(fn_p_stFont(p_stText));
  // Entries 5 and 7 are the y of the two bottom corners and must stay equal.
  p_stText->a8_fExtent[5] = p_stText->a8_fExtent[7] = fBottom;
  return lLines;
}

void Menu_fn_vMeasureTextWidth(stMenuText *p_stText) {
  if (!p_stText || !p_stText->p_vFont) return;
  const stMenuGlyphFont *p_stFont = fn_p_stFont(p_stText);
  // The width that holds the whole text on one line (the layout adds one spacing to it).
  float fWidth = 0.0f;
  // Line ends and wrapping play no part here; a null string counts as empty and gives width 0.
  for (const char *p_c = p_stText->szText; p_c && *p_c; ++p_c) fWidth += fn_fAdvance(p_stFont, *p_c);
  if (fWidth > 0.0f) fWidth -= p_stFont->uwCharSpacing;
  // Only the two right corners move; the left edge stays as the anchor.
  p_stText->a8_fExtent[2] = p_stText->a8_fExtent[4] = p_stText->a8_fExtent[0] + fWidth;
}

void Menu_fn_vDrawGdiText(stMenuSurface *p_stSurface, const stMenuText *p_stText) {
  if (!p_stText || !p_stText->szText || !p_stText->p_vFont) return;
  const stMenuGdiFont *p_stFont = static_cast<const stMenuGdiFont *>(p_stText->p_vFont);
  const float *a8_f = p_stText->a8_fExtent;
  auto fn_lTrunc = [](float f) { return fn_tSaturateCast<int32_t>(static_cast<double>(f)); };
  // The rectangle is left, top, right, bottom, taken from the top-left and bottom-right corners.
  const int32_t a4_lRect[4] = {fn_lTrunc(a8_f[0]), fn_lTrunc(a8_f[1]), fn_lTrunc(a8_f[2]), fn_lTrunc(a8_f[5])};
  // Inverse flips every bit of the colour: 0x00FF0000 becomes 0xFF00FFFF.
  const uint32_t ulColour = p_stText->ucInverse ? ~p_stFont->ulColour : p_stFont->ulColour;
  Menu_fn_vDrawTextInRect(p_stSurface, p_stFont->hFont, ulColour, p_stText->szText, a4_lRect, p_stText->lFlags);
}

// The font kind decides what p_vFont points to, so it must match before either drawing function
// casts it. A text whose kind does not fit the flag is left for a call with the other flag.
void Menu_fn_vDrawTextObject(stMenuSurface *p_stSurface, stMenu2DObject *p_stObject, uint8_t ucFlag) {
  stMenuText *p_stText = static_cast<stMenuText *>(p_stObject->p_vData);
  if (!p_stText) return;
  if (ucFlag && p_stText->ucFontKind == C_ucMenuFontBitmap) Menu_fn_vDrawBitmapText(p_stSurface, p_stText);
  else if (!ucFlag && p_stText->ucFontKind == C_ucMenuFontGdi) Menu_fn_vDrawGdiText(p_stSurface, p_stText);
}
