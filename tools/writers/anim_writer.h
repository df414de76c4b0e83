// Writer of the animation file "Anims.BAR": the texture project, the racing teams' map,
// the settings, nine anim models (keyframe transforms, objects, part map, size, team
// flag, frame rate) and six pit-box object models; and the sample installation's anims
// (two track anims, the seven crew roles and six pit-box objects).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/maths.h"
#include "tools/writers/object_writer.h"
#include "tools/writers/texture_project.h"

struct stWrtAnimModel {
  // Keyframes: the declared counts and the transforms (frames x objects, frame by frame).
  uint16_t uwFrames = 1;
  uint32_t ulObjectsPerFrame = 1;
  std::vector<stTransform> a_stTransforms;
  // Declared object count; negative: the objects' count.
  int64_t llObjectCount = -1;
  std::vector<stWrtObject> a_stObjects;
  std::array<uint8_t, 8> a_ucExtra{}; // the first byte is the model's kind (0 track anims)
  std::array<int8_t, 10> a_cPartMap{-1, 0, -1, 0, -1, 0, -1, 0, -1, 0};
  uint8_t ucSize = 1;
  uint8_t ucTeamSets = 0;
  int32_t lFrameRate = 12 * 65536;
};
struct stWrtPitObjectModel {
  stWrtObject stObject;
  uint8_t ucTeamSets = 0;
};
struct stWrtAnims {
  std::string szProject = "ANIMS";
  stWrtTextureProject stProject;
  // Declared team count; negative: the teams' count.
  int64_t llTeamCount = -1;
  uint32_t ulSecondCount = 0;
  std::vector<std::pair<std::string, uint32_t>> a_xTeams;
  std::array<uint32_t, 2> a_ulSettings{};
  std::array<uint8_t, 40> a_ucSettings{};
  std::vector<stWrtAnimModel> a_stModels;          // nine are read
  std::vector<stWrtPitObjectModel> a_stPitObjects; // six are read
};

void WRT_fn_vWriteAnimsStream(stKSBFFile *p_stFile, const stWrtAnims &stAnims);
// Writes szFileName into the animations folder of the installation.
bool WRT_fn_bWriteAnims(const char *szFileName, const stWrtAnims &stAnims);

// A box-shaped object (flat colours), centred on x and y, standing on z = 0.
stWrtObject WRT_fn_stAnimBox(double dX, double dY, double dZ, double dCentreZ, uint32_t ulColour);
// The sample anims: a marshal and a spectator, a crew member per role (their parts
// swinging through the frames), six pit-box objects; teams named after the roster.
stWrtAnims WRT_fn_stSampleAnims(const std::vector<std::string> &a_szTeams);
