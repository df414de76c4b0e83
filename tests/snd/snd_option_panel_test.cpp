// The option panel: the library as velmo loads it (its one export, its records and page
// files, its binding of the host and of the sample driver), velmo's binding of the
// driver's panel, the two menu functions that offer and ask for it, the game loop's
// request sequence around it, and the stereo state kept in the ini.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/erm.h"
#include "core/settings.h"
#include "core/mmg.h"
#include "core/timers.h"
#include "menus/menu_dictionary.h"
#include "menus/menu_engine.h"
#include "menus/menu_functions.h"
#include "menus/menu_object.h"
#include "menus/menu_pointer.h"
#include "menus/menu_script_access.h"
#include "platform/plat_dynlib.h"
#include "platform/plat_profile.h"
#include "race/game_state.h"
#include "race/race_choice.h"
#include "snd/src/snd_drivers.h"
#include "snd/src/snd_event.h"
#include "snd/src/snd_kernel.h"
#include "snd/src/snd_option_panel.h"
#include "tests/snd/snd_test_folder.h"
#include "tools/writers/menu_panel_sample.h"
#include "tools/writers/menu_sample_run.h"

extern int32_t g_bSoundOn, g_bMpegOn, g_bCdOn, g_bWavOn;

namespace {

std::string TST_fn_sReadWhole(const std::string &szPath) {
  std::ifstream xIn(szPath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
}

const char *const C_a_szPanelNames[C_lSndPanelNbRecords] = {
    "Son_fn_vSetOption1", "Son_fn_vSetOption2", "Son_fn_vGetOption1", "Son_fn_vGetOption2", "ExitSoundMenu", ""};

// What the test driver records (tests/snd/testdriver).
struct stTestCalls {
  long lCount;
  char szLast[64];
  long a_lCalls[E_lSndNbSxd];
};

// The defined names of an ELF64 file's dynamic symbol table.
std::set<std::string> fn_a_szDynamicSymbols(const std::string &szFile) {
  std::ifstream xIn(szFile, std::ios::binary);
  std::vector<char> a_c((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
  auto fn_ull = [&](size_t ulAt, size_t ulBytes) {
    uint64_t ull = 0;
    if (ulAt + ulBytes <= a_c.size()) std::memcpy(&ull, &a_c[ulAt], ulBytes);
    return ull;
  };
  std::set<std::string> a_szNames;
  if (a_c.size() < 64 || a_c[4] != 2) return a_szNames;
  const uint64_t ullShOff = fn_ull(0x28, 8), ullShSize = fn_ull(0x3A, 2), ullShNum = fn_ull(0x3C, 2);
  for (uint64_t i = 0; i < ullShNum; ++i) {
    const size_t ulSh = ullShOff + i * ullShSize;
    if (fn_ull(ulSh + 4, 4) != 11) continue; // SHT_DYNSYM
    const uint64_t ullOff = fn_ull(ulSh + 0x18, 8), ullSize = fn_ull(ulSh + 0x20, 8), ullEnt = fn_ull(ulSh + 0x38, 8);
    const uint64_t ullStrOff = fn_ull(ullShOff + fn_ull(ulSh + 0x28, 4) * ullShSize + 0x18, 8);
    for (uint64_t ullSym = ullOff; ullEnt != 0 && ullSym + ullEnt <= ullOff + ullSize; ullSym += ullEnt) {
      if (fn_ull(ullSym + 6, 2) == 0) continue; // undefined here
      const size_t ulName = ullStrOff + fn_ull(ullSym, 4);
      if (ulName < a_c.size()) a_szNames.insert(std::string(&a_c[ulName]));
    }
  }
  return a_szNames;
}

// The selectable flag a menu function gives its object.
int32_t g_lSelectable = -1;
void fn_vRecordSelectable(stMenuObject *, int32_t lFlag) { g_lSelectable = lFlag; }

class SndOptionPanelTest : public SndFolderTest {
protected:
  void SetUp() override {
    SndFolderTest::SetUp();
    if (g_ucSndModuleId == ERM_C_ucNotRegistered) SND_fn_vInitErrorSnd();
    SND_fn_vResetDriverBindings();
    g_bSoundOn = g_bMpegOn = g_bCdOn = g_bWavOn = 1;
    std::memcpy(m_a_stDictionary.data(), g_a_stMenuFunctions, sizeof g_a_stMenuFunctions);
    g_p_fnGetMenuInfo = nullptr;
    g_lSoundMenuRequest = 0;
  }
  void TearDown() override {
    if (m_p_vPanel != nullptr) PLT_fn_vFreeLibrary(m_p_vPanel);
    SND_fn_vFreeDrivers();
    g_hModuleWav = g_hModuleCd = g_hModuleMpeg = nullptr;
    SND_fn_vResetDriverBindings();
    SND_fn_vSetSoftDirectory(".");
    std::memcpy(g_a_stMenuFunctions, m_a_stDictionary.data(), sizeof g_a_stMenuFunctions);
    g_p_fnGetMenuInfo = nullptr;
    g_lSoundMenuRequest = 0;
    SndFolderTest::TearDown();
  }
  // A soft directory with the named driver libraries of the build, the panel under the
  // given file name (none when empty) and a configuration choosing szDriver.
  void fn_vInstall(const char *szDriver, const std::string &szPanelFile) {
    std::filesystem::create_directories("Qvx/dll");
    for (const char *szLib : {"tstbvd.dll", "cardsndbvd.dll"})
      std::filesystem::copy_file(std::string(ZARN_BIN_DIR) + "/" + szLib, std::string("Qvx/dll/") + szLib);
    if (!szPanelFile.empty())
      std::filesystem::copy_file(std::string(ZARN_BIN_DIR) + "/SNDPNLwm.dll", "Qvx/dll/" + szPanelFile);
    fn_vWriteText("Qvx/dll/SND_Qvx.INI", std::string("[DLL_Sxd]\nUnconditionnal=") + szDriver + "\n");
    SND_fn_vSetSoftDirectory((m_szFolder + "\\Qvx\\dll").c_str());
  }
  // The panel loaded as velmo loads a library: a copy of this test's own, so that its
  // binding starts unbound.
  SND_tdpfnGetMenuInfo fn_p_fnLoadPanel() {
    std::filesystem::create_directories("panel");
    std::filesystem::copy_file(std::string(ZARN_BIN_DIR) + "/SNDPNLwm.dll", "panel/SNDPNLwm.dll");
    m_p_vPanel = PLT_fn_p_vLoadLibrary((m_szFolder + "/panel/SNDPNLwm.dll").c_str());
    EXPECT_NE(m_p_vPanel, nullptr) << PLT_fn_szLibraryError();
    if (m_p_vPanel == nullptr) return nullptr;
    return reinterpret_cast<SND_tdpfnGetMenuInfo>(PLT_fn_p_vGetProcAddress(m_p_vPanel, C_szSndPanelEntryName));
  }
  const stTestCalls &fn_stDriverCalls() {
    auto p_fnCalls = reinterpret_cast<const void *(*)()>(PLT_fn_p_vGetProcAddress(g_hModuleWav, "TST_fn_p_vCalls"));
    EXPECT_NE(p_fnCalls, nullptr);
    static const stTestCalls stNone{};
    return p_fnCalls != nullptr ? *static_cast<const stTestCalls *>(p_fnCalls()) : stNone;
  }
  // Runs one of the panel's functions and gives what it wrote on stderr (its box).
  static std::string fn_szRun(tdpfnMenuFunction p_fn) {
    ::testing::internal::CaptureStderr();
    p_fn(nullptr);
    return ::testing::internal::GetCapturedStderr();
  }
  stSndInitRecord m_stInit{PLT_fn_p_vGetProgramModule(), nullptr, nullptr};
  void *m_p_vPanel = nullptr;
  std::array<stMenuFunctionEntry, C_lMenuNbFunctions + 1> m_a_stDictionary{};
};

TEST(SndPanelLabel, OneToEightLettersOrDigits) {
  const struct {
    const char *szLabel;
    bool bPanel;
  } a_stCases[] = {{"wm", true},         {"64", true},    {"xx", true},         {"Ab3dEf78", true},
                   {"Ab3dEf789", false}, {"", false},     {"w/m", false},       {"..", false},
                   {"w m", false},       {"w\\m", false}, {"\xE9t\xE9", false}, {nullptr, false}};
  for (const auto &c : a_stCases)
    EXPECT_EQ(SND_fn_bIsPanelLabel(c.szLabel), c.bPanel) << (c.szLabel ? c.szLabel : "(null)");
}

TEST_F(SndOptionPanelTest, TheLibraryExportsOnlyItsEntryPoint) {
  EXPECT_EQ(fn_a_szDynamicSymbols(std::string(ZARN_BIN_DIR) + "/SNDPNLwm.dll"),
            std::set<std::string>{"MENUSON_fn_vGetMenuInfo"});
  ASSERT_NE(fn_p_fnLoadPanel(), nullptr);
  for (const char *szInside : {"Son_fn_vSetOption1", "ExitSoundMenu", "SND_fn_vBindSxdSnd", "SND_fn_vSetStereoSxd",
                               "SND_fn_vGetHModuleWav", "PLT_fn_lMessageBox"})
    EXPECT_EQ(PLT_fn_p_vGetProcAddress(m_p_vPanel, szInside), nullptr) << szInside;
}

TEST_F(SndOptionPanelTest, TheMenuInfoGivesItsRecordsAndPathsAndExitWritesTheLatestRequestWord) {
  SND_tdpfnGetMenuInfo p_fnInfo = fn_p_fnLoadPanel();
  ASSERT_NE(p_fnInfo, nullptr);
  // A table longer than the panel's: the records behind its six stay as they were.
  std::array<stMenuFunctionEntry, 8> a_stTable{};
  for (stMenuFunctionEntry &st : a_stTable) st = {ExtraSoundOption, "Old"};
  char szMain[C_ulSndPanelTextSize], szFolder[C_ulSndPanelTextSize], szPage[C_ulSndPanelTextSize];
  std::memset(szMain, 'Q', sizeof szMain);
  std::memset(szFolder, 'Q', sizeof szFolder);
  std::memset(szPage, 'Q', sizeof szPage);
  int32_t lFirst = 0, lSecond = 0;
  p_fnInfo(szMain, szFolder, szPage, a_stTable.data(), static_cast<int32_t>(sizeof a_stTable), nullptr, &lFirst);
  for (int32_t i = 0; i < C_lSndPanelNbRecords; ++i) {
    EXPECT_STREQ(a_stTable[i].szName, C_a_szPanelNames[i]) << i;
    EXPECT_EQ(a_stTable[i].p_fnFunction == nullptr, i == C_lSndPanelNbRecords - 1) << i;
  }
  for (size_t i = C_lSndPanelNbRecords; i < a_stTable.size(); ++i) {
    EXPECT_STREQ(a_stTable[i].szName, "Old");
    EXPECT_EQ(a_stTable[i].p_fnFunction, &ExtraSoundOption);
  }
  EXPECT_STREQ(szMain, "Z9data\\menuson\\sndpanel\\sndpanel.med");
  EXPECT_STREQ(szFolder, "Z9data\\menuson\\sndpanel\\");
  EXPECT_STREQ(szPage, "P1.scp");
  // The four option functions each show their box.
  const char *const a_szBoxes[] = {"SetOption1", "SetOption2", "GetOption1", "GetOption2"};
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_NE(fn_szRun(a_stTable[i].p_fnFunction).find(std::string("Menu pour WinMM: ") + a_szBoxes[i]),
              std::string::npos)
        << a_szBoxes[i];
  // ExitSoundMenu writes 2 through the request word of the latest call.
  tdpfnMenuFunction p_fnExit = a_stTable[4].p_fnFunction;
  p_fnExit(nullptr);
  EXPECT_EQ(lFirst, 2);
  lFirst = 0;
  p_fnInfo(szMain, szFolder, szPage, a_stTable.data(), static_cast<int32_t>(sizeof a_stTable), nullptr, &lSecond);
  p_fnExit(nullptr);
  EXPECT_EQ(lSecond, 2);
  EXPECT_EQ(lFirst, 0);
}

TEST_F(SndOptionPanelTest, TheTableIsCopiedByWholeRecordsAtMostSix) {
  SND_tdpfnGetMenuInfo p_fnInfo = fn_p_fnLoadPanel();
  ASSERT_NE(p_fnInfo, nullptr);
  const int32_t lRecord = static_cast<int32_t>(sizeof(stMenuFunctionEntry));
  struct stCase {
    int32_t lSize;
    size_t ulCopied;
  };
  const stCase a_stCases[] = {{-1, 0},          {0, 0},           {lRecord - 1, 0},
                              {lRecord, 1},     {2 * lRecord, 2}, {2 * lRecord + 5, 2},
                              {6 * lRecord, 6}, {10 * lRecord, 6}};
  for (const stCase &c : a_stCases) {
    std::array<stMenuFunctionEntry, 10> a_stTable{};
    for (stMenuFunctionEntry &st : a_stTable) st = {ExtraSoundOption, "Old"};
    char szMain[C_ulSndPanelTextSize], szFolder[C_ulSndPanelTextSize], szPage[C_ulSndPanelTextSize];
    int32_t lRequest = 0;
    p_fnInfo(szMain, szFolder, szPage, a_stTable.data(), c.lSize, nullptr, &lRequest);
    for (size_t i = 0; i < a_stTable.size(); ++i)
      EXPECT_STREQ(a_stTable[i].szName, i < c.ulCopied ? C_a_szPanelNames[i] : "Old") << c.lSize << " record " << i;
  }
}

TEST_F(SndOptionPanelTest, WithoutADriverTheOptionsAreStubsAndASecondCallBindsNothingAgain) {
  SND_tdpfnGetMenuInfo p_fnInfo = fn_p_fnLoadPanel();
  ASSERT_NE(p_fnInfo, nullptr);
  std::array<stMenuFunctionEntry, C_lSndPanelNbRecords> a_stTable{};
  char szMain[C_ulSndPanelTextSize], szFolder[C_ulSndPanelTextSize], szPage[C_ulSndPanelTextSize];
  int32_t lRequest = 0;
  // velmo has no sample driver yet: the panel binds every driver function to its stub.
  ASSERT_EQ(g_hModuleWav, nullptr);
  p_fnInfo(szMain, szFolder, szPage, a_stTable.data(), static_cast<int32_t>(sizeof a_stTable),
           PLT_fn_p_vGetProgramModule(), &lRequest);
  const std::string szLog = fn_szRun(a_stTable[0].p_fnFunction) + fn_szRun(a_stTable[1].p_fnFunction);
  EXPECT_EQ(szLog.find("called before"), std::string::npos) << szLog;
  // A driver now, and the panel asked again: its first binding stays, the driver is not reached.
  fn_vInstall("tst", "");
  SND_fn_vInitDrivers(&m_stInit);
  ASSERT_NE(g_hModuleWav, nullptr);
  p_fnInfo(szMain, szFolder, szPage, a_stTable.data(), static_cast<int32_t>(sizeof a_stTable),
           PLT_fn_p_vGetProgramModule(), &lRequest);
  fn_szRun(a_stTable[0].p_fnFunction);
  EXPECT_EQ(fn_stDriverCalls().a_lCalls[E_SND_fn_vSetStereoSxd], 0);
}

TEST_F(SndOptionPanelTest, VelmoBindsTheDriversPanelWhoseOptionsReachTheDriver) {
  // The test driver's label is "tt": its panel is SNDPNLtt.dll.
  fn_vInstall("tst", "SNDPNLtt.dll");
  SND_fn_vInitDrivers(&m_stInit);
  ASSERT_NE(g_hModuleWav, nullptr);
  SND_fn_vBindOptionPanel();
  EXPECT_STREQ(g_szSndPanelLabel, "tt");
  const std::string szPath = g_szSndPanelPath;
  EXPECT_EQ(szPath.substr(szPath.size() - 12), "SNDPNLtt.dll");
  ASSERT_NE(g_p_fnGetMenuInfo, nullptr);
  stMenuObject stObject{};
  stObject.p_fnSetSelectable = fn_vRecordSelectable;
  g_lSelectable = -1;
  GetExtraSoundOption(&stObject);
  EXPECT_EQ(g_lSelectable, 1);
  // Bound again by a later sound start: the same library, the same entry.
  const SND_tdpfnGetMenuInfo p_fnFirst = g_p_fnGetMenuInfo;
  SND_fn_vBindOptionPanel();
  EXPECT_EQ(g_p_fnGetMenuInfo, p_fnFirst);

  // The panel reaches the driver velmo loaded through velmo's own services.
  std::array<stMenuFunctionEntry, C_lSndPanelNbRecords> a_stTable{};
  char szMain[C_ulSndPanelTextSize], szFolder[C_ulSndPanelTextSize], szPage[C_ulSndPanelTextSize];
  g_p_fnGetMenuInfo(szMain, szFolder, szPage, a_stTable.data(), static_cast<int32_t>(sizeof a_stTable),
                    PLT_fn_p_vGetProgramModule(), &g_lSoundMenuRequest);
  const long lBefore = fn_stDriverCalls().a_lCalls[E_SND_fn_vSetStereoSxd];
  fn_szRun(a_stTable[0].p_fnFunction); // stereo
  EXPECT_EQ(fn_stDriverCalls().a_lCalls[E_SND_fn_vSetStereoSxd], lBefore + 1);
  EXPECT_STREQ(fn_stDriverCalls().szLast, "SND_fn_vSetStereoSxd");
  fn_szRun(a_stTable[1].p_fnFunction); // mono
  EXPECT_EQ(fn_stDriverCalls().a_lCalls[E_SND_fn_vSetStereoSxd], lBefore + 2);
  fn_szRun(a_stTable[2].p_fnFunction); // boxes only
  fn_szRun(a_stTable[3].p_fnFunction);
  EXPECT_EQ(fn_stDriverCalls().a_lCalls[E_SND_fn_vSetStereoSxd], lBefore + 2);
}

// With cardsnd there is no panel (no SNDPNL64.dll): the button is not selectable and the
// request leads to the driver's own set-up and straight back.
TEST_F(SndOptionPanelTest, WithCardsndThereIsNoPanelAndTheRequestGoesStraightBack) {
  fn_vInstall("cardsnd", "SNDPNLwm.dll");
  SND_fn_vInitDrivers(&m_stInit);
  ASSERT_NE(g_hModuleWav, nullptr);
  ::testing::internal::CaptureStderr();
  SND_fn_vBindOptionPanel();
  const std::string szLog = ::testing::internal::GetCapturedStderr();
  EXPECT_STREQ(g_szSndPanelLabel, "64");
  const std::string szPath = g_szSndPanelPath;
  EXPECT_EQ(szPath.substr(szPath.size() - 12), "SNDPNL64.dll");
  EXPECT_EQ(g_p_fnGetMenuInfo, nullptr);
  // One line, naming the file.
  EXPECT_EQ(std::count(szLog.begin(), szLog.end(), '\n'), 1) << szLog;
  EXPECT_NE(szLog.find(szPath), std::string::npos) << szLog;
  stMenuObject stObject{};
  stObject.p_fnSetSelectable = fn_vRecordSelectable;
  g_lSelectable = -1;
  GetExtraSoundOption(&stObject);
  EXPECT_EQ(g_lSelectable, 0);

  fn_vRaceWithoutMenus(0, 0); // the menus' starts answer without menu data
  ExtraSoundOption(nullptr);
  EXPECT_EQ(g_lSoundMenuRequest, 1);
  g_ucGameState = fn_ucStateAfterClick(1, g_lSoundMenuRequest);
  EXPECT_EQ(g_ucGameState, C_ucStateSoundPanel);
  fn_vGameStatePass();
  EXPECT_EQ(g_lSoundMenuRequest, 3);
  EXPECT_EQ(g_ucGameState, C_ucStateSoundPanelBack);
  fn_vGameStatePass();
  EXPECT_EQ(g_lSoundMenuRequest, 0);
  EXPECT_EQ(g_ucGameState, C_ucStateMenuFrame);
  EXPECT_NE(Menu_fn_p_fnFindFunction("SetOnePlayer"), nullptr);
  fn_vRaceWithMenus();
}

// Without a sample driver the label stays "xx": no SNDPNLxx.dll, no panel.
TEST_F(SndOptionPanelTest, WithoutASampleDriverTheLabelStaysxx) {
  fn_vInstall("tst", "SNDPNLtt.dll");
  fn_vWriteText("Qvx/dll/SND_Qvx.INI", "[Options]\nWAV_ON_OFF=OFF\n[DLL_Sxd]\nUnconditionnal=tst\n");
  SND_fn_vInitDrivers(&m_stInit);
  ASSERT_EQ(g_hModuleWav, nullptr);
  ::testing::internal::CaptureStderr();
  SND_fn_vBindOptionPanel();
  const std::string szLog = ::testing::internal::GetCapturedStderr();
  EXPECT_STREQ(g_szSndPanelLabel, "xx");
  const std::string szPath = g_szSndPanelPath;
  EXPECT_EQ(szPath.substr(szPath.size() - 12), "SNDPNLxx.dll");
  EXPECT_EQ(g_p_fnGetMenuInfo, nullptr);
  EXPECT_EQ(std::count(szLog.begin(), szLog.end(), '\n'), 1) << szLog;
  stMenuObject stObject{};
  stObject.p_fnSetSelectable = fn_vRecordSelectable;
  GetExtraSoundOption(&stObject);
  EXPECT_EQ(g_lSelectable, 0);
}

// Request 0 -> 1 -> 0 while the panel's page runs -> 2 -> 0 back in the game's menus.
TEST_F(SndOptionPanelTest, TheRequestGoesThroughThePanelsPageAndBack) {
  fn_vInstall("tst", "SNDPNLtt.dll");
  SND_fn_vInitDrivers(&m_stInit);
  SND_fn_vBindOptionPanel();
  ASSERT_NE(g_p_fnGetMenuInfo, nullptr);
  fn_vRaceWithoutMenus(0, 0);
  // Exit code 1 with no request quits.
  EXPECT_EQ(fn_ucStateAfterClick(1, g_lSoundMenuRequest), C_ucStateQuit);
  std::vector<int32_t> a_lRequests{g_lSoundMenuRequest};
  Menu_fn_p_fnFindFunction("ExtraSoundOption")(nullptr);
  a_lRequests.push_back(g_lSoundMenuRequest);
  g_ucGameState = fn_ucStateAfterClick(1, g_lSoundMenuRequest);
  fn_vGameStatePass(); // the panel's page
  EXPECT_EQ(g_ucGameState, C_ucStateMenuFrame);
  a_lRequests.push_back(g_lSoundMenuRequest);
  // Only the panel's names resolve while its page runs.
  EXPECT_EQ(Menu_fn_p_fnFindFunction("SetOnePlayer"), nullptr);
  tdpfnMenuFunction p_fnExit = Menu_fn_p_fnFindFunction("ExitSoundMenu");
  ASSERT_NE(p_fnExit, nullptr);
  ASSERT_NE(Menu_fn_p_fnFindFunction("Son_fn_vSetOption2"), nullptr);
  p_fnExit(nullptr);
  a_lRequests.push_back(g_lSoundMenuRequest);
  g_ucGameState = fn_ucStateAfterClick(1, g_lSoundMenuRequest);
  EXPECT_EQ(g_ucGameState, C_ucStateSoundPanelBack);
  fn_vGameStatePass();
  a_lRequests.push_back(g_lSoundMenuRequest);
  EXPECT_EQ(a_lRequests, (std::vector<int32_t>{0, 1, 0, 2, 0}));
  EXPECT_EQ(g_ucGameState, C_ucStateMenuFrame);
  EXPECT_NE(Menu_fn_p_fnFindFunction("SetOnePlayer"), nullptr);
  EXPECT_EQ(Menu_fn_p_fnFindFunction("ExitSoundMenu"), nullptr);
  EXPECT_EQ(std::memcmp(g_a_stMenuFunctions, m_a_stDictionary.data(), sizeof g_a_stMenuFunctions), 0);
  fn_vRaceWithMenus();
}

TEST_F(SndOptionPanelTest, TheStereoStateIsKeptInTheIni) {
  fn_vInstall("tst", "");
  SND_fn_vInitDrivers(&m_stInit);
  const std::string szIni = m_szFolder + "/game.ini";
  char szOldIni[sizeof g_szIniFile];
  std::memcpy(szOldIni, g_szIniFile, sizeof szOldIni);
  std::snprintf(g_szIniFile, sizeof g_szIniFile, "%s", szIni.c_str());
  const int32_t bWasUp = g_bSndEngineUp;
  // Nothing is read or written while the engine is down.
  g_bSndEngineUp = 0;
  SND_fn_vSaveStereoSetting();
  EXPECT_FALSE(std::filesystem::exists(szIni));
  g_bSndEngineUp = 1;
  // The driver's answer (the test driver's is 0) is written under its own key.
  SND_fn_vSaveStereoSetting();
  EXPECT_EQ(PLT_fn_lGetProfileInt(C_szIniSection, C_szIniKeyStereo, -1, szIni.c_str()), 0);
  // Applied at the sound start when it is 0 or 1; any other value leaves the driver alone.
  struct stCase {
    const char *szValue;
    long lCalls;
  };
  for (const stCase &c : {stCase{"1", 1}, stCase{"0", 1}, stCase{"7", 0}, stCase{"", 0}}) {
    PLT_fn_bWriteProfileString(C_szIniSection, C_szIniKeyStereo, c.szValue, szIni.c_str());
    const long lBefore = fn_stDriverCalls().a_lCalls[E_SND_fn_vSetStereoSxd];
    SND_fn_vApplyStereoSetting();
    EXPECT_EQ(fn_stDriverCalls().a_lCalls[E_SND_fn_vSetStereoSxd], lBefore + c.lCalls) << c.szValue;
  }
  g_bSndEngineUp = bWasUp;
  std::memcpy(g_szIniFile, szOldIni, sizeof szOldIni);
}

// The sample page of the panel, run by the game loop from an installation that is not the
// current folder: its three names resolve against the installation, "Mono" reaches the
// driver, "Back" leads to the game's own menus again.
TEST_F(SndOptionPanelTest, TheSamplePageRunsFromTheInstallationAndBackReturnsToTheGamesMenus) {
  fn_vInstall("tst", "SNDPNLtt.dll");
  SND_fn_vInitDrivers(&m_stInit);
  SND_fn_vBindOptionPanel();
  ASSERT_NE(g_p_fnGetMenuInfo, nullptr);
  const std::string szInstall = m_szFolder + "/install/";
  ASSERT_TRUE(WRT_fn_bWriteSampleOnePageMenu(szInstall + "Z9DATA/Menus/"));
  ASSERT_TRUE(WRT_fn_bWriteSamplePanelMenu(szInstall + C_szPanelMenuFolder));
  char szOldInstall[sizeof g_szInstallDir];
  std::memcpy(szOldInstall, g_szInstallDir, sizeof szOldInstall);
  std::snprintf(g_szInstallDir, sizeof g_szInstallDir, "%s", szInstall.c_str());
  Menu_fn_vCreateMemoryBlocks();
  for (stMemoryBlock *p : {&g_stMenuScriptBlock, &g_stMenuFrameBlock, &g_stMenuPageBlock, &g_stMenuListBlock})
    MEM_fn_vResetBlock(p);
  Menu_fn_vResetState();
  const bool bTimersBefore = g_bMenuTimersReady;
  fn_vRaceWithMenus();
  auto fn_a_szButtons = [] {
    std::vector<std::string> a_sz;
    if (g_p_stMenuCurrentPage == nullptr || g_p_stMenuCurrentPage->lNbAreas < 1) return a_sz;
    const stMenuArea *p_stArea = g_p_stMenuCurrentPage->a_p_stAreas[0];
    for (int32_t i = 0; i < p_stArea->lNbObjects; ++i) a_sz.push_back(p_stArea->a_p_stObjects[i]->szText);
    return a_sz;
  };
  auto fn_vClick = [](int32_t lX, int32_t lY) {
    Menu_fn_vDisplayFrame();
    const auto uwX = static_cast<uint16_t>(lX), uwY = static_cast<uint16_t>(lY);
    Menu_fn_vMouseMove(uwX, uwY);
    Menu_fn_vMouseButtonDown(uwX, uwY);
    Menu_fn_vMouseButtonUp(uwX, uwY);
  };

  ExtraSoundOption(nullptr);
  g_ucGameState = fn_ucStateAfterClick(1, g_lSoundMenuRequest);
  fn_vGameStatePass();
  ASSERT_EQ(g_ucGameState, C_ucStateMenuFrame);
  EXPECT_EQ(fn_a_szButtons(), (std::vector<std::string>{"Stereo", "Mono", "Back"}));
  const long lBefore = fn_stDriverCalls().a_lCalls[E_SND_fn_vSetStereoSxd];
  ::testing::internal::CaptureStderr();
  fn_vClick(C_lPanelMonoX, C_lPanelMonoY);
  const std::string szBox = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(szBox.find("Menu pour WinMM: SetOption2"), std::string::npos) << szBox;
  EXPECT_EQ(fn_stDriverCalls().a_lCalls[E_SND_fn_vSetStereoSxd], lBefore + 1);
  EXPECT_EQ(g_ucMenuExitCode, 0);
  fn_vClick(C_lPanelBackX, C_lPanelBackY);
  EXPECT_EQ(g_lSoundMenuRequest, 2);
  EXPECT_EQ(g_ucMenuExitCode, 1);
  g_ucGameState = fn_ucStateAfterClick(g_ucMenuExitCode, g_lSoundMenuRequest);
  fn_vGameStatePass();
  EXPECT_EQ(g_ucGameState, C_ucStateMenuFrame);
  EXPECT_EQ(g_lSoundMenuRequest, 0);
  EXPECT_EQ(fn_a_szButtons(), (std::vector<std::string>{"Race", "Quit"}));
  EXPECT_EQ(std::memcmp(g_a_stMenuFunctions, m_a_stDictionary.data(), sizeof g_a_stMenuFunctions), 0);

  Menu_fn_vClose();
  if (g_p_stMenuCurrentPage != nullptr) {
    g_p_stMenuPreviousPage = g_p_stMenuCurrentPage;
    g_p_stMenuCurrentPage = nullptr;
    Menu_fn_vDestroyPage();
  }
  Menu_fn_vResetState();
  for (stMemoryBlock *p : {&g_stMenuScriptBlock, &g_stMenuFrameBlock, &g_stMenuPageBlock, &g_stMenuListBlock})
    MEM_fn_vResetBlock(p);
  // The menu runs started the timer thread: it goes again, so later tests of the program
  // (death tests fork) find no thread of this one.
  if (!bTimersBefore && g_bMenuTimersReady) {
    TMR_fn_uwDeInit();
    g_bMenuTimersReady = false;
  }
  std::memcpy(g_szInstallDir, szOldInstall, sizeof szOldInstall);
}

// A damaged file of the panel's page ends the game with the fatal file error naming it, as
// for the game's own menus.
TEST_F(SndOptionPanelTest, ADamagedPanelPageFileIsTheFatalFileErrorNamingIt) {
  // The child starts afresh: threads left by earlier tests of the program hold no lock in it.
  const std::string szStyle = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fn_vInstall("tst", "SNDPNLtt.dll");
  SND_fn_vInitDrivers(&m_stInit);
  SND_fn_vBindOptionPanel();
  ASSERT_NE(g_p_fnGetMenuInfo, nullptr);
  const std::string szInstall = m_szFolder + "/install/";
  char szOldInstall[sizeof g_szInstallDir];
  std::memcpy(szOldInstall, g_szInstallDir, sizeof szOldInstall);
  std::snprintf(g_szInstallDir, sizeof g_szInstallDir, "%s", szInstall.c_str());
  fn_vRaceWithMenus();
  for (const char *szFile : {"sndpanel.med", "P1.scp"}) {
    SCOPED_TRACE(szFile);
    ASSERT_TRUE(WRT_fn_bWriteSamplePanelMenu(szInstall + C_szPanelMenuFolder));
    // A file cut after its first bytes.
    const std::string szPath = szInstall + C_szPanelMenuFolder + szFile;
    const std::string szWhole = TST_fn_sReadWhole(szPath);
    fn_vWriteText(szPath, szWhole.substr(0, 7));
    EXPECT_EXIT(
        {
          Menu_fn_vCreateMemoryBlocks();
          g_lSoundMenuRequest = 1;
          g_ucGameState = C_ucStateSoundPanel;
          fn_vGameStatePass();
          std::_Exit(g_ucGameState == C_ucStateQuit ? 4 : 5);
        },
        ::testing::ExitedWithCode(1), szFile);
  }
  std::memcpy(g_szInstallDir, szOldInstall, sizeof szOldInstall);
  GTEST_FLAG_SET(death_test_style, szStyle);
}

} // namespace
