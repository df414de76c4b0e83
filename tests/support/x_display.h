// The game's window under a private X server (Xvfb): the server, the game started on it,
// xdotool's pointer and keys sent to its window, the menu page the game log names, and
// dumps of the window (xwd) read back as RGB pixels.
#pragma once
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/menu_positions.h"
#include "tests/support/run_program.h"

extern char **environ;

inline bool TST_fn_bHaveProgram(const char *szName) {
  return std::system((std::string("command -v ") + szName + " >/dev/null 2>&1").c_str()) == 0;
}

// A window dump: iWidth x iHeight pixels, 0x00RRGGBB, row by row.
struct TST_stXwdImage {
  int iWidth = 0, iHeight = 0;
  std::vector<uint32_t> a_ulRgb;
  uint32_t fn_ulAt(int iX, int iY) const { return a_ulRgb[static_cast<size_t>(iY) * iWidth + iX]; }
};

// Reads an xwd file of 24 or 32 bits a pixel in the "ZPixmap" form (what xwd writes of a
// true-colour window); an empty image otherwise.
inline TST_stXwdImage TST_fn_stReadXwd(const std::string &sPath) {
  const std::string s = TST_fn_sReadFile(sPath);
  auto fn_ulWord = [&](size_t ulAt) {
    return ulAt + 4 <= s.size() ? (uint32_t(uint8_t(s[ulAt])) << 24) | (uint32_t(uint8_t(s[ulAt + 1])) << 16) |
                                      (uint32_t(uint8_t(s[ulAt + 2])) << 8) | uint32_t(uint8_t(s[ulAt + 3]))
                                : 0u;
  };
  TST_stXwdImage st;
  const uint32_t ulHeader = fn_ulWord(0), ulFormat = fn_ulWord(2 * 4), ulWidth = fn_ulWord(4 * 4),
                 ulHeight = fn_ulWord(5 * 4), ulByteOrder = fn_ulWord(7 * 4), ulBits = fn_ulWord(11 * 4),
                 ulLine = fn_ulWord(12 * 4), a3_ulMask[3] = {fn_ulWord(14 * 4), fn_ulWord(15 * 4), fn_ulWord(16 * 4)},
                 ulColours = fn_ulWord(19 * 4);
  if (ulHeader < 100 || ulFormat != 2 || ulBits != 32 || ulWidth == 0 || ulHeight == 0 || ulLine < ulWidth * 4)
    return st;
  const size_t ulData = ulHeader + size_t{ulColours} * 12;
  if (ulData + size_t{ulLine} * ulHeight > s.size()) return st;
  st.iWidth = static_cast<int>(ulWidth);
  st.iHeight = static_cast<int>(ulHeight);
  st.a_ulRgb.resize(size_t{ulWidth} * ulHeight);
  for (uint32_t y = 0; y < ulHeight; ++y)
    for (uint32_t x = 0; x < ulWidth; ++x) {
      const size_t ulAt = ulData + size_t{y} * ulLine + size_t{x} * 4;
      uint32_t ulPixel = 0;
      for (int b = 0; b < 4; ++b) {
        const uint32_t ulByte = uint8_t(s[ulAt + b]);
        ulPixel |= ulByteOrder == 0 ? ulByte << (8 * b) : ulByte << (8 * (3 - b));
      }
      uint32_t ulRgb = 0;
      for (uint32_t ulMask : a3_ulMask) {
        uint32_t ulValue = ulPixel & ulMask, ulM = ulMask;
        while (ulM != 0 && (ulM & 1u) == 0) ulValue >>= 1, ulM >>= 1;
        ulRgb = (ulRgb << 8) | (ulValue & 0xFFu);
      }
      st.a_ulRgb[size_t{y} * ulWidth + x] = ulRgb;
    }
  return st;
}

// The number of pixels where two dumps of one size differ (-1 when the sizes differ).
inline long TST_fn_lXwdDifferences(const TST_stXwdImage &stA, const TST_stXwdImage &stB) {
  if (stA.iWidth != stB.iWidth || stA.iHeight != stB.iHeight || stA.a_ulRgb.empty()) return -1;
  long l = 0;
  for (size_t i = 0; i < stA.a_ulRgb.size(); ++i) l += stA.a_ulRgb[i] != stB.a_ulRgb[i] ? 1 : 0;
  return l;
}

// A private X server, stopped with the object.
struct TST_stXServer {
  pid_t iPid = -1;
  std::string sDisplay;
  TST_stXServer() = default;
  TST_stXServer(const TST_stXServer &) = delete;
  TST_stXServer &operator=(const TST_stXServer &) = delete;
  ~TST_stXServer() {
    if (iPid > 0) {
      kill(iPid, SIGTERM);
      waitpid(iPid, nullptr, 0);
    }
  }
  // Starts Xvfb with one screen of szScreen ("WIDTHxHEIGHTxDEPTH"); it writes the display
  // number it took to a descriptor left open in it.
  bool fn_bStart(const char *szScreen = "1024x768x24") {
    int a_iPipe[2];
    if (pipe(a_iPipe) != 0) return false;
    posix_spawn_file_actions_t stActions;
    posix_spawn_file_actions_init(&stActions);
    posix_spawn_file_actions_addclose(&stActions, a_iPipe[0]);
    std::vector<std::string> a_s = {"Xvfb",      "-displayfd", std::to_string(a_iPipe[1]), "-screen", "0", szScreen,
                                    "-nolisten", "tcp"};
    std::vector<char *> a_p;
    for (auto &s : a_s) a_p.push_back(s.data());
    a_p.push_back(nullptr);
    const int iRc = posix_spawnp(&iPid, "Xvfb", &stActions, nullptr, a_p.data(), environ);
    posix_spawn_file_actions_destroy(&stActions);
    close(a_iPipe[1]);
    if (iRc != 0) {
      iPid = -1;
      close(a_iPipe[0]);
      return false;
    }
    char c;
    while (read(a_iPipe[0], &c, 1) == 1 && c != '\n') sDisplay += c;
    close(a_iPipe[0]);
    if (sDisplay.empty()) return false;
    sDisplay = ":" + sDisplay;
    return true;
  }
  // Runs a shell command with DISPLAY on this server; what it printed (stdout).
  std::string fn_sRun(const std::string &sCmd) const {
    return TST_fn_sCommandOutput("DISPLAY=" + sDisplay + " " + sCmd + " 2>/dev/null");
  }
};

// velmo in a window of the server: started with the sdl back end, its game log followed.
struct TST_stGameWindow {
  const TST_stXServer &stX;
  std::string sLog, sErr, sWindow;
  int iPid = -1;

  explicit TST_stGameWindow(const TST_stXServer &stServer) : stX(stServer) {}
  TST_stGameWindow(const TST_stGameWindow &) = delete;
  TST_stGameWindow &operator=(const TST_stGameWindow &) = delete;
  ~TST_stGameWindow() {
    if (iPid > 0) TST_fn_iStopProgram(iPid);
  }
  // Starts velmo (sProgram: this build's, or a path) in szInstall with a_sEnv added, waits
  // for its window and takes the intro picture away with Space (pressed until the game has
  // seen it). False when it could not.
  // bIntro false: the intro is left alone (a box may come before it goes).
  bool fn_bStart(const std::string &szInstall, const std::string &szDir, const std::string &szTag,
                 std::vector<std::string> a_sEnv, const std::string &sProgram = "velmo", bool bIntro = true) {
    sLog = szDir + "/" + szTag + ".log";
    sErr = szDir + "/" + szTag + ".err";
    // No input script unless the caller gives one (a drive line for the test driver).
    const bool bScript = std::any_of(a_sEnv.begin(), a_sEnv.end(),
                                     [](const std::string &s) { return s.rfind("ZARN_INPUT_SCRIPT=", 0) == 0; });
    if (!bScript) a_sEnv.push_back("ZARN_INPUT_SCRIPT");
    a_sEnv.insert(a_sEnv.end(),
                  {"ZARN_BACKEND=sdl", "DISPLAY=" + stX.sDisplay, "ZARN_GAME_LOG=" + sLog, "XDG_RUNTIME_DIR=" + szDir});
    iPid = TST_fn_iStartProgram({sProgram}, a_sEnv, szInstall, szDir + "/" + szTag + ".out", sErr);
    if (iPid <= 0 || !TST_fn_bWaitForText(sLog, "started", 300)) return false;
    sWindow = stX.fn_sRun("xdotool search --sync --name '^Corvanta$' | head -n 1");
    while (!sWindow.empty() && (sWindow.back() == '\n' || sWindow.back() == ' ')) sWindow.pop_back();
    if (sWindow.empty()) return false;
    stX.fn_sRun("xdotool windowfocus --sync " + sWindow);
    if (!bIntro) return true;
    for (int i = 0; i < 200 && TST_fn_sReadFile(sLog).find("key down 0x39") == std::string::npos; ++i)
      stX.fn_sRun("xdotool keydown space sleep 0.3 keyup space sleep 0.2");
    return TST_fn_sReadFile(sLog).find("key down 0x39") != std::string::npos;
  }
  // The page the game log names last ("<id> <menu file>"), "" before any.
  std::string fn_sPage() const {
    const std::string s = TST_fn_sReadFile(sLog);
    const size_t ulAt = s.rfind("menu page ");
    return ulAt == std::string::npos ? std::string() : s.substr(ulAt + 10, s.find('\n', ulAt) - ulAt - 10);
  }
  // Waits until the last page the game log names is sPage.
  bool fn_bWaitPage(const std::string &sPage, long lSeconds = 180) const {
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(lSeconds);
    while (fn_sPage() != sPage) {
      if (std::chrono::steady_clock::now() > xEnd) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  // A click at stAt on the page sFrom ("<id> <menu file>"), which must be the one shown,
  // then the wait for the page sTo.
  ::testing::AssertionResult fn_bGo(const std::string &sFrom, const stTstMenuPoint &stAt,
                                    const std::string &sTo) const {
    ::testing::AssertionResult xOn = fn_bClickOn(sFrom, stAt);
    if (!xOn) return xOn;
    if (!fn_bWaitPage(sTo))
      return ::testing::AssertionFailure() << "page " << fn_sPage() << " after the click at " << stAt.lX << ","
                                           << stAt.lY << " on page " << sFrom << ", not " << sTo << "\n"
                                           << TST_fn_sReadFile(sLog);
    return ::testing::AssertionSuccess();
  }
  // A click at stAt on the page sOn, which must be the one shown.
  ::testing::AssertionResult fn_bClickOn(const std::string &sOn, const stTstMenuPoint &stAt) const {
    if (stAt.lX < 0) return ::testing::AssertionFailure() << "no such object in the sources";
    if (fn_sPage() != sOn) return ::testing::AssertionFailure() << "page " << fn_sPage() << " shown, not " << sOn;
    fn_vClick(stAt.lX, stAt.lY);
    return ::testing::AssertionSuccess();
  }
  // The pointer to (lX, lY) of the window.
  void fn_vMove(int32_t lX, int32_t lY) const {
    stX.fn_sRun("xdotool mousemove --sync --window " + sWindow + " " + std::to_string(lX) + " " + std::to_string(lY));
  }
  // A left click at (lX, lY) of the window, held a while: the game reads its queue once a frame.
  void fn_vClick(int32_t lX, int32_t lY) const {
    fn_vMove(lX, lY);
    stX.fn_sRun("xdotool sleep 0.2 mousedown 1 sleep 0.3 mouseup 1 sleep 0.3");
  }
  // A press and drag from one point to another of the window.
  void fn_vDrag(int32_t lFromX, int32_t lFromY, int32_t lToX, int32_t lToY) const {
    fn_vMove(lFromX, lFromY);
    stX.fn_sRun("xdotool sleep 0.2 mousedown 1 sleep 0.5");
    fn_vMove(lToX, lToY);
    stX.fn_sRun("xdotool sleep 0.5 mouseup 1 sleep 0.3");
  }
  // A key held until the game log shows its press (szScan "0x01"), then released.
  bool fn_bKey(const char *szKey, const char *szScan) const {
    stX.fn_sRun(std::string("xdotool keydown ") + szKey);
    const bool bSeen = TST_fn_bWaitForText(sLog, std::string("key down ") + szScan, 120);
    stX.fn_sRun(std::string("xdotool keyup ") + szKey);
    return bSeen;
  }
  // A tap of a key (down and up at once, szScan "0xD0"), then the wait until the game log
  // shows one release more of it than before: the game saw the whole tap.
  bool fn_bTap(const char *szKey, const char *szScan) const {
    const std::string sUp = std::string("key up ") + szScan + "\n";
    auto fn_lUps = [&] {
      const std::string s = TST_fn_sReadFile(sLog);
      long l = 0;
      for (size_t ulAt = s.find(sUp); ulAt != std::string::npos; ulAt = s.find(sUp, ulAt + 1)) ++l;
      return l;
    };
    const long lBefore = fn_lUps();
    stX.fn_sRun(std::string("xdotool key ") + szKey);
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (fn_lUps() == lBefore) {
      if (std::chrono::steady_clock::now() > xEnd) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  // A dump of the window once two dumps a second apart agree (the last one after lTries).
  TST_stXwdImage fn_stSteadyDump(const std::string &szFile, int iTries = 20) const {
    TST_stXwdImage stLast;
    for (int i = 0; i < iTries; ++i) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      stX.fn_sRun("xwd -silent -id " + sWindow + " -out '" + szFile + "'");
      TST_stXwdImage st = TST_fn_stReadXwd(szFile);
      if (!st.a_ulRgb.empty() && TST_fn_lXwdDifferences(st, stLast) == 0) return st;
      stLast = std::move(st);
    }
    return stLast;
  }
};
