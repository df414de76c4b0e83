// The mixing kernel against hand-computed blocks, through the manual wave output.
#include "tests/snd/win95/winmm/mmsnd_fixture.h"

#include <atomic>
#include <thread>

namespace {

struct stKernelCase {
  const char *szName;
  int16_t swSample; // every sample of each voice (mono) or the left of each pair (stereo)
  int16_t swRight;  // stereo: the right of each pair
  uint16_t uwChannels;
  int32_t lVoices; // voices playing the same sample in phase
  uint8_t ucResVolume;
  uint8_t ucVolume;
  uint8_t ucPan;
  int16_t swLeft; // expected first frame
  int16_t swRightOut;
};

// Voice volume v = play volume x resource volume >> 7 (126 at full). Mono: left =
// s x v x pan / 16,384, right = s x v x (127 - pan) / 16,384, nearest integer (halves up);
// stereo: each side s x v / 127, toward zero.
const stKernelCase C_a_stKernelCases[] = {
    {"centre", 10000, 0, 1, 1, 127, 127, 64, 4922, 4845},
    {"full_right", 10000, 0, 1, 1, 127, 127, 0, 0, 9767},
    {"full_left_pan_128", 10000, 0, 1, 1, 127, 127, 128, 9844, 0}, // never a negative right gain
    {"resource_volume", 10000, 0, 1, 1, 64, 127, 64, 2461, 2422},  // 127 x 64 >> 7 = 63
    {"negative", -10000, 0, 1, 1, 127, 127, 64, -4922, -4845},
    {"two_voices_add", 10000, 0, 1, 2, 127, 127, 64, 9844, 9690},
    {"saturate_high", 32767, 0, 1, 2, 127, 127, 128, 32767, 0},
    {"saturate_low", -32768, 0, 1, 2, 127, 127, 0, 0, -32768},
    {"stereo_full", 1000, -2000, 2, 1, 127, 127, 64, 992, -1984},
    {"stereo_follows_volume", 1000, -2000, 2, 1, 127, 63, 64, 488, -976},
    {"stereo_saturate", 30000, -30000, 2, 2, 127, 127, 0, 32767, -32768},
};

class MmsndKernel : public MmsndDriver, public ::testing::WithParamInterface<stKernelCase> {};

TEST_P(MmsndKernel, FirstBlockMatchesHandComputedFrames) {
  const stKernelCase &stCase = GetParam();
  std::vector<int16_t> a_sw;
  for (int i = 0; i < 4000; i++) {
    a_sw.push_back(stCase.swSample);
    if (stCase.uwChannels == 2) a_sw.push_back(stCase.swRight);
  }
  stSoundResource *p_stRes = fn_p_stSample(a_sw, stCase.uwChannels, false, 0, stCase.ucResVolume);
  stSoundParam stParam = TST_fn_stDirect(C_rOne, stCase.ucVolume, stCase.ucPan);
  for (int32_t v = 0; v < stCase.lVoices; v++) ASSERT_NE(SND_fn_lPlaySxd(p_stRes, &stParam, 0, nullptr, 0), -1);
  std::vector<int16_t> a_swBlock = fn_a_swFirstBlockOfNewVoices();
  for (uint32_t f = 0; f < C_ulWavBlockFrames; f++) {
    ASSERT_EQ(a_swBlock[2 * f], stCase.swLeft) << "frame " << f;
    ASSERT_EQ(a_swBlock[2 * f + 1], stCase.swRightOut) << "frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MmsndKernel, ::testing::ValuesIn(C_a_stKernelCases),
                         [](const auto &stInfo) { return std::string(stInfo.param.szName); });

// A ramp shows which sample each output frame read: pitch 2.0 reads every other one, a
// rate of 11,025 Hz holds each sample for two frames.
TEST_F(MmsndDriver, StepFollowsPitchAndRate) {
  std::vector<int16_t> a_swRamp(4000);
  for (size_t i = 0; i < a_swRamp.size(); i++) a_swRamp[i] = (int16_t)(i * 8);
  stSoundResource *p_stFast = fn_p_stSample(a_swRamp, 1, false, 0);
  stSoundResource *p_stSlow = fn_p_stSample(a_swRamp, 1, false, 0, 127, 11025);
  stSoundParam stLeft = TST_fn_stDirect(2 * C_rOne, 127, 128);
  stSoundParam stRight = TST_fn_stDirect(C_rOne, 127, 0);
  SND_fn_lPlaySxd(p_stFast, &stLeft, 0, nullptr, 0);
  SND_fn_lPlaySxd(p_stSlow, &stRight, 0, nullptr, 0);
  std::vector<int16_t> a_sw = fn_a_swFirstBlockOfNewVoices();
  for (uint32_t f = 0; f < 8; f++) {
    EXPECT_EQ(a_sw[2 * f], (a_swRamp[2 * f] * 16128 + 8192) >> 14) << f;
    EXPECT_EQ(a_sw[2 * f + 1], (a_swRamp[f / 2] * 16002 + 8192) >> 14) << f;
  }
}

// The step glides towards a new pitch over about as many blocks as were mixed since the
// last change; two changes with no block between change it at once.
TEST_F(MmsndDriver, PitchChangeGlides) {
  std::vector<int16_t> a_sw(22050, 1000);
  stSoundResource *p_stRes = fn_p_stSample(a_sw, 1, true, 0);
  stSoundParam stParam = TST_fn_stDirect(C_rOne, 127, 64);
  tdlSndVoice hVoice = SND_fn_lPlaySxd(p_stRes, &stParam, 0, nullptr, 0);
  int32_t lVoice = (int32_t)((stSxdVoiceHandle *)hVoice)->lVoice;
  const stWavVoice &stVoice = g_a_stWavVoices[lVoice];
  for (int i = 0; i < 4; i++) fn_a_swPullBlock();
  ASSERT_EQ(stVoice.lBlocksMixed, 4);
  stParam.rPitch = 2 * C_rOne; // step 256 -> 512 after 4 blocks: 64 per block
  ASSERT_EQ(SND_fn_bSetParamSxd(hVoice, &stParam), 1);
  EXPECT_EQ(stVoice.ulStep, 256u);
  const uint32_t a_ulSteps[] = {320, 384, 448, 512, 576, 576};
  for (uint32_t ulExpected : a_ulSteps) {
    fn_a_swPullBlock();
    EXPECT_EQ(stVoice.ulStep, ulExpected);
  }
  // Two changes before a block is mixed: the second takes the step at once.
  SND_fn_bSetParamSxd(hVoice, &stParam);
  stParam.rPitch = C_rOne;
  SND_fn_bSetParamSxd(hVoice, &stParam);
  EXPECT_EQ(stVoice.ulStep, 256u);
}

// Eleven candidates of equal priority: the quietest eleventh is dropped; a louder one
// takes the place of the first chosen voice that is quieter, not the quietest.
TEST_F(MmsndDriver, VoiceChoiceReplacesFirstLosingEntry) {
  std::vector<int16_t> a_sw(22050, 100);
  stSoundResource *p_stRes = fn_p_stSample(a_sw, 1, true, 0);
  const uint8_t a_ucVolumes[11] = {50, 40, 60, 30, 70, 80, 90, 100, 110, 120, 20};
  int32_t a_lVoice[11];
  for (int i = 0; i < 11; i++) {
    stSoundParam stParam = TST_fn_stDirect(C_rOne, a_ucVolumes[i], 64);
    a_lVoice[i] = (int32_t)((stSxdVoiceHandle *)SND_fn_lPlaySxd(p_stRes, &stParam, 0, nullptr, 0))->lVoice;
  }
  fn_a_swPullBlock();
  for (int i = 0; i < 10; i++) EXPECT_TRUE(g_a_stWavVoices[a_lVoice[i]].bSelected) << i;
  EXPECT_FALSE(g_a_stWavVoices[a_lVoice[10]].bSelected);
  stSoundParam stLoud = TST_fn_stDirect(C_rOne, 45, 64);
  SND_fn_bSetParamSxd((tdlSndVoice)g_stSxdVoices.p_stTail, &stLoud);
  fn_a_swPullBlock();
  EXPECT_FALSE(g_a_stWavVoices[a_lVoice[1]].bSelected); // volume 40: the first that loses
  EXPECT_TRUE(g_a_stWavVoices[a_lVoice[3]].bSelected);  // volume 30 stays
  EXPECT_TRUE(g_a_stWavVoices[a_lVoice[10]].bSelected);
}

// A voice of volume 3 is never heard but keeps advancing and ends on time.
TEST_F(MmsndDriver, QuietVoiceAdvancesSilently) {
  stSoundResource *p_stRes = fn_p_stSample(std::vector<int16_t>(2200, 20000), 1, false, 0);
  stSoundParam stParam = TST_fn_stDirect(C_rOne, 4, 64); // volume 4 x 127 >> 7 = 3
  tdlSndVoice hVoice = SND_fn_lPlaySxd(p_stRes, &stParam, 0, nullptr, 0);
  std::vector<int16_t> a_sw = fn_a_swFirstBlockOfNewVoices();
  for (int16_t sw : a_sw) ASSERT_EQ(sw, 0);
  for (int i = 0; i < 12; i++) fn_a_swPullBlock();
  EXPECT_EQ(SND_fn_bTestIsPlayingSxd(hVoice), 0);
}

std::atomic<int32_t> g_lEnded{0};
std::atomic<uint64_t> g_ullEndThread{0};
void TST_vEnd(intptr_t lUser) {
  g_ullEndThread = PLT_fn_ullCurrentThreadId();
  g_lEnded = (int32_t)lUser;
}

// A one-shot ending mid-block leaves the rest of the block silent and calls its end
// callback on a thread of its own.
TEST_F(MmsndDriver, OneShotEndsMidBlock) {
  g_lEnded = 0;
  stSoundResource *p_stRes = fn_p_stSample(std::vector<int16_t>(100, 10000), 1, false, 0);
  stSoundParam stParam = TST_fn_stDirect(C_rOne, 127, 0);
  SND_fn_lPlaySxd(p_stRes, &stParam, 0, TST_vEnd, 77);
  std::vector<int16_t> a_sw = fn_a_swFirstBlockOfNewVoices();
  for (uint32_t f = 0; f < C_ulWavBlockFrames; f++) EXPECT_EQ(a_sw[2 * f + 1], f < 100 ? 9767 : 0) << f;
  SND_fn_vWaitCallbackThreadsWav();
  EXPECT_EQ(g_lEnded.load(), 77);
  EXPECT_NE(g_ullEndThread.load(), PLT_fn_ullCurrentThreadId());
}

// With the echo on, a click returns at half amplitude 3,002 frames later, a quarter after
// 6,004.
TEST_F(MmsndDriver, EchoFeedsBackAtHalfAmplitude) {
  SND_fn_vSetEchoWav(1);
  stSoundResource *p_stRes = fn_p_stSample(std::vector<int16_t>(1, 16384), 1, false, 0);
  stSoundParam stParam = TST_fn_stDirect(C_rOne, 127, 0);
  SND_fn_lPlaySxd(p_stRes, &stParam, 0, nullptr, 0);
  std::vector<int16_t> a_swRight;
  std::vector<int16_t> a_sw = fn_a_swFirstBlockOfNewVoices();
  for (int b = 0; b < 30; b++) {
    for (uint32_t f = 0; f < C_ulWavBlockFrames; f++) a_swRight.push_back(a_sw[2 * f + 1]);
    a_sw = fn_a_swPullBlock();
  }
  SND_fn_vSetEchoWav(0);
  int16_t swClick = a_swRight[0];
  EXPECT_EQ(swClick, (16384 * 16002 + 8192) >> 14);
  EXPECT_EQ(a_swRight[3002], swClick >> 1);
  EXPECT_EQ(a_swRight[6004], swClick >> 2);
  EXPECT_EQ(a_swRight[3001], 0);
}

// Sixty-four voices busy: the next play raises error 21 and gives no voice.
TEST_F(MmsndDriver, SixtyFifthVoiceIsRefused) {
  stSoundResource *p_stRes = fn_p_stSample(std::vector<int16_t>(22050, 1), 1, true, 0);
  stSoundParam stParam = TST_fn_stDirect(C_rOne, 127, 64);
  for (int i = 0; i < C_lWavNbVoices; i++) ASSERT_NE(SND_fn_lPlaySxd(p_stRes, &stParam, 0, nullptr, 0), -1);
  EXPECT_EQ(SND_fn_lPlaySxd(p_stRes, &stParam, 0, nullptr, 0), -1);
  EXPECT_TRUE(TST_fn_bRaised(21));
}

// Position counts the queued blocks' latency: 0 until 5,512 frames have gone by.
TEST_F(MmsndDriver, PositionAllowsForLatency) {
  stSoundResource *p_stRes = fn_p_stSample(std::vector<int16_t>(44100, 1), 1, false, 0);
  stSoundParam stParam = TST_fn_stDirect(C_rOne, 127, 64);
  tdlSndVoice hVoice = SND_fn_lPlaySxd(p_stRes, &stParam, 0, nullptr, 0);
  EXPECT_EQ(SND_fn_rGetPosSxd(hVoice), 0);
  EXPECT_EQ(SND_fn_rGetLengthSxd(hVoice), 2 * C_rOne);
  for (int i = 0; i < 25 + 26; i++) fn_a_swPullBlock(); // 51 blocks mixed: 11,220 frames
  EXPECT_EQ(SND_fn_rGetPosSxd(hVoice), (tdrReal)(((int64_t)(11220 - 5512) << 16) / 22050));
}

} // namespace

namespace {
int32_t TST_fn_lActiveVoices() {
  int32_t l = 0;
  for (const stWavVoice &st : g_a_stWavVoices) l += st.bActive.load() ? 1 : 0;
  return l;
}
} // namespace

// While the mixer holds the voice mutex (choosing and mixing a block), a play and a change
// of a voice's parameters wait for it: the mixer never sees a voice half set up.
TEST_F(MmsndDriver, PlaysAndChangesWaitForTheMixersVoiceMutex) {
  stSoundResource *p_stRes = fn_p_stSample(std::vector<int16_t>(22050, 1000), 1, true, 0);
  stSoundParam stParam = TST_fn_stDirect(C_rOne, 100, 64);
  PLT_fn_vLockMutex(g_p_stWavVoiceMutex);
  std::atomic<tdlSndVoice> hVoice{-2};
  std::thread xPlay([&] { hVoice = SND_fn_lPlaySxd(p_stRes, &stParam, 0, nullptr, 0); });
  PLT_fn_vSleep(100);
  EXPECT_EQ(hVoice.load(), -2) << "the play went on under the mixer";
  EXPECT_EQ(TST_fn_lActiveVoices(), 0);
  PLT_fn_vUnlockMutex(g_p_stWavVoiceMutex);
  xPlay.join();
  ASSERT_NE(hVoice.load(), -1);
  ASSERT_EQ(TST_fn_lActiveVoices(), 1);
  const stWavVoice *p_st = nullptr;
  for (const stWavVoice &st : g_a_stWavVoices)
    if (st.bActive.load()) p_st = &st;
  const int32_t lVolume = p_st->lVolume;
  stSoundParam stLouder = TST_fn_stDirect(C_rOne, 127, 64);
  PLT_fn_vLockMutex(g_p_stWavVoiceMutex);
  std::atomic<bool> bChanged{false};
  std::thread xChange([&] {
    SND_fn_bSetParamSxd(hVoice.load(), &stLouder);
    bChanged = true;
  });
  PLT_fn_vSleep(100);
  EXPECT_FALSE(bChanged.load()) << "the change went on under the mixer";
  EXPECT_EQ(p_st->lVolume, lVolume);
  PLT_fn_vUnlockMutex(g_p_stWavVoiceMutex);
  xChange.join();
  EXPECT_GT(p_st->lVolume, lVolume);
  SND_fn_vStopSxd(hVoice.load());
}
