// The stereo switch of mmsnd: on as the driver starts; off, every block mixed from then on
// leaves with both sides at their mean, for voices already playing, new ones and two-channel
// samples alike; on again, voices are placed as before. The switch answers what it was set to.
#include "tests/snd/win95/winmm/mmsnd_fixture.h"

namespace {

class MmsndStereo : public MmsndDriver {
protected:
  // The first block mixed after a change made now: the 24 blocks queued ahead go first.
  std::vector<int16_t> fn_a_swAfterChange() {
    for (int i = 0; i < 24; i++) fn_a_swPullBlock();
    return fn_a_swPullBlock();
  }
};

bool TST_bSidesEqual(const std::vector<int16_t> &a_sw) {
  for (size_t f = 0; f + 1 < a_sw.size(); f += 2)
    if (a_sw[f] != a_sw[f + 1]) return false;
  return true;
}

TEST_F(MmsndStereo, MonoEvensBothSidesAndStereoPlacesAgain) {
  EXPECT_EQ(SND_fn_bGetStereoSxd(), 1) << "the driver starts in stereo";
  // A mono voice placed to the left and a two-channel sample whose sides differ.
  stSoundResource *p_stMono = fn_p_stSample(std::vector<int16_t>(22050, 10000), 1, true, 0);
  std::vector<int16_t> a_swPairs;
  for (int i = 0; i < 22050; i++) a_swPairs.insert(a_swPairs.end(), {3000, -1000});
  stSoundResource *p_stPairs = fn_p_stSample(a_swPairs, 2, true, 0);
  struct {
    const char *szName;
    stSoundResource *p_stRes;
  } a_stCases[] = {{"mono sample panned left", p_stMono}, {"two-channel sample", p_stPairs}};
  for (const auto &stCase : a_stCases) {
    SCOPED_TRACE(stCase.szName);
    stSoundParam stParam = TST_fn_stDirect(C_rOne, 127, 110);
    tdlSndVoice hVoice = SND_fn_lPlaySxd(stCase.p_stRes, &stParam, 0, nullptr, 0);
    ASSERT_NE(hVoice, -1);
    const std::vector<int16_t> a_swStereo = fn_a_swFirstBlockOfNewVoices();
    ASSERT_NE(a_swStereo[0], a_swStereo[1]);
    ASSERT_NE(a_swStereo[0], 0);

    SND_fn_vSetStereoSxd(0);
    EXPECT_EQ(SND_fn_bGetStereoSxd(), 0);
    const std::vector<int16_t> a_swMono = fn_a_swAfterChange();
    const int16_t swMean = (int16_t)((a_swStereo[0] + a_swStereo[1]) >> 1);
    for (uint32_t f = 0; f < C_ulWavBlockFrames; f++) {
      ASSERT_EQ(a_swMono[2 * f], swMean) << "frame " << f;
      ASSERT_EQ(a_swMono[2 * f + 1], swMean) << "frame " << f;
    }
    // A voice started while mono is even too.
    tdlSndVoice hSecond = SND_fn_lPlaySxd(stCase.p_stRes, &stParam, 0, nullptr, 0);
    ASSERT_NE(hSecond, -1);
    EXPECT_TRUE(TST_bSidesEqual(fn_a_swAfterChange()));
    SND_fn_vStopSxd(hSecond);

    SND_fn_vSetStereoSxd(1);
    EXPECT_EQ(SND_fn_bGetStereoSxd(), 1);
    const std::vector<int16_t> a_swAgain = fn_a_swAfterChange();
    EXPECT_EQ(a_swAgain[0], a_swStereo[0]);
    EXPECT_EQ(a_swAgain[1], a_swStereo[1]);
    SND_fn_vStopSxd(hVoice);
    fn_a_swAfterChange();
  }
}

// Any non-zero value is stereo; a new start of the driver is in stereo whatever it was left at.
TEST_F(MmsndStereo, SwitchAnswersItsValueAndANewStartIsStereo) {
  for (int32_t lValue : {0, 2, 0, -1, 1}) {
    SND_fn_vSetStereoSxd(lValue);
    EXPECT_EQ(SND_fn_bGetStereoSxd(), lValue != 0 ? 1 : 0) << lValue;
  }
  SND_fn_vSetStereoSxd(0);
  SND_fn_vDesInitSxd();
  stSndInitRecord stInit = {};
  ASSERT_EQ(SND_fn_iInitSxd(&stInit), 3);
  EXPECT_EQ(SND_fn_bGetStereoSxd(), 1);
  EXPECT_EQ(SND_fn_bGetStereoOutputWav(), 1);
}

} // namespace
