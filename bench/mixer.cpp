// The software mixer of mmsnd: one 10 ms block of 22,050 Hz stereo per iteration, with n
// voices of the table playing. The mixer hears at most 10 voices a block (the others only
// move on), so each case says how many voices it played and how many it mixed.
// per_mixed_voice is the block's time per voice heard; core_percent is the share of
// one core the mixer takes to keep up in real time (100 blocks a second).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "snd/src/win95/winmm/sndwave.h"

namespace {

void BM_MixBlock(benchmark::State &state) {
  const int32_t lPlaying = (int32_t)state.range(0);
  std::vector<uint8_t> a_ucRing(C_ulWavMixRingBytes + 8);
  g_p_ucWavMixRing = a_ucRing.data();
  g_ulWavMixPos = 0;
  std::vector<int16_t> a_swMono(22050), a_swStereo(2 * 22050);
  for (size_t i = 0; i < a_swMono.size(); i++) a_swMono[i] = (int16_t)((i * 7919) % 20000 - 10000);
  for (size_t i = 0; i < a_swStereo.size(); i++) a_swStereo[i] = (int16_t)((i * 104729) % 20000 - 10000);
  for (int32_t v = 0; v < C_lWavNbVoices; v++) {
    stWavVoice &st = g_a_stWavVoices[v];
    bool bStereo = v % 4 == 0;
    st.p_swData = bStereo ? a_swStereo.data() : a_swMono.data();
    st.bStereo = bStereo;
    st.ulEnd = 22050 * 256;
    st.ulLoopStart = 0;
    st.ulPosition = 0;
    st.bLoop = 1;
    st.ulStep = 200 + (uint32_t)v * 3;
    st.lStepChange = 0;
    st.lStepRemaining = 0;
    st.lVolume = v < lPlaying ? 20 + (v * 13) % 100 : 0;
    st.lPan = (v * 17) % 129;
    st.bPaused = 0;
    st.lPriority = v % 3;
    st.bActive = v < lPlaying;
  }
  SND_fn_vChooseVoicesWav();
  int32_t lMixed = 0;
  for (const stWavVoice &st : g_a_stWavVoices) lMixed += st.bSelected ? 1 : 0;
  uint8_t a_ucBlock[C_ulWavBlockBytes];
  for (auto _ : state) {
    SND_fn_vChooseVoicesWav();
    SND_fn_vMixKernelWav(a_ucBlock, C_ulWavBlockBytes);
    benchmark::DoNotOptimize(a_ucBlock);
  }
  for (stWavVoice &st : g_a_stWavVoices) st.bActive = 0;
  g_p_ucWavMixRing = nullptr;
  state.counters["voices_mixed"] = lMixed;
  state.counters["per_mixed_voice"] = benchmark::Counter((double)state.iterations() * lMixed,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["core_percent"] =
      benchmark::Counter((double)state.iterations() * 1e-4, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixBlock)->ArgName("voices_playing")->Arg(1)->Arg(4)->Arg(10)->Arg(64);

} // namespace
