// The sample installation's textures: the overlay bank, the loading pictures and the
// display pictures. The circuit and car projects are embedded by their files' writers
// (WRT_fn_stSampleCircuitTextures, WRT_fn_stSampleCarTextures).
#include <string>

#include "tools/writers/texture_samples.h"

bool fn_bWriteSampleTextures(const std::string &) { return WRT_fn_bWriteSampleTextureFiles(); }
