// The menus of velmo as a user meets them, on the real clock: the program runs headless on
// the sample installation with an input script of keys (title -> main menu -> options ->
// main menu -> quit) and this benchmark stamps each line of the game log as it appears.
// Figures (counters, milliseconds or percent):
// - intro_to_menu_ms: from the intro's end ("intro over") to the first menu frame shown
//   ("menu page 1", written once that frame is presented);
// - start_to_menu_ms: from the program's start to that frame;
// - page_change_ms / page_change_max_ms: from the key that changes the page (the game log's
//   last key line before the new page) to the new page's first frame, mean and worst;
// - cpu_percent: the whole process's processor time (every thread) over two seconds of
//   wall time on each of two pages (main menu, options), in percent of one core;
// - fps (BM_VelmoMenusFrameRate only): frames presented in those windows per second, read
//   from the numbers of the frames dumped every sixth frame (the dumps cost processor time,
//   so that run gives no CPU figure).
// Needs velmo and sampledata beside it (a release build with ZARN_BENCH=ON).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "velmo_spawn.h"

namespace {

namespace fs = std::filesystem;
using tdClock = std::chrono::steady_clock;

constexpr unsigned C_uDown = 0xD0, C_uUp = 0xC8, C_uEnter = 0x1C, C_uEscape = 0x01;
constexpr int C_iFrameEvery = 6;

struct stInstall {
  fs::path xDir, xVelmo;
  bool bReady = false;
};

// The keys, on the script's real clock (ms from the start): generous pauses, so that a slow
// start on a loaded machine still meets the title, and two quiet seconds and more on the
// main menu and on the options page for the processor and frame figures.
std::string fn_sScript() {
  std::string s;
  uint32_t ulAt = 0;
  auto fn_vKey = [&](uint32_t ulWhen, unsigned uScan, int iTimes = 1) {
    ulAt = std::max(ulAt, ulWhen);
    for (int i = 0; i < iTimes; ++i) {
      char szLine[64];
      std::snprintf(szLine, sizeof szLine, "%u key down 0x%02X\n%u key up 0x%02X\n", ulAt, uScan, ulAt + 60, uScan);
      s += szLine;
      ulAt += 150;
    }
  };
  fn_vKey(4000, C_uDown); // the title: START
  fn_vKey(4300, C_uEnter);
  fn_vKey(8000, C_uDown, 12); // the main menu: down to QUIT, up past LOBBY to OPTIONS
  fn_vKey(0, C_uUp, 2);
  fn_vKey(0, C_uEnter);
  fn_vKey(14000, C_uEscape); // back to the main menu
  fn_vKey(17000, C_uDown, 12);
  fn_vKey(0, C_uEnter); // QUIT
  return s;
}

// The sample installation, written by the sample-data builder beside this program into a
// folder of its own for each benchmark and removed after it.
stInstall fn_stMakeInstall() {
  stInstall st;
  const fs::path xBin = fs::read_symlink("/proc/self/exe").parent_path();
  st.xVelmo = xBin / "velmo";
  st.xDir = fs::temp_directory_path() / ("zarn_bench_menus_" + std::to_string(getpid()));
  fs::remove_all(st.xDir);
  const std::string sCmd = "'" + (xBin / "sampledata").string() + "' '" + st.xDir.string() + "' >/dev/null";
  st.bReady = fs::exists(st.xVelmo) && std::system(sCmd.c_str()) == 0;
  std::ofstream(st.xDir / "input.txt") << fn_sScript();
  return st;
}

// Processor time of the whole process so far, in seconds (user and system, every thread).
double fn_dProcessCpu(pid_t iPid) {
  std::ifstream xIn("/proc/" + std::to_string(iPid) + "/stat");
  std::string sStat((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
  const size_t ulClose = sStat.rfind(')');
  if (ulClose == std::string::npos) return -1.0;
  std::istringstream xFields(sStat.substr(ulClose + 2));
  std::string sField;
  unsigned long long ullUser = 0, ullSystem = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int iField = 3; iField <= 15 && xFields >> sField; ++iField) {
    if (iField == 14) ullUser = std::strtoull(sField.c_str(), nullptr, 10);
    if (iField == 15) ullSystem = std::strtoull(sField.c_str(), nullptr, 10);
  }
  return static_cast<double>(ullUser + ullSystem) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The number of the last frame dumped so far, -1 none.
long fn_lLastDumpedFrame(const fs::path &xFrames) {
  long lLast = -1;
  std::error_code xErr;
  for (const auto &xEntry : fs::directory_iterator(xFrames, xErr)) {
    long l = -1;
    if (std::sscanf(xEntry.path().filename().c_str(), "frame_%ld.png", &l) == 1) lLast = std::max(lLast, l);
  }
  return lLast;
}

struct stLine {
  std::string sText;
  double dAt; // seconds from the start
};

struct stWindow {
  double dFrom = -1.0, dTo = -1.0, dCpuFrom = 0.0, dCpuTo = 0.0;
  long lFrameFrom = -1, lFrameTo = -1;
  bool bStarted = false, bDone = false;
};

struct stRun {
  bool bOk = false;
  std::string sWhy;
  double dIntroToMenu = 0.0, dStartToMenu = 0.0;
  std::vector<double> a_dPageChanges;
  std::vector<stWindow> a_stWindows;
};

stRun fn_stRunOnce(const stInstall &st, bool bFrames) {
  stRun stR;
  const fs::path xLog = st.xDir / "game.log", xFrames = st.xDir / "frames";
  std::error_code xErr;
  fs::remove(xLog, xErr);
  fs::remove_all(xFrames, xErr);
  fs::create_directories(xFrames);
  std::vector<std::string> a_sEnv{"ZARN_BACKEND=headless",
                                  "ZARN_SCRIPT_CLOCK=real",
                                  "ZARN_AUDIO=null",
                                  "ZARN_CONFIG_DIR=" + (st.xDir / "config").string(),
                                  "ZARN_INPUT_SCRIPT=" + (st.xDir / "input.txt").string(),
                                  "ZARN_GAME_LOG=" + xLog.string(),
                                  "XDG_RUNTIME_DIR=" + st.xDir.string()};
  if (bFrames) {
    a_sEnv.push_back("ZARN_FRAME_DIR=" + xFrames.string());
    a_sEnv.push_back("ZARN_FRAME_EVERY=" + std::to_string(C_iFrameEvery));
  }
  const auto tStart = tdClock::now();
  const pid_t iPid = fn_iSpawnVelmo(st.xVelmo, a_sEnv);
  if (iPid < 0) {
    stR.sWhy = "velmo did not start";
    return stR;
  }
  auto fn_dNow = [&] { return std::chrono::duration<double>(tdClock::now() - tStart).count(); };
  // Follow the log; each page after the first gets a window from 0.5 s to 2.5 s after it.
  std::vector<stLine> a_stLines;
  std::string sPending;
  std::streamoff llRead = 0;
  int iStatus = 0;
  bool bEnded = false;
  while (!bEnded && fn_dNow() < 90.0) {
    bEnded = waitpid(iPid, &iStatus, WNOHANG) == iPid;
    std::ifstream xIn(xLog, std::ios::binary);
    if (xIn) {
      xIn.seekg(llRead);
      std::string sNew((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
      llRead += static_cast<std::streamoff>(sNew.size());
      sPending += sNew;
      size_t ulEnd;
      while ((ulEnd = sPending.find('\n')) != std::string::npos) {
        a_stLines.push_back({sPending.substr(0, ulEnd), fn_dNow()});
        sPending.erase(0, ulEnd + 1);
        if (a_stLines.back().sText.rfind("menu page ", 0) == 0 &&
            a_stLines.back().sText.rfind("menu page 1 ", 0) != 0 && stR.a_stWindows.size() < 2) {
          stWindow stW;
          stW.dFrom = a_stLines.back().dAt + 0.5;
          stW.dTo = a_stLines.back().dAt + 2.5;
          stR.a_stWindows.push_back(stW);
        }
      }
    }
    for (stWindow &stW : stR.a_stWindows) {
      const double dNow = fn_dNow();
      if (!stW.bStarted && dNow >= stW.dFrom) {
        stW.bStarted = true;
        stW.dFrom = dNow;
        stW.dCpuFrom = fn_dProcessCpu(iPid);
        stW.lFrameFrom = bFrames ? fn_lLastDumpedFrame(xFrames) : 0;
      }
      if (stW.bStarted && !stW.bDone && dNow >= stW.dTo) {
        stW.bDone = true;
        stW.dTo = dNow;
        stW.dCpuTo = fn_dProcessCpu(iPid);
        stW.lFrameTo = bFrames ? fn_lLastDumpedFrame(xFrames) : 0;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  if (!bEnded) {
    kill(iPid, SIGKILL);
    waitpid(iPid, &iStatus, 0);
    stR.sWhy = "velmo did not quit within 90 s";
    return stR;
  }
  // The figures, from the stamped lines.
  double dIntro = -1.0, dLastKey = -1.0;
  std::string sPages;
  for (const stLine &stL : a_stLines) {
    if (stL.sText == "intro over") dIntro = stL.dAt;
    if (stL.sText.rfind("key ", 0) == 0) dLastKey = stL.dAt;
    if (stL.sText.rfind("menu page ", 0) != 0) continue;
    sPages += stL.sText.substr(10, stL.sText.find(' ', 10) - 10) + " ";
    if (stL.sText.rfind("menu page 1 ", 0) == 0 && stR.dStartToMenu == 0.0) {
      stR.dStartToMenu = stL.dAt;
      stR.dIntroToMenu = dIntro >= 0 ? stL.dAt - dIntro : -1.0;
    } else if (dLastKey >= 0) {
      stR.a_dPageChanges.push_back(stL.dAt - dLastKey);
    }
  }
  // Title, main menu, options, main menu.
  if (stR.dIntroToMenu < 0 || stR.a_dPageChanges.size() != 3 || stR.a_stWindows.size() != 2 ||
      !stR.a_stWindows[1].bDone || !WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0) {
    stR.sWhy = "the menus did not go title, main menu, options, main menu, quit (pages: " + sPages + ")";
    return stR;
  }
  stR.bOk = true;
  return stR;
}

void fn_vMeasure(benchmark::State &state, bool bFrames) {
  const stInstall st = fn_stMakeInstall();
  std::error_code xErr;
  if (!st.bReady) {
    fs::remove_all(st.xDir, xErr);
    state.SkipWithError("velmo or sampledata missing beside the benchmark");
    return;
  }
  // The game reads "Langue.CFG" from its current directory.
  const fs::path xWas = fs::current_path();
  fs::current_path(st.xDir);
  double dIntro = 0.0, dStart = 0.0, dChanges = 0.0, dChangeMax = 0.0, dCpu = 0.0, dWall = 0.0, dFrames = 0.0;
  int iChanges = 0;
  for (auto _ : state) {
    const stRun stR = fn_stRunOnce(st, bFrames);
    if (!stR.bOk) {
      state.SkipWithError(stR.sWhy.c_str());
      break;
    }
    state.SetIterationTime(stR.dStartToMenu);
    dIntro += stR.dIntroToMenu;
    dStart += stR.dStartToMenu;
    for (double d : stR.a_dPageChanges) {
      dChanges += d;
      dChangeMax = std::max(dChangeMax, d);
      ++iChanges;
    }
    for (const stWindow &stW : stR.a_stWindows) {
      dCpu += stW.dCpuTo - stW.dCpuFrom;
      dWall += stW.dTo - stW.dFrom;
      dFrames += static_cast<double>(stW.lFrameTo - stW.lFrameFrom);
    }
  }
  const double dRuns = static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["intro_to_menu_ms"] = dIntro * 1000.0 / dRuns;
  state.counters["start_to_menu_ms"] = dStart * 1000.0 / dRuns;
  state.counters["page_change_ms"] = iChanges ? dChanges * 1000.0 / iChanges : 0.0;
  state.counters["page_change_max_ms"] = dChangeMax * 1000.0;
  if (dWall > 0 && bFrames) state.counters["fps"] = dFrames / dWall;
  if (dWall > 0 && !bFrames) state.counters["cpu_percent"] = dCpu * 100.0 / dWall;
  fs::current_path(xWas);
  fs::remove_all(st.xDir, xErr);
}

void BM_VelmoMenusTimesAndCpu(benchmark::State &state) { fn_vMeasure(state, false); }
void BM_VelmoMenusFrameRate(benchmark::State &state) { fn_vMeasure(state, true); }

BENCHMARK(BM_VelmoMenusTimesAndCpu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_VelmoMenusFrameRate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
