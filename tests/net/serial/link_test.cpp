// The serial link protocol without devices: sequence arithmetic, frames and the scanner,
// the output ring, the send window and acknowledge list, the reorder list, the packet
// reassembly, and two endpoints joined by an in-memory channel that drops, duplicates,
// reorders and corrupts.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "net/netlib/netlib.h"
#include "net/netlib/netlib_serial.h"
#include "net/netlib/netlib_state.h"
#include "tools/writers/netlib_packet_writer.h"

namespace {

// Packet lists compared without printing every byte: the count and the first difference.
testing::AssertionResult fn_bSamePackets(const std::vector<tdaWrtBytes> &aGot, const std::vector<tdaWrtBytes> &aWant) {
  for (size_t i = 0; i < std::min(aGot.size(), aWant.size()); ++i)
    if (aGot[i] != aWant[i]) {
      size_t ulAt = 0;
      while (ulAt < aGot[i].size() && ulAt < aWant[i].size() && aGot[i][ulAt] == aWant[i][ulAt]) ++ulAt;
      std::string sz;
      for (size_t j = 0; j < 16 && j < aGot[i].size(); ++j)
        sz += std::to_string(aGot[i][j]) + "/" + std::to_string(aWant[i][j]) + " ";
      return testing::AssertionFailure() << sz << "packet " << i << " differs at byte " << ulAt << " ("
                                         << aGot[i].size() << " bytes, " << aWant[i].size() << " expected)";
    }
  if (aGot.size() != aWant.size())
    return testing::AssertionFailure() << aGot.size() << " packets, " << aWant.size() << " expected";
  return testing::AssertionSuccess();
}

class SerialLinkTest : public ::testing::Test {
protected:
  stNetLib *p_stLib = nullptr;
  void SetUp() override {
    p_stLib = NetLib_fn_p_stCreateInstance();
    NetLib_fn_vSelect(p_stLib);
    ASSERT_EQ(NetLib_fn_ucInit(1 << 21, 0, 0), NetLib_C_ucOk);
  }
  void TearDown() override {
    NetLib_fn_vDestroyInstance(p_stLib);
    NetLib_fn_vSelect(nullptr);
  }
  static std::vector<uint8_t> fn_aBytes(uint32_t ulCount, uint8_t ucSeed) {
    std::vector<uint8_t> a(ulCount);
    for (uint32_t i = 0; i < ulCount; ++i) a[i] = static_cast<uint8_t>(i * 13 + ucSeed);
    return a;
  }
  static uint8_t *fn_p_ucCopy(const std::vector<uint8_t> &a) {
    auto *p = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(a.size()));
    std::memcpy(p, a.data(), a.size());
    return p;
  }
};

// ---- sequence numbers ----

TEST(SerialSeqTest, NextFollowsNewerGapAroundTheWrap) {
  struct {
    uint8_t a, b;
    bool bFollows, bNewer;
    uint8_t ucGapAB;
  } const a_st[] = {
      {254, 0, true, true, 254},   {253, 254, true, true, 254},  {254, 255, false, false, 0},
      {0, 1, true, true, 254},     {250, 3, false, true, 247},   {3, 250, false, false, 8},
      {7, 7, false, false, 0},     {0, 127, false, true, 128},   {0, 128, false, false, 127},
      {200, 72, false, true, 128}, {200, 73, false, false, 127},
  };
  for (const auto &st : a_st) {
    SCOPED_TRACE(testing::Message() << int(st.a) << " " << int(st.b));
    EXPECT_EQ(NetLib_fn_bSeqFollows(st.a, st.b), st.bFollows);
    EXPECT_EQ(NetLib_fn_bSeqNewer(st.a, st.b), st.bNewer);
    if (st.b != 255) { EXPECT_EQ(NetLib_fn_ucSeqGap(st.a, st.b), st.ucGapAB); }
  }
  EXPECT_EQ(NetLib_fn_ucNextSeq(254), 0);
  EXPECT_EQ(NetLib_fn_ucNextSeq(0), 1);
}

TEST(SerialSeqTest, OneCyclicRuleForEveryPair) {
  for (int a = 0; a < 255; ++a) {
    const uint8_t ucA = static_cast<uint8_t>(a);
    EXPECT_TRUE(NetLib_fn_bSeqFollows(ucA, NetLib_fn_ucNextSeq(ucA)));
    EXPECT_TRUE(NetLib_fn_bSeqNewer(ucA, NetLib_fn_ucNextSeq(ucA)));
    EXPECT_EQ(NetLib_fn_ucSeqGap(NetLib_fn_ucNextSeq(ucA), ucA), 1);
    for (int b = 0; b < 255; ++b) {
      const uint8_t ucB = static_cast<uint8_t>(b);
      const uint8_t ucForward = NetLib_fn_ucSeqGap(ucB, ucA); // steps from a to b
      ASSERT_EQ(NetLib_fn_bSeqNewer(ucA, ucB), ucForward >= 1 && ucForward <= 127) << a << " " << b;
      ASSERT_EQ(static_cast<uint32_t>(ucForward + NetLib_fn_ucSeqGap(ucA, ucB)) % 255, 0u) << a << " " << b;
      if (a != b) { ASSERT_NE(NetLib_fn_bSeqNewer(ucA, ucB), NetLib_fn_bSeqNewer(ucB, ucA)) << a << " " << b; }
      // Counting forwards with next() reaches b after exactly the gap's steps.
      uint8_t ucStep = ucA;
      for (int i = 0; i < ucForward; ++i) ucStep = NetLib_fn_ucNextSeq(ucStep);
      ASSERT_EQ(ucStep, ucB);
    }
  }
}

// ---- frames ----

TEST(SerialFrameTest, AnAcknowledgementFrameForSevenHasTheStatedBytes) {
  uint8_t a_ucFrame[36];
  NetLib_fn_vBuildSerialFrame(a_ucFrame, 255, 7, 0, nullptr);
  const uint8_t a_ucHead[6] = {0xA3, 0x06, 0x01, 0xFF, 0x07, 0x00};
  EXPECT_EQ(std::memcmp(a_ucFrame, a_ucHead, 6), 0);
  for (int i = 6; i < 36; ++i) EXPECT_EQ(a_ucFrame[i], 0) << i;
  EXPECT_EQ(NetLib_fn_uwSerialChecksum(a_ucFrame), 255 + 7);
}

TEST(SerialFrameTest, TheScannerSkipsGarbageBadChecksumsAndOverlongCounts) {
  uint8_t a_ucGood[36], a_ucLong[36];
  const uint8_t a_ucData[30] = {1, 2, 3};
  NetLib_fn_vBuildSerialFrame(a_ucGood, 4, 255, 3, a_ucData);
  NetLib_fn_vBuildSerialFrame(a_ucLong, 5, 255, 30, a_ucData);
  a_ucLong[5] = 31; // a count past 30 with a checksum that matches
  NetLib_fn_vWrite16(a_ucLong + 1, NetLib_fn_uwSerialChecksum(a_ucLong));
  std::vector<uint8_t> a = {0xA3, 0x00, 0xA3, 0x11};
  a.insert(a.end(), a_ucLong, a_ucLong + 36);
  std::vector<uint8_t> aBad(a_ucGood, a_ucGood + 36);
  aBad[10] ^= 0x40;
  a.insert(a.end(), aBad.begin(), aBad.end());
  const size_t ulGoodAt = a.size();
  a.insert(a.end(), a_ucGood, a_ucGood + 36);
  uint32_t ulAt = 0;
  ASSERT_TRUE(NetLib_fn_bFindSerialFrame(a.data(), static_cast<uint32_t>(a.size()), &ulAt));
  EXPECT_EQ(ulAt, ulGoodAt);
  // Without a whole frame, all but the last 35 bytes are given up.
  EXPECT_FALSE(NetLib_fn_bFindSerialFrame(a.data(), static_cast<uint32_t>(ulGoodAt + 35), &ulAt));
  EXPECT_EQ(ulAt, ulGoodAt);
  EXPECT_FALSE(NetLib_fn_bFindSerialFrame(a.data(), 20, &ulAt));
  EXPECT_EQ(ulAt, 0u);
}

TEST(SerialFrameTest, AFullFrameIsTakenOnlyWhenWhatFollowsShowsItWhole) {
  // A full frame has no padding to show a byte lost on the line; the frame behind it does.
  uint8_t a_ucData[30], a_ucMarkEnd[30];
  for (int i = 0; i < 30; ++i) a_ucData[i] = static_cast<uint8_t>(i + 1);
  a_ucData[10] = 0xA3; // lost below: the next frame's mark moves in and the sum still matches
  std::memcpy(a_ucMarkEnd, a_ucData, 30);
  a_ucMarkEnd[29] = 0xA3; // a whole frame that ends as a damaged one would
  uint8_t a_ucFull[36], a_ucMarked[36], a_ucNext[36], a_ucLast[36];
  NetLib_fn_vBuildSerialFrame(a_ucFull, 1, 255, 30, a_ucData);
  NetLib_fn_vBuildSerialFrame(a_ucMarked, 1, 255, 30, a_ucMarkEnd);
  NetLib_fn_vBuildSerialFrame(a_ucNext, 2, 9, 4, a_ucData);
  NetLib_fn_vBuildSerialFrame(a_ucLast, 3, 255, 0, nullptr);
  typedef std::vector<uint8_t> tdaBytes;
  const tdaBytes aFull(a_ucFull, a_ucFull + 36), aMarked(a_ucMarked, a_ucMarked + 36), aNext(a_ucNext, a_ucNext + 36),
      aLast(a_ucLast, a_ucLast + 36);
  auto fn_a = [](std::initializer_list<tdaBytes> a_a) {
    tdaBytes a;
    for (const tdaBytes &aPart : a_a) a.insert(a.end(), aPart.begin(), aPart.end());
    return a;
  };
  tdaBytes aLostMark = aFull; // the 0xA3 data byte lost
  aLostMark.erase(aLostMark.begin() + 16);
  tdaBytes aNextHeadless(aNext.begin() + 1, aNext.end()); // the next frame lost its mark too...
  tdaBytes aLostSum = aFull;                              // ...and the byte this one lost equals the byte that moved in
  aLostSum[20] = aNext[1];
  NetLib_fn_vWrite16(aLostSum.data() + 1, NetLib_fn_uwSerialChecksum(aLostSum.data()));
  const tdaBytes aLostSumWhole = aLostSum;
  aLostSum.erase(aLostSum.begin() + 20);
  tdaBytes aMarkedLost = aMarked; // the end mark frame, with a 0xA3 lost and a mark pulled in
  aMarkedLost.erase(aMarkedLost.begin() + 16);
  struct {
    const char *szCase;
    tdaBytes a;
    bool bFound;
    uint32_t ulAt;
    uint8_t ucSeq;
  } const a_st[] = {
      {"full frame, next frame behind", fn_a({aFull, aNext}), true, 0, 1},
      {"full frame alone: waits for the byte behind", aFull, false, 0, 0},
      {"full frame and a mark", fn_a({aFull, {0xA3}}), true, 0, 1},
      {"full frame and a byte that is no mark", fn_a({aFull, {0x00}}), false, 2, 0},
      {"lost byte equal to the next mark", fn_a({aLostMark, aNext, aLast}), true, 35, 2},
      {"lost byte equal to the byte behind a lost mark", fn_a({aLostSum, aNextHeadless, aLast}), true, 70, 3},
      {"mark at the end, whole frame behind", fn_a({aMarked, aNext}), true, 0, 1},
      {"mark at the end, waits for a whole frame", fn_a({aMarked, aNext}), false, 0, 0},
      {"mark at the end lent to a frame behind that lost its own", fn_a({aMarked, aNextHeadless, aLast}), true, 35, 2},
      {"mark at the end after a lost byte", fn_a({aMarkedLost, aNext, aLast}), true, 35, 2},
  };
  ASSERT_EQ(NetLib_fn_uwRead16(aLostSumWhole.data() + 1), NetLib_fn_uwSerialChecksum(aLostSumWhole.data()));
  for (const tdaBytes &a : {fn_a({aLostMark, aNext}), fn_a({aLostSum, aNextHeadless}), fn_a({aMarkedLost, aNext})})
    ASSERT_EQ(NetLib_fn_uwRead16(a.data() + 1), NetLib_fn_uwSerialChecksum(a.data())); // the sums still match
  for (const auto &st : a_st) {
    SCOPED_TRACE(st.szCase);
    // The waiting case sees only part of the frame behind.
    const uint32_t ulCount = std::strstr(st.szCase, "waits for a whole") ? 71u : static_cast<uint32_t>(st.a.size());
    uint32_t ulAt = 99;
    EXPECT_EQ(NetLib_fn_bFindSerialFrame(st.a.data(), ulCount, &ulAt), st.bFound);
    EXPECT_EQ(ulAt, st.ulAt);
    if (st.bFound) { EXPECT_EQ(st.a[ulAt + 3], st.ucSeq); }
  }
}

// ---- output ring ----

TEST(SerialFrameTest, AByteLostOrDoubledInAPartFilledFrameIsCaughtThoughTheSumMatches) {
  // The sum does not see a byte moved: a lost byte equal to the mark that follows, or a
  // doubled zero, keep it; the bytes past the count show the damage.
  const uint8_t a_ucData[30] = {5, 0xA3, 9, 0, 7};
  uint8_t a_ucFrame[36], a_ucNext[36];
  NetLib_fn_vBuildSerialFrame(a_ucFrame, 1, 255, 5, a_ucData);
  NetLib_fn_vBuildSerialFrame(a_ucNext, 2, 255, 0, nullptr);
  std::vector<uint8_t> aLost(a_ucFrame, a_ucFrame + 36);
  aLost.erase(aLost.begin() + 7); // the 0xA3 data byte; the next frame's mark moves in
  aLost.insert(aLost.end(), a_ucNext, a_ucNext + 36);
  std::vector<uint8_t> aDoubled(a_ucFrame, a_ucFrame + 36);
  aDoubled.insert(aDoubled.begin() + 9, 0); // a zero doubled; a zero of the padding drops out
  aDoubled.insert(aDoubled.end(), a_ucNext, a_ucNext + 36);
  for (const std::vector<uint8_t> &a : {aLost, aDoubled}) {
    EXPECT_EQ(NetLib_fn_uwRead16(a.data() + 1), NetLib_fn_uwSerialChecksum(a.data())); // the sum still matches
    uint32_t ulAt = 0;
    ASSERT_TRUE(NetLib_fn_bFindSerialFrame(a.data(), static_cast<uint32_t>(a.size()), &ulAt));
    EXPECT_EQ(a[ulAt + 3], 2); // only the next frame is taken
  }
}

TEST_F(SerialLinkTest, TheRingCopies299TakesOver300AndRefusesWhileDraining) {
  stSerialRing stR;
  NetLib_fn_vResetRing(&stR);
  const std::vector<uint8_t> a299 = fn_aBytes(299, 1), a300 = fn_aBytes(300, 2), a10 = fn_aBytes(10, 3);
  uint8_t *p_uc299 = fn_p_ucCopy(a299);
  EXPECT_EQ(NetLib_fn_ucRingPut(&stR, p_uc299, 299), 0);
  NetLib_fn_vFree(p_uc299);
  EXPECT_EQ(NetLib_fn_ulRingUsed(&stR), 299u);
  EXPECT_EQ(NetLib_fn_ulRingFree(&stR), 0u);
  uint8_t *p_uc10 = fn_p_ucCopy(a10);
  EXPECT_EQ(NetLib_fn_ucRingPut(&stR, p_uc10, 10), 2);
  std::vector<uint8_t> aOut(400);
  EXPECT_EQ(NetLib_fn_lRingGet(&stR, aOut.data(), 400), 299);
  EXPECT_EQ(std::vector<uint8_t>(aOut.begin(), aOut.begin() + 299), a299);
  EXPECT_EQ(NetLib_fn_lRingGet(&stR, aOut.data(), 5), -1);

  uint8_t *p_uc300 = fn_p_ucCopy(a300);
  EXPECT_EQ(NetLib_fn_ucRingPut(&stR, p_uc300, 300), 1);
  EXPECT_EQ(stR.p_ucOverflow, p_uc300);
  EXPECT_EQ(stR.ulOverflowMoved, 299u);
  EXPECT_EQ(NetLib_fn_ucRingPut(&stR, p_uc10, 10), 2); // refused while the buffer drains
  std::vector<uint8_t> aGot;
  for (;;) {
    const int32_t l = NetLib_fn_lRingGet(&stR, aOut.data(), 30);
    if (l < 0) break;
    aGot.insert(aGot.end(), aOut.begin(), aOut.begin() + l);
  }
  EXPECT_EQ(aGot, a300);
  EXPECT_EQ(stR.p_ucOverflow, nullptr);
  EXPECT_EQ(NetLib_fn_ucRingPut(&stR, p_uc10, 10), 0); // also releases the drained buffer
  EXPECT_EQ(stR.p_ucSpent, nullptr);
  NetLib_fn_vFree(p_uc10);
  NetLib_fn_vClearRing(&stR);
}

// ---- send window and acknowledge list ----

TEST_F(SerialLinkTest, WindowSlotsArePickedAsStated) {
  stSerialWindow stW;
  NetLib_fn_vInitSerialWindow(&stW, 4, 35);
  ASSERT_EQ(stW.ulCount, 4u);
  EXPECT_EQ(NetLib_fn_ucPickFillSlot(&stW), 0);
  stSerialSlot *a = stW.a_stSlots;
  a[0] = {100, 9, NetLib_C_ucSlotSent, 1, {}};
  a[1] = {50, 7, NetLib_C_ucSlotAcked, 1, {}};
  a[2] = {40, 8, NetLib_C_ucSlotAcked, 1, {}};
  a[3] = {10, 4, NetLib_C_ucSlotFilled, 1, {}};
  EXPECT_EQ(NetLib_fn_ucPickFillSlot(&stW), 2); // the acknowledged slot with the smallest time
  EXPECT_EQ(NetLib_fn_ulCountUnacked(&stW), 2u);
  // Before the time-out the filled slot goes; after it the sent one is due again.
  EXPECT_EQ(NetLib_fn_ucPickSendSlot(&stW, 135), 3);
  EXPECT_EQ(a[0].ucState, NetLib_C_ucSlotSent);
  EXPECT_EQ(NetLib_fn_ucPickSendSlot(&stW, 136), 0);
  EXPECT_EQ(a[0].ucState, NetLib_C_ucSlotResend);
  // Filled slots go by the smallest sequence number as a plain byte.
  a[0].ucState = NetLib_C_ucSlotAcked;
  a[1] = {0, 200, NetLib_C_ucSlotFilled, 1, {}};
  EXPECT_EQ(NetLib_fn_ucPickSendSlot(&stW, 136), 3);
  EXPECT_EQ(NetLib_fn_ucFindSentSlot(&stW, 9), 255);
  a[2].ucState = NetLib_C_ucSlotResend;
  EXPECT_EQ(NetLib_fn_ucFindSentSlot(&stW, 8), 2);
  for (int i = 0; i < 4; ++i) a[i].ucState = NetLib_C_ucSlotFilled;
  EXPECT_EQ(NetLib_fn_ucPickFillSlot(&stW), 255);
  NetLib_fn_vFreeSerialWindow(&stW);
}

TEST_F(SerialLinkTest, AcknowledgementsGoOldestFirstAndSlotsAreReused) {
  stSerialWindow stL;
  NetLib_fn_vInitSerialWindow(&stL, 4, 35);
  stSerialSlot *a = stL.a_stSlots;
  a[0] = {5, 3, NetLib_C_ucSlotAckOwed, 0, {}};
  a[1] = {6, 254, NetLib_C_ucSlotAckOwed, 0, {}};
  a[2] = {7, 1, NetLib_C_ucSlotAckOwed, 0, {}};
  a[3] = {1, 0, NetLib_C_ucSlotAcked, 0, {}};
  EXPECT_EQ(NetLib_fn_ucFindAckSlot(&stL, 1), 2); // already owing for the same number
  EXPECT_EQ(NetLib_fn_ucFindAckSlot(&stL, 9), 3);
  EXPECT_EQ(NetLib_fn_ucTakeAck(&stL), 254); // 254 comes before 1 and 3 across the wrap
  EXPECT_EQ(NetLib_fn_ucTakeAck(&stL), 1);
  EXPECT_EQ(NetLib_fn_ucTakeAck(&stL), 3);
  EXPECT_EQ(NetLib_fn_ucTakeAck(&stL), 255);
  a[3].ucState = NetLib_C_ucSlotAckOwed;
  for (int i = 0; i < 3; ++i) a[i].ucState = NetLib_C_ucSlotAckOwed;
  EXPECT_EQ(NetLib_fn_ucFindAckSlot(&stL, 9), 255); // all owe: the frame goes unacknowledged
  NetLib_fn_vFreeSerialWindow(&stL);
}

// ---- reorder list ----

class SerialReorderTest : public SerialLinkTest {
protected:
  stSerialReceiveList stR{};
  void SetUp() override {
    SerialLinkTest::SetUp();
    NetLib_fn_vInitReceiveList(&stR, 11);
  }
  void TearDown() override {
    NetLib_fn_vFreeReceiveList(&stR);
    SerialLinkTest::TearDown();
  }
  uint8_t fn_ucInsert(uint8_t ucSeq, uint8_t ucCount = 30) {
    const std::vector<uint8_t> a = fn_aBytes(30, ucSeq);
    return NetLib_fn_ucInsertReceivedFrame(&stR, ucSeq, ucCount, a.data());
  }
  std::vector<uint8_t> fn_aChain() const {
    std::vector<uint8_t> a;
    for (int32_t l = stR.lHead; l >= 0; l = stR.a_stSlots[l].lNext) a.push_back(stR.a_stSlots[l].ucSeq);
    return a;
  }
};

TEST_F(SerialReorderTest, FramesTwoZeroOneEndAsOneRun) {
  EXPECT_EQ(fn_ucInsert(2, 5), 0);
  EXPECT_EQ(fn_ucInsert(0, 7), 0);
  EXPECT_EQ(stR.lRunLength, 1);
  EXPECT_EQ(fn_ucInsert(1, 9), 0);
  EXPECT_EQ(fn_aChain(), (std::vector<uint8_t>{0, 1, 2}));
  EXPECT_EQ(stR.lRunLength, 3);
  EXPECT_EQ(stR.lRunBytes, 5 + 7 + 9);
  EXPECT_EQ(stR.lFreeSlots, 8);
}

TEST_F(SerialReorderTest, StaleFramesAreAcknowledgedButNotKeptAndDuplicatesChangeNothing) {
  ASSERT_EQ(fn_ucInsert(0), 0);
  uint8_t a[30];
  ASSERT_EQ(NetLib_fn_ucReadReceiveList(&stR, a, 30), 0);
  EXPECT_EQ(stR.ucExpected, 1);
  EXPECT_EQ(fn_ucInsert(0), 0); // older than expected: answered 0, not stored
  EXPECT_EQ(stR.lHead, -1);
  EXPECT_EQ(stR.lFreeSlots, 11);
  ASSERT_EQ(fn_ucInsert(3, 4), 0);
  ASSERT_EQ(fn_ucInsert(1, 6), 0);
  const stSerialReceiveList stBefore = stR;
  EXPECT_EQ(fn_ucInsert(3, 20), 0);
  EXPECT_EQ(fn_ucInsert(1, 20), 0);
  EXPECT_EQ(fn_aChain(), (std::vector<uint8_t>{1, 3}));
  EXPECT_EQ(stR.lRunLength, stBefore.lRunLength);
  EXPECT_EQ(stR.lRunBytes, stBefore.lRunBytes);
  EXPECT_EQ(stR.lFreeSlots, stBefore.lFreeSlots);
}

TEST_F(SerialReorderTest, ElevenSlotsRefuseFrameTwelveAndKeepFrameTen) {
  EXPECT_EQ(fn_ucInsert(12), 1);
  EXPECT_EQ(stR.lHead, -1);
  EXPECT_EQ(fn_ucInsert(10), 0);
  EXPECT_EQ(fn_aChain(), (std::vector<uint8_t>{10}));
}

// At the limit: into an empty list a frame may be as many steps ahead as there are free
// slots (frame 11 is kept); behind a held frame the holes before it must leave a slot
// free (with frame 0 held, frame 11 is refused and frame 10 kept).
TEST_F(SerialReorderTest, FrameElevenIsKeptAloneAndRefusedBehindFrameZero) {
  struct stCase {
    int32_t lHeld; // -1: the list is empty
    uint8_t ucSeq, ucAnswer;
  };
  for (const stCase &c : {stCase{-1, 11, 0}, {0, 11, 1}, {0, 10, 0}}) {
    NetLib_fn_vFreeReceiveList(&stR);
    NetLib_fn_vInitReceiveList(&stR, 11);
    if (c.lHeld >= 0) { ASSERT_EQ(fn_ucInsert(static_cast<uint8_t>(c.lHeld)), 0); }
    EXPECT_EQ(fn_ucInsert(c.ucSeq), c.ucAnswer) << "frame " << int(c.ucSeq) << " behind " << c.lHeld;
    const std::vector<uint8_t> a = fn_aChain();
    EXPECT_EQ(!a.empty() && a.back() == c.ucSeq, c.ucAnswer == 0) << "frame " << int(c.ucSeq) << " behind " << c.lHeld;
  }
}

TEST_F(SerialReorderTest, TheLimitCountsAcrossTheWrap) {
  // Expected 250 (after reading 250 frames): frame 5 is 10 steps ahead and is kept, 7 is 12
  // steps ahead and is refused.
  stR.ucExpected = 250;
  EXPECT_EQ(fn_ucInsert(7), 1);
  EXPECT_EQ(fn_ucInsert(5), 0);
  EXPECT_EQ(fn_ucInsert(252), 0);
  EXPECT_EQ(fn_ucInsert(250), 0);
  EXPECT_EQ(fn_aChain(), (std::vector<uint8_t>{250, 252, 5}));
  EXPECT_EQ(stR.lRunLength, 1);
  for (uint8_t uc : {251, 253, 254, 0, 1, 2, 3, 4}) EXPECT_EQ(fn_ucInsert(uc), 0) << int(uc);
  EXPECT_EQ(stR.lRunLength, 11);
  EXPECT_EQ(stR.lFreeSlots, 0);
}

TEST_F(SerialReorderTest, ReadingFortyFiveBytesFromTwoFullFrames) {
  ASSERT_EQ(fn_ucInsert(0), 0);
  ASSERT_EQ(fn_ucInsert(1), 0);
  uint8_t a[60] = {};
  EXPECT_EQ(NetLib_fn_ucReadReceiveList(&stR, a, 61 - 0), 2); // more than the run holds
  ASSERT_EQ(NetLib_fn_ucReadReceiveList(&stR, a, 45), 0);
  const std::vector<uint8_t> a0 = fn_aBytes(30, 0), a1 = fn_aBytes(30, 1);
  EXPECT_EQ(std::memcmp(a, a0.data(), 30), 0);
  EXPECT_EQ(std::memcmp(a + 30, a1.data(), 15), 0);
  EXPECT_EQ(stR.ucExpected, 1);
  EXPECT_EQ(fn_aChain(), (std::vector<uint8_t>{1}));
  const stSerialReorderSlot &stS = stR.a_stSlots[stR.lHead];
  EXPECT_EQ(stS.ucCount, 15);
  EXPECT_EQ(std::memcmp(stS.a_ucData, a1.data() + 15, 15), 0);
  EXPECT_EQ(stR.lRunBytes, 15);
  EXPECT_EQ(stR.lRunLength, 1);
  ASSERT_EQ(NetLib_fn_ucReadReceiveList(&stR, a, 15), 0);
  EXPECT_EQ(stR.ucExpected, 2);
  EXPECT_EQ(stR.lHead, -1);
  EXPECT_EQ(stR.lFreeSlots, 11);
}

// ---- two endpoints over an in-memory channel ----

// One direction of a cable: whole frames in flight, each damaged or not on the way.
struct stChannel {
  std::deque<std::vector<uint8_t>> a_aFrames;
  std::vector<uint8_t> a_ucArrived;
};

struct stEndpoint {
  stSerialPort stPort{};
  std::vector<uint8_t> a_ucInBytes;
};

class SerialChannelTest : public SerialLinkTest {
protected:
  std::mt19937 stRng{12345};
  double dDrop = 0, dDuplicate = 0, dSwap = 0, dCorrupt = 0, dLoseByte = 0;
  double dByteLoss = 0; // each byte of a frame lost on its own

  void fn_vOpen(stEndpoint *p_st, uint32_t ulNonce) {
    ASSERT_TRUE(NetLib_fn_bInitSerialLink(&p_st->stPort, 4, 35, 4, 11));
    p_st->stPort.p_ucStageBuffer = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(NetLib_C_ulStageSize));
    p_st->stPort.ulStagedBytes = 0;
    p_st->a_ucInBytes.clear();
    if (ulNonce) NetLib_fn_vStartSerialReset(&p_st->stPort, ulNonce);
  }
  void fn_vClose(stEndpoint *p_st) {
    NetLib_fn_vFreeSerialLink(&p_st->stPort);
    NetLib_fn_vFree(p_st->stPort.p_ucStageBuffer);
    p_st->stPort.p_ucStageBuffer = nullptr;
  }
  bool fn_bChance(double d) { return std::uniform_real_distribution<double>(0, 1)(stRng) < d; }
  // One send step: a frame goes into the channel, damaged as the rates say.
  void fn_vSend(stEndpoint *p_st, stChannel *p_stC, uint32_t ulNow) {
    NetLib_fn_bFillSerialSlot(&p_st->stPort, ulNow);
    const uint8_t ucSlot = NetLib_fn_ucNextSerialFrame(&p_st->stPort, ulNow);
    if (ucSlot == 255) return;
    if (ucSlot < 254) NetLib_fn_vMarkSerialSent(&p_st->stPort, ucSlot, ulNow);
    std::vector<uint8_t> a(p_st->stPort.aucOutFrame, p_st->stPort.aucOutFrame + 36);
    if (fn_bChance(dDrop)) return;
    if (fn_bChance(dCorrupt)) a[std::uniform_int_distribution<size_t>(0, 35)(stRng)] ^= 0x5A;
    if (fn_bChance(dLoseByte)) a.erase(a.begin() + std::uniform_int_distribution<long>(0, 35)(stRng));
    for (size_t i = a.size(); dByteLoss > 0 && i-- > 0;)
      if (fn_bChance(dByteLoss)) a.erase(a.begin() + static_cast<long>(i));
    p_stC->a_aFrames.push_back(a);
    if (fn_bChance(dDuplicate)) p_stC->a_aFrames.push_back(a);
    if (p_stC->a_aFrames.size() >= 2 && fn_bChance(dSwap))
      std::swap(p_stC->a_aFrames[p_stC->a_aFrames.size() - 1], p_stC->a_aFrames[p_stC->a_aFrames.size() - 2]);
  }
  // The channel's bytes reach the far end, whose scanner finds the frames.
  void fn_vDeliver(stChannel *p_stC, stEndpoint *p_st, uint32_t ulNow) {
    while (!p_stC->a_aFrames.empty()) {
      p_st->a_ucInBytes.insert(p_st->a_ucInBytes.end(), p_stC->a_aFrames.front().begin(),
                               p_stC->a_aFrames.front().end());
      p_stC->a_aFrames.pop_front();
    }
    for (;;) {
      uint32_t ulAt = 0;
      const bool bFound =
          NetLib_fn_bFindSerialFrame(p_st->a_ucInBytes.data(), static_cast<uint32_t>(p_st->a_ucInBytes.size()), &ulAt);
      p_st->a_ucInBytes.erase(p_st->a_ucInBytes.begin(), p_st->a_ucInBytes.begin() + ulAt);
      if (!bFound) break;
      NetLib_fn_vTakeSerialFrame(&p_st->stPort, p_st->a_ucInBytes.data(), ulNow);
      p_st->a_ucInBytes.erase(p_st->a_ucInBytes.begin(), p_st->a_ucInBytes.begin() + 36);
    }
  }
  static tdaWrtBytes fn_aPacket(uint32_t ulNumber, uint16_t uwLength) {
    stWrtNetPacket stP;
    stP.ucSource = 3;
    stP.a_ucData.resize(uwLength);
    for (uint16_t i = 0; i < uwLength; ++i) stP.a_ucData[i] = static_cast<uint8_t>(ulNumber * 31 + i);
    if (uwLength >= 4) NetLib_fn_vWrite32(stP.a_ucData.data(), ulNumber);
    return WRT_fn_aNetPacket(stP);
  }
  // Runs both directions until every packet has arrived (or the step limit); answers the
  // packets each side received, as bytes.
  void fn_vRun(stEndpoint *p_stA, stEndpoint *p_stB, std::vector<tdaWrtBytes> a_aToB, std::vector<tdaWrtBytes> a_aToA,
               std::vector<tdaWrtBytes> *p_aAtB, std::vector<tdaWrtBytes> *p_aAtA, uint32_t ulSteps = 200000,
               uint32_t ulReadEvery = 1) {
    stChannel stAB, stBA;
    size_t ulNextToB = 0, ulNextToA = 0;
    for (uint32_t ulNow = 1000; ulNow < 1000 + ulSteps; ++ulNow) {
      auto fn_vFeed = [&](stEndpoint *p_st, std::vector<tdaWrtBytes> &a_a, size_t &ulNext) {
        while (ulNext < a_a.size()) {
          uint8_t *p = fn_p_ucCopy(a_a[ulNext]);
          const uint8_t uc = NetLib_fn_ucRingPut(&p_st->stPort.stOutRing, p, static_cast<uint32_t>(a_a[ulNext].size()));
          if (uc == 2) {
            NetLib_fn_vFree(p);
            break;
          }
          if (uc == 0) NetLib_fn_vFree(p);
          ++ulNext;
        }
      };
      fn_vFeed(p_stA, a_aToB, ulNextToB);
      fn_vFeed(p_stB, a_aToA, ulNextToA);
      fn_vSend(p_stA, &stAB, ulNow);
      fn_vSend(p_stB, &stBA, ulNow);
      if (ulNow % 3 == 0) {
        fn_vDeliver(&stAB, p_stB, ulNow);
        fn_vDeliver(&stBA, p_stA, ulNow);
      }
      if (ulNow % ulReadEvery != 0) continue;
      for (auto [p_st, p_a] : {std::pair{p_stB, p_aAtB}, std::pair{p_stA, p_aAtA}}) {
        uint8_t *p_ucPacket = nullptr;
        while (NetLib_fn_ucReassembleSerial(&p_st->stPort, &p_ucPacket) == 0) {
          p_a->emplace_back(p_ucPacket, p_ucPacket + NetLib_fn_ulPacketSize(p_ucPacket));
          NetLib_fn_vFree(p_ucPacket);
        }
      }
      if (p_aAtB->size() >= a_aToB.size() && p_aAtA->size() >= a_aToA.size()) break;
    }
  }
};

TEST_F(SerialChannelTest, EveryPacketArrivesOnceAndInOrderThroughADamagingChannel) {
  struct {
    double dDrop, dDuplicate, dSwap, dCorrupt, dLoseByte;
  } const a_st[] = {{0, 0, 0, 0, 0},   {0.1, 0, 0, 0, 0}, {0, 0.2, 0, 0, 0},
                    {0, 0, 0.3, 0, 0}, {0, 0, 0, 0.2, 0}, {0.05, 0.05, 0.1, 0.1, 0}};
  uint32_t ulSeed = 1;
  for (const auto &stRates : a_st) {
    SCOPED_TRACE(testing::Message() << stRates.dDrop << " " << stRates.dDuplicate << " " << stRates.dSwap << " "
                                    << stRates.dCorrupt << " " << stRates.dLoseByte);
    stRng.seed(ulSeed++);
    dDrop = stRates.dDrop, dDuplicate = stRates.dDuplicate, dSwap = stRates.dSwap, dCorrupt = stRates.dCorrupt;
    dLoseByte = stRates.dLoseByte;
    stEndpoint stA, stB;
    fn_vOpen(&stA, 0);
    fn_vOpen(&stB, 0);
    std::vector<tdaWrtBytes> aToB, aToA, aAtB, aAtA;
    std::uniform_int_distribution<int> stLength(0, 700);
    for (uint32_t i = 0; i < 120; ++i) aToB.push_back(fn_aPacket(i, static_cast<uint16_t>(stLength(stRng))));
    for (uint32_t i = 0; i < 60; ++i) aToA.push_back(fn_aPacket(1000 + i, static_cast<uint16_t>(stLength(stRng) / 3)));
    fn_vRun(&stA, &stB, aToB, aToA, &aAtB, &aAtA);
    EXPECT_TRUE(fn_bSamePackets(aAtB, aToB));
    EXPECT_TRUE(fn_bSamePackets(aAtA, aToA));
    fn_vClose(&stA);
    fn_vClose(&stB);
  }
}

TEST_F(SerialChannelTest, EveryPacketArrivesOnceAndInOrderThroughALineThatLosesOneByteInTwenty) {
  // Full frames, a third of their bytes marks: a frame that lost bytes keeps its sum as
  // often as the line allows, and is still never taken.
  for (uint32_t ulSeed : {1u, 2u, 3u}) {
    SCOPED_TRACE(ulSeed);
    stRng.seed(ulSeed);
    dByteLoss = 0.05;
    stEndpoint stA, stB;
    fn_vOpen(&stA, 0);
    fn_vOpen(&stB, 0);
    std::vector<tdaWrtBytes> aToB, aToA, aAtB, aAtA;
    std::uniform_int_distribution<int> stByte(0, 255), stLength(20, 120);
    for (uint32_t i = 0; i < 250; ++i) {
      stWrtNetPacket stP;
      stP.ucSource = 3;
      stP.a_ucData.resize(static_cast<size_t>(stLength(stRng)));
      for (size_t k = 0; k < stP.a_ucData.size(); ++k)
        stP.a_ucData[k] = k % 3 == 0 ? 0xA3 : static_cast<uint8_t>(stByte(stRng));
      NetLib_fn_vWrite32(stP.a_ucData.data(), i);
      aToB.push_back(WRT_fn_aNetPacket(stP));
    }
    for (uint32_t i = 0; i < 40; ++i) aToA.push_back(fn_aPacket(3000 + i, 30));
    fn_vRun(&stA, &stB, aToB, aToA, &aAtB, &aAtA, 1000000);
    EXPECT_TRUE(fn_bSamePackets(aAtB, aToB));
    EXPECT_TRUE(fn_bSamePackets(aAtA, aToA));
    EXPECT_EQ(NetLib_fn_ulGetDropCount(), 0u); // no damaged packet was found and dropped either
    fn_vClose(&stA);
    fn_vClose(&stB);
  }
}

TEST_F(SerialChannelTest, ASlowReaderLosesNothing) {
  // The receiving side reads only now and then: its reorder list fills, frames are refused
  // and repeated, and a read may take part of a frame.
  for (uint32_t ulEvery : {7u, 50u, 400u}) {
    SCOPED_TRACE(ulEvery);
    stRng.seed(ulEvery);
    dCorrupt = 0.05;
    stEndpoint stA, stB;
    fn_vOpen(&stA, 0);
    fn_vOpen(&stB, 0);
    std::vector<tdaWrtBytes> aToB, aToA, aAtB, aAtA;
    for (uint32_t i = 0; i < 400; ++i) aToB.push_back(fn_aPacket(i, static_cast<uint16_t>(4 + i % 23)));
    for (uint32_t i = 0; i < 50; ++i) aToA.push_back(fn_aPacket(7000 + i, 12));
    fn_vRun(&stA, &stB, aToB, aToA, &aAtB, &aAtA, 400000, ulEvery);
    EXPECT_TRUE(fn_bSamePackets(aAtB, aToB));
    EXPECT_TRUE(fn_bSamePackets(aAtA, aToA));
    fn_vClose(&stA);
    fn_vClose(&stB);
  }
}

TEST_F(SerialChannelTest, ARestartedPeerIsResynchronisedByTheReset) {
  dDrop = 0.05;
  dCorrupt = 0.05;
  stEndpoint stA, stB;
  fn_vOpen(&stA, 11);
  fn_vOpen(&stB, 22);
  std::vector<tdaWrtBytes> aToB, aToA, aAtB, aAtA;
  for (uint32_t i = 0; i < 300; ++i) aToB.push_back(fn_aPacket(i, 40));
  fn_vRun(&stA, &stB, aToB, aToA, &aAtB, &aAtA);
  ASSERT_TRUE(fn_bSamePackets(aAtB, aToB));
  EXPECT_NE(stA.stPort.ucNextSeq, 0); // the numbering has moved on
  // B restarts: a fresh link on its side, and its reset request.
  fn_vClose(&stB);
  fn_vOpen(&stB, 33);
  std::vector<tdaWrtBytes> aToB2, aToA2, aAtB2, aAtA2;
  for (uint32_t i = 0; i < 100; ++i) aToB2.push_back(fn_aPacket(500 + i, 50));
  for (uint32_t i = 0; i < 100; ++i) aToA2.push_back(fn_aPacket(900 + i, 20));
  fn_vRun(&stA, &stB, aToB2, aToA2, &aAtB2, &aAtA2);
  // Frames A was not sure the old B had are given to the new B first (whole packets of the
  // first stream's end, or the skipped rest of one); then every new packet, in order.
  ASSERT_GE(aAtB2.size(), aToB2.size());
  const size_t ulOld = aAtB2.size() - aToB2.size();
  EXPECT_LE(ulOld, 3u);
  for (size_t i = 0; i < ulOld; ++i) EXPECT_EQ(aAtB2[i], aToB[aToB.size() - ulOld + i]) << i;
  EXPECT_TRUE(fn_bSamePackets(std::vector<tdaWrtBytes>(aAtB2.begin() + static_cast<long>(ulOld), aAtB2.end()), aToB2));
  EXPECT_TRUE(fn_bSamePackets(aAtA2, aToA2));
  EXPECT_EQ(stA.stPort.ulServedNonce, 33u);
  fn_vClose(&stA);
  fn_vClose(&stB);
}

TEST_F(SerialChannelTest, WithoutTheResetARestartedPeerWouldNeverCatchUp) {
  // The fault the reset mends: the survivor's numbering is far ahead of the new peer's.
  stEndpoint stA, stB;
  fn_vOpen(&stA, 0);
  fn_vOpen(&stB, 0);
  std::vector<tdaWrtBytes> aToB, aToA, aAtB, aAtA;
  for (uint32_t i = 0; i < 300; ++i) aToB.push_back(fn_aPacket(i, 40));
  fn_vRun(&stA, &stB, aToB, aToA, &aAtB, &aAtA);
  ASSERT_TRUE(fn_bSamePackets(aAtB, aToB));
  ASSERT_NE(stA.stPort.ucNextSeq, 0);
  fn_vClose(&stB);
  fn_vOpen(&stB, 0);
  std::vector<tdaWrtBytes> aToB2 = {fn_aPacket(1, 50)}, aAtB2, aAtA2;
  fn_vRun(&stA, &stB, aToB2, aToA, &aAtB2, &aAtA2, 5000);
  EXPECT_TRUE(aAtB2.empty());
  fn_vClose(&stA);
  fn_vClose(&stB);
}

// ---- reassembly ----

TEST_F(SerialChannelTest, ReassemblyWaitsForThePacketsRestAndSkipsNonHeaders) {
  stEndpoint stB;
  fn_vOpen(&stB, 0);
  // A packet of 100 data bytes with three garbage bytes before it, then a second packet:
  // frames 0-4 carry the stream, 30 bytes each.
  const tdaWrtBytes aP1 = fn_aPacket(7, 100), aP2 = fn_aPacket(8, 5);
  std::vector<uint8_t> aStream = {0x55, 0x66, 0x77};
  aStream.insert(aStream.end(), aP1.begin(), aP1.end());
  aStream.insert(aStream.end(), aP2.begin(), aP2.end());
  uint8_t a_ucFrame[36];
  uint8_t *p_ucPacket = nullptr;
  size_t ulAt = 0;
  uint8_t ucSeq = 0;
  auto fn_vFrame = [&] {
    const uint8_t ucCount = static_cast<uint8_t>(std::min<size_t>(30, aStream.size() - ulAt));
    NetLib_fn_vBuildSerialFrame(a_ucFrame, ucSeq++, 255, ucCount, aStream.data() + ulAt);
    ulAt += ucCount;
    NetLib_fn_vTakeSerialFrame(&stB.stPort, a_ucFrame, 1);
    EXPECT_EQ(NetLib_fn_ucTakeAck(&stB.stPort.stAckList), ucSeq - 1); // the acknowledgement goes out
  };
  fn_vFrame();
  fn_vFrame();
  EXPECT_EQ(NetLib_fn_ucReassembleSerial(&stB.stPort, &p_ucPacket), NetLib_C_ucSerialIncomplete);
  EXPECT_NE(stB.stPort.p_stRebuilding, nullptr);
  fn_vFrame();
  EXPECT_EQ(NetLib_fn_ucReassembleSerial(&stB.stPort, &p_ucPacket), NetLib_C_ucSerialIncomplete);
  fn_vFrame();
  fn_vFrame();
  ASSERT_EQ(ulAt, aStream.size());
  ASSERT_EQ(NetLib_fn_ucReassembleSerial(&stB.stPort, &p_ucPacket), 0);
  EXPECT_EQ(tdaWrtBytes(p_ucPacket, p_ucPacket + NetLib_fn_ulPacketSize(p_ucPacket)), aP1);
  NetLib_fn_vFree(p_ucPacket);
  ASSERT_EQ(NetLib_fn_ucReassembleSerial(&stB.stPort, &p_ucPacket), 0); // the second of the run
  EXPECT_EQ(tdaWrtBytes(p_ucPacket, p_ucPacket + NetLib_fn_ulPacketSize(p_ucPacket)), aP2);
  NetLib_fn_vFree(p_ucPacket);
  EXPECT_EQ(NetLib_fn_ucReassembleSerial(&stB.stPort, &p_ucPacket), NetLib_C_ucSerialIncomplete);
  EXPECT_EQ(NetLib_fn_ulGetDropCount(), 3u);
  fn_vClose(&stB);
}

} // namespace
