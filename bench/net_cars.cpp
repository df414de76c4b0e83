// The car-state exchange's speed goal: packing and unpacking every car's record must cost
// under 5 % of a race frame (833 us at 60 frames a second). Measured for a race of 22
// cars over two machines of 11 each: per iteration each machine builds its message and
// the other reads it, so all 22 records are packed and unpacked once.
#include <benchmark/benchmark.h>

#include "bench/net_race_setup.h"

namespace {

netbench::stRace s_stRace;
uint32_t s_ulClock = 1000;
uint32_t fn_ulClock() { return s_ulClock; }

void fn_vSetUp() {
  netbench::fn_vSetUp(&s_stRace, 3, 7);
  NETCAR_fn_vSetSessionClock(fn_ulClock);
}

void fn_vBecome(int32_t m) { netbench::fn_vBecome(s_stRace, m); }

void BM_PackAndUnpackAllCars(benchmark::State &state) {
  fn_vSetUp();
  uint8_t a_ucMessage[C_lNetMsgBufferSize];
  int64_t llBytes = 0;
  for (auto _ : state) {
    for (int32_t m = 0; m < 2; ++m) {
      fn_vBecome(m);
      uint16_t uwPayload = 0;
      NETCAR_fn_vPackCarMessage(a_ucMessage, &uwPayload);
      fn_vBecome(1 - m);
      NETCAR_fn_vUnpackCarMessage(a_ucMessage, C_lNetMsgHeader + uwPayload, s_stRace.a_stSession[m].ucPlayerId);
      llBytes += uwPayload;
    }
    ++s_ulClock;
    benchmark::DoNotOptimize(g_a_stNetCarState);
  }
  state.SetBytesProcessed(llBytes);
  NETCAR_fn_vSetSessionClock(nullptr);
}
BENCHMARK(BM_PackAndUnpackAllCars)->Unit(benchmark::kMicrosecond);

} // namespace
