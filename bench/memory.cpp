// Memory manager against the C library on the game's pattern: many small
// records, a few large buffers, half the records released and allocated again,
// then everything released.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/mmg.h"

namespace {

// One allocation pattern runs through a static block, the manager's dynamic mode and the C
// library, so that their times can be compared. Two more cases allocate the small records alone
// and end with a single block reset or with one free per pointer. The manager's mode is global:
// its cases select a mode before they allocate, and the static ones go back to dynamic mode before
// they free the block's storage.
constexpr int C_iSmallCount = 2000;
constexpr int C_iLargeCount = 4;
constexpr size_t C_a_ulSmallSizes[] = {12, 24, 36, 48, 64, 100, 140, 200, 28, 60};
constexpr size_t C_a_ulLargeSizes[] = {65536, 131072, 262144, 98304};

template <class Alloc, class Free> void fn_vRunPattern(Alloc fn_p_vAlloc, Free fn_vFree, std::vector<void *> &aPtrs) {
  aPtrs.clear();
  for (int i = 0; i < C_iSmallCount; ++i) {
    aPtrs.push_back(fn_p_vAlloc(C_a_ulSmallSizes[i % 10]));
    // A large buffer follows the small record at i = 0, 500, 1000 and 1500, which makes 2,004
    // pointers. The literal 500 must stay equal to the quotient of the two counts.
    if (i % (C_iSmallCount / C_iLargeCount) == 0) aPtrs.push_back(fn_p_vAlloc(C_a_ulLargeSizes[(i / 500) % 4]));
  }
  // The large buffers sit at indices 1, 502, 1003 and 1504, so this pass also releases two of
  // them, of 131072 and 98304 bytes.
  for (size_t i = 0; i < aPtrs.size(); i += 2) {
    fn_vFree(aPtrs[i]);
    aPtrs[i] = nullptr;
  }
  // Here i is even, so i % 10 would reach only five of the ten sizes.
  for (size_t i = 0; i < aPtrs.size(); i += 2) aPtrs[i] = fn_p_vAlloc(C_a_ulSmallSizes[(i / 2) % 10]);
  for (void *p_v : aPtrs) fn_vFree(p_v);
  benchmark::DoNotOptimize(aPtrs.data());
}

void BM_StaticBlockFirstFit(benchmark::State &state) {
  stMemoryBlock stBlock{};
  MEM_fn_vCreateBlock(&stBlock, 3145744);
  MEM_fn_vSelectBlock(1, &stBlock);
  std::vector<void *> aPtrs;
  // Room for all 2,004 pointers, so the vector does not grow inside the timing.
  aPtrs.reserve(C_iSmallCount + C_iLargeCount + 8);
  for (auto _ : state) fn_vRunPattern(MEM_fn_p_vAlloc, MEM_fn_vFree, aPtrs);
  MEM_fn_vSelectDynamic();
  MEM_fn_vFreeBlockStorage(&stBlock);
}
BENCHMARK(BM_StaticBlockFirstFit);

void BM_DynamicMode(benchmark::State &state) {
  MEM_fn_vSelectDynamic();
  std::vector<void *> aPtrs;
  aPtrs.reserve(C_iSmallCount + C_iLargeCount + 8);
  for (auto _ : state) fn_vRunPattern(MEM_fn_p_vAlloc, MEM_fn_vFree, aPtrs);
}
BENCHMARK(BM_DynamicMode);

void BM_CLibraryMalloc(benchmark::State &state) {
  std::vector<void *> aPtrs;
  aPtrs.reserve(C_iSmallCount + C_iLargeCount + 8);
  for (auto _ : state) fn_vRunPattern(malloc, free, aPtrs);
}
BENCHMARK(BM_CLibraryMalloc);

// The game's usual way out of a static block: one reset instead of the releases.
void BM_StaticBlockAllocThenReset(benchmark::State &state) {
  stMemoryBlock stBlock{};
  MEM_fn_vCreateBlock(&stBlock, 3145744);
  MEM_fn_vSelectBlock(1, &stBlock);
  for (auto _ : state) {
    for (int i = 0; i < C_iSmallCount; ++i) benchmark::DoNotOptimize(MEM_fn_p_vAlloc(C_a_ulSmallSizes[i % 10]));
    // Without this, the records of every pass would pile up in a block created once.
    MEM_fn_vResetBlock(&stBlock);
  }
  MEM_fn_vSelectDynamic();
  MEM_fn_vFreeBlockStorage(&stBlock);
}
BENCHMARK(BM_StaticBlockAllocThenReset);

void BM_CLibraryMallocThenFree(benchmark::State &state) {
  std::vector<void *> aPtrs(C_iSmallCount);
  for (auto _ : state) {
    for (int i = 0; i < C_iSmallCount; ++i) aPtrs[i] = malloc(C_a_ulSmallSizes[i % 10]);
    for (void *p_v : aPtrs) free(p_v);
    benchmark::DoNotOptimize(aPtrs.data());
  }
}
BENCHMARK(BM_CLibraryMallocThenFree);

} // namespace
