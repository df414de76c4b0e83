#include "tests/support/test_dictionary.h"

#include <map>
#include <mutex>

#include "core/mmg.h"

namespace {

std::mutex g_xLock;
// The block of the last load into each dictionary, kept until the next. Never destroyed: the
// dictionaries may be read until the program's very end, and the blocks stay reachable.
std::map<const stDictionary *, stMemoryBlock> &g_mapBlocks = *new std::map<const stDictionary *, stMemoryBlock>;

} // namespace

void TST_fn_vLoadDictionary(stDictionary *p_stDictionary, const char *szBaseName, size_t ulBlockSize) {
  std::lock_guard<std::mutex> xG(g_xLock);
  const uint8_t ucWasBlockId = g_ucMemBlockId;
  stMemoryBlock *p_stWasBlock = g_p_stMemCurrentBlock;
  stMemoryBlock stBlock{};
  MEM_fn_vCreateBlock(&stBlock, ulBlockSize);
  MEM_fn_vSelectBlock(0, &stBlock);
  DIC_fn_vLoad(p_stDictionary, szBaseName);
  MEM_fn_vSelectBlock(ucWasBlockId, p_stWasBlock);
  auto it = g_mapBlocks.find(p_stDictionary);
  if (it != g_mapBlocks.end()) {
    MEM_fn_vResetBlock(&it->second);
    MEM_fn_vFreeBlockStorage(&it->second);
    it->second = stBlock;
  } else {
    g_mapBlocks[p_stDictionary] = stBlock;
  }
}
