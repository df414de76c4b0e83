// The sample installation's videos: the intro, the ending, the credits with their picture
// bank, and the picture shown when the video codec is missing.
#include <string>

#include "tools/writers/video_writer.h"

bool fn_bWriteSampleVideos(const std::string &szInstall) { return WRT_fn_bWriteSampleVideos(szInstall); }
