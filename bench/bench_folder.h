// Folders of the benchmarks in the temporary directory: each is made with a name of its
// own and removed with everything in it when the benchmark program ends, so that a run
// leaves nothing behind.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace benchfolder {

inline std::vector<std::string> &fn_a_szMade() {
  static std::vector<std::string> s_a_sz;
  return s_a_sz;
}

inline void fn_vRemoveAll() {
  std::error_code xError;
  // The benchmark may still stand in one of them: it leaves it first.
  std::filesystem::current_path(std::filesystem::temp_directory_path(xError), xError);
  for (const std::string &sz : fn_a_szMade()) std::filesystem::remove_all(sz, xError);
  fn_a_szMade().clear();
}

// The path of a new folder "<temporary directory>/<szPrefix><number>", not yet made; it is
// removed at the program's end, whatever was put in it.
inline std::string fn_szNewFolder(const std::string &szPrefix) {
  static std::once_flag s_xOnce;
  // The list is made before the removal is registered, so it outlives the removal.
  std::call_once(s_xOnce, [] {
    fn_a_szMade();
    std::atexit(fn_vRemoveAll);
  });
  std::string sz = (std::filesystem::temp_directory_path() /
                    (szPrefix + std::to_string(getpid()) + "_" + std::to_string(std::random_device{}())))
                       .string();
  fn_a_szMade().push_back(sz);
  return sz;
}

// A sample installation: ZARN_SAMPLE_DIR's when set (left as it is), else one written by the
// sampledata program beside the benchmark into a new folder removed at the end.
inline std::string fn_szSampleInstallation(const std::string &szPrefix) {
  if (const char *szDir = std::getenv("ZARN_SAMPLE_DIR")) return szDir;
  const std::string szSample = fn_szNewFolder(szPrefix);
  const std::filesystem::path xTool = std::filesystem::canonical("/proc/self/exe").parent_path() / "sampledata";
  if (std::system(("\"" + xTool.string() + "\" \"" + szSample + "\" > /dev/null").c_str()) != 0) std::abort();
  return szSample;
}

} // namespace benchfolder
