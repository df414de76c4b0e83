// Sequence files and the file storage driver (see seq_file.h).
#include "replay/recorder/seq_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/settings.h"
#include "platform/plat_path.h"
#include "replay/recorder/seq_fs.h"
#include "replay/recorder/seq_heap.h"

// Registration's number for this driver, -1 until then. fn_lOpen stamps it on each sequence it
// opens, and fn_lCheck compares the two before the driver data is taken for an stSeqFileData.
int32_t g_lSeqFileDriver = -1;
// Bytes gathered before fn_lWriteCurrentFrame goes to the file. The value is clamped to
// 0..SEQ_C_lFrameRunMax at each frame; 0 gives every non-empty keyframe a write of its own.
int32_t g_lSeqFrameRunBytes = SEQ_C_lFrameRunMax;
// Optional hook that fn_lWriteMode asks whether a name's file is to be opened with the scratch
// flag; null means that no name is.
SEQ_tdpfnWorkingName SEQ_g_p_fnWorkingName = nullptr;

namespace {

// The header keeps its offsets in signed 32-bit fields, so the header writer and the scan in
// fn_lSeek both stop at this bound.
constexpr int64_t C_llMaxOffset = INT32_MAX;

// The pointer is followed again at each call, so a file system has to be installed before any
// entry that reaches a file runs.
const stSeqFileSystem &fn_stFs() { return *SEQ_g_p_stFileSystem; }

// The file system's mode of a file written for the sequence of that name.
int32_t fn_lWriteMode(int32_t lMode, const char *szName) {
  return SEQ_g_p_fnWorkingName != nullptr && SEQ_g_p_fnWorkingName(szName) ? lMode | SEQ_C_lFsScratch : lMode;
}

// ---- words ----

bool fn_bReadWord(void *hFile, uint32_t *p_ulWord) {
  // The word is put together byte by byte, lowest first, so files read alike whatever the byte
  // order of the machine: 01 02 00 00 gives 0x0201 = 513. After a short read the output is left as
  // it was.
  uint8_t a_uc[4];
  if (fn_stFs().p_fn_llRead(hFile, a_uc, 4) != 4) return false;
  *p_ulWord = static_cast<uint32_t>(a_uc[0]) | static_cast<uint32_t>(a_uc[1]) << 8 |
              static_cast<uint32_t>(a_uc[2]) << 16 | static_cast<uint32_t>(a_uc[3]) << 24;
  return true;
}

bool fn_bReadLong(void *hFile, int32_t *p_l) {
  // Signed values go through the same four bytes: FF FF FF FF comes back as -1. Like the word, the
  // output is set only on success.
  uint32_t ul = 0;
  if (!fn_bReadWord(hFile, &ul)) return false;
  *p_l = static_cast<int32_t>(ul);
  return true;
}

// A read or write of 0 bytes succeeds without a call; a negative count fails.
bool fn_bReadBytes(void *hFile, void *p_vDest, int64_t llCount) {
  if (llCount < 0) return false;
  return llCount == 0 || fn_stFs().p_fn_llRead(hFile, p_vDest, llCount) == llCount;
}

// A partial write counts as a failure; the bytes that did go out stay in the file and the position
// is not set back.
bool fn_bWriteBytes(void *hFile, const void *p_vSource, int64_t llCount) {
  if (llCount < 0) return false;
  return llCount == 0 || fn_stFs().p_fn_llWrite(hFile, p_vSource, llCount) == llCount;
}

// ---- paths and files ----

// The installation's place of a sequence file that lies in the folder of a copy with a
// records folder of its own (ZARN_RECORDS_DIR); false for any other path.
bool fn_bInstallationSequencePath(const char *szPath, char *szShared, size_t ulSize) {
  // Without a records folder of its own the copy has no second place to look, so the fallback ends
  // here.
  if (PLT_fn_szGetRecordsDirectory() == nullptr) return false;
  char a_cOwn[C_ulSettingPathSize], a_cInstall[C_ulSettingPathSize];
  fn_vBuildDataPaths("", a_cOwn, nullptr, eDataKindScope);
  fn_vBuildInstallationPath("", eDataKindScope, a_cInstall);
  const size_t ulOwn = std::strlen(a_cOwn);
  // Only a path that begins with the copy's own folder is translated; an empty folder on either
  // side would make the prefix swap meaningless.
  if (ulOwn == 0 || a_cInstall[0] == '\0' || std::strncmp(szPath, a_cOwn, ulOwn) != 0) return false;
  // The own prefix is replaced and the rest kept: with /a/rec/ and /b/rec/, /a/rec/x.seq becomes
  // /b/rec/x.seq. snprintf returns the length it needed, so a result of ulSize or more means the
  // path was cut and is refused.
  const int iLen = std::snprintf(szShared, ulSize, "%s%s", a_cInstall, szPath + ulOwn);
  return iLen > 0 && static_cast<size_t>(iLen) < ulSize;
}

// Opens a sequence by name and hands the caller a handle to close, or null when the name is
// unusable or the file cannot be opened.
void *fn_hOpenSequenceFile(const char *szName, int32_t lMode, int32_t *p_lStatus) {
  char a_cPath[2 * SEQ_C_ulNameSize];
  // Set before the name is checked, so a refused name reports a failure and not a missing file;
  // fn_lExists depends on the difference.
  if (p_lStatus != nullptr) *p_lStatus = SEQ_C_lFsFailed;
  if (!SEQ_fn_bSequencePath(szName, a_cPath, sizeof a_cPath)) return nullptr;
  void *hFile = fn_stFs().p_fn_p_vOpen(a_cPath, lMode, p_lStatus);
  // A copy with a records folder of its own reads the installation's ghost or saved lap
  // until it has written its own file of that name (it never writes the installation's).
  char a_cShared[C_ulSettingPathSize];
  // Only plain reading may fall back to the installation's file. Update and create modes stop at
  // the copy's own path, which is what keeps the installation's file from being written. The
  // second open reports into the same status, so the caller sees the last attempt.
  if (hFile == nullptr && lMode == SEQ_C_lFsRead && fn_bInstallationSequencePath(a_cPath, a_cShared, sizeof a_cShared))
    hFile = fn_stFs().p_fn_p_vOpen(a_cShared, lMode, p_lStatus);
  return hFile;
}

// Borrowed view of the driver's record. The sequence owns it from a successful fn_lOpen until
// fn_lClose, which frees it and clears the pointer.
stSeqFileData *fn_p_stData(const stSeqSequence *p_stSeq) {
  return static_cast<stSeqFileData *>(p_stSeq->p_vDriverData);
}

bool fn_bVariable(const stSeqSequence *p_stSeq) { return (p_stSeq->lFlags & SEQ_C_lFlagVariable) != 0; }

// The common checks of the driver's entries on a sequence: -6, -12, -5.
int32_t fn_lCheck(const stSeqSequence *p_stSeq) {
  // The driver number is compared before the record is touched, because p_vDriverData of another
  // driver's sequence would have a different layout behind it.
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  if (p_stSeq->lDriver != g_lSeqFileDriver) return SEQ_C_lErrOtherDriver;
  if (p_stSeq->p_vDriverData == nullptr) return SEQ_C_lErrNotOpen;
  return 0;
}

int32_t fn_lCheckOpenFile(const stSeqSequence *p_stSeq) {
  const int32_t lCheck = fn_lCheck(p_stSeq);
  if (lCheck != 0) return lCheck;
  // An opened sequence has a record but no file handle until one of the begin entries has run, so
  // this check is what separates "opened" from "under access".
  return fn_p_stData(p_stSeq)->hFile == nullptr ? SEQ_C_lErrNotOpen : 0;
}

// ---- keyframes ----

// A decoding state for channel c: the record's (reset) or a new one (*p_bMade).
bool fn_bChannelState(stSeqSequence *p_stSeq, int32_t lChannel, void **pp_vState, bool *p_bMade) {
  const stSeqChannel &stChannel = p_stSeq->a_stChannels[lChannel];
  stSeqFileData *p_stData = fn_p_stData(p_stSeq);
  *p_bMade = false;
  // States made once in fn_lOpen are reused. The reset is needed because each keyframe has to be
  // measured from its beginning, not from where the previous frame left the state.
  if (p_stData->a_p_vStates != nullptr) {
    *pp_vState = p_stData->a_p_vStates[lChannel];
    return SEQ_fn_lResetTypeState(stChannel.lType, *pp_vState) == 0;
  }
  // fn_lOpen leaves the array null when the states could not all be made; then one is created for
  // this keyframe alone, and *p_bMade tells the caller to free it.
  int32_t lError = 0;
  *pp_vState = SEQ_fn_p_vCreateTypeState(stChannel.lType, stChannel.lVariant, SEQ_C_lPurposeFile, &lError);
  *p_bMade = lError == 0;
  return lError == 0;
}

// Reads channel c of the frame at the file position into its current keyframe.
int32_t fn_lReadKeyframe(stSeqSequence *p_stSeq, int32_t lChannel, int64_t *p_llBytes) {
  stSeqChannel &stChannel = p_stSeq->a_stChannels[lChannel];
  void *hFile = fn_p_stData(p_stSeq)->hFile;
  const bool bVariable = fn_bVariable(p_stSeq);
  void *p_vState = nullptr;
  bool bMade = false;
  *p_llBytes = 0;
  // Only variable-size sequences need a decoding state; for fixed ones the size is asked for with
  // null in place of both the bytes and the state.
  if (bVariable && !fn_bChannelState(p_stSeq, lChannel, &p_vState, &bMade)) return SEQ_C_lErrRead;
  uint8_t *p_ucStart = stChannel.p_ucKeyframe;
  // Bytes between the current keyframe and the end of the channel's buffer, the limit for
  // everything read below.
  const int64_t llRoom = stChannel.p_ucBufferEnd - p_ucStart;
  int64_t llRead = 0;
  bool bOk = true;
  int32_t lMode = 0;
  int32_t lSize = SEQ_fn_lKeyframeSize(stChannel.lType, stChannel.lVariant, stChannel.p_vParameter,
                                       bVariable ? p_ucStart : nullptr, p_vState, &lMode);
  if (lMode == SEQ_C_lSizeLast) {
    // Mend: a keyframe longer than its channel's buffer is a failed read, not a write past it.
    bOk = lSize <= llRoom && (lSize <= 0 || fn_bReadBytes(hFile, p_ucStart, lSize));
    if (lSize > 0) llRead = lSize;
  } else if (lMode == SEQ_C_lSizeMore) {
    // Each piece read lets the type work out the size of the next. If it answers 4 with "more" and
    // then 12 with "last", 4 bytes are read, then 12 behind them, and the type is asked once more;
    // the loop ends when the answer is neither "more" nor a positive size.
    do {
      // The room left is checked before the read, so a size taken from damaged data cannot run
      // past the channel's buffer: with 64 bytes of room and 60 read, a piece of 8 fails.
      bOk = lSize >= 0 && lSize <= llRoom - llRead && fn_bReadBytes(hFile, p_ucStart + llRead, lSize);
      if (!bOk) break;
      llRead += lSize;
      lSize = SEQ_fn_lKeyframeSize(stChannel.lType, stChannel.lVariant, stChannel.p_vParameter, p_ucStart, p_vState,
                                   &lMode);
    } while (lMode == SEQ_C_lSizeMore || lSize > 0);
  } else {
    // The type could not give a size, so the start of the next channel's bytes is unknown as well
    // and the frame cannot be read on.
    bOk = false;
  }
  // States kept in the driver's record stay for the next frame; only one made for this call is
  // freed.
  if (bMade) SEQ_fn_lFreeTypeState(stChannel.lType, p_vState);
  *p_llBytes = llRead;
  return bOk ? 0 : SEQ_C_lErrRead;
}

// Reads every keyframe of the current frame; the file position stays at its start.
int32_t fn_lReadCurrentFrame(stSeqSequence *p_stSeq, int64_t *p_llBytes) {
  const int32_t lCheck = fn_lCheckOpenFile(p_stSeq);
  if (lCheck != 0) return lCheck;
  *p_llBytes = 0;
  // The position behind the last frame is valid for appending but holds no bytes to read.
  if (p_stSeq->lCurrentFrame >= p_stSeq->lNbFrames) return SEQ_C_lErrRead;
  void *hFile = fn_p_stData(p_stSeq)->hFile;
  const int64_t llStart = fn_stFs().p_fn_llTell(hFile);
  int32_t lResult = 0;
  // Keyframes lie one after another without lengths or separators, so channels have to be read in
  // table order, and a failed one ends the frame because the place of the next is not known.
  for (int32_t c = 0; c < p_stSeq->lNbChannels; ++c) {
    int64_t llBytes = 0;
    if (fn_lReadKeyframe(p_stSeq, c, &llBytes) != 0) {
      lResult = SEQ_C_lErrRead;
      break;
    }
    *p_llBytes += llBytes;
  }
  // Back to the frame's start, also after a failure: fn_lWriteCurrentFrame writes wherever the
  // file stands, so a frame that is read, changed and marked lands on its own bytes.
  fn_stFs().p_fn_bSeek(hFile, llStart);
  return lResult;
}

// Stores the current frame at the file position, which stays at its start.
int32_t fn_lWriteCurrentFrame(stSeqSequence *p_stSeq) {
  const int32_t lCheck = fn_lCheckOpenFile(p_stSeq);
  if (lCheck != 0) return lCheck;
  stSeqFileData *p_stData = fn_p_stData(p_stSeq);
  // The frame goes to the file position left by fn_lSeek; nothing here works it out from
  // lCurrentFrame. Moving the handle between the seek and this call would put the frame in the
  // wrong place.
  const int64_t llStart = fn_stFs().p_fn_llTell(p_stData->hFile);
  int32_t lResult = 0;
  // The keyframes follow one another in the file: they are gathered into runs, each written
  // in one go (a keyframe larger than the run on its own), the same bytes in the same order
  // as one write per keyframe, with one system call for a frame instead of one per channel.
  uint8_t a_ucRun[SEQ_C_lFrameRunMax];
  // The clamp keeps a run inside a_ucRun whatever the global holds. A negative value acts as 0,
  // which sends each keyframe out directly.
  const int64_t llRoom = std::clamp<int64_t>(g_lSeqFrameRunBytes, 0, SEQ_C_lFrameRunMax);
  int64_t llHeld = 0;
  for (int32_t c = 0; c < p_stSeq->lNbChannels; ++c) {
    const stSeqChannel &st = p_stSeq->a_stChannels[c];
    const int32_t lSize = SEQ_fn_lFixedKeyframeSize(st.lType, st.lVariant, st.p_vParameter, st.p_ucKeyframe);
    // Mend: a keyframe size beyond the channel's buffer fails instead of writing what lies behind it.
    if (lSize < 0 || lSize > st.p_ucBufferEnd - st.p_ucKeyframe) {
      lResult = SEQ_C_lErrWrite;
      break;
    }
    // The run is emptied before a keyframe that would not fit, which keeps the byte order. With
    // room for 100 and 60 held, a keyframe of 50 first sends out the 60 and then starts a new run;
    // one of 150 sends out the 60 and then goes out by itself.
    if (llHeld + lSize > llRoom) {
      const bool bWritten = fn_bWriteBytes(p_stData->hFile, a_ucRun, llHeld);
      // Emptied even when the write failed, or the closing write below would send the same bytes a
      // second time.
      llHeld = 0;
      if (!bWritten) {
        lResult = SEQ_C_lErrWrite;
        break;
      }
    }
    if (lSize > llRoom) {
      if (!fn_bWriteBytes(p_stData->hFile, st.p_ucKeyframe, lSize)) {
        lResult = SEQ_C_lErrWrite;
        break;
      }
    } else if (lSize > 0) {
      std::memcpy(a_ucRun + llHeld, st.p_ucKeyframe, static_cast<size_t>(lSize));
      llHeld += lSize;
    }
  }
  // The keyframes before a failed one are written, as they were one by one.
  if (!fn_bWriteBytes(p_stData->hFile, a_ucRun, llHeld)) lResult = SEQ_C_lErrWrite;
  // The mark is cleared on failure too, so the returned code is the only sign that the frame was
  // not stored.
  p_stData->lDirty = 0;
  // Where the frame ended is also where the next begins; it has to be taken before the position is
  // set back.
  const int64_t llEnd = fn_stFs().p_fn_llTell(p_stData->hFile);
  fn_stFs().p_fn_bSeek(p_stData->hFile, llStart);
  // Writing at the position behind the last frame appends: with 10 frames, storing frame 10 makes
  // the count 11, while storing frame 3 again leaves it at 10. A failed append is not counted.
  if (lResult == 0 && p_stSeq->lCurrentFrame >= p_stSeq->lNbFrames) ++p_stSeq->lNbFrames;
  if (fn_bVariable(p_stSeq) && p_stData->p_stIndex != nullptr) {
    // Mend: a rewritten frame may change length: the known starts of the frames behind it are dropped.
    SEQ_fn_lClearFrameIndex(p_stData->p_stIndex);
    // The start of this frame is known whatever became of the write; the start of the next is
    // stored only when all keyframes went out, since otherwise llEnd is not the frame's end.
    SEQ_fn_lStoreFrame(p_stData->p_stIndex, p_stSeq->lCurrentFrame, &llStart);
    if (lResult == 0) SEQ_fn_lStoreFrame(p_stData->p_stIndex, p_stSeq->lCurrentFrame + 1, &llEnd);
  }
  return lResult;
}

// The length of the variable-size frame at the file position (read into the scratch
// buffer where the type has to look); the position is set back. -1 on failure.
int64_t fn_llScanFrame(stSeqSequence *p_stSeq, uint8_t *p_ucBuffer, int64_t llBufferSize) {
  void *hFile = fn_p_stData(p_stSeq)->hFile;
  // The caller relies on the file standing at a frame start here; the length returned is measured
  // from this point.
  const int64_t llStart = fn_stFs().p_fn_llTell(hFile);
  int64_t llLength = 0;
  bool bOk = true;
  for (int32_t c = 0; bOk && c < p_stSeq->lNbChannels; ++c) {
    const stSeqChannel &stChannel = p_stSeq->a_stChannels[c];
    void *p_vState = nullptr;
    bool bMade = false;
    // A fresh or reset state per channel, the same preparation as for a real read, so that
    // scanning and reading agree on the sizes.
    if (!fn_bChannelState(p_stSeq, c, &p_vState, &bMade)) {
      bOk = false;
      break;
    }
    int64_t llHeld = 0;
    int32_t lMode = 0;
    do {
      // Same question as in fn_lReadKeyframe, but answered into the scratch buffer, so the
      // sequence's own keyframes stay untouched while frames are skipped.
      const int32_t lSize = SEQ_fn_lKeyframeSize(stChannel.lType, stChannel.lVariant, stChannel.p_vParameter,
                                                 p_ucBuffer, p_vState, &lMode);
      if (lMode == SEQ_C_lSizeNone || lSize < 0) {
        bOk = false;
      } else if (lMode == SEQ_C_lSizeMore) {
        // Mend: pieces the type looks at must fit the scratch buffer.
        bOk = lSize <= llBufferSize - llHeld && fn_bReadBytes(hFile, p_ucBuffer + llHeld, lSize);
        llHeld += lSize;
      } else {
        // The last piece needs no look inside, so it is stepped over. A keyframe of 4 bytes "more"
        // and 12 "last" costs one read of 4 and a seek, and adds 16 to the length.
        bOk = fn_stFs().p_fn_bSeek(hFile, fn_stFs().p_fn_llTell(hFile) + lSize);
      }
      llLength += lSize;
    } while (bOk && lMode == SEQ_C_lSizeMore);
    if (bMade) SEQ_fn_lFreeTypeState(stChannel.lType, p_vState);
  }
  // Restored on both outcomes; fn_lSeek adds the length to its own offset and moves the file
  // itself.
  fn_stFs().p_fn_bSeek(hFile, llStart);
  return bOk ? llLength : -1;
}

// ---- driver records ----

void fn_vFreeStates(stSeqSequence *p_stSeq, void **a_p_vStates, int32_t lCount) {
  if (a_p_vStates == nullptr) return;
  // The type of each state is looked up in the channel table, so states have to be freed before
  // SEQ_fn_lTearDownChannels takes the channels away.
  for (int32_t c = 0; c < lCount; ++c)
    SEQ_fn_lFreeTypeState(p_stSeq->a_stChannels != nullptr ? p_stSeq->a_stChannels[c].lType : -1, a_p_vStates[c]);
  SEQ_fn_vHeapFree(a_p_vStates);
}

void fn_vFreeData(stSeqSequence *p_stSeq, stSeqFileData *p_stData) {
  // Frees what hangs on the record and then the record. The file handle is not closed here, so
  // fn_lCloseFile has to come first when a file is open.
  if (p_stData == nullptr) return;
  if (p_stData->p_stIndex != nullptr) SEQ_fn_lFreeFrameIndex(p_stData->p_stIndex);
  SEQ_fn_vHeapRelease(p_stData->p_ucScratch);
  fn_vFreeStates(p_stSeq, p_stData->a_p_vStates, p_stSeq->lNbChannels);
  SEQ_fn_vHeapFree(p_stData);
}

void fn_vFreeExtra(stSeqExtraBlock *p_stExtra) {
  if (p_stExtra == nullptr) return;
  SEQ_fn_vHeapRelease(p_stExtra->p_vData);
  SEQ_fn_vHeapFree(p_stExtra);
}

// Only the file of a sequence: stored when marked, closed.
int32_t fn_lCloseFile(stSeqSequence *p_stSeq) {
  // No frame is written here: the callers store a marked one beforehand, fn_lBeginAccess directly
  // and fn_lClose through fn_lCompleteFile. A sequence without an open file counts as closed
  // successfully.
  stSeqFileData *p_stData = fn_p_stData(p_stSeq);
  if (p_stData->hFile == nullptr) return 0;
  const bool bOk = fn_stFs().p_fn_bClose(p_stData->hFile);
  // Forgotten even if closing failed, so the same handle is not closed twice.
  p_stData->hFile = nullptr;
  return bOk ? 0 : SEQ_C_lErrClose;
}

// The frame count and extra block into the header; version-2 files cut after the last frame.
int32_t fn_lCompleteFile(stSeqSequence *p_stSeq) {
  stSeqFileData *p_stData = fn_p_stData(p_stSeq);
  int32_t lResult = 0;
  // The marked frame goes first because storing it may raise lNbFrames, which the header and the
  // cut below both use.
  if (p_stData->lDirty == 1) lResult = fn_lWriteCurrentFrame(p_stSeq);
  stSeqHeader stHeader = {};
  // The header is read back from the file because the sequence does not keep all of it. The arrays
  // it brings are freed at the end; after a failed read the reader has already freed them.
  if (SEQ_fn_lReadFileHeader(&stHeader, p_stData->hFile) != 0) return lResult != 0 ? lResult : -1;
  // A header that would be written as it stands is left alone: the file is not rewritten.
  bool bSame = p_stData->lVersion == 2 || stHeader.lNbFrames == p_stSeq->lNbFrames;
  stHeader.lNbFrames = p_stSeq->lNbFrames;
  const stSeqExtraBlock *p_stExtra = p_stSeq->p_stExtra;
  int32_t lHeader = 0;
  // The extra block may change its contents but not its size, because the frames start directly
  // behind it. A different size is reported as an error and the header is not written.
  if (p_stExtra != nullptr && p_stExtra->lSize > 0) {
    if (p_stExtra->p_vData == nullptr) lHeader = SEQ_C_lErrNotOpen;
    else if (p_stExtra->lSize != stHeader.lExtraSize) lHeader = -1;
    else if (stHeader.lExtraSize > 0) {
      const size_t ulSize = static_cast<size_t>(p_stExtra->lSize);
      bSame = bSame && std::memcmp(stHeader.p_vExtraData, p_stExtra->p_vData, ulSize) == 0;
      std::memcpy(stHeader.p_vExtraData, p_stExtra->p_vData, ulSize);
    }
  }
  // Remembered because SEQ_fn_lWriteFileHeader works the offset out anew and overwrites the field.
  const int32_t lDataOffset = stHeader.lDataOffset;
  if (lHeader == 0 && !bSame && SEQ_fn_lWriteFileHeader(&stHeader, p_stData->hFile) != 0) lHeader = -1;
  // Mend: a header rewritten to another length would shift every frame; it is refused.
  if (lHeader == 0 && stHeader.lDataOffset != lDataOffset) lHeader = -1;
  if (lHeader == 0 && p_stData->lVersion == 2) {
    // Version 2 stores no frame count and fn_lOpen derives it from the file length, so bytes left
    // behind the last frame could turn into frames. With data at 100 and 20 frames of 36 bytes the
    // file has to end at 820; a file that already does is not touched.
    const int64_t llEnd = static_cast<int64_t>(p_stData->lDataOffset) +
                          static_cast<int64_t>(p_stSeq->lNbFrames) * static_cast<int64_t>(p_stData->lFrameSize);
    if (fn_stFs().p_fn_llLength(p_stData->hFile) != llEnd && !fn_stFs().p_fn_bTruncate(p_stData->hFile, llEnd))
      lHeader = -1;
  }
  SEQ_fn_vFreeFileHeader(&stHeader);
  // A frame that could not be stored outranks trouble with the header.
  return lResult != 0 ? lResult : lHeader;
}

// ---- the driver's entries ----

int32_t fn_lInit(stSeqStorageDriver *) { return 0; }

// Makes a file that holds only a header and closes it again. No sequence is set up: frames are
// written after fn_lOpen and one of the begin entries.
int32_t fn_lCreate(const stSeqChannelList *p_stList, int32_t lFrameLimit, int32_t lExtraSize, const void *p_vExtra,
                   const char *szName) {
  if (p_stList == nullptr || szName == nullptr || (p_stList->lKind != 2 && p_stList->lKind != 3) ||
      p_stList->lNbChannels <= 0 || p_stList->a_lTypes == nullptr || p_stList->a_lVariants == nullptr ||
      p_stList->a_p_vParameters == nullptr)
    return SEQ_C_lErrArgument;
  // Mend: a version-2 file cannot say its keyframes vary: such a list makes a version-3 file only.
  if (p_stList->lKind == 2 && (p_stList->lFlags & SEQ_C_lFlagVariable) != 0) return SEQ_C_lErrArgument;
  char a_cPath[2 * SEQ_C_ulNameSize];
  if (!SEQ_fn_bSequencePath(szName, a_cPath, sizeof a_cPath)) return SEQ_C_lErrOpen;
  // The create mode is asked for on the copy's own path only, with the scratch flag added when the
  // hook claims the name.
  void *hFile = fn_stFs().p_fn_p_vOpen(a_cPath, fn_lWriteMode(SEQ_C_lFsCreate, szName), nullptr);
  if (hFile == nullptr) return SEQ_C_lErrOpen;
  const int32_t lCount = p_stList->lNbChannels;
  stSeqHeader stHeader = {};
  stHeader.lVersion = p_stList->lKind == 3 ? 3 : 2;
  stHeader.lKind = p_stList->lKind;
  stHeader.lFlags = p_stList->lFlags;
  stHeader.lTag = p_stList->lTag;
  stHeader.lNbChannels = lCount;
  stHeader.lFrameLimit = lFrameLimit;
  stHeader.lNbFrames = 0;
  // The header borrows these arrays from the caller's list and owns only the parameter sizes and
  // the extra block. That is why those two are released one by one below: SEQ_fn_vFreeFileHeader
  // would release the caller's arrays as well.
  stHeader.a_lTypes = p_stList->a_lTypes;
  stHeader.a_lVariants = p_stList->a_lVariants;
  stHeader.a_p_vParameters = p_stList->a_p_vParameters;
  stHeader.a_lParameterSizes =
      static_cast<int32_t *>(SEQ_fn_p_vHeapAlloc(sizeof(int32_t) * static_cast<size_t>(lCount)));
  int32_t lResult = stHeader.a_lParameterSizes == nullptr ? SEQ_C_lErrMemory : 0;
  for (int32_t c = 0; lResult == 0 && c < lCount; ++c)
    stHeader.a_lParameterSizes[c] = SEQ_fn_lParameterSize(p_stList->a_lTypes[c], p_stList->a_lVariants[c]);
  stHeader.lExtraSize = lExtraSize;
  // A size without data gives a block of zeros, which reserves the room that fn_lCompleteFile
  // fills later. With a size of 0 or less no block is written, and fn_lOpen refuses such a file.
  if (lResult == 0 && lExtraSize > 0) {
    stHeader.p_vExtraData = SEQ_fn_p_vHeapAlloc(static_cast<size_t>(lExtraSize));
    if (stHeader.p_vExtraData == nullptr) lResult = SEQ_C_lErrMemory;
    else if (p_vExtra != nullptr) std::memcpy(stHeader.p_vExtraData, p_vExtra, static_cast<size_t>(lExtraSize));
    else std::memset(stHeader.p_vExtraData, 0, static_cast<size_t>(lExtraSize));
  }
  if (lResult == 0 && SEQ_fn_lWriteFileHeader(&stHeader, hFile) != 0) lResult = -1;
  SEQ_fn_vHeapRelease(stHeader.a_lParameterSizes);
  SEQ_fn_vHeapRelease(stHeader.p_vExtraData);
  if (!fn_stFs().p_fn_bClose(hFile) && lResult == 0) lResult = SEQ_C_lErrClose;
  // The file is removed after any failure, once it is closed, so no half-made header stays under
  // the name.
  if (lResult != 0) fn_stFs().p_fn_bDelete(a_cPath);
  return lResult;
}

// Builds the sequence's channels, extra block and driver record from the header. The file is
// closed again before that work starts, so hFile is null afterwards and a begin entry has to
// follow before frames can be reached. After a failure all that was built is taken down again.
int32_t fn_lOpen(stSeqSequence *p_stSeq, const char *szName) {
  if (p_stSeq == nullptr || szName == nullptr) return SEQ_C_lErrNotOpen;
  void *hFile = fn_hOpenSequenceFile(szName, SEQ_C_lFsRead, nullptr);
  if (hFile == nullptr) return SEQ_C_lErrOpen;
  stSeqHeader stHeader = {};
  if (SEQ_fn_lReadFileHeader(&stHeader, hFile) != 0) {
    fn_stFs().p_fn_bClose(hFile);
    return SEQ_C_lErrRead;
  }
  // Taken while the file is open; for version 2 the frame count is worked out from it below.
  const int64_t llLength = fn_stFs().p_fn_llLength(hFile);
  fn_stFs().p_fn_bClose(hFile);
  const int32_t lCount = stHeader.lNbChannels;
  const bool bVariable = (stHeader.lFlags & SEQ_C_lFlagVariable) != 0;
  int32_t lResult = 0;
  // The channel list is gathered through the recorder's pending list: begin, add each channel in
  // file order, build, then free. The order matters because frames store their keyframes in
  // channel order.
  SEQ_fn_lBeginChannelList(stHeader.lKind, stHeader.lFlags, stHeader.lTag);
  for (int32_t c = 0; lResult == 0 && c < lCount; ++c)
    if (SEQ_fn_lAddChannel(stHeader.a_lTypes[c], stHeader.a_lVariants[c], stHeader.a_p_vParameters[c]) < 0)
      lResult = -1;
  // The largest keyframe any channel can produce, and the reading states.
  int32_t lLargest = 0;
  void **a_p_vStates = nullptr;
  if (lResult == 0 && bVariable) {
    for (int32_t c = 0; c < lCount; ++c) {
      const int32_t lType = stHeader.a_lTypes[c];
      int32_t lError = 0;
      // With the measuring purpose and no keyframe bytes the type states the largest size it can
      // give. Sizes of 40, 64 and 24 make lLargest 64.
      void *p_vState = SEQ_fn_p_vCreateTypeState(lType, stHeader.a_lVariants[c], SEQ_C_lPurposeMeasure, &lError);
      if (lError != 0) {
        // Once -1, the value stays: the comparison below takes only sizes while lLargest is not
        // negative. fn_lSeek then refuses to scan for frames, as no buffer size is known to be
        // enough.
        lLargest = -1;
        continue;
      }
      int32_t lMode = 0;
      const int32_t lSize =
          SEQ_fn_lKeyframeSize(lType, stHeader.a_lVariants[c], stHeader.a_p_vParameters[c], nullptr, p_vState, &lMode);
      SEQ_fn_lFreeTypeState(lType, p_vState);
      // A channel whose type states no size leaves the maximum as it is.
      if (lMode == SEQ_C_lSizeNone) continue;
      if (lSize < 0) lLargest = -1;
      else if (lLargest >= 0 && lSize > lLargest) lLargest = lSize;
    }
    // These states only save work. If the array or one of its states cannot be made, the sequence
    // still opens and fn_bChannelState makes a state for each keyframe.
    a_p_vStates = static_cast<void **>(SEQ_fn_p_vHeapAlloc(sizeof(void *) * static_cast<size_t>(lCount)));
    for (int32_t c = 0; a_p_vStates != nullptr && c < lCount; ++c) {
      int32_t lError = 0;
      a_p_vStates[c] =
          SEQ_fn_p_vCreateTypeState(stHeader.a_lTypes[c], stHeader.a_lVariants[c], SEQ_C_lPurposeFile, &lError);
      if (lError != 0) {
        // Only the states before c exist; c itself failed. Setting the array to null also ends the
        // outer loop.
        for (int32_t d = 0; d < c; ++d) SEQ_fn_lFreeTypeState(stHeader.a_lTypes[d], a_p_vStates[d]);
        SEQ_fn_vHeapFree(a_p_vStates);
        a_p_vStates = nullptr;
      }
    }
  }
  // The extra block: a file without one cannot be opened.
  stSeqExtraBlock *p_stExtra = nullptr;
  if (lResult == 0) {
    if (stHeader.lExtraSize <= 0) lResult = SEQ_C_lErrMemory;
    else if ((p_stExtra = static_cast<stSeqExtraBlock *>(SEQ_fn_p_vHeapAlloc(sizeof(stSeqExtraBlock)))) == nullptr)
      lResult = SEQ_C_lErrMemory;
    else {
      *p_stExtra = {stHeader.lExtraSize, SEQ_fn_p_vHeapAlloc(static_cast<size_t>(stHeader.lExtraSize))};
      if (p_stExtra->p_vData == nullptr) lResult = SEQ_C_lErrMemory;
      else std::memcpy(p_stExtra->p_vData, stHeader.p_vExtraData, static_cast<size_t>(stHeader.lExtraSize));
    }
  }
  stSeqChannelList stList = {};
  bool bChannels = false;
  if (lResult == 0 &&
      (SEQ_fn_lBuildChannelList(&stList) != 0 || SEQ_fn_lSetUpChannels(p_stSeq, &stList, 1, szName) != 0))
    lResult = -1;
  else if (lResult == 0) bChannels = true;
  // Both calls run on success and on failure, so nothing of the pending list is left over for the
  // next file.
  SEQ_fn_lFreeChannelList(&stList);
  SEQ_fn_lFreePendingParameters();
  // The driver's record.
  stSeqFileData *p_stData = nullptr;
  int64_t llFrames = stHeader.lNbFrames;
  if (lResult == 0) {
    int64_t llFrameSize = 0;
    // Adds up one fixed-size frame. For variable sequences the sum is not used as a frame size.
    for (int32_t c = 0; c < lCount; ++c)
      llFrameSize += SEQ_fn_lFixedKeyframeSize(stHeader.a_lTypes[c], stHeader.a_lVariants[c],
                                               p_stSeq->a_stChannels[c].p_vParameter, nullptr);
    // Whole frames only: data at 100, frames of 36 bytes and a length of 830 give 730 / 36 = 20,
    // and the odd 10 bytes are ignored. Version 2 is fixed-size, and the header reader has refused
    // a fixed frame of no bytes, so the divisor is not zero.
    if (stHeader.lVersion == 2) llFrames = (llLength - stHeader.lDataOffset) / llFrameSize;
    // The sequence keeps its count in 32 bits; a longer file is used up to that bound.
    if (llFrames > INT32_MAX) llFrames = INT32_MAX;
    // The record's lFrameSize has two meanings: the bytes of a whole frame for fixed sequences,
    // and the largest single keyframe, or -1 if unknown, for variable ones. There it is the size
    // of the scratch buffer and says nothing about frame offsets.
    p_stData = static_cast<stSeqFileData *>(SEQ_fn_p_vHeapAlloc(sizeof(stSeqFileData)));
    if (p_stData == nullptr) lResult = SEQ_C_lErrMemory;
    else {
      *p_stData = {stHeader.lVersion,
                   nullptr,
                   0,
                   stHeader.lDataOffset,
                   bVariable ? lLargest : static_cast<int32_t>(llFrameSize),
                   nullptr,
                   nullptr,
                   nullptr};
      if (bVariable) {
        p_stData->a_p_vStates = a_p_vStates;
        // The record owns the states from here on; without this line the failure branch below
        // would free them a second time.
        a_p_vStates = nullptr;
        p_stData->p_stIndex = SEQ_fn_p_stCreateFrameIndex(sizeof(int64_t), SEQ_C_lIndexSlots, SEQ_C_lIndexRing);
        if (p_stData->p_stIndex == nullptr) lResult = SEQ_C_lErrMemory;
        // No scratch buffer is made when the largest size is unknown. A largest size of 0 still
        // gets one byte, so that a null result can only mean that memory ran out.
        if (lLargest >= 0) {
          p_stData->p_ucScratch = static_cast<uint8_t *>(SEQ_fn_p_vHeapAlloc(lLargest > 0 ? lLargest : 1));
          if (p_stData->p_ucScratch == nullptr) lResult = SEQ_C_lErrMemory;
        }
      }
    }
  }
  // These fields are set only when everything has succeeded, so a failed open does not leave the
  // sequence pointing at a record that was freed.
  if (lResult == 0) {
    p_stSeq->lKind = stHeader.lKind;
    p_stSeq->lTag = stHeader.lTag;
    p_stSeq->lNbFrames = static_cast<int32_t>(llFrames);
    p_stSeq->lCurrentFrame = 0;
    p_stSeq->lAccessMode = SEQ_C_lAccessNone;
    p_stSeq->lFrameLimit = stHeader.lFrameLimit;
    p_stSeq->lDriver = g_lSeqFileDriver;
    p_stSeq->p_vDriverData = p_stData;
    p_stSeq->p_stExtra = p_stExtra;
  } else {
    if (a_p_vStates != nullptr)
      for (int32_t c = 0; c < lCount; ++c) SEQ_fn_lFreeTypeState(stHeader.a_lTypes[c], a_p_vStates[c]);
    SEQ_fn_vHeapRelease(a_p_vStates);
    // The record goes before the channels are torn down, because freeing its states needs the
    // channel types.
    fn_vFreeData(p_stSeq, p_stData);
    fn_vFreeExtra(p_stExtra);
    if (bChannels) SEQ_fn_lTearDownChannels(p_stSeq);
  }
  // Freed last on both paths: the failure branch above still reads the types from the header.
  SEQ_fn_vFreeFileHeader(&stHeader);
  return lResult;
}

// Declared ahead because fn_lBeginAccess ends by seeking to the current frame.
int32_t fn_lSeek(stSeqSequence *p_stSeq, int32_t lFrame);

int32_t fn_lBeginAccess(stSeqSequence *p_stSeq, int32_t lMode) {
  const int32_t lCheck = fn_lCheck(p_stSeq);
  if (lCheck != 0) return lCheck;
  stSeqFileData *p_stData = fn_p_stData(p_stSeq);
  // Kept across the reopening, so a change of access mode stays on the same frame.
  const int32_t lFrame = p_stSeq->lCurrentFrame;
  if (p_stData->hFile != nullptr) {
    // Mend: a marked frame is stored before the file is reopened, not dropped.
    if (p_stData->lDirty == 1) fn_lWriteCurrentFrame(p_stSeq);
    fn_lCloseFile(p_stSeq);
    void *hCheck = fn_hOpenSequenceFile(p_stSeq->szName, SEQ_C_lFsRead, nullptr);
    if (hCheck != nullptr) fn_stFs().p_fn_bClose(hCheck);
  }
  // The file is opened for update whatever access was asked for. What keeps a reader from changing
  // it is lAccessMode, which fn_lMarkChannel checks.
  void *hFile = fn_hOpenSequenceFile(p_stSeq->szName, fn_lWriteMode(SEQ_C_lFsUpdate, p_stSeq->szName), nullptr);
  // A copy with a records folder of its own reads the installation's file it has not
  // written yet through a handle that only reads.
  if (hFile == nullptr && lMode == SEQ_C_lAccessRead && PLT_fn_szGetRecordsDirectory() != nullptr)
    hFile = fn_hOpenSequenceFile(p_stSeq->szName, SEQ_C_lFsRead, nullptr);
  // The old handle is already closed at this point, so the sequence is left without access and
  // later calls report it as not open; beginning again remains possible.
  if (hFile == nullptr) {
    p_stSeq->lAccessMode = SEQ_C_lAccessNone;
    p_stData->lDirty = 0;
    return SEQ_C_lErrOpen;
  }
  p_stData->hFile = hFile;
  p_stData->lDirty = 0;
  p_stSeq->lAccessMode = lMode;
  // Places the file and loads the frame's keyframes. Its result is not passed on, so access counts
  // as begun even if that frame could not be read. A new file has no frame 0 to load and simply
  // stands ready for the first write.
  fn_lSeek(p_stSeq, lFrame);
  return 0;
}

int32_t fn_lBeginWrite(stSeqSequence *p_stSeq) { return fn_lBeginAccess(p_stSeq, SEQ_C_lAccessWrite); }
int32_t fn_lBeginRead(stSeqSequence *p_stSeq) { return fn_lBeginAccess(p_stSeq, SEQ_C_lAccessRead); }
int32_t fn_lBeginReadWrite(stSeqSequence *p_stSeq) { return fn_lBeginAccess(p_stSeq, SEQ_C_lAccessReadWrite); }

// All movement goes through here: store the marked frame, find the offset of the target, move the
// file, load the keyframes. The result is the frame reached or an error code.
int32_t fn_lSeek(stSeqSequence *p_stSeq, int32_t lFrame) {
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  // The comparison is made in 64 bits because lNbFrames may be INT32_MAX, where adding 1 would
  // overflow. A limit of 100 allows frames 0 to 99; a negative limit allows any number.
  if (lFrame < 0 || static_cast<int64_t>(lFrame) > static_cast<int64_t>(p_stSeq->lNbFrames) + 1 ||
      (p_stSeq->lFrameLimit >= 0 && lFrame >= p_stSeq->lFrameLimit))
    return SEQ_C_lErrFrameRange;
  const int32_t lCheck = fn_lCheckOpenFile(p_stSeq);
  if (lCheck != 0) return lCheck;
  stSeqFileData *p_stData = fn_p_stData(p_stSeq);
  void *hFile = p_stData->hFile;
  // Mend: a marked frame that cannot be stored fails the seek instead of being lost unnoticed.
  if (p_stData->lDirty == 1 && fn_lWriteCurrentFrame(p_stSeq) != 0) return SEQ_C_lErrWrite;
  int64_t llOffset;
  if (!fn_bVariable(p_stSeq)) {
    // Fixed sequences may go to lNbFrames, the place for appending, but not beyond, which would
    // leave a gap in the file.
    if (lFrame > p_stSeq->lNbFrames) return SEQ_C_lErrFrameRange;
    // Fixed frames need no index: with data at 100 and 36 bytes a frame, frame 5 starts at 100 + 5
    // * 36 = 280. The product is formed in 64 bits.
    llOffset = static_cast<int64_t>(p_stData->lDataOffset) +
               static_cast<int64_t>(lFrame) * static_cast<int64_t>(p_stData->lFrameSize);
    fn_stFs().p_fn_bSeek(hFile, llOffset);
  } else if (SEQ_fn_lFindFrame(p_stData->p_stIndex, lFrame, &llOffset) == lFrame) {
    fn_stFs().p_fn_bSeek(hFile, llOffset);
  } else {
    // No start is known for the target, so the walk begins at the nearest earlier frame in the
    // index, or at frame 0 and the data offset when there is none.
    int32_t lAt = SEQ_fn_lFindPreviousFrame(p_stData->p_stIndex, lFrame, &llOffset);
    if (lAt < 0) {
      lAt = 0;
      llOffset = p_stData->lDataOffset;
    }
    // Without a largest keyframe size there is no bound for the scratch buffer, so frames cannot
    // be measured; only starts already in the index are reachable.
    if (p_stData->lFrameSize < 0) return SEQ_C_lErrOtherDriver;
    uint8_t *p_ucBuffer = p_stData->p_ucScratch;
    const int64_t llBufferSize = p_stData->lFrameSize;
    bool bTemporary = false;
    if (p_ucBuffer == nullptr) {
      p_ucBuffer =
          static_cast<uint8_t *>(SEQ_fn_p_vHeapAlloc(llBufferSize > 0 ? static_cast<size_t>(llBufferSize) : 1));
      if (p_ucBuffer == nullptr) return SEQ_C_lErrOtherDriver;
      bTemporary = true;
    }
    bool bOk = fn_stFs().p_fn_bSeek(hFile, llOffset);
    // Measures one frame per turn and steps over it. From frame 4 at offset 300 to frame 6,
    // lengths of 40 and 52 lead to 340 and then 392. A failure on the way leaves lCurrentFrame as
    // it was, and the start is not stored.
    for (; bOk && lAt < lFrame; ++lAt) {
      const int64_t llLength = fn_llScanFrame(p_stSeq, p_ucBuffer, llBufferSize);
      bOk = llLength >= 0 && llOffset + llLength <= C_llMaxOffset && fn_stFs().p_fn_bSeek(hFile, llOffset + llLength);
      if (bOk) llOffset += llLength;
    }
    if (bTemporary) SEQ_fn_vHeapFree(p_ucBuffer);
    if (!bOk) return SEQ_C_lErrOtherDriver;
    // Stored so that a later seek to this frame can skip the walk.
    SEQ_fn_lStoreFrame(p_stData->p_stIndex, lFrame, &llOffset);
  }
  // Set before the read, because fn_lReadCurrentFrame tests lCurrentFrame against the frame count.
  // If the read fails, the sequence stays on this frame and the error is returned.
  p_stSeq->lCurrentFrame = lFrame;
  // Behind the last frame nothing is loaded, so the channels keep the keyframes they had, ready to
  // be changed and stored as a new frame.
  if (lFrame < p_stSeq->lNbFrames) {
    int64_t llBytes = 0;
    const int32_t lRead = fn_lReadCurrentFrame(p_stSeq, &llBytes);
    if (lRead != 0) return lRead;
    if (fn_bVariable(p_stSeq) && p_stData->p_stIndex != nullptr) {
      // Reading a frame also tells where the next one starts. Storing that lets a forward run
      // through a variable sequence find its next frame without scanning.
      const int64_t llNext = llOffset + llBytes;
      SEQ_fn_lStoreFrame(p_stData->p_stIndex, lFrame + 1, &llNext);
    }
  }
  return lFrame;
}

int32_t fn_lRewind(stSeqSequence *p_stSeq) { return fn_lSeek(p_stSeq, 0); }

int32_t fn_lGetFrame(stSeqSequence *p_stSeq) {
  return p_stSeq == nullptr ? SEQ_C_lErrArgument : p_stSeq->lCurrentFrame;
}

int32_t fn_lNext(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  // From the last frame this moves to the place for appending: with 10 frames, frame 9 leads to
  // 10, which succeeds without loading anything.
  return fn_lSeek(p_stSeq, p_stSeq->lCurrentFrame + 1);
}

int32_t fn_lPrevious(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  // On frame 0 this asks for -1 and returns the range error, leaving the sequence where it is.
  return fn_lSeek(p_stSeq, p_stSeq->lCurrentFrame - 1);
}

// Nothing is left to do for a single channel, because fn_lSeek has already loaded the whole frame.
int32_t fn_lReadChannel(stSeqSequence *, int32_t) { return 0; }

int32_t fn_lMarkChannel(stSeqSequence *p_stSeq, int32_t lChannel) {
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  if (p_stSeq->lDriver != g_lSeqFileDriver) return SEQ_C_lErrOtherDriver;
  if (lChannel < 0 || lChannel >= p_stSeq->lNbChannels || p_stSeq->p_vDriverData == nullptr) return SEQ_C_lErrNotOpen;
  if (p_stSeq->lAccessMode != SEQ_C_lAccessWrite && p_stSeq->lAccessMode != SEQ_C_lAccessReadWrite)
    return SEQ_C_lErrAccess;
  // Marks the whole frame; the channel number is only checked for range. Nothing is written yet:
  // the frame goes out at the next seek, begin or close, with whatever the keyframes hold by then.
  fn_p_stData(p_stSeq)->lDirty = 1;
  return 0;
}

// Finishes the file and frees all that fn_lOpen attached to the sequence. The teardown runs to its
// end whatever fails on the way, so the sequence is not to be used after an error either.
int32_t fn_lClose(stSeqSequence *p_stSeq) {
  if (p_stSeq == nullptr) return SEQ_C_lErrArgument;
  if (p_stSeq->p_vDriverData == nullptr || p_stSeq->lDriver != g_lSeqFileDriver || p_stSeq->szName == nullptr)
    return SEQ_C_lErrNotOpen;
  stSeqFileData *p_stData = fn_p_stData(p_stSeq);
  // Without an open file there is nothing to complete. The sequence is still freed, yet the caller
  // gets the not-open code.
  int32_t lResult = SEQ_C_lErrNotOpen;
  if (p_stData->hFile != nullptr) {
    lResult = fn_lCompleteFile(p_stSeq);
    const int32_t lClose = fn_lCloseFile(p_stSeq);
    // The first failure is the one reported; the file is closed in either case.
    if (lResult == 0) lResult = lClose;
  }
  // The driver record goes before the channels, since its states are freed by the channel types.
  fn_vFreeData(p_stSeq, p_stData);
  p_stSeq->p_vDriverData = nullptr;
  fn_vFreeExtra(p_stSeq->p_stExtra);
  p_stSeq->p_stExtra = nullptr;
  SEQ_fn_lTearDownChannels(p_stSeq);
  return lResult;
}

int32_t fn_lDelete(const char *szName) {
  char a_cPath[2 * SEQ_C_ulNameSize];
  // Only the copy's own path is built, so the installation's file of the same name stays, and may
  // be the one read from then on.
  if (!SEQ_fn_bSequencePath(szName, a_cPath, sizeof a_cPath)) return -1;
  return fn_stFs().p_fn_bDelete(a_cPath) ? 0 : -1;
}

int32_t fn_lExists(const char *szName) {
  int32_t lStatus = SEQ_C_lFsFailed;
  // Existence is tested by opening for reading, which includes the fallback to the installation's
  // file. A sequence can therefore exist here while fn_lMove, which looks at the own path alone,
  // does not find it.
  void *hFile = fn_hOpenSequenceFile(szName, SEQ_C_lFsRead, &lStatus);
  if (hFile != nullptr) {
    fn_stFs().p_fn_bClose(hFile);
    return 0;
  }
  // A file that is there but cannot be opened, or a name that is refused, gives -1 and is not
  // reported as missing.
  return lStatus == SEQ_C_lFsMissing ? SEQ_C_lErrNoSuchDriver : -1;
}

// Rename and copy: both paths, -11 without the old file, -10 when the new one exists.
int32_t fn_lMove(const char *szOld, const char *szNew, bool bCopy) {
  if (szOld == nullptr || szNew == nullptr) return SEQ_C_lErrArgument;
  char a_cOld[2 * SEQ_C_ulNameSize];
  char a_cNew[2 * SEQ_C_ulNameSize];
  if (!SEQ_fn_bSequencePath(szOld, a_cOld, sizeof a_cOld) || !SEQ_fn_bSequencePath(szNew, a_cNew, sizeof a_cNew))
    return SEQ_C_lErrArgument;
  if (fn_stFs().p_fn_lStatus(a_cOld) != SEQ_C_lFsOk) return SEQ_C_lErrNoSuchDriver;
  if (fn_stFs().p_fn_lStatus(a_cNew) == SEQ_C_lFsOk) return SEQ_C_lErrNameTaken;
  if (bCopy) return fn_stFs().p_fn_bCopy(a_cOld, a_cNew) ? 0 : -1;
  const int32_t lStatus = fn_stFs().p_fn_lRename(a_cOld, a_cNew);
  // The rename can itself find the new name taken, for instance if the file appeared after the
  // test above; that gives the same code as the test.
  return lStatus == SEQ_C_lFsOk ? 0 : (lStatus == SEQ_C_lFsExists ? SEQ_C_lErrNameTaken : -1);
}

int32_t fn_lRename(const char *szOld, const char *szNew) { return fn_lMove(szOld, szNew, false); }
int32_t fn_lCopy(const char *szOld, const char *szNew) { return fn_lMove(szOld, szNew, true); }

// The entries are matched by position, so their order has to follow the members of
// stSeqStorageDriver. In use, create makes the file, open builds the sequence, a begin entry opens
// the handle, seeks and marks work on frames, and close stores the last marked frame and completes
// the header.
stSeqStorageDriver s_stFileDriver = {
    fn_lInit,       fn_lCreate,    fn_lOpen,           fn_lClose,       fn_lDelete,   fn_lExists,
    fn_lBeginWrite, fn_lBeginRead, fn_lBeginReadWrite, fn_lRewind,      fn_lGetFrame, fn_lSeek,
    fn_lNext,       fn_lPrevious,  fn_lReadChannel,    fn_lMarkChannel, fn_lRename,   fn_lCopy};

} // namespace

int32_t SEQ_fn_lRegisterFileDriver() {
  const int32_t lResult = SEQ_fn_lRegisterStorageDriver(&s_stFileDriver);
  // A failed registration resets the number to -1, while the caller gets the registry's own code.
  g_lSeqFileDriver = lResult >= 0 ? lResult : -1;
  return lResult;
}

int32_t SEQ_fn_lFileDriverQuery(int32_t lWhat) { return lWhat == 4 ? -2 : -1; }

bool SEQ_fn_bSequencePath(const char *szName, char *szPath, size_t ulSize) {
  // The output is written only when every test here has passed; after false its contents are not
  // to be used.
  if (szName == nullptr || szName[0] == '\0' || szPath == nullptr) return false;
  // Mend: a sequence name is a file name: separators and dot names would leave the sequence folder.
  if (std::strpbrk(szName, "/\\:") != nullptr || std::strcmp(szName, ".") == 0 || std::strcmp(szName, "..") == 0)
    return false;
  const size_t ulFolder = std::strlen(g_szSeqFolder);
  const size_t ulName = std::strlen(szName);
  // The 5 covers ".seq" and the closing zero: a folder of 10 characters and a name of 4 need 19
  // bytes. No separator is put between them, so g_szSeqFolder has to end in one already.
  if (ulFolder + ulName + 5 > ulSize) return false;
  std::memcpy(szPath, g_szSeqFolder, ulFolder);
  std::memcpy(szPath + ulFolder, szName, ulName);
  std::memcpy(szPath + ulFolder + ulName, ".seq", 5);
  return true;
}

// For headers filled by SEQ_fn_lReadFileHeader, which own all their arrays. A header with borrowed
// arrays, such as the one in fn_lCreate, must not come here.
void SEQ_fn_vFreeFileHeader(stSeqHeader *p_stHeader) {
  if (p_stHeader == nullptr) return;
  // The blocks go before the array that points to them, and lNbChannels has to match the length of
  // that array.
  if (p_stHeader->a_p_vParameters != nullptr)
    for (int32_t c = 0; c < p_stHeader->lNbChannels; ++c) SEQ_fn_vHeapRelease(p_stHeader->a_p_vParameters[c]);
  SEQ_fn_vHeapRelease(p_stHeader->a_p_vParameters);
  SEQ_fn_vHeapRelease(p_stHeader->a_lParameterSizes);
  SEQ_fn_vHeapRelease(p_stHeader->a_lVariants);
  SEQ_fn_vHeapRelease(p_stHeader->a_lTypes);
  SEQ_fn_vHeapRelease(p_stHeader->p_vExtraData);
  // Cleared so that the header holds no pointers to freed memory and can be filled again.
  p_stHeader->a_p_vParameters = nullptr;
  p_stHeader->a_lParameterSizes = nullptr;
  p_stHeader->a_lVariants = nullptr;
  p_stHeader->a_lTypes = nullptr;
  p_stHeader->p_vExtraData = nullptr;
}

// Writes the whole header at the start of the file and puts the magic words and the offsets it
// worked out into the caller's structure. A header read, changed and written back keeps its length
// only if the parameters and the extra size stay the same.
int32_t SEQ_fn_lWriteFileHeader(stSeqHeader *p_stHeader, void *hFile) {
  if (p_stHeader == nullptr || hFile == nullptr) return SEQ_C_lErrArgument;
  const stSeqFileSystem &stFs = fn_stFs();
  p_stHeader->ulMagic1 = SEQ_C_ulMagic1;
  p_stHeader->ulMagic2 = SEQ_C_ulMagic2;
  const int32_t lVersion = p_stHeader->lVersion;
  if (lVersion != 2 && lVersion != 3) return SEQ_C_lErrVersion;
  // Both offsets stay 0 if the header is refused further on; they are set once the layout is
  // complete.
  p_stHeader->lDataOffset = 0;
  p_stHeader->lExtraOffset = 0;
  if (p_stHeader->a_lTypes == nullptr || p_stHeader->a_lVariants == nullptr ||
      p_stHeader->a_lParameterSizes == nullptr || p_stHeader->a_p_vParameters == nullptr)
    return SEQ_C_lErrArgument;
  // The header, the channel table and the extra block are laid out in memory, offsets
  // included, and reach the file in one write: the same bytes as field by field.
  std::vector<uint8_t> a_uc;
  // Reserved only to save regrowing: 12 bytes a channel cover type, variant and size, and the
  // vector grows by itself for the parameters.
  a_uc.reserve(static_cast<size_t>(SEQ_C_lHeaderSizeV3) + 4 +
               (p_stHeader->lExtraSize > 0 ? static_cast<size_t>(p_stHeader->lExtraSize) : 0) +
               12 * static_cast<size_t>(p_stHeader->lNbChannels > 0 ? p_stHeader->lNbChannels : 0));
  // Lowest byte first, the counterpart of fn_bReadWord: 513 goes out as 01 02 00 00.
  const auto fn_vWord = [&a_uc](uint32_t ul) {
    for (int i = 0; i < 4; ++i) a_uc.push_back(static_cast<uint8_t>(ul >> (8 * i)));
  };
  const auto fn_vBytes = [&a_uc](const void *p_v, int32_t lSize) {
    const uint8_t *p_uc = static_cast<const uint8_t *>(p_v);
    a_uc.insert(a_uc.end(), p_uc, p_uc + lSize);
  };
  fn_vWord(SEQ_C_ulMagic1);
  fn_vWord(SEQ_C_ulMagic2);
  fn_vWord(static_cast<uint32_t>(lVersion));
  if (lVersion == 3) {
    fn_vWord(static_cast<uint32_t>(p_stHeader->lKind));
    fn_vWord(static_cast<uint32_t>(p_stHeader->lFlags));
    fn_vWord(static_cast<uint32_t>(p_stHeader->lTag));
  }
  // The two offsets come before the data they describe, so zeros hold their place until the rest
  // has been laid out.
  const size_t ulOffsets = a_uc.size();
  fn_vWord(0);
  fn_vWord(0);
  fn_vWord(static_cast<uint32_t>(p_stHeader->lNbChannels));
  fn_vWord(static_cast<uint32_t>(p_stHeader->lFrameLimit));
  if (lVersion == 3) fn_vWord(static_cast<uint32_t>(p_stHeader->lNbFrames));
  for (int32_t c = 0; c < p_stHeader->lNbChannels; ++c) {
    const int32_t lSize = p_stHeader->a_lParameterSizes[c];
    fn_vWord(static_cast<uint32_t>(p_stHeader->a_lTypes[c]));
    if (lVersion == 3) fn_vWord(static_cast<uint32_t>(p_stHeader->a_lVariants[c]));
    // The size is written as given, even when negative; the reader treats any size of 0 or less as
    // "no parameters".
    fn_vWord(static_cast<uint32_t>(lSize));
    if (lSize > 0) {
      if (p_stHeader->a_p_vParameters[c] == nullptr) return SEQ_C_lErrArgument;
      fn_vBytes(p_stHeader->a_p_vParameters[c], lSize);
    }
  }
  // The extra offset points at the size word and not at the block itself, and that word is written
  // even when there is no block.
  const size_t ulExtraOffset = a_uc.size();
  fn_vWord(static_cast<uint32_t>(p_stHeader->lExtraSize));
  if (p_stHeader->lExtraSize > 0) {
    if (p_stHeader->p_vExtraData == nullptr) return SEQ_C_lErrArgument;
    fn_vBytes(p_stHeader->p_vExtraData, p_stHeader->lExtraSize);
  }
  // The frames begin directly behind the extra block: an offset of 200 and a block of 16 bytes put
  // the data at 200 + 4 + 16 = 220.
  const size_t ulDataOffset = a_uc.size();
  // Mend: offsets must fit their 32-bit fields.
  if (ulDataOffset > static_cast<size_t>(C_llMaxOffset)) return SEQ_C_lErrWrite;
  p_stHeader->lExtraOffset = static_cast<int32_t>(ulExtraOffset);
  p_stHeader->lDataOffset = static_cast<int32_t>(ulDataOffset);
  // Fills the reserved words, the data offset first and the extra offset 4 bytes on, in the byte
  // order used by fn_vWord.
  for (int i = 0; i < 4; ++i) {
    a_uc[ulOffsets + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(ulDataOffset) >> (8 * i));
    a_uc[ulOffsets + 4 + static_cast<size_t>(i)] =
        static_cast<uint8_t>(static_cast<uint32_t>(ulExtraOffset) >> (8 * i));
  }
  if (!stFs.p_fn_bSeek(hFile, 0) || !fn_bWriteBytes(hFile, a_uc.data(), static_cast<int64_t>(a_uc.size())))
    return SEQ_C_lErrWrite;
  // The file position ends behind the offset fields, where the field-by-field writer left it.
  const int64_t llField = lVersion == 2 ? SEQ_C_lDataOffsetFieldV2 : SEQ_C_lDataOffsetFieldV3;
  if (!stFs.p_fn_bSeek(hFile, llField + 8) || stFs.p_fn_llTell(hFile) != llField + 8) return -1;
  return 0;
}

// Reads the header from the start of the file and checks it against the file length and the
// registered types. On success the caller owns the arrays and the file stands at the first frame;
// on failure nothing is left to free.
int32_t SEQ_fn_lReadFileHeader(stSeqHeader *p_stHeader, void *hFile) {
  if (p_stHeader == nullptr || hFile == nullptr) return SEQ_C_lErrArgument;
  const stSeqFileSystem &stFs = fn_stFs();
  stSeqHeader &st = *p_stHeader;
  // Cleared before the first test, so a header returned early with an error holds no stray
  // pointers.
  st.a_lTypes = st.a_lVariants = st.a_lParameterSizes = nullptr;
  st.a_p_vParameters = nullptr;
  st.p_vExtraData = nullptr;
  st.lExtraSize = 0;
  if (!stFs.p_fn_bSeek(hFile, 0) || !fn_bReadWord(hFile, &st.ulMagic1) || !fn_bReadWord(hFile, &st.ulMagic2) ||
      st.ulMagic1 != SEQ_C_ulMagic1 || st.ulMagic2 != SEQ_C_ulMagic2)
    return SEQ_C_lErrNotSequenceFile;
  if (!fn_bReadLong(hFile, &st.lVersion)) return SEQ_C_lErrRead;
  // Version 2 has no fields for these three, so they get fixed values; flags of 0 mean that its
  // frames are of fixed size.
  if (st.lVersion == 2) {
    st.lKind = 2;
    st.lFlags = 0;
    st.lTag = 1;
  } else if (st.lVersion == 3) {
    if (!fn_bReadLong(hFile, &st.lKind) || !fn_bReadLong(hFile, &st.lFlags) || !fn_bReadLong(hFile, &st.lTag))
      return SEQ_C_lErrRead;
  } else {
    return SEQ_C_lErrVersion;
  }
  if (!fn_bReadLong(hFile, &st.lDataOffset) || !fn_bReadLong(hFile, &st.lExtraOffset) ||
      !fn_bReadLong(hFile, &st.lNbChannels) || !fn_bReadLong(hFile, &st.lFrameLimit))
    return SEQ_C_lErrRead;
  // Version 2 stores no count: it stays 0 here and fn_lOpen works it out from the file length.
  st.lNbFrames = 0;
  if (st.lVersion == 3 && !fn_bReadLong(hFile, &st.lNbFrames)) return SEQ_C_lErrRead;
  const int64_t llLength = stFs.p_fn_llLength(hFile);
  const int64_t llHeader = st.lVersion == 2 ? SEQ_C_lHeaderSizeV2 : SEQ_C_lHeaderSizeV3;
  // Refused: what the file cannot hold or the recorder cannot use.
  if (st.lNbChannels <= 0 || st.lNbChannels > SEQ_C_lNbMaxListChannels || (st.lKind != 2 && st.lKind != 3) ||
      st.lNbFrames < 0 || st.lExtraOffset < llHeader || st.lDataOffset < st.lExtraOffset || st.lDataOffset > llLength)
    return SEQ_C_lErrHeaderOffsets;
  const size_t ulCount = static_cast<size_t>(st.lNbChannels);
  int32_t *a_lTypes = static_cast<int32_t *>(SEQ_fn_p_vHeapAlloc(sizeof(int32_t) * ulCount));
  int32_t *a_lVariants = static_cast<int32_t *>(SEQ_fn_p_vHeapAlloc(sizeof(int32_t) * ulCount));
  int32_t *a_lSizes = static_cast<int32_t *>(SEQ_fn_p_vHeapAlloc(sizeof(int32_t) * ulCount));
  void **a_p_vParameters = static_cast<void **>(SEQ_fn_p_vHeapAlloc(sizeof(void *) * ulCount));
  void *p_vExtra = nullptr;
  int32_t lExtraSize = 0;
  int32_t lResult = 0;
  if (a_lTypes == nullptr || a_lVariants == nullptr || a_lSizes == nullptr || a_p_vParameters == nullptr)
    lResult = SEQ_C_lErrMemory;
  // Blocks are added channel by channel; the zeros let the cleanup after a failure midway tell
  // which of them exist.
  if (a_p_vParameters != nullptr) std::memset(a_p_vParameters, 0, sizeof(void *) * ulCount);
  int64_t llFrameSize = 0;
  for (int32_t c = 0; lResult == 0 && c < st.lNbChannels; ++c) {
    // Version 2 stores no variant, so -1 stands for it in the size questions below.
    a_lVariants[c] = -1;
    if (!fn_bReadLong(hFile, &a_lTypes[c]) || (st.lVersion == 3 && !fn_bReadLong(hFile, &a_lVariants[c])) ||
        !fn_bReadLong(hFile, &a_lSizes[c])) {
      lResult = SEQ_C_lErrRead;
      break;
    }
    // The type has to be registered before its sizes are asked for; a file with an unknown type
    // cannot be split into keyframes.
    if (SEQ_fn_p_stGetType(a_lTypes[c]) == nullptr) {
      lResult = SEQ_C_lErrFailure;
      break;
    }
    const int32_t lExpected = SEQ_fn_lParameterSize(a_lTypes[c], a_lVariants[c]);
    // Sizes of 0 or less count as equal: -1 in the file matches an expected 0, while 8 against an
    // expected 12 is refused, because the parameters would be read with the wrong layout.
    if ((a_lSizes[c] > 0 ? a_lSizes[c] : 0) != (lExpected > 0 ? lExpected : 0)) {
      lResult = SEQ_C_lErrHeaderOffsets;
      break;
    }
    if (a_lSizes[c] > 0) {
      a_p_vParameters[c] = SEQ_fn_p_vHeapAlloc(static_cast<size_t>(a_lSizes[c]));
      if (a_p_vParameters[c] == nullptr) lResult = SEQ_C_lErrMemory;
      else if (!fn_bReadBytes(hFile, a_p_vParameters[c], a_lSizes[c])) lResult = SEQ_C_lErrRead;
    }
    if (lResult == 0) {
      // Asked for with the parameters just read, since the size may depend on them. A negative
      // answer refuses the file.
      const int32_t lSize = SEQ_fn_lFixedKeyframeSize(a_lTypes[c], a_lVariants[c], a_p_vParameters[c], nullptr);
      if (lSize < 0) lResult = SEQ_C_lErrHeaderOffsets;
      llFrameSize += lSize;
    }
  }
  const bool bVariable = (st.lFlags & SEQ_C_lFlagVariable) != 0;
  // A fixed-size frame of no bytes cannot be counted; one that the file cannot hold is a lie.
  if (lResult == 0 && !bVariable && (llFrameSize <= 0 || st.lNbFrames > (llLength - st.lDataOffset) / llFrameSize))
    lResult = SEQ_C_lErrHeaderOffsets;
  // The channel table has to end exactly where the extra block is said to start, the layout
  // SEQ_fn_lWriteFileHeader makes; a gap or an overlap is refused.
  if (lResult == 0 && stFs.p_fn_llTell(hFile) != st.lExtraOffset) lResult = SEQ_C_lErrHeaderOffsets;
  if (lResult == 0 && !fn_bReadLong(hFile, &lExtraSize)) lResult = SEQ_C_lErrRead;
  if (lResult == 0 && lExtraSize >= 1) {
    // The 4 is the size word. The sum is made in 64 bits, so a huge size cannot wrap round and
    // pass, and it is tested before memory is asked for.
    if (static_cast<int64_t>(st.lExtraOffset) + 4 + lExtraSize > st.lDataOffset) lResult = SEQ_C_lErrHeaderOffsets;
    else if ((p_vExtra = SEQ_fn_p_vHeapAlloc(static_cast<size_t>(lExtraSize))) == nullptr) lResult = SEQ_C_lErrMemory;
    else if (!fn_bReadBytes(hFile, p_vExtra, lExtraSize)) lResult = SEQ_C_lErrRead;
  }
  // The same test for the end of the extra block. It also leaves the file standing at the first
  // frame.
  if (lResult == 0 && stFs.p_fn_llTell(hFile) != st.lDataOffset) lResult = SEQ_C_lErrHeaderOffsets;
  // Handed over even after a failure, so that the cleanup below reaches everything allocated so
  // far.
  st.a_lTypes = a_lTypes;
  st.a_lVariants = a_lVariants;
  st.a_lParameterSizes = a_lSizes;
  st.a_p_vParameters = a_p_vParameters;
  st.lExtraSize = lExtraSize;
  st.p_vExtraData = p_vExtra;
  if (lResult != 0) {
    // Only the arrays this reader made are freed; counts past the failure are null.
    SEQ_fn_vFreeFileHeader(&st);
    // Keeps the size in step with the extra pointer, which the cleanup has just set to null.
    st.lExtraSize = 0;
  }
  return lResult;
}
