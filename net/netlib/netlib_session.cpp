// NetLib's session state: start-up and shutdown, the hooks, the player table, player and
// session data, the player capacity, ejecting, leaving and dropping players.
#include <cstring>

#include "net/netlib/netlib_sockets.h"
#include "net/netlib/netlib_state.h"
#include "platform/plat_clock.h"

namespace {

// Gives the platform's millisecond counter the signature of a tick function; start-up installs it
// at 1000 ticks per second when no clock was set before.
uint32_t fn_ulSystemTick() { return PLT_fn_ulGetMilliseconds(); }

// The default random source of an instance: two draws of a 15-bit generator, the
// first shifted up by 16 bits.
uint32_t fn_ulDraw15() {
  // The state lives in the instance, so each draw moves on that instance's sequence. From state 1
  // the next state is 1103527590, and bits 16 to 30 of it give 16838.
  uint32_t &ulState = g_p_stNetLib->ulRandomState;
  ulState = ulState * 1103515245u + 12345u;
  return (ulState >> 16) & 0x7FFF;
}
uint32_t fn_ulDefaultRandom() {
  // Drawn in a statement of its own because the order of two calls inside one expression is not
  // fixed, and swapping them would change the sequence.
  const uint32_t ulHigh = fn_ulDraw15();
  // Each draw has 15 bits, so bits 15 and 31 of the result are always 0. From state 1 the draws
  // 16838 and 5758 give 1103500926.
  return (ulHigh << 16) | (fn_ulDraw15() & 0xFFFF);
}

void *fn_p_vDefaultCopy(void *p_vTo, const void *p_vFrom, size_t ulSize) { return std::memcpy(p_vTo, p_vFrom, ulSize); }

// Frees what the entry owns, not the entry itself, so it serves both slots of the player table and
// the separately allocated pending joiner.
void fn_vFreePlayer(stNetLibPlayer *p_st) {
  NetLib_fn_vFree(p_st->p_ucUserData);
  NetLib_fn_vFree(p_st->szName);
  *p_st = {};
  // Clearing leaves the id at 0, which is an id start-up can hand out, so the slot must be marked
  // empty explicitly or it would pass for player 0.
  p_st->ucId = NetLib_C_ucNoPlayer;
}

// A copy of ucLength bytes in NetLib memory; false only when it was needed and failed.
bool fn_bCopyData(uint8_t **p_p_ucTo, const void *p_vFrom, uint8_t ucLength) {
  *p_p_ucTo = nullptr;
  // Nothing to copy counts as success with a null pointer, so callers look at the pointer, not at
  // the requested length, to know what is stored.
  if (ucLength == 0 || !p_vFrom) return true;
  *p_p_ucTo = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(ucLength));
  if (!*p_p_ucTo) return false;
  // The copy hook is called without a null test; start-up and NetLib_fn_vSetCopyFunction both put
  // the default in place of null.
  g_p_stNetLib->p_fnCopy(*p_p_ucTo, p_vFrom, ucLength);
  return true;
}

// Replaces the entry's data. The old block is freed before the new one is copied, so p_vData must
// not point into the data being replaced. If memory runs out, the entry is left with a null
// pointer and length 0, not with its old data.
uint8_t fn_ucSetPlayerData(stNetLibPlayer *p_stPlayer, uint8_t ucLength, const void *p_vData) {
  NetLib_fn_vFree(p_stPlayer->p_ucUserData);
  p_stPlayer->ucUserDataLength = 0;
  if (!fn_bCopyData(&p_stPlayer->p_ucUserData, p_vData, ucLength)) return NetLib_C_ucNoMemory;
  // A length given without data is stored as 0: length 5 with a null p_vData leaves length 0 and
  // no block.
  p_stPlayer->ucUserDataLength = p_stPlayer->p_ucUserData ? ucLength : 0;
  return NetLib_C_ucOk;
}

// Removes every other player; the callback first when asked. The walk stops at the
// first removal that fails, whose status is returned.
uint8_t fn_ucRemoveOthers(bool bCallback) {
  stNetLib &st = *g_p_stNetLib;
  for (uint16_t i = 0; i < st.uwCapacity; ++i) {
    // The id is copied out because removal resets the slot. Walking by index is sound since
    // removal empties a slot in place and moves no other entry.
    const uint8_t ucId = st.a_stPlayers[i].ucId;
    if (ucId == NetLib_C_ucNoPlayer || i == st.uwLocalIndex) continue;
    // The callback runs while the player is still in the table, so it can still look up the name
    // and data.
    if (bCallback && st.p_fnPlayerLeft) st.p_fnPlayerLeft(ucId);
    const uint8_t ucStatus = NetLib_fn_ucRemovePlayer(ucId);
    if (ucStatus != NetLib_C_ucOk) return ucStatus;
  }
  return NetLib_C_ucOk;
}

// In routing mode 0 the session id goes back to the local player's id, as start-up sets it. In the
// other modes the session id stays as it is.
void fn_vBackToOwnSession() {
  if (g_p_stNetLib->uwRoutingMode == 0) g_p_stNetLib->ucSessionId = g_p_stNetLib->ucLocalId;
}

// Wait test for NetLib_fn_ucLeaveSession: gives 0 once the send queue state is NetLib_C_ucYes and
// NetLib_C_ucNo for any other state.
uint8_t fn_ucSendQueueTest(void *) { return NetLib_fn_ucSendQueueState() == NetLib_C_ucYes ? 0 : NetLib_C_ucNo; }

// Player data from the wire for the player named in it, from that player's own route.
bool fn_bOwnRoute(const uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  const stNetLibRoute *p_stRoute = NetLib_fn_p_stFindRoute(ucSource);
  // The sender must have a route, the packet must have come in by that route's driver and port,
  // and the first data byte must name the sender. That byte is read here, so the caller has to
  // check the data length first.
  return p_stRoute && p_stRoute->ucDriverKind == ucKind && p_stRoute->uwPort == uwPort &&
         NetLib_fn_p_ucData(p_ucPacket)[0] == ucSource;
}

} // namespace

// Makes the entry clean-up callable from outside this file's unnamed namespace.
void NetLib_fn_vFreePlayerEntry(stNetLibPlayer *p_stPlayer) { fn_vFreePlayer(p_stPlayer); }

// ---- clock and random ----

uint32_t NetLib_fn_ulNow() { return g_p_stNetLib->p_fnTick ? g_p_stNetLib->p_fnTick() : 0; }

// The system millisecond counter is the installed clock in milliseconds, so one
// injected clock drives every timing of an instance.
uint32_t NetLib_fn_ulSystemMs() {
  const stNetLib &st = *g_p_stNetLib;
  // Without an installed clock this falls back on the platform counter, whereas NetLib_fn_ulNow
  // returns 0 in that case.
  if (!st.p_fnTick) return PLT_fn_ulGetMilliseconds();
  // A rate of 0 means none was given; the ticks are then taken as milliseconds and no conversion
  // is tried with a zero rate.
  if (st.ulTicksPerSecond == 1000 || st.ulTicksPerSecond == 0) return st.p_fnTick();
  return NetLib_fn_ulTicksToMilliseconds(st.p_fnTick(), st.ulTicksPerSecond);
}

// A null hook selects the built-in generator, so setting the random function to null goes back to
// it.
uint32_t NetLib_fn_ulRandom() { return g_p_stNetLib->p_fnRandom ? g_p_stNetLib->p_fnRandom() : fn_ulDefaultRandom(); }

// The function and its rate belong together: the resend and give-up spans in this file are
// computed in ticks from ulTicksPerSecond, so a wrong rate stretches or shrinks them all.
void NetLib_fn_vSetTickFunction(tdfnNetLibTick p_fn, uint32_t ulTicksPerSecond) {
  g_p_stNetLib->p_fnTick = p_fn;
  g_p_stNetLib->ulTicksPerSecond = ulTicksPerSecond;
}
void NetLib_fn_vSetCopyFunction(tdfnNetLibCopy p_fn) { g_p_stNetLib->p_fnCopy = p_fn ? p_fn : fn_p_vDefaultCopy; }
void NetLib_fn_vSetRandomFunction(tdfnNetLibRandom p_fn) { g_p_stNetLib->p_fnRandom = p_fn; }
void NetLib_fn_vSetPlayerLeftCallback(tdfnNetLibPlayerLeft p_fn) { g_p_stNetLib->p_fnPlayerLeft = p_fn; }
void NetLib_fn_vSetSessionFilterCallback(tdfnNetLibSessionFilter p_fn) { g_p_stNetLib->p_fnSessionFilter = p_fn; }
void NetLib_fn_vSetJoinRequestCallback(tdfnNetLibJoinRequest p_fn) { g_p_stNetLib->p_fnJoinRequest = p_fn; }
tdfnNetLibJoinRequest NetLib_fn_p_fnGetJoinRequestCallback() { return g_p_stNetLib->p_fnJoinRequest; }
void NetLib_fn_vSetSessionOpen(uint8_t ucFlag) { g_p_stNetLib->ucSessionOpen = ucFlag; }
void NetLib_fn_vSetConnectionTimeout(uint32_t ulTicks) { g_p_stNetLib->ulConnectionTimeout = ulTicks; }

// ---- start-up and shutdown ----

uint8_t NetLib_fn_ucInit(uint32_t ulMemorySize, uint16_t uwRoutingMode, uint16_t uwIpxBroadcast) {
  // g_p_stNetLib must already point to the instance; it is used here without a test. A second call
  // while started returns NetLib_C_ucOk and ignores its arguments, so a new routing mode needs a
  // shutdown first.
  stNetLib &st = *g_p_stNetLib;
  if (st.ucInitialised) return NetLib_C_ucOk;
  // Set before anything is built because NetLib_fn_vShutdown returns at once when it is 0, and the
  // later failure paths rely on it to clean up.
  st.ucInitialised = 1;
  st.uwRoutingMode = uwRoutingMode;
  st.uwIpxBroadcast = uwIpxBroadcast;
  st.ulDropped = 0;
  NetLib_fn_vCreateMemory(ulMemorySize);
  if (!st.ucMemoryCreated || NetLib_fn_ucBuildHandlerTables() != NetLib_C_ucOk ||
      NetLib_fn_lListCreate(&st.stPollList) != 0) {
    // The poll list may not exist yet, so this first failure is undone by hand instead of through
    // NetLib_fn_vShutdown.
    NetLib_fn_vReleaseHandlerTables();
    NetLib_fn_vReleaseMemory();
    st.ucInitialised = 0;
    return NetLib_C_ucNoMemory;
  }
  // From here on shutdown destroys the poll list; the flag tells it that the list was really
  // created.
  st.ucPollCreated = 1;
  if (NetLib_fn_ucAddPollProc(NetLib_fn_lSystemPollProc) != NetLib_C_ucOk ||
      NetLib_fn_ucAddPollProc(NetLib_fn_lRoutingPollProc) != NetLib_C_ucOk ||
      NetLib_fn_ucAddPollProc(NetLib_fn_lHookPollProc) != NetLib_C_ucOk) {
    NetLib_fn_vShutdown();
    return NetLib_C_ucNoMemory;
  }
  // Mend: functions installed before start-up are kept (the first id comes from them).
  if (!st.p_fnTick) NetLib_fn_vSetTickFunction(fn_ulSystemTick, 1000);
  if (!st.p_fnCopy) st.p_fnCopy = fn_p_vDefaultCopy;
  // Must come after the clock is installed, since the first reading seeds the generator that may
  // pick the local id below.
  st.ulRandomState = NetLib_fn_ulNow();
  // Unlike the clock, copy and random functions, these callbacks are cleared here, so they have to
  // be installed after start-up.
  st.p_fnPlayerLeft = nullptr;
  st.p_fnSessionFilter = nullptr;
  st.p_fnJoinRequest = nullptr;
  st.a_stClock = nullptr;
  st.uwNbClock = 0;
  std::memset(&st.stHooks, 0, sizeof st.stHooks);
  // The result is kept and returned at the end instead of stopping start-up: the player table and
  // lists are built whatever it is, and the instance counts as started.
  uint8_t ucStatus = NetLib_fn_ucRoutingStart(uwRoutingMode, uwIpxBroadcast);
  st.a_stPlayers = static_cast<stNetLibPlayer *>(NetLib_fn_p_vAlloc(sizeof(stNetLibPlayer)));
  if (!st.a_stPlayers) {
    NetLib_fn_vShutdown();
    return NetLib_C_ucNoMemory;
  }
  // The remainder keeps the id within 0 to 250, the range NetLib_fn_ucSetLocalPlayer accepts for
  // other players. With the built-in generator and a first clock reading of 1, 1103500926 % 251
  // gives id 8. The other routing modes start with id 0.
  const uint8_t ucId = uwRoutingMode == 0 ? static_cast<uint8_t>(NetLib_fn_ulRandom() % 251) : 0;
  st.a_stPlayers[0] = {};
  st.a_stPlayers[0].ucId = ucId;
  st.a_stPlayers[0].ucByteOrder = st.ucByteOrder;
  st.uwCapacity = 1;
  st.uwNbPlayers = 1;
  st.uwLocalIndex = 0;
  st.ucLocalId = ucId;
  // The local player starts alone in a session named after its own id. The eject and capacity
  // handlers use the same rule to recognise the creator: the player whose id equals the session
  // id.
  st.ucSessionId = ucId;
  st.p_ucSessionData = nullptr;
  st.ucSessionDataLength = 0;
  st.ucSessionOpen = 0;
  st.ulConnectionTimeout = 0;
  st.ucDiscoveryState = 2;
  st.ucJoining = 0;
  st.p_stPendingJoiner = nullptr;
  st.ucPendingFlag = 0;
  st.ucDelayOn = 0;
  st.ucMeasuring = 0;
  st.ulNbProbes = 0;
  if (NetLib_fn_lListCreate(&st.stGuaranteed) != 0 || NetLib_fn_lListCreate(&st.stDelayList) != 0 ||
      NetLib_fn_lListCreate(&st.stStoredRecords) != 0) {
    NetLib_fn_vShutdown();
    return NetLib_C_ucNoMemory;
  }
  st.ucListsCreated = 1;
  st.ucStoredCreated = 1;
  st.ucExchangeRunning = 0;
  return ucStatus;
}

// Also used by start-up to undo a partial start, hence the creation flags and the null test on the
// player table. NetLib memory is released near the end, because the steps before it still free
// blocks that came from it.
void NetLib_fn_vShutdown() {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucInitialised) return;
  NetLib_fn_vReleaseExchange();
  NetLib_fn_vReleaseJoin();
  NetLib_fn_vReleaseSessionTable();
  NetLib_fn_vReleaseLearnedRoutes();
  // The contents are released before the lists that hold them are destroyed.
  if (st.ucListsCreated) {
    NetLib_fn_vReleaseGuaranteed();
    NetLib_fn_vReleaseDelayList();
    NetLib_fn_vListDestroy(&st.stGuaranteed);
    NetLib_fn_vListDestroy(&st.stDelayList);
    st.ucListsCreated = 0;
  }
  if (st.ucStoredCreated) {
    NetLib_fn_vListDestroy(&st.stStoredRecords);
    st.ucStoredCreated = 0;
  }
  NetLib_fn_vReleaseClock();
  st.ulTicksPerSecond = 0;
  NetLib_fn_vFree(st.p_ucSessionData);
  st.p_ucSessionData = nullptr;
  st.ucSessionDataLength = 0;
  // Goes through the whole capacity, not the number of players, because removals leave gaps
  // between occupied slots.
  for (uint16_t i = 0; st.a_stPlayers && i < st.uwCapacity; ++i) fn_vFreePlayer(&st.a_stPlayers[i]);
  NetLib_fn_vFree(st.a_stPlayers);
  st.a_stPlayers = nullptr;
  st.uwCapacity = st.uwNbPlayers = st.uwLocalIndex = 0;
  NetLib_fn_vDropPendingJoiner();
  st.p_fnPlayerLeft = nullptr;
  st.p_fnSessionFilter = nullptr;
  st.p_fnJoinRequest = nullptr;
  // Clearing the hooks means that a later start-up uses the defaults unless new functions are
  // installed in between.
  st.p_fnTick = nullptr;
  st.p_fnRandom = nullptr;
  st.p_fnCopy = nullptr;
  if (st.ucPollCreated) {
    NetLib_fn_vListDestroy(&st.stPollList);
    st.ucPollCreated = 0;
  }
  NetLib_fn_vReleaseHandlerTables();
  NetLib_fn_vRoutingShutdown();
  NetLib_fn_vFreeTransports();
  st.ucSessionId = NetLib_C_ucNoPlayer;
  NetLib_fn_vReleaseMemory();
  st.ucInitialised = 0;
}

// ---- players ----

stNetLibPlayer *NetLib_fn_p_stFindPlayer(uint8_t ucPlayerId) {
  stNetLib &st = *g_p_stNetLib;
  // Empty slots carry this id, so without the test a search for it would return a free slot as if
  // it were a player. A pointer found here goes stale when NetLib_fn_ucResizePlayers replaces the
  // table.
  if (ucPlayerId == NetLib_C_ucNoPlayer) return nullptr;
  for (uint16_t i = 0; i < st.uwCapacity; ++i)
    if (st.a_stPlayers[i].ucId == ucPlayerId) return &st.a_stPlayers[i];
  return nullptr;
}

// Takes another player out of the relays, the table and the routes. The left callback is not
// called here; callers that want it call it first, while the entry still exists.
uint8_t NetLib_fn_ucRemovePlayer(uint8_t ucPlayerId) {
  stNetLib &st = *g_p_stNetLib;
  NetLib_fn_vRemoveFromAllRelays(ucPlayerId);
  NetLib_fn_vDeleteRelayList(ucPlayerId);
  stNetLibPlayer *p_st = NetLib_fn_p_stFindPlayer(ucPlayerId);
  // The local player can't be removed, so after start-up uwNbPlayers stays at 1 or more. The relay
  // clean-up above has already run by then, also for an id that is not in the table.
  if (!p_st || ucPlayerId == st.ucLocalId) return NetLib_C_ucUnknownPlayer;
  // The slot is only marked empty and the rest of the table keeps its place; gaps close at the
  // next resize.
  fn_vFreePlayer(p_st);
  --st.uwNbPlayers;
  NetLib_fn_ucRemoveRoute(ucPlayerId);
  return NetLib_C_ucOk;
}

void NetLib_fn_vDropPendingJoiner() {
  stNetLib &st = *g_p_stNetLib;
  if (st.p_stPendingJoiner) {
    fn_vFreePlayer(st.p_stPendingJoiner);
    // The joiner is a block of its own outside the table, so the entry is freed as well as its
    // contents.
    NetLib_fn_vFree(st.p_stPendingJoiner);
  }
  st.p_stPendingJoiner = nullptr;
  st.ucPendingFlag = 0;
}

// Moves the players to a table of uwCount slots with the local player first. Any failure leaves
// the old table in place.
uint8_t NetLib_fn_ucResizePlayers(uint16_t uwCount) {
  stNetLib &st = *g_p_stNetLib;
  // The local player is counted, so after start-up a count of 0 is refused here and uwCount - 1
  // below can't wrap round.
  if (uwCount < st.uwNbPlayers) return NetLib_C_ucNoFreeEntry;
  // Mend: no session holds more than 16 players; a larger capacity is refused.
  if (uwCount > NetLib_C_ucMaxPlayers) return NetLib_C_ucBadCount;
  if (uwCount == st.uwCapacity) return NetLib_C_ucOk;
  // Routes lead to other players, so one fewer than the capacity is needed: 4 players take 3
  // routes.
  const uint8_t ucStatus = NetLib_fn_ucResizeRoutes(static_cast<uint16_t>(uwCount - 1));
  if (ucStatus != NetLib_C_ucOk) return ucStatus;
  auto *a_stNew = static_cast<stNetLibPlayer *>(NetLib_fn_p_vAlloc(uwCount * sizeof(stNetLibPlayer)));
  if (!a_stNew) {
    // Brings the route table back to the old size so that it still matches the player table that
    // stays in use.
    NetLib_fn_ucResizeRoutes(static_cast<uint16_t>(st.uwCapacity - 1));
    return NetLib_C_ucNoMemory;
  }
  for (uint16_t i = 0; i < uwCount; ++i) {
    a_stNew[i] = {};
    a_stNew[i].ucId = NetLib_C_ucNoPlayer;
  }
  uint16_t uwAt = 0;
  // The local entry goes to slot 0 and the others follow in their old order without gaps. With the
  // local player in slot 2 and others in 0 and 3, the new order is 2, 0, 3. The count check above
  // guarantees that they fit.
  a_stNew[uwAt++] = st.a_stPlayers[st.uwLocalIndex];
  for (uint16_t i = 0; i < st.uwCapacity; ++i)
    if (i != st.uwLocalIndex && st.a_stPlayers[i].ucId != NetLib_C_ucNoPlayer) a_stNew[uwAt++] = st.a_stPlayers[i];
  // Only the array is freed. The names and data now belong to the copied entries, so clearing the
  // old ones with fn_vFreePlayer would free blocks still in use.
  NetLib_fn_vFree(st.a_stPlayers);
  st.a_stPlayers = a_stNew;
  st.uwLocalIndex = 0;
  st.uwCapacity = uwCount;
  return NetLib_C_ucOk;
}

// Common send path for messages to all players. The spans follow the clock rate: at 1000 ticks per
// second the give-up span is 2000 ticks and the resend period 500.
uint8_t NetLib_fn_ucBroadcastSystem(uint8_t ucCode, const uint8_t *p_ucData, uint16_t uwLength, uint8_t ucGuaranteed,
                                    uint8_t ucAckKind, uint32_t ulWait) {
  const stNetLib &st = *g_p_stNetLib;
  stNetLibSendDesc stDesc{};
  stDesc.ucDestination = NetLib_C_ucAllPlayers;
  stDesc.ulWait = ulWait;
  stDesc.p_vData = p_ucData;
  stDesc.uwLength = uwLength;
  stDesc.ucGuaranteed = ucGuaranteed;
  stDesc.ulGiveUpSpan = st.ulTicksPerSecond * 2;
  stDesc.ulResendPeriod = st.ulTicksPerSecond / 2;
  stDesc.ucAckKind = ucAckKind;
  return NetLib_fn_ucSendSystemMessage(&stDesc, ucCode);
}

uint8_t NetLib_fn_ucSetMaxPlayers(uint16_t uwCount) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucInitialised) return NetLib_C_ucNotInitialised;
  const uint8_t ucStatus = NetLib_fn_ucResizePlayers(uwCount);
  if (ucStatus != NetLib_C_ucOk) return ucStatus;
  // With the local player alone there is nobody to tell.
  if (st.uwNbPlayers >= 2) {
    uint8_t *p_uc = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(2));
    // The new capacity already holds on this machine at this point; the separate status tells the
    // caller that only the message to the others was not sent.
    if (!p_uc) return NetLib_C_ucNoMemoryForCount;
    NetLib_fn_vWrite16(p_uc, uwCount);
    NetLib_fn_ucBroadcastSystem(NetLib_C_ucCodeCapacity, p_uc, 2, 1, NetLib_C_ucCodeCapacity, st.ulTicksPerSecond * 2);
    NetLib_fn_vFree(p_uc);
  }
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucSetSessionData(uint8_t ucLength, const void *p_vData, uint8_t ucBroadcast) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucInitialised) return NetLib_C_ucNotInitialised;
  // Freed before the copy, so p_vData must not point into the current session data. If the copy
  // fails, the session is left without data.
  NetLib_fn_vFree(st.p_ucSessionData);
  st.ucSessionDataLength = 0;
  if (!fn_bCopyData(&st.p_ucSessionData, p_vData, ucLength)) return NetLib_C_ucNoMemory;
  st.ucSessionDataLength = st.p_ucSessionData ? ucLength : 0;
  if (!ucBroadcast) return NetLib_C_ucOk;
  // One length byte and at most 255 data bytes, so 256 always suffices. Three bytes of data make a
  // message of 4.
  uint8_t a_ucData[256];
  a_ucData[0] = st.ucSessionDataLength;
  if (st.ucSessionDataLength) std::memcpy(a_ucData + 1, st.p_ucSessionData, st.ucSessionDataLength);
  // The session's settings go out again until every player acknowledged them (a lost
  // datagram would leave a machine with old settings until the next change); a newer copy
  // replaces the one still going out, which would otherwise come after it.
  NetLib_fn_vForgetGuaranteed(NetLib_C_ucCodeSessionData);
  stNetLibSendDesc stDesc{};
  stDesc.ucDestination = NetLib_C_ucAllPlayers;
  stDesc.p_vData = a_ucData;
  stDesc.uwLength = static_cast<uint16_t>(1 + a_ucData[0]);
  // Resending is asked for in routing mode 0 only; the other modes send the data once as far as
  // this descriptor goes.
  stDesc.ucGuaranteed = st.uwRoutingMode == 0;
  stDesc.ulGiveUpSpan = st.ulTicksPerSecond * 20;
  stDesc.ulResendPeriod = st.ulTicksPerSecond / 4;
  stDesc.ucAckKind = NetLib_C_ucCodeSessionData;
  return NetLib_fn_ucSendSystemMessage(&stDesc, NetLib_C_ucCodeSessionData);
}

uint8_t NetLib_fn_ucSetPlayerData(uint8_t ucPlayerId, uint8_t ucLength, const void *p_vData, uint8_t ucBroadcast) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucInitialised) return NetLib_C_ucNotInitialised;
  stNetLibPlayer *p_stPlayer = NetLib_fn_p_stFindPlayer(ucPlayerId);
  if (!p_stPlayer) return NetLib_C_ucUnknownPlayer;
  // The local copy is changed first, and a failure here means nothing is sent. An error from the
  // broadcast further down leaves the new data stored.
  const uint8_t ucStatus = fn_ucSetPlayerData(p_stPlayer, ucLength, p_vData);
  if (ucStatus != NetLib_C_ucOk || !ucBroadcast) return ucStatus;
  // Player id, length and up to 255 data bytes. NetLib_fn_ucHandlePlayerData reads this layout and
  // accepts it only when the id is the sender's own, so a broadcast is of use for the local
  // player's data.
  uint8_t a_ucData[257];
  a_ucData[0] = ucPlayerId;
  a_ucData[1] = p_stPlayer->ucUserDataLength;
  if (a_ucData[1]) std::memcpy(a_ucData + 2, p_stPlayer->p_ucUserData, a_ucData[1]);
  return NetLib_fn_ucBroadcastSystem(NetLib_C_ucCodePlayerData, a_ucData, static_cast<uint16_t>(2 + a_ucData[1]),
                                     st.uwRoutingMode == 0, NetLib_C_ucCodePlayerData, 0);
}

uint8_t NetLib_fn_ucSetLocalPlayerData(uint8_t ucLength, const void *p_vData, uint8_t ucBroadcast) {
  return NetLib_fn_ucSetPlayerData(g_p_stNetLib->ucLocalId, ucLength, p_vData, ucBroadcast);
}

uint8_t NetLib_fn_ucSetLocalPlayer(const stNetLibPlayerDesc *p_stDesc) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucInitialised) return NetLib_C_ucNotInitialised;
  stNetLibPlayer *p_stEntry = nullptr;
  if (p_stDesc->uwLocal) {
    // The local entry always exists, so it is renamed in place; no route, relay or player count
    // changes, and the session id is left alone.
    p_stEntry = &st.a_stPlayers[st.uwLocalIndex];
    p_stEntry->ucId = p_stDesc->ucId;
    st.ucLocalId = p_stDesc->ucId;
    p_stEntry->uwAnnounce = 0;
  } else {
    // Mend: an id that is not a player's, or one already in the table, is refused.
    if (p_stDesc->ucId > 250 || NetLib_fn_p_stFindPlayer(p_stDesc->ucId)) return NetLib_C_ucBadCount;
    // Stops at the first empty slot, as p_stEntry is then set.
    for (uint16_t i = 0; i < st.uwCapacity && !p_stEntry; ++i)
      if (st.a_stPlayers[i].ucId == NetLib_C_ucNoPlayer) p_stEntry = &st.a_stPlayers[i];
    if (!p_stEntry) return NetLib_C_ucNoFreeEntry;
    stNetLibDriver *p_stDriver = NetLib_fn_p_stFindDriver(p_stDesc->ucDriverKind);
    if (!p_stDriver) return NetLib_C_ucNoDriver;
    if (!p_stDriver->p_fn_ucOpenRoute) return NetLib_C_ucInSession;
    uint16_t uwPort = NetLib_C_uwNoPort;
    uint8_t ucStatus = p_stDriver->p_fn_ucOpenRoute(&uwPort, p_stDesc->p_vAddress, p_stDriver);
    if (ucStatus == NetLib_C_ucOk) {
      // The slot is claimed before the route is added and given back below if that fails, so a
      // failed call doesn't leave a player without a route.
      p_stEntry->ucId = p_stDesc->ucId;
      ucStatus = NetLib_fn_ucAddRoute(p_stDesc->ucId, p_stDesc->ucDriverKind, uwPort);
      // A full route table is reported like a full player table, so callers have one status to
      // handle for a lack of room.
      if (ucStatus == NetLib_C_ucRouteTableFull) ucStatus = NetLib_C_ucNoFreeEntry;
    }
    if (ucStatus != NetLib_C_ucOk) {
      p_stEntry->ucId = NetLib_C_ucNoPlayer;
      return ucStatus;
    }
    NetLib_fn_ucAddRelayMember(st.ucLocalId, p_stDesc->ucId);
    p_stEntry->uwAnnounce = 1;
    p_stEntry->ucByteOrder = st.ucByteOrder;
    // Counted only once the route stands. The count must match the occupied slots, since
    // NetLib_fn_ucResizePlayers relies on it to know that all players fit.
    ++st.uwNbPlayers;
  }
  // From here on a lack of memory no longer undoes the call: the player stays in the table without
  // the data or name, and the status reports it.
  uint8_t ucStatus = fn_ucSetPlayerData(p_stEntry, p_stDesc->ucUserDataLength, p_stDesc->p_vUserData);
  p_stEntry->uwFlags = p_stDesc->uwFlags;
  // The old name goes even when the description has none, so a null szName clears it.
  NetLib_fn_vFree(p_stEntry->szName);
  p_stEntry->szName = nullptr;
  if (p_stDesc->szName) {
    const size_t ulLength = std::strlen(p_stDesc->szName) + 1;
    p_stEntry->szName = static_cast<char *>(NetLib_fn_p_vAlloc(ulLength));
    if (p_stEntry->szName) std::memcpy(p_stEntry->szName, p_stDesc->szName, ulLength);
    else ucStatus = NetLib_C_ucNoMemory;
  }
  return ucStatus;
}

uint8_t NetLib_fn_ucEjectPlayer(uint8_t ucPlayerId) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucInitialised) return NetLib_C_ucNotInitialised;
  if (ucPlayerId == st.ucLocalId) return NetLib_C_ucCannotEjectLocal;
  if (!NetLib_fn_p_stFindPlayer(ucPlayerId)) return NetLib_C_ucUnknownPlayer;
  // Sent before the removal, which deletes the route, so that the ejected player is still among
  // the receivers. If sending fails, the player stays.
  const uint8_t ucStatus = NetLib_fn_ucBroadcastSystem(NetLib_C_ucCodeEject, &ucPlayerId, 1, 0, NetLib_C_ucNoAck, 0);
  if (ucStatus != NetLib_C_ucOk) return ucStatus;
  if (st.p_fnPlayerLeft) st.p_fnPlayerLeft(ucPlayerId);
  return NetLib_fn_ucRemovePlayer(ucPlayerId);
}

uint8_t NetLib_fn_ucLeaveSession() {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucInitialised) return NetLib_C_ucNotInitialised;
  // The results of the message and of the wait are ignored, because the player leaves whatever
  // happens to them.
  NetLib_fn_ucBroadcastSystem(NetLib_C_ucCodeLeave, nullptr, 0, 0, NetLib_C_ucNoAck, 0);
  const stNetLibWaitDesc stWait{500, fn_ucSendQueueTest, nullptr, NetLib_C_ucNo};
  // Gives the send queue time to empty before the others are removed, as their routes go with
  // them.
  NetLib_fn_ucWaitFor(&stWait);
  const uint8_t ucStatus = fn_ucRemoveOthers(false);
  fn_vBackToOwnSession();
  return ucStatus;
}

// Leaves the session on this machine alone: no message goes out and the left callback isn't
// called.
uint8_t NetLib_fn_ucDropAllPlayers() {
  if (!g_p_stNetLib->ucInitialised) return NetLib_C_ucNotInitialised;
  const uint8_t ucStatus = fn_ucRemoveOthers(false);
  fn_vBackToOwnSession();
  return ucStatus;
}

// ---- handlers ----

uint8_t NetLib_fn_ucHandleLeave(uint8_t *p_ucPacket, uint8_t, uint16_t) {
  stNetLib &st = *g_p_stNetLib;
  // Read first because the packet is freed before the function returns.
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  uint8_t ucStatus = NetLib_C_ucOk;
  // A message for another session or another player changes nothing and still counts as handled.
  if (p_ucPacket[NetLib_C_ulOffSession] == st.ucSessionId && p_ucPacket[NetLib_C_ulOffDestination] == st.ucLocalId) {
    // A pending joiner is not in the table yet, so it is discarded without the left callback.
    if (st.p_stPendingJoiner && st.p_stPendingJoiner->ucId == ucSource) {
      NetLib_fn_vDropPendingJoiner();
    } else if (ucSource != st.ucLocalId && NetLib_fn_p_stFindPlayer(ucSource)) {
      if (st.p_fnPlayerLeft) st.p_fnPlayerLeft(ucSource);
      ucStatus = NetLib_fn_ucRemovePlayer(ucSource);
    }
  }
  NetLib_fn_vFree(p_ucPacket);
  return ucStatus;
}

uint8_t NetLib_fn_ucHandlePlayerData(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  // The handler owns the packet, so each way out frees it, drops it or passes it on. A packet of
  // another session is discarded without an error.
  if (p_ucPacket[NetLib_C_ulOffSession] != st.ucSessionId) {
    NetLib_fn_vFree(p_ucPacket);
    return NetLib_C_ucOk;
  }
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  if (ucSource == st.ucLocalId || !NetLib_fn_p_stFindPlayer(ucSource) ||
      p_ucPacket[NetLib_C_ulOffDestination] != st.ucLocalId)
    return NetLib_fn_ucUndeliverable(p_ucPacket, ucKind, uwPort);
  // The data is the player id, a length byte and the bytes themselves, so a length of 5 leaves
  // room for at most 3 of them. Testing for 2 first makes sure both leading bytes are there to
  // read.
  const uint16_t uwLength = NetLib_fn_uwLength(p_ucPacket);
  const uint8_t *p_ucData = NetLib_fn_p_ucData(p_ucPacket);
  // Mend: the length byte must fit the packet, and only a player's own route sets its data.
  if (uwLength < 2 || p_ucData[1] > uwLength - 2 || !fn_bOwnRoute(p_ucPacket, ucKind, uwPort)) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  // Answered only when the sender asked for it, and before the packet it is made from is freed.
  if (p_ucPacket[NetLib_C_ulOffAckKind] != NetLib_C_ucNoAck) NetLib_fn_ucSendAcknowledge(p_ucPacket);
  stNetLibPlayer *p_stPlayer = NetLib_fn_p_stFindPlayer(p_ucData[0]);
  const uint8_t ucStatus =
      p_stPlayer ? fn_ucSetPlayerData(p_stPlayer, p_ucData[1], p_ucData + 2) : NetLib_C_ucUnknownPlayer;
  NetLib_fn_vFree(p_ucPacket);
  return ucStatus;
}

uint8_t NetLib_fn_ucHandleSessionData(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  if (p_ucPacket[NetLib_C_ulOffSession] != st.ucSessionId) {
    NetLib_fn_vFree(p_ucPacket);
    return NetLib_C_ucOk;
  }
  if (p_ucPacket[NetLib_C_ulOffDestination] != st.ucLocalId)
    return NetLib_fn_ucUndeliverable(p_ucPacket, ucKind, uwPort);
  const uint16_t uwLength = NetLib_fn_uwLength(p_ucPacket);
  // A length byte comes first, then the data: a message of 4 bytes can announce at most 3.
  const uint8_t *p_ucData = NetLib_fn_p_ucData(p_ucPacket);
  // Mend: the length byte must fit the packet.
  if (uwLength < 1 || p_ucData[0] > uwLength - 1) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  if (p_ucPacket[NetLib_C_ulOffAckKind] != NetLib_C_ucNoAck) NetLib_fn_ucSendAcknowledge(p_ucPacket);
  NetLib_fn_vFree(st.p_ucSessionData);
  // Reset before the copy, so a failed one leaves a length of 0 to go with the null pointer. The
  // data is copied because the packet is freed below.
  st.ucSessionDataLength = 0;
  uint8_t ucStatus = NetLib_C_ucOk;
  if (!fn_bCopyData(&st.p_ucSessionData, p_ucData + 1, p_ucData[0])) ucStatus = NetLib_C_ucNoMemory;
  else st.ucSessionDataLength = st.p_ucSessionData ? p_ucData[0] : 0;
  NetLib_fn_vFree(p_ucPacket);
  return ucStatus;
}

uint8_t NetLib_fn_ucHandleEject(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  if (ucSource == st.ucLocalId || !NetLib_fn_p_stFindPlayer(ucSource))
    return NetLib_fn_ucUndeliverable(p_ucPacket, ucKind, uwPort);
  // Mend: only the session's creator ejects, and the packet must name whom.
  if (NetLib_fn_uwLength(p_ucPacket) < 1 || ucSource != st.ucSessionId) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  // Taken out before the packet is freed, as the rest of the function works from this id.
  const uint8_t ucEjected = NetLib_fn_p_ucData(p_ucPacket)[0];
  NetLib_fn_vFree(p_ucPacket);
  if (ucEjected == st.ucLocalId) {
    // This machine is the one ejected: the callback is given each player removed and last the
    // local id, by which the application can tell that it was itself put out.
    fn_ucRemoveOthers(true);
    if (st.p_fnPlayerLeft) st.p_fnPlayerLeft(ucEjected);
    return NetLib_C_ucOk;
  }
  if (!NetLib_fn_p_stFindPlayer(ucEjected)) return NetLib_C_ucUnknownPlayer;
  if (st.p_fnPlayerLeft) st.p_fnPlayerLeft(ucEjected);
  return NetLib_fn_ucRemovePlayer(ucEjected);
}

uint8_t NetLib_fn_ucHandleCapacity(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  if (p_ucPacket[NetLib_C_ulOffDestination] != st.ucLocalId)
    return NetLib_fn_ucUndeliverable(p_ucPacket, ucKind, uwPort);
  // Mend: only the session's creator sets the capacity, and at most 16 players.
  if (NetLib_fn_uwLength(p_ucPacket) < 2 || p_ucPacket[NetLib_C_ulOffSource] != st.ucSessionId ||
      p_ucPacket[NetLib_C_ulOffSource] == st.ucLocalId) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  // The resize comes before the answer, so a capacity that could not be applied is not
  // acknowledged.
  const uint8_t ucStatus = NetLib_fn_ucResizePlayers(NetLib_fn_uwRead16(NetLib_fn_p_ucData(p_ucPacket)));
  if (ucStatus == NetLib_C_ucOk && p_ucPacket[NetLib_C_ulOffAckKind] != NetLib_C_ucNoAck)
    NetLib_fn_ucSendAcknowledge(p_ucPacket);
  // A count above the limit, such as 20, goes through NetLib_fn_vDrop like other malformed
  // packets. A count too small for the present players, or a lack of memory, just frees the
  // packet.
  if (ucStatus == NetLib_C_ucBadCount) NetLib_fn_vDrop(p_ucPacket);
  else NetLib_fn_vFree(p_ucPacket);
  return ucStatus;
}
