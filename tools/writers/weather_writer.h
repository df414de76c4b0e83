// Writers of the weather data: "Weather.BWE" (entry 0: the flare picture and the lens
// flare description; entry 1: the weather fog table) and the fog table text files.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/picture_files.h"

struct stWrtLensDisk {
  uint32_t ulShape = 0;
  float fRadius = 0.0f;
  uint32_t ulProportional = 0;
  float fCoordinate = 0.0f;
  float fAlpha = 0.0f, fRed = 0.0f, fGreen = 0.0f, fBlue = 0.0f;
};

struct stWrtLensRay {
  float fX = 0.0f, fY = 0.0f;
};

struct stWrtWeather {
  stWrtPicture stFlarePicture;
  std::vector<stWrtLensDisk> a_stDisks;
  float fRayAlphaCentre = 0.0f, fRayAlphaEnd = 0.0f;
  std::vector<stWrtLensRay> a_stRays;
  bool bFogTable = true;
  std::array<uint8_t, 64> a_ucFogTable{};
  // Counts written in place of the lists' sizes (damaged files), -1: the sizes.
  int64_t llDiskCount = -1;
  int64_t llRayCount = -1;
};

// Writes "Weather.BWE" into the installation of g_szInstallDir (its circuits folder).
bool WRT_fn_bWriteWeatherFile(const stWrtWeather &stWeather);
// A fog table text file: optional comment lines, then one "%ld \n" line per value.
bool WRT_fn_bWriteFogTableFile(const std::string &szPath, const std::vector<long> &a_lValues,
                               const std::vector<std::string> &a_szComments = {});
// The sample weather: a 256 x 256 flare picture of four shapes, six disks, eight rays and
// a fog table that is clear near the camera and full fog far away.
stWrtWeather WRT_fn_stSampleWeather();
// The sample rain fog table of the mirror.
std::vector<long> WRT_fn_a_lSampleRainFogTable();
// The sample background picture (intensity, 256 x 64): hills with a lighter sky band.
stWrtPicture WRT_fn_stSampleBackgroundPicture();
