// Fuzz target of the session library's receive entry: packets from a peer, in each
// state of a machine (alone, searching, joining, with a pending joiner, in a session).
// Input: byte 0 the state, byte 1 bit 0 set to keep every packet as it stands (else the
// length field and both checksums are made right), then packets, each a little-endian
// 16-bit size and that many bytes. Every packet arrives on port 0 or 1 in turn and one
// poll follows it. The library's block must stay whole, and nothing but the library's
// own memory is used.
#include <cstdlib>

#include "fuzz/fuzz_harness.h"
#include "fuzz/fuzz_netsink.h"
#include "net/netlib/netlib_state.h"
#include "tools/writers/netlib_packet_writer.h"

namespace {

// Each run creates a library instance, selects it, drives it with a clock and a draw made of plain
// counters, and puts it in one of five states. Packets cut from the input are then copied into the
// library's memory and handed to its receive entry, with a poll and a check of the memory block
// after each. The driver set up at the end of the file acts as the transport, with two ports that
// accept everything sent and never deliver anything. The instance must be selected before it is
// set up, and the earlier selection is put back last.
uint32_t s_ulClock;
// Time moves only when it is read, 3 ticks a call: from 1000 the first reading is 1003, the next
// 1006.
uint32_t fn_ulTick() { return s_ulClock += 3; }
uint32_t s_ulDraw;
// Gives 10, 261, 512 and so on up to 12309, then starts again at 10 after 50 draws. The first
// value matches the session number in the seed packets.
uint32_t fn_ulDraw() { return 10u + 251u * (s_ulDraw++ % 50u); }

void fn_vAddPlayer(uint8_t ucId, uint16_t uwPort) {
  stNetLibPlayerDesc stDesc{};
  stDesc.ucId = ucId;
  stDesc.ucDriverKind = eNetLibDriverSerial;
  // Points at the parameter, so it holds only during the call below; fn_ucOpen reads the port
  // number back through it.
  stDesc.p_vAddress = &uwPort;
  stDesc.p_vUserData = "peer";
  // Counts the four letters of "peer" without the closing zero.
  stDesc.ucUserDataLength = 4;
  NetLib_fn_ucSetLocalPlayer(&stDesc);
}

// The state byte is taken modulo 5, so 7 gives state 2, joining. States 1 to 3 are written
// straight into the instance, while state 4 is built through the library's own calls.
void fn_vSetState(uint8_t ucState) {
  stNetLib &st = *NetLib_fn_p_stSelected();
  NetLib_fn_ucSetMaxPlayers(8);
  switch (ucState % 5) {
  case 1: st.ucDiscoveryState = 1; break;
  case 2:
    st.ucJoining = 1;
    st.ucDiscoveryState = 0;
    break;
  case 3:
    st.p_stPendingJoiner = static_cast<stNetLibPlayer *>(NetLib_fn_p_vAlloc(sizeof(stNetLibPlayer)));
    // The allocation can fail, and the machine then stays without a pending joiner.
    if (st.p_stPendingJoiner) {
      *st.p_stPendingJoiner = {};
      // The seed packets of codes 9 and 10 come from this same id.
      st.p_stPendingJoiner->ucId = 40;
      st.ucPendingFlag = 1;
    }
    break;
  case 4:
    // The two players sit on ports 0 and 1, the ports on which packets arrive in turn.
    fn_vAddPlayer(20, 0);
    fn_vAddPlayer(30, 1);
    NetLib_fn_ucAddRelayMember(20, 30);
    NetLib_fn_ucSetSessionData(3, "abc", 0);
    {
      // Puts a guaranteed message in the session, so the packets and polls that follow can meet a
      // send that still awaits its answer.
      stNetLibSendDesc stDesc{};
      stDesc.ucDestination = 254;
      stDesc.ucGuaranteed = 1;
      stDesc.ulGiveUpSpan = 1000;
      stDesc.ulResendPeriod = 10;
      stDesc.ucAckKind = 17;
      NetLib_fn_ucSendMessage(&stDesc);
    }
    break;
  default: break;
  }
}

} // namespace

void FZ_fn_vRunNetPackets(const uint8_t *p_uc, size_t ulSize) {
  // Both leading bytes are needed, and nothing has been created yet that would have to be undone.
  if (ulSize < 2) return;
  stNetLib *p_stWas = NetLib_fn_p_stSelected();
  stNetLib *p_st = NetLib_fn_p_stCreateInstance();
  NetLib_fn_vSelect(p_st);
  // Both counters restart so that the same input sees the same times and draws on every run.
  s_ulClock = 1000;
  s_ulDraw = 0;
  NetLib_fn_vSetTickFunction(fn_ulTick, 1000);
  NetLib_fn_vSetRandomFunction(fn_ulDraw);
  if (NetLib_fn_ucInit(204800, 0, 0) == NetLib_C_ucOk) {
    // The driver must be there before the state is set, because the players of state 4 are added
    // on its kind of route.
    FZ_fn_vAddNetSinkDriver();
    fn_vSetState(p_uc[0]);
    const bool bRaw = p_uc[1] & 1;
    size_t ulAt = 2;
    // A single leftover byte cannot hold a size and ends the loop. The port flips in the loop's
    // step, so a skipped packet uses up its turn as well.
    for (uint16_t uwPort = 0; ulAt + 2 <= ulSize; uwPort ^= 1) {
      // Low byte first: bytes 44 and 1 give 44 + 256 = 300.
      size_t ulLength = static_cast<size_t>(p_uc[ulAt] | (p_uc[ulAt + 1] << 8));
      ulAt += 2;
      // The last packet may promise more than the input holds and gets what is left.
      if (ulLength > ulSize - ulAt) ulLength = ulSize - ulAt;
      tdaWrtBytes a(p_uc + ulAt, p_uc + ulAt + ulLength);
      ulAt += ulLength;
      // Short packets are filled with zeros to a full header, so the length bytes read below
      // exist.
      if (a.size() < NetLib_C_ulHeaderSize) a.resize(NetLib_C_ulHeaderSize, 0);
      if (a.size() > NetLib_C_ulHeaderSize + NetLib_C_uwMaxLength)
        a.resize(NetLib_C_ulHeaderSize + NetLib_C_uwMaxLength);
      // Done after the resizing, so that the length and checksums fit the final bytes.
      if (!bRaw) WRT_fn_vNetFixPacket(&a);
      // A transport hands over only what its framing holds: the header's length must agree.
      if (static_cast<size_t>(a[4] | (a[5] << 8)) + NetLib_C_ulHeaderSize != a.size()) continue;
      // The receive entry takes over this copy, so it comes from the library's allocator and is
      // not freed here.
      auto *p_ucPacket = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(a.size()));
      // When the block is full the feeding stops, but the closing polls and check still run.
      if (!p_ucPacket) break;
      std::copy(a.begin(), a.end(), p_ucPacket);
      NetLib_fn_ucReceivePacket(p_ucPacket, eNetLibDriverSerial, uwPort);
      NetLib_fn_vPoll();
      // Checking after every packet ties damage to the packet that caused it.
      FZ_fn_vCheckNetBlock();
    }
    NetLib_fn_vPoll();
    NetLib_fn_vPoll();
    FZ_fn_vCheckNetBlock();
  }
  // Reached after a failed init too, so the instance is always released.
  NetLib_fn_vDestroyInstance(p_st);
  NetLib_fn_vSelect(p_stWas);
}

// One packet of every system message, and user messages, in each state.
void FZ_fn_vSeedNetPackets(std::vector<tdaFzBytes> *p_a) {
  struct stSeed {
    uint8_t ucCode;
    uint8_t ucSource;
    uint8_t ucDestination;
    uint8_t ucAckKind;
    tdaWrtBytes a_ucData;
  };
  stWrtNetTime stTime;
  stTime.ulSentMs = 1000;
  stTime.ulTicksPerSecond = 1000;
  // A complete packet, carried as the data of codes 5 and 6.
  const tdaWrtBytes a_ucInner = WRT_fn_aNetPacket(stWrtNetPacket{});
  const std::vector<stSeed> a_stSeeds = {
      {1, 20, 10, 255, {1, 2, 3}},
      {1, 20, 254, 9, {4}},
      {1, 20, 30, 255, {5}},
      {3, 50, 255, 255, WRT_fn_aNetQuery(52)},
      {4, 10, 255, 255, {0}},
      {5, 20, 10, 255, a_ucInner},
      {6, 20, 10, 255, a_ucInner},
      {7, 50, 255, 255, WRT_fn_aNetDescription(50, 8, {{50, {1, 2}, 0}}, {9}, 52)},
      {8, 50, 10, 255, WRT_fn_aNetJoinRequest({1, 2, 3}, 0, 0)},
      {9, 40, 10, 255, {}},
      {10, 40, 10, 255, WRT_fn_aNetByte(0)},
      {11, 20, 10, 255, WRT_fn_aNetByte(0)},
      {12, 20, 10, 255, WRT_fn_aNetAccepted({10, 20}, 0)},
      {13, 20, 10, 255, WRT_fn_aNetRefused(7)},
      {14, 20, 10, 255, {}},
      {15, 20, 10, 255, {}},
      {16, 20, 10, 255, {}},
      {17, 20, 254, 17, WRT_fn_aNetPlayerData(20, 2, {7, 8})},
      {18, 20, 10, 18, WRT_fn_aNetSessionData(1, {6})},
      {19, 20, 254, 255, WRT_fn_aNetTime(stTime)},
      {20, 20, 10, 255, WRT_fn_aNetTime(stTime)},
      {21, 10, 254, 255, WRT_fn_aNetByte(30)},
      {25, 20, 10, 255, WRT_fn_aNetByte(17)},
      {26, 10, 20, 26, WRT_fn_aNetCapacity(6)},
      {27, 20, 254, 255, WRT_fn_aNetAnnounce(5, 2)},
      {28, 20, 255, 255, WRT_fn_aNetPair(20, 1)},
      {29, 20, 254, 255, WRT_fn_aNetPair(20, 30)},
      {30, 20, 10, 30, WRT_fn_aNetExchange(3, 2, {1, 2})},
  };
  // Every state gets the same packets. The second byte is 0, so the run function repairs them
  // before use.
  for (uint8_t ucState = 0; ucState < 5; ++ucState) {
    tdaFzBytes a{ucState, 0};
    for (const stSeed &stS : a_stSeeds) {
      stWrtNetPacket stP;
      stP.ucSession = 10;
      stP.ucSource = stS.ucSource;
      stP.ucDestination = stS.ucDestination;
      stP.ucAckKind = stS.ucAckKind;
      stP.ucCode = stS.ucCode;
      stP.ucPriority = 15;
      stP.a_ucData = stS.a_ucData;
      const tdaWrtBytes a_ucPacket = WRT_fn_aNetPacket(stP);
      a.push_back(static_cast<uint8_t>(a_ucPacket.size()));
      a.push_back(static_cast<uint8_t>(a_ucPacket.size() >> 8));
      a.insert(a.end(), a_ucPacket.begin(), a_ucPacket.end());
    }
    p_a->push_back(a);
  }
}

// ---- shared with the other session-library targets ----

namespace {
uint16_t fn_uwFirst() { return 0; }
// With fn_uwFirst this walks port 0, then port 1, then the end mark.
uint16_t fn_uwNext(uint16_t uwPort) { return uwPort == 0 ? 1 : NetLib_C_uwNoPort; }
// Reports a non-zero status and leaves both outputs untouched, so polling this driver brings in no
// packets.
uint8_t fn_ucNothing(uint16_t *, uint8_t **) { return 9; }
// A packet given to the driver to send is the driver's to free; keeping it would fill the
// library's block.
uint8_t fn_ucSink(uint16_t, uint8_t *p_ucPacket) {
  NetLib_fn_vFree(p_ucPacket);
  return 0;
}
uint8_t fn_ucReady(uint16_t) { return 0; }
uint8_t fn_ucOpen(uint16_t *p_uwPort, const void *p_vAddress, stNetLibDriver *) {
  *p_uwPort = *static_cast<const uint16_t *>(p_vAddress);
  return 0;
}
} // namespace

// Broadcasts walk the same two ports as ordinary sends. If no driver can be added, the instance
// simply goes on without one.
void FZ_fn_vAddNetSinkDriver() {
  stNetLibDriver *p_stDriver = NetLib_fn_p_stAddDriver();
  if (!p_stDriver) return;
  p_stDriver->ucKind = eNetLibDriverSerial;
  p_stDriver->p_fn_uwFirstPort = fn_uwFirst;
  p_stDriver->p_fn_uwNextPort = fn_uwNext;
  p_stDriver->p_fn_uwFirstBroadcastPort = fn_uwFirst;
  p_stDriver->p_fn_uwNextBroadcastPort = fn_uwNext;
  p_stDriver->p_fn_ucReceive = fn_ucNothing;
  p_stDriver->p_fn_ucSend = fn_ucSink;
  p_stDriver->p_fn_ucPortStatus = fn_ucReady;
  p_stDriver->p_fn_ucOpenRoute = fn_ucOpen;
}

// A library without a block passes. Damage aborts the process, which the fuzzer records as a
// crash.
void FZ_fn_vCheckNetBlock() {
  const stMemoryBlock *p_stBlock = NetLib_fn_p_stGetMemoryBlock();
  if (p_stBlock && !MEM_fn_stGetBlockStatistics(p_stBlock).bValid) std::abort();
}
