// NetLib's joining: the joiner's request and confirmation phases, the players' answers
// (accepted, refused, busy, not for me, you are in), the pending joiner, the relay of join
// messages through a third machine and the acceptance of a confirmed joiner.
#include <cstring>

#include "net/netlib/netlib_state.h"

namespace {

uint8_t *fn_p_ucJoinPacket(uint8_t ucCode, uint8_t ucDestination, uint16_t uwLength, uint8_t ucPriority) {
  return NetLib_fn_p_ucNewPacket(uwLength, ucCode, g_p_stNetLib->ucLocalId, ucDestination,
                                 NetLib_fn_uwMakeControl(ucCode, ucPriority, 0, 0));
}

uint8_t fn_ucSendToPlayer(uint8_t *p_ucPacket) {
  if (!p_ucPacket) return NetLib_C_ucNoMemory;
  const uint8_t ucStatus = NetLib_fn_ucSendByDestination(p_ucPacket);
  if (ucStatus != NetLib_C_ucOk) NetLib_fn_vFree(p_ucPacket);
  return ucStatus;
}

void fn_vSendBack(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  if (p_ucPacket && NetLib_fn_ucRoutePacket(p_ucPacket, ucKind, uwPort) != NetLib_C_ucOk) NetLib_fn_vFree(p_ucPacket);
}

// A packet for this machine: addressed to its id, or straight back on a port (255).
bool fn_bForMe(const uint8_t *p_ucPacket) {
  const uint8_t ucDestination = p_ucPacket[NetLib_C_ulOffDestination];
  return ucDestination == g_p_stNetLib->ucLocalId || ucDestination == NetLib_C_ucNoPlayer;
}

// Mend: a join message takes effect only when it comes on its sender's own route.
bool fn_bFromOwnRoute(const uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  const stNetLibRoute *p_st = NetLib_fn_p_stFindRoute(p_ucPacket[NetLib_C_ulOffSource]);
  return p_st && p_st->ucDriverKind == ucKind && p_st->uwPort == uwPort;
}

int32_t fn_lJoinIndex(uint8_t ucPlayerId) {
  const stNetLibSession *p_st = g_p_stNetLib->p_stJoinRecord;
  if (!p_st) return -1;
  for (uint16_t i = 0; i < p_st->uwNbPlayers; ++i)
    if (p_st->a_stPlayers[i].ucId == ucPlayerId) return i;
  return -1;
}

bool fn_bDue() {
  stNetLib &st = *g_p_stNetLib;
  const uint32_t ulNow = NetLib_fn_ulNow();
  if (st.ucJoinSent && ulNow - st.ulJoinLastSend < st.ulJoinTimeout / 3) return false;
  st.ucJoinSent = 1;
  st.ulJoinLastSend = ulNow;
  return true;
}

void fn_vSendRequest(uint8_t ucPlayerId) {
  stNetLib &st = *g_p_stNetLib;
  const stNetLibPlayer &stLocal = st.a_stPlayers[st.uwLocalIndex];
  uint8_t *p_uc = fn_p_ucJoinPacket(8, ucPlayerId, static_cast<uint16_t>(3 + stLocal.ucUserDataLength), 15);
  if (!p_uc) return;
  uint8_t *p_ucData = NetLib_fn_p_ucData(p_uc);
  p_ucData[0] = stLocal.ucUserDataLength;
  if (stLocal.ucUserDataLength) std::memcpy(p_ucData + 1, stLocal.p_ucUserData, stLocal.ucUserDataLength);
  p_ucData[1 + stLocal.ucUserDataLength] = st.ucByteOrder;
  const uint8_t ucAddressable = NetLib_fn_ucRouteAddressable(ucPlayerId);
  p_ucData[2 + stLocal.ucUserDataLength] = ucAddressable == 1 ? 1 : 0;
  fn_ucSendToPlayer(p_uc);
}

uint8_t fn_ucRequestTest(void *) {
  stNetLib &st = *g_p_stNetLib;
  const stNetLibSession &stRecord = *st.p_stJoinRecord;
  if (fn_bDue())
    for (uint16_t i = 0; i < stRecord.uwNbPlayers; ++i)
      if (st.a_ucJoinStates[i] != 2 && st.a_ucJoinStates[i] != 3) fn_vSendRequest(stRecord.a_stPlayers[i].ucId);
  for (uint16_t i = 0; i < stRecord.uwNbPlayers; ++i) {
    const uint8_t ucState = st.a_ucJoinStates[i];
    if (ucState == 2 || ucState == 3) continue;
    if (ucState >= 1 && ucState <= 3) return NetLib_C_ucStillWaiting;
    if (ucState >= 4 && ucState <= 6) return ucState;
    return NetLib_C_ucNothing;
  }
  return NetLib_C_ucOk;
}

uint8_t fn_ucConfirmTest(void *) {
  stNetLib &st = *g_p_stNetLib;
  const stNetLibSession &stRecord = *st.p_stJoinRecord;
  bool bAll = true;
  for (uint16_t i = 0; i < stRecord.uwNbPlayers; ++i) bAll = bAll && st.a_ucJoinStates[i] == 3;
  if (bAll) return NetLib_C_ucOk;
  if (fn_bDue())
    for (uint16_t i = 0; i < stRecord.uwNbPlayers; ++i)
      if (st.a_ucJoinStates[i] != 3) {
        uint8_t *p_uc = fn_p_ucJoinPacket(10, stRecord.a_stPlayers[i].ucId, 1, 15);
        if (p_uc) NetLib_fn_p_ucData(p_uc)[0] = 0;
        fn_ucSendToPlayer(p_uc);
      }
  return NetLib_C_ucStillWaiting;
}

uint8_t fn_ucSendQueueTest(void *) { return NetLib_fn_ucSendQueueState() == NetLib_C_ucYes ? 0 : NetLib_C_ucNo; }

uint8_t fn_ucPendingTest(void *) {
  return g_p_stNetLib->ucPendingFlag == 2 ? NetLib_C_ucOk : NetLib_C_ucNoPendingJoiner;
}

void fn_vDropPending() {
  stNetLib &st = *g_p_stNetLib;
  if (!st.p_stPendingJoiner) return;
  const uint8_t ucId = st.p_stPendingJoiner->ucId;
  if (!NetLib_fn_p_stFindPlayer(ucId)) {
    NetLib_fn_ucRemoveRoute(ucId);
    NetLib_fn_vRemoveFromAllRelays(ucId);
  }
  NetLib_fn_vDropPendingJoiner();
}

// accepted (12): the count and ids of the local table, and the flag when asked.
uint8_t fn_ucSendAccepted(uint8_t ucJoiner, int32_t lAddressable) {
  stNetLib &st = *g_p_stNetLib;
  const uint16_t uwLength = static_cast<uint16_t>(2 + st.uwNbPlayers + (lAddressable >= 0 ? 1 : 0));
  uint8_t *p_uc = fn_p_ucJoinPacket(12, ucJoiner, uwLength, 15);
  if (!p_uc) return NetLib_C_ucNoMemory;
  uint8_t *p_ucData = NetLib_fn_p_ucData(p_uc);
  NetLib_fn_vWrite16(p_ucData, st.uwNbPlayers);
  uint16_t uwAt = 2;
  for (uint16_t i = 0; i < st.uwCapacity; ++i)
    if (st.a_stPlayers[i].ucId != NetLib_C_ucNoPlayer && uwAt < 2 + st.uwNbPlayers)
      p_ucData[uwAt++] = st.a_stPlayers[i].ucId;
  if (lAddressable >= 0) p_ucData[uwAt] = static_cast<uint8_t>(lAddressable);
  return fn_ucSendToPlayer(p_uc);
}

// The relay rule: a join message for another machine goes on; a confirmation or a you
// are in carries 1 from here and opens the relay of its source's broadcasts.
uint8_t fn_ucRelay(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  const uint8_t ucCode = NetLib_fn_ucCode(p_ucPacket);
  const uint8_t ucDestination = p_ucPacket[NetLib_C_ulOffDestination];
  if ((ucCode == 10 || ucCode == 11) && NetLib_fn_uwLength(p_ucPacket) >= 1 && NetLib_fn_p_stFindRoute(ucDestination)) {
    NetLib_fn_p_ucData(p_ucPacket)[0] = 1;
    // Mend: a relay is opened only toward a machine of the session.
    const bool bMember = NetLib_fn_p_stFindPlayer(ucDestination) ||
                         (st.p_stPendingJoiner && st.p_stPendingJoiner->ucId == ucDestination);
    if (bMember) NetLib_fn_ucAddRelayMember(p_ucPacket[NetLib_C_ulOffSource], ucDestination);
  }
  return NetLib_fn_ucUndeliverable(p_ucPacket, ucKind, uwPort);
}

} // namespace

void NetLib_fn_vReleaseJoin() {
  stNetLib &st = *g_p_stNetLib;
  if (st.p_stJoinRecord) {
    NetLib_fn_vReleaseSessionRecord(st.p_stJoinRecord);
    NetLib_fn_vFree(st.p_stJoinRecord);
  }
  NetLib_fn_vFree(st.a_ucJoinStates);
  st.p_stJoinRecord = nullptr;
  st.a_ucJoinStates = nullptr;
  st.ucJoining = 0;
}

uint8_t NetLib_fn_ucJoinSession(stNetLibJoinDesc *p_stDesc) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucInitialised) return NetLib_C_ucNotInitialised;
  if (!st.p_fnTick) return NetLib_C_ucNoTickFunction;
  NetLib_fn_vEndQueryPhase();
  stNetLibSession *p_stChosen = nullptr;
  for (uint16_t i = 0; st.a_stSessions && i < st.uwNbSessions && !p_stChosen; ++i)
    if (st.a_stSessions[i].ucSessionId == p_stDesc->ucSessionId) p_stChosen = &st.a_stSessions[i];
  if (!p_stChosen) {
    NetLib_fn_vReleaseLearnedRoutes();
    NetLib_fn_vReleaseSessionTable();
    return NetLib_C_ucUnknownSession;
  }
  if (st.uwNbPlayers > 1) {
    NetLib_fn_vReleaseLearnedRoutes();
    NetLib_fn_vReleaseSessionTable();
    return NetLib_C_ucInSession;
  }
  st.p_stJoinRecord = static_cast<stNetLibSession *>(NetLib_fn_p_vAlloc(sizeof(stNetLibSession)));
  const uint16_t uwCount = p_stChosen->uwNbPlayers;
  st.a_ucJoinStates = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(uwCount ? uwCount : 1));
  // Mend: a full session (or an empty one) cannot take the joiner.
  if (!st.p_stJoinRecord || !st.a_ucJoinStates || uwCount == 0 || uwCount >= p_stChosen->uwCapacity) {
    const bool bMemory = !st.p_stJoinRecord || !st.a_ucJoinStates;
    NetLib_fn_vFree(st.p_stJoinRecord);
    NetLib_fn_vFree(st.a_ucJoinStates);
    st.p_stJoinRecord = nullptr;
    st.a_ucJoinStates = nullptr;
    NetLib_fn_vReleaseLearnedRoutes();
    NetLib_fn_vReleaseSessionTable();
    return bMemory ? NetLib_C_ucNoMemory : NetLib_C_ucBadCount;
  }
  *st.p_stJoinRecord = *p_stChosen;
  p_stChosen->a_stPlayers = nullptr;
  p_stChosen->p_ucSessionData = nullptr;
  NetLib_fn_vReleaseSessionTable();
  st.ucJoining = 1;
  stNetLibSession &stRecord = *st.p_stJoinRecord;
  for (;;) {
    bool bTaken = false;
    for (uint16_t i = 0; i < uwCount; ++i) bTaken = bTaken || stRecord.a_stPlayers[i].ucId == st.ucLocalId;
    if (!bTaken) break;
    const uint8_t ucId = static_cast<uint8_t>(NetLib_fn_ulRandom() % 251);
    st.ucLocalId = ucId;
    st.a_stPlayers[st.uwLocalIndex].ucId = ucId;
  }
  for (uint16_t i = 0; i < uwCount; ++i) st.a_ucJoinStates[i] = 1;
  st.ulJoinReason = 0;
  const uint8_t ucOwnSession = st.ucSessionId;
  uint8_t ucStatus = NetLib_fn_ucUseLearnedRoutes(stRecord.ucSessionId);
  if (ucStatus == NetLib_C_ucOk) {
    st.ucSessionId = stRecord.ucSessionId;
    st.ulJoinTimeout = p_stDesc->ulTimeout;
    st.ucJoinSent = 0;
    const stNetLibWaitDesc stRequest{p_stDesc->ulTimeout, fn_ucRequestTest, nullptr, NetLib_C_ucStillWaiting};
    ucStatus = NetLib_fn_ucWaitFor(&stRequest);
  }
  if (ucStatus == NetLib_C_ucOk) {
    st.ucJoinSent = 0;
    const stNetLibWaitDesc stConfirm{p_stDesc->ulTimeout, fn_ucConfirmTest, nullptr, NetLib_C_ucStillWaiting};
    ucStatus = NetLib_fn_ucWaitFor(&stConfirm);
  }
  if (ucStatus == NetLib_C_ucOk) {
    stNetLibPlayer &stLocal = stRecord.a_stPlayers[uwCount];
    stLocal = st.a_stPlayers[st.uwLocalIndex];
    stLocal.ucAddressable = 0;
    stLocal.uwAnnounce = 0;
    NetLib_fn_vFree(st.a_stPlayers);
    st.a_stPlayers = stRecord.a_stPlayers;
    NetLib_fn_vFree(st.p_ucSessionData);
    st.p_ucSessionData = stRecord.p_ucSessionData;
    st.ucSessionDataLength = stRecord.ucSessionDataLength;
    st.uwCapacity = stRecord.uwCapacity;
    st.uwNbPlayers = static_cast<uint16_t>(uwCount + 1);
    st.uwLocalIndex = uwCount;
    st.ucSessionId = stRecord.ucSessionId;
    stRecord.a_stPlayers = nullptr;
    stRecord.p_ucSessionData = nullptr;
    NetLib_fn_vReleaseJoin();
    NetLib_fn_vAnnounceConnection();
    return NetLib_C_ucOk;
  }
  // Failure: the players hear that the joiner goes, and everything is undone.
  for (uint16_t i = 0; i < uwCount; ++i) {
    const uint8_t ucCode = st.a_ucJoinStates[i] == 3 ? NetLib_C_ucCodeLeave : 9;
    fn_ucSendToPlayer(fn_p_ucJoinPacket(ucCode, stRecord.a_stPlayers[i].ucId, 0, 15));
  }
  const stNetLibWaitDesc stFlush{p_stDesc->ulTimeout, fn_ucSendQueueTest, nullptr, NetLib_C_ucNo};
  NetLib_fn_ucWaitFor(&stFlush);
  for (uint16_t i = 0; i < uwCount; ++i) {
    const uint8_t ucId = stRecord.a_stPlayers[i].ucId;
    NetLib_fn_vRemoveFromAllRelays(ucId);
    NetLib_fn_vDeleteRelayList(ucId);
    NetLib_fn_ucRemoveRoute(ucId);
  }
  NetLib_fn_vReleaseJoin();
  p_stDesc->ulReason = st.ulJoinReason;
  st.ulJoinReason = 0;
  NetLib_fn_vReleaseLearnedRoutes();
  NetLib_fn_ucResizeRoutes(static_cast<uint16_t>(st.uwCapacity - 1));
  st.ucSessionId = st.uwRoutingMode == 0 ? st.ucLocalId : ucOwnSession;
  return ucStatus;
}

uint8_t NetLib_fn_ucAcceptNewPlayer(stNetLibAcceptDesc *p_stDesc) {
  stNetLib &st = *g_p_stNetLib;
  if (!st.ucInitialised) return NetLib_C_ucNotInitialised;
  const stNetLibPlayer *p_stTaken = nullptr;
  if (st.uwRoutingMode != 0) {
    for (uint16_t i = 0; i < st.uwCapacity && !p_stTaken; ++i)
      if (st.a_stPlayers[i].ucId != NetLib_C_ucNoPlayer && st.a_stPlayers[i].uwAnnounce) {
        st.a_stPlayers[i].uwAnnounce = 0;
        p_stTaken = &st.a_stPlayers[i];
      }
    if (!p_stTaken) return NetLib_C_ucNoPendingJoiner;
  } else {
    if (p_stDesc->ulWait) {
      const stNetLibWaitDesc stWait{p_stDesc->ulWait, fn_ucPendingTest, nullptr, NetLib_C_ucNoPendingJoiner};
      const uint8_t ucStatus = NetLib_fn_ucWaitFor(&stWait);
      if (ucStatus != NetLib_C_ucOk) return ucStatus;
    } else if (st.ucPendingFlag != 2) {
      return NetLib_C_ucNoPendingJoiner;
    }
    if (!st.p_stPendingJoiner) return NetLib_C_ucNoPendingJoiner;
    stNetLibPlayer *p_stFree = nullptr;
    for (uint16_t i = 0; i < st.uwCapacity && !p_stFree; ++i)
      if (st.a_stPlayers[i].ucId == NetLib_C_ucNoPlayer) p_stFree = &st.a_stPlayers[i];
    if (!p_stFree) return NetLib_C_ucBadCount;
    uint8_t *p_uc = fn_p_ucJoinPacket(11, st.p_stPendingJoiner->ucId, 1, 0);
    if (p_uc) NetLib_fn_p_ucData(p_uc)[0] = 0;
    const uint8_t ucStatus = fn_ucSendToPlayer(p_uc);
    if (ucStatus != NetLib_C_ucOk) return ucStatus;
    *p_stFree = *st.p_stPendingJoiner;
    ++st.uwNbPlayers;
    NetLib_fn_vFree(st.p_stPendingJoiner);
    st.p_stPendingJoiner = nullptr;
    st.ucPendingFlag = 0;
    p_stTaken = p_stFree;
  }
  p_stDesc->ucPlayerId = p_stTaken->ucId;
  p_stDesc->ucUserDataLength = p_stTaken->ucUserDataLength;
  if (p_stDesc->p_vUserData && p_stTaken->ucUserDataLength && p_stTaken->p_ucUserData)
    std::memcpy(p_stDesc->p_vUserData, p_stTaken->p_ucUserData, p_stTaken->ucUserDataLength);
  else p_stDesc->p_vUserData = nullptr;
  return NetLib_C_ucOk;
}

// ---- the player's handlers ----

uint8_t NetLib_fn_ucHandleJoinRequest(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  const uint8_t ucDestination = p_ucPacket[NetLib_C_ulOffDestination];
  const uint16_t uwLength = NetLib_fn_uwLength(p_ucPacket);
  uint8_t *p_ucData = NetLib_fn_p_ucData(p_ucPacket);
  // Mend: the request must hold its user data and both flags, from a machine other than this one.
  if (uwLength < 3 || uwLength != 3u + p_ucData[0] || ucSource > 250 || ucSource == st.ucLocalId) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  const uint8_t ucUserLength = p_ucData[0];
  if (st.p_stPendingJoiner && st.p_stPendingJoiner->ucId != ucSource) {
    if (NetLib_fn_ulNow() - st.ulPendingTime > st.ulConnectionTimeout) {
      fn_vDropPending();
    } else {
      NetLib_fn_vFree(p_ucPacket);
      fn_vSendBack(fn_p_ucJoinPacket(15, ucSource, 0, 0), ucKind, uwPort);
      return NetLib_C_ucOk;
    }
  }
  if (st.p_stPendingJoiner) {
    if (ucDestination == st.ucLocalId) {
      NetLib_fn_vFree(p_ucPacket);
      const uint8_t ucRoute = NetLib_fn_ucAddRoute(ucSource, ucKind, uwPort);
      if (ucRoute == NetLib_C_ucRouteExists) NetLib_fn_ucSetRoute(ucSource, ucKind, uwPort);
      st.ulPendingTime = NetLib_fn_ulNow();
      return fn_ucSendAccepted(ucSource, -1);
    }
    const stNetLibRoute *p_stOnward = NetLib_fn_p_stFindRoute(ucDestination);
    if (p_stOnward) {
      const stNetLibDriver *p_stDriver = NetLib_fn_p_stFindDriver(p_stOnward->ucDriverKind);
      if (p_stDriver && p_stDriver->ucAddressable) p_ucData[uwLength - 1] = 1;
    }
    return NetLib_fn_ucUndeliverable(p_ucPacket, ucKind, uwPort);
  }
  if (ucDestination != st.ucLocalId) {
    NetLib_fn_vFree(p_ucPacket);
    fn_vSendBack(fn_p_ucJoinPacket(14, ucSource, 0, 0), ucKind, uwPort);
    return NetLib_C_ucOk;
  }
  if (NetLib_fn_p_stFindPlayer(ucSource)) {
    NetLib_fn_vFree(p_ucPacket);
    return fn_ucSendToPlayer(fn_p_ucJoinPacket(11, ucSource, 0, 15));
  }
  auto *p_stJoiner = static_cast<stNetLibPlayer *>(NetLib_fn_p_vAlloc(sizeof(stNetLibPlayer)));
  if (!p_stJoiner) {
    NetLib_fn_vFree(p_ucPacket);
    return NetLib_C_ucNoMemory;
  }
  *p_stJoiner = {};
  p_stJoiner->ucId = ucSource;
  if (ucUserLength) {
    p_stJoiner->p_ucUserData = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(ucUserLength));
    if (!p_stJoiner->p_ucUserData) {
      NetLib_fn_vFree(p_stJoiner);
      NetLib_fn_vFree(p_ucPacket);
      return NetLib_C_ucNoMemory;
    }
    std::memcpy(p_stJoiner->p_ucUserData, p_ucData + 1, ucUserLength);
  }
  p_stJoiner->ucUserDataLength = ucUserLength;
  p_stJoiner->ucByteOrder = p_ucData[1 + ucUserLength];
  p_stJoiner->ucAddressable = p_ucData[2 + ucUserLength];
  NetLib_fn_vFree(p_ucPacket);
  uint32_t ulReason = 0;
  if (st.p_fnJoinRequest && st.p_fnJoinRequest(p_stJoiner, &ulReason) != NetLib_C_ucYes) {
    NetLib_fn_vFreePlayerEntry(p_stJoiner);
    NetLib_fn_vFree(p_stJoiner);
    uint8_t *p_uc = fn_p_ucJoinPacket(13, ucSource, 4, 0);
    if (p_uc) NetLib_fn_vWrite32(NetLib_fn_p_ucData(p_uc), ulReason);
    fn_vSendBack(p_uc, ucKind, uwPort);
    return NetLib_C_ucOk;
  }
  st.p_stPendingJoiner = p_stJoiner;
  st.ucPendingFlag = 1;
  st.ulPendingTime = NetLib_fn_ulNow();
  const uint8_t ucRoute = NetLib_fn_ucAddRoute(ucSource, ucKind, uwPort);
  if (ucRoute != NetLib_C_ucOk && ucRoute != NetLib_C_ucRouteExists) {
    NetLib_fn_vDropPendingJoiner();
    return ucRoute;
  }
  const uint8_t ucStatus = fn_ucSendAccepted(ucSource, p_stJoiner->ucAddressable);
  if (ucStatus != NetLib_C_ucOk) fn_vDropPending();
  return ucStatus;
}

uint8_t NetLib_fn_ucHandleJoinCancelled(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  if (!fn_bForMe(p_ucPacket)) return NetLib_fn_ucUndeliverable(p_ucPacket, ucKind, uwPort);
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  const bool bOwn = fn_bFromOwnRoute(p_ucPacket, ucKind, uwPort);
  NetLib_fn_vFree(p_ucPacket);
  if (!bOwn) return NetLib_C_ucNoRoute;
  if (st.p_stPendingJoiner && st.p_stPendingJoiner->ucId == ucSource) {
    fn_vDropPending();
  } else if (ucSource != st.ucLocalId && NetLib_fn_p_stFindPlayer(ucSource)) {
    if (st.p_fnPlayerLeft) st.p_fnPlayerLeft(ucSource);
    return NetLib_fn_ucRemovePlayer(ucSource);
  }
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucHandleJoinConfirmation(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  if (!fn_bForMe(p_ucPacket)) return fn_ucRelay(p_ucPacket, ucKind, uwPort);
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  const bool bOwn = fn_bFromOwnRoute(p_ucPacket, ucKind, uwPort);
  const uint8_t ucByte = NetLib_fn_uwLength(p_ucPacket) >= 1 ? NetLib_fn_p_ucData(p_ucPacket)[0] : 0;
  NetLib_fn_vFree(p_ucPacket);
  if (!bOwn) return NetLib_C_ucNoRoute;
  if (st.p_stPendingJoiner && st.p_stPendingJoiner->ucId == ucSource) {
    st.ucPendingFlag = 2;
    st.ulPendingTime = NetLib_fn_ulNow();
    if (ucByte == 0) NetLib_fn_ucAddRelayMember(st.ucLocalId, ucSource);
    if (st.ucSessionOpen) {
      stNetLibAcceptDesc stAccept{};
      return NetLib_fn_ucAcceptNewPlayer(&stAccept);
    }
    return NetLib_C_ucOk;
  }
  // Mend: a joiner already taken in whose you-are-in was lost hears it again.
  if (ucSource != st.ucLocalId && NetLib_fn_p_stFindPlayer(ucSource)) {
    uint8_t *p_uc = fn_p_ucJoinPacket(11, ucSource, 1, 0);
    if (p_uc) NetLib_fn_p_ucData(p_uc)[0] = ucByte;
    return fn_ucSendToPlayer(p_uc);
  }
  return NetLib_C_ucUnknownPlayer;
}

// ---- the joiner's handlers ----

uint8_t NetLib_fn_ucHandleYouAreIn(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  if (!fn_bForMe(p_ucPacket)) return fn_ucRelay(p_ucPacket, ucKind, uwPort);
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  const bool bOwn = fn_bFromOwnRoute(p_ucPacket, ucKind, uwPort);
  const uint8_t ucByte = NetLib_fn_uwLength(p_ucPacket) >= 1 ? NetLib_fn_p_ucData(p_ucPacket)[0] : 0;
  NetLib_fn_vFree(p_ucPacket);
  if (!st.p_stJoinRecord) return NetLib_C_ucBadCount;
  const int32_t lIndex = fn_lJoinIndex(ucSource);
  if (lIndex < 0 || !bOwn) return NetLib_C_ucUnknownPlayer;
  if (ucByte == 0) NetLib_fn_ucAddRelayMember(st.ucLocalId, ucSource);
  st.a_ucJoinStates[lIndex] = 3;
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucHandleAccepted(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  if (!fn_bForMe(p_ucPacket)) return fn_ucRelay(p_ucPacket, ucKind, uwPort);
  if (!st.p_stJoinRecord) {
    NetLib_fn_vFree(p_ucPacket);
    return NetLib_C_ucNothing;
  }
  const uint8_t ucSource = p_ucPacket[NetLib_C_ulOffSource];
  const int32_t lIndex = fn_lJoinIndex(ucSource);
  const uint16_t uwLength = NetLib_fn_uwLength(p_ucPacket);
  const uint8_t *p_ucData = NetLib_fn_p_ucData(p_ucPacket);
  // Mend: the id list must lie inside the packet.
  if (uwLength < 2 || NetLib_fn_uwRead16(p_ucData) > uwLength - 2u) {
    NetLib_fn_vDrop(p_ucPacket);
    return NetLib_C_ucBadCount;
  }
  if (lIndex < 0 || !fn_bFromOwnRoute(p_ucPacket, ucKind, uwPort)) {
    NetLib_fn_vFree(p_ucPacket);
    return NetLib_C_ucUnknownPlayer;
  }
  stNetLibSession &stRecord = *st.p_stJoinRecord;
  const uint16_t uwCount = NetLib_fn_uwRead16(p_ucData);
  bool bSame = uwCount == stRecord.uwNbPlayers;
  for (uint16_t i = 0; i < uwCount && bSame; ++i) bSame = fn_lJoinIndex(p_ucData[2 + i]) >= 0;
  if (!bSame) {
    st.a_ucJoinStates[lIndex] = 5;
  } else if (st.a_ucJoinStates[lIndex] != 3) {
    if (uwLength > 2u + uwCount) stRecord.a_stPlayers[lIndex].ucAddressable = p_ucData[2 + uwCount];
    st.a_ucJoinStates[lIndex] = 2;
  }
  NetLib_fn_vFree(p_ucPacket);
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucHandleRefused(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  if (!fn_bForMe(p_ucPacket)) return fn_ucRelay(p_ucPacket, ucKind, uwPort);
  const int32_t lIndex = fn_lJoinIndex(p_ucPacket[NetLib_C_ulOffSource]);
  const bool bOwn = fn_bFromOwnRoute(p_ucPacket, ucKind, uwPort);
  const uint32_t ulReason =
      NetLib_fn_uwLength(p_ucPacket) >= 4 ? NetLib_fn_ulRead32(NetLib_fn_p_ucData(p_ucPacket)) : 0;
  NetLib_fn_vFree(p_ucPacket);
  if (!st.p_stJoinRecord) return NetLib_C_ucBadCount;
  if (lIndex < 0 || !bOwn) return NetLib_C_ucUnknownPlayer;
  st.ulJoinReason = ulReason;
  st.a_ucJoinStates[lIndex] = 4;
  return NetLib_C_ucOk;
}

uint8_t NetLib_fn_ucHandleNotForMe(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  if (!fn_bForMe(p_ucPacket)) return fn_ucRelay(p_ucPacket, ucKind, uwPort);
  NetLib_fn_vFree(p_ucPacket);
  return g_p_stNetLib->p_stJoinRecord ? NetLib_C_ucOk : NetLib_C_ucBadCount;
}

uint8_t NetLib_fn_ucHandleBusy(uint8_t *p_ucPacket, uint8_t ucKind, uint16_t uwPort) {
  stNetLib &st = *g_p_stNetLib;
  if (!fn_bForMe(p_ucPacket)) return fn_ucRelay(p_ucPacket, ucKind, uwPort);
  const bool bKnown =
      fn_lJoinIndex(p_ucPacket[NetLib_C_ulOffSource]) >= 0 && fn_bFromOwnRoute(p_ucPacket, ucKind, uwPort);
  NetLib_fn_vFree(p_ucPacket);
  if (!st.p_stJoinRecord) return NetLib_C_ucBadCount;
  if (!bKnown) return NetLib_C_ucUnknownPlayer;
  for (uint16_t i = 0; i < st.p_stJoinRecord->uwNbPlayers; ++i) st.a_ucJoinStates[i] = 6;
  return NetLib_C_ucOk;
}
