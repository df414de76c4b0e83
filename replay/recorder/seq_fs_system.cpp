// The file driver's file system on the system's files (platform/plat_file.h).
//
// A sequence is recorded a frame at a time, a few kilobytes each: the writes that follow one
// another in a file are held back and written in one go once SEQ_C_llHeldWriteMax bytes are
// held, before anything reads, measures or cuts the file, and at its close. The bytes of the
// file are those of one write per call. A created or updated file replaces the stored one
// only at its close, so what the stored files hold at any moment is the same as without
// holding. Held bytes that cannot be written fail the next write, or else the close.
#include <cstring>
#include <vector>

#include "platform/plat_file.h"
#include "platform/plat_path.h"
#include "replay/recorder/seq_fs.h"

namespace {

struct stSystemFile {
  PLT_stFile *p_stFile;
  bool bWritable;
  bool bHeldFailed;              // held bytes could not be written since the last write
  int64_t llHeldAt;              // the file position of the first held byte
  std::vector<uint8_t> a_ucHeld; // bytes written by the caller, not yet by the system
};

int32_t fn_lStatus(int32_t lPlatform) {
  switch (lPlatform) {
  case PLT_C_lFileOk: return SEQ_C_lFsOk;
  case PLT_C_lFileMissing: return SEQ_C_lFsMissing;
  case PLT_C_lFileExists: return SEQ_C_lFsExists;
  default: return SEQ_C_lFsFailed;
  }
}

stSystemFile *fn_p_st(void *h) { return static_cast<stSystemFile *>(h); }

// Writes the held bytes at their place; the file position stays. False when they could not all be written.
bool fn_bWriteHeld(stSystemFile *p_st) {
  if (p_st->a_ucHeld.empty()) return true;
  const int64_t llSize = static_cast<int64_t>(p_st->a_ucHeld.size());
  const int64_t llPosition = PLT_fn_llTellFile(p_st->p_stFile);
  bool bOk = PLT_fn_bSeekFile(p_st->p_stFile, p_st->llHeldAt) &&
             PLT_fn_llWriteFile(p_st->p_stFile, p_st->a_ucHeld.data(), llSize) == llSize;
  bOk = PLT_fn_bSeekFile(p_st->p_stFile, llPosition) && bOk;
  p_st->a_ucHeld.clear();
  if (!bOk) p_st->bHeldFailed = true;
  return bOk;
}

void *fn_p_vOpen(const char *szPath, int32_t lMode, int32_t *p_lStatus) {
  const int32_t lScratch = (lMode & SEQ_C_lFsScratch) != 0 ? PLT_C_lFileScratch : 0;
  lMode &= ~SEQ_C_lFsScratch;
  const int32_t lPlatformMode = lMode == SEQ_C_lFsRead
                                    ? PLT_C_lFileRead
                                    : (lMode == SEQ_C_lFsUpdate ? PLT_C_lFileUpdate : PLT_C_lFileCreate) | lScratch;
  int32_t lStatus = PLT_C_lFileFailed;
  PLT_stFile *p_stFile = PLT_fn_p_stOpenFile(szPath, lPlatformMode, &lStatus);
  if (p_lStatus != nullptr) *p_lStatus = fn_lStatus(lStatus);
  if (p_stFile == nullptr) return nullptr;
  return new stSystemFile{p_stFile, lMode != SEQ_C_lFsRead, false, 0, {}};
}

int64_t fn_llRead(void *h, void *p, int64_t ll) {
  fn_bWriteHeld(fn_p_st(h));
  return PLT_fn_llReadFile(fn_p_st(h)->p_stFile, p, ll);
}

int64_t fn_llWrite(void *h, const void *p, int64_t ll) {
  stSystemFile *p_st = fn_p_st(h);
  if (!p_st->bWritable || ll < 0) return PLT_fn_llWriteFile(p_st->p_stFile, p, ll);
  const int64_t llAt = PLT_fn_llTellFile(p_st->p_stFile);
  const int64_t llHeld = static_cast<int64_t>(p_st->a_ucHeld.size());
  if (llHeld > 0 && (llAt != p_st->llHeldAt + llHeld || llHeld + ll > SEQ_C_llHeldWriteMax)) fn_bWriteHeld(p_st);
  if (p_st->bHeldFailed) {
    p_st->bHeldFailed = false;
    return -1;
  }
  if (ll >= SEQ_C_llHeldWriteMax) return PLT_fn_llWriteFile(p_st->p_stFile, p, ll);
  if (p_st->a_ucHeld.empty()) {
    p_st->llHeldAt = llAt;
    p_st->a_ucHeld.reserve(static_cast<size_t>(SEQ_C_llHeldWriteMax));
  }
  const uint8_t *p_ucFrom = static_cast<const uint8_t *>(p);
  p_st->a_ucHeld.insert(p_st->a_ucHeld.end(), p_ucFrom, p_ucFrom + ll);
  PLT_fn_bSeekFile(p_st->p_stFile, llAt + ll);
  return ll;
}

bool fn_bSeek(void *h, int64_t ll) { return PLT_fn_bSeekFile(fn_p_st(h)->p_stFile, ll); }
int64_t fn_llTell(void *h) { return PLT_fn_llTellFile(fn_p_st(h)->p_stFile); }

int64_t fn_llLength(void *h) {
  fn_bWriteHeld(fn_p_st(h));
  return PLT_fn_llFileLength(fn_p_st(h)->p_stFile);
}

bool fn_bTruncate(void *h, int64_t ll) {
  fn_bWriteHeld(fn_p_st(h));
  return PLT_fn_bTruncateFile(fn_p_st(h)->p_stFile, ll);
}

bool fn_bClose(void *h) {
  stSystemFile *p_st = fn_p_st(h);
  const bool bHeld = fn_bWriteHeld(p_st) && !p_st->bHeldFailed;
  const bool bOk = PLT_fn_bCloseFile(p_st->p_stFile) && bHeld;
  delete p_st;
  return bOk;
}

bool fn_bDelete(const char *sz) { return PLT_fn_bDeleteFile(sz); }
int32_t fn_lRename(const char *szOld, const char *szNew) { return fn_lStatus(PLT_fn_lRenameFile(szOld, szNew)); }
bool fn_bCopy(const char *szFrom, const char *szTo) { return PLT_fn_bCopyFile(szFrom, szTo); }
int32_t fn_lFileStatus(const char *sz) { return fn_lStatus(PLT_fn_lFileStatus(sz)); }

} // namespace

const stSeqFileSystem SEQ_g_stSystemFiles = {fn_p_vOpen, fn_llRead,   fn_llWrite,   fn_bSeek,
                                             fn_llTell,  fn_llLength, fn_bTruncate, fn_bClose,
                                             fn_bDelete, fn_lRename,  fn_bCopy,     fn_lFileStatus};
const stSeqFileSystem *SEQ_g_p_stFileSystem = &SEQ_g_stSystemFiles;
