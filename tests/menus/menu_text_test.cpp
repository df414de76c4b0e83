// Layout and drawing of menu texts in the sample bitmap font (5 x 7 glyphs, spacing 1,
// line spacing 2, a caret of 9 rows reaching one below the baseline) and a GDI font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/erm.h"
#include "menus/menu_gdi.h"
#include "menus/menu_image.h"
#include "menus/menu_text.h"
#include "tests/support/test_folder.h"
#include "tools/writers/menu_picture_writer.h"

namespace {

// Lays out, measures and draws short texts and checks the resulting line strings, coordinates and
// 16-bit pixels. The fixture writes a sample font to disk, loads it, and ties one text record and
// one surface to its own arrays; a test then alters the rectangles or the record and calls the
// menu functions directly. Drawn frames are checked by counting pixels or against a stored PNG,
// and tests that draw repeatedly clear the frame before the next comparison. The blink state is a
// global, which SetUp resets.
constexpr int32_t C_lW = 64, C_lH = 40;
// The loaded value has red 31, green 62 and blue 31, the lowest green bit being clear. The pixel
// counts of the blink test name that value, so another ink here means changing them too.
constexpr uint16_t C_uwInk = 0x7FFF; // white, 0xFFDF once loaded

// The text record holds pointers to m_a8_fExtent and m_a8_fBox, and the surface one to the frame's
// storage. Rewriting the arrays in place is enough to change a text, but resizing m_a_uwFrame
// after SetUp could leave the surface with a dangling pointer.
class MenuText : public ::testing::Test {
protected:
  void SetUp() override {
    m_szFolder = TST_fn_szFreshFolder("menutext_") + "/";
    ASSERT_TRUE(WRT_fn_bWriteBitmapFont(m_szFolder + "f.mbf", WRT_fn_stSampleBitmapFont(1, C_uwInk, 0)));
    ASSERT_EQ(Menu_fn_bLoadBitmapFont((m_szFolder + "f.mbf").c_str(), &m_stFont), 1);
    m_a_uwFrame.assign(C_lW * C_lH, 0);
    m_stSurface = {m_a_uwFrame.data(), C_lW * 2, C_lW, C_lH, nullptr};
    m_stText.a8_fExtent = m_a8_fExtent;
    m_stText.a8_fBox = m_a8_fBox;
    m_stText.ucFontKind = C_ucMenuFontBitmap;
    m_stText.p_vFont = &m_stFont;
    fn_vSetRect(m_a8_fBox, 0, 0, C_lW - 1, C_lH - 1);
    g_ucMenuBlink = 0;
  }
  void TearDown() override { Menu_fn_vFreeFontGlyphs(&m_stFont); }
  // Corners run clockwise from the top left as x, y pairs, so indices 2 and 4 hold the right edge
  // and 5 and 7 the bottom edge, which the measuring test reads back.
  static void fn_vSetRect(float *a8_f, float fLeft, float fTop, float fRight, float fBottom) {
    const float a8[8] = {fLeft, fTop, fRight, fTop, fRight, fBottom, fLeft, fBottom};
    std::memcpy(a8_f, a8, sizeof a8);
  }
  // The lines a text is laid out into, as strings.
  std::vector<std::string> fn_a_szLines(const char *szText) {
    m_stText.szText = szText;
    std::vector<std::string> a_sz;
    const int32_t lLength = static_cast<int32_t>(std::strlen(szText));
    // Each line starts where the previous one ended, so the pieces joined together give back the
    // text. The limit of 100 lines ends the loop should the layout return an end that doesn't
    // advance.
    for (int32_t lStart = 0, lEnd = 0; lStart < lLength && a_sz.size() < 100; lStart = lEnd) {
      Menu_fn_fLayoutLine(&m_stText, lStart, &lEnd);
      a_sz.emplace_back(szText + lStart, szText + lEnd);
    }
    return a_sz;
  }
  // The frame against a reference PNG (rewritten with ZARN_UPDATE_REFERENCES=1).
  ::testing::AssertionResult fn_xMatches(const char *szName) {
    const std::string szReference = std::string(ZARN_SOURCE_DIR) + "/tests/menus/references/" + szName;
    const std::string szActual = m_szFolder + szName;
    // The frame takes the same trip through a PNG file as the reference, so the comparison is
    // between decoded RGB pixels and not between file bytes.
    WRT_fn_bWritePng565(szActual, C_lW, C_lH, m_a_uwFrame.data());
    const char *szUpdate = std::getenv("ZARN_UPDATE_REFERENCES");
    // The reference is rewritten before it is read, so an update run compares the frame with
    // itself.
    if (szUpdate && std::strcmp(szUpdate, "1") == 0) WRT_fn_bWritePng565(szReference, C_lW, C_lH, m_a_uwFrame.data());
    int32_t w = 0, h = 0, w2 = 0, h2 = 0;
    std::vector<uint8_t> a_ucWant, a_ucGot;
    if (!WRT_fn_bReadPngRgb(szReference, &w, &h, &a_ucWant)) return ::testing::AssertionFailure() << szReference;
    WRT_fn_bReadPngRgb(szActual, &w2, &h2, &a_ucGot);
    if (w != w2 || h != h2 || a_ucWant != a_ucGot)
      return ::testing::AssertionFailure() << szActual << " differs from " << szReference;
    return ::testing::AssertionSuccess();
  }
  int fn_iInkPixels() const {
    int i = 0;
    for (uint16_t uw : m_a_uwFrame) i += uw != 0;
    return i;
  }
  std::string m_szFolder;
  stMenuGlyphFont m_stFont{};
  std::vector<uint16_t> m_a_uwFrame;
  stMenuSurface m_stSurface{};
  float m_a8_fExtent[8] = {};
  float m_a8_fBox[8] = {};
  stMenuText m_stText{};
};

// Other tests build on these numbers: a character advances 5 + 1 = 6 pixels, a line is 8 + 1 = 9
// high, and the next one lies 9 + 2 = 11 lower.
TEST_F(MenuText, TheSampleFontsMetrics) {
  EXPECT_EQ(m_stFont.uwAscent, 8);
  EXPECT_EQ(m_stFont.uwDescent, 1);
  EXPECT_EQ(m_stFont.uwCharSpacing, 1);
  EXPECT_EQ(m_stFont.uwLineSpacing, 2);
}

TEST_F(MenuText, TheFirstBaselineFollowsTheVerticalFlags) {
  // Line height 9, ascent 8, descent 1.
  const struct {
    float fTop, fBottom;
    int32_t lFlags, lLines;
    float fBaseline;
  } a_st[] = {{10, 18, 0, 0, 0},
              {10, 19, 0, 1, 18},
              {10, 40, 0, 3, 18},
              {10, 40, C_lDtSingleLine, 1, 18},
              {10, 40, C_lDtBottom, 1, 39},
              {10, 40, C_lDtVCenter, 1, 27.25f}};
  // The counts agree with the height divided by 9: 8 rows hold no line, 9 hold one, 30 hold three.
  // From the top the baseline is 10 + 8 = 18; at the bottom 40 - 1 = 39 keeps the descent inside;
  // centred it is the middle, 25, plus a quarter of the line height, 2.25.
  for (const auto &c : a_st) {
    fn_vSetRect(m_a8_fExtent, 0, c.fTop, 50, c.fBottom);
    m_stText.lFlags = c.lFlags;
    int32_t lLines = -1;
    EXPECT_FLOAT_EQ(Menu_fn_fFirstBaseline(&m_stText, &lLines), c.fBaseline) << c.lFlags << " " << c.fBottom;
    EXPECT_EQ(lLines, c.lLines) << c.lFlags << " " << c.fBottom;
  }
}

TEST_F(MenuText, LinesBreakAtWordsOrAtTheBoxEdge) {
  // Five glyphs of 5 pixels and their spacings: 29 pixels.
  fn_vSetRect(m_a8_fExtent, 10, 0, 39, 100);
  const struct {
    const char *szText;
    int32_t lFlags;
    std::vector<std::string> a_szLines;
  } a_st[] = {
      {"abc def", C_lDtWordBreak, {"abc ", "def"}},
      {"abc def", 0, {"abc d", "ef"}},
      {"abcdefghij", C_lDtWordBreak, {"abcde", "fghij"}},
      {"ab   cd", C_lDtWordBreak, {"ab   ", "cd"}},
      {"ab\r\ncd", 0, {"ab\r", "\ncd"}},
      {"ab\rcd", 0, {"ab", "\r", "cd"}},
      {"\r", C_lDtWordBreak, {"\r"}},
      {"a-bcdefg", C_lDtWordBreak, {"a", "-", "bcdef", "g"}},
  };
  // Five characters advance 30 pixels, the columns 10 to 39 with both ends counted, so a sixth
  // starts a new line. With the word flag the line goes back to its last break, and a word too
  // long for a line is cut as without the flag. A carriage return before a line feed ends its line
  // and the line feed opens the next; a lone one after text gets a line of its own.
  for (const auto &c : a_st) {
    m_stText.lFlags = c.lFlags;
    EXPECT_EQ(fn_a_szLines(c.szText), c.a_szLines) << c.szText;
  }
  // A line that overruns gives its last character back, then goes back to its last break.
  fn_vSetRect(m_a8_fExtent, 10, 0, 37, 100);
  // Columns 10 to 37 hold four characters (23 pixels) but not five (29), so the d is given back.
  // The word flag then also moves the c to the next line; without it the c stays.
  m_stText.lFlags = C_lDtWordBreak;
  EXPECT_EQ(fn_a_szLines("ab cdef"), (std::vector<std::string>{"ab ", "cdef"}));
  m_stText.lFlags = 0;
  EXPECT_EQ(fn_a_szLines("ab cdef"), (std::vector<std::string>{"ab c", "def"}));
  // A box narrower than one glyph still takes one character per line.
  fn_vSetRect(m_a8_fExtent, 10, 0, 12, 100);
  m_stText.lFlags = C_lDtWordBreak;
  EXPECT_EQ(fn_a_szLines("abc"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(MenuText, AlignedLinesStartWhereTheirGlyphsEndOnTheEdgeOrLeaveEqualRoom) {
  fn_vSetRect(m_a8_fExtent, 10, 0, 39, 100);
  m_stText.szText = "ab";
  int32_t lEnd;
  // The line "ab" is 12 wide with its spacings; avail 30.
  const struct {
    int32_t lFlags;
    float fX;
  } a_st[] = {{0, 10}, {C_lDtRight, 39 - 12 + 1 + 0.0f}, {C_lDtCenter, 10 + 0.5f * (30 - 12)}};
  // The right-aligned line takes columns 28 to 39, its trailing spacing included. The centred one
  // starts at 19 and ends at 30, leaving 9 columns free on either side.
  for (const auto &c : a_st) {
    m_stText.lFlags = c.lFlags;
    EXPECT_FLOAT_EQ(Menu_fn_fLayoutLine(&m_stText, 0, &lEnd), c.fX) << c.lFlags;
  }
}

TEST_F(MenuText, MeasuringSetsTheExtentsBottomAndRight) {
  // The bottom starts one row below the top, too little for any line, which shows that measuring
  // replaces the old bottom and isn't limited by it.
  fn_vSetRect(m_a8_fExtent, 10, 5, 39, 6);
  m_stText.lFlags = C_lDtWordBreak;
  m_stText.szText = "abc def ghi";
  EXPECT_EQ(Menu_fn_lMeasureText(&m_stText), 3);
  EXPECT_FLOAT_EQ(m_a8_fExtent[5], 5 + 3 * 11.0f);
  EXPECT_FLOAT_EQ(m_a8_fExtent[7], 5 + 3 * 11.0f);
  m_stText.szText = "\r";
  EXPECT_EQ(Menu_fn_lMeasureText(&m_stText), 1);
  m_stText.szText = "";
  EXPECT_EQ(Menu_fn_lMeasureText(&m_stText), 0);
  // The width that holds "abcdefghijkl" on one line: 12 glyphs and 11 spacings.
  m_stText.szText = "abcdefghijkl";
  Menu_fn_vMeasureTextWidth(&m_stText);
  EXPECT_FLOAT_EQ(m_a8_fExtent[2], 10 + 71.0f);
  EXPECT_FLOAT_EQ(m_a8_fExtent[4], 10 + 71.0f);
  // Laying the text out again confirms the width: 12 * 6 = 72 pixels fit columns 10 to 81 with
  // both ends counted.
  EXPECT_EQ(fn_a_szLines("abcdefghijkl"), (std::vector<std::string>{"abcdefghijkl"}));
}

TEST_F(MenuText, RightAndCentredTextsMatchTheirReferences) {
  const struct {
    int32_t lFlags;
    const char *szReference;
  } a_st[] = {{C_lDtRight | C_lDtWordBreak, "text_right.png"},
              {C_lDtCenter | C_lDtWordBreak, "text_centre.png"},
              {C_lDtWordBreak | C_lDtBottom, "text_bottom.png"}};
  for (const auto &c : a_st) {
    std::fill(m_a_uwFrame.begin(), m_a_uwFrame.end(), 0);
    fn_vSetRect(m_a8_fExtent, 2, 2, 61, 37);
    m_stText.lFlags = c.lFlags;
    m_stText.szText = "Menu text\r\nof three lines";
    Menu_fn_vDrawBitmapText(&m_stSurface, &m_stText);
    EXPECT_TRUE(fn_xMatches(c.szReference));
  }
}

TEST_F(MenuText, GlyphsAreClippedToTheBoxAndAShortBoxShowsNothing) {
  fn_vSetRect(m_a8_fExtent, 0, 0, 63, 39);
  // The clip box includes its right and bottom edges, so ink may reach column 8 and row 4 but
  // nothing beyond.
  fn_vSetRect(m_a8_fBox, 0, 0, 8, 4);
  m_stText.szText = "HH";
  Menu_fn_vDrawBitmapText(&m_stSurface, &m_stText);
  for (int y = 0; y < C_lH; ++y)
    for (int x = 0; x < C_lW; ++x)
      if (x > 8 || y > 4) { ASSERT_EQ(m_a_uwFrame[y * C_lW + x], 0) << x << "," << y; }
  EXPECT_GT(fn_iInkPixels(), 0);
  std::fill(m_a_uwFrame.begin(), m_a_uwFrame.end(), 0);
  fn_vSetRect(m_a8_fBox, 0, 0, 63, 39);
  fn_vSetRect(m_a8_fExtent, 0, 0, 63, 8);
  Menu_fn_vDrawBitmapText(&m_stSurface, &m_stText);
  EXPECT_EQ(fn_iInkPixels(), 0);
  // A box beyond the surface writes nothing outside it.
  std::vector<uint16_t> a_uwBig(C_lW * C_lH * 3, 0);
  // The surface is the middle third of the buffer, so a write above or below it lands in a band
  // that must stay 0.
  stMenuSurface stInner{a_uwBig.data() + C_lW * C_lH, C_lW * 2, C_lW, C_lH, nullptr};
  fn_vSetRect(m_a8_fExtent, -30, -20, 100, 80);
  fn_vSetRect(m_a8_fBox, -100, -100, 200, 200);
  m_stText.szText = "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH";
  Menu_fn_vDrawBitmapText(&stInner, &m_stText);
  for (int i = 0; i < C_lW * C_lH; ++i) {
    ASSERT_EQ(a_uwBig[i], 0) << i;
    ASSERT_EQ(a_uwBig[2 * C_lW * C_lH + i], 0) << i;
  }
}

TEST_F(MenuText, TheCaretAndTheHighlightedCharacterBlink) {
  fn_vSetRect(m_a8_fExtent, 4, 4, 60, 20);
  m_stText.szText = "ab";
  m_stText.lCaret = 0;
  const struct {
    uint8_t ucMode, ucBlink;
    const char *szReference;
  } a_st[] = {{C_ucMenuTextCaret, 1, "text_caret_on.png"},
              {C_ucMenuTextCaret, 0, "text_plain.png"},
              {C_ucMenuTextHighlight, 1, "text_highlight.png"},
              {C_ucMenuTextHighlight, 0, "text_plain.png"},
              {C_ucMenuTextPlain, 1, "text_plain.png"}};
  // Three cases share text_plain.png: with the blink flag at 0 the caret and the highlight both
  // vanish, and the plain mode ignores the flag.
  for (const auto &c : a_st) {
    std::fill(m_a_uwFrame.begin(), m_a_uwFrame.end(), 0);
    m_stText.ucMode = c.ucMode;
    g_ucMenuBlink = c.ucBlink;
    Menu_fn_vDrawBitmapText(&m_stSurface, &m_stText);
    EXPECT_TRUE(fn_xMatches(c.szReference)) << int(c.ucMode) << " " << int(c.ucBlink);
  }
  // In the highlight mode the other characters follow the inverse flag; the one at the
  // caret, its blink phase off, is drawn plain.
  std::fill(m_a_uwFrame.begin(), m_a_uwFrame.end(), 0);
  m_stText.ucMode = C_ucMenuTextHighlight;
  m_stText.ucInverse = 1;
  g_ucMenuBlink = 0;
  Menu_fn_vDrawBitmapText(&m_stSurface, &m_stText);
  EXPECT_TRUE(fn_xMatches("text_highlight_inverse.png"));
  m_stText.ucInverse = 0;
  // The highlight leaves the glyph's transparency as it was.
  EXPECT_EQ(static_cast<stMenuImage *>(Menu_fn_p_stGetGlyph(&m_stFont, 'a')->stSprite.p_vData)->bHasTransparency, 1);
  // Inverse glyphs; an unknown mode draws nothing.
  std::fill(m_a_uwFrame.begin(), m_a_uwFrame.end(), 0x1234);
  m_stText.ucMode = 3;
  Menu_fn_vDrawBitmapText(&m_stSurface, &m_stText);
  EXPECT_EQ(std::count(m_a_uwFrame.begin(), m_a_uwFrame.end(), 0x1234), C_lW * C_lH);
  // Inverse glyphs: every ink pixel of the plain text is written as its complement.
  m_stText.ucMode = C_ucMenuTextPlain;
  std::fill(m_a_uwFrame.begin(), m_a_uwFrame.end(), 0);
  Menu_fn_vDrawBitmapText(&m_stSurface, &m_stText);
  const auto llInk = std::count(m_a_uwFrame.begin(), m_a_uwFrame.end(), 0xFFDF);
  EXPECT_GT(llInk, 0);
  m_stText.ucInverse = 1;
  std::fill(m_a_uwFrame.begin(), m_a_uwFrame.end(), 0);
  Menu_fn_vDrawBitmapText(&m_stSurface, &m_stText);
  // The complement is computed as an int, so it must be cut back to 16 bits, 0x0020, to equal a
  // pixel. That value isn't 0, so fn_iInkPixels counts it too, and equal totals mean no pixel of
  // another value was written.
  EXPECT_EQ(std::count(m_a_uwFrame.begin(), m_a_uwFrame.end(), static_cast<uint16_t>(~0xFFDF)), llInk);
  EXPECT_EQ(fn_iInkPixels(), llInk);
}

TEST_F(MenuText, TheTextObjectDrawsBitmapTextsWithItsFlagAndGdiTextsWithout) {
  stWrtGdiFont stFile;
  stFile.lHeight = 8;
  stFile.ulColour = 0x000000FF; // red
  ASSERT_TRUE(WRT_fn_bWriteGdiFont(m_szFolder + "g.mtf", stFile));
  stMenuGdiFont stGdi{};
  ASSERT_EQ(Menu_fn_bLoadGdiFont((m_szFolder + "g.mtf").c_str(), &stGdi), 1);
  fn_vSetRect(m_a8_fExtent, 4, 4, 60, 30);
  m_stText.szText = "ab";
  stMenu2DObject stObject{};
  stObject.ucKind = C_ucMenu2DText;
  stObject.p_vData = &m_stText;
  const struct {
    uint8_t ucKind, ucFlag;
    bool bDrawn;
  } a_st[] = {{C_ucMenuFontBitmap, 1, true},
              {C_ucMenuFontBitmap, 0, false},
              {C_ucMenuFontGdi, 0, true},
              {C_ucMenuFontGdi, 1, false}};
  // The object points at m_stText, so changing the record is enough to change what it draws. Each
  // font kind appears under one flag value only, which keeps a text from being drawn in both
  // passes.
  for (const auto &c : a_st) {
    std::fill(m_a_uwFrame.begin(), m_a_uwFrame.end(), 0);
    m_stText.ucFontKind = c.ucKind;
    m_stText.p_vFont = c.ucKind == C_ucMenuFontGdi ? static_cast<void *>(&stGdi) : &m_stFont;
    Menu_fn_vDrawTextObject(&m_stSurface, &stObject, c.ucFlag);
    EXPECT_EQ(fn_iInkPixels() > 0, c.bDrawn) << int(c.ucKind) << int(c.ucFlag);
    if (c.ucKind == C_ucMenuFontGdi && c.bDrawn) { EXPECT_TRUE(fn_xMatches("text_gdi.png")); }
  }
  // TearDown frees only the bitmap font's glyphs, so the test deletes this handle itself, after
  // the last draw that uses it.
  Menu_fn_vDeleteFont(stGdi.hFont);
}

TEST_F(MenuText, GdiTextsWeighShearUnderlineAndStrikeThrough) {
  stMenuGdiFontDesc stDesc{};
  stDesc.lHeight = 16;
  stDesc.lWeight = 700;
  stDesc.ucItalic = 1;
  stDesc.ucUnderline = 1;
  stDesc.ucStrikeOut = 1;
  const int32_t hFont = Menu_fn_hCreateFont(&stDesc);
  ASSERT_NE(hFont, 0);
  const int32_t a4_lRect[4] = {2, 2, 62, 38};
  Menu_fn_vDrawTextInRect(&m_stSurface, hFont, 0x00FF0000, "Hi\nthere", a4_lRect, C_lDtCenter);
  EXPECT_TRUE(fn_xMatches("text_gdi_styles.png"));
  // Clipped to the rectangle, even one beyond the surface.
  std::fill(m_a_uwFrame.begin(), m_a_uwFrame.end(), 0);
  // Here the right and bottom edges are exclusive, unlike those of the bitmap clip box: ink may
  // fall only in columns 10 to 13 and rows 10 to 12.
  const int32_t a4_lSmall[4] = {10, 10, 14, 13};
  Menu_fn_vDrawTextInRect(&m_stSurface, hFont, 0x00FFFFFF, "WWWW", a4_lSmall, 0);
  for (int y = 0; y < C_lH; ++y)
    for (int x = 0; x < C_lW; ++x)
      if (x < 10 || x >= 14 || y < 10 || y >= 13) { ASSERT_EQ(m_a_uwFrame[y * C_lW + x], 0) << x << "," << y; }
  // The centre of this rectangle is (0, 0), so the letter is laid out around the surface's top
  // left corner. No pixel is checked afterwards; the call only has to return with such large
  // coordinates.
  const int32_t a4_lHuge[4] = {-1000000, -1000000, 1000000, 1000000};
  Menu_fn_vDrawTextInRect(&m_stSurface, hFont, 0x00FFFFFF, "W", a4_lHuge, C_lDtCenter | C_lDtSingleLine | C_lDtVCenter);
  Menu_fn_vDeleteFont(hFont);
}

} // namespace
