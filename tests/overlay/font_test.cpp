// Bitmap fonts read from the texture bank and text drawn with them, checked pixel by pixel.
#include "hud_fixture.h"

#include <algorithm>
#include <vector>

#include "core/ksbf.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/tex_project.h"
#include "tools/writers/hud_font.h"
#include "tools/writers/texture_project.h"

namespace {

uint16_t fn_uwPixel(int x, int y) {
  BRD_fn_vFlush();
  return BRD_fn_p_uwBuffer(BRD_eBufferBack)[y * BRD_C_lWidth + x];
}

// Lit pixels of the back buffer in the rectangle, as a string of '#' and '.' rows.
std::string fn_szRegion(int x0, int y0, int w, int h) {
  std::string sz;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) sz += fn_uwPixel(x, y) ? '#' : '.';
    sz += '\n';
  }
  return sz;
}

// Every glyph of the sample face, blank first.
std::string fn_szEveryGlyph() {
  std::string sz;
  for (int c = C_iSampleFirstGlyph; c <= C_iSampleLastGlyph; ++c) sz += (char)c;
  return sz;
}

uint32_t fn_ulAlpha(float f) {
  uint32_t ul;
  std::memcpy(&ul, &f, sizeof ul);
  return ul;
}

using Fonts = HudTest;

TEST_F(Fonts, SampleBankFontsHaveEveryPrintedGlyph) {
  fn_vLoadSampleFonts();
  EXPECT_STREQ(g_a_szFontNames[0], "typo018");
  EXPECT_STREQ(g_a_szFontNames[1], "typo012");
  EXPECT_EQ(FNT_fn_lFindFont("TYPO012"), 1);
  EXPECT_EQ(FNT_fn_lFindFont(C_szSampleInstrumentFont), 2);
  EXPECT_EQ(FNT_fn_lFindFont("typo020"), -1);
  EXPECT_EQ(FNT_fn_lGetFontIndex("typo020"), 3);
  const stFont &stBig = g_p_stFonts[0];
  EXPECT_EQ(stBig.ucFirst, 32);
  EXPECT_EQ(stBig.ucLast, 126);
  // The bank's at sign is the blank: the at sign itself has no glyph.
  EXPECT_EQ(FNT_fn_p_stGetFontGlyph(&stBig, '@'), nullptr);
  const int32_t lFirstTexture = g_ax_stTextureProjects[0].lFirstTexture;
  for (int c = 32; c <= 126; ++c) {
    if (c == '@') continue;
    const stGlyph *p_st = FNT_fn_p_stGetFontGlyph(&stBig, (uint8_t)c);
    ASSERT_NE(p_st, nullptr) << c;
    EXPECT_EQ(p_st->ulWidth, 12u | C_ulGlyphTextureMark);
    EXPECT_EQ(p_st->ulHeight, 16u);
    const stGlyphTexture *p_stTex = (const stGlyphTexture *)p_st->p_vData;
    EXPECT_EQ(p_stTex->lTexture, lFirstTexture);
    EXPECT_EQ(p_stTex->fS0, (float)(((c - 32) % 16) * 16));
    EXPECT_EQ(p_stTex->fT0, (float)(((c - 32) / 16) * 16));
  }
  // The instruments' face lies on the bank's second page.
  const stGlyph *p_stDial = FNT_fn_p_stGetFontGlyph(&g_p_stFonts[2], '7');
  ASSERT_NE(p_stDial, nullptr);
  EXPECT_EQ(((const stGlyphTexture *)p_stDial->p_vData)->lTexture, lFirstTexture + 1);
  int32_t lH = 0, lW = 0;
  FNT_fn_vMeasureText(&stBig, "A@B", 0, &lH, &lW);
  EXPECT_EQ(lW, 24);
  EXPECT_EQ(lH, 16);
  FNT_fn_vMeasureText(&stBig, "ABC", 1, &lH, &lW);
  EXPECT_EQ(lW, 18);
  EXPECT_EQ(lH, 8);
  FNT_fn_vMeasureText(&stBig, "", 0, &lH, &lW);
  EXPECT_EQ(lW + lH, 0);
}

TEST_F(Fonts, LineOfEveryGlyphIsDrawnPixelExact) {
  fn_vLoadSampleFonts();
  const std::string szAll = fn_szEveryGlyph();
  // The plain face at full size and the doubled one at half size show the same dots; the
  // at sign has no glyph and takes no room.
  EXPECT_EQ(FNT_fn_lDrawTextAligned(20, 40, 1, 1, szAll.c_str(), fn_ulAlpha(255.0f), 0), 20 + 94 * 6);
  EXPECT_EQ(FNT_fn_lDrawTextAligned(20, 60, 1, 0, szAll.c_str(), fn_ulAlpha(255.0f), 1), 20 + 94 * 6);
  EXPECT_EQ(fn_szRegion(20, 32, 564, 8), fn_szRegion(20, 52, 564, 8));
  // The doubled face at full size, in two lines.
  FNT_fn_lDrawTextAligned(20, 100, 1, 0, szAll.substr(0, 48).c_str(), fn_ulAlpha(255.0f), 0);
  FNT_fn_lDrawTextAligned(20, 120, 1, 0, szAll.substr(48).c_str(), fn_ulAlpha(255.0f), 0);
  // Each dot of "A" in the plain line is one white pixel at its place; the blank around it keyed out.
  const int lAx = 20 + ('A' - 33) * 6;
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 5; ++c)
      EXPECT_EQ(fn_uwPixel(lAx + 1 + c, 33 + r), WRT_fn_bSampleGlyphDot('A', c, r) ? 0xFFFF : 0) << c << "," << r;
  const std::string szFolder = TST_fn_szFreshFolder("zarn_hud_png_");
  EXPECT_TRUE(TST_fn_xBackBufferMatches(C_szHudReferences + "sample_font_line.png", szFolder + "/actual.png"));
}

TEST_F(Fonts, TheInstrumentFaceCoversTheTextItIsDrawnOver) {
  fn_vLoadSampleFonts();
  // Over the cockpit picture nothing clears the last frame's digits: a new text must hide
  // them, an unlit digit ('!') too.
  const uint32_t ulOpaque = fn_ulAlpha(255.0f);
  auto fn_a_uwCells = [] {
    std::vector<uint16_t> a_uw;
    for (int y = 42; y < 50; ++y)
      for (int x = 100; x < 118; ++x) a_uw.push_back(fn_uwPixel(x, y));
    return a_uw;
  };
  FNT_fn_lDrawTextAligned(100, 50, 1, 2, "888", ulOpaque, 0);
  FNT_fn_lDrawTextAligned(100, 50, 1, 2, "!1!", ulOpaque, 0);
  const std::vector<uint16_t> a_uwOver = fn_a_uwCells();
  grBufferClear(0, 0, 0xFFFF);
  FNT_fn_lDrawTextAligned(100, 50, 1, 2, "!1!", ulOpaque, 0);
  EXPECT_EQ(a_uwOver, fn_a_uwCells());
  EXPECT_NE(fn_uwPixel(101, 43), 0) << "the unlit digit's cell is drawn";
  EXPECT_NE(fn_uwPixel(101, 43), 0xFFFF) << "in the dial's colour, not the ink's";
}

TEST_F(Fonts, AlignmentsAndScales) {
  fn_vLoadSampleFonts();
  const uint32_t ulOpaque = fn_ulAlpha(255.0f);
  struct stCase {
    int32_t lAlignment, lScale;
    const char *szText;
    int32_t lReturned, lLeft, lRight; // the x returned and the lit span drawn
  } a_stCases[] = {
      {1, 0, "AB", 124, 100 + 2, 123}, // left: x is the left end
      {2, 0, "AB", 76, 76 + 2, 99},    // right: x is the right end, the left end is returned
      {3, 0, "ABC", 118, 82 + 2, 117}, // centred: 36 wide starts 18 left of x
      {1, 1, "AB", 112, 100 + 1, 111}, // half size: 6 a glyph
      {2, 1, "AB", 88, 88 + 1, 99},    //
      {3, 1, "A", 103, 97 + 1, 102},   // 6 wide: starts 3 left
      {2, 0, "\x01\x02", 100, -1, -1}, // characters outside the font draw nothing
      {1, 0, "@@", 100, -1, -1},       // nor do characters without glyph
  };
  for (const stCase &c : a_stCases) {
    grBufferClear(0, 0, 0xFFFF);
    EXPECT_EQ(FNT_fn_lDrawTextAligned(100, 50, c.lAlignment, 0, c.szText, ulOpaque, c.lScale), c.lReturned)
        << c.szText << " " << c.lAlignment;
    int lLeft = -1, lRight = -1;
    for (int x = 0; x < 640; ++x)
      for (int y = 20; y < 60; ++y)
        if (fn_uwPixel(x, y)) {
          if (lLeft < 0) lLeft = x;
          lRight = x;
        }
    EXPECT_EQ(lLeft, c.lLeft) << c.szText << " " << c.lAlignment;
    EXPECT_EQ(lRight, c.lRight) << c.szText << " " << c.lAlignment;
  }
  // A font index outside the table, or a font without glyph table, draws nothing and returns 0.
  EXPECT_EQ(FNT_fn_lDrawTextAligned(100, 50, 1, 3, "A", ulOpaque, 0), 0);
  EXPECT_EQ(FNT_fn_lDrawTextAligned(100, 50, 1, -1, "A", ulOpaque, 0), 0);
}

TEST_F(Fonts, DrawTextWithARecordFadesWithTheActionBeingDrawn) {
  fn_vLoadSampleFonts();
  // Full and half size with a font record; any other size draws nothing.
  FNT_fn_vDrawText(&g_p_stFonts[0], 10, 30, "AB", 0);
  EXPECT_EQ(fn_szRegion(10, 14, 24, 16), [] {
    grBufferClear(0, 0, 0xFFFF);
    FNT_fn_lDrawTextAligned(10, 30, 1, 0, "AB", fn_ulAlpha(255.0f), 0);
    return fn_szRegion(10, 14, 24, 16);
  }());
  grBufferClear(0, 0, 0xFFFF);
  FNT_fn_vDrawText(&g_p_stFonts[0], 10, 30, "AB", 2);
  EXPECT_EQ(fn_szRegion(0, 0, 100, 40).find('#'), std::string::npos);
  // During an action's fade-in at 0.25 s the text shows at a quarter of its strength.
  g_lCurrentOverlayAction = 3;
  g_lCurrentOverlayPlayer = 0;
  g_a_stOverlayActionFade[0][3] = {1, 16384};
  grBufferClear(0, 0, 0xFFFF);
  FNT_fn_vDrawText(0, 10, 30, "A", 0);
  const uint16_t uwQuarter = fn_uwPixel(12, 29);
  g_a_stOverlayActionFade[0][3] = {0, 0};
  FNT_fn_vDrawText(0, 40, 30, "A", 0);
  const uint16_t uwFull = fn_uwPixel(42, 29);
  g_lCurrentOverlayAction = C_lNoOverlayAction;
  EXPECT_EQ(uwFull, 0xFFFF);
  // 64 of 255 on each channel: 8 of 31 red and blue, 16 of 63 green.
  EXPECT_NEAR(uwQuarter >> 11, 8, 1);
  EXPECT_NEAR((uwQuarter >> 5) & 63, 16, 1);
}

// A bank with one font whose glyph records are given.
void fn_vWriteBankWithGlyphs(const std::vector<stWrtBankGlyph> &a_stGlyphs, const char *szPage = "habiz9.PAG") {
  stWrtBankFont stFont;
  stFont.szName = "typo";
  stFont.szPage = szPage;
  stFont.a_stGlyphs = a_stGlyphs;
  ASSERT_TRUE(WRT_fn_bWriteTextureBank("Habilage.BP3", {WRT_fn_stSampleOverlayProject()}, {stFont}));
}

TEST_F(Fonts, DamagedFontRecordsAreFileErrors) {
  stWrtBankGlyph stGood;
  stGood.ucCode = 'A';
  stGood.ulX1 = 11;
  stGood.ulY1 = 15;
  struct stCase {
    const char *szWhat;
    stWrtBankGlyph stGlyph;
  } a_stCases[] = {
      {"rectangle off the page",
       [&] {
         auto st = stGood;
         st.ulX1 = 256;
         return st;
       }()},
      {"reversed rectangle",
       [&] {
         auto st = stGood;
         st.ulY0 = 20;
         return st;
       }()},
      {"texture past the page's project",
       [&] {
         auto st = stGood;
         st.ulTexture = 2; // the overlay project has two pages
         return st;
       }()},
      {"texture number far out",
       [&] {
         auto st = stGood;
         st.ulTexture = 0xFFFFFFF0u;
         return st;
       }()},
  };
  for (const stCase &c : a_stCases) {
    fn_vWriteBankWithGlyphs({stGood, c.stGlyph});
    EXPECT_EXIT(fn_vReadTexturePagesAndFonts("Habilage.Bft", 2), ::testing::ExitedWithCode(1),
                "FILEIO READ: Habilage.BP3")
        << c.szWhat;
  }
  // A glyph count beyond the file's bytes.
  stWrtKsbf stBank = WRT_fn_stNewKsbf(KSBF_eFormatTextureBank, 1);
  WRT_fn_vKsbfU32(stBank, 0);
  WRT_fn_vKsbfU32(stBank, 1);
  WRT_fn_vKsbfString(stBank, "typo");
  WRT_fn_vKsbfString(stBank, "habiz9.PAG");
  WRT_fn_vKsbfU32(stBank, 0x10000000u);
  ASSERT_TRUE(WRT_fn_bWriteKsbf(WRT_fn_szDataPath(m_szInstall, "Habilage.BP3", eDataKindPolices), stBank));
  EXPECT_EXIT(fn_vReadTexturePagesAndFonts("Habilage.Bft", 2), ::testing::ExitedWithCode(1),
              "FILEIO READ: Habilage.BP3");
  // A glyph on any other page.
  fn_vWriteBankWithGlyphs({stGood}, "other.PAG");
  EXPECT_EXIT(fn_vReadTexturePagesAndFonts("Habilage.Bft", 2), ::testing::ExitedWithCode(1), "");
  // No glyph at all: first = last = 255 and one empty entry; later same codes replace earlier ones.
  fn_vWriteBankWithGlyphs({});
  fn_vReadTexturePagesAndFonts("Habilage.Bft", 2);
  EXPECT_EQ(g_p_stFonts[0].ucFirst, 255);
  EXPECT_EQ(g_p_stFonts[0].ucLast, 255);
  EXPECT_EQ(FNT_fn_p_stGetFontGlyph(&g_p_stFonts[0], 255), nullptr);
  auto stSecond = stGood;
  stSecond.ulX0 = 16;
  stSecond.ulX1 = 20;
  fn_vWriteBankWithGlyphs({stGood, stSecond});
  WRT_fn_vForgetLoadedTextures();
  fn_vReadTexturePagesAndFonts("Habilage.Bft", 2);
  EXPECT_EQ(FNT_fn_p_stGetFontGlyph(&g_p_stFonts[0], 'A')->ulWidth, 5u | C_ulGlyphTextureMark);
}

TEST_F(Fonts, SoftwareGlyphsAreBlittedThroughTheColourTable) {
  // An 8-bit glyph of 4 x 4 with rows 256 bytes apart; index 0 stays transparent.
  static uint8_t s_a_ucPixels[4 * 256] = {};
  s_a_ucPixels[0] = 1;
  s_a_ucPixels[1] = 2;
  s_a_ucPixels[256 + 1] = 1;
  s_a_ucPixels[2 * 256 + 2] = 2;
  stGlyph stG{4, 4, s_a_ucPixels};
  stGlyph *a_p_st[1] = {&stG};
  stFont stF{'x', 'x', a_p_st};
  g_a_uwGlyphColours[1] = 0x1234;
  g_a_uwGlyphColours[2] = 0x5678;
  uint16_t *p_uwSaved = g_p_wScreenBuffer;
  // The 2D buffer's rows are as wide as the open screen of each display type, and a glyph
  // is drawn anywhere on that screen: at its right and bottom edges, not past them.
  struct stCase {
    int32_t lW, lH;
  } a_stCases[] = {{640, 480}, {800, 600}, {512, 384}};
  for (const stCase &c : a_stCases) {
    fn_vSetScreenSize(c.lW, c.lH);
    std::vector<uint16_t> a_uwScreen((size_t)c.lW * c.lH, 0xAAAA);
    g_p_wScreenBuffer = a_uwScreen.data();
    FNT_fn_vDrawText(&stF, 10, 14, "x", 0);
    FNT_fn_vDrawText(&stF, 20, 12, "x", 1);
    // The last glyph that fits in the lower right corner, and one a pixel past it each way.
    FNT_fn_vDrawText(&stF, c.lW - 4, c.lH, "x", 0);
    FNT_fn_vDrawText(&stF, c.lW - 3, c.lH - 8, "x", 0);
    FNT_fn_vDrawText(&stF, c.lW - 12, c.lH + 1, "x", 0);
    g_p_wScreenBuffer = p_uwSaved;
    const auto fn_uwAt = [&](int32_t x, int32_t y) { return a_uwScreen[(size_t)y * c.lW + x]; };
    EXPECT_EQ(fn_uwAt(10, 10), 0x1234) << c.lW;
    EXPECT_EQ(fn_uwAt(11, 10), 0x5678) << c.lW;
    EXPECT_EQ(fn_uwAt(12, 10), 0xAAAA) << c.lW;
    EXPECT_EQ(fn_uwAt(11, 11), 0x1234) << c.lW;
    EXPECT_EQ(fn_uwAt(12, 12), 0x5678) << c.lW;
    // Half size takes even rows and columns: (0,0) and (2,2).
    EXPECT_EQ(fn_uwAt(20, 10), 0x1234) << c.lW;
    EXPECT_EQ(fn_uwAt(21, 10), 0xAAAA) << c.lW;
    EXPECT_EQ(fn_uwAt(21, 11), 0x5678) << c.lW;
    EXPECT_EQ(fn_uwAt(c.lW - 4, c.lH - 4), 0x1234) << c.lW;
    EXPECT_EQ(fn_uwAt(c.lW - 2, c.lH - 2), 0x5678) << c.lW;
    const size_t ulDrawn =
        (size_t)std::count_if(a_uwScreen.begin(), a_uwScreen.end(), [](uint16_t uw) { return uw != 0xAAAA; });
    EXPECT_EQ(ulDrawn, 4u + 2u + 4u) << c.lW << ": nothing of the glyphs past the edges";
  }
  fn_vSetScreenSize(640, 480);
}

} // namespace
