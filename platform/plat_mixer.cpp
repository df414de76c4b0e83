/*
 * Models a single mixer device with one wave-output line that carries one volume control. A caller
 * finds device 0, opens it, asks for the line, then for the control and its range, and reads or
 * sets the value with the handle and control id. The state is shared by all callers and guarded by
 * one lock. Each new value is clamped, stored and passed on as the system level of the wave
 * output.
 */
#include "platform/plat_mixer.h"

#include <cstdio>
#include <mutex>
#include <string>

struct PLT_stMixer {
  uint32_t ulId;
};

namespace {

std::mutex g_stLock;
bool g_bPresent = true, g_bWaveLine = true;
uint32_t g_ulMin = 0, g_ulMax = 65535, g_ulValue = 65535;
std::string g_szName = "Zarn Mixer";
PLT_stMixer g_stMixer = {0};
// Every open hands out the same g_stMixer, so this count alone tells whether the handle is valid:
// after two opens and one close it still works.
int32_t g_lOpen = 0;
constexpr uint32_t C_ulWaveLine = 0x10001, C_ulVolumeControl = 0x20001;

// The control scales the system wave output.
void fn_vApply() {
  // Call with g_stLock held. Maps the value from its range to 0..65535: in a range of 0 to 100, 50
  // gives 32767. The product is taken in 64 bits because it can exceed 32. An empty or reversed
  // range gives the full level instead of dividing by zero.
  uint32_t ulRange = g_ulMax > g_ulMin ? g_ulMax - g_ulMin : 0;
  uint32_t ulLevel = ulRange ? (uint32_t)((uint64_t)(g_ulValue - g_ulMin) * 65535 / ulRange) : 65535;
  PLT_fn_vWaveOutSetSystemLevel(ulLevel);
}

} // namespace

uint32_t PLT_fn_ulMixerGetNumDevs() {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  return g_bPresent ? 1 : 0;
}

int32_t PLT_fn_lMixerGetIdOfWave(PLT_tdhWaveOut hWave, uint32_t *p_ulId) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  // The wave handle is only tested for null; any other value leads to device 0.
  if (!g_bPresent || !hWave || !p_ulId) return PLT_C_lMixerBadId;
  *p_ulId = 0;
  return PLT_C_lMixerNoError;
}

int32_t PLT_fn_lMixerGetId(uint32_t ulMixer, uint32_t *p_ulId) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  if (!g_bPresent || ulMixer != 0 || !p_ulId) return PLT_C_lMixerBadId;
  *p_ulId = 0;
  return PLT_C_lMixerNoError;
}

int32_t PLT_fn_lMixerGetName(uint32_t ulId, char *szName, size_t ulSize, uint32_t *p_ulDestinations) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  if (!g_bPresent || ulId != 0) return PLT_C_lMixerBadId;
  if (szName && ulSize) snprintf(szName, ulSize, "%s", g_szName.c_str());
  if (p_ulDestinations) *p_ulDestinations = 1;
  return PLT_C_lMixerNoError;
}

int32_t PLT_fn_lMixerOpen(PLT_tdhMixer *p_hMixer, uint32_t ulId) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  if (!g_bPresent || ulId != 0 || !p_hMixer) return PLT_C_lMixerBadId;
  g_lOpen++;
  *p_hMixer = &g_stMixer;
  return PLT_C_lMixerNoError;
}

int32_t PLT_fn_lMixerClose(PLT_tdhMixer hMixer) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  // Refusing a close without a matching open keeps the count from going below zero.
  if (hMixer != &g_stMixer || g_lOpen <= 0) return PLT_C_lMixerInvalidHandle;
  g_lOpen--;
  return PLT_C_lMixerNoError;
}

int32_t PLT_fn_lMixerGetWaveOutLine(PLT_tdhMixer hMixer, uint32_t *p_ulLine) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  if (hMixer != &g_stMixer || g_lOpen <= 0) return PLT_C_lMixerInvalidHandle;
  if (!g_bWaveLine) return PLT_C_lMixerNoLine;
  if (p_ulLine) *p_ulLine = C_ulWaveLine;
  return PLT_C_lMixerNoError;
}

int32_t PLT_fn_lMixerGetVolumeControl(PLT_tdhMixer hMixer, uint32_t ulLine, uint32_t *p_ulControl, uint32_t *p_ulMin,
                                      uint32_t *p_ulMax) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  if (hMixer != &g_stMixer || g_lOpen <= 0) return PLT_C_lMixerInvalidHandle;
  // The line must be the id from PLT_fn_lMixerGetWaveOutLine. Line and control ids differ, so
  // passing one for the other is refused.
  if (!g_bWaveLine || ulLine != C_ulWaveLine) return PLT_C_lMixerNoControl;
  if (p_ulControl) *p_ulControl = C_ulVolumeControl;
  if (p_ulMin) *p_ulMin = g_ulMin;
  if (p_ulMax) *p_ulMax = g_ulMax;
  return PLT_C_lMixerNoError;
}

int32_t PLT_fn_lMixerGetValue(PLT_tdhMixer hMixer, uint32_t ulControl, uint32_t *p_ulValue) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  if (hMixer != &g_stMixer || g_lOpen <= 0) return PLT_C_lMixerInvalidHandle;
  if (ulControl != C_ulVolumeControl || !p_ulValue) return PLT_C_lMixerNoControl;
  *p_ulValue = g_ulValue;
  return PLT_C_lMixerNoError;
}

int32_t PLT_fn_lMixerSetValue(PLT_tdhMixer hMixer, uint32_t ulControl, uint32_t ulValue) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  if (hMixer != &g_stMixer || g_lOpen <= 0) return PLT_C_lMixerInvalidHandle;
  if (ulControl != C_ulVolumeControl) return PLT_C_lMixerNoControl;
  // A value out of range is not an error: with the default range, 70000 is stored as 65535, and a
  // later read returns the clamped value.
  g_ulValue = ulValue < g_ulMin ? g_ulMin : (ulValue > g_ulMax ? g_ulMax : ulValue);
  fn_vApply();
  return PLT_C_lMixerNoError;
}

// Replaces the whole description of the device and puts the volume at the new maximum. Open
// handles and their count are kept. The level is applied last because it depends on the new range
// and value.
void PLT_fn_vMixerSetShape(bool bPresent, bool bWaveLine, uint32_t ulMin, uint32_t ulMax, const char *szName) {
  std::lock_guard<std::mutex> stGuard(g_stLock);
  g_bPresent = bPresent;
  g_bWaveLine = bWaveLine;
  g_ulMin = ulMin;
  g_ulMax = ulMax;
  g_ulValue = ulMax;
  g_szName = szName ? szName : "Zarn Mixer";
  fn_vApply();
}
