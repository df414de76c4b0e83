// NetLib's one container: a doubly linked list of variable-size nodes between two
// sentinels, walked with a cursor. Nodes live in the selected instance's memory.
#pragma once
#include <cstddef>
#include <cstdint>

struct stNetLibNode {
  stNetLibNode *p_stNext;
  stNetLibNode *p_stPrev;
  uint32_t ulSize; // payload bytes
};

struct stNetLibList {
  stNetLibNode *p_stHead;
  stNetLibNode *p_stTail;
  uint32_t ulCount;
};

struct stNetLibListCursor {
  stNetLibList *p_stList;
  stNetLibNode *p_stCurrent;
  uint32_t ulIndex; // = count at the end (on the tail sentinel)
};

// 0, -1 head or -2 tail sentinel not allocated.
int32_t NetLib_fn_lListCreate(stNetLibList *p_stList);
void NetLib_fn_vListDestroy(stNetLibList *p_stList);
void NetLib_fn_vListClear(stNetLibListCursor *p_stCursor);
void *NetLib_fn_p_vListBegin(stNetLibListCursor *p_stCursor, stNetLibList *p_stList);
void *NetLib_fn_p_vListNext(stNetLibListCursor *p_stCursor);
void *NetLib_fn_p_vListBack(stNetLibListCursor *p_stCursor);
void NetLib_fn_vListToEnd(stNetLibListCursor *p_stCursor);
void *NetLib_fn_p_vListToLast(stNetLibListCursor *p_stCursor);
void *NetLib_fn_p_vListMove(stNetLibListCursor *p_stCursor, uint32_t ulIndex);
void *NetLib_fn_p_vListCurrent(const stNetLibListCursor *p_stCursor);
bool NetLib_fn_bListAtStart(const stNetLibListCursor *p_stCursor);
bool NetLib_fn_bListAtEnd(const stNetLibListCursor *p_stCursor);
bool NetLib_fn_bListAtLast(const stNetLibListCursor *p_stCursor);
uint32_t NetLib_fn_ulListCount(const stNetLibList *p_stList);
uint32_t NetLib_fn_ulListIndex(const stNetLibListCursor *p_stCursor);
// A zeroed node of ulSize bytes in front of the current one; the cursor stands on it.
void *NetLib_fn_p_vListInsert(stNetLibListCursor *p_stCursor, uint32_t ulSize);
void *NetLib_fn_p_vListInsertCopy(stNetLibListCursor *p_stCursor, const void *p_vSource, uint32_t ulSize);
// Removes the current node; returns the payload that follows (now current).
void *NetLib_fn_p_vListRemove(stNetLibListCursor *p_stCursor);
// Steps taken by the last move (the walk length, for tests of the half-list rule).
uint32_t NetLib_fn_ulListLastMoveSteps();
