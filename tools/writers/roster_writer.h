// Writer of the roster "MenuInit.BSS": the car project name, the menus' settings
// block, the racing teams and the drivers. Counts are written as given.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/ksbf_writer.h"

struct stWrtRosterTeam {
  uint32_t ulId = 0;
  std::string szName;
  uint8_t ucClass = 0;
  std::vector<uint32_t> a_ulDrivers; // indices into the driver table
};
struct stWrtRosterDriver {
  uint32_t ulId = 0;
  std::array<std::string, 6> a_szText; // the fourth names the car model
  uint32_t ulTeam = 0;
};
struct stWrtRoster {
  std::string szCarProject;
  std::array<uint8_t, 140> a_ucSettings{};
  std::vector<stWrtRosterTeam> a_stTeams;
  std::vector<stWrtRosterDriver> a_stDrivers;
};

// The sample teams' names: each differs from the others in its first five letters, which
// name the texts of its cockpit.
std::string WRT_fn_szSampleTeamName(int32_t lTeam);
// lNbTeams x 2 drivers; driver k drives the car model "CAR<k>".
stWrtRoster WRT_fn_stSampleRoster(int32_t lNbTeams);
stWrtKsbf WRT_fn_stBuildRoster(const stWrtRoster &stRoster);
bool WRT_fn_bWriteRoster(const std::string &szPath, const stWrtRoster &stRoster);
