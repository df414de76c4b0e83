// The loopback transport of the session library's tests.
#include "tests/net/netlib/loopback.h"

#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <utility>

namespace {

typedef std::pair<stNetLib *, uint16_t> tdxEnd;

std::map<tdxEnd, tdxEnd> g_mapLinks;
std::map<tdxEnd, std::deque<std::vector<uint8_t>>> g_mapInbox;
std::set<tdxEnd> g_setRefusing;
std::vector<stLoopSent> g_a_stSent;
std::set<stNetLib *> g_setInstances;
bool g_bPumpPeers = false;
void (*g_p_fnPumpHook)() = nullptr;
int g_iPumpDepth = 0;

uint16_t fn_uwNextFrom(uint32_t ulFrom) {
  stNetLib *p_stSelf = NetLib_fn_p_stSelected();
  for (auto it = g_mapLinks.lower_bound({p_stSelf, static_cast<uint16_t>(ulFrom)}); it != g_mapLinks.end(); ++it) {
    if (it->first.first != p_stSelf) break;
    if (it->first.second >= ulFrom) return it->first.second;
  }
  return NetLib_C_uwNoPort;
}

uint16_t fn_uwFirst() { return fn_uwNextFrom(0); }
uint16_t fn_uwNext(uint16_t uwPort) { return fn_uwNextFrom(uwPort + 1u); }

uint8_t fn_ucReceive(uint16_t *p_uwPort, uint8_t **p_p_ucPacket) {
  auto it = g_mapInbox.find({NetLib_fn_p_stSelected(), *p_uwPort});
  if (it == g_mapInbox.end() || it->second.empty()) return 9;
  const std::vector<uint8_t> a_uc = std::move(it->second.front());
  it->second.pop_front();
  auto *p_uc = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(a_uc.size()));
  if (!p_uc) return 17;
  std::memcpy(p_uc, a_uc.data(), a_uc.size());
  *p_p_ucPacket = p_uc;
  return 0;
}

uint8_t fn_ucSend(uint16_t uwPort, uint8_t *p_ucPacket) {
  stNetLib *p_stSelf = NetLib_fn_p_stSelected();
  if (g_setRefusing.count({p_stSelf, uwPort})) return 46;
  const size_t ulSize = 12u + static_cast<uint16_t>(p_ucPacket[4] | (p_ucPacket[5] << 8));
  std::vector<uint8_t> a_uc(p_ucPacket, p_ucPacket + ulSize);
  g_a_stSent.push_back({p_stSelf, uwPort, LOOP_fn_ulTickOf(p_stSelf), a_uc});
  auto it = g_mapLinks.find({p_stSelf, uwPort});
  if (it != g_mapLinks.end() && it->second.first) g_mapInbox[it->second].push_back(std::move(a_uc));
  NetLib_fn_vFree(p_ucPacket);
  return 0;
}

uint8_t fn_ucPortStatus(uint16_t) { return 0; }

uint8_t fn_ucOpenRoute(uint16_t *p_uwPort, const void *p_vAddress, stNetLibDriver *) {
  if (!p_vAddress) return 7;
  *p_uwPort = static_cast<const stLoopAddress *>(p_vAddress)->uwPort;
  return 0;
}

void fn_vIdle(stNetLibDriver *) {
  if (g_iPumpDepth > 0) return;
  if (g_p_fnPumpHook) g_p_fnPumpHook();
  if (!g_bPumpPeers) return;
  ++g_iPumpDepth;
  stNetLib *p_stSelf = NetLib_fn_p_stSelected();
  for (stNetLib *p_st : g_setInstances) {
    if (p_st == p_stSelf) continue;
    NetLib_fn_vSelect(p_st);
    NetLib_fn_vPoll();
  }
  NetLib_fn_vSelect(p_stSelf);
  --g_iPumpDepth;
}

} // namespace

void LOOP_fn_vReset() {
  g_mapLinks.clear();
  g_mapInbox.clear();
  g_setRefusing.clear();
  g_a_stSent.clear();
  g_setInstances.clear();
  g_bPumpPeers = false;
  g_p_fnPumpHook = nullptr;
  g_iPumpDepth = 0;
}

stNetLibDriver *LOOP_fn_p_stRegister() {
  stNetLibDriver *p_st = NetLib_fn_p_stAddDriver();
  if (!p_st) return nullptr;
  g_setInstances.insert(NetLib_fn_p_stSelected());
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
  return p_st;
}

void LOOP_fn_vLink(stNetLib *p_stA, uint16_t uwA, stNetLib *p_stB, uint16_t uwB) {
  g_mapLinks[{p_stA, uwA}] = {p_stB, uwB};
  if (p_stB) g_mapLinks[{p_stB, uwB}] = {p_stA, uwA};
}

void LOOP_fn_vInject(stNetLib *p_st, uint16_t uwPort, const std::vector<uint8_t> &a_ucPacket) {
  g_mapInbox[{p_st, uwPort}].push_back(a_ucPacket);
}

const std::vector<stLoopSent> &LOOP_fn_a_stSent() { return g_a_stSent; }
void LOOP_fn_vPumpPeers(bool bOn) { g_bPumpPeers = bOn; }
void LOOP_fn_vRefuse(stNetLib *p_st, uint16_t uwPort, bool bRefuse) {
  if (bRefuse) g_setRefusing.insert({p_st, uwPort});
  else g_setRefusing.erase({p_st, uwPort});
}
void LOOP_fn_vSetPumpHook(void (*p_fn)()) { g_p_fnPumpHook = p_fn; }
