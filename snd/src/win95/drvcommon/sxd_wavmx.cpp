// The volume control of the mixer line through which wave output reaches the speakers.
#include "snd/src/win95/drvcommon/sxd_interface.h"
#include "platform/plat_mixer.h"

#include <cstring>

namespace {

// Maps a volume of 0 to 100 onto the range of one mixer control. Either open function picks a
// mixer id and hands it to fn_lOpenId, which leaves the handle, the control and its range in the
// globals below. Get and set use them only while g_bAvailable is set, so an open must come first,
// and close turns both off again.
PLT_tdhMixer g_hMixer = nullptr;
uint32_t g_ulMixerId = 0;
uint32_t g_ulDestinations = 0;
uint32_t g_ulControl = 0, g_ulMin = 0, g_ulMax = 0;
int32_t g_bAvailable = 0;

// Steps 3 and 4 of an open: the mixer, its capabilities, the wave line and its control.
int32_t fn_lOpenId(uint32_t ulId) {
  g_ulMixerId = ulId;
  g_bAvailable = 0;
  if (PLT_fn_lMixerOpen(&g_hMixer, ulId) != PLT_C_lMixerNoError) {
    g_hMixer = nullptr;
    SND_fn_vDisplayError(61, "");
    return 1;
  }
  if (PLT_fn_lMixerGetName(ulId, nullptr, 0, &g_ulDestinations) != PLT_C_lMixerNoError) {
    SND_fn_vDisplayError(62, "");
    return 1;
  }
  uint32_t ulLine = 0;
  PLT_fn_lMixerGetWaveOutLine(g_hMixer, &ulLine);
  // A mixer without a volume control still counts as opened: the result is 0 and only g_bAvailable
  // shows the difference.
  g_bAvailable =
      PLT_fn_lMixerGetVolumeControl(g_hMixer, ulLine, &g_ulControl, &g_ulMin, &g_ulMax) == PLT_C_lMixerNoError;
  return 0;
}

// Mend: a control whose range is under 100 steps has a step of 0 and is never divided by.
uint32_t fn_ulStep() { return g_ulMax > g_ulMin ? (g_ulMax - g_ulMin) / 100 : 0; }

} // namespace

int32_t SND_fn_lOpenMixerVolume(PLT_stWaveOut *hWave) {
  if (PLT_fn_ulMixerGetNumDevs() == 0) {
    SND_fn_vDisplayError(59, "");
    return 1;
  }
  uint32_t ulId = 0;
  if (hWave) {
    // The first mixer is tried only if the one belonging to the wave device can't be found; error
    // 59 needs both to fail.
    if (PLT_fn_lMixerGetIdOfWave(hWave, &ulId) != PLT_C_lMixerNoError &&
        PLT_fn_lMixerGetId(0, &ulId) != PLT_C_lMixerNoError) {
      SND_fn_vDisplayError(59, "");
      return 1;
    }
  } else if (PLT_fn_lMixerGetId(0, &ulId) != PLT_C_lMixerNoError) {
    SND_fn_vDisplayError(60, "");
    return 1;
  }
  return fn_lOpenId(ulId);
}

// Opens the first mixer whose name contains one of two known texts. No match returns 1 without
// displaying an error.
int32_t SND_fn_lOpenMixerVolumeByName() {
  uint32_t ulCount = PLT_fn_ulMixerGetNumDevs();
  if (ulCount == 0) {
    SND_fn_vDisplayError(59, "");
    return 1;
  }
  for (uint32_t i = 0; i < ulCount; i++) {
    uint32_t ulId;
    if (PLT_fn_lMixerGetId(i, &ulId) != PLT_C_lMixerNoError) return 1;
    char szName[32] = "";
    PLT_fn_lMixerGetName(ulId, szName, sizeof szName, nullptr);
    if (strstr(szName, "Windows Sound System Mixer") || strstr(szName, "ESS AudioDrive")) return fn_lOpenId(ulId);
  }
  return 1;
}

uint32_t SND_fn_dwGetSampleMin() { return g_ulMin; }
uint32_t SND_fn_dwGetSampleMax() { return g_ulMax; }

// Gives 0 without a control, 1 after a failed read and 100 when the step is 0. For a range of 0 to
// 65535 the step is 655, so a raw 32750 reads as 50, and 65535 rounds down to 100.
uint32_t SND_fn_ulGetMixerVolume() {
  if (!g_bAvailable) return 0;
  uint32_t ulValue;
  if (PLT_fn_lMixerGetValue(g_hMixer, g_ulControl, &ulValue) != PLT_C_lMixerNoError) return 1;
  uint32_t ulStep = fn_ulStep();
  if (ulStep == 0) return 100;
  uint32_t ulResult = (ulValue - g_ulMin) / ulStep;
  if (ulResult > 100) _snd_assert("result<=100", "sndwavmx", g_lSxdWavmxGetLine);
  return ulResult;
}

void SND_fn_vSetMixerVolume(uint32_t ulVolume) {
  if (!g_bAvailable) return;
  // The assertion lines in this function are fixed distances from the get's line, which is defined
  // outside this code.
  if (ulVolume > 100) _snd_assert("val<=100", "sndwavmx", g_lSxdWavmxGetLine + 12);
  // Volume 100 may stop short of the maximum, as the step is rounded down: 100 * 655 = 65500 of
  // 65535.
  uint32_t ulValue = g_ulMin + ulVolume * fn_ulStep();
  if (ulValue < SND_fn_dwGetSampleMin())
    _snd_assert("val >= SND_fn_dwGetSampleMin()", "sndwavmx", g_lSxdWavmxGetLine + 14);
  if (ulValue > SND_fn_dwGetSampleMax())
    _snd_assert("val <= SND_fn_dwGetSampleMax()", "sndwavmx", g_lSxdWavmxGetLine + 15);
  PLT_fn_lMixerSetValue(g_hMixer, g_ulControl, ulValue);
}

int32_t SND_fn_bMixerVolumeAvailable() { return g_bAvailable; }

int32_t SND_fn_lCloseMixerVolume() {
  // Cleared first, so get and set leave the handle alone from here on. The handle is dropped even
  // when the close fails.
  g_bAvailable = 0;
  if (PLT_fn_lMixerClose(g_hMixer) != PLT_C_lMixerNoError) {
    g_hMixer = nullptr;
    SND_fn_vDisplayError(63, "");
    return 1;
  }
  g_hMixer = nullptr;
  return 0;
}
