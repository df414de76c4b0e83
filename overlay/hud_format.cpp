// Time, gap and distance texts of the race screens.
#include "overlay/hud_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {
// Turns race times, gaps, lap counts, distances and speeds into text in the caller's buffer.
// HAB_fn_stSplitTime breaks a time into rounded, unsigned fields, which the lap, pit and long-time
// formatters hand to a printf format. The race time skips that split and works on whole seconds.
// The conversions in a format must match the fields passed in number, order and type, since the
// compiler does not check them here.
constexpr double C_dSecond = 65536.0;

// The bounds are tested first because converting a negative or too large double to uint32_t is
// undefined.
uint32_t fn_ulTrunc(double d) { return d <= 0.0 ? 0u : (d >= 4294967295.0 ? 4294967295u : (uint32_t)d); }
} // namespace

// The sign is dropped, so a caller that needs it must test lTime itself. Without bHours the
// minutes have no upper limit: 3725 seconds give 62 minutes and 5 seconds.
stHudTimeSplit HAB_fn_stSplitTime(int32_t lTime, int32_t lDigits, bool bHours) {
  stHudTimeSplit st{};
  double dRest = std::fabs((double)lTime);
  if (bHours) {
    st.ulHours = fn_ulTrunc(dRest / (3600.0 * C_dSecond));
    dRest -= st.ulHours * 3600.0 * C_dSecond;
  }
  st.ulMinutes = fn_ulTrunc(dRest / (60.0 * C_dSecond));
  dRest -= st.ulMinutes * 60.0 * C_dSecond;
  st.ulSeconds = fn_ulTrunc(dRest / C_dSecond);
  dRest -= st.ulSeconds * C_dSecond;
  const uint32_t ulScale = lDigits == 2 ? 100u : 1000u;
  // These are 100 / 65536 and 1000 / 65536, from ticks to the fraction. An lDigits other than 2
  // counts as thousandths.
  const double dFactor = lDigits == 2 ? 0.00152587890625 : 0.0152587890625;
  st.ulFraction = fn_ulTrunc(dRest * dFactor + 0.5);
  // Rounding can fill a whole second, so the carries run upwards from the fraction. A time of
  // 3932159, one tick below a minute, gives 59 seconds and 1000 thousandths, then 60 seconds and
  // 0, then 1 minute and 0 seconds.
  if (st.ulFraction > ulScale - 1) {
    ++st.ulSeconds;
    st.ulFraction -= ulScale;
  }
  if (st.ulSeconds > 59) {
    ++st.ulMinutes;
    st.ulSeconds -= 60;
  }
  if (bHours && st.ulMinutes > 59) {
    ++st.ulHours;
    st.ulMinutes -= 60;
  }
  return st;
}

void HAB_fn_vFormatLapTime(char *szOut, size_t ulSize, const char *szFormat, int32_t lTime) {
  const stHudTimeSplit st = HAB_fn_stSplitTime(lTime, 3, false);
  std::snprintf(szOut, ulSize, szFormat, st.ulMinutes, st.ulSeconds, st.ulFraction);
}

void HAB_fn_vFormatLapTimeShort(char *szOut, size_t ulSize, const char *szLong, const char *szShort, int32_t lTime) {
  const stHudTimeSplit st = HAB_fn_stSplitTime(lTime, 3, false);
  if (st.ulMinutes > 0) std::snprintf(szOut, ulSize, szLong, st.ulMinutes, st.ulSeconds, st.ulFraction);
  else std::snprintf(szOut, ulSize, szShort, st.ulSeconds, st.ulFraction);
}

void HAB_fn_vFormatSignedTime(char *szOut, size_t ulSize, const char *szLong, const char *szShort, int32_t lTime) {
  char szInner[64];
  HAB_fn_vFormatLapTimeShort(szInner, sizeof szInner, szLong, szShort, lTime);
  // The inner text has no sign of its own, so it is added here; zero gets the plus.
  std::snprintf(szOut, ulSize, lTime < 0 ? "-(%s)" : "+(%s)", szInner);
}

void HAB_fn_vFormatPitChrono(char *szOut, size_t ulSize, const char *szLong, const char *szShort, int32_t lTime) {
  const stHudTimeSplit st = HAB_fn_stSplitTime(lTime, 2, false);
  // Hundredths are rounded, then cut to tenths: 1.96 seconds shows 1.9, while 1.996 has already
  // carried to 2.0.
  const uint32_t ulTenths = st.ulFraction / 10;
  if (st.ulMinutes > 0) std::snprintf(szOut, ulSize, szLong, st.ulMinutes, st.ulSeconds, ulTenths);
  else std::snprintf(szOut, ulSize, szShort, st.ulSeconds, ulTenths);
}

void HAB_fn_vFormatLongTime(char *szOut, size_t ulSize, const char *szLong, const char *szShort, int32_t lTime) {
  const stHudTimeSplit st = HAB_fn_stSplitTime(lTime, 3, true);
  if (st.ulHours >= 1) std::snprintf(szOut, ulSize, szLong, st.ulHours, st.ulMinutes, st.ulSeconds, st.ulFraction);
  else std::snprintf(szOut, ulSize, szShort, st.ulMinutes, st.ulSeconds, st.ulFraction);
}

void HAB_fn_vFormatRaceTime(char *szOut, size_t ulSize, const char *szFormat, int32_t lTime) {
  // Whole seconds are cut, not rounded, and a negative time shows as zero. 3725.9 seconds give 1,
  // 2 and 5.
  const int32_t lSeconds = lTime / 65536;
  const uint32_t ulS = (uint32_t)(lSeconds < 0 ? 0 : lSeconds);
  std::snprintf(szOut, ulSize, szFormat, ulS / 3600, ulS % 3600 / 60, ulS % 60);
}

void HAB_fn_vFormatTimeOrLaps(char *szOut, size_t ulSize, int32_t lTime, int32_t lLaps) {
  if (lLaps < 0) HAB_fn_vFormatLapTimeShort(szOut, ulSize, C_szTvLongFormat, C_szTvShortFormat, lTime);
  else std::snprintf(szOut, ulSize, lLaps < 2 ? "%ld LAP" : "%ld LAPS", (long)lLaps);
}

void HAB_fn_vFormatGapOrLaps(char *szOut, size_t ulSize, int32_t lTime, int32_t lLaps) {
  if (lLaps < 0) HAB_fn_vFormatLapTime(szOut, ulSize, C_szCockpitLongFormat, lTime);
  else std::snprintf(szOut, ulSize, lLaps < 2 ? "%ld Lap" : "%ld Laps", (long)lLaps);
}

void HAB_fn_vFormatInteger(char *szOut, size_t ulSize, int64_t llValue, int32_t lWidth) {
  // An empty buffer has no room for the terminator, and ulSize - 1 below would wrap.
  if (ulSize == 0) return;
  char a_cDigits[24];
  const size_t ulDigits =
      static_cast<size_t>(std::to_chars(a_cDigits, a_cDigits + sizeof a_cDigits, llValue).ptr - a_cDigits);
  const size_t ulWidth = static_cast<size_t>(std::clamp(lWidth, 0, 63));
  // Blanks in front up to the width, then the digits, both cut where the buffer ends.
  const size_t ulBlanks = std::min(ulWidth > ulDigits ? ulWidth - ulDigits : 0, ulSize - 1);
  // For 42 in width 5 with ulSize 5, three blanks leave room for one digit, giving three blanks
  // and "4".
  const size_t ulShown = std::min(ulDigits, ulSize - 1 - ulBlanks);
  std::memset(szOut, ' ', ulBlanks);
  std::memcpy(szOut + ulBlanks, a_cDigits, ulShown);
  szOut[ulBlanks + ulShown] = '\0';
}

const char *HAB_fn_szUpperName(const char *szName) {
  static char s_szName[256];
  std::snprintf(s_szName, sizeof s_szName, "%s", szName ? szName : "");
  // The cast matters because toupper is undefined for negative char values other than EOF.
  for (char *p_c = s_szName; *p_c; ++p_c) *p_c = (char)std::toupper((unsigned char)*p_c);
  return s_szName;
}

void HAB_fn_vFormatDistance(char *szOut, size_t ulSize, int32_t lMetres, bool bMiles) {
  if (bMiles) std::snprintf(szOut, ulSize, "%ld Miles", (long)(lMetres / 1600));
  else std::snprintf(szOut, ulSize, "%ld Km", (long)(lMetres / 1000));
}

void HAB_fn_vFormatSpeed(char *szOut, size_t ulSize, int32_t lSpeed, bool bMiles) {
  // Only the unit label depends on bMiles; lSpeed must already be in that unit.
  std::snprintf(szOut, ulSize, bMiles ? "%ld MpH" : "%ld KmH", (long)lSpeed);
}
