// Error manager: channel table, module registration and the raise sequence.
#include "core/erm.h"

#include <cstdlib>

#include "core/logs.h"

// Keeps pending error codes in a small table per thread and hands out module ids from a shared
// counter. Raising stores a code in the owner's channel and either ends the process or returns;
// the caller then tests and clears it, usually through Erm_fn_bTranslateError. Used channels stay
// packed at the front, which the channel search relies on.
thread_local stErmChannel g_a_stErmChannel[C_ucErmNbOfErrorChannel];
std::atomic<uint8_t> g_ucErmModuleCount{0};
uint8_t g_ucErmModuleId = ERM_C_ucNotRegistered;
uint8_t g_ucGameModuleId = ERM_C_ucNotRegistered;

// Trace channel of the manager's messages: "Memory.log".
static constexpr uint16_t C_uwErmLogChannel = 14;

static int fn_iFindChannelIndex(uint32_t ulOwner) {
  for (int i = 0; i < C_ucErmNbOfErrorChannel; ++i) {
    // The first free channel ends the search, so a used channel lying behind a free one would be
    // missed.
    if (g_a_stErmChannel[i].uwErrorNumber == 0 || g_a_stErmChannel[i].ulOwner == ulOwner) return i;
  }
  return -1;
}

uint8_t Erm_fn_ucRegisterModule() {
  uint8_t ucCount = g_ucErmModuleCount.load();
  do {
    // Tested on each pass because a failed exchange reloads ucCount. Ids stop at 254, which keeps
    // 255 free to mean not registered.
    if (ucCount == 255) {
      Erm_fn_vRaiseError(g_ucErmModuleId, ERM_C_uwErrTooManyModules, ERM_C_uwFatalBelow);
      std::exit(ERM_C_iFatalExitStatus); // not reached: code 1 is fatal
    }
  } while (!g_ucErmModuleCount.compare_exchange_weak(ucCount, static_cast<uint8_t>(ucCount + 1)));
  // Only the first registration resets the table, and only that of the calling thread.
  if (ucCount == 0) {
    for (stErmChannel &stChannel : g_a_stErmChannel) {
      stChannel.uwErrorNumber = 0;
      stChannel.ulOwner = 0;
    }
  }
  return ucCount;
}

void Erm_fn_vInitModuleId(uint8_t *p_ucModuleId) {
  if (*p_ucModuleId == ERM_C_ucNotRegistered) {
    *p_ucModuleId = Erm_fn_ucRegisterModule();
  } else {
    Erm_fn_vRaiseError(g_ucErmModuleId, ERM_C_uwErrModuleInitTwice, ERM_C_uwFatalBelow);
  }
}

stErmChannel *Erm_fn_p_stFindChannel(uint32_t ulOwner) {
  const int iIndex = fn_iFindChannelIndex(ulOwner);
  return iIndex < 0 ? nullptr : &g_a_stErmChannel[iIndex];
}

uint16_t Erm_fn_uwGetLastError(uint8_t /*ucModuleId*/, uint32_t ulOwner) {
  const stErmChannel *p_stChannel = Erm_fn_p_stFindChannel(ulOwner);
  return p_stChannel ? p_stChannel->uwErrorNumber : 0;
}

void Erm_fn_vClearError(uint32_t ulOwner) {
  int iIndex = fn_iFindChannelIndex(ulOwner);
  // The search can also return a free channel, in which case nothing is pending.
  if (iIndex < 0 || g_a_stErmChannel[iIndex].uwErrorNumber == 0) return;
  g_a_stErmChannel[iIndex].uwErrorNumber = 0;
  g_a_stErmChannel[iIndex].ulOwner = 0;
  // Keep the used channels packed at the front.
  for (int i = iIndex + 1; i < C_ucErmNbOfErrorChannel && g_a_stErmChannel[i].uwErrorNumber != 0; ++i) {
    // With three used channels, clearing the first moves the second to 0 and the third to 1,
    // leaving 2 free.
    g_a_stErmChannel[i - 1] = g_a_stErmChannel[i];
    g_a_stErmChannel[i].uwErrorNumber = 0;
    g_a_stErmChannel[i].ulOwner = 0;
  }
}

void Erm_fn_vOutputMessage(const char *szHeading, const char *szDetail) {
  // Nothing is shown to the player; the texts reach "Memory.log" only while that
  // trace channel is enabled (it is not by default).
  LOG_fn_vWrite2Texts(C_uwErmLogChannel, szHeading ? szHeading : "", szDetail ? szDetail : "");
}

void Erm_fn_vRaiseError(uint8_t ucModuleId, uint16_t uwError, uint16_t uwFatalBelow, const char *szMessage,
                        uint32_t ulOwner) {
  if (!szMessage) szMessage = "";
  stErmChannel *p_stChannel = Erm_fn_p_stFindChannel(ulOwner);
  if (!p_stChannel) {
    Erm_fn_vOutputMessage("Error in the Erm:", "There is no more Channel error to raise the new error.\n"
                                               "Perhaps the constant C_ucErmNbOfErrorChannel is too low.");
    std::exit(ERM_C_iFatalExitStatus);
  }
  // A code still pending for this owner is reported, then overwritten by the new one.
  if (p_stChannel->uwErrorNumber != 0) Erm_fn_vOutputMessage("Strange!\nThe last error was never treated", "");
  p_stChannel->uwErrorNumber = uwError;
  p_stChannel->ulOwner = ulOwner;
  p_stChannel->ucModuleId = ucModuleId;
  if (Erm_fn_bIsFatal(uwError, uwFatalBelow)) {
    Erm_fn_vOutputMessage(szMessage[0] ? "\nFatale error: " : "Fatale error: ", szMessage);
    std::exit(ERM_C_iFatalExitStatus);
  }
  Erm_fn_vOutputMessage("Warning error: ", szMessage);
}

bool Erm_fn_bTranslateError(uint8_t ucCalleeId, uint8_t ucCallerId, uint16_t uwCallerError,
                            uint16_t uwCallerFatalBelow) {
  // The module id is not compared, so an error pending for the game owner counts whichever module
  // raised it.
  if (Erm_fn_uwGetLastError(ucCalleeId, ERM_C_ulOwnerGame) == 0) return false;
  // Cleared before raising; otherwise the raise would report the callee's error as never treated.
  Erm_fn_vClearError(ERM_C_ulOwnerGame);
  Erm_fn_vRaiseError(ucCallerId, uwCallerError, uwCallerFatalBelow);
  return true;
}
