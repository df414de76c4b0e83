// Writers of the circuit-preparation text files.
#include "tools/writers/ideal_writer.h"
#include "platform/plat_path.h"

#include <cstdio>
#include <fstream>

#include "tools/writers/circuit_sample.h"

namespace {

// Builds the preparation files as text in memory and writes each in one go through fn_bWriteText.
// Coordinates are printed as raw fixed-point integers in decimal, one record per line. The sample
// data is derived from a track layout's cross sections: the road edges give the guide pairs and
// the centreline gives the ideal points. The pit lane is added at fixed coordinates, so it suits
// only layouts whose start straight lies where the sample's does.
bool fn_bWriteText(const std::string &szPath, const std::string &szText) {
  std::ofstream xOut(szPath, std::ios::binary | std::ios::trunc);
  xOut << szText;
  // Output is buffered, so a full disk may show only at the flush. A failed open ends here too,
  // because the stream stays in its failed state.
  if (xOut.flush()) return true;
  PLT_fn_vNoteWriteFailure(szPath.c_str());
  return false;
}

// The separator goes before every number but the first, so {1, 2, 3} gives "1 2 3" and a newline
// with no trailing space.
std::string fn_szNumbers(std::initializer_list<long> a_l) {
  std::string sz;
  for (long l : a_l) sz += (sz.empty() ? "" : " ") + std::to_string(l);
  return sz + "\n";
}

} // namespace

bool WRT_fn_bWriteGuideFile(const std::string &szPath, const std::vector<stWrtGuidePair> &a_stPairs,
                            int32_t lDeclared) {
  std::string sz = "; guide points: left x y z, right x y z (16.16)\n";
  // Only a negative lDeclared means the real size; 0 is written as a declared count of 0 even when
  // pairs follow.
  sz += std::to_string(lDeclared < 0 ? static_cast<long>(a_stPairs.size()) : lDeclared) + "\n";
  for (const stWrtGuidePair &p : a_stPairs)
    sz += fn_szNumbers({p.stLeft.x, p.stLeft.y, p.stLeft.z, p.stRight.x, p.stRight.y, p.stRight.z});
  return fn_bWriteText(szPath, sz);
}

bool WRT_fn_bWriteIdealTrackFile(const std::string &szPath, const std::vector<stWrtIdealPoint> &a_stPoints,
                                 int32_t lDeclared) {
  std::string sz = "ideal track points\n";
  sz += std::to_string(lDeclared < 0 ? static_cast<long>(a_stPoints.size()) : lDeclared) + "\n";
  sz += "x y z mark\n";
  for (const stWrtIdealPoint &p : a_stPoints) sz += fn_szNumbers({p.stPoint.x, p.stPoint.y, p.stPoint.z, p.lMark});
  return fn_bWriteText(szPath, sz);
}

bool WRT_fn_bWriteSpeedLogFile(const std::string &szPath, const std::string &szCircuit,
                               const std::vector<stWrtSpeedSample> &a_stSamples, bool bFooter) {
  std::string sz = "; Circuit = " + szCircuit +
                   ".\n; Log File Cars parameters.\n; Number Of Line Undefined.\n"
                   "; Line contents the following parameters (16:16).\n"
                   "; X Y Z (Gravity Centre) Speed GearValue RevCounter.\n;\n;\n";
  for (const stWrtSpeedSample &s : a_stSamples)
    sz += fn_szNumbers({s.stPosition.x, s.stPosition.y, s.stPosition.z, s.lSpeed, s.lGear, s.lEngineSpeed});
  // The footer counts the samples alone, not the header lines: two samples give "number of line =
  // 2".
  if (bFooter) sz += ";number of line = " + std::to_string(a_stSamples.size()) + ".\n;\n;\n; End Of File.\n";
  return fn_bWriteText(szPath, sz);
}

std::vector<stWrtGuidePair> WRT_fn_a_stSampleGuidePairs() { return WRT_fn_a_stGuidePairs(WRT_fn_stSampleLayout()); }

std::vector<stWrtIdealPoint> WRT_fn_a_stSampleIdealPoints() { return WRT_fn_a_stIdealPoints(WRT_fn_stSampleLayout()); }

// Returns one pair per cross section, then 31 pit lane pairs (x = 190, 195, ... 340). The lane's
// edges at y = 16 and y = 8 put its middle at y = 12, where WRT_fn_a_stIdealPoints places the
// branch point.
std::vector<stWrtGuidePair> WRT_fn_a_stGuidePairs(const stWrtTrackLayout &stL) {
  std::vector<stWrtGuidePair> a_st;
  for (const auto &a : WRT_fn_a_stCrossSections(stL, C_dSampleRoadHalfWidth)) a_st.push_back({a[0], a[1]});
  // The pit lane beside the start straight, left of it, from x = 190 to 340.
  for (int x = 190; x <= 340; x += 5) a_st.push_back({{x * C_rOne, 16 * C_rOne, 0}, {x * C_rOne, 8 * C_rOne, 0}});
  return a_st;
}

std::vector<stWrtIdealPoint> WRT_fn_a_stIdealPoints(const stWrtTrackLayout &stL) {
  std::vector<stWrtIdealPoint> a_st;
  // The circuit's ideal line: the centreline at every second slice.
  const std::vector<std::array<stVector, 2>> a_aCentre = WRT_fn_a_stCrossSections(stL, 0.0);
  // The half width of 0 puts both edges on the centreline, so a[0] is enough. Five slices would
  // give points 0, 2 and 4.
  for (size_t k = 0; k < a_aCentre.size(); k += 2) {
    const stVector stP = a_aCentre[k][0];
    // These are exact comparisons: a mark needs an even-numbered slice precisely at x = 200 or 340
    // with y and z zero. Changing the slice spacing or the step of 2 can lose the marks, and
    // without the entry no branch point is added.
    const bool bStraight = stP.y == 0 && stP.z == 0;
    // The points either side of the pit lane are marked; the branch point between them.
    const bool bEntry = bStraight && stP.x == 200 * C_rOne, bExit = bStraight && stP.x == 340 * C_rOne;
    a_st.push_back({stP, bEntry || bExit ? 1 : 0});
    // The branch point must directly follow the entry point in the list; its x of 270 is midway
    // between 200 and 340.
    if (bEntry) a_st.push_back({{270 * C_rOne, 12 * C_rOne, 0}, 2});
  }
  return a_st;
}
