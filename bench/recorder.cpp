// The sequence recorder's two speed goals, measured with the test channel types standing
// for cars (26 channels of variable keyframes of up to 41 bytes, each coded with the delta
// codec as a car's pose would be):
// - recording: one frame of 26 cars appended to a file sequence, every tenth of a second;
//   at 60 race frames a second the goal is under 2 % of a frame, 333 us per recorded frame
//   spread over six frames, so one recorded frame must stay under 2 ms;
// - reading: from a freshly opened 30-second replay (300 frames), the seek to any frame
//   and its reading, under 1 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "replay/recorder/seq_codec.h"
#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_fs.h"
#include "replay/recorder/seq_heap.h"
#include "replay/recorder/seq_recorder.h"
#include "tools/writers/seq_test_types.h"

namespace {

constexpr int32_t C_lCars = 26;
constexpr int32_t C_lNumbers = 9; // coded numbers of a car's keyframe: at most 38 bytes

// A car's keyframe: 9 numbers of a moving car coded as changes (tagged form), behind
// their presence bits, in the variable type's layout (length byte, then the bytes).
void fn_vCodeCar(uint8_t *p_ucTarget, int32_t *a_lPrevious, int32_t lFrame, int32_t lCar) {
  uint8_t *p_uc = p_ucTarget + 3;
  uint16_t uwTags = 0;
  for (int32_t n = 0; n < C_lNumbers; ++n) {
    uint8_t ucTag = 0;
    const int32_t lValue = lFrame * (900 + 37 * n) + lCar * 65536 + (n & 1) * lFrame * lFrame;
    SEQ_fn_lEncodeDelta(lValue, &a_lPrevious[n], nullptr, &p_uc, 4, 1, 0x201C, &ucTag);
    uwTags = static_cast<uint16_t>(uwTags | (ucTag << n));
  }
  p_ucTarget[1] = static_cast<uint8_t>(uwTags);
  p_ucTarget[2] = static_cast<uint8_t>(uwTags >> 8);
  const int32_t lLength = static_cast<int32_t>(p_uc - p_ucTarget) - 1;
  p_ucTarget[0] = static_cast<uint8_t>(lLength < WRT_C_lSeqVariableMaxLength ? lLength : WRT_C_lSeqVariableMaxLength);
}

// The files in memory (range 0) or the system's files in a temporary folder (range 1).
void fn_vStart(bool bSystemFiles) {
  std::string szFolder = "bench/";
  if (bSystemFiles) {
    szFolder = benchfolder::fn_szNewFolder("zarn_bench_seq_");
    std::filesystem::create_directories(szFolder);
    szFolder += "/";
  }
  WRT_fn_vStartSeqRecorder(4u << 20, szFolder.c_str(), !bSystemFiles);
  SEQ_fn_lBeginChannelList(3, SEQ_C_lFlagVariable, 1);
  for (int32_t c = 0; c < C_lCars; ++c) SEQ_fn_lAddChannel(1, -1, nullptr);
  stSeqChannelList stList = {};
  SEQ_fn_lBuildChannelList(&stList);
  SEQ_fn_lCreate(&stList, -1, 64, g_lSeqFileDriver, "race");
  SEQ_fn_lFreeChannelList(&stList);
}

// Records lFrames frames into the open sequence.
void fn_vRecord(stSeqSequence *p_stSeq, stSeqTargetSet *p_stSet, int32_t lFrames, int32_t (*a_lPrevious)[C_lNumbers]) {
  for (int32_t f = p_stSeq->lNbFrames; lFrames-- > 0; ++f) {
    SEQ_fn_lSeek(p_stSeq, f);
    for (int32_t c = 0; c < C_lCars; ++c)
      fn_vCodeCar(static_cast<uint8_t *>(p_stSet->a_p_vTargets[c]), a_lPrevious[c], f, c);
    SEQ_fn_lWriteFrame(p_stSeq);
  }
}

void BM_RecordFrameOf26Cars(benchmark::State &xState) {
  fn_vStart(xState.range(0) != 0);
  stSeqSequence stSeq = {};
  SEQ_fn_lOpen(&stSeq, g_lSeqFileDriver, "race");
  stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateSequenceTargets(&stSeq, SEQ_C_lSelectorBlock);
  SEQ_fn_lBeginWriting(&stSeq, p_stSet);
  int32_t a_lPrevious[C_lCars][C_lNumbers] = {};
  for (auto _ : xState) {
    fn_vRecord(&stSeq, p_stSet, 1, a_lPrevious);
    // A race of an hour at most: start again past that.
    if (stSeq.lNbFrames >= 36000) {
      xState.PauseTiming();
      SEQ_fn_lCut(&stSeq, 1);
      xState.ResumeTiming();
    }
  }
  SEQ_fn_lCloseSequence(&stSeq);
  SEQ_fn_lFreeTargetSet(p_stSet);
}
BENCHMARK(BM_RecordFrameOf26Cars)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SeekAndReadIn30Seconds(benchmark::State &xState) {
  fn_vStart(xState.range(1) != 0);
  stSeqSequence stSeq = {};
  SEQ_fn_lOpen(&stSeq, g_lSeqFileDriver, "race");
  stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateSequenceTargets(&stSeq, SEQ_C_lSelectorBlock);
  SEQ_fn_lBeginWriting(&stSeq, p_stSet);
  int32_t a_lPrevious[C_lCars][C_lNumbers] = {};
  fn_vRecord(&stSeq, p_stSet, 300, a_lPrevious);
  SEQ_fn_lCloseSequence(&stSeq);
  const int32_t lFrame = static_cast<int32_t>(xState.range(0));
  for (auto _ : xState) {
    xState.PauseTiming();
    SEQ_fn_lOpen(&stSeq, g_lSeqFileDriver, "race");
    SEQ_fn_lBeginReading(&stSeq, p_stSet);
    xState.ResumeTiming();
    benchmark::DoNotOptimize(SEQ_fn_lSeek(&stSeq, lFrame));
    SEQ_fn_lReadFrame(&stSeq);
    xState.PauseTiming();
    SEQ_fn_lCloseSequence(&stSeq);
    xState.ResumeTiming();
  }
  SEQ_fn_lFreeTargetSet(p_stSet);
}
BENCHMARK(BM_SeekAndReadIn30Seconds)->ArgsProduct({{1, 150, 299}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The recorder heap with many blocks live, as when a race's first frame is recorded (tens of
// thousands of blocks taken and given back): N blocks of 8 to 200 bytes are taken, every
// other one is given back, taken again at another size, then all are given back. Goal: an
// allocation or a release among thousands of blocks costs well under a microsecond, not a
// walk of the chain (3 * N operations per iteration).
void BM_HeapChurn(benchmark::State &xState) {
  WRT_fn_vStartSeqRecorder(4u << 20, "bench/", true);
  const size_t ulCount = static_cast<size_t>(xState.range(0));
  std::vector<void *> a_p(ulCount);
  std::mt19937 xRandom(5);
  for (auto _ : xState) {
    for (void *&p : a_p) p = SEQ_fn_p_vHeapAlloc(8 + xRandom() % 193);
    for (size_t i = 0; i < ulCount; i += 2) SEQ_fn_vHeapRelease(a_p[i]);
    for (size_t i = 0; i < ulCount; i += 2) a_p[i] = SEQ_fn_p_vHeapAlloc(8 + xRandom() % 97);
    for (size_t i = ulCount; i-- > 0;) SEQ_fn_vHeapRelease(a_p[i]);
    benchmark::DoNotOptimize(SEQ_fn_lLargestFreeBlock());
  }
  xState.SetItemsProcessed(static_cast<int64_t>(xState.iterations()) * static_cast<int64_t>(ulCount) * 3);
}
BENCHMARK(BM_HeapChurn)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
