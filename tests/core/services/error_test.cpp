// Error-report boxes: text formatting with typed arguments, the fatal path
// without a main window, and the boxes sent from a game thread to the main thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/shell.h"
#include "platform/plat_window.h"

namespace {

// Death tests here start threads and windows: re-run the binary for each.
class ErrorBoxDeathTest : public ::testing::Test {
protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

std::string fn_szFormat(const char *szTemplate, const std::vector<stErrorArg> &lstArgs, size_t ulSize = 256) {
  char szOut[512];
  fn_ulFormatErrorText(szOut, ulSize, szTemplate, lstArgs.data(), lstArgs.size());
  return szOut;
}

TEST(ErrorTextTest, DictionaryTextIsNeverUsedAsAFormat) {
  struct stCase {
    const char *szTemplate;
    std::vector<stErrorArg> lstArgs;
    const char *szExpected;
  };
  const stCase a_stCases[] = {
      {"Cannot read %s", {fn_stMakeErrorArg("TRACK.TR6")}, "Cannot read TRACK.TR6"},
      {"%d%% done", {fn_stMakeErrorArg(42)}, "42% done"},
      {"line %ld of %s", {fn_stMakeErrorArg(7L), fn_stMakeErrorArg("a.txt")}, "line 7 of a.txt"},
      {"%s, %s and %s", {fn_stMakeErrorArg("x")}, "x,  and "}, // missing arguments give nothing
      {"%n%s", {fn_stMakeErrorArg("file")}, "%nfile"},         // %n is text, never a write
      {"%*d|%s", {fn_stMakeErrorArg("v")}, "%*d|v"},           // no '*' widths
      {"%d", {fn_stMakeErrorArg("name")}, "name"},             // text asked as a number
      {"%s", {fn_stMakeErrorArg(-12)}, "-12"},                 // a number asked as text
      {"%5.2f|%08lx", {fn_stMakeErrorArg(3.14159), fn_stMakeErrorArg(0xBEEFu)}, " 3.14|0000beef"},
      {"%-4d|%+d|%c", {fn_stMakeErrorArg(5), fn_stMakeErrorArg(5), fn_stMakeErrorArg('A')}, "5   |+5|A"},
      {"%12345d", {fn_stMakeErrorArg(1)}, "%12345d"}, // absurd widths stay text
      {"%lld %hhu", {fn_stMakeErrorArg(-3), fn_stMakeErrorArg(300)}, "-3 300"},
      {"end %", {}, "end %"},
      {"no conversion", {fn_stMakeErrorArg(1)}, "no conversion"},
  };
  for (const stCase &stC : a_stCases) {
    EXPECT_EQ(fn_szFormat(stC.szTemplate, stC.lstArgs), stC.szExpected) << stC.szTemplate;
  }
}

TEST(ErrorTextTest, TextIsCutToTheBox) {
  EXPECT_EQ(fn_szFormat("abcdefghij", {}, 8), "abcdefg");
  EXPECT_EQ(fn_szFormat("ab%s", {fn_stMakeErrorArg("cdefghij")}, 5), "abcd");
  const std::string szLong(1000, 'x');
  EXPECT_EQ(fn_szFormat("%s", {fn_stMakeErrorArg(szLong.c_str())}, 128), std::string(127, 'x'));
}

// The file being read is added to a box's text unless the text names it or a file of its
// folder; that is judged on the whole text, before it is cut to the box.
TEST(ErrorTextTest, TheFileBeingReadIsNamedUnlessTheWholeTextNamesItOrItsFolder) {
  const std::string sLong = "/data/" + std::string(150, 'f') + "/"; // longer than a box
  const std::string sCutOpen = ("FILEIO OPEN: " + sLong + "GREEN.PLS").substr(0, 127);
  struct stCase {
    const char *szCase;
    std::string sText, sWhole, sFile, sExpected;
  };
  const stCase a_stCases[] = {
      {"names nothing", "FILEIO READ", "", "/d/a.ipt", "FILEIO READ: /d/a.ipt"},
      {"names the file", "bad /d/a.ipt", "", "/d/a.ipt", "bad /d/a.ipt"},
      {"names a file of its folder", "FILEIO OPEN: /d/b.pls", "", "/d/a.ipt", "FILEIO OPEN: /d/b.pls"},
      {"cut inside a file of its folder", sCutOpen, "FILEIO OPEN: " + sLong + "GREEN.PLS", sLong + "LIST.IPT",
       sCutOpen},
      {"cut, naming nothing of the file", std::string(127, 'x'), std::string(200, 'x'), "/d/a.ipt",
       std::string(127 - 10, 'x') + ": /d/a.ipt"},
  };
  for (const stCase &stC : a_stCases) {
    char a_cText[128];
    snprintf(a_cText, sizeof a_cText, "%s", stC.sText.c_str());
    fn_vAddFileName(a_cText, sizeof a_cText, stC.sFile.c_str(), stC.sWhole.empty() ? nullptr : stC.sWhole.c_str());
    EXPECT_EQ(std::string(a_cText), stC.sExpected) << stC.szCase;
  }
}

// A dictionary standing in for the error dictionary.
bool fn_bTestLookup(const char *szSection, const char *szKey, char *szOut, size_t ulOutSize) {
  const char *szText = nullptr;
  if (!strcmp(szSection, "ERROR") && !strcmp(szKey, "BINARY")) szText = "File %s is damaged";
  else if (!strcmp(szSection, "ERROR") && !strcmp(szKey, "MEMORY")) szText = "Not enough memory for %s in %s";
  else if (!strcmp(szSection, "ERROR") && !strcmp(szKey, "FATAL")) szText = "Zarn fatal error";
  else if (!strcmp(szSection, "ERROR") && !strcmp(szKey, "WARNING")) szText = "Zarn warning";
  else if (!strcmp(szSection, "WARNING") && !strcmp(szKey, "VIDEO")) szText = "Video %s cannot play%n%n%s";
  if (!szText) return false;
  snprintf(szOut, ulOutSize, "%s", szText);
  return true;
}

TEST_F(ErrorBoxDeathTest, FatalBoxWithoutAWindowPrintsAndEnds) {
  g_hMainWindow = nullptr;
  EXPECT_EXIT(fn_vFatalErrorBox("Trop de textures"), ::testing::ExitedWithCode(1),
              "Corvanta Fatal error: Trop de textures");
}

TEST_F(ErrorBoxDeathTest, FatalErrorBeforeTheDictionaryShowsKeyDetailAndArguments) {
  g_hMainWindow = nullptr;
  g_p_fnErrorTextLookup = nullptr;
  EXPECT_EXIT(fn_vFatalError("MEMORY", "ALLOC", "g_a_stCars", 12), ::testing::ExitedWithCode(1),
              "MEMORY ALLOC: g_a_stCars, 12");
}

// A missing file of a long folder, raised while a list of that folder is read: the box shows
// its own text whole, the file's name included, not the list's name.
TEST_F(ErrorBoxDeathTest, AFileOfALongFolderIsNamedWholeNotReplacedByTheFileBeingRead) {
  g_hMainWindow = nullptr;
  g_p_fnErrorTextLookup = nullptr;
  const std::string sFolder = "/data/" + std::string(120, 'f') + "/";
  EXPECT_EXIT(
      {
        const stFileReadScope stList((sFolder + "LIST.IPT").c_str());
        fn_vFatalError("FILEIO", "OPEN", (sFolder + "GREEN.PLS").c_str());
      },
      ::testing::ExitedWithCode(1),
      "^[a-z_]+: Fatal error: FILEIO OPEN: /data/" + std::string(120, 'f') + "/GREEN\\.PLS\n$");
}

TEST_F(ErrorBoxDeathTest, FatalErrorShowsTheDictionaryTextWithoutTheDetail) {
  g_hMainWindow = nullptr;
  g_p_fnErrorTextLookup = fn_bTestLookup;
  EXPECT_EXIT(fn_vFatalError("BINARY", "CHEKSUM", "TRACK.TR6"), ::testing::ExitedWithCode(1),
              "^[a-z_]+: Zarn fatal error: File TRACK.TR6 is damaged\n$");
  g_p_fnErrorTextLookup = nullptr;
}

// ---- boxes through the main thread ----

std::string g_szShownText, g_szShownCaption;
uint32_t g_ulShownStyle;

// The main window's side of messages 1078..1080, as the shell handles them.
intptr_t fn_lTestWindowProc(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam) {
  switch (ulMsg) {
  case C_ulMsgFatalErrorBox:
  case C_ulMsgFatalError:
    fprintf(stderr, "main thread box <%s> <%s>\n", reinterpret_cast<const char *>(lParam),
            reinterpret_cast<const char *>(wParam));
    PLT_fn_lSendMessage(hWnd, WM_DESTROY, 0, 0);
    return 0;
  case C_ulMsgWarning: {
    const char *a_cBlock = reinterpret_cast<const char *>(lParam);
    g_szShownText = a_cBlock;
    g_szShownCaption = a_cBlock + C_ulWarningHalfSize;
    g_ulShownStyle = static_cast<uint32_t>(wParam);
    return IDRETRY;
  }
  case WM_DESTROY: PLT_fn_vPostQuitMessage(3); return 0;
  default: return 0;
  }
}

// Creates the main window on this (the main) thread, runs p_fnGameThread on a
// game thread and dispatches messages until the quit message; returns its code.
template <class F> int fn_iRunMainLoop(F p_fnGameThread) {
  setenv("ZARN_BACKEND", "headless", 1);
  g_hMainWindow = PLT_fn_hCreateMainWindow("Zarn", "Zarn", 640, 480, fn_lTestWindowProc);
  if (!g_hMainWindow) return -100;
  std::thread xGame(p_fnGameThread);
  int iExitCode = 0;
  while (PLT_fn_eWaitAndDispatch(&iExitCode) != PLT_eWakeQuit) {}
  xGame.join();
  return iExitCode;
}

TEST_F(ErrorBoxDeathTest, FatalErrorFromTheGameThreadIsShownByTheMainThreadThenTheProcessEnds) {
  EXPECT_EXIT(
      {
        g_p_fnErrorTextLookup = fn_bTestLookup;
        setenv("ZARN_BACKEND", "headless", 1);
        g_hMainWindow = PLT_fn_hCreateMainWindow("Zarn", "Zarn", 640, 480, fn_lTestWindowProc);
        std::thread xGame([] { fn_vFatalError("MEMORY", "ALLOC", "g_a_stCars", "fn_vReadCars"); });
        xGame.detach(); // it never returns
        int iExitCode = 0;
        while (PLT_fn_eWaitAndDispatch(&iExitCode) != PLT_eWakeQuit) {}
        fflush(stderr);
        std::_Exit(iExitCode);
      },
      ::testing::ExitedWithCode(3),
      "main thread box <Zarn fatal error> <Not enough memory for g_a_stCars in fn_vReadCars>");
}

TEST_F(ErrorBoxDeathTest, FatalErrorThroughTheShellsWindowProcedure) {
  // The shell's procedure shows the box and destroys the window; its quit message
  // (code 0) ends the main loop, after which this child leaves with 42.
  EXPECT_EXIT(
      {
        g_p_fnErrorTextLookup = fn_bTestLookup;
        setenv("ZARN_BACKEND", "headless", 1);
        g_hMainWindow = PLT_fn_hCreateMainWindow("Zarn", "Zarn", 640, 480, fn_lMainWindowProc);
        std::thread xGame([] { fn_vFatalError("BINARY", "CHEKSUM", "Circuit.TR6"); });
        xGame.detach();
        int iExitCode = -1;
        while (PLT_fn_eWaitAndDispatch(&iExitCode) != PLT_eWakeQuit) {}
        fflush(stderr);
        std::_Exit(iExitCode == 0 ? 42 : 43);
      },
      ::testing::ExitedWithCode(42), "Zarn fatal error: File Circuit.TR6 is damaged");
}

TEST_F(ErrorBoxDeathTest, FatalBoxOnTheMainThreadItselfEndsAfterTheBox) {
  EXPECT_EXIT(
      {
        setenv("ZARN_BACKEND", "headless", 1);
        g_hMainWindow = PLT_fn_hCreateMainWindow("Zarn", "Zarn", 640, 480, fn_lTestWindowProc);
        fn_vFatalErrorBox("window creation failed");
      },
      ::testing::ExitedWithCode(1), "main thread box <Corvanta Fatal error> <window creation failed>");
}

TEST_F(ErrorBoxDeathTest, WarningFromTheGameThreadReturnsTheBoxResult) {
  // Run in a child so the main window of this process stays free for others.
  EXPECT_EXIT(
      {
        g_p_fnErrorTextLookup = fn_bTestLookup;
        int32_t lResult = 0;
        const int iCode = fn_iRunMainLoop([&lResult] {
          lResult = fn_vWarning(MB_ICONWARNING, "VIDEO", "Intro.avi", "extra");
          PLT_fn_vPostQuitMessage(0);
        });
        const bool bOk = iCode == 0 && lResult == IDRETRY && g_szShownText == "Video Intro.avi cannot play%n%nextra" &&
                         g_szShownCaption == "Zarn warning" && g_ulShownStyle == MB_ICONWARNING;
        fprintf(stderr, "result %d text <%s> caption <%s>\n", static_cast<int>(lResult), g_szShownText.c_str(),
                g_szShownCaption.c_str());
        std::_Exit(bOk ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "result 4 text <Video Intro.avi cannot play%n%nextra> caption <Zarn warning>");
}

TEST_F(ErrorBoxDeathTest, BoxesOfTheGameBeforeTheErrorTextsAreLoadedAreEmpty) {
  EXPECT_EXIT(
      {
        g_p_fnErrorTextLookup = nullptr;
        g_szShownText = g_szShownCaption = "unset";
        const int iCode = fn_iRunMainLoop([] {
          fn_vWarning(MB_ICONWARNING, "VIDEO", "Intro.avi");
          PLT_fn_vPostQuitMessage(0);
        });
        const bool bOk = iCode == 0 && g_szShownText.empty() && g_szShownCaption.empty();
        fprintf(stderr, "text <%s> caption <%s>\n", g_szShownText.c_str(), g_szShownCaption.c_str());
        std::_Exit(bOk ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "VIDEO: Intro.avi(.|\n)*text <> caption <>");
  EXPECT_EXIT(
      {
        g_p_fnErrorTextLookup = nullptr;
        setenv("ZARN_BACKEND", "headless", 1);
        g_hMainWindow = PLT_fn_hCreateMainWindow("Zarn", "Zarn", 640, 480, fn_lTestWindowProc);
        std::thread xGame([] { fn_vFatalError("BINARY", "CHEKSUM", "Circuit.TR6"); });
        xGame.detach(); // it never returns
        int iExitCode = 0;
        while (PLT_fn_eWaitAndDispatch(&iExitCode) != PLT_eWakeQuit) {}
        fflush(stderr);
        std::_Exit(iExitCode);
      },
      ::testing::ExitedWithCode(3), "BINARY CHEKSUM: Circuit.TR6(.|\n)*main thread box <> <>");
}

} // namespace
