// Start-up time of velmo as a user sees it: the program is started on the sample
// installation (headless, frames written as files) and the time until its first
// presented frame has been written is measured; the program is then told to end. The
// frame file's own writing is inside the figure, so it bounds the time to the frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "velmo_spawn.h"

namespace {

namespace fs = std::filesystem;

struct stInstall {
  fs::path xDir, xVelmo;
  bool bReady = false;
};

// The sample installation, written once by the sample-data builder beside this program.
const stInstall &fn_stInstall() {
  static stInstall s_st = [] {
    stInstall st;
    const fs::path xBin = fs::read_symlink("/proc/self/exe").parent_path();
    st.xVelmo = xBin / "velmo";
    st.xDir = fs::temp_directory_path() / ("zarn_bench_startup_" + std::to_string(getpid()));
    fs::remove_all(st.xDir);
    const std::string sCmd = "'" + (xBin / "sampledata").string() + "' '" + st.xDir.string() + "' >/dev/null";
    st.bReady = fs::exists(st.xVelmo) && std::system(sCmd.c_str()) == 0;
    // An empty input script: headless, nothing pressed.
    std::ofstream(st.xDir / "input.txt") << "";
    return st;
  }();
  return s_st;
}

void fn_vRemoveInstall() {
  std::error_code xErr;
  fs::remove_all(fn_stInstall().xDir, xErr);
}

// Runs velmo until its first frame file appears; the seconds from the start to then, or
// a negative value when it failed. The processor time the whole run used (start, first
// frame, end) goes to *p_dCpu, its page faults to *p_dFaults: on a busy machine the wall
// time is mostly waiting for a core.
double fn_dRunOnce(const stInstall &st, double *p_dCpu, double *p_dFaults) {
  const fs::path xFrames = st.xDir / "frames", xFirst = xFrames / "frame_000000.png";
  std::error_code xErr;
  fs::remove_all(xFrames, xErr);
  fs::create_directories(xFrames);
  const auto tStart = std::chrono::steady_clock::now();
  const pid_t iPid =
      fn_iSpawnVelmo(st.xVelmo, {"ZARN_BACKEND=headless", "ZARN_CONFIG_DIR=" + (st.xDir / "config").string(),
                                 "ZARN_INPUT_SCRIPT=" + (st.xDir / "input.txt").string(),
                                 "ZARN_FRAME_DIR=" + xFrames.string(), "XDG_RUNTIME_DIR=" + st.xDir.string()});
  if (iPid < 0) return -1.0;
  // The frame file is renamed into place once written whole.
  int iStatus = 0;
  bool bEnded = false, bFrame = false;
  double dSeconds = 0.0;
  while (!bEnded) {
    if (fs::exists(xFirst, xErr)) {
      dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
      bFrame = true;
      break;
    }
    bEnded = waitpid(iPid, &iStatus, WNOHANG) == iPid;
    if (std::chrono::steady_clock::now() - tStart > std::chrono::seconds(60)) break;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  struct rusage stUsage {};
  if (!bEnded) {
    kill(iPid, SIGTERM);
    wait4(iPid, &iStatus, 0, &stUsage);
  }
  *p_dCpu = (double)stUsage.ru_utime.tv_sec + (double)stUsage.ru_stime.tv_sec +
            ((double)stUsage.ru_utime.tv_usec + (double)stUsage.ru_stime.tv_usec) / 1e6;
  *p_dFaults = (double)stUsage.ru_minflt + (double)stUsage.ru_majflt;
  return bFrame ? dSeconds : -1.0;
}

void BM_VelmoStartToFirstFrame(benchmark::State &state) {
  const stInstall &st = fn_stInstall();
  if (!st.bReady) {
    fn_vRemoveInstall();
    state.SkipWithError("velmo or sampledata missing beside the benchmark");
    return;
  }
  // The game reads "Langue.CFG" from its current directory.
  const fs::path xWas = fs::current_path();
  fs::current_path(st.xDir);
  double dCpu = 0.0, dFaults = 0.0;
  for (auto _ : state) {
    double dRunCpu = 0.0, dRunFaults = 0.0;
    const double d = fn_dRunOnce(st, &dRunCpu, &dRunFaults);
    if (d < 0) {
      state.SkipWithError("velmo showed no frame");
      break;
    }
    state.SetIterationTime(d);
    dCpu += dRunCpu;
    dFaults += dRunFaults;
  }
  const double dRuns = (double)std::max<int64_t>(1, state.iterations());
  state.counters["cpu_ms_per_run"] = dCpu * 1000.0 / dRuns;
  // Page faults: on a virtual machine each costs tens of microseconds, whatever the load.
  state.counters["page_faults_per_run"] = dFaults / dRuns;
  fs::current_path(xWas);
  fn_vRemoveInstall();
}

BENCHMARK(BM_VelmoStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
