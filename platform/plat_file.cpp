// Random-access files with changes made on a copy renamed into place (see plat_file.h).
#include "platform/plat_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/plat_path.h"

struct PLT_stFile {
  int iFd;            // the file read or written now
  bool bCopy;         // iFd is the temporary copy
  std::string szPath; // the resolved original
  std::string szTemp; // the copy, once made
  int64_t llPosition;
  bool bWritable;
  bool bSync; // synchronised with the disk at the close (not a working file)
  // Small reads (a recorder reads keyframes piece by piece) are served from one block.
  std::unique_ptr<char[]> p_cBlock; // C_llBlockSize bytes once the first block is read, not cleared
  int64_t llBlockStart;
  int64_t llBlockLength;
  // The system's reason for the first change that failed (0: none): the copy is then never
  // renamed into place, whatever the writer does after it.
  int iError;
};

namespace {

constexpr int64_t C_llBlockSize = 1 << 16;

std::atomic<uint64_t> s_ullSyncs{0};

bool fn_bSync(int iFd) {
  s_ullSyncs.fetch_add(1, std::memory_order_relaxed);
  return fsync(iFd) == 0;
}

bool fn_bResolve(const char *szPath, std::string &szOut) {
  if (szPath == nullptr || szPath[0] == '\0') return false;
  std::vector<char> a_c(PLT_C_ulMaxPath);
  if (!PLT_fn_bResolvePath(szPath, a_c.data(), a_c.size())) return false;
  szOut = a_c.data();
  return !szOut.empty() && szOut.back() != '/';
}

bool fn_bIsFile(const std::string &szPath, int *p_iErrno) {
  struct stat stInfo;
  if (stat(szPath.c_str(), &stInfo) != 0) {
    *p_iErrno = errno;
    return false;
  }
  *p_iErrno = S_ISREG(stInfo.st_mode) ? 0 : EISDIR;
  return S_ISREG(stInfo.st_mode);
}

int fn_iMakeTemp(const std::string &szPath, std::string &szTemp) {
  szTemp = szPath + ".tmpXXXXXX";
  std::vector<char> a_c(szTemp.begin(), szTemp.end());
  a_c.push_back('\0');
  const int iFd = mkostemp(a_c.data(), O_CLOEXEC);
  szTemp = a_c.data();
  if (iFd >= 0) fchmod(iFd, 0644);
  return iFd;
}

bool fn_bCopyAll(int iFrom, int iTo) {
  std::vector<char> a_c(1 << 16);
  if (lseek(iFrom, 0, SEEK_SET) != 0) return false;
  for (;;) {
    const ssize_t lRead = read(iFrom, a_c.data(), a_c.size());
    if (lRead < 0 && errno == EINTR) continue;
    if (lRead < 0) return false;
    if (lRead == 0) return true;
    for (ssize_t lDone = 0; lDone < lRead;) {
      const ssize_t lWritten = write(iTo, a_c.data() + lDone, static_cast<size_t>(lRead - lDone));
      if (lWritten < 0 && errno == EINTR) continue;
      if (lWritten <= 0) return false;
      lDone += lWritten;
    }
  }
}

// The first change of an update: the original is copied and the copy is used from now on.
bool fn_bStartCopy(PLT_stFile *p_st) {
  if (p_st->bCopy) return true;
  std::string szTemp;
  const int iFd = fn_iMakeTemp(p_st->szPath, szTemp);
  if (iFd < 0) return false;
  if (!fn_bCopyAll(p_st->iFd, iFd)) {
    close(iFd);
    unlink(szTemp.c_str());
    return false;
  }
  close(p_st->iFd);
  p_st->iFd = iFd;
  p_st->szTemp = szTemp;
  p_st->bCopy = true;
  return true;
}

void fn_vSyncFolder(const std::string &szPath) {
  const size_t ulSlash = szPath.rfind('/');
  const std::string szDir = ulSlash == std::string::npos ? "." : (ulSlash == 0 ? "/" : szPath.substr(0, ulSlash));
  const int iFd = open(szDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (iFd < 0) return;
  fn_bSync(iFd);
  close(iFd);
}

// A working file's copy takes the original's place. Renamed over an existing file, a copy
// with bytes not yet on the disk is written out by some file systems at once (their guard for
// a replacement written without synchronising), which makes the close wait for the disk: the
// copy rather trades places with the original in one step, and the original, under the
// copy's name now, is removed. A reader by name sees the old or the new file, as with the
// rename, which stays for an original that is not a plain file or a system without the swap.
bool fn_bReplaceWorkingFile(const std::string &szTemp, const std::string &szPath) {
  struct stat stInfo;
  if (lstat(szPath.c_str(), &stInfo) == 0 && S_ISREG(stInfo.st_mode) &&
      renameat2(AT_FDCWD, szTemp.c_str(), AT_FDCWD, szPath.c_str(), RENAME_EXCHANGE) == 0) {
    unlink(szTemp.c_str());
    return true;
  }
  return rename(szTemp.c_str(), szPath.c_str()) == 0;
}

// Keeps the system's reason for the first failed change; false, for the caller's result.
bool fn_bNoteError(PLT_stFile *p_st) {
  if (p_st->iError == 0) p_st->iError = errno != 0 ? errno : EIO;
  return false;
}
void fn_vNoteError(PLT_stFile *p_st) { fn_bNoteError(p_st); }

} // namespace

PLT_stFile *PLT_fn_p_stOpenFile(const char *szPath, int32_t lMode, int32_t *p_lStatus) {
  int32_t lStatus = PLT_C_lFileFailed;
  if (p_lStatus == nullptr) p_lStatus = &lStatus;
  *p_lStatus = PLT_C_lFileFailed;
  std::string szReal;
  if (!fn_bResolve(szPath, szReal)) return nullptr;
  const bool bScratch = (lMode & PLT_C_lFileScratch) != 0;
  lMode &= ~PLT_C_lFileScratch;
  PLT_stFile *p_st = new PLT_stFile{-1, false, szReal, "", 0, lMode != PLT_C_lFileRead, !bScratch, {}, 0, 0, 0};
  if (lMode == PLT_C_lFileCreate) {
    p_st->iFd = fn_iMakeTemp(szReal, p_st->szTemp);
    p_st->bCopy = true;
  } else if (lMode == PLT_C_lFileRead || lMode == PLT_C_lFileUpdate) {
    int iErrno = 0;
    if (fn_bIsFile(szReal, &iErrno)) p_st->iFd = open(szReal.c_str(), O_RDONLY | O_CLOEXEC);
    else if (iErrno == ENOENT || iErrno == ENOTDIR) *p_lStatus = PLT_C_lFileMissing;
  }
  if (p_st->iFd < 0) {
    delete p_st;
    return nullptr;
  }
  *p_lStatus = PLT_C_lFileOk;
  return p_st;
}

int64_t PLT_fn_llReadFile(PLT_stFile *p_st, void *p_vDest, int64_t llCount) {
  if (p_st == nullptr || llCount < 0) return -1;
  char *p_cDest = static_cast<char *>(p_vDest);
  int64_t llDone = 0;
  while (llDone < llCount) {
    const int64_t llAt = p_st->llPosition + llDone;
    const int64_t llLeft = llCount - llDone;
    if (llAt >= p_st->llBlockStart && llAt < p_st->llBlockStart + p_st->llBlockLength) {
      int64_t llTake = p_st->llBlockStart + p_st->llBlockLength - llAt;
      if (llTake > llLeft) llTake = llLeft;
      std::memcpy(p_cDest + llDone, p_st->p_cBlock.get() + (llAt - p_st->llBlockStart), static_cast<size_t>(llTake));
      llDone += llTake;
      continue;
    }
    if (llLeft >= C_llBlockSize) {
      const ssize_t lRead = pread(p_st->iFd, p_cDest + llDone, static_cast<size_t>(llLeft), llAt);
      if (lRead < 0 && errno == EINTR) continue;
      if (lRead < 0) return -1;
      if (lRead == 0) break;
      llDone += lRead;
      continue;
    }
    if (!p_st->p_cBlock) p_st->p_cBlock.reset(new char[static_cast<size_t>(C_llBlockSize)]);
    p_st->llBlockLength = 0;
    ssize_t lRead;
    do lRead = pread(p_st->iFd, p_st->p_cBlock.get(), static_cast<size_t>(C_llBlockSize), llAt);
    while (lRead < 0 && errno == EINTR);
    if (lRead < 0) return -1;
    if (lRead == 0) break;
    p_st->llBlockStart = llAt;
    p_st->llBlockLength = lRead;
  }
  p_st->llPosition += llDone;
  return llDone;
}

int64_t PLT_fn_llWriteFile(PLT_stFile *p_st, const void *p_vSource, int64_t llCount) {
  if (p_st == nullptr || llCount < 0 || !p_st->bWritable) return -1;
  if (!fn_bStartCopy(p_st)) {
    fn_vNoteError(p_st);
    return -1;
  }
  p_st->llBlockLength = 0;
  int64_t llDone = 0;
  while (llDone < llCount) {
    const ssize_t lWritten = pwrite(p_st->iFd, static_cast<const char *>(p_vSource) + llDone,
                                    static_cast<size_t>(llCount - llDone), p_st->llPosition + llDone);
    if (lWritten < 0 && errno == EINTR) continue;
    if (lWritten <= 0) {
      if (lWritten == 0) errno = EIO;
      fn_vNoteError(p_st);
      break;
    }
    llDone += lWritten;
  }
  p_st->llPosition += llDone;
  return llDone == 0 && llCount > 0 ? -1 : llDone;
}

bool PLT_fn_bSeekFile(PLT_stFile *p_st, int64_t llOffset) {
  if (p_st == nullptr || llOffset < 0) return false;
  p_st->llPosition = llOffset;
  return true;
}

int64_t PLT_fn_llTellFile(const PLT_stFile *p_st) { return p_st == nullptr ? -1 : p_st->llPosition; }

int64_t PLT_fn_llFileLength(PLT_stFile *p_st) {
  struct stat stInfo;
  if (p_st == nullptr || fstat(p_st->iFd, &stInfo) != 0) return -1;
  return static_cast<int64_t>(stInfo.st_size);
}

bool PLT_fn_bTruncateFile(PLT_stFile *p_st, int64_t llLength) {
  if (p_st == nullptr || llLength < 0 || !p_st->bWritable) return false;
  p_st->llBlockLength = 0;
  if (fn_bStartCopy(p_st) && ftruncate(p_st->iFd, static_cast<off_t>(llLength)) == 0) return true;
  fn_vNoteError(p_st);
  return false;
}

bool PLT_fn_bCloseFile(PLT_stFile *p_st) {
  if (p_st == nullptr) return false;
  bool bOk = p_st->iError == 0;
  // The copy's bytes reach the disk before its name does; a working file is only renamed.
  if (bOk && p_st->bCopy && p_st->bSync && !fn_bSync(p_st->iFd)) bOk = fn_bNoteError(p_st);
  if (close(p_st->iFd) != 0) bOk = fn_bNoteError(p_st);
  if (p_st->bCopy) {
    if (bOk && !(p_st->bSync ? rename(p_st->szTemp.c_str(), p_st->szPath.c_str()) == 0
                             : fn_bReplaceWorkingFile(p_st->szTemp, p_st->szPath)))
      bOk = fn_bNoteError(p_st);
    if (!bOk) unlink(p_st->szTemp.c_str());
    else if (p_st->bSync) fn_vSyncFolder(p_st->szPath);
  }
  if (!bOk && p_st->bWritable) {
    // The stored file stays as it was; the program says once why its change is lost.
    PLT_fn_vReportWriteFailure(p_st->szPath.c_str(), p_st->iError);
    errno = p_st->iError;
  }
  delete p_st;
  return bOk;
}

int32_t PLT_fn_lFileStatus(const char *szPath) {
  std::string szReal;
  if (!fn_bResolve(szPath, szReal)) return PLT_C_lFileFailed;
  int iErrno = 0;
  if (fn_bIsFile(szReal, &iErrno)) return PLT_C_lFileOk;
  return (iErrno == ENOENT || iErrno == ENOTDIR) ? PLT_C_lFileMissing : PLT_C_lFileFailed;
}

int32_t PLT_fn_lRenameFile(const char *szOld, const char *szNew) {
  std::string szFrom;
  std::string szTo;
  if (!fn_bResolve(szOld, szFrom) || !fn_bResolve(szNew, szTo)) return PLT_C_lFileFailed;
  int iErrno = 0;
  if (!fn_bIsFile(szFrom, &iErrno)) return iErrno == ENOENT ? PLT_C_lFileMissing : PLT_C_lFileFailed;
  struct stat stInfo;
  if (lstat(szTo.c_str(), &stInfo) == 0) return PLT_C_lFileExists;
  // A hard link never replaces an existing name: the rename cannot overwrite a file made meanwhile.
  if (link(szFrom.c_str(), szTo.c_str()) != 0) return errno == EEXIST ? PLT_C_lFileExists : PLT_C_lFileFailed;
  if (unlink(szFrom.c_str()) != 0) {
    unlink(szTo.c_str());
    return PLT_C_lFileFailed;
  }
  fn_vSyncFolder(szTo);
  return PLT_C_lFileOk;
}

bool PLT_fn_bCopyFile(const char *szSource, const char *szDest) {
  std::string szFrom;
  std::string szTo;
  int iErrno = 0;
  if (!fn_bResolve(szSource, szFrom) || !fn_bResolve(szDest, szTo) || !fn_bIsFile(szFrom, &iErrno)) return false;
  const int iIn = open(szFrom.c_str(), O_RDONLY | O_CLOEXEC);
  if (iIn < 0) return false;
  std::string szTemp;
  const int iOut = fn_iMakeTemp(szTo, szTemp);
  bool bOk = iOut >= 0 && fn_bCopyAll(iIn, iOut) && fn_bSync(iOut);
  close(iIn);
  if (iOut >= 0) bOk = close(iOut) == 0 && bOk;
  if (bOk) bOk = rename(szTemp.c_str(), szTo.c_str()) == 0;
  if (!bOk) {
    const int iError = errno;
    if (iOut >= 0) unlink(szTemp.c_str());
    PLT_fn_vReportWriteFailure(szTo.c_str(), iError);
    errno = iError;
  }
  if (bOk) fn_vSyncFolder(szTo);
  return bOk;
}

uint64_t PLT_fn_ullFileSyncs() { return s_ullSyncs.load(std::memory_order_relaxed); }
