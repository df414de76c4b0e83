// The sample drivers as velmo's loader finds them: a soft directory whose SND_Qvx.INI
// chooses mmsnd or cardsnd, the library loaded and bound by the engine, velmo's services
// bound back, and a tone played through the engine's forwarders reaching the capture
// output of the library's audio output.
#include "tests/snd/snd_test_folder.h"
#include "tests/support/capture_wait.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/erm.h"
#include "platform/plat_dynlib.h"
#include "snd/src/snd_drivers.h"
#include "snd/src/snd_families.h"
#include "snd/src/snd_kernel.h"

namespace {

struct stDriverCase {
  const char *szBase;
  const char *szLabel;
};

class SxdDriverLoad : public SndFolderTest, public ::testing::WithParamInterface<stDriverCase> {
protected:
  void SetUp() override {
    SndFolderTest::SetUp();
    if (g_ucSndModuleId == ERM_C_ucNotRegistered) SND_fn_vInitErrorSnd();
    SND_fn_vResetDriverBindings();
    g_bSoundOn = g_bMpegOn = g_bCdOn = g_bWavOn = 1;
  }
  void TearDown() override {
    g_hModuleWav = g_hModuleCd = g_hModuleMpeg = nullptr;
    SND_fn_vResetDriverBindings();
    unsetenv("ZARN_AUDIO");
    unsetenv("ZARN_AUDIO_CAPTURE");
    SndFolderTest::TearDown();
  }
};

TEST_P(SxdDriverLoad, ToneReachesTheCapture) {
  const stDriverCase &stCase = GetParam();
  std::string szLib = std::string(stCase.szBase) + "bvd.dll";
  std::filesystem::create_directories("Qvx/dll");
  std::filesystem::copy_file(std::string(ZARN_BIN_DIR) + "/" + szLib, "Qvx/dll/" + szLib);
  fn_vWriteText("Qvx/dll/SND_Qvx.INI", std::string("[DLL_Sxd]\nUnconditionnal=") + stCase.szBase + "\n");
  SND_fn_vSetSoftDirectory((m_szFolder + "\\Qvx\\dll").c_str());
  std::string szWav = m_szFolder + "/capture.wav";
  setenv("ZARN_AUDIO", "capture", 1);
  setenv("ZARN_AUDIO_CAPTURE", szWav.c_str(), 1);

  stSndInitRecord stInit{PLT_fn_p_vGetProgramModule(), nullptr, nullptr};
  SND_fn_vInitDrivers(&stInit);
  ASSERT_NE(g_hModuleWav, nullptr);
  ASSERT_EQ(SND_fn_iInitSxd(&stInit), 3);
  char szLabel[3] = {};
  SND_fn_vGetTargetLabelSxd(szLabel, 2);
  EXPECT_STREQ(szLabel, stCase.szLabel);

  std::vector<int16_t> a_swTone(4410); // 0.2 s of a square wave, period 50 frames
  for (size_t i = 0; i < a_swTone.size(); i++) a_swTone[i] = (i / 25) % 2 ? -8000 : 8000;
  stSoundResourceDisk stDisk = {};
  stDisk.eType = TYPE_SAMPLE;
  stSndSampleDisk &st = stDisk.uRes.stSample;
  st.lStorage = 1;
  st.ulDataSize = (uint32_t)a_swTone.size() * 2;
  st.ucVolume = 127;
  st.ulRate = 22050;
  st.uwBits = 16;
  st.uwChannels = 1;
  st.eZip = SAMPLE_PCM;
  stSoundResource stRes = {};
  SND_fn_bLoadResBinarySxd(&stDisk, &stRes, a_swTone.data());
  stSoundParam stParam = {};
  stParam.rPitch = C_rOne;
  stParam.ucVolume = 127;
  stParam.ucPan = 128; // full left
  stParam.ulFlags = C_ulSndParamDirect;
  tdlSndVoice hVoice = SND_fn_lPlaySxd(&stRes, &stParam, 0, nullptr, 0);
  ASSERT_NE(hVoice, -1);
  // The output writes the capture at a device's pace: wait until the whole tone is in it.
  EXPECT_TRUE(TST_fn_bWaitForCapturedSound(szWav, a_swTone.size())) << "no whole tone in the capture";
  SND_fn_vDesInitSxd();
  SND_fn_vFreeDrivers(); // the library's output finishes the capture file

  const std::vector<uint8_t> a_uc = TST_fn_a_ucReadWhole(szWav);
  ASSERT_GE(a_uc.size(), 44u);
  auto fn_sw = [&](size_t f, int c) { return (int16_t)(a_uc[44 + 4 * f + 2 * c] | a_uc[45 + 4 * f + 2 * c] << 8); };
  const size_t ulFrames = TST_fn_ulCapturedFrames(a_uc), ulFirst = TST_fn_ulFirstSoundingFrame(a_uc);
  ASSERT_LE(ulFirst + a_swTone.size(), ulFrames) << "no tone in the capture";
  bool bMixer = std::string(stCase.szBase) == "mmsnd";
  // mmsnd mixes it into block 100, the first after the ring's second of silence.
  if (bMixer) { EXPECT_EQ(ulFirst, 22000u); }
  for (size_t f = 0; f < a_swTone.size(); f++) {
    // mmsnd: s x 126 x 128 / 16,384; the card: a sound not placed is heard once at its level,
    // 127 << 9 of 65,536 (front and rear carry the same level).
    int16_t swExpected =
        bMixer ? (int16_t)((a_swTone[f] * 16128 + 8192) >> 14) : (int16_t)((a_swTone[f] * 65024) >> 16);
    ASSERT_EQ(fn_sw(ulFirst + f, 0), swExpected) << "tone frame " << f;
    ASSERT_EQ(fn_sw(ulFirst + f, 1), 0) << "tone frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, SxdDriverLoad,
                         ::testing::Values(stDriverCase{"mmsnd", "wm"}, stDriverCase{"cardsnd", "64"}),
                         [](const auto &stInfo) { return std::string(stInfo.param.szBase); });

} // namespace
