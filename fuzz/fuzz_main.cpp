// One libFuzzer program per target: ZARN_FUZZ_TARGET names it.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_harness.h"

// Prepares the harness before the first input, then passes each input to the target fixed at build
// time, which is looked up once; an unknown name aborts.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  FZ_fn_vSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_ucData, size_t ulSize) {
  static const FZ_stTarget *s_p_stTarget = FZ_fn_p_stFindTarget(ZARN_FUZZ_TARGET);
  if (!s_p_stTarget) {
    std::fprintf(stderr, "fuzz: no target %s\n", ZARN_FUZZ_TARGET);
    std::abort();
  }
  FZ_fn_bRunInput(s_p_stTarget, p_ucData, ulSize);
  return 0;
}
