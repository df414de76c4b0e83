// The sample installation's weather: "Weather.BWE" and the mirror's rain fog table.
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/writers/weather_writer.h"
#include "platform/plat_path.h"

// Writes the weather file first, then creates the Z9Data/Scripts folder and puts the rain fog
// table in it; the first step that fails returns false and the later ones are skipped.
bool fn_bWriteSampleWeather(const std::string &szInstall) {
  if (!WRT_fn_bWriteWeatherFile(WRT_fn_stSampleWeather())) return false;
  if (!PLT_fn_bCreateDirectories((szInstall + "/Z9Data/Scripts").c_str())) return false;
  return WRT_fn_bWriteFogTableFile(szInstall + "/Z9Data/Scripts/FogRain.lst", WRT_fn_a_lSampleRainFogTable(),
                                   {" fog of the rear-view mirror, near slot first"});
}
