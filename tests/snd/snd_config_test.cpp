// Sound configuration "SND_Qvx.INI" and the choice of the sample driver, as a table of
// configurations and the library each one gives.
#include <gtest/gtest.h>

#include "core/erm.h"
#include "platform/plat_dynlib.h"
#include "snd/src/snd_drivers.h"
#include "snd/src/snd_kernel.h"
#include "tests/snd/snd_test_folder.h"

namespace {

// Several configurations run in one test here, so the return to a known state is a method of its
// own, called between cases as well as around the test.
class SndConfigTest : public SndFolderTest {
protected:
  void SetUp() override {
    SndFolderTest::SetUp();
    if (g_ucSndModuleId == ERM_C_ucNotRegistered) SND_fn_vInitErrorSnd();
    fn_vReset();
    std::filesystem::create_directories("Qvx/dll");
    for (const char *szLib : {"tstbvd.dll", "tsmbvd.dll"})
      std::filesystem::copy_file(std::string(ZARN_BIN_DIR) + "/" + szLib, std::string("Qvx/dll/") + szLib);
    // Set once for all cases of a test: fn_vReset leaves the soft directory as it is, and each
    // case changes just the configuration file in it.
    SND_fn_vSetSoftDirectory((m_szFolder + "\\Qvx\\dll").c_str());
  }
  void TearDown() override {
    fn_vReset();
    SND_fn_vSetSoftDirectory(".");
    SndFolderTest::TearDown();
  }
  // A family's binding holds until it is reset, so without this call a case would run on the
  // library chosen by the case before.
  void fn_vReset() {
    SND_fn_vFreeDrivers();
    g_hModuleWav = g_hModuleCd = g_hModuleMpeg = nullptr;
    SND_fn_vResetDriverBindings();
    g_bSoundOn = g_bMpegOn = g_bCdOn = g_bWavOn = 1;
    g_uwSndLastError = 0;
    g_szSndLastErrorText[0] = '\0';
    // 3 and 8 are the starting distances. DistanceAndSupervisorOptions expects exactly these
    // wherever a configuration's own values are not taken.
    tdrReal rSat = 3 * C_rOne, rFade = 8 * C_rOne;
    SND_fn_vSetDistanceForVolume(&rSat, &rFade);
  }
  // "tst", "tsm" or "" for the library the sample family got.
  static std::string fn_szChosen(void *p_vModule) {
    std::string szPath = SND_fn_szModulePath(p_vModule);
    if (p_vModule == nullptr) return "";
    // A driver's file name such as "tstbvd.dll" has 10 characters, so the first three of the last
    // ten are the configured name. A shorter path is returned whole and shows in the failure
    // message.
    return szPath.size() >= 10 ? szPath.substr(szPath.size() - 10, 3) : szPath;
  }
  stSndInitRecord m_stInit{PLT_fn_p_vGetProgramModule(), nullptr, nullptr};
};

struct stConfigCase {
  const char *szName;
  const char *szIni; // nullptr: no configuration file
  const char *szSampleDriver;
  uint16_t uwError; // the last warning raised, 0 for none
};

TEST_F(SndConfigTest, TheSampleFamilyGetsTheLibraryItsSectionChooses) {
  // Unconditionnal wins unless it is None; then the tests run in number order and the first to
  // pass decides, even without a file; Default serves when none passes. Test libraries are read as
  // File0, File1 and so on up to a gap, so File2 after a lacking File1 is not loaded and its test
  // is not found. "../dll/tst" would lead to an existing file and is refused all the same.
  const stConfigCase a_stCases[] = {
      {"missing configuration", nullptr, "", 0},
      {"unconditional", "[DLL_Sxd]\nUnconditionnal=tst\nDefault=tsm\n", "tst", 0},
      {"unconditional None is absent", "[DLL_Sxd]\nUnconditionnal=None\nDefault=tsm\n", "tsm", 0},
      {"no test: default", "[DLL_Sxd]\nFile0=tst\nDefault=tsm\n", "tsm", 0},
      {"program's own test", "[DLL_Sxd]\nTest0=_SND_fn_bTestSnd_Win32@0\nFile0=tst\nDefault=tsm\n", "tst", 0},
      {"test library: first fails, second passes",
       "[DLL_Test]\nFile0=tst\n[DLL_Sxd]\nTest0=TST_fn_bTestNo\nFile0=tsm\nTest1=TST_fn_bTestYes\nFile1=tst\n", "tst",
       0},
      {"a passing test without its file ends the search",
       "[DLL_Test]\nFile0=tst\n[DLL_Sxd]\nTest0=TST_fn_bTestYes\nTest1=_SND_fn_bTestSnd_Win32@0\nFile1=tst\n"
       "Default=tsm\n",
       "", 0},
      {"test nobody exports", "[DLL_Sxd]\nTest0=TST_fn_bTestYes\nFile0=tst\nDefault=tsm\n", "tsm",
       C_uwSndErrTestMissing},
      {"test libraries stop at the first absent key",
       "[DLL_Test]\nFile0=nolib\nFile2=tst\n[DLL_Sxd]\nTest0=TST_fn_bTestYes\nFile0=tst\n", "", C_uwSndErrTestMissing},
      {"sound off", "[Options]\nSound_ON_OFF=OFF\n[DLL_Sxd]\nUnconditionnal=tst\n", "", 0},
      {"sample family off", "[Options]\nWAV_ON_OFF=OFF\n[DLL_Sxd]\nUnconditionnal=tst\n", "", 0},
      {"switches compare case-sensitively", "[Options]\nWAV_ON_OFF=off\n[DLL_Sxd]\nUnconditionnal=tst\n", "tst", 0},
      {"library that does not load", "[DLL_Sxd]\nUnconditionnal=nolib\n", "", C_uwSndErrLibraryNotLoaded},
      {"names stay in the soft directory", "[DLL_Sxd]\nUnconditionnal=../dll/tst\n", "", C_uwSndErrLibraryNotLoaded},
  };
  for (const stConfigCase &st : a_stCases) {
    fn_vReset();
    // The cases share one folder, so the file of the previous case has to go before the case that
    // wants none.
    std::filesystem::remove("Qvx/dll/SND_Qvx.INI");
    if (st.szIni != nullptr) fn_vWriteText("Qvx/dll/SND_Qvx.INI", st.szIni);
    SND_fn_vInitDrivers(&m_stInit);
    EXPECT_EQ(fn_szChosen(g_hModuleWav), st.szSampleDriver) << st.szName;
    EXPECT_EQ(g_uwSndLastError, st.uwError) << st.szName;
    EXPECT_EQ(SND_fn_vGetHModuleWav(), g_hModuleWav) << st.szName;
    // Without a library the family runs on its stubs; with one, on the library.
    EXPECT_EQ(g_a_stSxdFunctions[E_SND_fn_lPlaySxd].p_fnFunction == g_a_p_fnSxdStubs[E_SND_fn_lPlaySxd],
              g_hModuleWav == nullptr)
        << st.szName;
    EXPECT_EQ(g_hModuleCd, nullptr) << st.szName;
    EXPECT_EQ(g_hModuleMpeg, nullptr) << st.szName;
  }
}

// A configuration with lines that cannot be read says which file and line, and which
// sample driver the game runs with; a clean one says nothing.
TEST_F(SndConfigTest, UnusableConfigurationLinesAreSaidWithTheDriverChosen) {
  const struct {
    const char *szName;
    // A std::string with an explicit length, because the junk case holds a zero byte that would
    // end a plain C string. Its 37 bytes are 8 for the first line, 10 for the section and 19 for
    // the key. The three unprintable bytes are reported as question marks.
    std::string szIni;
    const char *szSaid; // nullptr: no line about the configuration
  } a_stCases[] = {
      {"clean", "; comment\n[DLL_Sxd]\n\nUnconditionnal = tst\n", nullptr},
      {"binary junk", std::string("\x01\x02\x00junk\n[DLL_Sxd]\nUnconditionnal=tst\n", 37),
       "SND_Qvx.INI line 1 cannot be used (\"???junk\"); sample driver: "},
      {"section cut and key without value", "[DLL_Sxd\nUnconditionnal tst\n",
       "SND_Qvx.INI line 1 cannot be used (\"[DLL_Sxd\"), nor some lines after it; sample driver: none, the game "
       "runs without sound"},
      {"a bad line before a good section", "[Options]\nSound ON\n[DLL_Sxd]\nDefault=tsm\n",
       "SND_Qvx.INI line 2 cannot be used (\"Sound ON\"); sample driver: "},
  };
  for (const auto &st : a_stCases) {
    fn_vReset();
    fn_vWriteText("Qvx/dll/SND_Qvx.INI", st.szIni);
    testing::internal::CaptureStderr();
    SND_fn_vInitDrivers(&m_stInit);
    const std::string szErr = testing::internal::GetCapturedStderr();
    if (st.szSaid == nullptr) {
      EXPECT_EQ(szErr.find("SND_Qvx.INI"), std::string::npos) << st.szName << ": " << szErr;
    } else {
      EXPECT_NE(szErr.find(st.szSaid), std::string::npos) << st.szName << ": " << szErr;
      // First and last occurrence being the same means the file was named once, even where two
      // lines are bad, as in the cut section case.
      EXPECT_EQ(szErr.find("SND_Qvx.INI"), szErr.rfind("SND_Qvx.INI")) << st.szName << ": said once";
    }
  }
  // The driver named is the one chosen.
  fn_vReset();
  // The last case again: its expected text stops after "sample driver: ", so the name that follows
  // is checked here.
  fn_vWriteText("Qvx/dll/SND_Qvx.INI", "[Options]\nSound ON\n[DLL_Sxd]\nDefault=tsm\n");
  testing::internal::CaptureStderr();
  SND_fn_vInitDrivers(&m_stInit);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("tsmbvd.dll"), std::string::npos);
}

TEST_F(SndConfigTest, DistanceAndSupervisorOptions) {
  // The two distances are taken together or not at all: with the fade lacking or unreadable, the
  // saturation of 5 is ignored too and 3 and 8 stay. 20.5 is written as 20 * C_rOne + C_rOne / 2.
  struct {
    const char *szIni;
    tdrReal rSat, rFade;
    int32_t bSupervisor;
    bool bSwitchComplaint; // one log line: neither ON nor OFF
  } a_stCases[] = {
      {"[Options]\nSXD_DIST_SATUR=5\nSXD_DIST_FADE=20.5\nSUPERVISATER_ON_OFF=ON\n", 5 * C_rOne,
       20 * C_rOne + C_rOne / 2, 1, false},
      {"[Options]\nSXD_DIST_SATUR=5\nSUPERVISATER_ON_OFF=on\n", 3 * C_rOne, 8 * C_rOne, 0, true},
      {"[Options]\nSUPERVISATER_ON_OFF=OFF\n", 3 * C_rOne, 8 * C_rOne, 0, false},
      {"[Options]\nSXD_DIST_SATUR=5\nSXD_DIST_FADE=x\n", 3 * C_rOne, 8 * C_rOne, 0, false},
  };
  for (const auto &st : a_stCases) {
    fn_vReset();
    fn_vWriteText("Qvx/dll/SND_Qvx.INI", st.szIni);
    ::testing::internal::CaptureStderr();
    SND_fn_vInitDrivers(&m_stInit);
    const std::string szLog = ::testing::internal::GetCapturedStderr();
    size_t ulLines = 0;
    // Counts the occurrences, so that a complaint made twice fails as well as one not made.
    for (size_t at = szLog.find("is neither ON nor OFF"); at != std::string::npos;
         at = szLog.find("is neither ON nor OFF", at + 1))
      ++ulLines;
    EXPECT_EQ(ulLines, st.bSwitchComplaint ? 1u : 0u) << st.szIni << szLog;
    EXPECT_EQ(g_rSndSaturationDistance, st.rSat) << st.szIni;
    EXPECT_EQ(g_rSndFadeLength, st.rFade) << st.szIni;
    // fn_vReset does not assign this setting. The first case sets it to 1 and the second expects
    // 0, so an unreadable switch has to give 0 and not keep the old value.
    EXPECT_EQ(g_bSndSupervisorSetting, st.bSupervisor) << st.szIni;
  }
  // -1 is a value the file does not hold, so a variable left untouched can be told from one that
  // was read. The file is still that of the last case, with 5 and x.
  tdrReal rSat = -1, rFade = -1;
  SND_fn_vReadDistanceSettings(&rSat, &rFade);
  // Here the readable value is delivered although its partner is not; leaving the pair unused is
  // decided by the start-up of the drivers.
  EXPECT_EQ(rSat, 5 * C_rOne);
  EXPECT_EQ(rFade, -1); // a value that does not read as a number leaves the caller's
}

} // namespace
