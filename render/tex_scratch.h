// The scratch block of the texture and picture loaders (game block 4) and the memory-mode
// save/restore every loader does around its allocations.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/mmg.h"

// Game block 4, set by the one-time initialisation; when it is not set the loaders
// create a block of the same size on first use.
extern stMemoryBlock *g_p_stTextureScratchBlock;

struct stMemMode {
  uint8_t ucBlockId;
  stMemoryBlock *p_stBlock;
};

stMemMode fn_stSaveMemMode();
void fn_vRestoreMemMode(const stMemMode &stMode);
// Resets the scratch block and makes it the current allocation mode.
void fn_vUseFreshTextureScratch();
// Allocation in the current mode; a failure is the fatal "MEMORY"/"ALLOCIN" with the
// buffer's and the reader's names.
void *fn_p_vAllocOrDie(size_t ulSize, const char *szBuffer, const char *szReader);
