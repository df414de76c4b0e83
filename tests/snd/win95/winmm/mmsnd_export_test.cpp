// The sample-driver export layer over mmsnd: handles, micros, resolution, resources and
// the mixer volume.
#include "tests/snd/win95/winmm/mmsnd_fixture.h"

#include "platform/plat_mixer.h"

namespace {

// The same backend voice played again (the first sound ended) gives the same handle.
TEST_F(MmsndDriver, ReusedVoiceKeepsItsHandle) {
  stSoundResource *p_stRes = fn_p_stSample(std::vector<int16_t>(100, 1), 1, false, 0);
  stSoundParam stParam = TST_fn_stDirect(C_rOne, 127, 64);
  tdlSndVoice hFirst = SND_fn_lPlaySxd(p_stRes, &stParam, 0, nullptr, 0);
  g_a_stWavVoices[((stSxdVoiceHandle *)hFirst)->lVoice].bActive = 0; // the sound ended
  tdlSndVoice hSecond = SND_fn_lPlaySxd(p_stRes, &stParam, 0, nullptr, 0);
  EXPECT_EQ(hFirst, hSecond);
  EXPECT_EQ(g_stSxdVoices.lCount, 1);
  SND_fn_vStopSxd(hSecond);
  EXPECT_EQ(g_stSxdVoices.lCount, 0);
}

// The handle of a voice still playing when the driver ends goes with it; the driver starts
// again with no handle left.
TEST_F(MmsndDriver, TheEndFreesTheHandlesOfVoicesStillPlaying) {
  stSoundResource *p_stRes = fn_p_stSample(std::vector<int16_t>(100, 1), 1, true, 0);
  stSoundParam stParam = TST_fn_stDirect(C_rOne, 127, 64);
  const int32_t lAllocs = g_stTstHost.lLiveAllocs;
  ASSERT_NE(SND_fn_lPlaySxd(p_stRes, &stParam, 0, nullptr, 0), -1);
  EXPECT_EQ(g_stTstHost.lLiveAllocs, lAllocs + 1);
  SND_fn_vDesInitSxd();
  EXPECT_EQ(g_stTstHost.lLiveAllocs, 0); // all the driver took, the handle too
  EXPECT_EQ(g_stSxdVoices.lCount, 0);
  EXPECT_EQ(g_stSxdVoices.p_stHead, nullptr);
  PLT_fn_vSelectAudioOutput(PLT_eAudioManual, nullptr);
  stSndInitRecord stInit = {};
  ASSERT_EQ(SND_fn_iInitSxd(&stInit), 3); // for the fixture's end
  EXPECT_EQ(g_stSxdVoices.lCount, 0);
}

// A resource of any other memory kind (an AIFF sample refused by the bank load) raises
// error 25 and gives no handle.
TEST_F(MmsndDriver, BadKindRaises25) {
  stSoundResourceDisk stDisk = {};
  stDisk.eType = TYPE_SAMPLE;
  stDisk.uRes.stSample.eZip = SAMPLE_AIFF;
  stSoundResource stRes = {};
  EXPECT_EQ(SND_fn_bLoadResBinarySxd(&stDisk, &stRes, nullptr), 0);
  EXPECT_TRUE(TST_fn_bRaised(25));
  EXPECT_EQ(SND_fn_lPlaySxd(&stRes, nullptr, 0, nullptr, 0), -1);
  EXPECT_EQ(g_stSxdVoices.lCount, 0);
}

// Resolution: no micro gives volume 127 and the param's pitch; one micro the param does
// not link gives volume 0, pan 64 and the param's pitch; a linked micro near the sound
// gives full volume scaled by the param's volume.
TEST_F(MmsndDriver, ResolutionFollowsMicros) {
  stSoundParam stParam = {};
  stParam.rPitch = 3 * C_rOne / 2;
  stParam.ucVolume = 64;
  stParam.ulFlags = C_ulSndParamVolume;
  stSxdVoiceParam stOut;
  SND_fn_vResolveParamSxd(&stParam, &stOut);
  EXPECT_EQ(stOut.ucVolume, 127);
  EXPECT_EQ(stOut.rPitch, 3 * C_rOne / 2);
  stMicroParam stMicro = {};
  stMicro.stDirNor = {C_rOne, 0, 0};
  stMicro.stDirTan = {0, C_rOne, 0};
  tdlSndMicro hMicro = SND_fn_lCreateMicroSxd(&stMicro);
  SND_fn_vResolveParamSxd(&stParam, &stOut);
  EXPECT_EQ(stOut.ucVolume, 0);
  EXPECT_EQ(stOut.ucPan, 64);
  EXPECT_EQ(stOut.rPitch, 3 * C_rOne / 2);
  struct {
    stSoundParam st;
    stSndMicroLink stExtra;
  } stLinked = {stParam, {}};
  stLinked.st.lNbLinks = 1;
  stLinked.st.a_stLinks[0] = {hMicro, 1};
  SND_fn_vResolveParamSxd(&stLinked.st, &stOut);
  EXPECT_EQ(stOut.ucVolume, 63); // 127 x 64 >> 7
  SND_fn_vDestroyMicroSxd(hMicro);
  EXPECT_EQ(g_lSxdNbMicros, 0);
}

// The label is copied like strncpy: a length of 1 copies one character and no terminator.
TEST_F(MmsndDriver, LabelCopiesLikeStrncpy) {
  char a_c[4] = {'x', 'x', 'x', 'x'};
  SND_fn_vGetTargetLabelSxd(a_c, 1);
  EXPECT_EQ(a_c[0], 'w');
  EXPECT_EQ(a_c[1], 'x');
  SND_fn_vGetTargetLabelSxd(a_c, 4);
  EXPECT_STREQ(a_c, "wm");
}

// A transition on a sample resource gives -1 and leaks nothing.
TEST_F(MmsndDriver, SampleTransitionIsRefused) {
  stSoundResource *p_stRes = fn_p_stSample(std::vector<int16_t>(10, 1), 1, false, 0);
  int32_t lAllocs = g_stTstHost.lLiveAllocs;
  EXPECT_EQ(SND_fn_lPlayTransitionSxd(p_stRes, nullptr, nullptr), -1);
  EXPECT_EQ(g_stTstHost.lLiveAllocs, lAllocs);
}

struct stBadSample {
  const char *szName;
  uint16_t uwBits, uwChannels;
  uint32_t ulRate, ulSize, ulLoopStart, ulLoopLength;
};
// Mend: sizes, loops, formats and rates from a bank are checked; such a sample never plays.
const stBadSample C_a_stBadSamples[] = {
    {"loop_past_end", 16, 1, 22050, 200, 100, 120},
    {"loop_wraps", 16, 1, 22050, 200, 100, 0xFFFFFFF0u},
    {"three_channels", 16, 3, 22050, 200, 0, 0},
    {"twelve_bits", 12, 1, 22050, 200, 0, 0},
    {"rate_zero", 16, 1, 0, 200, 0, 0},
};
class MmsndBadSample : public MmsndDriver, public ::testing::WithParamInterface<stBadSample> {};
TEST_P(MmsndBadSample, NeverPlays) {
  const stBadSample &stCase = GetParam();
  std::vector<int16_t> a_sw(1000, 1);
  stSoundResourceDisk stDisk = {};
  stDisk.eType = TYPE_SAMPLE;
  stSndSampleDisk &st = stDisk.uRes.stSample;
  st.lStorage = 1;
  st.ulDataSize = stCase.ulSize;
  st.ucVolume = 127;
  st.bLoop = stCase.ulLoopLength != 0;
  st.ulLoopStart = stCase.ulLoopStart;
  st.ulLoopLength = stCase.ulLoopLength;
  st.ulRate = stCase.ulRate;
  st.uwBits = stCase.uwBits;
  st.uwChannels = stCase.uwChannels;
  st.eZip = SAMPLE_PCM;
  stSoundResource stRes = {};
  SND_fn_bLoadResBinarySxd(&stDisk, &stRes, a_sw.data());
  EXPECT_EQ(stRes.uRes.stSample.bValid, 0);
  stSoundParam stParam = TST_fn_stDirect(C_rOne, 127, 64);
  EXPECT_EQ(SND_fn_lPlaySxd(&stRes, &stParam, 0, nullptr, 0), -1);
}
INSTANTIATE_TEST_SUITE_P(Table, MmsndBadSample, ::testing::ValuesIn(C_a_stBadSamples),
                         [](const auto &stInfo) { return std::string(stInfo.param.szName); });

// 8-bit data is widened to 16 bits when loaded (from its own file here) and plays.
TEST_F(MmsndDriver, EightBitSampleIsWidenedAtLoad) {
  std::vector<uint8_t> a_uc = {128, 255, 0, 192};
  FILE *p_st = fopen((m_szFolder + "/byte.raw").c_str(), "wb");
  fwrite("JUNK", 1, 4, p_st);
  fwrite(a_uc.data(), 1, a_uc.size(), p_st);
  fclose(p_st);
  stSoundResourceDisk stDisk = {};
  stDisk.eType = TYPE_SAMPLE;
  stSndSampleDisk &st = stDisk.uRes.stSample;
  st.lStorage = 0;
  st.ulDataSize = 4;
  st.ulDataOffset = 4;
  st.ucVolume = 127;
  st.ulRate = 22050;
  st.uwBits = 8;
  st.uwChannels = 1;
  st.eZip = SAMPLE_PCM;
  snprintf(st.szFileName, sizeof st.szFileName, "byte.raw");
  stSoundResource stRes = {};
  SND_fn_bLoadResBinarySxd(&stDisk, &stRes, nullptr);
  ASSERT_EQ(stRes.uRes.stSample.uwBits, 16);
  ASSERT_EQ(stRes.uRes.stSample.ulEnd, 4u);
  const int16_t *p_sw = (const int16_t *)stRes.uRes.stSample.p_vData;
  EXPECT_EQ(p_sw[0], 0);
  EXPECT_EQ(p_sw[1], 127 * 256);
  EXPECT_EQ(p_sw[2], -128 * 256);
  EXPECT_EQ(p_sw[3], 64 * 256);
  stSoundParam stParam = TST_fn_stDirect(C_rOne, 127, 64);
  EXPECT_NE(SND_fn_lPlaySxd(&stRes, &stParam, 0, nullptr, 0), -1);
  SND_fn_vUnLoadResSxd(&stRes);
  EXPECT_EQ(SND_fn_bIsResLoadedSxd(&stRes), 0);
}

// A data file that cannot be read raises error 11 with its path and leaves no data.
TEST_F(MmsndDriver, UnreadableSampleRaises11) {
  stSoundResourceDisk stDisk = {};
  stDisk.eType = TYPE_SAMPLE;
  stSndSampleDisk &st = stDisk.uRes.stSample;
  st.ulDataSize = 100;
  st.ulRate = 22050;
  st.uwBits = 16;
  st.uwChannels = 1;
  st.eZip = SAMPLE_PCM;
  snprintf(st.szFileName, sizeof st.szFileName, "none.raw");
  stSoundResource stRes = {};
  SND_fn_bLoadResScriptSxd(&stDisk, &stRes);
  EXPECT_TRUE(TST_fn_bRaised(11));
  EXPECT_EQ(SND_fn_bIsResLoadedSxd(&stRes), 0);
}

// The mixer volume: a range of 0..65535 steps 655 per percent; no wave line leaves it
// unavailable; a range under 100 steps never divides (mend).
TEST(MmsndMixerVolume, RangesAndAvailability) {
  TST_fn_vBindTestHost("");
  PLT_fn_vMixerSetShape(true, true, 0, 65535, nullptr);
  ASSERT_EQ(SND_fn_lOpenMixerVolume(nullptr), 0);
  EXPECT_EQ(SND_fn_bMixerVolumeAvailable(), 1);
  SND_fn_vSetMixerVolume(100);
  PLT_tdhMixer hMixer;
  uint32_t ulValue = 0;
  PLT_fn_lMixerOpen(&hMixer, 0);
  uint32_t ulLine, ulControl;
  PLT_fn_lMixerGetWaveOutLine(hMixer, &ulLine);
  PLT_fn_lMixerGetVolumeControl(hMixer, ulLine, &ulControl, nullptr, nullptr);
  PLT_fn_lMixerGetValue(hMixer, ulControl, &ulValue);
  PLT_fn_lMixerClose(hMixer);
  EXPECT_EQ(ulValue, 65500u);
  EXPECT_EQ(SND_fn_ulGetMixerVolume(), 100u);
  SND_fn_vSetMixerVolume(40);
  EXPECT_EQ(SND_fn_ulGetMixerVolume(), 40u);
  EXPECT_EQ(SND_fn_lCloseMixerVolume(), 0);

  PLT_fn_vMixerSetShape(true, false, 0, 65535, nullptr);
  ASSERT_EQ(SND_fn_lOpenMixerVolume(nullptr), 0);
  EXPECT_EQ(SND_fn_bMixerVolumeAvailable(), 0);
  EXPECT_EQ(SND_fn_ulGetMixerVolume(), 0u);
  SND_fn_vSetMixerVolume(50);
  SND_fn_lCloseMixerVolume();

  PLT_fn_vMixerSetShape(true, true, 0, 50, nullptr);
  ASSERT_EQ(SND_fn_lOpenMixerVolume(nullptr), 0);
  SND_fn_vSetMixerVolume(70);
  EXPECT_EQ(SND_fn_ulGetMixerVolume(), 100u);
  SND_fn_lCloseMixerVolume();

  PLT_fn_vMixerSetShape(false, true, 0, 65535, nullptr);
  EXPECT_EQ(SND_fn_lOpenMixerVolume(nullptr), 1);
  EXPECT_TRUE(TST_fn_bRaised(59));
  PLT_fn_vMixerSetShape(true, true, 0, 65535, nullptr);
}

} // namespace
