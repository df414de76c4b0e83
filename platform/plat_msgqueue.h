// Message queues of worker threads and registered message numbers (the queue a thread of
// its own reads with a blocking get, as the sound driver's thread does).
#pragma once
#include <cstdint>

struct PLT_stMsgQueue;

struct PLT_stQueueMessage {
  uint32_t ulMsg;
  uintptr_t wParam;
  intptr_t lParam;
};

// First number handed out by PLT_fn_ulRegisterMessage.
constexpr uint32_t PLT_C_ulFirstRegisteredMessage = 0xC000;

// The same name always gives the same number within the process; 0 for an empty name.
uint32_t PLT_fn_ulRegisterMessage(const char *szName);

PLT_stMsgQueue *PLT_fn_p_stCreateMsgQueue();
// Frees the queue; no thread may be waiting on it any more.
void PLT_fn_vDestroyMsgQueue(PLT_stMsgQueue *p_stQueue);
// Any thread; false when the queue is null.
bool PLT_fn_bPostQueueMessage(PLT_stMsgQueue *p_stQueue, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam);
// Waits for the next message (ulTimeoutMs, or PLT_C_ulInfinite of plat_thread.h); false on
// time-out.
bool PLT_fn_bGetQueueMessage(PLT_stMsgQueue *p_stQueue, PLT_stQueueMessage *p_stMsg, uint32_t ulTimeoutMs);
uint32_t PLT_fn_ulQueueLength(PLT_stMsgQueue *p_stQueue);
