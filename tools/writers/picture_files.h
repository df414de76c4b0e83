// Writers of pictures: "BMP" sections of block files, .bmp files, the loading pictures
// "TownImg.BIS" and the display pictures "TextGame.BTX".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct stKSBFFile;

// A picture as a section stores it: format code, sizes, pixels top row first (little-endian
// words for 16-bit formats), palette triplets.
struct stWrtPicture {
  uint8_t ucFormat = 2;
  int32_t lWidth = 0;
  int32_t lHeight = 0;
  std::vector<uint8_t> a_ucPixels;
  std::vector<uint8_t> a_ucPalette; // red, green, blue per entry
  std::string szTag = "BMP";
};

void WRT_fn_vWriteBinaryBMP(stKSBFFile *p_stFile, const stWrtPicture &stPicture);
// A 565 picture filled by a function of (x, y).
stWrtPicture WRT_fn_stMakePicture565(int32_t lWidth, int32_t lHeight, uint16_t (*p_fnPixel)(int32_t, int32_t));

// A .bmp file. Pixels are given top row first without padding, in the file's own form:
// 8 bits indices, 16 bits 555 words, 24 bits blue-green-red, 32 bits blue-green-red-unused.
struct stWrtBmpFile {
  int32_t lBits = 24;
  int32_t lWidth = 0;
  int32_t lHeight = 0;
  std::vector<uint8_t> a_ucPixels;
  std::vector<uint8_t> a_ucPalette; // 8 bits: red, green, blue per entry
  uint32_t ulColoursUsed = 0;       // 0: 256
  uint32_t ulInfoHeaderSize = 40;   // 12, 40, 108 or 124
  bool bTopDown = false;            // negative height, rows top first
  bool bPadRows = true;             // rows padded to four bytes, as the format defines
  size_t ulTruncateTo = 0;          // non-zero: the file is cut to that many bytes
};
std::vector<uint8_t> WRT_fn_aBuildBmpFile(const stWrtBmpFile &stBmp);
bool WRT_fn_bWriteBmpFile(const char *szPath, const stWrtBmpFile &stBmp);

// "TownImg.BIS" in the video folder: format word, gauge picture, loading picture.
bool WRT_fn_bWriteLoadingPictures(const stWrtPicture &stGauge, const stWrtPicture &stLoading,
                                  uint32_t ulFormatWord = 231);
// "TextGame.BTX" in the video folder: seven pictures.
bool WRT_fn_bWriteTextGameImages(const std::vector<stWrtPicture> &a_stPictures);
