// Frames per second of a headless velmo race as the game draws it: the program is started on
// the sample installation with an input script that clicks QUICK RACE (a single race on
// Korvanta against 21 computers) and then holds the accelerator, and the game log's line about the player's car, written once a second of the
// race's virtual clock, is watched. A headless run driven by a script advances its clock by
// one frame (1/60 s) at each presented frame and waits for nothing else, so the frames of
// a stretch of the race are 60 a logged second, and their wall time is the time between
// the lines. The argument is the number of board threads (ZARN_BOARD_THREADS), never more
// than the cores less one. The processor time of the stretch (all threads of the program)
// is read from /proc.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_folder.h"
#include "velmo_spawn.h"

namespace {

namespace fs = std::filesystem;

// Logged seconds skipped after the first (the race's start), then measured.
constexpr int C_iSkippedSeconds = 3;
constexpr int C_iMeasuredSeconds = 15;
constexpr int C_iFramesPerSecond = 60;

// The sample menus' QUICK RACE, clicked five times a second apart (a click that comes while
// the race loads does nothing), then the accelerator (scan code 0x1E) held for the race.
std::string fn_sScript() {
  std::string s;
  for (int i = 0; i < 5; ++i) {
    const int iAt = 300 + 1000 * i;
    s += std::to_string(iAt) + " mouse 320 210 move\n" + std::to_string(iAt) + " mouse 320 210 ldown\n" +
         std::to_string(iAt + 150) + " mouse 320 210 lup\n";
  }
  return s + "6000 key down 0x1E\n";
}

// The processor time of a process so far, in seconds (all its threads).
double fn_dProcessCpu(pid_t iPid) {
  std::ifstream xStat("/proc/" + std::to_string(iPid) + "/stat");
  std::string sStat((std::istreambuf_iterator<char>(xStat)), std::istreambuf_iterator<char>());
  const size_t ulAt = sStat.rfind(')');
  if (ulAt == std::string::npos) return 0.0;
  unsigned long ulUser = 0, ulSystem = 0;
  // After the name: state, then fields 4 to 13, then utime and stime (fields 14 and 15).
  if (std::sscanf(sStat.c_str() + ulAt + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &ulUser,
                  &ulSystem) != 2)
    return 0.0;
  return static_cast<double>(ulUser + ulSystem) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct stStretch {
  double dWall = -1.0, dCpu = 0.0;
};

// One run: the wall and processor time of the measured seconds, dWall < 0 on failure.
stStretch fn_stRunOnce(const std::string &szInstall, int iThreads) {
  stStretch st;
  const fs::path xRun = benchfolder::fn_szNewFolder("zarn_bench_velmo_race_run_");
  fs::create_directories(xRun);
  // The installation's settings, copied: each run starts from them as they were written.
  fs::copy(fs::path(szInstall) / "config", xRun / "config", fs::copy_options::recursive);
  // The menus hold a single race on Korvanta against 21 computers, its full length.
  std::ofstream(xRun / "config" / "Orvane" / "Orvan.ini", std::ios::app)
      << "Z9TMP_CIRCUIT=Korvanta.lev\nZ9_GAMEMODE=1\nZ9_OPPONENTS=21\nZ9_RACELENGTH=100\n";
  const fs::path xLog = xRun / "game.log", xScript = xRun / "input.txt";
  std::ofstream(xScript) << fn_sScript();
  // The game reads "Langue.CFG" from its current folder: it starts in the installation.
  const pid_t iPid = fn_iSpawnVelmo(fs::canonical("/proc/self/exe").parent_path() / "velmo",
                                    {"ZARN_BACKEND=headless", "ZARN_CONFIG_DIR=" + (xRun / "config").string(),
                                     "ZARN_INSTALL_DIR=" + szInstall, "ZARN_INPUT_SCRIPT=" + xScript.string(),
                                     "ZARN_GAME_LOG=" + xLog.string(), "XDG_RUNTIME_DIR=" + xRun.string(),
                                     "ZARN_RACE_SEED=1", "ZARN_BOARD_THREADS=" + std::to_string(iThreads)},
                                    szInstall);
  if (iPid < 0) return st;
  // The log is read as it grows; each line about the player's car is one logged second.
  const auto tStart = std::chrono::steady_clock::now();
  std::ifstream xIn;
  std::string sPending;
  int iSeconds = 0;
  std::chrono::steady_clock::time_point tFirst;
  double dCpuFirst = 0.0;
  int iStatus = 0;
  bool bEnded = false;
  while (!bEnded && std::chrono::steady_clock::now() - tStart < std::chrono::minutes(5)) {
    if (!xIn.is_open()) xIn.open(xLog);
    char a_c[4096];
    bool bRead = false;
    if (xIn.is_open()) {
      xIn.clear();
      xIn.read(a_c, sizeof a_c);
      bRead = xIn.gcount() > 0;
      sPending.append(a_c, static_cast<size_t>(xIn.gcount()));
    }
    size_t ulEnd;
    while ((ulEnd = sPending.find('\n')) != std::string::npos) {
      const bool bCar = sPending.compare(0, 11, "player car ") == 0;
      sPending.erase(0, ulEnd + 1);
      if (!bCar) continue;
      ++iSeconds;
      if (iSeconds == 1 + C_iSkippedSeconds) {
        tFirst = std::chrono::steady_clock::now();
        dCpuFirst = fn_dProcessCpu(iPid);
      } else if (iSeconds == 1 + C_iSkippedSeconds + C_iMeasuredSeconds) {
        st.dCpu = fn_dProcessCpu(iPid) - dCpuFirst;
        st.dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - tFirst).count();
      }
    }
    if (st.dWall >= 0.0) break;
    bEnded = waitpid(iPid, &iStatus, WNOHANG) == iPid;
    if (!bRead) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (!bEnded) {
    kill(iPid, SIGTERM);
    for (int i = 0; i < 200 && waitpid(iPid, &iStatus, WNOHANG) != iPid; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (kill(iPid, 0) == 0) {
      kill(iPid, SIGKILL);
      waitpid(iPid, &iStatus, 0);
    }
  }
  std::error_code xErr;
  fs::remove_all(xRun, xErr);
  return st;
}

void BM_VelmoRaceFrames(benchmark::State &state) {
  const int iCores = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  const int iThreads = std::min(static_cast<int>(state.range(0)), iCores - 1);
  static const std::string s_szInstall = benchfolder::fn_szSampleInstallation("zarn_bench_velmo_race_");
  const fs::path xVelmo = fs::canonical("/proc/self/exe").parent_path() / "velmo";
  if (!fs::exists(xVelmo)) {
    state.SkipWithError("velmo missing beside the benchmark");
    return;
  }
  double dWall = 0.0, dCpu = 0.0;
  for (auto _ : state) {
    const stStretch st = fn_stRunOnce(s_szInstall, iThreads);
    if (st.dWall <= 0.0) {
      state.SkipWithError("the race's log lines did not come");
      break;
    }
    state.SetIterationTime(st.dWall);
    dWall += st.dWall;
    dCpu += st.dCpu;
  }
  const double dFrames = static_cast<double>(C_iMeasuredSeconds * C_iFramesPerSecond) *
                         static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["board_threads"] = iThreads;
  state.counters["fps"] = dWall > 0.0 ? dFrames / dWall : 0.0;
  state.counters["cpu_ms_per_frame"] = dCpu * 1000.0 / dFrames;
}

BENCHMARK(BM_VelmoRaceFrames)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
