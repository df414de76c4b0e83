// Memory manager. Two modes, chosen by the caller immediately before each call:
// - static: allocations carved first-fit out of a static block (one region taken
//   from the system once), thrown away together by resetting the block;
// - dynamic: one system allocation per request with a one-word size header.
// The unit is an 8-byte word so every payload is aligned for 64-bit records;
// a chunk is a header word (its length in words, header included) followed by
// the payload; a free chunk holds the address of the next free chunk in word 1.
// Failures are raised under g_ucMemModuleId (fatal below 14).
#pragma once
#include <cstddef>
#include <cstdint>

typedef uint64_t tdxMemWord;
constexpr size_t C_ulMemWordSize = sizeof(tdxMemWord);
constexpr size_t C_ulMemMinChunkWords = 2;
constexpr uint8_t C_ucMemDynamicMode = 255;

struct stMemoryBlock {
  uint8_t *p_ucBegin;      // first byte of the storage
  uint8_t *p_ucEnd;        // last byte (begin + size - 1)
  tdxMemWord *p_xFreeHead; // lowest free chunk, NULL when the block is full
  uint8_t *p_ucHighWater;  // highest byte ever covered by an allocated chunk; begin when new or reset
  tdxMemWord *p_xFreeHint; // a free chunk of the list (or NULL) where a release may start its walk
};

// The memory mode, per thread (the game, sound and menu threads all allocate):
// 255 selects the dynamic mode, any other value a static block of the caller's
// table, g_p_stMemCurrentBlock being that block. A new thread starts in the
// dynamic mode.
extern thread_local uint8_t g_ucMemBlockId;
extern thread_local stMemoryBlock *g_p_stMemCurrentBlock;

extern uint8_t g_ucMemModuleId;
constexpr uint16_t MEM_C_uwFatalBelow = 14;
constexpr uint16_t MEM_C_uwErrBlockMisaligned = 2;
constexpr uint16_t MEM_C_uwErrDynamicMisaligned = 3;
constexpr uint16_t MEM_C_uwErrCreateBlockFailed = 16;
constexpr uint16_t MEM_C_uwErrDynamicAllocFailed = 17;
constexpr uint16_t MEM_C_uwErrNoFreeSpace = 20;
constexpr uint16_t MEM_C_uwErrZeroSize = 23;

// Game block table (block ids of the game module) and their sizes in bytes.
constexpr uint8_t C_ucGameBlockGame = 0;
constexpr uint8_t C_ucGameBlockRace = 1;
constexpr uint8_t C_ucGameBlockLoadingPicture = 2;
constexpr uint8_t C_ucGameBlockRaceSetup = 3;
constexpr uint8_t C_ucGameBlockScratch = 4;
constexpr uint8_t C_ucGameBlockAnimations = 5;
constexpr uint8_t C_ucGameNbBlocks = 6;
constexpr size_t C_a_ulGameBlockSize[C_ucGameNbBlocks] = {2994288, 3145744, 800016, 945744, 1048592, 3145744};

// Registers the memory module (initialisation guard of the error manager).
void MEM_fn_vInitModule();

// Mode selection, as every caller does right before a call.
void MEM_fn_vSelectBlock(uint8_t ucBlockId, stMemoryBlock *p_stBlock);
void MEM_fn_vSelectDynamic();

// Mode-dispatching entry points.
void *MEM_fn_p_vAlloc(size_t ulSize);
void MEM_fn_vFree(void *p_vAddress);
void *MEM_fn_p_vRealloc(void *p_vAddress, size_t ulSize);

// Block operations.
void MEM_fn_vCreateBlock(stMemoryBlock *p_stBlock, size_t ulSize);
void MEM_fn_vResetBlock(stMemoryBlock *p_stBlock);
// Gives the storage back; the descriptor is kept and must be created again before use.
void MEM_fn_vFreeBlockStorage(stMemoryBlock *p_stBlock);

// Mode-specific operations (static ones in g_p_stMemCurrentBlock).
void *MEM_fn_p_vAllocStatic(size_t ulSize);
void MEM_fn_vFreeStatic(void *p_vAddress);
void *MEM_fn_p_vReallocStatic(void *p_vAddress, size_t ulSize);
void *MEM_fn_p_vAllocDynamic(size_t ulSize);
void MEM_fn_vFreeRaw(void *p_vAddress);

// Maintenance: moves allocations of the current static block towards its start
// (each pointer variable is updated); prints the use of each block through the
// error manager's message hook.
void MEM_fn_vCompact(void **a_p_p_vPointers, uint16_t uwCount);
void MEM_fn_vPrintStatistics(const char *szTitle, stMemoryBlock *a_stBlocks, uint8_t ucBlockCount);

// The accounting of one block, from a walk of its chunks.
struct stMemBlockStatistics {
  bool bValid; // the chunks tile the block exactly
  size_t ulBlockBytes;
  size_t ulHighWaterBytes; // high-water mark - begin + 1
  long lAllocCount;
  size_t ulAllocWords;
  long lLostCount; // free chunks but the last ("lost for the management of free")
  size_t ulLostWords;
  size_t ulRemainWords; // the last free chunk
};
stMemBlockStatistics MEM_fn_stGetBlockStatistics(const stMemoryBlock *p_stBlock);
