// Weather file and fog table writers, and the sample weather data.
#include "tools/writers/weather_writer.h"
#include "platform/plat_path.h"

#include <cmath>
#include <cstdio>

#include "core/ksbf.h"
#include "tools/writers/object_writer.h"

bool WRT_fn_bWriteWeatherFile(const stWrtWeather &stW) {
  stKSBFFile stFile;
  if (!KSBF_fn_bCreateFormat("Weather.BWE", KSBF_eFormatWeather, 2, &stFile)) return false;
  WRT_fn_vWriteBinaryBMP(&stFile, stW.stFlarePicture);
  WRT_fn_vPutU32(&stFile, static_cast<uint32_t>(stW.llDiskCount >= 0 ? stW.llDiskCount : stW.a_stDisks.size()));
  for (const stWrtLensDisk &d : stW.a_stDisks) {
    WRT_fn_vPutU32(&stFile, d.ulShape);
    WRT_fn_vPutFloat(&stFile, d.fRadius);
    WRT_fn_vPutU32(&stFile, d.ulProportional);
    for (float f : {d.fCoordinate, d.fAlpha, d.fRed, d.fGreen, d.fBlue}) WRT_fn_vPutFloat(&stFile, f);
  }
  WRT_fn_vPutU32(&stFile, static_cast<uint32_t>(stW.llRayCount >= 0 ? stW.llRayCount : stW.a_stRays.size()));
  WRT_fn_vPutFloat(&stFile, stW.fRayAlphaCentre);
  WRT_fn_vPutFloat(&stFile, stW.fRayAlphaEnd);
  for (const stWrtLensRay &r : stW.a_stRays) {
    WRT_fn_vPutFloat(&stFile, r.fX);
    WRT_fn_vPutFloat(&stFile, r.fY);
  }
  KSBF_fn_vMarkEntry(&stFile);
  WRT_fn_vPutU32(&stFile, stW.bFogTable ? 1u : 0u);
  if (stW.bFogTable) KSBF_fn_vWrite(stW.a_ucFogTable.data(), stW.a_ucFogTable.size(), &stFile);
  KSBF_fn_vClose(&stFile);
  return true;
}

bool WRT_fn_bWriteFogTableFile(const std::string &szPath, const std::vector<long> &a_lValues,
                               const std::vector<std::string> &a_szComments) {
  FILE *p_x = std::fopen(szPath.c_str(), "w");
  if (!p_x) {
    PLT_fn_vNoteWriteFailure(szPath.c_str());
    return false;
  }
  for (const std::string &sz : a_szComments) std::fprintf(p_x, ";%s\n", sz.c_str());
  for (long l : a_lValues) std::fprintf(p_x, "%ld \n", l);
  const bool bOk = !std::ferror(p_x);
  if (std::fclose(p_x) == 0 && bOk) return true;
  PLT_fn_vNoteWriteFailure(szPath.c_str());
  return false;
}

namespace {

// One quarter of the flare picture (128 x 128) at (u, v) from its centre, 0..255.
uint8_t fn_ucFlareTexel(int32_t lShape, double u, double v) {
  const double r = std::sqrt(u * u + v * v);
  switch (lShape) {
  case 1: { // ring
    const double d = std::fabs(r - 50.0);
    return d >= 8.0 ? 0 : static_cast<uint8_t>(200.0 * (1.0 - d / 8.0));
  }
  default: { // hexagon
    const double a = std::atan2(v, u), k = std::cos(std::fmod(std::fabs(a), M_PI / 3.0) - M_PI / 6.0);
    return r * k >= 54.0 ? 0 : static_cast<uint8_t>(96.0 + 60.0 * (r * k / 54.0));
  }
  }
}

// A lamp r (1 at its rim) from its centre: a lit face with a soft edge, 0..255.
uint8_t fn_ucLampTexel(double r) {
  if (r >= 1.0) return 0;
  if (r <= 0.55) return 255;
  const double f = 1.0 - (r - 0.55) / 0.45;
  return static_cast<uint8_t>(255.0 * f * f);
}

} // namespace

stWrtWeather WRT_fn_stSampleWeather() {
  stWrtWeather stW;
  stWrtPicture &p = stW.stFlarePicture;
  p.ucFormat = 64;
  p.lWidth = 256;
  p.lHeight = 256;
  p.a_ucPixels.resize(256 * 256);
  // The glows drawn as billboards (the start lights: texels 0..129, the halos and rear
  // lamps: 129..255) hold a quarter of a lamp whose centre is at the inner corner of the
  // rectangle, (129, 129) and (255, 255): the billboard mirrors it into its four quarters.
  // The two other quarters are whole lens-flare disks, a ring and a hexagon.
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      uint8_t uc;
      if (x < 128 && y < 128) uc = fn_ucLampTexel(std::hypot(129.0 - x, 129.0 - y) / 126.0);
      else if (x >= 128 && y >= 128) uc = fn_ucLampTexel(std::hypot(255.0 - x, 255.0 - y) / 126.0);
      else uc = fn_ucFlareTexel(x >= 128 ? 1 : 2, (x % 128) - 63.5, (y % 128) - 63.5);
      p.a_ucPixels[static_cast<size_t>(y) * 256 + x] = uc;
    }
  stW.a_stDisks = {
      {2, 40.0f, 0, -1.0f, 200.0f, 255.0f, 240.0f, 200.0f}, {1, 60.0f, 1, -1.0f, 120.0f, 255.0f, 255.0f, 255.0f},
      {1, 24.0f, 0, -0.4f, 90.0f, 120.0f, 200.0f, 255.0f},  {2, 10.0f, 0, 0.2f, 80.0f, 255.0f, 160.0f, 60.0f},
      {2, 16.0f, 0, 0.6f, 70.0f, 80.0f, 255.0f, 120.0f},    {1, 34.0f, 0, 1.1f, 60.0f, 160.0f, 120.0f, 255.0f},
  };
  stW.fRayAlphaCentre = 160.0f;
  stW.fRayAlphaEnd = 0.0f;
  for (int32_t k = 0; k < 8; ++k) {
    const double a = k * M_PI / 4.0 + 0.2, l = k % 2 ? 45.0 : 80.0;
    stW.a_stRays.push_back({static_cast<float>(l * std::cos(a)), static_cast<float>(l * std::sin(a))});
  }
  // Clear up to 16 units, full fog beyond about 360 (the slots of the depth octaves).
  for (int32_t i = 0; i < 64; ++i)
    stW.a_ucFogTable[i] = static_cast<uint8_t>(i <= 16 ? 0 : (i >= 36 ? 255 : (i - 16) * 255 / 20));
  return stW;
}

std::vector<long> WRT_fn_a_lSampleRainFogTable() {
  std::vector<long> a_l;
  for (long i = 0; i < 64; ++i) a_l.push_back(i <= 12 ? 0 : (i >= 32 ? 255 : (i - 12) * 255 / 20));
  return a_l;
}

stWrtPicture WRT_fn_stSampleBackgroundPicture() {
  stWrtPicture p;
  p.ucFormat = 64;
  p.lWidth = 256;
  p.lHeight = 64;
  p.a_ucPixels.resize(256 * 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      const double dRidge = 30.0 + 12.0 * std::sin(x * 2.0 * M_PI / 256.0 * 3.0) + 6.0 * std::sin(x * 0.37);
      p.a_ucPixels[static_cast<size_t>(y) * 256 + x] =
          static_cast<uint8_t>(y < dRidge ? 0 : 90 + (y - static_cast<int32_t>(dRidge)) * 2 + (x * 7 + y * 3) % 17);
    }
  return p;
}
