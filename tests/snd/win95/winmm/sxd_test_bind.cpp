// Binds a driver's host list to the test host directly (the driver's code is linked into
// the test program).
#include "snd/src/win95/drvcommon/sxd_host.h"
#include "tests/snd/win95/winmm/sxd_test_host.h"

void TST_fn_vBindTestHost(const std::string &szDataFolder) {
  TST_fn_vResetTestHost(szDataFolder);
  for (int32_t i = 0; i < E_lSndNbHost; i++) {
    std::string szName = g_a_stSndHostFunctions[i].szName + 1;
    szName = szName.substr(0, szName.find('@'));
    g_a_stSndHostFunctions[i].p_fnFunction = TST_fn_p_fnHostService(szName.c_str());
  }
  g_bSndHostBound = 1;
  SND_fn_vBindMpegSnd(nullptr);
}
