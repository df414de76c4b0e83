// In-race car state exchange: packing the local cars' records, parsing the remote
// ones, the race-start seeding, the per-frame update and the delay statistics.
#include "net/net_cars.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "net/multi_msg.h"
#include "net/multi_state.h"
#include "net/net_dispatch.h"
#include "net/net_predict.h"
#include "net/net_trace.h"
#include "race/classification.h"
#include "race/driver.h"
#include "race/events.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "race/trackcursor.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/damage.h"
#include "sim/lod.h"
#include "sim/trigger.h"

stNetCarState g_a_stNetCarState[C_lNetCarSlots];
stNetCarShared g_a_stNetCarShared[C_lNetCarSlots];
stNetDelayStats g_stNetDelayStats = {C_lNetStartSmallestAge, {}, 0, 0, 0};
int32_t g_lNetDamageRoundRobin;
int32_t g_lNetSendCursor;
uint8_t g_bNetFirstTargetSeeded;
uint32_t g_ulNetStateTime;
uint8_t g_bNetStateTimeSet;
uint32_t g_ulNetLastUpdateTime;

namespace {

tdpfnNetSessionClock s_p_fnClock;

void fn_vPut16(uint8_t *p, int32_t lValue) {
  p[0] = static_cast<uint8_t>(lValue & 0xFF);
  p[1] = static_cast<uint8_t>((lValue >> 8) & 0xFF);
}
int32_t fn_lGet16(const uint8_t *p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

int32_t fn_lNbCars() { return std::clamp(g_lNbCompetitors, 0, C_lNetCarSlots); }

bool fn_bIsNetworkCar(const stCompetitor &c) { return (c.ulFlags & C_ulCompRemote) != 0; }

// Heading of the forward axis in record units (radians x 10430.3), within 16 bits.
int32_t fn_lEncodeHeading(const stVector &stForward) {
  const double d = std::atan2(fn_dFromReal(stForward.y), fn_dFromReal(stForward.x)) * 10430.3;
  return std::clamp(static_cast<int32_t>(std::lround(d)), -32768, 32767);
}

// The direction flag: a human car has started a lap; a computer car's cursor one point
// back is its look-ahead cursor.
uint8_t fn_ucDirectionFlag(int32_t lCar) {
  const stCompetitor &c = g_a_stCompetitor[lCar];
  if (fn_bIsHumanCar(&c)) return lCar < C_lNbTimingRecords && g_a_stTimingRecord[lCar].ucLapCounter != 0;
  stTrackCursor stBack = c.stCursor;
  if (!stBack.p_stArc || !stBack.p_stPoint) return 0;
  fn_p_stCursorStepBack(&stBack);
  return stBack.p_stArc == c.stLookAhead.p_stArc && stBack.p_stPoint == c.stLookAhead.p_stPoint;
}

// Writes car lCar's record at p (room for 22 bytes); returns its length.
int32_t fn_lPackRecord(int32_t lCar, uint8_t *p, bool bDamageAllowed) {
  const stCompetitor &c = g_a_stCompetitor[lCar];
  const stMeca &m = c.p_stCar->stMeca_;
  std::memset(p, 0, 22);
  const stVector &P = m.stPosition, &V = m.stVelocity;
  fn_vPut16(p + 0, P.x >> 14);
  fn_vPut16(p + 2, P.y >> 14);
  fn_vPut16(p + 4, P.z >> 10);
  const bool bSmall = std::llabs(int64_t{V.x}) + std::llabs(int64_t{V.y}) < 32768;
  fn_vPut16(p + 6, bSmall ? V.x : V.x >> 10);
  fn_vPut16(p + 8, bSmall ? V.y : V.y >> 10);
  fn_vPut16(p + 10, V.z >> 9);
  fn_vPut16(p + 12, fn_lEncodeHeading(m.stOrientation.a_stRow[0]));
  p[16] = static_cast<uint8_t>((((P.x >> 10) & 0xF) << 4) | ((P.y >> 10) & 0xF));
  int32_t lSection = 0, lPoint = 0;
  if (c.stCursor.p_stArc && c.stCursor.p_stPoint && g_p_stArcs) {
    lSection = static_cast<int32_t>(c.stCursor.p_stArc - g_p_stArcs);
    lPoint = static_cast<int32_t>(c.stCursor.p_stPoint - c.stCursor.p_stArc->p_stFirst);
  }
  p[17] = static_cast<uint8_t>(lPoint & 0xFF);
  p[18] = static_cast<uint8_t>(lSection & 0xFF);
  p[19] = static_cast<uint8_t>((bSmall ? 1 : 0) | (fn_ucDirectionFlag(lCar) ? 8 : 0) | ((m.ucGear & 0xF) << 4));
  p[20] = static_cast<uint8_t>((lCar & 0x1F) | (((lPoint >> 8) & 7) << 5));
  if (!bDamageAllowed) return C_lNetCarRecord;
  stNetCarShared &s = g_a_stNetCarShared[lCar];
  const uint8_t ucBits = NETCAR_fn_ucDamageBits(lCar);
  if (ucBits == 0) return C_lNetCarRecord;
  p[21] = ucBits;
  s.ucDamageBits = ucBits;
  p[19] |= 2;
  ++s.ucDamageRecordsSent;
  return C_lNetCarRecord + 1;
}

// Places a received position against the ideal track at the record's cursor.
void fn_vProjectOnTrack(stNetCarState &r, stNetCarShared &s) {
  if (!r.stCursor.p_stPoint) {
    r.stTrackDirection = {C_rOne, 0, 0};
    r.rAlong = 0;
    r.stLateral = {0, 0, 0};
    s.stCorrection = {0, 0, 0};
    return;
  }
  const stArcPoint &P = *r.stCursor.p_stPoint;
  r.stTrackDirection = P.stDirection;
  const stVector d = {fn_lWrapSub(r.stPosition.x, P.stPosition.x), fn_lWrapSub(r.stPosition.y, P.stPosition.y),
                      fn_lWrapSub(r.stPosition.z, P.stPosition.z)};
  r.rAlong = fn_rDotProduct(&d, &P.stDirection);
  r.stLateral = {fn_lWrapSub(d.x, fn_rMul(r.rAlong, P.stDirection.x)),
                 fn_lWrapSub(d.y, fn_rMul(r.rAlong, P.stDirection.y)),
                 fn_lWrapSub(d.z, fn_rMul(r.rAlong, P.stDirection.z))};
  s.stCorrection = {fn_rMul(r.stLateral.x, 49152), fn_rMul(r.stLateral.y, 49152), fn_rMul(r.stLateral.z, 49152)};
}

// Parses one whole record of car lCar.
void fn_vApplyRecord(const uint8_t *p, int32_t lCar, uint32_t ulStamp) {
  stCompetitor &c = g_a_stCompetitor[lCar];
  stNetCarState &r = g_a_stNetCarState[lCar];
  stNetCarShared &s = g_a_stNetCarShared[lCar];
  s.ulLastReceive = NETCAR_fn_ulSessionTime();
  r.uwFramesSinceUpdate = 0;
  r.ucGear = static_cast<uint8_t>(p[19] >> 4);
  r.ucDirection = (p[19] >> 3) & 1;
  r.stCursor = {nullptr, nullptr};
  if (g_p_stArcs && g_lNbArcs > 0) {
    const int32_t lSection = p[18] < g_lNbArcs ? p[18] : 0;
    stArc &A = g_p_stArcs[lSection];
    const int32_t lPoint = p[17] | ((p[20] >> 5) << 8);
    if (A.p_stFirst) r.stCursor = {&A, A.p_stFirst + lPoint};
  }
  r.stPrevPosition = r.stPosition;
  r.stPosition = {fn_lWrapAdd(fn_lWrapMul(fn_lGet16(p + 0), 16384), (p[16] >> 4) * 1024),
                  fn_lWrapAdd(fn_lWrapMul(fn_lGet16(p + 2), 16384), (p[16] & 0xF) * 1024),
                  fn_lWrapMul(fn_lGet16(p + 4), 1024)};
  const int32_t lHeading = fn_lGet16(p + 12);
  r.rHeading = static_cast<tdrReal>(int64_t{lHeading} * 411774 / 65536);
  const double dAngle = lHeading * 9.58736002454e-05;
  r.rCos = static_cast<tdrReal>(std::lround(std::cos(dAngle) * 65536.0));
  r.rSin = static_cast<tdrReal>(std::lround(std::sin(dAngle) * 65536.0));
  const bool bSmall = (p[19] & 1) != 0;
  r.stSpeed = {bSmall ? fn_lGet16(p + 6) : fn_lGet16(p + 6) * 1024, bSmall ? fn_lGet16(p + 8) : fn_lGet16(p + 8) * 1024,
               fn_lGet16(p + 10) * 512};
  const tdrReal rLength = fn_rVectorLength(&r.stSpeed);
  const int64_t llAhead = int64_t{r.stSpeed.x} * r.rCos + int64_t{r.stSpeed.y} * r.rSin;
  r.rSignedSpeed = llAhead < 0 ? -rLength : rLength;
  r.ulStamp = ulStamp;
  fn_vProjectOnTrack(r, s);
  if (p[19] & 2) {
    const uint8_t ucBits = p[21];
    s.ucNewDamage = static_cast<uint8_t>(ucBits & ~s.ucDamageBits);
    s.ucDamageBits |= ucBits;
    const uint8_t ucState = s.ucNewDamage & C_ucNetDamageStateMask;
    if (ucState) c.lFailureLevel = ucState >> 6;
    // Mend: a car its machine has taken out of the race (its damage state "out" in the bits
    // received, whatever came before: after a lesser state the new bits alone read as that
    // lesser one) is out of this machine's classification too. Left running here, it was
    // timed on through the race's end, and the two machines classified it apart.
    if ((ucBits & C_ucNetDamageStateMask) == C_ucNetDamageStateMask) {
      c.lFailureLevel = 3;
      fn_vRetireRemoteFromClassification(&c);
    }
  } else {
    s.ucNewDamage = 0;
  }
}

// A record is applied only to a network car of the race that the sender drives, and
// only when its point lies within its section.
bool fn_bAcceptRecord(const uint8_t *p, int32_t lCar, uint8_t ucSender) {
  const stCompetitor &c = g_a_stCompetitor[lCar];
  if (!c.p_stCar || !fn_bIsNetworkCar(c)) return false;
  const uint8_t ucKind = lCar < C_lNbGridSlots ? g_stNetGrid.a_ucKind[lCar] : 0;
  if (ucKind != C_ucGridRemoteHuman && ucKind != C_ucGridRemoteComputer) return false;
  if (NETDISP_fn_ucCarOwner(lCar) != ucSender) return false;
  if (g_p_stArcs && g_lNbArcs > 0) {
    const stArc &A = g_p_stArcs[p[18] < g_lNbArcs ? p[18] : 0];
    const int32_t lPoint = p[17] | ((p[20] >> 5) << 8);
    if (!A.p_stFirst || !A.p_stLast || lPoint > A.p_stLast - A.p_stFirst) return false;
  }
  return true;
}

} // namespace

void NETCAR_fn_vSetSessionClock(tdpfnNetSessionClock p_fnClock) { s_p_fnClock = p_fnClock; }
uint32_t NETCAR_fn_ulSessionTime() { return s_p_fnClock ? s_p_fnClock() : MULTI_fn_ulGetSessionTime(); }
uint32_t NETCAR_fn_ulStateTime() { return g_bNetStateTimeSet ? g_ulNetStateTime : NETCAR_fn_ulSessionTime(); }

uint8_t NETCAR_fn_ucDamageBits(int32_t lCar) {
  if (lCar < 0 || lCar >= C_lNetCarSlots) return 0;
  const stCompetitor &c = g_a_stCompetitor[lCar];
  uint8_t ucBits = 0;
  const stCar *p_stCar = c.p_stCar;
  if (p_stCar) {
    const int32_t lIndex = p_stCar->lCarIndex;
    const st3DCar *p_stModel = p_stCar->p_st3DCar;
    const stOODDesc *p_stDesc = p_stModel && p_stModel->lNbDesc > 0 ? p_stModel->p_stOODDesc : nullptr;
    for (int32_t w = 0; w < 4; ++w) {
      const stPartDamage *p_stPart = fn_p_stWheelPart(lIndex, w);
      if (!p_stPart || !p_stDesc || w >= p_stDesc->wNbWheel || !p_stDesc->OODWheel) continue;
      const int32_t lThreshold = p_stDesc->OODWheel[w].lNbLevels;
      if (lThreshold > 0 && p_stPart->lLevel >= lThreshold) ucBits |= static_cast<uint8_t>(1 << w);
    }
    const stPartDamage *p_stMain = fn_p_stBodyPart(lIndex, 0);
    if (p_stMain && p_stMain->lLevel >= 2) ucBits |= C_ucNetDamageBody;
  }
  if (c.lFailureLevel == 1) ucBits |= 0x40;
  else if (c.lFailureLevel == 2) ucBits |= 0x80;
  else if (c.lFailureLevel != 0) ucBits |= 0xC0;
  return ucBits;
}

void NETCAR_fn_vPackCarMessage(uint8_t *a_ucMessage, uint16_t *p_uwPayload) {
  a_ucMessage[4] = C_ucNetMsgCarData;
  uint8_t *p = a_ucMessage + C_lNetMsgHeader;
  const int32_t n = fn_lNbCars();
  // The local cars, and which of them this message carries: all of them, or the next 11
  // in turn, so that every car goes out at least every third message.
  int32_t a_lLocal[C_lNetCarSlots], lNbLocal = 0;
  for (int32_t i = 0; i < n; ++i)
    if (g_a_stCompetitor[i].p_stCar && !fn_bIsNetworkCar(g_a_stCompetitor[i])) a_lLocal[lNbLocal++] = i;
  bool a_bCarried[C_lNetCarSlots] = {};
  if (lNbLocal <= C_lNetCarsPerMessage) {
    for (int32_t k = 0; k < lNbLocal; ++k) a_bCarried[a_lLocal[k]] = true;
  } else {
    const int32_t lStart = std::clamp(g_lNetSendCursor, 0, C_lNetCarSlots) % lNbLocal;
    for (int32_t k = 0; k < C_lNetCarsPerMessage; ++k) a_bCarried[a_lLocal[(lStart + k) % lNbLocal]] = true;
    g_lNetSendCursor = (lStart + C_lNetCarsPerMessage) % lNbLocal;
  }
  const uint32_t ulNow = NETCAR_fn_ulSessionTime();
  const int32_t lFirst = g_lNetDamageRoundRobin >= 0 && g_lNetDamageRoundRobin < n ? g_lNetDamageRoundRobin : 0;
  int32_t lNbDamage = 0, lLastDamage = -1;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = (lFirst + k) % n;
    if (!a_bCarried[i]) continue;
    stNetCarShared &s = g_a_stNetCarShared[i];
    s.ulLastSend = ulNow;
    // A change of the bits restarts the count, whether or not this record may carry them.
    const uint8_t ucBits = NETCAR_fn_ucDamageBits(i);
    if (ucBits != s.ucDamageBits) s.ucDamageRecordsSent = 0;
    const bool bAllowed = lNbDamage < 2 && s.ucDamageRecordsSent < 3;
    const int32_t lLength = fn_lPackRecord(i, p, bAllowed);
    if (lLength > C_lNetCarRecord) {
      ++lNbDamage;
      lLastDamage = i;
    }
    p += lLength;
  }
  if (lLastDamage >= 0) g_lNetDamageRoundRobin = lLastDamage + 1 >= n ? 0 : lLastDamage + 1;
  const int32_t lTrailer = lNbLocal > 0 ? 6 : 4;
  std::memset(p, 0, static_cast<size_t>(lTrailer));
  p += lTrailer;
  *p_uwPayload = static_cast<uint16_t>(p - (a_ucMessage + C_lNetMsgHeader));
}

void NETCAR_fn_vUnpackCarMessage(const uint8_t *a_ucMessage, int32_t lTotal, uint8_t ucSender) {
  if (!a_ucMessage || lTotal < C_lNetMsgHeader) return;
  const uint32_t ulStamp = a_ucMessage[0] | (uint32_t{a_ucMessage[1]} << 8) | (uint32_t{a_ucMessage[2]} << 16) |
                           (uint32_t{a_ucMessage[3]} << 24);
  const uint8_t *p = a_ucMessage + C_lNetMsgHeader;
  int32_t lLeft = lTotal - C_lNetMsgHeader;
  const int32_t n = fn_lNbCars();
  while (lLeft >= 10) {
    // Only a whole record is read.
    if (lLeft < C_lNetCarRecord) break;
    const int32_t lLength = (p[19] & 2) ? C_lNetCarRecord + 1 : C_lNetCarRecord;
    if (lLeft < lLength) break;
    const int32_t lCar = p[20] & 0x1F;
    if (lCar >= n) break;
    const bool bAccepted = fn_bAcceptRecord(p, lCar, ucSender);
    if (bAccepted) fn_vApplyRecord(p, lCar, ulStamp);
    NETTRACE_fn_vRecord(lCar, ulStamp, bAccepted);
    p += lLength;
    lLeft -= lLength;
  }
}

int32_t NETCAR_fn_lAverageDelay(int32_t lAge) {
  stNetDelayStats &d = g_stNetDelayStats;
  if (lAge < d.lSmallestAge) d.lSmallestAge = lAge;
  const int32_t lDelay = fn_lWrapSub(lAge, d.lSmallestAge);
  const int32_t lSlot = std::clamp(d.lWrite, 0, C_lNetDelayRing - 1);
  if (d.lCount >= C_lNetDelayRing) d.lSum = fn_lWrapSub(d.lSum, d.a_lDelays[lSlot]);
  else ++d.lCount;
  d.a_lDelays[lSlot] = lDelay;
  d.lSum = fn_lWrapAdd(d.lSum, lDelay);
  d.lWrite = (lSlot + 1) % C_lNetDelayRing;
  return d.lSum / d.lCount;
}

int32_t NETCAR_fn_lGetRemoteDamageEvents(stCompetitor *p_stComp, uint8_t *p_ucDamaged) {
  const int32_t i = static_cast<int32_t>(p_stComp - g_a_stCompetitor);
  if (i < 0 || i >= C_lNetCarSlots) {
    *p_ucDamaged = 0;
    return 0;
  }
  stNetCarShared &s = g_a_stNetCarShared[i];
  *p_ucDamaged = s.ucDamageBits;
  const int32_t lNew = s.ucNewDamage;
  s.ucNewDamage = 0;
  return lNew;
}

namespace {

// Mend: the simulation step dispatches no trigger line for a car another machine drives,
// so such a car was never timed here: its laps stayed at 0, a race with a player of
// another machine never reached its end, and leaving it gave no results. The timing
// actions (and only they) of the lines its body crossed since the last frame are run for
// it, as they are for a local car; a crossing already counted (a simplified car's step,
// a collision or a recovery dispatches lines for every car) is refused by the
// classification, which takes each timing line only in its turn.
void fn_vTimeRemoteCar(int32_t lCar, stCompetitor &c, stNetCarShared &s) {
  const stVector stNow = c.p_stCar->stMeca_.ax_stWheel[C_lBodyRecord].stContactPoint;
  for (int32_t i = 0; i < g_lNbTriggerLines && g_p_stTriggerLines; ++i) {
    stTriggerLine *p_stLine = &g_p_stTriggerLines[i];
    const int8_t cSide = fn_lCrossTriggerLine(p_stLine, &s.stLastBody, &stNow);
    if (cSide == 0) continue;
    stTriggerContext stContext{};
    stContext.p_stLine = p_stLine;
    stContext.cSide = cSide;
    stContext.p_stCar = c.p_stCar;
    stContext.ulSourceId = C_ulTriggerSourceTag | static_cast<uint32_t>(i);
    const stClassificationEntry *p_stEntry = fn_p_stEntryOf(lCar);
    const int32_t lLaps = p_stEntry ? p_stEntry->lLaps : 0, lPoint = p_stEntry ? p_stEntry->lLastPoint : 0;
    bool bTiming = false;
    for (tdpfnEventAction p_fnAction : {fn_p_stActionChronoLap, fn_p_stActionChronoInter}) {
      stEventAction *p_stNode = nullptr;
      if (fn_lFindTriggerLineAction(p_stLine, p_fnAction, &p_stNode, cSide) != 0 && p_stNode) {
        p_stNode->p_fnAction(p_stNode->p_vParam, &stContext, p_stNode);
        bTiming = true;
      }
    }
    if (bTiming)
      NETTRACE_fn_vRemoteTimingLine(lCar, fn_lFindTimingLine(p_stLine), cSide,
                                    p_stEntry && (p_stEntry->lLaps != lLaps || p_stEntry->lLastPoint != lPoint));
  }
  s.stLastBody = stNow;
}

} // namespace

void NETCAR_fn_vInitRemoteCarsForRace() {
  std::memset(g_a_stNetCarState, 0, sizeof g_a_stNetCarState);
  std::memset(g_a_stNetCarShared, 0, sizeof g_a_stNetCarShared);
  // A new race: its own delays, and the damage bytes start inside its field.
  g_stNetDelayStats = {C_lNetStartSmallestAge, {}, 0, 0, 0};
  const int32_t n = fn_lNbCars();
  if (g_lNetDamageRoundRobin < 0 || g_lNetDamageRoundRobin >= n) g_lNetDamageRoundRobin = 0;
  g_lNetSendCursor = 0;
  g_bNetFirstTargetSeeded = 0;
  g_bNetStateTimeSet = 0;
  for (int32_t i = 0; i < n; ++i) {
    stCompetitor &c = g_a_stCompetitor[i];
    stNetCarShared &s = g_a_stNetCarShared[i];
    NETPRED_fn_vSeedDefaults(&s);
    c.ulControl = 0;
    if (!c.p_stCar || !fn_bIsNetworkCar(c)) continue;
    stMeca &m = c.p_stCar->stMeca_;
    m.ucGearboxMode = fn_bIsComputerCar(&c) ? 4 : 2;
    fn_vSetFullMechanics(&c);
    c.pfn_vDriver = fn_vEmptyDriverCallback;
    for (uint8_t &ucSkill : c.aucSkill) ucSkill = 6;
    c.lProfile1 = 256;
    stNetCarState &r = g_a_stNetCarState[i];
    r.stPosition = m.stPosition;
    const stVector &F = m.stOrientation.a_stRow[0];
    r.rHeading = fn_rFromFloat(std::atan2(fn_dFromReal(F.y), fn_dFromReal(F.x)));
    r.rCos = fn_rFromFloat(std::cos(fn_dFromReal(r.rHeading)));
    r.rSin = fn_rFromFloat(std::sin(fn_dFromReal(r.rHeading)));
    r.stCursor = c.stCursor;
    r.stPrevPosition = {fn_lWrapSub(m.stPosition.x, F.x), fn_lWrapSub(m.stPosition.y, F.y),
                        fn_lWrapSub(m.stPosition.z, F.z)};
    fn_vProjectOnTrack(r, s);
    NETPRED_fn_vSeedCar(&c);
    s.stLastBody = m.ax_stWheel[C_lBodyRecord].stContactPoint;
  }
}

void NETCAR_fn_vUpdateRemoteCars() {
  const uint32_t ulSession = NETCAR_fn_ulSessionTime();
  // Mend: the local cars' state is dated by the frame that simulated it: the race poll of
  // the next pass sends it, after this frame has been drawn (at a few frames a second, most
  // of a frame later), and a stamp of that moment made every machine's view of these cars
  // trail them by the time it took.
  // Mend: the frame's time is taken right after this update, and the next frame's
  // simulation steps the cars by it: the cars this frame simulated are where they were at
  // the last frame's update, not at this one. Dated by this update, a long frame followed
  // by a short one moved them a long frame's way within a short one's time (at 50 m/s,
  // 2-5 m where frames varied by 40-100 ms), and the other machines' views, moving them on
  // smoothly, stood that far from them. The state, its records and the prediction of the
  // other machines' cars shown with it are dated by the last update.
  const uint32_t ulNow = g_bNetStateTimeSet ? g_ulNetLastUpdateTime : ulSession;
  g_ulNetLastUpdateTime = ulSession;
  g_ulNetStateTime = ulNow;
  g_bNetStateTimeSet = 1;
  if (g_lRaceStartState != 0) return;
  const int32_t n = fn_lNbCars();
  for (int32_t i = 0; i < n; ++i) {
    stCompetitor &c = g_a_stCompetitor[i];
    if (!c.p_stCar || !fn_bIsNetworkCar(c)) continue;
    stNetCarState &r = g_a_stNetCarState[i];
    const int32_t lAge = static_cast<int32_t>(ulNow - r.ulStamp);
    c.p_stCar->stMeca_.ucGearboxMode = 4;
    const int32_t lAverage = NETCAR_fn_lAverageDelay(lAge);
    // Mend: once the machines' session times agree (the start synchronisation reached its
    // date), a record is moved on by its own age. The age less the smallest age seen, which
    // makes up for clocks that do not agree, also takes away the least time any record
    // took to come and be shown (a pass of the sender's drawing and of this machine's
    // simulation at the least): at a few frames a second the cars shown trailed their
    // machines by about a frame.
    const int32_t lDelay = g_stMultiSession.bClocksAgree ? lAge : lAverage;
    // Mend: a network car's track cursor (where the prediction's target search starts, the
    // section its curve braking reads, the simplified model's ground height) follows the
    // car every frame, before the prediction and after it (which may have put the car
    // back). The computer drivers' decision step moves only a computer car's cursor, and
    // only forwards; the car tracker runs only for the cars the views follow: another
    // machine's player's car kept the cursor of its grid place all race.
    NETCAR_fn_vKeepCursorOnCar(&c);
    if (r.uwFramesSinceUpdate < 3) NETCAR_fn_vPredictFresh(&c, lDelay);
    else NETCAR_fn_vPredictStale(&c, lDelay);
    NETCAR_fn_vKeepCursorOnCar(&c);
    c.pfn_vDriver = fn_vEmptyDriverCallback;
    if (r.uwFramesSinceUpdate < 65535) ++r.uwFramesSinceUpdate;
    fn_vTimeRemoteCar(i, c, g_a_stNetCarShared[i]);
  }
}
