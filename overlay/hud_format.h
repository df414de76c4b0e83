// Time, gap and distance texts of the race screens. Times are 16.16 seconds; every
// formatter writes into the caller's buffer of ulSize bytes with printf conventions.
#pragma once
#include <cstddef>
#include <cstdint>

// Formats of the race screens.
inline constexpr const char *C_szCockpitLongFormat = "%u'%02u\"%03u";
inline constexpr const char *C_szCockpitShortFormat = "%u\"%03u";
inline constexpr const char *C_szTvLongFormat = "%u:%02u.%03u";
inline constexpr const char *C_szTvShortFormat = "%u.%03u";
inline constexpr const char *C_szPitLongFormat = "%u:%02u.%u";
inline constexpr const char *C_szPitShortFormat = "%u.%u";
inline constexpr const char *C_szEndingLongFormat = "%uh%u:%02u.%03u";
inline constexpr const char *C_szEndingShortFormat = "%u:%02u.%03u";
inline constexpr const char *C_szRaceTimeFormat = "%uh%02umn%02us";

// A time split into its fields; fraction in thousandths or hundredths.
struct stHudTimeSplit {
  uint32_t ulHours;
  uint32_t ulMinutes;
  uint32_t ulSeconds;
  uint32_t ulFraction;
};
// lDigits 3 (thousandths) or 2 (hundredths); bHours splits hours off first and carries
// minutes into them.
stHudTimeSplit HAB_fn_stSplitTime(int32_t lTime, int32_t lDigits, bool bHours);

void HAB_fn_vFormatLapTime(char *szOut, size_t ulSize, const char *szFormat, int32_t lTime);
void HAB_fn_vFormatLapTimeShort(char *szOut, size_t ulSize, const char *szLong, const char *szShort, int32_t lTime);
void HAB_fn_vFormatSignedTime(char *szOut, size_t ulSize, const char *szLong, const char *szShort, int32_t lTime);
void HAB_fn_vFormatPitChrono(char *szOut, size_t ulSize, const char *szLong, const char *szShort, int32_t lTime);
void HAB_fn_vFormatLongTime(char *szOut, size_t ulSize, const char *szLong, const char *szShort, int32_t lTime);
void HAB_fn_vFormatRaceTime(char *szOut, size_t ulSize, const char *szFormat, int32_t lTime);
// lLaps < 0: the time; else "%ld LAP" / "%ld LAPS".
void HAB_fn_vFormatTimeOrLaps(char *szOut, size_t ulSize, int32_t lTime, int32_t lLaps);
// lLaps < 0: the gap in the cockpit long format; else "%ld Lap" / "%ld Laps".
void HAB_fn_vFormatGapOrLaps(char *szOut, size_t ulSize, int32_t lTime, int32_t lLaps);
// The decimal text of llValue right-aligned in lWidth characters, blanks in front, the same
// bytes as printf's "%*lld" with that width (0: no blanks; at most 63), cut to ulSize the same way.
void HAB_fn_vFormatInteger(char *szOut, size_t ulSize, int64_t llValue, int32_t lWidth);
// The name in capitals in one static buffer, valid until the next call.
const char *HAB_fn_szUpperName(const char *szName);
// Distances ("%ld Km" of metres / 1000, "%ld Miles" of metres / 1600) and speeds.
void HAB_fn_vFormatDistance(char *szOut, size_t ulSize, int32_t lMetres, bool bMiles);
void HAB_fn_vFormatSpeed(char *szOut, size_t ulSize, int32_t lSpeed, bool bMiles);
