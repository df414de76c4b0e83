// Reading a 20 MB block file through the block-file layer (open, read, close).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "core/ksbf.h"
#include "tools/writers/ksbf_writer.h"
#include "tools/writers/settings_writer.h"

namespace {

// Each timed pass opens a block file in one format, reads its 20 MB in calls of a given chunk size
// and closes it. The file is written once per format before the timing, and the same bytes stay in
// memory, so the output of the last pass can be compared with them after the loop.
constexpr size_t C_ulDataSize = 20u << 20;

struct stBenchFile {
  std::string szDir;
  std::vector<uint8_t> a_ucData;
};

// One file per format, written once into a temporary installation.
const stBenchFile &fn_stFile(eKsbfFormat eFormat) {
  static stBenchFile s_stFiles[KSBF_eFormatCount];
  stBenchFile &stFile = s_stFiles[eFormat];
  if (stFile.a_ucData.empty()) {
    stFile.szDir = benchfolder::fn_szNewFolder("zarn_bench_");
    WRT_fn_bPrepareInstallation(stFile.szDir);
    stWrtKsbf stWrt = WRT_fn_stNewKsbf(eFormat, 1);
    stWrt.a_ucData.resize(C_ulDataSize);
    uint32_t ulState = 1;
    for (uint8_t &uc : stWrt.a_ucData) {
      // The state wraps modulo 2^32, and the top byte is taken because the low bits of such a
      // generator repeat after short periods.
      ulState = ulState * 1664525u + 1013904223u;
      uc = static_cast<uint8_t>(ulState >> 24);
    }
    const stKsbfFormat &stFormat = KSBF_C_a_stFormats[eFormat];
    WRT_fn_bWriteKsbf(WRT_fn_szDataPath(stFile.szDir, "bench.dat", stFormat.lDataKind), stWrt);
    // Moved only after the write, which still needs the bytes; a vector that is no longer empty
    // marks this format as written.
    stFile.a_ucData = std::move(stWrt.a_ucData);
  }
  // Repeated even for a file already written, because the benchmark opens it by its bare name and
  // formats alternate between folders.
  WRT_fn_bPrepareInstallation(stFile.szDir);
  return stFile;
}

void BM_KsbfRead(benchmark::State &xState) {
  const eKsbfFormat eFormat = static_cast<eKsbfFormat>(xState.range(0));
  const size_t ulChunk = static_cast<size_t>(xState.range(1));
  const stBenchFile &stFile = fn_stFile(eFormat);
  std::vector<uint8_t> a_ucOut(C_ulDataSize);
  for (auto _ : xState) {
    stKSBFFile stKsbf;
    if (KSBF_fn_lOpenFormat("bench.dat", eFormat, &stKsbf) != 0) {
      xState.SkipWithError("cannot open");
      break;
    }
    // The last read is cut to what remains. Chunks of 65536 give 320 reads a pass, chunks of 4
    // give 5,242,880.
    for (size_t ulAt = 0; ulAt < C_ulDataSize; ulAt += ulChunk)
      KSBF_fn_vRead(a_ucOut.data() + ulAt, ulChunk < C_ulDataSize - ulAt ? ulChunk : C_ulDataSize - ulAt, &stKsbf);
    KSBF_fn_vClose(&stKsbf);
    benchmark::DoNotOptimize(a_ucOut.data());
  }
  if (std::memcmp(a_ucOut.data(), stFile.a_ucData.data(), C_ulDataSize) != 0)
    xState.SkipWithError("data read back differs");
  xState.SetBytesProcessed(static_cast<int64_t>(xState.iterations()) * static_cast<int64_t>(C_ulDataSize));
  xState.SetLabel(KSBF_C_a_stFormats[eFormat].szWhat);
}

BENCHMARK(BM_KsbfRead)
    ->Args({KSBF_eFormatCircuit, 65536})
    ->Args({KSBF_eFormatTextureBank, 65536})
    ->Args({KSBF_eFormatDictionary, 65536})
    ->Args({KSBF_eFormatCircuit, 4})
    ->Unit(benchmark::kMillisecond);

} // namespace
