// Sequence handles and the resampling of a game sequence to a fixed time step (see
// seq_game.h).
#include <cstring>
#include <vector>

#include "replay/seq_game.h"
#include "replay/seq_types.h"

// Gives a game sequence and its target set one handle with begin, read, write and seek calls, and
// copies a recording into a new one at another frame spacing. The resampling opens the source
// twice, so that the two frames around a destination time can be held at once, each with its own
// targets. It adds up the source's step channel into a time per frame, then picks the frame pair
// and weight for each destination frame, interpolates channel by channel into the output targets
// and records the result. A single success flag carries through the stages: once it falls, the
// later stages are skipped and the clean-up at the end still runs.
int32_t SEQ_fn_lHandleBeginWriting(stSeqHandle *p_stHandle) {
  if (p_stHandle == nullptr || p_stHandle->p_stSequence == nullptr) return -1;
  const int32_t l = SEQ_fn_lSetWriteSources(p_stHandle->p_stSequence, p_stHandle->p_stSet);
  return l < 0 ? l : SEQ_fn_lEnterWriteMode(p_stHandle->p_stSequence);
}

int32_t SEQ_fn_lHandleBeginReading(stSeqHandle *p_stHandle) {
  if (p_stHandle == nullptr || p_stHandle->p_stSequence == nullptr) return -1;
  const int32_t l = SEQ_fn_lSetReadTargets(p_stHandle->p_stSequence, p_stHandle->p_stSet);
  return l < 0 ? l : SEQ_fn_lEnterReadMode(p_stHandle->p_stSequence);
}

int32_t SEQ_fn_lHandleWriteFrame(stSeqHandle *p_stHandle) {
  return p_stHandle != nullptr ? SEQ_fn_lWriteFrame(p_stHandle->p_stSequence) : -1;
}

int32_t SEQ_fn_lHandleReadFrame(stSeqHandle *p_stHandle) {
  return p_stHandle != nullptr ? SEQ_fn_lReadFrame(p_stHandle->p_stSequence) : -1;
}

int32_t SEQ_fn_lHandleCurrentFrame(stSeqHandle *p_stHandle) {
  return p_stHandle != nullptr ? SEQ_fn_lGetGameFrame(p_stHandle->p_stSequence) : -1;
}

// Negative codes are commands and values from 0 up are frame numbers. With 10 frames, the last
// code seeks frame 9 and the append code seeks 10, one past the last. Negative numbers outside the
// known codes give -1.
int32_t SEQ_fn_lHandleSeek(stSeqHandle *p_stHandle, int32_t lFrame) {
  if (p_stHandle == nullptr || p_stHandle->p_stSequence == nullptr) return -1;
  stSeqSequence *p_stSeq = p_stHandle->p_stSequence;
  switch (lFrame) {
  case C_lSeekRewind: return SEQ_fn_lRewindGameSequence(p_stSeq);
  case C_lSeekLast: return SEQ_fn_lSeekGameFrame(p_stSeq, p_stSeq->lNbFrames - 1);
  case C_lSeekAppend: return SEQ_fn_lSeekGameFrame(p_stSeq, p_stSeq->lNbFrames);
  case C_lSeekNext: return SEQ_fn_lNextGameFrame(p_stSeq);
  case C_lSeekPrevious: return SEQ_fn_lPreviousGameFrame(p_stSeq);
  default: return lFrame >= 0 ? SEQ_fn_lSeekGameFrame(p_stSeq, lFrame) : -1;
  }
}

namespace {

void fn_vProgress(SEQ_tdpfnProgress p_fnProgress, int32_t lCode, int32_t lValue) {
  if (p_fnProgress != nullptr) p_fnProgress(lCode, lValue);
}

// The word a memory binding of channel c holds (its first word), 0 without one.
int32_t fn_lTargetWord(const stSeqSequence *p_stSeq, int32_t lMode, int32_t lChannel) {
  stSeqBinding st;
  SEQ_fn_lInitBinding(&st);
  // A channel of -1 yields 0, so a source without a step channel ends up with every frame at time
  // 0.
  if (lChannel < 0 || SEQ_fn_lGetBinding(p_stSeq, lMode, lChannel, &st) < 0) return 0;
  const int32_t *p_l = static_cast<const int32_t *>(SEQ_fn_p_vGetBindingTarget(&st));
  return p_l != nullptr ? *p_l : 0;
}

// The source at frame f read into its targets; false when it cannot be read.
bool fn_bReadSource(stSeqSequence *p_stSeq, int32_t lFrame) {
  return SEQ_fn_lSeekGameFrame(p_stSeq, lFrame) >= 0 && SEQ_fn_lReadFrame(p_stSeq) >= 0;
}

} // namespace

int32_t SEQ_fn_lResampleSequence(const char *szSource, int32_t lSourceDriver, int32_t lSourceStepChannel,
                                 const stGameChannelList *p_stDestList, const char *szDest, int32_t lDestDriver,
                                 int32_t lDestStepChannel, const int32_t *a_lMap, int32_t lStep,
                                 SEQ_tdpfnProgress p_fnProgress) {
  if (szSource == nullptr || p_stDestList == nullptr || szDest == nullptr || a_lMap == nullptr) return -1;
  fn_vProgress(p_fnProgress, 1, 0);
  // Two readings of the source: A at the frame before a destination time, B at the one after.
  stSeqSequence stA, stB, stDest;
  // All three are cleared before the first open, because the clean-up tests the destination's
  // magic word even when that sequence was not opened.
  SEQ_fn_lClearSequence(&stA);
  SEQ_fn_lClearSequence(&stB);
  SEQ_fn_lClearSequence(&stDest);
  if (SEQ_fn_lOpenGameSequence(&stA, lSourceDriver, szSource) != 0) return -1;
  if (SEQ_fn_lOpenGameSequence(&stB, lSourceDriver, szSource) != 0) {
    SEQ_fn_lCloseGameSequence(&stA);
    return -1;
  }
  stSeqTargetSet *p_stA = SEQ_fn_p_stCreateSequenceTargets(&stA, SEQ_C_lSelectorCopy);
  stSeqTargetSet *p_stB = SEQ_fn_p_stCreateSequenceTargets(&stB, SEQ_C_lSelectorCopy);
  stSeqTargetSet *p_stOut = SEQ_fn_p_stCreateTargetSet(&p_stDestList->stList, SEQ_C_lSelectorCopy);
  bool bDestMade = false;
  bool bOk = p_stA != nullptr && p_stB != nullptr && p_stOut != nullptr && SEQ_fn_lBeginReading(&stA, p_stA) >= 0 &&
             SEQ_fn_lBeginReading(&stB, p_stB) >= 0;
  const int32_t lNbSource = stA.lNbFrames;
  fn_vProgress(p_fnProgress, 2, lNbSource);
  // The time of every source frame: its steps accumulated.
  std::vector<int64_t> a_llTime;
  int64_t llTotal = 0;
  // The first frame's step is read but not added, so times start at 0. Steps of 20, 100 and 100
  // give the times 0, 100 and 200.
  for (int32_t f = 0; bOk && f < lNbSource; ++f) {
    bOk = fn_bReadSource(&stA, f);
    if (f > 0) llTotal += fn_lTargetWord(&stA, SEQ_C_lBindRead, lSourceStepChannel);
    a_llTime.push_back(llTotal);
    fn_vProgress(p_fnProgress, 3, f);
  }
  bOk = bOk && lNbSource > 0;
  const bool bFrameForFrame = lStep < 1;
  // One frame at time 0 plus one for each whole step that fits: a total of 200 with a step of 60
  // gives 200 / 60 + 1 = 4 frames, at 0, 60, 120 and 180.
  const int64_t llDestFrames = bFrameForFrame ? lNbSource : llTotal / (lStep > 0 ? lStep : 1) + 1;
  bOk = bOk && llDestFrames > 0 && llDestFrames <= INT32_MAX;
  if (bOk) {
    bOk = SEQ_fn_lCreateSequence(p_stDestList, -1, 0, 0, lDestDriver, szDest) == 0;
    // Remembers that this call made the destination, as the failure path deletes it on that
    // condition alone.
    bDestMade = bOk;
  }
  bOk = bOk && SEQ_fn_lOpenGameSequence(&stDest, lDestDriver, szDest) == 0;
  // Every mapped channel has one type on both sides.
  const int32_t lNbDest = bOk ? SEQ_fn_lGetChannelCount(&stDest) : 0;
  // The interpolation entry is chosen by the destination's type and is given source bindings too,
  // so a type mismatch or a map entry past the source's channels fails the whole resampling.
  for (int32_t c = 0; bOk && c < lNbDest; ++c)
    if (a_lMap[c] >= 0)
      bOk = a_lMap[c] < SEQ_fn_lGetChannelCount(&stA) &&
            SEQ_fn_lGetChannelType(&stA, a_lMap[c]) == SEQ_fn_lGetChannelType(&stDest, c);
  bOk = bOk && SEQ_fn_lBeginWriting(&stDest, p_stOut) >= 0;
  fn_vProgress(p_fnProgress, 4, 0);
  fn_vProgress(p_fnProgress, 5, static_cast<int32_t>(llDestFrames));
  // Mend: the frames are written with the capture switch on: with it off the clock, pose and
  // wheels channels encode nothing and every destination frame would repeat stale keyframes.
  g_lSeqCaptureEnabled = 1;
  int32_t k = 0;
  for (int64_t j = 0; bOk && j < llDestFrames; ++j) {
    int32_t w = 0;
    if (bFrameForFrame) {
      k = static_cast<int32_t>(j);
    } else {
      // Destination times only grow, so k carries on from the previous frame instead of starting
      // over. With source times 0, 100 and 200 and t = 120, k becomes 1 and w is 20 * 65536 / 100
      // = 13107, a fifth of the way in 16.16.
      const int64_t t = j * lStep;
      while (k + 1 < lNbSource && a_llTime[k + 1] <= t) ++k;
      if (k + 1 < lNbSource && a_llTime[k + 1] != a_llTime[k])
        w = static_cast<int32_t>((t - a_llTime[k]) * 65536 / (a_llTime[k + 1] - a_llTime[k]));
    }
    // The last source frame has no successor and is paired with itself.
    const int32_t lB = k + 1 < lNbSource ? k + 1 : k;
    bOk = fn_bReadSource(&stA, k) && fn_bReadSource(&stB, lB);
    for (int32_t c = 0; bOk && c < lNbDest; ++c) {
      stSeqBinding stBA, stBB, stBO;
      SEQ_fn_lInitBinding(&stBA), SEQ_fn_lInitBinding(&stBB), SEQ_fn_lInitBinding(&stBO);
      if (SEQ_fn_lGetBinding(&stDest, SEQ_C_lBindWrite, c, &stBO) < 0) continue;
      // The step channel is computed, not interpolated: 0 in the first frame, afterwards the fixed
      // step or, frame for frame, the difference of the two source times.
      if (c == lDestStepChannel) {
        if (int32_t *p_l = static_cast<int32_t *>(SEQ_fn_p_vGetBindingTarget(&stBO)))
          *p_l =
              bFrameForFrame ? (k > 0 ? static_cast<int32_t>(a_llTime[k] - a_llTime[k - 1]) : 0) : (j > 0 ? lStep : 0);
        continue;
      }
      const int32_t m = a_lMap[c];
      // A channel without a source keeps what its output target already holds, and is recorded
      // with that.
      if (m < 0 || SEQ_fn_lGetBinding(&stA, SEQ_C_lBindRead, m, &stBA) < 0 ||
          SEQ_fn_lGetBinding(&stB, SEQ_C_lBindRead, m, &stBB) < 0)
        continue;
      const stSeqTypeExtension *p_stExt =
          static_cast<const stSeqTypeExtension *>(SEQ_fn_p_vGetTypeExtension(SEQ_fn_lGetChannelType(&stDest, c)));
      if (p_stExt != nullptr && p_stExt->p_fn_lInterpolate != nullptr)
        p_stExt->p_fn_lInterpolate(&stBA, &stBB, &stBO, w);
    }
    if (bOk) {
      bOk = SEQ_fn_lRecordFrame(&stDest) >= 0;
      fn_vProgress(p_fnProgress, 6, static_cast<int32_t>(j));
    }
  }
  // The header is filled in while the destination is still open, ahead of the close below.
  if (bOk) {
    if (stGameExtraHeader *p_stHeader = SEQ_fn_p_stGetGameHeader(&stDest)) {
      p_stHeader->lTotalTime = static_cast<int32_t>(llTotal);
      p_stHeader->lReserved = lStep;
    }
  }
  // A failed close counts as a failed resampling, so the destination is then deleted as well.
  if (stDest.ulMagic == SEQ_C_ulOpenMagic && SEQ_fn_lCloseGameSequence(&stDest) < 0) bOk = false;
  SEQ_fn_lCloseGameSequence(&stA);
  SEQ_fn_lCloseGameSequence(&stB);
  if (p_stA != nullptr) SEQ_fn_lFreeTargetSet(p_stA);
  if (p_stB != nullptr) SEQ_fn_lFreeTargetSet(p_stB);
  if (p_stOut != nullptr) SEQ_fn_lFreeTargetSet(p_stOut);
  if (!bOk && bDestMade) SEQ_fn_lDeleteSequence(lDestDriver, szDest);
  return bOk ? 0 : -1;
}
