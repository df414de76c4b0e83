// The comparison of two machines' race traces: lines of the trace file and of the log
// hook read alike, a new race start begins the trace again, a machine's view is laid
// against the owner's positions interpolated at the same session time, and times the
// owner's positions do not cover are left out.
#include <gtest/gtest.h>

#include "tests/net/twocopies/race_trace.h"

namespace {

TEST(RaceTrace, ViewsAreComparedWithTheOwnersPositionsAtTheSameSessionTime) {
  // The owner drives car 4 along x at 40 m/s (2 m every 50 ms), from 1000 ms.
  const nettrace::stTrace stOwner = nettrace::fn_stFromLines({
      "1,5>NETSTART 1 77 123456789",
      "2,6>NETPOS 1000 4 own 0.000 0.000 1.000",
      "3,6>NETPOS 1000 7 seen 9.000 9.000 0.000",
      "4,7>NETPOS 1050 4 own 2.000 0.000 1.000",
      "5,8>NETPOS 1100 4 own 4.000 0.000 1.000",
      "6,9>NETPOS 1400 4 own 16.000 0.000 1.000",
      "not a trace line",
  });
  EXPECT_EQ(stOwner.iStarts, 1);
  EXPECT_TRUE(stOwner.bReached);
  EXPECT_EQ(stOwner.llStartUs, 123456789);
  ASSERT_EQ(stOwner.a_stPositions.size(), 5u);

  struct stCase {
    const char *szLine; // the viewer's line (log hook form)
    int iCompared;
    double dGap;
  };
  for (const stCase &c : {
           stCase{"NETPOS 1025 4 seen 1.000 0.000 1.000", 1, 0.0},  // halfway: (1, 0, 1)
           stCase{"NETPOS 1075 4 seen 3.000 2.000 1.000", 1, 2.0},  // 2 m aside
           stCase{"NETPOS 1050 4 seen 2.000 0.000 4.000", 1, 3.0},  // on an owner's time, 3 m up
           stCase{"NETPOS 1075 4 own 30.000 0.000 1.000", 0, 0.0},  // the viewer's own car 4
           stCase{"NETPOS 1075 5 seen 30.000 0.000 1.000", 0, 0.0}, // another car
           stCase{"NETPOS 999 4 seen 30.000 0.000 1.000", 0, 0.0},  // before the owner's first
           stCase{"NETPOS 1401 4 seen 30.000 0.000 1.000", 0, 0.0}, // after its last
           stCase{"NETPOS 1250 4 seen 30.000 0.000 1.000", 0, 0.0}, // 300 ms between the owner's two
       }) {
    SCOPED_TRACE(c.szLine);
    const nettrace::stGap st = nettrace::fn_stCompare(stOwner, nettrace::fn_stFromLines({c.szLine}), 4);
    EXPECT_EQ(st.iCompared, c.iCompared);
    EXPECT_NEAR(st.dWorst, c.dGap, 1e-9);
  }
  // The worst of several, and when.
  const nettrace::stGap st = nettrace::fn_stCompare(
      stOwner,
      nettrace::fn_stFromLines({"NETPOS 1025 4 seen 1.500 0.000 1.000", "NETPOS 1075 4 seen 3.000 1.000 1.000",
                                "NETPOS 1090 4 seen 3.600 0.000 1.000"}),
      4);
  EXPECT_EQ(st.iCompared, 3);
  EXPECT_NEAR(st.dWorst, 1.0, 1e-9);
  EXPECT_EQ(st.ulWorstAt, 1075u);
  // The gaps are 0.5, 1 and 0 m: the median is the middle one.
  EXPECT_NEAR(st.dMedian, 0.5, 1e-9);
  // None strays over 3 m; with a bound of 0.6 m one does, and a gap on the bound does not.
  EXPECT_EQ(st.iOver, 0);
  const nettrace::stTrace stView =
      nettrace::fn_stFromLines({"NETPOS 1025 4 seen 1.500 0.000 1.000", "NETPOS 1075 4 seen 3.000 1.000 1.000",
                                "NETPOS 1090 4 seen 3.600 0.000 1.000"});
  EXPECT_EQ(nettrace::fn_stCompare(stOwner, stView, 4, 200, 0.6).iOver, 1);
  EXPECT_EQ(nettrace::fn_stCompare(stOwner, stView, 4, 200, 1.0).iOver, 0);
  EXPECT_EQ(nettrace::fn_stCompare(stOwner, stView, 4, 200, 0.4).iOver, 2);
}

// The records taken as a car's state: their ages when taken, refused ones left out; a new
// start begins them again.
TEST(RaceTrace, RecordAgesAreThoseOfTheRecordsTaken) {
  const nettrace::stTrace st = nettrace::fn_stFromLines({
      "NETREC 500 1 100 1",
      "NETSTART 1 10 100",
      "NETREC 1000 1 860 1",
      "7,8>NETREC 1100 1 980 1",
      "NETREC 1200 1 900 0",
      "NETREC 1300 1 1090 1",
      "NETREC 1400 1 1300 1",
  });
  ASSERT_EQ(st.a_ulRecordAges.size(), 4u);
  EXPECT_EQ(st.a_ulRecordAges[0], 140u);
  EXPECT_EQ(st.a_ulRecordAges[1], 120u);
  // Ages 140, 120, 210, 100: the median is the upper middle one, the 90th percentile the largest.
  EXPECT_EQ(nettrace::fn_ulAgeQuantile(st.a_ulRecordAges, 0.5), 140u);
  EXPECT_EQ(nettrace::fn_ulAgeQuantile(st.a_ulRecordAges, 0.9), 210u);
  EXPECT_EQ(nettrace::fn_ulAgeQuantile(st.a_ulRecordAges, 0.0), 100u);
  EXPECT_EQ(nettrace::fn_ulAgeQuantile({}, 0.5), 0u);
}

TEST(RaceTrace, ANewStartBeginsTheTraceAgain) {
  const nettrace::stTrace st = nettrace::fn_stFromLines({
      "NETSTART 1 10 100",
      "NETGO 3000 200",
      "NETPOS 3000 0 own 1.000 2.000 3.000",
      "NETSTART 0 20 300",
      "NETPOS 50 1 seen 4.000 5.000 6.000",
      "NETOVER 90000",
  });
  EXPECT_EQ(st.iStarts, 2);
  EXPECT_FALSE(st.bReached);
  EXPECT_EQ(st.llStartUs, 300);
  EXPECT_FALSE(st.bGo);
  ASSERT_EQ(st.a_stPositions.size(), 1u);
  EXPECT_EQ(st.a_stPositions[0].iCar, 1);
  EXPECT_FALSE(st.a_stPositions[0].bOwn);
  EXPECT_EQ(st.a_stPositions[0].ulTime, 50u);
  EXPECT_DOUBLE_EQ(st.a_stPositions[0].z, 6.0);
  EXPECT_TRUE(st.bOver);
  EXPECT_EQ(st.ulOverTime, 90000u);
}

// Classifications are the same when the cars, their order, laps and finished marks are:
// the finishing times each machine measured may differ.
TEST(RaceTrace, ClassificationsCompareByOrderLapsAndFinish) {
  const std::vector<std::string> a_szA = {"NETRESULT 1 3 3 1 140100", "NETRESULT 2 0 3 1 141000",
                                          "NETRESULT 3 1 2 0 0"};
  const nettrace::stTrace stA = nettrace::fn_stFromLines(a_szA);
  ASSERT_EQ(stA.a_stResults.size(), 3u);
  EXPECT_EQ(stA.a_stResults[1].iCar, 0);
  EXPECT_EQ(stA.a_stResults[1].llFinishMs, 141000);
  EXPECT_FALSE(stA.a_stResults[2].bFinished);
  struct stCase {
    const char *szCase;
    std::vector<std::string> a_szB;
    bool bSame;
  };
  for (const stCase &c : {
           stCase{"the same, other times",
                  {"NETRESULT 1 3 3 1 140130", "NETRESULT 2 0 3 1 140980", "NETRESULT 3 1 2 0 0"},
                  true},
           stCase{"two cars swapped",
                  {"NETRESULT 1 0 3 1 140100", "NETRESULT 2 3 3 1 141000", "NETRESULT 3 1 2 0 0"},
                  false},
           stCase{
               "a lap fewer", {"NETRESULT 1 3 3 1 140100", "NETRESULT 2 0 3 1 141000", "NETRESULT 3 1 1 0 0"}, false},
           stCase{"not finished", {"NETRESULT 1 3 3 1 140100", "NETRESULT 2 0 3 0 0", "NETRESULT 3 1 2 0 0"}, false},
           stCase{"a car missing", {"NETRESULT 1 3 3 1 140100", "NETRESULT 2 0 3 1 141000"}, false},
           stCase{"no results", {}, false},
       }) {
    SCOPED_TRACE(c.szCase);
    EXPECT_EQ(nettrace::fn_bSameClassification(stA, nettrace::fn_stFromLines(c.a_szB)), c.bSame);
  }
  EXPECT_FALSE(nettrace::fn_bSameClassification(nettrace::stTrace{}, nettrace::stTrace{})) << "nothing to compare";
}

} // namespace
