// The card backend of cardsnd over the card stand-in: the card's calls for a scripted
// sequence, positions, the channels found, the end-callback queue and the mix.
#include <gtest/gtest.h>

#include <thread>

#include <memory>
#include <string>
#include <vector>

#include "platform/plat_card.h"
#include "platform/plat_waveout.h"
#include "snd/src/win95/Cardx64/sndxdwav.h"
#include "tests/snd/win95/winmm/sxd_test_host.h"

namespace {

void TST_vCardDevices(const std::vector<std::string> &a_szNames) {
  PLT_fn_vWaveOutClearDevices();
  for (const std::string &sz : a_szNames) PLT_fn_ulWaveOutAddDevice(sz.c_str());
}
std::vector<std::string> TST_a_szCardNames(int iCount) {
  std::vector<std::string> a_sz;
  for (int i = 0; i < iCount; i++) a_sz.push_back("Dream Wavetable Vox " + std::to_string(i % 9 + 1));
  return a_sz;
}

struct stTstSample {
  std::vector<int16_t> a_swData;
  stSoundResource stRes;
};

class Cardsnd : public ::testing::Test {
protected:
  std::vector<std::unique_ptr<stTstSample>> m_a_p_stSamples;

  void SetUp() override { fn_vStart(TST_a_szCardNames(8)); }
  void fn_vStart(const std::vector<std::string> &a_szNames) {
    TST_fn_vBindTestHost("");
    PLT_fn_vSelectAudioOutput(PLT_eAudioManual, nullptr);
    TST_vCardDevices(a_szNames);
    PLT_fn_vCardClearCalls();
    PLT_fn_vCardRecord(true);
    stSndInitRecord stInit = {};
    m_lInit = SND_fn_iInitSxd(&stInit);
    SND_fn_vCardStopTimer(); // the tests run the timer's work themselves
  }
  void TearDown() override {
    SND_fn_vDesInitSxd();
    PLT_fn_vCardRecord(false);
    TST_vCardDevices(TST_a_szCardNames(8));
  }
  std::vector<PLT_stCardCall> fn_a_stCalls() {
    std::vector<PLT_stCardCall> a_st(PLT_fn_ulCardCalls(nullptr, 0));
    PLT_fn_ulCardCalls(a_st.data(), a_st.size());
    return a_st;
  }
  std::vector<int16_t> fn_a_swPull(uint32_t ulFrames) {
    std::vector<int16_t> a_sw(2 * ulFrames);
    PLT_fn_bAudioPullManual(a_sw.data(), ulFrames, 0);
    return a_sw;
  }
  stSoundResource *fn_p_stSample(uint32_t ulFrames, int16_t sw, bool bLoop, uint32_t ulLoopStart) {
    auto p_st = std::make_unique<stTstSample>();
    p_st->a_swData.assign(ulFrames, sw);
    stSoundResourceDisk stDisk = {};
    stDisk.eType = TYPE_SAMPLE;
    stSndSampleDisk &st = stDisk.uRes.stSample;
    st.lStorage = 1;
    st.ulDataSize = ulFrames * 2;
    st.ucVolume = 127;
    st.bLoop = bLoop;
    st.ulLoopStart = ulLoopStart * 2;
    st.ulLoopLength = bLoop ? st.ulDataSize - st.ulLoopStart : 0;
    st.ulRate = 22050;
    st.uwBits = 16;
    st.uwChannels = 1;
    st.eZip = SAMPLE_PCM;
    EXPECT_EQ(SND_fn_bLoadResBinarySxd(&stDisk, &p_st->stRes, p_st->a_swData.data()), 1);
    m_a_p_stSamples.push_back(std::move(p_st));
    return &m_a_p_stSamples.back()->stRes;
  }
  int32_t m_lInit = 0;
};

stSoundParam TST_stDirect(tdrReal rPitch, uint8_t ucVolume, uint8_t ucPan, bool bVolume) {
  stSoundParam st = {};
  st.rPitch = rPitch;
  st.ucVolume = ucVolume;
  st.ucPan = ucPan;
  st.ulFlags = C_ulSndParamDirect | (bVolume ? C_ulSndParamVolume : 0);
  return st;
}

// Start-up, a scripted sequence of plays, loops, pauses, parameter changes and stops, and
// shutdown, as the calls the card receives.
TEST_F(Cardsnd, ScriptedSequenceAsCardCalls) {
  ASSERT_EQ(m_lInit, 3);
  EXPECT_EQ(g_lCardNbChannels, 8);
  stSoundResource *p_stShot = fn_p_stSample(4000, 1000, false, 0);
  stSoundResource *p_stLoop = fn_p_stSample(2000, 2000, true, 0);
  stSoundResource *p_stIntro = fn_p_stSample(2000, 3000, true, 500);
  stSoundParam stA = TST_stDirect(C_rOne, 100, 32, true);    // v = 100 x 127 >> 7 = 99
  stSoundParam stB = TST_stDirect(2 * C_rOne, 0, 64, false); // v = resource volume 127
  stSoundParam stC = TST_stDirect(C_rOne / 2, 127, 0, true); // v = 126
  tdlSndVoice hShot = SND_fn_lPlaySxd(p_stShot, &stA, 0, nullptr, 0);
  tdlSndVoice hLoop = SND_fn_lPlaySxd(p_stLoop, &stB, 0, nullptr, 0);
  tdlSndVoice hIntro = SND_fn_lPlaySxd(p_stIntro, &stB, 0, nullptr, 0);
  ASSERT_NE(hShot, -1);
  ASSERT_NE(hLoop, -1);
  ASSERT_NE(hIntro, -1);
  SND_fn_vPauseSxd(hLoop);
  SND_fn_vResumeSxd(hLoop);
  EXPECT_EQ(SND_fn_bSetParamSxd(hShot, &stC), 1);
  SND_fn_vStopSxd(hLoop);
  SND_fn_vStopSxd(hIntro);
  SND_fn_vStopSxd(hShot);
  SND_fn_vDesInitSxd();
  const PLT_stCardCall a_stExpected[] = {
      {2, {99, 0, 1, 0}},         {2, {99, 0, 1, 0}},         {3, {96, 127, 1, 0}},   // start-up
      {14, {0, 12288, 37888, 0}}, {13, {0, 12288, 37888, 0}}, {16, {0, 22050, 0, 0}}, // one-shot, voice 0
      {14, {1, 32256, 32256, 0}}, {13, {1, 32256, 32256, 0}}, {16, {1, 44100, 0, 0}}, // loop, voice 1
      {14, {2, 32256, 32256, 0}}, {13, {2, 32256, 32256, 0}}, {16, {2, 44100, 0, 0}}, // two-part loop, voice 2
      {14, {0, 0, 64512, 0}},     {13, {0, 0, 64512, 0}},     {16, {0, 11025, 0, 0}}, // new parameters
      {2, {99, 0, 1, 0}},         {2, {99, 0, 1, 0}},         {3, {96, 0, 1, 0}},     // shutdown
  };
  std::vector<PLT_stCardCall> a_stCalls = fn_a_stCalls();
  ASSERT_EQ(a_stCalls.size(), std::size(a_stExpected));
  for (size_t i = 0; i < a_stCalls.size(); i++) {
    EXPECT_EQ(a_stCalls[i].ulOrdinal, a_stExpected[i].ulOrdinal) << "call " << i;
    for (int a = 0; a < 4; a++) EXPECT_EQ(a_stCalls[i].a_ulArgs[a], a_stExpected[i].a_ulArgs[a]) << "call " << i;
  }
  fn_vStart(TST_a_szCardNames(8)); // TearDown shuts down again
}

// Positions grow while a voice plays and start again after a reset; a two-part loop keeps
// playing through and after its intro.
TEST_F(Cardsnd, PositionsAndLoops) {
  stSoundResource *p_stShot = fn_p_stSample(22050, 1000, false, 0);
  stSoundParam stParam = TST_stDirect(C_rOne, 127, 64, false);
  tdlSndVoice hShot = SND_fn_lPlaySxd(p_stShot, &stParam, 0, nullptr, 0);
  tdrReal rLast = SND_fn_rGetPosSxd(hShot);
  EXPECT_EQ(rLast, 0);
  EXPECT_EQ(SND_fn_rGetLengthSxd(hShot), C_rOne);
  for (int i = 0; i < 20; i++) {
    fn_a_swPull(220);
    tdrReal rPos = SND_fn_rGetPosSxd(hShot);
    EXPECT_GT(rPos, rLast);
    rLast = rPos;
  }
  EXPECT_EQ(rLast, (tdrReal)((4400ull << 16) / 22050));
  SND_fn_vStopSxd(hShot);
  tdlSndVoice hAgain = SND_fn_lPlaySxd(p_stShot, &stParam, 0, nullptr, 0);
  EXPECT_EQ(SND_fn_rGetPosSxd(hAgain), 0);
  SND_fn_vStopSxd(hAgain);

  stSoundResource *p_stIntro = fn_p_stSample(1000, 500, true, 400);
  tdlSndVoice hIntro = SND_fn_lPlaySxd(p_stIntro, &stParam, 0, nullptr, 0);
  EXPECT_EQ(SND_fn_bTestIsPlayingSxd(hIntro), 1);
  fn_a_swPull(2200); // well past the intro
  EXPECT_EQ(SND_fn_bTestIsPlayingSxd(hIntro), 1);
  EXPECT_EQ(g_a_stCardVoices[((stSxdVoiceHandle *)hIntro)->lVoice].lFlags.load(),
            C_lCardBusy | C_lCardLooping | C_lCardIntroDone);
  SND_fn_vStopSxd(hIntro);
}

// The card's voices reach the audio output at their levels: a centred full-volume voice
// gives front + rear = 2 x (63 << 9) on each side.
TEST_F(Cardsnd, VoicesAreMixedIntoTheOutput) {
  stSoundResource *p_stShot = fn_p_stSample(1000, 10000, false, 0);
  stSoundParam stParam = TST_stDirect(C_rOne, 127, 64, false);
  SND_fn_lPlaySxd(p_stShot, &stParam, 0, nullptr, 0);
  std::vector<int16_t> a_sw = fn_a_swPull(100);
  for (int f = 0; f < 100; f++) {
    EXPECT_EQ(a_sw[2 * f], (10000 * 64512) >> 16) << f;
    EXPECT_EQ(a_sw[2 * f + 1], (10000 * 64512) >> 16) << f;
  }
}

// Mend: only a device whose 21st character is a voice digit becomes a channel; of eleven
// good ones, ten are taken.
TEST_F(Cardsnd, DeviceNamesAndChannelLimit) {
  SND_fn_vDesInitSxd();
  std::vector<std::string> a_szNames = {"Dream", "Dream Wavetable Vox X", "Dream Wavetable Vox 0"};
  for (const std::string &sz : TST_a_szCardNames(11)) a_szNames.push_back(sz);
  fn_vStart(a_szNames);
  EXPECT_EQ(m_lInit, 3);
  ASSERT_EQ(g_lCardNbChannels, 10);
  EXPECT_EQ(g_a_stCardChannels[0].ulDeviceId, 4u); // after the system output and the three bad names
  EXPECT_EQ(g_a_stCardChannels[0].lCardVoice, 0);
  EXPECT_EQ(g_a_stCardChannels[9].lCardVoice, 0); // the tenth device is named "... 1" again
  SND_fn_vDesInitSxd();
  fn_vStart({"Zarn other"});
  EXPECT_EQ(m_lInit, 0);
}

std::vector<intptr_t> g_a_lEnded;
std::vector<std::thread::id> g_a_xEndThreads;
void TST_vEnded(intptr_t lUser) {
  g_a_lEnded.push_back(lUser);
  g_a_xEndThreads.push_back(std::this_thread::get_id());
}

// A one-shot that has played 90 % is taken for a new sound when every channel is busy; a
// looping voice never is. Mend: a full end-callback queue refuses (and logs), never
// overwriting what is queued.
TEST_F(Cardsnd, StealingAndTheEndQueue) {
  g_a_lEnded.clear();
  g_a_xEndThreads.clear();
  stSoundResource *p_stLoop = fn_p_stSample(1000, 1, true, 0);
  stSoundResource *p_stShot = fn_p_stSample(1000, 1, false, 0);
  stSoundParam stParam = TST_stDirect(C_rOne, 127, 64, false);
  for (int i = 0; i < 7; i++) SND_fn_lPlaySxd(p_stLoop, &stParam, 0, nullptr, 0);
  SND_fn_lPlaySxd(p_stShot, &stParam, 0, TST_vEnded, 99);
  EXPECT_EQ(SND_fn_lPlaySxd(p_stShot, &stParam, 0, nullptr, 0), -1);
  fn_a_swPull(950); // 95 % of the one-shot
  tdlSndVoice hStealer = SND_fn_lPlaySxd(p_stShot, &stParam, 0, nullptr, 0);
  ASSERT_NE(hStealer, -1);
  EXPECT_EQ(((stSxdVoiceHandle *)hStealer)->lVoice, 7);
  // The stolen voice's callback runs on the driver's callback thread, never on the caller's.
  SND_fn_vWaitCallbacksSxd();
  ASSERT_EQ(g_a_lEnded.size(), 1u);
  EXPECT_EQ(g_a_lEnded[0], 99);
  EXPECT_NE(g_a_xEndThreads[0], std::this_thread::get_id());
  while (g_stSxdVoices.p_stHead) SND_fn_vStopSxd((tdlSndVoice)g_stSxdVoices.p_stHead);
  SND_fn_vWaitCallbacksSxd();
  g_a_lEnded.clear();

  stSoundResource *p_stTick = fn_p_stSample(10, 1, false, 0);
  intptr_t lNext = 0;
  for (int iRound = 0; iRound < 65; iRound++) { // 520 ends
    for (int c = 0; c < 8; c++) SND_fn_lPlaySxd(p_stTick, &stParam, 0, TST_vEnded, lNext++);
    fn_a_swPull(20);
  }
  EXPECT_EQ(SND_fn_lCardQueueLength(), C_lCardQueueSize);
  SND_fn_vCardTimerService();
  SND_fn_vWaitCallbacksSxd();
  ASSERT_EQ(g_a_lEnded.size(), (size_t)C_lCardQueueSize);
  for (int i = 0; i < C_lCardQueueSize; i++) EXPECT_EQ(g_a_lEnded[i], i);
}

} // namespace
