// Two machines race each other over a serial cable of 57,600 baud (about 5,760 bytes a
// second each way, frames and acknowledgements included), simulated on the tests' clock
// through the session library's own serial link. Each machine drives 11 of 22 cars, so a
// car-data message is as long as the race allows, and each machine's race poll offers one
// every 50 ms: more than the line carries. What is sent must not pile up before the line:
// the other machine has to keep hearing this one, and the cars it shows have to come from
// recent records.
#include <algorithm>
#include <string>
#include <vector>

#include "net/netlib/netlib_list.h"
#include "tests/net/lobby/race_cars_fixture.h"

namespace {

struct stCableRun {
  uint32_t ulWorstQueue = 0; // user messages waiting in a send queue, after a frame
  uint32_t ulWorstAge = 0;   // session ms since the newest record of the other's cars
  int32_t lRecordsSeen = 0;  // frames at which a machine had a record of the other's cars
  uint32_t ulFewestNew = 0;  // new records of the other's cars the machine that saw fewer saw
};

// A pattern of frame times of a machine's main loop, repeated, and how many car messages
// a second each machine at least gets from the other.
struct stFrames {
  const char *szName;
  std::vector<uint32_t> a_ulFrameMs;
  double dLeastPerSecond;
};

class NetRaceCableTest : public NetRaceCarsTest, public testing::WithParamInterface<stFrames> {
protected:
  // Both machines race 22 cars over the cable for ulSeconds of session time, each pass of
  // their main loops a frame of a_ulFrameMs in turn (the pattern repeats). The first
  // two seconds are not measured (the line fills).
  stCableRun fn_stRun(uint32_t ulSeconds, const std::vector<uint32_t> &a_ulFrameMs) {
    stCableRun stR;
    std::vector<double> a_dX;
    for (int32_t k = 0; k < C_lMaxRaceCars; ++k) a_dX.push_back(10.0 + 15.0 * k);
    fn_vStartRace(0, a_dX);
    fn_vStartRace(1, a_dX);
    LOOP_fn_vSetSerialLine(A, 0, 57600);
    const uint32_t ulStart = g_ulNetWorldClock;
    for (int i : {0, 1}) {
      fn_vOn(i);
      MULTI_fn_vSetSessionTimeBase(ulStart);
      MULTI_fn_vEnterRaceState();
    }
    size_t ulFrame = 0;
    uint32_t a_ulNewest[2] = {0, 0}, a_ulNew[2] = {0, 0};
    while (g_ulNetWorldClock - ulStart < ulSeconds * 1000) {
      fn_vSetClock(g_ulNetWorldClock + a_ulFrameMs[ulFrame++ % a_ulFrameMs.size()]);
      for (int i : {0, 1}) {
        fn_vOn(i);
        // Every car of this machine moves on at 20 m/s along the straight, wrapping.
        for (int32_t k = 0; k < C_lMaxRaceCars; ++k) {
          stCompetitor &c = g_a_stCompetitor[k];
          if (c.ulFlags & C_ulCompRemote) continue;
          const double dX = 10.0 + std::fmod(15.0 * k + 0.02 * (g_ulNetWorldClock - ulStart), 380.0);
          c.p_stCar->stMeca_.stPosition = V(dX, 0);
          c.p_stCar->stMeca_.stVelocity = V(20, 0);
          c.stCursor = netcars_test::fn_stNearestCursor(c.p_stCar->stMeca_.stPosition);
        }
        MULTI_fn_ucPollNetwork(C_ucMultiPollRace);
        MULTI_fn_vUpdateRemoteCarsForRace();
        if (g_ulNetWorldClock - ulStart < 2000) continue;
        uint32_t ulNewest = 0;
        bool bAny = false;
        for (int32_t k = 0; k < C_lMaxRaceCars; ++k)
          if ((g_a_stCompetitor[k].ulFlags & C_ulCompRemote) && g_a_stNetCarState[k].ulStamp != 0) {
            ulNewest = bAny ? std::max(ulNewest, g_a_stNetCarState[k].ulStamp) : g_a_stNetCarState[k].ulStamp;
            bAny = true;
          }
        stR.lRecordsSeen += bAny ? 1 : 0;
        if (bAny && ulNewest != a_ulNewest[i]) ++a_ulNew[i], a_ulNewest[i] = ulNewest;
        stR.ulWorstAge = std::max(stR.ulWorstAge, bAny ? MULTI_fn_ulGetSessionTime() - ulNewest : UINT32_MAX);
        uint32_t ulUser = 0;
        stNetLibListCursor stCursor;
        for (auto *p_st = static_cast<stNetLibQueueRecord *>(
                 NetLib_fn_p_vListBegin(&stCursor, &NetLib_fn_p_stSelected()->stSendQueue));
             p_st; p_st = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListNext(&stCursor)))
          ulUser += NetLib_fn_ucCode(p_st->p_ucPacket) <= 1 ? 1 : 0;
        stR.ulWorstQueue = std::max(stR.ulWorstQueue, ulUser);
      }
    }
    stR.ulFewestNew = std::min(a_ulNew[0], a_ulNew[1]);
    return stR;
  }
};

TEST_P(NetRaceCableTest, CarDataNeverPilesUpBeforeA57600BaudCable) {
  fn_vMeet();
  if (HasFatalFailure()) return;
  fn_a_szLines().clear();
  const stCableRun stR = fn_stRun(60, GetParam().a_ulFrameMs);
  RecordProperty("worst_queue", std::to_string(stR.ulWorstQueue));
  RecordProperty("worst_age_ms", std::to_string(stR.ulWorstAge));
  RecordProperty("fewest_new_records", std::to_string(stR.ulFewestNew));
  for (const std::string &sz : fn_a_szLines()) EXPECT_EQ(sz.find("Loose connexion"), std::string::npos) << sz;
  for (int i : {0, 1}) {
    fn_vOn(i);
    EXPECT_EQ(NetLib_fn_uwGetNumberOfPlayers(), 2) << "machine " << i << " still races the other";
  }
  EXPECT_GT(stR.lRecordsSeen, 0);
  // At most one car message waits in a send queue, behind the one the line is carrying.
  EXPECT_LE(stR.ulWorstQueue, 1u);
  // A message of 254 bytes takes about 55 ms of the line; two of them, a frame's wait
  // and the 50 ms between messages fit well under 600 ms.
  EXPECT_LT(stR.ulWorstAge, 600u);
  // Both ways at once the line carries a message about every 54 ms (18 to 19 a second)
  // when the machines offer more, and keeps up with slower machines' messages.
  EXPECT_GE(stR.ulFewestNew, static_cast<uint32_t>(GetParam().dLeastPerSecond * 58))
      << "car messages in the 58 s measured";
}

// Frames of fast machines (at 60 a second a message goes every 51 ms: 5 kB a second, more
// than the line's 4.8 kB of frame data), of a loaded one and of an uneven one. A machine
// sends a message at the first frame 50 ms after the last: at 30 frames a second, 15 a
// second; at 10, 10; the uneven pattern, 6 in 750 ms.
INSTANTIATE_TEST_SUITE_P(Frames, NetRaceCableTest,
                         testing::Values(stFrames{"SixtyASecond", {17}, 17.5},
                                         stFrames{"ThirtyASecond", {33, 33, 34}, 14.5},
                                         stFrames{"TenASecond", {100}, 9.5},
                                         stFrames{"Uneven", {40, 180, 70, 310, 90, 60}, 6.5}),
                         [](const testing::TestParamInfo<stFrames> &st) { return std::string(st.param.szName); });

} // namespace
