// The stereo switch heard through the game's sound engine and a real driver library, in the
// capture output's WAV file: a loop panned to the left is louder on the left, the same on
// both sides once the game switches stereo off, and louder on the left again once it
// switches stereo back on.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/erm.h"
#include "platform/plat_dynlib.h"
#include "snd/src/snd_drivers.h"
#include "snd/src/snd_event.h"
#include "snd/src/snd_families.h"
#include "snd/src/snd_kernel.h"
#include "snd/src/snd_play_driver.h"
#include "tests/snd/snd_test_folder.h"
#include "tests/support/run_program.h"

namespace {

class SndStereoCapture : public SndFolderTest, public ::testing::WithParamInterface<const char *> {
protected:
  void SetUp() override {
    SndFolderTest::SetUp();
    if (g_ucSndModuleId == ERM_C_ucNotRegistered) SND_fn_vInitErrorSnd();
    SND_fn_vResetDriverBindings();
    setenv("ZARN_AUDIO", "capture", 1);
    setenv("ZARN_AUDIO_CAPTURE", (m_szFolder + "/capture.wav").c_str(), 1);
  }
  void TearDown() override {
    SND_fn_vResetDriverBindings();
    unsetenv("ZARN_AUDIO");
    unsetenv("ZARN_AUDIO_CAPTURE");
    SndFolderTest::TearDown();
  }
};

// What a stretch of the capture sounds like: left louder, both sides the same, or silent
// (nothing else is told apart).
enum eSide { E_Silent, E_Even, E_Left, E_Other };
eSide fn_eSide(int16_t swL, int16_t swR) {
  if (swL == 0 && swR == 0) return E_Silent;
  if (swL == swR) return E_Even;
  return std::abs(swL) > 2 * std::abs(swR) ? E_Left : E_Other;
}

TEST_P(SndStereoCapture, ALeftLoopIsEvenWhileMonoAndLeftAgainInStereo) {
  const std::string szLib = std::string(GetParam()) + "bvd.dll";
  std::filesystem::create_directories("Qvx/dll");
  std::filesystem::copy_file(std::string(ZARN_BIN_DIR) + "/" + szLib, "Qvx/dll/" + szLib);
  fn_vWriteText("Qvx/dll/SND_Qvx.INI", std::string("[DLL_Sxd]\nUnconditionnal=") + GetParam() + "\n");
  SND_fn_vSetSoftDirectory((m_szFolder + "\\Qvx\\dll").c_str());
  stSndInitRecord stInit{PLT_fn_p_vGetProgramModule(), nullptr, nullptr};
  ASSERT_EQ(SND_fn_iInitSnd(&stInit), 3);
  ASSERT_NE(g_hModuleWav, nullptr);
  EXPECT_EQ(SND_fn_bGetStereoPlay(), 1) << "the driver starts in stereo";

  // A loop of a constant 8,000, played straight to the driver, panned well to the left.
  std::vector<int16_t> a_swData(22050, 8000);
  stSoundResourceDisk stDisk = {};
  stDisk.eType = TYPE_SAMPLE;
  stSndSampleDisk &st = stDisk.uRes.stSample;
  st.lStorage = 1;
  st.ulDataSize = (uint32_t)a_swData.size() * 2;
  st.ucVolume = 127;
  st.bLoop = 1;
  st.ulLoopLength = st.ulDataSize;
  st.ulRate = 22050;
  st.uwBits = 16;
  st.uwChannels = 1;
  st.eZip = SAMPLE_PCM;
  stSoundResource stRes = {};
  SND_fn_bLoadResBinarySxd(&stDisk, &stRes, a_swData.data()); // its answer differs by driver
  ASSERT_TRUE(stRes.uRes.stSample.bValid);
  stSoundParam stParam = {};
  stParam.rPitch = C_rOne;
  stParam.ucVolume = 127;
  stParam.ucPan = 115;
  stParam.ulFlags = C_ulSndParamDirect;
  // The output settles first (its first second goes out at once); then a second of each.
  using namespace std::chrono_literals;
  std::this_thread::sleep_for(1500ms);
  tdlSndVoice hVoice = SND_fn_lPlaySxd(&stRes, &stParam, 0, nullptr, 0);
  ASSERT_NE(hVoice, -1);
  std::this_thread::sleep_for(1000ms);
  SND_fn_vSetStereoPlay(0);
  EXPECT_EQ(SND_fn_bGetStereoPlay(), 0);
  std::this_thread::sleep_for(1000ms);
  SND_fn_vSetStereoPlay(1);
  EXPECT_EQ(SND_fn_bGetStereoPlay(), 1);
  std::this_thread::sleep_for(1000ms);
  SND_fn_vStopSxd(hVoice);
  SND_fn_vUnLoadResSxd(&stRes);
  SND_fn_vDesInitSnd(); // the driver's output ends, and with it the capture file

  // The capture's frames in runs of one kind; the sounding runs of 0.2 s or more, in order.
  const std::string s = TST_fn_sReadFile(m_szFolder + "/capture.wav");
  ASSERT_GT(s.size(), 44u + 4u * 22050u) << "a second of capture at least";
  auto fn_sw = [&](size_t i) { return static_cast<int16_t>(uint8_t(s[i]) | uint8_t(s[i + 1]) << 8); };
  std::vector<std::pair<eSide, size_t>> a_stRuns;
  for (size_t i = 44; i + 3 < s.size(); i += 4) {
    const eSide e = fn_eSide(fn_sw(i), fn_sw(i + 2));
    if (a_stRuns.empty() || a_stRuns.back().first != e) a_stRuns.emplace_back(e, 0);
    ++a_stRuns.back().second;
  }
  std::string sHeard;
  for (const auto &[e, ulFrames] : a_stRuns)
    if (e != E_Silent && ulFrames >= 4410) sHeard += e == E_Left ? "left " : (e == E_Even ? "even " : "other ");
  std::string sRuns;
  for (const auto &[e, ulFrames] : a_stRuns) sRuns += std::to_string(e) + ":" + std::to_string(ulFrames) + " ";
  EXPECT_EQ(sHeard, "left even left ") << sRuns;
}

INSTANTIATE_TEST_SUITE_P(Drivers, SndStereoCapture, ::testing::Values("mmsnd", "cardsnd"));

} // namespace
