// The playback core's operations onto the driver families: the order of release and
// restore of the devices, transitions only for samples.
#include <gtest/gtest.h>

#include "core/erm.h"
#include "snd/src/snd_play_driver.h"
#include "tests/snd/snd_recording_driver.h"
#include "tests/snd/snd_test_folder.h"

namespace {

// The tests put recording functions into the driver families' tables, call the playback core and
// compare what was recorded with what is expected. SetUp binds the recording driver and empties
// this list before a test adds its own table entries. Those entries push their names here, while
// transitions land in g_stRec.
std::vector<std::string> g_a_szOrder;

class SndPlayDriverTest : public SndFolderTest {
protected:
  void SetUp() override {
    SndFolderTest::SetUp();
    // Registers the error module unless an earlier test in the same process already did.
    if (g_ucSndModuleId == ERM_C_ucNotRegistered) SND_fn_vInitErrorSnd();
    TST_fn_vBindRecordingDriver();
    g_a_szOrder.clear();
  }
  void TearDown() override {
    SND_fn_vResetDriverBindings();
    SndFolderTest::TearDown();
  }
};

TEST_F(SndPlayDriverTest, DevicesAreReleasedAndRestoredInTheirOrder) {
  using tdpfnVoid = void (*)();
  // The lambda becomes a plain function pointer first, since reinterpret_cast cannot take a
  // closure object. It can capture nothing, so the list it writes to has to be a global.
  g_a_stCdFunctions[E_SND_fn_vReleaseDriverCD].p_fnFunction =
      reinterpret_cast<SND_tdpfnAny>(static_cast<tdpfnVoid>([] { g_a_szOrder.push_back("release cd"); }));
  g_a_stMidiFunctions[E_SND_fn_vReleaseDriverMidi].p_fnFunction =
      reinterpret_cast<SND_tdpfnAny>(static_cast<tdpfnVoid>([] { g_a_szOrder.push_back("release midi"); }));
  g_a_stSxdFunctions[E_SND_fn_vReleaseDriverSxd].p_fnFunction =
      reinterpret_cast<SND_tdpfnAny>(static_cast<tdpfnVoid>([] { g_a_szOrder.push_back("release sample"); }));
  g_a_stCdFunctions[E_SND_fn_vRestoreDriverCD].p_fnFunction =
      reinterpret_cast<SND_tdpfnAny>(static_cast<tdpfnVoid>([] { g_a_szOrder.push_back("restore cd"); }));
  g_a_stMidiFunctions[E_SND_fn_vRestoreDriverMidi].p_fnFunction =
      reinterpret_cast<SND_tdpfnAny>(static_cast<tdpfnVoid>([] { g_a_szOrder.push_back("restore midi"); }));
  g_a_stSxdFunctions[E_SND_fn_vRestoreDriverSxd].p_fnFunction =
      reinterpret_cast<SND_tdpfnAny>(static_cast<tdpfnVoid>([] { g_a_szOrder.push_back("restore sample"); }));
  SND_fn_vReleaseAllDevicesPlay();
  SND_fn_vRestoreAllDevicesPlay();
  // Restore mirrors release: the CD goes first and comes back last.
  EXPECT_EQ(g_a_szOrder, (std::vector<std::string>{"release cd", "release midi", "release sample", "restore sample",
                                                   "restore midi", "restore cd"}));
  // Without MIDI and CD libraries the overall test-init answers no.
  EXPECT_EQ(SND_fn_bTestInitAllPlay(), 0);
}

TEST_F(SndPlayDriverTest, TransitionsPlayOnlySamples) {
  stSoundResource stSample{}, stSequence{};
  stSample.lId = 7;
  stSample.eType = TYPE_SAMPLE;
  stSequence.eType = TYPE_SEQUENCE;
  // 77 is the recording driver's fixed answer, handed through unchanged. The missing next sample
  // is recorded as -1.
  EXPECT_EQ(SND_fn_lPlayTransitionPlay(&stSample, nullptr, nullptr), 77);
  EXPECT_EQ(g_stRec.a_lTransitions, (std::vector<int32_t>{7, -1}));
  // Cleared so that the error checked below can only come from the sequence.
  g_uwSndLastError = 0;
  EXPECT_EQ(SND_fn_lPlayTransitionPlay(&stSequence, nullptr, nullptr), -1);
  EXPECT_EQ(g_uwSndLastError, C_uwSndErrResourceType);
  // Still the two entries of the first call: the sequence never reached the sample driver.
  EXPECT_EQ(g_stRec.a_lTransitions.size(), 2u);
}

} // namespace
