// Time, gap and distance texts of the race screens, as tables of (time, text).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "overlay/hud_format.h"

namespace {

// Seconds as a 16.16 time, truncated as the race clock stores it.
int32_t T(double dSeconds) { return (int32_t)(dSeconds * 65536.0); }

enum eFormatter { eLap, eLapShort, eSigned, ePit, eLong, eRace };

struct stCase {
  eFormatter eWhich;
  const char *szLong;
  const char *szShort;
  int32_t lTime;
  const char *szExpected;
};

std::string fn_szFormat(const stCase &c) {
  char sz[64];
  switch (c.eWhich) {
  case eLap: HAB_fn_vFormatLapTime(sz, sizeof sz, c.szLong, c.lTime); break;
  case eLapShort: HAB_fn_vFormatLapTimeShort(sz, sizeof sz, c.szLong, c.szShort, c.lTime); break;
  case eSigned: HAB_fn_vFormatSignedTime(sz, sizeof sz, c.szLong, c.szShort, c.lTime); break;
  case ePit: HAB_fn_vFormatPitChrono(sz, sizeof sz, c.szLong, c.szShort, c.lTime); break;
  case eLong: HAB_fn_vFormatLongTime(sz, sizeof sz, c.szLong, c.szShort, c.lTime); break;
  case eRace: HAB_fn_vFormatRaceTime(sz, sizeof sz, c.szLong, c.lTime); break;
  }
  return sz;
}

TEST(HudFormats, TimesAndGaps) {
  const char *TL = C_szTvLongFormat, *TS = C_szTvShortFormat;
  const stCase a_stCases[] = {
      // Lap times: three fields always; the fraction rounds and carries into minutes.
      {eLap, TL, nullptr, T(83.456), "1:23.456"},
      {eLap, TL, nullptr, T(59.9996), "1:00.000"},
      {eLap, TL, nullptr, T(0.0004), "0:00.000"},
      {eLap, TL, nullptr, -T(83.456), "1:23.456"}, // a negative time shows its absolute value
      {eLap, C_szCockpitLongFormat, nullptr, T(75.25), "1'15\"250"},
      // Short form below a minute.
      {eLapShort, TL, TS, T(9.5), "9.500"},
      {eLapShort, TL, TS, T(61.002), "1:01.002"},
      {eLapShort, C_szCockpitLongFormat, C_szCockpitShortFormat, T(42.125), "42\"125"},
      // Gaps with their sign, negative ones included.
      {eSigned, TL, TS, 0, "+(0.000)"},
      {eSigned, TL, TS, T(1.5), "+(1.500)"},
      {eSigned, TL, TS, -T(1.5), "-(1.500)"},
      {eSigned, TL, TS, -T(72.75), "-(1:12.750)"},
      // Pit chrono: tenths truncated from hundredths, hundredths rounded and carried.
      {ePit, C_szPitLongFormat, C_szPitShortFormat, T(9.96), "9.9"},
      {ePit, C_szPitLongFormat, C_szPitShortFormat, T(9.999), "10.0"},
      {ePit, C_szPitLongFormat, C_szPitShortFormat, T(65.43), "1:05.4"},
      // Long times: hours once past an hour, minutes carried into hours.
      {eLong, C_szEndingLongFormat, C_szEndingShortFormat, T(3725.5), "1h2:05.500"},
      {eLong, C_szEndingLongFormat, C_szEndingShortFormat, T(3599.9996), "1h0:00.000"},
      {eLong, C_szEndingLongFormat, C_szEndingShortFormat, T(754.321), "12:34.321"},
      {eLong, C_szEndingLongFormat, C_szEndingShortFormat, T(7322.0), "2h2:02.000"},
      // Race time in whole seconds.
      {eRace, C_szRaceTimeFormat, nullptr, T(3725.5), "1h02mn05s"},
      {eRace, C_szRaceTimeFormat, nullptr, T(59.99), "0h00mn59s"},
      {eRace, C_szRaceTimeFormat, nullptr, T(32000.0), "8h53mn20s"},
  };
  for (const stCase &c : a_stCases) EXPECT_EQ(fn_szFormat(c), c.szExpected) << "time " << c.lTime;
}

TEST(HudFormats, LapsDownAndDistances) {
  struct stLaps {
    int32_t lTime, lLaps;
    const char *szTimeOrLaps, *szGapOrLaps;
  } a_stCases[] = {
      {T(12.5), -1, "12.500", "0'12\"500"},
      {T(95.0), -1, "1:35.000", "1'35\"000"},
      {0, 0, "0 LAP", "0 Lap"},
      {T(3.0), 1, "1 LAP", "1 Lap"},
      {0, 2, "2 LAPS", "2 Laps"},
      {0, 3, "3 LAPS", "3 Laps"},
  };
  for (const stLaps &c : a_stCases) {
    char sz[64];
    HAB_fn_vFormatTimeOrLaps(sz, sizeof sz, c.lTime, c.lLaps);
    EXPECT_STREQ(sz, c.szTimeOrLaps);
    HAB_fn_vFormatGapOrLaps(sz, sizeof sz, c.lTime, c.lLaps);
    EXPECT_STREQ(sz, c.szGapOrLaps);
  }
  struct stDistance {
    int32_t lValue;
    bool bMiles;
    const char *szDistance, *szSpeed;
  } a_stDistances[] = {
      {5300, false, "5 Km", "5300 KmH"}, {5300, true, "3 Miles", "5300 MpH"}, {1599, true, "0 Miles", "1599 MpH"},
      {999, false, "0 Km", "999 KmH"},   {1600, true, "1 Miles", "1600 MpH"},
  };
  for (const stDistance &c : a_stDistances) {
    char sz[64];
    HAB_fn_vFormatDistance(sz, sizeof sz, c.lValue, c.bMiles);
    EXPECT_STREQ(sz, c.szDistance);
    HAB_fn_vFormatSpeed(sz, sizeof sz, c.lValue, c.bMiles);
    EXPECT_STREQ(sz, c.szSpeed);
  }
  // Names in capitals in one buffer, kept until the next call; a small buffer is never overrun.
  const char *szUpper = HAB_fn_szUpperName("Lenz");
  EXPECT_STREQ(szUpper, "LENZ");
  EXPECT_EQ(HAB_fn_szUpperName("b"), szUpper);
  char szSmall[6];
  HAB_fn_vFormatLongTime(szSmall, sizeof szSmall, C_szEndingLongFormat, C_szEndingShortFormat, T(7322.0));
  EXPECT_STREQ(szSmall, "2h2:0");
}

// Whole numbers give printf's "%*lld" bytes: blanks in front up to the width, the sign,
// the extremes of 64 bits, and the same cut in a short buffer.
TEST(HudFormats, IntegersAsPrintfWrites) {
  const int64_t a_llValues[] = {0, 7, -7, 42, 998, 999, 1000, -12345, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN};
  const int32_t a_lWidths[] = {0, 1, 3, 5, 25};
  const size_t a_ulSizes[] = {64, 4, 3, 1};
  for (int64_t ll : a_llValues)
    for (int32_t lWidth : a_lWidths)
      for (size_t ulSize : a_ulSizes) {
        char szExpected[64], szGot[64];
        std::memset(szGot, 'x', sizeof szGot);
        std::snprintf(szExpected, ulSize, "%*lld", lWidth, static_cast<long long>(ll));
        HAB_fn_vFormatInteger(szGot, ulSize, ll, lWidth);
        EXPECT_EQ(std::string(szGot, std::strlen(szExpected) + 1), std::string(szExpected, std::strlen(szExpected) + 1))
            << ll << " width " << lWidth << " size " << ulSize;
      }
  // A buffer of no byte is left alone.
  char c = 'x';
  HAB_fn_vFormatInteger(&c, 0, 123, 3);
  EXPECT_EQ(c, 'x');
}

} // namespace
