// The network poll's speed goal: in a race it must add under 50 us to a frame. Measured
// on the machine of a race of 22 cars over two machines of 11 each, frames of 1/60 s on
// a clock of the benchmark's own: every frame the main loop's poll runs in the racing
// state; it sends this machine's 11 cars every 50 ms, pumps the session library, checks
// for silent players and reads and applies one message, the other machine's 11 cars, which
// arrive every 50 ms. Only the poll is timed; the other machine (a second session-library
// instance joined by an in-memory wire) sends and drains outside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "bench/net_race_setup.h"
#include "net/multi_link.h"
#include "net/multi_msg.h"
#include "net/multi_session.h"
#include "net/multi_state.h"
#include "net/netlib/netlib.h"
#include "net/netlib/netlib_state.h"
#include "race/game_state.h"
#include "race/network_hook.h"

namespace {

// ---- the wire: port 0 of each instance leads to port 0 of the other ----
stNetLib *g_a_p_stInstance[2];
std::deque<std::vector<uint8_t>> g_a_dqInbox[2];

int fn_iSelf() { return NetLib_fn_p_stSelected() == g_a_p_stInstance[0] ? 0 : 1; }
uint16_t fn_uwFirst() { return 0; }
uint16_t fn_uwNext(uint16_t) { return NetLib_C_uwNoPort; }
uint8_t fn_ucReceive(uint16_t *p_uwPort, uint8_t **p_p_ucPacket) {
  std::deque<std::vector<uint8_t>> &dq = g_a_dqInbox[fn_iSelf()];
  if (*p_uwPort != 0 || dq.empty()) return 9;
  auto *p_uc = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(dq.front().size()));
  if (!p_uc) return 17;
  std::memcpy(p_uc, dq.front().data(), dq.front().size());
  dq.pop_front();
  *p_p_ucPacket = p_uc;
  return 0;
}
uint8_t fn_ucSend(uint16_t, uint8_t *p_ucPacket) {
  // A packet: a 12-byte header whose bytes 4 and 5 give the data length, then the data.
  const size_t ulSize = 12u + static_cast<uint16_t>(p_ucPacket[4] | (p_ucPacket[5] << 8));
  g_a_dqInbox[1 - fn_iSelf()].emplace_back(p_ucPacket, p_ucPacket + ulSize);
  NetLib_fn_vFree(p_ucPacket);
  return 0;
}
uint8_t fn_ucPortStatus(uint16_t) { return 0; }
uint8_t fn_ucOpenRoute(uint16_t *p_uwPort, const void *, stNetLibDriver *) {
  *p_uwPort = 0;
  return 0;
}
void fn_vIdle(stNetLibDriver *) {}

uint32_t g_ulClock = 100000;
uint32_t fn_ulClock() { return g_ulClock; }
uint32_t g_ulDraw = 0;
// Instance 0 draws id 10, instance 1 id 20.
uint32_t fn_ulDraw0() { return 10 + 251u * (g_ulDraw++ % 97u); }
uint32_t fn_ulDraw1() { return 20 + 251u * (g_ulDraw++ % 97u); }

void fn_vStartInstance(int i) {
  g_a_p_stInstance[i] = NetLib_fn_p_stCreateInstance();
  NetLib_fn_vSelect(g_a_p_stInstance[i]);
  NetLib_fn_vSetTickFunction(fn_ulClock, 1000);
  NetLib_fn_vSetRandomFunction(i == 0 ? fn_ulDraw0 : fn_ulDraw1);
  if (NetLib_fn_ucInit(MULTI_C_ulNetLibMemory, 0, 0) != NetLib_C_ucOk) std::abort();
  stNetLibDriver *p_st = NetLib_fn_p_stAddDriver();
  if (!p_st) std::abort();
  p_st->ucKind = eNetLibDriverSerial;
  p_st->p_fn_uwFirstPort = fn_uwFirst;
  p_st->p_fn_uwNextPort = fn_uwNext;
  p_st->p_fn_uwFirstBroadcastPort = fn_uwFirst;
  p_st->p_fn_uwNextBroadcastPort = fn_uwNext;
  p_st->p_fn_ucReceive = fn_ucReceive;
  p_st->p_fn_ucSend = fn_ucSend;
  p_st->p_fn_ucPortStatus = fn_ucPortStatus;
  p_st->p_fn_ucOpenRoute = fn_ucOpenRoute;
  p_st->p_fn_vIdle = fn_vIdle;
  p_st->ucAddressable = 0;
  if (NetLib_fn_ucSetMaxPlayers(C_lMultiNbSlots) != NetLib_C_ucOk) std::abort();
}

// Each instance takes the other into its table, as a join leaves them.
void fn_vLink() {
  uint8_t a_ucId[2];
  for (int i = 0; i < 2; ++i) {
    NetLib_fn_vSelect(g_a_p_stInstance[i]);
    a_ucId[i] = NetLib_fn_ucGetLocalPlayerId();
  }
  for (int i = 0; i < 2; ++i) {
    NetLib_fn_vSelect(g_a_p_stInstance[i]);
    stNetLibPlayerDesc stDesc{};
    stDesc.ucId = a_ucId[1 - i];
    stDesc.ucDriverKind = eNetLibDriverSerial;
    stDesc.p_vAddress = &stDesc;
    if (NetLib_fn_ucSetLocalPlayer(&stDesc) != NetLib_C_ucOk) std::abort();
  }
  // The joiner takes the session's id, as a join does.
  NetLib_fn_vSelect(g_a_p_stInstance[0]);
  const uint8_t ucSession = NetLib_fn_ucGetSessionId();
  g_a_p_stInstance[1]->ucSessionId = ucSession;
}

netbench::stRace s_stRace;

void BM_NetworkPollInARace(benchmark::State &state) {
  fn_vStartInstance(0);
  fn_vStartInstance(1);
  fn_vLink();
  NetLib_fn_vSelect(g_a_p_stInstance[0]);
  const uint8_t ucA = NetLib_fn_ucGetLocalPlayerId();
  NetLib_fn_vSelect(g_a_p_stInstance[1]);
  const uint8_t ucB = NetLib_fn_ucGetLocalPlayerId();
  netbench::fn_vSetUp(&s_stRace, ucA, ucB);
  std::memset(g_a_stNetCarState, 0, sizeof g_a_stNetCarState);

  // The other machine's message, as its race poll builds it.
  netbench::fn_vBecome(s_stRace, 1);
  stNetMsg stFromB{};
  uint16_t uwPayloadB = 0;
  NETCAR_fn_vPackCarMessage(reinterpret_cast<uint8_t *>(&stFromB), &uwPayloadB);

  // This machine in the racing state of a session of two, its cars dispatched.
  NetLib_fn_vSelect(g_a_p_stInstance[0]);
  netbench::fn_vBecome(s_stRace, 0);
  MULTI_fn_vResetState();
  MULTI_fn_vSetClock(fn_ulClock);
  g_bNetLibUp = 1;
  g_bInNetworkSession = 1;
  g_stMultiSession.bNetLibUp = 1;
  g_stMultiSession.ucMasterId = ucA;
  g_stMultiSession.bFirstBuild = 1;
  MULTI_fn_vBuildPlayerIdTable();
  g_stMultiSession.bPlayersDispatched = 1;
  MULTI_fn_vEnterRaceState();

  uint64_t ullFrames = 0, ullMessages = 0;
  uint32_t ulLastFromB = g_ulClock;
  for (auto _ : state) {
    g_ulClock += ullFrames % 3 == 0 ? 16 : 17;
    ++ullFrames;
    // The other machine: its cars every 50 ms; what this machine sent is drained.
    NetLib_fn_vSelect(g_a_p_stInstance[1]);
    if (g_ulClock - ulLastFromB >= C_ulMultiCarDataMs) {
      ulLastFromB = g_ulClock;
      stFromB.ulTime = g_ulClock;
      stNetLibSendDesc stSend{};
      stSend.ucDestination = NetLib_C_ucAllPlayers;
      stSend.p_vData = &stFromB;
      stSend.uwLength = static_cast<uint16_t>(uwPayloadB + C_lNetMsgHeaderSize);
      stSend.ucGuaranteed = NetLib_C_ucNoAck;
      stSend.ucAckKind = NetLib_C_ucNoAck;
      if (NetLib_fn_ucSendMessage(&stSend) == NetLib_C_ucOk) ++ullMessages;
    }
    NetLib_fn_vPoll();
    stNetMsg stDrain;
    stNetLibReadDesc stRead{};
    do {
      stRead = stNetLibReadDesc{};
      stRead.ucSender = NetLib_C_ucAllPlayers;
      stRead.ulLength = C_lNetMsgReadSize;
      stRead.p_vBuffer = &stDrain;
      stRead.ucRemove = 1;
    } while (NetLib_fn_ucReadMessage(&stRead) == NetLib_C_ucOk);
    NetLib_fn_vSelect(g_a_p_stInstance[0]);

    const auto xStart = std::chrono::steady_clock::now();
    MULTI_fn_vPollFromMainLoop(C_ucStateRaceFrame);
    const auto xEnd = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(xEnd - xStart).count());
  }
  // The poll must have kept the session: the other machine is still in the table and its
  // cars were received.
  // (A run of a few frames, the benchmark's first, has had no message yet.)
  if (ullFrames > 6 && (g_stMultiSession.a_ucPlayerIds[1] == C_ucMultiNoId || g_a_stNetCarState[1].ulStamp == 0))
    state.SkipWithError("the other machine's cars were not received");
  state.counters["messages_in"] = static_cast<double>(ullMessages);
  state.counters["frames"] = static_cast<double>(ullFrames);
  MULTI_fn_vSetClock(nullptr);
  g_bNetLibUp = 0;
  g_bInNetworkSession = 0;
  for (stNetLib *&p_st : g_a_p_stInstance) {
    NetLib_fn_vDestroyInstance(p_st);
    p_st = nullptr;
  }
  NetLib_fn_vSelect(nullptr);
  for (auto &dq : g_a_dqInbox) dq.clear();
}
BENCHMARK(BM_NetworkPollInARace)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
