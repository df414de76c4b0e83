// Start-up settings, the data-file locator with its CD fallback and prompt,
// the CD label scan, the processor class, the pixel table and the vertex layout.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/dict.h"
#include "core/settings.h"
#include "core/shell.h"
#include "data_test_util.h"
#include "platform/plat_cdrom.h"
#include "platform/plat_window.h"
#include "tools/writers/dictionary_writer.h"
#include "tests/support/test_dictionary.h"

namespace {

// ---- start-up settings ----

struct stLanguageCase {
  // Also becomes the test's name in the instantiation below, so it must be unique within the suite
  // and made of characters allowed in an identifier.
  const char *szCase;
  const char *szCommandLine;
  // A missing file and a file with one empty line are different cases: the first gives English
  // even with a switch, the second lets the switch decide.
  std::optional<std::vector<std::string>> a_szLanguageFile; // nullopt: no file
  const char *szExpected;
};

// Gives each start-up test its own current directory and configuration folder. Both the directory
// and the environment variables belong to the whole process, so TearDown has to put them back or
// later tests would read this test's files.
class StartupTest : public DataTest {
protected:
  std::filesystem::path m_xOldCwd;
  std::string m_szCwd, m_szConfig;
  void SetUp() override {
    DataTest::SetUp();
    m_szCwd = m_szDir + "/cwd";
    // Only the path is chosen here and the folder is not created, so a test that writes no ini
    // file starts without one.
    m_szConfig = m_szDir + "/config";
    std::filesystem::create_directories(m_szCwd);
    // Must be saved before the change on the next line, since TearDown returns to it.
    m_xOldCwd = std::filesystem::current_path();
    std::filesystem::current_path(m_szCwd);
    setenv("ZARN_CONFIG_DIR", m_szConfig.c_str(), 1);
    setenv("ZARN_CD_DIR", (m_szDir + "/no-cd").c_str(), 1);
  }
  void TearDown() override {
    // Done before the base class tears down, so that the process no longer stands inside the
    // test's own folder by then.
    std::filesystem::current_path(m_xOldCwd);
    unsetenv("ZARN_CONFIG_DIR");
    unsetenv("ZARN_CD_DIR");
    DataTest::TearDown();
  }
  // The start-up reader takes a writable line, and the switch parser rewrites its argument in
  // place, so the text is copied out of the literal first. Anything beyond 255 characters is cut
  // off.
  void fn_vRead(const char *szCommandLine) {
    char a_cLine[256];
    std::snprintf(a_cLine, sizeof a_cLine, "%s", szCommandLine);
    fn_vReadStartupSettings(a_cLine);
  }
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const stLanguageCase &stCase, std::ostream *p_xOut) { *p_xOut << stCase.szCase; }

class LanguageTest : public StartupTest, public ::testing::WithParamInterface<stLanguageCase> {};

// The file has to be written before the settings are read, because the language is settled during
// that one call. Whatever the input, the result must also be one of the known names.
TEST_P(LanguageTest, LanguageFileThenCommandLineThenEnglish) {
  const stLanguageCase &stCase = GetParam();
  if (stCase.a_szLanguageFile) {
    ASSERT_TRUE(WRT_fn_bWriteLanguageFile(m_szCwd + "/" + C_szLanguageFile, *stCase.a_szLanguageFile));
  }
  fn_vRead(stCase.szCommandLine);
  EXPECT_STREQ(g_szLanguage, stCase.szExpected);
  EXPECT_TRUE(fn_bIsKnownLanguage());
}

// The file decides when its first line that is not a comment is a known name; otherwise the switch
// does, and English is the last resort. With "Klingon" in the file and "-l:Germanic" on the line,
// the file is rejected and the switch text begins with "German", so German results. Both
// comparisons respect case, which is why "german" with "-l:french" ends as English.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageTest,
    ::testing::Values(
        stLanguageCase{"NoFileIsEnglishWhateverTheSwitch", "velmo -l:German", std::nullopt, "English"},
        stLanguageCase{"FileNamesTheLanguage", "velmo", std::vector<std::string>{"French"}, "French"},
        stLanguageCase{"FileBeatsTheSwitch", "velmo -l:German", std::vector<std::string>{"French"}, "French"},
        stLanguageCase{"CommentsAreSkipped", "", std::vector<std::string>{"; comment", ";German", "Italian"},
                       "Italian"},
        stLanguageCase{"EmptyLineLetsTheSwitchDecide", "velmo -w -x:2 -l:German", std::vector<std::string>{""},
                       "German"},
        stLanguageCase{"UnknownNameLetsTheSwitchDecide", "-l:Spanish", std::vector<std::string>{"Klingon"}, "Spanish"},
        stLanguageCase{"OnlyCommentsLetTheSwitchDecide", "-l:Japanese", std::vector<std::string>{"; a", "; b"},
                       "Japanese"},
        stLanguageCase{"SwitchIsAPrefix", "-l:Germanic", std::vector<std::string>{"Klingon"}, "German"},
        stLanguageCase{"NamesAreCaseSensitive", "-l:french", std::vector<std::string>{"german"}, "English"},
        stLanguageCase{"NoSwitchFallsBackToEnglish", "velmo -window", std::vector<std::string>{""}, "English"}),
    [](const ::testing::TestParamInfo<stLanguageCase> &stInfo) { return std::string(stInfo.param.szCase); });

// The parser returns its result in the buffer it was given. "-l:Italianissimo rest" shrinks to
// "Italian" because a known name matches as a prefix. "run -x -y" holds no language and leaves
// "y", the text after the last dash, while a line without a dash stays as it was.
TEST(LanguageSwitchTest, LeavesTheLanguageOrTheRemainingText) {
  struct {
    const char *szIn, *szOut;
  } a_stCases[] = {
      {"velmo -a -l:German", "German"},
      {"-l:Italianissimo rest", "Italian"},
      {"run -x -y", "y"},
      {"-l:Dutch", "Dutch"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto &stCase : a_stCases) {
    char a_cLine[64];
    std::snprintf(a_cLine, sizeof a_cLine, "%s", stCase.szIn);
    fn_vParseLanguageSwitch(a_cLine);
    EXPECT_STREQ(a_cLine, stCase.szOut) << stCase.szIn;
  }
  // Indices start at 0 with English; a name that does not match exactly, including its case, gives
  // -1.
  EXPECT_EQ(fn_lGetLanguageIndex("Japanese"), 5);
  EXPECT_EQ(fn_lGetLanguageIndex("English"), 0);
  EXPECT_EQ(fn_lGetLanguageIndex("english"), -1);
}

struct stIniCase {
  const char *szCase;
  // Key and value pairs for the ini section "Z9". A key left out of the list is absent from the
  // file, which is not the same as a key with an empty value.
  std::optional<std::vector<std::pair<std::string, std::string>>> a_stKeys; // nullopt: no ini file
  const char *szInstallDir;
  int32_t bConfiguration;
};

void PrintTo(const stIniCase &stCase, std::ostream *p_xOut) { *p_xOut << stCase.szCase; }

class IniTest : public StartupTest, public ::testing::WithParamInterface<stIniCase> {};

TEST_P(IniTest, InstallationDirectoryAndConfigurationFlag) {
  const stIniCase &stCase = GetParam();
  if (stCase.a_stKeys) { ASSERT_TRUE(WRT_fn_bWriteIni(WRT_fn_szGameIniPath(m_szConfig), {{"Z9", *stCase.a_stKeys}})); }
  fn_vRead("velmo");
  // The path is compared as the game stores it, with backslashes after the configuration folder,
  // while the writer gets its own path for the same file from WRT_fn_szGameIniPath.
  EXPECT_EQ(std::string(g_szIniFile), m_szConfig + "\\Orvane\\Orvan.ini");
  EXPECT_STREQ(g_szInstallDir, stCase.szInstallDir);
  EXPECT_EQ(g_bIniConfiguration, stCase.bConfiguration);
}

// The flag does not copy the value: "1" and "0" both give 1, while "-1" gives 0, the same as a
// missing key. A missing Directory leaves the installation directory empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniTest,
    ::testing::Values(
        stIniCase{"NoIniFile", std::nullopt, "", 0},
        stIniCase{"DirectoryOnly", std::vector<std::pair<std::string, std::string>>{{"Directory", "/z/"}}, "/z/", 0},
        stIniCase{"ConfigurationOne",
                  std::vector<std::pair<std::string, std::string>>{{"Directory", "/z/"}, {"Configuration", "1"}}, "/z/",
                  1},
        stIniCase{"ConfigurationZero", std::vector<std::pair<std::string, std::string>>{{"Configuration", "0"}}, "", 1},
        stIniCase{"ConfigurationMinusOne", std::vector<std::pair<std::string, std::string>>{{"Configuration", "-1"}},
                  "", 0}),
    [](const ::testing::TestParamInfo<stIniCase> &stInfo) { return std::string(stInfo.param.szCase); });

// ---- paths ----

TEST_F(DataTest, DataPathsByKindUnderTheInstallationAndTheCd) {
  // The roots carry their own final slash, and the builder appends the folder of the kind and the
  // file name. For kind 4 in French, "/inst/" becomes "/inst/Z9DataB\Dicos\French\f.x"; kinds 4
  // and 6 are the ones here whose path depends on the language.
  std::strcpy(g_szInstallDir, "/inst/");
  std::strcpy(g_szCdRoot, "/cd/");
  std::strcpy(g_szLanguage, "French");
  // Kinds 8 and 12 have no CD path, so the second text must come back empty. Kinds 0 and 16
  // produce neither path.
  struct {
    int32_t lKind;
    const char *szInstall, *szCd;
  } a_stCases[] = {
      {1, "/inst/Z9DataB\\Voitures\\f.x", "/cd/Z9DataB\\Voitures\\f.x"},
      {2, "/inst/Z9DataB\\Circuits\\f.x", "/cd/Z9DataB\\Circuits\\f.x"},
      {4, "/inst/Z9DataB\\Dicos\\French\\f.x", "/cd/Z9DataB\\Dicos\\French\\f.x"},
      {5, "/inst/Z9DataB\\MIMG\\f.x", "/cd/Z9DataB\\MIMG\\f.x"},
      {6, "/inst/Z9DataB\\MIMG\\French\\f.x", "/cd/Z9DataB\\MIMG\\French\\f.x"},
      {8, "/inst/Z9DataB\\Records\\f.x", ""},
      {12, "/inst/Z9DataB\\Com\\f.x", ""},
      {14, "/inst/Z9DataB\\resson\\f.x", "/cd/Z9DataB\\resson\\f.x"},
      {15, "/inst/Z9DataB\\Anims\\f.x", "/cd/Z9DataB\\Anims\\f.x"},
      {0, "", ""},
      {16, "", ""},
  };
  for (const auto &stCase : a_stCases) {
    // Filled beforehand so that an expected empty text proves the builder cleared the buffer,
    // rather than leaving it untouched.
    char a_cInstall[C_ulSettingPathSize] = "junk", a_cCd[C_ulSettingPathSize] = "junk";
    fn_vBuildDataPaths("f.x", a_cInstall, a_cCd, stCase.lKind);
    EXPECT_STREQ(a_cInstall, stCase.szInstall) << stCase.lKind;
    EXPECT_STREQ(a_cCd, stCase.szCd) << stCase.lKind;
  }
  // A path that does not fit is not built (and so never opened), and is said.
  const std::string szLong(300, 'n');
  // A name of 300 characters exceeds the 255 limit before the folder is even added. The CD buffer
  // is passed as null here, so the builder must accept a caller that wants only the installation
  // path.
  char a_cInstall[C_ulSettingPathSize];
  testing::internal::CaptureStderr();
  fn_vBuildDataPaths(szLong.c_str(), a_cInstall, nullptr, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(program_invocation_short_name) + ": the path of " +
                                                        szLong + " in /inst/ is longer than the 255 characters a " +
                                                        "path can have\n");
  EXPECT_STREQ(a_cInstall, "");
  EXPECT_EQ(fn_hOpenDataFile(szLong.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr, 1),
            C_hInvalidDataFile);
}

// ---- the locator ----

std::vector<uint8_t> fn_aText(const char *szText) { return std::vector<uint8_t>(szText, szText + std::strlen(szText)); }

// Reads at most 64 bytes, enough for the short texts used here; longer content would be cut. The
// count starts at 0, so a read that delivers nothing yields an empty string.
std::string fn_szReadAll(tdhDataFile hFile) {
  std::string szOut(64, '\0');
  size_t ulRead = 0;
  fn_bReadDataFile(hFile, szOut.data(), szOut.size(), &ulRead);
  szOut.resize(ulRead);
  return szOut;
}

// The main window's side of the insert-CD request, as the shell does it.
int g_iPrompts;
// Counts the restore commands the main window receives. The tests expect one when a file is opened
// from the CD and none when the installation copy serves.
int g_iRestores;
std::string g_szInsertOnPrompt; // a file copied "onto the CD" when the box comes up
std::string g_szInsertFrom;

// The file is copied before the box is answered, so a search repeated after OK can find it. The
// box's answer is returned as the message result, which is how it gets back to the locator.
intptr_t fn_lTestWindowProc(PLT_tdhWindow, uint32_t ulMsg, uintptr_t wParam, intptr_t) {
  if (ulMsg == C_ulMsgAskForGameCd) {
    ++g_iPrompts;
    if (!g_szInsertOnPrompt.empty()) fn_vWriteFile(g_szInsertOnPrompt, fn_aReadFile(g_szInsertFrom));
    return fn_lAskForGameCd();
  }
  if (ulMsg == WM_SYSCOMMAND && wParam == SC_RESTORE) ++g_iRestores;
  // Written to stderr because the cancel test runs in a child process, where a changed counter
  // would be lost to the parent.
  if (ulMsg == WM_DESTROY) std::fprintf(stderr, "window destroyed\n");
  return 0;
}

// Provides an empty CD folder and a headless main window, through which the locator's messages
// reach fn_lTestWindowProc. Tests put files in either place and then watch the counters to see
// which path an open took.
class LocatorTest : public DataTest {
protected:
  std::string m_szCd;
  void SetUp() override {
    DataTest::SetUp();
    m_szCd = m_szDir + "/cd";
    std::filesystem::create_directories(m_szCd);
    setenv("ZARN_CD_DIR", m_szCd.c_str(), 1);
    // Must be set before the window is created below.
    setenv("ZARN_BACKEND", "headless", 1);
    // These are globals and outlive a test, so counts and a planned insertion from an earlier test
    // are cleared before the window can receive messages.
    g_iPrompts = g_iRestores = 0;
    g_szInsertOnPrompt.clear();
    g_hMainWindow = PLT_fn_hCreateMainWindow("Z9", "test", 640, 480, fn_lTestWindowProc);
    // A fatal failure in SetUp keeps the test body from running without a window.
    ASSERT_NE(g_hMainWindow, nullptr);
  }
  void TearDown() override {
    PLT_fn_vDestroyWindow(g_hMainWindow);
    g_hMainWindow = nullptr;
    unsetenv("ZARN_BOX_ANSWER");
    DataTest::TearDown();
  }
  // Uses the same layout helper for the CD as for written data, with the current g_szLanguage, so
  // the language must be set before a path of a language-dependent kind is asked for.
  std::string fn_szCdPath(const std::string &szName, int32_t lKind) const {
    return WRT_fn_szDataPath(m_szCd, szName, lKind, g_szLanguage);
  }
  tdhDataFile fn_hOpen(const char *szName, int32_t lKind) {
    return fn_hOpenDataFile(szName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                            nullptr, lKind);
  }
};

// The same name gets different content in the two places, so the text read back shows which copy
// was opened. "both.TR6" yields "install" without a restore; "cd.TR6" exists only on the CD,
// yields "cd only" and brings exactly one restore, still without a prompt.
TEST_F(LocatorTest, TheInstallationCopyComesFirstThenTheCd) {
  // Sets g_bCdFound and g_szCdRoot from the CD folder; the locator needs that root for its second
  // attempt.
  fn_szFindGameCdDrive();
  ASSERT_EQ(g_bCdFound, 1);
  EXPECT_EQ(std::string(g_szCdRoot), m_szCd + "/");
  fn_vWriteFile(fn_szPath("both.TR6", eDataKindCircuits), fn_aText("install"));
  fn_vWriteFile(fn_szCdPath("both.TR6", eDataKindCircuits), fn_aText("cd"));
  fn_vWriteFile(fn_szCdPath("cd.TR6", eDataKindCircuits), fn_aText("cd only"));
  tdhDataFile hFile = fn_hOpen("both.TR6", eDataKindCircuits);
  ASSERT_NE(hFile, C_hInvalidDataFile);
  EXPECT_EQ(fn_szReadAll(hFile), "install");
  fn_bCloseDataFile(hFile);
  EXPECT_EQ(g_iRestores, 0);
  hFile = fn_hOpen("cd.TR6", eDataKindCircuits);
  ASSERT_NE(hFile, C_hInvalidDataFile);
  EXPECT_EQ(fn_szReadAll(hFile), "cd only");
  fn_bCloseDataFile(hFile);
  EXPECT_EQ(g_iRestores, 1);
  EXPECT_EQ(g_iPrompts, 0);
}

TEST_F(LocatorTest, InstallOnlyKindsAndWritesFailAtOnceWithoutAPrompt) {
  fn_szFindGameCdDrive();
  // A bait: if the locator tried the CD for records, this file would open and the test would fail.
  fn_vWriteFile(fn_szCdPath("x.REC", eDataKindRecords), fn_aText("cd"));
  // Null buffers with size 0 ask only for the number of boxes shown so far. The count is compared
  // before and after, since earlier tests may already have raised it.
  const uint32_t ulBoxes = PLT_fn_ulGetLastMessageBox(nullptr, 0, nullptr, 0);
  EXPECT_EQ(fn_hOpen("x.REC", eDataKindRecords), C_hInvalidDataFile);
  EXPECT_EQ(fn_hOpen("x.REC", eDataKindScope), C_hInvalidDataFile);
  // Without its folder the file cannot be created, so the write fails in the installation and must
  // stop there instead of asking for a CD.
  std::filesystem::remove_all(m_szInstall + "/Z9DataB/Circuits");
  EXPECT_EQ(fn_hOpenDataFile("w.TR6", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr, eDataKindCircuits),
            C_hInvalidDataFile);
  EXPECT_EQ(g_iPrompts, 0);
  EXPECT_EQ(PLT_fn_ulGetLastMessageBox(nullptr, 0, nullptr, 0), ulBoxes);
}

// The file is missing from both places at first, so the locator sends the request to the window.
// The window procedure copies "inserted" onto the CD folder, the box is answered with OK, and the
// next search finds the file. One prompt and one restore are the trace of exactly one such round.
TEST_F(LocatorTest, InsertingTheCdAndAnsweringOkOpensTheCdCopy) {
  setenv("ZARN_BOX_ANSWER", "ok", 1);
  fn_szFindGameCdDrive();
  g_szInsertFrom = m_szDir + "/source";
  fn_vWriteFile(g_szInsertFrom, fn_aText("inserted"));
  g_szInsertOnPrompt = fn_szCdPath("late.TR6", eDataKindCircuits);
  tdhDataFile hFile = fn_hOpen("late.TR6", eDataKindCircuits);
  ASSERT_NE(hFile, C_hInvalidDataFile);
  EXPECT_EQ(fn_szReadAll(hFile), "inserted");
  fn_bCloseDataFile(hFile);
  EXPECT_EQ(g_iPrompts, 1);
  EXPECT_EQ(g_iRestores, 1);
  char a_cText[128], a_cCaption[64];
  PLT_fn_ulGetLastMessageBox(a_cText, sizeof a_cText, a_cCaption, sizeof a_cCaption);
  EXPECT_STREQ(a_cText, "Please insert Corvanta CD-ROM.");
  EXPECT_STREQ(a_cCaption, " - Corvanta Warning - ");
}

// EXPECT_EXIT runs the open in a child process, so ending the program does not end the test run.
// The pattern also fixes the order on stderr: box text, then the message naming the file, then the
// window's destruction. The dots in the file path match either kind of separator.
TEST_F(LocatorTest, CancelInTheInsertCdBoxDestroysTheWindowAndEndsTheProgram) {
  setenv("ZARN_BOX_ANSWER", "cancel", 1);
  // The data is not there: a failed start (status 1), the file named.
  EXPECT_EXIT(fn_hOpen("gone.TR6", eDataKindCircuits), ::testing::ExitedWithCode(1),
              "Please insert Corvanta CD-ROM\\..*Z9DataB.Circuits.gone.TR6 is neither in the installation .* nor on a "
              "game CD.*window destroyed");
}

// First the built-in texts, chosen by g_szLanguage on each call, then the dictionary's. Japanese
// has no text of its own here and shows the English one.
TEST_F(LocatorTest, TheInsertCdBoxSpeaksTheLanguage) {
  setenv("ZARN_BOX_ANSWER", "ok", 1);
  struct {
    const char *szLanguage, *szText, *szCaption;
  } a_stCases[] = {
      {"French", "Veuillez insérer le Cdrom de Corvanta.", " - Avertissement Corvanta - "},
      {"German", "Setzen Sie bitte die Corvanta CD-ROM ein.", " - Corvanta Warnung - "},
      {"Italian", "Inserite il CD-ROM Corvanta.", " - Avvertimento Corvanta - "},
      {"Spanish", "Introduzca el Cdrom Corvanta.", " - Corvanta Advertenia - "},
      {"Japanese", "Please insert Corvanta CD-ROM.", " - Corvanta Warning - "},
  };
  for (const auto &stCase : a_stCases) {
    std::strcpy(g_szLanguage, stCase.szLanguage);
    EXPECT_EQ(fn_lAskForGameCd(), IDOK);
    char a_cText[128], a_cCaption[64];
    PLT_fn_ulGetLastMessageBox(a_cText, sizeof a_cText, a_cCaption, sizeof a_cCaption);
    EXPECT_STREQ(a_cText, stCase.szText);
    EXPECT_STREQ(a_cCaption, stCase.szCaption);
  }
  // With the error dictionary loaded its texts win.
  std::strcpy(g_szLanguage, "German");
  // The box text comes from WARNING/INSCDR and the caption from ERROR/WARNING. Both are replaced
  // by words that no built-in text uses, so a match can only come from the dictionary.
  stWrtDictionary stErr = WRT_fn_stErrorDictionary();
  stErr.a_stSections["WARNING"].a_szTexts["INSCDR"] = "CD please";
  stErr.a_stSections["ERROR"].a_szTexts["WARNING"] = "Careful";
  // The dictionary folder includes the language, so g_szLanguage must already be German when the
  // file is written and must stay so for the load.
  ASSERT_TRUE(WRT_fn_bWriteDictionaryFile(fn_szPath("DIC_ERR.BMD", eDataKindDicos), stErr));
  TST_fn_vLoadDictionary(&DIC_ERR, C_szDicErrFile);
  setenv("ZARN_BOX_ANSWER", "cancel", 1);
  EXPECT_EQ(fn_lAskForGameCd(), IDCANCEL);
  char a_cText[128], a_cCaption[64];
  PLT_fn_ulGetLastMessageBox(a_cText, sizeof a_cText, a_cCaption, sizeof a_cCaption);
  EXPECT_STREQ(a_cText, "CD please");
  EXPECT_STREQ(a_cCaption, "Careful");
  // The dictionary and the lookup pointer are global; clearing both keeps "CD please" and
  // "Careful" from reaching later tests.
  std::memset(&DIC_ERR, 0, sizeof DIC_ERR);
  g_p_fnErrorTextLookup.store(nullptr);
}

// ---- the game CD ----

struct stLabelCase {
  const char *szCase;
  const char *szLabelEntry; // name in the label folder
  const char *szDevice;     // device file it points to
  // Used directly as the snprintf format, so it must hold exactly one "%s" and no other
  // conversion.
  const char *szMountLine;  // "%s" stands for the device path
  bool bFound;
  // Compared only when bFound is true; it ends in a slash although the mount point in the line
  // does not.
  const char *szRoot;
};

void PrintTo(const stLabelCase &stCase, std::ostream *p_xOut) { *p_xOut << stCase.szCase; }

class CdScanTest : public DataTest, public ::testing::WithParamInterface<stLabelCase> {};

// Builds a miniature system in the test folder: a label folder with links, the device files they
// lead to, and a mount table. The search must go from label to device and from device to mount
// line, and all three must agree.
TEST_P(CdScanTest, FindsTheMountedVolumeLabelledExactly) {
  const stLabelCase &stCase = GetParam();
  const std::string szDev = m_szDir + "/dev", szLabels = m_szDir + "/by-label";
  std::filesystem::create_directories(szDev);
  std::filesystem::create_directories(szLabels);
  // Empty ordinary files serve as devices; they must exist so that the label links can be
  // resolved.
  for (const char *szName : {"sr0", "sr1", "sdb1"}) fn_vWriteFile(szDev + "/" + szName, {});
  // A relative link is resolved from the folder that holds it, so "../dev/sr0" in by-label leads
  // to the test's own dev folder.
  std::filesystem::create_symlink("../dev/" + std::string(stCase.szDevice), szLabels + "/" + stCase.szLabelEntry);
  // Another volume, mounted, with another label.
  std::filesystem::create_symlink("../dev/sr1", szLabels + "/OTHER");
  char a_cLine[512];
  std::snprintf(a_cLine, sizeof a_cLine, stCase.szMountLine, (szDev + "/" + stCase.szDevice).c_str());
  // The other CD is listed before the wanted one, so a search that simply took the first iso9660
  // line would return the wrong root.
  const std::string szMounts =
      "proc /proc proc rw 0 0\n" + szDev + "/sr1 /media/other iso9660 ro 0 0\n" + std::string(a_cLine) + "\n";
  fn_vWriteFile(m_szDir + "/mounts", std::vector<uint8_t>(szMounts.begin(), szMounts.end()));
  char a_cRoot[256] = "";
  EXPECT_EQ(
      PLT_fn_bFindMountedVolume("Zarn2_0", (m_szDir + "/mounts").c_str(), szLabels.c_str(), a_cRoot, sizeof a_cRoot),
      stCase.bFound);
  if (stCase.bFound) { EXPECT_STREQ(a_cRoot, stCase.szRoot); }
}

// Mount tables write a space as octal \040, so "Zarn\0402" is "Zarn", a space and "2". Label names
// use hexadecimal instead, where \x5f is the underscore. In the unmounted case the added ".other"
// makes the line name a different device, which shows that a matching beginning is not enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, CdScanTest,
    ::testing::Values(
        stLabelCase{"Iso9660", "Zarn2_0", "sr0", "%s /media/cd iso9660 ro,nosuid 0 0", true, "/media/cd/"},
        stLabelCase{"UdfWithEscapedMountPoint", "Zarn2_0", "sr0", "%s /media/Zarn\\0402 udf ro 0 0", true,
                    "/media/Zarn 2/"},
        stLabelCase{"LabelDiffersInCase", "zarn2_0", "sr0", "%s /media/cd iso9660 ro 0 0", false, ""},
        stLabelCase{"LabelWithEscapes", "Zarn2\\x5f0", "sr0", "%s /media/cd iso9660 ro 0 0", true, "/media/cd/"},
        stLabelCase{"LabelledButNotMounted", "Zarn2_0", "sdb1", "%s.other /media/cd iso9660 ro 0 0", false, ""},
        stLabelCase{"NotACdFileSystem", "Zarn2_0", "sdb1", "%s /media/usb ext4 rw 0 0", false, ""}),
    [](const ::testing::TestParamInfo<stLabelCase> &stInfo) { return std::string(stInfo.param.szCase); });

// An escape needs two hexadecimal digits: \x20 becomes a space, while a single digit or "ZZ" fails
// the whole call. A name too long for the given size, here 8, fails as well instead of being
// shortened.
TEST(CdLabelTest, DecodesTheLabelEscapes) {
  char a_cOut[32];
  ASSERT_TRUE(PLT_fn_bDecodeLabelName("My\\x20Disk", a_cOut, sizeof a_cOut));
  EXPECT_STREQ(a_cOut, "My Disk");
  EXPECT_FALSE(PLT_fn_bDecodeLabelName("bad\\x2", a_cOut, sizeof a_cOut));
  EXPECT_FALSE(PLT_fn_bDecodeLabelName("bad\\xZZ", a_cOut, sizeof a_cOut));
  EXPECT_FALSE(PLT_fn_bDecodeLabelName("waytoolongforthebuffer_waytoolong", a_cOut, 8));
}

// Each search must overwrite the result of the one before: the second call, with a missing folder,
// has to reset the flag as well as return null.
TEST_F(DataTest, TheCdSettingNamesAFolderInstead) {
  setenv("ZARN_CD_DIR", m_szDir.c_str(), 1);
  ASSERT_NE(fn_szFindGameCdDrive(), nullptr);
  EXPECT_EQ(g_bCdFound, 1);
  EXPECT_EQ(std::string(g_szCdRoot), m_szDir + "/");
  setenv("ZARN_CD_DIR", (m_szDir + "/missing").c_str(), 1);
  EXPECT_EQ(fn_szFindGameCdDrive(), nullptr);
  EXPECT_EQ(g_bCdFound, 0);
  // With no CD the root holds the four-letter word NULL, not an empty string, so callers must test
  // g_bCdFound rather than the text.
  EXPECT_STREQ(g_szCdRoot, "NULL");
  unsetenv("ZARN_CD_DIR");
}

// ---- processor, pixels, vertices ----

TEST(CpuClassTest, ClassifiesByVendorFamilyAndModel) {
  // Vendor, family and model select the class together: GenuineIntel family 6 gives 3 for model 3
  // but 4 for model 5. Combinations without a class give 255. When bId is false, bDivClear alone
  // decides between 5 and 255.
  struct {
    bool bId;
    const char *szVendor;
    uint32_t ulFamily, ulModel;
    bool bDivClear;
    int32_t lClass;
  } a_stCases[] = {
      {true, "GenuineIntel", 5, 2, false, 1},
      {true, "GenuineIntel", 5, 4, false, 2},
      {true, "GenuineIntel", 6, 3, false, 3},
      {true, "GenuineIntel", 6, 5, false, 4},
      {true, "CyrixInstead", 5, 9, false, 5},
      {true, "CyrixInstead", 6, 0, false, 6},
      {true, "AuthenticAMD", 5, 0, false, 7},
      {true, "AuthenticAMD", 5, 1, false, 7},
      {true, "AuthenticAMD", 5, 6, false, 8},
      {true, "AuthenticAMD", 5, 8, false, 255},
      {true, "AuthenticAMD", 15, 1, false, 255},
      {true, "GenuineIntel", 15, 0, false, 255},
      {true, "Nobody", 6, 0, false, 255},
      {false, "", 0, 0, true, 5},
      {false, "", 0, 0, false, 255},
  };
  for (const auto &stCase : a_stCases)
    EXPECT_EQ(fn_lClassifyCpu(stCase.bId, stCase.szVendor, stCase.ulFamily, stCase.ulModel, stCase.bDivClear),
              stCase.lClass)
        << stCase.szVendor << " " << stCase.ulFamily << "/" << stCase.ulModel;
}

// Runs on whatever machine executes the tests. The table above gives 255 for some processors, but
// the stored class must still lie between 1 and 8.
TEST(CpuClassTest, ThisProcessorIsNeverRefused) {
  fn_vDetectCpuClass();
  EXPECT_GE(g_lCpuClass, 1);
  EXPECT_LE(g_lCpuClass, 8);
}

// Red and green move up one bit to make room for the sixth green bit, and blue stays in place. For
// 0x5555 the upper part 0x5540 doubles to 0xAA80, and the blue bits 0x15 complete it to 0xAA95.
TEST(PixelTableTest, FifteenBitColoursBecomeSixteenBit) {
  g_ucPixelFormat = 0;
  // An earlier build may have filled the table, so it is cleared; a zero for white then proves
  // that format 0 wrote nothing.
  std::memset(g_a_uwPixel555To565, 0, sizeof g_a_uwPixel555To565);
  fn_vBuildPixelConversionTable();
  EXPECT_EQ(g_a_uwPixel555To565[0x7FFF], 0); // another format builds nothing
  g_ucPixelFormat = 1;
  fn_vBuildPixelConversionTable();
  struct {
    uint16_t uwIn, uwOut;
  } a_stCases[] = {{0x0000, 0x0000}, {0x001F, 0x001F}, {0x03E0, 0x07C0}, {0x7C00, 0xF800},
                   {0x7FFF, 0xFFDF}, {0x0421, 0x0841}, {0x5555, 0xAA95}};
  for (const auto &stCase : a_stCases)
    EXPECT_EQ(g_a_uwPixel555To565[stCase.uwIn], stCase.uwOut) << std::hex << stCase.uwIn;
  // Covers every 15-bit input. ASSERT stops at the first bad entry, where EXPECT could print
  // thousands of failures.
  for (uint32_t v = 0; v < 32768; ++v) ASSERT_EQ(g_a_uwPixel555To565[v] & 0x20, 0) << v; // the lowest green bit stays 0
}

// The plain check comes first, so a wrong layout is recorded as a failed expectation before the
// second function can react to it.
TEST(VertexLayoutTest, TheBoardsVertexMatchesThePositionsTheRendererWrites) {
  EXPECT_TRUE(fn_bGlideVertexLayoutValid());
  fn_vCheckGlideVertexLayout(); // returns: no fatal box
}

} // namespace
