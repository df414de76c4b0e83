// The Grand Prix circuit of the sample installation: its layout has what such a circuit
// has, its file reads as a race reads it, and the sample-data program writes every file
// a race on it asks for.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "circuit_fixture.h"
#include "tools/writers/circuit_sample.h"

namespace {

double D(tdrReal r) { return r / 65536.0; }

TEST(GrandPrixLayout, HasTheStraightBendsHeightsAndRunOffOfAGrandPrixCircuit) {
  const stWrtTrackLayout stL = WRT_fn_stGrandPrixLayout();
  const std::vector<stWrtTrackPiece> &a_stP = stL.a_stPieces;
  const int iNb = static_cast<int>(a_stP.size());
  double dLap = 0, dLongest = 0, dTurn = 0, dWidestRunOff = 0;
  int iHairpins = 0, iSweepers = 0, iChicanes = 0;
  for (int i = 0; i < iNb; ++i) {
    const stWrtTrackPiece &p = a_stP[i];
    dLap += p.dLength;
    dWidestRunOff = std::max({dWidestRunOff, p.dVergeLeft, p.dVergeRight});
    if (p.dRadius == 0) {
      dLongest = std::max(dLongest, p.dLength);
      // Straights lie between bends.
      EXPECT_NE(a_stP[(i + 1) % iNb].dRadius, 0) << i;
      EXPECT_NE(a_stP[(i + iNb - 1) % iNb].dRadius, 0) << i;
      continue;
    }
    const double dDegrees = p.dLength / p.dRadius * 180 / 3.14159265358979;
    dTurn += p.iTurn * dDegrees;
    iHairpins += dDegrees >= 150 && p.dRadius <= 30;
    iSweepers += p.dRadius >= 150;
    // A chicane: a tight bend, a short straight and a tight bend the other way.
    const stWrtTrackPiece &q = a_stP[(i + 1) % iNb], &r = a_stP[(i + 2) % iNb];
    iChicanes += p.dRadius <= 40 && q.dRadius == 0 && q.dLength <= 50 && r.dRadius != 0 && r.dRadius <= 40 &&
                 r.iTurn == -p.iTurn;
  }
  std::printf("lap %.0f m, longest straight %.0f m, ideal lap %.2f s\n", dLap, dLongest, WRT_fn_dIdealLapTime(stL));
  EXPECT_GE(dLap, 3000);
  EXPECT_LE(dLap, 5000);
  EXPECT_GE(dLongest, 1000);
  EXPECT_NEAR(dTurn, 360, 1e-6);
  EXPECT_GE(iHairpins, 1);
  EXPECT_GE(iSweepers, 2);
  EXPECT_GE(iChicanes, 1);
  EXPECT_GE(dWidestRunOff, 20);

  // The centreline closes on itself, climbs and falls, and no two parts of the lap come
  // closer than their walls allow (road, kerbs and the narrowest verges either side).
  const std::vector<std::array<stVector, 2>> a_aC = WRT_fn_a_stCrossSections(stL, 0);
  const size_t n = a_aC.size();
  ASSERT_GT(n, 600u);
  // (Each piece's slices share its length: about 5 m.)
  EXPECT_NEAR(std::hypot(D(a_aC[n - 1][0].x - a_aC[0][0].x), D(a_aC[n - 1][0].y - a_aC[0][0].y)), C_dSampleSliceLength,
              0.25);
  EXPECT_EQ(a_aC[0][0].x, 0);
  EXPECT_EQ(a_aC[0][0].y, 0);
  double dLow = 1e9, dHigh = -1e9;
  for (const auto &a : a_aC) dLow = std::min(dLow, D(a[0].z)), dHigh = std::max(dHigh, D(a[0].z));
  EXPECT_GE(dHigh - dLow, 8);
  const double dApart = 2 * (C_dSampleRoadHalfWidth + C_dSampleKerbWidth + C_dSampleVergeWidth);
  double dClosest = 1e9;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      const size_t k = std::min(j - i, n - (j - i));
      if (k * C_dSampleSliceLength < 300) continue;
      dClosest = std::min(dClosest, std::hypot(D(a_aC[i][0].x - a_aC[j][0].x), D(a_aC[i][0].y - a_aC[j][0].y)));
    }
  EXPECT_GT(dClosest, dApart + 5);
}

// The ideal line's speeds against a late-1990s open-wheel racing car on a circuit of this
// length and shape: its lap takes 80.5 to 85.8 s (a point-mass estimate of such a car on the
// centreline gives 73 to 80 s, and such estimates run 5 to 10 % fast), its fast bend near
// 250 km/h asks 3 to 4 g, its slow bends 1.2 to 2 g. (At 0.85 of the grip the lap took 87.2 s
// and the fast bend asked 2.7 g.)
TEST(GrandPrixLayout, TheIdealLineLapsAndTurnsAsSuchACar) {
  const stWrtTrackLayout stL = WRT_fn_stGrandPrixLayout();
  const double dLap = WRT_fn_dIdealLapTime(stL);
  const std::vector<double> a_dV = WRT_fn_a_dIdealSpeeds(stL);
  // Each piece's stations, in order (its length in slices of about 5 m).
  size_t k = 0;
  int iFast = 0, iSlow = 0;
  for (const stWrtTrackPiece &p : stL.a_stPieces) {
    const size_t n = static_cast<size_t>(std::lround(p.dLength / C_dSampleSliceLength));
    ASSERT_LE(k + n, a_dV.size());
    if (p.dRadius != 0) {
      const double v = *std::max_element(a_dV.begin() + static_cast<std::ptrdiff_t>(k),
                                         a_dV.begin() + static_cast<std::ptrdiff_t>(k + n));
      const double g = v * v / p.dRadius / 9.81;
      std::printf("bend of %3.0f m: %5.1f km/h, %.2f g\n", p.dRadius, v * 3.6, g);
      if (std::fabs(v * 3.6 - 250) < 0.15 * 250 && g >= 3.0 && g <= 4.0) ++iFast;
      if (v * 3.6 < 120) {
        ++iSlow;
        EXPECT_GE(g, 1.2) << p.dRadius;
        EXPECT_LE(g, 2.0) << p.dRadius;
      }
    }
    k += n;
  }
  std::printf("ideal lap %.2f s\n", dLap);
  EXPECT_GE(dLap, 80.5);
  EXPECT_LE(dLap, 85.8);
  EXPECT_GE(iFast, 1);
  EXPECT_GE(iSlow, 5);
}

class GrandPrixCircuitTest : public CircuitFileTest {
protected:
  void SetUp() override {
    CircuitFileTest::SetUp();
    ASSERT_TRUE(WRT_fn_bWriteCircuit(C_szGrandPrixCircuitFile, WRT_fn_stMakeCircuit(WRT_fn_stGrandPrixLayout())));
    fn_vRead(C_szGrandPrixCircuitFile);
  }
};

TEST_F(GrandPrixCircuitTest, ReadsAsALapOfItsLengthWithItsGridAndLines) {
  EXPECT_STREQ(g_szCircuitName, C_szGrandPrixCircuitName);
  const stWrtTrackLayout stL = WRT_fn_stGrandPrixLayout();
  const std::vector<std::array<stVector, 2>> a_aC = WRT_fn_a_stCrossSections(stL, 0);
  double dLap = 0;
  for (const stWrtTrackPiece &p : stL.a_stPieces) dLap += p.dLength;
  // The lap stamp is the loop's length in metres.
  EXPECT_NEAR(g_uwLapStamp, dLap, 0.5);
  EXPECT_EQ(g_lNbSecteurs,
            static_cast<int32_t>((a_aC.size() + C_iSampleSlicesPerSector - 1) / C_iSampleSlicesPerSector));
  EXPECT_EQ(g_lNbStartPositions, 22);
  // The lap line, two intermediates, the pit lane's decision, entry and exit lines, and
  // the TV set's three other lines.
  EXPECT_EQ(g_lNbTriggerLines, 9);
  EXPECT_EQ(g_lNbTimingPoints, 3);
  EXPECT_EQ(g_lNbPitBoxes, 11);
  EXPECT_GT(g_lNbMainArcs, 18);
  EXPECT_EQ(g_lNbArcs, g_lNbMainArcs + 3);
}

TEST(GrandPrixInstallation, TheSampleDataHoldEveryFileOfARaceOnIt) {
  const std::string szRoot = TST_fn_szTestFolder("zarn_gp_install_") + "sample";
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_EQ(std::system(("\"" + szTool + "\" \"" + szRoot + "\" > /dev/null").c_str()), 0);
  for (const char *szFile :
       {"Z9DataB/Circuits/Korvanta.TR6", "Z9DataB/Circuits/Korvanta.GUI", "Z9DataB/Circuits/Korvanta.RSO",
        "Z9DataB/Circuits/Korvanta.SPE", "Z9DataB/Voitures/Korvanta.CRS"})
    EXPECT_TRUE(std::filesystem::exists(szRoot + "/" + szFile)) << szFile;
  // The same set-ups on both circuits.
  EXPECT_EQ(std::filesystem::file_size(szRoot + "/Z9DataB/Voitures/Korvanta.CRS"),
            std::filesystem::file_size(szRoot + "/Z9DataB/Voitures/Ovalia.CRS"));
  std::error_code xError;
  std::filesystem::remove_all(szRoot, xError);
}

} // namespace
