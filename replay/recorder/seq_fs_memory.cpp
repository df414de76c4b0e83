// The file driver's file system held in memory, for tests and fuzzing: files are byte
// vectors by exact path; an update or a created file is a private copy that replaces the
// stored file when it is closed.
#include <map>
#include <string>
#include <vector>

#include "replay/recorder/seq_fs.h"

namespace {

// Path to bytes of each stored file, shared by the functions below. An open copies bytes out and a
// writable close moves them back in, so no handle points into this map: a file can be deleted,
// renamed or cleared while open, and of two writers of one path the last to close wins.
std::map<std::string, std::vector<uint8_t>> s_mapFiles;
// Raised only once an open has succeeded and lowered by each close; clearing the stored files
// leaves it alone.
int32_t s_lOpen = 0;

struct stMemFile {
  std::string szPath;
  std::vector<uint8_t> a_ucData;
  // May lie past the end of the bytes, since a seek checks only for a negative offset.
  int64_t llPosition;
  bool bWritable;
};

stMemFile *fn_p_st(void *h) { return static_cast<stMemFile *>(h); }

void *fn_p_vOpen(const char *szPath, int32_t lMode, int32_t *p_lStatus) {
  int32_t lStatus = SEQ_C_lFsFailed;
  if (p_lStatus == nullptr) p_lStatus = &lStatus;
  *p_lStatus = SEQ_C_lFsFailed;
  if (szPath == nullptr || szPath[0] == '\0') return nullptr;
  // Removed before the mode is compared: 0x102 becomes 2, a plain update.
  lMode &= ~SEQ_C_lFsScratch; // nothing here outlives the program
  stMemFile *p_st = new stMemFile{szPath, {}, 0, lMode != SEQ_C_lFsRead};
  if (lMode == SEQ_C_lFsRead || lMode == SEQ_C_lFsUpdate) {
    const auto xIt = s_mapFiles.find(szPath);
    if (xIt == s_mapFiles.end()) {
      *p_lStatus = SEQ_C_lFsMissing;
      delete p_st;
      return nullptr;
    }
    p_st->a_ucData = xIt->second;
  } else if (lMode != SEQ_C_lFsCreate) {
    // An unknown mode leaves the status at SEQ_C_lFsFailed, set above.
    delete p_st;
    return nullptr;
  }
  *p_lStatus = SEQ_C_lFsOk;
  ++s_lOpen;
  return p_st;
}

int64_t fn_llRead(void *h, void *p_vDest, int64_t llCount) {
  stMemFile *p_st = fn_p_st(h);
  if (llCount < 0) return -1;
  const int64_t llSize = static_cast<int64_t>(p_st->a_ucData.size());
  // At or past the end there is nothing left, which gives 0 and not -1. With 10 bytes, position 8
  // and a count of 5, 2 bytes are read.
  int64_t llDone = p_st->llPosition >= llSize ? 0 : llSize - p_st->llPosition;
  if (llDone > llCount) llDone = llCount;
  for (int64_t i = 0; i < llDone; ++i)
    static_cast<uint8_t *>(p_vDest)[i] = p_st->a_ucData[static_cast<size_t>(p_st->llPosition + i)];
  p_st->llPosition += llDone;
  return llDone;
}

int64_t fn_llWrite(void *h, const void *p_vSource, int64_t llCount) {
  stMemFile *p_st = fn_p_st(h);
  if (llCount < 0 || !p_st->bWritable) return -1;
  // Files of the tests and fuzzers stay small.
  if (p_st->llPosition + llCount > (int64_t{1} << 30)) return -1;
  const size_t ulEnd = static_cast<size_t>(p_st->llPosition + llCount);
  // Grows only, with zeros in any gap a seek left: 4 bytes, position 10 and a count of 2 give 12
  // bytes, 4 to 9 being zero.
  if (p_st->a_ucData.size() < ulEnd) p_st->a_ucData.resize(ulEnd, 0);
  for (int64_t i = 0; i < llCount; ++i)
    p_st->a_ucData[static_cast<size_t>(p_st->llPosition + i)] = static_cast<const uint8_t *>(p_vSource)[i];
  p_st->llPosition += llCount;
  return llCount;
}

bool fn_bSeek(void *h, int64_t llOffset) {
  if (llOffset < 0) return false;
  fn_p_st(h)->llPosition = llOffset;
  return true;
}

int64_t fn_llTell(void *h) { return fn_p_st(h)->llPosition; }
int64_t fn_llLength(void *h) { return static_cast<int64_t>(fn_p_st(h)->a_ucData.size()); }

bool fn_bTruncate(void *h, int64_t llLength) {
  stMemFile *p_st = fn_p_st(h);
  if (llLength < 0 || llLength > (int64_t{1} << 30) || !p_st->bWritable) return false;
  // The position stays, even when it now lies past the end.
  p_st->a_ucData.resize(static_cast<size_t>(llLength), 0);
  return true;
}

bool fn_bClose(void *h) {
  stMemFile *p_st = fn_p_st(h);
  // Stored even when nothing was written: a create closed at once leaves an empty file, and an
  // update brings back a file deleted meanwhile.
  if (p_st->bWritable) s_mapFiles[p_st->szPath] = std::move(p_st->a_ucData);
  delete p_st;
  --s_lOpen;
  return true;
}

bool fn_bDelete(const char *szPath) { return szPath != nullptr && s_mapFiles.erase(szPath) == 1; }

int32_t fn_lRename(const char *szOld, const char *szNew) {
  if (szOld == nullptr || szNew == nullptr) return SEQ_C_lFsFailed;
  const auto xIt = s_mapFiles.find(szOld);
  if (xIt == s_mapFiles.end()) return SEQ_C_lFsMissing;
  // Also the answer when both names are the same.
  if (s_mapFiles.count(szNew) != 0) return SEQ_C_lFsExists;
  // Taken out before the erase, which destroys the entry and its vector.
  std::vector<uint8_t> a_uc = std::move(xIt->second);
  s_mapFiles.erase(xIt);
  s_mapFiles[szNew] = std::move(a_uc);
  return SEQ_C_lFsOk;
}

bool fn_bCopy(const char *szFrom, const char *szTo) {
  if (szFrom == nullptr || szTo == nullptr) return false;
  const auto xIt = s_mapFiles.find(szFrom);
  if (xIt == s_mapFiles.end()) return false;
  const std::vector<uint8_t> a_uc = xIt->second;
  s_mapFiles[szTo] = a_uc;
  return true;
}

int32_t fn_lFileStatus(const char *szPath) {
  if (szPath == nullptr) return SEQ_C_lFsFailed;
  return s_mapFiles.count(szPath) != 0 ? SEQ_C_lFsOk : SEQ_C_lFsMissing;
}

} // namespace

// Positional, in the field order of stSeqFileSystem. Tell and length share a signature, as do seek
// and truncate, so swapping them would still compile.
const stSeqFileSystem SEQ_g_stMemoryFiles = {fn_p_vOpen, fn_llRead,   fn_llWrite,   fn_bSeek,
                                             fn_llTell,  fn_llLength, fn_bTruncate, fn_bClose,
                                             fn_bDelete, fn_lRename,  fn_bCopy,     fn_lFileStatus};

void SEQ_fn_vClearMemoryFiles() { s_mapFiles.clear(); }

bool SEQ_fn_bPutMemoryFile(const char *szPath, const uint8_t *p_ucData, size_t ulSize) {
  if (szPath == nullptr || (p_ucData == nullptr && ulSize != 0)) return false;
  s_mapFiles[szPath] = std::vector<uint8_t>(p_ucData, p_ucData + ulSize);
  return true;
}

const uint8_t *SEQ_fn_p_ucGetMemoryFile(const char *szPath, size_t *p_ulSize) {
  const auto xIt = szPath == nullptr ? s_mapFiles.end() : s_mapFiles.find(szPath);
  if (xIt == s_mapFiles.end()) return nullptr;
  if (p_ulSize != nullptr) *p_ulSize = xIt->second.size();
  // An empty vector may give a null pointer, which callers would take for a missing file.
  static const uint8_t s_ucEmpty = 0;
  return xIt->second.empty() ? &s_ucEmpty : xIt->second.data();
}

int32_t SEQ_fn_lOpenMemoryFiles() { return s_lOpen; }
