// The figures the driving program measures for the sample car's racing set-up, at both
// wing levels and on the start straights of both sample circuits, against those of a
// late-1990s open-wheel racing car.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "tests/support/test_folder.h"
#include "tools/drive/drive_world.h"

namespace {

// The figures drive prints for car 0 of an installation, by their names.
std::map<std::string, double> fn_mapFigures(const std::string &szInstall, const char *szWings,
                                            const std::string &szCircuit, const char *szWhat = "--figures 0") {
  const char *szRelease = std::getenv("ZARN_RELEASE_BIN");
  const std::string szBin = szRelease ? szRelease : ZARN_BIN_DIR;
  const std::string szCommand = "\"" + szBin + "/drive\" --install \"" + szInstall + "\" --circuit " + szCircuit + " " +
                                szWhat + " --wings " + szWings + " 2>/dev/null";
  std::map<std::string, double> mapOut;
  FILE *p_xPipe = popen(szCommand.c_str(), "r");
  if (!p_xPipe) return mapOut;
  char szLine[256];
  while (std::fgets(szLine, sizeof szLine, p_xPipe)) {
    const std::string s = szLine;
    const size_t k = s.find_last_of(' ', s.find_last_not_of(" \n") - 1);
    const size_t j = s.find_last_of(' ', k - 1);
    if (k == std::string::npos || j == std::string::npos) continue;
    mapOut[s.substr(0, j)] = std::atof(s.substr(j + 1, k - j - 1).c_str());
  }
  pclose(p_xPipe);
  return mapOut;
}

TEST(DriveFigures, TheSampleCarDrivesLikeAnOpenWheelRacingCarAtBothWingLevels) {
  // An installation holding the two sample circuits and one racing set-up, "Setup 0", for each.
  std::random_device xRandom;
  const std::string szInstall = (std::filesystem::temp_directory_path() /
                                 ("zarn_figures_" + std::to_string(xRandom()) + std::to_string(xRandom())))
                                    .string();
  TST_fn_vRemoveAtExit(szInstall);
  DRV_fn_vOpenBoard();
  ASSERT_TRUE(WRT_fn_bPrepareInstallation(szInstall));
  fn_vInitEventTypes();
  ASSERT_TRUE(WRT_fn_bWriteCircuit(C_szSampleCircuitFile, WRT_fn_stMakeSampleCircuit()));
  ASSERT_TRUE(WRT_fn_bWriteCircuit(C_szGrandPrixCircuitFile, WRT_fn_stMakeCircuit(WRT_fn_stGrandPrixLayout())));
  for (const char *szCircuit : {C_szSampleCircuitName, C_szGrandPrixCircuitName})
    ASSERT_TRUE(WRT_fn_bWriteSetupFile(WRT_fn_szDataPath(szInstall, std::string(szCircuit) + ".CRS", eDataKindVoitures),
                                       {WRT_fn_stRacingSetup("Setup 0", eWrtWingsLowDrag)}));
  std::ofstream(std::filesystem::path(szInstall) / ".sampledata-complete") << "figures\n";
  // 0-100 km/h in 2.5 to 3.5 s; 300 to 340 km/h, the low-drag wings the faster; 200-0 km/h
  // in 60 to 80 m; 3 to 4 g at 250 km/h. At 100 km/h the downforce adds little: 1.5 to 2 g.
  for (const char *szCircuit : {C_szSampleCircuitName, C_szGrandPrixCircuitName}) {
    SCOPED_TRACE(szCircuit);
    double a_dTop[2] = {};
    int iLevel = 0;
    for (const char *szWings : {"low", "high"}) {
      const std::map<std::string, double> m = fn_mapFigures(szInstall, szWings, szCircuit);
      ASSERT_EQ(m.size(), 6u) << szWings;
      for (const auto &[szName, d] : m) std::printf("%s, %s wings: %s %.2f\n", szCircuit, szWings, szName.c_str(), d);
      EXPECT_GE(m.at("0-100 km/h"), 2.5) << szWings;
      EXPECT_LE(m.at("0-100 km/h"), 3.5) << szWings;
      EXPECT_GE(m.at("top speed"), 300.0) << szWings;
      EXPECT_LE(m.at("top speed"), 340.0) << szWings;
      EXPECT_GE(m.at("braking 200-0 km/h"), 60.0) << szWings;
      EXPECT_LE(m.at("braking 200-0 km/h"), 80.0) << szWings;
      EXPECT_GE(m.at("lateral at 250 km/h"), 3.0) << szWings;
      EXPECT_LE(m.at("lateral at 250 km/h"), 4.0) << szWings;
      EXPECT_GE(m.at("lateral at 100 km/h"), 1.5) << szWings;
      EXPECT_LE(m.at("lateral at 100 km/h"), 2.0) << szWings;
      a_dTop[iLevel++] = m.at("top speed");
    }
    EXPECT_GT(a_dTop[0], a_dTop[1] + 15.0);
  }
  // In Korvanta's bends a computer car on the ideal line: it turns, near 100 km/h in the slow
  // bends at about what the car holds on the strip there, and near 250 km/h in the fast left
  // sweeper inside the 3 to 4 g of such a car, and it holds the line doing so: its centre
  // never beyond the kerbs, its heading within 10 degrees of its path. Its bends are taken at
  // 0.95 of the grip: 1.65 g at 99 km/h and 3.66 / 3.71 g at 277 km/h measured, 0 m beyond the
  // kerbs, 3.6 / 4.6 degrees (a line at 0.85 of it held 1.47 g and 2.77 g; one at 1.3 of it
  // left the road for 40 to 50 m, sliding 14 to 17 degrees). The fast bend is not bounded by
  // the strip's 250 km/h figure: it is taken 27 km/h faster, where the downforce holds more.
  for (const char *szWings : {"low", "high"}) {
    const std::map<std::string, double> mStrip = fn_mapFigures(szInstall, szWings, C_szGrandPrixCircuitName);
    const std::map<std::string, double> m = fn_mapFigures(szInstall, szWings, C_szGrandPrixCircuitName, "--bends");
    ASSERT_EQ(m.size(), 6u) << szWings;
    ASSERT_EQ(mStrip.size(), 6u) << szWings;
    for (const auto &[szName, d] : m) std::printf("Korvanta, %s wings: %s %.2f\n", szWings, szName.c_str(), d);
    EXPECT_GT(m.at("lateral in the bends at 100 km/h"), 1.5) << szWings;
    EXPECT_LE(m.at("lateral in the bends at 100 km/h"), mStrip.at("lateral at 100 km/h")) << szWings;
    EXPECT_GE(m.at("lateral in the bends at 250 km/h"), 3.0) << szWings;
    EXPECT_LE(m.at("lateral in the bends at 250 km/h"), 4.0) << szWings;
    EXPECT_LT(m.at("off the road beyond the kerbs"), 1.0) << szWings;
    EXPECT_LT(m.at("largest slip angle"), 10.0) << szWings;
  }
}

} // namespace
