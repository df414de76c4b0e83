// Error manager: a small registry of pending error codes shared by all modules.
// A module registers once and gets a one-byte id; a failing function stores its
// code in an error channel ("raises" it). Codes below the module's fatal
// threshold end the process at once; higher codes are warnings after which the
// function returns its failure value. The caller tests the callee's channel
// after the call, clears it and raises its own code.
//
// Errors are raised, tested and cleared on the thread that made the failing
// call, so each thread has its own channel table; the module count is shared.
#pragma once
#include <atomic>
#include <cstdint>

struct stErmChannel {
  uint16_t uwErrorNumber; // 0: the channel is free
  uint8_t ucModuleId;
  uint32_t ulOwner; // 0 for every raise but the sound engine's
};

constexpr uint8_t C_ucErmNbOfErrorChannel = 3;
constexpr uint8_t ERM_C_ucNotRegistered = 255;
constexpr uint32_t ERM_C_ulOwnerGame = 0;
// Exit status of a fatal raise.
constexpr int ERM_C_iFatalExitStatus = 1;

extern thread_local stErmChannel g_a_stErmChannel[C_ucErmNbOfErrorChannel];
extern std::atomic<uint8_t> g_ucErmModuleCount;

// The error manager's own module: code 1 (too many modules) is fatal, 4 (a module
// initialised twice) a warning.
extern uint8_t g_ucErmModuleId;
constexpr uint16_t ERM_C_uwFatalBelow = 3;
constexpr uint16_t ERM_C_uwErrTooManyModules = 1;
constexpr uint16_t ERM_C_uwErrModuleInitTwice = 4;

// The game module: its codes follow a failed memory-manager call; all are warnings.
extern uint8_t g_ucGameModuleId;
constexpr uint16_t GAME_C_uwFatalBelow = 6;
constexpr uint16_t GAME_C_uwErrAlloc = 7;
constexpr uint16_t GAME_C_uwErrFree = 8;
constexpr uint16_t GAME_C_uwErrCreateBlock = 9;
constexpr uint16_t GAME_C_uwErrResetBlock = 10;
constexpr uint16_t GAME_C_uwErrFreeBlockStorage = 11;

// Registers a module and returns its id (0, 1, 2, ...). The 256th registration
// raises code 1 of the error manager, which ends the process.
uint8_t Erm_fn_ucRegisterModule();
// Module initialisation guard: registers *p_ucModuleId when it still holds
// ERM_C_ucNotRegistered, else raises code 4 (a warning) and keeps the first id.
void Erm_fn_vInitModuleId(uint8_t *p_ucModuleId);

// First channel (in order) that is free or belongs to ulOwner; NULL when none.
stErmChannel *Erm_fn_p_stFindChannel(uint32_t ulOwner);
// Error number of that channel, 0 when it is free or there is none. The module id
// names the module the caller expects; the number is returned whatever stored it.
uint16_t Erm_fn_uwGetLastError(uint8_t ucModuleId, uint32_t ulOwner);
// Frees that channel and moves the used channels behind it one place forward.
void Erm_fn_vClearError(uint32_t ulOwner);
// Message-output hook of the error manager: shows nothing to the player.
void Erm_fn_vOutputMessage(const char *szHeading, const char *szDetail);

// Raises error uwError of module ucModuleId (the raise sequence of every raise site).
// A code below uwFatalBelow ends the process with ERM_C_iFatalExitStatus; otherwise
// it returns and the caller returns its failure value. szMessage is the site's own
// formatted message (may be empty or NULL).
void Erm_fn_vRaiseError(uint8_t ucModuleId, uint16_t uwError, uint16_t uwFatalBelow, const char *szMessage = "",
                        uint32_t ulOwner = ERM_C_ulOwnerGame);
// True when uwError is fatal under the threshold uwFatalBelow.
constexpr bool Erm_fn_bIsFatal(uint16_t uwError, uint16_t uwFatalBelow) { return uwError < uwFatalBelow; }

// Test and translate, after a call into module ucCalleeId: when that call left an
// error pending, clears it, raises the caller's code and returns true.
bool Erm_fn_bTranslateError(uint8_t ucCalleeId, uint8_t ucCallerId, uint16_t uwCallerError,
                            uint16_t uwCallerFatalBelow);
