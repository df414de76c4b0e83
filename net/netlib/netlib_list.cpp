// NetLib's list container, its memory block and its instances.
#include <cstring>

#include "core/erm.h"
#include "core/mmg.h"
#include "net/netlib/netlib_list.h"
#include "net/netlib/netlib_sockets.h"
#include "net/netlib/netlib_state.h"

namespace {

// Gives the networking layer its own memory block per instance and builds a sentinel-bounded
// doubly linked list on it. One global pointer selects the instance, and allocation, freeing and
// list node creation all go through whichever instance is selected. The block must be created
// before a list can be, and a list must be changed and destroyed with the same instance selected
// as when its nodes were made. Callers see only payload pointers, and a cursor carries both a node
// pointer and an index that have to stay in step.
stNetLib g_stDefault;
// Shared by all instances and overwritten by each list move.
uint32_t g_ulLastMoveSteps;

// NetLib's three error-manager modules, registered once for the life of the program.
uint8_t g_a_ucModuleIds[3] = {ERM_C_ucNotRegistered, ERM_C_ucNotRegistered, ERM_C_ucNotRegistered};
// Each instance selects its own block under this same id, so the id alone does not tell instances
// apart.
constexpr uint8_t C_ucNetLibBlockId = 3;

// Header and payload come from one allocation, so one free releases both. Size 0 gives a bare
// header, which is what the sentinels are.
stNetLibNode *fn_p_stNode(uint32_t ulSize) {
  stNetLibNode *p_st = static_cast<stNetLibNode *>(NetLib_fn_p_vAlloc(sizeof(stNetLibNode) + ulSize));
  if (p_st) {
    std::memset(p_st, 0, sizeof(stNetLibNode) + ulSize);
    p_st->ulSize = ulSize;
  }
  return p_st;
}

inline void *fn_p_vPayload(stNetLibNode *p_st) { return reinterpret_cast<uint8_t *>(p_st) + sizeof(stNetLibNode); }

// The payload of a node, null for a sentinel.
void *fn_p_vSeen(const stNetLibListCursor *p_stCursor) {
  stNetLibNode *p_st = p_stCursor->p_stCurrent;
  if (!p_st || p_st == p_stCursor->p_stList->p_stHead || p_st == p_stCursor->p_stList->p_stTail) return nullptr;
  return fn_p_vPayload(p_st);
}

// A memory-manager call in this instance's block; the caller's selection is kept, and
// an error it leaves pending is cleared: a failure shows only as a null pointer.
struct stBlockScope {
  // These initialisers run before the constructor body, so they record the caller's block and
  // error state before the selection changes.
  uint8_t ucId = g_ucMemBlockId;
  stMemoryBlock *p_stBlock = g_p_stMemCurrentBlock;
  bool bPending = Erm_fn_uwGetLastError(g_ucMemModuleId, ERM_C_ulOwnerGame) != 0;
  stBlockScope() { MEM_fn_vSelectBlock(C_ucNetLibBlockId, &g_p_stNetLib->stMemory); }
  ~stBlockScope() {
    // An error that was already pending on entry belongs to the caller and is left for it to find.
    if (!bPending && Erm_fn_uwGetLastError(g_ucMemModuleId, ERM_C_ulOwnerGame) != 0)
      Erm_fn_vClearError(ERM_C_ulOwnerGame);
    MEM_fn_vSelectBlock(ucId, p_stBlock);
  }
};

// The block's last byte, for the bounds of a chunk.
bool fn_bInBlock(const void *p_v) {
  const stMemoryBlock &st = g_p_stNetLib->stMemory;
  const uint8_t *p = static_cast<const uint8_t *>(p_v);
  return p >= st.p_ucBegin && p <= st.p_ucEnd;
}

} // namespace

stNetLib *g_p_stNetLib = &g_stDefault;

stNetLib *NetLib_fn_p_stDefault() { return &g_stDefault; }

stNetLib *NetLib_fn_p_stCreateInstance() {
  stNetLib *p_st = new stNetLib();
  // The fields set below must come after this, or the zero fill would wipe them.
  std::memset(static_cast<void *>(p_st), 0, sizeof(stNetLib));
  p_st->ucLocalId = NetLib_C_ucNoPlayer;
  p_st->ucSessionId = NetLib_C_ucNoPlayer;
  p_st->ucDiscoveryState = 2;
  return p_st;
}

void NetLib_fn_vDestroyInstance(stNetLib *p_st) {
  if (!p_st) return;
  stNetLib *p_stWas = g_p_stNetLib;
  // Shutdown and the transport release act on the selected instance, so the doomed one is selected
  // for their duration.
  g_p_stNetLib = p_st;
  NetLib_fn_vShutdown();
  // An instance never started may still hold a transport's state, made when it was asked
  // about (the serial ports, the modem's lines): the shutdown leaves it to a started one.
  NetLib_fn_vFreeTransports();
  // If the destroyed instance was the selected one, selection falls back to the default, so the
  // global pointer does not dangle.
  g_p_stNetLib = p_stWas == p_st ? &g_stDefault : p_stWas;
  // The default instance has static storage and is only shut down, not deleted.
  if (p_st != &g_stDefault) delete p_st;
}

void NetLib_fn_vSelect(stNetLib *p_st) { g_p_stNetLib = p_st ? p_st : &g_stDefault; }
stNetLib *NetLib_fn_p_stSelected() { return g_p_stNetLib; }

// ---- memory ----

void *NetLib_fn_p_vAlloc(size_t ulSize) {
  if (ulSize == 0 || !g_p_stNetLib->ucMemoryCreated) return nullptr;
  const stBlockScope stScope;
  return MEM_fn_p_vAlloc(ulSize);
}

void NetLib_fn_vFree(void *p_v) {
  if (!p_v || !g_p_stNetLib->ucMemoryCreated) return;
  if (!fn_bInBlock(p_v)) return; // not ours: never handed to the block
  const stBlockScope stScope;
  MEM_fn_vFree(p_v);
}

void *NetLib_fn_p_vRealloc(void *p_v, size_t ulSize) {
  if (!p_v) return NetLib_fn_p_vAlloc(ulSize);
  if (ulSize == 0) {
    NetLib_fn_vFree(p_v);
    return nullptr;
  }
  // A pointer outside this instance's block is refused with null and left untouched.
  if (!g_p_stNetLib->ucMemoryCreated || !fn_bInBlock(p_v)) return nullptr;
  const stBlockScope stScope;
  return MEM_fn_p_vRealloc(p_v, ulSize);
}

void NetLib_fn_vCreateMemory(size_t ulSize) {
  if (g_ucMemModuleId == ERM_C_ucNotRegistered) MEM_fn_vInitModule();
  // Module registration comes before the early return and skips ids already given, so repeated
  // calls do not register twice.
  for (uint8_t &ucId : g_a_ucModuleIds)
    if (ucId == ERM_C_ucNotRegistered) Erm_fn_vInitModuleId(&ucId);
  if (g_p_stNetLib->ucMemoryCreated) return;
  const bool bPending = Erm_fn_uwGetLastError(g_ucMemModuleId, ERM_C_ulOwnerGame) != 0;
  std::memset(&g_p_stNetLib->stMemory, 0, sizeof(stMemoryBlock));
  MEM_fn_vCreateBlock(&g_p_stNetLib->stMemory, ulSize);
  if (!bPending && Erm_fn_uwGetLastError(g_ucMemModuleId, ERM_C_ulOwnerGame) != 0)
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
  // A failed creation leaves this flag 0, after which every allocation returns null.
  g_p_stNetLib->ucMemoryCreated = g_p_stNetLib->stMemory.p_ucBegin != nullptr;
}

// Destroy lists first: their nodes live in this storage, and destroying a list walks them.
void NetLib_fn_vReleaseMemory() {
  if (!g_p_stNetLib->ucMemoryCreated) return;
  MEM_fn_vFreeBlockStorage(&g_p_stNetLib->stMemory);
  std::memset(&g_p_stNetLib->stMemory, 0, sizeof(stMemoryBlock));
  g_p_stNetLib->ucMemoryCreated = 0;
}

const stMemoryBlock *NetLib_fn_p_stGetMemoryBlock() {
  return g_p_stNetLib->ucMemoryCreated ? &g_p_stNetLib->stMemory : nullptr;
}

// ---- list ----

int32_t NetLib_fn_lListCreate(stNetLibList *p_stList) {
  p_stList->p_stHead = fn_p_stNode(0);
  if (!p_stList->p_stHead) return -1;
  p_stList->p_stTail = fn_p_stNode(0);
  if (!p_stList->p_stTail) {
    // The head is freed and nulled, so a later destroy of this half-made list returns at once.
    NetLib_fn_vFree(p_stList->p_stHead);
    p_stList->p_stHead = nullptr;
    return -2;
  }
  p_stList->p_stHead->p_stNext = p_stList->p_stTail;
  p_stList->p_stTail->p_stPrev = p_stList->p_stHead;
  p_stList->ulCount = 0;
  return 0;
}

void NetLib_fn_vListDestroy(stNetLibList *p_stList) {
  if (!p_stList->p_stHead) return;
  // Clearing takes a cursor, so a temporary one is made with only its list filled in.
  stNetLibListCursor stCursor{p_stList, nullptr, 0};
  NetLib_fn_vListClear(&stCursor);
  NetLib_fn_vFree(p_stList->p_stHead);
  NetLib_fn_vFree(p_stList->p_stTail);
  p_stList->p_stHead = p_stList->p_stTail = nullptr;
  p_stList->ulCount = 0;
}

void NetLib_fn_vListClear(stNetLibListCursor *p_stCursor) {
  stNetLibList *p_stList = p_stCursor->p_stList;
  stNetLibNode *p_st = p_stList->p_stHead->p_stNext;
  while (p_st != p_stList->p_stTail) {
    // The link is read before the free, since the node's memory is gone afterwards.
    stNetLibNode *p_stNext = p_st->p_stNext;
    NetLib_fn_vFree(p_st);
    p_st = p_stNext;
  }
  // The sentinels survive and are joined again, so the list can be refilled without creating it
  // anew.
  p_stList->p_stHead->p_stNext = p_stList->p_stTail;
  p_stList->p_stTail->p_stPrev = p_stList->p_stHead;
  p_stList->ulCount = 0;
  p_stCursor->p_stCurrent = p_stList->p_stTail;
  p_stCursor->ulIndex = 0;
}

void *NetLib_fn_p_vListBegin(stNetLibListCursor *p_stCursor, stNetLibList *p_stList) {
  p_stCursor->p_stList = p_stList;
  p_stCursor->p_stCurrent = p_stList->p_stHead->p_stNext;
  p_stCursor->ulIndex = 0;
  return fn_p_vSeen(p_stCursor);
}

void *NetLib_fn_p_vListNext(stNetLibListCursor *p_stCursor) {
  // Stopping at the tail keeps the index from passing the count. The step off the last node still
  // moves, and returns null with index equal to count.
  if (p_stCursor->p_stCurrent == p_stCursor->p_stList->p_stTail) return nullptr;
  p_stCursor->p_stCurrent = p_stCursor->p_stCurrent->p_stNext;
  ++p_stCursor->ulIndex;
  return fn_p_vSeen(p_stCursor);
}

void *NetLib_fn_p_vListBack(stNetLibListCursor *p_stCursor) {
  // Index 0 is the first node, or the tail of an empty list, so going back never lands on the head
  // sentinel.
  if (p_stCursor->ulIndex == 0) return nullptr;
  p_stCursor->p_stCurrent = p_stCursor->p_stCurrent->p_stPrev;
  --p_stCursor->ulIndex;
  return fn_p_vSeen(p_stCursor);
}

void NetLib_fn_vListToEnd(stNetLibListCursor *p_stCursor) {
  p_stCursor->p_stCurrent = p_stCursor->p_stList->p_stTail;
  p_stCursor->ulIndex = p_stCursor->p_stList->ulCount;
}

void *NetLib_fn_p_vListToLast(stNetLibListCursor *p_stCursor) {
  if (p_stCursor->p_stList->ulCount == 0) {
    NetLib_fn_vListToEnd(p_stCursor);
    return nullptr;
  }
  p_stCursor->p_stCurrent = p_stCursor->p_stList->p_stTail->p_stPrev;
  p_stCursor->ulIndex = p_stCursor->p_stList->ulCount - 1;
  return fn_p_vSeen(p_stCursor);
}

// Walks from the cursor or from the nearer useful end, whichever the distances favour. With 10
// nodes and the cursor at 8, target 6 takes 2 steps back, while target 2 starts at the head and
// takes 3. From 1 to 9 it starts at the tail and takes 1 step.
void *NetLib_fn_p_vListMove(stNetLibListCursor *p_stCursor, uint32_t ulTarget) {
  const uint32_t ulCount = p_stCursor->p_stList->ulCount;
  // Mend: an index past the end would walk off the tail sentinel.
  if (ulTarget > ulCount) ulTarget = ulCount;
  const uint32_t ulFrom = p_stCursor->ulIndex;
  stNetLibNode *p_st = p_stCursor->p_stCurrent;
  uint32_t ulSteps = 0;
  if (ulTarget < ulFrom) {
    if (ulFrom - ulTarget < ulTarget) {
      for (uint32_t i = ulFrom; i > ulTarget; --i, ++ulSteps) p_st = p_st->p_stPrev;
    } else {
      p_st = p_stCursor->p_stList->p_stHead;
      // One step more than the target, because the head sentinel sits before index 0.
      for (uint32_t i = 0; i < ulTarget + 1; ++i, ++ulSteps) p_st = p_st->p_stNext;
    }
  } else if (ulTarget - ulFrom < ulCount - ulTarget) {
    for (uint32_t i = ulFrom; i < ulTarget; ++i, ++ulSteps) p_st = p_st->p_stNext;
  } else {
    p_st = p_stCursor->p_stList->p_stTail;
    for (uint32_t i = ulCount; i > ulTarget; --i, ++ulSteps) p_st = p_st->p_stPrev;
  }
  g_ulLastMoveSteps = ulSteps;
  p_stCursor->p_stCurrent = p_st;
  p_stCursor->ulIndex = ulTarget;
  return fn_p_vSeen(p_stCursor);
}

uint32_t NetLib_fn_ulListLastMoveSteps() { return g_ulLastMoveSteps; }

void *NetLib_fn_p_vListCurrent(const stNetLibListCursor *p_stCursor) { return fn_p_vSeen(p_stCursor); }
bool NetLib_fn_bListAtStart(const stNetLibListCursor *p_stCursor) { return p_stCursor->ulIndex == 0; }
bool NetLib_fn_bListAtEnd(const stNetLibListCursor *p_stCursor) {
  return p_stCursor->ulIndex == p_stCursor->p_stList->ulCount;
}
bool NetLib_fn_bListAtLast(const stNetLibListCursor *p_stCursor) {
  // The count test comes first because 0 - 1 would wrap to the largest unsigned value.
  return p_stCursor->p_stList->ulCount > 0 && p_stCursor->ulIndex == p_stCursor->p_stList->ulCount - 1;
}
uint32_t NetLib_fn_ulListCount(const stNetLibList *p_stList) { return p_stList->ulCount; }
uint32_t NetLib_fn_ulListIndex(const stNetLibListCursor *p_stCursor) { return p_stCursor->ulIndex; }

void *NetLib_fn_p_vListInsert(stNetLibListCursor *p_stCursor, uint32_t ulSize) {
  stNetLibNode *p_stNew = fn_p_stNode(ulSize);
  if (!p_stNew) return nullptr;
  stNetLibNode *p_stAt = p_stCursor->p_stCurrent;
  // The head has no predecessor to link to, so an insert there goes in front of the first node
  // instead.
  if (p_stAt == p_stCursor->p_stList->p_stHead) p_stAt = p_stAt->p_stNext;
  p_stNew->p_stNext = p_stAt;
  p_stNew->p_stPrev = p_stAt->p_stPrev;
  p_stAt->p_stPrev->p_stNext = p_stNew;
  p_stAt->p_stPrev = p_stNew;
  ++p_stCursor->p_stList->ulCount;
  // The index stays, as the new node takes the old one's position: inserting at 2 pushes the
  // former node 2 to 3. At the end this appends. Other cursors on the list are not adjusted.
  p_stCursor->p_stCurrent = p_stNew;
  return fn_p_vPayload(p_stNew);
}

void *NetLib_fn_p_vListInsertCopy(stNetLibListCursor *p_stCursor, const void *p_vSource, uint32_t ulSize) {
  void *p_v = NetLib_fn_p_vListInsert(p_stCursor, ulSize);
  if (p_v && ulSize) std::memcpy(p_v, p_vSource, ulSize);
  return p_v;
}

void *NetLib_fn_p_vListRemove(stNetLibListCursor *p_stCursor) {
  stNetLibNode *p_st = p_stCursor->p_stCurrent;
  stNetLibList *p_stList = p_stCursor->p_stList;
  if (p_st == p_stList->p_stHead || p_st == p_stList->p_stTail) return nullptr;
  stNetLibNode *p_stNext = p_st->p_stNext;
  p_st->p_stPrev->p_stNext = p_stNext;
  p_stNext->p_stPrev = p_st->p_stPrev;
  --p_stList->ulCount;
  NetLib_fn_vFree(p_st);
  // The follower slides into the freed position, so the index is right unchanged. Removing index 2
  // of 3 leaves the cursor on the tail with index and count both 2, and null is returned.
  p_stCursor->p_stCurrent = p_stNext;
  return fn_p_vSeen(p_stCursor);
}
