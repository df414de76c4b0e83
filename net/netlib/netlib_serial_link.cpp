// The serial link protocol as pure logic: frames, sequence numbers, the output ring, the
// send window, the acknowledge list, the receive reorder list and the reassembly of
// packets from the in-order byte stream.
#include <algorithm>
#include <cstring>

#include "net/netlib/netlib_serial.h"
#include "net/netlib/netlib_sockets.h"
#include "net/netlib/netlib_state.h"

// ---- sequence numbers ----

namespace {
// The distance from a to b counted forwards in the 255-value cycle (0..254).
uint8_t fn_ucDistance(uint8_t ucA, uint8_t ucB) {
  return static_cast<uint8_t>((static_cast<uint32_t>(ucB) + 255u - ucA) % 255u);
}
} // namespace

uint32_t NetLib_fn_ulSerialResendTimeout(uint32_t ulRate) {
  const uint32_t ulWindow = 1440000u / (ulRate ? ulRate : 1); // four frames on the line (ms)
  // Mend: twice the window's time on the line, and 10 ms (60 ms at 57,600 baud), not once
  // (35 ms). With both ways busy, a frame's acknowledgement waits behind the frames the
  // other side has queued before it goes out, and the round trip is about five frames
  // (31 ms at 57,600 baud) before the two programs' own delays: frames were repeated
  // while their acknowledgements were on the way, the repeats took the line and filled
  // the acknowledge lists, and a cable carrying cars both ways moved under a third of
  // what it carries one way, with pauses of most of a second.
  return 2 * ulWindow + 10;
}

uint64_t NetLib_fn_ullSerialQueueWaitUs(uint64_t ullQueueEmptyUs, uint64_t ullNowUs, uint32_t ulRate) {
  const uint64_t ullRate = ulRate ? ulRate : 57600;
  const uint64_t ullLeadUs = NetLib_C_ulOutQueueLead * 10000000ull / ullRate;
  return ullQueueEmptyUs > ullNowUs + ullLeadUs ? ullQueueEmptyUs - ullNowUs - ullLeadUs : 0;
}

uint8_t NetLib_fn_ucNextSeq(uint8_t ucSeq) { return ucSeq >= 254 ? 0 : static_cast<uint8_t>(ucSeq + 1); }

bool NetLib_fn_bSeqFollows(uint8_t ucA, uint8_t ucB) { return ucB == NetLib_fn_ucNextSeq(ucA); }

// Mend: counted in the 255-value cycle like the gap, not as an 8-bit difference, so that
// "newer" agrees with "next" and "gap" across the 254 -> 0 wrap (newer(254, 0) is one step).
bool NetLib_fn_bSeqNewer(uint8_t ucA, uint8_t ucB) {
  if (ucA == NetLib_C_ucNoSeq || ucB == NetLib_C_ucNoSeq) return false;
  const uint8_t ucD = fn_ucDistance(ucA, ucB);
  return ucD >= 1 && ucD <= 127;
}

uint8_t NetLib_fn_ucSeqGap(uint8_t ucA, uint8_t ucB) { return fn_ucDistance(ucB, ucA); }

// ---- frames ----

uint16_t NetLib_fn_uwSerialChecksum(const uint8_t *p_ucFrame) {
  uint16_t uwSum = 0;
  for (uint32_t i = 3; i < NetLib_C_ulFrameSize; ++i) uwSum = static_cast<uint16_t>(uwSum + p_ucFrame[i]);
  return uwSum;
}

void NetLib_fn_vBuildSerialFrame(uint8_t *p_ucFrame, uint8_t ucSeq, uint8_t ucAck, uint8_t ucCount,
                                 const uint8_t *p_ucData) {
  std::memset(p_ucFrame, 0, NetLib_C_ulFrameSize);
  p_ucFrame[0] = NetLib_C_ucFrameMark;
  p_ucFrame[3] = ucSeq;
  p_ucFrame[4] = ucAck;
  if (ucCount > NetLib_C_ulFrameData) ucCount = NetLib_C_ulFrameData;
  p_ucFrame[5] = ucCount;
  if (p_ucData && ucCount) std::memcpy(p_ucFrame + 6, p_ucData, ucCount);
  NetLib_fn_vWrite16(p_ucFrame + 1, NetLib_fn_uwSerialChecksum(p_ucFrame));
}

namespace {
// Mend: the bytes past the count are always written as zeros; a frame where they are not
// has lost or gained a byte on the line although its sum still matches (the sum does not
// see a byte moved), and is skipped like a frame with a bad checksum.
// (A reset frame carries its kind and number there: zeros from byte 11.)
bool fn_bZeroPadding(const uint8_t *p_ucFrame) {
  const bool bReset = p_ucFrame[3] == NetLib_C_ucNoSeq && p_ucFrame[4] == NetLib_C_ucNoSeq;
  for (uint32_t i = bReset ? 11u : 6u + p_ucFrame[5]; i < NetLib_C_ulFrameSize; ++i)
    if (p_ucFrame[i]) return false;
  return true;
}
} // namespace

namespace {
// A frame whose mark, count, sum and padding hold.
bool fn_bWholeFrame(const uint8_t *p) {
  // A frame whose count passes 30 is no frame: its data would not fit.
  return p[0] == NetLib_C_ucFrameMark && p[5] <= NetLib_C_ulFrameData &&
         NetLib_fn_uwRead16(p + 1) == NetLib_fn_uwSerialChecksum(p) && fn_bZeroPadding(p);
}

// Mend: a full data frame (30 bytes, no padding to show damage) that lost k bytes on the
// line has pulled in the first k bytes of the frame behind it, and its sum still matches
// whenever the bytes lost add up to the bytes pulled in: a lost byte equal to the next
// frame's mark is enough, and at 5 % byte loss about two full frames in a thousand sent
// arrive damaged with a matching sum (each one a packet broken or lost for good once it is
// acknowledged). What follows a full frame tells: a whole frame is followed by the next
// frame's mark, while a damaged one is followed by a byte from inside the next frame. So a
// full frame is taken only once the byte behind it is there and is a mark, and when one of
// its last three bytes is a mark (where the mark of the next frame lands after one to three
// lost bytes) only once a whole frame follows it directly. Until those bytes have come it
// waits (a sender repeats its frame until acknowledged, so more bytes always come); a frame
// that fails the test is skipped like one with a bad sum.
// 0: take the frame, 1: wait for more bytes, 2: skip it.
uint8_t fn_ucJudgeFullFrame(const uint8_t *p, uint32_t ulLeft) {
  if (p[3] == NetLib_C_ucNoSeq || p[5] != NetLib_C_ulFrameData) return 0;
  const uint8_t *p_ucEnd = p + NetLib_C_ulFrameSize;
  const bool bMarkAtEnd =
      p_ucEnd[-1] == NetLib_C_ucFrameMark || p_ucEnd[-2] == NetLib_C_ucFrameMark || p_ucEnd[-3] == NetLib_C_ucFrameMark;
  const uint32_t ulNeed = bMarkAtEnd ? 2 * NetLib_C_ulFrameSize : NetLib_C_ulFrameSize + 1;
  if (ulLeft < ulNeed) return 1;
  if (bMarkAtEnd) return fn_bWholeFrame(p_ucEnd) ? 0 : 2;
  return p_ucEnd[0] == NetLib_C_ucFrameMark ? 0 : 2;
}
} // namespace

bool NetLib_fn_bFindSerialFrame(const uint8_t *p_ucBytes, uint32_t ulCount, uint32_t *p_ulAt) {
  uint32_t ulAt = 0;
  for (; ulAt + NetLib_C_ulFrameSize <= ulCount; ++ulAt) {
    const uint8_t *p = p_ucBytes + ulAt;
    if (!fn_bWholeFrame(p)) continue;
    const uint8_t ucJudged = fn_ucJudgeFullFrame(p, ulCount - ulAt);
    if (ucJudged == 2) continue;
    *p_ulAt = ulAt;
    return ucJudged == 0;
  }
  *p_ulAt = ulAt;
  return false;
}

// ---- output ring ----

uint32_t NetLib_fn_ulRingUsed(const stSerialRing *p_stRing) {
  return (p_stRing->ulWrite + NetLib_C_ulRingSize - p_stRing->ulRead) % NetLib_C_ulRingSize;
}

uint32_t NetLib_fn_ulRingFree(const stSerialRing *p_stRing) {
  return (NetLib_C_ulRingSize - 1 - p_stRing->ulWrite + p_stRing->ulRead) % NetLib_C_ulRingSize;
}

void NetLib_fn_vResetRing(stSerialRing *p_stRing) {
  p_stRing->ulRead = p_stRing->ulWrite = 0;
  p_stRing->p_ucOverflow = nullptr;
  p_stRing->ulOverflowLength = p_stRing->ulOverflowMoved = 0;
  p_stRing->p_ucSpent = nullptr;
}

void NetLib_fn_vClearRing(stSerialRing *p_stRing) {
  NetLib_fn_vFree(p_stRing->p_ucOverflow);
  NetLib_fn_vFree(p_stRing->p_ucSpent);
  NetLib_fn_vResetRing(p_stRing);
}

namespace {
void fn_vRingCopyIn(stSerialRing *p_stRing, const uint8_t *p_ucData, uint32_t ulCount) {
  for (uint32_t i = 0; i < ulCount; ++i) {
    p_stRing->a_ucData[p_stRing->ulWrite] = p_ucData[i];
    p_stRing->ulWrite = (p_stRing->ulWrite + 1) % NetLib_C_ulRingSize;
  }
}
} // namespace

uint8_t NetLib_fn_ucRingPut(stSerialRing *p_stRing, uint8_t *p_ucData, uint32_t ulCount) {
  if (p_stRing->p_ucSpent) {
    NetLib_fn_vFree(p_stRing->p_ucSpent);
    p_stRing->p_ucSpent = nullptr;
  }
  if (p_stRing->p_ucOverflow) return 2;
  if (ulCount <= NetLib_C_ulRingSize - 1) {
    if (NetLib_fn_ulRingFree(p_stRing) < ulCount) return 2;
    fn_vRingCopyIn(p_stRing, p_ucData, ulCount);
    return 0;
  }
  p_stRing->p_ucOverflow = p_ucData;
  p_stRing->ulOverflowLength = ulCount;
  const uint32_t ulMove = NetLib_fn_ulRingFree(p_stRing);
  fn_vRingCopyIn(p_stRing, p_ucData, ulMove);
  p_stRing->ulOverflowMoved = ulMove;
  return 1;
}

int32_t NetLib_fn_lRingGet(stSerialRing *p_stRing, uint8_t *p_ucOut, uint32_t ulCount) {
  if (NetLib_fn_ulRingUsed(p_stRing) < ulCount && p_stRing->p_ucOverflow) {
    const uint32_t ulLeft = p_stRing->ulOverflowLength - p_stRing->ulOverflowMoved;
    uint32_t ulMove = NetLib_fn_ulRingFree(p_stRing);
    if (ulMove > ulLeft) ulMove = ulLeft;
    fn_vRingCopyIn(p_stRing, p_stRing->p_ucOverflow + p_stRing->ulOverflowMoved, ulMove);
    p_stRing->ulOverflowMoved += ulMove;
    if (p_stRing->ulOverflowMoved >= p_stRing->ulOverflowLength) {
      p_stRing->p_ucSpent = p_stRing->p_ucOverflow;
      p_stRing->p_ucOverflow = nullptr;
      p_stRing->ulOverflowLength = p_stRing->ulOverflowMoved = 0;
    }
  }
  const uint32_t ulUsed = NetLib_fn_ulRingUsed(p_stRing);
  if (ulCount > ulUsed) ulCount = ulUsed;
  if (ulCount == 0) return -1;
  for (uint32_t i = 0; i < ulCount; ++i) {
    p_ucOut[i] = p_stRing->a_ucData[p_stRing->ulRead];
    p_stRing->ulRead = (p_stRing->ulRead + 1) % NetLib_C_ulRingSize;
  }
  return static_cast<int32_t>(ulCount);
}

// ---- send window and acknowledge list ----

void NetLib_fn_vInitSerialWindow(stSerialWindow *p_stWindow, uint32_t ulCount, uint32_t ulTimeout) {
  p_stWindow->a_stSlots = static_cast<stSerialSlot *>(NetLib_fn_p_vAlloc(ulCount * sizeof(stSerialSlot)));
  p_stWindow->ulCount = p_stWindow->a_stSlots ? ulCount : 0;
  p_stWindow->ulTimeout = ulTimeout;
  if (p_stWindow->a_stSlots) std::memset(p_stWindow->a_stSlots, 0, ulCount * sizeof(stSerialSlot));
}

void NetLib_fn_vFreeSerialWindow(stSerialWindow *p_stWindow) {
  NetLib_fn_vFree(p_stWindow->a_stSlots);
  p_stWindow->a_stSlots = nullptr;
  p_stWindow->ulCount = 0;
}

uint8_t NetLib_fn_ucPickFillSlot(const stSerialWindow *p_stWindow) {
  uint8_t ucBest = 255;
  for (uint32_t i = 0; i < p_stWindow->ulCount; ++i) {
    const stSerialSlot &stS = p_stWindow->a_stSlots[i];
    if (stS.ucState == NetLib_C_ucSlotFree) return static_cast<uint8_t>(i);
    if (stS.ucState == NetLib_C_ucSlotAcked &&
        (ucBest == 255 || NetLib_fn_bBefore(stS.ulTime, p_stWindow->a_stSlots[ucBest].ulTime)))
      ucBest = static_cast<uint8_t>(i);
  }
  return ucBest;
}

uint8_t NetLib_fn_ucPickSendSlot(stSerialWindow *p_stWindow, uint32_t ulNow) {
  uint8_t ucBest = 255;
  for (uint32_t i = 0; i < p_stWindow->ulCount; ++i) {
    stSerialSlot &stS = p_stWindow->a_stSlots[i];
    if (stS.ucState == NetLib_C_ucSlotSent && NetLib_fn_bBefore(stS.ulTime + p_stWindow->ulTimeout, ulNow))
      stS.ucState = NetLib_C_ucSlotResend;
    if (stS.ucState == NetLib_C_ucSlotResend &&
        (ucBest == 255 || NetLib_fn_bBefore(stS.ulTime, p_stWindow->a_stSlots[ucBest].ulTime)))
      ucBest = static_cast<uint8_t>(i);
  }
  if (ucBest != 255) return ucBest;
  for (uint32_t i = 0; i < p_stWindow->ulCount; ++i) {
    const stSerialSlot &stS = p_stWindow->a_stSlots[i];
    if (stS.ucState == NetLib_C_ucSlotFilled && (ucBest == 255 || stS.ucSeq < p_stWindow->a_stSlots[ucBest].ucSeq))
      ucBest = static_cast<uint8_t>(i);
  }
  return ucBest;
}

uint8_t NetLib_fn_ucTakeAck(stSerialWindow *p_stList) {
  uint8_t ucChoice = 255;
  for (uint32_t i = 0; i < p_stList->ulCount; ++i) {
    const stSerialSlot &stS = p_stList->a_stSlots[i];
    if (stS.ucState != NetLib_C_ucSlotAckOwed) continue;
    if (ucChoice == 255 || NetLib_fn_bSeqNewer(stS.ucSeq, p_stList->a_stSlots[ucChoice].ucSeq))
      ucChoice = static_cast<uint8_t>(i);
  }
  if (ucChoice == 255) return NetLib_C_ucNoSeq;
  p_stList->a_stSlots[ucChoice].ucState = NetLib_C_ucSlotAcked;
  return p_stList->a_stSlots[ucChoice].ucSeq;
}

uint8_t NetLib_fn_ucFindAckSlot(const stSerialWindow *p_stList, uint8_t ucSeq) {
  uint8_t ucBest = 255;
  for (uint32_t i = 0; i < p_stList->ulCount; ++i) {
    const stSerialSlot &stS = p_stList->a_stSlots[i];
    if (stS.ucState == NetLib_C_ucSlotAckOwed && stS.ucSeq == ucSeq) return static_cast<uint8_t>(i);
  }
  for (uint32_t i = 0; i < p_stList->ulCount; ++i) {
    const stSerialSlot &stS = p_stList->a_stSlots[i];
    if ((stS.ucState == NetLib_C_ucSlotFree || stS.ucState == NetLib_C_ucSlotAcked) &&
        (ucBest == 255 || NetLib_fn_bBefore(stS.ulTime, p_stList->a_stSlots[ucBest].ulTime)))
      ucBest = static_cast<uint8_t>(i);
  }
  return ucBest;
}

uint8_t NetLib_fn_ucFindSentSlot(const stSerialWindow *p_stWindow, uint8_t ucSeq) {
  for (uint32_t i = 0; i < p_stWindow->ulCount; ++i) {
    const stSerialSlot &stS = p_stWindow->a_stSlots[i];
    if ((stS.ucState == NetLib_C_ucSlotSent || stS.ucState == NetLib_C_ucSlotResend) && stS.ucSeq == ucSeq)
      return static_cast<uint8_t>(i);
  }
  return 255;
}

uint32_t NetLib_fn_ulCountUnacked(const stSerialWindow *p_stWindow) {
  uint32_t ulN = 0;
  for (uint32_t i = 0; i < p_stWindow->ulCount; ++i) {
    const uint8_t uc = p_stWindow->a_stSlots[i].ucState;
    if (uc == NetLib_C_ucSlotFilled || uc == NetLib_C_ucSlotSent || uc == NetLib_C_ucSlotResend) ++ulN;
  }
  return ulN;
}

// ---- receive reorder list ----

void NetLib_fn_vInitReceiveList(stSerialReceiveList *p_stList, uint32_t ulCount) {
  p_stList->a_stSlots = static_cast<stSerialReorderSlot *>(NetLib_fn_p_vAlloc(ulCount * sizeof(stSerialReorderSlot)));
  p_stList->ulCount = p_stList->a_stSlots ? ulCount : 0;
  p_stList->ucExpected = 0;
  p_stList->lHead = -1;
  p_stList->lRunLength = 0;
  p_stList->lFreeSlots = static_cast<int32_t>(p_stList->ulCount);
  p_stList->lRunBytes = 0;
  for (uint32_t i = 0; i < p_stList->ulCount; ++i) {
    std::memset(&p_stList->a_stSlots[i], 0, sizeof(stSerialReorderSlot));
    p_stList->a_stSlots[i].ucSeq = NetLib_C_ucNoSeq;
    p_stList->a_stSlots[i].lNext = -1;
  }
}

void NetLib_fn_vFreeReceiveList(stSerialReceiveList *p_stList) {
  NetLib_fn_vFree(p_stList->a_stSlots);
  p_stList->a_stSlots = nullptr;
  p_stList->ulCount = 0;
  p_stList->lHead = -1;
  p_stList->lRunLength = p_stList->lRunBytes = p_stList->lFreeSlots = 0;
}

namespace {

// Takes the first free slot and fills it; -1 when none is free.
int32_t fn_lTakeFreeSlot(stSerialReceiveList *p_stList, uint8_t ucSeq, uint8_t ucCount, const uint8_t *p_ucData) {
  for (uint32_t i = 0; i < p_stList->ulCount; ++i) {
    stSerialReorderSlot &stS = p_stList->a_stSlots[i];
    if (stS.ucSeq != NetLib_C_ucNoSeq) continue;
    stS.ucSeq = ucSeq;
    stS.ucCount = ucCount;
    stS.lNext = -1;
    if (ucCount) std::memcpy(stS.a_ucData, p_ucData, ucCount);
    --p_stList->lFreeSlots;
    return static_cast<int32_t>(i);
  }
  return -1;
}

void fn_vFreeSlot(stSerialReceiveList *p_stList, int32_t lSlot) {
  p_stList->a_stSlots[lSlot].ucSeq = NetLib_C_ucNoSeq;
  p_stList->a_stSlots[lSlot].lNext = -1;
  ++p_stList->lFreeSlots;
}

} // namespace

uint8_t NetLib_fn_ucInsertReceivedFrame(stSerialReceiveList *p_stList, uint8_t ucSeq, uint8_t ucCount,
                                        const uint8_t *p_ucData) {
  // Counts from the wire: a number that is no sequence number or a count past a frame's
  // data is refused.
  if (ucSeq == NetLib_C_ucNoSeq || ucCount > NetLib_C_ulFrameData || !p_stList->a_stSlots) return 1;
  stSerialReorderSlot *a_st = p_stList->a_stSlots;
  if (NetLib_fn_bSeqNewer(ucSeq, p_stList->ucExpected)) return 0; // handed on already
  if (p_stList->lHead < 0) {
    // Mend: the distance from the expected number in the 255-value cycle, like every other
    // sequence comparison, so that a frame just past the wrap is not taken as far ahead.
    if (static_cast<int32_t>(NetLib_fn_ucSeqGap(ucSeq, p_stList->ucExpected)) > p_stList->lFreeSlots) return 1;
    const int32_t lSlot = fn_lTakeFreeSlot(p_stList, ucSeq, ucCount, p_ucData);
    if (lSlot < 0) return 1;
    p_stList->lHead = lSlot;
    p_stList->lRunLength = 1;
    p_stList->lRunBytes = ucCount;
    return 0;
  }
  int32_t lPrev = -1, lCur = p_stList->lHead;
  int32_t lHoles = 0;
  while (lCur >= 0 && NetLib_fn_bSeqNewer(a_st[lCur].ucSeq, ucSeq)) {
    if (lPrev >= 0 && !NetLib_fn_bSeqFollows(a_st[lPrev].ucSeq, a_st[lCur].ucSeq))
      lHoles += NetLib_fn_ucSeqGap(a_st[lCur].ucSeq, a_st[lPrev].ucSeq) - 1;
    lPrev = lCur;
    lCur = a_st[lCur].lNext;
  }
  if (lPrev >= 0) {
    lHoles += NetLib_fn_ucSeqGap(ucSeq, a_st[lPrev].ucSeq) - 1;
    if (lHoles + NetLib_fn_ucSeqGap(a_st[p_stList->lHead].ucSeq, p_stList->ucExpected) >= p_stList->lFreeSlots)
      return 1;
  }
  if (lCur < 0) {
    const int32_t lSlot = fn_lTakeFreeSlot(p_stList, ucSeq, ucCount, p_ucData);
    if (lSlot < 0) return 1;
    a_st[lPrev].lNext = lSlot;
    if (lHoles == 0) {
      ++p_stList->lRunLength;
      p_stList->lRunBytes += ucCount;
    }
    return 0;
  }
  if (a_st[lCur].ucSeq == ucSeq) return 0; // duplicate
  const int32_t lSlot = fn_lTakeFreeSlot(p_stList, ucSeq, ucCount, p_ucData);
  if (lSlot < 0) return 1;
  if (lPrev < 0) {
    a_st[lSlot].lNext = p_stList->lHead;
    if (NetLib_fn_bSeqFollows(ucSeq, a_st[p_stList->lHead].ucSeq)) {
      ++p_stList->lRunLength;
      p_stList->lRunBytes += ucCount;
    } else {
      p_stList->lRunLength = 1;
      p_stList->lRunBytes = ucCount;
    }
    p_stList->lHead = lSlot;
    return 0;
  }
  a_st[lSlot].lNext = lCur;
  a_st[lPrev].lNext = lSlot;
  if (lHoles == 0) {
    ++p_stList->lRunLength;
    p_stList->lRunBytes += ucCount;
    for (int32_t l = lSlot; a_st[l].lNext >= 0 && NetLib_fn_bSeqFollows(a_st[l].ucSeq, a_st[a_st[l].lNext].ucSeq);
         l = a_st[l].lNext) {
      ++p_stList->lRunLength;
      p_stList->lRunBytes += a_st[a_st[l].lNext].ucCount;
    }
  }
  return 0;
}

uint8_t NetLib_fn_ucReadReceiveList(stSerialReceiveList *p_stList, uint8_t *p_ucOut, uint32_t ulCount) {
  stSerialReorderSlot *a_st = p_stList->a_stSlots;
  if (p_stList->lHead < 0 || a_st[p_stList->lHead].ucSeq != p_stList->ucExpected ||
      ulCount > NetLib_C_ulFrameData * static_cast<uint32_t>(p_stList->lRunLength) ||
      static_cast<int64_t>(ulCount) > p_stList->lRunBytes)
    return 2;
  uint32_t ulWanted = ulCount;
  int32_t lCur = p_stList->lHead;
  while (lCur >= 0 && a_st[lCur].ucCount < ulWanted) {
    stSerialReorderSlot &stS = a_st[lCur];
    std::memcpy(p_ucOut, stS.a_ucData, stS.ucCount);
    p_ucOut += stS.ucCount;
    ulWanted -= stS.ucCount;
    --p_stList->lRunLength;
    p_stList->lRunBytes -= stS.ucCount;
    const int32_t lNext = stS.lNext;
    fn_vFreeSlot(p_stList, lCur);
    lCur = lNext;
  }
  if (lCur >= 0) {
    stSerialReorderSlot &stS = a_st[lCur];
    std::memcpy(p_ucOut, stS.a_ucData, ulWanted);
    stS.ucCount = static_cast<uint8_t>(stS.ucCount - ulWanted);
    p_stList->lRunBytes -= static_cast<int32_t>(ulWanted);
    if (stS.ucCount > 0) {
      std::memmove(stS.a_ucData, stS.a_ucData + ulWanted, stS.ucCount);
      p_stList->ucExpected = stS.ucSeq;
    } else {
      --p_stList->lRunLength;
      p_stList->ucExpected = NetLib_fn_ucNextSeq(stS.ucSeq);
      const int32_t lNext = stS.lNext;
      fn_vFreeSlot(p_stList, lCur);
      lCur = lNext;
    }
  }
  p_stList->lHead = lCur;
  if (p_stList->lRunLength == 0 && lCur >= 0) {
    p_stList->lRunLength = 1;
    p_stList->lRunBytes = a_st[lCur].ucCount;
    for (int32_t l = lCur; a_st[l].lNext >= 0 && NetLib_fn_bSeqFollows(a_st[l].ucSeq, a_st[a_st[l].lNext].ucSeq);
         l = a_st[l].lNext) {
      ++p_stList->lRunLength;
      p_stList->lRunBytes += a_st[a_st[l].lNext].ucCount;
    }
  }
  return 0;
}

// ---- frame handling of one port ----

namespace {

struct stLock {
  PLT_stMutex *p_st;
  explicit stLock(PLT_stMutex *p) : p_st(p) {
    if (p_st) PLT_fn_vLockMutex(p_st);
  }
  ~stLock() {
    if (p_st) PLT_fn_vUnlockMutex(p_st);
  }
  stLock(const stLock &) = delete;
  stLock &operator=(const stLock &) = delete;
};

void fn_vSignal(PLT_stEvent *p_st) {
  if (p_st) PLT_fn_vSetEvent(p_st);
}

void fn_vClearReceiveList(stSerialReceiveList *p_stList) {
  p_stList->ucExpected = 0;
  p_stList->lHead = -1;
  p_stList->lRunLength = p_stList->lRunBytes = 0;
  p_stList->lFreeSlots = static_cast<int32_t>(p_stList->ulCount);
  for (uint32_t i = 0; i < p_stList->ulCount; ++i) {
    p_stList->a_stSlots[i].ucSeq = NetLib_C_ucNoSeq;
    p_stList->a_stSlots[i].lNext = -1;
  }
}

// Both numberings start again. The receiving side forgets what it holds; a packet cut by
// the restart is skipped by the reassembly, which looks for a valid header.
void fn_vRestartNumbering(stSerialPort *p_stPort) {
  stSerialWindow &stAcks = p_stPort->stAckList;
  for (uint32_t i = 0; i < stAcks.ulCount; ++i) stAcks.a_stSlots[i].ucState = NetLib_C_ucSlotFree;
  // The frames not yet acknowledged are numbered again from 0, oldest first, and go out
  // again: the restarted peer takes them as the start of its stream.
  stSerialWindow &stW = p_stPort->stSendWindow;
  uint8_t ucNumber = 0;
  bool a_bKept[256] = {};
  for (;;) {
    int32_t lOldest = -1;
    uint8_t ucOldestAge = 0;
    for (uint32_t i = 0; i < stW.ulCount; ++i) {
      const stSerialSlot &stS = stW.a_stSlots[i];
      if (a_bKept[i] || (stS.ucState != NetLib_C_ucSlotFilled && stS.ucState != NetLib_C_ucSlotSent &&
                         stS.ucState != NetLib_C_ucSlotResend))
        continue;
      const uint8_t ucAge = NetLib_fn_ucSeqGap(p_stPort->ucNextSeq, stS.ucSeq);
      if (lOldest < 0 || ucAge > ucOldestAge) lOldest = static_cast<int32_t>(i), ucOldestAge = ucAge;
    }
    if (lOldest < 0) break;
    stW.a_stSlots[lOldest].ucSeq = ucNumber++;
    a_bKept[lOldest] = true;
  }
  for (uint32_t i = 0; i < stW.ulCount; ++i)
    stW.a_stSlots[i].ucState = a_bKept[i] ? NetLib_C_ucSlotFilled : NetLib_C_ucSlotFree;
  p_stPort->ucNextSeq = ucNumber;
  {
    stLock stL(p_stPort->csReceiveList);
    fn_vClearReceiveList(&p_stPort->stReceiveList);
    ++p_stPort->ulResetsTaken;
  }
  fn_vSignal(p_stPort->hAllAcked);
}

void fn_vBuildReset(uint8_t *p_ucFrame, uint8_t ucKind, uint32_t ulNonce) {
  uint8_t a_ucData[5] = {ucKind, 0, 0, 0, 0};
  NetLib_fn_vWrite32(a_ucData + 1, ulNonce);
  NetLib_fn_vBuildSerialFrame(p_ucFrame, NetLib_C_ucNoSeq, NetLib_C_ucNoSeq, 0, nullptr);
  std::memcpy(p_ucFrame + 6, a_ucData, sizeof a_ucData);
  NetLib_fn_vWrite16(p_ucFrame + 1, NetLib_fn_uwSerialChecksum(p_ucFrame));
}

} // namespace

bool NetLib_fn_bInitSerialLink(stSerialPort *p_stPort, uint32_t ulWindow, uint32_t ulTimeout, uint32_t ulAcks,
                               uint32_t ulReorder) {
  NetLib_fn_vInitSerialWindow(&p_stPort->stSendWindow, ulWindow, ulTimeout);
  NetLib_fn_vInitSerialWindow(&p_stPort->stAckList, ulAcks, ulTimeout);
  NetLib_fn_vInitReceiveList(&p_stPort->stReceiveList, ulReorder);
  p_stPort->ucNextSeq = 0;
  p_stPort->ulInFrameBytes = 0;
  p_stPort->ulOutFrameDone = NetLib_C_ulFrameSize;
  p_stPort->ucQueueWait = 0;
  NetLib_fn_vResetRing(&p_stPort->stOutRing);
  p_stPort->ulResetNonce = p_stPort->ulServedNonce = p_stPort->ulConfirmNonce = 0;
  p_stPort->ulResetSent = 0;
  p_stPort->ucConfirmOwed = p_stPort->ucResetSendNow = 0;
  p_stPort->ulResetsTaken = p_stPort->ulResetsSeen = 0;
  p_stPort->ucLost = 0;
  if (!p_stPort->stSendWindow.ulCount || !p_stPort->stAckList.ulCount || !p_stPort->stReceiveList.ulCount) {
    NetLib_fn_vFreeSerialLink(p_stPort);
    return false;
  }
  return true;
}

void NetLib_fn_vFreeSerialLink(stSerialPort *p_stPort) {
  NetLib_fn_vFreeReceiveList(&p_stPort->stReceiveList);
  NetLib_fn_vFreeSerialWindow(&p_stPort->stAckList);
  NetLib_fn_vFreeSerialWindow(&p_stPort->stSendWindow);
  NetLib_fn_vClearRing(&p_stPort->stOutRing);
  NetLib_fn_vFree(p_stPort->p_stRebuilding);
  p_stPort->p_stRebuilding = p_stPort->p_ucRebuildPos = nullptr;
  p_stPort->ulMissingBytes = p_stPort->ulDiscardBytes = 0;
}

void NetLib_fn_vStartSerialReset(stSerialPort *p_stPort, uint32_t ulNonce) {
  p_stPort->ulResetNonce = ulNonce ? ulNonce : 1;
  p_stPort->ucResetSendNow = 1;
}

bool NetLib_fn_bFillSerialSlot(stSerialPort *p_stPort, uint32_t ulNow) {
  (void)ulNow;
  if (p_stPort->ulResetNonce) return false;
  stLock stL(p_stPort->csOutRing);
  const uint8_t ucSlot = NetLib_fn_ucPickFillSlot(&p_stPort->stSendWindow);
  if (ucSlot == 255) return false;
  stSerialSlot &stS = p_stPort->stSendWindow.a_stSlots[ucSlot];
  uint8_t a_ucData[NetLib_C_ulFrameData];
  const int32_t lGot = NetLib_fn_lRingGet(&p_stPort->stOutRing, a_ucData, NetLib_C_ulFrameData);
  if (lGot < 0) {
    fn_vSignal(p_stPort->hRingDrained);
    return false;
  }
  std::memcpy(stS.a_ucData, a_ucData, static_cast<size_t>(lGot));
  stS.ucCount = static_cast<uint8_t>(lGot);
  stS.ucState = NetLib_C_ucSlotFilled;
  stS.ucSeq = p_stPort->ucNextSeq;
  p_stPort->ucNextSeq = NetLib_fn_ucNextSeq(p_stPort->ucNextSeq);
  return true;
}

uint8_t NetLib_fn_ucNextSerialFrame(stSerialPort *p_stPort, uint32_t ulNow) {
  if (p_stPort->ucConfirmOwed) {
    p_stPort->ucConfirmOwed = 0;
    fn_vBuildReset(p_stPort->aucOutFrame, NetLib_C_ucResetConfirm, p_stPort->ulConfirmNonce);
    return 254;
  }
  if (p_stPort->ulResetNonce) {
    if (!p_stPort->ucResetSendNow &&
        !NetLib_fn_bBefore(p_stPort->ulResetSent + p_stPort->stSendWindow.ulTimeout, ulNow))
      return 255;
    p_stPort->ucResetSendNow = 0;
    p_stPort->ulResetSent = ulNow;
    fn_vBuildReset(p_stPort->aucOutFrame, NetLib_C_ucResetRequest, p_stPort->ulResetNonce);
    return 254;
  }
  const uint8_t ucSlot = NetLib_fn_ucPickSendSlot(&p_stPort->stSendWindow, ulNow);
  const uint8_t ucAck = NetLib_fn_ucTakeAck(&p_stPort->stAckList);
  if (ucSlot != 255) {
    const stSerialSlot &stS = p_stPort->stSendWindow.a_stSlots[ucSlot];
    NetLib_fn_vBuildSerialFrame(p_stPort->aucOutFrame, stS.ucSeq, ucAck, stS.ucCount, stS.a_ucData);
    return ucSlot;
  }
  if (ucAck == NetLib_C_ucNoSeq) return 255;
  NetLib_fn_vBuildSerialFrame(p_stPort->aucOutFrame, NetLib_C_ucNoSeq, ucAck, 0, nullptr);
  return 254;
}

void NetLib_fn_vMarkSerialSent(stSerialPort *p_stPort, uint8_t ucSlot, uint32_t ulNow) {
  if (ucSlot >= p_stPort->stSendWindow.ulCount) return;
  p_stPort->stSendWindow.a_stSlots[ucSlot].ucState = NetLib_C_ucSlotSent;
  p_stPort->stSendWindow.a_stSlots[ucSlot].ulTime = ulNow;
}

void NetLib_fn_vTakeSerialFrame(stSerialPort *p_stPort, const uint8_t *p_ucFrame, uint32_t ulNow) {
  const uint8_t ucSeq = p_ucFrame[3], ucAck = p_ucFrame[4], ucCount = p_ucFrame[5];
  if (ucSeq == NetLib_C_ucNoSeq && ucAck == NetLib_C_ucNoSeq) {
    const uint32_t ulNonce = NetLib_fn_ulRead32(p_ucFrame + 7);
    if (p_ucFrame[6] == NetLib_C_ucResetRequest && ulNonce) {
      if (ulNonce != p_stPort->ulServedNonce) {
        fn_vRestartNumbering(p_stPort);
        p_stPort->ulServedNonce = ulNonce;
      }
      p_stPort->ucConfirmOwed = 1;
      p_stPort->ulConfirmNonce = ulNonce;
    } else if (p_ucFrame[6] == NetLib_C_ucResetConfirm && p_stPort->ulResetNonce && ulNonce == p_stPort->ulResetNonce) {
      p_stPort->ulResetNonce = 0;
    }
    return;
  }
  // While this side's reset is not confirmed, frames of the old numbering are ignored.
  if (p_stPort->ulResetNonce) return;
  if (ucSeq != NetLib_C_ucNoSeq && ucCount <= NetLib_C_ulFrameData) {
    const uint8_t ucSlot = NetLib_fn_ucFindAckSlot(&p_stPort->stAckList, ucSeq);
    if (ucSlot != 255) {
      uint8_t ucKept;
      {
        stLock stL(p_stPort->csReceiveList);
        ucKept = NetLib_fn_ucInsertReceivedFrame(&p_stPort->stReceiveList, ucSeq, ucCount, p_ucFrame + 6);
      }
      if (ucKept == 0) {
        stSerialSlot &stA = p_stPort->stAckList.a_stSlots[ucSlot];
        stA.ucState = NetLib_C_ucSlotAckOwed;
        stA.ucSeq = ucSeq;
        stA.ulTime = ulNow;
        stA.ucCount = ucCount;
        std::memcpy(stA.a_ucData, p_ucFrame + 6, ucCount);
      }
    }
  }
  if (ucAck != NetLib_C_ucNoSeq) {
    const uint8_t ucSent = NetLib_fn_ucFindSentSlot(&p_stPort->stSendWindow, ucAck);
    if (ucSent != 255) {
      p_stPort->stSendWindow.a_stSlots[ucSent].ucState = NetLib_C_ucSlotAcked;
      if (NetLib_fn_ulCountUnacked(&p_stPort->stSendWindow) == 0) fn_vSignal(p_stPort->hAllAcked);
    }
  }
}

uint8_t NetLib_fn_ucReadSerialBytes(stSerialPort *p_stPort, uint8_t *p_ucOut, uint32_t *p_ulCount) {
  stLock stL(p_stPort->csReceiveList);
  const stSerialReceiveList &stR = p_stPort->stReceiveList;
  const uint32_t ulDeliverable =
      stR.lHead >= 0 && stR.a_stSlots[stR.lHead].ucSeq == stR.ucExpected ? static_cast<uint32_t>(stR.lRunBytes) : 0;
  if (*p_ulCount > ulDeliverable) *p_ulCount = ulDeliverable;
  if (*p_ulCount == 0) return 2;
  return NetLib_fn_ucReadReceiveList(&p_stPort->stReceiveList, p_ucOut, *p_ulCount);
}

namespace {
void fn_vUnstage(stSerialPort *p_stPort, uint32_t ulCount) {
  p_stPort->ulStagedBytes -= ulCount;
  std::memmove(p_stPort->p_ucStageBuffer, p_stPort->p_ucStageBuffer + ulCount, p_stPort->ulStagedBytes);
}
// Mend: a packet whose data checksum fails is dropped here. The frame sum does not see a
// byte lost or doubled where the byte moved in is equal to the one moved out, so such a
// frame passes; the packet that holds it never goes up damaged.
bool fn_bHandOut(uint8_t *p_ucPacket, uint8_t **p_p_ucPacket) {
  if (NetLib_fn_ucCheckDataChecksum(p_ucPacket) != NetLib_C_ucOk) {
    NetLib_fn_vDrop(p_ucPacket);
    return false;
  }
  *p_p_ucPacket = p_ucPacket;
  return true;
}
void *fn_p_vCopy(void *p_vTo, const void *p_vFrom, size_t ulSize) {
  const tdfnNetLibCopy p_fn = g_p_stNetLib->p_fnCopy;
  return p_fn ? p_fn(p_vTo, p_vFrom, ulSize) : std::memcpy(p_vTo, p_vFrom, ulSize);
}
} // namespace

uint8_t NetLib_fn_ucReassembleSerial(stSerialPort *p_stPort, uint8_t **p_p_ucPacket) {
  if (!p_stPort->p_ucStageBuffer) return NetLib_C_ucSerialIncomplete;
  {
    stLock stL(p_stPort->csReceiveList);
    if (p_stPort->ulResetsSeen != p_stPort->ulResetsTaken) {
      // The link restarted: the bytes of the old numbering are no stream any more.
      p_stPort->ulResetsSeen = p_stPort->ulResetsTaken;
      p_stPort->ulStagedBytes = 0;
      NetLib_fn_vFree(p_stPort->p_stRebuilding);
      p_stPort->p_stRebuilding = p_stPort->p_ucRebuildPos = nullptr;
      p_stPort->ulMissingBytes = p_stPort->ulDiscardBytes = 0;
    }
  }
  uint32_t ulRead = NetLib_C_ulStageSize - p_stPort->ulStagedBytes;
  NetLib_fn_ucReadSerialBytes(p_stPort, p_stPort->p_ucStageBuffer + p_stPort->ulStagedBytes, &ulRead);
  p_stPort->ulStagedBytes += ulRead;
  for (;;) {
    if (p_stPort->ulStagedBytes == 0) return NetLib_C_ucSerialIncomplete;
    if (p_stPort->ulDiscardBytes) {
      const uint32_t ul = std::min(p_stPort->ulDiscardBytes, p_stPort->ulStagedBytes);
      fn_vUnstage(p_stPort, ul);
      p_stPort->ulDiscardBytes -= ul;
      continue;
    }
    if (p_stPort->p_stRebuilding) {
      const uint32_t ul = std::min(p_stPort->ulStagedBytes, p_stPort->ulMissingBytes);
      fn_p_vCopy(p_stPort->p_ucRebuildPos, p_stPort->p_ucStageBuffer, ul);
      fn_vUnstage(p_stPort, ul);
      p_stPort->p_ucRebuildPos += ul;
      p_stPort->ulMissingBytes -= ul;
      if (p_stPort->ulMissingBytes) return NetLib_C_ucSerialIncomplete;
      uint8_t *p_ucPacket = p_stPort->p_stRebuilding;
      p_stPort->p_stRebuilding = p_stPort->p_ucRebuildPos = nullptr;
      if (fn_bHandOut(p_ucPacket, p_p_ucPacket)) return NetLib_C_ucOk;
      continue;
    }
    if (p_stPort->ulStagedBytes < NetLib_C_ulHeaderSize) return NetLib_C_ucSerialIncomplete;
    uint8_t a_ucHeader[NetLib_C_ulHeaderSize];
    std::memcpy(a_ucHeader, p_stPort->p_ucStageBuffer, NetLib_C_ulHeaderSize);
    if (!NetLib_fn_bTakeHeader(a_ucHeader)) {
      // Mend: bytes that do not begin a packet (its header's checksum fails) are skipped one
      // by one until a header is found, instead of being taken as a packet of any length.
      fn_vUnstage(p_stPort, 1);
      ++g_p_stNetLib->ulDropped;
      continue;
    }
    const uint32_t ulTotal = NetLib_C_ulHeaderSize + NetLib_fn_uwLength(a_ucHeader);
    uint8_t *p_ucPacket = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(ulTotal));
    if (!p_ucPacket) {
      // No memory for this packet: its bytes are skipped, never taken for a new header.
      p_stPort->ulDiscardBytes = ulTotal;
      continue;
    }
    std::memcpy(p_ucPacket, a_ucHeader, NetLib_C_ulHeaderSize);
    const uint32_t ulTake = std::min(ulTotal, p_stPort->ulStagedBytes);
    fn_p_vCopy(p_ucPacket + NetLib_C_ulHeaderSize, p_stPort->p_ucStageBuffer + NetLib_C_ulHeaderSize,
               ulTake - NetLib_C_ulHeaderSize);
    fn_vUnstage(p_stPort, ulTake);
    if (ulTake == ulTotal) {
      if (fn_bHandOut(p_ucPacket, p_p_ucPacket)) return NetLib_C_ucOk;
      continue;
    }
    p_stPort->p_stRebuilding = p_ucPacket;
    p_stPort->p_ucRebuildPos = p_ucPacket + ulTake;
    p_stPort->ulMissingBytes = ulTotal - ulTake;
    return NetLib_C_ucSerialIncomplete;
  }
}
