// The software mixer of mmsnd: one 10 ms block of 22,050 Hz stereo per iteration, with
// every voice of the table playing. core_percent is the share of one core the mixer
// takes to keep up in real time (100 blocks a second).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "snd/src/win95/winmm/sndwave.h"

namespace {

void BM_MixBlock(benchmark::State &state) {
  // The voice table holds 64 voices: more voices than that are more tables' worth of
  // work, mixed one table after another into the same block.
  const int32_t lVoices = (int32_t)state.range(0);
  const int32_t lTables = (lVoices + C_lWavNbVoices - 1) / C_lWavNbVoices;
  std::vector<uint8_t> a_ucRing(C_ulWavMixRingBytes + 8);
  g_p_ucWavMixRing = a_ucRing.data();
  g_ulWavMixPos = 0;
  std::vector<int16_t> a_swMono(22050), a_swStereo(2 * 22050);
  for (size_t i = 0; i < a_swMono.size(); i++) a_swMono[i] = (int16_t)((i * 7919) % 20000 - 10000);
  for (size_t i = 0; i < a_swStereo.size(); i++) a_swStereo[i] = (int16_t)((i * 104729) % 20000 - 10000);
  std::vector<std::vector<int32_t>> a_a_lVolumes(lTables);
  for (int32_t t = 0; t < lTables; t++)
    for (int32_t v = 0; v < C_lWavNbVoices; v++)
      a_a_lVolumes[t].push_back(t * C_lWavNbVoices + v < lVoices ? 20 + (v * 13) % 100 : 0);
  uint8_t a_ucBlock[C_ulWavBlockBytes];
  for (auto _ : state) {
    for (int32_t t = 0; t < lTables; t++) {
      for (int32_t v = 0; v < C_lWavNbVoices; v++) {
        stWavVoice &st = g_a_stWavVoices[v];
        bool bStereo = v % 4 == 0;
        st.p_swData = bStereo ? a_swStereo.data() : a_swMono.data();
        st.bStereo = bStereo;
        st.ulEnd = 22050 * 256;
        st.ulLoopStart = 0;
        st.bLoop = 1;
        st.ulStep = 200 + (uint32_t)v * 3;
        st.lVolume = a_a_lVolumes[t][v];
        st.lPan = (v * 17) % 129;
        st.bPaused = 0;
        st.lPriority = v % 3;
        st.bActive = a_a_lVolumes[t][v] != 0;
      }
      SND_fn_vChooseVoicesWav();
      SND_fn_vMixKernelWav(a_ucBlock, C_ulWavBlockBytes);
    }
    benchmark::DoNotOptimize(a_ucBlock);
  }
  for (stWavVoice &st : g_a_stWavVoices) st.bActive = 0;
  g_p_ucWavMixRing = nullptr;
  state.counters["core_percent"] =
      benchmark::Counter((double)state.iterations() * 1e-4, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixBlock)->Arg(16)->Arg(64)->Arg(256)->Arg(1024);

} // namespace
