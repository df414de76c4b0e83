/*
 * Carries messages between threads through blocking first-in, first-out queues, and gives message
 * names numbers shared by the whole process. A post appends under the queue's lock and then
 * signals; a get sleeps on that same lock until a message is there and removes the oldest. The
 * name registry has a lock of its own and touches no queue.
 */
#include "platform/plat_msgqueue.h"
#include "platform/plat_thread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>

struct PLT_stMsgQueue {
  std::mutex stLock;
  std::condition_variable stReady;
  std::deque<PLT_stQueueMessage> a_stMessages;
};

namespace {
std::mutex g_stRegisterLock;
std::map<std::string, uint32_t> g_a_stRegistered;
} // namespace

uint32_t PLT_fn_ulRegisterMessage(const char *szName) {
  if (!szName || !*szName) return 0;
  std::lock_guard<std::mutex> stGuard(g_stRegisterLock);
  auto it = g_a_stRegistered.find(szName);
  if (it != g_a_stRegistered.end()) return it->second;
  // Names are never removed, so the count is the next free offset: the first name gets 0xC000, the
  // second 0xC001.
  uint32_t ulMsg = PLT_C_ulFirstRegisteredMessage + (uint32_t)g_a_stRegistered.size();
  g_a_stRegistered.emplace(szName, ulMsg);
  return ulMsg;
}

PLT_stMsgQueue *PLT_fn_p_stCreateMsgQueue() { return new PLT_stMsgQueue; }

void PLT_fn_vDestroyMsgQueue(PLT_stMsgQueue *p_stQueue) { delete p_stQueue; }

bool PLT_fn_bPostQueueMessage(PLT_stMsgQueue *p_stQueue, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam) {
  if (!p_stQueue) return false;
  {
    std::lock_guard<std::mutex> stGuard(p_stQueue->stLock);
    p_stQueue->a_stMessages.push_back({ulMsg, wParam, lParam});
  }
  p_stQueue->stReady.notify_one();
  return true;
}

bool PLT_fn_bGetQueueMessage(PLT_stMsgQueue *p_stQueue, PLT_stQueueMessage *p_stMsg, uint32_t ulTimeoutMs) {
  if (!p_stQueue) return false;
  std::unique_lock<std::mutex> stGuard(p_stQueue->stLock);
  // Tested before sleeping and after each wake-up, so a message posted earlier is found at once
  // and a spurious wake-up takes nothing from an empty deque.
  auto fn_bReady = [p_stQueue] { return !p_stQueue->a_stMessages.empty(); };
  if (ulTimeoutMs == PLT_C_ulInfinite) p_stQueue->stReady.wait(stGuard, fn_bReady);
  else if (!p_stQueue->stReady.wait_for(stGuard, std::chrono::milliseconds(ulTimeoutMs), fn_bReady)) return false;
  *p_stMsg = p_stQueue->a_stMessages.front();
  p_stQueue->a_stMessages.pop_front();
  return true;
}

uint32_t PLT_fn_ulQueueLength(PLT_stMsgQueue *p_stQueue) {
  if (!p_stQueue) return 0;
  std::lock_guard<std::mutex> stGuard(p_stQueue->stLock);
  return (uint32_t)p_stQueue->a_stMessages.size();
}
