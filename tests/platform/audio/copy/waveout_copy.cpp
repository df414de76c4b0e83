// Plays through the library's own copy of the wave output (the audio output it chooses
// from ZARN_AUDIO and ZARN_AUDIO_CAPTURE, as a driver library's copy does).
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/plat_waveout.h"

extern "C" __attribute__((visibility("default"))) int TST_fn_iCopyPlayTone(int16_t swValue, uint32_t ulFrames) {
  PLT_stWaveFormat stFormat = {PLT_C_uwWaveFormatPcm, 2, 22050, 22050 * 4, 4, 16, 0};
  PLT_tdhWaveOut hWave = nullptr;
  if (PLT_fn_lWaveOutOpen(&hWave, 0, &stFormat, nullptr, nullptr, 0) != PLT_C_lWaveNoError) return 0;
  std::vector<int16_t> a_sw(2 * (size_t)ulFrames, swValue);
  PLT_stWaveHeader stHeader = {};
  stHeader.p_cData = (char *)a_sw.data();
  stHeader.ulBufferLength = 4 * ulFrames;
  PLT_fn_lWaveOutPrepareHeader(hWave, &stHeader);
  PLT_fn_lWaveOutWrite(hWave, &stHeader);
  for (int i = 0; i < 5000 && PLT_fn_ulWaveOutQueuedHeaders(hWave) > 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  bool bDone = PLT_fn_ulWaveOutQueuedHeaders(hWave) == 0;
  PLT_fn_lWaveOutReset(hWave);
  PLT_fn_lWaveOutUnprepareHeader(hWave, &stHeader);
  PLT_fn_lWaveOutClose(hWave);
  return bDone ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) void TST_fn_vCopyShut() { PLT_fn_vShutAudioOutput(); }
