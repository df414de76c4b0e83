// The engine's start-up and shutdown with a real driver library loaded: sounds playing,
// an end handler that takes the engine lock on the driver's callback thread, and after
// the shutdown no thread, no voice and no active event left behind.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/erm.h"
#include "snd/src/snd_drivers.h"
#include "platform/plat_dynlib.h"
#include "snd/src/snd_event.h"
#include "snd/src/snd_kernel.h"
#include "snd/src/snd_play.h"
#include "tests/snd/snd_test_folder.h"
#include "tools/writers/sound_bank_writer.h"

namespace {

std::string fn_szThreadNames() {
  std::string sz;
  for (const auto &st : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream xIn(st.path() / "comm");
    std::string szName;
    std::getline(xIn, szName);
    sz += szName + " ";
  }
  return sz;
}

int32_t fn_lThreads() {
  int32_t n = 0;
  for ([[maybe_unused]] const auto &st : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

std::atomic<int32_t> g_lEnds{0};
std::atomic<int32_t> g_lEntered{0};
std::thread::id g_xEndThread;
void fn_vEnd(intptr_t) {
  g_xEndThread = std::this_thread::get_id();
  // An engine handler: it takes the lock (never held by a driver that calls it).
  const int32_t lLock = SND_fn_lEnterFromCallbackSnd();
  g_lEntered += lLock == C_lSndCallbackEntered;
  if (lLock == C_lSndCallbackEntered) SND_fn_vQuitCriticalSectionThreadSnd();
  ++g_lEnds;
}

class SndLifecycle : public SndFolderTest, public ::testing::WithParamInterface<const char *> {
protected:
  void SetUp() override {
    SndFolderTest::SetUp();
    if (g_ucSndModuleId == ERM_C_ucNotRegistered) SND_fn_vInitErrorSnd();
    SND_fn_vResetDriverBindings();
    setenv("ZARN_AUDIO", "null", 1);
  }
  void TearDown() override {
    SND_fn_vResetDriverBindings();
    SND_fn_vResetDataDirectories();
    unsetenv("ZARN_AUDIO");
    SndFolderTest::TearDown();
  }
};

TEST_P(SndLifecycle, ShutdownLeavesNoThreadNoVoiceNoEvent) {
  const std::string szLib = std::string(GetParam()) + "bvd.dll";
  std::filesystem::create_directories("Qvx/dll");
  std::filesystem::copy_file(std::string(ZARN_BIN_DIR) + "/" + szLib, "Qvx/dll/" + szLib);
  fn_vWriteText("Qvx/dll/SND_Qvx.INI", std::string("[DLL_Sxd]\nUnconditionnal=") + GetParam() + "\n");
  stWrtSoundBank stBank;
  stWrtSample stLoop, stShot;
  stLoop.a_wPcm.assign(22050, 2000);
  stLoop.bLoop = true;
  stShot.a_wPcm.assign(2205, 3000); // 0.1 s
  WRT_fn_lAddSample(stBank, 1, stLoop);
  WRT_fn_lAddSample(stBank, 2, stShot);
  stBank.a_stEvents = {WRT_fn_stPlayEvent(1, WRT_fn_lSoundHandle(0, 0), 0, true),
                       WRT_fn_stPlayEvent(2, WRT_fn_lSoundHandle(0, 1))};
  ASSERT_TRUE(WRT_fn_bWriteBankList(m_szFolder + "/z9.sbl", {"main.bnk"}));
  ASSERT_TRUE(WRT_fn_bWriteSoundBank(m_szFolder + "/main.bnk", stBank));
  const int32_t lThreads = fn_lThreads();
  // Twice: the engine comes back after a shutdown.
  for (int32_t lRound = 0; lRound < 2; ++lRound) {
    SND_fn_vResetDriverBindings();
    SND_fn_vSetSoftDirectory((m_szFolder + "\\Qvx\\dll").c_str());
    stSndInitRecord stInit{PLT_fn_p_vGetProgramModule(), nullptr, nullptr};
    ASSERT_EQ(SND_fn_iInitSnd(&stInit), 3);
    ASSERT_NE(g_hModuleWav, nullptr);
    EXPECT_GT(fn_lThreads(), lThreads) << "the driver runs threads of its own";
    ASSERT_NE(SND_fn_p_stCreateMicro(), nullptr);
    SND_fn_vAddDataDirectory((m_szFolder + "/").c_str());
    SND_fn_vLoadBankList("z9.sbl");
    SND_fn_vRequestBank(0);
    SND_fn_vCommitBanks();
    g_lEnds = 0;
    g_lEntered = 0;
    EXPECT_GT(SND_fn_lSendSoundEvent(-1, 0, SND_fn_p_stGetEvent(WRT_fn_lSoundHandle(0, 0)), 0, nullptr), 0);
    EXPECT_GT(SND_fn_lSendSoundEvent(-1, 0, SND_fn_p_stGetEvent(WRT_fn_lSoundHandle(0, 1)), 0, fn_vEnd), 0);
    // The one-shot ends: its handler runs on the driver's callback thread and gets the lock.
    for (int32_t i = 0; i < 300 && g_lEnds == 0; ++i) {
      SND_fn_vUpdateSound3D();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(g_lEnds.load(), 1);
    EXPECT_EQ(g_lEntered.load(), 1);
    EXPECT_NE(g_xEndThread, std::this_thread::get_id());
    // Shut down while the loop still plays.
    EXPECT_GE(g_stSndActiveEvents.lCount, 1);
    SND_fn_vFreeBankList();
    // Freeing the banks stops what plays from them: no driver thread mixes freed data.
    EXPECT_EQ(g_stSndActiveEvents.lCount, 0);
    for (const stSndVoice &st : g_a_stSndVoices) EXPECT_TRUE(st.bFree);
    SND_fn_vDesInitSnd();
    SND_fn_vResetDataDirectories();
    EXPECT_EQ(fn_lThreads(), lThreads) << "round " << lRound << ": " << fn_szThreadNames();
    EXPECT_EQ(g_stSndActiveEvents.lCount, 0);
    EXPECT_EQ(g_iNbActiveMicros, 0);
    for (const stSndVoice &st : g_a_stSndVoices) EXPECT_TRUE(st.bFree);
    EXPECT_FALSE(g_bSndEngineUp);
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, SndLifecycle, ::testing::Values("mmsnd", "cardsnd"));

} // namespace
