// The sample animation file: the crews, track anims and pit-box objects, with the
// sample roster's teams.
#include <string>
#include <vector>

#include "tools/writers/anim_writer.h"
#include "tools/writers/roster_writer.h"

bool fn_bWriteSampleAnims(const std::string &) {
  const stWrtRoster stRoster = WRT_fn_stSampleRoster(11);
  std::vector<std::string> a_szTeams;
  for (const auto &stT : stRoster.a_stTeams) a_szTeams.push_back(stT.szName);
  return WRT_fn_bWriteAnims("Anims.BAR", WRT_fn_stSampleAnims(a_szTeams));
}
