// Start-up time of velmo as a user sees it: the program is started on the sample
// installation (headless, its input script pressing Escape once the first frame is
// shown) and the time until it has ended is measured. That time holds the start, the
// first presented frame and the shutdown, so it bounds the time to the first frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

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
    // A frame is 16 ms of the virtual clock: Escape comes after the first one.
    std::ofstream(st.xDir / "quit.txt") << "20 key down 0x01\n40 key up 0x01\n";
    return st;
  }();
  return s_st;
}

// Runs velmo once; its wall time in seconds, or a negative value when it failed. The
// processor time it used goes to *p_dCpu (on a busy machine the wall time is mostly
// waiting for a core).
double fn_dRunOnce(const stInstall &st, double *p_dCpu) {
  std::vector<std::string> a_sEnv;
  for (char **p = environ; *p; ++p) {
    const std::string s = *p;
    if (s.rfind("ZARN_", 0) != 0 && s.rfind("XDG_RUNTIME_DIR=", 0) != 0) a_sEnv.push_back(s);
  }
  a_sEnv.push_back("ZARN_BACKEND=headless");
  a_sEnv.push_back("ZARN_CONFIG_DIR=" + (st.xDir / "config").string());
  a_sEnv.push_back("ZARN_INPUT_SCRIPT=" + (st.xDir / "quit.txt").string());
  a_sEnv.push_back("XDG_RUNTIME_DIR=" + st.xDir.string());
  std::vector<char *> a_pEnv;
  for (auto &s : a_sEnv) a_pEnv.push_back(s.data());
  a_pEnv.push_back(nullptr);
  std::string sProg = st.xVelmo.string();
  char *a_pArgs[] = {sProg.data(), nullptr};
  posix_spawn_file_actions_t stActions;
  posix_spawn_file_actions_init(&stActions);
  posix_spawn_file_actions_addopen(&stActions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&stActions, 2, "/dev/null", O_WRONLY, 0);
  const auto tStart = std::chrono::steady_clock::now();
  pid_t iPid = -1;
  const int iRc = posix_spawn(&iPid, a_pArgs[0], &stActions, nullptr, a_pArgs, a_pEnv.data());
  posix_spawn_file_actions_destroy(&stActions);
  if (iRc != 0) return -1.0;
  int iStatus = 0;
  struct rusage stUsage {};
  wait4(iPid, &iStatus, 0, &stUsage);
  *p_dCpu = (double)stUsage.ru_utime.tv_sec + (double)stUsage.ru_stime.tv_sec +
            ((double)stUsage.ru_utime.tv_usec + (double)stUsage.ru_stime.tv_usec) / 1e6;
  const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
  return WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0 ? dSeconds : -1.0;
}

void BM_VelmoStartToFirstFrameAndExit(benchmark::State &state) {
  const stInstall &st = fn_stInstall();
  if (!st.bReady) {
    state.SkipWithError("velmo or sampledata missing beside the benchmark");
    return;
  }
  // The game reads "Langue.CFG" from its current directory.
  const fs::path xWas = fs::current_path();
  fs::current_path(st.xDir);
  double dCpu = 0.0;
  for (auto _ : state) {
    double dRunCpu = 0.0;
    const double d = fn_dRunOnce(st, &dRunCpu);
    if (d < 0) {
      state.SkipWithError("velmo failed");
      break;
    }
    state.SetIterationTime(d);
    dCpu += dRunCpu;
  }
  state.counters["cpu_ms_per_run"] = dCpu * 1000.0 / (double)std::max<int64_t>(1, state.iterations());
  fs::current_path(xWas);
}

BENCHMARK(BM_VelmoStartToFirstFrameAndExit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
