// Menu images, bitmap fonts, GDI font files and the cursor animation file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "core/erm.h"
#include "core/mmg.h"
#include "menus/menu_gdi.h"
#include "menus/menu_image.h"
#include "menus/menu_module.h"
#include "menus/menu_scramble.h"
#include "platform/plat_path.h"
#include "tests/support/test_folder.h"
#include "tools/writers/ksbf_writer.h"
#include "tools/writers/menu_picture_writer.h"

namespace {

// Checks the loaders of menu images, bitmap fonts, GDI font files and cursor animations against
// files written on the spot. A test fills a writer's description, writes it into a fresh folder,
// whole or cut short, loads it back and compares the result. A failed load is judged by its return
// value, the last error code and, for damaged files, the line on stderr. The error state and the
// GDI font table outlive a test, so errors are cleared before a load that is judged by them and
// created fonts are deleted. The cursor tests build on the same folder and add a chain of frames.
class MenuImage : public ::testing::Test {
protected:
  void SetUp() override {
    m_szFolder = TST_fn_szFreshFolder("menuimg_") + "/";
    for (int i = 0; i < 3; ++i) Erm_fn_vClearError(ERM_C_ulOwnerGame);
  }
  uint16_t fn_uwLastError() { return Erm_fn_uwGetLastError(g_ucMenuEngineModuleId, ERM_C_ulOwnerGame); }
  std::string m_szFolder;
};

// program_invocation_short_name is glibc's name of the running program, so the expected line does
// not depend on what the test binary is called.
std::string fn_szDamagedLine(const std::string &szPath) {
  return std::string(program_invocation_short_name) + ": damaged menu file " + szPath + ": left out\n";
}

// Used through EXPECT_PRED1, which prints the code it was given when neither warning matches.
bool fn_bReadWarning(uint16_t uwError) { return uwError == C_uwMenuEngineErrRead || uwError == C_uwMenuEngineErrFree; }

// A solid w x h image with pixels in 5-5-5 form. A fill of 0 makes it wholly transparent, and a
// side of 0 gives an empty pixel list.
stWrtMenuImage fn_stImage(uint16_t w, uint16_t h, uint16_t uwFill) {
  stWrtMenuImage st;
  st.uwWidth = w;
  st.uwHeight = h;
  st.uwKey = 0x7FFF;
  st.a_uwPixels.assign(static_cast<size_t>(w) * h, uwFill);
  return st;
}

TEST_F(MenuImage, ATwoByTwoImageTurnsItsRowsAndPixelsTo565) {
  stWrtMenuImage st = fn_stImage(2, 2, 0);
  st.a_uwPixels = {0x001F, 0x0000, 0x7C00, 0x03E0}; // top row, then the bottom row
  ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "a.img", st));
  // The file stores the bottom row first.
  const std::vector<uint8_t> a_uc = WRT_fn_aBuildMenuImage(st);
  // The pixels start after a 6-byte header, low byte first. The first one stored is 0x7C00, the
  // left pixel of the bottom row.
  EXPECT_EQ(a_uc[6] | a_uc[7] << 8, 0x7C00);
  stMenuImage stImage{};
  ASSERT_EQ(Menu_fn_bLoadImageFile((m_szFolder + "a.img").c_str(), &stImage), 1);
  EXPECT_EQ(stImage.fWidth, 2.0f);
  EXPECT_EQ(stImage.fHeight, 2.0f);
  // The key 0x7FFF has 31 in each channel. Green widens to six bits by doubling, 31 to 62, so its
  // lowest bit stays 0 and the result is 0xFFDF, not 0xFFFF.
  EXPECT_EQ(stImage.uwColourKey, 0xFFDF);
  EXPECT_EQ(stImage.bHasTransparency, 1);
  // The 0 pixel has become the colour key; red 0x7C00 moves up to 0xF800 and green 0x03E0 to
  // 0x07C0. The top row comes first again.
  const uint16_t a_uwWant[4] = {0x001F, 0xFFDF, 0xF800, 0x07C0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(stImage.p_uwPixels[i], a_uwWant[i]) << i;
  Menu_fn_vFreeImagePixels(&stImage);
  // Without a 0 pixel there is no transparency.
  st.a_uwPixels[1] = 1;
  ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "b.img", st));
  ASSERT_EQ(Menu_fn_bLoadImageFile((m_szFolder + "b.img").c_str(), &stImage), 1);
  EXPECT_EQ(stImage.bHasTransparency, 0);
  Menu_fn_vFreeImagePixels(&stImage);
}

// A damaged file fails its load with warning 4 and one line naming it.
TEST_F(MenuImage, AMissingImageIsWarningFiveAndADamagedOneWarningFour) {
  stMenuImage stImage{};
  EXPECT_EQ(Menu_fn_bLoadImageFile((m_szFolder + "none.img").c_str(), &stImage), 0);
  EXPECT_EQ(fn_uwLastError(), C_uwMenuEngineErrOpen);
  const struct {
    const char *szName;
    stWrtMenuImage st;
    // Bytes kept of the file: 6 + 2 * 15 = 36 holds the header and 15 of the 16 pixels, and 5 ends
    // inside the header. The rows with 0 are there for their sides: one is zero, two are a step
    // above 2048.
    size_t ulCut;
  } a_st[] = {{"short.img", fn_stImage(4, 4, 1), 6 + 2 * 15},
              {"head.img", fn_stImage(4, 4, 1), 5},
              {"zero.img", fn_stImage(0, 4, 1), 0},
              {"wide.img", fn_stImage(2049, 1, 1), 0},
              {"tall.img", fn_stImage(1, 2049, 1), 0}};
  for (const auto &c : a_st) {
    const std::string szPath = m_szFolder + c.szName;
    ASSERT_TRUE(WRT_fn_bWriteMenuImage(szPath, c.st, c.ulCut));
    // Without this the warning of the case before could satisfy the check below.
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    stImage = stMenuImage{};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Menu_fn_bLoadImageFile(szPath.c_str(), &stImage), 0) << c.szName;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), fn_szDamagedLine(szPath));
    EXPECT_EQ(fn_uwLastError(), C_uwMenuEngineErrRead) << c.szName;
    // A failed load must leave no pixels behind, as the loop frees nothing.
    EXPECT_EQ(stImage.p_uwPixels, nullptr);
  }
  // The largest sides load.
  ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "big.img", fn_stImage(2048, 3, 5)));
  ASSERT_EQ(Menu_fn_bLoadImageFile((m_szFolder + "big.img").c_str(), &stImage), 1);
  Menu_fn_vFreeImagePixels(&stImage);
}

TEST_F(MenuImage, AnImageComesFromAPngAndGoesBackToOne) {
  // Three pixels by two, top row first: red, green and blue, then white, black and a mid grey.
  std::vector<uint16_t> a_uw565 = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410};
  ASSERT_TRUE(WRT_fn_bWritePng565(m_szFolder + "in.png", 3, 2, a_uw565.data()));
  stWrtMenuImage st;
  // Black is the key colour: it becomes transparent.
  ASSERT_TRUE(WRT_fn_bMenuImageFromPng(m_szFolder + "in.png", 0x000000, &st));
  ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "in.img", st));
  stMenuImage stImage{};
  ASSERT_EQ(Menu_fn_bLoadImageFile((m_szFolder + "in.img").c_str(), &stImage), 1);
  EXPECT_EQ(stImage.bHasTransparency, 1);
  // Green loses its lowest bit on the way through 5-5-5: 63 becomes 31 and comes back as 62, so
  // 0x07E0 turns into 0x07C0 and white into 0xFFDF. The grey 0x8410 has an even green of 32 and
  // survives unchanged.
  const uint16_t a_uwWant[6] = {0xF800, 0x07C0, 0x001F, 0xFFDF, stImage.uwColourKey, 0x8410};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(stImage.p_uwPixels[i], a_uwWant[i]) << i;
  ASSERT_TRUE(WRT_fn_bWritePng565(m_szFolder + "out.png", 3, 2, stImage.p_uwPixels));
  int32_t w, h;
  std::vector<uint8_t> a_ucRgb;
  ASSERT_TRUE(WRT_fn_bReadPngRgb(m_szFolder + "out.png", &w, &h, &a_ucRgb));
  EXPECT_EQ(w, 3);
  // The first pixel is pure red, so 255 followed by 0 also shows that the channels are read in RGB
  // order.
  EXPECT_EQ(a_ucRgb[0], 255);
  EXPECT_EQ(a_ucRgb[1], 0);
  Menu_fn_vFreeImagePixels(&stImage);
}

TEST_F(MenuImage, AFontReadsItsGlyphsAscentDescentAndSpacings) {
  stWrtBitmapFont stFont;
  // Slots are indexed by character code less 32, so 'A' is slot 33. The first value is the glyph's
  // offset, the second its image.
  stFont.a_stGlyphs['A' - 32] = {2, fn_stImage(3, 10, 1)};
  stFont.a_stGlyphs['B' - 32] = {0, fn_stImage(4, 6, 1)};
  // An offset above the glyph's height adds no ascent.
  stFont.a_stGlyphs['C' - 32] = {12, fn_stImage(2, 4, 1)};
  stFont.uwCharSpacing = 5;
  stFont.uwLineSpacing = 7;
  ASSERT_TRUE(WRT_fn_bWriteBitmapFont(m_szFolder + "f.mbf", stFont));
  stMenuGlyphFont st{};
  ASSERT_EQ(Menu_fn_bLoadBitmapFont((m_szFolder + "f.mbf").c_str(), &st), 1);
  // The largest height less offset: 'A' gives 10 - 2 = 8 and 'B' gives 6 - 0 = 6.
  EXPECT_EQ(st.uwAscent, 8);
  // The largest offset, which is the 12 of 'C' even though that glyph adds nothing to the ascent.
  EXPECT_EQ(st.uwDescent, 12);
  EXPECT_EQ(st.uwCharSpacing, 5);
  EXPECT_EQ(st.uwLineSpacing, 7);
  stMenuGlyph *p_stA = Menu_fn_p_stGetGlyph(&st, 'A');
  ASSERT_NE(p_stA, nullptr);
  EXPECT_EQ(p_stA->lOffset, 2);
  EXPECT_EQ(p_stA->stSprite.wLayer, 40);
  EXPECT_EQ(p_stA->stSprite.ucKind, C_ucMenu2DSprite);
  EXPECT_EQ(p_stA->stSprite.lOwnerArea, -1);
  EXPECT_EQ(static_cast<stMenuImage *>(p_stA->stSprite.p_vData)->fHeight, 10.0f);
  // A slot without a glyph and a code below 32, which has no slot, both give null.
  EXPECT_EQ(Menu_fn_p_stGetGlyph(&st, 'D'), nullptr);
  EXPECT_EQ(Menu_fn_p_stGetGlyph(&st, 10), nullptr);
  Menu_fn_vFreeFontGlyphs(&st);
  // Freeing also empties the slots, so a later lookup finds null and not a dangling glyph.
  EXPECT_EQ(Menu_fn_p_stGetGlyph(&st, 'A'), nullptr);
}

TEST_F(MenuImage, AFontWithoutGlyphsOrSpacingsTakesTheDefaults) {
  stWrtBitmapFont stFont;
  stFont.bSpacings = false;
  ASSERT_TRUE(WRT_fn_bWriteBitmapFont(m_szFolder + "e.mbf", stFont));
  stMenuGlyphFont st{};
  // A stale value that the load has to overwrite; a zeroed record could not show that.
  st.uwAscent = 9;
  ASSERT_EQ(Menu_fn_bLoadBitmapFont((m_szFolder + "e.mbf").c_str(), &st), 1);
  EXPECT_EQ(st.uwAscent, 0);
  EXPECT_EQ(st.uwDescent, 0);
  EXPECT_EQ(st.uwCharSpacing, 3);
  EXPECT_EQ(st.uwLineSpacing, 3);
  for (stMenuGlyph *p_st : st.a_p_stGlyphs) EXPECT_EQ(p_st, nullptr);
}

TEST_F(MenuImage, AMissingFontIsWarningFiveAndADamagedOneWarningFour) {
  stMenuGlyphFont st{};
  EXPECT_EQ(Menu_fn_bLoadBitmapFont((m_szFolder + "none.mbf").c_str(), &st), 0);
  EXPECT_EQ(fn_uwLastError(), C_uwMenuEngineErrOpen);
  stWrtBitmapFont stFont = WRT_fn_stSampleBitmapFont(1, 0x7FFF, 0);
  // The full size is needed to place the last cut, ten bytes before the end.
  const size_t ulSize = WRT_fn_aBuildBitmapFont(stFont).size();
  // Cut in the offsets, inside a glyph's pixels, and inside the last glyph.
  for (size_t ulCut : {size_t(1), size_t(40), ulSize - 10}) {
    const std::string szPath = m_szFolder + "cut" + std::to_string(ulCut) + ".mbf";
    ASSERT_TRUE(WRT_fn_bWriteBitmapFont(szPath, stFont, ulCut));
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    ::testing::internal::CaptureStderr();
    // The same record serves each cut, so a glyph left in its slots by one failed load would show
    // up in the check below.
    EXPECT_EQ(Menu_fn_bLoadBitmapFont(szPath.c_str(), &st), 0) << ulCut;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), fn_szDamagedLine(szPath));
    // Warning 4; the frees after it may take it for the memory manager's (6).
    EXPECT_PRED1(fn_bReadWarning, fn_uwLastError()) << ulCut;
    // The glyphs read before the damage are given back.
    for (stMenuGlyph *p_st : st.a_p_stGlyphs) EXPECT_EQ(p_st, nullptr);
  }
}

TEST_F(MenuImage, AGdiFontFileCreatesAFontWithItsColour) {
  stWrtGdiFont stFile;
  stFile.lHeight = -24;
  stFile.lWeight = 700;
  stFile.ucItalic = 1;
  stFile.szFace = "A face name longer than thirty-one characters";
  stFile.ulColour = 0x00112233;
  ASSERT_EQ(WRT_fn_aBuildGdiFont(stFile).size(), 64u);
  ASSERT_TRUE(WRT_fn_bWriteGdiFont(m_szFolder + "g.mtf", stFile));
  stMenuGdiFont st{};
  ASSERT_EQ(Menu_fn_bLoadGdiFont((m_szFolder + "g.mtf").c_str(), &st), 1);
  EXPECT_EQ(st.ulColour, 0x00112233u);
  const stMenuGdiFontDesc *p_stDesc = Menu_fn_p_stGetFontDesc(st.hFont);
  ASSERT_NE(p_stDesc, nullptr);
  EXPECT_EQ(p_stDesc->lHeight, -24);
  EXPECT_EQ(p_stDesc->lWeight, 700);
  EXPECT_EQ(p_stDesc->ucItalic, 1);
  // The face is cut to 31 characters, which leaves room for the terminator in a 32-byte field; the
  // literal here is exactly that long.
  EXPECT_EQ(std::string(p_stDesc->szFace), std::string("A face name longer than thirty-").substr(0, 31));
  Menu_fn_vDeleteFont(st.hFont);
  // The handle is dead after the delete, and looking it up gives null.
  EXPECT_EQ(Menu_fn_p_stGetFontDesc(st.hFont), nullptr);
  // A 63-byte file is a damaged file, warning 4 and no font; a missing one warning 5.
  ASSERT_TRUE(WRT_fn_bWriteGdiFont(m_szFolder + "s.mtf", stFile, 63));
  // Drops the deleted handle, so that the 0 expected below cannot be confused with a leftover.
  st = stMenuGdiFont{};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Menu_fn_bLoadGdiFont((m_szFolder + "s.mtf").c_str(), &st), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), fn_szDamagedLine(m_szFolder + "s.mtf"));
  EXPECT_EQ(fn_uwLastError(), C_uwMenuEngineErrRead);
  EXPECT_EQ(st.hFont, 0);
  EXPECT_EQ(Menu_fn_bLoadGdiFont((m_szFolder + "n.mtf").c_str(), &st), 0);
  EXPECT_EQ(fn_uwLastError(), C_uwMenuEngineErrOpen);
}

TEST_F(MenuImage, TheFontTableRefusesAFontWhenFull) {
  stMenuGdiFontDesc stDesc{};
  std::vector<int32_t> a_h;
  // Handle 0 means that no font was created, which ends the loop once the table is full.
  for (int32_t h; (h = Menu_fn_hCreateFont(&stDesc)) != 0;) a_h.push_back(h);
  EXPECT_GT(a_h.size(), 0u);
  // Not an exact count: fonts created elsewhere in the process may already hold slots.
  EXPECT_LE(a_h.size(), static_cast<size_t>(C_lMenuNbGdiFonts));
  stWrtGdiFont stFile;
  ASSERT_TRUE(WRT_fn_bWriteGdiFont(m_szFolder + "g.mtf", stFile));
  stMenuGdiFont st{};
  // The file itself is whole, so the load can fail only for want of a slot.
  EXPECT_EQ(Menu_fn_bLoadGdiFont((m_szFolder + "g.mtf").c_str(), &st), 0);
  // The table is shared by the whole process, and leaving it full would fail later tests that
  // create a font.
  for (int32_t h : a_h) Menu_fn_vDeleteFont(h);
}

// Adds three images whose width equals their number, so a loaded frame's width tells which file it
// came from.
class MenuCursor : public MenuImage {
protected:
  void SetUp() override {
    // Has to run first, since it makes the folder that the lines below write into.
    MenuImage::SetUp();
    ASSERT_TRUE(PLT_fn_bCreateDirectories((m_szFolder + "CURSOR").c_str()));
    for (int i = 1; i <= 3; ++i)
      ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "c" + std::to_string(i) + ".img",
                                         fn_stImage(static_cast<uint16_t>(i), 2, static_cast<uint16_t>(i))));
  }
  void TearDown() override { Menu_fn_vFreeAnimation(&m_stFirst); }
  // Writes the cursor file, loads it into m_stFirst and returns the loader's result. The write is
  // checked with EXPECT_TRUE because ASSERT_TRUE needs a function returning void.
  int fn_iLoad(const stWrtCursorFile &stFile) {
    Menu_fn_vFreeAnimation(&m_stFirst); // the frames of a load before
    m_stFirst = stMenuCursorFrame{};
    EXPECT_TRUE(WRT_fn_bWriteCursorFile(m_szFolder + "CURSOR/cursor.txt", stFile));
    // The cursor file lies in the CURSOR subfolder, but the image names inside it are looked up
    // from m_szFolder.
    return Menu_fn_bLoadAnimationFile(m_szFolder.c_str(), C_szMenuCursorFile, &m_stFirst);
  }
  // Counts the embedded first frame too, so the result is at least 1 even when nothing was loaded.
  int fn_iFrames() {
    int i = 0;
    for (const stMenuCursorFrame *p = &m_stFirst; p; p = p->p_stNext) ++i;
    return i;
  }
  // The first frame is held by value and the others hang from its p_stNext. Freeing therefore
  // empties this one in place, and it may be freed again later.
  stMenuCursorFrame m_stFirst{};
};

// The second and third lines give the hot spot and the fourth names the image; with no further
// line there is no second frame.
TEST_F(MenuCursor, FourLinesGiveOneFrameAndItsHotSpot) {
  ASSERT_EQ(fn_iLoad({{"0", "16", "8", "c1.img"}, true, false}), 1);
  EXPECT_EQ(m_stFirst.fHotSpotX, 16.0f);
  EXPECT_EQ(m_stFirst.fHotSpotY, 8.0f);
  EXPECT_EQ(m_stFirst.stImage.fWidth, 1.0f);
  EXPECT_EQ(m_stFirst.p_stNext, nullptr);
}

// The second row lists the same three images as the first but leaves its last line unended, so
// c3.img is dropped and two frames remain.
TEST_F(MenuCursor, FramesFollowTheFileAndAnUnendedLastLineIsLeftOut) {
  const struct {
    stWrtCursorFile st;
    int iFrames;
  } a_st[] = {{{{"1", "2.5", "-3", "c1.img", "c2.img", "c3.img"}, true, false}, 3},
              {{{"1", "2.5", "-3", "c1.img", "c2.img", "c3.img"}, false, false}, 2},
              {{{"1", "2.5", "-3", "c1.img", "c2.img"}, true, true}, 2}};
  for (const auto &c : a_st) {
    ASSERT_EQ(fn_iLoad(c.st), 1);
    EXPECT_EQ(m_stFirst.fHotSpotX, 2.5f);
    EXPECT_EQ(m_stFirst.fHotSpotY, -3.0f);
    ASSERT_EQ(fn_iFrames(), c.iFrames);
    int i = 1;
    // Widths 1, 2, 3 along the chain prove that the frames keep the order of the file.
    for (const stMenuCursorFrame *p = &m_stFirst; p; p = p->p_stNext, ++i) EXPECT_EQ(p->stImage.fWidth, float(i));
    // fn_iLoad and TearDown free the same frame again, which relies on the null link and null
    // pixels checked next.
    Menu_fn_vFreeAnimation(&m_stFirst);
    EXPECT_EQ(m_stFirst.p_stNext, nullptr);
    EXPECT_EQ(m_stFirst.stImage.p_uwPixels, nullptr);
  }
}

TEST_F(MenuCursor, ARawCarriageReturnBeforeALineFeedIsReadAsTheLineFeed) {
  // 0xAD is stored as a line feed: a text-mode write puts a carriage return before it,
  // and the reading drops it again. 0xAA is stored as a lone carriage return, which stays,
  // and 0x1A is an ordinary byte.
  const std::string szName = std::string("x\xAD\x1A\xAA") + "y.img";
  // The image is saved under the odd name itself, so the load succeeds only if the reader restores
  // that name byte for byte.
  ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + szName, fn_stImage(2, 1, 4)));
  ASSERT_EQ(fn_iLoad({{"0", "1", "1", szName}, true, true}), 1);
  EXPECT_EQ(m_stFirst.stImage.fWidth, 2.0f);
  std::vector<uint8_t> a_uc = WRT_fn_aBuildCursorFile({{"0", "1", "1", szName}, true, true});
  // One return is the stored 0xAA and the other was put before the line feed that stands for 0xAD.
  // The ends of the file's own lines add to neither count.
  EXPECT_EQ(std::count(a_uc.begin(), a_uc.end(), '\r'), 2);
  EXPECT_EQ(std::count(a_uc.begin(), a_uc.end(), '\n'), 1);
}

TEST_F(MenuCursor, AMissingCursorOrFrameImageFailsTheLoad) {
  m_stFirst = stMenuCursorFrame{};
  // SetUp creates the CURSOR folder but no file in it, so this is the open failure of the cursor
  // file itself.
  EXPECT_EQ(Menu_fn_bLoadAnimationFile(m_szFolder.c_str(), C_szMenuCursorFile, &m_stFirst), 0);
  EXPECT_EQ(fn_uwLastError(), C_uwMenuEngineErrOpen);
  EXPECT_EQ(fn_iLoad({{"0", "16", "8", "c1.img", "none.img"}, true, false}), 0);
  // The frames loaded before stay linked.
  EXPECT_EQ(fn_iFrames(), 2);
  EXPECT_NE(m_stFirst.stImage.p_uwPixels, nullptr);
  // An empty file: 0.
  EXPECT_EQ(fn_iLoad({{}, false, false}), 0);
}

TEST_F(MenuCursor, ADamagedFrameImageFailsTheLoadWithWarningFour) {
  // 36 bytes again: the header and 15 of the 16 pixels.
  ASSERT_TRUE(WRT_fn_bWriteMenuImage(m_szFolder + "cut.img", fn_stImage(4, 4, 1), 6 + 2 * 15));
  Erm_fn_vClearError(ERM_C_ulOwnerGame);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(fn_iLoad({{"0", "16", "8", "c1.img", "cut.img"}, true, false}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), fn_szDamagedLine(m_szFolder + "cut.img"));
  EXPECT_PRED1(fn_bReadWarning, fn_uwLastError());
  // As with a missing image, the failed frame stays in the chain behind c1.img, and TearDown frees
  // both.
  EXPECT_EQ(fn_iFrames(), 2);
}

} // namespace
