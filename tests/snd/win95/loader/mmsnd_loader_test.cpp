// mmsnd as velmo loads it: the shared library opened at run time, its entry points bound
// by their decorated names, velmo's services bound back from the program; a tone played
// at start-up is recorded by the capture output from block 100 on, the first block mixed
// after the second of silence the ring starts with.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/plat_dynlib.h"
#include "snd/src/snd_types.h"
#include "tests/snd/win95/winmm/sxd_test_host.h"
#include "tests/support/capture_wait.h"
#include "tests/support/test_folder.h"

namespace {

template <class F> F TST_fn_Bind(void *p_vLibrary, const char *szName) {
  void *p_v = PLT_fn_p_vGetProcAddress(p_vLibrary, szName);
  EXPECT_NE(p_v, nullptr) << szName;
  return reinterpret_cast<F>(p_v);
}

int32_t TST_fn_lLe32(const std::vector<uint8_t> &a_uc, size_t i) {
  return (int32_t)(a_uc[i] | a_uc[i + 1] << 8 | a_uc[i + 2] << 16 | (uint32_t)a_uc[i + 3] << 24);
}

TEST(MmsndLoader, ToneReachesTheCaptureAtBlock100) {
  std::string szFolder = TST_fn_szTestFolder("mmsnd_loader_");
  std::filesystem::remove_all(szFolder);
  std::filesystem::create_directories(szFolder);
  TST_fn_vResetTestHost(szFolder);
  std::string szWav = szFolder + "/capture.wav";
  setenv("ZARN_AUDIO", "capture", 1);
  setenv("ZARN_AUDIO_CAPTURE", szWav.c_str(), 1);

  void *p_vDriver = PLT_fn_p_vLoadLibrary(ZARN_MMSND_FILE);
  ASSERT_NE(p_vDriver, nullptr) << PLT_fn_szLibraryError();
  // Only the driver's entry points are visible, nothing of its inside.
  EXPECT_EQ(PLT_fn_p_vGetProcAddress(p_vDriver, "SND_fn_vMixKernelWav"), nullptr);
  EXPECT_EQ(PLT_fn_p_vGetProcAddress(p_vDriver, "PLT_fn_lWaveOutOpen"), nullptr);
  auto p_fnInit = TST_fn_Bind<int32_t (*)(const stSndInitRecord *)>(p_vDriver, "_SND_fn_iInitSxd@4");
  auto p_fnDesInit = TST_fn_Bind<void (*)()>(p_vDriver, "_SND_fn_vDesInitSxd@0");
  auto p_fnLoad = TST_fn_Bind<int32_t (*)(const stSoundResourceDisk *, stSoundResource *, void *)>(
      p_vDriver, "_SND_fn_bLoadResBinarySxd@12");
  auto p_fnPlay = TST_fn_Bind<tdlSndVoice (*)(stSoundResource *, stSoundParam *, int32_t, SND_tdpfnVoiceEnd, intptr_t)>(
      p_vDriver, "_SND_fn_lPlaySxd@20");
  auto p_fnLabel = TST_fn_Bind<void (*)(char *, int32_t)>(p_vDriver, "_SND_fn_vGetTargetLabelSxd@8");
  ASSERT_TRUE(p_fnInit && p_fnDesInit && p_fnLoad && p_fnPlay && p_fnLabel);

  stSndInitRecord stInit = {PLT_fn_p_vGetProgramModule(), nullptr, nullptr};
  ASSERT_EQ(p_fnInit(&stInit), 3);
  char szLabel[4] = {};
  p_fnLabel(szLabel, sizeof szLabel);
  EXPECT_STREQ(szLabel, "wm");

  // A 22,050 Hz tone of 0.2 s: a square wave of period 50 frames.
  std::vector<int16_t> a_swTone(4410);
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
  p_fnLoad(&stDisk, &stRes, a_swTone.data());
  stSoundParam stParam = {};
  stParam.rPitch = 0x10000;
  stParam.ucVolume = 127;
  stParam.ucPan = 128;
  stParam.ulFlags = C_ulSndParamDirect;
  ASSERT_NE(p_fnPlay(&stRes, &stParam, 0, nullptr, 0), -1);

  // The output writes the capture at a device's pace: wait until the whole tone is in it.
  EXPECT_TRUE(TST_fn_bWaitForCapturedSound(szWav, a_swTone.size())) << "no whole tone in the capture";
  p_fnDesInit();
  PLT_fn_vFreeLibrary(p_vDriver); // the library's output finishes the file
  unsetenv("ZARN_AUDIO");
  unsetenv("ZARN_AUDIO_CAPTURE");

  // The output's pacing thread ends when the library is unloaded, which the system loader
  // may defer; until then it goes on adding silence: read the file between two of its
  // blocks, when the header matches the data.
  std::vector<uint8_t> a_uc;
  for (int iTry = 0; iTry < 100; iTry++) {
    a_uc = TST_fn_a_ucReadWhole(szWav);
    if (a_uc.size() >= 44u && TST_fn_lLe32(a_uc, 40) == (int32_t)a_uc.size() - 44) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  ASSERT_GE(a_uc.size(), 44u);
  ASSERT_EQ(TST_fn_lLe32(a_uc, 40), (int32_t)a_uc.size() - 44);
  ASSERT_GE(TST_fn_ulCapturedFrames(a_uc), 22000u + a_swTone.size());
  auto fn_swLeft = [&](size_t f) { return (int16_t)(a_uc[44 + 4 * f] | a_uc[45 + 4 * f] << 8); };
  auto fn_swRight = [&](size_t f) { return (int16_t)(a_uc[46 + 4 * f] | a_uc[47 + 4 * f] << 8); };
  for (size_t f = 0; f < 22000; f++) ASSERT_EQ(fn_swLeft(f), 0) << "frame " << f << " before block 100";
  // Full left at voice volume 126: s x 126 x 128 / 16,384, the right side silent.
  for (size_t f = 0; f < a_swTone.size(); f++) {
    ASSERT_EQ(fn_swLeft(22000 + f), (a_swTone[f] * 16128 + 8192) >> 14) << "tone frame " << f;
    ASSERT_EQ(fn_swRight(22000 + f), 0) << "tone frame " << f;
  }
}

} // namespace
