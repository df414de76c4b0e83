// "BMP" sections of block files.
#include "tex_fixture.h"

#include "core/ksbf.h"
#include "render/picture.h"
#include "tools/writers/picture_files.h"

namespace {

// Writes a file holding one picture section. A failed ASSERT returns from this helper and not from
// the calling test.
void fn_vWriteSection(const char *szName, const stWrtPicture &stPicture, uint32_t ulExtraPalette = 0) {
  stKSBFFile stFile;
  ASSERT_TRUE(KSBF_fn_bCreateFormat(szName, KSBF_eFormatCircuit, 1, &stFile));
  WRT_fn_vWriteBinaryBMP(&stFile, stPicture);
  if (ulExtraPalette != 0) {
    uint8_t a_uc[4] = {(uint8_t)ulExtraPalette, (uint8_t)(ulExtraPalette >> 8), (uint8_t)(ulExtraPalette >> 16),
                       (uint8_t)(ulExtraPalette >> 24)};
    KSBF_fn_vWrite(a_uc, 4, &stFile);
  }
  KSBF_fn_vClose(&stFile);
}

// Opens the file and reads its section from the start. In the death tests the fatal error ends the
// process inside fn_vReadBinaryBMP, before the close.
void fn_vReadSection(const char *szName, stBitmap *p_st) {
  stKSBFFile stFile;
  ASSERT_NE(KSBF_fn_lOpenFormat(szName, KSBF_eFormatCircuit, &stFile), -1);
  fn_vReadBinaryBMP(&stFile, p_st);
  KSBF_fn_vClose(&stFile);
}

// Gives each pixel of these small pictures its own value, (2, 1) being 201, so swapped rows or
// columns are noticed.
uint16_t fn_uwPixel(int32_t x, int32_t y) { return (uint16_t)(x * 100 + y); }

} // namespace

using PictureSection = TextureBoardTest;

TEST_F(PictureSection, PixelsAndPaletteTopRowFirst) {
  stWrtPicture st = WRT_fn_stMakePicture565(3, 2, fn_uwPixel);
  // Two colours of three bytes, which is why lNbColours is 2 and byte 5 is the last one.
  st.a_ucPalette = {1, 2, 3, 4, 5, 6};
  fn_vWriteSection("section.TR6", st);
  stBitmap stPicture;
  fn_vReadSection("section.TR6", &stPicture);
  ASSERT_EQ(stPicture.lWidth, 3);
  ASSERT_EQ(stPicture.lHeight, 2);
  EXPECT_EQ(stPicture.ucFormat, C_ucBmp565);
  EXPECT_EQ(stPicture.lNbColours, 2);
  const uint16_t *p_uw = (const uint16_t *)stPicture.p_vAddress;
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++) EXPECT_EQ(p_uw[y * 3 + x], fn_uwPixel(x, y));
  EXPECT_EQ(((const uint8_t *)stPicture.p_vPalette)[5], 6);
}

TEST_F(PictureSection, MalformedSections) {
  stWrtPicture st = WRT_fn_stMakePicture565(3, 2, fn_uwPixel);
  // The pixels and sizes stay valid, so the tag alone causes the refusal.
  st.szTag = "BMX";
  fn_vWriteSection("tag.TR6", st);
  stBitmap stPicture;
  EXPECT_EXIT(fn_vReadSection("tag.TR6", &stPicture), ::testing::ExitedWithCode(1),
              "I was expecting a BMP file in this binary.");
  // Sizes that ask for more pixels than the file holds.
  stWrtPicture stBig = WRT_fn_stMakePicture565(3, 2, fn_uwPixel);
  // 30000 x 30000 pixels of 2 bytes make 1,800,000,000 bytes. That still fits a signed 32-bit
  // size, so the failure comes from the short file and not from a wrapped product.
  stBig.lWidth = 30000;
  stBig.lHeight = 30000;
  fn_vWriteSection("big.TR6", stBig);
  EXPECT_EXIT(fn_vReadSection("big.TR6", &stPicture), ::testing::ExitedWithCode(1), "FILEIO READ: big.TR6");
  // A format code with no pixel size.
  stWrtPicture stCode = WRT_fn_stMakePicture565(3, 2, fn_uwPixel);
  // The section's data is otherwise intact. The unknown code ends in the same read error as a
  // short file.
  stCode.ucFormat = 3;
  fn_vWriteSection("code.TR6", stCode);
  EXPECT_EXIT(fn_vReadSection("code.TR6", &stPicture), ::testing::ExitedWithCode(1), "FILEIO READ: code.TR6");
}
