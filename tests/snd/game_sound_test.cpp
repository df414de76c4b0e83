// The game's sound glue: the commentary queue's rules as a table, the wheel-sound
// variants, the views' micros (the nearer car is louder in its view), the car sound
// record and the id lists.
#include <gtest/gtest.h>

#include <array>

#include "core/erm.h"
#include "race/competitor.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "snd/src/game_sound.h"
#include "snd/src/snd_kernel.h"
#include "tests/snd/snd_recording_driver.h"
#include "tests/snd/snd_test_folder.h"
#include "tools/writers/sound_bank_writer.h"

namespace {

constexpr tdrReal R(double d) { return static_cast<tdrReal>(d * 65536.0); }

// The engine with the recording driver, a bank of 52 comment events (event k plays a
// sample of its own, id 100 + k) standing for the commentary list.
class GameSoundTest : public SndFolderTest {
protected:
  void SetUp() override {
    SndFolderTest::SetUp();
    if (g_ucSndModuleId == ERM_C_ucNotRegistered) SND_fn_vInitErrorSnd();
    TST_fn_vBindRecordingDriver();
    SND_fn_vSetSoftDirectory(m_szFolder.c_str());
    stSndInitRecord stInit = {nullptr, nullptr, nullptr};
    ASSERT_EQ(SND_fn_iInitSnd(&stInit), 3);
    stWrtSoundBank stBank;
    stWrtSample stSample;
    stSample.a_wPcm.assign(1000, 500);
    for (int32_t k = 0; k < C_lNbComments; ++k) {
      const int32_t lRes = WRT_fn_lAddSample(stBank, 100 + k, stSample);
      stBank.a_stEvents.push_back(WRT_fn_stPlayEvent(k, WRT_fn_lSoundHandle(0, lRes)));
    }
    ASSERT_TRUE(WRT_fn_bWriteBankList(m_szFolder + "/z9.sbl", {"main.bnk"}));
    ASSERT_TRUE(WRT_fn_bWriteSoundBank(m_szFolder + "/main.bnk", stBank));
    SND_fn_vLoadBankList("z9.sbl");
    SND_fn_vRequestBank(0);
    SND_fn_vCommitBanks();
    for (int32_t k = 0; k < C_lNbComments; ++k) g_a_p_stComments[k] = SND_fn_p_stGetEvent(WRT_fn_lSoundHandle(0, k));
    ASSERT_NE(g_a_p_stComments[51], nullptr);
    g_a_lGameSoundType[2] = 0;
    fn_vResetCommentQueue();
  }
  void TearDown() override {
    for (stSoundEvent *&p : g_a_p_stComments) p = nullptr;
    fn_vResetCommentQueue();
    SND_fn_vFreeBankList();
    SND_fn_vDesInitSnd();
    SND_fn_vResetDataDirectories();
    SND_fn_vResetDriverBindings();
    SndFolderTest::TearDown();
  }
  // The sample ids played since the last call.
  std::vector<int32_t> fn_a_lPlayed() {
    std::vector<int32_t> a_l = TST_fn_a_lPlayedIds();
    g_stRec.a_stPlays.clear();
    return a_l;
  }
};

// One case: the comments queued {id, follow-up}, then the comments heard one after the
// other, each ending before the next frame.
struct CommentCase {
  const char *szName;
  std::vector<std::pair<int32_t, uint8_t>> a_stQueued;
  std::vector<int32_t> a_lHeard;
};

class CommentQueueTest : public GameSoundTest, public ::testing::WithParamInterface<CommentCase> {};

TEST_P(CommentQueueTest, CommentsPlayByTheirRules) {
  const CommentCase &c = GetParam();
  for (const auto &st : c.a_stQueued) EXPECT_TRUE(fn_bQueueComment(st.first, st.second)) << st.first;
  std::vector<int32_t> a_lHeard;
  for (int32_t lFrame = 0; lFrame < 30; ++lFrame) {
    if (!fn_bPlayNextComment()) continue;
    for (int32_t lId : fn_a_lPlayed())
      if (lId != 100 + 50) a_lHeard.push_back(lId - 100 + 1); // entry k - 1 speaks comment k
    // While it plays, nothing else starts.
    EXPECT_FALSE(fn_bPlayNextComment()) << c.szName;
    fn_vCommentEndHandler(g_lCommentPlayId);
    EXPECT_FALSE(g_bCommentPlaying);
  }
  EXPECT_EQ(a_lHeard, c.a_lHeard) << c.szName;
  for (const stCommentRow &st : g_a_stCommentQueue) EXPECT_EQ(st.lComment, -1) << c.szName;
}

INSTANTIATE_TEST_SUITE_P(Rules, CommentQueueTest,
                         ::testing::Values(
                             // An individual comment goes before a grouped one, whatever their priorities.
                             CommentCase{"individual first", {{21, 0}, {16, 0}}, {21, 16}},
                             // Individual comments by priority: a lower value first.
                             CommentCase{"by priority", {{29, 0}, {24, 0}, {46, 0}, {48, 0}}, {46, 24, 48, 29}},
                             // A tie: the earlier row.
                             CommentCase{"tie", {{21, 0}, {20, 0}}, {21, 20}},
                             // The same individual comment queued twice plays once.
                             CommentCase{"duplicates", {{24, 0}, {25, 0}, {24, 0}}, {24, 25}},
                             // A grouped comment playing empties every grouped row (they expire with it).
                             CommentCase{"group expires", {{5, 0}, {5, 0}, {6, 0}, {5, 0}, {12, 0}}, {5}},
                             CommentCase{"mixed", {{17, 0}, {30, 0}, {16, 0}}, {30, 16}}));

TEST_F(GameSoundTest, TheQueueRefusesBadIdsAndAFullQueueKeepsTheUrgent) {
  for (int32_t lBad : {0, -1, 51, 60}) EXPECT_FALSE(fn_bQueueComment(lBad, 0)) << lBad;
  for (int32_t i = 0; i < C_lNbCommentRows; ++i) ASSERT_TRUE(fn_bQueueComment(34, 0));
  // Full: a more urgent comment takes the last row of the least urgent; an equal one is dropped.
  EXPECT_FALSE(fn_bQueueComment(47, 0));
  EXPECT_TRUE(fn_bQueueComment(16, 0));
  EXPECT_EQ(g_a_stCommentQueue[C_lNbCommentRows - 1].lComment, 16);
  EXPECT_EQ(g_a_stCommentQueue[0].lComment, 34);
  EXPECT_TRUE(fn_bPlayNextComment());
  EXPECT_EQ(fn_a_lPlayed(), (std::vector<int32_t>{100 + 33}));
}

// The follow-up flag adds the follow-up start sound; the end handler sends its end sound.
TEST_F(GameSoundTest, AFollowUpFramesTheComment) {
  fn_bQueueComment(17, 1);
  ASSERT_TRUE(fn_bPlayNextComment());
  EXPECT_EQ(fn_a_lPlayed(), (std::vector<int32_t>{100 + 16, 100 + 50}));
  EXPECT_TRUE(g_bCommentFollowUpPending);
  fn_vCommentEndHandler(g_lCommentPlayId);
  EXPECT_EQ(fn_a_lPlayed(), (std::vector<int32_t>{100 + 51}));
  EXPECT_FALSE(g_bCommentFollowUpPending);
  // An old comment's end does not stop the one that plays now.
  fn_bQueueComment(18, 0);
  ASSERT_TRUE(fn_bPlayNextComment());
  fn_vCommentEndHandler(g_lCommentPlayId - 5);
  EXPECT_TRUE(g_bCommentPlaying);
}

// Mend: a comment whose voice ended without its end reaching the queue is not stuck.
TEST_F(GameSoundTest, AStuckPlayingFlagClearsWhenItsVoiceEnded) {
  fn_bQueueComment(24, 0);
  fn_bQueueComment(25, 0);
  ASSERT_TRUE(fn_bPlayNextComment());
  EXPECT_FALSE(fn_bPlayNextComment());
  g_stRec.bPlaying = 0; // the voice ended; its end never came
  SND_fn_vUpdateSound3D();
  g_stRec.bPlaying = 1;
  fn_a_lPlayed();
  EXPECT_TRUE(fn_bPlayNextComment());
  EXPECT_EQ(fn_a_lPlayed(), (std::vector<int32_t>{100 + 24}));
}

struct WheelCase {
  double dSpeed;
  std::array<double, 4> a_dSkid;
  std::array<int32_t, 4> a_lSurface;
  uint8_t ucVariant;
};
class WheelSoundTest : public ::testing::TestWithParam<WheelCase> {};

TEST_P(WheelSoundTest, TheWheelsChooseTheVariant) {
  const WheelCase &c = GetParam();
  tdrReal a_rSkid[4];
  for (int32_t i = 0; i < 4; ++i) a_rSkid[i] = R(c.a_dSkid[i]);
  EXPECT_EQ(fn_ucChooseWheelSound(a_rSkid, c.a_lSurface.data(), R(c.dSpeed)), c.ucVariant);
}

INSTANTIATE_TEST_SUITE_P(Table, WheelSoundTest,
                         ::testing::Values(WheelCase{20.0, {0, 120.0, 0, 0}, {1, 0, 0, 0}, 2}, // skidding wins
                                           WheelCase{0.5, {0, 120.0, 0, 0}, {2, 2, 3, 3}, 5},  // standing still
                                           WheelCase{5.0, {0, 0, 0, 0}, {2, 2, 3, 3}, 3},      // a tie gives 3
                                           WheelCase{5.0, {0, 0, 0, 0}, {2, 3, 3, 3}, 4},
                                           WheelCase{20.0, {0, 99.9, 0, 0}, {1, 0, 0, 0}, 1},
                                           WheelCase{10.0, {0, 0, 0, 0}, {1, 1, 1, 1}, 5}));

// A variant change stops the old variant's sound, starts the new one and records its
// replay code; a car nobody hears keeps its variant.
TEST(WheelSoundUpdate, VariantsChangeWithTheirSoundsAndReplayCodes) {
  stCarBruit stSound{};
  int a_iEvent[C_lNbCarSoundSlots];
  for (int i = 0; i < C_lNbCarSoundSlots; ++i) stSound.a_p_vEvent[i] = &a_iEvent[i];
  stCar &stTheCar = g_ax_stCars[0];
  stTheCar = stCar{};
  stTheCar.lCarIndex = 0;
  stMeca &m = stTheCar.stMeca_;
  m.Bruit = &stSound;
  stSurface stRoad{C_rOne, 1};
  for (int32_t i = 0; i < 4; ++i) m.ax_stWheel[i].ucInContact = 1, m.ax_stWheel[i].p_stSurface = &stRoad;
  const int32_t lCompetitors = g_lNbCompetitors;
  g_lNbCompetitors = 1;
  g_a_stCompetitor[0].p_stCar = &stTheCar;
  fn_vResetAudibleCars();
  ASSERT_TRUE(fn_bAddAudibleCar(&g_a_stCompetitor[0], 0));
  g_a_ucWheelSoundVariant[0] = 0;
  m.ax_rFreeMotion[C_lFreeSpeed] = R(20.0);
  EXPECT_EQ(fn_ucUpdateWheelSound(&m, 0), 1);
  EXPECT_EQ(g_p_vLastCarSoundEvent, &a_iEvent[18]);
  EXPECT_EQ(g_lPendingLastReplayEvent, 6);
  m.ucSkidLevel = 120;
  EXPECT_EQ(fn_ucUpdateWheelSound(&m, 0), 2);
  EXPECT_EQ(g_p_vLastCarSoundEvent, &a_iEvent[24]);
  EXPECT_EQ(g_lPendingLastReplayEvent, 5);
  const int32_t lSent = g_lCarSoundsSent;
  EXPECT_EQ(fn_ucUpdateWheelSound(&m, 0), 2);
  EXPECT_EQ(g_lCarSoundsSent, lSent) << "the same variant sends nothing";
  // Not heard: no stop is sent, so the variant stays.
  fn_vResetAudibleCars();
  m.ucSkidLevel = 0;
  EXPECT_EQ(fn_ucUpdateWheelSound(&m, 0), 2);
  g_lNbCompetitors = lCompetitors;
  m.Bruit = nullptr;
  g_a_stCompetitor[0].p_stCar = nullptr;
}

// Two views have two micros; each car is louder in the view of the micro nearer to it.
TEST_F(GameSoundTest, TwoViewsHaveTwoMicrosAndTheNearerCarIsLouder) {
  fn_vSetSoundListenerCallbacks();
  g_a_p_stGameMicro[0] = SND_fn_p_stCreateMicro();
  fn_vSetSoundViews(2);
  ASSERT_NE(g_a_p_stGameMicro[1], nullptr);
  EXPECT_EQ(g_iNbActiveMicros, 2);
  const int32_t lCompetitors = g_lNbCompetitors;
  g_lNbCompetitors = 2;
  for (int32_t i = 0; i < 2; ++i) {
    g_ax_stCars[i] = stCar{};
    g_ax_stCars[i].stMeca_.stOrientation.a_stRow[1] = {0, C_rOne, 0};
    g_ax_stCars[i].stMeca_.stOrientation.a_stRow[2] = {0, 0, C_rOne};
    g_a_stCompetitor[i].p_stCar = &g_ax_stCars[i];
  }
  g_ax_stCars[1].stMeca_.stPosition = {R(40.0), 0, 0};
  stTransform stCamera = {};
  fn_vUpdateSoundListener(0, 0, C_lListenerOnCar, stCamera);
  fn_vUpdateSoundListener(1, 1, C_lListenerOnCar, stCamera);
  for (int32_t v = 0; v < 2; ++v) {
    stMicroParam stMicro;
    SND_fn_vReadMicroParam(g_a_p_stGameMicro[v], &stMicro);
    uint8_t a_ucVolume[2];
    for (int32_t c = 0; c < 2; ++c) {
      const stVector &stPos = g_ax_stCars[c].stMeca_.stPosition;
      stVector stD = {stPos.x - stMicro.stPos.x, stPos.y - stMicro.stPos.y, stPos.z - stMicro.stPos.z};
      a_ucVolume[c] = SND_fn_ucDistanceToVolume(SND_fn_rPseudoNormeVectorSnd(&stD));
    }
    EXPECT_GT(a_ucVolume[v], a_ucVolume[1 - v]) << "view " << v;
  }
  fn_vSetSoundViews(1);
  EXPECT_EQ(g_a_p_stGameMicro[1], nullptr);
  EXPECT_EQ(g_iNbActiveMicros, 1);
  g_lNbCompetitors = lCompetitors;
  for (int32_t i = 0; i < 2; ++i) g_a_stCompetitor[i].p_stCar = nullptr;
  g_a_p_stGameMicro[0] = nullptr;
}

// The listener hears from the view's camera, from the followed car in the cockpit, stands
// still at a sector camera, faces where the camera looks and pans a sound on its left to
// the left.
TEST_F(GameSoundTest, TheListenerFollowsTheViewsCameraAndMode) {
  const int32_t lCompetitors = g_lNbCompetitors;
  g_lNbCompetitors = 1;
  g_ax_stCars[0] = stCar{};
  g_ax_stCars[0].stMeca_.stPosition = {R(100.0), R(50.0), R(2.0)};
  g_ax_stCars[0].stMeca_.stVelocity = {R(30.0), 0, 0};
  g_a_stCompetitor[0].p_stCar = &g_ax_stCars[0];
  // A camera behind the car looking along +x: right is -y, up +z.
  stTransform stCamera = {};
  stCamera.stPosition = {R(90.0), R(50.0), R(4.0)};
  stCamera.stOrientation.a_stRow[0] = {0, -C_rOne, 0};
  stCamera.stOrientation.a_stRow[1] = {0, 0, C_rOne};
  stCamera.stOrientation.a_stRow[2] = {C_rOne, 0, 0};
  const struct {
    int32_t lMode;
    tdrReal rX, rSpeed;
  } a_stCases[] = {{C_lListenerOnCar, R(100.0), R(30.0)},
                   {C_lListenerStill, R(90.0), 0},
                   {0, R(90.0), R(30.0)},
                   {-1, R(90.0), R(30.0)}};
  for (const auto &c : a_stCases) {
    fn_vUpdateSoundListener(0, 0, c.lMode, stCamera);
    const stSoundListener &st = g_a_stSoundListener[0];
    EXPECT_EQ(st.stPos.x, c.rX) << "mode " << c.lMode;
    EXPECT_EQ(st.stSpeed.x, c.rSpeed) << "mode " << c.lMode;
    EXPECT_EQ(st.stNormal.x, C_rOne);
    // A sound 10 to the camera's left (+y) pans fully left, one ahead is in front.
    const stVector stLeft = {st.stPos.x, st.stPos.y + R(10.0), st.stPos.z};
    const stVector stAhead = {st.stPos.x + R(10.0), st.stPos.y, st.stPos.z};
    EXPECT_EQ(SND_fn_ucPositionToPan(&stLeft, &st.stPos, &st.stNormal, &st.stTangent), 128) << "mode " << c.lMode;
    EXPECT_EQ(SND_fn_ucPositionToDolby(&stAhead, &st.stPos, &st.stNormal), 0) << "mode " << c.lMode;
  }
  g_lNbCompetitors = lCompetitors;
  g_a_stCompetitor[0].p_stCar = nullptr;
}

} // namespace
