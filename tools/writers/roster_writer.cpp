// Writer of the roster.
#include "tools/writers/roster_writer.h"

#include "race/roster.h"

// Makes sample roster data and serialises a roster into a block file. The sample links teams and
// drivers both ways: a team lists positions in the driver table, and a driver holds the position
// of its team. Serialising puts the teams before the drivers, each table behind its count, and the
// file writer passes the result straight on. Sample names come from a fixed list, and an index
// outside it gets a numbered name, so index 11 becomes "Team12".
std::string WRT_fn_szSampleTeamName(int32_t lTeam) {
  static const char *const C_a_szNames[] = {"Arvel", "Bosk",  "Cirran", "Dovet", "Erlin", "Fasko",
                                            "Gorin", "Helva", "Istra",  "Juvel", "Korra"};
  constexpr int32_t n = static_cast<int32_t>(sizeof C_a_szNames / sizeof C_a_szNames[0]);
  if (lTeam >= 0 && lTeam < n) return C_a_szNames[lTeam];
  return "Team" + std::to_string(lTeam + 1);
}

stWrtRoster WRT_fn_stSampleRoster(int32_t lNbTeams) {
  stWrtRoster stRoster;
  stRoster.szCarProject = "CARS";
  for (int i = 0; i < 140; ++i) stRoster.a_ucSettings[i] = static_cast<uint8_t>(i);
  // The class thresholds use integer division: with 11 teams, indices 0 to 2 get class 2, 3 to 6
  // get class 1 and 7 to 10 get class 0.
  for (int32_t t = 0; t < lNbTeams; ++t) {
    stWrtRosterTeam stTeam;
    stTeam.ulId = 100 + static_cast<uint32_t>(t);
    // The first word labels the team's pit box.
    stTeam.szName = WRT_fn_szSampleTeamName(t);
    // A third of the teams at the front, a third in the middle, the rest at the back.
    stTeam.ucClass = static_cast<uint8_t>(t < lNbTeams / 3 ? 2 : (t < 2 * lNbTeams / 3 ? 1 : 0));
    for (int32_t d = 0; d < 2; ++d) {
      // This equals the driver's position in a_stDrivers because drivers are appended in the same
      // order; team 3 gets 6 and 7.
      const uint32_t k = static_cast<uint32_t>(2 * t + d);
      stTeam.a_ulDrivers.push_back(k);
      stWrtRosterDriver stDriver;
      stDriver.ulId = 1000 + k;
      // The second text names the computer-driver profile, the third the set-up, the fourth the car model.
      stDriver.a_szText = {
          "Driver", "Number " + std::to_string(k), "Setup " + std::to_string(k), "CAR" + std::to_string(k),
          "Helmet", "D" + std::to_string(k % 100)};
      // Holds the team's index, not its ulId.
      stDriver.ulTeam = static_cast<uint32_t>(t);
      stRoster.a_stDrivers.push_back(stDriver);
    }
    stRoster.a_stTeams.push_back(stTeam);
  }
  return stRoster;
}

stWrtKsbf WRT_fn_stBuildRoster(const stWrtRoster &stRoster) {
  stWrtKsbf stFile = WRT_fn_stNewKsbf(KSBF_eFormatRoster, 1);
  WRT_fn_vKsbfU32(stFile, C_ulRosterFormatWord);
  WRT_fn_vKsbfString(stFile, stRoster.szCarProject);
  // The settings block has a fixed length, so no count precedes it.
  WRT_fn_vKsbfBytes(stFile, stRoster.a_ucSettings.data(), stRoster.a_ucSettings.size());
  WRT_fn_vKsbfU32(stFile, static_cast<uint32_t>(stRoster.a_stTeams.size()));
  for (const stWrtRosterTeam &stTeam : stRoster.a_stTeams) {
    WRT_fn_vKsbfU32(stFile, stTeam.ulId);
    WRT_fn_vKsbfString(stFile, stTeam.szName);
    WRT_fn_vKsbfU32(stFile, static_cast<uint32_t>(stTeam.a_ulDrivers.size()));
    // The class byte sits between the driver count and the indices.
    WRT_fn_vKsbfU8(stFile, stTeam.ucClass);
    for (uint32_t ulDriver : stTeam.a_ulDrivers) WRT_fn_vKsbfU32(stFile, ulDriver);
  }
  WRT_fn_vKsbfU32(stFile, static_cast<uint32_t>(stRoster.a_stDrivers.size()));
  for (const stWrtRosterDriver &stDriver : stRoster.a_stDrivers) {
    WRT_fn_vKsbfU32(stFile, stDriver.ulId);
    for (const std::string &szText : stDriver.a_szText) WRT_fn_vKsbfString(stFile, szText);
    WRT_fn_vKsbfU32(stFile, stDriver.ulTeam);
  }
  return stFile;
}

bool WRT_fn_bWriteRoster(const std::string &szPath, const stWrtRoster &stRoster) {
  return WRT_fn_bWriteKsbf(szPath, WRT_fn_stBuildRoster(stRoster));
}
