// The race program's report: the status of each car names why a car that did not finish
// is out of the race.
#include <gtest/gtest.h>

#include <string>

#include "race/driver.h"
#include "race/timing.h"
#include "tools/race/race_report.h"

namespace {

TEST(RaceReport, AStatusNamesWhyACarIsOut) {
  struct stCase {
    const char *szName;
    uint32_t ulDriverState;
    int32_t lFailureLevel;
    bool bFinished;
    const char *szStatus;
  };
  const stCase a_stCases[] = {
      {"broken down, its driver retired it", C_ulDrvRetired, 3, false,
       "retired: breakdown or damage put it out of the race"},
      {"broken down, still in its driver's hands", C_ulDrvDrive, 3, false,
       "retired: breakdown or damage put it out of the race"},
      {"withdrawn while sound", C_ulDrvRetired, 0, false, "retired: withdrawn by its driver"},
      {"withdrawn with a minor fault", C_ulDrvRetired, 2, false, "retired: withdrawn by its driver"},
      {"running", C_ulDrvDrive, 0, false, "not classified: still running at the time limit"},
      {"finished, then parked", C_ulDrvRetired, 3, true, "finished"},
  };
  for (const stCase &k : a_stCases) {
    stCompetitor &c = g_a_stCompetitor[0];
    c = stCompetitor{};
    fn_vSetDriverState(&c, k.ulDriverState);
    c.lFailureLevel = k.lFailureLevel;
    g_a_stTimingRecord[0] = stTimingRecord{};
    if (k.bFinished) g_a_stTimingRecord[0].ulFlags = C_ulTimingFinished;
    EXPECT_EQ(std::string(RAC_fn_szStatus(0)), k.szStatus) << k.szName;
  }
  g_a_stCompetitor[0] = stCompetitor{};
  g_a_stTimingRecord[0] = stTimingRecord{};
}

} // namespace
