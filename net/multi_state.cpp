// The session code's state records, its clock and its trace lines.
#include "net/multi_state.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/logs.h"
#include "net/netlib/netlib.h"
#include "platform/plat_clock.h"

// Holds the process's one copy of the session, lobby and page records, which other code reads
// directly. A static object resets them at program start. The clock and log hook are kept outside
// the records, so a later reset leaves both installed.
stMultiSession g_stMultiSession;
stMultiLobby g_stMultiLobby;
stMultiPages g_stMultiPages;
uint8_t g_bInNetworkSession;
uint8_t g_ucNetworkGame;

namespace {
tdpfnMultiClock g_p_fnMultiClock;
tdpfnMultiLogHook g_p_fnMultiLogHook;

// Merely zeroed storage would read as player id 0 in every slot instead of the empty mark 255.
struct stMultiStateInit {
  stMultiStateInit() { MULTI_fn_vResetState(); }
} g_stMultiStateInit;
} // namespace

void MULTI_fn_vResetState() {
  std::memset(&g_stMultiSession, 0, sizeof g_stMultiSession);
  std::memset(&g_stMultiLobby, 0, sizeof g_stMultiLobby);
  std::memset(&g_stMultiPages, 0, sizeof g_stMultiPages);
  stMultiSession &s = g_stMultiSession;
  s.uwNetworkState = C_uwNetStateNoSession;
  // A byte fill works here because each id is one byte wide.
  std::memset(s.a_ucPlayerIds, C_ucMultiNoId, sizeof s.a_ucPlayerIds);
  s.ucMasterId = C_ucMultiNoId;
  s.ucLastJoiner = C_ucMultiNoId;
  s.bFirstBuild = 1;
  s.stSessionData.ucCircuitId = C_ucMultiNoId;
  g_stMultiLobby.stLocal.ucPlayerId = C_ucMultiNoId;
  g_stMultiPages.bMaster = 1;
  g_bInNetworkSession = 0;
  g_ucNetworkGame = 0;
}

bool MULTI_fn_bIsMaster() {
  // The flag is tested first, so the library is not asked for an id before it is started.
  return g_stMultiSession.bNetLibUp && NetLib_fn_ucGetLocalPlayerId() == g_stMultiSession.ucMasterId;
}

void MULTI_fn_vSetClock(tdpfnMultiClock p_fnClock) { g_p_fnMultiClock = p_fnClock; }
uint32_t MULTI_fn_ulNow() { return g_p_fnMultiClock ? g_p_fnMultiClock() : PLT_fn_ulGetMilliseconds(); }
bool MULTI_fn_bPlatformClock() { return g_p_fnMultiClock == nullptr; }

void MULTI_fn_vSetLogHook(tdpfnMultiLogHook p_fnHook) { g_p_fnMultiLogHook = p_fnHook; }

void MULTI_fn_vLog(const char *szFormat, ...) {
  const bool bChannel = LOG_fn_bChannelEnabled(C_uwMultiLogChannel);
  // With no reader, the cost of formatting is skipped.
  if (!bChannel && !g_p_fnMultiLogHook) return;
  char szLine[LOG_C_ulFormatBufferSize];
  va_list xArgs;
  va_start(xArgs, szFormat);
  // A line too long for the buffer is cut but still terminated.
  std::vsnprintf(szLine, sizeof szLine, szFormat, xArgs);
  va_end(xArgs);
  if (bChannel) LOG_fn_vWrite(C_uwMultiLogChannel, szLine);
  if (g_p_fnMultiLogHook) g_p_fnMultiLogHook(szLine);
}
