// The loopback transport of the session library's tests.
#include "tests/net/netlib/loopback.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "net/netlib/netlib_serial.h"

namespace {

// Carries packets between library instances in one process, through global maps keyed by instance
// and port. A send is logged, then either goes straight into the inbox of the linked end or, on a
// serial line, into the output ring of its own end, from which frames cross as the clock moves. A
// receive takes from the inbox or from the line's reassembly. The driver functions act on the
// selected instance, so code that selects another puts the first one back. A link must exist
// before it can become a line, and the maps hold raw instance pointers until the reset clears
// them.
typedef std::pair<stNetLib *, uint16_t> tdxEnd;

std::map<tdxEnd, tdxEnd> g_mapLinks;
std::map<tdxEnd, std::deque<std::vector<uint8_t>>> g_mapInbox;
std::set<tdxEnd> g_setRefusing;
bool (*g_p_fnLoss)(const std::vector<uint8_t> &) = nullptr;
std::map<tdxEnd, uint32_t> g_mapRefuseNext;
std::vector<stLoopSent> g_a_stSent;
std::set<stNetLib *> g_setInstances;
bool g_bPumpPeers = false;
void (*g_p_fnPumpHook)() = nullptr;
int g_iPumpDepth = 0;

// ---- serial lines ----

typedef std::array<uint8_t, NetLib_C_ulFrameSize> tdaFrame;

// One end of a serial line: its port (the library's serial link, without a device, its
// structures in the end's instance), when its device queue will have sent its last byte,
// and the frames on their way to it with the time their last byte arrives.
struct stLineEnd {
  tdxEnd xEnd;
  std::unique_ptr<stSerialPort> p_stPort;
  uint64_t ullQueueEmptyUs = 0;
  std::deque<std::pair<uint64_t, tdaFrame>> a_stArriving;
};
struct stLine {
  uint32_t ulRate = 0;
  uint32_t ulNow = 0;    // the tick the line has been moved to
  uint64_t ullNowUs = 0; // the same, in microseconds counted on from the line's start
  stLineEnd a_stEnds[2];
};
std::map<tdxEnd, std::shared_ptr<stLine>> g_mapLines; // both ends of each line

// Null means a plain link; sending and receiving choose between ring and inbox by this answer.
stLineEnd *fn_p_stLineEnd(const tdxEnd &xEnd) {
  auto it = g_mapLines.find(xEnd);
  if (it == g_mapLines.end()) return nullptr;
  for (stLineEnd &stE : it->second->a_stEnds)
    if (stE.xEnd == xEnd) return &stE;
  return nullptr;
}

// One millisecond of the line: the frames that have come are taken, then each end puts
// out frames while its device queue is about to run dry (as the I/O thread does).
void fn_vLineStep(stLine &stL) {
  stL.ullNowUs += 1000;
  ++stL.ulNow;
  // Ten bits a byte, in microseconds: a 36-byte frame at 19200 baud takes 36 * 10000000 / 19200 =
  // 18750. The rate must not be 0.
  const uint64_t ullFrameUs = NetLib_C_ulFrameSize * 10000000ull / stL.ulRate;
  for (stLineEnd &stE : stL.a_stEnds) {
    NetLib_fn_vSelect(stE.xEnd.first);
    // Looking at the front is enough, because arrival times only grow along the queue.
    while (!stE.a_stArriving.empty() && stE.a_stArriving.front().first <= stL.ullNowUs) {
      NetLib_fn_vTakeSerialFrame(stE.p_stPort.get(), stE.a_stArriving.front().second.data(), stL.ulNow);
      stE.a_stArriving.pop_front();
    }
  }
  // A second loop, so that both ends have taken their frames before either builds a new one,
  // whichever comes first in the array.
  for (int i = 0; i < 2; ++i) {
    stLineEnd &stE = stL.a_stEnds[i];
    stSerialPort *p_stP = stE.p_stPort.get();
    NetLib_fn_vSelect(stE.xEnd.first);
    for (;;) {
      if (NetLib_fn_ullSerialQueueWaitUs(stE.ullQueueEmptyUs, stL.ullNowUs, stL.ulRate)) break;
      NetLib_fn_bFillSerialSlot(p_stP, stL.ulNow);
      const uint8_t ucSlot = NetLib_fn_ucNextSerialFrame(p_stP, stL.ulNow);
      // 255 means there is nothing to put out. 254 still goes on the line but has no slot to mark
      // as sent.
      if (ucSlot == 255) break;
      if (ucSlot < 254) NetLib_fn_vMarkSerialSent(p_stP, ucSlot, stL.ulNow);
      // An idle queue starts from now, a busy one is added to. With 18750 a frame, a queue that
      // ran dry at 3000 and is filled at 5000 empties at 23750, and a further frame brings it to
      // 42500.
      stE.ullQueueEmptyUs = std::max(stE.ullQueueEmptyUs, stL.ullNowUs) + ullFrameUs;
      tdaFrame aFrame;
      std::memcpy(aFrame.data(), p_stP->aucOutFrame, aFrame.size());
      // The frame arrives at the other end the moment its last byte leaves this one; the cable
      // adds no delay.
      stL.a_stEnds[1 - i].a_stArriving.emplace_back(stE.ullQueueEmptyUs, aFrame);
    }
  }
}

// Every line moved on to the tick of its first end (a long sleep of the clock is skipped
// but for its last minute).
void fn_vMoveLines() {
  stNetLib *p_stWas = NetLib_fn_p_stSelected();
  std::set<stLine *> setDone;
  for (auto &[xEnd, p_stLine] : g_mapLines) {
    stLine &stL = *p_stLine;
    // Each line is in the map under both its ends and must move only once.
    if (!setDone.insert(&stL).second) continue;
    const uint32_t ulTo = LOOP_fn_ulTickOf(stL.a_stEnds[0].xEnd.first);
    if (static_cast<int32_t>(ulTo - stL.ulNow) > 60000) stL.ulNow = ulTo - 60000;
    while (static_cast<int32_t>(ulTo - stL.ulNow) > 0) fn_vLineStep(stL);
  }
  NetLib_fn_vSelect(p_stWas);
}

void fn_vOpenLineEnd(stLineEnd &stE, const tdxEnd &xEnd, uint32_t ulRate) {
  stNetLib *p_stWas = NetLib_fn_p_stSelected();
  // The link's structures and the stage buffer are allocated in the selected instance, so the
  // end's own must be selected first.
  NetLib_fn_vSelect(xEnd.first);
  stE.xEnd = xEnd;
  stE.p_stPort = std::make_unique<stSerialPort>();
  stSerialPort &stP = *stE.p_stPort;
  stP.hComm = -1;
  NetLib_fn_bInitSerialLink(&stP, 4, NetLib_fn_ulSerialResendTimeout(ulRate), 4, 11);
  stP.p_ucStageBuffer = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(NetLib_C_ulStageSize));
  stP.ulStagedBytes = 0;
  stP.ucFlags = NetLib_C_ucPortOpen | NetLib_C_ucPortBroadcast;
  NetLib_fn_vSelect(p_stWas);
}

// The end's structures go back to its instance, which is still running.
void fn_vCloseLineEnd(stLineEnd &stE) {
  stNetLib *p_stWas = NetLib_fn_p_stSelected();
  NetLib_fn_vSelect(stE.xEnd.first);
  NetLib_fn_vFreeSerialLink(stE.p_stPort.get());
  // The stage buffer was allocated apart from the link and is freed apart from it, before the port
  // that holds its pointer goes.
  NetLib_fn_vFree(stE.p_stPort->p_ucStageBuffer);
  stE.p_stPort.reset();
  NetLib_fn_vSelect(p_stWas);
}

// The map is ordered by instance, then port, so the search can stop at the first foreign entry. A
// port linked to null counts as a port too. The start is 32 bits wide: after port 65535 it is
// 65536, which the cast turns into 0, but the comparison with the full value then rejects each
// port and the walk ends.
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
  if (stLineEnd *p_stE = fn_p_stLineEnd({NetLib_fn_p_stSelected(), *p_uwPort}))
    return NetLib_fn_ucReassembleSerial(p_stE->p_stPort.get(), p_p_ucPacket);
  auto it = g_mapInbox.find({NetLib_fn_p_stSelected(), *p_uwPort});
  if (it == g_mapInbox.end() || it->second.empty()) return 9;
  const std::vector<uint8_t> a_uc = std::move(it->second.front());
  it->second.pop_front();
  // The packet is copied into the library's own memory, and the caller gets the copy.
  auto *p_uc = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(a_uc.size()));
  if (!p_uc) return 17;
  std::memcpy(p_uc, a_uc.data(), a_uc.size());
  *p_p_ucPacket = p_uc;
  return 0;
}

// Answer 0 means the packet was taken over; 46 means it was refused, is neither logged nor freed,
// and stays with the caller.
uint8_t fn_ucSend(uint16_t uwPort, uint8_t *p_ucPacket) {
  stNetLib *p_stSelf = NetLib_fn_p_stSelected();
  if (g_setRefusing.count({p_stSelf, uwPort})) return 46;
  if (auto itNext = g_mapRefuseNext.find({p_stSelf, uwPort}); itNext != g_mapRefuseNext.end() && itNext->second) {
    --itNext->second;
    return 46;
  }
  // A 12-byte header plus the little-endian length in bytes 4 and 5: 0x2C, 0x01 gives 300, so 312
  // bytes in all.
  const size_t ulSize = 12u + static_cast<uint16_t>(p_ucPacket[4] | (p_ucPacket[5] << 8));
  // Copied before the packet can be freed, since the log needs the bytes afterwards.
  std::vector<uint8_t> a_uc(p_ucPacket, p_ucPacket + ulSize);
  if (stLineEnd *p_stE = fn_p_stLineEnd({p_stSelf, uwPort})) {
    const uint8_t ucPut = NetLib_fn_ucRingPut(&p_stE->p_stPort->stOutRing, p_ucPacket, static_cast<uint32_t>(ulSize));
    if (ucPut == 2) return 46;
    if (ucPut == 0) NetLib_fn_vFree(p_ucPacket);
    g_a_stSent.push_back({p_stSelf, uwPort, LOOP_fn_ulTickOf(p_stSelf), a_uc});
    return 0;
  }
  g_a_stSent.push_back({p_stSelf, uwPort, LOOP_fn_ulTickOf(p_stSelf), a_uc});
  auto it = g_mapLinks.find({p_stSelf, uwPort});
  const bool bLost = g_p_fnLoss && g_p_fnLoss(a_uc);
  if (!bLost && it != g_mapLinks.end() && it->second.first) g_mapInbox[it->second].push_back(std::move(a_uc));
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
  // Comes before the depth check, so lines also move during nested polls.
  fn_vMoveLines();
  // Polling a peer can lead back here; without this check the instances would pump each other
  // without end.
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

// A line is visited once from each end; the second visit finds its ports already empty.
void LOOP_fn_vReset() {
  // The instances are gone (or going) with their memory, and the ports' structures in it.
  for (auto &[xEnd, p_stLine] : g_mapLines)
    for (stLineEnd &stE : p_stLine->a_stEnds) stE.p_stPort.reset();
  g_mapLines.clear();
  g_mapLinks.clear();
  g_mapInbox.clear();
  g_setRefusing.clear();
  g_p_fnLoss = nullptr;
  g_mapRefuseNext.clear();
  g_a_stSent.clear();
  g_setInstances.clear();
  g_bPumpPeers = false;
  g_p_fnPumpHook = nullptr;
  g_iPumpDepth = 0;
}

// Every linked port is offered as a broadcast port as well. The instance joins the peer pumping
// only if the driver could be added.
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

// Linking a port to null changes only its own direction. With A0-B0 linked, setting B0 to null
// stops A hearing B, while B still hears A.
void LOOP_fn_vLink(stNetLib *p_stA, uint16_t uwA, stNetLib *p_stB, uint16_t uwB) {
  g_mapLinks[{p_stA, uwA}] = {p_stB, uwB};
  if (p_stB) g_mapLinks[{p_stB, uwB}] = {p_stA, uwA};
}

// Bypasses the log, the loss function and refusals. On a serial line the packet is not seen, as
// receiving there does not look at the inbox.
void LOOP_fn_vInject(stNetLib *p_st, uint16_t uwPort, const std::vector<uint8_t> &a_ucPacket) {
  g_mapInbox[{p_st, uwPort}].push_back(a_ucPacket);
}

const std::vector<stLoopSent> &LOOP_fn_a_stSent() { return g_a_stSent; }
void LOOP_fn_vPumpPeers(bool bOn) { g_bPumpPeers = bOn; }
void LOOP_fn_vRefuse(stNetLib *p_st, uint16_t uwPort, bool bRefuse) {
  if (bRefuse) g_setRefusing.insert({p_st, uwPort});
  else g_setRefusing.erase({p_st, uwPort});
}
// Replaces what is left of an earlier count; 0 ends the refusals.
void LOOP_fn_vRefuseNext(stNetLib *p_st, uint16_t uwPort, uint32_t ulCount) {
  g_mapRefuseNext[{p_st, uwPort}] = ulCount;
}
void LOOP_fn_vSetPumpHook(void (*p_fn)()) { g_p_fnPumpHook = p_fn; }

// Does nothing if the port has no link or no peer. The given end becomes the first of the line,
// the one whose tick drives it.
void LOOP_fn_vSetSerialLine(stNetLib *p_st, uint16_t uwPort, uint32_t ulRate) {
  const tdxEnd xA{p_st, uwPort};
  auto itLink = g_mapLinks.find(xA);
  if (itLink == g_mapLinks.end() || !itLink->second.first) return;
  const tdxEnd xB = itLink->second;
  if (auto it = g_mapLines.find(xA); it != g_mapLines.end()) {
    // This copy keeps the old line alive while both its map entries are erased in the loop.
    const std::shared_ptr<stLine> p_stOld = it->second;
    for (stLineEnd &stE : p_stOld->a_stEnds) {
      fn_vCloseLineEnd(stE);
      g_mapLines.erase(stE.xEnd);
    }
  }
  if (ulRate == 0) return;
  auto p_stLine = std::make_shared<stLine>();
  p_stLine->ulRate = ulRate;
  // Starts at the present tick, so the first move does not run through time before the line
  // existed.
  p_stLine->ulNow = LOOP_fn_ulTickOf(p_st);
  fn_vOpenLineEnd(p_stLine->a_stEnds[0], xA, ulRate);
  fn_vOpenLineEnd(p_stLine->a_stEnds[1], xB, ulRate);
  g_mapLines[xA] = g_mapLines[xB] = p_stLine;
}

void LOOP_fn_vSetLoss(bool (*p_fnLost)(const std::vector<uint8_t> &a_ucPacket)) { g_p_fnLoss = p_fnLost; }
