// Menu sounds through the sound engine, with a recording sample driver: a handle of a
// loaded event is sent unplaced; a handle of no loaded event plays nothing and warns.
#include <gtest/gtest.h>

#include <vector>

#include "core/erm.h"
#include "menus/menu_engine.h"
#include "menus/menu_ops.h"
#include "snd/src/snd_bank.h"
#include "snd/src/snd_event.h"
#include "tests/snd/snd_recording_driver.h"
#include "tests/snd/snd_test_folder.h"
#include "tools/writers/sound_bank_writer.h"

namespace {

constexpr int32_t H(int32_t lBank, int32_t lIndex) { return WRT_fn_lSoundHandle(lBank, lIndex); }

class MenuSoundTest : public SndFolderTest {
protected:
  void SetUp() override {
    SndFolderTest::SetUp();
    Menu_fn_vCreateMemoryBlocks();
    // The error module outlives a single test, so it is registered only the first time.
    if (g_ucSndModuleId == ERM_C_ucNotRegistered) SND_fn_vInitErrorSnd();
    TST_fn_vBindRecordingDriver();
    SND_fn_vSetSoftDirectory(m_szFolder.c_str());
    stSndInitRecord stInit = {nullptr, nullptr, nullptr};
    ASSERT_EQ(SND_fn_iInitSnd(&stInit), 3);
    stWrtSoundBank stBank;
    stWrtSample stSample;
    stSample.a_wPcm.assign(64, 1000);
    // The 7 is the sample id that the recording driver reports back when an event plays it.
    const int32_t lSample = WRT_fn_lAddSample(stBank, 7, stSample);
    // A handle's index is the position in this list, not the event's id, so H(0, 1) is the event
    // with id 11.
    stBank.a_stEvents = {WRT_fn_stPlayEvent(10, H(0, lSample)), WRT_fn_stPlayEvent(11, H(0, lSample))};
    // The menu bank is loaded; the second bank of the list is not.
    ASSERT_TRUE(WRT_fn_bWriteBankList(m_szFolder + "/z9.sbl", {"menu.bnk", "other.bnk"}));
    ASSERT_TRUE(WRT_fn_bWriteSoundBank(m_szFolder + "/menu.bnk", stBank));
    SND_fn_vLoadBankList("z9.sbl");
    // Only bank 0 is requested before the commit, so bank 1 is listed but has no events to find.
    SND_fn_vRequestBank(0);
    SND_fn_vCommitBanks();
    ASSERT_NE(SND_fn_p_stGetEvent(H(0, 1)), nullptr);
    fn_vClearErrors();
  }
  void TearDown() override {
    SND_fn_vFreeBankList();
    SND_fn_vDesInitSnd();
    SND_fn_vResetDataDirectories();
    SND_fn_vResetDriverBindings();
    fn_vClearErrors();
    SndFolderTest::TearDown();
  }
  static void fn_vClearErrors() {
    for (int i = 0; i < 3; ++i) Erm_fn_vClearError(ERM_C_ulOwnerGame);
  }
  static uint16_t fn_uwLastError() { return Erm_fn_uwGetLastError(g_ucMenuScriptModuleId, ERM_C_ulOwnerGame); }
};

TEST_F(MenuSoundTest, ALoadedEventIsSentAndAnythingElsePlaysNothing) {
  EXPECT_TRUE(Menu_fn_bPlayObjectSound(H(0, 1)));
  EXPECT_EQ(TST_fn_a_lPlayedIds(), (std::vector<int32_t>{7}));
  EXPECT_EQ(fn_uwLastError(), 0);
  EXPECT_TRUE(Menu_fn_bPlayObjectSound(-1));
  // In turn: one past the two events, a far index in the loaded bank, a listed but unloaded bank,
  // one past the list of two, and a bank far beyond it.
  for (int32_t lHandle : {H(0, 2), H(0, 0xFFFF), H(1, 0), H(2, 0), H(0x7FFF, 1)}) {
    fn_vClearErrors();
    EXPECT_FALSE(Menu_fn_bPlayObjectSound(lHandle)) << lHandle;
    EXPECT_EQ(fn_uwLastError(), C_uwMenuErrSoundHandle) << lHandle;
  }
  // The record still holds only the first sound, so none of the refused handles reached the
  // driver, and neither did -1.
  EXPECT_EQ(TST_fn_a_lPlayedIds().size(), 1u);
}

} // namespace
