// NetLib's session discovery: queries on every broadcast port, the descriptions that
// answer them, the table of discovered sessions with its answered flags, and the routes
// learned from the ports the descriptions came on.
#include <cstring>

#include "net/netlib/netlib_state.h"

namespace {

// Picks out queries for the send-queue purge at the end of the query phase, so that no query still
// waiting there leaves after the search is over.
uint8_t fn_ucIsQuery(const uint8_t *p_ucPacket) {
  return NetLib_fn_ucCode(p_ucPacket) == NetLib_C_ucCodeQuery ? NetLib_C_ucYes : NetLib_C_ucNo;
}
// The same test for descriptions. Only a full stop of the discovery purges these, since they are
// the local session's answers to other machines and not part of the local search.
uint8_t fn_ucIsDescription(const uint8_t *p_ucPacket) {
  return NetLib_fn_ucCode(p_ucPacket) == NetLib_C_ucCodeDescription ? NetLib_C_ucYes : NetLib_C_ucNo;
}

// Overwrites the record without freeing anything, so it suits fresh memory or a record whose
// arrays are already freed. The capacity becomes 0 and the pointers null, so a second release
// finds no players to walk.
void fn_vEmptyRecord(stNetLibSession *p_st) {
  *p_st = {};
  p_st->ucSessionId = NetLib_C_ucNoPlayer;
  p_st->uwReserved = 0xFFFF;
}

// Repeats the query while a search runs and the table still has a free slot. A full table silences
// it, because a further session could not be stored.
int32_t fn_lDiscoveryPollProc() {
  stNetLib &st = *g_p_stNetLib;
  if (st.ucDiscoveryState != 1 || !st.a_stSessions) return 0;
  const uint32_t ulNow = NetLib_fn_ulNow();
  // The unsigned difference stays right when the tick wraps: with a last query at 0xFFFFFF00 and
  // now at 0x100, 0x200 ticks have passed.
  if (ulNow - st.ulLastQuery < st.ulQueryPeriod || st.uwNbSessions >= st.uwNbSessionSlots) return 0;
  // The time moves on only when the query was sent, so a failed send is tried again on the next
  // pass instead of a whole period later.
  if (NetLib_fn_ucSendQuery(st.ucQueryByte) == NetLib_C_ucOk) st.ulLastQuery = ulNow;
  return 0;
}

// Gives the player's position in the record, or -1. The answered flags are laid out in the same
// order, so the result also indexes the flags of that record.
int32_t fn_lIndexOf(const stNetLibSession &stRecord, uint8_t ucPlayerId) {
  for (uint16_t i = 0; i < stRecord.uwNbPlayers; ++i)
    if (stRecord.a_stPlayers[i].ucId == ucPlayerId) return i;
  return -1;
}

stNetLibLearnedRoutes *fn_p_stFindLearned(uint8_t ucSessionId) {
  for (stNetLibLearnedRoutes *p_st = g_p_stNetLib->p_stLearned; p_st; p_st = p_st->p_stNext)
    if (p_st->ucSessionId == ucSessionId) return p_st;
  return nullptr;
}

stNetLibRoute *fn_p_stLearnedEntry(stNetLibLearnedRoutes *p_stList, uint8_t ucPlayerId) {
  for (uint16_t i = 0; i < p_stList->uwNbEntries; ++i)
    if (p_stList->a_stRoutes[i].ucPlayerId == ucPlayerId) return &p_stList->a_stRoutes[i];
  return nullptr;
}

// Looks for player id 255, so entries cleared with NetLib_C_ucNoPlayer are found only as long as
// that constant is 255.
stNetLibRoute *fn_p_stFreeLearnedEntry(stNetLibLearnedRoutes *p_stList) { return fn_p_stLearnedEntry(p_stList, 255); }

// Frees the memory alone. The list must already be out of the chain, and its ports dealt with,
// before this call.
void fn_vFreeLearnedList(stNetLibLearnedRoutes *p_st) {
  NetLib_fn_vFree(p_st->a_stRoutes);
  NetLib_fn_vFree(p_st);
}

// A new learned-route list for a record: every listed player on this port. Null when no
// memory, or when the record lists more players than a joiner's route table holds.
stNetLibLearnedRoutes *fn_p_stNewLearned(const stNetLibSession &stRecord, uint8_t ucKind, uint16_t uwPort) {
  // One entry fewer than the capacity, because the joiner needs no route to itself: a session for
  // 4 players gets 3 entries, and a record that already lists 4 players is refused.
  const uint16_t uwEntries = static_cast<uint16_t>(stRecord.uwCapacity - 1);
  if (stRecord.uwNbPlayers > uwEntries) return nullptr;
  auto *p_st = static_cast<stNetLibLearnedRoutes *>(NetLib_fn_p_vAlloc(sizeof(stNetLibLearnedRoutes)));
  if (!p_st) return nullptr;
  // A capacity of 1 gives no entries; one is still allocated so that a null result can only mean a
  // lack of memory.
  p_st->a_stRoutes =
      static_cast<stNetLibRoute *>(NetLib_fn_p_vAlloc(sizeof(stNetLibRoute) * (uwEntries ? uwEntries : 1)));
  if (!p_st->a_stRoutes) {
    NetLib_fn_vFree(p_st);
    return nullptr;
  }
  p_st->ucSessionId = stRecord.ucSessionId;
  p_st->uwNbEntries = uwEntries;
  p_st->uwNbPlayers = stRecord.uwNbPlayers;
  for (uint16_t i = 0; i < uwEntries; ++i)
    p_st->a_stRoutes[i] = i < stRecord.uwNbPlayers ? stNetLibRoute{stRecord.a_stPlayers[i].ucId, ucKind, uwPort}
                                                   : stNetLibRoute{NetLib_C_ucNoPlayer, 255, NetLib_C_uwNoPort};
  // The list joins the chain only once it is fully built, so the failures above leave nothing to
  // unlink.
  p_st->p_stNext = g_p_stNetLib->p_stLearned;
  g_p_stNetLib->p_stLearned = p_st;
  return p_st;
}

// Closes a port that a learned list held when the route table does not use it.
void fn_vClosePortIfUnused(const stNetLibRoute &stRoute) {
  // Compares with the route table as it is at this moment. A caller that installs new routes must
  // do so before it releases the lists, or the ports it is about to use would be closed.
  stNetLib &st = *g_p_stNetLib;
  if (stRoute.ucPlayerId == NetLib_C_ucNoPlayer || stRoute.uwPort == NetLib_C_uwNoPort) return;
  for (uint16_t i = 0; i < st.uwNbRoutes; ++i)
    if (st.a_stRoutes[i].ucPlayerId != NetLib_C_ucNoPlayer && st.a_stRoutes[i].ucDriverKind == stRoute.ucDriverKind &&
        st.a_stRoutes[i].uwPort == stRoute.uwPort)
      return;
  stNetLibDriver *p_stDriver = NetLib_fn_p_stFindDriver(stRoute.ucDriverKind);
  if (p_stDriver && p_stDriver->p_fn_ucClosePort) p_stDriver->p_fn_ucClosePort(stRoute.uwPort);
}

// Compares the players as sets, whatever their order. Equal counts and a one-way search are enough
// because ids within a record are distinct: {1,2,3} matches {3,1,2}, but not {1,2,4}.
bool fn_bSamePlayers(const stNetLibSession &stOld, const stNetLibSession &stNew) {
  if (stOld.uwNbPlayers != stNew.uwNbPlayers) return false;
  for (uint16_t i = 0; i < stOld.uwNbPlayers; ++i)
    if (fn_lIndexOf(stNew, stOld.a_stPlayers[i].ucId) < 0) return false;
  return true;
}

// Flags of a record: the sender answered, every other player not yet.
uint8_t *fn_p_ucNewFlags(const stNetLibSession &stRecord, uint8_t ucSender) {
  // A flag of 1 means that an answer from that player is still awaited. The flags follow the order
  // of the record's players, so a record with a new player list needs new flags.
  auto *p_uc = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(stRecord.uwNbPlayers ? stRecord.uwNbPlayers : 1));
  if (!p_uc) return nullptr;
  for (uint16_t i = 0; i < stRecord.uwNbPlayers; ++i) p_uc[i] = stRecord.a_stPlayers[i].ucId == ucSender ? 0 : 1;
  return p_uc;
}

// The answer to a query: a description of the local session.
uint8_t *fn_p_ucDescribe(uint8_t ucQueryByte) {
  stNetLib &st = *g_p_stNetLib;
  // The 7 fixed bytes are the session id (1), the capacity (2), the player count (2), the session
  // data length (1) and the query byte (1). With 4 bytes of session data, a query byte of 4 and
  // two players holding 10 and 2 bytes of user data, the total is 7 + 4 + (3 + 4) + (3 + 2) = 23.
  size_t ulLength = 7u + st.ucSessionDataLength;
  uint16_t uwCount = 0;
  for (uint16_t i = 0; i < st.uwCapacity; ++i) {
    const stNetLibPlayer &stPlayer = st.a_stPlayers[i];
    if (stPlayer.ucId == NetLib_C_ucNoPlayer) continue;
    ++uwCount;
    // Each player costs an id, a length and a byte order, plus at most ucQueryByte bytes of user
    // data. This sum must match what the loops below write, as the packet is allocated to exactly
    // this size.
    ulLength += 3u + (stPlayer.ucUserDataLength < ucQueryByte ? stPlayer.ucUserDataLength : ucQueryByte);
  }
  if (ulLength > NetLib_C_uwMaxLength) return nullptr;
  uint8_t *p_uc =
      NetLib_fn_p_ucNewPacket(static_cast<uint16_t>(ulLength), NetLib_C_ucCodeDescription, st.ucLocalId,
                              NetLib_C_ucNoPlayer, NetLib_fn_uwMakeControl(NetLib_C_ucCodeDescription, 0, 0, 0));
  if (!p_uc) return nullptr;
  uint8_t *p_ucData = NetLib_fn_p_ucData(p_uc);
  p_ucData[0] = st.ucSessionId;
  NetLib_fn_vWrite16(p_ucData + 1, st.uwCapacity);
  NetLib_fn_vWrite16(p_ucData + 3, uwCount);
  size_t ulAt = 5;
  for (uint16_t i = 0; i < st.uwCapacity; ++i)
    if (st.a_stPlayers[i].ucId != NetLib_C_ucNoPlayer) p_ucData[ulAt++] = st.a_stPlayers[i].ucId;
  p_ucData[ulAt++] = st.ucSessionDataLength;
  if (st.ucSessionDataLength) std::memcpy(p_ucData + ulAt, st.p_ucSessionData, st.ucSessionDataLength);
  ulAt += st.ucSessionDataLength;
  p_ucData[ulAt++] = ucQueryByte;
  for (uint16_t i = 0; i < st.uwCapacity; ++i) {
    const stNetLibPlayer &stPlayer = st.a_stPlayers[i];
    if (stPlayer.ucId == NetLib_C_ucNoPlayer) continue;
    const uint8_t ucCopy = stPlayer.ucUserDataLength < ucQueryByte ? stPlayer.ucUserDataLength : ucQueryByte;
    // The full length is written even when fewer bytes follow. The reader works out the number of
    // copied bytes as the smaller of this length and the query byte, which is why the query byte
    // is sent back ahead of the players.
    p_ucData[ulAt++] = stPlayer.ucUserDataLength;
    if (ucCopy) std::memcpy(p_ucData + ulAt, stPlayer.p_ucUserData, ucCopy);
    ulAt += ucCopy;
    p_ucData[ulAt++] = stPlayer.ucByteOrder;
  }
  return p_uc;
}

} // namespace

// ---- records ----

void NetLib_fn_vReleaseSessionRecord(stNetLibSession *p_stRecord) {
  // Frees what the record owns and empties it, but not the record itself, since it may be a slot
  // of the session table. The owner of a separately allocated record frees it afterwards.
  if (!p_stRecord) return;
  if (p_stRecord->a_stPlayers) {
    // Walks the capacity and not the player count, so every entry must have been initialised, the
    // unused ones too.
    for (uint16_t i = 0; i < p_stRecord->uwCapacity; ++i) NetLib_fn_vFreePlayerEntry(&p_stRecord->a_stPlayers[i]);
    NetLib_fn_vFree(p_stRecord->a_stPlayers);
  }
  NetLib_fn_vFree(p_stRecord->p_ucSessionData);
  fn_vEmptyRecord(p_stRecord);
}

stNetLibSession *NetLib_fn_p_stParseDescription(const uint8_t *p_ucPacket, uint8_t *p_ucStatus) {
  *p_ucStatus = NetLib_C_ucBadCount;
  // The whole layout is checked before anything is allocated. The status tells the two failures
  // apart: a bad count for a malformed description, no memory for a failed allocation. On success
  // the caller owns the returned record.
  const uint16_t uwLength = NetLib_fn_uwLength(p_ucPacket);
  const uint8_t *p_ucData = NetLib_fn_p_ucData(p_ucPacket);
  if (uwLength < 7) return nullptr;
  const uint16_t uwCapacity = NetLib_fn_uwRead16(p_ucData + 1);
  const uint16_t uwCount = NetLib_fn_uwRead16(p_ucData + 3);
  // Mend: a description is taken only when its counts fit a session and its own length,
  // and it lists distinct player ids.
  if (uwCapacity == 0 || uwCapacity > NetLib_C_ucMaxPlayers || uwCount > uwCapacity) return nullptr;
  // The index of the session data length, just after the ids. At least two bytes must remain here:
  // that length and the query byte.
  size_t ulAt = 5u + uwCount;
  if (ulAt + 2 > uwLength) return nullptr;
  const uint8_t ucDataLength = p_ucData[ulAt];
  ulAt += 1u + ucDataLength;
  if (ulAt + 1 > uwLength) return nullptr;
  const uint8_t ucQuery = p_ucData[ulAt++];
  const size_t ulPlayersAt = ulAt;
  for (uint16_t i = 0; i < uwCount; ++i) {
    if (ulAt + 1 > uwLength) return nullptr;
    const uint8_t ucLen = p_ucData[ulAt];
    // Steps over the length, the bytes really copied and the byte order. With a length of 10 and a
    // query byte of 4 that is 2 + 4 = 6 bytes, where the writer counted 7 because it included the
    // id.
    ulAt += 2u + (ucLen < ucQuery ? ucLen : ucQuery);
  }
  // The end must match exactly. This refuses trailing bytes and also catches a last player whose
  // data or byte order runs past the end, since the loop tests only that the length byte is there.
  if (ulAt != uwLength) return nullptr;
  for (uint16_t i = 0; i < uwCount; ++i)
    for (uint16_t j = 0; j < i; ++j)
      if (p_ucData[5 + i] == p_ucData[5 + j] || p_ucData[5 + i] > 250) return nullptr;
  *p_ucStatus = NetLib_C_ucNoMemory;
  auto *p_st = static_cast<stNetLibSession *>(NetLib_fn_p_vAlloc(sizeof(stNetLibSession)));
  if (!p_st) return nullptr;
  fn_vEmptyRecord(p_st);
  p_st->a_stPlayers = static_cast<stNetLibPlayer *>(NetLib_fn_p_vAlloc(sizeof(stNetLibPlayer) * uwCapacity));
  if (!p_st->a_stPlayers) {
    NetLib_fn_vFree(p_st);
    return nullptr;
  }
  p_st->uwCapacity = uwCapacity;
  // Every entry is made valid before the copies start, so that a failure halfway can go through
  // the ordinary release.
  for (uint16_t i = 0; i < uwCapacity; ++i) {
    p_st->a_stPlayers[i] = {};
    p_st->a_stPlayers[i].ucId = NetLib_C_ucNoPlayer;
  }
  bool bOk = true;
  p_st->ucSessionId = p_ucData[0];
  p_st->uwNbPlayers = uwCount;
  p_st->ucQueryByte = ucQuery;
  p_st->ucSessionDataLength = ucDataLength;
  if (ucDataLength) {
    p_st->p_ucSessionData = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(ucDataLength));
    if (p_st->p_ucSessionData) std::memcpy(p_st->p_ucSessionData, p_ucData + 6 + uwCount, ucDataLength);
    else bOk = false;
  }
  // Second pass over the player part, now copying. It needs no bounds tests because the first pass
  // walked the same steps up to the packet's length.
  ulAt = ulPlayersAt;
  for (uint16_t i = 0; i < uwCount && bOk; ++i) {
    stNetLibPlayer &stPlayer = p_st->a_stPlayers[i];
    const uint8_t ucLen = p_ucData[ulAt++];
    const uint8_t ucCopy = ucLen < ucQuery ? ucLen : ucQuery;
    stPlayer.ucId = p_ucData[5 + i];
    if (ucCopy) {
      stPlayer.p_ucUserData = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(ucCopy));
      if (!stPlayer.p_ucUserData) bOk = false;
      else std::memcpy(stPlayer.p_ucUserData, p_ucData + ulAt, ucCopy);
    }
    // Keeps the number of bytes held, not the length the sender stated: 10 bytes cut by a query
    // byte of 4 are recorded as 4.
    stPlayer.ucUserDataLength = stPlayer.p_ucUserData ? ucCopy : 0;
    ulAt += ucCopy;
    stPlayer.ucByteOrder = p_ucData[ulAt++];
  }
  if (!bOk) {
    NetLib_fn_vReleaseSessionRecord(p_st);
    NetLib_fn_vFree(p_st);
    return nullptr;
  }
  *p_ucStatus = NetLib_C_ucOk;
  return p_st;
}

// ---- learned routes ----

void NetLib_fn_vReleaseLearnedRoutes() {
  stNetLib &st = *g_p_stNetLib;
  while (st.p_stLearned) {
    stNetLibLearnedRoutes *p_st = st.p_stLearned;
    // The list leaves the chain before its ports are closed and its memory freed, so the head
    // never points at a freed list.
    st.p_stLearned = p_st->p_stNext;
    for (uint16_t i = 0; i < p_st->uwNbEntries; ++i) fn_vClosePortIfUnused(p_st->a_stRoutes[i]);
    fn_vFreeLearnedList(p_st);
  }
}

// Turns the routes learned for one session into the route table and forgets all the others. An
// unknown session leaves both the table and the lists as they were.
uint8_t NetLib_fn_ucUseLearnedRoutes(uint8_t ucSessionId) {
  stNetLib &st = *g_p_stNetLib;
  stNetLibLearnedRoutes *p_stFound = nullptr;
  for (stNetLibLearnedRoutes **p_p = &st.p_stLearned; *p_p; p_p = &(*p_p)->p_stNext)
    if ((*p_p)->ucSessionId == ucSessionId) {
      p_stFound = *p_p;
      *p_p = p_stFound->p_stNext;
      break;
    }
  if (!p_stFound) return NetLib_C_ucUnknownSession;
  NetLib_fn_vFree(st.a_stRoutes);
  // The array changes owner here, so only the list's header is freed below.
  st.a_stRoutes = p_stFound->a_stRoutes;
  st.uwNbRoutes = p_stFound->uwNbEntries;
  NetLib_fn_vFree(p_stFound);
  // Must come after the new table is in place: ports shared with the chosen session are then found
  // in use and stay open, while those only the other sessions needed are closed.
  NetLib_fn_vReleaseLearnedRoutes();
  return NetLib_C_ucOk;
}

// ---- discovery ----

void NetLib_fn_vEndQueryPhase() {
  // Ends the search but keeps the sessions and the learned routes, so the caller can still read
  // the list and join. With the answered flags gone, the list counts as complete, and later
  // descriptions are ignored.
  stNetLib &st = *g_p_stNetLib;
  NetLib_fn_ucRemovePollProc(fn_lDiscoveryPollProc);
  st.ucDiscoveryState = 0;
  if (st.a_p_ucAnswered) {
    for (uint16_t i = 0; i < st.uwNbSessionSlots; ++i) NetLib_fn_vFree(st.a_p_ucAnswered[i]);
    NetLib_fn_vFree(st.a_p_ucAnswered);
    st.a_p_ucAnswered = nullptr;
  }
  if (st.ucQueuesCreated) NetLib_fn_vPurgeSendQueue(fn_ucIsQuery);
}

void NetLib_fn_vReleaseSessionTable() {
  stNetLib &st = *g_p_stNetLib;
  if (st.a_p_ucAnswered) {
    // The flags must go while uwNbSessionSlots still holds the slot count, which bounds both loops
    // and is reset only at the end.
    for (uint16_t i = 0; i < st.uwNbSessionSlots; ++i) NetLib_fn_vFree(st.a_p_ucAnswered[i]);
    NetLib_fn_vFree(st.a_p_ucAnswered);
    st.a_p_ucAnswered = nullptr;
  }
  if (st.a_stSessions) {
    for (uint16_t i = 0; i < st.uwNbSessionSlots; ++i) NetLib_fn_vReleaseSessionRecord(&st.a_stSessions[i]);
    NetLib_fn_vFree(st.a_stSessions);
    st.a_stSessions = nullptr;
  }
  st.uwNbSessionSlots = 0;
  st.uwNbSessions = 0;
}

uint8_t NetLib_fn_ucStopSessionDiscovery() {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucInitialised) return NetLib_C_ucNotInitialised;
  NetLib_fn_vEndQueryPhase();
  NetLib_fn_vReleaseSessionTable();
  NetLib_fn_vReleaseLearnedRoutes();
  if (st.ucQueuesCreated) NetLib_fn_vPurgeSendQueue(fn_ucIsDescription);
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucStartSessionDiscovery(uint16_t uwCapacity, uint32_t ulQueryPeriod, uint8_t ucQueryByte) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucInitialised) return NetLib_C_ucNotInitialised;
  if (uwCapacity == 0) return NetLib_C_ucBadCount;
  // Drops any earlier search first, with its records and learned routes, so pointers obtained from
  // the previous session list are no longer valid.
  NetLib_fn_ucStopSessionDiscovery();
  st.ucDiscoveryState = 1;
  NetLib_fn_ucAddPollProc(fn_lDiscoveryPollProc);
  st.a_stSessions = static_cast<stNetLibSession *>(NetLib_fn_p_vAlloc(sizeof(stNetLibSession) * uwCapacity));
  st.a_p_ucAnswered = static_cast<uint8_t **>(NetLib_fn_p_vAlloc(sizeof(uint8_t *) * uwCapacity));
  if (!st.a_stSessions || !st.a_p_ucAnswered) {
    // The slot count is still 0 here and the records are not initialised, so the arrays are freed
    // directly. The stop that follows then undoes the state and the poll procedure.
    NetLib_fn_vFree(st.a_stSessions);
    NetLib_fn_vFree(st.a_p_ucAnswered);
    st.a_stSessions = nullptr;
    st.a_p_ucAnswered = nullptr;
    NetLib_fn_ucStopSessionDiscovery();
    return NetLib_C_ucNoMemory;
  }
  st.uwNbSessionSlots = uwCapacity;
  st.uwNbSessions = 0;
  for (uint16_t i = 0; i < uwCapacity; ++i) {
    fn_vEmptyRecord(&st.a_stSessions[i]);
    st.a_p_ucAnswered[i] = nullptr;
  }
  st.ucQueryByte = ucQueryByte;
  // The first query goes out at once, and the poll procedure counts the period from here. Its
  // result is not checked: a failed first query is followed by the next one a period later.
  NetLib_fn_ucSendQuery(ucQueryByte);
  st.ulQueryPeriod = ulQueryPeriod;
  st.ulLastQuery = NetLib_fn_ulNow();
  return NetLib_C_ucOk;
}

// Hands out the table itself, not a copy. The records still belong to the discovery and can be
// replaced by a later description, or freed by a stop or a new start.
uint8_t NetLib_fn_ucGetSessionList(uint16_t *p_uwCount, stNetLibSession **p_p_stRecords) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.a_stSessions) {
    *p_uwCount = 0;
    *p_p_stRecords = nullptr;
    return NetLib_C_ucNothing;
  }
  *p_uwCount = st.uwNbSessions;
  *p_p_stRecords = st.a_stSessions;
  if (!st.a_p_ucAnswered) return NetLib_C_ucListComplete;
  // One awaited answer in any session makes the list incomplete. With no session found yet, the
  // loops do not run and the list counts as complete.
  for (uint16_t i = 0; i < st.uwNbSessions; ++i)
    for (uint16_t j = 0; j < st.a_stSessions[i].uwNbPlayers; ++j)
      if (!st.a_p_ucAnswered[i] || st.a_p_ucAnswered[i][j]) return NetLib_C_ucListIncomplete;
  return NetLib_C_ucListComplete;
}

namespace {
uint8_t fn_ucSearchTest(void *) {
  const stNetLib &st = *g_p_stNetLib;
  return st.uwNbSessions >= st.uwNbSessionSlots ? NetLib_C_ucOk : NetLib_C_ucStillWaiting;
}
} // namespace

// Blocks until the table is full or the time-out passes, querying again every 500 ticks. Running
// out of time is the normal end of a search and is reported as success, even when no session was
// found.
uint8_t NetLib_fn_ucSearchSessions(uint16_t uwCapacity, uint32_t ulTimeout, uint8_t ucQueryByte) {
  uint8_t ucStatus = NetLib_fn_ucStartSessionDiscovery(uwCapacity, 500, ucQueryByte);
  if (ucStatus != NetLib_C_ucOk) return ucStatus;
  const stNetLibWaitDesc stWait{ulTimeout, fn_ucSearchTest, nullptr, NetLib_C_ucStillWaiting};
  ucStatus = NetLib_fn_ucWaitFor(&stWait);
  NetLib_fn_vEndQueryPhase();
  return ucStatus == NetLib_C_ucTimeOut ? NetLib_C_ucOk : ucStatus;
}

// ---- handlers ----

uint8_t NetLib_fn_ucHandleQuery(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  // Mend: a query must hold its query byte.
  if (NetLib_fn_uwLength(p_ucPacket) < 1) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  // The query byte is read before the packet is freed. It sets how much of each player's user data
  // the answer may carry.
  const uint8_t ucQuery = NetLib_fn_p_ucData(p_ucPacket)[0];
  NetLib_fn_vFree(p_ucPacket);
  // A full session stays silent, so searchers do not learn of a session they could not join.
  if (st.uwNbPlayers >= st.uwCapacity) return NetLib_C_ucOk;
  uint8_t *p_ucAnswer = fn_p_ucDescribe(ucQuery);
  if (!p_ucAnswer) return NetLib_C_ucNoMemory;
  // The answer goes back by the port the query came on. When routing fails the packet is still
  // ours and is freed here; the query itself still counts as handled.
  if (NetLib_fn_ucRoutePacket(p_ucAnswer, ucKind, uwPort) != NetLib_C_ucOk) NetLib_fn_vFree(p_ucAnswer);
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucHandleDescription(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  // Mend: outside a search a description changes nothing.
  if (st.ucDiscoveryState != 1 || !st.a_stSessions || !st.a_p_ucAnswered) {
    NetLib_fn_vFree(p_ucPacket);
    return NetLib_C_ucOk;
  }
  // Read now because the packet is freed before the sender is needed.
  const uint8_t ucSender = p_ucPacket[NetLib_C_ulOffSource];
  uint8_t ucStatus = NetLib_C_ucOk;
  stNetLibSession *p_stNew = NetLib_fn_p_stParseDescription(p_ucPacket, &ucStatus);
  if (!p_stNew) {
    if (ucStatus == NetLib_C_ucBadCount) NetLib_fn_vDrop(p_ucPacket);
    else NetLib_fn_vFree(p_ucPacket);
    return ucStatus;
  }
  NetLib_fn_vFree(p_ucPacket);
  auto fn_vDiscard = [&]() {
    NetLib_fn_vReleaseSessionRecord(p_stNew);
    NetLib_fn_vFree(p_stNew);
  };
  // The filter sees the parsed record before the table is searched, so a refused description
  // neither adds a session nor updates a known one.
  if (st.p_fnSessionFilter && st.p_fnSessionFilter(p_stNew) != NetLib_C_ucYes) {
    fn_vDiscard();
    return NetLib_C_ucOk;
  }
  int32_t lFound = -1;
  for (uint16_t i = 0; i < st.uwNbSessions && lFound < 0; ++i)
    if (st.a_stSessions[i].ucSessionId == p_stNew->ucSessionId) lFound = i;
  if (lFound >= 0) {
    stNetLibSession &stOld = st.a_stSessions[lFound];
    stNetLibLearnedRoutes *p_stList = fn_p_stFindLearned(stOld.ucSessionId);
    // With the same players the stored record stays, and only the sender's flag and route are
    // refreshed. Each player's own answer thus replaces the port first assumed for it from
    // somebody else's description.
    if (fn_bSamePlayers(stOld, *p_stNew)) {
      fn_vDiscard();
      const int32_t lSender = fn_lIndexOf(stOld, ucSender);
      if (lSender >= 0 && st.a_p_ucAnswered[lFound]) st.a_p_ucAnswered[lFound][lSender] = 0;
      if (p_stList) {
        stNetLibRoute *p_stEntry = fn_p_stLearnedEntry(p_stList, ucSender);
        if (p_stEntry) *p_stEntry = {ucSender, ucKind, uwPort};
      } else {
        fn_p_stNewLearned(stOld, ucKind, uwPort);
      }
      return NetLib_C_ucOk;
    }
    // Allocated before the old record is touched, so a lack of memory leaves the known session and
    // its flags intact.
    uint8_t *p_ucFlags = fn_p_ucNewFlags(*p_stNew, ucSender);
    if (!p_ucFlags) {
      fn_vDiscard();
      return NetLib_C_ucNoMemory;
    }
    NetLib_fn_vReleaseSessionRecord(&stOld);
    // The copy takes over the arrays of the new record, so only its shell is freed next; a full
    // release would free arrays the table now uses.
    stOld = *p_stNew;
    NetLib_fn_vFree(p_stNew);
    NetLib_fn_vFree(st.a_p_ucAnswered[lFound]);
    st.a_p_ucAnswered[lFound] = p_ucFlags;
    if (!p_stList) {
      fn_p_stNewLearned(stOld, ucKind, uwPort);
      return NetLib_C_ucOk;
    }
    // Players who left are cleared first, which frees entries for the newcomers placed by the next
    // loop.
    for (uint16_t i = 0; i < p_stList->uwNbEntries; ++i) {
      stNetLibRoute &stEntry = p_stList->a_stRoutes[i];
      if (stEntry.ucPlayerId != NetLib_C_ucNoPlayer && fn_lIndexOf(stOld, stEntry.ucPlayerId) < 0)
        stEntry = {NetLib_C_ucNoPlayer, 255, NetLib_C_uwNoPort};
    }
    for (uint16_t i = 0; i < stOld.uwNbPlayers; ++i) {
      const uint8_t ucId = stOld.a_stPlayers[i].ucId;
      stNetLibRoute *p_stEntry = fn_p_stLearnedEntry(p_stList, ucId);
      if (!p_stEntry) p_stEntry = fn_p_stFreeLearnedEntry(p_stList);
      if (p_stEntry) *p_stEntry = {ucId, ucKind, uwPort};
    }
    p_stList->uwNbPlayers = stOld.uwNbPlayers;
    return NetLib_C_ucOk;
  }
  if (st.uwNbSessions >= st.uwNbSessionSlots) {
    fn_vDiscard();
    return NetLib_C_ucOk;
  }
  // The flags come first and the learned list last, because a new list enters the chain at once.
  // Nothing can fail after it, so the failure path has only the flags and the record to free.
  uint8_t *p_ucFlags = fn_p_ucNewFlags(*p_stNew, ucSender);
  bool bOk = p_ucFlags != nullptr;
  if (bOk) {
    stNetLibLearnedRoutes *p_stList = fn_p_stFindLearned(p_stNew->ucSessionId);
    if (!p_stList) {
      bOk = fn_p_stNewLearned(*p_stNew, ucKind, uwPort) != nullptr;
    } else {
      stNetLibRoute *p_stEntry = fn_p_stLearnedEntry(p_stList, ucSender);
      if (p_stEntry) *p_stEntry = {ucSender, ucKind, uwPort};
      else bOk = false;
    }
  }
  if (!bOk) {
    NetLib_fn_vFree(p_ucFlags);
    fn_vDiscard();
    return NetLib_C_ucNoMemory;
  }
  // The slot takes over the record's arrays, and the count rises only when both the record and its
  // flags are in place.
  st.a_stSessions[st.uwNbSessions] = *p_stNew;
  NetLib_fn_vFree(p_stNew);
  st.a_p_ucAnswered[st.uwNbSessions] = p_ucFlags;
  ++st.uwNbSessions;
  return NetLib_C_ucOk;
}
