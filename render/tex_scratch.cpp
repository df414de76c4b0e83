// Scratch block of the texture and picture loaders.
#include "render/tex_scratch.h"

#include "core/erm.h"
#include "core/error.h"

// Gives the loaders temporary memory from one block that is emptied at each use: a caller saves
// its allocation mode, switches to the block, allocates, and restores the mode.
stMemoryBlock *g_p_stTextureScratchBlock = nullptr;
static stMemoryBlock s_stOwnScratchBlock;

stMemMode fn_stSaveMemMode() { return stMemMode{g_ucMemBlockId, g_p_stMemCurrentBlock}; }

void fn_vRestoreMemMode(const stMemMode &stMode) {
  // Dynamic mode has no block to select, so the saved pointer is ignored.
  if (stMode.ucBlockId == C_ucMemDynamicMode) MEM_fn_vSelectDynamic();
  else MEM_fn_vSelectBlock(stMode.ucBlockId, stMode.p_stBlock);
}

void fn_vUseFreshTextureScratch() {
  if (g_p_stTextureScratchBlock == nullptr) {
    MEM_fn_vCreateBlock(&s_stOwnScratchBlock, C_a_ulGameBlockSize[C_ucGameBlockScratch]);
    if (s_stOwnScratchBlock.p_ucBegin == nullptr) fn_vFatalError("MEMORY", "ALLOC", "g_p_stTextureScratchBlock");
    g_p_stTextureScratchBlock = &s_stOwnScratchBlock;
  }
  // Everything allocated here earlier is lost, so scratch pointers must not be kept across calls.
  MEM_fn_vResetBlock(g_p_stTextureScratchBlock);
  MEM_fn_vSelectBlock(C_ucGameBlockScratch, g_p_stTextureScratchBlock);
}

void *fn_p_vAllocOrDie(size_t ulSize, const char *szBuffer, const char *szReader) {
  void *p_v = MEM_fn_p_vAlloc(ulSize);
  if (p_v == nullptr) {
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    fn_vFatalError("MEMORY", "ALLOCIN", szBuffer, szReader);
  }
  return p_v;
}
