// Fuzz target of the sequence recorder's file driver: the input is a ".seq" file, opened
// through the in-memory file system with the two test channel types registered; every
// frame is read forward, backward and at random, then the sequence is closed (which
// rewrites its header). Whatever the file holds, the recorder's heap must be whole again
// afterwards and no file may stay open.
#include <cstdlib>

#include "fuzz/fuzz_harness.h"
#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_fs.h"
#include "replay/recorder/seq_heap.h"
#include "tools/writers/seq_test_types.h"
#include "tools/writers/seq_writer.h"

namespace {

constexpr size_t C_ulHeap = 4u << 20;
// Frames visited, so that a header claiming millions of frames stays quick.
constexpr int32_t C_lMaxFrames = 300;

void fn_vVisit(stSeqSequence *p_stSeq, int32_t lFrame) {
  if (SEQ_fn_lSeek(p_stSeq, lFrame) == lFrame) SEQ_fn_lReadFrame(p_stSeq);
}

} // namespace

void FZ_fn_vRunSeqFile(const uint8_t *p_uc, size_t ulSize) {
  WRT_fn_vStartSeqRecorder(C_ulHeap, "fz/", true);
  const int64_t llWhole = SEQ_fn_lLargestFreeBlock();
  if (!SEQ_fn_bPutMemoryFile("fz/fuzz.seq", p_uc, ulSize)) std::abort();
  stSeqSequence stSeq = {};
  if (SEQ_fn_lOpen(&stSeq, g_lSeqFileDriver, "fuzz") >= 0) {
    stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateSequenceTargets(&stSeq, SEQ_C_lSelectorBlock);
    SEQ_fn_lBeginReading(&stSeq, p_stSet);
    SEQ_fn_lEnterReadMode(&stSeq);
    const int32_t lFrames = stSeq.lNbFrames < C_lMaxFrames ? stSeq.lNbFrames : C_lMaxFrames;
    for (int32_t f = 0; f < lFrames; ++f) fn_vVisit(&stSeq, f);
    for (int32_t f = lFrames - 1; f >= 0; --f) fn_vVisit(&stSeq, f);
    uint32_t ulDraw = static_cast<uint32_t>(ulSize);
    for (int32_t i = 0; i < 64 && lFrames > 0; ++i) {
      ulDraw = ulDraw * 214013u + 2531011u;
      fn_vVisit(&stSeq, static_cast<int32_t>((ulDraw >> 16) % static_cast<uint32_t>(lFrames + 1)));
    }
    SEQ_fn_lNextFrame(&stSeq);
    SEQ_fn_lPreviousFrame(&stSeq);
    SEQ_fn_lCloseSequence(&stSeq);
    if (p_stSet != nullptr) SEQ_fn_lFreeTargetSet(p_stSet);
  }
  SEQ_fn_lBeginChannelList(-1, 0, 0);
  if (SEQ_fn_lLargestFreeBlock() != llWhole || SEQ_fn_lOpenMemoryFiles() != 0) std::abort();
  SEQ_fn_vClearMemoryFiles();
}

// Files of both versions, fixed and variable keyframes, a frame limit and a short file.
void FZ_fn_vSeedSeqFile(std::vector<tdaFzBytes> *p_a) {
  for (int32_t lCase = 0; lCase < 4; ++lCase) {
    stWrtSeqFile st;
    const bool bVariable = lCase == 2 || lCase == 3;
    st.lVersion = lCase == 0 ? 2 : 3;
    st.lKind = st.lVersion;
    st.lFlags = bVariable ? 1 : 0;
    st.lFrameLimit = lCase == 3 ? 40 : -1;
    st.a_stChannels.push_back({0, -1, {1, 0, 0, 0}, std::nullopt});
    if (bVariable) st.a_stChannels.push_back({1, -1, {}, std::nullopt});
    st.a_ucExtra = {9, 8, 7, 6, 5};
    for (uint32_t f = 0; f < 20; ++f) {
      tdaWrtBytes a_ucFrame = WRT_fn_aSeqFixedKeyframe(f);
      if (bVariable) {
        const tdaWrtBytes a_ucVariable = WRT_fn_aSeqVariableKeyframe(f, static_cast<uint8_t>(f * 3 % 41));
        a_ucFrame.insert(a_ucFrame.end(), a_ucVariable.begin(), a_ucVariable.end());
      }
      st.a_aFrames.push_back(a_ucFrame);
    }
    p_a->push_back(WRT_fn_aSeqFile(st));
  }
  tdaFzBytes a_ucShort = p_a->front();
  a_ucShort.resize(a_ucShort.size() - 5);
  p_a->push_back(a_ucShort);
}
