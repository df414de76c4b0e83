// The sample installation's videos: the intro, the ending, the credits with their picture
// bank, and the picture shown when the video codec is missing; and the intro picture the
// game shows after the intro video.
#include <filesystem>
#include <string>

#include "tools/writers/picture_files.h"
#include "platform/plat_path.h"
#include "tools/writers/video_writer.h"

namespace {

// 640x480: a blue sky fading to a grey road band, with a chequered strip across it.
bool fn_bWriteIntroPicture(const std::string &szInstall) {
  const std::string szFolder = szInstall + "/Z9Data/Images";
  if (!PLT_fn_bCreateDirectories(szFolder.c_str())) return false;
  stWrtBmpFile stBmp;
  stBmp.lBits = 24;
  stBmp.lWidth = 640;
  stBmp.lHeight = 480;
  stBmp.a_ucPixels.resize(640 * 480 * 3);
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) {
      uint8_t *p = &stBmp.a_ucPixels[(y * 640 + x) * 3];
      const bool bStrip = y >= 300 && y < 340;
      const bool bDark = ((x / 20) + (y - 300) / 20) % 2 == 0;
      const uint8_t ucRoad = static_cast<uint8_t>(60 + (y - 280) / 4);
      if (bStrip) p[0] = p[1] = p[2] = bDark ? 20 : 235;
      else if (y < 280) p[0] = static_cast<uint8_t>(255 - y / 3), p[1] = static_cast<uint8_t>(120 + y / 4), p[2] = 40;
      else p[0] = p[1] = p[2] = ucRoad;
    }
  return WRT_fn_bWriteBmpFile((szFolder + "/intro.bmp").c_str(), stBmp);
}

} // namespace

bool fn_bWriteSampleVideos(const std::string &szInstall) {
  return WRT_fn_bWriteSampleVideos(szInstall) && fn_bWriteIntroPicture(szInstall);
}
