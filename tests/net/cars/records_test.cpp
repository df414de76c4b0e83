// Car records of the in-race exchange: the bytes of a record, the messages a machine
// builds from its cars, what a receiver takes from them and what it refuses.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "net_cars_fixture.h"

using namespace netcars_test;

namespace {

// Many tests race these two machines with six cars. Machine 3 then drives cars 0, 2 and 3 and
// machine 7 the rest, and the expected car lists below depend on that split.
const std::vector<stNetMachine> C_a_stTwo = {{3, 0}, {7, 0}};

// The offset of car lCar's record in a message (-1 when absent).
int32_t fn_lRecordOffset(const std::vector<uint8_t> &a, int32_t lCar) {
  // Records vary in length, so a car can only be found by walking from the first record. The
  // message must be at least as long as the header, since the remaining size is computed unsigned.
  // The trailer of 4 or 6 bytes is too short for a record and so ends the walk.
  size_t o = C_lNetMsgHeader;
  while (a.size() - o >= static_cast<size_t>(C_lNetCarRecord)) {
    // Bit 1 of byte 19 announces a damage byte at offset 21, which makes the record 22 bytes long.
    const int32_t lLength = (a[o + 19] & 2) ? 22 : 21;
    // The low five bits of byte 20 are the car index. The top three belong to the point index and
    // must be masked off.
    if ((a[o + 20] & 0x1F) == lCar) return static_cast<int32_t>(o);
    o += static_cast<size_t>(lLength);
  }
  return -1;
}
std::vector<int32_t> fn_aCarsIn(const std::vector<uint8_t> &a) {
  std::vector<int32_t> r;
  size_t o = C_lNetMsgHeader;
  // Unlike fn_lRecordOffset, this walk also stops at a record whose bytes 0, 19 and 20 are all
  // zero. A standing car 0 is not mistaken for that, because zero speed sets the raw bit in byte
  // 19.
  while (a.size() - o >= static_cast<size_t>(C_lNetCarRecord) && (a[o + 19] || a[o + 20] || a[o])) {
    r.push_back(a[o + 20] & 0x1F);
    o += (a[o + 19] & 2) ? 22u : 21u;
  }
  return r;
}
int32_t fn_lGet16(const std::vector<uint8_t> &a, int32_t o) {
  // The low byte comes first. The cast to 16 bits restores the sign, so the bytes FF FF give -1
  // and not 65535.
  return static_cast<int16_t>(a[static_cast<size_t>(o)] | (a[static_cast<size_t>(o) + 1] << 8));
}

class RecordsTest : public NetCarsTest {};

TEST_F(RecordsTest, PositionTravelsInItsBitsAndComesBackToTheKilometreGrid) {
  fn_vMakeRace(C_a_stTwo, 6, 3);
  M(0).stPosition = {0x12345678, -0x01234567, 0x00ABCDEF};
  const std::vector<uint8_t> a = fn_aPack();
  const int32_t o = fn_lRecordOffset(a, 0);
  ASSERT_GE(o, 0);
  // x shifted right by 10 is 0x48D15. Its upper 16 bits, 0x48D1, fill bytes 0 and 1 with the low
  // byte first, and its last four bits, 5, go into the top half of byte 16.
  EXPECT_EQ(a[static_cast<size_t>(o)], 0xD1);
  EXPECT_EQ(a[static_cast<size_t>(o) + 1], 0x48);
  EXPECT_EQ(a[static_cast<size_t>(o) + 16] >> 4, 0x5);
  EXPECT_EQ(fn_lGet16(a, o + 14), 0) << "reserved";
  // The test must become another machine before unpacking, because a machine refuses records of
  // the cars it drives itself.
  fn_vBecome(7);
  fn_vUnpack(a, 3);
  const stNetCarState &r = g_a_stNetCarState[0];
  // The receiver can only put back what was sent: 0x48D15 shifted left by 10 is 0x12345400, so the
  // lowest 0x278 is lost.
  EXPECT_EQ(r.stPosition.x, 0x12345400);
  // Negative y and z keep their sign; each loses only its bits below 10.
  EXPECT_EQ(r.stPosition.y, -0x01234567 & ~0x3FF);
  EXPECT_EQ(r.stPosition.z, 0x00ABCDEF & ~0x3FF);
  EXPECT_EQ(r.ulStamp, g_ulTestClock);
}

struct stSpeedCase {
  double x, y, z;
  // True when x and y are expected to travel as their plain low 16 bits, false when they are
  // shifted right by 10 first.
  bool bRaw;
};
class RecordSpeedTest : public NetCarsTest, public ::testing::WithParamInterface<stSpeedCase> {};

TEST_P(RecordSpeedTest, SmallSpeedsTravelRawAndLargeOnesShifted) {
  const stSpeedCase &k = GetParam();
  fn_vMakeRace(C_a_stTwo, 6, 3);
  M(0).stVelocity = V(k.x, k.y, k.z);
  const std::vector<uint8_t> a = fn_aPack();
  const int32_t o = fn_lRecordOffset(a, 0);
  ASSERT_GE(o, 0);
  // Bit 0 of byte 19 tells the receiver which of the two forms x and y have. Without it the same
  // 16 bits could mean two speeds.
  EXPECT_EQ((a[static_cast<size_t>(o) + 19] & 1) != 0, k.bRaw);
  const stVector &v = M(0).stVelocity;
  EXPECT_EQ(fn_lGet16(a, o + 6), k.bRaw ? static_cast<int16_t>(v.x) : v.x >> 10);
  EXPECT_EQ(fn_lGet16(a, o + 8), k.bRaw ? static_cast<int16_t>(v.y) : v.y >> 10);
  // z has no raw form: it is shifted by 9 whatever the flag says, which is why its tolerance below
  // is 511 in each case.
  EXPECT_EQ(fn_lGet16(a, o + 10), v.z >> 9);
  fn_vBecome(7);
  fn_vUnpack(a, 3);
  const stVector &r = g_a_stNetCarState[0].stSpeed;
  // A raw component comes back exactly. A shifted one may lose its ten lowest bits, up to 1023.
  const int32_t lStep = k.bRaw ? 0 : 1023;
  EXPECT_LE(std::abs(r.x - v.x), lStep);
  EXPECT_LE(std::abs(r.y - v.y), lStep);
  EXPECT_LE(std::abs(r.z - v.z), 511);
  // Forward along +x: the signed speed is the length, negative when going backwards.
  const double dLength = std::sqrt(k.x * k.x + k.y * k.y + k.z * k.z);
  EXPECT_NEAR(fn_dFromReal(g_a_stNetCarState[0].rSignedSpeed), k.x < 0 ? -dLength : dLength, 0.05);
}
// The cases lie on both sides of the switch: 0.25 with 0.2 goes raw, 0.3 with 0.21 goes shifted.
// The third case stays raw with a z of 0.5, so z of that size does not force the shift.
INSTANTIATE_TEST_SUITE_P(Speeds, RecordSpeedTest,
                         ::testing::Values(stSpeedCase{0.25, 0.2, 0, true}, stSpeedCase{2.0, 0, 0, false},
                                           stSpeedCase{-0.3, -0.1, 0.5, true}, stSpeedCase{0.3, 0.21, 0, false},
                                           stSpeedCase{-75.5, 31.25, -2.0, false}, stSpeedCase{0.0, 0.0, 0.0, true}),
                         [](const ::testing::TestParamInfo<stSpeedCase> &i) {
                           return "case" + std::to_string(i.index);
                         });

TEST_F(RecordsTest, HeadingMakesTheRoundTrip) {
  fn_vMakeRace(C_a_stTwo, 6, 3);
  for (const double dAngle : {0.0, 0.5, 1.5707963, -1.0, -2.75, 3.0, 3.14159265, -3.14159265}) {
    // The previous pass ended as machine 7, so the sender has to be restored before the next
    // message is packed.
    fn_vBecome(3);
    M(0).stOrientation.a_stRow[0] = V(std::cos(dAngle), std::sin(dAngle));
    const std::vector<uint8_t> a = fn_aPack();
    const int32_t o = fn_lRecordOffset(a, 0);
    ASSERT_GE(o, 0);
    fn_vBecome(7);
    fn_vUnpack(a, 3);
    const stNetCarState &r = g_a_stNetCarState[0];
    // A half turn either way is the same heading: compare on the circle.
    const double dBack = fn_dFromReal(r.rHeading);
    // The remainder folds the difference into half a turn either way. If pi is sent and -pi comes
    // back, the raw difference of about -6.283 becomes nearly 0.
    EXPECT_NEAR(std::remainder(dBack - dAngle, 2 * M_PI), 0, 2e-4) << dAngle;
    EXPECT_NEAR(fn_dFromReal(r.rCos), std::cos(dAngle), 2e-4) << dAngle;
    EXPECT_NEAR(fn_dFromReal(r.rSin), std::sin(dAngle), 2e-4) << dAngle;
  }
}

TEST_F(RecordsTest, PointIndexOf1500IsSplitOverTwoBytesAndFoundInItsSection) {
  stTrack t;
  t.fn_vMakeStraight(1700, 0, 1.0, {100, 1600}, 0, 20);
  fn_vMakeRace(C_a_stTwo, 6, 3);
  // The index counts from the first point of the section, not of the track. With 100 points in the
  // section before it, this point would be number 1600 along the whole track.
  g_a_stCompetitor[0].stCursor = {&t.a_stArcs[1], t.a_stArcs[1].p_stFirst + 1500};
  M(0).stPosition = t.a_stArcs[1].p_stFirst[1500].stPosition;
  const std::vector<uint8_t> a = fn_aPack();
  const int32_t o = fn_lRecordOffset(a, 0);
  ASSERT_GE(o, 0);
  EXPECT_EQ(a[static_cast<size_t>(o) + 17], 1500 & 0xFF);
  EXPECT_EQ(a[static_cast<size_t>(o) + 18], 1);
  // 1500 is 5 * 256 + 220, so byte 17 holds 220 and the 5 sits above the car index as 0xA0. Eight
  // bits plus three limit the index to 2047.
  EXPECT_EQ(a[static_cast<size_t>(o) + 20], (1500 >> 8) << 5 | 0);
  fn_vBecome(7);
  fn_vUnpack(a, 3);
  EXPECT_EQ(g_a_stNetCarState[0].stCursor.p_stArc, &t.a_stArcs[1]);
  EXPECT_EQ(g_a_stNetCarState[0].stCursor.p_stPoint, t.a_stArcs[1].p_stFirst + 1500);
}

TEST_F(RecordsTest, RecordFieldsOfGearDirectionAndTrackOffset) {
  stTrack t;
  t.fn_vMakeStraight(50, 0, 2.0, {50}, 0, 20);
  fn_vMakeRace(C_a_stTwo, 6, 3);
  M(0).ucGear = C_ucGearReverse;
  M(0).stPosition = V(20.4, 1.6);
  g_a_stCompetitor[0].stCursor = {&t.a_stArcs[0], t.a_stArcs[0].p_stFirst + 10};
  const std::vector<uint8_t> a = fn_aPack();
  const int32_t o = fn_lRecordOffset(a, 0);
  ASSERT_GE(o, 0);
  // The gear fills the upper half of byte 19 and shares that byte with the raw and damage flags in
  // its two lowest bits.
  EXPECT_EQ(a[static_cast<size_t>(o) + 19] >> 4, C_ucGearReverse);
  fn_vBecome(7);
  fn_vUnpack(a, 3);
  const stNetCarState &r = g_a_stNetCarState[0];
  EXPECT_EQ(r.ucGear, C_ucGearReverse);
  // Points are 2.0 apart, so point 10 lies at x = 20. The car at 20.4 is 0.4 past it and 1.6 to
  // the side.
  EXPECT_NEAR(fn_dFromReal(r.rAlong), 0.4, 0.02);
  EXPECT_NEAR(fn_dFromReal(r.stLateral.y), 1.6, 0.02);
  EXPECT_NEAR(fn_dFromReal(g_a_stNetCarShared[0].stCorrection.y), 1.2, 0.02);
  EXPECT_EQ(r.uwFramesSinceUpdate, 0);
}

TEST_F(RecordsTest, MachineWithoutLocalCarSendsOnlyTheShortTrailer) {
  fn_vMakeRace({{3, 0}, {7, 0}}, 6, 3);
  for (int32_t i = 0; i < 6; ++i) g_a_stCompetitor[i].ulFlags |= C_ulCompRemote;
  const std::vector<uint8_t> a = fn_aPack();
  ASSERT_EQ(a.size(), static_cast<size_t>(C_lNetMsgHeader + 4));
  EXPECT_EQ(a[4], C_ucNetMsgCarData);
  for (size_t b = 5; b < a.size(); ++b) EXPECT_EQ(a[b], 0);
  // And a receiver takes nothing from it.
  fn_vBecome(7);
  // An applied record would set this counter to 0, so a surviving 9 shows that nothing was taken.
  g_a_stNetCarState[0].uwFramesSinceUpdate = 9;
  fn_vUnpack(a, 3);
  EXPECT_EQ(g_a_stNetCarState[0].uwFramesSinceUpdate, 9);
}

TEST_F(RecordsTest, MessageCarriesEveryLocalCarAndTheLongTrailer) {
  fn_vMakeRace(C_a_stTwo, 6, 3);
  const std::vector<uint8_t> a = fn_aPack();
  EXPECT_EQ(a.size(), static_cast<size_t>(C_lNetMsgHeader + 3 * 21 + 6));
  std::vector<int32_t> c = fn_aCarsIn(a);
  // The order of records is not fixed, because a message begins at the round-robin car. Only the
  // set of cars is compared.
  std::sort(c.begin(), c.end());
  EXPECT_EQ(c, (std::vector<int32_t>{0, 2, 3}));
  for (size_t b = a.size() - 6; b < a.size(); ++b) EXPECT_EQ(a[b], 0);
}

// More local cars than one message holds: each message stays within 250 bytes even
// with damage bytes, and every car is sent at least every third message.
TEST_F(RecordsTest, ManyLocalCarsGoOutInTurn) {
  for (const int32_t lCars : {12, 22, 26}) {
    fn_vMakeRace({{3, 0}}, lCars, 3);
    for (int32_t i = 0; i < lCars; ++i) g_a_stCompetitor[i].lFailureLevel = 1 + i % 3;
    std::map<int32_t, int32_t> mLastSeen;
    for (int32_t lMsg = 0; lMsg < 12; ++lMsg) {
      const std::vector<uint8_t> a = fn_aPack();
      ASSERT_LE(a.size() - C_lNetMsgHeader, static_cast<size_t>(C_lNetMsgMaxPayload)) << lCars;
      const std::vector<int32_t> c = fn_aCarsIn(a);
      // Eleven records of 21 bytes, two damage bytes and the long trailer make 239 bytes. A
      // twelfth record would bring that to 260, past the limit.
      EXPECT_LE(c.size(), 11u);
      for (const int32_t lCar : c) {
        if (mLastSeen.count(lCar)) { EXPECT_LE(lMsg - mLastSeen[lCar], 3) << lCars << " car " << lCar; }
        mLastSeen[lCar] = lMsg;
      }
      // With 26 cars and eleven to a message, three messages are needed for a full turn. From the
      // third one on, each car must have been seen within the current and the two before it.
      if (lMsg >= 2) {
        for (int32_t i = 0; i < lCars; ++i) {
          ASSERT_TRUE(mLastSeen.count(i)) << lCars << " car " << i;
          EXPECT_LE(lMsg - mLastSeen[i], 2) << lCars << " car " << i;
        }
      }
    }
    // The fixture is reset by hand so that the next car count does not inherit round-robin or
    // damage state. Ending on SetUp leaves the framework's own TearDown a set-up fixture to close.
    TearDown();
    SetUp();
  }
}

TEST_F(RecordsTest, TwoDamageBytesPerMessageAndTheNextStartsAfterTheLast) {
  fn_vMakeRace({{3, 0}}, 6, 3);
  for (const int32_t i : {1, 3, 4}) g_a_stCompetitor[i].lFailureLevel = 2;
  std::vector<uint8_t> a = fn_aPack();
  // Collects damaged cars by ascending index, not in message order. That is why the second message
  // is expected as 1, 4 although car 4 comes first in it.
  auto fn_aDamaged = [&](const std::vector<uint8_t> &m) {
    std::vector<int32_t> r;
    for (int32_t i = 0; i < 6; ++i) {
      const int32_t o = fn_lRecordOffset(m, i);
      if (o >= 0 && (m[static_cast<size_t>(o) + 19] & 2)) {
        EXPECT_EQ(m[static_cast<size_t>(o) + 21], 0x80);
        r.push_back(i);
      }
    }
    return r;
  };
  EXPECT_EQ(fn_aDamaged(a), (std::vector<int32_t>{1, 3}));
  // Cars 1 and 3 have used up the two damage bytes, so car 4, still waiting, becomes the start of
  // the next message.
  EXPECT_EQ(g_lNetDamageRoundRobin, 4);
  EXPECT_EQ(a.size(), static_cast<size_t>(C_lNetMsgHeader + 6 * 21 + 2 + 6));
  a = fn_aPack();
  EXPECT_EQ(fn_aCarsIn(a).front(), 4) << "the message starts at the round-robin car";
  EXPECT_EQ(fn_aDamaged(a), (std::vector<int32_t>{1, 4}));
}

TEST_F(RecordsTest, SameDamageGoesOutThreeTimesAndAChangeRestartsTheCount) {
  fn_vMakeRace({{3, 0}}, 2, 3);
  g_a_stCompetitor[1].lFailureLevel = 1;
  int32_t lWith = 0;
  // Eight messages are more than the three repeats, so a sender that failed to stop would be
  // noticed.
  for (int32_t k = 0; k < 8; ++k) {
    const std::vector<uint8_t> a = fn_aPack();
    const int32_t o = fn_lRecordOffset(a, 1);
    lWith += (a[static_cast<size_t>(o) + 19] & 2) ? 1 : 0;
  }
  EXPECT_EQ(lWith, 3);
  g_a_stCompetitor[1].lFailureLevel = 3;
  lWith = 0;
  for (int32_t k = 0; k < 8; ++k) {
    const std::vector<uint8_t> a = fn_aPack();
    const int32_t o = fn_lRecordOffset(a, 1);
    if (a[static_cast<size_t>(o) + 19] & 2) {
      // The level sits in the top two bits of the damage byte: 3 shifted left by 6 is 0xC0, as 1
      // gives 0x40 and 2 gives 0x80.
      EXPECT_EQ(a[static_cast<size_t>(o) + 21], 0xC0);
      ++lWith;
    }
  }
  EXPECT_EQ(lWith, 3);
}

TEST_F(RecordsTest, ReceivedDamageIsTakenOnceAndAccumulates) {
  fn_vMakeRace(C_a_stTwo, 6, 3);
  g_a_stCompetitor[2].lFailureLevel = 1;
  std::vector<uint8_t> a = fn_aPack();
  fn_vBecome(7);
  // Sender and receiver share the same globals in this process. Without clearing the level, the
  // check after unpacking would pass even if no damage had arrived.
  g_a_stCompetitor[2].lFailureLevel = 0;
  fn_vUnpack(a, 3);
  EXPECT_EQ(g_a_stCompetitor[2].lFailureLevel, 1);
  uint8_t ucAll = 0;
  // The return value holds only events not yet fetched, while ucAll keeps the sum: 0x40 now, and
  // 0xC0 once 0x80 has joined it.
  EXPECT_EQ(NETCAR_fn_lGetRemoteDamageEvents(&g_a_stCompetitor[2], &ucAll), 0x40);
  EXPECT_EQ(ucAll, 0x40);
  EXPECT_EQ(NETCAR_fn_lGetRemoteDamageEvents(&g_a_stCompetitor[2], &ucAll), 0) << "taken once";
  EXPECT_EQ(ucAll, 0x40);
  fn_vBecome(3);
  g_a_stCompetitor[2].lFailureLevel = 2;
  a = fn_aPack();
  fn_vBecome(7);
  fn_vUnpack(a, 3);
  EXPECT_EQ(NETCAR_fn_lGetRemoteDamageEvents(&g_a_stCompetitor[2], &ucAll), 0x80);
  EXPECT_EQ(ucAll, 0xC0);
  EXPECT_EQ(g_a_stCompetitor[2].lFailureLevel, 2);
  // A competitor outside the table gets nothing.
  EXPECT_EQ(NETCAR_fn_lGetRemoteDamageEvents(g_a_stCompetitor + C_lNbMaxCompetitors, &ucAll), 0);
  EXPECT_EQ(ucAll, 0);
}

// What a receiver refuses: a record cut short, a point beyond its section, a car the
// sender does not drive, a car of its own, a car index beyond the race.
TEST_F(RecordsTest, ReceiverAppliesOnlyWholeRecordsOfCarsTheSenderDrives) {
  stTrack t;
  t.fn_vMakeStraight(100, 0, 2.0, {60, 40}, 0, 20);
  fn_vMakeRace({{3, 0}, {7, 0}, {9, 0}}, 6, 3);
  // Machine 3 drives its human's car 0 and the computer car 3.
  M(0).stPosition = V(10, 1);
  g_a_stCompetitor[0].stCursor = {&t.a_stArcs[0], t.a_stArcs[0].p_stFirst + 5};
  M(3).stPosition = V(30, -1);
  g_a_stCompetitor[3].stCursor = {&t.a_stArcs[0], t.a_stArcs[0].p_stFirst + 15};
  const std::vector<uint8_t> a = fn_aPack();
  ASSERT_EQ(fn_aCarsIn(a).size(), 2u);
  fn_vBecome(7);
  // A non-zero stamp marks an applied record. The table must therefore be cleared with fn_vForget
  // between steps, or an earlier success would still count.
  auto fn_bApplied = [&](int32_t lCar) { return g_a_stNetCarState[lCar].ulStamp != 0; };
  auto fn_vForget = [&]() { std::memset(g_a_stNetCarState, 0, sizeof g_a_stNetCarState); };

  fn_vUnpack(a, 3);
  EXPECT_TRUE(fn_bApplied(0));
  EXPECT_TRUE(fn_bApplied(3));
  fn_vForget();
  // The bytes are the same as before and only the sender's number differs, so the refusal rests on
  // who drives the car.
  fn_vUnpack(a, 9);
  EXPECT_FALSE(fn_bApplied(0)) << "machine 9 does not drive car 0";
  EXPECT_FALSE(fn_bApplied(3));
  fn_vForget();
  // Cut inside the second record: the first is read, the second not.
  std::vector<uint8_t> b(a.begin(), a.begin() + C_lNetMsgHeader + 21 + 20);
  fn_vUnpack(b, 3);
  EXPECT_TRUE(fn_bApplied(0));
  EXPECT_FALSE(fn_bApplied(3));
  fn_vForget();
  // A damage bit with only 21 bytes left: not read.
  b.assign(a.begin(), a.begin() + C_lNetMsgHeader + 21);
  b[C_lNetMsgHeader + 19] |= 2;
  fn_vUnpack(b, 3);
  EXPECT_FALSE(fn_bApplied(b[C_lNetMsgHeader + 20] & 0x1F));
  fn_vForget();
  // A point beyond its section: the record is refused, the next one still read.
  b = a;
  const int32_t o = fn_lRecordOffset(b, 0);
  // Section 0 has 60 points, so index 200 is outside it. The record's length is still known, which
  // lets the reader step on to car 3.
  b[static_cast<size_t>(o) + 17] = 200;
  fn_vUnpack(b, 3);
  EXPECT_FALSE(fn_bApplied(0));
  EXPECT_TRUE(fn_bApplied(3));
  fn_vForget();
  // A section beyond the circuit falls back to the first section.
  b = a;
  // The circuit has two sections. Point 5 also exists in the first one, so after the fallback the
  // record is still accepted.
  b[static_cast<size_t>(o) + 18] = 77;
  fn_vUnpack(b, 3);
  ASSERT_TRUE(fn_bApplied(0));
  EXPECT_EQ(g_a_stNetCarState[0].stCursor.p_stArc, &t.a_stArcs[0]);
  fn_vForget();
  // A car index beyond the race ends the message.
  b = a;
  // Only the car bits change, to 20 in a race of six. The point bits are kept, so the index alone
  // causes the stop, and car 3 behind it is lost as well.
  b[static_cast<size_t>(C_lNetMsgHeader) + 20] = static_cast<uint8_t>((b[C_lNetMsgHeader + 20] & 0xE0) | 20);
  fn_vUnpack(b, 3);
  EXPECT_FALSE(fn_bApplied(0));
  EXPECT_FALSE(fn_bApplied(3));
  // A machine's own cars are never overwritten, even by a record naming them.
  fn_vBecome(3);
  fn_vForget();
  fn_vUnpack(a, 3);
  EXPECT_FALSE(fn_bApplied(0));
  // Messages too short for a header.
  fn_vBecome(7);
  NETCAR_fn_vUnpackCarMessage(a.data(), 4, 3);
  NETCAR_fn_vUnpackCarMessage(nullptr, 100, 3);
  EXPECT_FALSE(fn_bApplied(0));
}

TEST_F(RecordsTest, AverageDelayIsRelativeToTheSmallestAgeOverTheLastEight) {
  EXPECT_EQ(NETCAR_fn_lAverageDelay(120), 0);
  EXPECT_EQ(NETCAR_fn_lAverageDelay(160), 20); // (0 + 40) / 2
  // Each age is stored relative to the smallest one known when it arrived and is not adjusted
  // later. The new minimum of 100 leaves the old 0 and 40 alone, and 40 / 3 gives 13.
  EXPECT_EQ(NETCAR_fn_lAverageDelay(100), 13); // smallest 100: (0 + 40 + 0) / 3
  // Eight calls fill the whole ring with 180 - 100 = 80, pushing out the three earlier values.
  for (int32_t k = 0; k < 8; ++k) NETCAR_fn_lAverageDelay(180);
  EXPECT_EQ(NETCAR_fn_lAverageDelay(180), 80) << "the older values have left the ring";
  EXPECT_EQ(g_stNetDelayStats.lCount, 8);
}

TEST_F(RecordsTest, RaceStartResetsStatisticsAndSeedsTheNetworkCars) {
  fn_vMakeRace(C_a_stTwo, 6, 7);
  NETCAR_fn_lAverageDelay(50);
  // A leftover start car of 20 would lie outside this race of six, so the race start has to bring
  // it back into range.
  g_lNetDamageRoundRobin = 20;
  M(0).stPosition = V(12, -4, 1);
  M(0).stOrientation.a_stRow[0] = V(0, 1);
  M(4).stPosition = V(30, 0);
  NETCAR_fn_vInitRemoteCarsForRace();
  EXPECT_EQ(g_stNetDelayStats.lCount, 0);
  EXPECT_EQ(g_stNetDelayStats.lSmallestAge, C_lNetStartSmallestAge);
  EXPECT_LT(g_lNetDamageRoundRobin, 6);
  // Machine 7 receives cars 0 (human), 2 and 3 (computers) of machine 3.
  EXPECT_EQ(M(0).ucGearboxMode, 2);
  EXPECT_EQ(M(2).ucGearboxMode, 4);
  EXPECT_EQ(g_a_stCompetitor[0].aucSkill[0], 6);
  EXPECT_EQ(g_a_stCompetitor[0].lProfile1, 256);
  const stNetCarState &r = g_a_stNetCarState[0];
  EXPECT_EQ(r.stPosition.x, M(0).stPosition.x);
  EXPECT_NEAR(fn_dFromReal(r.rHeading), M_PI / 2, 1e-3);
  // The previous position is seeded one unit behind the car along its heading. The car faces +y at
  // y = -4, which gives -5.
  EXPECT_NEAR(fn_dFromReal(r.stPrevPosition.y), -5, 1e-3);
  EXPECT_EQ(g_a_stNetCarShared[0].rSeedValue, C_rOne / 8);
  EXPECT_EQ(g_a_stNetCarShared[0].stBase.x, M(0).stPosition.x);
  // Its own cars keep their drivers and settings.
  EXPECT_EQ(g_a_stCompetitor[1].aucSkill[0], 0);
  EXPECT_EQ(g_a_stCompetitor[4].lProfile1, 0);
  // The first computer-driven network car's 10 m target is given once per race.
  EXPECT_EQ(g_bNetFirstTargetSeeded, 0);
  NETCAR_fn_vUpdateRemoteCars();
  EXPECT_EQ(g_bNetFirstTargetSeeded, 1);
  // No message has arrived, so the single update call counts one frame without news for car 2.
  EXPECT_EQ(g_a_stNetCarState[2].uwFramesSinceUpdate, 1);
  NETCAR_fn_vInitRemoteCarsForRace();
  EXPECT_EQ(g_bNetFirstTargetSeeded, 0);
}

} // namespace
