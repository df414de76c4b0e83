// Two copies of velmo on one machine driven through the sample lobby pages by input
// scripts: each copy has its own current folder (its Log folder with the network trace),
// its own configuration folder (its ini file with the network settings) and its own game
// log; both run headless on the wall clock (ZARN_SCRIPT_CLOCK=real), since two programs
// that talk to each other share no virtual clock.
//
// A script goes from one step to the next by "wait" lines: the test makes the step's file
// once the copies' logs show what the step waits for, and a click on a new page waits for
// the file that says the page shows (from the copy's game log), so a loaded machine only
// slows the run down. Clicks land on the middles of the objects the page sources place.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/menu_positions.h"
#include "tests/support/run_program.h"

namespace TST_Lobby {

namespace fs = std::filesystem;

// The objects of the path, from the sample pages, with the page that shows each (the
// page's number as the game log names it).
struct stClickAt {
  stTstMenuPoint stAt;
  int32_t lPage;
};
inline stClickAt fn_stStart() { return {TST_fn_stMenuObjectCentre("Title.scp.txt", 1000103), 1}; }
inline stClickAt fn_stMainLobby() { return {TST_fn_stMenuObjectCentre("Main.scp.txt", 1000209), 2}; }
inline stClickAt fn_stLinkNetwork() { return {TST_fn_stMenuObjectCentre("Lobby.scp.txt", 1001513), 15}; }
inline stClickAt fn_stLinkCable() { return {TST_fn_stMenuObjectCentre("Lobby.scp.txt", 1001511), 15}; }
inline stClickAt fn_stLinkOk() { return {TST_fn_stMenuObjectCentre("Lobby.scp.txt", 1001541), 15}; }
inline stClickAt fn_stCreate() { return {TST_fn_stMenuObjectCentre("Network.scp.txt", 1001810), 18}; }
inline stClickAt fn_stJoin() { return {TST_fn_stMenuObjectCentre("Network.scp.txt", 1001811), 18}; }
inline stClickAt fn_stFirstSession() { return {TST_fn_stMenuListLineCentre("Network.scp.txt", 1001804, 0), 18}; }
inline stClickAt fn_stConnect() { return {TST_fn_stMenuObjectCentre("Network.scp.txt", 1001813), 18}; }
inline stClickAt fn_stSessionNext() { return {TST_fn_stMenuObjectCentre("Session.scp.txt", 1001941), 19}; }
inline stClickAt fn_stFirstPort() { return {TST_fn_stMenuListLineCentre("Serial.scp.txt", 1001604, 0), 16}; }
inline stClickAt fn_stCableMaster() { return {TST_fn_stMenuObjectCentre("SerialConnect.scp.txt", 1022010), 16}; }
inline stClickAt fn_stCableSlave() { return {TST_fn_stMenuObjectCentre("SerialConnect.scp.txt", 1022011), 16}; }
inline stClickAt fn_stCableConnect() { return {TST_fn_stMenuObjectCentre("SerialConnect.scp.txt", 1022012), 16}; }
inline stClickAt fn_stSerialNext() { return {TST_fn_stMenuObjectCentre("Serial.scp.txt", 1001641), 16}; }
inline stClickAt fn_stReady() { return {TST_fn_stMenuObjectCentre("MultiSetup.scp.txt", 1002513), 25}; }
// The set-up page's CIRCUIT, the session race page's NEXT, a line of the session's circuit
// list and its OK (back to the set-up page).
inline stClickAt fn_stSetupCircuit() { return {TST_fn_stMenuObjectCentre("MultiSetup.scp.txt", 1002515), 25}; }
inline stClickAt fn_stSessionRaceNext() { return {TST_fn_stMenuObjectCentre("NetMode.scp.txt", 1002641), 26}; }
inline stClickAt fn_stSessionCircuitLine(int32_t lLine) {
  return {TST_fn_stMenuListLineCentre("NetRace.scp.txt", 1002703, lLine), 27};
}
inline stClickAt fn_stSessionCircuitOk() { return {TST_fn_stMenuObjectCentre("NetRace.scp.txt", 1002741), 27}; }
// The set-up page's RACE and the race page's OK, for the way on to a race.
inline stClickAt fn_stRace() { return {TST_fn_stMenuObjectCentre("MultiSetup.scp.txt", 1002541), 25}; }
inline stClickAt fn_stRaceOk() { return {TST_fn_stMenuObjectCentre("Race.scp.txt", 1003941), 39}; }

// The file that exists while a copy (its folder xDir) shows menu page lPage (made by
// stPageFlags from the copy's game log).
inline fs::path fn_xPageFlag(const fs::path &xDir, int32_t lPage) { return xDir / ("page_" + std::to_string(lPage)); }

// An input script built step by step on the wall clock.
struct stScript {
  explicit stScript(const fs::path &xCopyDir) : xDir(xCopyDir) {}
  fs::path xDir; // the copy's folder, where its page flags are
  std::string sText;
  // The intro and the title page come first; a loaded machine takes a while for them.
  uint32_t ulAt = 15000;
  // A click on another page than the last waits until its page shows (a loaded machine may
  // take many seconds to load a page), then the page's first passes. Clicks on the page of
  // the last one, which may open parts of that page, keep a longer distance.
  uint32_t ulNewPageMs = 1500;
  uint32_t ulPageGapMs = 4000;
  int32_t lLastPage = -1;
  // The pointer comes to the object a few passes of the menus before the press (on the
  // wall clock a press in the same pass as the pointer's first move is not taken), and the
  // release comes a few passes later.
  void fn_vClick(const stClickAt &stClick) {
    const stTstMenuPoint &stAt = stClick.stAt;
    if (stClick.lPage != lLastPage) {
      fn_vWait(fn_xPageFlag(xDir, stClick.lPage));
      ulAt += ulNewPageMs;
    } else {
      ulAt += ulPageGapMs;
    }
    lLastPage = stClick.lPage;
    const std::string sXY = " mouse " + std::to_string(stAt.lX) + " " + std::to_string(stAt.lY);
    sText += std::to_string(ulAt) + sXY + " move\n" + std::to_string(ulAt + 300) + sXY + " ldown\n" +
             std::to_string(ulAt + 500) + sXY + " lup\n";
    ulAt += 500;
  }
  // The later lines wait until the file exists.
  void fn_vWait(const fs::path &xFile) {
    ulAt += 10;
    sText += std::to_string(ulAt) + " wait " + xFile.string() + "\n";
  }
  void fn_vLine(uint32_t ulAfter, const std::string &sWhat) {
    ulAt += ulAfter;
    sText += std::to_string(ulAt) + " " + sWhat + "\n";
  }
};

// Keeps, in a copy's folder, the file of the menu page its game log last named (and only
// that one), so that the copy's script can wait for a page to show.
class cPageFlags {
public:
  cPageFlags(const fs::path &xLog, const fs::path &xDir)
      : m_xThread([this, xLog, xDir] {
          size_t ulRead = 0;
          std::string sPending;
          int32_t lShown = -1;
          while (!m_bStop.load()) {
            std::ifstream xIn(xLog, std::ios::binary);
            if (xIn && xIn.seekg(static_cast<std::streamoff>(ulRead))) {
              std::string sNew((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
              ulRead += sNew.size();
              sPending += sNew;
            }
            for (size_t ulEnd; (ulEnd = sPending.find('\n')) != std::string::npos; sPending.erase(0, ulEnd + 1)) {
              const std::string sLine = sPending.substr(0, ulEnd);
              if (sLine.rfind("menu page ", 0) != 0) continue;
              const int32_t lPage = static_cast<int32_t>(std::strtol(sLine.c_str() + 10, nullptr, 10));
              if (lPage == lShown) continue;
              std::error_code xError;
              if (lShown >= 0) fs::remove(fn_xPageFlag(xDir, lShown), xError);
              std::ofstream(fn_xPageFlag(xDir, lPage)) << "shown\n";
              lShown = lPage;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  ~cPageFlags() {
    m_bStop.store(true);
    m_xThread.join();
  }
  cPageFlags(const cPageFlags &) = delete;
  cPageFlags &operator=(const cPageFlags &) = delete;

private:
  std::atomic<bool> m_bStop{false};
  std::thread m_xThread;
};

// One copy: folder, configuration folder, script and process.
struct stCopy {
  std::shared_ptr<cPageFlags> p_xPages; // while the copy runs
  fs::path xDir, xConfig;
  int iPid = -1;
  fs::path fn_xGameLog() const { return xDir / "game.log"; }
  // The sessions and lobby trace (channel 16) and the link set-up trace (channel 15).
  fs::path fn_xLobbyTrace() const { return xDir / "Log" / "User 2.log"; }
  fs::path fn_xLinkTrace() const { return xDir / "Log" / "User 1.log"; }
  fs::path fn_xStep(const std::string &sName) const { return xDir / ("step_" + sName); }
  std::string fn_sErr() const { return TST_fn_sReadFile((xDir / "err").string()); }
  std::string fn_sReport() const {
    return "stderr:\n" + fn_sErr() + "\ngame log:\n" + TST_fn_sReadFile(fn_xGameLog().string()) + "\nlobby trace:\n" +
           TST_fn_sReadFile(fn_xLobbyTrace().string());
  }
  // Lets the copy's script go past the wait for this step.
  void fn_vGo(const std::string &sName) const { std::ofstream(fn_xStep(sName)) << "go\n"; }
};

// A copy in xRoot/sName with the installation's configuration and the ini lines added to
// its section Z9 (the network settings).
inline stCopy fn_stMakeCopy(const fs::path &xRoot, const fs::path &xInstall, const std::string &sName,
                            const std::string &sIniLines) {
  stCopy st;
  st.xDir = xRoot / sName;
  st.xConfig = st.xDir / "config";
  fs::create_directories(st.xDir / "Log");
  fs::copy(xInstall / "config", st.xConfig, fs::copy_options::recursive);
  std::ofstream(st.xConfig / "Orvane" / "Orvan.ini", std::ios::app) << sIniLines;
  return st;
}

// A nullmodem cable between xEndA and xEndB, started in xRoot: its process id once it says
// it is ready, else -1 with the reason in *p_sWhy (and nothing left running).
inline int fn_iStartCable(const fs::path &xRoot, const fs::path &xEndA, const fs::path &xEndB, std::string *p_sWhy) {
  const int iCable = TST_fn_iStartProgram({"nullmodem", xEndA.string(), xEndB.string()}, {}, xRoot.string(),
                                          (xRoot / "cable.out").string(), (xRoot / "cable.err").string());
  if (iCable <= 0) {
    *p_sWhy = "the cable did not start";
    return -1;
  }
  if (!TST_fn_bWaitForText((xRoot / "cable.out").string(), "ready")) {
    TST_fn_iStopProgram(iCable);
    *p_sWhy = "the cable is not ready: " + TST_fn_sReadFile((xRoot / "cable.err").string());
    return -1;
  }
  return iCable;
}

// With a namespace name, the copy runs in that network namespace (another machine).
inline bool fn_bStart(stCopy *p_st, const std::string &sScript, const fs::path &xRuntime,
                      const std::string &sNamespace = "") {
  const fs::path xScript = p_st->xDir / "input.txt";
  std::ofstream(xScript) << sScript;
  // Each copy draws on one thread: the two share the machine, and a copy that takes board
  // threads for the cores it finds free when it starts (the other copy not yet busy) draws
  // with workers that wait on each other behind the other copy's load, frames several times
  // longer than its peer's.
  const std::vector<std::string> a_sEnv = {"XDG_RUNTIME_DIR=" + xRuntime.string(),
                                           "ZARN_BOARD_THREADS=1",
                                           "ZARN_BACKEND=headless",
                                           "ZARN_AUDIO=null",
                                           "ZARN_CONFIG_DIR=" + p_st->xConfig.string(),
                                           "ZARN_GAME_LOG=" + p_st->fn_xGameLog().string(),
                                           "ZARN_INPUT_SCRIPT=" + xScript.string(),
                                           "ZARN_SCRIPT_CLOCK=real",
                                           "ZARN_NET_TRACE=1",
                                           "ZARN_RACE_SEED"};
  p_st->p_xPages = std::make_shared<cPageFlags>(p_st->fn_xGameLog(), p_st->xDir);
  const std::vector<std::string> a_sArgs =
      sNamespace.empty() ? std::vector<std::string>{"velmo"}
                         : std::vector<std::string>{"/usr/bin/env", "ip",       "netns",
                                                    "exec",         sNamespace, std::string(ZARN_BIN_DIR) + "/velmo"};
  p_st->iPid = TST_fn_iStartProgram(a_sArgs, a_sEnv, p_st->xDir.string(), (p_st->xDir / "out").string(),
                                    (p_st->xDir / "err").string());
  return p_st->iPid > 0;
}

// Lets the copy's script go past its "end" wait to its close and waits for the program's
// end: its exit status, or -1 when it had to be stopped after lGiveUpSeconds.
inline int fn_iCloseAndWait(stCopy *p_st, long lGiveUpSeconds = 120) {
  if (p_st->iPid <= 0) return -1;
  p_st->fn_vGo("end");
  const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(lGiveUpSeconds);
  int iStatus = 0;
  while (waitpid(p_st->iPid, &iStatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > xEnd) {
      TST_fn_iStopProgram(p_st->iPid);
      p_st->iPid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  p_st->iPid = -1;
  p_st->p_xPages.reset();
  return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1000 - WTERMSIG(iStatus);
}

// Waits until the file holds sText after its first ulFrom characters; the place just
// after it, or npos after lGiveUpSeconds.
inline size_t fn_ulWaitForTextAfter(const fs::path &xFile, const std::string &sText, size_t ulFrom,
                                    long lGiveUpSeconds = 180) {
  const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(lGiveUpSeconds);
  for (;;) {
    const std::string s = TST_fn_sReadFile(xFile.string());
    const size_t ulAt = s.size() > ulFrom ? s.find(sText, ulFrom) : std::string::npos;
    if (ulAt != std::string::npos) return ulAt + sText.size();
    if (std::chrono::steady_clock::now() > xEnd) return std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The lines of the network (IPX-over-UDP) path up to CONNECT, after which the session's
// players page (19) comes; its NEXT leads to the set-up page (25). The creator's script,
// then the joiner's: the joiner waits at "joinable" until the creator's session exists,
// then at "listed" until its search has fetched the sessions.
inline void fn_vNetworkCreatorPath(stScript *p_st) {
  p_st->fn_vClick(fn_stStart());
  p_st->fn_vClick(fn_stMainLobby());
  p_st->fn_vClick(fn_stLinkNetwork());
  p_st->fn_vClick(fn_stLinkOk());
  p_st->fn_vClick(fn_stCreate());
  p_st->fn_vClick(fn_stConnect());
}
inline void fn_vNetworkJoinerPath(stScript *p_st, const stCopy &stSelf) {
  p_st->fn_vClick(fn_stStart());
  p_st->fn_vClick(fn_stMainLobby());
  p_st->fn_vClick(fn_stLinkNetwork());
  p_st->fn_vClick(fn_stLinkOk());
  p_st->fn_vWait(stSelf.fn_xStep("joinable"));
  p_st->fn_vClick(fn_stJoin());
  p_st->fn_vWait(stSelf.fn_xStep("listed"));
  p_st->fn_vClick(fn_stFirstSession());
  p_st->fn_vClick(fn_stConnect());
}

// The lines of the cable path (COM1 of each copy, one end of a nullmodem cable each) up to
// CONNECT; the serial page's NEXT then leads to the session's players page (19). The
// master creates the session on CONNECT; the slave waits at "joinable" until the master's
// session exists, then joins on CONNECT.
inline void fn_vCableMasterPath(stScript *p_st) {
  p_st->fn_vClick(fn_stStart());
  p_st->fn_vClick(fn_stMainLobby());
  p_st->fn_vClick(fn_stLinkCable());
  p_st->fn_vClick(fn_stLinkOk());
  p_st->fn_vClick(fn_stFirstPort());
  p_st->fn_vClick(fn_stCableMaster());
  p_st->fn_vClick(fn_stCableConnect());
}
inline void fn_vCableSlavePath(stScript *p_st, const stCopy &stSelf) {
  p_st->fn_vClick(fn_stStart());
  p_st->fn_vClick(fn_stMainLobby());
  p_st->fn_vClick(fn_stLinkCable());
  p_st->fn_vClick(fn_stLinkOk());
  p_st->fn_vClick(fn_stFirstPort());
  p_st->fn_vClick(fn_stCableSlave());
  p_st->fn_vWait(stSelf.fn_xStep("joinable"));
  p_st->fn_vClick(fn_stCableConnect());
}

// The ways into one session: A creates (or is the cable's master), B joins (or is its slave).
inline void fn_vMeetingPaths(bool bCable, stScript *p_stA, stScript *p_stB, const stCopy &stB) {
  if (bCable) {
    fn_vCableMasterPath(p_stA);
    fn_vCableSlavePath(p_stB, stB);
  } else {
    fn_vNetworkCreatorPath(p_stA);
    fn_vNetworkJoinerPath(p_stB, stB);
  }
}

} // namespace TST_Lobby
