// Files and paths. Every path the game gives goes through one resolver:
// backslashes become slashes, every existing component is matched
// case-insensitively; a drive letter "X:" is dropped (the CD and the
// installation are folders here).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t PLT_C_ulMaxPath = 4096;

// Resolves szPath into szOut. Components that do not exist are kept as written
// (so a file can be created). False when szOut is too small.
bool PLT_fn_bResolvePath(const char *szPath, char *szOut, size_t ulOutSize);
// fopen through the resolver.
FILE *PLT_fn_p_xOpenFile(const char *szPath, const char *szMode);
bool PLT_fn_bFileExists(const char *szPath);
bool PLT_fn_bDirectoryExists(const char *szPath);
// Size in bytes, -1 when the file cannot be read.
int64_t PLT_fn_llFileSize(const char *szPath);
// Creates a folder and its parents.
bool PLT_fn_bCreateDirectories(const char *szPath);
bool PLT_fn_bDeleteFile(const char *szPath);

// Writes a whole file through a temporary file renamed into place, so a crash never
// leaves a truncated file.
// A failure is noted (PLT_fn_szLastWriteFailure) and leaves the system's reason in errno.
bool PLT_fn_bWriteFileAtomic(const char *szPath, const void *p_vData, size_t ulSize);
// The last write of the calling thread that failed, "<path>: <the system's reason>" ("" when
// none): PLT_fn_bWriteFileAtomic and PLT_fn_bCreateDirectories note theirs; writers that
// write otherwise note theirs with PLT_fn_vNoteWriteFailure (the reason taken from errno).
const char *PLT_fn_szLastWriteFailure();
void PLT_fn_vNoteWriteFailure(const char *szPath);
// Says on stderr, in one line, that a file the program writes could not be written:
// "<program>: cannot write <path>: <the system's reason for iErrno>". Said once per folder and
// reason (a full disk fails every file of a folder alike).
void PLT_fn_vReportWriteFailure(const char *szPath, int iErrno);
// Writes ulSize bytes at the current end of an open file that others follow as it grows (a
// log): all of them, or none (a write that fails is cut back off, so the file never ends in
// part of a line). False on failure, with the system's reason in errno.
bool PLT_fn_bAppendWhole(int iFd, const void *p_vData, size_t ulSize);
// Reads a whole file into a new[]-allocated buffer (free with delete[]); false on failure.
bool PLT_fn_bReadWholeFile(const char *szPath, unsigned char **pp_ucData, size_t *p_ulSize);

// The folder that stands for the Windows directory: $ZARN_CONFIG_DIR, else
// $XDG_CONFIG_HOME/zarn, else ~/.config/zarn. Never created here (the installation's writer
// makes it with the ini file). No trailing slash.
const char *PLT_fn_szGetWindowsDirectory();
// The folder of this copy's lap-records files: $ZARN_RECORDS_DIR, created on first use, no
// trailing slash; nullptr when the variable is unset or empty (the records files then lie
// in the installation's records folder).
const char *PLT_fn_szGetRecordsDirectory();

// Directory listing: calls p_fnEach for each entry name matching a wildcard ("*.seq").
typedef void (*PLT_tdpfnDirEntry)(const char *szName, bool bIsDirectory, void *p_vCtx);
bool PLT_fn_bListDirectory(const char *szDir, const char *szPattern, PLT_tdpfnDirEntry p_fnEach, void *p_vCtx);
