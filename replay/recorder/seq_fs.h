// The file system the file storage driver works through: the system's files
// (platform/plat_file.h) in the game, or files held in memory for tests and fuzzing.
// Paths are full paths. An update or a created file replaces the stored one only when
// it is closed, through a temporary name and an atomic rename.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t SEQ_C_lFsRead = 1;
constexpr int32_t SEQ_C_lFsUpdate = 2;
constexpr int32_t SEQ_C_lFsCreate = 3;
// Added to SEQ_C_lFsUpdate or SEQ_C_lFsCreate: a working file that need not outlive a power
// cut. It replaces the stored one at its close the same way, without waiting for the disk.
constexpr int32_t SEQ_C_lFsScratch = 0x100;

// The system's files hold back writes that follow one another up to this many bytes and
// write them in one go (smaller writes only).
constexpr int64_t SEQ_C_llHeldWriteMax = 1 << 16;

constexpr int32_t SEQ_C_lFsOk = 0;
constexpr int32_t SEQ_C_lFsMissing = 1;
constexpr int32_t SEQ_C_lFsExists = 2;
constexpr int32_t SEQ_C_lFsFailed = 3;

struct stSeqFileSystem {
  // A handle, or null with the reason in *p_lStatus.
  void *(*p_fn_p_vOpen)(const char *szPath, int32_t lMode, int32_t *p_lStatus);
  // Bytes moved, -1 on failure.
  int64_t (*p_fn_llRead)(void *hFile, void *p_vDest, int64_t llCount);
  int64_t (*p_fn_llWrite)(void *hFile, const void *p_vSource, int64_t llCount);
  bool (*p_fn_bSeek)(void *hFile, int64_t llOffset);
  int64_t (*p_fn_llTell)(void *hFile);
  int64_t (*p_fn_llLength)(void *hFile);
  bool (*p_fn_bTruncate)(void *hFile, int64_t llLength);
  bool (*p_fn_bClose)(void *hFile);
  bool (*p_fn_bDelete)(const char *szPath);
  // Without replacing: SEQ_C_lFsOk, SEQ_C_lFsMissing, SEQ_C_lFsExists or SEQ_C_lFsFailed.
  int32_t (*p_fn_lRename)(const char *szOld, const char *szNew);
  // Replaces the destination.
  bool (*p_fn_bCopy)(const char *szSource, const char *szDest);
  // SEQ_C_lFsOk when a file exists at the path, SEQ_C_lFsMissing or SEQ_C_lFsFailed.
  int32_t (*p_fn_lStatus)(const char *szPath);
};

extern const stSeqFileSystem SEQ_g_stSystemFiles;
extern const stSeqFileSystem SEQ_g_stMemoryFiles;
// The file system of the file driver (the system's files unless a test or fuzzer chooses).
extern const stSeqFileSystem *SEQ_g_p_stFileSystem;

// The files held in memory.
void SEQ_fn_vClearMemoryFiles();
bool SEQ_fn_bPutMemoryFile(const char *szPath, const uint8_t *p_ucData, size_t ulSize);
// The bytes of a file in memory (valid until the next change of that file); null when none.
const uint8_t *SEQ_fn_p_ucGetMemoryFile(const char *szPath, size_t *p_ulSize);
// How many files in memory are open now.
int32_t SEQ_fn_lOpenMemoryFiles();
