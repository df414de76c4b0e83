// fuzz_seeds <folder> [target]: writes the seed inputs of every target (or one) made by
// the data writers, as <folder>/<target>/seed-<n>.
// fuzz_seeds --run <target> <input>: runs one input through its target (a reproducer):
// prints "read through", or ends in the game's fatal error.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_harness.h"

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "--run") == 0) {
    const FZ_stTarget *p_stTarget = FZ_fn_p_stFindTarget(argv[2]);
    if (!p_stTarget) {
      std::fprintf(stderr, "fuzz_seeds: no target %s\n", argv[2]);
      return 2;
    }
    const tdaFzBytes a_uc = FZ_fn_aReadBytes(argv[3]);
    const bool bRead = FZ_fn_bRunInput(p_stTarget, a_uc.data(), a_uc.size());
    std::printf("%s\n", bRead ? "read through" : "fatal file error");
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: fuzz_seeds <folder> [target]\n");
    return 2;
  }
  FZ_fn_vSetUp();
  size_t ulWritten = 0;
  for (size_t i = 0; i < FZ_g_ulNbTargets; ++i) {
    const FZ_stTarget &st = FZ_g_a_stTargets[i];
    if (argc == 3 && std::strcmp(argv[2], st.szName) != 0) continue;
    std::vector<tdaFzBytes> a_aSeeds;
    st.p_fnSeeds(&a_aSeeds);
    const std::string szFolder = std::string(argv[1]) + "/" + st.szName;
    std::filesystem::create_directories(szFolder);
    for (size_t s = 0; s < a_aSeeds.size(); ++s) {
      if (!FZ_fn_bWriteBytes(szFolder + "/seed-" + std::to_string(s), a_aSeeds[s].data(), a_aSeeds[s].size())) {
        std::fprintf(stderr, "fuzz_seeds: cannot write in %s\n", szFolder.c_str());
        return 1;
      }
      ++ulWritten;
    }
    std::printf("%-14s %zu seeds\n", st.szName, a_aSeeds.size());
  }
  return ulWritten > 0 ? 0 : 1;
}
