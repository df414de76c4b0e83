// Files opened for random access, for writers that change a file in place. A file
// opened for update is read from the original until the first change; then the
// changes go to a copy beside it, renamed over the original when the file is closed, so
// a crash never leaves a half-changed file. A created file is written the same way.
// Before the rename the copy is synchronised with the disk (so that after a power cut the
// name holds the old or the whole new bytes, never a part), and after it the folder (so
// that a completed close is not undone by a power cut). A working file that need not
// outlive a power cut (PLT_C_lFileScratch) takes the original's place in one step as well
// (the two swap names and the original is removed), a reader by name still seeing the old
// or the new bytes, but nothing waits for the disk.
// Paths go through the resolver of plat_path.h.
#pragma once
#include <cstdint>

struct PLT_stFile;

constexpr int32_t PLT_C_lFileRead = 1;   // an existing file, reading
constexpr int32_t PLT_C_lFileUpdate = 2; // an existing file, reading and writing
constexpr int32_t PLT_C_lFileCreate = 3; // a new empty file (replacing one at close)
// Added to PLT_C_lFileUpdate or PLT_C_lFileCreate: a working file, not synchronised at its close.
constexpr int32_t PLT_C_lFileScratch = 0x100;

// Status of an open, a test or a rename.
constexpr int32_t PLT_C_lFileOk = 0;
constexpr int32_t PLT_C_lFileMissing = 1; // no such file
constexpr int32_t PLT_C_lFileExists = 2;  // the destination of a rename is taken
constexpr int32_t PLT_C_lFileFailed = 3;

// Null on failure, with the reason in *p_lStatus (when given).
PLT_stFile *PLT_fn_p_stOpenFile(const char *szPath, int32_t lMode, int32_t *p_lStatus);
// Bytes moved (short at the end of the file), -1 on failure.
int64_t PLT_fn_llReadFile(PLT_stFile *p_stFile, void *p_vDest, int64_t llCount);
int64_t PLT_fn_llWriteFile(PLT_stFile *p_stFile, const void *p_vSource, int64_t llCount);
bool PLT_fn_bSeekFile(PLT_stFile *p_stFile, int64_t llOffset);
int64_t PLT_fn_llTellFile(const PLT_stFile *p_stFile);
int64_t PLT_fn_llFileLength(PLT_stFile *p_stFile);
bool PLT_fn_bTruncateFile(PLT_stFile *p_stFile, int64_t llLength);
// Closes the file; a changed or created file replaces the original now. False when the
// change could not be completed: a write, a cut or the close failed (a full disk). The
// original is then left as it was, the program's stderr says so in one line naming the file
// and the system's reason (PLT_fn_vReportWriteFailure), and errno holds that reason.
bool PLT_fn_bCloseFile(PLT_stFile *p_stFile);
// Whether a regular file exists at the path.
int32_t PLT_fn_lFileStatus(const char *szPath);
// Renames without replacing: PLT_C_lFileMissing, PLT_C_lFileExists or PLT_C_lFileFailed.
int32_t PLT_fn_lRenameFile(const char *szOld, const char *szNew);
// Copies through a temporary file renamed into place (an existing destination is replaced).
bool PLT_fn_bCopyFile(const char *szSource, const char *szDest);
// How many times the functions of this header have synchronised a file or a folder with the
// disk since the program started (all threads).
uint64_t PLT_fn_ullFileSyncs();
