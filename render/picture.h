// Pictures: .bmp files and picture sections of block files, converted into the pixel
// form the caller asks for.
#pragma once
#include <cstddef>
#include <cstdint>

struct stKSBFFile;

// Pixel format codes.
constexpr uint8_t C_ucBmpPalette = 1;
constexpr uint8_t C_ucBmp565 = 2;
constexpr uint8_t C_ucBmp655 = 4;
constexpr uint8_t C_ucBmp556 = 8;
constexpr uint8_t C_ucBmp555 = 16;
constexpr uint8_t C_ucBmp32 = 32;
constexpr uint8_t C_ucBmpIntensity = 64;

struct stBitmap {
  void *p_vAddress; // width x height pixels, top row first, rows unpadded
  void *p_vPalette; // palette-index format: colour count RGB triplets
  int32_t lNbColours;
  int32_t lWidth;
  int32_t lHeight;
  uint8_t ucFormat;
};

// Bytes per pixel of a format code; 0 for a code that is none of the seven.
int32_t fn_lBytesPerPixel(uint8_t ucFormat);
// 24-bit colour to 565, rounded, never giving the key colour 0xF81F.
uint16_t fn_uw24To565(uint8_t ucRed, uint8_t ucGreen, uint8_t ucBlue);
uint16_t fn_uw24To555(uint8_t ucRed, uint8_t ucGreen, uint8_t ucBlue);
uint16_t fn_uw555To565(uint16_t uwPixel);
uint16_t fn_uw565To555(uint16_t uwPixel);

// Decodes a .bmp file image held in memory into *p_stBitmap in the caller's memory mode;
// szName names the file in the fatal messages.
void fn_vDecodeBMP(const uint8_t *p_ucFile, size_t ulSize, const char *szName, stBitmap *p_stBitmap, uint8_t ucFormat);
void fn_vLoadBMP(const char *szFileName, stBitmap *p_stBitmap, uint8_t ucFormat);
// Reads the picture section at the block file's position; the picture lives in the
// texture-loading scratch block until the next picture or project is read.
void fn_vReadBinaryBMP(stKSBFFile *p_stFile, stBitmap *p_stBitmap);
int32_t fn_vWriteBMP(const char *szFileName, const stBitmap *p_stBitmap);
// Frees a picture of fn_vLoadBMP in the caller's memory mode.
void fn_vFreeBitmap(stBitmap *p_stBitmap);

// Loose-file picture textures of the images folder; each returns the texture index.
int32_t fn_lLoadIntensityPictureTexture(const char *szName);
int32_t fn_lLoadSkidPictureTexture();
void fn_vLoadRearLightPictureTextures(int32_t *a_lTextures);
int32_t fn_lLoadTextImageTexture(const char *szName);
