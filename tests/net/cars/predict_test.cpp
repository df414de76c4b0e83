// Motion prediction of a remote car: a car of machine 7 driven along a known path,
// its records sent every 50 ms and delivered to machine 3 after 0 to 200 ms, and the
// remote copy on machine 3 moved by a kinematic stand-in for the car physics from the
// control word and the front wheels' angle that the prediction writes.
#include <algorithm>
#include <cmath>
#include <deque>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net_cars_fixture.h"
#include "sim/simplified.h"
#include "core/logs.h"
#include "core/settings.h"
#include "net/multi_state.h"
#include "overlay/print_at.h"
#include "race/driver.h"
#include "race/views.h"

using namespace netcars_test;

namespace {

constexpr double C_dWheelBase = 2.5;

struct stPose {
  double x, y, dHeading, dSpeed;
};

// Writes a pose into a car as the physics would leave it.
void fn_vSetPose(stMeca &m, const stPose &p, double dYawRate) {
  m.stPosition = V(p.x, p.y);
  const double c = std::cos(p.dHeading), s = std::sin(p.dHeading);
  m.stOrientation.a_stRow[0] = V(c, s);
  m.stOrientation.a_stRow[1] = V(-s, c);
  m.stOrientation.a_stRow[2] = V(0, 0, 1);
  m.stVelocity = V(c * p.dSpeed, s * p.dSpeed);
  m.ax_rFreeMotion[C_lFreeYaw] = fn_rFromFloat(std::remainder(p.dHeading, 2 * M_PI));
  m.ax_rFreeMotion[C_lFreeYawRate] = fn_rFromFloat(dYawRate);
  m.ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(p.dSpeed);
}
stPose fn_stPoseOf(const stMeca &m) {
  return {fn_dFromReal(m.stPosition.x), fn_dFromReal(m.stPosition.y),
          std::atan2(fn_dFromReal(m.stOrientation.a_stRow[0].y), fn_dFromReal(m.stOrientation.a_stRow[0].x)),
          fn_dFromReal(m.ax_rFreeMotion[C_lFreeSpeed])};
}

// The stand-in physics: throttle and brake from the control word, a bicycle model
// steered by the first wheel's angle (positive to the right).
void fn_vStepKinematic(stCompetitor &c, double dt) {
  stMeca &m = c.p_stCar->stMeca_;
  stPose p = fn_stPoseOf(m);
  const uint32_t C = c.ulControl;
  const double dThrottle = (C & 1u) && m.ucGear != C_ucGearNeutral ? fn_dFromReal(fn_rCtrlThrottleAmount(C)) : 0;
  const double dBrake = (C & 0x10u) ? fn_dFromReal(fn_rCtrlBrakeAmount(C)) : 0;
  double v = p.dSpeed + (6.0 * dThrottle - 0.01 * p.dSpeed) * dt;
  const double dStop = 10.0 * dBrake * dt;
  v = v > 0 ? std::max(v - dStop, 0.0) : std::min(v + dStop, 0.0);
  const double dSteer = fn_dFromReal(m.ax_stWheel[0].rSteerAngle);
  const double dYawRate = -v * std::tan(dSteer) / C_dWheelBase;
  p.dHeading += dYawRate * dt;
  p.x += std::cos(p.dHeading) * v * dt;
  p.y += std::sin(p.dHeading) * v * dt;
  p.dSpeed = v;
  fn_vSetPose(m, p, dYawRate);
}

struct stPath {
  bool bCircle;
  double dRadius; // circle
  double dSpeed;
  stPose fn_stAt(double t) const {
    if (!bCircle) return {-20 + dSpeed * t, 0, 0, dSpeed};
    const double a = dSpeed * t / dRadius;
    return {dRadius * std::cos(a), dRadius * std::sin(a), a + M_PI / 2, dSpeed};
  }
  double fn_dYawRate() const { return bCircle ? dSpeed / dRadius : 0; }
  // Distance from the path's line.
  double fn_dOffPath(double x, double y) const {
    return bCircle ? std::fabs(std::hypot(x, y) - dRadius) : std::fabs(y);
  }
};

struct stMessage {
  uint32_t ulDeliverAt;
  std::vector<uint8_t> a_ucBytes;
};

struct stRunResult {
  double dMaxOffPath = 0;  // while records come
  double dMaxGap = 0;      // to the true car at the same time, while records come
  double dMaxOffAfter = 0; // once records stopped
  double dTravelAfter = 0; // ground covered once records stopped
  int32_t lMessages = 0;
};

class PredictTest : public NetCarsTest {
protected:
  static inline stCar s_stTruth;
  stTrack m_stTrack;

  void TearDown() override {
    s_stTruth = stCar{};
    NetCarsTest::TearDown();
  }

  // The message machine 7 builds from its own car (the truth, on the track point nearest to
  // it), the copy's car and cursor given back afterwards.
  std::vector<uint8_t> fn_aPackTruth(stCompetitor &R) {
    R.p_stCar = &s_stTruth;
    const stTrackCursor stKept = R.stCursor;
    R.stCursor = fn_stNearestCursor(s_stTruth.stMeca_.stPosition);
    std::vector<uint8_t> a = fn_aPack();
    R.p_stCar = &s_a_stCars[1];
    R.stCursor = stKept;
    return a;
  }

  // Machine 7 drives car 1 along the path; machine 3 shows it. Records flow for
  // dSending seconds, then stop for dSilent seconds. With bClocksAgree the machines'
  // session times agree (a start synchronisation reached its date).
  stRunResult fn_stRun(const stPath &stP, int32_t lMaxDelay, double dSending, double dSilent,
                       bool bClocksAgree = false) {
    fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
    g_stMultiSession.bClocksAgree = bClocksAgree ? 1 : 0;
    s_stTruth = s_a_stCars[1];
    fn_vSetPose(s_stTruth.stMeca_, stP.fn_stAt(0), stP.fn_dYawRate());
    fn_vSetPose(M(1), stP.fn_stAt(0), 0);
    M(1).ax_rFreeMotion[C_lFreeSpeed] = 0;
    M(0).stPosition = V(0, 500);
    stCompetitor &R = g_a_stCompetitor[1];
    R.stCursor = fn_stNearestCursor(M(1).stPosition);
    NETCAR_fn_vInitRemoteCarsForRace();
    std::deque<stMessage> a_stQueue;
    uint32_t ulSeed = 12345;
    const uint32_t ulStart = g_ulTestClock;
    uint32_t ulLastSend = ulStart - 50;
    stRunResult res;
    const double dt = g_lDeltaTime / 65536.0;
    const int32_t lFrames = static_cast<int32_t>((dSending + dSilent) / 0.016);
    double dStopX = 0, dStopY = 0;
    for (int32_t f = 0; f < lFrames; ++f) {
      g_ulTestClock += 16;
      const double t = (g_ulTestClock - ulStart) / 1000.0;
      const stPose stTrue = stP.fn_stAt(t);
      fn_vSetPose(s_stTruth.stMeca_, stTrue, stP.fn_dYawRate());
      const bool bSending = t < dSending;
      if (bSending && g_ulTestClock - ulLastSend >= 50) {
        // Machine 7 builds its message from its own car.
        fn_vBecome(7);
        std::vector<uint8_t> a = fn_aPackTruth(R);
        fn_vBecome(3);
        ulSeed = ulSeed * 1103515245u + 12345u;
        const uint32_t ulDelay = lMaxDelay > 0 ? (ulSeed >> 16) % static_cast<uint32_t>(lMaxDelay + 1) : 0;
        a_stQueue.push_back({g_ulTestClock + ulDelay, a});
        ulLastSend = g_ulTestClock;
        ++res.lMessages;
      }
      // The race poll reads at most one message a pass, the earliest due.
      auto it = std::min_element(a_stQueue.begin(), a_stQueue.end(),
                                 [](const stMessage &a, const stMessage &b) { return a.ulDeliverAt < b.ulDeliverAt; });
      if (it != a_stQueue.end() && it->ulDeliverAt <= g_ulTestClock) {
        fn_vUnpack(it->a_ucBytes, 7);
        a_stQueue.erase(it);
      }
      fn_vStepKinematic(R, dt);
      R.stCursor = fn_stNearestCursor(M(1).stPosition);
      NETCAR_fn_vUpdateRemoteCars();
      const stPose stSeen = fn_stPoseOf(M(1));
      const double dOff = stP.fn_dOffPath(stSeen.x, stSeen.y);
      if (bSending) {
        // The first records need a moment to arrive.
        if (t > 0.5) {
          res.dMaxOffPath = std::max(res.dMaxOffPath, dOff);
          res.dMaxGap = std::max(res.dMaxGap, std::hypot(stSeen.x - stTrue.x, stSeen.y - stTrue.y));
        }
        dStopX = stSeen.x;
        dStopY = stSeen.y;
      } else {
        res.dMaxOffAfter = std::max(res.dMaxOffAfter, dOff);
        res.dTravelAfter = std::max(res.dTravelAfter, std::hypot(stSeen.x - dStopX, stSeen.y - dStopY));
      }
    }
    return res;
  }
};

// With session times that agree or not (the records then aged relative to the youngest).
TEST_F(PredictTest, RemoteCarFollowsAStraightWithinTwoMetres) {
  m_stTrack.fn_vMakeStraight(600, -40, 2.0, {120, 120, 120, 120, 120}, 0, 20);
  for (const bool bAgree : {false, true})
    for (const int32_t lDelay : {0, 100, 200}) {
      const stRunResult r = fn_stRun({false, 0, 20}, lDelay, 10, 0, bAgree);
      const std::string szCase = std::to_string(lDelay) + (bAgree ? "_agreeing" : "");
      EXPECT_GT(r.lMessages, 150) << "one message every fourth 16 ms frame";
      EXPECT_LT(r.dMaxOffPath, 2.0) << "delays up to " << szCase << " ms";
      EXPECT_LT(r.dMaxGap, 4.5) << "delays up to " << szCase << " ms";
      RecordProperty("straight_off_path_" + szCase, std::to_string(r.dMaxOffPath));
      RecordProperty("straight_gap_" + szCase, std::to_string(r.dMaxGap));
      TearDown();
      SetUp();
    }
}

TEST_F(PredictTest, RemoteCarFollowsACircleWithinTwoMetres) {
  m_stTrack.fn_vMakeCircle(480, 150, {96, 96, 96, 96, 96}, 2, 15);
  for (const bool bAgree : {false, true})
    for (const int32_t lDelay : {0, 100, 200}) {
      const stRunResult r = fn_stRun({true, 150, 15}, lDelay, 20, 0, bAgree);
      const std::string szCase = std::to_string(lDelay) + (bAgree ? "_agreeing" : "");
      EXPECT_LT(r.dMaxOffPath, 2.0) << "delays up to " << szCase << " ms";
      EXPECT_LT(r.dMaxGap, 4.5) << "delays up to " << szCase << " ms";
      RecordProperty("circle_off_path_" + szCase, std::to_string(r.dMaxOffPath));
      RecordProperty("circle_gap_" + szCase, std::to_string(r.dMaxGap));
      TearDown();
      SetUp();
    }
}

TEST_F(PredictTest, WhenRecordsStopTheCarDrivesOnAlongTheTrack) {
  m_stTrack.fn_vMakeCircle(480, 150, {96, 96, 96, 96, 96}, 2, 15);
  const stRunResult r = fn_stRun({true, 150, 15}, 100, 5, 10);
  EXPECT_LT(r.dMaxOffAfter, 4.0);
  EXPECT_GT(r.dTravelAfter, 50.0) << "it keeps going";
  RecordProperty("stopped_off_path", std::to_string(r.dMaxOffAfter));
}

// The game's main loop at a few frames a second on two machines whose passes do not line
// up. A pass begins with the race poll: machine 7 sends its car as its last frame left
// it (every 50 ms at most), stamped as the poll stamps car data; machine 3 takes every
// message that has come. The frame then simulates (ulSimMs) the time up to the last
// frame's update (the frame time is taken right after an update), and its update drives
// the remote cars; there each machine's network trace notes the positions with the session
// time of the state they are in. Drawing takes the rest of the pass. The session times of the machines agree (the
// start synchronisation reached its date).
struct stFrameLoop {
  uint32_t ulFrameMs, ulSimMs, ulPhaseMs; // machine 3's passes begin ulPhaseMs after 7's
  uint32_t ulOtherFrameMs = 0;            // every other pass of each machine, when not 0
};

class PredictFrameLoopTest : public PredictTest {
protected:
  // The largest distance between machine 3's view of the car at its frames and where
  // machine 7 had it at the same session time, from the second second on.
  double fn_dWorstGap(const stPath &stP, const stFrameLoop &L, double dSeconds) {
    fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
    g_stMultiSession.bClocksAgree = 1;
    g_lDeltaTime = static_cast<int32_t>(L.ulFrameMs * 65536 / 1000);
    s_stTruth = s_a_stCars[1];
    stCompetitor &R = g_a_stCompetitor[1];
    fn_vSetPose(M(1), stP.fn_stAt(0), 0);
    R.stCursor = fn_stNearestCursor(M(1).stPosition);
    NETCAR_fn_vInitRemoteCarsForRace();
    const uint32_t ulStart = g_ulTestClock;
    auto fn_dT = [ulStart](uint32_t ul) { return (ul - ulStart) / 1000.0; };
    uint32_t ulPass7 = ulStart, ulPass3 = ulStart + L.ulPhaseMs, ulLastSend = ulStart - 100;
    uint32_t ulUpdate7 = ulStart + L.ulSimMs;                             // machine 7's last frame update
    uint32_t ulUpdate3 = ulStart + L.ulPhaseMs + L.ulSimMs - L.ulFrameMs; // machine 3's
    uint32_t ulUpdate3Before = ulUpdate3 - L.ulFrameMs;                   // and the one before
    int32_t lPasses7 = 0, lPasses3 = 0;
    std::deque<stMessage> a_stQueue;
    double dWorst = 0;
    while (fn_dT(g_ulTestClock) < dSeconds) {
      if (ulPass7 <= ulPass3) {
        fn_vBecome(7);
        g_ulTestClock = ulPass7;
        if (ulPass7 - ulLastSend > 50) {
          std::vector<uint8_t> a = fn_aPackTruth(R);
          const uint32_t ulStamp = NETCAR_fn_ulStateTime();
          for (int32_t b = 0; b < 4; ++b) a[static_cast<size_t>(b)] = static_cast<uint8_t>(ulStamp >> (8 * b));
          a_stQueue.push_back({ulPass7 + 1, a});
          ulLastSend = ulPass7;
        }
        // Its frame: the simulation steps the car by the frame time taken after the last
        // frame's update, so that it stands where the path had it then; the frame's update.
        g_ulTestClock = ulPass7 + L.ulSimMs;
        fn_vSetPose(s_stTruth.stMeca_, stP.fn_stAt(fn_dT(ulUpdate7)), stP.fn_dYawRate());
        NETCAR_fn_vUpdateRemoteCars();
        ulUpdate7 = g_ulTestClock;
        fn_vBecome(3);
        ulPass7 += L.ulOtherFrameMs && (++lPasses7 & 1) ? L.ulOtherFrameMs : L.ulFrameMs;
        continue;
      }
      g_ulTestClock = ulPass3;
      while (!a_stQueue.empty() && a_stQueue.front().ulDeliverAt <= ulPass3) {
        fn_vUnpack(a_stQueue.front().a_ucBytes, 7);
        a_stQueue.pop_front();
      }
      g_ulTestClock = ulPass3 + L.ulSimMs;
      // Its simulation steps by the frame time taken after its last update.
      fn_vStepKinematic(R, (ulUpdate3 - ulUpdate3Before) / 1000.0);
      ulUpdate3Before = ulUpdate3;
      ulUpdate3 = g_ulTestClock;
      R.stCursor = fn_stNearestCursor(M(1).stPosition);
      NETCAR_fn_vUpdateRemoteCars();
      // Machine 3 shows the car with its own cars, at the time its last frame simulated.
      if (fn_dT(g_ulTestClock) > 2) {
        const stPose stSeen = fn_stPoseOf(M(1)), stTrue = stP.fn_stAt(fn_dT(NETCAR_fn_ulStateTime()));
        dWorst = std::max(dWorst, std::hypot(stSeen.x - stTrue.x, stSeen.y - stTrue.y));
      }
      ulPass3 += L.ulOtherFrameMs && (++lPasses3 & 1) ? L.ulOtherFrameMs : L.ulFrameMs;
    }
    return dWorst;
  }
};

// At 10 frames a second each machine's view of the other's car stays within a metre of
// where that machine had it at the same session time, on a straight at 30 m/s and on a
// circle at 15 m/s; at 30 frames a second too; with passes of 60 and 140 ms in turn, within
// 2 m.
TEST_F(PredictFrameLoopTest, TheViewOfACarAtTenFramesASecondIsWhereItsMachineHadIt) {
  const struct {
    const char *szName;
    stPath stP;
    double dSeconds;
  } a_stPaths[] = {{"straight", {false, 0, 30}, 20}, {"circle", {true, 150, 15}, 30}};
  const stFrameLoop a_stLoops[] = {{100, 30, 37}, {100, 60, 71},     {100, 30, 2},     {100, 30, 98},
                                   {33, 10, 13},  {60, 20, 37, 140}, {140, 40, 71, 60}};
  for (const auto &t : a_stPaths)
    for (const stFrameLoop &L : a_stLoops) {
      if (t.stP.bCircle) m_stTrack.fn_vMakeCircle(480, 150, {96, 96, 96, 96, 96}, 2, 15);
      else m_stTrack.fn_vMakeStraight(1000, -40, 2.0, {200, 200, 200, 200, 200}, 0, 40);
      const double dWorst = fn_dWorstGap(t.stP, L, t.dSeconds);
      // Passes of two lengths in turn: within 2 m (4.3-4.4 m on the straight when the cars'
      // state was dated by the frame's own update instead of the one before).
      EXPECT_LT(dWorst, L.ulOtherFrameMs ? 2.0 : 1.0)
          << t.szName << ", frames of " << L.ulFrameMs << " (" << L.ulOtherFrameMs << ") ms simulating " << L.ulSimMs
          << " ms, the other machine's " << L.ulPhaseMs << " ms later";
      RecordProperty(std::string(t.szName) + "_" + std::to_string(L.ulFrameMs) + "_" + std::to_string(L.ulSimMs) + "_" +
                         std::to_string(L.ulPhaseMs),
                     std::to_string(dWorst));
      TearDown();
      SetUp();
    }
}

// On the frame a record arrives the base is the received position moved on by the
// received speed over the delay (1 ms counting 1/1024 s), the delay at most 1000 ms.
// The base moves on at most 20 m, however fast and late the record (a record at 60 m/s a
// second late would put it 58.6 m on); the distance to make along the track is not limited.
TEST_F(PredictTest, FreshRecordIsExtrapolatedOverTheDelay) {
  struct stCase {
    int32_t lDelay;
    int32_t lSpeed;
    double dBaseAhead, dAhead;
  };
  for (const stCase &c : {stCase{0, 10, 0, 0},
                          {100, 10, 0.9766, 0.9766},
                          {400, 10, 3.906, 3.906},
                          {5000, 10, 9.766, 9.766},
                          {5000, 60, 20, 58.594}}) {
    const int32_t lDelay = c.lDelay;
    const double dAhead = c.dAhead;
    fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
    NETCAR_fn_vInitRemoteCarsForRace();
    stNetCarState &r = g_a_stNetCarState[1];
    r.stPosition = V(3, 4);
    r.stSpeed = V(c.lSpeed, 0);
    r.rSignedSpeed = c.lSpeed * C_rOne;
    r.rCos = C_rOne;
    r.rSin = 0;
    r.uwFramesSinceUpdate = 0;
    M(1).stPosition = V(3, 4);
    NETCAR_fn_vPredictFresh(&g_a_stCompetitor[1], lDelay);
    const stNetCarShared &s = g_a_stNetCarShared[1];
    EXPECT_NEAR(fn_dFromReal(s.stBase.x), 3 + c.dBaseAhead, 1e-3) << lDelay << " ms at " << c.lSpeed << " m/s";
    EXPECT_NEAR(fn_dFromReal(s.stBase.y), 4, 1e-3) << lDelay;
    EXPECT_NEAR(fn_dFromReal(s.rPredictedDistance), dAhead, 1e-3) << lDelay << " ms at " << c.lSpeed << " m/s";
    TearDown();
    SetUp();
  }
}

// A record is moved on over its delay in the ground plane: its vertical speed does not
// lift the copy's base. A copy put back there on the simplified model stays held on the
// ground (the value that model reads as "held" is where the body model keeps the yaw, so
// its yaw is read from its forward axis); one on the full model takes the heading as its
// yaw.
TEST_F(PredictTest, APutBackCopyIsNotLiftedByItsRecordsVerticalSpeed) {
  for (const bool bSimplified : {false, true}) {
    SCOPED_TRACE(bSimplified ? "simplified model" : "full model");
    fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
    NETCAR_fn_vInitRemoteCarsForRace();
    stCompetitor &R = g_a_stCompetitor[1];
    if (bSimplified) R.pfn_vPhysics = fn_vStepSimplifiedCar;
    stNetCarState &r = g_a_stNetCarState[1];
    r.stPosition = V(3, 4, 0.3);
    r.stSpeed = V(0, 10, 5);
    r.rSignedSpeed = fn_rVectorLength(&r.stSpeed);
    r.rHeading = C_rHalfPi;
    r.rCos = 0;
    r.rSin = C_rOne;
    r.uwFramesSinceUpdate = 0;
    // The copy stands 10 m away, facing the way the record heads: it is put back, heading
    // that way (its yaw read from the model it is on).
    M(1).stPosition = V(-7, 4, 0.3);
    M(1).stOrientation.a_stRow[0] = {0, C_rOne, 0};
    M(1).stOrientation.a_stRow[1] = {-C_rOne, 0, 0};
    M(1).ax_rFreeMotion[C_lFreeYaw] = bSimplified ? 0 : C_rHalfPi;
    NETCAR_fn_vPredictFresh(&R, 400);
    const stNetCarShared &s = g_a_stNetCarShared[1];
    EXPECT_NEAR(fn_dFromReal(s.stBase.y), 4 + 3.906, 1e-2);
    EXPECT_NEAR(fn_dFromReal(s.stBase.z), 0.3, 1e-3);
    EXPECT_NEAR(fn_dFromReal(M(1).stPosition.y), 4 + 3.906, 1e-2) << "put back";
    EXPECT_NEAR(fn_dFromReal(M(1).stPosition.z), 0.3, 1e-3);
    EXPECT_EQ(M(1).ax_rFreeMotion[C_lFreeYaw], bSimplified ? 0 : s.rHeading);
    EXPECT_NEAR(fn_dFromReal(s.rHeading), M_PI / 2, 1e-3);
    TearDown();
    SetUp();
  }
}

// A copy's track cursor walks along the track to the copy, forwards or backwards; when
// that walk leaves it far from the copy (the copy across a hairpin from it), the cursor of
// the car's last record is walked instead, as it is for a copy that has none. Both the
// players' and the computer drivers' ways of moving a cursor.
TEST_F(PredictTest, ACopysTrackCursorWalksToItOrStartsFromItsRecord) {
  // A hairpin loop: 300 m along +x at y 0, a half circle of radius 50 round to y 100, back
  // along -x, and a half circle home; a point every 2 m.
  std::vector<stArcPoint> &a_stP = m_stTrack.a_stPoints;
  a_stP.clear();
  auto fn_vAdd = [&a_stP](double x, double y, double dx, double dy) {
    stArcPoint p{};
    p.stPosition = V(x, y);
    p.stDirection = V(dx, dy);
    a_stP.push_back(p);
  };
  for (int32_t k = 0; k < 150; ++k) fn_vAdd(2.0 * k, 0, 1, 0);
  for (int32_t k = 0; k < 78; ++k) {
    const double a = -M_PI / 2 + M_PI * k / 78;
    fn_vAdd(300 + 50 * std::cos(a), 50 + 50 * std::sin(a), -std::sin(a), std::cos(a));
  }
  for (int32_t k = 0; k < 150; ++k) fn_vAdd(300 - 2.0 * k, 100, -1, 0);
  for (int32_t k = 0; k < 78; ++k) {
    const double a = M_PI / 2 + M_PI * k / 78;
    fn_vAdd(50 * std::cos(a), 50 + 50 * std::sin(a), -std::sin(a), std::cos(a));
  }
  const int32_t n = static_cast<int32_t>(a_stP.size());
  for (int32_t k = 0; k < n; ++k) a_stP[static_cast<size_t>(k)].uwStamp = static_cast<uint16_t>(2 * (n - k));
  g_uwLapStamp = static_cast<uint16_t>(2 * n);
  m_stTrack.fn_vInstall({150, 78, 150, 78}, 0, 20);
  auto fn_stAt = [](double x, double y) { return fn_stNearestCursor(V(x, y)); };
  struct stCase {
    const char *szName;
    double dCarX, dCarY;
    bool bCursor;        // the copy has a cursor (else none yet)
    double dCurX, dCurY; // its point
    double dRecX, dRecY; // the point of the last record's cursor
  };
  const stCase a_stCases[] = {
      {"the cursor 200 m behind", 230, 0.5, true, 30, 0, 230, 0},
      {"the cursor 150 m ahead", 60, -0.5, true, 210, 0, 60, 0},
      {"across the hairpin from its cursor", 200, 100, true, 200, 0, 190, 100},
      {"no cursor yet", 120, 100, false, 0, 0, 170, 100},
  };
  for (const int32_t lHumans : {2, 1}) {
    for (const stCase &c : a_stCases) {
      SCOPED_TRACE(std::string(c.szName) + (lHumans == 2 ? ", a player's car" : ", a computer car"));
      fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
      g_lNbRaceHumans = lHumans;
      stCompetitor &R = g_a_stCompetitor[1];
      M(1).stPosition = V(c.dCarX, c.dCarY);
      R.stCursor = c.bCursor ? fn_stAt(c.dCurX, c.dCurY) : stTrackCursor{nullptr, nullptr};
      g_a_stNetCarState[1].stCursor = fn_stAt(c.dRecX, c.dRecY);
      NETCAR_fn_vKeepCursorOnCar(&R);
      ASSERT_NE(R.stCursor.p_stPoint, nullptr);
      const stVector &P = R.stCursor.p_stPoint->stPosition;
      EXPECT_LT(std::hypot(fn_dFromReal(P.x) - c.dCarX, fn_dFromReal(P.y) - c.dCarY), 4.0)
          << "the cursor at " << fn_dFromReal(P.x) << ", " << fn_dFromReal(P.y);
      g_lNbRaceHumans = 0;
      TearDown();
      SetUp();
    }
  }
}

// The stale variant takes over on the fourth frame without a record.
TEST_F(PredictTest, StaleVariantTakesOverOnTheFourthFrame) {
  m_stTrack.fn_vMakeStraight(200, -40, 2.0, {100, 100}, 0, 20);
  fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
  stCompetitor &R = g_a_stCompetitor[1];
  R.stCursor = fn_stNearestCursor(M(1).stPosition);
  NETCAR_fn_vInitRemoteCarsForRace();
  for (int32_t f = 0; f < 5; ++f) {
    R.rSteerLimitRight = 0;
    NETCAR_fn_vUpdateRemoteCars();
    EXPECT_EQ(R.rSteerLimitRight, f < 3 ? 0 : C_rHalfPi) << "frame " << f;
  }
  // Nothing moves during the start procedure.
  g_lRaceStartState = 1;
  const uint16_t uwFrames = g_a_stNetCarState[1].uwFramesSinceUpdate;
  NETCAR_fn_vUpdateRemoteCars();
  EXPECT_EQ(g_a_stNetCarState[1].uwFramesSinceUpdate, uwFrames);
}

// Degenerate inputs: no track, a track of coincident points without speeds or stamps,
// a zero frame time, zero speeds and a record a million milliseconds old. Every
// quotient is guarded (the sanitizers stop the test on a division by zero) and every
// walk ends.
struct stDegenerateCase {
  const char *szName;
  bool bTrack;
  bool bCoincident;
  int32_t lDelta;
  double dSpeed;
  uint32_t ulAge;
};
class DegenerateTest : public PredictTest, public ::testing::WithParamInterface<stDegenerateCase> {};

TEST_P(DegenerateTest, PredictionStaysBounded) {
  const stDegenerateCase &k = GetParam();
  if (k.bTrack) {
    m_stTrack.fn_vMakeCircle(300, 100, {100, 100, 100}, 0, 0);
    if (k.bCoincident) {
      for (stArcPoint &p : m_stTrack.a_stPoints) {
        p.stPosition = V(5, 5);
        p.stDirection = {0, 0, 0};
        p.uwStamp = 0;
      }
      g_uwLapStamp = 0;
      for (stArc &a : m_stTrack.a_stArcs) a.ucFlags = 0x66; // tight curve, speed kind 3
    }
  }
  fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
  g_lDeltaTime = k.lDelta;
  stCompetitor &R = g_a_stCompetitor[1];
  R.stCursor = k.bTrack ? fn_stNearestCursor(M(1).stPosition) : stTrackCursor{nullptr, nullptr};
  R.lArcSpeed = 0;
  NETCAR_fn_vInitRemoteCarsForRace();
  // A record of a car of machine 7 with the case's speed, sent long ago.
  fn_vBecome(7);
  M(1).stVelocity = V(k.dSpeed, 0);
  M(1).stPosition = V(1, 2);
  const uint32_t ulNow = g_ulTestClock;
  g_ulTestClock = ulNow - k.ulAge;
  const std::vector<uint8_t> a = fn_aPack();
  g_ulTestClock = ulNow;
  fn_vBecome(3);
  M(1).stVelocity = {0, 0, 0};
  M(1).stPosition = {0, 0, 0};
  fn_vUnpack(a, 7);
  for (int32_t f = 0; f < 12; ++f) {
    NETCAR_fn_vUpdateRemoteCars();
    const stNetCarShared &s = g_a_stNetCarShared[1];
    const stNetCarState &r = g_a_stNetCarState[1];
    if (f == 0) {
      // The base never runs more than 20 m ahead of the received position.
      const double dJump =
          std::hypot(fn_dFromReal(s.stBase.x - r.stPosition.x), fn_dFromReal(s.stBase.y - r.stPosition.y));
      EXPECT_LE(dJump, 20.01) << k.szName;
    }
    EXPECT_LE(std::abs(M(1).ax_stWheel[0].rSteerAngle), M(1).rSteerAngleMax + 1) << k.szName;
    EXPECT_LE(s.rSpeedReference, C_rNetTopSpeedRef) << k.szName;
    EXPECT_GE(s.rSpeedReference, 0) << k.szName;
    g_ulTestClock += 16;
  }
  EXPECT_EQ(NETCAR_fn_rDelayFactor(1000000), 1000 * 64);
  EXPECT_EQ(NETCAR_fn_rDelayFactor(-5), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DegenerateTest,
                         ::testing::Values(stDegenerateCase{"no track, huge delay", false, false, 16 * 65, 80, 1000000},
                                           stDegenerateCase{"no track, zero frame time", false, false, 0, 0, 0},
                                           stDegenerateCase{"zero speeds", true, false, 16 * 65, 0, 0},
                                           stDegenerateCase{"zero sections", true, true, 16 * 65, 0, 1000000},
                                           stDegenerateCase{"zero sections, zero frame time", true, true, 0, 30, 50},
                                           stDegenerateCase{"fast car, huge delay", true, false, 16 * 65, 80, 2000}),
                         [](const ::testing::TestParamInfo<stDegenerateCase> &i) {
                           return "case" + std::to_string(i.index);
                         });

// The target search looks 6 m ahead on a straight and 1 m in a tight curve for a car at
// rest (a car on the line through the origin adds nothing to the search radius).
TEST_F(PredictTest, TargetSearchLooksAheadBySectionShape) {
  for (const auto &[ucFlags, lPoint] : {std::pair<uint8_t, int32_t>{0, 6}, {2, 3}, {6, 1}}) {
    stTrack t;
    t.fn_vMakeStraight(100, 0, 1.0, {100}, ucFlags, 20);
    // Each point's direction tells which point the search chose.
    for (int32_t p = 0; p < 100; ++p) t.a_stPoints[static_cast<size_t>(p)].stDirection = {C_rOne, p * 64, 0};
    fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
    stCompetitor &R = g_a_stCompetitor[1];
    R.stCursor = {&t.a_stArcs[0], t.a_stArcs[0].p_stFirst};
    NETCAR_fn_vFindTargetPoint(&R);
    EXPECT_EQ(g_a_stNetCarShared[1].stTargetDirection.y, lPoint * 64) << int{ucFlags};
    EXPECT_EQ(R.rSteerLimitLeft, -C_rHalfPi);
  }
}

// The target search's debug texts: none while the network trace is off or for a car the
// first view does not follow; with ZARN_NET_TRACE=1, the followed car's section kind, its
// distances and its speed reference, the last of them drawn last.
TEST_F(PredictTest, DebugTextsOnlyForTheFollowedCarWithTheNetworkTrace) {
  struct stCase {
    const char *szTrace;
    int32_t lFollowed;
    uint8_t ucFlags;
    const char *szKind;
  };
  const int32_t lSavedFollowed = Table_Joueurs[0].lFollowed;
  for (const stCase &c :
       {stCase{"0", 1, 0, nullptr}, stCase{"1", 0, 0, nullptr}, stCase{"1", 1, 0, "Ligne  droite"},
        stCase{"1", 1, 2, "Virage doux"}, stCase{"1", 1, 4, "Virage normal"}, stCase{"1", 1, 6, "Virage serre"}}) {
    SCOPED_TRACE(std::string(c.szTrace) + " followed " + std::to_string(c.lFollowed) + " flags " +
                 std::to_string(c.ucFlags));
    LOG_fn_vFreeChannel(C_uwNetLinkTraceChannel);
    LOG_fn_vFreeChannel(C_uwNetPlayTraceChannel);
    setenv("ZARN_NET_TRACE", c.szTrace, 1);
    fn_vApplyNetTraceSetting();
    stTrack t;
    t.fn_vMakeStraight(100, 0, 1.0, {100}, c.ucFlags, 20);
    fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
    stCompetitor &R = g_a_stCompetitor[1];
    R.stCursor = {&t.a_stArcs[0], t.a_stArcs[0].p_stFirst};
    Table_Joueurs[0].lFollowed = c.lFollowed;
    stNetCarShared &s = g_a_stNetCarShared[1];
    s.rPredictedDistance = 7 * C_rOne;
    s.rReachedDistance = 2 * C_rOne;
    s.rSpeedReference = 30 * C_rOne + 5;
    std::strcpy(g_szPrintAtText, "nothing drawn");
    NETCAR_fn_vFindTargetPoint(&R); // the car stands still: the reached distance stays
    stNetDebugText a_stTexts[C_lNetDebugTexts] = {};
    const int32_t lTexts = NETPRED_fn_lDebugTexts(&R, a_stTexts);
    if (c.szKind == nullptr) {
      EXPECT_EQ(lTexts, 0);
      EXPECT_STREQ(g_szPrintAtText, "nothing drawn");
      continue;
    }
    const stNetDebugText a_stWant[C_lNetDebugTexts] = {{100, 150, {}},
                                                       {100, 200, "327680"},
                                                       {100, 250, "131072"},
                                                       {100, 300, "458752"},
                                                       {100, 350, "SpeedRef=1966085"}};
    EXPECT_EQ(lTexts, C_lNetDebugTexts);
    for (int32_t k = 0; k < std::min(lTexts, C_lNetDebugTexts); ++k) {
      EXPECT_EQ(a_stTexts[k].lX, a_stWant[k].lX) << k;
      EXPECT_EQ(a_stTexts[k].lY, a_stWant[k].lY) << k;
      EXPECT_STREQ(a_stTexts[k].szText, k == 0 ? c.szKind : a_stWant[k].szText) << k;
    }
    EXPECT_STREQ(g_szPrintAtText, "SpeedRef=1966085");
  }
  unsetenv("ZARN_NET_TRACE");
  LOG_fn_vFreeChannel(C_uwNetLinkTraceChannel);
  LOG_fn_vFreeChannel(C_uwNetPlayTraceChannel);
  Table_Joueurs[0].lFollowed = lSavedFollowed;
}

TEST_F(PredictTest, SpeedReferenceFromSectionsOrTheCarsOwnSpeed) {
  stTrack t;
  t.fn_vMakeStraight(40, 0, 1.0, {20, 20}, 0, 20);
  fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
  stCompetitor &R = g_a_stCompetitor[1];
  R.stCursor = {&t.a_stArcs[0], t.a_stArcs[0].p_stFirst};
  t.a_stArcs[1].a_lValues[3] = 40 * C_rOne;
  struct {
    uint8_t ucFlags;
    double dExpected;
  } a_stCases[] = {{0x00, 20}, {0x20, 30}, {0x60, 40}};
  for (const auto &c : a_stCases) {
    t.a_stArcs[0].ucFlags = c.ucFlags;
    EXPECT_NEAR(fn_dFromReal(NETCAR_fn_rSpeedReference(&R)), c.dExpected, 1e-3) << int{c.ucFlags};
  }
  // Without section speeds the estimate rises from the car's speed, never beyond 83 m/s.
  t.a_stArcs[0].a_lValues[3] = t.a_stArcs[1].a_lValues[3] = 0;
  for (const double v : {0.0, 10.0, 50.0, 83.0, 120.0}) {
    M(1).ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(v);
    const double r = fn_dFromReal(NETCAR_fn_rSpeedReference(&R));
    EXPECT_GE(r, std::min(v, 83.0) - 1e-3) << v;
    EXPECT_LE(r, 83.0) << v;
  }
}

TEST_F(PredictTest, SteeringAngleTowardsAnAimPoint) {
  fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
  const stCompetitor &R = g_a_stCompetitor[1];
  const stVector stLeft = V(10, 2), stRight = V(10, -2), stNear = V(0.01, 0.01), stBeside = V(1, -9);
  EXPECT_NEAR(fn_dFromReal(NETCAR_fn_lSteerAngleTo(&R, &stLeft)), -0.2, 1e-3);
  EXPECT_NEAR(fn_dFromReal(NETCAR_fn_lSteerAngleTo(&R, &stRight)), 0.2, 1e-3);
  M(1).ax_stWheel[0].rSteerAngle = 1234;
  EXPECT_EQ(NETCAR_fn_lSteerAngleTo(&R, &stNear), 1234) << "too close: the current angle";
  EXPECT_EQ(NETCAR_fn_lSteerAngleTo(&R, &stBeside), M(1).rSteerAngleMax) << "limited by the lock";
  // Rolling backwards in a forward gear flips the side.
  M(1).ax_rFreeMotion[C_lFreeSpeed] = -C_rOne;
  EXPECT_NEAR(fn_dFromReal(NETCAR_fn_lSteerAngleTo(&R, &stRight)), -0.2, 1e-3);
}

TEST_F(PredictTest, PathDistanceFollowsTheTrackBothWaysAndAcrossTheLapEnd) {
  stTrack t;
  t.fn_vMakeCircle(100, 50, {50, 50}, 0, 20);
  const double dStep = 2 * 50 * std::sin(M_PI / 100);
  auto fn_stAt = [&](int32_t p) {
    const int32_t a = p / 50;
    return stTrackCursor{&t.a_stArcs[static_cast<size_t>(a)], t.a_stArcs[static_cast<size_t>(a)].p_stFirst + p % 50};
  };
  const stTrackCursor c10 = fn_stAt(10), c30 = fn_stAt(30), c95 = fn_stAt(95), c5 = fn_stAt(5);
  EXPECT_NEAR(fn_dFromReal(NETCAR_fn_lPathDistance(&c10, &c30)), 20 * dStep, 1e-2);
  EXPECT_NEAR(fn_dFromReal(NETCAR_fn_lPathDistance(&c30, &c10)), -20 * dStep, 1e-2);
  EXPECT_NEAR(fn_dFromReal(NETCAR_fn_lPathDistance(&c95, &c5)), 10 * dStep, 1e-2);
  EXPECT_EQ(NETCAR_fn_lPathDistance(&c5, &c5), 0);
}

// Curve braking: a car too fast for the braking distance to the next section brakes fully
// and latches the speed it brakes to; once latched, anything above it by a sixteenth brakes.
TEST_F(PredictTest, BrakingForTheCurveAhead) {
  stTrack t;
  t.fn_vMakeStraight(100, 0, 1.0, {50, 50}, 0x60, 10);
  t.a_stArcs[0].p_stLinked = &t.a_stArcs[1];
  fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
  stCompetitor &R = g_a_stCompetitor[1];
  R.stCursor = {&t.a_stArcs[0], t.a_stArcs[0].p_stFirst};
  M(1).ax_rFreeMotion[C_lFreeSpeed] = 40 * C_rOne;
  struct {
    double x;
    bool bBrakes;
  } a_stCases[] = {{0, false}, {30, true}};
  for (const auto &c : a_stCases) {
    R.lArcSpeed = 0;
    M(1).stPosition = V(c.x, 0);
    uint32_t ulControl = C_ulDrvFullThrottle;
    NETCAR_fn_vBrakeForCurve(&R, &ulControl);
    EXPECT_EQ(ulControl, c.bBrakes ? C_ulDrvFullBrake : C_ulDrvFullThrottle) << c.x;
    EXPECT_EQ(R.lArcSpeed, c.bBrakes ? 10 * C_rOne : 0) << c.x;
  }
  R.lArcSpeed = 10 * C_rOne;
  M(1).ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(10.7);
  uint32_t ulControl = C_ulDrvFullThrottle;
  NETCAR_fn_vBrakeForCurve(&R, &ulControl);
  EXPECT_EQ(ulControl, C_ulDrvFullBrake);
  // Without any speed ahead nothing is decided.
  t.a_stArcs[1].a_lValues[3] = 0;
  t.a_stArcs[0].p_stLinked = nullptr;
  ulControl = C_ulDrvFullThrottle;
  NETCAR_fn_vBrakeForCurve(&R, &ulControl);
  EXPECT_EQ(ulControl, C_ulDrvFullThrottle);
}

// Curve braking of a player's copy: 10 m before a curve of 10 m/s, 1 m off the line, its
// target 5 m ahead, its computer-style braking due. Heard from within the last second
// (records coming, or paused for a moment), it brakes when it runs faster than its car's
// last record shows; not while its car runs as fast or faster, and then a braking speed
// latched before is forgotten. Not heard for longer, it brakes as a computer car would.
TEST_F(PredictTest, APlayersCopyBrakesForTheCurveOnlyWhenFasterThanItsCar) {
  struct {
    const char *szName;
    double dCopy, dRecord, dLatched;
    uint16_t uwFrames;   // since the last record (3 and more: the stale variant)
    uint32_t ulHeardAgo; // ms since it came
    bool bBrakes;
  } a_stCases[] = {
      {"the car faster", 20, 25, 0, 1, 100, false},
      {"the car as fast", 20, 20, 0, 1, 100, false},
      {"the car faster, a braking speed latched", 20, 25, 10, 1, 100, false},
      {"the car faster, records paused", 20, 25, 10, 5, 600, false},
      {"the copy faster", 20, 12, 0, 1, 100, true},
      {"the copy faster, a braking speed latched", 20, 12, 10, 1, 100, true},
      {"the car faster, not heard for 1.5 s", 20, 25, 10, 5, 1500, true},
  };
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    stTrack t;
    t.fn_vMakeStraight(100, 0, 1.0, {50, 50}, 0x60, 10);
    t.a_stArcs[0].p_stLinked = &t.a_stArcs[1];
    fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
    stCompetitor &R = g_a_stCompetitor[1];
    fn_vSetPose(M(1), {40, 1, 0, c.dCopy}, 0);
    R.stCursor = {&t.a_stArcs[0], t.a_stArcs[0].p_stFirst + 40};
    NETCAR_fn_vInitRemoteCarsForRace();
    stNetCarState &r = g_a_stNetCarState[1];
    r.stSpeed = V(c.dRecord, 0);
    r.rSignedSpeed = fn_rFromFloat(c.dRecord);
    r.ucGear = 3;
    r.uwFramesSinceUpdate = c.uwFrames;
    g_a_stNetCarShared[1].ulLastReceive = g_ulTestClock - c.ulHeardAgo;
    g_a_stNetCarShared[1].stBase = V(45, 1);
    R.lArcSpeed = fn_rFromFloat(c.dLatched);
    if (c.uwFrames < 3) NETCAR_fn_vPredictFresh(&R, 100);
    else NETCAR_fn_vPredictStale(&R, 100);
    // The curve braking latches the speed it brakes to (the stale variant's own speed
    // control may brake as well: there only the latch tells).
    EXPECT_EQ(R.lArcSpeed > 0, c.bBrakes) << fn_dFromReal(R.lArcSpeed);
    if (c.uwFrames < 3) {
      EXPECT_EQ((R.ulControl & ~0xCu) == (C_ulDrvFullBrake & ~0xCu), c.bBrakes) << std::hex << R.ulControl;
      if (!c.bBrakes) { EXPECT_TRUE(R.ulControl & 1u) << "the copy chases its target ahead"; }
    }
    TearDown();
    SetUp();
  }
}

TEST_F(PredictTest, SpeedControlWords) {
  EXPECT_EQ(NETCAR_fn_ulThrottleWord(65535), C_ulDrvFullThrottle);
  EXPECT_EQ(NETCAR_fn_ulBrakeWord(65535), C_ulDrvFullBrake);
  EXPECT_EQ(NETCAR_fn_ulThrottleWord(0x1234), 0x12300001u);
  EXPECT_EQ(NETCAR_fn_ulBrakeWord(0x1234), 0x12310u);
  fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
  NETCAR_fn_vInitRemoteCarsForRace();
  stCompetitor &R = g_a_stCompetitor[1];
  // Far behind the prediction: full throttle, and a faster engine when already rolling.
  M(1).ax_rFreeMotion[C_lFreeSpeed] = 10 * C_rOne;
  NETCAR_fn_vControlSpeed(&R, 11 * C_rOne, 20 * C_rOne);
  EXPECT_EQ(R.ulControl, C_ulDrvFullThrottle);
  EXPECT_EQ(M(1).rMaxEngineSpeed, static_cast<tdrReal>(int64_t{900 * C_rOne} * 69000 / 65536));
  // Far ahead of it at speed: braking.
  g_a_stNetCarShared[1].ulControl = 0;
  M(1).ax_rFreeMotion[C_lFreeSpeed] = 30 * C_rOne;
  NETCAR_fn_vControlSpeed(&R, -15 * C_rOne, 30 * C_rOne);
  EXPECT_EQ(R.ulControl & 0x10u, 0x10u);
  EXPECT_EQ(M(1).rMaxEngineSpeed, 900 * C_rOne);
  // The fresh control: a target 5 m ahead is full throttle, 5 m behind full brake.
  NETCAR_fn_vControlSpeedFresh(&R, 5 * C_rOne, C_rOne);
  EXPECT_EQ(R.ulControl, C_ulDrvFullThrottle);
  g_a_stNetCarShared[1].ulControl = 0x10u;
  NETCAR_fn_vControlSpeedFresh(&R, 5 * C_rOne, -C_rOne);
  EXPECT_EQ(R.ulControl, C_ulDrvFullBrake);
  EXPECT_EQ(g_a_stNetCarShared[1].rPrevDistance, -5 * C_rOne);
}

// A car that runs at dFrom m/s, from dAccelAt s on gains dAccel m/s each second up to dTo
// m/s, along the straight through y 0 from x -20 or round the circle of dRadius.
struct stSpeedingPath {
  bool bCircle;
  double dRadius;
  double dFrom, dTo, dAccelAt, dAccel;
  double fn_dSpeed(double t) const { return std::clamp(dFrom + dAccel * (t - dAccelAt), dFrom, dTo); }
  // Ground covered since 0.
  double fn_dTravel(double t) const {
    const double t1 = dAccelAt, t2 = dAccelAt + (dTo - dFrom) / dAccel;
    if (t <= t1) return dFrom * t;
    if (t <= t2) return dFrom * t1 + (dFrom + fn_dSpeed(t)) / 2 * (t - t1);
    return dFrom * t1 + (dFrom + dTo) / 2 * (t2 - t1) + dTo * (t - t2);
  }
  stPose fn_stAt(double t) const {
    const double s = fn_dTravel(t), v = fn_dSpeed(t);
    if (!bCircle) return {-20 + s, 0, 0, v};
    const double a = s / dRadius;
    return {dRadius * std::cos(a), dRadius * std::sin(a), a + M_PI / 2, v};
  }
  double fn_dYawRate(double t) const { return bCircle ? fn_dSpeed(t) / dRadius : 0; }
  // Ground covered to the point of the path nearest to (x, y), the lap taken near dNear.
  double fn_dTravelAt(double x, double y, double dNear) const {
    if (!bCircle) return x + 20;
    const double s = std::atan2(y, x) * dRadius, dLap = 2 * M_PI * dRadius;
    return s + dLap * std::round((dNear - s) / dLap);
  }
};

// What the copy did while no record came.
struct stGapResult {
  double dLastSpeed = 0; // m/s of the last record before the gap
  double dMeanSpeed = 0; // m/s the copy covered the gap at
  double dLagAtEnd = 0;  // m the copy ran behind its car along the path at the gap's end
  double dWorstLag = 0;  // in the gap
  double dLagBack = 0;   // once the first record after the gap came
  double dSilence = 0;   // s from the last record before the gap to the first after it
};

class PredictGapTest : public PredictTest {
protected:
  // Machine 7's car follows the path; its records leave every 50 ms and reach machine 3
  // ulDelayMs later, but none leaves from dGapAt for dGap seconds. The machines' session
  // times agree (the start synchronisation reached its date).
  stGapResult fn_stRun(const stSpeedingPath &stP, uint32_t ulDelayMs, double dGapAt, double dGap) {
    fn_vMakeRace({{3, 0}, {7, 0}}, 2, 3);
    g_stMultiSession.bClocksAgree = 1;
    s_stTruth = s_a_stCars[1];
    fn_vSetPose(s_stTruth.stMeca_, stP.fn_stAt(0), stP.fn_dYawRate(0));
    fn_vSetPose(M(1), stP.fn_stAt(0), stP.fn_dYawRate(0));
    M(0).stPosition = V(0, 500);
    stCompetitor &R = g_a_stCompetitor[1];
    R.stCursor = fn_stNearestCursor(M(1).stPosition);
    NETCAR_fn_vInitRemoteCarsForRace();
    std::deque<stMessage> a_stQueue;
    const uint32_t ulStart = g_ulTestClock;
    uint32_t ulLastSend = ulStart - 50;
    const double dt = g_lDeltaTime / 65536.0;
    // The last record before the gap comes at most this late.
    const double dSilentFrom = dGapAt + ulDelayMs / 1000.0;
    stGapResult res;
    double dCopyFrom = 0, dFrom = 0;
    for (bool bBack = false; !bBack;) {
      g_ulTestClock += 16;
      const double t = (g_ulTestClock - ulStart) / 1000.0;
      fn_vSetPose(s_stTruth.stMeca_, stP.fn_stAt(t), stP.fn_dYawRate(t));
      if ((t < dGapAt || t >= dGapAt + dGap) && g_ulTestClock - ulLastSend >= 50) {
        fn_vBecome(7);
        std::vector<uint8_t> a = fn_aPackTruth(R);
        fn_vBecome(3);
        a_stQueue.push_back({g_ulTestClock + ulDelayMs, a});
        ulLastSend = g_ulTestClock;
      }
      if (!a_stQueue.empty() && a_stQueue.front().ulDeliverAt <= g_ulTestClock) {
        fn_vUnpack(a_stQueue.front().a_ucBytes, 7);
        a_stQueue.pop_front();
        bBack = t > dSilentFrom;
      }
      fn_vStepKinematic(R, dt);
      R.stCursor = fn_stNearestCursor(M(1).stPosition);
      NETCAR_fn_vUpdateRemoteCars();
      const stPose stSeen = fn_stPoseOf(M(1));
      const double dCar = stP.fn_dTravel(t), dCopy = stP.fn_dTravelAt(stSeen.x, stSeen.y, dCar);
      if (bBack) {
        res.dLagBack = dCar - dCopy;
        res.dSilence = t - dFrom;
        break;
      }
      if (t < dSilentFrom) {
        res.dLastSpeed = fn_dFromReal(g_a_stNetCarState[1].rSignedSpeed);
        dCopyFrom = dCopy;
        dFrom = t;
        continue;
      }
      res.dMeanSpeed = (dCopy - dCopyFrom) / (t - dFrom);
      res.dLagAtEnd = dCar - dCopy;
      res.dWorstLag = std::max(res.dWorstLag, res.dLagAtEnd);
    }
    return res;
  }
};

// While no record comes, the copy of a player's car is driven at the pace of the sections
// it runs on, not at its last record's speed: the stale variant moves the predicted
// distance on by the sections' speed reference, and its speed control aims 3 m/s below that
// once the copy has reached the predicted distance, braking hard. A car accelerating from
// 21 to 26 m/s, its records every 50 ms reaching the copy 0, 100 or 200 ms later, falls
// silent for 0.4 to 0.6 s at 22.3 m/s: on sections of 15 m/s its copy covers the silence at
// 19-20.5 m/s and ends it 1.3 to 4.2 m behind; on sections of 30 m/s it keeps up with the
// car (at most 1.3 m behind). A copy more than 2.5 m behind
// is put back by the first record after the silence.
TEST_F(PredictGapTest, DuringARecordGapAPlayersCopyRunsAtItsSectionsPace) {
  int32_t lPutBack = 0;
  for (const bool bCircle : {false, true})
    for (const double dSection : {15.0, 30.0})
      for (const double dGap : {0.4, 0.5, 0.6})
        for (const uint32_t ulDelay : {0u, 100u, 200u}) {
          if (bCircle) m_stTrack.fn_vMakeCircle(480, 150, {96, 96, 96, 96, 96}, 2, dSection);
          else m_stTrack.fn_vMakeStraight(600, -40, 2.0, {120, 120, 120, 120, 120}, 0, dSection);
          const stGapResult r = fn_stRun({bCircle, 150, 21, 26, 2.0, 5.0}, ulDelay, 2.3, dGap);
          char szCase[64];
          std::snprintf(szCase, sizeof szCase, "%s_%.0f_%.1f_%u", bCircle ? "circle" : "straight", dSection, dGap,
                        ulDelay);
          SCOPED_TRACE(szCase);
          EXPECT_NEAR(r.dLastSpeed, 22.3, 0.1);
          EXPECT_GT(r.dSilence, dGap);
          if (dSection < r.dLastSpeed) {
            EXPECT_LT(r.dMeanSpeed, r.dLastSpeed - 1.5);
            EXPECT_GT(r.dLagAtEnd, 1.0);
          } else {
            EXPECT_GT(r.dMeanSpeed, r.dLastSpeed);
            EXPECT_LT(r.dWorstLag, 1.5);
          }
          if (r.dLagAtEnd > 2.5) {
            EXPECT_LT(std::fabs(r.dLagBack), 1.0);
            ++lPutBack;
          }
          RecordProperty(std::string("lag_") + szCase, std::to_string(r.dLagAtEnd));
          RecordProperty(std::string("pace_") + szCase, std::to_string(r.dMeanSpeed));
          TearDown();
          SetUp();
        }
  EXPECT_GT(lPutBack, 0);
}

} // namespace
