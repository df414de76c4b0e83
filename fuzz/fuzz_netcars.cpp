// Fuzz target of the in-race car-state exchange: car-data messages from another
// machine of a race of 22 cars on a ring of ideal-track sections, then a few frames of
// the remote cars' prediction. Input: byte 0 picks the sender (machines 3, 7 and 9 of
// the session, this machine being 3, or an id outside it), bytes 1 and 2 the message's
// age in ms, then messages, each a byte of length and that many bytes (time stamp, type
// and payload, as the race poll reads them, at most 255). Each message is read and one
// frame of the remote cars follows; this machine then builds its own message.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/maths.h"
#include "core/shell_util.h"
#include "fuzz/fuzz_harness.h"
#include "net/net_cars.h"
#include "net/net_dispatch.h"
#include "race/competitor.h"
#include "race/race_state.h"
#include "sim/car.h"
#include "sim/circuit.h"

namespace {

constexpr int32_t C_lRaceCars = 22;
constexpr int32_t C_lRingPoints = 120;
const stNetMachine C_a_stSession[] = {{3, 0}, {7, 1}, {9, 0}};

uint32_t s_ulClock;
uint32_t fn_ulClock() { return s_ulClock; }

stArcPoint s_a_stPoints[C_lRingPoints];
stArc s_a_stArcs[4];
stCar s_a_stCars[C_lRaceCars];

// A ring of radius 80 m cut into sections of 50, 30, 25 and 15 points of each kind.
void fn_vMakeTrack() {
  for (int32_t k = 0; k < C_lRingPoints; ++k) {
    const double a = 2 * M_PI * k / C_lRingPoints;
    stArcPoint &p = s_a_stPoints[k];
    p = stArcPoint{};
    p.stPosition = {fn_rFromFloat(80 * std::cos(a)), fn_rFromFloat(80 * std::sin(a)), 0};
    p.stDirection = {fn_rFromFloat(-std::sin(a)), fn_rFromFloat(std::cos(a)), 0};
    p.uwStamp = static_cast<uint16_t>((C_lRingPoints - k) * 4);
  }
  const int32_t a_lSizes[4] = {50, 30, 25, 15};
  int32_t lFirst = 0;
  for (int32_t a = 0; a < 4; ++a) {
    stArc &A = s_a_stArcs[a];
    A = stArc{};
    A.ucNbPoints = static_cast<uint8_t>(a_lSizes[a]);
    A.ucFlags = static_cast<uint8_t>((a << 1) | (a << 5));
    A.a_lValues[3] = a == 2 ? 0 : (20 + 10 * a) * C_rOne;
    A.p_stFirst = &s_a_stPoints[lFirst];
    A.p_stLast = &s_a_stPoints[lFirst + a_lSizes[a] - 1];
    A.p_stNext = &s_a_stArcs[(a + 1) % 4];
    A.p_stPrev = &s_a_stArcs[(a + 3) % 4];
    A.p_stLinked = &s_a_stArcs[(a + 2) % 4];
    lFirst += a_lSizes[a];
  }
  p_stAllPoints = s_a_stPoints;
  g_lNbArcPoints = C_lRingPoints;
  g_p_stArcs = s_a_stArcs;
  g_lNbArcs = g_lNbMainArcs = 4;
  g_uwLapStamp = C_lRingPoints * 4;
  g_bArcsLoaded = 1;
}

void fn_vRemoveTrack() {
  p_stAllPoints = nullptr;
  g_lNbArcPoints = 0;
  g_p_stArcs = nullptr;
  g_lNbArcs = g_lNbMainArcs = 0;
  g_uwLapStamp = 0;
  g_bArcsLoaded = 0;
}

// The race of 22 cars seen from machine ucLocal, the cars spread round the ring.
void fn_vMakeRace(uint8_t ucLocal) {
  NETDISP_fn_bDispatchGrid(C_a_stSession, 3, ucLocal, C_lRaceCars, &g_stNetGrid);
  g_lNbCompetitors = C_lRaceCars;
  for (int32_t i = 0; i < C_lNbMaxCompetitors; ++i) g_a_stCompetitor[i] = stCompetitor{};
  for (int32_t i = 0; i < C_lRaceCars; ++i) {
    stCompetitor &c = g_a_stCompetitor[i];
    stCar &car = s_a_stCars[i];
    car = stCar{};
    car.lCarIndex = i;
    stMeca &m = car.stMeca_;
    const stArcPoint &P = s_a_stPoints[(i * 5) % C_lRingPoints];
    m.stPosition = P.stPosition;
    m.stOrientation.a_stRow[0] = P.stDirection;
    m.stOrientation.a_stRow[1] = {-P.stDirection.y, P.stDirection.x, 0};
    m.stOrientation.a_stRow[2] = {0, 0, C_rOne};
    m.stVelocity = {fn_rMul(P.stDirection.x, 25 * C_rOne), fn_rMul(P.stDirection.y, 25 * C_rOne), 0};
    m.ax_rFreeMotion[C_lFreeSpeed] = 25 * C_rOne;
    m.ucGear = static_cast<uint8_t>(1 + i % 6);
    m.rSteerAngleMax = 22000;
    m.rMaxEngineSpeed = 900 * C_rOne;
    for (int32_t w = 0; w < 4; ++w) m.ax_stWheel[w].rRadius = 21000;
    c.p_stCar = &car;
    int32_t lArc = 0;
    while (lArc < 3 && &P > s_a_stArcs[lArc].p_stLast) ++lArc;
    c.stCursor = {&s_a_stArcs[lArc], const_cast<stArcPoint *>(&P)};
    c.lFailureLevel = i % 5 == 4 ? i % 4 : 0;
    const uint8_t k = g_stNetGrid.a_ucKind[i];
    c.ulFlags = ((k & 3) == 1 ? C_ulCompHuman : C_ulCompComputer) | ((k & 4) ? C_ulCompRemote : 0u);
  }
}

void fn_vEndRace() {
  g_lNbCompetitors = 0;
  for (stCompetitor &c : g_a_stCompetitor) c = stCompetitor{};
  std::memset(g_a_stNetCarState, 0, sizeof g_a_stNetCarState);
  std::memset(g_a_stNetCarShared, 0, sizeof g_a_stNetCarShared);
  g_stNetGrid = stNetGrid{};
  g_lNetDamageRoundRobin = g_lNetSendCursor = 0;
  g_bNetFirstTargetSeeded = 0;
  NETCAR_fn_vSetSessionClock(nullptr);
  fn_vRemoveTrack();
}

void fn_vBegin() {
  fn_vInitMathTables();
  fn_vMakeTrack();
  s_ulClock = 50000;
  NETCAR_fn_vSetSessionClock(fn_ulClock);
  g_lRaceStartState = 0;
  g_lDeltaTime = 16 * 65;
}

} // namespace

void FZ_fn_vRunNetCars(const uint8_t *p_uc, size_t ulSize) {
  if (ulSize < 3) return;
  fn_vBegin();
  fn_vMakeRace(3);
  NETCAR_fn_vInitRemoteCarsForRace();
  const uint8_t a_ucSenders[4] = {3, 7, 9, 200};
  const uint8_t ucSender = a_ucSenders[p_uc[0] & 3];
  const uint32_t ulAge = p_uc[1] | (uint32_t{p_uc[2]} << 8);
  size_t ulAt = 3;
  uint8_t a_ucMessage[C_lNetMsgBufferSize];
  while (ulAt < ulSize) {
    const size_t ulWanted = p_uc[ulAt];
    ++ulAt;
    const size_t ulLength = std::min(ulWanted, ulSize - ulAt);
    std::memcpy(a_ucMessage, p_uc + ulAt, ulLength);
    ulAt += ulLength;
    s_ulClock += 16;
    // The message's time stamp, read as it came, is aged by the input's age.
    NETCAR_fn_vUnpackCarMessage(a_ucMessage, static_cast<int32_t>(ulLength), ucSender);
    s_ulClock += ulAge;
    NETCAR_fn_vUpdateRemoteCars();
  }
  for (int32_t f = 0; f < 4; ++f) {
    s_ulClock += 16;
    NETCAR_fn_vUpdateRemoteCars();
  }
  uint16_t uwPayload = 0;
  NETCAR_fn_vPackCarMessage(a_ucMessage, &uwPayload);
  if (uwPayload > C_lNetMsgMaxPayload) std::abort();
  uint8_t ucParts = 0;
  for (int32_t i = 0; i < C_lRaceCars; ++i) NETCAR_fn_lGetRemoteDamageEvents(&g_a_stCompetitor[i], &ucParts);
  fn_vEndRace();
}

// Messages that machines 7 and 9 build from their cars: plain, with damage bytes, and
// with the cars' speeds small.
void FZ_fn_vSeedNetCars(std::vector<tdaFzBytes> *p_a) {
  for (const uint8_t ucSender : {7, 9}) {
    for (int32_t lVariant = 0; lVariant < 3; ++lVariant) {
      fn_vBegin();
      fn_vMakeRace(ucSender);
      tdaFzBytes a = {static_cast<uint8_t>(ucSender == 7 ? 1 : 2), 40, 0};
      for (int32_t lMsg = 0; lMsg < 3; ++lMsg) {
        for (int32_t i = 0; i < C_lRaceCars; ++i) {
          stMeca &m = s_a_stCars[i].stMeca_;
          if (lVariant == 2) m.stVelocity = {9000, -7000, 300};
          if (lVariant == 1) g_a_stCompetitor[i].lFailureLevel = 1 + (i + lMsg) % 3;
          m.stPosition.x += 50000 * lMsg;
        }
        uint8_t a_ucMessage[C_lNetMsgBufferSize] = {};
        uint16_t uwPayload = 0;
        NETCAR_fn_vPackCarMessage(a_ucMessage, &uwPayload);
        const uint32_t ulStamp = s_ulClock + 50 * static_cast<uint32_t>(lMsg);
        for (int32_t b = 0; b < 4; ++b) a_ucMessage[b] = static_cast<uint8_t>(ulStamp >> (8 * b));
        const size_t ulTotal = C_lNetMsgHeader + uwPayload;
        a.push_back(static_cast<uint8_t>(ulTotal));
        a.insert(a.end(), a_ucMessage, a_ucMessage + ulTotal);
      }
      p_a->push_back(a);
      fn_vEndRace();
    }
  }
}
