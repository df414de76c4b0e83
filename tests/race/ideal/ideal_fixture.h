// Shared by the circuit-preparation tests: each test works inside its own fresh folder
// (the files lie in "Z9DataB/Circuits" under the current folder, as in an installation),
// with paths to write the three text files and helpers for points in metres.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "overlay/trace.h"
#include "race/ideal_build.h"
#include "race/ideal_files.h"
#include "race/ideal_speedlog.h"
#include "tests/support/test_folder.h"
#include "tools/writers/ideal_writer.h"

namespace ideal_test {

inline stVector V(double x, double y, double z = 0) { return {fn_rFromFloat(x), fn_rFromFloat(y), fn_rFromFloat(z)}; }
inline double X(tdrReal r) { return r / 65536.0; }

class IdealFolder : public ::testing::Test {
protected:
  std::filesystem::path m_xBefore;
  std::string m_szFolder;
  void SetUp() override {
    fn_vInitMathTables();
    m_xBefore = std::filesystem::current_path();
    m_szFolder = TST_fn_szFreshFolder("ideal_");
    std::filesystem::create_directories(m_szFolder + "/Z9DataB/Circuits");
    std::filesystem::current_path(m_szFolder);
    g_szTraceMessage[0] = '\0';
  }
  void TearDown() override { std::filesystem::current_path(m_xBefore); }
  std::string fn_szPath(const char *szName) const { return m_szFolder + "/Z9DataB/Circuits/" + szName; }
  int32_t fn_lTraces() const { return g_lNbTraceMessages; }
};

// A closed loop of lNb guide pairs on a circle of radius dRadius (anticlockwise seen from
// above), the road dHalfWidth either side; left is toward the centre.
inline std::vector<stWrtGuidePair> fn_a_stCircleGuides(int32_t lNb, double dRadius, double dHalfWidth) {
  std::vector<stWrtGuidePair> a_st;
  for (int32_t i = 0; i < lNb; ++i) {
    const double a = 2 * M_PI * i / lNb, c = std::cos(a), s = std::sin(a);
    a_st.push_back({V((dRadius - dHalfWidth) * c, (dRadius - dHalfWidth) * s),
                    V((dRadius + dHalfWidth) * c, (dRadius + dHalfWidth) * s)});
  }
  return a_st;
}

// The centreline of that circle as lNb ideal points.
inline std::vector<stWrtIdealPoint> fn_a_stCirclePoints(int32_t lNb, double dRadius) {
  std::vector<stWrtIdealPoint> a_st;
  for (int32_t i = 0; i < lNb; ++i) {
    const double a = 2 * M_PI * i / lNb;
    a_st.push_back({V(dRadius * std::cos(a), dRadius * std::sin(a)), 0});
  }
  return a_st;
}

} // namespace ideal_test
