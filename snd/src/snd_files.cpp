// Sound data directories, the soft directory and the thin file layer the engine and the
// drivers share. File handles are small numbers into a table of open files (drivers use
// them from their own threads: the table has a lock).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/plat_path.h"
#include "snd/src/snd_kernel.h"

namespace {
char g_szSoftDirectory[C_ulSndPathSize] = ".";
// One block of fixed 256-byte rows, grown by a row for each added directory. It is null exactly
// when no directory is stored.
char (*g_p_a_szDataDirs)[C_ulSndPathSize];
int32_t g_lNbDataDirs;

constexpr long C_lNbOpenFiles = 64;
FILE *g_a_p_xOpenFiles[C_lNbOpenFiles];
std::mutex g_xFilesMutex;

// A null source gives an empty string, and text that is too long is cut so that the terminator
// fits. The two buffers must not overlap, as snprintf does not allow it.
void fn_vCopyBounded(char *szOut, const char *szIn, size_t ulSize) {
  std::snprintf(szOut, ulSize, "%s", szIn != nullptr ? szIn : "");
}

// Maps handles 1..64 to slots 0..63. A number outside that range or a free slot gives null.
// Callers hold g_xFilesMutex, because the slot could otherwise be cleared while they use the file.
FILE *fn_p_xFile(tdhSndFile hFile) {
  if (hFile < 1 || hFile > C_lNbOpenFiles) return nullptr;
  return g_a_p_xOpenFiles[hFile - 1];
}

// Folds only the ASCII letters A-Z, so the locale has no influence on the match.
bool fn_bEqualNoCase(const char *szA, const char *szB) {
  for (; *szA && *szB; ++szA, ++szB) {
    char cA = *szA >= 'A' && *szA <= 'Z' ? static_cast<char>(*szA + 32) : *szA;
    char cB = *szB >= 'A' && *szB <= 'Z' ? static_cast<char>(*szB + 32) : *szB;
    if (cA != cB) return false;
  }
  // At least one string has ended here, so they are equal only if both have: "ab" against "abc"
  // compares 0 with 'c' and fails.
  return *szA == *szB;
}
} // namespace

extern "C" void SND_fn_vSetSoftDirectory(const char *szPath) {
  fn_vCopyBounded(g_szSoftDirectory, szPath, sizeof g_szSoftDirectory);
}

extern "C" const char *SND_fn_szGetSoftDirectory() { return g_szSoftDirectory; }

// Duplicates are not filtered, and a null path is stored as an empty entry. The order of the calls
// is the search order of SND_fn_vResolveFileName.
extern "C" void SND_fn_vAddDataDirectory(const char *szPath) {
  // With two directories stored, the third call asks for 3 x 256 = 768 bytes.
  void *p_vNew = g_lNbDataDirs == 0 ? SND_fn_pvMallocSnd(C_ulSndPathSize)
                                    : SND_fn_pvReAllocSnd(g_p_a_szDataDirs,
                                                          static_cast<uint32_t>((g_lNbDataDirs + 1) * C_ulSndPathSize));
  // Mend: a failed allocation keeps the list as it was instead of writing through null.
  if (p_vNew == nullptr) return;
  g_p_a_szDataDirs = static_cast<char(*)[C_ulSndPathSize]>(p_vNew);
  fn_vCopyBounded(g_p_a_szDataDirs[g_lNbDataDirs], szPath, C_ulSndPathSize);
  ++g_lNbDataDirs;
}

// Pointer and count are cleared together: a count of 0 makes the next add allocate a new block
// instead of resizing the freed one.
void SND_fn_vResetDataDirectories() {
  if (g_p_a_szDataDirs != nullptr) SND_fn_vFreeSnd(g_p_a_szDataDirs);
  g_p_a_szDataDirs = nullptr;
  g_lNbDataDirs = 0;
}

extern "C" int32_t SND_fn_bGetOneDataDirectory(int32_t lIndex, char *szBuffer, int32_t lLength) {
  if (lIndex < 0 || lIndex >= g_lNbDataDirs || szBuffer == nullptr || lLength < 0) return 0;
  std::strncpy(szBuffer, g_p_a_szDataDirs[lIndex], static_cast<size_t>(lLength));
  return 1;
}

extern "C" int32_t SND_fn_iGetNumberOfDataDirectory() { return g_lNbDataDirs; }

// Gives the index of the first match, ignoring ASCII case, or -1. A stored path was cut to 255
// characters, so a longer one no longer matches itself.
extern "C" int32_t SND_fn_iGetIdDataDirectory(const char *szPath) {
  if (szPath == nullptr) return -1;
  for (int32_t l = 0; l < g_lNbDataDirs; ++l)
    if (fn_bEqualNoCase(g_p_a_szDataDirs[l], szPath)) return l;
  return -1;
}

extern "C" int32_t SND_fn_bIsDataDirectory(const char *szPath) { return SND_fn_iGetIdDataDirectory(szPath) != -1; }

// Tries the directories in the order they were added and writes the first joined path that opens.
// If none does, it raises the file-not-found error and hands back the name unchanged, up to 255
// characters.
extern "C" void SND_fn_vResolveFileName(const char *szName, char *szOut) {
  if (szName == nullptr) szName = "";
  char szJoined[C_ulSndPathSize];
  for (int32_t l = 0; l < g_lNbDataDirs; ++l) {
    // Joined paths longer than 255 characters are refused rather than cut.
    size_t ulDir = std::strlen(g_p_a_szDataDirs[l]), ulName = std::strlen(szName);
    if (ulDir + ulName >= sizeof szJoined) continue;
    // No separator is put between the parts, so the directory must end with its own: "Data/" and
    // "a.bnk" give "Data/a.bnk".
    std::memcpy(szJoined, g_p_a_szDataDirs[l], ulDir);
    std::memcpy(szJoined + ulDir, szName, ulName + 1);
    tdhSndFile hFile = SND_fn_hOpenFileReadSnd(szJoined);
    if (hFile != C_hSndInvalidFile) {
      SND_fn_vCloseFileSnd(hFile);
      fn_vCopyBounded(szOut, szJoined, C_ulSndPathSize);
      return;
    }
  }
  char szText[C_ulSndPathSize + 64];
  std::snprintf(szText, sizeof szText, "File %s cannot be found in any DataDirectory", szName);
  SND_fn_vDisplayError(C_uwSndErrFileNotFound, szText);
  // A caller may pass the same buffer as name and output. It then already holds the result, and
  // copying it onto itself would overlap.
  if (szOut != szName) fn_vCopyBounded(szOut, szName, C_ulSndPathSize);
}

extern "C" int32_t SND_fn_bSetCurrentDirectory(const char *szPath) {
  char szReal[PLT_C_ulMaxPath];
  if (szPath == nullptr || !PLT_fn_bResolvePath(szPath, szReal, sizeof szReal)) return 0;
  std::error_code xError;
  // The error_code form reports a failure through xError instead of throwing out of a C function.
  std::filesystem::current_path(szReal, xError);
  return !xError;
}

// For a 10-character path, a length of 11 copies it and returns 10, while a length of 10 copies
// nothing and returns 11. Success is therefore a non-zero result below ulLength.
uint32_t SND_fn_dwGetCurrentDirectory(char *szBuffer, uint32_t ulLength) {
  std::error_code xError;
  std::string szCurrent = std::filesystem::current_path(xError).string();
  if (xError) return 0;
  // As the system query: the length copied, or the size needed when the buffer is short.
  if (szBuffer == nullptr || szCurrent.size() + 1 > ulLength) return static_cast<uint32_t>(szCurrent.size() + 1);
  std::memcpy(szBuffer, szCurrent.c_str(), szCurrent.size() + 1);
  return static_cast<uint32_t>(szCurrent.size());
}

extern "C" tdhSndFile SND_fn_hOpenFileReadSnd(const char *szName) {
  if (szName == nullptr) return C_hSndInvalidFile;
  FILE *p_xFile = PLT_fn_p_xOpenFile(szName, "rb");
  if (p_xFile == nullptr) return C_hSndInvalidFile;
  // The lock is taken only after the file is open, so a slow open does not hold up threads using
  // other files.
  std::lock_guard<std::mutex> xLock(g_xFilesMutex);
  for (long l = 0; l < C_lNbOpenFiles; ++l) {
    if (g_a_p_xOpenFiles[l] != nullptr) continue;
    g_a_p_xOpenFiles[l] = p_xFile;
    return l + 1;
  }
  // All 64 slots are taken: the file is closed again, since no handle could ever reach it.
  std::fclose(p_xFile);
  return C_hSndInvalidFile;
}

extern "C" uint32_t SND_fn_dwFileSndLength(tdhSndFile hFile) {
  std::lock_guard<std::mutex> xLock(g_xFilesMutex);
  FILE *p_xFile = fn_p_xFile(hFile);
  if (p_xFile == nullptr) return 0xFFFFFFFFu;
  // The read position is saved and put back, all under the lock, so asking for the length does not
  // disturb a reader on another thread.
  long lHere = std::ftell(p_xFile);
  std::fseek(p_xFile, 0, SEEK_END);
  long lEnd = std::ftell(p_xFile);
  std::fseek(p_xFile, lHere, SEEK_SET);
  return static_cast<uint32_t>(lEnd);
}

extern "C" uint32_t SND_fn_dwReadFileSnd(tdhSndFile hFile, uint32_t ulSize, void *p_vBuffer) {
  std::lock_guard<std::mutex> xLock(g_xFilesMutex);
  FILE *p_xFile = fn_p_xFile(hFile);
  if (p_xFile == nullptr || p_vBuffer == nullptr) return 0;
  // An element size of 1 makes fread count bytes, so a read cut short by the end of the file
  // reports exactly what arrived.
  return static_cast<uint32_t>(std::fread(p_vBuffer, 1, ulSize, p_xFile));
}

extern "C" uint32_t SND_fn_dwWriteFileSnd(tdhSndFile hFile, uint32_t ulSize, const void *p_vBuffer) {
  std::lock_guard<std::mutex> xLock(g_xFilesMutex);
  FILE *p_xFile = fn_p_xFile(hFile);
  if (p_xFile == nullptr || p_vBuffer == nullptr) return 0;
  return static_cast<uint32_t>(std::fwrite(p_vBuffer, 1, ulSize, p_xFile));
}

// Methods 0, 1 and 2 count from the start, the current position and the end. The result is the new
// position, or 0xFFFFFFFF on failure.
extern "C" uint32_t SND_fn_dwSeekFileSnd(tdhSndFile hFile, int32_t lDistance, uint32_t ulMethod) {
  std::lock_guard<std::mutex> xLock(g_xFilesMutex);
  FILE *p_xFile = fn_p_xFile(hFile);
  if (p_xFile == nullptr || ulMethod > 2) return 0xFFFFFFFFu;
  const int a_iWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (std::fseek(p_xFile, lDistance, a_iWhence[ulMethod]) != 0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(std::ftell(p_xFile));
}

extern "C" void SND_fn_vCloseFileSnd(tdhSndFile hFile) {
  std::lock_guard<std::mutex> xLock(g_xFilesMutex);
  FILE *p_xFile = fn_p_xFile(hFile);
  if (p_xFile == nullptr) return;
  std::fclose(p_xFile);
  // Frees the slot for the next open, which may give out the same number again, so a handle must
  // not be kept after closing.
  g_a_p_xOpenFiles[hFile - 1] = nullptr;
}

extern "C" int32_t SND_fn_bLoadDataInMemAndSwap(void *p_vBuffer, uint32_t ulSize, const char *szName, uint32_t ulOffset,
                                                int32_t bSwap) {
  tdhSndFile hFile = SND_fn_hOpenFileReadSnd(szName);
  if (hFile == C_hSndInvalidFile) return 0;
  SND_fn_dwSeekFileSnd(hFile, static_cast<int32_t>(ulOffset), 0);
  uint32_t ulRead = SND_fn_dwReadFileSnd(hFile, ulSize, p_vBuffer);
  SND_fn_vCloseFileSnd(hFile);
  if (bSwap && p_vBuffer != nullptr) {
    uint8_t *p_uc = static_cast<uint8_t *>(p_vBuffer);
    // Swaps the two bytes of each 16-bit unit. With an odd size the last byte stays put: for 5
    // bytes, pairs 0-1 and 2-3 are swapped and byte 4 is left.
    for (uint32_t ul = 0; ul + 1 < ulSize; ul += 2) {
      uint8_t uc = p_uc[ul];
      p_uc[ul] = p_uc[ul + 1];
      p_uc[ul + 1] = uc;
    }
  }
  return ulRead == ulSize;
}

extern "C" int32_t SND_fn_bLoadDataInMem(void *p_vBuffer, uint32_t ulSize, const char *szName, uint32_t ulOffset) {
  return SND_fn_bLoadDataInMemAndSwap(p_vBuffer, ulSize, szName, ulOffset, 0);
}
