// A running mmsnd backend on the manual wave output, with the test host in place of velmo.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/plat_clock.h"
#include "platform/plat_thread.h"
#include "platform/plat_waveout.h"
#include "snd/src/win95/winmm/sndwave.h"
#include "tests/snd/win95/winmm/sxd_test_host.h"
#include "tests/support/test_folder.h"

struct stTstSample {
  std::vector<int16_t> a_swData;
  stSoundResource stRes;
};

class MmsndDriver : public ::testing::Test {
protected:
  std::string m_szFolder;
  std::vector<std::unique_ptr<stTstSample>> m_a_p_stSamples;
  bool m_bSteady = false;

  void SetUp() override {
    m_szFolder = TST_fn_szTestFolder("mmsnd_");
    std::filesystem::remove_all(m_szFolder);
    std::filesystem::create_directories(m_szFolder);
    TST_fn_vBindTestHost(m_szFolder);
    PLT_fn_vSelectAudioOutput(PLT_eAudioManual, nullptr);
    stSndInitRecord stInit = {};
    ASSERT_EQ(SND_fn_iInitSxd(&stInit), 3);
    ASSERT_TRUE(g_bWavDeviceOpen.load());
    // Blocks 0..76 return: from then on each returned block has the driver mix one more.
    for (int i = 0; i < 77; i++) fn_a_swPullBlock();
    m_bSteady = true;
    fn_vSync();
  }
  void TearDown() override { SND_fn_vDesInitSxd(); }

  // Waits until the driver has answered every returned block (24 blocks queued ahead).
  void fn_vSync() {
    for (int i = 0; i < 5000 && PLT_fn_ulWaveOutQueuedHeaders(g_hWavDevice) < 24; i++) PLT_fn_vSleep(1);
    ASSERT_EQ(PLT_fn_ulWaveOutQueuedHeaders(g_hWavDevice), 24u);
  }
  // Pulls the next 10 ms block (220 stereo frames) from the output.
  std::vector<int16_t> fn_a_swPullBlock() {
    std::vector<int16_t> a_sw(2 * C_ulWavBlockFrames);
    EXPECT_TRUE(PLT_fn_bAudioPullManual(a_sw.data(), C_ulWavBlockFrames, 5000));
    if (m_bSteady) fn_vSync();
    return a_sw;
  }
  // A voice started now is first heard in the 25th block pulled after it.
  std::vector<int16_t> fn_a_swFirstBlockOfNewVoices() {
    for (int i = 0; i < 24; i++) {
      std::vector<int16_t> a_sw = fn_a_swPullBlock();
      for (int16_t sw : a_sw) EXPECT_EQ(sw, 0) << "block " << i << " ahead of the voice";
    }
    return fn_a_swPullBlock();
  }

  stSoundResource *fn_p_stSample(std::vector<int16_t> a_swData, uint16_t uwChannels, bool bLoop, uint32_t ulLoopStart,
                                 uint8_t ucVolume = 127, uint32_t ulRate = 22050) {
    auto p_st = std::make_unique<stTstSample>();
    p_st->a_swData = std::move(a_swData);
    stSoundResourceDisk stDisk = {};
    stDisk.lId = 1;
    stDisk.eType = TYPE_SAMPLE;
    stSndSampleDisk &st = stDisk.uRes.stSample;
    st.lStorage = 1;
    st.ulDataSize = (uint32_t)p_st->a_swData.size() * 2;
    st.ucVolume = ucVolume;
    st.bLoop = bLoop;
    st.ulLoopStart = ulLoopStart * 2 * uwChannels;
    st.ulLoopLength = bLoop ? st.ulDataSize - st.ulLoopStart : 0;
    st.ulRate = ulRate;
    st.uwBits = 16;
    st.uwChannels = uwChannels;
    st.eZip = SAMPLE_PCM;
    SND_fn_vConvertResDiskToMemSxd(&stDisk, &p_st->stRes, p_st->a_swData.data());
    m_a_p_stSamples.push_back(std::move(p_st));
    return &m_a_p_stSamples.back()->stRes;
  }
};

// Direct play parameters: pitch (16.16), volume 0..127, pan 0..128.
inline stSoundParam TST_fn_stDirect(tdrReal rPitch, uint8_t ucVolume, uint8_t ucPan) {
  stSoundParam st = {};
  st.rPitch = rPitch;
  st.ucVolume = ucVolume;
  st.ucPan = ucPan;
  st.ulFlags = C_ulSndParamDirect;
  return st;
}
