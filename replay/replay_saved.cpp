// Saved replays and saved laps.
#include "replay/replay_saved.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/plat_path.h"
#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_fs.h"
#include "replay/replay_control.h"
#include "replay/replay_events.h"
#include "replay/seq_game.h"
#include "replay/seq_types.h"
#include "sim/circuit.h"

// Lists saved laps, saves a kept lap to its own sequence file, and joins the highlights of the
// kept replay segments into one sequence. Copying rests on one shared target set: reading a source
// frame fills the targets, and recording the destination writes out what they hold, so each read
// must come directly before its write. Lap saving picks a list entry, takes a free file name, then
// walks the chain of ghost segments. Highlight saving opens the kept segments, scans them for
// flagged frames and hands each hit to the copy routine, which says where to resume. Both report
// failure as -1.
stSavedLapList g_stSavedLaps;
// The -1 values mean that no lap is kept: REPLAY_fn_lSaveLap refuses a negative lap number or
// segment slot.
stKeptLap g_stReplayKeptLap = {-1, -1, -1, 0};

namespace {

// One character per attempt, tried in this order, so a circuit prefix has 36 possible names for a
// given day and month.
constexpr const char C_a_cReplayCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The first three characters of the circuit's name (fewer when it is shorter).
void fn_vCircuitPrefix(char (&szOut)[4]) {
  int32_t n = 0;
  for (; n < 3 && g_szCircuitName[n]; ++n) szOut[n] = g_szCircuitName[n];
  szOut[n] = '\0';
}

// A result of 0 is taken as present; anything else makes the name count as free.
bool fn_bSequenceExists(const char *szName) { return SEQ_fn_lExists(g_lSeqFileDriver, szName) == 0; }

// Copies the bytes because a word may sit at an unaligned offset such as 9. A null keyframe reads
// as 0.
int32_t fn_lWordAt(const uint8_t *p_uc, int32_t lOffset) {
  int32_t l = 0;
  if (p_uc != nullptr) std::memcpy(&l, p_uc + lOffset, 4);
  return l;
}
// These accessors look at the keyframe of the frame last read, so a successful fn_bReadAt has to
// come first.
int32_t fn_lKeyTime(const stSeqSequence *p_stSeq) { return fn_lWordAt(SEQ_fn_p_ucGetChannelKeyframe(p_stSeq, 0), 0); }
uint32_t fn_ulHighlightWord(const stSeqSequence *p_stSeq) {
  return static_cast<uint32_t>(fn_lWordAt(SEQ_fn_p_ucGetChannelKeyframe(p_stSeq, 1), 9));
}
// A sequence may have too few channels to hold the state word; 0 then means that no split bit is
// set.
uint32_t fn_ulStateWord(const stSeqSequence *p_stSeq) {
  if (SEQ_fn_lGetChannelCount(p_stSeq) <= C_lSavedLapStateChannel) return 0;
  return static_cast<uint32_t>(fn_lWordAt(SEQ_fn_p_ucGetChannelKeyframe(p_stSeq, C_lSavedLapStateChannel), 0));
}

// The range test comes first so that callers can probe a frame such as -1 or lNbFrames and simply
// get false.
bool fn_bReadAt(stSeqSequence *p_stSeq, int32_t lFrame) {
  if (lFrame < 0 || lFrame >= p_stSeq->lNbFrames) return false;
  return SEQ_fn_lSeek(p_stSeq, lFrame) >= 0 && SEQ_fn_lReadFrame(p_stSeq) >= 0;
}

// The replay channel list's copy targets, shared by the sequences read and the one written.
struct stCopySet {
  stGameChannelList stList = {};
  stSeqTargetSet *p_stSet = nullptr;
  bool bList = false;
  bool fn_bMake() {
    bList = REPLAY_fn_lBuildChannelList(&stList) == 0;
    if (bList) p_stSet = SEQ_fn_p_stCreateTargetSet(&stList.stList, SEQ_C_lSelectorCopy);
    return p_stSet != nullptr;
  }
  // Frees in reverse order of creation, the set before the list it was made from. The two tests
  // cover an fn_bMake that stopped halfway.
  ~stCopySet() {
    if (p_stSet != nullptr) SEQ_fn_lFreeTargetSet(p_stSet);
    if (bList) SEQ_fn_lFreeGameList(&stList);
  }
};

void fn_vSlotName(char *szOut, size_t ulSize, const char *szPrefix, int32_t lSlot) {
  std::snprintf(szOut, ulSize, "%s%d", szPrefix, static_cast<int>(lSlot));
}

// Writes the frame the copy targets hold; with bCut its scene keyframe carries the cut flag.
bool fn_bWriteCopied(stSeqSequence *p_stDest, stSeqTargetSet *p_stSet, bool bCut) {
  // A set with a single channel has no scene keyframe; the frame is then written without the flag
  // in its data.
  uint8_t *p_ucScene = p_stSet->lNbChannels > 1 ? static_cast<uint8_t *>(p_stSet->a_p_vTargets[1]) : nullptr;
  uint32_t ulWord = 0;
  if (bCut && p_ucScene != nullptr) {
    std::memcpy(&ulWord, p_ucScene + 9, 4);
    const uint32_t ulCut = ulWord | static_cast<uint32_t>(C_lCutFlag);
    std::memcpy(p_ucScene + 9, &ulCut, 4);
  }
  // Raised for this one record call and back to 0 afterwards, so later frames are not marked as
  // cuts.
  g_lReplayCutMarker = bCut ? 1 : 0;
  const bool bOk = SEQ_fn_lRecordFrame(p_stDest) >= 0;
  g_lReplayCutMarker = 0;
  // Puts the original word back, because the targets are shared and must again hold the frame as
  // it was read.
  if (bCut && p_ucScene != nullptr) std::memcpy(p_ucScene + 9, &ulWord, 4);
  return bOk;
}

// The time of frame f of a sequence, INT32_MIN when it cannot be read.
int32_t fn_lTimeAt(stSeqSequence *p_stSeq, int32_t lFrame) {
  return fn_bReadAt(p_stSeq, lFrame) ? fn_lKeyTime(p_stSeq) : INT32_MIN;
}

// Reads a saved-lap file: its lap time and intermediate offsets.
bool fn_bReadSavedLap(const char *szFile, stSavedLap *p_stLap) {
  char szName[C_lSavedLapNameSize];
  std::snprintf(szName, sizeof szName, "%s", szFile);
  // Sequences are opened by name without extension, while the list keeps the full file name.
  if (char *p_cDot = std::strrchr(szName, '.')) *p_cDot = '\0';
  stSeqSequence stSeq;
  SEQ_fn_lClearSequence(&stSeq);
  if (SEQ_fn_lOpenGameSequence(&stSeq, g_lSeqFileDriver, szName) != 0) return false;
  stSeqTargetSet *p_stSet = SEQ_fn_p_stCreateSequenceTargets(&stSeq, SEQ_C_lSelectorCopy);
  bool bOk = p_stSet != nullptr && SEQ_fn_lBeginReading(&stSeq, p_stSet) >= 0 && stSeq.lNbFrames > 0;
  std::memset(p_stLap, 0, sizeof *p_stLap);
  std::snprintf(p_stLap->szName, sizeof p_stLap->szName, "%s", szFile);
  int32_t lFirst = 0, lLast = 0;
  for (int32_t f = 0; bOk && f < stSeq.lNbFrames; ++f) {
    if (!fn_bReadAt(&stSeq, f)) break;
    // Times are kept relative to the first frame: frames at 1000, 1400 (first split bit) and 2200
    // give a split of 400 and a lap time of 1200. When several frames carry the same split bit,
    // the last one wins.
    const int32_t t = fn_lKeyTime(&stSeq);
    if (f == 0) lFirst = t;
    lLast = t;
    const uint32_t ulWord = fn_ulStateWord(&stSeq);
    if (ulWord & C_ulSavedLapSplit1) p_stLap->a_lSplits[0] = t - lFirst;
    if (ulWord & C_ulSavedLapSplit2) p_stLap->a_lSplits[1] = t - lFirst;
  }
  p_stLap->lTime = lLast - lFirst;
  // The sequence is closed before the targets it reads into are freed.
  SEQ_fn_lCloseGameSequence(&stSeq);
  if (p_stSet != nullptr) SEQ_fn_lFreeTargetSet(p_stSet);
  return bOk;
}

struct stListing {
  char szPrefix[8];
  char a_szNames[64][C_lSavedLapNameSize];
  int32_t lCount;
};

// "<prefix>_???.seq": one to three characters between "_" and ".seq".
void fn_vCollectSavedLap(const char *szName, bool bIsDirectory, void *p_vCtx) {
  stListing &st = *static_cast<stListing *>(p_vCtx);
  const size_t ulPrefix = std::strlen(st.szPrefix), ulLen = std::strlen(szName);
  // The minimum length is the prefix, one character and ".seq"; it also keeps the unsigned
  // subtraction below from wrapping. "ABC_12.seq" has 10 characters, so its middle part is 10 - 4
  // - 4 = 2 and it is accepted.
  if (bIsDirectory || ulLen < ulPrefix + 5 || ulLen >= C_lSavedLapNameSize) return;
  if (std::strncmp(szName, st.szPrefix, ulPrefix) != 0 || std::strcmp(szName + ulLen - 4, ".seq") != 0) return;
  const size_t ulMiddle = ulLen - 4 - ulPrefix;
  // The middle characters need not be digits. Names beyond the 64th are ignored.
  if (ulMiddle < 1 || ulMiddle > 3 || st.lCount >= 64) return;
  std::snprintf(st.a_szNames[st.lCount++], C_lSavedLapNameSize, "%s", szName);
}

} // namespace

// Builds prefix, two-digit day, two-digit month and one character, using UTC: circuit "ABC" on 7
// March first tries "ABC07030". szOut needs room for 9 bytes. When the 36 names are taken it is
// left empty and the result is 0.
int32_t REPLAY_fn_lMakeSavedReplayName(char *szOut) {
  if (szOut == nullptr) return 0;
  szOut[0] = '\0';
  char szPrefix[4];
  fn_vCircuitPrefix(szPrefix);
  const std::time_t xNow = std::time(nullptr);
  std::tm stTime = {};
  gmtime_r(&xNow, &stTime);
  for (const char *p_c = C_a_cReplayCharacters; *p_c; ++p_c) {
    char szName[40];
    std::snprintf(szName, sizeof szName, "%s%02d%02d%c", szPrefix, stTime.tm_mday % 100, (stTime.tm_mon + 1) % 100,
                  *p_c);
    if (fn_bSequenceExists(szName)) continue;
    std::memcpy(szOut, szName, std::strlen(szName) + 1);
    return C_lSavedReplayFound;
  }
  return 0;
}

// Takes the lowest free number from 0 to 999, so gaps left by deleted laps are filled again. The
// longest name, such as "ABC_999", needs 8 bytes with its terminator.
int32_t REPLAY_fn_lMakeSavedLapName(char *szOut) {
  if (szOut == nullptr) return 0;
  szOut[0] = '\0';
  char szPrefix[4];
  fn_vCircuitPrefix(szPrefix);
  for (int32_t n = 0; n <= 999; ++n) {
    char szName[16];
    std::snprintf(szName, sizeof szName, "%s_%d", szPrefix, static_cast<int>(n));
    if (fn_bSequenceExists(szName)) continue;
    std::memcpy(szOut, szName, std::strlen(szName) + 1);
    return 1;
  }
  return 0;
}

void REPLAY_fn_vListSavedLaps() {
  // Cleared before anything can fail, so an unresolved folder leaves an empty list and not the
  // laps of another circuit.
  g_stSavedLaps = stSavedLapList{};
  stListing st = {};
  char szPrefix[4];
  fn_vCircuitPrefix(szPrefix);
  std::snprintf(st.szPrefix, sizeof st.szPrefix, "%s_", szPrefix);
  char szPattern[16];
  std::snprintf(szPattern, sizeof szPattern, "%s*.seq", st.szPrefix);
  char szFolder[PLT_C_ulMaxPath];
  if (!PLT_fn_bResolvePath(g_szSeqFolder[0] ? g_szSeqFolder : ".", szFolder, sizeof szFolder)) return;
  PLT_fn_bListDirectory(szFolder, szPattern, fn_vCollectSavedLap, &st);
  for (int32_t i = 0; i < st.lCount && g_stSavedLaps.lCount < C_lNbSavedLaps; ++i) {
    stSavedLap stLap;
    // The count grows only after a successful read, so an unreadable file takes no place in the
    // list.
    if (fn_bReadSavedLap(st.a_szNames[i], &stLap)) g_stSavedLaps.a_stLaps[g_stSavedLaps.lCount++] = stLap;
  }
}

int32_t REPLAY_fn_lChooseSavedLapEntry(stSavedLapList **pp_stList) {
  stSavedLapList &st = g_stSavedLaps;
  if (pp_stList != nullptr) *pp_stList = &st;
  if (st.lCount < 0) st.lCount = 0;
  // With room left, the entry is the one just past the end; REPLAY_fn_lSaveLap raises the count
  // when it fills it.
  if (st.lCount < C_lNbSavedLaps) return st.lCount;
  // A full list: the slowest lap makes room.
  int32_t lSlowest = 0;
  for (int32_t i = 1; i < C_lNbSavedLaps; ++i)
    if (st.a_stLaps[i].lTime > st.a_stLaps[lSlowest].lTime) lSlowest = i;
  // The strict comparison makes the lowest index win among equally slow laps.
  return lSlowest;
}

int32_t REPLAY_fn_lSaveLap(stSavedLapList *p_stList, int32_t lEntry) {
  const stKeptLap &k = g_stReplayKeptLap;
  // An entry equal to the count appends and a smaller one replaces; a larger one would leave a
  // hole and is refused.
  if (p_stList == nullptr || k.lNumber < 0 || lEntry < 0 || lEntry >= C_lNbSavedLaps || lEntry > p_stList->lCount)
    return -1;
  if (k.lFirstSegment < 0 || k.lFirstSegment >= C_lNbReplaySlots || k.lLastSegment < 0 ||
      k.lLastSegment >= C_lNbReplaySlots)
    return -1;
  char szName[16];
  if (REPLAY_fn_lMakeSavedLapName(szName) != 1) return -1;
  stCopySet stCopy;
  if (!stCopy.fn_bMake()) return -1;
  stSeqSequence stDest;
  if (REPLAY_fn_lCreateSegment(&stDest, g_lSeqFileDriver, szName, 1, 3, nullptr, stCopy.p_stSet) != 0) return -1;
  int32_t lWritten = 0, lFirst = 0, lLast = 0, a_lSplits[2] = {0, 0};
  int32_t lSlot = k.lFirstSegment;
  // The step limit ends the walk even if the slot links form a ring that misses the last segment.
  for (int32_t lStep = 0; lStep < C_lNbReplaySlots && lSlot >= 0; ++lStep) {
    char szSegment[32];
    fn_vSlotName(szSegment, sizeof szSegment, "ghost_", lSlot);
    stSeqSequence stSource;
    if (REPLAY_fn_lOpenSegment(&stSource, szSegment, g_lSeqFileDriver, 0, stCopy.p_stSet, nullptr) == 0) {
      for (int32_t f = 0; f < stSource.lNbFrames; ++f) {
        if (!fn_bReadAt(&stSource, f)) break;
        const uint32_t ulWord = fn_ulStateWord(&stSource);
        // The state word holds the lap number modulo 128, so lap 130 is looked up as 2. Frames of
        // neighbouring laps in the same segment are skipped.
        if (static_cast<int32_t>(ulWord >> C_lSavedLapNumberShift) != (k.lNumber & 0x7F)) continue;
        const int32_t t = fn_lKeyTime(&stSource);
        // Stays open until a frame has really been written, so times count from the first frame in
        // the file.
        if (lWritten == 0) lFirst = t;
        lLast = t;
        if (ulWord & C_ulSavedLapSplit1) a_lSplits[0] = t - lFirst;
        if (ulWord & C_ulSavedLapSplit2) a_lSplits[1] = t - lFirst;
        if (fn_bWriteCopied(&stDest, stCopy.p_stSet, false)) ++lWritten;
      }
      SEQ_fn_lCloseGameSequence(&stSource);
    }
    if (lSlot == k.lLastSegment) break;
    const stReplaySlot *p_stNext = g_a_stReplaySlots[lSlot].p_stNext;
    // The links are pointers into the slot array; the difference gives the index that names the
    // segment file.
    lSlot = p_stNext != nullptr ? static_cast<int32_t>(p_stNext - g_a_stReplaySlots) : -1;
  }
  SEQ_fn_lCloseGameSequence(&stDest);
  if (lWritten == 0) {
    // No frame matched, so the empty file is removed, after its closing, and the list stays
    // untouched.
    SEQ_fn_lDelete(g_lSeqFileDriver, szName);
    return -1;
  }
  stSavedLap &e = p_stList->a_stLaps[lEntry];
  std::snprintf(e.szName, sizeof e.szName, "%.8s.seq", szName);
  e.lTime = lLast - lFirst;
  e.a_lSplits[0] = a_lSplits[0];
  e.a_lSplits[1] = a_lSplits[1];
  if (lEntry == p_stList->lCount && p_stList->lCount < C_lNbSavedLaps) ++p_stList->lCount;
  return 0;
}

int32_t REPLAY_fn_lSaveBestLap() {
  stSavedLapList *p_stList = nullptr;
  const int32_t lEntry = REPLAY_fn_lChooseSavedLapEntry(&p_stList);
  return REPLAY_fn_lSaveLap(p_stList, lEntry);
}

// Copies the piece around the highlight at *p_lFrame and returns the segment where it ended, with
// *p_lFrame just past its last frame. On -1 the frame is unchanged. p_stDest must record from the
// same target set the segments read into.
int32_t REPLAY_fn_lCopyHighlight(int32_t lSegment, stSeqSequence *p_stDest, int32_t *p_lFrame,
                                 stSeqSequence *a_stSegments, int32_t lNbSegments) {
  if (p_stDest == nullptr || p_lFrame == nullptr || a_stSegments == nullptr || lSegment < 0 || lSegment >= lNbSegments)
    return -1;
  stSeqSequence *p_stSeg = &a_stSegments[lSegment];
  const int32_t lHighlight = *p_lFrame;
  const int32_t tHighlight = fn_lTimeAt(p_stSeg, lHighlight);
  if (tHighlight == INT32_MIN) return -1;
  stSeqTargetSet *p_stSet = SEQ_fn_p_stGetTargetSet(p_stSeg, SEQ_C_lBindRead);
  if (p_stSet == nullptr) return -1;
  // 64-bit limits, since adding the margin to a time near the ends of the 32-bit range would
  // overflow. A highlight at 10 s covers 7 s to 13 s.
  const int64_t llFrom = static_cast<int64_t>(tHighlight) - C_lHighlightMargin;
  const int64_t llTo = static_cast<int64_t>(tHighlight) + C_lHighlightMargin;
  // The start moves back within its own segment only, whereas the end may run into later ones.
  int32_t lStart = lHighlight;
  while (lStart > 0 && fn_lTimeAt(p_stSeg, lStart - 1) >= llFrom) --lStart;
  // The last frame of the piece: up to 3 s after the highlight, into the following segments.
  int32_t lEndSeg = lSegment, lEnd = lHighlight;
  for (int32_t s = lSegment, f = lHighlight + 1; s < lNbSegments;) {
    if (f >= a_stSegments[s].lNbFrames) {
      ++s;
      f = 0;
      continue;
    }
    const int32_t t = fn_lTimeAt(&a_stSegments[s], f);
    if (t == INT32_MIN || t > llTo) break;
    lEndSeg = s;
    lEnd = f++;
  }
  // The searches above left other frames in the targets, so each frame is read again before it is
  // written. The end has to be known by now because the cut flag goes into the last frame itself.
  for (int32_t s = lSegment, f = lStart;;) {
    if (f >= a_stSegments[s].lNbFrames) {
      if (++s > lEndSeg) break;
      f = 0;
      continue;
    }
    if (!fn_bReadAt(&a_stSegments[s], f)) break;
    const bool bLast = s == lEndSeg && f == lEnd;
    fn_bWriteCopied(p_stDest, p_stSet, bLast);
    if (bLast) break;
    ++f;
  }
  *p_lFrame = lEnd + 1;
  return lEndSeg;
}

int32_t REPLAY_fn_lSaveHighlights(const char *szOut, const char *szPrefix) {
  if (szOut == nullptr || szPrefix == nullptr) return -1;
  // Recorder slots still open are closed before the segment files are opened again by name.
  for (stReplaySlot &s : g_a_stReplaySlots)
    if (s.stSequence.ulMagic == SEQ_C_ulOpenMagic) SEQ_fn_lCloseGameSequence(&s.stSequence);
  stCopySet stCopy;
  if (!stCopy.fn_bMake()) return -1;
  // Static, so the function must not be entered again while it runs.
  static stSeqSequence s_a_stSegments[C_lNbKeptMax];
  int32_t a_lCars[C_lNbKeptMax];
  int32_t n = 0;
  for (int32_t k = 0; k < g_ucKeptCount && k < C_lNbKeptMax; ++k) {
    const int32_t lSlot = g_a_stKept[k].ucSlot;
    if (lSlot >= C_lNbReplaySlots) continue;
    char szSegment[64];
    fn_vSlotName(szSegment, sizeof szSegment, szPrefix, lSlot);
    if (REPLAY_fn_lOpenSegment(&s_a_stSegments[n], szSegment, g_lSeqFileDriver, 0, stCopy.p_stSet, nullptr) != 0)
      continue;
    // n advances only for segments that opened, which keeps the cars paired with their sequences.
    a_lCars[n++] = g_a_stReplaySlots[lSlot].ucCar;
  }
  stSeqSequence stDest;
  int32_t lResult = -1;
  if (REPLAY_fn_lCreateSegment(&stDest, g_lSeqFileDriver, szOut, 1, 3, nullptr, stCopy.p_stSet) == 0) {
    for (int32_t i = 0, f = 0; i < n;) {
      if (f >= s_a_stSegments[i].lNbFrames || !fn_bReadAt(&s_a_stSegments[i], f)) {
        ++i;
        f = 0;
        continue;
      }
      const uint32_t ulWord = fn_ulHighlightWord(&s_a_stSegments[i]);
      // The low four bits are non-zero on a highlight and the next five give its car: 0x53 is kind
      // 3 for car 5. Highlights of a car other than the slot's are passed over.
      if ((ulWord & 15u) != 0 && static_cast<int32_t>((ulWord >> 4) & 31u) == a_lCars[i]) {
        const int32_t lNext = REPLAY_fn_lCopyHighlight(i, &stDest, &f, s_a_stSegments, n);
        // A failed copy leaves f where it was; without this step the loop would try the same frame
        // forever.
        if (lNext < 0) ++f;
        else i = lNext;
        continue;
      }
      ++f;
    }
    lResult = stDest.lNbFrames > 0 ? 0 : -1;
    SEQ_fn_lCloseGameSequence(&stDest);
  }
  // Closed here, while the target set they read into still exists; stCopy frees it on return.
  for (int32_t i = 0; i < n; ++i) SEQ_fn_lCloseGameSequence(&s_a_stSegments[i]);
  return lResult;
}
