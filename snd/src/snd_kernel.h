// The sound engine's kernel inside velmo: errors and report files, memory, data
// directories and files, fixed-point maths and spatialisation, the engine lock, random
// numbers and capability tests. Every function of SND_LIST_HOST is exported by velmo
// under its C name (the linker dynamic list is made from the same list).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "snd/src/snd_binding.h"
#include "snd/src/snd_list_host.h"

#define SND_X_DECLARE_HOST(ret, name, bytes, bound, params, args) ret name params;
extern "C" {
SND_LIST_HOST(SND_X_DECLARE_HOST)
}

// ---- errors (engine codes) -------------------------------------------------------------
constexpr uint16_t C_uwSndFatalUpTo = 6; // codes 1..6 end the process
constexpr uint16_t C_uwSndErrCreateBlocks = 1;
constexpr uint16_t C_uwSndErrDeadLock = 2;
constexpr uint16_t C_uwSndErrReentered = 3;
constexpr uint16_t C_uwSndErrNoLock = 4;
constexpr uint16_t C_uwSndErrMemory = 8;
constexpr uint16_t C_uwSndErrFileNotFound = 10;
constexpr uint16_t C_uwSndErrTestMissing = 13;
constexpr uint16_t C_uwSndErrLibraryNotLoaded = 14;
constexpr uint16_t C_uwSndErrEventListFull = 16;
constexpr uint16_t C_uwSndErrEventType = 17;
constexpr uint16_t C_uwSndErrNoVoice = 18;
constexpr uint16_t C_uwSndErrResourceType = 19;
constexpr uint16_t C_uwSndErrNoSequence = 20;
constexpr uint16_t C_uwSndErrNoSplit = 23;
constexpr uint16_t C_uwSndErrBadData = 25;
constexpr uint16_t C_uwSndErrLockMissing = 26;
// The owner value of every engine raise: one constant for every thread.
constexpr uint32_t C_ulSndErrorOwner = 0xFFFFFFFEu;

extern uint8_t g_ucSndModuleId; // 255 until registered
// The last error the engine raised (code and text), for the game and for tests.
extern uint16_t g_uwSndLastError;
extern char g_szSndLastErrorText[256];
// Dump hooks of the report file: the active events and the voices (each writes at most
// ulSize characters, terminated).
void SND_fn_vDumpEventList(char *szBuffer, size_t ulSize);
void SND_fn_vDumpVoiceList(char *szBuffer, size_t ulSize);
void SND_fn_vWriteReportFile();
// Sound assertion as the engine writes it.
#define SND_ASSERT(expr, file)                                                                                         \
  do {                                                                                                                 \
    if (!(expr)) _snd_assert(#expr, file, __LINE__);                                                                   \
  } while (0)
// Engine log line (stderr), for deployment faults such as a missing export.
void SND_fn_vLogLine(const char *szText);

// ---- memory ------------------------------------------------------------------------------
constexpr uint8_t C_ucSndNbBlocks = 2;
constexpr uint32_t C_a_ulSndBlockSize[C_ucSndNbBlocks] = {102400, 10240};
constexpr long C_lSndNbAccountEntries = 10000;
struct stSndAccountEntry {
  void *p_vPointer; // null: free entry
  uint32_t ulSize;
};
struct stSndAccounting {
  int32_t lLive;
  uint32_t ulCurrent;
  uint32_t ulPeak;
  int32_t lAtPeak;
};
extern stSndAccounting g_stSndAccounting;
void SND_fn_vAccountAlloc(void *p_vPointer, uint32_t ulSize);
void SND_fn_vAccountRealloc(void *p_vOld, void *p_vNew, uint32_t ulSize);
void SND_fn_vAccountFree(void *p_vPointer);
void SND_fn_vWriteMemoryReport();
void SND_fn_vNothingSnd(); // the kernel's empty function (no caller)

// ---- directories and files ---------------------------------------------------------------
constexpr size_t C_ulSndPathSize = 256;
uint32_t SND_fn_dwGetCurrentDirectory(char *szBuffer, uint32_t ulLength);
// Forgets the data directories (tests and engine restart).
void SND_fn_vResetDataDirectories();

// ---- spatialisation ----------------------------------------------------------------------
extern tdrReal g_rSndSaturationDistance; // 3.0
extern tdrReal g_rSndFadeLength;         // 8.0

// ---- engine lock -------------------------------------------------------------------------
struct stSndLockState {
  std::atomic<int32_t> bHeld;
  std::atomic<int32_t> bCreated;
  std::atomic<int32_t> bWaiter;
  std::atomic<int32_t> bReentered;
  char szLastFile[128];
  int32_t lLastLine;
  uint32_t ulLastThread;
};
extern stSndLockState g_stSndLock;
// Test seam: the wait before the dead-lock box (ms).
extern uint32_t g_ulSndDeadLockWaitMs;

// ---- random numbers and capability tests -------------------------------------------------
// The engine's own standard generator (seed x 214013 + 2531011, draws 0..32767).
void SND_fn_vSeedRandomSnd(uint32_t ulSeed);
// The wave mapper's standard format flags (12 bits: 11, 22, 44 kHz x mono/stereo x 8/16
// bits). The audio output converts every one of them; tests change it.
extern uint32_t g_ulSndWaveMapperFormats;
extern int32_t g_bSndWaveMapperPresent;
