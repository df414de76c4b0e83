// The display, sound and resolution options chosen in the menus: the game loop reads the
// sky and trajectory flags, the race launch the resolution, the sound glue the volumes.
#pragma once
#include <cstdint>

struct stDisplayOptions {
  int32_t lEngineSoundOn;  // 0 or 1
  int32_t lEngineVolume;   // 0..127
  int32_t lCommentSoundOn; // 0 or 1
  int32_t lCommentVolume;  // 0..127
  int32_t lOtherSoundOn;   // 0 or 1
  int32_t lOtherVolume;    // 0..127
  uint8_t ucResolution;    // 0 640x480, 1 512x384, 3 the third mode
  int32_t lSky;            // the flags below: 0 or 1
  int32_t lBackground;
  int32_t lMirrors;
  int32_t lSceneryTextures;
  int32_t lRoadTextures;
  int32_t lTrajectory; // the ideal trajectory shown in the race
};
extern stDisplayOptions g_stDisplayOptions;

constexpr int32_t C_lMaxSoundVolume = 127;
