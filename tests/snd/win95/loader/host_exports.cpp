// The test program stands for velmo: it exports the services a driver library binds by
// name, each answered by the test host.
#include "snd/src/snd_list_host.h"
#include "tests/snd/win95/winmm/sxd_test_host.h"

#define TST_DECLARE(r, n, b, k, p, a) extern "C" r n p;
SND_LIST_HOST(TST_DECLARE)
#undef TST_DECLARE

#define TST_EXPORT_A(r, n, b, p, a)                                                                                    \
  extern "C" __attribute__((visibility("default"))) r n p {                                                            \
    static const auto p_fn = reinterpret_cast<decltype(&n)>(TST_fn_p_fnHostService(#n));                               \
    return p_fn a;                                                                                                     \
  }
#define TST_EXPORT_D TST_EXPORT_A
#define TST_EXPORT_N(r, n, b, p, a)
#define TST_EXPORT_P(r, n, b, p, a)
#define TST_EXPORT(r, n, b, k, p, a) TST_EXPORT_##k(r, n, b, p, a)
SND_LIST_HOST(TST_EXPORT)
