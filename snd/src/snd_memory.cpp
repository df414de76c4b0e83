// Sound memory: the process heap with accounting for the plain functions, the two engine
// blocks (or the heap, block 255) for the ...Ex functions. Drivers call these from their
// own threads, so one mutex covers the manager's mode, the blocks and the accounting.
#include <cstdio>
#include <ctime>
#include <mutex>

#include "core/erm.h"
#include "core/mmg.h"
#include "snd/src/snd_kernel.h"

stSndAccounting g_stSndAccounting;

namespace {
stMemoryBlock g_a_stSndBlocks[C_ucSndNbBlocks];
stSndAccountEntry g_a_stAccount[C_lSndNbAccountEntries];
std::recursive_mutex g_xSndMemoryMutex;

// Selects the manager's mode for one call; false for a block index that names no block.
bool fn_bSelect(uint8_t ucBlock) {
  if (ucBlock == C_ucMemDynamicMode) {
    MEM_fn_vSelectDynamic();
    return true;
  }
  // Mend: a block index other than 0, 1 or 255 would address outside the two blocks.
  if (ucBlock >= C_ucSndNbBlocks || g_a_stSndBlocks[ucBlock].p_ucBegin == nullptr) return false;
  MEM_fn_vSelectBlock(ucBlock, &g_a_stSndBlocks[ucBlock]);
  return true;
}

// After a manager call: its pending error becomes warning 8 of the engine.
// Mend: the calling thread's memory mode is given back after each call (a sound
// allocation in the middle of the game's block work left it in the dynamic mode).
struct stKeepMode {
  uint8_t ucBlock = g_ucMemBlockId;
  stMemoryBlock *p_stBlock = g_p_stMemCurrentBlock;
  ~stKeepMode() {
    g_ucMemBlockId = ucBlock;
    g_p_stMemCurrentBlock = p_stBlock;
  }
};

void fn_vTranslate() {
  if (Erm_fn_uwGetLastError(g_ucMemModuleId, ERM_C_ulOwnerGame) == 0) return;
  Erm_fn_vClearError(ERM_C_ulOwnerGame);
  SND_fn_vDisplayError(C_uwSndErrMemory, "");
}

long fn_lOccupied() {
  long lCount = 0;
  for (const stSndAccountEntry &st : g_a_stAccount) lCount += st.p_vPointer != nullptr;
  return lCount;
}

void fn_vPeakRule() {
  if (g_stSndAccounting.ulCurrent > g_stSndAccounting.ulPeak) {
    g_stSndAccounting.ulPeak = g_stSndAccounting.ulCurrent;
    g_stSndAccounting.lAtPeak = static_cast<int32_t>(fn_lOccupied());
  }
}

stSndAccountEntry *fn_p_stFind(const void *p_vPointer) {
  for (stSndAccountEntry &st : g_a_stAccount)
    if (st.p_vPointer == p_vPointer) return &st;
  return nullptr;
}
} // namespace

void SND_fn_vAccountAlloc(void *p_vPointer, uint32_t ulSize) {
  if (p_vPointer == nullptr) return;
  stSndAccountEntry *p_stFree = fn_p_stFind(nullptr);
  if (p_stFree == nullptr) return;
  p_stFree->p_vPointer = p_vPointer;
  p_stFree->ulSize = ulSize;
  ++g_stSndAccounting.lLive;
  g_stSndAccounting.ulCurrent += ulSize;
  fn_vPeakRule();
}

void SND_fn_vAccountRealloc(void *p_vOld, void *p_vNew, uint32_t ulSize) {
  if (p_vOld == nullptr) return;
  stSndAccountEntry *p_st = fn_p_stFind(p_vOld);
  if (p_st == nullptr) return;
  g_stSndAccounting.ulCurrent = g_stSndAccounting.ulCurrent - p_st->ulSize + ulSize;
  p_st->p_vPointer = p_vNew;
  p_st->ulSize = ulSize;
  fn_vPeakRule();
}

void SND_fn_vAccountFree(void *p_vPointer) {
  if (p_vPointer == nullptr) return;
  stSndAccountEntry *p_st = fn_p_stFind(p_vPointer);
  if (p_st == nullptr) return;
  g_stSndAccounting.ulCurrent -= p_st->ulSize;
  --g_stSndAccounting.lLive;
  p_st->p_vPointer = nullptr;
  p_st->ulSize = 0;
}

void SND_fn_vWriteMemoryReport() {
  FILE *p_xFile = std::fopen("sndmemrp.txt", "a");
  if (p_xFile == nullptr) return;
  std::time_t xNow = std::time(nullptr);
  std::tm stNow{};
  localtime_r(&xNow, &stNow);
  // Mend: the day, then the month ("the 18th of 12, 2026"), not the month as the day.
  std::fprintf(p_xFile, "--- Dynamic Memory used by SND ------------\r\n saved the %dth of %d, %d; at %2d:%2d:%2d\r\n",
               stNow.tm_mday, stNow.tm_mon + 1, stNow.tm_year + 1900, stNow.tm_hour, stNow.tm_min, stNow.tm_sec);
  std::fprintf(p_xFile, "Maximum of %d bytes segmented in %d blocks\r\n\r\n",
               static_cast<int>(g_stSndAccounting.ulPeak), static_cast<int>(g_stSndAccounting.lAtPeak));
  std::fclose(p_xFile);
}

void SND_fn_vNothingSnd() {}

extern "C" void SND_fn_vInitMallocSnd() {
  std::lock_guard<std::recursive_mutex> xLock(g_xSndMemoryMutex);
  for (uint8_t uc = 0; uc < C_ucSndNbBlocks; ++uc) MEM_fn_vCreateBlock(&g_a_stSndBlocks[uc], C_a_ulSndBlockSize[uc]);
  if (Erm_fn_uwGetLastError(g_ucMemModuleId, ERM_C_ulOwnerGame) != 0) {
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    SND_fn_vDisplayError(C_uwSndErrCreateBlocks, "");
  }
}

extern "C" void SND_fn_vDesInitMallocSnd() {
  std::lock_guard<std::recursive_mutex> xLock(g_xSndMemoryMutex);
  SND_fn_vWriteMemoryReport();
  for (stMemoryBlock &st : g_a_stSndBlocks) {
    if (st.p_ucBegin == nullptr) continue;
    MEM_fn_vResetBlock(&st);
    MEM_fn_vFreeBlockStorage(&st);
    st = stMemoryBlock{};
  }
}

extern "C" void *SND_fn_pvMallocSnd(uint32_t ulSize) {
  std::lock_guard<std::recursive_mutex> xLock(g_xSndMemoryMutex);
  stKeepMode stKeep;
  MEM_fn_vSelectDynamic();
  void *p_v = MEM_fn_p_vAlloc(ulSize);
  fn_vTranslate();
  SND_fn_vAccountAlloc(p_v, ulSize);
  return p_v;
}

extern "C" void *SND_fn_pvReAllocSnd(void *p_vOld, uint32_t ulSize) {
  std::lock_guard<std::recursive_mutex> xLock(g_xSndMemoryMutex);
  stKeepMode stKeep;
  MEM_fn_vSelectDynamic();
  void *p_v = MEM_fn_p_vRealloc(p_vOld, ulSize);
  fn_vTranslate();
  if (p_v != nullptr) {
    if (p_vOld == nullptr) SND_fn_vAccountAlloc(p_v, ulSize);
    else SND_fn_vAccountRealloc(p_vOld, p_v, ulSize);
  }
  return p_v;
}

extern "C" void SND_fn_vFreeSnd(void *p_vPointer) {
  std::lock_guard<std::recursive_mutex> xLock(g_xSndMemoryMutex);
  stKeepMode stKeep;
  MEM_fn_vSelectDynamic();
  MEM_fn_vFree(p_vPointer);
  fn_vTranslate();
  SND_fn_vAccountFree(p_vPointer);
}

extern "C" void *SND_fn_pvMallocSndEx(uint8_t ucBlock, uint32_t ulSize) {
  std::lock_guard<std::recursive_mutex> xLock(g_xSndMemoryMutex);
  stKeepMode stKeep;
  if (!fn_bSelect(ucBlock)) {
    SND_fn_vDisplayError(C_uwSndErrMemory, "");
    return nullptr;
  }
  void *p_v = MEM_fn_p_vAlloc(ulSize);
  fn_vTranslate();
  MEM_fn_vSelectDynamic();
  return p_v;
}

extern "C" void *SND_fn_pvReAllocSndEx(uint8_t ucBlock, void *p_vOld, uint32_t ulSize) {
  std::lock_guard<std::recursive_mutex> xLock(g_xSndMemoryMutex);
  stKeepMode stKeep;
  if (!fn_bSelect(ucBlock)) {
    SND_fn_vDisplayError(C_uwSndErrMemory, "");
    return nullptr;
  }
  void *p_v = MEM_fn_p_vRealloc(p_vOld, ulSize);
  fn_vTranslate();
  MEM_fn_vSelectDynamic();
  return p_v;
}

extern "C" void SND_fn_vFreeSndEx(uint8_t ucBlock, void *p_vPointer) {
  std::lock_guard<std::recursive_mutex> xLock(g_xSndMemoryMutex);
  stKeepMode stKeep;
  if (!fn_bSelect(ucBlock)) {
    SND_fn_vDisplayError(C_uwSndErrMemory, "");
    return;
  }
  MEM_fn_vFree(p_vPointer);
  fn_vTranslate();
  MEM_fn_vSelectDynamic();
}

extern "C" void SND_fn_vResizeMemoryBlockSnd(uint8_t ucBlock, uint32_t ulSize) {
  std::lock_guard<std::recursive_mutex> xLock(g_xSndMemoryMutex);
  if (ucBlock >= C_ucSndNbBlocks) {
    SND_fn_vDisplayError(C_uwSndErrMemory, "");
    return;
  }
  // Mend: the block's old storage is given back before it is created anew (it leaked).
  if (g_a_stSndBlocks[ucBlock].p_ucBegin != nullptr) MEM_fn_vFreeBlockStorage(&g_a_stSndBlocks[ucBlock]);
  MEM_fn_vCreateBlock(&g_a_stSndBlocks[ucBlock], ulSize);
  fn_vTranslate();
}
