// Fuzz targets of session discovery and joining, and of the TCP transport's stream.
//
// netjoin: descriptions and join messages from a peer, in each state of a machine
// (searching, joining a session of players 20 and 30, a player with a pending joiner, in a
// session open to joiners). Input: byte 0 the state, then packets, each a code selector
// byte (3, 7 to 16), a source byte, a destination byte and a little-endian 16-bit size with
// that many data bytes; the header and checksums are made right. Each arrives on port 0
// or 1 in turn and one poll follows it.
//
// tcpstream: bytes written on a TCP connection to the transport, split at the points the
// input names. Input: chunks, each a little-endian 16-bit size and that many bytes; a
// receive pass follows each chunk. Every packet handed out must be whole, and the library's
// block must stay whole.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "fuzz/fuzz_harness.h"
#include "fuzz/fuzz_netsink.h"
#include "net/netlib/netlib_state.h"
#include "tools/writers/netlib_packet_writer.h"

namespace {

uint32_t s_ulClock;
uint32_t fn_ulTick() { return s_ulClock += 3; }
uint32_t fn_ulDraw() { return 10; }

void fn_vAddPlayer(uint8_t ucId, uint16_t uwPort) {
  stNetLibPlayerDesc stDesc{};
  stDesc.ucId = ucId;
  stDesc.ucDriverKind = eNetLibDriverSerial;
  stDesc.p_vAddress = &uwPort;
  NetLib_fn_ucSetLocalPlayer(&stDesc);
}

// The joining state as the join leaves it between its phases: a join record of players
// 20 and 30 with their routes, both asked.
void fn_vJoining() {
  stNetLib &st = *NetLib_fn_p_stSelected();
  stWrtNetPacket stP;
  stP.ucSource = 20;
  stP.ucCode = 7;
  stP.a_ucData = WRT_fn_aNetDescription(40, 8, {{20, {1, 2}, 0}, {30, {3}, 0}}, {9}, 52);
  const tdaWrtBytes a = WRT_fn_aNetPacket(stP);
  uint8_t ucStatus = 0;
  st.p_stJoinRecord = NetLib_fn_p_stParseDescription(a.data(), &ucStatus);
  st.a_ucJoinStates = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(2));
  if (!st.p_stJoinRecord || !st.a_ucJoinStates) return;
  st.a_ucJoinStates[0] = st.a_ucJoinStates[1] = 1;
  st.ucJoining = 1;
  st.ucSessionId = 40;
  NetLib_fn_ucAddRoute(20, eNetLibDriverSerial, 0);
  NetLib_fn_ucAddRoute(30, eNetLibDriverSerial, 1);
}

void fn_vSetState(uint8_t ucState) {
  stNetLib &st = *NetLib_fn_p_stSelected();
  NetLib_fn_ucSetMaxPlayers(8);
  NetLib_fn_vSetConnectionTimeout(100);
  switch (ucState % 4) {
  case 0: NetLib_fn_ucStartSessionDiscovery(4, 50, static_cast<uint8_t>(ucState >> 2)); break;
  case 1: fn_vJoining(); break;
  case 2: {
    st.p_stPendingJoiner = static_cast<stNetLibPlayer *>(NetLib_fn_p_vAlloc(sizeof(stNetLibPlayer)));
    if (!st.p_stPendingJoiner) break;
    *st.p_stPendingJoiner = {};
    st.p_stPendingJoiner->ucId = 40;
    st.ucPendingFlag = 1;
    st.ulPendingTime = NetLib_fn_ulNow();
    NetLib_fn_ucAddRoute(40, eNetLibDriverSerial, 1);
    break;
  }
  default:
    fn_vAddPlayer(20, 0);
    fn_vAddPlayer(30, 1);
    NetLib_fn_vSetSessionOpen(1);
    break;
  }
}

} // namespace

void FZ_fn_vRunNetJoin(const uint8_t *p_uc, size_t ulSize) {
  if (ulSize < 1) return;
  stNetLib *p_stWas = NetLib_fn_p_stSelected();
  stNetLib *p_st = NetLib_fn_p_stCreateInstance();
  NetLib_fn_vSelect(p_st);
  s_ulClock = 1000;
  NetLib_fn_vSetTickFunction(fn_ulTick, 1000);
  NetLib_fn_vSetRandomFunction(fn_ulDraw);
  if (NetLib_fn_ucInit(204800, 0, 0) == NetLib_C_ucOk) {
    FZ_fn_vAddNetSinkDriver();
    fn_vSetState(p_uc[0]);
    size_t ulAt = 1;
    for (uint16_t uwPort = 0; ulAt + 5 <= ulSize; uwPort ^= 1) {
      const uint8_t ucSelector = p_uc[ulAt] % 11;
      stWrtNetPacket stP;
      stP.ucCode = ucSelector == 0 ? 3 : static_cast<uint8_t>(6 + ucSelector);
      stP.ucSource = p_uc[ulAt + 1];
      stP.ucDestination = p_uc[ulAt + 2];
      stP.ucSession = NetLib_fn_ucGetSessionId();
      stP.ucPriority = 15;
      size_t ulLength = static_cast<size_t>(p_uc[ulAt + 3] | (p_uc[ulAt + 4] << 8));
      ulAt += 5;
      ulLength = std::min(ulLength, ulSize - ulAt);
      stP.a_ucData.assign(p_uc + ulAt, p_uc + ulAt + ulLength);
      ulAt += ulLength;
      const tdaWrtBytes a = WRT_fn_aNetPacket(stP);
      auto *p_ucPacket = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(a.size()));
      if (!p_ucPacket) break;
      std::copy(a.begin(), a.end(), p_ucPacket);
      NetLib_fn_ucReceivePacket(p_ucPacket, eNetLibDriverSerial, uwPort);
      NetLib_fn_vPoll();
      FZ_fn_vCheckNetBlock();
    }
    NetLib_fn_vPoll();
    NetLib_fn_vPoll();
    FZ_fn_vCheckNetBlock();
  }
  NetLib_fn_vDestroyInstance(p_st);
  NetLib_fn_vSelect(p_stWas);
}

void FZ_fn_vSeedNetJoin(std::vector<tdaFzBytes> *p_a) {
  struct stSeed {
    uint8_t ucSelector, ucSource, ucDestination;
    tdaWrtBytes a_ucData;
  };
  const std::vector<stSeed> a_stSeeds = {
      {0, 50, 255, WRT_fn_aNetQuery(52)},
      {0, 50, 255, WRT_fn_aNetDescription(50, 8, {{50, {1, 2}, 0}, {51, {3, 4, 5}, 1}}, {9}, 52)},
      {1, 40, 10, WRT_fn_aNetJoinRequest({1, 2, 3}, 0, 0)},
      {1, 40, 30, WRT_fn_aNetJoinRequest({}, 0, 1)},
      {2, 40, 10, {}},
      {3, 40, 10, WRT_fn_aNetByte(0)},
      {3, 40, 20, WRT_fn_aNetByte(0)},
      {4, 20, 10, WRT_fn_aNetByte(0)},
      {5, 20, 10, WRT_fn_aNetAccepted({20, 30}, 1)},
      {5, 30, 10, WRT_fn_aNetAccepted({20, 30, 40}, -1)},
      {6, 30, 10, WRT_fn_aNetRefused(7)},
      {7, 20, 255, {}},
      {8, 30, 255, {}},
      {9, 40, 10, {}},
  };
  for (uint8_t ucState = 0; ucState < 4; ++ucState) {
    tdaFzBytes a{ucState};
    for (const stSeed &stS : a_stSeeds) {
      a.push_back(stS.ucSelector);
      a.push_back(stS.ucSource);
      a.push_back(stS.ucDestination);
      a.push_back(static_cast<uint8_t>(stS.a_ucData.size()));
      a.push_back(static_cast<uint8_t>(stS.a_ucData.size() >> 8));
      a.insert(a.end(), stS.a_ucData.begin(), stS.a_ucData.end());
    }
    p_a->push_back(a);
  }
}

void FZ_fn_vRunTcpStream(const uint8_t *p_uc, size_t ulSize) {
  stNetLib *p_stWas = NetLib_fn_p_stSelected();
  stNetLib *p_st = NetLib_fn_p_stCreateInstance();
  NetLib_fn_vSelect(p_st);
  s_ulClock = 1000;
  NetLib_fn_vSetTickFunction(fn_ulTick, 1000);
  NetLib_fn_vSetTcpLocalAddress("127.0.0.1");
  int lWriter = -1;
  if (NetLib_fn_ucInit(204800, 0, 0) == NetLib_C_ucOk && NetLib_fn_ucRegisterTCPDriver() == 0) {
    // A listening port of this process's own (a range derived from its id).
    const uint16_t uwBase = static_cast<uint16_t>(40000 + (getpid() % 2000) * 10);
    uint8_t ucStatus = 58;
    for (uint16_t k = 0; k < 10 && ucStatus != 0; ++k) ucStatus = NetLib_fn_ucListenTcp(uwBase + k, -1);
    lWriter = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in stTo{};
    stTo.sin_family = AF_INET;
    stTo.sin_addr.s_addr = htonl(0x7F000001);
    stTo.sin_port = htons(NetLib_fn_uwTcpListeningPort());
    uint16_t uwSlot = NetLib_C_uwNoPort;
    if (ucStatus == 0 && lWriter >= 0 && connect(lWriter, reinterpret_cast<sockaddr *>(&stTo), sizeof stTo) == 0) {
      for (int k = 0; k < 100 && uwSlot == NetLib_C_uwNoPort; ++k) {
        NetLib_fn_vTcpIdle(nullptr);
        uwSlot = NetLib_fn_uwTcpFirstPort();
      }
    }
    size_t ulAt = 0;
    while (uwSlot != NetLib_C_uwNoPort && ulAt + 2 <= ulSize) {
      size_t ulLength = static_cast<size_t>(p_uc[ulAt] | (p_uc[ulAt + 1] << 8));
      ulAt += 2;
      ulLength = std::min(ulLength, ulSize - ulAt);
      if (ulLength && send(lWriter, p_uc + ulAt, ulLength, MSG_NOSIGNAL) < 0) break;
      ulAt += ulLength;
      for (int k = 0; k < 64; ++k) {
        uint16_t uwPort = uwSlot;
        uint8_t *p_ucPacket = nullptr;
        ucStatus = NetLib_fn_ucReceiveTcp(&uwPort, &p_ucPacket);
        if (ucStatus != 0) break;
        if (NetLib_fn_ulPacketSize(p_ucPacket) < NetLib_C_ulHeaderSize) std::abort();
        NetLib_fn_vFree(p_ucPacket);
      }
      FZ_fn_vCheckNetBlock();
      if (ucStatus != 0 && ucStatus != 9 && ucStatus != 17) break; // the connection is gone
    }
  }
  if (lWriter >= 0) close(lWriter);
  NetLib_fn_vDestroyInstance(p_st);
  NetLib_fn_vSelect(p_stWas);
}

void FZ_fn_vSeedTcpStream(std::vector<tdaFzBytes> *p_a) {
  stWrtNetPacket stP;
  stP.ucSource = 20;
  stP.ucDestination = 10;
  stP.a_ucData = {1, 2, 3, 4, 5, 6, 7};
  const tdaWrtBytes a_ucOne = WRT_fn_aNetPacket(stP);
  tdaWrtBytes a_ucStream = a_ucOne;
  stP.a_ucData.assign(300, 9);
  const tdaWrtBytes a_ucTwo = WRT_fn_aNetPacket(stP);
  a_ucStream.insert(a_ucStream.end(), a_ucTwo.begin(), a_ucTwo.end());
  a_ucStream.insert(a_ucStream.end(), a_ucOne.begin(), a_ucOne.end());
  // Whole, then split at 5, 12 and 13 bytes, then byte by byte for the first packet.
  for (const std::vector<size_t> &a_ulCuts : std::vector<std::vector<size_t>>{
           {a_ucStream.size()}, {5, 7, 1, a_ucStream.size() - 13}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 7}}) {
    tdaFzBytes a;
    size_t ulAt = 0;
    for (size_t ulCut : a_ulCuts) {
      ulCut = std::min(ulCut, a_ucStream.size() - ulAt);
      a.push_back(static_cast<uint8_t>(ulCut));
      a.push_back(static_cast<uint8_t>(ulCut >> 8));
      a.insert(a.end(), a_ucStream.begin() + static_cast<long>(ulAt),
               a_ucStream.begin() + static_cast<long>(ulAt + ulCut));
      ulAt += ulCut;
    }
    p_a->push_back(a);
  }
}
