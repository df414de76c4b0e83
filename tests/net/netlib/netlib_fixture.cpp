// The fixture of the session-library tests.
#include "tests/net/netlib/netlib_fixture.h"

#include <algorithm>
#include <tuple>

// Runs up to three instances over one shared clock, telling them apart by index. The instance
// calls go to whichever one is selected, so the helpers select before they call, and most leave
// their last choice selected. SetUp only creates the instances; a test brings each to life with
// fn_vStart before connecting, pumping or feeding it packets.
uint32_t g_ulNetWorldClock;
uint32_t g_ulNetClockStep;
int32_t g_a_lNetClockOffset[3];

namespace {

// Same order as a_p_st, so a pointer can be turned back into the index of its clock offset.
stNetLib *g_a_p_stInstances[3];
uint32_t g_a_ulDraws[3];

// Returns the time before the step is added, and the step moves the clock for all three. A
// negative offset works by unsigned wrap: at 1000 with -5 the result is 995.
uint32_t fn_ulTick(int i) {
  const uint32_t ul = g_ulNetWorldClock + static_cast<uint32_t>(g_a_lNetClockOffset[i]);
  g_ulNetWorldClock += g_ulNetClockStep;
  return ul;
}
// The callbacks take no argument, so each index needs a function of its own.
uint32_t fn_ulTick0() { return fn_ulTick(0); }
uint32_t fn_ulTick1() { return fn_ulTick(1); }
uint32_t fn_ulTick2() { return fn_ulTick(2); }
constexpr tdfnNetLibTick C_a_p_fnTicks[3] = {fn_ulTick0, fn_ulTick1, fn_ulTick2};

// Every draw is the instance's id modulo 251, so its id is known; the multiple of 251
// varies the shuffles.
uint32_t fn_ulDraw(int i) { return C_a_ucNetIds[i] + 251u * (g_a_ulDraws[i]++ % 97u); }
// Instance 0 draws 10, 261, 512 and so on, starting over after 97 draws.
uint32_t fn_ulDraw0() { return fn_ulDraw(0); }
uint32_t fn_ulDraw1() { return fn_ulDraw(1); }
uint32_t fn_ulDraw2() { return fn_ulDraw(2); }
constexpr tdfnNetLibRandom C_a_p_fnDraws[3] = {fn_ulDraw0, fn_ulDraw1, fn_ulDraw2};

} // namespace

// Unlike fn_ulTick this leaves the clock alone, so looking at the time does not change it. An
// unknown instance gives 0.
uint32_t LOOP_fn_ulTickOf(stNetLib *p_st) {
  for (int i = 0; i < 3; ++i)
    if (g_a_p_stInstances[i] == p_st) return g_ulNetWorldClock + static_cast<uint32_t>(g_a_lNetClockOffset[i]);
  return 0;
}

void NetLibTest::SetUp() {
  LOOP_fn_vReset();
  g_ulNetWorldClock = 1000;
  g_ulNetClockStep = 0;
  for (int i = 0; i < 3; ++i) {
    g_a_lNetClockOffset[i] = 0;
    g_a_ulDraws[i] = 0;
    a_p_st[i] = NetLib_fn_p_stCreateInstance();
    g_a_p_stInstances[i] = a_p_st[i];
  }
}

void NetLibTest::TearDown() {
  for (int i = 0; i < 3; ++i) {
    NetLib_fn_vDestroyInstance(a_p_st[i]);
    g_a_p_stInstances[i] = nullptr;
  }
  // The selection may still point at a destroyed instance.
  NetLib_fn_vSelect(nullptr);
  LOOP_fn_vReset();
}

void NetLibTest::fn_vStart(int i, uint32_t ulMemory) {
  On(a_p_st[i]);
  // Clock and random source go in before the start, which takes the local id from a draw.
  NetLib_fn_vSetTickFunction(C_a_p_fnTicks[i], 1000);
  NetLib_fn_vSetRandomFunction(C_a_p_fnDraws[i]);
  ASSERT_EQ(NetLib_fn_ucInit(ulMemory, 0, 0), NetLib_C_ucOk);
  ASSERT_NE(LOOP_fn_p_stRegister(), nullptr);
}

void NetLibTest::fn_vConnect(stNetLib *p_stHost, uint16_t uwHostPort, stNetLib *p_stNew, uint16_t uwNewPort) {
  LOOP_fn_vLink(p_stHost, uwHostPort, p_stNew, uwNewPort);
  On(p_stNew);
  const uint8_t ucNewId = NetLib_fn_ucGetLocalPlayerId();
  On(p_stHost);
  const uint8_t ucHostId = NetLib_fn_ucGetLocalPlayerId();
  const uint8_t ucSession = NetLib_fn_ucGetSessionId();
  // Each address is the port on the owner's own side: with ports 1 and 0, the host reaches the
  // newcomer through 1 and the newcomer reaches the host through 0.
  const stLoopAddress stToNew{uwHostPort}, stToHost{uwNewPort};
  for (auto [p_stSelf, ucOther, p_stAddress] :
       {std::tuple{p_stHost, ucNewId, &stToNew}, std::tuple{p_stNew, ucHostId, &stToHost}}) {
    On(p_stSelf);
    if (NetLib_fn_uwGetMaxPlayers() < 8) { ASSERT_EQ(NetLib_fn_ucSetMaxPlayers(8), NetLib_C_ucOk); }
    stNetLibPlayerDesc stDesc{};
    stDesc.ucId = ucOther;
    stDesc.ucDriverKind = eNetLibDriverSerial;
    stDesc.p_vAddress = p_stAddress;
    ASSERT_EQ(NetLib_fn_ucSetLocalPlayer(&stDesc), NetLib_C_ucOk);
  }
  // The joiner adopts the session's id, as a join does.
  p_stNew->ucSessionId = ucSession;
}

void NetLibTest::fn_vAddSilent(stNetLib *p_st, uint8_t ucId, uint16_t uwPort) {
  LOOP_fn_vLink(p_st, uwPort, nullptr, 0);
  On(p_st);
  if (NetLib_fn_uwGetMaxPlayers() < 8) { ASSERT_EQ(NetLib_fn_ucSetMaxPlayers(8), NetLib_C_ucOk); }
  const stLoopAddress stAddress{uwPort};
  stNetLibPlayerDesc stDesc{};
  stDesc.ucId = ucId;
  stDesc.ucDriverKind = eNetLibDriverSerial;
  stDesc.p_vAddress = &stAddress;
  ASSERT_EQ(NetLib_fn_ucSetLocalPlayer(&stDesc), NetLib_C_ucOk);
}

void NetLibTest::fn_vPumpAll(int n) {
  // Polling changes the selection, so the caller's is put back at the end.
  stNetLib *p_stWas = NetLib_fn_p_stSelected();
  for (int k = 0; k < n; ++k)
    for (stNetLib *p_st : a_p_st)
      if (p_st->ucInitialised) {
        On(p_st);
        NetLib_fn_vPoll();
      }
  On(p_stWas);
}

void NetLibTest::fn_vReceive(stNetLib *p_st, const tdaWrtBytes &a_ucPacket, uint16_t uwPort) {
  On(p_st);
  // The buffer comes from the selected instance's memory, hence the selection first; it is not
  // freed here.
  auto *p_uc = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(a_ucPacket.size()));
  ASSERT_NE(p_uc, nullptr);
  std::copy(a_ucPacket.begin(), a_ucPacket.end(), p_uc);
  NetLib_fn_ucReceivePacket(p_uc, eNetLibDriverSerial, uwPort);
}

std::vector<stWrtNetPacket> NetLibTest::fn_a_stSentBy(stNetLib *p_st, int32_t lCode, int32_t lPort) const {
  std::vector<stWrtNetPacket> a_st;
  for (const stLoopSent &stSent : LOOP_fn_a_stSent()) {
    stWrtNetPacket stP;
    if (stSent.p_stFrom != p_st || !WRT_fn_bParseNetPacket(stSent.a_ucPacket.data(), stSent.a_ucPacket.size(), &stP))
      continue;
    // A negative code or port matches any.
    if ((lCode < 0 || stP.ucCode == lCode) && (lPort < 0 || stSent.uwPort == lPort)) a_st.push_back(stP);
  }
  return a_st;
}
