// The 3D event layer: sends of every event type with their results, active events and
// their limit, the play parameters of each event type, the per-frame recomputation, the
// engine's start-up and shutdown.
#include <gtest/gtest.h>

#include "core/erm.h"
#include "snd/src/snd_event.h"
#include "tests/snd/snd_recording_driver.h"
#include "tests/snd/snd_test_folder.h"
#include "tools/writers/sound_bank_writer.h"

namespace {

constexpr int32_t C_lBank = 0;
constexpr int32_t H(int32_t lIndex) { return WRT_fn_lSoundHandle(C_lBank, lIndex); }
constexpr tdrReal R(double d) { return static_cast<tdrReal>(d * 65536.0); }

// Events of the test bank, by index.
enum : int32_t {
  E_PLAY,      // a looping sample
  E_PLAY_LIVE, // the same, recomputed every frame
  E_STOP,      // stops E_PLAY
  E_STOP_ALL,  // every event of the object
  E_STOP_N_GO, // stops E_PLAY, then sends E_PLAY_LIVE
  E_SWITCH,    // a switch without the case 0 and without a default
  E_PITCH,     // pitch coefficient x 0.5 + 0.25
  E_VOLUME,    // volume coefficient x 1.0
  E_PAN,       // pan coefficient x 1.0
  E_CROSSFADE, // a type that cannot be sent
  E_EFFECT,    // effect 3
  E_NB
};

stWrtSoundBank fn_stBank() {
  stWrtSoundBank st;
  stWrtSample stSample;
  stSample.a_wPcm.assign(2205, 1000);
  stSample.bLoop = true;
  int32_t lSample = WRT_fn_lAddSample(st, 1, stSample);
  int32_t lSwitch = WRT_fn_lAddSwitch(st, 2, 5, -1, {{H(lSample), 1}});
  st.a_stEvents.resize(E_NB);
  st.a_stEvents[E_PLAY] = WRT_fn_stPlayEvent(10, H(lSample));
  st.a_stEvents[E_PLAY_LIVE] = WRT_fn_stPlayEvent(11, H(lSample), 0, true);
  st.a_stEvents[E_STOP] = WRT_fn_stStopEvent(12, H(E_PLAY));
  st.a_stEvents[E_STOP_ALL] = WRT_fn_stStopAllEvent(13);
  st.a_stEvents[E_STOP_N_GO] = WRT_fn_stStopAndGoEvent(14, H(E_PLAY), H(E_PLAY_LIVE));
  st.a_stEvents[E_SWITCH] = WRT_fn_stPlayEvent(15, H(lSwitch));
  st.a_stEvents[E_PITCH] = WRT_fn_stCoefEvent(16, 6, H(lSample), R(0.5), R(0.25), 0, false);
  st.a_stEvents[E_VOLUME] = WRT_fn_stCoefEvent(17, 7, H(lSample), R(1.0), 0, 0, false);
  st.a_stEvents[E_PAN] = WRT_fn_stCoefEvent(18, 8, H(lSample), R(1.0), 0, 0, false);
  st.a_stEvents[E_CROSSFADE] = WRT_fn_stStopAndGoEvent(19, H(E_PLAY), H(E_PLAY));
  st.a_stEvents[E_CROSSFADE].eType = 5;
  st.a_stEvents[E_EFFECT].lId = 20;
  st.a_stEvents[E_EFFECT].eType = 9;
  st.a_stEvents[E_EFFECT].a_lWords = {3, 0, 0, 0, 0, 0};
  return st;
}

// A type whose objects stand at g_stObjectPos and whose coefficients are g_rCoef.
stVector g_stObjectPos = {0, 0, 0};
tdrReal g_rCoef = C_rOne;
tdrReal fn_rX(int32_t) { return g_stObjectPos.x; }
tdrReal fn_rY(int32_t) { return g_stObjectPos.y; }
tdrReal fn_rZ(int32_t) { return g_stObjectPos.z; }
tdrReal fn_rNone(int32_t) { return 0; }
uint8_t fn_ucReverb(int32_t) { return 9; }
void fn_vCoef(int32_t, const stSoundEvent *, tdrReal *p_rPitch, tdrReal *p_rPan, tdrReal *p_rVolume) {
  for (tdrReal *p_r : {p_rPitch, p_rPan, p_rVolume})
    if (p_r != nullptr) *p_r = g_rCoef;
}
int32_t fn_lSwitch(int32_t, int32_t) { return 0; }
int32_t fn_lLink(int32_t, const stMicroNode *) { return 1; }
void fn_vEnd(intptr_t) {}

class SndEventTest : public SndFolderTest {
protected:
  void SetUp() override {
    SndFolderTest::SetUp();
    if (g_ucSndModuleId == ERM_C_ucNotRegistered) SND_fn_vInitErrorSnd();
    TST_fn_vBindRecordingDriver();
    SND_fn_vSetSoftDirectory(m_szFolder.c_str());
    stSndInitRecord stInit = {nullptr, nullptr, nullptr};
    ASSERT_EQ(SND_fn_iInitSnd(&stInit), 3);
    ASSERT_TRUE(WRT_fn_bWriteBankList(m_szFolder + "/z9.sbl", {"main.bnk"}));
    ASSERT_TRUE(WRT_fn_bWriteSoundBank(m_szFolder + "/main.bnk", fn_stBank()));
    SND_fn_vLoadBankList("z9.sbl");
    SND_fn_vRequestBank(C_lBank);
    SND_fn_vCommitBanks();
    ASSERT_NE(SND_fn_p_stGetEvent(H(E_PLAY)), nullptr);
    m_lLine = SND_fn_lNewVolumeLine();
    const stSoundObjectType stType = {fn_rX,       fn_rY,    fn_rZ,      fn_rNone, fn_rNone, fn_rNone,
                                      fn_ucReverb, fn_vCoef, fn_lSwitch, fn_lLink, -1};
    m_lType = SND_fn_lRegisterObjectType(&stType, m_lLine);
    ASSERT_EQ(m_lType, 1); // after the default type 0
    g_stObjectPos = {0, 0, 0};
    g_rCoef = C_rOne;
    g_uwSndLastError = 0;
  }
  void TearDown() override {
    SND_fn_vFreeBankList();
    SND_fn_vDesInitSnd();
    SND_fn_vResetDataDirectories();
    SND_fn_vResetDriverBindings();
    SndFolderTest::TearDown();
  }
  static const stSoundEvent *E(int32_t lIndex) { return SND_fn_p_stGetEvent(H(lIndex)); }
  int32_t fn_lSend(int32_t lObject, int32_t lEvent, SND_tdpfnVoiceEnd p_fnEnd = nullptr) {
    return SND_fn_lSendSoundEvent(lObject, m_lType, E(lEvent), 0, p_fnEnd);
  }
  static int32_t fn_lNodes(int32_t lObject) {
    int32_t n = 0;
    for (const stActiveEvent *p = g_stSndActiveEvents.p_stHead; p != nullptr; p = p->p_stNext)
      n += p->lObject == lObject;
    return n;
  }
  int32_t m_lLine = -1, m_lType = -1;
};

// Results of a send by event type, with and without an end callback.
TEST_F(SndEventTest, SendsAnswerByEventType) {
  const int32_t lPlay = fn_lSend(7, E_PLAY, fn_vEnd);
  EXPECT_GT(lPlay, 0);
  EXPECT_EQ(fn_lNodes(7), 1);
  EXPECT_EQ(g_stRec.a_stPlays.size(), 1u);
  EXPECT_EQ(g_stRec.a_stPlays[0].lUser, lPlay) << "the end callback gets the play id";
  // A stop with a callback that nothing takes answers -1; without one a fresh play id.
  EXPECT_EQ(fn_lSend(7, E_STOP, fn_vEnd), -1);
  EXPECT_EQ(fn_lNodes(7), 0);
  EXPECT_EQ(g_stRec.a_hStopped.size(), 1u) << "word 6 of the play: the voice stops";
  const int32_t lStop = fn_lSend(7, E_STOP);
  EXPECT_EQ(lStop, lPlay + 2);
  // A switch without the object's case and without a default plays nothing: -2, no node.
  EXPECT_EQ(fn_lSend(7, E_SWITCH), -2);
  EXPECT_EQ(fn_lNodes(7), 0);
  // An event type that cannot be sent: warning 17; an effect goes to the driver.
  EXPECT_EQ(fn_lSend(7, E_CROSSFADE), -2);
  EXPECT_EQ(g_uwSndLastError, C_uwSndErrEventType);
  EXPECT_GT(fn_lSend(7, E_EFFECT), 0);
  EXPECT_EQ(SND_fn_lSendSoundEvent(7, m_lType, nullptr, 0, nullptr), -2);
}

TEST_F(SndEventTest, StopAndGoStopsTheFirstEventAndAnswersTheSecondsPlay) {
  fn_lSend(5, E_PLAY);
  fn_lSend(6, E_PLAY); // another object keeps its sound
  const int32_t lId = fn_lSend(5, E_STOP_N_GO);
  ASSERT_GT(lId, 0);
  ASSERT_EQ(fn_lNodes(5), 1);
  EXPECT_EQ(g_stSndActiveEvents.p_stTail->p_stEvent, E(E_PLAY_LIVE));
  EXPECT_EQ(g_stSndActiveEvents.p_stTail->lPlayId, lId);
  EXPECT_EQ(fn_lNodes(6), 1);
  EXPECT_GT(fn_lSend(6, E_STOP_ALL), 0);
  EXPECT_EQ(fn_lNodes(6), 0);
  EXPECT_EQ(fn_lNodes(5), 1);
  SND_fn_vStopObjectEvents(5);
  EXPECT_EQ(fn_lNodes(5), 0);
  EXPECT_EQ(g_stRec.a_hStopped.size(), 3u);
}

// The play parameters of each event type: coefficient c from the type, k = c x word 3 + word 4.
struct ParamCase {
  int32_t lEvent;
  tdrReal rCoef;
  tdrReal rPitch;
  uint8_t ucVolume, ucPan;
  uint32_t ulFlags;
};
class SndEventParamTest : public SndEventTest, public ::testing::WithParamInterface<ParamCase> {};

TEST_P(SndEventParamTest, EachEventTypeShapesItsParameters) {
  const ParamCase &c = GetParam();
  SND_fn_p_stCreateMicro();
  SND_fn_vSetVolumeLine(m_lLine, 100);
  g_rCoef = c.rCoef;
  stSoundParam *p_st = SND_fn_p_stNewParam(g_iNbActiveMicros);
  SND_fn_vComputeSoundParam(c.lEvent == -1 ? -1 : 3, m_lType, E(c.lEvent == -1 ? E_PLAY : c.lEvent), p_st, C_rOne);
  EXPECT_EQ(p_st->rPitch, c.rPitch);
  EXPECT_EQ(p_st->ucVolume, c.ucVolume);
  EXPECT_EQ(p_st->ucPan, c.ucPan);
  EXPECT_EQ(p_st->ulFlags, c.ulFlags);
  ASSERT_EQ(p_st->lNbLinks, 1);
  EXPECT_EQ(p_st->a_stLinks[0].lLink, 1);
  EXPECT_EQ(p_st->ucReverb, c.lEvent == -1 ? 0 : 9);
  SND_fn_vFreeParam(p_st);
}
INSTANTIATE_TEST_SUITE_P(
    Table, SndEventParamTest,
    ::testing::Values(
        // Not placed: volume 127 and pan 64 as they stand (flags 3), whatever the line.
        ParamCase{-1, C_rOne, C_rOne, 127, 64, 3},
        // A plain play: the type's line as volume (flag 4).
        ParamCase{E_PLAY, C_rOne, C_rOne, 100, 64, 4},
        // Pitch: 2.0 x 0.5 + 0.25.
        ParamCase{E_PITCH, R(2.0), R(1.25), 100, 64, 4},
        // Volume: 64 of 128 of the line; a negative coefficient silences; above 127 the line stays.
        ParamCase{E_VOLUME, R(64), C_rOne, 50, 64, 4}, ParamCase{E_VOLUME, R(-3), C_rOne, 0, 64, 4},
        ParamCase{E_VOLUME, R(200), C_rOne, 100, 64, 4},
        // Pan: the integer part clamped to 0..127, used as it stands (flag 1).
        ParamCase{E_PAN, R(30.7), C_rOne, 100, 30, 5}, ParamCase{E_PAN, R(300), C_rOne, 100, 127, 5}));

// Word 7 asks for a recomputation every frame: only that event follows its line.
TEST_F(SndEventTest, OnlyLiveEventsAreRecomputedEachFrame) {
  fn_lSend(3, E_PLAY);
  fn_lSend(4, E_PLAY_LIVE);
  g_stRec.a_szCalls.clear();
  SND_fn_vSetVolumeLine(m_lLine, 40);
  SND_fn_vUpdateSound3D();
  EXPECT_EQ(g_stRec.a_szCalls, (std::vector<std::string>{"set 40"}));
  // A voice that ended is unlinked at the next frame.
  g_stRec.bPlaying = 0;
  SND_fn_vUpdateSound3D();
  EXPECT_EQ(fn_lNodes(3), 0);
  EXPECT_EQ(fn_lNodes(4), 1) << "a live event stays while its voice takes its parameters";
}

TEST_F(SndEventTest, TheSixtySixthActiveEventIsRefused) {
  for (int32_t i = 0; i < C_lSndMaxActiveEvents; ++i) {
    stActiveEvent *p_st = SND_fn_p_stNewActiveEvent();
    ASSERT_NE(p_st, nullptr) << i;
    p_st->bActive = 1;
    SND_fn_vLinkActiveEvent(p_st, 1, 0, 0, 1000 + i, E(E_PLAY), nullptr, nullptr, C_rOne, i + 1);
  }
  EXPECT_EQ(g_stSndActiveEvents.lCount, 65);
  EXPECT_EQ(SND_fn_p_stNewActiveEvent(), nullptr);
  EXPECT_EQ(g_uwSndLastError, C_uwSndErrEventListFull);
  EXPECT_EQ(fn_lSend(2, E_PLAY), -2);
  char szDump[256];
  SND_fn_vDumpEventList(szDump, sizeof szDump);
  EXPECT_EQ(std::string(szDump).rfind("(V:     3e8-O:       1-Evt:", 0), 0u) << szDump;
  for (stActiveEvent *p = g_stSndActiveEvents.p_stHead; p != nullptr; p = p->p_stNext) p->bActive = 0;
  SND_fn_vUpdateSound3D();
  EXPECT_EQ(g_stSndActiveEvents.lCount, 0);
  SND_fn_vDumpEventList(szDump, sizeof szDump);
  EXPECT_STREQ(szDump, "Aucune association");
}

// Play ids count from 1 and skip -1 and -2 when they wrap.
TEST_F(SndEventTest, PlayIdsSkipTheFailureValues) {
  g_lSndPlayId = 0x7FFFFFFF;
  EXPECT_EQ(fn_lSend(9, E_STOP), 0x7FFFFFFF);
  g_lSndPlayId = -3;
  EXPECT_EQ(fn_lSend(9, E_STOP), -3);
  EXPECT_EQ(fn_lSend(9, E_STOP), 1);
}

// Micros: each has its driver micro and its link slot; a destroyed one leaves the list.
TEST_F(SndEventTest, MicrosComeAndGo) {
  stMicroNode *p_stA = SND_fn_p_stCreateMicro();
  stMicroNode *p_stB = SND_fn_p_stCreateMicro();
  ASSERT_NE(p_stA, nullptr);
  EXPECT_EQ(g_iNbActiveMicros, 2);
  stMicroParam stParam;
  SND_fn_vReadMicroParam(p_stA, &stParam);
  EXPECT_EQ(stParam.stDirNor.z, C_rOne) << "default normal (0, 0, 1)";
  EXPECT_EQ(stParam.stDirTan.x, C_rOne) << "default tangent (1, 0, 0)";
  SND_fn_vDestroyMicro(p_stA);
  SND_fn_vDestroyMicro(p_stA); // not listed any more: nothing happens
  EXPECT_EQ(g_iNbActiveMicros, 1);
  EXPECT_EQ(g_stSndMicros.p_stHead, p_stB);
  SND_fn_vDestroyAllMicros();
  EXPECT_EQ(g_iNbActiveMicros, 0);
  EXPECT_EQ(g_stSndMicros.p_stHead, nullptr);
  // Volume lines: an index outside reads 127 and ignores writes.
  EXPECT_EQ(SND_fn_lGetVolumeLine(-1), 127);
  SND_fn_vSetVolumeLine(57, 3);
  EXPECT_EQ(SND_fn_lGetVolumeLine(57), 127);
}

} // namespace
