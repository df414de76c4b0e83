// The file driver's file system on the system's files (platform/plat_file.h).
#include "platform/plat_file.h"
#include "platform/plat_path.h"
#include "replay/recorder/seq_fs.h"

namespace {

int32_t fn_lStatus(int32_t lPlatform) {
  switch (lPlatform) {
  case PLT_C_lFileOk: return SEQ_C_lFsOk;
  case PLT_C_lFileMissing: return SEQ_C_lFsMissing;
  case PLT_C_lFileExists: return SEQ_C_lFsExists;
  default: return SEQ_C_lFsFailed;
  }
}

void *fn_p_vOpen(const char *szPath, int32_t lMode, int32_t *p_lStatus) {
  const int32_t lPlatformMode =
      lMode == SEQ_C_lFsRead ? PLT_C_lFileRead : (lMode == SEQ_C_lFsUpdate ? PLT_C_lFileUpdate : PLT_C_lFileCreate);
  int32_t lStatus = PLT_C_lFileFailed;
  PLT_stFile *p_st = PLT_fn_p_stOpenFile(szPath, lPlatformMode, &lStatus);
  if (p_lStatus != nullptr) *p_lStatus = fn_lStatus(lStatus);
  return p_st;
}

PLT_stFile *fn_p_st(void *h) { return static_cast<PLT_stFile *>(h); }
int64_t fn_llRead(void *h, void *p, int64_t ll) { return PLT_fn_llReadFile(fn_p_st(h), p, ll); }
int64_t fn_llWrite(void *h, const void *p, int64_t ll) { return PLT_fn_llWriteFile(fn_p_st(h), p, ll); }
bool fn_bSeek(void *h, int64_t ll) { return PLT_fn_bSeekFile(fn_p_st(h), ll); }
int64_t fn_llTell(void *h) { return PLT_fn_llTellFile(fn_p_st(h)); }
int64_t fn_llLength(void *h) { return PLT_fn_llFileLength(fn_p_st(h)); }
bool fn_bTruncate(void *h, int64_t ll) { return PLT_fn_bTruncateFile(fn_p_st(h), ll); }
bool fn_bClose(void *h) { return PLT_fn_bCloseFile(fn_p_st(h)); }
bool fn_bDelete(const char *sz) { return PLT_fn_bDeleteFile(sz); }
int32_t fn_lRename(const char *szOld, const char *szNew) { return fn_lStatus(PLT_fn_lRenameFile(szOld, szNew)); }
bool fn_bCopy(const char *szFrom, const char *szTo) { return PLT_fn_bCopyFile(szFrom, szTo); }
int32_t fn_lFileStatus(const char *sz) { return fn_lStatus(PLT_fn_lFileStatus(sz)); }

} // namespace

const stSeqFileSystem SEQ_g_stSystemFiles = {fn_p_vOpen, fn_llRead,   fn_llWrite,   fn_bSeek,
                                             fn_llTell,  fn_llLength, fn_bTruncate, fn_bClose,
                                             fn_bDelete, fn_lRename,  fn_bCopy,     fn_lFileStatus};
const stSeqFileSystem *SEQ_g_p_stFileSystem = &SEQ_g_stSystemFiles;
