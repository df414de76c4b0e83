// The card backend of cardsnd over the card stand-in: the card's calls for a scripted
// sequence, positions, the channels found, the end-callback queue, the mix, the engine's
// pause, spatialised parameters and buffer voices.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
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
  // The calls recorded since the last clear are exactly a_stExpected.
  void fn_vExpectCalls(const std::vector<PLT_stCardCall> &a_stExpected) {
    std::vector<PLT_stCardCall> a_stCalls = fn_a_stCalls();
    EXPECT_EQ(a_stCalls.size(), a_stExpected.size());
    for (size_t i = 0; i < a_stCalls.size() && i < a_stExpected.size(); i++) {
      EXPECT_EQ(a_stCalls[i].ulOrdinal, a_stExpected[i].ulOrdinal) << "call " << i;
      for (int a = 0; a < 4; a++) EXPECT_EQ(a_stCalls[i].a_ulArgs[a], a_stExpected[i].a_ulArgs[a]) << "call " << i;
    }
  }
  std::vector<int16_t> fn_a_swPull(uint32_t ulFrames) {
    std::vector<int16_t> a_sw(2 * ulFrames);
    PLT_fn_bAudioPullManual(a_sw.data(), ulFrames, 0);
    return a_sw;
  }
  stSoundResource *fn_p_stSample(uint32_t ulFrames, int16_t sw, bool bLoop, uint32_t ulLoopStart) {
    return fn_p_stData(std::vector<int16_t>(ulFrames, sw), bLoop, ulLoopStart);
  }
  stSoundResource *fn_p_stData(const std::vector<int16_t> &a_sw, bool bLoop, uint32_t ulLoopStart,
                               uint16_t uwChannels = 1) {
    auto p_st = std::make_unique<stTstSample>();
    p_st->a_swData = a_sw;
    stSoundResourceDisk stDisk = {};
    stDisk.eType = TYPE_SAMPLE;
    stSndSampleDisk &st = stDisk.uRes.stSample;
    st.lStorage = 1;
    st.ulDataSize = (uint32_t)a_sw.size() * 2;
    st.ucVolume = 127;
    st.bLoop = bLoop;
    st.ulLoopStart = ulLoopStart * 2 * uwChannels;
    st.ulLoopLength = bLoop ? st.ulDataSize - st.ulLoopStart : 0;
    st.ulRate = 22050;
    st.uwBits = 16;
    st.uwChannels = uwChannels;
    st.eZip = SAMPLE_PCM;
    EXPECT_EQ(SND_fn_bLoadResBinarySxd(&stDisk, &p_st->stRes, p_st->a_swData.data()), 1);
    m_a_p_stSamples.push_back(std::move(p_st));
    return &m_a_p_stSamples.back()->stRes;
  }
  int32_t m_lInit = 0;
};

// Frame i of a ramp holds 10 i + 1: what is heard tells where a voice plays.
std::vector<int16_t> TST_a_swRamp(uint32_t ulFrames) {
  std::vector<int16_t> a_sw(ulFrames);
  for (uint32_t i = 0; i < ulFrames; i++) a_sw[i] = (int16_t)(10 * i + 1);
  return a_sw;
}
// A sample value as heard from one centred full-level voice: front and rear both 63 << 9,
// a sound not placed, heard once.
int16_t TST_swHeard(int16_t sw) { return (int16_t)((sw * 32256) >> 16); }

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
  const std::vector<PLT_stCardCall> a_stExpected = {
      {2, {99, 0, 1, 0}},
      {2, {99, 0, 1, 0}},
      {3, {96, 127, 1, 0}}, // start-up
      // one-shot, voice 0
      {14, {0, 12288, 37888, 0}},
      {13, {0, 12288, 37888, 0}},
      {16, {0, 22050, 0, 0}},
      {15, {0, 74, 65535, 0}},
      // loop, voice 1
      {14, {1, 32256, 32256, 0}},
      {13, {1, 32256, 32256, 0}},
      {16, {1, 44100, 0, 0}},
      {15, {1, 74, 65535, 0}},
      // two-part loop, voice 2
      {14, {2, 32256, 32256, 0}},
      {13, {2, 32256, 32256, 0}},
      {16, {2, 44100, 0, 0}},
      {15, {2, 74, 65535, 0}},
      // new parameters
      {14, {0, 0, 64512, 0}},
      {13, {0, 0, 64512, 0}},
      {16, {0, 11025, 0, 0}},
      {15, {0, 74, 65535, 0}},
      {2, {99, 0, 1, 0}},
      {2, {99, 0, 1, 0}},
      {3, {96, 0, 1, 0}}, // shutdown
  };
  fn_vExpectCalls(a_stExpected);
  fn_vStart(TST_a_szCardNames(8)); // TearDown shuts down again
}

// Positions grow while a voice plays, stay while it is paused and start again after a
// reset; a two-part loop keeps playing through and after its intro.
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
  SND_fn_vPauseSxd(hShot);
  EXPECT_EQ(fn_a_swPull(220), std::vector<int16_t>(440, 0)) << "a paused voice is silent";
  EXPECT_EQ(SND_fn_rGetPosSxd(hShot), rLast) << "and keeps its place";
  SND_fn_vResumeSxd(hShot);
  fn_a_swPull(220);
  EXPECT_EQ(SND_fn_rGetPosSxd(hShot), (tdrReal)((4620ull << 16) / 22050));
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
// not placed has 63 << 9 in front and rear alike, heard once on each side.
TEST_F(Cardsnd, VoicesAreMixedIntoTheOutput) {
  stSoundResource *p_stShot = fn_p_stSample(1000, 10000, false, 0);
  stSoundParam stParam = TST_stDirect(C_rOne, 127, 64, false);
  SND_fn_lPlaySxd(p_stShot, &stParam, 0, nullptr, 0);
  std::vector<int16_t> a_sw = fn_a_swPull(100);
  for (int f = 0; f < 100; f++) {
    EXPECT_EQ(a_sw[2 * f], (10000 * 32256) >> 16) << f;
    EXPECT_EQ(a_sw[2 * f + 1], (10000 * 32256) >> 16) << f;
  }
}

// A voice on the card is as loud as the same voice in the mixing driver, whose side gain
// is volume x pan / 16,384 (volume 126 for full play and resource volumes): sounds not
// placed at any pan, and placed sounds whatever their front/back balance, at their own
// volume when they give one.
TEST_F(Cardsnd, AVoiceIsAsLoudAsInTheMixingDriver) {
  stMicroParam stMicro = {};
  tdlSndMicro hMicro = SND_fn_lCreateMicroSxd(&stMicro);
  const struct {
    bool bPlaced;
    uint8_t ucPan, ucFrontBack, ucVolume; // volume 0: the sound gives none
  } a_stCases[] = {{false, 64, 0, 0}, {false, 127, 0, 0},  {false, 20, 0, 0}, {true, 64, 0, 0},
                   {true, 64, 64, 0}, {true, 100, 127, 0}, {true, 64, 0, 90}, {true, 30, 64, 60}};
  for (const auto &st : a_stCases) {
    stSoundParam stParam = TST_stDirect(C_rOne, 127, st.ucPan, false);
    int32_t lVolume = 126;
    if (st.bPlaced) {
      g_stTstHost.ucPan = st.ucPan;
      g_stTstHost.ucFrontBack = st.ucFrontBack;
      g_stTstHost.rDoppler = C_rOne;
      stParam = {};
      stParam.rPitch = C_rOne;
      stParam.stPos = {5 * C_rOne, 0, 0}; // volume 95 with the test host
      stParam.lNbLinks = 1;
      stParam.a_stLinks[0] = {hMicro, 1};
      lVolume = 95;
      if (st.ucVolume) {
        stParam.ulFlags |= C_ulSndParamVolume;
        stParam.ucVolume = st.ucVolume;
        lVolume = lVolume * st.ucVolume >> 7;
      }
      lVolume = lVolume * 127 >> 7;
    }
    tdlSndVoice hVoice = SND_fn_lPlaySxd(fn_p_stSample(1000, 10000, true, 0), &stParam, 0, nullptr, 0);
    ASSERT_NE(hVoice, -1);
    std::vector<int16_t> a_sw = fn_a_swPull(200);
    const double dLeft = 10000.0 * lVolume * st.ucPan / 16384, dRight = 10000.0 * lVolume * (127 - st.ucPan) / 16384;
    EXPECT_NEAR(a_sw[300], dLeft, dLeft * 0.03 + 80) << (st.bPlaced ? "placed" : "not placed") << " pan " << +st.ucPan
                                                     << " front/back " << +st.ucFrontBack << " volume " << +st.ucVolume;
    EXPECT_NEAR(a_sw[301], dRight, dRight * 0.03 + 80)
        << (st.bPlaced ? "placed" : "not placed") << " pan " << +st.ucPan << " front/back " << +st.ucFrontBack
        << " volume " << +st.ucVolume;
    SND_fn_vStopSxd(hVoice);
  }
  SND_fn_vDestroyMicroSxd(hMicro);
}

// The stereo switch, on as the driver starts: off, each voice playing, and each started
// after, is sent its levels with both sides at their mean, so the output's sides are equal;
// on again, the voices are placed as before. A new start is in stereo.
TEST_F(Cardsnd, MonoEvensEachVoicesSidesAndStereoPlacesThemAgain) {
  EXPECT_EQ(SND_fn_bGetStereoSxd(), 1);
  stMicroParam stMicro = {};
  tdlSndMicro hMicro = SND_fn_lCreateMicroSxd(&stMicro);
  g_stTstHost.ucPan = 110;
  g_stTstHost.ucFrontBack = 40;
  g_stTstHost.rDoppler = C_rOne;
  stSoundParam stPlaced = {};
  stPlaced.rPitch = C_rOne;
  stPlaced.stPos = {5 * C_rOne, 0, 0};
  stPlaced.lNbLinks = 1;
  stPlaced.a_stLinks[0] = {hMicro, 1};
  const struct {
    const char *szName;
    stSoundParam stParam;
  } a_stCases[] = {{"not placed, pan 110", TST_stDirect(C_rOne, 127, 110, false)}, {"placed to the left", stPlaced}};
  for (const auto &stCase : a_stCases) {
    SCOPED_TRACE(stCase.szName);
    stSoundParam stParam = stCase.stParam;
    tdlSndVoice hVoice = SND_fn_lPlaySxd(fn_p_stSample(4000, 10000, true, 0), &stParam, 0, nullptr, 0);
    ASSERT_NE(hVoice, -1);
    const std::vector<int16_t> a_swStereo = fn_a_swPull(100);
    ASSERT_GT(a_swStereo[100], a_swStereo[101] + 1000);

    SND_fn_vSetStereoSxd(0);
    EXPECT_EQ(SND_fn_bGetStereoSxd(), 0);
    std::vector<int16_t> a_swMono = fn_a_swPull(100);
    for (int f = 0; f < 100; f++) ASSERT_EQ(a_swMono[2 * f], a_swMono[2 * f + 1]) << f;
    // About the mean of the two sides (the levels are evened in the card's 7-bit steps).
    EXPECT_NEAR(a_swMono[100], (a_swStereo[100] + a_swStereo[101]) / 2.0, 200);
    tdlSndVoice hSecond = SND_fn_lPlaySxd(fn_p_stSample(4000, 10000, true, 0), &stParam, 0, nullptr, 0);
    ASSERT_NE(hSecond, -1);
    a_swMono = fn_a_swPull(100);
    for (int f = 0; f < 100; f++) ASSERT_EQ(a_swMono[2 * f], a_swMono[2 * f + 1]) << f;
    SND_fn_vStopSxd(hSecond);

    SND_fn_vSetStereoSxd(1);
    EXPECT_EQ(SND_fn_bGetStereoSxd(), 1);
    const std::vector<int16_t> a_swAgain = fn_a_swPull(100);
    EXPECT_EQ(a_swAgain[100], a_swStereo[100]);
    EXPECT_EQ(a_swAgain[101], a_swStereo[101]);
    SND_fn_vStopSxd(hVoice);
  }
  SND_fn_vDestroyMicroSxd(hMicro);
  SND_fn_vSetStereoSxd(0);
  SND_fn_vDesInitSxd();
  fn_vStart(TST_a_szCardNames(8));
  EXPECT_EQ(SND_fn_bGetStereoSxd(), 1);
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

// A stereo sound that takes a mono channel by stealing is heard as stereo at its own rate.
TEST_F(Cardsnd, AStolenChannelTakesTheNewSoundsFormat) {
  stSoundResource *p_stLoop = fn_p_stSample(1000, 1, true, 0);
  stSoundResource *p_stShot = fn_p_stSample(1000, 1, false, 0);
  stSoundParam stParam = TST_stDirect(C_rOne, 127, 64, false);
  for (int i = 0; i < 7; i++) SND_fn_lPlaySxd(p_stLoop, &stParam, 0, nullptr, 0);
  SND_fn_lPlaySxd(p_stShot, &stParam, 0, nullptr, 0);
  fn_a_swPull(950);
  std::vector<int16_t> a_swStereo(2000);
  for (size_t i = 0; i < a_swStereo.size(); i++) a_swStereo[i] = (int16_t)(i % 2 ? -(int16_t)(5 * i) : 5 * i);
  tdlSndVoice hStereo = SND_fn_lPlaySxd(fn_p_stData(a_swStereo, false, 0, 2), &stParam, 0, nullptr, 0);
  ASSERT_NE(hStereo, -1);
  EXPECT_EQ(g_a_stCardChannels[((stSxdVoiceHandle *)hStereo)->lVoice].uwChannels, 2);
  std::vector<int16_t> a_sw = fn_a_swPull(100);
  const int16_t swLoops = (int16_t)(7 * TST_swHeard(1)); // the seven loops under it
  for (uint32_t k = 0; k < 100; k++) {
    ASSERT_EQ(a_sw[2 * k], TST_swHeard(a_swStereo[2 * k]) + swLoops) << k;
    ASSERT_EQ(a_sw[2 * k + 1], TST_swHeard(a_swStereo[2 * k + 1]) + swLoops) << k;
  }
  EXPECT_EQ(SND_fn_rGetPosSxd(hStereo), (tdrReal)((100ull << 16) / 22050));
}

// The engine's pause and its end: loops and two-part loops go on where they were (a
// two-part loop past its intro starts its loop part again), as often as the engine pauses;
// a one-shot ends; each card voice gets its last values again.
TEST_F(Cardsnd, ReleaseAndRestoreResumeWhereTheVoicesWere) {
  g_a_lEnded.clear();
  stSoundParam stParam = TST_stDirect(C_rOne, 127, 64, false);
  stSoundResource *p_stLoop = fn_p_stData(TST_a_swRamp(1000), true, 0);
  tdlSndVoice hLoop = SND_fn_lPlaySxd(p_stLoop, &stParam, 0, TST_vEnded, 1);
  const int32_t lChannel = (int32_t)((stSxdVoiceHandle *)hLoop)->lVoice;
  fn_a_swPull(300);
  SND_fn_vReleaseDriverSxd();
  EXPECT_EQ(g_a_stCardChannels[lChannel].hDevice, nullptr) << "released channels are closed";
  EXPECT_EQ(fn_a_swPull(50), std::vector<int16_t>(100, 0)) << "nothing plays while released";
  PLT_fn_vCardClearCalls();
  SND_fn_vRestoreDriverSxd();
  const uint32_t ulCardVoice = (uint32_t)g_a_stCardChannels[lChannel].lCardVoice;
  const std::vector<PLT_stCardCall> a_stResent = {{14, {ulCardVoice, 32256, 32256, 0}},
                                                  {13, {ulCardVoice, 32256, 32256, 0}},
                                                  {16, {ulCardVoice, 22050, 0, 0}},
                                                  {15, {ulCardVoice, 74, 65535, 0}}};
  fn_vExpectCalls(a_stResent);
  EXPECT_EQ(SND_fn_rGetPosSxd(hLoop), (tdrReal)((300ull << 16) / 22050));
  const std::vector<int16_t> a_swRamp = TST_a_swRamp(1000);
  std::vector<int16_t> a_sw = fn_a_swPull(1000);
  for (uint32_t k = 0; k < 1000; k++) ASSERT_EQ(a_sw[2 * k], TST_swHeard(a_swRamp[(300 + k) % 1000])) << k;
  EXPECT_EQ(SND_fn_rGetPosSxd(hLoop), (tdrReal)((300ull << 16) / 22050));
  fn_a_swPull(450); // at frame 750 of the loop
  SND_fn_vReleaseDriverSxd();
  SND_fn_vRestoreDriverSxd();
  EXPECT_EQ(SND_fn_rGetPosSxd(hLoop), (tdrReal)((750ull << 16) / 22050)) << "a second pause";
  a_sw = fn_a_swPull(400);
  for (uint32_t k = 0; k < 400; k++) ASSERT_EQ(a_sw[2 * k], TST_swHeard(a_swRamp[(750 + k) % 1000])) << k;
  SND_fn_vStopSxd(hLoop);

  stSoundResource *p_stIntro = fn_p_stData(TST_a_swRamp(1000), true, 400);
  tdlSndVoice hIntro = SND_fn_lPlaySxd(p_stIntro, &stParam, 0, nullptr, 0);
  fn_a_swPull(250);
  SND_fn_vReleaseDriverSxd();
  SND_fn_vRestoreDriverSxd();
  a_sw = fn_a_swPull(1000);
  for (uint32_t k = 0; k < 1000; k++)
    ASSERT_EQ(a_sw[2 * k], TST_swHeard(a_swRamp[k < 150 ? 250 + k : 400 + (k - 150) % 600])) << k;
  fn_a_swPull(100); // inside the loop part
  SND_fn_vReleaseDriverSxd();
  SND_fn_vRestoreDriverSxd();
  EXPECT_EQ(SND_fn_bTestIsPlayingSxd(hIntro), 1);
  a_sw = fn_a_swPull(700);
  for (uint32_t k = 0; k < 700; k++) ASSERT_EQ(a_sw[2 * k], TST_swHeard(a_swRamp[400 + k % 600])) << k;
  SND_fn_vStopSxd(hIntro);

  stSoundResource *p_stShot = fn_p_stData(TST_a_swRamp(1000), false, 0);
  SND_fn_vWaitCallbacksSxd();
  g_a_lEnded.clear();
  tdlSndVoice hShot = SND_fn_lPlaySxd(p_stShot, &stParam, 0, TST_vEnded, 7);
  fn_a_swPull(100);
  SND_fn_vReleaseDriverSxd();
  SND_fn_vWaitCallbacksSxd();
  EXPECT_EQ(g_a_lEnded, std::vector<intptr_t>{7}) << "a one-shot ends with the pause";
  SND_fn_vRestoreDriverSxd();
  EXPECT_EQ(SND_fn_bTestIsPlayingSxd(hShot), 0);
  EXPECT_EQ(fn_a_swPull(50), std::vector<int16_t>(100, 0));
}

// Mend: a voice played on a channel whose last voice was paused and resumed counts its
// position from its own start.
TEST_F(Cardsnd, ANewVoiceStartsItsPositionAtZero) {
  stSoundParam stParam = TST_stDirect(C_rOne, 127, 64, false);
  stSoundResource *p_stLoop = fn_p_stData(TST_a_swRamp(1000), true, 0);
  tdlSndVoice hLoop = SND_fn_lPlaySxd(p_stLoop, &stParam, 0, nullptr, 0);
  const intptr_t lChannel = ((stSxdVoiceHandle *)hLoop)->lVoice;
  fn_a_swPull(300);
  SND_fn_vReleaseDriverSxd();
  SND_fn_vRestoreDriverSxd();
  SND_fn_vStopSxd(hLoop);
  for (stSoundResource *p_stRes : {p_stLoop, fn_p_stData(TST_a_swRamp(1000), true, 400)}) {
    tdlSndVoice hAgain = SND_fn_lPlaySxd(p_stRes, &stParam, 0, nullptr, 0);
    ASSERT_EQ(((stSxdVoiceHandle *)hAgain)->lVoice, lChannel) << "the same channel";
    EXPECT_EQ(SND_fn_rGetPosSxd(hAgain), 0);
    fn_a_swPull(100);
    EXPECT_EQ(SND_fn_rGetPosSxd(hAgain), (tdrReal)((100ull << 16) / 22050));
    SND_fn_vStopSxd(hAgain);
  }
}

// Spatialised sounds: the listener's volume, pan and front/back give the front and rear
// levels and the distance value, the Doppler pitch scales the rate; a sound whose params
// do not link the listener is silent but keeps playing. Mend: a rate beyond the card's 16
// bits is held at its top.
TEST_F(Cardsnd, SpatialisedLevelsDistanceAndRate) {
  stMicroParam stMicro = {};
  tdlSndMicro hMicro = SND_fn_lCreateMicroSxd(&stMicro);
  g_stTstHost.ucPan = 96;
  g_stTstHost.ucFrontBack = 32;
  g_stTstHost.rDoppler = C_rOne + C_rOne / 4;
  stSoundParam stParam = {};
  stParam.rPitch = C_rOne * 2;
  stParam.stPos = {5 * C_rOne, 0, 0}; // volume (11 - 5) x 127 / 8 = 95 with the test host
  stParam.lNbLinks = 1;
  stParam.a_stLinks[0] = {hMicro, 1};
  stSoundResource *p_stLoop = fn_p_stSample(1000, 1000, true, 0); // resource volume 127
  PLT_fn_vCardClearCalls();
  tdlSndVoice hVoice = SND_fn_lPlaySxd(p_stLoop, &stParam, 0, nullptr, 0);
  ASSERT_NE(hVoice, -1);
  const uint32_t ulCardVoice = (uint32_t)g_a_stCardChannels[((stSxdVoiceHandle *)hVoice)->lVoice].lCardVoice;
  // w = 95 x 127 >> 7 = 94; a = 94 x 96 >> 7 = 70, b = 94 x 32 >> 7 = 23;
  // front = 70 x 96 >> 7 = 52 and 23 x 96 >> 7 = 17; rear 18 and 6; rate 2.5 x 22050.
  const std::vector<PLT_stCardCall> a_stExpected = {{15, {ulCardVoice, 74, 95 * 256 + 0x7FFF, 0}},
                                                    {14, {ulCardVoice, 52 << 9, 17 << 9, 0}},
                                                    {13, {ulCardVoice, 18 << 9, 6 << 9, 0}},
                                                    {16, {ulCardVoice, 55125, 0, 0}}, // spatialised
                                                    {14, {ulCardVoice, 0, 0, 0}},
                                                    {13, {ulCardVoice, 0, 0, 0}}, // not linked
                                                    {14, {ulCardVoice, 32256, 32256, 0}},
                                                    {13, {ulCardVoice, 32256, 32256, 0}},
                                                    {16, {ulCardVoice, 65535, 0, 0}},
                                                    {15, {ulCardVoice, 74, 65535, 0}}}; // direct, pitch 4
  stSoundParam stUnlinked = stParam;
  stUnlinked.a_stLinks[0].lLink = 0;
  EXPECT_EQ(SND_fn_bSetParamSxd(hVoice, &stUnlinked), 1);
  fn_a_swPull(100);
  EXPECT_EQ(fn_a_swPull(100), std::vector<int16_t>(200, 0)) << "silent";
  EXPECT_EQ(SND_fn_bTestIsPlayingSxd(hVoice), 1) << "but playing";
  EXPECT_EQ(SND_fn_rGetPosSxd(hVoice), (tdrReal)((500ull << 16) / 22050)) << "at 2.5 times its rate";
  stSoundParam stFast = TST_stDirect(4 * C_rOne, 127, 64, false);
  EXPECT_EQ(SND_fn_bSetParamSxd(hVoice, &stFast), 1);
  fn_vExpectCalls(a_stExpected);
  SND_fn_vStopSxd(hVoice);
  // Mend: a direct sound that follows on the card voice is not dulled by the far sound's
  // distance value.
  std::vector<int16_t> a_swEdge(1000);
  for (size_t i = 0; i < a_swEdge.size(); i++) a_swEdge[i] = i % 2 ? -1000 : 1000;
  tdlSndVoice hFar = SND_fn_lPlaySxd(p_stLoop, &stParam, 0, nullptr, 0);
  const intptr_t lChannel = ((stSxdVoiceHandle *)hFar)->lVoice;
  SND_fn_vStopSxd(hFar);
  stSoundParam stDirect = TST_stDirect(C_rOne, 127, 64, false);
  tdlSndVoice hDirect = SND_fn_lPlaySxd(fn_p_stData(a_swEdge, false, 0), &stDirect, 0, nullptr, 0);
  ASSERT_EQ(((stSxdVoiceHandle *)hDirect)->lVoice, lChannel) << "the same card voice";
  std::vector<int16_t> a_sw = fn_a_swPull(100);
  for (uint32_t k = 0; k < 100; k++) ASSERT_EQ(a_sw[2 * k], TST_swHeard(a_swEdge[k])) << k;
  SND_fn_vDestroyMicroSxd(hMicro);
  EXPECT_EQ(g_p_stCardListener, nullptr);
}

// A buffer voice: filled once at its creation, then each header the card has played is
// refilled from the buffer's running pointer by the timer, going round at the end.
TEST_F(Cardsnd, BufferVoicesAreRefilledByTheTimer) {
  struct stRefill {
    uint32_t ulFrom, ulFrames;
    size_t ulAt; // frames from the buffer's start
  };
  static std::vector<stRefill> s_a_stRefills;
  static int16_t *s_p_swStart = nullptr;
  static int16_t s_swNext = 0;
  s_a_stRefills.clear();
  s_p_swStart = nullptr;
  s_swNext = 100;
  auto fn_vRefill = [](intptr_t, uint32_t ulFrom, uint32_t ulFrames, void *p_vAt) {
    int16_t *p_sw = (int16_t *)p_vAt;
    if (!s_p_swStart) s_p_swStart = p_sw;
    s_a_stRefills.push_back({ulFrom, ulFrames, (size_t)(p_sw - s_p_swStart)});
    for (uint32_t i = 0; i < ulFrames; i++) p_sw[i] = s_swNext;
    s_swNext += 100;
  };
  tdlSndBuffer hBuffer = SND_fn_lCreateNewBufferSxd(800, 16, 1, 22050, nullptr, fn_vRefill, 0);
  const int32_t lChannel = (int32_t)hBuffer;
  ASSERT_NE(g_a_stCardChannels[lChannel].p_stVoice, nullptr);
  EXPECT_EQ(SND_fn_pvGetPtrBufferSxd(hBuffer), (void *)s_p_swStart);
  std::vector<int16_t> a_sw = fn_a_swPull(250); // headers 0 and 1 played
  EXPECT_EQ(a_sw[0], TST_swHeard(100));
  SND_fn_vCardTimerService();
  a_sw = fn_a_swPull(600); // to the buffer's end: headers 0 and 1 carry the new data
  EXPECT_EQ(a_sw[2 * 549], TST_swHeard(100));
  EXPECT_EQ(a_sw[2 * 550], TST_swHeard(200));
  SND_fn_vCardTimerService(); // headers 2 to 7 and the half of 0 played
  // The last header reaches the end: its refill goes round with a second, empty call.
  const std::vector<stRefill> a_stExpected = {{0, 800, 0},     {0, 100, 0},     {100, 100, 100}, {200, 100, 200},
                                              {300, 100, 300}, {400, 100, 400}, {500, 100, 500}, {600, 100, 600},
                                              {700, 100, 700}, {0, 0, 0}};
  ASSERT_EQ(s_a_stRefills.size(), a_stExpected.size());
  for (size_t i = 0; i < a_stExpected.size(); i++) {
    EXPECT_EQ(s_a_stRefills[i].ulFrom, a_stExpected[i].ulFrom) << i;
    EXPECT_EQ(s_a_stRefills[i].ulFrames, a_stExpected[i].ulFrames) << i;
    EXPECT_EQ(s_a_stRefills[i].ulAt, a_stExpected[i].ulAt) << i;
  }
  SND_fn_vDeleteBufferSxd(hBuffer);
  EXPECT_EQ(g_a_stCardChannels[lChannel].p_stVoice, nullptr);
  EXPECT_EQ(fn_a_swPull(50), std::vector<int16_t>(100, 0));
}

// A process that ends with the driver still open (its timer running) ends normally.
TEST(CardsndExit, AProcessEndingWithTheDriverOpenExitsNormally) {
  EXPECT_EXIT(
      {
        TST_fn_vBindTestHost("");
        PLT_fn_vSelectAudioOutput(PLT_eAudioManual, nullptr);
        TST_vCardDevices(TST_a_szCardNames(2));
        stSndInitRecord stInit = {};
        const int32_t lInit = SND_fn_iInitSxd(&stInit);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::exit(lInit == 3 ? 0 : 5);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace
